// The "Edit" class: the text of the window record with a caret and selection, one level of
// undo, the clipboard commands, password characters, and caret placement by the mouse. The
// model lives in the window's state and, like the text, is touched only under UserLock(); the
// parent hears EN_UPDATE and EN_CHANGE once the lock is released. Runs on the thread that owns
// the window.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/stream.h"
#include "platform/gdi.h"
#include "platform/user/edit_listbox.h"
#include "platform/user/imm.h"
#include "user/controls/ControlState.h"
#include "user/controls/Controls.h"

namespace tw::user {
namespace {

// Caret and selection of an edit: the anchor stays where a selection began, the caret moves.
struct EditModel {
  std::size_t anchor = 0;
  std::size_t caret = 0;
  std::u16string undoText;
  std::size_t undoAnchor = 0, undoCaret = 0;
  bool canUndo = false;
  bool tracking = false;  // the left button went down in the edit and is held
  HFONT font = nullptr;
  bool passwordCharSet = false;  // EM_SETPASSWORDCHAR was sent; else the style decides
  char16_t passwordChar = 0;
  int scrollX = 0;  // how far a one-line edit's text is scrolled left, in pixels, to show the caret
  LPARAM imeStatus = 0;  // EIMES_* flags of EM_SETIMESTATUS
};

// Room between an edit's border and its text, as the system's edit leaves it.
constexpr int kTextMarginX = 2;
constexpr int kTextMarginY = 1;

// The character a password edit shows for each of its own; 0 for an edit that shows its text.
char16_t PasswordCharLocked(const Window& w, const EditModel& e) {
  if (e.passwordCharSet) return e.passwordChar;
  return (w.style & ES_PASSWORD) ? u'*' : 0;
}

EditModel& EditOfLocked(Window& w) { return ControlState<EditModel>::OfLocked(w); }

bool EditableLocked(const Window& w) { return AcceptsInputLocked(w) && !(w.style & ES_READONLY); }

void ClampLocked(const Window& w, EditModel& e) {
  e.anchor = std::min(e.anchor, w.text.size());
  e.caret = std::min(e.caret, w.text.size());
}

// Replaces the selection with the text, keeping what was there for one undo. Called with the
// lock held; the caller sends EN_UPDATE and EN_CHANGE once it is released.
void ReplaceSelectionLocked(Window& w, EditModel& e, const std::u16string& text, bool undoable) {
  ClampLocked(w, e);
  if (undoable) {
    e.undoText = w.text;
    e.undoAnchor = e.anchor;
    e.undoCaret = e.caret;
    e.canUndo = true;
  }
  const std::size_t from = std::min(e.anchor, e.caret), to = std::max(e.anchor, e.caret);
  w.text.replace(from, to - from, text);
  e.anchor = e.caret = from + text.size();
}

void NotifyEdited(HWND hwnd) {
  NotifyParent(hwnd, EN_UPDATE);
  NotifyParent(hwnd, EN_CHANGE);
}

std::u16string SelectedTextLocked(const Window& w, EditModel& e) {
  ClampLocked(w, e);
  const std::size_t from = std::min(e.anchor, e.caret), to = std::max(e.anchor, e.caret);
  return w.text.substr(from, to - from);
}

bool PutTextOnClipboard(HWND owner, const std::u16string& text) {
  if (!OpenClipboard(owner)) return false;
  EmptyClipboard();
  bool stored = false;
  if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(WCHAR))) {
    if (void* bytes = GlobalLock(block)) {
      std::memcpy(bytes, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
      GlobalUnlock(block);
      stored = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
    }
    if (!stored) GlobalFree(block);
  }
  CloseClipboard();
  return stored;
}

// The clipboard's text up to its end, its terminator or, for a one-line edit, its first line
// break; nothing when the clipboard holds no text.
std::u16string TextFromClipboard(HWND owner, bool multiline) {
  std::u16string text;
  if (!OpenClipboard(owner)) return text;
  if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
    const SIZE_T units = GlobalSize(block) / sizeof(WCHAR);
    if (const auto* chars = static_cast<const WCHAR*>(GlobalLock(block))) {
      for (SIZE_T i = 0; i < units && chars[i]; ++i) {
        if (!multiline && (chars[i] == u'\r' || chars[i] == u'\n')) break;
        text.push_back(chars[i]);
      }
      GlobalUnlock(block);
    }
  }
  CloseClipboard();
  return text;
}

