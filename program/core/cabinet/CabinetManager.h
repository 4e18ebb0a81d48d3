// The built-in plug-in "CabinetManager": the overview of the tab groups that the cabinet page
// shows over the main window. It owns the cabinet's store of read pages (CabinetStore) and the
// top sites drawn from it (CabinetTopSites) with the pages it records as read (CabinetReading),
// seeds a first run (CabinetSeeding), reads the store after start-up and writes it at
// shut-down, answers the other areas' questions (is the cabinet shown, is a tab or an address
// one of a frequently visited site) and registers the action "Cabinet", which asks the page to
// close while the cabinet is shown and asks for it otherwise. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CabinetPageData.h"
#include "CabinetReading.h"
#include "CabinetStore.h"
#include "CabinetTopSites.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/RefHolder.h"
#include "core_library/WeakSelf.h"
#include "core_library/YzICabinetManager.h"
#include "core_library/YzIPlugin.h"
#include "platform/com/object.h"

namespace cabinet {

class CabinetWindow;

inline constexpr char16_t kSiteMenuId[] = u"CabinetDataManager.SiteMenu";
inline constexpr char16_t kRecentArchivesMenuId[] = u"CabinetBarWidget.RecentArchives.Popup-menu";
inline constexpr char16_t kBookmarksMenuId[] = u"MenuBarWidget.Favorite.Popup-menu";

// Fires "XmlWidget.UpdateNow" (now) or "XmlWidget.Update" for the window's element.
HRESULT FireXmlWidgetUpdate(const std::u16string& target, const std::u16string& window, bool now);

class CabinetManager final : public tw::ComObject<CabinetManager, YzICabinetManager, YzIPlugin> {
 public:
  CabinetManager();

  STDMETHODIMP IsTopSiteTab(YzITab* tab) override;
  STDMETHODIMP GetTabHost(YzITab* tab, YzIString** host) override;
  STDMETHODIMP GetTabSiteTitle(YzITab* tab, YzIString** title) override;
  STDMETHODIMP IsCabinetActive() override;
  STDMETHODIMP IsFrequentPage(LPCWSTR uri) override;
  STDMETHODIMP GetGUID(YzIString** guid) override;
  STDMETHODIMP GetVersion(YzIString** version) override;

  // Reads the store (a first run is seeded by the caller of Seeded) and derives the top sites.
  void LoadStore();
  // Trims the reading history and its pictures and writes the store, unless it could not be
  // read at start: that file keeps what it held. Text that was no store is kept aside as
  // "<file>.bad" first.
  void SaveStore();

  CabinetCollections& Store() { return store_; }
  const HostVisitsMap& Visits() const { return hostVisits_; }
  void RebuildVisits() { hostVisits_ = BuildHostVisits(store_); }
  CabinetFileState FileState() const { return fileState_; }
  void SetActive(bool active) { active_ = active; }
  CabinetReading& Reading() { return reading_; }
  bool PageReady() const { return pageReady_; }
  void SetPageReady(bool ready) { pageReady_ = ready; }

  // The page's calls through the private page interface ("BrowserExternalAPI.ombrixPrivateAPI").
  HRESULT OnPrivateApi(YzIEvent* event);
  // Calls the page's function with a text already escaped for its single-quoted argument; only
  // once the page asked for its data.
  void RunPageScript(const std::u16string& function, const std::u16string& argument);
  // The page's lists made again, each given to the page only when it changed.
  void UpdateOpenedTopSitesData();
  void UpdateOpenedTabsData();
  void UpdateAchiveData();
  void UpdateSectionsData();
  void UpdatePageLists();
  // The current group changed: its tabs and both opened lists at once.
  void OnTabGroupChanged();
  void SendTabData(const std::u16string& function, const std::u16string& tabId);
  // Takes a site off the top sites for good: its registration, its visits and its name go, and
  // it joins the removed sites.
  void RemoveSite(const std::u16string& host);
  // Enters the cabinet when it is off and leaves it when it is on; a page that has not asked
  // for its data yet is loaded again, and the cabinet entered once it has.
  void ToggleCabinet();
  void PostCabinetToggle(LPCWSTR taskName);
  // "activeCabinet(...)" for the tab to show as the current one.
  std::u16string BuildActivateScript(const std::u16string& tabId);
  // Writes the tab's snapshot as the cabinet's start picture; false without one.
  bool SaveTabSnapshot(YzITab* tab);
  void RequestBlurImage();
  void SelectTabFromPage(const std::u16string& tabId);
  void CloseTabFromPage(const std::u16string& tabId);
  void SaveCheckStatus(const std::u16string& json);
  // Opens a page of a closed top site in a new tab: the one at `address`, else the site's own
  // page, else its first; into the group at `groupIndex` unless that is -1.
  void OpenArchivedSite(const std::u16string& host, std::u16string address, bool activate, int position, int groupIndex,
                        const std::u16string& thumbnail);
  // Makes an open site a top site of the user's at `position` (-1 for where it is).
  void AddTopSite(const std::u16string& host, int position);
  // The page's order of the current group's top sites (a JSON array of objects with "id").
  void SetTopSitesOrder(const std::u16string& json);
  void MoveTopSite(int from, int to);
  // Closes the site's open tabs that are not protected, asking when all are; the answer for the
  // page is added to the event.
  HRESULT CloseSiteTabs(const std::u16string& host, YzIEvent* event);
  void CloseOtherOpenedTabs();
  // The page's two check boxes as the settings now stand.
  void SendCheckStatus();
  // The listeners of the site menu's items.
  void SubscribeSiteMenu(const std::function<void(LPCWSTR, std::function<HRESULT(YzIEvent*)>)>& add);
  // The page's drop of a site on a group: its tabs move there, or a closed site opens there.
  void MoveToGroupFromPage(const std::u16string& json, int groupIndex);
  // Moves the tabs still open into the group; an empty page alone in it goes.
  void MoveSiteTabs(const std::vector<SiteTab>& tabs, int groupIndex);
  // Opens the popup menu at the page's point "p1", "p2" (96-DPI page units).
  void ShowCabinetMenu(YzIStringDictionary* parameters, const std::u16string& menuId);
  // The menu of the page's site "p3" at "p1", "p2": of a closed top site when "p4" is "true", of
  // the other open tabs when "p5" is.
  void OpenSiteMenu(YzIStringDictionary* parameters);
  // Fills the popups the cabinet owns as they are about to show.
  void OnShowMenu(YzIEvent* event);
  void OpenHelpPage();
  CabinetWindow* Window() const { return cabinetWindow_.get(); }
  bool ActivatePending() const { return activatePending_; }
  // The blank picture beside the page, for tabs and pages that have none.
  static std::u16string BlankImagePath(bool large);

