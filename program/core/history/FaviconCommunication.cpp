/*
 * Downloads queued favicons through asynchronous WinInet and keeps them as icon files, with a
 * table from favicon address to file id. Enqueue signals work_, Run wakes and ServeFront downloads
 * the front entry, stores it and fires an event before and after. OnStatus passes WinInet's
 * notifications to the waiting worker through events, and stop_ ends any of those waits.
 * queueLock_ guards the queue and tableLock_ the table; where both are held, queueLock_ is taken
 * first.
 */
#include "FaviconCommunication.h"

#include <unordered_map>

#include "FaviconAddress.h"
#include "FaviconFiles.h"
#include "FaviconManagerV3.h"
#include "Md4Hex.h"
#include "TabModelSupport.h"
#include "core_library/FileSystemHelpers.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIEventService.h"
#include "platform/kernel/file.h"
#include "platform/kernel/object.h"
#include "platform/utf16.h"

namespace history {
namespace {

constexpr DWORD kChunkBytes = 10240;

// The status callback finds its worker by context under this lock; a worker withdraws before it
// goes, so a late notification of a closed handle finds nobody.
struct WorkerContexts {
  std::mutex lock;
  std::unordered_map<DWORD_PTR, FaviconCommunication*> workers;
  // Starts at 1 because WinInet makes no callbacks for a context of 0.
  DWORD_PTR next = 1;
};
WorkerContexts& Contexts() {
  // Allocated once and not deleted, so a notification arriving while the process ends still finds
  // the lock.
  static WorkerContexts* contexts = new WorkerContexts;
  return *contexts;
}

// "????????????????????????????????.ico": the icon files an old cache holds.
bool IsCachedIconName(const std::u16string& name) {
  // 32 characters and ".ico" make 36; the 32 themselves are not examined.
  return name.size() == 36 && tw::WideCompareNoCase(std::u16string_view(name).substr(32), u".ico") == 0;
}

}  // namespace

// Empty texts are left out of the parameters, so a listener must expect uri-id, link and
// favicon-id to be absent.
void RaiseFaviconChanged(bool before, const char16_t* event, bool result, const std::u16string& uri,
                         const std::u16string& link, const std::u16string& faviconId) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return;
  parameters->SetValue(u"id", ContractText("FaviconManager").c_str());
  parameters->SetValue(u"timing", before ? u"before" : u"after");
  if (!uri.empty()) parameters->SetValue(u"uri-id", uri.c_str());
  if (!link.empty()) parameters->SetValue(u"link", link.c_str());
  if (!faviconId.empty()) parameters->SetValue(u"favicon-id", faviconId.c_str());
  parameters->SetValue(u"result", result ? u"true" : u"false");
  parameters->SetValue(u"event", event);
  events->FireEvent(u"FaviconManager.Changed", u"FaviconManager", parameters.Get(), false, false, nullptr);
}

// The first three events are reset by hand: stop_ has to end every later wait too, and work_ stays
// set while entries are queued. The other three reset themselves, so one signal releases one wait.
FaviconCommunication::FaviconCommunication(FaviconPaths paths)
    : paths_(std::move(paths)),
      icons_(
          true,
          // Identical bytes share one file: it goes only with the last entry that names it.
          [this](const std::u16string& key, const FaviconLinkEntry& entry) {
            if (!entry.value.empty() && !icons_.ValueHeldElsewhere(entry.value, key)) DeleteFileW(IconFile(entry.value).c_str());
          },
          [this](const std::u16string& id) { return FileExists(IconFile(id)); }),
      work_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      stopped_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      connected_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      opened_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      complete_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      chunk_(kChunkBytes) {}

// Run must have ended before this, since it waits on these handles and OnStatus sets them.
FaviconCommunication::~FaviconCommunication() {
  for (HANDLE event : {work_, stop_, stopped_, connected_, opened_, complete_})
    if (event) CloseHandle(event);
}

// Empty without a folder; StoreIcon takes that as a failure.
std::u16string FaviconCommunication::IconFile(const std::u16string& id) const {
  return paths_.folder.empty() ? std::u16string() : tab::JoinPath(paths_.folder, {id + u".ico"});
}

// Call with tableLock_ held. Once the table is loaded, this does nothing.
void FaviconCommunication::EnsureTableLoaded() {
  if (paths_.installMode || paths_.folder.empty() || icons_.loaded()) return;
  const std::u16string table = tab::JoinPath(paths_.folder, {u"favicon.json"});
  if (FileExists(table)) {
    icons_.Load(table);
    return;
  }
  // First use of this folder: old icon files are copied in before the defaults are loaded, so they
  // are on disk when the table checks for them. A file already there is kept.
  EnsureFolderExists(paths_.folder.c_str());
  if (!paths_.oldCache.empty())
    for (const std::u16string& name : FilesIn(paths_.oldCache))
      if (IsCachedIconName(name))
        CopyFileW(tab::JoinPath(paths_.oldCache, {name}).c_str(), tab::JoinPath(paths_.folder, {name}).c_str(), TRUE);
  icons_.LoadDefaults(paths_.defaultTable, table);
}

