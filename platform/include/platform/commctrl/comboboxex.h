// The extended combo box ("ComboBoxEx32"): a combo box whose items carry an image of an image
// list beside their text, an indent and a value of the caller's. It holds a child "ComboBox"
// (CBEM_GETCOMBOCONTROL) that shows the selected item and takes the keys; its notifications
// reach the extended box's parent as the extended box's own.
#pragma once

#include "platform/commctrl/common.h"

#define WC_COMBOBOXEXW u"ComboBoxEx32"

#define CBEIF_TEXT 0x00000001
#define CBEIF_IMAGE 0x00000002
#define CBEIF_SELECTEDIMAGE 0x00000004
#define CBEIF_OVERLAY 0x00000008
#define CBEIF_INDENT 0x00000010
#define CBEIF_LPARAM 0x00000020

struct COMBOBOXEXITEMW {
  UINT mask;
  INT_PTR iItem;  // -1 at insertion: after the last item
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int iOverlay;
  int iIndent;  // in steps of 10 pixels
  LPARAM lParam;
};
using PCOMBOBOXEXITEMW = COMBOBOXEXITEMW*;

#define CBEM_SETIMAGELIST (WM_USER + 2)
#define CBEM_GETIMAGELIST (WM_USER + 3)
#define CBEM_DELETEITEM CB_DELETESTRING
#define CBEM_GETCOMBOCONTROL (WM_USER + 6)
#define CBEM_INSERTITEMW (WM_USER + 11)
#define CBEM_SETITEMW (WM_USER + 12)
#define CBEM_GETITEMW (WM_USER + 13)
