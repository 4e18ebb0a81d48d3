#include "BrowserSupport.h"
#include "FeedReaders.h"
#include "SiteUpdatesManager.h"
#include "TabModelSupport.h"
#include "core_library/ServiceLookup.h"
#include "core_library/UrlHelpers.h"
#include "core_library/WideJsonValue.h"
#include "core_library/YzIFaviconManagerV3.h"
#include "core_library/YzITabModel.h"
#include "platform/utf16.h"

namespace site_updates {
namespace {

ComPtr<YzINewsScoutHelper> Helper() { return PluginByName<YzINewsScoutHelper>("NewsScoutHelperPlugin"); }

UINT ServiceOf(const std::u16string& text) { return text == u"twitter" ? kTwitterService : kFacebookService; }

std::u16string Parameter(YzIStringDictionary* parameters, LPCWSTR key) {
  return chromium_browser::DictText(parameters, key);
}

ComPtr<YzIStringDictionary> ParametersOf(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put()))) return {};
  return parameters;
}

// Due when never checked, or when the cycle has passed since the last check; a check time that
// does not read counts as long ago.
bool IsDue(const std::u16string& lastCheck, int cycleMinutes) {
  if (lastCheck.empty()) return true;
  const std::int64_t checked = ParseUpdateDate(lastCheck);
  return LocalWallClockNow() > checked + std::int64_t(cycleMinutes) * 60;
}

// The JSON array of a result's items; empty when the text is none.
WideJsonArray ItemsOf(const std::u16string& text) {
  WideJsonValue value;
  if (!ParseWideJson(value, text.data(), text.data() + text.size(), nullptr) || !value.IsArray()) return {};
  return std::move(*value.GetPayload<WideJsonArray>());
}

std::u16string TextIn(const WideJsonValue& object, const char16_t* key) {
  const auto* members = object.GetPayload<WideJsonObject>();
  if (!members) return {};
  const auto found = members->find(key);
  if (found == members->end()) return {};
  const WideJsonValue& value = found->second;
  return value.IsString() || value.IsNumber() || value.IsBool() ? value.ToStr() : std::u16string();
}

}  // namespace

std::u16string ResolveRelativeUrl(const std::u16string& page, const std::u16string& icon) {
  std::u16string scheme, host, path;
  LONG port = 0;
  if (FAILED(SplitUrl(page, scheme, host, port, path))) return {};
  const std::u16string origin =
      scheme + u"//" + host + (port != 0 ? u":" + std::u16string(tw::Utf8ToUtf16(std::to_string(port))) : u"");
  if (icon.empty()) return origin + u"/favicon.ico";
  return ResolveAddress(page, icon);
}


bool SiteUpdatesManager::IsSocialLoggedIn(UINT service) const {
  auto helper = Helper();
  bool authorized = false;
  return helper && SUCCEEDED(helper->IsSocialAuthorized(INT(service), &authorized)) && authorized;
}

void SiteUpdatesManager::UpdateFeeds(int cycleMinutes) {
  auto helper = Helper();
  if (!helper) return;
  for (SiteRecord& site : model_.sites) {
    if (site.rssUrl.empty()) {
      helper->FindRss(site.siteUrl.c_str());
    } else if (IsDue(site.lastCheckTime, cycleMinutes) && !model_.blackList.Contains(site.siteUrl)) {
      RequestFeedUpdate(site.rssUrl, site.lastModify);
      site.lastCheckTime = FormatLocalNow();
    }
  }
}

void SiteUpdatesManager::RequestFeedUpdate(const std::u16string& rssUrl, const std::u16string& lastModify) {
  auto helper = Helper();
  if (!helper) return;
  pendingFeeds_.insert(rssUrl);
  helper->UpdateRssEntry(rssUrl.c_str(), lastModify.c_str());
}

void SiteUpdatesManager::UpdateSocial(UINT service, int cycleMinutes) {
  auto helper = Helper();
  if (!helper || !IsSocialLoggedIn(service)) return;
  SocialRecord& record = service == kTwitterService ? model_.twitter : model_.facebook;
  if (!IsDue(record.lastCheckTime, cycleMinutes)) return;
  helper->UpdateSocialEntry(INT(service), record.lastCheckId.c_str());
  record.lastCheckTime = FormatLocalNow();
}

