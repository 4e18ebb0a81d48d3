#include "XmlWidgetWindow.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <set>

#include "WidgetElementAccess.h"
#include "XmlWidgetManager.h"
#include "core_library/CallableAdapters.h"
#include "core_library/FunctionTask.h"
#include "core_library/HResultGuard.h"
#include "core_library/RuntimeBoundFunctions.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ShellHelpers.h"
#include "core_library/ThreadHooks.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIHiddenWindowService.h"
#include "core_library/YzIServices.h"
#include "core_library/YzITaskService.h"
#include "core_library/YzIWindowOrderManager.h"
#include "platform/com/object.h"
#include "platform/utf16.h"

using namespace widget_access;

namespace {

constexpr char16_t kMainWindow[] = u"MainWindow";
constexpr char16_t kUpdateName[] = u"YzXmlWidgetWindow";
constexpr char16_t kSysCommandHook[] = u"YzXmlWidgetWindow.WM_SYSCOMMAND";
constexpr char16_t kLayoutTaskPrefix[] = u"YzXmlWidgetWindow.updateLayoutImpl.";
constexpr char16_t kWindowWidgetChangedAfter[] = u"XmlWidget.WindowWidgetChanged.After";
constexpr char16_t kResizeChildren[] = u"XmlWidget.ResizeChildren";
// A window widget shown for the first time reports itself once it has settled.
constexpr UINT kWindowWidgetSettleMs = 100;
// During a live resize a whole-window pass runs at most this often, across all windows.
constexpr DWORD kLiveResizePassMs = 500;

// A build that starts while another one runs in the process (a plug-in made during the build
// creating a window, for example) would rebuild half-built trees: it is refused instead.
bool buildRunning = false;
// When the last immediate pass of a live resize ran, for every window of the process.
DWORD lastImmediatePass = 0;

struct BuildFlag {
  BuildFlag() { buildRunning = true; }
  ~BuildFlag() { buildRunning = false; }
};

bool CompositionEnabled() {
  BOOL enabled = FALSE;
  return SUCCEEDED(DwmIsCompositionEnabledDynamic(&enabled)) && enabled;
}

// COLOR_BTNFACE as opaque ARGB.
DWORD ButtonFaceArgb() {
  const COLORREF c = GetSysColor(COLOR_BTNFACE);
  return 0xFF000000u | (DWORD(GetRValue(c)) << 16) | (DWORD(GetGValue(c)) << 8) | GetBValue(c);
}

// AARRGGBB as hexadecimal text; its leading hexadecimal digits count, and a value beyond 32
// bits gives 0.
DWORD ParseColour(const std::u16string& text) {
  const std::string narrow = tw::Utf16ToUtf8(text);
  errno = 0;
  const unsigned long long value = std::strtoull(narrow.c_str(), nullptr, 16);
  if (errno == ERANGE || value > 0xFFFFFFFFull) return 0;
  return DWORD(value);
}

template <class Visitor>
void VisitTree(YzIXmlElement* element, Visitor&& visit) {
  if (!element) return;
  visit(element);
  const int count = ChildCount(element);
  for (int i = 0; i < count; ++i) VisitTree(Child(element, i).Get(), visit);
}

// The ids of the elements whose own state flags are set, and of the hover chain, so that a
// rebuild can give them back to the elements of the same ids.
struct CarriedStates {
  std::vector<std::u16string> hold, hover, press, focus, hoverChain;

  void Record(YzIXmlDocument* layout, const ElementChain& chain, bool withHover) {
    VisitTree(Root(layout).Get(), [&](YzIXmlElement* e) {
      const std::u16string id = OwnText(e, kId);
      if (OwnBool(e, kHold, false)) hold.push_back(id);
      if (withHover && OwnBool(e, kHover, false)) hover.push_back(id);
      if (OwnBool(e, kPress, false)) press.push_back(id);
      if (OwnBool(e, kFocus, false)) focus.push_back(id);
    });
    for (const auto& e : chain) hoverChain.push_back(OwnText(e.Get(), kId));
  }
  static void Set(YzIXmlDocument* layout, const std::vector<std::u16string>& ids, INT flag) {
    for (const auto& id : ids) {
      if (ComPtr<YzIXmlElement> e = FindElement(layout, id)) e->SetBool(flag, true);
    }
  }
};

ComPtr<YzITaskService> Tasks() { return Service<YzITaskService>("TaskService"); }

HandlePtr WindowHandle(HWND window) { return HandlePtr::Adopt(YziHandle::CreateWindow(window)); }

// Hands a child window over to the hidden window of the widget manager, so that it outlives
// the layout (or the window) that showed it.
void MoveUnderHiddenWindow(YzIWindow* child, YzIHandle* hidden) {
  child->BeginUpdate(kUpdateName);
  child->SetParent(hidden);
  child->EndUpdate(kUpdateName);
}

ComPtr<YzIHandle> HiddenWindowHandle() {
  ComPtr<YzIWidgetService> widgets = Service<YzIWidgetService>("WidgetService");
  UnknownPtr found;
  if (!widgets || FAILED(widgets->Find(u"HiddenWindow", found.Put())) || !found) return {};
  ComPtr<YzIWindow> window = found.As<YzIWindow>();
  ComPtr<YzIHandle> handle;
  if (!window || FAILED(window->GetHandle(handle.Put()))) return {};
  return handle;
}

}  // namespace

// --- construction ---

