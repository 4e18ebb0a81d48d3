// Image lists as rows of 32-bit images with one-bit masks, drawn by composing each image into
// a premultiplied bitmap and alpha-blending it into the target, so that DC origins and clipping
// apply as for any other drawing. All lists share one lock; no window procedure runs under it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/commctrl.h"
#include "platform/gdi.h"

namespace {

// Create, SetIconSize and Read all enforce this bound, so one image holds at most 16,777,216
// pixels and its pixel indexes fit an int.
constexpr int kMaxImageSide = 4096;
// With the side limit this keeps the strip width in GetImageInfo within an int: 4096 * 65535 is
// 268,431,360.
constexpr int kMaxImageCount = 65535;

// One picture of a list. Pixels hold exactly cx * cy words of the owning list, and a mask that is
// present has the same length, so one index serves both. While alpha is false the top byte of a
// pixel carries no meaning, and readers must mask it off.
struct Image {
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, top row first
  std::vector<std::uint8_t> mask;     // 1 transparent; empty when the list has no mask
  bool alpha = false;                 // the pixels carry their own transparency
};

// Everything behind one handle. It is read and changed only with Lock() held once it is
// registered, and its images must all match cx by cy, since pixel indexes are computed from these
// two and not checked again.
struct List {
  UINT flags = 0;
  int cx = 0;
  int cy = 0;
  // Only stored, and carried through Write and Read; the vector of images grows by itself.
  int grow = 0;
  COLORREF background = CLR_NONE;
  std::vector<Image> images;
  // The strip bitmaps that ImageList_GetImageInfo hands out, made again after a change.
  HBITMAP stripImage = nullptr;
  HBITMAP stripMask = nullptr;
  // Set by DropStrips and cleared when ImageList_GetImageInfo has rebuilt the strips.
  bool stripStale = true;

  bool HasMask() const { return flags & ILC_MASK; }
  // The mask drops the ILC_MASK bit and leaves the colour depth: ILC_COLOR32 | ILC_MASK is 0x21
  // and passes as 0x20, while a 24-bit list gives 0x18 and has no alpha.
  bool KeepsAlpha() const { return (flags & 0xFE) == ILC_COLOR32; }
  // Must follow every change to the images, or ImageList_GetImageInfo would hand out outdated
  // bitmaps. It must also run before a list is erased, because List has no destructor to free the
  // two handles.
  void DropStrips() {
    if (stripImage) DeleteObject(stripImage);
    if (stripMask) DeleteObject(stripMask);
    stripImage = stripMask = nullptr;
    stripStale = true;
  }
  // With a mask the blank image is wholly transparent, so whatever a smaller source leaves
  // uncovered stays invisible. Without a mask it is opaque black.
  Image Blank() const {
    Image image;
    image.pixels.assign(static_cast<std::size_t>(cx) * cy, 0);
    if (HasMask()) image.mask.assign(image.pixels.size(), 1);
    return image;
  }
};

// The mutex is not recursive, and the ImageList functions that use a list take it themselves. None
// of them may call another one while holding it.
std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

// Owns the lists. A List pointer taken from here is good only while Lock() is held, as
// ImageList_Destroy on another thread may erase the entry afterwards.
std::unordered_map<HIMAGELIST, std::unique_ptr<List>>& Lists() {
  static std::unordered_map<HIMAGELIST, std::unique_ptr<List>> lists;
  return lists;
}

// Handles are running numbers, not addresses. A destroyed handle is therefore simply not found,
// instead of reaching a newer list. Guarded by Lock().
std::uintptr_t& NextHandle() {
  static std::uintptr_t next = 0x1000;
  return next;
}

// With Lock() held.
List* Find(HIMAGELIST handle) {
  auto it = Lists().find(handle);
  return it == Lists().end() ? nullptr : it->second.get();
}

struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> data;
  // Does no bounds check; the caller keeps x and y inside width and height.
  std::uint32_t At(int x, int y) const { return data[static_cast<std::size_t>(y) * width + x]; }
};