void SiteUpdatesManager::AnalyzeNextEntries() {
  // The pass: the first of the three unread places at which some site still waits for an
  // analysis, or at which no site has an article at all.
  int pass = 0;
  for (; pass < 3; ++pass) {
    bool anyAtPass = false, waiting = false;
    for (const SiteRecord& site : model_.sites) {
      int unread = 0;
      for (const EntryRecord& e : site.items) {
        if (e.read) continue;
        if (unread++ != pass) continue;
        anyAtPass = true;
        waiting = waiting || !e.analyzed;
        break;
      }
    }
    if (waiting || !anyAtPass) break;
  }
  if (pass >= 3) return;
  for (SiteRecord& site : model_.sites) RequestAnalysis(site.items, site.rssUrl, pass);
  for (const std::u16string& user : GetSocialUsers(model_, IsSocialLoggedIn(kTwitterService), IsSocialLoggedIn(kFacebookService))) {
    // The user's posts in place, so that a request is remembered on the post itself.
    std::vector<EntryRecord*> posts;
    for (SocialRecord* record : {&model_.twitter, &model_.facebook})
      for (EntryRecord& e : record->items)
        if (e.userId == user) posts.push_back(&e);
    std::vector<EntryRecord> copies;
    for (EntryRecord* e : posts) copies.push_back(*e);
    RequestAnalysis(copies, u"", pass);
    for (std::size_t i = 0; i < posts.size(); ++i) posts[i]->analysisRequested = copies[i].analysisRequested;
  }
}

void SiteUpdatesManager::RequestAnalysis(std::vector<EntryRecord>& entries, const std::u16string& parentRss, int pass) {
  auto helper = Helper();
  if (!helper || analyzeRequests_ >= kAnalysesPerPeriod) return;
  int unread = 0;
  for (EntryRecord& e : entries) {
    if (e.read) continue;
    if (unread > 2) return;
    if (unread++ != pass) continue;
    if (e.analyzed || e.analysisRequested) return;
    e.analysisRequested = true;
    helper->AnalyzeUrl(e.url.c_str(), e.imageUrl.c_str(), parentRss.c_str());
    ++analyzeRequests_;
    return;
  }
}

void SiteUpdatesManager::OnFindRssDone(YzIEvent* event) {
  if (!Active()) return;
  auto p = ParametersOf(event);
  const std::u16string result = Parameter(p.Get(), u"result");
  const auto site = FindSiteBySiteUrl(model_.sites, Parameter(p.Get(), u"url"));
  if (site == model_.sites.end()) return;
  if (result == u"success") {
    site->rssUrl = Parameter(p.Get(), u"rss");
    site->siteTitle = Parameter(p.Get(), u"title");
    RequestFeedUpdate(site->rssUrl, site->lastModify);
  } else if (result == u"failed" && site->rssUrl.empty()) {
    model_.sites.erase(site);
  }
}

void SiteUpdatesManager::OnUpdateRssEntryDone(YzIEvent* event) {
  if (!Active()) return;
  auto p = ParametersOf(event);
  const std::u16string rss = Parameter(p.Get(), u"rss_url");
  pendingFeeds_.erase(rss);
  if (Parameter(p.Get(), u"result") != u"success") return;
  const auto site = FindSiteByRssUrl(model_.sites, rss);
  if (site == model_.sites.end()) return;
  site->lastModify = Parameter(p.Get(), u"lastmodify");
  const WideJsonArray items = ItemsOf(Parameter(p.Get(), u"items"));
  // From the last to the first, each new one in front: new articles end in the feed's order.
  for (auto item = items.rbegin(); item != items.rend(); ++item) {
    EntryRecord entry{.type = u"feed", .title = TextIn(*item, u"title"), .url = TextIn(*item, u"url"),
                      .date = TextIn(*item, u"date"), .imageUrl = TextIn(*item, u"imageurl")};
    if (FindSameEntry(site->items, entry) == site->items.end()) site->items.insert(site->items.begin(), std::move(entry));
  }
  if (pendingFeeds_.empty()) SaveStore();
  AnalyzeNextEntries();
}

bool SiteUpdatesManager::ApplyAnalysis(std::vector<EntryRecord>& list, YzIStringDictionary* p, bool withFavicon) {
  const std::u16string url = Parameter(p, u"url");
  const auto entry =
      std::find_if(list.begin(), list.end(), [&](const EntryRecord& e) { return !e.analyzed && e.url == url; });
  if (entry == list.end()) return false;
  entry->analyzed = true;
  if (entry->title.empty()) entry->title = Parameter(p, u"title");
  entry->finalUrl = Parameter(p, u"final_url");
  entry->foundImageUrl = Parameter(p, u"image_url");
  entry->foundImagePath = Parameter(p, u"local_image_path");
  entry->imageClr = Parameter(p, u"image_color");
  if (withFavicon) {
    if (auto favicons = PluginByName<YzIFaviconManagerV3>("FaviconManagerV3")) {
      entry->icon = ResolveRelativeUrl(url, Parameter(p, u"favicon_url"));
      favicons->CreateLink(url.c_str(), entry->icon.c_str());
      StringPtr path;
      if (favicons->GetPageFaviconPath(url.c_str(), path.Put()) != S_OK) favicons->RequestFavicon(url.c_str());
    }
  }
  if (list.size() > kAnalyzedListLimit) {
    for (std::size_t i = kAnalyzedListLimit; i < list.size(); ++i) DeleteImage(list[i].foundImagePath);
    list.resize(kAnalyzedListLimit);
  }
  return true;
}

