/*
 * Runs the sign-up for a new account as one modal dialog with three pages: the agreement, the
 * account data and the choice of services. The data controls belong to the dialog itself, while
 * the other two pages are child windows made in OnInitDialog. page_ decides what is visible;
 * OnCommand and OnCreate change it and then call ShowPage to bring the controls in line. Page 3
 * follows a successful SignUp, so leaving the dialog from there reports the account as created, by
 * OK or Cancel alike. busy_ marks the time in which the sign-up runs and input is off.
 */
#include "NewOnlineAccountDialog.h"

#include "DialogHost.h"
#include "AccountLogo.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIBookmarkManagerV3.h"
#include "platform/user/window_extras.h"

namespace bookmark_dialogs {

namespace {

#define TR(text) TranslateText(text, "NewOnlineAccountDialog.cpp", __LINE__)

using Dialog = NewOnlineAccountDialog;

// The pages start under the logo's separator.
constexpr int kPageTop = 60;
// In client pixels, as kPageTop is, whereas the templates below measure in dialog units.
constexpr int kLogoTop = 16;
// The edits whose texts decide whether Create is enabled, and whose focus changes drive the
// balloons. A new input field must be added here and get its rule in CheckEdit.
constexpr int kEdits[] = {Dialog::kUserName, Dialog::kPassword, Dialog::kPasswordAgain, Dialog::kMail};
// The controls of the account data page, the buttons among them; Cancel stays on every page.
constexpr int kAccountPageControls[] = {
    Dialog::kHeading,   Dialog::kUserNameLabel,      Dialog::kUserName,       Dialog::kUserNameHint,
    Dialog::kPasswordLabel, Dialog::kPassword,       Dialog::kPasswordHint,   Dialog::kPasswordAgainLabel,
    Dialog::kPasswordAgain, Dialog::kMailLabel,      Dialog::kMail,           Dialog::kMailHint,
    Dialog::kBack,      Dialog::kNext,               Dialog::kCreate,         IDOK};

bool IsEdit(int id) { return std::find(std::begin(kEdits), std::end(kEdits), id) != std::end(kEdits); }

// Both password edits fall through to the password rule; whether they match is tested in OnCreate.
std::u16string CheckEdit(int id, const std::u16string& text) {
  if (id == Dialog::kUserName) return CheckUserName(text);
  if (id == Dialog::kMail) return CheckMailAddress(text);
  return CheckPassword(text);
}

// Visibility and enabling go together, since OnCommand takes a disabled button to mean that its
// command does not apply to the current page.
void Show(HWND window, int id, bool shown) {
  const HWND control = GetDlgItem(window, id);
  ShowWindow(control, shown ? SW_SHOW : SW_HIDE);
  EnableWindow(control, shown);
}

}  // namespace

HWND OnlineSyncServicePage::Create(HWND owner, int top) {
  WTL::CMemDlgTemplate t;
  StartFrameTemplate(t, u"", 258, 185, kAccountPageStyle);
  using C = WTL::CMemDlgTemplate;
  const DWORD child = WS_CHILD | WS_VISIBLE;
  t.AddStdControl(C::CTRL_STATIC, kHeading, 7, 8, 244, 12, child, 0, u"Ombrix Pass へようこそ！");
  t.AddStdControl(C::CTRL_BUTTON, kUseBookmarkSync, 16, 42, 228, 12, child | WS_TABSTOP | BS_AUTOCHECKBOX, 0,
                  u"Ombrix Pass Bookmark - ブックマーク同期(&B)");
  // The frame comes after its field: a point over the field finds the field first.
  t.AddStdControl(C::CTRL_BUTTON, kGroup, 7, 28, 244, 34, child | BS_GROUPBOX, 0, u"ご利用サービス");
  return CreateAccountPage(t, owner, top, this);
}

INT_PTR OnlineSyncServicePage::OnInitDialog(HWND window) {
  frame_.Initialize(window, {.translateSetsFont = true, .menuFontIds = {kHeading, kGroup, kUseBookmarkSync}});
  // The service is chosen unless the user clears the box.
  CheckDlgButton(window, kUseBookmarkSync, BST_CHECKED);
  return FALSE;
}

INT_PTR OnlineSyncServicePage::Handle(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_PAINT: return frame_.Paint() ? TRUE : FALSE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: return brush_.Answer(frame_, reinterpret_cast<HDC>(wParam));
    case WM_DESTROY: frame_.Close(); return FALSE;
    default: return FALSE;
  }
}

