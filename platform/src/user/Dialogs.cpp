// The system's window classes (dialog, button, static, edit, list box, combo box and the
// common-control names) as state and notification models, message boxes, and dialogs built
// from in-memory templates, with their modal loop on the calling thread.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/codepage.h"
#include "platform/com/stream.h"
#include "platform/gdi.h"
#include "platform/user/edit_listbox.h"
#include "platform/utf16.h"
#include "user/ControlState.h"

namespace tw::user {
namespace {

// Guards g_script alone and is separate from UserLock(). RunModal copies the script out under it
// and calls the copy unlocked, so a script may itself call SetModalBoxScript.
std::mutex g_scriptLock;
ModalBoxScript g_script;

// Sends WM_COMMAND to the parent and waits, so the parent's handler runs inside this call and may
// even destroy the control. UserLock() must not be held here: the handler can call functions that
// take it, and std::mutex is not recursive. A control without a parent notifies nobody.
void Notify(HWND control, WORD code) {
  HWND parent = GetParent(control);
  if (!parent) return;
  const int id = GetDlgCtrlID(control);
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

// Item store shared by list and combo boxes. The lock is held for the whole of each item message,
// and curSel is kept either at -1 or at a valid index into items. The error value is picked by
// control, since the switch below works with list box numbers for both.
LRESULT ItemsMessage(const std::shared_ptr<Window>& w, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                     bool combo) {
  std::unique_lock<std::mutex> lock(UserLock());
  auto& items = w->items;
  const LRESULT err = combo ? CB_ERR : LB_ERR;
  auto valid = [&](WPARAM i) { return i < items.size(); };
  // The combo and list box messages differ in number only; map the combo ones.
  if (combo) {
    switch (msg) {
      case CB_ADDSTRING: msg = LB_ADDSTRING; break;
      case CB_INSERTSTRING: msg = LB_INSERTSTRING; break;
      case CB_DELETESTRING: msg = LB_DELETESTRING; break;
      case CB_RESETCONTENT: msg = LB_RESETCONTENT; break;
      case CB_SETCURSEL: msg = LB_SETCURSEL; break;
      case CB_GETCURSEL: msg = LB_GETCURSEL; break;
      case CB_GETLBTEXT: msg = LB_GETTEXT; break;
      case CB_GETLBTEXTLEN: msg = LB_GETTEXTLEN; break;
      case CB_GETCOUNT: msg = LB_GETCOUNT; break;
      case CB_FINDSTRINGEXACT: msg = LB_FINDSTRINGEXACT; break;
      case CB_GETITEMDATA: msg = LB_GETITEMDATA; break;
      case CB_SETITEMDATA: msg = LB_SETITEMDATA; break;
      // The lock is released so that the default procedure is not entered with it held. msg still
      // carries its combo number here.
      default: lock.unlock(); return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
  }
  switch (msg) {
    case LB_ADDSTRING:
      if (!lParam) return err;
      items.emplace_back(reinterpret_cast<LPCWSTR>(lParam), 0);
      return static_cast<LRESULT>(items.size() - 1);
    case LB_INSERTSTRING: {
      if (!lParam) return err;
      // A negative index appends. An index equal to the size appends as well; anything beyond that
      // is an error.
      std::size_t at = static_cast<int>(wParam) < 0 ? items.size() : wParam;
      if (at > items.size()) return err;
      items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), {reinterpret_cast<LPCWSTR>(lParam), 0});
      // Keeps the selection on the same item: with item 2 selected, an insertion at 1 or 2 moves
      // it to 3, and an insertion at 3 leaves it alone.
      if (w->curSel >= static_cast<int>(at)) ++w->curSel;
      return static_cast<LRESULT>(at);
    }
    case LB_DELETESTRING:
      if (!valid(wParam)) return err;
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(wParam));
      // Deleting the selected item leaves no selection; deleting one before it moves the index
      // down, so with item 3 selected, deleting item 1 makes it 2.
      if (w->curSel == static_cast<int>(wParam)) w->curSel = -1;
      else if (w->curSel > static_cast<int>(wParam)) --w->curSel;
      return static_cast<LRESULT>(items.size());
    case LB_RESETCONTENT: items.clear(); w->curSel = -1; return 0;
    case LB_SETCURSEL: {
      const int i = static_cast<int>(wParam);
      if (i < 0 || !valid(wParam)) {
        w->curSel = -1;
        return err;  // also for -1, which only clears the selection
      }
      w->curSel = i;
      // A combo box shows the selected item as its own window text, so the text is updated along
      // with the index. Selecting by message sends no notification to the parent.
      if (combo) w->text = items[wParam].first;
      return i;
    }
    case LB_GETCURSEL: return w->curSel < 0 ? err : w->curSel;
    case LB_GETTEXT: {
      if (!valid(wParam) || !lParam) return err;
      auto& t = items[wParam].first;
      // The terminator is copied too. No capacity comes with the message, so the sender must have
      // sized the buffer from the text length plus one.
      std::memcpy(reinterpret_cast<LPWSTR>(lParam), t.c_str(), (t.size() + 1) * sizeof(WCHAR));
      return static_cast<LRESULT>(t.size());
    }
    case LB_GETTEXTLEN: return valid(wParam) ? static_cast<LRESULT>(items[wParam].first.size()) : err;
    case LB_GETCOUNT: return static_cast<LRESULT>(items.size());
    case LB_FINDSTRINGEXACT: {
      if (!lParam) return err;
      // The search begins after wParam and wraps around, so the given item itself is tested last.
      // With 4 items and wParam 1 the order is 2, 3, 0, 1; with -1 it begins at 0. An empty list
      // skips the loop, and with it the modulo by its size.
      const std::size_t start = static_cast<int>(wParam) < 0 ? 0 : wParam + 1;
      for (std::size_t k = 0; k < items.size(); ++k) {
        std::size_t i = (start + k) % items.size();
        if (WideCompareNoCase(items[i].first, reinterpret_cast<LPCWSTR>(lParam)) == 0) return static_cast<LRESULT>(i);
      }
      return err;
    }
    case LB_GETITEMDATA: return valid(wParam) ? items[wParam].second : err;
    case LB_SETITEMDATA:
      if (!valid(wParam)) return err;
      items[wParam].second = lParam;
      return 0;
    default: lock.unlock(); return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// What a button remembers beyond its check state, kept as window properties so that it goes
// with the window.
constexpr const char16_t* kButtonStateProp = u"tw.button.state";
constexpr const char16_t* kButtonFontProp = u"tw.button.font";
// The private flags start above the low word, so they can share one property value with BST_PUSHED
// and BST_FOCUS without colliding.
constexpr UINT_PTR kMouseTracking = 0x10000;  // pressed by the left button, the capture held
constexpr UINT_PTR kKeyTracking = 0x20000;    // pressed by the space bar
constexpr UINT_PTR kHideFocus = 0x40000;      // keyboard cues hidden: no focus rectangle

// A missing property reads as null, so a new button starts with state 0. The handle is a set of
// bits in disguise and must not be used as a pointer.
UINT_PTR ButtonState(HWND hwnd) { return reinterpret_cast<UINT_PTR>(GetPropW(hwnd, kButtonStateProp)); }
// Replaces the whole set of bits; a caller that changes one flag has to read the state first and
// write the rest back.
void SetButtonState(HWND hwnd, UINT_PTR state) { SetPropW(hwnd, kButtonStateProp, reinterpret_cast<HANDLE>(state)); }

// Takes UserLock() itself, so it must not be called with the lock held.
bool IsOwnerDraw(const std::shared_ptr<Window>& w) {
  std::lock_guard<std::mutex> guard(UserLock());
  return (w->style & BS_TYPEMASK) == BS_OWNERDRAW;
}

// Asks the parent to draw an owner-drawn button: the whole face, or the part that changed.
void DrawOwnerButton(HWND hwnd, UINT action, HDC given) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  const UINT_PTR state = ButtonState(hwnd);
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON;
  item.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
  item.itemAction = action;
  if (state & BST_PUSHED) item.itemState |= ODS_SELECTED;
  if (state & BST_FOCUS) item.itemState |= ODS_FOCUS;
  if (!IsWindowEnabled(hwnd)) item.itemState |= ODS_DISABLED;
  if (state & kHideFocus) item.itemState |= ODS_NOFOCUSRECT;
  item.hwndItem = hwnd;
  // WM_PAINT passes its own DC; a change of selection or focus outside a paint gets one here, and
  // only that one is released at the end.
  item.hDC = given ? given : GetDC(hwnd);
  GetClientRect(hwnd, &item.rcItem);
  // The parent draws with the button's font, as it does with a control's own drawing.
  HGDIOBJ previous = nullptr;
  if (HANDLE font = GetPropW(hwnd, kButtonFontProp)) previous = SelectObject(item.hDC, font);
  // Sent and not posted: item lives in this stack frame, and a DC obtained here is released right
  // after the call.
  SendMessageW(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
  // The old font goes back because the DC may belong to the paint in progress, which still has to
  // end.
  if (previous) SelectObject(item.hDC, previous);
  if (!given) ReleaseDC(hwnd, item.hDC);
}

// The pressed look follows BM_SETSTATE; an owner-drawn button redraws its selection at once.
void SetPushed(const std::shared_ptr<Window>& w, HWND hwnd, bool pushed) {
  const UINT_PTR state = ButtonState(hwnd);
  // Without a change there is no redraw, so a stream of WM_MOUSEMOVE messages over a pressed
  // button does not send WM_DRAWITEM again and again.
  if (((state & BST_PUSHED) != 0) == pushed) return;
  // The new state is stored before any drawing, because DrawOwnerButton reads it back to set
  // ODS_SELECTED.
  SetButtonState(hwnd, pushed ? (state | BST_PUSHED) : (state & ~static_cast<UINT_PTR>(BST_PUSHED)));
  if (IsOwnerDraw(w))
    DrawOwnerButton(hwnd, ODA_SELECT, nullptr);
  else
    InvalidateRect(hwnd, nullptr, FALSE);
}

// The coordinates are signed: with the capture held, the pointer can be left of or above the
// button, and the macros keep the sign. The right and bottom edges are exclusive, so in a client
// 80 wide x = 79 is inside and x = 80 is not.
bool InsideClient(HWND hwnd, LPARAM lParam) {
  RECT client{};
  GetClientRect(hwnd, &client);
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  return x >= client.left && x < client.right && y >= client.top && y < client.bottom;
}

// Changes the check first and notifies last, so a BN_CLICKED handler already reads the new state
// with BM_GETCHECK. Types other than the automatic check box and radio button keep their check,
// and their owner is expected to act on the notification.
void ClickButton(const std::shared_ptr<Window>& w, HWND hwnd) {
  DWORD type;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    type = w->style & BS_TYPEMASK;
    // Any nonzero check, BST_INDETERMINATE included, becomes unchecked.
    if (type == BS_AUTOCHECKBOX) w->check = w->check ? BST_UNCHECKED : BST_CHECKED;
  }
  if (type == BS_AUTORADIOBUTTON) {
    // Checking one radio button of a group clears the others.
    HWND parent = GetParent(hwnd);
    // The child list is copied under the lock and walked without it, the lock being taken again
    // for one sibling at a time. A sibling that is gone by then is skipped.
    std::vector<HWND> siblings;
    {
      std::lock_guard<std::mutex> guard(UserLock());
      if (auto p = FindWindowLocked(parent)) siblings = p->children;
    }
    for (HWND s : siblings) {
      auto sw = LookupWindow(s);
      if (!sw) continue;
      std::lock_guard<std::mutex> guard(UserLock());
      // The group is made up of the automatic radio buttons that share this parent; other children
      // are left alone.
      if (sw->cls->name == u"Button" && (sw->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
        sw->check = s == hwnd ? BST_CHECKED : BST_UNCHECKED;
    }
  }
  Notify(hwnd, BN_CLICKED);
}

// A press takes the focus and the capture and shows the button pushed until the release.
void PressButton(const std::shared_ptr<Window>& w, HWND hwnd) {
  SetFocus(hwnd);
  SetCapture(hwnd);
  // The flag goes on once the capture is held. WM_MOUSEMOVE asks for both before it lets the
  // pushed look follow the pointer.
  SetButtonState(hwnd, ButtonState(hwnd) | kMouseTracking);
  SetPushed(w, hwnd, true);
}

// Ends a mouse press; the release clicks when it comes over the button.
void ReleaseButton(const std::shared_ptr<Window>& w, HWND hwnd, bool click) {
  // The flag has to go before ReleaseCapture(): losing the capture sends WM_CAPTURECHANGED, whose
  // handler would otherwise find a press still running and end it a second time.
  SetButtonState(hwnd, ButtonState(hwnd) & ~kMouseTracking);
  SetPushed(w, hwnd, false);
  if (GetCapture() == hwnd) ReleaseCapture();
  // The redraw and the release of the capture can run handlers that destroy the button, hence the
  // test before the click.
  if (click && IsWindow(hwnd)) ClickButton(w, hwnd);
}

// Window procedure of the Button class. Mouse and space bar share one pushed look but have a
// tracking flag each, and both end in ClickButton. The shared pointer keeps the window record
// alive for the whole message, even when a handler called on the way destroys the window.
LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  switch (msg) {
    case BM_GETCHECK: {
      std::lock_guard<std::mutex> guard(UserLock());
      return w->check;
    }
    case BM_SETCHECK: {
      std::lock_guard<std::mutex> guard(UserLock());
      w->check = static_cast<int>(wParam);
      return 0;
    }
    case BM_GETSTATE: {
      LRESULT check;
      {
        std::lock_guard<std::mutex> guard(UserLock());
        check = w->check;
      }
      // Reports the check together with the pushed and focus bits; the private tracking and cue
      // flags are filtered out.
      return check | static_cast<LRESULT>(ButtonState(hwnd) & (BST_PUSHED | BST_FOCUS));
    }
    case BM_SETSTATE: SetPushed(w, hwnd, wParam != 0); return 0;
    case BM_CLICK:
      if (IsWindowEnabled(hwnd)) {
        // A click by message runs the full press and release, so focus, capture and redraws happen
        // as with the mouse. The button counts as hit without a look at the pointer.
        PressButton(w, hwnd);
        ReleaseButton(w, hwnd, true);
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (IsWindowEnabled(hwnd)) PressButton(w, hwnd);
      return 0;
    case WM_MOUSEMOVE:
      // While pressed, the button looks pushed only with the pointer over it.
      if ((ButtonState(hwnd) & kMouseTracking) && GetCapture() == hwnd) SetPushed(w, hwnd, InsideClient(hwnd, lParam));
      return 0;
    case WM_LBUTTONUP:
      // Without a press that began on this button the release is ignored, so a press made
      // elsewhere and let go here does not click.
      if (ButtonState(hwnd) & kMouseTracking) ReleaseButton(w, hwnd, InsideClient(hwnd, lParam));
      return 0;
    case WM_CAPTURECHANGED:
      // Someone else took the mouse: the press ends without a click.
      if (ButtonState(hwnd) & kMouseTracking) {
        SetButtonState(hwnd, ButtonState(hwnd) & ~kMouseTracking);
        SetPushed(w, hwnd, false);
      }
      return 0;
    case WM_KEYDOWN:
      // The flag filters auto-repeat: while the space bar is held, only the first WM_KEYDOWN
      // pushes the button.
      if (wParam == VK_SPACE && IsWindowEnabled(hwnd) && !(ButtonState(hwnd) & kKeyTracking)) {
        SetButtonState(hwnd, ButtonState(hwnd) | kKeyTracking);
        SetPushed(w, hwnd, true);
      }
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && (ButtonState(hwnd) & kKeyTracking)) {
        // Read before SetPushed clears it. If the pushed look was taken away while the key was
        // down, for example by BM_SETSTATE with 0, the release does not click.
        const bool pushed = (ButtonState(hwnd) & BST_PUSHED) != 0;
        SetButtonState(hwnd, ButtonState(hwnd) & ~kKeyTracking);
        SetPushed(w, hwnd, false);
        if (pushed) ClickButton(w, hwnd);
      }
      return 0;
    case WM_SETFOCUS:
      SetButtonState(hwnd, ButtonState(hwnd) | BST_FOCUS);
      if (IsOwnerDraw(w)) DrawOwnerButton(hwnd, ODA_FOCUS, nullptr);
      else InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_KILLFOCUS: {
      // Losing the focus ends any press without a click.
      const UINT_PTR state = ButtonState(hwnd);
      // BST_PUSHED stays set here so that SetPushed below still sees a change and redraws. The
      // tracking flags are gone before the capture is released, so the WM_CAPTURECHANGED that
      // follows finds no press to end.
      SetButtonState(hwnd, state & ~(kMouseTracking | kKeyTracking | BST_FOCUS));
      if ((state & kMouseTracking) && GetCapture() == hwnd) ReleaseCapture();
      if (state & BST_PUSHED) SetPushed(w, hwnd, false);
      if (IsOwnerDraw(w)) DrawOwnerButton(hwnd, ODA_FOCUS, nullptr);
      else InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case WM_UPDATEUISTATE:
      // UIS_SET (1) or UIS_CLEAR (2) of UISF_HIDEFOCUS (1).
      if (HIWORD(wParam) & 1) {
        const UINT_PTR state = ButtonState(hwnd);
        // Recorded for the next drawing, where it becomes ODS_NOFOCUSRECT; this branch asks for no
        // redraw itself.
        if (LOWORD(wParam) == 1) SetButtonState(hwnd, state | kHideFocus);
        if (LOWORD(wParam) == 2) SetButtonState(hwnd, state & ~kHideFocus);
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_SETFONT:
      // The button does not own the font: the handle is kept for WM_GETFONT and for drawing and is
      // not deleted here, so whoever sent it must keep it valid.
      SetPropW(hwnd, kButtonFontProp, reinterpret_cast<HANDLE>(wParam));
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(GetPropW(hwnd, kButtonFontProp));
    case WM_SETTEXT:
    case WM_ENABLE: {
      // The default procedure goes first, so that the repaint asked for afterwards shows the new
      // text or enabled state.
      const LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_PAINT:
      // The parent draws between BeginPaint and EndPaint, which also validate the update region;
      // without them WM_PAINT would keep coming back.
      if (IsOwnerDraw(w)) {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(hwnd, &paint);
        DrawOwnerButton(hwnd, ODA_DRAWENTIRE, dc);
        EndPaint(hwnd, &paint);
        return 0;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE: {
      DWORD type;
      {
        std::lock_guard<std::mutex> guard(UserLock());
        type = w->style & BS_TYPEMASK;
      }
      switch (type) {
        // The two push button codes matter to DM_GETDEFID in DialogBoxProc, which looks for
        // DLGC_DEFPUSHBUTTON among the children when no default id was set.
        case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        default: return DLGC_BUTTON;
      }
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// --- "Edit" and "ListBox": the state the window record does not carry ---

// Caret and selection of an edit: the anchor stays where a selection began, the caret moves.
struct EditModel {
  // Both positions are offsets in UTF-16 units, from 0 to the length of the text, and equal values
  // mean that nothing is selected. The caret may lie before the anchor, so code that needs a range
  // orders the two first.
  std::size_t anchor = 0;
  std::size_t caret = 0;
  // Undo keeps the entire earlier text and its selection rather than a difference. The three
  // values have meaning only while canUndo is set.
  std::u16string undoText;
  std::size_t undoAnchor = 0, undoCaret = 0;
  bool canUndo = false;
  bool tracking = false;  // the left button went down in the edit and is held
  HFONT font = nullptr;
  bool passwordCharSet = false;  // EM_SETPASSWORDCHAR was sent; else the style decides
  char16_t passwordChar = 0;
};

// The character a password edit shows for each of its own; 0 for an edit that shows its text.
char16_t PasswordCharLocked(const Window& w, const EditModel& e) {
  // A character set by message wins over the style even when it is 0, which makes the edit show
  // its text.
  if (e.passwordCharSet) return e.passwordChar;
  return (w.style & ES_PASSWORD) ? u'*' : 0;
}

struct ListModel {
  // Index of the item in the first visible row; client y 0 belongs to it.
  int top = 0;
  // In pixels. LB_SETITEMHEIGHT keeps it between 1 and 255.
  int itemHeight = 16;
  bool tracking = false;
  HFONT font = nullptr;
};

// Both live in the window's state slots and are touched only under UserLock(), together with
// the text and style of the window record.
EditModel& EditOfLocked(Window& w) { return ControlState<EditModel>::OfLocked(w); }
ListModel& ListOfLocked(Window& w) { return ControlState<ListModel>::OfLocked(w); }

bool AcceptsInputLocked(const Window& w) { return !(w.style & WS_DISABLED); }
// A read-only edit still takes the mouse and the caret keys, which ask for AcceptsInputLocked.
// Typing, deleting, cutting, pasting and undoing ask for this stricter test.
bool EditableLocked(const Window& w) { return AcceptsInputLocked(w) && !(w.style & ES_READONLY); }

// The text can become shorter than the stored positions, and string replace and substr throw when
// their start lies past the end. Code that is about to use the positions therefore clamps them
// first.
void ClampLocked(const Window& w, EditModel& e) {
  e.anchor = std::min(e.anchor, w.text.size());
  e.caret = std::min(e.caret, w.text.size());
}

// Replaces the selection with the text, keeping what was there for one undo. Called with the
// lock held; the caller sends EN_UPDATE and EN_CHANGE once it is released.
void ReplaceSelectionLocked(Window& w, EditModel& e, const std::u16string& text, bool undoable) {
  ClampLocked(w, e);
  if (undoable) {
    // The whole text and both positions are saved before the replacement, so that undo can put the
    // selection back with the text.
    e.undoText = w.text;
    e.undoAnchor = e.anchor;
    e.undoCaret = e.caret;
    e.canUndo = true;
  }
  // Replacing positions 1 to 3 of "abcd" with "X" gives "aXd" and leaves anchor and caret together
  // at 2, just after the new text. An empty text makes this a plain deletion, and equal positions
  // make it an insertion.
  const std::size_t from = std::min(e.anchor, e.caret), to = std::max(e.anchor, e.caret);
  w.text.replace(from, to - from, text);
  e.anchor = e.caret = from + text.size();
}

// Both notifications run code of the parent, so this belongs after the locked block that made the
// change, never inside it.
void NotifyEdited(HWND hwnd) {
  Notify(hwnd, EN_UPDATE);
  Notify(hwnd, EN_CHANGE);
}

// Clamps the stored positions as well, which is why the model is not const. Empty when nothing is
// selected.
std::u16string SelectedTextLocked(const Window& w, EditModel& e) {
  ClampLocked(w, e);
  const std::size_t from = std::min(e.anchor, e.caret), to = std::max(e.anchor, e.caret);
  return w.text.substr(from, to - from);
}

// The block belongs to the clipboard once SetClipboardData succeeds and must not be freed after
// that; until then it is ours, so a failure to lock or store it frees it. The clipboard wants
// movable memory, hence GMEM_MOVEABLE. Once opened, the clipboard is closed whatever happened in
// between.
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
    // The block's size bounds the scan, so text without a terminator cannot run past its end. The
    // size may be rounded up, which is why the terminator is looked for too.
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

// The character boundary nearest to a client x, measured with the edit's font.
std::size_t EditPositionFromX(HWND hwnd, const std::u16string& text, HFONT font, int x) {
  HDC dc = GetDC(hwnd);
  // Without a DC nothing can be measured, and the position falls to the end of the text.
  if (!dc) return text.size();
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  std::size_t best = 0;
  int previousWidth = 0;
  for (std::size_t i = 1; i <= text.size(); ++i) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(i), &size);
    // A character is passed once x reaches its middle. With characters 10 pixels wide, x = 14 is
    // below (10 + 20) / 2 = 15 and gives position 1, while x = 15 gives 2. A negative x stops at
    // the first test and gives 0.
    if (x < (previousWidth + size.cx) / 2) break;
    best = i;
    previousWidth = size.cx;
  }
  if (previous) SelectObject(dc, previous);
  ReleaseDC(hwnd, dc);
  return best;
}

// Caret movement and deletion keys; true when the text changed.
bool EditKeyDown(HWND hwnd, Window& w, UINT key) {
  std::lock_guard<std::mutex> guard(UserLock());
  if (!AcceptsInputLocked(w)) return false;
  EditModel& e = EditOfLocked(w);
  ClampLocked(w, e);
  // Shift leaves the anchor where it is and so extends the selection; without it the anchor
  // follows the caret at the end of the function.
  const bool extend = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  std::size_t caret = e.caret;
  switch (key) {
    case VK_LEFT:
      // With a selection and no Shift, the left arrow collapses it to its left end instead of
      // moving by one; the right arrow does the same towards the right end.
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
        // With nothing selected, the anchor moves one unit past the caret, so that the unit there
        // becomes the selection to delete. At the end of the text there is none, and the function
        // has already returned.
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

// Window procedure of the Edit class. Text, style and model are used in short locked blocks, while
// notifications, clipboard, measuring, focus and capture run between them without the lock. State
// may change in such a gap, so a handler must not rely in its second block on what it saw in the
// first.
LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      {
        std::lock_guard<std::mutex> guard(UserLock());
        EditModel& e = EditOfLocked(*w);
        // The old positions and the undo text refer to a text that has been replaced, so both are
        // dropped.
        e.anchor = e.caret = 0;
        e.canUndo = false;
      }
      NotifyEdited(hwnd);
      return r;
    }
    case WM_CHAR: {
      bool refused = false;
      {
        std::lock_guard<std::mutex> guard(UserLock());
        if (!EditableLocked(*w)) return 0;
        EditModel& e = EditOfLocked(*w);
        ClampLocked(*w, e);
        if (wParam == VK_BACK) {
          if (e.anchor == e.caret) {
            if (e.caret == 0) return 0;
            // Backspace without a selection selects the unit before the caret and then takes the
            // same path as with one. At position 0 there is nothing to remove, and the return
            // above also keeps the notifications from going out.
            e.anchor = e.caret - 1;
          }
          ReplaceSelectionLocked(*w, e, u"", true);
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
      // Handled after the locked block, so the beep is not made under the lock; the text is
      // unchanged and the parent hears nothing.
      if (refused) {
        MessageBeep(MB_OK);  // a numbers-only edit takes digits only
        return 0;
      }
      NotifyEdited(hwnd);
      return 0;
    }
    case WM_KEYDOWN:
      if (EditKeyDown(hwnd, *w, static_cast<UINT>(wParam))) NotifyEdited(hwnd);
      return 0;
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
        // A cut in an edit that cannot be changed ends as a plain copy.
        remove = msg == WM_CUT && EditableLocked(*w);
      }
      if (selected.empty()) return 0;
      PutTextOnClipboard(hwnd, selected);
      if (!remove) return 0;
      // A cut continues as WM_CLEAR, which tests the edit and its selection again, because the
      // lock was free while the clipboard was in use.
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
      bool multiline;
      {
        std::lock_guard<std::mutex> guard(UserLock());
        if (!EditableLocked(*w)) return 0;
        multiline = (w->style & ES_MULTILINE) != 0;
      }
      // The clipboard is read without the lock. The edit may have become read-only or disabled by
      // the time it is taken again, hence the second test below.
      const std::u16string text = TextFromClipboard(hwnd, multiline);
      if (text.empty()) return 0;
      {
        std::lock_guard<std::mutex> guard(UserLock());
        if (!EditableLocked(*w)) return 0;
        ReplaceSelectionLocked(*w, EditOfLocked(*w), text, true);
      }
      NotifyEdited(hwnd);
      return 0;
    }
    case EM_REPLACESEL: {
      if (!lParam) return 0;
      {
        std::lock_guard<std::mutex> guard(UserLock());
        // No test for read-only or disabled here: a program may change an edit that its user may
        // not. wParam says whether the change can be undone.
        ReplaceSelectionLocked(*w, EditOfLocked(*w), reinterpret_cast<LPCWSTR>(lParam), wParam != 0);
      }
      NotifyEdited(hwnd);
      return 0;
    }
    case WM_UNDO:
    case EM_UNDO: {
      {
        std::lock_guard<std::mutex> guard(UserLock());
        EditModel& e = EditOfLocked(*w);
        // With nothing to undo, EM_UNDO reports FALSE while WM_UNDO still answers TRUE.
        if (!EditableLocked(*w) || !e.canUndo) return msg == EM_UNDO ? FALSE : TRUE;
        // The undone text becomes the undo of the undo, as the system's edit keeps one level.
        std::swap(w->text, e.undoText);
        // The positions are swapped with the text, so each pair stays with the string it was saved
        // for. canUndo remains set, which makes a second undo bring the change back.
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
    case EM_SETREADONLY: {
      std::lock_guard<std::mutex> guard(UserLock());
      w->style = wParam ? (w->style | ES_READONLY) : (w->style & ~ES_READONLY);
      return TRUE;
    }
    case EM_GETSEL: {
      std::lock_guard<std::mutex> guard(UserLock());
      EditModel& e = EditOfLocked(*w);
      ClampLocked(*w, e);
      const DWORD from = static_cast<DWORD>(std::min(e.anchor, e.caret));
      const DWORD to = static_cast<DWORD>(std::max(e.anchor, e.caret));
      // Either pointer may be null. They receive the full positions, while the packed return value
      // has 16 bits for each.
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
      // An end of -1 reaches to the end of the text, so 0 and -1 select all of it. The end becomes
      // the caret, which gives a backward selection when it lies before the start.
      e.caret = end < 0 ? length : std::min(static_cast<std::size_t>(end), length);
      return 0;
    }
    case EM_LIMITTEXT: return 0;
    case EM_SETPASSWORDCHAR: {
      std::lock_guard<std::mutex> guard(UserLock());
      EditModel& e = EditOfLocked(*w);
      e.passwordCharSet = true;
      e.passwordChar = static_cast<char16_t>(wParam);
      // The style bit follows the character, so code that looks at the style agrees with what the
      // edit shows. A character of 0 clears the bit.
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
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE: {
      std::u16string text;
      HFONT font;
      {
        std::lock_guard<std::mutex> guard(UserLock());
        EditModel& e = EditOfLocked(*w);
        // Pointer movement matters only during a drag that began in this edit.
        if (!AcceptsInputLocked(*w) || (msg == WM_MOUSEMOVE && !e.tracking)) return 0;
        text = w->text;
        font = e.font;
      }
      // The cast keeps the sign: during a drag the pointer can be left of the client area, and -5
      // must not be read as 65531. Measuring uses the copies of text and font taken above, so the
      // lock is free meanwhile.
      const std::size_t at = EditPositionFromX(hwnd, text, font, static_cast<short>(LOWORD(lParam)));
      {
        std::lock_guard<std::mutex> guard(UserLock());
        EditModel& e = EditOfLocked(*w);
        e.caret = at;
        if (msg == WM_LBUTTONDOWN) {
          // A plain click collapses the selection at the new caret, and a click with Shift extends
          // it from the old anchor. Moves change the caret alone, which is what drags the
          // selection out.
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
      // The capture is given up only after a press in this edit and only while the edit still
      // holds it, so another window's capture is left alone.
      if (wasTracking && GetCapture() == hwnd) ReleaseCapture();
      return 0;
    }
    case WM_SETFOCUS: Notify(hwnd, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: Notify(hwnd, EN_KILLFOCUS); return 0;
    // Tells a dialog manager that the edit uses characters and arrow keys itself and has a
    // selection that can be set.
    case WM_GETDLGCODE: return DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// Whole rows that fit, but at least 1, so that scrolling and paging work even in a list without
// height. A client 100 pixels high with rows of 16 gives 6.
int ListVisibleRows(HWND hwnd, int itemHeight) {
  RECT client{};
  GetClientRect(hwnd, &client);
  return std::max(1, static_cast<int>(client.bottom - client.top) / std::max(1, itemHeight));
}

// Selects an item of the list, scrolls it into view and tells the parent when it changed and the
// list asks for notifications.
void ListSelect(HWND hwnd, const std::shared_ptr<Window>& w, int index) {
  bool changed = false, notify = false;
  const int itemHeight = [&] {
    std::lock_guard<std::mutex> guard(UserLock());
    return ListOfLocked(*w).itemHeight;
  }();
  // The client area is queried between the two locked blocks, so GetClientRect is not called with
  // the lock held.
  const int visible = ListVisibleRows(hwnd, itemHeight);
  {
    std::lock_guard<std::mutex> guard(UserLock());
    const int count = static_cast<int>(w->items.size());
    if (count == 0) return;
    // Clamping here lets ListKeyDown pass targets such as current - 1 or current + page without
    // testing them. The count is read afresh, since items may have gone since the caller looked.
    index = std::clamp(index, 0, count - 1);
    changed = w->curSel != index;
    w->curSel = index;
    ListModel& list = ListOfLocked(*w);
    // Scrolls as little as needed: with 6 rows visible and top 0, selecting item 9 sets top to 9 -
    // 6 + 1 = 4, which puts the item in the last row.
    if (index < list.top) list.top = index;
    else if (index >= list.top + visible) list.top = index - visible + 1;
    notify = (w->style & LBS_NOTIFY) != 0;
  }
  if (changed) {
    InvalidateRect(hwnd, nullptr, TRUE);
    // Comes last, with the lock released and the index stored, so an LBN_SELCHANGE handler reads
    // the new selection. Selecting the same item again is not reported.
    if (notify) Notify(hwnd, LBN_SELCHANGE);
  }
}

// The item under a client point: MAKELONG(nearest item, 1 when the point lies outside the client
// area or below the last item).
LRESULT ListItemFromPoint(HWND hwnd, const std::shared_ptr<Window>& w, int x, int y) {
  RECT client{};
  GetClientRect(hwnd, &client);
  std::lock_guard<std::mutex> guard(UserLock());
  const ListModel& list = ListOfLocked(*w);
  const int count = static_cast<int>(w->items.size());
  bool outside = x < client.left || x >= client.right || y < client.top || y >= client.bottom;
  // With top 2 and rows of 16, y = 40 gives 2 + 40 / 16 = 4. A negative y is handled apart because
  // integer division rounds towards zero: -5 / 16 is 0 and would hit the first visible row instead
  // of the one above it.
  int index = list.top + (y < 0 ? -1 : y / std::max(1, list.itemHeight));
  if (index < 0) {
    index = 0;
    outside = true;
  }
  // An empty list comes through here with index 0 and the outside mark set, so a caller has to
  // test the high word before it uses the index.
  if (index >= count) {
    index = std::max(0, count - 1);
    outside = true;
  }
  return MAKELONG(index, outside ? 1 : 0);
}

// Offers the key to the parent when the list has LBS_WANTKEYBOARDINPUT, and otherwise, or when the
// parent declines, moves the selection. What it needs is copied under the lock first, because the
// parent must be asked without it.
void ListKeyDown(HWND hwnd, const std::shared_ptr<Window>& w, UINT key) {
  int current, count, itemHeight;
  bool wantsKeys;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    if (!AcceptsInputLocked(*w)) return;
    current = w->curSel;
    count = static_cast<int>(w->items.size());
    itemHeight = ListOfLocked(*w).itemHeight;
    wantsKeys = (w->style & LBS_WANTKEYBOARDINPUT) != 0;
  }
  HWND parent = GetParent(hwnd);
  if (wantsKeys && parent) {
    // An answer of -2 means that the parent dealt with the key, 0 or more names the item to
    // select, and -1 goes on to the default movement. Without a selection the current item is sent
    // as 0, since -1 would not fit the unsigned word.
    const LRESULT answer = SendMessageW(parent, WM_VKEYTOITEM, MAKEWPARAM(key, std::max(current, 0)),
                                        reinterpret_cast<LPARAM>(hwnd));
    if (answer == -2) return;
    if (answer >= 0) {
      ListSelect(hwnd, w, static_cast<int>(answer));
      return;
    }
  }
  if (count == 0) return;
  // A page is one row less than what fits, so one row stays in view across the jump: with 6
  // visible rows it moves by 5.
  const int page = std::max(1, ListVisibleRows(hwnd, itemHeight) - 1);
  int target;
  switch (key) {
    // With nothing selected, the arrow and page keys begin at the first item.
    case VK_UP: target = current < 0 ? 0 : current - 1; break;
    case VK_DOWN: target = current < 0 ? 0 : current + 1; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = count - 1; break;
    case VK_PRIOR: target = current < 0 ? 0 : current - page; break;
    case VK_NEXT: target = current < 0 ? 0 : current + page; break;
    default: return;
  }
  ListSelect(hwnd, w, target);
}

// Window procedure of the ListBox class. Geometry, scrolling, input and font are handled here on
// top of ListModel, while the items and the selected index belong to ItemsMessage, to which
// unlisted messages go as well.
LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  switch (msg) {
    case LB_INSERTSTRING:
    case LB_ADDSTRING: {
      const LRESULT at = ItemsMessage(w, hwnd, msg, wParam, lParam, false);
      // Errors are negative, so a refused addition asks for no repaint.
      if (at >= 0) InvalidateRect(hwnd, nullptr, TRUE);
      return at;
    }
    case LB_ITEMFROMPOINT:
      return ListItemFromPoint(hwnd, w, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    case LB_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (!rect) return LB_ERR;
      RECT client{};
      GetClientRect(hwnd, &client);
      std::lock_guard<std::mutex> guard(UserLock());
      if (wParam >= w->items.size()) return LB_ERR;
      const ListModel& list = ListOfLocked(*w);
      // Relative to the scroll position: with top 2 and rows of 16, item 5 starts at 48 and item 1
      // at -16. An item outside the client area still gets its rectangle.
      const int top = (static_cast<int>(wParam) - list.top) * list.itemHeight;
      *rect = RECT{0, top, client.right - client.left, top + list.itemHeight};
      return 0;
    }
    case LB_GETTOPINDEX: {
      std::lock_guard<std::mutex> guard(UserLock());
      return ListOfLocked(*w).top;
    }
    case LB_SETTOPINDEX: {
      std::lock_guard<std::mutex> guard(UserLock());
      // Index 0 is accepted for an empty list too, so a caller can scroll to the start without
      // asking for the count.
      if (wParam >= w->items.size() && !(wParam == 0 && w->items.empty())) return LB_ERR;
      ListOfLocked(*w).top = static_cast<int>(wParam);
      return 0;
    }
    case LB_GETITEMHEIGHT: {
      std::lock_guard<std::mutex> guard(UserLock());
      return ListOfLocked(*w).itemHeight;
    }
    case LB_SETITEMHEIGHT: {
      const int height = static_cast<short>(LOWORD(lParam));
      // Keeps the height positive for the row arithmetic that divides by it.
      if (height <= 0 || height > 255) return LB_ERR;
      std::lock_guard<std::mutex> guard(UserLock());
      ListOfLocked(*w).itemHeight = height;
      return 0;
    }
    case WM_SETFONT: {
      {
        std::lock_guard<std::mutex> guard(UserLock());
        ListOfLocked(*w).font = reinterpret_cast<HFONT>(wParam);
      }
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_GETFONT: {
      std::lock_guard<std::mutex> guard(UserLock());
      return reinterpret_cast<LRESULT>(ListOfLocked(*w).font);
    }
    case WM_KEYDOWN: ListKeyDown(hwnd, w, static_cast<UINT>(wParam)); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE: {
      bool notify;
      {
        std::lock_guard<std::mutex> guard(UserLock());
        if (!AcceptsInputLocked(*w) || (msg == WM_MOUSEMOVE && !ListOfLocked(*w).tracking)) return 0;
        notify = (w->style & LBS_NOTIFY) != 0;
      }
      if (msg != WM_MOUSEMOVE) {
        // Runs without the lock, because SetFocus leads to WM_SETFOCUS and that handler takes it;
        // with the lock held the thread would wait for itself.
        if (GetFocus() != hwnd) SetFocus(hwnd);
        SetCapture(hwnd);
        std::lock_guard<std::mutex> guard(UserLock());
        ListOfLocked(*w).tracking = true;
      }
      const LRESULT hit = ListItemFromPoint(hwnd, w, static_cast<short>(LOWORD(lParam)),
                                            static_cast<short>(HIWORD(lParam)));
      // A point outside the items changes nothing, so a drag past the edge keeps the last
      // selection.
      if (!HIWORD(hit)) ListSelect(hwnd, w, LOWORD(hit));
      // The selection has been updated by now, so an LBN_DBLCLK handler finds the clicked item
      // selected.
      if (msg == WM_LBUTTONDBLCLK && notify && !HIWORD(hit)) Notify(hwnd, LBN_DBLCLK);
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_CANCELMODE: {
      bool wasTracking;
      {
        std::lock_guard<std::mutex> guard(UserLock());
        ListModel& list = ListOfLocked(*w);
        wasTracking = list.tracking;
        list.tracking = false;
      }
      if (wasTracking && GetCapture() == hwnd) ReleaseCapture();
      return 0;
    }
    case WM_MOUSEWHEEL: {
      std::lock_guard<std::mutex> guard(UserLock());
      if (!AcceptsInputLocked(*w)) return 0;
      ListModel& list = ListOfLocked(*w);
      // One wheel notch is 120 units and moves three rows. Turning the wheel forward gives a
      // positive value, which lowers top: from top 10, one notch forward gives 7.
      const int notches = static_cast<short>(HIWORD(wParam)) / 120;
      const int last = std::max(0, static_cast<int>(w->items.size()) - 1);
      list.top = std::clamp(list.top - notches * 3, 0, last);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      bool notify;
      {
        std::lock_guard<std::mutex> guard(UserLock());
        notify = (w->style & LBS_NOTIFY) != 0;
      }
      // A list reports focus changes only with LBS_NOTIFY, whereas an edit reports them regardless
      // of style.
      if (notify) Notify(hwnd, msg == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
      return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default: return ItemsMessage(w, hwnd, msg, wParam, lParam, false);
  }
}

LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  // The window of numbers reaches 0x20 past CB_SETITEMDATA. Messages inside it that ItemsMessage
  // does not map go from there to the default procedure, so they are not lost.
  if (msg >= CB_GETEDITSEL && msg <= CB_SETITEMDATA + 0x20) return ItemsMessage(w, hwnd, msg, wParam, lParam, true);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

std::once_flag* g_systemClassesOnce = nullptr;
std::uint64_t g_systemClassesGeneration = 0;

}  // namespace

// Stands in for classes that have no behaviour of their own here, such as Static and the common
// controls. They are registered so that windows of these classes can be created.
LRESULT ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProcW(hwnd, msg, wParam, lParam); }

// Window procedure of the dialog class. The dialog procedure sees each message first, and a
// nonzero return from it ends the handling; otherwise the defaults below apply.
LRESULT DialogBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  DLGPROC proc;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    // Copied under the lock and called without it, since a dialog procedure calls window functions
    // that take the lock themselves.
    proc = w->dlgProc;
  }
  if (proc) {
    INT_PTR handled = 0;
    try {
      handled = proc(hwnd, msg, wParam, lParam);
    } catch (...) {
      // An exception must not unwind through the message dispatch; the message counts as not
      // handled, and the default applies.
      handled = 0;
    }
    if (handled) {
      switch (msg) {
        case WM_INITDIALOG:
        case WM_CTLCOLORBTN:
        // For these messages the returned value is itself the answer, a focus choice or a brush.
        // For the others nonzero merely means handled, and the result is what the procedure left
        // in dlgMsgResult.
        case WM_CTLCOLORSTATIC: return handled;
        default: {
          std::lock_guard<std::mutex> guard(UserLock());
          return w->dlgMsgResult;
        }
      }
    }
  }
  switch (msg) {
    case WM_CLOSE:
      // Closing becomes the Cancel command, so a dialog procedure has one place that decides
      // whether to end. It is posted and therefore runs after WM_CLOSE has returned.
      PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDCANCEL)));
      return 0;
    case WM_INITDIALOG: return 0;
    case DM_SETDEFID: {
      std::lock_guard<std::mutex> guard(UserLock());
      w->dlgDefId = static_cast<int>(wParam);
      // Tells a default id set to 0, which means no default, from one that was never set.
      // DM_GETDEFID searches the children only in the second case.
      w->dlgDefIdSet = true;
      return TRUE;
    }
    case DM_GETDEFID: {
      {
        std::lock_guard<std::mutex> guard(UserLock());
        if (w->dlgDefIdSet) return w->dlgDefId ? MAKELONG(w->dlgDefId, DC_HASDEFID) : 0;
      }
      // Without a chosen one, the push button created as the default.
      for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // Sent outside the locked block, because ButtonProc takes the lock to read its style and
        // would block on it.
        if (SendMessageW(child, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
          return MAKELONG(GetDlgCtrlID(child), DC_HASDEFID);
      }
      return 0;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// Registers the built-in classes once for each generation of the user state. Further calls return
// at the first test, so callers need not keep track; a new generation gets its own set.
void RegisterSystemClasses() {
  {
    std::lock_guard<std::mutex> guard(UserLock());
    if (g_systemClassesGeneration == S().generation) return;
    g_systemClassesGeneration = S().generation;
  }
  (void)g_systemClassesOnce;
  struct Def {
    const char16_t* name;
    WNDPROC proc;
  };
  static const Def defs[] = {
      {u"#32770", &DialogBoxProc},       {u"Button", &ButtonProc},       {u"Static", &ControlProc},
      {u"Edit", &EditProc},              {u"ListBox", &ListBoxProc},     {u"ComboBox", &ComboBoxProc},
      {u"ScrollBar", &ControlProc},      {u"SysListView32", &ControlProc}, {u"SysTreeView32", &ControlProc},
      {u"SysTabControl32", &ControlProc}, {u"msctls_progress32", &ControlProc}, {u"tooltips_class32", &ControlProc},
      {u"ToolbarWindow32", &ControlProc}, {u"ReBarWindow32", &ControlProc}, {u"msctls_statusbar32", &ControlProc},
      {u"msctls_trackbar32", &ControlProc}, {u"msctls_updown32", &ControlProc}, {u"SysLink", &ControlProc},
      {u"ComboBoxEx32", &ControlProc},   {u"SysHeader32", &ControlProc}};
  std::lock_guard<std::mutex> guard(UserLock());
  State& s = S();
  for (const Def& d : defs) {
    auto c = std::make_shared<WindowClass>();
    c->name = d.name;
    c->info.cbSize = sizeof(WNDCLASSEXW);
    c->info.lpfnWndProc = d.proc;
    c->info.style = CS_GLOBALCLASS;
    c->info.cbWndExtra = std::u16string_view(d.name) == u"#32770" ? 48 : 0;  // DLGWINDOWEXTRA, 64-bit
    c->system = true;
    // The dialog class has the fixed atom that its name spells out. The others get 0xC000 plus the
    // number of classes already present: in an empty table Button comes second and gets 0xC001.
    c->atom = std::u16string_view(d.name) == u"#32770" ? 32770 : static_cast<ATOM>(0xC000 + s.classes.size());
    s.classes.push_back(c);
  }
}

}  // namespace tw::user

using namespace tw;
using namespace tw::user;

// The script takes over the answering of modal boxes shown from now on; an empty one brings the
// headless answer back. A box that is already running keeps the copy it took.
void tw::SetModalBoxScript(ModalBoxScript script) {
  std::lock_guard<std::mutex> guard(g_scriptLock);
  g_script = std::move(script);
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) {
  // The size field must match exactly. The requested class bits are not looked at, since all the
  // classes are registered together.
  if (!icc || icc->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
  RegisterSystemClasses();
  return TRUE;
}

// --- dialog items ---

HWND GetDlgItem(HWND dialog, int id) {
  // Searches the direct children only, and the first one wins when ids repeat. A missing child
  // gives null and sets the last error, which the other item functions pass on as their own
  // failure.
  auto w = LookupWindow(dialog);
  if (!w) return nullptr;
  std::lock_guard<std::mutex> guard(UserLock());
  for (HWND c : w->children)
    if (auto cw = FindWindowLocked(c); cw && static_cast<int>(cw->id) == id) return c;
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) { return static_cast<int>(GetWindowLongPtrW(hwnd, GWLP_ID)); }

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowTextW(item, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int capacity) {
  // Emptied first, so the buffer holds a valid string even when the item does not exist.
  if (buffer && capacity > 0) buffer[0] = 0;
  HWND item = GetDlgItem(dialog, id);
  return item ? static_cast<UINT>(GetWindowTextW(item, buffer, capacity)) : 0;
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  // The same 32 bits are read two ways: 0xFFFFFFFF is written as -1 when signed and as 4294967295
  // when not.
  std::u16string text = isSigned ? WideFormat(u"%d", static_cast<int>(value)) : WideFormat(u"%u", value);
  return SetDlgItemTextW(dialog, id, text.c_str());
}

// Accepts leading blanks, a minus when isSigned, digits and trailing blanks; any other character
// fails the whole field, so "12a" gives 0. translated starts as FALSE and turns TRUE at the single
// successful exit, which is how a caller tells a failure from a real 0.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  WCHAR buffer[64];
  if (!GetDlgItemTextW(dialog, id, buffer, 64)) return 0;
  const char16_t* p = buffer;
  while (WideIsSpace(*p)) ++p;
  bool negative = false;
  if (isSigned && *p == u'-') {
    negative = true;
    ++p;
  }
  if (!WideIsDigit(*p)) return 0;
  unsigned long long v = 0;
  for (; WideIsDigit(*p); ++p) {
    v = v * 10 + static_cast<unsigned>(*p - u'0');
    // Tested after each digit, so v stays below about ten times the 32-bit limit and cannot
    // overflow its 64 bits, however long the text is.
    if (v > 0xFFFFFFFFull) return 0;
  }
  while (WideIsSpace(*p)) ++p;
  if (*p) return 0;
  // The negative side reaches one further: -2147483648 is accepted and 2147483648 is not.
  if (isSigned && (negative ? v > 0x80000000ull : v > 0x7FFFFFFFull)) return 0;
  if (translated) *translated = TRUE;
  // Negated in 64 bits, because 0x80000000 has no positive counterpart in an int.
  return negative ? static_cast<UINT>(-static_cast<long long>(v)) : static_cast<UINT>(v);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return FALSE;
  // Stores the check and nothing more: a Button's siblings in a radio group keep theirs, and no
  // BN_CLICKED is sent.
  SendMessageW(item, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  return item ? static_cast<UINT>(SendMessageW(item, BM_GETCHECK, 0, 0)) : 0;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessageW(item, msg, wParam, lParam) : 0;
}

// Records the result and lets the modal loop stop; the window is hidden but not destroyed here.
// RunModal then sees dlgEnded, reads the result and destroys the box, so the record must survive
// until that point.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  auto w = LookupWindow(dialog);
  if (!w) return FALSE;
  HWND owner;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    w->dlgEnded = true;
    w->dlgResult = result;
    owner = w->owner;
  }
  // The owner is enabled before the dialog is hidden. While it is disabled Windows cannot activate
  // it, and another window would come to the front.
  if (owner) EnableWindow(owner, TRUE);
  ShowWindow(dialog, SW_HIDE);
  PostMessageW(dialog, WM_NULL, 0, 0);  // wakes the modal loop
  return TRUE;
}

// TRUE means that the message has been dealt with, dispatch included, so the caller must not
// dispatch it again. A message for a window outside the dialog gives FALSE and stays with the
// caller.
BOOL IsDialogMessageW(HWND dialog, LPMSG msg) {
  if (!msg || !IsWindow(dialog)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_ESCAPE || msg->wParam == VK_RETURN)) {
    int id = IDCANCEL;
    if (msg->wParam == VK_RETURN) {
      const LRESULT defId = SendMessageW(dialog, DM_GETDEFID, 0, 0);
      // The high word says whether the low word holds a default id. Without one, Enter acts as
      // IDOK.
      id = HIWORD(defId) == DC_HASDEFID ? LOWORD(defId) : IDOK;
    }
    HWND button = GetDlgItem(dialog, id);
    // A disabled default button cannot be pressed by Enter either.
    if (msg->wParam == VK_RETURN && button && !IsWindowEnabled(button)) {
      MessageBeep(MB_OK);
      return TRUE;
    }
    // Sent even when there is no such button, with a null handle, so a dialog without a Cancel
    // button still hears about Escape.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    return TRUE;
  }
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return TRUE;
}

// --- the modal loop ---

namespace {

// A window that no longer exists counts as ended, so the loop stops when a handler destroys the
// box instead of ending it.
bool DialogEnded(HWND box) {
  auto w = LookupWindow(box);
  if (!w) return true;
  std::lock_guard<std::mutex> guard(UserLock());
  return w->dlgEnded;
}

INT_PTR DialogResult(HWND box) {
  auto w = LookupWindow(box);
  // Result for a box that was destroyed before its result could be read.
  if (!w) return -1;
  std::lock_guard<std::mutex> guard(UserLock());
  return w->dlgResult;
}

// Ids of the direct children of class Button, in the order of the child list. They tell a script
// which answers the dialog offers.
std::vector<int> ButtonIds(HWND box) {
  std::vector<int> ids;
  auto w = LookupWindow(box);
  if (!w) return ids;
  std::lock_guard<std::mutex> guard(UserLock());
  for (HWND c : w->children)
    if (auto cw = FindWindowLocked(c); cw && cw->cls->name == u"Button") ids.push_back(static_cast<int>(cw->id));
  return ids;
}

// Shows the box, hands it to the script (or answers it headless) and pumps until it ends.
INT_PTR RunModal(HWND box, ModalBoxInfo info, int headlessAnswer) {
  HWND owner = GetWindow(box, GW_OWNER);
  // The owner is disabled before the box shows, so no input reaches it while the loop runs.
  // MessageBoxIndirectW has already done this for its own box, in which case the test skips it.
  if (owner && IsWindowEnabled(owner)) EnableWindow(owner, FALSE);
  ShowWindow(box, SW_SHOW);
  ModalBoxScript script;
  {
    std::lock_guard<std::mutex> guard(g_scriptLock);
    script = g_script;
  }
  bool forceEnd = false;
  if (script) {
    // Runs on this thread before the loop starts. What it posts is handled by the loop, and if it
    // ends the box itself, the loop body does not run at all.
    script(info);
  } else {
    std::fprintf(stderr, "%s: %s\n", Utf16ToUtf8(info.caption).c_str(), Utf16ToUtf8(info.text).c_str());
    // The answer is posted in the form of a button press, so the dialog procedure sees an ordinary
    // WM_COMMAND and can still do its work before ending.
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(headlessAnswer, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, headlessAnswer)));
    forceEnd = true;
  }
  bool quit = false;
  int quitCode = 0;
  while (!DialogEnded(box)) {
    MSG m;
    // PM_NOREMOVE only looks at the queue. When it is empty and the box is still open, the posted
    // answer has been handled without an EndDialog, and GetMessageW could wait forever.
    if (forceEnd && !PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) {
      // Nobody can answer without a display: a procedure that ignored the answer still ends.
      EndDialog(box, headlessAnswer);
      break;
    }
    BOOL r = GetMessageW(&m, nullptr, 0, 0);
    if (r <= 0) {
      // 0 stands for WM_QUIT, whose exit code is kept for later; a negative value is a failure and
      // ends the loop as well.
      quit = r == 0;
      quitCode = static_cast<int>(m.wParam);
      break;
    }
    // Keys and messages for the box go through the dialog handling; what belongs to other windows
    // of the thread is dispatched here, so they stay alive while the box is open.
    if (!IsDialogMessageW(box, &m)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  INT_PTR result = DialogResult(box);
  // The loop was left by WM_QUIT or by a failure while the box was still open, so no answer was
  // given and the result is 0.
  if (!DialogEnded(box)) result = 0;
  // Repeats what EndDialog does, because the WM_QUIT path does not go through it. The owner is
  // enabled and activated while the box still exists, so that destroying the box does not pass the
  // activation to some other window.
  if (owner && IsWindow(owner)) {
    EnableWindow(owner, TRUE);
    if (IsWindowVisible(owner)) SetActiveWindow(owner);
  }
  if (IsWindow(box)) DestroyWindow(box);
  if (quit) PostQuitMessage(quitCode);  // the loop of the caller must see it
  return result;
}

// --- message boxes ---

struct ButtonDef {
  int id;
  const char16_t* text;
};

// The order is that on the screen from left to right, and also the one in which the default-button
// bits count. An unknown type gives an empty list, which MessageBoxIndirectW reports as
// ERROR_INVALID_MSGBOX_STYLE.
std::vector<ButtonDef> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK: return {{IDCANCEL, u"OK"}};  // the single button answers Escape too
    case MB_OKCANCEL: return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, u"&Abort"}, {IDRETRY, u"&Retry"}, {IDIGNORE, u"&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, u"&Yes"}, {IDNO, u"&No"}, {IDCANCEL, u"Cancel"}};
    case MB_YESNO: return {{IDYES, u"&Yes"}, {IDNO, u"&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, u"&Retry"}, {IDCANCEL, u"Cancel"}};
    case MB_CANCELTRYCONTINUE: return {{IDCANCEL, u"Cancel"}, {IDTRYAGAIN, u"&Try Again"}, {IDCONTINUE, u"&Continue"}};
    default: return {};
  }
}

// Ends the box with the id of the pressed button. The box type is read from DWLP_USER, where
// MessageBoxIndirectW stored the style: an MB_OK box has one button with the id IDCANCEL, and its
// result is translated to IDOK.
INT_PTR MessageBoxDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  HWND button = GetDlgItem(hwnd, id);
  if (!button) return TRUE;  // e.g. Escape on a box without a cancel button
  const bool okBox = (GetWindowLongPtrW(hwnd, DWLP_USER) & MB_TYPEMASK) == MB_OK;
  EndDialog(hwnd, okBox ? IDOK : id);
  return TRUE;
}

}  // namespace

// Builds the box as a dialog window with Static and Button children and hands it to RunModal.
// Returns 0 on failure. The arguments are checked before any window exists, so those early returns
// have nothing to undo.
int MessageBoxIndirectW(const MSGBOXPARAMSW* p) {
  if (!p || p->cbSize != sizeof(MSGBOXPARAMSW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::vector<ButtonDef> buttons = ButtonsOf(p->dwStyle);
  if (buttons.empty()) {
    SetLastError(ERROR_INVALID_MSGBOX_STYLE);
    return 0;
  }
  HWND owner = p->hwndOwner;
  // An owner is disabled for as long as the box is open, which must not happen to the desktop, so
  // it counts as no owner.
  if (owner == GetDesktopWindow()) owner = nullptr;
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  const std::u16string caption = p->lpszCaption ? p->lpszCaption : u"Error";
  const std::u16string text = p->lpszText ? p->lpszText : u"";
  // 100 pixels for each button plus 40, but at least 320: one or two buttons give 320, three give
  // 340.
  const int width = std::max<int>(100 * static_cast<int>(buttons.size()) + 40, 320);
  const int height = 160;
  int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  HWND box = CreateWindowExW(WS_EX_DLGMODALFRAME | ((p->dwStyle & MB_TOPMOST) ? WS_EX_TOPMOST : 0), u"#32770",
                             caption.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, x, y, width, height,
                             owner, nullptr, p->hInstance, nullptr);
  if (!box) return 0;
  // The procedure is set once the window exists, and so does not see the messages of its creation.
  // Both values have to be in place before the first command arrives, because the procedure looks
  // up the style.
  SetWindowLongPtrW(box, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(&MessageBoxDlgProc));
  SetWindowLongPtrW(box, DWLP_USER, static_cast<LONG_PTR>(p->dwStyle));
  ULONG_PTR icon = 0;
  // A user icon is passed on as the value given; otherwise the icon bits choose a number, with
  // 32516 for those not named. A result of 0 means no icon: no icon control is created, and the
  // text starts at 16 instead of 60.
  if (p->dwStyle & MB_USERICON)
    icon = reinterpret_cast<ULONG_PTR>(p->lpszIcon);
  else if (const UINT bits = p->dwStyle & MB_ICONMASK)
    icon = bits == MB_ICONHAND ? 32513 : bits == MB_ICONQUESTION ? 32514 : bits == MB_ICONEXCLAMATION ? 32515 : 32516;
  if (icon) CreateWindowExW(0, u"Static", nullptr, WS_CHILD | WS_VISIBLE | 0x3 /* SS_ICON */, 16, 16, 32, 32, box,
                            reinterpret_cast<HMENU>(20), nullptr, nullptr);
  CreateWindowExW(0, u"Static", text.c_str(), WS_CHILD | WS_VISIBLE | WS_GROUP, icon ? 60 : 16, 16, width - 80, 60, box,
                  reinterpret_cast<HMENU>(0xFFFF), nullptr, nullptr);
  // The default-button bits start at bit 8, so MB_DEFBUTTON2 (0x100) gives index 1. An index
  // beyond the buttons present, such as the third on an MB_YESNO box, falls back to the first and
  // keeps the lookups below in range.
  std::size_t defIndex = (p->dwStyle & MB_DEFMASK) >> 8;
  if (defIndex >= buttons.size()) defIndex = 0;
  // Aligns the row to the right, with 96 pixels for a button of 88 and its gap. Two buttons in a
  // box of 320 start at 320 - 192 - 8 = 120 and at 216, and the last one ends at 304.
  int bx = width - static_cast<int>(buttons.size()) * 96 - 8;
  HWND defButton = nullptr;
  for (std::size_t i = 0; i < buttons.size(); ++i, bx += 96) {
    HWND b = CreateWindowExW(0, u"Button", buttons[i].text,
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == defIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), bx,
                             height - 44, 88, 26, box, reinterpret_cast<HMENU>(static_cast<INT_PTR>(buttons[i].id)),
                             nullptr, nullptr);
    if (i == defIndex) defButton = b;
  }
  ModalBoxInfo info{box, false, caption, text, static_cast<UINT>(p->dwStyle), {}, buttons[defIndex].id, icon,
                    p->dwLanguageId};
  // The script gets the ids that are really on the box, so an MB_OK box lists IDCANCEL although
  // the call returns IDOK.
  for (const auto& b : buttons) info.buttons.push_back(b.id);
  // The box's first activation (and the CBT hook's HCBT_ACTIVATE) happens when it is shown.
  HWND owner2 = GetWindow(box, GW_OWNER);
  // Done here because the box is shown before RunModal is entered. RunModal finds the owner
  // disabled already, and still enables it at the end.
  if (owner2 && IsWindowEnabled(owner2)) EnableWindow(owner2, FALSE);
  // Focus is on the default button before anyone can see the box, so a watcher never finds
  // it on the box itself.
  if (defButton && IsWindow(defButton)) SetFocus(defButton);
  ShowWindow(box, SW_SHOW);
  INT_PTR r = RunModal(box, info, buttons[defIndex].id);
  return static_cast<int>(r);
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  MSGBOXPARAMSW p{};
  p.cbSize = sizeof p;
  p.hwndOwner = owner;
  p.lpszText = text;
  p.lpszCaption = caption;
  p.dwStyle = type;
  return MessageBoxIndirectW(&p);
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  // Null stays null in the call below and does not turn into an empty string, because
  // MessageBoxIndirectW replaces a null caption, but not an empty one, with "Error".
  std::u16string t = text ? AnsiToWide(text) : std::u16string();
  std::u16string c = caption ? AnsiToWide(caption) : std::u16string();
  return MessageBoxW(owner, text ? t.c_str() : nullptr, caption ? c.c_str() : nullptr, type);
}

// --- dialogs from templates ---

namespace {

// Reads a name-or-ordinal field: 0 (none), 0xFFFF followed by an ordinal, or a string.
const WORD* ReadNameOrOrdinal(const WORD* p, std::u16string* name, WORD* ordinal) {
  *ordinal = 0;
  name->clear();
  // Each return gives the address just after the field, which keeps the parse in step: one word
  // for none, two for an ordinal, and the length plus the terminator for a string.
  if (*p == 0) return p + 1;
  if (*p == 0xFFFF) {
    *ordinal = p[1];
    return p + 2;
  }
  while (*p) name->push_back(static_cast<char16_t>(*p++));
  return p + 1;
}

const WORD* AlignDword(const WORD* p) {
  // Rounds an address up to a multiple of 4: 0x1002 becomes 0x1004, and 0x1004 stays. It works on
  // the memory address and not on the offset in the template, so the template itself must start on
  // a DWORD boundary.
  auto v = reinterpret_cast<std::uintptr_t>(p);
  return reinterpret_cast<const WORD*>((v + 3) & ~static_cast<std::uintptr_t>(3));
}

// Dialog units to pixels with the base units of the default dialog font (8 by 16).
int DuX(int v) { return v * 8 / 4; }
// With these base units both factors come to 2, so 50 by 14 dialog units become 100 by 28 pixels.
// Multiplying before dividing keeps the fraction from being lost.
int DuY(int v) { return v * 16 / 8; }

// Walks the template with p moving forward over fields of varying length, creates the dialog and
// its controls, and then sends WM_INITDIALOG. Returns null when the input is refused, when a
// window cannot be created, or when the dialog no longer exists after WM_INITDIALOG.
HWND CreateFromTemplate(HINSTANCE instance, LPCDLGTEMPLATEW t, HWND owner, DLGPROC proc, LPARAM initParam) {
  if (!t) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const WORD* raw = reinterpret_cast<const WORD*>(t);
  // In the standard form these two words are the style. The pair 1, 0xFFFF marks the extended
  // form, whose fields lie at other offsets and would be misread below.
  if (raw[0] == 1 && raw[1] == 0xFFFF) {
    // The extended form is not read here.
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  const WORD* p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(t) + sizeof(DLGTEMPLATE));
  std::u16string menu, cls, title, font;
  WORD ord = 0;
  // The menu, like the font further down, is read for its length: a field stepped over wrongly
  // would shift everything that follows it.
  p = ReadNameOrOrdinal(p, &menu, &ord);
  p = ReadNameOrOrdinal(p, &cls, &ord);
  // A class given as an ordinal leaves cls empty too, and so gets the standard dialog class.
  const std::u16string className = cls.empty() ? u"#32770" : cls;
  while (*p) title.push_back(static_cast<char16_t>(*p++));
  ++p;
  // The point size and font name are present only with this style. Reading them without it would
  // eat into the first item.
  if (t->style & DS_SETFONT) {
    ++p;  // point size
    while (*p) font.push_back(static_cast<char16_t>(*p++));
    ++p;
  }
  // WS_VISIBLE is held back so that the dialog does not appear before its controls exist and
  // WM_INITDIALOG has run; the end of the function honours it.
  HWND dlg = CreateWindowExW(t->dwExtendedStyle, className.c_str(), title.c_str(), t->style & ~WS_VISIBLE, DuX(t->x),
                             DuY(t->y), DuX(t->cx), DuY(t->cy), owner, nullptr, instance, nullptr);
  if (!dlg) return nullptr;
  // Set once the window exists, so the procedure does not see the messages sent during creation;
  // it is in place before the controls are made.
  SetWindowLongPtrW(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  HWND firstTab = nullptr;
  for (WORD i = 0; i < t->cdit; ++i) {
    // Items begin on DWORD boundaries, while the strings and creation data before them can end
    // anywhere.
    p = AlignDword(p);
    const auto* item = reinterpret_cast<const DLGITEMTEMPLATE*>(p);
    p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(p) + sizeof(DLGITEMTEMPLATE));
    std::u16string itemClass, itemText;
    WORD classOrd = 0, textOrd = 0;
    p = ReadNameOrOrdinal(p, &itemClass, &classOrd);
    p = ReadNameOrOrdinal(p, &itemText, &textOrd);
    // Number of bytes of creation data, which are stepped over and not passed to the control.
    const WORD extra = *p++;
    p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(p) + extra);
    if (classOrd) {
      static const char16_t* const kAtoms[] = {u"Button", u"Edit", u"Static", u"ListBox", u"ScrollBar", u"ComboBox"};
      // Ordinals 0x80 to 0x85 index the table, so 0x81 is Edit and 0x85 ComboBox; any other
      // becomes a Static.
      itemClass = classOrd >= 0x80 && classOrd <= 0x85 ? kAtoms[classOrd - 0x80] : u"Static";
    }
    // WS_CHILD is added because a template may leave it out, and without it the menu argument
    // would not be taken as the control's id.
    HWND c = CreateWindowExW(item->dwExtendedStyle, itemClass.c_str(), itemText.c_str(), item->style | WS_CHILD,
                             DuX(item->x), DuY(item->y), DuX(item->cx), DuY(item->cy), dlg,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(item->id)), instance, nullptr);
    if (!c) {
      // One control that cannot be created fails the whole dialog. Destroying the dialog takes the
      // controls made so far with it.
      DestroyWindow(dlg);
      return nullptr;
    }
    // The first enabled tab stop in template order; it stays null when there is none.
    if (!firstTab && (item->style & WS_TABSTOP) && !(item->style & WS_DISABLED)) firstTab = c;
  }
  // A nonzero answer leaves the focus to the dialog manager, and the control is remembered. Zero
  // means that the procedure has set the focus itself, so nothing is stored. The control is tested
  // again because the procedure may have destroyed it.
  if (SendMessageW(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), initParam) && firstTab && IsWindow(firstTab)) {
    // Focus goes to the first tab stop when the box is shown.
    SetPropW(dlg, u"tw.dlg.focus", firstTab);
  }
  // The procedure may also have destroyed the dialog itself during WM_INITDIALOG.
  if (!IsWindow(dlg)) return nullptr;
  if (t->style & WS_VISIBLE) {
    if (HWND f = static_cast<HWND>(GetPropW(dlg, u"tw.dlg.focus")); f && IsWindow(f)) SetFocus(f);
    ShowWindow(dlg, SW_SHOW);
  }
  return dlg;
}

}  // namespace

// Modeless: returns as soon as the dialog is set up, and the caller's own message loop has to pass
// messages to IsDialogMessageW for Enter and Escape to work.
HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW t, HWND owner, DLGPROC proc, LPARAM initParam) {
  return CreateFromTemplate(instance, t, owner, proc, initParam);
}

// Returns -1 when the dialog cannot be created, and otherwise the value given to EndDialog. A
// procedure that calls EndDialog during WM_INITDIALOG has already marked the dialog as ended, so
// RunModal's loop is not entered and the result comes straight back.
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW t, HWND owner, DLGPROC proc, LPARAM initParam) {
  if (t) {
    // A modal dialog shows after WM_INITDIALOG, whatever its template says.
    HWND dlg = nullptr;
    DLGTEMPLATE copyHeader = *t;
    (void)copyHeader;
    dlg = CreateFromTemplate(instance, t, owner, proc, initParam);
    if (!dlg) return -1;
    // CreateFromTemplate sets the focus only for a template with WS_VISIBLE. One without it gets
    // the focus here, before RunModal shows the dialog.
    if (HWND f = static_cast<HWND>(GetPropW(dlg, u"tw.dlg.focus")); f && IsWindow(f)) SetFocus(f);
    WCHAR caption[256];
    GetWindowTextW(dlg, caption, 256);
    // A template has no message text, so that field stays empty. IDCANCEL is what RunModal answers
    // when no script is set.
    ModalBoxInfo info{dlg, true, caption, u"", static_cast<UINT>(t->style), ButtonIds(dlg), IDCANCEL, 0, 0};
    return RunModal(dlg, info, IDCANCEL);
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return -1;
}
