#include "OnlineSyncAgreementDialog.h"

#include "core_library/FunctionTask.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzITaskService.h"

namespace bookmark_dialogs {

namespace {

#define TR(text) TranslateText(text, "OnlineSyncAgreementDialog.cpp", __LINE__)

void CancelShowTerms() {
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelTask(OnlineSyncAgreementDialog::kTaskName);
}

}  // namespace

OnlineSyncAgreementDialog::~OnlineSyncAgreementDialog() {
  CancelShowTerms();
  if (IsWindow(frame_.window())) DestroyWindow(frame_.window());
}

HWND OnlineSyncAgreementDialog::Create(HWND owner, int top) {
  owner_ = owner;
  WTL::CMemDlgTemplate t;
  StartFrameTemplate(t, u"", 258, 185, kAccountPageStyle);
  using C = WTL::CMemDlgTemplate;
  const DWORD child = WS_CHILD | WS_VISIBLE;
  t.AddStdControl(C::CTRL_STATIC, kIntroduction, 7, 4, 244, 18, child | SS_NOTIFY, 0,
                  u"Ombrix Pass を利用するには、以下の利用規約をお読みになり、同意いただく必要があります。");
  t.AddStdControl(C::CTRL_EDIT, kTerms, 7, 26, 244, 122,
                  child | WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                  WS_EX_CLIENTEDGE, u"");
  t.AddStdControl(C::CTRL_BUTTON, kAgree, 7, 154, 244, 12, child | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0,
                  u"利用規約に同意する(&A)");
  t.AddStdControl(C::CTRL_BUTTON, kDisagree, 7, 169, 244, 12, child | BS_AUTORADIOBUTTON, 0, u"利用規約に同意しない(&D)");
  return CreateAccountPage(t, owner, top, this);
}

INT_PTR OnlineSyncAgreementDialog::OnInitDialog(HWND window) {
  frame_.Initialize(window, {.translateSetsFont = true, .menuFontIds = {kIntroduction, kTerms, kAgree, kDisagree}});
  EnableWindow(GetDlgItem(window, kAgree), FALSE);
  SetDlgItemTextW(window, kTerms, TR(u"利用規約を読み込んでいます。"));
  CheckDlgButton(window, kAgree, BST_UNCHECKED);
  CheckDlgButton(window, kDisagree, BST_CHECKED);
  return FALSE;
}

INT_PTR OnlineSyncAgreementDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SHOWWINDOW:
      if (wParam) PostShowTerms();
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == kAgree || LOWORD(wParam) == kDisagree) UpdateNext();
      return TRUE;  // a click on the introduction ends here too
    case WM_PAINT:
      if (!frame_.Paint()) return FALSE;
      return TRUE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: return ControlColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_DESTROY:
      // The page ends before a queued fetch runs: the fetch must not reach it.
      CancelShowTerms();
      frame_.Close();
      return FALSE;
    default: return FALSE;
  }
}

void OnlineSyncAgreementDialog::PostShowTerms() {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  auto task = ComPtr<YzITask>::Adopt(MakeTask([this] { ShowTerms(); }));
  if (tasks && task) tasks->PostTask(task.Get(), kTaskName, 0);
}

void OnlineSyncAgreementDialog::ShowTerms() {
  const HWND window = frame_.window();
  auto store = PluginByName<YzIBookmarkManagerV3>("BookmarkManagerV3");
  if (!store || !IsWindow(window)) return;
  ComPtr<YzIString> terms;
  if (FAILED(store->GetTerms(terms.Put()))) {
    SetDlgItemTextW(window, kTerms, TR(u"利用規約が読み込めません。後ほど再度実行してください。"));
    for (int id : {kAgree, kDisagree}) EnableWindow(GetDlgItem(window, id), FALSE);
    if (owner_) EnableWindow(GetDlgItem(owner_, nextButtonId_), FALSE);
    return;
  }
  SetDlgItemTextW(window, kTerms, GetStdStringFromInterface(terms.Get(), {}).c_str());
  for (int id : {kAgree, kDisagree}) EnableWindow(GetDlgItem(window, id), TRUE);
  termsLoaded_ = true;
  InvalidateRect(GetDlgItem(window, kTerms), nullptr, TRUE);
}

bool OnlineSyncAgreementDialog::agreed() const { return IsDlgButtonChecked(frame_.window(), kAgree) == BST_CHECKED; }

void OnlineSyncAgreementDialog::UpdateNext() {
  if (owner_) EnableWindow(GetDlgItem(owner_, nextButtonId_), agreed());
}

INT_PTR OnlineSyncAgreementDialog::ControlColour(HDC dc, HWND control) {
  const int id = GetDlgCtrlID(control);
  if (id == kTerms) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(termsLoaded_ ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    if (HBRUSH panel = brush_.Panel(frame_)) return reinterpret_cast<INT_PTR>(panel);
    return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
  }
  if ((id == kAgree || id == kDisagree) && frame_.themed()) return brush_.Answer(frame_, dc);
  SetBkMode(dc, TRANSPARENT);
  return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
}

}  // namespace bookmark_dialogs
