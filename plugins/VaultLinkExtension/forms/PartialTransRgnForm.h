// A borderless form painted from nine skin pictures (corners in their own size, edges and
// centre stretched), whose window region leaves out the corners' fully transparent pixels, so
// that the window takes the rounded corners of its skin. The share and memo dialogs derive from
// it. UI thread; the form owns copies of its pictures and its region.
#pragma once

#include "forms/FormBase.h"
#include "framework/Graphics.h"

class TPartialTransRgnForm : public TVaultLinkForm {
 public:
  enum TPart { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight, kPartCount };

  TPartialTransRgnForm() = default;
  ~TPartialTransRgnForm() override;

  // Keeps a copy of the picture; null only drops the copy.
  void SetImage(TPart part, const TPngImage* image);
  // Applies the region of the client size, built again only when that size changed.
  void UpdateRgn();
  // How often the region was built; for tests.
  int RegionBuilds() const { return regionBuilds_; }
  static constexpr int kMinWidth = 50, kMinHeight = 50;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The nine pictures over the client area.
  void PaintSkin(HDC dc);
  // What a derived form draws over the skin.
  virtual void PaintContent(HDC) {}

 private:
  TPngImage images_[kPartCount];
  HRGN region_ = nullptr;
  int regionWidth_ = 0, regionHeight_ = 0;
  int regionBuilds_ = 0;
};

// The region of the picture's fully transparent pixels, one rectangle per run of them in a row,
// moved by (dx, dy); null for a picture without any.
HRGN TransparentPixelsRegion(const TPngImage& image, int dx, int dy);
