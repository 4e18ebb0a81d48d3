#include "core_library/MenuFont.h"

#include <gtest/gtest.h>

#include <string>

#include "core_library/ScreenDpi.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "platform/user/nonclient.h"

namespace {

LOGFONTW Described(HFONT font) {
  LOGFONTW described{};
  GetObjectW(font, sizeof described, &described);
  return described;
}

TEST(MenuFont, TheMenuFontInTheAskedStylesAtTwelvePixelsScaledToTheLogicalDpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0));
  const struct {
    bool bold, italic, underline;
    int dpi;
    LONG height;
  } cases[] = {
      {false, false, false, 96, -12},
      {true, false, true, 96, -12},
      {false, true, false, 144, -18},
  };
  for (const auto& c : cases) {
    ScreenDpi::Instance() = ScreenDpi{};
    SetScreenDpiOverride(c.dpi);
    HFONT font = CreateMenuFont(c.bold, c.italic, c.underline);
    ASSERT_TRUE(font);
    const LOGFONTW got = Described(font);
    EXPECT_EQ(got.lfHeight, c.height) << c.dpi;
    EXPECT_EQ(got.lfWeight, c.bold ? FW_BOLD : metrics.lfMenuFont.lfWeight);
    EXPECT_EQ(got.lfItalic != 0, c.italic);
    EXPECT_EQ(got.lfUnderline != 0, c.underline);
    EXPECT_EQ(std::u16string(got.lfFaceName), std::u16string(metrics.lfMenuFont.lfFaceName));
    DeleteObject(font);
  }
  ScreenDpi::Instance() = ScreenDpi{};
}

}  // namespace
