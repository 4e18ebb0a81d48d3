/*
 * Turns the WebBrowser control's numbered events into the client's terms: Dispatch unpacks the
 * arguments, and a handler updates the BrowserView and its page fields, tells the legacy sinks and
 * may fire an event through EventService. navigationCounter_ and counterFlag_ decide when a load
 * starts and ends, while loadState goes to 0, 1 and 2 in NavigationStart, Navigated and
 * LoadFinished. The handlers for a navigation and for a new window also decide, and Dispatch
 * carries their answer back through by-reference arguments. Shared by all views are the set of
 * live views and the last click time, each under its own lock.
 */
#include "TridentDocumentEvents.h"

#include <mutex>
#include <unordered_set>

#include "ClientInstaller.h"
#include "NavigatorOverride.h"
#include "TridentHostPolicies.h"
#include "VideoPlayerCache.h"
#include "base/LegacyBrowserHelpers.h"
#include "base/LegacyEventSinks.h"
#include "base/LegacyHelpers.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzITabModel.h"
#include "platform/utf16.h"

namespace {

// --- process-wide state ---

struct LiveViews {
  std::mutex lock;
  std::unordered_set<BrowserView*> views{8};
};

// Made on first use, which the language guards against two threads at once, and never deleted, so
// no destructor at process exit takes the set from a thread still calling in.
LiveViews& Views() {
  static LiveViews* views = new LiveViews;
  return *views;
}

struct ClickTime {
  std::mutex lock;
  // Zero is also what navigations and new windows write back, so "no click yet" and "click
  // forgotten" read the same.
  DWORD tick = 0;
};

ClickTime& Click() {
  static ClickTime* click = new ClickTime;
  return *click;
}

// --- the event's arguments ---

// Positional argument `index` in declaration order (they come last first); null past the end.
VARIANTARG* Arg(DISPPARAMS* params, UINT index) {
  // The test also keeps the unsigned subtraction below from wrapping round.
  if (!params || index >= params->cArgs) return nullptr;
  // With the seven arguments of BeforeNavigate2, index 0 is rgvarg[6] and index 6 is rgvarg[0].
  return &params->rgvarg[params->cArgs - 1 - index];
}

// The value behind a by-reference VARIANT argument.
const VARIANT* Value(const VARIANTARG* arg) {
  if (!arg) return nullptr;
  if (arg->vt == (VT_VARIANT | VT_BYREF)) return arg->pvarVal;
  return arg;
}

// Takes a string held directly or by reference; a missing argument, another type or a null BSTR
// gives empty text. The copy goes by the terminating zero, so anything after an embedded zero is
// dropped.
std::u16string TextOf(const VARIANTARG* arg) {
  const VARIANT* value = Value(arg);
  if (!value) return {};
  BSTR text = value->vt == VT_BSTR ? value->bstrVal : value->vt == (VT_BSTR | VT_BYREF) ? *value->pbstrVal : nullptr;
  return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}

// Reads only the integer types listed and converts nothing: a string or a double gives 0, as a
// missing argument does. VARIANT_TRUE comes out as -1, so test a flag against 0, not against 1.
LONG LongOf(const VARIANTARG* arg) {
  const VARIANT* value = Value(arg);
  if (!value) return 0;
  switch (value->vt) {
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT: return value->lVal;
    case VT_I2:
    case VT_BOOL: return value->iVal;
    case VT_I4 | VT_BYREF: return *value->plVal;
    default: return 0;
  }
}

// The pointer is borrowed from the event's arguments, without a reference of its own; whoever
// keeps it beyond the event must add one.
IDispatch* DispatchOf(const VARIANTARG* arg) {
  const VARIANT* value = Value(arg);
  if (!value) return nullptr;
  if (value->vt == VT_DISPATCH || value->vt == VT_UNKNOWN) return value->pdispVal;
  return nullptr;
}

// Points into the caller's own variable, so writing through it answers the event. Null for every
// type but a by-reference bool, hence the test before each write.
VARIANT_BOOL* BoolRefOf(VARIANTARG* arg) { return arg && arg->vt == (VT_BOOL | VT_BYREF) ? arg->pboolVal : nullptr; }

// Copies a one-dimensional array, such as the post data of a navigation, as raw bytes; no array or
// an empty one gives an empty string.
std::string BytesOf(const VARIANTARG* arg) {
  const VARIANT* value = Value(arg);
  if (!value || (value->vt & VT_ARRAY) == 0 || !value->parray) return {};
  LONG lower = 0;
  // The starting bounds describe an empty array, so bounds that cannot be read end in the `upper <
  // lower` exit.
  LONG upper = -1;
  SafeArrayGetLBound(value->parray, 1, &lower);
  SafeArrayGetUBound(value->parray, 1, &upper);
  void* data = nullptr;
  if (upper < lower || FAILED(SafeArrayAccessData(value->parray, &data))) return {};
  // Both bounds are inclusive: 0 to 9 makes ten. The count is taken as bytes, so the array's
  // elements must be one byte wide.
  std::string bytes(static_cast<const char*>(data), static_cast<size_t>(upper - lower + 1));
  SafeArrayUnaccessData(value->parray);
  return bytes;
}

// Only `text` is lowered, and only A to Z, so `prefix` must be given in lower case: "JavaScript:x"
// matches "javascript:", but a prefix with a capital would never match.
bool StartsWithNoCase(const std::u16string& text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char16_t a = text[i];
    if (a >= u'A' && a <= u'Z') a = char16_t(a - u'A' + u'a');
    if (a != prefix[i]) return false;
  }
  return true;
}

