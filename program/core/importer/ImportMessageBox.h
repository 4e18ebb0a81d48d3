// The two-button question an importer asks during an import ("import and restart", "retry"):
// a small modal dialog with the message and an OK and a Cancel button, each widened to its
// text. Runs on the UI thread, owned by the progress window.
#pragma once

#include <string>

#include "platform/atl/dialog.h"
#include "platform/user.h"

namespace importer {

// Centres the window over its owner, or over the work area without one.
void CentreOverOwner(HWND window, HWND owner);

class ImportMessageBox {
 public:
  std::u16string caption, message, okText, cancelText;

  // IDOK or IDCANCEL, whichever closed the box; -1 when it could not be made.
  INT_PTR Show(HWND owner);

 private:
  static INT_PTR DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void OnInitDialog(HWND dialog);

  HWND owner_ = nullptr;
  WTL::CMemDlgTemplate template_;
  bool built_ = false;
};

}  // namespace importer
