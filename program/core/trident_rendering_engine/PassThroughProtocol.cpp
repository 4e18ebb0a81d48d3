#include "PassThroughProtocol.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "CompatDocumentMode.h"
#include "CompatList.h"
#include "TridentNavigationListeners.h"
#include "TridentUserAgentStore.h"
#include "modules/searchbar/UserAgentNegotiator.h"
#include "platform/root.h"
#include "platform/web.h"

namespace {

constexpr DWORD kCustomHeaderQuery = 0xFFFF;

template <class T>
tw::ComRef<T> Share(T* object) {
  if (object) object->AddRef();
  return tw::ComRef<T>::Adopt(object);
}

template <class T>
ComPtr<T> Ask(IUnknown* object, const IID& iid) {
  ComPtr<T> answer;
  if (object) object->QueryInterface(iid, answer.PutVoid());
  return answer;
}

bool NamesCompatibleHeader(const void* buffer, const DWORD* size) {
  if (!buffer || !size) return false;
  static const char kName[] = "x-ua-compatible";
  const char* text = static_cast<const char*>(buffer);
  for (std::size_t i = 0; i < 15; ++i) {
    if (i >= *size) return false;
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != kName[i]) return false;
  }
  return *size == 15 || text[15] == 0;
}

// The engine's sink as the target sees it: reports go on to the engine's sink, and the
// negotiation of the request's headers goes through the user-agent rewrite.
class ProtocolSinkWrapper final
    : public tw::ComObject<ProtocolSinkWrapper, IInternetProtocolSink, IServiceProvider, IInternetBindInfo> {
 public:
  ProtocolSinkWrapper(IInternetProtocolSink* sink, bool compatible, bool fixUserAgent, NavigationListenerSet* listeners,
                      HeaderQueryRelay* relay)
      : sink_(sink), services_(Ask<IServiceProvider>(sink, __uuidof(IServiceProvider))),
        bindInfo_(Ask<IInternetBindInfo>(sink, __uuidof(IInternetBindInfo))), compatible_(compatible),
        fixUserAgent_(fixUserAgent), listeners_(Share(listeners)), relay_(Share(relay)) {}

  STDMETHODIMP Switch(PROTOCOLDATA* data) override { return sink_ ? sink_->Switch(data) : E_UNEXPECTED; }
  STDMETHODIMP ReportProgress(ULONG status, LPCWSTR text) override {
    if (!sink_) return E_UNEXPECTED;
    if (listeners_) listeners_->OnProgress(status, text);
    return sink_->ReportProgress(status, text);
  }
  STDMETHODIMP ReportData(DWORD flags, ULONG progress, ULONG maximum) override {
    if (!sink_) return E_UNEXPECTED;
    if (listeners_) listeners_->OnData(relay_.Get(), flags, progress, maximum);
    return sink_->ReportData(flags, progress, maximum);
  }
  STDMETHODIMP ReportResult(HRESULT result, DWORD error, LPCWSTR text) override {
    if (!sink_) return E_UNEXPECTED;
    if (listeners_) listeners_->OnResult(relay_.Get(), result, error, text);
    return sink_->ReportResult(result, error, text);
  }
  STDMETHODIMP GetBindInfo(DWORD* flags, BINDINFO* info) override {
    return bindInfo_ ? bindInfo_->GetBindInfo(flags, info) : E_UNEXPECTED;
  }
  STDMETHODIMP GetBindString(ULONG kind, LPWSTR* strings, ULONG count, ULONG* fetched) override {
    return bindInfo_ ? bindInfo_->GetBindString(kind, strings, count, fetched) : E_UNEXPECTED;
  }
  STDMETHODIMP QueryService(REFGUID service, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!services_) return E_NOINTERFACE;
    const HRESULT result = services_->QueryService(service, iid, object);
    if (FAILED(result) || !*object || service != IID_IHttpNegotiate || iid != IID_IHttpNegotiate) return result;
    auto negotiate = ComPtr<IHttpNegotiate>::Adopt(static_cast<IHttpNegotiate*>(*object));
    UserAgentHooks hooks;
    hooks.threadUserAgent = [] { return GetThreadUserAgent(nullptr); };
    hooks.patchMsieVersion = [](std::u16string& headers, bool toIe7) {
      headers = RewriteMsieVersion(headers, toIe7, InstalledIe());
    };
    ComPtr<IHttpNegotiate> wrapped = UserAgentNegotiator::Create(negotiate.Get(), compatible_, fixUserAgent_, std::move(hooks));
    *object = wrapped.Detach();
    return *object ? S_OK : E_OUTOFMEMORY;
  }

 private:
  friend ComObject;
  ~ProtocolSinkWrapper() override = default;

  ComPtr<IInternetProtocolSink> sink_;
  ComPtr<IServiceProvider> services_;
  ComPtr<IInternetBindInfo> bindInfo_;
  bool compatible_;
  bool fixUserAgent_;
  tw::ComRef<NavigationListenerSet> listeners_;
  tw::ComRef<HeaderQueryRelay> relay_;
};

