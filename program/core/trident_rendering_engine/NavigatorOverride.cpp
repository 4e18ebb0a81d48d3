#include "NavigatorOverride.h"

#include <new>
#include <optional>

#include "CompatDocumentMode.h"
#include "CompatList.h"
#include "TridentUserAgentStore.h"
#include "core_library/RefHolder.h"
#include "platform/com.h"
#include "platform/kernel.h"
#include "platform/root.h"

namespace {

constexpr std::size_t kNavigatorEntry = 25;
constexpr std::size_t kClientInformationEntry = 63;

using NavigatorGetter = HRESULT (*)(IHTMLWindow2* window, IOmNavigator** navigator);

// Written once, by the first install, before any replacement can run; never reset.
NavigatorGetter g_savedNavigator = nullptr;
NavigatorGetter g_savedClientInformation = nullptr;
// The first install's option record, copied: the view that owns it may end long before the
// pages the patch serves. A reset of the platform lets it go (the patched table stays, with its
// saved getters).
std::optional<TridentBrowserOptions> g_options;

bool Rewrites(const TridentBrowserOptions* options) {
  return options && !options->displayCompatibilityMode && options->enableSwitchingIE7CompatibilityMode &&
         options->fixUserAgentIE7Compat;
}

std::u16string TextOf(BSTR text) { return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : u""; }

// The real navigator under a wrapper that rewrites the three texts a script reads through
// IDispatch (or IDispatchEx); the typed getters go through as they are. Its count is not
// interlocked: it lives on its page's thread.
class NavigatorWrapper final : public IOmNavigator, public IDispatchEx {
 public:
  NavigatorWrapper(IOmNavigator* navigator, std::u16string pageAddress)
      : navigator_(navigator), pageAddress_(std::move(pageAddress)) {
    void* extended = nullptr;
    if (SUCCEEDED(navigator_->QueryInterface(__uuidof(IDispatchEx), &extended)) && extended)
      extended_ = ComPtr<IDispatchEx>::Adopt(static_cast<IDispatchEx*>(extended));
  }

