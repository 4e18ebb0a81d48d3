#include "NewOnlineAccountWizardPage.h"

#include "SkinImages.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIBookmarkManagerV3.h"
#include "platform/user/edit_listbox.h"

namespace bookmark_dialogs {

namespace {

#define TR(text) TranslateText(text, "NewOnlineAccountWizardPage.cpp", __LINE__)

using Input = NewOnlineAccountInputPage;
using TermsPage = NewOnlineAccountTermsPage;

constexpr char16_t kCaption[] = u"Ombrix Pass - 新規アカウント作成";

std::u16string CheckInput(int id, const std::u16string& text) {
  if (id == Input::kUserName) return CheckUserName(text);
  if (id == Input::kMail) return CheckMailAddress(text);
  return CheckPassword(text);
}

// The rules with the empty text refused, as Next applies them.
std::u16string CheckFilled(int id, const std::u16string& text) {
  if (!text.empty()) return CheckInput(id, text);
  if (id == Input::kMail) return CheckMailAddress(u" ");
  return CheckInput(id, u"?");  // too short
}

}  // namespace

HWND NewOnlineAccountInputPage::Create(HWND sheet, int top) {
  WTL::CMemDlgTemplate t;
  t.Create(true, u"Ombrix Pass - 新規アカウント作成", 0, 0, 336, 203, kAccountPageStyle, 0, u"MS Shell Dlg", 8, 400, 0, 1);
  using C = WTL::CMemDlgTemplate;
  const DWORD child = WS_CHILD | WS_VISIBLE;
  const DWORD box = child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
  t.AddStdControl(C::CTRL_STATIC, kHeading, 120, 8, 210, 12, child, 0, u"お使いのモバイルとシームレスに連携");
  t.AddStdControl(C::CTRL_STATIC, kPicture, 8, 8, 104, 120, WS_CHILD, 0, u"Place Holder for Image");
  t.AddStdControl(C::CTRL_STATIC, kDescription, 120, 24, 210, 62, child, 0,
                  u"ページ上の電話番号をクリックして、モバイルで\n電話したり、住所をマップで開けます。\n\nつぶやきや “あとで読む” も、ブラウザに統合されています。\nブックマークの同期も簡単です。");
  t.AddStdControl(C::CTRL_STATIC, kSubHeading, 120, 96, 210, 12, child, 0, u"Ombrix Pass を使います (無料)");
  t.AddStdControl(C::CTRL_STATIC, kUserNameLabel, 120, 116, 70, 10, child | SS_RIGHT, 0, u"ユーザー名(&U):");
  t.AddStdControl(C::CTRL_EDIT, kUserName, 194, 114, 136, 13, box, 0, u"");
  t.AddStdControl(C::CTRL_STATIC, kMailLabel, 120, 134, 70, 10, child | SS_RIGHT, 0, u"メールアドレス(&M):");
  t.AddStdControl(C::CTRL_EDIT, kMail, 194, 132, 136, 13, box, 0, u"");
  t.AddStdControl(C::CTRL_STATIC, kPasswordLabel, 120, 152, 70, 10, child | SS_RIGHT, 0, u"パスワード(&P):");
  t.AddStdControl(C::CTRL_EDIT, kPassword, 194, 150, 136, 13, box | ES_PASSWORD, 0, u"");
  t.AddStdControl(C::CTRL_BUTTON, kExistingAccount, 194, 178, 136, 16, child | WS_TABSTOP, 0,
                  u"アカウントをお持ちの方はこちら(&G)");
  return CreateAccountPage(t, sheet, top, this);
}

// The texts and fonts are set as the page is made, so that it is ready when first shown.
INT_PTR NewOnlineAccountInputPage::OnInitDialog(HWND window) {
  frame_.Initialize(window, {.menuFontIds = {kDescription, kUserNameLabel, kUserName, kMailLabel, kMail, kPasswordLabel,
                                             kPassword, kExistingAccount},
                             .boldFontIds = {kHeading, kSubHeading},
                             .theme = false});
  return FALSE;
}

INT_PTR NewOnlineAccountInputPage::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)); return TRUE;
    case WM_PAINT:
      if (!picture_) return FALSE;
      frame_.Paint([this](HDC dc) { PaintPicture(dc); });
      return TRUE;
    default: return FALSE;
  }
}