// Only the exact texts "true" and "false" count. "True", "1", a missing value and a missing
// service all give `fallback`.
bool ReadBoolSetting(const char16_t* key, bool fallback) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  StringPtr value;
  if (!properties || FAILED(properties->GetValue(key, value.Put())) || !value) return fallback;
  const std::u16string text = GetStdStringFromInterface(value.Get(), u"");
  return text == u"true" ? true : text == u"false" ? false : fallback;
}

// SysFreeString accepts null, so failure and success share one way out; a null control or a failed
// call gives empty text.
std::u16string LocationOf(IWebBrowser2* control) {
  BSTR url = nullptr;
  std::u16string text;
  if (control && SUCCEEDED(control->get_LocationURL(&url)) && url) text = reinterpret_cast<const char16_t*>(url);
  SysFreeString(url);
  return text;
}

// QueryInterface asks for the concrete class, so an object of another kind gives null. Adopt takes
// over the reference that QueryInterface added.
ComPtr<BrowserViewTabObject> TabObjectOf(IUnknown* tabObject) {
  BrowserViewTabObject* tab = nullptr;
  if (tabObject) tabObject->QueryInterface(__uuidof(BrowserViewTabObject), reinterpret_cast<void**>(&tab));
  return ComPtr<BrowserViewTabObject>::Adopt(tab);
}

// The page's YzIBrowser through the browser list, or null.
ComPtr<YzIBrowser> BrowserOfPage(IUnknown* legacy) {
  auto manager = PluginByName<YzIBrowserManager>("BrowserManager");
  ComPtr<YzIBrowserList> list;
  ComPtr<YzIBrowser> browser;
  if (!legacy || !manager || FAILED(manager->GetBrowserList(list.Put())) || !list ||
      FAILED(list->GetBrowserOfLegacy(legacy, browser.Put())))
    return nullptr;
  return browser;
}

// Empty means that some step found no browser; TabIdOfBrowserId and TabOfPage stop at an empty id
// before looking up a tab.
std::u16string BrowserIdOfPage(IUnknown* legacy) {
  auto browser = BrowserOfPage(legacy);
  StringPtr id;
  if (!browser || FAILED(browser->GetBrowserId(id.Put()))) return {};
  return GetStdStringFromInterface(id.Get(), u"");
}

std::u16string TabIdOfBrowserId(const std::u16string& browserId) {
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  ComPtr<YzITab> tab;
  StringPtr id;
  if (browserId.empty() || !manager || FAILED(manager->GetTabController(controller.Put())) || !controller ||
      FAILED(controller->FindTabByBrowserId(browserId.c_str(), tab.Put())) || !tab || FAILED(tab->GetId(id.Put())))
    return {};
  return GetStdStringFromInterface(id.Get(), u"");
}

// The tab that shows the page, with the controller that answers for it; both null when a step
// fails.
struct PageTab {
  ComPtr<YzITabController> controller;
  ComPtr<YzITab> tab;
};

PageTab TabOfPage(IUnknown* legacy) {
  PageTab found;
  const std::u16string browserId = BrowserIdOfPage(legacy);
  auto manager = PluginByName<YzITabManager>("TabManager");
  // A failed step answers a fresh empty pair, not `found`, whose controller may be filled by then.
  // Callers can therefore test `tab` alone before they use `controller`.
  if (browserId.empty() || !manager || FAILED(manager->GetTabController(found.controller.Put())) ||
      !found.controller || FAILED(found.controller->FindTabByBrowserId(browserId.c_str(), found.tab.Put())) ||
      !found.tab)
    return {};
  return found;
}

// A tab with a navigation lock keeps the address it has come to.
void LockAtItsAddress(IUnknown* legacy) {
  PageTab page = TabOfPage(legacy);
  // Compared with S_OK itself, since S_FALSE is a success code too and would pass SUCCEEDED.
  if (page.tab && page.controller->IsNavigationLocked(page.tab.Get()) == S_OK) {
    page.controller->SetNavigationLock(page.tab.Get(), 2);
  }
}

// "_eventV2.BrowserEvent" for the core's bridge, at once; nothing without EventService.
void FireBridgeDocumentComplete(YIBrowser* owner, IUnknown* legacy, const std::u16string& address) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = MakeTextParameters({{u"event", u"OnDocumentComplete"}, {u"param", address}, {u"timing", u"after"}});
  if (!events || !parameters) return;
  // An unknown owner or browser id leaves its key out of the event instead of sending an empty
  // value.
  if (owner) {
    // Sixteen hex digits and the final zero are the most a 64-bit pointer needs; 0x1a2b is written
    // "1a2b", without a prefix.
    char text[32];
    snprintf(text, sizeof(text), "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(owner)));
    parameters->SetValue(u"browser-ip", tw::Utf8ToUtf16(text).c_str());
  }
  const std::u16string browserId = BrowserIdOfPage(legacy);
  if (!browserId.empty()) parameters->SetValue(u"browser-id", browserId.c_str());
  events->FireEventNow(u"_eventV2.BrowserEvent", parameters.Get(), nullptr);
}

// No result array counts as not cancelled.
bool HasCanceledResult(YzIStringArray* results) {
  UINT index = 0;
  return results && results->IndexOf(u"canceled", &index) == S_OK;
}

}  // namespace

// --- live views, click time, Browser.Changed ---

ComPtr<YziStringDictionary> MakeTextParameters(std::initializer_list<std::pair<LPCWSTR, std::u16string>> pairs) {
  // Null when no dictionary can be made. FireBrowserChanged then answers E_FAIL, which the callers
  // here do not take for a cancel, so the navigation or window goes on.
  auto parameters = YziStringDictionary::Create();
  if (!parameters) return nullptr;
  for (const auto& [key, value] : pairs) parameters->SetValue(key, value.c_str());
  return parameters;
}

