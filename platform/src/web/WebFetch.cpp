#include "web/WebFetch.h"

#include <strings.h>

#include <cctype>
#include <cstring>

#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "platform/codepage.h"
#include "platform/com/object.h"
#include "platform/net/protocol.h"
#include "platform/net/proxy.h"
#include "platform/utf16.h"
#include "platform/web.h"
#include "web/WebFetchStore.h"

namespace tw::web {

std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string SessionUserAgent() {
  DWORD length = 0;
  if (UrlMkGetSessionOption(URLMON_OPTION_USERAGENT, nullptr, 0, &length, 0) != E_OUTOFMEMORY || !length) return {};
  std::string text(length, '\0');
  if (FAILED(UrlMkGetSessionOption(URLMON_OPTION_USERAGENT, text.data(), length, &length, 0))) return {};
  text.resize(std::strlen(text.c_str()));
  return text;
}

namespace {

// The header line of the user agent the URL moniker session gives the engine's requests, read
// again for each request so that a change of the setting takes effect from the next one.
std::u16string UserAgentLine(const FetchSend& send) {
  const std::string text = send.userAgent.empty() ? SessionUserAgent() : send.userAgent;
  return text.empty() ? std::u16string() : u"User-Agent: " + AnsiToWide(text) + u"\r\n";
}

std::string ContentType(HINTERNET request) {
  char16_t buffer[256] = {};
  DWORD size = sizeof(buffer);
  if (!HttpQueryInfoW(request, HTTP_QUERY_CONTENT_TYPE, buffer, &size, nullptr)) return {};
  return Utf16ToUtf8(std::u16string(buffer, size / sizeof(char16_t)));
}

std::string RawHeaders(HINTERNET request) {
  DWORD size = 0;
  if (HttpQueryInfoW(request, HTTP_QUERY_RAW_HEADERS_CRLF, nullptr, &size, nullptr) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0)
    return {};
  std::u16string text(size / sizeof(char16_t) + 1, u'\0');
  size = DWORD(text.size() * sizeof(char16_t));
  if (!HttpQueryInfoW(request, HTTP_QUERY_RAW_HEADERS_CRLF, text.data(), &size, nullptr)) return {};
  text.resize(size / sizeof(char16_t));
  return Utf16ToUtf8(text);
}

// A local file ("file:///path", escapes undone): its bytes, or ERROR_FILE_NOT_FOUND (a folder too).
FetchResult FetchFile(const std::string& url) {
  FetchResult result;
  std::string rest = url.substr(url.rfind("file://", 0) == 0 ? 7 : 5);
  std::string path = PercentDecoded(rest.substr(0, rest.find_first_of("?#")));
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    result.error = ERROR_FILE_NOT_FOUND;
    return result;
  }
  try {
    result.body.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    // A folder opens but cannot be read (the stream's buffer throws then): it is no page, and a
    // read error of the file none either.
    result.body.clear();
    result.error = ERROR_FILE_NOT_FOUND;
    return result;
  }
  result.status = 200;
  return result;
}

// Whether the body has reached the fetch's bound: then it is cut there and reading ends.
bool Bounded(const FetchSend& send, FetchResult& result) {
  if (!send.maxBody || result.body.size() < send.maxBody) return false;
  result.body.resize(send.maxBody);
  result.cut = true;
  return true;
}

// The web area's own side of a request through a protocol handler: the sink the handler reports
// to, the bind information and the negotiation that adds the request's headers.
class FetchSink final : public tw::OwnedComObject<IInternetProtocolSink, IServiceProvider, IHttpNegotiate,
                                                IInternetBindInfo> {
 public:
  FetchSink(const FetchSend& send, std::u16string cookieLine) : send_(send), cookieLine_(std::move(cookieLine)) {}

  STDMETHODIMP Switch(PROTOCOLDATA*) override { return S_OK; }
  STDMETHODIMP ReportProgress(ULONG status, LPCWSTR text) override {
    if (status == BINDSTATUS_MIMETYPEAVAILABLE && text) contentType = Utf16ToUtf8(text);
    return S_OK;
  }
  STDMETHODIMP ReportData(DWORD, ULONG, ULONG) override { return S_OK; }
  STDMETHODIMP ReportResult(HRESULT result, DWORD error, LPCWSTR) override {
    finished = true;
    failure = FAILED(result) ? (error ? error : DWORD(ERROR_INTERNET_CANNOT_CONNECT)) : 0;
    return S_OK;
  }
  STDMETHODIMP QueryService(REFGUID service, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (service != IID_IHttpNegotiate) return E_NOINTERFACE;
    return QueryInterface(riid, object);
  }
  // The request goes out with the session's user agent, which a handler may change.
  STDMETHODIMP BeginningTransaction(LPCWSTR, LPCWSTR, DWORD, LPWSTR* additionalHeaders) override {
    if (!additionalHeaders) return E_POINTER;
    const std::u16string headers = UserAgentLine(send_) + cookieLine_ + send_.headers;
    *additionalHeaders = static_cast<LPWSTR>(CoTaskMemAlloc((headers.size() + 1) * sizeof(char16_t)));
    if (!*additionalHeaders) return E_OUTOFMEMORY;
    std::copy(headers.c_str(), headers.c_str() + headers.size() + 1, *additionalHeaders);
    return S_OK;
  }
  STDMETHODIMP OnResponse(DWORD, LPCWSTR responseHeaders, LPCWSTR, LPWSTR* additional) override {
    if (additional) *additional = nullptr;
    if (responseHeaders) headers = Utf16ToUtf8(responseHeaders);
    return S_OK;
  }
  STDMETHODIMP GetBindInfo(DWORD* bindFlags, BINDINFO* info) override {
    if (bindFlags) *bindFlags = 0;
    if (info) {
      const ULONG size = info->cbSize;
      *info = BINDINFO{};
      info->cbSize = size;
    }
    return S_OK;
  }
  STDMETHODIMP GetBindString(ULONG, LPWSTR*, ULONG, ULONG* fetched) override {
    if (fetched) *fetched = 0;
    return E_NOTIMPL;
  }

  std::string contentType;
  std::string headers;
  bool finished = false;
  DWORD failure = 0;

 private:
  const FetchSend& send_;
  std::u16string cookieLine_;
};

// A GET of an address whose scheme has a handler registered in the session: the handler's
// protocol object fetches it, and the body comes back through its Read.
std::optional<FetchResult> FetchThroughHandler(const std::u16string& url, const FetchSend& send,
                                               const std::u16string& cookieLine) {
  const std::size_t colon = url.find(u':');
  if (colon == std::u16string::npos) return std::nullopt;
  IClassFactory* factory = tw::net::FindNameSpaceHandler(url.substr(0, colon));
  if (!factory) return std::nullopt;
  // The sink outlives the protocol object, which may hold it to its end.
  FetchSink sink(send, cookieLine);
  void* object = nullptr;
  const HRESULT made = factory->CreateInstance(nullptr, __uuidof(IInternetProtocolEx), &object);
  factory->Release();
  if (FAILED(made) || !object) return std::nullopt;
  auto protocol = tw::ComRef<IInternetProtocolEx>::Adopt(static_cast<IInternetProtocolEx*>(object));
  IUri* uri = nullptr;
  if (FAILED(CreateUri(url.c_str(), 0, 0, &uri))) return std::nullopt;
  FetchResult result;
  const HRESULT started = protocol->StartEx(uri, &sink, &sink, 0, 0);
  uri->Release();
  if (FAILED(started) || sink.failure) {
    result.error = sink.failure ? sink.failure : DWORD(ERROR_INTERNET_CANNOT_CONNECT);
    protocol->Terminate(0);
    return result;
  }
  char buffer[16384];
  ULONG read = 0;
  HRESULT more = S_OK;
  do {
    read = 0;
    more = protocol->Read(buffer, sizeof(buffer), &read);
    result.body.append(buffer, read);
  } while (more == S_OK && read > 0 && !Bounded(send, result));
  void* info = nullptr;
  DWORD status = 200, size = sizeof(status);
  if (SUCCEEDED(protocol->QueryInterface(__uuidof(IWinInetHttpInfo), &info)) && info) {
    static_cast<IWinInetHttpInfo*>(info)->QueryInfo(HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                                                    nullptr, nullptr);
    static_cast<IWinInetHttpInfo*>(info)->Release();
  }
  result.status = status;
  result.contentType = sink.contentType;
  result.headers = sink.headers;
  protocol->Terminate(0);
  return result;
}

}  // namespace

