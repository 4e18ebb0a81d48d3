#include "helper/NewsScoutHelperMain.h"

#include "core_library/Contract.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIInputHandler.h"
#include "core_library/YzIPlugin.h"
#include "framework/DataProtection.h"
#include "framework/Json.h"
#include "framework/ValueWrappers.h"
#include "helper/SiteUpdatesUtils.h"
#include "helper/OAuthDialog.h"
#include "helper/SiteUpdatesTasks.h"
#include "helper/SocialTasks.h"
#include "helper/UpdateRSSEntryTask.h"
#include "helper/XmlTree.h"
#include "platform/kernel/path.h"
#include "platform/kernel/time.h"
#include "platform/net/proxy.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

constexpr INT kServiceTwitter = 1;
constexpr INT kServiceFacebook = 2;
constexpr char16_t kFacebookToken[] = u"client.NewsScoutHelper-FacebookAccessToken";
constexpr char16_t kTwitterToken[] = u"client.NewsScoutHelper-TwitterAccessToken";
constexpr char16_t kTwitterSecret[] = u"client.NewsScoutHelper-TwitterAccessTokenSecret";
// Entries asked of each timeline.
constexpr int kSocialEntryLimit = 100;

std::u16string Joined(const std::u16string& folder, const std::u16string& name) {
  char16_t path[MAX_PATH] = {};
  return PathCombineW(path, folder.c_str(), name.c_str()) ? std::u16string(path) : std::u16string();
}

std::u16string WithSeparator(std::u16string folder) {
  if (!folder.empty() && folder.back() != u'/' && folder.back() != u'\\') folder += u'/';
  return folder;
}

// The texts of a record's text children, as a DOM node's text.
std::u16string RecordText(const TXMLItemType& record) {
  return std::u16string(tw::WideTrim(record.value + record.cdata, u" \t\r\n"));
}

}  // namespace

TNewsScoutHelperImpl::TNewsScoutHelperImpl(YzIServiceCore* serviceCore) : TYzIPluginImpl(serviceCore) {
  newTabFocusTimer_.SetInterval(50);
  newTabFocusTimer_.SetOnTimer([this](TThreadTimer&) { OnFocusTimer(); });
  newTabFocusTimer_.SetEnabled(false);
  SetXmlDashReplacement(true);
  // The sign-in dialogs run on this thread, also for a pool thread that needs one.
  TGlobalSyncroObject::Install();
}

TNewsScoutHelperImpl::~TNewsScoutHelperImpl() {
  newTabFocusTimer_.SetEnabled(false);
  threadMgr_.reset();
  TGlobalSyncroObject::Uninstall();
}

STDMETHODIMP TNewsScoutHelperImpl::QueryInterface(REFIID iid, void** out) {
  return tw::ComInterfaces<YzIPlugin, YzINewsScoutHelper>::Query(this, iid, out);
}

void TNewsScoutHelperImpl::HandleClientLoaded(const std::u16string& eventId, YzIEvent* event) {
  TYzIPluginImpl::HandleClientLoaded(eventId, event);
  GetThreadMgr();
}

// The core makes the plug-in when its first caller asks, which may be after "Client.Loaded":
// the folder is found and made on first use.
const std::u16string& TNewsScoutHelperImpl::ImageCacheDir() {
  if (imageCacheDir_.empty())
    if (const auto& wrap = ServiceCoreWrap()) {
      const std::u16string settings = wrap->GetUserSettingDir();
      if (!settings.empty()) {
        imageCacheDir_ = WithSeparator(Joined(settings, u"siteupdates_image"));
        SHCreateDirectoryExW(nullptr, imageCacheDir_.c_str(), nullptr);
      }
    }
  return imageCacheDir_;
}

void TNewsScoutHelperImpl::HandleClientFinalize(const std::u16string& eventId, YzIEvent* event) {
  threadMgr_.reset();
  TYzIPluginImpl::HandleClientFinalize(eventId, event);
}

void TNewsScoutHelperImpl::RegisterClientEvents() {
  TYzIPluginImpl::RegisterClientEvents();
  AddEventHandler(false, u"TabBarControl.NewTabCreated", Bind(&TNewsScoutHelperImpl::OnNewTabCreated),
                  &newTabCreatedListener_);
  AddEventHandler(false, u"TabGroup.Changed", Bind(&TNewsScoutHelperImpl::OnTabGroupChanged), &tabGroupChangedListener_);
  AddEventHandler(false, u"Browser.Changed", Bind(&TNewsScoutHelperImpl::OnBrowserChanged), &browserChangedListener_);
}

