// The main window's menu sources and the commands of its buttons, menu items and tab-group bar.
#include "MainWindowTestSupport.h"
#include "TitleMenuBuilders.h"
#include "core_library/ReservedNames.h"
#include "core_library/testing/FakeBookmarkManager.h"
#include "WidgetElementAccess.h"

namespace {

using namespace client_testing;
using widget_access::Child;
using widget_access::ChildCount;
using widget_access::FindElement;
using widget_access::OwnTextByName;
using widget_access::Root;

// A failed parse is recorded without ending the test, so the caller goes on with whatever
// CreateDocument left in the pointer.
ComPtr<YzIXmlDocument> Parse(YzIXmlService* xml, const char16_t* text) {
  ComPtr<YzIXmlDocument> document;
  EXPECT_EQ(xml->CreateDocument(text, document.Put()), S_OK);
  return document;
}

// Reads one level only and keeps the order of the children, so comparing the result checks the
// sequence of the entries and shows leftovers and duplicates too.
std::vector<std::u16string> ChildIds(YzIXmlElement* element) {
  std::vector<std::u16string> ids;
  for (int i = 0; i < ChildCount(element); ++i) ids.push_back(OwnTextByName(Child(element, i).Get(), u"id"));
  return ids;
}

struct Item {
  std::u16string name, event, enabled, check;
  bool operator==(const Item&) const = default;
};
// Found by gtest through the argument's namespace, so a failed comparison of two menus prints
// readable entries instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Item& item) {
  return out << Narrow(item.name) << " | " << Narrow(item.event) << " | enabled=" << Narrow(item.enabled)
             << " | check=" << Narrow(item.check);
}

// Flattens the top level of a menu for comparison. A child with another tag than "item" records a
// failure but is still listed, so the comparison that follows shows where it stands.
std::vector<Item> Items(YzIXmlDocument* menu) {
  std::vector<Item> items;
  ComPtr<YzIXmlElement> root = Root(menu);
  for (int i = 0; i < ChildCount(root.Get()); ++i) {
    ComPtr<YzIXmlElement> item = Child(root.Get(), i);
    EXPECT_EQ(widget_access::OwnText(item.Get(), widget_access::kTagName), u"item");
    items.push_back({OwnTextByName(item.Get(), u"name"), OwnTextByName(item.Get(), u"event", u"<none>"),
                     OwnTextByName(item.Get(), u"enabled", u"<none>"), OwnTextByName(item.Get(), u"check", u"<none>")});
  }
  return items;
}

class MainWindowMenusTest : public MainWindowTest {
 protected:
  // The builders are set through free functions and outlive the test body, while the lambdas given
  // to them capture its locals by reference. Clearing them here keeps a later test from calling
  // into a stack frame that is gone.
  ~MainWindowMenusTest() override { client::ClearTitleMenuBuilders(); }

  ComPtr<YzIXmlDocument> MenuOf(const char16_t* id) { return popup->Menu(id); }
};

// Both documents are registered before Build(), because the test is about what the factory does
// with sources it finds already there. Pointer comparisons tell a replaced document from one that
// was kept and edited.
TEST_F(MainWindowMenusTest, BuildingTheWidgetTreeRegistersTheFourMenusAndFillsTheirToolbars) {
  // A view menu registered before is replaced; a title menu registered before is kept.
  ComPtr<YzIXmlDocument> oldPanel = Parse(xml.Get(), u"<menu><item id='old'/></menu>");
  // "mine" lies outside the Toolbar folder and has to survive. "stale" lies inside it and has to
  // go, since the folder is filled anew.
  ComPtr<YzIXmlDocument> ownTitle =
      Parse(xml.Get(), u"<menu><item id='mine'/><folder id='Toolbar'><item id='stale'/></folder></menu>");
  popup->SetMenuSource(u"panel-view-menu", oldPanel.Get());
  popup->SetMenuSource(u"title-menu", ownTitle.Get());
  Build();

  ComPtr<YzIXmlDocument> panel = MenuOf(u"panel-view-menu");
  ASSERT_TRUE(panel);
  EXPECT_NE(panel.Get(), oldPanel.Get());
  const std::vector<std::u16string> toolbars = {u"toolbar-menubar", u"toolbar-bookmarkbar", u"toolbar-cabinetbar",
                                                u"toolbar-extensionbar", u"toolbar-statusbar"};
  EXPECT_EQ(ChildIds(Root(panel.Get()).Get()), toolbars);

  EXPECT_EQ(MenuOf(u"title-menu").Get(), ownTitle.Get());
  // The exact list is compared, so this also proves that "stale" was removed and not merely
  // followed by the five toolbars.
  EXPECT_EQ(ChildIds(FindElement(ownTitle.Get(), u"Toolbar").Get()), toolbars);
  EXPECT_TRUE(FindElement(ownTitle.Get(), u"mine"));

  ComPtr<YzIXmlDocument> menuBar = MenuOf(u"menubar-view-menu");
  ASSERT_TRUE(menuBar);
  EXPECT_EQ(ChildIds(FindElement(menuBar.Get(), u"Toolbar").Get()), toolbars);
  // Copies: the panel menu keeps its own items.
  EXPECT_NE(Child(FindElement(menuBar.Get(), u"Toolbar").Get(), 0).Get(), Child(Root(panel.Get()).Get(), 0).Get());

  ComPtr<YzIXmlDocument> page = MenuOf(u"command-page-menu");
  ASSERT_TRUE(page);
  EXPECT_TRUE(FindElement(page.Get(), u"zoom-ratio"));
}

