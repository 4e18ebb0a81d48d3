// GDI+ drawing: a Graphics over a DC, a window or an image, with image drawing by nearest,
// bilinear or box sampling, colour matrices and keys, three-point drawing, text and DCs over images.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <string_view>

#include "gdi/GdiCodec.h"
#include "gdi/GdiInternal.h"
#include "gdi/GdiPlusImageData.h"
#include "platform/kernel/file.h"
#include "platform/utf16.h"

namespace Gdiplus {

// Drawing runs from a source image through a sampling step into a target made of visible
// rectangles and a pixel accessor. MakeTarget builds that target, from the image's own buffer if
// there is one and otherwise from the DC's surface, and Put blends or copies each premultiplied
// pixel into it. The rectangle overloads of DrawImage end in Draw, while the three-point one maps
// pixels itself. Text goes another way: DrawString borrows a DC from GetHDC, and for an image that
// DC holds a copy which ReleaseHDC writes back. Drawing calls and mode setters record their
// outcome in lastStatus_.
Graphics::Graphics(HDC dc) : dc_(dc) {
  if (!tw::gdi::LookupAs<tw::gdi::DcObject>(dc)) lastStatus_ = InvalidParameter;
}
Graphics::Graphics(Image* image) : image_(image) {
  if (!image || image->data_->width <= 0) lastStatus_ = InvalidParameter;
}
// This DC comes from GetDC and has to go back through ReleaseDC, which ownsDc_ tells the
// destructor; a DC passed in by the caller is left alone.
Graphics::Graphics(HWND window, BOOL) : dc_(GetDC(window)), window_(window), ownsDc_(true) {
  if (!dc_) lastStatus_ = InvalidParameter;
}
Graphics::~Graphics() {
  // A DC still out for an image is copied back here, so the image must still exist when the
  // Graphics is destroyed.
  if (imageDc_) ReleaseHDC(imageDc_);
  if (ownsDc_ && dc_) ReleaseDC(window_, dc_);
}
// The caller owns and deletes what the From functions return. Bad arguments still give an object,
// so its GetLastStatus has to be asked.
Graphics* Graphics::FromHWND(HWND window, BOOL icm) { return new Graphics(window, icm); }
Graphics* Graphics::FromHDC(HDC dc) { return new Graphics(dc); }
Graphics* Graphics::FromImage(Image* image) { return new Graphics(image); }

Status Graphics::SetInterpolationMode(InterpolationMode mode) {
  // A value out of range leaves the current mode in force and only sets the status.
  if (mode < InterpolationModeDefault || mode > InterpolationModeHighQualityBicubic) return lastStatus_ = InvalidParameter;
  interpolation_ = mode;
  return lastStatus_ = Ok;
}

Status Graphics::SetCompositingMode(CompositingMode mode) {
  if (mode != CompositingModeSourceOver && mode != CompositingModeSourceCopy) return lastStatus_ = InvalidParameter;
  compositing_ = mode;
  return lastStatus_ = Ok;
}

Status Graphics::SetPixelOffsetMode(PixelOffsetMode mode) {
  if (mode < PixelOffsetModeDefault || mode > PixelOffsetModeHalf) return lastStatus_ = InvalidParameter;
  pixelOffset_ = mode;
  return lastStatus_ = Ok;
}

namespace {

// A colour matrix applied to a pixel: straight ARGB in, each channel from 0 to 1, clamped out.
std::uint32_t Recolor(std::uint32_t straight, const ColorMatrix& m) {
  // The pixel is a row vector (red, green, blue, alpha, 1) multiplied by the matrix, so row 4
  // holds constant offsets. With an identity matrix whose m[4][0] is 0.2, a red of 100 becomes
  // 100/255 + 0.2, which rounds back to 151.
  const double in[5] = {((straight >> 16) & 0xFF) / 255.0, ((straight >> 8) & 0xFF) / 255.0, (straight & 0xFF) / 255.0,
                        (straight >> 24) / 255.0, 1.0};
  double out[4];
  for (int c = 0; c < 4; ++c) {
    double v = 0;
    for (int r = 0; r < 5; ++r) v += in[r] * m.m[r][c];
    // Without the clamp a channel could exceed 8 bits and spill into its neighbour when the bytes
    // are packed below.
    out[c] = std::clamp(v, 0.0, 1.0);
  }
  auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(v * 255.0)); };
  return (byte(out[3]) << 24) | (byte(out[0]) << 16) | (byte(out[1]) << 8) | byte(out[2]);
}

