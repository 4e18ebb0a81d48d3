#include "WindowShadow.h"

#include <algorithm>

#include "WidgetElementAccess.h"
#include "core_library/DibImage.h"
#include "core_library/ScreenDpi.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIGraphicResourceService.h"
#include "platform/gdi.h"

namespace {

// Source-over with full constant alpha and the picture's own per-pixel alpha.
constexpr BLENDFUNCTION kPerPixelAlpha{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};

LPCWSTR CursorForSide(int side) {
  switch (side) {
    case WMSZ_TOPLEFT:
    case WMSZ_BOTTOMRIGHT: return IDC_SIZENWSE;
    case WMSZ_TOPRIGHT:
    case WMSZ_BOTTOMLEFT: return IDC_SIZENESW;
    case WMSZ_TOP:
    case WMSZ_BOTTOM: return IDC_SIZENS;
    case WMSZ_LEFT:
    case WMSZ_RIGHT: return IDC_SIZEWE;
    default: return IDC_ARROW;
  }
}

}  // namespace

ComPtr<WindowShadow> WindowShadow::Create(HWND owner) {
  auto shadow = ComPtr<WindowShadow>::Adopt(new WindowShadow(owner));
  shadow->AddHandlers();
  if (!shadow->CreateWithClass(WS_EX_LAYERED | WS_EX_TOOLWINDOW, u"YzWindowShadow", u"", WS_POPUP, nullptr))
    return {};
  return shadow;
}

void WindowShadow::AddHandlers() {
  AddMessageHandler(WM_DESTROY, [this](HWND, UINT, WPARAM, LPARAM) {
    for (auto& [id, cursor] : cursorCache_) DestroyCursor(cursor);
    cursorCache_.clear();
    return LRESULT(0);
  });
  AddMessageHandler(WM_SIZE, [this](HWND, UINT, WPARAM, LPARAM) {
    RenderShadow();
    return LRESULT(0);
  });
  AddMessageHandler(WM_SETCURSOR, [this](HWND, UINT, WPARAM, LPARAM) {
    ChooseResizeCursor();
    return LRESULT(0);
  });
  AddMessageHandler(WM_MOUSEACTIVATE, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT(MA_NOACTIVATE); });
  AddMessageHandler(WM_LBUTTONDOWN, [this](HWND window, UINT, WPARAM, LPARAM lParam) {
    if (ownerWindow_) {
      POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(window, &point);
      StartResize(point.x, point.y);
    }
    return LRESULT(0);
  });
}

void WindowShadow::RenderShadow() {
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  if (!resources) return;
  RECT client{};
  if (!GetClientRect(Window(), &client) || client.right <= 0 || client.bottom <= 0) return;
  const int width = client.right, height = client.bottom;
  ComPtr<YzIString> path;
  if (FAILED(resources->GetResourcePath(kPicture, path.Put(), 0)) || !path) return;
  LPCWSTR file = nullptr;
  if (FAILED(path->GetBuffer(&file)) || !file) return;
  DibImage picture;
  if (FAILED(picture.LoadFileDirect(file))) return;
  DibImage shadow;
  shadow.Create(width, height);

  // Nine slices without the centre: corners as they are, edges stretched along the side.
  const int c = ScaleByDpi(kCornerSide);
  const int w = picture.width, h = picture.height;
  struct Slice {
    int dx, dy, dw, dh, sx, sy, sw, sh;
  } slices[] = {
      {0, 0, c, c, 0, 0, c, c},
      {c, 0, width - 2 * c, c, c, 0, w - 2 * c, c},
      {width - c, 0, c, c, w - c, 0, c, c},
      {0, c, c, height - 2 * c, 0, c, c, h - 2 * c},
      {width - c, c, c, height - 2 * c, w - c, c, c, h - 2 * c},
      {0, height - c, c, c, 0, h - c, c, c},
      {c, height - c, width - 2 * c, c, c, h - c, w - 2 * c, c},
      {width - c, height - c, c, c, w - c, h - c, c, c},
  };
  for (const Slice& s : slices)
    AlphaBlend(shadow.dc, s.dx, s.dy, s.dw, s.dh, picture.dc, s.sx, s.sy, s.sw, s.sh, kPerPixelAlpha);

  // A copy: the image keeps its own DIB selected in its own DC, which UpdateLayeredWindow
  // cannot select again.
  if (HBITMAP bitmap = shadow.CopyToBitmap()) {
    UpdateLayeredWindowInPlace(Window(), bitmap, width, height, 255);
    DeleteObject(bitmap);
  }
}

int WindowShadow::ResizeSideAt(const RECT& o, POINT p) {
  const int d = ScaleByDpi(kResizeBand);
  const struct Band {
    RECT rect;
    int side;
  } bands[] = {
      {{o.left - d, o.top - d, o.left + d, o.top + d}, WMSZ_TOPLEFT},
      {{o.right - d, o.top - d, o.right + d, o.top + d}, WMSZ_TOPRIGHT},
      {{o.left - d, o.bottom - d, o.left + d, o.bottom + d}, WMSZ_BOTTOMLEFT},
      {{o.right - d, o.bottom - d, o.right + d, o.bottom + d}, WMSZ_BOTTOMRIGHT},
      {{o.left, o.top - d, o.right, o.top}, WMSZ_TOP},
      {{o.left, o.bottom, o.right, o.bottom + d}, WMSZ_BOTTOM},
      {{o.left - d, o.top, o.left, o.bottom}, WMSZ_LEFT},
      {{o.right, o.top, o.right + d, o.bottom}, WMSZ_RIGHT},
  };
  for (const Band& band : bands)
    if (PtInRect(&band.rect, p)) return band.side;
  return 0;
}

void WindowShadow::ChooseResizeCursor() {
  POINT pointer{};
  RECT owner{};
  GetCursorPos(&pointer);
  GetWindowRect(ownerWindow_, &owner);
  const LPCWSTR cursor = CursorForSide(ResizeSideAt(owner, pointer));
  const WORD id = LOWORD(reinterpret_cast<ULONG_PTR>(cursor));
  auto cached = cursorCache_.find(id);
  if (cached == cursorCache_.end()) cached = cursorCache_.emplace(id, LoadCursorW(nullptr, cursor)).first;
  SetCursor(cached->second);
}

void WindowShadow::StartResize(int x, int y) {
  RECT owner{};
  if (!GetWindowRect(ownerWindow_, &owner)) return;
  const int side = ResizeSideAt(owner, POINT{x, y});
  if (!side) return;
  SetCursorPos(x, y);
  PostMessageW(ownerWindow_, WM_SYSCOMMAND, SC_SIZE + side, 0);
}

void WindowShadow::PlaceAroundOwner(UINT flags) {
  RECT owner{};
  if (!GetWindowRect(ownerWindow_, &owner)) return;
  const int margin = ScaleByDpi(kMargin);
  SetWindowPos(Window(), ownerWindow_, owner.left - margin, owner.top - margin,
               owner.right - owner.left + 2 * margin, owner.bottom - owner.top + 2 * margin,
               SWP_NOACTIVATE | flags);
}
