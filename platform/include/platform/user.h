// The user area: window classes and windows, window procedures and subclassing, per-thread
// message queues with posted and sent messages in the Windows order, timers, registered
// messages, hooks, the window tree and its state, focus and activation, message boxes and
// dialogs. Headless: windows are state only until a display backend shows them.
// Every function may be called from any thread unless it says otherwise; window procedures
// always run on the thread that created the window.
#pragma once

#include "platform/base.h"
#include "platform/kernel/object.h"

// --- types ---
using PVOID = void*;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using HOOKPROC = LRESULT (*)(int, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
using SUBCLASSPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using SENDASYNCPROC = void (*)(HWND, UINT, ULONG_PTR, LRESULT);

// POINT, RECT and SIZE come from platform/base.h, shared with the drawing area.

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
using LPMSG = MSG*;

struct WNDCLASSEXW {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
};

struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};

struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
};

struct WINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
};

struct CWPSTRUCT {
  LPARAM lParam;
  WPARAM wParam;
  UINT message;
  HWND hwnd;
};
struct CWPRETSTRUCT {
  LRESULT lResult;
  LPARAM lParam;
  WPARAM wParam;
  UINT message;
  HWND hwnd;
};
struct MOUSEHOOKSTRUCT {
  POINT pt;
  HWND hwnd;
  UINT wHitTestCode;
  ULONG_PTR dwExtraInfo;
};
struct MOUSEHOOKSTRUCTEX : MOUSEHOOKSTRUCT {
  DWORD mouseData;
};
// What the low-level hooks get for each key and button, before any window does.
struct KBDLLHOOKSTRUCT {
  DWORD vkCode;
  DWORD scanCode;
  DWORD flags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
};
struct MSLLHOOKSTRUCT {
  POINT pt;
  DWORD mouseData;
  DWORD flags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
};
struct GUITHREADINFO {
  DWORD cbSize;
  DWORD flags;
  HWND hwndActive;
  HWND hwndFocus;
  HWND hwndCapture;
  HWND hwndMenuOwner;
  HWND hwndMoveSize;
  HWND hwndCaret;
  RECT rcCaret;
};
struct CBT_CREATEWNDW {
  CREATESTRUCTW* lpcs;
  HWND hwndInsertAfter;
};
struct CBTACTIVATESTRUCT {
  BOOL fMouse;
  HWND hWndActive;
};

struct COPYDATASTRUCT {
  ULONG_PTR dwData;
  DWORD cbData;
  LPVOID lpData;
};
using PCOPYDATASTRUCT = COPYDATASTRUCT*;

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};

struct MONITORINFO {
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
};
using LPMONITORINFO = MONITORINFO*;

using MSGBOXCALLBACK = void (*)(struct HELPINFO*);
struct MSGBOXPARAMSW {
  UINT cbSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpszText;
  LPCWSTR lpszCaption;
  DWORD dwStyle;
  LPCWSTR lpszIcon;
  DWORD_PTR dwContextHelpId;
  MSGBOXCALLBACK lpfnMsgBoxCallback;
  DWORD dwLanguageId;
};

struct INITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
};

#include "platform/user/dialog_template.h"

// --- special handles ---
#define HWND_MESSAGE ((HWND)(LONG_PTR)-3)
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)(LONG_PTR)-1)
#define HWND_NOTOPMOST ((HWND)(LONG_PTR)-2)
#define HWND_BROADCAST ((HWND)0xffff)
#define MAKEINTRESOURCEW(i) ((LPCWSTR)((ULONG_PTR)((WORD)(i))))
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
#define CW_USEDEFAULT ((int)0x80000000)
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))