// The pixels a Graphics draws into: an image's buffer, or a DC's visible device area.
struct Target {
  std::vector<RECT> visible;
  std::function<std::uint32_t&(int, int)> at;
  PixelFormat format = PixelFormat32bppPARGB;
};

bool MakeTarget(HDC dc, Image* image, ImageData* imageData, Target* t, std::shared_ptr<tw::gdi::DcObject>* holder) {
  if (image) {
    ImageData* d = imageData;
    // A locked image is refused as a target, so nothing draws into it between LockBits and
    // UnlockBits.
    if (d->locked || d->width <= 0) return false;
    t->visible.push_back(RECT{0, 0, d->width, d->height});
    t->format = d->format;
    t->at = [d](int x, int y) -> std::uint32_t& { return d->Row(y)[x]; };
    return true;
  }
  auto object = tw::gdi::LookupAs<tw::gdi::DcObject>(dc);
  tw::gdi::Surface* s = object ? object->Target() : nullptr;
  if (!s) return false;
  *holder = object;
  // The surface's extent in the DC's device coordinates: with an origin of (10, 5) on a 100 by 80
  // surface it is (-10, -5) to (90, 75). Cutting the visible rectangles to it keeps the accessor
  // below within the surface.
  RECT bounds{-object->surfaceOrigin.x, -object->surfaceOrigin.y, s->width - object->surfaceOrigin.x,
              s->height - object->surfaceOrigin.y};
  for (const RECT& v : object->Visible()) {
    RECT r;
    if (tw::gdi::Intersect(&r, v, bounds)) t->visible.push_back(r);
  }
  // The accessor captures plain pointers, so it works only while the caller's holder keeps the DC
  // object alive.
  tw::gdi::DcObject* raw = object.get();
  t->at = [raw, s](int x, int y) -> std::uint32_t& {
    return s->At(x + raw->surfaceOrigin.x, y + raw->surfaceOrigin.y);
  };
  return true;
}

// Writes a premultiplied source pixel into the target, over what is there or in its place.
void Put(std::uint32_t s, std::uint32_t& d, PixelFormat format, CompositingMode mode) {
  if (mode == CompositingModeSourceCopy) {
    d = FromPremultiplied(s, format);
    return;
  }
  // Source-over on premultiplied channels: source plus destination times (255 - source alpha).
  // Half-opaque red 0x80800000 over opaque white has an inverse of 127 and gives 0xFFFF7F7F. The
  // cap at 255 catches a source channel larger than its alpha.
  std::uint32_t dp = ToPremultiplied(d, format), inverse = 255 - (s >> 24), o = 0;
  for (int c = 0; c < 4; ++c)
    o |= std::min<std::uint32_t>(255, ((s >> (8 * c)) & 0xFF) + Div255(((dp >> (8 * c)) & 0xFF) * inverse)) << (8 * c);
  d = FromPremultiplied(o, format);
}

}  // namespace

Status Graphics::Clear(const Color& color) {
  Target t;
  std::shared_ptr<tw::gdi::DcObject> holder;
  if (!MakeTarget(dc_, image_, image_ ? image_->data_ : nullptr, &t, &holder)) return lastStatus_ = InvalidParameter;
  // The colour is converted once and then stored, not blended, so a translucent colour replaces
  // what was there whatever the compositing mode.
  std::uint32_t value = FromPremultiplied(Premultiply(color.GetValue()), t.format);
  for (const RECT& r : t.visible)
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) t.at(x, y) = value;
  return lastStatus_ = Ok;
}

