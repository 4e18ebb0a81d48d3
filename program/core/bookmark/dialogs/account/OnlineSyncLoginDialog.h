// The login dialog of the account service: the user name, the password, whether the password is
// kept and whether bookmark sync is used, with the first sync's method asked on OK. It logs in
// nobody itself: its caller, the account plug-in, reads the entries after OK. It writes the two
// settings of the bookmark sync choice on OK. Lives on its caller's stack for one modal run on
// the UI thread; owns its fonts through its frame.
#pragma once

#include <string>

#include "DialogFrame.h"
#include "SkinImages.h"

namespace bookmark_dialogs {

class OnlineSyncLoginDialog {
 public:
  static constexpr int kIntroduction = 1030;
  static constexpr int kInformationLink = 1075;
  static constexpr int kLoginGroup = 1071;
  static constexpr int kUserNameLabel = 1031;
  static constexpr int kUserName = 1023;
  static constexpr int kPasswordLabel = 1033;
  static constexpr int kPassword = 1029;
  static constexpr int kForgotLink = 1037;
  static constexpr int kSavePassword = 1032;
  static constexpr int kServiceGroup = 1072;
  static constexpr int kUseBookmarkSync = 1074;
  static constexpr int kNewAccountLink = 1038;

  // `password` pre-fills the password box (a page that offers credentials); empty otherwise.
  OnlineSyncLoginDialog(std::u16string userName, bool doNotSavePassword, std::u16string syncMethodText,
                        std::u16string password = {});
  ~OnlineSyncLoginDialog();
  OnlineSyncLoginDialog(const OnlineSyncLoginDialog&) = delete;
  OnlineSyncLoginDialog& operator=(const OnlineSyncLoginDialog&) = delete;

  INT_PTR DoModal(HWND owner);

  const std::u16string& userName() const { return userName_; }
  const std::u16string& password() const { return password_; }
  bool doNotSavePassword() const { return doNotSavePassword_; }
  const std::u16string& syncMethodText() const { return syncMethodText_; }

 private:
  friend struct DialogHost;
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR OnInitDialog(HWND window);
  void OnCommand(WORD id, WORD code);
  void OnOk();
  void OnInformationLink();
  void OnForgotPassword();
  void OnNewAccountLink();
  void SetBusy(bool busy);
  void PaintHeader(HDC dc);
  INT_PTR ControlColour(UINT message, HDC dc, HWND control);

  DialogFrame frame_{0.11, FrameColours::kWindowStyle};
  std::u16string userName_, password_, syncMethodText_;
  bool doNotSavePassword_;
  bool useBookmarkSync_ = true;
  int syncMethod_ = 0;
  bool busy_ = false;
  HFONT linkFont_ = nullptr;
  ImageListHolder logo_;
};

}  // namespace bookmark_dialogs
