// The FreeType renderer behind ExtTextOutW, on 32-bit DIB sections in this process: what it
// draws itself, what it leaves to the system (whose pixels then come out exactly as without
// the hook), and its caches.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FontSource.h"
#include "RenderSettings.h"
#include "TextRenderer.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/root.h"
#include "platform/testing/ChildProcess.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;
using tw::testing::ChildProcess;

constexpr int kWidth = 240, kHeight = 48;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// A top-down 32-bit surface with a memory DC and a font, white, black text, no background.
class Surface {
 public:
  explicit Surface(LONG height = -16, LONG weight = FW_NORMAL, LONG escapement = 0) {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    pixels_ = static_cast<std::uint32_t*>(bits);
    oldBitmap_ = SelectObject(dc_, bitmap_);
    Fill(kWhite);
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfEscapement = escapement;
    std::memcpy(lf.lfFaceName, u"DejaVu Sans", 24);
    font_ = CreateFontIndirectW(&lf);
    oldFont_ = SelectObject(dc_, font_);
    SetTextColor(dc_, RGB(0, 0, 0));
    SetBkMode(dc_, TRANSPARENT);
  }
  ~Surface() {
    SelectObject(dc_, oldFont_);
    SelectObject(dc_, oldBitmap_);
    DeleteObject(font_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  void Fill(std::uint32_t pixel) { std::fill(pixels_, pixels_ + kWidth * kHeight, pixel); }
  HDC dc() const { return dc_; }
  std::uint32_t At(int x, int y) const { return pixels_[y * kWidth + x]; }
  std::vector<std::uint32_t> Pixels() const { return {pixels_, pixels_ + kWidth * kHeight}; }
  // Pixels that are not `background` in the columns [from, to).
  int Ink(int from = 0, int to = kWidth, std::uint32_t background = kWhite) const {
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = from; x < to; ++x) n += At(x, y) != background;
    return n;
  }
  // The sum of how far each pixel's green is from white: ink weighed by its coverage.
  long Darkness() const {
    long sum = 0;
    for (int i = 0; i < kWidth * kHeight; ++i) sum += 255 - ((pixels_[i] >> 8) & 0xFF);
    return sum;
  }
  bool SameColumns(const Surface& other, int from, int to) const {
    for (int y = 0; y < kHeight; ++y)
      for (int x = from; x < to; ++x)
        if (At(x, y) != other.At(x, y)) return false;
    return true;
  }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr, oldFont_ = nullptr;
  HFONT font_ = nullptr;
  std::uint32_t* pixels_ = nullptr;
};

void Draw(const Surface& s, const std::u16string& text, int x = 10, int y = 10, UINT options = 0, const RECT* rect = nullptr,
          const INT* dx = nullptr) {
  ASSERT_TRUE(ExtTextOutW(s.dc(), x, y, options, rect, text.c_str(), static_cast<UINT>(text.size()), dx));
}

// The renderer on with the settings of a user without settings files: the test font for every
// face, the default tuning.
class SupplementTextRenderer : public ::testing::Test {
 protected:
  void SetUp() override {
    tw::SetFontFileOverride(TestFont());
    const fs::path folder = fs::path(tw::PlatformRoot()) / "renderer-user";
    fs::create_directories(folder);
    supplement::TextSettings::Instance().ResetForFolder(tw::Utf8ToUtf16(folder.string()) + u"/");
  }
  void TearDown() override {
    Unhook();
    tw::SetFontFileOverride(std::string());
  }
  void Hook() {
    supplement::HookRender();
    hooked_ = true;
  }
  void Unhook() {
    if (hooked_) supplement::UnHookRender();
    hooked_ = false;
  }
  static std::string TestFont() { return SUPPLEMENT_TEST_FONT; }

