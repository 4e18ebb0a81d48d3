// Text: fonts resolved through fontconfig (or the one override file), glyphs measured and
// drawn through FreeType. Measuring uses hinted whole-pixel advances, so the same font file
// gives the same widths everywhere. FreeType faces are not thread-safe: one lock guards them.
#include <fontconfig/fontconfig.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>
#include <map>
#include <memory>
#include <tuple>

#include "gdi/GdiInternal.h"
#include "kernel/EntryHooks.h"
#include "platform/utf16.h"

namespace tw::gdi {
namespace {

// Text calls turn a DC's LOGFONTW into open FreeType faces, then measure or draw with them.
// Resolve picks a file, from the override or fontconfig, and Load opens and caches it at a pixel
// size; GlyphFor chooses between primary and fallback face for each character. Advances feeds the
// extent functions. DrawRun paints background, glyphs and lines for both ExtTextOutWUnhooked and
// DrawTextW, the latter after LayOutLines has split, wrapped and shortened the text. The shared
// TextEngine is used under its lock; where a DC's lock is taken too, that comes first.
struct FontMetrics {
  int em = 12, ascent = 11, descent = 3, aveWidth = 6, maxWidth = 12;
  int underlinePos = 1, underlineThickness = 1;
};

struct LoadedFont {
  FT_Face face = nullptr;
  FontMetrics metrics;
  // Rewritten by each Resolve on the shared cache entry, so it holds for the current call only
  // while the engine lock is held.
  bool mono = false;
  std::string file;  // FreeType keeps no copy of the path it opened
};

struct TextEngine {
  std::mutex lock;
  FT_Library library = nullptr;
  std::string overridePath;
  // An entry with em 0 is an unsized face kept to read design metrics from; the sized ones have an
  // em of at least 1, so the two kinds cannot collide.
  std::map<std::tuple<std::string, int, int>, LoadedFont> faces;  // (file, em, face index)
  // From face name, weight, italic and charset to the file and face index that fontconfig chose;
  // failed matches are kept too, as an empty file name.
  std::map<std::u16string, std::pair<std::string, int>> resolved;
  std::string fallbackFile;
  // Separate from fallbackFile, so that a search that found nothing is not repeated on each call.
  bool fallbackResolved = false;

