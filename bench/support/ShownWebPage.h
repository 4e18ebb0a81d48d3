// A web control in a window of its own showing a page of the loopback server, loaded: the
// fixture of the benchmarks over pages the web area lays out. The benchmark thread, with COM
// initialised for the control's length. A program using it links standin_loopback.
#pragma once

#include <string>

#include "LoopbackHttpServer.h"
#include "platform/com.h"
#include "platform/user.h"
#include "platform/utf16.h"
#include "platform/web.h"

namespace tw::bench {

// Runs what the thread's windows were sent (a page's re-layout included) until nothing is left.
inline void PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

class ShownWebPage {
 public:
  ShownWebPage() = default;
  ShownWebPage(const ShownWebPage&) = delete;
  ShownWebPage& operator=(const ShownWebPage&) = delete;
  ~ShownWebPage() {
    if (browser_) browser_->Release();
    if (top_) DestroyWindow(top_);
  }

  // Where the pages are added before Open starts it.
  tw::standins::LoopbackHttpServer& server() { return server_; }
  IWebBrowser2* browser() const { return browser_; }

  // Starts the server, shows the page at `path` in a control of that size and waits for its load.
  bool Open(const std::string& path, int width, int height) {
    if (!server_.Start()) return false;
    top_ = CreateWindowExW(0, u"STATIC", u"bench", WS_OVERLAPPEDWINDOW, 0, 0, width, height, nullptr, nullptr, nullptr,
                           nullptr);
    CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2,
                     reinterpret_cast<void**>(&browser_));
    if (!browser_) return false;
    tw::web::AttachWebBrowser(browser_, top_, RECT{0, 0, width, height}, nullptr);
    const std::u16string url = tw::Utf8ToUtf16(server_.Url(path));
    BSTR address = SysAllocString(reinterpret_cast<LPCOLESTR>(url.c_str()));
    browser_->Navigate(address, nullptr, nullptr, nullptr, nullptr);
    SysFreeString(address);
    READYSTATE ready = READYSTATE_LOADING;
    while (browser_->get_ReadyState(&ready) == S_OK && ready != READYSTATE_COMPLETE) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
      PumpMessages();
    }
    return true;
  }

 private:
  tw::standins::LoopbackHttpServer server_;
  HWND top_ = nullptr;
  IWebBrowser2* browser_ = nullptr;
};

}  // namespace tw::bench
