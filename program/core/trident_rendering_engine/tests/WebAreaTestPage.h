// The web area's real control showing a page in a test window, for tests that read a page as
// the Trident engine does. Test thread (COM started on it).
#pragma once

#include <string>

#include "platform/com.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"
#include "platform/web.h"

namespace trident_testing {

// The control attached to `window` at 300 x 200, once the page at `url` has loaded; null when
// any step failed. The caller releases it.
inline IWebBrowser2* ShowInWebArea(HWND window, const std::string& url) {
  IWebBrowser2* browser = nullptr;
  if (CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2,
                       reinterpret_cast<void**>(&browser)) != S_OK)
    return nullptr;
  const std::u16string address = tw::Utf8ToUtf16(url);
  BSTR text = SysAllocString(address.c_str());
  const bool shown = tw::web::AttachWebBrowser(browser, window, RECT{0, 0, 300, 200}, nullptr) == S_OK &&
                     browser->Navigate(text, nullptr, nullptr, nullptr, nullptr) == S_OK &&
                     tw::testing::PumpUntil([&] {
                       READYSTATE state = READYSTATE_UNINITIALIZED;
                       return browser->get_ReadyState(&state) == S_OK && state == READYSTATE_COMPLETE;
                     });
  SysFreeString(text);
  if (shown) return browser;
  browser->Release();
  return nullptr;
}

}  // namespace trident_testing
