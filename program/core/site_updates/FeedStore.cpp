/*
 * Keeps the last document of each feed and renews it through a queue. GetFeed, RequestUpdate and
 * Refresh put addresses in, and QueueLocked marks their records as updating. FetchNext takes the
 * first address, lets FetchFile or FetchHttp work on a private copy of the record, and StoreResult
 * puts that copy back. IsDue and StoreResult take lock_ themselves and must be called without it,
 * while QueueLocked expects it held. The running session has its own lock, so a cancel does not
 * wait for the records.
 */
#include "FeedStore.h"

#include <algorithm>
#include <fstream>

#include "core_library/FunctionTask.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/StringEncoding.h"
#include "core_library/TextFiles.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIHttpNetworkService.h"
#include "platform/kernel/sync.h"
#include "platform/net/wininet.h"
#include "platform/utf16.h"

namespace site_updates {
namespace {

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Counts in units of 100 ns. No value comes back for year 0, the mark of a time never set, or for
// fields that form no date.
std::optional<ULONGLONG> Ticks(const SYSTEMTIME& time) {
  FILETIME file{};
  if (time.wYear == 0 || !SystemTimeToFileTime(&time, &file)) return std::nullopt;
  return (ULONGLONG(file.dwHighDateTime) << 32) | file.dwLowDateTime;
}

SYSTEMTIME Now() {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  return now;
}

bool SameSecond(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
         a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}

// The POSIX path of a "file:" address with its escapes decoded; empty for any other address.
std::u16string LocalPathOf(const std::u16string& address) {
  if (address.compare(0, 8, u"file:///") != 0) return {};
  std::string path = tw::Utf16ToUtf8(address.substr(7));
  std::string decoded;
  for (std::size_t i = 0; i < path.size(); ++i) {
    // Both hex digits must be there, so a final %4 is kept as it stands. Decoding works on UTF-8
    // bytes: %C3%A9 becomes two bytes, which the conversion at the end joins into one character.
    if (path[i] == '%' && i + 2 < path.size() && std::isxdigit(static_cast<unsigned char>(path[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(path[i + 2]))) {
      decoded.push_back(char(std::stoi(path.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      decoded.push_back(path[i]);
    }
  }
  return tw::Utf8ToUtf16(decoded);
}

// At most kFeedMaxBytes + 1 bytes of the file, so that an oversized one shows as such.
std::optional<std::string> ReadBounded(const std::u16string& path) {
  std::ifstream in(tw::Utf16ToUtf8(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(kFeedMaxBytes + 1, '\0');
  in.read(bytes.data(), std::streamsize(bytes.size()));
  bytes.resize(std::size_t(in.gcount()));
  return bytes;
}

}  // namespace

std::u16string FormatHttpDate(const SYSTEMTIME& utc) {
  FILETIME file{};
  SYSTEMTIME normal{};
  // The trip through FILETIME and back works out the weekday, which SystemTimeToFileTime ignores
  // on input, so callers need not set wDayOfWeek.
  if (utc.wYear == 0 || !SystemTimeToFileTime(&utc, &file) || !FileTimeToSystemTime(&file, &normal)) return {};
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02u %s %04u %02u:%02u:%02u GMT", kDays[normal.wDayOfWeek % 7], normal.wDay,
                kMonths[(normal.wMonth + 11) % 12], normal.wYear, normal.wHour, normal.wMinute, normal.wSecond);
  return tw::Utf8ToUtf16(text);
}

SYSTEMTIME ParseHttpDate(const std::u16string& text) {
  SYSTEMTIME time{};
  if (text.empty() || !InternetTimeToSystemTimeW(text.c_str(), &time, 0) || !Ticks(time)) return SYSTEMTIME{};
  time.wMilliseconds = 0;
  return time;
}

FeedStore::FeedStore() : queueSignal_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

FeedStore::~FeedStore() {
  if (queueSignal_) CloseHandle(queueSignal_);
}

// Due once more than kFeedRecheckMinutes have passed since the last check, or when the clock
// went back past it.
bool FeedStore::IsDue(const std::u16string& address) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto found = records_.find(address);
  if (found == records_.end()) return true;
  const auto last = Ticks(found->second.lastCheck), now = Ticks(Now());
  if (!last || !now) return true;
  // A tick is 100 ns, so the 30 minutes are 18,000,000,000 ticks. The clock set back is tested
  // first because the unsigned subtraction would wrap.
  constexpr ULONGLONG kTicksPerMinute = 600000000ULL;
  return *now < *last || *now - *last > kFeedRecheckMinutes * kTicksPerMinute;
}

void FeedStore::QueueLocked(const std::u16string& address) {
  if (std::find(queue_.begin(), queue_.end(), address) != queue_.end()) return;
  queue_.push_back(address);
  records_[address].state = kFeedStateUpdating;
  // Set under the same lock as the resets in FetchNext, so that the signal and the queue cannot
  // disagree.
  SetEvent(queueSignal_);
}

HRESULT FeedStore::GetFeed(const std::u16string& address, INT& state, std::vector<FeedPair>& pairs) {
  const bool due = IsDue(address);
  FeedRecord copy;
  {
    std::lock_guard<std::mutex> guard(lock_);
    const bool queued = std::find(queue_.begin(), queue_.end(), address) != queue_.end();
    if (due && !queued) QueueLocked(address);
    auto found = records_.find(address);
    // A new address is due and gets its record from QueueLocked just above. The record can be
    // lacking when the first Refresh dropped it while the address was waiting in the queue.
    if (found == records_.end()) return E_FAIL;
    copy = found->second;
  }
  pairs.clear();
  if (auto root = ParseFeedDocument(copy.data)) pairs = ReadFeedPairs(*root, address);
  state = copy.state;
  return S_OK;
}

void FeedStore::RequestUpdate(const std::u16string& address) {
  std::lock_guard<std::mutex> guard(lock_);
  QueueLocked(address);
}

void FeedStore::Refresh(bool first, const std::vector<std::u16string>& bookmarked) {
  std::vector<std::u16string> addresses = bookmarked;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (first) {
      std::erase_if(records_, [&](const auto& entry) {
        return std::find(bookmarked.begin(), bookmarked.end(), entry.first) == bookmarked.end();
      });
    } else {
      addresses.clear();
      for (const auto& entry : records_) addresses.push_back(entry.first);
    }
  }
  for (const std::u16string& address : addresses) {
    // IsDue locks the mutex itself, and the mutex is not recursive, so the guard is taken only
    // afterwards.
    if (!IsDue(address)) continue;
    std::lock_guard<std::mutex> guard(lock_);
    QueueLocked(address);
  }
}

bool FeedStore::FetchNext() {
  std::u16string address;
  FeedRecord record;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (queue_.empty()) {
      // The event is manual-reset: left set on an empty queue, it would wake the worker again and
      // again.
      ResetEvent(queueSignal_);
      return false;
    }
    address = queue_.front();
    // Removed before the fetch starts, so that a request arriving meanwhile can queue the address
    // once more.
    queue_.pop_front();
    if (queue_.empty()) ResetEvent(queueSignal_);
    if (auto found = records_.find(address); found != records_.end()) record = found->second;
  }
  if (address.compare(0, 8, u"file:///") == 0) {
    FetchFile(address, record);
  } else if (FetchHttp(address, record) == E_NOINTERFACE) {
    return true;  // without the network the record stays updating until a later attempt
  }
  // Failed and cancelled fetches come here too, with the old data still in the record. They also
  // get a new lastCheck, so a failing server is not due again at once.
  StoreResult(address, std::move(record));
  return true;
}

void FeedStore::FetchFile(const std::u16string& address, FeedRecord& record) {
  const std::optional<std::string> bytes = ReadBounded(LocalPathOf(address));
  // An oversized file leaves data and lastModified as they were, whereas one that cannot be opened
  // empties the data.
  if (bytes && bytes->size() > kFeedMaxBytes) return;
  record.data = bytes ? DecodeFeedBytes(*bytes) : std::u16string();
  record.lastModified = Now();
}

HRESULT FeedStore::FetchHttp(const std::u16string& address, FeedRecord& record) {
  auto network = ServiceByName<YzIHttpNetworkService>("HttpNetworkService");
  ComPtr<YzIHttpSession> session;
  if (!network || FAILED(network->CreateSession(session.Put())) || !session) return E_NOINTERFACE;
  {
    std::lock_guard<std::mutex> guard(sessionLock_);
    // Flag and session_ are handled under one lock: a cancel either came earlier and is seen here,
    // or comes later and finds the session to cancel.
    if (cancelled_) return E_ABORT;
    session_ = session;
  }
  struct Forget {
    FeedStore* store;
    ~Forget() {
      std::lock_guard<std::mutex> guard(store->sessionLock_);
      store->session_.Reset();
    }
  } forget{this};
  if (const std::u16string since = FormatHttpDate(record.lastModified); !since.empty()) {
    auto headers = YziStringDictionary::Create();
    headers->SetValue(u"If-Modified-Since", since.c_str());
    session->SetRequestHeaders(headers.Get());
  }
  session->SetReceiveLimit(ULONG(kFeedMaxBytes));
  if (FAILED(session->Send(address.c_str(), u"GET"))) return E_FAIL;
  ComPtr<YzIString> status;
  // Any status but 200 keeps the record as it is; a 304 answer to If-Modified-Since ends here.
  if (FAILED(session->GetStatusCode(status.Put())) || GetStdStringFromInterface(status.Get(), u"") != u"200")
    return S_OK;
  ComPtr<YzIString> header;
  SYSTEMTIME modified{};
  if (SUCCEEDED(session->GetResponseHeader(u"Last-Modified", header.Put())))
    modified = ParseHttpDate(GetStdStringFromInterface(header.Get(), u""));
  // Without a usable Last-Modified the document counts as changed every time.
  if (modified.wYear == 0) modified = Now();
  if (record.lastModified.wYear != 0 && SameSecond(modified, record.lastModified)) return S_OK;
  std::optional<std::string> body;
  ComPtr<YzIHttpSession> reading = session;
  // The task fills body by reference, and body is examined right after Receive, so the task has to
  // run before Receive returns. An unset body counts as a failure.
  ComPtr<YzITask> completion = ComPtr<YzITask>::Adopt(MakeTask([&] {
    ComPtr<YzIMemory> memory;
    ULONG size = 0;
    LPVOID data = nullptr;
    if (FAILED(reading->GetResponseBody(memory.Put())) || FAILED(memory->GetSize(&size)) ||
        FAILED(memory->GetData(&data)) || !data)
      return;
    // The body block carries a NUL of its own after the bytes received.
    body.emplace(static_cast<const char*>(data), size ? size - 1 : 0);
  }));
  if (!completion || session->Receive(completion.Get()) != S_OK || !body) return E_FAIL;
  // Text and date change together, only after a complete read; otherwise the next
  // If-Modified-Since would name a document the record does not hold.
  record.data = DecodeFeedBytes(*body);
  record.lastModified = modified;
  return S_OK;
}

void FeedStore::CancelFetches() {
  std::lock_guard<std::mutex> guard(sessionLock_);
  cancelled_ = true;
  if (session_) session_->Cancel();
}

void FeedStore::StoreResult(const std::u16string& address, FeedRecord record) {
  record.state = kFeedStateIdle;
  record.lastCheck = Now();
  std::lock_guard<std::mutex> guard(lock_);
  // Queued again meanwhile: it stays marked as updating until that fetch.
  if (std::find(queue_.begin(), queue_.end(), address) != queue_.end()) record.state = kFeedStateUpdating;
  // Replaces the whole record, or creates it anew if Refresh dropped it during the fetch.
  records_[address] = std::move(record);
}

std::optional<FeedRecord> FeedStore::RecordOf(const std::u16string& address) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto found = records_.find(address);
  if (found == records_.end()) return std::nullopt;
  return found->second;
}

std::vector<std::u16string> FeedStore::Addresses() const {
  std::vector<std::u16string> addresses;
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& entry : records_) addresses.push_back(entry.first);
  }
  std::sort(addresses.begin(), addresses.end());
  return addresses;
}

}  // namespace site_updates
