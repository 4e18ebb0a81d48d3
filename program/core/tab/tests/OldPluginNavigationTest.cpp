// An old plug-in's navigation through the legacy client, over the real tab model: the tab
// manager answers its current group with E_ABORT by design, and the new tab still opens there.
#include <gtest/gtest.h>

#include "TabTestSupport.h"
#include "base/LegacyBrowserHelpers.h"
#include "browser/LegacyTabObserver.h"
#include "client/LegacyClient.h"
#include "host/V2Client.h"
#include "ombrixlib/YyxInit.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

using namespace tab_testing;

class OldPluginNavigationTest : public ::testing::Test {
 protected:
  OldPluginNavigationTest() {
    host = ComPtr<V2Client>::Adopt(static_cast<V2Client*>(static_cast<YzIPlugin*>(CreateV2Client())));
    client = LegacyClient::Make(host.Get()).Detach();
    YyxInit(client->AsClient(), client->AsMemory());
    // The tabs' browser objects are the legacy host's tab windows, as for every old engine.
    observer = LegacyTabObserver::Make(host.Get(), nullptr);
    model.manager->SetBrowserSource(static_cast<YzIBrowserSource*>(observer.Get()));
  }
  ~OldPluginNavigationTest() override {
    // The tab windows go before the host they were made for.
    model.manager->Terminate();
    YyxTerminate();
    client->Release();
    host.Reset();
  }
  INT Count(YzITabGroup* group) {
    INT count = -1;
    group->GetTabCount(&count);
    return count;
  }

  tw::testing::ScopedPlatformRoot root;
  TabModel model;
  ComPtr<V2Client> host;
  LegacyClient* client = nullptr;
  tw::ComRef<LegacyTabObserver> observer;
};

TEST_F(OldPluginNavigationTest, ANavigationOpensItsTabInTheCurrentGroupThoughTheManagerAnswersItWithAbort) {
  // The current group is the default group, the second; the first group stays empty.
  ComPtr<YzITabGroup> current;
  ASSERT_EQ(E_ABORT, model.manager->GetCurrentGroup(current.Put()));
  ASSERT_EQ(model.Group(1).Get(), current.Get());
  ComPtr<YzITab> first;
  ASSERT_EQ(S_OK, model.manager->NewTab(first.Put()));
  ASSERT_EQ(S_OK, current->AddTab(first.Get()));
  ASSERT_EQ(S_OK, current->SetActiveTab(first.Get()));

  ComPtr<YIWindow> window = ComPtr<YIWindow>::Adopt(client->Navigate(u"auto", u"ttp://b.test/", 1));
  ASSERT_TRUE(window);
  ComPtr<YzITab> opened = TabOfBrowserObject(model.manager.Get(), window.Get());
  ASSERT_TRUE(opened);
  EXPECT_NE(first.Get(), opened.Get());
  ComPtr<YzITabGroup> group;
  ASSERT_EQ(S_OK, opened->GetGroup(group.Put()));
  EXPECT_EQ(current.Get(), group.Get());
  EXPECT_EQ(2, Count(current.Get()));
  EXPECT_EQ(0, Count(model.Group(0).Get()));
  // Opened to be shown, with the mended address on the window's page.
  ComPtr<YzITab> active;
  ASSERT_EQ(S_OK, current->GetActiveTab(active.Put()));
  EXPECT_EQ(opened.Get(), active.Get());
  ComPtr<YIBrowser> page = ComPtr<YIBrowser>::Adopt(window->GetBrowser());
  ComPtr<YIBrowser> valued = BrowserAtId(page.Get(), kYIBrowserValueId);
  ASSERT_TRUE(valued);
  ComPtr<YIValue> address = ComPtr<YIValue>::Adopt(valued->GetValue(u"uri"));
  EXPECT_EQ(u"http://b.test/", ValueText(address.Get()));
}

}  // namespace
