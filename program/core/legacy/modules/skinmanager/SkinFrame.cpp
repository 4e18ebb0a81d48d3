// The skinned window frame: the title bar, the caption buttons, the eight frame parts and the
// window region cut from the corner pictures.
#include <algorithm>
#include <cstring>
#include <vector>

#include "modules/skinmanager/SkinManagerModule.h"
#include "ombrixlib/YDCT.h"
#include "platform/gdi.h"
#include "platform/user.h"

namespace {

constexpr COLORREF kMagenta = 0xFF00FF;

// The corner parts and their slot in the cached corner sizes.
int CornerSlot(int part) {
  switch (part) {
    case 7: return 0;  // top-left
    case 1: return 1;  // top-right
    case 5: return 2;  // bottom-left
    case 3: return 3;  // bottom-right
    default: return -1;
  }
}

}  // namespace

int SkinManager::GetTitleBarTextPosition() {
  if (Is(titleBarTextPosition_, kLeft)) return 1;
  if (Is(titleBarTextPosition_, kRight)) return 2;
  if (Is(titleBarTextPosition_, kCenter)) return 3;
  return 0;
}

bool SkinManager::GetTitleBarTextOffset(POINT* offset) {
  if (offset) *offset = titleBarText_;
  return true;
}

int SkinManager::GetSystemButtonPosition() {
  if (Is(systemButtonPosition_, kRight)) return 2;
  if (Is(systemButtonPosition_, kLeft)) return 1;
  return 0;
}

int SkinManager::GetApplicationIconPosition() {
  if (Is(applicationIconPosition_, kLeft)) return 1;
  if (Is(applicationIconPosition_, kRight)) return 2;
  return 0;
}

bool SkinManager::GetApplicationIconOffset(POINT* offset) {
  if (offset) *offset = applicationIcon_;
  return true;
}

bool SkinManager::DrawTitleBar(HDC dc, const RECT* rect, bool active) {
  SkinPicture& picture = pictures_[kTitleBarSkin];
  if (!rect || !Load(picture, false)) return false;
  if (Is(titleBarSkinType_, kStretch))
    return DrawImageCellStretched(dc, &picture, rect, picture.width / 2, picture.height, active ? 0 : 1);
  return DrawImageCellTiled(dc, &picture, rect, picture.width / 2, picture.height, active ? 0 : 1);
}

bool SkinManager::GetCaptionButtonRect(RECT* rect, UINT command) {
  Picture picture;
  POINT position;
  switch (command) {
    case SC_MINIMIZE: picture = kTitleBarMinimizeButtonSkin; position = minimizeButton_; break;
    case SC_MAXIMIZE: picture = kTitleBarMaximizeButtonSkin; position = maximizeRestoreButton_; break;
    case SC_CLOSE: picture = kTitleBarCloseButtonSkin; position = closeButton_; break;
    case SC_RESTORE: picture = kTitleBarRestoreButtonSkin; position = maximizeRestoreButton_; break;
    default: return false;
  }
  if (!rect) return false;
  rect->left = position.x;
  rect->top = position.y;
  if (!Load(picture, false)) return false;
  rect->right = rect->left + pictures_[picture].width / 5;
  rect->bottom = rect->top + pictures_[picture].height;
  return true;
}

bool SkinManager::DrawCaptionButton(HDC dc, const RECT* rect, UINT command, DWORD state) {
  Picture picture;
  switch (command) {
    case SC_MINIMIZE: picture = kTitleBarMinimizeButtonSkin; break;
    case SC_MAXIMIZE: picture = kTitleBarMaximizeButtonSkin; break;
    case SC_CLOSE: picture = kTitleBarCloseButtonSkin; break;
    case SC_RESTORE: picture = kTitleBarRestoreButtonSkin; break;
    default: return false;
  }
  if (!rect || !Load(picture, false)) return false;
  int cell = 0;
  if (state & SkinStateHot) cell = 1;
  else if (state & SkinStatePressed) cell = 2;
  else if (state & SkinStateInactive) cell = 3;
  else if (state & SkinStateDisabled) cell = 4;
  return DrawImageCellTransparent(dc, &pictures_[picture], rect->left, rect->top, rect->right - rect->left, cell);
}

