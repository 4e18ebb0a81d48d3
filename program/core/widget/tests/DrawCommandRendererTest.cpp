/*
 * Paints small XML documents through the renderer into a 180 x 90 image in memory and checks
 * pixels, item attributes, result codes and fired events. A document comes in through SetDocument,
 * which also lays it out, or is built by the Add calls after Reset; a root element can also go
 * straight to Render. Painting uses the "rect" attribute of each item, so a layout or explicit
 * rectangles must come first. The screen DPI is one shared object, which the fixture puts back
 * before and after each test.
 */
#include "DrawCommandRenderer.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "AttributeTable.h"
#include "FontObject.h"
#include "RendererTestSupport.h"
#include "WidgetTestSupport.h"
#include "core_library/ImageObject.h"
#include "core_library/ScreenDpi.h"
#include "platform/testing/GdiTesting.h"
#include "core_library/testing/TestImageFiles.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

// The members follow the byte order of a 32-bit bitmap pixel in memory, so four bytes can be
// copied straight in; reordering them would swap channels in every check.
struct Bgra {
  BYTE b, g, r, a;
};

class DrawCommandRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ScreenDpi::Instance() = ScreenDpi{};
    surface_ = CachedImage::Create(u"surface", boost::posix_time::ptime(boost::posix_time::max_date_time));
    // The pixels must exist before the renderer is bound to them below. They start with alpha 0,
    // which is how the tests recognise a pixel that nothing has painted.
    surface_->Image().Create(kWidth, kHeight);
    renderer_ = CreateDrawCommandRenderer(services_.graphics.Get());
    ASSERT_EQ(renderer_->InitImageTarget(surface_.Get(), RECT{0, 0, kWidth, kHeight}), S_OK);
  }
  void TearDown() override {
    // The renderer goes first, while the surface and the services it was given are still alive.
    renderer_.Reset();
    ScreenDpi::Instance() = ScreenDpi{};
  }

  ComPtr<YzIXmlDocument> Document(const char16_t* text) {
    // Detach gives up the reference and Adopt takes it over without adding one, so the count stays
    // balanced while the pointer changes to the interface type.
    ComPtr<YzIXmlDocument> document = ComPtr<YzIXmlDocument>::Adopt(ParsedDocument(text).Detach());
    return document;
  }
  // The returned pointer holds no reference, because the smart pointer inside releases its own on
  // return. The caller must keep the document alive while using the element.
  XmlElement* Find(YzIXmlDocument* document, const char16_t* id) {
    ComPtr<YzIXmlElement> e;
    document->FindElementById(id, e.Put());
    return XmlElement::FromInterface(e.Get());
  }
  Bgra Pixel(int x, int y) const {
    Bgra p{};
    // Rows are stepped by the stride, which need not equal width times 4. Nothing checks the
    // range: x must stay below 180 and y below 90.
    std::memcpy(&p, surface_->Image().bits + y * surface_->Image().stride + x * 4, 4);
    return p;
  }
  static std::vector<LONG> Four(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
  static RECT RectOf(XmlElement* e) {
    RECT r{};
    e->GetOwnRect(attr::kRect, &r, -1, -1, -1, -1);
    return r;
  }

  static constexpr int kWidth = 180, kHeight = 90;
  tw::testing::ScopedTempDir dir_;
  RendererServices services_;
  ComPtr<CachedImage> surface_;
  ComPtr<DrawCommandRenderer> renderer_;
};