XmlWidgetWindow::XmlWidgetWindow(YzIXmlWidgetManager* manager, std::u16string name)
    : manager_(manager), name_(std::move(name)) {
  layoutEnabled_ = true;
  initialized_ = true;
  // The main window lays itself out only once the client has started.
  if (name_ == kMainWindow) layoutEnabled_ = initialized_ = false;
  backgroundColor_ = CompositionEnabled() ? 0 : ButtonFaceArgb();
  CreateDragDropObjects();
  windowWidgets_ = std::make_shared<WindowWidgetMap>();

  AddHandler(WM_WINDOWPOSCHANGING, &XmlWidgetWindow::OnWindowPosChanging);
  AddHandler(WM_WINDOWPOSCHANGED, &XmlWidgetWindow::OnWindowPosChanged);
  AddHandler(WM_MOVE, &XmlWidgetWindow::OnMove);
  AddHandler(WM_SIZE, &XmlWidgetWindow::OnSize);
  AddHandler(WM_ENTERSIZEMOVE, &XmlWidgetWindow::OnEnterSizeMove);
  AddHandler(WM_EXITSIZEMOVE, &XmlWidgetWindow::OnExitSizeMove);
  AddHandler(WM_SIZING, &XmlWidgetWindow::OnSizing);
  AddHandler(WM_GETMINMAXINFO, &XmlWidgetWindow::OnGetMinMaxInfo);
  AddHandler(WM_NCACTIVATE, &XmlWidgetWindow::OnNcActivate);
  AddHandler(WM_SETTEXT, &XmlWidgetWindow::OnSetText);
  AddHandler(WM_NCPAINT, &XmlWidgetWindow::OnNcPaint);
  AddHandler(WM_ACTIVATEAPP, &XmlWidgetWindow::OnActivateApp);
  AddHandler(kWidgetActiveLook, &XmlWidgetWindow::OnActiveLook);
  AddHandler(WM_ACTIVATE, &XmlWidgetWindow::OnActivate);
  AddHandler(WM_MOUSEMOVE, &XmlWidgetWindow::OnMouseMove);
  AddHandler(WM_CREATE, &XmlWidgetWindow::OnCreate);
  AddHandler(WM_MOUSEHOVER, &XmlWidgetWindow::OnMouseHover);
  AddHandler(WM_MOUSELEAVE, &XmlWidgetWindow::OnMouseLeave);
  AddHandler(WM_LBUTTONDOWN, &XmlWidgetWindow::OnLButtonDown);
  AddHandler(WM_LBUTTONUP, &XmlWidgetWindow::OnLButtonUp);
  AddHandler(WM_RBUTTONDOWN, &XmlWidgetWindow::OnRButtonDown);
  AddHandler(WM_RBUTTONUP, &XmlWidgetWindow::OnMouseButton);
  AddHandler(WM_MBUTTONDOWN, &XmlWidgetWindow::OnMouseButton);
  AddHandler(WM_MBUTTONUP, &XmlWidgetWindow::OnMouseButton);
  AddHandler(WM_MOUSEWHEEL, &XmlWidgetWindow::OnMouseWheel);
  AddHandler(WM_NCMOUSEMOVE, &XmlWidgetWindow::OnNcMouseMove);
  AddHandler(WM_NCMOUSELEAVE, &XmlWidgetWindow::OnMouseLeave);
  AddHandler(WM_NCLBUTTONDOWN, &XmlWidgetWindow::OnNcLButtonDown);
  AddHandler(WM_NCLBUTTONUP, &XmlWidgetWindow::OnNcLButtonUp);
  AddHandler(WM_NCRBUTTONUP, &XmlWidgetWindow::OnNcRButtonUp);
  AddHandler(WM_NCRBUTTONDOWN, &XmlWidgetWindow::OnNcRButtonDown);
  AddHandler(WM_SYSCOMMAND, &XmlWidgetWindow::OnSysCommand);
  AddHandler(WM_INITMENUPOPUP, &XmlWidgetWindow::OnInitMenuPopup);
  AddHandler(WM_KEYDOWN, &XmlWidgetWindow::OnKeyDown);
  AddHandler(WM_PAINT, &XmlWidgetWindow::OnPaint);
  AddHandler(WM_ERASEBKGND, &XmlWidgetWindow::OnEraseBackground);
  AddHandler(WM_DESTROY, &XmlWidgetWindow::OnDestroy);
  AddHandler(WM_SETCURSOR, &XmlWidgetWindow::OnSetCursor);
  AddHandler(WM_NCHITTEST, &XmlWidgetWindow::OnNcHitTest);
  AddHandler(WM_NCCALCSIZE, &XmlWidgetWindow::OnNcCalcSize);
  AddHandler(WM_CLOSE, &XmlWidgetWindow::OnClose);
  AddHandler(WM_KILLFOCUS, &XmlWidgetWindow::OnKillFocus);
  AddHandler(WM_COPYDATA, &XmlWidgetWindow::OnCopyData);
  AddHandler(WM_SYSCOLORCHANGE, &XmlWidgetWindow::OnSysColorChange);
  AddHandler(WM_SHOWWINDOW, &XmlWidgetWindow::OnShowWindow);
  AddHandler(WM_POINTERUPDATE, &XmlWidgetWindow::OnPointerUpdate);
  AddHandler(WM_DWMCOMPOSITIONCHANGED, &XmlWidgetWindow::OnDwmCompositionChanged);
  AddHandler(WM_QUERYENDSESSION, &XmlWidgetWindow::OnQueryEndSession);
  AddHandler(WM_POWERBROADCAST, &XmlWidgetWindow::OnPowerBroadcast);
  AddGetMessageHook(WM_SYSCOMMAND, WM_SYSCOMMAND, kSysCommandHook,
                    [this](MSG message, bool* swallow) { OnSysCommandHook(message, swallow); });

  HWND parent = nullptr;
  if (ComPtr<YzIXmlDocument> own = OwnDefinition()) {
    const std::u16string parentId = OwnTextByName(Root(own.Get()).Get(), u"parent-id");
    if (!parentId.empty()) parent = GetWidgetHwnd(parentId.c_str());
  }
  Create(name_.c_str(), u"XmlWidgetWindow", parent);
  if (name_ == kMainWindow) CreateShadowWindow();

  if (ComPtr<YzIXmlDocument> own = OwnDefinition()) {
    const std::u16string order = OwnTextByName(Root(own.Get()).Get(), u"order");
    if (!order.empty()) {
      if (auto orders = Plugin<YzIWindowOrderManager>("WindowOrderManager")) {
        orders->AddWindow(WindowHandle(Window()).Get(), INT(std::strtol(tw::Utf16ToUtf8(order).c_str(), nullptr, 10)));
      }
    }
  }
  if (auto storage = Service<YzIGlobalStorageService>("GlobalStorageService")) {
    ComPtr<YzIDictionary> values;
    if (SUCCEEDED(storage->GetStorage(values.Put())) && values)
      values->SetValue(u"app-window", WindowHandle(Window()).Get());
  }
  RECT client{};
  GetClientRect(Window(), &client);
  EnsureBackBuffer(client.right - client.left, client.bottom - client.top);
  RegisterDropTarget();
  SubscribeListeners();
}

