// A bar's toggle from the menus: it shows or hides the bar and keeps the user's choice; while
// the cabinet shows, the cabinet owns the bars, so only the choice changes and the cabinet is
// told to show it.
#include "MainWindowTestSupport.h"
#include "core_library/Settings.h"
#include "core_library/YzICabinetManager.h"
#include "platform/testing/Wait.h"

namespace {

using namespace client_testing;

class FakeCabinet final : public tw::ComObject<FakeCabinet, YzICabinetManager> {
 public:
  STDMETHODIMP IsTopSiteTab(YzITab*) override { return S_FALSE; }
  STDMETHODIMP GetTabHost(YzITab*, YzIString**) override { return E_FAIL; }
  STDMETHODIMP GetTabSiteTitle(YzITab*, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP IsCabinetActive() override { return active ? S_OK : S_FALSE; }
  STDMETHODIMP IsFrequentPage(LPCWSTR) override { return S_FALSE; }
  bool active = false;
};

class BarToggleTest : public MainWindowTest {
 protected:
  BarToggleTest() { plugins.Add("CabinetManager", static_cast<YzICabinetManager*>(cabinet.Get())); }

  // The user's choice, as the toggle reads it.
  std::u16string Choice() {
    return ReadSettingFlag(properties.Get(), u"client.Window-ShowCabinetBarWidget", false, SettingLayer::User) ? u"true"
                                                                                                              : u"false";
  }

  ComPtr<FakeCabinet> cabinet = FakeCabinet::Make();
};

TEST_F(BarToggleTest, AToggleShowsTheBarUnlessTheCabinetShowsWhenOnlyTheChoiceChangesAndTheCabinetIsTold) {
  Build();
  EventLog told(events.Get(), u"Client.Widget.UpdateWidgetVisibleProp");
  ASSERT_EQ(Attribute(u"CabinetBarWidget", u"visible"), u"false");

  cabinet->active = true;
  Fire(u"Client.Widget.Visible", {{u"id", u"CabinetBarWidget"}, {u"visible", u"toggle"}});
  EXPECT_EQ(Choice(), u"true");
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return !told.fired.empty(); })) << "the cabinet was not told";
  EXPECT_EQ(Attribute(u"CabinetBarWidget", u"visible"), u"false") << "the bar showed over the cabinet";

  // Once the cabinet has gone, a toggle acts on the bar itself.
  cabinet->active = false;
  told.fired.clear();
  Fire(u"Client.Widget.Visible", {{u"id", u"CabinetBarWidget"}, {u"visible", u"toggle"}});
  EXPECT_EQ(Choice(), u"false");
  Fire(u"Client.Widget.Visible", {{u"id", u"CabinetBarWidget"}, {u"visible", u"toggle"}});
  EXPECT_EQ(Choice(), u"true");
  EXPECT_EQ(Attribute(u"CabinetBarWidget", u"visible"), u"true");
  tw::testing::PumpMessages();
  EXPECT_TRUE(told.fired.empty());
}

}  // namespace