TEST_F(DrawCommandRendererTest, BackgroundFillTakesTheStoredBytesInTheTargetsOrder) {
  // The targets read the stored alpha, blue, green, red as alpha, red, green, blue: the given
  // blue lands in the red channel and the given red in the blue one, as the skins expect.
  auto document = Document(u"<layout weight='1,1'/>");
  // The one-element array is a short way to get the address of a RECT. It dies at the end of the
  // statement, so the renderer has to copy the values.
  ASSERT_EQ(renderer_->SetDocument(document.Get(), std::array<RECT, 1>{RECT{0, 0, 40, 20}}.data()), S_OK);
  renderer_->SetBackgroundColor(0xFF3366CC);
  EXPECT_EQ(renderer_->Render(nullptr), S_OK);
  const Bgra inside = Pixel(10, 10);
  // Of 0xFF3366CC the given red 0x33 ends up in the blue byte and the given blue 0xCC in the red
  // byte; green and alpha keep their places.
  EXPECT_EQ((std::vector<int>{inside.b, inside.g, inside.r, inside.a}), (std::vector<int>{0x33, 0x66, 0xCC, 0xFF}));
  // Only the root's rectangle is filled.
  const Bgra outside = Pixel(50, 10);
  EXPECT_EQ(outside.a, 0);

  // A translucent colour replaces the pixels (no blending) and is stored premultiplied.
  renderer_->SetBackgroundColor(0x80FF0000);
  renderer_->Render(nullptr);
  const Bgra half = Pixel(10, 10);
  // Full red times alpha 0x80 gives 0x80, which lands in the blue byte. Blending over the opaque
  // fill from before would have left alpha at 0xFF instead of 0x80.
  EXPECT_EQ((std::vector<int>{half.b, half.g, half.r, half.a}), (std::vector<int>{0x80, 0, 0, 0x80}));
}

TEST_F(DrawCommandRendererTest, WithoutADocumentNothingIsAddedMeasuredOrDrawn) {
  const RECT r{0, 0, 10, 10};
  SIZE size{};
  ComPtr<YzIFontObject> font;
  ASSERT_EQ(services_.graphics->CreateFont(u"Sans", 12, 0xFF000000, 0, font.Put()), S_OK);
  // The font and the rectangle are valid, so E_FAIL comes from the missing document and not from
  // the arguments.
  EXPECT_EQ(renderer_->AddString(font.Get(), u"x", &r), E_FAIL);
  EXPECT_EQ(renderer_->GetMaximumSize(&size), E_FAIL);
  EXPECT_EQ(renderer_->GetContentSize(&size), E_FAIL);
  EXPECT_EQ(renderer_->GetPreferredSize(&size), E_FAIL);
  EXPECT_EQ(renderer_->Layout(), E_FAIL);
  renderer_->SetBackgroundColor(0xFFFFFFFF);
  // Painting without a document counts as success, yet not even the background colour set above
  // may reach the surface.
  EXPECT_EQ(renderer_->Render(nullptr), S_OK);
  EXPECT_EQ(Pixel(0, 0).a, 0);

  auto document = Document(u"<layout/>");
  EXPECT_EQ(renderer_->SetDocument(document.Get(), nullptr), E_INVALIDARG);
  EXPECT_EQ(renderer_->SetDocument(nullptr, &r), E_INVALIDARG);
  ComPtr<YzIXmlDocument> held;
  // The two rejected calls must not leave half a document behind: asking for it succeeds and hands
  // back null.
  EXPECT_EQ(renderer_->GetDocument(held.Put()), S_OK);
  EXPECT_FALSE(held);
  EXPECT_EQ(renderer_->GetDocument(nullptr), E_POINTER);
}

