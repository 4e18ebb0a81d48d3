// The built-in plug-in "FullScreenAddressBar": the factory of the full-screen tool bar's address
// field, an edit control wrapped as a widget and configured by named properties. Every change,
// key and focus loss is reported as "FullScreenAddressbarWidget.Change", whose listeners may
// veto property changes. UI thread; each widget owns its edit control through its window base.
#pragma once

#include <string>

#include "core_library/RefHolder.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzIWidget.h"
#include "core_library/YzIWidgetFactory.h"
#include "core_library/YzIWidgetProperties.h"
#include "core_library/YzWindow.h"
#include "platform/com/object.h"

namespace tab {

class FullScreenAddressBarWidget final : public YzWindow,
                                         public YzIWidget,
                                         public YzIWidgetTemplate,
                                         public YzIWidgetProperties {
 public:
  explicit FullScreenAddressBarWidget(std::u16string id);
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return YzWindow::AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return YzWindow::Release(); }

  STDMETHODIMP BuildElement(YzIXmlElement* element, INT reserved) override;
  STDMETHODIMP GetElement(YzIXmlDocument** document) override;
  STDMETHODIMP ReservedLookup(IUnknown* input, IUnknown** output) override;
  // The element's properties: the known ones are copied and applied; always E_NOTIMPL, so
  // that the widget layer goes on with the element itself.
  STDMETHODIMP CreateDefinition(YzIStringDictionary* properties) override;

  STDMETHODIMP ApplyProperties() override;
  STDMETHODIMP SetPropertyValue(LPCWSTR name, LPCWSTR value) override;
  STDMETHODIMP GetPropertyValue(LPCWSTR name, YzIString** value) override;
  STDMETHODIMP EraseProperty(LPCWSTR name) override;
  STDMETHODIMP GetPropertyNames(YzIStringArray** names, YzIStringArray** values) override;

 protected:
  // The edit control's messages: selection on focus and clicks, and the text reports.
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;

 private:
  ~FullScreenAddressBarWidget() override;
  void CreateEdit();
  void InstallHandlers();
  // Fires the change event; E_ABORT when a listener answered "canceled".
  HRESULT FireAddressBarChange(LPCWSTR event, LPCWSTR key, const std::u16string* value);
  void ReportText(LPCWSTR event);
  std::u16string Property(LPCWSTR name, bool* present = nullptr) const;
  bool BoolProperty(LPCWSTR name, bool fallback, bool* present = nullptr) const;
  void SelectAll();

  std::u16string id_;
  ComPtr<YzIStringDictionary> properties_;
  bool captured_ = false;
  UINT lastKey_ = 0;
};

class FullScreenAddressBarFactory final : public tw::ComObject<FullScreenAddressBarFactory, YzIWidgetFactory> {
 public:
  // E_INVALIDARG unless the name is exactly "FullScreenAddressBarWidgetFactory".
  STDMETHODIMP CreateWidget(LPCWSTR id, LPCWSTR name, YzIWidget** widget) override;
};

class FullScreenAddressBar final : public tw::ComObject<FullScreenAddressBar, YzIPlugin> {
 public:
  static ComPtr<FullScreenAddressBar> Create();
  STDMETHODIMP GetGUID(YzIString** guid) override;
  STDMETHODIMP GetVersion(YzIString** version) override;

 private:
  friend ComObject;
  FullScreenAddressBar();
};

}  // namespace tab
