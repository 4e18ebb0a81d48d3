// The page's settings: navigation lock, auto-refresh, download control, zone, work offline,
// encoding, zoom, the user agent and the property bag with the names the host's wrapper uses.
#include <algorithm>

#include "IEBrowserSettings.h"
#include "TridentBrowser.h"
#include "TridentPageTabs.h"
#include "base/LegacyBrowserHelpers.h"
#include "core_library/StringEncoding.h"
#include "ombrixlib/YIEventSinks.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/net/zones.h"
#include "platform/net/wininet.h"
#include "platform/utf16.h"

namespace {

// SetZoom clamps to these bounds before it stores or sends a percentage: 5 becomes 20 and 5000
// becomes 1000.
constexpr int kLeastZoom = 20;
constexpr int kMostZoom = 1000;

// Adopt takes over the reference from CreateInstance instead of adding one. The result is null
// when no value could be created, so a caller that detaches it may hand out null.
ComPtr<YIValue> IntValue(int number) {
  ComPtr<YIValue> value = ComPtr<YIValue>::Adopt(YValue::CreateInstance());
  if (value) value->SetInt(number);
  return value;
}

ComPtr<YIValue> BoolValue(bool flag) {
  ComPtr<YIValue> value = ComPtr<YIValue>::Adopt(YValue::CreateInstance());
  if (value) value->SetBool(flag);
  return value;
}

// The text an interface value carries: an old-interface value, or a core string or variant.
std::u16string InterfaceText(IUnknown* object) {
  if (!object) return {};
  // The old value interface is asked first; the core string and the variant are tried only when
  // the object does not answer it.
  if (auto value = UnknownPtr(object).As<YIValue>()) return ValueText(value.Get());
  if (auto text = UnknownPtr(object).As<YzIString>()) return GetStdStringFromInterface(text.Get(), u"");
  auto variant = UnknownPtr(object).As<YzIVariant>();
  bool isText = false;
  LPCWSTR chars = nullptr;
  // A variant counts as text only when both calls succeed and the pointer is set; building a
  // string from a null pointer would be undefined.
  if (variant && SUCCEEDED(variant->IsString(&isText)) && isText && SUCCEEDED(variant->GetString(&chars)) && chars)
    return chars;
  return {};
}

bool Named(const WCHAR* name, const char16_t* expected) { return tw::WideCompareNoCase(name, expected) == 0; }

}  // namespace

void TridentBrowser::SetNavigationLock(bool lock, bool persistent) {
  // The tab controller keeps the lock with the tab: 2 locked for good, 4 for now, 1 unlocked.
  ComPtr<YzITab> tab = FindTabOfPage(this);
  // A page that sits in no tab has no controller to tell, yet the flags below are still written.
  ComPtr<YzITabController> controller = tab ? GetTabController() : ComPtr<YzITabController>();
  if (controller) controller->SetNavigationLock(tab.Get(), lock ? (persistent ? 2 : 4) : 1);
  // One call writes one of the two flags and leaves the other alone. For example, lock true with
  // persistent false sends 4 and sets lockedTemporary_ only.
  if (persistent) {
    lockedPersistent_ = lock;
  } else {
    lockedTemporary_ = lock;
  }
}

// Reads the lasting lock back from the tab controller. The flag is cleared first, so a missing
// tab, a missing controller or a failed question all end as unlocked. lockedTemporary_ is not
// touched.
bool TridentBrowser::UpdateNavigationLock() {
  lockedPersistent_ = false;
  ComPtr<YzITab> tab = FindTabOfPage(this);
  ComPtr<YzITabController> controller = tab ? GetTabController() : ComPtr<YzITabController>();
  // The answers are compared with S_OK because S_FALSE, a plain no, would pass a SUCCEEDED test.
  if (controller && controller->IsNavigationLocked(tab.Get()) == S_OK)
    lockedPersistent_ = controller->CheckNavigationLock(tab.Get(), 0x10000) == S_OK;
  return lockedPersistent_;
}

void TridentBrowser::SetAutoRefresh(int seconds) {
  // Without a usable view the whole request is dropped, and autoRefreshSeconds_ keeps its old
  // value.
  if (!ViewUsable()) return;
  // A running timer is stopped first so that the new interval replaces it; 0 seconds therefore
  // means stop only.
  if (view_->RefreshTimerRunning()) view_->StopRefreshTimer();
  if (seconds != 0) view_->StartRefreshTimer(seconds);
  autoRefreshSeconds_ = seconds;
}

void TridentBrowser::SetSecurityFlags(int flags, int applyValue) {
  isBlank_ = false;
  securityFlags_ = DWORD(flags);
  const DWORD control = DownloadControlFor(securityFlags_, false);
  // The flags are already stored at this point, so a call made before the view exists still leaves
  // its mark in securityFlags_.
  if (!view_) return;
  // Until there is a browser control the view only keeps the value; once there is one, the value
  // is applied to it along with applyValue.
  if (!webBrowser_) {
    view_->SetDownloadControl(control);
    return;
  }
  if (ViewUsable()) view_->ApplyDownloadControl(control, applyValue);
}