void TNewsScoutHelperImpl::UnregisterClientEvents() {
  TYzIPluginImpl::UnregisterClientEvents();
  if (const auto& wrap = ServiceCoreWrap()) {
    if (newTabCreatedListener_) wrap->RemoveEventListener(u"TabBarControl.NewTabCreated", newTabCreatedListener_.Get());
    if (tabGroupChangedListener_) wrap->RemoveEventListener(u"TabGroup.Changed", tabGroupChangedListener_.Get());
    if (browserChangedListener_) wrap->RemoveEventListener(u"Browser.Changed", browserChangedListener_.Get());
  }
  newTabCreatedListener_.Reset();
  tabGroupChangedListener_.Reset();
  browserChangedListener_.Reset();
}

TTaskThreadMgr& TNewsScoutHelperImpl::GetThreadMgr() {
  if (!threadMgr_) {
    threadMgr_ = std::make_unique<TTaskThreadMgr>(2, 2, 10, 30, 0, 3);
    threadMgr_->SetThreadAffinityMask(1);
  }
  return *threadMgr_;
}

bool TNewsScoutHelperImpl::PoolFull() { return GetThreadMgr().TaskCount() > kMaxWaitingTasks; }

std::u16string TNewsScoutHelperImpl::GetUserAgent() {
  if (!userAgent_.empty()) return userAgent_;
  char agent[1024] = {};
  DWORD length = 0;
  if (FAILED(UrlMkGetSessionOption(URLMON_OPTION_USERAGENT, agent, sizeof agent, &length, 0))) return {};
  const std::u16string base = tw::AnsiToWide(agent);
  const std::size_t open = base.find(u'('), close = base.rfind(u')');
  if (open == std::u16string::npos || close == std::u16string::npos || open == 0 || open >= close) return {};
  std::u16string version = ServiceCoreWrap() ? ServiceCoreWrap()->GetProperty(u"app.product.version", u"") : u"";
  if (const std::size_t dot = version.rfind(u'.'); dot != std::u16string::npos) version.resize(dot);
  userAgent_ = base.substr(0, close) + u"; TarnwickSiteUpdates/" + version + base.substr(close);
  return userAgent_;
}

void TNewsScoutHelperImpl::Fire(const std::u16string& eventId,
                                const std::vector<std::pair<std::u16string, std::u16string>>& parameters) {
  const auto& wrap = ServiceCoreWrap();
  if (!wrap) return;
  ComPtr<YzIStringDictionary> dictionary;
  wrap->CreateStringDictionary(dictionary.Put());
  ComPtr<YzIEventService> events;
  wrap->GetEventService(events.Put());
  if (!dictionary || !events) return;
  for (const auto& [name, value] : parameters) dictionary->SetValue(name.c_str(), value.c_str());
  events->FireEvent(eventId.c_str(), u"", dictionary.Get(), false, false, nullptr);
}

// --- requests ---

STDMETHODIMP TNewsScoutHelperImpl::UpdateRssEntry(LPCWSTR feedUri, LPCWSTR lastModified) {
  if (PoolFull()) return E_PENDING;
  const std::u16string agent = ServiceCoreWrap() ? ServiceCoreWrap()->GetChromiumUserAgentBase() : u"";
  auto task = std::make_unique<TUpdateRSSEntryTask>(feedUri ? feedUri : u"", lastModified ? lastModified : u"", agent);
  task->OnTaskDone = [this](TThreadTask& done, bool success) { OnUpdateRssEntryDone(done, success); };
  GetThreadMgr().AddTask(std::move(task));
  return S_OK;
}

STDMETHODIMP TNewsScoutHelperImpl::FindRss(LPCWSTR pageUri) {
  if (PoolFull()) return E_PENDING;
  if (!pageUri || !*pageUri) return S_OK;
  auto task = std::make_unique<TFindRSSTask>(pageUri, GetUserAgent());
  task->OnTaskDone = [this](TThreadTask& done, bool success) { OnFindRssDone(done, success); };
  GetThreadMgr().AddTask(std::move(task));
  return S_OK;
}

