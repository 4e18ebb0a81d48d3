// The page capture of the account plug-in with the real tarnwick, the engine stand-in and
// chromium on an X server: another program of the user asks the capture window
// ("TVaultLinkCaptureMsgWnd") for a picture of the shown page and gets it as a BMP, between the
// two progress messages; and the whole-page capture action saves a page two and a half views
// high as a PNG that shows its three bands in order at the page's height.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "XvfbBrowser.h"
#include "platform/gdi.h"
#include "platform/gdi/gdiplus.h"
#include "platform/testing/Wait.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

using host_testing::ColouredPage;
using host_testing::kSeenBound;
using host_testing::NearColour;
using host_testing::XvfbBrowser;

constexpr const char* kChromium = "/usr/lib/chromium/chromium";
constexpr std::uint32_t kPageColour = 0x2E8B57;
constexpr UINT kProgress = 0x8033;
constexpr ULONG_PTR kRequest = 3390, kReply = 3391;

// The requester's window: what it heard, in order.
struct Heard {
  std::vector<std::string> steps;
  std::vector<BYTE> picture;
  std::u16string title;
  bool ended = false;
};
Heard* g_heard = nullptr;

LRESULT RequesterProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kProgress && g_heard) {
    g_heard->steps.push_back("progress " + std::to_string(wParam) + " " + std::to_string(lParam));
    g_heard->ended = g_heard->ended || lParam == 1;
    return 0;
  }
  if (message == WM_COPYDATA && g_heard) {
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    g_heard->steps.push_back("copydata " + std::to_string(copy->dwData));
    const auto* bytes = static_cast<const BYTE*>(copy->lpData);
    std::int32_t lengths[2] = {};
    if (copy->cbData >= 32) std::memcpy(lengths, bytes, sizeof lengths);
    const std::size_t titleBytes = std::size_t(std::max(0, lengths[1])) * 2;
    if (copy->dwData == kReply && lengths[0] > 0 && 32 + titleBytes + std::size_t(lengths[0]) <= copy->cbData) {
      g_heard->title.assign(reinterpret_cast<const char16_t*>(bytes + 32), titleBytes / 2);
      g_heard->picture.assign(bytes + 32 + titleBytes, bytes + 32 + titleBytes + lengths[0]);
    }
    return 1;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The share of a 24-bit bottom-up BMP's pixels near the colour; -1 for no such picture.
double BmpShareNear(const std::vector<BYTE>& bmp, std::uint32_t rgb, int* width, int* height) {
  if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M') return -1;
  std::int32_t w = 0, h = 0;
  std::uint32_t offset = 0;
  std::uint16_t bits = 0;
  std::memcpy(&offset, &bmp[10], 4);
  std::memcpy(&w, &bmp[18], 4);
  std::memcpy(&h, &bmp[22], 4);
  std::memcpy(&bits, &bmp[28], 2);
  if (bits != 24 || w <= 0 || h <= 0) return -1;
  const std::size_t stride = (std::size_t(w) * 3 + 3) & ~std::size_t(3);
  if (offset + stride * std::size_t(h) > bmp.size()) return -1;
  std::size_t near = 0;
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      const BYTE* p = &bmp[offset + stride * std::size_t(y) + std::size_t(x) * 3];
      near += NearColour((std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0], rgb, 24);
    }
  *width = w;
  *height = h;
  return double(near) / (double(w) * double(h));
}

