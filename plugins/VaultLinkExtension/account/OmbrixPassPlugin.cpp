#include "account/OmbrixPassPlugin.h"

#include <algorithm>

#include <chrono>

#include "account/FileNames.h"
#include "forms/SharingWindows.h"

#include "core_library/YzIClientWidgetFactory.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzITranslatorService.h"
#include "framework/LanguageTables.h"
#include "framework/EventObjects.h"
#include "framework/ShellUtilities.h"
#include "framework/StringList.h"
#include "platform/kernel.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

// The name part of each class's settings keys, and its member in the settings reply's "state".
constexpr const char16_t* kListKeyNames[kVaultLinkListClassCount] = {u"ReadLater", u"Save", u"Share", u"Subscribe"};
constexpr const char16_t* kStateMembers[kVaultLinkListClassCount] = {u"readlater", u"save", u"share", u"subscribe"};
// The order in which the settings reply's classes are read.
constexpr TVaultLinkListClass kReadOrder[] = {lcShare, lcRead, lcSave, lcSubscribe};

std::u16string SelectedKey(int listClass) {
  return std::u16string(u"client.OmbrixVaultLink-SelectedService") + kListKeyNames[listClass];
}
std::u16string KnownKey(int listClass) { return std::u16string(u"client.OmbrixVaultLink-KnownService") + kListKeyNames[listClass]; }

constexpr char16_t kShareIncludeURLKey[] = u"client.OmbrixVaultLink-ShareIncludeURL";
constexpr char16_t kShareImageIncludeURLKey[] = u"client.OmbrixVaultLink-ShareImageIncludeURL";
constexpr char16_t kUseSoftwareKeyboardKey[] = u"client.ClientSetting-UseSoftwareKeyboard";
constexpr char16_t kAccountIdKey[] = u"client.VaultLinkServiceAccounts-id_";
constexpr char16_t kAccountPassKey[] = u"client.VaultLinkServiceAccounts-pass_";
constexpr char16_t kUseOmbrixConnectKey[] = u"client.OmbrixPass-UseOmbrixConnect";
constexpr unsigned kDefaultWaitMillis = 10000;
constexpr char16_t kVaultLinkButtonId[] = u"VaultLinkButton";
constexpr LONGLONG kChromiumAttachmentMaxKB = 5120;

constexpr int kStandardOmbrixPassLogout = 12;
constexpr int kStandardOmbrixPassLogin = 13;

TVaultLinkListClass ListClassOf(TVaultLinkServiceType type) { return TVaultLinkListClass(int(type) - int(stRead)); }

bool Contains(ILockedStringList* list, const std::u16string& name) { return list->IndexOf(name) >= 0; }

std::vector<std::u16string> NamesOf(ILockedStringList* list) {
  std::vector<std::u16string> names;
  for (int i = 0; i < list->GetCount(); ++i) names.push_back(list->Get(i));
  return names;
}

// A comma list with strict delimiters, as "required" and "not_support" give it.
bool ListsWord(const std::u16string& list, const char16_t* word) {
  TStringList words;
  words.StrictDelimiter = true;
  words.SetDelimitedText(list);
  return words.IndexOf(word) >= 0;
}

// Keeps a nested tick (a modal window's message loop) from showing a second notification.
bool g_notificationTicking = false;

}  // namespace

TNotificationFormType NotificationFormTypeOf(TVaultLinkServiceType serviceType) {
  switch (serviceType) {
    case stMobileNotify: return ntMobile;
    case stRead: return ntReadLater;
    case stSave: return ntSave;
    default: return ntNone;
  }
}

std::u16string HttpStatusText(int status) {
  static const std::map<int, const char16_t*> kTexts = {
      {300, u"Multiple Choices"}, {301, u"Moved Permanently"}, {302, u"Moved Temporarily"}, {303, u"See Other"},
      {304, u"Not Modified"}, {305, u"Use Proxy"}, {400, u"Bad Request"}, {401, u"Unauthorized"},
      {402, u"Payment Required"}, {403, u"Forbidden"}, {404, u"Not Found"}, {405, u"Method Not Allowed"},
      {406, u"Not Acceptable"}, {407, u"Proxy Authentication Required"}, {408, u"Request Time-out"}, {409, u"Conflict"},
      {410, u"Gone"}, {411, u"Length Required"}, {412, u"Precondition Failed"}, {413, u"Request Entity Too Large"},
      {414, u"Request-URI Too Large"}, {415, u"Unsupported Media Type"}, {500, u"Internal Server Error"},
      {501, u"Not Implemented"}, {502, u"Bad Gateway"}, {503, u"Service Unavailable"}, {504, u"Gateway Time-out"},
      {505, u"HTTP Version not supported"}};
  std::u16string text;
  if (auto found = kTexts.find(status); found != kTexts.end()) {
    text = found->second;
  } else if (status / 100 == 4) {
    text = u"Client Error";
  } else if (status / 100 == 5) {
    text = u"Server Error";
  } else {
    text = u"UnKnown Error";
  }
  return text + tw::Utf8ToUtf16(tw::NarrowFormat(" (%d)", status));
}

