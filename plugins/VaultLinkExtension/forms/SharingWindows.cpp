/*
 * Gathers what each window of the sharing flows needs from the plug-in (language, icon manager,
 * images, owner window), runs the window and hands its answer back. Most windows are locals that
 * live for one call, while the balloon and the before-send notice are made on first use and kept
 * as members. User actions travel back through callbacks into the plug-in or its sharing actions.
 * The running share dialog is remembered by pointer, so that a change of the service definitions
 * can reach it while its call is still in progress.
 */
#include "forms/SharingWindows.h"

#include "account/OmbrixPassImageRes.h"
#include "account/OmbrixPassPlugin.h"
#include "forms/AccountDialogs.h"
#include "forms/BalloonForm.h"
#include "forms/CurtainForm.h"
#include "forms/MemoDialogs.h"
#include "forms/ShareDialogForm.h"
#include "page/PageCapture.h"
#include "framework/MessageDialogs.h"
#include "framework/ServiceCoreWrap.h"

namespace {

// The button the balloon hangs under, found in the main window by its picture.
constexpr char16_t kButtonIcon[] = u"skin://widget/Customize/Button/actions/VaultLink.png";

class TSharingWindows final : public ISharingWindows {
 public:
  explicit TSharingWindows(TOmbrixPassPluginImpl& plugin)
      : plugin_(plugin), images_(plugin.ServiceCoreWrap().Get()) {}

  // The curtain's Execute has to run the callback before it returns, because the callback writes
  // to locals of this call. The dialog is owned by the curtain's window, not the main one. If the
  // callback is not run, the answer stays sdrCancel.
  TShareDialogResult RunShareDialog(TShareDialogArgs& args, const TCheckClientAuthEvent& checkClientAuth) override {
    TShareDialogResult result = sdrCancel;
    TBriskCurtainForm curtain;
    curtain.Execute(MainWindow(), args.BrowserArea, [&](TBriskCurtainForm& cover) {
      TShareDialogForm dialog(Wrap(), plugin_.ServiceIconMgr(), plugin_.ButtonImages(), plugin_.Lang(), images_, cover.Handle());
      dialog.OnCheckClientAuth = checkClientAuth;
      shareDialog_ = &dialog;
      shareDialogClass_ = args.Action;
      // Declared after the dialog, so it is destroyed first: shareDialog_ is null again before the
      // dialog goes, on a normal return and on an exception alike. Otherwise ServiceDefsChanged
      // could reach a dead dialog.
      struct Forget {
        TShareDialogForm*& held;
        ~Forget() { held = nullptr; }
      } forget{shareDialog_};
      result = dialog.Execute(args);
    });
    return result;
  }

  TAccountDialog2Result RunAccountDialog2(HWND owner, const std::u16string& serviceName, const std::u16string& displayName,
                                          bool showSkipButton) override {
    TAccountDialog2 dialog(plugin_.Lang(), owner);
    dialog.OnAuthenticate = Authenticate();
    // Handed to Execute and dropped on return; the caller learns only the dialog's result.
    // Credentials are checked through OnAuthenticate.
    std::u16string user, password;
    return dialog.Execute(Wrap(), serviceName, displayName, showSkipButton, user, password);
  }

  void RunAccountDialog(const std::u16string& serviceName, const std::u16string& displayName) override {
    TAccountDialog dialog(plugin_.Lang(), MainWindow());
    dialog.OnAuthenticate = Authenticate();
    // The display name comes first here, but second in TAccountDialog2::Execute. Both are plain
    // strings, so a swap would compile unnoticed.
    dialog.Execute(displayName, serviceName);
  }