void XmlWidgetWindow::AddHandler(UINT message, Handler handler) {
  AddMessageHandler(message, [this, handler](HWND window, UINT m, WPARAM wParam, LPARAM lParam) {
    // A window procedure lets no exception through.
    LRESULT result = 0;
    const HRESULT hr = GuardHResult([&] {
      result = (this->*handler)(window, m, wParam, lParam);
      return S_OK;
    });
    return SUCCEEDED(hr) ? result : LRESULT(0);
  });
}

void XmlWidgetWindow::Listen(const char16_t* eventId, HRESULT (XmlWidgetWindow::*listener)(LPCWSTR, YzIEvent*)) {
  auto object = ComPtr<YzIEventListener>::Adopt(
      MakeEventListener([this, listener](LPCWSTR id, YzIEvent* event) { return (this->*listener)(id, event); }));
  if (object) eventSubscriptions_->Add(eventId, object.Get(), 0);
}

void XmlWidgetWindow::SubscribeListeners() {
  eventSubscriptions_ = EventSubscriptions::Make();
  if (!eventSubscriptions_) return;
  Listen(u"XmlWidget.Close", &XmlWidgetWindow::OnCloseEvent);
  Listen(u"XmlWidget.Closing", &XmlWidgetWindow::OnClosingEvent);
  Listen(u"XmlWidget.Update", &XmlWidgetWindow::OnUpdateEvent);
  Listen(u"XmlWidget.UpdateNow", &XmlWidgetWindow::OnUpdateNowEvent);
  Listen(u"XmlWidget.Redraw", &XmlWidgetWindow::OnRedrawEvent);
  Listen(u"XmlWidget.ComboDropEnter", &XmlWidgetWindow::OnComboDropEvent);
  Listen(u"XmlWidget.ComboDropLeave", &XmlWidgetWindow::OnComboDropEvent);
  Listen(u"XmlWidgetPopup.ShowMenu", &XmlWidgetWindow::OnShowMenuEvent);
  Listen(u"XmlWidget.MenuHide", &XmlWidgetWindow::OnMenuHideEvent);
  Listen(u"Client.Initialize", &XmlWidgetWindow::OnClientInitializeEvent);
  Listen(u"Client.Initialized", &XmlWidgetWindow::OnClientInitializedEvent);
  Listen(u"Client.Finalize", &XmlWidgetWindow::OnClientFinalizeEvent);
  Listen(u"Client.ShowSystemMenu", &XmlWidgetWindow::OnShowSystemMenuEvent);
}

ComPtr<YzIXmlDocument> XmlWidgetWindow::OwnDefinition() const {
  ComPtr<YzIXmlDocument> definition;
  if (!manager_ || FAILED(manager_->GetDefinition(name_.c_str(), definition.Put()))) return {};
  return definition;
}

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
  return tw::ComInterfaces<YzIWindow, tw::AlsoAnswers<YzIWidget, kXmlWidgetWindowIdentity>,
                           YzIXmlWidgetWindow>::Query(this, iid, out);
}

STDMETHODIMP XmlWidgetWindow::BuildElement(YzIXmlElement* element, INT) { return element ? E_NOTIMPL : E_INVALIDARG; }

STDMETHODIMP XmlWidgetWindow::GetElement(YzIXmlDocument** document) {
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
  *renderer = ComPtr<YzIDrawCommandRenderer>(renderer_.Get()).Detach();
  return S_OK;
}

STDMETHODIMP XmlWidgetWindow::SuspendPaint(bool suspend) {
  paintSuspended_ = suspend;
  return S_OK;
}

STDMETHODIMP XmlWidgetWindow::SuppressNcActivate(bool suppress) {
  ncActivateSuppressed_ = suppress;
  return S_OK;
}

