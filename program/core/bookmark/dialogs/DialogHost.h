// How the bookmark and account dialogs built from in-memory templates meet the dialog manager:
// the dialog object given when the dialog is made is kept in the window's user data, its
// OnInitDialog(window) answers WM_INITDIALOG and its Handle(message, wParam, lParam) every later
// message (messages before WM_INITDIALOG get the default handling). A dialog names DialogHost
// its friend. UI thread; the object is borrowed and must outlive its window.
#pragma once

#include "platform/atl/dialog.h"
#include "platform/user.h"

namespace bookmark_dialogs {

struct DialogHost {
  // The modal run over `owner`; the id the dialog ended with.
  template <typename Dialog>
  static INT_PTR RunModal(WTL::CMemDlgTemplate& t, HWND owner, Dialog* dialog) {
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), t.GetTemplatePtr(), owner, &Procedure<Dialog>,
                                   reinterpret_cast<LPARAM>(dialog));
  }
  // A modeless dialog, a page inside `parent`; null when it could not be made.
  template <typename Dialog>
  static HWND Create(WTL::CMemDlgTemplate& t, HWND parent, Dialog* dialog) {
    return CreateDialogIndirectParamW(GetModuleHandleW(nullptr), t.GetTemplatePtr(), parent, &Procedure<Dialog>,
                                      reinterpret_cast<LPARAM>(dialog));
  }

 private:
  template <typename Dialog>
  static INT_PTR Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
      SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
      return reinterpret_cast<Dialog*>(lParam)->OnInitDialog(window);
    }
    auto* dialog = reinterpret_cast<Dialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return dialog ? dialog->Handle(message, wParam, lParam) : FALSE;
  }
};

// Moves the window, keeping its size, to the middle of `over`, or of the screen's work area
// when there is no such window.
void CentreWindowOver(HWND window, HWND over);

}  // namespace bookmark_dialogs