void NewOnlineAccountInputPage::LoadPicture() {
  const std::u16string file = SkinFile(u"skin://widget/daialog/OmbrixPassNewAccount.png");
  if (file.empty()) return;
  auto picture = std::make_unique<DibImage>();
  if (SUCCEEDED(picture->LoadFileDirect(file.c_str())) && picture->dc) picture_ = std::move(picture);
}

// Scaled into the place the hidden placeholder marks.
void NewOnlineAccountInputPage::PaintPicture(HDC dc) {
  const HWND window = frame_.window();
  RECT place{};
  GetWindowRect(GetDlgItem(window, kPicture), &place);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, place.left, place.top, place.right - place.left, place.bottom - place.top, picture_->dc, 0, 0,
             picture_->width, picture_->height, blend);
}

void NewOnlineAccountInputPage::OnActivate() {
  const HWND window = frame_.window();
  sheet_.SetButtons(WizardSheet::kNext);
  state_->loginChosen = false;
  state_->userName.clear();
  state_->mail.clear();
  state_->password.clear();
  if (!activated_) {
    activated_ = true;
    sheet_.SetButtons(0);  // Next waits for complete entries
    SendDlgItemMessageW(window, kPassword, EM_SETPASSWORDCHAR, u'*', 0);
    LoadPicture();
    InvalidateRect(window, nullptr, TRUE);
  }
  SetFocus(GetDlgItem(window, kUserName));
  balloons_.SetLastEdit(kUserName);
}

void NewOnlineAccountInputPage::OnCommand(WORD id, WORD code, HWND control) {
  if (id == kExistingAccount) {
    state_->loginChosen = true;
    sheet_.PressCancel();
    return;
  }
  if (id != kUserName && id != kMail && id != kPassword) return;
  if (code == EN_CHANGE) UpdateNext();
  if (code == EN_KILLFOCUS) balloons_.OnLeave(control, id, CheckInput(id, ControlText(frame_.window(), id)));
  if (code == EN_SETFOCUS) balloons_.OnEnter(id);
}

void NewOnlineAccountInputPage::UpdateNext() {
  bool complete = true;
  for (int id : {kUserName, kMail, kPassword}) {
    const std::u16string text = ControlText(frame_.window(), id);
    complete = complete && !text.empty() && CheckInput(id, text).empty();
  }
  sheet_.SetButtons(complete ? WizardSheet::kNext : 0);
}

bool NewOnlineAccountInputPage::OnNext() {
  const HWND window = frame_.window();
  const std::u16string user = ControlText(window, kUserName), password = ControlText(window, kPassword),
                       mail = ControlText(window, kMail);
  InputErrorList errors;
  errors.Add(CheckFilled(kUserName, user));
  errors.Add(CheckFilled(kPassword, password));
  errors.Add(CheckFilled(kMail, mail));
  if (!errors.empty()) {
    frame_.ShowOwnedMessageBox(errors.Text(TR(u"アカウントの作成に失敗しました。")), MB_OK, TR(kCaption));
    return false;
  }
  state_->userName = user;
  state_->mail = mail;
  state_->password = password;
  return true;
}

