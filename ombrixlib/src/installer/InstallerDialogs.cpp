// The installer's dialogs, built from in-memory templates: the restart question (a text, the
// question icon, "&Restart" and "&Later"), the install log (a read-only text of the log and
// "OK") and the waiting dialog (a text and a moving bar, with Cancel, polling for the other
// copies of the program).
#include "installer/InstallerDialogs.h"

#include <cstdio>
#include <string>

#include "drawing/LibraryDpi.h"
#include "installer/InstallerTexts.h"
#include "installer/PendingChanges.h"
#include "ombrixlib/YButton.h"
#include "platform/atl/dialog.h"
#include "platform/commctrl.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

constexpr char16_t kInstanceProp[] = u"THIS_INSTANCE";
constexpr UINT_PTR kPollTimer = 1;

using Template = WTL::CMemDlgTemplate;

// The dialog's object, kept in its window property from WM_INITDIALOG on, when the dialog is
// also put over the middle of its parent.
template <class T>
T* InstanceOf(HWND dialog, UINT message, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetPropW(dialog, kInstanceProp, reinterpret_cast<HANDLE>(lParam));
    ombrixlib::CenterDialog(dialog);
    return reinterpret_cast<T*>(lParam);
  }
  return static_cast<T*>(GetPropW(dialog, kInstanceProp));
}

// The dialog procedure of each dialog: its object's handler, from WM_INITDIALOG on.
template <class T>
INT_PTR ProcOf(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  T* self = InstanceOf<T>(dialog, message, lParam);
  return self ? self->Handle(dialog, message, wParam, lParam) : FALSE;
}

INT_PTR RunTemplate(Template& dialog, HWND parent, DLGPROC proc, void* instance) {
  return DialogBoxIndirectParamW(nullptr, dialog.GetTemplatePtr(), parent, proc, reinterpret_cast<LPARAM>(instance));
}

struct RestartDialog {
  std::u16string text;
  std::u16string title;
  YButton restart;
  YButton later;

  INT_PTR Handle(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_INITDIALOG:
        SetWindowTextW(dialog, title.c_str());
        SetDlgItemTextW(dialog, 1016, text.c_str());
        restart.Install(GetDlgItem(dialog, 1018));
        later.Install(GetDlgItem(dialog, IDCANCEL));
        return TRUE;  // the first tab stop, "&Restart", takes the focus
      case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(dialog, &paint);
        DrawIcon(dc, 14, 10, LoadIconW(nullptr, IDI_QUESTION));
        EndPaint(dialog, &paint);
        return TRUE;
      }
      case WM_DRAWITEM:
        return restart.DrawItem(static_cast<int>(wParam), reinterpret_cast<DRAWITEMSTRUCT*>(lParam)) ||
               later.DrawItem(static_cast<int>(wParam), reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
      case WM_COMMAND:
        if (LOWORD(wParam) == 1018 || LOWORD(wParam) == IDOK) {
          // Enter answers the button that has the focus.
          EndDialog(dialog, GetFocus() == GetDlgItem(dialog, IDCANCEL) ? 2 : 1);
          return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
          EndDialog(dialog, 2);
          return TRUE;
        }
        return FALSE;
      case WM_DESTROY:
        restart.Uninstall();
        later.Uninstall();
        RemovePropW(dialog, kInstanceProp);
        return FALSE;
      default: return FALSE;
    }
  }
};

struct LogDialog {
  std::u16string text;
  YButton ok;

  INT_PTR Handle(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_INITDIALOG:
        ok.Install(GetDlgItem(dialog, IDOK));
        SendDlgItemMessageW(dialog, 1002, EM_SETREADONLY, TRUE, 0);
        SetDlgItemTextW(dialog, 1002, text.c_str());
        SetFocus(GetDlgItem(dialog, IDOK));
        return FALSE;
      case WM_DRAWITEM: return ok.DrawItem(static_cast<int>(wParam), reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
      case WM_CTLCOLORSTATIC:
        // The log reads as a document, black on white, though it cannot be changed.
        if (reinterpret_cast<HWND>(lParam) != GetDlgItem(dialog, 1002)) return FALSE;
        SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 0));
        SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
        SetBkMode(reinterpret_cast<HDC>(wParam), OPAQUE);
        return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
      case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
          EndDialog(dialog, LOWORD(wParam) == IDOK ? 1 : 2);
          return TRUE;
        }
        return FALSE;
      case WM_DESTROY:
        ok.Uninstall();
        RemovePropW(dialog, kInstanceProp);
        return FALSE;
      default: return FALSE;
    }
  }
};

