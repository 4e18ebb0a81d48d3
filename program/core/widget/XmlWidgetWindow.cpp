// The widget window's construction, its faces and its end: the message handlers and listeners
// of the window and of its parts are set up here, the native window made, and closing and
// destruction hand the window widgets over to the hidden window.
#include "XmlWidgetWindow.h"

#include "WidgetElementAccess.h"
#include "WidgetWindowSupport.h"
#include "core_library/CallableAdapters.h"
#include "core_library/FunctionTask.h"
#include "core_library/HResultGuard.h"
#include "core_library/ScreenDpi.h"
#include "core_library/Settings.h"
#include "core_library/ShellHelpers.h"
#include "core_library/ThreadHooks.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIServices.h"
#include "core_library/YzITaskService.h"
#include "core_library/YzIWindowOrderManager.h"
#include "platform/com/object.h"
#include "platform/utf16.h"

using namespace widget_access;
using widget_window::kMainWindow;

namespace {

// Builds a widget window in a fixed order: handlers first, then the native window, its drawing and
// drop support, and last the event listeners. Messages and events are routed to the window itself
// or to one of its parts (frame, input, presentation, drag and drop), which are members and share
// its lifetime. A window can end through Close, through WM_DESTROY or through its destructor, so
// the clean-up steps overlap and must stand being repeated. The factory finds or creates windows
// by name through WidgetService.
constexpr char16_t kSysCommandHook[] = u"YzXmlWidgetWindow.WM_SYSCOMMAND";

}  // namespace

// Posts work for a window, replacing a waiting task of the same name. CancelTask gets only the
// name, so callers whose windows must not cancel each other's tasks need a different name for each
// window.
void widget_window::PostWindowTask(XmlWidgetWindow* window, const char16_t* name, UINT delay,
                                   std::function<void(XmlWidgetWindow*)> body) {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return;
  tasks->CancelTask(name);
  // The task owns a reference, so the window stays alive until the body has run or the task is
  // dropped.
  ComPtr<XmlWidgetWindow> keep(window);
  auto task = ComPtr<YzITask>::Adopt(MakeTask([keep, body = std::move(body)] { body(keep.Get()); }));
  if (!task) return;
  // A delay of 0 means an ordinary task for the UI thread, not a timed one.
  if (delay)
    tasks->PostDelayedTask(task.Get(), name, delay, false);
  else
    tasks->PostTask(task.Get(), name, kYzTaskUiThread);
}

// --- construction ---

XmlWidgetWindow::XmlWidgetWindow(YzIXmlWidgetManager* manager, std::u16string name)
    : manager_(manager),
      name_(std::move(name)),
      presentation_(*this),
      input_(*this),
      dragDrop_(*this),
      frame_(*this) {
  layoutEnabled_ = true;
  initialized_ = true;
  // The main window lays itself out only once the client has started.
  if (name_ == kMainWindow) layoutEnabled_ = initialized_ = false;
  // Created before the native window, because messages start to arrive while Create is still
  // running.
  windowWidgets_ = std::make_shared<WindowWidgetMap>();
  // Must come before Create: Windows sends WM_CREATE, WM_NCCALCSIZE and others before the creating
  // call returns, and without handlers they would be missed.
  AddHandlers();
  // The callback holds a bare pointer to the window, not a reference, so the hook must not outlive
  // it.
  AddGetMessageHook(WM_SYSCOMMAND, WM_SYSCOMMAND, kSysCommandHook,
                    [this](MSG message, bool* swallow) { frame_.OnSysCommandHook(message, swallow); });

  // Stays null, which means no parent, when the window has no definition or the definition names
  // no parent-id.
  HWND parent = nullptr;
  if (ComPtr<YzIXmlDocument> own = OwnDefinition()) {
    const std::u16string parentId = OwnTextByName(Root(own.Get()).Get(), u"parent-id");
    if (!parentId.empty()) parent = GetWidgetHwnd(parentId.c_str());
  }
  Create(name_.c_str(), u"XmlWidgetWindow", parent);
  if (name_ == kMainWindow) frame_.CreateShadowWindow();
  RegisterWindowOrder();
  if (auto storage = ServiceByName<YzIGlobalStorageService>("GlobalStorageService")) {
    ComPtr<YzIDictionary> values;
    if (SUCCEEDED(storage->GetStorage(values.Put())) && values)
      values->SetValue(u"app-window", HandlePtr::Adopt(YziHandle::CreateWindow(Window())).Get());
  }
  RECT client{};
  GetClientRect(Window(), &client);
  // A client rectangle starts at 0,0, so these differences are simply its width and height.
  presentation_.EnsureBackBuffer(client.right - client.left, client.bottom - client.top);
  dragDrop_.RegisterDropTarget();
  // Last, so that an event delivered right after subscribing finds the handle, the back buffer and
  // the drop target in place.
  SubscribeListeners();
}

