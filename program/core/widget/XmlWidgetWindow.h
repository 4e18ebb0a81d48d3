// XmlWidgetWindow: the top-level window of one widget tree ("MainWindow", the popup menus'
// windows, dialogs built from widget definitions). It owns its native window through YzWindow,
// the layout document, the back buffer and the render target that draws into it, and turns the
// window's messages into layout passes, redraws and named events. Made and registered in
// WidgetService by XmlWidgetWindowFactory. Lives on the UI thread that created it; only the
// reference count (shared by every face) is atomic.
//
// The window's code is spread over files by concern: XmlWidgetWindow.cpp (construction, the
// widget build, layout passes, window widgets, closing and destruction), ...Input.cpp (pointer,
// wheel and key dispatch), ...Mouse.cpp (the mouse message handlers before the dispatch),
// ...DragDrop.cpp (drag stages as element events), ...Presentation.cpp (back buffer, glass,
// tooltip, system menu, drag image, temporary folder),
// ...Listeners.cpp (the window's event listeners) and ...Handlers.cpp (frame, activation,
// painting and the other window messages).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "WidgetDataObject.h"
#include "WidgetDropSource.h"
#include "WidgetDropTarget.h"
#include "WindowShadow.h"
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

// The off-screen surface of a window: a 32-bit top-down DIB section in a memory DC that comes
// from a small process-wide cache. Sizes are rounded up to the next step of 512 pixels so that
// ordinary resizing keeps the surface. Owned by its window, UI thread.
class WidgetBackBuffer {
 public:
  static constexpr int kStep = 512;
  // (value with the low 9 bits cleared) + 512: 0..511 give 512, 512..1023 give 1024.
  static int RoundedSize(int value) { return (value & ~(kStep - 1)) + kStep; }

  WidgetBackBuffer() = default;
  WidgetBackBuffer(const WidgetBackBuffer&) = delete;
  WidgetBackBuffer& operator=(const WidgetBackBuffer&) = delete;
  ~WidgetBackBuffer() { Release(); }

  // A new surface of width x height; false (and no bitmap) when the DIB section fails.
  bool Create(int width, int height);
  // Deselects and deletes the bitmap and gives the DC back to the cache.
  void Release();

