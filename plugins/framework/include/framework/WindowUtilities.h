// The running system's version, windows found, read and placed, text measured in a font, and
// the hand-over of the core's main window and UI font to the module's application object. The
// version tests have no state and may run on any thread; the rest runs on the UI thread.
#pragma once

#include <string>

#include "platform/gdi.h"
#include "platform/user.h"

class IServiceCoreWrap;
class YzIGraphicsService;
class YzIHandle;

// Each reads the system's extended version afresh.
bool IsWindowsXPOrLater();
bool IsWindowsXPSP2OrLater();
bool IsVistaOrLater();
bool IsVista();
bool IsWindows7OrLater();
bool IsWindows81OrLater();
// The native processor is AMD64 or IA64.
bool IsNative64BitSystem();

// At most 255 characters; empty when the window has none.
std::u16string GetWindowCaption(HWND window);
// By window messages that give up on a hung window after `timeoutMs`; empty then.
std::u16string GetWindowTextTimeout(HWND window, UINT timeoutMs);
std::u16string GetWindowClassName(HWND window);

// The state of one search of FindProcessWindowFromCaption.
struct TFindProcessWindowFromCaptionData {
  std::u16string FCaption;
  std::u16string FClassName;
  DWORD FProcessId = 0;
  HWND FExcludeHandle = nullptr;
  DWORD FTimeout = 0;
  bool FFound = false;
  HWND FResult = nullptr;
};
// The first top-level window of the process, other than `exclude`, whose text and class equal
// the given ones without regard to case; null when none does.
HWND FindProcessWindowFromCaption(const std::u16string& caption, const std::u16string& className, DWORD processId,
                                  DWORD timeoutMs, HWND exclude);

// Whether `other` lies anywhere above `window` in the z-order.
bool IsWindowAbove(HWND window, HWND other);
// Puts `other` directly above `window` unless it is above already; nothing moves, sizes or
// activates.
void PlaceWindowAbove(HWND window, HWND other);
// Centres `form` on `window`; a window without a rectangle (minimised) centres it on the work
// area.
void CenterFormOnWindow(HWND window, HWND form);
RECT GetTaskbarRect();

LONG GetFontTextHeight(HFONT font);
LONG GetTextWidthInFont(HFONT font, const std::u16string& text);
// The height of the text word-wrapped to `width`; 0 for empty text.
LONG MeasureWrappedTextHeight(HDC dc, const std::u16string& text, LONG width);

// Gives the module's application object the core's main window, unless it has a window already.
void SetApplicationHandle(IServiceCoreWrap* serviceCore);
// The module's default form font becomes the core's UI font; nothing changes without one.
void ApplyDefaultUiFont(YzIGraphicsService* graphics);
// The native handle, 0 when it cannot be read.
HANDLE GetHandleValue(YzIHandle* handle);

// Section tracing that records nothing in release modules.
class TTraceLog {
 public:
  void TraceEnter(const std::u16string&) {}
  void TraceLeave() {}
};
