/*
 * Builds, navigates and tears down one Trident page, and passes control work on to the view made
 * by the context's maker. CreateBlank and CreateView both go through CreateFrame, which settles
 * the address, has the view make the frame window and takes over the control it returns. Navigate
 * and NavigateWithPost meet in NavigateTo, which needs that control and does no more than record
 * the address without it. Close marks the page as closing and destroys the frame, while the
 * control and the view object stay until the destructor. Pages are also listed in a process-wide
 * set under a lock, from constructor to destructor.
 */
#include "TridentBrowser.h"

#include <mutex>
#include <set>

#include "IEBrowserSettings.h"
#include "InternationalAddress.h"
#include "TridentNavigation.h"
#include "base/LegacyBrowserHelpers.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ServiceLookup.h"
#include "core_library/StringEncoding.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIEventService.h"
#include "ombrixlib/YIEventSinks.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/utf16.h"

namespace {

constexpr DWORD kFrameStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr UINT kFrameControlId = 123;
constexpr UINT kBlankFrameControlId = 1;

// The pages alive, so that the engine can tell whether a page it is handed still exists.
struct LivePages {
  std::mutex lock;
  // Bare addresses without references: being listed does not keep a page alive, and the destructor
  // takes it out.
  std::set<const TridentBrowser*> pages;
};
LivePages& Live() {
  // Allocated once and not deleted, so a page destroyed late in process exit still finds the lock
  // and the set.
  static LivePages* live = new LivePages;
  return *live;
}

std::u16string ClientHomePage() {
  YIClient* client = YyxGetClient();
  WCHAR* text = nullptr;
  if (client) client->GetHomePage(&text);
  return TakeFrameworkText(text);
}

// The match is exact: "about:blank#top" or "About:Blank" does not count as blank, an empty address
// does.
bool IsBlankAddress(const std::u16string& address) { return address.empty() || address == u"about:blank"; }

}  // namespace

TridentBrowser::TridentBrowser(const TridentPageContext& context)
    : owner_(context.owner),
      settings_(context.settings),
      ieVersion_(context.ieVersion),
      userAgentById_(context.userAgentById),
      pluginNotifyTarget_(context.pluginNotifyTarget),
      subscriptions_(EventSubscriptions::Make()) {
  {
    // The guard has its own scope because the mutex is not recursive: if it were still held, a
    // view maker that asked for LivePageCount would deadlock.
    std::lock_guard<std::mutex> guard(Live().lock);
    Live().pages.insert(this);
  }
  const PageSecurity security = ReadPageSecurityDefaults();
  securityFlags_ = security.flags;
  // Without a maker view_ stays null, which is why the methods below test it before use.
  if (context.makeView) view_ = context.makeView(security.downloadControl, settings_, context.multiThread);
  if (subscriptions_) {
    // The listener holds the page without a reference: the page removes it before it goes.
    ComPtr<YzIEventListener> listener = ComPtr<YzIEventListener>::Adopt(
        MakeEventListener([this](LPCWSTR, YzIEvent* event) { return OnUserAgentUpdated(event); }));
    if (listener) subscriptions_->Add(u"UserAgentManager.UpdateUserAgent", listener.Get(), 0);
  }
}

TridentBrowser::~TridentBrowser() {
  // The host's wrappers find their page by its full address and forget it.
  if (auto events = ServiceByName<YzIEventService>("EventService")) {
    auto parameters = YziStringDictionary::Create();
    if (parameters) {
      // The cast matters: with several base classes the YIBrowser part can lie at another address
      // than the object itself, and listeners can match only the pointer they were given.
      const std::u16string address = CStringToStdString(HexToCString(static_cast<YIBrowser*>(this)));
      parameters->SetValue(u"yibrowser", address.c_str());
      events->FireEventNow(u"YIBrowser.Destructor", parameters.Get(), nullptr);
    }
  }
  eventSink_.Reset();
  {
    std::lock_guard<std::mutex> guard(Live().lock);
    Live().pages.erase(this);
  }
  // The page's reference to the control goes before the view is ended and deleted.
  webBrowser_.Reset();
  if (view_) view_->End();
  view_.reset();
  if (subscriptions_) subscriptions_->RemoveAll();
}

int TridentBrowser::LivePageCount() {
  std::lock_guard<std::mutex> guard(Live().lock);
  return int(Live().pages.size());
}

bool TridentBrowser::ViewUsable() const { return !closing_ && view_ && !view_->Ended(); }

std::u16string TridentBrowser::HomeAddress() const { return ClientHomePage(); }

// International names stay as typed: the engine's conversion of them is not built, so an
// address the setting would convert is opened unchanged.
std::u16string TridentBrowser::ConvertedAddress(const std::u16string& address) const {
  std::u16string converted;
  return ConvertInternationalAddress(address, converted) ? converted : address;
}

