/*
 * Finds a local icon file for a web page in two steps: the page address leads to a favicon
 * address, and that leads to the digest that names the file. CreateLink fills the first table,
 * StoreDownloadedIcon the second, and PagePath walks both, answering with the default icon when a
 * step finds nothing. Downloads go from RequestFavicon or DownloadFavicon through StartDownload
 * and a shared HTTP session to OnDownloadComplete, which stores the bytes and announces them.
 * PrepareFolder must have set the folder before icons can be stored or found, and change events
 * stay silent until the bookmarks have been deserialized.
 */
#include "FaviconManagerV3.h"

#include <algorithm>
#include <vector>

#include "FaviconFiles.h"
#include "HistoryStore.h"
#include "Md4Hex.h"
#include "TabModelSupport.h"
#include "core_library/CallableAdapters.h"
#include "core_library/Contract.h"
#include "core_library/DibImage.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/FileSystemHelpers.h"
#include "core_library/FunctionTask.h"
#include "core_library/HResultGuard.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/StringEncoding.h"
#include "core_library/TextFiles.h"
#include "core_library/UrlHelpers.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIHttpNetworkService.h"
#include "core_library/YzITaskService.h"
#include "platform/kernel/file.h"
#include "platform/kernel/path.h"
#include "platform/utf16.h"