  STDMETHOD(QueryInterface)(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(IOmNavigator))
      *out = static_cast<IOmNavigator*>(this);
    else if (iid == __uuidof(IDispatchEx))
      *out = static_cast<IDispatchEx*>(this);
    else
      return E_NOINTERFACE;
    ++count_;
    return S_OK;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++count_; }
  STDMETHOD_(ULONG, Release)() override {
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }
  STDMETHOD(GetTypeInfoCount)(UINT* count) override { return navigator_->GetTypeInfoCount(count); }
  STDMETHOD(GetTypeInfo)(UINT index, LCID locale, ITypeInfo** info) override {
    return navigator_->GetTypeInfo(index, locale, info);
  }
  STDMETHOD(GetIDsOfNames)(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override {
    return navigator_->GetIDsOfNames(iid, names, count, locale, ids);
  }
  STDMETHOD(Invoke)(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* exception, UINT* argument) override {
    const HRESULT answer = navigator_->Invoke(id, iid, locale, flags, params, result, exception, argument);
    Rewrite(answer, id, result);
    return answer;
  }
  STDMETHOD(get_appCodeName)(BSTR* name) override { return navigator_->get_appCodeName(name); }
  STDMETHOD(get_appName)(BSTR* name) override { return navigator_->get_appName(name); }
  STDMETHOD(get_appVersion)(BSTR* version) override { return navigator_->get_appVersion(version); }
  STDMETHOD(get_userAgent)(BSTR* agent) override { return navigator_->get_userAgent(agent); }
  STDMETHOD(javaEnabled)(VARIANT_BOOL* enabled) override { return navigator_->javaEnabled(enabled); }
  STDMETHOD(taintEnabled)(VARIANT_BOOL* enabled) override { return navigator_->taintEnabled(enabled); }
  STDMETHOD(get_mimeTypes)(IDispatch** types) override { return navigator_->get_mimeTypes(types); }
  STDMETHOD(get_plugins)(IDispatch** plugins) override { return navigator_->get_plugins(plugins); }
  STDMETHOD(get_cookieEnabled)(VARIANT_BOOL* enabled) override { return navigator_->get_cookieEnabled(enabled); }
  STDMETHOD(get_opsProfile)(IDispatch** profile) override { return navigator_->get_opsProfile(profile); }
  STDMETHOD(toString)(BSTR* text) override { return navigator_->toString(text); }
  STDMETHOD(get_cpuClass)(BSTR* name) override { return navigator_->get_cpuClass(name); }
  STDMETHOD(get_systemLanguage)(BSTR* name) override { return navigator_->get_systemLanguage(name); }
  STDMETHOD(get_browserLanguage)(BSTR* name) override { return navigator_->get_browserLanguage(name); }
  STDMETHOD(get_userLanguage)(BSTR* name) override { return navigator_->get_userLanguage(name); }
  STDMETHOD(get_platform)(BSTR* name) override { return navigator_->get_platform(name); }
  STDMETHOD(get_appMinorVersion)(BSTR* version) override { return navigator_->get_appMinorVersion(version); }
  STDMETHOD(get_connectionSpeed)(LONG* speed) override { return navigator_->get_connectionSpeed(speed); }
  STDMETHOD(get_onLine)(VARIANT_BOOL* online) override { return navigator_->get_onLine(online); }
  STDMETHOD(get_userProfile)(IDispatch** profile) override { return navigator_->get_userProfile(profile); }

  STDMETHOD(GetDispID)(BSTR name, DWORD flags, DISPID* id) override {
    return extended_ ? extended_->GetDispID(name, flags, id) : E_FAIL;
  }
  STDMETHOD(InvokeEx)(DISPID id, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                      IServiceProvider* caller) override {
    if (!extended_) return E_FAIL;
    const HRESULT answer = extended_->InvokeEx(id, locale, flags, params, result, exception, caller);
    Rewrite(answer, id, result);
    return answer;
  }
  STDMETHOD(DeleteMemberByName)(BSTR name, DWORD flags) override {
    return extended_ ? extended_->DeleteMemberByName(name, flags) : E_FAIL;
  }
  STDMETHOD(DeleteMemberByDispID)(DISPID id) override { return extended_ ? extended_->DeleteMemberByDispID(id) : E_FAIL; }
  STDMETHOD(GetMemberProperties)(DISPID id, DWORD wanted, DWORD* properties) override {
    return extended_ ? extended_->GetMemberProperties(id, wanted, properties) : E_FAIL;
  }
  STDMETHOD(GetMemberName)(DISPID id, BSTR* name) override { return extended_ ? extended_->GetMemberName(id, name) : E_FAIL; }
  STDMETHOD(GetNextDispID)(DWORD flags, DISPID id, DISPID* next) override {
    return extended_ ? extended_->GetNextDispID(flags, id, next) : E_FAIL;
  }
  STDMETHOD(GetNameSpaceParent)(IUnknown** parent) override {
    return extended_ ? extended_->GetNameSpaceParent(parent) : E_FAIL;
  }

 private:
  ~NavigatorWrapper() = default;

  void Rewrite(HRESULT answer, DISPID id, VARIANT* result) const {
    if (FAILED(answer) || !result || result->vt != VT_BSTR || !result->bstrVal) return;
    const std::u16string answered = TextOf(result->bstrVal);
    const std::u16string text = RewriteNavigatorText(id, answered, GetThreadUserAgent(nullptr), pageAddress_, g_options ? &*g_options : nullptr);
    if (text == answered) return;
    BSTR replaced = SysAllocString(text.c_str());
    if (!replaced) return;
    SysFreeString(result->bstrVal);
    result->bstrVal = replaced;
  }

  ULONG count_ = 1;
  ComPtr<IOmNavigator> navigator_;
  ComPtr<IDispatchEx> extended_;
  std::u16string pageAddress_;
};

// The address of the window's document; the top window's under Internet Explorer 10 and later
// when `topUnderIe10` (a frame's navigator answers for the page around it).
HRESULT PageAddressOf(IHTMLWindow2* window, bool topUnderIe10, std::u16string* address) {
  ComPtr<IHTMLWindow2> top;
  if (topUnderIe10 && InstalledIe().AtLeast(10, 0)) {
    IHTMLWindow2* found = nullptr;
    if (SUCCEEDED(window->get_top(&found)) && found) top = ComPtr<IHTMLWindow2>::Adopt(found);
  }
  IHTMLDocument2* document = nullptr;
  HRESULT read = (top ? top.Get() : window)->get_document(&document);
  if (FAILED(read) || !document) return FAILED(read) ? read : E_FAIL;
  auto held = ComPtr<IHTMLDocument2>::Adopt(document);
  BSTR url = nullptr;
  read = held->get_URL(&url);
  if (FAILED(read)) return read;
  *address = TextOf(url);
  SysFreeString(url);
  return S_OK;
}

HRESULT WrappedNavigator(IHTMLWindow2* window, IOmNavigator** out, NavigatorGetter saved, bool topUnderIe10) {
  if (!out) return E_POINTER;
  *out = nullptr;
  std::u16string address;
  if (HRESULT read = PageAddressOf(window, topUnderIe10, &address); FAILED(read)) return read;
  IOmNavigator* navigator = nullptr;
  const HRESULT answer = saved(window, &navigator);
  if (FAILED(answer) || !navigator) return answer;
  auto real = ComPtr<IOmNavigator>::Adopt(navigator);
  *out = new (std::nothrow) NavigatorWrapper(real.Get(), std::move(address));
  return answer;
}

HRESULT NavigatorReplacement(IHTMLWindow2* window, IOmNavigator** out) {
  return WrappedNavigator(window, out, g_savedNavigator, true);
}
HRESULT ClientInformationReplacement(IHTMLWindow2* window, IOmNavigator** out) {
  return WrappedNavigator(window, out, g_savedClientInformation, false);
}

void Replace(void** entry, NavigatorGetter saved, NavigatorGetter replacement) {
  if (reinterpret_cast<NavigatorGetter>(*entry) != saved) return;
  void* value = reinterpret_cast<void*>(replacement);
  WriteProcessMemory(GetCurrentProcess(), entry, &value, sizeof(value), nullptr);
}

}  // namespace

