#include "core_library/Painting.h"

#include <gtest/gtest.h>

#include <set>

#include "TestImages.h"
#include "core_library/ScreenDpi.h"
#include "platform/testing/GdiTesting.h"

namespace {

using test_images::PixelAt;

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kCallersColor = RGB(1, 2, 3);
constexpr std::uint32_t kRedPixel = 0x00FF0000, kGreenPixel = 0x0000FF00, kBluePixel = 0x000000FF;
constexpr UINT kLine = DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;

// A black canvas with the bundled test font drawn without antialiasing, so that every text
// pixel is exactly the colour it was drawn in.
class PaintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    canvas_.Create(240, 24);
    font_ = CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, u"Test");
    previousFont_ = SelectObject(canvas_.dc, font_);
    SetBkMode(canvas_.dc, TRANSPARENT);
    SetTextColor(canvas_.dc, kCallersColor);
  }
  void TearDown() override {
    SelectObject(canvas_.dc, previousFont_);
    DeleteObject(font_);
  }

  HDC dc() { return canvas_.dc; }
  std::uint32_t At(int x, int y) { return PixelAt(canvas_, x, y); }
  void Clear() { DibImage::FillRect(&canvas_, 0, 0, canvas_.width, canvas_.height, 0); }
  int Width(const std::u16string& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc(), text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
  }
  // The pixels that text drawn with DrawTextW covers, as a copy of the canvas.
  std::vector<std::uint32_t> Plain(const std::u16string& text, RECT rect, UINT format) {
    Clear();
    SetTextColor(dc(), kRed);
    DrawTextW(dc(), text.data(), static_cast<int>(text.size()), &rect, format);
    SetTextColor(dc(), kCallersColor);
    std::vector<std::uint32_t> out = Snapshot();
    Clear();
    return out;
  }
  std::vector<std::uint32_t> Snapshot() {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < canvas_.height; ++y)
      for (int x = 0; x < canvas_.width; ++x) out.push_back(At(x, y));
    return out;
  }
  std::set<int> ColumnsOf(std::uint32_t pixel) {
    std::set<int> columns;
    for (int y = 0; y < canvas_.height; ++y)
      for (int x = 0; x < canvas_.width; ++x)
        if (At(x, y) == pixel) columns.insert(x);
    return columns;
  }

  DibImage canvas_;
  tw::testing::ScopedTestFont testFont_;
  HFONT font_ = nullptr;
  HGDIOBJ previousFont_ = nullptr;
};

TEST_F(PaintingTest, ColouredAndShadowedTextPutBackTheCallersColour) {
  const std::u16string text = u"Shadow";
  const RECT rect{4, 2, 200, 20};
  const std::vector<std::uint32_t> mask = Plain(text, rect, kLine);

  DrawTextInColor(dc(), text, rect, kRed, kLine);
  EXPECT_EQ(Snapshot(), mask);
  EXPECT_EQ(GetTextColor(dc()), kCallersColor);

  Clear();
  DrawShadowedText(dc(), text, rect, kRed, kBlue, kLine);
  EXPECT_EQ(GetTextColor(dc()), kCallersColor);
  int shadowOnly = 0;
  for (int y = 0; y < canvas_.height; ++y)
    for (int x = 0; x < canvas_.width; ++x) {
      const bool inText = mask[y * canvas_.width + x] != 0;
      const bool inShadow = y > 0 && mask[(y - 1) * canvas_.width + x] != 0;
      const std::uint32_t expected = inText ? kRedPixel : inShadow ? kBluePixel : 0;
      ASSERT_EQ(At(x, y), expected) << x << "," << y;
      shadowOnly += !inText && inShadow;
    }
  EXPECT_GT(shadowOnly, 0);
}

TEST_F(PaintingTest, MatchesAreHighlightedWhateverTheirLetterCase) {
  const RECT rect{0, 0, 240, 24};
  DrawTextHighlightingMatches(dc(), u"FOO bar foo!", u"fOo", rect, kRed, kGreen);
  EXPECT_EQ(GetTextColor(dc()), kCallersColor);
  const int first = Width(u"FOO"), between = first + Width(u" bar "), second = between + Width(u"foo");
  const std::set<int> highlighted = ColumnsOf(kGreenPixel), plain = ColumnsOf(kRedPixel);
  ASSERT_FALSE(highlighted.empty());
  for (int x : highlighted) EXPECT_TRUE(x < first || (x >= between && x < second)) << x;
  for (int x : plain) EXPECT_TRUE((x >= first && x < between) || x >= second) << x;
  EXPECT_LT(*highlighted.begin(), first);
  EXPECT_GE(*highlighted.rbegin(), between);
  EXPECT_GE(*plain.rbegin(), second);  // the "!" after the last match

  // The plain text, in the pixels and places DrawTextW gives it.
  const std::vector<std::uint32_t> expected = Plain(u"FOO bar foo!", rect, kLine);
  DrawTextHighlightingMatches(dc(), u"FOO bar foo!", u"", rect, kRed, kGreen);
  EXPECT_EQ(Snapshot(), expected);
  Clear();
  DrawTextHighlightingMatches(dc(), u"FOO bar foo!", u"xyz", rect, kRed, kGreen);
  EXPECT_EQ(Snapshot(), expected);
}

