/*
 * Checks how a picture is taken of an old browser's page, both fitted into a given image and as a
 * raw bitmap. A fake browser with a real window paints two colour bands and remembers the bounds
 * and flags it was asked for. Because the line between the bands is known, single pixels show
 * where the page was cut, whether it was scaled and what was left white.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "browser/LegacySnapshot.h"
#include "browser/NullBrowser.h"
#include "core_library/ValueObjects.h"
#include "platform/testing/TestWindow.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);
constexpr std::uint32_t kOpaqueRed = 0xFFFF0000, kOpaqueBlue = 0xFF0000FF, kOpaqueWhite = 0xFFFFFFFF;

// An old browser whose page window has the given client size and whose capture paints the
// page red above `splitRow` and blue from it on.
class CapturingBrowser final : public NullBrowser, public NullDispatch<YIBrowserCapture> {
 public:
  // A popup without a frame, so the client area equals the size asked for and the tests can
  // calculate with it.
  CapturingBrowser(int width, int height, int splitRow)
      : window_(tw::testing::TestWindowOptions{.style = WS_POPUP, .width = width, .height = height}),
        splitRow_(splitRow) {}
  // With the capture switch off the browser still answers as YIBrowser but refuses the capture
  // face, which is how a page that cannot be captured is played.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid == IID_IUnknown || iid == __uuidof(YIBrowser) || iid == kYIBrowserValueId)
      *out = static_cast<YIBrowser*>(this);
    else if (iid == __uuidof(YIBrowserCapture) && capture)
      *out = static_cast<YIBrowserCapture*>(this);
    else
      return E_NOINTERFACE;
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  HWND STDMETHODCALLTYPE GetWindowHandle() override { return window_; }
  bool STDMETHODCALLTYPE DrawTo(HDC dc, const RECT* bounds, int flags) override {
    // Kept so that the tests can check the area asked for, which is larger than the finished
    // picture.
    drawn = *bounds;
    drawFlags = flags;
    HBRUSH red = CreateSolidBrush(kRed), blue = CreateSolidBrush(kBlue);
    const RECT upper{bounds->left, bounds->top, bounds->right, splitRow_};
    const RECT lower{bounds->left, splitRow_, bounds->right, bounds->bottom};
    FillRect(dc, &upper, red);
    FillRect(dc, &lower, blue);
    DeleteObject(red);
    DeleteObject(blue);
    return true;
  }

  bool capture = true;
  RECT drawn{};
  int drawFlags = 0;

 private:
  tw::testing::TestWindow window_;
  int splitRow_;
};

// The bytes lie in memory as blue, green, red, alpha; they are joined into 0xAARRGGBB to match the
// constants above.
std::uint32_t PixelAt(const DibImage& image, int x, int y) {
  const BYTE* pixel = image.bits + std::size_t(y) * std::size_t(image.stride) + std::size_t(x) * 4;
  return std::uint32_t(pixel[3]) << 24 | std::uint32_t(pixel[2]) << 16 | std::uint32_t(pixel[1]) << 8 | pixel[0];
}

TEST(LegacySnapshotTest, ThePageIsCutFromItsFrameAndFittedToTheTargetsWidth) {
  // 821 x 603 gives a source of 800 x 600 from (3, 3), red in its upper half and blue below.
  CapturingBrowser browser(821, 603, 303);
  DibImage square;
  square.Create(800, 800);
  ASSERT_TRUE(DrawLegacySnapshot(&browser, square, 0, 0));
  EXPECT_EQ(821, browser.drawn.right);
  // Two rows more than the window's 603; the later test with a height of 150 likewise gets 152.
  EXPECT_EQ(605, browser.drawn.bottom);
  EXPECT_EQ(1, browser.drawFlags);
  // The split at row 303 less the offset of 3 is source row 300. At equal width nothing is scaled,
  // so rows 0 to 299 are red, 300 to 599 blue and the rest of the square stays white.
  EXPECT_EQ(kOpaqueRed, PixelAt(square, 400, 100));
  EXPECT_EQ(kOpaqueBlue, PixelAt(square, 400, 500));
  EXPECT_EQ(kOpaqueWhite, PixelAt(square, 400, 700));

  // A wide target takes the upper part of the source, unscaled.
  DibImage wide;
  wide.Create(800, 300);
  ASSERT_TRUE(DrawLegacySnapshot(&browser, wide, 0, 0));
  EXPECT_EQ(kOpaqueRed, PixelAt(wide, 400, 10));
  // Squeezing all 600 rows into 300 would put the split at row 150 and make this pixel blue; red
  // proves that the source was cut instead.
  EXPECT_EQ(kOpaqueRed, PixelAt(wide, 400, 290));
}

TEST(LegacySnapshotTest, TooSmallOrUncapturablePagesGiveAWhitePictureAndFalse) {
  DibImage target;
  target.Create(20, 20);
  // Only 4 pixels wide, so nothing is left of the page once its frame is cut away.
  CapturingBrowser narrow(4, 300, 100);
  EXPECT_FALSE(DrawLegacySnapshot(&narrow, target, 0, 0));
  EXPECT_EQ(kOpaqueWhite, PixelAt(target, 10, 10));
  CapturingBrowser blind(300, 300, 100);
  blind.capture = false;
  EXPECT_FALSE(DrawLegacySnapshot(&blind, target, 0, 0));
  // The raw variant has no image to whiten and reports the failure with a null bitmap.
  EXPECT_EQ(nullptr, TakeRawLegacySnapshot(&blind, 10, 10, false));
  // Asked sizes move an invisible window before it is painted.
  CapturingBrowser sized(300, 300, 100);
  EXPECT_TRUE(DrawLegacySnapshot(&sized, target, 200, 150));
  EXPECT_EQ(152, sized.drawn.bottom);
  RECT client{};
  GetClientRect(sized.GetWindowHandle(), &client);
  EXPECT_EQ(200, client.right);
}

TEST(LegacySnapshotTest, ARawPictureIsTheCaptureInsideItsTwoPixelFrameAndOpaque) {
  CapturingBrowser browser(300, 300, 5);
  HBITMAP bitmap = TakeRawLegacySnapshot(&browser, 40, 30, false);
  ASSERT_NE(nullptr, bitmap);
  // Two pixels of frame on each side: 40 + 4 = 44 and 30 + 4 = 34. The finished bitmap has the
  // asked size again.
  EXPECT_EQ(44, browser.drawn.right);
  EXPECT_EQ(34, browser.drawn.bottom);
  DIBSECTION section{};
  ASSERT_EQ(int(sizeof(section)), GetObjectW(bitmap, sizeof(section), &section));
  EXPECT_EQ(40, section.dsBm.bmWidth);
  EXPECT_EQ(30, section.dsBm.bmHeight);
  const auto* bits = static_cast<const BYTE*>(section.dsBm.bmBits);
  const auto at = [&](int x, int y) {
    const BYTE* pixel = bits + std::size_t(y) * std::size_t(section.dsBm.bmWidthBytes) + std::size_t(x) * 4;
    return std::uint32_t(pixel[3]) << 24 | std::uint32_t(pixel[2]) << 16 | std::uint32_t(pixel[1]) << 8 | pixel[0];
  };
  // Capture rows 2 to 4 are red, the split at row 5 is picture row 3.
  EXPECT_EQ(kOpaqueRed, at(10, 2));
  EXPECT_EQ(kOpaqueBlue, at(10, 3));
  // The bitmap belongs to the caller, who has to delete it.
  DeleteObject(bitmap);
}

}  // namespace