// Asks each create sink in turn and returns true when at least one raised its flag. The loop does
// not stop at the first true, so later sinks still hear of the page.
bool TridentBrowser::TellCreatePlugins(const std::u16string& address) {
  YIClient* client = YyxGetClient();
  ComPtr<YIEventManager> sinks;
  if (!client || !client->GetModuleInterface(__uuidof(YIEventManager), sinks.PutVoid()) || !sinks) return false;
  bool blank = false;
  const int count = sinks->GetSinkCount(__uuidof(YIBrowserCreateSink));
  for (int i = 0; i < count; ++i) {
    ComPtr<YIEventSink> sink = ComPtr<YIEventSink>::Adopt(sinks->GetSink(__uuidof(YIBrowserCreateSink), i));
    ComPtr<YIBrowserCreateSink> watcher = sink.As<YIBrowserCreateSink>();
    // Reset for each sink, so one that leaves it alone counts as no.
    bool flag = false;
    if (watcher) watcher->OnBrowserCreate(this, address.c_str(), &flag);
    blank = blank || flag;
  }
  return blank;
}

// Makes the frame once: a further call returns the existing window, and after Close it returns
// null. If the view fails, created_ stays false and a later call may try again.
HWND TridentBrowser::CreateFrame(HWND parent, const std::u16string& requested, bool blank) {
  if (!view_ || created_ || closing_) return frameWindow_;
  std::u16string address = requested;
  // A sink's veto comes before the home page: "about:home" becomes "about:blank" when a sink
  // raised its flag, otherwise the client's home page. Blank frames skip the question.
  if (!blank && TellCreatePlugins(address)) {
    address = u"about:blank";
  } else if (address == u"about:home") {
    address = HomeAddress();
  }
  if (settings_ && settings_->EnableIDN) address = ConvertedAddress(address);
  // The view must have the address before CreateFrame, as the request filled in below carries
  // none.
  view_->SetAddress(address);
  navigatingUri_ = address;
  TridentFrameRequest request;
  request.owner = this;
  request.notifyTarget = pluginNotifyTarget_.Get();
  request.className = blank ? u"IeBrowserFrame" : u"IEBrowserFrame";
  request.style = kFrameStyle;
  if (parent) GetClientRect(parent, &request.bounds);
  request.parent = parent;
  request.controlId = blank ? kBlankFrameControlId : kFrameControlId;
  IWebBrowser2* control = nullptr;
  const HWND frame = view_->CreateFrame(request, &control);
  webBrowser_ = ComPtr<IWebBrowser2>::Adopt(control);
  if (!frame || !webBrowser_) return nullptr;
  frameWindow_ = frame;
  created_ = true;
  isBlank_ = IsBlankAddress(address);
  // The pending id is emptied as it is read, so it is applied once.
  if (!pendingUserAgentId_.empty()) SetUserAgent(std::exchange(pendingUserAgentId_, {}), false);
  return frameWindow_;
}

HWND TridentBrowser::CreateBlank(HWND parent) { return CreateFrame(parent, u"about:blank", true); }

HWND TridentBrowser::CreateView(HWND parent, const WCHAR* address, UINT_PTR, UINT_PTR, UINT_PTR) {
  return CreateFrame(parent, address ? address : u"", false);
}

bool TridentBrowser::Close() {
  if (!created_ || closing_) return false;
  // Set before the frame is destroyed, so calls that arrive during the teardown already find
  // ViewUsable false.
  closing_ = true;
  created_ = false;
  eventSink_.Reset();
  if (view_) view_->DestroyFrame();
  frameWindow_ = nullptr;
  return true;
}

