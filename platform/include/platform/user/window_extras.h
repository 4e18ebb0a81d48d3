// Window services beyond the window tree: redrawing with its pending frame, erase and paint
// states, window regions (owned by the window once set), frame sizes, beeps, mouse leave and
// hover tracking, and the task bar that bounds the work area. Headless windows have no frame:
// AdjustWindowRectEx leaves a rectangle as it is, as GetClientRect answers the whole window.
// Included by platform/user.h.
#pragma once

#include <vector>

#include "platform/base.h"

// --- RedrawWindow ---
#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

// --- mouse tracking ---
#define WM_NCMOUSEHOVER 0x02A0
#define WM_MOUSEHOVER 0x02A1
#define WM_NCMOUSELEAVE 0x02A2
#define WM_MOUSELEAVE 0x02A3
#define TME_HOVER 0x00000001
#define TME_LEAVE 0x00000002
#define TME_NONCLIENT 0x00000010
#define TME_QUERY 0x40000000
#define TME_CANCEL 0x80000000
#define HOVER_DEFAULT 0xFFFFFFFF
struct TRACKMOUSEEVENT {
  DWORD cbSize;
  DWORD dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;
};
using LPTRACKMOUSEEVENT = TRACKMOUSEEVENT*;

// --- the application bar (task bar): the messages and APPBARDATA are in platform/shell.h ---
struct APPBARDATA;
#define ABM_GETAUTOHIDEBAREX 0x0000000B

// Rectangles: right and bottom edges lie outside, as everywhere in the window system.
TW_PLATFORM_API BOOL PtInRect(const RECT* rect, POINT point);
TW_PLATFORM_API BOOL OffsetRect(LPRECT rect, int dx, int dy);
TW_PLATFORM_API BOOL InflateRect(LPRECT rect, int dx, int dy);

TW_PLATFORM_API BOOL RedrawWindow(HWND hwnd, const RECT* update, HRGN region, UINT flags);
// Draws the window as it was last painted, with the windows of other processes inside it, into
// the DC at (0, 0): the whole window, or its client area with PW_CLIENTONLY.
#define PW_CLIENTONLY 0x00000001
#define PW_RENDERFULLCONTENT 0x00000002
TW_PLATFORM_API BOOL PrintWindow(HWND hwnd, HDC dc, UINT flags);

// --- AnimateWindow ---
// AW_BLEND is the one animation: a fade in of a hidden top-level window of the calling thread.
// Headless, the window is shown (without activation) at the end of the call and the time plays
// no part. FALSE for a window that is visible already, a child
// window, another thread's window or any other flag (ERROR_INVALID_PARAMETER).
#define AW_BLEND 0x00080000
TW_PLATFORM_API BOOL AnimateWindow(HWND hwnd, DWORD time, DWORD flags);
TW_PLATFORM_API int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);
TW_PLATFORM_API int GetWindowRgn(HWND hwnd, HRGN region);
TW_PLATFORM_API BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
TW_PLATFORM_API BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
TW_PLATFORM_API BOOL MessageBeep(UINT type);
TW_PLATFORM_API BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track);
TW_PLATFORM_API BOOL _TrackMouseEvent(LPTRACKMOUSEEVENT track);

namespace tw {

// The sounds MessageBeep was asked for (its type argument), oldest first; no sound plays.
// Cleared when the platform state resets. Any thread.
TW_PLATFORM_API std::vector<UINT> MessageBeepsPlayed();
TW_PLATFORM_API void ClearMessageBeeps();

// The task bar that the work area leaves out and AnswerAppBarMessage reports: by default an
// always-on-top bar 40 pixels high along the bottom of the 1920 x 1080 screen. An auto-hide bar
// leaves the whole screen to the work area. `edge` is an ABE_ value; `window` is the handle
// reported for the bar and names no window of this process. Back to the default when the
// platform state resets. Any thread.
struct TaskBarModel {
  UINT edge = 3;  // ABE_BOTTOM
  RECT rect{0, 1040, 1920, 1080};
  bool autoHide = false;
  bool alwaysOnTop = true;
  HWND window = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x10013));
};
TW_PLATFORM_API void SetTaskBarModel(const TaskBarModel& model);
TW_PLATFORM_API TaskBarModel GetTaskBarModel();
// SHAppBarMessage's answer from the model: ABM_GETSTATE its state bits, ABM_GETTASKBARPOS its
// edge, rectangle and window, ABM_GETAUTOHIDEBAR(EX) its window for its edge when it hides
// itself; other application bars cannot be registered (ABM_NEW, ABM_QUERYPOS, ABM_SETPOS and
// ABM_SETAUTOHIDEBAR answer FALSE; removing, activating and moving one change nothing and
// answer TRUE). Null data or a wrong cbSize answers 0.
TW_PLATFORM_API UINT_PTR AnswerAppBarMessage(DWORD message, APPBARDATA* data);

}  // namespace tw
