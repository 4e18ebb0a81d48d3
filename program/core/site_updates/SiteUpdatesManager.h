// The built-in plug-in "SiteUpdatesManager", behind the site-updates page: it learns the sites
// the user reads from completed page loads, keeps their articles and the social posts in the
// model and its file ("siteupdats.json"), hands the slow work (feed discovery and download,
// page analysis, social timelines) to the NewsScoutHelper plug-in and takes its results back as
// events, and answers the page's calls. No window and no thread of its own: everything runs on
// the UI thread from events and named tasks. Owns the model, the page's composition and its
// event subscriptions.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "SiteUpdatesComposition.h"
#include "SiteUpdatesStore.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/RefHolder.h"
#include "core_library/WeakSelf.h"
#include "core_library/YzINewsScoutHelper.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzITaskService.h"
#include "platform/com/object.h"

namespace site_updates {

inline constexpr char16_t kUpdateCheckTask[] = u"YzSiteUpdatesManager.UpdateCheck";
inline constexpr char16_t kSaveIntervalTask[] = u"YzSiteUpdatesManager.SaveInterval";
inline constexpr char16_t kAnalyzeUrlIntervalTask[] = u"YzSiteUpdatesManager.AnalyzeUrlInterval";
inline constexpr char16_t kFaviconLinkTask[] = u"YzSiteUpdatesManager.FaviconLink";
inline constexpr UINT kAnalysesPerPeriod = 20;
inline constexpr std::size_t kAnalyzedListLimit = 12;

// The address of a page's icon: the page's "/favicon.ico" for none, else the icon's address
// against the page's. Empty when the page's address does not split.
std::u16string ResolveRelativeUrl(const std::u16string& page, const std::u16string& icon);
// The processors the UI thread keeps to: on a machine of four or more, those the process and
// the machine allow but processor 0, which takes most of the machine's interrupts; 0 (leave the
// thread as it is) on a smaller machine or when nothing else is left.
DWORD_PTR UiThreadProcessors(DWORD machineProcessors, DWORD_PTR processMask, DWORD_PTR systemMask);

class SiteUpdatesManager final : public tw::ComObject<SiteUpdatesManager, YzIPlugin> {
 public:
  SiteUpdatesManager();

  STDMETHODIMP GetGUID(YzIString** guid) override;
  STDMETHODIMP GetVersion(YzIString** version) override;

  SiteUpdatesModel& Model() { return model_; }
  std::vector<PageItem>& PageItems() { return pageItems_; }
  bool Started() const { return started_; }
  bool Loaded() const { return loaded_; }
  UINT AnalyzeRequests() const { return analyzeRequests_; }
  const std::set<std::u16string>& PendingFeeds() const { return pendingFeeds_; }
  void SeedRandom(std::uint32_t seed) { random_.seed(seed); }

  bool IsSiteUpdatesEnabled() const;
  bool IsSiteUpdatesPage(const std::u16string& address) const;
  void LoadStore();
  void SaveStore();
  void PruneOldEntries();
  void CleanImageFolder();
  void LinkFavicons();
  void ReplaceSiteUpdatesTabs();
  void ReloadActiveTab(bool refresh);
  // Deletes a picture the model names, only when it lies in the pictures' own folder.
  void DeleteImage(const std::u16string& path) const;
  std::u16string ImageFolder() const;

  // Visits (SiteUpdatesVisits.cpp).
  void OnBrowserChanged(YzIEvent* event);
  void CountVisit(const std::u16string& address);
  void Recompose();
  // Past kMaxSites sites, the fewest-pointed go with their pictures.
  void EvictSites();

  // Requests to the helper and its results (SiteUpdatesRequests.cpp).
  void UpdateFeeds(int cycleMinutes);
  void RequestFeedUpdate(const std::u16string& rssUrl, const std::u16string& lastModify);
  void UpdateSocial(UINT service, int cycleMinutes);
  void AnalyzeNextEntries();
  void AuthSocial(const std::u16string& service);
  void LogoutSocial(const std::u16string& service);
  void OnFindRssDone(YzIEvent* event);
  void OnUpdateRssEntryDone(YzIEvent* event);
  void OnAnalyzeUrlDone(YzIEvent* event);
  void OnAuthSocialDone(YzIEvent* event);
  void OnUpdateSocialEntryDone(YzIEvent* event);
  void ParseSocialItems(const std::u16string& type, SocialRecord& record, const std::u16string& items,
                        const char16_t* idKey);
  // Whether the helper is there and says the service is signed in.
  bool IsSocialLoggedIn(UINT service) const;

  // The page's calls and the lists of the option page (SiteUpdatesPageCalls.cpp).
  HRESULT OnPrivateApi(YzIEvent* event);
  std::u16string PageData();
  void MarkRead(const std::u16string& url);
  void OnAddToBlackList(YzIEvent* event);
  void ClearOptionLists();
  void WriteOptionLists();
  void ApplyOptionLists();
  void OnShowMenu(YzIEvent* event);

 private:
  ~SiteUpdatesManager() override;
  void RegisterListeners();
  bool Active() const { return started_ && IsSiteUpdatesEnabled(); }
  void OnClientInitialize();
  void OnClientInitialized();
  void OnClientFinalize();
  // Posts a repeating task whose every run posts itself again while the feature is on.
  void StartRepeatingTask(const char16_t* name, UINT first, UINT period, bool& posted, ComPtr<YzITask>& kept,
                          void (SiteUpdatesManager::*work)());
  void RunUpdateCheck();
  void RunAnalyzeUrlInterval();
  void LoadRecommendedSites();
  void RequestAnalysis(std::vector<EntryRecord>& entries, const std::u16string& parentRss, int pass);
  bool ApplyAnalysis(std::vector<EntryRecord>& list, YzIStringDictionary* parameters, bool withFavicon);
  void ShowSiteMenu(YzIStringDictionary* parameters);
  std::u16string StorePath() const;

  ComPtr<EventSubscriptions> subscriptions_;
  std::map<std::u16string, std::u16string> pageByBrowser_;
  std::vector<std::u16string> candidateSites_;
  SiteUpdatesModel model_;
  std::vector<PageItem> pageItems_;
  std::set<std::u16string> pendingFeeds_;
  bool started_ = false;
  bool loaded_ = false;
  bool storeBroken_ = false;  // the file read was no store: kept aside at the first save
  bool updateCheckPosted_ = false;
  bool saveIntervalPosted_ = false;
  bool analyzeUrlIntervalPosted_ = false;
  UINT analyzeRequests_ = 0;
  ComPtr<YzITask> updateCheckTask_;
  ComPtr<YzITask> saveIntervalTask_;
  ComPtr<YzITask> analyzeUrlIntervalTask_;
  RandomSource random_{std::random_device{}()};
  WeakSelf<SiteUpdatesManager> self_{this};
};

}  // namespace site_updates

IUnknown* CreateSiteUpdatesManager();
