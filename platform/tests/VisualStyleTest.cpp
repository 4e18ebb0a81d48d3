// Visual styles: absent by default, and reported active with a test's colours, both to direct
// callers and to callers that bind "uxtheme.dll" by name.
#include <gtest/gtest.h>

#include "platform/gdi/absent.h"
#include "platform/kernel/module.h"
#include "platform/testing/ScopedVisualStyle.h"

namespace {

constexpr int kMenuText = 1608;  // TMT_MENUTEXT

TEST(VisualStyle, AbsentUnlessATestTurnsItOn) {
  EXPECT_FALSE(IsThemeActive());
  EXPECT_FALSE(IsAppThemed());
  EXPECT_EQ(nullptr, OpenThemeData(nullptr, u"Window"));
  {
    // The block bounds the style's life: the checks after it expect the theme to be inactive again
    // once the object is gone.
    tw::testing::ScopedVisualStyle style;
    // The colour is filled in before Apply, and the theme opened afterwards has to report it.
    style->colours = {{kMenuText, RGB(1, 2, 3)}};
    style.Apply();
    EXPECT_TRUE(IsThemeActive());
    EXPECT_TRUE(IsAppThemed());
    HTHEME theme = OpenThemeData(nullptr, u"Window");
    ASSERT_NE(nullptr, theme);
    COLORREF colour = 0;
    EXPECT_EQ(S_OK, GetThemeColor(theme, 0, 0, kMenuText, &colour));
    EXPECT_EQ(RGB(1, 2, 3), colour);
    EXPECT_LT(GetThemeColor(theme, 0, 0, 1619, &colour), 0);  // not set by the test
    const RECT bounds{1, 2, 30, 40};
    RECT content{};
    EXPECT_EQ(S_OK, GetThemeBackgroundContentRect(theme, nullptr, 1, 1, &bounds, &content));
    // The content rectangle keeps the right edge of the bounds, 30, so no border is taken off on
    // that side.
    EXPECT_EQ(30, content.right);
    EXPECT_EQ(S_OK, CloseThemeData(theme));
  }
  EXPECT_FALSE(IsThemeActive());
  COLORREF colour = 0;
  // With no style active even a non-null handle is refused, here one made up from the number 1.
  EXPECT_EQ(E_HANDLE, GetThemeColor(reinterpret_cast<HTHEME>(1), 0, 0, kMenuText, &colour));
}

TEST(VisualStyle, TheSystemModuleAnswersByName) {
  // The name is given in capitals, so the module has to be found whatever the case.
  HMODULE uxtheme = LoadLibraryW(u"UXTHEME.DLL");
  ASSERT_NE(nullptr, uxtheme);
  for (const char* name : {"IsThemeActive", "OpenThemeData", "DrawThemeBackground", "CloseThemeData", "DrawThemeText",
                           "GetThemeBackgroundContentRect", "GetThemeColor", "IsAppThemed"})
    EXPECT_NE(nullptr, GetProcAddress(uxtheme, name)) << name;
  // The pointer is bound once and called before and after Apply, so the answer must be worked out
  // at each call and not fixed when the name is bound.
  auto* active = tw::ProcAddressAs<BOOL()>(uxtheme, "IsThemeActive");
  EXPECT_FALSE(active());
  tw::testing::ScopedVisualStyle style;
  style.Apply();
  EXPECT_TRUE(active());
  FreeLibrary(uxtheme);
}

}  // namespace