// The page's own zone numbers: Internet 0, local intranet 1, trusted 2, restricted 3, local
// machine 4; whatever the security manager cannot answer counts as the Internet.
int TridentBrowser::GetZone() {
  if (closing_ || !ViewUsable()) return 0;
  const std::u16string address = CurrentUri();
  IInternetSecurityManager* manager = nullptr;
  if (address.empty() || FAILED(CoInternetCreateSecurityManager(nullptr, &manager, 0)) || !manager) return 0;
  DWORD zone = URLZONE_INTERNET;
  const HRESULT mapped = manager->MapUrlToZone(reinterpret_cast<LPCWSTR>(address.c_str()), &zone, 0);
  // Released before the result is tested, so that the failure return below does not leak the
  // manager.
  manager->Release();
  if (FAILED(mapped)) return 0;
  // The system numbers its zones differently: local machine is 0 there and becomes 4 here, while
  // Internet is 3 there and becomes 0 here. Returning the system's number unchanged would mix them
  // up.
  switch (zone) {
    case URLZONE_INTRANET: return 1;
    case URLZONE_TRUSTED: return 2;
    case URLZONE_UNTRUSTED: return 3;
    case URLZONE_LOCAL_MACHINE: return 4;
    default: return 0;
  }
}

// The null handle ties the option to no single session, so the switch reaches beyond this page.
// ISO_FORCE_DISCONNECTED also aborts requests that are still under way.
void TridentBrowser::SetWorkOffline(bool offline) {
  INTERNET_CONNECTED_INFO info{};
  info.dwConnectedState = offline ? INTERNET_STATE_DISCONNECTED_BY_USER : INTERNET_STATE_CONNECTED;
  info.dwFlags = offline ? ISO_FORCE_DISCONNECTED : 0;
  InternetSetOptionW(nullptr, INTERNET_OPTION_CONNECTED_STATE, &info, sizeof(info));
}

bool TridentBrowser::IsWorkOffline() {
  INTERNET_CONNECTED_INFO info{};
  DWORD size = sizeof(info);
  // A failed query counts as being on line.
  if (!InternetQueryOptionW(nullptr, INTERNET_OPTION_CONNECTED_STATE, &info, &size)) return false;
  // The state is a set of bits, so the one bit is tested rather than the whole value compared.
  return info.dwConnectedState & INTERNET_STATE_DISCONNECTED_BY_USER;
}

// The document's character set, which the control reads the page again in.
void TridentBrowser::ApplyEncoding(const std::u16string& name) {
  // With no usable view or no document nothing is applied and no error is reported; the callers
  // have stored their name by then.
  ComPtr<IHTMLDocument2> document = ViewUsable() ? Document() : ComPtr<IHTMLDocument2>();
  if (!document) return;
  // put_charset takes an input string that stays the caller's, so it is freed here after the call.
  BSTR charset = SysAllocStringLen(name.data(), UINT(name.size()));
  document->put_charset(charset);
  SysFreeString(charset);
}

// The name kept for GetEncodingName and the one given to the document differ here: the first is a
// label, the second the character set that makes the control detect the encoding.
void TridentBrowser::SetDefaultEncoding() {
  isBlank_ = false;
  encodingName_ = u"(default)";
  ApplyEncoding(u"_autodetect");
}

// Records the label only; the document keeps the character set it has.
void TridentBrowser::DisableEncoding() {
  isBlank_ = false;
  encodingName_ = u"(disabled)";
}

void TridentBrowser::SetEncodingName(const WCHAR* name) {
  isBlank_ = false;
  encodingName_ = name ? name : u"";
  ApplyEncoding(encodingName_);
}

// The caller receives its own copy, so later changes of encodingName_ do not reach it.
void TridentBrowser::GetEncodingName(WCHAR** name) {
  if (name) *name = CopyStringToYyxAlloc(encodingName_);
}

// Without reload only the name is recorded. With it, the character set is applied first and the
// refresh follows.
void TridentBrowser::SetEncoding(const WCHAR* name, bool reload) {
  isBlank_ = false;
  encodingName_ = name ? name : u"";
  if (!reload) return;
  // The word auto, in upper or lower case, is translated for the document only; encodingName_
  // keeps the text as it was given.
  ApplyEncoding(tw::WideCompareNoCase(encodingName_, u"auto") == 0 ? u"_autodetect" : encodingName_);
  if (ViewUsable() && webBrowser_) {
    VARIANT level;
    VariantInit(&level);
    level.vt = VT_I4;
    level.lVal = 1;  // REFRESH_IFEXPIRED
    webBrowser_->Refresh2(&level);
  }
}

