/*
 * Runs the draw commands of parsed XML elements against canvases that paint nothing and keep the
 * calls they receive. One canvas records kind, name, rectangles and text format of each call; the
 * other reports a surface of 20 x 10 and counts pieces. No layout takes place, so an element that
 * should paint needs its "rect" from SetRect or from the XML. Parsing of font texts and scaling of
 * rectangles are checked directly, without a canvas.
 */
#include "DrawCommands.h"

#include <algorithm>
#include <list>
#include <map>

#include "WidgetTestSupport.h"
#include "platform/gdi/types.h"
#include "platform/utf16.h"

namespace {

// RECT has no equality operator, whereas a vector can be compared and printed by EXPECT_EQ.
std::vector<LONG> Four(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// Records what the commands paint; images are 32x32 unless named otherwise.
class RecordingCanvas final : public DrawCommandCanvas {
 public:
  // The fields change meaning with the kind of call: "name" holds the address of an image or the
  // words of a string, and for a fill "source" holds just one number, the colour.
  struct Call {
    std::string what;
    std::u16string name;
    std::vector<LONG> destination, source;
    UINT format = 0;
  };
  float scale = 1.0f;
  std::map<std::u16string, FontSpec> fonts;
  std::vector<Call> calls;

  float ScaleFactor() const override { return scale; }
  // The cast cuts off the fraction, so a length of 3 at scale 1.5 becomes 4.
  int ScaleByDpi(int length) const override { return static_cast<int>(length * scale); }
  // This default and the background below are odd values on purpose of comparison: a test that
  // finds them knows the command fell back to the canvas.
  uint32_t DefaultTextColor() const override { return 0xFF112233; }
  COLORREF BackgroundColor() const override { return 0x00ABCDEF; }
  std::optional<CanvasImage> FindImage(const std::u16string& address) override {
    if (address == u"missing.png") return std::nullopt;
    images_.push_back(address);
    // The token points at the stored address, which lets the drawing calls recover the name. It is
    // only meaningful to this canvas and only while the canvas lives.
    return CanvasImage{address == u"wide.png" ? 64 : 32, 32, &images_.back()};
  }
  void DrawImage(const CanvasImage& image, const RECT& d, const RECT& s) override {
    calls.push_back({"image", *static_cast<const std::u16string*>(image.token), Four(d), Four(s)});
  }
  void DrawIcon(const CanvasImage& image, const RECT& d, const RECT& s) override {
    calls.push_back({"icon", *static_cast<const std::u16string*>(image.token), Four(d), Four(s)});
  }
  void FillSolid(const RECT& area, COLORREF color) override {
    calls.push_back({"fill", u"", Four(area), {static_cast<LONG>(color)}});
  }
  bool HasFont(const std::u16string& text) override { return fonts.count(text) > 0; }
  bool CreateFont(const std::u16string& text, const FontSpec& font) override {
    // From now on HasFont answers true for this text, and tests can read the parsed font from the
    // map.
    fonts[text] = font;
    return true;
  }
  void DrawString(const std::u16string& font, const std::u16string& text, const RECT& area,
                  UINT format, const GlowRequest&) override {
    calls.push_back({"text", text, Four(area), {}, format});
  }

 private:
  // A list, because tokens point at its elements and must stay valid when more are added; a
  // growing vector could move them.
  std::list<std::u16string> images_;
};

void Paint(RecordingCanvas& canvas, XmlDocument* doc) { DrawElement(canvas, doc->Root(), nullptr); }

TEST(DrawCommands, HiddenSubtreesAndUnknownMethods) {
  auto doc = ParsedDocument(
      u"<r method='unknown'><a visible='false'><b method='drawimage' src-id='x.png'/></a>"
      u"<c method='group'><d method='drawimage' src-id='y.png'/></c></r>");
  // Both images get a rectangle, so the hidden parent is what keeps the first from being drawn.
  // Methods that draw nothing, such as "unknown" and "group", still have their children visited.
  At(doc.Get(), {0, 0})->SetRect(attr::kRect, 0, 0, 10, 10);
  At(doc.Get(), {1, 0})->SetRect(attr::kRect, 0, 0, 10, 10);
  RecordingCanvas canvas;
  Paint(canvas, doc.Get());
  ASSERT_EQ(canvas.calls.size(), 1u);
  EXPECT_EQ(canvas.calls[0].name, u"y.png");
  // Without a "src-rect" the whole 32 x 32 image is the source.
  EXPECT_EQ(canvas.calls[0].source, (std::vector<LONG>{0, 0, 32, 32}));
}

TEST(DrawCommands, ClippingCullsWholeCommandsButVisitsTheirChildren) {
  auto doc = ParsedDocument(
      u"<r clipping='true'><out method='drawimage' src-id='out.png'>"
      u"<in method='drawimage' src-id='in.png'/></out></r>");
  doc->Root()->SetRect(attr::kRect, 0, 0, 100, 20);
  At(doc.Get(), {0})->SetRect(attr::kRect, 90, 0, 101, 20);  // one pixel outside
  // This right edge lies exactly on the clip's edge at 100, and that still counts as inside.
  At(doc.Get(), {0, 0})->SetRect(attr::kRect, 90, 0, 100, 20);
  RecordingCanvas canvas;
  Paint(canvas, doc.Get());
  ASSERT_EQ(canvas.calls.size(), 1u);
  EXPECT_EQ(canvas.calls[0].name, u"in.png");
}

TEST(DrawCommands, ImageSourceScalingAndOverlay) {
  auto doc = ParsedDocument(
      u"<r><a method='drawicon' src-id='i.png' src-rect='2,2,12,12' overlay-id='o.png'/>"
      u"<b method='drawimage' src-id='missing.png' overlay-id='o.png'/></r>");
  At(doc.Get(), {0})->SetRect(attr::kRect, 0, 0, 16, 16);
  At(doc.Get(), {1})->SetRect(attr::kRect, 20, 0, 36, 16);
  RecordingCanvas canvas;
  // The scale applies to the source only: 2,2,12,12 becomes 3,3,18,18, while the destination is
  // used as stored. The three calls are the icon, its overlay, and the overlay of the element
  // whose image is missing.
  canvas.scale = 1.5f;
  Paint(canvas, doc.Get());
  ASSERT_EQ(canvas.calls.size(), 3u);
  EXPECT_EQ(canvas.calls[0].what, "icon");
  EXPECT_EQ(canvas.calls[0].source, (std::vector<LONG>{3, 3, 18, 18}));
  EXPECT_EQ(canvas.calls[1].name, u"o.png");
  EXPECT_EQ(canvas.calls[2].name, u"o.png");  // drawn even when the image is missing
  EXPECT_EQ(canvas.calls[2].destination, (std::vector<LONG>{20, 0, 36, 16}));
}

TEST(DrawCommands, NinePartPiecesInOrder) {
  auto doc = ParsedDocument(u"<r method='drawbox' src-id='b.png' border-rect='4,4,4,4'/>");
  doc->Root()->SetRect(attr::kRect, 0, 0, 100, 20);
  RecordingCanvas canvas;
  Paint(canvas, doc.Get());
  std::vector<std::vector<LONG>> destinations;
  for (const auto& c : canvas.calls) destinations.push_back(c.destination);
  // Borders of 4 cut the box at x 0, 4, 96, 100 and y 0, 4, 16, 20. The pieces come column by
  // column from the left, each column from top to bottom.
  EXPECT_EQ(destinations, (std::vector<std::vector<LONG>>{{0, 0, 4, 4},
                                                          {0, 4, 4, 16},
                                                          {0, 16, 4, 20},
                                                          {4, 0, 96, 4},
                                                          {4, 4, 96, 16},
                                                          {4, 16, 96, 20},
                                                          {96, 0, 100, 4},
                                                          {96, 4, 100, 16},
                                                          {96, 16, 100, 20}}));
  // The fifth piece is the centre, and the same borders apply to the 32 x 32 image: 32 - 4 = 28.
  EXPECT_EQ(canvas.calls[4].source, (std::vector<LONG>{4, 4, 28, 28}));
}

TEST(DrawCommands, ZeroBordersLeaveOnlyTheCentre) {
  struct Case {
    const char16_t* method;
    std::vector<std::string> calls;
  } cases[] = {{u"drawbox", {"image"}}, {u"drawframe", {}}, {u"drawwindow", {"fill"}}};
  // With no "border-rect" the eight outer pieces are empty and must be skipped. What remains is
  // the centre: an image for the box, nothing for the frame, a solid fill for the window.
  for (const auto& c : cases) {
    std::u16string text = std::u16string(u"<r src-id='b.png' method='") + c.method + u"'/>";
    auto doc = ParsedDocument(text.c_str());
    doc->Root()->SetRect(attr::kRect, 0, 0, 50, 20);
    RecordingCanvas canvas;
    Paint(canvas, doc.Get());
    std::vector<std::string> calls;
    for (const auto& call : canvas.calls) calls.push_back(call.what);
    EXPECT_EQ(calls, c.calls) << Narrow(c.method);
    if (!canvas.calls.empty() && canvas.calls[0].what == "fill") {
      EXPECT_EQ(canvas.calls[0].source[0], 0x00ABCDEF);  // the renderer's background colour
    }
  }
}

TEST(DrawCommands, WindowFillReadsBackgroundColorAsBgr) {
  auto doc = ParsedDocument(
      u"<r method='drawwindow' src-id='b.png' border-rect='1,1,1,1' background-color='12ff0000'/>");
  doc->Root()->SetRect(attr::kRect, 0, 0, 10, 10);
  RecordingCanvas canvas;
  Paint(canvas, doc.Get());
  // The border pieces are recorded as well, so the fill is looked up by its kind and not by its
  // position.
  auto fill = std::find_if(canvas.calls.begin(), canvas.calls.end(), [](auto& c) { return c.what == "fill"; });
  ASSERT_NE(fill, canvas.calls.end());
  EXPECT_EQ(fill->destination, (std::vector<LONG>{1, 1, 9, 9}));
  EXPECT_EQ(fill->source[0], 0xff0000);  // cut to 24 bits: blue as a GDI colour
}

TEST(DrawCommands, TilesRepeatTheCentreAcrossTheBox) {
  auto doc = ParsedDocument(
      u"<r method='drawtile' src-id='b.png' src-rect='0,0,12,12' border-rect='2,2,2,2'/>");
  doc->Root()->SetRect(attr::kRect, 0, 0, 30, 14);
  RecordingCanvas canvas;
  Paint(canvas, doc.Get());
  std::vector<std::vector<LONG>> tiles;
  // Taking the borders of 2 off the 12 x 12 source leaves 2,2,10,10, and only the centre tiles use
  // that source. The filter drops the border pieces from the list.
  for (const auto& c : canvas.calls)
    if (c.source == std::vector<LONG>{2, 2, 10, 10}) tiles.push_back(c.destination);
  // 8-pixel centre plus one: tiles of 9 from x 2 while x < 28; rows end at the bottom + 1.
  EXPECT_EQ(tiles, (std::vector<std::vector<LONG>>{{2, 2, 11, 11}, {11, 2, 20, 11}, {20, 2, 29, 11},
                                                   {2, 11, 11, 13}, {11, 11, 20, 13}, {20, 11, 29, 13}}));
}

TEST(DrawCommands, StringFormatsAndFontTexts) {
  auto doc = ParsedDocument(
      u"<r><a method='drawstring' text='A' font-id='Sans,9,,B'/>"
      u"<b method='drawstring' text='B' word-break='true' prefix='true'/>"
      u"<c method='drawstring' text='C' end-ellipsis='false' font-id='Sans,9'/>"
      u"<d method='drawstring' text='' font-id='Sans,9,,'/></r>");
  for (size_t i = 0; i < 4; ++i) At(doc.Get(), {i})->SetRect(attr::kRect, 0, 0, 50, 20);
  RecordingCanvas canvas;
  canvas.scale = 1.25f;
  Paint(canvas, doc.Get());
  ASSERT_EQ(canvas.calls.size(), 2u);  // "Sans,9" is no font text; an empty text draws nothing
  // This is the format when no attribute changes it: one line, centred vertically, cut with an
  // ellipsis, and ampersands shown as they are.
  EXPECT_EQ(canvas.calls[0].format, UINT(DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX));
  // Word breaking drops the single line, the centring and the ellipsis together, and prefix='true'
  // removes DT_NOPREFIX, so one flag is left.
  EXPECT_EQ(canvas.calls[1].format, UINT(DT_WORDBREAK));
  const FontSpec& bold = canvas.fonts.at(u"Sans,9,,B");
  EXPECT_EQ(bold.face, u"Sans");
  EXPECT_FLOAT_EQ(bold.size, -15.0f);  // 9 points are 12 pixels at 96 DPI, 15 at 120
  // The colour field between the commas is empty, so the font takes the canvas's default text
  // colour.
  EXPECT_EQ(bold.color, 0xFF112233u);
  EXPECT_EQ(bold.style, 1u);
  EXPECT_TRUE(canvas.fonts.count(u""));  // the default font of an empty font text
}

TEST(DrawCommands, FontTextForms) {
  auto font = ParseFontText(u"Meiryo UI,10.50,0x80FF0000,BIUSD", 2.0f, 7);
  ASSERT_TRUE(font);
  // A point is 1/72 inch, so 10.5 x 96 / 72 = 14 pixels, doubled to 28. The minus sign asks GDI
  // for a character height instead of a cell height.
  EXPECT_FLOAT_EQ(font->size, -28.0f);  // 10.5 points at twice 96 DPI
  // Sizes are points, scaled by the screen: the character height of a 9-point text.
  const struct {
    // The face may be empty in these texts, and an empty size or a size of 0 both give 0 rather
    // than an error.
    const char16_t* text;
    float scale;
    float size;
  } sizes[] = {{u",9,,", 1.0f, -12.0f}, {u",9,,", 1.5f, -18.0f}, {u",9,,D", 1.25f, -15.0f}, {u",,,D", 2.0f, 0.0f},
               {u",0,,", 1.0f, 0.0f}};
  for (const auto& c : sizes) {
    auto parsed = ParseFontText(c.text, c.scale, 0);
    ASSERT_TRUE(parsed) << Narrow(c.text);
    EXPECT_FLOAT_EQ(parsed->size, c.size) << Narrow(c.text) << " at " << c.scale;
  }
  EXPECT_EQ(font->color, 0x80FF0000u);
  // The five style letters set five separate bits, 0x000F and 0x1000 together.
  EXPECT_EQ(font->style, 0x100Fu);
  // Each text breaks one rule: too few fields, letters after the number, a colour without 0x, 0x
  // without digits, and a fifth field.
  for (const char16_t* bad : {u"Sans,9", u"Sans,9pt,,", u"Sans,9,ff,", u"Sans,9,0x,", u"a,1,,B,extra"})
    EXPECT_FALSE(ParseFontText(bad, 1, 0)) << Narrow(bad);
  // The corner and the size are scaled separately and cut to whole numbers. Here the corner 1.5
  // becomes 1 and the width 1.5 becomes 1, so the right edge is 2; scaling the edge itself would
  // have given 3.
  EXPECT_EQ(Four(ScaleRect({1, 1, 2, 2}, 1.5f)), (std::vector<LONG>{1, 1, 2, 2}));
  EXPECT_EQ(Four(ScaleRect({2, 2, 12, 12}, 1.5f)), (std::vector<LONG>{3, 3, 18, 18}));
  EXPECT_EQ(Code(u"overlay-id"), 0x27);
  EXPECT_EQ(Code(u"background-color"), 0x305);
  EXPECT_EQ(Code(u"end-ellipsis"), 0x30b);
  EXPECT_EQ(Code(u"glow-color"), 0x307);
}

// Knows the surface it draws on, as the renderer's targets do.
class BoundedCanvas final : public DrawCommandCanvas {
 public:
  // All pieces are counted but only the first eight rectangles are kept, so a walk over far too
  // many tiles shows in the count without filling memory.
  size_t pieces = 0;
  std::vector<RECT> drawn;
  float ScaleFactor() const override { return 1.0f; }
  int ScaleByDpi(int length) const override { return length; }
  uint32_t DefaultTextColor() const override { return 0; }
  COLORREF BackgroundColor() const override { return 0; }
  std::optional<CanvasImage> FindImage(const std::u16string&) override {
    // The token just has to be some pointer, since the drawing calls of this canvas never read it.
    return CanvasImage{32, 32, this};
  }
  void DrawImage(const CanvasImage&, const RECT& d, const RECT&) override {
    ++pieces;
    if (drawn.size() < 8) drawn.push_back(d);
  }
  // Icons go through the same counter, so "pieces" covers both kinds of image call.
  void DrawIcon(const CanvasImage& image, const RECT& d, const RECT& s) override { DrawImage(image, d, s); }
  void FillSolid(const RECT&, COLORREF) override {}
  bool HasFont(const std::u16string&) override { return true; }
  bool CreateFont(const std::u16string&, const FontSpec&) override { return true; }
  void DrawString(const std::u16string&, const std::u16string&, const RECT&, UINT, const GlowRequest&) override {}
  // These bounds are what lets the tile walk skip everything outside 20 x 10.
  std::optional<RECT> SurfaceBounds() const override { return RECT{0, 0, 20, 10}; }
};

TEST(DrawCommands, TilesAreWalkedOnlyOverTheSurface) {
  // One-pixel tiles over a huge box: only the tiles that meet the 20 x 10 surface are drawn,
  // still on the grid that starts at the box's corner.
  auto doc = ParsedDocument(
      u"<r method='drawtile' src-id='t.png' src-rect='0,0,1,1' border-rect='0,0,0,0'"
      u" rect='-1000001,-1000000,2000000000,2000000000'/>");
  BoundedCanvas canvas;
  DrawElement(canvas, doc->Root(), nullptr);
  // The grid starts at an odd x and moves by 2, so the tiles that touch the surface begin at -1,
  // 1, up to 19, which makes 11. In y it starts at an even number, giving 0, 2, 4, 6 and 8, which
  // makes 5.
  EXPECT_EQ(canvas.pieces, 11u * 5u);  // tiles of 2 x 2 (source plus one), the first at x -1
  ASSERT_FALSE(canvas.drawn.empty());
  EXPECT_EQ(Four(canvas.drawn[0]), (std::vector<LONG>{-1, 0, 1, 2}));

  // An empty source draws no tile at all.
  doc->Root()->SetText(Code(u"src-rect"), u"5,5,5,5");
  // Only the counter is cleared; "drawn" still holds the rectangles of the first pass.
  canvas.pieces = 0;
  DrawElement(canvas, doc->Root(), nullptr);
  EXPECT_EQ(canvas.pieces, 0u);
}

// The undefined-behaviour sanitizer of the test build stops the run at a signed overflow of an
// edge, a width or a scaled coordinate, which is what goes wrong here; what is drawn stays on
// the surface.
TEST(DrawCommands, RectanglesAtTheEndsOfTheIntRangeDrawWithoutOverflow) {
  for (const char16_t* method : {u"drawbox", u"drawimage", u"drawtile", u"drawwindow"}) {
    auto doc = ParsedDocument(u"<r src-id='x.png' rect='-2147483648,-2147483648,2147483647,2147483647'"
                              u" src-rect='-2147483648,0,2147483647,10' border-rect='2147483647,2147483647,"
                              u"-2147483648,-2147483648'/>");
    // The method is set afterwards, so all four commands run on exactly the same extreme
    // rectangles.
    doc->Root()->SetText(attr::kMethod, method);
    BoundedCanvas canvas;
    DrawElement(canvas, doc->Root(), nullptr);
    // An overflow that slipped through would tend to show as a rectangle turned inside out. Only
    // the first eight pieces are kept, so only those are looked at.
    for (const RECT& d : canvas.drawn) {
      EXPECT_LE(d.left, d.right) << tw::Utf16ToUtf8(method);
      EXPECT_LE(d.top, d.bottom) << tw::Utf16ToUtf8(method);
    }
    // The second pass doubles coordinates that already sit at the ends of the range. It has no
    // expectations of its own: it must simply finish, with the sanitizer watching the arithmetic.
    RecordingCanvas scaled;
    scaled.scale = 2.0f;
    DrawElement(scaled, doc->Root(), nullptr);
  }
}

}  // namespace
