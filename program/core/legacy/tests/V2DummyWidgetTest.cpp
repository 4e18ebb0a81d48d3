#include <gtest/gtest.h>

#include <array>

#include "browser/V2DummyWidget.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzWindow.h"
#include "platform/testing/TestWindow.h"

namespace {

using tw::testing::TestWindow;
using tw::testing::TestWindowOptions;

// Rectangles compared as their four edges, so that a failure prints them.
using Edges = std::array<LONG, 4>;

Edges EdgesOf(const RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

Edges WindowEdges(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return EdgesOf(rect);
}

class V2DummyWidgetTest : public ::testing::Test {
 protected:
  V2DummyWidgetTest() { widget_->SetWindow(window_); }

  TestWindow window_{TestWindowOptions{.style = WS_POPUP | WS_VISIBLE, .x = 10, .y = 10, .width = 50, .height = 40}};
  tw::ComRef<V2DummyWidget> widget_ = V2DummyWidget::Make();
};

TEST_F(V2DummyWidgetTest, AChangeWaitsForTheEndOfItsNamedUpdate) {
  const RECT first{20, 30, 120, 90};
  EXPECT_EQ(S_OK, widget_->SetRect(&first, YzWindow::kRectScreen));
  EXPECT_EQ(EdgesOf(first), WindowEdges(window_));

  const RECT second{200, 100, 260, 180};
  ASSERT_EQ(S_OK, widget_->BeginUpdate(u"x"));
  EXPECT_EQ(E_FAIL, widget_->BeginUpdate(u"z"));
  EXPECT_EQ(S_OK, widget_->SetRect(&second, YzWindow::kRectScreen));
  EXPECT_EQ(EdgesOf(first), WindowEdges(window_));
  // Another update's end changes nothing and keeps what is pending.
  EXPECT_EQ(E_INVALIDARG, widget_->EndUpdate(u"y"));
  EXPECT_EQ(E_INVALIDARG, widget_->EndUpdate(nullptr));
  EXPECT_EQ(EdgesOf(first), WindowEdges(window_));
  EXPECT_EQ(S_OK, widget_->EndUpdate(u"x"));
  EXPECT_EQ(EdgesOf(second), WindowEdges(window_));
  EXPECT_EQ(E_INVALIDARG, widget_->EndUpdate(u"x"));
}

TEST_F(V2DummyWidgetTest, TheSizeLimitsCutTheRectangleFromItsTopLeftCorner) {
  widget_->SetMaxSize(SIZE{50, 30000});
  widget_->SetMinSize(SIZE{0, 70});
  const RECT wide{0, 0, 200, 40};
  widget_->SetRect(&wide, YzWindow::kRectScreen);
  EXPECT_EQ((Edges{0, 0, 50, 70}), WindowEdges(window_));
  SIZE size{};
  widget_->SetSize(SIZE{500, 10});
  widget_->GetSize(&size);
  EXPECT_EQ(50, size.cx);
  EXPECT_EQ(70, size.cy);
}

TEST_F(V2DummyWidgetTest, APopupIsPlacedByTheWidgetsOwnSize) {
  widget_->SetSize(SIZE{80, 40});
  const RECT anchor{100, 100, 200, 120};
  RECT out{};
  EXPECT_EQ(S_OK, widget_->CalcPopupRect(&anchor, 0, 1, 0, 0, true, &out));
  EXPECT_EQ((Edges{100, 120, 180, 160}), EdgesOf(out));
}

TEST_F(V2DummyWidgetTest, ParentEdgeRectanglesGoBothWays) {
  TestWindow parent{TestWindowOptions{.style = WS_POPUP | WS_VISIBLE, .x = 100, .y = 100, .width = 400, .height = 300}};
  TestWindow child{TestWindowOptions{.style = WS_CHILD | WS_VISIBLE, .x = 10, .y = 20, .width = 100, .height = 100,
                                     .parent = parent}};
  widget_->SetWindow(child);
  ASSERT_EQ((Edges{110, 120, 210, 220}), WindowEdges(child));
  RECT edges{};
  ASSERT_EQ(S_OK, widget_->GetRect(&edges, YzWindow::kRectParentEdges));
  EXPECT_EQ((Edges{10, 20, -290, -180}), EdgesOf(edges));
  RECT inParent{};
  ASSERT_EQ(S_OK, widget_->GetRect(&inParent, YzWindow::kRectParentClient));
  EXPECT_EQ((Edges{10, 20, 110, 120}), EdgesOf(inParent));

  SetWindowPos(child, nullptr, 0, 0, 5, 5, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(S_OK, widget_->SetRect(&edges, YzWindow::kRectParentEdges));
  EXPECT_EQ((Edges{110, 120, 210, 220}), WindowEdges(child));
  // A window without a parent has no edges to measure from.
  widget_->SetWindow(window_);
  EXPECT_EQ(E_FAIL, widget_->GetRect(&edges, YzWindow::kRectParentEdges));
  EXPECT_EQ(E_FAIL, widget_->SetRect(&edges, YzWindow::kRectParentEdges));
}

TEST(V2DummyWidgetGoneTest, AWindowThatIsGoneIsNeitherClosedNorMeasured) {
  tw::ComRef<V2DummyWidget> widget = V2DummyWidget::Make();
  {
    TestWindow window;
    widget->SetWindow(window);
  }
  EXPECT_EQ(S_FALSE, widget->Close());
  bool visible = true;
  EXPECT_EQ(S_FALSE, widget->IsVisible(&visible));
  EXPECT_FALSE(visible);
  RECT rect{};
  EXPECT_EQ(E_FAIL, widget->GetRect(&rect, YzWindow::kRectScreen));
  // A change on a gone window is dropped at its update's end.
  EXPECT_EQ(S_OK, widget->SetRect(&rect, YzWindow::kRectScreen));
  EXPECT_EQ(S_OK, widget->BeginUpdate(u"after"));
  EXPECT_EQ(S_OK, widget->EndUpdate(u"after"));
}

}  // namespace