  TextEngine() { FT_Init_FreeType(&library); }
};

TextEngine& Engine() {
  // Held by a pointer that is not deleted, so no destructor runs at exit and text calls made
  // during shutdown still find the engine.
  static TextEngine* engine = new TextEngine;
  return *engine;
}

// Faces the system names, mapped to the families installed here.
const char* MappedFamily(const std::u16string& face, BYTE charset) {
  static const std::pair<const char16_t*, const char*> kMap[] = {
      {u"segoe ui", "DejaVu Sans"},       {u"tahoma", "DejaVu Sans"},         {u"ms shell dlg", "DejaVu Sans"},
      {u"ms shell dlg 2", "DejaVu Sans"}, {u"arial", "DejaVu Sans"},          {u"microsoft sans serif", "DejaVu Sans"},
      {u"verdana", "DejaVu Sans"},        {u"system", "DejaVu Sans"},         {u"ms sans serif", "DejaVu Sans"},
      {u"courier new", "DejaVu Sans Mono"}, {u"consolas", "DejaVu Sans Mono"}, {u"times new roman", "DejaVu Serif"},
      {u"ms ui gothic", "IPAGothic"},     {u"meiryo", "IPAGothic"},           {u"meiryo ui", "IPAGothic"},
      {u"ms gothic", "IPAGothic"},        {u"ms pgothic", "IPAPGothic"},      {u"yu gothic", "IPAGothic"},
      {u"yu gothic ui", "IPAGothic"},     {u"\uff2d\uff33 \u30b4\u30b7\u30c3\u30af", "IPAGothic"},
      {u"\uff2d\uff33 \uff30\u30b4\u30b7\u30c3\u30af", "IPAPGothic"}, {u"\u30e1\u30a4\u30ea\u30aa", "IPAGothic"},
      {u"marlett", "DejaVu Sans"}};
  // Names are compared in lower case, so entries added to the table must be lower case to match.
  std::u16string lower = WideLower(face);
  for (const auto& [name, family] : kMap)
    if (lower == name) return family;
  if (face.empty()) return charset == SHIFTJIS_CHARSET ? "IPAGothic" : "DejaVu Sans";
  // Null tells Resolve to ask fontconfig for the name as it was given.
  return nullptr;
}

// Fontconfig reads its configuration at its first use, and the one of this system loses a block
// of the files' parse (a pattern it never links) once per process. It is read here with the
// leak checker told to pass over what is allocated meanwhile: a leak that the checker finds at
// the program's end is matched with the suppressions by the symbols of its stack, and reading
// the symbols of every module loaded took about half a second of the processor at each end.
void LoadFontConfiguration() {
  // The static initialiser runs once even if several threads arrive together; later calls cost
  // only a check.
  static const bool loaded = [] {
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler unchecked;
#endif
    return FcInit() == FcTrue;
  }();
  (void)loaded;
}

// Asks fontconfig for the closest installed font, which may be of another family than the one
// named. An empty file name means that nothing matched.
std::pair<std::string, int> MatchFile(const std::string& family, int weight, bool italic, const char* lang) {
  LoadFontConfiguration();
  std::pair<std::string, int> out{"", 0};
  FcPattern* pattern = FcPatternCreate();
  if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  if (lang) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
  // Weights collapse to two: 600 and above asks for bold, anything lighter for regular.
  FcPatternAddInteger(pattern, FC_WEIGHT, weight >= FW_SEMIBOLD ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // Both substitutions have to run before the match: they apply the configured aliases and fill in
  // the properties the pattern lacks.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* file = nullptr;
    int index = 0;
    // The string belongs to the matched pattern, so it is copied before the pattern is destroyed.
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) out.first = reinterpret_cast<char*>(file);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out.second = index;
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return out;
}

int EmFor(FT_Face face, LONG height) {
  // A negative height already is the em size (-14 gives 14); a positive one is the cell height and
  // is converted below.
  if (height < 0) return -height;
  if (!FT_IS_SCALABLE(face)) return height == 0 ? 16 : static_cast<int>(height);  // a bitmap font's cell is its size
  TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // The cell is the ascent plus descent in design units, and the em is its share of the height.
  // With 1000 units per em and a cell of 1200, a height of 24 gives an em of 20.
  double cell = os2 ? os2->usWinAscent + os2->usWinDescent : face->ascender - face->descender;
  if (cell <= 0) cell = face->units_per_EM;
  LONG h = height == 0 ? 16 : height;  // a zero height asks for the default size
  return std::max(1, static_cast<int>(std::lround(h * static_cast<double>(face->units_per_EM) / cell)));
}

// Opens a face at the size the height asks for, or finds it in the cache; null when FreeType
// cannot open the file. Map nodes do not move, so the returned pointer survives later insertions,
// such as the fallback's after the primary's.
LoadedFont* Load(TextEngine& e, const std::string& file, int index, LONG height) {
  FT_Face probe = nullptr;
  // The em size depends on the face's own metrics when a cell height is asked for.
  auto key0 = std::make_tuple(file, 0, index);
  auto it0 = e.faces.find(key0);
  if (it0 == e.faces.end()) {
    if (FT_New_Face(e.library, file.c_str(), index, &probe) != 0) return nullptr;
    it0 = e.faces.emplace(key0, LoadedFont{probe, {}, false, file}).first;
  }
  int em = EmFor(it0->second.face, height);
  auto key = std::make_tuple(file, em, index);
  auto it = e.faces.find(key);
  if (it != e.faces.end()) return &it->second;
  FT_Face face = nullptr;
  // Each size gets a face of its own, because the pixel size is state of the FT_Face and sharing
  // one would mean setting it again for each use.
  if (FT_New_Face(e.library, file.c_str(), index, &face) != 0) return nullptr;
  FT_Set_Pixel_Sizes(face, 0, em);
  LoadedFont font{face, {}, false, file};
  FontMetrics& m = font.metrics;
  m.em = em;
  if (!FT_IS_SCALABLE(face)) {
    // A bitmap font has no design units: its strike nearest the size gives the metrics.
    int best = 0;
    // With strikes of 12, 16 and 20 and an em of 17, the one of 16 wins; on a tie the earlier
    // strike stays.
    for (int i = 1; i < face->num_fixed_sizes; ++i)
      if (std::abs(face->available_sizes[i].height - em) < std::abs(face->available_sizes[best].height - em)) best = i;
    if (face->num_fixed_sizes) FT_Select_Size(face, best);
    const FT_Size_Metrics& size = face->size->metrics;
    // FreeType's size metrics are in 64ths of a pixel, hence the shifts. The descender is negative
    // below the baseline: -192 becomes a descent of 3.
    m.ascent = static_cast<int>(size.ascender >> 6);
    m.descent = static_cast<int>(-size.descender >> 6);
    m.aveWidth = m.maxWidth = std::max(1, static_cast<int>(size.max_advance >> 6));
    return &e.faces.emplace(key, font).first->second;
  }
  double scale = static_cast<double>(em) / face->units_per_EM;
  TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2) {
    // Ascent and descent round up so the cell does not cut off the glyphs: at an em of 20 and 1000
    // units, an ascent of 905 is 18.1 and becomes 19.
    m.ascent = static_cast<int>(std::ceil(os2->usWinAscent * scale));
    m.descent = static_cast<int>(std::ceil(os2->usWinDescent * scale));
    // At least 1, since tab stops are multiples of this width and are divided by.
    m.aveWidth = std::max(1, static_cast<int>(std::lround(os2->xAvgCharWidth * scale)));
  } else {
    m.ascent = static_cast<int>(std::ceil(face->ascender * scale));
    m.descent = static_cast<int>(std::ceil(-face->descender * scale));
    m.aveWidth = std::max(1, em / 2);
  }
  m.maxWidth = std::max(1, static_cast<int>(std::ceil(face->max_advance_width * scale)));
  // The font gives the position as negative below the baseline; here it is a distance downwards,
  // at least one pixel.
  m.underlinePos = std::max(1, static_cast<int>(std::lround(-face->underline_position * scale)));
  m.underlineThickness = std::max(1, static_cast<int>(std::lround(face->underline_thickness * scale)));
  return &e.faces.emplace(key, font).first->second;
}

// The font a DC draws with, and the one that supplies glyphs its own font lacks.
struct ActiveFont {
  LoadedFont* primary = nullptr;
  // Null under a font override, or when no fallback font could be found or opened, or when its
  // file is the primary's own.
  LoadedFont* fallback = nullptr;
  LOGFONTW logFont{};
  bool windowSymbols = false;  // the face is "Marlett": see WindowSymbol
};

// The system's "Marlett" face draws window furniture (caption buttons, arrows, check and radio
// marks) in the places of digits and letters: controls draw a drop-down arrow as "6" in it.
// No such face is installed here, so its characters are drawn as the matching symbols of an
// installed face; without this a combo box's button showed the digit 6.
char32_t WindowSymbol(char32_t c) {
  static const std::pair<char32_t, char32_t> kSymbols[] = {
      {U'0', U'\u2581'}, {U'1', U'\u25A1'}, {U'2', U'\u2750'}, {U'3', U'\u25C0'}, {U'4', U'\u25B6'},
      {U'5', U'\u25B2'}, {U'6', U'\u25BC'}, {U'a', U'\u2713'}, {U'h', U'\u2022'}, {U'n', U'\u25CF'},
      {U'r', U'\u2715'}, {U't', U'\u25BC'}};
  for (const auto& [letter, symbol] : kSymbols)
    if (c == letter) return symbol;
  // Characters outside the table go through unchanged and are drawn as ordinary text.
  return c;
}

// Needs the engine lock. The result's primary is null when no font could be opened, so callers
// test it before anything else.
ActiveFont Resolve(TextEngine& e, const LOGFONTW& lf) {
  ActiveFont out;
  out.logFont = lf;
  out.windowSymbols =
      WideLower(std::u16string(lf.lfFaceName, std::find(lf.lfFaceName, lf.lfFaceName + LF_FACESIZE, u'\0'))) ==
      u"marlett";
  std::string file;
  int index = 0;
  if (!e.overridePath.empty()) {
    file = e.overridePath;
  } else {
    std::u16string face(lf.lfFaceName, std::find(lf.lfFaceName, lf.lfFaceName + LF_FACESIZE, u'\0'));
    // Only what influences the choice of file is in the key. The height is not, because Load
    // caches by size itself.
    std::u16string key = face + u'|' + static_cast<char16_t>(lf.lfWeight) + static_cast<char16_t>(lf.lfItalic) +
                         static_cast<char16_t>(lf.lfCharSet);
    auto it = e.resolved.find(key);
    if (it == e.resolved.end()) {
      const char* mapped = MappedFamily(face, lf.lfCharSet);
      std::string family = mapped ? mapped : Utf16ToUtf8(face);
      it = e.resolved.emplace(key, MatchFile(family, lf.lfWeight, lf.lfItalic != 0, nullptr)).first;
    }
    std::tie(file, index) = it->second;
    if (!e.fallbackResolved) {
      e.fallbackFile = MatchFile("IPAGothic", FW_NORMAL, false, "ja").first;
      e.fallbackResolved = true;
    }
  }
  if (!file.empty()) out.primary = Load(e, file, index, lf.lfHeight);
  if (!out.primary) return out;
  // The negative height asks for the primary's em size directly, so borrowed glyphs match in size
  // whatever the fallback's own cell is.
  if (e.overridePath.empty() && !e.fallbackFile.empty() && e.fallbackFile != file)
    out.fallback = Load(e, e.fallbackFile, 0, -out.primary->metrics.em);
  out.primary->mono = lf.lfQuality == NONANTIALIASED_QUALITY;
  return out;
}

struct Glyph {
  LoadedFont* font;
  FT_UInt index;
  int advance;
};

// Picks the face that has the character and leaves its glyph loaded in that face's slot, where
// GetCharABCWidthsW reads the metrics.
Glyph GlyphFor(const ActiveFont& f, char32_t c) {
  if (f.windowSymbols) c = WindowSymbol(c);
  FT_UInt index = FT_Get_Char_Index(f.primary->face, c);
  LoadedFont* font = f.primary;
  // Index 0 means the face lacks the character. If the fallback lacks it too, the primary's index
  // 0 stays and its missing-glyph shape is used.
  if (!index && f.fallback) {
    FT_UInt other = FT_Get_Char_Index(f.fallback->face, c);
    if (other) {
      index = other;
      font = f.fallback;
    }
  }
  int advance = 0;
  // Rounds 64ths to whole pixels: 480, which is 7.5 pixels, becomes 8. A glyph that does not load
  // advances by 0.
  if (FT_Load_Glyph(font->face, index, FT_LOAD_DEFAULT) == 0)
    advance = static_cast<int>((font->face->glyph->advance.x + 32) >> 6);
  return Glyph{font, index, advance};
}

// Advances per UTF-16 unit (the second unit of a surrogate pair advances by nothing).
std::vector<int> Advances(const ActiveFont& f, const char16_t* text, int length) {
  std::vector<int> out(length, 0);
  for (int i = 0; i < length; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A
      // surrogate without its partner is looked up as it stands.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      out[i] = GlyphFor(f, c).advance;
      ++i;
      continue;
    }
    out[i] = GlyphFor(f, c).advance;
  }
  return out;
}

