#include "ombrixlib/YThemeManager.h"

#include <gtest/gtest.h>

#include "platform/gdi/functions.h"
#include "platform/user.h"

namespace {

HWND Window(int n) { return reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x1000 + n)); }

TEST(YThemeManagerTest, EntriesAreRecordedPerWindowWithoutVisualStyles) {
  YThemeManager themes;
  themes.Initialize();
  EXPECT_FALSE(themes.IsLoaded());
  EXPECT_FALSE(themes.IsClientThemed());
  EXPECT_FALSE(themes.OpenThemeData(Window(1), u"Window"));
  EXPECT_FALSE(themes.OpenThemeData(Window(1), u"BUTTON"));
  EXPECT_FALSE(themes.OpenThemeData(Window(2), u"EDIT"));
  EXPECT_EQ(themes.GetThemeCount(Window(1)), 2);
  EXPECT_EQ(themes.GetThemeCount(Window(2)), 1);
  EXPECT_EQ(themes.GetThemeCount(nullptr), 0);
  EXPECT_FALSE(themes.IsThemeEnabled(Window(1)));  // recorded, but no visual styles

  themes.ThemeChanged();  // reopens nothing, keeps the entries
  EXPECT_EQ(themes.GetThemeCount(Window(1)), 2);

  EXPECT_EQ(themes.CloseThemeData(Window(1)), 0);
  EXPECT_EQ(themes.GetThemeCount(Window(1)), 0);
  EXPECT_EQ(themes.GetThemeCount(Window(2)), 1);
  themes.Finalize();
}

TEST(YThemeManagerTest, ClassicAnswersWithoutTheLibrary) {
  YThemeManager themes;
  themes.Initialize();
  EXPECT_EQ(themes.GetColor(nullptr, 3803, COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(themes.GetColor(Window(1), 3803, COLOR_BTNFACE), GetSysColor(COLOR_BTNFACE));
  COLORREF color = 0;
  EXPECT_EQ(themes.GetThemeColor(Window(1), 0, 0, 3803, &color, 0), E_FAIL);
  EXPECT_EQ(themes.SetWindowTheme(Window(1), u"Explorer", nullptr), 1);
  RECT rect{0, 0, 1, 1};
  EXPECT_EQ(themes.DrawThemeTextEx(Window(1), nullptr, 0, 0, u"x", 1, 0, &rect, nullptr, 0), 1);
  LOGFONTW font{};
  EXPECT_EQ(themes.GetThemeSysFont(Window(1), 801, &font, 0), E_NOTIMPL);
  EXPECT_EQ(themes.BufferedPaintInit(), E_NOTIMPL);
  EXPECT_EQ(themes.BeginBufferedPaint(nullptr, &rect, 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(themes.DwmSetWindowAttribute(Window(1), 2, &color, sizeof color), E_NOTIMPL);
}

}  // namespace