namespace history {
namespace {

constexpr char16_t kFaviconPrefix[] = u"favicon://";
constexpr char16_t kMonoPrefix[] = u"mono-favicon://";
constexpr char16_t kSender[] = u"FaviconManager";
constexpr char16_t kCoalescedTask[] = u"YzFaviconManagerV3.raiseFaviconLoadedEvent";
constexpr char16_t kChromiumEngine[] = u"{5CF1B41A-5C79-4b9b-AA10-F28040264CFF}";
constexpr char16_t kAllBookmarks[] = u"{FFFFFFFF-0000-0000-3000-000000000002}";

std::u16string NormalizeUri(const std::u16string& text) {
  return text.compare(0, 10, kFaviconPrefix) == 0 ? text.substr(10) : text;
}

// The last second still counts as fresh: an icon created at 1000 is served up to 2593000 and has
// expired at 2593001.
bool Expired(std::int64_t created) { return HistoryNow() > created + kFaviconLifetime; }

// A Windows icon file: reserved 0, type 1, at least one image.
bool LooksLikeIcon(const BYTE* data, ULONG size) {
  // Bytes 4 and 5 are the image count, so 00 00 01 00 02 00 passes as an icon with two images,
  // while a zero count fails. The size test comes first because the rest reads six bytes.
  return size >= 6 && data[0] == 0 && data[1] == 0 && data[2] == 1 && data[3] == 0 && (data[4] | data[5]) != 0;
}

}  // namespace

// The two functions given to icons_ tie table entries to files: one drops the files of an entry,
// passing the entry's own key so that it does not count as another holder, the other tells whether
// an id still has a file. Both build paths from folder_, which is declared before the tables and
// so exists before them and outlives them.
FaviconManagerV3::FaviconManagerV3()
    : subscriptions_(EventSubscriptions::Make()),
      pageLinks_(false, {}),
      icons_(
          true, [this](const std::u16string& key, const FaviconLinkEntry& entry) { DropIconFilesIfUnused(entry.value, key); },
          [this](const std::u16string& id) { return FileExists(IconFile(id, u".ico")) || FileExists(IconFile(id, u".png")); }) {
  // EventService holds the listener, not the store: the store goes when PluginService drops it.
  listener_ = ComPtr<YzIEventListener>::Adopt(
      MakeEventListener([this](LPCWSTR id, YzIEvent* event) { return OnEvent(id ? id : u"", event); }));
  if (subscriptions_ && listener_)
    for (LPCWSTR name : {u"Client.Loaded", u"Client.Finalize", u"FaviconManagerV3.Clear", u"BookmarkManagerV3.Update"})
      subscriptions_->Add(name, listener_.Get(), 0);
  // Runs before the scheme handlers are registered, so that a Resolve call finds the folder, the
  // icon table and the default icon in place.
  PrepareFolder();
  if (auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService")) {
    resources->RegisterSchemeHandler(u"favicon", this);
    resources->RegisterSchemeHandler(u"mono-favicon", this);
  }
}

FaviconManagerV3::~FaviconManagerV3() {
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelDelayedTask(kCoalescedTask);
  // The listener's function holds a bare pointer to this object, so the subscriptions must end
  // before the object is gone.
  if (subscriptions_) subscriptions_->RemoveAll();
}

// Sets folder_ and defaultIcon_ and loads the icon table. Each early return before folder_ is set
// leaves it empty, and the store then runs without files: IconFile gives empty paths,
// StoreDownloadedIcon and ClearCache give E_FAIL.
void FaviconManagerV3::PrepareFolder() {
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  if (!directories) return;
  const std::u16string base = DirectoryPath(directories.Get(), u"user.setting.client");
  // Without a settings folder of its own the store must not touch a folder relative to wherever
  // the process stands.
  if (base.empty() || PathIsRelativeW(base.c_str())) return;
  folder_ = tab::JoinPath(base, {u"favicon"});
  if (folder_.empty()) return;
  EnsureFolderExists(folder_.c_str());
  const std::u16string table = tab::JoinPath(folder_, {u"favicon3.json"});
  // Without the table no icon file can be matched to its favicon address. The folder is therefore
  // emptied and filled again from the "favicon" folder of the client's chrome directory, when
  // there is one.
  if (!FileExists(table)) {
    RemoveFolderTree(folder_.c_str());
    EnsureFolderExists(folder_.c_str());
    const std::u16string seed = DirectoryPath(directories.Get(), u"client.chrome");
    if (!seed.empty()) {
      const std::u16string seedFolder = tab::JoinPath(seed, {u"favicon"});
      for (const auto& name : FilesIn(seedFolder))
        CopyFileW(tab::JoinPath(seedFolder, {name}).c_str(), tab::JoinPath(folder_, {name}).c_str(), FALSE);
    }
  }
  // Loaded after the seeding, so that a table copied along with the seed icons is picked up, and
  // after folder_ is set, because checking for an icon file needs the path.
  icons_.Load(table);
  defaultIcon_ = tab::JoinPath(folder_, {u"default.ico"});
}

// For example, id "ab12" with ".png" gives "ab12.png" inside folder_. Without a folder the result
// is empty rather than a relative path.
std::u16string FaviconManagerV3::IconFile(const std::u16string& id, const char16_t* extension) const {
  return folder_.empty() ? std::u16string() : tab::JoinPath(folder_, {id + extension});
}

// The ".png" path is returned without a check, so it may name a file that does not exist.
std::u16string FaviconManagerV3::IconPath(const std::u16string& id) const {
  const std::u16string icon = IconFile(id, u".ico");
  return FileExists(icon) ? icon : IconFile(id, u".png");
}

// If addresses A and B both hold id X, dropping A leaves the files alone and dropping B afterwards
// deletes them. An entry that is still in the table during the call has to be named in exceptKey,
// or it would count as a holder itself.
void FaviconManagerV3::DropIconFilesIfUnused(const std::u16string& id, const std::u16string& exceptKey) {
  // Identical bytes share one file: it stays while another favicon still names it.
  if (id.empty() || icons_.ValueHeldElsewhere(id, exceptKey)) return;
  // The table does not record the extension, so both names are tried; deleting the one that is
  // absent simply fails. The "_gray" copies that Resolve writes are left to ClearCache.
  DeleteFileW(IconFile(id, u".ico").c_str());
  DeleteFileW(IconFile(id, u".png").c_str());
}

// S_OK comes with the path of a stored icon, S_FALSE with the default icon, so the path is set
// either way and the result code tells them apart. The lookup also cleans up: what has expired is
// removed on the way.
FaviconManagerV3::Lookup FaviconManagerV3::PagePath(const std::u16string& uri) {
  const std::u16string key = NormalizeUri(uri);
  std::lock_guard guard(storeLock_);
  if (auto link = pageLinks_.Find(key)) {
    const std::u16string& favicon = link->value;
    if (auto icon = icons_.Find(favicon)) {
      if (!Expired(icon->created)) return {S_OK, IconPath(icon->value)};
      // The entry goes first, so that it no longer counts as a holder of the id when the files are
      // checked; that is why no key is excepted.
      icons_.Remove(favicon);
      DropIconFilesIfUnused(icon->value, {});
      pageLinks_.Remove(key);
    } else if (Expired(link->created)) {
      // A link whose icon is not stored stays until it has itself expired, because RequestFavicon
      // needs it to know what to download.
      pageLinks_.Remove(key);
    }
  }
  return {S_FALSE, defaultIcon_};
}

// The second half of PagePath, for callers that already know the favicon address. It removes an
// expired icon in the same way but leaves the page links alone.
FaviconManagerV3::Lookup FaviconManagerV3::FaviconPath(const std::u16string& faviconUri) {
  const std::u16string key = NormalizeUri(faviconUri);
  std::lock_guard guard(storeLock_);
  auto icon = icons_.Find(key);
  if (!icon) return {S_FALSE, defaultIcon_};
  if (Expired(icon->created)) {
    icons_.Remove(key);
    DropIconFilesIfUnused(icon->value, {});
    return {S_FALSE, defaultIcon_};
  }
  return {S_OK, IconPath(icon->value)};
}

// The "before" and "after" events bracket the change, so a listener to the second one finds the
// new link. The page address loses its scheme for the key; the favicon address is stored as given.
STDMETHODIMP FaviconManagerV3::CreateLink(LPCWSTR uri, LPCWSTR faviconUri) {
  if (!uri || !faviconUri) return E_INVALIDARG;
  return GuardHResult([&] {
    RaiseChanged(true, u"CreateLink", true, uri, faviconUri);
    pageLinks_.Set(NormalizeUri(uri), faviconUri);
    RaiseChanged(false, u"CreateLink", true, uri, faviconUri);
    return S_OK;
  });
}

STDMETHODIMP FaviconManagerV3::GetLink(LPCWSTR uri, YzIString** faviconUri) {
  if (!uri) return E_INVALIDARG;
  if (!faviconUri) return E_POINTER;
  return GuardHResult([&]() -> HRESULT {
    auto link = pageLinks_.Find(NormalizeUri(uri));
    if (!link) return E_FAIL;
    return HandOutText(faviconUri, link->value.c_str());
  });
}

// A page without a stored icon still succeeds, with S_FALSE and the default icon, so callers who
// care must compare with S_OK. A failure to hand out the text takes precedence over the lookup's
// result.
STDMETHODIMP FaviconManagerV3::GetPageFaviconPath(LPCWSTR uri, YzIString** path) {
  if (!uri) return E_INVALIDARG;
  if (!path) return E_POINTER;
  return GuardHResult([&]() -> HRESULT {
    const Lookup found = PagePath(uri);
    const HRESULT handed = HandOutText(path, found.path.c_str());
    return FAILED(handed) ? handed : found.result;
  });
}

STDMETHODIMP FaviconManagerV3::GetFaviconPath(LPCWSTR faviconUri, YzIString** path) {
  if (!faviconUri) return E_INVALIDARG;
  if (!path) return E_POINTER;
  return GuardHResult([&]() -> HRESULT {
    const Lookup found = FaviconPath(faviconUri);
    const HRESULT handed = HandOutText(path, found.path.c_str());
    return FAILED(handed) ? handed : found.result;
  });
}

// Needs a link made earlier by CreateLink, and gives E_FAIL without one. S_OK says nothing about
// the download, which starts later in a posted task; its outcome shows in the change event.
STDMETHODIMP FaviconManagerV3::RequestFavicon(LPCWSTR uri) {
  if (!uri) return E_INVALIDARG;
  return GuardHResult([&]() -> HRESULT {
    const std::u16string key = NormalizeUri(uri);
    auto link = pageLinks_.Find(key);
    if (!link || link->value.empty()) return E_FAIL;
    const std::u16string favicon = link->value;
    auto tasks = ServiceByName<YzITaskService>("TaskService");
    if (!tasks) return S_OK;
    // The tasks hold a counted reference and their own copies of the strings, because they run
    // after this call and its arguments are gone.
    ComPtr<FaviconManagerV3> self(this);
    auto task = ComPtr<YzITask>::Adopt(MakeTask([self, favicon, key] {
      self->StartDownload(favicon, key, [self, favicon, key] {
        auto tasks = ServiceByName<YzITaskService>("TaskService");
        if (!tasks) return;
        // PagePath may have dropped the link while the download ran, so a success sets it again.
        // This also raises the CreateLink events for the page.
        auto renew = ComPtr<YzITask>::Adopt(MakeTask([self, favicon, key] { self->CreateLink(key.c_str(), favicon.c_str()); }));
        tasks->PostTask(renew.Get(), u"YzFaviconManagerV3.RequestFaviconSucceeded", 0);
      });
    }));
    tasks->PostTask(task.Get(), u"YzFaviconManagerV3.RequestFavicon", 0);
    return S_OK;
  });
}

STDMETHODIMP FaviconManagerV3::DownloadFavicon(LPCWSTR faviconUri) {
  if (!faviconUri) return E_INVALIDARG;
  return GuardHResult([&] {
    // No page is known here, so the favicon address stands in for the page key and is what the
    // change events carry as "uri-id".
    const std::u16string address = NormalizeUri(faviconUri);
    return StartDownload(address, address, {});
  });
}

STDMETHODIMP FaviconManagerV3::HashUri(LPCWSTR uri, YzIString** hash) {
  if (!uri) return E_INVALIDARG;
  if (!hash) return E_POINTER;
  return GuardHResult([&]() -> HRESULT {
    std::u16string text;
    const HRESULT hr = HashUrlToHex(uri, 16, text);
    if (FAILED(hr)) return hr;
    return HandOutText(hash, text.c_str());
  });
}

STDMETHODIMP FaviconManagerV3::GetGUID(YzIString** guid) { return HandOutText(guid, u"{85113B83-AE76-490D-AAFE-4CF0CE1CDA8E}"); }

// Every request gets a shared session under a fresh GUID, and the completion task uses that id to
// find the session again. Once the session exists, each way out has to remove it: the failures
// below do so here, a finished request in OnDownloadComplete.
HRESULT FaviconManagerV3::StartDownload(const std::u16string& faviconUri, const std::u16string& pageKey,
                                        std::function<void()> callback) {
  RaiseChanged(true, u"Request", false, pageKey, faviconUri);
  const CStringW guid = CreateGuidString();
  const std::u16string requestId(guid.GetString(), guid.GetLength());
  auto network = ServiceByName<YzIHttpNetworkService>("HttpNetworkService");
  ComPtr<YzIHttpSession> session;
  if (!network || FAILED(network->GetSharedSession(requestId.c_str(), session.Put())) || !session) return E_FAIL;
  ComPtr<FaviconManagerV3> self(this);
  auto completion = ComPtr<YzITask>::Adopt(MakeTask([self, requestId, faviconUri, pageKey, callback] {
    self->OnDownloadComplete(requestId, faviconUri, pageKey, callback);
  }));
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters || !completion) {
    network->RemoveSharedSession(requestId.c_str());
    return E_FAIL;
  }
  parameters->SetValue(u"engine-id", kChromiumEngine);
  ComPtr<YzIStringArray> results;
  // The user agent is asked for through an event and must be there before the request goes out.
  // The first answer is used; without one the session gets an empty text.
  events->FireEventNow(u"BrowserEngine.GetUserAgentBase", parameters.Get(), results.Put());
  StringPtr agent;
  if (results) results->GetAt(0, agent.Put());
  session->SetUserAgent(agent ? tab::TextOf(agent.Get()).c_str() : u"");
  const HRESULT sent = session->RequestAsync(faviconUri.c_str(), u"GET", completion.Get());
  if (FAILED(sent)) network->RemoveSharedSession(requestId.c_str());
  return sent;
}

