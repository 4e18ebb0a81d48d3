// What the cabinet's end-to-end tests find on the screen: the group button, which shows the
// cabinet on a click and the tab groups' menu on a right click.
#pragma once

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "XvfbBrowser.h"
#include "platform/shell.h"
#include "platform/utf16.h"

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

// Reading records of each address on each of the three days before now: sites read that often
// are top sites.
inline std::string ThreeDaysRead(const std::vector<std::string>& addresses) {
  std::string records;
  for (const std::string& address : addresses)
    for (int day = 1; day <= 3; ++day) {
      const std::time_t at = std::time(nullptr) - day * 24 * 3600;
      std::tm local{};
      localtime_r(&at, &local);
      char time[32];
      std::strftime(time, sizeof time, "%Y/%m/%d %H:%M:%S", &local);
      records += std::string(records.empty() ? "" : ",") + R"({"time":")" + time + R"(","title":"Read","url":")" + address + R"("})";
    }
  return R"({"HostInfo":[],"ReadingHistory":[)" + records + R"(],"TopSitesBlacklist":[],"TopSitesOrder":[],"UserTopSites":[]})";
}

// The page picture the cabinet keeps for an address, named by the address's hash.
inline std::filesystem::path PagePicture(const std::filesystem::path& client, const std::string& address) {
  BYTE hash[16] = {};
  UrlHashW(tw::Utf8ToUtf16(address).c_str(), hash, sizeof hash);
  std::string name;
  for (BYTE b : hash) name += "0123456789abcdef"[b >> 4], name += "0123456789abcdef"[b & 15];
  return client / "url_image" / (name + ".png");
}

// The colour marks of the tab group bar's buttons in the default skin, by group index.
inline constexpr std::uint32_t kGroupMarkColours[] = {0x3478D2, 0x3CA05A, 0xE68C28, 0xD24646, 0x8C5AC8, 0x28A0AA};

// The middle of a group's colour mark in the caption line of a picture of the screen: the first
// run of columns, left to right, that holds its colour (whatever else shows that colour in the
// caption line lies right of the bar), when enough of it shows.
inline std::optional<POINT> GroupMarkIn(const tw::testing::ScreenPixels& shot, const RECT& window, int group) {
  constexpr int kFewestInAColumn = 4, kFewest = 300;
  const int bottom = std::min<int>(window.top + kCaptionLineHeight, shot.height);
  int first = -1, last = -1;
  long count = 0, rows = 0;
  for (int x = std::max<int>(window.left, 0); x < std::min<int>(window.right, shot.width); ++x) {
    int inColumn = 0;
    long rowsInColumn = 0;
    for (int y = std::max<int>(window.top, 0); y < bottom; ++y)
      if (NearColour(shot.At(x, y), kGroupMarkColours[group], 12)) ++inColumn, rowsInColumn += y;
    if (inColumn < kFewestInAColumn) {
      if (first >= 0) break;
      continue;
    }
    if (first < 0) first = x;
    last = x;
    count += inColumn;
    rows += rowsInColumn;
  }
  if (first < 0 || count < kFewest) return std::nullopt;
  return POINT{(first + last) / 2, LONG(rows / count)};
}

// Where `find` sees something once it has settled, as a user sees it before aiming at it: the
// same place in two pictures one after the other.
inline std::optional<POINT> SettledPoint(const XvfbBrowser& browser,
                                         const std::function<std::optional<POINT>(const tw::testing::ScreenPixels&)>& find) {
  std::optional<POINT> before, now;
  const bool settled = WaitUntilSeen([&] {
    before = now;
    const auto shot = browser.Capture();
    now = shot ? find(*shot) : std::nullopt;
    return now && before && now->x == before->x && now->y == before->y;
  });
  return settled ? now : std::nullopt;
}

// Where a group's mark stands once the bar has settled: the bar is laid out again while the
// start ends, and a place taken before that lies on another group's button.
inline std::optional<POINT> SettledGroupMark(const XvfbBrowser& browser, const RECT& window, int group) {
  return SettledPoint(browser, [&](const tw::testing::ScreenPixels& shot) { return GroupMarkIn(shot, window, group); });
}

}  // namespace host_testing