// Binds a member function of the window or of one of its parts to a message. The owner is kept as
// a bare pointer, which holds because the parts are members of the window and the window owns the
// handlers.
template <class Owner>
void XmlWidgetWindow::AddHandler(UINT message, Owner* owner, LRESULT (Owner::*handler)(HWND, UINT, WPARAM, LPARAM)) {
  AddMessageHandler(message, [owner, handler](HWND window, UINT m, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // The body itself returns S_OK, so a failed result can only come from the guard. It keeps an
    // exception from passing through the system's window procedure.
    const HRESULT hr = GuardHResult([&] {
      result = (owner->*handler)(window, m, wParam, lParam);
      return S_OK;
    });
    // After a failure the message counts as handled with result 0; it isn't passed on to the
    // default handling.
    return SUCCEEDED(hr) ? result : LRESULT(0);
  });
}

// Called once, before the native window exists. A message belongs to the frame when it concerns
// the border, the size or the system menu, to the input part for mouse and keys, and to the
// presentation for painting and the active look; the rest is handled by the window itself.
void XmlWidgetWindow::AddHandlers() {
  WidgetWindowFrame* frame = &frame_;
  WidgetWindowInput* input = &input_;
  WidgetWindowPresentation* presentation = &presentation_;
  AddHandler(WM_WINDOWPOSCHANGING, frame, &WidgetWindowFrame::OnWindowPosChanging);
  AddHandler(WM_WINDOWPOSCHANGED, frame, &WidgetWindowFrame::OnWindowPosChanged);
  AddHandler(WM_MOVE, frame, &WidgetWindowFrame::OnMove);
  AddHandler(WM_SIZE, frame, &WidgetWindowFrame::OnSize);
  AddHandler(WM_ENTERSIZEMOVE, this, &XmlWidgetWindow::OnEnterSizeMove);
  AddHandler(WM_EXITSIZEMOVE, this, &XmlWidgetWindow::OnExitSizeMove);
  AddHandler(WM_SIZING, this, &XmlWidgetWindow::OnSizing);
  AddHandler(WM_GETMINMAXINFO, frame, &WidgetWindowFrame::OnGetMinMaxInfo);
  AddHandler(WM_NCACTIVATE, frame, &WidgetWindowFrame::OnNcActivate);
  AddHandler(WM_SETTEXT, frame, &WidgetWindowFrame::OnSetText);
  AddHandler(WM_NCPAINT, frame, &WidgetWindowFrame::OnNcPaint);
  AddHandler(WM_ACTIVATEAPP, frame, &WidgetWindowFrame::OnActivateApp);
  AddHandler(kWidgetActiveLook, presentation, &WidgetWindowPresentation::OnActiveLook);
  AddHandler(WM_ACTIVATE, presentation, &WidgetWindowPresentation::OnActivate);
  AddHandler(WM_MOUSEMOVE, input, &WidgetWindowInput::OnMouseMove);
  AddHandler(WM_CREATE, this, &XmlWidgetWindow::OnCreate);
  // Windows sends the hover and leave messages only after TrackMouseEvent has asked for them, and
  // one request yields one message, so tracking has to be requested again after each.
  AddHandler(WM_MOUSEHOVER, input, &WidgetWindowInput::OnMouseHover);
  AddHandler(WM_MOUSELEAVE, input, &WidgetWindowInput::OnMouseLeave);
  AddHandler(WM_LBUTTONDOWN, input, &WidgetWindowInput::OnLButtonDown);
  AddHandler(WM_LBUTTONUP, input, &WidgetWindowInput::OnLButtonUp);
  AddHandler(WM_RBUTTONDOWN, input, &WidgetWindowInput::OnRButtonDown);
  // This and the two middle button messages share one handler, which tells them apart by the
  // message number.
  AddHandler(WM_RBUTTONUP, input, &WidgetWindowInput::OnMouseButton);
  AddHandler(WM_MBUTTONDOWN, input, &WidgetWindowInput::OnMouseButton);
  AddHandler(WM_MBUTTONUP, input, &WidgetWindowInput::OnMouseButton);
  AddHandler(WM_MOUSEWHEEL, input, &WidgetWindowInput::OnMouseWheel);
  AddHandler(WM_NCMOUSEMOVE, input, &WidgetWindowInput::OnNcMouseMove);
  // Leaving the non-client area runs the same code as leaving the client area.
  AddHandler(WM_NCMOUSELEAVE, input, &WidgetWindowInput::OnMouseLeave);
  AddHandler(WM_NCLBUTTONDOWN, frame, &WidgetWindowFrame::OnNcLButtonDown);
  AddHandler(WM_NCLBUTTONUP, frame, &WidgetWindowFrame::OnNcLButtonUp);
  AddHandler(WM_NCRBUTTONUP, frame, &WidgetWindowFrame::OnNcRButtonUp);
  AddHandler(WM_NCRBUTTONDOWN, input, &WidgetWindowInput::OnNcRButtonDown);
  AddHandler(WM_SYSCOMMAND, frame, &WidgetWindowFrame::OnSysCommand);
  AddHandler(WM_INITMENUPOPUP, frame, &WidgetWindowFrame::OnInitMenuPopup);
  AddHandler(WM_KEYDOWN, input, &WidgetWindowInput::OnKeyDown);
  AddHandler(WM_PAINT, presentation, &WidgetWindowPresentation::OnPaint);
  AddHandler(WM_ERASEBKGND, presentation, &WidgetWindowPresentation::OnEraseBackground);
  // The destructor removes this handler again before it destroys the native window.
  AddHandler(WM_DESTROY, this, &XmlWidgetWindow::OnDestroy);
  AddHandler(WM_SETCURSOR, frame, &WidgetWindowFrame::OnSetCursor);
  AddHandler(WM_NCHITTEST, frame, &WidgetWindowFrame::OnNcHitTest);
  AddHandler(WM_NCCALCSIZE, frame, &WidgetWindowFrame::OnNcCalcSize);
  AddHandler(WM_CLOSE, this, &XmlWidgetWindow::OnClose);
  AddHandler(WM_KILLFOCUS, this, &XmlWidgetWindow::OnKillFocus);
  AddHandler(WM_COPYDATA, this, &XmlWidgetWindow::OnCopyData);
  AddHandler(WM_SYSCOLORCHANGE, this, &XmlWidgetWindow::OnSysColorChange);
  AddHandler(WM_SHOWWINDOW, frame, &WidgetWindowFrame::OnShowWindow);
  AddHandler(WM_POINTERUPDATE, frame, &WidgetWindowFrame::OnPointerUpdate);
  AddHandler(WM_DWMCOMPOSITIONCHANGED, this, &XmlWidgetWindow::OnDwmCompositionChanged);
  AddHandler(WM_QUERYENDSESSION, this, &XmlWidgetWindow::OnQueryEndSession);
  AddHandler(WM_POWERBROADCAST, this, &XmlWidgetWindow::OnPowerBroadcast);
}

