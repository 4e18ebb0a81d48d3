/*
 * Runs one page's WebBrowser control inside a child window, from the first navigation to teardown.
 * BrowserView holds the shared state and the work on it, and DirectBrowserView supplies creation,
 * closing and the ways to reach the control. The owner calls SetOwner and sets the start address,
 * post data and headers before Create, which builds the windows, subscribes to events and
 * navigates. Events then arrive through Invoke, timers through OnTimer. Disconnect must come
 * before the windows are destroyed, and Close keeps that order.
 */
#include "TridentBrowserView.h"

#include <algorithm>

#include "TridentControlHost.h"
#include "TridentDocumentEvents.h"
#include "TridentFrameWalkers.h"
#include "TridentViewWindow.h"
#include "base/LegacyBrowserHelpers.h"
#include "base/LegacyEventSinks.h"
#include "base/LegacyHelpers.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzITabModel.h"
#include "ombrixlib/YIClient.h"
#include "ombrixlib/YyxInit.h"
#include "platform/net/wininet.h"

namespace {

constexpr UINT kViewClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
// A start address equal to this text means there is nothing to load yet: Create builds the control
// but starts no navigation.
constexpr char16_t kPlaceholderAddress[] = u"http://";
constexpr char16_t kBlankAddress[] = u"about:blank";
// What the legacy browser object of the active tab answers when it is a page's owner.
constexpr IID kOwnerIdentityId = tw::GuidFromText("53259A6D-B19D-450F-B891-E147186B679F");
// In seconds. Multiplied by 1000 it gives 3,600,000,000, which still fits the 32-bit unsigned
// interval.
constexpr UINT kMaxAutoRefreshSeconds = 3600000;

std::u16string ClassNameOf(HWND window, int capacity) {
  std::u16string name(static_cast<size_t>(capacity), u'\0');
  // GetClassNameW returns the number of characters copied, or 0 on failure, so the buffer shrinks
  // to the real name or to an empty one.
  name.resize(static_cast<size_t>(std::max(0, GetClassNameW(window, name.data(), capacity))));
  return name;
}

// Has the shape of a BrowserControlCallback so that it can be passed to RunWithControl.
void RefreshControl(IWebBrowser2* control, void*) {
  if (control) control->Refresh();
}

// The owner identity of the active tab's page, with a reference; null when a step fails.
ComPtr<IUnknown> ActiveTabOwnerIdentity() {
  ComPtr<YIBrowser> page = GetActivePage();
  IUnknown* identity = nullptr;
  if (!page || FAILED(page->QueryInterface(kOwnerIdentityId, reinterpret_cast<void**>(&identity))) || !identity)
    return nullptr;
  return ComPtr<IUnknown>::Adopt(identity);
}

// A failed query counts as connected, so auto refresh goes on in that case.
bool UserDisconnected() {
  DWORD state = 0;
  DWORD size = sizeof(state);
  return InternetQueryOptionW(nullptr, INTERNET_OPTION_CONNECTED_STATE, &state, &size) && (state & 0x10) != 0;
}

}  // namespace

ComPtr<YIBrowser> GetActivePage() {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  auto browsers = PluginByName<YzIBrowserManager>("BrowserManager");
  ComPtr<YzITab> tab;
  ComPtr<YzIBrowser> browser;
  ComPtr<YzIBrowserList> list;
  ComPtr<IUnknown> legacy;
  // Goes from the active tab to its browser and from there, through the browser list, to the
  // legacy object. Each pointer is tested besides the result code, and the first miss ends the
  // chain before a null is used.
  if (!tabs || !browsers || FAILED(tabs->GetActiveTab(tab.Put())) || !tab || FAILED(tab->GetBrowser(browser.Put())) ||
      !browser || FAILED(browsers->GetBrowserList(list.Put())) || !list ||
      FAILED(list->GetLegacyBrowser(browser.Get(), legacy.Put())) || !legacy)
    return {};
  return legacy.As<YIBrowser>();
}

// The options are kept as a pointer and not copied, so the page's record must outlive the view.
BrowserView::BrowserView(DWORD downloadFlags, const TridentBrowserOptions* options, DWORD ownerValue)
    : viewWindow_(std::make_unique<BrowserViewWindow>(this)),
      controlHost_(std::make_unique<BrowserControlHost>(downloadFlags, options && options->flatScrollBars)),
      options_(options),
      ownerValue_(ownerValue) {
  RegisterLiveView(this);
}