TEST_F(DrawCommandRendererTest, ResetMakesAnEmptyRootAndAddedItemsAreLaidOutAsChildren) {
  tw::testing::ScopedTestFont testFont;
  ASSERT_EQ(renderer_->Reset(), S_OK);
  ComPtr<YzIXmlDocument> document;
  ASSERT_EQ(renderer_->GetDocument(document.Put()), S_OK);
  // The temporary smart pointer ends with this statement; from then on the raw pointer relies on
  // the reference held by "document".
  XmlElement* root = XmlElement::FromInterface(ComPtr<YzIXmlElement>(Find(document.Get(), u"root")).Get());
  ASSERT_TRUE(root);
  EXPECT_EQ(Own(root, attr::kTagName), u"layout");
  SIZE size{};
  EXPECT_EQ(renderer_->GetMaximumSize(&size), S_OK);
  // A root without limits of its own reports 10000 in each direction.
  EXPECT_EQ(size.cx, 10000);
  EXPECT_EQ(size.cy, 10000);

  ComPtr<YzIFontObject> font;
  ASSERT_EQ(services_.graphics->CreateFont(u"Sans", 12, 0xFF000000, kYzFontBold, font.Put()), S_OK);
  const RECT where{1, 2, 30, 14};
  ASSERT_EQ(renderer_->AddString(font.Get(), u"Go", &where), S_OK);
  ComPtr<YzIImageObject> image;
  const std::string png = dir_.path() + "/dot.png";
  WritePng(png, 4, 4, 0xFF20A040);
  ASSERT_EQ(services_.graphics->LoadImage(tw::Utf8ToUtf16(png).c_str(), 60, image.Put()), S_OK);
  const RECT destination{0, 0, 8, 8}, source{0, 0, 4, 4}, border{1, 1, 1, 1};
  ASSERT_EQ(renderer_->AddBox(image.Get(), &destination, &source, &border), S_OK);
  // A font is passed where an image is expected. The wrong kind of object gives E_FAIL, while a
  // null destination gives E_INVALIDARG.
  UnknownPtr notAnImage(static_cast<IUnknown*>(font.Get()));
  EXPECT_EQ(renderer_->AddImage(notAnImage.Get(), &destination, &source), E_FAIL);
  EXPECT_EQ(renderer_->AddImage(image.Get(), nullptr, &source), E_INVALIDARG);

  // Only the string and the box were added; the two refused AddImage calls must leave no item
  // behind.
  ASSERT_EQ(root->Children().size(), 2u);
  XmlElement* text = root->Children()[0];
  XmlElement* box = root->Children()[1];
  // The item refers to its font by this key, under both "font-id" and "src-id", and not by a
  // pointer.
  const std::u16string key = static_cast<FontObject*>(font.Get())->GetKey();
  EXPECT_EQ(Own(text, attr::kTagName), u"item");
  EXPECT_EQ(Own(text, attr::kMethod), u"drawstring");
  EXPECT_EQ(Own(text, attr::kFontId), key);
  EXPECT_EQ(Own(text, attr::kSrcId), key);
  EXPECT_EQ(Own(text, attr::kText), u"Go");
  // A string keeps the rectangle it was given in "src-rect" and waits for a layout, whereas the
  // box below has its destination in "rect" at once.
  EXPECT_EQ(Own(text, Code(u"src-rect")), u"1,2,30,14");
  EXPECT_EQ(Own(text, attr::kRect), u"<absent>");  // the next layout places it
  EXPECT_EQ(Own(text, attr::kId).size(), 38u);     // a braced GUID
  EXPECT_EQ(Own(box, attr::kMethod), u"drawbox");
  EXPECT_EQ(Own(box, attr::kSrcId), tw::Utf8ToUtf16(png));
  EXPECT_EQ(Own(box, Code(u"border-rect")), u"1,1,1,1");
  EXPECT_EQ(Own(box, attr::kRect), u"0,0,8,8");

  // The string's font was entered under its key, so the layout measures with that very font.
  RECT measured{};
  ASSERT_EQ(renderer_->MeasureText(font.Get(), u"Go", false, &measured), S_OK);
  EXPECT_GT(measured.right, 1);
  EXPECT_GT(measured.bottom, 1);
  EXPECT_EQ(renderer_->MeasureText(font.Get(), u"Go", false, nullptr), E_POINTER);
  // SetRect only stores the new area. The string has no "rect" until the Layout call that follows.
  ASSERT_EQ(renderer_->SetRect(std::array<RECT, 1>{RECT{0, 0, 100, 40}}.data()), S_OK);
  ASSERT_EQ(renderer_->Layout(), S_OK);
  const RECT placed = RectOf(text);
  // The layout may give the text more room than it measures, but never less; a layout that
  // measured with a smaller font could fall short here.
  EXPECT_GE(placed.right - placed.left, measured.right);
  EXPECT_GE(placed.bottom - placed.top, measured.bottom);
}