// Every failure gives empty text, so a caller cannot tell a missing parameter from an empty one.
std::u16string EventParameterText(YzIEvent* event, LPCWSTR key) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put())) || !parameters) return {};
  StringPtr value;
  if (FAILED(parameters->GetValue(key, value.Put())) || !value) return {};
  return GetStdStringFromInterface(value.Get(), u"");
}

// A view is held once however often it is registered, and a single UnregisterLiveView takes it
// out.
void RegisterLiveView(BrowserView* view) {
  std::lock_guard<std::mutex> hold(Views().lock);
  Views().views.insert(view);
}

void UnregisterLiveView(BrowserView* view) {
  std::lock_guard<std::mutex> hold(Views().lock);
  Views().views.erase(view);
}

// Only compares the address and never reads through it, so the pointer may belong to a view that
// is already gone.
bool IsLiveView(BrowserView* view) {
  std::lock_guard<std::mutex> hold(Views().lock);
  return Views().views.count(view) != 0;
}

DWORD LastPageClickTime() {
  std::lock_guard<std::mutex> hold(Click().lock);
  return Click().tick;
}

// BeforeNavigate passes 0 once the sinks have let an address other than javascript: through, and
// OpenNewWindow passes 0 at its start, so a click does not outlast what follows it.
void SetLastPageClickTime(DWORD tick) {
  std::lock_guard<std::mutex> hold(Click().lock);
  Click().tick = tick;
}

// Writes `name` into the caller's own dictionary under "event". E_ABORT comes only from a
// synchronous call in which a listener answered "canceled"; E_FAIL means that nothing was fired,
// so test for E_ABORT and not for failure in general.
HRESULT FireBrowserChanged(const std::u16string& name, YzIStringDictionary* parameters, bool synchronous) {
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!parameters || !events) return E_FAIL;
  parameters->SetValue(u"event", name.c_str());
  // The asynchronous call waits for no listener, so it answers S_OK whatever FireEvent returned
  // and can never cancel.
  if (!synchronous) return events->FireEvent(u"Browser.Changed", u"", parameters, false, false, nullptr), S_OK;
  ComPtr<YzIStringArray> results;
  events->FireEventNow(u"Browser.Changed", parameters, results.Put());
  return HasCanceledResult(results.Get()) ? E_ABORT : S_OK;
}

namespace {

// Resets the view's idle event for the handler's run and sets it again on every way out.
class BusyScope {
 public:
  // Declared first in each handler, so it is destroyed last, after the handler's other locals have
  // let go. It holds a plain reference: the view must outlive the handler.
  explicit BusyScope(BrowserView& view) : view_(view) { view_.BeginBusy(); }
  ~BusyScope() { view_.EndBusy(); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  BrowserView& view_;
};

// Null while there is no document, and also for a document that is not HTML, which does not answer
// IHTMLDocument2. The dispatch pointer is adopted before the query so that it is released either
// way.
ComPtr<IHTMLDocument2> DocumentOf(IWebBrowser2* control) {
  IDispatch* dispatch = nullptr;
  if (!control || FAILED(control->get_Document(&dispatch)) || !dispatch) return nullptr;
  auto held = ComPtr<IDispatch>::Adopt(dispatch);
  IHTMLDocument2* document = nullptr;
  if (FAILED(dispatch->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document)))) return nullptr;
  return ComPtr<IHTMLDocument2>::Adopt(document);
}

std::u16string ReadyStateOf(IHTMLDocument2* document) {
  BSTR state = nullptr;
  std::u16string text;
  if (document && SUCCEEDED(document->get_readyState(&state)) && state) text = reinterpret_cast<const char16_t*>(state);
  SysFreeString(state);
  return text;
}

// The document is far enough for its images to be looked at.
bool ProgressReady(IWebBrowser2* control) {
  const std::u16string state = ReadyStateOf(DocumentOf(control).Get());
  return state == u"interactive" || state == u"complete";
}

// A control that is not busy counts as loaded without further questions. A busy one counts only
// when both the control and its document say they are complete.
bool LoadComplete(IWebBrowser2* control) {
  VARIANT_BOOL busy = VARIANT_FALSE;
  if (!control || FAILED(control->get_Busy(&busy))) return false;
  if (busy == VARIANT_FALSE) return true;
  READYSTATE state = READYSTATE_UNINITIALIZED;
  if (FAILED(control->get_ReadyState(&state)) || state != READYSTATE_COMPLETE) return false;
  std::u16string ready = ReadyStateOf(DocumentOf(control).Get());
  for (auto& c : ready) c = (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
  return ready == u"complete";
}

}  // namespace

// Always 0 to 100. A progress of -1, 0 of 0 and any maximum of zero or less give 100; 0 of 1000
// gives 0, 2500 of 10000 gives 25, and 12000 of 10000 is cut from 120 to 100.
int BrowserDocumentEvents::ProgressPercent(LONG progress, LONG maximum) {
  if (progress == -1 || (progress == 0 && maximum == 0) || maximum <= 0) return 100;
  if (progress == 0) return 0;
  // Widened first: a progress of 30,000,000 times 100 would not fit in a 32-bit LONG. The division
  // drops the fraction, so 1 of 3 is 33.
  const long long percent = static_cast<long long>(progress) * 100 / maximum;
  return static_cast<int>(std::min<long long>(std::max<long long>(percent, 0), 100));
}