BrowserView::~BrowserView() {
  // The registration holds this raw address, so it is withdrawn before the members go.
  UnregisterLiveView(this);
  // The fitter is reference-counted and may be held elsewhere, so it is told to let go of the view
  // explicitly.
  if (imageFitter_) imageFitter_->Detach();
}

STDMETHODIMP BrowserView::QueryInterface(REFIID iid, void** out) {
  // Also answers the event interface's own id with the IDispatch pointer, because a connection
  // point may ask the sink for that id when subscribing.
  return tw::ComInterfaces<tw::AlsoAnswers<IDispatch, DIID_DWebBrowserEvents2>>::Query(this, iid, out);
}

STDMETHODIMP BrowserView::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
  // Exceptions must not cross the COM call back into the control.
  try {
    return BrowserDocumentEvents::Dispatch(*this, id, params);
  } catch (...) {
    // A handler's failure ends that event only; the control goes on.
    return S_OK;
  }
}

void BrowserView::SetOwner(YIBrowser* owner, BrowserViewPage* page) {
  owner_ = owner;
  page_ = page;
  controlHost_->SetOwner(owner, options_);
}

void BrowserView::SetPostData(const void* data, DWORD length) {
  // The pointer decides, not the length: non-null data with no bytes still makes NavigateFirst
  // send a post, with an empty array.
  hasPostData_ = data != nullptr;
  postData_.clear();
  if (!data) return;
  if (length == 0) {
    // A wide text ended by a null character: its characters count as the bytes sent.
    const WCHAR* text = static_cast<const WCHAR*>(data);
    while (text[length]) ++length;
  }
  postData_.assign(static_cast<const char*>(data), length);
}

std::u16string BrowserView::CurrentAddress() const {
  std::lock_guard<std::mutex> hold(textLock_);
  return currentAddress_;
}

std::u16string BrowserView::Title() const {
  std::lock_guard<std::mutex> hold(textLock_);
  return title_;
}

std::u16string BrowserView::UserAgent() const {
  std::lock_guard<std::mutex> hold(textLock_);
  return userAgent_;
}

void BrowserView::SetCurrentAddress(std::u16string address) {
  std::lock_guard<std::mutex> hold(textLock_);
  currentAddress_ = std::move(address);
}

void BrowserView::SetTitle(std::u16string title) {
  std::lock_guard<std::mutex> hold(textLock_);
  title_ = std::move(title);
}

// The closing mark is the second byte of pageFlags_, apart from the first-load mark in the first:
// a fresh value of 1 becomes 0x101.
bool BrowserView::IsClosing() const { return (pageFlags_ & 0x100) != 0; }
void BrowserView::SetClosing() { pageFlags_ |= 0x100; }

// COM guarantees one stable pointer per object only for IUnknown, so both sides are asked for it
// before comparing; other interface pointers of one object may differ. The test on a keeps two
// failed queries from counting as equal.
bool BrowserView::IsOwnControl(IUnknown* browser) const {
  if (!browser || !control_) return false;
  IUnknown* a = nullptr;
  IUnknown* b = nullptr;
  browser->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(&a));
  control_->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(&b));
  const bool same = a && a == b;
  if (a) a->Release();
  if (b) b->Release();
  return same;
}

// --- window messages ---

void BrowserView::OnTimer(UINT_PTR timerId) {
  if (timerId == kFocusRetryTimer) {
    // Window timers repeat, so this one is killed before the request is tried again.
    if (viewWindow_ && viewWindow_->GetHandle()) KillTimer(viewWindow_->GetHandle(), kFocusRetryTimer);
    return OnActivateRequest();
  }
  // Every timer id other than the focus retry counts as an auto-refresh tick. The lambda ignores
  // the control, which may be null here, and RunWithControl tests for it later.
  RunWithControlOnMainThread([](IWebBrowser2*, void* self) { static_cast<BrowserView*>(self)->RunAutoRefreshTick(); },
                             this);
}

