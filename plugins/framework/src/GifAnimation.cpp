// GIF frames decoded with giflib and composed on the logical screen by their disposal codes, so
// that every frame is a whole picture; the platform's own decoder gives only the first frame.
#include <gif_lib.h>

#include <cstring>

#include "framework/WICImage.h"

namespace {

struct Source {
  const std::string* bytes;
  std::size_t at;
};

int ReadBytes(GifFileType* gif, GifByteType* out, int size) {
  auto* source = static_cast<Source*>(gif->UserData);
  const std::size_t count = std::min<std::size_t>(std::size_t(size), source->bytes->size() - source->at);
  std::memcpy(out, source->bytes->data() + source->at, count);
  source->at += count;
  return int(count);
}

struct Closer {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

using Canvas = std::vector<DWORD>;  // BGRA with straight alpha, top row first

struct Screen {
  int width = 0, height = 0;
  Canvas pixels, saved;
  bool compositionFailed = false;
  // The previous frame, until the next one disposes of it.
  int previousDisposal = 0;
  GifImageDesc previousRect{};
};

ComPtr<ISharedGDIPlusBitmap> BitmapOf(const Screen& screen) {
  auto bitmap = std::make_unique<Gdiplus::Bitmap>(screen.width, screen.height, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Rect all(0, 0, screen.width, screen.height);
  Gdiplus::BitmapData locked{};
  if (bitmap->GetLastStatus() != Gdiplus::Ok ||
      bitmap->LockBits(&all, Gdiplus::ImageLockModeWrite, Gdiplus::PixelFormat32bppARGB, &locked) != Gdiplus::Ok)
    return {};
  for (int row = 0; row < screen.height; ++row)
    std::memcpy(static_cast<BYTE*>(locked.Scan0) + std::ptrdiff_t(row) * locked.Stride,
                screen.pixels.data() + std::size_t(row) * std::size_t(screen.width), std::size_t(screen.width) * 4);
  bitmap->UnlockBits(&locked);
  return CreateSharedGDIPlusBitmap(std::move(bitmap));
}

void FillRect(Screen& screen, const GifImageDesc& rect, DWORD colour) {
  for (int y = std::max(0, rect.Top); y < std::min(screen.height, rect.Top + rect.Height); ++y)
    for (int x = std::max(0, rect.Left); x < std::min(screen.width, rect.Left + rect.Width); ++x)
      screen.pixels[std::size_t(y) * std::size_t(screen.width) + std::size_t(x)] = colour;
}

void DisposePrevious(Screen& screen) {
  switch (screen.previousDisposal) {
    case 0:
    case 1: break;
    case 2: FillRect(screen, screen.previousRect, 0); break;  // the background: transparent black
    case 3: screen.pixels = screen.saved; break;
    default: screen.compositionFailed = true; break;
  }
}

// The frame's rows in picture order (an interlaced frame arrives in four passes).
bool ReadRaster(GifFileType* gif, std::vector<GifByteType>& raster) {
  const GifImageDesc& desc = gif->Image;
  raster.assign(std::size_t(desc.Width) * std::size_t(desc.Height), 0);
  static constexpr int kOffsets[] = {0, 4, 2, 1}, kSteps[] = {8, 8, 4, 2};
  auto row = [&](int y) { return DGifGetLine(gif, raster.data() + std::size_t(y) * std::size_t(desc.Width), desc.Width); };
  if (!desc.Interlace) {
    for (int y = 0; y < desc.Height; ++y)
      if (row(y) != GIF_OK) return false;
    return true;
  }
  for (int pass = 0; pass < 4; ++pass)
    for (int y = kOffsets[pass]; y < desc.Height; y += kSteps[pass])
      if (row(y) != GIF_OK) return false;
  return true;
}

void DrawFrame(Screen& screen, GifFileType* gif, const std::vector<GifByteType>& raster, int transparent) {
  const GifImageDesc& desc = gif->Image;
  const ColorMapObject* colours = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
  if (!colours) return;
  for (int y = 0; y < desc.Height; ++y) {
    const int sy = desc.Top + y;
    if (sy < 0 || sy >= screen.height) continue;
    for (int x = 0; x < desc.Width; ++x) {
      const int sx = desc.Left + x, index = raster[std::size_t(y) * std::size_t(desc.Width) + std::size_t(x)];
      if (sx < 0 || sx >= screen.width || index == transparent || index >= colours->ColorCount) continue;
      const GifColorType& c = colours->Colors[index];
      screen.pixels[std::size_t(sy) * std::size_t(screen.width) + std::size_t(sx)] =
          0xFF000000u | (DWORD(c.Red) << 16) | (DWORD(c.Green) << 8) | DWORD(c.Blue);
    }
  }
}

// The looping block: "NETSCAPE2.0" or "ANIMEXTS1.0", then a data block of sub-block 1 with the
// loop count.
void ReadApplicationBlock(GifFileType* gif, GifByteType* block, TGifAnimation& animation, bool& marked) {
  const bool looping = block && block[0] == 11 &&
                       (std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0 || std::memcmp(block + 1, "ANIMEXTS1.0", 11) == 0);
  GifByteType* data = nullptr;
  if (DGifGetExtensionNext(gif, &data) != GIF_OK) return;
  if (looping && data && data[0] >= 3 && data[1] == 1) {
    marked = true;
    animation.loopCount = USHORT(data[2] + 256 * data[3]);
  }
  while (data && DGifGetExtensionNext(gif, &data) == GIF_OK) {
  }
}

struct Decoding {
  Screen screen;
  GraphicsControlBlock control{0, false, 0, NO_TRANSPARENT_COLOR};
  bool marked = false;
};

// One frame: composed onto the screen and kept whole. False to stop (a damaged frame, or one
// more than the memory bound allows, which `refused` tells).
bool AddFrame(GifFileType* gif, Decoding& state, TGifAnimation& animation, bool& refused) {
  Screen& screen = state.screen;
  const std::size_t frameBytes = std::size_t(screen.width) * std::size_t(screen.height) * 4;
  const GifImageDesc& desc = gif->Image;
  if ((animation.frames.size() + 1) * frameBytes > kMaxAnimationBytes ||
      std::size_t(desc.Width) * std::size_t(desc.Height) > kMaxAnimationBytes / 4) {
    refused = true;
    return false;
  }
  std::vector<GifByteType> raster;
  if (!ReadRaster(gif, raster)) return false;
  if (!animation.frames.empty()) DisposePrevious(screen);
  if (state.control.DisposalMode == 3) screen.saved = screen.pixels;
  DrawFrame(screen, gif, raster, state.control.TransparentColor);
  TWICImageFrame frame;
  frame.Bitmap = BitmapOf(screen);
  if (!frame.Bitmap) return false;
  frame.FrameDelay = state.control.DelayTime == 0 ? 90 : UINT(state.control.DelayTime) * 10;
  frame.DisposalMethod = UINT(state.control.DisposalMode);
  frame.Left = UINT(desc.Left), frame.Top = UINT(desc.Top), frame.Width = UINT(desc.Width), frame.Height = UINT(desc.Height);
  animation.frames.push_back(frame);
  screen.previousDisposal = state.control.DisposalMode;
  screen.previousRect = desc;
  state.control = GraphicsControlBlock{0, false, 0, NO_TRANSPARENT_COLOR};
  return true;
}

// Reads records until the end, a damaged record or the memory bound.
void ReadRecords(GifFileType* gif, Decoding& state, TGifAnimation& animation, bool& refused) {
  GifRecordType type = UNDEFINED_RECORD_TYPE;
  while (DGifGetRecordType(gif, &type) == GIF_OK && type != TERMINATE_RECORD_TYPE) {
    if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) != GIF_OK || !AddFrame(gif, state, animation, refused)) return;
    } else if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) != GIF_OK) return;
      if (code == APPLICATION_EXT_FUNC_CODE) {
        ReadApplicationBlock(gif, block, animation, state.marked);
        continue;
      }
      if (code == GRAPHICS_EXT_FUNC_CODE && block) DGifExtensionToGCB(block[0], block + 1, &state.control);
      while (block && DGifGetExtensionNext(gif, &block) == GIF_OK) {
      }
    }
  }
}

}  // namespace

