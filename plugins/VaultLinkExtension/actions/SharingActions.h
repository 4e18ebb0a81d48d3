// The account plug-in's sharing actions and the flows they run: the share flow (through the
// share dialog, or straight to the remembered services when the user asked to skip it), the
// send routine that fills one request for the account service, the pushes to the phone, the
// memo, the feed subscription, and the accounts of the web services. The windows the flows open
// are reached through ISharingWindows, so that the flows run the same against the real forms
// and a test's stand-in. Lives on the UI thread with the plug-in object that owns it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/VaultLinkApiData.h"
#include "api/VaultLinkTypes.h"
#include "framework/LockedStringList.h"
#include "framework/MessageDialogs.h"
#include "platform/com/stream.h"
#include "platform/user.h"

class TOmbrixPassPluginImpl;
class YzIEvent;
class YzIStringDictionary;

// The balloon's modes.
enum TBriskBallonFormMode : unsigned char {
  bfmPassNotLogon,
  bfmPassWebServiceDisabled,
  bfmShare,
  bfmSuccessNotification,
  bfmErrorNotification,
  bfmServicePagePopup
};
// The notice played just before a request is sent, by the request's class.
enum TNotificationFormType : unsigned char { ntNone, ntSave, ntReadLater, ntMobile };

enum TShareDialogResult : unsigned char { sdrCancel, sdrShare, sdrOpenSettingPage };
enum TAccountDialog2Result : unsigned char { adrCancel, adrAccess, adrSkip };

// The service class each dialog kind belongs to.
TVaultLinkServiceType ServiceClassOfKind(TVaultLinkDetailedServiceType kind);
// The kinds whose dialog the user may ask to leave out.
bool IsSkippableKind(TVaultLinkDetailedServiceType kind);
// What the balloon and the error window show for the action a notice reports on: the action's
// icon in the skin, the success text and the error text (language keys; null where none).
struct TNotificationTexts {
  const char16_t* ActionIcon;
  const char16_t* SuccessText;
  const char16_t* ErrorText;
};
TNotificationTexts NotificationTextsOf(TVaultLinkDetailedServiceType kind);
// The number of a "tel:" link: percent escapes decoded as UTF-8, the scheme cut at the first
// colon and the blanks around the rest removed.
std::u16string PhoneNumberFromLink(const std::u16string& linkUri);

// What one action run works on, read from the action's arguments.
struct TVaultLinkActionParams {
  std::u16string Title, URI, LinkURI, SelectText, ImgURI, BrowserId;
  ComPtr<IStream> SaveStream;
};

// Asked when Share is pressed: may remove services from the list; `cancel` keeps the dialog open.
using TCheckClientAuthEvent =
    std::function<void(HWND dialogParent, TVaultLinkServiceType serviceType, ILockedStringList* services, bool& cancel)>;

// The share dialog's arguments in, and what the user chose out.
struct TShareDialogArgs {
  TVaultLinkServiceType Action = stShare;
  TVaultLinkDetailedServiceType DialogType = sdstPageShare;
  std::u16string Referrer;
  ComPtr<ILockedStringList> SendServices;  // filled by the dialog
  bool SkipNextTime = false;
  bool ShowSkipNextTimeCheck = false;
  std::u16string SaveFileName;
  ComPtr<IStream> ImageStream;
  bool UseURL = false;
  ComPtr<ILockedStringList> PreferedServices;  // changed by the dialog
  const TVaultLinkServiceDefList* ServiceDefs = nullptr;
  std::u16string Title, ImageUrl, PageUrl, Message;
  RECT BrowserArea{};
};

// The windows the flows open. Every call is modal and returns what the user chose.
class ISharingWindows {
 public:
  virtual ~ISharingWindows() = default;
  // The share dialog over the curtain that darkens the browser area.
  virtual TShareDialogResult RunShareDialog(TShareDialogArgs& args, const TCheckClientAuthEvent& checkClientAuth) = 0;
  // Asks for one service's account in the middle of a send.
  virtual TAccountDialog2Result RunAccountDialog2(HWND owner, const std::u16string& serviceName,
                                                  const std::u16string& displayName, bool showSkipButton) = 0;
  // Asks for one service's account and has it checked.
  virtual void RunAccountDialog(const std::u16string& serviceName, const std::u16string& displayName) = 0;
  // The list of the services whose accounts the browser keeps; true when the user chose the
  // service list page.
  virtual bool RunClientAuthDialog() = 0;
  // The memo dialog over the curtain; true to send the edited text.
  virtual bool RunMemoDialog(TVaultLinkDetailedServiceType kind, std::u16string& text) = 0;
  // A message box of the module's language owned by the main window; the modal result.
  virtual int ShowMessage(const std::u16string& text, const TMsgDlgButtons& buttons, const TButtonCaptionMap* captions) = 0;
  // The whole active page as PNG bytes; false when it cannot be captured.
  virtual bool CapturePagePng(std::string& png) = 0;
  // The balloon under the VaultLink button; `kind` is the action a notification reports on.
  virtual void ShowBalloon(TBriskBallonFormMode mode, TVaultLinkDetailedServiceType kind) = 0;
  virtual bool BalloonVisible() = 0;
  // The modal window of a failed request: what the action failed to do, the service's
  // message and the services it concerned.
  virtual void ShowErrorWindow(TVaultLinkDetailedServiceType kind, const std::u16string& message,
                               const std::vector<std::u16string>& services) = 0;
  // The short animation over the page just before a request goes out.
  virtual void PlayBeforeSendNotice(TNotificationFormType type) = 0;
  // New service definitions arrived: an open share dialog shows them.
  virtual void ServiceDefsChanged() = 0;
};

