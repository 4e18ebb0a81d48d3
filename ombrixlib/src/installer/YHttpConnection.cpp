/*
 * Sends one HTTP request per object through the WinINet calls and keeps the response body in
 * memory. The setters work only while the state is 0. Connect splits the address, runs the request
 * and moves the state to 1 for success or 2 for failure, after which neither the setters nor
 * Connect will run again. The body can be fetched only in state 1, and its buffer stays owned by
 * the object.
 */
#include "ombrixlib/YHttpConnection.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kernel/object.h"
#include "platform/net/wininet.h"
#include "platform/utf16.h"

namespace {

constexpr unsigned kChunk = 10240;

// Closes an Internet handle on every path.
class InternetHandle {
 public:
  explicit InternetHandle(HINTERNET handle) : handle_(handle) {}
  ~InternetHandle() {
    if (handle_) InternetCloseHandle(handle_);
  }
  // A copy would close the same handle a second time.
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  HINTERNET get() const { return handle_; }

 private:
  HINTERNET handle_;
};

// The comparison is case-sensitive, so DivUrl accepts a scheme only in lower case.
bool StartsWith(const WCHAR* text, const char16_t* prefix) {
  const std::size_t n = std::char_traits<char16_t>::length(prefix);
  return std::char_traits<char16_t>::length(text) >= n && std::char_traits<char16_t>::compare(text, prefix, n) == 0;
}

void SetTimeouts(HINTERNET handle, DWORD millis) {
  for (DWORD option : {DWORD(INTERNET_OPTION_CONNECT_TIMEOUT), DWORD(INTERNET_OPTION_SEND_TIMEOUT),
                       DWORD(INTERNET_OPTION_RECEIVE_TIMEOUT)}) {
    InternetSetOptionW(handle, option, &millis, sizeof millis);
  }
}

}  // namespace

YHttpConnection::YHttpConnection() = default;

YHttpConnection::~YHttpConnection() {
  // Both buffers come from malloc or realloc, so they must be released with free, not delete.
  std::free(m_pRequestBody);
  std::free(m_pResponseBody);
}

bool YHttpConnection::SetMethod(EHttpMethod method) {
  if (m_nState != 0) return false;
  m_eMethod = method;
  return true;
}

bool YHttpConnection::SetUserAgent(const WCHAR* agent) {
  if (m_nState != 0) return false;
  m_strUserAgent = agent ? agent : u"";
  return true;
}

bool YHttpConnection::SetRequestHeader(const WCHAR* header) {
  if (m_nState != 0) return false;
  m_strRequestHeader = header ? header : u"";
  return true;
}

bool YHttpConnection::SetRequestBody(const unsigned char* data, unsigned int length) {
  if (m_nState != 0 || m_pRequestBody) return false;
  // At least one byte is allocated, so that even an empty body leaves a non-null pointer; that
  // pointer is what makes a second call fail. Null data gives a body of length 0 whatever `length`
  // says.
  auto* copy = static_cast<unsigned char*>(std::malloc(length ? length : 1));
  if (!copy) return false;
  if (length && data) std::memcpy(copy, data, length);
  m_pRequestBody = copy;
  m_nRequestBodyLength = data ? length : 0;
  return true;
}

bool YHttpConnection::SetTimeout(unsigned millis) {
  // Zero is refused and the earlier timeout stays in force.
  if (m_nState != 0 || millis == 0) return false;
  m_nTimeoutMillis = millis;
  return true;
}

bool YHttpConnection::SetBodyLimit(unsigned bytes) {
  if (m_nState != 0 || bytes == 0) return false;
  m_nBodyLimit = bytes;
  return true;
}

bool YHttpConnection::Connect(const WCHAR* url) {
  if (m_nState != 0 || !url) return false;
  YString scheme, host, path;
  // An address that cannot be split leaves the state at 0, so the object can still be set up and
  // tried with another one.
  if (!DivUrl(url, scheme, host, path)) return false;
  const bool ok = HttpRequest(scheme.c_str(), host.c_str(), path.c_str());
  m_nState = ok ? 1 : 2;
  return ok;
}

bool YHttpConnection::GetResponseHeader(const unsigned char** data, unsigned int& length) {
  if (data) *data = nullptr;
  length = 0;
  return m_nState == 1;
}

bool YHttpConnection::GetResponseBody(const unsigned char** data, unsigned int& length) {
  if (m_nState != 1) {
    if (data) *data = nullptr;
    length = 0;
    return false;
  }
  // The caller gets the object's own buffer, not a copy: it must not free it or use it after the
  // connection is destroyed. A length of 0 is a valid result.
  if (data) *data = m_pResponseBody;
  length = m_nResponseBodyLength;
  return true;
}