// An empty bitmap counts as a failure, so after success pixel (0, 0) exists; ImageList_AddMasked
// relies on that.
bool ReadPixels(HBITMAP bitmap, Pixels* out) {
  return bitmap && tw::ReadBitmapPixels(bitmap, &out->width, &out->height, &out->data) && out->width > 0 &&
         out->height > 0;
}

// GDI colours to pixel words, ignoring alpha.
std::uint32_t ToPixel(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Cuts images from a bitmap; `transparent` decides the mask bit of a pixel at (x, y) of the bitmap.
template <typename MaskOf>
std::vector<Image> Cut(const List& list, const Pixels& source, MaskOf transparent, int maxImages) {
  std::vector<Image> cut;
  // The bitmap is a row of images side by side. With 16-pixel images a width of 40 gives 2 and
  // drops the last 8 columns, while a width of 10 still gives 1, partly blank.
  int count = std::max(1, source.width / list.cx);
  count = std::min(count, maxImages);
  for (int i = 0; i < count; ++i) {
    Image image = list.Blank();
    bool anyAlpha = false;
    for (int y = 0; y < list.cy && y < source.height; ++y) {
      for (int x = 0; x < list.cx; ++x) {
        int sx = i * list.cx + x;
        // Reached only when the bitmap is narrower than one image; the remaining columns keep
        // their blank values.
        if (sx >= source.width) break;
        std::size_t at = static_cast<std::size_t>(y) * list.cx + x;
        std::uint32_t p = source.At(sx, y);
        image.pixels[at] = p;
        if (p >> 24) anyAlpha = true;
        if (list.HasMask()) image.mask[at] = transparent(sx, y) ? 1 : 0;
      }
    }
    // A 32-bit bitmap often has zero in every top byte. Taking that as alpha would make the whole
    // image invisible, so alpha counts only when some pixel of this image has a nonzero one.
    image.alpha = list.KeepsAlpha() && anyAlpha;
    if (!image.alpha)
      for (auto& p : image.pixels) p &= 0xFFFFFF;
    cut.push_back(std::move(image));
  }
  return cut;
}

// An unreadable bitmap gives an empty vector, which Append turns into -1 and ImageList_Replace
// into FALSE.
std::vector<Image> CutWithMask(const List& list, HBITMAP bitmap, HBITMAP mask, int maxImages) {
  Pixels source;
  if (!ReadPixels(bitmap, &source)) return {};
  Pixels maskPixels;
  bool hasMask = mask && ReadPixels(mask, &maskPixels);
  return Cut(list, source,
             [&](int x, int y) {
               // Any colour but black in the mask means transparent. Without a mask, or beyond the
               // edge of a smaller one, the pixel is opaque.
               return hasMask && x < maskPixels.width && y < maskPixels.height && (maskPixels.At(x, y) & 0xFFFFFF);
             },
             maxImages);
}

// Adds all the images or none, and answers the index of the first: two images added to a list of
// three give 3.
int Append(List& list, std::vector<Image> images) {
  if (images.empty() || list.images.size() + images.size() > static_cast<std::size_t>(kMaxImageCount)) return -1;
  int first = static_cast<int>(list.images.size());
  for (auto& image : images) list.images.push_back(std::move(image));
  list.DropStrips();
  return first;
}

// AlphaBlend expects colour channels already multiplied by alpha. Adding 127 rounds the division:
// 200 at alpha 128 becomes 25727 / 255 = 100, and alpha 255 leaves a channel unchanged.
std::uint32_t Premultiplied(std::uint32_t rgb, std::uint32_t alpha) {
  std::uint32_t out = alpha << 24;
  for (int c = 0; c < 3; ++c) out |= ((((rgb >> (8 * c)) & 0xFF) * alpha + 127) / 255) << (8 * c);
  return out;
}

// percentB must lie within 0 to 100. Mixing 0 with 255 at 25 gives 6375 / 100 = 63. The top byte
// of the result is zero, so alpha has to be kept separately.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, int percentB) {
  std::uint32_t out = 0;
  for (int c = 0; c < 3; ++c) {
    std::uint32_t va = (a >> (8 * c)) & 0xFF, vb = (b >> (8 * c)) & 0xFF;
    out |= ((va * (100 - percentB) + vb * percentB) / 100) << (8 * c);
  }
  return out;
}

