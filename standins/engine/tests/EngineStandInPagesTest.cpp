// The test mode's pages and tabs: what a page says about itself and the messages a load sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestPage.h"
#include "TestTab.h"
#include "engine_protocol/EnginePayloads.h"

namespace engine_standin {
namespace {

using namespace engine_protocol;

// Both a feed and a search link are pairs of strings, but a feed keeps its address first and a
// search its title first, so a swapped pair still compiles and only these comparisons notice it.
TEST(TestPage, ReadsTitleIconFeedsAndSearchLinksAgainstTheAddress) {
  // The markup varies on purpose: an upper-case tag, white space and an entity in the title,
  // double, single and no quotes, and a self-closing link. The stylesheet must end up in none of
  // the lists.
  const std::string html =
      "<html><head><TITLE>\n  Fish &amp; Chips </TITLE>"
      "<link rel=\"shortcut icon\" href=\"/img/fav.png\">"
      "<link rel=alternate type='application/rss+xml' title='News' href='feed.xml'/>"
      "<link rel=\"search\" type=\"application/opensearchdescription+xml\" title=\"Find\" href=\"//127.0.0.1:8/os.xml\">"
      "<link rel=\"stylesheet\" href=\"a.css\"></head></html>";
  const PageInfo page = ParsePage(html, "http://127.0.0.1:8/dir/page.html?q=1");
  EXPECT_EQ(page.title, "Fish & Chips");
  EXPECT_EQ(page.icon, "http://127.0.0.1:8/img/fav.png");
  ASSERT_EQ(page.feeds.size(), 1u);
  EXPECT_EQ(page.feeds[0], (std::pair<std::string, std::string>{"http://127.0.0.1:8/dir/feed.xml", "News"}));
  ASSERT_EQ(page.searches.size(), 1u);
  EXPECT_EQ(page.searches[0], (std::pair<std::string, std::string>{"Find", "http://127.0.0.1:8/os.xml"}));
}

TEST(TestPage, APageWithoutTitleOrIconTakesItsAddressAndTheOriginsIcon) {
  // The title falls back to the whole address, while the icon keeps only scheme, host and port:
  // /a/b is dropped before /favicon.ico is added.
  PageInfo page = ParsePage("<p>no head</p>", "http://localhost:9/a/b");
  EXPECT_EQ(page.title, "http://localhost:9/a/b");
  EXPECT_EQ(page.icon, "http://localhost:9/favicon.ico");
  // An unfinished title is no title; a file has no origin to ask for an icon.
  page = ParsePage("<title>cut", "file:///tmp/x.html");
  EXPECT_EQ(page.title, "file:///tmp/x.html");
  EXPECT_EQ(page.icon, "");
}

TEST(TestPage, OnlyFileAndLoopbackAddressesAreRead) {
  const std::pair<const char*, bool> cases[] = {
      {"file:///tmp/a.html", true},         {"http://127.0.0.1:80/", true},  {"http://127.1.2.3/x", true},
      {"http://LOCALHOST:5/", true},        {"http://user@127.0.0.1/", true}, {"https://127.0.0.1/", false},
      {"http://127.0.0.1.example.com/", false}, {"http://10.0.0.1/", false},  {"http://example.com/", false},
      {"about:blank", false},               {"http://127.0.0/", false},
  };
  for (const auto& [address, readable] : cases) EXPECT_EQ(IsReadableAddress(address), readable) << address;
  EXPECT_EQ(FetchPage("http://example.com/"), "");
}

TEST(TestPage, TheColourOfAnAddressIsOpaqueAndTellsAddressesApart) {
  // The opaque alpha overwrites the hash's top byte, so 0xE4 becomes 0xFF and the lower 24 bits
  // stay.
  EXPECT_EQ(AddressColour("a") >> 24, 0xFFu);
  // FNV-1a of "a" is 0xE40C292C.
  EXPECT_EQ(AddressColour("a"), 0xFF0C292Cu);
  // With alpha fixed, only 24 bits tell addresses apart: different colours hold for this pair, not
  // for every pair.
  EXPECT_NE(AddressColour("file:///one"), AddressColour("file:///two"));
}

std::vector<std::string> Names(const std::vector<OutMessage>& messages) {
  std::vector<std::string> names;
  for (const OutMessage& message : messages) names.push_back(message.name);
  return names;
}

// Reads the nth message of that name, counted from 0. Failures are recorded without stopping, as
// gtest's ASSERT macros need a function returning void; the caller then goes on with a default
// payload.
template <class Payload>
Payload Find(const std::vector<OutMessage>& messages, const std::string& name, int nth = 0) {
  Payload payload;
  for (const OutMessage& message : messages) {
    // The name is tested first, so nth counts down only on matches: with nth 1 the first "Notify"
    // is passed over and the second is read.
    if (message.name == name && nth-- == 0) {
      EXPECT_TRUE(ReadEnginePayload(message.bytes.data(), message.bytes.size(), payload));
      return payload;
    }
  }
  ADD_FAILURE() << "no " << name;
  return payload;
}

// Takes the place of fetching and parsing, so the tab tests need no server. Any address but the
// full one is its own title and has no icon, feeds or searches.
PageInfo Pages(const std::string& address) {
  if (address == "http://127.0.0.1/full") return {"Full", "http://127.0.0.1/i.ico", {{"http://127.0.0.1/f", "F"}}, {{"S", "http://127.0.0.1/s"}}};
  return {address, {}, {}, {}};
}

TEST(TestTab, ALoadSendsItsMessagesInTheBrowsersOrder) {
  TestTab tab(4, Pages);
  const std::vector<OutMessage> load = tab.Navigate("http://127.0.0.1/full");
  EXPECT_EQ(Names(load), (std::vector<std::string>{"Notify", "URLChanged", "NavigationEntryCommited", "DidNavigate",
                                                   "TitleChanged", "FaviconChanged", "RSSFeedFound", "AddOpenSearch",
                                                   "Notify", "LoadCompletedMainFrame", "GetTabInfoAck"}));
  const auto start = Find<NotifyPayload>(load, "Notify");
  // Asserted, not expected, because the next lines index the entries.
  ASSERT_EQ(start.entries.size(), 2u);
  EXPECT_EQ(start.entries[0].name, "LoadingStateChanged");
  EXPECT_EQ(start.entries[1].name, "DidStartLoading");
  const auto stop = Find<NotifyPayload>(load, "Notify", 1);
  ASSERT_EQ(stop.entries.size(), 2u);
  LoadingStateChangedPayload state;
  // A batch entry carries its own packed payload, so it takes a second read after the batch
  // itself.
  ASSERT_TRUE(ReadEnginePayload(stop.entries[0].payload.data(), stop.entries[0].payload.size(), state));
  EXPECT_FALSE(state.is_loading);
  EXPECT_EQ(state.title, u"Full");
  EXPECT_EQ(stop.entries[1].name, "DidStopLoading");
  const auto committed = Find<NavigationEntryCommitedPayload>(load, "NavigationEntryCommited");
  EXPECT_EQ(committed.tab_id, 4u);
  EXPECT_EQ(committed.commit_type, kCommitNewEntry);
  EXPECT_EQ(committed.index, 0);
  EXPECT_EQ(committed.title, u"Full");
  EXPECT_EQ(Find<DidNavigatePayload>(load, "DidNavigate").navigation_type, kNavigateTyped);
  EXPECT_EQ(Find<URLChangedPayload>(load, "URLChanged").security_status, u"");
  EXPECT_EQ(Find<URLChangedPayload>(tab.Navigate("https://x.test/"), "URLChanged").security_status, u"SSL");
}

TEST(TestTab, HistoryMovesCommitExistingEntriesAndANewBranchPrunesTheRest) {
  TestTab tab(1, Pages);
  tab.Navigate("http://a/");
  tab.Navigate("http://b/");
  tab.Navigate("http://c/");
  // Three entries with the last one current: from index 2, an offset of -2 lands on 0.
  auto back = tab.GoToOffset(-2);
  EXPECT_EQ(tab.CurrentUrl(), "http://a/");
  auto committed = Find<NavigationEntryCommitedPayload>(back, "NavigationEntryCommited");
  EXPECT_EQ(committed.commit_type, kCommitExistingEntry);
  EXPECT_EQ(committed.index, 0);
  // A refused move sends nothing and must leave the current entry at 0, on which the pruning below
  // depends.
  EXPECT_TRUE(tab.GoToOffset(-1).empty());  // before the first entry
  EXPECT_TRUE(tab.GoToOffset(3).empty());   // beyond the last

  // From index 0 the new entry takes index 1, so the two entries from there on, b and c, go first;
  // a and d remain.
  const auto branch = tab.Navigate("http://d/");
  const auto pruned = Find<NavigationListPrunedPayload>(branch, "NavigationListPruned");
  EXPECT_EQ(pruned.count, 2u);
  EXPECT_EQ(pruned.start_index, 1);
  committed = Find<NavigationEntryCommitedPayload>(branch, "NavigationEntryCommited");
  EXPECT_EQ(committed.index, 1);
  EXPECT_EQ(committed.commit_type, kCommitNewEntry);
  EXPECT_EQ(tab.size(), 2u);

  EXPECT_EQ(Find<DidNavigatePayload>(tab.Reload(), "DidNavigate").navigation_type, kNavigateReload);
  // Only the current entry d survives: a, at index 0, is pruned, and no load follows.
  const auto cleared = tab.ClearHistory();
  ASSERT_EQ(Names(cleared), (std::vector<std::string>{"NavigationListPruned"}));
  EXPECT_EQ(Find<NavigationListPrunedPayload>(cleared, "NavigationListPruned").start_index, 0);
  EXPECT_EQ(tab.size(), 1u);
}

TEST(TestTab, ARestoredTabReportsItsEntriesThenLoadsTheCurrentOne) {
  TestTab tab(2, Pages);
  // The last argument is the current entry's index in the list, here b.
  const auto load = tab.Restore({{"http://a/", "A"}, {"http://b/", "B"}, {"http://c/", ""}}, 1);
  // Ascending, every entry ahead of the current one included, the commit last of the list.
  std::vector<int32_t> changed;
  // Find goes by message order, so the collected indexes show the order of sending.
  for (int nth = 0; nth < 3; ++nth) changed.push_back(Find<NavigationEntryChangedPayload>(load, "NavigationEntryChanged", nth).index);
  EXPECT_EQ(changed, (std::vector<int32_t>{0, 1, 2}));
  // The third entry was restored without a title and is reported under its address.
  EXPECT_EQ(Find<NavigationEntryChangedPayload>(load, "NavigationEntryChanged", 2).title, u"http://c/");
  const auto committed = Find<NavigationEntryCommitedPayload>(load, "NavigationEntryCommited");
  EXPECT_EQ(committed.index, 1);
  EXPECT_EQ(tab.CurrentUrl(), "http://b/");
  // One step forward reaches index 2, so the entries after the current one were really kept.
  EXPECT_EQ(Find<NavigationEntryCommitedPayload>(tab.GoToOffset(1), "NavigationEntryCommited").index, 2);
}

TEST(TestTab, ScrollingStaysOnThePageAndReportsOnlyMoves) {
  TestTab tab(3, Pages);
  tab.Navigate("http://a/");
  // Both coordinates are clamped: -5 becomes 0, and 100000 becomes the content height less the
  // view's 600.
  auto moved = tab.ScrollTo(-5, 100000, 800, 600);
  const auto offset = Find<ScrollOffsetChangedPayload>(moved, "ScrollOffsetChanged");
  EXPECT_EQ(offset.scroll_position, (std::pair<int32_t, int32_t>{0, kTestContentHeight - 600}));
  EXPECT_EQ(offset.content_size, (std::pair<int32_t, int32_t>{kTestContentWidth, kTestContentHeight}));
  // This target is also past the end and clamps to the offset already held, so there is no move to
  // report.
  EXPECT_TRUE(tab.ScrollTo(0, kTestContentHeight, 800, 600).empty());
  tab.Navigate("http://b/");
  // A new page starts at the top, whatever the last one's offset was.
  EXPECT_EQ(tab.scroll(), (std::pair<int32_t, int32_t>{0, 0}));
}

}  // namespace
}  // namespace engine_standin