 private:
  bool hooked_ = false;
};

TEST_F(SupplementTextRenderer, HookedTextIsDrawnByFreeTypeAndUnhookedByThePlatform) {
  Surface platform, renderer, again;
  Draw(platform, u"Hamburgefonts");
  Hook();
  Draw(renderer, u"Hamburgefonts");
  Unhook();
  Draw(again, u"Hamburgefonts");
  EXPECT_GT(renderer.Ink(), 200) << "the renderer drew the run";
  EXPECT_NE(renderer.Pixels(), platform.Pixels()) << "with its own glyphs";
  EXPECT_EQ(again.Pixels(), platform.Pixels()) << "and after the unhook the platform draws again";
  EXPECT_EQ(renderer.Ink(0, 10), 0) << "nothing left of the origin";
  EXPECT_EQ(supplement::TextRenderer::Instance().Counts().faces, 0u) << "the caches went with the renderer";
}

// What the renderer passes over, the system draws with the caller's arguments.
TEST_F(SupplementTextRenderer, RunsItCannotDrawAreTheSystems) {
  struct Case {
    const char* what;
    LONG escapement;
    UINT options;
    bool scaled;
    bool bitmapFont;
  };
  const Case cases[] = {
      {"a scaling world transform", 0, 0, true, false},
      {"options with the top bit", 0, 0x80000000u | ETO_CLIPPED, false, false},
      {"an escapement of 900", 900, 0, false, false},
      {"a face without font data", 0, 0, false, true},
  };
  const fs::path bdf = fs::path(tw::PlatformRoot()) / "bitmap.bdf";
  {
    // A bitmap font: the platform draws it, but it has no tables to give as font data.
    std::ofstream out(bdf);
    out << "STARTFONT 2.1\nFONT -test-bitmap-medium-r-normal--16-160-75-75-c-80-iso10646-1\nSIZE 16 75 75\n"
           "FONTBOUNDINGBOX 8 16 0 -4\nSTARTPROPERTIES 2\nFONT_ASCENT 12\nFONT_DESCENT 4\nENDPROPERTIES\nCHARS 1\n"
           "STARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 16 0 -4\nBITMAP\n";
    for (int row = 0; row < 16; ++row) out << (row % 2 ? "FF\n" : "81\n");
    out << "ENDCHAR\nENDFONT\n";
  }
  const RECT clip{0, 0, 60, 30};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tw::SetFontFileOverride(c.bitmapFont ? bdf.string() : TestFont());
    Surface platform(-16, FW_NORMAL, c.escapement), renderer(-16, FW_NORMAL, c.escapement);
    const XFORM twice{2, 0, 0, 1, 0, 0};
    for (const Surface* s : {&platform, &renderer}) {
      if (!c.scaled) continue;
      ASSERT_TRUE(SetGraphicsMode(s->dc(), GM_ADVANCED));
      ASSERT_TRUE(SetWorldTransform(s->dc(), &twice));
    }
    Draw(platform, u"AAAA", 10, 10, c.options, &clip);
    Hook();
    Draw(renderer, u"AAAA", 10, 10, c.options, &clip);
    Unhook();
    EXPECT_EQ(renderer.Pixels(), platform.Pixels());
    EXPECT_GT(platform.Ink(), 0) << "the system drew something to compare";
  }
}

TEST_F(SupplementTextRenderer, ATransparentRunKeepsWhatIsBehindItAndAnOpaqueOneFillsItsBox) {
  Hook();
  constexpr std::uint32_t kStripe = 0x3366CC;
  Surface transparent;
  transparent.Fill(kStripe);
  Draw(transparent, u"i   i");
  // Between the two letters the stripes survive; the letters themselves have ink.
  EXPECT_EQ(transparent.Ink(22, 30, kStripe), 0);
  EXPECT_GT(transparent.Ink(0, kWidth, kStripe), 10);

  Surface opaque;
  SetBkMode(opaque.dc(), OPAQUE);
  SetBkColor(opaque.dc(), RGB(255, 0, 0));
  Draw(opaque, u"i   i");
  EXPECT_EQ(opaque.At(25, 12), 0xFF0000u) << "the box has the background colour";
  EXPECT_EQ(opaque.At(5, 12), kWhite) << "left of the box nothing changed";

  Surface rectangle;
  SetBkColor(rectangle.dc(), RGB(0, 255, 0));
  const RECT area{100, 2, 200, 40};
  Draw(rectangle, u"i   i", 10, 10, ETO_OPAQUE, &area);
  EXPECT_EQ(rectangle.At(150, 30), 0x00FF00u) << "the rectangle is filled on the target";
  EXPECT_EQ(rectangle.At(25, 12), 0x00FF00u) << "and the box with the background colour";
}

