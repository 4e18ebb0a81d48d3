// The drop-down panel's own window: its rows laid out in the row height its font gives, the
// pointer that selects the row it rests on and folds a group open by its fold button, and the
// frame window that lies around it.
#include <gtest/gtest.h>

#include <vector>

#include "PortalFieldLocalPanel.h"
#include "PortalFieldTestSupport.h"
#include "core_library/MenuFont.h"
#include "core_library/ScreenDpi.h"
#include "platform/testing/TestWindow.h"

namespace {

using portal_field::LocalResultItem;
using portal_field::PortalFieldLocalPanel;

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class PortalFieldLocalPanelTest : public ::testing::Test {
 protected:
  PortalFieldLocalPanelTest() {
    // One host with three open pages, and another host with one.
    for (const char16_t* uri : {u"https://example.test/a-first", u"https://example.test/b-second",
                                u"https://example.test/c-third", u"https://other.example/"})
      fields.model.Open(uri, {{u"new", u"true"}, {u"activate", u"true"}});
    font = CreateMenuFont(false, false, false);
    EXPECT_TRUE(panel->CreatePanel(owner, font));
    SetWindowPos(panel->Window(), nullptr, 100, 100, 622, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    panel->Reload();
    panel->Filter(u"example");
  }
  ~PortalFieldLocalPanelTest() override {
    panel->Destroy();
    panel.Reset();
    DeleteObject(font);
  }

  // The panel's messages to the field window since the last look, in order.
  std::vector<UINT> Posted() {
    std::vector<UINT> posted;
    MSG message{};
    while (PeekMessageW(&message, owner, portal_field::kPanelSelectionChanged, portal_field::kPanelLeftAtBottom, PM_REMOVE))
      posted.push_back(message.message);
    return posted;
  }
  void Send(UINT message, POINT client) {
    SendMessageW(panel->Window(), message, message == WM_MOUSEMOVE ? 0 : MK_LBUTTON, MAKELPARAM(client.x, client.y));
  }
  // A point of result row `row` (from 1), `x` from the client's left edge.
  POINT InRow(int row, int x) const {
    return POINT{x, ScaleByDpi(10) + panel->RowHeight() * (row - 1) + panel->RowHeight() / 2};
  }
  // The row of the host with three pages.
  int ThreePageRow() const {
    const auto rows = panel->Rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i]->uri.find(u"example.test") != std::u16string::npos) return int(i) + 1;
    return 0;
  }
  int FoldButtonX() const {
    RECT client{};
    GetClientRect(panel->Window(), &client);
    const RECT rows{client.left + ScaleByDpi(5), 0, client.right - ScaleByDpi(5), 0};
    const auto columns = PortalFieldLocalPanel::GetRowRects(rows, 0, panel->RowHeight(), true);
    return int(columns.fold.left + columns.fold.right) / 2;
  }

  portal_field_testing::FieldModel fields;
  tw::testing::TestWindow owner{tw::testing::TestWindowOptions{WS_POPUP}};
  HFONT font = nullptr;
  ComPtr<PortalFieldLocalPanel> panel = PortalFieldLocalPanel::Make();
};

TEST_F(PortalFieldLocalPanelTest, TheRowsTakeTheFontsHeightAndThePointFindsItsRowAndFoldButton) {
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(panel->Window(), WM_GETFONT, 0, 0)), font);
  HDC dc = GetDC(panel->Window());
  HGDIOBJ old = SelectObject(dc, font);
  RECT measured{0, 0, 0, 0};
  DrawTextW(dc, u"A", 1, &measured, DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(panel->Window(), dc);
  const int rowHeight = int(measured.bottom - measured.top) + ScaleByDpi(6);
  ASSERT_EQ(panel->RowHeight(), rowHeight);
  // Folded: one row per host.
  ASSERT_EQ(panel->Rows().size(), 2u);
  EXPECT_EQ(panel->GetHeight(), rowHeight + 2 * ScaleByDpi(10) + 2 * rowHeight + ScaleByDpi(15));

  const int addressRowY = ScaleByDpi(10) + 2 * rowHeight + ScaleByDpi(5) + 1;
  const struct {
    POINT at;
    int row;
    bool onFold;
  } cases[] = {
      {InRow(1, 100), 1, false},
      {InRow(1, FoldButtonX()), 1, true},
      {InRow(2, FoldButtonX()), 2, true},
      {InRow(2, 100), 2, false},
      {POINT{ScaleByDpi(2), InRow(1, 0).y}, PortalFieldLocalPanel::kNothing, false},  // the left margin
      {POINT{100, ScaleByDpi(5)}, PortalFieldLocalPanel::kNothing, false},             // above the rows
      {POINT{100, addressRowY}, PortalFieldLocalPanel::kAddressRow, false},
  };
  for (const auto& c : cases) {
    bool onFold = !c.onFold;
    EXPECT_EQ(panel->HitTest(c.at, &onFold), c.row) << c.at.x << "," << c.at.y;
    EXPECT_EQ(onFold, c.onFold) << c.at.x << "," << c.at.y;
  }
}