struct WaitingDialog {
  int step = 0;

  INT_PTR Handle(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_INITDIALOG:
        SetDlgItemTextW(dialog, 1020, SelectLocalizedText(u"Waiting for closing Tarnwick...", u"Tarnwick の終了を待っています...").c_str());
        SendDlgItemMessageW(dialog, 1001, PBM_SETRANGE32, 0, 10);
        SetTimer(dialog, kPollTimer, 250, nullptr);
        return TRUE;
      case WM_TIMER:
        if (wParam != kPollTimer) return FALSE;
        if (!IsAnotherInstanceRunning()) {
          EndDialog(dialog, 1);
          return TRUE;
        }
        step = (step + 1) % 11;
        SendDlgItemMessageW(dialog, 1001, PBM_SETPOS, step, 0);
        return TRUE;
      case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
          EndDialog(dialog, 2);
          return TRUE;
        }
        return FALSE;
      case WM_DESTROY:
        KillTimer(dialog, kPollTimer);
        RemovePropW(dialog, kInstanceProp);
        return FALSE;
      default: return FALSE;
    }
  }
};

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

// The log as written: UTF-16 lines, with a byte-order mark or without.
std::u16string ReadLog(const std::u16string& path) {
  std::u16string text;
  std::FILE* file = std::fopen(tw::Utf16ToUtf8(path).c_str(), "rb");
  if (!file) return text;
  char16_t unit = 0;
  while (std::fread(&unit, sizeof unit, 1, file) == 1) text.push_back(unit);
  std::fclose(file);
  if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
  return text;
}

}  // namespace

namespace installer {

bool RunRestartDialog(HWND parent, const YSiDescription& description, const std::u16string& appName) {
  const char16_t* key = description.kind == kSiSkin    ? u"InstallerRestartDialogSkinMessage"
                        : description.kind == kSiStyle ? u"InstallerRestartDialogStyleMessage"
                                                       : u"InstallerRestartDialogPluginMessage";
  RestartDialog self;
  self.title = appName;
  self.text = tw::WideFormat(InstallerText(u"SmartInstaller.ini", key).c_str(), appName.c_str());
  Template dialog;
  dialog.Create(false, u"", 0, 0, 230, 80, kDialogStyle, 0, u"MS Shell Dlg", 8);
  dialog.AddStdControl(Template::CTRL_BUTTON, 1018, 116, 58, 50, 14, kButton | BS_DEFPUSHBUTTON, 0, u"&Restart");
  dialog.AddStdControl(Template::CTRL_BUTTON, IDCANCEL, 172, 58, 50, 14, kButton, 0, u"&Later");
  dialog.AddStdControl(Template::CTRL_STATIC, 1016, 44, 10, 178, 40, WS_CHILD | WS_VISIBLE, 0, u"");
  return RunTemplate(dialog, parent, &ProcOf<RestartDialog>, &self) == 1;
}

void RunInstallLogDialog(HWND parent, const std::u16string& logPath) {
  LogDialog self;
  self.text = ReadLog(logPath);
  Template dialog;
  dialog.Create(false, u"Install Log", 0, 0, 300, 180, kDialogStyle | WS_THICKFRAME, 0, u"MS Shell Dlg", 8);
  dialog.AddStdControl(Template::CTRL_BUTTON, IDOK, 243, 159, 50, 14, kButton | BS_DEFPUSHBUTTON, 0, u"OK");
  dialog.AddStdControl(Template::CTRL_EDIT, 1002, 7, 7, 286, 146,
                       WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0,
                       u"");
  RunTemplate(dialog, parent, &ProcOf<LogDialog>, &self);
}

bool WaitForOtherInstances(HWND parent) {
  if (!IsAnotherInstanceRunning()) return true;
  WaitingDialog self;
  Template dialog;
  dialog.Create(false, u"", 0, 0, 200, 62, kDialogStyle, 0, u"MS Shell Dlg", 8);
  dialog.AddStdControl(Template::CTRL_STATIC, 1020, 10, 8, 180, 10, WS_CHILD | WS_VISIBLE, 0, u"");
  dialog.AddControl(u"msctls_progress32", 1001, 10, 22, 180, 10, WS_CHILD | WS_VISIBLE, 0, u"");
  dialog.AddStdControl(Template::CTRL_BUTTON, IDCANCEL, 140, 40, 50, 14, kButton, 0, u"Cancel");
  return RunTemplate(dialog, parent, &ProcOf<WaitingDialog>, &self) == 1;
}

}  // namespace installer