void XmlWidgetWindow::GetDefaultRect(RECT* rect) {
  *rect = RECT{100, 100, 500, 500};
  if (name_ != kMainWindow) return;
  auto properties = Service<YzIPropertyService>("PropertyService");
  if (!properties) return;
  auto read = [&](const char16_t* key) {
    ComPtr<YzIString> value;
    if (FAILED(properties->GetValue(key, value.Put())) || !value) return 0;
    const std::string text = tw::Utf16ToUtf8(GetStdStringFromInterface(value.Get(), u""));
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE) return 0;
    return ScaleByDpi(int(parsed));
  };
  const int left = read(u"client.Window-Left"), top = read(u"client.Window-Top");
  *rect = RECT{left, top, left + read(u"client.Window-Width"), top + read(u"client.Window-Height")};
}

// --- the widget build ---

HRESULT XmlWidgetWindow::BuildWindowWidget(LPCWSTR definition, LPCWSTR widgetId) {
  if (buildRunning) return S_FALSE;
  BuildFlag building;
  if (!definition) return E_INVALIDARG;
  return GuardHResult([&]() -> HRESULT {
    layoutName_ = definition;
    ComPtr<YzIWidgetService> widgets = Service<YzIWidgetService>("WidgetService");
    if (!widgets) return E_FAIL;
    UnknownPtr found;
    if (FAILED(widgets->Find2(u"XmlWidget", found.Put())) || !found) return E_FAIL;
    ComPtr<YzIWidgetFactory> factory = found.As<YzIWidgetFactory>();
    if (!factory) return E_FAIL;

    CarriedStates carried;
    if (layout_) carried.Record(layout_.Get(), hoverChain_, true);

    layout_.Reset();
    if (manager_) manager_->GetDefinition(layoutName_.c_str(), layout_.Put());
    ComPtr<YzIXmlElement> root = Root(layout_.Get());
    if (root) {
      root->SetText(kId, layoutName_.c_str());
      root->SetText(kTagName, u"layout");
    }
    previousWindowWidgets_ = windowWidgets_;
    windowWidgets_ = std::make_shared<WindowWidgetMap>();

    if (!widgetId) {
      InstantiateWidgets(root.Get(), widgets.Get(), factory.Get());
    } else {
      InstantiateWidgets(FindElement(layout_.Get(), widgetId).Get(), widgets.Get(), factory.Get());
    }
    CollectWindowWidgets(root.Get(), widgets.Get(), factory.Get());
    if (layout_) layout_->Reserved();

    CarriedStates::Set(layout_.Get(), carried.hold, kHold);
    CarriedStates::Set(layout_.Get(), carried.hover, kHover);
    CarriedStates::Set(layout_.Get(), carried.press, kPress);
    CarriedStates::Set(layout_.Get(), carried.focus, kFocus);
    hoverChain_.clear();
    for (const auto& id : carried.hoverChain) hoverChain_.push_back(FindElement(layout_.Get(), id));

    mainLayout_ = OwnBoolByName(root.Get(), u"mainwindow", false);
    // A fresh layout has the skin's empty title: the window's text goes in before it is drawn.
    if (mainLayout_) ShowCaptionTitle(WindowText());
    ReadColours(root.Get());

    if (renderer_) {
      RECT client{};
      if (IsWindow(Window())) GetClientRect(Window(), &client);
      ArrangeLayout(layout_.Get(), client);
      if (IsWindowVisible(Window())) {
        if (!widgetId) {
          renderer_->Render(nullptr);
        } else if (ComPtr<YzIXmlElement> element = FindElement(layout_.Get(), widgetId)) {
          renderer_->Render(element.Get());
        }
      }
      if (mainLayout_ && !layoutEnabled_) UpdateGlassMargins();
    }
    return S_OK;
  });
}

void XmlWidgetWindow::ReadColours(YzIXmlElement* root) {
  auto windowStyle = [&](const char16_t* key) {
    ComPtr<YzIStringDictionary> style;
    if (!manager_ || FAILED(manager_->GetStyle(u".Window", style.Put())) || !style) return std::u16string();
    return Parameter(style.Get(), key);
  };
  std::u16string text = OwnText(root, kTextColor);
  if (text.empty()) text = windowStyle(u"text-color");
  textColor_ = text.empty() ? 0xFF000000u : ParseColour(text);
  text = OwnText(root, kBackgroundColor);
  if (text.empty()) text = windowStyle(u"background-color");
  if (!text.empty()) {
    backgroundColor_ = ParseColour(text);
  } else {
    backgroundColor_ = CompositionEnabled() ? 0 : ButtonFaceArgb();
  }
}

