// The blurred picture of a page that the cabinet page shows behind itself: the page's picture
// drawn on white without its two rightmost columns, and blurred twice. UI thread.
#pragma once

#include <string>

#include "framework/ServiceCoreWrap.h"
#include "images/TabbarImageRes.h"

// A Gaussian blur of a 32-bit picture in place, as three separable box blurs, of a deviation
// that grows with the softness (2.5 pixels per unit); edges repeat their outer pixels.
void BlurBitmap(TBitmap& bitmap, double softness);
// Whether `dest` may be written: a ".png" inside the caches folder (the page names the file, so
// nothing else of the user's may be overwritten through it).
bool IsBlurDestination(const std::u16string& dest, const std::u16string& cachesFolder);
// Reads `source` (again every 20 ms, 100 tries in all, while it cannot be decoded: the page may
// still be writing it), blurs it and puts it in place of `dest` through a temporary file. False
// when nothing was written.
bool CreateBlurImage(const std::u16string& source, const std::u16string& dest, const std::u16string& cachesFolder);