HBITMAP NewDib(int width, int height, std::uint32_t** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height makes the rows run from the top, the same order as Image::pixels.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* p = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0);
  *bits = static_cast<std::uint32_t*>(p);
  return bitmap;
}

// One-bit bitmap rows padded to 16 bits, a set bit white.
HBITMAP NewMonoBitmap(int width, int height, const std::vector<std::uint8_t>& on) {
  // CreateBitmap takes rows of whole 16-bit words: a width of 17 needs 4 bytes. Within a byte the
  // leftmost pixel is the highest bit, so x = 10 sets 0x20 in byte 1.
  int rowBytes = ((width + 15) / 16) * 2;
  std::vector<BYTE> bits(static_cast<std::size_t>(rowBytes) * height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (on[static_cast<std::size_t>(y) * width + x]) bits[static_cast<std::size_t>(y) * rowBytes + x / 8] |= 0x80 >> (x % 8);
  return CreateBitmap(width, height, 1, 1, bits.data());
}

// --- streams ---

bool WriteAll(IStream* stream, const void* data, std::size_t bytes) {
  const BYTE* p = static_cast<const BYTE*>(data);
  while (bytes) {
    ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(bytes, 1u << 20)), written = 0;
    // A short write is continued with the rest. Zero bytes written would loop forever, and a count
    // above the chunk would wrap the unsigned remainder, so both end in failure.
    if (FAILED(stream->Write(p, chunk, &written)) || written == 0 || written > chunk) return false;
    p += written;
    bytes -= written;
  }
  return true;
}

bool ReadAll(IStream* stream, void* data, std::size_t bytes) {
  BYTE* p = static_cast<BYTE*>(data);
  while (bytes) {
    ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(bytes, 1u << 20)), read = 0;
    // The end of the stream shows as zero bytes read, so data that stops early fails as a whole.
    if (FAILED(stream->Read(p, chunk, &read)) || read == 0 || read > chunk) return false;
    p += read;
    bytes -= read;
  }
  return true;
}

