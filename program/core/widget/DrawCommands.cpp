/*
 * Paints a tree of XML elements onto a DrawCommandCanvas. DrawElement walks the tree depth first,
 * and the method text of each element picks the image, nine-part or string routine. Those routines
 * read attributes through small helpers that turn a failed read into a default and bound the
 * coordinates, then pass finished rectangles to the canvas. Source and border rectangles are
 * scaled by the canvas factor, while an element's own rectangle is used as it comes. Nothing is
 * kept here between calls: images, fonts and colours belong to the canvas, and EnsureFont must
 * succeed before text is drawn.
 */
#include "DrawCommands.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "AttributeTable.h"
#include "platform/gdi/types.h"
#include "platform/utf16.h"

namespace {

constexpr int kSrcRect = 0x102, kBorderRect = 0x103, kGlowSize = 0x104, kGlow = 0x113,
              kOverlayId = 0x27, kWordBreak = 0x300, kBackgroundColor = 0x305, kGlowColor = 0x307,
              kEndEllipsis = 0x30b;

// The fallback serves twice: the element gets it as the default for a missing attribute, and it is
// returned when the call itself fails.
bool ReadBool(YzIXmlElement* e, int code, bool fallback) {
  bool v = fallback;
  return SUCCEEDED(e->GetBool(code, &v, fallback)) ? v : fallback;
}

// A failed read and a null pointer both become an empty string, so callers test only for empty.
std::u16string ReadText(YzIXmlElement* e, int code) {
  LPCWSTR text = u"";
  if (FAILED(e->GetText(code, &text, u"")) || !text) return {};
  return text;
}

// Rectangles come from definitions and may hold any 32-bit numbers. Kept within this bound,
// every sum and difference of the piece arithmetic below (and of the pixel loops after it)
// stays inside 32 bits; nothing that far out lies on a surface.
constexpr LONG kCoordinateLimit = 1 << 28;

LONG Bounded(LONG n) { return std::clamp(n, -kCoordinateLimit, kCoordinateLimit); }

RECT BoundedRect(const RECT& r) {
  return RECT{Bounded(r.left), Bounded(r.top), Bounded(r.right), Bounded(r.bottom)};
}

// A failed read gives the all-zero rectangle, which the callers take as "no source given" or "no
// border".
RECT ReadRect(YzIXmlElement* e, int code) {
  RECT r{};
  if (FAILED(e->GetRect(code, &r, 0, 0, 0, 0))) return RECT{};
  return BoundedRect(r);
}

RECT OwnRect(YzIXmlElement* e) {
  RECT r{};
  if (FAILED(e->GetOwnRect(attr::kRect, &r, 0, 0, 0, 0))) return RECT{};
  return BoundedRect(r);
}

// The subtraction is done in 64 bits because right minus left of two arbitrary 32-bit numbers can
// overflow. Reversed rectangles count as empty too.
bool IsEmpty(const RECT& r) {
  return int64_t{r.right} - r.left <= 0 || int64_t{r.bottom} - r.top <= 0;
}
// Not the same test as IsEmpty: {5,5,5,5} is empty but not zero, so as a source it draws nothing
// instead of standing for the whole image.
bool IsZero(const RECT& r) { return !r.left && !r.top && !r.right && !r.bottom; }

bool IsHex(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Lets the nine-part code pass each piece unchecked: a border of 0, or borders wider than the
// rectangle, give empty pieces that are dropped here.
void DrawPiece(DrawCommandCanvas& canvas, const CanvasImage& image, const RECT& d, const RECT& s) {
  if (!IsEmpty(d) && !IsEmpty(s)) canvas.DrawImage(image, d, s);
}

// Cuts source and destination by the same border widths, so corners keep their size, edges stretch
// along one axis, and only the centre depends on the method.
void DrawNinePart(DrawCommandCanvas& canvas, YzIXmlElement* e, const std::u16string& method,
                  const RECT* clip) {
  std::u16string src = ReadText(e, attr::kSrcId);
  if (src.empty()) return;
  std::optional<CanvasImage> image = canvas.FindImage(src);
  if (!image) return;
  const RECT R = OwnRect(e);
  RECT S = ScaleRect(ReadRect(e, kSrcRect), canvas.ScaleFactor());
  const RECT B = ScaleRect(ReadRect(e, kBorderRect), canvas.ScaleFactor());
  if (!IsRectInside(&R, clip) || IsEmpty(R)) return;
  // Without a source rectangle the whole image is used, in its own pixels and with no scaling.
  if (IsZero(S)) S = RECT{0, 0, image->width, image->height};
  const CanvasImage& im = *image;
  DrawPiece(canvas, im, {R.left, R.top, R.left + B.left, R.top + B.top},
            {S.left, S.top, S.left + B.left, S.top + B.top});
  DrawPiece(canvas, im, {R.left, R.top + B.top, R.left + B.left, R.bottom - B.bottom},
            {S.left, S.top + B.top, S.left + B.left, S.bottom - B.bottom});
  DrawPiece(canvas, im, {R.left, R.bottom - B.bottom, R.left + B.left, R.bottom},
            {S.left, S.bottom - B.bottom, S.left + B.left, S.bottom});
  DrawPiece(canvas, im, {R.left + B.left, R.top, R.right - B.right, R.top + B.top},
            {S.left + B.left, S.top, S.right - B.right, S.top + B.top});
  // For R {0,0,100,40} and a border of 4 on each side the centre is {4,4,96,36}.
  const RECT C{R.left + B.left, R.top + B.top, R.right - B.right, R.bottom - B.bottom};
  const RECT SC{S.left + B.left, S.top + B.top, S.right - B.right, S.bottom - B.bottom};
  // "drawframe" matches none of these branches, so its centre is left as it was.
  if (method == u"drawbox") {
    DrawPiece(canvas, im, C, SC);
  } else if (method == u"drawtile") {
    // Each tile is drawn one DPI-scaled unit larger than its source: a source 10 wide becomes 11
    // when ScaleByDpi(1) is 1. The step equals that size, so tiles meet without overlapping.
    const int tileWidth = (SC.right - SC.left) + canvas.ScaleByDpi(1);
    const int tileHeight = (SC.bottom - SC.top) + canvas.ScaleByDpi(1);
    // Tiles of an empty source draw nothing, and tiles off the surface show nothing: neither
    // is walked, so that a large area of small tiles costs only what can be seen.
    if (tileWidth > 0 && tileHeight > 0 && !IsEmpty(SC)) {
      // When the canvas reports no bounds, the whole centre counts as visible.
      const RECT visible = canvas.SurfaceBounds().value_or(C);
      // Skips whole steps only, so the tiles stay on the grid that starts at the centre's corner.
      // From 10 to 95 in steps of 30 gives 10 + 85 / 30 * 30 = 70, the tile that contains 95.
      auto firstStep = [](LONG from, LONG to, int step) {
        return to > from ? from + (int64_t{to} - from) / step * step : int64_t{from};
      };
      const int64_t bottom = std::min<int64_t>(C.bottom, visible.bottom);
      const int64_t right = std::min<int64_t>(C.right, visible.right);
      for (int64_t y = firstStep(C.top, visible.top, tileHeight); y < bottom; y += tileHeight) {
        // The last row may reach one pixel past the centre. With top 0, bottom 25 and height 11
        // the rows are 0-11, 11-22 and 22-26; the last still takes the full source, so it is
        // squeezed, not cropped.
        const int64_t rowBottom = std::min<int64_t>(y + tileHeight, int64_t{C.bottom} + 1);
        for (int64_t x = firstStep(C.left, visible.left, tileWidth); x < right; x += tileWidth)
          DrawPiece(canvas, im,
                    {static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + tileWidth),
                     static_cast<LONG>(rowBottom)},
                    SC);
      }
    }
  } else if (method == u"drawwindow") {
    std::u16string color = ReadText(e, kBackgroundColor);
    COLORREF fill = canvas.BackgroundColor();
    if (!color.empty()) {
      // errno is cleared first because a successful conversion need not reset it, and an old
      // ERANGE would turn the colour to 0.
      errno = 0;
      unsigned long v = tw::WideToULong32(color.c_str(), nullptr, 16);
      // The mask keeps the 24 bits of a COLORREF, whose lowest byte is red: "ff8000ff" becomes
      // 0x8000ff.
      fill = static_cast<COLORREF>((errno == ERANGE ? 0 : v) & 0xFFFFFF);
    }
    canvas.FillSolid(C, fill);
  }
  // These pieces follow the centre so that they paint over whatever the tiles spill into the right
  // and bottom borders.
  DrawPiece(canvas, im, {R.left + B.left, R.bottom - B.bottom, R.right - B.right, R.bottom},
            {S.left + B.left, S.bottom - B.bottom, S.right - B.right, S.bottom});
  DrawPiece(canvas, im, {R.right - B.right, R.top, R.right, R.top + B.top},
            {S.right - B.right, S.top, S.right, S.top + B.top});
  DrawPiece(canvas, im, {R.right - B.right, R.top + B.top, R.right, R.bottom - B.bottom},
            {S.right - B.right, S.top + B.top, S.right, S.bottom - B.bottom});
  DrawPiece(canvas, im, {R.right - B.right, R.bottom - B.bottom, R.right, R.bottom},
            {S.right - B.right, S.bottom - B.bottom, S.right, S.bottom});
}

void DrawImageCommand(DrawCommandCanvas& canvas, YzIXmlElement* e, bool icon, const RECT* clip) {
  std::u16string src = ReadText(e, attr::kSrcId);
  if (!src.empty()) {
    if (std::optional<CanvasImage> image = canvas.FindImage(src)) {
      const RECT R = OwnRect(e);
      RECT S = ReadRect(e, kSrcRect);
      if (IsRectInside(&R, clip) && !IsEmpty(R)) {
        // The zero test comes before scaling. A small source that truncates to nothing is then
        // skipped by the next check and not mistaken for "whole image".
        S = IsZero(S) ? RECT{0, 0, image->width, image->height} : ScaleRect(S, canvas.ScaleFactor());
        if (!IsEmpty(S)) {
          if (icon) {
            canvas.DrawIcon(*image, R, S);
          } else {
            canvas.DrawImage(*image, R, S);
          }
        }
      }
    }
  }
  // The overlay is drawn whatever happened above, and never culled.
  std::u16string overlay = ReadText(e, kOverlayId);
  if (overlay.empty()) return;
  if (std::optional<CanvasImage> image = canvas.FindImage(overlay)) {
    const RECT R = OwnRect(e);
    // The overlay ignores the source rectangle: the full image is fitted to the element's
    // rectangle, through DrawImage even for an icon.
    const RECT S{0, 0, image->width, image->height};
    if (!IsEmpty(R) && !IsEmpty(S)) canvas.DrawImage(*image, R, S);
  }
}

// Empty, culled or zero-sized text returns before EnsureFont, so no font is created for it.
void DrawStringCommand(DrawCommandCanvas& canvas, YzIXmlElement* e, const RECT* clip) {
  std::u16string text = ReadText(e, attr::kText);
  if (text.empty()) return;
  const RECT R = OwnRect(e);
  if (!IsRectInside(&R, clip) || IsEmpty(R)) return;
  std::u16string font = ReadText(e, attr::kFontId);
  if (!EnsureFont(canvas, font)) return;
  UINT format = 0;
  const bool prefix = ReadBool(e, attr::kPrefix, false);
  if (!ReadBool(e, kWordBreak, false)) {
    // DT_VCENTER works only together with DT_SINGLELINE, so wrapped text starts at the top.
    format = DT_SINGLELINE | DT_VCENTER;
    if (ReadBool(e, kEndEllipsis, true)) format |= DT_END_ELLIPSIS;
  } else {
    format = DT_WORDBREAK;
  }
  // Without this flag GDI takes "&" as a mark to underline the next character instead of drawing
  // it.
  if (!prefix) format |= DT_NOPREFIX;
  GlowRequest glow;
  glow.glow = ReadBool(e, kGlow, false);
  INT size = 3;
  if (SUCCEEDED(e->GetInt(kGlowSize, &size, 3))) glow.size = size;
  glow.color = ReadText(e, kGlowColor);
  canvas.DrawString(font, text, R, format, glow);
}

}  // namespace

