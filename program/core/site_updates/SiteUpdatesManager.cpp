#include "SiteUpdatesManager.h"

#include <filesystem>
#include <functional>

#include "TabModelSupport.h"
#include "core_library/CallableAdapters.h"
#include "core_library/CorePages.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIFaviconManagerV3.h"
#include "core_library/YzITabModel.h"
#include "platform/kernel/file.h"
#include "platform/kernel/path.h"
#include "platform/kernel/process.h"
#include "platform/kernel/system.h"
#include "platform/kernel/thread.h"
#include "platform/utf16.h"

namespace site_updates {
namespace {

constexpr char16_t kStoreKey[] = u"file.siteupdats.json";
constexpr char16_t kImageFolderName[] = u"siteupdates_image";
constexpr UINT kFaviconLinkDelay = 1000;

struct RepeatingTask {
  const char16_t* name;
  UINT first;
  UINT period;
};
constexpr RepeatingTask kUpdateCheck{kUpdateCheckTask, 30000, 180000};
constexpr RepeatingTask kSaveInterval{kSaveIntervalTask, 180000, 600000};
constexpr RepeatingTask kAnalyzeUrlInterval{kAnalyzeUrlIntervalTask, 300000, 600000};

HRESULT NewText(const char16_t* text, YzIString** out) {
  *out = YziString::FromChars(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

ComPtr<YzIPropertyService> Properties() { return ServiceByName<YzIPropertyService>("PropertyService"); }
ComPtr<YzIDirectoryService> Directories() { return ServiceByName<YzIDirectoryService>("DirectoryService"); }

// The entries older than the hours, by their Date in local wall-clock time; an unreadable Date
// counts as older than any limit.
template <typename Drop>
void DropOlderThan(std::vector<EntryRecord>& entries, int hours, Drop drop) {
  const std::int64_t limit = LocalWallClockNow() - std::int64_t(hours) * 3600;
  std::erase_if(entries, [&](const EntryRecord& e) {
    if (ParseUpdateDate(e.date) >= limit) return false;
    drop(e);
    return true;
  });
}

std::filesystem::path NormalPath(const std::u16string& path) {
  return std::filesystem::path(tw::Utf16ToUtf8(path)).lexically_normal();
}

}  // namespace

DWORD_PTR UiThreadProcessors(DWORD machineProcessors, DWORD_PTR processMask, DWORD_PTR systemMask) {
  if (machineProcessors < 4) return 0;
  return processMask & systemMask & ~DWORD_PTR(1);
}

SiteUpdatesManager::SiteUpdatesManager() : subscriptions_(EventSubscriptions::Make()) {
  SYSTEM_INFO machine{};
  GetSystemInfo(&machine);
  DWORD_PTR processMask = 0, systemMask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask))
    if (const DWORD_PTR kept = UiThreadProcessors(machine.dwNumberOfProcessors, processMask, systemMask))
      SetThreadAffinityMask(GetCurrentThread(), kept);
  if (subscriptions_) RegisterListeners();
}

SiteUpdatesManager::~SiteUpdatesManager() {
  if (subscriptions_) subscriptions_->RemoveAll();
}

void SiteUpdatesManager::RegisterListeners() {
  const auto add = [this](std::initializer_list<LPCWSTR> names, std::function<void(YzIEvent*)> handler) {
    auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([handler](LPCWSTR, YzIEvent* event) {
      handler(event);
      return S_OK;
    }));
    for (LPCWSTR name : names) subscriptions_->Add(name, listener.Get(), 0);
  };
  add({u"Client.Initialize"}, [this](YzIEvent*) { OnClientInitialize(); });
  add({u"Client.Initialized"}, [this](YzIEvent*) { OnClientInitialized(); });
  add({u"Client.Finalize"}, [this](YzIEvent*) { OnClientFinalize(); });
  add({u"YzXmlWidgetWindow.WindowActivate"}, [this](YzIEvent* event) {
    if (!Active() || tab::ParseBoolText(tab::EventParameter(event, u"active"), false)) return;
    PruneOldEntries();
    Recompose();
  });
  add({u"SiteUpdateManager.RefreshEntries"}, [this](YzIEvent*) {
    if (!Active()) return;
    PruneOldEntries();
    Recompose();
    UpdateFeeds(10);
    UpdateSocial(kTwitterService, 10);
  });
  auto privateApi = ComPtr<YzIEventListener>::Adopt(
      MakeEventListener([this](LPCWSTR, YzIEvent* event) { return OnPrivateApi(event); }));
  subscriptions_->Add(u"BrowserExternalAPI.ombrixPrivateAPI", privateApi.Get(), 0);
  add({u"TabManager.Loaded"}, [this](YzIEvent*) {
    if (!IsSiteUpdatesEnabled()) ReplaceSiteUpdatesTabs();
  });
  add({u"Browser.Changed"}, [this](YzIEvent* event) { OnBrowserChanged(event); });
  add({u"NewsScoutHelper.FindRssDone"}, [this](YzIEvent* event) { OnFindRssDone(event); });
  add({u"NewsScoutHelper.AnalyzeUrlDone"}, [this](YzIEvent* event) { OnAnalyzeUrlDone(event); });
  add({u"NewsScoutHelper.AuthSocialDone"}, [this](YzIEvent* event) { OnAuthSocialDone(event); });
  add({u"NewsScoutHelper.UpdateRssEntryDone"}, [this](YzIEvent* event) { OnUpdateRssEntryDone(event); });
  add({u"NewsScoutHelper.UpdateSocialEntryDone"}, [this](YzIEvent* event) { OnUpdateSocialEntryDone(event); });
  add({u"SiteUpdateManager.AddToBlackList"}, [this](YzIEvent* event) { OnAddToBlackList(event); });
  add({u"Option.Opened", u"Option.Closed"}, [this](YzIEvent*) { ClearOptionLists(); });
  add({u"Option.SiteUpdates.Opened"}, [this](YzIEvent*) {
    LoadStore();
    WriteOptionLists();
  });
  add({u"Option.Apply"}, [this](YzIEvent*) { ApplyOptionLists(); });
  add({u"SiteUpdate.Login"}, [this](YzIEvent* event) { AuthSocial(tab::EventParameter(event, u"service")); });
  add({u"SiteUpdate.Logout"}, [this](YzIEvent* event) { LogoutSocial(tab::EventParameter(event, u"service")); });
  add({u"XmlWidgetPopup.ShowMenu"}, [this](YzIEvent* event) { OnShowMenu(event); });
}

