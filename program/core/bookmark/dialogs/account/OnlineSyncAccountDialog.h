// The account edit dialog: the signed-in user changes the password or the mail address of the
// account at the service through the bookmark store, or follows the link to delete the account
// (the client's delete confirmation). The input rules are those of the new account dialog. Ends
// with IDOK after a change, kDeleted after the account was deleted, IDCANCEL otherwise. Lives on
// its caller's stack for one modal run on the UI thread.
#pragma once

#include "AccountInputRules.h"
#include "DialogFrame.h"

namespace bookmark_dialogs {

class OnlineSyncAccountDialog {
 public:
  static constexpr int kHeading = 1039;
  static constexpr int kUserNameLabel = 1040;
  static constexpr int kUserName = 1023;
  static constexpr int kPasswordLabel = 1041;
  static constexpr int kPassword = 1029;
  static constexpr int kNewPasswordLabel = 1042;
  static constexpr int kNewPassword = 1024;
  static constexpr int kNewPasswordHint = 1043;
  static constexpr int kNewPasswordAgainLabel = 1044;
  static constexpr int kNewPasswordAgain = 1025;
  static constexpr int kMailLabel = 1045;
  static constexpr int kMail = 1026;
  static constexpr int kDeleteLink = 1035;
  // The result once the account was deleted through the link.
  static constexpr int kDeleted = kDeleteLink;

  OnlineSyncAccountDialog() = default;
  ~OnlineSyncAccountDialog();
  OnlineSyncAccountDialog(const OnlineSyncAccountDialog&) = delete;
  OnlineSyncAccountDialog& operator=(const OnlineSyncAccountDialog&) = delete;

  INT_PTR DoModal(HWND owner);
  const BalloonTips& balloons() const { return balloons_; }

 private:
  friend struct DialogHost;
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR OnInitDialog(HWND window);
  void OnCommand(WORD id, WORD code, HWND control);
  void UpdateOk();
  void OnOk();
  void OnDeleteLink();
  void End(int code);

  DialogFrame frame_{0.1437, FrameColours::kWindowStyle};
  BalloonTips balloons_;
  HFONT linkFont_ = nullptr;
};

}  // namespace bookmark_dialogs
