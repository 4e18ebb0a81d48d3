// PNG through libpng, JPEG through libjpeg-turbo, GIF (first frame) through giflib; BMP and
// ICO are read by hand. Every length and offset read from the data is checked before use.
#include "gdi/GdiCodec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include "platform/gdi/gdiplus.h"

namespace tw::gdi {
namespace {

// 256 MiB of 32-bit pixels. Every format's header is checked against it before any pixel is
// allocated, so a few bytes that claim a vast picture fail at once.
constexpr long long kMaxPixels = 1LL << 26;
// What libjpeg may allocate for one picture: a progressive picture at the pixel limit needs its
// whole-image coefficient buffers (two bytes per sample, up to four samples per pixel).
constexpr long kJpegMemoryLimit = 640L << 20;

// Works in long long so that the product of two 32-bit sizes does not overflow an int. 8192 x 8192
// is exactly the limit and passes; 8193 x 8192 fails.
bool SizeOk(long long w, long long h) { return w > 0 && h > 0 && w * h <= kMaxPixels; }

// Reads byte by byte, so p needs no alignment. The top byte is widened to unsigned first because
// shifting 0x80 or more by 24 would reach an int's sign bit.
std::uint32_t Le32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24); }
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Read position in memory the caller owns. offset stays at or below size, which keeps size -
// offset from wrapping in PngRead.
struct PngSource {
  const std::uint8_t* data;
  std::size_t size, offset;
};

