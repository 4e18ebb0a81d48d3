#include "browser/LegacySnapshot.h"

#include <cstring>

#include "base/LegacyBrowserHelpers.h"
#include "core_library/RefHolder.h"

namespace {

// GDI painting leaves the alpha byte of a 32-bit picture clear; the page is opaque.
void MakeOpaque(BYTE* bits, int width, int height, int stride) {
  for (int row = 0; row < height; ++row) {
    BYTE* pixel = bits + std::size_t(row) * std::size_t(stride);
    for (int column = 0; column < width; ++column) pixel[column * 4 + 3] = 0xFF;
  }
}

ComPtr<YIBrowserCapture> CaptureOf(YIBrowser* browser) {
  ComPtr<YIBrowserCapture> capture;
  if (browser) browser->QueryInterface(__uuidof(YIBrowserCapture), capture.PutVoid());
  return capture;
}

HWND PageWindowOf(YIBrowser* browser) {
  ComPtr<YIBrowser> valued = BrowserAtId(browser, kYIBrowserValueId);
  const HWND window = valued ? valued->GetWindowHandle() : nullptr;
  return IsWindow(window) ? window : nullptr;
}

}  // namespace

bool DrawLegacySnapshot(YIBrowser* browser, DibImage& target, int width, int height) {
  if (!target.graphics) return false;
  target.graphics->Clear(Gdiplus::Color(0xFFFFFFFF));
  ComPtr<YIBrowserCapture> capture = CaptureOf(browser);
  const HWND window = PageWindowOf(browser);
  if (!capture || !window) return false;
  RECT area{0, 0, width, height};
  if (width != 0 && height != 0) {
    if (!IsWindowVisible(window)) MoveWindow(window, 0, 0, width, height, FALSE);
  } else if (!GetClientRect(window, &area)) {
    return false;
  }
  const int captureWidth = area.right - area.left, captureHeight = area.bottom - area.top;
  if (captureWidth < 5 || captureHeight < 5) return false;

  DibImage page;
  page.Create(captureWidth, captureHeight);
  if (!page.dc || !page.bitmap) return false;
  RECT bounds{0, 0, captureWidth, captureHeight + 2};
  if (!capture->DrawTo(page.dc, &bounds, 1)) return false;
  MakeOpaque(page.bits, page.width, page.height, page.stride);

  // The capture's frame: three pixels at the left and top, the scroll bar's width at the right.
  const int sourceWidth = captureWidth - 21;
  int sourceHeight = captureHeight - 3;
  const int targetWidth = target.width, targetHeight = target.height;
  if (sourceWidth < 1 || sourceHeight < 1 || targetWidth < 1 || targetHeight < 1) return false;
  int destinationHeight = targetHeight;
  if (double(sourceWidth) / sourceHeight > double(targetWidth) / targetHeight)
    destinationHeight = int((long long)targetWidth * sourceHeight / sourceWidth);
  else
    sourceHeight = int((long long)targetHeight * sourceWidth / targetWidth);
  target.graphics->SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
  return target.graphics->DrawImage(page.bitmap.get(), Gdiplus::Rect(0, 0, targetWidth, destinationHeight), 3, 3,
                                    sourceWidth, sourceHeight, Gdiplus::UnitPixel) == Gdiplus::Ok;
}

HBITMAP TakeRawLegacySnapshot(YIBrowser* browser, int width, int height, bool blockCopy) {
  const HWND window = PageWindowOf(browser);
  RECT client{};
  if (!window || !GetClientRect(window, &client) || width < 1 || height < 1) return nullptr;
  DibImage image;
  image.Create(width, height);
  if (!image.dc) return nullptr;
  if (blockCopy) {
    HDC source = GetDC(window);
    if (!source) return nullptr;
    const BOOL copied = BitBlt(image.dc, 0, 0, width, height, source, 0, 0, SRCCOPY);
    ReleaseDC(window, source);
    if (!copied) return nullptr;
  } else {
    ComPtr<YIBrowserCapture> capture = CaptureOf(browser);
    if (!capture) return nullptr;
    if (!IsWindowVisible(window)) MoveWindow(window, 0, 0, width, height, FALSE);
    DibImage page;
    page.Create(width + 4, height + 4);
    RECT bounds{0, 0, width + 4, height + 4};
    if (!page.dc || !capture->DrawTo(page.dc, &bounds, 1)) return nullptr;
    if (!BitBlt(image.dc, 0, 0, width, height, page.dc, 2, 2, SRCCOPY)) return nullptr;
  }
  MakeOpaque(image.bits, image.width, image.height, image.stride);

  // The picture leaves as a bitmap of its own, which the handle object that carries it owns.
  return image.CopyToBitmap();
}