// The request of an HTTP address sent as POST with its body; null when the address is not one.
HINTERNET OpenPost(HINTERNET session, const std::u16string& url, const FetchSend& send, HINTERNET* connection) {
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof(parts);
  parts.dwSchemeLength = 1;
  parts.dwHostNameLength = 1;
  parts.dwUrlPathLength = 1;
  parts.dwExtraInfoLength = 1;
  if (!InternetCrackUrlW(url.c_str(), 0, 0, &parts) || !parts.lpszHostName) return nullptr;
  const std::u16string host(parts.lpszHostName, parts.dwHostNameLength);
  std::u16string path = parts.lpszUrlPath ? std::u16string(parts.lpszUrlPath, parts.dwUrlPathLength) : u"/";
  if (parts.lpszExtraInfo) path += std::u16string(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = u"/";
  *connection = InternetConnectW(session, host.c_str(), parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  if (!*connection) return nullptr;
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
  if (parts.nScheme == INTERNET_SCHEME_HTTPS) flags |= INTERNET_FLAG_SECURE;
  HINTERNET request = HttpOpenRequestW(*connection, u"POST", path.c_str(), nullptr, nullptr, nullptr, flags, 0);
  if (!request) return nullptr;
  void* body = send.body.empty() ? nullptr : const_cast<char*>(send.body.data());
  if (!HttpSendRequestW(request, send.headers.empty() ? nullptr : send.headers.c_str(),
                        static_cast<DWORD>(send.headers.size()), body, static_cast<DWORD>(send.body.size()))) {
    const DWORD error = GetLastError();
    InternetCloseHandle(request);
    SetLastError(error);
    return nullptr;
  }
  return request;
}

namespace {

// The web area's requests go through the URL moniker session's proxy, read again before each
// request so that a change of the settings takes effect from the next one.
void FollowSessionProxy(HINTERNET session) {
  DWORD length = 0;
  if (UrlMkGetSessionOption(INTERNET_OPTION_PROXY, nullptr, 0, &length, 0) != E_OUTOFMEMORY || !length) return;
  std::vector<char> buffer(length);
  if (FAILED(UrlMkGetSessionOption(INTERNET_OPTION_PROXY, buffer.data(), length, &length, 0))) return;
  InternetSetOptionW(session, INTERNET_OPTION_PROXY, buffer.data(), length);
}

// The request itself, through a scheme's handler or WinINet, with the cookie line given.
FetchResult FetchFromServer(HINTERNET session, const std::string& url, const FetchSend& send,
                            const std::u16string& cookieLine) {
  std::u16string wide = Utf8ToUtf16(url);
  if (!send.post)
    if (std::optional<FetchResult> handled = FetchThroughHandler(wide, send, cookieLine)) return *handled;
  FollowSessionProxy(session);
  FetchResult result;
  HINTERNET connection = nullptr;
  FetchSend sent = send;
  sent.headers = UserAgentLine(send) + cookieLine + send.headers;
  HINTERNET request =
      send.post ? OpenPost(session, wide, sent, &connection)
                : InternetOpenUrlW(session, reinterpret_cast<LPCWSTR>(wide.c_str()),
                                   sent.headers.empty() ? nullptr : sent.headers.c_str(),
                                   static_cast<DWORD>(sent.headers.size()),
                                   INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0);
  if (!request) {
    result.error = GetLastError();
    if (result.error == 0) result.error = ERROR_INTERNET_CANNOT_CONNECT;
    if (connection) InternetCloseHandle(connection);
    return result;
  }
  DWORD status = 0;
  DWORD size = sizeof(status);
  if (HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
    result.status = status;
  } else {
    result.status = 200;  // an address without HTTP (a file) that answered
  }
  result.contentType = ContentType(request);
  result.headers = RawHeaders(request);
  char16_t answered[2048] = {};
  DWORD answeredSize = sizeof(answered);
  if (InternetQueryOptionW(request, INTERNET_OPTION_URL, answered, &answeredSize))
    result.finalUrl = Utf16ToUtf8(answered);
  char buffer[16384];
  DWORD read = 0;
  while (InternetReadFile(request, buffer, sizeof(buffer), &read) && read > 0) {
    result.body.append(buffer, read);
    if (Bounded(send, result)) break;
  }
  InternetCloseHandle(request);
  if (connection) InternetCloseHandle(connection);
  return result;
}

}  // namespace

FetchResult FetchUrl(HINTERNET session, const std::string& url, const FetchSend& send) {
  if (url.size() >= 5 && strncasecmp(url.c_str(), "file:", 5) == 0) return FetchFile(url);
  const bool cacheable = !send.post;
  if (cacheable && !send.reload)
    if (std::optional<FetchResult> cached = FreshCachedFetch(url)) return *cached;
  FetchResult result = FetchFromServer(session, url, send, CookieHeaderLine(url, send.firstParty));
  if (result.error == 0) KeepResponseCookies(url, send.firstParty, result.headers);
  if (result.finalUrl.empty()) result.finalUrl = url;
  // A cut body is not the answer, and a redirected one is another address's: the next fetch
  // asks the server again.
  if (cacheable && !result.cut && result.finalUrl == url) KeepFetched(url, result);
  return result;
}

}  // namespace tw::web
