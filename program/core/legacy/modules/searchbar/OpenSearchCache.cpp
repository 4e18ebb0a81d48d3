/*
 * Turns the address of an OpenSearch description into a filled item by way of a file on disk: the
 * address is split, its parts name the file, a file that is not fresh is downloaded, and the file
 * is then parsed. Load runs these steps in one call. FetchAsync gathers what the worker needs on
 * the calling thread and queues a Job that runs the same download and parse; OnJobDone then hands
 * the item to the completion callback. Both entry points call Start first, because the file name
 * is built on folder_. Download only writes the file and ReadDescription only reads it, so the two
 * meet nowhere but on disk.
 */
#include "modules/searchbar/OpenSearchCache.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "base/LegacyHelpers.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextFiles.h"
#include "core_library/XmlNesting.h"
#include "ombrixlib/YIBrowser.h"
#include "ombrixlib/YMisc.h"
#include "platform/kernel.h"
#include "platform/kernel/file.h"
#include "platform/shell.h"
#include "platform/utf16.h"

// Asks for the class's private id, so a foreign object fails the query instead of being cast
// wrongly. The pointer returned carries no reference of its own: it is valid only as long as the
// object passed in is kept.
YOpenSearchItemData* YOpenSearchItemData::From(IUnknown* object) {
  IUnknown* found = nullptr;
  if (!object || FAILED(object->QueryInterface(kOpenSearchItemDataId, reinterpret_cast<void**>(&found))) || !found)
    return nullptr;
  found->Release();  // the caller's value keeps it
  return static_cast<YOpenSearchItemData*>(found);
}

std::optional<OpenSearchAddress> SplitOpenSearchAddress(const std::u16string& address) {
  // The cracker copies each part into its buffer and fails when one does not fit, so these sizes
  // are the limits of an acceptable address. User name and password are cracked but not carried
  // into the result, so they reach neither the cache key nor the request.
  WCHAR scheme[32] = {}, host[256] = {}, user[128] = {}, password[128] = {}, path[2048] = {}, extra[1000] = {};
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof(parts);
  parts.lpszScheme = scheme;
  parts.dwSchemeLength = DWORD(std::size(scheme));
  parts.lpszHostName = host;
  parts.dwHostNameLength = DWORD(std::size(host));
  parts.lpszUserName = user;
  parts.dwUserNameLength = DWORD(std::size(user));
  parts.lpszPassword = password;
  parts.dwPasswordLength = DWORD(std::size(password));
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = DWORD(std::size(path));
  parts.lpszExtraInfo = extra;
  parts.dwExtraInfoLength = DWORD(std::size(extra));
  if (address.empty() || !InternetCrackUrlW(address.c_str(), DWORD(address.size()), 0, &parts)) return std::nullopt;
  OpenSearchAddress split;
  // The colon is added here because the cracker returns the bare scheme name; later comparisons
  // and the key expect "http:" or "https:".
  split.scheme = std::u16string(scheme) + u":";
  if (split.scheme != u"http:" && split.scheme != u"https:") return std::nullopt;
  split.host = host;
  if (split.host.empty()) return std::nullopt;
  // A port of 0 falls back to the scheme's default, so the result has a usable port in either
  // case.
  split.port = parts.nPort ? parts.nPort : INTERNET_PORT(split.scheme == u"https:" ? 443 : 80);
  split.path = path;
  // One leading slash is dropped, "/os/desc.xml" becoming "os/desc.xml"; the key and the request
  // line each put it back.
  if (!split.path.empty() && split.path.front() == u'/') split.path.erase(0, 1);
  split.query = extra;
  // The extra part holds query and fragment together: "?a=1#top" is cut to "?a=1", and "#top"
  // alone becomes empty. The cut comes before the "?" test so that a "?" inside a fragment is not
  // taken for a query.
  if (const auto hash = split.query.find(u'#'); hash != std::u16string::npos) split.query.erase(hash);
  if (!split.query.empty() && split.query.front() != u'?') split.query.clear();
  return split;
}

