/*
 * Draws the shadow as per-pixel-alpha pictures on a layered window, so nothing here handles
 * WM_PAINT. CreateFrame registers the handlers and makes the window. After that FollowPanel drives
 * everything: it moves the window, and a change of size comes back as WM_SIZE, which makes Redraw
 * build a new picture. The window region follows the size too, and regionSize_ remembers the last
 * one cut.
 */
#include "PortalFieldLocalPanelFrame.h"

#include <algorithm>

#include "PortalFieldSkin.h"
#include "core_library/DibImage.h"
#include "core_library/ScreenDpi.h"
#include "core_library/WindowHelpers.h"

namespace portal_field {

ComPtr<PortalFieldLocalPanelFrame> PortalFieldLocalPanelFrame::Make() {
  return ComPtr<PortalFieldLocalPanelFrame>::Adopt(new PortalFieldLocalPanelFrame());
}

bool PortalFieldLocalPanelFrame::CreateFrame(HWND owner) {
  // A repeated call keeps the existing window and adds no second set of handlers.
  if (Window()) return true;
  AddMessageHandler(WM_ERASEBKGND, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT(1); });
  AddMessageHandler(WM_MOUSEACTIVATE, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT(MA_NOACTIVATE); });
  AddMessageHandler(WM_SIZE, [this](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Redraw();
    return DefWindowProcW(window, message, wParam, lParam);
  });
  return CreateWithClass(WS_EX_LAYERED | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, u"YzPortalFieldLocalPanelFrame", u"",
                         WS_POPUP, owner);
}

RECT PortalFieldLocalPanelFrame::PlaceAround(const RECT& panel) {
  return RECT{panel.left - ScaleByDpi(17), panel.top - ScaleByDpi(18), panel.right, panel.bottom + ScaleByDpi(18)};
}

void PortalFieldLocalPanelFrame::FollowPanel(HWND panel, const RECT& panelScreen) {
  if (!Window()) return;
  const RECT place = PlaceAround(panelScreen);
  // Right below the panel, so that the panel keeps the pointer over the frame's open middle.
  SetWindowPos(Window(), panel, place.left, place.top, place.right - place.left, place.bottom - place.top,
               SWP_NOACTIVATE);
  // The frame leaves out the panel's face: the pointer there is the panel's even where the
  // frame comes to lie above it (raised with its owner, the main window). It depends on the
  // size alone.
  const SIZE size{place.right - place.left, place.bottom - place.top};
  // A window region is relative to the window's own corner, so a mere move keeps it valid.
  if (regionSize_ && regionSize_->cx == size.cx && regionSize_->cy == size.cy) return;
  regionSize_ = size;
  const int edge = ScaleByDpi(4);
  // The frame keeps a 4 pixel overlap on the panel's left, top and bottom edges. At 100% scaling a
  // panel at 100,200 to 500,400 puts the frame at 83,182 and the face at 21,22 to 417,214 within
  // it.
  const RECT face{panelScreen.left + edge - place.left, panelScreen.top + edge - place.top,
                  panelScreen.right - place.left, panelScreen.bottom - edge - place.top};
  HRGN region = CreateRectRgn(0, 0, place.right - place.left, place.bottom - place.top);
  HRGN inside = CreateRectRgnIndirect(&face);
  CombineRgn(region, region, inside, RGN_DIFF);
  DeleteObject(inside);
  // The system owns the region from here on, so only `inside` is deleted.
  SetWindowRgn(Window(), region, TRUE);
}

void PortalFieldLocalPanelFrame::Redraw() {
  RECT client{};
  GetClientRect(Window(), &client);
  const int width = client.right - client.left, height = client.bottom - client.top;
  if (width <= 0 || height <= 0) return;
  DibImage image;
  image.Create(width, height);
  DibImage picture;
  const int c = ScaleByDpi(30);
  // The left band reads the picture's rows c to 3c, hence the minimum height of three corners.
  if (SUCCEEDED(picture.LoadFileDirect(PortalFieldSkinFile(u"SearchResultsBackground.png").c_str())) &&
      picture.width > c && picture.height >= 3 * c) {
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    const int pw = picture.width, ph = picture.height;
    // Drops pieces without area: a frame lower than two corners gives the left band a negative
    // height.
    auto piece = [&](int x, int y, int w, int h, int sx, int sy, int sw, int sh) {
      if (w > 0 && h > 0 && sw > 0 && sh > 0) AlphaBlend(image.dc, x, y, w, h, picture.dc, sx, sy, sw, sh, blend);
    };
    piece(0, 0, c, c, 0, 0, c, c);                                    // top-left corner
    piece(c, 0, width - c, c, c, 0, pw - c, c);                       // top band
    piece(0, c, c, height - 2 * c, 0, c, c, 2 * c);                   // left band
    piece(0, height - c, c, c, 0, ph - c, c, c);                      // bottom-left corner
    piece(c, height - c, width - c, c, c, ph - c, pw - c, c);         // bottom band
  }
  if (HBITMAP bitmap = image.CopyToBitmap()) {
    UpdateLayeredWindowInPlace(Window(), bitmap, width, height, 255);
    DeleteObject(bitmap);
  }
}

}  // namespace portal_field
