// The menu bar plug-in over the real event, XML and popup services and the real tool bar
// manager, with its menus read from the default skin: its command table, and what each menu's
// refresh step does before the menu opens.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "BasicToolBarManager.h"
#include "MenuBarWidget.h"
#include "TitleMenuBuilders.h"
#include "ToolBarTestSupport.h"
#include "core_library/testing/FakeBookmarkManager.h"
#include "core_library/testing/FakeSkinResources.h"
#include "core_library/testing/NullTabModel.h"
#include "core_library/ValueObjects.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzIActionManager.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

using toolbar::MenuBarWidget;
using Texts = std::map<std::u16string, std::u16string>;

// Values for the "Engine" parameter. With the command EngineOption, kTrident leads to an event,
// while kChromium opens a settings page in a tab.
constexpr char16_t kTrident[] = u"{7522A327-26B5-4034-B065-B941EC37B171}";
constexpr char16_t kChromium[] = u"{5CF1B41A-5C79-4b9b-AA10-F28040264CFF}";
constexpr char16_t kFavorites[] = u"MenuBarWidget.Favorite.Popup-menu";

// Copies a dictionary into a map, so that a record stays valid after the call that delivered it. A
// null dictionary or one whose keys cannot be read gives an empty map, and a key without a
// readable value gives an empty text.
Texts TextsOf(YzIStringDictionary* dictionary) {
  Texts texts;
  ComPtr<YzIStringArray> keys;
  UINT count = 0;
  if (!dictionary || FAILED(dictionary->GetKeys(keys.Put())) || !keys) return texts;
  keys->GetCount(&count);
  for (UINT i = 0; i < count; ++i) {
    ComPtr<YzIString> key, value;
    keys->GetAt(i, key.Put());
    const std::u16string name = GetStdStringFromInterface(key.Get(), u"");
    dictionary->GetValue(name.c_str(), value.Put());
    texts[name] = GetStdStringFromInterface(value.Get(), u"");
  }
  return texts;
}

// One recorded call. The tab controller fills it with an address and its options, the action
// manager with an action's name and its parameters.
struct Opened {
  std::u16string uri;
  Texts options;
};

// Opens nothing: it notes the address and options, then reports success with a null tab.
class RecordingController final : public tw::UncountedComObject<core_library::testing::NullTabController> {
 public:
  STDMETHODIMP OpenUri(LPCWSTR uri, YzITabGroup*, YzIStringDictionary* options, YzITab** tab) override {
    opened.push_back({uri, TextsOf(options)});
    if (tab) *tab = nullptr;
    return S_OK;
  }
  std::vector<Opened> opened;
};

using Tabs = ActiveTabManager<RecordingController>;

class RecordingActions final : public tw::UncountedComObject<YzIActionManager> {
 public:
  STDMETHODIMP RegisterAction(INT, LPCWSTR, YzIAction*, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP UnregisterAction(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP ExecuteAction(LPCWSTR action, YzIStringDictionary* parameters) override {
    // A null action name is recorded as an empty text, so it cannot be told apart from an empty
    // name.
    runs.push_back({action ? action : u"", TextsOf(parameters)});
    return S_OK;
  }
  STDMETHODIMP QueryCompanion(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP GetActionNames(YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetActionDescription(LPCWSTR, YzIString**) override { return E_NOTIMPL; }
  std::vector<Opened> runs;  // the action's name as "uri"
};

class MenuBarWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"MenuBar", "MenuBarFileMenu", "MenuBarEditMenu", "MenuBarToolMenu", "MenuBarGroupMenu",
                             "MenuBarHelpMenu"})
      resources_.files[u"menu://toolbar/MenuBar/" + tw::Utf8ToUtf16(name) + u".xml"] =
          tw::Utf8ToUtf16(std::string(TOOLBAR_MENU_BAR) + "/" + name + ".xml");
    // This and the plug-ins below are registered before MenuBarWidget::Create(), which already
    // loads the menus and registers the bar.
    services_.core.Add("GraphicResourceService", static_cast<YzIGraphicResourceService*>(&resources_));
    manager_ = toolbar::BasicToolBarManager::Create();
    services_.plugins.Add("BasicToolBarManager", static_cast<YzIBasicToolBarManager*>(manager_.Get()));
    services_.plugins.Add("TabManager", static_cast<YzITabManager*>(&tabs_));
    services_.plugins.Add("ActionManager", static_cast<YzIActionManager*>(&actions_));
    services_.plugins.Add("BookmarkManagerV3", static_cast<YzIBookmarkManagerV3*>(&store_));
    services_.SetSetting(u"client.ClientSetting-BookmarkManagementMode", u"folder");
    // Replaces the real folder listing by a counter and one entry, so a test can tell how often
    // the favourites were rebuilt and still has an item whose enabled state it can read.
    client::SetBookmarkFolderItemsBuilder([this](YzIXmlElement* root) {
      ++folderBuilds_;
      AddItem(root, u"bookmark-add");
    });
    bar_ = MenuBarWidget::Create();
  }
  // The bar is released first. The builders are cleared next, because the one set in SetUp
  // captures this fixture.
  void TearDown() override {
    bar_.Reset();
    client::ClearTitleMenuBuilders();
    // The fixture's own plug-ins and service go before the services that hand them out.
    for (const char* name : {"TabManager", "ActionManager", "BookmarkManagerV3"}) services_.plugins.Add(name, nullptr);
    services_.core.Remove("GraphicResourceService");
  }