TEST(PageCaptureOnXvfb, AnotherProgramOfTheUserGetsABmpOfTheShownPage) {
  if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  browser.pages().AddPage("/green", ColouredPage("Green page", kPageColour));
  ASSERT_EQ(browser.InstallAndStart("", {browser.pages().Url("/green")}), "");
  const auto area = browser.PageArea();
  ASSERT_TRUE(area);
  ASSERT_TRUE(browser.WaitForColour(*area, kPageColour, 0.9).value_or(0) >= 0.9) << "the page is not shown";
  // The page's picture can show before its load has ended and its title is known: the capture
  // is asked for once the window's title names the page, as a user sees it loaded.
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& title) { return title.find("Green page") != std::string::npos; }))
      << browser.Title();

  HWND capture = nullptr;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return (capture = FindWindowW(u"TVaultLinkCaptureMsgWnd", nullptr)) != nullptr; }))
      << "no capture window";
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &RequesterProc;
  wc.lpszClassName = u"PageCaptureRequester";
  RegisterClassExW(&wc);
  HWND mine = CreateWindowExW(0, u"PageCaptureRequester", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(mine);
  Heard heard;
  g_heard = &heard;
  std::int32_t request[8] = {0, std::int32_t(reinterpret_cast<std::uintptr_t>(mine))};
  COPYDATASTRUCT copy{kRequest, sizeof request, request};
  DWORD_PTR queued = 0;
  ASSERT_TRUE(SendMessageTimeoutW(capture, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), SMTO_ABORTIFHUNG, 10000, &queued));
  EXPECT_EQ(queued, 1u);
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return heard.ended; }, kSeenBound));
  g_heard = nullptr;
  const std::vector<std::string> expected{"progress 0 0", "copydata 3391", "progress 1 1"};
  EXPECT_EQ(heard.steps, expected);
  EXPECT_EQ(tw::Utf16ToUtf8(heard.title), "Green page");
  int width = 0, height = 0;
  const double share = BmpShareNear(heard.picture, kPageColour, &width, &height);
  EXPECT_GE(share, 0.9) << width << "x" << height;
  EXPECT_GT(width, 100);
  EXPECT_GT(height, 100);
  DestroyWindow(mine);
  EXPECT_EQ(browser.Close(), std::optional<int>(0)) << browser.errors();
}

// The page's bands: red, green and blue, each `band` pixels high, no margin; without a doctype
// the page is laid out in quirks mode, where the body scrolls rather than the root.
std::string BandsPage(int band, bool standards = true) {
  std::string page = std::string(standards ? "<!DOCTYPE html>" : "") +
                     "<html><head><title>Bands</title></head><body style=\"margin:0\">";
  // A black square 40 pixels wide at the top left tells the zoom the page is shown at.
  for (const char* colour : {"#ff0000", "#00ff00", "#0000ff"})
    page += "<div style=\"height:" + std::to_string(band) + "px;background:" + colour + "\">" +
            (colour[1] == 'f' ? "<div style=\"width:40px;height:40px;background:#000\"></div>" : "") + "</div>";
  return page + "</body></html>";
}

// The colour at (x, y) of a PNG file, and its size.
struct Png {
  int width = 0, height = 0;
  GpBitmap* bitmap = nullptr;
  explicit Png(const std::filesystem::path& file) {
    if (GdipCreateBitmapFromFile(tw::Utf8ToUtf16(file.string()).c_str(), &bitmap) != Gdiplus::Ok) bitmap = nullptr;
    UINT w = 0, h = 0;
    if (bitmap) GdipGetImageWidth(bitmap, &w), GdipGetImageHeight(bitmap, &h);
    width = int(w), height = int(h);
  }
  ~Png() {
    if (bitmap) GdipDisposeImage(bitmap);
  }
  std::uint32_t At(int x, int y) const {
    Gdiplus::ARGB colour = 0;
    GdipBitmapGetPixel(bitmap, x, y, &colour);
    return colour & 0xFFFFFF;
  }
};

