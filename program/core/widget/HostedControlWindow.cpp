/*
 * Puts a control's own window into the widget tree by registering a host widget for it under the
 * control's id, and takes that registration away again by the same id.
 */
#include "HostedControlWindow.h"

#include "ControlHostWidget.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIWidgetService.h"

std::u16string HostControlWindow(YzIControl* control, HWND parent) {
  if (!control) return {};
  auto parentHandle = ComPtr<YzIHandle>::Adopt(static_cast<YzIHandle*>(YziHandle::CreateWindow(parent)));
  ComPtr<YzIHandle> created;
  control->CreateControlWindow(parentHandle.Get(), created.Put());
  HANDLE window = nullptr;
  // A window that cannot be had becomes null, and the host is still registered with it.
  if (!created || FAILED(created->GetValue(&window))) window = nullptr;
  ComPtr<YzIString> id;
  if (FAILED(control->GetControlId(id.Put())) || !id) return {};
  LPCWSTR text = nullptr;
  const std::u16string widgetId = SUCCEEDED(id->GetBuffer(&text)) && text ? std::u16string(text) : std::u16string();
  if (widgetId.empty()) return {};
  tw::ComRef<ControlHostWidget> host = ControlHostWidget::Make();
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  if (!host || !widgets) return widgetId;
  // The handle is set before registration, so whoever finds the host under the id finds it filled
  // in.
  host->SetWindowHandle(static_cast<HWND>(window));
  widgets->Register(widgetId.c_str(), static_cast<YzIWidget*>(host.Get()));
  return widgetId;
}

bool UnhostControlWindow(const std::u16string& widgetId) {
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  // The lookup decides the result; what Unregister returns is not looked at.
  UnknownPtr host;
  if (widgetId.empty() || !widgets || FAILED(widgets->Find(widgetId.c_str(), host.Put())) || !host) return false;
  widgets->Unregister(widgetId.c_str());
  return true;
}