// Draws glyphs with their baseline at device (x, baseline); coverage blends the text colour in.
void DrawGlyphs(DcObject& dc, const ActiveFont& f, const char16_t* text, int length, int x, int baseline,
                const INT* dx) {
  Surface* s = dc.Target();
  if (!s) return;
  std::uint32_t color = ToPixel(dc.state.textColor);
  // Taken once for the run, so the clip has to be in place before DrawGlyphs is called.
  std::vector<RECT> visible = dc.Visible();
  int pen = x;
  for (int i = 0; i < length; ++i) {
    char32_t c = text[i];
    int units = 1;
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      units = 2;
    }
    Glyph g = GlyphFor(f, c);
    // The flag is read from the primary even for a fallback glyph, because Resolve sets it only
    // there.
    FT_Int32 flags = f.primary->mono ? (FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) : FT_LOAD_RENDER;
    if (FT_Load_Glyph(g.font->face, g.index, flags) == 0) {
      FT_GlyphSlot slot = g.font->face->glyph;
      const FT_Bitmap& bm = slot->bitmap;
      for (unsigned row = 0; row < bm.rows; ++row)
        for (unsigned col = 0; col < bm.width; ++col) {
          unsigned cover;
          // The pitch is signed and may be larger than the width, so rows are found by multiplying
          // in a signed type, not by counting pixels.
          const unsigned char* line = bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch;
          // The bitmap's own mode decides, not the flags asked for, since a bitmap font may
          // deliver one-bit glyphs either way. The leftmost pixel is the highest bit of its byte.
          if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
            cover = (line[col / 8] & (0x80 >> (col % 8))) ? 255 : 0;
          else
            cover = line[col];
          if (!cover) continue;
          int px = pen + slot->bitmap_left + static_cast<int>(col);
          // bitmap_top counts upwards from the baseline to the first row: with a baseline of 20
          // and a top of 9, row 0 is at y = 11.
          int py = baseline - slot->bitmap_top + static_cast<int>(row);
          bool inside = false;
          for (const RECT& r : visible)
            if (px >= r.left && px < r.right && py >= r.top && py < r.bottom) {
              inside = true;
              break;
            }
          // Visible rectangles are in device coordinates, while the surface has its own origin, so
          // the point is tested in the first and written in the second.
          int sx = px + dc.surfaceOrigin.x, sy = py + dc.surfaceOrigin.y;
          if (!inside || sx < 0 || sy < 0 || sx >= s->width || sy >= s->height) continue;
          std::uint32_t& d = s->At(sx, sy);
          std::uint32_t out = 0;
          for (int ch = 0; ch < 3; ++ch) {
            std::uint32_t cv = (color >> (8 * ch)) & 0xFF, dv = (d >> (8 * ch)) & 0xFF;
            // Weights the text colour by coverage, adding 127 to round: black at coverage 128 over
            // 255 gives (255 * 127 + 127) / 255 = 127.
            out |= ((cv * cover + dv * (255 - cover) + 127) / 255) << (8 * ch);
          }
          // GDI text leaves no alpha in the pixels it touches.
          d = out;
        }
    }
    int step = 0;
    // A caller's spacing has one entry per UTF-16 unit, so a surrogate pair moves the pen by the
    // sum of its two.
    for (int u = 0; u < units; ++u) step += dx ? dx[i + u] : 0;
    pen += dx ? step : g.advance;
    i += units - 1;
  }
}

// The DC's font, resolved; the engine lock must be held.
ActiveFont FontOf(TextEngine& e, DcObject& dc) { return Resolve(e, dc.state.font->logFont); }

int Width(const std::vector<int>& advances) {
  int w = 0;
  for (int a : advances) w += a;
  return w;
}

// Draws one run with its cell's top-left at device (x, top): background when opaque, glyphs,
// underline and strike-out.
void DrawRun(DcObject& dc, const ActiveFont& f, const char16_t* text, int length, int x, int top, const INT* dx,
             bool opaqueBackground, int underlineIndex) {
  const FontMetrics& m = f.primary->metrics;
  // Needed even when dx sets the spacing, since the accelerator underline below is placed by these
  // advances.
  std::vector<int> adv = Advances(f, text, length);
  int width = 0;
  if (dx)
    for (int i = 0; i < length; ++i) width += dx[i];
  else
    width = Width(adv);
  // Painted before the glyphs, whose partly covered pixels blend with whatever lies beneath.
  if (opaqueBackground) {
    BrushObject bk;
    bk.color = dc.state.bkColor;
    PaintRect(dc, RECT{x, top, x + width, top + m.ascent + m.descent}, &bk, PATCOPY);
  }
  int baseline = top + m.ascent;
  DrawGlyphs(dc, f, text, length, x, baseline, dx);
  BrushObject ink;
  ink.color = dc.state.textColor;
  int uy = baseline + m.underlinePos;
  if (f.logFont.lfUnderline) PaintRect(dc, RECT{x, uy, x + width, uy + m.underlineThickness}, &ink, PATCOPY);
  if (f.logFont.lfStrikeOut) {
    // The strike-out sits a third of the ascent above the baseline and borrows the underline's
    // thickness.
    int sy = baseline - m.ascent / 3;
    PaintRect(dc, RECT{x, sy, x + width, sy + m.underlineThickness}, &ink, PATCOPY);
  }
  // -1 means no accelerator. With advances 7, 3, 7 and index 2, the line starts 10 pixels into the
  // run and is 7 wide.
  if (underlineIndex >= 0 && underlineIndex < length) {
    int ux = x;
    for (int i = 0; i < underlineIndex; ++i) ux += adv[i];
    PaintRect(dc, RECT{ux, uy, ux + adv[underlineIndex], uy + m.underlineThickness}, &ink, PATCOPY);
  }
}