// --- messages ---
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
// lParam of WM_QUERYENDSESSION: the user logs off (the desktop session ends).
#define ENDSESSION_LOGOFF 0x80000000
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_SHOWWINDOW 0x0018
#define WM_SETTINGCHANGE 0x001A
#define WM_WININICHANGE 0x001A
#define WM_ACTIVATEAPP 0x001C
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_COPYDATA 0x004A
#define WM_NOTIFY 0x004E
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_NCMBUTTONDOWN 0x00A7
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_UNICHAR 0x0109
#define WM_KEYLAST 0x0109
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
// A scroll bar's request (the low word of wParam is one of the SB_ codes below).
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGEDOWN 3
#define SB_TOP 6
#define SB_BOTTOM 7
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUCHAR 0x0120
#define WM_UPDATEUISTATE 0x0128
#define WM_ENTERIDLE 0x0121
#define WM_MENURBUTTONUP 0x0122
#define WM_MENUDRAG 0x0123
#define WM_MENUGETOBJECT 0x0124
#define WM_UNINITMENUPOPUP 0x0125
#define WM_MENUCOMMAND 0x0126
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSEHWHEEL 0x020E
#define WM_MOUSELAST 0x020E
#define WM_PARENTNOTIFY 0x0210
#define WM_POWERBROADCAST 0x0218
#define WM_SIZING 0x0214
#define WM_CAPTURECHANGED 0x0215
#define WM_MOVING 0x0216
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232
#define WM_POINTERUPDATE 0x0245
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
#define WM_DRAWCLIPBOARD 0x0308
#define WM_CHANGECBCHAIN 0x030D
#define WM_THEMECHANGED 0x031A
#define WM_CLIPBOARDUPDATE 0x031D
#define WM_DWMCOMPOSITIONCHANGED 0x031E
#define WM_USER 0x0400
#define WM_APP 0x8000

// --- window styles ---
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_LAYERED 0x00080000
#define WS_EX_NOACTIVATE 0x08000000L
#define WS_EX_COMPOSITED 0x02000000L

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_GLOBALCLASS 0x4000

// --- window fields ---
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
#define GWLP_ID (-12)
#define GWL_ID (-12)
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16
#define GCLP_MENUNAME (-8)
#define GCLP_HBRBACKGROUND (-10)
#define GCLP_HCURSOR (-12)
#define GCLP_HICON (-14)
#define GCLP_HMODULE (-16)
#define GCL_CBWNDEXTRA (-18)
#define GCL_CBCLSEXTRA (-20)
#define GCLP_WNDPROC (-24)
#define GCL_STYLE (-26)
#define GCLP_HICONSM (-34)

#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define GW_ENABLEDPOPUP 6
#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3

// --- SetWindowPos and ShowWindow ---
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400
#define SWP_DEFERERASE 0x2000
#define SWP_ASYNCWINDOWPOS 0x4000

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// WINDOWPLACEMENT flags: a minimised window that comes back maximised.
#define WPF_SETMINPOSITION 0x0001
#define WPF_RESTORETOMAXIMIZED 0x0002
// WM_POWERBROADCAST: the system woke from sleep.
#define PBT_APMRESUMEAUTOMATIC 0x0012

#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
#define MA_ACTIVATE 1
#define MA_NOACTIVATE 3

// --- PeekMessage, waits and queue status ---
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002
#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_ALLPOSTMESSAGE 0x0100
#define QS_RAWINPUT 0x0400
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY | QS_RAWINPUT)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY | QS_SENDMESSAGE)
#define MWMO_WAITALL 0x0001
#define MWMO_ALERTABLE 0x0002
#define MWMO_INPUTAVAILABLE 0x0004

#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008
#define SMTO_ERRORONEXIT 0x0020
#define ISMEX_NOSEND 0x00000000
#define ISMEX_SEND 0x00000001
#define ISMEX_NOTIFY 0x00000002
#define ISMEX_CALLBACK 0x00000004
#define ISMEX_REPLIED 0x00000008

