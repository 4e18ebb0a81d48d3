// XmlWidgetWindow: the top-level window of one widget tree ("MainWindow", the popup menus'
// windows, dialogs built from widget definitions). It owns its native window through YzWindow
// and the layout document, builds the widget tree and runs the layout passes, places the
// window widgets, and routes the window's messages and events to the parts it owns:
//   WidgetWindowInput         pointer, wheel and key dispatch to the elements' named events
//   WidgetWindowDragDrop      the window's OLE drag and drop and the drag stages as events
//   WidgetWindowPresentation  the back buffer, its render target, painting, glass, tooltip
//   WidgetWindowFrame         the self-drawn frame: hit tests, caption, system menu and
//                             commands, sizing with the outline and the drop shadow
// The window's own code: XmlWidgetWindow.cpp (construction, faces, closing and destruction),
// ...Layout.cpp (the widget build, layout passes, window widgets), ...Listeners.cpp (its event
// listeners) and ...Handlers.cpp (closing, the hand-over from another process, colours,
// composition, the session's end and the resume). Made and registered in WidgetService by
// XmlWidgetWindowFactory. Lives on the UI thread that created it; only the reference count
// (shared by every face) is atomic.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "WidgetWindowDragDrop.h"
#include "WidgetWindowFrame.h"
#include "WidgetWindowInput.h"
#include "WidgetWindowPresentation.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIDrawCommandRenderer.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIWidget.h"
#include "core_library/YzIWidgetFactory.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/YzIXml.h"
#include "core_library/YzIXmlWidgetManager.h"
#include "core_library/YzIXmlWidgetWindow.h"
#include "core_library/YzWindow.h"
#include "platform/gdi.h"
#include "platform/user.h"

// The identity under which a widget window answers with its widget face; the factory and the
// core's own code recognise their windows by it.
inline constexpr IID kXmlWidgetWindowIdentity = tw::GuidFromText("12C1E9F0-00BE-4BE2-8D75-BE8575F07F53");

// Window messages of the widget window's own (posted to itself or to its window widgets).
inline constexpr UINT kWidgetMouseEnter = 0x8000;      // a pointer entered an element
inline constexpr UINT kWidgetMouseLeave = 0x8001;      // a pointer left an element
inline constexpr UINT kWidgetActiveLook = 0x8011;      // WM_APP + 0x11: the active look settles
inline constexpr UINT kWindowWidgetPlaced = 0x84B1;    // WM_APP + 0x4B1, to a placed child window

// The main window's caption check, repeated every second from "Client.Initialized" on.
inline constexpr char16_t kCaptionCheckTask[] = u"YzXmlWidgetWindow.UICehck.Timer";

using WindowWidgetMap = std::map<std::u16string, ComPtr<YzIWindow>>;

class XmlWidgetWindow : public YzWindow, public YzIWidget, public YzIXmlWidgetWindow {
 public:
  // Creates the native window and everything the window needs at once; the count starts at 1.
  XmlWidgetWindow(YzIXmlWidgetManager* manager, std::u16string name);
  XmlWidgetWindow(const XmlWidgetWindow&) = delete;
  XmlWidgetWindow& operator=(const XmlWidgetWindow&) = delete;

  // IUnknown of every face: one count.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return YzWindow::AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return YzWindow::Release(); }

  // YzIWidget
  STDMETHODIMP BuildElement(YzIXmlElement* element, INT reserved) override;
  STDMETHODIMP GetElement(YzIXmlDocument** document) override;
  STDMETHODIMP ReservedLookup(IUnknown* input, IUnknown** output) override;

  // YzIXmlWidgetWindow
  STDMETHODIMP GetRenderer(YzIDrawCommandRenderer** renderer) override;
  STDMETHODIMP SuspendPaint(bool suspend) override;
  STDMETHODIMP SuppressNcActivate(bool suppress) override;

  // YzWindow
  STDMETHODIMP Close() override;
  void GetDefaultRect(RECT* rect) override;

  // The builder face: builds the widget tree from the definition (a widget id rebuilds only
  // that element). S_FALSE, doing nothing, while any window of the process is building;
  // E_FAIL without WidgetService or its "XmlWidget" factory.
  HRESULT BuildWindowWidget(LPCWSTR definition, LPCWSTR widgetId);

  // Layout passes.
  void RequestLayout(const std::u16string& id);
  void UpdateLayoutNow();
  HRESULT ReloadLayout(std::vector<std::u16string> ids);
  void ArrangeLayout(YzIXmlDocument* document, const RECT& client);
  bool ArrangeWindowWidgets();
  void CancelWindowTasks();
  void AdoptHiddenWindow(HWND mainWindow);
  void ReleaseHiddenWindows();

  // What the owner of the window keeps when Windows ends the session: run once the window has
  // closed for it, since Windows may end the process before the owner's own finish.
  void SetSessionEndSave(std::function<void()> save) { sessionEndSave_ = std::move(save); }

  // The parts of the window.
  WidgetWindowInput& Input() { return input_; }
  WidgetWindowDragDrop& DragDrop() { return dragDrop_; }
  WidgetWindowPresentation& Presentation() { return presentation_; }
  WidgetWindowFrame& Frame() { return frame_; }

