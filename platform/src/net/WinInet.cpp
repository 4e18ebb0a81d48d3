// WinINet's handles, options and requests over libcurl. Each sent request runs one
// curl_easy_perform on a worker thread of its own; the worker fills the response headers and a
// body buffer that readers take from, and completes asynchronous calls through the status
// callback. Closing a request makes the worker abort at its next callback from libcurl.
#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "net/InternetHandles.h"
#include "platform/clock.h"
#include "platform/kernel/object.h"
#include "platform/utf16.h"

namespace tw::net {

// --- the handle table ---

namespace {

struct HandleTable {
  std::mutex lock;
  std::unordered_map<HINTERNET, std::shared_ptr<InternetObject>> objects;
  std::uintptr_t next = 0xCC0000;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;
  return *table;
}

// Process-wide options, given to every new internet handle.
struct ProcessOptions {
  std::mutex lock;
  Timeouts timeouts;
  DWORD maxConnsPerServer = 2;
  DWORD maxConnsPer10Server = 4;
  INTERNET_CONNECTED_INFO connected{INTERNET_STATE_CONNECTED, 0};
};

ProcessOptions& Options() {
  static ProcessOptions* options = new ProcessOptions;
  return *options;
}

}  // namespace

HINTERNET InsertInternetHandle(std::shared_ptr<InternetObject> object) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  table.next += 4;
  HINTERNET handle = reinterpret_cast<HINTERNET>(table.next);
  object->handle = handle;
  table.objects.emplace(handle, std::move(object));
  return handle;
}

std::shared_ptr<InternetObject> LookupInternetHandle(HINTERNET handle) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.objects.find(handle);
  return it == table.objects.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<InternetObject>> RemoveInternetHandleTree(HINTERNET handle) {
  std::vector<std::shared_ptr<InternetObject>> removed;
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  std::vector<HINTERNET> pending{handle};
  while (!pending.empty()) {
    HINTERNET next = pending.back();
    pending.pop_back();
    auto it = table.objects.find(next);
    if (it == table.objects.end()) continue;
    std::shared_ptr<InternetObject> object = it->second;
    table.objects.erase(it);
    {
      std::lock_guard<std::mutex> objectGuard(object->lock);
      pending.insert(pending.end(), object->children.begin(), object->children.end());
    }
    removed.push_back(std::move(object));
  }
  return removed;
}

void NotifyStatus(InternetObject& object, DWORD status, LPVOID information, DWORD length) {
  INTERNET_STATUS_CALLBACK callback;
  DWORD_PTR context;
  {
    std::lock_guard<std::mutex> guard(object.lock);
    callback = object.callback;
    context = object.context;
  }
  if (!callback || callback == INTERNET_INVALID_STATUS_CALLBACK || context == 0) return;
  callback(object.handle, context, status, information, length);
}

// --- the transfer of one request ---

struct RequestTransfer {
  std::mutex lock;
  std::condition_variable changed;
  // what to send
  std::string verb = "GET";
  std::string object = "/";
  DWORD flags = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // progress
  bool sent = false;          // HttpSendRequest was called
  bool headersDone = false;   // the final response's headers are in
  bool finished = false;      // the worker has ended
  bool closed = false;        // the handle was closed: abort, report nothing more
  bool timedOut = false;
  bool connected = false;
  DWORD error = 0;            // the transfer's failure, once finished
  std::uint64_t lastActivity = 0;
  // the response
  int status = 0;
  std::string version;
  std::string reason;
  std::string rawHeaders;
  std::vector<std::pair<std::string, std::string>> responseHeaders;
  std::deque<char> bodyBuffer;
  // what a completed send reports: TRUE, or the new handle for InternetOpenUrl
  DWORD_PTR completionResult = TRUE;
  // an asynchronous call that waits for the worker
  enum class Pending { kNone, kSend, kRead, kQuery } pending = Pending::kNone;
  char* readBuffer = nullptr;
  DWORD readCapacity = 0;
  DWORD* readCount = nullptr;
  DWORD* available = nullptr;
};

