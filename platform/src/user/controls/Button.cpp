// The "Button" class: push buttons, check boxes and radio buttons with their check state, the
// pressed look from the mouse and the space bar, the click notification, and owner drawing
// through the parent's WM_DRAWITEM. Runs on the thread that owns the window.
#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/gdi.h"
#include "platform/user/edit_listbox.h"
#include "user/controls/ControlState.h"
#include "user/controls/Controls.h"

namespace tw::user {
namespace {

constexpr UINT_PTR kMouseTracking = 0x10000;  // pressed by the left button, the capture held
constexpr UINT_PTR kKeyTracking = 0x20000;    // pressed by the space bar
constexpr UINT_PTR kHideFocus = 0x40000;      // keyboard cues hidden: no focus rectangle

// What a button remembers: its check state, the BST_PUSHED and BST_FOCUS bits with the tracking
// ones above, and its font. In the window's state slots; touched only under UserLock().
struct ButtonModel {
  int check = 0;
  UINT_PTR state = 0;
  HFONT font = nullptr;
};

ButtonModel& ButtonOfLocked(Window& w) { return ControlState<ButtonModel>::OfLocked(w); }

UINT_PTR ButtonState(HWND hwnd) {
  UINT_PTR state = 0;
  ControlState<ButtonModel>::UseLocked(hwnd, [&](const ButtonModel& b) { state = b.state; });
  return state;
}

void SetButtonState(HWND hwnd, UINT_PTR state) {
  ControlState<ButtonModel>::UseLocked(hwnd, [&](ButtonModel& b) { b.state = state; });
}

HFONT ButtonFont(HWND hwnd) {
  HFONT font = nullptr;
  ControlState<ButtonModel>::UseLocked(hwnd, [&](const ButtonModel& b) { font = b.font; });
  return font;
}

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
  item.hDC = given ? given : GetDC(hwnd);
  GetClientRect(hwnd, &item.rcItem);
  // The parent draws with the button's font, as it does with a control's own drawing.
  HGDIOBJ previous = nullptr;
  if (HFONT font = ButtonFont(hwnd)) previous = SelectObject(item.hDC, font);
  SendMessageW(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
  if (previous) SelectObject(item.hDC, previous);
  if (!given) ReleaseDC(hwnd, item.hDC);
}

// A push button's face: raised, sunk while pressed, the default one framed, its text centred
// with the mnemonic underlined unless the keyboard cues are hidden.
void DrawPushButton(HWND hwnd, HDC dc, bool isDefault) {
  const UINT_PTR state = ButtonState(hwnd);
  RECT rect{};
  GetClientRect(hwnd, &rect);
  FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
  if (isDefault) {
    FrameRect(dc, &rect, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&rect, -1, -1);
  }
  DrawEdge(dc, &rect, (state & BST_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  std::vector<WCHAR> text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1);
  GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()));
  HGDIOBJ font = ButtonFont(hwnd);
  if (!font) font = GetStockObject(DEFAULT_GUI_FONT);
  HGDIOBJ previous = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  if (state & BST_PUSHED) OffsetRect(&rect, 1, 1);
  DrawTextW(dc, text.data(), -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | ((state & kHideFocus) ? DT_HIDEPREFIX : 0));
  SelectObject(dc, previous);
  if ((state & BST_FOCUS) && !(state & kHideFocus)) {
    InflateRect(&rect, -3, -3);
    DrawFocusRect(dc, &rect);
  }
}

// A check box, radio button or group box: the parent's background, the box (or circle) in its
// check state beside the text, the text grey while disabled, a focus rectangle around the text;
// a group box's etched frame with its text over the top line.
void DrawCheckButton(HWND hwnd, HDC dc, DWORD type, DWORD style, int check) {
  const UINT_PTR state = ButtonState(hwnd);
  RECT rect{};
  GetClientRect(hwnd, &rect);
  HBRUSH background = ControlBackground(hwnd, dc, WM_CTLCOLORSTATIC);
  std::vector<WCHAR> text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1);
  GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()));
  SelectedControlFont font(dc, ButtonFont(hwnd));
  if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  const UINT prefix = (state & kHideFocus) ? DT_HIDEPREFIX : 0;
  if (type == BS_GROUPBOX) {
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    RECT frame = rect;
    frame.top += metrics.tmHeight / 2;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    RECT caption{rect.left + 8, rect.top, rect.right - 8, rect.top + metrics.tmHeight};
    DrawTextW(dc, text.data(), -1, &caption, DT_SINGLELINE | DT_CALCRECT | prefix);
    FillRect(dc, &caption, background);
    DrawTextW(dc, text.data(), -1, &caption, DT_SINGLELINE | prefix);
    return;
  }
  FillRect(dc, &rect, background);
  constexpr int kBox = 13;
  const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
  const bool leftText = style & BS_LEFTTEXT;
  const int boxLeft = leftText ? rect.right - kBox : rect.left;
  RECT box{boxLeft, rect.top + (rect.bottom - rect.top - kBox) / 2, boxLeft + kBox, 0};
  box.bottom = box.top + kBox;
  UINT look = radio ? DFCS_BUTTONRADIO : (check == BST_INDETERMINATE ? DFCS_BUTTON3STATE : DFCS_BUTTONCHECK);
  if (check) look |= DFCS_CHECKED;
  if (state & BST_PUSHED) look |= DFCS_PUSHED;
  if (!IsWindowEnabled(hwnd)) look |= DFCS_INACTIVE;
  DrawFrameControl(dc, &box, DFC_BUTTON, look);
  RECT label = rect;
  if (leftText) label.right = box.left - 4;
  else label.left = box.right + 4;
  const int mode = SetBkMode(dc, TRANSPARENT);
  RECT measured = label;
  DrawTextW(dc, text.data(), -1, &measured, DT_SINGLELINE | DT_CALCRECT | prefix);
  const int height = measured.bottom - measured.top;
  measured.top = label.top + (label.bottom - label.top - height) / 2;
  measured.bottom = measured.top + height;
  measured.right = std::min(measured.right, label.right);
  DrawTextW(dc, text.data(), -1, &measured, DT_SINGLELINE | prefix);
  SetBkMode(dc, mode);
  if ((state & BST_FOCUS) && !(state & kHideFocus) && text[0]) {
    InflateRect(&measured, 1, 1);
    DrawFocusRect(dc, &measured);
  }
}

