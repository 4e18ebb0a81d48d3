/*
 * Keeps the cabinet's store in memory between the client's start and its end, and answers
 * questions about sites and pages from it. "Client.Initialized" loads the store and derives the
 * visits per host from it; "Client.Finalize" records what is still due and then saves. How the
 * file was found at loading decides whether the store is seeded and whether saving may replace the
 * file. Tab and browser events schedule reads and refresh the page's lists. The visits are a
 * derived copy, so a change to the store shows in the frequency answers only after they are
 * rebuilt.
 */
#include "CabinetManager.h"

#include <algorithm>

#include "BrowserSupport.h"
#include "CabinetSeeding.h"
#include "CabinetThumbnails.h"
#include "CabinetWindow.h"
#include "TabModelSupport.h"
#include "core_library/CallableAdapters.h"
#include "core_library/CorePages.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/UrlHelpers.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIAction.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIHistoryManager.h"
#include "core_library/YzITabModel.h"
#include "platform/kernel/file.h"

namespace cabinet {
namespace {

constexpr char16_t kCabinetAction[] = u"Cabinet";
constexpr char16_t kStoreKey[] = u"file.cabinet.json";

// Writes through `out` without a test, so callers check the pointer first.
HRESULT NewText(const std::u16string& text, YzIString** out) {
  *out = YziString::FromChars(text.c_str());
  return *out ? S_OK : E_OUTOFMEMORY;
}

// The core's own pages, which are never read as pages of a site.
bool IsCorePageAddress(const std::u16string& address) {
  // Without the directory service no address is taken for a core page.
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  return directories && (IsCorePage(directories.Get(), kSiteUpdatesPageKey, address) ||
                         IsCorePage(directories.Get(), kCabinetPageKey, address));
}

// The addresses a first run never seeds from bookmarks, separated by blanks.
std::vector<std::u16string> SeedExcludedAddresses() {
  std::vector<std::u16string> addresses;
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return addresses;
  const std::u16string text = ReadSettingText(properties.Get(), u"client.Cabinet-SeedExcludedUris");
  std::size_t at = 0;
  while (at < text.size()) {
    // At the last address the search finds no blank, and the end is clamped to the length of the
    // text. For "a  b" the pieces are "a", an empty one that is skipped, and "b"; the position
    // then becomes 5, past the length of 4, and the loop ends.
    const std::size_t end = std::min(text.find(u' ', at), text.size());
    if (end > at) addresses.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return addresses;
}

std::vector<HistoryVisit> HistoryVisits() {
  std::vector<HistoryVisit> visits;
  auto history = PluginByName<YzIHistoryManager>("HistoryManager");
  ComPtr<YzIArray> entries;
  if (!history || FAILED(history->GetEntries(entries.Put())) || !entries) return visits;
  // An entry that is no dictionary is left out, while one with an unreadable count stays in the
  // list with a count of 0.
  VisitArray(entries.Get(), [&](IUnknown* value) {
    auto entry = UnknownPtr(value).As<YzIStringDictionary>();
    if (!entry) return;
    bool ok = false;
    const unsigned count = tab::ParseUnsigned32(chromium_browser::DictText(entry.Get(), u"count"), &ok);
    visits.push_back(HistoryVisit{chromium_browser::DictText(entry.Get(), u"uri"), chromium_browser::DictText(entry.Get(), u"name"), ok ? count : 0});
  });
  return visits;
}

// Hosts match only as a whole and with the same case.
bool Listed(const std::vector<std::u16string>& hosts, const std::u16string& host) {
  return std::find(hosts.begin(), hosts.end(), host) != hosts.end();
}

}  // namespace

CabinetManager::CabinetManager() : subscriptions_(EventSubscriptions::Make()) {
  if (subscriptions_) Subscribe();
  RegisterCabinetAction();
}

CabinetManager::~CabinetManager() {
  // The listeners capture a bare pointer to this object, so none may be left once it is gone.
  if (subscriptions_) subscriptions_->RemoveAll();
  // The action's body refers to this object: it must not be found once the object is gone.
  if (actionRegistered_)
    if (auto actions = PluginByName<YzIActionManager>("ActionManager")) actions->UnregisterAction(kCabinetAction);
}

void CabinetManager::Subscribe() {
  using Handler = std::function<void(const std::u16string& id, YzIEvent* event)>;
  // One listener serves all names of a call; the handler is given the event's id to tell them
  // apart, or an empty text when the id is null. Failures inside a handler are not passed to the
  // sender.
  auto add = [this](std::initializer_list<LPCWSTR> names, Handler handler) {
    auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([handler](LPCWSTR id, YzIEvent* event) {
      handler(id ? std::u16string(id) : std::u16string(), event);
      return S_OK;
    }));
    for (LPCWSTR name : names) subscriptions_->Add(name, listener.Get(), 0);
  };
  add({u"Client.Initialized"}, [this](const std::u16string&, YzIEvent*) {
    LoadStore();
    ScheduleCheckTimer();
  });
  add({u"Client.Finalize"}, [this](const std::u16string&, YzIEvent*) {
    // Both calls come before SaveStore so that whatever they still add to the store reaches the
    // file.
    reading_.RecordDueRead();
    KeepDuePictures();
    SaveStore();
  });
  // "TabGroup.Changed" is subscribed three times, here and twice below, with a handler of its own
  // for each concern.
  add({u"TabGroup.Changed", u"TabManager.Changed"}, [this](const std::u16string& id, YzIEvent* event) {
    OnTabSelectionChanged(id, event);
  });
  add({u"TabGroup.Changed"}, [this](const std::u16string&, YzIEvent* event) { OnGroupPropertyChanged(event); });
  add({u"Browser.Changed"}, [this](const std::u16string&, YzIEvent* event) { OnBrowserChanged(event); });
  add({u"BrowserExternalAPI.ombrixPrivateAPI"}, [this](const std::u16string&, YzIEvent* event) { OnPrivateApi(event); });
  add({u"TabGroup.Changed"}, [this](const std::u16string&, YzIEvent* event) { OnGroupTabsChanged(event); });
  add({u"Tab.Changed"}, [this](const std::u16string&, YzIEvent* event) { OnTabPropertyChanged(event); });
  add({u"ChromiumEngine.ThumbnailCreated"}, [this](const std::u16string&, YzIEvent* event) { OnThumbnailCreated(event); });
  add({u"YzCabinetDataManager.Cabinet"}, [this](const std::u16string&, YzIEvent*) { OnCabinetEvent(); });
  // A bookmark opened over the cabinet is to be seen.
  add({u"BookmarkBar.OpenAll", u"BookmarkBar.OpenLink"}, [this](const std::u16string&, YzIEvent*) {
    // Toggling would enter the cabinet if it were off, hence the test.
    if (active_) ToggleCabinet();
  });
  add({u"YzCabinetDataManager.Cabinet.Exit"}, [this](const std::u16string&, YzIEvent*) { OnCabinetExit(); });
  add({u"XmlWidgetPopup.ShowMenu"}, [this](const std::u16string&, YzIEvent* event) { OnShowMenu(event); });
  add({u"Client.Widget.UpdateWidgetVisibleProp"}, [this](const std::u16string&, YzIEvent*) { SendCheckStatus(); });
  // Unlike the listeners above, these return the handler's own result to the sender of the event.
  SubscribeSiteMenu([this](LPCWSTR name, std::function<HRESULT(YzIEvent*)> handler) {
    auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([handler](LPCWSTR, YzIEvent* event) {
      // An item fired without its argument object does nothing.
      ComPtr<YzIStringDictionary> parameters;
      if (!event || FAILED(event->GetParameters(parameters.Put())) || !parameters) return E_FAIL;
      return handler(event);
    }));
    subscriptions_->Add(name, listener.Get(), 0);
  });
}