// Subscribes a member function to an event. The listener holds the owner as a bare pointer, so
// subscriptions must be removed while the window and its parts still exist; the destructor does so
// with RemoveAll.
template <class Owner>
void XmlWidgetWindow::Listen(const char16_t* eventId, Owner* owner, HRESULT (Owner::*listener)(LPCWSTR, YzIEvent*)) {
  auto object = ComPtr<YzIEventListener>::Adopt(
      MakeEventListener([owner, listener](LPCWSTR id, YzIEvent* event) { return (owner->*listener)(id, event); }));
  if (object) eventSubscriptions_->Add(eventId, object.Get(), 0);
}

void XmlWidgetWindow::SubscribeListeners() {
  eventSubscriptions_ = EventSubscriptions::Make();
  // Without a subscription object the window still works for native messages but hears no events.
  if (!eventSubscriptions_) return;
  Listen(u"XmlWidget.Close", this, &XmlWidgetWindow::OnCloseEvent);
  Listen(u"XmlWidget.Closing", this, &XmlWidgetWindow::OnClosingEvent);
  Listen(u"XmlWidget.Update", this, &XmlWidgetWindow::OnUpdateEvent);
  Listen(u"XmlWidget.UpdateNow", this, &XmlWidgetWindow::OnUpdateNowEvent);
  Listen(u"XmlWidget.Redraw", &presentation_, &WidgetWindowPresentation::OnRedrawEvent);
  // Enter and leave share one listener, which receives the event id and can tell them apart by it.
  Listen(u"XmlWidget.ComboDropEnter", &presentation_, &WidgetWindowPresentation::OnComboDropEvent);
  Listen(u"XmlWidget.ComboDropLeave", &presentation_, &WidgetWindowPresentation::OnComboDropEvent);
  Listen(u"XmlWidgetPopup.ShowMenu", &input_, &WidgetWindowInput::OnShowMenuEvent);
  Listen(u"XmlWidget.MenuHide", &input_, &WidgetWindowInput::OnMenuHideEvent);
  Listen(u"Client.Initialize", this, &XmlWidgetWindow::OnClientInitializeEvent);
  Listen(u"Client.Initialized", this, &XmlWidgetWindow::OnClientInitializedEvent);
  Listen(u"Client.Finalize", this, &XmlWidgetWindow::OnClientFinalizeEvent);
  Listen(u"Client.ShowSystemMenu", &frame_, &WidgetWindowFrame::OnShowSystemMenuEvent);
}

