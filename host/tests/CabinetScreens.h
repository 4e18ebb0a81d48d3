// What the cabinet's end-to-end tests find on the screen: the group button, which shows the
// cabinet on a click and the tab groups' menu on a right click.
#pragma once

#include <algorithm>
#include <optional>

#include "XvfbBrowser.h"

namespace host_testing {

// The group button at the left end of the tab bar in the caption line, in a picture of the screen:
// the first run of its green.
inline std::optional<POINT> GroupButtonIn(const XvfbBrowser& browser) {
  constexpr std::uint32_t kButtonGreen = 0x3CA05A, kButtonHoverGreen = 0x43B364;
  const auto window = browser.WindowRectangle();
  const auto shot = browser.Capture();
  if (!window || !shot) return std::nullopt;
  const int bottom = std::min<int>(window->top + kCaptionLineHeight, shot->height);
  int first = -1, last = -1;
  for (int x = std::max<int>(window->left, 0); x < std::min<int>(window->right, shot->width); ++x) {
    bool green = false;
    for (int y = std::max<int>(window->top, 0); y < bottom && !green; ++y)
      green = NearColour(shot->At(x, y), kButtonGreen, 6) || NearColour(shot->At(x, y), kButtonHoverGreen, 6);
    if (green && first < 0) first = x;
    if (green) last = x;
    if (!green && first >= 0) break;
  }
  if (first < 0) return std::nullopt;
  return POINT{(first + last) / 2, window->top + kCaptionLineHeight / 2};
}

// The group button once the caption line shows it, as a user looks for it: the page may be shown
// before the tab bar has been drawn.
inline std::optional<POINT> GroupButton(const XvfbBrowser& browser) {
  std::optional<POINT> button;
  WaitUntilSeen([&] { return bool(button = GroupButtonIn(browser)); });
  return button;
}

}  // namespace host_testing