TEST_F(PaintingTest, TextTooWideEndsInAnEllipsisAfterTheLastWholeCharacter) {
  const std::u16string text = u"abcdefghijklmnopqrstuvwxyz";
  const RECT rect{10, 0, 110, 24};
  const int room = rect.right - rect.left - Width(u"...");
  std::size_t keep = 0;
  for (int total = 0; keep < text.size() && total + Width(text.substr(keep, 1)) < room; ++keep)
    total += Width(text.substr(keep, 1));
  ASSERT_GT(keep, 0u);
  ASSERT_LT(keep, text.size());
  const std::u16string shown = text.substr(0, keep);

  Clear();
  SetTextColor(dc(), kRed);
  RECT box = rect;
  DrawTextW(dc(), shown.data(), static_cast<int>(shown.size()), &box, kLine);
  RECT dots{rect.left + Width(shown), rect.top, rect.right + Width(shown), rect.bottom};
  DrawTextW(dc(), u"...", 3, &dots, kLine);
  SetTextColor(dc(), kCallersColor);
  const std::vector<std::uint32_t> expected = Snapshot();

  Clear();
  DrawTextHighlightingMatches(dc(), text, u"", rect, kRed, kGreen);
  EXPECT_EQ(Snapshot(), expected);
  EXPECT_EQ(GetTextColor(dc()), kCallersColor);

  // A match past the cut is not drawn; one inside it still is.
  Clear();
  DrawTextHighlightingMatches(dc(), text, u"XYZ", rect, kRed, kGreen);
  EXPECT_EQ(Snapshot(), expected);
  Clear();
  DrawTextHighlightingMatches(dc(), text, u"BC", rect, kRed, kGreen);
  EXPECT_FALSE(ColumnsOf(kGreenPixel).empty());

  // Text that fits has no ellipsis.
  const RECT wide{10, 0, 230, 24};
  const std::vector<std::uint32_t> fitting = Plain(u"abc", wide, kLine);
  DrawTextHighlightingMatches(dc(), u"abc", u"", wide, kRed, kGreen);
  EXPECT_EQ(Snapshot(), fitting);
}

TEST_F(PaintingTest, ImageFilesAreDrawnAtTheLeftCentredInTheRow) {
  const std::u16string icon =
      test_images::WriteTestFile("red.png", test_images::Encode(test_images::Solid(4, 4, 0xFFFF0000), u"image/png"));
  const std::u16string strip =
      test_images::WriteTestFile("strip.png", test_images::Encode(test_images::Solid(6, 4, 0xFF0000FF), u"image/png"));
  auto covered = [&](std::uint32_t pixel) {
    RECT box{1000, 1000, -1, -1};
    int count = 0;
    for (int y = 0; y < canvas_.height; ++y)
      for (int x = 0; x < canvas_.width; ++x)
        if (At(x, y) == pixel) {
          box = RECT{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x + 1),
                     std::max<LONG>(box.bottom, y + 1)};
          ++count;
        }
    EXPECT_EQ(count, (box.right - box.left) * (box.bottom - box.top));
    return box;
  };
  auto same = [](RECT a, RECT b) { return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom; };

  Clear();
  EXPECT_TRUE(DrawIconFileCentered(dc(), RECT{5, 2, 60, 22}, icon, false));
  EXPECT_TRUE(same(covered(0xFFFF0000), RECT{5, 4, 21, 20}));  // 2 below the row's top

  ScreenDpi::Instance() = ScreenDpi{};
  SetScreenDpiOverride(120);
  Clear();
  EXPECT_TRUE(DrawIconFileCentered(dc(), RECT{5, 2, 60, 22}, icon, true));
  EXPECT_TRUE(same(covered(0xFFFF0000), RECT{5, 2, 25, 22}));
  ScreenDpi::Instance() = ScreenDpi{};

  Clear();
  EXPECT_TRUE(DrawImageFileFrame(dc(), RECT{2, 0, 60, 11}, strip, 0));
  EXPECT_TRUE(same(covered(0xFF0000FF), RECT{2, 3, 8, 7}));

  Clear();
  EXPECT_FALSE(DrawImageFileFrame(dc(), RECT{2, 0, 60, 11}, strip, 1));
  EXPECT_FALSE(DrawImageFileFrame(dc(), RECT{2, 0, 60, 11}, strip, 0x40000000));
  const std::u16string missing = tw::Utf8ToUtf16(tw::testing::CurrentTestRoot() + "/missing.png");
  EXPECT_FALSE(DrawIconFileCentered(dc(), RECT{5, 2, 60, 22}, missing, false));
  EXPECT_FALSE(DrawImageFileFrame(dc(), RECT{5, 2, 60, 22}, missing, 0));
  EXPECT_EQ(Snapshot(), std::vector<std::uint32_t>(canvas_.width * canvas_.height, 0));
}

}  // namespace