  bool RunClientAuthDialog() override {
    // A second request while the dialog is up is turned away with false, the same answer as for a
    // dialog closed without asking for the settings page.
    if (clientAuthOpen_) return false;
    clientAuthOpen_ = true;
    TClientAuthDialog dialog(Wrap(), plugin_.ServiceIconMgr(), plugin_.Lang(), images_, MainWindow());
    dialog.OnAuthenticate = Authenticate();
    dialog.OnAccountDelete = [this](const std::u16string& service) { plugin_.RevokeServiceAccount(service); };
    const auto result = dialog.Execute(plugin_.ServiceDefs(lcShare), plugin_.ServiceDefs(lcSave), plugin_.ServiceDefs(lcRead),
                                       plugin_.ServiceDefs(lcSubscribe));
    clientAuthOpen_ = false;
    return result == TClientAuthDialog::drOpenSettingWebPage;
  }

  bool RunMemoDialog(TVaultLinkDetailedServiceType, std::u16string& text) override {
    // Stays an empty rectangle when there is no core wrapper; both the curtain and the memo dialog
    // get the same area.
    RECT area{};
    if (Wrap()) Wrap()->GetBrowserAreaScreenRect(&area);
    bool send = false;
    TBriskCurtainForm curtain;
    curtain.Execute(MainWindow(), area, [&](TBriskCurtainForm& cover) {
      TMobileMemoDialogForm dialog(Wrap(), plugin_.Lang(), images_, cover.Handle());
      send = dialog.Execute(area, text);
    });
    return send;
  }

  int ShowMessage(const std::u16string& text, const TMsgDlgButtons& buttons, const TButtonCaptionMap* captions) override {
    const TVaultExtLangEx* lang = plugin_.Lang();
    return TaskMessageDlg(lang ? &lang->MsgDlgLang() : nullptr, MainWindow(), text, Wrap() ? Wrap()->GetProductName() : u"",
                          captions, 0, buttons, mtCustom);
  }

  bool CapturePagePng(std::string& png) override {
    // The leading :: is needed: inside this class the plain name would find this method, not the
    // free function. On failure png keeps its old content.
    const std::unique_ptr<TCapturedPng> capture = ::CapturePagePng(Wrap(), nullptr, true);
    if (!capture || capture->Data.empty()) return false;
    png.assign(reinterpret_cast<const char*>(capture->Data.data()), capture->Data.size());
    return true;
  }

  void ShowBalloon(TBriskBallonFormMode mode, TVaultLinkDetailedServiceType kind) override {
    if (!balloon_) MakeBalloon();
    TBalloonShowArgs args;
    args.ServiceDisplayNameDict = &plugin_.ServiceDisplayNameDict();
    args.Mode = mode;
    args.PassGetStatusSuccess = plugin_.PassGetStatusSuccess();
    args.MobileStatus = plugin_.MobileNotificationStatus();
    // Only the two notification modes hide by themselves; other modes leave AutoHide false.
    args.AutoHide = mode == bfmSuccessNotification || mode == bfmErrorNotification;
    args.NotificationDetailedService = kind;
    args.ErrorDataList = &plugin_.ErrorInfoListForPanel();
    HWND main = MainWindow();
    GetWindowRect(main, &args.ClientBox);
    RECT anchor{};
    const std::u16string id = Wrap() ? Wrap()->FindElementIdByAttribute(u"icon-src-id", kButtonIcon) : u"";
    if (!id.empty()) Wrap()->GetWidgetRect(id.c_str(), 0, &anchor);
    // A rectangle without width means that the button was not found, so no arrow is drawn. For a
    // button from 100 to 140 with its bottom at 60, the arrow points at (120, 60).
    args.ShowArrow = anchor.right > anchor.left;
    args.ArrowPoint = POINT{(anchor.left + anchor.right) / 2, anchor.bottom};
    // Without a button to hang under, the browser area replaces the main window's rectangle as the
    // box for the balloon.
    if (!args.ShowArrow && Wrap()) Wrap()->GetBrowserAreaScreenRect(&args.ClientBox);
    balloon_->ShowForm(args);
  }

  bool BalloonVisible() override { return balloon_ && balloon_->Visible(); }