bool SkinManager::GetFramePartRect(RECT* rect, int part) {
  if (!rect || part < 0 || part > 7) return false;
  SkinPicture& picture = pictures_[kFrameTopSkin + part];
  if (!Load(picture, false)) return false;
  rect->right = rect->left + picture.width / 2;
  rect->bottom = rect->top + picture.height;
  return true;
}

bool SkinManager::DrawFramePart(HDC dc, const RECT* rect, int part, bool active) {
  if (!rect || part < 0 || part > 7) return false;
  SkinPicture& picture = pictures_[kFrameTopSkin + part];
  if (!Load(picture, false)) return false;
  if (Is(frameSkinType_, kStretch))
    return DrawImageCellStretched(dc, &picture, rect, picture.width / 2, picture.height, active ? 0 : 1);
  return DrawImageCellTiled(dc, &picture, rect, picture.width / 2, picture.height, active ? 0 : 1);
}

bool SkinManager::CreateFrameCornerRegion(HRGN* region, int part, const RECT* windowRect) {
  if (!region || !windowRect || CornerSlot(part) < 0) return false;
  SkinPicture& picture = pictures_[kFrameTopSkin + part];
  if (!Load(picture, false)) return false;
  ConvertToBitmap(picture);
  if (picture.state != SkinPicture::kBitmap) return false;
  const int cw = picture.width / 2;
  const int height = picture.height;
  const int x0 = (part == 1 || part == 3) ? windowRect->right - cw : 0;
  const int y0 = (part == 5 || part == 3) ? windowRect->bottom - height : 0;

  std::vector<DWORD> pixels(std::size_t(picture.width) * std::size_t(height > 0 ? height : 0));
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = height;  // bottom-up
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  YDCT<1> dc;
  dc.CreateCompatibleDC(nullptr);
  // The bitmap is read while it is not selected anywhere else.
  SelectObject(picture.memoryDc, picture.replaced);
  const int rows = pixels.empty() ? 0 : GetDIBits(dc.GetHandle(), picture.bitmap, 0, UINT(height), pixels.data(), &info, DIB_RGB_COLORS);
  SelectObject(picture.memoryDc, picture.bitmap);

  std::vector<RECT> runs;
  for (int y = 0; y < rows; ++y) {
    const DWORD* row = pixels.data() + std::size_t(height - 1 - y) * std::size_t(picture.width);
    for (int x = 0; x < cw;) {
      if ((row[x] & 0xFFFFFF) == kMagenta) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < cw && (row[x] & 0xFFFFFF) != kMagenta) ++x;
      runs.push_back(RECT{x0 + start, y0 + y, x0 + x, y0 + y + 1});
    }
  }
  std::vector<char> data(sizeof(RGNDATAHEADER) + runs.size() * sizeof(RECT));
  auto* header = reinterpret_cast<RGNDATAHEADER*>(data.data());
  header->dwSize = sizeof(RGNDATAHEADER);
  header->iType = RDH_RECTANGLES;
  header->nCount = DWORD(runs.size());
  header->nRgnSize = DWORD(runs.size() * sizeof(RECT));
  header->rcBound = RECT{x0, y0, x0 + cw, y0 + height};
  if (!runs.empty()) std::memcpy(data.data() + sizeof(RGNDATAHEADER), runs.data(), runs.size() * sizeof(RECT));
  *region = ExtCreateRegion(nullptr, DWORD(data.size()), reinterpret_cast<const RGNDATA*>(data.data()));
  return true;
}

