// The account plug-in ("OmbrixPassPlugin"): what the browser knows of the user's account
// service and the web services behind it. It reads the phone status and the services of each
// class from the account service when the client has loaded and at each login, keeps the
// services the user selected and has seen in the settings across runs, keeps the accounts of
// the services it authenticates itself, and records the errors of the replies, which it shows
// in the balloon and the error window. Lives on the UI thread; owns the account service client,
// the sharing actions and the windows they open.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "account/ServiceIcons.h"
#include "actions/SharingActions.h"
#include "account/VaultExtLang.h"
#include "api/VaultLinkAPI.h"
#include "api/VaultLinkTypes.h"
#include "forms/ShareDialogButtons.h"
#include "framework/Json.h"
#include "framework/LockedStringList.h"
#include "framework/MainThreadWake.h"
#include "framework/PluginImpl.h"
#include "framework/ThreadTimer.h"
#include "page/VaultLinkCapture.h"

inline constexpr char16_t kOmbrixPassPluginGuid[] = u"{F736B07A-4A52-4F18-9839-9C45A722B788}";

// The classes of services the user chooses among, in the order of their lists (the service
// types stRead to stSubscribe).
enum TVaultLinkListClass : int { lcRead, lcSave, lcShare, lcSubscribe, kVaultLinkListClassCount };

enum TMobileNotificationStatus : unsigned char { mnsUnAvailable, mnsDeviceNotRegtistered, mnsEnabled };

// An error of a reply, as the balloon's error panel shows it.
struct TVaultLinkErrorInfo {
  std::u16string ErrorMsg;
  int ErrorNo = 0;
  TVaultLinkApiErrorType ErrorType = vleNoError;
  TVaultLinkDetailedServiceType DetailedServiceType = sdstSetting;
  IVaultLinkApiData RetryData;  // the request to send again, for a retriable error
  std::vector<std::u16string> ServiceList;
};
using IVaultLinkErrorInfo = std::shared_ptr<TVaultLinkErrorInfo>;

enum TBalloonFormNotificationType : unsigned char { bfnError, bfnSuccess, bfnServicePagePopup };

struct TNotificationListItem {
  TVaultLinkServiceType Action = stRead;
  TVaultLinkDetailedServiceType DetailedServiceType = sdstSetting;
  IVaultLinkErrorInfo ErrorInfo;
  TBalloonFormNotificationType NotificationType = bfnError;
  std::u16string ServicePagePopupService;
  std::u16string ServicePageBrowserId;
};

TNotificationFormType NotificationFormTypeOf(TVaultLinkServiceType serviceType);

// How often the notification queue is looked at, how far apart two notifications are shown at
// least, and how long after the balloon closed none is shown.
inline constexpr DWORD kNotificationTickMillis = 200;
inline constexpr DWORD kNotificationSpacingMillis = 2000;
inline constexpr DWORD kBalloonCloseQuietMillis = 500;

// The record a caller waits on for the reply of one request.
struct TResponseWaitData {
  std::u16string ErrorMessage;
  TVaultLinkApiErrorType ErrorType = vleNoError;
  bool Responded = false;
};

// "<text> (<code>)" for an HTTP status.
std::u16string HttpStatusText(int status);

class TOmbrixPassPluginImpl : public TYzIPluginImpl {
 public:
  explicit TOmbrixPassPluginImpl(YzIServiceCore* serviceCore);

