// The browser views a Trident page is shown in: the page's view operations over the engine's
// BrowserView. Until the engine's browser threads are built every page gets the view on the UI
// thread, whatever the multi-thread setting says. UI thread.
#pragma once

#include "TridentPageView.h"

// The maker TridentModule hands its pages.
std::unique_ptr<TridentPageView> MakeTridentPageView(DWORD downloadControl, IEBrowserSettings* settings, bool multiThread);
