// The tool bar manager and its bars: registration, the bar element and its items, size events
// and rebuild requests, the chevron menu, and a bar shown in a real main window.
#include <gtest/gtest.h>

#include "BasicToolBarManager.h"
#include "ToolBarTestSupport.h"
#include "core_library/testing/FakeMainWindow.h"
#include "platform/utf16.h"

namespace {

using toolbar::BasicToolBar;
using toolbar::BasicToolBarManager;
using toolbar::FindBasicToolBar;

// Ten items of 55 pixels with labels of seven pixels a character: four fit 300 pixels.
constexpr char16_t kTenItems[] =
    u"<bar class='TestBarClass' menu-id='bar-menu' mouse-up='Bar.Up'>"
    u"<button text='Item 0' mouse-up='T.Item0'/><button text='Item 1'/><button text='Item 2'/>"
    u"<button text='Item 3'/><button text='Item 4' enabled='false'/><button text='Item 5' mouse-up='T.Item5'/>"
    u"<button text='' tooltip='Tip six'/><separator/>"
    u"<button text='Sub' menu-id='sub-menu' combo-menu-id='other-menu'/>"
    u"<togglebutton text='Toggle' check='true' mouse-up='T.Toggle'/></bar>";

// Each test gets its own set of services and a new manager. Bars are registered from description
// text, sized by events and built into placeholder elements, so most tests need no real window.
class BasicToolBarTest : public ::testing::Test {
 protected:
  void SetUp() override { manager_ = BasicToolBarManager::Create(); }

  // Registers a bar and replaces its text measurement with seven pixels a character, so that the
  // expected item counts do not depend on installed fonts. The result is null when the bar cannot
  // be found afterwards.
  ComPtr<BasicToolBar> Register(const char16_t* name, const char16_t* description) {
    EXPECT_EQ(manager_->RegisterToolBar(name, services_.Parse(description).Get()), S_OK);
    ComPtr<BasicToolBar> bar = FindBasicToolBar(name);
    if (bar) bar->SetTextMeasure(&SevenPerCharacter);
    return bar;
  }
  // Sends the size the way the element's onSize event does: the id selects the bar and the size is
  // the text "width,height".
  void FireSize(const char16_t* id, const char16_t* size) {
    auto parameters = YziStringDictionary::Create();
    parameters->SetValue(u"id", id);
    parameters->SetValue(u"size", size);
    services_.events->FireEventNow(u"BasicToolBar.OnSize", parameters.Get(), nullptr);
  }
  // A placeholder of its own document, built by the bar.
  ComPtr<YzIXmlElement> Build(BasicToolBar* bar, const char16_t* placeholder = u"<widget/>") {
    // The fixture keeps the document, so a test can look up the built items by id afterwards. Each
    // call replaces it, and lookups then see only the latest build.
    placeholder_ = services_.Parse(placeholder);
    ComPtr<YzIXmlElement> element = RootOf(placeholder_.Get());
    // Expects a real build. A test for the S_FALSE answer has to call BuildElement itself.
    EXPECT_EQ(bar->BuildElement(element.Get(), 0), S_OK);
    return element;
  }

