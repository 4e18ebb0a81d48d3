// The objects behind HINTERNET handles: the internet (session) handle, the connection handle
// and the request handle with the transfer that a worker thread runs through libcurl. The
// handle table maps our own handle values to the objects; a closed handle leaves the table at
// once, while a worker that still runs keeps its request object alive. Any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <curl/curl.h>

#include "platform/net/proxy.h"
#include "platform/net/wininet.h"

namespace tw::net {

struct Timeouts {
  DWORD connect = 60000;
  DWORD send = 30000;
  DWORD receive = 30000;
};

enum class HandleKind { kInternet, kConnect, kRequest };

struct RequestTransfer;

struct InternetObject {
  HandleKind kind = HandleKind::kInternet;
  HINTERNET handle = nullptr;
  std::weak_ptr<InternetObject> parent;
  std::mutex lock;  // guards the fields below
  INTERNET_STATUS_CALLBACK callback = nullptr;
  DWORD_PTR context = 0;
  DWORD flags = 0;  // INTERNET_FLAG_ASYNC comes from the internet handle
  Timeouts timeouts;
  std::vector<HINTERNET> children;
  // internet handle
  std::string agent;
  DWORD accessType = INTERNET_OPEN_TYPE_PRECONFIG;
  std::string proxy;
  std::string bypass;
  // connection handle
  std::string host;
  INTERNET_PORT port = 0;
  std::string userName;
  std::string password;
  // request handle
  std::shared_ptr<RequestTransfer> transfer;

  bool async() {
    std::lock_guard<std::mutex> guard(lock);
    return (flags & INTERNET_FLAG_ASYNC) != 0;
  }
};

// Registers the object and answers its new handle.
HINTERNET InsertInternetHandle(std::shared_ptr<InternetObject> object);
std::shared_ptr<InternetObject> LookupInternetHandle(HINTERNET handle);
// Takes the handle and its children out of the table; answers every object taken, the handle's
// own first.
std::vector<std::shared_ptr<InternetObject>> RemoveInternetHandleTree(HINTERNET handle);

// Reports a notification through the object's callback (none without a context).
void NotifyStatus(InternetObject& object, DWORD status, LPVOID information, DWORD length);

// The object behind a handle of the kind given; null (with the error set) for another kind.
std::shared_ptr<InternetObject> LookupKind(HINTERNET handle, HandleKind kind);
// A child inherits its parent's callback, flags and time-outs.
std::shared_ptr<InternetObject> MakeChild(InternetObject& parent, HandleKind kind, DWORD flags, DWORD_PTR context);
// Registers the child under its parent and tells the callback its new handle.
HINTERNET Register(const std::shared_ptr<InternetObject>& parent, std::shared_ptr<InternetObject> child);

// Process-wide options, given to every new internet handle (InternetOptions.cpp).
struct ProcessOptions {
  std::mutex lock;
  Timeouts timeouts;
  DWORD maxConnsPerServer = 2;
  DWORD maxConnsPer10Server = 4;
  INTERNET_CONNECTED_INFO connected{INTERNET_STATE_CONNECTED, 0};
};
ProcessOptions& Options();

// Text helpers: UTF-16 to UTF-8 (a length of -1 reads to the terminator), ASCII comparison
// without case, trimming of spaces and line ends, and CRLF-separated "Name: value" lines.
std::string Narrow(LPCWSTR text);
std::string Narrow(LPCWSTR text, DWORD length);
bool EqualNoCase(const std::string& a, const std::string& b);
std::string Trim(const std::string& text);
std::vector<std::pair<std::string, std::string>> ParseHeaderLines(const std::string& text);

// --- the transfer of one request (RequestWorker.cpp) ---

struct RequestTransfer {
  std::mutex lock;
  std::condition_variable changed;
  // what to send
  std::string verb = "GET";
  std::string object = "/";
  DWORD flags = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  // Names of the headers given without a blank after the colon; they go out that way.
  std::vector<std::string> tightHeaders;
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
  std::string effectiveUrl;  // the address answered after the redirects followed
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

// Once per process, before the first handle.
void EnsureCurl();
// libcurl's SSL context callback: adds the test trust anchor, if any (TestTrustAnchor.cpp).
CURLcode AddTestTrustAnchor(CURL* curl, void* sslContext, void* unused);
// Starts the request's worker and, for a synchronous handle, waits for the response headers.
BOOL StartRequest(const std::shared_ptr<InternetObject>& request, const std::string& extraHeaders,
                  const void* optional, DWORD optionalLength);

// The proxy (SessionProxy.cpp): an internet handle's own, set under its lock; the URL moniker
// session's, given to an internet handle that follows it; and the proxy a request of `scheme`
// to `host` goes through: nothing for a handle that is not set to a proxy (curl's own choice,
// PRECONFIG), the empty text for a direct connection.
void SetHandleProxy(InternetObject& internet, const INTERNET_PROXY_INFO& info);
void FollowSessionProxy(HINTERNET internet);
std::optional<std::string> ProxyForRequest(DWORD accessType, const std::string& proxyList, const std::string& bypass,
                                           const std::string& scheme, const std::string& host);

}  // namespace tw::net