TOmbrixPassPluginImpl::TOmbrixPassPluginImpl(YzIServiceCore* serviceCore)
    : TYzIPluginImpl(serviceCore), api_(std::make_unique<TOmbrixPassAPI>()) {
  for (int c = 0; c < kVaultLinkListClassCount; ++c) {
    prefferedServices_[c] = CreateLockedStringList();
    knownServices_[c] = CreateLockedStringList();
  }
  api_->OnResponse = [this](const IVaultLinkApiData& data) { ApiResponse(data); };
  api_->OnNotifyBeforeSendRequest = [this](TVaultLinkServiceType type) { NotifyBeforeSendRequest(type); };
  notificationTimer_.SetInterval(kNotificationTickMillis);
  notificationTimer_.SetOnTimer([this](TThreadTimer&) { NotificationTick(); });
}

// The client goes first, so that no reply reaches a half-destroyed object.
TOmbrixPassPluginImpl::~TOmbrixPassPluginImpl() {
  notificationTimer_.SetEnabled(false);
  sharing_.reset();
  downloadIconThread_.reset();
  api_.reset();
}

void TOmbrixPassPluginImpl::RegisterClientEvents() {
  TYzIPluginImpl::RegisterClientEvents();
  AddStandardEventHandler(false, kStandardOmbrixPassLogout, Bind(&TOmbrixPassPluginImpl::OnLogout), &onOmbrixPassLogoutListener_);
  AddStandardEventHandler(false, kStandardOmbrixPassLogin, Bind(&TOmbrixPassPluginImpl::OnLogin), &onOmbrixPassLoginListener_);
  if (!portalFieldSoftKeyboardListener_)
    AddEventHandler(false, u"PortalField.SoftKeyboard", Bind(&TOmbrixPassPluginImpl::OnSoftKeyboard),
                    &portalFieldSoftKeyboardListener_);
}

void TOmbrixPassPluginImpl::UnregisterClientEvents() {
  TYzIPluginImpl::UnregisterClientEvents();
  if (const auto& wrap = ServiceCoreWrap()) {
    if (onOmbrixPassLogoutListener_) wrap->RemoveStandardEventListener(kStandardOmbrixPassLogout, onOmbrixPassLogoutListener_.Get());
    if (onOmbrixPassLoginListener_) wrap->RemoveStandardEventListener(kStandardOmbrixPassLogin, onOmbrixPassLoginListener_.Get());
    if (portalFieldSoftKeyboardListener_)
      wrap->RemoveEventListener(u"PortalField.SoftKeyboard", portalFieldSoftKeyboardListener_.Get());
    if (buttonClickListener_) wrap->RemoveEventListener(u"VaultLinkButton.Click", buttonClickListener_.Get());
    if (clientInitializedListener_) wrap->RemoveEventListener(u"Client.Initialized", clientInitializedListener_.Get());
  }
  buttonClickListener_.Reset();
  clientInitializedListener_.Reset();
  onOmbrixPassLogoutListener_.Reset();
  onOmbrixPassLoginListener_.Reset();
  portalFieldSoftKeyboardListener_.Reset();
}

void TOmbrixPassPluginImpl::HandleClientLoaded(const std::u16string& eventId, YzIEvent* event) {
  balloonExists_ = true;
  if (const auto& wrap = ServiceCoreWrap(); wrap && !lang_) {
    ComPtr<YzITranslatorService> translator;
    wrap->GetTranslatorService(translator.Put());
    const ComPtr<IExternalTranslator> external = CreateV3Translator(translator.Get());
    try {
      lang_ = TVaultExtLangFactory::GetLang(1041, external.Get());
    } catch (const std::exception&) {
      lang_ = nullptr;  // the texts stay the built-in Japanese ones
    }
    if (lang_)
      api_->SetLocalErrorTexts({(*lang_)[u"LOCAL_ERROR_GET_FILE"], (*lang_)[u"SIZE_OVER_MESSAGE"], (*lang_)[u"LOCAL_ERROR_UNKNOWN"]});
  }
  TYzIPluginImpl::HandleClientLoaded(eventId, event);
  RegisterVaultLinkCaptureActions(ServiceCoreWrap().Get(), *capture_);
  if (const std::u16string icons = GetServiceIconDir(ServiceCoreWrap().Get()); !icons.empty() && !PathFileExistsW(icons.c_str()))
    SHCreateDirectoryExW(nullptr, icons.c_str(), nullptr);
  if (!sharing_) {
    std::unique_ptr<ISharingWindows> windows = pendingWindows_ ? std::move(pendingWindows_) : MakeSharingWindows(*this);
    sharing_ = std::make_unique<TSharingActions>(*this, std::move(windows));
    sharing_->InterruptChromiumDownloads = [this](unsigned ageLimit) { capture_->InterruptChromiumDownloads(ageLimit); };
    sharing_->StartChromiumDownload = [this](const IVaultLinkApiData& data, const std::u16string& browserId) {
      return StartChromiumDownload(data, browserId);
    };
  }
  sharing_->Register();
  RegisterActionHandler(u"VaultLink", [this](YzIStringDictionary*) { ShowActionBalloon(); });
  AddEventHandler(false, u"VaultLinkButton.Click", [this](const std::u16string&, YzIEvent*) { ShowActionBalloon(); },
                  &buttonClickListener_);
  AddEventHandler(false, u"Client.Initialized", [this](const std::u16string&, YzIEvent*) { ShowToolBarButton(); },
                  &clientInitializedListener_);
  RequestMobileCheck();
  RequestSettings(u"", 0);
  ReadServiceLists();
}

