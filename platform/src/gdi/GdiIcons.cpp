// Icons and cursors: a table of their own beside the GDI objects (so that DeleteObject and
// DestroyIcon each refuse the other's handles), each entry holding its pixels apart from any
// bitmap of the caller; the standard icons and cursors, drawn here once per process and shared;
// drawing at any size; loading .ico and .bmp files.
#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <unordered_map>

#include "gdi/GdiCodec.h"
#include "gdi/GdiInternal.h"
#include "platform/kernel/file.h"
#include "platform/kernel/module.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace tw::gdi {
namespace {

// Implements the Win32 calls that create, load, copy, draw and destroy icons and cursors, and
// those that load and copy bitmaps. Creating, loading or copying an icon builds an IconObject,
// finishes its fields and passes it to InsertIcon, which gives out the handle; the other calls get
// the object back through LookupIcon. Because nothing here changes an icon after it is inserted,
// the pixels can be read without the table's lock. Standard images take a longer path: Draw paints
// them from point-inside tests, FromPixels wraps the result, and StandardHandle keeps the handle
// for later calls.
struct IconObject {
  bool isIcon = true;
  DWORD hotX = 0;
  DWORD hotY = 0;
  // color and mask each hold width * height entries, indexed as y * width + x; Scaled and
  // DrawIconEx rely on this without checking. For a monochrome icon the height is that of one
  // half, not of the double-height bitmap.
  int width = 0;
  int height = 0;
  // 0xAARRGGBB, top row first: the XOR image (straight alpha when `alpha`).
  std::vector<std::uint32_t> color;
  // One byte per pixel: 1 where the AND mask is set (the pixel shows what lies below).
  std::vector<std::uint8_t> mask;
  bool alpha = false;       // the colour image blends by its alpha; the mask is then not used
  bool monochrome = false;  // made from a mask alone: both parts live in one double-height bitmap
  bool shared = false;      // a standard image: DestroyIcon leaves it alive
};

// The lock guards the map, not the icons in it. An entry is a shared_ptr, so an icon taken out by
// LookupIcon outlives its removal from the map.
struct IconTable {
  std::mutex lock;
  std::unordered_map<std::uintptr_t, std::shared_ptr<IconObject>> icons;
};

IconTable& Icons() {
  // The table is allocated once and not deleted, so calls made while static objects are being
  // destroyed at process exit still find it.
  static IconTable* table = new IconTable;
  return *table;
}

HICON InsertIcon(std::shared_ptr<IconObject> icon) {
  // Null passes straight through, so callers can write InsertIcon(Scaled(...)) and keep the last
  // error that ScaledSizeOk set.
  if (!icon) return nullptr;
  std::uintptr_t value = ReserveHandleValue();
  IconTable& t = Icons();
  std::lock_guard<std::mutex> guard(t.lock);
  t.icons.emplace(value, std::move(icon));
  return reinterpret_cast<HICON>(value);
}

// Returns a counted reference and releases the lock before returning. A null result has already
// set the last error, so callers just return their own failure value.
std::shared_ptr<IconObject> LookupIcon(HICON handle) {
  IconTable& t = Icons();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.icons.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == t.icons.end()) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return nullptr;
  }
  return it->second;
}

bool HasAlpha(const std::vector<std::uint32_t>& pixels) {
  return std::any_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return (p >> 24) != 0; });
}

template <typename T>
std::vector<T> ScaleNearest(const std::vector<T>& in, int w, int h, int nw, int nh) {
  // Source and target must have at least one pixel in each direction when the sizes differ: the
  // loops divide by the target size and read the source at every step.
  if (nw == w && nh == h) return in;
  std::vector<T> out(static_cast<std::size_t>(nw) * nh);
  for (int y = 0; y < nh; ++y) {
    // Samples at the centre of the target pixel: (y + 0.5) * h / nh, kept in integers by doubling
    // both sides. Going from 32 rows to 16, y = 0 reads row 1 and y = 15 reads 31 * 32 / 32 = row
    // 31. The result stays below h, and the 64-bit factor keeps the product from overflowing an
    // int.
    int sy = static_cast<int>((2LL * y + 1) * h / (2LL * nh));
    for (int x = 0; x < nw; ++x) {
      int sx = static_cast<int>((2LL * x + 1) * w / (2LL * nw));
      out[static_cast<std::size_t>(y) * nw + x] = in[static_cast<std::size_t>(sy) * w + sx];
    }
  }
  return out;
}

// Sizes asked by callers are held to the largest bitmap the system makes, so that a huge size
// is refused as out of memory rather than allocated.
constexpr long long kMaxScaledPixels = 1LL << 28;
bool ScaledSizeOk(int width, int height) {
  // The product is taken in 64 bits, since two large int sizes would overflow before the
  // comparison. 16384 by 16384 is exactly 1 << 28 and is still accepted.
  if (1LL * width * height <= kMaxScaledPixels) return true;
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return false;
}