// The arguments of one send, in the order the flows give them.
struct TSendServiceRequestArgs {
  bool BeforeSendNotify = false;
  TVaultLinkServiceType ServiceType = stShare;
  std::u16string BrowserId, ImageDownloadUrl, Title, Referrer;
  bool DirectSave = false;
  ComPtr<ILockedStringList> SelectedServices;
  TVaultLinkDetailedServiceType DialogType = sdstPageShare;
  std::u16string SaveFileName;
  ComPtr<IStream> ImageStream;
  bool IncludeUrl = false;
  std::u16string ImageUrl, PageUrl, Message;
};

class TSharingActions {
 public:
  TSharingActions(TOmbrixPassPluginImpl& plugin, std::unique_ptr<ISharingWindows> windows);
  ~TSharingActions();
  TSharingActions(const TSharingActions&) = delete;
  TSharingActions& operator=(const TSharingActions&) = delete;

  // The twenty actions and the feed listeners, through the plug-in's wrapper.
  void Register();
  void Unregister();
  // Runs one action by name, as the core would; false for a name that is not one of them.
  bool RunAction(const std::u16string& name, YzIStringDictionary* params);
  ISharingWindows& Windows() const { return *windows_; }

  bool CanSkipDialog(TVaultLinkDetailedServiceType kind);
  void ShowShareDialog(TVaultLinkDetailedServiceType kind, const std::u16string& message, const std::u16string& page,
                       const std::u16string& image, const std::u16string& title, const std::u16string& referrer,
                       bool forced, const std::u16string& browserId, const ComPtr<IStream>& stream);
  // Walks the services asking for the missing accounts; `cancel` when the user cancelled or
  // nothing is left.
  void CheckClientAuth(HWND owner, ILockedStringList* services, bool& cancel);
  void SendServiceRequest(const TSendServiceRequestArgs& args);
  void PushToMobile(const std::u16string& text, TMobileNotificationClass notificationClass,
                    TVaultLinkDetailedServiceType kind, const std::u16string& page, const std::u16string& title);
  bool CheckMobileNotification();
  void ShowMobileMemoDialog(TVaultLinkDetailedServiceType kind, const std::u16string& text);
  void ConfigLocalService(const std::u16string& serviceName);
  void ShowClientAuthDialog();
  void OpenSettingPage();
  // The login page's form body: the account name and its password, each URL-encoded.
  std::u16string SettingPageBody();

  // The balloon's buttons, with the active page's title and address.
  void BalloonShare();
  void BalloonReadLater(bool dontSkip);
  void BalloonSave(bool dontSkip);
  void BalloonSendToMobile();

  // The Chromium engine's attachment download, which another part of the module provides:
  // started for a request with the browser's id, answering whether the engine took it.
  std::function<bool(const IVaultLinkApiData& request, const std::u16string& browserId)> StartChromiumDownload;
  // Marks as interrupted the downloads recorded longer ago than the bound.
  std::function<void(unsigned ageLimitMillis)> InterruptChromiumDownloads;

 private:
  TVaultLinkActionParams ReadParams(YzIStringDictionary* params, bool wantsSelection);
  void OnEnterRegist(const std::u16string& eventId, YzIEvent* event);
  void OnExecuteRegist(const std::u16string& eventId, YzIEvent* event);
  // Fills the send list of a share flow whose result is Share, and sends; false to stop.
  void FinishShare(TVaultLinkDetailedServiceType kind, TShareDialogArgs& args, bool skipped, const std::u16string& browserId);
  std::u16string Text(const char16_t* key) const;
  HWND MainWindow() const;

  TOmbrixPassPluginImpl& plugin_;
  const std::unique_ptr<ISharingWindows> windows_;
  bool registered_ = false;
};
