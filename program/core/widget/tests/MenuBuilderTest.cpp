/*
 * Checks how menu source markup is turned into widget definitions. Build parses a source, runs
 * MakeMenuDefinitions and returns the resulting definitions by factory id, one for the menu and
 * one for each sub-menu built with it; the tests then read attributes off their children. Whether
 * an item is greyed depends on the actions registered in the services beforehand, so the order of
 * AddActions and Build matters. The fixture holds the source and the definitions of the latest
 * build, and the next Build replaces them.
 */
#include "MenuBuilder.h"

#include <gtest/gtest.h>

#include "AttributeTable.h"
#include "MenuItems.h"
#include "PopupTestSupport.h"
#include "platform/utf16.h"

namespace {

using namespace popup_testing;
using popup::kAttrFactoryId;

// The tests read built elements by these attribute numbers, so they must agree with the numbers
// the builder writes.
constexpr INT kText = 273, kMenuAction = 330, kSubmenuId = 332, kMenuKey = 355, kIconSrcId = 40, kIconOverlay = 358,
              kFontId = 38, kCheckboxSrcId = 357, kMenuEnabled = 331;

class MenuBuilderTest : public ::testing::Test {
 protected:
  // The definitions a build of the source makes, by factory id.
  std::map<std::u16string, ComPtr<YzIXmlElement>> Build(const char16_t* source, int rows = 10,
                                                        const std::u16string& tabId = u"",
                                                        popup::MenuBuildRequest request = {}) {
    // The request takes a plain pointer to the source, and this member keeps the parsed document
    // alive behind it.
    source_ = services_.Parse(source);
    // The default menu id is why the expected ids in the tests start with "m".
    if (request.menuId.empty()) request.menuId = u"m";
    request.source = source_.Get();
    // A test may build more than once, so ids left from the previous build are dropped first.
    subMenus_.clear();
    ComPtr<YzIXmlDocument>& definitions = definitions_;
    EXPECT_EQ(S_OK, popup::MakeMenuDefinitions(request, tabId, rows, &subMenus_, &definitions));
    std::map<std::u16string, ComPtr<YzIXmlElement>> out;
    // A build can succeed and still make no document, as for a continuation of an unknown element;
    // the caller then gets an empty map.
    if (!definitions) return out;
    ComPtr<YzIXmlElement> root;
    definitions->GetRoot(root.Put());
    EXPECT_EQ(u"XmlWidgets", Own(root.Get(), attr::kTagName));
    for (auto& menu : Children(root.Get())) {
      EXPECT_EQ(u"XmlWidget", Own(menu.Get(), attr::kTagName));
      // A repeated factory id would replace the earlier entry, so the size of the map counts
      // distinct ids.
      out[Own(menu.Get(), kAttrFactoryId)] = menu;
    }
    return out;
  }
  // The factory-id (kind) and text of every item, "kind:text".
  static std::vector<std::string> Items(YzIXmlElement* container) {
    std::vector<std::string> out;
    for (auto& item : Children(container))
      out.push_back(Narrow(Own(item.Get(), kAttrFactoryId) + u":" + Own(item.Get(), kText)));
    return out;
  }
  // Source text for `count` items named i0, i1 and so on. Each has an event, because an item with
  // nothing to run would come out greyed.
  static std::u16string Items(int count, const char16_t* tag = u"item") {
    std::u16string text;
    for (int i = 0; i < count; ++i) text += tw::WideFormat(u"<%s name='i%d' event='Run'/>", tag, i);
    return text;
  }