TEST_F(PortalFieldLocalPanelTest, ThePointerSelectsTheRowItRestsOnButAPointerThatDidNotMoveChangesNothing) {
  Posted();
  Send(WM_MOUSEMOVE, InRow(2, 100));
  EXPECT_EQ(panel->Selection(), 2);
  EXPECT_EQ(Posted(), std::vector<UINT>{portal_field::kPanelSelectionChanged});
  // The keys move the selection on; the same pointer position again (the panel shown or moved
  // under a still pointer) leaves it there.
  panel->SelectAddressRow();
  Posted();
  Send(WM_MOUSEMOVE, InRow(2, 100));
  EXPECT_EQ(panel->Selection(), PortalFieldLocalPanel::kAddressRow);
  EXPECT_TRUE(Posted().empty());
  // Onto the fold button of the same row: the button lights up, the selection needs no news.
  Send(WM_MOUSEMOVE, InRow(1, 100));
  Posted();
  Send(WM_MOUSEMOVE, InRow(1, FoldButtonX()));
  EXPECT_EQ(panel->Selection(), 1);
  EXPECT_TRUE(panel->ToggleHot());
  EXPECT_TRUE(Posted().empty());
}

TEST_F(PortalFieldLocalPanelTest, AClickOnTheFoldButtonOpensTheGroupAndAClickOnARowAsksForIt) {
  const int group = ThreePageRow();
  ASSERT_GE(group, 1);
  Send(WM_MOUSEMOVE, InRow(group, FoldButtonX()));
  ASSERT_TRUE(panel->ToggleHot());
  Posted();
  Send(WM_LBUTTONDOWN, InRow(group, FoldButtonX()));
  EXPECT_TRUE(Posted().empty()) << "a press on the fold button opens no row";
  // Released with the pointer in the margin, the press still folds the group open.
  Send(WM_LBUTTONUP, POINT{1, 1});
  EXPECT_EQ(Posted(), std::vector<UINT>{portal_field::kPanelLayoutChanged});
  ASSERT_EQ(panel->Rows().size(), 4u);
  EXPECT_TRUE(panel->IsHeadRow(group - 1));
  EXPECT_FALSE(panel->IsHeadRow(group));
  EXPECT_FALSE(panel->IsHeadRow(group + 1));

  // The group's third page, two rows under its head.
  Send(WM_MOUSEMOVE, InRow(group + 2, 100));
  Posted();
  Send(WM_LBUTTONDOWN, InRow(group + 2, 100));
  EXPECT_EQ(Posted(), std::vector<UINT>{portal_field::kPanelRowClicked});
  LocalResultItem item;
  ASSERT_TRUE(panel->GetSelectedItem(&item));
  EXPECT_EQ(item.uri, panel->Rows()[std::size_t(group + 1)]->uri);
  EXPECT_FALSE(item.tabId.empty());
}

TEST_F(PortalFieldLocalPanelTest, TheFrameLiesAroundThePanelAndShowsAndHidesWithIt) {
  HWND frame = panel->Frame()->Window();
  ASSERT_TRUE(frame);
  RECT place{};
  GetWindowRect(frame, &place);
  const RECT expected{100 - ScaleByDpi(17), 100 - ScaleByDpi(18), 100 + 622, 300 + ScaleByDpi(18)};
  EXPECT_TRUE(Same(place, expected)) << place.left << "," << place.top << "," << place.right << "," << place.bottom;
  tw::LayeredWindowContents contents;
  ASSERT_TRUE(tw::GetLayeredWindowContents(frame, &contents));
  EXPECT_EQ(contents.size.cx, place.right - place.left);
  EXPECT_EQ(contents.size.cy, place.bottom - place.top);
  // The panel's own face leaves the frame's left, top and bottom edges to it.
  RECT box{};
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(panel->Window(), region), ERROR);
  GetRgnBox(region, &box);
  DeleteObject(region);
  const RECT face{ScaleByDpi(4), ScaleByDpi(4), 622, 200 - ScaleByDpi(4)};
  EXPECT_TRUE(Same(box, face)) << box.left << "," << box.top << "," << box.right << "," << box.bottom;

  ShowWindow(panel->Window(), SW_SHOWNA);
  EXPECT_TRUE(IsWindowVisible(frame));
  ShowWindow(panel->Window(), SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(frame));
}

TEST(PortalFieldAddressRow, TheAddressRowOpensTheTextAsTheAddressItStandsFor) {
  const struct {
    std::u16string typed, address;
  } cases[] = {
      {u"", u"http://.com"},
      {u"garden", u"http://garden.com"},
      {u"https://x.test/", u"https://x.test/"},
      {u"LocalHost:8080", u"http://LocalHost:8080"},
      {u"a.b", u"http://a.b"},
  };
  for (const auto& c : cases) EXPECT_EQ(PortalFieldLocalPanel::AddressRowText(c.typed), c.address) << c.typed.size();
}

}  // namespace
