// The decisions of image fitting for a picture shown by itself in a Trident page: which
// addresses are image documents, how the picture's style scales it into the window, and where
// the window scrolls when a click shows it at its natural size. Pure; any thread.
#pragma once

#include <optional>
#include <string>

// The address ends in ".jpg", ".jpeg", ".png", ".gif" or ".bmp", in any letter case.
bool IsImageDocumentAddress(const std::u16string& address);

// The picture's style for the window's content size: fitted with width and height ("100%" or
// "auto") and the zoom-in cursor, or not fitted (the picture fits as it is: the style's size is
// left alone and the cursor is the default).
struct ImageFitChoice {
  bool fitted = false;
  std::u16string width;
  std::u16string height;
};
ImageFitChoice ChooseImageFit(int contentWidth, int contentHeight, int naturalWidth, int naturalHeight);

struct ImagePoint {
  int x = 0;
  int y = 0;
};
// Where the window scrolls for a click at (offsetX, offsetY) on the picture displayed at the
// given size: the clicked spot of the natural-size picture, less the body's centre; nothing
// when the displayed size is empty.
std::optional<ImagePoint> NaturalSizeScrollTarget(int naturalWidth, int naturalHeight, int displayedWidth,
                                                  int displayedHeight, int offsetX, int offsetY, ImagePoint bodyCenter);
