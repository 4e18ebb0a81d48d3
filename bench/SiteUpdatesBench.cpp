// The site updates' work that grows with what the user follows: a 10 000-item feed fetched from
// a loopback feed site and read by the feed store, 10 000 page loads ("Browser.Changed") while
// the store holds 100 sites and 300 posts, and the store of such a model written. Each against
// the least the same data asks for: RapidXML's parse of the feed's bytes, the site key of each
// loaded address, and the durable write of the store's text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <rapidxml/rapidxml.hpp>

#include "BenchMain.h"
#include "FeedSite.h"
#include "FeedStore.h"
#include "HttpNetworkService.h"
#include "SiteUpdatesComposition.h"
#include "SiteUpdatesManager.h"
#include "SiteUpdatesStore.h"
#include "SiteUpdatesTestModel.h"
#include "XmlService.h"
#include "core_library/TextFiles.h"
#include "core_library/testing/FakeEventService.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/FakeSkinResources.h"
#include "core_library/testing/TestPluginService.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/root.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;
using namespace site_updates;

// Measures three jobs of the site updates, each paired with a floor that does the bare minimum on
// the same data: fetching and reading a feed, handling page loads, and saving the store. `setUp`
// fills one shared `Data` object with the model, the addresses, the feed's bytes and a running
// loopback site; the benchmarks read from it and `tearDown` stops the site and deletes the folder.
// The benchmarks use that object without a check, so they depend on `setUp` having succeeded. The
// report prints each job's time as a ratio to its floor.
constexpr int kFeedItems = 10000;
constexpr int kLoads = 10000;
constexpr int kSites = 100;
constexpr int kPosts = 300;

// The calls here pass a std::string or a path. A bare string literal would convert to either and
// make the call ambiguous, so wrap it in a std::string first.
std::u16string Wide(const std::string& text) { return tw::Utf8ToUtf16(text); }
std::u16string Wide(const fs::path& path) { return tw::Utf8ToUtf16(path.string()); }

// 100 sites of 10 articles each, and 300 posts of users who share the sites' pages.
SiteUpdatesModel FullModel() {
  SiteUpdatesModel model;
  for (int s = 0; s < kSites; ++s) {
    const std::string site = "http://site" + std::to_string(s) + ".example/";
    SiteRecord record{.siteUrl = Wide(site), .siteTitle = Wide("Site " + std::to_string(s)),
                      .rssUrl = Wide(site + "feed.xml"), .point = 30 + s};
    for (int a = 0; a < 10; ++a)
      record.items.push_back(EntryRecord{.type = u"feed", .title = Wide("Article " + std::to_string(a)),
                                         .url = Wide(site + "news/" + std::to_string(a)), .date = u"2026/12/31 10:00:00"});
    model.sites.push_back(std::move(record));
  }
  // Posts go round the sites, three to each. Because 10 divides 100, the three posts on a site
  // come from the same user: posts 7, 107 and 207 share site 7 and are all by "user7".
  for (int p = 0; p < kPosts; ++p)
    model.twitter.items.push_back(EntryRecord{.type = u"twitter", .title = Wide("Post " + std::to_string(p)),
                                              .url = Wide("http://site" + std::to_string(p % kSites) + ".example/shared"),
                                              .userId = Wide("user" + std::to_string(p % 10))});
  return model;
}

// The addresses the user loads, over the sites and pages the store knows and beyond.
std::vector<std::u16string> Loads() {
  std::vector<std::u16string> loads;
  // Load 250 is site 10, article 5. Numbers 100 to 119 name sites that the store does not hold,
  // which makes 1660 of the 10000 loads. The article numbers 0 to 6 all exist on the known sites,
  // and the addresses repeat after 840 loads.
  for (int i = 0; i < kLoads; ++i)
    loads.push_back(Wide("http://site" + std::to_string(i % (kSites + 20)) + ".example/news/" + std::to_string(i % 7)));
  return loads;
}

// The model and the addresses are filled by their initializers when the object is made;
// `feedBytes` and the site's content have to be added by `setUp`.
struct Data {
  fs::path folder = fs::path(tw::PlatformRoot()) / "site-updates-bench";
  tw::standins::FeedSite site;
  std::string feedBytes;
  SiteUpdatesModel model = FullModel();
  std::vector<std::u16string> loads = Loads();
};
// A pointer, so that the folder path, the site and the model are made in `setUp` and not during
// static initialization, and can be destroyed at a chosen moment in `tearDown`.
std::unique_ptr<Data> data;

