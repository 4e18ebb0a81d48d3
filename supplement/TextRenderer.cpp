#include "TextRenderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H
#include FT_GLYPH_H
#include FT_LCD_FILTER_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "FontSource.h"
#include "GlyphBlending.h"
#include "GlyphCache.h"
#include "GlyphEmbolden.h"
#include "ProcessHooks.h"

namespace supplement {

namespace {

constexpr int kSurfaceReuseLimit = 1024;
constexpr double kIdentityTolerance = 0.0001;
constexpr FT_Fixed kItalicShear = 0x5000;
constexpr UINT kPassToSystem = 0x80000000;

// A rendered glyph the cache keeps; FreeType's copy goes with it.
struct FreeTypeBitmap final : CachedBitmap {
  explicit FreeTypeBitmap(FT_Glyph g) : glyph(g) {}
  ~FreeTypeBitmap() override { FT_Done_Glyph(glyph); }
  FT_BitmapGlyph bitmap() const { return reinterpret_cast<FT_BitmapGlyph>(glyph); }
  FT_Glyph glyph;
};

// A thread's drawing surface and the memory DC it is selected into.
struct Context {
  HDC memory = nullptr;
  HBITMAP surface = nullptr;
  HGDIOBJ firstBitmap = nullptr;  // the memory DC's own, selected back before it goes
  std::uint32_t* pixels = nullptr;
  int width = 0, height = 0;
  int reuse = 0;

  ~Context() {
    if (memory && firstBitmap) SelectObject(memory, firstBitmap);
    if (surface) DeleteObject(surface);
    if (memory) DeleteDC(memory);
  }
};

struct ThreadSlot {
  Context* context = nullptr;
  std::uint64_t generation = 0;  // the renderer start it belongs to
};
thread_local ThreadSlot t_slot;
// Set while this thread is inside the renderer: a call from in there is the system's.
thread_local bool t_busy = false;

// One drawing or measuring pass.
struct Job {
  HDC dc = nullptr;  // the memory DC
  LOGFONTW font{};
  UINT options = 0;
  bool monoTarget = false;
  int extra = 0;  // inter-character spacing: the platform's DCs have none
  COLORREF color = 0;
  const INT* dx = nullptr;
  int step = 1;
  FaceEntry* face = nullptr;
  FT_Face ftFace = nullptr;
  int charmap = 0;
  SizeEntry* size = nullptr;
  FTC_ImageTypeRec type{};
  FT_Render_Mode mode = FT_RENDER_MODE_NORMAL;
  GlyphPixels pixels = GlyphPixels::kGrey;
  bool monoRender = false;
  int penX = 0;
  int top = 0;
  int baseline = 0;
};

// The glyph of one character of a run: a surrogate pair is one code point.
struct RunCharacter {
  std::uint32_t code;
  int units;  // 1, or 2 for a pair
};

RunCharacter CharacterAt(const char16_t* text, UINT count, UINT at) {
  const char16_t unit = text[at];
  if (unit >= 0xD800 && unit < 0xDC00 && at + 1 < count && text[at + 1] >= 0xDC00 && text[at + 1] < 0xE000)
    return {0x10000u + ((unit - 0xD800u) << 10) + (text[at + 1] - 0xDC00u), 2};
  return {unit, 1};
}

bool IsLoneSurrogate(std::uint32_t code) { return code >= 0xD800 && code < 0xE000; }

}  // namespace

struct TextRenderer::State {
  std::mutex lock;
  std::uint64_t generation = 0;
  bool running = false;
  RenderSettings settings;
  BlendTables tables;
  FT_Library library = nullptr;
  FTC_Manager manager = nullptr;
  FTC_CMapCache charmaps = nullptr;
  FTC_ImageCache images = nullptr;
  std::unique_ptr<FaceCache> faces;
  std::vector<std::unique_ptr<Context>> contexts;  // every thread's of this start

