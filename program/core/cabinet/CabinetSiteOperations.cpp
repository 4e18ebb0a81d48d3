// What the cabinet page asks of the sites it shows: a closed top site opened again, an open site
// made a top site, the order of the top sites, and the closing of a site's tabs.
#include <algorithm>

#include "BrowserSupport.h"
#include "CabinetManager.h"
#include "CabinetPageArguments.h"
#include "TabModelSupport.h"
#include "core_library/MessageBoxes.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueConversions.h"
#include "core_library/ValueFunctions.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzITabModel.h"

namespace cabinet {
namespace {

template <typename Entry>
const Entry* FindHost(const std::vector<Entry>& entries, const std::u16string& host) {
  const auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.host == host; });
  return it == entries.end() ? nullptr : &*it;
}

std::u16string Translated(const char16_t* text, int line) {
  return TranslateText(text, "CabinetDataManager", line);
}

void CloseTabQueued(YzIEventService* events, const std::u16string& tabId) {
  events->FireEvent(u"TabBar.CloseTab", u"", tab::MakeParameters({{u"tab-id", tabId}}).Get(), false, false, nullptr);
}

}  // namespace

std::vector<std::u16string> CabinetManager::VisibleTopSiteHosts() const {
  std::vector<std::u16string> hosts;
  for (const SiteEntry& entry : sentTopSites_) hosts.push_back(entry.host);
  return hosts;
}

std::u16string CabinetManager::CurrentGroupId(bool lastMadeCurrent) const {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabGroup> group;
  if (!tabs) return {};
  const HRESULT hr = lastMadeCurrent ? tabs->GetActiveGroup(group.Put()) : tabs->GetCurrentGroupOrFirst(group.Put());
  return SUCCEEDED(hr) && group ? tab::IdOf(group.Get()) : std::u16string();
}

void CabinetManager::PlaceInGroupOrder(const std::u16string& host, int position) {
  if (position == -1) return;
  const auto order = store_.topSitesOrder.find(CurrentGroupId(true));
  if (order != store_.topSitesOrder.end() && position < int(order->second.size()))
    MoveHostInTopSitesOrder(order->second, position, host, VisibleTopSiteHosts());
}

void CabinetManager::OpenArchivedSite(const std::u16string& host, std::u16string address, bool activate, int position,
                                      int groupIndex, const std::u16string& thumbnail) {
  const std::vector<ArchiveEntry> archives = sentArchives_;
  const ArchiveEntry* entry = FindHost(archives, host);
  const auto info = store_.hostInfo.find(host);
  if (address.empty() && info != store_.hostInfo.end() && !info->second.representativeUrl.empty())
    address = info->second.representativeUrl;
  if (activate && active_) ToggleCabinet();
  if (!entry || entry->items.empty()) return;
  const auto item = std::find_if(entry->items.begin(), entry->items.end(), [&](const ArchiveItem& i) { return i.url == address; });
  const ArchiveItem& page = item != entry->items.end() ? *item : entry->items.front();
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  if (!tabs || FAILED(tabs->GetTabController(controller.Put())) || !controller) return;
  PlaceInGroupOrder(host, position);
  auto options = tab::MakeParameters({{u"new", u"true"},
                                      {u"reuseblank", u"false"},
                                      {u"activate", activate ? u"true" : u"false"},
                                      {u"nobrowser", u"false"},
                                      {u"use-reserve", u"false"},
                                      {u"title", page.title},
                                      {u"init-cabinet-thumbnail", thumbnail}});
  ComPtr<YzITab> opened;
  if (FAILED(controller->OpenUri(page.url.c_str(), nullptr, options.Get(), opened.Put())) || !opened) return;
  if (groupIndex == -1) {
    controller->EnsureBrowserExists(opened.Get());
  } else {
    ComPtr<YzITabGroup> group;
    if (SUCCEEDED(tabs->GetGroup(groupIndex, group.Put())) && group) group->AddTab(opened.Get());
  }
  // The tab shows the page's title before the page has loaded.
  if (auto browser = tab::BrowserOf(opened.Get())) tab::SetBrowserText(browser.Get(), u"title", page.title);
  UpdateOpenedTopSitesData();
  UpdateAchiveData();
}

