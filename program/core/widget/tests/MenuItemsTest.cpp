/*
 * Checks the highlight of menu items and the making of menu columns on small hand-made menus. Menu
 * turns a layout string into a parsed document, Highlight marks items in it by id, and the tests
 * then call the popup functions and read the hover state back. The fixture keeps the latest
 * document, so Highlight works on the menu made last.
 */
#include "MenuItems.h"

#include <gtest/gtest.h>

#include "AttributeTable.h"
#include "PopupTestSupport.h"
#include "core_library/YzWindow.h"
#include "platform/testing/TestWindow.h"

namespace {

using namespace popup_testing;

// A menu of items named by kind: "i" an item, "s" a separator, "|" the start of a new column.
class MenuItemsTest : public ::testing::Test {
 protected:
  // Ids combine the kind with one running number that goes on across columns and skips "|":
  // "siisi" gives s0, i1, i2, s3, i4, and "ii|si" gives i0, i1, s2, i3.
  ComPtr<YzIXmlElement> Menu(const std::string& layout) {
    const bool columns = layout.find('|') != std::string::npos;
    std::u16string text = columns ? u"<menu class='MultiColumnMenu' id='m'><c class='MenuFirstColumn'>" : u"<menu id='m'>";
    int n = 0, column = 0;
    for (char kind : layout) {
      if (kind == '|') {
        ++column;
        // Each "|" closes the current column, adds a column separator and opens the next column,
        // so the closing text after the loop always has one column left to end.
        text += tw::WideFormat(u"</c><cs class='MenuColumnSeparator'/><c class='MenuColumn' id='col%d'>", column);
        continue;
      }
      text += tw::WideFormat(u"<w factory-id='%s' id='%s%d'><box/></w>", kind == 's' ? u"MenuItemSeparator" : u"MenuItem",
                             kind == 's' ? u"s" : u"i", n);
      ++n;
    }
    text += columns ? u"</c></menu>" : u"</menu>";
    document_ = services_.Parse(text.c_str());
    ComPtr<YzIXmlElement> root;
    document_->GetRoot(root.Put());
    return root;
  }
  // Adds to what is already highlighted; it does not clear the other items.
  void Highlight(const std::u16string& id) {
    ComPtr<YzIXmlElement> item;
    ASSERT_EQ(S_OK, document_->FindElementById(id.c_str(), item.Put()));
    popup::SetHovered(item.Get(), true);
  }

  MenuServices services_;
  ComPtr<YzIXmlDocument> document_;
};

TEST_F(MenuItemsTest, MovingTheHighlightSkipsSeparatorsAndWrapsRound) {
  struct Case {
    const char* layout;
    const char16_t* from;  // empty: nothing highlighted
    bool down;
    const char16_t* to;
  } cases[] = {
      {"siisi", u"", true, u"i1"},     // nothing highlighted: the first item, either way
      {"siisi", u"", false, u"i1"},
      {"siisi", u"i1", true, u"i2"},
      {"siisi", u"i2", true, u"i4"},   // past a separator
      {"iissi", u"i1", true, u"i4"},   // past a run of separators
      {"siisi", u"i4", true, u"i1"},   // round the end, past the leading separator
      {"siisi", u"i1", false, u"i4"},  // round the start
      {"ii|ii|ii", u"i5", true, u"i0"},   // the last item of the last column goes to the first column
      {"ii|ii|ii", u"i0", false, u"i5"},  // and back
      {"ii|si|ii", u"i1", true, u"i3"},   // into the next column, past its separator
      {"ii|ii|ii", u"i2", false, u"i1"},  // the previous column's last item
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " from " + Narrow(c.from));
    auto menu = Menu(c.layout);
    if (*c.from) Highlight(c.from);
    int redraws = 0;
    // The listener captures `redraws`, a local of this round, by reference, so it has to be
    // removed before the round ends. Left in place, it would also run during the next case.
    services_.Listen(u"XmlWidget.Redraw", [&](YzIStringDictionary* p) {
      EXPECT_EQ(u"menu-window", popup::Text(p, u"window-id"));
      ++redraws;
    });
    popup::MoveHighlight(menu.Get(), u"menu-window", c.down);
    EXPECT_EQ(c.to, popup::GetHighlightedItemId(menu.Get()));
    EXPECT_EQ(1, redraws);
    services_.events->RemoveEventListener(u"XmlWidget.Redraw", services_.listeners.back().second.Get());
    services_.listeners.pop_back();
  }
}

