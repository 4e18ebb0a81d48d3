// The one logical DPI that every window, skin and font of the core scales with: the screen's
// DPI rounded up to the steps the skins have images for (96, 120, 144, 192), unless the
// client's DPI setting fixed it. One process-wide record, asked on the UI thread.
#pragma once

#include "platform/base.h"

struct ScreenDpi {
  bool queried = false;
  int logicalX = 0;
  int logicalY = 0;
  int rawX = 0;
  int rawY = 0;

  // Reads the screen's DPI once; without a screen DC the record stays unqueried and the
  // logical DPI reads as 96.
  void Query();
  static ScreenDpi& Instance();
};

int GetScreenDpi();
int GetRawScreenDpi();
// Logical DPI * 100 / 96: 100, 125, 150 or 200 for the skin steps.
int GetDpiPercent();
// A 96-DPI design length on the screen, and back; both truncate toward zero.
int ScaleByDpi(int length);
int UnscaleByDpi(int length);
// Fixes the logical DPI (0 changes nothing); the raw DPI stays the screen's.
void SetScreenDpiOverride(int dpi);
