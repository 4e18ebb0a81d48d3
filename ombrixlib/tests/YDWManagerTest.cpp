#include "ombrixlib/YDWManager.h"

#include <gtest/gtest.h>

#include "platform/com/unknown.h"
#include "platform/kernel/module.h"

namespace {


TEST(YDWManagerTest, MissingDesktopWindowManagerAnswersNotImplemented) {
  SetLastError(0);
  int enabled = 7;
  EXPECT_EQ(YDWManager::DwmIsCompositionEnabled(enabled), E_NOTIMPL);
  EXPECT_EQ(enabled, 7);
  EXPECT_EQ(GetLastError(), tw::kFunctionAbsentError);

  SetLastError(0);
  LRESULT result = 5;
  EXPECT_EQ(YDWManager::DwmDefWindowProc(nullptr, 0, 0, 0, &result), FALSE);
  EXPECT_EQ(result, 5);
  EXPECT_EQ(GetLastError(), tw::kFunctionAbsentError);

  // The answer is remembered: a second call falls back again the same way.
  SetLastError(0);
  EXPECT_EQ(YDWManager::DwmIsCompositionEnabled(enabled), E_NOTIMPL);
  EXPECT_EQ(GetLastError(), tw::kFunctionAbsentError);
  MARGINS margins{1, 1, 1, 1};
  EXPECT_EQ(YDWManager::DwmExtendFrameIntoClientArea(nullptr, &margins), E_NOTIMPL);
  EXPECT_EQ(YDWManager::DwmSetWindowAttribute(nullptr, 2, &enabled, sizeof enabled), E_NOTIMPL);
}

TEST(YDWManagerTest, MissingDirect2DAnswersNotImplementedAndLeavesOutputsAlone) {
  SetLastError(0);
  void* factory = reinterpret_cast<void*>(1);
  EXPECT_EQ(YD2DManager::D2D1CreateFactory(0, IID_IUnknown, nullptr, &factory), E_NOTIMPL);
  EXPECT_EQ(GetLastError(), tw::kFunctionAbsentError);
  IUnknown* writeFactory = nullptr;
  EXPECT_EQ(YD2DManager::DWriteCreateFactory(0, IID_IUnknown, &writeFactory), E_NOTIMPL);
  EXPECT_EQ(writeFactory, nullptr);

  D2D1_MATRIX_3X2_F matrix{1, 2, 3, 4, 5, 6};
  SetLastError(0);
  YD2DManager::D2D1MakeRotateMatrix(45.0f, D2D1_POINT_2F{1, 1}, &matrix);
  EXPECT_EQ(matrix._11, 1);
  EXPECT_EQ(matrix._32, 6);
  EXPECT_EQ(GetLastError(), tw::kFunctionAbsentError);
  EXPECT_EQ(YD2DManager::D2D1IsMatrixInvertible(&matrix), FALSE);
  EXPECT_EQ(YD2DManager::D2D1InvertMatrix(&matrix), FALSE);
}

}  // namespace