bool SiteUpdatesManager::IsSiteUpdatesEnabled() const {
  return ReadSettingFlag(Properties().Get(), u"client.SiteUpdates-EnableSiteUpdates", false);
}

bool SiteUpdatesManager::IsSiteUpdatesPage(const std::u16string& address) const {
  return IsCorePage(Directories().Get(), kSiteUpdatesPageKey, address);
}

void SiteUpdatesManager::OnClientInitialize() {
  if (!IsSiteUpdatesEnabled() || started_) return;
  started_ = true;
  LoadStore();
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  auto link = ComPtr<YzITask>::Adopt(MakeTask([self = self_.Handle()] {
    if (SiteUpdatesManager* manager = self.Get()) manager->LinkFavicons();
  }));
  if (tasks && link) tasks->PostDelayedTask(link.Get(), kFaviconLinkTask, kFaviconLinkDelay, false);
}

void SiteUpdatesManager::OnClientInitialized() {
  if (!Active()) return;
  StartRepeatingTask(kUpdateCheck.name, kUpdateCheck.first, kUpdateCheck.period, updateCheckPosted_, updateCheckTask_,
                     &SiteUpdatesManager::RunUpdateCheck);
  StartRepeatingTask(kSaveInterval.name, kSaveInterval.first, kSaveInterval.period, saveIntervalPosted_,
                     saveIntervalTask_, &SiteUpdatesManager::SaveStore);
  StartRepeatingTask(kAnalyzeUrlInterval.name, kAnalyzeUrlInterval.first, kAnalyzeUrlInterval.period,
                     analyzeUrlIntervalPosted_, analyzeUrlIntervalTask_, &SiteUpdatesManager::RunAnalyzeUrlInterval);
}