// The attachment of a direct save comes through the Chromium engine that shows it, which hands
// the bytes over in global storage and tells of the end with "VaultLink.WebkitDownload".
bool TOmbrixPassPluginImpl::StartChromiumDownload(const IVaultLinkApiData& data, const std::u16string& browserId) {
  const auto& wrap = ServiceCoreWrap();
  ComPtr<YzIBrowser> browser;
  if (wrap) wrap->FindBrowser(browserId.c_str(), browser.Put());
  ComPtr<YzIDictionary> values;
  if (!browser || wrap->GetBrowserEngineKind(browser.Get()) != 1 || (wrap->CreateDictionary(values.Put()), !values)) return false;
  const TVaultLinkApiFields f = data->Copy();
  const std::u16string id = NewGuidString(), storage = NewGuidString();
  auto put = [&](const char16_t* key, ComPtr<YzIVariant> value) { values->SetValue(key, value.Get()); };
  auto text = [&](const std::u16string& value) {
    ComPtr<YzIVariant> variant;
    wrap->CreateVariantString(value.c_str(), variant.Put());
    return variant;
  };
  auto flag = [&](bool value) {
    ComPtr<YzIVariant> variant;
    wrap->CreateVariantBool(value, variant.Put());
    return variant;
  };
  ComPtr<YzIVariant> maxSize;
  wrap->CreateVariantInt64(kChromiumAttachmentMaxKB, maxSize.Put());
  put(u"id", text(id));
  put(u"uri", text(f.DetailedServiceType == sdstImageSave ? f.ImageDownloadUrl : f.URL));
  put(u"path", text(capture_->WebkitDownloadTempDir()));
  put(u"max-size", maxSize);
  put(u"remove-history", flag(true));
  put(u"remove-filesystem", flag(true));
  put(u"global-storage-id", text(storage));
  put(u"event-id", text(kWebkitDownloadEventId));
  IUnknown* arguments = values.Get();
  if (FAILED(browser->ExecuteCommand(u"Download", nullptr, &arguments))) return false;
  data->Change([&](TVaultLinkApiFields& fields) {
    fields.ChromiumDownloadId = id;
    fields.ChromiumDownloadStorageId = storage;
  });
  capture_->RecordChromiumDownload(data);
  return true;
}

// The main window's layout exists from Client.Initialized on; the button shows while the
// module is installed, that is while this plug-in runs.
void TOmbrixPassPluginImpl::ShowToolBarButton() {
  const auto& wrap = ServiceCoreWrap();
  ComPtr<YzIClientWidgetFactory> factory;
  if (wrap) wrap->GetClientWidgetFactory(factory.Put());
  if (factory && factory->SetWidgetVisible(kVaultLinkButtonId, true) == S_OK) factory->UpdateMainWindow();
}

void TOmbrixPassPluginImpl::ShowActionBalloon() {
  const auto& wrap = ServiceCoreWrap();
  if (!wrap || !sharing_ || finishing_) return;
  TBriskBallonFormMode mode = bfmPassNotLogon;
  if (IsLoggedIn())
    mode = bfmShare;
  else if (wrap->IsAccountConnected())
    mode = bfmPassWebServiceDisabled;
  sharing_->Windows().ShowBalloon(mode, sdstSetting);
}

void TOmbrixPassPluginImpl::HandleClientFinalize(const std::u16string& eventId, YzIEvent* event) {
  capture_->Finish();
  finishing_ = true;
  if (sharing_) sharing_->Unregister();
  WriteServiceLists();
  balloonExists_ = false;
  api_->OnNotifyBeforeSendRequest = nullptr;
  TYzIPluginImpl::HandleClientFinalize(eventId, event);
}

void TOmbrixPassPluginImpl::ReadServiceLists() {
  const auto& wrap = ServiceCoreWrap();
  if (!wrap) return;
  auto read = [&](const std::u16string& key, const char16_t* defaultValue) {
    return readSettings_[key] = wrap->GetProperty(key.c_str(), defaultValue);
  };
  for (int c = 0; c < kVaultLinkListClassCount; ++c) {
    prefferedServices_[c]->SetCommaText(read(SelectedKey(c), u""));
    knownServices_[c]->SetCommaText(read(KnownKey(c), u""));
  }
  shareIncludeURL_ = read(kShareIncludeURLKey, u"false") == u"true";
  shareImageIncludeURL_ = read(kShareImageIncludeURLKey, u"false") == u"true";
}