// The expected value is taken from IsVendorSiteReachable(), so the test holds either way. Where
// the site can be reached, the attribute must be absent; an explicit "true" would fail as well.
TEST_F(MainWindowMenusTest, HelpIsGreyedWhileTheBuildsOwnSiteCannotBeReached) {
  ComPtr<YzIXmlDocument> title =
      Parse(xml.Get(), u"<menu><item id='title-menu-help' action='Help'/><folder id='Toolbar'/></menu>");
  popup->SetMenuSource(u"title-menu", title.Get());
  Build();
  EXPECT_EQ(OwnTextByName(FindElement(title.Get(), u"title-menu-help").Get(), u"enabled", u"<none>"),
            IsVendorSiteReachable() ? u"<none>" : u"false");
}

// One tab model and the menu it must give. The entries after the groups are the same in each case
// but for two switches, so they are kept out of the table.
struct GroupCase {
  const char* what;
  std::vector<std::pair<std::u16string, Texts>> groups;  // id, properties
  // Index into groups; it goes straight to FakeTabManager::current.
  int current;
  std::vector<Item> expected;  // the group items
  // Whether the bookmark, refresh and private entries are enabled. Rename and close-all are
  // expected to be enabled in every case.
  bool commandsEnabled;
  bool commandsChecked;
};