class PassThroughProtocol final
    : public tw::ComObject<PassThroughProtocol, IPassThroughAttach,
                           tw::AlsoAnswers<IInternetProtocolEx, __uuidof(IInternetProtocol), __uuidof(IInternetProtocolRoot)>,
                           tw::AlsoAnswers<IWinInetHttpInfo, __uuidof(IWinInetInfo)>> {
 public:
  HRESULT STDMETHODCALLTYPE AttachTarget(IUnknown* target) override {
    if (!target) return E_POINTER;
    if (target_ || protocol_) return E_UNEXPECTED;
    ComPtr<IInternetProtocol> protocol;
    HRESULT result = target->QueryInterface(__uuidof(IInternetProtocol), protocol.PutVoid());
    if (FAILED(result)) return result;
    ComPtr<IInternetProtocolEx> protocolEx;
    result = target->QueryInterface(__uuidof(IInternetProtocolEx), protocolEx.PutVoid());
    if (FAILED(result)) return result;
    target_ = ComPtr<IUnknown>(target);
    protocol_ = std::move(protocol);
    protocolEx_ = std::move(protocolEx);
    listeners_ = NavigationListenerSet::Create();
    relay_ = HeaderQueryRelay::Make(static_cast<IWinInetHttpInfo*>(this));
    return S_OK;
  }

  STDMETHODIMP Start(LPCWSTR url, IInternetProtocolSink* sink, IInternetBindInfo* bindInfo, DWORD flags,
                     HANDLE_PTR reserved) override {
    if (!protocolEx_) return E_UNEXPECTED;
    IUri* uri = nullptr;
    const HRESULT made = CreateUri(url, 0, 0, &uri);
    if (FAILED(made)) return protocol_->Start(url, sink, bindInfo, flags, reserved);
    const HRESULT result = StartEx(uri, sink, bindInfo, flags, reserved);
    uri->Release();
    return result;
  }
  STDMETHODIMP Continue(PROTOCOLDATA* data) override { return protocol_ ? protocol_->Continue(data) : E_UNEXPECTED; }
  STDMETHODIMP Abort(HRESULT reason, DWORD options) override {
    return protocol_ ? protocol_->Abort(reason, options) : E_UNEXPECTED;
  }
  STDMETHODIMP Terminate(DWORD options) override {
    if (!protocol_) return E_UNEXPECTED;
    if (listeners_) listeners_->OnTerminate();
    return protocol_->Terminate(options);
  }
  STDMETHODIMP Suspend() override { return protocol_ ? protocol_->Suspend() : E_UNEXPECTED; }
  STDMETHODIMP Resume() override { return protocol_ ? protocol_->Resume() : E_UNEXPECTED; }
  STDMETHODIMP Read(void* buffer, ULONG size, ULONG* read) override;
  STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    return protocol_ ? protocol_->Seek(move, origin, position) : E_UNEXPECTED;
  }
  STDMETHODIMP LockRequest(DWORD options) override { return protocol_ ? protocol_->LockRequest(options) : E_UNEXPECTED; }
  STDMETHODIMP UnlockRequest() override {
    if (!protocol_) return E_UNEXPECTED;
    try {
      return protocol_->UnlockRequest();
    } catch (...) {
      return E_UNEXPECTED;
    }
  }
  STDMETHODIMP StartEx(IUri* uri, IInternetProtocolSink* sink, IInternetBindInfo* bindInfo, DWORD flags,
                       HANDLE_PTR reserved) override;

  STDMETHODIMP QueryOption(DWORD option, LPVOID buffer, DWORD* size) override {
    ComPtr<IWinInetHttpInfo> info = TargetHttpInfo();
    return info ? info->QueryOption(option, buffer, size) : E_UNEXPECTED;
  }
  STDMETHODIMP QueryInfo(DWORD option, LPVOID buffer, DWORD* size, DWORD* flags, DWORD* reserved) override;

 private:
  friend ComObject;
  // Listeners may keep the relay past the request.
  ~PassThroughProtocol() override {
    if (relay_) relay_->Detach();
  }

  ComPtr<IWinInetHttpInfo> TargetHttpInfo() const { return Ask<IWinInetHttpInfo>(target_.Get(), __uuidof(IWinInetHttpInfo)); }

  ComPtr<IUnknown> target_;
  ComPtr<IInternetProtocol> protocol_;
  ComPtr<IInternetProtocolEx> protocolEx_;
  tw::ComRef<NavigationListenerSet> listeners_;
  tw::ComRef<HeaderQueryRelay> relay_;
  bool compatible_ = false;
};

