/*
 * Runs one page's web browser control on a thread of a pool while the view's owner stays on the UI
 * thread. Each thread reaches the other through an IDispatch object marshalled in a stream, and
 * the requests carry plain numbers and in-process addresses. Create starts the page, waits for the
 * browser thread's start event, then has that thread hand over the control and begin the first
 * navigation. The control is held twice, as browserControl_ on the browser thread and as control_
 * on the other side, and code must use the pointer of the thread it runs on. Closing goes through
 * Close and then Shutdown, which ends the page loop or deletes the view itself when no page loop
 * will.
 */
#include "ThreadedBrowserView.h"

#include <stdexcept>

#include "AddressArgument.h"
#include "CrossThreadCallFilter.h"
#include "TridentControlHost.h"
#include "TridentDialogHooks.h"
#include "TridentViewWindow.h"
#include "YInnerFrameMultiThread.h"
#include "base/LegacyHelpers.h"
#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ThreadHooks.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzITaskService.h"
#include "ombrixlib/YIClient.h"
#include "platform/kernel/object.h"
#include "platform/kernel/thread.h"

namespace {

constexpr UINT kViewClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
// A view that starts with this address gets its control but no first navigation: AdviseAndNavigate
// compares against it.
constexpr char16_t kPlaceholderAddress[] = u"http://";
constexpr char16_t kBlankAddress[] = u"about:blank";
constexpr LCID kRequestLocale = 1024;
// The page's messages that the host never pre-translates, when the client gives no list.
constexpr UINT kDefaultFilteredMessages[] = {0x0113, 0x000F, 0x0020, 0x0118, 0x8002, 0x0465, 0x0400,
                                             0x02A3, 0x0200, 0x00A0, 0x0005, 0x0214, 0x0003, 0x0216};
// Passed to SetTimer without a window, where the system picks the id itself. RunPageLoop therefore
// compares WM_TIMER with the returned wheelTimer_, not with this constant.
constexpr UINT_PTR kWheelFlushTimer = 0x5EE1;

// The request objects of the two threads: no type information, each request a method call
// whose arguments are numbers and addresses.
template <class Self>
class RequestDispatch : public tw::ComObject<Self, IDispatch> {
 public:
  STDMETHOD(GetTypeInfoCount)(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Names are not resolved, so callers must pass the numeric request ids.
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
};

// Lives on the browser thread and answers the UI thread's requests there.
class BrowserThreadDispatch final : public RequestDispatch<BrowserThreadDispatch> {
 public:
  explicit BrowserThreadDispatch(ThreadedBrowserView* view) : view_(view) {}
  STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) override {
    return view_->OnBrowserThreadRequest(id, params, result);
  }

 private:
  // No reference is held on the view. Shutdown lets browserDispatch_ go before the view can be
  // deleted on either of its paths.
  ThreadedBrowserView* view_;
};

// Lives on the UI thread; each request names its view as its first argument.
class MainThreadDispatch final : public RequestDispatch<MainThreadDispatch> {
 public:
  STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) override {
    if (!params || params->cArgs == 0) return S_OK;
    // The address means something only inside this process. Because it takes slot 0, the arguments
    // proper of a UI-thread request start at index 1, while those of a browser-thread request
    // start at 0.
    auto* view = FromAddressArgument<ThreadedBrowserView>(params->rgvarg[0]);
    return view ? view->OnMainThreadRequest(id, params, result) : E_INVALIDARG;
  }
};

// Arguments are read in the order the sender wrote them in its array, not in the reversed order
// that IDispatch callers normally use. An index past the end gives null.
const VARIANT* Argument(const DISPPARAMS* params, UINT index) {
  return params && index < params->cArgs ? &params->rgvarg[index] : nullptr;
}

template <class T>
T* AddressAt(const DISPPARAMS* params, UINT index) {
  const VARIANT* v = Argument(params, index);
  return v ? FromAddressArgument<T>(*v) : nullptr;
}

// A missing argument and one of another type both read as 0, so a request cannot tell them from a
// real zero.
LONG NumberAt(const DISPPARAMS* params, UINT index) {
  const VARIANT* v = Argument(params, index);
  return v && (v->vt == VT_I4 || v->vt == VT_UI4) ? v->lVal : 0;
}