void SiteUpdatesManager::OnAnalyzeUrlDone(YzIEvent* event) {
  if (!Active()) return;
  auto p = ParametersOf(event);
  const std::u16string result = Parameter(p.Get(), u"result"), status = Parameter(p.Get(), u"status");
  const std::u16string url = Parameter(p.Get(), u"url"), parent = Parameter(p.Get(), u"parent-rss");
  if (result == u"success") {
    bool found = false;
    for (SiteRecord& site : model_.sites)
      if ((found = ApplyAnalysis(site.items, p.Get(), true))) break;
    if (!found && !ApplyAnalysis(model_.twitter.items, p.Get(), false)) ApplyAnalysis(model_.facebook.items, p.Get(), false);
  } else if (status == u"no document" || status == u"no image") {
    for (SiteRecord& site : model_.sites) RemoveUnanalyzedEntries(site.items, url);
    RemoveUnanalyzedEntries(model_.twitter.items, url);
    RemoveUnanalyzedEntries(model_.facebook.items, url);
  }
  if (!parent.empty()) {
    const auto site = FindSiteByRssUrl(model_.sites, parent);
    if (site != model_.sites.end()) {
      if (result != u"success" && status == u"no image") {
        if (++site->analyzeErrorCount > 9) model_.sites.erase(site);
      } else if (result == u"success" && site->analyzeErrorCount > 0) {
        site->analyzeErrorCount = 0;
      }
    }
  }
  AnalyzeNextEntries();
}

void SiteUpdatesManager::OnAuthSocialDone(YzIEvent* event) {
  if (!Active()) return;
  auto p = ParametersOf(event);
  if (Parameter(p.Get(), u"result") != u"success") return;
  ReloadActiveTab(true);
  UpdateSocial(ServiceOf(Parameter(p.Get(), u"service")), 0);
}

void SiteUpdatesManager::OnUpdateSocialEntryDone(YzIEvent* event) {
  if (!Active()) return;
  auto p = ParametersOf(event);
  if (!p || !PluginByName<YzIFaviconManagerV3>("FaviconManagerV3")) return;
  const std::u16string service = Parameter(p.Get(), u"service");
  if (Parameter(p.Get(), u"result") != u"success") {
    ReloadActiveTab(true);
    return;
  }
  if (service == u"facebook") ParseSocialItems(service, model_.facebook, Parameter(p.Get(), u"entries"), u"date");
  else if (service == u"twitter") ParseSocialItems(service, model_.twitter, Parameter(p.Get(), u"entries"), u"tweet_id");
  AnalyzeNextEntries();
}

void SiteUpdatesManager::ParseSocialItems(const std::u16string& type, SocialRecord& record, const std::u16string& text,
                                          const char16_t* idKey) {
  const WideJsonArray items = ItemsOf(text);
  for (auto item = items.rbegin(); item != items.rend(); ++item) {
    if (!item->IsObject()) continue;
    EntryRecord entry{.type = type, .title = TextIn(*item, u"text"), .url = TextIn(*item, u"url"),
                      .date = TextIn(*item, u"parsed_date_local"), .userId = TextIn(*item, u"userid"),
                      .userName = TextIn(*item, u"username"), .icon = TextIn(*item, u"iconimageurl")};
    if (TextIn(*item, u"retweeted") == u"true") {
      entry.subIcon = TextIn(*item, u"retweeted_iconimageurl");
      entry.subUserName = TextIn(*item, u"retweeted_username");
    }
    if (FindSameEntry(record.items, entry) != record.items.end()) continue;
    model_.socialPoints[entry.userId] = 30;
    record.items.insert(record.items.begin(), std::move(entry));
  }
  if (!items.empty()) record.lastCheckId = TextIn(items.front(), idKey);
}

void SiteUpdatesManager::AuthSocial(const std::u16string& service) {
  if (auto helper = Helper()) helper->AuthSocial(INT(ServiceOf(service)));
}

void SiteUpdatesManager::LogoutSocial(const std::u16string& service) {
  if (auto helper = Helper()) helper->LogoutSocial(INT(ServiceOf(service)));
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> active;
  if (!tabs || FAILED(tabs->GetActiveTab(active.Put())) || !active) return;
  auto browser = tab::BrowserOf(active.Get());
  if (!browser || !IsSiteUpdatesPage(tab::BrowserText(browser.Get(), u"uri"))) return;
  ComPtr<IUnknown> result;
  browser->ExecuteCommand(u"Reload", nullptr, result.Put());
}

}  // namespace site_updates