TEST_F(SupplementTextRenderer, RightAlignedWithTheCurrentPositionTheRunEndsThereAndMovesItLeft) {
  Hook();
  Surface s;
  SetTextAlign(s.dc(), TA_RIGHT | TA_UPDATECP);
  MoveToEx(s.dc(), 200, 8, nullptr);
  Draw(s, u"Ham ", 0, 0);
  POINT now{};
  ASSERT_TRUE(GetCurrentPositionEx(s.dc(), &now));
  EXPECT_EQ(now.y, 8);
  EXPECT_LT(now.x, 180);
  EXPECT_GT(now.x, 150);
  EXPECT_EQ(s.Ink(200, kWidth), 0) << "nothing right of the old position";
  EXPECT_EQ(s.Ink(0, now.x), 0) << "nothing left of the new one";
  EXPECT_GT(s.Ink(now.x, 200), 50);
  // A second run goes on from there, to its left.
  Draw(s, u"Ham ", 0, 0);
  POINT next{};
  GetCurrentPositionEx(s.dc(), &next);
  EXPECT_EQ(200 - now.x, now.x - next.x);
}

TEST_F(SupplementTextRenderer, ACharacterTheFaceLacksIsTheSystemsAloneAndTheRunGoesOn) {
  const std::u16string kana = u"\u3042";
  Surface reference;
  Draw(reference, kana, 40, 10);  // the system's own, where the run puts it
  Hook();
  Surface run, plain;
  const INT dx[] = {30, 30, 30};
  Draw(run, u"A" + kana + u"A", 10, 10, 0, nullptr, dx);
  EXPECT_TRUE(run.SameColumns(reference, 40, 70)) << "the middle character is the system's";
  EXPECT_GT(run.Ink(40, 70), 20);
  Draw(plain, u"A", 10, 10);
  EXPECT_TRUE(run.SameColumns(plain, 0, 40)) << "the first letter is the renderer's";
  EXPECT_GT(run.Ink(70, kWidth), 20) << "and the last one is drawn too";
}

TEST_F(SupplementTextRenderer, ABoldFontOverARegularFaceIsEmboldenedAndAPixelWiderPerGlyph) {
  Hook();
  Surface regular, bold(-16, FW_BOLD);
  for (const Surface* s : {&regular, &bold}) {
    SetTextAlign(s->dc(), TA_UPDATECP);
    MoveToEx(s->dc(), 10, 10, nullptr);
    Draw(*s, u"ab ", 0, 0);
  }
  POINT r{}, b{};
  GetCurrentPositionEx(regular.dc(), &r);
  GetCurrentPositionEx(bold.dc(), &b);
  EXPECT_EQ(b.x - r.x, 3) << "one pixel more for each of the three glyphs";

  EXPECT_GT(bold.Darkness(), regular.Darkness() * 11 / 10) << "and its strokes are heavier";
}

// A host that loads the module: its exports switch the renderer on and off, and a second
// HookRender changes nothing. It prints how the drawings compare.
TW_CHILD_MODE(supplement_render_host) {
  tw::SetFontFileOverride(SUPPLEMENT_TEST_FONT);
  HMODULE module = LoadLibraryW(tw::Utf8ToUtf16(SUPPLEMENT_MODULE_PATH).c_str());
  if (!module) return 3;
  auto* hook = reinterpret_cast<std::intptr_t (*)()>(GetProcAddress(module, "HookRender"));
  auto* unhook = reinterpret_cast<std::intptr_t (*)()>(GetProcAddress(module, "UnHookRender"));
  auto* enabled = reinterpret_cast<BOOL (*)()>(GetProcAddress(module, "IsEnableHookRender"));
  if (!hook || !unhook || !enabled) return 4;
  Surface platform, renderer, twice, again;
  Draw(platform, u"Hamburgefonts");
  hook();
  Draw(renderer, u"Hamburgefonts");
  hook();
  Draw(twice, u"Hamburgefonts");
  unhook();
  Draw(again, u"Hamburgefonts");
  std::printf("enabled=%d renderer=%d twice=%d again=%d\n", enabled() ? 1 : 0, renderer.Pixels() != platform.Pixels(),
              twice.Pixels() == renderer.Pixels(), again.Pixels() == platform.Pixels());
  std::fflush(stdout);
  return 0;  // the module stays: a host keeps it while its renderer may run
}

