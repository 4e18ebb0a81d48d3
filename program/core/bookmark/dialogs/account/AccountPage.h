// What the child pages of the account dialogs share: the page template's header, the page made
// hidden inside its dialog at a given place, and the page's colour rule (the theme's panel as a
// pattern brush, else the button face). A page's object lives with the dialog that hosts it;
// its window goes with that dialog's window. UI thread.
#pragma once

#include "DialogFrame.h"

namespace bookmark_dialogs {

// DS_CONTROL: the page takes part in its dialog's keyboard navigation.
inline constexpr DWORD kAccountPageStyle = WS_CHILD | 0x0400L | DS_SETFONT;

// Creates the page hidden in `parent`, its top left corner at `top` pixels below the parent's
// client top and centred across it. `self` reaches the procedure as WM_INITDIALOG's value.
HWND CreateAccountPage(WTL::CMemDlgTemplate& t, HWND parent, int top, DLGPROC procedure, void* self);

class PageBrush {
 public:
  PageBrush() = default;
  ~PageBrush();
  PageBrush(const PageBrush&) = delete;
  PageBrush& operator=(const PageBrush&) = delete;

  // The theme's panel in a 1 x 1 px pattern, made once; null without a theme.
  HBRUSH Panel(const DialogFrame& frame);
  // The control-colour answer of the pattern-brush rule.
  INT_PTR Answer(const DialogFrame& frame, HDC dc);

 private:
  HBITMAP bitmap_ = nullptr;
  HBRUSH brush_ = nullptr;
};

// The page procedure's common start: keeps `self` on WM_INITDIALOG and answers the object.
template <typename Page>
Page* PageObject(HWND window, UINT message, LPARAM lParam) {
  if (message == WM_INITDIALOG) SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
  return reinterpret_cast<Page*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace bookmark_dialogs