  void StopFreeType() {
    if (manager) FTC_Manager_Done(manager);
    if (library) FT_Done_FreeType(library);
    manager = nullptr;
    charmaps = nullptr;
    images = nullptr;
    library = nullptr;
  }
};

namespace {

// The face requester of FreeType's cache manager, which runs under the renderer's lock.
FT_Error RequestFace(FTC_FaceID id, FT_Library library, FT_Pointer data, FT_Face* face) {
  auto* faces = static_cast<std::unique_ptr<FaceCache>*>(data);
  FaceEntry* entry = *faces ? (*faces)->ById(static_cast<int>(reinterpret_cast<std::intptr_t>(id))) : nullptr;
  if (!entry) return FT_Err_Invalid_Argument;
  FT_Face opened = nullptr;
  if (OpenSystemFace(library, entry->name(), entry->weight, entry->italic(), &opened)) return FT_Err_Cannot_Open_Resource;
  const FT_Error error = FT_Select_Charmap(opened, FT_ENCODING_UNICODE);
  if (error) {
    FT_Done_Face(opened);
    return error;
  }
  *face = opened;
  return FT_Err_Ok;
}

// Whether FreeType gives outline glyphs for the installed TrueType families: looked for once per
// process, in the first family of a text charset whose default character loads as an outline.
struct ProbeState {
  FT_Library library;
  bool found = false;
};

int ProbeFamily(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM data) {
  auto* probe = reinterpret_cast<ProbeState*>(data);
  if (!(type & TRUETYPE_FONTTYPE) || font->lfCharSet == SYMBOL_CHARSET) return 1;
  const std::u16string name(font->lfFaceName, std::find(font->lfFaceName, font->lfFaceName + LF_FACESIZE, u'\0'));
  FT_Face face = nullptr;
  if (OpenSystemFace(probe->library, name, 0, false, &face)) return 1;
  FT_Glyph glyph = nullptr;
  if (!FT_Set_Pixel_Sizes(face, 0, 9) &&
      !FT_Load_Char(face, metrics->tmDefaultChar, FT_LOAD_NO_BITMAP) && !FT_Get_Glyph(face->glyph, &glyph)) {
    probe->found = glyph->format == FT_GLYPH_FORMAT_OUTLINE;
    FT_Done_Glyph(glyph);
  }
  FT_Done_Face(face);
  return probe->found ? 0 : 1;
}

bool OutlineGlyphsKnown(FT_Library library) {
  static std::once_flag once;
  static bool known = false;
  std::call_once(once, [library] {
    HDC screen = CreateCompatibleDC(nullptr);
    if (!screen) return;
    LOGFONTW all{};
    all.lfCharSet = DEFAULT_CHARSET;
    ProbeState probe{library};
    EnumFontFamiliesExW(screen, &all, &ProbeFamily, reinterpret_cast<LPARAM>(&probe), 0);
    DeleteDC(screen);
    known = probe.found;
  });
  return known;
}

bool IsIdentity(const XFORM& w) {
  return std::fabs(w.eM11 - 1) < kIdentityTolerance && std::fabs(w.eM12) < kIdentityTolerance &&
         std::fabs(w.eM21) < kIdentityTolerance && std::fabs(w.eM22 - 1) < kIdentityTolerance;
}

// The surface of at least w x h pixels, cleared; false when none can be made (the old one stays).
bool GetSurface(Context& c, int w, int h) {
  w = (w + 3) & ~3;
  bool make = c.width < w || c.height < h;
  int makeWidth = std::max(w, c.width), makeHeight = std::max(h, c.height);
  if (!make && ++c.reuse >= kSurfaceReuseLimit) {
    if (c.width == w && c.height == h) {
      c.reuse = 0;
    } else {
      make = true;
      makeWidth = w;
      makeHeight = h;
    }
  }
  if (!make) {
    std::fill(c.pixels, c.pixels + static_cast<std::size_t>(c.width) * c.height, 0u);
    return true;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = makeWidth;
  info.bmiHeader.biHeight = -makeHeight;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP made = CreateDIBSection(c.memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!made || !bits) return false;
  HGDIOBJ previous = SelectObject(c.memory, made);
  if (!c.firstBitmap) c.firstBitmap = previous;
  if (c.surface) DeleteObject(c.surface);
  c.surface = made;
  c.pixels = static_cast<std::uint32_t*>(bits);
  c.width = makeWidth;
  c.height = makeHeight;
  c.reuse = 0;
  return true;
}

}  // namespace

namespace {

using State = TextRenderer::State;

FTC_FaceID FaceId(int id) { return reinterpret_cast<FTC_FaceID>(static_cast<std::intptr_t>(id)); }

std::u16string FaceName(const LOGFONTW& font) {
  return std::u16string(font.lfFaceName, std::find(font.lfFaceName, font.lfFaceName + LF_FACESIZE, u'\0'));
}

// The load target and render mode of the settings' anti-aliasing (a monochrome target: mono).
void ChooseRenderMode(const RenderSettings& settings, Job& job) {
  const int mode = job.monoTarget ? -1 : settings.tuning[1];
  FT_Int32 target = FT_LOAD_TARGET_NORMAL;
  job.mode = FT_RENDER_MODE_NORMAL;
  job.pixels = GlyphPixels::kGrey;
  if (mode < 0) {
    target = FT_LOAD_TARGET_MONO;
    job.mode = FT_RENDER_MODE_MONO;
    job.pixels = GlyphPixels::kMono;
  } else if (mode == 1) {
    target = FT_LOAD_TARGET_LIGHT;
    job.mode = FT_RENDER_MODE_LIGHT;
  } else if (mode >= 2) {
    target = mode <= 3 ? FT_LOAD_TARGET_LCD : FT_LOAD_TARGET_LIGHT;
    job.mode = FT_RENDER_MODE_LCD;
    job.pixels = mode % 2 == 0 ? GlyphPixels::kLcdRgb : GlyphPixels::kLcdBgr;
  }
  job.monoRender = job.mode == FT_RENDER_MODE_MONO;
  job.type.flags |= target;
}

// Faces, size entry, image type and render mode of the job's font.
bool PrepareJob(State& s, Job& job) {
  const std::u16string name = FaceName(job.font);
  const int weight = job.font.lfWeight;
  const bool italic = job.font.lfItalic != 0;
  FaceEntry* face = s.faces->Find(name, weight, italic);
  if (!face) {
    s.faces->Create({name}, weight, italic);
    face = s.faces->Find(name, weight, italic);
  }
  if (!face) return false;
  FT_Face ft = nullptr;
  const FTC_FaceID id = FaceId(face->id());
  if (FTC_Manager_LookupFace(s.manager, id, &ft) || !ft->units_per_EM || !ft->height) return false;
  const LONG height = job.font.lfHeight;
  const int pixels = height <= 0 ? -height : static_cast<int>(FT_MulDiv(height, ft->units_per_EM, ft->height));
  if (pixels <= 0) return false;
  FTC_ScalerRec scaler{id, static_cast<FT_UInt>(std::max<LONG>(0, job.font.lfWidth)), static_cast<FT_UInt>(pixels), 1, 0, 0};
  FT_Size size = nullptr;
  if (FTC_Manager_LookupSize(s.manager, &scaler, &size)) return false;
  job.size = face->SizeFor(pixels, weight, italic);
  if (!job.size) return false;
  job.face = face;
  job.ftFace = size->face;
  job.charmap = job.ftFace->charmap ? FT_Get_Charmap_Index(job.ftFace->charmap) : 0;
  job.type.face_id = id;
  job.type.width = size->metrics.x_ppem;
  job.type.height = size->metrics.y_ppem;
  job.type.flags = FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH;
  if (s.settings.tuning[0] == 1) job.type.flags |= FT_LOAD_NO_HINTING;
  if (s.settings.tuning[0] == 2) job.type.flags |= FT_LOAD_FORCE_AUTOHINT;
  job.type.flags &= ~FT_LOAD_VERTICAL_LAYOUT;
  ChooseRenderMode(s.settings, job);
  if (job.size->ascent < 0) {
    TEXTMETRICW tm{};
    if (!GetTextMetricsW(job.dc, &tm)) return false;
    job.size->ascent = tm.tmAscent;
    job.size->height = tm.tmHeight;
  }
  return true;
}

// The glyph rendered as the job wants it: emboldened, slanted where the face lacks it; null on
// any failure.
std::unique_ptr<FreeTypeBitmap> RenderGlyph(State& s, const Job& job, std::uint32_t glyphIndex) {
  FT_Glyph cached = nullptr, glyph = nullptr;
  FTC_ImageType type = const_cast<FTC_ImageType>(&job.type);
  if (FTC_ImageCache_Lookup(s.images, type, glyphIndex, &cached, nullptr) || FT_Glyph_Copy(cached, &glyph)) return nullptr;
  if (glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
    const int normal = s.settings.tuning[2];
    const bool bold = job.font.lfWeight > FW_NORMAL && !(job.ftFace->style_flags & FT_STYLE_FLAG_BOLD);
    const FT_Pos horizontal = bold ? job.face->strength() : normal;
    if ((horizontal || normal) && EmboldenOutline(outline, horizontal, normal)) {
      FT_Done_Glyph(glyph);
      return nullptr;
    }
    if (bold) glyph->advance.x += 0x10000;
    if (job.font.lfItalic && !(job.ftFace->style_flags & FT_STYLE_FLAG_ITALIC)) {
      FT_Matrix shear{0x10000, kItalicShear, 0, 0x10000};
      FT_Outline_Transform(outline, &shear);
    }
    if (FT_Glyph_To_Bitmap(&glyph, job.mode, nullptr, 1)) {
      FT_Done_Glyph(glyph);
      return nullptr;
    }
  }
  if (glyph->format != FT_GLYPH_FORMAT_BITMAP) {
    FT_Done_Glyph(glyph);
    return nullptr;
  }
  return std::make_unique<FreeTypeBitmap>(glyph);
}

int PixelWidth(const FT_Bitmap& bitmap) {
  return static_cast<int>(bitmap.pixel_mode == FT_PIXEL_MODE_LCD ? bitmap.width / 3 : bitmap.width);
}

void Blend(State& s, const Job& job, const Context& c, FT_BitmapGlyph glyph) {
  const FT_Bitmap& b = glyph->bitmap;
  GlyphPixels pixels = GlyphPixels::kGrey;
  if (b.pixel_mode == FT_PIXEL_MODE_MONO) pixels = GlyphPixels::kMono;
  if (b.pixel_mode == FT_PIXEL_MODE_LCD) pixels = job.pixels == GlyphPixels::kLcdBgr ? GlyphPixels::kLcdBgr : GlyphPixels::kLcdRgb;
  const GlyphBitmap bitmap{b.buffer, PixelWidth(b), static_cast<int>(b.rows), b.pitch, pixels};
  const BlendSurface surface{c.pixels, c.width, c.height, c.width};
  BlendGlyph(s.tables, surface, bitmap, job.penX + glyph->left, job.baseline - glyph->top, job.color);
}

// A character the job's faces lack: the system draws it alone; the advance it takes.
int SystemCharacter(const Job& job, const char16_t* text, const RunCharacter& ch, bool last, int dxValue, bool draw,
                    ExtTextOutFunction* system) {
  INT advance = 0;
  if (!GetCharWidth32W(job.dc, ch.code, ch.code, &advance)) advance = 0;
  if (draw && ch.code != 0) system(job.dc, job.penX, job.top, job.options, nullptr, text, static_cast<UINT>(ch.units), nullptr);
  int step = job.dx ? dxValue : advance;
  if (last) {
    ABC abc{0, static_cast<UINT>(std::max(0, advance)), 0};
    if (!GetCharABCWidthsW(job.dc, ch.code, ch.code, &abc)) abc = ABC{0, static_cast<UINT>(std::max(0, advance)), 0};
    step = std::max(step, abc.abcA + static_cast<int>(abc.abcB));
  }
  return step;
}

// Steps the pen over the run, drawing each glyph into the context's surface when it is given.
bool GlyphLoop(State& s, Job& job, const char16_t* text, UINT count, const Context* draw, ExtTextOutFunction* system) {
  if (!OutlineGlyphsKnown(s.library)) return false;
  const INT* dx = job.dx;
  const bool byIndex = job.options & ETO_GLYPH_INDEX;
  for (UINT at = 0; at < count;) {
    const RunCharacter ch = byIndex ? RunCharacter{text[at], 1} : CharacterAt(text, count, at);
    const bool last = at + static_cast<UINT>(ch.units) >= count;
    const int dxValue = dx ? dx[0] + (ch.units == 2 ? dx[job.step] : 0) : 0;
    INT systemAdvance = 0;
    if (ch.units == 1 && !GetCharWidth32W(job.dc, ch.code, ch.code, &systemAdvance)) return false;
    // A pair's glyph is cached by its index alone, which the charmap gives.
    GlyphEntry* entry = byIndex ? job.size->ByGlyph(ch.code) : ch.units == 1 ? job.size->ByCharacter(ch.code) : nullptr;
    std::uint32_t glyphIndex = entry ? entry->glyphIndex : 0;
    if (!entry && !byIndex && !IsLoneSurrogate(ch.code))
      glyphIndex = FTC_CMapCache_Lookup(s.charmaps, job.type.face_id, job.charmap, ch.code);
    if (byIndex) glyphIndex = ch.code;
    if (!entry && ch.units == 2 && glyphIndex) entry = job.size->ByGlyph(glyphIndex);
    const CachedBitmap* held = entry ? (job.monoRender ? entry->mono.get() : entry->other.get()) : nullptr;
    if (!held && glyphIndex == 0) {
      job.penX += SystemCharacter(job, text + at, ch, last, dxValue, draw != nullptr, system) + job.extra;
      if (dx) dx += job.step * ch.units;
      at += static_cast<UINT>(ch.units);
      continue;
    }
    std::unique_ptr<FreeTypeBitmap> made;
    if (!held) {
      made = RenderGlyph(s, job, glyphIndex);
      if (!made) return false;
    }
    const FT_BitmapGlyph glyph = made ? made->bitmap() : static_cast<const FreeTypeBitmap*>(held)->bitmap();
    const int advance = made ? static_cast<int>((glyph->root.advance.x + 0x8000) >> 16) : entry->advance;
    if (draw) {
      if (glyph->bitmap.buffer && glyph->bitmap.width && glyph->bitmap.rows)
        Blend(s, job, *draw, glyph);
      else
        system(job.dc, job.penX, job.top, job.options, nullptr, text + at, static_cast<UINT>(ch.units), nullptr);
    }
    int step = dx ? dxValue : advance;
    if (last) step = std::max({advance, step, glyph->left + PixelWidth(glyph->bitmap)});
    job.penX += step + job.extra;
    if (dx) dx += job.step * ch.units;
    if (made && glyphIndex) {
      const bool characterSlot = !byIndex && ch.units == 1;
      job.size->Store(characterSlot ? std::optional<std::uint32_t>(ch.code) : std::nullopt, glyphIndex, advance,
                      std::move(made), job.monoRender);
    }
    at += static_cast<UINT>(ch.units);
  }
  return true;
}

// The run's width with FreeType, from pen x 0; 0 when it cannot be measured.
int Measure(State& s, Job job, const char16_t* text, UINT count, ExtTextOutFunction* system) {
  if (!text || !count) return 0;
  job.penX = 0;
  job.dx = nullptr;
  if (!PrepareJob(s, job) || !GlyphLoop(s, job, text, count, nullptr, system)) return 0;
  return job.penX;
}

void FillRows(const Context& c, int top, int rows, int width, COLORREF color) {
  const std::uint32_t pixel = (std::uint32_t{GetRValue(color)} << 16) | (std::uint32_t{GetGValue(color)} << 8) | GetBValue(color);
  for (int y = std::max(0, top); y < std::min(c.height, top + rows); ++y)
    std::fill(c.pixels + static_cast<std::size_t>(y) * c.width, c.pixels + static_cast<std::size_t>(y) * c.width + std::min(width, c.width), pixel);
}

// The drawing pass: glyphs, then underline and strike-out; the pen x it ends at, -1 on failure.
int DrawPass(State& s, Job job, const Context& c, const char16_t* text, UINT count, ExtTextOutFunction* system) {
  if (!PrepareJob(s, job)) return -1;
  job.baseline = job.top + job.size->ascent;
  if (!GlyphLoop(s, job, text, count, &c, system)) return -1;
  const FT_Size_Metrics& m = job.ftFace->size->metrics;
  const int thickness = std::max(1, static_cast<int>(FT_MulDiv(job.ftFace->underline_thickness, m.y_ppem, job.ftFace->units_per_EM)));
  if (job.font.lfUnderline) {
    const int lineHeight = static_cast<int>((m.height + 32) >> 6);
    FillRows(c, std::min(job.baseline + 1, lineHeight - 1), thickness, job.penX, job.color);
  }
  if (job.font.lfStrikeOut) {
    OUTLINETEXTMETRICW otm{};
    const int position = GetOutlineTextMetricsW(job.dc, sizeof otm, &otm) ? otm.otmsStrikeoutPosition : job.size->ascent / 3;
    FillRows(c, job.baseline - position, thickness, job.penX, job.color);
  }
  return job.penX;
}

}  // namespace

namespace {

// The thread's context of this renderer start, made on first use. Under the renderer's lock.
Context* ThreadContext(State& s) {
  if (t_slot.context && t_slot.generation == s.generation) return t_slot.context;
  auto made = std::make_unique<Context>();
  t_slot = ThreadSlot{made.get(), s.generation};
  s.contexts.push_back(std::move(made));
  return t_slot.context;
}

// Where the run's box lies on the target and where the current position goes.
struct Placement {
  int left = 0, top = 0, width = 0, height = 0;
  int nextX = 0;
};

Placement Place(UINT align, POINT origin, int boxWidth, int advance, const TEXTMETRICW& tm) {
  Placement p;
  p.width = boxWidth;
  if ((align & TA_CENTER) == TA_CENTER) {
    const int half = boxWidth >= 0 ? (boxWidth + 1) / 2 : (boxWidth - 1) / 2;  // away from zero
    p.left = origin.x - half;
    p.nextX = origin.x;
  } else if (align & TA_RIGHT) {
    p.left = origin.x - boxWidth;
    p.nextX = origin.x - advance;
  } else {
    p.left = origin.x;
    p.nextX = origin.x + advance;
  }
  int bottom = origin.y + tm.tmHeight;
  p.top = origin.y;
  if ((align & TA_BASELINE) == TA_BASELINE) {
    p.top = origin.y - tm.tmAscent;
    bottom = origin.y + tm.tmDescent;
  } else if (align & TA_BOTTOM) {
    p.top = origin.y - tm.tmHeight;
    bottom = origin.y;
  }
  p.height = bottom - p.top;
  return p;
}

// The run's advance and box width: the caller's dx values with the last character's own width
// where it is wider, or FreeType's measure of the whole run. -1 when it cannot be measured.
int RunWidth(State& s, const Job& job, const char16_t* text, UINT count, const INT* dx, ExtTextOutFunction* system) {
  if (!dx) {
    const int width = Measure(s, job, text, count, system);
    return width > 0 ? width : -1;
  }
  // The last character is a pair when its two units make one.
  UINT lastStart = count - 1;
  if (count >= 2 && !(job.options & ETO_GLYPH_INDEX) && CharacterAt(text, count, count - 2).units == 2) lastStart = count - 2;
  const bool pdy = job.step == 2;
  int advance = 0;
  for (UINT i = 0; i < lastStart; ++i) advance += dx[i * job.step] + (pdy ? 0 : job.extra);
  int lastDx = 0;
  for (UINT i = lastStart; i < count; ++i) lastDx += dx[i * job.step];
  const int own = Measure(s, job, text + lastStart, count - lastStart, system);
  return advance + std::max(lastDx, own) + job.extra;
}

struct SelectedFonts {
  HDC target = nullptr, memory = nullptr;
  HFONT created = nullptr;
  HGDIOBJ targetFont = nullptr, memoryFont = nullptr, memoryBitmap = nullptr;
  ~SelectedFonts() {
    if (targetFont) SelectObject(target, targetFont);
    if (memoryFont) SelectObject(memory, memoryFont);
    if (created) DeleteObject(created);
  }
};

// The target's pixels under the box, or its background colour where the text is drawn opaque.
void PrepareBackground(HDC dc, const Context& c, const Placement& box, UINT options, const RECT* rect,
                       ExtTextOutFunction* system) {
  const bool opaqueRect = rect && (options & ETO_OPAQUE);
  if (opaqueRect || GetBkMode(dc) == OPAQUE) {
    const COLORREF bk = GetBkColor(dc);
    const std::uint32_t pixel = (std::uint32_t{GetRValue(bk)} << 16) | (std::uint32_t{GetGValue(bk)} << 8) | GetBValue(bk);
    std::fill(c.pixels, c.pixels + static_cast<std::size_t>(c.width) * c.height, pixel);
    if (opaqueRect) system(dc, 0, 0, ETO_OPAQUE, rect, u"", 0, nullptr);
    return;
  }
  BitBlt(c.memory, 0, 0, box.width, box.height, dc, box.left, box.top, SRCCOPY);
}

void CopyBack(HDC dc, const Context& c, const Placement& box, int penX, UINT options, const RECT* rect) {
  const int width = std::min(penX, c.width);
  if (rect && (options & ETO_CLIPPED)) {
    const RECT visible{std::max(rect->left, box.left), std::max(rect->top, box.top),
                       std::min(rect->right, box.left + width), std::min(rect->bottom, box.top + box.height)};
    if (visible.left < visible.right && visible.top < visible.bottom)
      BitBlt(dc, visible.left, visible.top, visible.right - visible.left, visible.bottom - visible.top, c.memory,
             visible.left - box.left, visible.top - box.top, SRCCOPY);
    return;
  }
  // The transform is the identity within the tolerance: the copy is not scaled.
  BitBlt(dc, box.left, box.top, width, box.height, c.memory, 0, 0, SRCCOPY);
}

bool IsMonochrome(HDC dc) {
  BITMAP bitmap{};
  HGDIOBJ selected = GetCurrentObject(dc, OBJ_BITMAP);
  return selected && GetObjectW(selected, sizeof bitmap, &bitmap) && bitmap.bmBitsPixel == 1;
}

// The run drawn by FreeType, under the renderer's lock with the thread's context; false to let
// the system draw it.
bool RenderInContext(State& s, Context& c, HDC dc, POINT origin, UINT options, const RECT* rect, LPCWSTR text,
                     UINT count, const INT* dx, double scaleX, ExtTextOutFunction* system) {
  WCHAR face[LF_FACESIZE] = {};
  TEXTMETRICW tm{};
  if (GetDeviceCaps(dc, TECHNOLOGY) != DT_RASDISPLAY || GetMapMode(dc) != MM_TEXT || GetTextFaceW(dc, LF_FACESIZE, face) <= 0 ||
      !GetTextMetricsW(dc, &tm))
    return false;
  if (!c.memory && !(c.memory = CreateCompatibleDC(nullptr))) return false;
  HGDIOBJ current = GetCurrentObject(dc, OBJ_FONT);
  if (!current) current = GetStockObject(SYSTEM_FONT);
  LOGFONTW font{};
  if (!GetObjectW(current, sizeof font, &font)) return false;
  if (font.lfHeight == 0) font.lfHeight = tm.tmHeight;
  else if (scaleX != 1) font.lfHeight = static_cast<LONG>(font.lfHeight * scaleX);
  SelectedFonts fonts{dc, c.memory};
  if (!(fonts.created = CreateFontIndirectW(&font))) return false;
  fonts.memoryFont = SelectObject(c.memory, fonts.created);
  fonts.targetFont = SelectObject(dc, fonts.created);
  if (!GetTextMetricsW(dc, &tm)) return false;
  Job job;
  job.dc = c.memory;
  job.font = font;
  job.options = options & ~static_cast<UINT>(ETO_OPAQUE);
  job.monoTarget = IsMonochrome(dc);
  job.color = GetTextColor(dc);
  job.dx = dx;
  job.step = (options & ETO_PDY) ? 2 : 1;
  int width = RunWidth(s, job, text, count, dx, system);
  if (width < 0) return false;
  const int advance = width;
  if (tm.tmItalic) {
    ABC last{};
    if (GetCharABCWidthsW(dc, text[count - 1], text[count - 1], &last)) width += tm.tmOverhang - last.abcC;
  }
  if (font.lfEscapement != 0) return false;
  const UINT align = GetTextAlign(dc);
  const Placement box = Place(align, origin, width, advance, tm);
  if (box.width < 1 || box.height < 1) return false;
  if (!GetSurface(c, box.width + tm.tmMaxCharWidth, box.height)) return false;
  PrepareBackground(dc, c, box, options, rect, system);
  SetTextAlign(c.memory, TA_LEFT | TA_TOP);
  SetTextColor(c.memory, job.color);
  SetBkMode(c.memory, TRANSPARENT);
  job.top = 0;
  const int penX = DrawPass(s, job, c, text, count, system);
  if (penX < 0) return false;
  CopyBack(dc, c, box, penX, options, rect);
  if (align & TA_UPDATECP) MoveToEx(dc, box.nextX, origin.y, nullptr);
  return true;
}

}  // namespace

int TextRenderer::RenderRun(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                            const INT* dx, ExtTextOutFunction* system) {
  if (!state_ || t_busy) return -1;
  State& s = *state_;
  XFORM world{1, 0, 0, 1, 0, 0};
  if (!GetWorldTransform(dc, &world)) world = XFORM{1, 0, 0, 1, 0, 0};
  if (!IsIdentity(world)) return -1;
  // The whole run under the lock: a renderer stop waits for it, so no thread's surface goes
  // while it draws.
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.running) return -1;
  Context* c = ThreadContext(s);
  t_busy = true;
  POINT origin{x, y};
  if (GetTextAlign(dc) & TA_UPDATECP) GetCurrentPositionEx(dc, &origin);
  const bool drawn = RenderInContext(s, *c, dc, origin, options, rect, text, count, dx, world.eM11, system);
  t_busy = false;
  return drawn ? 0 : -1;
}

TextRenderer& TextRenderer::Instance() {
  static TextRenderer* const instance = new TextRenderer();
  return *instance;
}

bool TextRenderer::Start(const RenderSettings& settings) {
  if (!state_) state_ = new State();  // kept for the process's life: threads may be inside it
  State& s = *state_;
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.running) return true;
  s.settings = settings;
  s.faces = std::make_unique<FaceCache>(settings.maximumFaces, settings.maximumSizes, settings.tuning[3]);
  if (FT_Init_FreeType(&s.library)) {
    s.library = nullptr;
    return false;
  }
  if (FTC_Manager_New(s.library, static_cast<FT_UInt>(settings.maximumFaces), static_cast<FT_UInt>(settings.maximumSizes),
                      static_cast<FT_ULong>(settings.maximumCacheBytes), &RequestFace, &s.faces, &s.manager) ||
      FTC_CMapCache_New(s.manager, &s.charmaps) || FTC_ImageCache_New(s.manager, &s.images)) {
    s.StopFreeType();
    s.faces.reset();
    return false;
  }
  if (settings.lcdFilter >= 1 && settings.lcdFilter <= 16)
    FT_Library_SetLcdFilter(s.library, static_cast<FT_LcdFilter>(settings.lcdFilter));
  s.tables = ComputeBlendTables(settings);
  ++s.generation;
  s.running = true;
  return true;
}

