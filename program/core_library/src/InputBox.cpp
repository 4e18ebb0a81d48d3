/*
 * Shows a modal box with a message, an optional edit field, an optional check box and two buttons.
 * The setters only store values, so they have to be called before DoModal, which builds a dialog
 * template in memory and runs it. DialogProc finds the object through the dialog's user data and
 * passes messages on to it. On OK the text and the check state are written back into the same
 * members that held the defaults.
 */
#include "core_library/InputBox.h"

#include "core_library/TextTranslation.h"
#include "core_library/TimedMessageBox.h"
#include "core_library/WindowTexts.h"

namespace {

std::u16string TextOrEmpty(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

// Position and size in dialog units, which scale with the dialog's font.
struct ControlRect {
  short x, y, cx, cy;
};
// Per control (message, edit, check box, OK, Cancel): default, compact, tall message.
constexpr ControlRect kLayouts[3][5] = {
    {{7, 7, 173, 27}, {7, 36, 173, 14}, {7, 54, 173, 10}, {58, 67, 59, 17}, {122, 67, 59, 17}},
    {{5, 8, 62, 12}, {72, 7, 66, 13}, {7, 54, 173, 10}, {17, 37, 59, 17}, {80, 37, 59, 17}},
    {{7, 7, 173, 53}, {7, 60, 173, 14}, {7, 66, 173, 10}, {58, 79, 59, 17}, {122, 79, 59, 17}},
};

}  // namespace

// The default texts are translated once, at construction; the setters replace them afterwards.
InputBox::InputBox()
    : caption_(TextOrEmpty(TranslateText(u"{app}", "InputBox", 0))),
      okText_(TextOrEmpty(TranslateText(u"OK", "InputBox", 0))),
      cancelText_(TextOrEmpty(TranslateText(u"キャンセル", "InputBox", 0))) {}

void InputBox::SetCaption(LPCWSTR text) { caption_ = TextOrEmpty(text); }
void InputBox::SetMessage(LPCWSTR text) { message_ = TextOrEmpty(text); }
void InputBox::SetButtonTexts(LPCWSTR okText, LPCWSTR cancelText) {
  okText_ = TextOrEmpty(okText);
  cancelText_ = TextOrEmpty(cancelText);
}
// The default text and the user's answer share input_, so showing the same box again starts with
// the last accepted text unless this is called in between.
void InputBox::SetInput(bool shown, LPCWSTR defaultText, bool numbersOnly, bool password) {
  editShown_ = shown;
  input_ = TextOrEmpty(defaultText);
  numbersOnly_ = numbersOnly;
  password_ = password;
}
void InputBox::SetCheckBox(bool shown, LPCWSTR text, bool checked) {
  checkShown_ = shown;
  checkText_ = TextOrEmpty(text);
  checked_ = checked;
}
void InputBox::SetInputMode(int mode) { mode_ = mode; }
// While this is false, OK is enabled only when the edit field has text, even if that field is
// hidden.
void InputBox::SetAllowEmpty(bool allow) { allowEmpty_ = allow; }
// The pair -1, -1 means centred. If just one of them is -1, both are taken as screen coordinates.
void InputBox::SetPosition(int x, int y) {
  x_ = x;
  y_ = y;
}

const WTL::CMemDlgTemplate& InputBox::BuildTemplate() {
  // The compact layout wins when both mode bits are set. The index selects the same row in kSizes
  // and kLayouts, so the two tables have to keep the same order.
  const int layout = (mode_ & kCompactLayout) ? 1 : (mode_ & kTallMessage) ? 2 : 0;
  static constexpr short kSizes[3][2] = {{187, 89}, {143, 59}, {187, 101}};
  // Clears the template of an earlier run, so the box can be shown more than once.
  template_.Reset();
  // The classic template form: the dialog engine here runs that form only, so the font weight,
  // italic and charset do not go into the template (the message font replaces it anyway).
  template_.Create(false, caption_.c_str(), 0, 0, kSizes[layout][0], kSizes[layout][1], style_, 0, fontFace_.c_str(),
                   fontSize_, fontWeight_, fontItalic_, fontCharset_);
  const ControlRect* r = kLayouts[layout];
  const DWORD child = WS_CHILD | WS_VISIBLE;
  using T = WTL::CMemDlgTemplate;
  // The controls are added in the column order of kLayouts, which is also the order in which Tab
  // visits them.
  template_.AddStdControl(T::CTRL_STATIC, kMessageId, r[0].x, r[0].y, r[0].cx, r[0].cy, child | WS_GROUP, 0,
                          message_.c_str());
  template_.AddStdControl(T::CTRL_EDIT, kEditId, r[1].x, r[1].y, r[1].cx, r[1].cy,
                          child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, u"");
  template_.AddStdControl(T::CTRL_BUTTON, kCheckBoxId, r[2].x, r[2].y, r[2].cx, r[2].cy,
                          child | WS_TABSTOP | BS_AUTOCHECKBOX, 0, checkText_.c_str());
  template_.AddStdControl(T::CTRL_BUTTON, IDOK, r[3].x, r[3].y, r[3].cx, r[3].cy,
                          child | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, okText_.c_str());
  template_.AddStdControl(T::CTRL_BUTTON, IDCANCEL, r[4].x, r[4].y, r[4].cx, r[4].cy, child | WS_TABSTOP, 0,
                          cancelText_.c_str());
  return template_;
}

// Blocks until the box is closed and returns IDOK or IDCANCEL; -1 or 0 means that the dialog could
// not be shown. The object has to stay alive during the call because the dialog keeps a pointer to
// it.
INT_PTR InputBox::DoModal(HWND parent) {
  BuildTemplate();
  // Stored before the dialog starts, because OnInitDialog runs inside the call below and needs it
  // for placement.
  parent_ = parent;
  return DialogBoxIndirectParamW(nullptr, template_.GetTemplatePtr(), parent, &InputBox::DialogProc,
                                 reinterpret_cast<LPARAM>(this));
}

INT_PTR InputBox::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // Has to come before OnInitDialog: setting the edit text there already sends notifications
    // back through this procedure.
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    reinterpret_cast<InputBox*>(lParam)->OnInitDialog(dialog);
    return TRUE;
  }
  // Messages such as WM_SETFONT arrive before WM_INITDIALOG, when no pointer is stored yet; they
  // get the default handling.
  auto* box = reinterpret_cast<InputBox*>(GetWindowLongPtrW(dialog, DWLP_USER));
  return box && box->ProcessWindowMessage(dialog, message, wParam, lParam) ? TRUE : FALSE;
}

