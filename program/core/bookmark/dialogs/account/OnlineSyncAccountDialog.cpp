/*
 * Lets the logged-in user change the mail address or password of the account, or go on to delete
 * it. DoModal builds the window from a template in memory, and DialogHost passes its messages to
 * OnInitDialog and Handle. Each change to an edit field runs UpdateOk, which decides whether the
 * change button is enabled; OnOk then checks everything once more and sends it to the store in a
 * single call. Every way out goes through End, whose code tells the caller whether the account was
 * changed, deleted or left alone.
 */
#include "OnlineSyncAccountDialog.h"

#include "DialogHost.h"
#include "RemoveDataDialogs.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/MenuFont.h"
#include "core_library/MessageBoxes.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIBookmarkManagerV3.h"

namespace bookmark_dialogs {

namespace {

#define TR(text) TranslateText(text, "OnlineSyncAccountDialog.cpp", __LINE__)

using Dialog = OnlineSyncAccountDialog;

// The edit fields whose text is checked. OnCommand treats their notifications apart from the
// buttons and the link, so a new edit field has to be listed here to get its balloon and to update
// the button.
bool IsChecked(int id) {
  return id == Dialog::kPassword || id == Dialog::kNewPassword || id == Dialog::kNewPasswordAgain || id == Dialog::kMail;
}

// Returns the complaint to show, or an empty string when the text is accepted.
std::u16string CheckEdit(int id, const std::u16string& text) {
  return id == Dialog::kMail ? CheckMailAddress(text) : CheckPassword(text);
}

// The dialog's boxes take the message box's own choice of owner.
void Box(const std::u16string& text) {
  ShowMessageBox(text.c_str(), MB_OK, 0, TR(u"Ombrix Pass - アカウントの編集"), 0, nullptr);
}

}  // namespace

// The link's font belongs to the dialog object. Since DoModal returns only after the window has
// ended, the font outlasts the control that draws with it.
OnlineSyncAccountDialog::~OnlineSyncAccountDialog() {
  if (linkFont_) DeleteObject(linkFont_);
}

INT_PTR OnlineSyncAccountDialog::DoModal(HWND owner) {
  WTL::CMemDlgTemplate t;
  StartFrameTemplate(t, u"Ombrix Pass - アカウントの編集", 264, 188, kFramedModalStyle);
  using C = WTL::CMemDlgTemplate;
  const DWORD child = WS_CHILD | WS_VISIBLE;
  const DWORD box = child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
  // The order of the controls is also the tab order, and a label's access key moves the focus to
  // the next control that can take it. Each label therefore has to stay directly before its edit
  // field: Alt+P reaches the current password only because that field follows its label.
  t.AddStdControl(C::CTRL_STATIC, kHeading, 14, 10, 236, 12, child, 0, u"Ombrix Pass のアカウントを編集");
  t.AddStdControl(C::CTRL_STATIC, kUserNameLabel, 14, 32, 90, 10, child, 0, u"ユーザー名(&U):");
  t.AddStdControl(C::CTRL_STATIC, kUserName, 108, 32, 142, 10, child | SS_ENDELLIPSIS, 0, u"test_account");
  t.AddStdControl(C::CTRL_STATIC, kPasswordLabel, 14, 50, 90, 10, child, 0, u"現在のパスワード(&P):");
  t.AddStdControl(C::CTRL_EDIT, kPassword, 108, 48, 142, 13, box | ES_PASSWORD, 0, u"");
  t.AddStdControl(C::CTRL_STATIC, kNewPasswordLabel, 14, 72, 90, 10, child, 0, u"新しいパスワード(&N):");
  t.AddStdControl(C::CTRL_EDIT, kNewPassword, 108, 70, 142, 13, box | ES_PASSWORD, 0, u"");
  t.AddStdControl(C::CTRL_STATIC, kNewPasswordHint, 108, 85, 142, 18, child, 0, u"4～32 文字以内の半角英数字と記号が使用できます。");
  t.AddStdControl(C::CTRL_STATIC, kNewPasswordAgainLabel, 14, 108, 90, 10, child, 0, u"パスワードの確認入力(&V):");
  t.AddStdControl(C::CTRL_EDIT, kNewPasswordAgain, 108, 106, 142, 13, box | ES_PASSWORD, 0, u"");
  t.AddStdControl(C::CTRL_STATIC, kMailLabel, 14, 128, 90, 10, child, 0, u"メールアドレス(&M):");
  t.AddStdControl(C::CTRL_EDIT, kMail, 108, 126, 142, 13, box, 0, u"");
  // SS_NOTIFY makes the static control report clicks as WM_COMMAND; without it the link would
  // never reach OnCommand.
  t.AddStdControl(C::CTRL_STATIC, kDeleteLink, 14, 146, 150, 10, child | SS_NOTIFY | WS_TABSTOP, 0, u"アカウントの削除 (退会)");
  t.AddStdControl(C::CTRL_BUTTON, IDOK, 150, 168, 52, 14, child | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"変更(&C)");
  t.AddStdControl(C::CTRL_BUTTON, IDCANCEL, 206, 168, 52, 14, child | WS_TABSTOP, 0, u"キャンセル");
  return DialogHost::RunModal(t, owner, this);
}

INT_PTR OnlineSyncAccountDialog::OnInitDialog(HWND window) {
  frame_.Initialize(window, {.menuFontIds = {kHeading, kUserNameLabel, kPasswordLabel, kNewPasswordLabel,
                                             kNewPasswordHint, kNewPasswordAgainLabel, kMailLabel, kUserName,
                                             kPassword, kNewPassword, kNewPasswordAgain, kMail}});
  linkFont_ = CreateMenuFont(false, false, true);
  // Set apart from the list above because the link has a font of its own.
  SendDlgItemMessageW(window, kDeleteLink, WM_SETFONT, reinterpret_cast<WPARAM>(linkFont_), FALSE);
  if (auto properties = ServiceByName<YzIPropertyService>("PropertyService"))
    SetDlgItemTextW(window, kUserName, ReadSettingText(properties.Get(), u"client.BookmarkV3-Pass3UserName").c_str());
  // All edit fields start empty, so there is nothing to send yet; UpdateOk enables the button as
  // the user types.
  EnableWindow(GetDlgItem(window, IDOK), FALSE);
  SetFocus(GetDlgItem(window, kPassword));
  balloons_.SetLastEdit(kPassword);
  // FALSE tells the dialog manager that the focus has been set here; with TRUE it would move it to
  // its own default control.
  return FALSE;
}

INT_PTR OnlineSyncAccountDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)); return TRUE;
    case WM_PAINT: return frame_.Paint() ? TRUE : FALSE;
    case WM_CTLCOLORSTATIC: {
      // The frame prepares the colours first and the link's text colour is set afterwards, so that
      // it is the one in force when the control draws.
      const INT_PTR brush = frame_.ControlColour(message, reinterpret_cast<HDC>(wParam));
      // The link is drawn in the link colour over the frame's background.
      if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == kDeleteLink)
        SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_HOTLIGHT));
      return brush;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: return frame_.ControlColour(message, reinterpret_cast<HDC>(wParam));
    default: return FALSE;
  }
}