STDMETHODIMP TNewsScoutHelperImpl::AnalyzeUrl(LPCWSTR pageUri, LPCWSTR imageUri, LPCWSTR feedUri) {
  if (PoolFull()) return E_PENDING;
  auto task = std::make_unique<TAnalyzeUrlTask>(pageUri ? pageUri : u"", imageUri ? imageUri : u"",
                                                ImageCacheDir(), GetUserAgent(), feedUri ? feedUri : u"");
  task->OnTaskDone = [this](TThreadTask& done, bool success) { OnAnalyzeUrlDone(done, success); };
  GetThreadMgr().AddTask(std::move(task));
  return S_OK;
}

STDMETHODIMP TNewsScoutHelperImpl::UpdateSocialEntry(INT service, LPCWSTR since) {
  if (PoolFull()) return E_PENDING;
  const std::u16string sinceText = since ? since : u"";
  std::unique_ptr<TThreadTask> task;
  if (service == kServiceFacebook)
    task = std::make_unique<TFacebookTimelineTask>(GetToken(kFacebookToken), sinceText, kSocialEntryLimit,
                                                   Translated(u"Facebook 認証"), ReadSocialSettings(ServiceCoreWrap().Get()));
  else if (service == kServiceTwitter)
    task = std::make_unique<TTwitterTimelineTask>(GetToken(kTwitterToken), GetToken(kTwitterSecret), kSocialEntryLimit,
                                                  sinceText, ReadSocialSettings(ServiceCoreWrap().Get()));
  else
    return E_FAIL;
  task->OnTaskDone = [this](TThreadTask& done, bool success) { OnSocialDone(done, success); };
  GetThreadMgr().AddTaskToHead(std::move(task));
  return S_OK;
}

STDMETHODIMP TNewsScoutHelperImpl::AuthSocial(INT service) {
  if (service != kServiceTwitter && service != kServiceFacebook) return E_NOTIMPL;
  const auto& wrap = ServiceCoreWrap();
  const HWND parent = wrap ? wrap->GetMainWindowHandle() : nullptr;
  // The core's input handling rests while a sign-in dialog is up.
  TInputEnabler inputEnabler = [wrap](bool enabled) {
    ComPtr<YzIInputHandler> input;
    if (wrap) wrap->GetInputHandler(input.Put());
    if (input) input->SetInputEnabled(enabled);
  };
  std::unique_ptr<TThreadTask> task;
  if (service == kServiceFacebook)
    task = std::make_unique<TAuthFacebookTask>(ReadSocialSettings(wrap.Get()), parent, Translated(u"Facebook 認証"), false,
                                               inputEnabler);
  else
    task = std::make_unique<TAuthTwitterTask>(parent, Translated(u"Twitter 認証"), ReadSocialSettings(wrap.Get()),
                                              inputEnabler);
  task->OnTaskDone = [this](TThreadTask& done, bool success) { OnSocialDone(done, success); };
  GetThreadMgr().AddMainThreadTask(std::move(task));
  return S_OK;
}

std::u16string TNewsScoutHelperImpl::Translated(const char16_t* text) {
  const auto& wrap = ServiceCoreWrap();
  const std::u16string translated = wrap ? wrap->Translate(text, nullptr) : u"";
  return translated.empty() ? std::u16string(text) : translated;
}

STDMETHODIMP TNewsScoutHelperImpl::IsSocialAuthorized(INT service, bool* authorized) {
  if (service != kServiceTwitter && service != kServiceFacebook) return E_NOTIMPL;
  if (!authorized) return E_POINTER;
  *authorized = !GetToken(service == kServiceFacebook ? kFacebookToken : kTwitterToken).empty();
  return S_OK;
}

STDMETHODIMP TNewsScoutHelperImpl::LogoutSocial(INT service) {
  if (service == kServiceTwitter) SetToken(kTwitterToken, u"");
  else if (service == kServiceFacebook) SetToken(kFacebookToken, u"");
  else return E_FAIL;
  return S_OK;
}

std::u16string TNewsScoutHelperImpl::GetToken(const char16_t* key) {
  const auto& wrap = ServiceCoreWrap();
  return wrap ? UnprotectString(wrap->GetProperty(key, u"")) : u"";
}

void TNewsScoutHelperImpl::SetToken(const char16_t* key, const std::u16string& token) {
  if (const auto& wrap = ServiceCoreWrap()) wrap->SetProperty(key, token.empty() ? u"" : ProtectString(token).c_str());
}