// --- hooks ---
#define WH_MSGFILTER (-1)
#define WH_KEYBOARD 2
#define WH_GETMESSAGE 3
#define WH_CALLWNDPROC 4
#define WH_CBT 5
#define WH_MOUSE 7
#define WH_FOREGROUNDIDLE 11
#define WH_CALLWNDPROCRET 12
#define WH_KEYBOARD_LL 13
#define WH_MOUSE_LL 14
#define LLKHF_EXTENDED 0x01
#define LLKHF_INJECTED 0x10
#define LLKHF_ALTDOWN 0x20
#define LLKHF_UP 0x80
#define LLMHF_INJECTED 0x01
#define HC_ACTION 0
#define HC_NOREMOVE 3
#define HCBT_MOVESIZE 0
#define HCBT_MINMAX 1
#define HCBT_QS 2
#define HCBT_CREATEWND 3
#define HCBT_DESTROYWND 4
#define HCBT_ACTIVATE 5
#define HCBT_CLICKSKIPPED 6
#define HCBT_KEYSKIPPED 7
#define HCBT_SYSCOMMAND 8
#define HCBT_SETFOCUS 9

// --- message boxes and dialogs ---
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_CANCELTRYCONTINUE 0x00000006L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONHAND 0x00000010L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_USERICON 0x00000080L
#define MB_ICONMASK 0x000000F0L
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFBUTTON4 0x00000300L
#define MB_DEFMASK 0x00000F00L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_HELP 0x00004000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#define IDTRYAGAIN 10
#define IDCONTINUE 11
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDI_HAND MAKEINTRESOURCEW(32513)
#define IDI_QUESTION MAKEINTRESOURCEW(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEW(32515)
#define IDI_ASTERISK MAKEINTRESOURCEW(32516)

#define DS_MODALFRAME 0x80L
#define DS_CONTROL 0x0400L
#define BS_PUSHBUTTON 0x0000L
#define BS_DEFPUSHBUTTON 0x0001L
#define BS_CHECKBOX 0x0002L
#define BS_AUTOCHECKBOX 0x0003L
#define BS_RADIOBUTTON 0x0004L
#define BS_AUTORADIOBUTTON 0x0009L
#define BS_OWNERDRAW 0x000BL
#define BS_TYPEMASK 0x000FL
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_CLICK 0x00F5
#define BN_CLICKED 0
#define ES_MULTILINE 0x0004L
#define ES_READONLY 0x0800L
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT 0x00C5
#define EM_SETREADONLY 0x00CF
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETCURSEL 0x0186
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_FINDSTRINGEXACT 0x01A2
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_ERR (-1)
#define LBN_SELCHANGE 1
#define CB_GETEDITSEL 0x0140
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRINGEXACT 0x0158
#define CB_SETCURSEL 0x014E
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_ERR (-1)
#define CBN_SELCHANGE 1
#define CBN_EDITCHANGE 5

#define ICC_WIN95_CLASSES 0x000000FF
#define ICC_STANDARD_CLASSES 0x00004000

// --- virtual keys (those injected input and key state use) ---
#define VK_LBUTTON 0x01
#define VK_PROCESSKEY 0xE5  // the key an input method takes while it composes
#define VK_RBUTTON 0x02
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// --- system metrics and parameters ---
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CXMENUSIZE 54
#define SM_CYMENUSIZE 55
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CMONITORS 80
#define SM_SWAPBUTTON 23  // 0 here: the buttons are never swapped
#define SM_DIGITIZER 94  // 0 here: no touch or pen input is reported
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SPI_GETWORKAREA 0x0030
#define MONITOR_DEFAULTTONULL 0
#define MONITOR_DEFAULTTOPRIMARY 1
#define MONITOR_DEFAULTTONEAREST 2
#define MONITORINFOF_PRIMARY 1

#define CF_TEXT 1
#define CF_UNICODETEXT 13