Status Graphics::DrawImage(Image* image, INT x, INT y) {
  if (!image) return lastStatus_ = InvalidParameter;
  // Source and destination sizes are equal here, so Draw copies pixel for pixel without
  // interpolating.
  return Draw(image, x, y, image->data_->width, image->data_->height, 0, 0, image->data_->width, image->data_->height);
}
Status Graphics::DrawImage(Image* image, INT x, INT y, INT width, INT height) {
  if (!image) return lastStatus_ = InvalidParameter;
  return Draw(image, x, y, width, height, 0, 0, image->data_->width, image->data_->height);
}
Status Graphics::DrawImage(Image* image, const Rect& d) { return DrawImage(image, d.X, d.Y, d.Width, d.Height); }
Status Graphics::DrawImage(Image* image, const Rect& d, INT sx, INT sy, INT sw, INT sh, Unit unit,
                           const ImageAttributes* attributes, void*, void*) {
  if (unit != UnitPixel) return lastStatus_ = NotImplemented;
  return Draw(image, d.X, d.Y, d.Width, d.Height, sx, sy, sw, sh, attributes);
}

namespace {
// A pixel position far beyond any image, held where arithmetic on it cannot overflow: callers
// only compare it with image bounds. Not-a-number counts as far before the image.
constexpr double kFarPixel = 1 << 29;
int PixelAt(double position) {
  // The test is written negated so that not-a-number, which fails every comparison, takes this
  // branch. Two results differ by at most 2^30, so subtracting one from the other, as RoundRect
  // does, still fits an int.
  if (!(position >= -kFarPixel)) return -static_cast<int>(kFarPixel);
  return static_cast<int>(std::min(position, kFarPixel));
}

// The whole pixels a fractional destination covers: edges round to the nearest pixel boundary.
void RoundRect(const RectF& r, INT* x, INT* y, INT* w, INT* h) {
  *x = PixelAt(std::round(r.X));
  *y = PixelAt(std::round(r.Y));
  *w = PixelAt(std::round(r.X + r.Width)) - *x;
  *h = PixelAt(std::round(r.Y + r.Height)) - *y;
}
}  // namespace

Status Graphics::DrawImage(Image* image, const RectF& d) {
  if (!image) return lastStatus_ = InvalidParameter;
  return DrawImage(image, d, 0, 0, REAL(image->data_->width), REAL(image->data_->height), UnitPixel);
}
Status Graphics::DrawImage(Image* image, REAL x, REAL y, REAL width, REAL height) {
  return DrawImage(image, RectF(x, y, width, height));
}
Status Graphics::DrawImage(Image* image, const RectF& d, REAL sx, REAL sy, REAL sw, REAL sh, Unit unit,
                           const ImageAttributes* attributes, void*, void*) {
  if (unit != UnitPixel) return lastStatus_ = NotImplemented;
  INT dx, dy, dw, dh;
  // Both edges are rounded, not the width, so neighbours meet without a gap: 0.4 to 1.6 covers
  // pixels 0 and 1, and 1.6 to 2.8 covers pixel 2. A sliver can round to no width, and Draw then
  // does nothing.
  RoundRect(d, &dx, &dy, &dw, &dh);
  return Draw(image, dx, dy, dw, dh, sx, sy, sw, sh, attributes);
}