void CabinetManager::OnTabSelectionChanged(const std::u16string& id, YzIEvent* event) {
  if (tab::EventParameter(event, u"timing") != u"after") return;
  const std::u16string change = tab::EventParameter(event, u"event");
  // Each change counts only from the event that belongs to it. A group switch both schedules a
  // read, since another tab is now in front, and has the page's lists renewed below.
  if ((id == u"TabGroup.Changed" && change == u"SetActiveTab") ||
      (id == u"TabManager.Changed" && change == u"SetCurrentGroup"))
    reading_.ScheduleRead();
  if (change == u"SetCurrentGroup") OnTabGroupChanged();
}

void CabinetManager::OnBrowserChanged(YzIEvent* event) {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> active;
  ComPtr<YzIBrowser> activeBrowser;
  // Everything below needs an active tab with a browser; without one the event is dropped.
  if (!tabs || FAILED(tabs->GetActiveTab(active.Put())) || !active || FAILED(active->GetBrowser(activeBrowser.Put())) ||
      !activeBrowser)
    return;
  ComPtr<YzITab> cabinetTab;
  std::u16string cabinetBrowser;
  if (SUCCEEDED(tabs->GetCabinetTab(cabinetTab.Put())) && cabinetTab)
    cabinetBrowser = tab::IdOf(tab::BrowserOf(cabinetTab.Get()).Get());
  const std::u16string change = tab::EventParameter(event, u"event");
  const std::u16string browser = tab::EventParameter(event, u"browser-id");
  // Handled first and left at once, so that the cabinet's own page is neither recorded as read nor
  // a cause for new lists. The test for an empty id keeps an event without "browser-id" from
  // matching when there is no cabinet tab.
  if (!cabinetBrowser.empty() && browser == cabinetBrowser) {
    if (change == u"Reload") pageReady_ = false;  // the page asks for its data again
    return;
  }
  // Only the browser of the active tab leads to reads; a page that finishes loading in a
  // background tab just renews the lists below.
  if (browser == tab::IdOf(activeBrowser.Get())) {
    if (change == u"UserNavigate") {
      reading_.OnUserNavigate();
      return;
    }
    if (change == u"OnLoadCompletedMainFrame")
      reading_.ScheduleReadOf(tab::EventParameter(event, u"uri"), tab::EventParameter(event, u"title"));
  }
  if (change == u"OnLoadCompletedMainFrame") UpdatePageLists();
}

