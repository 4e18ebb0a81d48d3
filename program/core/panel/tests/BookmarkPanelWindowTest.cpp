/*
 * Runs the bookmark panel's window over an in-memory bookmark store and a fake feed source, and
 * checks its rows, saved folder states, search, drops, feeds, opened tabs and tool tips. The
 * fixture registers the fakes and a small bookmark tree first; a test then adjusts store or
 * settings, makes the window and drives it by fired events, by text put into the search box or by
 * direct calls. What came of it is read from the tree's items, from the moves the store recorded
 * or from the tabs that were opened. Messages are pumped between an event and the checks on it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PanelTreeTestSupport.h"
#include "core_library/testing/FakeRssManager.h"
#include "platform/testing/VirtualClock.h"
#include "trees/BookmarkPanelWindow.h"

namespace {

using panel::BookmarkPanelWindow;
using panel_testing::FakeStore;

// The first two are put as children of kFolderRoot. kMenu is not put at all: its entry in the
// store comes into being when MirrorMenu fills its list of children.
constexpr char16_t kBar[] = u"{00000000-0000-0000-1000-000000000004}";
constexpr char16_t kUnclassified[] = u"{00000000-0000-0000-1000-000000000003}";
constexpr char16_t kMenu[] = u"{FFFFFFFF-0000-0000-1000-000000000001}";
constexpr char16_t kFolderRoot[] = u"{00000000-0000-0000-1000-000000000001}";

// The plug-ins are registered as plain pointers to members of the fixture, so they have to be
// unregistered before the fixture goes.
class BookmarkPanelWindowTest : public ::testing::Test {
 protected:
  // Leaves the store filled but makes no window. The tree is: the bar, an empty Unclassified
  // folder, News holding Paper, and Web beside them. Entries put with 2 serve as folders here,
  // those put with 1 carry an address.
  BookmarkPanelWindowTest() {
    services.plugins.Add("BookmarkManagerV3", static_cast<YzIBookmarkManagerV3*>(&store));
    services.plugins.Add("RssManager", static_cast<YzIRssManager*>(&feeds));
    services.Set(u"client.BookmarkPanelSetting-UseSearchBox", u"true");
    // Without sorting, the expected titles can simply follow the order in which the entries are
    // put.
    services.Set(u"client.FolderBookmark-SortType", u"none");
    // Only the gray and red folder pictures exist. The first test needs another colour to have
    // none, so adding a blue one here would break it.
    services.WriteSkinPictures({"widget/Panel/BookmarkBar.png", "widget/common/FolderGray.png",
                                "widget/common/ExpandedFolderGray.png", "widget/common/FolderRed.png",
                                "widget/common/ExpandedFolderRed.png", "widget/module/LabelBookmark/Unclassified.png"});
    store.Put(kBar, kFolderRoot, 2, u"Bookmark bar");
    store.Put(kUnclassified, kFolderRoot, 2, u"Unclassified");
    store.Put(u"{news}", kFolderRoot, 2, u"News");
    store.Put(u"{paper}", u"{news}", 1, u"Paper", u"http://paper.example/");
    store.Put(u"{web}", kFolderRoot, 1, u"Web", u"https://www.web.example/start");
    // The word stands in neither a title nor an address, so a search that looked into comments
    // would show up as an unexpected row.
    store.items[u"{web}"].texts[u"comment"] = u"comment-only";
    // Copies the root's children as they are now, so it has to follow the puts. A test that puts
    // more under the folder root must call it again, as the feed test does.
    MirrorMenu();
  }
  // The bookmark menu's virtual root lists the folder root's children but the bar.
  void MirrorMenu() {
    auto& menu = store.items[kMenu].children;
    menu.clear();
    for (const auto& id : store.items[kFolderRoot].children)
      if (id != kBar) menu.push_back(id);
  }
  // The window goes first, while the plug-ins it works with are still registered. The store and
  // the feeds are members and outlive this body, so no registered pointer dangles in between.
  ~BookmarkPanelWindowTest() override {
    window.reset();
    services.plugins.Remove("RssManager");
    services.plugins.Remove("BookmarkManagerV3");
  }

  // Kept out of the constructor so that a test can change settings, feeds or the store before the
  // window sees them. The tool tip test does without a window altogether.
  void Make() {
    window = std::make_unique<BookmarkPanelWindow>();
    window->Create();
  }
  // Lists the direct children of one row in the order of the tree's items; -1 stands for the top
  // level. Row also gives -1 for an id it can't find, so Titles(Row(x)) with x absent lists the
  // top rows instead of nothing.
  std::vector<std::u16string> Titles(int parent) {
    std::vector<std::u16string> titles;
    for (const auto& item : window->Tree().Items())
      if (item.parentIndex == parent) titles.push_back(item.title);
    return titles;
  }
  // The index holds only until rows are added or removed, which is why the tests look it up again
  // after each change.
  int Row(const std::u16string& id) {
    const auto& items = window->Tree().Items();
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].id == id) return int(i);
    return -1;
  }
  // Sends the event of a click on a row, with kind and row index as decimal text. The tests pass 1
  // for a folder of the store and 2 for a feed. It sends the state it is told without looking at
  // the row, so "expanded" can be sent twice running, which the feed test uses to have a feed
  // filled again.
  void Toggle(const std::u16string& id, long long kind, bool open) {
    auto parameters = YziStringDictionary::Create();
    parameters->SetValue(u"id", id.c_str());
    parameters->SetValue(u"type", tw::Utf8ToUtf16(std::to_string(kind)).c_str());
    parameters->SetValue(u"treeItemIndex", tw::Utf8ToUtf16(std::to_string(Row(id))).c_str());
    parameters->SetValue(u"state", open ? u"expanded" : u"collapsed");
    services.events->FireEventNow(u"BookmarkPanelWindow.ItemSelected", static_cast<YzIStringDictionary*>(parameters.Get()),
                                  nullptr);
    tw::testing::PumpMessages();
  }
  std::u16string UserSetting(const std::u16string& key) {
    StringPtr value;
    return SUCCEEDED(services.properties->GetValue1(key.c_str(), value.Put())) && value ? tab::TextOf(value.Get()) : u"<none>";
  }

  // Members are destroyed from the last to the first, so the clock is there before the window
  // starts any timer and is still there when everything else has gone.
  tw::testing::VirtualClock clock;
  panel_testing::PanelServices services;
  FakeStore store;
  core_library::testing::FakeRssManager feeds;
  std::unique_ptr<BookmarkPanelWindow> window;
};

// Covers which rows stand at the top level and which pictures they get, on the first fill and
// after changes in the store.
TEST_F(BookmarkPanelWindowTest, TheTreeShowsTheBarThenTheMenuLeavingOutAnEmptyUnclassifiedFolder) {
  Make();
  EXPECT_EQ(Titles(-1), (std::vector<std::u16string>{u"Bookmark bar", u"News", u"Web"}));
  const auto& news = window->Tree().Items()[std::size_t(Row(u"{news}"))];
  EXPECT_NE(news.icon.find(u"FolderGray.png"), std::u16string::npos);
  EXPECT_NE(news.openIcon.find(u"ExpandedFolderGray.png"), std::u16string::npos);

  // One child is enough to make Unclassified appear. It was in the menu's list from the start and
  // was left out only for being empty.
  store.Put(u"{loose}", kUnclassified, 1, u"Loose", u"http://loose/");
  store.items[u"{news}"].texts[u"foldercolor"] = u"Red";
  window->Refresh();
  EXPECT_EQ(Titles(-1), (std::vector<std::u16string>{u"Bookmark bar", u"Unclassified", u"News", u"Web"}));
  const auto& unclassified = window->Tree().Items()[std::size_t(Row(kUnclassified))];
  EXPECT_NE(unclassified.icon.find(u"Unclassified.png"), std::u16string::npos);
  // Unclassified has a single picture, used for open and closed alike, unlike the gray and red
  // folders with their pairs.
  EXPECT_EQ(unclassified.icon, unclassified.openIcon);
  EXPECT_NE(window->Tree().Items()[std::size_t(Row(u"{news}"))].icon.find(u"FolderRed.png"), std::u16string::npos);

  // A folder whose colour has no picture ends its parent's fill there.
  store.items[u"{news}"].texts[u"foldercolor"] = u"Blue";
  // The fixture wrote no picture for Blue, so the fill stops at News; Web, which would come after
  // it, is missing too, although nothing is wrong with Web itself.
  window->Refresh();
  EXPECT_EQ(Titles(-1), (std::vector<std::u16string>{u"Bookmark bar", u"Unclassified"}));
}

TEST_F(BookmarkPanelWindowTest, OpenFoldersAreRememberedInTheUserLayerAndOpenAgain) {
  Make();
  // The key ends in the folder's id, so each folder has a setting of its own.
  const std::u16string key = u"client.BookmarkTreeWidget-BookmarkTree-{news}";
  Toggle(u"{news}", 1, true);
  EXPECT_EQ(UserSetting(key), u"1");
  EXPECT_EQ(Titles(Row(u"{news}")), (std::vector<std::u16string>{u"Paper"}));
  // The refresh rebuilds the rows, so an open News afterwards shows that the stored "1" was read
  // back and the children filled with it.
  window->Refresh();
  EXPECT_TRUE(window->Tree().IsExpanded(Row(u"{news}")));
  EXPECT_EQ(Titles(Row(u"{news}")), (std::vector<std::u16string>{u"Paper"}));
  // Closing takes the value out of the user's layer instead of storing a 0 there.
  Toggle(u"{news}", 1, false);
  EXPECT_EQ(UserSetting(key), u"<none>");

  // The default layer's value does not open a folder: only the user's own does.
  services.properties->SetValue2(key.c_str(), u"1");
  window->Refresh();
  EXPECT_TRUE(Titles(Row(u"{news}")).empty());
  services.Set(key.c_str(), u"true");  // only "1" counts
  window->Refresh();
  EXPECT_TRUE(Titles(Row(u"{news}")).empty());
}

// Typing starts a search only after a wait, which the virtual clock makes exact; Return searches
// at once.
TEST_F(BookmarkPanelWindowTest, SearchingListsMatchesFlatAfterASecondAndAnEmptiedBoxBringsTheTreeBack) {
  Make();
  SetWindowTextW(window->EditWindow(), u"paper");
  tw::testing::PumpMessages();
  // The three top rows are the bar, News and Web. Pumping alone must not start the search, as no
  // virtual time has passed yet.
  EXPECT_EQ(Titles(-1).size(), 3u);  // still the tree
  clock.Advance(1000);
  tw::testing::PumpMessages();
  EXPECT_EQ(Titles(-1), (std::vector<std::u16string>{u"Paper"}));
  // Rows of a flat result list have no place among siblings that a drop could refer to, so
  // dragging is off until the tree is back.
  EXPECT_FALSE(window->Tree().dragEnabled);

  struct Case {
    const char16_t* text;
    std::vector<std::u16string> found;
  } cases[] = {{u"www.web", {u"Web"}},  // the address after its scheme
               {u"https", {}},          // the scheme itself is never matched
               {u"comment-only", {}}};  // nor is the comment
  for (const Case& c : cases) {
    SetWindowTextW(window->EditWindow(), c.text);
    // Return stands in for the wait, so the clock is not advanced in this loop.
    SendMessageW(window->EditWindow(), WM_KEYDOWN, VK_RETURN, 0);
    tw::testing::PumpMessages();
    EXPECT_EQ(Titles(-1), c.found) << tw::Utf16ToUtf8(c.text);
  }
  // No pump and no clock step follow: emptying the box must bring the tree back within this very
  // call.
  SetWindowTextW(window->EditWindow(), u"");
  EXPECT_EQ(Titles(-1), (std::vector<std::u16string>{u"Bookmark bar", u"News", u"Web"}));
  EXPECT_TRUE(window->Tree().dragEnabled);
}

TEST_F(BookmarkPanelWindowTest, DropsPlaceByTheFractionOfTheTargetsChildren) {
  // The index is that of the hovered item, and "bottom" adds one to it: 2 of 5 gives (2+1)/5 =
  // 0.6, "top" gives 2/5 = 0.4. A new item counts as one more child: 2 of 4 at the bottom is
  // (2+1)/(4+1) = 0.6. "folder" gives 1.0 whatever the index. With no children a new item gives
  // 0/1 = 0.0, while for an existing one there is nothing to divide by and the answer is 1.0.
  struct Case {
    std::size_t children;
    bool isNew;
    long long index;
    const char16_t* position;
    double fraction;
  } cases[] = {{5, false, 2, u"bottom", 0.6}, {5, false, 2, u"top", 0.4}, {4, true, 2, u"bottom", 0.6},
               {5, false, 3, u"folder", 1.0}, {0, true, 0, u"top", 0.0},   {0, false, 0, u"top", 1.0}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(BookmarkPanelWindow::DropFraction(c.children, c.isNew, c.index, c.position), c.fraction)
        << c.children << " " << tw::Utf16ToUtf8(c.position);
}

TEST_F(BookmarkPanelWindowTest, DroppedBookmarksMoveAndDroppedLinksBecomeNewBookmarksCountedInTheirFolder) {
  Make();
  for (const char16_t* name : {u"one", u"two", u"three", u"four"})
    store.Put(std::u16string(u"{") + name + u"}", u"{news}", 1, name, u"http://x/");
  // {news} now holds Paper, one, two, three, four: five children; "two" is at 2.
  services.FireNow(u"BookmarkPanelWindow.Dropped", {{u"type", u"bookmark"}, {u"insertPosition", u"bottom"},
                                                    {u"hoveredItemId", u"{two}"}, {u"droppedItemId", u"{paper}"}});
  tw::testing::PumpMessages();
  // An assertion and not an expectation, since the next lines index into the list.
  ASSERT_EQ(store.moves.size(), 1u);
  EXPECT_EQ(store.moves[0].id, u"{paper}");
  EXPECT_EQ(store.moves[0].parent, u"{news}");
  // Below {two}, which is at 2 of five children: (2+1)/5.
  EXPECT_DOUBLE_EQ(store.moves[0].position, 0.6);

  services.FireNow(u"BookmarkPanelWindow.Dropped",
                   {{u"type", u"linktext"}, {u"insertPosition", u"top"}, {u"hoveredItemId", u"{two}"},
                    {u"title", u"Dropped"}, {u"uri", u"http://dropped/"}});
  tw::testing::PumpMessages();
  ASSERT_EQ(store.moves.size(), 2u);
  // The store gave the new bookmark its id, so the recorded move is the only way to find it and
  // check its name.
  EXPECT_EQ(store.items[store.moves[1].id].texts[u"name"], u"Dropped");
  // The new item is already among the six children; counted once more, as a new one is.
  EXPECT_DOUBLE_EQ(store.moves[1].position, 2.0 / 7.0);

  // Dropped into a folder, the hovered item itself becomes the parent; in the two drops before, it
  // was the hovered item's parent.
  services.FireNow(u"BookmarkPanelWindow.Dropped",
                   {{u"type", u"bookmark"}, {u"insertPosition", u"folder"}, {u"hoveredItemId", u"{news}"},
                    {u"droppedItemId", u"{web}"}});
  // An unknown type must be ignored, so the count below stays at three.
  services.FireNow(u"BookmarkPanelWindow.Dropped", {{u"type", u"unknown"}, {u"hoveredItemId", u"{news}"}});
  tw::testing::PumpMessages();
  ASSERT_EQ(store.moves.size(), 3u);
  EXPECT_EQ(store.moves[2].parent, u"{news}");
  EXPECT_DOUBLE_EQ(store.moves[2].position, 1.0);
}

// Guards the bookkeeping of row indices: filling one feed again shifts the rows of the other.
TEST_F(BookmarkPanelWindowTest, AFeedReopenedAfterAnEarlierDeletionShowsOnlyItsCurrentEntries) {
  for (const char16_t* id : {u"{feedA}", u"{feedB}"}) {
    store.Put(id, kFolderRoot, 1, id, std::u16string(u"http://feeds.example/") + id + u".xml");
    // This number marks the bookmark as a feed; its address is the key under which the fake holds
    // the entries.
    store.items[id].numbers[u"feed"] = 1;
    store.items[id].texts[u"type"] = u"item";
  }
  MirrorMenu();
  // The leading number is the feed's state: with 2 the entries are shown, with 1, further down,
  // the placeholder is.
  feeds.feeds[u"http://feeds.example/{feedA}.xml"] = {2, {{u"a1", u"http://a/1"}, {u"a2", u"http://a/2"}}};
  feeds.feeds[u"http://feeds.example/{feedB}.xml"] = {2, {{u"b1", u"http://b/1"}}};
  Make();
  Toggle(u"{feedA}", 2, true);
  Toggle(u"{feedB}", 2, true);
  Toggle(u"{feedA}", 2, true);  // deletes A's entries before B's rows
  // With a1 and a2 deleted, b1 no longer stands at the index it had when B was first opened.
  // Opening B again has to remove b1 at its present place and not whatever row stands at the old
  // one.
  feeds.feeds[u"http://feeds.example/{feedB}.xml"] = {2, {{u"b2", u"http://b/2"}, {u"b3", u"http://b/3"}}};
  Toggle(u"{feedB}", 2, true);
  EXPECT_EQ(Titles(Row(u"{feedA}")), (std::vector<std::u16string>{u"a1", u"a2"}));
  EXPECT_EQ(Titles(Row(u"{feedB}")), (std::vector<std::u16string>{u"b2", u"b3"}));
  // Titles sees the children of one row only; going through all items also finds a b1 left under
  // another parent.
  std::vector<std::u16string> all;
  for (const auto& item : window->Tree().Items()) all.push_back(item.title);
  EXPECT_EQ(std::count(all.begin(), all.end(), u"b1"), 0);

  // A feed still being fetched shows the placeholder row.
  feeds.feeds[u"http://feeds.example/{feedB}.xml"].state = 1;
  Toggle(u"{feedB}", 2, true);
  EXPECT_EQ(Titles(Row(u"{feedB}")), (std::vector<std::u16string>{u"通信中..."}));
}

TEST_F(BookmarkPanelWindowTest, BookmarksOpenWithTheSettingsTextsAndAMiddleClickAsANewTab) {
  // A local object, so it is unregistered at the end of the test; the fixture's destructor doesn't
  // know of it.
  panel_testing::RecordingTabs tabs;
  services.plugins.Add("TabManager", static_cast<YzITabManager*>(&tabs));
  services.Set(u"client.BookmarkPanelSetting-CreateNewWindow", u"false");
  Make();
  for (const char16_t* eventName : {u"BookmarkPanelWindow.ItemSelected", u"BookmarkPanelWindow.ItemMiddleSelected"}) {
    auto parameters = YziStringDictionary::Create();
    parameters->SetValue(u"type", u"3");  // a feed entry carries no id
    parameters->SetValue(u"url", u"http://entry/");
    services.events->FireEventNow(eventName, static_cast<YzIStringDictionary*>(parameters.Get()), nullptr);
  }
  tw::testing::PumpMessages();
  const auto& opened = tabs.controller().opened;
  ASSERT_EQ(opened.size(), 2u);
  // The settings' texts are passed on as they are: "false" as set above, and an empty "activate"
  // because that setting was not set.
  EXPECT_EQ(opened[0].second, (panel_testing::Parameters{{u"new", u"false"}, {u"activate", u""}}));
  // The middle click overrides "new" alone; "activate" still follows the settings.
  EXPECT_EQ(opened[1].second, (panel_testing::Parameters{{u"new", u"true"}, {u"activate", u""}}));
  services.plugins.Remove("TabManager");
}

TEST_F(BookmarkPanelWindowTest, ToolTipsCarryWhatTheSettingsChoose) {
  // With none of the three settings on, the tip is empty whatever it is given.
  EXPECT_EQ(BookmarkPanelWindow::BuildToolTip(u"T", u"http://u/", u"C"), u"");
  services.Set(u"client.BookmarkPanelSetting-ShowTitleInToolTip", u"true");
  services.Set(u"client.BookmarkPanelSetting-ShowUriInToolTip", u"true");
  services.Set(u"client.BookmarkPanelSetting-ShowCommentInToolTip", u"true");
  EXPECT_EQ(BookmarkPanelWindow::BuildToolTip(u"T", u"http://u/", u"C"), u"T\nhttp://u/\nC");
  // The title's limit is 100 characters: 101 are cut to 97 plus three dots, while exactly 100 stay
  // whole. The line breaks remain even when address and comment are empty.
  EXPECT_EQ(BookmarkPanelWindow::BuildToolTip(std::u16string(101, u'a'), u"", u""),
            std::u16string(97, u'a') + u"...\n\n");
  EXPECT_EQ(BookmarkPanelWindow::BuildToolTip(std::u16string(100, u'a'), u"", u""), std::u16string(100, u'a') + u"\n\n");
}

}  // namespace