// A null text is accepted with a length of 0. The last error is set here, so callers need only
// return.
bool BadText(const void* text, int length) {
  if (length < 0 || (!text && length > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return true;
  }
  return false;
}

}  // namespace
}  // namespace tw::gdi

using namespace tw::gdi;

namespace tw {
// Takes effect at the next Resolve. Faces already open stay cached under their own file names, so
// switching back and forth does not reopen them.
void SetFontFileOverride(const std::string& path) {
  TextEngine& e = Engine();
  std::lock_guard<std::mutex> guard(e.lock);
  e.overridePath = path;
}
}  // namespace tw

BOOL GetTextExtentPoint32W(HDC handle, LPCWSTR text, int length, LPSIZE size) {
  auto dc = LookupDc(handle);
  if (!dc) return FALSE;
  if (!size || BadText(text, length)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  TextEngine& e = Engine();
  // Held until the measuring is done, because loading a glyph overwrites the slot of a face that
  // other threads share.
  std::lock_guard<std::mutex> guard(e.lock);
  ActiveFont f = FontOf(e, *dc);
  if (!f.primary) return FALSE;
  size->cx = Width(Advances(f, text, length));
  // The height is that of the font's cell, so an empty text has a width of 0 but still a line's
  // height.
  size->cy = f.primary->metrics.ascent + f.primary->metrics.descent;
  return TRUE;
}

BOOL GetTextExtentExPointW(HDC handle, LPCWSTR text, int length, int maxExtent, LPINT fit, LPINT dx, LPSIZE size) {
  auto dc = LookupDc(handle);
  if (!dc) return FALSE;
  if (!size || BadText(text, length)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  TextEngine& e = Engine();
  std::lock_guard<std::mutex> guard(e.lock);
  ActiveFont f = FontOf(e, *dc);
  if (!f.primary) return FALSE;
  std::vector<int> adv = Advances(f, text, length);
  int total = 0, fitted = 0;
  for (int i = 0; i < length; ++i) {
    // Sums keep running past the limit, so dx and size cover the whole text. Advances of 6, 6, 6
    // with a limit of 13 give dx 6, 12, 18, a fit of 2 and a width of 18.
    total += adv[i];
    if (dx) dx[i] = total;
    if (fit && total <= maxExtent) fitted = i + 1;
  }
  if (fit) *fit = fitted;
  size->cx = total;
  size->cy = f.primary->metrics.ascent + f.primary->metrics.descent;
  return TRUE;
}

namespace {

constexpr DWORD kCollectionTag = 0x66637474;  // "ttcf" as it lies in memory

std::uint32_t BigEndian32(const std::vector<unsigned char>& bytes, std::size_t at) {
  // Reading past the end yields 0, so a file too short for a collection header counts as a single
  // font.
  if (at + 4 > bytes.size()) return 0;
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) | (std::uint32_t{bytes[at + 2]} << 8) |
         bytes[at + 3];
}

// The bytes GetFontData reads from: the font's table, the whole collection, or the font from
// its own start in its file; nullopt when there are none.
std::optional<std::vector<unsigned char>> FontDataSource(const LoadedFont& font, DWORD table) {
  FT_Face face = font.face;
  if (table != 0 && table != kCollectionTag) {
    // GDI passes the tag with its first letter in the lowest byte, FreeType wants it in the
    // highest: 0x64616568 becomes 0x68656164, "head".
    const FT_ULong tag = ((table & 0xFF) << 24) | ((table & 0xFF00) << 8) | ((table >> 8) & 0xFF00) | (table >> 24);
    FT_ULong length = 0;
    // With no buffer and a length of 0, FreeType only reports the table's size; the second call
    // then fetches it.
    if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0) return std::nullopt;
    std::vector<unsigned char> bytes(length);
    if (length && FT_Load_Sfnt_Table(face, tag, 0, bytes.data(), &length) != 0) return std::nullopt;
    return bytes;
  }
  std::ifstream in(font.file, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const bool collection = BigEndian32(bytes, 0) == 0x74746366;
  // Asking for the collection of a font that is not in one has no answer, and GetFontData turns
  // that into GDI_ERROR.
  if (table == kCollectionTag) return collection ? std::optional(std::move(bytes)) : std::nullopt;
  if (!collection) return bytes;
  // A font of a collection starts at its offset table.
  const std::uint32_t count = BigEndian32(bytes, 8);
  if (face->face_index < 0 || static_cast<std::uint32_t>(face->face_index) >= count) return std::nullopt;
  // The offsets follow a 12-byte header at 4 bytes each, so the one of face 2 is read at 12 + 8 =
  // 20.
  const std::uint32_t start = BigEndian32(bytes, 12 + 4 * static_cast<std::size_t>(face->face_index));
  if (start >= bytes.size()) return std::nullopt;
  // The bytes run from the font's start to the end of the file, so they include whatever follows
  // that font in the collection.
  return std::vector<unsigned char>(bytes.begin() + start, bytes.end());
}

}  // namespace

DWORD GetFontData(HDC handle, DWORD table, DWORD offset, LPVOID buffer, DWORD size) {
  auto dc = LookupDc(handle);
  if (!dc) return GDI_ERROR;
  TextEngine& e = Engine();
  std::lock_guard<std::mutex> guard(e.lock);
  ActiveFont f = FontOf(e, *dc);
  if (!f.primary) return GDI_ERROR;
  const std::optional<std::vector<unsigned char>> bytes = FontDataSource(*f.primary, table);
  // An offset equal to the size is allowed and copies nothing; checking here keeps the subtraction
  // below from wrapping.
  if (!bytes || offset > bytes->size()) return GDI_ERROR;
  // Without a buffer the answer is the size of the whole data, not reduced by the offset.
  if (!buffer || !size) return static_cast<DWORD>(bytes->size());
  const std::size_t copied = std::min<std::size_t>(size, bytes->size() - offset);
  std::memcpy(buffer, bytes->data() + offset, copied);
  return static_cast<DWORD>(copied);
}

BOOL GetCharABCWidthsW(HDC handle, UINT first, UINT last, LPABC widths) {
  auto dc = LookupDc(handle);
  if (!dc) return FALSE;
  if (!widths || last < first) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  TextEngine& e = Engine();
  std::lock_guard<std::mutex> guard(e.lock);
  ActiveFont f = FontOf(e, *dc);
  if (!f.primary) return FALSE;
  // Each value is looked up as a code point by itself; surrogates are not paired here.
  for (UINT c = first; c <= last; ++c) {
    const Glyph g = GlyphFor(f, c);
    const FT_Glyph_Metrics& m = g.font->face->glyph->metrics;  // of the glyph GlyphFor loaded
    // The left edge rounds down and the right edge up, so the box covers all the ink, and the
    // three widths add up to the advance. A bearing of 40 and width of 300 in 64ths with an
    // advance of 7 give 0, 6 and 1.
    const int a = static_cast<int>(std::floor(m.horiBearingX / 64.0));
    const int b = static_cast<int>(std::ceil((m.horiBearingX + m.width) / 64.0)) - a;
    widths[c - first] = ABC{a, static_cast<UINT>(std::max(b, 0)), g.advance - a - std::max(b, 0)};
    if (c == last) break;  // a range up to the largest code must not wrap
  }
  return TRUE;
}

BOOL GetTextMetricsW(HDC handle, LPTEXTMETRICW tm) {
  auto dc = LookupDc(handle);
  if (!dc) return FALSE;
  if (!tm) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  TextEngine& e = Engine();
  std::lock_guard<std::mutex> guard(e.lock);
  ActiveFont f = FontOf(e, *dc);
  if (!f.primary) return FALSE;
  const FontMetrics& m = f.primary->metrics;
  *tm = TEXTMETRICW{};
  tm->tmAscent = m.ascent;
  tm->tmDescent = m.descent;
  tm->tmHeight = m.ascent + m.descent;
  // The part of the cell beyond the em: a height of 24 with an em of 20 leaves 4.
  tm->tmInternalLeading = std::max(0, tm->tmHeight - m.em);
  tm->tmAveCharWidth = m.aveWidth;
  tm->tmMaxCharWidth = m.maxWidth;
  // A weight of 0 means the caller did not care and is reported as normal.
  tm->tmWeight = f.logFont.lfWeight ? f.logFont.lfWeight : FW_NORMAL;
  tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = tw::LogicalDpi();
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFFFC;
  tm->tmDefaultChar = 0x1F;
  tm->tmBreakChar = 0x20;
  tm->tmItalic = f.logFont.lfItalic;
  tm->tmUnderlined = f.logFont.lfUnderline;
  tm->tmStruckOut = f.logFont.lfStrikeOut;
  // As on Windows, the low bit set means a variable-pitch font.
  tm->tmPitchAndFamily = static_cast<BYTE>((FT_IS_FIXED_WIDTH(f.primary->face) ? 0 : TMPF_FIXED_PITCH) |
                                           TMPF_VECTOR | TMPF_TRUETYPE | (f.logFont.lfPitchAndFamily & 0xF0));
  tm->tmCharSet = f.logFont.lfCharSet;
  return TRUE;
}

namespace {

// One text after another behind the outline metrics; the offset of the first one's start.
std::size_t AppendName(std::vector<char16_t>& names, const char* utf8) {
  const std::size_t at = names.size();
  const std::u16string text = tw::Utf8ToUtf16(utf8 ? utf8 : "");
  // A missing name still adds its terminator, so its offset points at a valid empty string.
  names.insert(names.end(), text.begin(), text.end());
  names.push_back(0);
  return at;
}

}  // namespace

UINT GetOutlineTextMetricsW(HDC handle, UINT size, LPOUTLINETEXTMETRICW metrics) {
  OUTLINETEXTMETRICW o{};
  // Called before the engine lock is taken below: it takes that lock itself, and a std::mutex
  // locked twice by one thread would hang.
  if (!GetTextMetricsW(handle, &o.otmTextMetrics)) return 0;
  auto dc = LookupDc(handle);
  if (!dc) return 0;
  std::vector<char16_t> names;
  std::size_t family = 0, style = 0, full = 0;
  {
    TextEngine& e = Engine();
    std::lock_guard<std::mutex> guard(e.lock);
    ActiveFont f = FontOf(e, *dc);
    if (!f.primary) return 0;
    FT_Face face = f.primary->face;
    if (!FT_IS_SCALABLE(face)) return 0;  // a bitmap font has no outline metrics
    const FontMetrics& m = f.primary->metrics;
    const double scale = static_cast<double>(m.em) / face->units_per_EM;
    const auto px = [&](double units) { return static_cast<int>(std::lround(units * scale)); };
    o.otmEMSquare = face->units_per_EM;
    o.otmAscent = px(face->ascender);
    // Stays negative below the baseline, unlike tmDescent, which is a positive distance.
    o.otmDescent = px(face->descender);
    // What the line spacing has beyond ascent and descent: 1200 - 900 - 250 leaves 50 units, which
    // is 1 pixel at a scale of 0.02.
    o.otmLineGap = static_cast<UINT>(std::max(0, px(face->height - face->ascender + face->descender)));
    // The y axis points upwards here, so the top is the larger value.
    o.otmrcFontBox = RECT{px(face->bbox.xMin), px(face->bbox.yMax), px(face->bbox.xMax), px(face->bbox.yMin)};
    o.otmMacAscent = o.otmAscent;
    o.otmMacDescent = o.otmDescent;
    o.otmMacLineGap = o.otmLineGap;
    o.otmsUnderscoreSize = m.underlineThickness;
    o.otmsUnderscorePosition = -m.underlinePos;
    o.otmsCharSlopeRise = 1;
    const TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // Without the table, the stroke lies at a third of the ascent, as thick as the underline.
    o.otmsStrikeoutPosition = os2 ? px(os2->yStrikeoutPosition) : m.ascent / 3;
    o.otmsStrikeoutSize = static_cast<UINT>(std::max(1, os2 ? px(os2->yStrikeoutSize) : m.underlineThickness));
    o.otmfsSelection = os2 ? os2->fsSelection : 0;
    o.otmfsType = os2 ? os2->fsType : 0;
    o.otmsXHeight = static_cast<UINT>(os2 ? px(os2->sxHeight) : 0);
    o.otmsCapEmHeight = static_cast<UINT>(os2 ? px(os2->sCapHeight) : 0);
    family = AppendName(names, face->family_name);
    style = AppendName(names, face->style_name);
    full = AppendName(names, (std::string(face->family_name ? face->family_name : "") + " " +
                              (face->style_name ? face->style_name : "")).c_str());
  }
  const UINT needed = static_cast<UINT>(sizeof o + names.size() * sizeof(char16_t));
  o.otmSize = needed;
  // These pointer fields hold byte offsets from the start of the structure, not addresses. A
  // family name of 11 characters takes 12 units with its terminator, so the style name starts 24
  // bytes after the metrics.
  const auto offset = [](std::size_t at) { return reinterpret_cast<LPSTR>(sizeof(OUTLINETEXTMETRICW) + at * 2); };
  o.otmpFamilyName = offset(family);
  o.otmpFaceName = offset(family);
  o.otmpStyleName = offset(style);
  o.otmpFullName = offset(full);
  // A null buffer asks for the size to allocate, names included.
  if (!metrics) return needed;
  if (size < needed) {
    // Room for the metrics alone takes them without their names.
    if (size < sizeof o) return 0;
    o.otmpFamilyName = o.otmpFaceName = o.otmpStyleName = o.otmpFullName = nullptr;
    o.otmSize = sizeof o;
    *metrics = o;
    return sizeof o;
  }
  std::memcpy(metrics, &o, sizeof o);
  std::memcpy(reinterpret_cast<unsigned char*>(metrics) + sizeof o, names.data(), names.size() * sizeof(char16_t));
  return needed;
}

int EnumFontFamiliesExW(HDC handle, LPLOGFONTW font, FONTENUMPROCW callback, LPARAM data, DWORD) {
  if (!LookupDc(handle)) return 0;
  if (!font || !callback) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Fonts are reported under the ANSI charset only; a request for another one lists nothing and
  // returns 1 without calling back.
  if (font->lfCharSet != DEFAULT_CHARSET && font->lfCharSet != ANSI_CHARSET) return 1;
  const std::u16string wanted(font->lfFaceName, std::find(font->lfFaceName, font->lfFaceName + LF_FACESIZE, u'\0'));
  LoadFontConfiguration();
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, FC_SPACING, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, fields);
  FcObjectSetDestroy(fields);
  FcPatternDestroy(pattern);
  std::vector<std::pair<ENUMLOGFONTEXW, NEWTEXTMETRICEXW>> found;
  std::vector<std::u16string> families;
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* name = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &name) != FcResultMatch) continue;
    // Cut to 31 units, so that the zeroed name fields it is copied into keep a terminator.
    const std::u16string family = tw::Utf8ToUtf16(reinterpret_cast<const char*>(name)).substr(0, LF_FACESIZE - 1);
    // Without a wanted name each family is reported once, by the first of its fonts listed. With a
    // name, all of that family's styles are reported, compared without regard to case.
    if (wanted.empty() ? std::find(families.begin(), families.end(), family) != families.end()
                       : tw::WideLower(family) != tw::WideLower(wanted))
      continue;
    families.push_back(family);
    // A property that fontconfig does not give keeps these defaults, since a failed get leaves its
    // variable alone.
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN, spacing = FC_PROPORTIONAL;
    FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &slant);
    FcPatternGetInteger(set->fonts[i], FC_SPACING, 0, &spacing);
    FcChar8* styleName = nullptr;
    FcPatternGetString(set->fonts[i], FC_STYLE, 0, &styleName);
    ENUMLOGFONTEXW elf{};
    NEWTEXTMETRICEXW ntm{};
    LOGFONTW& lf = elf.elfLogFont;
    lf.lfWeight = weight >= FC_WEIGHT_BOLD ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = slant != FC_SLANT_ROMAN;
    lf.lfCharSet = ANSI_CHARSET;
    lf.lfOutPrecision = 3;  // OUT_STROKE_PRECIS: an outline font
    // The pitch values are 1 for fixed and 2 for variable; the bit in tmPitchAndFamily below works
    // the other way round.
    lf.lfPitchAndFamily = spacing == FC_MONO ? 1 : 2;
    std::copy(family.begin(), family.end(), lf.lfFaceName);
    std::copy(family.begin(), family.end(), elf.elfFullName);
    const std::u16string style = tw::Utf8ToUtf16(styleName ? reinterpret_cast<const char*>(styleName) : "").substr(0, LF_FACESIZE - 1);
    std::copy(style.begin(), style.end(), elf.elfStyle);
    std::copy_n(u"Western", 7, elf.elfScript);
    TEXTMETRICW& tm = ntm.ntmTm.tm;
    tm.tmWeight = lf.lfWeight;
    tm.tmItalic = lf.lfItalic;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFFFC;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmPitchAndFamily = static_cast<BYTE>((spacing == FC_MONO ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE);
    tm.tmCharSet = ANSI_CHARSET;
    ntm.ntmTm.ntmSizeEM = 2048;
    found.emplace_back(elf, ntm);
  }
  // The names read above point into this set, so it is freed only after they have been copied into
  // the entries.
  if (set) FcFontSetDestroy(set);
  // The callback runs with no lock of ours held: it may draw or create fonts.
  int answer = 1;
  for (const auto& [elf, ntm] : found) {
    answer = callback(&elf.elfLogFont, &ntm.ntmTm.tm, TRUETYPE_FONTTYPE, data);
    // A callback stops the listing by returning 0; otherwise its last answer is returned, or 1 if
    // no font was found.
    if (!answer) break;
  }
  return answer;
}

