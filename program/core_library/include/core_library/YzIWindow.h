// The window interface that WidgetService and the widget system hand out for a widget window.
// UI thread of the window only.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzIWindow : public IUnknown {
 public:
  STDMETHOD(GetHandle)(YzIHandle** handle) = 0;
  STDMETHOD(IsVisible)(bool* visible) = 0;
  STDMETHOD(SetVisible)(bool visible) = 0;
  STDMETHOD(GetShowCommand)(INT* command) = 0;
  STDMETHOD(SetShowCommand)(INT command) = 0;
  STDMETHOD(GetParent)(YzIHandle** parent) = 0;
  STDMETHOD(SetParent)(YzIHandle* parent) = 0;
  STDMETHOD(SetFocus)() = 0;
  STDMETHOD(GetRect)(RECT* rect, INT mode) = 0;
  STDMETHOD(SetRect)(const RECT* rect, INT mode) = 0;
  STDMETHOD(GetClientScreenRect)(RECT* rect) = 0;
  STDMETHOD(SetGlassMargins)(const RECT* margins) = 0;
  STDMETHOD(GetMinSize)(SIZE* size) = 0;
  STDMETHOD(SetMinSize)(SIZE size) = 0;
  STDMETHOD(GetMaxSize)(SIZE* size) = 0;
  STDMETHOD(SetMaxSize)(SIZE size) = 0;
  STDMETHOD(GetSize)(SIZE* size) = 0;
  STDMETHOD(SetSize)(SIZE size) = 0;
  STDMETHOD(CalcPopupRect)(const RECT* anchor, float anchorX, float anchorY, float popupX, float popupY, bool adjust,
                           RECT* out) = 0;
  STDMETHOD(GetWindowKind)(INT* kind) = 0;
  STDMETHOD(SetWindowKind)(INT kind) = 0;
  STDMETHOD(SetTopmostNoActivate)() = 0;
  STDMETHOD(EnableDropShadow)() = 0;
  STDMETHOD(GetUserValue)(INT* value) = 0;
  STDMETHOD(SetUserValue)(INT value) = 0;
  STDMETHOD(BeginUpdate)(LPCWSTR name) = 0;
  STDMETHOD(EndUpdate)(LPCWSTR name) = 0;
  STDMETHOD(HoldActiveFrame)(bool hold) = 0;
  STDMETHOD(Close)() = 0;
  STDMETHOD(SetFullScreen)(bool fullScreen) = 0;
  STDMETHOD(IsFullScreen)(bool* fullScreen) = 0;
  STDMETHOD(SetMaximized)(bool maximized) = 0;
  STDMETHOD(IsMaximized)(bool* maximized) = 0;
  STDMETHOD(DisableDropShadow)() = 0;
};
TW_DECLARE_INTERFACE_ID(YzIWindow, "808D6E10-C4DE-452C-90A5-50A5B29C37C3")
