// The cabinet page's side of the manager: the page's calls through the private page interface,
// the data it is given and the updates that keep it current.
#include <algorithm>

#include "BrowserSupport.h"
#include "CabinetManager.h"
#include "CabinetPageData.h"
#include "CabinetThumbnails.h"
#include "TabModelSupport.h"
#include "core_library/CorePages.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIFaviconManagerV3.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzITaskService.h"

namespace cabinet {
namespace {

ComPtr<YzIDirectoryService> Directories() { return ServiceByName<YzIDirectoryService>("DirectoryService"); }

// Without the directory service no address counts as the site updates page. The three site list
// builders below receive this function as their callback.
bool IsSiteUpdatesAddress(const std::u16string& address) {
  auto directories = Directories();
  return directories && IsCorePage(directories.Get(), kSiteUpdatesPageKey, address);
}

// The address and title a tab shows: its browser's when it has one, else its own.
TabView ViewOf(YzITab* tab, YzITabController* controller) {
  TabView view{tab::IdOf(tab), tab::TabText(tab, u"uri"), tab::TabText(tab, u"title")};
  if (auto browser = tab::BrowserOf(tab)) {
    view.url = tab::BrowserText(browser.Get(), u"uri");
    view.title = tab::BrowserText(browser.Get(), u"title");
  }
  // Only S_OK counts as locked. S_FALSE is a success code too, so a SUCCEEDED test would mark such
  // tabs as pinned. A null controller leaves the tab unpinned.
  view.pinned = controller && controller->IsNavigationLocked(tab) == S_OK;
  return view;
}

// A failed call shortens the view instead of failing it: without a tab count the group shows no
// tabs, and a tab or section that cannot be fetched is left out.
GroupView ViewOf(YzITabGroup* group, YzITabController* controller) {
  GroupView view{tab::IdOf(group), tab::GroupText(group, u"private") == u"true", {}, {}};
  INT count = 0;
  if (SUCCEEDED(group->GetTabCount(&count)))
    for (INT i = 0; i < count; ++i) {
      ComPtr<YzITab> tab;
      if (SUCCEEDED(group->GetTab(i, tab.Put())) && tab) view.tabs.push_back(ViewOf(tab.Get(), controller));
    }
  INT sections = 0;
  if (SUCCEEDED(group->GetSectionCount(&sections)))
    for (INT i = 0; i < sections; ++i) {
      ComPtr<YzITabSection> section;
      if (FAILED(group->GetSection(i, section.Put())) || !section) continue;
      // A property that cannot be read becomes an empty text, which BuildSectionsJson later turns
      // into its defaults: -1 for the color and 0 for a position.
      const auto property = [&](LPCWSTR key) {
        StringPtr value;
        return SUCCEEDED(section->GetProperty(key, value.Put())) ? tab::TextOf(value.Get()) : std::u16string();
      };
      // These values are matched to SectionView's members by position. The properties are all
      // texts, so a swapped pair would still compile; change the struct and this list together.
      SectionView sectionView{tab::IdOf(section.Get()), property(u"title"), property(u"search-word"),
                              property(u"color"), property(u"pos-x"), property(u"pos-y"), {}};
      INT tabs = 0;
      if (SUCCEEDED(section->GetTabCount(&tabs)))
        for (INT t = 0; t < tabs; ++t) {
          ComPtr<YzITab> tab;
          if (SUCCEEDED(section->GetTab(t, tab.Put())) && tab) {
            // The section lists what its tabs hold themselves, loaded or not.
            TabView tabView{tab::IdOf(tab.Get()), tab::TabText(tab.Get(), u"uri"), tab::TabText(tab.Get(), u"title")};
            sectionView.tabs.push_back(std::move(tabView));
          }
        }
      view.sections.push_back(std::move(sectionView));
    }
  return view;
}

std::u16string Parameter(YzIStringDictionary* parameters, LPCWSTR key) {
  return chromium_browser::DictText(parameters, key);
}

}  // namespace

// Copies the tab model into plain values on each call, so a builder works on one fixed state.
// Without the tab manager or its controller the view has no groups.
TabModelView CabinetManager::ReadTabModel() const {
  TabModelView view;
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  if (!tabs || FAILED(tabs->GetTabController(controller.Put())) || !controller) return view;
  ComPtr<YzITabGroup> current;
  const std::u16string currentId =
      SUCCEEDED(tabs->GetCurrentGroupOrFirst(current.Put())) && current ? tab::IdOf(current.Get()) : std::u16string();
  INT count = 0;
  if (FAILED(tabs->GetGroupCount(&count))) count = 0;
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzITabGroup> group;
    if (FAILED(tabs->GetGroup(i, group.Put())) || !group) continue;
    view.groups.push_back(ViewOf(group.Get(), controller.Get()));
    // The current index counts the groups in the view, not those in the tab manager, because
    // unreadable groups are skipped. If group 1 of 0 to 2 cannot be read and group 2 is current,
    // the view holds two groups and the index is 1.
    if (!currentId.empty() && view.groups.back().id == currentId) view.current = int(view.groups.size()) - 1;
  }
  return view;
}

