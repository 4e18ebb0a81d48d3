// A page engine's "Browser.Changed" reaches the tab that shows the browser.
#include <gtest/gtest.h>

#include "TabTestSupport.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/VirtualClock.h"
#include "platform/utf16.h"

namespace {

using namespace tab_testing;
using Events = std::vector<std::map<std::u16string, std::u16string>>;

class TabControllerBrowserChangedTest : public ::testing::Test {
 protected:
  HRESULT FireBrowserChanged(std::initializer_list<std::pair<LPCWSTR, std::u16string>> parameters) {
    return model.events->FireEventNow(u"Browser.Changed", tab::MakeParameters(parameters).Get(), nullptr);
  }
  tw::testing::ScopedPlatformRoot root;
  tw::testing::VirtualClock clock;
  TabModel model;
};

TEST_F(TabControllerBrowserChangedTest, TitleAndAddressOfTheBrowserReachItsTab) {
  ComPtr<YzITab> tab = model.Open(u"http://first.example/");
  ASSERT_TRUE(tab);
  tab::SetTabText(tab.Get(), u"title", u"old");
  const std::u16string id = tab::IdOf(tab::BrowserOf(tab.Get()).Get());
  ASSERT_FALSE(id.empty());
  Events seen;
  model.Record(u"Tab.Changed", &seen);

  struct Case {
    std::u16string event, title, uri;
    std::u16string wantTitle, wantUri;
  };
  for (const Case& c : std::vector<Case>{
           {u"SetTitle", u"Page A", u"", u"Page A", u"http://first.example/"},  // an empty address keeps the tab's
           {u"SetURI", u"Page A", u"http://a.example/", u"Page A", u"http://a.example/"},
           {u"OnBrowseBegin", u"B", u"http://b.example/", u"B", u"http://b.example/"},
           {u"OnBrowseComplete", u"", u"http://c.example/", u"", u"http://c.example/"},  // an empty title empties it
           {u"OnLoadCompletedMainFrame", u"ignored", u"http://ignored/", u"", u"http://c.example/"},
       }) {
    FireBrowserChanged({{u"event", c.event}, {u"browser-id", id}, {u"title", c.title}, {u"uri", c.uri}});
    EXPECT_EQ(tab::TabText(tab.Get(), u"title"), c.wantTitle) << tw::Utf16ToUtf8(c.event);
    EXPECT_EQ(tab::TabText(tab.Get(), u"uri"), c.wantUri) << tw::Utf16ToUtf8(c.event);
  }
  bool titleAnnounced = false;
  for (auto& entry : seen) titleAnnounced = titleAnnounced || (entry[u"key"] == u"title" && entry[u"value"] == u"Page A");
  EXPECT_TRUE(titleAnnounced);

  // A browser that no tab shows changes nothing.
  FireBrowserChanged({{u"event", u"SetTitle"}, {u"browser-id", u"{nobody}"}, {u"title", u"X"}});
  EXPECT_EQ(tab::TabText(tab.Get(), u"title"), u"");
}

}  // namespace