// --- classes and windows ---
TW_PLATFORM_API ATOM RegisterClassExW(const WNDCLASSEXW* wc);
TW_PLATFORM_API BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
TW_PLATFORM_API BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR className, WNDCLASSEXW* wc);
TW_PLATFORM_API HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
TW_PLATFORM_API BOOL DestroyWindow(HWND hwnd);
TW_PLATFORM_API BOOL IsWindow(HWND hwnd);
TW_PLATFORM_API LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
TW_PLATFORM_API LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
TW_PLATFORM_API LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
TW_PLATFORM_API LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
TW_PLATFORM_API LONG GetWindowLongW(HWND hwnd, int index);
TW_PLATFORM_API LONG SetWindowLongW(HWND hwnd, int index, LONG value);
TW_PLATFORM_API ULONG_PTR GetClassLongPtrW(HWND hwnd, int index);
TW_PLATFORM_API ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value);
TW_PLATFORM_API int GetClassNameW(HWND hwnd, LPWSTR buffer, int capacity);
TW_PLATFORM_API BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data);
TW_PLATFORM_API HANDLE GetPropW(HWND hwnd, LPCWSTR name);
TW_PLATFORM_API HANDLE RemovePropW(HWND hwnd, LPCWSTR name);
TW_PLATFORM_API BOOL SetWindowSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR refData);
TW_PLATFORM_API BOOL GetWindowSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR* refData);
TW_PLATFORM_API BOOL RemoveWindowSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id);
TW_PLATFORM_API LRESULT DefSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
TW_PLATFORM_API BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc);

// --- messages ---
TW_PLATFORM_API BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
TW_PLATFORM_API BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
TW_PLATFORM_API LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
TW_PLATFORM_API BOOL SendNotifyMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
TW_PLATFORM_API LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                                            UINT timeoutMillis, PDWORD_PTR result);
TW_PLATFORM_API BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
TW_PLATFORM_API BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
TW_PLATFORM_API BOOL TranslateMessage(const MSG* msg);
TW_PLATFORM_API LRESULT DispatchMessageW(const MSG* msg);
TW_PLATFORM_API void PostQuitMessage(int exitCode);
TW_PLATFORM_API BOOL WaitMessage();
// 0 once the process's thread has first waited for messages with an empty queue (each process
// of ours notes that in the per-user runtime folder), WAIT_TIMEOUT before; WAIT_FAILED with
// ERROR_INVALID_HANDLE for a process that ended first or a handle that is no process.
TW_PLATFORM_API DWORD WaitForInputIdle(HANDLE process, DWORD milliseconds);
TW_PLATFORM_API DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD timeoutMillis,
                                                  DWORD wakeMask, DWORD flags);
TW_PLATFORM_API DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMillis,
                                                DWORD wakeMask);
TW_PLATFORM_API DWORD GetQueueStatus(UINT flags);
TW_PLATFORM_API BOOL InSendMessage();
TW_PLATFORM_API DWORD InSendMessageEx(LPVOID reserved);
TW_PLATFORM_API BOOL ReplyMessage(LRESULT result);
TW_PLATFORM_API LONG GetMessageTime();
TW_PLATFORM_API DWORD GetMessagePos();
// The extra value of the last message taken from the queue. Input here is injected or comes
// from the X server, and neither carries one: always 0.
TW_PLATFORM_API LPARAM GetMessageExtraInfo();
TW_PLATFORM_API UINT RegisterWindowMessageW(LPCWSTR name);

// --- timers ---
TW_PLATFORM_API UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMillis, TIMERPROC proc);
TW_PLATFORM_API BOOL KillTimer(HWND hwnd, UINT_PTR id);

// --- hooks ---
TW_PLATFORM_API HHOOK SetWindowsHookExW(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId);
TW_PLATFORM_API BOOL UnhookWindowsHookEx(HHOOK hook);
TW_PLATFORM_API LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
// The focus, active and capture windows of a thread of any of the user's processes (0: the
// foreground window's thread).
TW_PLATFORM_API BOOL GetGUIThreadInfo(DWORD threadId, GUITHREADINFO* info);