// Arguments that are missing or of another type reach the handlers as empty text, 0 or null, so
// the handlers must cope with those. E_FAIL answers only an oversized argument list; every other
// event, known or not, gets S_OK.
HRESULT BrowserDocumentEvents::Dispatch(BrowserView& view, DISPID id, DISPPARAMS* params) {
  if (params && (params->cArgs > 8 || params->cNamedArgs > 8)) return E_FAIL;
  switch (id) {
    case DISPID_STATUSTEXTCHANGE: OnStatusTextChange(view, TextOf(Arg(params, 0))); break;
    case DISPID_PROGRESSCHANGE: OnProgressChange(view, LongOf(Arg(params, 0)), LongOf(Arg(params, 1))); break;
    case DISPID_COMMANDSTATECHANGE:
      // The cast turns the -1 from LongOf back into VARIANT_TRUE, the exact value the handler
      // compares with.
      OnCommandStateChange(view, LongOf(Arg(params, 0)), static_cast<VARIANT_BOOL>(LongOf(Arg(params, 1))));
      break;
    case DISPID_DOWNLOADBEGIN: OnDownloadBegin(view); break;
    case DISPID_DOWNLOADCOMPLETE: OnDownloadComplete(view); break;
    case DISPID_TITLECHANGE: OnTitleChange(view, TextOf(Arg(params, 0))); break;
    case DISPID_NAVIGATECOMPLETE2: OnNavigateComplete2(view, DispatchOf(Arg(params, 0))); break;
    case DISPID_BEFORENAVIGATE2: {
      // The arguments are the browser, the address, the flags (not passed on), the target frame's
      // name, the post data, the headers and the cancel flag.
      const bool cancel = OnBeforeNavigate2(view, DispatchOf(Arg(params, 0)), TextOf(Arg(params, 1)),
                                            TextOf(Arg(params, 3)), BytesOf(Arg(params, 4)), TextOf(Arg(params, 5)));
      if (VARIANT_BOOL* out = BoolRefOf(Arg(params, 6))) {
        // The flag is only ever set, never cleared, so a cancel that is already there stands.
        if (cancel) *out = VARIANT_TRUE;
      }
      break;
    }
    case DISPID_NEWWINDOW2:
    case DISPID_NEWWINDOW3: {
      VARIANTARG* target = Arg(params, 0);
      // Without a proper slot for the new control this stays null, and the handlers then cancel
      // the event, as they have nowhere to put a page.
      IDispatch** browser = target && target->vt == (VT_DISPATCH | VT_BYREF) ? target->ppdispVal : nullptr;
      VARIANT_BOOL* cancel = BoolRefOf(Arg(params, 1));
      if (id == DISPID_NEWWINDOW2) {
        OnNewWindow2(view, browser, cancel);
      } else {
        // Argument 4 is the address to open; argument 3 is the address of the page that asks.
        OnNewWindow3(view, browser, cancel, TextOf(Arg(params, 4)));
      }
      break;
    }
    case DISPID_DOCUMENTCOMPLETE: OnDocumentComplete(view, DispatchOf(Arg(params, 0)), TextOf(Arg(params, 1))); break;
    case DISPID_SETSECURELOCKICON: OnSetSecureLockIcon(view, LongOf(Arg(params, 0))); break;
    case DISPID_PRIVACYIMPACTEDSTATECHANGE: OnPrivacyImpactedStateChange(view, LongOf(Arg(params, 0)) != 0); break;
    case DISPID_FILEDOWNLOAD:
      // Leaves the download to the control.
      if (VARIANT_BOOL* cancel = BoolRefOf(Arg(params, 1))) *cancel = VARIANT_FALSE;
      break;
    case DISPID_NAVIGATEERROR:
      OnNavigateError(view, LongOf(Arg(params, 3)));
      // The control is told to go on whatever the handler did.
      if (VARIANT_BOOL* cancel = BoolRefOf(Arg(params, 4))) *cancel = VARIANT_FALSE;
      break;
    default:
      // PropertyChange, OnQuit, OnVisible and the bars: accepted, nothing to do.
      break;
  }
  return S_OK;
}

void BrowserDocumentEvents::OnStatusTextChange(BrowserView& view, const std::u16string& text) {
  BusyScope busy(view);
  if (view.IsClosing() || !IsLiveView(&view)) return;
  auto tab = TabObjectOf(view.tabObject_.Get());
  if (tab && tab->StatusTextAddressesOnly() && !text.empty()) {
    static constexpr std::u16string_view kPrefixes[] = {u"http://", u"https://", u"ftp://",
                                                        u"gopher://", u"javascript:", u"mailto:"};
    bool address = false;
    for (auto prefix : kPrefixes) address = address || text.compare(0, prefix.size(), prefix) == 0;
    if (!address) return;
  }
  ComPtr<YIBrowser> owner(view.owner_);
  ForEachLegacySink<YIBrowseEventSink>([&](YIBrowseEventSink* sink) {
    sink->OnBrowseMessage(owner.Get(), text.c_str());
    return false;
  });
}

void BrowserDocumentEvents::OnProgressChange(BrowserView& view, LONG progress, LONG maximum) {
  BusyScope busy(view);
  if (view.IsClosing()) return;
  const int percent = ProgressPercent(progress, maximum);
  // Stored before the sinks are told, so a sink that reads the page fields finds the new value.
  if (view.page_) view.page_->PageFields().progressPercent = percent;
  // BeforeNavigate lowers the flag, so progress events try the fitting once per navigation, as
  // soon as the document can be read. The flag goes up before the call, so a progress event
  // arriving during the fitting does not start it again. DocumentComplete and LoadFinished run it
  // without asking the flag.
  if (progress >= 0 && !view.imageChecked_ && ProgressReady(view.control_.Get())) {
    view.imageChecked_ = true;
    RunImageFitting(view);
  }
  ForEachLegacySink<YIBrowseEventSink>([&](YIBrowseEventSink* sink) {
    sink->OnBrowseProgress(view.owner_, percent);
    return false;
  });
}