void XmlWidgetWindow::InstantiateWidgets(YzIXmlElement* element, YzIWidgetService* widgets,
                                         YzIWidgetFactory* factory) {
  if (!element) return;
  const std::u16string tag = StyledText(element, kTagName);
  auto plain = [&] { element->SetText(kTagName, u"widget"); };
  if (tag == u"widget") {
    const std::u16string type = StyledText(element, kType);
    if (type != u"XmlWidget" && type != u"WindowWidget") {
      plain();
    } else {
      const std::u16string id = StyledText(element, kId);
      UnknownPtr found;
      if (FAILED(widgets->Find(id.c_str(), found.Put()))) found.Reset();
      const std::u16string pluginId = StyledText(element, kPluginId);
      if (!found && !pluginId.empty()) {
        UnknownPtr plugin;  // made for the widgets it registers
        GetPluginByContract(plugin.Put(), MakeContract(tw::Utf16ToUtf8(pluginId)).c_str());
        if (FAILED(widgets->Find(id.c_str(), found.Put()))) found.Reset();
      }
      ComPtr<YzIWidget> widget = found ? found.As<YzIWidget>() : ComPtr<YzIWidget>();
      const std::u16string factoryId = StyledText(element, kFactoryId);
      if (!found && !factoryId.empty()) factory->CreateWidget(u"", factoryId.c_str(), widget.Put());
      if (!widget) {
        plain();
      } else {
        const HRESULT built = widget->BuildElement(element, 0);
        if (built == S_FALSE) return;  // complete: its children are the widget's own
        if (built == E_NOTIMPL) {
          ComPtr<YzIXmlDocument> definition;
          if (ComPtr<YzIWidgetTemplate> takesProperties = widget.As<YzIWidgetTemplate>()) {
            // A widget that is a native window takes the element's properties over instead.
            if (StyledBool(element, kVisible, true)) {
              auto properties = YziStringDictionary::Create();
              ComPtr<YzINumberArray> codes;
              if (properties && SUCCEEDED(element->GetAttributes(codes.Put(), nullptr)) && codes) {
                UINT count = 0;
                codes->GetCount(&count);
                for (UINT i = 0; i < count; ++i) {
                  INT code = 0;
                  codes->GetAt(i, &code);
                  LPCWSTR attributeName = nullptr;
                  if (SUCCEEDED(element->GetAttributeName(code, &attributeName, u"")) && attributeName)
                    properties->SetValue(attributeName, StyledText(element, code).c_str());
                }
                takesProperties->CreateDefinition(properties.Get());
              }
            }
          } else if (FAILED(widget->GetElement(definition.Put()))) {
            definition.Reset();
          }
          ComPtr<YzIXmlElement> definitionRoot = Root(definition.Get());
          if (definitionRoot && type == u"XmlWidget") {
            CompleteElementFromDefinition(element, definitionRoot.Get());
          } else {
            plain();
          }
        } else {
          plain();
        }
      }
    }
  } else if (tag == u"layout") {
    element->SetText(kTagName, u"layout");
  }
  const int count = ChildCount(element);
  for (int i = 0; i < count; ++i) InstantiateWidgets(Child(element, i).Get(), widgets, factory);
}

void XmlWidgetWindow::CollectWindowWidgets(YzIXmlElement* element, YzIWidgetService* widgets,
                                           YzIWidgetFactory* factory) {
  if (!element) return;
  const std::u16string id = StyledText(element, kId);
  if (StyledText(element, kTagName) == u"widget" && StyledText(element, kType) == u"WindowWidget" && !id.empty()) {
    UnknownPtr widget;
    const std::u16string widgetId = StyledText(element, kWidgetId);
    const std::u16string pluginId = StyledText(element, kPluginId);
    const std::u16string factoryId = StyledText(element, kFactoryId);
    if (!widgetId.empty()) {
      if (FAILED(widgets->Find(widgetId.c_str(), widget.Put()))) widget.Reset();
    } else if (!pluginId.empty()) {
      UnknownPtr plugin;
      GetPluginByContract(plugin.Put(), MakeContract(tw::Utf16ToUtf8(pluginId)).c_str());
      if (FAILED(widgets->Find(id.c_str(), widget.Put()))) widget.Reset();
    } else if (!factoryId.empty()) {
      UnknownPtr found;
      ComPtr<YzIWidgetFactory> named;
      if (SUCCEEDED(widgets->Find2(factoryId.c_str(), found.Put())) && found) named = found.As<YzIWidgetFactory>();
      ComPtr<YzIWidget> made;
      if (named && SUCCEEDED(named->CreateWidget(id.c_str(), factoryId.c_str(), made.Put())) && made) {
        widgets->Register(id.c_str(), made.Get());
        widget = UnknownPtr(made.Get());
      }
    }
    if (widget) {
      if (ComPtr<YzIWindow> window = widget.As<YzIWindow>()) (*windowWidgets_)[id] = window;
    }
  }
  (void)factory;
  const int count = ChildCount(element);
  for (int i = 0; i < count; ++i) CollectWindowWidgets(Child(element, i).Get(), widgets, factory);
}

// --- layout passes ---

void XmlWidgetWindow::RequestLayout(const std::u16string& id) {
  if (pendingLayout_.empty() || !pendingLayout_.front().empty()) {
    if (std::find(pendingLayout_.begin(), pendingLayout_.end(), id) != pendingLayout_.end()) return;
    if (layoutStopped_ || !layoutEnabled_) return;
    if (!IsWindow(Window()) || !renderer_) return;
    if (id.empty()) pendingLayout_.clear();
    pendingLayout_.push_back(id);
    if (ComPtr<YzITaskService> tasks = Tasks()) {
      const std::u16string taskName = kLayoutTaskPrefix + name_;
      tasks->CancelTask(taskName.c_str());
      ComPtr<XmlWidgetWindow> self(this);
      auto task = ComPtr<YzITask>::Adopt(MakeTask([self] { self->UpdateLayoutNow(); }));
      if (task) tasks->PostTask(task.Get(), taskName.c_str(), kYzTaskUiThread);
    }
    return;
  }
  if (liveResize_) {
    const DWORD now = GetTickCount();
    if (now - lastImmediatePass > kLiveResizePassMs) {
      lastImmediatePass = now;
      pendingLayout_.clear();
      pendingLayout_.push_back(id);
      UpdateLayoutNow();
    }
  }
}

void XmlWidgetWindow::UpdateLayoutNow() {
  bool runs = layoutEnabled_ && renderer_ && IsWindow(Window()) && IsWindowVisible(Window());
  if (runs) {
    WINDOWPLACEMENT placement{sizeof(placement)};
    if (GetWindowPlacement(Window(), &placement) && placement.showCmd == SW_SHOWMINIMIZED) runs = false;
  }
  if (!runs) {
    pendingLayout_.clear();
    return;
  }
  HoldActiveFrame(true);
  layingOut_ = true;
  renderer_->Reset();
  std::vector<std::u16string> ids = pendingLayout_;
  pendingLayout_.clear();
  ReloadLayout(std::move(ids));
  UpdateGlassMargins();
  if (!ArrangeWindowWidgets()) RedrawWindow(Window(), nullptr, nullptr, RDW_INVALIDATE);
  layingOut_ = false;
  HoldActiveFrame(false);
}