VARIANT NumberArgument(LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

// A window counts as its own descendant here, which IsChild alone would deny; a null on either
// side gives false.
bool IsDescendant(HWND ancestor, HWND window) { return ancestor && window && (ancestor == window || IsChild(ancestor, window)); }

// "Exception.API.GetBlackListComponent" for what escaped a message of the page loop; the page's
// worker is not used again after the page.
void ReportBrowserException(uint8_t* noReuse) {
  // Set before anything that can return early, so the thread is marked even when the event service
  // is not there.
  if (noReuse) *noReuse = 1;
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return;
  parameters->SetValue(u"eip", u"0");
  parameters->SetValue(u"ebp", u"0");
  ComPtr<YzIStringArray> results;  // read by nobody: a listener may answer
  events->FireEventNow(u"Exception.API.GetBlackListComponent", parameters.Get(), results.Put());
}

// GetMessageW also delivers messages sent from other threads, so an exception from a window
// procedure can surface here. Such an exception is reported and the wait goes on, while a result
// of -1 throws out of the page loop into RunPage's catch. A result of 0 means WM_QUIT.
BOOL GetMessageGuarded(MSG* message, uint8_t* noReuse) {
  for (;;) {
    BOOL got = 0;
    try {
      got = GetMessageW(message, nullptr, 0, 0);
    } catch (...) {
      ReportBrowserException(noReuse);
      continue;
    }
    if (got == -1) throw std::runtime_error("GetMessage Failed.");
    return got;
  }
}

// An exception from a handler ends that one message, not the page: the loop goes on, but noReuse
// is set by the report.
bool DispatchMessageGuarded(MSG* message, uint8_t* noReuse) {
  try {
    TranslateMessage(message);
    DispatchMessageW(message);
    return true;
  } catch (...) {
    ReportBrowserException(noReuse);
    return false;
  }
}

}  // namespace

// What the UI thread hands the browser thread for one page.
struct ThreadedBrowserView::StartRecord {
  // The window the page ends up under. The browser thread never creates its window here directly;
  // it uses temporaryParent, and Create moves the window over afterwards.
  HWND parent = nullptr;
  ComPtr<IUnknown> ownerIdentity;
  ComPtr<IUnknown> tabObject;
  std::u16string className;
  DWORD style = 0;
  RECT rect{};
  HWND temporaryParent = nullptr;
  UINT controlId = 0;
  // Manual-reset event, set once by the browser thread when its window work is finished or has
  // failed.
  HANDLE startEvent = nullptr;
  // The view itself, marshalled as the sink of the control's events. Whoever unmarshals it must
  // detach it first, since Create's cleanup releases the marshal data of a stream still held here.
  ComPtr<IStream> viewStream;
  HINSTANCE instance = nullptr;
};

ThreadedBrowserView::ThreadedBrowserView(DWORD downloadFlags, const TridentBrowserOptions* options, DWORD ownerValue,
                                         YInnerFrameMultiThread* pool)
    : BrowserView(downloadFlags, options, ownerValue),
      pool_(pool ? pool : &YInnerFrameMultiThread::Process()),
      idle_(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {
  // The event starts out signalled, so a Close with no page event running does not wait. Without
  // the event there could be no such wait at all, hence the throw.
  if (!idle_) throw HRESULT(E_FAIL);
  auto* client = YyxGetClient();
  ComPtr<YIClient10> messages;
  if (client) client->GetModuleInterface(__uuidof(YIClient10), reinterpret_cast<void**>(messages.Put()));
  if (messages) {
    // The client's list replaces the default one rather than adding to it, so a client that
    // reports zero ids leaves no message filtered by number.
    for (int i = 0, n = messages->GetMessageIdCount(); i < n; ++i) filteredMessages_.insert(messages->GetMessageIdAt(i));
  } else {
    filteredMessages_.insert(std::begin(kDefaultFilteredMessages), std::end(kDefaultFilteredMessages));
  }
}

ThreadedBrowserView::~ThreadedBrowserView() {
  if (idle_) CloseHandle(idle_);
}

// Marks that a page event's handler runs on this thread, which makes Close on other threads wait.
// The pair keeps no count: the first EndBusy signals idle even if BeginBusy was called twice.
void ThreadedBrowserView::BeginBusy() {
  busyThread_ = GetCurrentThreadId();
  ResetEvent(idle_);
}
void ThreadedBrowserView::EndBusy() {
  busyThread_ = 0;
  SetEvent(idle_);
}

// --- calls between the threads ---

HRESULT ThreadedBrowserView::CallBrowserThread(DISPID request, VARIANT* arguments, UINT count, VARIANT* result) {
  // There is no channel before Create has unmarshalled it or after Shutdown has dropped it, so
  // such calls fail instead of reaching a thread that may serve another page.
  if (!browserDispatch_) return E_FAIL;
  // The array may live on the caller's stack because Invoke returns only when the other thread has
  // answered.
  DISPPARAMS params{arguments, nullptr, count, 0};
  return browserDispatch_->Invoke(request, IID_NULL, kRequestLocale, DISPATCH_METHOD, &params, result, nullptr, nullptr);
}

HRESULT ThreadedBrowserView::CallMainThread(DISPID request, VARIANT* arguments, UINT count, VARIANT* result) {
  // Also the case once DestroyWindowsHere has run, so late requests from the browser thread fail
  // quietly.
  if (!mainDispatch_) return E_FAIL;
  DISPPARAMS params{arguments, nullptr, count, 0};
  return mainDispatch_->Invoke(request, IID_NULL, kRequestLocale, DISPATCH_METHOD, &params, result, nullptr, nullptr);
}

HRESULT ThreadedBrowserView::OnBrowserThreadRequest(DISPID request, DISPPARAMS* params, VARIANT* result) {
  switch (request) {
    case kCompleteCreate:
      CompleteCreate(AddressAt<StartRecord>(params, 0));
      return S_OK;
    case kGetDownloadFlags:
      // The flags travel as a signed VT_I4 and GetDownloadFlags casts them back, so a set top bit
      // survives the trip: 0x80000000 goes over as a negative number and returns as 0x80000000.
      if (result) *result = NumberArgument(LONG(controlHost_->ActiveFlags()));
      return S_OK;
    case kRegisterAsBrowser:
      if (IWebBrowser2* browser = controlHost_->Browser())
        browser->put_RegisterAsBrowser(NumberAt(params, 0) ? VARIANT_TRUE : VARIANT_FALSE);
      return S_OK;
    case kStopEvents:
      // A cookie of 0 means no subscription. It is cleared after the attempt, so a repeated
      // request does nothing.
      if (browserAdviseCookie_ && browserControl_) {
        ComPtr<IConnectionPointContainer> container;
        ComPtr<IConnectionPoint> point;
        if (SUCCEEDED(browserControl_->QueryInterface(IID_IConnectionPointContainer,
                                                      reinterpret_cast<void**>(container.Put()))) &&
            SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, point.Put())))
          point->Unadvise(browserAdviseCookie_);
        browserAdviseCookie_ = 0;
      }
      return S_OK;
    case kAdviseAndNavigate:
      AdviseAndNavigate(AddressAt<StartRecord>(params, 0));
      return S_OK;
    case kRunWithBrowserControl: {
      auto callback = AddressAt<std::remove_pointer_t<BrowserControlCallback>>(params, 0);
      // S_FALSE still passes SUCCEEDED, so true from RunWithControl says that the request arrived,
      // not that the callback ran.
      if (!browserControl_ || !callback) return S_FALSE;
      callback(browserControl_.Get(), AddressAt<void>(params, 1));
      return S_OK;
    }
    case kPostWithBrowserControl: {
      auto* filter = AddressAt<CrossThreadCallFilter>(params, 0);
      auto callback = AddressAt<std::remove_pointer_t<BrowserControlCallback>>(params, 1);
      // The filter learns that the call was taken before the callback runs, and also when there is
      // no control to run it with.
      if (filter) filter->TakeCall();
      if (!browserControl_ || !callback) return S_FALSE;
      callback(browserControl_.Get(), AddressAt<void>(params, 2));
      return S_OK;
    }
    default:
      return S_OK;
  }
}

