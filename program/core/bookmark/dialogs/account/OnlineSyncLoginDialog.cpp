#include "OnlineSyncLoginDialog.h"

#include "DialogHost.h"
#include "AccountLogo.h"
#include "NewOnlineAccountDialog.h"
#include "OnlineSyncMethodDialog.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/InputBox.h"
#include "core_library/MenuFont.h"
#include "core_library/ServiceLookup.h"
#include "core_library/RefHolder.h"
#include "core_library/Settings.h"
#include "core_library/SystemInfo.h"
#include "core_library/TextTranslation.h"
#include "core_library/WindowHelpers.h"
#include "core_library/WindowTexts.h"
#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzITabModel.h"
#include "platform/user/edit_listbox.h"

namespace bookmark_dialogs {

namespace {

#define TR(text) TranslateText(text, "OnlineSyncLoginDialog.cpp", __LINE__)

constexpr char16_t kUseBookmarkKey[] = u"client.OmbrixPass-UseOmbrixBookmark";
constexpr char16_t kMethodKey[] = u"client.OmbrixPass-BookmarkSyncMethodOnLogin";
constexpr int kLogoTop = 16;

std::u16string DialogText(HWND window, int id) {
  const HWND control = GetDlgItem(window, id);
  std::u16string text(std::size_t(GetWindowTextLengthW(control)) + 1, u'\0');
  text.resize(std::size_t(GetWindowTextW(control, text.data(), int(text.size()))));
  return text;
}

bool IsLink(int id) {
  return id == OnlineSyncLoginDialog::kInformationLink || id == OnlineSyncLoginDialog::kForgotLink ||
         id == OnlineSyncLoginDialog::kNewAccountLink;
}

std::u16string WithCrLf(std::u16string text) {
  for (std::size_t at = 0; (at = text.find(u'\n', at)) != std::u16string::npos; at += 2) text.insert(at, 1, u'\r');
  return text;
}

}  // namespace

OnlineSyncLoginDialog::OnlineSyncLoginDialog(std::u16string userName, bool doNotSavePassword,
                                             std::u16string syncMethodText, std::u16string password)
    : userName_(std::move(userName)), password_(std::move(password)), syncMethodText_(std::move(syncMethodText)),
      doNotSavePassword_(doNotSavePassword) {}

OnlineSyncLoginDialog::~OnlineSyncLoginDialog() {
  if (linkFont_) DeleteObject(linkFont_);
}

INT_PTR OnlineSyncLoginDialog::DoModal(HWND owner) {
  WTL::CMemDlgTemplate t;
  StartFrameTemplate(t, u"Ombrix Pass へようこそ！", 249, 242, kFramedModalStyle);
  using C = WTL::CMemDlgTemplate;
  const DWORD child = WS_CHILD | WS_VISIBLE;
  const DWORD link = child | SS_NOTIFY | WS_TABSTOP;
  const DWORD box = child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
  t.AddStdControl(C::CTRL_STATIC, kIntroduction, 12, 36, 225, 18, child, 0,
                  u"Ombrix Pass にログインするとブックマーク同期を利用することができます。");
  t.AddStdControl(C::CTRL_STATIC, kInformationLink, 12, 56, 225, 10, link, 0, u"詳しくはウェブページをご覧ください。");
  t.AddStdControl(C::CTRL_STATIC, kUserNameLabel, 14, 88, 62, 10, child | SS_RIGHT, 0, u"ユーザー名(&U):");
  t.AddStdControl(C::CTRL_EDIT, kUserName, 80, 85, 152, 14, box, 0, u"");
  t.AddStdControl(C::CTRL_STATIC, kPasswordLabel, 14, 107, 62, 10, child | SS_RIGHT, 0, u"パスワード(&P):");
  t.AddStdControl(C::CTRL_EDIT, kPassword, 80, 104, 152, 14, box | ES_PASSWORD, 0, u"");
  t.AddStdControl(C::CTRL_STATIC, kForgotLink, 80, 122, 100, 10, link, 0, u"パスワードを忘れた");
  t.AddStdControl(C::CTRL_BUTTON, kSavePassword, 80, 136, 152, 12, child | WS_TABSTOP | BS_AUTOCHECKBOX, 0,
                  u"パスワードを保存する(&A)");
  t.AddStdControl(C::CTRL_BUTTON, kUseBookmarkSync, 16, 174, 220, 12, child | WS_TABSTOP | BS_AUTOCHECKBOX, 0,
                  u"Ombrix Pass Bookmark - ブックマーク同期(&B)");
  t.AddStdControl(C::CTRL_STATIC, kNewAccountLink, 12, 200, 120, 10, link, 0, u"新規アカウントを作成");
  t.AddStdControl(C::CTRL_BUTTON, IDOK, 134, 220, 52, 16, child | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"ログイン(&L)");
  t.AddStdControl(C::CTRL_BUTTON, IDCANCEL, 190, 220, 52, 16, child | WS_TABSTOP, 0, u"キャンセル");
  // The frames come last: a point over a framed field finds the field first.
  t.AddStdControl(C::CTRL_BUTTON, kLoginGroup, 7, 70, 235, 84, child | BS_GROUPBOX, 0, u"ログイン");
  t.AddStdControl(C::CTRL_BUTTON, kServiceGroup, 7, 160, 235, 32, child | BS_GROUPBOX, 0, u"ご利用サービス");
  return DialogHost::RunModal(t, owner, this);
}

INT_PTR OnlineSyncLoginDialog::OnInitDialog(HWND window) {
  frame_.Initialize(window, {.menuFontIds = {kIntroduction, kUserNameLabel, kPasswordLabel, kLoginGroup,
                                             kServiceGroup, kUserName, kPassword, kSavePassword,
                                             kUseBookmarkSync},
                             .theme = IsOsVersionAtLeast(6, 0, 0)});
  linkFont_ = CreateMenuFont(false, false, true);
  logo_ = MakeAccountLogoList();
  for (int id : {kInformationLink, kForgotLink, kNewAccountLink})
    SendDlgItemMessageW(window, id, WM_SETFONT, reinterpret_cast<WPARAM>(linkFont_), FALSE);
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  const std::u16string use = ReadSettingText(properties.Get(), kUseBookmarkKey);
  useBookmarkSync_ = use != u"false";
  const std::u16string method = ReadSettingText(properties.Get(), kMethodKey, u"auto");
  syncMethod_ = method == u"server" ? 1 : method == u"client" ? 2 : 0;
  SetDlgItemTextW(window, kUserName, userName_.c_str());
  if (!password_.empty()) SetDlgItemTextW(window, kPassword, password_.c_str());
  CheckDlgButton(window, kSavePassword, doNotSavePassword_ ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(window, kUseBookmarkSync, useBookmarkSync_ ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(GetDlgItem(window, IDOK), !userName_.empty() && !password_.empty());
  SetFocus(GetDlgItem(window, userName_.empty() || !password_.empty() ? kUserName : kPassword));
  return FALSE;  // the focus is on the user name
}

INT_PTR OnlineSyncLoginDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case WM_PAINT:
      // The theme's panels, or the face the background brush gave, under the logo and heading.
      frame_.Paint([this](HDC dc) { PaintHeader(dc); });
      return TRUE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: return ControlColour(message, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_SETCURSOR:
      if (!busy_) return FALSE;
      SetCursor(LoadCursorW(nullptr, IDC_WAIT));
      SetWindowLongPtrW(frame_.window(), DWLP_MSGRESULT, TRUE);
      return TRUE;
    default: return FALSE;
  }
}

// The links are drawn in the link colour over the frame's background.
INT_PTR OnlineSyncLoginDialog::ControlColour(UINT message, HDC dc, HWND control) {
  INT_PTR brush = frame_.ControlColour(message, dc);
  if (message == WM_CTLCOLORSTATIC && IsLink(GetDlgCtrlID(control))) {
    if (!brush) {
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      brush = reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
    }
    SetTextColor(dc, IsWindowEnabled(control) ? GetSysColor(COLOR_HOTLIGHT) : GetSysColor(COLOR_GRAYTEXT));
  }
  return brush;
}

void OnlineSyncLoginDialog::PaintHeader(HDC dc) {
  const HWND window = frame_.window();
  RECT label{};
  GetWindowRect(GetDlgItem(window, kUserNameLabel), &label);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&label), 2);
  DrawAccountLogo(logo_.get(), dc, label.left, kLogoTop);
  RECT client{};
  GetClientRect(window, &client);
  RECT header{label.left + kAccountLogoWidth + 8, kLogoTop, client.right, kLogoTop + kAccountLogoHeight};
  const std::u16string text = TR(u"へようこそ！");
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ previous = SelectObject(dc, frame_.menuFont());
  DrawTextW(dc, text.c_str(), -1, &header, DT_SINGLELINE | DT_BOTTOM | DT_NOPREFIX);
  SelectObject(dc, previous);
}