int GetTextFaceW(HDC handle, int capacity, LPWSTR face) {
  auto dc = LookupDc(handle);
  if (!dc) return 0;
  // The name the font was created with, not that of the installed font that stands in for it.
  const LOGFONTW& lf = dc->state.font->logFont;
  int length = 0;
  while (length < LF_FACESIZE - 1 && lf.lfFaceName[length]) ++length;
  if (!face) return length + 1;
  if (capacity <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Leaves room for the terminator, which the result counts: "Arial" into a capacity of 4 gives
  // "Ari" and returns 4.
  int n = std::min(length, capacity - 1);
  std::copy_n(lf.lfFaceName, n, face);
  face[n] = 0;
  return n + 1;
}

// A module may hook ExtTextOutW (platform/kernel/entry_hooks.h); the hook calls this to draw.
BOOL tw::kernel::ExtTextOutWUnhooked(HDC handle, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT length,
                                     const INT* dx) {
  auto dc = LookupDc(handle);
  if (!dc) return FALSE;
  // A length beyond the range of int turns negative in the cast and is refused as bad text.
  if (BadText(text, static_cast<int>(length))) return FALSE;
  // The DC's lock comes before the engine's, as in DrawTextW; taking them in the other order
  // anywhere could deadlock.
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  RECT device{};
  if (rect) device = RECT{dc->DX(rect->left), dc->DY(rect->top), dc->DX(rect->right), dc->DY(rect->bottom)};
  // Painted before the length is looked at, so an empty text with ETO_OPAQUE serves to fill a
  // rectangle.
  if (rect && (options & ETO_OPAQUE)) {
    BrushObject bk;
    bk.color = dc->state.bkColor;
    PaintRect(*dc, device, &bk, PATCOPY);
  }
  if (!length) return TRUE;
  TextEngine& e = Engine();
  std::lock_guard<std::mutex> engineGuard(e.lock);
  ActiveFont f = FontOf(e, *dc);
  if (!f.primary) return FALSE;
  const FontMetrics& m = f.primary->metrics;
  UINT align = dc->state.textAlign;
  int width = 0;
  if (dx)
    for (UINT i = 0; i < length; ++i) width += dx[i];
  else
    width = Width(Advances(f, text, static_cast<int>(length)));
  // With TA_UPDATECP the DC's current position replaces the x and y passed in.
  POINT origin = (align & TA_UPDATECP) ? dc->state.position : POINT{x, y};
  int left = dc->DX(origin.x), top = dc->DY(origin.y);
  // TA_CENTER contains the bit of TA_RIGHT, so the whole mask is compared first; testing the bit
  // alone would treat centred text as right-aligned. TA_BASELINE and TA_BOTTOM below are related
  // in the same way.
  if ((align & TA_CENTER) == TA_CENTER)
    left -= width / 2;
  else if (align & TA_RIGHT)
    left -= width;
  if ((align & TA_BASELINE) == TA_BASELINE)
    top -= m.ascent;
  else if (align & TA_BOTTOM)
    top -= m.ascent + m.descent;
  if (align & TA_UPDATECP) dc->state.position.x += (align & TA_RIGHT) && (align & TA_CENTER) != TA_CENTER ? -width : width;
  // Saved after the current position has moved; only the clip is put back at the end, so that move
  // remains.
  DcState saved = dc->state;
  if (rect && (options & ETO_CLIPPED)) {
    RECT area = dc->Area();
    // A DC without a clip of its own starts from its whole area, and the rectangle can only narrow
    // it.
    RectList current = dc->state.hasClip ? dc->state.clip : RectList::FromRect(area.left, area.top, area.right, area.bottom);
    dc->state.clip = RectList::Combine(current, RectList::FromRect(device.left, device.top, device.right, device.bottom), RGN_AND);
    dc->state.hasClip = true;
  }
  // ETO_OPAQUE already painted the rectangle; the text cell is painted only in OPAQUE mode.
  bool cell = dc->state.bkMode == OPAQUE && !(rect && (options & ETO_OPAQUE));
  DrawRun(*dc, f, text, static_cast<int>(length), left, top, dx, cell, -1);
  dc->state.hasClip = saved.hasClip;
  dc->state.clip = saved.clip;
  return TRUE;
}

BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT length, const INT* dx) {
  using Function = BOOL(HDC, int, int, UINT, const RECT*, LPCWSTR, UINT, const INT*);
  return tw::kernel::Current<Function>(tw::kernel::HookableEntry::kExtTextOutW)(dc, x, y, options, rect, text, length, dx);
}