TEST_F(MainWindowMenusTest, TheTabGroupMenuListsTheGroupsAndEnablesTheGroupCommandsByTheOtherGroups) {
  Build();
  // The controller has to be there before BuildTabGroupMenu(), which leaves the registered menu
  // alone without one.
  tabs->controller = FakeTabController::Make();
  const Item rename{u"グループ名の変更", u"TabGroupBar.Rename", u"true", u"<none>"};
  const Item separator{u"-", u"<none>", u"true", u"<none>"};
  const Item closeAll{u"すべてのタブを閉じる", u"TabGroupBar.CloseAllTab", u"true", u"<none>"};
  auto shared = [&](const char16_t* enabled, const char16_t* check) {
    const std::u16string c = check;
    return std::vector<Item>{separator,
                             rename,
                             {u"ブックマークとして保存", u"TabGroupBar.AddToBookmark", enabled, c},
                             {u"すべてのタブを更新", u"TabGroupBar.RefreshAll", enabled, c},
                             separator,
                             {u"プライベートブラウズ", u"TabGroupBar.TogglePrivate", enabled, c},
                             separator,
                             closeAll};
  };
  // The event text carries its parameter inline: for "g0" it is
  // TabGroupBar.SelectGroup({'group-id':'g0'}).
  auto select = [](const char16_t* id) { return u"TabGroupBar.SelectGroup({'group-id':'" + std::u16string(id) + u"'})"; };
  // The commands are enabled when a group other than the current one is not private. With g0
  // current, a public g1 enables them and a private g1 does not; with the private g1 current, the
  // public g0 enables them, and the privacy of g1 itself sets the check marks. The untitled g0
  // shows as ブルー and g1 as グレイ.
  const GroupCase cases[] = {
      {"a single group: nothing to save or refresh apart from it",
       {{u"g0", {{u"title", u"Work"}}}},
       0,
       {{u"Work", select(u"g0"), u"true", u"true"}},
       false,
       false},
      {"an untitled group shows its colour; another public group enables the commands",
       {{u"g0", {{u"title", u"Work"}}}, {u"g1", {}}},
       0,
       {{u"Work", select(u"g0"), u"true", u"true"}, {u"グレイ", select(u"g1"), u"true", u"<none>"}},
       true,
       false},
      {"another group that is private does not count",
       {{u"g0", {}}, {u"g1", {{u"private", u"true"}}}},
       0,
       {{u"ブルー", select(u"g0"), u"true", u"true"}, {u"グレイ", select(u"g1"), u"true", u"<none>"}},
       false,
       false},
      {"a private current group checks the commands",
       {{u"g0", {}}, {u"g1", {{u"private", u"true"}}}},
       1,
       {{u"ブルー", select(u"g0"), u"true", u"<none>"}, {u"グレイ", select(u"g1"), u"true", u"true"}},
       true,
       true},
  };
  // All cases run against one factory, so every build must start from an empty menu; entries left
  // from the case before would break the comparison.
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.what);
    tabs->groups.clear();
    for (const auto& [id, properties] : c.groups) tabs->groups.push_back(ComPtr<YzITabGroup>(FakeGroup::Make(id, properties)));
    tabs->current = c.current;
    factory->BuildTabGroupMenu();
    std::vector<Item> expected = c.expected;
    const auto tail = shared(c.commandsEnabled ? u"true" : u"false", c.commandsChecked ? u"true" : u"<none>");
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(Items(MenuOf(u"tabgroup-popup-menu").Get()), expected);
  }
}

// Follows one registered document by its address: as long as the pointer stays the same, nothing
// was rebuilt.
TEST_F(MainWindowMenusTest, TheTabGroupMenuStaysAsItWasWithoutTheTabController) {
  Build();
  ComPtr<YzIXmlDocument> previous = Parse(xml.Get(), u"<menu/>");
  popup->SetMenuSource(u"tabgroup-popup-menu", previous.Get());
  // With a group present, the missing controller is the only thing that can hold the build back.
  tabs->groups.push_back(ComPtr<YzITabGroup>(FakeGroup::Make(u"g0", Texts{})));
  // The event still reports S_OK, so having nothing to build is not passed on as an error.
  EXPECT_EQ(Fire(u"XmlWidgetPopup.ShowMenu", {{u"id", u"tabgroup-popup-menu"}, {u"timing", u"before"}}), S_OK);
  EXPECT_EQ(MenuOf(u"tabgroup-popup-menu").Get(), previous.Get());

  // From here on a build is possible, so the next two events differ only in their timing.
  tabs->controller = FakeTabController::Make();
  // After the menu showed nothing is built.
  Fire(u"XmlWidgetPopup.ShowMenu", {{u"id", u"tabgroup-popup-menu"}, {u"timing", u"after"}});
  EXPECT_EQ(MenuOf(u"tabgroup-popup-menu").Get(), previous.Get());
  Fire(u"XmlWidgetPopup.ShowMenu", {{u"id", u"tabgroup-popup-menu"}, {u"timing", u"before"}});
  EXPECT_NE(MenuOf(u"tabgroup-popup-menu").Get(), previous.Get());
}

