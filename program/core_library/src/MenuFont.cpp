/*
 * Builds a font from the system's menu font with the screen's charset and a DPI-scaled height; the
 * caller owns the handle and frees it with DeleteObject.
 */
#include "core_library/MenuFont.h"

#include "core_library/ScreenDpi.h"
#include "platform/user.h"
#include "platform/user/nonclient.h"

HFONT CreateMenuFont(bool bold, bool italic, bool underline) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) return nullptr;
  LOGFONTW font = metrics.lfMenuFont;
  HDC screen = GetDC(nullptr);
  if (screen) {
    font.lfCharSet = static_cast<BYTE>(GetTextCharset(screen));
    ReleaseDC(nullptr, screen);
  }
  // A negative height asks for character height, not cell height.
  font.lfHeight = ScaleByDpi(-12);
  if (bold) font.lfWeight = FW_BOLD;
  if (italic) font.lfItalic = TRUE;
  if (underline) font.lfUnderline = TRUE;
  return CreateFontIndirectW(&font);
}