void FetchAndReadA10000ItemFeed(benchmark::State& state) {
  TestServiceCore core;
  ComPtr<HttpNetworkService> network = HttpNetworkService::Create();
  // The temporary ComPtr takes a reference of its own and `Detach` passes it on unreleased, so the
  // registered pointer does not depend on the reference held by `network`.
  core.Add("HttpNetworkService", ComPtr<YzIHttpNetworkService>(network.Get()).Detach());
  const std::u16string url = Wide(data->site.Url("/feed.xml"));
  for (auto _ : state) {
    FeedStore store;  // a store of its own each time: a known Last-Modified would skip the body
    // The order matters: the request names the feed, `FetchNext` does the transfer, and `GetFeed`
    // then reads what was stored under the same address.
    store.RequestUpdate(url);
    store.FetchNext();
    INT feedState = 0;
    std::vector<FeedPair> pairs;
    store.GetFeed(url, feedState, pairs);
    benchmark::DoNotOptimize(pairs);
  }
}
BENCHMARK(FetchAndReadA10000ItemFeed)->Unit(benchmark::kMillisecond);

void RapidXmlParseOfTheFeedFloor(benchmark::State& state) {
  for (auto _ : state) {
    // RapidXML parses in place: it writes terminators into its input and needs a closing zero. A
    // fresh copy on each pass keeps `feedBytes` intact, and the cost of copying counts towards the
    // floor. The nodes point into `bytes`, which is declared first and so outlives the document.
    std::vector<char> bytes(data->feedBytes.begin(), data->feedBytes.end());
    bytes.push_back('\0');
    rapidxml::xml_document<char> document;
    document.parse<0>(bytes.data());
    benchmark::DoNotOptimize(document.first_node());
  }
}
BENCHMARK(RapidXmlParseOfTheFeedFloor)->Unit(benchmark::kMillisecond);

// The manager with the services it asks for, its store holding the full model.
void LoadPagesWith100SitesAnd300Posts(benchmark::State& state) {
  using core_library::testing::FakeEventService;
  const fs::path client = data->folder / "client";
  fs::create_directories(client / "siteupdates_image");
  // The store file has to exist before the manager starts, so that it comes up with the full model
  // instead of an empty one.
  WriteUtf8TextFile(Wide(client / "siteupdats.json").c_str(), StoreText(data->model).c_str());
  FakeEventService events;
  core_library::testing::FakeDirectoryService directories;
  core_library::testing::FakePropertyService properties;
  testing::DelayedTasks tasks;
  core_library::testing::FakeSkinResources resources;
  ComPtr<testing::FakeNewsScoutHelper> helper = testing::FakeNewsScoutHelper::Make();
  ComPtr<testing::PageTabs> tabs = testing::PageTabs::Make();
  ComPtr<XmlService> xml = XmlService::Create();
  core_library::testing::TestPluginService plugins;
  // Declared after the fakes registered in it, so it is destroyed before them and never holds a
  // pointer to a service that is already gone.
  TestServiceCore core;
  // The key and the file name repeat the spelling used for the file written above; changing one of
  // them alone would separate the manager from its store.
  directories.paths[u"file.siteupdats.json"] = Wide(client / "siteupdats.json");
  directories.paths[u"file.siteupdats.html"] = Wide(client / "siteupdats.html");
  directories.paths[u"user.setting.client"] = Wide(client);
  properties.values[u"client.SiteUpdates-EnableSiteUpdates"] = u"true";
  core.Add("EventService", static_cast<YzIEventService*>(&events));
  core.Add("DirectoryService", static_cast<YzIDirectoryService*>(&directories));
  core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties));
  core.Add("TaskService", static_cast<YzITaskService*>(&tasks));
  core.Add("GraphicResourceService", static_cast<YzIGraphicResourceService*>(&resources));
  core.Add("PluginService", static_cast<YzIPluginService*>(&plugins));
  core.Add("XmlService", ComPtr<YzIXmlService>(xml.Get()).Detach());
  plugins.Add("NewsScoutHelperPlugin", static_cast<YzINewsScoutHelper*>(helper.Get()));
  plugins.Add("TabManager", static_cast<YzITabManager*>(tabs.Get()));
  // The tabs "{B0}" to "{B9}" are the ones that the events below name through `i % 10`.
  for (int b = 0; b < 10; ++b) tabs->Add(Wide("{B" + std::to_string(b) + "}"));
  {
    // The inner block ends the manager's life before that of the services around it. It is made
    // before the two start-up events, since it can react only to events fired while it exists.
    auto manager = SiteUpdatesManager::Make();
    events.Fire(u"Client.Initialize", {});
    events.Fire(u"Client.Initialized", {});
    // Start-up stays outside the timing. The manager is kept from one iteration to the next, so
    // later passes repeat the same loads on the state that earlier ones left.
    for (auto _ : state) {
      for (int i = 0; i < kLoads; ++i)
        events.Fire(u"Browser.Changed", {{u"event", u"OnBrowseComplete"},
                                         {u"browser-id", Wide("{B" + std::to_string(i % 10) + "}")},
                                         {u"uri", data->loads[std::size_t(i)]}});
    }
    // The plug-ins are withdrawn while the manager is still alive; it goes at the closing brace
    // that follows.
    plugins.Remove("NewsScoutHelperPlugin");
    plugins.Remove("TabManager");
  }
}
BENCHMARK(LoadPagesWith100SitesAnd300Posts)->Unit(benchmark::kMillisecond);

