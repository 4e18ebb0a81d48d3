/*
 * Answers favicon questions in two steps, from page address to favicon address in an in-memory
 * map, then from favicon address to icon file through the shared communication object. Callers get
 * what is known at that moment, often the default page icon, while downloads are queued for a
 * background worker that starts with the first of them. At "Client.Finalize" the old cache may be
 * cleared, then the worker is stopped and the icon table saved, in that order.
 */
#include "FaviconManager.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "FaviconAddress.h"
#include "FaviconFiles.h"
#include "TabModelSupport.h"
#include "core_library/CallableAdapters.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/FunctionTask.h"
#include "core_library/HResultGuard.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzITaskService.h"
#include "platform/kernel/file.h"
#include "platform/root.h"
#include "platform/utf16.h"

namespace history {
namespace {

// Page links are keyed by the full page address, not by a hash. Beyond this count the oldest
// insert is dropped, with no callback to tell of it.
constexpr std::size_t kPageLinkLimit = 100000;
constexpr char16_t kAllBookmarks[] = u"{FFFFFFFF-0000-0000-3000-000000000002}";

// The pages requested in this process, by their 32-bit FNV-1a hash: each at most once a run.
struct RequestedPages {
  std::mutex lock;
  std::unordered_set<std::uint32_t> hashes;
};
// The object is never deleted, so a call made during static destruction still finds a live mutex
// and set.
RequestedPages& Requested() {
  static RequestedPages* pages = new RequestedPages;
  return *pages;
}
// The comma expression exists to run the registration during static initialization; the constant
// itself carries nothing. After a platform reset each page can be requested once more.
const bool requestedReset = (tw::RegisterPlatformResetHandler([] {
                               std::lock_guard guard(Requested().lock);
                               Requested().hashes.clear();
                             }),
                             true);

// Each UTF-16 unit is fed as two bytes, low byte first: "A" goes in as 0x41, then 0x00. Empty text
// returns the starting value 2166136261. Addresses with equal hashes count as one page.
std::uint32_t Fnv1a(const std::u16string& text) {
  std::uint32_t hash = 2166136261u;
  for (char16_t c : text)
    for (unsigned char byte : {static_cast<unsigned char>(c & 0xFF), static_cast<unsigned char>(c >> 8)}) {
      hash ^= byte;
      hash *= 16777619u;
    }
  return hash;
}

bool InstallMode(YzIPropertyService* properties) {
  return ReadSettingText(properties, u"app.status.inittypen") == u"1";
}

FaviconPaths MakePaths() {
  FaviconPaths paths;
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  // Set before the early return below, so the mode is known even without DirectoryService.
  paths.installMode = InstallMode(properties.Get());
  if (!directories) return paths;
  const std::u16string base = DirectoryPath(directories.Get(), u"user.setting.client");
  // An unknown base leaves the folder empty; joining onto it would give a path relative to the
  // current directory.
  if (!base.empty()) paths.folder = tab::JoinPath(base, {u"favicon"});
  const std::u16string caches = DirectoryPath(directories.Get(), u"user.caches");
  if (!caches.empty()) paths.oldCache = tab::JoinPath(caches, {u"favicon"});
  paths.defaultTable = DirectoryPath(directories.Get(), u"file.default.favicon.json");
  return paths;
}

std::u16string DefaultPageIcon() {
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  const std::u16string skin = DirectoryPath(directories.Get(), u"rc.skins.current");
  // No separator is added, so the skin folder has to end in one.
  return skin.empty() ? std::u16string() : skin + u"page.ico";
}

// A failure to create the string wins over the result; otherwise the caller's own code, such as
// S_FALSE, passes through.
HRESULT HandOut(YzIString** out, const std::u16string& text, HRESULT result) {
  const HRESULT handed = HandOutText(out, text.c_str());
  return FAILED(handed) ? handed : result;
}

}  // namespace

FaviconManager::FaviconManager()
    : communication_(std::make_shared<FaviconCommunication>(MakePaths())),
      pageLinks_(kPageLinkLimit, {}),
      defaultPageIcon_(DefaultPageIcon()),
      subscriptions_(EventSubscriptions::Make()) {}

ComPtr<FaviconManager> FaviconManager::Create() {
  ComPtr<FaviconManager> service = Make();
  if (!service) return service;
  // The listener holds a plain pointer. A counted one would form a cycle, service to listener to
  // service, and the destructor would never run.
  FaviconManager* self = service.Get();
  service->listener_ = ComPtr<YzIEventListener>::Adopt(MakeEventListener([self](LPCWSTR, YzIEvent* event) {
    return GuardHResult([&] { return self->OnFinalize(event); });
  }));
  if (service->subscriptions_ && service->listener_) service->subscriptions_->Add(u"Client.Finalize", service->listener_.Get(), 0);
  return service;
}

FaviconManager::~FaviconManager() {
  // The listener points back at this object without a reference, so it must be unsubscribed before
  // the members go.
  if (subscriptions_) subscriptions_->RemoveAll();
  // A service let go without "Client.Finalize" still ends its worker, so TaskService's pool can
  // wind down.
  communication_->Stop(0);
}

// Without EventService no worker is started, but the pair is still queued and the next call tries
// again.
void FaviconManager::Queue(const std::u16string& page, const std::u16string& favicon) {
  // The worker starts with the first download: it waits without end for work or stop, and
  // TaskService's pool cannot wind down under it when the services end without
  // "Client.Finalize".
  if (!workerPosted_ && ServiceByName<YzIEventService>("EventService")) StartWorker();
  communication_->Enqueue(page, favicon);
}

void FaviconManager::StartWorker() {
  // Set before anything can fail, so each service makes one attempt to start a worker and never
  // posts two.
  workerPosted_ = true;
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return;
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  std::u16string agent;
  if (properties)
    agent = ReadSettingText(properties.Get(), u"app.product.name") + u" " + ReadSettingText(properties.Get(), u"app.product.version");
  std::shared_ptr<FaviconCommunication> worker = communication_;
  // The agent text is read before posting and captured by value, so the task needs neither the
  // settings nor this service while it runs.
  auto task = ComPtr<YzITask>::Adopt(MakeTask([worker, agent] { worker->Run(agent); }));
  if (task && SUCCEEDED(tasks->PostTask(task.Get(), u"YzFaviconManager.CommunicationThread", kYzTaskBackground)))
    communication_->MarkPosted();
}

std::u16string FaviconManager::LinkOf(const std::u16string& uri) const {
  const FaviconLinkEntry* link = pageLinks_.Find(uri);
  return link ? link->value : std::u16string();
}

// A page without a link, a link without an icon and an icon whose file is gone all end in the
// default icon with S_FALSE. A caller that tests only for success cannot tell it from the page's
// own icon.
STDMETHODIMP FaviconManager::GetPageFaviconPath(LPCWSTR uri, YzIString** path) {
  if (!uri) return E_INVALIDARG;
  if (!path) return E_POINTER;
  return GuardHResult([&]() -> HRESULT {
    if (IsFaviconPageUri(uri)) {
      const std::u16string link = LinkOf(uri);
      const std::u16string file = link.empty() ? std::u16string() : communication_->IconPathOf(link, true);
      if (!file.empty() && FileExists(file)) return HandOut(path, file, S_OK);
    }
    return HandOut(path, defaultPageIcon_, S_FALSE);
  });
}

// The answer is the default icon whether or not a download was queued; the real one is fetched
// later through GetPageFaviconPath.
STDMETHODIMP FaviconManager::RequestFavicon(LPCWSTR uri, YzIString** path) {
  if (!uri) return E_INVALIDARG;
  if (!path) return E_POINTER;
  return GuardHResult([&]() -> HRESULT {
    if (IsFaviconPageUri(uri)) {
      bool first;
      {
        std::lock_guard guard(Requested().lock);
        // The insert reports true only for a hash not seen before, so test and mark are one step
        // under the lock. The lock is released before Queue, which may start the worker.
        first = Requested().hashes.insert(Fnv1a(uri)).second;
      }
      // A page without a link is queued too, with an empty favicon address.
      if (first) Queue(uri, LinkOf(uri));
    }
    return HandOut(path, defaultPageIcon_, S_OK);
  });
}

STDMETHODIMP FaviconManager::CreateLink(LPCWSTR uri, LPCWSTR faviconHref, YzIString** faviconUri) {
  if (!uri) return E_INVALIDARG;
  if (!faviconUri) return E_POINTER;
  return GuardHResult([&]() -> HRESULT {
    RaiseFaviconChanged(true, u"CreateLink", true, uri, {}, {});
    const std::u16string favicon = ChooseFaviconUri(uri, faviconHref);
    // When no address could be chosen, an earlier link of the page stays in place. The time is 0
    // because these links are not written to a file.
    if (!favicon.empty()) pageLinks_.Insert(uri, FaviconLinkEntry{favicon, 0});
    RaiseFaviconChanged(false, u"CreateLink", !favicon.empty(), uri, favicon, {});
    if (favicon.empty()) return E_FAIL;
    return HandOut(faviconUri, favicon, S_OK);
  });
}

STDMETHODIMP FaviconManager::GetLink(LPCWSTR uri, YzIString** faviconUri) {
  if (!uri) return E_INVALIDARG;
  if (!faviconUri) return E_POINTER;
  return GuardHResult([&]() -> HRESULT {
    const FaviconLinkEntry* link = pageLinks_.Find(uri);
    return link ? HandOut(faviconUri, link->value, S_OK) : E_FAIL;
  });
}

STDMETHODIMP FaviconManager::RemoveLink(LPCWSTR uri) {
  if (!uri) return E_INVALIDARG;
  return GuardHResult([&] {
    // Removing an unknown link also succeeds. The icon itself is untouched, as other pages may
    // share it.
    pageLinks_.Erase(uri);
    return S_OK;
  });
}

STDMETHODIMP FaviconManager::UpdateFavicon(LPCWSTR faviconUri, YzIString** path) {
  if (!faviconUri) return E_INVALIDARG;
  if (!path) return E_POINTER;
  return GuardHResult([&]() -> HRESULT {
    // Looked up before queueing, so the path is that of the icon known so far. E_FAIL means only
    // that there was none yet; the download is queued either way.
    const std::u16string file = communication_->IconPathOf(faviconUri, false);
    Queue(u"", faviconUri);
    return file.empty() ? E_FAIL : HandOut(path, file, S_OK);
  });
}

STDMETHODIMP FaviconManager::GetFaviconPath(LPCWSTR faviconUri, YzIString** path) {
  if (!faviconUri) return E_INVALIDARG;
  if (!path) return E_POINTER;
  return GuardHResult([&]() -> HRESULT {
    // Unlike GetPageFaviconPath, there is no check here that the file is still on disk.
    const std::u16string file = communication_->IconPathOf(faviconUri, true);
    return file.empty() ? E_FAIL : HandOut(path, file, S_OK);
  });
}

STDMETHODIMP FaviconManager::RemoveFavicon(LPCWSTR faviconUri) {
  if (!faviconUri) return E_INVALIDARG;
  return GuardHResult([&] {
    communication_->RemoveIcon(faviconUri);
    return S_OK;
  });
}

// Works in two passes: first it lists the icon files linked to bookmarks, then it walks the old
// cache and deletes the .ico files whose full path is not on that list.
HRESULT FaviconManager::ClearCache() {
  if (!ServiceByName<YzIDirectoryService>("DirectoryService")) return E_FAIL;
  std::vector<std::u16string> keep;
  if (auto bookmarks = PluginByName<YzIBookmarkManagerV3>("BookmarkManagerV3")) {
    ComPtr<YzIStringArray> ids;
    if (SUCCEEDED(bookmarks->GetChildren(kAllBookmarks, u"_children", ids.Put())) && ids)
      VisitStringArray(ids.Get(), [&](const CStringW& id) {
        StringPtr uri;
        // Leaves the visitor for this bookmark only; the others are still visited.
        if (FAILED(bookmarks->GetStringProperty(id.GetString(), u"uri", uri.Put())) || !uri) return;
        const std::u16string link = LinkOf(u"favicon://" + tab::TextOf(uri.Get()));
        const std::u16string file = link.empty() ? std::u16string() : communication_->IconPathOf(link, true);
        if (!file.empty()) keep.push_back(file);
      });
  }
  const std::u16string& cache = communication_->paths().oldCache;
  if (cache.empty()) return S_OK;
  for (const std::u16string& name : FilesIn(cache)) {
    if (!tab::EndsWithNoCase(name, u".ico")) continue;
    const std::u16string path = tab::JoinPath(cache, {name});
    if (std::find(keep.begin(), keep.end(), path) != keep.end()) continue;
    // A "cancel" from a listener, or an event that could not be fired, keeps this file and moves
    // on to the next.
    if (FAILED(RaiseCacheDelete(true, path))) continue;
    DeleteFileW(path.c_str());
    RaiseCacheDelete(false, path);
  }
  return S_OK;
}

// In install mode nothing is stopped or saved here; a worker that was started is then told to stop
// by the destructor. Clearing needs both the "before" timing and the setting, which counts as off
// when absent, while stopping and saving run at either timing.
HRESULT FaviconManager::OnFinalize(YzIEvent* event) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (InstallMode(properties.Get())) return S_OK;
  if (properties && tab::EventParameter(event, u"timing") == u"before" &&
      ReadSettingFlag(properties.Get(), u"client.PersonalInfoSetting-FaviconManager", false))
    ClearCache();
  // Stopping comes before saving, so that icons the worker finishes within the wait still reach
  // the file.
  communication_->Stop(kFaviconWorkerStopWait);
  communication_->SaveTable();
  return S_OK;
}

}  // namespace history