// Asks the tab manager for its own index. Each failure gives 0, which a caller cannot tell from
// the first group being current.
int CabinetManager::CurrentGroupIndex() const {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabGroup> current;
  INT index = 0;
  if (!tabs || FAILED(tabs->GetCurrentGroupOrFirst(current.Put())) || !current || FAILED(tabs->GetGroupIndex(current.Get(), &index)))
    return 0;
  return index;
}

// Collects what the JSON builders need from the services. The callbacks hold copies of the paths
// and their own favicon manager pointer, so they stay usable after this method returns, and the
// services are looked up once rather than for each address.
PageDataSources CabinetManager::Sources() const {
  PageDataSources sources;
  auto directories = Directories();
  const std::u16string client = directories ? DirectoryPath(directories.Get(), u"user.setting.client") : u"";
  const std::u16string large = BlankImagePath(true), small = BlankImagePath(false);
  sources.thumbnail = [client, large, small](const std::u16string& url, bool isLarge) {
    return PageThumbnailPath(client, large, small, url, isLarge);
  };
  sources.favicon = [favicons = PluginByName<YzIFaviconManagerV3>("FaviconManagerV3")](const std::u16string& url) {
    StringPtr path;
    if (!favicons || FAILED(favicons->GetPageFaviconPath(url.c_str(), path.Put()))) return std::u16string();
    return tab::TextOf(path.Get());
  };
  // Without the property service the home page settings keep the defaults of PageDataSources.
  if (auto properties = ServiceByName<YzIPropertyService>("PropertyService")) {
    sources.newTab = ReadSettingText(properties.Get(), u"client.ClientSetting-NewTab");
    sources.siteUpdates = ReadSettingFlag(properties.Get(), u"client.SiteUpdates-EnableSiteUpdates", false);
    sources.homePage = ReadSettingText(properties.Get(), u"client.ClientSetting-HomePage");
  }
  return sources;
}

// The pictures lie in an "img" folder beside the cabinet page's own file, so the path follows
// wherever that page is installed. An unknown page path gives an empty result rather than a
// relative path.
std::u16string CabinetManager::BlankImagePath(bool large) {
  auto directories = Directories();
  const std::u16string page = directories ? DirectoryPath(directories.Get(), kCabinetPageKey) : u"";
  if (page.empty()) return {};
  return tab::JoinPath(tab::FolderOfPath(page), {u"img", large ? u"CabinetTabLargeBlank.png" : u"CabinetTabSmallBlank.png"});
}

// Built again on each call, so a change to the visits or the store shows in the next list with no
// cached copy to reset.
std::vector<HostVisits> CabinetManager::TopSites() const { return BuildTopSites(hostVisits_, store_); }