// Returns a separate icon of the given size, or null with the last error set when the size is too
// large. The source is left as it was.
std::shared_ptr<IconObject> Scaled(const IconObject& source, int width, int height) {
  if (!ScaledSizeOk(width, height)) return nullptr;
  auto icon = std::make_shared<IconObject>(source);
  // A copy of a standard image belongs to its caller, so the flag must be cleared or DestroyIcon
  // would leave the copy in the table.
  icon->shared = false;
  if (width == source.width && height == source.height) return icon;
  icon->color = ScaleNearest(source.color, source.width, source.height, width, height);
  icon->mask = ScaleNearest(source.mask, source.width, source.height, width, height);
  // The hot spot moves with the picture: 16 in a width of 32 becomes 24 in a width of 48. The zero
  // test avoids dividing by an empty source's width.
  icon->hotX = source.width ? static_cast<DWORD>(1LL * source.hotX * width / source.width) : 0;
  icon->hotY = source.height ? static_cast<DWORD>(1LL * source.hotY * height / source.height) : 0;
  icon->width = width;
  icon->height = height;
  return icon;
}

// Looks the handle up as a bitmap first, to report its own depth; the pixels come back as 32-bit
// values whatever that depth is. Pass null for bitsPixel when the depth does not matter.
bool ReadPixels(HBITMAP bitmap, int* width, int* height, std::vector<std::uint32_t>* pixels, WORD* bitsPixel) {
  auto object = LookupAs<BitmapObject>(bitmap);
  if (!object) return false;
  if (bitsPixel) *bitsPixel = object->bitsPixel;
  return tw::ReadBitmapPixels(bitmap, width, height, pixels);
}

// Expects width * height pixels, top row first, and copies them unconverted. For a 1-bit bitmap
// the callers therefore supply values that are already black or 0xFFFFFF. A DIB section is made
// with 32 bits whatever depth is passed.
HBITMAP NewBitmap(int width, int height, WORD bitsPixel, const std::uint32_t* pixels, bool dibSection = false) {
  auto bitmap = MakeBitmap(width, height, dibSection ? 32 : bitsPixel);
  bitmap->dibSection = dibSection;
  if (dibSection) bitmap->surface.topDown = false;
  for (int y = 0; y < height; ++y)
    std::copy_n(pixels + static_cast<std::ptrdiff_t>(y) * width, width, bitmap->surface.Row(y));
  return static_cast<HBITMAP>(Insert(bitmap));
}

// A monochrome bitmap of the AND mask: white where set.
HBITMAP MaskBitmap(const IconObject& icon) {
  // A monochrome icon needs room for both halves: a 32 by 32 one gives 2048 entries, returned as a
  // bitmap 32 wide and 64 high. CreateIconIndirect splits such a bitmap the same way, so the two
  // calls match.
  std::vector<std::uint32_t> bits(icon.mask.size() + (icon.monochrome ? icon.color.size() : 0));
  for (std::size_t i = 0; i < icon.mask.size(); ++i) bits[i] = icon.mask[i] ? 0xFFFFFFu : 0;
  // A monochrome icon keeps its XOR half below the AND half.
  for (std::size_t i = 0; icon.monochrome && i < icon.color.size(); ++i) bits[icon.mask.size() + i] = icon.color[i] & 0xFFFFFF;
  return NewBitmap(icon.width, icon.monochrome ? icon.height * 2 : icon.height, 1, bits.data());
}

// --- the standard images ---

constexpr int kStandardSize = 32;
constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;
constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFFu;

using Inside = std::function<bool(double, double)>;

// A 32 by 32 canvas that starts fully transparent. Later shapes paint over earlier ones, so the
// order of the Shape calls in Draw decides what is on top.
struct Picture {
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kStandardSize * kStandardSize, 0);
  // Paints the pixels whose centres lie inside, and a one-pixel outline round them.
  void Shape(const Inside& inside, std::uint32_t fill, std::uint32_t outline = 0) {
    auto in = [&](int x, int y) {
      // Points off the canvas count as outside, so a shape that reaches beyond the edge casts no
      // outline from there.
      return x >= 0 && y >= 0 && x < kStandardSize && y < kStandardSize && inside(x + 0.5, y + 0.5);
    };
    std::vector<std::uint32_t> next = pixels;
    for (int y = 0; y < kStandardSize; ++y)
      for (int x = 0; x < kStandardSize; ++x) {
        std::uint32_t& p = next[y * kStandardSize + x];
        if (in(x, y)) {
          p = fill;
          continue;
        }
        // An outline of 0 means none, and pixels outside the shape then keep what earlier shapes
        // painted.
        if (!outline) continue;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if (in(x + dx, y + dy)) p = outline;
      }
    pixels = std::move(next);
  }
};