 private:
  ~CabinetManager() override;
  void Subscribe();
  void RegisterCabinetAction();
  void RunCabinetAction();
  void OnTabSelectionChanged(const std::u16string& id, YzIEvent* event);
  void OnBrowserChanged(YzIEvent* event);
  std::u16string StorePath() const;
  void OnGroupPropertyChanged(YzIEvent* event);
  void OnGroupTabsChanged(YzIEvent* event);
  void OnTabPropertyChanged(YzIEvent* event);
  void ScheduleCheckTimer();
  void FireTopSitesUpdate();
  bool MayAnswerPage(YzIStringDictionary* parameters);
  std::u16string AnswerPageCall(const std::u16string& name, YzIStringDictionary* parameters, YzIEvent* event);
  std::u16string AnswerSiteCall(const std::u16string& name, YzIStringDictionary* parameters, YzIEvent* event);
  std::vector<std::u16string> VisibleTopSiteHosts() const;
  // The current group's id, or that of the group made current last.
  std::u16string CurrentGroupId(bool lastMadeCurrent) const;
  void PlaceInGroupOrder(const std::u16string& host, int position);
  std::u16string TabsDataJson();
  bool PostPageTask(LPCWSTR name, std::function<void(CabinetManager&)> work);
  TabModelView ReadTabModel() const;
  int CurrentGroupIndex() const;
  PageDataSources Sources() const;
  std::vector<HostVisits> TopSites() const;
  std::vector<SiteEntry> OpenedTopSites();
  std::vector<SiteEntry> OpenedSites();
  std::vector<ArchiveEntry> ArchivedSites();
  void RunScript(const std::u16string& code);
  void OnCabinetEvent();
  void OnThumbnailCreated(YzIEvent* event);
  // Writes the tab's page picture for the tiles, unless the tab is private.
  void KeepPagePicture(const std::u16string& tabId);
  void KeepDuePictures();
  void OnCabinetExit();
  void MarkPrivateBrowseItem();
  std::u16string AnswerPageCommand(const std::u16string& name, YzIStringDictionary* parameters, YzIEvent* event);
  std::u16string AnswerSnapshotCall(const std::u16string& name, const std::u16string& id);

  CabinetCollections store_;
  HostVisitsMap hostVisits_;
  CabinetFileState fileState_ = CabinetFileState::kFirstRun;
  CabinetReading reading_{store_, hostVisits_};
  bool active_ = false;
  bool pageReady_ = false;
  bool activatePending_ = false;
  std::optional<HWND> focusAtAsk_;  // where the keyboard was when an entrance began to wait for the page
  std::shared_ptr<CabinetWindow> cabinetWindow_;
  std::vector<std::u16string> picturesDue_;  // tabs drawn since their picture was taken
  bool actionRegistered_ = false;
  // What the page was last given, so that an update carries only a change.
  std::vector<SiteEntry> sentTopSites_;
  std::vector<SiteEntry> sentOpenedTabs_;
  std::vector<ArchiveEntry> sentArchives_;
  std::u16string sentSectionsJson_;
  ComPtr<EventSubscriptions> subscriptions_;
  WeakSelf<CabinetManager> self_{this};
};

}  // namespace cabinet

IUnknown* CreateCabinetManager();