std::vector<SiteEntry> CabinetManager::OpenedTopSites() {
  return BuildOpenedTopSites(TopSites(), ReadTabModel(), store_, &IsSiteUpdatesAddress);
}
std::vector<SiteEntry> CabinetManager::OpenedSites() {
  return BuildOpenedSites(TopSites(), ReadTabModel(), store_, &IsSiteUpdatesAddress);
}
std::vector<ArchiveEntry> CabinetManager::ArchivedSites() {
  return BuildArchivedSites(TopSites(), ReadTabModel(), store_, &IsSiteUpdatesAddress);
}

// The script runs in the cabinet tab's browser. It is dropped without notice when there is no
// cabinet tab or the tab has no browser.
void CabinetManager::RunScript(const std::u16string& code) {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> cabinetTab;
  if (!tabs || FAILED(tabs->GetCabinetTab(cabinetTab.Put())) || !cabinetTab) return;
  if (auto browser = tab::BrowserOf(cabinetTab.Get()))
    browser->ExecuteCommand(u"ExecuteJavascript", tab::MakeParameters({{u"code", code}}).Get(), nullptr);
}

// The argument is placed between single quotes as it stands, so the caller must have escaped it
// for a script string. Until the page has asked for its tabs data, pageReady_ is false and the
// call is dropped.
void CabinetManager::RunPageScript(const std::u16string& function, const std::u16string& argument) {
  if (pageReady_) RunScript(function + u"('" + argument + u"')");
}

// Serves added, removed and changed tabs alike. The id comes from the caller rather than the tab,
// so a message can still be sent for a tab that is gone.
void CabinetManager::SendTabData(const std::u16string& function, const std::u16string& tabId) {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  if (!tabs || FAILED(tabs->GetTabController(controller.Put())) || !controller) return;
  ComPtr<YzITab> tab;
  // A tab that cannot be found is no error here: after a removal the message carries the id, no
  // pin and the thumbnail that the lookup gives for an empty address.
  if (FAILED(tabs->FindTab(tabId.c_str(), tab.Put()))) tab.Reset();
  const bool pinned = tab && controller->IsNavigationLocked(tab.Get()) == S_OK;
  const std::u16string url = tab ? tab::TabText(tab.Get(), u"uri") : u"";
  std::u16string thumbnail;
  if (tab && (url.empty() || url == u"about:blank")) {
    // A tab opened from the cabinet shows the picture it was opened with once.
    thumbnail = tab::TabText(tab.Get(), u"__init-cabinet-thumbnail");
    // Cleared right after reading, so the next message for this tab falls through to the ordinary
    // lookup below even if its address is still blank.
    tab::SetTabText(tab.Get(), u"__init-cabinet-thumbnail", u"");
  }
  if (thumbnail.empty()) thumbnail = Sources().thumbnail(url, true);
  // The thumbnail is escaped twice because it sits inside two strings: the JSON member and the
  // script literal that RunPageScript puts around the object. TabObjectJson adds no escaping to
  // it.
  RunPageScript(function, TabObjectJson(tabId, PageText(PageText(thumbnail)), pinned));
}

// Sends the list only when its entries differ from the last ones sent. Picture and favicon paths
// are looked up after that comparison, so a new path alone sends nothing. The list is moved into
// the sent copy last, since the JSON is built from it.
void CabinetManager::UpdateOpenedTopSitesData() {
  auto list = OpenedTopSites();
  if (list == sentTopSites_) return;
  RunPageScript(u"updateOpenedTopSitesData", PageText(BuildSiteListJson(list, Sources())));
  sentTopSites_ = std::move(list);
}

void CabinetManager::UpdateOpenedTabsData() {
  auto list = OpenedSites();
  if (list == sentOpenedTabs_) return;
  RunPageScript(u"updateOpenedTabsData", PageText(BuildSiteListJson(list, Sources())));
  sentOpenedTabs_ = std::move(list);
}

void CabinetManager::UpdateAchiveData() {
  auto list = ArchivedSites();
  if (list == sentArchives_) return;
  RunPageScript(u"updateAchiveData", PageText(BuildArchiveListJson(list, store_, Sources())));
  sentArchives_ = std::move(list);
}