STDMETHODIMP PassThroughProtocol::StartEx(IUri* uri, IInternetProtocolSink* sink, IInternetBindInfo* bindInfo,
                                          DWORD flags, HANDLE_PTR reserved) {
  if (!protocolEx_) return E_UNEXPECTED;
  BSTR raw = nullptr;
  if (uri) uri->GetRawUri(&raw);
  const std::u16string address = raw ? raw : u"";
  SysFreeString(raw);
  CompatList& list = CompatList::Instance();
  compatible_ = list.IsCompatibleUrl(address);
  const bool wrap = list.SwitchingFlag() || HasNavigationListenerSources();
  listeners_->OnBeginRequestEx(relay_.Get(), address.c_str());
  if (!wrap) return protocolEx_->StartEx(uri, sink, bindInfo, flags, reserved);
  auto wrapper = ProtocolSinkWrapper::Make(sink, compatible_, list.FixUserAgentFlag(), listeners_.Get(), relay_.Get());
  return protocolEx_->StartEx(uri, wrapper.Get(), bindInfo, flags, reserved);
}

STDMETHODIMP PassThroughProtocol::Read(void* buffer, ULONG size, ULONG* read) {
  if (!protocol_) return E_UNEXPECTED;
  ULONG count = 0;
  const HRESULT result = protocol_->Read(buffer, size, &count);
  if (read) *read = count;
  // A page's own meta tag would override the list's choice of document mode.
  if (!compatible_ && buffer && count && InstalledIe().AtLeast(10, 0))
    StripCompatibleMetaTag(static_cast<char*>(buffer), std::min<std::size_t>(count, size));
  return result;
}