// Lets a response through in stages: a status from 200 to 299, an "image/" content type in any
// letter case, a body, and bytes that can be stored. A response that fails a stage, such as a 404
// or "text/html", ends silently, with neither the callback nor an "after" event.
void FaviconManagerV3::OnDownloadComplete(const std::u16string& requestId, const std::u16string& faviconUri,
                                          const std::u16string& pageKey, const std::function<void()>& callback) {
  auto network = ServiceByName<YzIHttpNetworkService>("HttpNetworkService");
  if (!network) return;
  ComPtr<YzIHttpSession> session;
  network->GetSharedSession(requestId.c_str(), session.Put());
  // The session served this one request.
  network->RemoveSharedSession(requestId.c_str());
  // The local reference keeps the session usable after its removal from the service; the status,
  // type and body are read through it.
  if (!session) return;
  StringPtr status, type;
  session->GetStatusCode(status.Put());
  const int code = tw::WideToInt(tab::TextOf(status.Get()).c_str());
  if (code < 200 || code > 299) return;
  session->GetContentType(type.Put());
  const std::u16string contentType = tab::TextOf(type.Get());
  if (contentType.size() < 6 || tw::WideCompareNoCase(std::u16string_view(contentType).substr(0, 6), u"image/") != 0) return;
  ComPtr<YzIMemory> body;
  if (FAILED(session->GetResponseBody(body.Put())) || !body) return;
  // Bytes that are no icon, or too many, store nothing and report no success, so that the
  // coalesced "after" event does not announce an icon that is not there.
  if (FAILED(StoreDownloadedIcon(faviconUri, body.Get()))) return;
  if (callback) callback();
  RaiseChanged(false, u"Request", true, pageKey, faviconUri);
}

