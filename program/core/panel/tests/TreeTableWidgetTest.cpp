/*
 * Drives a TreeTableWidget with fired scroll, drag and drop events and with direct calls, then
 * compares the rows it shows with worked numbers. Two documents matter: the tree's own rows, read
 * through ShownRows, and the host window's document, which holds copies of some rows and is
 * searched with ById. Most tests start with Show, which must parse a source, build the view and
 * give it a height before Refresh can decide which rows are visible. Rows are 20 pixels high
 * throughout, so offsets and ranges are multiples of 20.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LabelPanelTestSupport.h"
#include "LabelSupport.h"
#include "TreeTableWidget.h"

namespace {

using namespace label_tests;
using panel_labels::TreeTableWidget;

// Rows named after their item, in the tree's own name.
int NameRow(const std::u16string& tree, YzIXmlElement* row, YzIXmlElement* source) {
  // Ids take the form "BookmarkTree-i1". The tests look up window copies by this full id, and
  // ShownRows cuts the tree's part off again, so the form must stay in step with both.
  row->SetTextByName(u"id", (tree + u"-" + Own(source, u"id")).c_str());
  return 0;
}

// Members are destroyed in reverse order, so tree_ goes first, while the services, recorders and
// source it was used with still exist. Keep it declared last.
class TreeTableWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.SubscribeScrollBarEvents();
    tree_.SubscribeDragEvents();
    services_.Set(u"client.ClientSetting-BookmarkManagementMode", u"ombrixfs");
    services_.host.document = services_.Parse(u"<layout><layout id='container'/></layout>");
    services_.Listen(u"FrameDrop", frames_);
    services_.Listen(u"XmlWidget.Update", updates_);
  }
  // A flat source of `count` items, then the folder "f" holding "f0" and "f1".
  void Show(int count, int viewHeight) {
    // The closed folder counts as one row: Show(30, 100) gives 31 rows, i0 to i29 and f. The two
    // items inside f count only once it is open.
    std::u16string text = u"<root>";
    for (int i = 0; i < count; ++i) text += u"<item id='i" + panel_labels::DecimalText(i) + u"'/>";
    text += u"<folder id='f'><item id='f0'/><item id='f1'/></folder></root>";
    source_ = services_.Parse(text.c_str());
    tree_.SetHostWindowId(u"MainWindow");
    ASSERT_EQ(tree_.SetSource(source_.Get()), S_OK);
    tree_.BuildLayout(ById(services_.host.document.Get(), u"container").Get());
    auto view = ById(services_.host.document.Get(), u"BookmarkTree");
    // No layout pass runs here, so the view gets its rectangle by hand. It must be set after
    // BuildLayout has created the view and before Refresh, because the height decides how many
    // rows are shown.
    view->SetRectByName(u"rect", 0, 0, 100, viewHeight);
    // The window holds the rows around the view only.
    for (size_t i = 5; i < Kids(view.Get()).size();) services_.host.document->RemoveElement(Kids(view.Get())[i].Get());
    tree_.Refresh(0);
  }
  // Reads the tree's own rows document, not the window, so it tells what the tree wants shown
  // whatever the window still holds. The cut at 13 is the length of "BookmarkTree-"; another tree
  // name would need another number.
  std::vector<std::u16string> ShownRows() {
    std::vector<std::u16string> shown;
    for (const auto& row : Kids(RootOf(tree_.RowsDocument()).Get())) {
      bool visible = false;
      row->GetOwnBoolByName(u"visible", &visible, false);
      if (visible) shown.push_back(Own(row.Get(), u"id").substr(13));
    }
    return shown;
  }
  // Negative counts scroll down and positive ones up, the sign a ScrollBarWidget.Clicked event
  // carries in wheel-count.
  void Wheel(int count) {
    services_.Fire(u"ScrollBarWidget.Clicked", {{u"id", u"BookmarkTree"}, {u"wheel-count", panel_labels::DecimalText(count)}});
  }

  LabelServices services_;
  // The text given to frames_ is the answer it returns for each event, which a later test finds in
  // the result of Fire. updates_ only records.
  EventRecorder frames_{u"cursor:none"}, updates_;
  ComPtr<YzIXmlDocument> source_;
  TreeTableWidget tree_{u"BookmarkTree", u"unused", u"FrameDrop", u"bookmark",
                        [](YzIXmlElement* row, YzIXmlElement* source, int, int) {
                          return NameRow(u"BookmarkTree", row, source);
                        }};
};

TEST(TreeTableWheelTest, WheelCountsStepThroughTheGrowingTable) {
  // Each step from the third on is the sum of the two before it: 3, 5, 8, 13 and so on up to 377.
  // Counts beyond 11 stay at 377, a negative count flips the sign, and 0 moves nothing.
  const std::vector<std::pair<int, int>> cases = {{1, -3},  {2, -5},   {3, -8},   {4, -13},  {5, -21},
                                                  {6, -34}, {7, -55},  {8, -89},  {9, -144}, {10, -233},
                                                  {11, -377}, {40, -377}, {-1, 3}, {-3, 8},  {0, 0}};
  for (const auto& [count, lines] : cases) EXPECT_EQ(panel_labels::WheelStepLines(count), lines) << count;
}

TEST_F(TreeTableWidgetTest, AViewOfExactRowMultiplesShowsOneRowLessThanFits) {
  Show(30, 100);
  // Five rows of 20 fit exactly into 100, yet only four are shown.
  EXPECT_EQ(ShownRows(), (std::vector<std::u16string>{u"i0", u"i1", u"i2", u"i3"}));
  EXPECT_TRUE(tree_.ScrollBarShown());
  // The range leaves out the five rows that fit: 20 * (31 - 5) = 520.
  EXPECT_EQ(tree_.ScrollMax(), 20 * (31 - 5));
}

TEST_F(TreeTableWidgetTest, WheelScrollsWholeRowsAndLeavesOneDelayedUpdate) {
  Show(30, 100);
  Wheel(-1);  // down three rows
  // Three lines of 20 pixels each.
  EXPECT_EQ(tree_.ScrollOffset(), 60);
  EXPECT_EQ(ShownRows(), (std::vector<std::u16string>{u"i3", u"i4", u"i5", u"i6"}));
  Wheel(-1);
  Wheel(1);
  // Down three rows to 120, then up three again to 60.
  EXPECT_EQ(tree_.ScrollOffset(), 60);
  bool pending = false;
  services_.tasks->IsTaskPending(TreeTableWidget::kLaterTask, &pending);
  EXPECT_TRUE(pending);
  // The rows that came into view were copied into the window's View, no more.
  EXPECT_TRUE(ById(services_.host.document.Get(), u"BookmarkTree-i6"));
  EXPECT_FALSE(ById(services_.host.document.Get(), u"BookmarkTree-i12"));
  // Eleven notches ask for 377 rows, or 7540 pixels, far past the maximum of 520, so the position
  // must stop at the end of the range.
  Wheel(-11);
  EXPECT_EQ(tree_.ScrollPos(), tree_.ScrollMax());
}

TEST_F(TreeTableWidgetTest, RowsThatFitHideTheBarAndIgnoreScrolling) {
  Show(2, 200);
  // Three rows need 60 of the 200 pixels.
  EXPECT_FALSE(tree_.ScrollBarShown());
  Wheel(-3);
  services_.Fire(u"ScrollBarWidget.Clicked", {{u"id", u"BookmarkTree"}, {u"direction", u"inc"}, {u"factor", u"page"}});
  EXPECT_EQ(tree_.ScrollOffset(), 0);
  // Starts as true so that the check below passes only if the call really writes false.
  bool pending = true;
  services_.tasks->IsTaskPending(TreeTableWidget::kLaterTask, &pending);
  EXPECT_FALSE(pending);
}

TEST_F(TreeTableWidgetTest, PageAndLineClicksMoveByTheViewAndByOneRow) {
  Show(30, 100);
  services_.Fire(u"ScrollBarWidget.Clicked", {{u"id", u"BookmarkTree-ScrollBar"}, {u"direction", u"inc"}, {u"factor", u"page"}});
  // A page is the height of the view, 100 pixels or five rows. The next click names no factor and
  // moves by a single row, from 100 to 80.
  EXPECT_EQ(tree_.ScrollOffset(), 100);
  services_.Fire(u"ScrollBarWidget.Clicked", {{u"id", u"BookmarkTree-ScrollBar"}, {u"direction", u"dec"}});
  EXPECT_EQ(tree_.ScrollOffset(), 80);
  // Another tree's bar is not ours.
  services_.Fire(u"ScrollBarWidget.Clicked", {{u"id", u"BreadcrumbTree-ScrollBar"}, {u"direction", u"dec"}});
  EXPECT_EQ(tree_.ScrollOffset(), 80);
}

TEST_F(TreeTableWidgetTest, KnobTravelMapsOntoTheScrollRange) {
  Show(30, 100);
  // The knob is added by hand with a height of 25, leaving 100 - 25 = 75 pixels of travel. The
  // press at y 10 fixes the point from which later moves are measured.
  auto knob = panel_labels::AppendChild(ById(services_.host.document.Get(), u"BookmarkTree-ScrollBar").Get());
  knob->SetTextByName(u"id", u"BookmarkTree-ScrollBar-knob");
  knob->SetRectByName(u"rect", 90, 0, 100, 25);
  services_.Fire(u"ScrollBarWidget.OnMouseDown", {{u"id", u"BookmarkTree-ScrollBar-knob"}, {u"client-y", u"10"}});
  const int max = tree_.ScrollMax();
  // travel = y - 10; the track is 100 - 25.
  const std::vector<std::pair<int, int>> cases = {{10, 0}, {40, max * 30 / 75 / 20 * 20}, {85, max}, {300, max}, {0, 0}};
  for (const auto& [y, offset] : cases) {
    services_.Fire(u"ScrollBarWidget.MouseMove",
                   {{u"id", u"BookmarkTree-ScrollBar-knob"}, {u"client-y", panel_labels::DecimalText(y)}});
    EXPECT_EQ(tree_.ScrollOffset(), offset) << y;
  }
  services_.Fire(u"ScrollBarWidget.OnMouseUp", {{u"id", u"BookmarkTree-ScrollBar-knob"}});
  EXPECT_FALSE(tree_.KnobDragging());
  // During a drag y 85 would jump to the maximum; after the button is released it must leave the
  // offset at 0, where the last case put it.
  services_.Fire(u"ScrollBarWidget.MouseMove", {{u"id", u"BookmarkTree-ScrollBar-knob"}, {u"client-y", u"85"}});
  EXPECT_EQ(tree_.ScrollOffset(), 0);
}

TEST_F(TreeTableWidgetTest, DropZonesAreQuarterRowBandsWithStrictEdges) {
  Show(3, 200);
  // The row covers y 20 to 40, so a quarter is 5 pixels. Zone -1 reaches down to 25, zone 0 runs
  // from 26 to 34, and zone 1 starts at 35.
  ById(services_.host.document.Get(), u"BookmarkTree-i1")->SetRectByName(u"rect", 0, 20, 100, 40);
  // top + 5 and bottom - 5 are not "into"; the midpoint is "before".
  const std::vector<std::pair<int, int>> cases = {{21, -1}, {25, -1}, {26, 0}, {30, 0}, {34, 0}, {35, 1}, {39, 1}};
  for (const auto& [y, zone] : cases) EXPECT_EQ(tree_.DropZoneAt(u"BookmarkTree-i1", y), zone) << y;
}

TEST_F(TreeTableWidgetTest, OpenFolderRowsFollowItAndHideAgainWhenItCloses) {
  // The saved state must be there before Show, since the rows are worked out when the source is
  // set and refreshed.
  services_.Set(u"client.BookmarkTreeWidget-BookmarkTree-f", u"1");
  Show(1, 200);
  EXPECT_EQ(ShownRows(), (std::vector<std::u16string>{u"i0", u"f", u"f0", u"f1"}));
  EXPECT_EQ(tree_.RowCount(), 4);
  ASSERT_EQ(tree_.ExpandFolder(u"f", false), S_OK);
  EXPECT_EQ(tree_.RowCount(), 2);
  tree_.Refresh(0);  // the child rows stay in the document, hidden by their indent
  EXPECT_EQ(ShownRows(), (std::vector<std::u16string>{u"i0", u"f"}));
}

TEST_F(TreeTableWidgetTest, OpeningAFolderClosesOnlyItsOpenSiblingsWhenAsked) {
  services_.Set(u"client.BookmarkPanelSetting-CloseNotActiveTree", u"true");
  source_ = services_.Parse(
      u"<root><folder id='a'><folder id='a1'/></folder><folder id='b'/><folder id='c'><folder id='c1'/></folder></root>");
  ASSERT_EQ(tree_.SetSource(source_.Get()), S_OK);
  // The open state is kept under the tree's name and the folder's id, so it can be set without any
  // rows or view. Only a is an open sibling of b; a1 and c1 lie one level deeper and must keep
  // their state.
  for (const char16_t* id : {u"a", u"a1", u"c1"}) panel_labels::SetFolderExpanded(std::u16string(u"BookmarkTree-") + id, true);
  ASSERT_EQ(tree_.ExpandFolder(u"b", true), S_OK);
  EXPECT_FALSE(panel_labels::IsFolderExpanded(u"BookmarkTree-a"));
  EXPECT_TRUE(panel_labels::IsFolderExpanded(u"BookmarkTree-b"));
  EXPECT_TRUE(panel_labels::IsFolderExpanded(u"BookmarkTree-a1"));
  EXPECT_TRUE(panel_labels::IsFolderExpanded(u"BookmarkTree-c1"));
}

TEST_F(TreeTableWidgetTest, DropTargetDrawsALineBetweenRowsOrHighlightsTheRow) {
  Show(3, 200);
  tree_.SetDropTarget(u"BookmarkTree-i1", true, true);
  auto window = services_.host.document.Get();
  auto indicator = ById(window, u"BookmarkTree-DropIndicator");
  ASSERT_TRUE(indicator);
  ComPtr<YzIXmlElement> previous;
  indicator->GetPreviousSibling(previous.Put());
  // The line is an element of its own, placed directly after the row it belongs to.
  EXPECT_EQ(Own(previous.Get(), u"id"), u"BookmarkTree-i1");
  EXPECT_FALSE(updates_.records.empty());
  tree_.SetDropTarget(u"BookmarkTree-i1", false, false);
  EXPECT_FALSE(ById(window, u"BookmarkTree-DropIndicator"));
  bool hover = false;
  ById(window, u"BookmarkTree-i1")->GetOwnBoolByName(u"@pseudo-class-hover", &hover, false);
  EXPECT_TRUE(hover);
  services_.Fire(u"TreeTableWidget.DragEnd");
  EXPECT_EQ(tree_.DropTargetId(), u"");
}

// The window shows the rows as its last layout placed them; a store update rebuilds the rows
// before the layout pass it asks for. Until that pass the rows stay where they were drawn, so
// that a click on one of them is not lost (nor taken by a row not drawn there).
TEST_F(TreeTableWidgetTest, RowsDrawnBeforeARebuildKeepTheirPlacesInTheWindowUntilItsNextLayout) {
  // Five items and the closed folder make six rows, of which four are shown in 100 pixels.
  Show(5, 100);
  auto* window = services_.host.document.Get();
  auto view = ById(window, u"BookmarkTree");
  // The layout pass: the shown copies one under the other.
  std::vector<std::u16string> drawn;
  for (const auto& copy : Kids(view.Get())) {
    bool visible = false;
    copy->GetOwnBoolByName(u"visible", &visible, false);
    if (!visible) continue;
    // Taken from the copies placed so far, so the four rows land at 0, 20, 40 and 60.
    const LONG top = LONG(20 * drawn.size());
    copy->SetRectByName(u"rect", 0, top, 100, top + 20);
    drawn.push_back(Own(copy.Get(), u"id"));
  }
  ASSERT_EQ(drawn.size(), 4u);
  // A new first item pushes the last drawn row out of the view.
  source_ = services_.Parse(u"<root><item id='n'/><item id='i0'/><item id='i1'/><item id='i2'/><item id='i3'/><item id='i4'/></root>");
  ASSERT_EQ(tree_.SetSource(source_.Get()), S_OK);
  tree_.Refresh(0);
  EXPECT_EQ(ShownRows(), (std::vector<std::u16string>{u"n", u"i0", u"i1", u"i2"}));
  // i3 is no longer among the tree's shown rows, but its copy must still be visible at 60 to 80.
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    auto copy = ById(window, drawn[i]);
    ASSERT_TRUE(copy) << i;
    bool visible = false;
    copy->GetOwnBoolByName(u"visible", &visible, false);
    RECT rect{};
    copy->GetOwnRectByName(u"rect", &rect, 0, 0, 0, 0);
    EXPECT_TRUE(visible) << tw::Utf16ToUtf8(drawn[i]);
    EXPECT_EQ(rect.top, LONG(20 * i)) << tw::Utf16ToUtf8(drawn[i]);
    EXPECT_EQ(rect.bottom, LONG(20 * i + 20)) << tw::Utf16ToUtf8(drawn[i]);
  }
  EXPECT_FALSE(ById(window, u"BookmarkTree-n")) << "a row not drawn yet is in the window";

  // The layout pass copies the rows as they now stand.
  services_.host.document = services_.Parse(u"<layout><layout id='container'/></layout>");
  tree_.BuildLayout(ById(services_.host.document.Get(), u"container").Get());
  const auto rebuilt = Kids(ById(services_.host.document.Get(), u"BookmarkTree").Get());
  ASSERT_FALSE(rebuilt.empty());
  EXPECT_EQ(Own(rebuilt[0].Get(), u"id"), u"BookmarkTree-n");
}

TEST_F(TreeTableWidgetTest, FeedbackAndDropsBelowTheRowsGoToTheFrameEvent) {
  Show(3, 200);
  // The id is the tree's own, without a row part, which is how an event below the rows looks. The
  // answer of the FrameDrop listener has to come back to whoever fired the event.
  EXPECT_EQ(services_.Fire(u"TreeTableWidget.DragFeedback", {{u"id", u"BookmarkTree"}, {u"event", u"dragfeedback"}}),
            (std::vector<std::u16string>{u"cursor:none"}));
  services_.Fire(u"TreeTableWidget.DropOnItem", {{u"id", u"BookmarkTree"}, {u"event", u"drop"}});
  // A row's own feedback is the panel's, not the frame's.
  services_.Fire(u"TreeTableWidget.DragFeedback", {{u"id", u"BookmarkTree-i1"}, {u"event", u"dragfeedback"}});
  // One record for the feedback and one for the drop; the row's feedback would have made a third.
  ASSERT_EQ(frames_.records.size(), 2u);
  EXPECT_EQ(frames_.records[1].parameters[u"event"], u"drop");
}

}  // namespace