void CabinetManager::AddTopSite(const std::u16string& host, int position) {
  if (const SiteEntry* entry = FindHost(sentOpenedTabs_, host); entry && !entry->tabs.empty()) {
    store_.userTopSites.push_back(UserTopSite{host, entry->tabs.front().url, entry->name});
    FireTopSitesUpdate();
  }
  PlaceInGroupOrder(host, position);
  const auto listed = std::find(store_.topSitesBlacklist.begin(), store_.topSitesBlacklist.end(), host);
  if (listed != store_.topSitesBlacklist.end()) store_.topSitesBlacklist.erase(listed);
  UpdateOpenedTopSitesData();
  UpdateOpenedTabsData();
}

void CabinetManager::SetTopSitesOrder(const std::u16string& json) {
  const std::u16string group = CurrentGroupId(false);
  std::optional<std::vector<std::u16string>> hosts = ReadTopSitesOrder(json);
  // A text that is no array keeps the order the user had.
  if (group.empty() || !hosts) return;
  store_.topSitesOrder[group] = std::move(*hosts);
}

void CabinetManager::MoveTopSite(int from, int to) {
  const std::u16string group = CurrentGroupId(false);
  std::vector<std::u16string> order;
  if (const auto it = store_.topSitesOrder.find(group); it != store_.topSitesOrder.end()) order = it->second;
  MoveTopSiteInOrder(order, from, to, VisibleTopSiteHosts());
  store_.topSitesOrder[group] = std::move(order);
}

HRESULT CabinetManager::CloseSiteTabs(const std::u16string& host, YzIEvent* event) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  auto tabs = PluginByName<YzITabManager>("TabManager");
  auto events = ServiceByName<YzIEventService>("EventService");
  ComPtr<YzITabController> controller;
  if (!properties || !tabs || !events || FAILED(tabs->GetTabController(controller.Put())) || !controller) return E_FAIL;
  const SiteEntry* site = FindHost(sentOpenedTabs_, host);
  if (!site) site = FindHost(sentTopSites_, host);
  if (!site) return E_FAIL;
  const std::vector<SiteTab> siteTabs = site->tabs;
  struct Found {
    ComPtr<YzITab> tab;
    std::u16string id;
    bool locked = false;
  };
  std::vector<Found> found;
  bool lockedSeen = false, openFound = false;
  for (const SiteTab& siteTab : siteTabs) {
    ComPtr<YzITab> tab;
    const bool exists = SUCCEEDED(tabs->FindTab(siteTab.tabId.c_str(), tab.Put())) && tab;
    const bool locked = exists && controller->IsNavigationLocked(tab.Get()) == S_OK;
    if (!openFound) {
      if (locked) lockedSeen = true;
      else openFound = true;
    }
    if (exists) found.push_back(Found{tab, siteTab.tabId, locked});
  }
  if (openFound) {
    for (const Found& f : found)
      if (!f.locked) CloseTabQueued(events.Get(), f.id);
    event->AddResult(lockedSeen ? u"{\"cancel\":true}" : u"{\"cancel\":false}");
    return S_OK;
  }
  properties->SetValue(u"app.msgbox.change", u"true");
  properties->SetValue(u"app.msgbox.yes", Translated(u"保護を解除", 1305).c_str());
  properties->SetValue(u"app.msgbox.no", Translated(u"タブを閉じる", 1306).c_str());
  properties->SetValue(u"app.msgbox.cancel", Translated(u"キャンセル", 1307).c_str());
  const int answer = ShowMessageBox(Translated(u"保護された複数のタブを閉じようとしています。", 1309).c_str(), MB_YESNOCANCEL, 0,
                                    u"Tarnwick 6", 0, nullptr);
  if (answer == IDYES || answer == IDNO) {
    for (const Found& f : found) {
      controller->SetNavigationLock(f.tab.Get(), 1);
      if (answer == IDNO) CloseTabQueued(events.Get(), f.id);
    }
  }
  if (answer == IDYES || answer == IDCANCEL) event->AddResult(u"{\"cancel\":true}");
  if (answer == IDNO) event->AddResult(u"{\"cancel\":false}");
  return S_OK;
}