  // Declared first and so destroyed last: the manager and the documents are released while the
  // services still exist.
  ToolBarServices services_;
  ComPtr<BasicToolBarManager> manager_;
  ComPtr<YzIXmlDocument> placeholder_;
};

TEST_F(BasicToolBarTest, ManagerAnswersItsInterfacesAndChecksItsArguments) {
  UnknownPtr plugin;
  EXPECT_EQ(manager_->QueryInterface(tw::kInterfaceId<YzIPlugin>, reinterpret_cast<void**>(plugin.Put())), S_OK);
  UnknownPtr widget;
  // The manager is a plugin and not a widget, unlike the bars it registers.
  EXPECT_EQ(manager_->QueryInterface(tw::kInterfaceId<YzIWidget>, reinterpret_cast<void**>(widget.Put())), E_NOINTERFACE);
  StringPtr guid, version;
  ASSERT_EQ(manager_->GetGUID(guid.Put()), S_OK);
  EXPECT_EQ(GetStdStringFromInterface(guid.Get(), u""), u"{CD2DF416-385A-4CC4-90F8-E1661455DFA0}");
  ASSERT_EQ(manager_->GetVersion(version.Put()), S_OK);
  EXPECT_EQ(GetStdStringFromInterface(version.Get(), u""), u"3.0.0");

  EXPECT_EQ(manager_->RegisterToolBar(nullptr, services_.Parse(u"<bar/>").Get()), E_INVALIDARG);
  EXPECT_EQ(manager_->RegisterToolBar(u"Bar", nullptr), E_INVALIDARG);
  // Removal is not implemented, but the name is still checked first, so null gives E_INVALIDARG
  // and not E_NOTIMPL.
  EXPECT_EQ(manager_->RemoveToolBar(u"Bar"), E_NOTIMPL);
  EXPECT_EQ(manager_->RemoveToolBar(nullptr), E_INVALIDARG);
  ComPtr<YzIXmlDocument> document;
  bool visible = false;
  // For a name without a bar, asking for the document is an argument error, while the two
  // visibility calls answer E_FAIL.
  EXPECT_EQ(manager_->GetToolBarDocument(u"Bar", document.Put()), E_INVALIDARG);
  EXPECT_EQ(manager_->GetToolBarVisible(u"Bar", &visible), E_FAIL);
  EXPECT_EQ(manager_->SetToolBarVisible(u"Bar", false), E_FAIL);
  // A widget of another kind under the name is not a bar.
  services_.widgets->Register(u"Other", static_cast<YzIWidget*>(BasicToolBar::Create(u"x").Get()));
  // A parsed document takes the place of a registered object that is no bar: the lookup must not
  // mistake it for one, and registering must not replace it.
  services_.widgets->Register(u"Plain", services_.Parse(u"<bar/>").Get());
  EXPECT_EQ(manager_->GetToolBarVisible(u"Plain", &visible), E_FAIL);
  EXPECT_EQ(manager_->RegisterToolBar(u"Plain", services_.Parse(u"<bar/>").Get()), E_INVALIDARG)
      << "the name is taken by something else";
}

TEST_F(BasicToolBarTest, RegisteringAgainReusesTheBarAndAsksForOneRebuild) {
  EventRecorder updates;
  services_.Listen(u"XmlWidget.Update", updates);
  ComPtr<BasicToolBar> first = Register(u"Bar", u"<bar><button text='A'/></bar>");
  ComPtr<YzIXmlDocument> second = services_.Parse(u"<bar><button text='B'/></bar>");
  // Drops whatever the first registration fired, so that the count below covers only the second
  // one.
  updates.records.clear();
  ASSERT_EQ(manager_->RegisterToolBar(u"Bar", second.Get()), S_OK);
  // The bar object survives and only its description changes, so holders of the first pointer stay
  // valid.
  EXPECT_EQ(FindBasicToolBar(u"Bar").Get(), first.Get());
  ASSERT_EQ(updates.records.size(), 1u);
  EXPECT_EQ(updates.records[0].parameters[u"target-id"], u"Bar");
  // The request names the bar itself and leaves the window open.
  EXPECT_EQ(updates.records[0].parameters[u"window-id"], u"");
  ComPtr<YzIXmlDocument> stored;
  ASSERT_EQ(manager_->GetToolBarDocument(u"Bar", stored.Put()), S_OK);
  // Compares pointers: the manager hands back the registered document itself and not a copy.
  EXPECT_EQ(stored.Get(), second.Get());
  EXPECT_EQ(manager_->GetToolBarDocument(u"Bar", nullptr), E_POINTER);
}

TEST_F(BasicToolBarTest, BarElementBeforeTheFirstSize) {
  ComPtr<BasicToolBar> bar = Register(u"Bar", kTenItems);
  EXPECT_EQ(bar->BuildElement(nullptr, 0), E_INVALIDARG);
  EXPECT_EQ(bar->GetElement(nullptr), E_POINTER);
  ComPtr<YzIXmlElement> element = Build(bar.Get());
  // No width is known yet, so nothing can be fitted. The build still succeeds and writes the bar's
  // own attributes, among them the onSize event that later brings the width.
  EXPECT_EQ(CountChildrenOf(element.Get()), 0);
  EXPECT_EQ(Tag(element.Get()), u"widget");
  EXPECT_EQ(Attr(element.Get(), u"id"), u"Bar");
  EXPECT_EQ(Attr(element.Get(), u"class"), u"TestBarClass");
  EXPECT_EQ(Attr(element.Get(), u"use-variable"), u"true");
  EXPECT_EQ(Attr(element.Get(), u"box-align"), u"center");
  EXPECT_EQ(Attr(element.Get(), u"weight"), u"1,1");
  EXPECT_EQ(Attr(element.Get(), u"visible"), u"true");
  EXPECT_EQ(Attr(element.Get(), u"onSize"), u"BasicToolBar.OnSize");
  EXPECT_EQ(Attr(element.Get(), u"onMouseEvent"), u"auto");
  EXPECT_EQ(Attr(element.Get(), u"onMouseUp"), u"Bar.Up");
  // The description's menu-id has become a command, with the bar's registered name as the menu's
  // parent.
  EXPECT_EQ(Attr(element.Get(), u"onMouseDown"), u"XmlWidget.MenuOpen({'menu-id':'bar-menu','menu-parent-id':'Bar'})");

  // A placeholder keeps its own weight and visibility; others take the bar's.
  ASSERT_EQ(manager_->SetToolBarVisible(u"Bar", false), S_OK);
  element = Build(bar.Get(), u"<widget weight='0,1' visible='true'/>");
  EXPECT_EQ(Attr(element.Get(), u"weight"), u"0,1");
  EXPECT_EQ(Attr(element.Get(), u"visible"), u"true");
  element = Build(bar.Get());
  EXPECT_EQ(Attr(element.Get(), u"visible"), u"false");
}

TEST_F(BasicToolBarTest, ABarThatDoesNotReactGetsNoMouseCommands) {
  ComPtr<YzIXmlDocument> description = services_.Parse(kTenItems);
  RootOf(description.Get())->SetBool(360, false);
  // The description is changed before it is registered, so this test cannot use Register, which
  // takes text, and has to set the seven-pixel measure itself.
  ASSERT_EQ(manager_->RegisterToolBar(u"Bar", description.Get()), S_OK);
  ComPtr<BasicToolBar> bar = FindBasicToolBar(u"Bar");
  bar->SetTextMeasure(&SevenPerCharacter);
  FireSize(u"Bar", u"300,24");
  ComPtr<YzIXmlElement> element = Build(bar.Get());
  EXPECT_EQ(Attr(element.Get(), u"onMouseUp"), u"<none>");
  EXPECT_EQ(Attr(element.Get(), u"onMouseDown"), u"<none>");
  ComPtr<YzIXmlElement> item, chevron;
  placeholder_->FindElementById(u"Bar-item-0", item.Put());
  // Item 0 has a mouse-up command in the description. Its class and the absent mouse-up_ow show
  // that the bar's state reaches the items as well.
  EXPECT_EQ(Attr(item.Get(), u"class"), u"FlatButton-nonreactive");
  EXPECT_EQ(Attr(item.Get(), u"mouse-up_ow"), u"<none>");
  placeholder_->FindElementById(u"Bar-chevron-button", chevron.Put());
  EXPECT_EQ(Attr(chevron.Get(), u"class"), u"ChevronButton-nonreactive");
  EXPECT_EQ(Attr(chevron.Get(), u"onMouseDown"), u"<none>");
}

TEST_F(BasicToolBarTest, ItemsSpacerAndChevronAfterASize) {
  ComPtr<BasicToolBar> bar = Register(u"Bar", kTenItems);
  // An item is 6 * 7 + 3 + 10 = 55 pixels wide. Four end at 6 + 220 = 226 and need 226 + 19 + 30 =
  // 275, which fits 300; a fifth would need 330. The other six go behind the chevron.
  FireSize(u"Bar", u"300,24");
  ComPtr<YzIXmlElement> element = Build(bar.Get());
  EXPECT_EQ(ChildIds(element.Get()), (std::vector<std::u16string>{u"Bar-item-0", u"Bar-item-1", u"Bar-item-2",
                                                                    u"Bar-item-3", u"Bar-chevron-space",
                                                                    u"Bar-chevron-button"}));
  ComPtr<YzIXmlElement> spacer, chevron, icon;
  placeholder_->FindElementById(u"Bar-chevron-space", spacer.Put());
  EXPECT_EQ(Tag(spacer.Get()), u"item");
  EXPECT_EQ(Attr(spacer.Get(), u"weight"), u"1,0");
  placeholder_->FindElementById(u"Bar-chevron-button", chevron.Put());
  EXPECT_EQ(Tag(chevron.Get()), u"layout");
  EXPECT_EQ(Attr(chevron.Get(), u"class"), u"ChevronButton");
  // The popup id is the bar's id with a fixed ending. ChevronMenuListsTheHiddenItems uses the same
  // id to open the menu, so the two must stay in step.
  const std::u16string open =
      u"XmlWidget.MenuOpen({'menu-id':'Bar-chevron-menu-popup','menu-owner-id':'Bar-chevron-button',"
      u"'menu-parent-id':'Bar-chevron-button','menu-hold-id':'Bar-chevron-button','menu-modal':'true'})";
  EXPECT_EQ(Attr(chevron.Get(), u"onMouseDown"), open);
  // The middle button opens the same menu as the left one.
  EXPECT_EQ(Attr(chevron.Get(), u"onMMouseDown"), open);
  placeholder_->FindElementById(u"Bar-chevron-button-icon", icon.Put());
  EXPECT_EQ(Attr(icon.Get(), u"class"), u"ChevronIcon");
  // The placeholder text must arrive unresolved, because an `_ow` attribute is resolved on the
  // element by the widget system.
  EXPECT_EQ(Attr(icon.Get(), u"src-rect_ow"), u"{$icon-src-rect}");

  // Built and unchanged: left alone; an "updated" answer rebuilds.
  EXPECT_EQ(bar->BuildElement(element.Get(), 0), S_FALSE);
  // The listener answers "updated" to each event, so it may only be added after the S_FALSE check,
  // which needs a bar that nobody reports as changed.
  EventRecorder updated(u"updated");
  services_.Listen(u"BasicToolBar.OnGetConstruction", updated);
  EXPECT_EQ(bar->BuildElement(element.Get(), 0), S_OK);
  // The at call throws if the event was not fired, where an index would read past the end.
  EXPECT_EQ(updated.records.at(0).parameters[u"id"], u"Bar");
  EXPECT_EQ(updated.records.at(0).parameters[u"timing"], u"before");
  // Six again and not twelve: a rebuild replaces the earlier children.
  EXPECT_EQ(CountChildrenOf(element.Get()), 6);
}

TEST_F(BasicToolBarTest, ABarThatFitsHasNoChevronAndOnlyTheBookmarkBarCloses) {
  ComPtr<BasicToolBar> bar = Register(u"Bar", u"<bar><button text='A'/><button text='B'/></bar>");
  // Two items of 7 + 3 + 10 = 20 pixels leave most of the 500 free. The spacer is there even
  // without a chevron.
  FireSize(u"Bar", u"500,24");
  EXPECT_EQ(ChildIds(Build(bar.Get()).Get()),
            (std::vector<std::u16string>{u"Bar-item-0", u"Bar-item-1", u"Bar-chevron-space"}));
  // Only the registered name differs from an ordinary bar, and that name is what brings the close
  // button. It comes after the spacer.
  ComPtr<BasicToolBar> bookmarks = Register(u"BookmarkBarWidget", u"<bar><button text='A'/></bar>");
  FireSize(u"BookmarkBarWidget", u"500,24");
  EXPECT_EQ(ChildIds(Build(bookmarks.Get()).Get()),
            (std::vector<std::u16string>{u"BookmarkBarWidget-item-0", u"BookmarkBarWidget-chevron-space",
                                         u"BookmarkBarWidget-close-button"}));
  ComPtr<YzIXmlElement> close;
  placeholder_->FindElementById(u"BookmarkBarWidget-close-button", close.Put());
  EXPECT_EQ(Attr(close.Get(), u"class"), u"ToolbarCloseButton");
  EXPECT_EQ(Attr(close.Get(), u"onMouseUp"), u"Client.Widget.Visible({'id':'BookmarkBarWidget'})");
  EXPECT_EQ(Attr(close.Get(), u"margin-rect"), u"0,5,0,0");
}

TEST_F(BasicToolBarTest, SizeEventsRebuildOnlyWhenTheFitChanges) {
  ComPtr<BasicToolBar> bar = Register(u"Bar", kTenItems);
  EventRecorder updates;
  services_.Listen(u"XmlWidget.Update", updates);
  FireSize(u"Bar", u"300,24");
  EXPECT_EQ(updates.records.size(), 0u) << "no main window";
  auto main = core_library::testing::FakeMainWindow::Make();
  main->tree = services_.Parse(u"<layout><widget id='row'><widget id='Bar'/></widget></layout>");
  services_.widgets->Register(u"MainWindow", static_cast<YzIWidget*>(main.Get()));
  // Two items need 6 + 110 + 49 = 165 pixels and three need 220, so 200 shows two. The fit
  // changes, and this time there is a window to ask.
  FireSize(u"Bar", u"200,24");
  ASSERT_EQ(updates.records.size(), 1u);
  // The request goes to the element around the bar and not to the bar.
  EXPECT_EQ(updates.records[0].parameters[u"target-id"], u"row");
  EXPECT_EQ(updates.records[0].parameters[u"window-id"], u"");
  Build(bar.Get());  // what the window does on the request
  // Three events that must not ask for a build: another bar's id, a change of height alone, and a
  // width still below the 220 that a third item needs.
  FireSize(u"Other", u"100,24");
  FireSize(u"Bar", u"200,30");
  FireSize(u"Bar", u"201,24");  // still two items
  EXPECT_EQ(updates.records.size(), 1u);
  // Four items fit again, so a request is due, but a height of 0 sends it with an empty target.
  FireSize(u"Bar", u"300,0");
  ASSERT_EQ(updates.records.size(), 2u);
  EXPECT_EQ(updates.records[1].parameters[u"target-id"], u"") << "no height";
  Build(bar.Get());
  // With the bar gone from the window's tree there is no parent to name, so the request falls back
  // to the bar's id. Going from 300 to 200 changes the fit and causes the request.
  main->tree = services_.Parse(u"<layout/>");
  FireSize(u"Bar", u"200,24");
  ASSERT_EQ(updates.records.size(), 3u);
  EXPECT_EQ(updates.records[2].parameters[u"target-id"], u"Bar") << "not in the window: the bar itself";
}

TEST_F(BasicToolBarTest, ABarBuiltAtNoWidthBuildsItsItemsAgainWhenItsWidthComesBack) {
  // A bar shown in two layouts (a popup laid out before its size is known) is sized to nothing
  // in between: the width it had before must bring its items back.
  ComPtr<BasicToolBar> bar = Register(u"Bar", kTenItems);
  auto main = core_library::testing::FakeMainWindow::Make();
  main->tree = services_.Parse(u"<layout/>");
  services_.widgets->Register(u"MainWindow", static_cast<YzIWidget*>(main.Get()));
  FireSize(u"Bar", u"300,24");
  // Four items, the spacer and the chevron.
  EXPECT_EQ(CountChildrenOf(Build(bar.Get()).Get()), 6);
  FireSize(u"Bar", u"0,24");
  // At width 0 even the spacer and the chevron are left out.
  EXPECT_EQ(CountChildrenOf(Build(bar.Get()).Get()), 0);
  // Listening starts only now, so the requests caused by the first two sizes are not counted.
  EventRecorder updates;
  services_.Listen(u"XmlWidget.Update", updates);
  // The width is the same as in the first event, but the latest build was an empty one. The bar
  // has to notice the difference from that build, or it would stay empty.
  FireSize(u"Bar", u"300,24");
  EXPECT_EQ(updates.records.size(), 1u) << "the window is asked to build the bar again";
  EXPECT_EQ(ChildIds(Build(bar.Get()).Get()), (std::vector<std::u16string>{u"Bar-item-0", u"Bar-item-1", u"Bar-item-2",
                                                                             u"Bar-item-3", u"Bar-chevron-space",
                                                                             u"Bar-chevron-button"}));
}

TEST_F(BasicToolBarTest, ChevronMenuListsTheHiddenItems) {
  ComPtr<BasicToolBar> bar = Register(u"Bar", kTenItems);
  // The Sub item refers to this menu. It must be in place before the popup is shown, since its two
  // entries are expected inside the folder.
  services_.popupPlugin->SetMenuSource(u"sub-menu",
                                       services_.Parse(u"<menu><item name='One'/><item name='Two'/></menu>").Get());
  EventRecorder getMenu;
  services_.Listen(u"BasicToolBar.OnGetMenu", getMenu);
  FireSize(u"Bar", u"300,24");
  // The menu lists what the bar does not show, so the bar is sized and built first; items 4 to 9
  // are then hidden.
  Build(bar.Get());
  services_.SetSetting(u"client.ClientSetting-MenuDisplayMethod", u"tiled");
  auto parameters = YziStringDictionary::Create();
  parameters->SetValue(u"id", u"Bar-chevron-menu-popup");
  parameters->SetValue(u"timing", u"before");
  // Plays the part of the popup opening: the "before" event makes the bar supply the menu.
  services_.events->FireEventNow(u"XmlWidgetPopup.ShowMenu", parameters.Get(), nullptr);

  UnknownPtr source;
  ASSERT_EQ(services_.popupPlugin->GetMenuSource(u"Bar-chevron-menu-popup", source.Put()), S_OK);
  ComPtr<YzIXmlElement> menu = RootOf(source.As<YzIXmlDocument>().Get());
  EXPECT_EQ(Tag(menu.Get()), u"menu");
  EXPECT_EQ(Attr(menu.Get(), u"display-mode-tile"), u"true");
  // The ids carry the item's index in the bar and not its place in the menu, so they start at 4.
  EXPECT_EQ(ChildIds(menu.Get()),
            (std::vector<std::u16string>{u"Bar-chevron-menu-popup-4", u"Bar-chevron-menu-popup-5",
                                         u"Bar-chevron-menu-popup-6", u"Bar-chevron-menu-popup-7",
                                         u"Bar-chevron-menu-popup-8", u"Bar-chevron-menu-popup-9"}));
  // Takes the place in the menu: entry(0) is item 4 and entry(5) is item 9.
  auto entry = [&](int i) {
    ComPtr<YzIXmlElement> child;
    menu->GetChild(UINT(i), child.Put());
    return child;
  };
  EXPECT_EQ(Attr(entry(0).Get(), u"enabled"), u"false");
  EXPECT_EQ(Attr(entry(0).Get(), u"name"), u"Item 4");
  // The item's mouse-up command serves as the entry's event for both the normal and the middle
  // button.
  EXPECT_EQ(Attr(entry(1).Get(), u"event"), u"T.Item5");
  EXPECT_EQ(Attr(entry(1).Get(), u"event-mbutton"), u"T.Item5");
  // An item without text is listed under its tooltip.
  EXPECT_EQ(Attr(entry(2).Get(), u"name"), u"Tip six");
  EXPECT_EQ(Tag(entry(3).Get()), u"item");
  // A separator turns into an ordinary entry whose name is a dash.
  EXPECT_EQ(Attr(entry(3).Get(), u"name"), u"-");
  // An item with a menu of its own becomes a folder holding the entries of that menu. Its combo
  // menu does not show up among the OnGetMenu events counted below.
  EXPECT_EQ(Tag(entry(4).Get()), u"folder");
  EXPECT_EQ(ChildIds(entry(4).Get()).size(), 2u);
  ComPtr<YzIXmlElement> copied;
  entry(4)->GetChild(1, copied.Put());
  EXPECT_EQ(Attr(copied.Get(), u"name"), u"Two");
  EXPECT_EQ(Attr(entry(5).Get(), u"check"), u"true");
  EXPECT_EQ(Attr(entry(5).Get(), u"bold"), u"true");
  // The submenu is announced once before and once after it is read, and no other menu is asked
  // for.
  ASSERT_EQ(getMenu.records.size(), 2u);
  EXPECT_EQ(getMenu.records[0].parameters[u"id"], u"sub-menu");
  EXPECT_EQ(getMenu.records[0].parameters[u"timing"], u"before");
  EXPECT_EQ(getMenu.records[1].parameters[u"timing"], u"after");

  // Another bar's popup, or the "after" of this one, leaves the menu as it is.
  parameters->SetValue(u"timing", u"after");
  // The setting is changed so that a menu filled again would not look the same as the first one.
  services_.SetSetting(u"client.ClientSetting-MenuDisplayMethod", u"list");
  services_.events->FireEventNow(u"XmlWidgetPopup.ShowMenu", parameters.Get(), nullptr);
  UnknownPtr again;
  services_.popupPlugin->GetMenuSource(u"Bar-chevron-menu-popup", again.Put());
  // The same pointer shows that no new source was set.
  EXPECT_EQ(again.Get(), source.Get());
}

TEST_F(BasicToolBarTest, ASecondBarObjectOfTheSameNameDiesWithItsListeners) {
  ComPtr<BasicToolBar> bar = Register(u"Bar", kTenItems);
  {
    // The name is already taken, so registering the second object is refused and the block's end
    // releases it. Its event listeners must go with it.
    ComPtr<BasicToolBar> stray = BasicToolBar::Create(u"Bar");
    EXPECT_EQ(services_.widgets->Register(u"Bar", static_cast<YzIWidget*>(stray.Get())), E_INVALIDARG);
  }
  auto main = core_library::testing::FakeMainWindow::Make();
  main->tree = services_.Parse(u"<layout/>");
  services_.widgets->Register(u"MainWindow", static_cast<YzIWidget*>(main.Get()));
  EventRecorder updates;
  services_.Listen(u"XmlWidget.Update", updates);
  FireSize(u"Bar", u"300,24");
  // A second object still listening under the same id would bring a second request.
  EXPECT_EQ(updates.records.size(), 1u) << "only the registered bar answers";
}

}  // namespace