// Only what changed since the lists were read is written: a list the user emptied is written
// empty, while a profile that never had the lists gets none of them. Nothing is written for
// lists that were never read.
void TOmbrixPassPluginImpl::WriteServiceLists() {
  const auto& wrap = ServiceCoreWrap();
  if (!wrap || readSettings_.empty()) return;
  auto write = [&](const std::u16string& key, const std::u16string& value) {
    if (readSettings_[key] != value) wrap->SetProperty(key.c_str(), value.c_str());
  };
  for (int c = 0; c < kVaultLinkListClassCount; ++c) {
    write(SelectedKey(c), prefferedServices_[c]->GetCommaText());
    write(KnownKey(c), knownServices_[c]->GetCommaText());
  }
  write(kShareIncludeURLKey, shareIncludeURL_ ? u"true" : u"false");
  write(kShareImageIncludeURLKey, shareImageIncludeURL_ ? u"true" : u"false");
}

// The system's touch keyboard, when the user has asked for it.
void TOmbrixPassPluginImpl::OnSoftKeyboard(const std::u16string&, YzIEvent* event) {
  const auto& wrap = ServiceCoreWrap();
  if (!wrap || !event || finishing_) return;
  ComPtr<YzIStringDictionary> parameters;
  if (FAILED(event->GetParameters(parameters.Put())) || !parameters) return;
  ComPtr<YzIString> visible;
  LPCWSTR text = nullptr;
  if (FAILED(parameters->GetValue(u"visible", visible.Put())) || !visible || FAILED(visible->GetBuffer(&text)) || !text ||
      std::u16string(text) != u"true")
    return;
  if (!wrap->GetPropertyBool(kUseSoftwareKeyboardKey, false)) return;
  std::u16string folder = GetCommonFilesFolder();
  for (std::size_t at; (at = folder.find(u" (x86)")) != std::u16string::npos;) folder.erase(at, 6);
  ShellOpen(JoinPath(folder, u"microsoft shared/ink/TabTip.exe"), u"");
}

void TOmbrixPassPluginImpl::OnLogin(const std::u16string&, YzIEvent*) {
  if (finishing_) return;
  RequestMobileCheck();
  RequestSettings(u"", 0);
}

void TOmbrixPassPluginImpl::OnLogout(const std::u16string&, YzIEvent*) {
  serviceDisplayNameDict_.clear();
  passGetStatusSuccess_ = false;
  for (int c = 0; c < kVaultLinkListClassCount; ++c) {
    activeServiceCount_[c] = 0;
    serviceDefs_[c].Clear();
  }
}

bool TOmbrixPassPluginImpl::IsLoggedIn() {
  const auto& wrap = ServiceCoreWrap();
  return wrap && wrap->IsAccountConnected() && wrap->IsConnectServiceEnabled();
}

bool TOmbrixPassPluginImpl::EnsureLoggedIn() {
  if (IsLoggedIn()) return true;
  const ComPtr<IServiceCoreWrap> wrap = ServiceCoreWrap();
  if (!wrap) return false;
  // The core's account plug-in logs in while the event is fired.
  if (!wrap->IsAccountConnected()) wrap->FireAccountLogin();
  if (wrap->IsAccountConnected() && !wrap->IsConnectServiceEnabled() &&
      MessageBoxW(wrap->GetMainWindowHandle(), Text(u"QUERY_SERVICE_ON").c_str(), u"Ombrix Pass", MB_YESNO) == IDYES)
    wrap->SetProperty(kUseOmbrixConnectKey, u"true");
  return IsLoggedIn();
}

bool TOmbrixPassPluginImpl::AuthenticateService(HWND owner, const std::u16string& service, const std::u16string& userName,
                                                const std::u16string& protectedPassword) {
  const HCURSOR cursor = GetCursor();
  struct RestoreCursor {
    HCURSOR cursor;
    ~RestoreCursor() { SetCursor(cursor); }
  } restore{cursor};
  TVaultLinkServiceDef* def = IsLoggedIn() ? FindServiceDef(service) : nullptr;
  if (!def) return false;
  IVaultLinkApiData data = NewApiData(stAuthenticate, sdstAuthenticate);
  data->GetServices()->Add(service);
  // The client takes the account to try from the definition when it sends.
  def->ServiceUserName = userName;
  def->ServicePassword = protectedPassword;
  const std::u16string displayName = def->ServiceDisplayName;
  const std::u16string key = NewGuidString();
  data->Change([&](TVaultLinkApiFields& f) { f.ApiDataGuid = key; });
  apiResponseGuidMap_[key] = TResponseWaitData{};
  SendRequestWithList(data, def->ServiceType);
  const TResponseWaitData reply = WaitForReply(key, kDefaultWaitMillis);
  const bool succeeded = reply.Responded && reply.ErrorType == vleNoError;
  if (!succeeded && !finishing_) {
    std::u16string text = Text(u"ACC_DLG_AUTH_FAILED");
    if (const std::size_t at = text.find(u"%s"); at != std::u16string::npos) text.replace(at, 2, displayName);
    MessageBoxW(owner, text.c_str(), u"Ombrix Pass", MB_OK);
  }
  // A settings reply may have rebuilt the definitions while the caller waited.
  if (finishing_ || !(def = FindServiceDef(service))) return succeeded;
  if (succeeded) {
    def->ServiceUserName = userName;
    def->ServicePassword = protectedPassword;
    SetServiceAccount(service, userName, protectedPassword);
  } else {
    def->ServiceUserName.clear();
    def->ServicePassword.clear();
  }
  return succeeded;
}