void SiteUpdatesManager::StartRepeatingTask(const char16_t* name, UINT first, UINT period, bool& posted,
                                            ComPtr<YzITask>& kept, void (SiteUpdatesManager::*work)()) {
  if (posted) return;
  posted = true;
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return;
  // Each run cancels whatever else is queued under its name and posts itself once more, so that
  // one run follows each period while the feature stays on. The manager keeps the task; the task
  // finds the manager only while it lives.
  kept = ComPtr<YzITask>::Adopt(MakeTask([self = self_.Handle(), name, period, &kept, work] {
    SiteUpdatesManager* manager = self.Get();
    auto tasks = ServiceByName<YzITaskService>("TaskService");
    if (tasks) tasks->CancelTask(name);
    if (!manager || !tasks || !manager->Active() || !kept) return;
    tasks->PostDelayedTask(kept.Get(), name, period, true);
    (manager->*work)();
  }));
  if (kept) tasks->PostDelayedTask(kept.Get(), name, first, true);
}

void SiteUpdatesManager::RunUpdateCheck() {
  auto properties = Properties();
  UpdateFeeds(int(ReadSettingNumber(properties.Get(), u"client.SiteUpdates-UpdateCycleRss", 180)));
  UpdateSocial(kTwitterService, int(ReadSettingNumber(properties.Get(), u"client.SiteUpdates-UpdateCycleSocial", 60)));
}

void SiteUpdatesManager::RunAnalyzeUrlInterval() {
  analyzeRequests_ = 0;
  AnalyzeNextEntries();
}

void SiteUpdatesManager::OnClientFinalize() {
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) {
    tasks->CancelTask(kUpdateCheckTask);
    tasks->CancelTask(kSaveIntervalTask);
  }
  if (started_) NormalizePoints(model_);
  if (loaded_) SaveStore();
  if (started_) CleanImageFolder();
}

std::u16string SiteUpdatesManager::StorePath() const {
  auto directories = Directories();
  return directories ? DirectoryPath(directories.Get(), kStoreKey) : std::u16string();
}

void SiteUpdatesManager::LoadStore() {
  if (loaded_) return;
  loaded_ = true;
  const std::u16string path = StorePath();
  const StoreFileState state = path.empty() ? StoreFileState::kFirstRun : LoadStoreFile(path, model_);
  storeBroken_ = state == StoreFileState::kBroken;
  if (state != StoreFileState::kLoaded) LoadRecommendedSites();
}

void SiteUpdatesManager::SaveStore() {
  const std::u16string path = StorePath();
  if (path.empty()) return;
  if (SUCCEEDED(SaveStoreFile(path, model_, storeBroken_))) storeBroken_ = false;
}

void SiteUpdatesManager::LoadRecommendedSites() {
  auto helper = PluginByName<YzINewsScoutHelper>("NewsScoutHelperPlugin");
  ComPtr<YzIArray> sites;
  if (!helper || FAILED(helper->GetPresetSites(sites.Put())) || !sites) return;
  VisitArray(sites.Get(), [&](IUnknown* value) {
    auto site = UnknownPtr(value).As<YzIStringDictionary>();
    if (!site) return;
    const auto text = [&](LPCWSTR key) {
      StringPtr found;
      return SUCCEEDED(site->GetValue(key, found.Put())) && found ? tab::TextOf(found.Get()) : std::u16string();
    };
    SiteRecord record{.siteUrl = text(u"site"), .siteTitle = text(u"title"), .rssUrl = text(u"feed")};
    record.point = ParseInt32OrZero(text(u"point"));
    model_.sites.push_back(std::move(record));
  });
}

std::u16string SiteUpdatesManager::ImageFolder() const {
  auto directories = Directories();
  const std::u16string client = directories ? DirectoryPath(directories.Get(), u"user.setting.client") : u"";
  return client.empty() ? std::u16string() : tab::JoinPath(client, {kImageFolderName});
}

void SiteUpdatesManager::DeleteImage(const std::u16string& path) const {
  // The path comes from the store and from the helper's events: a file anywhere else is never
  // the manager's to delete.
  const std::u16string folder = ImageFolder();
  if (folder.empty() || path.empty()) return;
  const std::filesystem::path file = NormalPath(path);
  if (!file.has_filename() || file.parent_path() != NormalPath(folder + u"/").parent_path()) return;
  DeleteFileW(tw::Utf8ToUtf16(file.string()).c_str());
}