  static void AddItem(YzIXmlElement* parent, const char16_t* id) {
    ComPtr<YzIXmlDocument> document;
    ComPtr<YzIXmlElement> end, item;
    parent->GetDocument(document.Put());
    document->GetEndMarker(end.Put());
    document->CreateElement(parent, end.Get(), item.Put());
    item->SetTextByName(u"@tagname", u"item");
    item->SetTextByName(u"id", id);
  }
  void Fire(const char16_t* name, const Texts& parameters = {}) {
    auto dictionary = YziStringDictionary::Create();
    for (const auto& [key, value] : parameters) dictionary->SetValue(key.c_str(), value.c_str());
    services_.events->FireEventNow(name, dictionary.Get(), nullptr);
  }
  // Announces that a menu is about to open. The defaults are the popup's own event before showing;
  // tests pass "BasicToolBar.OnGetMenu" for the tool bar's request, or "after" for the moment when
  // no refresh is due.
  void Opening(const char16_t* menuId, const char16_t* event = u"XmlWidgetPopup.ShowMenu",
               const char16_t* timing = u"before") {
    Fire(event, {{u"id", menuId}, {u"timing", timing}});
  }
  // Gives null when no source is registered under the id.
  ComPtr<YzIXmlDocument> Menu(const char16_t* id) {
    ComPtr<IUnknown> source;
    services_.popupPlugin->GetMenuSource(id, source.Put());
    return source ? source.As<YzIXmlDocument>() : nullptr;
  }
  std::u16string Attribute(const char16_t* menuId, const char16_t* elementId, const char16_t* name) {
    ComPtr<YzIXmlElement> element;
    auto menu = Menu(menuId);
    if (!menu || FAILED(menu->FindElementById(elementId, element.Put()))) return u"<missing>";
    return Attr(element.Get(), name);
  }

  ToolBarServices services_;
  core_library::testing::FakeSkinResources resources_;
  ComPtr<toolbar::BasicToolBarManager> manager_;
  Tabs tabs_;
  RecordingActions actions_;
  core_library::testing::FakeBookmarkManager store_;
  int folderBuilds_ = 0;
  ComPtr<MenuBarWidget> bar_;
};

TEST_F(MenuBarWidgetTest, CreationRegistersTheBarAndItsFivePullDownMenusFromTheSkin) {
  ComPtr<YzIXmlDocument> bar;
  ASSERT_EQ(manager_->GetToolBarDocument(u"MenuBarWidget", bar.Put()), S_OK);
  // The order counts: the bar's items are read from first to last and compared as a list.
  std::vector<std::u16string> menus;
  for (int i = 0; i < CountChildrenOf(RootOf(bar.Get()).Get()); ++i) {
    ComPtr<YzIXmlElement> item;
    RootOf(bar.Get())->GetChild(UINT(i), item.Put());
    menus.push_back(Attr(item.Get(), u"menu-id"));
  }
  EXPECT_EQ(menus, (std::vector<std::u16string>{u"menubar-file-menu", u"menubar-edit-menu", u"menubar-view-menu",
                                                 kFavorites, u"menubar-tool-menu", u"menubar-group-menu",
                                                 u"menubar-help-menu"}));
  // The view and favourites menus are left out, as they are not among the menus loaded from files.
  for (const char16_t* id :
       {u"menubar-file-menu", u"menubar-edit-menu", u"menubar-tool-menu", u"menubar-group-menu", u"menubar-help-menu"})
    EXPECT_GT(CountChildrenOf(RootOf(Menu(id).Get()).Get()), 3) << tw::Utf16ToUtf8(id);
  for (const char16_t* id : {u"title-menu-sync", u"command-pass-menu", u"ombrixpass-sync-start", u"data-import",
                             u"data-recovery"})
    EXPECT_NE(Attribute(u"menubar-file-menu", id, u"id"), u"<missing>") << tw::Utf16ToUtf8(id);
  EXPECT_NE(Attribute(u"menubar-tool-menu", u"customize", u"id"), u"<missing>");
  ComPtr<YzIString> guid;
  ASSERT_EQ(bar_->GetGUID(guid.Put()), S_OK);
  EXPECT_EQ(GetStdStringFromInterface(guid.Get(), u""), u"{FC28ECD3-C9D1-463D-A981-E5803829885F}");
  ComPtr<YzIString> version;
  ASSERT_EQ(bar_->GetVersion(version.Put()), S_OK);
  EXPECT_EQ(GetStdStringFromInterface(version.Get(), u""), u"3.0.0");
  EXPECT_EQ(bar_->GetVersion(nullptr), E_POINTER);
}