  // Read by the parts, by the tests and by the other parts of the widget system.
  const std::u16string& Name() const { return name_; }
  YzIXmlWidgetManager* Manager() const { return manager_.Get(); }
  YzIXmlDocument* Layout() const { return layout_.Get(); }
  const std::vector<std::u16string>& PendingLayout() const { return pendingLayout_; }
  const WindowWidgetMap& WindowWidgets() const { return *windowWidgets_; }
  bool LayoutEnabled() const { return layoutEnabled_; }
  bool Initialized() const { return initialized_; }
  // Whether the layout's root sets "mainwindow": the window draws its own frame.
  bool MainLayout() const { return mainLayout_; }

  // The default processing of every handler: YzWindow's.
  LRESULT Default(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return YzWindow::WindowProc(window, message, wParam, lParam, nullptr);
  }

  // The window object behind a widget face that answers the window identity; null otherwise.
  static XmlWidgetWindow* FromUnknown(IUnknown* object);

 protected:
  ~XmlWidgetWindow() override;

 private:
  // Routes the message to a handler of the window or of one of its parts; a window procedure
  // lets no exception through.
  template <class Owner>
  void AddHandler(UINT message, Owner* owner, LRESULT (Owner::*handler)(HWND, UINT, WPARAM, LPARAM));
  void AddHandlers();
  void SubscribeListeners();
  // Subscribes one listener of the window or of a part through eventSubscriptions_.
  template <class Owner>
  void Listen(const char16_t* eventId, Owner* owner, HRESULT (Owner::*listener)(LPCWSTR eventId, YzIEvent* event));

  // The window's own definition from the manager; null without one.
  ComPtr<YzIXmlDocument> OwnDefinition() const;
  // A layout fresh from its definition: the root named after it, the window widgets collected
  // anew (those of the last layout kept for the placing pass); the root.
  ComPtr<YzIXmlElement> StartNewLayout();
  void InstantiateWidgets(YzIXmlElement* element, YzIWidgetService* widgets, YzIWidgetFactory* factory);
  void CollectWindowWidgets(YzIXmlElement* element, YzIWidgetService* widgets);
  void HandOverWindowWidgets();
  // A definition with an "order" puts the window into WindowOrderManager's order.
  void RegisterWindowOrder();
  void UnregisterWindowOrder();

  // --- message handlers: life cycle (XmlWidgetWindow.cpp) ---
  LRESULT OnCreate(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnEnterSizeMove(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnExitSizeMove(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnSizing(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnDestroy(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // --- closing, hand-over, colours, the session's end, the resume (XmlWidgetWindowHandlers.cpp) ---
  LRESULT OnClose(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnKillFocus(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnCopyData(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnSysColorChange(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnDwmCompositionChanged(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnQueryEndSession(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnPowerBroadcast(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // "open:" of WM_COPYDATA: the addresses are opened, in front or behind the foreground window
  // as the setting says; 2 when the window was brought to the front, else 1.
  LRESULT OpenHandedOverAddresses(const std::u16string& uris);

  // --- event listeners (XmlWidgetWindowListeners.cpp, XmlWidgetWindowHandlers.cpp) ---
  HRESULT OnCloseEvent(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnClosingEvent(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnUpdateEvent(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnUpdateNowEvent(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnClientInitializeEvent(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnClientInitializedEvent(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnClientFinalizeEvent(LPCWSTR eventId, YzIEvent* event);

  // Fields, in the order the window's parts rely on them.
  // Counted, so that a window WidgetService still holds never reaches a manager that is gone.
  ComPtr<YzIXmlWidgetManager> manager_;
  std::u16string name_;
  std::u16string layoutName_;
  bool layingOut_ = false;
  bool mainLayout_ = false;
  ComPtr<EventSubscriptions> eventSubscriptions_;
  bool liveResize_ = false;
  bool layoutEnabled_ = false;
  bool initialized_ = false;
  ComPtr<YzIXmlDocument> layout_;
  std::shared_ptr<WindowWidgetMap> windowWidgets_;
  std::shared_ptr<WindowWidgetMap> previousWindowWidgets_;
  std::vector<std::u16string> pendingLayout_;
  bool layoutStopped_ = false;
  std::function<void()> sessionEndSave_;
  // The parts, made before the native window exists and destroyed after it.
  WidgetWindowPresentation presentation_;
  WidgetWindowInput input_;
  WidgetWindowDragDrop dragDrop_;
  WidgetWindowFrame frame_;
};

// The window factory "XmlWidgetWindow": makes a widget window for a name (or rebuilds the one
// WidgetService has under it) and registers it there.
class XmlWidgetWindowFactory final : public tw::ComObject<XmlWidgetWindowFactory, YzIWidgetFactory> {
 public:
  explicit XmlWidgetWindowFactory(YzIXmlWidgetManager* manager) : manager_(manager) {}
  // context: the window name; name: the definition to build it from.
  STDMETHODIMP CreateWidget(LPCWSTR context, LPCWSTR name, YzIWidget** widget) override;

 private:
  ~XmlWidgetWindowFactory() override = default;
  ComPtr<YzIXmlWidgetManager> manager_;
};