TEST_F(DrawCommandRendererTest, SizeQueriesReadTheRootsRectMarginsAndDefaultSize) {
  auto document = Document(u"<layout weight='1,1' margin-rect='1,2,3,4'/>");
  ASSERT_EQ(renderer_->SetDocument(document.Get(), std::array<RECT, 1>{RECT{0, 0, 54, 26}}.data()), S_OK);
  SIZE size{};
  ASSERT_EQ(renderer_->GetContentSize(&size), S_OK);
  // The layout takes the margins off the area, 54 - 1 - 3 = 50 and 26 - 2 - 4 = 20, and the
  // content size adds them back. Without a default size, the preferred width is this same 54.
  EXPECT_EQ(size.cx, 50 + 1 + 3);
  EXPECT_EQ(size.cy, 20 + 2 + 4);
  ASSERT_EQ(renderer_->GetPreferredSize(&size), S_OK);
  EXPECT_EQ(size.cx, 54);
  // The lambda fetches the root within one expression. Its smart pointer is released at the end of
  // the statement, and the document keeps the element alive.
  XmlElement* root = XmlElement::FromInterface(ComPtr<YzIXmlElement>([&] {
                                                 ComPtr<YzIXmlElement> r;
                                                 document->GetRoot(r.Put());
                                                 return r;
                                               }()).Get());
  root->SetRect(Code(u"def-size"), 0, 0, 70, 30);
  // Once "def-size" is set it wins over the content size: the answer is its width and height, 70 -
  // 0 and 30 - 0.
  ASSERT_EQ(renderer_->GetPreferredSize(&size), S_OK);
  EXPECT_EQ(size.cx, 70);
  EXPECT_EQ(size.cy, 30);

  // Numbers at the ends of the int range give the nearest size that fits.
  root->SetRect(Code(u"def-size"), INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  ASSERT_EQ(renderer_->GetPreferredSize(&size), S_OK);
  // The true width is 2147483647 + 2147483648 = 4294967295, which does not fit in an int and is
  // held at the largest one.
  EXPECT_EQ(size.cx, INT32_MAX);
  root->SetRect(attr::kRect, INT32_MIN, 0, INT32_MAX, 0);
  // The height is 0 plus two margins of -2147483648, together -4294967296. Plain 32-bit arithmetic
  // would wrap that to 0, so the sum must be held at the lower limit; the width, 4294967295 + 5,
  // is held at the upper one.
  root->SetRect(attr::kMarginRect, 0, INT32_MIN, 5, INT32_MIN);
  ASSERT_EQ(renderer_->GetContentSize(&size), S_OK);
  EXPECT_EQ(size.cx, INT32_MAX);
  EXPECT_EQ(size.cy, INT32_MIN);
}

TEST_F(DrawCommandRendererTest, LayoutNeedsWidgetServiceAndPostsOnSizeOnlyForSizeChanges) {
  auto document = Document(
      u"<layout box-orient='horizontal' weight='1,1'><a id='a' size='30,-1' weight='0,1' onSize='A.Resized'/>"
      u"<b id='b' weight='1,1'/></layout>");
  ASSERT_EQ(renderer_->SetDocument(document.Get(), std::array<RECT, 1>{RECT{10, 10, 110, 30}}.data()), S_OK);
  // The rectangles are relative to 0,0 whatever the render rectangle's own corner.
  EXPECT_EQ(Four(RectOf(Find(document.Get(), u"a"))), (std::vector<LONG>{0, 0, 30, 20}));
  // The area 10,10,110,30 is 100 x 20. The first child takes its fixed width of 30 and the full
  // height of 20, and the event carries that new size as text. The second child names no onSize
  // handler, so one event is all there is.
  EXPECT_EQ(services_.events.fired,
            (std::vector<FiredEvent>{{u"A.Resized", u"RenderTarget", u"a", u"30,20", false, false}}));

  services_.events.fired.clear();
  // The same area gives the same rectangles, so a repeated layout must stay silent.
  ASSERT_EQ(renderer_->Layout(), S_OK);
  EXPECT_TRUE(services_.events.fired.empty());

  services_.SetWidgetServicePresent(false);
  // The new area is 40 high, but the failed layout may not touch anything: the child keeps its
  // height of 20 and no event is fired.
  renderer_->SetRect(std::array<RECT, 1>{RECT{0, 0, 100, 40}}.data());
  EXPECT_EQ(renderer_->Layout(), E_FAIL);
  EXPECT_EQ(Four(RectOf(Find(document.Get(), u"a"))), (std::vector<LONG>{0, 0, 30, 20}));
  EXPECT_TRUE(services_.events.fired.empty());
}

TEST_F(DrawCommandRendererTest, TilesOfAHugeBoxCoverTheSurfaceOnly) {
  // One-pixel tiles over a box far larger than the surface: the paint ends, and every pixel of
  // the surface shows the tile, even from a renderer that has lost its target.
  const std::string file = dir_.path() + "/tile.png";
  WritePng(file, 2, 2, 0xFF20A040);
  auto document = Document(tw::Utf8ToUtf16(
      "<layout rect='0,0,180,90'><t method='drawtile' src-id='" + file +
      "' src-rect='0,0,1,1' rect='-2147483648,-2147483648,2147483647,2147483647'/></layout>").c_str());
  ComPtr<YzIXmlElement> root;
  document->GetRoot(root.Put());
  // Render is given the root directly, without SetDocument, so no layout runs and the rectangles
  // written in the XML are used as they stand.
  ASSERT_EQ(renderer_->Render(root.Get()), S_OK);
  for (auto [x, y] : {std::pair{0, 0}, std::pair{179, 89}, std::pair{90, 45}}) {
    Bgra p = Pixel(x, y);
    // Image pixels keep their channels: 0xFF20A040 comes back with red 0x20 and blue 0x40, unlike
    // a background fill, where the two trade places.
    EXPECT_EQ((std::vector<int>{p.b, p.g, p.r, p.a}), (std::vector<int>{0x40, 0xA0, 0x20, 0xFF}));
  }
  // Binding to a null device context fails. The paint after it must still come to an end on the
  // same huge box, although there is no surface left to draw on.
  ASSERT_EQ(renderer_->InitDcTarget(nullptr, RECT{}), E_FAIL);
  EXPECT_EQ(renderer_->Render(root.Get()), S_OK);
}

TEST_F(DrawCommandRendererTest, ImagesComeFromResolvedFilesOrFromTheResourceServicesBytes) {
  const std::string file = dir_.path() + "/skin/dot.png", bytes = dir_.path() + "/bytes.png";
  std::filesystem::create_directories(dir_.path() + "/skin");
  WritePng(file, 4, 4, 0xFFF0C020);
  WritePng(bytes, 4, 4, 0xFF2040E0);
  services_.SetResourcesPresent(true);
  services_.resources.paths[u"skin://dot"] = tw::Utf8ToUtf16(file);
  std::ifstream in(bytes, std::ios::binary);
  // The service hands out the encoded file content, not a path. The stream is opened as binary
  // because text mode may alter bytes on some platforms.
  services_.resources.images[u"widget://generated"] = std::string(std::istreambuf_iterator<char>(in), {});
  auto document = Document(
      u"<layout rect='0,0,30,10'><a method='drawimage' src-id='skin://dot' rect='0,0,10,10'/>"
      u"<b method='drawimage' src-id='widget://generated' rect='10,0,20,10'/>"
      u"<c method='drawimage' src-id='widget://missing' rect='20,0,30,10'/></layout>");
  // A white ground makes the missing image visible as a result: its place must stay white, and
  // Render still reports success.
  renderer_->SetBackgroundColor(0xFFFFFFFF);
  ComPtr<YzIXmlElement> root;
  document->GetRoot(root.Put());
  ASSERT_EQ(renderer_->Render(root.Get()), S_OK);
  auto bgr = [&](int x, int y) {
    Bgra p = Pixel(x, y);
    return std::vector<int>{p.b, p.g, p.r};
  };
  EXPECT_EQ(bgr(5, 5), (std::vector<int>{0x20, 0xC0, 0xF0}));
  EXPECT_EQ(bgr(15, 5), (std::vector<int>{0xE0, 0x40, 0x20}));
  EXPECT_EQ(bgr(25, 5), (std::vector<int>{0xFF, 0xFF, 0xFF}));
  // The file is cached by its resolved path, the bytes under their address.
  EXPECT_TRUE(services_.graphics->FindCachedImage(tw::Utf8ToUtf16(file)));
  EXPECT_TRUE(services_.graphics->FindCachedImage(u"widget://generated"));
}

TEST_F(DrawCommandRendererTest, TextWithoutAFontTextTakesTheDefaultColourUnswapped) {
  tw::testing::ScopedTestFont testFont;
  auto document = Document(
      u"<layout rect='0,0,120,40'><t method='drawstring' text='MMMM' rect='0,0,120,40'/></layout>");
  renderer_->SetBackgroundColor(0xFFFFFFFF);
  renderer_->SetTextColor(0xFF2080C0);  // unlike fills, text shows red 0x20, green 0x80, blue 0xC0
  ComPtr<YzIXmlElement> root;
  document->GetRoot(root.Put());
  ASSERT_EQ(renderer_->Render(root.Get()), S_OK);
  // The edges of glyphs are mixed with the background, so no single position is certain to hold
  // the pure text colour. The loop counts exact matches over the whole area, and separately those
  // with red and blue exchanged.
  int exact = 0, swapped = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 120; ++x) {
      const Bgra p = Pixel(x, y);
      exact += p.r == 0x20 && p.g == 0x80 && p.b == 0xC0;
      swapped += p.r == 0xC0 && p.g == 0x80 && p.b == 0x20;
    }
  }
  EXPECT_GT(exact, 0);
  EXPECT_EQ(swapped, 0);
  EXPECT_EQ(renderer_->SetThemeBackground(1, nullptr, std::array<RECT, 1>{}.data()), E_INVALIDARG);
}

