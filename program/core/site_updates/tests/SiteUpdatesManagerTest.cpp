/*
 * Drives the site updates manager from outside, through the events it listens to, and reads the
 * outcome from its model, the files it writes and the calls the fakes record. The fixture
 * registers the fake services first; a test then makes the manager and fires the two start events,
 * after which visits, feed results, page calls and option events change the model. Delayed tasks
 * wait in a fake queue until a test runs them by name. Client.Finalize ends a run and saves a
 * loaded store. Two plain tests at the end cover icon addresses and the choice of processors
 * without a manager.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SiteUpdatesManager.h"
#include "SiteUpdatesTestModel.h"
#include "XmlService.h"
#include "core_library/WideJsonValue.h"
#include "core_library/testing/FakeEventService.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/FakeSkinResources.h"
#include "core_library/testing/TestPluginService.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/VirtualClock.h"
#include "platform/utf16.h"

namespace site_updates {
namespace {

namespace fs = std::filesystem;
using core_library::testing::FakeDirectoryService;
using core_library::testing::FakeEventService;
using core_library::testing::FakePropertyService;
using core_library::testing::FakeSkinResources;
using core_library::testing::TestPluginService;
using testing::DelayedTasks;
using testing::FakeNewsScoutHelper;
using testing::MenuSources;
using testing::PageTabs;

std::u16string Wide(const fs::path& path) { return tw::Utf8ToUtf16(path.string()); }

// Gives each test its own folder, services and switched-on feature. Manager pointers are locals of
// the tests, so they are released before the services kept here go away.
class SiteUpdatesManagerTest : public ::testing::Test {
 protected:
  SiteUpdatesManagerTest() {
    fs::create_directories(Images());
    directories_.paths[u"file.siteupdats.json"] = Wide(Client() / "siteupdats.json");
    directories_.paths[u"file.siteupdats.html"] = Wide(Client() / "siteupdats.html");
    directories_.paths[u"user.setting.client"] = Wide(Client());
    // The feature is on unless a test changes this value, and a change during a run is noticed
    // without a restart.
    properties_.values[u"client.SiteUpdates-EnableSiteUpdates"] = u"true";
    core_.Add("EventService", static_cast<YzIEventService*>(&events_));
    core_.Add("DirectoryService", static_cast<YzIDirectoryService*>(&directories_));
    core_.Add("PropertyService", static_cast<YzIPropertyService*>(&properties_));
    core_.Add("TaskService", static_cast<YzITaskService*>(&tasks_));
    core_.Add("GraphicResourceService", static_cast<YzIGraphicResourceService*>(&resources_));
    core_.Add("PluginService", static_cast<YzIPluginService*>(&plugins_));
    plugins_.Add("NewsScoutHelperPlugin", static_cast<YzINewsScoutHelper*>(helper_.Get()));
    plugins_.Add("TabManager", static_cast<YzITabManager*>(tabs_.Get()));
    plugins_.Add("XmlWidgetPopup", static_cast<YzIXmlWidgetPopup*>(&popup_));
    core_.Add("XmlService", ComPtr<YzIXmlService>(xml_.Get()).Detach());
  }

  fs::path Client() const { return fs::path(root_.path()) / "client"; }
  fs::path Images() const { return Client() / "siteupdates_image"; }
  // Reads the store as it is on disk, byte for byte. A store not yet written gives an empty
  // string, so a search in it simply finds nothing.
  std::string StoreFile() const {
    std::ifstream in(Client() / "siteupdats.json", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The manager has to exist before the two events are fired, because it loads and posts its tasks
  // in answer to them. The caller must hold the returned pointer for as long as the manager is
  // needed.
  ComPtr<SiteUpdatesManager> Started() {
    auto manager = SiteUpdatesManager::Make();
    events_.Fire(u"Client.Initialize", {});
    events_.Fire(u"Client.Initialized", {});
    return manager;
  }
  // Stands for a page that finished loading. The browser id should belong to a tab added to tabs_
  // beforehand, as the tab tells whether the browser or its group is private.
  void Visit(const std::u16string& browser, const std::u16string& uri) {
    events_.Fire(u"Browser.Changed", {{u"event", u"OnBrowseComplete"}, {u"browser-id", browser}, {u"uri", uri}});
  }
  // The page's call as the engine fires it, with the calling page; the first answer.
  std::u16string PageCall(const FakeEventService::Texts& call, const std::u16string& page) {
    auto parameters = YziStringDictionary::Create();
    for (const auto& [key, value] : call) parameters->SetValue(key.c_str(), value.c_str());
    // Set after the call's own entries, so the calling page given here replaces any "uri" among
    // them.
    parameters->SetValue(u"uri", page.c_str());
    ComPtr<YzIStringArray> results;
    events_.FireEventNow(u"BrowserExternalAPI.ombrixPrivateAPI", parameters.Get(), results.Put());
    UINT count = 0;
    StringPtr first;
    // No result list, an empty one and a failed read all become an empty string, which is how the
    // tests recognise a refused call.
    if (!results || FAILED(results->GetCount(&count)) || count == 0 || FAILED(results->GetAt(0, first.Put()))) return {};
    return tab::TextOf(first.Get());
  }
  std::u16string PagePath() const { return Wide(Client() / "siteupdats.html"); }
  // Only the file's existence matters to the tests, not its content. The stream is a temporary,
  // closed at the end of its statement, so the file is complete and deletable when the path is
  // returned.
  fs::path Picture(const char* name) const {
    std::ofstream(Images() / name) << "png";
    return Images() / name;
  }

  // Members are destroyed in reverse order. The folder comes first so that it outlives the
  // services, and core_ comes last so that it goes before the fakes whose pointers it was given.
  tw::testing::ScopedPlatformRoot root_;
  FakeEventService events_;
  FakeDirectoryService directories_;
  FakePropertyService properties_;
  DelayedTasks tasks_;
  FakeSkinResources resources_;
  ComPtr<FakeNewsScoutHelper> helper_ = FakeNewsScoutHelper::Make();
  ComPtr<PageTabs> tabs_ = PageTabs::Make();
  MenuSources popup_;
  ComPtr<XmlService> xml_ = XmlService::Create();
  TestPluginService plugins_;
  TestServiceCore core_;
};

TEST_F(SiteUpdatesManagerTest, TheFeatureStartsOnceAndItsTasksKeepTheirPeriods) {
  {
    // The switched-off case has a scope of its own, so its manager is released before the next one
    // is made and hears the same events.
    properties_.values[u"client.SiteUpdates-EnableSiteUpdates"] = u"false";
    auto off = Started();
    events_.Fire(u"Client.Finalize", {});
    EXPECT_TRUE(tasks_.posted.empty());
    EXPECT_FALSE(off->Loaded());
    EXPECT_FALSE(fs::exists(Client() / "siteupdats.json")) << "a feature that never started writes nothing";
  }
  properties_.values[u"client.SiteUpdates-EnableSiteUpdates"] = u"true";
  auto manager = Started();
  events_.Fire(u"Client.Initialize", {});
  events_.Fire(u"Client.Initialized", {});
  EXPECT_TRUE(manager->Loaded());
  // First delays in milliseconds, in the order of posting: 1 second, 30 seconds, 3 minutes and 5
  // minutes. The first delay is not the period: the update check starts after 30 seconds and then
  // comes back every 180.
  const std::pair<const char16_t*, UINT> firsts[] = {
      {kFaviconLinkTask, 1000}, {kUpdateCheckTask, 30000}, {kSaveIntervalTask, 180000}, {kAnalyzeUrlIntervalTask, 300000}};
  ASSERT_EQ(tasks_.posted.size(), std::size(firsts)) << "a second start posts nothing more";
  for (std::size_t i = 0; i < std::size(firsts); ++i) {
    EXPECT_EQ(tasks_.posted[i].name, firsts[i].first);
    EXPECT_EQ(tasks_.posted[i].delay, firsts[i].second);
    // The first task is posted as a single shot, the other three as repeating.
    EXPECT_EQ(tasks_.posted[i].repeat, i > 0);
  }

  // Each run leaves one task of its name, re-posted with its period.
  manager->Model().sites.push_back(SiteRecord{.siteUrl = u"http://a.test/", .rssUrl = u"http://a.test/feed"});
  ASSERT_TRUE(tasks_.Run(kUpdateCheckTask));
  ASSERT_EQ(tasks_.Queued(kUpdateCheckTask).size(), 1u);
  EXPECT_EQ(tasks_.Queued(kUpdateCheckTask)[0].delay, 180000u);
  EXPECT_EQ(helper_->Count(u"UpdateRssEntry http://a.test/feed"), 1u);
  ASSERT_TRUE(tasks_.Run(kUpdateCheckTask));
  // Given just the name of a call, Count adds up the calls for whatever address, so this also
  // shows that no other feed was asked for.
  EXPECT_EQ(helper_->Count(u"UpdateRssEntry"), 1u) << "checked a moment ago: not due";
  ASSERT_TRUE(tasks_.Run(kAnalyzeUrlIntervalTask));
  // The analysis task waits 5 minutes the first time and 10 minutes from then on.
  EXPECT_EQ(tasks_.Queued(kAnalyzeUrlIntervalTask).at(0).delay, 600000u);

  // Switched off, each task ends at its next run.
  properties_.values[u"client.SiteUpdates-EnableSiteUpdates"] = u"false";
  // The switch does not empty the queue by itself. A task finds the feature off when it runs, and
  // then neither works nor posts itself again.
  ASSERT_TRUE(tasks_.Run(kSaveIntervalTask));
  EXPECT_TRUE(tasks_.Queued(kSaveIntervalTask).empty());
  EXPECT_FALSE(fs::exists(Client() / "siteupdats.json")) << "the run that ends saves nothing";
  events_.Fire(u"Client.Finalize", {});
  // Finalize takes out the update check, which has not run since the switch, and leaves the
  // analysis task in the queue.
  EXPECT_TRUE(tasks_.Queued(kUpdateCheckTask).empty());
  EXPECT_EQ(tasks_.Queued(kAnalyzeUrlIntervalTask).size(), 1u);
  // The store writes a slash as \/, so the search text needs the escaped form. The save happens
  // although the feature is off by now, because the store was loaded while it was on.
  EXPECT_NE(StoreFile().find(R"(http:\/\/a.test\/feed)"), std::string::npos) << "a loaded store is saved at the end";
}

TEST_F(SiteUpdatesManagerTest, ASecondVisitUnderOneFolderMakesASiteAndAsksForItsFeed) {
  auto manager = Started();
  // A black-list entry covers the addresses below it, so the two visits to this host further down
  // must not make a site.
  manager->Model().blackList.items.push_back({u"", u"http://black.test/", u""});
  tabs_->Add(u"1");
  tabs_->Add(u"2");
  tabs_->Add(u"p", true);
  tabs_->Add(u"g")->group->privateGroup = true;
  Visit(u"1", u"http://h.test/news/a.html");
  Visit(u"1", u"http://h.test/news/a.html");  // the same page completing again
  Visit(u"p", u"http://h.test/news/c.html");  // a private browser
  Visit(u"g", u"http://h.test/news/d.html");  // a tab of a private group
  Visit(u"1", u"about:blank");
  Visit(u"1", u"http://black.test/x");
  Visit(u"1", u"http://black.test/y");
  EXPECT_TRUE(manager->Model().sites.empty());
  EXPECT_EQ(helper_->Count(u"FindRss"), 0u);
  Visit(u"2", u"http://h.test/news/a.html");  // another tab
  ASSERT_EQ(manager->Model().sites.size(), 1u);
  EXPECT_EQ(manager->Model().sites[0].siteUrl, u"http://h.test/news/");
  EXPECT_EQ(manager->Model().sites[0].ribbon, 3);
  EXPECT_EQ(manager->Model().sites[0].point, 30);
  // Comparing the whole list shows that the helper was called once in all, with the site's key and
  // not the page's address.
  EXPECT_EQ(helper_->calls, std::vector<std::u16string>{u"FindRss http://h.test/news/"});
  // The key now has a site, so a third page below it adds none.
  Visit(u"1", u"http://h.test/news/b.html");
  EXPECT_EQ(manager->Model().sites.size(), 1u);
}

TEST_F(SiteUpdatesManagerTest, AVisitEarnsPointsOnceADayAndTheDayTurnsAtThree) {
  // Made before the manager, so that even its start runs on the virtual time.
  tw::testing::VirtualClock clock;
  auto manager = Started();
  manager->Model().sites.push_back(SiteRecord{.siteUrl = u"http://h.test/news/", .rssUrl = u"http://h.test/feed"});
  // The post links to page 1 of the site's folder. The third visit goes to page 3 and still raises
  // this user's points, so the match is wider than the exact address.
  manager->Model().twitter.items.push_back(EntryRecord{.url = u"http://h.test/news/1", .userId = u"u1"});
  tabs_->Add(u"1");
  SYSTEMTIME now{};
  GetLocalTime(&now);
  // On to the next 23:00, local time.
  std::int64_t toEleven = (23 - now.wHour) * 3600 - now.wMinute * 60 - now.wSecond;
  // At 23:00 or later the difference is zero or negative, and the target is tomorrow's 23:00. At
  // 23:30:00 it is -1800, and adding 86400 gives 84600 seconds, or 23.5 hours ahead.
  if (toEleven <= 0) toEleven += 86400;
  clock.Advance(std::uint64_t(toEleven) * 1000);
  int page = 0;
  // Each visit gets a new page number, because the same page completing again in one tab would not
  // count as a visit.
  const auto visit = [&] { Visit(u"1", u"http://h.test/news/" + tw::Utf8ToUtf16(std::to_string(++page))); };
  visit();
  EXPECT_EQ(manager->Model().sites[0].point, 40);
  EXPECT_EQ(manager->Model().socialPoints[u"u1"], 40) << "a user's first points";
  clock.Advance(2 * 3600000ULL);  // 01:00
  visit();
  // The calendar date has changed, but 01:00 belongs to the day of the first visit, so there are
  // no new points. Two hours later a new day begins and the visit earns ten, from 40 to 50.
  EXPECT_EQ(manager->Model().sites[0].point, 40);
  clock.Advance(2 * 3600000ULL);  // 03:00
  visit();
  EXPECT_EQ(manager->Model().sites[0].point, 50);
  EXPECT_EQ(manager->Model().socialPoints[u"u1"], 50);
}

TEST_F(SiteUpdatesManagerTest, TheHundredAndFirstSiteEvictsTheFewestPointedWithItsPictures) {
  auto manager = Started();
  for (int n = 0; n < 100; ++n) {
    SiteRecord site{.siteUrl = u"http://s" + tw::Utf8ToUtf16(std::to_string(n)) + u".test/", .point = 50};
    manager->Model().sites.push_back(site);
  }
  // The lowest of the hundred, and below the 30 a new site starts with. The newcomer therefore
  // cannot be the one evicted, whether or not it is in the list when the choice is made.
  manager->Model().sites[40].point = 20;
  manager->Model().sites[40].items.push_back(EntryRecord{.foundImagePath = Wide(Picture("low.png"))});
  tabs_->Add(u"1");
  Visit(u"1", u"http://new.test/");
  Visit(u"1", u"http://new.test/x");
  ASSERT_EQ(manager->Model().sites.size(), 100u);
  EXPECT_EQ(manager->Model().sites.back().siteUrl, u"http://new.test/") << "a new site starts with 30 points";
  EXPECT_EQ(FindSiteBySiteUrl(manager->Model().sites, u"http://s40.test/"), manager->Model().sites.end());
  EXPECT_FALSE(fs::exists(Images() / "low.png"));
}

TEST_F(SiteUpdatesManagerTest, ThePageGetsItsDataAndMarksArticlesReadButOnlyFromItsOwnPage) {
  auto manager = Started();
  const fs::path outside = fs::path(root_.path()) / "keep.png";
  std::ofstream(outside) << "png";
  SiteRecord site{.siteUrl = u"http://a.test/", .siteTitle = u"A", .rssUrl = u"http://a.test/feed", .ribbon = 3};
  site.items.push_back(EntryRecord{.type = u"feed", .url = u"http://a.test/1", .foundImagePath = Wide(Picture("1.png")),
                                   .analyzed = true});
  // The second article is like the first except that its picture lies outside the pictures'
  // folder. It shows later that marking an article read does not delete a file elsewhere.
  site.items.push_back(EntryRecord{.type = u"feed", .url = u"http://a.test/2", .foundImagePath = Wide(outside),
                                   .analyzed = true});
  manager->Model().sites.push_back(site);

  const std::u16string data = PageCall({{u"funcname", u"SiteUpdate.getData"}}, u"file://" + PagePath());
  WideJsonValue parsed;
  ASSERT_TRUE(ParseWideJson(parsed, data.data(), data.data() + data.size(), nullptr) && parsed.IsObject())
      << tw::Utf16ToUtf8(data);
  // One entry for the site, although it has two unread articles with pictures.
  EXPECT_EQ(parsed.GetPayload<WideJsonObject>()->at(u"entries").GetPayload<WideJsonArray>()->size(), 1u);
  EXPECT_NE(data.find(u"\"twitter\":\"off\""), std::u16string::npos);
  EXPECT_EQ(manager->PageItems().size(), 1u);

  // Another page's calls are refused, whatever they ask.
  EXPECT_EQ(PageCall({{u"funcname", u"SiteUpdate.getData"}}, u"http://evil.test/"), u"");
  PageCall({{u"funcname", u"SiteUpdate.read"}, {u"p1", u"http://a.test/1"}}, u"http://evil.test/");
  EXPECT_FALSE(manager->Model().sites[0].items[0].read);

  for (const char16_t* url : {u"http://a.test/1", u"http://a.test/2"})
    PageCall({{u"funcname", u"SiteUpdate.read"}, {u"p1", url}}, PagePath());
  EXPECT_TRUE(manager->Model().sites[0].items[0].read && manager->Model().sites[0].items[1].read);
  EXPECT_FALSE(fs::exists(Images() / "1.png"));
  EXPECT_TRUE(fs::exists(outside)) << "a picture outside the pictures' folder is never deleted";
  EXPECT_NE(StoreFile().find("\"Read\":\"true\""), std::string::npos) << "a read is saved at once";

  // The ribbon starts at 3 and a showing takes one off. The fourth call arrives at 0 and must
  // leave it there instead of going to -1.
  for (int i = 0; i < 4; ++i)
    PageCall({{u"funcname", u"SiteUpdate.notifyRibbonDidShow"}, {u"p1", u"http://a.test/"}}, PagePath());
  EXPECT_EQ(manager->Model().sites[0].ribbon, 0);
  PageCall({{u"funcname", u"SiteUpdate.setSocialState"}, {u"p1", u"twitter"}, {u"p2", u"skip"}}, PagePath());
  EXPECT_TRUE(manager->Model().twitter.skip);
  helper_->twitter = true;
  // Twitter was set to skip just before, yet the page gets "on": being signed in outranks a skip.
  EXPECT_NE(PageCall({{u"funcname", u"SiteUpdate.getData"}}, PagePath()).find(u"\"twitter\":\"on\""), std::u16string::npos);
}

TEST_F(SiteUpdatesManagerTest, ThePageDataGivesEachSocialServicesStateOnItsOwn) {
  auto manager = Started();
  const auto states = [&] {
    const std::u16string data = PageCall({{u"funcname", u"SiteUpdate.getData"}}, PagePath());
    WideJsonValue parsed;
    if (!ParseWideJson(parsed, data.data(), data.data() + data.size(), nullptr) || !parsed.IsObject()) return std::u16string();
    const auto* object = parsed.GetPayload<WideJsonObject>();
    const auto text = [&](const char16_t* key) { return object->count(key) ? object->at(key).ToStr() : std::u16string(u"<none>"); };
    return text(u"twitter") + u" " + text(u"facebook");
  };
  struct Case {
    bool twitterIn, twitterSkip, facebookIn, facebookSkip;
    const char16_t* expected;
  };
  // Each case sets both services, so a state that leaks from one to the other fails. The last case
  // has both skipped and facebook signed in, which gives "skip on".
  for (const Case& c : {Case{true, false, false, false, u"on off"}, Case{false, false, true, false, u"off on"},
                        Case{false, true, false, false, u"skip off"}, Case{false, false, false, true, u"off skip"},
                        Case{false, false, false, false, u"off off"}, Case{false, true, true, true, u"skip on"}}) {
    helper_->twitter = c.twitterIn;
    helper_->facebook = c.facebookIn;
    manager->Model().twitter.skip = c.twitterSkip;
    manager->Model().facebook.skip = c.facebookSkip;
    EXPECT_EQ(states(), c.expected) << tw::Utf16ToUtf8(c.expected);
  }

  // The second service's buttons on the page.
  helper_->twitter = helper_->facebook = false;
  manager->Model().twitter.skip = manager->Model().facebook.skip = false;
  PageCall({{u"funcname", u"SiteUpdate.authSocial"}, {u"p1", u"facebook"}}, PagePath());
  // The helper receives the service as a number; "facebook" arrives as 2.
  EXPECT_EQ(helper_->Count(u"AuthSocial 2"), 1u);
  PageCall({{u"funcname", u"SiteUpdate.setSocialState"}, {u"p1", u"facebook"}, {u"p2", u"skip"}}, PagePath());
  EXPECT_EQ(states(), u"off skip");

  // Without the plug-in no service is signed in, and a sign-in asks nothing.
  helper_->twitter = helper_->facebook = true;
  // The fake still says that both are signed in, so "off" can only come from the missing plug-in.
  // It is removed after the start, so a manager that went on using a pointer from earlier would
  // fail here. Facebook's skip remains from the page's call above.
  plugins_.Remove("NewsScoutHelperPlugin");
  EXPECT_EQ(states(), u"off skip");
  PageCall({{u"funcname", u"SiteUpdate.authSocial"}, {u"p1", u"facebook"}}, PagePath());
  EXPECT_EQ(helper_->Count(u"AuthSocial"), 1u);
}

TEST_F(SiteUpdatesManagerTest, FeedResultsAddNewArticlesInFrontAndTheStoreIsSavedAfterTheLast) {
  auto manager = Started();
  for (const char16_t* name : {u"a", u"b"})
    manager->Model().sites.push_back(SiteRecord{.siteUrl = u"http://" + std::u16string(name) + u".test/",
                                                .rssUrl = u"http://" + std::u16string(name) + u".test/feed"});
  manager->UpdateFeeds(180);
  // Both feeds are now outstanding; the save has to wait for their answers.
  ASSERT_EQ(manager->PendingFeeds().size(), 2u);
  const std::u16string items =
      uR"([{"url":"http://a.test/new","title":"New","date":"2026/12/31 10:00:00"},)"
      uR"({"url":"http://a.test/old","title":"Old","date":"2026/12/30 10:00:00"}])";
  const auto done = [&](const char16_t* feed, const std::u16string& list) {
    events_.Fire(u"NewsScoutHelper.UpdateRssEntryDone",
                 {{u"result", u"success"}, {u"rss_url", feed}, {u"items", list}, {u"lastmodify", u"LM"}});
  };
  // The answer brings two articles for a, but b has not answered yet.
  done(u"http://a.test/feed", items);
  EXPECT_FALSE(fs::exists(Client() / "siteupdats.json")) << "one feed still outstanding";
  done(u"http://a.test/feed", uR"([{"url":"http://a.test/old","date":"2026/12/30 10:00:00"}])");  // held already
  done(u"http://b.test/feed", u"not json");
  // By now b has answered too, with text that is no JSON. A bad list does not keep the store from
  // being written.
  EXPECT_TRUE(fs::exists(Client() / "siteupdats.json"));
  // Refers into the model's own list, so it is good only as long as this site stays and the list
  // does not grow. The removal of b at the end is harmless to it, because b stands behind it.
  const SiteRecord& a = manager->Model().sites[0];
  // Still two: the second answer named an article the site already had, and it was not added
  // again.
  ASSERT_EQ(a.items.size(), 2u);
  EXPECT_EQ(a.items[0].url, u"http://a.test/new");
  EXPECT_EQ(a.lastModify, u"LM");
  // The older article is also unread but has to wait. It is asked for after the answer for the
  // first one has come in.
  EXPECT_EQ(helper_->Count(u"AnalyzeUrl http://a.test/new"), 1u) << "the first unread article is analysed";

  // An analysis fills the first unanalysed entry of that address and cuts an analysed list to 12.
  events_.Fire(u"NewsScoutHelper.AnalyzeUrlDone", {{u"result", u"success"}, {u"url", u"http://a.test/new"},
                                                   {u"parent-rss", u"http://a.test/feed"},
                                                   {u"local_image_path", Wide(Images() / "n.png")},
                                                   {u"image_color", u"#ff000000"}});
  EXPECT_TRUE(a.items[0].analyzed);
  EXPECT_EQ(a.items[0].foundImagePath, Wide(Images() / "n.png"));
  EXPECT_EQ(helper_->Count(u"AnalyzeUrl http://a.test/old"), 1u) << "then the next pass";
  for (int n = 0; n < 10; ++n)
    events_.Fire(u"NewsScoutHelper.AnalyzeUrlDone", {{u"result", u"failed"}, {u"status", u"no image"},
                                                     {u"url", u"http://b.test/x"}, {u"parent-rss", u"http://b.test/feed"}});
  EXPECT_EQ(FindSiteByRssUrl(manager->Model().sites, u"http://b.test/feed"), manager->Model().sites.end())
      << "ten failed pictures in a row remove the site";
}

TEST_F(SiteUpdatesManagerTest, AtMostTwentyAnalysesAreAskedForInAPeriod) {
  auto manager = Started();
  for (int n = 0; n < 30; ++n) {
    const std::u16string name = tw::Utf8ToUtf16(std::to_string(n));
    SiteRecord site{.siteUrl = u"http://s" + name + u".test/", .rssUrl = u"http://s" + name + u".test/feed"};
    site.items.push_back(EntryRecord{.url = site.siteUrl + u"1"});
    manager->Model().sites.push_back(site);
  }
  // Thirty sites have one article each waiting. The first pass uses up the allowance of 20, so the
  // second pass asks for nothing.
  manager->AnalyzeNextEntries();
  EXPECT_EQ(helper_->Count(u"AnalyzeUrl"), 20u);
  manager->AnalyzeNextEntries();
  EXPECT_EQ(helper_->Count(u"AnalyzeUrl"), 20u);
  // Running the interval task starts a new allowance, and the remaining 10 fit in it: 20 + 10 =
  // 30. Had earlier articles been asked for again, the total would be higher.
  ASSERT_TRUE(tasks_.Run(kAnalyzeUrlIntervalTask));
  EXPECT_EQ(helper_->Count(u"AnalyzeUrl"), 30u) << "the next period asks for the rest, each once";
}

TEST_F(SiteUpdatesManagerTest, TheOptionListsReplaceTheSitesOnlyWhenTheirPageWasOpened) {
  auto manager = Started();
  for (const char16_t* name : {u"a", u"b", u"c"})
    manager->Model().sites.push_back(SiteRecord{.siteUrl = u"http://" + std::u16string(name) + u".test/"});
  manager->Model().blackList.items.push_back({u"X", u"http://x.test/", u""});
  // The option lists have not been written to the properties at this point. Applying them now
  // would read empty lists and wipe both the sites and the black list.
  events_.Fire(u"Option.Opened", {});
  events_.Fire(u"Option.Apply", {});
  EXPECT_EQ(manager->Model().sites.size(), 3u) << "an OK on another option page keeps every site";
  EXPECT_EQ(manager->Model().blackList.items.size(), 1u);

  events_.Fire(u"Option.SiteUpdates.Opened", {});
  // Opening the page copies the lists into properties, with a count and items numbered from 0, so
  // the third site is Items[2].
  EXPECT_EQ(properties_.values[u"client.SiteUpdates.TargetList.Count"], u"3");
  EXPECT_EQ(properties_.values[u"client.SiteUpdates.TargetList.Items[2].SiteURL"], u"http://c.test/");
  EXPECT_EQ(properties_.values[u"ui.SiteUpdates.IsAuthorizedTwitter"], u"false");
  // The page drops b and black-lists c with blanks around it.
  properties_.values[u"client.SiteUpdates.TargetList.Count"] = u"2";
  properties_.values[u"client.SiteUpdates.TargetList.Items[1].SiteURL"] = u"http://c.test/";
  properties_.values[u"client.SiteUpdates.BlackList.Count"] = u"1";
  properties_.values[u"client.SiteUpdates.BlackList.Items[0].SiteURL"] = u"  http://c.test/ ";
  events_.Fire(u"Option.Apply", {});
  // The page kept c in its target list and black-listed it as well. The black list wins, which
  // leaves a alone. The blanks around the address had to be trimmed for the two to match.
  ASSERT_EQ(manager->Model().sites.size(), 1u);
  EXPECT_EQ(manager->Model().sites[0].siteUrl, u"http://a.test/");
  ASSERT_EQ(manager->Model().blackList.items.size(), 1u);
  EXPECT_EQ(manager->Model().blackList.items[0].siteUrl, u"http://c.test/");

  events_.Fire(u"Option.Closed", {});
  // A key fails if it starts with "client.SiteUpdates.", with the dot. The feature's own switch
  // goes on with a dash after the name, so it is outside the prefix and survives the clean-up.
  for (const auto& [key, value] : properties_.values)
    EXPECT_EQ(key.rfind(u"client.SiteUpdates.", 0), std::u16string::npos) << tw::Utf16ToUtf8(key);

  // A site the page shows goes to the black list from its menu; an address no site has too.
  tabs_->active = tabs_->Add(u"1");
  events_.Fire(u"SiteUpdateManager.AddToBlackList", {{u"site-url", u"http://a.test/"}});
  events_.Fire(u"SiteUpdateManager.AddToBlackList", {{u"site-url", u"http://none.test/"}});
  EXPECT_TRUE(manager->Model().sites.empty());
  // c from the option page, then a, then the address that belongs to no site.
  EXPECT_EQ(manager->Model().blackList.items.size(), 3u);
  EXPECT_EQ(tabs_->active->browser->commands, (std::vector<std::u16string>{u"reload", u"reload"}));
}

TEST_F(SiteUpdatesManagerTest, TheStoreOutlivesTheRunWithSitesStillLookingForTheirFeed) {
  // Written before the manager starts, so the load meets a file it cannot parse.
  std::ofstream(Client() / "siteupdats.json") << "{broken";
  helper_->presets = {{{u"title", u"P"}, {u"site", u"http://p.test/"}, {u"feed", u"http://p.test/feed"}, {u"point", u"70"}}};
  {
    auto manager = Started();
    ASSERT_EQ(manager->Model().sites.size(), 1u) << "a broken store starts from the preset sites";
    EXPECT_EQ(manager->Model().sites[0].point, 70);
    tabs_->Add(u"1");
    // Two visits for each of two hosts, which makes two sites. The fake records the search for
    // their feeds but no result is fired, so they are saved with no feed.
    for (const char16_t* page : {u"http://one.test/", u"http://one.test/a", u"http://two.test/", u"http://two.test/a"})
      Visit(u"1", page);
    events_.Fire(u"Client.Finalize", {});
  }
  std::ifstream aside(Client() / "siteupdats.json.bad");
  // The unreadable store was moved aside with its content unchanged, not overwritten by the save.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), "{broken");
  auto again = Started();
  // The preset and the two visited sites, in their old order. Three and not four: the second start
  // reads a good store, so the preset is not added again.
  ASSERT_EQ(again->Model().sites.size(), 3u);
  EXPECT_EQ(again->Model().sites[1].siteUrl, u"http://one.test/");
  EXPECT_EQ(again->Model().sites[2].siteUrl, u"http://two.test/");
}

TEST_F(SiteUpdatesManagerTest, TheMenusOfferTheSiteUpdatesItemWhileOnAndTheTilesMenuCarriesItsSite) {
  auto manager = Started();
  ComPtr<YzIXmlDocument> newTab;
  ASSERT_EQ(xml_->CreateDocument(uR"(<menu><item id="Siteupdates" name="Site Updates"/></menu>)", newTab.Put()), S_OK);
  ComPtr<YzIXmlElement> item;
  // The element belongs to the document handed to the popup, so a change the manager makes to the
  // menu shows through this pointer.
  ASSERT_EQ(newTab->FindElementById(u"Siteupdates", item.Put()), S_OK);
  popup_.menus[u"newtab-popup-menu"] = UnknownPtr(static_cast<IUnknown*>(newTab.Get()));
  const auto enabled = [&] {
    // Without the attribute the item counts as enabled. A false result therefore proves that the
    // manager wrote it.
    bool value = true;
    item->GetOwnBoolByName(u"enabled", &value, true);
    return value;
  };
  properties_.values[u"client.SiteUpdates-EnableSiteUpdates"] = u"false";
  events_.Fire(u"XmlWidgetPopup.ShowMenu", {{u"id", u"newtab-popup-menu"}, {u"timing", u"before"}});
  EXPECT_FALSE(enabled());
  // The feature is on again but the item is still disabled; the change reaches it at the next
  // event that comes before the menu is shown.
  properties_.values[u"client.SiteUpdates-EnableSiteUpdates"] = u"true";
  events_.Fire(u"XmlWidgetPopup.ShowMenu", {{u"id", u"newtab-popup-menu"}, {u"timing", u"after"}});
  EXPECT_FALSE(enabled()) << "the menu has shown already";
  events_.Fire(u"XmlWidgetPopup.ShowMenu", {{u"id", u"newtab-popup-menu"}, {u"timing", u"before"}});
  EXPECT_TRUE(enabled());

  const fs::path menuFile = Client() / "SiteMenu.xml";
  std::ofstream(menuFile) << R"(<menu><item id="hide" event="SiteUpdateManager.AddToBlackList"/></menu>)";
  resources_.files[u"menu://SiteUpdates/SiteMenu.xml"] = Wide(menuFile);
  // One call has to do two things: register the menu built from the file under its id, and fire
  // the event that opens it.
  PageCall({{u"funcname", u"SiteUpdate.showMenu"}, {u"p1", PagePath()}, {u"p2", u"http://a.test/"}, {u"p3", u"10"},
            {u"p4", u"20"}},
           PagePath());
  EXPECT_EQ(popup_.menus.count(u"site-updates-menu"), 1u);
  const auto opened = events_.Named(u"XmlWidget.MenuOpen");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].Get(u"menu-id"), u"site-updates-menu");
  // The site travels with the opening event under "site-url", the same name AddToBlackList takes
  // its address from.
  EXPECT_EQ(opened[0].Get(u"site-url"), u"http://a.test/");
  EXPECT_EQ(opened[0].Get(u"page-url"), PagePath());
  EXPECT_EQ(opened[0].Get(u"window-id"), u"MainWindow");
}

// An empty icon means /favicon.ico at the root, with the port kept and the query dropped. Two
// leading slashes take over the page's scheme, one starts at the host, and other relative paths
// start from the page's folder: from /a/b/, ../../i.ico climbs to /i.ico. A page that is no
// address gives an empty string.
TEST(SiteUpdatesIconTest, APagesIconIsFoundAgainstThePagesAddress) {
  const struct {
    const char16_t* page;
    const char16_t* icon;
    const char16_t* resolved;
  } cases[] = {
      {u"http://h.test/a/b/page.html?q=1", u"", u"http://h.test/favicon.ico"},
      {u"https://h.test:8443/a/", u"", u"https://h.test:8443/favicon.ico"},
      {u"https://h.test/a/", u"//cdn.test/i.ico", u"https://cdn.test/i.ico"},
      {u"http://h.test/a/", u"http://other.test/i.ico", u"http://other.test/i.ico"},
      {u"http://h.test/a/b/page.html?q=1", u"/i.ico", u"http://h.test/i.ico"},
      {u"http://h.test/a/b/page.html", u"i.ico", u"http://h.test/a/b/i.ico"},
      {u"http://h.test/a/b/page.html", u"./i.ico", u"http://h.test/a/b/i.ico"},
      {u"http://h.test/a/b/page.html", u"../../i.ico", u"http://h.test/i.ico"},
      {u"not an address", u"i.ico", u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ResolveRelativeUrl(c.page, c.icon), c.resolved) << tw::Utf16ToUtf8(c.page) << " " << tw::Utf16ToUtf8(c.icon);
}

// The result is the processors that process and system share, without bit 0; zero means that the
// thread's processors are left as they are. With process 0b11 and system 0xFFFF the shared mask is
// 0b11, and dropping bit 0 leaves 0b10. With 0b1 nothing would be left, so the answer is 0.
TEST(SiteUpdatesUiThread, OnFourProcessorsOrMoreTheUiThreadKeepsOffProcessorZeroUnlessNothingElseIsLeft) {
  const struct {
    DWORD machine;
    DWORD_PTR process, system, kept;
  } cases[] = {
      {3, 0b111, 0b111, 0},            // a small machine: untouched
      {4, 0b1111, 0b1111, 0b1110},
      {16, 0xFFFF, 0xFFFF, 0xFFFE},
      {16, 0b11, 0xFFFF, 0b10},         // a process given processors 0 and 1
      {16, 0b1, 0xFFFF, 0},             // processor 0 alone: untouched
      {16, 0x7000, 0xFFFF, 0x7000},     // a process kept off processor 0 already
      {4, 0b110000, 0b1111, 0},         // nothing the machine and the process share
  };
  for (const auto& c : cases)
    EXPECT_EQ(UiThreadProcessors(c.machine, c.process, c.system), c.kept) << c.machine << " " << c.process;
}

}  // namespace
}  // namespace site_updates