// Behind the scheme, "host:8443/a/b" gives host "host:8443" and path "a/b". The port stays with
// the host for HttpRequest to take off, the path loses its leading slash, and a query after the
// path remains part of it.
bool YHttpConnection::DivUrl(const WCHAR* url, YString& scheme, YString& host, YString& path) {
  const WCHAR* rest = nullptr;
  if (StartsWith(url, u"http://")) {
    scheme = u"http:";
    rest = url + 7;
  } else if (StartsWith(url, u"https://")) {
    scheme = u"https:";
    rest = url + 8;
  } else {
    return false;
  }
  if (!*rest) return false;
  const std::u16string text(rest);
  const std::size_t slash = text.find(u'/');
  if (slash == std::u16string::npos) {
    host = text.c_str();
    path = u"";
  } else {
    host = text.substr(0, slash).c_str();
    path = text.substr(slash + 1).c_str();
  }
  return true;
}

bool YHttpConnection::HttpRequest(const WCHAR* scheme, const WCHAR* host, const WCHAR* path) {
  const WCHAR* verb = m_eMethod == kHttpPost ? u"POST" : u"GET";
  // The three handles are declared in the order session, connection, request, so every return
  // closes them in reverse, each before the one it was made from.
  InternetHandle session(InternetOpenW(m_strUserAgent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session.get()) return false;
  SetTimeouts(session.get(), m_nTimeoutMillis);
  const bool secure = std::u16string(scheme) == u"https:";
  INTERNET_PORT port = secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
  const DWORD flags = secure ? INTERNET_FLAG_SECURE : 0;
  // A port written in the address ("host:8443") is the server's port; the server name goes
  // without it.
  std::u16string server(host);
  if (const std::size_t colon = server.rfind(u':'); colon != std::u16string::npos && server.find(u']') == std::u16string::npos) {
    const std::string digits = tw::Utf16ToUtf8(server.substr(colon + 1));
    char* end = nullptr;
    const unsigned long number = std::strtoul(digits.c_str(), &end, 10);
    // "host:8443" gives port 8443 and server "host"; "host:", "host:80x", "host:0" and
    // "host:70000" all end the request here, before a connection is opened.
    if (digits.empty() || *end || number == 0 || number > 65535) return false;
    port = static_cast<INTERNET_PORT>(number);
    server.erase(colon);
  }
  InternetHandle connection(
      InternetConnectW(session.get(), server.c_str(), port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection.get()) return false;
  InternetHandle request(HttpOpenRequestW(connection.get(), verb, path, nullptr, nullptr, nullptr, flags, 0));
  if (!request.get()) return false;
  SetTimeouts(request.get(), m_nTimeoutMillis);
  const DWORD headerLength = static_cast<DWORD>(m_strRequestHeader.GetLength());
  if (!HttpSendRequestW(request.get(), headerLength ? m_strRequestHeader.c_str() : nullptr, headerLength,
                        m_pRequestBody, m_nRequestBodyLength)) {
    return false;
  }
  WCHAR status[128] = {};  // 256 bytes
  // The size is in bytes and leaves out the last unit, 254 of 256, so the zero there always ends
  // the text for the conversion below.
  DWORD statusSize = sizeof status - sizeof(WCHAR);
  if (!HttpQueryInfoW(request.get(), HTTP_QUERY_STATUS_CODE, status, &statusSize, nullptr)) return false;
  const long code = std::strtol(tw::Utf16ToUtf8(status).c_str(), nullptr, 10);
  // Any status outside 200 to 299 is a failure, so the text of an error page is never handed out
  // as a body.
  if (code < 200 || code > 299) return false;

  DWORD available = 0;
  if (!InternetQueryDataAvailable(request.get(), &available, 0, 0)) return false;
  // `available` is what can be read right now, not the length of the whole body. It serves as a
  // first size for the buffer, and the limit has to be checked again for each chunk.
  if (available > m_nBodyLimit) return false;
  std::size_t capacity = static_cast<std::size_t>(available) + 1;
  auto* buffer = static_cast<unsigned char*>(std::malloc(capacity));
  if (!buffer) return false;
  std::size_t total = 0;
  unsigned char chunk[kChunk];
  for (;;) {
    DWORD read = 0;
    if (!InternetReadFile(request.get(), chunk, kChunk, &read)) {
      std::free(buffer);
      return false;
    }
    // A successful read of 0 bytes marks the end of the body.
    if (read == 0) break;
    if (total + read > m_nBodyLimit) {
      std::free(buffer);
      return false;
    }
    // With 4000 bytes available the capacity is 4001 and a first read of 4000 fits; another 10240
    // makes the buffer grow to 14241.
    if (total + read + 1 > capacity) {
      auto* grown = static_cast<unsigned char*>(std::realloc(buffer, total + read + 1));
      // A failed realloc leaves the old block allocated, so its result is kept apart and `buffer`
      // is freed.
      if (!grown) {
        std::free(buffer);
        return false;
      }
      buffer = grown;
      capacity = total + read + 1;
    }
    std::memcpy(buffer + total, chunk, read);
    total += read;
    Sleep(0);
  }
  // The object takes over the buffer only after the whole body has arrived; every earlier exit has
  // freed it.
  m_pResponseBody = buffer;
  m_nResponseBodyLength = static_cast<unsigned int>(total);
  return true;
}