HRESULT ThreadedBrowserView::OnMainThreadRequest(DISPID request, DISPPARAMS* params, VARIANT* result) {
  switch (request) {
    case kPreTranslate: {
      bool taken = false;
      ComPtr<YIClient10> client;
      if (YIClient* legacy = YyxGetClient())
        legacy->GetModuleInterface(__uuidof(YIClient10), reinterpret_cast<void**>(client.Put()));
      // The page's keys and wheel turns meet the core's hooks here, as another process's
      // page's do, then the host's own pre-translation.
      if (MSG* message = AddressAt<MSG>(params, 1))
        taken = ThreadHooks::OfferToGetMessageHooks(*message) || (client && client->PreTranslateMessage(message));
      // PreTranslateOnMainThread accepts only a VT_BOOL answer, so the type has to be set along
      // with the value.
      if (result) {
        VariantInit(result);
        result->vt = VT_BOOL;
        result->boolVal = taken ? VARIANT_TRUE : VARIANT_FALSE;
      }
      return S_OK;
    }
    case kTakeControl:
      // The stream is detached because CoGetInterfaceAndReleaseStream consumes it; keeping it
      // would release it twice. If unmarshalling fails, control_ stays null and Create reports
      // failure.
      if (controlStream_) {
        IWebBrowser2* control = nullptr;
        CoGetInterfaceAndReleaseStream(controlStream_.Detach(), IID_IWebBrowser2, reinterpret_cast<void**>(&control));
        control_ = ComPtr<IWebBrowser2>::Adopt(control);
      }
      return S_OK;
    case kActivateOwner:
      // The owner is null after Shutdown, and a late activation request is then ignored.
      if (owner_) owner_->SetFocus();
      return S_OK;
    case kRunWithMainControl:
      // Unlike the browser-thread requests, this one runs the callback even when control_ is null,
      // as it is after Disconnect. Callbacks must allow for that.
      if (auto callback = AddressAt<std::remove_pointer_t<BrowserControlCallback>>(params, 1))
        callback(control_.Get(), AddressAt<void>(params, 2));
      return S_OK;
    case kPostWithMainControl: {
      if (auto* filter = AddressAt<CrossThreadCallFilter>(params, 1)) filter->TakeCall();
      if (auto callback = AddressAt<std::remove_pointer_t<BrowserControlCallback>>(params, 2))
        callback(control_.Get(), AddressAt<void>(params, 3));
      return S_OK;
    }
    default:
      return S_OK;
  }
}

