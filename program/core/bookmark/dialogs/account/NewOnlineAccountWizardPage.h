// The two pages of the new account wizard and the state they share with it: the input page
// (user name, mail address, password, or the way to log in with an existing account) and the
// terms page, which shows the terms the wizard fetched and signs the account up on Finish. The
// pages live in the wizard's object, their windows inside its window. UI thread only.
#pragma once

#include <memory>
#include <string>

#include "AccountInputRules.h"
#include "AccountPage.h"
#include "core_library/DibImage.h"

namespace bookmark_dialogs {

struct NewOnlineAccountWizardState {
  bool termsLoaded = false;
  std::u16string termsText;  // the terms or the failure text once the fetch ran; empty before
  bool loginChosen = false;
  std::u16string userName, mail, password;
};

// What the pages ask of the wizard's window. The button flags are those of a property-sheet
// wizard.
class WizardSheet {
 public:
  static constexpr DWORD kBack = 0x1, kNext = 0x2, kFinish = 0x4, kDisabledFinish = 0x8;
  virtual void SetButtons(DWORD flags) = 0;
  virtual void PressCancel() = 0;
  virtual void ShowInputPage() = 0;

 protected:
  ~WizardSheet() = default;
};

class NewOnlineAccountInputPage {
 public:
  static constexpr int kHeading = 1090;
  static constexpr int kPicture = 1089;
  static constexpr int kDescription = 1091;
  static constexpr int kSubHeading = 1092;
  static constexpr int kUserNameLabel = 1086;
  static constexpr int kUserName = 1080;
  static constexpr int kMailLabel = 1087;
  static constexpr int kMail = 1081;
  static constexpr int kPasswordLabel = 1088;
  static constexpr int kPassword = 1082;
  static constexpr int kExistingAccount = 1079;

  NewOnlineAccountInputPage(WizardSheet& sheet, std::shared_ptr<NewOnlineAccountWizardState> state)
      : sheet_(sheet), state_(std::move(state)) {}
  NewOnlineAccountInputPage(const NewOnlineAccountInputPage&) = delete;
  NewOnlineAccountInputPage& operator=(const NewOnlineAccountInputPage&) = delete;

  HWND Create(HWND sheet, int top);
  HWND window() const { return frame_.window(); }
  void OnActivate();
  // Checks the entries; true (keeping them in the state) when the wizard may go on.
  bool OnNext();

 private:
  friend struct DialogHost;
  INT_PTR OnInitDialog(HWND window);
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void OnCommand(WORD id, WORD code, HWND control);
  void UpdateNext();
  void LoadPicture();
  void PaintPicture(HDC dc);

  WizardSheet& sheet_;
  std::shared_ptr<NewOnlineAccountWizardState> state_;
  DialogFrame frame_{0.0, FrameColours::kDefault};
  BalloonTips balloons_;
  bool activated_ = false;
  std::unique_ptr<DibImage> picture_;  // none while the skin has no picture
};

class NewOnlineAccountTermsPage {
 public:
  static constexpr int kIntroduction = 1090;
  static constexpr int kTerms = 1083;
  static constexpr int kAgree = 1084;
  static constexpr int kDisagree = 1085;
  static constexpr UINT_PTR kPollTimer = 100;

  NewOnlineAccountTermsPage(WizardSheet& sheet, std::shared_ptr<NewOnlineAccountWizardState> state)
      : sheet_(sheet), state_(std::move(state)) {}
  NewOnlineAccountTermsPage(const NewOnlineAccountTermsPage&) = delete;
  NewOnlineAccountTermsPage& operator=(const NewOnlineAccountTermsPage&) = delete;

  HWND Create(HWND sheet, int top);
  HWND window() const { return frame_.window(); }
  void OnActivate();
  // Signs the account up; true when the wizard may finish.
  bool OnFinish();

 private:
  friend struct DialogHost;
  INT_PTR OnInitDialog(HWND window);
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void UpdateButtons();
  void ShowTerms();

  WizardSheet& sheet_;
  std::shared_ptr<NewOnlineAccountWizardState> state_;
  DialogFrame frame_{0.0, FrameColours::kDefault};
  bool activated_ = false;
};

}  // namespace bookmark_dialogs