// png_error does not return: it reaches PngError, which jumps back to the decoder's setjmp, so the
// copy below runs with enough data.
void PngRead(png_structp png, png_bytep out, png_size_t length) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (length > src->size - src->offset) png_error(png, "truncated");
  std::memcpy(out, src->data + src->offset, length);
  src->offset += length;
}

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void PngFlush(png_structp) {}
void PngWarning(png_structp, png_const_charp) {}
// libpng requires its error handler not to return. The jump lands in the setjmp branch of
// DecodePng or EncodePng, which frees the structures and returns false.
[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// The classic interface, without colour management, so that 8-bit pixels pass unchanged.
bool DecodePng(const std::uint8_t* data, std::size_t size, DecodedImage* out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // Declared before setjmp because longjmp runs no destructors; a vector created after it would be
  // skipped by a jump.
  std::vector<png_bytep> rows;
  // setjmp gives 0 on the first pass and 1 when a later libpng call fails. By then out may hold a
  // size and some rows, so callers must ignore it on false.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  PngSource src{data, size, 0};
  png_set_read_fn(png, &src, PngRead);
  png_read_info(png, info);
  png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  if (!SizeOk(width, height)) png_error(png, "too large");
  int type = png_get_color_type(png, info);
  // These transformations bring each colour type to four 8-bit channels: palettes and low-depth
  // greys are expanded, 16-bit samples cut to 8, grey turned into RGB, and 0xFF added where there
  // is no alpha. In B, G, R, A byte order, opaque red is 00 00 FF FF, which a little-endian 32-bit
  // read sees as 0xFFFF0000.
  png_set_expand(png);
  png_set_strip_16(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // png_read_update_info has to run first so that the row size reflects the transformations. The
  // rows below point into a buffer of width * 4 bytes per row, and a larger row would overrun it.
  if (png_get_rowbytes(png, info) != width * 4) png_error(png, "unexpected layout");
  out->width = static_cast<int>(width);
  out->height = static_cast<int>(height);
  out->pixels.assign(static_cast<std::size_t>(width) * height, 0);
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = reinterpret_cast<png_bytep>(out->pixels.data() + static_cast<std::size_t>(y) * width);
  png_read_image(png, rows.data());
  // Reads on to the end of the file, so a PNG cut off after its last row still fails as a whole.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// base must stay the first member: JpegFail gets a pointer to it and casts that back to the whole
// struct to find jump.
struct JpegError {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};
// Replaces libjpeg's default handler, which would end the process.
void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
// Warnings are dropped and decoding goes on, so damage that libjpeg rates as a warning does not
// make the result false.
void JpegQuiet(j_common_ptr, int) {}

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, DecodedImage* out) {
  jpeg_decompress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.base);
  error.base.error_exit = JpegFail;
  error.base.emit_message = JpegQuiet;
  std::vector<std::uint8_t> row;
  // Set before jpeg_create_decompress, since that call can already fail. info starts zeroed, so
  // destroying it before it was created does nothing.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  info.mem->max_memory_to_use = kJpegMemoryLimit;
  jpeg_read_header(&info, TRUE);
  // Before jpeg_start_decompress, which allocates the whole-image buffers of a progressive picture.
  if (!SizeOk(info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Set after jpeg_read_header, which fills in defaults that would replace it, and before
  // jpeg_start_decompress, which fixes the output layout.
  info.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&info);
  if (!SizeOk(info.output_width, info.output_height)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  out->width = static_cast<int>(info.output_width);
  out->height = static_cast<int>(info.output_height);
  out->pixels.assign(static_cast<std::size_t>(out->width) * out->height, 0);
  // jpeg_read_scanlines advances output_scanline, so the target row is worked out anew on each
  // round.
  while (info.output_scanline < info.output_height) {
    JSAMPROW line = reinterpret_cast<JSAMPROW>(out->pixels.data() + static_cast<std::size_t>(info.output_scanline) * out->width);
    jpeg_read_scanlines(&info, &line, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  for (auto& p : out->pixels) p |= 0xFF000000u;
  return true;
}

struct GifSource {
  const std::uint8_t* data;
  std::size_t size, offset;
};
// At the end of the data it returns fewer bytes than asked for; giflib compares the count with its
// request and reports the error.
int GifRead(GifFileType* gif, GifByteType* buffer, int length) {
  auto* src = static_cast<GifSource*>(gif->UserData);
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), src->size - src->offset);
  std::memcpy(buffer, src->data + src->offset, n);
  src->offset += n;
  return static_cast<int>(n);
}

// The first frame's raster, read record by record instead of slurping the file, so that each
// frame's size is checked before its raster is allocated; interlaced rows land in picture order.
bool ReadFirstGifFrame(GifFileType* gif, std::vector<GifByteType>* raster, GraphicsControlBlock* gcb) {
  // A frame may come without a control block, and index 0 must not then count as transparent.
  gcb->TransparentColor = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
    if (type == TERMINATE_RECORD_TYPE) return false;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
      // The control block that stands last before the frame is the frame's.
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4 && DGifExtensionToGCB(block[0], block + 1, gcb) == GIF_ERROR)
        return false;
      // Walks the remaining sub-blocks until giflib returns null. Without this the next record
      // type would be read from the middle of the extension.
      while (block) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
    const GifImageDesc& d = gif->Image;
    if (!SizeOk(d.Width, d.Height)) return false;
    const std::size_t width = static_cast<std::size_t>(d.Width);
    raster->assign(width * static_cast<std::size_t>(d.Height), 0);
    // Interlaced rows arrive in four passes. For a height of 10 they are 0, 8, then 4, then 2, 6,
    // then 1, 3, 5, 7, 9, and each is written straight to its own place.
    if (d.Interlace) {
      static constexpr int kOffsets[] = {0, 4, 2, 1};
      static constexpr int kSteps[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass) {
        for (int y = kOffsets[pass]; y < d.Height; y += kSteps[pass]) {
          if (DGifGetLine(gif, raster->data() + static_cast<std::size_t>(y) * width, d.Width) == GIF_ERROR) return false;
        }
      }
    } else {
      for (int y = 0; y < d.Height; ++y) {
        if (DGifGetLine(gif, raster->data() + static_cast<std::size_t>(y) * width, d.Width) == GIF_ERROR) return false;
      }
    }
    return true;
  }
}

// Draws the frame onto a canvas the size of the logical screen. Parts the frame does not cover
// stay 0, fully transparent.
bool DecodeGif(const std::uint8_t* data, std::size_t size, DecodedImage* out) {
  GifSource src{data, size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&src, GifRead, &error);
  if (!gif) return false;
  std::vector<GifByteType> raster;
  GraphicsControlBlock gcb{};
  // Screen and frame sizes are separate fields and each sizes its own buffer, so both are checked.
  bool ok = SizeOk(gif->SWidth, gif->SHeight) && ReadFirstGifFrame(gif, &raster, &gcb);
  if (ok) {
    const GifImageDesc& d = gif->Image;
    // A frame's own colour table takes precedence over the shared one. With neither, the decode
    // fails.
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    out->width = gif->SWidth;
    out->height = gif->SHeight;
    out->pixels.assign(static_cast<std::size_t>(out->width) * out->height, 0);
    ok = map != nullptr;
    for (int y = 0; ok && y < d.Height; ++y)
      for (int x = 0; x < d.Width; ++x) {
        int px = d.Left + x, py = d.Top + y;
        // A frame may reach past the screen: on a canvas 10 wide, a frame 4 wide at Left 8 keeps
        // columns 8 and 9 and drops 10 and 11.
        if (px < 0 || py < 0 || px >= out->width || py >= out->height) continue;
        int index = raster[static_cast<std::size_t>(y) * d.Width + x];
        // Without a transparent colour the value is -1, which no index equals. An index beyond the
        // colour table leaves the pixel transparent and avoids reading past the table.
        if (index == gcb.TransparentColor || index >= map->ColorCount) continue;
        const GifColorType& c = map->Colors[index];
        out->pixels[static_cast<std::size_t>(py) * out->width + px] =
            0xFF000000u | (c.Red << 16) | (c.Green << 8) | c.Blue;
      }
  }
  DGifCloseFile(gif, &error);
  return ok;
}

// A DIB: info header, palette and rows (1, 4, 8, 24 or 32 bits, BI_RGB or 32-bit BI_BITFIELDS).
// `iconMask` reads the doubled height of an icon entry with its AND mask.
// `maskOut` receives the AND mask (1: transparent) and `alphaOut` whether 32-bit pixels carried
// alpha, for callers that keep an icon's two parts apart.
bool DecodeDib(const std::uint8_t* data, std::size_t size, std::size_t pixelOffset, bool iconMask, DecodedImage* out,
               std::vector<std::uint8_t>* maskOut = nullptr, bool* alphaOut = nullptr) {
  if (size < 40) return false;
  std::uint32_t headerSize = Le32(data);
  if (headerSize < 40 || headerSize > size) return false;
  std::int32_t width = static_cast<std::int32_t>(Le32(data + 4));
  std::int32_t height = static_cast<std::int32_t>(Le32(data + 8));
  int bpp = Le16(data + 14);
  std::uint32_t compression = Le32(data + 16);
  std::uint32_t colorsUsed = Le32(data + 32);
  // A negative height marks rows stored top first. It is negated as long long because the lowest
  // 32-bit value has no positive counterpart in an int.
  bool topDown = height < 0;
  long long h = topDown ? -static_cast<long long>(height) : height;
  // An icon's height counts colour rows and mask rows together: a 32 x 32 icon stores 64.
  if (iconMask) h /= 2;
  if (!SizeOk(width, h)) return false;
  if (compression != 0 && !(compression == 3 && bpp == 32)) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  // A zero count means the full palette for the depth, such as 16 entries at 4 bits. Depths above
  // 8 are treated as having none.
  std::size_t paletteCount = bpp <= 8 ? (colorsUsed ? colorsUsed : (1u << bpp)) : 0;
  // With a 40-byte header, BI_BITFIELDS puts three 4-byte channel masks between header and
  // palette; larger headers contain them.
  std::size_t paletteOffset = headerSize + (compression == 3 && headerSize == 40 ? 12 : 0);
  if (paletteCount > 256 || paletteOffset + paletteCount * 4 > size) return false;
  // Zero means that the pixels follow the palette directly, as in an icon entry.
  if (!pixelOffset) pixelOffset = paletteOffset + paletteCount * 4;
  // Rows are padded to whole 32-bit words: 5 pixels at 24 bits are 15 bytes, and (120 + 31) / 32 *
  // 4 gives 16. The mask, at one bit per pixel, takes 4 bytes for the same width.
  std::size_t stride = ((static_cast<std::size_t>(width) * bpp + 31) / 32) * 4;
  std::size_t maskStride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
  std::size_t need = pixelOffset + stride * h + (iconMask ? maskStride * h : 0);
  // A 32-bit icon may lack its mask, since its pixels can carry alpha. Its colour rows must still
  // fit; haveMask below then comes out false.
  if (need > size && !(iconMask && bpp == 32 && pixelOffset + stride * h <= size)) return false;
  out->width = width;
  out->height = static_cast<int>(h);
  out->pixels.assign(static_cast<std::size_t>(width) * h, 0);
  bool anyAlpha = false;
  for (long long row = 0; row < h; ++row) {
    const std::uint8_t* line = data + pixelOffset + stride * row;
    // Rows are normally stored bottom first: with h = 3, stored row 0 becomes picture row 2.
    long long y = topDown ? row : h - 1 - row;
    std::uint32_t* dst = out->pixels.data() + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      std::uint32_t p;
      if (bpp == 32) {
        p = Le32(line + x * 4);
        anyAlpha |= (p >> 24) != 0;
      } else if (bpp == 24) {
        p = line[x * 3] | (line[x * 3 + 1] << 8) | (line[x * 3 + 2] << 16) | 0xFF000000u;
      } else {
        // Packed pixels run from the high bits down. At 4 bits, byte 0xA3 holds index 10 for the
        // left pixel and 3 for the right.
        int index = bpp == 8 ? line[x] : bpp == 4 ? (line[x / 2] >> ((1 - x % 2) * 4)) & 0xF
                                                  : (line[x / 8] >> (7 - x % 8)) & 1;
        // An index past a shortened palette falls back to entry 0, which exists because
        // paletteCount is at least 1 at these depths.
        if (static_cast<std::size_t>(index) >= paletteCount) index = 0;
        p = (Le32(data + paletteOffset + index * 4) & 0xFFFFFF) | 0xFF000000u;
      }
      dst[x] = p;
    }
  }
  // 32-bit pictures without any alpha are opaque; icons take their transparency from the mask.
  bool haveMask = iconMask && need <= size;
  if (maskOut) maskOut->assign(static_cast<std::size_t>(width) * h, 0);
  if (alphaOut) *alphaOut = bpp == 32 && anyAlpha;
  // A second pass is needed because whether a 32-bit picture uses alpha is known only once its
  // pixels have all been seen.
  for (long long row = 0; row < h; ++row) {
    long long y = topDown ? row : h - 1 - row;
    std::uint32_t* dst = out->pixels.data() + static_cast<std::size_t>(y) * width;
    // The mask follows the last colour row and is stored in the same row order.
    const std::uint8_t* mask = haveMask ? data + pixelOffset + stride * h + maskStride * row : nullptr;
    for (int x = 0; x < width; ++x) {
      if (bpp == 32 && !anyAlpha) dst[x] |= 0xFF000000u;
      const bool transparent = mask && ((mask[x / 8] >> (7 - x % 8)) & 1);
      if (maskOut && transparent) (*maskOut)[static_cast<std::size_t>(y) * width + x] = 1;
      // When the pixels carry their own alpha, that decides and the mask bit goes to maskOut
      // alone. Otherwise a set bit clears the pixel, colour included.
      if (transparent && !(bpp == 32 && anyAlpha)) dst[x] = 0;
    }
  }
  return true;
}

