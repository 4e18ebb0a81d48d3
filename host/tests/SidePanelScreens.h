// What the side panel's end-to-end tests share: a coloured page whose requests are counted, and
// whether a row of a list on the screen shows text. A row's text is dark glyphs on a light background: a band that is dark all
// over (a page area the engine has not painted yet) shows none. A click that changes a list
// (a tab switch, a sub-panel opening) is seen by the band's text differing from the text shown
// before the click, so that what was already there is not taken for the new rows.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "XvfbBrowser.h"

namespace host_testing {

// Serves a page of one colour at the path and counts the server's requests for it, and those
// for the further paths (served by pages of their own) in their counters.
inline void ServeCountedPage(XvfbBrowser& browser, const std::string& path, std::uint32_t rgb, std::atomic<int>& requests,
                             std::map<std::string, std::atomic<int>*> further = {}) {
  browser.pages().AddPage(path, ColouredPage("page", rgb));
  further[path] = &requests;
  browser.pages().SetHandler([further](const tw::standins::LoopbackRequest& request) -> std::optional<std::string> {
    if (auto counted = further.find(request.target); counted != further.end()) ++*counted->second;
    return std::nullopt;
  });
}

// The docked panel as the default settings place it: the main window's left frame edge, the
// panel's width with the splitter right of it, the tool bar row under the caption line (the
// panel's head starts right below it), the head (tab buttons over its tool bar), the tab
// window's search box and a tree row.
namespace docked_panel {
constexpr int kFrame = 2;
constexpr int kPanelWidth = 240;
constexpr int kSplitterWidth = 5;
constexpr int kToolBarHeight = 37;
constexpr int kHeadHeight = 50;
constexpr int kSearchBoxHeight = 28;
constexpr int kRowHeight = 21;
}  // namespace docked_panel

// The band of a row around its middle, where a row's text lies.
inline RECT RowBand(POINT middle, int left = 20, int right = 40) {
  return RECT{middle.x - left, middle.y - 5, middle.x + right, middle.y + 5};
}

namespace screen_rows {

inline bool IsDark(std::uint32_t rgb) { return ((rgb >> 16) & 0xFF) < 0x60 && ((rgb >> 8) & 0xFF) < 0x60 && (rgb & 0xFF) < 0x60; }
inline bool IsLight(std::uint32_t rgb) { return ((rgb >> 16) & 0xFF) > 0xC0 && ((rgb >> 8) & 0xFF) > 0xC0 && (rgb & 0xFF) > 0xC0; }

inline bool Inside(const tw::testing::ScreenPixels& shot, RECT band) {
  return band.left >= 0 && band.top >= 0 && band.right <= shot.width && band.bottom <= shot.height &&
         band.left < band.right && band.top < band.bottom;
}

}  // namespace screen_rows

// Whether the band (screen coordinates) shows text in the shot.
inline bool ShowsText(const tw::testing::ScreenPixels& shot, RECT band) {
  if (!screen_rows::Inside(shot, band)) return false;
  int dark = 0, light = 0;
  for (LONG y = band.top; y < band.bottom; ++y)
    for (LONG x = band.left; x < band.right; ++x) {
      const std::uint32_t pixel = shot.At(int(x), int(y));
      if (screen_rows::IsDark(pixel)) ++dark;
      else if (screen_rows::IsLight(pixel)) ++light;
    }
  const int all = int((band.right - band.left) * (band.bottom - band.top));
  // Glyphs take a few of a text row's pixels; the background most of the rest.
  return dark > 10 && light * 2 > all;
}

// Whether the band shows other pixels in the two shots.
inline bool Differs(const tw::testing::ScreenPixels& a, const tw::testing::ScreenPixels& b, RECT band) {
  if (!screen_rows::Inside(a, band) || !screen_rows::Inside(b, band)) return false;
  int changed = 0;
  for (LONG y = band.top; y < band.bottom; ++y)
    for (LONG x = band.left; x < band.right; ++x)
      if (!NearColour(a.At(int(x), int(y)), b.At(int(x), int(y)), 0x30)) ++changed;
  return changed > 10;
}

// True as soon as the band shows text; with `before`, only text other than the band showed in
// it. False after `bound`.
inline bool RowShowsText(const XvfbBrowser& browser, RECT band, const std::optional<tw::testing::ScreenPixels>& before = std::nullopt,
                         std::chrono::milliseconds bound = kSeenBound) {
  return WaitUntilSeen([&] {
    const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
    return shot && ShowsText(*shot, band) && (!before || Differs(*before, *shot, band));
  }, bound);
}

}  // namespace host_testing