Status Graphics::Draw(Image* image, INT dx, INT dy, INT dw, INT dh, double sx, double sy, double sw, double sh,
                      const ImageAttributes* attributes) {
  if (!image || image->data_->width <= 0 || image->data_->locked) return lastStatus_ = InvalidParameter;
  const ImageData& src = *image->data_;
  // Empty or negative sizes succeed without drawing, so they do not mirror the image. The negated
  // tests also catch a source size that is not a number.
  if (dw <= 0 || dh <= 0 || !(sw > 0) || !(sh > 0)) return lastStatus_ = Ok;
  Target t;
  std::shared_ptr<tw::gdi::DcObject> holder;
  if (!MakeTarget(dc_, image_, image_ ? image_->data_ : nullptr, &t, &holder)) return lastStatus_ = InvalidParameter;
  const ColorMatrix* matrix = attributes && attributes->hasMatrix_ ? &attributes->matrix_ : nullptr;
  const bool keyed = attributes && attributes->hasKey_;
  auto inKey = [&](std::uint32_t straight) {
    for (int c = 0; c < 3; ++c) {
      const std::uint32_t v = (straight >> (8 * c)) & 0xFF;
      // Each colour channel must lie within its own inclusive bounds; alpha takes no part in the
      // match.
      if (v < ((attributes->keyLow_ >> (8 * c)) & 0xFF) || v > ((attributes->keyHigh_ >> (8 * c)) & 0xFF)) return false;
    }
    return true;
  };
  auto sample = [&](int x, int y) -> std::uint32_t {
    // Bilinear sampling may ask for the neighbour just past the last column or row; the clamp
    // repeats the edge pixel for it.
    x = std::clamp(x, 0, src.width - 1);
    y = std::clamp(y, 0, src.height - 1);
    // The key is compared with the source colour before the matrix changes it. A match yields
    // transparent black, which leaves the target as it is in source-over mode but is written in
    // source-copy mode.
    if (keyed && inKey(Convert(src.Row(y)[x], src.format, PixelFormat32bppARGB))) return 0;
    if (matrix) return Premultiply(Recolor(Convert(src.Row(y)[x], src.format, PixelFormat32bppARGB), *matrix));
    return ToPremultiplied(src.Row(y)[x], src.format);
  };
  // The source rectangle in whole pixels, for the samples at its edges.
  const int left = PixelAt(std::floor(sx)), top = PixelAt(std::floor(sy));
  // The last pixel the source rectangle touches: from 2.5 with a width of 3 it ends at 5.5, so the
  // pixels run from 2 to 5. The max keeps the range from being empty.
  const int right = std::max(left, PixelAt(std::ceil(sx + sw)) - 1);
  const int bottom = std::max(top, PixelAt(std::ceil(sy + sh)) - 1);
  // Parts of the source rectangle outside the image read nothing.
  auto insideSource = [&](int x, int y) { return x >= 0 && y >= 0 && x < src.width && y < src.height; };
  // At equal size and a whole source origin each target pixel falls on the centre of one source
  // pixel, so nearest gives the exact result at the least cost.
  bool nearest = interpolation_ == InterpolationModeNearestNeighbor ||
                 (dw == sw && dh == sh && sx == std::floor(sx) && sy == std::floor(sy));
  // Beyond a halving in either direction, bilinear's four samples would skip source pixels, so the
  // box average takes over.
  bool shrink = sw > dw * 2.0 || sh > dh * 2.0;
  for (const RECT& v : t.visible) {
    RECT r;
    // The sums are made in 64 bits and capped, since a large position plus a large size could
    // overflow an int.
    const RECT area{dx, dy, static_cast<LONG>(std::min<long long>(INT_MAX, 1LL * dx + dw)),
                    static_cast<LONG>(std::min<long long>(INT_MAX, 1LL * dy + dh))};
    if (!tw::gdi::Intersect(&r, v, area)) continue;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        int i = x - dx, j = y - dy;
        std::uint32_t s;
        if (nearest) {
          int px = PixelAt(std::floor(sx + (i + 0.5) * sw / dw));
          int py = PixelAt(std::floor(sy + (j + 0.5) * sh / dh));
          if (!insideSource(px, py)) continue;
          s = sample(px, py);
        } else if (shrink) {
          // The span of source pixels under one target pixel, widened to whole pixels. Shrinking
          // 100 to 40, target pixel 1 covers 2.5 to 5.0 and averages source pixels 2, 3 and 4.
          int x0 = PixelAt(std::floor(sx + i * sw / dw)), x1 = PixelAt(std::ceil(sx + (i + 1) * sw / dw));
          int y0 = PixelAt(std::floor(sy + j * sh / dh)), y1 = PixelAt(std::ceil(sy + (j + 1) * sh / dh));
          std::uint64_t sum[4] = {0, 0, 0, 0}, n = 0;
          for (int yy = std::max(y0, 0); yy < std::min(y1, src.height); ++yy)
            for (int xx = std::max(x0, 0); xx < std::min(x1, src.width); ++xx) {
              std::uint32_t p = sample(xx, yy);
              for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
              ++n;
            }
          // A box wholly outside the image has nothing to average; skipping it also avoids
          // dividing by zero.
          if (!n) continue;
          s = 0;
          for (int c = 0; c < 4; ++c) s |= static_cast<std::uint32_t>((sum[c] + n / 2) / n) << (8 * c);
        } else {
          // Pixel centres are mapped onto each other, hence the two halves. Enlarging 10 to 20,
          // target pixel 0 lands at -0.25 and pixel 1 at 0.25, a quarter of the way from source
          // pixel 0 to 1.
          double fx = sx + (i + 0.5) * sw / dw - 0.5, fy = sy + (j + 0.5) * sh / dh - 0.5;
          int x0 = PixelAt(std::floor(fx)), y0 = PixelAt(std::floor(fy));
          if (!insideSource(std::clamp(x0, left, right), std::clamp(y0, top, bottom))) continue;
          double ax = fx - x0, ay = fy - y0;
          // Neighbours are held within the source rectangle, so pixels outside the requested part
          // do not bleed into its edges. At -0.25 both columns become the left one and the weights
          // no longer matter.
          int cx0 = std::clamp(x0, left, right), cx1 = std::clamp(x0 + 1, left, right);
          int cy0 = std::clamp(y0, top, bottom), cy1 = std::clamp(y0 + 1, top, bottom);
          std::uint32_t p00 = sample(cx0, cy0), p10 = sample(cx1, cy0), p01 = sample(cx0, cy1), p11 = sample(cx1, cy1);
          s = 0;
          for (int c = 0; c < 4; ++c) {
            auto ch = [&](std::uint32_t p) { return static_cast<double>((p >> (8 * c)) & 0xFF); };
            // The samples are premultiplied, so a transparent pixel adds no colour of its own to
            // the mix.
            double value = (ch(p00) * (1 - ax) + ch(p10) * ax) * (1 - ay) + (ch(p01) * (1 - ax) + ch(p11) * ax) * ay;
            s |= static_cast<std::uint32_t>(std::lround(value)) << (8 * c);
          }
        }
        Put(s, t.at(x, y), t.format, compositing_);
      }
  }
  return lastStatus_ = Ok;
}