void FaviconCommunication::Enqueue(const std::u16string& page, const std::u16string& favicon) {
  std::lock_guard guard(queueLock_);
  // An address already waiting is not queued again, even when another page asks for it.
  for (const auto& queued : queue_)
    if (queued.second == favicon) return;
  queue_.emplace_back(page, favicon);
  // Signalled under the lock, so ServeFront cannot see an empty queue and reset work_ after this
  // entry was added.
  SetEvent(work_);
}

std::size_t FaviconCommunication::QueuedCount() {
  std::lock_guard guard(queueLock_);
  return queue_.size();
}

// True makes this method take queueLock_ itself. A caller that already holds it must pass false,
// because std::mutex cannot be locked twice by one thread.
std::u16string FaviconCommunication::IconPathOf(const std::u16string& favicon, bool underQueueLock) {
  std::unique_lock<std::mutex> queue(queueLock_, std::defer_lock);
  if (underQueueLock) queue.lock();
  std::lock_guard guard(tableLock_);
  EnsureTableLoaded();
  auto entry = icons_.Find(favicon);
  return entry ? IconFile(entry->value) : std::u16string();
}

void FaviconCommunication::RemoveIcon(const std::u16string& favicon) {
  std::lock_guard guard(tableLock_);
  EnsureTableLoaded();
  icons_.Remove(favicon);
}

void FaviconCommunication::SaveTable() {
  std::lock_guard guard(tableLock_);
  // A table that was not loaded is not saved, so it cannot replace the file with an empty one.
  if (icons_.loaded()) icons_.Save();
}

bool FaviconCommunication::Stop(DWORD waitMillis) {
  SetEvent(stop_);
  // If the worker was not posted, nobody would set stopped_, so there is nothing to wait for.
  // False means the time ran out and Run may still be using this object.
  return !posted_ || WaitForSingleObject(stopped_, waitMillis) == WAIT_OBJECT_0;
}

void FaviconCommunication::OnStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID information, DWORD) {
  auto& contexts = Contexts();
  // Held to the end, so the worker cannot withdraw while its fields are being written.
  std::lock_guard guard(contexts.lock);
  auto found = contexts.workers.find(context);
  if (found == contexts.workers.end()) return;
  FaviconCommunication& worker = *found->second;
  const auto* result = static_cast<const INTERNET_ASYNC_RESULT*>(information);
  if (status == INTERNET_STATUS_HANDLE_CREATED && result) {
    worker.created_ = reinterpret_cast<HINTERNET>(result->dwResult);
    // phase_ tells whose handle has arrived: 1 is the connection, 2 the request.
    SetEvent(worker.phase_ == 1 ? worker.connected_ : worker.opened_);
  } else if (status == INTERNET_STATUS_REQUEST_COMPLETE && worker.phase_ == 2) {
    worker.lastError_ = result ? result->dwError : ERROR_INTERNET_INTERNAL_ERROR;
    SetEvent(worker.complete_);
  }
}

bool FaviconCommunication::WaitFor(HANDLE event) {
  HANDLE waits[] = {stop_, event};
  // stop_ comes first because the lowest signalled index is reported, so stopping wins when both
  // are set.
  return WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1;
}

void FaviconCommunication::Run(const std::u16string& userAgent) {
  session_ = InternetOpenW(userAgent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_ASYNC);
  if (session_) {
    std::lock_guard guard(Contexts().lock);
    context_ = Contexts().next++;
    Contexts().workers[context_] = this;
  }
  if (session_) InternetSetStatusCallbackW(session_, &FaviconCommunication::OnStatus);
  // Without a session the loop is skipped, but stopped_ is still set below and Stop does not wait
  // in vain.
  while (session_) {
    HANDLE waits[] = {stop_, work_};
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) break;
    ServeFront();
  }
  {
    std::lock_guard guard(Contexts().lock);
    Contexts().workers.erase(context_);
  }
  if (session_) InternetCloseHandle(session_);
  session_ = nullptr;
  // Comes last: once it is set, the owner may destroy this object.
  SetEvent(stopped_);
}