STDMETHODIMP TNewsScoutHelperImpl::GetPresetSites(YzIArray** sites) {
  if (!sites) return E_POINTER;
  *sites = nullptr;
  const auto& wrap = ServiceCoreWrap();
  if (!wrap) return E_FAIL;
  ComPtr<YzIArray> array;
  wrap->CreateArray(array.Put());
  const std::u16string folder = wrap->GetDirectory(u"rc.langs", true);
  if (!array || folder.empty()) return E_FAIL;
  INT language = wrap->GetLanguageId();
  if (!language) language = 1033;
  std::u16string file = Joined(folder, tw::WideFormat(u"%d_SiteUpdates.plist.xml", language));
  if (!PathFileExistsW(file.c_str())) file = Joined(folder, u"1033_SiteUpdates.plist.xml");
  if (!PathFileExistsW(file.c_str())) return E_FAIL;
  const std::u16string text = ReadXmlFileText(file);
  const TXmlDocumentPtr document = text.empty() ? nullptr : LoadXmlDocument(text);
  if (!document) return E_FAIL;
  const TXMLList tree = XMLNodesToTree(*document, false, nullptr);
  const auto firstNamed = [](const std::shared_ptr<TXMLList>& list, std::u16string_view name) -> const TXMLItemType* {
    if (list)
      for (const TXMLItemType& item : *list)
        if (item.nodeType == 1 && item.tag == name) return &item;
    return nullptr;
  };
  const auto top = std::make_shared<TXMLList>(tree);
  const TXMLItemType* plist = firstNamed(top, u"plist");
  const TXMLItemType* list = plist ? firstNamed(plist->items, u"array") : nullptr;
  if (!list) return E_FAIL;
  if (list->items)
    for (const TXMLItemType& dict : *list->items) {
      if (dict.nodeType != 1 || dict.tag != u"dict") continue;
      ComPtr<YzIStringDictionary> entry;
      wrap->CreateStringDictionary(entry.Put());
      if (!entry) return E_FAIL;
      // The element children in pairs: key, then its value; a last key without one is ignored.
      std::vector<const TXMLItemType*> nodes;
      if (dict.items)
        for (const TXMLItemType& node : *dict.items)
          if (node.nodeType != 0) nodes.push_back(&node);
      for (std::size_t i = 0; i + 1 < nodes.size(); i += 2)
        if (nodes[i]->tag == u"key") entry->SetValue(RecordText(*nodes[i]).c_str(), RecordText(*nodes[i + 1]).c_str());
      array->Add(entry.Get());
    }
  *sites = array.Detach();
  return S_OK;
}

// --- completions ---

std::u16string EntriesToJson(const TUpdateRSSEntryTask& task) {
  ComPtr<IJSONArray> items = TJSONArrayFactory::CreateValue();
  if (task.RSSEntryList)
    for (const auto& entry : task.RSSEntryList->Items) {
      ComPtr<IJSONObject> item = TJSONObjectFactory::CreateValue();
      item->SetString(u"title", entry->Title);
      item->SetString(u"url", entry->Link);
      item->SetString(u"date", FormatFeedDateTime(entry->Updated));
      item->SetString(u"imageurl", entry->ImageUrl);
      items->Add(item.Get());
    }
  TJSONCreateTextOption option;
  option.IndentString = u"\t";
  option.LineBreak = u"\n";
  option.SpaceAfterNameSeparator = false;
  option.EscapeUnicodeChar = true;
  option.PackEmptyArray = true;
  option.PackOneFieldObject = true;
  option.TruncateTrailingWhiteSpaces = true;
  return items->CreateJSONText(option);
}

void TNewsScoutHelperImpl::OnUpdateRssEntryDone(TThreadTask& done, bool success) {
  auto* task = dynamic_cast<TUpdateRSSEntryTask*>(&done);
  if (!task) return;
  std::vector<std::pair<std::u16string, std::u16string>> p = {
      {u"rss_url", task->RSSURL},
      {u"statuscode", tw::WideFormat(u"%d", task->StatusCode)},
      {u"result", success ? u"success" : u"failed"}};
  if (success) {
    if (task->RSSEntryList) p.emplace_back(u"link", task->RSSEntryList->Link);
    p.emplace_back(u"items", EntriesToJson(*task));
    if (!task->NewLastModified.empty()) p.emplace_back(u"lastmodify", task->NewLastModified);
  }
  Fire(u"NewsScoutHelper.UpdateRssEntryDone", p);
}