void OnlineSyncAccountDialog::OnCommand(WORD id, WORD code, HWND control) {
  // Notifications of the edit fields end here. The text is checked for a balloon only when the
  // field loses the focus, so the user isn't interrupted while typing, whereas the button follows
  // every change.
  if (IsChecked(id)) {
    if (code == EN_CHANGE) UpdateOk();
    if (code == EN_KILLFOCUS) balloons_.OnLeave(control, id, CheckEdit(id, ControlText(frame_.window(), id)));
    if (code == EN_SETFOCUS) balloons_.OnEnter(id);
    return;
  }
  // The command can also arrive without a click on the button, so its state is checked again here;
  // entries that UpdateOk turned down don't reach OnOk.
  if (id == IDOK && IsWindowEnabled(GetDlgItem(frame_.window(), IDOK))) OnOk();
  if (id == IDCANCEL) End(IDCANCEL);
  if (id == kDeleteLink) OnDeleteLink();
}

// OK takes a mail change with the current password, a new password given twice, or both.
void OnlineSyncAccountDialog::UpdateOk() {
  const HWND window = frame_.window();
  auto filled = [&](int id) { return !ControlText(window, id).empty(); };
  // An empty field never counts as valid here, whatever CheckEdit says about empty text.
  auto valid = [&](int id) { return filled(id) && CheckEdit(id, ControlText(window, id)).empty(); };
  // Both new-password fields have to be empty, so a half-entered password isn't silently left out.
  // With a valid mail address and current password and only the first new-password field filled,
  // this is false, the next fails because of the mail address and the last because the repetition
  // is empty: the button stays off.
  const bool mailOnly = valid(kMail) && valid(kPassword) && !filled(kNewPassword) && !filled(kNewPasswordAgain);
  const bool passwordOnly = !filled(kMail) && valid(kNewPassword) && valid(kNewPasswordAgain);
  // Whether the two new passwords are equal isn't compared here, so the button can be on while
  // they differ; OnOk makes that comparison.
  const bool both = valid(kMail) && valid(kPassword) && valid(kNewPasswordAgain);
  EnableWindow(GetDlgItem(window, IDOK), mailOnly || passwordOnly || both);
}

