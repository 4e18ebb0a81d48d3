// The new account wizard with which the account plug-in invites the user to an account when it is
// first set up: the input page, then the terms page that signs the account up on Finish; or the
// way to log in with an existing account, or "later". The wizard is a modal window of its own
// that hosts the two pages above its Back, Next, Finish and Cancel buttons, as a property-sheet
// wizard does. It writes the account settings after a sign-up, opens the matching page of the
// maker's site and, for the login, fires the event that opens the login dialog. UI thread only.
#pragma once

#include <memory>
#include <string>

#include "NewOnlineAccountWizardPage.h"

namespace bookmark_dialogs {

struct NewOnlineAccountWizardResult {
  enum Code { kRegistered = 1, kLogin = 2, kLater = 3, kFailed = 4 };
  int code = 0;
  std::u16string userName, password;
};

class NewOnlineAccountWizard final : public WizardSheet {
 public:
  static constexpr int kBack = 12323, kNext = 12324, kFinish = 12325;
  static constexpr UINT_PTR kQueryTimer = 100;
  static constexpr char16_t kTaskName[] = u"NewOnlineAccountWizard.QueryAgreement";

  NewOnlineAccountWizard();
  ~NewOnlineAccountWizard();
  NewOnlineAccountWizard(const NewOnlineAccountWizard&) = delete;
  NewOnlineAccountWizard& operator=(const NewOnlineAccountWizard&) = delete;

  // Shows the wizard and fills the result; E_FAIL without the tab manager, the bookmark store or
  // the property service (nothing is shown then) and when the wizard cannot be shown.
  HRESULT Run(NewOnlineAccountWizardResult& result);

  void SetButtons(DWORD flags) override;
  void PressCancel() override;
  void ShowInputPage() override { ShowPage(1); }

 private:
  friend struct DialogHost;
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR DoModal(HWND owner);
  INT_PTR OnInitDialog(HWND window);
  void OnCommand(WORD id);
  void ShowPage(int page);
  void QueryAgreement();
  void End(int code);

  std::shared_ptr<NewOnlineAccountWizardState> state_;
  NewOnlineAccountInputPage input_;
  NewOnlineAccountTermsPage terms_;
  DialogFrame frame_{0.0, FrameColours::kDefault};
  int page_ = 1;
};

}  // namespace bookmark_dialogs