// Compares the finished JSON, unlike the list updates above, so a changed thumbnail or favicon
// path also counts as a change.
void CabinetManager::UpdateSectionsData() {
  const std::u16string json = BuildSectionsJson(ReadTabModel(), Sources());
  if (json == sentSectionsJson_) return;
  RunPageScript(u"updateSectionsData", PageText(json));
  sentSectionsJson_ = json;
}

void CabinetManager::UpdatePageLists() {
  UpdateOpenedTopSitesData();
  UpdateOpenedTabsData();
  UpdateAchiveData();
  UpdateSectionsData();
}

// Sends the new group's tabs and both site lists in one call, without comparing them to what was
// sent before.
void CabinetManager::OnTabGroupChanged() {
  auto topSites = OpenedTopSites();
  auto opened = OpenedSites();
  const PageDataSources sources = Sources();
  const std::u16string topJson = BuildSiteListJson(topSites, sources);
  const std::u16string tabsJson = BuildGroupTabsJson(ReadTabModel(), sources);
  const std::u16string openedJson = BuildSiteListJson(opened, sources);
  RunPageScript(u"onTabGroupchanged", PageText(u"{\"group\":" + tw::Utf8ToUtf16(std::to_string(CurrentGroupIndex())) +
                                               u",\"tabs\":" + tabsJson + u",\"topSites\":" + topJson +
                                               u",\"openedTabs\":" + openedJson + u"}"));
  // Recording both lists keeps the next UpdatePageLists from sending them again. They are moved
  // only now because the JSON above was built from them.
  sentTopSites_ = std::move(topSites);
  sentOpenedTabs_ = std::move(opened);
}

void CabinetManager::FireTopSitesUpdate() {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (events && parameters)
    events->FireEvent(u"YzCabinetDataManager.TopSites.Update", u"", parameters.Get(), false, false, nullptr);
}

// Takes the host out of the user's top sites and the reading history before RebuildVisits, so that
// the visits are rebuilt from the reduced store. The blacklist entry must come before the two page
// updates, because both build their lists from store_.
void CabinetManager::RemoveSite(const std::u16string& host) {
  std::erase_if(store_.userTopSites, [&](const UserTopSite& site) { return site.host == host; });
  RemoveSiteFromReadingHistory(store_, host);
  RebuildVisits();
  FireTopSitesUpdate();
  AddToTopSitesBlacklist(store_, host);
  UpdateOpenedTopSitesData();
  UpdateOpenedTabsData();
}

// Queues work on the manager to run outside the current call. The task holds a handle instead of a
// plain pointer and does nothing if the manager is gone by then. False means there was no task
// service or the post failed.
bool CabinetManager::PostPageTask(LPCWSTR name, std::function<void(CabinetManager&)> work) {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return false;
  // Detach gives up the new task's reference and Adopt takes it over without adding one, so the
  // count stays balanced.
  auto task = ComPtr<YzITask>::Adopt(FunctionTask::Make([self = self_.Handle(), work = std::move(work)] {
    if (CabinetManager* manager = self.Get()) work(*manager);
  }).Detach());
  return task && SUCCEEDED(tasks->PostTask(task.Get(), name, 0));
}

// With two groups, the second private and current, the answer reads
// {"group":1,"private_browse":[false,true],"tabs":[...]}. The tabs are those of the current group
// only.
std::u16string CabinetManager::TabsDataJson() {
  const TabModelView view = ReadTabModel();
  return u"{\"group\":" + tw::Utf8ToUtf16(std::to_string(CurrentGroupIndex())) + u",\"private_browse\":[" +
         BuildPrivateFlagsList(view) + u"],\"tabs\":" + BuildGroupTabsJson(view, Sources()) + u"}";
}

