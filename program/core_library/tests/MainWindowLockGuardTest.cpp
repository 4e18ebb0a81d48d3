#include "core_library/MainWindowLockGuard.h"

#include <gtest/gtest.h>

#include <optional>

#include "core_library/YzIWidgetService.h"
#include "core_library/YzWindow.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/testing/TestWindow.h"

namespace {

using core_library::testing::FakeWidgetService;

// The main window as WidgetService hands it out: a core window over a test window, whose
// procedure sees what the core window lets through of WM_NCACTIVATE.
class MainWindowLockGuardTest : public ::testing::Test {
 protected:
  MainWindowLockGuardTest() {
    core_.Add("WidgetService", static_cast<YzIWidgetService*>(&widgets_));
    main_ = YzWindow::Make();
    main_->Subclass(native_);
    widgets_.windows[u"MainWindow"] = UnknownPtr(static_cast<YzIWindow*>(main_.Get()));
  }
  ~MainWindowLockGuardTest() override {
    widgets_.windows.clear();
    main_->Unsubclass();
  }
  // Whether a deactivation reaches the window as "draw the frame active".
  bool FrameStaysActive() {
    native_.ClearMessages();
    SendMessageW(native_, WM_NCACTIVATE, FALSE, 0);
    auto seen = native_.messages(WM_NCACTIVATE);
    return seen.size() == 1 && seen[0].wParam == TRUE;
  }

  FakeWidgetService widgets_;  // outlives the core that hands it out
  TestServiceCore core_;
  tw::testing::TestWindow native_;
  ComPtr<YzWindow> main_;
};

TEST_F(MainWindowLockGuardTest, NestedGuardsHoldTheFrameUntilTheOuterOneEnds) {
  EXPECT_FALSE(FrameStaysActive());
  std::optional<MainWindowLockGuard> outer(std::in_place);
  EXPECT_TRUE(FrameStaysActive());
  {
    MainWindowLockGuard inner;
    EXPECT_TRUE(FrameStaysActive());
  }
  EXPECT_TRUE(FrameStaysActive());
  outer.reset();
  EXPECT_FALSE(FrameStaysActive());
}

TEST_F(MainWindowLockGuardTest, DoesNothingWithoutTheMainWindowOrWidgetService) {
  widgets_.windows.clear();
  { MainWindowLockGuard guard; }
  core_.Remove("WidgetService");
  { MainWindowLockGuard guard; }
  // A guard that found nothing gave nothing back: a later hold still counts from zero.
  core_.Add("WidgetService", static_cast<YzIWidgetService*>(&widgets_));
  widgets_.windows[u"MainWindow"] = UnknownPtr(static_cast<YzIWindow*>(main_.Get()));
  {
    MainWindowLockGuard guard;
    EXPECT_TRUE(FrameStaysActive());
  }
  EXPECT_FALSE(FrameStaysActive());
}

}  // namespace