// The pressed look follows BM_SETSTATE; an owner-drawn button redraws its selection at once.
void SetPushed(const std::shared_ptr<Window>& w, HWND hwnd, bool pushed) {
  const UINT_PTR state = ButtonState(hwnd);
  if (((state & BST_PUSHED) != 0) == pushed) return;
  SetButtonState(hwnd, pushed ? (state | BST_PUSHED) : (state & ~static_cast<UINT_PTR>(BST_PUSHED)));
  if (IsOwnerDraw(w))
    DrawOwnerButton(hwnd, ODA_SELECT, nullptr);
  else
    InvalidateRect(hwnd, nullptr, FALSE);
}

bool InsideClient(HWND hwnd, LPARAM lParam) {
  RECT client{};
  GetClientRect(hwnd, &client);
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  return x >= client.left && x < client.right && y >= client.top && y < client.bottom;
}

void ClickButton(const std::shared_ptr<Window>& w, HWND hwnd) {
  DWORD type;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    type = w->style & BS_TYPEMASK;
    if (type == BS_AUTOCHECKBOX) {
      int& check = ButtonOfLocked(*w).check;
      check = check ? BST_UNCHECKED : BST_CHECKED;
    } else if (type == BS_AUTO3STATE) {
      int& check = ButtonOfLocked(*w).check;
      check = (check + 1) % 3;  // unchecked, checked, indeterminate
    }
  }
  if (type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE) InvalidateRect(hwnd, nullptr, FALSE);
  if (type == BS_AUTORADIOBUTTON) {
    // Checking one radio button of a group clears the others.
    HWND parent = GetParent(hwnd);
    std::vector<HWND> siblings;
    {
      std::lock_guard<std::mutex> guard(UserLock());
      if (auto p = FindWindowLocked(parent)) siblings = p->children;
    }
    for (HWND s : siblings) {
      auto sw = LookupWindow(s);
      if (!sw) continue;
      {
        std::lock_guard<std::mutex> guard(UserLock());
        if (sw->cls->name != u"Button" || (sw->style & BS_TYPEMASK) != BS_AUTORADIOBUTTON) continue;
        ButtonOfLocked(*sw).check = s == hwnd ? BST_CHECKED : BST_UNCHECKED;
      }
      InvalidateRect(s, nullptr, FALSE);
    }
  }
  NotifyParent(hwnd, BN_CLICKED);
}

// A press takes the focus and the capture and shows the button pushed until the release.
void PressButton(const std::shared_ptr<Window>& w, HWND hwnd) {
  SetFocus(hwnd);
  SetCapture(hwnd);
  SetButtonState(hwnd, ButtonState(hwnd) | kMouseTracking);
  SetPushed(w, hwnd, true);
}

