// Property sheets: a modal dialog of pages under tabs with OK, Cancel and Apply. Each page is a
// child dialog made from its template (PSP_DLGINDIRECT) only when it is first shown; its
// procedure gets the sheet's PSN_ notices through WM_NOTIFY (a PSHNOTIFY) and answers them with
// DWLP_MSGRESULT. PropertySheetW runs it modally (a modeless sheet is not made) and answers 1 after
// OK or Apply saved the pages that were made, 0 when nothing was saved and -1 when the sheet
// could not be made.
#pragma once

#include "platform/commctrl/common.h"
#include "platform/user/dialog_template.h"

using PFNPROPSHEETCALLBACK = int (*)(HWND, UINT, LPARAM);

#define PSP_DEFAULT 0x00000000
#define PSP_DLGINDIRECT 0x00000001
#define PSP_USETITLE 0x00000008

struct PROPSHEETPAGEW {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  union {
    LPCWSTR pszTemplate;
    LPCDLGTEMPLATEW pResource;
  };
  union {
    HICON hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszTitle;
  DLGPROC pfnDlgProc;
  LPARAM lParam;  // the page procedure's WM_INITDIALOG gets the sheet's copy of this record
};
using LPPROPSHEETPAGEW = PROPSHEETPAGEW*;
using LPCPROPSHEETPAGEW = const PROPSHEETPAGEW*;

#define PSH_DEFAULT 0x00000000
#define PSH_PROPSHEETPAGE 0x00000008
#define PSH_NOAPPLYNOW 0x00000080
#define PSH_USECALLBACK 0x00000100
#define PSH_NOCONTEXTHELP 0x02000000

struct PROPSHEETHEADERW {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;
  HINSTANCE hInstance;
  union {
    HICON hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszCaption;
  UINT nPages;
  union {
    UINT nStartPage;
    LPCWSTR pStartPage;
  };
  union {
    LPCPROPSHEETPAGEW ppsp;
    void* phpage;
  };
  PFNPROPSHEETCALLBACK pfnCallback;
};
using LPCPROPSHEETHEADERW = const PROPSHEETHEADERW*;

// The sheet callback's messages (PSH_USECALLBACK): PSCB_INITIALIZED once the sheet's window and
// its first page are made, before it shows.
#define PSCB_INITIALIZED 1

// The sheet's own controls.
#define IDC_TABCONTROL 0x3020
#define IDC_APPLY_BUTTON 0x3021
#define ID_APPLY_NOW IDC_APPLY_BUTTON

// The notices to a page, in PSHNOTIFY::hdr.code. PSN_SETACTIVE: the page is about to show
// (answer 0, or -1 to refuse); PSN_KILLACTIVE: it is about to be left or applied (TRUE keeps it);
// PSN_APPLY: save (PSNRET_INVALID keeps the sheet open on this page,
// PSNRET_INVALID_NOCHANGEPAGE on the current one); PSN_QUERYCANCEL: TRUE keeps the sheet open;
// PSN_RESET: the sheet is cancelled. PSHNOTIFY::lParam is TRUE in PSN_APPLY for OK.
#define PSN_FIRST (0U - 200U)
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSN_QUERYCANCEL (PSN_FIRST - 9)

#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2

struct PSHNOTIFY {
  NMHDR hdr;
  LPARAM lParam;
};
using LPPSHNOTIFY = PSHNOTIFY*;

// Messages to the sheet.
#define PSM_SETCURSEL (WM_USER + 101)        // wParam: the page's index
#define PSM_CHANGED (WM_USER + 104)          // wParam: the page; enables Apply
#define PSM_UNCHANGED (WM_USER + 109)        // wParam: the page
#define PSM_GETTABCONTROL (WM_USER + 116)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)
#define PSM_INDEXTOHWND (WM_USER + 130)      // null for a page not made yet

TW_PLATFORM_API INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header);