// Captured whole: a standards page, a quirks page and a page the user zoomed to 150 % with
// Ctrl and = (the zoom is kept by site, so that case comes last); the picture is as high as the
// page in the view's pixels, and the page is left where it was.
TEST(PageCaptureOnXvfb, TheWholePageCaptureSavesThreeBandsInOrderAtThePagesHeight) {
  if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  ASSERT_EQ(browser.InstallAndStart("", {"about:blank"}), "");
  const auto area = browser.PageArea();
  ASSERT_TRUE(area);
  // Two and a half views high.
  const int band = (area->bottom - area->top) * 5 / 6;
  browser.pages().AddPage("/bands", BandsPage(band));
  browser.pages().AddPage("/quirks", BandsPage(band, false));
  ASSERT_EQ(browser.Close(), std::optional<int>(0)) << browser.errors();
  const struct {
    const char* path;
    int zoomSteps;  // of 10 % each
    int shownBand;  // a band's height in the view's pixels
  } cases[] = {{"/bands", 0, band}, {"/quirks", 0, band}, {"/bands", 5, band * 3 / 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " zoomed " + std::to_string(c.zoomSteps));
    ASSERT_EQ(browser.Start({browser.pages().Url(c.path)}), "");
    // The first band fills five sixths of the view, all of it once zoomed.
    ASSERT_TRUE(browser.WaitForColour(*browser.PageArea(), 0xFF0000, 0.8).value_or(0) >= 0.8) << "the page is not shown";
    if (c.zoomSteps > 0) {
      // The square's part in the view before and after: each step of 10 % widens it by 4.
      const auto squareWidth = [&] {
        const auto shot = browser.Capture();
        const RECT view = *browser.PageArea();
        int width = 0;
        if (shot)
          for (LONG x = view.left; x < view.right && NearColour(shot->At(int(x), int(view.top) + 10), 0x000000, 24); ++x) ++width;
        return width;
      };
      int width = 0;
      ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return (width = squareWidth()) > 20; })) << "no square";
      const int wanted = width + 4 * c.zoomSteps;
      ASSERT_TRUE(browser.Keys(std::vector<std::string>(std::size_t(c.zoomSteps), "ctrl+equal")));
      // Each step is taken on its own: the square is waited for at its last width, give or take
      // the pixel a moving page's frames blur its edge by (a step is four).
      ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return std::abs((width = squareWidth()) - wanted) <= 1; }))
          << "the page was not zoomed: its square shows " << width << " wide, not " << wanted;
    }

    const std::filesystem::path file = browser.folder() / (std::string("whole page") + std::to_string(&c - cases) + ".png");
    HWND main = FindWindowW(u"MainWindow", nullptr);
    ASSERT_TRUE(main);
    const std::u16string command = u"event:action({\"action\":\"PageCaptureScroll\",\"FileName\":\"" +
                                   tw::Utf8ToUtf16(file.string()) + u"\"})";
    COPYDATASTRUCT data{0, DWORD((command.size() + 1) * sizeof(char16_t)), const_cast<char16_t*>(command.c_str())};
    DWORD_PTR answer = 0;
    ASSERT_TRUE(SendMessageTimeoutW(main, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 10000, &answer));
    ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
      std::error_code error;
      return std::filesystem::file_size(file, error) > 0 && !error;
    })) << "no picture saved";
    // The file is written whole once the capture is done; wait for it to read as a picture.
    ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return Png(file).height > 0; }));
    const Png png(file);
    EXPECT_NEAR(png.height, 3 * c.shownBand, 3);
    const int x = png.width / 2, b = c.shownBand;
    for (auto [y, colour] : {std::pair{b / 2, 0xFF0000u}, {b + b / 2, 0x00FF00u}, {2 * b + b / 2, 0x0000FFu}, {3 * b - 4, 0x0000FFu}})
      EXPECT_TRUE(NearColour(png.At(x, y), colour, 24)) << y << ": " << std::hex << png.At(x, y);
    // Scrolled back to its top, where the user left it.
    EXPECT_TRUE(browser.WaitForColour(*browser.PageArea(), 0xFF0000, 0.8).value_or(0) >= 0.8) << "the page was left scrolled";
    EXPECT_EQ(browser.Close(), std::optional<int>(0)) << browser.errors();
  }
}

}  // namespace