void BrowserView::OnSize(UINT, int width, int height) {
  if (!controlHostWindow_) return;
  // Giving the host window a fresh size settles the pending repair, so OnShowWindow then has
  // nothing to do.
  frameRepairPending_ = false;
  MoveWindow(controlHostWindow_, 0, 0, width, height, FALSE);
}

void BrowserView::OnShowWindow(bool shown, LPARAM) {
  if (!shown || !controlHostWindow_ || !frameRepairPending_) return;
  RECT host{};
  GetWindowRect(controlHostWindow_, &host);
  // Follows the chain of first children downwards and does not look at siblings.
  for (HWND window = GetWindow(controlHostWindow_, GW_CHILD); window; window = GetWindow(window, GW_CHILD)) {
    RECT rect{};
    GetWindowRect(window, &rect);
    if (rect.left != host.left && rect.top != host.top) {
      // Without SWP_NOMOVE the window goes to 0,0 in its parent while its size stays.
      // SWP_FRAMECHANGED makes it work out its frame again.
      SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    // The document window ends the search. If the chain stops before reaching it, the repair stays
    // pending and the next show tries again.
    if (ClassNameOf(window, 260) == u"Internet Explorer_Server") {
      frameRepairPending_ = false;
      return;
    }
  }
}

void BrowserView::FocusControl() {
  HWND view = viewWindow_->GetHandle();
  if (control_ && controlHostWindow_ && view && IsChild(view, controlHostWindow_)) SetFocus(controlHostWindow_);
}

void BrowserView::OnDropFiles(HDROP drop, LPARAM, LRESULT* handled) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  StringPtr value;
  // Only the exact text true enables this; a missing service or setting means off.
  const bool enabled = properties &&
                       SUCCEEDED(properties->GetValue(u"client.IEBrowser-EnableDragImages", value.Put())) &&
                       GetStdStringFromInterface(value.Get(), u"false") == u"true";
  if (!enabled) {
    // Left to the window's default, which reads nothing: the block is freed here all the same.
    DragFinish(drop);
    return;
  }
  // Only pictures dragged out of a page's cache open, in a tab of this page's engine.
  std::u16string engine;
  if (owner_) {
    ComPtr<YIBrowserFactory> factory = ComPtr<YIBrowserFactory>::Adopt(owner_->GetFactory());
    WCHAR* guid = nullptr;
    if (factory) factory->GetEngineGuid(&guid);
    engine = TakeFrameworkText(guid);
  }
  YIClient* client = YyxGetClient();
  // The high bit of GetKeyState tells that the key is down.
  const int mode = (GetKeyState(VK_CONTROL) & 0x8000) ? 4 : 3;
  // The index 0xFFFFFFFF asks for the number of files instead of a path.
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  // Without a client or an engine id no file opens, but the drop is still freed and reported as
  // handled.
  for (UINT i = 0; i < count && client && !engine.empty(); ++i) {
    WCHAR path[2084] = {};
    DragQueryFileW(drop, i, path, 2084);
    if (std::u16string_view(path).find(u"Temporary Internet Files") == std::u16string_view::npos) continue;
    // Navigate returns a window with a reference that is not needed here, so it is released at
    // once.
    if (YIWindow* opened = client->Navigate(engine.c_str(), path, mode)) opened->Release();
  }
  DragFinish(drop);
  if (handled) *handled = 1;
}

// --- operations ---

void BrowserView::SetActiveDownloadFlags(DWORD flags, bool refresh) {
  // The flags must be in place before the control is notified, since it reads them back from the
  // host; the refresh comes last so that the page loads under the new ones.
  controlHost_->SetActiveFlags(flags);
  controlHost_->NotifyDownloadFlags();
  if (refresh) RunWithControl(&RefreshControl, nullptr);
}

void BrowserView::SetDownloadFlags(DWORD flags) { controlHost_->SetConfiguredFlags(flags); }

bool BrowserView::FocusWindow(HWND window) {
  HWND view = viewWindow_->GetHandle();
  if (!view || !window || !IsChild(view, window)) return false;
  // Posted rather than done here, so the focus moves only after the current message has been
  // handled.
  PostMessageW(view, kFocusWindowMessage, reinterpret_cast<WPARAM>(window), 0);
  return true;
}