void SiteUpdatesManager::PruneOldEntries() {
  const auto drop = [this](const EntryRecord& e) { DeleteImage(e.foundImagePath); };
  for (SiteRecord& site : model_.sites) DropOlderThan(site.items, kFeedEntryHours, drop);
  DropOlderThan(model_.twitter.items, kSocialEntryHours, drop);
  DropOlderThan(model_.facebook.items, kSocialEntryHours, drop);
}

void SiteUpdatesManager::CleanImageFolder() {
  const std::u16string folder = ImageFolder();
  if (folder.empty()) return;
  std::set<std::u16string> kept;
  for (const SiteRecord& site : model_.sites) CollectUnreadImageNames(site.items, kept);
  CollectUnreadImageNames(model_.twitter.items, kept);
  CollectUnreadImageNames(model_.facebook.items, kept);
  WIN32_FIND_DATAW found{};
  const std::u16string pattern = tab::JoinPath(folder, {u"*.png"});
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::u16string name = found.cFileName;
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !kept.count(name))
      DeleteFileW(tab::JoinPath(folder, {name}).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

void SiteUpdatesManager::LinkFavicons() {
  auto favicons = PluginByName<YzIFaviconManagerV3>("FaviconManagerV3");
  if (!favicons) return;
  for (const SiteRecord& site : model_.sites)
    for (const EntryRecord& e : site.items) {
      if (!e.analyzed || e.read) continue;
      favicons->CreateLink(e.url.c_str(), e.icon.c_str());
      StringPtr path;
      if (favicons->GetPageFaviconPath(e.url.c_str(), path.Put()) != S_OK) favicons->RequestFavicon(e.url.c_str());
    }
}

void SiteUpdatesManager::ReloadActiveTab(bool refresh) {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> active;
  if (!tabs || FAILED(tabs->GetActiveTab(active.Put())) || !active) return;
  if (auto browser = tab::BrowserOf(active.Get())) {
    ComPtr<IUnknown> result;
    browser->ExecuteCommand(refresh ? u"refresh" : u"reload", nullptr, result.Put());
  }
}

void SiteUpdatesManager::ReplaceSiteUpdatesTabs() {
  auto properties = Properties();
  auto tabs = PluginByName<YzITabManager>("TabManager");
  if (!properties || !tabs) return;
  const std::u16string kind = ReadSettingText(properties.Get(), u"client.ClientSetting-NewTab");
  std::u16string replacement;
  if (kind == u"newtab_homepage") replacement = ReadSettingText(properties.Get(), u"client.ClientSetting-HomePage");
  else if (kind == u"newtab_blank") replacement = u"about:blank";
  if (replacement.empty()) return;
  INT groups = 0;
  if (FAILED(tabs->GetGroupCount(&groups))) return;
  for (INT g = 0; g < groups; ++g) {
    ComPtr<YzITabGroup> group;
    INT count = 0;
    if (FAILED(tabs->GetGroup(g, group.Put())) || !group || FAILED(group->GetTabCount(&count))) continue;
    for (INT t = 0; t < count; ++t) {
      ComPtr<YzITab> tab;
      if (FAILED(group->GetTab(t, tab.Put())) || !tab || !IsSiteUpdatesPage(tab::TabText(tab.Get(), u"uri"))) continue;
      if (auto browser = tab::BrowserOf(tab.Get())) tab::SetBrowserText(browser.Get(), u"uri", replacement);
      tab::SetTabText(tab.Get(), u"uri", replacement);
    }
  }
}

STDMETHODIMP SiteUpdatesManager::GetGUID(YzIString** guid) {
  if (!guid) return E_POINTER;
  return NewText(u"{8A1F8D40-D0FD-4DD2-B08D-D3389BE5D471}", guid);
}

STDMETHODIMP SiteUpdatesManager::GetVersion(YzIString** version) {
  if (!version) return E_POINTER;
  return NewText(u"3.0.0", version);
}

}  // namespace site_updates

IUnknown* CreateSiteUpdatesManager() {
  return static_cast<YzIPlugin*>(site_updates::SiteUpdatesManager::Make().Detach());
}