// Builds an even-odd test: a ray running right from the point crosses the edges, and an odd number
// of crossings means inside. The points are scaled first and then shifted, so Hourglass(0.5, 14,
// 14) turns (8, 3) into (18, 15.5).
Inside Polygon(std::initializer_list<std::pair<double, double>> points, double scale = 1, double ox = 0,
               double oy = 0) {
  std::vector<std::pair<double, double>> p;
  for (auto [x, y] : points) p.emplace_back(x * scale + ox, y * scale + oy);
  return [p](double x, double y) {
    bool in = false;
    // j trails i and starts at the last point, which closes the outline without repeating its
    // first point.
    for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
      // Only edges with one end above y and the other not are counted. That skips level edges,
      // whose height difference would be a zero divisor, and counts a corner shared by two edges
      // once. In the exclamation triangle (16, 2), (30, 28), (2, 28), the point (16, 15) meets the
      // slanted edges at x = 9 and x = 23; only 23 lies to its right, so the point is inside.
      if ((p[i].second > y) != (p[j].second > y) &&
          x < (p[j].first - p[i].first) * (y - p[i].second) / (p[j].second - p[i].second) + p[i].first)
        in = !in;
    }
    return in;
  };
}
Inside Rect(double l, double t, double r, double b) {
  // The right and bottom edges are excluded, so adjoining rectangles share no points. With centres
  // at 0.5, Rect(15, 2, 17, 30) covers exactly columns 15 and 16.
  return [=](double x, double y) { return x >= l && x < r && y >= t && y < b; };
}
Inside Disc(double cx, double cy, double r) {
  return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}
Inside Union(std::initializer_list<Inside> parts) {
  // The parts are copied into the closure, since the initializer list's own storage does not
  // outlast the call.
  std::vector<Inside> v(parts);
  return [v](double x, double y) { return std::any_of(v.begin(), v.end(), [&](const Inside& f) { return f(x, y); }); };
}
// A 5 by 7 glyph drawn two pixels a dot with its top left at (ox, oy).
Inside Glyph(const char* rows, int ox, int oy) {
  // The string must hold 35 characters, seven rows of five run together; the lookup below does not
  // check its length.
  std::string g(rows);
  return [g, ox, oy](double x, double y) {
    // floor matters left of and above the glyph: with ox = 11, x = 10.5 gives -0.25, which floor
    // turns into -1 and rejects, while a bare cast would give 0 and count it as the first column.
    int gx = static_cast<int>(std::floor((x - ox) / 2)), gy = static_cast<int>(std::floor((y - oy) / 2));
    return gx >= 0 && gx < 5 && gy >= 0 && gy < 7 && g[gy * 5 + gx] == '#';
  };
}

constexpr const char* kQuestionGlyph = ".###." "#...#" "....#" "...#." "..#.." "....." "..#..";
constexpr const char* kExclamationGlyph = "..#.." "..#.." "..#.." "..#.." "..#.." "....." "..#..";
constexpr const char* kInformationGlyph = "..#.." "....." ".##.." "..#.." "..#.." "..#.." ".###.";

Inside Arrow(double scale = 1, double ox = 0, double oy = 0) {
  return Polygon({{1, 1}, {1, 18}, {5, 14}, {8, 21}, {11, 20}, {8, 13}, {13, 13}}, scale, ox, oy);
}
Inside Hourglass(double scale = 1, double ox = 0, double oy = 0) {
  return Polygon({{8, 3}, {24, 3}, {24, 6}, {18, 16}, {24, 26}, {24, 29}, {8, 29}, {8, 26}, {14, 16}, {8, 6}}, scale, ox,
                 oy);
}

Inside SizeWestEast() {
  return Polygon({{3, 16}, {9, 10}, {9, 14}, {23, 14}, {23, 10}, {29, 16}, {23, 22}, {23, 18}, {9, 18}, {9, 22}});
}
// A shape turned clockwise by `degrees` about the picture's centre.
Inside Turned(Inside shape, double degrees) {
  // The picture's y axis runs downwards, which is why positive angles turn clockwise on screen.
  const double a = degrees * 3.14159265358979323846 / 180, c = std::cos(a), s = std::sin(a);
  return [shape, c, s](double x, double y) {
    const double dx = x - 16, dy = y - 16;
    // Turns the asked point back the other way and tests it against the unturned shape. At 90
    // degrees the point (16, 26), below the centre, is looked up at (26, 16), so the east
    // arrowhead appears at the south.
    return shape(16 + c * dx + s * dy, 16 - s * dx + c * dy);
  };
}

struct StandardImage {
  WORD id;
  bool isIcon;
  DWORD hotX, hotY;
};