  MenuServices services_;
  ComPtr<YzIXmlDocument> source_;
  ComPtr<YzIXmlDocument> definitions_;  // the elements a test reads live in it
  std::vector<std::u16string> subMenus_;
};

TEST_F(MenuBuilderTest, ThreeItemsBecomeAMenuDefinitionWithItemWidgets) {
  // Registered before the build; otherwise "Open" would come out as MenuItemWithoutEvent.
  services_.AddActions({u"Open"});
  auto menus = Build(u"<menu><item name='Open' action='Open' id='open'/><item name='-'/>"
                     u"<item name='Close' event='Tab.Close' translated='true'/></menu>",
                     10, u"tab-7");
  ASSERT_EQ(1u, menus.size());
  YzIXmlElement* menu = menus[u"m"].Get();
  EXPECT_EQ(u"Menu", Own(menu, popup::kAttrClass));
  EXPECT_EQ(u"true", Own(menu, 19));  // use-variable
  EXPECT_EQ(u"YzXmlWidgetPopup.KeyDown", Own(menu, 576));
  EXPECT_EQ((std::vector<std::string>{"MenuItem:Open", "MenuItemSeparator:-", "MenuItem:Close"}), Items(menu));
  auto items = Children(menu);
  // An action name is wrapped into an action call that carries the tab id given to Build, while a
  // plain event is kept as written.
  EXPECT_EQ(u"action({'action':'Open','target-tab-id':'tab-7'})", Own(items[0].Get(), kMenuAction));
  EXPECT_EQ(u"Tab.Close", Own(items[2].Get(), kMenuAction));
  EXPECT_EQ(u"m", Own(items[0].Get(), popup::kAttrMenuId));
  // The number is the item's position among all children, separators included: "Close" is the
  // third child, hence 2.
  EXPECT_EQ(u"m-s2", Own(items[2].Get(), kSubmenuId));
  EXPECT_EQ(u"true", Own(items[0].Get(), kMenuEnabled));
  // The ids are kept with their variable for the menu instance to fill in.
  EXPECT_EQ(u"open", Own(items[0].Get(), attr::kId | 0x10000));
  // An item without an id gets the menu's variable and its own position.
  EXPECT_EQ(u"{$id}-2", Own(items[2].Get(), attr::kId | 0x10000));
  EXPECT_EQ(u"{$id}", Own(items[2].Get(), popup::kAttrMenuParent | 0x10000));
}

TEST_F(MenuBuilderTest, ItemAttributesFollowTheSource) {
  // This equals the property-value of the "Dark" item, which is what gives that item its radio
  // mark.
  services_.properties->SetValue(u"client.Test-Mode", u"dark");
  services_.properties->SetValue(u"client.Test-Ready", u"no");
  services_.AddActions({u"Exit"});
  auto menus = Build(
      u"<menu>"
      u"<item name='Print' prefkeys='p'/>"
      u"<item name='Sa&amp;ve'/>"
      u"<item name='quit' action='Exit' bold='true'/>"
      u"<item name='Dark' property-id='client.Test-Mode' property-value='dark' property-mode='radio'/>"
      u"<item name='Bar' check='true' icon='skin://bar.png'/>"
      u"<item name='Wrap' checkbox='true' check='true'/>"
      u"<item name='Later' enabled-property-id='client.Test-Ready'/>"
      u"<folder name='Off' enabled='false'><item name='x'/></folder>"
      u"</menu>");
  auto items = Children(menus[u"m"].Get());
  ASSERT_EQ(8u, items.size());
  // "prefkeys" names a letter to show after the text, and the stored key is its upper case.
  // Without it the key is the letter after the ampersand, V in "Sa&ve", or else the first letter,
  // Q in "quit".
  EXPECT_EQ(u"Print(&p)", Own(items[0].Get(), kText));
  EXPECT_EQ(u"P", Own(items[0].Get(), kMenuKey));
  EXPECT_EQ(u"V", Own(items[1].Get(), kMenuKey));
  EXPECT_EQ(u"Q", Own(items[2].Get(), kMenuKey));
  EXPECT_EQ(u"action({'action':'Exit'})", Own(items[2].Get(), kMenuAction));  // no target tab
  EXPECT_EQ(u",,,B", Own(items[2].Get(), kFontId));
  EXPECT_EQ(u"skin://widget/common/RadioMark.png", Own(items[3].Get(), kIconSrcId));
  EXPECT_EQ(u"skin://bar.png", Own(items[4].Get(), kIconSrcId));
  // The item's own icon stays in place, so the check mark goes on top as an overlay.
  EXPECT_EQ(u"skin://widget/common/CheckMarkOverlay.png", Own(items[4].Get(), kIconOverlay));
  EXPECT_EQ(u"false", Own(items[4].Get(), 356));  // next-check
  EXPECT_EQ(u"MenuItemCheckBox", Own(items[5].Get(), kAttrFactoryId));
  EXPECT_EQ(u"skin://widget/common/checkboxChecked.png", Own(items[5].Get(), kCheckboxSrcId));
  EXPECT_EQ(u"MenuItemWithoutEvent", Own(items[6].Get(), kAttrFactoryId));
  EXPECT_EQ(u",,,D", Own(items[6].Get(), kFontId));
  EXPECT_EQ(u"MenuItemWithoutEvent", Own(items[7].Get(), kAttrFactoryId));
  EXPECT_EQ(u"MenuItem-arrow-disabled", OwnByName(items[7].Get(), u"accessory"));
  // A disabled folder gets no sub-menu id, and its enabled attribute is left out rather than set
  // to "false".
  EXPECT_EQ(u"", Own(items[7].Get(), kSubmenuId));
  EXPECT_EQ(u"", Own(items[7].Get(), kMenuEnabled));
}

TEST_F(MenuBuilderTest, ItemsWhoseActionNobodyRunsAndEmptyFoldersAreGreyed) {
  const char16_t* source =
      u"<menu><item name='New' action='NewTab'/><item name='Later' action='Later'/>"
      u"<item name='Own' action='Later' event='Own.Event'/><folder name='Empty'><import/></folder>"
      u"<folder name='Full'><item name='x' event='X.Run'/></folder>"
      u"<item name='Edit' event=\"action({'action':'Editor'})\"/><item name='Bare' id='bare'/>"
      u"<item name='-'/><item name='Wrap' checkbox='true'/></menu>";
  // Without an action registry no action runs, so every item that names one is greyed, and an
  // item with nothing to run at all is greyed whatever runs.
  EXPECT_EQ((std::vector<std::string>{"MenuItemWithoutEvent:New", "MenuItemWithoutEvent:Later", "MenuItem:Own",
                                      "MenuItemWithoutEvent:Empty", "MenuItemSub:Full", "MenuItemWithoutEvent:Edit",
                                      "MenuItemWithoutEvent:Bare", "MenuItemSeparator:-", "MenuItemCheckBox:Wrap"}),
            Items(Build(source)[u"m"].Get()));
  // The second build differs in two items, "New" and "Edit". The event of "Edit" is itself an
  // action call, so the name inside it is looked up too. "Own" is enabled both times because it
  // has an event of its own, although its action is not registered.
  services_.AddActions({u"NewTab", u"Editor"});
  auto menus = Build(source);
  EXPECT_EQ((std::vector<std::string>{"MenuItem:New", "MenuItemWithoutEvent:Later", "MenuItem:Own",
                                      "MenuItemWithoutEvent:Empty", "MenuItemSub:Full", "MenuItem:Edit",
                                      "MenuItemWithoutEvent:Bare", "MenuItemSeparator:-", "MenuItemCheckBox:Wrap"}),
            Items(menus[u"m"].Get()));
  // A greyed folder keeps an arrow, in its disabled form.
  EXPECT_EQ(u"MenuItem-arrow-disabled", OwnByName(Children(menus[u"m"].Get())[3].Get(), u"accessory"));
}

TEST_F(MenuBuilderTest, FoldersInsideFoldersGetDefinitionsOfTheirOwn) {
  auto menus = Build(u"<menu><item name='a'/><item name='b'/>"
                     u"<folder name='F' delay='true'><folder name='G'><item name='g' event='Run'/></folder></folder></menu>");
  // Ids grow by position at each level: F is child 2 of "m" and gives "m-s2", and G is child 0 of
  // F and gives "m-s2-s0". The outer folder is listed before the inner one.
  EXPECT_EQ((std::vector<std::u16string>{u"m-s2", u"m-s2-s0"}), subMenus_);
  ASSERT_EQ(3u, menus.size());
  EXPECT_EQ(u"MenuItemSubDelay", Own(Children(menus[u"m"].Get())[2].Get(), kAttrFactoryId));
  EXPECT_EQ(u"m-s2-s0", Own(Children(menus[u"m-s2"].Get())[0].Get(), kSubmenuId));
  EXPECT_EQ((std::vector<std::string>{"MenuItem:g"}), Items(menus[u"m-s2-s0"].Get()));
}

TEST_F(MenuBuilderTest, ALongMenuIsPagedAndItsContinuationBuildsTheNextPage) {
  const std::u16string source = u"<menu id='root'>" + Items(25) + u"</menu>";
  auto menus = Build(source.c_str(), 10);
  auto items = Items(menus[u"m"].Get());
  // Ten items fill the page; a separator and the continuation item come on top of the row limit,
  // which makes 12.
  ASSERT_EQ(12u, items.size());
  EXPECT_EQ("MenuItem:i9", items[9]);
  EXPECT_EQ("MenuItemSeparator:", items[10]);
  EXPECT_EQ("MenuItemContinue:続きを表示", items[11]);
  auto continuation = Children(menus[u"m"].Get())[11];
  // The tab-separated id carries what the next page needs: the home menu, the id of the source
  // element being paged and the index to go on from.
  EXPECT_EQ(u"next-delay\tm\troot\t10", Own(continuation.Get(), attr::kId));
  EXPECT_EQ(u"m-s10", Own(continuation.Get(), kSubmenuId));

  popup::MenuBuildRequest next;
  // The same three values as in the continuation item's id. Starting at 10, the page holds i10 to
  // i19, and five items remain for index 20.
  next.homeMenuId = u"m";
  next.continueElementId = u"root";
  next.startIndex = 10;
  menus = Build(source.c_str(), 10, u"", next);
  items = Items(menus[u"m"].Get());
  ASSERT_EQ(12u, items.size());
  EXPECT_EQ("MenuItem:i10", items[0]);
  EXPECT_EQ("MenuItem:i19", items[9]);
  EXPECT_EQ(u"next-delay\tm\troot\t20", Own(Children(menus[u"m"].Get())[11].Get(), attr::kId));

  next.continueElementId = u"nowhere";
  EXPECT_TRUE(Build(source.c_str(), 10, u"", next).empty());
}

TEST_F(MenuBuilderTest, AFolderOfFiveThousandItemsShowsOnePage) {
  const std::u16string source = u"<menu><folder name='All' id='all'>" + Items(5000) + u"</folder></menu>";
  auto menus = Build(source.c_str(), 40);
  auto page = Items(menus[u"m-s0"].Get());
  // 40 items, a separator and the continuation item. The folder is paged under its own id "all",
  // while the home menu stays "m".
  ASSERT_EQ(42u, page.size());
  EXPECT_EQ("MenuItem:i39", page[39]);
  EXPECT_EQ(u"next-delay\tm\tall\t40", Own(Children(menus[u"m-s0"].Get())[41].Get(), attr::kId));
}

TEST_F(MenuBuilderTest, TiledMenusFillColumnsByHeight) {
  // 10 rows hold 210 units: a column ends once more than that is used, so it takes 11 items;
  // a separator counts 5.
  const std::u16string source = u"<menu display-mode-tile='true'>" + Items(11) + u"<item name='-'/>" + Items(12) + u"</menu>";
  auto menus = Build(source.c_str(), 10);
  YzIXmlElement* menu = menus[u"m"].Get();
  EXPECT_EQ(u"MultiColumnMenu", Own(menu, popup::kAttrClass));
  auto parts = Children(menu);
  // Three columns with a separator before each one but the first; a separator takes the number of
  // the column after it.
  ASSERT_EQ(5u, parts.size());
  std::vector<std::string> ids;
  for (auto& part : parts) ids.push_back(Narrow(Own(part.Get(), attr::kId) + u"/" + Own(part.Get(), popup::kAttrClass)));
  EXPECT_EQ((std::vector<std::string>{"menucolumn-0/MenuFirstColumn", "menucolumnseparator-1/MenuColumnSeparator",
                                      "menucolumn-1/MenuColumn", "menucolumnseparator-2/MenuColumnSeparator",
                                      "menucolumn-2/MenuColumn"}),
            ids);
  // An item counts 21: ten items reach exactly 210, which does not end the column, and the
  // eleventh brings it to 231.
  EXPECT_EQ(11u, Items(parts[0].Get()).size());
  auto second = Items(parts[2].Get());
  ASSERT_EQ(11u, second.size());  // the separator, then 10 items fill 215
  EXPECT_EQ("MenuItemSeparator:-", second[0]);
  // Ten of the twelve items after the separator went into the second column, which leaves two.
  EXPECT_EQ(2u, Items(parts[4].Get()).size());
}

}  // namespace