void BrowserDocumentEvents::OnCommandStateChange(BrowserView& view, LONG command, VARIANT_BOOL enabled) {
  BusyScope busy(view);
  if (view.IsClosing() || !view.page_) return;
  // Other commands, such as the general toolbar update, change neither field.
  if (command == CSC_NAVIGATEFORWARD) view.page_->PageFields().canGoForward = enabled == VARIANT_TRUE;
  if (command == CSC_NAVIGATEBACK) view.page_->PageFields().canGoBack = enabled == VARIANT_TRUE;
}

void BrowserDocumentEvents::OnDownloadBegin(BrowserView& view) {
  BusyScope busy(view);
  if (view.IsClosing()) return;
  // The first-load resize of the page window is left to the control, which already fills the
  // view: its document windows are sized by their host.
  view.pageFlags_ &= static_cast<uint16_t>(~1u);
  InstallNavigatorOverrideFor(view.control_.Get(), view.options_);
  // Only the step from 0 to 1 starts a load, and only while counterFlag_ is down. Typical run:
  // BeforeNavigate2 starts the load and counts 1, DownloadBegin makes it 2, DownloadComplete 1,
  // and DocumentComplete sets it to 0 and finishes.
  if (view.navigationCounter_++ == 0 && !view.counterFlag_) NavigationStart(view);
}

void BrowserDocumentEvents::OnDownloadComplete(BrowserView& view) {
  BusyScope busy(view);
  if (view.owner_ && view.page_ && view.page_->PageFields().zoomPercent != 100) {
    view.owner_->SetZoom(view.page_->PageFields().zoomPercent, true);
  }
  // OnDocumentComplete puts the count at 0 even with a download still open, whose end would then
  // make it -1; the reset below keeps the next load starting from 0. counterFlag_ is up by then,
  // so that late end does not finish the page a second time.
  if (--view.navigationCounter_ <= 0) {
    view.navigationCounter_ = 0;
    if (!view.counterFlag_) LoadFinished(view);
  }
}

void BrowserDocumentEvents::OnTitleChange(BrowserView& view, const std::u16string& title) {
  BusyScope busy(view);
  if (view.IsClosing()) return;
  std::u16string shown = title;
  auto tab = TabObjectOf(view.tabObject_.Get());
  // With this option the first title stays and later ones return before the sinks hear of them,
  // until Navigated empties it for the next page.
  if (tab && tab->KeepFirstTitle()) {
    if (!view.Title().empty()) return;
    view.SetTitle(title);
  } else {
    view.SetTitle(title);
  }
  ForEachLegacySink<YIBrowseEventSink>([&](YIBrowseEventSink* sink) {
    sink->OnBrowseTitle(view.owner_, shown.c_str());
    return false;
  });
}

void BrowserDocumentEvents::NavigationStart(BrowserView& view) {
  if (view.IsClosing()) return;
  if (view.page_) view.page_->PageFields().loadState = 0;
  ForEachLegacySink<YIBrowseEventSink>([&](YIBrowseEventSink* sink) {
    // On the way from OnBeforeNavigate2 the address is already the new one, because BeforeNavigate
    // stores it before NavigationStart runs. A start from OnDownloadBegin reports the last address
    // stored.
    sink->OnBrowseBegin(view.owner_, view.navigatingAddress_.c_str());
    return false;
  });
}

void BrowserDocumentEvents::Navigated(BrowserView& view) {
  if (view.IsClosing()) return;
  auto tab = TabObjectOf(view.tabObject_.Get());
  if (tab && tab->KeepFirstTitle()) view.SetTitle(u"");
  if (view.page_) view.page_->PageFields().loadState = 1;
}

void BrowserDocumentEvents::OnNavigateComplete2(BrowserView& view, IDispatch* browser) {
  BusyScope busy(view);
  // Only the page's own navigation changes the address, not a frame's, and it is read back from
  // the control rather than taken from the event.
  if (view.IsOwnControl(browser)) view.SetCurrentAddress(LocationOf(view.control_.Get()));
  if (!view.IsClosing()) InstallNavigatorOverrideFor(view.control_.Get(), view.options_);
  if (!view.IsClosing() && view.activationPending_) {
    // Cleared before SetFocus, so the request is used once even if taking the focus brings another
    // event in here.
    view.activationPending_ = false;
    if (view.owner_) view.owner_->SetFocus();
  }
  // The count is zero when only an uncounted javascript: or about: address was navigated; such a
  // navigation leaves loadState and the title alone.
  if (view.navigationCounter_ > 0) Navigated(view);
}

bool BrowserDocumentEvents::OnBeforeNavigate2(BrowserView& view, IDispatch* browser, const std::u16string& address,
                                              const std::u16string&, const std::string& postData,
                                              const std::u16string& headers) {
  BusyScope busy(view);
  // The first navigation of a page opened on about:blank is the blank page itself.
  if (view.IsBlankPage()) {
    view.SetBlankPage(false);
    return false;
  }
  // An extension description of the trusted site is installed instead of being shown.
  if (client::ScheduleExtensionInstall(address)) return true;
  const bool cancel = BeforeNavigate(view, browser, address, postData, headers);
  // Frames never touch the count, and neither does a cancelled navigation.
  if (!cancel && view.IsOwnControl(browser)) {
    RefreshPlayerCacheEntries();
    if (view.navigationCounter_ == 0) NavigationStart(view);
    // Counted after the test for zero above, which would otherwise never start a load. A
    // javascript: or about: address from an idle page still announces a start but leaves the count
    // at 0.
    if (!StartsWithNoCase(address, u"javascript:") && !StartsWithNoCase(address, u"about:")) ++view.navigationCounter_;
    // Lets downloads start and finish a load again, which OnDocumentComplete had switched off for
    // the page before.
    view.counterFlag_ = false;
  }
  return cancel;
}