TEST(SupplementRenderExports, TheModulesHookRenderDrawsUntilUnHookRender) {
  ChildProcess host = ChildProcess::InMode("supplement_render_host", {}, {.readOutput = true});
  EXPECT_EQ(host.Finish(), 0);
  EXPECT_EQ(host.output(), "enabled=1 renderer=1 twice=1 again=1\n");
}

// Rows of the text colour across the whole run, as wide as the pen went.
int FullRows(const Surface& s, int from, int to) {
  int rows = 0;
  for (int y = 0; y < kHeight; ++y) {
    bool full = true;
    for (int x = from; x < to && full; ++x) full = s.At(x, y) == 0;
    rows += full;
  }
  return rows;
}

TEST_F(SupplementTextRenderer, UnderlineAndStrikeOutSpanTheRunAndAClippedRunStaysInItsRectangle) {
  Hook();
  Surface plain, decorated, clipped;
  LOGFONTW lf{};
  lf.lfHeight = -16;
  lf.lfUnderline = lf.lfStrikeOut = TRUE;
  std::memcpy(lf.lfFaceName, u"DejaVu Sans", 24);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ previous = SelectObject(decorated.dc(), font);
  Draw(plain, u"cc cc");
  Draw(decorated, u"cc cc");
  SelectObject(decorated.dc(), previous);
  DeleteObject(font);
  EXPECT_EQ(FullRows(plain, 12, 40), 0);
  EXPECT_GE(FullRows(decorated, 12, 40), 2) << "an underline and a strike-out, the gap included";

  const RECT left{0, 0, 30, kHeight};
  Draw(clipped, u"cc cc", 10, 10, ETO_CLIPPED, &left);
  EXPECT_GT(clipped.Ink(10, 30), 20);
  EXPECT_EQ(clipped.Ink(30, kWidth), 0) << "nothing right of the rectangle";
}

// The glyph index of a character in the test font.
FT_UInt IndexOf(FT_ULong code) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  FT_UInt index = 0;
  if (!FT_Init_FreeType(&library) && !FT_New_Face(library, SUPPLEMENT_TEST_FONT, 0, &face)) {
    index = FT_Get_Char_Index(face, code);
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return index;
}

TEST_F(SupplementTextRenderer, ASurrogatePairIsOneGlyphAndALoneHalfIsTheSystems) {
  constexpr char32_t kDoubleStruckA = U'\U0001D538';
  const FT_UInt index = IndexOf(kDoubleStruckA);
  ASSERT_NE(index, 0u) << "the test font has the letter";
  Surface lone;
  Draw(lone, u"\xD835");
  Hook();
  Surface pair, byIndex, hookedLone;
  Draw(pair, u"\xD835\xDD38");
  const char16_t glyph[] = {static_cast<char16_t>(index), 0};
  Draw(byIndex, glyph, 10, 10, ETO_GLYPH_INDEX);
  EXPECT_GT(pair.Ink(), 20);
  EXPECT_EQ(pair.Pixels(), byIndex.Pixels()) << "the pair drew its one glyph";
  EXPECT_EQ(supplement::TextRenderer::Instance().Counts().glyphs, 1u) << "cached once, by its index";
  Draw(hookedLone, u"\xD835");
  EXPECT_EQ(hookedLone.Pixels(), lone.Pixels());
}

