// The header control: a row of column headings above a list, each a text and a width. A press
// near the right edge of a heading drags that edge (the column's width), a double click there
// asks the parent to size the column, and a click on a heading is told as one. The parent hears
// HDN_BEGINTRACKW (a non-zero answer refuses the drag), HDN_TRACKW and HDN_ITEMCHANGEDW while the
// edge moves, HDN_ENDTRACKW at its release, HDN_DIVIDERDBLCLICKW and HDN_ITEMCLICKW. A list view
// in its report view keeps one as its child and takes its column widths from it.
#pragma once

#include "platform/commctrl/common.h"

#define WC_HEADERW u"SysHeader32"

#define HDI_WIDTH 0x0001
#define HDI_TEXT 0x0002
#define HDI_FORMAT 0x0004
#define HDI_LPARAM 0x0008

#define HDF_LEFT 0x0000

struct HDITEMW {
  UINT mask;
  int cxy;
  LPWSTR pszText;
  HBITMAP hbm;
  int cchTextMax;
  int fmt;
  LPARAM lParam;
  int iImage;
  int iOrder;
  UINT type;
  void* pvFilter;
  UINT state;
};
using LPHDITEMW = HDITEMW*;

#define HDM_FIRST 0x1200
#define HDM_GETITEMCOUNT (HDM_FIRST + 0)
#define HDM_DELETEITEM (HDM_FIRST + 2)
#define HDM_GETITEMRECT (HDM_FIRST + 7)
#define HDM_INSERTITEMW (HDM_FIRST + 10)
#define HDM_GETITEMW (HDM_FIRST + 11)
#define HDM_SETITEMW (HDM_FIRST + 12)

#define HDN_FIRST (0U - 300U)
#define HDN_ITEMCHANGEDW (HDN_FIRST - 21)
#define HDN_ITEMCLICKW (HDN_FIRST - 22)
#define HDN_DIVIDERDBLCLICKW (HDN_FIRST - 25)
#define HDN_BEGINTRACKW (HDN_FIRST - 26)
#define HDN_ENDTRACKW (HDN_FIRST - 27)
#define HDN_TRACKW (HDN_FIRST - 28)

struct NMHEADERW {
  NMHDR hdr;
  int iItem;
  int iButton;
  HDITEMW* pitem;
};

// The list view's header control (report view), null for other views.
#define LVM_GETHEADER (0x1000 + 31)