// Scales the corner and the size separately, so equal sizes stay equal wherever they lie. At 1.5,
// left 1 and right 4 become 1 and 1 + trunc(4.5) = 5, where scaling the right edge directly would
// give 6.
RECT ScaleRect(const RECT& r, float factor) {
  // In 64 bits and kept within the coordinate bound: the rectangle may hold any numbers.
  auto scaled = [factor](int64_t n) {
    const float v = std::trunc(static_cast<float>(n) * factor);
    // Converting NaN or an out-of-range float to an integer is undefined, hence this test and the
    // clamp before the cast.
    if (!(v == v)) return int64_t{0};
    return static_cast<int64_t>(std::clamp(v, -float(kCoordinateLimit), float(kCoordinateLimit)));
  };
  const int64_t left = scaled(r.left), top = scaled(r.top);
  return BoundedRect(RECT{static_cast<LONG>(left), static_cast<LONG>(top),
                          static_cast<LONG>(std::clamp<int64_t>(left + scaled(int64_t{r.right} - r.left),
                                                                -kCoordinateLimit, kCoordinateLimit)),
                          static_cast<LONG>(std::clamp<int64_t>(top + scaled(int64_t{r.bottom} - r.top),
                                                                -kCoordinateLimit, kCoordinateLimit))});
}

