/*
 * Checks how open tabs, visited top sites and the store's own data become the lists of opened and
 * archived sites. Small helpers build the tabs and top sites, the list functions turn them into
 * entries, and Hosts reduces entries to their names for comparing. BuildOpenedTopSites also writes
 * the current group's order into the store, so calls that share a store build on what the earlier
 * ones left. The last two tests edit such an order directly.
 */
#include <gtest/gtest.h>

#include "CabinetPageData.h"
#include "CabinetSiteLists.h"
#include "platform/utf16.h"

namespace cabinet {
namespace {

// The site's own score is fixed at 3, so in these tests only the pages' scores can set one site
// apart from another.
HostVisits Site(const std::u16string& host, std::initializer_list<std::pair<std::u16string, int>> pages = {}) {
  HostVisits site{host, 3, {}};
  for (const auto& [url, score] : pages) site.pages[url] = PageVisits{score, u"Title of " + url, {}};
  return site;
}

TabModelView OneGroup(std::vector<TabView> tabs) {
  TabModelView view;
  view.groups.push_back(GroupView{u"{G1}", false, std::move(tabs), {}});
  view.current = 0;
  return view;
}

std::vector<std::u16string> Hosts(const std::vector<SiteEntry>& entries) {
  std::vector<std::u16string> hosts;
  for (const SiteEntry& e : entries) hosts.push_back(e.host);
  return hosts;
}

// Matches a bare path, which holds no host to group the tab by.
const SiteUpdatesCheck kSiteUpdates = [](const std::u16string& url) { return url == u"/profile/siteupdats.html"; };

TEST(CabinetSiteLists, OpenedTopSitesFollowTheGroupsOrderAndExtendIt) {
  const std::vector<HostVisits> top = {Site(u"b.example"), Site(u"a.example")};
  // The tabs show a.example first while the top sites start with b.example, so the result tells
  // which of the two sets the first order. other.example is no top site and is left out.
  const TabModelView tabs = OneGroup({{u"{1}", u"http://a.example/", u"A"},
                                      {u"{2}", u"http://b.example/", u"B"},
                                      {u"{3}", u"http://a.example/x", u"A x"},
                                      {u"{4}", u"http://other.example/", u"O"}});
  CabinetCollections store;
  EXPECT_EQ(Hosts(BuildOpenedTopSites(top, tabs, store, kSiteUpdates)),
            (std::vector<std::u16string>{u"a.example", u"b.example"}));  // by first tab without an order
  EXPECT_EQ(store.topSitesOrder[u"{G1}"], (std::vector<std::u16string>{u"a.example", u"b.example"}));

  // gone.example has no open tab and a.example is not in this order, so b.example leads the list
  // and a.example is added at the end.
  store.topSitesOrder[u"{G1}"] = {u"gone.example", u"b.example"};
  const auto entries = BuildOpenedTopSites(top, tabs, store, kSiteUpdates);
  EXPECT_EQ(Hosts(entries), (std::vector<std::u16string>{u"b.example", u"a.example"}));
  // Hosts no longer open stay in the order.
  EXPECT_EQ(store.topSitesOrder[u"{G1}"], (std::vector<std::u16string>{u"gone.example", u"b.example", u"a.example"}));
  // Both tabs of a.example fold into one entry, which takes its name from the first of them.
  EXPECT_EQ(entries[1].tabs, (std::vector<SiteTab>{{u"{1}", u"http://a.example/"}, {u"{3}", u"http://a.example/x"}}));
  EXPECT_EQ(entries[1].name, u"A");

  // Without a current group nothing is listed and no order is touched.
  TabModelView none = tabs;
  none.current = -1;
  CabinetCollections untouched;
  EXPECT_TRUE(BuildOpenedTopSites(top, none, untouched, kSiteUpdates).empty());
  EXPECT_TRUE(untouched.topSitesOrder.empty());
}

TEST(CabinetSiteLists, TheSitesPageComesFirstAndTheUsersNameNamesIt) {
  const std::vector<HostVisits> top = {Site(u"a.example")};
  // The long page is the first tab, so the root page can lead only because its address is shorter.
  const TabModelView tabs = OneGroup({{u"{1}", u"http://a.example/long/page", u"Long"}, {u"{2}", u"http://a.example/", u"Root"}});
  CabinetCollections store;
  auto entries = BuildOpenedTopSites(top, tabs, store, kSiteUpdates);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].tabs.front().tabId, u"{2}");  // the shorter address
  EXPECT_EQ(entries[0].name, u"Root");
  // The page stored for the host goes before the shorter address, and the stored title goes before
  // the tab's.
  store.hostInfo[u"a.example"] = HostInfo{u"My A", u"http://a.example/long/page"};
  entries = BuildOpenedTopSites(top, tabs, store, kSiteUpdates);
  EXPECT_EQ(entries[0].tabs.front().tabId, u"{1}");
  EXPECT_EQ(entries[0].name, u"My A");
  // The other opened sites keep the page's own title.
  store.hostInfo[u"c.example"] = HostInfo{u"My C", u""};
  const auto opened = BuildOpenedSites({}, OneGroup({{u"{5}", u"http://c.example/", u""}}), store, kSiteUpdates);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].name, u"http://c.example/");  // no title: the address
}