void FaviconCommunication::ServeFront() {
  std::pair<std::u16string, std::u16string> front;
  {
    std::lock_guard guard(queueLock_);
    if (queue_.empty()) {
      ResetEvent(work_);
      return;
    }
    // Copied, and left in the queue during the download, so Enqueue still recognises it as
    // waiting. No lock is held while the events are fired.
    front = queue_.front();
  }
  const auto& [page, favicon] = front;
  RaiseFaviconChanged(true, u"Request", false, page, {}, {});
  std::u16string id;
  if (!favicon.empty()) id = Download(favicon);
  if (!id.empty()) {
    std::lock_guard guard(tableLock_);
    EnsureTableLoaded();
    icons_.Set(favicon, id);
  }
  RaiseFaviconChanged(false, u"Request", !id.empty(), page, favicon, id);
  std::lock_guard guard(queueLock_);
  // Entries may have been added meanwhile, so the page's first entry is looked up afresh.
  for (auto it = queue_.begin(); it != queue_.end(); ++it)
    if (it->first == page) {
      queue_.erase(it);
      break;
    }
  if (queue_.empty()) ResetEvent(work_);
}

std::u16string FaviconCommunication::Download(const std::u16string& favicon) {
  CrackedUrl url;
  if (!session_ || !url.Crack(favicon)) return {};
  // Set before the call, because the callback may come before InternetConnectW returns. A null
  // result with ERROR_IO_PENDING means the handle will arrive in created_.
  phase_ = 1;
  created_ = nullptr;
  connection_ = InternetConnectW(session_, url.host.c_str(), url.port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, context_);
  if (!connection_ && GetLastError() == ERROR_IO_PENDING && WaitFor(connected_)) connection_ = created_;
  std::string body;
  const bool fetched = connection_ && SendAndCheck(url) && ReadBody(body);
  CloseRequest();
  return fetched && !body.empty() ? StoreIcon(body) : std::u16string();
}

bool FaviconCommunication::SendAndCheck(const CrackedUrl& url) {
  phase_ = 2;
  created_ = nullptr;
  // The query belongs to the icon's address: many sites serve their icons by it.
  const std::u16string object = (url.path.empty() ? u"/" : url.path) + url.extra;
  const DWORD flags = url.Secure() ? INTERNET_FLAG_SECURE : 0;
  request_ = HttpOpenRequestW(connection_, u"GET", object.c_str(), nullptr, nullptr, nullptr, flags, context_);
  if (!request_ && GetLastError() == ERROR_IO_PENDING && WaitFor(opened_)) request_ = created_;
  if (!request_) return false;
  lastError_ = 0;
  if (!HttpSendRequestW(request_, nullptr, 0, nullptr, 0) &&
      (GetLastError() != ERROR_IO_PENDING || !WaitFor(complete_) || lastError_ != 0))
    return false;
  DWORD code = 0, size = sizeof(code);
  if (!HttpQueryInfoW(request_, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &code, &size, nullptr)) code = 0;
  // A response whose status code cannot be read counts as accepted; otherwise it must be 200 to
  // 299.
  return code == 0 || (code >= 200 && code <= 299);
}

bool FaviconCommunication::ReadBody(std::string& body) {
  for (;;) {
    // The count and the buffer are members because a pending read fills them after the call has
    // returned.
    chunkRead_ = 0;
    lastError_ = 0;
    if (!InternetReadFile(request_, chunk_.data(), kChunkBytes, &chunkRead_) &&
        (GetLastError() != ERROR_IO_PENDING || !WaitFor(complete_) || lastError_ != 0))
      return false;
    // A successful read of 0 bytes marks the end of the body.
    if (chunkRead_ == 0) return true;
    // Anything this big is no favicon; reading on would only fill memory.
    if (body.size() + chunkRead_ > kMaxFaviconBytes) return false;
    body.append(chunk_.data(), chunkRead_);
  }
}

void FaviconCommunication::CloseRequest() {
  // The request goes before the connection it was opened on. With phase_ at 0, OnStatus ignores a
  // late completion.
  if (request_) InternetCloseHandle(request_);
  if (connection_) InternetCloseHandle(connection_);
  request_ = connection_ = nullptr;
  phase_ = 0;
}

std::u16string FaviconCommunication::StoreIcon(const std::string& body) {
  // The id comes from the bytes alone, so the same icon from two sites is one file.
  const std::u16string id = Md4Hex(body.data(), body.size());
  const std::u16string path = IconFile(id);
  if (path.empty()) return {};
  EnsureFolderExists(paths_.folder.c_str());
  // Only bytes that decode as an image are an icon; an error page served with 200 is not.
  return SUCCEEDED(StoreImageBytes(path, body)) ? id : std::u16string();
}

}  // namespace history