TEST_F(MenuItemsTest, ClearingTheHighlightLeavesNoItemHighlighted) {
  for (const char* layout : {"isi", "ii|ii"}) {
    auto menu = Menu(layout);
    Highlight(u"i0");
    // Two items are lit at once, in "ii|ii" one in each column, so clearing must not stop at the
    // first it finds.
    Highlight(u"i2");
    popup::ClearHighlight(menu.Get());
    EXPECT_EQ(u"", popup::GetHighlightedItemId(menu.Get())) << layout;
  }
}

TEST_F(MenuItemsTest, ColumnsAreOpenedOnlyForAMultiColumnMenu) {
  auto document = services_.Parse(u"");
  ComPtr<YzIXmlElement> menu;
  document->GetRoot(menu.Put());
  // Without columns the menu itself is returned as the place for items, and nothing is added
  // whatever the index.
  EXPECT_EQ(menu.Get(), popup::AddMenuColumn(document.Get(), menu.Get(), false, 3).Get());
  EXPECT_EQ(0, popup::ChildCount(menu.Get()));
  auto first = popup::AddMenuColumn(document.Get(), menu.Get(), true, 0);
  // Column 1 is skipped on purpose here: the ids follow the index passed in, not the number of
  // columns present. Index 0 adds no separator before its column.
  auto third = popup::AddMenuColumn(document.Get(), menu.Get(), true, 2);
  std::vector<std::string> made;
  for (auto& child : Children(menu.Get()))
    made.push_back(Narrow(Own(child.Get(), attr::kId) + u"/" + Own(child.Get(), popup::kAttrClass)));
  EXPECT_EQ((std::vector<std::string>{"menucolumn-0/MenuFirstColumn", "menucolumnseparator-2/MenuColumnSeparator",
                                      "menucolumn-2/MenuColumn"}),
            made);
  // The result is the column to fill, not the separator added along with it.
  EXPECT_EQ(u"menucolumn-2", Own(third.Get(), attr::kId));
}

TEST_F(MenuItemsTest, HighlightOutsideThePointerIsCleared) {
  auto menu = Menu("iii");
  tw::testing::TestWindow native(tw::testing::TestWindowOptions{.style = WS_POPUP | WS_VISIBLE, .x = 100, .y = 50});
  ComPtr<YzWindow> window = YzWindow::Make();
  window->Subclass(native);
  // The function under test is given just a window id, so the window is registered under that id
  // first.
  services_.widgets->Register(u"menu-window", static_cast<YzIWindow*>(window.Get()));
  for (auto& item : Children(menu.Get())) popup::SetHovered(item.Get(), true);
  auto items = Children(menu.Get());
  // The rectangles go on each item's first child, the box, in rows 20 high: 0 to 20, 20 to 40 and
  // 40 to 60.
  for (int i = 0; i < 3; ++i) popup::Child(items[i].Get(), 0)->SetRect(attr::kRect, 0, 20 * i, 100, 20 * i + 20);
  // The point is in screen coordinates. With the window at (100, 50), (110, 75) becomes (10, 25)
  // inside it, which falls in the second row.
  popup::ClearHighlightOutside(menu.Get(), u"menu-window", POINT{110, 75});
  EXPECT_FALSE(popup::IsHovered(items[0].Get()));
  EXPECT_TRUE(popup::IsHovered(items[1].Get()));
  EXPECT_FALSE(popup::IsHovered(items[2].Get()));
  // Unregistered and unsubclassed while the native window still exists; `native` is destroyed when
  // the test returns.
  services_.widgets->Unregister(u"menu-window");
  window->Unsubclass();
}

}  // namespace