// Fires "MenuBarWidget.Selected" with different parameters and checks where each command ends up:
// in an opened tab, in the action manager, or nowhere.
TEST_F(MenuBarWidgetTest, EachCommandOpensRunsOrAnnouncesWhatItNames) {
  // The expected address comes from MakeRelocateUrl itself, so the case below fixes that
  // "Relocate" wins over "URI", not what the address looks like.
  const std::u16string relocated(MakeRelocateUrl(u"1003").GetString());
  struct Case {
    Texts parameters;
    std::vector<std::u16string> opened;  // address, then "use-reserve" and "browser-guid" when set
    const char16_t* action;              // the action run, null for none
  };
  // Naming an engine adds "use-reserve" as "false" and the engine's id as "browser-guid"; without
  // one, neither option is set. An engine that is not known opens nothing and runs nothing.
  // Command names are case-sensitive: "navigate" is not "Navigate" and goes to the action manager
  // like "Exit", and a selection without an action runs the empty name.
  const Case cases[] = {
      {{{u"action", u"Navigate"}, {u"URI", u"https://a.example/"}}, {u"https://a.example/"}, nullptr},
      {{{u"action", u"Navigate"}, {u"URI", u"https://a.example/"}, {u"Engine", kChromium}},
       {u"https://a.example/", u"false", kChromium},
       nullptr},
      {{{u"action", u"Navigate"}, {u"URI", u"https://ignored.example/"}, {u"Relocate", u"1003"}}, {relocated}, nullptr},
      {{{u"action", u"EngineOption"}, {u"Engine", kChromium}}, {u"chrome://settings", u"false", kChromium}, nullptr},
      {{{u"action", u"EngineOption"}, {u"Engine", u"{00000000-0000-0000-0000-000000000000}"}}, {}, nullptr},
      {{{u"action", u"navigate"}, {u"URI", u"https://a.example/"}}, {}, u"navigate"},
      {{{u"action", u"Exit"}, {u"extra", u"kept"}}, {}, u"Exit"},
      {{}, {}, u""},
  };
  for (const Case& c : cases) {
    // All cases share the fixture's recorders, so they are emptied before each one.
    tabs_.controller.opened.clear();
    actions_.runs.clear();
    Fire(u"MenuBarWidget.Selected", c.parameters);
    std::vector<std::u16string> opened;
    // Flattens the calls into one list in a fixed order. The second case gives the address,
    // "false" and kChromium; options that are absent add nothing.
    for (const Opened& o : tabs_.controller.opened) {
      opened.push_back(o.uri);
      for (const char16_t* key : {u"use-reserve", u"browser-guid"})
        if (o.options.count(key)) opened.push_back(o.options.at(key));
    }
    const std::string label = tw::Utf16ToUtf8(c.parameters.count(u"action") ? c.parameters.at(u"action") : u"(none)");
    EXPECT_EQ(opened, c.opened) << label;
    // No action is expected, so there must be no run, and the checks on runs[0] below have to be
    // skipped.
    if (!c.action) {
      EXPECT_TRUE(actions_.runs.empty()) << label;
      continue;
    }
    // An assertion that stops the test, because the next lines read runs[0].
    ASSERT_EQ(actions_.runs.size(), 1u) << label;
    EXPECT_EQ(actions_.runs[0].uri, c.action);
    EXPECT_EQ(actions_.runs[0].options, c.parameters) << "the action gets every parameter";
  }
}