void CabinetManager::CloseOtherOpenedTabs() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  if (!properties || !tabs || FAILED(tabs->GetTabController(controller.Put())) || !controller) return;
  properties->SetValue(u"app.msgbox.change", u"true");
  properties->SetValue(u"app.msgbox.ok", TranslateText(u"すべて閉じる", __FILE__, __LINE__));
  properties->SetValue(u"app.msgbox.cancel", TranslateText(u"キャンセル", __FILE__, __LINE__));
  const int answer = ShowMessageBox(TranslateText(u"お気にタブ以外のタブをすべて閉じますか？", __FILE__, __LINE__),
                                    MB_OKCANCEL, 0, ExpandAppPlaceholders(u"{appdisp}").GetString(), 0, nullptr);
  if (answer != IDOK) return;
  // The page closes each tab through its own call, so that it can take the tile away.
  for (const SiteEntry& entry : std::vector<SiteEntry>(sentOpenedTabs_))
    for (const SiteTab& siteTab : entry.tabs) {
      ComPtr<YzITab> tab;
      if (SUCCEEDED(tabs->FindTab(siteTab.tabId.c_str(), tab.Put())) && tab && controller->IsNavigationLocked(tab.Get()) != S_OK)
        RunScript(u"eraseTab('" + WithoutBraces(siteTab.tabId) + u"')");
    }
}

void CabinetManager::MoveToGroupFromPage(const std::u16string& json, int groupIndex) {
  const SiteMove move = ReadSiteMove(json);
  const std::u16string source = move.source, id = move.id;
  // The moves are queued under the name the page's opening of a closed site has.
  if (source == u"topSites" || source == u"opentabs") {
    const SiteEntry* entry = FindHost(source == u"topSites" ? sentTopSites_ : sentOpenedTabs_, id);
    if (entry)
      PostPageTask(u"YzCabinetDataManager.Cabinet.openArchive",
                   [tabs = entry->tabs, groupIndex](CabinetManager& m) { m.MoveSiteTabs(tabs, groupIndex); });
  } else if (source == u"archives" && FindHost(sentArchives_, id)) {
    PostPageTask(u"YzCabinetDataManager.Cabinet.openArchive",
                 [id, groupIndex](CabinetManager& m) { m.OpenArchivedSite(id, u"", false, -1, groupIndex, u""); });
  }
}

void CabinetManager::MoveSiteTabs(const std::vector<SiteTab>& siteTabs, int groupIndex) {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabGroup> group;
  if (!tabs || FAILED(tabs->GetGroup(groupIndex, group.Put())) || !group) return;
  ComPtr<YzITab> blank;
  for (const SiteTab& siteTab : siteTabs) {
    ComPtr<YzITab> tab;
    if (FAILED(tabs->FindTab(siteTab.tabId.c_str(), tab.Put())) || !tab) continue;  // closed since
    INT count = 0;
    ComPtr<YzITab> only;
    // A group holding nothing but an empty page gives it up to the tabs moved in. A group's new
    // tab that never loaded a page has no address at all, and is as empty.
    if (!blank && SUCCEEDED(group->GetTabCount(&count)) && count == 1 && SUCCEEDED(group->GetTab(0, only.Put())) && only) {
      const std::u16string uri = tab::TabText(only.Get(), u"uri");
      if (uri.empty() || uri == u"about:blank") blank = only;
    }
    group->AddTab(tab.Get());
  }
  if (!blank) return;
  group->RemoveTab(blank.Get());
  tabs->DeleteTab(blank.Get());
}