BOOL TextOutW(HDC handle, int x, int y, LPCWSTR text, int length) {
  // Tested before the cast, which would turn -1 into a huge unsigned length.
  if (length < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Goes through the hookable entry and not straight to the drawing, so a hook on ExtTextOutW sees
  // these calls too.
  return ExtTextOutW(handle, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
}

namespace {

struct Line {
  std::u16string text;
  int underline = -1;  // index of the prefixed character
  int width = 0;
};

int Measure(const ActiveFont& f, const std::u16string& text, bool expandTabs) {
  if (!expandTabs) return Width(Advances(f, text.data(), static_cast<int>(text.size())));
  // A stop lies at each multiple of eight average widths from the line's start. With a width of 6
  // stops are 48 apart, and a tab at 50 or exactly at 48 goes to 96, so it always moves on.
  int tab = 8 * f.primary->metrics.aveWidth, x = 0;
  for (char16_t c : text) {
    if (c == u'\t')
      x = (x / tab + 1) * tab;
    else
      x += Advances(f, &c, 1)[0];
  }
  return x;
}

// The text's paragraphs: one for DT_SINGLELINE, else split at CR, LF and CR LF.
std::vector<std::u16string> SplitParagraphs(const std::u16string& all, UINT format) {
  std::vector<std::u16string> paragraphs;
  if (format & DT_SINGLELINE) {
    paragraphs.push_back(all);
    return paragraphs;
  }
  std::u16string current;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] == u'\r' || all[i] == u'\n') {
      paragraphs.push_back(current);
      current.clear();
      // Skips the LF of a CR LF pair, which would otherwise add an empty paragraph.
      if (all[i] == u'\r' && i + 1 < all.size() && all[i + 1] == u'\n') ++i;
      continue;
    }
    current += all[i];
  }
  // Added even when empty, so there is at least one paragraph: "a\r\nb\n" gives "a", "b" and an
  // empty one.
  paragraphs.push_back(current);
  return paragraphs;
}