// --- creation ---

bool ThreadedBrowserView::Create(IUnknown* ownerIdentity, IUnknown* tabObject, const WCHAR* className, DWORD style,
                                 const RECT& rect, HWND parent, UINT controlId, IWebBrowser2** outControl) {
  // Cleared first, so each failing return leaves the caller with null.
  if (outControl) *outControl = nullptr;
  uiThreadId_ = GetCurrentThreadId();
  YIClient* client = YyxGetClient();
  HINSTANCE instance = client ? client->GetModuleInstance() : nullptr;
  HWND mainWindow = client ? client->GetMainWindow() : nullptr;
  StartRecord start;
  start.temporaryParent = CreateWindowExW(0, u"STATIC", u"", 0, 0, 0, 1, 1, mainWindow, nullptr, instance, nullptr);
  start.parent = parent;
  start.ownerIdentity = ComPtr<IUnknown>(ownerIdentity);
  start.tabObject = ComPtr<IUnknown>(tabObject);
  start.className = className ? className : u"";
  start.style = style;
  start.rect = rect;
  start.controlId = controlId;
  start.instance = instance;
  start.startEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Cleans up on every way out. On success it must come after SetParent, because destroying the
  // temporary parent would destroy a page window still under it.
  auto finish = [&](bool created) {
    if (start.startEvent) CloseHandle(start.startEvent);
    if (start.temporaryParent && IsWindow(start.temporaryParent)) DestroyWindow(start.temporaryParent);
    if (start.viewStream) CoReleaseMarshalData(start.viewStream.Get());
    return created;
  };
  if (!start.startEvent) return finish(false);
  IStream* stream = nullptr;
  if (FAILED(CoMarshalInterThreadInterfaceInStream(IID_IDispatch, static_cast<IDispatch*>(this), &stream)))
    return finish(false);
  start.viewStream = ComPtr<IStream>::Adopt(stream);
  {
    auto main = MainThreadDispatch::Make();
    if (!main || FAILED(CoMarshalInterThreadInterfaceInStream(IID_IDispatch, main.Get(), &stream))) return finish(false);
    mainDispatchStream_ = ComPtr<IStream>::Adopt(stream);
  }
  pool_->RegisterListeners();
  // The record lives in this stack frame, so Create may not leave after a successful StartPage
  // until the start event is set. From then on the browser thread reads it only inside the
  // synchronous calls made below.
  StartRecord* record = &start;
  browserThread_ = pool_->StartPage([this, record](uint8_t* noReuse) { RunPage(record, noReuse); });
  // No thread takes the page: nobody would ever set the start event.
  if (!browserThread_) {
    // Normally RunPage consumes this stream; with no thread to do so, its marshal data has to be
    // released here.
    CoReleaseMarshalData(mainDispatchStream_.Get());
    mainDispatchStream_ = nullptr;
    return finish(false);
  }
  if (options_ && options_->lowPriorityThreads) SetThreadPriority(browserThread_, THREAD_PRIORITY_LOWEST);
  // Only sent messages meanwhile: the browser thread makes its window a child of ours.
  while (MsgWaitForMultipleObjectsEx(1, &start.startEvent, INFINITE, QS_SENDMESSAGE, 0) != WAIT_OBJECT_0) {
    MSG peeked;
    // Peeking is what delivers the waiting sent messages. PM_NOREMOVE leaves posted messages in
    // the queue for the normal message loop.
    PeekMessageW(&peeked, nullptr, 0, 0, PM_NOREMOVE);
  }
  // Written by the browser thread before it set the event, so it can be read here without a lock.
  // When it is empty, the calls below fail and control_ stays null.
  if (browserDispatchStream_) {
    IDispatch* dispatch = nullptr;
    CoGetInterfaceAndReleaseStream(browserDispatchStream_.Detach(), IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    browserDispatch_ = ComPtr<IDispatch>::Adopt(dispatch);
  }
  VARIANT arguments[] = {AddressArgument(record), NumberArgument(0), NumberArgument(LONG(browserThreadId_))};
  // While this call is under way the browser thread calls back with kTakeControl, which fills
  // control_. That is why control_ can be tested shortly after.
  CallBrowserThread(kCompleteCreate, arguments, 3);
  // Must precede the cleanup, which destroys the window's present parent.
  if (HWND view = viewWindow_->GetHandle()) SetParent(view, parent);
  if (!control_) return finish(false);
  if (outControl) control_->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(outControl));
  VARIANT advise[] = {AddressArgument(record)};
  // Needs browserControl_, which the kCompleteCreate request has set. It also consumes the
  // record's viewStream.
  CallBrowserThread(kAdviseAndNavigate, advise, 1);
  if (options_ && options_->registerAsBrowser) {
    VARIANT flag[] = {NumberArgument(1)};
    CallBrowserThread(kRegisterAsBrowser, flag, 1);
  }
  if (options_ && options_->acceptDroppedFiles) DragAcceptFiles(viewWindow_->GetHandle(), TRUE);
  // Until this is set, FilterMessage offers nothing for pre-translation, so the page's messages do
  // not call back into a UI thread that is still inside Create.
  created_ = true;
  return finish(true);
}

