/*
 * Checks the control host on test windows: the host is given a window handle and told to change
 * the window, and the outcome is read back from the system or from the host. Rectangle changes
 * wait while a named update is open and are applied when the same name closes it. The host only
 * borrows its window, whose lifetime stays with the test window object.
 */
#include <gtest/gtest.h>

#include <array>

#include "ControlHostWidget.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzWindow.h"
#include "platform/testing/TestWindow.h"

namespace {

using tw::testing::TestWindow;
using tw::testing::TestWindowOptions;

using Edges = std::array<LONG, 4>;

// RECT has no comparison operator, while an array can be compared and printed by EXPECT_EQ.
Edges EdgesOf(const RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

Edges WindowEdges(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return EdgesOf(rect);
}

class ControlHostWidgetTest : public ::testing::Test {
 protected:
  ControlHostWidgetTest() { host_->SetWindowHandle(window_); }

  // Members are destroyed in reverse order of declaration, so host_ lets go of its reference
  // before the window it was given is destroyed.
  TestWindow window_{TestWindowOptions{.style = WS_POPUP | WS_VISIBLE, .x = 10, .y = 10, .width = 50, .height = 40}};
  tw::ComRef<ControlHostWidget> host_ = ControlHostWidget::Make();
};

TEST_F(ControlHostWidgetTest, ARectangleAppliesAtOnceOutsideAnUpdateAndAtItsEndInsideOne) {
  const RECT first{20, 30, 120, 90};
  EXPECT_EQ(S_OK, host_->SetRect(&first, YzWindow::kRectScreen));
  EXPECT_EQ(EdgesOf(first), WindowEdges(window_));

  const RECT second{200, 100, 260, 180};
  ASSERT_EQ(S_OK, host_->BeginUpdate(u"A"));
  EXPECT_EQ(S_OK, host_->SetRect(&second, YzWindow::kRectScreen));
  // A name that did not open the update is refused and leaves the update open, as the unchanged
  // window shows.
  EXPECT_EQ(E_INVALIDARG, host_->EndUpdate(u"other"));
  EXPECT_EQ(EdgesOf(first), WindowEdges(window_));
  EXPECT_EQ(S_OK, host_->EndUpdate(u"A"));
  EXPECT_EQ(EdgesOf(second), WindowEdges(window_));
  // The host's own update name is taken while one is open, so a setter cannot close someone else's.
  ASSERT_EQ(S_OK, host_->BeginUpdate(u"YzControlWidget"));
  EXPECT_EQ(S_OK, host_->SetRect(&first, YzWindow::kRectScreen));
  EXPECT_EQ(EdgesOf(second), WindowEdges(window_));
  EXPECT_EQ(S_OK, host_->EndUpdate(u"YzControlWidget"));
  EXPECT_EQ(EdgesOf(first), WindowEdges(window_));
}

TEST_F(ControlHostWidgetTest, ASizeSetFirstIsClampedIntoTheDefaultLimits) {
  SIZE size{};
  host_->SetSize(SIZE{-5, 40000});
  host_->GetSize(&size);
  // Each side is clamped separately, -5 to 0 and 40000 to 30000. The maximum of 100 set later
  // applies at once to the size already held.
  EXPECT_EQ(0, size.cx);
  EXPECT_EQ(30000, size.cy);
  host_->SetMaxSize(SIZE{100, 100});
  host_->GetSize(&size);
  EXPECT_EQ(100, size.cy);
}

TEST_F(ControlHostWidgetTest, AnswersBothInterfacesAndLeavesFrameHoldsToTheWindowsOwner) {
  ComPtr<YzIWidget> widget;
  ComPtr<YzIWindow> window;
  ASSERT_EQ(S_OK, host_->QueryInterface(__uuidof(YzIWidget), reinterpret_cast<void**>(widget.Put())));
  ASSERT_EQ(S_OK, widget->QueryInterface(__uuidof(YzIWindow), reinterpret_cast<void**>(window.Put())));
  // Asking through the widget interface must lead back to the same host object, not to a separate
  // one.
  EXPECT_EQ(static_cast<YzIWindow*>(host_.Get()), window.Get());
  EXPECT_EQ(E_NOTIMPL, window->HoldActiveFrame(true));
  EXPECT_EQ(E_NOTIMPL, window->DisableDropShadow());
  EXPECT_EQ(E_INVALIDARG, widget->BuildElement(nullptr, 0));
}

TEST_F(ControlHostWidgetTest, ANewParentIsSetWithoutRewritingTheStyle) {
  TestWindow first{TestWindowOptions{.style = WS_POPUP | WS_VISIBLE, .width = 300, .height = 100}};
  TestWindow second{TestWindowOptions{.style = WS_POPUP | WS_VISIBLE, .width = 300, .height = 100}};
  TestWindow child{TestWindowOptions{.style = WS_CHILD | WS_VISIBLE, .width = 50, .height = 20, .parent = first}};
  host_->SetWindowHandle(child);
  // Read before the parent changes, so that a style bit altered by SetParent would show in the
  // last comparison.
  const LONG style = GetWindowLongW(child, GWL_STYLE);
  auto handle = ComPtr<YzIHandle>::Adopt(static_cast<YzIHandle*>(YziHandle::CreateWindow(second)));
  ASSERT_EQ(S_OK, host_->SetParent(handle.Get()));
  EXPECT_EQ(static_cast<HWND>(second), GetParent(child));
  EXPECT_EQ(style, GetWindowLongW(child, GWL_STYLE));
}

TEST(ControlHostWidgetLifeTest, TheHostedWindowOutlivesTheHostAndAGoneOneIsNotClosed) {
  TestWindow window;
  {
    tw::ComRef<ControlHostWidget> host = ControlHostWidget::Make();
    host->SetWindowHandle(window);
  }
  EXPECT_TRUE(IsWindow(window));

  tw::ComRef<ControlHostWidget> host = ControlHostWidget::Make();
  {
    TestWindow gone;
    host->SetWindowHandle(gone);
  }
  // The test window is gone at the end of its block, but the host still has the handle. Close then
  // answers S_FALSE, the same as after ClearWindowHandle, when there is no handle left.
  EXPECT_EQ(S_FALSE, host->Close());
  host->ClearWindowHandle();
  EXPECT_EQ(S_FALSE, host->Close());
}

}  // namespace
