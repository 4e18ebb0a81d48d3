// The web area's control as the tests of its downloads and cookies use it: made with
// CoCreateInstance, its events advised to the test's sink, attached to the test's window, and
// sent to addresses. COM must be up on the test's thread for its whole life.
#pragma once

#include <string>

#include "platform/com.h"
#include "platform/utf16.h"
#include "platform/web.h"

namespace web_testing {

class AdvisedWebControl {
 public:
  AdvisedWebControl() = default;
  ~AdvisedWebControl() {
    if (point_) {
      point_->Unadvise(cookie_);
      point_->Release();
    }
    if (browser_) browser_->Release();
  }
  AdvisedWebControl(const AdvisedWebControl&) = delete;
  AdvisedWebControl& operator=(const AdvisedWebControl&) = delete;

  // False when any step fails.
  bool Open(IDispatch* sink, HWND parent) {
    if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2,
                                reinterpret_cast<void**>(&browser_))))
      return false;
    IConnectionPointContainer* container = nullptr;
    if (FAILED(browser_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)))) return false;
    const HRESULT found = container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point_);
    container->Release();
    return SUCCEEDED(found) && SUCCEEDED(point_->Advise(sink, &cookie_)) &&
           tw::web::AttachWebBrowser(browser_, parent, RECT{0, 0, 400, 300}, nullptr) == S_OK;
  }

  bool Navigate(const std::string& url) {
    const std::u16string wide = tw::Utf8ToUtf16(url);
    BSTR address = SysAllocString(reinterpret_cast<LPCOLESTR>(wide.c_str()));
    const HRESULT navigated = browser_->Navigate(address, nullptr, nullptr, nullptr, nullptr);
    SysFreeString(address);
    return navigated == S_OK;
  }

  IWebBrowser2* browser() const { return browser_; }

 private:
  IWebBrowser2* browser_ = nullptr;
  IConnectionPoint* point_ = nullptr;
  DWORD cookie_ = 0;
};

}  // namespace web_testing
