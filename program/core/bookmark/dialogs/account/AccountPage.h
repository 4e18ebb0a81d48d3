// What the child pages of the account dialogs share: the page template's header, the page made
// hidden inside its dialog at a given place, and the page's colour rule (the theme's panel as a
// pattern brush, else the button face). A page's object lives with the dialog that hosts it;
// its window goes with that dialog's window. UI thread.
#pragma once

#include "DialogFrame.h"
#include "DialogHost.h"

namespace bookmark_dialogs {

// DS_CONTROL: the page takes part in its dialog's keyboard navigation.
inline constexpr DWORD kAccountPageStyle = WS_CHILD | DS_CONTROL | DS_SETFONT;

// Places a page made hidden in `parent`: its top left corner `top` pixels below the parent's
// client top, centred across it. Answers the page.
HWND PlaceAccountPage(HWND page, HWND parent, int top);

// Creates the page hidden in `parent` through the dialog host and places it.
template <typename Page>
HWND CreateAccountPage(WTL::CMemDlgTemplate& t, HWND parent, int top, Page* page) {
  return PlaceAccountPage(DialogHost::Create(t, parent, page), parent, top);
}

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

}  // namespace bookmark_dialogs