TEST_F(MenuBarWidgetTest, TheTridentOptionsDataRecoveryAndAChosenBookmarkFireTheirEvents) {
  EventRecorder trident, recovery, visited, counted;
  services_.Listen(u"InternetOptin.Trident", trident);
  services_.Listen(u"MenuBarWidget.DataRecoveryMenuClicked", recovery);
  services_.Listen(u"BookmarkMangerV3.LastVisitedTimeUpdated", visited);
  services_.Listen(u"BookmarkMangerV3.VisitedCountIncremented", counted);
  Fire(u"MenuBarWidget.Selected", {{u"action", u"EngineOption"}, {u"Engine", kTrident}});
  Fire(u"MenuBarWidget.Selected", {{u"action", u"DataRecovery"}});
  EXPECT_EQ(recovery.records.size(), 1u) << "data recovery is announced at once";
  // Unlike data recovery, this event arrives only once messages are pumped. If it never comes, the
  // count below fails.
  tw::testing::PumpUntil([&] { return !trident.records.empty(); });
  EXPECT_EQ(trident.records.size(), 1u);
  Fire(u"MenuBarWidget.Selected", {{u"action", u"Navigate"}, {u"URI", u"https://a.example/"}});
  EXPECT_TRUE(visited.records.empty() && counted.records.empty()) << "no bookmark was chosen";
  // The same navigation as before plus an "item-id", which is what marks the choice as a bookmark
  // and fires both bookmark events once.
  Fire(u"MenuBarWidget.Selected", {{u"action", u"Navigate"}, {u"URI", u"https://a.example/"}, {u"item-id", u"{B}"}});
  EXPECT_EQ(visited.records.size(), 1u);
  EXPECT_EQ(counted.records.size(), 1u);
  EXPECT_TRUE(actions_.runs.empty());
}

TEST_F(MenuBarWidgetTest, TheFavouritesAreRebuiltOnlyAfterABookmarkChangeButTheirAddEntryFollowsTheStoreEachTime) {
  store_.enabled = true;
  // The first opening always builds, since the favourites have not been filled yet.
  Opening(kFavorites);
  EXPECT_EQ(folderBuilds_, 1);
  EXPECT_EQ(Attribute(kFavorites, u"bookmark-add", u"enabled"), u"true");
  store_.enabled = false;
  // The tool bar's event refreshes the menu as the popup's does: the entry turns "false" with the
  // store although the list is not built again.
  Opening(kFavorites, u"BasicToolBar.OnGetMenu");
  EXPECT_EQ(folderBuilds_, 1) << "no bookmark event came between the openings";
  EXPECT_EQ(Attribute(kFavorites, u"bookmark-add", u"enabled"), u"false");
  Opening(kFavorites, u"XmlWidgetPopup.ShowMenu", u"after");
  // Each of these events only marks the favourites as outdated; the rebuild waits for the next
  // opening. Four changes with one opening each, on top of the first build, give 5, so the "after"
  // event above added none.
  for (const char16_t* change : {u"BookmarkManagerV3.Update", u"PanelWidget.ChangeBookmarkManagement", u"Option.Closed",
                                 u"PanelWidget.ChangeSortCondition"}) {
    Fire(change);
    EXPECT_TRUE(bar_->FavoritesDirty());
    Opening(kFavorites);
  }
  EXPECT_EQ(folderBuilds_, 5);
  EXPECT_EQ(RootOf(Menu(kFavorites).Get()) ? Tag(RootOf(Menu(kFavorites).Get()).Get()) : u"", u"menu");
}

// Checks which builder runs in each bookmark management mode when the favourites are outdated.
TEST_F(MenuBarWidgetTest, TheFavouritesFollowTheBookmarkManagementMode) {
  int barMenus = 0;
  client::SetBookmarksMenuBuilder([&] { ++barMenus; });
  // The counts are running totals over all the cases. "ombrixfs" calls the bookmarks menu builder
  // once, "other" and the empty mode call neither, and "folder" calls the folder builder once.
  const struct {
    const char16_t* mode;
    int folderBuilds, barMenus;
  } cases[] = {{u"ombrixfs", 0, 1}, {u"other", 0, 1}, {u"", 0, 1}, {u"folder", 1, 1}};
  for (const auto& c : cases) {
    services_.SetSetting(u"client.ClientSetting-BookmarkManagementMode", c.mode);
    // Marks the favourites as outdated; without it the opening below would keep the earlier list
    // and call no builder.
    Fire(u"BookmarkManagerV3.Update");
    Opening(kFavorites);
    EXPECT_EQ(folderBuilds_, c.folderBuilds) << tw::Utf16ToUtf8(c.mode);
    EXPECT_EQ(barMenus, c.barMenus) << tw::Utf16ToUtf8(c.mode);
  }
}