// Where a line may start in the text, after 0: ICU's line breaking, which breaks after spaces,
// between and around ideographs and kana, and keeps closing marks (、。）」) off a line's
// start and opening ones off its end. Without ICU's rules, after each run of spaces.
std::vector<std::size_t> LineStarts(const std::u16string& t) {
  std::vector<std::size_t> starts;
  // Kept per thread, because the iterator stores the text and position it is working on, and
  // making one is costly.
  thread_local std::unique_ptr<icu::BreakIterator> breaker = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createLineInstance(icu::Locale("ja"), status));
    return U_SUCCESS(status) ? std::move(made) : nullptr;
  }();
  if (breaker) {
    // This constructor refers to the characters without copying them, so `t` must stay alive until
    // the iterator is given another text.
    const icu::UnicodeString text(false, t.data(), static_cast<int32_t>(t.size()));
    breaker->setText(text);
    for (int32_t at = breaker->next(); at != icu::BreakIterator::DONE; at = breaker->next())
      starts.push_back(static_cast<std::size_t>(at));
    breaker->setText(icu::UnicodeString());  // the iterator keeps no pointer into `t`
    return starts;
  }
  // Only the last space of a run counts: "ab  cd" yields 4, and the end of the text, 6, is added
  // below.
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i] == u' ' && (i + 1 == t.size() || t[i + 1] != u' ')) starts.push_back(i + 1);
  if (starts.empty() || starts.back() != t.size()) starts.push_back(t.size());
  return starts;
}

// Greedy wrap at the text's line-break opportunities; the spaces a line ends with take no room.
// A word wider than the box stands alone on its line.
void WrapParagraph(const ActiveFont& f, const Line& base, int boxWidth, bool expandTabs, std::vector<Line>* lines) {
  const std::u16string& t = base.text;
  const std::vector<std::size_t> starts = LineStarts(t);
  auto trimmedEnd = [&](std::size_t from, std::size_t to) {
    while (to > from && t[to - 1] == u' ') --to;
    return to;
  };
  std::size_t start = 0, next = 0;  // `next`: the first opportunity after `start`
  do {
    // The first piece is taken without measuring, so each line moves on by at least one piece and
    // the loop ends even in a box too narrow for a word.
    std::size_t cut = next < starts.size() ? starts[next] : t.size();
    std::size_t chosen = next;
    for (std::size_t k = next + 1; k < starts.size(); ++k) {
      // In "aa bb cc" at 6 pixels a character and a box of 32, the starts are 3, 6 and 8. "aa bb"
      // is 30 and fits, the whole text is 48 and does not, so the lines are "aa bb" and "cc".
      if (Measure(f, t.substr(start, trimmedEnd(start, starts[k]) - start), expandTabs) > boxWidth) break;
      cut = starts[k];
      chosen = k;
    }
    const std::size_t end = trimmedEnd(start, cut);
    Line line;
    line.text = t.substr(start, end - start);
    // The accelerator goes to the line that holds it, with its index counted from that line's
    // start.
    if (base.underline >= static_cast<int>(start) && base.underline < static_cast<int>(end))
      line.underline = base.underline - static_cast<int>(start);
    lines->push_back(line);
    // Starts after the trimmed spaces, so they do not indent the next line. The test at the end of
    // the loop lets an empty paragraph still produce one empty line.
    start = cut;
    next = chosen + 1;
  } while (start < t.size());
}