void ThreadedBrowserView::CompleteCreate(StartRecord* start) {
  if (!start) return;
  ownerIdentity_ = start->ownerIdentity.Get();
  tabObject_ = ComPtr<IUnknown>(start->tabObject.Get());
  // Each early return from here on leaves control_ null, which is how Create learns of the
  // failure.
  if (!controlHost_->Browser()) return;
  browserControl_ = ComPtr<IWebBrowser2>(controlHost_->Browser());
  IStream* stream = nullptr;
  if (FAILED(CoMarshalInterThreadInterfaceInStream(IID_IWebBrowser2, browserControl_.Get(), &stream))) return;
  controlStream_ = ComPtr<IStream>::Adopt(stream);
  VARIANT arguments[] = {AddressArgument(this)};
  CallMainThread(kTakeControl, arguments, 1);
}

void ThreadedBrowserView::AdviseAndNavigate(StartRecord* start) {
  // Without the view's stream neither the event subscription nor the first navigation takes place.
  if (!start || !browserControl_ || !start->viewStream) return;
  IDispatch* sink = nullptr;
  if (FAILED(CoGetInterfaceAndReleaseStream(start->viewStream.Detach(), IID_IDispatch, reinterpret_cast<void**>(&sink))))
    return;
  auto heldSink = ComPtr<IDispatch>::Adopt(sink);
  ComPtr<IConnectionPointContainer> container;
  ComPtr<IConnectionPoint> point;
  if (SUCCEEDED(browserControl_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container.Put()))) &&
      SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, point.Put()))) {
    DWORD cookie = 0;
    // A failed Advise does not stop the navigation; the cookie stays as it was, so kStopEvents has
    // nothing new to undo.
    if (SUCCEEDED(point->Advise(sink, &cookie))) browserAdviseCookie_ = cookie;
  }
  const bool blank = startAddress_ == kBlankAddress;
  if (!blank) ApplyDownloadFlags();
  if (blank) SetBlankPage(true);
  if (startAddress_ != kPlaceholderAddress && control_) NavigateFirst();
  if (blank) ApplyDownloadFlags();
}

// --- the browser thread ---

void ThreadedBrowserView::RunPage(StartRecord* start, uint8_t* noReuse) {
  bool started = false;
  // The dialogs the control opens on this thread are watched while the page runs here.
  struct DialogWatch {
    // The destructor takes the hooks off on every way out, including the return after a failure,
    // since the pool's thread can go on to serve another page.
    DWORD thread = GetCurrentThreadId();
    DialogWatch() { InstallThreadHooks(thread); }
    ~DialogWatch() { RemoveThreadHooks(thread); }
  } watch;
  try {
    // Unmarshalling has to happen on this thread, because the resulting pointer may be used only
    // in the apartment that unmarshalled it.
    if (mainDispatchStream_) {
      IDispatch* main = nullptr;
      CoGetInterfaceAndReleaseStream(mainDispatchStream_.Detach(), IID_IDispatch, reinterpret_cast<void**>(&main));
      mainDispatch_ = ComPtr<IDispatch>::Adopt(main);
    }
    {
      auto dispatch = BrowserThreadDispatch::Make(this);
      IStream* stream = nullptr;
      if (dispatch && SUCCEEDED(CoMarshalInterThreadInterfaceInStream(IID_IDispatch, dispatch.Get(), &stream)))
        browserDispatchStream_ = ComPtr<IStream>::Adopt(stream);
    }
    browserThreadId_ = GetCurrentThreadId();
    BrowserViewWindow::RegisterClass(start->className.c_str(), start->instance, kViewClassStyle);
    // If the window cannot be created, the start event is still set below. Create then finds no
    // control and returns false, while this thread runs its loop until Shutdown ends it.
    if (viewWindow_->Create(start->className.c_str(), u"", start->style, start->rect, start->temporaryParent,
                            start->controlId, start->instance)) {
      RECT client{};
      viewWindow_->GetClientRect(&client);
      windowCreated_ = true;
      if (startAddress_ != kPlaceholderAddress) placeholderStart_ = false;
      controlHostWindow_ = controlHost_->Create(viewWindow_->GetHandle(), client, startAddress_);
    }
    // Set before the event: once that is signalled, Create may return and take the record with it,
    // so the catch block must not touch start any more.
    started = true;
    SetEvent(start->startEvent);
    RunPageLoop(noReuse);
  } catch (...) {
    // The page's own code failed: this view is done, and its thread serves no later page, so
    // that a quit meant for this page never reaches another.
    crashed_ = true;
    if (noReuse) *noReuse = 1;
    // A second exception is swallowed here, because the start event below must still be set or
    // Create would wait for ever. PostDestroy is not reached on this path; Shutdown deletes a
    // crashed view instead.
    try {
      DestroyWindowsHere();
    } catch (...) {
    }
    if (!started) SetEvent(start->startEvent);
    return;
  }
  // Reached after the quit message. The windows go first because only the thread that created them
  // can destroy them; the view itself is then deleted on the UI thread.
  DestroyWindowsHere();
  PostDestroy();
}

