#include "framework/MessageDialogs.h"

#include <algorithm>

#include "platform/atl/dialog.h"
#include "platform/com/stream.h"
#include "platform/gdi.h"
#include "platform/gdi/icon.h"
#include "platform/kernel.h"
#include "platform/user/nonclient.h"
#include "platform/user/window_extras.h"

HWND g_defaultMsgDlgOwner = nullptr;

namespace {

constexpr TMsgDlgBtn kButtonOrder[] = {mbYes,   mbNo,  mbOK,      mbCancel,   mbAbort, mbRetry,
                                       mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp,  mbClose};
constexpr UINT_PTR kRestoreTimer = 1;
constexpr UINT kRestoreIntervalMs = 200;

// What one box shows, handed to its dialog procedure.
struct MessageForm {
  std::u16string caption;
  std::u16string message;
  std::vector<std::pair<TMsgDlgBtn, std::u16string>> buttons;
  TMsgDlgBtn defaultButton = mbOK, cancelButton = mbOK;
  HICON icon = nullptr;
  HWND owner = nullptr;
  HFONT font = nullptr;
  POINT iconAt{};
};

int ControlIdOf(TMsgDlgBtn button) { return button == mbHelp ? IDHELP : ModalResultOf(button); }

HICON IconOf(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return LoadIconW(nullptr, IDI_EXCLAMATION);
    case mtError: return LoadIconW(nullptr, IDI_HAND);
    case mtInformation: return LoadIconW(nullptr, IDI_ASTERISK);
    case mtConfirmation: return LoadIconW(nullptr, IDI_QUESTION);
    default: return nullptr;
  }
}

SIZE TextSize(HDC dc, const std::u16string& text, UINT format, LONG width) {
  RECT bounds{0, 0, width, 0};
  DrawTextW(dc, text.c_str(), int(text.size()), &bounds, format | DT_CALCRECT);
  return SIZE{bounds.right - bounds.left, bounds.bottom - bounds.top};
}