// The port is written out even when it is the default, so an https address that names 443 and one
// that leaves it out give the same key and share a file.
std::u16string OpenSearchCacheKey(const OpenSearchAddress& address) {
  return address.scheme + u"//" + address.host + u":" + tw::Utf8ToUtf16(std::to_string(address.port)) + u"/" +
         address.path + address.query;
}

// The back pointer is cleared first, so that a completion arriving from here on finds null and
// returns. The flag then makes running downloads give up at their next check, and the pool is
// ended last.
OpenSearchCache::~OpenSearchCache() {
  *self_ = nullptr;
  cancelled_->store(true);
  if (pool_) pool_->TerminateAll();
}

void OpenSearchCache::SetFolder(const std::u16string& path) {
  WCHAR folder[MAX_PATH] = {};
  // Two places are kept free, one for the backslash added below and one for the terminating null.
  // A longer path leaves the folder as it was.
  if (path.size() + 2 > MAX_PATH) return;
  std::copy(path.begin(), path.end(), folder);
  // The trailing backslash is a rule of folder_: the other methods append file names to it
  // directly.
  PathAddBackslashW(folder);
  folder_ = folder;
}

// True means that at least one file matched, not that each deletion succeeded; the result of
// DeleteFileW is not looked at.
bool OpenSearchCache::ClearCache() {
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder_ + u"*.xml").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  do {
    // The search yields bare file names, so the folder has to be put in front again.
    DeleteFileW((folder_ + found.cFileName).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return true;
}

// Prepares the folder and the pool, each only if it is still lacking, so repeated calls are cheap
// and a pool that could not be created is tried again. True promises only the folder: Load can
// work without a pool, while FetchAsync tests pool_ itself.
bool OpenSearchCache::Start() {
  if (!folder_.empty() && pool_) return true;
  if (folder_.empty()) {
    const std::u16string caches = DirectoryPath(ServiceByName<YzIDirectoryService>("DirectoryService").Get(), u"user.caches");
    if (caches.empty()) return false;
    WCHAR folder[MAX_PATH] = {};
    PathCombineW(folder, caches.c_str(), u"opensearch");
    // A fresh profile has no caches folder yet: the whole path is made, else no download could
    // ever be kept.
    SHCreateDirectoryExW(nullptr, folder, nullptr);
    SetFolder(folder);
  }
  if (!pool_) {
    YIClient* client = YyxGetClient();
    YIThreadPool* pool = nullptr;
    if (client && client->CreateInstance(__uuidof(YIThreadPool), reinterpret_cast<void**>(&pool)) && pool) {
      pool_ = ComPtr<YIThreadPool>::Adopt(pool);
      pool_->SetMaxThreads(2);
    }
  }
  return true;
}

// Needs folder_ to be set, which callers get from Start. Hashing the key gives a name free of the
// slashes, colons and question marks an address contains.
std::u16string OpenSearchCache::CacheFileOf(const OpenSearchAddress& address) const {
  YString hash;
  YMisc::CreateHash16(OpenSearchCacheKey(address).c_str(), hash);
  return folder_ + std::u16string(hash.c_str()) + u".xml";
}

bool OpenSearchCache::IsFresh(const std::u16string& file) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) return false;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // A FILETIME is two 32-bit halves; they are joined into one 64-bit count so that the times can
  // be subtracted.
  const auto ticks = [](const FILETIME& t) { return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  const ULONGLONG written = ticks(data.ftLastWriteTime), current = ticks(now);
  // A file dated later than the clock counts as fresh. The comparison comes first because the
  // subtraction is unsigned and would wrap to a huge age.
  return written <= current ? current - written < kMaximumAge : true;
}

namespace {

std::u16string UserAgent() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  return properties ? ReadSettingText(properties.Get(), u"app.ver.useragent") : std::u16string();
}