bool BrowserDocumentEvents::BeforeNavigate(BrowserView& view, IDispatch* browser, const std::u16string& address,
                                           const std::string& postData, const std::u16string& headers) {
  view.imageChecked_ = false;
  // True means cancel here and in every return below.
  if (view.IsClosing() || !IsLiveView(&view)) return true;
  IUnknown* legacy = view.page_ ? view.page_->ParentBrowser() : nullptr;
  const std::u16string browserId = BrowserIdOfPage(legacy);
  auto parameters = MakeTextParameters(
      {{u"tab-id", TabIdOfBrowserId(browserId)}, {u"browser-id", browserId}, {u"navigation-uri", address}});
  // Synchronous, because a listener's "canceled" must be known before the control goes on.
  if (FireBrowserChanged(u"OnBeforeNavigate", parameters.Get(), true) == E_ABORT) return true;
  bool cancel = false;
  // Read once so that all three rounds of sinks get the same value; it is cleared only after them,
  // so a navigation cancelled just above leaves it set for the next.
  const bool placeholder = view.placeholderStart_;
  YIBrowser* owner = view.owner_;
  // Without post data this pointer is still not null, so sinks must go by `length`.
  const auto* bytes = reinterpret_cast<const BYTE*>(postData.data());
  const DWORD length = static_cast<DWORD>(postData.size());
  // One `cancel` runs through all three rounds. A cancel does not stop them: the remaining sinks
  // are still called and find in it what the earlier ones left.
  ForEachLegacySink<YIBeforeNavigateListener>([&](YIBeforeNavigateListener* sink) {
    sink->OnBeforeNavigate(owner, address.c_str(), placeholder, &cancel);
    return false;
  });
  ForEachLegacySink<YIBeforeNavigateListener2>([&](YIBeforeNavigateListener2* sink) {
    sink->OnBeforeNavigate(owner, address.c_str(), headers.c_str(), bytes, length, placeholder, &cancel);
    return false;
  });
  ForEachLegacySink<YIBeforeNavigateListener3>([&](YIBeforeNavigateListener3* sink) {
    // A frame's navigation carries the frame's browser; the page's own carries none.
    ComPtr<LegacyPageControl> frame;
    IWebBrowser2* frameBrowser = nullptr;
    if (browser && !view.IsOwnControl(browser) &&
        SUCCEEDED(browser->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&frameBrowser))) && frameBrowser) {
      frame = ComPtr<LegacyPageControl>::Adopt(LegacyPageControl::Create(frameBrowser));
      frameBrowser->Release();
    }
    sink->OnBeforeNavigate(owner, frame.Get(), address.c_str(), headers.c_str(), bytes, length, placeholder, &cancel);
    return false;
  });
  view.placeholderStart_ = false;
  if (cancel) return true;
  if (!StartsWithNoCase(address, u"javascript:")) SetLastPageClickTime(0);
  // Asked last, so the lock acts only on navigations the sinks allowed, and a refusal leaves
  // navigatingAddress_ at the address before.
  if (NavigationLockRefuses(view, browser, address, legacy)) return true;
  view.navigatingAddress_ = address;
  if (view.page_) view.page_->PageFields().beforeNavigateMark = false;
  return false;
}

// A picture page fitted to the window, when the user asked for it. The document's address is
// its URL (the web area's objects answer no property by name).
void BrowserDocumentEvents::RunImageFitting(BrowserView& view) {
  if (!ReadBoolSetting(u"client.IEBrowser-AutoResizeHtmlImage", false) || !view.imageFitter_) return;
  ComPtr<IHTMLDocument2> document = DocumentOf(view.control_.Get());
  BSTR address = nullptr;
  if (!document || FAILED(document->get_URL(&address)) || !address) return;
  const std::u16string text(reinterpret_cast<const char16_t*>(address));
  SysFreeString(address);
  StartImageFitting(text, document.Get(), view.imageFitter_.Get());
}

bool BrowserDocumentEvents::NavigationLockRefuses(BrowserView& view, IDispatch* browser, const std::u16string& address,
                                                  IUnknown* legacy) {
  PageTab page = TabOfPage(legacy);
  // "Locked" with the lock setting asked too.
  if (!page.tab || page.controller->CheckNavigationLock(page.tab.Get(), 0x10002) != S_OK) return false;
  // Without the property service frames may navigate in a locked tab; with it, a missing setting
  // counts as false and frames are held like the page itself.
  const bool sameSubFrame = ServiceByName<YzIPropertyService>("PropertyService")
                                ? ReadBoolSetting(u"client.ClientSetting-NavigateSameSubFrameWhenNavigationLock", false)
                                : true;
  if (sameSubFrame && !view.IsOwnControl(browser)) return false;
  YIClient* client = YyxGetClient();
  if (client && client->IsNewWindowWhenNavigationLock()) {
    // A negative GetKeyState means the key is down. The modes match OpenNewWindow's: 4 with Ctrl,
    // 3 without.
    const int mode = GetKeyState(VK_CONTROL) < 0 ? 4 : 3;
    LegacyInterfacePtr<YIWindow> opened(client->NavigateInNewTab(kTridentEngineId, address.c_str(), mode, nullptr));
  }
  return true;
}

void BrowserDocumentEvents::OnNewWindow2(BrowserView& view, IDispatch** browser, VARIANT_BOOL* cancel) {
  BusyScope busy(view);
  // This event carries no address, so the one kept by the last OnNewWindow3 is used.
  const bool cancelled = NewWindow(view, browser, view.newWindowAddress_);
  // Cancelled whenever no control is handed over; otherwise the WebBrowser control would open a
  // window of its own.
  if (cancel) *cancel = cancelled || !browser || !*browser ? VARIANT_TRUE : VARIANT_FALSE;
}