// Reads the live check box, so it must be called while the page's window exists.
bool OnlineSyncServicePage::useBookmarkSync() const {
  return IsDlgButtonChecked(frame_.window(), kUseBookmarkSync) == BST_CHECKED;
}

INT_PTR NewOnlineAccountDialog::DoModal(HWND owner) {
  WTL::CMemDlgTemplate t;
  StartFrameTemplate(t, u"Ombrix Pass - 新規アカウント作成", 264, 250, kFramedModalStyle);
  using C = WTL::CMemDlgTemplate;
  const DWORD child = WS_CHILD | WS_VISIBLE;
  const DWORD box = child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
  const DWORD button = child | WS_TABSTOP;
  t.AddStdControl(C::CTRL_STATIC, kHeading, 14, 34, 236, 10, child, 0, u"Ombrix Pass の新規アカウントを作成します。");
  t.AddStdControl(C::CTRL_STATIC, kUserNameLabel, 14, 54, 90, 10, child, 0, u"ユーザー名(&U):");
  t.AddStdControl(C::CTRL_EDIT, kUserName, 108, 52, 142, 13, box, 0, u"");
  t.AddStdControl(C::CTRL_STATIC, kUserNameHint, 108, 67, 142, 28, child, 0,
                  u"4～32 文字以内の半角英数字とアンダースコア(_)が使用できます。\n最初の文字は英字を使用してください。");
  t.AddStdControl(C::CTRL_STATIC, kPasswordLabel, 14, 100, 90, 10, child, 0, u"パスワード(&P):");
  t.AddStdControl(C::CTRL_EDIT, kPassword, 108, 98, 142, 13, box | ES_PASSWORD, 0, u"");
  t.AddStdControl(C::CTRL_STATIC, kPasswordHint, 108, 113, 142, 18, child, 0, u"4～32 文字以内の半角英数字と記号が使用できます。");
  t.AddStdControl(C::CTRL_STATIC, kPasswordAgainLabel, 14, 138, 90, 10, child, 0, u"パスワードの確認入力(&C):");
  t.AddStdControl(C::CTRL_EDIT, kPasswordAgain, 108, 136, 142, 13, box | ES_PASSWORD, 0, u"");
  t.AddStdControl(C::CTRL_STATIC, kMailLabel, 14, 160, 90, 10, child, 0, u"メールアドレス(&M):");
  t.AddStdControl(C::CTRL_EDIT, kMail, 108, 158, 142, 13, box, 0, u"");
  t.AddStdControl(C::CTRL_STATIC, kMailHint, 108, 173, 142, 10, child, 0, u"パスワードを再発行する際に使用します。");
  t.AddStdControl(C::CTRL_BUTTON, kBack, 98, 230, 52, 14, button, 0, u"戻る(&B)");
  // Next, Create and OK share one place at (154, 230); ShowPage leaves one of them visible per
  // page.
  t.AddStdControl(C::CTRL_BUTTON, kNext, 154, 230, 52, 14, button, 0, u"続ける(&N)");
  t.AddStdControl(C::CTRL_BUTTON, kCreate, 154, 230, 52, 14, button, 0, u"作成(&R)");
  t.AddStdControl(C::CTRL_BUTTON, IDOK, 154, 230, 52, 14, button, 0, u"OK");
  t.AddStdControl(C::CTRL_BUTTON, IDCANCEL, 208, 230, 52, 14, button, 0, u"キャンセル");
  return DialogHost::RunModal(t, owner, this);
}

INT_PTR NewOnlineAccountDialog::OnInitDialog(HWND window) {
  frame_.Initialize(window, {.menuFontIds = {kHeading, kUserNameLabel, kUserNameHint, kPasswordLabel,
                                             kPasswordHint, kPasswordAgainLabel, kMailLabel, kMailHint,
                                             kUserName, kPassword, kPasswordAgain, kMail}});
  logo_ = MakeAccountLogoList();
  // The arrows are joined to the caption read back from the control rather than to the template's
  // text, so wording set since then is kept.
  SetDlgItemTextW(window, kBack, (u"< " + ControlText(window, kBack)).c_str());
  SetDlgItemTextW(window, kNext, (ControlText(window, kNext) + u">").c_str());
  // The pages are made hidden and must exist before ShowPage, which shows or hides them by their
  // windows.
  agreement_.Create(window, kPageTop);
  services_.Create(window, kPageTop);
  ShowPage();
  return FALSE;
}

