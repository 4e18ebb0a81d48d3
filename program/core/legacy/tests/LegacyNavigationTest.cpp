// The legacy client's navigation: reusing the active tab's blank page, once, with the final
// address, and the scheme typos it mends.
#include "LegacyBrowserTestSupport.h"
#include "host/LegacyModuleFactories.h"
#include "core_library/testing/FakeUriAction.h"
#include "modules/windowmanager/WindowManagerModule.h"

namespace legacy_testing {
namespace {

class LegacyNavigationTest : public LegacyBrowserTest {
 protected:
  LegacyNavigationTest() {
    void* made = nullptr;
    plugin_.CreateInstance(__uuidof(YIBrowser), &made);
    browser_ = ComPtr<YIBrowser>::Adopt(static_cast<YIBrowser*>(made));
    old_ = plugin_.made.back();
    old_->state = 2;
    old_->location = u"About:Blank";
    window_ = std::make_unique<FakeOldWindow>(browser_.Get());
    ComPtr<FakeTab> tab = FakeTab::Make(u"t1", nullptr);
    tabs_.controller.entries.push_back({tab, UnknownPtr(static_cast<YIWindow*>(window_.get()))});
    group_.tabs.push_back(ComPtr<YzITab>(tab.Get()));
    group_.active = ComPtr<YzITab>(tab.Get());
    tabs_.active = ComPtr<YzITab>(tab.Get());
    tabs_.currentGroup = &group_;
    plugins_.plugins[MakeContract("TabManager")] = UnknownPtr(static_cast<YzITabManager*>(&tabs_));
    plugins_.plugins["windowmanager.yx"] = UnknownPtr::Adopt(CreateWindowManagerModule());
  }
  ~LegacyNavigationTest() override {
    plugins_.plugins.clear();
    tabs_.controller.entries.clear();
  }
  std::vector<std::u16string> Navigations() const {
    std::vector<std::u16string> found;
    for (const auto& call : old_->calls)
      if (call.rfind(u"Navigate ", 0) == 0 || call.rfind(u"SetNavigationLock", 0) == 0) found.push_back(call);
    return found;
  }

  FakeTabManager tabs_;
  FakeTabGroup group_;
  ComPtr<YIBrowser> browser_;
  FakeOldBrowser* old_ = nullptr;
  std::unique_ptr<FakeOldWindow> window_;
};

TEST_F(LegacyNavigationTest, AReuseWithOpenSettingsReachesTheBrowserOnce) {
  BookmarkOpenSettings settings;
  settings.lock = 1;
  settings.flags = 0x41;
  settings.numberA = 150;
  settings.numberB = 30;
  settings.optionText = u"shift_jis";
  old_->calls.clear();
  ComPtr<YIWindow> window = ComPtr<YIWindow>::Adopt(
      client_->NavigateWithFlags(u"auto", u"ttp://a.test/", 0, true, &settings, nullptr));
  EXPECT_EQ(static_cast<YIWindow*>(window_.get()), window.Get());
  EXPECT_EQ((std::vector<std::u16string>{u"SetSecurityFlags 65 1", u"Navigate http://a.test/", u"SetAutoRefresh 30",
                                         u"SetZoom 150 0", u"SetNavigationLock true", u"SetEncoding shift_jis"}),
            old_->calls);

  // No zoom of 0, no encoding named "auto" or "default".
  for (const char16_t* none : {u"auto", u"default"}) {
    settings.numberA = 0;
    settings.optionText = none;
    old_->calls.clear();
    window = ComPtr<YIWindow>::Adopt(client_->NavigateWithFlags(u"auto", u"http://a.test/", 0, true, &settings, nullptr));
    EXPECT_EQ((std::vector<std::u16string>{u"SetSecurityFlags 65 1", u"Navigate http://a.test/", u"SetAutoRefresh 30",
                                           u"SetNavigationLock true"}),
              old_->calls);
  }

  // A browser without the option face takes the lock, and the client navigates it once.
  old_->optionFace = false;
  old_->calls.clear();
  window = ComPtr<YIWindow>::Adopt(client_->NavigateWithFlags(u"auto", u"http://a.test/", 0, true, &settings, nullptr));
  EXPECT_EQ((std::vector<std::u16string>{u"SetNavigationLock true", u"Navigate http://a.test/"}), old_->calls);
}

TEST_F(LegacyNavigationTest, TheOptionFlagsOfANavigationReachTheReusedPageFirst) {
  old_->calls.clear();
  ComPtr<YIWindow> window = ComPtr<YIWindow>::Adopt(client_->Navigate(u"auto", u"http://a.test/", 0, true, 4));
  EXPECT_EQ((std::vector<std::u16string>{u"SetSecurityFlags 4 1", u"Navigate http://a.test/"}), old_->calls);
}

TEST_F(LegacyNavigationTest, SchemeTyposAreMendedOnlyInLowerCase) {
  struct Case {
    const char16_t* asked;
    const char16_t* opened;
  };
  for (const Case& c : {Case{u"ttp://x.test/", u"Navigate http://x.test/"}, Case{u"tp://x.test/", u"Navigate http://x.test/"},
                        Case{u"TTP://x.test/", u"Navigate TTP://x.test/"}}) {
    old_->calls.clear();
    ComPtr<YIWindow> window = ComPtr<YIWindow>::Adopt(client_->Navigate(u"auto", c.asked, 0));
    EXPECT_EQ(std::vector<std::u16string>{c.opened}, Navigations()) << tw::Utf16ToUtf8(c.asked);
  }
}

TEST_F(LegacyNavigationTest, ASitesEngineRuleChoosesTheEngineOfTheAddressAsAsked) {
  core_library::testing::FakeUriAction rules;
  rules.engines[u"ttp://ruled.test/"] = u"{RULED}";
  plugins_.plugins[MakeContract("UriAction")] = UnknownPtr(static_cast<YzIUriAction*>(&rules));
  std::vector<std::u16string> changed;
  window_->changedTo = &changed;
  ComPtr<YIWindow> window = ComPtr<YIWindow>::Adopt(client_->Navigate(u"auto", u"ttp://ruled.test/", 0));
  EXPECT_EQ(std::vector<std::u16string>{u"{RULED}"}, changed);
  EXPECT_EQ(std::vector<std::u16string>{u"ttp://ruled.test/"}, rules.asked) << "asked before the typo is mended";
  // No rule: the asked engine stays, and "auto" changes nothing.
  window = ComPtr<YIWindow>::Adopt(client_->Navigate(u"auto", u"http://other.test/", 0));
  EXPECT_EQ(std::vector<std::u16string>{u"{RULED}"}, changed);
  window_->changedTo = nullptr;
  plugins_.plugins.erase(MakeContract("UriAction"));
}

TEST_F(LegacyNavigationTest, ALockedOrBusyPageIsNotReused) {
  old_->locked = true;
  ComPtr<YIWindow> window = ComPtr<YIWindow>::Adopt(client_->Navigate(u"auto", u"http://a.test/", 0));
  EXPECT_TRUE(Navigations().empty());
  old_->locked = false;
  old_->state = 1;
  window = ComPtr<YIWindow>::Adopt(client_->Navigate(u"auto", u"http://a.test/", 0));
  EXPECT_TRUE(Navigations().empty());
  // The new-tab path asks for a tab instead; this tab model refuses it.
  EXPECT_EQ(nullptr, window.Get());
}

}  // namespace
}  // namespace legacy_testing
