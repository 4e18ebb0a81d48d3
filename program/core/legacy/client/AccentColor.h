// The window accent colour old-interface code asks the client for: a strong, fully saturated
// form of the desktop's colourisation colour, or an opaque grey when that colour is nearly grey.
// The RGB and HSL conversions it works with. Any thread; no state.
#pragma once

#include "platform/base.h"

// Working bytes: alpha, red, green, blue. HSL: hue in degrees [0, 360), lightness, saturation.
void RgbToHsl(const BYTE* argb, float* hsl);
// False, nothing written, when lightness or saturation lies outside [0, 1] or a pointer is null.
bool HslToRgb(BYTE* argb, const float* hsl);
float HueToRgbComponent(float p, float q, float hue);
// The accent colour (0xAARRGGBB) derived from a colourisation colour (0xAARRGGBB).
DWORD AccentColorFromColorization(DWORD colorization);
