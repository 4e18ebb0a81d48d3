#include "NewOnlineAccountWizard.h"

#include "DialogHost.h"
#include "core_library/FunctionTask.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzITaskService.h"
#include "platform/user/window_extras.h"

namespace bookmark_dialogs {

namespace {

#define TR(text) TranslateText(text, "NewOnlineAccountWizard.cpp", __LINE__)

using Wizard = NewOnlineAccountWizard;

void CancelQuery() {
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelTask(Wizard::kTaskName);
}

void OpenRelocatePage(YzITabController* controller, const char16_t* id) {
  const CStringW address = MakeRelocateUrl(id);
  controller->OpenUriDefault(address.GetString());
}

}  // namespace

NewOnlineAccountWizard::NewOnlineAccountWizard()
    : state_(std::make_shared<NewOnlineAccountWizardState>()), input_(*this, state_), terms_(*this, state_) {}

NewOnlineAccountWizard::~NewOnlineAccountWizard() { CancelQuery(); }

HRESULT NewOnlineAccountWizard::Run(NewOnlineAccountWizardResult& result) {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!tabs || FAILED(tabs->GetTabController(controller.Put())) || !controller ||
      !PluginByName<YzIBookmarkManagerV3>("BookmarkManagerV3") || !properties)
    return E_FAIL;
  const INT_PTR ended = DoModal(GetActiveWindow());
  if (ended < 0) {
    result.code = NewOnlineAccountWizardResult::kFailed;
    return E_FAIL;
  }
  if (ended > 0) {
    result.code = NewOnlineAccountWizardResult::kRegistered;
    properties->SetValue(u"client.OmbrixPass-UseOmbrixBookmark", u"true");
    properties->SetValue(u"client.OmbrixPass-UseOmbrixConnect", u"true");
    properties->SetValue(u"client.OmbrixPass-BookmarkSyncMethodOnLogin", u"auto");
    result.userName = state_->userName;
    result.password = state_->password;
    OpenRelocatePage(controller.Get(), u"5119");
  } else if (state_->loginChosen) {
    result.code = NewOnlineAccountWizardResult::kLogin;
    OpenRelocatePage(controller.Get(), u"5118");
    auto events = ServiceByName<YzIEventService>("EventService");
    auto parameters = YziStringDictionary::Create();
    if (events && parameters) events->FireEventNow(u"OmbrixPass.Login", parameters.Get(), nullptr);
  } else {
    result.code = NewOnlineAccountWizardResult::kLater;
    OpenRelocatePage(controller.Get(), u"5117");
  }
  return S_OK;
}

INT_PTR NewOnlineAccountWizard::DoModal(HWND owner) {
  WTL::CMemDlgTemplate t;
  StartFrameTemplate(t, u"Ombrix Pass - 新規アカウント作成", 342, 234, kFramedModalStyle);
  using C = WTL::CMemDlgTemplate;
  const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  t.AddStdControl(C::CTRL_BUTTON, kBack, 168, 214, 54, 14, button, 0, u"戻る(&B)");
  t.AddStdControl(C::CTRL_BUTTON, kNext, 224, 214, 54, 14, button | BS_DEFPUSHBUTTON, 0, u"次へ(&N)");
  t.AddStdControl(C::CTRL_BUTTON, kFinish, 224, 214, 54, 14, button, 0, u"完了(&F)");
  t.AddStdControl(C::CTRL_BUTTON, IDCANCEL, 282, 214, 54, 14, button, 0, u"あとで");
  return DialogHost::RunModal(t, owner, this);
}

