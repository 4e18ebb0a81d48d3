// The rows of a tiled menu (the menu bar's favourites laid out in columns) over the work area of
// the main window's monitor: 85 % of its height less 40 pixels at 21 pixels a row, never fewer
// than 10, and 10 while there is no main window to measure.
#include <gtest/gtest.h>

#include "MenuBuilder.h"
#include "ToolBarTestSupport.h"
#include "XmlWidgetWindow.h"
#include "platform/gdi/functions.h"
#include "platform/testing/Wait.h"
#include "platform/user/window_extras.h"

namespace {

class TiledMenuRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousScreen_ = tw::ScreenSize();
    previousBar_ = tw::GetTaskBarModel();
    tw::TaskBarModel hidden = previousBar_;
    hidden.autoHide = true;  // the work area is then the whole screen
    tw::SetTaskBarModel(hidden);
  }
  void TearDown() override {
    if (main_) DestroyWindow(XmlWidgetWindow::FromUnknown(main_.Get())->Window());
    main_.Reset();
    tw::testing::PumpMessages();
    tw::SetTaskBarModel(previousBar_);
    tw::SetScreenSize(previousScreen_.cx, previousScreen_.cy);
  }

  ToolBarServices services_;
  ComPtr<YzIWidget> main_;
  SIZE previousScreen_{};
  tw::TaskBarModel previousBar_;
};

TEST_F(TiledMenuRowsTest, TheRowsFollowTheWorkAreasHeightWithTenAtLeast) {
  EXPECT_EQ(popup::GetMenuPageRows(), 10) << "no main window";
  services_.AddDefinitions(u"<widgets><XmlWidget factory-id='MainLayout' weight='1,1'/></widgets>");
  main_ = services_.CreateWindow(u"MainWindow", u"MainLayout");
  const struct {
    int height, rows;
  } cases[] = {{600, 22}, {1040, 40}, {287, 10}, {100, 10}, {288, 10}, {311, 10}, {312, 11}, {2160, 85}};
  for (const auto& c : cases) {
    tw::SetScreenSize(1280, c.height);
    EXPECT_EQ(popup::GetMenuPageRows(), c.rows) << "a work area " << c.height << " pixels high";
  }
}

}  // namespace