void ThreadedBrowserView::RunPageLoop(uint8_t* noReuse) {
  const UINT quit = pool_->QuitMessage();
  MSG message;
  for (;;) {
    // The core's thread hooks serve the UI thread's windows and services: this thread's
    // messages reach them on the UI thread instead, through the pre-translation request (a
    // subscription made meanwhile hooks every thread again).
    ThreadHooks::OnThreadDetach(GetCurrentThreadId());
    if (!GetMessageGuarded(&message, noReuse)) break;
    // Shutdown ends the loop with the pool's own message; WM_QUIT ends it as well.
    if (message.message == quit || message.message == WM_QUIT) break;
    BeforePageMessage(message);
    // A timer set without a window arrives with a null window handle, so a page window's timer
    // with the same id is not mistaken for this one.
    if (message.message == WM_TIMER && !message.hwnd && message.wParam == wheelTimer_) {
      KillTimer(nullptr, wheelTimer_);
      // Cleared so that HandleWheel can arm the timer again for later turns.
      wheelTimer_ = 0;
      MSG flushed;
      if (FlushWheel(&flushed)) FilterMessage(&flushed, true, false, noReuse);
      continue;
    }
    if (message.message == WM_TIMER && !loop_.LetTimerThrough(message.wParam)) continue;
    if (message.message == WM_MOUSEWHEEL) {
      HandleWheel(&message, noReuse);
      continue;
    }
    FilterMessage(&message, true, false, noReuse);
  }
}

void ThreadedBrowserView::HandleWheel(MSG* message, uint8_t* noReuse) {
  // The new turn is added before the queue is drained, so a burst of turns can leave as one
  // message. If FlushWheel yields nothing yet and some turn is still accumulated, a single timer
  // is armed to send it later.
  AddWheel(*message);
  MSG queued;
  while (TakeQueuedWheel(&queued)) {
  }
  MSG flushed;
  if (FlushWheel(&flushed)) {
    FilterMessage(&flushed, true, false, noReuse);
  } else if (loop_.AccumulatedWheel() != 0 && !wheelTimer_) {
    // Turns that came too soon after the last one go out together a moment later.
    wheelTimer_ = SetTimer(nullptr, kWheelFlushTimer, UINT(BrowserThreadLoop::kWheelFlushMillis), nullptr);
  }
}

// Returns 2 when somebody took the message. With peekOnly it returns just the flags, 0x10000 or,
// if pre-translation is allowed, 0x30000. After dispatching it returns the flags plus one, so an
// ordinary allowed message gives 0x30001.
LRESULT ThreadedBrowserView::FilterMessage(MSG* message, bool preTranslate, bool peekOnly, uint8_t* noReuse) {
  HWND view = viewWindow_->GetHandle();
  bool allowed = preTranslate && IsDescendant(view, message->hwnd) && message->message != WM_SIZE &&
                 !filteredMessages_.count(message->message);
  bool wheelOverPage = false;
  if (message->message == WM_MOUSEWHEEL) {
    // Wheel messages carry screen coordinates, which are negative left of or above the primary
    // monitor. The cast to short keeps the sign: a low word of 0xFFF6 becomes -10, not 65526.
    POINT point{short(LOWORD(message->lParam)), short(HIWORD(message->lParam))};
    if (IsDescendant(view, WindowFromPoint(point))) {
      // A wheel message is addressed to the focused window, so the window under the pointer
      // decides instead. This also overrides the filter list. Over the page, the UI thread's
      // pre-translation is skipped and the host is asked directly.
      allowed = preTranslate;
      wheelOverPage = true;
    }
  }
  if (!created_) allowed = false;
  const LRESULT flags = 0x10000 | (allowed ? 0x20000 : 0);
  if (peekOnly) return flags;
  // Offered in turn to the UI thread, the host window and the control; the first taker ends the
  // search and the message is not dispatched.
  if (allowed && ((!wheelOverPage && PreTranslateOnMainThread(message)) ||
                  BrowserThreadLoop::ForwardToHost(controlHostWindow_, message) ||
                  TranslateAcceleratorOnControl(message)))
    return 2;
  DispatchMessageGuarded(message, noReuse);
  return flags + 1;
}

bool ThreadedBrowserView::PreTranslateOnMainThread(MSG* message) {
  // The UI thread reads the MSG from this thread's stack, which works because the call returns
  // only after the answer.
  VARIANT arguments[] = {AddressArgument(this), AddressArgument(message)};
  VARIANT result;
  VariantInit(&result);
  const HRESULT hr = CallMainThread(kPreTranslate, arguments, 2, &result);
  // A failed call counts as not taken, so the message is still dispatched to the page.
  const bool taken = SUCCEEDED(hr) && result.vt == VT_BOOL && result.boolVal != VARIANT_FALSE;
  VariantClear(&result);
  return taken;
}