void TNewsScoutHelperImpl::OnFindRssDone(TThreadTask& done, bool success) {
  auto* task = dynamic_cast<TFindRSSTask*>(&done);
  if (!task) return;
  Fire(u"NewsScoutHelper.FindRssDone", {{u"result", success && !task->RssURL.empty() ? u"success" : u"failed"},
                                        {u"url", task->URL},
                                        {u"title", task->Title},
                                        {u"rss", task->RssURL}});
}

void TNewsScoutHelperImpl::OnAnalyzeUrlDone(TThreadTask& done, bool success) {
  auto* task = dynamic_cast<TAnalyzeUrlTask*>(&done);
  if (!task) return;
  Fire(u"NewsScoutHelper.AnalyzeUrlDone", {{u"result", success ? u"success" : u"failed"},
                                           {u"url", task->URL},
                                           {u"status", task->Status()},
                                           {u"errormsg", task->ErrorMsg},
                                           {u"final_url", task->FinalURL},
                                           {u"title", task->Title},
                                           {u"favicon_url", task->FaviconURL},
                                           {u"image_url", task->FoundImageURL},
                                           {u"local_image_path", task->LocalImagePath},
                                           {u"image_color", tw::WideFormat(u"#%08X", task->ImageColor)},
                                           {u"parent-rss", task->ParentRss}});
}

void TNewsScoutHelperImpl::OnSocialDone(TThreadTask& done, bool success) {
  const auto result = [success] { return std::u16string(success ? u"success" : u"failed"); };
  if (auto* task = dynamic_cast<TAuthFacebookTask*>(&done)) {
    SetToken(kFacebookToken, success ? task->AccessToken : u"");
    Fire(u"NewsScoutHelper.AuthSocialDone", {{u"result", result()}, {u"service", u"facebook"}});
  } else if (auto* task = dynamic_cast<TAuthTwitterTask*>(&done)) {
    if (success) {
      SetToken(kTwitterToken, task->AccessToken);
      SetToken(kTwitterSecret, task->TokenSecret);
    }
    Fire(u"NewsScoutHelper.AuthSocialDone", {{u"result", result()}, {u"service", u"twitter"}});
  } else if (auto* task = dynamic_cast<TFacebookTimelineTask*>(&done)) {
    if (success && task->TokenUpdated) SetToken(kFacebookToken, task->AccessToken);
    if (!success && task->AuthError) SetToken(kFacebookToken, u"");
    std::vector<std::pair<std::u16string, std::u16string>> p = {{u"result", result()}};
    if (!success) {
      p.emplace_back(u"errormsg", task->ErrorMsg);
      p.emplace_back(u"auth_error", task->AuthError ? u"true" : u"false");
    }
    p.emplace_back(u"service", u"facebook");
    p.emplace_back(u"entries", SocialEntriesToJson(task->EntryList.Get()));
    Fire(u"NewsScoutHelper.UpdateSocialEntryDone", p);
  } else if (auto* task = dynamic_cast<TTwitterTimelineTask*>(&done)) {
    if (!success && task->AuthError) {
      SetToken(kTwitterToken, u"");
      SetToken(kTwitterSecret, u"");
    }
    std::vector<std::pair<std::u16string, std::u16string>> p = {{u"service", u"twitter"}, {u"result", result()}};
    if (success) {
      p.emplace_back(u"entries", SocialEntriesToJson(task->Entries.Get()));
    } else {
      p.emplace_back(u"errorcode", tw::WideFormat(u"%d", task->ErrorCode));
      p.emplace_back(u"errormsg", task->ErrorMessage);
      p.emplace_back(u"status", tw::WideFormat(u"%d", task->StatusCode));
      p.emplace_back(u"auth_error", task->AuthError ? u"true" : u"false");
    }
    Fire(u"NewsScoutHelper.UpdateSocialEntryDone", p);
  }
}

// --- the focus watch of new tabs ---

bool TNewsScoutHelperImpl::IsActiveTab(const std::u16string& tabId) {
  const auto& wrap = ServiceCoreWrap();
  if (!wrap || tabId.empty()) return false;
  ComPtr<YzITab> tab, active;
  wrap->FindTab(tabId.c_str(), tab.Put());
  wrap->GetActiveTab(active.Put());
  return tab && active && IsSameObject(reinterpret_cast<IUnknown*>(tab.Get()), reinterpret_cast<IUnknown*>(active.Get()));
}

