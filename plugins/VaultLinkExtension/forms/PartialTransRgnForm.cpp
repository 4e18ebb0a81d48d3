#include "forms/PartialTransRgnForm.h"

#include <algorithm>
#include <initializer_list>

namespace {

int SmallestNonZero(std::initializer_list<int> values) {
  int smallest = 0;
  for (int v : values)
    if (v > 0 && (smallest == 0 || v < smallest)) smallest = v;
  return smallest;
}

}  // namespace

TPartialTransRgnForm::~TPartialTransRgnForm() {
  if (region_) DeleteObject(region_);
}

void TPartialTransRgnForm::SetImage(TPart part, const TPngImage* image) {
  if (image)
    images_[part].Assign(*image);
  else
    images_[part].Assign(TPngImage());
}

HRGN TransparentPixelsRegion(const TPngImage& image, int dx, int dy) {
  const TBitmap* bitmap = image.Bitmap();
  if (!bitmap) return nullptr;
  HRGN region = nullptr;
  for (int y = 0; y < bitmap->Height(); ++y) {
    const DWORD* row = bitmap->ScanLine(y);
    for (int x = 0; x < bitmap->Width();) {
      if ((row[x] >> 24) != 0) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < bitmap->Width() && (row[x] >> 24) == 0) ++x;
      HRGN run = CreateRectRgn(start + dx, y + dy, x + dx, y + dy + 1);
      if (!region) {
        region = run;
      } else {
        CombineRgn(region, region, run, RGN_OR);
        DeleteObject(run);
      }
    }
  }
  return region;
}

void TPartialTransRgnForm::UpdateRgn() {
  if (!Handle()) return;
  RECT client{};
  GetClientRect(Handle(), &client);
  const int w = client.right, h = client.bottom;
  if (!region_ || w != regionWidth_ || h != regionHeight_) {
    if (region_) DeleteObject(region_);
    regionWidth_ = w;
    regionHeight_ = h;
    ++regionBuilds_;
    region_ = CreateRectRgn(0, 0, w, h);
    const struct {
      TPart part;
      int x, y;
    } corners[] = {{TopLeft, 0, 0},
                   {TopRight, w - images_[TopRight].Width(), 0},
                   {BottomLeft, 0, h - images_[BottomLeft].Height()},
                   {BottomRight, w - images_[BottomRight].Width(), h - images_[BottomRight].Height()}};
    for (const auto& corner : corners) {
      if (!region_) break;
      if (HRGN cut = TransparentPixelsRegion(images_[corner.part], corner.x, corner.y)) {
        CombineRgn(region_, region_, cut, RGN_XOR);
        DeleteObject(cut);
      }
    }
  }
  if (!region_) return;
  // The window owns the copy it is given.
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(copy, region_, nullptr, RGN_COPY);
  SetWindowRgn(Handle(), copy, IsWindowVisible(Handle()));
}

void TPartialTransRgnForm::PaintSkin(HDC dc) {
  RECT client{};
  GetClientRect(Handle(), &client);
  const int W = client.right, H = client.bottom;
  const TPngImage *tl = &images_[TopLeft], *t = &images_[Top], *tr = &images_[TopRight], *l = &images_[Left],
                  *c = &images_[Center], *r = &images_[Right], *bl = &images_[BottomLeft], *b = &images_[Bottom],
                  *br = &images_[BottomRight];
  tl->Draw(dc, 0, 0);
  tr->Draw(dc, W - tr->Width(), 0);
  bl->Draw(dc, 0, H - bl->Height());
  br->Draw(dc, W - br->Width(), H - br->Height());
  t->StretchDraw(dc, RECT{tl->Width(), 0, W - tr->Width(), t->Height()});
  l->StretchDraw(dc, RECT{0, tl->Height(), l->Width(), H - bl->Height()});
  b->StretchDraw(dc, RECT{bl->Width(), H - b->Height(), W - br->Width(), H});
  r->StretchDraw(dc, RECT{W - r->Width(), tr->Height(), W, H - br->Height()});
  const int left = SmallestNonZero({tl->Width(), l->Width(), bl->Width()});
  const int top = SmallestNonZero({tl->Height(), t->Height(), tr->Height()});
  const int right = W - SmallestNonZero({tr->Width(), r->Width(), br->Width()});
  const int bottom = H - SmallestNonZero({bl->Height(), b->Height(), br->Height()});
  c->StretchDraw(dc, RECT{left, top, right, bottom});
}

LRESULT TPartialTransRgnForm::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      info->ptMinTrackSize = POINT{kMinWidth, kMinHeight};
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(Handle(), &paint);
      RECT client{};
      GetClientRect(Handle(), &client);
      // Drawn off screen first, so that the controls' background never flickers through.
      TBitmap canvas(client.right, client.bottom);
      if (!canvas.Empty()) {
        HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
        FillRect(canvas.Canvas(), &client, face);
        PaintSkin(canvas.Canvas());
        PaintContent(canvas.Canvas());
        BitBlt(dc, 0, 0, client.right, client.bottom, canvas.Canvas(), 0, 0, SRCCOPY);
      }
      EndPaint(Handle(), &paint);
      return 0;
    }
    default: return TVaultLinkForm::WindowProc(message, wParam, lParam);
  }
}