// Icons and cursors share id numbers, so isIcon has to be tested before the id: 32513 is the stop
// sign as an icon and the I-beam as a cursor.
Picture Draw(const StandardImage& which) {
  Picture p;
  const std::uint32_t red = 0xFFD83A2Eu, blue = 0xFF2F6FD0u, yellow = 0xFFF6CB34u;
  if (which.isIcon) {
    switch (which.id) {
      case 32513:  // hand: a stop sign
        p.Shape(Disc(16, 16, 14), red, 0xFF8C1A12u);
        // Two diagonal bands, each held within 7 pixels of the centre on both axes, form the white
        // cross. It has to follow the disc, whose fill would otherwise cover it.
        p.Shape([](double x, double y) {
          return std::abs(x - 16) <= 7 && std::abs(y - 16) <= 7 && (std::abs((x - 16) - (y - 16)) <= 2.2 || std::abs((x - 16) + (y - 16)) <= 2.2);
        }, kOpaqueWhite);
        break;
      case 32514:  // question
        p.Shape(Disc(16, 16, 14), blue, 0xFF1B3F80u);
        p.Shape(Glyph(kQuestionGlyph, 11, 9), kOpaqueWhite);
        break;
      case 32515:  // exclamation
        p.Shape(Polygon({{16, 2}, {30, 28}, {2, 28}}), yellow, 0xFF7A5A00u);
        p.Shape(Glyph(kExclamationGlyph, 11, 12), kOpaqueBlack);
        break;
      case 32516:  // asterisk: information
        p.Shape(Disc(16, 16, 14), blue, 0xFF1B3F80u);
        p.Shape(Glyph(kInformationGlyph, 11, 9), kOpaqueWhite);
        break;
      default:  // application: a plain window
        p.Shape(Rect(3, 5, 29, 27), kOpaqueWhite, 0xFF505050u);
        // Painted without an outline over the top five rows of the white window, so the grey frame
        // from the first call stays whole.
        p.Shape(Rect(3, 5, 29, 10), blue);
        break;
    }
    return p;
  }
  switch (which.id) {
    case 32513:  // I-beam
      // The three bars are joined before painting. Separate calls would draw each bar's white
      // outline over its neighbours.
      p.Shape(Union({Rect(12, 4, 20, 6), Rect(15, 6, 17, 26), Rect(12, 26, 20, 28)}), kOpaqueBlack, kOpaqueWhite);
      break;
    case 32514:  // wait
      p.Shape(Hourglass(), kOpaqueWhite, kOpaqueBlack);
      break;
    case 32515:  // cross
      p.Shape(Union({Rect(15, 2, 17, 30), Rect(2, 15, 30, 17)}), kOpaqueBlack, kOpaqueWhite);
      break;
    case 32516:  // up arrow
      p.Shape(Polygon({{16, 1}, {25, 12}, {19, 12}, {19, 30}, {13, 30}, {13, 12}, {7, 12}}), kOpaqueWhite, kOpaqueBlack);
      break;
    case 32640:  // size: the four-way arrows round a square
      p.Shape(Union({SizeWestEast(), Turned(SizeWestEast(), 90), Rect(11, 11, 21, 21)}), kOpaqueWhite, kOpaqueBlack);
      break;
    case 32641:  // icon: an empty square
      p.Shape([](double x, double y) { return Rect(6, 6, 26, 26)(x, y) && !Rect(9, 9, 23, 23)(x, y); }, kOpaqueBlack,
              kOpaqueWhite);
      break;
    case 32642:  // size north-west to south-east
      p.Shape(Turned(SizeWestEast(), 45), kOpaqueWhite, kOpaqueBlack);
      break;
    case 32643:  // size north-east to south-west
      p.Shape(Turned(SizeWestEast(), -45), kOpaqueWhite, kOpaqueBlack);
      break;
    case 32651:  // help: the arrow with a question mark
      p.Shape(Union({Arrow(), Glyph(kQuestionGlyph, 17, 12)}), kOpaqueWhite, kOpaqueBlack);
      break;
    case 32644:  // size west-east
      p.Shape(SizeWestEast(), kOpaqueWhite, kOpaqueBlack);
      break;
    case 32645:  // size north-south
      p.Shape(Polygon({{16, 3}, {22, 9}, {18, 9}, {18, 23}, {22, 23}, {16, 29}, {10, 23}, {14, 23}, {14, 9}, {10, 9}}),
              kOpaqueWhite, kOpaqueBlack);
      break;
    case 32646:  // size all
      p.Shape(Union({SizeWestEast(),
                     Polygon({{16, 3}, {22, 9}, {18, 9}, {18, 23}, {22, 23}, {16, 29}, {10, 23}, {14, 23}, {14, 9}, {10, 9}})}),
              kOpaqueWhite, kOpaqueBlack);
      break;
    case 32648:  // no: a barred circle
      // The ring lies 9 to 13 pixels from the centre; the bar is a diagonal band used only inside
      // 9, so the two meet without a gap.
      p.Shape([](double x, double y) {
        double d = std::hypot(x - 16, y - 16);
        return (d >= 9 && d <= 13) || (d < 9 && std::abs((x - 16) - (y - 16)) <= 2.2);
      }, red, kOpaqueWhite);
      break;
    case 32649:  // hand: a pointing finger
      p.Shape(Union({Rect(11, 1, 15, 16), Rect(7, 12, 23, 27), Rect(4, 15, 8, 21)}), kOpaqueWhite, kOpaqueBlack);
      break;
    case 32650:  // application starting: the arrow with a small hourglass
      p.Shape(Union({Arrow(), Hourglass(0.5, 14, 14)}), kOpaqueWhite, kOpaqueBlack);
      break;
    default:  // arrow
      p.Shape(Arrow(), kOpaqueWhite, kOpaqueBlack);
      break;
  }
  return p;
}

const StandardImage kStandardIcons[] = {
    {32512, true, 16, 16}, {32513, true, 16, 16}, {32514, true, 16, 16},
    {32515, true, 16, 16}, {32516, true, 16, 16}, {32517, true, 16, 16},
};
// Hot spots must agree with the shapes in Draw: the arrow's (1, 1) is its first polygon point, the
// up arrow's (16, 1) is its tip, and (13, 1) is the middle of the top of the hand's finger.
const StandardImage kStandardCursors[] = {
    {32512, false, 1, 1},   {32513, false, 16, 16}, {32514, false, 16, 16}, {32515, false, 16, 16},
    {32516, false, 16, 1},  {32640, false, 16, 16}, {32641, false, 16, 16}, {32642, false, 16, 16},
    {32643, false, 16, 16}, {32644, false, 16, 16}, {32645, false, 16, 16}, {32646, false, 16, 16},
    {32648, false, 16, 16}, {32649, false, 13, 1},  {32650, false, 1, 1},   {32651, false, 1, 1},
};