bool DecodeGifAnimation(const std::string& bytes, TGifAnimation& animation, bool& refused) {
  refused = false;
  animation = TGifAnimation{};
  if (bytes.compare(0, 4, "GIF8") != 0) return false;
  Source source{&bytes, 0};
  int error = 0;
  std::unique_ptr<GifFileType, Closer> gif(DGifOpen(&source, ReadBytes, &error));
  if (!gif || gif->SWidth < 1 || gif->SHeight < 1) return false;
  Decoding state;
  state.screen.width = gif->SWidth;
  state.screen.height = gif->SHeight;
  if (std::size_t(state.screen.width) * std::size_t(state.screen.height) * 4 > kMaxAnimationBytes) {
    refused = true;
    return false;
  }
  state.screen.pixels.assign(std::size_t(state.screen.width) * std::size_t(state.screen.height), 0);
  ReadRecords(gif.get(), state, animation, refused);
  if (refused) {
    animation = TGifAnimation{};
    return false;
  }
  if (animation.frames.empty()) return false;
  animation.screenWidth = UINT(state.screen.width);
  animation.screenHeight = UINT(state.screen.height);
  // A disposal code beyond those GIF defines leaves the first frame as a still picture.
  if (state.screen.compositionFailed) animation.frames.resize(1);
  animation.animated = state.marked && animation.frames.size() >= 2 && !state.screen.compositionFailed;
  return true;
}