STDMETHODIMP PassThroughProtocol::QueryInfo(DWORD option, LPVOID buffer, DWORD* size, DWORD* flags, DWORD* reserved) {
  ComPtr<IWinInetHttpInfo> info = TargetHttpInfo();
  if (!info) return E_UNEXPECTED;
  if (!CompatList::Instance().SwitchingFlag() || (option & 0x07FFFFFF) != kCustomHeaderQuery ||
      !NamesCompatibleHeader(buffer, size))
    return info->QueryInfo(option, buffer, size, flags, reserved);
  std::optional<std::string> own;
  if (!compatible_) {
    char answer[256] = {};
    std::memcpy(answer, buffer, 15);
    DWORD length = sizeof(answer) - 1;
    const HRESULT asked = info->QueryInfo(option, answer, &length, flags, reserved);
    if (asked == S_OK) own = std::string(answer, std::min<DWORD>(length, sizeof(answer) - 1));
  }
  const std::string value = ChooseCompatibleHeaderValue(compatible_, own, InstalledIe());
  // A buffer that cannot hold the answer and its zero is told the size it needs.
  if (*size < value.size() + 1) {
    *size = DWORD(value.size() + 1);
    return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(buffer, value.c_str(), value.size() + 1);
  *size = DWORD(value.size());
  return S_OK;
}

// One scheme's factory: the wrapped protocol's factory, held locked while it is held.
class PassThroughFactory final : public tw::ComObject<PassThroughFactory, IClassFactory> {
 public:
  explicit PassThroughFactory(ComPtr<IClassFactory> wrapped) : wrapped_(std::move(wrapped)) {
    if (wrapped_) wrapped_->LockServer(TRUE);
  }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Nothing here aggregates the handler, and an aggregated object would need an inner
    // IUnknown of its own.
    if (outer) return CLASS_E_NOAGGREGATION;
    ComPtr<IClassFactory> wrapped;
    {
      std::lock_guard hold(lock_);
      wrapped = wrapped_;
    }
    if (!wrapped) return E_UNEXPECTED;
    UnknownPtr target;
    HRESULT result = wrapped->CreateInstance(nullptr, IID_IUnknown, target.PutVoid());
    if (FAILED(result)) return result;
    auto protocol = ComPtr<IInternetProtocolEx>::Adopt(CreatePassThroughProtocol());
    ComPtr<IPassThroughAttach> attach = Ask<IPassThroughAttach>(protocol.Get(), __uuidof(IPassThroughAttach));
    if (!attach) return E_OUTOFMEMORY;
    result = attach->AttachTarget(target.Get());
    if (FAILED(result)) return result;
    return protocol->QueryInterface(iid, object);
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

 private:
  friend ComObject;
  ~PassThroughFactory() override {
    if (wrapped_) wrapped_->LockServer(FALSE);
  }

  std::mutex lock_;
  ComPtr<IClassFactory> wrapped_;
};

bool g_registered = false;

}  // namespace

IInternetProtocolEx* CreatePassThroughProtocol() {
  auto protocol = PassThroughProtocol::Make();
  IInternetProtocolEx* answer = nullptr;
  protocol->QueryInterface(__uuidof(IInternetProtocolEx), reinterpret_cast<void**>(&answer));
  return answer;
}

IClassFactory* CreatePassThroughFactory(REFCLSID wrapped) {
  ComPtr<IClassFactory> factory;
  if (FAILED(CoGetClassObject(wrapped, CLSCTX_ALL, nullptr, IID_IClassFactory, factory.PutVoid())) || !factory)
    return nullptr;
  return PassThroughFactory::Make(std::move(factory)).Detach();
}

void RegisterIe7ProtocolHandlers() {
  static const bool resetRegistered = [] {
    tw::RegisterPlatformResetHandler([] { g_registered = false; });
    return true;
  }();
  (void)resetRegistered;
  if (g_registered) return;
  g_registered = true;
  IInternetSession* session = nullptr;
  if (FAILED(CoInternetGetSession(0, &session, 0)) || !session) return;
  for (auto [clsid, scheme] : {std::pair{CLSID_HttpProtocol, u"http"}, std::pair{CLSID_HttpSProtocol, u"https"}}) {
    IClassFactory* factory = CreatePassThroughFactory(clsid);
    if (!factory) continue;
    session->RegisterNameSpace(factory, CLSID_NULL, scheme, 0, nullptr, 0);
    factory->Release();
  }
  session->Release();
}