void SiteKeysOfTheLoadsFloor(benchmark::State& state) {
  // Computes one key for each address, with no events and no store, over the same 10000 loads.
  for (auto _ : state)
    for (const std::u16string& load : data->loads) benchmark::DoNotOptimize(MakeSiteKey(load));
}
BENCHMARK(SiteKeysOfTheLoadsFloor)->Unit(benchmark::kMillisecond);

void SaveStoreOfAFullModel(benchmark::State& state) {
  const std::u16string path = Wide(data->folder / "saved.json");
  // Starts from the model, so turning it into text is part of the time here, unlike in the floor
  // below.
  for (auto _ : state) benchmark::DoNotOptimize(SaveStoreFile(path, data->model, false));
}
BENCHMARK(SaveStoreOfAFullModel)->Unit(benchmark::kMillisecond);

void WriteTheStoresTextFloor(benchmark::State& state) {
  const std::u16string path = Wide(data->folder / "written.json");
  // The text is made once before the loop, which leaves just the file write in the floor.
  const std::u16string text = StoreText(data->model);
  for (auto _ : state) benchmark::DoNotOptimize(WriteUtf8TextFile(path.c_str(), text.c_str()));
}
BENCHMARK(WriteTheStoresTextFloor)->Unit(benchmark::kMillisecond);

const tw::bench::BenchProgramRegistration kProgram({
    .setUp =
        [] {
          // Comes first because all the steps below store into this object. If the site then fails
          // to start, the object stays and `tearDown` still cleans it up.
          data = std::make_unique<Data>();
          fs::create_directories(data->folder);
          std::vector<tw::standins::FeedSiteItem> items;
          for (int i = 0; i < kFeedItems; ++i)
            items.push_back({"Article " + std::to_string(i) + " of the day", "/news/" + std::to_string(i)});
          // Made from the same items as the published feed, so the floor parses the content that
          // the feed store has to read.
          data->feedBytes = tw::standins::FeedSite::FeedText(tw::standins::FeedKind::kRss2, items);
          if (!data->site.Start(false)) return false;
          data->site.Publish("/feed.xml", tw::standins::FeedKind::kRss2, items, "Wed, 21 Oct 2015 07:28:00 GMT");
          return true;
        },
    .report =
        [](const tw::bench::RatioReporter& times) {
          std::printf("\nA %d-item feed fetched and read by the feed store, to RapidXML's parse of its bytes:\n", kFeedItems);
          tw::bench::PrintTimeRatio(times, "Feed", "FetchAndReadA10000ItemFeed", "RapidXmlParseOfTheFeedFloor");
          std::printf("%d page loads with %d sites and %d posts, to the site keys of the addresses:\n", kLoads, kSites, kPosts);
          tw::bench::PrintTimeRatio(times, "Page loads", "LoadPagesWith100SitesAnd300Posts", "SiteKeysOfTheLoadsFloor");
          std::printf("The store of that model saved, to the durable write of its text:\n");
          tw::bench::PrintTimeRatio(times, "Store", "SaveStoreOfAFullModel", "WriteTheStoresTextFloor");
        },
    .tearDown =
        [] {
          // Covers a run in which `setUp` never made the object.
          if (!data) return;
          data->site.Stop();
          std::error_code ignored;
          // With an error_code, `remove_all` reports a failure instead of throwing, so a file
          // still in use cannot break the shutdown. The path is part of `data`, so the reset has
          // to come last.
          fs::remove_all(data->folder, ignored);
          data.reset();
        },
});

}  // namespace