void TOmbrixPassPluginImpl::SendRequest(const IVaultLinkApiData& data) {
  if (data) SendRequestWithList(data, data->Copy().ServiceType);
}

void TOmbrixPassPluginImpl::SendRequestWithList(const IVaultLinkApiData& data, TVaultLinkServiceType listType) {
  const auto& wrap = ServiceCoreWrap();
  if (!wrap || finishing_) return;
  api_->UserName = wrap->GetAccountUserName();
  api_->Password = wrap->GetAccountPassword();
  const INT language = wrap->GetLanguageId();
  data->Change([&](TVaultLinkApiFields& f) { f.Locale = language > 0 ? unsigned(language) : 1033u; });
  api_->Send(data, IsServiceClass(listType) ? &serviceDefs_[ListClassOf(listType)] : nullptr);
}

void TOmbrixPassPluginImpl::RequestMobileCheck() {
  if (!IsLoggedIn()) return;
  SendRequest(NewApiData(stMobileCheck, sdstMobileCheck));
}

bool TOmbrixPassPluginImpl::RequestSettings(const std::u16string& key, unsigned timeoutMillis) {
  if (!IsLoggedIn()) return false;
  IVaultLinkApiData data = NewApiData(stSetting, sdstSetting);
  if (!key.empty()) {
    data->Change([&](TVaultLinkApiFields& f) { f.ApiDataGuid = key; });
    apiResponseGuidMap_[key] = TResponseWaitData{};
  }
  SendRequest(data);
  if (key.empty()) return true;
  return WaitForReply(key, timeoutMillis ? timeoutMillis : kDefaultWaitMillis).Responded;
}

bool TOmbrixPassPluginImpl::WaitFor(const std::function<bool()>& done, unsigned boundMillis) {
  const ULONGLONG start = GetTickCount64();
  // Replies, events and timers go on being handled while the caller waits.
  for (ULONGLONG waited; !done() && !finishing_ && (waited = GetTickCount64() - start) < boundMillis;) {
    MSG message;
    if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    } else {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(boundMillis - waited), QS_ALLINPUT);
    }
  }
  return done();
}

TResponseWaitData TOmbrixPassPluginImpl::WaitForReply(const std::u16string& key, unsigned boundMillis) {
  WaitFor([&] { return apiResponseGuidMap_[key].Responded; }, boundMillis);
  const TResponseWaitData reply = apiResponseGuidMap_[key];
  apiResponseGuidMap_.erase(key);
  return reply;
}

void TOmbrixPassPluginImpl::RequestMetadata() {
  if (!IsLoggedIn()) return;
  SendRequest(NewApiData(stMetadata, sdstMetadata));
}

void TOmbrixPassPluginImpl::Retry(const IVaultLinkErrorInfo& error) {
  if (!error || !error->RetryData || error->ServiceList.empty()) return;
  ILockedStringList* services = error->RetryData->GetServices();
  services->Clear();
  for (const std::u16string& name : error->ServiceList) services->Add(name);
  if (IsServiceClass(error->RetryData->Copy().ServiceType)) SendRequest(error->RetryData);
}

bool TOmbrixPassPluginImpl::GetServiceAccount(const std::u16string& service, std::u16string& name, std::u16string& password) {
  const auto& wrap = ServiceCoreWrap();
  name = wrap ? wrap->GetProperty((kAccountIdKey + service).c_str(), u"") : u"";
  password = wrap ? wrap->GetProperty((kAccountPassKey + service).c_str(), u"") : u"";
  return !name.empty() && !password.empty();
}

void TOmbrixPassPluginImpl::SetServiceAccount(const std::u16string& service, const std::u16string& name,
                                              const std::u16string& password) {
  const auto& wrap = ServiceCoreWrap();
  if (!wrap) return;
  wrap->SetProperty((kAccountIdKey + service).c_str(), name.c_str());
  wrap->SetProperty((kAccountPassKey + service).c_str(), password.c_str());
}

void TOmbrixPassPluginImpl::RemoveServiceAccount(const std::u16string& service) {
  const auto& wrap = ServiceCoreWrap();
  if (!wrap) return;
  SetServiceAccount(service, u"", u"");
  wrap->RemoveProperty((kAccountIdKey + service).c_str());
  wrap->RemoveProperty((kAccountPassKey + service).c_str());
}

void TOmbrixPassPluginImpl::RevokeServiceAccount(const std::u16string& service) {
  TVaultLinkServiceDef* def = service.empty() ? nullptr : FindServiceDef(service);
  if (!def || def->AuthType != atClient) return;
  def->ServiceUserName.clear();
  def->ServicePassword.clear();
  def->Active = false;
  SetServiceAccount(service, u"", u"");
}

TVaultLinkServiceDef* TOmbrixPassPluginImpl::FindServiceDef(const std::u16string& name) {
  for (TVaultLinkListClass c : {lcRead, lcShare, lcSave, lcSubscribe})
    if (TVaultLinkServiceDef* def = serviceDefs_[c].FindServiceDef(name)) return def;
  return nullptr;
}