void OnlineSyncAccountDialog::OnOk() {
  const HWND window = frame_.window();
  const std::u16string user = ControlText(window, kUserName), password = ControlText(window, kPassword),
                       newPassword = ControlText(window, kNewPassword),
                       again = ControlText(window, kNewPasswordAgain), mail = ControlText(window, kMail);
  // Complaints are gathered and shown in one box, so the user sees them together and not one per
  // attempt. The dialog stays open with its entries.
  InputErrorList errors;
  for (const std::u16string* text : {&password, &newPassword, &again}) errors.Add(CheckPassword(*text));
  errors.Add(CheckMailAddress(mail));
  if (newPassword != again) errors.Add(TR(u"入力された 2 つのパスワードが一致しません。同じパスワードを入力してください。"));
  const std::u16string failed = TR(u"アカウントの編集に失敗しました。");
  if (!errors.empty()) return Box(errors.Text(failed));
  auto store = PluginByName<YzIBookmarkManagerV3>("BookmarkManagerV3");
  if (!store) return;
  // The store gets the mail address and the new password in one call, with fields left blank
  // passed as empty strings. Only success closes the dialog; after a failure the store's last
  // error is shown and the user can correct the entries and try again.
  if (SUCCEEDED(store->ChangeAccount(user.c_str(), password.c_str(), mail.c_str(), newPassword.c_str()))) return End(IDOK);
  ComPtr<YzIString> error;
  store->GetStatus(u"lasterror", error.Put());
  Box(failed + u"\n\n" + BookmarkFacadeV3::GetAccountErrorMessage(GetStdStringFromInterface(error.Get(), {})));
}

void OnlineSyncAccountDialog::OnDeleteLink() {
  client::RemoveOnlineAccountDialog confirmation;
  // Ends with a code of its own, so that a caller can tell a deleted account from a changed one
  // (IDOK) or a cancelled dialog.
  if (confirmation.DoModal(GetActiveWindow()) == IDOK) return End(kDeleted);
  // Shown again so that the link is drawn anew after the confirmation.
  const HWND link = GetDlgItem(frame_.window(), kDeleteLink);
  ShowWindow(link, SW_HIDE);
  ShowWindow(link, SW_SHOW);
}

// The frame is closed while the window still exists, before EndDialog ends the modal loop. New
// exits should come through here to keep that order.
void OnlineSyncAccountDialog::End(int code) {
  frame_.Close();
  EndDialog(frame_.window(), code);
}

}  // namespace bookmark_dialogs
