// The built-in plug-in "EditWidget": registers the factory "EditWidgetFactory", which makes a
// text box for every widget element that names it. Each edit widget is an EDIT control taken
// over by the core window object, configured by a small property store and announcing Enter,
// Escape and property changes as "EditWidget.Change", whose listeners may veto the changes.
// UI thread only; each widget owns its control through its window base and its property store.
#pragma once

#include <string>

#include "core_library/RefHolder.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzIWidget.h"
#include "core_library/YzIWidgetFactory.h"
#include "core_library/YzIWidgetProperties.h"
#include "core_library/YzWindow.h"
#include "platform/com/object.h"
#include "platform/gdi/absent.h"

namespace toolbar {

class EditWidget final : public YzWindow, public YzIWidget, public YzIWidgetTemplate, public YzIWidgetProperties {
 public:
  explicit EditWidget(std::u16string id);
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return YzWindow::AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return YzWindow::Release(); }

  STDMETHODIMP BuildElement(YzIXmlElement* element, INT reserved) override;
  STDMETHODIMP GetElement(YzIXmlDocument** document) override;
  STDMETHODIMP ReservedLookup(IUnknown* input, IUnknown** output) override;
  // Copies the known properties of the element and applies them; always E_NOTIMPL after the
  // copy, which the widget layer does not take as a failure.
  STDMETHODIMP CreateDefinition(YzIStringDictionary* properties) override;

  STDMETHODIMP ApplyProperties() override;
  STDMETHODIMP SetPropertyValue(LPCWSTR name, LPCWSTR value) override;
  STDMETHODIMP GetPropertyValue(LPCWSTR name, YzIString** value) override;
  STDMETHODIMP EraseProperty(LPCWSTR name) override;
  STDMETHODIMP GetPropertyNames(YzIStringArray** names, YzIStringArray** values) override;

 protected:
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;

 private:
  ~EditWidget() override;
  void CreateEdit();
  void ApplyStyle();
  void ApplyBalloon();
  // Fires the change event; E_ABORT when a listener answered "canceled".
  HRESULT FireChange(const char16_t* event, const char16_t* key, const std::u16string* value);
  std::u16string Property(const char16_t* name, bool* present = nullptr) const;
  bool FlagProperty(const char16_t* name, bool fallback) const;
  void SelectAll();
  // Over a composited frame GDI text leaves alpha 0: the control is made opaque again.
  void RepairAlpha();
  LRESULT HandleKeyUp(HWND window, WPARAM key);
  LRESULT HandlePaste(HWND window, const std::function<LRESULT()>& control);

  std::u16string id_;
  ComPtr<YzIStringDictionary> properties_;
  bool compositionOn_ = false;
  HTHEME theme_ = nullptr;
  bool capturing_ = false;
  bool needsPaint_ = true;
};

class EditWidgetFactory final : public tw::ComObject<EditWidgetFactory, YzIWidgetFactory> {
 public:
  // E_INVALIDARG unless the name is exactly "EditWidgetFactory".
  STDMETHODIMP CreateWidget(LPCWSTR id, LPCWSTR name, YzIWidget** widget) override;
};

class EditWidgetPlugin final : public tw::ComObject<EditWidgetPlugin, YzIPlugin> {
 public:
  static ComPtr<EditWidgetPlugin> Create();
  STDMETHODIMP GetGUID(YzIString** guid) override;
  STDMETHODIMP GetVersion(YzIString** version) override;

 private:
  friend ComObject;
  EditWidgetPlugin();
};

}  // namespace toolbar