// Asks the manager on each call and keeps nothing, so a definition that was replaced is seen at
// once. The result is empty when there is no manager or no definition under this name.
ComPtr<YzIXmlDocument> XmlWidgetWindow::OwnDefinition() const {
  ComPtr<YzIXmlDocument> definition;
  if (!manager_ || FAILED(manager_->GetDefinition(name_.c_str(), definition.Put()))) return {};
  return definition;
}

// Finds the class behind an interface pointer. The identity is answered with the YzIWidget face of
// this class, so the cast starts from the right base; a different kind of object refuses the query
// and gives null. The result carries no reference of its own.
XmlWidgetWindow* XmlWidgetWindow::FromUnknown(IUnknown* object) {
  YzIWidget* widget = nullptr;
  if (!object || FAILED(object->QueryInterface(kXmlWidgetWindowIdentity, reinterpret_cast<void**>(&widget))) ||
      !widget)
    return nullptr;
  widget->Release();  // the caller's object keeps it alive
  return static_cast<XmlWidgetWindow*>(widget);
}

// --- faces ---

STDMETHODIMP XmlWidgetWindow::QueryInterface(REFIID iid, void** out) {
  // Besides the usual interfaces, this answers the private identity with the YzIWidget face.
  // FromUnknown and the factory cast from exactly that face, so the two must change together.
  return tw::ComInterfaces<YzIWindow, tw::AlsoAnswers<YzIWidget, kXmlWidgetWindowIdentity>,
                           YzIXmlWidgetWindow>::Query(this, iid, out);
}

