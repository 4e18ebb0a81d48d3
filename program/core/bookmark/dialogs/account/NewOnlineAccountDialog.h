// The new account dialog: three pages in one modal dialog. The terms of use to agree to (a child
// page), the account data with its input rules checked as the user types (the dialog's own
// controls), where "create" signs the account up at the service through the bookmark store, and
// the services to use (a child page). Its callers read the new account's name and password, the
// bookmark sync choice and whether an account was created after it ends. Lives on its caller's
// stack for one modal run on the UI thread; its pages go with it.
#pragma once

#include <string>

#include "AccountInputRules.h"
#include "OnlineSyncAgreementDialog.h"
#include "SkinImages.h"

namespace bookmark_dialogs {

// The page of the services to use after the account was created.
class OnlineSyncServicePage {
 public:
  static constexpr int kHeading = 1066;
  static constexpr int kGroup = 1072;
  static constexpr int kUseBookmarkSync = 1074;

  OnlineSyncServicePage() = default;
  OnlineSyncServicePage(const OnlineSyncServicePage&) = delete;
  OnlineSyncServicePage& operator=(const OnlineSyncServicePage&) = delete;
  HWND Create(HWND owner, int top);
  HWND window() const { return frame_.window(); }
  bool useBookmarkSync() const;

 private:
  friend struct DialogHost;
  INT_PTR OnInitDialog(HWND window);
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);

  DialogFrame frame_{0.0, FrameColours::kDefault};
  PageBrush brush_;
};

class NewOnlineAccountDialog {
 public:
  static constexpr int kHeading = 1055;
  static constexpr int kUserNameLabel = 1056;
  static constexpr int kUserName = 1051;
  static constexpr int kUserNameHint = 1057;
  static constexpr int kPasswordLabel = 1058;
  static constexpr int kPassword = 1052;
  static constexpr int kPasswordHint = 1059;
  static constexpr int kPasswordAgainLabel = 1060;
  static constexpr int kPasswordAgain = 1053;
  static constexpr int kMailLabel = 1061;
  static constexpr int kMail = 1054;
  static constexpr int kMailHint = 1062;
  static constexpr int kBack = 4;
  static constexpr int kNext = 3;
  static constexpr int kCreate = 5;

  NewOnlineAccountDialog() = default;
  ~NewOnlineAccountDialog() = default;
  NewOnlineAccountDialog(const NewOnlineAccountDialog&) = delete;
  NewOnlineAccountDialog& operator=(const NewOnlineAccountDialog&) = delete;

  INT_PTR DoModal(HWND owner);

  const std::u16string& userName() const { return userName_; }
  const std::u16string& password() const { return password_; }
  bool useBookmarkSync() const { return useBookmarkSync_; }
  bool accountCreated() const { return accountCreated_; }
  int page() const { return page_; }
  const BalloonTips& balloons() const { return balloons_; }

 private:
  friend struct DialogHost;
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR OnInitDialog(HWND window);
  void OnCommand(WORD id, WORD code, HWND control);
  void OnEditFocus(int id, WORD code, HWND control);
  void ShowPage();
  INT_PTR EraseBackground(HDC dc);
  void UpdateCreate();
  void OnCreate();
  void SetInputEnabled(bool enabled);
  void End(int code);

  DialogFrame frame_{0.107, FrameColours::kWindowStyle};
  OnlineSyncAgreementDialog agreement_{kNext};
  OnlineSyncServicePage services_;
  BalloonTips balloons_;
  int page_ = 1;
  bool firstVisitOfAccountPage_ = true;
  bool busy_ = false;
  std::u16string userName_, password_;
  bool useBookmarkSync_ = false;
  bool accountCreated_ = false;
  ImageListHolder logo_;
};

}  // namespace bookmark_dialogs