  ILockedStringList* PrefferedServices(TVaultLinkListClass listClass) const { return prefferedServices_[listClass].Get(); }
  ILockedStringList* KnownServices(TVaultLinkListClass listClass) const { return knownServices_[listClass].Get(); }
  const TVaultLinkServiceDefList& ServiceDefs(TVaultLinkListClass listClass) const { return serviceDefs_[listClass]; }
  int ActiveServiceCount(TVaultLinkListClass listClass) const { return activeServiceCount_[listClass]; }
  bool ShareIncludeURL() const { return shareIncludeURL_; }
  bool ShareImageIncludeURL() const { return shareImageIncludeURL_; }
  void SetShareIncludeURL(bool value) { shareIncludeURL_ = value; }
  void SetShareImageIncludeURL(bool value) { shareImageIncludeURL_ = value; }
  // The tick count of the last phone-check reply; 0 before the first.
  ULONGLONG LastMobileCheckTick() const { return lastMobileCheckTick_; }
  // The windows of the sharing flows; the real forms unless a test gave others before the
  // client loaded.
  void SetSharingWindows(std::unique_ptr<ISharingWindows> windows) { pendingWindows_ = std::move(windows); }
  TSharingActions* Sharing() const { return sharing_.get(); }
  // Handles messages until `done` holds, the bound passed or the client finishes; whether it held.
  bool WaitFor(const std::function<bool()>& done, unsigned boundMillis);
  // Shows the balloon under the VaultLink button in the mode of the account's state.
  void ShowActionBalloon();
  bool Finishing() const { return finishing_; }
  TMobileNotificationStatus MobileNotificationStatus() const { return mobileNotificationStatus_; }
  bool PassGetStatusSuccess() const { return passGetStatusSuccess_; }
  const std::vector<IVaultLinkErrorInfo>& ErrorInfoList() const { return errorInfoList_; }
  // The balloon's error panel pages through the list and deletes what the user dismissed.
  std::vector<IVaultLinkErrorInfo>& ErrorInfoListForPanel() { return errorInfoList_; }
  const std::map<std::u16string, std::u16string>& ServiceDisplayNameDict() const { return serviceDisplayNameDict_; }
  const std::vector<TNotificationListItem>& NotificationList() const { return notificationList_; }
  TOmbrixPassAPI& Api() { return *api_; }
  // The language table, Japanese through the core's translator; made when the client loads.
  TVaultExtLangEx* Lang() const { return lang_; }

  bool IsLoggedIn();
  // Logged in at the end: asks the core to log in when the account is not connected, and the
  // user to turn the feature on when it is off.
  bool EnsureLoggedIn();
  // Whether the service accepts the account (its password protected), waiting for the answer
  // at most 10 s; a refusal is told in a box owned by `owner`. The account is kept with the
  // service's definition on success and cleared on failure.
  bool AuthenticateService(HWND owner, const std::u16string& service, const std::u16string& userName,
                           const std::u16string& protectedPassword);
  void RequestMobileCheck();
  // With a key, waits (handling messages) for the reply, the time-out (10 s for 0) or the end
  // of the client, and answers whether the reply came.
  bool RequestSettings(const std::u16string& key, unsigned timeoutMillis);
  void RequestMetadata();
  // Sends the request (its account and locale added) with the service list of its class.
  void SendRequest(const IVaultLinkApiData& data);
  // The error's request again, to the services the error names.
  void Retry(const IVaultLinkErrorInfo& error);

  bool GetServiceAccount(const std::u16string& service, std::u16string& name, std::u16string& password);
  void SetServiceAccount(const std::u16string& service, const std::u16string& name, const std::u16string& password);
  void RemoveServiceAccount(const std::u16string& service);
  TVaultLinkServiceDef* FindServiceDef(const std::u16string& name);
  // Forgets the account of a service the client authenticates itself, there and in the settings.
  void RevokeServiceAccount(const std::u16string& service);

  // The client's OnResponse.
  void ApiResponse(const IVaultLinkApiData& data);
  // The client's OnNotifyBeforeSendRequest; the notice it plays is the last one asked for.
  void NotifyBeforeSendRequest(TVaultLinkServiceType serviceType);
  TNotificationFormType LastBeforeSendNotice() const { return lastBeforeSendNotice_; }
  // The notification timer's tick: shows the oldest queued notification when the last one is
  // long enough ago. The error window of a notification is shown modally.
  void NotificationTick();
  bool NotificationTimerEnabled() const { return notificationTimer_.GetEnabled(); }
  TServiceIconMgr& ServiceIconMgr() { return serviceIconMgr_; }
  // The share dialog's service-button pictures, kept across dialogs.
  TButtonImageManager& ButtonImages() { return buttonImages_; }
  // The icon download the metadata started, once per object; null before.
  const TDownloadIconThread* DownloadIconThread() const { return downloadIconThread_.get(); }
  // The capture window, the capture actions and the engine's attachment downloads.
  TVaultLinkCapture& Capture() { return *capture_; }

 protected:
  ~TOmbrixPassPluginImpl() override;
  std::u16string GetVersionText() override { return u"0.1.0"; }
  std::u16string GetGUIDText() override { return kOmbrixPassPluginGuid; }
  void HandleClientLoaded(const std::u16string& eventId, YzIEvent* event) override;
  void HandleClientFinalize(const std::u16string& eventId, YzIEvent* event) override;
  void RegisterClientEvents() override;
  void UnregisterClientEvents() override;