// A window can't be built as an element inside another widget: a valid element gets E_NOTIMPL, a
// null one E_INVALIDARG.
STDMETHODIMP XmlWidgetWindow::BuildElement(YzIXmlElement* element, INT) { return element ? E_NOTIMPL : E_INVALIDARG; }

STDMETHODIMP XmlWidgetWindow::GetElement(YzIXmlDocument** document) {
  // The temporary pointer below takes a reference and Detach passes it to the caller, who must
  // release it. Before there is a layout the call succeeds with a null document.
  if (!document) return E_POINTER;
  *document = ComPtr<YzIXmlDocument>(layout_.Get()).Detach();
  return S_OK;
}

STDMETHODIMP XmlWidgetWindow::ReservedLookup(IUnknown* input, IUnknown** output) {
  if (!input) return E_INVALIDARG;
  return output ? E_NOTIMPL : E_POINTER;
}

STDMETHODIMP XmlWidgetWindow::GetRenderer(YzIDrawCommandRenderer** renderer) {
  if (!renderer) return E_POINTER;
  *renderer = ComPtr<YzIDrawCommandRenderer>(presentation_.Renderer()).Detach();
  return S_OK;
}

STDMETHODIMP XmlWidgetWindow::SuspendPaint(bool suspend) {
  presentation_.SuspendPaint(suspend);
  return S_OK;
}

STDMETHODIMP XmlWidgetWindow::SuppressNcActivate(bool suppress) {
  frame_.SuppressNcActivate(suppress);
  return S_OK;
}

void XmlWidgetWindow::GetDefaultRect(RECT* rect) {
  *rect = RECT{100, 100, 500, 500};
  // Other windows get 400 by 400 pixels at 100,100. The main window keeps that too if the property
  // service is absent.
  if (name_ != kMainWindow) return;
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return;
  // The settings hold a position and a size, while RECT wants edges: left 100 and width 800 give a
  // right edge of 900 when no scaling applies. Each number is scaled by itself before the
  // addition, and a setting without a value counts as 0.
  auto read = [&](const char16_t* key) { return ScaleByDpi(int(ReadSettingNumber(properties.Get(), key, 0))); };
  const int left = read(u"client.Window-Left"), top = read(u"client.Window-Top");
  *rect = RECT{left, top, left + read(u"client.Window-Width"), top + read(u"client.Window-Height")};
}

// --- closing and destruction ---

STDMETHODIMP XmlWidgetWindow::Close() {
  return GuardHResult([&] {
    ComPtr<XmlWidgetWindow> self(this);  // WidgetService may hold the last other reference
    UnregisterWindowOrder();
    // Has to come before the base class closes the window, since Windows destroys child windows
    // together with their parent.
    HandOverWindowWidgets();
    if (auto widgets = ServiceByName<YzIWidgetService>("WidgetService")) widgets->Unregister(name_.c_str());
    return YzWindow::Close();
  });
}