// Two counters separate the parts of the menu: the bookmark folder is refilled only while it is
// stale, whereas the account entries and the enabled states are renewed at each opening.
TEST_F(MainWindowMenusTest, TheTitleMenuRebuildsItsBookmarksOnlyAfterAChangeAndItsEntriesFollowTheStore) {
  int syncFills = 0, folderFills = 0;
  client::SetAccountSyncItemsBuilder([&](YzIXmlElement* element) {
    ++syncFills;
    ComPtr<YzIXmlDocument> document;
    element->GetDocument(document.Put());
    ComPtr<YzIXmlElement> end, item;
    // The end marker is the position to insert before, so the new item becomes the last child. If
    // the folder were not emptied first, a second opening would leave two "account" entries.
    document->GetEndMarker(end.Put());
    document->CreateElement(element, end.Get(), item.Put());
    item->SetTextByName(u"id", u"account");
  });
  // Each builder is its own: setting one keeps the other.
  client::SetBookmarkFolderItemsBuilder([&](YzIXmlElement*) { ++folderFills; });
  // The bookmark entries follow the store, which is missing at first. It outlives the fixture's
  // plug-in service, which lets go of it at the end.
  static core_library::testing::FakeBookmarkManager store;
  // The store is static and keeps its state if the test is repeated in one process, so the
  // starting value is set explicitly.
  store.enabled = false;
  // This mode makes the title menu call the folder builder, which folderFills counts.
  properties->SetValue(u"client.ClientSetting-BookmarkManagementMode", u"folder");
  Build();
  ComPtr<YzIXmlDocument> title = MenuOf(u"title-menu");
  ASSERT_TRUE(title);
  // Calls the factory directly, without the popup event; the loop at the end takes the way through
  // the event.
  auto open = [&] { return factory->FillTitleMenu(); };
  auto enabled = [&](const char16_t* id) { return OwnTextByName(FindElement(title.Get(), id).Get(), u"enabled"); };

  // A freshly built tree counts as stale, so the first opening fills the bookmarks without any
  // change having been announced.
  EXPECT_TRUE(factory->FavoritesMenuStale());
  ASSERT_EQ(open(), S_OK);
  EXPECT_EQ(folderFills, 1);
  EXPECT_FALSE(factory->FavoritesMenuStale());
  // No BookmarkManagerV3 is registered yet, and the entry is switched off explicitly instead of
  // being left without the attribute.
  EXPECT_EQ(enabled(u"bookmark-add"), u"false");
  plugins.Add("BookmarkManagerV3", static_cast<YzIBookmarkManagerV3*>(&store));
  ASSERT_EQ(open(), S_OK);
  EXPECT_EQ(enabled(u"bookmark-add"), u"false") << "a store that reports itself disabled";
  store.enabled = true;
  ASSERT_EQ(open(), S_OK);
  // Three openings and still one fill: neither the store appearing nor its becoming enabled marks
  // the bookmarks stale. Only the enabled states followed it.
  EXPECT_EQ(folderFills, 1);
  for (const char16_t* id : {u"bookmark-add", u"ombrixpass-sync-start", u"data-import", u"data-recovery", u"customize",
                             u"command-pass-menu"})
    EXPECT_EQ(enabled(id), u"true") << Narrow(id);
  // The account entries are made again at every opening, never piled up.
  EXPECT_EQ(syncFills, 3);
  EXPECT_EQ(ChildIds(FindElement(title.Get(), u"title-menu-sync").Get()), std::vector<std::u16string>{u"account"});
  // One registration comes from building the tree and one from each of the three openings.
  EXPECT_EQ(popup->registrations[u"title-menu"], 4);

  // Each of these events must mark the bookmarks stale by itself. The opening inside the loop uses
  // the mark up, so the count goes from 1 to 4; opening once after all three events would give
  // only 2.
  for (const char16_t* change : {u"BookmarkManagerV3.Update", u"Option.Closed", u"PanelWidget.ChangeBookmarkManagement"}) {
    Fire(change, {});
    ASSERT_EQ(Fire(u"XmlWidgetPopup.ShowMenu", {{u"id", u"title-menu"}, {u"timing", u"before"}}), S_OK);
  }
  EXPECT_EQ(folderFills, 4);
}