namespace {

constexpr std::size_t kBodyBufferLimit = 4 * 1024 * 1024;

std::string Narrow(LPCWSTR text) { return text ? Utf16ToUtf8(text) : std::string(); }
std::string Narrow(LPCWSTR text, DWORD length) {
  if (!text) return {};
  if (length == static_cast<DWORD>(-1)) return Utf16ToUtf8(text);
  return Utf16ToUtf8(std::u16string_view(text, length));
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

DWORD MapCurlError(CURLcode code) {
  switch (code) {
    case CURLE_OK: return 0;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    case CURLE_TOO_MANY_REDIRECTS: return ERROR_HTTP_REDIRECT_FAILED;
    case CURLE_PEER_FAILED_VERIFICATION: return ERROR_INTERNET_INVALID_CA;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE: return ERROR_INTERNET_SECURE_FAILURE;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY: return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE: return ERROR_INTERNET_CONNECTION_ABORTED;
    default: return ERROR_INTERNET_INTERNAL_ERROR;
  }
}

bool IsFollowedRedirect(const RequestTransfer& t) {
  if (t.flags & INTERNET_FLAG_NO_AUTO_REDIRECT) return false;
  if (t.status != 301 && t.status != 302 && t.status != 303 && t.status != 307 && t.status != 308) return false;
  for (const auto& header : t.responseHeaders)
    if (EqualNoCase(header.first, "Location") && !header.second.empty()) return true;
  return false;
}

// Hands buffered body bytes to a waiting asynchronous read or query; true when one was answered.
bool AnswerPendingLocked(RequestTransfer& t) {
  if (t.pending == RequestTransfer::Pending::kRead && (!t.bodyBuffer.empty() || t.finished)) {
    const DWORD count = static_cast<DWORD>(std::min<std::size_t>(t.readCapacity, t.bodyBuffer.size()));
    std::copy_n(t.bodyBuffer.begin(), count, t.readBuffer);
    t.bodyBuffer.erase(t.bodyBuffer.begin(), t.bodyBuffer.begin() + count);
    if (t.readCount) *t.readCount = count;
    t.pending = RequestTransfer::Pending::kNone;
    return true;
  }
  if (t.pending == RequestTransfer::Pending::kQuery && (!t.bodyBuffer.empty() || t.finished)) {
    if (t.available) *t.available = static_cast<DWORD>(t.bodyBuffer.size());
    t.pending = RequestTransfer::Pending::kNone;
    return true;
  }
  return false;
}

class Worker {
 public:
  Worker(std::shared_ptr<InternetObject> request, std::string url, Timeouts timeouts, std::string agent,
         DWORD accessType, std::string proxy, std::string userName, std::string password)
      : request_(std::move(request)), transfer_(request_->transfer), url_(std::move(url)), timeouts_(timeouts),
        agent_(std::move(agent)), accessType_(accessType), proxy_(std::move(proxy)), userName_(std::move(userName)),
        password_(std::move(password)) {}

  void Run() {
    CURL* curl = curl_easy_init();
    CURLcode code = CURLE_FAILED_INIT;
    curl_slist* headerList = nullptr;
    if (curl) {
      RequestTransfer& t = *transfer_;
      std::string verb;
      std::string body;
      DWORD flags;
      {
        std::lock_guard<std::mutex> guard(t.lock);
        verb = t.verb;
        body = t.body;
        flags = t.flags;
        for (const auto& header : t.headers) headerList = curl_slist_append(headerList, (header.first + ": " + header.second).c_str());
        t.lastActivity = ClockMonotonicMillis();
      }
      headerList = curl_slist_append(headerList, "Expect:");
      curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
      curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);
      if (!agent_.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, agent_.c_str());
      if (!userName_.empty()) curl_easy_setopt(curl, CURLOPT_USERNAME, userName_.c_str());
      if (!password_.empty()) curl_easy_setopt(curl, CURLOPT_PASSWORD, password_.c_str());
      if (verb == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
      } else if (verb != "GET" || !body.empty()) {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, verb.c_str());
      }
      if (!body.empty() || verb == "POST" || verb == "PUT") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
      }
      if (!(flags & INTERNET_FLAG_NO_AUTO_REDIRECT)) {
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
        // An HTTP request stays HTTP: a server's Location must not turn it into an FTP or file
        // transfer.
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
      }
      if (flags & INTERNET_FLAG_IGNORE_CERT_CN_INVALID) curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
      if (accessType_ == INTERNET_OPEN_TYPE_DIRECT) curl_easy_setopt(curl, CURLOPT_PROXY, "");
      if (accessType_ == INTERNET_OPEN_TYPE_PROXY) curl_easy_setopt(curl, CURLOPT_PROXY, proxy_.c_str());
      // The loopback host is never reached through a proxy.
      curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
      curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts_.connect));
      curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Worker::OnHeader);
      curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Worker::OnBody);
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
      curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &Worker::OnConnected);
      curl_easy_setopt(curl, CURLOPT_PREREQDATA, this);
      curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Worker::OnProgress);
      curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
      code = curl_easy_perform(curl);
      // Every first address here is http or https, so a scheme refused later is a redirect's.
      if (code == CURLE_UNSUPPORTED_PROTOCOL) code = CURLE_TOO_MANY_REDIRECTS;
      curl_easy_cleanup(curl);
      curl_slist_free_all(headerList);
    }
    Finish(code);
  }

 private:
  static int OnConnected(void* self, char*, char*, int, int) {
    auto* worker = static_cast<Worker*>(self);
    std::lock_guard<std::mutex> guard(worker->transfer_->lock);
    worker->transfer_->connected = true;
    worker->transfer_->lastActivity = ClockMonotonicMillis();
    return CURL_PREREQFUNC_OK;
  }

  static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) {
    auto* worker = static_cast<Worker*>(self);
    RequestTransfer& t = *worker->transfer_;
    std::lock_guard<std::mutex> guard(t.lock);
    if (t.closed) return 1;
    const std::uint64_t now = ClockMonotonicMillis();
    if (ulnow != worker->lastUpload_) {
      worker->lastUpload_ = ulnow;
      t.lastActivity = now;
    }
    if (!t.connected) return 0;  // the connection has its own time-out
    const DWORD limit = ulnow < ultotal ? worker->timeouts_.send : worker->timeouts_.receive;
    if (limit != 0 && limit != INFINITE && now - t.lastActivity > limit) {
      t.timedOut = true;
      return 1;
    }
    return 0;
  }

  static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* worker = static_cast<Worker*>(self);
    RequestTransfer& t = *worker->transfer_;
    const std::string line(data, size * count);
    bool completeSend = false;
    {
      std::lock_guard<std::mutex> guard(t.lock);
      if (t.closed) return 0;
      t.lastActivity = ClockMonotonicMillis();
      if (line.compare(0, 5, "HTTP/") == 0) {
        t.rawHeaders = line;
        t.responseHeaders.clear();
        const std::string statusLine = Trim(line);
        const std::size_t first = statusLine.find(' ');
        t.version = statusLine.substr(0, first);
        t.status = first == std::string::npos ? 0 : std::atoi(statusLine.c_str() + first + 1);
        const std::size_t second = first == std::string::npos ? first : statusLine.find(' ', first + 1);
        t.reason = second == std::string::npos ? std::string() : statusLine.substr(second + 1);
      } else if (Trim(line).empty()) {
        t.rawHeaders += line;
        if (t.status >= 200 && !IsFollowedRedirect(t) && !t.headersDone) {
          t.headersDone = true;
          completeSend = t.pending == RequestTransfer::Pending::kSend;
          if (completeSend) t.pending = RequestTransfer::Pending::kNone;
        }
      } else {
        t.rawHeaders += line;
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos)
          t.responseHeaders.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
      }
    }
    t.changed.notify_all();
    if (completeSend) {
      INTERNET_ASYNC_RESULT result{t.completionResult, ERROR_SUCCESS};
      NotifyStatus(*worker->request_, INTERNET_STATUS_REQUEST_COMPLETE, &result, sizeof result);
    }
    return size * count;
  }

  static size_t OnBody(char* data, size_t size, size_t count, void* self) {
    auto* worker = static_cast<Worker*>(self);
    RequestTransfer& t = *worker->transfer_;
    const std::size_t bytes = size * count;
    bool answered = false;
    {
      std::unique_lock<std::mutex> guard(t.lock);
      // A reader that falls behind holds the transfer back rather than the memory growing.
      t.changed.wait(guard, [&] { return t.closed || t.bodyBuffer.size() < kBodyBufferLimit; });
      if (t.closed) return 0;
      t.bodyBuffer.insert(t.bodyBuffer.end(), data, data + bytes);
      t.lastActivity = ClockMonotonicMillis();
      answered = AnswerPendingLocked(t);
    }
    t.changed.notify_all();
    DWORD received = static_cast<DWORD>(bytes);
    NotifyStatus(*worker->request_, INTERNET_STATUS_RESPONSE_RECEIVED, &received, sizeof received);
    if (answered) {
      INTERNET_ASYNC_RESULT result{TRUE, ERROR_SUCCESS};
      NotifyStatus(*worker->request_, INTERNET_STATUS_REQUEST_COMPLETE, &result, sizeof result);
    }
    return bytes;
  }

  void Finish(CURLcode code) {
    RequestTransfer& t = *transfer_;
    INTERNET_ASYNC_RESULT result{TRUE, ERROR_SUCCESS};
    bool complete = false;
    {
      std::lock_guard<std::mutex> guard(t.lock);
      t.finished = true;
      if (t.closed) {
        t.error = ERROR_INTERNET_OPERATION_CANCELLED;
      } else if (t.timedOut) {
        t.error = ERROR_INTERNET_TIMEOUT;
      } else {
        t.error = MapCurlError(code);
      }
      if (t.error == 0 && !t.headersDone) t.headersDone = true;  // a response without a body
      if (t.closed) {
        t.pending = RequestTransfer::Pending::kNone;  // a closed handle reports nothing more
      } else if (t.pending == RequestTransfer::Pending::kSend) {
        t.pending = RequestTransfer::Pending::kNone;
        complete = true;
        if (t.error != 0) result = {FALSE, t.error};
        else result.dwResult = t.completionResult;
      } else if (t.pending != RequestTransfer::Pending::kNone) {
        complete = true;
        if (t.bodyBuffer.empty() && t.error != 0) {
          t.pending = RequestTransfer::Pending::kNone;
          result = {FALSE, t.error};
        } else {
          AnswerPendingLocked(t);
        }
      }
    }
    t.changed.notify_all();
    if (complete) NotifyStatus(*request_, INTERNET_STATUS_REQUEST_COMPLETE, &result, sizeof result);
  }

  std::shared_ptr<InternetObject> request_;
  std::shared_ptr<RequestTransfer> transfer_;
  std::string url_;
  Timeouts timeouts_;
  std::string agent_;
  DWORD accessType_;
  std::string proxy_;
  std::string userName_;
  std::string password_;
  curl_off_t lastUpload_ = 0;
};

void EnsureCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::shared_ptr<InternetObject> LookupKind(HINTERNET handle, HandleKind kind) {
  std::shared_ptr<InternetObject> object = LookupInternetHandle(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (object->kind != kind) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return nullptr;
  }
  return object;
}

// A child inherits its parent's callback, flags and time-outs.
std::shared_ptr<InternetObject> MakeChild(InternetObject& parent, HandleKind kind, DWORD flags, DWORD_PTR context) {
  auto child = std::make_shared<InternetObject>();
  child->kind = kind;
  {
    std::lock_guard<std::mutex> guard(parent.lock);
    child->callback = parent.callback;
    child->flags = (parent.flags & INTERNET_FLAG_ASYNC) | flags;
    child->timeouts = parent.timeouts;
  }
  child->context = context;
  return child;
}

HINTERNET Register(const std::shared_ptr<InternetObject>& parent, std::shared_ptr<InternetObject> child) {
  child->parent = parent;
  HINTERNET handle = InsertInternetHandle(child);
  {
    std::lock_guard<std::mutex> guard(parent->lock);
    parent->children.push_back(handle);
  }
  INTERNET_ASYNC_RESULT created{reinterpret_cast<DWORD_PTR>(handle), ERROR_SUCCESS};
  NotifyStatus(*child, INTERNET_STATUS_HANDLE_CREATED, &created, sizeof created);
  return handle;
}