// Ends a mouse press; the release clicks when it comes over the button.
void ReleaseButton(const std::shared_ptr<Window>& w, HWND hwnd, bool click) {
  SetButtonState(hwnd, ButtonState(hwnd) & ~kMouseTracking);
  SetPushed(w, hwnd, false);
  if (GetCapture() == hwnd) ReleaseCapture();
  if (click && IsWindow(hwnd)) ClickButton(w, hwnd);
}

// Pressing and clicking with the mouse, the space bar and BM_CLICK.
LRESULT PressMessage(HWND hwnd, const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case BM_CLICK:
      if (IsWindowEnabled(hwnd)) {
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
      if (wParam == VK_SPACE && IsWindowEnabled(hwnd) && !(ButtonState(hwnd) & kKeyTracking)) {
        SetButtonState(hwnd, ButtonState(hwnd) | kKeyTracking);
        SetPushed(w, hwnd, true);
      }
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && (ButtonState(hwnd) & kKeyTracking)) {
        const bool pushed = (ButtonState(hwnd) & BST_PUSHED) != 0;
        SetButtonState(hwnd, ButtonState(hwnd) & ~kKeyTracking);
        SetPushed(w, hwnd, false);
        if (pushed) ClickButton(w, hwnd);
      }
      return 0;
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The focus and its rectangle, which keyboard cues may hide.
LRESULT FocusMessage(HWND hwnd, const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETFOCUS:
      SetButtonState(hwnd, ButtonState(hwnd) | BST_FOCUS);
      if (IsOwnerDraw(w)) DrawOwnerButton(hwnd, ODA_FOCUS, nullptr);
      else InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_KILLFOCUS: {
      // Losing the focus ends any press without a click.
      const UINT_PTR state = ButtonState(hwnd);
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
        if (LOWORD(wParam) == 1) SetButtonState(hwnd, state | kHideFocus);
        if (LOWORD(wParam) == 2) SetButtonState(hwnd, state & ~kHideFocus);
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  switch (msg) {
    case BM_GETCHECK: {
      std::lock_guard<std::mutex> guard(UserLock());
      return ButtonOfLocked(*w).check;
    }
    case BM_SETCHECK: {
      {
        std::lock_guard<std::mutex> guard(UserLock());
        ButtonOfLocked(*w).check = static_cast<int>(wParam);
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case BM_GETSTATE: {
      LRESULT check;
      {
        std::lock_guard<std::mutex> guard(UserLock());
        check = ButtonOfLocked(*w).check;
      }
      return check | static_cast<LRESULT>(ButtonState(hwnd) & (BST_PUSHED | BST_FOCUS));
    }
    case BM_SETSTATE: SetPushed(w, hwnd, wParam != 0); return 0;
    case BM_CLICK:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
    case WM_KEYDOWN:
    case WM_KEYUP: return PressMessage(hwnd, w, msg, wParam, lParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_UPDATEUISTATE: return FocusMessage(hwnd, w, msg, wParam, lParam);
    case WM_SETFONT: {
      {
        std::lock_guard<std::mutex> guard(UserLock());
        ButtonOfLocked(*w).font = reinterpret_cast<HFONT>(wParam);
      }
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_GETFONT: return reinterpret_cast<LRESULT>(ButtonFont(hwnd));
    case WM_SETTEXT:
    case WM_ENABLE: {
      const LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_ERASEBKGND: return 1;  // each kind fills its own background
    case WM_PAINT: {
      DWORD type, style;
      int check;
      {
        std::lock_guard<std::mutex> guard(UserLock());
        style = w->style;
        type = style & BS_TYPEMASK;
        check = ButtonOfLocked(*w).check;
      }
      if (type > BS_AUTORADIOBUTTON && type != BS_OWNERDRAW) return DefWindowProcW(hwnd, msg, wParam, lParam);
      ControlPaintDc paint(hwnd, wParam);
      if (!paint.dc()) return 0;
      if (type == BS_OWNERDRAW)
        DrawOwnerButton(hwnd, ODA_DRAWENTIRE, paint.dc());
      else if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)
        DrawPushButton(hwnd, paint.dc(), type == BS_DEFPUSHBUTTON);
      else
        DrawCheckButton(hwnd, paint.dc(), type, style, check);
      return 0;
    }
    case WM_GETDLGCODE: {
      DWORD type;
      {
        std::lock_guard<std::mutex> guard(UserLock());
        type = w->style & BS_TYPEMASK;
      }
      switch (type) {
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

}  // namespace tw::user
