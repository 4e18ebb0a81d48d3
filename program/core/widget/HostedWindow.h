// The widget and window parts of an object through which the widget tree places a window that
// somebody else made (a plug-in module's control, an old-interface tool bar, a native control).
// They never create, subclass or destroy the window: the window part records the layout's
// changes and applies them to the handle it was given when an update ends, as the core's window
// object does; a setter called outside an update is an update of its own, under the name the
// owner gives. Both parts are bases of one COM object (see platform/com/object.h), which gives
// them their count; the object names its own update (OwnUpdateName). UI thread.
#pragma once

#include <optional>
#include <string>

#include "core_library/RefHolder.h"
#include "core_library/YzIWidget.h"
#include "core_library/YzIWindow.h"
#include "platform/user.h"

// A widget that builds nothing: its construction is an empty document.
class HostedWidgetElement : public YzIWidget {
 public:
  using ComInterface = YzIWidget;
  STDMETHODIMP BuildElement(YzIXmlElement* element, INT reserved) override;
  STDMETHODIMP GetElement(YzIXmlDocument** document) override;
  STDMETHODIMP ReservedLookup(IUnknown* input, IUnknown** output) override;

 protected:
  HostedWidgetElement() = default;
  ~HostedWidgetElement() = default;
};

class HostedWindow : public YzIWindow {
 public:
  using ComInterface = YzIWindow;
  HostedWindow(const HostedWindow&) = delete;
  HostedWindow& operator=(const HostedWindow&) = delete;

  void SetWindow(HWND window) { window_ = window; }
  void ClearWindow() { window_ = nullptr; }
  HWND Window() const { return window_; }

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
  // The owner of the window procedure keeps frames active; a host does not own it.
  STDMETHODIMP HoldActiveFrame(bool hold) override;
  // Posts "V2DummyWidget.Close", which sends WM_CLOSE without waiting; S_FALSE without a window.
  STDMETHODIMP Close() override;
  STDMETHODIMP SetFullScreen(bool fullScreen) override;
  STDMETHODIMP IsFullScreen(bool* fullScreen) override;
  STDMETHODIMP SetMaximized(bool maximized) override;
  STDMETHODIMP IsMaximized(bool* maximized) override;
  STDMETHODIMP DisableDropShadow() override;

 protected:
  HostedWindow() = default;
  ~HostedWindow() = default;
  // The name of the update a setter opens and closes for itself outside one.
  virtual const char16_t* OwnUpdateName() const = 0;

 private:
  // Records one change; outside an update the change is its own update.
  template <class Record>
  HRESULT RecordChange(Record record);
  bool HasPendingChange() const;
  void ClearPending();
  HWND ParentWindow() const;

  HWND window_ = nullptr;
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