TEST_F(MenuBarWidgetTest, TheFileMenuGetsItsAccountEntriesAndEnabledStatesOnlyBeforeItOpens) {
  store_.enabled = false;
  Opening(u"menubar-file-menu", u"BasicToolBar.OnGetMenu", u"after");
  // The "after" event has not touched the entry, so it still has no "enabled" attribute at all,
  // which differs from "false".
  EXPECT_EQ(Attribute(u"menubar-file-menu", u"data-import", u"enabled"), u"<none>");
  // Before opening, all four entries are set to "false" because the store is disabled.
  Opening(u"menubar-file-menu", u"BasicToolBar.OnGetMenu");
  for (const char16_t* id : {u"ombrixpass-sync-start", u"data-import", u"data-recovery", u"command-pass-menu"})
    EXPECT_EQ(Attribute(u"menubar-file-menu", id, u"enabled"), u"false") << tw::Utf16ToUtf8(id);
  store_.enabled = true;
  Opening(u"menubar-file-menu");
  EXPECT_EQ(Attribute(u"menubar-file-menu", u"data-import", u"enabled"), u"true");
  Opening(u"menubar-tool-menu");
  EXPECT_EQ(Attribute(u"menubar-tool-menu", u"customize", u"enabled"), u"true");
  // Without the account element the sync entries are still rebuilt, and nothing after them.
  auto menu = services_.Parse(u"<menu><folder id='title-menu-sync'><item id='old'/></folder><item id='data-import'/></menu>");
  // Replaces the menu read from the skin, so the next opening refreshes this small one.
  services_.popupPlugin->SetMenuSource(u"menubar-file-menu", menu.Get());
  Opening(u"menubar-file-menu");
  // The folder's earlier content is thrown away when the sync entries are rebuilt, so "old" is
  // gone.
  EXPECT_EQ(Attribute(u"menubar-file-menu", u"old", u"id"), u"<missing>");
  // The store is enabled, so "true" would stand here had the refresh reached this entry.
  EXPECT_EQ(Attribute(u"menubar-file-menu", u"data-import", u"enabled"), u"<none>");
}

TEST_F(MenuBarWidgetTest, TheViewMenuChecksThePagesValuesAndAnEmptyValueMatchesOnlyAnEmptyProperty) {
  auto menu = services_.Parse(
      u"<menu><folder id='zoom-ratio'><item value='100'/><item value='150'/></folder>"
      u"<folder id='font-size'><item value='2'/><item/></folder><folder id='encode'><item/><item value='utf-8'/></folder></menu>");
  services_.popupPlugin->SetMenuSource(u"menubar-view-menu", menu.Get());
  // The page reports a zoom of 150 and a font size of 2, and nothing for "encode".
  tabs_.active.page.texts = {{u"zoom-ratio", u"150"}, {u"font-size", u"2"}};
  Opening(u"menubar-view-menu");
  // Lists a folder's items as "mode:check", for example "check:true", which shows both that an
  // item was made checkable and whether it is ticked.
  auto checks = [&](const char16_t* folder) {
    std::vector<std::u16string> marks;
    ComPtr<YzIXmlElement> element;
    Menu(u"menubar-view-menu")->FindElementById(folder, element.Put());
    for (int i = 0; i < CountChildrenOf(element.Get()); ++i) {
      ComPtr<YzIXmlElement> child;
      element->GetChild(UINT(i), child.Put());
      marks.push_back(Attr(child.Get(), u"property-mode") + u":" + Attr(child.Get(), u"check"));
    }
    return marks;
  };
  EXPECT_EQ(checks(u"zoom-ratio"), (std::vector<std::u16string>{u"check:false", u"check:true"}));
  // The item without a value stays unticked because the page does have a font size.
  EXPECT_EQ(checks(u"font-size"), (std::vector<std::u16string>{u"check:true", u"check:false"}));
  // Here the property is empty, so the item without a value is the one ticked and "utf-8" is not.
  EXPECT_EQ(checks(u"encode"), (std::vector<std::u16string>{u"check:true", u"check:false"})) << "no encoding is known";
}

TEST_F(MenuBarWidgetTest, TheAccountMenuIsRefreshedOnlyWhenItHasItsSyncElement) {
  auto menu = services_.Parse(u"<menu><folder id='title-menu-sync'><item id='old'/></folder></menu>");
  // The test supplies this menu itself, with one outdated entry that the refresh has to replace.
  services_.popupPlugin->SetMenuSource(u"MenuBarWidget.Pass.Popup-menu", menu.Get());
  Opening(u"MenuBarWidget.Pass.Popup-menu");
  EXPECT_EQ(Attribute(u"MenuBarWidget.Pass.Popup-menu", u"old", u"id"), u"<missing>");
  Opening(u"menubar-help-menu");  // nothing to refresh there
}

}  // namespace