void CabinetManager::RegisterCabinetAction() {
  auto actions = PluginByName<YzIActionManager>("ActionManager");
  if (!actions) return;
  // The action holds a weak handle, so running it after the manager has gone does nothing.
  auto action = ComPtr<YzIAction>::Adopt(MakeAction([self = self_.Handle()](YzIStringDictionary*) {
    if (CabinetManager* manager = self.Get()) manager->RunCabinetAction();
  }));
  // Set only when the registration succeeded, so that the destructor does not unregister an action
  // this object never registered.
  actionRegistered_ = action && SUCCEEDED(actions->RegisterAction(1, kCabinetAction, action.Get(), nullptr));
}

void CabinetManager::RunCabinetAction() {
  // Neither branch changes `active_` itself: leaving waits for the page's answer, and entering
  // goes through an event.
  if (active_) {
    // The page answers with its own call to leave the cabinet.
    RunScript(u"doneCabinet()");
    return;
  }
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  // This object listens to the same event, so the action enters the cabinet by the same way as any
  // other sender of it.
  if (events && parameters)
    events->FireEvent(u"YzCabinetDataManager.Cabinet", u"", parameters.Get(), false, false, nullptr);
}

// An empty path means that there is no place for the store; loading and saving then do nothing.
std::u16string CabinetManager::StorePath() const {
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  return directories ? DirectoryPath(directories.Get(), kStoreKey) : std::u16string();
}

void CabinetManager::LoadStore() {
  const std::u16string path = StorePath();
  if (path.empty()) return;
  fileState_ = LoadCabinetFile(path, store_);
  // Only a first run is seeded. A file that exists but could not be read must not be taken for
  // one.
  if (fileState_ == CabinetFileState::kFirstRun)
    SeedFirstRun(store_, SeedExcludedAddresses(), HistoryVisits(), CabinetTimeNow(), &IsCorePageAddress);
  // Comes last, so that the derived visits include the seeded ones.
  RebuildVisits();
}