// --- text and DCs ---

Font::Font(HDC dc) : Font(dc, static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT))) {}

Font::Font(HDC, HFONT font) {
  // The font's description is copied out, so the HFONT need not outlive this object.
  if (!font || !GetObjectW(font, sizeof logFont_, &logFont_)) lastStatus_ = InvalidParameter;
}

Status Graphics::DrawImage(Image* image, const Point* points, INT count) {
  if (!image || !points) return lastStatus_ = InvalidParameter;
  if (count != 3) return lastStatus_ = NotImplemented;
  const ImageData& src = *image->data_;
  if (src.width <= 0 || src.locked) return lastStatus_ = InvalidParameter;
  // The parallelogram spanned from the first point by the two edges.
  const double ux = points[1].X - points[0].X, uy = points[1].Y - points[0].Y;
  const double vx = points[2].X - points[0].X, vy = points[2].Y - points[0].Y;
  const double det = ux * vy - uy * vx;
  // Three points on one line span no area, so nothing is drawn. A negative determinant is fine and
  // draws the image mirrored.
  if (det == 0) return lastStatus_ = Ok;
  Target t;
  std::shared_ptr<tw::gdi::DcObject> holder;
  if (!MakeTarget(dc_, image_, image_ ? image_->data_ : nullptr, &t, &holder)) return lastStatus_ = InvalidParameter;
  // The fourth corner is the second point moved by the edge to the third. The box around all four
  // limits the pixels to test.
  const int xs[4] = {points[0].X, points[1].X, points[2].X, int(points[1].X + vx)};
  const int ys[4] = {points[0].Y, points[1].Y, points[2].Y, int(points[1].Y + vy)};
  const RECT area{*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
                  *std::max_element(ys, ys + 4)};
  for (const RECT& v : t.visible) {
    RECT r;
    if (!tw::gdi::Intersect(&r, v, area)) continue;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        // Solves pixel centre = first point + a * u + b * v. With points (0,0), (10,0), (0,20) and
        // a 5 by 5 image, pixel (4,10) gives a = 0.45 and b = 0.525, hence source pixel (2,2).
        const double px = x + 0.5 - points[0].X, py = y + 0.5 - points[0].Y;
        const double a = (px * vy - py * vx) / det, b = (ux * py - uy * px) / det;
        // The ranges exclude 1, so images laid edge to edge do not both draw the pixels on the
        // shared edge.
        if (a < 0 || a >= 1 || b < 0 || b >= 1) continue;
        const int sx = std::clamp(int(a * src.width), 0, src.width - 1);
        const int sy = std::clamp(int(b * src.height), 0, src.height - 1);
        const std::uint32_t s = ToPremultiplied(src.Row(sy)[sx], src.format);
        Put(s, t.at(x, y), t.format, compositing_);
      }
  }
  return lastStatus_ = Ok;
}