void BrowserDocumentEvents::OnNewWindow3(BrowserView& view, IDispatch** browser, VARIANT_BOOL* cancel,
                                         const std::u16string& address) {
  BusyScope busy(view);
  // No address rule chooses another engine for a window a page opens, so it opens here.
  view.newWindowAddress_ = address;
  const bool cancelled = NewWindow(view, browser, address);
  if (cancel) *cancel = cancelled || !browser || !*browser ? VARIANT_TRUE : VARIANT_FALSE;
}

// The Trident page of a new tab that still holds its placeholder, made at once and left blank:
// the page that opened the tab hands its control the address. The placeholder answers its
// address as "http://" before its "uri" value, so that value is emptied first (the bare
// "http://" binds the page without navigating anywhere).
bool BrowserDocumentEvents::MakeTridentPageNow(YIWindow* window) {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> tab = TabOfBrowserObject(tabs.Get(), window);
  ComPtr<YzITabController> controller = TabControllerOf(tabs.Get());
  if (!tab || !controller) return false;
  LegacyInterfacePtr<YIBrowser> placeholder(window->GetBrowser());
  if (ComPtr<YIBrowser> valued = BrowserAtId(placeholder.Get(), kYIBrowserValueId))
    if (ComPtr<YIValue> none = MakeTextValue(u"")) valued->SetValue(u"uri", none.Get());
  // Both properties must be on the tab before EnsureBrowserExists, the call that makes the page.
  // Afterwards the caller has to ask the window for its browser again, since the placeholder is
  // replaced.
  VariantPtr engine = VariantPtr::Adopt(NewVariantFromString(kTridentEngineId));
  tab->SetProperty(u"init-browser-guid", engine.Get());
  ComPtr<YziVariant> withoutNavigate = YziVariant::Create(true);
  tab->SetProperty(u"create-browser-without-navigate", static_cast<YzIVariant*>(withoutNavigate.Get()));
  return controller->EnsureBrowserExists(tab.Get()) == S_OK;
}

bool BrowserDocumentEvents::NewWindow(BrowserView& view, IDispatch** browser, const std::u16string& address) {
  // Emptied first, so every cancelled way out leaves null in the event's slot.
  if (browser) *browser = nullptr;
  if (view.IsClosing() || !IsLiveView(&view)) return true;
  // Tabs open on the UI thread. A page on a browser thread waits there, and its event's
  // out-argument does not come back across the threads: the new page is sent the address from
  // the UI thread, and the event cancelled.
  struct Opening {
    BrowserView* view;
    const std::u16string* address;
    IDispatch* control = nullptr;
  } opening{&view, &address};
  // `opening` lives on this stack and is read right after the call, so the call must not return
  // before the callback has run. The callback captures nothing and gets everything through `data`.
  view.RunWithControlOnMainThread(
      [](IWebBrowser2*, void* data) {
        auto* o = static_cast<Opening*>(data);
        o->control = OpenNewWindow(*o->view, *o->address, o->view->IsThreaded());
      },
      &opening);
  if (!opening.control) return true;
  // The reference from GetWebBrowser passes to the event's receiver; without a slot it is released
  // below and the event cancelled.
  if (browser) {
    *browser = opening.control;
    return false;
  }
  opening.control->Release();
  return true;
}

// Returns a control with a reference for the caller, or null to cancel the event. Null is no sign
// of failure: a sink may have handled the window, or the address may already have been sent to the
// new page.
IDispatch* BrowserDocumentEvents::OpenNewWindow(BrowserView& view, const std::u16string& address, bool sendAddress) {
  SetLastPageClickTime(0);
  bool activate = ReadBoolSetting(u"client.ClientSetting-ActivateNewWindow", false);
  int mode = 3;
  // Alt is tested first, so Alt with Ctrl gives mode 6, not activated. Ctrl alone turns the
  // setting round: with ActivateNewWindow on, it gives mode 4 and `activate` false. `activate`
  // goes only to the sinks; the client gets the mode.
  if (GetKeyState(VK_MENU) < 0) {
    mode = 6;
    activate = false;
  } else if (GetKeyState(VK_CONTROL) < 0) {
    mode = 4;
    activate = !activate;
  }
  bool handled = false;
  ForEachLegacySink<YINewWindowEventSink>([&](YINewWindowEventSink* sink) {
    sink->OnQueryNewWindow(nullptr, kTridentEngineId, address.c_str(), activate, 1, &handled);
    // Hands the sink's answer back to the walk, where the other walks in these handlers answer
    // false whatever the sink did.
    return handled;
  });
  if (handled) return nullptr;
  IUnknown* legacy = view.page_ ? view.page_->ParentBrowser() : nullptr;
  const std::u16string browserId = BrowserIdOfPage(legacy);
  auto parameters = MakeTextParameters(
      {{u"tab-id", TabIdOfBrowserId(browserId)}, {u"browser-id", browserId}, {u"navigation-uri", address}});
  if (FireBrowserChanged(u"OnBeforeNewWindow", parameters.Get(), true) == E_ABORT) return nullptr;
  YIClient* client = YyxGetClient();
  if (!client) return nullptr;
  // "http://" asks for a page that does not navigate: the control sends the address to it.
  LegacyInterfacePtr<YIWindow> window(client->NavigateInNewTab(kTridentEngineId, u"http://", mode, nullptr));
  LegacyInterfacePtr<YIBrowser> opened(window ? window->GetBrowser() : nullptr);
  if (!opened) return nullptr;
  IDispatch* control = nullptr;
  opened->GetWebBrowser(&control);
  // A tab opened behind the page has no page of its own until the tab loader's turn: it gets
  // one now, for the control to be handed over while the event still waits for it.
  if (!control && MakeTridentPageNow(window.Get())) {
    // Fetched again because the earlier pointer is the placeholder's, not the new page's.
    opened = LegacyInterfacePtr<YIBrowser>(window->GetBrowser());
    if (opened) opened->GetWebBrowser(&control);
  }
  // For a page on a browser thread the control serves only as proof that the new page exists: its
  // reference is given back and the address goes through the page's own Navigate.
  if (control && sendAddress) {
    control->Release();
    opened->Navigate(address.c_str());
    return nullptr;
  }
  return control;
}

