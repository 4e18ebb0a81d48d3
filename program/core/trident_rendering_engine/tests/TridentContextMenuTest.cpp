// The page's context menu as the user is shown it: the control's menu of the clicked kind with its
// items enabled by what lies under the pointer, the menu files' items where each file puts them,
// items whose page values are absent left out, and separators never doubled or at an end.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "LegacyBrowserTestSupport.h"
#include "LoopbackHttpServer.h"
#include "TridentContextMenu.h"
#include "WebAreaTestPage.h"
#include "platform/com.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"
#include "platform/web_host.h"

namespace {

struct MenuItemSeen {
  UINT id = 0;
  std::u16string text;
  bool separator = false;
  bool grayed = false;
  HMENU submenu = nullptr;
};

std::vector<MenuItemSeen> ItemsOf(HMENU menu) {
  std::vector<MenuItemSeen> items;
  for (int position = 0; position < GetMenuItemCount(menu); ++position) {
    WCHAR text[128] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = 128;
    GetMenuItemInfoW(menu, UINT(position), TRUE, &info);
    items.push_back({info.wID, text, (info.fType & MFT_SEPARATOR) != 0, (info.fState & MFS_GRAYED) != 0, info.hSubMenu});
  }
  return items;
}

int PositionOfText(const std::vector<MenuItemSeen>& items, std::u16string_view text) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].text == text) return int(i);
  return -1;
}
int PositionOfId(const std::vector<MenuItemSeen>& items, UINT id) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!items[i].separator && items[i].id == id) return int(i);
  return -1;
}

void ExpectTidy(const std::vector<MenuItemSeen>& items) {
  ASSERT_FALSE(items.empty());
  EXPECT_FALSE(items.front().separator);
  EXPECT_FALSE(items.back().separator);
  for (std::size_t i = 1; i < items.size(); ++i) EXPECT_FALSE(items[i].separator && items[i - 1].separator) << i;
}

class TridentContextMenuTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (menus_) DestroyMenu(menus_);
  }
  // The control's menu of the kind, made into the page's menu with these files.
  HMENU Build(ContextMenuFacts facts) {
    menus_ = tw::web::LoadWebBrowserContextMenus();
    HMENU menu = GetSubMenu(menus_, int(facts.kind));
    facts.readMenuFile = [this](const std::u16string& name) -> std::optional<std::string> {
      asked_.push_back(name);
      auto file = files_.find(name);
      if (file == files_.end()) return std::nullopt;
      return file->second;
    };
    facts.label = [](const std::u16string& name) { return name; };
    commands_ = BuildPageContextMenu(menu, facts);
    return menu;
  }

  HMENU menus_ = nullptr;
  std::map<std::u16string, std::string> files_;
  std::vector<std::u16string> asked_;
  ContextCommandMap commands_;
};

TEST_F(TridentContextMenuTest, WithoutMenuFilesThePageMenuIsTheControlsWithItsItemsEnabledByWhatLiesThere) {
  ContextMenuFacts facts;
  facts.kind = CONTEXT_MENU_DEFAULT;
  facts.canGoForward = true;
  facts.commandEnabled = [](ULONG command) -> std::optional<bool> {
    if (command == 13) return std::nullopt;  // paste: the target could not tell
    return command == 17;                    // select all only
  };
  HMENU menu = Build(facts);
  const std::vector<MenuItemSeen> items = ItemsOf(menu);
  ExpectTidy(items);
  EXPECT_TRUE(commands_.empty());
  struct Expected {
    UINT id;
    bool grayed;
  };
  for (Expected expected : {Expected{IDM_GOBACKWARD, true}, {IDM_GOFORWARD, false}, {IDM_SELECTALL, false},
                            {IDM_PASTE, false}, {IDM_PRINT, true}, {IDM_SAVEBACKGROUND, true}}) {
    const int position = PositionOfId(items, expected.id);
    ASSERT_GE(position, 0) << expected.id;
    EXPECT_EQ(items[position].grayed, expected.grayed) << expected.id;
  }
  EXPECT_EQ(asked_, (std::vector<std::u16string>{u"BrwsCtxtMenuStdDefaultPopup.xml", u"BrwsCtxtMenuStdInternalPopup.xml",
                                                 u"BrwsCtxtMenuStdAddPopup.xml"}));
}

TEST_F(TridentContextMenuTest, EachMenuFilesItemsGoWhereTheFileSaysNumberedInTheOrderTheyWentIn) {
  files_[u"BrwsCtxtMenuStdDefaultPopup.xml"] = R"xml(<m><item name="Top" action="One"/></m>)xml";
  files_[u"BrwsCtxtMenuStdInternalPopup.xml"] = R"xml(<m><item name="Middle" action="Two"/></m>)xml";
  files_[u"BrwsCtxtMenuStdAddPopup.xml"] = R"xml(<m><item name="End" action="Three"/></m>)xml";
  ContextMenuFacts facts;
  HMENU menu = Build(facts);
  const std::vector<MenuItemSeen> items = ItemsOf(menu);
  ExpectTidy(items);
  EXPECT_EQ(PositionOfText(items, u"Top"), 0);
  EXPECT_TRUE(items[1].separator);
  EXPECT_EQ(PositionOfText(items, u"Middle") + 1, PositionOfId(items, IDM_CREATESHORTCUT));
  EXPECT_EQ(PositionOfText(items, u"End"), int(items.size()) - 1);
  EXPECT_TRUE(items[items.size() - 2].separator);
  EXPECT_EQ(commands_, (ContextCommandMap{{16385, u"One"}, {16386, u"Two"}, {16387, u"Three"}}));
  EXPECT_EQ(items[0].id, 16385u);
}

