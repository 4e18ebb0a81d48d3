#include "page/WrapBrowser.h"

#include "core_library/YzITabModel.h"
#include "framework/ServiceCoreWrap.h"
#include "platform/com/object.h"
#include "platform/web.h"

namespace {

// The core's engine kind of a Chromium browser.
constexpr INT kChromiumEngineKind = 1;

class TWrapBrowserWindowImpl final : public tw::ComObject<TWrapBrowserWindowImpl, IWrapBrowserWindow> {
 public:
  TWrapBrowserWindowImpl(ComPtr<IServiceCoreWrap> serviceCore, ComPtr<YzIBrowser> browser, bool unblockScript)
      : serviceCore_(std::move(serviceCore)), browser_(std::move(browser)), unblockScript_(unblockScript) {}

  STDMETHODIMP_(HWND) GetWindowHandle() override {
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(serviceCore_->GetBrowserWindowHandle(browser_.Get())));
  }
  STDMETHODIMP_(ComPtr<IWrapBrowser>) GetBrowser() override {
    if (serviceCore_->GetBrowserEngineKind(browser_.Get()) == kChromiumEngineKind)
      return CreateWebkitBrowser(serviceCore_.Get(), browser_.Get(), unblockScript_);
    ComPtr<IWebBrowser2> webBrowser;
    serviceCore_->GetWebBrowser2(browser_.Get(), webBrowser.Put());
    return webBrowser ? CreateTridentBrowser(webBrowser.Get()) : nullptr;
  }

 private:
  const ComPtr<IServiceCoreWrap> serviceCore_;
  const ComPtr<YzIBrowser> browser_;
  const bool unblockScript_;
};

}  // namespace

ComPtr<IWrapBrowserWindow> CreateActiveBrowserWindow(IServiceCoreWrap* serviceCore, bool unblockScript) {
  if (!serviceCore) return nullptr;
  ComPtr<YzIBrowser> browser;
  serviceCore->GetActiveBrowser(browser.Put());
  if (!browser) return nullptr;
  return ComPtr<IWrapBrowserWindow>(
      TWrapBrowserWindowImpl::Make(ComPtr<IServiceCoreWrap>(serviceCore), std::move(browser), unblockScript));
}