// Lowest byte first whatever the machine's own order: 0x12345678 is stored as 78 56 34 12. Get32
// is the exact reverse.
void Put32(BYTE* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>(v >> (8 * i));
}
std::uint32_t Get32(const BYTE* at) {
  return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
         (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

constexpr BYTE kMagic[4] = {'T', 'W', 'I', 'L'};
// After the four magic bytes and one 32-bit word come six more: flags, width, height, image count,
// grow and background, at offsets 8 to 28. Write and Read must agree on them.
constexpr std::size_t kHeaderBytes = 32;

// Call with Lock() held, as it changes both the counter and the map. The map takes over the list.
HIMAGELIST Register(std::unique_ptr<List> list) {
  auto handle = reinterpret_cast<HIMAGELIST>(NextHandle()++);
  Lists()[handle] = std::move(list);
  return handle;
}

}  // namespace

HIMAGELIST ImageList_Create(int width, int height, UINT flags, int initial, int grow) {
  if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto list = std::make_unique<List>();
  list->flags = flags;
  list->cx = width;
  list->cy = height;
  list->grow = std::max(grow, 0);
  // The initial count only reserves room; a new list has no images. The clamp keeps a negative
  // number from turning into an enormous size and a large one from reserving much memory up front.
  list->images.reserve(static_cast<std::size_t>(std::clamp(initial, 0, 256)));
  std::lock_guard<std::mutex> guard(Lock());
  return Register(std::move(list));
}

BOOL ImageList_Destroy(HIMAGELIST handle) {
  std::lock_guard<std::mutex> guard(Lock());
  List* list = Find(handle);
  if (!list) return FALSE;
  // Any strip bitmaps handed out by ImageList_GetImageInfo end here, together with the list.
  list->DropStrips();
  Lists().erase(handle);
  return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST handle) {
  std::lock_guard<std::mutex> guard(Lock());
  List* list = Find(handle);
  return list ? static_cast<int>(list->images.size()) : 0;
}

BOOL ImageList_SetImageCount(HIMAGELIST handle, UINT count) {
  std::lock_guard<std::mutex> guard(Lock());
  List* list = Find(handle);
  if (!list || count > static_cast<UINT>(kMaxImageCount)) return FALSE;
  // Shrinking cuts images off the end, so the remaining ones keep their indexes. Growing adds
  // blank images, meant to be filled through the replace functions.
  if (count < list->images.size()) list->images.resize(count);
  while (list->images.size() < count) list->images.push_back(list->Blank());
  list->DropStrips();
  return TRUE;
}

int ImageList_Add(HIMAGELIST handle, HBITMAP image, HBITMAP mask) {
  std::lock_guard<std::mutex> guard(Lock());
  List* list = Find(handle);
  if (!list) return -1;
  return Append(*list, CutWithMask(*list, image, mask, kMaxImageCount));
}

int ImageList_AddMasked(HIMAGELIST handle, HBITMAP image, COLORREF maskColor) {
  std::lock_guard<std::mutex> guard(Lock());
  List* list = Find(handle);
  if (!list) return -1;
  Pixels source;
  if (!ReadPixels(image, &source)) return -1;
  // CLR_DEFAULT takes the colour of the top left pixel. Otherwise red and blue change places, as
  // COLORREF keeps red in the low byte: 0x0000FF becomes 0xFF0000. In a list without a mask the
  // key has no effect, because Cut asks for transparency only when there is a mask to fill.
  std::uint32_t key = maskColor == CLR_DEFAULT ? source.At(0, 0) & 0xFFFFFF : ToPixel(maskColor);
  return Append(*list, Cut(*list, source, [&](int x, int y) { return (source.At(x, y) & 0xFFFFFF) == key; },
                           kMaxImageCount));
}

BOOL ImageList_Replace(HIMAGELIST handle, int index, HBITMAP image, HBITMAP mask) {
  std::lock_guard<std::mutex> guard(Lock());
  List* list = Find(handle);
  if (!list || index < 0 || index >= static_cast<int>(list->images.size())) return FALSE;
  // The limit of 1 takes only the leftmost image of a wider bitmap. The old image stays in place
  // if the cut fails.
  auto cut = CutWithMask(*list, image, mask, 1);
  if (cut.empty()) return FALSE;
  list->images[static_cast<std::size_t>(index)] = std::move(cut.front());
  list->DropStrips();
  return TRUE;
}

namespace {

// The icon's pixels scaled (nearest pixel) to the list's size; false for a handle that is not
// an icon.
bool ImageOfIcon(const List& list, HICON icon, Image* image) {
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return false;
  Pixels mask, colour;
  const bool haveMask = ReadPixels(info.hbmMask, &mask);
  const bool haveColour = info.hbmColor && ReadPixels(info.hbmColor, &colour);
  // GetIconInfo creates both bitmaps for its caller, so they are deleted here, ahead of the first
  // return that follows.
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (!haveMask) return false;
  // A monochrome icon keeps its AND mask above its XOR image in one bitmap.
  const int width = mask.width;
  // Without a colour bitmap a 32 by 64 mask describes a 32 by 32 icon. A mask one row high would
  // give zero, which the next line refuses.
  const int height = haveColour ? colour.height : mask.height / 2;
  if (height <= 0) return false;
  *image = list.Blank();
  bool anyAlpha = false;
  for (int y = 0; y < list.cy; ++y) {
    for (int x = 0; x < list.cx; ++x) {
      // Going from 32 pixels to 16, x = 5 reads source column 10. The results stay below width and
      // height, since x < cx and y < cy.
      const int sx = x * width / list.cx, sy = y * height / list.cy;
      const std::size_t at = static_cast<std::size_t>(y) * list.cx + x;
      const bool transparent = (mask.At(sx, sy) & 0xFFFFFF) != 0;
      std::uint32_t p;
      if (haveColour)
        p = sx < colour.width ? colour.At(sx, sy) : 0;
      else
        p = (mask.At(sx, sy + height) & 0xFFFFFF) ? 0xFFFFFF : 0;
      if (p >> 24) anyAlpha = true;
      image->pixels[at] = p;
      if (list.HasMask()) image->mask[at] = transparent ? 1 : 0;
    }
  }
  image->alpha = list.KeepsAlpha() && anyAlpha;
  if (!image->alpha)
    for (auto& p : image->pixels) p &= 0xFFFFFF;
  return true;
}

}  // namespace

int ImageList_ReplaceIcon(HIMAGELIST handle, int index, HICON icon) {
  std::lock_guard<std::mutex> guard(Lock());
  List* list = Find(handle);
  if (!list || index < -1 || index >= static_cast<int>(list->images.size())) return -1;
  Image image;
  // The new image is complete before the list is touched, so a bad icon leaves the list as it was.
  if (!ImageOfIcon(*list, icon, &image)) return -1;
  // Index -1 appends, and the answer is then the new index. Any other index is replaced in place
  // and returned.
  if (index == -1) {
    std::vector<Image> one;
    one.push_back(std::move(image));
    return Append(*list, std::move(one));
  }
  list->images[static_cast<std::size_t>(index)] = std::move(image);
  list->DropStrips();
  return index;
}

HICON ImageList_GetIcon(HIMAGELIST handle, int index, UINT) {
  std::vector<std::uint32_t> colour;
  std::vector<std::uint8_t> transparent;
  int cx = 0, cy = 0;
  {
    // The pixels are copied out under the lock, and the GDI objects are made after its release.
    std::lock_guard<std::mutex> guard(Lock());
    List* list = Find(handle);
    if (!list || index < 0 || index >= static_cast<int>(list->images.size())) return nullptr;
    const Image& image = list->images[static_cast<std::size_t>(index)];
    cx = list->cx;
    cy = list->cy;
    colour = image.pixels;
    // A list without a mask gives an all-zero one, which makes each pixel of the icon opaque.
    transparent = image.mask.empty() ? std::vector<std::uint8_t>(colour.size(), 0) : image.mask;
    // Without alpha of its own the icon's mask decides; its transparent pixels are black so
    // that drawing through the mask leaves the background as it was.
    for (std::size_t i = 0; i < colour.size(); ++i) {
      if (!image.alpha) colour[i] &= 0xFFFFFF;
      if (transparent[i] && !image.alpha) colour[i] = 0;
    }
  }
  HBITMAP colourBitmap = CreateBitmap(cx, cy, 1, 32, colour.data());
  HBITMAP maskBitmap = NewMonoBitmap(cx, cy, transparent);
  ICONINFO info{TRUE, 0, 0, maskBitmap, colourBitmap};
  HICON icon = colourBitmap && maskBitmap ? CreateIconIndirect(&info) : nullptr;
  // CreateIconIndirect copies the two bitmaps, so they are freed whether or not it succeeded. The
  // icon belongs to the caller, who destroys it.
  if (colourBitmap) DeleteObject(colourBitmap);
  if (maskBitmap) DeleteObject(maskBitmap);
  return icon;
}

BOOL ImageList_Remove(HIMAGELIST handle, int index) {
  std::lock_guard<std::mutex> guard(Lock());
  List* list = Find(handle);
  if (!list) return FALSE;
  if (index == -1) {
    list->images.clear();
  } else {
    if (index < 0 || index >= static_cast<int>(list->images.size())) return FALSE;
    // Later images move down by one: after removing index 1 of four, the former 2 and 3 are 1 and
    // 2. Indexes kept by callers shift accordingly.
    list->images.erase(list->images.begin() + index);
  }
  list->DropStrips();
  return TRUE;
}

BOOL ImageList_DrawEx(HIMAGELIST handle, int index, HDC dc, int x, int y, int width, int height,
                      COLORREF background, COLORREF foreground, UINT style) {
  std::vector<std::uint32_t> composed;
  int w = 0, h = 0;
  {
    std::lock_guard<std::mutex> guard(Lock());
    List* list = Find(handle);
    if (!list || !dc || index < 0 || index >= static_cast<int>(list->images.size())) return FALSE;
    const Image& image = list->images[static_cast<std::size_t>(index)];
    const bool scale = style & ILD_SCALE;
    // Zero or less means the list's own size. Without ILD_SCALE a size can only crop: for 16-pixel
    // images a width of 8 draws the left half and 40 still draws 16, whereas with ILD_SCALE 40
    // stretches the image.
    w = width <= 0 ? list->cx : scale ? width : std::min(width, list->cx);
    h = height <= 0 ? list->cy : scale ? height : std::min(height, list->cy);
    if (background == CLR_DEFAULT) background = list->background;
    const bool transparentBack = background == CLR_NONE || (style & ILD_TRANSPARENT);
    // For CLR_NONE this is not a real colour, but transparentBack is then true and the value goes
    // unused.
    const std::uint32_t back = ToPixel(background);
    const int blend = (style & ILD_BLEND50) ? 50 : (style & ILD_BLEND25) ? 25 : 0;
    // CLR_DEFAULT blends toward the highlight colour. CLR_NONE is no colour to mix with; the loop
    // tests for it and fades the image instead.
    const std::uint32_t blendColor = ToPixel(foreground == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : foreground);
    composed.assign(static_cast<std::size_t>(w) * h, 0);
    for (int py = 0; py < h; ++py) {
      for (int px = 0; px < w; ++px) {
        int sx = scale ? px * list->cx / w : px, sy = scale ? py * list->cy / h : py;
        std::size_t at = static_cast<std::size_t>(sy) * list->cx + sx;
        // ILD_IMAGE draws as if there were no mask. All later choices depend on this flag,
        // including the white and black of ILD_MASK.
        bool masked = !image.mask.empty() && image.mask[at] && !(style & ILD_IMAGE);
        std::uint32_t rgb = image.pixels[at] & 0xFFFFFF, alpha = image.alpha ? image.pixels[at] >> 24 : 255;
        // The order of these branches matters. ILD_MASK replaces the picture entirely, with white
        // for transparent pixels. Masked pixels are settled before blending, so the highlight
        // tints only the picture and not its surroundings.
        if (style & ILD_MASK) {
          rgb = masked || alpha == 0 ? 0xFFFFFF : 0;
          alpha = 255;
        } else if (masked) {
          if (transparentBack) {
            alpha = 0;
          } else {
            rgb = back;
            alpha = 255;
          }
        } else if (blend) {
          // Lowering alpha lets the target show through: an opaque pixel under ILD_BLEND25 gets
          // 255 * 75 / 100 = 191.
          if (foreground == CLR_NONE)
            alpha = alpha * static_cast<std::uint32_t>(100 - blend) / 100;
          else
            rgb = Mix(rgb, blendColor, blend);
        }
        composed[static_cast<std::size_t>(py) * w + px] = Premultiplied(rgb, alpha);
      }
    }
  }
  std::uint32_t* bits = nullptr;
  HBITMAP bitmap = NewDib(w, h, &bits);
  if (!bitmap) return FALSE;
  // Rows of 32-bit pixels need no padding, so the whole picture is copied in one go.
  std::memcpy(bits, composed.data(), composed.size() * sizeof(std::uint32_t));
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  // A constant alpha of 255 leaves the effect to the alpha of each pixel.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  BOOL done = AlphaBlend(dc, x, y, w, h, memory, 0, 0, w, h, blend);
  // The bitmap must be out of the DC before it can be deleted.
  SelectObject(memory, previous);
  DeleteDC(memory);
  DeleteObject(bitmap);
  return done;
}

// Takes no lock, as ImageList_DrawEx does so itself. The zero sizes and default colours select the
// list's own size and background.
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style) {
  return ImageList_DrawEx(list, index, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

BOOL ImageList_GetImageInfo(HIMAGELIST handle, int index, IMAGEINFO* info) {
  std::lock_guard<std::mutex> guard(Lock());
  List* list = Find(handle);
  if (!list || !info || index < 0 || index >= static_cast<int>(list->images.size())) return FALSE;
  // The strips are built on the first request after a change and shared by later calls, so drawing
  // alone does not pay for them.
  if (list->stripStale) {
    list->DropStrips();
    const int count = static_cast<int>(list->images.size());
    const int stripWidth = list->cx * count;
    std::uint32_t* bits = nullptr;
    list->stripImage = NewDib(stripWidth, list->cy, &bits);
    std::vector<std::uint8_t> maskBits;
    if (list->HasMask()) maskBits.assign(static_cast<std::size_t>(stripWidth) * list->cy, 0);
    for (int i = 0; i < count && bits; ++i) {
      const Image& image = list->images[static_cast<std::size_t>(i)];
      for (int y = 0; y < list->cy; ++y) {
        for (int x = 0; x < list->cx; ++x) {
          std::size_t from = static_cast<std::size_t>(y) * list->cx + x;
          // With 16-pixel images in a strip of 64, pixel (3, 1) of image 2 lands at 64 + 32 + 3 =
          // 99.
          std::size_t to = static_cast<std::size_t>(y) * stripWidth + i * list->cx + x;
          bits[to] = image.pixels[from];
          if (!maskBits.empty()) maskBits[to] = image.mask[from];
        }
      }
    }
    if (!maskBits.empty()) list->stripMask = NewMonoBitmap(stripWidth, list->cy, maskBits);
    list->stripStale = false;
  }
  *info = IMAGEINFO{};
  // Both bitmaps remain the list's property. The caller must not delete them, and they last only
  // until the images change or the list is destroyed.
  info->hbmImage = list->stripImage;
  info->hbmMask = list->stripMask;
  // Locates the requested image inside the strip: index 2 at width 16 spans 32 to 48.
  info->rcImage = RECT{index * list->cx, 0, (index + 1) * list->cx, list->cy};
  return list->stripImage != nullptr;
}

BOOL ImageList_GetIconSize(HIMAGELIST handle, int* width, int* height) {
  std::lock_guard<std::mutex> guard(Lock());
  List* list = Find(handle);
  if (!list || !width || !height) return FALSE;
  *width = list->cx;
  *height = list->cy;
  return TRUE;
}

BOOL ImageList_SetIconSize(HIMAGELIST handle, int width, int height) {
  std::lock_guard<std::mutex> guard(Lock());
  List* list = Find(handle);
  if (!list || width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return FALSE;
  list->cx = width;
  list->cy = height;
  // The stored images have the old size, and indexing them with the new cx and cy could run past
  // their vectors. The list is therefore emptied, even when the size is unchanged.
  list->images.clear();
  list->DropStrips();
  return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST handle, COLORREF color) {
  std::lock_guard<std::mutex> guard(Lock());
  List* list = Find(handle);
  if (!list) return CLR_NONE;
  COLORREF previous = list->background;
  // The strips hold only image pixels and mask bits, so a new background does not make them stale.
  list->background = color;
  return previous;
}

COLORREF ImageList_GetBkColor(HIMAGELIST handle) {
  std::lock_guard<std::mutex> guard(Lock());
  List* list = Find(handle);
  return list ? list->background : CLR_NONE;
}

BOOL ImageList_Write(HIMAGELIST handle, IStream* stream) {
  std::vector<BYTE> data;
  {
    // The list is serialized into memory under the lock and written after its release. The stream
    // is the caller's object and may run code that uses image lists itself.
    std::lock_guard<std::mutex> guard(Lock());
    List* list = Find(handle);
    if (!list || !stream) return FALSE;
    const std::size_t pixels = static_cast<std::size_t>(list->cx) * list->cy;
    // Mask rows are padded to whole bytes here, not to 16 bits as in NewMonoBitmap: a width of 17
    // takes 3 bytes.
    const std::size_t maskRow = static_cast<std::size_t>(list->cx + 7) / 8;
    data.assign(kHeaderBytes, 0);
    std::memcpy(data.data(), kMagic, 4);
    data[4] = 1;
    Put32(&data[8], list->flags);
    Put32(&data[12], static_cast<std::uint32_t>(list->cx));
    Put32(&data[16], static_cast<std::uint32_t>(list->cy));
    Put32(&data[20], static_cast<std::uint32_t>(list->images.size()));
    Put32(&data[24], static_cast<std::uint32_t>(list->grow));
    Put32(&data[28], list->background);
    // Five bytes a pixel is an upper bound: four for the colour and at most one for the mask, so
    // the buffer need not grow again.
    data.reserve(kHeaderBytes + list->images.size() * pixels * 5);
    for (const Image& image : list->images) {
      for (std::uint32_t p : image.pixels) {
        BYTE word[4];
        Put32(word, p);
        data.insert(data.end(), word, word + 4);
      }
    }
    // The masks follow after the pixels of all images, not after each image; ImageList_Read
    // depends on this order.
    if (list->HasMask()) {
      for (const Image& image : list->images) {
        for (int y = 0; y < list->cy; ++y) {
          std::vector<BYTE> row(maskRow, 0);
          for (int x = 0; x < list->cx; ++x)
            if (image.mask[static_cast<std::size_t>(y) * list->cx + x]) row[x / 8] |= 0x80 >> (x % 8);
          data.insert(data.end(), row.begin(), row.end());
        }
      }
    }
  }
  return WriteAll(stream, data.data(), data.size()) ? TRUE : FALSE;
}

HIMAGELIST ImageList_Read(IStream* stream) {
  if (!stream) return nullptr;
  BYTE header[kHeaderBytes];
  if (!ReadAll(stream, header, sizeof header)) return nullptr;
  if (std::memcmp(header, kMagic, 4) != 0 || header[4] != 1 || header[5] || header[6] || header[7]) return nullptr;
  auto list = std::make_unique<List>();
  list->flags = Get32(&header[8]);
  std::uint32_t cx = Get32(&header[12]), cy = Get32(&header[16]), count = Get32(&header[20]);
  // The sizes are checked while still unsigned, so the conversions to int below cannot turn
  // negative.
  if (cx < 1 || cy < 1 || cx > kMaxImageSide || cy > kMaxImageSide || count > kMaxImageCount) return nullptr;
  list->cx = static_cast<int>(cx);
  list->cy = static_cast<int>(cy);
  // Values that do not fit an int are capped.
  list->grow = static_cast<int>(std::min<std::uint32_t>(Get32(&header[24]), 0x7FFFFFFF));
  list->background = Get32(&header[28]);
  // Rows are read one at a time, so a damaged count cannot make us allocate far past the
  // bytes actually in the stream.
  std::vector<BYTE> row(static_cast<std::size_t>(cx) * 4);
  for (std::uint32_t i = 0; i < count; ++i) {
    Image image;
    image.pixels.reserve(static_cast<std::size_t>(cx) * cy);
    bool anyAlpha = false;
    for (std::uint32_t y = 0; y < cy; ++y) {
      if (!ReadAll(stream, row.data(), row.size())) return nullptr;
      for (std::uint32_t x = 0; x < cx; ++x) {
        std::uint32_t p = Get32(&row[x * 4]);
        if (p >> 24) anyAlpha = true;
        image.pixels.push_back(p);
      }
    }
    // The alpha flag is not in the stream and is worked out again by the rule Cut uses. The top
    // bytes stay as read even when it is false, which is why drawing masks them off.
    image.alpha = list->KeepsAlpha() && anyAlpha;
    list->images.push_back(std::move(image));
  }
  // The flags read from the header decide whether masks follow, just as they did when writing.
  if (list->HasMask()) {
    std::vector<BYTE> maskRow((cx + 7) / 8);
    for (Image& image : list->images) {
      image.mask.reserve(static_cast<std::size_t>(cx) * cy);
      for (std::uint32_t y = 0; y < cy; ++y) {
        if (!ReadAll(stream, maskRow.data(), maskRow.size())) return nullptr;
        for (std::uint32_t x = 0; x < cx; ++x) image.mask.push_back((maskRow[x / 8] & (0x80 >> (x % 8))) ? 1 : 0);
      }
    }
  }
  // Until now the list was private to this call, so the stream was read without the lock. The
  // earlier returns free the partly filled list through its unique_ptr.
  std::lock_guard<std::mutex> guard(Lock());
  return Register(std::move(list));
}