bool CabinetManager::MayAnswerPage(YzIStringDictionary* parameters) {
  // Calls fired in the process itself name no page; a page's call names the page that made it,
  // and only the cabinet page may change the cabinet, its tabs and its settings.
  StringPtr uri;
  if (!parameters || FAILED(parameters->GetValue(u"uri", uri.Put())) || !uri) return true;
  auto directories = Directories();
  // Without the directory service a call that names a page is refused, since its address cannot be
  // compared.
  return directories && IsCorePage(directories.Get(), kCabinetPageKey, Parameter(parameters, u"uri"));
}

// Fails only when a needed service, the event or its parameters are missing. A call that is not
// for the cabinet, or that may not be answered, returns S_OK with no result added.
HRESULT CabinetManager::OnPrivateApi(YzIEvent* event) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  ComPtr<YzIStringDictionary> parameters;
  if (!events || !properties || !event || FAILED(event->GetParameters(parameters.Put())) || !parameters) return E_FAIL;
  const std::u16string name = Parameter(parameters.Get(), u"funcname");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test:
  // "Cabinet.drag" passes and "My.Cabinet.drag" does not.
  if (name.rfind(u"Cabinet.", 0) != 0 || !MayAnswerPage(parameters.Get())) return S_OK;
  const std::u16string answer = AnswerPageCall(name, parameters.Get(), event);
  if (!answer.empty()) event->AddResult(answer.c_str());
  return S_OK;
}

// The list answers are also stored as the last ones sent, so later updates compare against what
// the page was given. An empty answer means that no result is added to the event. Names not
// handled here go on to AnswerPageCommand.
std::u16string CabinetManager::AnswerPageCall(const std::u16string& name, YzIStringDictionary* parameters,
                                              YzIEvent* event) {
  const auto p = [parameters](LPCWSTR key) { return Parameter(parameters, key); };
  if (name == u"Cabinet.getI18N")
    return BuildI18nJson([](const std::u16string& text) { return std::u16string(TranslateText(text.c_str(), __FILE__, __LINE__)); });
  if (name == u"Cabinet.getTabsData") {
    // This request marks the page as ready: from here on RunPageScript delivers its calls, and the
    // check timer no longer reloads the page.
    pageReady_ = true;
    KeepDuePictures();
    if (activatePending_) {
      // Cleared before the toggle is posted, so another request for the tabs data does not post a
      // second one.
      activatePending_ = false;
      PostCabinetToggle(u"YzCabinetDataManager.Cabinet.getTabsData.WaitActiveCabinet");
    }
    return TabsDataJson();
  }
  if (name == u"Cabinet.getSectionsData") return sentSectionsJson_ = BuildSectionsJson(ReadTabModel(), Sources());
  if (name == u"Cabinet.getOpenedTopSites") {
    sentTopSites_ = OpenedTopSites();
    return BuildSiteListJson(sentTopSites_, Sources());
  }
  if (name == u"Cabinet.getOpenedTabs") {
    sentOpenedTabs_ = OpenedSites();
    return BuildSiteListJson(sentOpenedTabs_, Sources());
  }
  if (name == u"Cabinet.getArchive") {
    sentArchives_ = ArchivedSites();
    return BuildArchiveListJson(sentArchives_, store_, Sources());
  }
  if (name == u"Cabinet.closeArchive") {
    // The host is copied into the task because the parameters belong to the current call. The
    // removal itself runs from the task, not within the page's call.
    PostPageTask(u"YzCabinetDataManager.Cabinet.closeArchive", [host = p(u"p1")](CabinetManager& m) { m.RemoveSite(host); });
    return {};
  }
  if (name == u"Cabinet.setSiteTitle") {
    store_.hostInfo[p(u"p1")].title = p(u"p2");
    return {};
  }
  if (name == u"Cabinet.drag") {
    auto events = ServiceByName<YzIEventService>("EventService");
    if (active_ && events)
      events->FireEvent(u"Cabinet.DragAndDrop", u"", tab::MakeParameters({{u"drag-info", p(u"p1")}}).Get(), false, false,
                        nullptr);
    return {};
  }
  return AnswerPageCommand(name, parameters, event);
}