// Places the label, the icon and the buttons in dialog units of the message font, sizes the
// form around them and centres it on its owner.
void LayOut(HWND dialog, MessageForm& form) {
  HDC dc = GetDC(dialog);
  HGDIOBJ old = SelectObject(dc, form.font);
  SIZE letters{};
  static const std::u16string kLetters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  GetTextExtentPoint32W(dc, kLetters.c_str(), 52, &letters);
  const int x = std::max<LONG>(1, letters.cx / 52), y = std::max<LONG>(1, letters.cy);
  const int hMargin = 8 * x / 4, vMargin = 8 * y / 8, hSpacing = 10 * x / 4, vSpacing = 10 * y / 8;
  const int buttonHeight = 14 * y / 8, buttonGap = 4 * x / 4;
  int buttonWidth = 50 * x / 4;
  for (const auto& button : form.buttons)
    buttonWidth = std::max<int>(buttonWidth, TextSize(dc, button.second, DT_SINGLELINE, 0).cx + 8);
  SIZE text = TextSize(dc, form.message, DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX, GetSystemMetrics(SM_CXSCREEN) / 2);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  const int iconWidth = form.icon ? 32 + hSpacing : 0;
  if (form.icon) text.cy = std::max<LONG>(text.cy, 32);
  const int count = int(form.buttons.size()), row = count * buttonWidth + std::max(0, count - 1) * buttonGap;
  const int clientWidth = std::max<int>(iconWidth + text.cx, row) + 2 * hMargin;
  const int clientHeight = text.cy + vSpacing + buttonHeight + 2 * vMargin;
  HWND label = GetDlgItem(dialog, 0xFFFF);
  SetWindowPos(label, nullptr, hMargin + iconWidth, vMargin, text.cx, text.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  form.iconAt = POINT{hMargin, vMargin};
  int left = (clientWidth - row) / 2;
  for (const auto& button : form.buttons) {
    SetWindowPos(GetDlgItem(dialog, ControlIdOf(button.first)), nullptr, left, text.cy + vSpacing + vMargin, buttonWidth,
                 buttonHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    left += buttonWidth + buttonGap;
  }
  RECT frame{0, 0, clientWidth, clientHeight}, around{};
  AdjustWindowRectEx(&frame, DWORD(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE, DWORD(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
  if (!form.owner || IsIconic(form.owner) || !GetWindowRect(form.owner, &around)) GetWindowRect(GetDesktopWindow(), &around);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  SetWindowPos(dialog, nullptr, around.left + ((around.right - around.left) - width) / 2,
               around.top + ((around.bottom - around.top) - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The whole box as text: caption, message and buttons between lines of hyphens.
std::u16string FormText(const MessageForm& form) {
  const std::u16string line = std::u16string(27, u'-') + u"\r\n";
  std::u16string buttons;
  for (const auto& button : form.buttons) {
    std::u16string text = button.second;
    text.erase(std::remove(text.begin(), text.end(), u'&'), text.end());
    buttons += text + u"   ";
  }
  return line + form.caption + u"\r\n" + line + form.message + u"\r\n" + line + buttons + u"\r\n" + line;
}

void CopyToClipboard(HWND owner, const std::u16string& text) {
  if (!OpenClipboard(owner)) return;
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
  if (void* data = block ? GlobalLock(block) : nullptr) {
    std::copy(text.c_str(), text.c_str() + text.size() + 1, static_cast<char16_t*>(data));
    GlobalUnlock(block);
    if (!SetClipboardData(CF_UNICODETEXT, block)) GlobalFree(block);
  }
  CloseClipboard();
}

// The form sees the keys of its buttons first: Ctrl+C copies the box.
LRESULT ButtonKeys(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  if (message == WM_KEYDOWN && wParam == 'C' && GetKeyState(VK_CONTROL) < 0) {
    MessageBeep(0);
    CopyToClipboard(GetParent(button), FormText(*reinterpret_cast<const MessageForm*>(data)));
    return 0;
  }
  return DefSubclassProc(button, message, wParam, lParam);
}

INT_PTR MessageFormProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* form = reinterpret_cast<MessageForm*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      form = reinterpret_cast<MessageForm*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(form->font), FALSE);
        SetWindowSubclass(child, ButtonKeys, 1, reinterpret_cast<DWORD_PTR>(form));
      }
      LayOut(dialog, *form);
      SetFocus(GetDlgItem(dialog, ControlIdOf(form->defaultButton)));
      return FALSE;
    }
    case WM_PAINT: {
      if (!form || !form->icon) return FALSE;
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(dialog, &paint);
      DrawIconEx(dc, form->iconAt.x, form->iconAt.y, form->icon, 32, 32, 0, nullptr, DI_NORMAL);
      EndPaint(dialog, &paint);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (!form || id == IDHELP) return TRUE;  // no help file is installed for the modules
      if (id == IDCANCEL && std::none_of(form->buttons.begin(), form->buttons.end(), [](const auto& b) { return b.first == mbCancel; })) {
        EndDialog(dialog, ModalResultOf(form->cancelButton));
        return TRUE;
      }
      for (const auto& button : form->buttons)
        if (ControlIdOf(button.first) == id) EndDialog(dialog, id);
      return TRUE;
    }
    default: return FALSE;
  }
}

int ShowMessageForm(MessageForm& form) {
  WTL::CMemDlgTemplate dialog;
  dialog.Create(false, form.caption.c_str(), 0, 0, 10, 10, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
  dialog.AddStdControl(WTL::CMemDlgTemplate::CTRL_STATIC, 0xFFFF, 0, 0, 1, 1, WS_CHILD | WS_VISIBLE, 0,
                       form.message.c_str());
  for (const auto& [button, text] : form.buttons) {
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (button == form.defaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    dialog.AddStdControl(WTL::CMemDlgTemplate::CTRL_BUTTON, WORD(ControlIdOf(button)), 0, 0, 1, 1, style, 0, text.c_str());
  }
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  form.font = CreateFontIndirectW(&metrics.lfMessageFont);
  const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.GetTemplatePtr(), form.owner,
                                                 MessageFormProc, reinterpret_cast<LPARAM>(&form));
  if (form.font) DeleteObject(form.font);
  return result < 0 ? 0 : int(result);
}

}  // namespace

int ModalResultOf(TMsgDlgBtn button) {
  static constexpr int kResults[] = {6, 7, 1, 2, 3, 4, 5, 12, 13, 14, -1, 8};
  return kResults[button];
}

std::u16string TMsgDlgLang::GetButtons(TMsgDlgBtn button) const {
  if (button == mbClose) return u"Close";
  std::lock_guard<std::mutex> hold(lock_);
  return buttons_[button];
}

void TMsgDlgLang::SetButtons(TMsgDlgBtn button, const std::u16string& text) {
  if (button == mbClose) return;
  std::lock_guard<std::mutex> hold(lock_);
  buttons_[button] = text;
}

std::u16string TMsgDlgLang::GetCaptions(TMsgDlgType type) const {
  if (type == mtCustom) return {};
  std::lock_guard<std::mutex> hold(lock_);
  return captions_[type];
}

void TMsgDlgLang::SetCaptions(TMsgDlgType type, const std::u16string& text) {
  if (type == mtCustom) return;
  std::lock_guard<std::mutex> hold(lock_);
  captions_[type] = text;
}

TMsgDlgLang& GetDefaultMsgDlgLang() {
  static TMsgDlgLang lang;
  return lang;
}

TDialogFocusManager::~TDialogFocusManager() {
  if (window_ && IsWindow(window_)) DeallocateUtilityWindow(window_);
}

void TDialogFocusManager::SaveFocus() { saved_.push_back(GetFocus()); }

void TDialogFocusManager::RestoreFocus() {
  if (saved_.empty()) return;
  restore_ = saved_.back();
  saved_.pop_back();
  if (!restore_) return;
  if (!window_ || !IsWindow(window_)) window_ = AllocateUtilityWindow(kUtilityWindowClass, this);
  attempts_ = 0;
  SetTimer(window_, kRestoreTimer, kRestoreIntervalMs, nullptr);
}

LRESULT TDialogFocusManager::HandleUtilityMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_TIMER || wParam != kRestoreTimer) return DefWindowProcW(window, message, wParam, lParam);
  KillTimer(window, kRestoreTimer);
  // A window hidden since can take no keys: focusing it would activate its window again, hidden,
  // and the keys the user types into the window shown would go to it.
  if (!IsWindow(restore_) || !IsWindowVisible(restore_)) return 0;
  // Nor is the keyboard taken from another window the user has gone on to: the focus goes back
  // only within the window that is still the active one.
  if (GetFocus() != restore_ && GetAncestor(restore_, GA_ROOT) == GetActiveWindow()) SetFocus(restore_);
  if (++attempts_ < 2) SetTimer(window, kRestoreTimer, kRestoreIntervalMs, nullptr);
  return 0;
}

TDialogFocusManager& GetDialogFocusManager() {
  static TDialogFocusManager manager;
  return manager;
}

TMsgDlgBtn DefaultButtonOf(const TMsgDlgButtons& buttons) {
  return buttons.count(mbOK) ? mbOK : buttons.count(mbYes) ? mbYes : mbRetry;
}

TMsgDlgBtn CancelButtonOf(const TMsgDlgButtons& buttons) {
  return buttons.count(mbCancel) ? mbCancel : buttons.count(mbNo) ? mbNo : mbOK;
}

int TaskMessageDlg(const TMsgDlgLang* lang, HWND owner, const std::u16string& message, const std::u16string& caption,
                   const TButtonCaptionMap* buttonCaptions, int, const TMsgDlgButtons& buttons, TMsgDlgType type) {
  TDialogFocusManager& focus = GetDialogFocusManager();
  focus.SaveFocus();
  const TMsgDlgLang& texts = lang ? *lang : GetDefaultMsgDlgLang();
  MessageForm form;
  form.caption = type == mtCustom ? caption : texts.GetCaptions(type);
  form.message = message;
  form.owner = owner;
  form.icon = IconOf(type);
  form.defaultButton = DefaultButtonOf(buttons);
  form.cancelButton = CancelButtonOf(buttons);
  for (TMsgDlgBtn button : kButtonOrder) {
    if (!buttons.count(button)) continue;
    auto given = buttonCaptions ? buttonCaptions->find(button) : TButtonCaptionMap::const_iterator();
    const bool overridden = buttonCaptions && given != buttonCaptions->end();
    form.buttons.emplace_back(button, overridden ? given->second : texts.GetButtons(button));
  }
  int result = 0;
  try {
    result = ShowMessageForm(form);
  } catch (...) {
    focus.RestoreFocus();
    throw;
  }
  focus.RestoreFocus();
  return result;
}

int MessageDlgWithType(const TMsgDlgLang* lang, HWND owner, const std::u16string& message,
                       const std::u16string& caption, const TMsgDlgButtons& buttons, TMsgDlgType type) {
  const TMsgDlgLang& texts = lang ? *lang : GetDefaultMsgDlgLang();
  const std::u16string shown = caption.empty() ? texts.GetCaptions(type) : caption;
  return TaskMessageDlg(&texts, owner ? owner : g_defaultMsgDlgOwner, message, shown, nullptr, 0, buttons, mtCustom);
}

bool ConfirmDlg(const TMsgDlgLang* lang, const std::u16string& message, TMsgDlgType type, const std::u16string& caption,
                HWND owner) {
  return MessageDlgWithType(lang, owner, message, caption, {mbYes, mbNo}, type) == 6;
}

void ShowMessageDlg(const TMsgDlgLang* lang, const std::u16string& message, TMsgDlgType type,
                    const std::u16string& caption, HWND owner) {
  MessageDlgWithType(lang, owner, message, caption, {mbOK}, type);
}