Status Graphics::DrawString(const WCHAR* text, INT length, const Font* font, const PointF& origin, const Brush* brush) {
  // A null brush and any brush that is not a SolidBrush both come out null from the cast and are
  // refused below.
  const auto* solid = dynamic_cast<const SolidBrush*>(brush);
  if (!text || !font || !solid || font->GetLastStatus() != Ok) return lastStatus_ = InvalidParameter;
  const int count = length < 0 ? int(std::char_traits<char16_t>::length(text)) : length;
  HDC dc = GetHDC();
  if (!dc) return lastStatus_ = InvalidParameter;
  HFONT made = CreateFontIndirectW(&font->LogFont());
  // What is selected or set here is put back before the DC is released, because the DC may be the
  // caller's own. The made font must be deselected before it is deleted.
  HGDIOBJ previousFont = SelectObject(dc, made);
  const Color color = solid->GetColor();
  const COLORREF previousColor = SetTextColor(dc, RGB(color.GetR(), color.GetG(), color.GetB()));
  const int previousMode = SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, int(std::lround(origin.X)), int(std::lround(origin.Y)), text, count);
  SetBkMode(dc, previousMode);
  SetTextColor(dc, previousColor);
  SelectObject(dc, previousFont);
  DeleteObject(made);
  ReleaseHDC(dc);
  return lastStatus_ = Ok;
}

HDC Graphics::GetHDC() {
  if (dc_) return dc_;
  // An image lends one DC at a time: a second call gets null until ReleaseHDC has taken the first
  // one back.
  if (!image_ || imageDc_) return nullptr;
  ImageData& d = *image_->data_;
  if (d.width <= 0 || d.locked) return nullptr;
  void* bits = nullptr;
  imageDcBitmap_ = NewTopDownDib(d.width, d.height, &bits);
  if (!imageDcBitmap_) return nullptr;
  auto* px = static_cast<std::uint32_t*>(bits);
  // The DC starts with a premultiplied copy of the image, so drawing through it lands on the
  // existing picture.
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x) px[static_cast<std::size_t>(y) * d.width + x] = ToPremultiplied(d.Row(y)[x], d.format);
  imageDc_ = CreateCompatibleDC(nullptr);
  imageDcPrevious_ = SelectObject(imageDc_, imageDcBitmap_);
  return imageDc_;
}

void Graphics::ReleaseHDC(HDC dc) {
  // Only the DC made for an image needs work; for a Graphics over a DC this returns at once and
  // the DC stays valid.
  if (!dc || dc != imageDc_ || !image_) return;
  ImageData& d = *image_->data_;
  DIBSECTION section{};
  if (GetObjectW(imageDcBitmap_, sizeof section, &section) == sizeof section && section.dsBm.bmBits) {
    const auto* px = static_cast<const std::uint32_t*>(section.dsBm.bmBits);
    // The whole copy goes back, so anything drawn straight into the image since GetHDC is
    // replaced.
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x)
        d.Row(y)[x] = FromPremultiplied(px[static_cast<std::size_t>(y) * d.width + x], d.format);
  }
  // A bitmap cannot be deleted while a DC holds it, so the old one is selected back first.
  // Clearing the members lets GetHDC lend a DC again.
  SelectObject(imageDc_, imageDcPrevious_);
  DeleteDC(imageDc_);
  DeleteObject(imageDcBitmap_);
  imageDc_ = nullptr;
  imageDcBitmap_ = nullptr;
  imageDcPrevious_ = nullptr;
}

}  // namespace Gdiplus
