// The main window as the code that looks for a widget's rectangle in it finds it: a window
// widget whose element tree is the test's document. Register it with WidgetService under
// "MainWindow". UI thread of the test.
#pragma once

#include "core_library/YzIWidget.h"
#include "core_library/YzIXmlWidgetWindow.h"
#include "platform/com/object.h"

namespace core_library::testing {

class FakeMainWindow final : public tw::ComObject<FakeMainWindow, YzIXmlWidgetWindow, YzIWidget> {
 public:
  STDMETHODIMP GetRenderer(YzIDrawCommandRenderer**) override { return E_NOTIMPL; }
  STDMETHODIMP SuspendPaint(bool) override { return S_OK; }
  STDMETHODIMP SuppressNcActivate(bool) override { return S_OK; }
  STDMETHODIMP BuildElement(YzIXmlElement*, INT) override { return E_NOTIMPL; }
  STDMETHODIMP GetElement(YzIXmlDocument** document) override {
    *document = ComPtr<YzIXmlDocument>(tree).Detach();
    return S_OK;
  }
  STDMETHODIMP ReservedLookup(IUnknown*, IUnknown**) override { return E_NOTIMPL; }

  ComPtr<YzIXmlDocument> tree;
};

}  // namespace core_library::testing
