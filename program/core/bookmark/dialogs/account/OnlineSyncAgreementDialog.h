// The terms-of-use page of the new account dialog: a child page that fetches the account
// service's terms each time it is shown (in a task on the UI thread), shows them read-only and
// lets the user agree, which enables its dialog's Next button. The task is cancelled when the
// page's window goes, so that it never reaches a page that has ended. Lives in its dialog's
// object; UI thread only.
#pragma once

#include "AccountPage.h"

namespace bookmark_dialogs {

class OnlineSyncAgreementDialog {
 public:
  static constexpr int kIntroduction = 1065;
  static constexpr int kTerms = 1033;
  static constexpr int kAgree = 1063;
  static constexpr int kDisagree = 1064;
  static constexpr char16_t kTaskName[] = u"OnlineSyncAgreementDialog.ShowAgreement";

  // `nextButtonId`: the owner's button that agreeing enables.
  explicit OnlineSyncAgreementDialog(int nextButtonId) : nextButtonId_(nextButtonId) {}
  ~OnlineSyncAgreementDialog();
  OnlineSyncAgreementDialog(const OnlineSyncAgreementDialog&) = delete;
  OnlineSyncAgreementDialog& operator=(const OnlineSyncAgreementDialog&) = delete;

  // Creates the page hidden inside `owner`, `top` pixels below its client top.
  HWND Create(HWND owner, int top);
  HWND window() const { return frame_.window(); }
  bool agreed() const;
  bool termsLoaded() const { return termsLoaded_; }

 private:
  friend struct DialogHost;
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR OnInitDialog(HWND window);
  void PostShowTerms();
  void ShowTerms();
  void UpdateNext();
  INT_PTR ControlColour(HDC dc, HWND control);

  DialogFrame frame_{0.0, FrameColours::kDefault};
  PageBrush brush_;
  HWND owner_ = nullptr;
  int nextButtonId_;
  bool termsLoaded_ = false;
};

}  // namespace bookmark_dialogs