HWND NewOnlineAccountTermsPage::Create(HWND sheet, int top) {
  WTL::CMemDlgTemplate t;
  t.Create(true, u"Ombrix Pass - 利用規約", 0, 0, 336, 203, kAccountPageStyle, 0, u"MS Shell Dlg", 8, 400, 0, 1);
  using C = WTL::CMemDlgTemplate;
  const DWORD child = WS_CHILD | WS_VISIBLE;
  t.AddStdControl(C::CTRL_STATIC, kIntroduction, 8, 6, 320, 18, child, 0,
                  u"Ombrix Pass を利用するには、以下の利用規約をお読みになり、同意いただく必要があります。");
  t.AddStdControl(C::CTRL_EDIT, kTerms, 8, 28, 320, 138,
                  child | WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, u"");
  t.AddStdControl(C::CTRL_BUTTON, kAgree, 8, 172, 320, 12, child | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0,
                  u"利用規約に同意する(&A)");
  t.AddStdControl(C::CTRL_BUTTON, kDisagree, 8, 186, 320, 12, child | BS_AUTORADIOBUTTON, 0, u"利用規約に同意しない(&D)");
  return CreateAccountPage(t, sheet, top, this);
}

INT_PTR NewOnlineAccountTermsPage::OnInitDialog(HWND window) {
  frame_.Initialize(window, {.menuFontIds = {kIntroduction, kTerms, kAgree, kDisagree}, .theme = false});
  return FALSE;
}

INT_PTR NewOnlineAccountTermsPage::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND window = frame_.window();
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == kAgree || LOWORD(wParam) == kDisagree) UpdateButtons();
      return TRUE;
    case WM_TIMER:
      if (wParam == kPollTimer && !state_->termsText.empty()) {
        KillTimer(window, kPollTimer);
        ShowTerms();
      }
      return TRUE;
    case WM_CTLCOLORSTATIC: {
      const HDC dc = reinterpret_cast<HDC>(wParam);
      SetBkMode(dc, TRANSPARENT);
      if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) != kTerms) return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
      SetTextColor(dc, GetSysColor(state_->termsLoaded ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
      return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_DESTROY: KillTimer(window, kPollTimer); return FALSE;
    default: return FALSE;
  }
}

void NewOnlineAccountTermsPage::OnActivate() {
  const HWND window = frame_.window();
  if (!activated_) {
    activated_ = true;
    CheckDlgButton(window, kDisagree, BST_CHECKED);
  }
  UpdateButtons();
  if (!state_->termsText.empty()) return ShowTerms();
  SetDlgItemTextW(window, kTerms, TR(u"利用規約を読み込んでいます。"));
  for (int id : {kAgree, kDisagree}) EnableWindow(GetDlgItem(window, id), FALSE);
  SetTimer(window, kPollTimer, 100, nullptr);
}

void NewOnlineAccountTermsPage::ShowTerms() {
  const HWND window = frame_.window();
  SetDlgItemTextW(window, kTerms, state_->termsText.c_str());
  for (int id : {kAgree, kDisagree}) EnableWindow(GetDlgItem(window, id), state_->termsLoaded);
}

void NewOnlineAccountTermsPage::UpdateButtons() {
  const bool agreed = IsDlgButtonChecked(frame_.window(), kAgree) == BST_CHECKED;
  sheet_.SetButtons(WizardSheet::kBack | (agreed ? WizardSheet::kFinish : WizardSheet::kDisabledFinish));
}

bool NewOnlineAccountTermsPage::OnFinish() {
  auto store = PluginByName<YzIBookmarkManagerV3>("BookmarkManagerV3");
  if (!store) return false;
  if (SUCCEEDED(store->SignUp(state_->userName.c_str(), state_->password.c_str(), state_->mail.c_str()))) return true;
  ComPtr<YzIString> error;
  store->GetStatus(u"lasterror", error.Put());
  frame_.ShowOwnedMessageBox(std::u16string(TR(u"アカウントの作成に失敗しました。")) + u"\n\n" +
                                 BookmarkFacadeV3::GetAccountErrorMessage(GetStdStringFromInterface(error.Get(), {})),
                             MB_OK, TR(kCaption));
  sheet_.ShowInputPage();
  return false;
}

}  // namespace bookmark_dialogs