// --- the window tree ---
TW_PLATFORM_API HWND GetDesktopWindow();
TW_PLATFORM_API HWND GetParent(HWND hwnd);
TW_PLATFORM_API HWND SetParent(HWND child, HWND newParent);
TW_PLATFORM_API HWND GetAncestor(HWND hwnd, UINT flags);
TW_PLATFORM_API HWND GetWindow(HWND hwnd, UINT cmd);
TW_PLATFORM_API BOOL IsChild(HWND parent, HWND hwnd);
TW_PLATFORM_API BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);
TW_PLATFORM_API BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
TW_PLATFORM_API BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam);
TW_PLATFORM_API HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
TW_PLATFORM_API HWND FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName);
TW_PLATFORM_API DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId);
TW_PLATFORM_API int GetWindowTextW(HWND hwnd, LPWSTR buffer, int capacity);
TW_PLATFORM_API int GetWindowTextLengthW(HWND hwnd);
TW_PLATFORM_API BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);

// --- position, size and state ---
TW_PLATFORM_API BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
TW_PLATFORM_API BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
TW_PLATFORM_API BOOL GetWindowRect(HWND hwnd, LPRECT rect);
TW_PLATFORM_API BOOL GetClientRect(HWND hwnd, LPRECT rect);
TW_PLATFORM_API BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);
TW_PLATFORM_API BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement);
TW_PLATFORM_API BOOL ShowWindow(HWND hwnd, int cmd);
TW_PLATFORM_API BOOL IsWindowVisible(HWND hwnd);
TW_PLATFORM_API BOOL IsIconic(HWND hwnd);
TW_PLATFORM_API BOOL IsZoomed(HWND hwnd);
TW_PLATFORM_API BOOL EnableWindow(HWND hwnd, BOOL enable);
TW_PLATFORM_API BOOL IsWindowEnabled(HWND hwnd);
TW_PLATFORM_API BOOL ClientToScreen(HWND hwnd, LPPOINT point);
TW_PLATFORM_API BOOL ScreenToClient(HWND hwnd, LPPOINT point);
TW_PLATFORM_API int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
TW_PLATFORM_API HWND WindowFromPoint(POINT point);
TW_PLATFORM_API BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
TW_PLATFORM_API BOOL UpdateWindow(HWND hwnd);
TW_PLATFORM_API HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
TW_PLATFORM_API BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);

// --- focus, activation and input state ---
TW_PLATFORM_API HWND SetFocus(HWND hwnd);
TW_PLATFORM_API HWND GetFocus();
TW_PLATFORM_API HWND SetActiveWindow(HWND hwnd);
TW_PLATFORM_API HWND GetActiveWindow();
TW_PLATFORM_API BOOL SetForegroundWindow(HWND hwnd);
TW_PLATFORM_API HWND GetForegroundWindow();
// The foreground lock of the user's processes: while one process holds it (LSFW_LOCK), the
// SetForegroundWindow of every other process answers FALSE. LSFW_LOCK while another process
// holds it, and LSFW_UNLOCK of another's lock, answer FALSE with ERROR_ACCESS_DENIED. A
// process's lock ends with LSFW_UNLOCK or with the process.
#define LSFW_LOCK 1
#define LSFW_UNLOCK 2
TW_PLATFORM_API BOOL LockSetForegroundWindow(UINT lockCode);
TW_PLATFORM_API HWND SetCapture(HWND hwnd);
TW_PLATFORM_API BOOL ReleaseCapture();
TW_PLATFORM_API HWND GetCapture();
TW_PLATFORM_API BOOL AttachThreadInput(DWORD attach, DWORD attachTo, BOOL doAttach);
// The keys and buttons as of the last input message the calling thread took from its queue
// (GetKeyState, GetKeyboardState: 256 bytes, down 0x80 and toggle 0x01), which SetKeyboardState
// replaces; as the display reports them now (GetAsyncKeyState).
TW_PLATFORM_API SHORT GetKeyState(int virtualKey);
TW_PLATFORM_API BOOL GetKeyboardState(LPBYTE keys);
TW_PLATFORM_API BOOL SetKeyboardState(LPBYTE keys);
TW_PLATFORM_API SHORT GetAsyncKeyState(int virtualKey);
TW_PLATFORM_API BOOL GetCursorPos(LPPOINT point);
// The way the pointer went: up to 64 of the last positions read (screen coordinates, with their
// times), newest first from the newest one equal to `point` (its x and y, and its time unless 0).
// The display keeps only the last of several moves a thread has not taken, so a thread that
// follows a drag asks here for the points between. -1 with ERROR_POINT_NOT_FOUND when no kept
// position equals `point`, with ERROR_INVALID_PARAMETER for a wrong size, count or resolution.
struct MOUSEMOVEPOINT {
  int x;
  int y;
  DWORD time;
  ULONG_PTR dwExtraInfo;
};
using LPMOUSEMOVEPOINT = MOUSEMOVEPOINT*;
#define GMMP_USE_DISPLAY_POINTS 1
#define GMMP_USE_HIGH_RESOLUTION_POINTS 2
TW_PLATFORM_API int GetMouseMovePointsEx(UINT size, LPMOUSEMOVEPOINT point, LPMOUSEMOVEPOINT points, int count,
                                         DWORD resolution);