INT_PTR NewOnlineAccountDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)); return TRUE;
    case WM_PAINT:
      // The logo stands over every page, where the heading of the account data begins.
      frame_.Paint([this](HDC dc) {
        RECT heading{};
        GetWindowRect(GetDlgItem(frame_.window(), kHeading), &heading);
        // The heading's rectangle is in screen coordinates; this turns it into client coordinates,
        // so that the logo lines up with the heading's left edge.
        MapWindowPoints(nullptr, frame_.window(), reinterpret_cast<POINT*>(&heading), 2);
        DrawAccountLogo(logo_.get(), dc, heading.left, kLogoTop);
      });
      return TRUE;
    case WM_ERASEBKGND: return EraseBackground(reinterpret_cast<HDC>(wParam));
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
      // While the sign-up runs the dialog is disabled and its controls take the default colours.
      if (!IsWindowEnabled(frame_.window()) && frame_.themed()) return FALSE;
      return frame_.ControlColour(message, reinterpret_cast<HDC>(wParam));
    case WM_SETCURSOR:
      if (!busy_) return FALSE;
      SetCursor(LoadCursorW(nullptr, IDC_WAIT));
      // A dialog procedure's own return value just says that the message was handled; the
      // message's result goes through DWLP_MSGRESULT. TRUE here stops further processing, which
      // would set another cursor.
      SetWindowLongPtrW(frame_.window(), DWLP_MSGRESULT, TRUE);
      return TRUE;
    default: return FALSE;
  }
}

// In the colour of the frame's rule, as the dialog's first drawing has it.
INT_PTR NewOnlineAccountDialog::EraseBackground(HDC dc) {
  const auto brush = reinterpret_cast<HBRUSH>(frame_.ControlColour(WM_CTLCOLORDLG, dc));
  // Without a brush the dialog's default erasing takes over.
  if (!brush) return FALSE;
  RECT client{};
  GetClientRect(frame_.window(), &client);
  FillRect(dc, &client, brush);
  SetWindowLongPtrW(frame_.window(), DWLP_MSGRESULT, TRUE);
  return TRUE;
}

// Hides the controls of the pages first and then shows those of the current one, so the result
// does not depend on the page shown before.
void NewOnlineAccountDialog::ShowPage() {
  const HWND window = frame_.window();
  for (int id : kAccountPageControls) Show(window, id, false);
  ShowWindow(agreement_.window(), SW_HIDE);
  ShowWindow(services_.window(), SW_HIDE);
  Show(window, IDCANCEL, true);
  if (page_ == 1) {
    Show(window, kNext, true);
    // This has to follow Show, which enables the button: Next can be pressed once the agreement is
    // accepted.
    EnableWindow(GetDlgItem(window, kNext), agreement_.agreed());
    ShowWindow(agreement_.window(), SW_SHOW);
  } else if (page_ == 2) {
    for (int id : kAccountPageControls) Show(window, id, true);
    // The list holds the buttons too, so the two that do not belong to this page are taken away
    // again.
    Show(window, kNext, false);
    Show(window, IDOK, false);
    // Create starts disabled on a visit to this page; UpdateCreate judges the texts at the next
    // change of an edit.
    EnableWindow(GetDlgItem(window, kCreate), FALSE);
    // The focus is put on the user name once; a return from the first page does not move it.
    // Naming that edit as the last one keeps a balloon from appearing as it is entered.
    if (firstVisitOfAccountPage_) {
      firstVisitOfAccountPage_ = false;
      SetFocus(GetDlgItem(window, kUserName));
      balloons_.SetLastEdit(kUserName);
    }
  } else {
    Show(window, IDOK, true);
    ShowWindow(services_.window(), SW_SHOW);
  }
  // The controls that went leave nothing behind: the whole dialog is drawn anew.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void NewOnlineAccountDialog::OnCommand(WORD id, WORD code, HWND control) {
  if (IsEdit(id)) {
    if (code == EN_CHANGE) UpdateCreate();
    if (code == EN_KILLFOCUS || code == EN_SETFOCUS) OnEditFocus(id, code, control);
    return;
  }
  switch (id) {
    case kBack:
    case kNext:
      // This check keeps page_ in range: Back is disabled on page 1 and Next on page 2, and both
      // on page 3, so these buttons move between pages 1 and 2 alone.
      if (!IsWindowEnabled(GetDlgItem(frame_.window(), id))) return;
      page_ += id == kNext ? 1 : -1;
      ShowPage();
      break;
    case kCreate:
      // The page and the button's state are tested again, so a Create command that arrives with
      // invalid input starts no sign-up.
      if (page_ == 2 && IsWindowEnabled(GetDlgItem(frame_.window(), kCreate))) OnCreate();
      break;
    case IDOK:
      // Enter on the first two pages does nothing: only the last page finishes.
      if (page_ != 3) return;
      // The choice is read before End, while the check box is still there.
      useBookmarkSync_ = services_.useBookmarkSync();
      accountCreated_ = true;
      End(IDOK);
      break;
    case IDCANCEL:
      // By page 3 the account exists already, so cancelling still reports it; the choice of
      // services is not taken over.
      if (page_ == 3) accountCreated_ = true;
      End(IDCANCEL);
      break;
    default: break;
  }
}