std::u16string RewriteNavigatorText(DISPID id, const std::u16string& answered, const std::u16string& threadAgent,
                                    const std::u16string& pageAddress, const TridentBrowserOptions* options) {
  if (!Rewrites(options)) return answered;
  if (id != DISPID_NAVIGATOR_APPCODENAME && id != DISPID_NAVIGATOR_APPVERSION && id != DISPID_NAVIGATOR_USERAGENT)
    return answered;
  if (!threadAgent.empty()) {
    if (id == DISPID_NAVIGATOR_APPCODENAME) return threadAgent.substr(0, 7);
    if (id == DISPID_NAVIGATOR_APPVERSION) return threadAgent.size() > 8 ? threadAgent.substr(8) : u"";
    return threadAgent;
  }
  const InstalledIeVersion ie = InstalledIe();
  if (id == DISPID_NAVIGATOR_APPCODENAME || ie.major < 8) return answered;
  return RewriteMsieVersion(answered, CompatList::Instance().IsCompatibleUrl(pageAddress), ie);
}

void InstallNavigatorOverride(IHTMLWindow2* window, const TridentBrowserOptions* options) {
  static const bool resetRegistered = [] {
    tw::RegisterPlatformResetHandler([] { g_options.reset(); });
    return true;
  }();
  (void)resetRegistered;
  if (!window) return;
  void** table = *reinterpret_cast<void***>(window);
  if (!g_savedNavigator) g_savedNavigator = reinterpret_cast<NavigatorGetter>(table[kNavigatorEntry]);
  if (!g_savedClientInformation)
    g_savedClientInformation = reinterpret_cast<NavigatorGetter>(table[kClientInformationEntry]);
  if (!g_options && options) g_options = *options;
  Replace(&table[kNavigatorEntry], g_savedNavigator, NavigatorReplacement);
  Replace(&table[kClientInformationEntry], g_savedClientInformation, ClientInformationReplacement);
}

void InstallNavigatorOverrideFor(IWebBrowser2* control, const TridentBrowserOptions* options) {
  if (!control || !Rewrites(options)) return;
  IDispatch* dispatch = nullptr;
  if (FAILED(control->get_Document(&dispatch)) || !dispatch) return;
  auto held = ComPtr<IDispatch>::Adopt(dispatch);
  IHTMLDocument2* document = nullptr;
  if (FAILED(held->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document))) || !document) return;
  auto page = ComPtr<IHTMLDocument2>::Adopt(document);
  IHTMLWindow2* window = nullptr;
  if (FAILED(page->get_parentWindow(&window)) || !window) return;
  InstallNavigatorOverride(ComPtr<IHTMLWindow2>::Adopt(window).Get(), options);
}