 private:
  void ReadServiceLists();
  void WriteServiceLists();
  void OnSoftKeyboard(const std::u16string& eventId, YzIEvent* event);
  void OnLogin(const std::u16string& eventId, YzIEvent* event);
  void OnLogout(const std::u16string& eventId, YzIEvent* event);
  // Sends with the service list of a class (none for another type).
  void SendRequestWithList(const IVaultLinkApiData& data, TVaultLinkServiceType listType);
  // Handles messages until the reply of the request with this key came, the bound passed or
  // the client finishes; the record is then removed. Answers the record as it was.
  TResponseWaitData WaitForReply(const std::u16string& key, unsigned boundMillis);
  std::u16string Text(const char16_t* key) const { return lang_ ? (*lang_)[key] : std::u16string(); }
  void ShowErrorNotification(const TNotificationListItem& item);
  void QueueSuccessNotice(const TVaultLinkApiFields& f);
  void ShowToolBarButton();
  bool StartChromiumDownload(const IVaultLinkApiData& data, const std::u16string& browserId);
  void StartIconDownload(IJSONObject* state);
  void IconDownloaded(const std::u16string& serviceName, IStream* data, bool enabled, const std::u16string& lastModified);
  void HandleReply(const IVaultLinkApiData& data, const TVaultLinkApiFields& fields, const ComPtr<IJSONValue>& value);
  void ReadSettings(IJSONObject* state);
  // The definitions of one class from the reply's "state"; the names it dropped are added to
  // `dropped`. A class the reply does not list keeps its definitions.
  void ReadServiceDefs(IJSONObject* state, TVaultLinkListClass listClass, std::vector<std::u16string>& dropped);
  void RegisterError(const IVaultLinkApiData& data, TVaultLinkServiceType serviceClass, bool notify,
                     const std::vector<std::u16string>& services, const IVaultLinkApiData& retry, int errorNo,
                     const std::u16string& message, TVaultLinkApiErrorType type, TVaultLinkDetailedServiceType kind);

  // First made, last gone: worker threads hand their results to the UI thread through it.
  const std::unique_ptr<TReplaceWakeMainThread> replaceWakeMainThread_ = std::make_unique<TReplaceWakeMainThread>();
  const std::unique_ptr<TVaultLinkCapture> capture_ =
      std::make_unique<TVaultLinkCapture>([this]() -> IServiceCoreWrap* { return ServiceCoreWrap().Get(); });
  std::unique_ptr<TOmbrixPassAPI> api_;
  TServiceIconMgr serviceIconMgr_;
  TButtonImageManager buttonImages_;
  std::unique_ptr<TDownloadIconThread> downloadIconThread_;
  TVaultExtLangEx* lang_ = nullptr;  // the factory's
  std::array<ComPtr<ILockedStringList>, kVaultLinkListClassCount> prefferedServices_;
  std::array<ComPtr<ILockedStringList>, kVaultLinkListClassCount> knownServices_;
  std::array<TVaultLinkServiceDefList, kVaultLinkListClassCount> serviceDefs_;
  std::array<int, kVaultLinkListClassCount> activeServiceCount_{};
  std::map<std::u16string, std::u16string> serviceDisplayNameDict_;
  std::map<std::u16string, std::u16string> readSettings_;  // the lists' and flags' texts as read, by key
  std::map<std::u16string, TResponseWaitData> apiResponseGuidMap_;
  std::vector<IVaultLinkErrorInfo> errorInfoList_;
  std::vector<TNotificationListItem> notificationList_;
  TMobileNotificationStatus mobileNotificationStatus_ = mnsUnAvailable;
  bool passGetStatusSuccess_ = false;
  bool metaDataChecked_ = false;
  bool shareIncludeURL_ = false;
  bool shareImageIncludeURL_ = false;
  bool finishing_ = false;
  bool balloonExists_ = false;
  TThreadTimer notificationTimer_;
  DWORD lastNotification_ = 0;
  DWORD lastBalloonCloseTick_ = 0;
  TNotificationFormType lastBeforeSendNotice_ = ntNone;
  ULONGLONG lastMobileCheckTick_ = 0;
  std::unique_ptr<ISharingWindows> pendingWindows_;
  std::unique_ptr<TSharingActions> sharing_;
  ComPtr<YzIEventListener> portalFieldSoftKeyboardListener_;
  ComPtr<YzIEventListener> onOmbrixPassLoginListener_;
  ComPtr<YzIEventListener> onOmbrixPassLogoutListener_;
  ComPtr<YzIEventListener> buttonClickListener_;
  ComPtr<YzIEventListener> clientInitializedListener_;
};