bool ThreadedBrowserView::TranslateAcceleratorOnControl(MSG*) {
  // The web area's control keeps no accelerator table of its own: its keys reach it as the
  // messages they are.
  return false;
}

void ThreadedBrowserView::DestroyWindowsHere() {
  // Runs on the browser thread, which owns the timer, the windows and the unmarshalled pointers.
  // It can run twice, once through Close and again when the loop ends, so each handle and pointer
  // is cleared once it is dealt with.
  if (wheelTimer_) {
    KillTimer(nullptr, wheelTimer_);
    wheelTimer_ = 0;
  }
  mainDispatch_ = nullptr;
  browserControl_ = nullptr;
  // The window may already be gone, for instance along with its parent, so the handle is checked
  // first.
  if (controlHostWindow_ && IsWindow(controlHostWindow_)) DestroyWindow(controlHostWindow_);
  controlHostWindow_ = nullptr;
  viewWindow_->Destroy();
}

void ThreadedBrowserView::PostDestroy() {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  // The task holds a bare pointer and deletes the view on the UI thread, possibly before this
  // function has returned. RunPage must therefore do nothing with the view after PostDestroy.
  ThreadedBrowserView* self = this;
  ComPtr<YzITask> task = ComPtr<YzITask>::Adopt(MakeTask([self] { delete self; }));
  if (tasks && task && SUCCEEDED(tasks->PostTask(task.Get(), u"YInnerFrameMultiThread::Destroy", kYzTaskUiThread)))
    return;
  // Without TaskService the process is ending: the view is let go with it.
}

// --- operations ---

void ThreadedBrowserView::DestroyWindows() {
  // DestroyWindow works only on the thread that created the window, hence the detour through the
  // browser thread.
  RunWithControl([](IWebBrowser2*, void* self) { static_cast<ThreadedBrowserView*>(self)->DestroyWindowsHere(); }, this);
}

void ThreadedBrowserView::OnWindowDestroyed() {
  // The view's own close destroys the window too; without this test that would ask for a second
  // Close.
  if (IsClosing()) return;
  RunWithControlOnMainThread([](IWebBrowser2*, void* self) { static_cast<ThreadedBrowserView*>(self)->Close(); }, this);
}

void ThreadedBrowserView::OnActivateRequest() {
  VARIANT arguments[] = {AddressArgument(this)};
  CallMainThread(kActivateOwner, arguments, 1);
}

void ThreadedBrowserView::SetActiveDownloadFlags(DWORD flags, bool refresh) {
  // The record can stay on the stack because RunWithControl returns only after the callback has
  // finished.
  struct Change {
    ThreadedBrowserView* view;
    DWORD flags;
  } change{this, flags};
  RunWithControl(
      [](IWebBrowser2*, void* data) {
        auto* c = static_cast<Change*>(data);
        // The qualified call picks the base version; a plain call would come back to this override
        // and recurse.
        c->view->BrowserView::SetActiveDownloadFlags(c->flags, false);
      },
      &change);
  // A separate request after the first, so the page reloads with the new flags already set.
  if (refresh) RunWithControl([](IWebBrowser2* control, void*) { control->Refresh(); }, nullptr);
}

DWORD ThreadedBrowserView::GetDownloadFlags() {
  VARIANT result;
  VariantInit(&result);
  CallBrowserThread(kGetDownloadFlags, nullptr, 0, &result);
  // If the call failed, the result is still empty and the flags read as 0.
  const DWORD flags = result.vt == VT_I4 ? DWORD(result.lVal) : 0;
  VariantClear(&result);
  return flags;
}

HRESULT ThreadedBrowserView::GetWebBrowser(IWebBrowser2** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  IWebBrowser2* control = GetControlForThread();
  if (!control) return E_FAIL;
  return control->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(out));
}

IWebBrowser2* ThreadedBrowserView::GetControlForThread() {
  // Any thread but the browser thread gets control_, which is valid only where kTakeControl
  // unmarshalled it, that is on the UI thread.
  return GetCurrentThreadId() == browserThreadId_ ? browserControl_.Get() : control_.Get();
}

HWND ThreadedBrowserView::GetWindowHandle() { return viewWindow_->GetHandle(); }

bool ThreadedBrowserView::RunWithControl(BrowserControlCallback callback, void* data) {
  if (!callback || !browserDispatch_) return false;
  // On the browser thread itself the callback is run directly, and here a missing control gives
  // false.
  if (GetCurrentThreadId() == browserThreadId_) {
    if (!browserControl_) return false;
    callback(browserControl_.Get(), data);
    return true;
  }
  VARIANT arguments[] = {AddressArgument(reinterpret_cast<const void*>(callback)), AddressArgument(data)};
  return SUCCEEDED(CallBrowserThread(kRunWithBrowserControl, arguments, 2));
}