// Takes pixels with straight alpha. The mask is worked out as well, although drawing blends by
// alpha, because GetIconInfo and a mask-only DrawIconEx read it.
std::shared_ptr<IconObject> FromPixels(std::vector<std::uint32_t> pixels, int width, int height, bool isIcon) {
  auto icon = std::make_shared<IconObject>();
  icon->isIcon = isIcon;
  icon->width = width;
  icon->height = height;
  icon->mask.resize(pixels.size());
  // Only fully transparent pixels are set in the mask; a faint alpha of 1 already counts as opaque
  // there. This has to run before the pixels are moved away below.
  for (std::size_t i = 0; i < pixels.size(); ++i) icon->mask[i] = (pixels[i] >> 24) == 0;
  icon->alpha = true;
  icon->color = std::move(pixels);
  return icon;
}

// The shared handle of a standard image, made on first use.
HICON StandardHandle(LPCWSTR name, bool isIcon) {
  // Failure returns null without a last error of its own; LoadIconW, LoadCursorW and LoadImageW
  // set it.
  if (!IS_INTRESOURCE(name)) return nullptr;
  WORD id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
  const StandardImage* found = nullptr;
  if (isIcon) {
    for (const StandardImage& s : kStandardIcons)
      if (s.id == id) found = &s;
  } else {
    for (const StandardImage& s : kStandardCursors)
      if (s.id == id) found = &s;
  }
  if (!found) return nullptr;
  static std::mutex lock;
  static auto* made = new std::unordered_map<std::uint32_t, HICON>;
  // Held while the picture is drawn and inserted, so two threads asking first at the same time get
  // one handle. InsertIcon takes the table's lock inside this one, so code holding the table's
  // lock must not call here.
  std::lock_guard<std::mutex> guard(lock);
  // Ids fit in 16 bits, so bit 16 is free to tell icons from cursors: 32513 gives 0x17F01 as an
  // icon and 0x7F01 as a cursor.
  std::uint32_t key = (isIcon ? 0x10000u : 0) | id;
  if (auto it = made->find(key); it != made->end()) return it->second;
  auto icon = FromPixels(Draw(*found).pixels, kStandardSize, kStandardSize, isIcon);
  icon->hotX = found->hotX;
  icon->hotY = found->hotY;
  // Must be set before the icon is inserted. The cached handle stays usable only because
  // DestroyIcon leaves shared icons in the table.
  icon->shared = true;
  HICON handle = InsertIcon(icon);
  made->emplace(key, handle);
  return handle;
}

bool ReadFileBytes(LPCWSTR name, std::vector<std::uint8_t>* bytes) {
  std::string read;
  if (!tw::ReadWholeFile(name, read)) return false;
  bytes->assign(read.begin(), read.end());
  return true;
}