// The character boundary nearest to a client x, measured with the edit's font; `x` counts from
// the start of the text as it is scrolled.
std::size_t EditPositionFromX(HWND hwnd, const std::u16string& text, HFONT font, int x) {
  HDC dc = GetDC(hwnd);
  if (!dc) return text.size();
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  std::size_t best = 0;
  int previousWidth = 0;
  for (std::size_t i = 1; i <= text.size(); ++i) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(i), &size);
    if (x < (previousWidth + size.cx) / 2) break;
    best = i;
    previousWidth = size.cx;
  }
  if (previous) SelectObject(dc, previous);
  ReleaseDC(hwnd, dc);
  return best;
}

// The width of the border a child edit draws itself (it has no non-client area here).
int BorderWidthLocked(const Window& w) {
  if (w.exStyle & WS_EX_CLIENTEDGE) return 2;
  return (w.style & WS_BORDER) ? 1 : 0;
}

int TextLeftLocked(const Window& w) { return BorderWidthLocked(w) + kTextMarginX; }

int TextWidth(HDC dc, const std::u16string& text, std::size_t from, std::size_t to) {
  if (to <= from) return 0;
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str() + from, static_cast<int>(to - from), &size);
  return size.cx;
}

// One line of an edit as shown: [from, to) of its text, the line break left out.
struct EditLine {
  std::size_t from, to;
};

// The lines of the text: one for a one-line edit; a multi-line one breaks at its line breaks and,
// without ES_AUTOHSCROLL, wraps after the last blank that still fits the width.
std::vector<EditLine> EditLines(HDC dc, const std::u16string& text, bool multiline, bool wrap, int width) {
  if (!multiline) return {{0, text.size()}};
  std::vector<EditLine> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(u'\n', start);
    const bool last = end == std::u16string::npos;
    if (last) end = text.size();
    std::size_t lineEnd = (end > start && text[end - 1] == u'\r') ? end - 1 : end;
    std::size_t from = start;
    while (wrap && width > 0 && TextWidth(dc, text, from, lineEnd) > width) {
      std::size_t cut = from + 1;
      while (cut < lineEnd && TextWidth(dc, text, from, cut + 1) <= width) ++cut;
      const std::size_t blank = text.find_last_of(u' ', cut);
      if (blank != std::u16string::npos && blank > from && blank < cut + 1) cut = blank + 1;
      lines.push_back({from, cut});
      from = cut;
    }
    lines.push_back({from, lineEnd});
    if (last) break;
    start = end + 1;
  }
  return lines;
}

// What a paint needs of the edit, taken under the lock.
struct EditPicture {
  std::u16string text;  // as shown: password characters in place of the text
  std::size_t selFrom = 0, selTo = 0, caret = 0;
  HFONT font = nullptr;
  DWORD style = 0;
  int scrollX = 0;
};

EditPicture EditPictureOf(Window& w) {
  std::lock_guard<std::mutex> guard(UserLock());
  EditModel& e = EditOfLocked(w);
  ClampLocked(w, e);
  EditPicture p{w.text, std::min(e.anchor, e.caret), std::max(e.anchor, e.caret), e.caret, e.font, w.style, e.scrollX};
  if (const char16_t shown = PasswordCharLocked(w, e)) p.text.assign(p.text.size(), shown);
  return p;
}

// A one-line edit scrolls so that the caret stays inside the text area.
int ScrollToCaret(HDC dc, const EditPicture& p, int width) {
  if (p.style & ES_MULTILINE) return 0;
  const int caretX = TextWidth(dc, p.text, 0, p.caret);
  int scroll = p.scrollX;
  if (caretX - scroll > width - 1) scroll = caretX - width + 1 + width / 4;
  if (caretX < scroll) scroll = std::max(0, caretX - width / 4);
  const int full = TextWidth(dc, p.text, 0, p.text.size());
  return std::max(0, std::min(scroll, std::max(0, full - width + 1)));
}