// Files are named by the digest of their bytes, so two favicon addresses with the same picture
// share one file. The file is written before the table entry is set, so a failed write leaves no
// entry behind.
HRESULT FaviconManagerV3::StoreDownloadedIcon(const std::u16string& faviconUri, YzIMemory* body) {
  if (faviconUri.empty() || !body) return E_INVALIDARG;
  ULONG size = 0;
  LPVOID data = nullptr;
  // A failed read becomes size 0 and is refused below together with an empty body. Exactly 1048576
  // bytes are still accepted, one more is not.
  if (FAILED(body->GetSize(&size)) || FAILED(body->GetData(&data))) size = 0;
  if (!data || size == 0 || size > kMaxFaviconBytes || folder_.empty()) return E_FAIL;
  const std::u16string id = Md4Hex(data, size);
  const std::u16string path = IconFile(id, u".ico");
  if (FAILED(StoreImageBytes(path, std::string_view(static_cast<const char*>(data), size)))) return E_FAIL;
  // Whatever is not a Windows icon file is renamed to ".png", a JPEG too: the extension means "not
  // an icon file" rather than a checked format. IconPath relies on this, since it looks for ".ico"
  // first.
  if (!LooksLikeIcon(static_cast<const BYTE*>(data), size))
    MoveFileExW(path.c_str(), IconFile(id, u".png").c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  std::lock_guard guard(storeLock_);
  icons_.Set(faviconUri, id);
  return S_OK;
}

STDMETHODIMP FaviconManagerV3::Resolve(LPCWSTR url, YzIString** path, BYTE request) {
  if (!url) return E_INVALIDARG;
  if (!path) return E_POINTER;
  return GuardHResult([&]() -> HRESULT {
    const std::u16string address = url;
    if (address.compare(0, 15, kMonoPrefix) == 0) {
      const Lookup colour = PagePath(address.substr(5));
      const std::u16string source = colour.result == S_OK ? colour.path : defaultIcon_;
      const std::u16string grey = source + u"_gray";
      DibImage image;
      MakeGrayImage(source.c_str(), image);
      image.SaveFile(grey.c_str(), u"image/png", 0, 0);
      const HRESULT handed = HandOutText(path, grey.c_str());
      return FAILED(handed) ? handed : colour.result;
    }
    const Lookup found = PagePath(address);
    // The default icon is handed out at once and the download goes on in the background. The
    // result of RequestFavicon is ignored, because a page without a link simply keeps the default
    // icon.
    if (found.result != S_OK && request) RequestFavicon(url);
    const HRESULT handed = HandOutText(path, found.path.c_str());
    return FAILED(handed) ? handed : found.result;
  });
}

// Tries the file as an icon first and as an ordinary picture second. The target is at least 1 by 1
// pixel, so an unreadable source still gives a valid picture.
HRESULT FaviconManagerV3::MakeGrayImage(LPCWSTR sourcePath, DibImage& target) {
  if (!sourcePath) return E_INVALIDARG;
  DibImage source;
  if (FAILED(source.LoadIconFile(sourcePath)) && FAILED(source.LoadFileDirect(sourcePath))) source.Reset();
  target.Create(std::max(source.width, 1), std::max(source.height, 1));
  if (!target.bits) return E_FAIL;
  if (!source.bits) return S_OK;  // nothing readable: a transparent picture
  // R' = G' = B' = 0.2125 R + 0.7154 G + 0.0721 B, alpha as it was. The weights add up to one,
  // so premultiplied channels stay within their alpha.
  for (int y = 0; y < source.height; ++y) {
    const BYTE* from = source.bits + std::ptrdiff_t(y) * source.stride;
    BYTE* to = target.bits + std::ptrdiff_t(y) * target.stride;
    for (int x = 0; x < source.width; ++x, from += 4, to += 4) {
      // Pixels are stored as blue, green, red, alpha. Opaque red gives 0.2125 * 255 = 54.19, so
      // 54; opaque green gives 182.
      const float grey = 0.0721f * from[0] + 0.7154f * from[1] + 0.2125f * from[2];
      const BYTE value = static_cast<BYTE>(std::min(255.0f, grey + 0.5f));
      // Rounding could lift the grey one step above alpha, which premultiplied pixels must not
      // exceed, hence the limit.
      to[0] = to[1] = to[2] = std::min(value, from[3]);
      to[3] = from[3];
    }
  }
  return S_OK;
}

// Before the bookmarks are deserialized nothing is raised and the result is S_FALSE. Events go out
// during the call, except for a finished "Request", which is delayed and merged with others.
HRESULT FaviconManagerV3::RaiseChanged(bool before, LPCWSTR event, bool result, const std::u16string& uri,
                                       const std::u16string& faviconUri) {
  if (!ready_) return S_FALSE;
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return E_FAIL;
  parameters->SetValue(u"id", ContractText("FaviconManager").c_str());
  parameters->SetValue(u"timing", before ? u"before" : u"after");
  parameters->SetValue(u"event", event);
  parameters->SetValue(u"result", result ? u"true" : u"false");
  if (!uri.empty()) parameters->SetValue(u"uri-id", uri.c_str());
  // Listeners compare this one with page addresses: it carries the page's, not the favicon's.
  if (!faviconUri.empty()) parameters->SetValue(u"favicon-uri-id", uri.c_str());
  if (!before && std::u16string(event) == u"Request") {
    // A burst of finished downloads gives one event, a moment after the last.
    auto tasks = ServiceByName<YzITaskService>("TaskService");
    if (!tasks) return E_FAIL;
    // Each finished download replaces the waiting event and starts the 500 ms again. Downloads
    // ending at 0, 200 and 400 ms give one event at about 900 ms, with the parameters of the
    // third, so a listener cannot conclude that only that page has changed.
    tasks->CancelDelayedTask(kCoalescedTask);
    ComPtr<YziStringDictionary> last(parameters);
    auto task = ComPtr<YzITask>::Adopt(MakeTask([last] {
      if (auto events = ServiceByName<YzIEventService>("EventService"))
        events->FireEvent(u"FaviconManager.Changed", kSender, last.Get(), false, false, nullptr);
    }));
    return tasks->PostDelayedTask(task.Get(), kCoalescedTask, 500, false);
  }
  events->FireEvent(u"FaviconManager.Changed", kSender, parameters.Get(), false, false, nullptr);
  return S_OK;
}

// Collects the paths to keep, then deletes the other icon files in the folder. Kept are the
// default icon and the icons of bookmarked pages, each with its grey copy; if the bookmarks cannot
// be read, the default icon alone is kept.
HRESULT FaviconManagerV3::ClearCache() {
  if (!ServiceByName<YzIDirectoryService>("DirectoryService") || folder_.empty()) return E_FAIL;
  std::vector<std::u16string> keep{defaultIcon_, defaultIcon_ + u"_gray"};
  if (auto bookmarks = PluginByName<YzIBookmarkManagerV3>("BookmarkManagerV3")) {
    ComPtr<YzIStringArray> ids;
    if (SUCCEEDED(bookmarks->GetChildren(kAllBookmarks, u"_children", ids.Put())) && ids) {
      VisitStringArray(ids.Get(), [&](const CStringW& id) {
        StringPtr uri;
        if (FAILED(bookmarks->GetStringProperty(id.GetString(), u"uri", uri.Put())) || !uri) return;
        // A bookmark without a stored icon yields the default icon's path, which merely repeats an
        // entry of the list.
        const Lookup found = PagePath(tab::TextOf(uri.Get()));
        keep.push_back(found.path);
        keep.push_back(found.path + u"_gray");
      });
    }
  }
  auto kept = [&](const std::u16string& path) {
    return std::any_of(keep.begin(), keep.end(), [&](const std::u16string& k) { return tw::WideCompareNoCase(k, path) == 0; });
  };
  for (const std::u16string& name : FilesIn(folder_)) {
    // For "ab12.png_gray" the ending is cut to judge the file by "ab12.png". Names with neither
    // icon extension, such as the table's "favicon3.json", are passed over.
    const bool gray = tab::EndsWithNoCase(name, u"_gray");
    const std::u16string icon = gray ? name.substr(0, name.size() - 5) : name;
    if (!tab::EndsWithNoCase(icon, u".ico") && !tab::EndsWithNoCase(icon, u".png")) continue;
    const std::u16string path = tab::JoinPath(folder_, {name});
    if (tw::WideCompareNoCase(name, u"default.ico") == 0 || kept(path)) continue;
    // Any answer other than S_OK to the "before" notice keeps the file.
    if (RaiseCacheDelete(true, path) != S_OK) continue;
    DeleteFileW(path.c_str());
    // The table no longer names an icon whose file is gone.
    if (!gray) {
      // The four characters of the extension are cut to get the id, "ab12.png" to "ab12", and the
      // entries with that id go. A grey copy has no entry of its own.
      std::lock_guard guard(storeLock_);
      icons_.RemoveValue(icon.substr(0, icon.size() - 4));
    }
    RaiseCacheDelete(false, path);
  }
  return S_OK;
}

HRESULT FaviconManagerV3::OnEvent(const std::u16string& eventId, YzIEvent* event) {
  if (eventId.empty() || !event) return E_INVALIDARG;
  return GuardHResult([&]() -> HRESULT {
    if (eventId == u"Client.Loaded") return S_OK;
    if (eventId == u"Client.Finalize") {
      auto properties = ServiceByName<YzIPropertyService>("PropertyService");
      // The icons are cleared at exit when three things hold: the client was started as "execute",
      // this is the "before" round of the event, and the user's clean-up setting is on.
      if (ReadSettingText(properties.Get(), u"app.status.inittype") == u"execute" &&
          tab::EventParameter(event, u"timing") == u"before" &&
          ReadSettingFlag(properties.Get(), u"client.PersonalInfoSetting-FaviconManager", false))
        ClearCache();
      if (auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService"))
        resources->UnregisterSchemeHandler(u"favicon");
      // Saved after the clean-up, so that the table on disk does not name icons that were just
      // deleted.
      icons_.Save();
      return S_OK;
    }
    if (eventId == u"FaviconManagerV3.Clear") {
      ClearCache();
      return S_OK;
    }
    if (eventId == u"BookmarkManagerV3.Update") {
      // From here on RaiseChanged sends its events; the flag is not reset.
      if (tab::EventParameter(event, u"type") == u"deserialize") ready_ = true;
      return S_OK;
    }
    return E_FAIL;
  });
}

}  // namespace history

IUnknown* CreateFaviconManagerV3() {
  // The class implements several COM interfaces, so the cast picks the one whose IUnknown is
  // returned. Detach passes the reference on to the caller.
  return static_cast<YzIFaviconManagerV3*>(history::FaviconManagerV3::Make().Detach());
}
