// Pictures of an old browser's page: the page painted by the browser's capture companion and
// fitted into a target picture, and the unscaled copies of its window that the "snapshot"
// command hands out. UI thread only.
#pragma once

#include "core_library/DibImage.h"
#include "ombrixlib/YIBrowser.h"
#include "platform/gdi.h"

// Clears the target to opaque white and paints the page into it, scaled to the target's width
// and keeping the page's proportions. A width and height of 0 take the browser window's client
// size; other values first size an invisible window to them. False when the browser cannot
// capture, has no window, or the capture is smaller than 5 x 5 pixels.
bool DrawLegacySnapshot(YIBrowser* browser, DibImage& target, int width, int height);

// The window's pixels as a new width x height bitmap that the caller owns: copied from the
// window's device context with `blockCopy`, else painted by the capture companion. Every pixel
// is opaque. Null on any failure.
HBITMAP TakeRawLegacySnapshot(YIBrowser* browser, int width, int height, bool blockCopy);
