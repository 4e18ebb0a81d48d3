#include <gtest/gtest.h>

#include <string>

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

TEST(UserInputContext, ACompositionStringIsReadBackUntilItIsEmptied) {
  TestWindow window;
  HIMC context = ImmGetContext(window);
  ASSERT_TRUE(context);
  EXPECT_EQ(ImmGetCompositionStringW(context, GCS_COMPSTR, nullptr, 0), 0);
  char16_t text[] = u"かな";
  ASSERT_TRUE(ImmSetCompositionStringW(context, SCS_SETSTR, text, 4, nullptr, 0));
  EXPECT_EQ(ImmGetCompositionStringW(context, GCS_COMPSTR, nullptr, 0), 4);
  char16_t read[2] = {};
  EXPECT_EQ(ImmGetCompositionStringW(context, GCS_COMPSTR, read, 2), -2);  // too small
  EXPECT_EQ(ImmGetCompositionStringW(context, GCS_COMPSTR, read, 4), 4);
  EXPECT_EQ(std::u16string(read, 2), u"かな");
  ASSERT_TRUE(ImmSetCompositionStringW(context, SCS_SETSTR, nullptr, 0, nullptr, 0));
  EXPECT_EQ(ImmGetCompositionStringW(context, GCS_COMPSTR, nullptr, 0), 0);
  EXPECT_FALSE(ImmSetCompositionStringW(context, 1, text, 4, nullptr, 0));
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
