#include "ombrixlib/YWaitCursor.h"

#include <gtest/gtest.h>

#include "platform/gdi.h"

namespace {

TEST(YWaitCursor, NestedCursorsRestoreInReverseOrder) {
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
  SetCursor(arrow);
  {
    YWaitCursor outer;
    EXPECT_EQ(GetCursor(), wait);
    HCURSOR cross = LoadCursorW(nullptr, IDC_CROSS);
    SetCursor(cross);
    {
      YWaitCursor inner;
      EXPECT_EQ(GetCursor(), wait);
    }
    EXPECT_EQ(GetCursor(), cross);
  }
  EXPECT_EQ(GetCursor(), arrow);
}

TEST(YWaitCursor, ACopyPutsBackTheOriginalsCursor) {
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  SetCursor(arrow);
  YWaitCursor original;
  SetCursor(LoadCursorW(nullptr, IDC_CROSS));
  {
    YWaitCursor copy(original);
  }
  EXPECT_EQ(GetCursor(), arrow);
}

}  // namespace
