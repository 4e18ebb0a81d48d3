/*
 * Derives an accent colour from the window colorization of the Desktop Window Manager. The colour
 * is taken to hue, lightness and saturation, where a clear tint is made vivid and converted back,
 * while a near-grey becomes a dark opaque grey. Colours travel as four bytes in the order alpha,
 * red, green, blue.
 */
#include "client/AccentColor.h"

#include <algorithm>

#include "client/LegacyClient.h"
#include "core_library/RuntimeBoundFunctions.h"

namespace {

float WithinCircle(float hue) {
  while (hue < 0.0f) hue += 360.0f;
  while (hue >= 360.0f) hue -= 360.0f;
  return hue;
}

}  // namespace

void RgbToHsl(const BYTE* argb, float* hsl) {
  if (!argb || !hsl) return;
  const float r = float(argb[1] / 255.0), g = float(argb[2] / 255.0), b = float(argb[3] / 255.0);
  const float max = std::max({r, g, b}), min = std::min({r, g, b});
  const float lightness = (max + min) * 0.5f;
  float hue = 0.0f, saturation = 0.0f;
  // Equal components have no hue and would divide by zero, so greys keep 0 for hue and saturation.
  if (max != min) {
    const float d = max - min;
    if (r == max) hue = (g - b) * 60.0f / d;
    else if (g == max) hue = (b - r) * 60.0f / d + 120.0f;
    else hue = (r - g) * 60.0f / d + 240.0f;
    // Red 1, green 0 and blue 0.5 give -30, which becomes 330.
    hue = WithinCircle(hue);
    saturation = lightness < 0.5f ? d / (max + min) : d / (2.0f - max - min);
  }
  // Lightness comes before saturation in the array, and HslToRgb reads the same order.
  hsl[0] = hue;
  hsl[1] = lightness;
  hsl[2] = saturation;
}

float HueToRgbComponent(float p, float q, float hue) {
  // One correction is enough, because the callers shift a hue within the circle by 120 at most.
  if (hue < 0.0f) hue += 360.0f;
  else if (hue >= 360.0f) hue -= 360.0f;
  if (hue < 60.0f) return p + (q - p) * hue / 60.0f;
  if (hue < 180.0f) return q;
  if (hue < 240.0f) return p + (q - p) * (240.0f - hue) / 60.0f;
  return p;
}

bool HslToRgb(BYTE* argb, const float* hsl) {
  if (!argb || !hsl) return false;
  const float l = hsl[1], s = hsl[2];
  // A refused input leaves argb untouched; alpha is not written on success either.
  if (l < 0.0f || l > 1.0f || s < 0.0f || s > 1.0f) return false;
  if (s == 0.0f) {
    argb[1] = argb[2] = argb[3] = BYTE(l * 255.0f);
    return true;
  }
  const float hue = WithinCircle(hsl[0]);
  const float q = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
  const float p = 2.0f * l - q;
  argb[1] = BYTE(HueToRgbComponent(p, q, hue + 120.0f) * 255.0f);
  argb[2] = BYTE(HueToRgbComponent(p, q, hue) * 255.0f);
  argb[3] = BYTE(HueToRgbComponent(p, q, hue - 120.0f) * 255.0f);
  return true;
}

DWORD AccentColorFromColorization(DWORD colorization) {
  BYTE argb[4] = {BYTE(colorization >> 24), BYTE(colorization >> 16), BYTE(colorization >> 8), BYTE(colorization)};
  float hsl[3] = {};
  RgbToHsl(argb, hsl);
  if (hsl[2] >= 0.1f) {
    hsl[2] = 1.0f;
    // Moves lightness into 0.25 to 0.75, so that full saturation never ends in black or white.
    // 0xFF804040 has lightness 0.376, which becomes 0.438, and the result is 0xFFDF0000.
    hsl[1] = (hsl[1] + 0.5f) * 0.5f;
    HslToRgb(argb, hsl);
    return DWORD(argb[0]) << 24 | DWORD(argb[1]) << 16 | DWORD(argb[2]) << 8 | argb[3];
  }
  // A grey of alpha 0 would divide by zero: its lightness over no alpha counts as the brightest,
  // as every other grey of alpha 0 does.
  float x = argb[0] == 0 ? 1.0f : hsl[1] * 255.0f / float(argb[0]);
  if (x > 1.0f) x = 1.0f;
  // The grey is at most 102. For 0xFF808080, x is 0.502 and the grey 51, giving 0xFF333333.
  const DWORD grey = DWORD(x * 102.0f);
  return 0xFF000000u | grey << 16 | grey << 8 | grey;
}

HRESULT LegacyClient::GetAccentColor(COLORREF* colour) {
  if (!colour) return E_POINTER;
  BOOL composition = FALSE;
  DWORD colorization = 0;
  BOOL opaque = FALSE;
  // Composition being off and either call failing all end in E_NOTIMPL, with the caller's colour
  // unchanged.
  if (FAILED(DwmIsCompositionEnabledDynamic(&composition)) || !composition ||
      FAILED(DwmGetColorizationColorDynamic(&colorization, &opaque)))
    return E_NOTIMPL;
  *colour = AccentColorFromColorization(colorization);
  return S_OK;
}