  void ServiceDefsChanged() override {
    // The service type is turned into a list class by its distance from stRead, so stRead gives
    // list class 0. The two enumerations must therefore keep the same order; IsServiceClass keeps
    // out types that have no such list.
    if (shareDialog_ && IsServiceClass(shareDialogClass_))
      shareDialog_->UpdateServiceDefs(plugin_.ServiceDefs(TVaultLinkListClass(int(shareDialogClass_) - int(stRead))));
  }

  void ShowErrorWindow(TVaultLinkDetailedServiceType kind, const std::u16string& message,
                       const std::vector<std::u16string>& services) override {
    TFormError form(Wrap(), plugin_.ServiceIconMgr(), plugin_.Lang(), images_, MainWindow());
    form.Execute(kind, message, services);
  }

  void PlayBeforeSendNotice(TNotificationFormType type) override {
    if (!notice_) notice_ = std::make_unique<TSaveNotificationForm>(Wrap(), images_);
    HWND view = Wrap() ? reinterpret_cast<HWND>(static_cast<INT_PTR>(Wrap()->GetActiveWindowHandle())) : nullptr;
    notice_->ShowNotification(type, view);
  }

 private:
  // Asked from the plug-in at each use and possibly null, hence the tests before many of the
  // calls.
  IServiceCoreWrap* Wrap() const { return plugin_.ServiceCoreWrap().Get(); }
  HWND MainWindow() const { return Wrap() ? Wrap()->GetMainWindowHandle() : nullptr; }

  TAccountAuthenticateEvent Authenticate() {
    return [this](HWND owner, const std::u16string& service, const std::u16string& user, const std::u16string& password) {
      return plugin_.AuthenticateService(owner, service, user, password);
    };
  }

  void MakeBalloon() {
    balloon_ = std::make_unique<TBalloonForm>(Wrap(), plugin_.ServiceIconMgr(), plugin_.Lang(), images_);
    TBalloonForm& b = *balloon_;
    // The sharing actions are looked up when a button is pressed, not when the balloon is made,
    // and may be null by then. The handlers may capture this because the balloon is a member and
    // does not outlive it.
    auto sharing = [this] { return plugin_.Sharing(); };
    b.OnShare = [sharing] {
      if (auto* s = sharing()) s->BalloonShare();
    };
    b.OnReadLater = [this, sharing] {
      if (auto* s = sharing()) s->BalloonReadLater(balloon_->IsDontSkipAction());
    };
    b.OnSave = [this, sharing] {
      if (auto* s = sharing()) s->BalloonSave(balloon_->IsDontSkipAction());
    };
    b.OnSendToMobile = [sharing] {
      if (auto* s = sharing()) s->BalloonSendToMobile();
    };
    b.OnSetting = [sharing] {
      if (auto* s = sharing()) s->OpenSettingPage();
    };
    // Copies the handler, so it must come after OnSetting is assigned.
    b.OnSettingLink = b.OnSetting;
    b.OnLogin = [this] {
      if (Wrap()) Wrap()->FireAccountLogin();
    };
    b.OnCheckCanSkip = [sharing](TVaultLinkDetailedServiceType kind) { return sharing() && sharing()->CanSkipDialog(kind); };
    b.OnRetry = [this](const IVaultLinkErrorInfo& error) { plugin_.Retry(error); };
  }

  TOmbrixPassPluginImpl& plugin_;
  // Declared before balloon_ and notice_, which are built with it, so it is destroyed after them.
  TOmbrixPassImageRes images_;
  std::unique_ptr<TBalloonForm> balloon_;
  std::unique_ptr<TSaveNotificationForm> notice_;
  bool clientAuthOpen_ = false;
  TShareDialogForm* shareDialog_ = nullptr;  // while it runs
  // Has a meaning only while shareDialog_ is set.
  TVaultLinkServiceType shareDialogClass_ = stShare;
};

}  // namespace

// The plug-in is held by reference and must outlive the returned object.
std::unique_ptr<ISharingWindows> MakeSharingWindows(TOmbrixPassPluginImpl& plugin) {
  return std::make_unique<TSharingWindows>(plugin);
}
