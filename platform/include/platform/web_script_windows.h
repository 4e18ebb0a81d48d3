// What a page's window.open and window.close do in the WebBrowser control. Script does not run
// here, so a host that plays a page's script through the script hook (platform/web.h) hands
// these two calls on: the control then asks its host as it would for the page's own call.
#pragma once

#include <string_view>

#include "platform/web.h"

// DWebBrowserEvents2::WindowClosing (VARIANT_BOOL isChildWindow, VARIANT_BOOL* cancel).
inline constexpr DISPID DISPID_WINDOWCLOSING = 263;

namespace tw::web {

// window.open(url): NewWindow3 to the host, which may cancel it or give the browser to open in.
// E_INVALIDARG for a browser that is not the area's control. On the control's thread.
TW_PLATFORM_API HRESULT ScriptOpenWindow(IWebBrowser2* browser, std::u16string_view url);
// window.close(): WindowClosing to the host (not a child window); the page stays whatever the
// host answers, since the host owns the window. E_INVALIDARG as above. On the control's thread.
TW_PLATFORM_API HRESULT ScriptCloseWindow(IWebBrowser2* browser);

}  // namespace tw::web
