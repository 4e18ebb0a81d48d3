// The Trident side of the page views: the WebBrowser control's document and elements through
// their automation interfaces, sizes scaled by the optical zoom and the screen DPI. UI thread.
#pragma once

#include "page/WrapBrowser.h"

// The screen's DPI as the Trident views scale by it.
struct TScreenDpi {
  int X = 96;
  int Y = 96;
  bool IsDefault() const { return X == 96; }
};
// The screen's as the system reports it.
TScreenDpi CurrentScreenDpi();

ComPtr<IWrapBrowser> CreateTridentBrowserWith(IWebBrowser2* webBrowser, TScreenDpi dpi);

// value × zoom ÷ 100 (skipped at zoom 0 or 100), then × 96 ÷ dpi unless at 96 DPI, toward zero.
int TridentToScreen(int value, int zoom, int dpi, bool defaultDpi);
// The inverse: value × 100 ÷ zoom, then × dpi ÷ 96 unless at 96 DPI, toward zero.
int TridentToPage(int value, int zoom, int dpi, bool defaultDpi);