static bool IsPortalFieldPopupVisible(IServiceCoreWrap* wrap) {
  ComPtr<YzIRunnablePlugin> plugin;
  if (!wrap || FAILED(wrap->GetPlugin(MakeContract("PortalFieldPlugin").c_str(), __uuidof(YzIRunnablePlugin),
                                      plugin.PutVoid())) || !plugin)
    return false;
  ComPtr<YzIStringDictionary> arguments;
  wrap->CreateStringDictionary(arguments.Put());
  if (!arguments) return false;
  arguments->SetValue(u"event", u"IsPopupVisible");
  UnknownPtr result;
  if (FAILED(plugin->Run(arguments.Get(), result.Put())) || !result) return false;
  ComPtr<YzIStringDictionary> reply = result.As<YzIStringDictionary>();
  ComPtr<YzIString> visible;
  LPCWSTR text = nullptr;
  return reply && SUCCEEDED(reply->GetValue(u"visible", visible.Put())) && visible &&
         SUCCEEDED(visible->GetBuffer(&text)) && text && std::u16string(text) == u"true";
}

void TNewsScoutHelperImpl::OnNewTabCreated(const std::u16string&, YzIEvent* event) {
  const auto& wrap = ServiceCoreWrap();
  if (!wrap) return;
  const auto parameters = wrap->GetEventParameters(event);
  newTabId_ = parameters ? parameters->GetValue(u"tab-id") : u"";
  if (!IsActiveTab(newTabId_)) return;
  if (IsPortalFieldPopupVisible(wrap.Get())) FocusPortalFieldEdit();
  else Fire(u"PortalField.Show", {{u"origin", u"NewsScoutHelper"}});
}

void TNewsScoutHelperImpl::OnBrowserChanged(const std::u16string&, YzIEvent* event) {
  const auto& wrap = ServiceCoreWrap();
  if (!wrap || newTabId_.empty()) return;
  const auto parameters = wrap->GetEventParameters(event);
  if (!parameters || parameters->GetValue(u"event") != u"OnBrowseComplete") return;
  if (wrap->GetTabIdOfBrowserId(parameters->GetValue(u"browser-id").c_str()) != newTabId_) return;
  newTabFocusTimer_.SetEnabled(true);
  focusTimerStarted_ = GetTickCount();
}

void TNewsScoutHelperImpl::OnTabGroupChanged(const std::u16string&, YzIEvent* event) {
  const auto& wrap = ServiceCoreWrap();
  if (!wrap || newTabId_.empty()) return;
  const auto parameters = wrap->GetEventParameters(event);
  if (!parameters || parameters->GetValue(u"event") != u"SetActiveTab" || parameters->GetValue(u"timing") != u"after" ||
      parameters->GetValue(u"new-tab-id") == newTabId_)
    return;
  newTabId_.clear();
  newTabFocusTimer_.SetEnabled(false);
}

void TNewsScoutHelperImpl::OnFocusTimer() {
  newTabFocusTimer_.SetEnabled(false);
  if (!IsActiveTab(newTabId_)) {
    newTabId_.clear();
    return;
  }
  if (IsPortalFieldPopupVisible(ServiceCoreWrap().Get())) FocusPortalFieldEdit();
  if (GetTickCount() - focusTimerStarted_ < 500) newTabFocusTimer_.SetEnabled(true);
}

namespace {

struct WindowSearch {
  const char16_t* className;
  HWND found = nullptr;
};

bool ClassIs(HWND window, const char16_t* name) {
  char16_t className[256] = {};
  return GetClassNameW(window, className, 256) > 0 && tw::WideCompareNoCase(className, name) == 0;
}

BOOL FindTopLevel(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<WindowSearch*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId() || !ClassIs(window, search->className)) return TRUE;
  search->found = window;
  return FALSE;
}

BOOL FindChild(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<WindowSearch*>(data);
  if (!ClassIs(window, search->className)) return TRUE;
  search->found = window;
  return FALSE;
}

}  // namespace

void TNewsScoutHelperImpl::FocusPortalFieldEdit() {
  if (!portalFieldWindow_) {
    WindowSearch search{u"PortalFieldWindow"};
    EnumWindows(&FindTopLevel, reinterpret_cast<LPARAM>(&search));
    portalFieldWindow_ = search.found;
  }
  if (!portalFieldWindow_) return;
  WindowSearch edit{u"PortalFieldEdit"};
  EnumChildWindows(portalFieldWindow_, &FindChild, reinterpret_cast<LPARAM>(&edit));
  if (edit.found && GetFocus() != edit.found) SetFocus(edit.found);
}