bool DecodeBmp(const std::uint8_t* data, std::size_t size, DecodedImage* out) {
  if (size < 14 + 40) return false;
  // The stored offset counts from the start of the file, while DecodeDib starts after the 14-byte
  // file header. An offset of 54 is thus passed as 40, and 14 becomes 0, meaning directly after
  // the palette.
  std::uint32_t offset = Le32(data + 10);
  if (offset < 14 || offset >= size) return false;
  return DecodeDib(data + 14, size - 14, offset - 14, false, out);
}


}  // namespace

// Decides by the leading bytes. Icons and cursors come last because they have no real signature,
// just a zero word, a type of 1 or 2 and a non-zero count.
ImageFormat SniffFormat(const std::uint8_t* data, std::size_t size) {
  if (!data) return ImageFormat::Unknown;
  if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) return ImageFormat::Png;
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return ImageFormat::Jpeg;
  if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0)) return ImageFormat::Gif;
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return ImageFormat::Bmp;
  if (size >= 6 && Le16(data) == 0 && Le16(data + 4) > 0) {
    if (Le16(data + 2) == 1) return ImageFormat::Ico;
    if (Le16(data + 2) == 2) return ImageFormat::Cur;
  }
  return ImageFormat::Unknown;
}

bool DecodeImage(const std::uint8_t* data, std::size_t size, DecodedImage* out) {
  switch (SniffFormat(data, size)) {
    case ImageFormat::Png: return DecodePng(data, size, out);
    case ImageFormat::Jpeg: return DecodeJpeg(data, size, out);
    case ImageFormat::Gif: return DecodeGif(data, size, out);
    case ImageFormat::Bmp: return DecodeBmp(data, size, out);
    case ImageFormat::Ico:
    // Sizes of 0 ask for the largest picture in the file.
    case ImageFormat::Cur: return DecodeIco(data, size, 0, 0, out);
    default: return false;
  }
}

