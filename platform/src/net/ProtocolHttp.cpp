// The system's HTTP and HTTPS protocol classes: one request through WinINet, started whole
// inside Start/StartEx on the calling thread. The engine's IHttpNegotiate (through the sink's
// service provider) adds the request's headers, the User-Agent line among them; the body is then
// handed out by Read and the response headers by IWinInetHttpInfo.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "net/InternetHandles.h"
#include "platform/com/object.h"
#include "platform/net/protocol.h"
#include "platform/utf16.h"
#include "platform/web.h"

namespace {

// The session the protocol objects share; its agent goes out only where the engine adds none.
HINTERNET ProtocolSession() {
  // Opened once, even if several threads start requests together, and without the asynchronous
  // flag, so the WinINet calls below block until they are done.
  static HINTERNET session =
      InternetOpenW(u"Mozilla/5.0 (compatible; MSIE 10.0; Windows NT 6.1; Trident/6.0)", INTERNET_OPEN_TYPE_PRECONFIG,
                    nullptr, nullptr, 0);
  return session;
}

// QueryInterface returns a reference already counted, which Adopt takes over without adding one. A
// null object or a refused interface gives an empty reference, so callers test the result.
template <class T>
tw::ComRef<T> Ask(IUnknown* object, const IID& iid) {
  void* out = nullptr;
  if (!object || FAILED(object->QueryInterface(iid, &out))) return {};
  return tw::ComRef<T>::Adopt(static_cast<T*>(out));
}

// StartEx performs the whole transfer and reports to the sink before it returns. Read then drains
// body_ from memory, while QueryInfo and QueryOption need request_ still open. Abort closes the
// request but leaves the body readable; Terminate only lets go of the sink. No lock guards the
// members, so calls from several threads must not overlap.
class HttpProtocol final
    : public tw::ComObject<HttpProtocol,
                           tw::AlsoAnswers<IInternetProtocolEx, __uuidof(IInternetProtocol), __uuidof(IInternetProtocolRoot)>,
                           tw::AlsoAnswers<IWinInetHttpInfo, __uuidof(IWinInetInfo)>> {
 public:
  STDMETHODIMP Start(LPCWSTR url, IInternetProtocolSink* sink, IInternetBindInfo* bindInfo, DWORD flags,
                     HANDLE_PTR reserved) override {
    IUri* uri = nullptr;
    const HRESULT made = CreateUri(url, 0, 0, &uri);
    if (FAILED(made)) return made;
    const HRESULT result = StartEx(uri, sink, bindInfo, flags, reserved);
    uri->Release();
    return result;
  }
  // StartEx never hands work to another thread through the sink, so there is nothing to continue.
  STDMETHODIMP Continue(PROTOCOLDATA*) override { return S_OK; }
  STDMETHODIMP Abort(HRESULT, DWORD) override {
    Close();
    return S_OK;
  }
  STDMETHODIMP Terminate(DWORD) override {
    // Also breaks the reference cycle that arises if the sink holds this object.
    sink_.Reset();
    return S_OK;
  }
  STDMETHODIMP Suspend() override { return E_NOTIMPL; }
  STDMETHODIMP Resume() override { return E_NOTIMPL; }

  STDMETHODIMP Read(void* buffer, ULONG size, ULONG* read) override {
    if (!buffer && size) return E_POINTER;
    // position_ never passes the body's size, so the subtraction cannot wrap.
    const std::size_t count = std::min<std::size_t>(size, body_.size() - position_);
    if (count) std::memcpy(buffer, body_.data() + position_, count);
    position_ += count;
    if (read) *read = ULONG(count);
    // S_FALSE comes with the last bytes, not after them: of a 10-byte body, reads of 8 give 8 with
    // S_OK, then 2 with S_FALSE.
    return position_ < body_.size() ? S_OK : S_FALSE;
  }
  STDMETHODIMP Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  // The body stays in memory as long as the object lives, so locking has nothing to hold.
  STDMETHODIMP LockRequest(DWORD) override { return S_OK; }
  STDMETHODIMP UnlockRequest() override { return S_OK; }

  STDMETHODIMP StartEx(IUri* uri, IInternetProtocolSink* sink, IInternetBindInfo*, DWORD, HANDLE_PTR) override {
    if (!uri || !sink) return E_INVALIDARG;
    BSTR raw = nullptr;
    uri->GetRawUri(&raw);
    const std::u16string url = raw ? raw : u"";
    SysFreeString(raw);
    // Adopt adds no reference, so the one sink_ will release is taken here.
    sink->AddRef();
    sink_ = tw::ComRef<IInternetProtocolSink>::Adopt(sink);
    auto services = Ask<IServiceProvider>(sink, __uuidof(IServiceProvider));
    tw::ComRef<IHttpNegotiate> negotiate;
    void* object = nullptr;
    // Negotiation is optional: a sink that offers no IHttpNegotiate still gets its request,
    // without added headers.
    if (services && SUCCEEDED(services->QueryService(IID_IHttpNegotiate, IID_IHttpNegotiate, &object)))
      negotiate = tw::ComRef<IHttpNegotiate>::Adopt(static_cast<IHttpNegotiate*>(object));
    std::u16string headers;
    if (negotiate) {
      LPWSTR added = nullptr;
      negotiate->BeginningTransaction(url.c_str(), u"", 0, &added);
      // The string is allocated by the callee and freed here once copied; CoTaskMemFree accepts
      // null.
      if (added) headers = added;
      CoTaskMemFree(added);
    }
    sink->ReportProgress(BINDSTATUS_SENDINGREQUEST, url.c_str());
    tw::net::FollowSessionProxy(ProtocolSession());
    // Returns once the response headers are in, which is why the status can be queried straight
    // away. The flags make the request go to the server and leave no copy in the cache.
    request_ = InternetOpenUrlW(ProtocolSession(), url.c_str(), headers.empty() ? nullptr : headers.c_str(),
                                DWORD(headers.size()), INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0);
    if (!request_) {
      // Read before the sink is called, since anything it does may overwrite the thread's last
      // error. The sink gets this code, while the HRESULT is the same for every failed open.
      const DWORD error = GetLastError();
      sink->ReportResult(INET_E_CANNOT_CONNECT, error, u"");
      return INET_E_CANNOT_CONNECT;
    }
    // An HTTP error is not a failure here: a 404 reaches OnResponse as its status, and its body is
    // delivered like any other.
    DWORD status = 0, size = sizeof(status);
    HttpQueryInfoW(request_, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr);
    if (negotiate) {
      LPWSTR more = nullptr;
      negotiate->OnResponse(status, RawHeaders().c_str(), headers.c_str(), &more);
      // Headers offered for a repeated request are freed unused, as the request is sent once.
      CoTaskMemFree(more);
    }
    char chunk[16384];
    DWORD got = 0;
    while (InternetReadFile(request_, chunk, sizeof(chunk), &got) && got > 0) body_.append(chunk, got);
    const std::u16string type = ContentType();
    // Reported ahead of the data, so that the sink knows the type when it starts to read.
    if (!type.empty()) sink->ReportProgress(BINDSTATUS_MIMETYPEAVAILABLE, type.c_str());
    // First and last at once, because the whole body is already in body_; a sink may call Read
    // from inside this notification.
    sink->ReportData(BSCF_FIRSTDATANOTIFICATION | BSCF_LASTDATANOTIFICATION | BSCF_DATAFULLYAVAILABLE,
                     ULONG(body_.size()), ULONG(body_.size()));
    sink->ReportResult(S_OK, 0, u"");
    return S_OK;
  }

  STDMETHODIMP QueryOption(DWORD option, LPVOID buffer, DWORD* size) override {
    if (!request_) return E_UNEXPECTED;
    return InternetQueryOptionW(request_, option, buffer, size) ? S_OK : E_FAIL;
  }
  STDMETHODIMP QueryInfo(DWORD option, LPVOID buffer, DWORD* size, DWORD* flags, DWORD*) override;

 private:
  friend ComObject;
  ~HttpProtocol() override { Close(); }

  void Close() {
    if (request_) InternetCloseHandle(request_);
    // Cleared so that the destructor after an Abort does not close the handle twice, and later
    // queries get E_UNEXPECTED.
    request_ = nullptr;
  }
  // The whole text, however long: a page's raw headers with its cookies often pass 4 KB.
  std::u16string Header(DWORD option) {
    DWORD size = 0;
    // The call without a buffer is meant to fail and give the size; any other outcome, such as a
    // header the response lacks, yields an empty text.
    if (!request_ || HttpQueryInfoW(request_, option, nullptr, &size, nullptr) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER)
      return {};
    // Sizes are in bytes. A value of 9 characters asks for 20 with its terminator, so 11
    // characters are allotted; on success the size comes back as 18, without the terminator, and
    // the text is cut to 9.
    std::u16string text(size / sizeof(char16_t) + 1, u'\0');
    size = DWORD(text.size() * sizeof(char16_t));
    if (!HttpQueryInfoW(request_, option, text.data(), &size, nullptr)) return {};
    text.resize(size / sizeof(char16_t));
    return text;
  }
  std::u16string RawHeaders() { return Header(HTTP_QUERY_RAW_HEADERS_CRLF); }
  std::u16string ContentType() { return Header(HTTP_QUERY_CONTENT_TYPE); }

  tw::ComRef<IInternetProtocolSink> sink_;
  HINTERNET request_ = nullptr;
  std::string body_;
  // The offset in body_ of the next byte for Read.
  std::size_t position_ = 0;
};

STDMETHODIMP HttpProtocol::QueryInfo(DWORD option, LPVOID buffer, DWORD* size, DWORD* flags, DWORD*) {
  if (!request_) return E_UNEXPECTED;
  // A null buffer is allowed only with a size of 0, to ask for the length; the size check further
  // down then returns before anything is copied.
  if (!size || (!buffer && *size)) return E_INVALIDARG;
  // The mask drops the modifier bits before the attribute is compared. Numbers need no conversion
  // and go straight to the caller's buffer.
  if ((option & 0x0FFFFFFF) != HTTP_QUERY_CUSTOM && (option & HTTP_QUERY_FLAG_NUMBER)) {
    return HttpQueryInfoW(request_, option, buffer, size, flags) ? S_OK : S_FALSE;
  }
  // Texts as HttpQueryInfoA gives them: the custom header's name comes in the buffer in bytes.
  std::u16string wide(2048, u'\0');
  if ((option & 0x0FFFFFFF) == HTTP_QUERY_CUSTOM) {
    const std::string name(static_cast<const char*>(buffer), strnlen(static_cast<const char*>(buffer), *size));
    const std::u16string wideName = tw::Utf8ToUtf16(name);
    std::copy(wideName.begin(), wideName.end(), wide.begin());
  }
  DWORD bytes = DWORD((wide.size() - 1) * sizeof(char16_t));
  if (!HttpQueryInfoW(request_, option, wide.data(), &bytes, flags))
    return GetLastError() == ERROR_INSUFFICIENT_BUFFER ? HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER) : S_FALSE;
  const std::string text = tw::Utf16ToUtf8(wide.substr(0, bytes / sizeof(char16_t)));
  // Checked after conversion, since UTF-8 can take more bytes than there were characters. For a
  // text of 9 bytes a short buffer reports 10, with the terminator, but success reports 9.
  if (text.size() + 1 > *size) {
    *size = DWORD(text.size() + 1);
    return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  *size = DWORD(text.size());
  return S_OK;
}

HRESULT MakeHttpProtocol(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // The object cannot be made part of an outer one; the result pointer is already null by then.
  if (outer) return CLASS_E_NOAGGREGATION;
  auto protocol = HttpProtocol::Make();
  return protocol->QueryInterface(riid, object);
}

// Registered during static initialisation. One maker serves both classes, since the scheme in the
// address tells WinINet whether to use TLS.
const DWORD g_httpProtocolClass = tw::RegisterComClass(CLSID_HttpProtocol, &MakeHttpProtocol);
const DWORD g_httpsProtocolClass = tw::RegisterComClass(CLSID_HttpSProtocol, &MakeHttpProtocol);

}  // namespace