TEST(CabinetSiteLists, OpenedSitesNameTheEmptyPageAndTheSiteUpdatesPage) {
  const std::vector<HostVisits> top = {Site(u"a.example")};
  // Six tabs make three entries: the two blank tabs share one, a.example is left out as a top
  // site, and the text without a host gets none.
  const TabModelView tabs = OneGroup({{u"{1}", u"about:blank", u""},
                                      {u"{2}", u"http://a.example/", u"A"},
                                      {u"{3}", u"/profile/siteupdats.html", u"Updates"},
                                      {u"{4}", u"no address", u"X"},
                                      {u"{5}", u"http://c.example/", u"C"},
                                      {u"{6}", u"about:blank", u""}});
  const auto opened = BuildOpenedSites(top, tabs, CabinetCollections{}, kSiteUpdates);
  EXPECT_EQ(Hosts(opened), (std::vector<std::u16string>{u"about:blank", u"SiteUpdates", u"c.example"}));
  EXPECT_EQ(opened[0].tabs.size(), 2u);
}

TEST(CabinetSiteLists, TheArchiveHoldsTopSitesNoGroupShowsWithTheirFrequentPages) {
  // Pages of score 3 and 5 count as frequent, those of 2 and 1 do not. That leaves low.example
  // with nothing to list, so it gets no entry at all.
  const std::vector<HostVisits> top = {
      Site(u"a.example", {{u"http://a.example/two", 2}, {u"http://a.example/three-longer", 3}, {u"http://a.example/5", 5}}),
      Site(u"open-elsewhere.example", {{u"http://open-elsewhere.example/", 4}}),
      Site(u"low.example", {{u"http://low.example/", 1}})};
  TabModelView tabs = OneGroup({});
  // The current group is still the empty first one. The tab shows another page than the visited
  // one, so the site must be matched by its host.
  tabs.groups.push_back(GroupView{u"{G2}", false, {{u"{9}", u"http://open-elsewhere.example/x", u""}}, {}});
  CabinetCollections store;
  auto archive = BuildArchivedSites(top, tabs, store, kSiteUpdates);
  ASSERT_EQ(archive.size(), 1u);
  EXPECT_EQ(archive[0].host, u"a.example");
  ASSERT_EQ(archive[0].items.size(), 2u);  // the page of score 2 is no frequent page
  EXPECT_EQ(archive[0].items[0].url, u"http://a.example/5");
  EXPECT_EQ(archive[0].name, u"Title of http://a.example/5");
  // A top site open in another group is neither opened here nor archived.
  EXPECT_TRUE(BuildOpenedTopSites(top, tabs, store, kSiteUpdates).empty());

  // An empty title gives the site no name of its own, so the name comes from the title of the
  // stored page instead of the page of score 5.
  store.hostInfo[u"a.example"] = HostInfo{u"", u"http://a.example/three-longer"};
  archive = BuildArchivedSites(top, tabs, store, kSiteUpdates);
  EXPECT_EQ(archive[0].name, u"Title of http://a.example/three-longer");
  // The archive's JSON shows the site's own page.
  PageDataSources sources;
  // The prefix records which size was asked for, so the JSON below shows both the chosen page and
  // that its small picture is used.
  sources.thumbnail = [](const std::u16string& url, bool large) { return (large ? u"L:" : u"S:") + url; };
  const std::u16string json = BuildArchiveListJson(archive, store, sources);
  EXPECT_NE(json.find(u"\"thumbnail\":\"S:http:\\/\\/a.example\\/three-longer\""), std::u16string::npos) << tw::Utf16ToUtf8(json);
}

