/*
 * Checks text measuring and drawing by comparing what the GDI calls report with the pixels they
 * leave on a DibCanvas. Most tests select a font of known height, measure a string, and then use
 * that measurement as the bounds the ink must keep to. InkOnlyInside does the pixel check,
 * ignoring whatever the top byte of a pixel holds. Layout tests lean on DT_CALCRECT, which reports
 * the rectangle without drawing. A font stays selected while it is used, and is selected out of
 * its DC before it is deleted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/testing/DibCanvas.h"
#include "platform/gdi.h"
#include "platform/testing/GdiTesting.h"
#include "platform/user.h"
#include "platform/utf16.h"

using tw::testing::DibCanvas;

namespace {

// The caller owns the returned font. The sign of the height matters: a negative one sets the em
// size, a positive one the height of the whole cell. Copying up to std::end brings the terminator
// along.
HFONT TestFont(LONG height, LONG weight = FW_NORMAL) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  const char16_t face[] = u"Segoe UI";
  std::copy(std::begin(face), std::end(face), lf.lfFaceName);
  return CreateFontIndirectW(&lf);
}

// Whether any pixel of the text colour's family (non-background) lies outside the rectangle.
bool InkOnlyInside(DibCanvas& canvas, const RECT& r, std::uint32_t background, int* inkInside) {
  *inkInside = 0;
  // An untouched canvas has nothing outside the rectangle and so also returns true. Callers
  // therefore check inkInside as well, to be sure something was drawn.
  bool outside = false;
  for (int y = 0; y < canvas.height; ++y)
    for (int x = 0; x < canvas.width; ++x) {
      if ((canvas.At(x, y) & 0xFFFFFF) == background) continue;
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
        ++*inkInside;
      else
        outside = true;
    }
  return !outside;
}

// Measures \"Hello\" whole, repeated and in two parts, then moves on to cell heights, empty text
// and partial fits with the same canvas. Both fonts live until the end because the first is
// selected again for the fitting check.
TEST(GdiText, MeasuresWithTheTestFontStablyAndAdditively) {
  tw::testing::ScopedTestFont font;
  DibCanvas canvas(10, 10);
  HFONT f = TestFont(-12);
  HGDIOBJ old = SelectObject(canvas.dc, f);
  SIZE hello{}, again{}, he{}, llo{};
  ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc, u"Hello", 5, &hello));
  GetTextExtentPoint32W(canvas.dc, u"Hello", 5, &again);
  GetTextExtentPoint32W(canvas.dc, u"He", 2, &he);
  GetTextExtentPoint32W(canvas.dc, u"llo", 3, &llo);
  EXPECT_GT(hello.cx, 20);
  EXPECT_LT(hello.cx, 45);
  EXPECT_EQ(hello.cx, again.cx);
  EXPECT_EQ(hello.cx, he.cx + llo.cx);  // no kerning between runs, as GDI measures
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(canvas.dc, &tm));
  EXPECT_EQ(hello.cy, tm.tmHeight);
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 12);  // a negative height is the em size
  EXPECT_GT(tm.tmAveCharWidth, 0);
  // A positive height is the cell height.
  HFONT cell = TestFont(20);
  SelectObject(canvas.dc, cell);
  GetTextMetricsW(canvas.dc, &tm);
  // One pixel of tolerance allows for rounding when the font is scaled to fill a 20 pixel cell.
  EXPECT_NEAR(tm.tmHeight, 20, 1);
  // Starting from 1 shows that measuring an empty string succeeds and writes a zero width, instead
  // of leaving the structure alone.
  SIZE empty{1, 1};
  EXPECT_TRUE(GetTextExtentPoint32W(canvas.dc, u"", 0, &empty));
  EXPECT_EQ(empty.cx, 0);
  EXPECT_FALSE(GetTextExtentPoint32W(canvas.dc, u"x", 1, nullptr));
  int fit = 0;
  int dx[5] = {};
  SelectObject(canvas.dc, f);
  // The limit is exactly the width of \"He\", so two characters fit. The dx array holds running
  // widths and is filled past the limit too: its fifth entry is the width of the whole word.
  ASSERT_TRUE(GetTextExtentExPointW(canvas.dc, u"Hello", 5, he.cx, &fit, dx, &again));
  EXPECT_EQ(fit, 2);
  EXPECT_EQ(dx[4], hello.cx);
  WCHAR face[LF_FACESIZE];
  // The count includes the terminator: eight characters plus one. The name is the one asked for in
  // TestFont, whichever installed font stands behind it.
  EXPECT_EQ(GetTextFaceW(canvas.dc, LF_FACESIZE, face), 9);
  EXPECT_EQ(std::u16string(face), u"Segoe UI");
  SelectObject(canvas.dc, old);
  DeleteObject(f);
  DeleteObject(cell);
}

// Runs without ScopedTestFont, so names resolve against the installed fonts. The last name in the
// list belongs to no font and must still yield a usable one, since an unknown face is substituted
// and not refused.
TEST(GdiText, FaceNamesResolveToInstalledFonts) {
  DibCanvas canvas(10, 10);
  for (const char16_t* name : {u"Segoe UI", u"MS UI Gothic", u"Meiryo", u"MS Shell Dlg", u"Tahoma", u"No Such Face"}) {
    HFONT f = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, name);
    HGDIOBJ old = SelectObject(canvas.dc, f);
    SIZE latin{}, japanese{};
    EXPECT_TRUE(GetTextExtentPoint32W(canvas.dc, u"abc", 3, &latin));
    EXPECT_TRUE(GetTextExtentPoint32W(canvas.dc, u"\u65e5\u672c", 2, &japanese));
    EXPECT_GT(latin.cx, 0) << tw::Utf16ToUtf8(name);
    // Japanese glyphs come from the Japanese font when the face lacks them: full width each.
    EXPECT_GE(japanese.cx, 20) << tw::Utf16ToUtf8(name);
    SelectObject(canvas.dc, old);
    DeleteObject(f);
  }
}

// Draws in both background modes. Transparent text may touch only the cell given by its measured
// size; opaque text must also fill that cell, and stop exactly at its right edge.
TEST(GdiText, TextOutDrawsTheTextColourOnlyInsideItsCell) {
  tw::testing::ScopedTestFont font;
  DibCanvas canvas(80, 30, true, 0x00FFFFFFu);
  HFONT f = TestFont(-14);
  SelectObject(canvas.dc, f);
  SetTextColor(canvas.dc, RGB(0, 0, 0));
  SetBkMode(canvas.dc, TRANSPARENT);
  SIZE size{};
  GetTextExtentPoint32W(canvas.dc, u"Tx", 2, &size);
  ASSERT_TRUE(TextOutW(canvas.dc, 10, 5, u"Tx", 2));
  int ink = 0;
  // Antialiased edges may reach one pixel past the advance on either side.
  EXPECT_TRUE(InkOnlyInside(canvas, RECT{9, 5, 10 + size.cx + 1, 5 + size.cy}, 0xFFFFFF, &ink));
  EXPECT_GT(ink, 10);
  // Pure black appears where glyphs cover whole pixels (the T's stem).
  bool black = false;
  // Antialiasing alone would give only shades of grey, so one fully black pixel proves that the
  // text colour arrives unchanged.
  for (int i = 0; i < canvas.width * canvas.height; ++i) black |= (canvas.bits[i] & 0xFFFFFF) == 0;
  EXPECT_TRUE(black);
  // Opaque mode fills the cell with the background colour.
  DibCanvas opaque(80, 30, true, 0x00FFFFFFu);
  SelectObject(opaque.dc, f);
  SetBkColor(opaque.dc, RGB(255, 0, 0));
  TextOutW(opaque.dc, 0, 0, u"Tx", 2);
  // A COLORREF keeps red in its lowest byte while a canvas pixel keeps it in bits 16 to 23, so
  // RGB(255, 0, 0) reads back as 0x00FF0000. This is the cell's last pixel; the next check looks
  // at the first column beyond it.
  EXPECT_EQ(opaque.At(size.cx - 1, size.cy - 1), 0x00FF0000u);
  EXPECT_EQ(opaque.At(size.cx, 0), 0x00FFFFFFu);
  SelectObject(opaque.dc, GetStockObject(SYSTEM_FONT));
  SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

TEST(GdiText, ExtTextOutClipsAndFillsItsRectangle) {
  tw::testing::ScopedTestFont font;
  DibCanvas canvas(60, 30, true, 0x00FFFFFFu);
  HFONT f = TestFont(-20);
  SelectObject(canvas.dc, f);
  SetBkColor(canvas.dc, RGB(0, 0, 255));
  RECT r{5, 5, 15, 25};
  // Three wide letters at this size cannot fit the 10 pixel wide rectangle, so without ETO_CLIPPED
  // their ink would run past its right edge.
  ASSERT_TRUE(ExtTextOutW(canvas.dc, 5, 5, ETO_CLIPPED | ETO_OPAQUE, &r, u"WWW", 3, nullptr));
  int ink = 0;
  EXPECT_TRUE(InkOnlyInside(canvas, r, 0xFFFFFF, &ink));
  EXPECT_EQ(canvas.At(5, 24), 0x000000FFu);  // filled corner
  // ETO_OPAQUE with no text just fills.
  RECT fill{40, 0, 42, 2};
  ExtTextOutW(canvas.dc, 0, 0, ETO_OPAQUE, &fill, nullptr, 0, nullptr);
  // Right and bottom edges are exclusive, so (41, 1) is the last pixel of a rectangle that ends at
  // (42, 2).
  EXPECT_EQ(canvas.At(41, 1), 0x000000FFu);
  SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

// Walks one font through prefix handling, line breaking, centring and ellipsis. Expected values
// come from the font's own metrics, not fixed pixel counts, so they hold whatever height the font
// reports.
TEST(GdiText, DrawTextLayout) {
  tw::testing::ScopedTestFont font;
  DibCanvas canvas(200, 100, true, 0x00FFFFFFu);
  HFONT f = TestFont(-12);
  SelectObject(canvas.dc, f);
  SetBkMode(canvas.dc, TRANSPARENT);
  TEXTMETRICW tm{};
  GetTextMetricsW(canvas.dc, &tm);
  SIZE word{};
  GetTextExtentPoint32W(canvas.dc, u"Save", 4, &word);

  // DT_CALCRECT measures without drawing; '&' is removed unless DT_NOPREFIX.
  RECT calc{10, 10, 10, 10};
  EXPECT_EQ(DrawTextW(canvas.dc, u"&Save", -1, &calc, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
  EXPECT_EQ(calc.right - calc.left, word.cx);
  EXPECT_EQ(calc.bottom - calc.top, tm.tmHeight);
  RECT literal{0, 0, 0, 0};
  // A doubled ampersand stands for one literal ampersand, so \"&&Save\" is as wide as the five
  // characters \"&Save\". With DT_NOPREFIX a single ampersand is kept and gives the same width.
  DrawTextW(canvas.dc, u"&&Save", -1, &literal, DT_CALCRECT | DT_SINGLELINE);
  SIZE amp{};
  GetTextExtentPoint32W(canvas.dc, u"&Save", 5, &amp);
  EXPECT_EQ(literal.right, amp.cx);
  RECT noPrefix{0, 0, 0, 0};
  DrawTextW(canvas.dc, u"&Save", -1, &noPrefix, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(noPrefix.right, amp.cx);
  // The canvas is still entirely white here, which proves that the measuring calls above drew
  // nothing.
  for (int i = 0; i < canvas.width * canvas.height; ++i) ASSERT_EQ(canvas.bits[i], 0x00FFFFFFu);

  // Word breaking wraps onto lines of the font's height.
  RECT wrap{0, 0, word.cx + 2, 0};
  // The box has room for one word and two spare pixels, too little for a space and a second word,
  // so each of the three words takes its own line.
  int height = DrawTextW(canvas.dc, u"Save Save Save", -1, &wrap, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(height, 3 * tm.tmHeight);
  RECT lines{0, 0, 200, 0};
  // A carriage return with line feed counts as one break, as does a lone line feed, which makes
  // three lines and not four.
  EXPECT_EQ(DrawTextW(canvas.dc, u"a\r\nb\nc", -1, &lines, DT_CALCRECT), 3 * tm.tmHeight);

  // Centred both ways on one line: the ink sits around the middle, inside the rectangle.
  RECT box{20, 20, 180, 80};
  int offset = DrawTextW(canvas.dc, u"Save", 4, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  int top = 20 + (60 - tm.tmHeight) / 2;
  EXPECT_EQ(offset, top - 20 + tm.tmHeight);
  int ink = 0;
  int left = 20 + (160 - word.cx) / 2;
  EXPECT_TRUE(InkOnlyInside(canvas, RECT{left - 1, top, left + word.cx + 1, top + tm.tmHeight}, 0xFFFFFF, &ink));
  EXPECT_GT(ink, 0);

  // The end ellipsis keeps the line within the rectangle.
  RECT narrow{0, 0, word.cx, 0};
  // The rectangle is as wide as one word, so the two words must be shortened to fit. The result
  // may be narrower than the rectangle but must not vanish.
  DrawTextW(canvas.dc, u"Save Save", -1, &narrow, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_LE(narrow.right, word.cx);
  EXPECT_GT(narrow.right, 0);
  SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

// Each case names a text, a prefix that sets the box width, and the lines expected. Measuring the
// expected lines with the same font avoids any fixed glyph widths.
TEST(GdiText, WordBreakWrapsJapaneseBetweenCharactersKeepingClosingMarksOffALinesStart) {
  DibCanvas canvas(10, 10);
  HFONT f = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"MS UI Gothic");
  HGDIOBJ old = SelectObject(canvas.dc, f);
  TEXTMETRICW tm{};
  GetTextMetricsW(canvas.dc, &tm);
  auto width = [&](const std::u16string& text) {
    SIZE size{};
    GetTextExtentPoint32W(canvas.dc, text.c_str(), static_cast<int>(text.size()), &size);
    return static_cast<int>(size.cx);
  };
  struct Case {
    const char16_t* text;
    const char16_t* fits;  // what the box is wide enough for
    // Spaces at a break are left out of these lines, because the measured width does not count
    // them.
    std::vector<std::u16string> lines;
  };
  const Case cases[] = {
      {u"あいうえお", u"あいう", {u"あいう", u"えお"}},
      {u"あいう。", u"あいう", {u"あい", u"う。"}},         // no line starts with a full stop
      {u"あいう、えお）", u"あいう、えお", {u"あいう、え", u"お）"}},
      {u"あい「うえ", u"あい「", {u"あい", u"「うえ"}},      // nor ends with an opening bracket
      {u"日本語text", u"日本語te", {u"日本語", u"text"}},   // never inside a Latin word
      {u"abc defgh", u"abc defg", {u"abc", u"defgh"}},
      {u"abcdefgh ij", u"abc", {u"abcdefgh", u"ij"}},      // a word wider than the box stands alone
  };
  for (const Case& c : cases) {
    // The extra pixel keeps the prefix from failing by an exact-width comparison, yet is too
    // narrow to admit another character.
    RECT box{0, 0, width(c.fits) + 1, 0};
    const int height = DrawTextW(canvas.dc, c.text, -1, &box, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    int widest = 0;
    for (const std::u16string& line : c.lines) widest = std::max(widest, width(line));
    EXPECT_EQ(height, static_cast<int>(c.lines.size()) * tm.tmHeight) << tw::Utf16ToUtf8(c.text);
    // DT_CALCRECT sets the right edge to the widest line, so the box can shrink or grow. For
    // \"abcdefgh ij\" in a box as wide as \"abc\" it grows to the width of the long word.
    EXPECT_EQ(box.right, widest) << tw::Utf16ToUtf8(c.text);
  }
  SelectObject(canvas.dc, old);
  DeleteObject(f);
}

TEST(GdiText, DrawTextExKeepsItsMarginsFreeAndCountsWhatItDrew) {
  tw::testing::ScopedTestFont font;
  DibCanvas canvas(120, 40, true, 0x00FFFFFFu);
  HFONT f = TestFont(-12);
  SelectObject(canvas.dc, f);
  SetBkMode(canvas.dc, TRANSPARENT);
  char16_t text[] = u"Save";
  RECT plain{0, 0, 0, 0};
  DrawTextW(canvas.dc, text, -1, &plain, DT_CALCRECT | DT_SINGLELINE);
  // The fields are the structure size, tab length, left margin 30, right margin 10 and the count
  // of characters drawn, which the call fills in. In the 120 pixel area below, that leaves x from
  // 30 up to 110 for ink.
  DRAWTEXTPARAMS params{sizeof params, 0, 30, 10, 0};
  RECT calc{0, 0, 0, 0};
  EXPECT_GT(DrawTextExW(canvas.dc, text, -1, &calc, DT_CALCRECT | DT_SINGLELINE, &params), 0);
  EXPECT_EQ(calc.right, plain.right + 40);  // both margins around the measured text
  EXPECT_EQ(params.uiLengthDrawn, 4u);
  RECT area{0, 0, 120, 40};
  DrawTextExW(canvas.dc, text, -1, &area, DT_SINGLELINE | DT_NOPREFIX, &params);
  int ink = 0;
  EXPECT_TRUE(InkOnlyInside(canvas, RECT{30, 0, 110, 40}, 0xFFFFFF, &ink));
  EXPECT_GT(ink, 0);
  // Without parameters it is DrawTextW.
  RECT same{0, 0, 0, 0};
  EXPECT_EQ(DrawTextExW(canvas.dc, text, -1, &same, DT_CALCRECT | DT_SINGLELINE, nullptr), plain.bottom);
  EXPECT_EQ(same.right, plain.right);
  // The size field identifies the structure's layout, so a value of 0 makes the call fail and
  // return 0.
  DRAWTEXTPARAMS wrongSize{0, 0, 0, 0, 0};
  EXPECT_EQ(DrawTextExW(canvas.dc, text, -1, &same, 0, &wrongSize), 0);
  SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
  EXPECT_EQ(GetMessageExtraInfo(), 0);  // no input here carries one
}

TEST(GdiText, DrawTextClipsToItsRectangleUnlessNoClip) {
  tw::testing::ScopedTestFont font;
  DibCanvas canvas(100, 40, true, 0x00FFFFFFu);
  HFONT f = TestFont(-16);
  SelectObject(canvas.dc, f);
  SetBkMode(canvas.dc, TRANSPARENT);
  // The rectangle is smaller than the text in both directions, so unclipped drawing is bound to
  // leave it. The same rectangle then serves the DT_NOCLIP check.
  RECT r{10, 10, 20, 20};
  DrawTextW(canvas.dc, u"MMMM", -1, &r, DT_SINGLELINE);
  int ink = 0;
  EXPECT_TRUE(InkOnlyInside(canvas, r, 0xFFFFFF, &ink));
  EXPECT_GT(ink, 0);
  DrawTextW(canvas.dc, u"MMMM", -1, &r, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_FALSE(InkOnlyInside(canvas, r, 0xFFFFFF, &ink));
  EXPECT_EQ(DrawTextW(canvas.dc, u"x", 1, nullptr, 0), 0);
  SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

}  // namespace

// Controls draw their arrows and marks as letters of the system's symbol face ("6" a drop-down
// arrow, "a" a check mark): each must come out as that symbol, never as the letter itself.
TEST(GdiText, TheWindowSymbolFaceDrawsItsLettersAsTheirSymbols) {
  // Renders one character centred on a fresh white canvas and returns a copy of its pixels, since
  // the canvas is gone when the lambda returns. Using the same height and placement for both faces
  // lets whole bitmaps be compared.
  auto draw = [](const char16_t* face, const char16_t* text) {
    DibCanvas canvas(24, 24, true, 0x00FFFFFFu);
    HFONT f = CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
    HGDIOBJ old = SelectObject(canvas.dc, f);
    SetTextColor(canvas.dc, RGB(0, 0, 0));
    SetBkMode(canvas.dc, TRANSPARENT);
    RECT all{0, 0, 24, 24};
    DrawTextW(canvas.dc, text, 1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(canvas.dc, old);
    DeleteObject(f);
    return std::vector<std::uint32_t>(canvas.bits, canvas.bits + 24 * 24);
  };
  const std::vector<std::uint32_t> blank(24 * 24, 0x00FFFFFFu);
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"6", u"\u25BC"}, {u"5", u"\u25B2"}, {u"3", u"\u25C0"}, {u"4", u"\u25B6"}, {u"a", u"\u2713"}, {u"r", u"\u2715"}};
  for (const auto& [letter, symbol] : cases) {
    const std::vector<std::uint32_t> drawn = draw(u"Marlett", letter);
    EXPECT_NE(drawn, blank) << tw::Utf16ToUtf8(letter);
    EXPECT_EQ(drawn, draw(u"DejaVu Sans", symbol)) << tw::Utf16ToUtf8(letter);
    // The letter drawn in the ordinary face must differ, which catches a symbol face that quietly
    // falls back to plain text.
    EXPECT_NE(drawn, draw(u"DejaVu Sans", letter)) << tw::Utf16ToUtf8(letter);
  }
  // The face's name is matched as the system matches it, whatever its case.
  EXPECT_EQ(draw(u"MARLETT", u"6"), draw(u"DejaVu Sans", u"\u25BC"));
}
