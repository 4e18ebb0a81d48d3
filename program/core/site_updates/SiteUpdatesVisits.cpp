/*
 * Earns points for sites and social users from finished page loads and brings new sites into the
 * model. OnBrowserChanged filters each load, may turn its site key from a candidate into a record,
 * and then hands the address to CountVisit. A new record can push the model over its limit, so
 * EvictSites runs straight after one is added. CountVisit adds points at most once a day per
 * source, by the dates in latestVisited, which sites and users share.
 */
#include <algorithm>
#include <filesystem>

#include "SiteUpdatesManager.h"
#include "TabModelSupport.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzITabModel.h"
#include "platform/kernel/path.h"

namespace site_updates {
namespace {

// The map holds the start of the day on which a key last earned points, so a value equal to today
// blocks the key until the day start moves on. A key without a date is due.
bool IsNotCountedToday(const SiteUpdatesModel& model, const std::u16string& key, std::int64_t today) {
  const auto found = model.latestVisited.find(key);
  return found == model.latestVisited.end() || found->second < today;
}

}  // namespace

void SiteUpdatesManager::OnBrowserChanged(YzIEvent* event) {
  if (!Active()) return;
  const std::u16string uri = tab::EventParameter(event, u"uri");
  if (tab::EventParameter(event, u"event") != u"OnBrowseComplete" || uri == u"about:blank") return;
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  ComPtr<YzITab> tab;
  const std::u16string browserId = tab::EventParameter(event, u"browser-id");
  if (!tabs || FAILED(tabs->GetTabController(controller.Put())) || !controller ||
      FAILED(controller->FindTabByBrowserId(browserId.c_str(), tab.Put())) || !tab)
    return;
  ComPtr<YzIBrowser> browser = tab::BrowserOf(tab.Get());
  if (!browser || tab::IsPrivateTab(tab.Get())) return;
  // A completion of the address the browser showed already is the same visit.
  const auto shown = pageByBrowser_.find(browserId);
  if (shown != pageByBrowser_.end() && shown->second == uri) return;
  pageByBrowser_[browserId] = uri;
  const std::u16string key = MakeSiteKey(uri);
  if (key.empty() || model_.blackList.Contains(key)) return;
  // A site gets its record on the second load that passes the checks above: the first only puts
  // its key among the candidates.
  const auto candidate = std::find(candidateSites_.begin(), candidateSites_.end(), key);
  const bool known = FindSiteBySiteUrl(model_.sites, key) != model_.sites.end();
  if (candidate == candidateSites_.end()) {
    if (!known) candidateSites_.push_back(key);
  } else if (!known) {
    candidateSites_.erase(candidate);
    SiteRecord site{.siteUrl = key, .ribbon = 3};
    model_.sites.push_back(std::move(site));
    NormalizePoints(model_);
    EvictSites();
    if (auto helper = PluginByName<YzINewsScoutHelper>("NewsScoutHelperPlugin")) helper->FindRss(key.c_str());
  }
  CountVisit(uri);
}

void SiteUpdatesManager::EvictSites() {
  if (model_.sites.size() <= kMaxSites) return;
  // Sorting moves pointers, not records, so each record's place is noted here and the erase at the
  // end goes by place, once the pointers are no longer used.
  for (std::size_t i = 0; i < model_.sites.size(); ++i) model_.sites[i].index = std::int32_t(i);
  std::vector<SiteRecord*> byPoints;
  for (SiteRecord& site : model_.sites) byPoints.push_back(&site);
  std::sort(byPoints.begin(), byPoints.end(), [](const SiteRecord* a, const SiteRecord* b) { return a->point < b->point; });
  std::set<std::int32_t> evicted;
  for (std::size_t i = 0; i < byPoints.size() && model_.sites.size() - evicted.size() > kMaxSites; ++i) {
    for (const EntryRecord& e : byPoints[i]->items)
      if (!e.foundImagePath.empty() && PathFileExistsW(e.foundImagePath.c_str())) DeleteImage(e.foundImagePath);
    evicted.insert(byPoints[i]->index);
  }
  std::erase_if(model_.sites, [&](const SiteRecord& site) { return evicted.count(site.index) > 0; });
}

void SiteUpdatesManager::CountVisit(const std::u16string& address) {
  const std::u16string visited = MakeSiteKey(address);
  if (visited.empty()) return;
  const std::int64_t today = GetTodayStart();
  for (SiteRecord& site : model_.sites) {
    // A site whose feed is not found yet earns nothing. Two records with the same feed share one
    // date, so only the first of them gets the 10 points.
    if (site.rssUrl.empty() || MakeSiteKey(site.siteUrl) != visited || !IsNotCountedToday(model_, site.rssUrl, today))
      continue;
    site.point += 10;
    model_.latestVisited[site.rssUrl] = today;
  }
  for (const SocialRecord* record : {&model_.twitter, &model_.facebook})
    for (const EntryRecord& e : record->items) {
      if (!IsNotCountedToday(model_, e.userId, today)) continue;
      if (MakeSiteKey(e.url) != visited && MakeSiteKey(e.finalUrl) != visited) continue;
      const auto points = model_.socialPoints.find(e.userId);
      // A user without points starts at 40 and has 50 after the next counted day. The date set
      // below keeps the user's other entries in this loop from adding more.
      if (points == model_.socialPoints.end()) model_.socialPoints[e.userId] = 40;
      else points->second += 10;
      model_.latestVisited[e.userId] = today;
    }
}

void SiteUpdatesManager::Recompose() {
  pageItems_ = ComposePage(model_, GetSocialUsers(model_, IsSocialLoggedIn(kTwitterService), IsSocialLoggedIn(kFacebookService)),
                           random_);
}

}  // namespace site_updates