// The same folder is filled from the pull-down menu in one mode and left empty in another. The
// mode is changed after Build(), so it has to be read when the menu is filled.
TEST_F(MainWindowMenusTest, TheBookmarkPartOfTheTitleMenuFollowsTheBookmarkMode) {
  int pullDowns = 0;
  // This builder returns nothing. It registers a menu under a fixed name, and the title menu takes
  // its entries from there, so both sides depend on that exact name.
  client::SetBookmarksMenuBuilder([&] {
    ++pullDowns;
    ComPtr<YzIXmlDocument> menu;
    xml->CreateDocument(u"<menu><item id='fav-a'/><item id='fav-b'/></menu>", menu.Put());
    popup->SetMenuSource(u"MenuBarWidget.Favorite.Popup-menu", menu.Get());
  });
  Build();
  ComPtr<YzIXmlDocument> title = MenuOf(u"title-menu");
  // Looked up once and used after both fills, so the folder element itself must stay in place
  // while its children change.
  ComPtr<YzIXmlElement> favorites = FindElement(title.Get(), u"title-menu-favorite");
  properties->SetValue(u"client.ClientSetting-BookmarkManagementMode", u"ombrixfs");
  ASSERT_EQ(factory->FillTitleMenu(), S_OK);
  EXPECT_EQ(pullDowns, 1);
  EXPECT_EQ(ChildIds(favorites.Get()), (std::vector<std::u16string>{u"fav-a", u"fav-b"}));

  // The first fill cleared the stale mark. Without this event the second FillTitleMenu() would
  // keep fav-a and fav-b whatever the mode says.
  Fire(u"BookmarkManagerV3.Update", {});
  properties->SetValue(u"client.ClientSetting-BookmarkManagementMode", u"none");
  ASSERT_EQ(factory->FillTitleMenu(), S_OK);
  EXPECT_EQ(ChildCount(favorites.Get()), 0);
  // An empty folder is a finished result too; if it stayed stale, every opening would start the
  // work again.
  EXPECT_FALSE(factory->FavoritesMenuStale());
}

// The document has a sync folder and a bookmark entry but no "title-menu-favorite", so the fill
// cannot be completed.
TEST_F(MainWindowMenusTest, ATitleMenuWithoutItsBookmarkFolderIsLeftAsRegistered) {
  Build();
  ComPtr<YzIXmlDocument> bare = Parse(xml.Get(), u"<menu><folder id='title-menu-sync'/><item id='bookmark-add'/></menu>");
  popup->SetMenuSource(u"title-menu", bare.Get());
  // Read after SetMenuSource(), which counts as a registration itself.
  const int registered = popup->registrations[u"title-menu"];
  EXPECT_EQ(factory->FillTitleMenu(), E_FAIL);
  EXPECT_EQ(popup->registrations[u"title-menu"], registered);
  // The entry was not given an enabled state, so the failure must be found before the menu is
  // changed, not halfway through.
  EXPECT_EQ(OwnTextByName(FindElement(bare.Get(), u"bookmark-add").Get(), u"enabled", u"<none>"), u"<none>");
}

// The page's properties arrive as texts and must turn into one checked entry in each submenu, with
// an explicit "false" on the others.
TEST_F(MainWindowMenusTest, ThePageMenuChecksTheItemsOfThePagesFontSizeZoomAndEncoding) {
  Build();
  ComPtr<YzIBrowser> browser(FakeBrowser::Make(Texts{{u"font-size", u"2"}, {u"zoom-ratio", u"125"}, {u"encode", u"utf-8"}}));
  tabs->activeTab = ComPtr<YzITab>(FakeTab::Make(u"tab-1", browser));
  ASSERT_EQ(Fire(u"XmlWidgetPopup.ShowMenu", {{u"id", u"command-page-menu"}, {u"timing", u"before"}}), S_OK);
  ComPtr<YzIXmlDocument> page = MenuOf(u"command-page-menu");
  // The font size "2" checks the entry at index 2 of five, the zoom "125" the entry at index 2 of
  // six, and "utf-8" the last of the six encodings.
  const std::pair<const char16_t*, std::vector<std::u16string>> expected[] = {
      {u"zoom-ratio", {u"false", u"false", u"true", u"false", u"false", u"false"}},
      {u"font-size", {u"false", u"false", u"true", u"false", u"false"}},
      {u"encode", {u"false", u"false", u"false", u"false", u"false", u"true"}},
  };
  for (const auto& [menu, checks] : expected) {
    ComPtr<YzIXmlElement> sub = FindElement(page.Get(), menu);
    std::vector<std::u16string> got;
    for (int i = 0; i < ChildCount(sub.Get()); ++i) {
      ComPtr<YzIXmlElement> item = Child(sub.Get(), i);
      // Every entry needs this mode, the unchecked ones too.
      EXPECT_EQ(OwnTextByName(item.Get(), u"property-mode"), u"check") << Narrow(menu) << " " << i;
      got.push_back(OwnTextByName(item.Get(), u"check"));
    }
    EXPECT_EQ(got, checks) << Narrow(menu);
  }

  // Without an active tab there is no page to read from, and the fill reports that as a failure.
  tabs->activeTab.Reset();
  EXPECT_EQ(factory->FillPageMenu(), E_FAIL);
}