// Keeps the picture and drops the mask and hot spot. out is written on success only.
bool DecodeIco(const std::uint8_t* data, std::size_t size, int width, int height, DecodedImage* out) {
  DecodedIcon icon;
  if (!DecodeIcoEntry(data, size, width, height, &icon)) return false;
  *out = std::move(icon.image);
  return true;
}

bool DecodeIcoEntry(const std::uint8_t* data, std::size_t size, int width, int height, DecodedIcon* out) {
  const ImageFormat format = SniffFormat(data, size);
  if (format != ImageFormat::Ico && format != ImageFormat::Cur) return false;
  const bool cursor = format == ImageFormat::Cur;
  int count = Le16(data + 4);
  // The directory is 6 bytes plus 16 per entry, so three pictures need 54 bytes. This bounds the
  // entry reads in the loop below.
  if (6 + static_cast<std::size_t>(count) * 16 > size) return false;
  int best = -1;
  long long bestScore = 0;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* e = data + 6 + i * 16;
    // A cursor's entry holds its hot spot where an icon's holds planes and depth.
    int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256, bpp = cursor ? 0 : Le16(e + 6);
    // Nearest size first, deeper colour next; 0 asks for the largest.
    long long distance = width > 0 ? std::abs(w - width) + std::abs(h - (height > 0 ? height : width)) : -(w * h);
    // The factor 64 lets size outweigh depths up to 32. For a request of 32, a 32 x 32 entry
    // scores -8 at 8 bits and -32 at 32 bits, while 48 x 48 at 32 bits scores 32 * 64 - 32 = 2016;
    // the lowest wins, and the first on a tie.
    long long score = distance * 64 - bpp;
    if (best < 0 || score < bestScore) {
      best = i;
      bestScore = score;
    }
  }
  if (best < 0) return false;
  const std::uint8_t* e = data + 6 + best * 16;
  std::uint32_t bytes = Le32(e + 8), offset = Le32(e + 12);
  // Testing offset first keeps size - offset from wrapping, and comparing this way avoids a 32-bit
  // overflow in offset + bytes.
  if (offset >= size || bytes > size - offset) return false;
  out->hasHotSpot = cursor;
  out->hotX = cursor ? Le16(e + 4) : 0;
  out->hotY = cursor ? Le16(e + 6) : 0;
  const std::uint8_t* entry = data + offset;
  // An entry may be a complete PNG, which has no AND mask. One is derived from the alpha channel:
  // 1 where a pixel is fully transparent.
  if (bytes >= 8 && std::memcmp(entry, "\x89PNG\r\n\x1a\n", 8) == 0) {
    if (!DecodePng(entry, bytes, &out->image)) return false;
    out->alpha = true;
    out->mask.resize(out->image.pixels.size());
    for (std::size_t i = 0; i < out->mask.size(); ++i) out->mask[i] = (out->image.pixels[i] >> 24) == 0;
    return true;
  }
  return DecodeDib(entry, bytes, 0, true, &out->image, &out->mask, &out->alpha);
}

