// The field window's mouse: hovering and clicking its rows and its clear button, the double
// click that selects a word, and the word-wise caret moves of Ctrl+Left and Ctrl+Right.
#include "PortalFieldWindow.h"

#include "WordRuns.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ThreadHooks.h"
#include "core_library/WindowHelpers.h"

namespace portal_field {
namespace {

// Rows and buttons are measured in unscaled lengths passed through here, so hit areas follow the
// same DPI scaling as the painting.
int Scaled(int length) { return ScaleByDpi(length); }
bool ShiftDown() { return GetKeyState(VK_SHIFT) < 0; }

// The fixed end of a selection that Ctrl+Shift+Left/Right extends; one for every field of the
// process, as only one field is edited at a time.
DWORD g_selectionAnchor = 0;

}  // namespace

void PortalFieldWindow::AddMouseHandlers() {
  AddMessageHandler(WM_MOUSEMOVE, [this](HWND, UINT, WPARAM, LPARAM lParam) {
    OnMouseMove(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    return LRESULT(0);
  });
  AddMessageHandler(WM_LBUTTONDOWN, [this](HWND, UINT, WPARAM, LPARAM lParam) {
    OnButtonDown(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    return LRESULT(0);
  });
  AddMessageHandler(WM_LBUTTONUP, [this](HWND, UINT, WPARAM, LPARAM lParam) {
    OnButtonUp(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    return LRESULT(0);
  });
  // Only the clear button's highlight is dropped; a row picked by hovering stays selected after
  // the pointer has left.
  AddMessageHandler(WM_MOUSELEAVE, [this](HWND window, UINT, WPARAM, LPARAM) {
    clearHover_ = false;
    InvalidateRect(window, nullptr, FALSE);
    return LRESULT(0);
  });
  AddMessageHandler(kPasteAndGo, [this](HWND, UINT, WPARAM, LPARAM) {
    OnExecute();
    return LRESULT(0);
  });
  // Hover tracking runs only after a message with wParam 1. The pointer's place is noted at that
  // moment, so that OnMouseMove ignores a pointer that has not moved since and does not pick the
  // row it happens to rest on.
  AddMessageHandler(kEditMenu, [this](HWND window, UINT, WPARAM closed, LPARAM) {
    hoverTracking_ = closed == 1;
    if (hoverTracking_) {
      GetCursorPos(&lastMouse_);
      ScreenToClient(window, &lastMouse_);
    }
    return LRESULT(0);
  });
}

// Both ends are 0 when there is no edit control. EM_GETSEL reports the lower end first whichever
// way the selection was made, which is why MoveCaretByWord keeps its own anchor.
std::u16string PortalFieldWindow::EditSelection(DWORD* start, DWORD* end) const {
  *start = *end = 0;
  if (edit_) SendMessageW(edit_, EM_GETSEL, WPARAM(start), LPARAM(end));
  return EditText();
}

// The end that is not the anchor moves. With the anchor at 4 and 4 to 8 selected, a step right to
// 12 selects 4 to 12, while a step left to 0 passes the anchor and selects 0 to 4. An empty
// selection sets the anchor anew; if the start differs from the anchor, the start is the end that
// moves.
bool PortalFieldWindow::MoveCaretByWord(WPARAM key) {
  DWORD start = 0, end = 0;
  const std::u16string text = EditSelection(&start, &end);
  if (start == end) g_selectionAnchor = start;
  const DWORD active = start == g_selectionAnchor ? end : start;
  const DWORD moved =
      DWORD(key == VK_RIGHT ? NextWordStop(text, active) : PreviousWordStop(text, active));
  if (!ShiftDown())
    SendMessageW(edit_, EM_SETSEL, moved, moved);
  else if (start == g_selectionAnchor)
    SendMessageW(edit_, EM_SETSEL, g_selectionAnchor, moved);
  else
    SendMessageW(edit_, EM_SETSEL, moved, end);
  SendMessageW(edit_, EM_SCROLLCARET, 0, 0);
  if (editBox_) editBox_->Refresh();
  return true;
}

// The edit control expects the point in its own client coordinates and answers with the character
// index in the low word.
std::pair<std::size_t, std::size_t> PortalFieldWindow::RunUnder(POINT screen) const {
  POINT point = screen;
  ScreenToClient(edit_, &point);
  const LRESULT found = SendMessageW(edit_, kCharFromPos, 0, MAKELPARAM(point.x, point.y));
  return RunAround(EditText(), std::size_t(LOWORD(found)));
}

// True is returned only for the clicks turned into a selection here. The tick difference is
// unsigned, so it stays right when the tick count wraps around.
bool PortalFieldWindow::OnMouseHook(UINT message, POINT screen) {
  if (!Window() || IsPopupMenuOpen()) return false;
  const bool soonAfterDoubleClick = lastDoubleClick_ != 0 && GetTickCount() - lastDoubleClick_ <= GetDoubleClickTime();
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN: {
      if (soonAfterDoubleClick) {  // the third click of a triple click selects everything
        SendMessageW(edit_, EM_SETSEL, 0, -1);
        return true;
      }
      // Comparing root windows makes a click on a child of the field or the panel count as inside;
      // any other press hides the field.
      HWND root = GetAncestor(WindowFromPoint(screen), GA_ROOT);
      if (root != Window() && root != panel_->Window()) Hide();
      return false;
    }
    case WM_LBUTTONDBLCLK: {
      if (soonAfterDoubleClick) {
        SendMessageW(edit_, EM_SETSEL, 0, -1);
      } else {
        wordDrag_ = true;
        // The first word's bounds are kept, as the drag that follows must not shrink the selection
        // below them.
        std::tie(wordStart_, wordEnd_) = RunUnder(screen);
        SendMessageW(edit_, EM_SETSEL, wordStart_, wordEnd_);
      }
      // GetTickCount can be 0, which here means that no double click has happened, so at least 1
      // is stored.
      lastDoubleClick_ = std::max<DWORD>(GetTickCount(), 1);
      if (editBox_) editBox_->Refresh();
      return true;
    }
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
      if (wordDrag_) {
        const auto run = RunUnder(screen);
        // The selection spans the first word and the one under the pointer. From a first word at 4
        // to 8, a pointer over 12 to 15 gives 4 to 15, and one over 0 to 3 gives 0 to 8.
        SendMessageW(edit_, EM_SETSEL, std::min(run.first, wordStart_), std::max(run.second, wordEnd_));
        if (editBox_) editBox_->Refresh();
      }
      return false;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
      wordDrag_ = false;
      return false;
    default:
      return false;
  }
}

RECT PortalFieldWindow::ClearButton() const {
  return RECT{fieldFrame_.right - Scaled(24), fieldFrame_.top, fieldFrame_.right, fieldFrame_.bottom};
}

// The geometry repeats that of Paint and PaintIdleView and must change with them. At 100% scaling
// with a text height of 14, rows are 20 high and suggestions begin at 111, so y = 135 is the
// second one. Points above the first row are refused before the division, which would round them
// up to row 0. The idle view yields an index into recentSearches_, or -1.
int PortalFieldWindow::RowAt(POINT point) const {
  RECT client{};
  GetClientRect(Window(), &client);
  const int rowHeight = textHeight_ + Scaled(6);
  if (idleView_) {
    const int top = Scaled(54) + Scaled(11);
    if (point.x < client.left + Scaled(1) || point.x >= client.right - Scaled(1) || point.y < top) return -1;
    const int index = (point.y - top) / rowHeight;
    return index < int(recentSearches_.size()) ? index : -1;
  }
  const RECT search = SearchRow(client);
  if (PtInRect(&search, point)) return kSearchRow;
  const int top = Scaled(54) + Scaled(57);
  if (point.x < client.left + Scaled(1) || point.x >= client.right - Scaled(1) - Scaled(6) || point.y < top) return kNoRow;
  const int index = (point.y - top) / rowHeight;
  return index < int(suggestions_.size()) ? kFirstSuggestionRow + index : kNoRow;
}

// Redrawing is off while both selections are cleared, then everything is repainted once.
// ResetSelection repaints nothing itself, so the children must be included.
void PortalFieldWindow::ResetServiceSelection() {
  SendMessageW(Window(), WM_SETREDRAW, FALSE, 0);
  services_->ResetSelection();
  panel_->ClearSelection();
  service_ = services_->GetSelectedEntry();
  SendMessageW(Window(), WM_SETREDRAW, TRUE, 0);
  RedrawWindow(Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_NOERASE | RDW_ALLCHILDREN);
}

// A non-empty typedText_ means that text_ holds a suggestion. It is saved only on the first move
// onto one: typing "ab" and passing over "abc" and "abd" still brings back "ab" on the search row.
void PortalFieldWindow::SelectRow(int row) {
  cursor_ = row;
  if (row >= kFirstSuggestionRow) {
    if (typedText_.empty()) typedText_ = text_;
    text_ = suggestions_[std::size_t(row - kFirstSuggestionRow)];
    SetEditText(text_);
  } else if (!typedText_.empty()) {
    text_ = typedText_;
    typedText_.clear();
    SetEditText(text_);
  }
}

void PortalFieldWindow::OnMouseMove(POINT point) {
  // Windows also sends WM_MOUSEMOVE when the pointer has not moved, for instance after a window
  // beneath it changes; these must not override a keyboard choice.
  if (!hoverTracking_ || (point.x == lastMouse_.x && point.y == lastMouse_.y)) return;
  lastMouse_ = point;
  RECT hover = ClearButton();
  hover.right = hover.left + Scaled(16);
  hover.top = (fieldFrame_.top + fieldFrame_.bottom) / 2 - Scaled(8);
  hover.bottom = hover.top + Scaled(16);
  if (bool over = PtInRect(&hover, point) != FALSE; over != clearHover_) {
    clearHover_ = over;
    InvalidateRect(Window(), nullptr, FALSE);
    return;
  }
  const int row = RowAt(point);
  if (idleView_) {
    if (row == recentCursor_) return;
    recentCursor_ = row;
    // Hovering changes only the edit control's text; text_ receives the recent search in
    // OnButtonDown.
    SetEditText(row < 0 ? std::u16string() : recentSearches_[std::size_t(row)]);
    ResetServiceSelection();
    return;
  }
  if (row == kNoRow) {
    if (typedText_.empty()) return;
    text_ = typedText_;
    typedText_.clear();
    SetEditText(text_);
    return;
  }
  if (row != cursor_) {
    SelectRow(row);
    ResetServiceSelection();
  } else if (service_.kind != SearchServiceEntry::kNone) {
    // Moving within the current row gives up a service chosen earlier, though the row stays the
    // same.
    ResetServiceSelection();
  }
}

void PortalFieldWindow::OnButtonDown(POINT point) {
  const RECT clear = ClearButton();
  if (PtInRect(&clear, point) && (mode == 1 || !text_.empty())) return PressClearButton();
  const int row = RowAt(point);
  if (idleView_) {
    if (row < 0) return;
    text_ = recentSearches_[std::size_t(row)];
    SetEditText(text_);
  } else if (row >= kFirstSuggestionRow) {
    SelectRow(row);
  } else if (row != kSearchRow) {
    return;
  }
  Execute();
  Hide();
}

// Outside mode 1 the field returns to the idle view. The view flag and the recent searches are set
// before Layout, which computes the window's height from them.
void PortalFieldWindow::PressClearButton() {
  if (mode == 1) {  // the badge's button acts on release
    SetCapture(Window());
    InvalidateRect(Window(), nullptr, FALSE);
    return;
  }
  SetEditText(u"");
  text_.clear();
  typedText_.clear();
  idleView_ = true;
  FillRecentSearches();
  recentCursor_ = -1;
  if (mode == 2) {
    mode = 0;
    // The edit control stays hidden until the enlarged window has been laid out and painted.
    ShowWindow(edit_, SW_HIDE);
    Layout();
    if (backdrop_) ShowWindow(backdrop_->Window(), SW_SHOWNA);
    UpdateWindow(Window());
    ShowWindow(edit_, SW_SHOWNA);
  }
  ::SetFocus(edit_);
  // By this call the backdrop has been shown, and SetFieldRegion consults its state.
  Layout();
  InvalidateRect(Window(), nullptr, TRUE);
}

void PortalFieldWindow::OnButtonUp(POINT point) {
  // Capture is read before it is released, as it proves that the press began on the badge's
  // button. Releasing elsewhere cancels the press.
  const bool captured = GetCapture() == Window();
  if (captured) ReleaseCapture();
  const RECT clear = ClearButton();
  if (captured && mode == 1 && PtInRect(&clear, point)) return Hide();
  InvalidateRect(Window(), nullptr, FALSE);
}

}  // namespace portal_field