void BrowserView::SetUserAgent(const WCHAR* userAgent, bool refresh) {
  {
    // The lock ends with this block, before the refresh. The refresh calls into the control, and
    // an event handler that read UserAgent on the same thread would otherwise block on the
    // non-recursive mutex.
    std::lock_guard<std::mutex> hold(textLock_);
    userAgent_ = userAgent ? userAgent : u"";
  }
  if (refresh) RunWithControl(&RefreshControl, nullptr);
}

bool BrowserView::HighlightText(IWebBrowser2* browser, const WCHAR* text, bool* done) {
  TridentPageFields* fields = page_ ? &page_->PageFields() : nullptr;
  LONG marksMade = 0, cancelled = 0, searchFailed = 0;
  HighlightJob job;
  job.text = text ? std::u16string(text) : fields ? fields->highlightText : std::u16string();
  // The call works as a switch: while marks are shown it removes them, even when new words are
  // passed.
  job.remove = fields && fields->marksShown;
  job.marksMade = &marksMade;
  job.cancelled = &cancelled;
  job.searchFailed = &searchFailed;
  job.directSearch = IsThreaded();
  HighlightInFrames(browser, job);
  if (fields) {
    if (text) fields->highlightText = text;
    // With marks shown, remove is true and the flag becomes false. On the next call remove is
    // false, so 3 new marks set it to true, while 0 leave it false.
    fields->marksShown = !job.remove && marksMade > 0;
  }
  const bool succeeded = searchFailed == 0;
  if (done) *done = succeeded;
  return succeeded;
}
bool BrowserView::ShowPrivacyDialog(IWebBrowser2*) { return false; }

void BrowserView::GetCurrentAddress(WCHAR** address) {
  if (address) *address = CopyStringToYyxAlloc(CurrentAddress());
}

int BrowserView::GetTextZoom(IWebBrowser2* browser) {
  if (!browser) return 2;
  VARIANT level;
  VariantInit(&level);
  const HRESULT hr = browser->ExecWB(OLECMDID_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, &level);
  // An answer of another type or outside 0 to 4 is replaced by 2, the middle size.
  const int answer = SUCCEEDED(hr) && level.vt == VT_I4 && level.lVal >= 0 && level.lVal <= 4 ? int(level.lVal) : 2;
  VariantClear(&level);
  return answer;
}

void BrowserView::StartAutoRefresh(int seconds) {
  // A second start does not change the interval; StopAutoRefresh has to come first.
  if (autoRefreshRunning_) return;
  autoRefreshRunning_ = true;
  // Zero and negative values are caught before the cast, which would turn -1 into a huge number.
  // So -1 gives 1 second and an interval of 1000 ms, and 30 gives 30000 ms.
  const UINT limited = std::clamp<UINT>(seconds <= 0 ? 1 : UINT(seconds), 1, kMaxAutoRefreshSeconds);
  autoRefreshInterval_ = limited * 1000;
  viewWindow_->SetTimer(kAutoRefreshTimer, autoRefreshInterval_);
}

void BrowserView::StopAutoRefresh() {
  if (!autoRefreshRunning_) return;
  viewWindow_->KillTimer(kAutoRefreshTimer);
  autoRefreshRunning_ = false;
}

void BrowserView::RunAutoRefreshTick() {
  // KillTimer does not remove a timer message that is already queued, so a late tick can arrive
  // after the stop.
  if (!autoRefreshRunning_) return;
  BrowserViewTabObject* tab = nullptr;
  // A tab object that is missing or lacks this interface sets no conditions, and the page is
  // simply refreshed.
  if (tabObject_) tabObject_->QueryInterface(__uuidof(BrowserViewTabObject), reinterpret_cast<void**>(&tab));
  auto held = ComPtr<BrowserViewTabObject>::Adopt(tab);
  if (tab) {
    if (tab->IsRefreshSuspended()) return;
    if (tab->RefreshOnlyOnline() && UserDisconnected()) return;
    if (tab->RefreshOnlyInBackground()) {
      auto active = ActiveTabOwnerIdentity();
      // The page the user looks at is left alone; a failed look-up refreshes nothing.
      if (!active || active.Get() == ownerIdentity_) return;
    }
  }
  // Not a navigation the user clicked.
  SetLastPageClickTime(0);
  RunWithControl(&RefreshControl, nullptr);
}

