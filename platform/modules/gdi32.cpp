// "gdi32" ("gdi32.dll"): the text function that modules resolve by name to hook it
// (platform/kernel/entry_hooks.h). The platform library holds it; the export passes its call on,
// so a hook set on the platform's entry catches the calls made through here too. Any thread.
#include "platform/gdi.h"

// The export carries the system's plain name; the C++ function of that name lives in the
// platform library, so the export here is named through the assembler instead.
#define EXPORTED __attribute__((visibility("default")))
#define AS(name) __asm__(name)

EXPORTED BOOL ExportExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT length,
                                const INT* dx) AS("ExtTextOutW");
BOOL ExportExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT length, const INT* dx) {
  return ExtTextOutW(dc, x, y, options, rect, text, length, dx);
}
