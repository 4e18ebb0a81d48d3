// The XMLHTTP request class: each send is one WinINet request on the object's own session,
// whose time-outs are those set through IServerXMLHTTPRequest.
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/object.h"
#include "platform/com/stream.h"
#include "platform/net/wininet.h"
#include "platform/net/xmlhttp.h"
#include "platform/utf16.h"

namespace {

std::u16string TextOf(BSTR text) { return text ? std::u16string(text, SysStringLen(text)) : std::u16string(); }

HRESULT AnswerText(const std::u16string& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocStringLen(text.data(), UINT(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT FromError(DWORD error) { return error == ERROR_INTERNET_OPERATION_CANCELLED ? E_ABORT : HRESULT_FROM_WIN32(error); }

// The stream's bytes from where it stands to its end.
bool ReadWhole(IStream* stream, std::string& bytes) {
  char chunk[65536];
  for (;;) {
    ULONG read = 0;
    const HRESULT hr = stream->Read(chunk, sizeof chunk, &read);
    if (FAILED(hr)) return false;
    bytes.append(chunk, read);
    if (read == 0 || hr == S_FALSE) return true;
  }
}

std::u16string DecodeBody(const std::string& body) {
  if (body.size() >= 2 && static_cast<unsigned char>(body[0]) == 0xFF && static_cast<unsigned char>(body[1]) == 0xFE) {
    std::u16string text((body.size() - 2) / 2, u'\0');
    std::memcpy(text.data(), body.data() + 2, text.size() * 2);
    return text;
  }
  if (body.size() >= 3 && body.compare(0, 3, "\xEF\xBB\xBF") == 0) return tw::Utf8ToUtf16(std::string_view(body).substr(3));
  return tw::Utf8ToUtf16(body);
}

class XmlHttpRequest final
    : public tw::ComObject<XmlHttpRequest, tw::AlsoAnswers<IServerXMLHTTPRequest, __uuidof(IXMLHTTPRequest), __uuidof(IDispatch)>> {
 public:
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

  STDMETHODIMP open(BSTR method, BSTR url, VARIANT async, VARIANT user, VARIANT password) override {
    if (async.vt == VT_BOOL && async.boolVal) return E_NOTIMPL;
    if (!method || !url || !SysStringLen(method) || !SysStringLen(url)) return E_INVALIDARG;
    CloseRequest();
    method_ = TextOf(method);
    url_ = TextOf(url);
    user_ = user.vt == VT_BSTR ? TextOf(user.bstrVal) : std::u16string();
    password_ = password.vt == VT_BSTR ? TextOf(password.bstrVal) : std::u16string();
    headers_.clear();
    body_.clear();
    status_ = 0;
    statusText_.clear();
    replied_ = false;
    SetState(1);
    return S_OK;
  }
  STDMETHODIMP setRequestHeader(BSTR header, BSTR value) override {
    if (state_ != 1 || !header || !SysStringLen(header)) return E_FAIL;
    headers_ += TextOf(header) + u": " + TextOf(value) + u"\r\n";
    return S_OK;
  }
  STDMETHODIMP getResponseHeader(BSTR header, BSTR* value) override {
    if (!value) return E_POINTER;
    *value = nullptr;
    if (!replied_ || !header) return E_FAIL;
    std::u16string text(256, u'\0');
    std::memcpy(text.data(), header, std::min<std::size_t>(SysStringLen(header), 255) * sizeof(char16_t));
    DWORD bytes = DWORD((text.size() - 1) * sizeof(char16_t));
    std::lock_guard<std::mutex> guard(lock_);
    if (!request_) return E_FAIL;
    if (!HttpQueryInfoW(request_, HTTP_QUERY_CUSTOM, text.data(), &bytes, nullptr)) {
      if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        AnswerText(u"", value);
        return S_FALSE;
      }
      text.assign(bytes / sizeof(char16_t) + 1, u'\0');
      std::memcpy(text.data(), header, std::min<std::size_t>(SysStringLen(header), text.size() - 1) * sizeof(char16_t));
      if (!HttpQueryInfoW(request_, HTTP_QUERY_CUSTOM, text.data(), &bytes, nullptr)) return S_FALSE;
    }
    return AnswerText(text.substr(0, bytes / sizeof(char16_t)), value);
  }
  STDMETHODIMP getAllResponseHeaders(BSTR* headers) override {
    if (!headers) return E_POINTER;
    *headers = nullptr;
    if (!replied_) return E_FAIL;
    return AnswerText(rawHeaders_, headers);
  }

  STDMETHODIMP send(VARIANT body) override;

  STDMETHODIMP abort() override {
    std::lock_guard<std::mutex> guard(lock_);
    aborted_ = true;
    if (request_) InternetCloseHandle(request_);
    request_ = nullptr;
    return S_OK;
  }
  STDMETHODIMP get_status(LONG* status) override {
    if (!status) return E_POINTER;
    *status = LONG(status_);
    return replied_ ? S_OK : E_FAIL;
  }
  STDMETHODIMP get_statusText(BSTR* status) override {
    if (!status) return E_POINTER;
    *status = nullptr;
    return replied_ ? AnswerText(statusText_, status) : E_FAIL;
  }
  STDMETHODIMP get_responseXML(IDispatch** body) override {
    if (body) *body = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP get_responseText(BSTR* body) override {
    if (!body) return E_POINTER;
    *body = nullptr;
    return state_ == 4 ? AnswerText(DecodeBody(body_), body) : E_PENDING;
  }
  STDMETHODIMP get_responseBody(VARIANT* body) override {
    if (body) VariantInit(body);
    return E_NOTIMPL;
  }
  STDMETHODIMP get_responseStream(VARIANT* body) override {
    if (!body) return E_POINTER;
    VariantInit(body);
    if (state_ != 4) return E_PENDING;
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) || !stream) return E_OUTOFMEMORY;
    ULONG written = 0;
    if (!body_.empty() && FAILED(stream->Write(body_.data(), ULONG(body_.size()), &written))) {
      stream->Release();
      return E_OUTOFMEMORY;
    }
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    body->vt = VT_UNKNOWN;
    body->punkVal = stream;
    return S_OK;
  }
  STDMETHODIMP get_readyState(LONG* state) override {
    if (!state) return E_POINTER;
    *state = state_;
    return S_OK;
  }
  STDMETHODIMP put_onreadystatechange(IDispatch* handler) override {
    if (handler) handler->AddRef();
    handler_ = tw::ComRef<IDispatch>::Adopt(handler);
    return S_OK;
  }
  STDMETHODIMP setTimeouts(LONG, LONG connectTimeout, LONG sendTimeout, LONG receiveTimeout) override {
    connectTimeout_ = connectTimeout;
    sendTimeout_ = sendTimeout;
    receiveTimeout_ = receiveTimeout;
    return S_OK;
  }

 private:
  friend ComObject;
  ~XmlHttpRequest() override {
    CloseRequest();
    if (connect_) InternetCloseHandle(connect_);
    if (session_) InternetCloseHandle(session_);
  }

  void SetState(LONG state) {
    state_ = state;
    if (!handler_) return;
    DISPPARAMS none{};
    handler_->AddRef();  // the handler may replace itself
    auto handler = tw::ComRef<IDispatch>::Adopt(handler_.Get());
    handler->Invoke(0, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr,
                    nullptr, nullptr);
  }
  void CloseRequest() {
    std::lock_guard<std::mutex> guard(lock_);
    if (request_) InternetCloseHandle(request_);
    request_ = nullptr;
  }
  void SetTimeout(DWORD option, LONG milliseconds) {
    if (milliseconds <= 0) return;
    DWORD value = DWORD(milliseconds);
    InternetSetOptionW(session_, option, &value, sizeof value);
  }
  HRESULT Transfer(const std::string& body);
  std::u16string Header(HINTERNET request, DWORD option);

  std::mutex lock_;  // request_ and aborted_, which abort reaches from other threads
  HINTERNET session_ = nullptr;
  HINTERNET connect_ = nullptr;
  HINTERNET request_ = nullptr;
  bool aborted_ = false;
  std::u16string method_, url_, user_, password_, headers_;
  std::string body_;
  DWORD status_ = 0;
  std::u16string statusText_, rawHeaders_;
  bool replied_ = false;
  LONG state_ = 0;
  LONG connectTimeout_ = 0, sendTimeout_ = 0, receiveTimeout_ = 0;
  tw::ComRef<IDispatch> handler_;
};

std::u16string XmlHttpRequest::Header(HINTERNET request, DWORD option) {
  DWORD size = 0;
  if (HttpQueryInfoW(request, option, nullptr, &size, nullptr) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
  std::u16string text(size / sizeof(char16_t) + 1, u'\0');
  size = DWORD(text.size() * sizeof(char16_t));
  if (!HttpQueryInfoW(request, option, text.data(), &size, nullptr)) return {};
  text.resize(size / sizeof(char16_t));
  return text;
}

STDMETHODIMP XmlHttpRequest::send(VARIANT body) {
  if (state_ != 1) return E_FAIL;
  std::string bytes;
  switch (body.vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_ERROR: break;
    case VT_BSTR: bytes = tw::Utf16ToUtf8(TextOf(body.bstrVal)); break;
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      IUnknown* unknown = body.vt == VT_UNKNOWN ? body.punkVal : body.pdispVal;
      IStream* stream = nullptr;
      if (!unknown || FAILED(unknown->QueryInterface(__uuidof(IStream), reinterpret_cast<void**>(&stream))) || !stream)
        return E_INVALIDARG;
      const bool read = ReadWhole(stream, bytes);
      stream->Release();
      if (!read) return E_FAIL;
      break;
    }
    default: return E_INVALIDARG;
  }
  const HRESULT result = Transfer(bytes);
  if (FAILED(result)) return result;
  replied_ = true;
  SetState(4);
  return S_OK;
}

HRESULT XmlHttpRequest::Transfer(const std::string& body) {
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  WCHAR host[1024] = {}, path[8192] = {}, extra[8192] = {};
  parts.lpszHostName = host;
  parts.dwHostNameLength = DWORD(std::size(host));
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = DWORD(std::size(path));
  parts.lpszExtraInfo = extra;
  parts.dwExtraInfoLength = DWORD(std::size(extra));
  if (!InternetCrackUrlW(url_.c_str(), DWORD(url_.size()), 0, &parts)) return FromError(GetLastError());
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)
    return HRESULT_FROM_WIN32(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
  if (!session_) {
    session_ = InternetOpenW(u"", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!session_) return FromError(GetLastError());
  }
  SetTimeout(INTERNET_OPTION_CONNECT_TIMEOUT, connectTimeout_);
  SetTimeout(INTERNET_OPTION_SEND_TIMEOUT, sendTimeout_);
  SetTimeout(INTERNET_OPTION_RECEIVE_TIMEOUT, receiveTimeout_);
  if (connect_) InternetCloseHandle(connect_);
  connect_ = InternetConnectW(session_, host, parts.nPort, user_.empty() ? nullptr : user_.c_str(),
                              password_.empty() ? nullptr : password_.c_str(), INTERNET_SERVICE_HTTP, 0, 0);
  if (!connect_) return FromError(GetLastError());
  const std::u16string object = std::u16string(path) + extra;
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
  if (parts.nScheme == INTERNET_SCHEME_HTTPS) flags |= INTERNET_FLAG_SECURE;
  HINTERNET request = HttpOpenRequestW(connect_, method_.c_str(), object.empty() ? u"/" : object.c_str(), nullptr,
                                       nullptr, nullptr, flags, 0);
  if (!request) return FromError(GetLastError());
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (aborted_) {
      aborted_ = false;
      InternetCloseHandle(request);
      return E_ABORT;
    }
    request_ = request;
  }
  auto failed = [this]() {
    const DWORD error = GetLastError();
    std::lock_guard<std::mutex> guard(lock_);
    const bool cancelled = aborted_ || !request_;
    aborted_ = false;
    return cancelled ? E_ABORT : FromError(error);
  };
  if (!HttpSendRequestW(request, headers_.empty() ? nullptr : headers_.c_str(), DWORD(headers_.size()),
                        body.empty() ? nullptr : const_cast<char*>(body.data()), DWORD(body.size())))
    return failed();
  DWORD status = 0, size = sizeof status;
  HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr);
  char chunk[65536];
  for (;;) {
    DWORD got = 0;
    if (!InternetReadFile(request, chunk, sizeof chunk, &got)) return failed();
    if (got == 0) break;
    body_.append(chunk, got);
  }
  status_ = status;
  statusText_ = Header(request, HTTP_QUERY_STATUS_TEXT);
  rawHeaders_ = Header(request, HTTP_QUERY_RAW_HEADERS_CRLF);
  return S_OK;
}

HRESULT MakeXmlHttpRequest(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  auto request = XmlHttpRequest::Make();
  return request->QueryInterface(riid, object);
}

const DWORD g_xmlHttpClass = tw::RegisterComClass(CLSID_XMLHTTP, &MakeXmlHttpRequest);

}  // namespace
