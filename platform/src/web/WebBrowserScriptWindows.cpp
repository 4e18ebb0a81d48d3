/*
 * Passes a script's requests to open or close a window on to the control behind the browser
 * interface, and answers E_INVALIDARG when ControlOf finds none.
 */
#include "platform/web_script_windows.h"

#include <vector>

#include "WebBrowserControl.h"
#include "platform/utf16.h"

namespace tw::web {

// Only announces the closing: no window is destroyed here, and what a listener writes to cancel is
// not read.
void WebBrowserControl::ScriptClosesWindow() {
  VARIANT_BOOL cancel = VARIANT_FALSE;
  VARIANTARG cancelArg;
  VariantInit(&cancelArg);
  cancelArg.vt = VT_BOOL | VT_BYREF;
  cancelArg.pboolVal = &cancel;
  VARIANTARG childArg;
  VariantInit(&childArg);
  childArg.vt = VT_BOOL;
  childArg.boolVal = VARIANT_FALSE;
  // DISPPARAMS order: the last argument first.
  std::vector<VARIANTARG> args{cancelArg, childArg};
  events_->Fire(DISPID_WINDOWCLOSING, args);
}

HRESULT ScriptOpenWindow(IWebBrowser2* browser, std::u16string_view url) {
  WebBrowserControl* control = ControlOf(browser);
  if (!control) return E_INVALIDARG;
  control->ScriptOpensWindow(Utf16ToUtf8(url));
  return S_OK;
}

HRESULT ScriptCloseWindow(IWebBrowser2* browser) {
  WebBrowserControl* control = ControlOf(browser);
  if (!control) return E_INVALIDARG;
  control->ScriptClosesWindow();
  return S_OK;
}

}  // namespace tw::web