void BrowserDocumentEvents::OnDocumentComplete(BrowserView& view, IDispatch* browser, const std::u16string& address) {
  BusyScope busy(view);
  const bool topLevel = view.IsOwnControl(browser);
  if (topLevel) view.SetCurrentAddress(LocationOf(view.control_.Get()));
  DocumentComplete(view, browser, address);
  // A frame's document ends here; only the page's own document finishes the load.
  if (!topLevel) return;
  RefreshPagePlayerEntries(view.control_.Get(), address);
  view.navigationCounter_ = 0;
  LoadFinished(view);
  TopLevelComplete(view);
  // Until the next navigation of the page itself, downloads that its scripts start are counted but
  // no longer announce a start or an end.
  view.counterFlag_ = true;
}

void BrowserDocumentEvents::DocumentComplete(BrowserView& view, IDispatch* browser, const std::u16string& address) {
  if (view.IsClosing()) return;
  if (view.page_) view.page_->ApplyPendingTabState();
  if (view.IsOwnControl(browser)) {
    view.imageChecked_ = true;
    RunImageFitting(view);
  }
  IUnknown* legacy = view.page_ ? view.page_->ParentBrowser() : nullptr;
  // Fired for frames as well, each with its own document's address.
  FireBridgeDocumentComplete(view.owner_, legacy, address);
  if (address.empty()) LockAtItsAddress(legacy);
}

// Can run twice for one load, once when the downloads are counted down to 0 and again from
// OnDocumentComplete, so each step here must bear repeating.
void BrowserDocumentEvents::LoadFinished(BrowserView& view) {
  if (view.IsClosing()) return;
  if (LoadComplete(view.control_.Get())) {
    view.imageChecked_ = true;
    RunImageFitting(view);
  }
  const std::u16string address = LocationOf(view.control_.Get());
  TridentPageFields* fields = view.page_ ? &view.page_->PageFields() : nullptr;
  if (fields) fields->loadState = 2;
  // about:blank leaves the charset pending for the real page that follows.
  if (address != u"about:blank" && fields && !fields->pendingCharset.empty() && view.owner_) {
    // Taken out and cleared before SetEncoding, so a further run of LoadFinished, even one that
    // the call sets off, finds nothing to apply.
    const std::u16string charset = std::move(fields->pendingCharset);
    fields->pendingCharset.clear();
    view.owner_->SetEncoding(charset.c_str(), true);
  }
  if (address != u"about:blank") LockAtItsAddress(view.page_ ? view.page_->ParentBrowser() : nullptr);
  ForEachLegacySink<YIBrowseEventSink>([&](YIBrowseEventSink* sink) {
    sink->OnBrowseComplete(view.owner_, address.c_str());
    return false;
  });
  // With no address yet the travel log stays pending for a later run.
  if (!address.empty() && view.page_) view.page_->ApplyPendingTravelLog();
}

// Called only for the page's own document and after LoadFinished, so these sinks hear of the page
// after OnBrowseComplete has gone out.
void BrowserDocumentEvents::TopLevelComplete(BrowserView& view) {
  const std::u16string address = LocationOf(view.control_.Get());
  ForEachLegacySink<YIDocumentEventSink>([&](YIDocumentEventSink* sink) {
    sink->OnTopLevelDocumentComplete(view.owner_, address.c_str());
    return false;
  });
  ForEachLegacySink<YIUriActionDocumentEventSink>([&](YIUriActionDocumentEventSink* sink) {
    sink->OnTopLevelDocumentCompleteForUriAction(view.owner_, address.c_str());
    return false;
  });
}

void BrowserDocumentEvents::OnSetSecureLockIcon(BrowserView& view, LONG state) {
  BusyScope busy(view);
  if (view.IsClosing()) return;
  if (view.page_) view.page_->PageFields().secureLockIcon = state;
  IUnknown* legacy = view.page_ ? view.page_->ParentBrowser() : nullptr;
  auto parameters =
      MakeTextParameters({{u"browser-id", BrowserIdOfPage(legacy)}, {u"state", state != 0 ? u"SSL" : u""}});
  FireBrowserChanged(u"OnSecurityStatusChanged", parameters.Get(), false);
}

void BrowserDocumentEvents::OnPrivacyImpactedStateChange(BrowserView& view, bool impacted) {
  BusyScope busy(view);
  if (view.IsClosing()) return;
  if (view.page_) view.page_->PageFields().privacyImpacted = impacted;
  ForEachLegacySink<YIBrowserViewEventSink>([&](YIBrowserViewEventSink* sink) {
    // The owner travels as a plain number without a reference, good only for the length of the
    // call.
    sink->ViewReserved2(reinterpret_cast<UINT_PTR>(view.owner_), impacted ? 1 : 0);
    return false;
  });
}

void BrowserDocumentEvents::OnNavigateError(BrowserView& view, LONG status) {
  BusyScope busy(view);
  WCHAR* text = nullptr;
  NavigationErrorTexts::TakeText(static_cast<HRESULT>(status), &text);
  // The text found for the status is itself navigated to; without one the page stays as it is. The
  // text belongs to this handler, so it is freed on both ways.
  if (text && *text && view.owner_) view.owner_->Navigate(text);
  YyxFree(text);
}
