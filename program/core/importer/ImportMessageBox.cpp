#include "ImportMessageBox.h"

#include "core_library/ScreenDpi.h"
#include "core_library/SystemInfo.h"
#include "core_library/WindowTexts.h"

namespace importer {
namespace {

constexpr int kMessageId = 1000;
constexpr int kButtonTextMargin = 6;

// Widens the button to the left by what its text needs beyond its width and moves it left by
// what the buttons right of it took; gives what it took itself.
int FitButton(HWND dialog, int id, int shift) {
  HWND button = GetDlgItem(dialog, id);
  if (!button) return 0;
  RECT box{};
  GetWindowRect(button, &box);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&box), 2);
  std::u16string text(std::size_t(GetWindowTextLengthW(button)) + 1, u'\0');
  text.resize(std::size_t(GetWindowTextW(button, text.data(), int(text.size()))));
  SIZE extent{};
  if (HDC dc = GetDC(button)) {
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0)));
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent);
    SelectObject(dc, previous);
    ReleaseDC(button, dc);
  }
  // The button's frame and focus rectangle take their room inside it: the text needs that too,
  // or a text as wide as the button is cut at both ends.
  const int width = box.right - box.left, needed = int(extent.cx) + 2 * ScaleByDpi(kButtonTextMargin);
  const int wider = needed > width ? needed - width : 0;
  SetWindowPos(button, nullptr, box.left - wider - shift, box.top, width + wider, box.bottom - box.top, SWP_NOZORDER | SWP_NOACTIVATE);
  return wider;
}

}  // namespace

void CentreOverOwner(HWND window, HWND owner) {
  RECT box{}, around{};
  GetWindowRect(window, &box);
  if (!owner || !GetWindowRect(owner, &around)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &around, 0);
  const int width = box.right - box.left, height = box.bottom - box.top;
  SetWindowPos(window, nullptr, around.left + (around.right - around.left - width) / 2,
               around.top + (around.bottom - around.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

INT_PTR ImportMessageBox::Show(HWND owner) {
  if (!built_) {
    const bool newer = IsOsVersionAtLeast(6, 0, 0);
    template_.Create(true, u"caption", 0, 0, 240, 62, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS, 0,
                     newer ? u"Segoe UI" : u"Tahoma", newer ? 9 : 8, 400, 0, 1);
    using T = WTL::CMemDlgTemplate;
    template_.AddStdControl(T::CTRL_STATIC, kMessageId, 7, 7, 233, 32, WS_CHILD | WS_VISIBLE, 0, u"1:xxxx\n2:xxxx\n3:xxxx\n4:xxxx");
    template_.AddStdControl(T::CTRL_BUTTON, IDOK, 105, 41, 60, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"ok");
    template_.AddStdControl(T::CTRL_BUTTON, IDCANCEL, 173, 41, 60, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, u"cancel");
    built_ = true;
  }
  owner_ = owner;
  return DialogBoxIndirectParamW(nullptr, template_.GetTemplatePtr(), owner, &ImportMessageBox::DialogProc,
                                 reinterpret_cast<LPARAM>(this));
}

INT_PTR ImportMessageBox::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    reinterpret_cast<ImportMessageBox*>(lParam)->OnInitDialog(dialog);
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

void ImportMessageBox::OnInitDialog(HWND dialog) {
  TranslateWindowTexts(nullptr, dialog, false);
  SetWindowTextW(dialog, caption.c_str());
  SetDlgItemTextW(dialog, kMessageId, message.c_str());
  SetDlgItemTextW(dialog, IDOK, okText.c_str());
  SetDlgItemTextW(dialog, IDCANCEL, cancelText.c_str());
  CentreOverOwner(dialog, owner_);
  const int taken = FitButton(dialog, IDCANCEL, 0);
  FitButton(dialog, IDOK, taken);
}

}  // namespace importer