// The lines to draw: paragraphs with their prefixes taken out, wrapped, cut with an ellipsis
// where asked, and measured.
std::vector<Line> LayOutLines(const ActiveFont& f, const std::u16string& all, UINT format, int boxWidth) {
  const bool expandTabs = format & DT_EXPANDTABS;
  std::vector<Line> lines;
  for (const std::u16string& paragraph : SplitParagraphs(all, format)) {
    Line base;
    base.text = (format & DT_NOPREFIX) ? paragraph : StripPrefix(paragraph, &base.underline);
    // DT_HIDEPREFIX has the '&' removed like any prefix but shows no underline.
    if ((format & DT_HIDEPREFIX) || (format & DT_NOPREFIX)) base.underline = -1;
    // DT_SINGLELINE wins over DT_WORDBREAK when both are given.
    if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE))
      lines.push_back(base);
    else
      WrapParagraph(f, base, boxWidth, expandTabs, &lines);
  }
  // Both flags cut by single characters. In a box too narrow even for the dots the body ends up
  // empty and the dots remain.
  if ((format & DT_END_ELLIPSIS) || (format & DT_WORD_ELLIPSIS)) {
    for (Line& line : lines) {
      if (Measure(f, line.text, expandTabs) <= boxWidth) continue;
      std::u16string body = line.text;
      while (!body.empty() && Measure(f, body + u"...", expandTabs) > boxWidth) body.pop_back();
      line.text = body + u"...";
      // An accelerator among the characters cut off would otherwise underline one of the dots.
      if (line.underline >= static_cast<int>(body.size())) line.underline = -1;
    }
  }
  // Measured last, since the ellipsis may have changed the text.
  for (Line& line : lines) line.width = Measure(f, line.text, expandTabs);
  return lines;
}

// Tabs become the spaces that reach the next stop.
std::u16string ExpandTabs(const ActiveFont& f, const std::u16string& text) {
  std::u16string spaced;
  // A space counts for at least one pixel so that the loop below ends. With stops at 48 and spaces
  // of 5, a tab at 0 becomes 10 spaces and stops at 50, past the stop by less than a space.
  int tab = 8 * f.primary->metrics.aveWidth, space = std::max(1, Advances(f, u" ", 1)[0]), pos = 0;
  for (char16_t c : text) {
    if (c == u'\t') {
      int next = (pos / tab + 1) * tab;
      while (pos < next) {
        spaced += u' ';
        pos += space;
      }
    } else {
      spaced += c;
      pos += Advances(f, &c, 1)[0];
    }
  }
  return spaced;
}

}  // namespace

int DrawTextW(HDC handle, LPCWSTR text, int length, LPRECT rect, UINT format) {
  auto dc = LookupDc(handle);
  if (!dc) return 0;
  if (!rect || (!text && length != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A negative length means the text runs to its terminator.
  if (length < 0) length = static_cast<int>(tw::WideLength(text));
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  TextEngine& e = Engine();
  std::lock_guard<std::mutex> engineGuard(e.lock);
  ActiveFont f = FontOf(e, *dc);
  if (!f.primary) return 0;
  const FontMetrics& m = f.primary->metrics;
  int lineHeight = m.ascent + m.descent;
  bool expandTabs = format & DT_EXPANDTABS;
  std::u16string all(text ? text : u"", static_cast<std::size_t>(length));
  int boxWidth = rect->right - rect->left;

  const std::vector<Line> lines = LayOutLines(f, all, format, boxWidth);
  int maxWidth = 0;
  for (const Line& line : lines) maxWidth = std::max(maxWidth, line.width);
  // An empty text still yields one empty line from the layout, so the zero height has to be set
  // apart.
  int totalHeight = length == 0 ? 0 : lineHeight * static_cast<int>(lines.size());
  // Only measures: the rectangle's right and bottom edges move to fit the text, its left and top
  // stay, and nothing is drawn.
  if (format & DT_CALCRECT) {
    if (length == 0) {
      rect->right = rect->left;
      rect->bottom = rect->top;
      return 0;
    }
    rect->right = rect->left + maxWidth;
    rect->bottom = rect->top + totalHeight;
    return totalHeight;
  }
  if (length == 0) return 0;
  int top = rect->top;
  // Vertical placement applies to single lines only. A line of 16 in a rectangle from 0 to 40 is
  // centred at 12; one taller than the rectangle starts above it.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER)
      top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (format & DT_BOTTOM)
      top = rect->bottom - lineHeight;
  }
  DcState saved = dc->state;
  // The clip is narrowed to the rectangle for the drawing only, and put back after the loop.
  if (!(format & DT_NOCLIP)) {
    RECT device{dc->DX(rect->left), dc->DY(rect->top), dc->DX(rect->right), dc->DY(rect->bottom)};
    RECT area = dc->Area();
    RectList current = dc->state.hasClip ? dc->state.clip : RectList::FromRect(area.left, area.top, area.right, area.bottom);
    dc->state.clip = RectList::Combine(current, RectList::FromRect(device.left, device.top, device.right, device.bottom), RGN_AND);
    dc->state.hasClip = true;
  }
  int y = top;
  for (const Line& line : lines) {
    int x = rect->left;
    if (format & DT_CENTER)
      x = rect->left + (boxWidth - line.width) / 2;
    else if (format & DT_RIGHT)
      x = rect->right - line.width;
    // DT_PREFIXONLY draws neither text nor underline here, but the height is still returned.
    if (!(format & DT_PREFIXONLY)) {
      const std::u16string shown = expandTabs ? ExpandTabs(f, line.text) : line.text;
      DrawRun(*dc, f, shown.data(), static_cast<int>(shown.size()), dc->DX(x), dc->DY(y), nullptr,
              dc->state.bkMode == OPAQUE, line.underline);
    }
    y += lineHeight;
  }
  dc->state.hasClip = saved.hasClip;
  dc->state.clip = saved.clip;
  // Counted from the rectangle's top to the bottom of the text: the centred line above returns 12
  // + 16 = 28.
  if (format & (DT_VCENTER | DT_BOTTOM)) return (top - rect->top) + totalHeight;
  return totalHeight;
}

namespace tw::gdi {

// '&' marks the next character as the accelerator; "&&" is a literal ampersand.
std::u16string StripPrefix(const std::u16string& text, int* underline) {
  std::u16string out;
  *underline = -1;
  // The index refers to the text without its markers: "Save &As" gives "Save As" and 5. The last
  // marker wins, "A&&B" gives "A&B" with no accelerator, and a lone '&' at the end is dropped.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      if (i + 1 < text.size() && text[i + 1] == u'&') {
        out += u'&';
        ++i;
        continue;
      }
      if (i + 1 < text.size()) *underline = static_cast<int>(out.size());
      continue;
    }
    out += text[i];
  }
  return out;
}

}  // namespace tw::gdi

int DrawTextExW(HDC dc, LPWSTR text, int length, LPRECT rect, UINT format, LPDRAWTEXTPARAMS params) {
  if (!params) return DrawTextW(dc, text, length, rect, format);
  if (!rect || params->cbSize != sizeof(DRAWTEXTPARAMS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Margins are applied to a copy, so the caller's rectangle changes only when DT_CALCRECT asks
  // for it.
  RECT inner = *rect;
  inner.left += params->iLeftMargin;
  inner.right -= params->iRightMargin;
  const int height = DrawTextW(dc, text, length, &inner, format);
  if (height && (format & DT_CALCRECT)) {
    // The right margin is added back, while the left one is already in inner.right. Margins of 4
    // and 6 around a width of 50 from 0 give 54, then 60.
    rect->right = inner.right + params->iRightMargin;
    rect->bottom = inner.bottom;
  }
  params->uiLengthDrawn = height ? UINT(length < 0 ? tw::WideLength(text) : length) : 0;
  return height;
}