void TOmbrixPassPluginImpl::ApiResponse(const IVaultLinkApiData& data) {
  if (!balloonExists_ || !data) return;
  const TVaultLinkApiFields f = data->Copy();
  std::u16string message;
  TVaultLinkApiErrorType type = vleNoError;
  ComPtr<IJSONValue> value;
  if (f.StatusCode / 100 != 2) {
    type = f.StatusCode / 100 == 4 ? vleHTTPClientError : f.StatusCode / 100 == 5 ? vleHTTPServerError : vleUnKnownError;
    message = HttpStatusText(f.StatusCode);
  } else if (f.Response.empty()) {
    type = vleUnKnownError;
    message = u"Empty response";
  } else {
    std::u16string parseError;
    value = TJSONParser::ParseJSONText(f.Response, parseError);
    if (!parseError.empty()) {
      type = vleJSONParseError;
      message = u"JSON Parse Error";
      value.Reset();
    } else if (!value) {
      type = vleUnKnownError;
      message = u"UnKnown Error";
    }
  }
  const TVaultLinkServiceType serviceClass = f.ServiceType;
  const std::size_t errorsBefore = errorInfoList_.size();
  if (type != vleNoError) {
    RegisterError(data, serviceClass, true, {}, nullptr, 0, message, type, f.DetailedServiceType);
  } else {
    try {
      HandleReply(data, f, value);
    } catch (const std::exception&) {
      // A reply of another shape than the service's: nothing of it is taken.
    }
  }
  if (serviceClass == stMobileCheck) lastMobileCheckTick_ = std::max<ULONGLONG>(GetTickCount64(), lastMobileCheckTick_ + 1);
  // The user hears of a request that went through as of one that failed.
  if (type == vleNoError && errorInfoList_.size() == errorsBefore && f.ApiDataGuid.empty() &&
      (serviceClass == stMobileNotify || (IsServiceClass(serviceClass) && serviceClass != stAuthenticate)))
    QueueSuccessNotice(f);
  if (!f.ApiDataGuid.empty())
    if (auto wait = apiResponseGuidMap_.find(f.ApiDataGuid); wait != apiResponseGuidMap_.end()) wait->second.Responded = true;
}

void TOmbrixPassPluginImpl::HandleReply(const IVaultLinkApiData& data, const TVaultLinkApiFields& f, const ComPtr<IJSONValue>& value) {
  const ComPtr<IJSONObject> object = value->QueryObject();
  switch (f.ServiceType) {
    case stMobileCheck:
    case stMobileNotify: {
      if (!object) {
        if (f.ServiceType == stMobileNotify)
          RegisterError(data, stMobileNotify, true, {}, nullptr, 0, u"UnKnown Error", vleUnKnownError, f.DetailedServiceType);
        return;
      }
      mobileNotificationStatus_ = mnsUnAvailable;
      if (JsonGetBool(object.Get(), u"result_value")) {
        mobileNotificationStatus_ = mnsEnabled;
        return;
      }
      const int number = int(object->GetInt64(u"err_num"));
      if (number == 50301) mobileNotificationStatus_ = mnsDeviceNotRegtistered;
      if (f.ServiceType == stMobileNotify)
        RegisterError(data, stMobileNotify, true, {}, nullptr, number, object->GetString(u"err_str"), vleOtherError,
                      f.DetailedServiceType);
      return;
    }
    case stSetting:
      if (!object) return;
      passGetStatusSuccess_ = false;
      if (!JsonGetBool(object.Get(), u"result_value")) return;
      passGetStatusSuccess_ = true;
      if (ComPtr<IJSONValue> state; object->TryGetValue(u"state", state) && state->IsObject()) {
        ReadSettings(state->QueryObject().Get());
        if (!metaDataChecked_) RequestMetadata();
      }
      return;
    case stMetadata:
      if (ComPtr<IJSONValue> state; object && JsonGetBool(object.Get(), u"result_value") && object->TryGetValue(u"state", state) &&
                                    state->IsObject())
        StartIconDownload(state->QueryObject().Get());
      return;
    case stAuthenticate:
    case stRead:
    case stSave:
    case stShare:
    case stSubscribe: {
      const ComPtr<IJSONArray> array = value->QueryArray();
      if (array) {
        if (array->Count() == 0) {
          RegisterError(data, f.ServiceType, true, {}, nullptr, 0, u"Invalid response(empty array)", vleUnKnownError,
                        f.DetailedServiceType);
          return;
        }
        bool notify = true;
        std::vector<std::u16string> retry;
        for (int i = 0; i < array->Count(); ++i) {
          const ComPtr<IJSONObject> element = array->GetItem(i)->QueryObject();
          if (!element) continue;
          const std::u16string name = element->GetString(u"name");
          if (name.empty() || JsonGetBool(element.Get(), u"result_value")) continue;
          const std::u16string action = element->GetString(u"action");
          if (action == u"retry") {
            retry.push_back(name);
            continue;
          }
          RegisterError(data, f.ServiceType, notify, {name}, data, 0, element->GetString(u"message"),
                        action == u"reaccreditation" ? vleAuthError : vleOtherError, f.DetailedServiceType);
          notify = false;
        }
        if (!retry.empty())
          RegisterError(data, f.ServiceType, notify, retry, data, 0, u"", vleRetriableError, f.DetailedServiceType);
      } else if (object) {
        RegisterError(data, f.ServiceType, true, NamesOf(data->GetServices()), data, 0, object->GetString(u"message"),
                      vleUnKnownError, f.DetailedServiceType);
      } else {
        RegisterError(data, f.ServiceType, true, {}, nullptr, 0, u"Unknown Error", vleUnKnownError, f.DetailedServiceType);
      }
      return;
    }
  }
}

