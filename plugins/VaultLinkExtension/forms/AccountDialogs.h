// The dialogs of the web services whose accounts the browser keeps itself: the question for one
// service's user name and password, checked at once (`TAccountDialog`), the same question in the
// middle of a send with a Skip button (`TAccountDialog2`), and the list of such services with a
// button per account (`TClientAuthDialog`). The dialogs keep no account: they hand the name and
// the password, already protected, to their caller's event. UI thread; each made for one use.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "account/OmbrixPassImageRes.h"
#include "account/ServiceIcons.h"
#include "account/VaultExtLang.h"
#include "actions/SharingActions.h"
#include "forms/FormBase.h"
#include "forms/ScrollBox.h"

// Checks the account; `password` is protected. True when the service took it.
using TAccountAuthenticateEvent =
    std::function<bool(HWND dialog, const std::u16string& serviceName, const std::u16string& userName, const std::u16string& password)>;

// The user name and password question of both account dialogs.
class TAccountDialogBase : public TVaultLinkForm {
 public:
  enum : int { kUserNameId = 201, kPasswordId = 202, kConfirmId = IDOK, kSkipId = IDIGNORE, kCancelId = IDCANCEL };

  TAccountDialogBase(const TVaultExtLangEx* lang, HWND owner, bool withMessage);
  ~TAccountDialogBase() override;
  TAccountAuthenticateEvent OnAuthenticate;

  HWND UserNameEdit() const { return userName_; }
  HWND PasswordEdit() const { return password_; }
  HWND ConfirmButton() const { return confirm_; }
  HWND SkipButton() const { return skip_; }
  HWND CancelButton() const { return cancel_; }
  // As a click on the confirm button: disables the dialog while the account is checked and
  // closes it with OK when the service took it.
  void Confirm();
  // Makes the window; `showSkip` only for the second dialog.
  bool Prepare(const std::u16string& serviceName, const std::u16string& displayName, const std::u16string& message,
               bool showSkip);
  const std::u16string& AcceptedUserName() const { return acceptedUserName_; }
  const std::u16string& AcceptedPassword() const { return acceptedPassword_; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  const TVaultExtLangEx* const lang_;

 private:
  void UpdateConfirm();
  void EnableAll(bool enabled);

  HWND const ownerHandle_;
  const bool withMessage_;
  HFONT font_ = nullptr;
  HWND userName_ = nullptr, password_ = nullptr, confirm_ = nullptr, skip_ = nullptr, cancel_ = nullptr;
  std::u16string serviceName_;
  std::u16string acceptedUserName_, acceptedPassword_;
};

class TAccountDialog : public TAccountDialogBase {
 public:
  TAccountDialog(const TVaultExtLangEx* lang, HWND owner) : TAccountDialogBase(lang, owner, false) {}
  void Execute(const std::u16string& displayName, const std::u16string& serviceName);
};

class TAccountDialog2 : public TAccountDialogBase {
 public:
  TAccountDialog2(const TVaultExtLangEx* lang, HWND owner) : TAccountDialogBase(lang, owner, true) {}
  TAccountDialog2Result Execute(IServiceCoreWrap* wrap, const std::u16string& serviceName, const std::u16string& displayName,
                                bool showSkipButton, std::u16string& userName, std::u16string& password);
};

// One row of the list: a service the browser keeps the account of.
struct TAccountItem {
  std::u16string ServiceName, ServiceDisplayName, UserName, Password;
  RECT Button{};
  bool HasAccount() const { return !UserName.empty() && !Password.empty(); }
};

class TClientAuthDialog : public TVaultLinkForm {
 public:
  enum TClientAuthDialogResult : unsigned char { drNormal, drOpenSettingWebPage };
  enum : int { kOkId = IDOK, kLinkId = 301 };

  TClientAuthDialog(IServiceCoreWrap* wrap, TServiceIconMgr& icons, const TVaultExtLangEx* lang, TOmbrixPassImageRes& images,
                    HWND owner);
  ~TClientAuthDialog() override;
  TAccountAuthenticateEvent OnAuthenticate;
  std::function<void(const std::u16string& serviceName)> OnAccountDelete;
  // Asks the delete question; true for OK.
  std::function<bool(const std::u16string& text)> OnConfirm;

  TClientAuthDialogResult Execute(const TVaultLinkServiceDefList& share, const TVaultLinkServiceDefList& save,
                                  const TVaultLinkServiceDefList& readLater, const TVaultLinkServiceDefList& subscribe);
  bool Prepare(const TVaultLinkServiceDefList& share, const TVaultLinkServiceDefList& save,
               const TVaultLinkServiceDefList& readLater, const TVaultLinkServiceDefList& subscribe);
  // Each row's button is in the scroll box's content coordinates.
  const std::vector<TAccountItem>& Items() const { return items_; }
  TScrollBox& ServicesBox() { return servicesBox_; }
  const std::vector<std::u16string>& Headings() const { return headings_; }
  // As a click on a row's button.
  void PressRowButton(std::size_t row);
  void PressLink();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Paint(HDC dc);
  void PaintServices(HDC dc, int scrollTop);
  void BuildServices(const TVaultLinkServiceDefList& share, const TVaultLinkServiceDefList& save,
                     const TVaultLinkServiceDefList& readLater, const TVaultLinkServiceDefList& subscribe);

  IServiceCoreWrap* const wrap_;
  TServiceIconMgr& icons_;
  const TVaultExtLangEx* const lang_;
  TOmbrixPassImageRes& images_;
  HWND const ownerHandle_;
  HFONT font_ = nullptr;
  std::vector<TAccountItem> items_;
  std::vector<std::u16string> headings_;
  std::vector<int> headingTops_, rowTops_;
  TScrollBox servicesBox_;
  RECT linkRect_{};
  TClientAuthDialogResult ret_ = drNormal;
};