TEST_F(MainWindowMenusTest, TheToolBarLineOpensThePanelViewMenuAtTheScreenPoint) {
  Build();
  // Created after Build(), so it notes only what the toolbar event sets off.
  EventLog opened(events.Get(), u"XmlWidget.MenuOpen");
  EXPECT_EQ(Fire(u"RebarLine.ShowMenu", {{u"window-id", u"MainWindow"}, {u"screen-x", u"120"}, {u"screen-y", u"48"}}),
            S_OK);
  ASSERT_EQ(opened.fired.size(), 1u);
  // The whole map is compared: the coordinates pass through as texts, and the owner id must be
  // present though empty.
  EXPECT_EQ(opened.fired[0], (Texts{{u"window-id", u"MainWindow"},
                                    {u"menu-id", u"panel-view-menu"},
                                    {u"menu-parent-id", u"tabhover-popup"},
                                    {u"menu-owner-id", u""},
                                    {u"screen-x", u"120"},
                                    {u"screen-y", u"48"}}));
}

// The two events hand over different parameters: a button passes its button-id alone, while a menu
// item passes everything its event carried.
TEST_F(MainWindowMenusTest, ButtonsAndMenuItemsRunTheirActionsThroughTheActionManager) {
  Build();
  Fire(u"ActionButton.DoAction", {{u"action-id", u"GoHome"}, {u"button-id", u"home-button"}, {u"extra", u"x"}});
  // Without an action-id nothing may run, so three events lead to two runs.
  Fire(u"ActionButton.DoAction", {{u"button-id", u"unbound"}});
  Fire(u"Menu.Do", {{u"action", u"Print"}, {u"menu-id", u"title-menu"}});
  ASSERT_EQ(actions->runs.size(), 2u);
  EXPECT_EQ(actions->runs[0].name, u"GoHome");
  EXPECT_EQ(actions->runs[0].parameters, (Texts{{u"button-id", u"home-button"}}));
  EXPECT_EQ(actions->runs[1].name, u"Print");
  EXPECT_EQ(actions->runs[1].parameters, (Texts{{u"action", u"Print"}, {u"menu-id", u"title-menu"}}));

  EXPECT_EQ(factory->OnActionButtonDoAction(nullptr), E_INVALIDARG);
  // With the action manager gone, the button handler reports a failure while the menu handler
  // still returns S_OK.
  plugins.Add("ActionManager", nullptr);
  EXPECT_EQ(factory->OnActionButtonDoAction(MakeEvent({{u"action-id", u"GoHome"}}).Get()), E_FAIL);
  EXPECT_EQ(factory->OnMenuDo(MakeEvent({{u"action", u"Print"}}).Get()), S_OK);
}

// The fake manager only notes SetCurrentGroup() and leaves its current index alone, so the order
// of the calls can be checked.
TEST_F(MainWindowMenusTest, SelectingAGroupMakesItCurrentAndRefreshesThePageArea) {
  Build();
  tabs->controller = FakeTabController::Make();
  ComPtr<YzITabGroup> first(FakeGroup::Make(u"g0", Texts{})), second(FakeGroup::Make(u"g1", Texts{}));
  tabs->groups = {first, second};
  // The fallback is the second group, which keeps it distinct from the current group at index 0.
  tabs->target = second;
  EventLog updates(events.Get(), u"XmlWidget.Update");

  EXPECT_EQ(factory->OnTabGroupBarAction(u"TabGroupBar.SelectGroup", MakeEvent({{u"group-id", u"g0"}}).Get()), S_OK);
  // A group id that names no group selects the target group.
  EXPECT_EQ(factory->OnTabGroupBarAction(u"TabGroupBar.SelectGroup", MakeEvent({{u"group-id", u"gone"}}).Get()), S_OK);
  // "g0" is found and selected; "gone" makes FindGroup() fail, and the target group is selected
  // instead.
  EXPECT_EQ(tabs->madeCurrent, (std::vector<YzITabGroup*>{first.Get(), second.Get()}));
  ASSERT_EQ(updates.fired.size(), 2u);
  EXPECT_EQ(updates.fired[0], (Texts{{u"target-id", u"BrowserAreaWidget"}, {u"window-id", u"MainWindow"}}));
}