// Closes the handles a download opened, in reverse.
struct InternetHandles {
  HINTERNET session = nullptr, connection = nullptr, request = nullptr;
  ~InternetHandles() {
    for (HINTERNET handle : {request, connection, session})
      if (handle) InternetCloseHandle(handle);
  }
};

// Collects the body in memory and returns true only at its regular end. A read error, a
// cancellation or an oversized body gives false, and the caller then writes nothing.
bool ReadReply(HINTERNET request, const std::atomic<bool>& cancelled, std::string& bytes) {
  DWORD available = 0;
  // The amount is only a hint for the reservation; if the query fails it stays 0 and the loop
  // below still reads everything.
  InternetQueryDataAvailable(request, &available, 0, 0);
  bytes.reserve(std::size_t(available) + 1);
  if (cancelled.load()) return false;
  char chunk[10240];
  for (;;) {
    DWORD read = 0;
    if (!InternetReadFile(request, chunk, DWORD(sizeof(chunk)), &read)) return false;
    if (read == 0) return true;
    // Tested before appending, so the buffer never passes the limit of 65536: after six full
    // chunks (61440 bytes) a seventh is accepted only up to 4096 bytes.
    if (bytes.size() + read > OpenSearchCache::kMaximumBytes) return false;
    bytes.append(chunk, read);
    Sleep(0);
    if (cancelled.load()) return false;
  }
}

}  // namespace

