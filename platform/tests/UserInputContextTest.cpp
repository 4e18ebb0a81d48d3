#include <gtest/gtest.h>

#include "platform/testing/TestWindow.h"
#include "platform/user.h"
#include "platform/user/imm.h"

namespace {

using tw::testing::TestWindow;

TEST(UserInputContext, EachWindowKeepsItsOwnOpenAndConversionStatus) {
  TestWindow first, second;
  EXPECT_TRUE(WINNLSEnableIME(first, FALSE));
  EXPECT_FALSE(WINNLSEnableIME(first, TRUE));
  EXPECT_TRUE(WINNLSEnableIME(first, TRUE));

  HIMC a = ImmGetContext(first);
  HIMC b = ImmGetContext(second);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  DWORD conversion = 99, sentence = 99;
  ASSERT_TRUE(ImmGetConversionStatus(a, &conversion, &sentence));
  EXPECT_EQ(conversion, IME_CMODE_ALPHANUMERIC);
  EXPECT_EQ(sentence, IME_SMODE_NONE);
  EXPECT_FALSE(ImmGetOpenStatus(a));

  ASSERT_TRUE(ImmSetOpenStatus(a, TRUE));
  ASSERT_TRUE(ImmSetConversionStatus(a, IME_CMODE_NATIVE | IME_CMODE_FULLSHAPE, IME_SMODE_PHRASEPREDICT));
  EXPECT_TRUE(ImmReleaseContext(first, a));
  // The window's context comes back with what was set on it; the other window's is untouched.
  EXPECT_EQ(ImmGetContext(first), a);
  EXPECT_TRUE(ImmGetOpenStatus(a));
  ASSERT_TRUE(ImmGetConversionStatus(a, &conversion, &sentence));
  EXPECT_EQ(conversion, IME_CMODE_NATIVE | IME_CMODE_FULLSHAPE);
  EXPECT_EQ(sentence, IME_SMODE_PHRASEPREDICT);
  EXPECT_FALSE(ImmGetOpenStatus(b));
  EXPECT_FALSE(ImmReleaseContext(first, b));
}

TEST(UserInputContext, NoContextForAWindowThatIsGone) {
  HWND gone;
  {
    TestWindow window;
    gone = window;
    ASSERT_TRUE(ImmGetContext(gone));
  }
  EXPECT_EQ(ImmGetContext(gone), nullptr);
  EXPECT_FALSE(ImmSetOpenStatus(nullptr, TRUE));
}

}  // namespace