// Tests full containment, not overlap: an element that sticks out of the clip by one pixel is
// skipped whole. A null clip means no limit.
bool IsRectInside(const RECT* rect, const RECT* clip) {
  if (!rect || !clip) return true;
  return rect->left >= clip->left && rect->top >= clip->top && rect->right <= clip->right &&
         rect->bottom <= clip->bottom;
}

std::optional<FontSpec> ParseFontText(const std::u16string& text, float scale, uint32_t defaultColor) {
  // Exactly four comma-separated fields: face, size of [0-9.-]*, empty or 0x and hex digits,
  // style letters.
  size_t c1 = text.find(u','), c2 = std::u16string::npos, c3 = std::u16string::npos;
  if (c1 != std::u16string::npos) c2 = text.find(u',', c1 + 1);
  if (c2 != std::u16string::npos) c3 = text.find(u',', c2 + 1);
  // Fewer than three commas or more than three reject the text.
  if (c3 == std::u16string::npos || text.find(u',', c3 + 1) != std::u16string::npos) return std::nullopt;
  std::u16string size = text.substr(c1 + 1, c2 - c1 - 1);
  std::u16string color = text.substr(c2 + 1, c3 - c2 - 1);
  for (char16_t c : size)
    if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-')) return std::nullopt;
  if (!color.empty()) {
    if (color.size() < 3 || color[0] != u'0' || color[1] != u'x') return std::nullopt;
    for (size_t i = 2; i < color.size(); ++i)
      if (!IsHex(color[i])) return std::nullopt;
  }
  FontSpec font;
  font.face = text.substr(0, c1);
  float points = 0;
  if (!size.empty()) {
    char16_t* end = nullptr;
    errno = 0;
    double v = tw::WideToDouble(size.c_str(), &end);
    // A size such as "-" passes the character check but converts to no number, so points stays 0.
    if (end != size.c_str() && errno != ERANGE) points = static_cast<float>(v);
  }
  // The size is in points, as the skins write it: the character height of a 96-DPI screen is
  // 96/72 of it, negative as font heights that leave out the leading are, and the screen's scale
  // applies on top. A positive height in pixels would draw a 9-point text 7 pixels high.
  font.size = points == 0 ? 0.0f : -(points * 96.0f / 72.0f) * scale;
  font.color = defaultColor;
  if (!color.empty()) {
    errno = 0;
    unsigned long v = tw::WideToULong32(color.c_str(), nullptr, 16);
    // A colour too large for the conversion keeps the default and does not reject the font.
    if (errno != ERANGE) font.color = static_cast<uint32_t>(v);
  }
  std::u16string style = text.substr(c3 + 1);
  // Letters may come in any order, and unknown or lower-case ones are ignored: "BU" sets 1 and 4.
  if (style.find(u'B') != std::u16string::npos) font.style |= 1;
  if (style.find(u'I') != std::u16string::npos) font.style |= 2;
  if (style.find(u'U') != std::u16string::npos) font.style |= 4;
  if (style.find(u'S') != std::u16string::npos) font.style |= 8;
  if (style.find(u'D') != std::u16string::npos) font.style |= 0x1000;
  return font;
}