void TextRenderer::Stop() {
  if (!state_) return;
  State& s = *state_;
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.running) return;
  s.running = false;
  ++s.generation;  // every thread's slot now names a context that is gone
  // The cached glyphs are FreeType's: they go before the library does.
  s.faces.reset();
  s.StopFreeType();
  s.contexts.clear();
}

TextRenderer::CacheCounts TextRenderer::Counts() {
  CacheCounts counts;
  if (!state_) return counts;
  std::lock_guard<std::mutex> guard(state_->lock);
  if (!state_->faces) return counts;
  state_->faces->ForEachFace([&](const FaceEntry& face) {
    ++counts.faces;
    counts.activeSizes += face.activeSizes();
    face.ForEachSize([&](const SizeEntry& size) {
      counts.glyphs += size.glyphCount();
      counts.pages += size.pageCount();
    });
  });
  return counts;
}

namespace {

// The function ExtTextOutW's entry held before hooking; the unhooked one after.
void* g_extTextOut = nullptr;
std::mutex g_renderHookLock;
bool g_renderHooked = false;

ExtTextOutFunction* SystemTextOut() { return reinterpret_cast<ExtTextOutFunction*>(g_extTextOut); }

BOOL HookedExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx) {
  if (dc && text && count && !(options & kPassToSystem) &&
      TextRenderer::Instance().RenderRun(dc, x, y, options, rect, text, count, dx, SystemTextOut()) >= 0)
    return TRUE;
  return SystemTextOut()(dc, x, y, options, rect, text, count, dx);
}

}  // namespace

void HookRender() {
  TextSettings& settings = TextSettings::Instance();
  settings.EnsureRead();
  if (!settings.enabled()) return;
  std::lock_guard<std::mutex> guard(g_renderHookLock);
  if (g_renderHooked) return;
  if (!g_extTextOut) g_extTextOut = ResolveEntry(u"gdi32", "ExtTextOutW");
  if (!g_extTextOut || !InstallHook(&g_extTextOut, reinterpret_cast<void*>(&HookedExtTextOutW))) return;
  g_renderHooked = true;
  // A renderer that cannot start answers every run with the system's drawing.
  TextRenderer::Instance().Start(ReadRenderSettings(settings.FreetypeIni(), settings.weightIndex()));
}

void RemoveRenderHook() {
  std::lock_guard<std::mutex> guard(g_renderHookLock);
  if (!g_renderHooked) return;
  RemoveHook(&g_extTextOut, reinterpret_cast<void*>(&HookedExtTextOutW));
  TextRenderer::Instance().Stop();
  g_renderHooked = false;
}

void UnHookRender() {
  TextSettings& settings = TextSettings::Instance();
  settings.EnsureRead();
  if (settings.enabled()) RemoveRenderHook();
}

}  // namespace supplement