// The file is touched only after the whole reply has arrived, so a failed or cancelled download
// leaves an earlier copy in place. The handles close themselves on each return.
bool OpenSearchCache::Download(const OpenSearchAddress& address, const std::u16string& file,
                               const std::atomic<bool>& cancelled, const std::u16string& userAgent) {
  if (cancelled.load()) return false;
  InternetHandles handles;
  handles.session = InternetOpenW(userAgent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (!handles.session) return false;
  handles.connection = InternetConnectW(handles.session, address.host.c_str(), address.port, nullptr, nullptr,
                                        INTERNET_SERVICE_HTTP, 0, 0);
  if (!handles.connection) return false;
  // The address's own port and query; the secure flag for https only.
  const std::u16string object = u"/" + address.path + address.query;
  const DWORD flags = address.scheme == u"https:" ? INTERNET_FLAG_SECURE : 0;
  handles.request = HttpOpenRequestW(handles.connection, u"GET", object.c_str(), nullptr, nullptr, nullptr, flags, 0);
  if (!handles.request || !HttpSendRequestW(handles.request, nullptr, 0, nullptr, 0)) return false;
  DWORD status = 0, size = sizeof(status);
  if (!HttpQueryInfoW(handles.request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
    status = 0;
  // A status that could not be read is 0 and does not stop the download; a known one must lie in
  // 200 to 299, so an error page is not cached as a description.
  if (status != 0 && (status < 200 || status > 299)) return false;
  std::string bytes;
  if (!ReadReply(handles.request, cancelled, bytes)) return false;
  // A file that cannot be written is found missing by the reader.
  tw::ReplaceFileContents(file.c_str(), bytes);
  return true;
}

namespace {

namespace pt = boost::property_tree;

std::u16string Text(const pt::ptree& node) { return tw::Utf8ToUtf16(node.data()); }
std::u16string Attribute(const pt::ptree& node, const char* name) {
  return tw::Utf8ToUtf16(node.get<std::string>(std::string("<xmlattr>.") + name, ""));
}
// Searching backwards from position 0 is a test for the prefix alone. It is case-sensitive, and
// relative addresses and other schemes are refused.
bool IsWebAddress(const std::u16string& text) { return text.rfind(u"http://", 0) == 0 || text.rfind(u"https://", 0) == 0; }

// Fills either the page fields or the suggestion fields, depending on the type; other types are
// ignored. A missing method or a template that is no web address leaves the earlier value, and
// with several elements of one type the last usable value wins. A method of "post" is stored as
// "POST", any other non-empty one as "GET".
void ReadUrl(const pt::ptree& node, YOpenSearchItemData& item) {
  const std::u16string type = Attribute(node, "type");
  const bool page = type == u"text/html";
  if (!page && type != u"application/x-suggestions+json") return;
  const std::u16string method = Attribute(node, "method");
  const std::u16string address = Attribute(node, "template");
  if (!method.empty()) (page ? item.method : item.suggestionMethod) = tw::WideCompareNoCase(method, u"POST") == 0 ? u"POST" : u"GET";
  if (IsWebAddress(address)) (page ? item.searchTemplate : item.suggestionTemplate) = address;
  if (page) item.pageType = type;
}

void ReadElement(const std::string& name, const pt::ptree& node, YOpenSearchItemData& item) {
  const auto replaceWithText = [&](std::u16string& field) {
    if (std::u16string text = Text(node); !text.empty()) field = std::move(text);
  };
  // Names are compared exactly, so an element written with a namespace prefix is not recognised.
  // An empty element does not erase text read before.
  if (name == "ShortName") replaceWithText(item.shortName);
  else if (name == "Description") replaceWithText(item.description);
  else if (name == "InputEncoding") replaceWithText(item.inputEncoding);
  else if (name == "Url") ReadUrl(node, item);
  else if (name == "Image") {
    if (std::u16string address = Text(node); IsWebAddress(address)) item.image = std::move(address);
    for (auto [attribute, field] : {std::pair{"type", &item.imageType}, std::pair{"width", &item.imageWidth},
                                    std::pair{"height", &item.imageHeight}})
      if (std::u16string value = Attribute(node, attribute); !value.empty()) *field = std::move(value);
  } else if (name == "Param") {
    std::u16string key = Attribute(node, "name"), value = Attribute(node, "value");
    // The map accepts equal names, so a repeated parameter is kept each time; one lacking its name
    // or value is dropped.
    if (!key.empty() && !value.empty()) item.parameters.emplace(std::move(key), std::move(value));
  }
}

}  // namespace

// Size and depth are tested before the parser sees the text. Well-formed XML without the expected
// root also gives kRead with the item untouched, so kRead tells that the file was parsed, not that
// fields were filled.
int OpenSearchCache::ReadDescription(const std::u16string& file, YOpenSearchItemData* item) {
  if (!PathFileExistsW(file.c_str())) return kMissing;
  const std::string utf8 = tw::Utf16ToUtf8(ReadUtf8TextFile(file.c_str()));
  if (utf8.size() > kMaximumBytes) {
    std::fprintf(stderr, "search bar: the search description %s is larger than %zu bytes; not read\n",
                 tw::Utf16ToUtf8(file).c_str(), kMaximumBytes);
    return kNotXml;
  }
  if (FindElementDeeperThan(utf8, kMaximumDepth) != std::string_view::npos) {
    std::fprintf(stderr, "search bar: the search description %s nests deeper than %zu levels; not read\n",
                 tw::Utf16ToUtf8(file).c_str(), kMaximumDepth);
    return kNotXml;
  }
  std::istringstream text(utf8);
  pt::ptree document;
  try {
    pt::read_xml(text, document);
  } catch (const pt::xml_parser_error&) {
    return kNotXml;
  }
  const auto root = document.find("OpenSearchDescription");
  if (root == document.not_found() || !item) return kRead;
  // Attributes and comments of the root appear among these children too, under names that
  // ReadElement does not match.
  for (const auto& [name, node] : root->second) ReadElement(name, node, *item);
  return kRead;
}

bool OpenSearchCache::Load(const std::u16string& address, YOpenSearchItemData* item) {
  if (!Start() || address.empty()) return false;
  const auto split = SplitOpenSearchAddress(address);
  if (!split) return false;
  const std::u16string file = CacheFileOf(*split);
  // A fresh file skips the network altogether. When the download fails, an outdated file is not
  // read in its place.
  const bool ready = IsFresh(file) || Download(*split, file, *cancelled_, UserAgent());
  return ready && ReadDescription(file, item) == kRead;
}

// One description loaded on a worker: the worker touches only the job's own fields, the item
// and the cache file; the completion runs on the UI thread.
struct OpenSearchCache::Job final : public NullDispatch<YIRunnable> {
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = iid == IID_IUnknown ? static_cast<IUnknown*>(this) : nullptr;
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --references;
    if (left == 0) delete this;
    return left;
  }

  // Starts at one for the creator; that reference is the one handed to the pool.
  std::atomic<ULONG> references{1};
  OpenSearchAddress address;
  std::u16string file;
  std::u16string location;
  std::u16string userAgent;
  ComPtr<YOpenSearchItemData> item;
  // Weak, so that a job does not keep the pointer cell alive; OnJobDone can tell from it that the
  // cache is gone.
  std::weak_ptr<OpenSearchCache*> cache;
  std::shared_ptr<const std::atomic<bool>> cancelled;

  // Runs on a worker. The code returned here is what OnJobDone compares with kRead.
  DWORD STDMETHODCALLTYPE Run(void*) override {
    if (!IsFresh(file) && !Download(address, file, *cancelled, userAgent)) return kNotDownloaded;
    return DWORD(ReadDescription(file, item.Get()));
  }
};

bool OpenSearchCache::FetchAsync(YIBrowser* browser, YOpenSearchItemData* item, const std::u16string& address) {
  // Adopted before anything can fail, so each early return releases the caller's reference.
  ComPtr<YOpenSearchItemData> owned = ComPtr<YOpenSearchItemData>::Adopt(item);
  if (!Start() || !pool_) return false;
  const auto split = SplitOpenSearchAddress(address);
  if (!split) return false;
  const std::u16string file = CacheFileOf(*split);
  {
    // The block ends the lock before EndPending can be called below: it takes the same mutex,
    // which is not recursive.
    std::lock_guard guard(lock_);
    // Pending jobs are known by file, so two links that differ only in their fragment count as
    // one, and two workers do not write the same file at once.
    if (std::find(pending_.begin(), pending_.end(), file) != pending_.end()) return false;
    pending_.push_back(file);
  }
  auto* job = new (std::nothrow) Job;
  if (!job) {
    EndPending(file);
    return false;
  }
  job->address = *split;
  job->file = file;
  if (browser) {
    // The page address is taken now, as the browser may show another page by the time the job
    // ends.
    FrameworkStringBuffer location;
    browser->GetLocationUrl(location.Put());
    job->location = location.Text();
  }
  job->userAgent = UserAgent();
  job->item = std::move(owned);
  job->cache = self_;
  job->cancelled = cancelled_;
  // The pool takes over the job's reference.
  if (!pool_->AddTask(nullptr, nullptr, job, &OpenSearchCache::OnJobDone, 256)) {
    // Without this the file would stay pending, and later requests for it would be refused.
    EndPending(file);
    return false;
  }
  return true;
}

void OpenSearchCache::OnJobDone(void*, YIRunnable* runnable, DWORD result) {
  auto* job = static_cast<Job*>(runnable);
  const auto cache = job ? job->cache.lock() : nullptr;
  if (!cache || !*cache) return;
  OpenSearchCache& self = **cache;
  // The callback runs while the file is still pending, so a request for the same file made from
  // inside it is refused. The entry is removed after failed jobs as well, which lets them be tried
  // again.
  if (result == DWORD(kRead) && self.completion_) self.completion_(job->item.Get(), job->location);
  self.EndPending(job->file);
}

void OpenSearchCache::EndPending(const std::u16string& file) {
  std::lock_guard guard(lock_);
  if (const auto found = std::find(pending_.begin(), pending_.end(), file); found != pending_.end()) pending_.erase(found);
}