// The complete font text is the key, so elements with the same text share one font. Scale and
// default colour are read only when it is created. Malformed text returns false, and the string is
// not drawn.
bool EnsureFont(DrawCommandCanvas& canvas, const std::u16string& fontText) {
  if (canvas.HasFont(fontText)) return true;
  if (fontText.empty()) {
    FontSpec font;
    font.color = canvas.DefaultTextColor();
    return canvas.CreateFont(fontText, font);
  }
  std::optional<FontSpec> font = ParseFontText(fontText, canvas.ScaleFactor(), canvas.DefaultTextColor());
  return font && canvas.CreateFont(fontText, *font);
}

// A hidden element hides its whole subtree, while an unknown method draws nothing itself but still
// reaches its children. Parents are drawn before children, and children in index order, so later
// ones land on top.
void DrawElement(DrawCommandCanvas& canvas, YzIXmlElement* element, const RECT* clip) {
  bool visible = false;
  if (!element || FAILED(element->GetBool(attr::kVisible, &visible, true)) || !visible) return;
  const std::u16string method = ReadText(element, attr::kMethod);
  if (method == u"drawimage" || method == u"drawicon") {
    DrawImageCommand(canvas, element, method == u"drawicon", clip);
  } else if (method == u"drawbox" || method == u"drawtile" || method == u"drawframe" ||
             method == u"drawwindow") {
    DrawNinePart(canvas, element, method, clip);
  } else if (method == u"drawstring") {
    DrawStringCommand(canvas, element, clip);
  }
  // Declared outside the if because childClip may point to it throughout the recursion below.
  RECT own{};
  const RECT* childClip = clip;
  if (ReadBool(element, attr::kClipping, false)) {
    own = OwnRect(element);
    // The element's own rectangle replaces the inherited clip for its children; the element itself
    // was tested against the inherited one.
    childClip = &own;
  }
  INT count = 0;
  if (FAILED(element->GetChildCount(&count))) return;
  for (INT i = 0; i < count; ++i) {
    YzIXmlElement* child = nullptr;
    // A child that cannot be fetched is skipped and its siblings are still drawn. Each fetched
    // child carries a reference, released once its subtree is done.
    if (FAILED(element->GetChild(static_cast<UINT>(i), &child)) || !child) continue;
    DrawElement(canvas, child, childClip);
    child->Release();
  }
}