HWND BrowserView::FindDocumentWindow(HWND browserWindow) {
  HWND first = browserWindow ? GetWindow(browserWindow, GW_CHILD) : nullptr;
  // Looks among the grandchildren, under the first child only, for the shell's document view and
  // returns that window's first child. The result is null when no such view exists yet.
  for (HWND window = first ? GetWindow(first, GW_CHILD) : nullptr; window; window = GetWindow(window, GW_HWNDNEXT)) {
    if (ClassNameOf(window, 256) == u"Shell DocObject View") return GetWindow(window, GW_CHILD);
  }
  return nullptr;
}

void BrowserView::ApplyDownloadFlags() {
  controlHost_->SetActiveFlags(controlHost_->ConfiguredFlags());
  controlHost_->NotifyDownloadFlags();
}

void BrowserView::NavigateFirst() {
  VARIANT url, flags, frame, post, headers;
  // Arguments left empty count as not given for Navigate2, so every variant must be initialised
  // even when it stays unused.
  for (VARIANT* v : {&url, &flags, &frame, &post, &headers}) VariantInit(v);
  url.vt = VT_BSTR;
  url.bstrVal = SysAllocString(startAddress_.c_str());
  flags.vt = VT_I4;
  flags.lVal = 0;
  if (hasPostData_) {
    // Navigate2 expects the post body as an array of bytes, so the stored bytes are copied into
    // one.
    post.vt = VT_ARRAY | VT_UI1;
    post.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(postData_.size()));
    void* bytes = nullptr;
    if (post.parray && SUCCEEDED(SafeArrayAccessData(post.parray, &bytes))) {
      std::copy(postData_.begin(), postData_.end(), static_cast<char*>(bytes));
      SafeArrayUnaccessData(post.parray);
    }
  }
  if (!extraHeaders_.empty()) {
    headers.vt = VT_BSTR;
    headers.bstrVal = SysAllocString(extraHeaders_.c_str());
  }
  control_->Navigate2(&url, &flags, &frame, &post, &headers);
  // Navigate2 does not take the arguments over; clearing them frees the strings and the array.
  for (VARIANT* v : {&url, &flags, &frame, &post, &headers}) VariantClear(v);
}

// --- the direct view ---

DirectBrowserView::DirectBrowserView(DWORD downloadFlags, const TridentBrowserOptions* options, DWORD ownerValue)
    : BrowserView(downloadFlags, options, ownerValue) {}

// Close cannot be left to the base destructor: it is pure virtual there, and this class's part is
// gone by then. It may run a second time here after OnWindowDestroyed.
DirectBrowserView::~DirectBrowserView() {
  // Windows that still route to this view must not outlive it.
  Close();
}

void DirectBrowserView::OnWindowDestroyed() { Close(); }

void DirectBrowserView::OnActivateRequest() {
  if (owner_) owner_->SetFocus();
  activationPending_ = true;
}

void DirectBrowserView::DestroyWindows() {
  // The handle may be stale if the window was already destroyed along with its parent, hence the
  // IsWindow test.
  if (controlHostWindow_ && IsWindow(controlHostWindow_)) DestroyWindow(controlHostWindow_);
  controlHostWindow_ = nullptr;
  viewWindow_->Destroy();
}

DWORD DirectBrowserView::GetDownloadFlags() { return controlHost_->ActiveFlags(); }

HRESULT DirectBrowserView::GetWebBrowser(IWebBrowser2** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!control_) return E_FAIL;
  // QueryInterface adds a reference that the caller must release.
  return control_->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(out));
}