void NewOnlineAccountDialog::OnEditFocus(int id, WORD code, HWND control) {
  // The rule runs as the edit is left, and its answer, empty for an accepted text, is handed on;
  // the balloon waits for the next edit to be entered.
  if (code == EN_KILLFOCUS) balloons_.OnLeave(control, id, CheckEdit(id, ControlText(frame_.window(), id)));
  else balloons_.OnEnter(id);
}

void NewOnlineAccountDialog::UpdateCreate() {
  bool valid = true;
  for (int id : kEdits) {
    const std::u16string text = ControlText(frame_.window(), id);
    // The rules accept an empty text, so emptiness is tested apart. Two different passwords still
    // enable Create; OnCreate reports the mismatch.
    valid = valid && !text.empty() && CheckEdit(id, text).empty();
  }
  EnableWindow(GetDlgItem(frame_.window(), kCreate), valid);
}

// Turns input off for the sign-up and on again after it. Create may be enabled without a new
// check, because it was enabled when pressed and its edits were disabled in between.
void NewOnlineAccountDialog::SetInputEnabled(bool enabled) {
  const HWND window = frame_.window();
  busy_ = !enabled;
  for (int id : {kUserName, kPassword, kPasswordAgain, kMail, kBack, kCreate, IDCANCEL})
    EnableWindow(GetDlgItem(window, id), enabled);
  EnableWindow(window, enabled);
}

// Checks the input, signs up and moves to the last page on success. A list of input errors keeps
// the store from being called at all.
void NewOnlineAccountDialog::OnCreate() {
  const HWND window = frame_.window();
  SetInputEnabled(false);
  const std::u16string user = ControlText(window, kUserName), password = ControlText(window, kPassword),
                       again = ControlText(window, kPasswordAgain), mail = ControlText(window, kMail);
  InputErrorList errors;
  errors.Add(CheckUserName(user));
  errors.Add(CheckPassword(password));
  errors.Add(CheckPassword(again));
  errors.Add(CheckMailAddress(mail));
  // The mismatch joins the other errors, so the user sees them together in one message box.
  if (password != again) errors.Add(TR(u"入力された 2 つのパスワードが一致しません。同じパスワードを入力してください。"));
  const std::u16string caption = TR(u"Ombrix Pass - 新規アカウント作成");
  const std::u16string failed = TR(u"アカウントの作成に失敗しました。");
  auto store = PluginByName<YzIBookmarkManagerV3>("BookmarkManagerV3");
  bool created = false;
  if (!errors.empty()) {
    frame_.ShowOwnedMessageBox(errors.Text(failed), MB_OK, caption);
  } else if (store && SUCCEEDED(store->SignUp(user.c_str(), password.c_str(), mail.c_str()))) {
    created = true;
  } else if (store) {
    ComPtr<YzIString> error;
    // The reason is fetched right after the failed call, since the store reports it as its last
    // error.
    store->GetStatus(u"lasterror", error.Put());
    frame_.ShowOwnedMessageBox(
        failed + u"\n\n" + BookmarkFacadeV3::GetAccountErrorMessage(GetStdStringFromInterface(error.Get(), {})), MB_OK,
        caption);
  }
  // Input must be on again before the steps below: a disabled window cannot take the focus, and
  // ShowPage has to run later because this call also enables Back and Create, which page 3 keeps
  // disabled.
  SetInputEnabled(true);
  if (created) {
    // The name and password are kept once the account exists; a failed attempt leaves the members
    // as they were.
    userName_ = user;
    password_ = password;
    page_ = 3;
    ShowPage();
  } else if (errors.empty()) {
    SetFocus(GetDlgItem(window, kUserName));
  }
}

void NewOnlineAccountDialog::End(int code) {
  frame_.Close();
  EndDialog(frame_.window(), code);
}

}  // namespace bookmark_dialogs