// Parses CRLF-separated "Name: value" lines.
std::vector<std::pair<std::string, std::string>> ParseHeaderLines(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trim(text.substr(start, end - start));
    const std::size_t colon = line.find(':');
    if (!line.empty() && colon != std::string::npos && colon > 0)
      lines.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    start = end + 1;
  }
  return lines;
}

// Starts the request's worker and, for a synchronous handle, waits for the response headers.
BOOL StartRequest(const std::shared_ptr<InternetObject>& request, const std::string& extraHeaders,
                  const void* optional, DWORD optionalLength) {
  std::shared_ptr<InternetObject> connect = request->parent.lock();
  std::shared_ptr<InternetObject> internet = connect ? connect->parent.lock() : nullptr;
  if (connect && connect->kind == HandleKind::kInternet) {
    internet = connect;  // InternetOpenUrl's request hangs from the internet handle itself
  }
  if (!internet) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  RequestTransfer& t = *request->transfer;
  std::string host;
  INTERNET_PORT port;
  std::string userName;
  std::string password;
  std::string url;
  {
    std::lock_guard<std::mutex> guard(t.lock);
    if (t.sent) {
      SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
      return FALSE;
    }
    t.sent = true;
    for (auto& header : ParseHeaderLines(extraHeaders)) t.headers.push_back(std::move(header));
    if (optional && optionalLength) t.body.assign(static_cast<const char*>(optional), optionalLength);
    url = t.object;
  }
  if (connect->kind == HandleKind::kConnect) {
    std::lock_guard<std::mutex> guard(connect->lock);
    host = connect->host;
    port = connect->port;
    userName = connect->userName;
    password = connect->password;
    const bool secure = (request->flags & INTERNET_FLAG_SECURE) != 0;
    const bool defaultPort = port == (secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT);
    // The URL cracker hands an IPv6 literal out with its brackets; a bare one gets them here.
    const bool literalV6 = host.find(':') != std::string::npos && host.front() != '[';
    url = std::string(secure ? "https://" : "http://") + (literalV6 ? "[" + host + "]" : host) +
          (defaultPort ? std::string() : ":" + std::to_string(port)) + (url.empty() || url[0] != '/' ? "/" : "") + url;
  }
  Timeouts timeouts;
  {
    std::lock_guard<std::mutex> guard(request->lock);
    timeouts = request->timeouts;
  }
  std::string agent;
  DWORD accessType;
  std::string proxy;
  {
    std::lock_guard<std::mutex> guard(internet->lock);
    agent = internet->agent;
    accessType = internet->accessType;
    proxy = internet->proxy;
  }
  const bool async = request->async();
  if (async) {
    std::lock_guard<std::mutex> guard(t.lock);
    t.pending = RequestTransfer::Pending::kSend;
  }
  auto worker = std::make_shared<Worker>(request, std::move(url), timeouts, std::move(agent), accessType,
                                         std::move(proxy), std::move(userName), std::move(password));
  try {
    std::thread([worker] { worker->Run(); }).detach();
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  if (async) {
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
  }
  std::unique_lock<std::mutex> guard(t.lock);
  t.changed.wait(guard, [&] { return t.headersDone || t.finished || t.closed; });
  if (t.closed) {
    SetLastError(ERROR_INTERNET_OPERATION_CANCELLED);
    return FALSE;
  }
  if (!t.headersDone || (t.finished && t.error != 0 && t.status == 0)) {
    SetLastError(t.error ? t.error : ERROR_INTERNET_INTERNAL_ERROR);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// The body read shared by InternetReadFile and InternetReadFileEx.
BOOL ReadBody(HINTERNET handle, void* buffer, DWORD capacity, DWORD* count, bool noWait) {
  std::shared_ptr<InternetObject> request = LookupKind(handle, HandleKind::kRequest);
  if (!request) return FALSE;
  if (!buffer && capacity) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const bool async = request->async();
  RequestTransfer& t = *request->transfer;
  std::unique_lock<std::mutex> guard(t.lock);
  if (!t.sent || (!t.headersDone && !t.finished)) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  if (!async && !noWait) t.changed.wait(guard, [&] { return !t.bodyBuffer.empty() || t.finished || t.closed; });
  if (t.closed) {
    SetLastError(ERROR_INTERNET_OPERATION_CANCELLED);
    return FALSE;
  }
  if (!t.bodyBuffer.empty() || t.finished || noWait) {
    if (t.bodyBuffer.empty() && t.finished && t.error != 0) {
      SetLastError(t.error);
      return FALSE;
    }
    const DWORD taken = static_cast<DWORD>(std::min<std::size_t>(capacity, t.bodyBuffer.size()));
    std::copy_n(t.bodyBuffer.begin(), taken, static_cast<char*>(buffer));
    t.bodyBuffer.erase(t.bodyBuffer.begin(), t.bodyBuffer.begin() + taken);
    if (count) *count = taken;
    guard.unlock();
    t.changed.notify_all();
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  if (t.pending != RequestTransfer::Pending::kNone) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  t.pending = RequestTransfer::Pending::kRead;
  t.readBuffer = static_cast<char*>(buffer);
  t.readCapacity = capacity;
  t.readCount = count;
  if (count) *count = 0;
  SetLastError(ERROR_IO_PENDING);
  return FALSE;
}

// A header's value as HttpQueryInfo hands it out.
BOOL AnswerText(const std::string& value, LPVOID buffer, LPDWORD bufferLength) {
  const std::u16string wide = Utf8ToUtf16(value);
  const DWORD needed = static_cast<DWORD>((wide.size() + 1) * sizeof(WCHAR));
  if (!buffer || *bufferLength < needed) {
    *bufferLength = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, wide.c_str(), needed);
  *bufferLength = needed - sizeof(WCHAR);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

const char* HeaderNameOfLevel(DWORD level) {
  switch (level) {
    case HTTP_QUERY_MIME_VERSION: return "Mime-Version";
    case HTTP_QUERY_CONTENT_TYPE: return "Content-Type";
    case HTTP_QUERY_CONTENT_LENGTH: return "Content-Length";
    case HTTP_QUERY_DATE: return "Date";
    case HTTP_QUERY_EXPIRES: return "Expires";
    case HTTP_QUERY_LAST_MODIFIED: return "Last-Modified";
    case HTTP_QUERY_CONTENT_ENCODING: return "Content-Encoding";
    case HTTP_QUERY_LOCATION: return "Location";
    case HTTP_QUERY_SET_COOKIE: return "Set-Cookie";
    default: return nullptr;
  }
}

DWORD* TimeoutSlot(Timeouts& timeouts, DWORD option) {
  switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT: return &timeouts.connect;
    case INTERNET_OPTION_SEND_TIMEOUT:
    case INTERNET_OPTION_DATA_SEND_TIMEOUT: return &timeouts.send;
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
    case INTERNET_OPTION_DATA_RECEIVE_TIMEOUT: return &timeouts.receive;
    default: return nullptr;
  }
}

}  // namespace
}  // namespace tw::net

using namespace tw::net;

HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR, DWORD flags) {
  EnsureCurl();
  auto internet = std::make_shared<InternetObject>();
  internet->kind = HandleKind::kInternet;
  internet->agent = Narrow(agent);
  internet->accessType = accessType;
  internet->proxy = Narrow(proxy);
  internet->flags = flags;
  {
    std::lock_guard<std::mutex> guard(Options().lock);
    internet->timeouts = Options().timeouts;
  }
  HINTERNET handle = InsertInternetHandle(std::move(internet));
  SetLastError(ERROR_SUCCESS);
  return handle;
}

INTERNET_STATUS_CALLBACK InternetSetStatusCallbackW(HINTERNET handle, INTERNET_STATUS_CALLBACK callback) {
  std::shared_ptr<InternetObject> object = LookupInternetHandle(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INTERNET_INVALID_STATUS_CALLBACK;
  }
  std::lock_guard<std::mutex> guard(object->lock);
  INTERNET_STATUS_CALLBACK previous = object->callback;
  object->callback = callback;
  return previous;
}

HINTERNET InternetConnectW(HINTERNET internet, LPCWSTR serverName, INTERNET_PORT port, LPCWSTR userName,
                           LPCWSTR password, DWORD service, DWORD flags, DWORD_PTR context) {
  std::shared_ptr<InternetObject> parent = LookupKind(internet, HandleKind::kInternet);
  if (!parent) return nullptr;
  if (service != INTERNET_SERVICE_HTTP) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  if (!serverName || !*serverName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto connect = MakeChild(*parent, HandleKind::kConnect, flags, context);
  connect->host = Narrow(serverName);
  connect->port = port == INTERNET_INVALID_PORT_NUMBER ? INTERNET_DEFAULT_HTTP_PORT : port;
  connect->userName = Narrow(userName);
  connect->password = Narrow(password);
  HINTERNET handle = Register(parent, std::move(connect));
  SetLastError(ERROR_SUCCESS);
  return handle;
}

HINTERNET HttpOpenRequestW(HINTERNET connect, LPCWSTR verb, LPCWSTR objectName, LPCWSTR, LPCWSTR referrer,
                           LPCWSTR*, DWORD flags, DWORD_PTR context) {
  std::shared_ptr<InternetObject> parent = LookupKind(connect, HandleKind::kConnect);
  if (!parent) return nullptr;
  auto request = MakeChild(*parent, HandleKind::kRequest, flags, context);
  request->transfer = std::make_shared<RequestTransfer>();
  RequestTransfer& t = *request->transfer;
  t.verb = verb && *verb ? Narrow(verb) : "GET";
  t.object = objectName && *objectName ? Narrow(objectName) : "/";
  t.flags = flags;
  if (referrer && *referrer) t.headers.emplace_back("Referer", Narrow(referrer));
  HINTERNET handle = Register(parent, std::move(request));
  SetLastError(ERROR_SUCCESS);
  return handle;
}

HINTERNET InternetOpenUrlW(HINTERNET internet, LPCWSTR url, LPCWSTR headers, DWORD headersLength, DWORD flags,
                           DWORD_PTR context) {
  std::shared_ptr<InternetObject> parent = LookupKind(internet, HandleKind::kInternet);
  if (!parent) return nullptr;
  const std::string address = Narrow(url);
  if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) {
    SetLastError(address.find("://") == std::string::npos ? ERROR_INTERNET_INVALID_URL
                                                          : ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    return nullptr;
  }
  auto request = MakeChild(*parent, HandleKind::kRequest, flags, context);
  request->transfer = std::make_shared<RequestTransfer>();
  request->transfer->object = address;
  request->transfer->flags = flags;
  std::shared_ptr<InternetObject> keep = request;

  request->parent = parent;
  HINTERNET handle = InsertInternetHandle(request);
  request->transfer->completionResult = reinterpret_cast<DWORD_PTR>(handle);
  {
    std::lock_guard<std::mutex> guard(parent->lock);
    parent->children.push_back(handle);
  }
  const BOOL started = StartRequest(keep, Narrow(headers, headersLength), nullptr, 0);
  if (started) return handle;
  if (GetLastError() == ERROR_IO_PENDING) return nullptr;  // the handle comes with the completion
  const DWORD error = GetLastError();
  InternetCloseHandle(handle);
  SetLastError(error);
  return nullptr;
}

BOOL InternetCloseHandle(HINTERNET handle) {
  std::vector<std::shared_ptr<InternetObject>> closed = RemoveInternetHandleTree(handle);
  if (closed.empty()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (std::shared_ptr<InternetObject> parent = closed.front()->parent.lock()) {
    std::lock_guard<std::mutex> guard(parent->lock);
    parent->children.erase(std::remove(parent->children.begin(), parent->children.end(), handle),
                           parent->children.end());
  }
  for (auto& object : closed) {
    if (object->transfer) {
      {
        std::lock_guard<std::mutex> guard(object->transfer->lock);
        object->transfer->closed = true;
        object->transfer->pending = RequestTransfer::Pending::kNone;
      }
      object->transfer->changed.notify_all();
    }
    HINTERNET own = object->handle;
    NotifyStatus(*object, INTERNET_STATUS_HANDLE_CLOSING, &own, sizeof own);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL InternetSetOptionW(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength) {
  std::shared_ptr<InternetObject> object;
  if (handle) {
    object = LookupInternetHandle(handle);
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  auto readDword = [&](DWORD* out) {
    if (!buffer || bufferLength < sizeof(DWORD)) {
      SetLastError(ERROR_INTERNET_BAD_OPTION_LENGTH);
      return false;
    }
    std::memcpy(out, buffer, sizeof(DWORD));
    return true;
  };
  DWORD value = 0;
  switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT:
    case INTERNET_OPTION_SEND_TIMEOUT:
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
    case INTERNET_OPTION_DATA_SEND_TIMEOUT:
    case INTERNET_OPTION_DATA_RECEIVE_TIMEOUT: {
      if (!readDword(&value)) return FALSE;
      if (object) {
        std::lock_guard<std::mutex> guard(object->lock);
        *TimeoutSlot(object->timeouts, option) = value;
      } else {
        std::lock_guard<std::mutex> guard(Options().lock);
        *TimeoutSlot(Options().timeouts, option) = value;
      }
      break;
    }
    case INTERNET_OPTION_CONNECT_RETRIES:
    case INTERNET_OPTION_CONNECT_BACKOFF:
      // One connection attempt per address is what libcurl makes; the values are accepted.
      if (!readDword(&value)) return FALSE;
      break;
    case INTERNET_OPTION_CONTEXT_VALUE: {
      if (!object || !buffer || bufferLength < sizeof(DWORD_PTR)) {
        SetLastError(object ? ERROR_INTERNET_BAD_OPTION_LENGTH : ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        return FALSE;
      }
      std::lock_guard<std::mutex> guard(object->lock);
      std::memcpy(&object->context, buffer, sizeof(DWORD_PTR));
      break;
    }
    case INTERNET_OPTION_MAX_CONNS_PER_SERVER:
    case INTERNET_OPTION_MAX_CONNS_PER_1_0_SERVER: {
      if (!readDword(&value)) return FALSE;
      std::lock_guard<std::mutex> guard(Options().lock);
      (option == INTERNET_OPTION_MAX_CONNS_PER_SERVER ? Options().maxConnsPerServer : Options().maxConnsPer10Server) =
          value;
      break;
    }
    case INTERNET_OPTION_CONNECTED_STATE: {
      if (!buffer || bufferLength < sizeof(INTERNET_CONNECTED_INFO)) {
        SetLastError(ERROR_INTERNET_BAD_OPTION_LENGTH);
        return FALSE;
      }
      std::lock_guard<std::mutex> guard(Options().lock);
      std::memcpy(&Options().connected, buffer, sizeof(INTERNET_CONNECTED_INFO));
      break;
    }
    default: SetLastError(ERROR_INTERNET_INVALID_OPTION); return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL InternetQueryOptionW(HINTERNET handle, DWORD option, LPVOID buffer, LPDWORD bufferLength) {
  if (!bufferLength) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<InternetObject> object;
  if (handle) {
    object = LookupInternetHandle(handle);
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  auto answer = [&](const void* value, DWORD size) {
    if (!buffer || *bufferLength < size) {
      *bufferLength = size;
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    std::memcpy(buffer, value, size);
    *bufferLength = size;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  };
  switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT:
    case INTERNET_OPTION_SEND_TIMEOUT:
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
    case INTERNET_OPTION_DATA_SEND_TIMEOUT:
    case INTERNET_OPTION_DATA_RECEIVE_TIMEOUT: {
      DWORD value;
      if (object) {
        std::lock_guard<std::mutex> guard(object->lock);
        value = *TimeoutSlot(object->timeouts, option);
      } else {
        std::lock_guard<std::mutex> guard(Options().lock);
        value = *TimeoutSlot(Options().timeouts, option);
      }
      return answer(&value, sizeof value);
    }
    case INTERNET_OPTION_HANDLE_TYPE: {
      if (!object) break;
      const DWORD type = object->kind == HandleKind::kInternet  ? INTERNET_HANDLE_TYPE_INTERNET
                         : object->kind == HandleKind::kConnect ? INTERNET_HANDLE_TYPE_CONNECT_HTTP
                                                                : INTERNET_HANDLE_TYPE_HTTP_REQUEST;
      return answer(&type, sizeof type);
    }
    case INTERNET_OPTION_CONTEXT_VALUE: {
      if (!object) break;
      DWORD_PTR context;
      {
        std::lock_guard<std::mutex> guard(object->lock);
        context = object->context;
      }
      return answer(&context, sizeof context);
    }
    case INTERNET_OPTION_MAX_CONNS_PER_SERVER:
    case INTERNET_OPTION_MAX_CONNS_PER_1_0_SERVER: {
      DWORD value;
      {
        std::lock_guard<std::mutex> guard(Options().lock);
        value = option == INTERNET_OPTION_MAX_CONNS_PER_SERVER ? Options().maxConnsPerServer
                                                               : Options().maxConnsPer10Server;
      }
      return answer(&value, sizeof value);
    }
    case INTERNET_OPTION_CONNECTED_STATE: {
      INTERNET_CONNECTED_INFO info;
      {
        std::lock_guard<std::mutex> guard(Options().lock);
        info = Options().connected;
      }
      return answer(&info, sizeof info);
    }
    default: break;
  }
  SetLastError(object ? ERROR_INTERNET_INVALID_OPTION : ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  return FALSE;
}

BOOL HttpAddRequestHeadersW(HINTERNET handle, LPCWSTR headers, DWORD length, DWORD modifiers) {
  std::shared_ptr<InternetObject> request = LookupKind(handle, HandleKind::kRequest);
  if (!request) return FALSE;
  if (!headers) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto lines = ParseHeaderLines(Narrow(headers, length));
  if (lines.empty()) {
    SetLastError(ERROR_HTTP_INVALID_HEADER);
    return FALSE;
  }
  RequestTransfer& t = *request->transfer;
  std::lock_guard<std::mutex> guard(t.lock);
  for (const auto& [name, value] : lines) {
    auto same = [&name = name](const std::pair<std::string, std::string>& h) { return EqualNoCase(h.first, name); };
    auto existing = std::find_if(t.headers.begin(), t.headers.end(), same);
    if (modifiers & HTTP_ADDREQ_FLAG_ADD_IF_NEW) {
      if (existing != t.headers.end()) {
        SetLastError(ERROR_HTTP_HEADER_ALREADY_EXISTS);
        return FALSE;
      }
      t.headers.emplace_back(name, value);
    } else if (modifiers & HTTP_ADDREQ_FLAG_REPLACE) {
      const bool found = existing != t.headers.end();
      t.headers.erase(std::remove_if(t.headers.begin(), t.headers.end(), same), t.headers.end());
      if (!value.empty() && (found || (modifiers & HTTP_ADDREQ_FLAG_ADD))) t.headers.emplace_back(name, value);
    } else if ((modifiers & HTTP_ADDREQ_FLAG_COALESCE) && existing != t.headers.end()) {
      existing->second += ", " + value;
    } else {
      t.headers.emplace_back(name, value);
    }
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL HttpSendRequestW(HINTERNET handle, LPCWSTR headers, DWORD headersLength, LPVOID optional, DWORD optionalLength) {
  std::shared_ptr<InternetObject> request = LookupKind(handle, HandleKind::kRequest);
  if (!request) return FALSE;
  return StartRequest(request, Narrow(headers, headersLength), optional, optionalLength);
}

BOOL HttpQueryInfoW(HINTERNET handle, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD index) {
  std::shared_ptr<InternetObject> request = LookupKind(handle, HandleKind::kRequest);
  if (!request) return FALSE;
  if (!bufferLength) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD level = infoLevel & HTTP_QUERY_HEADER_MASK;
  const DWORD modifiers = infoLevel & HTTP_QUERY_MODIFIER_FLAGS_MASK;
  RequestTransfer& t = *request->transfer;
  std::string value;
  {
    std::lock_guard<std::mutex> guard(t.lock);
    if (modifiers & HTTP_QUERY_FLAG_REQUEST_HEADERS) {
      SetLastError(ERROR_HTTP_INVALID_QUERY_REQUEST);
      return FALSE;
    }
    if (!t.headersDone || t.status == 0) {
      SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
      return FALSE;
    }
    std::string name;
    switch (level) {
      case HTTP_QUERY_STATUS_CODE: value = std::to_string(t.status); break;
      case HTTP_QUERY_STATUS_TEXT: value = t.reason; break;
      case HTTP_QUERY_VERSION: value = t.version; break;
      case HTTP_QUERY_RAW_HEADERS_CRLF: value = t.rawHeaders; break;
      case HTTP_QUERY_RAW_HEADERS: {
        for (std::size_t start = 0; start < t.rawHeaders.size();) {
          const std::size_t end = t.rawHeaders.find("\r\n", start);
          const std::string line = t.rawHeaders.substr(start, end - start);
          if (!line.empty()) value += line + '\0';
          if (end == std::string::npos) break;
          start = end + 2;
        }
        break;
      }
      case HTTP_QUERY_CUSTOM:
        if (!buffer) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return FALSE;
        }
        name = Narrow(static_cast<LPCWSTR>(buffer));
        break;
      default:
        if (const char* known = HeaderNameOfLevel(level)) {
          name = known;
        } else {
          SetLastError(ERROR_HTTP_INVALID_QUERY_REQUEST);
          return FALSE;
        }
    }
    if (!name.empty()) {
      const DWORD wanted = index ? *index : 0;
      DWORD seen = 0;
      bool found = false;
      for (const auto& header : t.responseHeaders) {
        if (!EqualNoCase(header.first, name)) continue;
        if (seen++ == wanted) {
          value = header.second;
          found = true;
          break;
        }
      }
      if (!found) {
        SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
        return FALSE;
      }
      if (index) ++*index;
    }
  }
  if (modifiers & HTTP_QUERY_FLAG_NUMBER) {
    if (!buffer || *bufferLength < sizeof(DWORD)) {
      *bufferLength = sizeof(DWORD);
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    const DWORD number = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 10));
    std::memcpy(buffer, &number, sizeof number);
    *bufferLength = sizeof number;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  if (modifiers & HTTP_QUERY_FLAG_SYSTEMTIME) {
    if (!buffer || *bufferLength < sizeof(SYSTEMTIME)) {
      *bufferLength = sizeof(SYSTEMTIME);
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    SYSTEMTIME time{};
    if (!InternetTimeToSystemTimeW(tw::Utf8ToUtf16(value).c_str(), &time, 0)) {
      SetLastError(ERROR_HTTP_INVALID_HEADER);
      return FALSE;
    }
    std::memcpy(buffer, &time, sizeof time);
    *bufferLength = sizeof time;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  if (level == HTTP_QUERY_RAW_HEADERS) {
    const std::u16string wide = tw::Utf8ToUtf16(value);
    const DWORD needed = static_cast<DWORD>((wide.size() + 1) * sizeof(WCHAR));
    if (!buffer || *bufferLength < needed) {
      *bufferLength = needed;
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    std::memcpy(buffer, wide.c_str(), needed);
    *bufferLength = needed - sizeof(WCHAR);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  return AnswerText(value, buffer, bufferLength);
}

BOOL InternetReadFile(HINTERNET handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead) {
  if (!bytesRead) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *bytesRead = 0;
  return ReadBody(handle, buffer, bytesToRead, bytesRead, false);
}

BOOL InternetReadFileExW(HINTERNET handle, LPINTERNET_BUFFERSW buffers, DWORD flags, DWORD_PTR) {
  if (!buffers) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD capacity = buffers->dwBufferLength;
  buffers->dwBufferLength = 0;
  return ReadBody(handle, buffers->lpvBuffer, capacity, &buffers->dwBufferLength, (flags & IRF_NO_WAIT) != 0);
}

BOOL InternetQueryDataAvailable(HINTERNET handle, LPDWORD bytesAvailable, DWORD, DWORD_PTR) {
  std::shared_ptr<InternetObject> request = LookupKind(handle, HandleKind::kRequest);
  if (!request) return FALSE;
  if (!bytesAvailable) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const bool async = request->async();
  RequestTransfer& t = *request->transfer;
  std::unique_lock<std::mutex> guard(t.lock);
  if (!t.sent || (!t.headersDone && !t.finished)) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  if (!async) t.changed.wait(guard, [&] { return !t.bodyBuffer.empty() || t.finished || t.closed; });
  if (t.closed) {
    SetLastError(ERROR_INTERNET_OPERATION_CANCELLED);
    return FALSE;
  }
  if (!t.bodyBuffer.empty() || t.finished) {
    if (t.bodyBuffer.empty() && t.error != 0) {
      SetLastError(t.error);
      return FALSE;
    }
    *bytesAvailable = static_cast<DWORD>(t.bodyBuffer.size());
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  t.pending = RequestTransfer::Pending::kQuery;
  t.available = bytesAvailable;
  *bytesAvailable = 0;
  SetLastError(ERROR_IO_PENDING);
  return FALSE;
}
