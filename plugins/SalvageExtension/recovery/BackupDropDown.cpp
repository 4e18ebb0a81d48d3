/*
 * Subclasses a combo box and a popup list box so that the two act as one drop-down. ComboProc
 * turns clicks and keys on the box into Open, Close and MoveSelection, while ListProc, whose
 * window holds the mouse capture, turns clicks and a lost capture into Close. The list window is
 * made on the first Open, hidden but kept by Close, and refilled from the box on the next Open. A
 * choice goes back as CB_SETCURSEL followed by a CBN_SELCHANGE command to the box's parent.
 */
#include "recovery/BackupDropDown.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/user/edit_listbox.h"

namespace {

constexpr int kMostRows = 8;

// The length is asked for first so that the buffer holds the text and its terminator; an index
// without an entry answers the negative CB_ERR and gives an empty text.
std::u16string EntryText(HWND combo, int index) {
  const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, index, 0);
  if (length < 0) return {};
  std::vector<char16_t> text(std::size_t(length) + 1);
  SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  return text.data();
}

}  // namespace

TBackupDropDown::TBackupDropDown(HWND combo) : FCombo(combo) {
  SetWindowSubclass(FCombo, &ComboProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

TBackupDropDown::~TBackupDropDown() {
  if (IsWindow(FCombo)) RemoveWindowSubclass(FCombo, &ComboProc, 1);
  if (FList && IsWindow(FList)) {
    // The subclass goes first, so that nothing sent while the list is destroyed calls back into
    // this object.
    RemoveWindowSubclass(FList, &ListProc, 1);
    DestroyWindow(FList);
  }
}

bool TBackupDropDown::IsOpen() const { return FList && IsWindowVisible(FList); }

void TBackupDropDown::Open() {
  const int count = int(SendMessageW(FCombo, CB_GETCOUNT, 0, 0));
  if (count <= 0 || IsOpen()) return;
  // The list's name is its entries, one a line, as a menu's window carries its items.
  std::u16string name;
  for (int i = 0; i < count; ++i) name += (i ? u"\n" : u"") + EntryText(FCombo, i);
  if (!FList) {
    FList = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, u"ListBox", name.c_str(),
                            WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 0, 10, 10, GetParent(FCombo), nullptr,
                            nullptr, nullptr);
    if (!FList) return;
    SetWindowSubclass(FList, &ListProc, 1, reinterpret_cast<DWORD_PTR>(this));
  }
  SetWindowTextW(FList, name.c_str());
  SendMessageW(FList, WM_SETFONT, SendMessageW(FCombo, WM_GETFONT, 0, 0), FALSE);
  SendMessageW(FList, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < count; ++i) SendMessageW(FList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(EntryText(FCombo, i).c_str()));
  SendMessageW(FList, LB_SETCURSEL, SendMessageW(FCombo, CB_GETCURSEL, 0, 0), 0);
  RECT box{};
  GetWindowRect(FCombo, &box);
  const int rowHeight = std::max(1, int(SendMessageW(FList, LB_GETITEMHEIGHT, 0, 0)));
  // With rows 16 pixels high, 3 entries give a height of 50 and 20 entries give 130, the rest
  // being reached by scrolling.
  const int height = rowHeight * std::min(count, kMostRows) + 2;
  SetWindowPos(FList, HWND_TOPMOST, box.left, box.bottom, box.right - box.left, height, SWP_NOACTIVATE);
  ShowWindow(FList, SW_SHOWNA);
  SetCapture(FList);
}

void TBackupDropDown::Close(bool choose) {
  if (!IsOpen() || FClosing) return;
  // ReleaseCapture sends WM_CAPTURECHANGED while the list is still visible, and ListProc answers
  // it with Close(false); the flag makes that inner call return at once.
  FClosing = true;
  const int chosen = int(SendMessageW(FList, LB_GETCURSEL, 0, 0));
  if (GetCapture() == FList) ReleaseCapture();
  ShowWindow(FList, SW_HIDE);
  FClosing = false;
  if (!choose || chosen < 0 || chosen == int(SendMessageW(FCombo, CB_GETCURSEL, 0, 0))) return;
  // CB_SETCURSEL sends no CBN_SELCHANGE of its own, so the parent is told by the command below.
  SendMessageW(FCombo, CB_SETCURSEL, chosen, 0);
  SendMessageW(GetParent(FCombo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(FCombo), CBN_SELCHANGE), reinterpret_cast<LPARAM>(FCombo));
}

void TBackupDropDown::MoveSelection(int by) {
  const int count = int(SendMessageW(FList, LB_GETCOUNT, 0, 0));
  const int current = int(SendMessageW(FList, LB_GETCURSEL, 0, 0));
  // The ends hold and do not wrap: with 5 rows, Down on row 4 stays on 4. With no current row
  // (-1), either key lands on row 0.
  if (count > 0) SendMessageW(FList, LB_SETCURSEL, std::clamp(current + by, 0, count - 1), 0);
}

LRESULT TBackupDropDown::ComboProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  auto* self = reinterpret_cast<TBackupDropDown*>(data);
  switch (message) {
    case WM_LBUTTONDOWN: {
      const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
      self->Open();
      return result;
    }
    case WM_GETDLGCODE:
      // While the list is open the keys are the list's, Enter and Esc too.
      if (self->IsOpen()) return DLGC_WANTALLKEYS;
      break;
    case WM_SYSKEYDOWN:
      if (wParam == VK_DOWN || wParam == VK_UP) {
        self->IsOpen() ? self->Close(true) : self->Open();
        return 0;
      }
      break;
    case WM_KEYDOWN:
      if (wParam == VK_F4) {
        self->IsOpen() ? self->Close(true) : self->Open();
        return 0;
      }
      // Closed, the keys stay the box's own. Open, the remaining key presses end here, so that the
      // box's entry cannot move behind the list.
      if (!self->IsOpen()) break;
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) self->Close(wParam == VK_RETURN);
      else if (wParam == VK_UP || wParam == VK_DOWN) self->MoveSelection(wParam == VK_DOWN ? 1 : -1);
      return 0;
    default: break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

LRESULT TBackupDropDown::ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  auto* self = reinterpret_cast<TBackupDropDown*>(data);
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
      // The list holds the pointer: a press outside it closes it, a release on a row chooses it.
      const LRESULT hit = SendMessageW(window, LB_ITEMFROMPOINT, 0, lParam);
      // The high word is 1 for a point outside the client area, while the low word still names the
      // nearest row, so the row alone would not tell an outside click.
      const bool outside = HIWORD(hit) != 0;
      if (outside) {
        if (message == WM_LBUTTONDOWN) self->Close(false);
        return 0;
      }
      SendMessageW(window, LB_SETCURSEL, LOWORD(hit), 0);
      if (message == WM_LBUTTONUP) self->Close(true);
      return 0;
    }
    case WM_LBUTTONDBLCLK: return 0;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lParam) != window) self->Close(false);
      break;
    default: break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}
