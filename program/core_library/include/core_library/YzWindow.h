// YzWindow: the core's window object, base of every widget window. It owns one native window
// (or is attached to a foreign one by subclassing), routes its messages through one shared
// window procedure to per-object handlers and its virtual WindowProc, and batches geometry and
// style changes: they are recorded and applied together, in one fixed order, when a named
// update ends (a change outside an update is its own update). Lives on the UI thread that owns
// its window; only the reference count is atomic.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "core_library/RefHolder.h"
#include "core_library/YzIWindow.h"
#include "platform/com/object.h"
#include "platform/kernel/thread_checker.h"
#include "platform/user.h"

class YzWindow : public tw::ComObject<YzWindow, YzIWindow> {
 public:
  using MessageHandler = std::function<LRESULT(HWND window, UINT message, WPARAM wParam, LPARAM lParam)>;

  // Window kinds of SetWindowKind and rectangle modes of GetRect and SetRect.
  static constexpr INT kKindFramed = 0;
  static constexpr INT kKindBorderedPopup = 16;
  static constexpr INT kKindPopup = 256;
  static constexpr INT kRectScreen = 0;
  static constexpr INT kRectParentEdges = 16;
  static constexpr INT kRectParentClient = 256;

  YzWindow() { uiThread_.Detach(); }
  YzWindow(const YzWindow&) = delete;
  YzWindow& operator=(const YzWindow&) = delete;

  STDMETHODIMP GetHandle(YzIHandle** handle) override;
  STDMETHODIMP IsVisible(bool* visible) override;
  STDMETHODIMP SetVisible(bool visible) override;
  STDMETHODIMP GetShowCommand(INT* command) override;
  STDMETHODIMP SetShowCommand(INT command) override;
  STDMETHODIMP GetParent(YzIHandle** parent) override;
  STDMETHODIMP SetParent(YzIHandle* parent) override;
  STDMETHODIMP SetFocus() override;
  STDMETHODIMP GetRect(RECT* rect, INT mode) override;
  STDMETHODIMP SetRect(const RECT* rect, INT mode) override;
  STDMETHODIMP GetClientScreenRect(RECT* rect) override;
  STDMETHODIMP SetGlassMargins(const RECT* margins) override;
  STDMETHODIMP GetMinSize(SIZE* size) override;
  STDMETHODIMP SetMinSize(SIZE size) override;
  STDMETHODIMP GetMaxSize(SIZE* size) override;
  STDMETHODIMP SetMaxSize(SIZE size) override;
  STDMETHODIMP GetSize(SIZE* size) override;
  STDMETHODIMP SetSize(SIZE size) override;
  STDMETHODIMP CalcPopupRect(const RECT* anchor, float anchorX, float anchorY, float popupX, float popupY,
                             bool adjust, RECT* out) override;
  STDMETHODIMP GetWindowKind(INT* kind) override;
  STDMETHODIMP SetWindowKind(INT kind) override;
  STDMETHODIMP SetTopmostNoActivate() override;
  STDMETHODIMP EnableDropShadow() override;
  STDMETHODIMP GetUserValue(INT* value) override;
  STDMETHODIMP SetUserValue(INT value) override;
  STDMETHODIMP BeginUpdate(LPCWSTR name) override;
  STDMETHODIMP EndUpdate(LPCWSTR name) override;
  STDMETHODIMP HoldActiveFrame(bool hold) override;
  STDMETHODIMP Close() override;
  STDMETHODIMP SetFullScreen(bool fullScreen) override;
  STDMETHODIMP IsFullScreen(bool* fullScreen) override;
  STDMETHODIMP SetMaximized(bool maximized) override;
  STDMETHODIMP IsMaximized(bool* maximized) override;
  STDMETHODIMP DisableDropShadow() override;

  ~YzWindow() override;
  // Creates a hidden window of style WS_OVERLAPPEDWINDOW|WS_CLIPSIBLINGS|WS_CLIPCHILDREN at
  // GetDefaultRect, of a class whose procedure is the shared one (registered on first use).
  virtual HWND Create(LPCWSTR className, LPCWSTR windowName, HWND parent);
  // The same with the caller's styles at (0, 0), 400 x 400, on a gray class background.
  virtual HWND CreateWithClass(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, HWND parent);
  // Attaches to a window made elsewhere; its procedure gets unhandled messages.
  virtual void Subclass(HWND window);
  virtual void Unsubclass();
  virtual void Destroy();
  // One handler per message; a second one replaces the first. A handler takes the message over.
  virtual void AddMessageHandler(UINT message, MessageHandler handler);
  virtual void FindMessageHandler(UINT message, MessageHandler* handler);
  virtual void RemoveMessageHandler(UINT message);
  virtual void ClearMessageHandlers();
  // Default processing: size limits while sizing, the no-activate and active-frame rules, the
  // desktop window manager, then the previous procedure.
  virtual LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
  virtual void GetDefaultRect(RECT* rect);

  HWND Window() const { return window_; }
  // How many holds keep the frame drawn active (HoldActiveFrame).
  int ActiveFrameHolds() const { return activeFrameHolds_; }

  // The procedure of every window of the object's classes and of subclassed windows.
  static LRESULT StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static void AttachToTable(YzWindow* object, HWND window);

 private:
  void LeaveTable();
  bool HasPendingChange() const;
  void ClearPending();
  template <class Record>
  HRESULT RecordChange(Record record);

  HWND window_ = nullptr;
  bool subclassed_ = false;
  WNDPROC previousProc_ = &DefWindowProcW;
  std::unordered_map<UINT, MessageHandler> handlers_;
  bool noActivate_ = false;
  int activeFrameHolds_ = 0;
  bool fullScreen_ = false;
  RECT savedRect_{};
  std::optional<INT> pendingShow_;
  std::optional<ComPtr<YzIHandle>> pendingParent_;
  std::optional<RECT> pendingRect_;
  std::optional<INT> pendingKind_;
  std::optional<bool> pendingTopmost_;
  std::optional<bool> pendingDropShadow_;
  DWORD kindStyle_ = 0xCF0000;
  std::u16string updateName_;
  INT userValue_ = 0;
  SIZE minSize_{0, 0};
  SIZE maxSize_{30000, 30000};
  SIZE size_{0, 0};
  std::optional<RECT> glassMargins_;  // {left, right, top, bottom} last passed, none yet
  // The UI thread, asserted on every interface call in the debug build. Detached at first: a
  // widget may be made before its window, so the thread of the first call owns it.
  tw::ThreadChecker uiThread_;
};
