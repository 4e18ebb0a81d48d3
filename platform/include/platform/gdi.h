// The drawing area: device contexts, DIB sections and bitmaps, pens, brushes, fonts, regions,
// blits and blending, text, the GDI+ imaging subset, and the absent answers of DWM, Direct2D,
// DirectWrite and visual styles. Each part stands alone under platform/gdi/.
#pragma once

#include "platform/gdi/types.h"
#include "platform/gdi/functions.h"
#include "platform/gdi/gdiplus.h"
#include "platform/gdi/absent.h"
#if __has_include("platform/gdi/icon.h")
#include "platform/gdi/icon.h"
#endif
#if __has_include("platform/gdi/draw_extras.h")
#include "platform/gdi/draw_extras.h"
#endif
#include "platform/gdi/text_extras.h"
