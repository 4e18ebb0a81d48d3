// V2DummyWidget: the widget through which the core's layout places a window that old-interface
// code made (a plug-in's tool bar, panel or dock, an old browser's view). It never creates,
// subclasses or destroys the window; it records the layout's changes and applies them to the
// handle it was given when an update ends, as the core's window object does. UI thread; the
// count is atomic.
#pragma once

#include <optional>
#include <string>

#include "core_library/RefHolder.h"
#include "core_library/YzIWidget.h"
#include "core_library/YzIWindow.h"
#include "platform/com/object.h"
#include "platform/user.h"

class V2DummyWidget final : public tw::ComObject<V2DummyWidget, YzIWidget, YzIWindow> {
 public:
  V2DummyWidget() = default;
  V2DummyWidget(const V2DummyWidget&) = delete;
  V2DummyWidget& operator=(const V2DummyWidget&) = delete;

  void SetWindow(HWND window) { window_ = window; }
  void ClearWindow() { window_ = nullptr; }
  HWND Window() const { return window_; }

  // YzIWidget
  STDMETHODIMP BuildElement(YzIXmlElement* element, INT reserved) override;
  STDMETHODIMP GetElement(YzIXmlDocument** document) override;
  STDMETHODIMP ReservedLookup(IUnknown* input, IUnknown** output) override;

  // YzIWindow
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
  STDMETHODIMP CalcPopupRect(const RECT* anchor, float anchorX, float anchorY, float popupX, float popupY, bool adjust,
                             RECT* out) override;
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

  int HoldCount() const { return holdCount_; }

 private:
  friend ComObject;
  ~V2DummyWidget() override = default;

  // Records one change; outside an update the change is its own update.
  template <class Record>
  HRESULT RecordChange(Record record);
  bool HasPendingChange() const;
  void ClearPending();
  HWND ParentWindow() const;

  HWND window_ = nullptr;
  int holdCount_ = 0;
  bool fullScreen_ = false;
  RECT savedRect_{};
  bool maximized_ = false;
  std::optional<INT> pendingShow_;
  ComPtr<YzIHandle> pendingParent_;
  std::optional<RECT> pendingRect_;
  std::optional<INT> pendingKind_;
  std::optional<bool> pendingTopmost_;
  std::optional<bool> pendingDropShadow_;
  DWORD windowStyle_ = 0xCF0000;
  std::u16string updateName_;
  INT userValue_ = 0;
  SIZE minSize_{0, 0}, maxSize_{30000, 30000}, size_{0, 0};
  RECT glassMargins_{};
  bool noActivate_ = false;
};