INT_PTR NewOnlineAccountWizard::OnInitDialog(HWND window) {
  frame_.Initialize(window, {.menuFontIds = {kBack, kNext, kFinish, IDCANCEL}, .theme = false});
  // The button texts are set in code so that their translations come with the arrows.
  SetDlgItemTextW(window, kBack, (u"< " + std::u16string(TR(u"戻る(&B)"))).c_str());
  SetDlgItemTextW(window, kNext, (std::u16string(TR(u"次へ(&N)")) + u" >").c_str());
  SetDlgItemTextW(window, kFinish, TR(u"完了(&F)"));
  SetDlgItemTextW(window, IDCANCEL, TR(u"あとで"));
  input_.Create(window, 0);
  terms_.Create(window, 0);
  ShowPage(1);
  // The terms are asked for shortly after the wizard is up.
  SetTimer(window, kQueryTimer, 100, nullptr);
  return FALSE;
}

INT_PTR NewOnlineAccountWizard::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: OnCommand(LOWORD(wParam)); return TRUE;
    case WM_TIMER:
      if (wParam != kQueryTimer) return FALSE;
      KillTimer(frame_.window(), kQueryTimer);
      SetFocus(frame_.window());
      QueryAgreement();
      return TRUE;
    case WM_DESTROY:
      KillTimer(frame_.window(), kQueryTimer);
      // A query still queued must not outlive the wizard.
      CancelQuery();
      return FALSE;
    default: return FALSE;
  }
}

// The task holds the state, not the wizard: the state outlives a wizard that ended first.
void NewOnlineAccountWizard::QueryAgreement() {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  auto task = ComPtr<YzITask>::Adopt(MakeTask([state = state_] {
    auto store = PluginByName<YzIBookmarkManagerV3>("BookmarkManagerV3");
    if (!store) return;
    ComPtr<YzIString> terms;
    if (SUCCEEDED(store->GetTerms(terms.Put()))) {
      state->termsText = GetStdStringFromInterface(terms.Get(), {});
      state->termsLoaded = !state->termsText.empty();
    }
    if (state->termsText.empty()) state->termsText = TR(u"利用規約が読み込めません。後ほど再度実行してください。");
  }));
  if (tasks && task) tasks->PostTask(task.Get(), kTaskName, 0);
}

void NewOnlineAccountWizard::ShowPage(int page) {
  page_ = page;
  ShowWindow(input_.window(), page == 1 ? SW_SHOW : SW_HIDE);
  ShowWindow(terms_.window(), page == 2 ? SW_SHOW : SW_HIDE);
  if (page == 1) input_.OnActivate();
  else terms_.OnActivate();
  // The page that went leaves nothing behind.
  RedrawWindow(frame_.window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void NewOnlineAccountWizard::SetButtons(DWORD flags) {
  const HWND window = frame_.window();
  const bool finish = flags & (kFinish | kDisabledFinish);
  EnableWindow(GetDlgItem(window, kBack), (flags & WizardSheet::kBack) != 0);
  ShowWindow(GetDlgItem(window, kNext), finish ? SW_HIDE : SW_SHOW);
  EnableWindow(GetDlgItem(window, kNext), (flags & WizardSheet::kNext) != 0);
  ShowWindow(GetDlgItem(window, kFinish), finish ? SW_SHOW : SW_HIDE);
  EnableWindow(GetDlgItem(window, kFinish), (flags & WizardSheet::kFinish) != 0);
}

void NewOnlineAccountWizard::PressCancel() { PostMessageW(frame_.window(), WM_COMMAND, IDCANCEL, 0); }

void NewOnlineAccountWizard::OnCommand(WORD id) {
  const HWND window = frame_.window();
  if (id == IDOK) id = page_ == 1 ? kNext : kFinish;  // Enter presses the page's forward button
  if (id != IDCANCEL && !IsWindowEnabled(GetDlgItem(window, id))) return;
  if (id == kNext && page_ == 1 && input_.OnNext()) ShowPage(2);
  if (id == kBack && page_ == 2) ShowPage(1);
  if (id == kFinish && page_ == 2 && terms_.OnFinish()) End(1);
  if (id == IDCANCEL) End(0);
}

void NewOnlineAccountWizard::End(int code) {
  frame_.Close();
  EndDialog(frame_.window(), code);
}

}  // namespace bookmark_dialogs
