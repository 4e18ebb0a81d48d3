// The page capture: the visible part of the active tab's page, or the whole page scrolled
// through tile by tile and stitched together, for both engines through the page views of
// WrapBrowser.h, copied with PrintWindow from the browser window. A whole page larger than
// kPageCaptureMaxPixels is refused before any bitmap is made, since the page chooses its own
// scroll sizes. UI thread only: the render waits handle window messages.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/Graphics.h"
#include "platform/base.h"

class IServiceCoreWrap;
class IWrapBrowserWindow;
class YzIBrowser;

// Width × height of the largest whole-page picture (256 MB of 32-bit pixels).
inline constexpr std::int64_t kPageCaptureMaxPixels = std::int64_t(64) * 1024 * 1024;
// A render wait lasts at least this long.
inline constexpr DWORD kPageCaptureRenderWaitMillis = 150;

// A capture in PNG form.
struct TCapturedPng {
  std::vector<BYTE> Data;
  int Width = 0;
  int Height = 0;
  // Creates or overwrites the file; false when it cannot be written.
  bool SaveToFile(const std::u16string& fileName) const;
};

// The active tab's page (`browser` is not used); null without an active browser or when the
// page is too large; a bitmap of size 0 without a document.
std::unique_ptr<TBitmap> CapturePage(IServiceCoreWrap* serviceCore, YzIBrowser* browser, bool scroll);
// The same picture as PNG; null when the capture or the conversion fails.
std::unique_ptr<TCapturedPng> CapturePagePng(IServiceCoreWrap* serviceCore, YzIBrowser* browser, bool scroll);
// The capture of a given window view, for tests and the two above.
std::unique_ptr<TBitmap> CaptureBrowserWindow(IWrapBrowserWindow* window, bool scroll);
// The wait for the page to have painted what was asked of it (scrolls); the capture's own
// handles messages for at least kPageCaptureRenderWaitMillis.
class IWrapBrowser;
class IWrapBrowserDocument;
using TRenderWait = std::function<void(HWND window, IWrapBrowser* browser, IWrapBrowserDocument* document)>;
std::unique_ptr<TBitmap> CaptureBrowserWindowWith(IWrapBrowserWindow* window, bool scroll, const TRenderWait& wait);
// A bitmap as PNG; null for an empty bitmap or when encoding fails.
std::unique_ptr<TCapturedPng> BitmapToPng(const TBitmap& bitmap);