HANDLE LoadIconFile(LPCWSTR name, bool isIcon, int cx, int cy, UINT flags) {
  std::vector<std::uint8_t> bytes;
  if (!ReadFileBytes(name, &bytes)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  // The system size is what the decoder is asked for when the caller gives none, even without
  // LR_DEFAULTSIZE. That flag only affects the final size chosen below.
  const int defaultW = GetSystemMetrics(SM_CXICON), defaultH = GetSystemMetrics(SM_CYICON);
  const bool defaultSize = (flags & LR_DEFAULTSIZE) != 0;
  DecodedIcon entry;
  if (!DecodeIcoEntry(bytes.data(), bytes.size(), cx ? cx : defaultW, cy ? cy : defaultH, &entry)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  auto icon = std::make_shared<IconObject>();
  icon->isIcon = isIcon;
  icon->width = entry.image.width;
  icon->height = entry.image.height;
  icon->alpha = entry.alpha;
  icon->color = std::move(entry.image.pixels);
  icon->mask = std::move(entry.mask);
  // Pictures without alpha are drawn through their mask: their colour part holds no alpha.
  if (!icon->alpha)
    for (auto& p : icon->color) p &= 0xFFFFFF;
  // A cursor file names its hot spot; an icon file has none and points from its middle.
  icon->hotX = static_cast<DWORD>(entry.hasHotSpot ? std::clamp(entry.hotX, 0, std::max(icon->width - 1, 0)) : icon->width / 2);
  // The hot spot is clamped before scaling, so it stays inside afterwards too: 40 in a 32-pixel
  // icon becomes 31, and at 64 pixels 62.
  icon->hotY = static_cast<DWORD>(entry.hasHotSpot ? std::clamp(entry.hotY, 0, std::max(icon->height - 1, 0)) : icon->height / 2);
  // Each axis is chosen separately: an explicit size first, then the system size if LR_DEFAULTSIZE
  // is set, then the size of the decoded picture.
  int width = cx ? cx : defaultSize ? defaultW : icon->width;
  int height = cy ? cy : defaultSize ? defaultH : icon->height;
  return InsertIcon(Scaled(*icon, width, height));
}

HANDLE LoadBitmapFile(LPCWSTR name, int cx, int cy, UINT flags) {
  std::vector<std::uint8_t> bytes;
  if (!ReadFileBytes(name, &bytes)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  DecodedImage image;
  // The format is checked first, so a file in another format is refused even if DecodeImage could
  // read it.
  if (SniffFormat(bytes.data(), bytes.size()) != ImageFormat::Bmp || !DecodeImage(bytes.data(), bytes.size(), &image)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // Only 32-bit pictures carry alpha; the others load with the fourth byte clear, as GDI keeps it.
  const int bitCount = bytes.size() >= 30 ? bytes[28] | (bytes[29] << 8) : 0;
  if (bitCount != 32)
    for (auto& p : image.pixels) p &= 0xFFFFFF;
  int width = cx ? cx : image.width, height = cy ? cy : image.height;
  if (!ScaledSizeOk(width, height)) return nullptr;
  auto pixels = ScaleNearest(image.pixels, image.width, image.height, width, height);
  return NewBitmap(width, height, 32, pixels.data(), (flags & LR_CREATEDIBSECTION) != 0);
}

HANDLE CopyBitmap(HBITMAP source, int cx, int cy, UINT flags) {
  int w = 0, h = 0;
  WORD bpp = 32;
  std::vector<std::uint32_t> pixels;
  auto object = LookupAs<BitmapObject>(source);
  // The object is looked up here as well because the shortcut below needs to know whether the
  // source is a DIB section.
  if (!object || !ReadPixels(source, &w, &h, &pixels, &bpp)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  int width = cx ? cx : w, height = cy ? cy : h;
  const bool dib = (flags & LR_CREATEDIBSECTION) != 0;
  const bool mono = (flags & LR_MONOCHROME) != 0;
  // The original is returned only if it already meets everything asked for: size, DIB section and
  // depth. This comes before LR_COPYDELETEORG is looked at, so the handle returned has not been
  // deleted.
  if ((flags & LR_COPYRETURNORG) && width == w && height == h && (!dib || object->dibSection) && (!mono || bpp == 1))
    return source;
  if (!ScaledSizeOk(width, height)) return nullptr;
  // Nearest sampling picks existing pixels and mixes none, so a scaled 1-bit picture keeps to its
  // own two values.
  pixels = ScaleNearest(pixels, w, h, width, height);
  if (mono)
    for (auto& p : pixels) p = (p & 0xFFFFFF) == 0xFFFFFF ? 0xFFFFFFu : 0;
  // LR_MONOCHROME wins over LR_CREATEDIBSECTION, because NewBitmap would make a DIB section with
  // 32 bits. Without either flag the copy keeps the source's depth.
  HBITMAP copy = NewBitmap(width, height, mono ? 1 : bpp, pixels.data(), dib && !mono);
  if (flags & LR_COPYDELETEORG) DeleteObject(source);
  return copy;
}

}  // namespace
}  // namespace tw::gdi

using namespace tw::gdi;

HICON CreateIconIndirect(PICONINFO info) {
  // The mask is required even when a colour bitmap is given; without a colour bitmap it supplies
  // the whole picture.
  if (!info || !info->hbmMask) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int mw = 0, mh = 0;
  std::vector<std::uint32_t> maskPixels;
  if (!ReadPixels(info->hbmMask, &mw, &mh, &maskPixels, nullptr)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto icon = std::make_shared<IconObject>();
  icon->isIcon = info->fIcon != FALSE;
  // A pixel of the mask is set where it is white, as a colour bitmap turns monochrome.
  auto set = [](std::uint32_t p) { return (p & 0xFFFFFF) == 0xFFFFFF; };
  if (info->hbmColor) {
    int cw = 0, ch = 0;
    WORD bpp = 32;
    if (!ReadPixels(info->hbmColor, &cw, &ch, &icon->color, &bpp)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    icon->width = cw;
    icon->height = ch;
    // A 32-bit bitmap whose fourth bytes are all zero is treated as having no alpha. Blending by
    // it would draw nothing, so such an icon goes through its mask instead.
    icon->alpha = bpp == 32 && HasAlpha(icon->color);
    // The colour bitmap sets the icon's size. Where the mask is smaller, the remaining pixels keep
    // 0 and are drawn opaque; where it is larger, the excess is ignored.
    icon->mask.assign(icon->color.size(), 0);
    for (int y = 0; y < std::min(ch, mh); ++y)
      for (int x = 0; x < std::min(cw, mw); ++x)
        icon->mask[y * cw + x] = set(maskPixels[y * mw + x]);
  } else {
    // The AND mask above, the XOR image below.
    if (mh < 2) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    icon->monochrome = true;
    icon->width = mw;
    // An odd height rounds down: a mask 65 rows high gives an icon of 32, and its last row is not
    // read.
    icon->height = mh / 2;
    const std::size_t n = static_cast<std::size_t>(mw) * icon->height;
    icon->mask.resize(n);
    icon->color.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      icon->mask[i] = set(maskPixels[i]);
      // The XOR half starts n pixels in, directly below the AND half. White there over a set mask
      // pixel inverts what is underneath, and black leaves it alone.
      icon->color[i] = set(maskPixels[n + i]) ? 0xFFFFFFu : 0;
    }
  }
  if (icon->isIcon) {
    icon->hotX = static_cast<DWORD>(icon->width / 2);
    icon->hotY = static_cast<DWORD>(icon->height / 2);
  } else {
    icon->hotX = info->xHotspot;
    icon->hotY = info->yHotspot;
  }
  return InsertIcon(icon);
}

BOOL GetIconInfo(HICON handle, PICONINFO info) {
  auto icon = LookupIcon(handle);
  if (!icon) return FALSE;
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->fIcon = icon->isIcon ? TRUE : FALSE;
  info->xHotspot = icon->hotX;
  info->yHotspot = icon->hotY;
  // The caller owns both bitmaps and deletes them.
  info->hbmMask = MaskBitmap(*icon);
  // A null colour bitmap tells the caller that hbmMask holds both halves. Otherwise the pixels are
  // handed over with whatever alpha they carry.
  info->hbmColor = icon->monochrome ? nullptr : NewBitmap(icon->width, icon->height, 32, icon->color.data());
  return TRUE;
}

HICON CopyIcon(HICON handle) {
  auto icon = LookupIcon(handle);
  if (!icon) return nullptr;
  // Copies the pixel vectors too, so the new handle does not depend on the old one. Copying a
  // standard image this way gives one that DestroyIcon really removes.
  auto copy = std::make_shared<IconObject>(*icon);
  copy->shared = false;
  return InsertIcon(copy);
}

HICON DuplicateIcon(HINSTANCE, HICON handle) { return CopyIcon(handle); }

BOOL DestroyIcon(HICON handle) {
  auto icon = LookupIcon(handle);
  if (!icon) return FALSE;
  // Standard images belong to everybody who loaded them.
  if (icon->shared) return TRUE;
  IconTable& t = Icons();
  // LookupIcon has already released this mutex, which is not recursive; calling it under the guard
  // would deadlock.
  std::lock_guard<std::mutex> guard(t.lock);
  // Drops only the table's reference. A DrawIconEx running on another thread keeps its own and
  // finishes with valid pixels.
  t.icons.erase(reinterpret_cast<std::uintptr_t>(handle));
  return TRUE;
}

BOOL DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

HANDLE CopyImage(HANDLE image, UINT type, int cx, int cy, UINT flags) {
  if (cx < 0 || cy < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (type == IMAGE_BITMAP) return CopyBitmap(static_cast<HBITMAP>(image), cx, cy, flags);
  if (type != IMAGE_ICON && type != IMAGE_CURSOR) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HICON handle = static_cast<HICON>(image);
  auto icon = LookupIcon(handle);
  if (!icon) return nullptr;
  const bool defaultSize = (flags & LR_DEFAULTSIZE) != 0;
  int width = cx ? cx : defaultSize ? GetSystemMetrics(SM_CXICON) : icon->width;
  int height = cy ? cy : defaultSize ? GetSystemMetrics(SM_CYICON) : icon->height;
  // Returning the same handle skips the deletion below, so LR_COPYDELETEORG does not destroy what
  // the caller gets back.
  if ((flags & LR_COPYRETURNORG) && width == icon->width && height == icon->height) return handle;
  HICON copy = InsertIcon(Scaled(*icon, width, height));
  // The original goes only once its copy exists.
  if (copy && (flags & LR_COPYDELETEORG)) DestroyIcon(handle);
  return copy;
}

BOOL DrawIconEx(HDC handle, int x, int y, HICON iconHandle, int cx, int cy, UINT, HBRUSH flickerFreeBrush, UINT flags) {
  auto icon = LookupIcon(iconHandle);
  if (!icon) return FALSE;
  auto dc = LookupDc(handle);
  if (!dc) return FALSE;
  // DI_NORMAL is DI_MASK and DI_IMAGE together, so this refuses calls that ask for neither part.
  if (!(flags & DI_NORMAL)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const bool defaultSize = (flags & DI_DEFAULTSIZE) != 0;
  int width = cx ? cx : defaultSize ? GetSystemMetrics(SM_CXICON) : icon->width;
  int height = cy ? cy : defaultSize ? GetSystemMetrics(SM_CYICON) : icon->height;
  // An empty or negative size counts as success with nothing drawn, and it must be ruled out
  // before the divisions below.
  if (width <= 0 || height <= 0 || icon->width <= 0 || icon->height <= 0) return TRUE;
  if (flickerFreeBrush) {
    // FillRect takes logical coordinates, so it gets x and y unmapped; the pixel loop works in
    // device coordinates from DX and DY.
    RECT r{x, y, x + width, y + height};
    FillRect(handle, &r, flickerFreeBrush);
  }
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  const int left = dc->DX(x), top = dc->DY(y);
  const bool image = (flags & DI_IMAGE) != 0, mask = (flags & DI_MASK) != 0;
  const IconObject& ic = *icon;
  ForEachVisiblePixel(*dc, RECT{left, top, left + width, top + height}, [&](std::uint32_t& d, int px, int py) {
    // Measured from the icon's own left edge, so a partly clipped icon still shows the right part
    // of its picture. This is ScaleNearest's centre sampling: at 48 pixels wide, a 32-pixel icon's
    // last column reads 95 * 32 / 96 = 31.
    int sx = static_cast<int>((2LL * (px - left) + 1) * ic.width / (2LL * width));
    int sy = static_cast<int>((2LL * (py - top) + 1) * ic.height / (2LL * height));
    std::size_t at = static_cast<std::size_t>(sy) * ic.width + sx;
    const std::uint32_t c = ic.color[at];
    // A mask-only draw of an alpha icon skips this branch and shows the stored mask. Once the
    // image is asked for, alpha alone decides and DI_MASK makes no difference.
    if (ic.alpha && image) {
      const std::uint32_t a = c >> 24;
      if (!a) return;
      std::uint32_t out = 0;
      for (int ch = 0; ch < 3; ++ch) {
        std::uint32_t s = (c >> (8 * ch)) & 0xFF, t = (d >> (8 * ch)) & 0xFF;
        // Adding 127 rounds to the nearest value: white at alpha 128 over black gives (255 * 128 +
        // 127) / 255 = 128.
        out |= ((s * a + t * (255 - a) + 127) / 255) << (8 * ch);
      }
      const std::uint32_t da = d >> 24;
      // The icon's alpha is laid over the target's: 128 over 255 stays 255, while 128 over 0 gives
      // 128.
      out |= (a + (da * (255 - a) + 127) / 255) << 24;
      d = out;
      return;
    }
    // The two raster passes of an icon: the mask ANDed in, the image XORed over it.
    std::uint32_t rgb = d & 0xFFFFFF;
    const std::uint32_t maskPixel = ic.mask[at] ? 0xFFFFFFu : 0;
    // With both parts, a clear mask pixel blacks out the target so that the XOR leaves the icon's
    // colour. A set one keeps the target: 0x336699 under white becomes 0xCC9966, and under black
    // it is unchanged. The mask alone paints black and white.
    if (mask) rgb = image ? rgb & maskPixel : maskPixel;
    if (image) rgb = mask ? rgb ^ (c & 0xFFFFFF) : c & 0xFFFFFF;
    // A pixel the icon leaves as it was keeps its alpha too.
    if (rgb != (d & 0xFFFFFF) || !ic.mask[at] || !image) d = rgb;
  });
  return TRUE;
}

// Zero sizes with DI_DEFAULTSIZE draw at the system icon size, whatever size the icon itself has.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE); }

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  // Only the standard images load here, so any non-null instance ends in the not-found error. The
  // handle is shared, and destroying it has no effect.
  HICON icon = instance ? nullptr : StandardHandle(name, true);
  if (!icon) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return icon;
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  HCURSOR cursor = instance ? nullptr : StandardHandle(name, false);
  if (!cursor) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return cursor;
}

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  // type is unsigned and the three image types are 0 to 2, so one comparison rejects every other
  // value.
  if (!name || cx < 0 || cy < 0 || type > IMAGE_CURSOR) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (flags & LR_LOADFROMFILE) {
    // A file name has to be a real string; an integer id in its place would be read as an address.
    if (IS_INTRESOURCE(name)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    return type == IMAGE_BITMAP ? LoadBitmapFile(name, cx, cy, flags) : LoadIconFile(name, type == IMAGE_ICON, cx, cy, flags);
  }
  // Modules carry no resources here: a module's icon by id is the icon file that the build
  // installs beside it, "<module file name>.<id>.ico"; the system's own images load by id.
  if (instance && type == IMAGE_ICON && IS_INTRESOURCE(name)) {
    WCHAR module[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(reinterpret_cast<HMODULE>(instance), module, MAX_PATH);
    // A result equal to the buffer size means the path was cut short, and a cut path would name
    // the wrong file.
    if (length == 0 || length >= MAX_PATH) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    // The id is the pointer value itself: id 101 in a module file app.exe gives app.exe.101.ico.
    const std::u16string file =
        std::u16string(module) + u"." + tw::Utf8ToUtf16(std::to_string(reinterpret_cast<std::uintptr_t>(name))) + u".ico";
    HANDLE icon = LoadIconFile(file.c_str(), true, cx, cy, flags);
    // Replaces the file error from LoadIconFile, so the caller sees a missing resource whatever
    // the reason was.
    if (!icon) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return icon;
  }
  HICON standard = !instance && type != IMAGE_BITMAP ? StandardHandle(name, type == IMAGE_ICON) : nullptr;
  if (!standard) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const bool defaultSize = (flags & LR_DEFAULTSIZE) != 0;
  int width = cx ? cx : defaultSize ? GetSystemMetrics(SM_CXICON) : kStandardSize;
  int height = cy ? cy : defaultSize ? GetSystemMetrics(SM_CYICON) : kStandardSize;
  // The shared handle is given out only at its drawn size of 32 by 32. At other sizes LR_SHARED
  // still yields a copy that the caller has to destroy, as does any call without the flag.
  if ((flags & LR_SHARED) && width == kStandardSize && height == kStandardSize) return standard;
  auto icon = LookupIcon(standard);
  return icon ? InsertIcon(Scaled(*icon, width, height)) : nullptr;
}