TEST_F(SupplementTextRenderer, TheCachesStayBoundedAndRefillWhatTheyLetGo) {
  Hook();
  supplement::TextRenderer& renderer = supplement::TextRenderer::Instance();
  {
    // 4096 distinct glyphs of one size: the last one trims the size to the 1024 used last.
    Surface s(-6);
    std::u16string run;
    for (char16_t index = 1; index <= 4096; ++index) {
      run.push_back(index);
      if (run.size() == 64) {
        Draw(s, run, 0, 0, ETO_GLYPH_INDEX);
        run.clear();
      }
    }
    EXPECT_EQ(renderer.Counts().glyphs, 1025u);
  }
  // Seventeen sizes of a new start: the one used longest ago is emptied, and drawing with it
  // fills it again.
  Unhook();
  Hook();
  Surface first(-7);
  Draw(first, u"Sized");
  const std::vector<std::uint32_t> firstPixels = first.Pixels();
  for (LONG height = -8; height >= -23; --height) {
    Surface s(height);
    Draw(s, u"Sized");
  }
  const supplement::TextRenderer::CacheCounts counts = renderer.Counts();
  EXPECT_EQ(counts.activeSizes, 16u);
  Surface again(-7);
  Draw(again, u"Sized");
  EXPECT_EQ(again.Pixels(), firstPixels);
  EXPECT_EQ(renderer.Counts().activeSizes, 17u) << "its activation counts towards the next trim";
  EXPECT_EQ(renderer.Counts().glyphs, 17u * 5) << "each active size holds the five letters of the run";
}

// A font collection built of the test font twice, the second with a naming table of its own.
std::vector<std::uint8_t> Collection(const std::vector<std::uint8_t>& font, std::vector<std::uint8_t>* firstName,
                                     std::vector<std::uint8_t>* secondName) {
  const auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(font[at] << 8 | font[at + 1]); };
  const auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
  const std::size_t tables = u16(4);
  std::vector<std::uint8_t> out(12 + 8, 0);
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  };
  put32(0, 0x74746366);
  put32(4, 0x00010000);
  put32(8, 2);
  for (int face = 0; face < 2; ++face) {
    const std::size_t directory = out.size();
    put32(12 + 4 * face, static_cast<std::uint32_t>(directory));
    out.insert(out.end(), font.begin(), font.begin() + 12 + 16 * tables);
    for (std::size_t t = 0; t < tables; ++t) {
      const std::size_t record = 12 + 16 * t;
      const std::uint32_t tag = u32(record), offset = u32(record + 8), length = u32(record + 12);
      while (out.size() % 4) out.push_back(0);
      put32(directory + record + 8, static_cast<std::uint32_t>(out.size()));
      std::vector<std::uint8_t> data(font.begin() + offset, font.begin() + offset + length);
      if (tag == 0x6E616D65 && face == 0) *firstName = data;
      if (tag == 0x6E616D65 && face == 1) {
        data.back() ^= 0x20;  // the last character of the last name changes case
        *secondName = data;
      }
      out.insert(out.end(), data.begin(), data.end());
    }
  }
  return out;
}

TEST(SupplementFontSource, TheFaceOfACollectionIsTheOneWithTheSystemsNamingTable) {
  std::ifstream in(SUPPLEMENT_TEST_FONT, std::ios::binary);
  const std::vector<std::uint8_t> font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::uint8_t> firstName, secondName;
  const std::vector<std::uint8_t> collection = Collection(font, &firstName, &secondName);
  ASSERT_FALSE(secondName.empty());
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> name;
    FT_Long face;
  };
  const Case cases[] = {
      {"the second face's table", secondName, 1},
      {"the first face's table", firstName, 0},
      {"no face's table: the first face", {1, 2, 3}, 0},
  };
  for (const Case& c : cases) {
    FT_Face face = nullptr;
    ASSERT_EQ(supplement::OpenMatchingFace(library, collection, c.name, &face), 0) << c.what;
    EXPECT_EQ(face->face_index, c.face) << c.what;
    EXPECT_EQ(face->num_faces, 2) << c.what;
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
}

}  // namespace
