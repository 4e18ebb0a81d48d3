// A plug-in's navigation through the service-core wrapper reaches a Chromium browser of the
// core, and the engine stand-in loads the address.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "FrameworkTestCore.h"
#include "LoopbackHttpServer.h"
#include "core_library/testing/NullTabModel.h"
#include "framework/ServiceCoreWrap.h"
#include "platform/kernel.h"

namespace engine_testing {
namespace {

// A tab that holds the browser and keeps the "uri" it is given.
class BrowserTab final : public tw::UncountedComObject<core_library::testing::NullTab> {
 public:
  STDMETHODIMP GetBrowser(YzIBrowser** out) override {
    if (!out || !browser) return E_FAIL;
    *out = browser;
    browser->AddRef();
    return S_OK;
  }
  STDMETHODIMP SetProperty(LPCWSTR name, YzIVariant* value) override {
    LPCWSTR text = nullptr;
    if (name && std::u16string(name) == u"uri" && value && SUCCEEDED(value->GetString(&text)) && text) uri = text;
    return S_OK;
  }
  YzIBrowser* browser = nullptr;
  std::u16string uri;
};

// First among the bases: the engine fixture's core lets the factory go before it goes.
struct WithFactory {
  CountingFactory factory_;
};

class NavigateOnEngineTest : public WithFactory, public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    directories_.paths[u"client.plugins"] = tw::Utf8ToUtf16(CHROMIUM_BIN_DIR) + u"plugins/";
    factory_.makesVariantBuilders = true;
    core_.Add("FactoryService", static_cast<YzIFactoryService*>(&factory_));
  }
  // The stand-in ends with its channel's "ClientFinalize"; the test waits for it.
  void TearDown() override {
    if (engine_ && engine_->ProcessHost().Process() && engine_->ProcessHost().Process()->processId) {
      HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, engine_->ProcessHost().Process()->processId);
      events_.Fire(u"Client.Closing", {{u"timing", u"before"}});
      if (process) {
        EXPECT_EQ(WaitForSingleObject(process, 30000), WAIT_OBJECT_0);
        CloseHandle(process);
      }
    }
    wrap_.Reset();
    browser_.Reset();
    EngineTest::TearDown();
  }
  bool DispatchUntil(const std::function<bool()>& condition) {
    return tw::testing::WaitUntil([&] {
      tasks_.RunQueued();
      return condition();
    });
  }

  ComPtr<ChromiumBrowser> browser_;
  ComPtr<IServiceCoreWrap> wrap_;
};

TEST_F(NavigateOnEngineTest, NavigateTabLoadsTheAddressInTheTabsChromiumBrowser) {
  tw::standins::LoopbackHttpServer server;
  server.AddPage("/plugin", "<html><head><title>From a plug-in</title></head><body>page</body></html>");
  ASSERT_TRUE(server.Start());
  const std::u16string address = tw::Utf8ToUtf16(server.Url("/plugin"));
  events_.holdPosted = false;
  MakeEngine();
  browser_ = NewBrowser();
  ASSERT_TRUE(engine_->ProcessHost().Process());
  ASSERT_TRUE(DispatchUntil([&] { return engine_->Browsers().TabIdOf(browser_.Get()) != 0 && browser_->HasLoadedPage(); }));

  wrap_ = CreateServiceCoreWrap(&core_, false);
  BrowserTab tab;
  tab.browser = browser_.Get();
  wrap_->NavigateTab(&tab, address.c_str());
  EXPECT_EQ(tab.uri, address);
  EXPECT_TRUE(DispatchUntil([&] { return browser_->GetText(u"title") == u"From a plug-in"; }));
  EXPECT_EQ(browser_->GetText(u"uri"), address);
}

}  // namespace
}  // namespace engine_testing