// The refresh action names no group, so it fits only the current one.
TEST_F(MainWindowMenusTest, RefreshingAllTabsOfTheCurrentGroupRunsTheRefreshActionAndNeedsACurrentGroup) {
  Build();
  ComPtr<YzIEvent> event = MakeEvent({{u"group-id", u"g0"}});
  EXPECT_EQ(factory->OnTabGroupBarAction(u"TabGroupBar.RefreshAll", event.Get()), E_FAIL);  // no controller
  tabs->controller = FakeTabController::Make();
  tabs->groups = {ComPtr<YzITabGroup>(FakeGroup::Make(u"g0", Texts{}))};
  ASSERT_EQ(factory->OnTabGroupBarAction(u"TabGroupBar.RefreshAll", event.Get()), S_OK);
  ASSERT_EQ(actions->runs.size(), 1u);
  EXPECT_EQ(actions->runs[0].name, u"RefreshAll");
  // A null dictionary is expected, not an empty one.
  EXPECT_FALSE(actions->runs[0].withParameters);

  // With -1 the manager has no current group. The event's g0 can still be found and a target group
  // is set, so the failure shows that neither stands in for the current group.
  tabs->current = -1;
  tabs->target = tabs->groups[0];
  EXPECT_EQ(factory->OnTabGroupBarAction(u"TabGroupBar.RefreshAll", event.Get()), E_FAIL);
  EXPECT_EQ(factory->OnTabGroupBarAction(nullptr, event.Get()), E_INVALIDARG);
  EXPECT_EQ(factory->OnTabGroupBarAction(u"TabGroupBar.RefreshAll", nullptr), E_INVALIDARG);
}

// g0 at index 0 is the current group and g1 lies in the background; the event names g1, so a
// command that fell back to the current group would show up in the logs.
TEST_F(MainWindowMenusTest, TheGroupCommandsActOnTheNamedGroupThroughTheTabController) {
  Build();
  // Kept under its concrete type, because the test reads the call logs that the interface does not
  // offer.
  ComPtr<FakeTabController> controller = FakeTabController::Make();
  tabs->controller = controller;
  ComPtr<YzITab> first(FakeTab::Make(u"t1", nullptr)), second(FakeTab::Make(u"t2", nullptr));
  ComPtr<YzITabGroup> current(FakeGroup::Make(u"g0", Texts{}));
  ComPtr<YzITabGroup> background(FakeGroup::Make(u"g1", Texts{}, std::vector<ComPtr<YzITab>>{first, second}));
  tabs->groups = {current, background};
  ComPtr<YzIEvent> event = MakeEvent({{u"group-id", u"g1"}});

  // The tabs of a group in the background are unloaded instead of refreshed.
  ASSERT_EQ(factory->OnTabGroupBarAction(u"TabGroupBar.RefreshAll", event.Get()), S_OK);
  EXPECT_EQ(controller->suspended, (std::vector<YzITab*>{first.Get(), second.Get()}));
  EXPECT_TRUE(actions->runs.empty());

  ASSERT_EQ(factory->OnTabGroupBarAction(u"TabGroupBar.CloseAllTab", event.Get()), S_OK);
  EXPECT_EQ(controller->closeAllCalls, 1);
  // CloseAllTab() takes no group. The group is made the target before the call, and the null entry
  // shows that the target is cleared again afterwards.
  EXPECT_EQ(tabs->targeted, (std::vector<YzITabGroup*>{background.Get(), nullptr}));

  ASSERT_EQ(factory->OnTabGroupBarAction(u"TabGroupBar.Rename", event.Get()), S_OK);
  ASSERT_EQ(factory->OnTabGroupBarAction(u"TabGroupBar.AddToBookmark", event.Get()), S_OK);
  EXPECT_EQ(controller->renamed, std::vector<YzITabGroup*>{background.Get()});
  EXPECT_EQ(controller->bookmarked, std::vector<YzITabGroup*>{background.Get()});

  // Through the event, as the tab-group bar fires it.
  Fire(u"TabGroupBar.Rename", {{u"group-id", u"g0"}});
  EXPECT_EQ(controller->renamed.back(), current.Get());
}

}  // namespace