// Reacts once the private flag has been set, not before, so the model read here holds the new
// value. The message carries the flags of all groups read, not just the changed one.
void CabinetManager::OnGroupPropertyChanged(YzIEvent* event) {
  if (!active_ || tab::EventParameter(event, u"event") != u"SetProperty" ||
      tab::EventParameter(event, u"timing") != u"after" || tab::EventParameter(event, u"key") != u"private")
    return;
  RunPageScript(u"updateTabGroupData", PageText(u"{\"private_browse\":[" + BuildPrivateFlagsList(ReadTabModel()) + u"]}"));
}

// Works in two phases: before a removal it saves the picture while the tab still exists, and after
// a change it informs the page. The first phase does not depend on pageReady_.
void CabinetManager::OnGroupTabsChanged(YzIEvent* event) {
  // A tab about to close leaves its page's picture for the closed top sites.
  if (tab::EventParameter(event, u"timing") == u"before" && tab::EventParameter(event, u"event") == u"RemoveTab") {
    const std::u16string tabId = tab::EventParameter(event, u"tab-id");
    const auto due = std::find(picturesDue_.begin(), picturesDue_.end(), tabId);
    if (due != picturesDue_.end()) {
      // The id leaves the due list before the picture is kept, so a repeated event for the tab
      // finds nothing to do.
      picturesDue_.erase(due);
      KeepPagePicture(tabId);
    }
  }
  if (!pageReady_ || tab::EventParameter(event, u"timing") != u"after") return;
  const std::u16string change = tab::EventParameter(event, u"event");
  const std::u16string tabId = tab::EventParameter(event, u"tab-id");
  if (change == u"NewTab" || change == u"AddTab" || change == u"InsertTab") {
    SendTabData(u"addTabData", tabId);
    // The new tab is announced at once, while the costlier rebuilding of the lists is left to a
    // task.
    PostPageTask(u"YzCabinetDataManager.TabGroup.AddTab", [](CabinetManager& m) { m.UpdatePageLists(); });
  } else if (change == u"RemoveTab") {
    // For a removal both steps wait for the task, and the lists are brought up to date before the
    // page is told to drop the tab. The id is captured by value because the event may be gone by
    // then.
    PostPageTask(u"YzCabinetDataManager.TabGroup.RemoveTab", [tabId](CabinetManager& m) {
      m.UpdatePageLists();
      m.SendTabData(u"removeTabData", tabId);
    });
  }
}

// Only a finished change of the navigation lock is passed on, as that is what the "pin" member
// reports.
void CabinetManager::OnTabPropertyChanged(YzIEvent* event) {
  if (pageReady_ && tab::EventParameter(event, u"timing") == u"after" &&
      tab::EventParameter(event, u"event") == u"SetProperty" && tab::EventParameter(event, u"key") == u"status-navi-lock")
    SendTabData(u"updateTabData", tab::EventParameter(event, u"tab-id"));
}

// Schedules a single check. Readiness is tested when the task runs, not when it is posted, and the
// task does not schedule another check after a reload.
void CabinetManager::ScheduleCheckTimer() {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return;
  auto task = ComPtr<YzITask>::Adopt(FunctionTask::Make([self = self_.Handle()] {
    CabinetManager* manager = self.Get();
    // A page that never asked for its data is loaded again.
    if (!manager || manager->pageReady_) return;
    auto tabs = PluginByName<YzITabManager>("TabManager");
    ComPtr<YzITab> cabinetTab;
    if (!tabs || FAILED(tabs->GetCabinetTab(cabinetTab.Put())) || !cabinetTab) return;
    if (auto browser = tab::BrowserOf(cabinetTab.Get())) browser->ExecuteCommand(u"refresh", nullptr, nullptr);
  }).Detach());
  if (task) tasks->PostDelayedTask(task.Get(), u"YzCabinetDataManager.CheckTimer", 5000, false);
}

}  // namespace cabinet