// Expects width * height pixels in the image. A zero width or height is refused by libpng and ends
// in the setjmp branch; after a failure out may hold part of a file.
bool EncodePng(const DecodedImage& image, std::vector<std::uint8_t>* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  out->clear();
  png_set_write_fn(png, out, PngWrite, PngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The pixels lie in memory as B, G, R, A, while PNG stores red first.
  png_set_bgr(png);
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, reinterpret_cast<png_const_bytep>(image.pixels.data() + static_cast<std::size_t>(y) * image.width));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Alpha is not written: JCS_EXT_BGRX skips the fourth byte, so a transparent pixel comes out in
// its stored colour.
bool EncodeJpeg(const DecodedImage& image, int quality, std::vector<std::uint8_t>* out) {
  jpeg_compress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.base);
  error.base.error_exit = JpegFail;
  // jpeg_mem_dest lets libjpeg allocate this buffer with malloc and leaves it to the caller, hence
  // std::free.
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &length);
  info.image_width = static_cast<JDIMENSION>(image.width);
  info.image_height = static_cast<JDIMENSION>(image.height);
  info.input_components = 4;
  info.in_color_space = JCS_EXT_BGRX;
  // The defaults derive from in_color_space, so they must come after it, and the quality after
  // them because they set a quality of their own.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<std::uint32_t*>(image.pixels.data()) +
                                              static_cast<std::size_t>(info.next_scanline) * image.width);
    jpeg_write_scanlines(&info, &row, 1);
  }
  // Flushes the last bytes and sets the final buffer and length, so the copy must come after it.
  jpeg_finish_compress(&info);
  out->assign(buffer, buffer + length);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return true;
}