void TridentBrowser::SetZoom(int percent, bool apply) {
  isBlank_ = false;
  zoomPercent_ = std::clamp(percent, kLeastZoom, kMostZoom);
  if (!apply) return;
  // Optical zoom is a command of Internet Explorer 7 and later, so older controls are not asked.
  if (ViewUsable() && webBrowser_ && ieVersion_ >= 7) {
    VARIANT in, out;
    VariantInit(&in);
    VariantInit(&out);
    in.vt = VT_I4;
    in.lVal = zoomPercent_;
    // The control may settle on another percentage and report it, and that answer then replaces
    // the requested one. The type test matters because out stays empty when the control writes
    // nothing.
    if (SUCCEEDED(webBrowser_->ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &in, &out)) &&
        out.vt == VT_I4)
      zoomPercent_ = out.lVal;
    VariantClear(&out);
  }
  // Listeners hear the stored value even when the control could not be asked, but nothing when
  // apply is false.
  TellPageSettingsListeners(0, zoomPercent_);
}

// The plug-ins that follow a page's zoom.
void TridentBrowser::TellPageSettingsListeners(int, int value) {
  YIClient* client = YyxGetClient();
  ComPtr<YIEventManager> sinks;
  if (!client || !client->GetModuleInterface(__uuidof(YIEventManager), sinks.PutVoid()) || !sinks) return;
  const int count = sinks->GetSinkCount(__uuidof(YIBrowserViewEventSink));
  for (int i = 0; i < count; ++i) {
    // The sink's reference is adopted and so released at the end of each round. Sinks that do not
    // offer the view interface are passed over.
    ComPtr<YIEventSink> sink = ComPtr<YIEventSink>::Adopt(sinks->GetSink(__uuidof(YIBrowserViewEventSink), i));
    if (ComPtr<YIBrowserViewEventSink> listener = sink.As<YIBrowserViewEventSink>())
      listener->OnZoomChange(this, value);
  }
}

// The page data's security setting of the tab's address needs the page's tab, which the page
// does not know yet: the stored flags stay.
void TridentBrowser::ReapplyStoredSecurity() {}

// Answers computed names first and the property bag last. Values made here are detached, so the
// caller owns the reference and must release it; null means there is no answer.
YIValue* TridentBrowser::GetValue(const WCHAR* name) {
  if (!name) return nullptr;
  // Answered before the bag is reached, so a value stored under this name is not returned.
  if (Named(name, u"IsIE7CompatibleBrowse")) return nullptr;
  if (Named(name, u"__busy")) {
    VARIANT_BOOL busy = VARIANT_FALSE;
    if (!webBrowser_ || FAILED(webBrowser_->get_Busy(&busy))) return nullptr;
    return BoolValue(busy != VARIANT_FALSE).Detach();
  }
  if (Named(name, u"scroll-pos-x") || Named(name, u"scroll-pos-y") || Named(name, u"scroll-width") ||
      Named(name, u"scroll-height")) {
    ComPtr<IHTMLDocument2> document = Document();
    ComPtr<IHTMLElement> body;
    // A page without a body gives null, not a zero size.
    if (!document || FAILED(document->get_body(body.Put())) || !body) return nullptr;
    LONG number = 0;
    if (Named(name, u"scroll-width")) body->get_offsetWidth(&number);
    if (Named(name, u"scroll-height")) body->get_offsetHeight(&number);
    return IntValue(number).Detach();
  }
  if (Named(name, u"find-text")) return MakeTextValue(findText_).Detach();
  return properties_.GetProperty(name);
}

void TridentBrowser::SetValue(const WCHAR* name, YIValue* value) {
  if (!name) return;
  const int kind = value ? value->GetValueType() : YVALUE_NONE;
  // These names are special only when they carry an interface value. The same name with a number
  // or plain text falls through to the property bag.
  if (kind == YVALUE_UNKNOWN) {
    if (Named(name, u"__back-history")) return void(pendingBackHistory_ = ComPtr<YIValue>(value));
    if (Named(name, u"__forward-history")) return void(pendingForwardHistory_ = ComPtr<YIValue>(value));
    if (Named(name, u"uri")) return void(pendingUri_ = ComPtr<YIValue>(value));
    if (Named(name, u"title")) return void(pendingTitle_ = ComPtr<YIValue>(value));
    if (Named(name, u"init-user-agent-id")) {
      // The host hands the id over as a text object inside the interface value.
      pendingUserAgentId_ = InterfaceText(UnknownPtr::Adopt(value->GetUnknown()).Get());
      return;
    }
  }
  // A plain text id takes effect at once, whereas init-user-agent-id above is only kept as
  // pending.
  if (kind == YVALUE_STRING && Named(name, u"user-agent-id")) return SetUserAgent(ValueText(value), true);
  properties_.SetProperty(name, value);
}

void TridentBrowser::SetUserAgent(const std::u16string& id, bool notify) {
  std::optional<std::u16string> agent = userAgentById_ ? userAgentById_(id) : std::nullopt;
  const std::u16string text = agent.value_or(u"");
  // An id for which no agent text is found is forgotten, so a non-empty userAgentId_ stands for an
  // agent that was found. The view is still given the empty text.
  userAgentId_ = text.empty() ? std::u16string() : id;
  if (ViewUsable()) view_->SetUserAgent(text, notify);
}