  HDC Dc() const { return dc_; }
  HBITMAP Bitmap() const { return bitmap_; }
  const DWORD* Bits() const { return static_cast<const DWORD*>(bits_); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Exists() const { return dc_ != nullptr; }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  void* bits_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

using WindowWidgetMap = std::map<std::u16string, ComPtr<YzIWindow>>;
using ElementChain = std::vector<ComPtr<YzIXmlElement>>;

class XmlWidgetWindow : public YzWindow, public YzIWidget, public YzIXmlWidgetWindow, private WidgetDragHost {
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

  // The elements under a client point, innermost first; and of them those that take mouse
  // events (the mouse chain).
  ElementChain ElementsAt(int x, int y) const;
  ElementChain CollectMouseChain(int x, int y) const;

  // Input (the dispatch of pointer, wheel and key messages to the elements' named events).
  LRESULT DispatchMouseEvent(HWND window, UINT message, WPARAM wParam, int x, int y);
  LRESULT DispatchMouseWheel(HWND window, UINT message, WPARAM wParam, int x, int y);
  LRESULT DispatchKeyEvent(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  bool FireMouseEvent(YzIXmlElement* element, const std::u16string& windowName, HWND window, UINT message, int x,
                      int y);
  bool FireWheelEvent(YzIXmlElement* element, const std::u16string& windowName, HWND window, WPARAM wParam, int x,
                      int y);
  bool FireKeyEvent(YzIXmlElement* element, const std::u16string& windowName, HWND window, UINT message, UINT key,
                    bool shift, bool ctrl, bool alt);
  static void FillPointerParams(YzIStringDictionary* parameters, const std::u16string& eventType,
                                const std::u16string& elementId, const std::u16string& windowName, HWND window,
                                int x, int y);

  // Presentation.
  void EnsureBackBuffer(int width, int height);
  void BlitBackBuffer(HDC dc, POINT point);
  void PresentFrame();
  void RedrawContent();
  // Puts the text into the caption's title element of the skin, when it has one; whether that
  // changed it.
  bool ShowCaptionTitle(const std::u16string& title);
  std::u16string WindowText() const;
  void RedrawActiveState();
  void UpdateGlassMargins();
  void ClearGlassBands();
  void ShowTooltip(const std::u16string& text);
  UINT ShowSystemMenu(int x, int y);
  // The drag bitmap (the caller owns it) with its size; none when the main window or a
  // service is missing.
  struct DragImage {
    HBITMAP bitmap = nullptr;
    SIZE size{0, 0};
  };
  int BuildDragImage(DragImage* image, RECT* sourceRect, SIZE* iconSize, const std::u16string& iconSource,
                     const std::u16string& text);
  std::u16string GetTemporaryFolder();

  // Drag and drop (XmlWidgetWindowDragDrop.cpp): the drag stages as events of the elements.
  bool NotifyDragSource(YzIXmlElement* element, const std::u16string& windowName, HWND window, UINT code, int x, int y,
                        const std::u16string& sourceId, const WidgetDragTexts& texts,
                        const std::u16string& direction) override;
  void NotifyDropTarget(HWND window, UINT code, int reserved, int x, int y, const WidgetDragTexts& texts,
                        const std::u16string& direction) override;
  void QueryDropEffect(HWND window, int x, int y, const WidgetDragTexts& texts, DWORD* effect) override;

  // Read by the tests and by the other parts of the widget system.
  const std::u16string& Name() const { return name_; }
  YzIXmlDocument* Layout() const { return layout_.Get(); }
  YzIDrawCommandRenderer* Renderer() const { return renderer_.Get(); }
  const WidgetBackBuffer& BackBuffer() const { return backBuffer_; }
  const std::vector<std::u16string>& PendingLayout() const { return pendingLayout_; }
  const WindowWidgetMap& WindowWidgets() const { return *windowWidgets_; }
  bool LayoutEnabled() const { return layoutEnabled_; }
  bool Initialized() const { return initialized_; }
  DWORD BackgroundColor() const { return backgroundColor_; }
  DWORD TextColor() const { return textColor_; }
  const ElementChain& HoverChain() const { return hoverChain_; }
  const RECT& GlassMargins() const { return glassMarginsSet_; }
  HWND Tooltip() const { return tooltip_; }

  // The window object behind a widget face that answers the window identity; null otherwise.
  static XmlWidgetWindow* FromUnknown(IUnknown* object);

 protected:
  ~XmlWidgetWindow() override;

 private:
  using Handler = LRESULT (XmlWidgetWindow::*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void AddHandler(UINT message, Handler handler);
  void SubscribeListeners();
  // Subscribes one listener of the window through eventSubscriptions_.
  void Listen(const char16_t* eventId, HRESULT (XmlWidgetWindow::*listener)(LPCWSTR eventId, YzIEvent* event));
  // The default processing of every handler: YzWindow's.
  LRESULT Default(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return YzWindow::WindowProc(window, message, wParam, lParam, nullptr);
  }

  // The window's own definition from the manager; null without one.
  ComPtr<YzIXmlDocument> OwnDefinition() const;
  void InstantiateWidgets(YzIXmlElement* element, YzIWidgetService* widgets, YzIWidgetFactory* factory);
  void CollectWindowWidgets(YzIXmlElement* element, YzIWidgetService* widgets, YzIWidgetFactory* factory);
  void ReadColours(YzIXmlElement* root);
  void HandOverWindowWidgets();
  void UnregisterWindowOrder();
  // Renders what the listeners of one mouse dispatch asked to redraw, then presents it.
  void RenderDirtyIds(const std::vector<std::u16string>& dirty);

  // --- message handlers: layout and life cycle (XmlWidgetWindow.cpp) ---
  LRESULT OnCreate(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnEnterSizeMove(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnSizing(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnDestroy(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // --- input (XmlWidgetWindowInput.cpp) ---
  LRESULT OnMouseLeave(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMouseButton(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMouseWheel(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnNcRButtonDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnKeyDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // --- mouse messages before the dispatch: drag start, tooltips, capture (XmlWidgetWindowMouse.cpp) ---
  LRESULT OnMouseMove(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMouseHover(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnLButtonDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnLButtonUp(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnRButtonDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnNcMouseMove(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // The window's OLE drag and drop: its drop source and target are made at construction, the
  // target registered once the window exists and revoked at WM_DESTROY.
  void CreateDragDropObjects();
  void RegisterDropTarget();
  void RevokeDropTarget();
  void ReleaseDragDropObjects();
  void HideTooltip();
  bool ShowTooltipAt(POINT client, bool show);
  bool GetTooltipTime(POINT client, UINT* milliseconds);
  // The drag of the element under the press point, posted as the task that runs DoDragDrop;
  // E_FAIL without TaskService, S_FALSE when no element there carries drag data.
  HRESULT StartDrag(POINT point);
  void RunDragTask(const std::u16string& effectText);

  // WidgetDragHost, for the window's drop source, drop target and data objects.
  HWND DragWindowHandle() override { return Window(); }
  std::u16string DragTemporaryFolder() override { return GetTemporaryFolder(); }
  WidgetDataObject* CurrentDragDataObject() override { return dragDataObject_.Get(); }
  ComPtr<YzIXmlElement> FindDragElement(const std::u16string& id) override;

  // --- frame, activation, painting and the other window messages (XmlWidgetWindowHandlers.cpp) ---
  LRESULT OnWindowPosChanging(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnWindowPosChanged(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMove(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnSize(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnExitSizeMove(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnGetMinMaxInfo(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnNcActivate(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnSetText(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnNcPaint(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnActivateApp(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnActiveLook(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnActivate(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnNcLButtonDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnNcLButtonUp(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnNcRButtonUp(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnSysCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnInitMenuPopup(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnPaint(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnEraseBackground(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnSetCursor(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnNcHitTest(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnNcCalcSize(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnClose(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnKillFocus(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnCopyData(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnSysColorChange(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnShowWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnPointerUpdate(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnDwmCompositionChanged(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnQueryEndSession(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnPowerBroadcast(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // The thread hook "YzXmlWidgetWindow.WM_SYSCOMMAND": sees WM_SYSCOMMAND as the loop takes
  // it from the queue.
  void OnSysCommandHook(MSG message, bool* swallow);
  // The caption check, run every second from "Client.Initialized" on.
  void CheckCaption();
  // The drop-shadow window of "MainWindow", made once the window exists.
  void CreateShadowWindow();
  // The system menu at its default place; a second click on the title icon while it is open
  // (no command, no key, the pointer still, within the double-click time) closes the window.
  void ShowSystemMenuClosingOnSecondClick();
  // Maximises or restores with the window's own WM_SIZE and a full redraw; answers 0.
  LRESULT MaximizeOrRestore(bool maximize);
  // Gives the caption widgets their active or inactive look.
  void UpdateCaptionState(bool active, bool maximized);
  // "open:" of WM_COPYDATA: the addresses are opened, in front or behind the foreground window
  // as the setting says; 2 when the window was brought to the front, else 1.
  LRESULT OpenHandedOverAddresses(const std::u16string& uris);

  // --- event listeners (XmlWidgetWindowListeners.cpp, XmlWidgetWindowHandlers.cpp) ---
  HRESULT OnCloseEvent(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnClosingEvent(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnUpdateEvent(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnUpdateNowEvent(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnRedrawEvent(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnComboDropEvent(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnShowMenuEvent(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnMenuHideEvent(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnClientInitializeEvent(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnClientInitializedEvent(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnClientFinalizeEvent(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnShowSystemMenuEvent(LPCWSTR eventId, YzIEvent* event);

  // Fields, in the order the window's parts rely on them.
  // Counted, so that a window WidgetService still holds never reaches a manager that is gone.
  ComPtr<YzIXmlWidgetManager> manager_;
  std::u16string name_;
  std::u16string layoutName_;
  bool layingOut_ = false;
  DWORD backgroundColor_ = 0;
  DWORD textColor_ = 0;
  bool mainLayout_ = false;
  bool paintSuspended_ = false;
  bool ncActivateSuppressed_ = false;
  bool stayInBackground_ = false;
  HWND previousForeground_ = nullptr;
  ComPtr<EventSubscriptions> eventSubscriptions_;
  bool liveResize_ = false;
  bool layoutEnabled_ = false;
  bool initialized_ = false;
  bool restoreFlag_ = false;
  ComPtr<YzIXmlDocument> layout_;
  ElementChain hoverChain_;
  ElementChain dragChain_;
  ElementChain pressChain_;
  ElementChain captureChain_;
  bool dragArmed_ = false;
  POINT dragStart_{0, 0};
  POINT lastMousePoint_{-1, -1};
  std::shared_ptr<WindowWidgetMap> windowWidgets_;
  std::shared_ptr<WindowWidgetMap> previousWindowWidgets_;
  WidgetBackBuffer backBuffer_;
  ComPtr<YzIDrawCommandRenderer> renderer_;
  std::u16string popupName_;
  std::vector<std::u16string> pendingLayout_;
  bool layoutStopped_ = false;
  ComPtr<WindowShadow> shadow_;      // the drop-shadow window of "MainWindow"
  ComPtr<WidgetDropSource> dropSource_;      // OLE drop source of drags that start here
  ComPtr<WidgetDropTarget> dropTarget_;      // OLE drop target registered for the window
  ComPtr<WidgetDataObject> dragDataObject_;  // while the window's own drag runs
  HWND tooltip_ = nullptr;
  std::u16string tooltipText_;
  RECT glassMarginsSet_{0, 0, 0, 0};  // left, top, right, bottom last given to SetGlassMargins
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