// Captures the pointer and follows it until the left button comes up, Escape is pressed or the
// pointer leaves the 4 x 4 drag rectangle around `point` (screen coordinates); TRUE only for the
// last. The pointer's and keyboard's messages meanwhile are eaten, the others stay queued.
TW_PLATFORM_API BOOL DragDetect(HWND hwnd, POINT point);
TW_PLATFORM_API UINT GetDoubleClickTime();

// --- monitors and system settings ---
TW_PLATFORM_API HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
TW_PLATFORM_API HMONITOR MonitorFromPoint(POINT point, DWORD flags);
TW_PLATFORM_API BOOL GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info);
TW_PLATFORM_API int GetSystemMetrics(int index);
TW_PLATFORM_API BOOL SystemParametersInfoW(UINT action, UINT uiParam, PVOID pvParam, UINT winIni);

// --- message boxes and dialogs ---
TW_PLATFORM_API int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
TW_PLATFORM_API int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
TW_PLATFORM_API int MessageBoxIndirectW(const MSGBOXPARAMSW* params);
TW_PLATFORM_API INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner,
                                                DLGPROC proc, LPARAM initParam);
TW_PLATFORM_API HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner,
                                               DLGPROC proc, LPARAM initParam);
TW_PLATFORM_API BOOL EndDialog(HWND dialog, INT_PTR result);
TW_PLATFORM_API HWND GetDlgItem(HWND dialog, int id);
TW_PLATFORM_API int GetDlgCtrlID(HWND hwnd);
TW_PLATFORM_API HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
TW_PLATFORM_API BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
TW_PLATFORM_API UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int capacity);
TW_PLATFORM_API BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
TW_PLATFORM_API UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
TW_PLATFORM_API BOOL CheckDlgButton(HWND dialog, int id, UINT check);
TW_PLATFORM_API UINT IsDlgButtonChecked(HWND dialog, int id);
TW_PLATFORM_API LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
TW_PLATFORM_API BOOL IsDialogMessageW(HWND dialog, LPMSG msg);

#define ERROR_TLW_WITH_WSCHILD 1406L
#define ERROR_INVALID_HOOK_HANDLE 1404L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_CLASS_HAS_WINDOWS 1412L
#define ERROR_INVALID_THREAD_ID 1444L
#define ERROR_INVALID_INDEX 1413L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_WINDOW_OF_OTHER_THREAD 1408L
#define ERROR_INVALID_MSGBOX_STYLE 1438L
#define ERROR_CONTROL_ID_NOT_FOUND 1421L

#include <functional>
#include <string>
#include <vector>