void InputBox::OnInitDialog(HWND dialog) {
  if (!caption_.empty()) SetWindowTextW(dialog, caption_.c_str());
  if (!message_.empty()) SetDlgItemTextW(dialog, kMessageId, message_.c_str());

  const HWND edit = GetDlgItem(dialog, kEditId);
  SetWindowTextW(edit, input_.c_str());
  // ES_NUMBER blocks other characters as they are typed; it does not filter the default text or
  // pasted text.
  if (numbersOnly_) SetWindowLongW(edit, GWL_STYLE, GetWindowLongW(edit, GWL_STYLE) | ES_NUMBER);
  if (password_) {
    SendMessageW(edit, EM_SETPASSWORDCHAR, u'*', 0);
    InvalidateRect(edit, nullptr, TRUE);
  }

  const HWND check = GetDlgItem(dialog, kCheckBoxId);
  if (!checkText_.empty()) SetWindowTextW(check, checkText_.c_str());
  SendMessageW(check, BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
  ShowWindow(check, checkShown_ ? SW_SHOW : SW_HIDE);
  // A hidden control is disabled too, so that the keyboard cannot reach it.
  EnableWindow(check, checkShown_ ? TRUE : FALSE);

  if (!editShown_) {
    ShowWindow(edit, SW_HIDE);
    EnableWindow(edit, FALSE);
  }

  // Without GraphicsService or its font the controls keep the template font.
  SetGraphicsServiceFontOnChildren(dialog);
  PlaceDialog(dialog, parent_);
  // Sets the starting state of OK; from then on OnEditChange keeps it up to date.
  if (!allowEmpty_) EnableWindow(GetDlgItem(dialog, IDOK), input_.empty() ? FALSE : TRUE);
}

// An explicit position is used as given, without the limits below. Otherwise the box is centred on
// its parent, or on the work area of the nearest monitor when there is no parent. With a work area
// 1920 wide, a parent from 1700 to 1900 and a box 300 wide, x is 1650 at first and then 1620, so
// that the right edge fits.
void InputBox::PlaceDialog(HWND dialog, HWND parent) {
  RECT box{};
  GetWindowRect(dialog, &box);
  const int width = box.right - box.left, height = box.bottom - box.top;
  if (x_ != -1 || y_ != -1) {
    SetWindowPos(dialog, nullptr, x_, y_, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(parent ? parent : dialog, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT work = monitor.rcWork;
  RECT around = work;
  if (parent && IsWindow(parent)) GetWindowRect(parent, &around);
  int x = around.left + ((around.right - around.left) - width) / 2;
  int y = around.top + ((around.bottom - around.top) - height) / 2;
  // Keep the whole dialog inside the work area.
  if (x + width > work.right) x = work.right - width;
  if (y + height > work.bottom) y = work.bottom - height;
  // The left and top limits come last, so a box larger than the work area still shows its upper
  // left corner with the caption.
  if (x < work.left) x = work.left;
  if (y < work.top) y = work.top;
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void InputBox::OnEditChange(HWND dialog) {
  const HWND edit = GetDlgItem(dialog, kEditId);
  EnableWindow(GetDlgItem(dialog, IDOK), GetWindowTextLengthW(edit) > 0 ? TRUE : FALSE);
}

bool InputBox::ProcessWindowMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND) return false;
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  // Enter and Escape also end up here, as the dialog manager sends IDOK and IDCANCEL with the code
  // 0, which equals BN_CLICKED.
  if (id == IDOK && code == BN_CLICKED) {
    input_ = GetWindowTextString(GetDlgItem(dialog, kEditId));
    checked_ = SendMessageW(GetDlgItem(dialog, kCheckBoxId), BM_GETCHECK, 0, 0) == BST_CHECKED;
    EndDialog(dialog, IDOK);
    return true;
  }
  if (id == IDCANCEL && code == BN_CLICKED) {
    // Nothing is read back, so after Cancel the members still hold the values from before the box
    // was shown.
    EndDialog(dialog, IDCANCEL);
    return true;
  }
  if (id == kEditId && code == EN_CHANGE && !allowEmpty_) {
    OnEditChange(dialog);
    return true;
  }
  return false;
}