HRESULT XmlWidgetWindow::ReloadLayout(std::vector<std::u16string> ids) {
  return GuardHResult([&]() -> HRESULT {
    ComPtr<YzIWidgetService> widgets = Service<YzIWidgetService>("WidgetService");
    UnknownPtr found;
    if (!widgets || FAILED(widgets->Find2(u"XmlWidget", found.Put())) || !found) return E_FAIL;
    ComPtr<YzIWidgetFactory> factory = found.As<YzIWidgetFactory>();
    if (!factory || !manager_) return E_FAIL;

    CarriedStates carried;
    if (layout_) carried.Record(layout_.Get(), hoverChain_, false);
    layout_.Reset();
    if (FAILED(manager_->GetDefinition(layoutName_.c_str(), layout_.Put())) || !layout_) return S_FALSE;
    ComPtr<YzIXmlElement> root = Root(layout_.Get());
    if (root) {
      root->SetText(kId, layoutName_.c_str());
      root->SetText(kTagName, u"layout");
    }
    previousWindowWidgets_ = windowWidgets_;
    windowWidgets_ = std::make_shared<WindowWidgetMap>();
    const bool whole = ids.empty() || ids.front().empty();
    if (whole) {
      InstantiateWidgets(root.Get(), widgets.Get(), factory.Get());
    } else {
      for (const auto& id : ids) InstantiateWidgets(FindElement(layout_.Get(), id).Get(), widgets.Get(), factory.Get());
    }
    CollectWindowWidgets(root.Get(), widgets.Get(), factory.Get());
    layout_->Reserved();

    CarriedStates::Set(layout_.Get(), carried.hold, kHold);
    hoverChain_.clear();
    for (const auto& id : carried.hoverChain) {
      if (ComPtr<YzIXmlElement> e = FindElement(layout_.Get(), id)) {
        e->SetBool(kHover, true);
        hoverChain_.push_back(e);
      }
    }
    CarriedStates::Set(layout_.Get(), carried.press, kPress);
    CarriedStates::Set(layout_.Get(), carried.focus, kFocus);
    mainLayout_ = OwnBoolByName(root.Get(), u"mainwindow", false);
    // A fresh layout has the skin's empty title: the window's text goes in before it is drawn.
    if (mainLayout_) ShowCaptionTitle(WindowText());

    if (renderer_ && IsWindow(Window())) {
      RECT client{};
      GetClientRect(Window(), &client);
      ArrangeLayout(layout_.Get(), client);
      renderer_->SetBackgroundColor(backgroundColor_);
      renderer_->SetTextColor(textColor_);
      if (whole) {
        renderer_->Render(nullptr);
      } else {
        for (const auto& id : ids) {
          if (ComPtr<YzIXmlElement> e = FindElement(layout_.Get(), id)) renderer_->Render(e.Get());
        }
      }
    }
    return S_OK;
  });
}

void XmlWidgetWindow::ArrangeLayout(YzIXmlDocument* document, const RECT& client) {
  if (!renderer_) return;
  if (name_ == kMainWindow && CompositionEnabled()) {
    const bool zoomed = IsZoomed(Window()) != FALSE;
    if (ComPtr<YzIXmlElement> root = Root(document)) {
      if (zoomed) {
        root->SetRect(kPaddingRect, 0, 0, GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME));
      } else {
        root->SetRect(kPaddingRect, 0, 0, 0, 0);
      }
    }
    bool fullScreen = false;
    IsFullScreen(&fullScreen);
    if (ComPtr<YzIXmlElement> rebar = FindElement(document, u"RebarBoxTop"))
      rebar->SetText(kNcType, zoomed && !fullScreen ? u"caption" : u"top");
  }
  renderer_->SetBackgroundColor(backgroundColor_);
  renderer_->SetTextColor(textColor_);
  renderer_->SetDocument(document, &client);
}