bool EncodeBmp(const DecodedImage& image, std::vector<std::uint8_t>* out) {
  std::size_t pixels = static_cast<std::size_t>(image.width) * image.height * 4;
  // Zero filling also provides the fields not set below, among them compression, where 0 is
  // BI_RGB. Rows of 32-bit pixels need no padding; a 2 x 2 picture takes 54 + 16 = 70 bytes.
  out->assign(14 + 40 + pixels, 0);
  // Copies with memcpy because offsets such as 2 and 10 are not aligned for a 32-bit store. The
  // bytes go out in host order, which must be little-endian to suit the format.
  auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(out->data() + at, &v, 4); };
  auto put16 = [&](std::size_t at, std::uint16_t v) { std::memcpy(out->data() + at, &v, 2); };
  (*out)[0] = 'B';
  (*out)[1] = 'M';
  put32(2, static_cast<std::uint32_t>(out->size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(image.width));
  put32(22, static_cast<std::uint32_t>(image.height));  // bottom-up
  put16(26, 1);
  put16(28, 32);
  put32(34, static_cast<std::uint32_t>(pixels));
  // A positive height means bottom row first, so picture row 0 goes to the end of the file.
  for (int y = 0; y < image.height; ++y)
    std::memcpy(out->data() + 54 + static_cast<std::size_t>(image.height - 1 - y) * image.width * 4,
                image.pixels.data() + static_cast<std::size_t>(y) * image.width, static_cast<std::size_t>(image.width) * 4);
  return true;
}

}  // namespace tw::gdi

namespace tw {
// Both size outputs are optional, but pixels is required. None of them is written when decoding
// fails.
bool DecodeIconEntry(const BYTE* data, std::size_t size, int width, int height, int* outWidth, int* outHeight,
                     std::vector<std::uint32_t>* pixels) {
  gdi::DecodedImage image;
  if (!pixels || !gdi::DecodeIco(data, size, width, height, &image)) return false;
  if (outWidth) *outWidth = image.width;
  if (outHeight) *outHeight = image.height;
  *pixels = std::move(image.pixels);
  return true;
}
}  // namespace tw