// A service that moved from one class to another is listed by the new class in the same reply:
// its stored account goes only when no class lists it any more.
void TOmbrixPassPluginImpl::ReadSettings(IJSONObject* state) {
  serviceDisplayNameDict_.clear();
  std::vector<std::u16string> dropped;
  for (TVaultLinkListClass c : kReadOrder) ReadServiceDefs(state, c, dropped);
  for (const std::u16string& name : dropped)
    if (!FindServiceDef(name)) RemoveServiceAccount(name);
  if (sharing_) sharing_->Windows().ServiceDefsChanged();
}

void TOmbrixPassPluginImpl::ReadServiceDefs(IJSONObject* state, TVaultLinkListClass c, std::vector<std::u16string>& dropped) {
  ComPtr<IJSONValue> member;
  if (!state->TryGetValue(kStateMembers[c], member) || !member->IsArray()) return;
  const ComPtr<IJSONArray> services = member->QueryArray();
  activeServiceCount_[c] = 0;
  serviceDefs_[c].Clear();
  ILockedStringList* known = knownServices_[c].Get();
  ILockedStringList* selected = prefferedServices_[c].Get();
  std::vector<std::u16string> current;
  for (int i = 0; i < services->Count(); ++i) {
    const ComPtr<IJSONObject> service = services->GetItem(i)->QueryObject();
    if (!service) continue;
    const std::u16string name = service->GetString(u"name");
    if (name.empty()) continue;
    TVaultLinkServiceDef& def = serviceDefs_[c].Add();
    def.ServiceName = name;
    current.push_back(name);
    // Services the user has never seen start selected.
    if (!Contains(known, name) && !Contains(selected, name)) selected->Add(name);
    def.ServiceDisplayName = service->GetString(u"disp_name");
    serviceDisplayNameDict_[name] = def.ServiceDisplayName;
    def.AuthType = service->GetString(u"auth") == u"client" ? atClient : atOAuth;
    def.ClientAuthSucceeded = JsonGetBool(service.Get(), u"client_auth");
    ComPtr<IJSONValue> clientAuth;
    if (def.AuthType == atClient && service->TryGetValue(u"client_auth", clientAuth) && !JsonGetBool(service.Get(), u"client_auth"))
      RemoveServiceAccount(name);
    if (def.AuthType == atClient) GetServiceAccount(name, def.ServiceUserName, def.ServicePassword);
    def.ServiceType = TVaultLinkServiceType(int(stRead) + int(c));
    def.Active = JsonGetBool(service.Get(), u"activate");
    def.MaxCharCount = int(service->GetInt64(u"limit"));
    def.SUrl_Limit = int(service->GetInt64(u"surl_limit"));
    def.SIUrl_Limit = int(service->GetInt64(u"siurl_limit"));
    def.Image_Entity = JsonGetBool(service.Get(), u"img_entity");
    def.Image_Url = JsonGetBool(service.Get(), u"img_url");
    if (def.Active && Contains(selected, name)) ++activeServiceCount_[c];
    const std::u16string required = service->GetString(u"required");
    def.ImageRequired = ListsWord(required, u"img");
    def.TextRequired = ListsWord(required, u"text") || ListsWord(required, u"txt");
    const std::u16string notSupported = service->GetString(u"not_support");
    def.NotSupportImage = ListsWord(notSupported, u"img");
    def.NotSupportText = ListsWord(notSupported, u"text");
  }
  for (const std::u16string& name : NamesOf(known))
    if (std::find(current.begin(), current.end(), name) == current.end()) dropped.push_back(name);
  known->Clear();
  for (const std::u16string& name : current) known->Add(name);
  std::vector<std::u16string> stillSelected;
  for (const std::u16string& name : current)
    if (Contains(selected, name)) stillSelected.push_back(name);
  selected->Clear();
  for (const std::u16string& name : stillSelected) selected->Add(name);
}

void TOmbrixPassPluginImpl::RegisterError(const IVaultLinkApiData& data, TVaultLinkServiceType serviceClass, bool notify,
                                          const std::vector<std::u16string>& services, const IVaultLinkApiData& retry,
                                          int errorNo, const std::u16string& message, TVaultLinkApiErrorType type,
                                          TVaultLinkDetailedServiceType kind) {
  if (!balloonExists_) return;
  const std::u16string guid = data ? data->Copy().ApiDataGuid : u"";
  if (!guid.empty()) {
    if (auto wait = apiResponseGuidMap_.find(guid); wait != apiResponseGuidMap_.end()) {
      wait->second.Responded = true;
      wait->second.ErrorType = type;
      wait->second.ErrorMessage = message;
    }
    return;
  }
  if (serviceClass != stMobileNotify && !IsServiceClass(serviceClass)) return;
  if (type == vleNoError) return;
  auto error = std::make_shared<TVaultLinkErrorInfo>();
  error->ErrorMsg = message;
  error->ErrorNo = errorNo;
  error->ErrorType = type;
  error->DetailedServiceType = kind;
  if (type == vleRetriableError) error->RetryData = retry;
  error->ServiceList = services;
  errorInfoList_.push_back(error);
  if (notify) {
    notificationList_.push_back(TNotificationListItem{serviceClass, kind, error, bfnError, u"", u""});
    notificationTimer_.SetEnabled(true);
  }
}