// Draws [from, to) of one line at x: the selected part in the highlight colours.
int DrawEditRun(HDC dc, const std::u16string& text, std::size_t from, std::size_t to, int x, int y, bool selected) {
  if (to <= from) return x;
  const COLORREF textColour = GetTextColor(dc), back = GetBkColor(dc);
  const int mode = GetBkMode(dc);
  if (selected) {
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    SetBkMode(dc, OPAQUE);
  }
  TextOutW(dc, x, y, text.c_str() + from, static_cast<int>(to - from));
  if (selected) {
    SetTextColor(dc, textColour);
    SetBkColor(dc, back);
    SetBkMode(dc, mode);
  }
  return x + TextWidth(dc, text, from, to);
}

// Paints the edit: the parent's background, the border, the text with its selection while the
// edit has the focus (or ES_NOHIDESEL), and a caret while it has the focus.
void PaintEdit(HWND hwnd, const std::shared_ptr<Window>& w, WPARAM given) {
  EditPicture p = EditPictureOf(*w);
  const bool focused = GetFocus() == hwnd;
  const bool enabled = !(p.style & WS_DISABLED);
  ControlPaintDc paint(hwnd, given);
  HDC dc = paint.dc();
  if (!dc) return;
  RECT client{};
  GetClientRect(hwnd, &client);
  HBRUSH brush = ControlBackground(hwnd, dc, (!enabled || (p.style & ES_READONLY)) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  FillRect(dc, &client, brush);
  RECT area = DrawControlBorder(hwnd, dc, client);
  InflateRect(&area, -kTextMarginX, -kTextMarginY);
  if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  SelectedControlFont font(dc, p.font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const int width = area.right - area.left, lineHeight = std::max<int>(1, metrics.tmHeight);
  const int scroll = ScrollToCaret(dc, p, width);
  {
    std::lock_guard<std::mutex> guard(UserLock());
    EditOfLocked(*w).scrollX = scroll;
  }
  const bool showSelection = (focused || (p.style & ES_NOHIDESEL)) && p.selFrom < p.selTo;
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  int y = area.top;
  POINT caretAt{-1, -1};
  for (const EditLine& line : EditLines(dc, p.text, p.style & ES_MULTILINE, !(p.style & ES_AUTOHSCROLL), width)) {
    const int lineWidth = TextWidth(dc, p.text, line.from, line.to);
    int x = area.left - scroll;
    if (p.style & ES_CENTER) x = area.left + (width - lineWidth) / 2;
    else if (p.style & ES_RIGHT) x = area.right - lineWidth;
    const std::size_t a = showSelection ? std::clamp(p.selFrom, line.from, line.to) : line.to;
    const std::size_t b = showSelection ? std::clamp(p.selTo, line.from, line.to) : line.to;
    if (p.caret >= line.from && p.caret <= line.to && caretAt.y < 0)
      caretAt = {x + TextWidth(dc, p.text, line.from, p.caret), y};
    x = DrawEditRun(dc, p.text, line.from, a, x, y, false);
    x = DrawEditRun(dc, p.text, a, b, x, y, true);
    DrawEditRun(dc, p.text, b, line.to, x, y, false);
    y += lineHeight;
  }
  if (focused && enabled && caretAt.y >= 0) {
    RECT caret{caretAt.x, caretAt.y, caretAt.x + 1, caretAt.y + lineHeight};
    HBRUSH ink = CreateSolidBrush(GetTextColor(dc));
    FillRect(dc, &caret, ink);
    DeleteObject(ink);
  }
  RestoreDC(dc, saved);
}

// Caret movement and deletion keys; true when the text changed.
bool EditKeyDown(HWND hwnd, Window& w, UINT key) {
  std::lock_guard<std::mutex> guard(UserLock());
  if (!AcceptsInputLocked(w)) return false;
  EditModel& e = EditOfLocked(w);
  ClampLocked(w, e);
  const bool extend = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  std::size_t caret = e.caret;
  switch (key) {
    case VK_LEFT:
      if (!extend && e.anchor != e.caret) caret = std::min(e.anchor, e.caret);
      else if (caret > 0) --caret;
      break;
    case VK_RIGHT:
      if (!extend && e.anchor != e.caret) caret = std::max(e.anchor, e.caret);
      else if (caret < w.text.size()) ++caret;
      break;
    case VK_HOME: caret = 0; break;
    case VK_END: caret = w.text.size(); break;
    case VK_DELETE: {
      if (!EditableLocked(w)) return false;
      if (e.anchor == e.caret) {
        if (e.caret >= w.text.size()) return false;
        e.anchor = e.caret + 1;
      }
      ReplaceSelectionLocked(w, e, u"", true);
      return true;
    }
    default: return false;
  }
  e.caret = caret;
  if (!extend) e.anchor = caret;
  return false;
}

// The command a key of the clipboard carries out: Ctrl+Insert copies, Shift+Insert pastes and
// Shift+Delete cuts a selection; 0 for any other key, or one the edit refuses as it stands.
UINT ClipboardCommandOfKey(Window& w, UINT key) {
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0, control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  std::lock_guard<std::mutex> guard(UserLock());
  if (!AcceptsInputLocked(w) || shift == control) return 0;
  if (key == VK_INSERT) return control ? WM_COPY : (EditableLocked(w) ? WM_PASTE : 0);
  // Shift+Delete without a selection deletes the next character as Delete does.
  if (key != VK_DELETE || !shift || !EditableLocked(w)) return 0;
  return SelectedTextLocked(w, EditOfLocked(w)).empty() ? 0 : WM_CUT;
}

// The command the control character of Ctrl+C, Ctrl+X, Ctrl+V or Ctrl+Z carries out; 0 for any
// other character, or one the edit refuses: a read-only edit copies but does not cut, paste or
// undo. Sent as the program's own message, so that a subclass hears it as well.
UINT ClipboardCommandOfChar(Window& w, WPARAM ch) {
  std::lock_guard<std::mutex> guard(UserLock());
  if (!AcceptsInputLocked(w)) return 0;
  const bool editable = EditableLocked(w);
  switch (ch) {
    case 0x03: return WM_COPY;
    case 0x18: return editable ? WM_CUT : 0;
    case 0x16: return editable ? WM_PASTE : 0;
    case 0x1A: return editable ? WM_UNDO : 0;
    default: return 0;
  }
}

// Setting the text, typing, caret keys and replacing the selection.
LRESULT TypingMessage(HWND hwnd, const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      {
        std::lock_guard<std::mutex> guard(UserLock());
        EditModel& e = EditOfLocked(*w);
        e.anchor = e.caret = 0;
        e.canUndo = false;
      }
      NotifyEdited(hwnd);
      return r;
    }
    case WM_CHAR: {
      if (wParam == 0x01) {  // Ctrl+A selects the whole text, in a read-only edit too
        std::lock_guard<std::mutex> guard(UserLock());
        EditModel& e = EditOfLocked(*w);
        e.anchor = 0;
        e.caret = w->text.size();
        return 0;
      }
      if (const UINT command = ClipboardCommandOfChar(*w, wParam)) {
        SendMessageW(hwnd, command, 0, 0);
        return 0;
      }
      bool refused = false;
      {
        std::lock_guard<std::mutex> guard(UserLock());
        if (!EditableLocked(*w)) return 0;
        EditModel& e = EditOfLocked(*w);
        ClampLocked(*w, e);
        if (wParam == VK_BACK) {
          if (e.anchor == e.caret) {
            if (e.caret == 0) return 0;
            e.anchor = e.caret - 1;
          }
          ReplaceSelectionLocked(*w, e, u"", true);
        } else if ((wParam == u'\r' || wParam == u'\n') && (w->style & ES_MULTILINE)) {
          ReplaceSelectionLocked(*w, e, u"\r\n", true);
        } else if (wParam >= 0x20) {
          if ((w->style & ES_NUMBER) && (wParam < u'0' || wParam > u'9')) {
            refused = true;
          } else {
            ReplaceSelectionLocked(*w, e, std::u16string(1, static_cast<char16_t>(wParam)), true);
          }
        } else {
          return 0;
        }
      }
      if (refused) {
        MessageBeep(MB_OK);  // a numbers-only edit takes digits only
        return 0;
      }
      NotifyEdited(hwnd);
      return 0;
    }
    case WM_KEYDOWN:
      if (const UINT command = ClipboardCommandOfKey(*w, static_cast<UINT>(wParam))) {
        SendMessageW(hwnd, command, 0, 0);
        return 0;
      }
      if (EditKeyDown(hwnd, *w, static_cast<UINT>(wParam))) NotifyEdited(hwnd);
      return 0;
    case EM_REPLACESEL: {
      if (!lParam) return 0;
      {
        std::lock_guard<std::mutex> guard(UserLock());
        ReplaceSelectionLocked(*w, EditOfLocked(*w), reinterpret_cast<LPCWSTR>(lParam), wParam != 0);
      }
      NotifyEdited(hwnd);
      return 0;
    }
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Copying, cutting, clearing and pasting the selection.
LRESULT ClipboardMessage(HWND hwnd, const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COPY:
    case WM_CUT: {
      std::u16string selected;
      bool remove;
      {
        std::lock_guard<std::mutex> guard(UserLock());
        EditModel& e = EditOfLocked(*w);
        // A password never leaves its edit through the clipboard.
        if (PasswordCharLocked(*w, e)) return 0;
        selected = SelectedTextLocked(*w, e);
        remove = msg == WM_CUT && EditableLocked(*w);
      }
      if (selected.empty()) return 0;
      PutTextOnClipboard(hwnd, selected);
      if (!remove) return 0;
      [[fallthrough]];
    }
    case WM_CLEAR: {
      {
        std::lock_guard<std::mutex> guard(UserLock());
        EditModel& e = EditOfLocked(*w);
        if (!EditableLocked(*w) || SelectedTextLocked(*w, e).empty()) return 0;
        ReplaceSelectionLocked(*w, e, u"", true);
      }
      NotifyEdited(hwnd);
      return 0;
    }
    case WM_PASTE: {
      bool multiline, numbersOnly;
      {
        std::lock_guard<std::mutex> guard(UserLock());
        if (!EditableLocked(*w)) return 0;
        multiline = (w->style & ES_MULTILINE) != 0;
        numbersOnly = (w->style & ES_NUMBER) != 0;
      }
      const std::u16string text = TextFromClipboard(hwnd, multiline);
      if (text.empty()) return 0;
      if (numbersOnly && !std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
        MessageBeep(MB_OK);  // a numbers-only edit takes digits only, pasted or typed
        return 0;
      }
      {
        std::lock_guard<std::mutex> guard(UserLock());
        if (!EditableLocked(*w)) return 0;
        ReplaceSelectionLocked(*w, EditOfLocked(*w), text, true);
      }
      NotifyEdited(hwnd);
      return 0;
    }
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The one level of undo.
LRESULT UndoMessage(HWND hwnd, const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_UNDO:
    case EM_UNDO: {
      {
        std::lock_guard<std::mutex> guard(UserLock());
        EditModel& e = EditOfLocked(*w);
        if (!EditableLocked(*w) || !e.canUndo) return msg == EM_UNDO ? FALSE : TRUE;
        // The undone text becomes the undo of the undo, as the system's edit keeps one level.
        std::swap(w->text, e.undoText);
        std::swap(e.anchor, e.undoAnchor);
        std::swap(e.caret, e.undoCaret);
        ClampLocked(*w, e);
      }
      NotifyEdited(hwnd);
      return TRUE;
    }
    case EM_CANUNDO: {
      std::lock_guard<std::mutex> guard(UserLock());
      return EditOfLocked(*w).canUndo ? TRUE : FALSE;
    }
    case EM_EMPTYUNDOBUFFER: {
      std::lock_guard<std::mutex> guard(UserLock());
      EditModel& e = EditOfLocked(*w);
      e.canUndo = false;
      e.undoText.clear();
      return 0;
    }
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The selection, read and set.
LRESULT SelectionMessage(HWND hwnd, const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case EM_GETSEL: {
      std::lock_guard<std::mutex> guard(UserLock());
      EditModel& e = EditOfLocked(*w);
      ClampLocked(*w, e);
      const DWORD from = static_cast<DWORD>(std::min(e.anchor, e.caret));
      const DWORD to = static_cast<DWORD>(std::max(e.anchor, e.caret));
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = from;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = to;
      return MAKELONG(from, to);
    }
    case EM_SETSEL: {
      std::lock_guard<std::mutex> guard(UserLock());
      EditModel& e = EditOfLocked(*w);
      const auto start = static_cast<int>(wParam), end = static_cast<int>(lParam);
      const std::size_t length = w->text.size();
      if (start < 0) {
        // A start of -1 only takes the selection away; the caret stays.
        ClampLocked(*w, e);
        e.anchor = e.caret;
        return 0;
      }
      e.anchor = std::min(static_cast<std::size_t>(start), length);
      e.caret = end < 0 ? length : std::min(static_cast<std::size_t>(end), length);
      return 0;
    }
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The input method's messages: a committed result goes in as typed text (once: the composition
// itself is the input method's to show); the edit can be told to commit what is being composed
// when it loses the focus, and counts its lines.
LRESULT InputMethodMessage(HWND hwnd, const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION: return 0;
    case WM_IME_COMPOSITION: {
      if (!(lParam & GCS_RESULTSTR)) return 0;
      HIMC context = ImmGetContext(hwnd);
      const LONG bytes = context ? ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0) : 0;
      if (bytes <= 0) return 0;
      std::u16string result(static_cast<std::size_t>(bytes) / sizeof(char16_t), u'\0');
      ImmGetCompositionStringW(context, GCS_RESULTSTR, result.data(), static_cast<DWORD>(bytes));
      {
        std::lock_guard<std::mutex> guard(UserLock());
        if (!EditableLocked(*w)) return 0;
        ReplaceSelectionLocked(*w, EditOfLocked(*w), result, true);
      }
      NotifyEdited(hwnd);
      return 0;
    }
    case EM_GETIMESTATUS: {
      std::lock_guard<std::mutex> guard(UserLock());
      return wParam == EMSIS_COMPOSITIONSTRING ? EditOfLocked(*w).imeStatus : 0;
    }
    case EM_SETIMESTATUS: {
      if (wParam != EMSIS_COMPOSITIONSTRING) return 0;
      std::lock_guard<std::mutex> guard(UserLock());
      EditModel& e = EditOfLocked(*w);
      const LPARAM previous = e.imeStatus;
      e.imeStatus = lParam;
      return previous;
    }
    case EM_GETLINECOUNT: {
      if (!(GetWindowLongW(hwnd, GWL_STYLE) & ES_MULTILINE)) return 1;
      EditPicture p = EditPictureOf(*w);
      int left = 0;
      {
        std::lock_guard<std::mutex> guard(UserLock());
        left = TextLeftLocked(*w);
      }
      RECT client{};
      GetClientRect(hwnd, &client);
      HDC dc = GetDC(hwnd);
      HGDIOBJ old = p.font ? SelectObject(dc, p.font) : nullptr;
      const int width = static_cast<int>(client.right) - 2 * left;
      const auto lines = EditLines(dc, p.text, true, !(p.style & ES_AUTOHSCROLL), width);
      if (old) SelectObject(dc, old);
      ReleaseDC(hwnd, dc);
      return static_cast<LRESULT>(std::max<std::size_t>(lines.size(), 1));
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

void CompleteCompositionOnKillFocus(HWND hwnd, const std::shared_ptr<Window>& w) {
  LPARAM status = 0;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    status = EditOfLocked(*w).imeStatus;
  }
  if (!(status & EIMES_COMPLETECOMPSTRKILLFOCUS) || !ImeComposing(hwnd)) return;
  if (HIMC context = ImmGetContext(hwnd)) ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
}

// Read-only, the text limit, the password character and the font.
LRESULT SettingsMessage(HWND hwnd, const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case EM_SETREADONLY: {
      std::lock_guard<std::mutex> guard(UserLock());
      w->style = wParam ? (w->style | ES_READONLY) : (w->style & ~ES_READONLY);
      return TRUE;
    }
    case EM_LIMITTEXT: return 0;
    case EM_SETPASSWORDCHAR: {
      std::lock_guard<std::mutex> guard(UserLock());
      EditModel& e = EditOfLocked(*w);
      e.passwordCharSet = true;
      e.passwordChar = static_cast<char16_t>(wParam);
      w->style = e.passwordChar ? (w->style | ES_PASSWORD) : (w->style & ~ES_PASSWORD);
      return 0;
    }
    case EM_GETPASSWORDCHAR: {
      std::lock_guard<std::mutex> guard(UserLock());
      return PasswordCharLocked(*w, EditOfLocked(*w));
    }
    case WM_SETFONT: {
      {
        std::lock_guard<std::mutex> guard(UserLock());
        EditOfLocked(*w).font = reinterpret_cast<HFONT>(wParam);
      }
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_GETFONT: {
      std::lock_guard<std::mutex> guard(UserLock());
      return reinterpret_cast<LRESULT>(EditOfLocked(*w).font);
    }
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Placing the caret and selecting with the left button.
LRESULT MouseMessage(HWND hwnd, const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE: {
      std::u16string text;
      HFONT font;
      int x;
      {
        std::lock_guard<std::mutex> guard(UserLock());
        EditModel& e = EditOfLocked(*w);
        if (!AcceptsInputLocked(*w) || (msg == WM_MOUSEMOVE && !e.tracking)) return 0;
        text = w->text;
        if (const char16_t shown = PasswordCharLocked(*w, e)) text.assign(text.size(), shown);
        font = e.font;
        x = static_cast<short>(LOWORD(lParam)) + e.scrollX - TextLeftLocked(*w);
      }
      const std::size_t at = EditPositionFromX(hwnd, text, font, x);
      {
        std::lock_guard<std::mutex> guard(UserLock());
        EditModel& e = EditOfLocked(*w);
        e.caret = at;
        if (msg == WM_LBUTTONDOWN) {
          if (!(wParam & MK_SHIFT)) e.anchor = at;
          e.tracking = true;
        }
      }
      // The caret first, then the focus, as the system's edit does: what the focus change
      // selects stays selected.
      if (msg == WM_LBUTTONDOWN) {
        SetCapture(hwnd);
        if (GetFocus() != hwnd) SetFocus(hwnd);
      }
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_CANCELMODE: {
      bool wasTracking;
      {
        std::lock_guard<std::mutex> guard(UserLock());
        EditModel& e = EditOfLocked(*w);
        wasTracking = e.tracking;
        e.tracking = false;
      }
      if (wasTracking && GetCapture() == hwnd) ReleaseCapture();
      return 0;
    }
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Whether the message may change what the edit shows, so that it paints again.
bool ChangesPicture(UINT msg) {
  switch (msg) {
    case WM_SETTEXT: case WM_CHAR: case WM_KEYDOWN: case EM_REPLACESEL: case WM_CUT: case WM_CLEAR: case WM_PASTE:
    case WM_IME_COMPOSITION:
    case WM_UNDO: case EM_UNDO: case EM_SETREADONLY: case EM_SETPASSWORDCHAR: case EM_SETSEL: case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE: case WM_SETFOCUS: case WM_KILLFOCUS: case WM_ENABLE: case WM_SIZE: return true;
    default: return false;
  }
}

LRESULT EditMessage(HWND hwnd, const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETTEXT:
    case WM_CHAR:
    case WM_KEYDOWN:
    case EM_REPLACESEL: return TypingMessage(hwnd, w, msg, wParam, lParam);
    case WM_COPY:
    case WM_CUT:
    case WM_CLEAR:
    case WM_PASTE: return ClipboardMessage(hwnd, w, msg, wParam, lParam);
    case WM_UNDO:
    case EM_UNDO:
    case EM_CANUNDO:
    case EM_EMPTYUNDOBUFFER: return UndoMessage(hwnd, w, msg, wParam, lParam);
    case EM_SETREADONLY:
    case EM_LIMITTEXT:
    case EM_SETPASSWORDCHAR:
    case EM_GETPASSWORDCHAR:
    case WM_SETFONT:
    case WM_GETFONT: return SettingsMessage(hwnd, w, msg, wParam, lParam);
    case EM_GETSEL:
    case EM_SETSEL: return SelectionMessage(hwnd, w, msg, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_CANCELMODE: return MouseMessage(hwnd, w, msg, wParam, lParam);
    case WM_SETFOCUS: NotifyParent(hwnd, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS:
      CompleteCompositionOnKillFocus(hwnd, w);
      NotifyParent(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
    case WM_IME_COMPOSITION:
    case EM_GETIMESTATUS:
    case EM_SETIMESTATUS:
    case EM_GETLINECOUNT: return InputMethodMessage(hwnd, w, msg, wParam, lParam);
    case WM_GETDLGCODE: return DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_ERASEBKGND: return 1;  // the paint fills the background with the parent's brush
    case WM_PAINT: PaintEdit(hwnd, w, wParam); return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  const LRESULT result = EditMessage(hwnd, w, msg, wParam, lParam);
  if (ChangesPicture(msg) && IsWindow(hwnd)) InvalidateRect(hwnd, nullptr, FALSE);
  return result;
}

}  // namespace tw::user