LRESULT XmlWidgetWindow::OnCreate(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Runs inside Create, when the constructor hasn't finished yet; the handle is therefore taken
  // from the message.
  if (name_ == kMainWindow) AdoptHiddenWindow(window);
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnEnterSizeMove(HWND, UINT, WPARAM, LPARAM) {
  liveResize_ = true;
  return 0;
}

LRESULT XmlWidgetWindow::OnExitSizeMove(HWND, UINT, WPARAM, LPARAM) {
  liveResize_ = false;
  // Whatever was queued during the drag is replaced by a single entry, so the layout runs once, at
  // the final size.
  pendingLayout_.clear();
  pendingLayout_.push_back(u"");
  UpdateLayoutNow();
  return 0;
}

// The result 1 tells Windows the message was processed; the proposed rectangle is left as it is.
LRESULT XmlWidgetWindow::OnSizing(HWND, UINT, WPARAM, LPARAM) { return 1; }

LRESULT XmlWidgetWindow::OnDestroy(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Unregistering below may drop the last outside reference, and this one keeps the window alive
  // until Default has returned.
  ComPtr<XmlWidgetWindow> self(this);
  // Set first, so that the steps below can't start a new layout in a window that is going away.
  layoutStopped_ = true;
  UnregisterWindowOrder();
  // Close has already done some of this when it was called first. A window destroyed directly, for
  // example along with its parent, comes only through here.
  CancelWindowTasks();
  dragDrop_.RevokeDropTarget();
  if (auto widgets = ServiceByName<YzIWidgetService>("WidgetService")) widgets->Unregister(name_.c_str());
  // The child windows outlive this window: they wait under the hidden window.
  HandOverWindowWidgets();
  frame_.ReleaseClientWidgets();
  return Default(window, message, wParam, lParam);
}

XmlWidgetWindow::~XmlWidgetWindow() {
  RemoveGetMessageHook(kSysCommandHook);
  // An exception leaving a destructor would end the process, so the folder work is guarded and its
  // result ignored.
  GuardHResult([&] {
    const std::u16string folder = dragDrop_.GetTemporaryFolder();
    if (!folder.empty()) RemoveEmptyFolderTree(folder.c_str());
    return S_OK;
  });
  dragDrop_.ReleaseObjects();
  // Done in the body, while the parts that the listeners point to still exist; members are
  // destroyed only after it.
  if (eventSubscriptions_) eventSubscriptions_->RemoveAll();
  CancelWindowTasks();
  if (initialized_ && name_ == kMainWindow) {
    if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelTask(kCaptionCheckTask);
  }
  // The window's own WM_DESTROY handling must not run on a half-destroyed object.
  RemoveMessageHandler(WM_DESTROY);
  // DestroyWindow sends WM_DESTROY before it returns. With the handler still in place, OnDestroy
  // would take and release a reference on an object whose count has already run out.
  Destroy();
  // After Destroy, so that a message handled during the destruction still finds the surface.
  presentation_.ReleaseSurface();
}

// --- the window factory ---

STDMETHODIMP XmlWidgetWindowFactory::CreateWidget(LPCWSTR context, LPCWSTR name, YzIWidget** widget) {
  // The context is the name of the window and name that of the widget to put in it. Two calls with
  // context a, for widgets b and c, create the window once and build both widgets in it.
  if (!context || !name) return E_INVALIDARG;
  if (!widget) return E_POINTER;
  *widget = nullptr;
  return GuardHResult([&]() -> HRESULT {
    ComPtr<YzIWidgetService> widgets = ServiceByName<YzIWidgetService>("WidgetService");
    if (!widgets) return E_FAIL;
    ComPtr<YzIWidget> face;
    XmlWidgetWindow* window = nullptr;
    UnknownPtr existing;
    if (SUCCEEDED(widgets->Find(context, existing.Put())) && existing) {
      // A widget registered under this name that isn't such a window fails the call, since the
      // cast below would be wrong for it.
      if (FAILED(existing->QueryInterface(kXmlWidgetWindowIdentity, face.PutVoid())) || !face) return E_FAIL;
      window = static_cast<XmlWidgetWindow*>(face.Get());
    } else {
      window = new (std::nothrow) XmlWidgetWindow(manager_.Get(), context);
      if (!window) return E_FAIL;
      // Adopt takes over the reference the new object starts with. If a later step throws, face
      // releases the window.
      face = ComPtr<YzIWidget>::Adopt(static_cast<YzIWidget*>(window));
    }
    window->BuildWindowWidget(name, nullptr);
    // Registered only after its content is built, so others don't find a new window that is still
    // empty. For an existing window the same name is registered again.
    widgets->Register(context, face.Get());
    *widget = face.Detach();
    return S_OK;
  });
}
