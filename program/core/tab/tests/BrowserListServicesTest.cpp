// The browser list's services: tab thumbnails by image key, the page script's private calls on
// the UI thread, and the action "Open" through the open-file dialog.
#include <gtest/gtest.h>

#include <filesystem>

#include "BrowserListServices.h"
#include "Event.h"
#include "TabBarTestSupport.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScriptedFileDialogs.h"
#include "platform/testing/VirtualClock.h"

namespace {

using namespace tab_testing;

// The browser list's services are driven here mostly by events fired at the tab model, and judged
// by what they leave in the fakes: the picture cache, the list of actions run and the number of
// open tabs. Pictures and page calls travel from the fired event to a fake that records the
// outcome, while the open-file test calls the service directly and feeds it scripted dialog
// answers. Each test gets a fresh model, so counts and cache contents start from nothing that
// another test did.
class BrowserListServicesTest : public ::testing::Test {
 protected:
  // The event's own answer is dropped, because the result of asking shows only in
  // `model.resources.cached`.
  void AskForImage(const std::u16string& id, const char16_t* timing = u"before") {
    model.Fire(u"GraphicResourceService.GetDynamicImage", {{u"id", id}, {u"timing", timing}});
  }
  // The manager hands out the active group as an object while OpenIn takes a position, so the
  // group is turned into its index first.
  ComPtr<YzITab> Open(const std::u16string& uri) {
    ComPtr<YzITabGroup> group;
    model.manager->GetActiveGroup(group.Put());
    INT index = 0;
    model.manager->GetGroupIndex(group.Get(), &index);
    return model.OpenIn(index, uri);
  }