TEST(CabinetSiteLists, TheSitesNameIsTheUsersElseTheGivenOne) {
  CabinetCollections store;
  store.hostInfo[u"a.example"] = HostInfo{u"Mine", u""};
  // The last argument decides what a host without a stored name gives: false falls back to the
  // page's title, true gives an empty text. An address without a host gives an empty text even
  // with false.
  EXPECT_EQ(GetSiteTitle(store, u"http://a.example/x", u"Page", false), u"Mine");
  EXPECT_EQ(GetSiteTitle(store, u"http://a.example/x", u"Page", true), u"Mine");
  EXPECT_EQ(GetSiteTitle(store, u"http://b.example/", u"Page", false), u"Page");
  EXPECT_EQ(GetSiteTitle(store, u"http://b.example/", u"Page", true), u"");
  EXPECT_EQ(GetSiteTitle(store, u"no address", u"Page", false), u"");
}

TEST(CabinetSiteLists, ATopSiteDraggedOnThePageMovesAmongTheVisibleOnes) {
  using Order = std::vector<std::u16string>;
  // Both positions count visible hosts only, and the target is counted after the host is taken
  // out: moving A from 0 to 1 in A, B, C first leaves B, C and then puts A between them.
  struct Case {
    Order order;
    int from, to;
    Order moved;
  };
  const Order visible = {u"A", u"B", u"C"};
  const Case cases[] = {
      {{u"A", u"B", u"C"}, 0, 2, {u"B", u"C", u"A"}},
      {{u"A", u"B", u"C"}, 0, 1, {u"B", u"A", u"C"}},
      {{u"A", u"B", u"C"}, 2, 0, {u"C", u"A", u"B"}},
      {{u"A", u"x", u"B", u"C"}, 0, 2, {u"x", u"B", u"C", u"A"}},  // a hidden host keeps its place, uncounted
      {{u"A", u"B", u"C"}, -1, 1, {u"A", u"B", u"C"}},            // nothing taken, nothing put
      {{u"A", u"B", u"C"}, 3, 0, {u"A", u"B", u"C"}},             // from past the order
  };
  for (const Case& c : cases) {
    // The move edits the order in place, so each case works on a copy.
    Order order = c.order;
    MoveTopSiteInOrder(order, c.from, c.to, visible);
    EXPECT_EQ(order, c.moved) << c.from << " to " << c.to;
  }
}

TEST(CabinetSiteLists, AHostPlacedInTheOrderCountsOnlyOpenTopSites) {
  using Order = std::vector<std::u16string>;
  const Order visible = {u"B", u"C", u"H"};
  // H is visible but not yet in the order, so the first call inserts it; x is not visible and
  // takes up no position.
  Order order = {u"x", u"B", u"C"};
  MoveHostInTopSitesOrder(order, 0, u"H", visible);
  EXPECT_EQ(order, (Order{u"x", u"H", u"B", u"C"}));  // before the first open one, after the closed one
  // Starts from the order the first call left. H is taken out, and with only B and C to count,
  // position 5 lies past the end and H is not put back.
  MoveHostInTopSitesOrder(order, 5, u"H", visible);
  EXPECT_EQ(order, (Order{u"x", u"B", u"C"}));  // past them all: out of the order
}

}  // namespace
}  // namespace cabinet