bool ThreadedBrowserView::RunWithControlOnMainThread(BrowserControlCallback callback, void* data) {
  if (!callback) return false;
  // Every thread except the browser thread is taken for the UI thread, so a third thread must not
  // call this.
  if (GetCurrentThreadId() != browserThreadId_) {
    callback(control_.Get(), data);
    return true;
  }
  VARIANT arguments[] = {AddressArgument(this), AddressArgument(reinterpret_cast<const void*>(callback)),
                         AddressArgument(data)};
  return SUCCEEDED(CallMainThread(kRunWithMainControl, arguments, 3));
}

bool ThreadedBrowserView::PostWithControl(BrowserControlCallback callback, void* data) {
  if (!callback || !browserDispatch_) return false;
  // This goes through the filter even when called on the browser thread; there is no direct call
  // as in RunWithControl.
  auto filter = CrossThreadCallFilter::Make(GetCurrentThreadId());
  if (!filter) return false;
  VARIANT arguments[] = {CrossThreadCallFilter::AsArgument(filter.Get()),
                         AddressArgument(reinterpret_cast<const void*>(callback)), AddressArgument(data)};
  return SUCCEEDED(filter->CallWithMessageLoop(browserDispatch_.Get(), kPostWithBrowserControl, arguments, 3, nullptr));
}

bool ThreadedBrowserView::PostWithControlOnMainThread(BrowserControlCallback callback, void* data) {
  if (!callback) return false;
  // Off the browser thread the callback runs at once, before this returns, and control_ may be
  // null.
  if (GetCurrentThreadId() != browserThreadId_) {
    callback(control_.Get(), data);
    return true;
  }
  if (!mainDispatch_) return false;
  auto filter = CrossThreadCallFilter::Make(GetCurrentThreadId());
  if (!filter) return false;
  VARIANT arguments[] = {AddressArgument(this), CrossThreadCallFilter::AsArgument(filter.Get()),
                         AddressArgument(reinterpret_cast<const void*>(callback)), AddressArgument(data)};
  return SUCCEEDED(filter->CallWithMessageLoop(mainDispatch_.Get(), kPostWithMainControl, arguments, 4, nullptr));
}

// --- closing ---

void ThreadedBrowserView::Disconnect() {
  if (autoRefreshRunning_) {
    // The timer belongs to the view's window, so it has to be stopped on that window's thread.
    RunWithControl([](IWebBrowser2*, void* self) {
      static_cast<ThreadedBrowserView*>(self)->viewWindow_->KillTimer(kAutoRefreshTimer);
    }, this);
    autoRefreshRunning_ = false;
  }
  SetClosing();
  // The browser registration is withdrawn while the control still exists, before Close destroys
  // the windows.
  if (controlHostWindow_) {
    VARIANT flag[] = {NumberArgument(0)};
    CallBrowserThread(kRegisterAsBrowser, flag, 1);
  }
  control_ = nullptr;
}

bool ThreadedBrowserView::Close() {
  // A close asked for while this same thread runs a page event's handler (the handler's call
  // into the page destroyed its window, and the page's thread asks this thread to close) comes
  // inside that handler: waiting for the handler's end would wait for ever.
  if (busyThread_ != GetCurrentThreadId()) WaitForSingleObject(idle_, INFINITE);
  // A close can be asked for by the owner and again through OnWindowDestroyed; the later request
  // succeeds without repeating the work.
  if (IsClosing()) return true;
  // Set before the teardown, so that the window's destruction below finds the view already
  // closing.
  SetClosing();
  if (BrowserUIHandler* handler = controlHost_->UIHandler()) handler->SetClosing();
  // The event subscription ends first, so that dropping the control and destroying the windows
  // raises no more events at the view.
  if (browserDispatch_) CallBrowserThread(kStopEvents, nullptr, 0);
  Disconnect();
  // Still works after Disconnect has cleared control_, since it relies on browserDispatch_ and
  // browserControl_.
  DestroyWindows();
  return true;
}

void ThreadedBrowserView::Shutdown() {
  // The last call a caller may make on this view: it is deleted either right here or later by the
  // task that PostDestroy posts.
  quitting_ = true;
  // The page and its option record go with the page object; this view may outlive them.
  controlHost_->ReleaseExternal();
  owner_ = nullptr;
  page_ = nullptr;
  options_ = nullptr;
  // A page whose thread never ran it, or whose page task failed, has nobody on a browser thread
  // to let it go, and its thread id may name a thread that serves another page by now.
  if (crashed_ || browserThreadId_ == static_cast<DWORD>(-1)) {
    // Dropped before the delete, because the object behind it points to the view without holding a
    // reference.
    browserDispatch_ = nullptr;
    delete this;
    return;
  }
  CallBrowserThread(kRunEndFunctions, nullptr, 0);
  browserDispatch_ = nullptr;
  // Ends the page loop, after which the browser thread destroys the windows and posts the view's
  // deletion. Nothing here may touch the view after this line.
  PostThreadMessageW(browserThreadId_, pool_->QuitMessage(), 0, 0);
}