// A small document laid out at 144 DPI and painted: a nine-part window frame whose centre is
// filled, texts in the bundled font, and a clipping frame whose child pokes one pixel out (so
// it is culled, not cut) while that child's own child is still drawn.
TEST_F(DrawCommandRendererTest, PaintsALaidOutDocumentAt144DpiLikeTheGoldenImage) {
  tw::testing::ScopedTestFont testFont;
  // The renderer already exists at this point and must still report 144 / 96 = 1.5. The override
  // has to come before SetDocument, because the layout scales the frame's height from 30 to 45.
  SetScreenDpiOverride(144);
  const std::string frame = dir_.path() + "/frame.png", dot = dir_.path() + "/dot.png";
  WritePng(frame, 8, 8, 0xFF20A040);
  WritePng(dot, 4, 4, 0xFFF0C020);
  const std::u16string text =
      u"<layout id='root' box-orient='vertical' weight='1,1'>"
      u"<frame id='frame' method='drawwindow' clipping='true' src-id='" + tw::Utf8ToUtf16(frame) +
      u"' border-rect='2,2,2,2' background-color='ff0000' size='-1,30' weight='1,0' onSize='Frame.Resized'>"
      u"<inside id='inside' method='drawimage' src-id='" + tw::Utf8ToUtf16(dot) + u"'/>"
      u"<outside id='outside' method='drawimage' src-id='" + tw::Utf8ToUtf16(dot) + u"'>"
      u"<nested id='nested' method='drawimage' src-id='" + tw::Utf8ToUtf16(dot) + u"'/></outside>"
      u"</frame>"
      u"<caption id='caption' method='drawstring' text='Tarnwick' font-id='Sans,10,0xFF1020C0,B' weight='1,1'/>"
      u"</layout>";
  auto document = Document(text.c_str());
  renderer_->SetBackgroundColor(0xFF3366CC);
  ASSERT_EQ(renderer_->SetDocument(document.Get(), std::array<RECT, 1>{RECT{0, 0, kWidth, kHeight}}.data()), S_OK);
  EXPECT_FLOAT_EQ(renderer_->Factor(), 1.5f);
  EXPECT_EQ(Four(RectOf(Find(document.Get(), u"frame"))), (std::vector<LONG>{0, 0, kWidth, 45}));
  // The caption takes what the frame leaves: 90 - 45 = 45 rows, from 45 down to 90.
  EXPECT_EQ(Four(RectOf(Find(document.Get(), u"caption"))), (std::vector<LONG>{0, 45, kWidth, kHeight}));
  EXPECT_EQ(services_.events.fired,
            (std::vector<FiredEvent>{{u"Frame.Resized", u"RenderTarget", u"frame", u"180,45", false, false}}));

  // Placed by hand after the layout: the paint draws at whatever "rect" holds.
  Find(document.Get(), u"inside")->SetRect(attr::kRect, 10, 10, 30, 30);
  // The frame ends at x = 180, so a right edge of 181 is one pixel too far, while the nested
  // rectangle ends at 170 and lies inside.
  Find(document.Get(), u"outside")->SetRect(attr::kRect, 150, 10, 181, 30);
  Find(document.Get(), u"nested")->SetRect(attr::kRect, 160, 15, 170, 25);
  EXPECT_EQ(renderer_->Render(nullptr), S_OK);

  auto bgr = [&](int x, int y) {
    Bgra p = Pixel(x, y);
    return std::vector<int>{p.b, p.g, p.r};
  };
  EXPECT_EQ(bgr(0, 0), (std::vector<int>{0x40, 0xA0, 0x20}));     // frame border from the image
  EXPECT_EQ(bgr(90, 40), (std::vector<int>{0xFF, 0, 0}));          // "ff0000" fills blue
  EXPECT_EQ(bgr(20, 20), (std::vector<int>{0x20, 0xC0, 0xF0}));    // inside the clip
  EXPECT_EQ(bgr(152, 12), (std::vector<int>{0xFF, 0, 0}));         // culled whole, not cut
  EXPECT_EQ(bgr(165, 20), (std::vector<int>{0x20, 0xC0, 0xF0}));   // its child still drawn
  EXPECT_EQ(bgr(1, 88), (std::vector<int>{0x33, 0x66, 0xCC}));     // background, red and blue swapped
  // Counts every pixel below the frame that differs from the background, blended glyph edges
  // included. The low threshold only proves that text was drawn; the golden image settles its
  // exact look.
  int textPixels = 0;
  for (int y = 45; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) textPixels += bgr(x, y) != std::vector<int>{0x33, 0x66, 0xCC};
  EXPECT_GT(textPixels, 50);

  const std::string golden = std::string(CORE_WIDGET_TEST_DATA) + "/renderer-144dpi.png";
  const bool regenerate = std::getenv("TARNWICK_REGENERATE_GOLDEN") != nullptr;
  // A requested regeneration writes the image and ends without a failure. If the image is simply
  // missing, it is written too, but the test fails, so a new reference cannot pass unseen.
  if (regenerate || !std::filesystem::exists(golden)) {
    ASSERT_TRUE(tw::testing::SaveBitmapPng(surface_->Image().image, golden));
    if (!regenerate) ADD_FAILURE() << "wrote the missing golden image " << golden << "; look at it and run again";
    return;
  }
  DibImage expected;
  ASSERT_EQ(expected.LoadFileDirect(tw::Utf8ToUtf16(golden).c_str()), S_OK);
  ASSERT_EQ(expected.width, kWidth);
  // Both sizes must match before the loop, since it reads the two images at the same coordinates.
  ASSERT_EQ(expected.height, kHeight);
  int differing = 0;
  std::string first;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const BYTE* e = expected.bits + y * expected.stride + x * 4;
      // Only blue, green and red are compared; a difference in alpha alone goes unnoticed.
      if (std::vector<int>{e[0], e[1], e[2]} != bgr(x, y)) {
        // The count is tested before it is raised, so the position is stored for the first
        // difference only while the counting goes on.
        if (!differing++) first = std::to_string(x) + "," + std::to_string(y);
      }
    }
  }
  EXPECT_EQ(differing, 0) << "first differing pixel at " << first;
}

}  // namespace