void TOmbrixPassPluginImpl::StartIconDownload(IJSONObject* state) {
  if (metaDataChecked_) return;
  metaDataChecked_ = true;
  IServiceCoreWrap* wrap = ServiceCoreWrap().Get();
  // Without a folder to keep them in, the skin's icons serve.
  if (GetServiceIconDir(wrap).empty()) return;
  downloadIconThread_ = std::make_unique<TDownloadIconThread>(
      CollectIconDownloads(state, GetServiceIconIniPath(wrap)),
      [this](const std::u16string& name, IStream* data, bool enabled, const std::u16string& stamp) {
        IconDownloaded(name, data, enabled, stamp);
      });
  downloadIconThread_->Start();
}

// The stamp is kept only with its file: a stamp without the icon would make the server answer
// "not modified" for an icon never stored.
void TOmbrixPassPluginImpl::IconDownloaded(const std::u16string& serviceName, IStream* data, bool enabled,
                                           const std::u16string& lastModified) {
  IServiceCoreWrap* wrap = ServiceCoreWrap().Get();
  const std::u16string path = GetServiceIconPath(wrap, serviceName, enabled);
  STATSTG stat{};
  if (path.empty() || !data || FAILED(data->Stat(&stat, STATFLAG_NONAME))) return;
  std::string bytes(std::size_t(stat.cbSize.QuadPart), '\0');
  LARGE_INTEGER start{};
  ULONG read = 0;
  if (FAILED(data->Seek(start, STREAM_SEEK_SET, nullptr)) || FAILED(data->Read(bytes.data(), ULONG(bytes.size()), &read)) ||
      read != bytes.size())
    return;
  ComPtr<ISharedWICImage> image = LoadPngIcon(bytes);
  if (!image || !tw::ReplaceFileContents(path.c_str(), bytes)) return;
  serviceIconMgr_.UpdateIcon(serviceName, image, enabled);
  buttonImages_.Remove(serviceName);
  if (!lastModified.empty()) WriteServiceIconStamp(GetServiceIconIniPath(wrap), serviceName, enabled, lastModified);
}

void TOmbrixPassPluginImpl::QueueSuccessNotice(const TVaultLinkApiFields& f) {
  if (!balloonExists_ || finishing_) return;
  notificationList_.push_back(TNotificationListItem{f.ServiceType, f.DetailedServiceType, nullptr, bfnSuccess, u"", u""});
  notificationTimer_.SetEnabled(true);
}

void TOmbrixPassPluginImpl::NotifyBeforeSendRequest(TVaultLinkServiceType serviceType) {
  if (finishing_ || !balloonExists_) return;
  const TNotificationFormType type = NotificationFormTypeOf(serviceType);
  if (type == ntNone) return;
  lastBeforeSendNotice_ = type;
  if (sharing_) sharing_->Windows().PlayBeforeSendNotice(type);
}

void TOmbrixPassPluginImpl::NotificationTick() {
  notificationTimer_.SetEnabled(false);
  if (!balloonExists_) return;
  if (g_notificationTicking) {
    notificationTimer_.SetEnabled(true);
    return;
  }
  g_notificationTicking = true;
  const DWORD now = GetTickCount();
  if (!notificationList_.empty() && now - lastNotification_ > kNotificationSpacingMillis &&
      now - lastBalloonCloseTick_ > kBalloonCloseQuietMillis) {
    const TNotificationListItem item = notificationList_.front();
    notificationList_.erase(notificationList_.begin());
    if (item.NotificationType == bfnError)
      ShowErrorNotification(item);
    else if (item.NotificationType == bfnSuccess && sharing_)
      sharing_->Windows().ShowBalloon(bfmSuccessNotification, item.DetailedServiceType);
    lastNotification_ = GetTickCount();
  }
  g_notificationTicking = false;
  if (!notificationList_.empty() && balloonExists_) notificationTimer_.SetEnabled(true);
}

void TOmbrixPassPluginImpl::ShowErrorNotification(const TNotificationListItem& item) {
  if (!sharing_ || !item.ErrorInfo) return;
  const TVaultLinkErrorInfo& error = *item.ErrorInfo;
  const std::u16string message = error.ErrorType == vleRetriableError ? u""
                                 : error.ErrorType == vleAuthError     ? Text(u"AUTH_ERROR")
                                                                       : error.ErrorMsg;
  sharing_->Windows().ShowErrorWindow(item.DetailedServiceType, message, error.ServiceList);
}