void OnlineSyncLoginDialog::OnCommand(WORD id, WORD code) {
  const HWND window = frame_.window();
  switch (id) {
    case kUserName:
    case kPassword:
      if (code == EN_CHANGE)
        EnableWindow(GetDlgItem(window, IDOK), GetWindowTextLengthW(GetDlgItem(window, kUserName)) > 0 &&
                                                   GetWindowTextLengthW(GetDlgItem(window, kPassword)) > 0);
      break;
    case IDOK: OnOk(); break;
    case IDCANCEL:
      frame_.Close();
      EndDialog(window, IDCANCEL);
      break;
    case kInformationLink: OnInformationLink(); break;
    case kForgotLink: OnForgotPassword(); break;
    case kNewAccountLink: OnNewAccountLink(); break;
    default: break;
  }
}

void OnlineSyncLoginDialog::OnOk() {
  const HWND window = frame_.window();
  if (!IsWindowEnabled(GetDlgItem(window, IDOK))) return;
  userName_ = DialogText(window, kUserName);
  password_ = DialogText(window, kPassword);
  doNotSavePassword_ = IsDlgButtonChecked(window, kSavePassword) != BST_CHECKED;
  useBookmarkSync_ = IsDlgButtonChecked(window, kUseBookmarkSync) == BST_CHECKED;
  if (useBookmarkSync_ && !userName_.empty() && !password_.empty()) {
    OnlineSyncMethodDialog method;
    if (method.DoModal(GetActiveWindow()) == IDOK) syncMethod_ = method.result();
    else useBookmarkSync_ = false;
  }
  syncMethodText_ = SyncMethodText(syncMethod_);
  if (auto properties = ServiceByName<YzIPropertyService>("PropertyService")) {
    properties->SetValue(kUseBookmarkKey, useBookmarkSync_ ? u"true" : u"false");
    properties->SetValue(kMethodKey, syncMethodText_.c_str());
  }
  frame_.Close();
  EndDialog(window, IDOK);
}