namespace tw {

// What a modal box (message box or modal dialog) shows, for the controls of platform/testing.
struct ModalBoxInfo {
  HWND box;
  bool isDialog;
  std::u16string caption;
  std::u16string text;
  UINT style;
  std::vector<int> buttons;  // control ids, left to right
  int defaultButton;         // the control the box presses when nobody presses anything
  ULONG_PTR icon;            // a message box's icon resource (integer id or name), 0 for none
  DWORD languageId;          // the language a message box was asked for
};
// Called on the box's thread once the box is shown and active; it may post WM_COMMAND, change
// controls or leave the box open. Without one, a box prints its caption and text on standard
// error and takes its default button, so nothing blocks without a display.
using ModalBoxScript = std::function<void(const ModalBoxInfo&)>;
TW_PLATFORM_API void SetModalBoxScript(ModalBoxScript script);

// Input as the display backend (or a test) delivers it: goes to the capture or focus window's
// thread through the mouse and keyboard hooks and updates the key state now; the calling
// thread's GetKeyState follows at once too, so that a test may press a modifier and call code
// directly.
TW_PLATFORM_API void InjectKey(UINT virtualKey, bool down);
TW_PLATFORM_API void InjectMouse(UINT message, POINT screenPoint, WPARAM keys, short wheelDelta);

}  // namespace tw

// --- the clipboard (within the process) ---
// Data handles pass to the clipboard as they are; it keeps them until emptied and does not
// look inside, so any HGLOBAL-style handle works.
#define ERROR_CLIPBOARD_NOT_OPEN 1418L
#define CF_BITMAP 2
#define CF_DIB 8
#define CF_HDROP 15
#define CF_LOCALE 16
TW_PLATFORM_API BOOL OpenClipboard(HWND owner);
TW_PLATFORM_API BOOL CloseClipboard();
TW_PLATFORM_API BOOL EmptyClipboard();
TW_PLATFORM_API HANDLE SetClipboardData(UINT format, HANDLE data);
TW_PLATFORM_API HANDLE GetClipboardData(UINT format);
TW_PLATFORM_API BOOL IsClipboardFormatAvailable(UINT format);
TW_PLATFORM_API UINT RegisterClipboardFormatW(LPCWSTR name);
TW_PLATFORM_API UINT EnumClipboardFormats(UINT format);
TW_PLATFORM_API int CountClipboardFormats();
TW_PLATFORM_API HWND GetClipboardOwner();
TW_PLATFORM_API HWND SetClipboardViewer(HWND viewer);
TW_PLATFORM_API BOOL ChangeClipboardChain(HWND remove, HWND next);
TW_PLATFORM_API BOOL AddClipboardFormatListener(HWND hwnd);
TW_PLATFORM_API BOOL RemoveClipboardFormatListener(HWND hwnd);

// --- layered windows ---
// Headless, a layered window's contents are the last bitmap given to UpdateLayeredWindow,
// recorded with its blend; the window moves and resizes to the given position and size.
// The window must have WS_EX_LAYERED (ERROR_INVALID_PARAMETER otherwise).
#define ULW_COLORKEY 0x00000001
#define ULW_ALPHA 0x00000002
#define ULW_OPAQUE 0x00000004
struct BLENDFUNCTION;
TW_PLATFORM_API BOOL UpdateLayeredWindow(HWND hwnd, HDC destination, POINT* position, SIZE* size, HDC source,
                                         POINT* sourcePoint, COLORREF colorKey, BLENDFUNCTION* blend, DWORD flags);

namespace tw {
// What UpdateLayeredWindow last recorded for a window: its pixels (32-bit, top-down, as the
// source bitmap held them), size, colour key, blend and flags.
struct LayeredWindowContents {
  std::vector<std::uint32_t> pixels;
  SIZE size{};
  COLORREF colorKey = 0;
  BYTE blendOp = 0, blendFlags = 0, constantAlpha = 0, alphaFormat = 0;
  DWORD flags = 0;
};
// False when the window was never updated as a layered window.
TW_PLATFORM_API bool GetLayeredWindowContents(HWND hwnd, LayeredWindowContents* contents);
}  // namespace tw

// The parts of the user area that stand in their own headers.
#include "platform/user/owner_draw.h"
#include "platform/user/edit_listbox.h"
#include "platform/user/nonclient.h"
#if __has_include("platform/user/menu.h")
#include "platform/user/menu.h"
#include "platform/user/keyboard_layout.h"
#include "platform/user/synthetic_input.h"
#endif
#if __has_include("platform/user/window_extras.h")
#include "platform/user/window_extras.h"
#endif
#include "platform/user/display.h"