  // Members are built in this order and destroyed in reverse: the model writes its menu file into
  // the root's folder, so the root has to exist before it and outlive it.
  tw::testing::ScopedPlatformRoot root;
  tw::testing::VirtualClock clock;
  TabBarModel model{std::filesystem::path(root.path())};
};

TEST_F(BrowserListServicesTest, ThumbnailsAreCachedForADayAndRemovedWhenNoneCanBeMade) {
  model.properties.values[u"client.TabDockSetting-TabPopupThumbnailWidth"] = u"160";
  model.properties.values[u"client.TabDockSetting-TabPopupThumbnailHeight"] = u"120";
  auto tab = Open(u"http://pictured.example/");
  auto* browser = static_cast<FakeBrowser*>(tab::BrowserOf(tab.Get()).Get());
  ASSERT_TRUE(browser);
  const unsigned char png[] = {0x89, 'P', 'N', 'G'};
  // Four bytes are enough, since the picture is never decoded here: the test later compares object
  // identity, not content.
  browser->snapshot = UnknownPtr(static_cast<YzIMemory*>(YziMemory::Create(sizeof png, png).Get()));
  const std::u16string key = u"widget://browser_thumbnail/" + tab::IdOf(tab.Get());

  // Another timing or scheme leaves the cache alone.
  AskForImage(key, u"after");
  AskForImage(u"widget://other/" + tab::IdOf(tab.Get()));
  EXPECT_TRUE(model.resources.cached.empty());

  AskForImage(key);
  ASSERT_EQ(model.resources.cached.count(key), 1u);
  EXPECT_EQ(model.resources.cached[key].first.Get(), browser->snapshot.Get());
  // One day in milliseconds: 24 * 60 * 60 * 1000 = 86400000.
  EXPECT_EQ(model.resources.cached[key].second, 86400000u);
  EXPECT_EQ(browser->snapshotWidth, u"160");

  // The page can no longer be pictured: the old picture goes.
  browser->snapshot.Reset();
  // The same key is asked again while the earlier picture is still cached, so this shows a removal
  // and not just a missing entry.
  AskForImage(key);
  EXPECT_EQ(model.resources.cached.count(key), 0u);
  // An entry is planted by hand so that the last request has something to remove. The request for
  // an unknown tab comes in between and must not add an entry of its own, or the cache would not
  // end up empty.
  model.resources.cached[key] = {};
  AskForImage(u"widget://browser_thumbnail/{no-such-tab}");
  AskForImage(key);
  EXPECT_TRUE(model.resources.cached.empty());
}

TEST_F(BrowserListServicesTest, PagesAskTheBrowserStateAndOpenTheFeedReaderOnTheUiThread) {
  struct Case {
    const char16_t* function;
    const char16_t* first;
    std::vector<std::u16string> results;
  };
  // The expected name comes from the placeholder expansion, so the case holds whatever name the
  // application carries.
  const std::u16string name(ExpandAppPlaceholders(u"{app}").GetString());
  const Case cases[] = {
      {u"GetBrowserState", u"OS", {u"Windows"}},
      {u"GetBrowserState", u"Name", {name}},
      {u"GetBrowserState", u"Colour", {}},
      {u"SetBrowserAppearance", u"FeedReader", {}},
      {u"Unknown", u"OS", {}},
  };
  // An unknown property, a setter and an unknown function all answer with an empty list, so a page
  // can't tell them apart by the result.
  for (const Case& c : cases)
    EXPECT_EQ(model.Fire(u"BrowserExternalAPI.ombrixPrivateAPI", {{u"funcname", c.function}, {u"p1", c.first}}),
              c.results);
  // Only the feed reader's appearance runs an action; the others run none.
  EXPECT_EQ(model.actions->runs, std::vector<std::u16string>{
                                     u"ShowPanel({'show':'dock','type':'feedreader','toggle':'false'})"});
  // The count stays at the one run left by the FeedReader case above, so an appearance of another
  // name adds nothing.
  model.Fire(u"BrowserExternalAPI.ombrixPrivateAPI", {{u"funcname", u"SetBrowserAppearance"}, {u"p1", u"Sidebar"}});
  EXPECT_EQ(model.actions->runs.size(), 1u);
}

TEST_F(BrowserListServicesTest, OpenShowsTheFileDialogAndOpensTheChosenPage) {
  auto services = tab::BrowserListServices::Create();
  ASSERT_TRUE(model.actions->actions.count(u"Open")) << "registered while the action manager is there";
  tw::testing::ScriptedFileDialogs dialogs;
  // The scripted answers are used in order: the first dialog is cancelled, the second returns the
  // path.
  dialogs.Cancel();
  dialogs.Choose(u"/pages/saved");
  INT before = 0;
  model.manager->GetTabCount(&before);
  tab::BrowserListServices::OpenLocalFile();
  INT after = 0;
  model.manager->GetTabCount(&after);
  EXPECT_EQ(after, before) << "a cancelled dialog opens nothing";

  tab::BrowserListServices::OpenLocalFile();
  model.manager->GetTabCount(&after);
  ASSERT_EQ(after, before + 1);
  ComPtr<YzITab> opened;
  // One tab was added, so the new one is looked for at the last position, `after - 1`.
  model.manager->GetTabAt(after - 1, opened.Put());
  // The chosen path had no extension; the opened address carries "htm", the default extension
  // checked below. Only a part is matched, which leaves the form of the address before the path
  // open.
  EXPECT_NE(tab::TabText(opened.Get(), u"uri").find(u"/pages/saved.htm"), std::u16string::npos);

  ASSERT_EQ(dialogs.shown().size(), 2u);
  // Index 1 is the second dialog, the one that was answered with a path.
  const tw::FileDialogRequest shown = dialogs.shown()[1];
  EXPECT_FALSE(shown.save);
  EXPECT_EQ(shown.defaultExtension, u"htm");
  EXPECT_EQ(shown.flags, OFN_HIDEREADONLY | OFN_CREATEPROMPT);
  ASSERT_EQ(shown.filter.size(), 2u);
  EXPECT_EQ(shown.filter[0].first, u"Web ページ (*.htm;*.html)");
  EXPECT_EQ(shown.filter[0].second, u"*.htm;*.html");
  EXPECT_EQ(shown.filter[1].second, u"*.*");
}

}  // namespace