bool SkinManager::CreateFrameRegion(HRGN* region, const RECT* windowRect) {
  if (!region || !windowRect) return true;
  const RECT r = *windowRect;
  HRGN corners[4] = {};
  const int parts[4] = {7, 1, 5, 3};
  for (int i = 0; i < 4; ++i) CreateFrameCornerRegion(&corners[i], parts[i], &r);
  for (int i = 0; i < 4; ++i) {
    if (cornerRects_[i].right - cornerRects_[i].left > 0 && cornerRects_[i].bottom - cornerRects_[i].top > 0) continue;
    RECT empty{};
    if (GetFramePartRect(&empty, parts[i])) cornerRects_[i] = empty;
  }
  const LONG topLeftW = cornerRects_[0].right, topLeftH = cornerRects_[0].bottom;
  const LONG topRightW = cornerRects_[1].right;
  const LONG bottomLeftW = cornerRects_[2].right, bottomLeftH = cornerRects_[2].bottom;
  const LONG bottomRightW = cornerRects_[3].right;
  HRGN result = CreateRectRgn(topLeftW, 0, r.right - topRightW + 1, topLeftH);
  HRGN middle = CreateRectRgn(0, topLeftH, r.right + 1, r.bottom - bottomLeftH);
  HRGN bottom = CreateRectRgn(bottomLeftW, r.bottom - bottomLeftH, r.right - bottomRightW + 1, r.bottom + 1);
  CombineRgn(result, result, middle, RGN_OR);
  CombineRgn(result, result, bottom, RGN_OR);
  DeleteObject(middle);
  DeleteObject(bottom);
  for (HRGN corner : corners) {
    if (!corner) continue;
    CombineRgn(result, result, corner, RGN_OR);
    DeleteObject(corner);
  }
  *region = result;
  return true;
}

bool SkinManager::DrawImageCellTransparent(HDC dc, void* picturePointer, int x, int y, int cellWidth, int cell) {
  auto* picture = static_cast<SkinPicture*>(picturePointer);
  if (!picture) return false;
  if (picture->state == SkinPicture::kBitmap) {
    YGdi::TransparentBlt(dc, x, y, cellWidth, picture->height, picture->memoryDc, cell * cellWidth, 0, cellWidth,
                         picture->height, kMagenta);
  } else if (picture->state == SkinPicture::kImage && images_) {
    if (YIImageGraphics* graphics = images_->CreateGraphicsForDC(dc)) {
      graphics->DrawImagePart(picture->image, x, y, cell * cellWidth, 0, cellWidth, picture->height);
      graphics->Release();
    }
  }
  return true;
}

bool SkinManager::DrawImageCellOnGraphics(YIImageGraphics* graphics, YIImage* image, const RECT* rect, int w, int h,
                                          int cell) {
  if (!graphics || !image || !rect) return false;
  const int width = rect->right - rect->left;
  const int height = rect->bottom - rect->top;
  graphics->DrawImageStretch(image, rect->left, rect->top, width, height < 0 ? 0 : height, cell * w, 0,
                             width != w ? w - 1 : w, height != h ? h - 1 : h);
  return true;
}

bool SkinManager::DrawImageCellStretched(HDC dc, void* picturePointer, const RECT* rect, int w, int h, int cell) {
  auto* picture = static_cast<SkinPicture*>(picturePointer);
  if (!picture || !rect) return false;
  ConvertToBitmap(*picture);
  if (picture->state != SkinPicture::kBitmap) return false;
  YGdi::TransparentBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                       picture->memoryDc, cell * w, 0, w, h, kMagenta);
  return true;
}

bool SkinManager::DrawImageCellTiled(HDC dc, void* picturePointer, const RECT* rect, int w, int h, int cell) {
  auto* picture = static_cast<SkinPicture*>(picturePointer);
  if (!picture || !rect) return false;
  if (rect->right <= rect->left || rect->bottom <= rect->top || w <= 0 || h <= 0) return true;
  ConvertToBitmap(*picture);
  if (picture->state != SkinPicture::kBitmap) return false;
  for (int y = rect->top; y < rect->bottom; y += h)
    for (int x = rect->left; x < rect->right; x += w)
      BitBlt(dc, x, y, std::min(w, int(rect->right - x)), std::min(h, int(rect->bottom - y)), picture->memoryDc,
             cell * w, 0, SRCCOPY);
  return true;
}
