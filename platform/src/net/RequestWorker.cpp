// The transfer of one request over libcurl: each sent request runs one curl_easy_perform on a
// worker thread of its own; the worker fills the response headers and a body buffer that
// readers take from, and completes asynchronous calls through the status callback. Closing a
// request makes the worker abort at its next callback from libcurl.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "net/InternetHandles.h"
#include "platform/clock.h"
#include "platform/kernel/object.h"

namespace tw::net {
namespace {

constexpr std::size_t kBodyBufferLimit = 4 * 1024 * 1024;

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

  // The process ends: the transfer stops as a closed handle's does, reporting nothing more.
  void EndForExit() {
    {
      std::lock_guard<std::mutex> guard(transfer_->lock);
      transfer_->closed = true;
      transfer_->pending = RequestTransfer::Pending::kNone;
    }
    transfer_->changed.notify_all();
  }

  void Run() {
    CURL* curl = curl_easy_init();
    curl_ = curl;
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
        for (const auto& header : t.headers) {
          const bool tight = std::find(t.tightHeaders.begin(), t.tightHeaders.end(), header.first) != t.tightHeaders.end();
          headerList = curl_slist_append(headerList, (header.first + (tight ? ":" : ": ") + header.second).c_str());
        }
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
      // The connection's time-out is kept in OnProgress on the replaceable clock, as the send and
      // receive ones are: curl's own runs on real time, so that on a busy machine a connection
      // could time out before a test's clock had moved at all.
      curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &AddTestTrustAnchor);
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
    const DWORD limit = !t.connected        ? worker->timeouts_.connect
                        : ulnow < ultotal ? worker->timeouts_.send
                                          : worker->timeouts_.receive;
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
          char* effective = nullptr;
          if (curl_easy_getinfo(worker->curl_, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
            t.effectiveUrl = effective;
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
  CURL* curl_ = nullptr;  // the transfer's handle, while Run runs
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

// The workers' threads, kept joinable rather than detached: a thread still on its way out while
// the process's exit clean-up runs (the TLS library's, registered when curl starts, and the leak
// checker's, which stops and scans every thread) crashed that clean-up. One that ended is joined
// at the next start; at the exit the transfers still running stop and their threads are joined,
// those that do not end within the bound are left.
class WorkerThreads {
 public:
  static WorkerThreads& Instance() {
    static WorkerThreads* const threads = new WorkerThreads;  // lives past every static's end
    return *threads;
  }

  bool Start(const std::shared_ptr<Worker>& worker) {
    std::vector<std::thread> ended;
    std::unique_lock<std::mutex> guard(lock_);
    if (ending_) return false;
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (it->second.done) {
        ended.push_back(std::move(it->second.thread));
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
    const std::uint64_t id = next_++;
    Entry& entry = entries_[id];
    entry.worker = worker;
    entry.thread = std::thread([this, worker, id] {
      worker->Run();
      std::lock_guard<std::mutex> hold(lock_);
      auto it = entries_.find(id);
      if (it != entries_.end()) it->second.done = true;
      ended_.notify_all();
    });
    guard.unlock();
    for (std::thread& thread : ended) thread.join();
    return true;
  }

  // At the process's exit, before the TLS library's clean-up.
  void EndAll() {
    std::map<std::uint64_t, Entry> entries;
    {
      std::unique_lock<std::mutex> guard(lock_);
      ending_ = true;
      for (auto& [id, entry] : entries_)
        if (!entry.done) entry.worker->EndForExit();
      ended_.wait_for(guard, std::chrono::milliseconds(kExitWaitMillis), [&] {
        for (const auto& [id, entry] : entries_)
          if (!entry.done) return false;
        return true;
      });
      entries = std::move(entries_);
      for (auto& [id, entry] : entries)
        if (!entry.done) entry.thread.detach();
    }
    for (auto& [id, entry] : entries)
      if (entry.thread.joinable()) entry.thread.join();
  }

 private:
  // A transfer told to stop ends at its next progress call, within a second.
  static constexpr int kExitWaitMillis = 3000;
  struct Entry {
    std::shared_ptr<Worker> worker;
    std::thread thread;
    bool done = false;
  };
  std::mutex lock_;
  std::condition_variable ended_;
  std::map<std::uint64_t, Entry> entries_;  // under lock_
  std::uint64_t next_ = 0;
  bool ending_ = false;
};

// The scheme and host of the whole address a request is sent to (brackets of an IPv6 literal
// kept), lower case as written by the URL cracker.
std::string SchemeOf(const std::string& url) {
  const std::size_t end = url.find("://");
  return end == std::string::npos ? std::string() : url.substr(0, end);
}
std::string HostOf(const std::string& url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  const std::size_t start = scheme + 3;
  if (start < url.size() && url[start] == '[') return url.substr(start, url.find(']', start) + 1 - start);
  return url.substr(start, url.find_first_of(":/?#", start) - start);
}

}  // namespace

void EnsureCurl() {
  static std::once_flag once;
  std::call_once(once, [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // Registered after the TLS library's own exit handler, so that it runs before it.
    std::atexit([] { WorkerThreads::Instance().EndAll(); });
  });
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
    for (auto& header : ParseHeaderLines(extraHeaders)) {
      // A header written "Name:value" is sent as written: some services read it only that way.
      if (!header.second.empty() && extraHeaders.find(header.first + ":" + header.second) != std::string::npos)
        t.tightHeaders.push_back(header.first);
      t.headers.push_back(std::move(header));
    }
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
  std::string bypass;
  {
    std::lock_guard<std::mutex> guard(internet->lock);
    agent = internet->agent;
    accessType = internet->accessType;
    proxy = internet->proxy;
    bypass = internet->bypass;
  }
  if (std::optional<std::string> chosen = ProxyForRequest(accessType, proxy, bypass, SchemeOf(url), HostOf(url))) {
    accessType = chosen->empty() ? DWORD(INTERNET_OPEN_TYPE_DIRECT) : DWORD(INTERNET_OPEN_TYPE_PROXY);
    proxy = *chosen;
  }
  const bool async = request->async();
  if (async) {
    std::lock_guard<std::mutex> guard(t.lock);
    t.pending = RequestTransfer::Pending::kSend;
  }
  auto worker = std::make_shared<Worker>(request, std::move(url), timeouts, std::move(agent), accessType,
                                         std::move(proxy), std::move(userName), std::move(password));
  try {
    if (!WorkerThreads::Instance().Start(worker)) std::thread([worker] { worker->Run(); }).detach();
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

}  // namespace tw::net