TEST_F(TridentContextMenuTest, ItemsNeedingAbsentPageValuesGoAndASubmenuLeftEmptyIsShownDisabled) {
  files_[u"BrwsCtxtMenuAchAddPopup.xml"] = R"xml(<m>
    <item name="Send link" action="Send('%LINK-URI%')"/>
    <item name="-"/><item name="-"/>
    <item name="Save picture" action="Save('%IMG-URI%')"/>
    <item name="Look up"><item name="Word" action="_Word"/><item name="Quote" action="Quote('%SELECT-TEXT%')"/></item>
    <item name="Selection only"><item name="Quote" action="Quote('%SELECT-TEXT%')"/></item>
    <item name="-"/>
  </m>)xml";
  ContextMenuFacts facts;
  facts.kind = CONTEXT_MENU_ANCHOR;
  facts.hasLink = true;
  facts.bookmarksAvailable = false;
  HMENU menu = Build(facts);
  const std::vector<MenuItemSeen> items = ItemsOf(menu);
  ExpectTidy(items);
  EXPECT_GE(PositionOfText(items, u"Send link"), 0);
  EXPECT_EQ(PositionOfText(items, u"Save picture"), -1);
  const int lookUp = PositionOfText(items, u"Look up");
  ASSERT_GE(lookUp, 0);
  EXPECT_FALSE(items[lookUp].grayed);
  EXPECT_EQ(ItemsOf(items[lookUp].submenu).size(), 1u);
  const int selectionOnly = PositionOfText(items, u"Selection only");
  ASSERT_GE(selectionOnly, 0);
  EXPECT_TRUE(items[selectionOnly].grayed);
  EXPECT_TRUE(ItemsOf(items[selectionOnly].submenu).empty());
  // Without the bookmark store the control's item stays, disabled.
  const int favourites = PositionOfId(items, IDM_ADDFAVORITES);
  ASSERT_GE(favourites, 0);
  EXPECT_TRUE(items[favourites].grayed);
}

TEST_F(TridentContextMenuTest, ATelephoneLinkReadsItsOwnFilesAndASelectionMakesActionsSearchItemNames) {
  files_[u"BrwsCtxtMenuTelAddPopup.xml"] = R"xml(<m><item name="Call" action="_EtoJ"/></m>)xml";
  files_[u"BrwsCtxtMenuAchAddPopup.xml"] = R"xml(<m><item name="Link item" action="Other"/></m>)xml";
  ContextMenuFacts facts;
  facts.kind = CONTEXT_MENU_ANCHOR;
  facts.telephoneLink = true;
  facts.hasLink = true;
  facts.selectedText = u"word";
  HMENU menu = Build(facts);
  const std::vector<MenuItemSeen> items = ItemsOf(menu);
  EXPECT_GE(PositionOfText(items, u"Call"), 0);
  EXPECT_EQ(PositionOfText(items, u"Link item"), -1);
  EXPECT_EQ(commands_, (ContextCommandMap{{16385, u"_EtoJ_Word"}}));
}

// The add-bookmark dialog for what lies at a point of a real page.
class BookmarkAtPointTest : public legacy_testing::LegacyBrowserTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    server_.AddPage("/page.html",
                    "<html><body style=\"margin:0\">"
                    "<a href=\"/target.html\" title=\"Link: a/b?\" style=\"display:block;height:40px\">LINK</a>"
                    "<img src=\"/pic.png\" title=\"Picture title\" style=\"display:block;width:30px;height:30px\">"
                    "</body></html>");
    ASSERT_TRUE(server_.Start());
    browser_ = trident_testing::ShowInWebArea(window_, server_.Url("/page.html"));
    ASSERT_NE(browser_, nullptr);
  }
  void TearDown() override {
    if (browser_) browser_->Release();
    CoUninitialize();
  }
  // The dialog's parameters for a click at the page's point.
  std::optional<core_library::testing::FakeEventService::Fired> BookmarkAt(int x, int y) {
    POINT screen{x, y};
    ClientToScreen(tw::web::WebBrowserServerWindow(browser_), &screen);
    const std::size_t before = events_.fired.size();
    if (!BookmarkElementAtPoint(browser_, screen.x, screen.y) || events_.fired.size() != before + 1) return std::nullopt;
    return events_.fired.back();
  }

  tw::standins::LoopbackHttpServer server_;
  tw::testing::TestWindow window_{tw::testing::TestWindowOptions{WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 320, 240}};
  IWebBrowser2* browser_ = nullptr;
};

TEST_F(BookmarkAtPointTest, ALinkOrPictureGivesItsAddressAndFileSafeTitleAndElsewhereTheActiveTabIsAsked) {
  auto link = BookmarkAt(10, 20);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->id, u"BookmarkStatusItem.OpenBookmarkDialog");
  EXPECT_EQ(link->Get(u"uri"), tw::Utf8ToUtf16(server_.Url("/target.html")));
  EXPECT_EQ(link->Get(u"title"), u"Link- a-b-");
  auto picture = BookmarkAt(10, 55);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->Get(u"uri"), tw::Utf8ToUtf16(server_.Url("/pic.png")));
  EXPECT_EQ(picture->Get(u"title"), u"Picture title");
  auto page = BookmarkAt(200, 150);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->Get(u"uri"), u"");
  EXPECT_EQ(page->Get(u"title"), u"");
}

}  // namespace
