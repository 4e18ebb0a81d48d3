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
#define LBS_MULTIPLESEL 0x0008L
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_OWNERDRAWVARIABLE 0x0020L
#define LBS_HASSTRINGS 0x0040L
#define LBS_EXTENDEDSEL 0x0800L
#define LB_SETSEL 0x0185
#define LB_GETSEL 0x0187
#define LB_GETSELCOUNT 0x0190
#define LB_GETSELITEMS 0x0191
#define LB_SETCARETINDEX 0x019E
#define LB_GETCARETINDEX 0x019F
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

// --- the colours a control asks of its parent before it paints: wParam the control's DC, lParam
// the control; the answer is the background brush, with the DC's text and background colours set.
// WM_CTLCOLORSTATIC and WM_CTLCOLORBTN are in user.h.
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORDLG 0x0136

// --- scroll bar styles: of the scroll bar class only the size box is a control here, the box in
// a window's bottom right corner that sizes it by that corner ---
#define SBS_SIZEBOXBOTTOMRIGHTALIGN 0x0004L
#define SBS_SIZEBOX 0x0008L
#define SBS_SIZEGRIP 0x0010L

// --- static styles ---
#define SS_LEFT 0x0000L
#define SS_CENTER 0x0001L
#define SS_RIGHT 0x0002L
#define SS_BLACKRECT 0x0004L
#define SS_GRAYRECT 0x0005L
#define SS_WHITERECT 0x0006L
#define SS_BLACKFRAME 0x0007L
#define SS_GRAYFRAME 0x0008L
#define SS_WHITEFRAME 0x0009L
#define SS_ICON 0x0003L
#define SS_SIMPLE 0x000BL
#define SS_LEFTNOWORDWRAP 0x000CL
#define SS_ETCHEDHORZ 0x0010L
#define SS_ETCHEDVERT 0x0011L
#define SS_ETCHEDFRAME 0x0012L
#define SS_TYPEMASK 0x001FL
#define SS_NOPREFIX 0x0080L
#define SS_CENTERIMAGE 0x0200L
#define SS_ENDELLIPSIS 0x4000L
#define SS_NOTIFY 0x0100L
#define STN_CLICKED 0
#define STM_SETICON 0x0170
#define STM_GETICON 0x0171

// --- button styles beyond user.h's ---
#define BS_3STATE 0x0005L
#define BS_AUTO3STATE 0x0006L
#define BS_GROUPBOX 0x0007L
#define BS_LEFTTEXT 0x0020L
#define BST_INDETERMINATE 0x0002

// --- combo box styles ---
#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_OWNERDRAWFIXED 0x0010L
#define CBS_HASSTRINGS 0x0200L

// --- edit styles and messages beyond the basic set ---
#define ES_PASSWORD 0x0020L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NUMBER 0x2000L
#define EM_SETPASSWORDCHAR 0x00CC
#define EM_GETPASSWORDCHAR 0x00D2
#define ES_AUTOVSCROLL 0x0040L
#define ES_WANTRETURN 0x1000L
#define EM_SCROLLCARET 0x00B7
#define EM_GETLINECOUNT 0x00BA
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_NOHIDESEL 0x0100L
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
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_WANTCHARS 0x0080
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_BUTTON 0x2000
#define DLGC_STATIC 0x0100

// --- keys the controls handle ---
#ifndef VK_PRIOR
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#endif
#ifndef VK_F4
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#endif
