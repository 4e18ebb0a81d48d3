// UpdateLayeredWindow as a headless model: the window takes the position and size it is given,
// and the contents (the pixels of the source bitmap with the blend) are recorded for the
// window, for the display backend and for tests to read. Any thread: each update records a
// fresh copy of the contents in the window's state, and readers copy it out. The attributes of
// SetLayeredWindowAttributes are recorded the same way; the display shows both.
#include <cstdint>
#include <cstring>

#include "platform/gdi.h"
#include "platform/user.h"
#include "user/controls/ControlState.h"
#include "user/display/Display.h"

namespace {

using Contents = tw::user::ControlState<tw::LayeredWindowContents>;

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The pixels of the source DC's bitmap in the rectangle at `from` of `size`; false when the DC
// holds no bitmap or the rectangle does not lie in it.
bool ReadSource(HDC source, POINT from, SIZE size, std::vector<std::uint32_t>* pixels) {
  HBITMAP bitmap = static_cast<HBITMAP>(GetCurrentObject(source, OBJ_BITMAP));
  BITMAP described{};
  if (!bitmap || !GetObjectW(bitmap, sizeof(described), &described)) return false;
  // In 64 bits: a source point near the end of the range must not wrap into the bitmap.
  if (from.x < 0 || from.y < 0 || size.cx <= 0 || size.cy <= 0 ||
      std::int64_t{from.x} + size.cx > described.bmWidth || std::int64_t{from.y} + size.cy > described.bmHeight)
    return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = described.bmWidth;
  info.bmiHeader.biHeight = -described.bmHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint32_t> whole(std::size_t(described.bmWidth) * std::size_t(described.bmHeight));
  if (GetDIBits(source, bitmap, 0, UINT(described.bmHeight), whole.data(), &info, DIB_RGB_COLORS) !=
      described.bmHeight)
    return false;
  pixels->resize(std::size_t(size.cx) * std::size_t(size.cy));
  for (LONG y = 0; y < size.cy; ++y) {
    const std::uint32_t* row = whole.data() + std::size_t(from.y + y) * std::size_t(described.bmWidth) + from.x;
    std::memcpy(pixels->data() + std::size_t(y) * std::size_t(size.cx), row, std::size_t(size.cx) * 4);
  }
  return true;
}

}  // namespace

BOOL UpdateLayeredWindow(HWND hwnd, HDC destination, POINT* position, SIZE* size, HDC source, POINT* sourcePoint,
                         COLORREF colorKey, BLENDFUNCTION* blend, DWORD flags) {
  if (!IsWindow(hwnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  if (!(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED)) return Fail(ERROR_INVALID_PARAMETER);
  if (flags & ~DWORD(ULW_COLORKEY | ULW_ALPHA | ULW_OPAQUE)) return Fail(ERROR_INVALID_PARAMETER);
  if ((flags & ULW_ALPHA) && !blend) return Fail(ERROR_INVALID_PARAMETER);
  if (source && !size) return Fail(ERROR_INVALID_PARAMETER);
  if (size && (size->cx < 0 || size->cy < 0)) return Fail(ERROR_INVALID_PARAMETER);

  tw::LayeredWindowContents contents;
  if (source) {
    const POINT from = sourcePoint ? *sourcePoint : POINT{0, 0};
    if (!ReadSource(source, from, *size, &contents.pixels)) return Fail(ERROR_INVALID_PARAMETER);
  }
  UINT move = SWP_NOZORDER | SWP_NOACTIVATE;
  if (!position) move |= SWP_NOMOVE;
  if (!size) move |= SWP_NOSIZE;
  if (position || size) {
    if (!SetWindowPos(hwnd, nullptr, position ? position->x : 0, position ? position->y : 0, size ? size->cx : 0,
                      size ? size->cy : 0, move))
      return FALSE;
  }
  if (!source) return TRUE;  // only moved: the contents stay

  contents.size = *size;
  contents.colorKey = colorKey;
  if (blend) {
    contents.blendOp = blend->BlendOp;
    contents.blendFlags = blend->BlendFlags;
    contents.constantAlpha = blend->SourceConstantAlpha;
    contents.alphaFormat = blend->AlphaFormat;
  }
  contents.flags = flags;
  Contents::Create(hwnd, std::move(contents));
  tw::user::display::LayeredChanged(hwnd);
  return TRUE;
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF colorKey, BYTE alpha, DWORD flags) {
  if (!IsWindow(hwnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  if (!(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) || (flags & ~DWORD(LWA_COLORKEY | LWA_ALPHA)))
    return Fail(ERROR_INVALID_PARAMETER);
  tw::user::ControlState<tw::user::LayeredAttributes>::Create(hwnd, tw::user::LayeredAttributes{colorKey, alpha, flags});
  tw::user::display::LayeredChanged(hwnd);
  return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* colorKey, BYTE* alpha, DWORD* flags) {
  if (!IsWindow(hwnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  auto recorded = tw::user::ControlState<tw::user::LayeredAttributes>::Of(hwnd);
  if (!recorded) return Fail(ERROR_INVALID_PARAMETER);
  if (colorKey) *colorKey = recorded->colorKey;
  if (alpha) *alpha = recorded->alpha;
  if (flags) *flags = recorded->flags;
  return TRUE;
}

namespace tw {

bool GetLayeredWindowContents(HWND hwnd, LayeredWindowContents* contents) {
  if (!contents || !IsWindow(hwnd)) return false;
  auto recorded = Contents::Of(hwnd);
  if (!recorded) return false;
  *contents = *recorded;
  return true;
}

}  // namespace tw