bool DirectBrowserView::Create(IUnknown* ownerIdentity, IUnknown* tabObject, const WCHAR* className, DWORD style,
                               const RECT& rect, HWND parent, UINT controlId, IWebBrowser2** outControl) {
  // Cleared first so that the early returns leave the caller with null.
  if (outControl) *outControl = nullptr;
  // The owner identity is a borrowed pointer, used for comparison in RunAutoRefreshTick, while the
  // tab object is held by reference.
  ownerIdentity_ = ownerIdentity;
  tabObject_ = ComPtr<IUnknown>(tabObject);
  YIClient* client = YyxGetClient();
  HINSTANCE instance = client ? client->GetModuleInstance() : nullptr;
  BrowserViewWindow::RegisterClass(className, instance, kViewClassStyle);
  if (!viewWindow_->Create(className, u"", style, rect, parent, controlId, instance)) return false;
  RECT client_rect{};
  viewWindow_->GetClientRect(&client_rect);
  windowCreated_ = true;
  if (startAddress_ != kPlaceholderAddress) placeholderStart_ = false;
  controlHostWindow_ = controlHost_->Create(viewWindow_->GetHandle(), client_rect, startAddress_);
  // The view window already exists at this point; after this failure Close or the destructor takes
  // it down.
  if (!controlHost_->Browser()) return false;
  control_ = ComPtr<IWebBrowser2>(controlHost_->Browser());
  if (outControl) control_->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(outControl));
  if (options_ && options_->registerAsBrowser) control_->put_RegisterAsBrowser(VARIANT_TRUE);
  if (options_ && options_->acceptDroppedFiles) DragAcceptFiles(viewWindow_->GetHandle(), TRUE);
  if (adviseCookie_ != kNotAdvised) throw HRESULT(E_FAIL);
  IConnectionPointContainer* container = nullptr;
  if (SUCCEEDED(control_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) &&
      container) {
    IConnectionPoint* point = nullptr;
    if (SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point)) && point) {
      DWORD cookie = 0;
      // The cookie is kept only when subscribing succeeded, so Disconnect cancels only a real
      // subscription. A failed subscription does not make Create fail.
      if (SUCCEEDED(point->Advise(static_cast<IDispatch*>(this), &cookie))) adviseCookie_ = cookie;
      point->Release();
    }
    container->Release();
  }
  const bool blank = startAddress_ == kBlankAddress;
  if (!blank) ApplyDownloadFlags();
  if (blank) SetBlankPage(true);
  if (startAddress_ != kPlaceholderAddress) NavigateFirst();
  if (blank) ApplyDownloadFlags();
  return true;
}

// Stops the timer and sets the closing mark before touching the control, so that handlers running
// during the calls below can see that the view is closing. A second call finds no control and no
// cookie and skips those steps.
void DirectBrowserView::Disconnect() {
  StopAutoRefresh();
  SetClosing();
  if (controlHostWindow_ && controlHost_->Browser()) controlHost_->Browser()->put_RegisterAsBrowser(VARIANT_FALSE);
  if (adviseCookie_ != kNotAdvised && control_) {
    IConnectionPointContainer* container = nullptr;
    if (SUCCEEDED(control_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) &&
        container) {
      IConnectionPoint* point = nullptr;
      if (SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point)) && point) {
        // Needs the control still held, which is why control_ is dropped only at the end.
        // Afterwards the control no longer calls this sink, whose reference count does not keep it
        // alive.
        point->Unadvise(adviseCookie_);
        point->Release();
      }
      container->Release();
    }
  }
  adviseCookie_ = kNotAdvised;
  control_ = nullptr;
}

bool DirectBrowserView::Close() {
  // The events and the control reference are given up while the windows still exist; the other
  // order would let events arrive during the destruction.
  Disconnect();
  DestroyWindows();
  return true;
}

HWND DirectBrowserView::GetWindowHandle() { return viewWindow_->GetHandle(); }

// Runs the callback before returning; false means that it was not run.
bool DirectBrowserView::RunWithControl(BrowserControlCallback callback, void* data) {
  if (!callback || !control_) return false;
  callback(control_.Get(), data);
  return true;
}

bool DirectBrowserView::RunWithControlOnMainThread(BrowserControlCallback callback, void* data) {
  if (!callback) return false;
  // Unlike RunWithControl this does not require a control, so the callback must cope with null.
  callback(control_.Get(), data);
  return true;
}

bool DirectBrowserView::PostWithControl(BrowserControlCallback callback, void* data) {
  // With everything on one thread a post is a direct call: the callback has finished by the time
  // this returns, so callers must be ready for its effects at once.
  return RunWithControl(callback, data);
}

bool DirectBrowserView::PostWithControlOnMainThread(BrowserControlCallback callback, void* data) {
  return RunWithControlOnMainThread(callback, data);
}
