// The messages, styles and notification codes of the system's "Edit" and "ListBox" classes
// beyond the basic ones in user.h: selection, the clipboard commands, undo, the list's hit test,
// item geometry and keyboard handling, and the dialog codes the controls answer.
#pragma once

#include "platform/user.h"

// --- edit ---
#define EM_REPLACESEL 0x00C2
#define EM_CANUNDO 0x00C6
#define EM_UNDO 0x00C7
#define EM_EMPTYUNDOBUFFER 0x00CD
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501

// --- list box ---
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_WANTKEYBOARDINPUT 0x0400L
#define LBS_DISABLENOSCROLL 0x1000L
#define LB_ERRSPACE (-2)
#define LB_GETTOPINDEX 0x018E
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMRECT 0x0198
#define LB_SETITEMHEIGHT 0x01A0
#define LB_GETITEMHEIGHT 0x01A1
#define LB_ITEMFROMPOINT 0x01A9
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5
// Sent to the parent of a list box with LBS_WANTKEYBOARDINPUT for each key press:
// MAKEWPARAM(key, caret index), the list box. The answer -1 asks for the list's own handling,
// -2 says the key was handled, an index moves the selection there.
#define WM_VKEYTOITEM 0x002E

// --- edit styles and messages beyond the basic set ---
#define ES_PASSWORD 0x0020L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NUMBER 0x2000L
#define EM_SETPASSWORDCHAR 0x00CC
#define EM_GETPASSWORDCHAR 0x00D2
#define ES_AUTOVSCROLL 0x0040L
#define ES_WANTRETURN 0x1000L
#define EM_SCROLLCARET 0x00B7
// The hint and balloon messages of the common-controls edit: accepted, with no drawing here.
#define EM_SETCUEBANNER 0x1501
#define EM_SHOWBALLOONTIP 0x1503
#define EM_HIDEBALLOONTIP 0x1504
struct EDITBALLOONTIP {
  DWORD cbStruct;
  LPCWSTR pszTitle;
  LPCWSTR pszText;
  INT ttiIcon;  // TTI_NONE, TTI_INFO, TTI_WARNING, TTI_ERROR
};

// --- the dialog's default push button ---
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

// --- dialog codes (WM_GETDLGCODE) ---
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_WANTCHARS 0x0080
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_BUTTON 0x2000

// --- keys the controls handle ---
#ifndef VK_PRIOR
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#endif
#ifndef VK_F4
#define VK_F4 0x73
#endif