void OnlineSyncLoginDialog::OnInformationLink() {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  if (!tabs || FAILED(tabs->GetTabController(controller.Put())) || !controller) return;
  const CStringW address = MakeRelocateUrl(u"5205");
  if (FAILED(controller->OpenUriDefault(address.GetString()))) return;
  frame_.Close();
  EndDialog(frame_.window(), IDCANCEL);
}

void OnlineSyncLoginDialog::SetBusy(bool busy) {
  const HWND window = frame_.window();
  busy_ = busy;
  for (int id : {kUserName, kPassword, kSavePassword, kInformationLink, kForgotLink, kNewAccountLink, IDOK, IDCANCEL})
    EnableWindow(GetDlgItem(window, id), !busy);
  EnableWindow(window, !busy);
  if (!busy)
    EnableWindow(GetDlgItem(window, IDOK), GetWindowTextLengthW(GetDlgItem(window, kUserName)) > 0 &&
                                               GetWindowTextLengthW(GetDlgItem(window, kPassword)) > 0);
}

void OnlineSyncLoginDialog::OnForgotPassword() {
  auto store = PluginByName<YzIBookmarkManagerV3>("BookmarkManagerV3");
  if (!store) return;
  const std::u16string caption = TR(u"Ombrix Pass - 仮パスワードの送信");
  InputBox input;
  input.SetCaption(caption.c_str());
  input.SetMessage(WithCrLf(TR(u"Ombrix Pass アカウント作成時に登録された\nメールアドレスへ仮パスワードを送信します。\n\nユーザー名を入力してください。")).c_str());
  input.SetInputMode(InputBox::kTallMessage);
  input.SetAllowEmpty(false);
  input.SetInput(true, DialogText(frame_.window(), kUserName).c_str(), false, false);
  if (input.DoModal(GetActiveWindow()) != IDOK) return;
  SetBusy(true);
  frame_.WriteMessageBoxOwner();
  const HRESULT sent = store->RequestPassword(input.GetInputText().c_str());
  if (FAILED(sent)) {
    ComPtr<YzIString> error;
    store->GetStatus(u"lasterror", error.Put());
    const std::u16string detail = BookmarkFacadeV3::GetAccountErrorMessage(GetStdStringFromInterface(error.Get(), {}));
    frame_.ShowOwnedMessageBox(std::u16string(TR(u"仮パスワードの送信に失敗しました。")) + u"\n\n" + detail, MB_OK | MB_ICONERROR,
                               caption);
  } else {
    frame_.ShowOwnedMessageBox(
        TR(u"仮パスワードを送信しました。\n\n仮パスワードでログインし、[アカウントの編集]からパスワードを\n再設定してください。"),
        MB_OK, caption);
  }
  SetBusy(false);
}

// The new account's name and password come back filled in, ready for OK.
void OnlineSyncLoginDialog::OnNewAccountLink() {
  const HWND window = frame_.window();
  ShowWindow(window, SW_HIDE);
  NewOnlineAccountDialog dialog;
  if (dialog.DoModal(GetWidgetHwnd(u"MainWindow")) == IDOK) {
    CheckDlgButton(window, kUseBookmarkSync, dialog.useBookmarkSync() ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemTextW(window, kUserName, dialog.userName().c_str());
    SetDlgItemTextW(window, kPassword, dialog.password().c_str());
    SetFocus(GetDlgItem(window, IDOK));
  } else {
    SetFocus(GetDlgItem(window, kUserName));
  }
  ShowWindow(window, SW_SHOW);
}

}  // namespace bookmark_dialogs