bool XmlWidgetWindow::ArrangeWindowWidgets() {
  HWND self = Window();
  if (IsWindow(self)) SetClassLongPtrW(self, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(GetStockObject(NULL_BRUSH)));
  // The pass keeps every window alive even when an event it fires changes the layout.
  const std::shared_ptr<WindowWidgetMap> current = windowWidgets_;
  std::set<YzIWindow*> old;
  if (previousWindowWidgets_) {
    for (const auto& [id, window] : *previousWindowWidgets_) old.insert(window.Get());
  }
  std::set<YzIWindow*> placed;
  bool takenIn = false;
  ComPtr<YzITaskService> tasks = Tasks();
  ComPtr<YzIEventService> events = Service<YzIEventService>("EventService");
  for (const auto& [id, window] : *current) {
    old.erase(window.Get());
    const HWND child = GetHwndFromWindow(window.Get());
    if (IsWindow(child)) SetClassLongPtrW(child, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(GetStockObject(NULL_BRUSH)));
    ComPtr<YzIXmlElement> element = FindElement(layout_.Get(), id);
    if (!element) continue;
    ComPtr<YzIHandle> parentHandle;
    HANDLE parentValue = nullptr;
    if (SUCCEEDED(window->GetParent(parentHandle.Put())) && parentHandle) parentHandle->GetValue(&parentValue);
    const HWND parent = static_cast<HWND>(parentValue);
    RECT rect = OwnRect(element.Get(), kRect);
    RECT current{0, 0, 0, 0};
    window->GetRect(&current, YzWindow::kRectParentClient);
    placed.insert(window.Get());
    if (id == u"TabBarControl") rect.bottom += 1;
    const bool changed = rect.left != current.left || rect.top != current.top || rect.right != current.right ||
                         rect.bottom != current.bottom;
    if (!changed && parent == self) continue;
    bool visible = false;
    const bool wasHidden = FAILED(window->IsVisible(&visible)) || !visible;
    if (changed) MoveWindow(child, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
    if (wasHidden) {
      ShowWindow(child, SW_SHOWNA);
    } else if (changed) {
      InvalidateRect(child, nullptr, TRUE);
    }
    if (parent != self) {
      ::SetParent(child, self);
      takenIn = true;
      bool fullScreen = false;
      window->IsFullScreen(&fullScreen);
      if (fullScreen) MoveWindow(child, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top + 1, FALSE);
    }
    if (changed && events) {
      auto parameters = YziStringDictionary::Create();
      if (parameters) {
        parameters->SetValue(u"id", id.c_str());
        parameters->SetValue(u"window-id", id.c_str());
        parameters->SetValue(u"timing", u"after");
        parameters->SetValue(u"event", u"SizeChange");
        parameters->SetValue(u"rect",
                             tw::WideFormat(u"%d,%d,%d,%d", rect.left, rect.top, rect.right, rect.bottom).c_str());
        events->FireEvent(u"XmlWidget.WindowWidgetChanged", u"", parameters.Get(), false, false, nullptr);
      }
    }
    if (wasHidden && tasks) {
      tasks->CancelTask(kWindowWidgetChangedAfter);
      ComPtr<YzIWindow> shown = window;
      const std::u16string shownId = id;
      const bool clientInitialized = initialized_;
      auto task = ComPtr<YzITask>::Adopt(MakeTask([shown, shownId, clientInitialized] {
        auto events = Service<YzIEventService>("EventService");
        auto parameters = YziStringDictionary::Create();
        if (!events || !parameters) return;
        parameters->SetValue(u"id", shownId.c_str());
        parameters->SetValue(u"window-id", shownId.c_str());
        parameters->SetValue(u"timing", u"after");
        parameters->SetValue(u"event", u"VisibleChange");
        parameters->SetValue(u"visible", u"true");
        parameters->SetValue(u"client-initialized", clientInitialized ? u"true" : u"false");
        events->FireEvent(u"XmlWidget.WindowWidgetChanged", u"", parameters.Get(), false, false, nullptr);
      }));
      if (task) tasks->PostDelayedTask(task.Get(), kWindowWidgetChangedAfter, kWindowWidgetSettleMs, false);
    }
    PostMessageW(child, kWindowWidgetPlaced, 0, 0);
    if (tasks) {
      tasks->CancelTask(kResizeChildren);
      ComPtr<XmlWidgetWindow> owner(this);
      auto task = ComPtr<YzITask>::Adopt(MakeTask([owner] {
        auto events = Service<YzIEventService>("EventService");
        auto parameters = YziStringDictionary::Create();
        if (!events || !parameters) return;
        parameters->SetValue(u"id", owner->name_.c_str());
        parameters->SetValue(u"timing", u"after");
        ComPtr<YzIStringArray> results;
        events->FireEventNow(kResizeChildren, parameters.Get(), results.Put());
      }));
      if (task) tasks->PostTask(task.Get(), kResizeChildren, kYzTaskUiThread);
    }
  }
  // Windows that left the layout wait under the hidden window for a later layout to show them.
  std::vector<ComPtr<YzIWindow>> leaving;
  for (YzIWindow* window : old) {
    if (!placed.count(window)) leaving.emplace_back(window);
  }
  if (!leaving.empty()) {
    ComPtr<YzIHandle> hidden = HiddenWindowHandle();
    for (const auto& window : leaving) {
      const HWND child = GetHwndFromWindow(window.Get());
      const HWND focus = GetFocus();
      if (focus && child && (focus == child || IsChild(child, focus))) ::SetFocus(self);
      if (hidden) MoveUnderHiddenWindow(window.Get(), hidden.Get());
    }
  }
  if (takenIn) {
    UINT flags = RDW_INVALIDATE | RDW_ALLCHILDREN;
    if (!InSendMessage()) flags |= RDW_UPDATENOW;
    RedrawWindow(self, nullptr, nullptr, flags);
  }
  return takenIn;
}

void XmlWidgetWindow::CancelWindowTasks() {
  ComPtr<YzITaskService> tasks = Tasks();
  if (!tasks) return;
  const std::u16string layoutTask = kLayoutTaskPrefix + name_;
  for (const char16_t* name : {layoutTask.c_str(), kResizeChildren, u"YzXmlWidgetWindow.WM_MOVE",
                               u"YzXmlWidgetWindow.setMenuButtonClass", kWindowWidgetChangedAfter,
                               u"YzXmlWidgetWindow.DoDragDrop"})
    tasks->CancelTask(name);
}

// --- window widgets and the hidden windows ---

void XmlWidgetWindow::HandOverWindowWidgets() {
  ComPtr<YzIHandle> hidden = HiddenWindowHandle();
  if (!hidden) return;
  const std::shared_ptr<WindowWidgetMap> widgets = windowWidgets_;
  for (const auto& [id, window] : *widgets) MoveUnderHiddenWindow(window.Get(), hidden.Get());
  windowWidgets_ = std::make_shared<WindowWidgetMap>();
}

void XmlWidgetWindow::UnregisterWindowOrder() {
  ComPtr<YzIXmlDocument> own = OwnDefinition();
  if (!own || OwnTextByName(Root(own.Get()).Get(), u"order").empty()) return;
  if (auto orders = Plugin<YzIWindowOrderManager>("WindowOrderManager"))
    orders->RemoveWindow(WindowHandle(Window()).Get());
}

void XmlWidgetWindow::AdoptHiddenWindow(HWND mainWindow) {
  ComPtr<YzIHandle> hidden = HiddenWindowHandle();
  HANDLE value = nullptr;
  if (!hidden || FAILED(hidden->GetValue(&value)) || !value) return;
  const HWND window = static_cast<HWND>(value);
  ::SetParent(window, mainWindow);
  SetWindowLongW(window, GWL_STYLE, WS_CHILD);
  EnableWindow(window, FALSE);
}

void XmlWidgetWindow::ReleaseHiddenWindows() {
  if (auto service = Service<YzIHiddenWindowService>("HiddenWindowService")) {
    ComPtr<YzIHandle> handle;
    HANDLE value = nullptr;
    if (SUCCEEDED(service->GetHiddenWindow(u"HiddenWindow", handle.Put())) && handle &&
        SUCCEEDED(handle->GetValue(&value)) && value) {
      const HWND window = static_cast<HWND>(value);
      ShowWindow(window, SW_HIDE);
      ::SetParent(window, nullptr);
      SetWindowLongW(window, GWL_STYLE, LONG(WS_OVERLAPPEDWINDOW));
    }
  }
  ComPtr<YzIHandle> hidden = HiddenWindowHandle();
  HANDLE value = nullptr;
  if (hidden && SUCCEEDED(hidden->GetValue(&value)) && value) {
    const HWND window = static_cast<HWND>(value);
    ::SetParent(window, HWND_MESSAGE);
    SetWindowLongW(window, GWL_STYLE, LONG(WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
  }
}

// --- closing and destruction ---

STDMETHODIMP XmlWidgetWindow::Close() {
  return GuardHResult([&] {
    ComPtr<XmlWidgetWindow> self(this);  // WidgetService may hold the last other reference
    UnregisterWindowOrder();
    if (HiddenWindowHandle()) HandOverWindowWidgets();
    if (auto widgets = Service<YzIWidgetService>("WidgetService")) widgets->Unregister(name_.c_str());
    return YzWindow::Close();
  });
}

LRESULT XmlWidgetWindow::OnCreate(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (name_ == kMainWindow) AdoptHiddenWindow(window);
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnEnterSizeMove(HWND, UINT, WPARAM, LPARAM) {
  liveResize_ = true;
  return 0;
}

LRESULT XmlWidgetWindow::OnSizing(HWND, UINT, WPARAM, LPARAM) { return 1; }

LRESULT XmlWidgetWindow::OnDestroy(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ComPtr<XmlWidgetWindow> self(this);
  layoutStopped_ = true;
  UnregisterWindowOrder();
  CancelWindowTasks();
  RevokeDropTarget();
  if (auto widgets = Service<YzIWidgetService>("WidgetService")) widgets->Unregister(name_.c_str());
  // The child windows outlive this window: they wait under the hidden window.
  HandOverWindowWidgets();
  return Default(window, message, wParam, lParam);
}

XmlWidgetWindow::~XmlWidgetWindow() {
  RemoveGetMessageHook(kSysCommandHook);
  GuardHResult([&] {
    const std::u16string folder = GetTemporaryFolder();
    if (!folder.empty()) RemoveEmptyFolderTree(folder.c_str());
    return S_OK;
  });
  ReleaseDragDropObjects();
  if (eventSubscriptions_) eventSubscriptions_->RemoveAll();
  CancelWindowTasks();
  if (initialized_ && name_ == kMainWindow) {
    if (ComPtr<YzITaskService> tasks = Tasks()) tasks->CancelTask(kCaptionCheckTask);
  }
  // The window's own WM_DESTROY handling must not run on a half-destroyed object.
  RemoveMessageHandler(WM_DESTROY);
  Destroy();
  backBuffer_.Release();
  renderer_.Reset();
  shadow_.Reset();
}

// --- the window factory ---

STDMETHODIMP XmlWidgetWindowFactory::CreateWidget(LPCWSTR context, LPCWSTR name, YzIWidget** widget) {
  if (!context || !name) return E_INVALIDARG;
  if (!widget) return E_POINTER;
  *widget = nullptr;
  return GuardHResult([&]() -> HRESULT {
    ComPtr<YzIWidgetService> widgets = Service<YzIWidgetService>("WidgetService");
    if (!widgets) return E_FAIL;
    ComPtr<YzIWidget> face;
    XmlWidgetWindow* window = nullptr;
    UnknownPtr existing;
    if (SUCCEEDED(widgets->Find(context, existing.Put())) && existing) {
      if (FAILED(existing->QueryInterface(kXmlWidgetWindowIdentity, face.PutVoid())) || !face) return E_FAIL;
      window = static_cast<XmlWidgetWindow*>(face.Get());
    } else {
      window = new (std::nothrow) XmlWidgetWindow(manager_.Get(), context);
      if (!window) return E_FAIL;
      face = ComPtr<YzIWidget>::Adopt(static_cast<YzIWidget*>(window));
    }
    window->BuildWindowWidget(name, nullptr);
    widgets->Register(context, face.Get());
    *widget = face.Detach();
    return S_OK;
  });
}