void CabinetManager::SaveStore() {
  const std::u16string path = StorePath();
  if (path.empty() || fileState_ == CabinetFileState::kUnreadable) return;
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  // Trims the store in memory, not just the text being written, so the entries removed are gone
  // for the rest of the run as well.
  PruneReadingHistoryAndThumbnails(store_, directories ? DirectoryPath(directories.Get(), u"user.setting.client") : u"",
                                   CabinetTimeNow());
  if (fileState_ == CabinetFileState::kNotAnObject) {
    // Kept once, before the store's own text replaces it.
    const std::u16string aside = path + u".bad";
    // MoveFileW does not replace an existing file, so an older ".bad" has to go first.
    DeleteFileW(aside.c_str());
    MoveFileW(path.c_str(), aside.c_str());
    // From here on the file is the store's own; without this, a second save would move the good
    // file aside as well.
    fileState_ = CabinetFileState::kLoaded;
  }
  SaveCabinetFile(path, store_);
}

STDMETHODIMP CabinetManager::IsTopSiteTab(YzITab* tab) {
  if (!tab) return E_INVALIDARG;
  const std::u16string host = SiteHostOf(tab::TabText(tab, u"uri"));
  // The removed sites are tested first and so win over both the user's own top sites and the visit
  // score.
  if (host.empty() || Listed(store_.topSitesBlacklist, host)) return S_FALSE;
  // A site the user registered counts without any visits; other sites need a score of at least
  // kFrequentScore.
  if (std::any_of(store_.userTopSites.begin(), store_.userTopSites.end(),
                  [&](const UserTopSite& site) { return site.host == host; }))
    return S_OK;
  const auto site = hostVisits_.find(host);
  return site != hostVisits_.end() && site->second.score >= kFrequentScore ? S_OK : S_FALSE;
}

STDMETHODIMP CabinetManager::GetTabHost(YzITab* tab, YzIString** host) {
  if (!tab) return E_INVALIDARG;
  if (!host) return E_POINTER;
  *host = nullptr;
  const std::u16string text = SiteHostOf(tab::TabText(tab, u"uri"));
  // An address without a host is a failure here, with the output left null, while GetTabSiteTitle
  // answers an unknown site with an empty text and S_OK.
  if (text.empty()) return E_FAIL;
  return NewText(text, host);
}

STDMETHODIMP CabinetManager::GetTabSiteTitle(YzITab* tab, YzIString** title) {
  if (!tab) return E_INVALIDARG;
  if (!title) return E_POINTER;
  const auto info = store_.hostInfo.find(SiteHostOf(tab::TabText(tab, u"uri")));
  return NewText(info != store_.hostInfo.end() ? info->second.title : std::u16string(), title);
}

STDMETHODIMP CabinetManager::IsCabinetActive() { return active_ ? S_OK : S_FALSE; }

STDMETHODIMP CabinetManager::IsFrequentPage(LPCWSTR uri) {
  if (!uri) return E_INVALIDARG;
  std::u16string address(uri);
  if (address.find(u"://") == std::u16string::npos) address = u"http://" + address;
  const auto site = hostVisits_.find(SiteHostOf(address));
  // The site and the page must each reach kFrequentScore; a rarely read page of a frequent site
  // gives S_FALSE.
  if (site == hostVisits_.end() || site->second.score < kFrequentScore) return S_FALSE;
  const auto page = site->second.pages.find(address);
  return page != site->second.pages.end() && page->second.score >= kFrequentScore ? S_OK : S_FALSE;
}

STDMETHODIMP CabinetManager::GetGUID(YzIString** guid) {
  if (!guid) return E_POINTER;
  return NewText(u"{B788821B-5E99-4EA0-9FDF-5E3D55230BC4}", guid);
}

STDMETHODIMP CabinetManager::GetVersion(YzIString** version) {
  if (!version) return E_POINTER;
  return NewText(u"3.0.0", version);
}

}  // namespace cabinet

IUnknown* CreateCabinetManager() {
  // The class has two interface bases, so the cast names the one whose IUnknown is returned. The
  // caller receives the object's reference.
  return static_cast<YzICabinetManager*>(cabinet::CabinetManager::Make().Detach());
}