void TridentBrowser::Move(int x, int y, int width, int height) {
  if (!frameWindow_ || closing_) return;
  RECT client{};
  // The frame reaches two pixels past the area on every side, so that the control's own border
  // stays out of sight.
  if (GetClientRect(frameWindow_, &client) && client.right - client.left == width - 4 &&
      client.bottom - client.top == height - 4)
    return;
  // An area of 800 by 600 at (0, 0) gives a frame of 804 by 604 at (-2, -2).
  SetWindowPos(frameWindow_, nullptr, x - 2, y - 2, width + 4, height + 4,
               SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
}

// The control offers no in-place active object here, so its accelerators are its own window's.
bool TridentBrowser::PreTranslateMessage(MSG*) { return false; }

void TridentBrowser::GetWebBrowser(IDispatch** control) {
  if (!control) return;
  *control = nullptr;
  if (!view_ || closing_) return;
  *control = view_->ControlForThisThread();
}

// The temporary pointer adds a reference and Detach hands it over, so the caller must release the
// result.
YIBrowserFactory* TridentBrowser::GetFactory() { return ComPtr<YIBrowserFactory>(owner_).Detach(); }

// The document window's execScript in "JScript": the web area hands the text to its script hook.
HRESULT TridentBrowser::RunScript(const std::u16string& script) {
  if (!webBrowser_) return E_FAIL;
  return tw::web::ExecScript(webBrowser_.Get(), script, nullptr);
}

void TridentBrowser::NavigateTo(const std::u16string& requested, bool post, const std::u16string& headers,
                                std::string data) {
  // These fields change even when the page cannot navigate, so navigatingUri_ may name an address
  // that was not opened.
  isBlank_ = false;
  std::u16string address = ResolveHomeAddress(requested, HomeAddress());
  if (settings_ && settings_->EnableIDN) address = ConvertedAddress(address);
  navigatingUri_ = address;
  stateValue2_ = 0;
  if (!ViewUsable() || !webBrowser_) return;
  TridentNavigationRequest request{address, post, headers, std::move(data)};
  // Tests request.postData because data has been moved from. A post with neither headers nor body
  // counts as plain; one with either goes to the control even for a script address.
  const bool plain = !post || (headers.empty() && request.postData.empty());
  if (plain && RunJavaScriptAddress(address, [this](const std::u16string& script) { return RunScript(script); }))
    return;
  NavigateControl(webBrowser_.Get(), request);
}

void TridentBrowser::Navigate(const WCHAR* address) { NavigateTo(address ? address : u"", false, {}, {}); }

void TridentBrowser::NavigateWithPost(const WCHAR* address, const WCHAR* headers, const void* data, DWORD length) {
  std::string body;
  if (data) {
    const char* bytes = static_cast<const char*>(data);
    // A length of 0 means zero-terminated text: "a=1" with 0 gives three bytes, with 2 gives "a=".
    // A body that contains zero bytes therefore needs its length.
    body.assign(bytes, length ? length : std::char_traits<char>::length(bytes));
  }
  NavigateTo(address ? address : u"", true, headers ? headers : u"", std::move(body));
}

IUnknown* TridentBrowser::GetWindow() { return ComPtr<IUnknown>(eventSink_).Detach(); }

void TridentBrowser::SetWindow(IUnknown* window) {
  if (window == eventSink_.Get()) return;
  eventSink_ = ComPtr<IUnknown>(window);
}

// The argument is kept as a bare pointer, so it must stay valid until the call has run.
void TridentBrowser::QueueCall(YyxBrowserCallback function, void* argument) {
  isBlank_ = false;
  if (function) queuedCalls_.push_back({function, argument});
}

void TridentBrowser::ApplyPendingState() {
  // With no window set the queue is left as it is, for a later pass.
  if (!eventSink_) return;
  pendingBackHistory_.Reset();
  pendingForwardHistory_.Reset();
  pendingUri_.Reset();
  pendingTitle_.Reset();
  // A queued call may queue another: the calls of this pass are the ones queued before it.
  std::vector<QueuedCall> calls = std::exchange(queuedCalls_, {});
  // Runs over a local list, so a QueueCall from inside a call cannot disturb the loop; the new
  // entry waits for the next pass.
  for (const QueuedCall& call : calls) call.function(call.argument);
}

void TridentBrowser::SetFeeds(std::vector<std::u16string> uris, std::vector<std::u16string> titles) {
  rssUris_ = std::move(uris);
  rssTitles_ = std::move(titles);
}

void TridentBrowser::GetFeedUri(int index, WCHAR** address) {
  if (!address) return;
  *address = index >= 0 && std::size_t(index) < rssUris_.size() ? CopyStringToYyxAlloc(rssUris_[index]) : nullptr;
}

// Checked against the titles' own size, as SetFeeds does not require equal lists: with three
// addresses and two titles, index 2 yields a null title.
void TridentBrowser::GetFeedTitle(int index, WCHAR** title) {
  if (!title) return;
  *title = index >= 0 && std::size_t(index) < rssTitles_.size() ? CopyStringToYyxAlloc(rssTitles_[index]) : nullptr;
}

// False also when the function is null or the view refuses; the context is passed on untouched.
bool TridentBrowser::PostToBrowserThread(YyxBrowserCallback function, void* context) {
  return ViewUsable() && function && view_->PostToBrowserThread(function, context);
}

bool TridentBrowser::PostToMainThread(YyxBrowserCallback function, void* context) {
  return ViewUsable() && function && view_->PostToMainThread(function, context);
}

HRESULT TridentBrowser::OnUserAgentUpdated(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put())) || !parameters) return S_OK;
  const std::u16string id = ParameterText(parameters.Get(), u"user-agent-id");
  // Only a page that uses the updated id takes it up again, this time with notify on, unlike the
  // first application in CreateFrame.
  if (!id.empty() && id == userAgentId_) SetUserAgent(id, true);
  return S_OK;
}

YIBrowser* MakeTridentBrowser(const TridentPageContext& context) {
  // Detach gives up the smart pointer's hold without a Release, so the new page reaches the caller
  // with its reference intact.
  return TridentBrowser::Make(context).Detach();
}
