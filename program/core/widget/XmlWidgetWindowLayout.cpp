// The widget window's layout: the widget build from its definition, the layout passes (queued
// as a task, or at once during a live resize at most every half second), the window widgets
// placed at their elements, and the hidden window that keeps the window widgets no layout shows.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <set>

#include "WidgetElementAccess.h"
#include "WidgetWindowSupport.h"
#include "XmlWidgetManager.h"
#include "XmlWidgetWindow.h"
#include "core_library/FunctionTask.h"
#include "core_library/HResultGuard.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIHiddenWindowService.h"
#include "core_library/YzIServices.h"
#include "core_library/YzITaskService.h"
#include "core_library/YzIWindowOrderManager.h"
#include "platform/utf16.h"

using namespace widget_access;
using widget_window::CompositionEnabled;
using widget_window::kMainWindow;

namespace {

constexpr char16_t kUpdateName[] = u"YzXmlWidgetWindow";
constexpr char16_t kLayoutTaskPrefix[] = u"YzXmlWidgetWindow.updateLayoutImpl.";
constexpr char16_t kWindowWidgetChangedAfter[] = u"XmlWidget.WindowWidgetChanged.After";
constexpr char16_t kResizeChildren[] = u"XmlWidget.ResizeChildren";
// How long a window widget shown for the first time takes to settle.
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

HandlePtr WindowHandle(HWND window) { return HandlePtr::Adopt(YziHandle::CreateWindow(window)); }

// Hands a child window over to the hidden window of the widget manager, so that it outlives
// the layout (or the window) that showed it.
void MoveUnderHiddenWindow(YzIWindow* child, YzIHandle* hidden) {
  child->BeginUpdate(kUpdateName);
  child->SetParent(hidden);
  child->EndUpdate(kUpdateName);
}

ComPtr<YzIHandle> HiddenWindowHandle() {
  ComPtr<YzIWidgetService> widgets = ServiceByName<YzIWidgetService>("WidgetService");
  UnknownPtr found;
  if (!widgets || FAILED(widgets->Find(u"HiddenWindow", found.Put())) || !found) return {};
  ComPtr<YzIWindow> window = found.As<YzIWindow>();
  ComPtr<YzIHandle> handle;
  if (!window || FAILED(window->GetHandle(handle.Put()))) return {};
  return handle;
}


void FireSizeChange(YzIEventService* events, const std::u16string& id, const RECT& rect) {
  auto parameters = YziStringDictionary::Create();
  if (!parameters) return;
  parameters->SetValue(u"id", id.c_str());
  parameters->SetValue(u"window-id", id.c_str());
  parameters->SetValue(u"timing", u"after");
  parameters->SetValue(u"event", u"SizeChange");
  parameters->SetValue(u"rect", tw::WideFormat(u"%d,%d,%d,%d", rect.left, rect.top, rect.right, rect.bottom).c_str());
  events->FireEvent(u"XmlWidget.WindowWidgetChanged", u"", parameters.Get(), false, false, nullptr);
}

// A window widget shown for the first time reports itself once it has settled.
void PostShownReport(YzITaskService* tasks, const std::u16string& shownId, bool clientInitialized) {
  tasks->CancelTask(kWindowWidgetChangedAfter);
  auto task = ComPtr<YzITask>::Adopt(MakeTask([shownId, clientInitialized] {
    auto events = ServiceByName<YzIEventService>("EventService");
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

void PostResizeChildren(YzITaskService* tasks, XmlWidgetWindow* window) {
  tasks->CancelTask(kResizeChildren);
  ComPtr<XmlWidgetWindow> owner(window);
  auto task = ComPtr<YzITask>::Adopt(MakeTask([owner] {
    auto events = ServiceByName<YzIEventService>("EventService");
    auto parameters = YziStringDictionary::Create();
    if (!events || !parameters) return;
    parameters->SetValue(u"id", owner->Name().c_str());
    parameters->SetValue(u"timing", u"after");
    ComPtr<YzIStringArray> results;
    events->FireEventNow(kResizeChildren, parameters.Get(), results.Put());
  }));
  if (task) tasks->PostTask(task.Get(), kResizeChildren, kYzTaskUiThread);
}

}  // namespace

// --- the widget build ---

HRESULT XmlWidgetWindow::BuildWindowWidget(LPCWSTR definition, LPCWSTR widgetId) {
  if (buildRunning) return S_FALSE;
  BuildFlag building;
  if (!definition) return E_INVALIDARG;
  return GuardHResult([&]() -> HRESULT {
    layoutName_ = definition;
    ComPtr<YzIWidgetService> widgets = ServiceByName<YzIWidgetService>("WidgetService");
    if (!widgets) return E_FAIL;
    UnknownPtr found;
    if (FAILED(widgets->Find2(u"XmlWidget", found.Put())) || !found) return E_FAIL;
    ComPtr<YzIWidgetFactory> factory = found.As<YzIWidgetFactory>();
    if (!factory) return E_FAIL;

    CarriedStates carried;
    if (layout_) carried.Record(layout_.Get(), input_.HoverChain(), true);

    layout_.Reset();
    if (manager_) manager_->GetDefinition(layoutName_.c_str(), layout_.Put());
    ComPtr<YzIXmlElement> root = StartNewLayout();

    if (!widgetId) {
      InstantiateWidgets(root.Get(), widgets.Get(), factory.Get());
    } else {
      InstantiateWidgets(FindElement(layout_.Get(), widgetId).Get(), widgets.Get(), factory.Get());
    }
    CollectWindowWidgets(root.Get(), widgets.Get());
    if (layout_) layout_->Reserved();

    CarriedStates::Set(layout_.Get(), carried.hold, kHold);
    CarriedStates::Set(layout_.Get(), carried.hover, kHover);
    CarriedStates::Set(layout_.Get(), carried.press, kPress);
    CarriedStates::Set(layout_.Get(), carried.focus, kFocus);
    ElementChain hover;
    for (const auto& id : carried.hoverChain) hover.push_back(FindElement(layout_.Get(), id));
    input_.SetHoverChain(std::move(hover));

    mainLayout_ = OwnBoolByName(root.Get(), u"mainwindow", false);
    // A fresh layout has the skin's empty title: the window's text goes in before it is drawn.
    if (mainLayout_) frame_.ShowCaptionTitle(frame_.WindowText());
    presentation_.ReadColours(root.Get());

    if (presentation_.Renderer()) {
      RECT client{};
      if (IsWindow(Window())) GetClientRect(Window(), &client);
      ArrangeLayout(layout_.Get(), client);
      if (IsWindowVisible(Window())) {
        if (!widgetId) {
          presentation_.Renderer()->Render(nullptr);
        } else if (ComPtr<YzIXmlElement> element = FindElement(layout_.Get(), widgetId)) {
          presentation_.Renderer()->Render(element.Get());
        }
      }
      if (mainLayout_ && !layoutEnabled_) presentation_.UpdateGlassMargins();
    }
    return S_OK;
  });
}

ComPtr<YzIXmlElement> XmlWidgetWindow::StartNewLayout() {
  ComPtr<YzIXmlElement> root = Root(layout_.Get());
  if (root) {
    root->SetText(kId, layoutName_.c_str());
    root->SetText(kTagName, u"layout");
  }
  previousWindowWidgets_ = windowWidgets_;
  windowWidgets_ = std::make_shared<WindowWidgetMap>();
  return root;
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

void XmlWidgetWindow::CollectWindowWidgets(YzIXmlElement* element, YzIWidgetService* widgets) {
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
  const int count = ChildCount(element);
  for (int i = 0; i < count; ++i) CollectWindowWidgets(Child(element, i).Get(), widgets);
}

// --- layout passes ---

void XmlWidgetWindow::RequestLayout(const std::u16string& id) {
  if (pendingLayout_.empty() || !pendingLayout_.front().empty()) {
    if (std::find(pendingLayout_.begin(), pendingLayout_.end(), id) != pendingLayout_.end()) return;
    if (layoutStopped_ || !layoutEnabled_) return;
    if (!IsWindow(Window()) || !presentation_.Renderer()) return;
    if (id.empty()) pendingLayout_.clear();
    pendingLayout_.push_back(id);
    if (ComPtr<YzITaskService> tasks = ServiceByName<YzITaskService>("TaskService")) {
      const std::u16string taskName = kLayoutTaskPrefix + name_;
      // Held before the queued pass is cancelled: that pass may hold the window's last reference
      // (a menu window that its owner already let go), and the window would go with it here.
      ComPtr<XmlWidgetWindow> self(this);
      tasks->CancelTask(taskName.c_str());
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
  bool runs = layoutEnabled_ && presentation_.Renderer() && IsWindow(Window()) && IsWindowVisible(Window());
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
  presentation_.Renderer()->Reset();
  std::vector<std::u16string> ids = pendingLayout_;
  pendingLayout_.clear();
  ReloadLayout(std::move(ids));
  presentation_.UpdateGlassMargins();
  if (!ArrangeWindowWidgets()) RedrawWindow(Window(), nullptr, nullptr, RDW_INVALIDATE);
  layingOut_ = false;
  HoldActiveFrame(false);
}

HRESULT XmlWidgetWindow::ReloadLayout(std::vector<std::u16string> ids) {
  return GuardHResult([&]() -> HRESULT {
    ComPtr<YzIWidgetService> widgets = ServiceByName<YzIWidgetService>("WidgetService");
    UnknownPtr found;
    if (!widgets || FAILED(widgets->Find2(u"XmlWidget", found.Put())) || !found) return E_FAIL;
    ComPtr<YzIWidgetFactory> factory = found.As<YzIWidgetFactory>();
    if (!factory || !manager_) return E_FAIL;

    CarriedStates carried;
    if (layout_) carried.Record(layout_.Get(), input_.HoverChain(), false);
    layout_.Reset();
    if (FAILED(manager_->GetDefinition(layoutName_.c_str(), layout_.Put())) || !layout_) return S_FALSE;
    ComPtr<YzIXmlElement> root = StartNewLayout();
    const bool whole = ids.empty() || ids.front().empty();
    if (whole) {
      InstantiateWidgets(root.Get(), widgets.Get(), factory.Get());
    } else {
      for (const auto& id : ids) InstantiateWidgets(FindElement(layout_.Get(), id).Get(), widgets.Get(), factory.Get());
    }
    CollectWindowWidgets(root.Get(), widgets.Get());
    layout_->Reserved();

    CarriedStates::Set(layout_.Get(), carried.hold, kHold);
    ElementChain hover;
    for (const auto& id : carried.hoverChain) {
      if (ComPtr<YzIXmlElement> e = FindElement(layout_.Get(), id)) {
        e->SetBool(kHover, true);
        hover.push_back(e);
      }
    }
    input_.SetHoverChain(std::move(hover));
    CarriedStates::Set(layout_.Get(), carried.press, kPress);
    CarriedStates::Set(layout_.Get(), carried.focus, kFocus);
    mainLayout_ = OwnBoolByName(root.Get(), u"mainwindow", false);
    // A fresh layout has the skin's empty title: the window's text goes in before it is drawn.
    if (mainLayout_) frame_.ShowCaptionTitle(frame_.WindowText());

    if (presentation_.Renderer() && IsWindow(Window())) {
      RECT client{};
      GetClientRect(Window(), &client);
      ArrangeLayout(layout_.Get(), client);
      presentation_.ApplyColours();
      if (whole) {
        presentation_.Renderer()->Render(nullptr);
      } else {
        for (const auto& id : ids) {
          if (ComPtr<YzIXmlElement> e = FindElement(layout_.Get(), id)) presentation_.Renderer()->Render(e.Get());
        }
      }
    }
    return S_OK;
  });
}

void XmlWidgetWindow::ArrangeLayout(YzIXmlDocument* document, const RECT& client) {
  if (!presentation_.Renderer()) return;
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
  presentation_.ApplyColours();
  presentation_.Renderer()->SetDocument(document, &client);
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
  ComPtr<YzITaskService> tasks = ServiceByName<YzITaskService>("TaskService");
  ComPtr<YzIEventService> events = ServiceByName<YzIEventService>("EventService");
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
    if (changed && events) FireSizeChange(events.Get(), id, rect);
    if (wasHidden && tasks) PostShownReport(tasks.Get(), id, initialized_);
    PostMessageW(child, kWindowWidgetPlaced, 0, 0);
    if (tasks) PostResizeChildren(tasks.Get(), this);
  }
  // Windows that left the layout wait under the hidden window for a later layout to show them.
  // Widgets may share one window (every tab's page widget holds the engine's one host window):
  // the window a widget of this layout shows stays, whichever of its widgets left.
  std::set<HWND> shown;
  for (YzIWindow* window : placed) shown.insert(GetHwndFromWindow(window));
  std::vector<ComPtr<YzIWindow>> leaving;
  for (YzIWindow* window : old) {
    if (!placed.count(window) && !shown.count(GetHwndFromWindow(window))) leaving.emplace_back(window);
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
  ComPtr<YzITaskService> tasks = ServiceByName<YzITaskService>("TaskService");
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

void XmlWidgetWindow::RegisterWindowOrder() {
  ComPtr<YzIXmlDocument> own = OwnDefinition();
  if (!own) return;
  const std::u16string order = OwnTextByName(Root(own.Get()).Get(), u"order");
  if (order.empty()) return;
  if (auto orders = PluginByName<YzIWindowOrderManager>("WindowOrderManager"))
    orders->AddWindow(WindowHandle(Window()).Get(), INT(std::strtol(tw::Utf16ToUtf8(order).c_str(), nullptr, 10)));
}

void XmlWidgetWindow::UnregisterWindowOrder() {
  ComPtr<YzIXmlDocument> own = OwnDefinition();
  if (!own || OwnTextByName(Root(own.Get()).Get(), u"order").empty()) return;
  if (auto orders = PluginByName<YzIWindowOrderManager>("WindowOrderManager"))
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
  if (auto service = ServiceByName<YzIHiddenWindowService>("HiddenWindowService")) {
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