void CabinetManager::SubscribeSiteMenu(const std::function<void(LPCWSTR, std::function<HRESULT(YzIEvent*)>)>& add) {
  // The site menu's items; their argument objects arrive as the event's parameters.
  const auto text = [](YzIEvent* event, LPCWSTR key) { return tab::EventParameter(event, key); };
  const auto isArchive = [text](YzIEvent* event) { return text(event, u"is-archive") == u"true"; };
  add(u"CabinetDataManager.SiteMenu.Open", [this, text, isArchive](YzIEvent* event) {
    if (isArchive(event))
      OpenArchivedSite(text(event, u"host"), text(event, u"url"), true, -1, -1, u"");
    else
      SelectTabFromPage(text(event, u"id"));
    return S_OK;
  });
  add(u"CabinetDataManager.SiteMenu.SelectRepresentative", [this, text, isArchive](YzIEvent* event) {
    store_.hostInfo[text(event, u"host")].representativeUrl = text(event, u"url");
    if (isArchive(event))
      UpdateAchiveData();
    else
      UpdateOpenedTopSitesData();
    return S_OK;
  });
  add(u"CabinetDataManager.SiteMenu.RemoveFromTopSites", [this, text](YzIEvent* event) {
    RemoveSite(text(event, u"host"));
    UpdateAchiveData();
    return S_OK;
  });
  add(u"CabinetDataManager.SiteMenu.CloseSite", [this, text](YzIEvent* event) {
    const std::u16string id = text(event, u"tab-id");
    auto tabs = PluginByName<YzITabManager>("TabManager");
    ComPtr<YzITab> tab;
    if (!id.empty() && tabs && SUCCEEDED(tabs->FindTab(id.c_str(), tab.Put())) && tab)
      RunScript(u"eraseTab('" + WithoutBraces(id) + u"')");
    return S_OK;
  });
  add(u"CabinetDataManager.SiteMenu.CloseSiteAll", [this, text](YzIEvent* event) {
    return CloseSiteTabs(text(event, u"host"), event);
  });
  add(u"CabinetDataManager.SiteMenu.StartRenameSite", [this, text](YzIEvent* event) {
    RunPageScript(u"startRenameSite", PageText(u"{\"host\":\"" + PageText(text(event, u"host")) + u"\"}"));
    return S_OK;
  });
}

void CabinetManager::SendCheckStatus() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  const auto flag = [&](const char16_t* key) {
    return std::u16string(properties && ReadSettingFlag(properties.Get(), key, false) ? u"true" : u"false");
  };
  RunPageScript(u"updateCheckStatus", PageText(u"{\"show-bar\":" + flag(u"client.Window-ShowCabinetBarWidget") +
                                                u",\"startup-cabinet\":" + flag(u"client.Cabinet-StartupScreen") + u"}"));
}

std::u16string CabinetManager::AnswerSiteCall(const std::u16string& name, YzIStringDictionary* parameters, YzIEvent* event) {
  const auto p = [parameters](LPCWSTR key) { return chromium_browser::DictText(parameters, key); };
  const auto integer = [&](LPCWSTR key, int fallback) {
    const std::u16string text = p(key);
    return text.empty() ? fallback : int(tab::ParseDecimal(text));
  };
  if (name == u"Cabinet.openArchive") {
    PostPageTask(u"YzCabinetDataManager.Cabinet.openArchive",
                 [host = p(u"p1"), activate = p(u"p2") == u"true", position = integer(u"p3", -1),
                  thumbnail = p(u"p4")](CabinetManager& m) { m.OpenArchivedSite(host, u"", activate, position, -1, thumbnail); });
  } else if (name == u"Cabinet.regsterTopSites") {
    PostPageTask(u"YzCabinetDataManager.Cabinet.regsterTopSites",
                 [host = p(u"p1"), position = integer(u"p2", -1)](CabinetManager& m) { m.AddTopSite(host, position); });
  } else if (name == u"Cabinet.closeSiteTabs") {
    CloseSiteTabs(p(u"p1"), event);
  } else if (name == u"Cabinet.setOpenedTopSitesData") {
    SetTopSitesOrder(p(u"p1"));
  } else if (name == u"Cabinet.dndOpendTopSItes") {
    MoveTopSite(integer(u"p1", 0), integer(u"p2", 0));
  } else if (name == u"Cabinet.changeGroupOfTabs") {
    MoveToGroupFromPage(p(u"p1"), integer(u"p2", 0));
  } else if (name == u"Cabinet.closeOpenedTabs") {
    PostPageTask(u"YzCabinetDataManager.Cabinet.closeOpenedTabs", [](CabinetManager& m) { m.CloseOtherOpenedTabs(); });
  }
  return {};
}

}  // namespace cabinet
