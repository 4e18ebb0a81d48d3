/*
 * Runs the feed store through its life: queueing a feed, fetching it, asking again with a date,
 * saving and loading its cache, dropping feeds and cancelling. GetFeed, RequestUpdate and Refresh
 * only queue work; nothing is fetched until a test calls FetchNext, so each test decides when a
 * request goes out. Answers must be scripted before that call, as the fixture's server hands them
 * out in order. Checks depend on the virtual clock, which the tests move by hand. The last test
 * covers the HTTP date functions alone.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FeedSite.h"
#include "FeedStore.h"
#include "HttpNetworkService.h"
#include "LoopbackHttpServer.h"
#include "ScopedTimeZone.h"
#include "core_library/TextFiles.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/codepage.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "platform/kernel/object.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;
using site_updates::FeedPair;
using site_updates::FeedStore;
using site_updates::kFeedStateIdle;
using site_updates::kFeedStateUpdating;
using tw::standins::LoopbackHttpServer;

// The two dates lie one day apart; the tests use the first as the stored date and the second as a
// sign of change.
constexpr const char* kModified = "Wed, 21 Oct 2015 07:28:00 GMT";
constexpr const char* kLater = "Thu, 22 Oct 2015 07:28:00 GMT";

// The title goes in as it stands, so it must not contain markup. The rooted link makes the
// expected address the server's own plus "/post".
std::string Feed(const std::string& title) {
  return "<rss version=\"2.0\"><channel><item><title>" + title + "</title><link>/post</link></item></channel></rss>";
}

// The feed store over the real HTTP service and a loopback server whose answers the test
// scripts one request at a time; the virtual clock gives the times of the checks.
class FeedStoreTest : public ::testing::Test {
 protected:
  // The service is registered and the handler set before the server starts, so no request can
  // arrive ahead of them. Detach gives up the temporary pointer's reference instead of releasing
  // it.
  FeedStoreTest() {
    core.Add("HttpNetworkService", ComPtr<YzIHttpNetworkService>(network.Get()).Detach());
    server.SetHandler([this](const tw::standins::LoopbackRequest& request) -> std::optional<std::string> {
      // Tested before the mutex is taken: a handler pausing with the mutex held would block Answer
      // and Head for as long. `held` is set first, so a test can tell that the request has
      // arrived.
      if (hold) {
        held = true;
        server.Pause(600000);  // until the server stops
        return std::string();
      }
      std::lock_guard<std::mutex> guard(lock);
      heads.push_back(request.head);
      // A request nobody scripted gets a 500 instead of waiting. Its head is recorded already, so
      // indexes into `heads` count such requests too.
      if (answers.empty()) return LoopbackHttpServer::MakeResponse(500, "");
      std::string answer = answers.front();
      answers.erase(answers.begin());
      return answer;
    });
    server.Start();
  }
  void Answer(int code, const std::string& body, const std::string& lastModified = "") {
    std::lock_guard<std::mutex> guard(lock);
    answers.push_back(LoopbackHttpServer::MakeResponse(
        code, body, lastModified.empty() ? "" : "Last-Modified: " + lastModified + "\r\n", "application/rss+xml"));
  }
  // An index past the last request gives an empty string, so a request that was not made fails the
  // test's search instead of reading outside the vector.
  std::string Head(std::size_t index) {
    std::lock_guard<std::mutex> guard(lock);
    return index < heads.size() ? heads[index] : std::string();
  }
  std::u16string Url() const { return tw::Utf8ToUtf16(server.Url("/feed.xml")); }
  // Asking has an effect: GetFeed queues a feed that is unseen or due. Some tests call this only
  // for that and ignore the pairs.
  std::vector<FeedPair> Items(INT& state) {
    std::vector<FeedPair> pairs;
    EXPECT_EQ(store.GetFeed(Url(), state, pairs), S_OK);
    return pairs;
  }
  // The zero timeout makes this a look at the signal, not a wait for it.
  bool Queued() const { return WaitForSingleObject(store.queueSignal(), 0) == WAIT_OBJECT_0; }

  // Members are built in this order and destroyed in reverse, so the root and the clock exist
  // before the service and the store and outlast them.
  tw::testing::ScopedPlatformRoot root;
  tw::testing::VirtualClock clock;
  TestServiceCore core;
  ComPtr<HttpNetworkService> network = HttpNetworkService::Create();
  LoopbackHttpServer server;
  std::mutex lock;
  std::vector<std::string> answers, heads;
  std::atomic<bool> hold{false}, held{false};  // a server that reads the request and never answers
  FeedStore store;
};

TEST_F(FeedStoreTest, AnUnseenFeedIsFetchedAndNotAgainWithinHalfAnHour) {
  Answer(200, Feed("First"), kModified);
  INT state = 0;
  EXPECT_TRUE(Items(state).empty());
  EXPECT_EQ(state, kFeedStateUpdating);
  std::vector<FeedPair> pairs;
  // The first FetchNext below takes the one queued entry and the second finds none, which shows
  // that this repeated request added nothing.
  EXPECT_EQ(store.GetFeed(Url(), state, pairs), S_OK) << "asked again while it waits: not queued twice";
  ASSERT_TRUE(store.FetchNext());
  EXPECT_FALSE(store.FetchNext());
  EXPECT_EQ(Items(state), (std::vector<FeedPair>{{u"First", tw::Utf8ToUtf16(server.Url("/post"))}}));
  EXPECT_EQ(state, kFeedStateIdle);

  // The interval has to be exceeded, not just reached: at exactly 30 minutes the feed is left
  // alone, one minute later it is queued.
  clock.Advance(30 * 60 * 1000);
  Items(state);
  EXPECT_FALSE(Queued()) << "30 minutes after the check it is not due";
  clock.Advance(60 * 1000);
  Items(state);
  EXPECT_TRUE(Queued()) << "31 minutes after, it is";
  EXPECT_EQ(state, kFeedStateUpdating);
}

// The clock is not advanced between the steps, so these checks also show that RequestUpdate queues
// a feed that is not yet due.
TEST_F(FeedStoreTest, ConditionalRequestsKeepTheDocumentUnlessItChanged) {
  Answer(200, Feed("First"), kModified);
  store.RequestUpdate(Url());
  ASSERT_TRUE(store.FetchNext());
  const auto first = store.RecordOf(Url());
  ASSERT_TRUE(first);
  EXPECT_EQ(site_updates::FormatHttpDate(first->lastModified), tw::Utf8ToUtf16(kModified));

  // The steps build on each other. The refused body and the 500 both carry the later date, yet the
  // next request must still send the first one: had the store taken the date without the document,
  // the last step would look unchanged and "Second" would not be read.
  struct Step {
    const char* name;
    int code;
    std::string body;
    const char* lastModified;
    const char* title;  // the feed's title after the step
  } steps[] = {
      {"a 304 keeps the document", 304, "", "", "First"},
      {"a 200 with the same Last-Modified is not read", 200, Feed("Same date"), kModified, "First"},
      {"a body over the limit is refused", 200, std::string(site_updates::kFeedMaxBytes + 1, ' '), kLater, "First"},
      {"a server error keeps the document", 500, Feed("Error"), kLater, "First"},
      {"a changed Last-Modified is read", 200, Feed("Second"), kLater, "Second"},
  };
  // Head 0 belongs to the first fetch above, which had no date to send, so the steps start at 1.
  std::size_t request = 1;
  for (const Step& step : steps) {
    Answer(step.code, step.body, step.lastModified);
    store.RequestUpdate(Url());
    ASSERT_TRUE(store.FetchNext()) << step.name;
    // The head is the one sent before the step's answer came, so the last step expects the old
    // date as well.
    EXPECT_NE(Head(request).find(std::string("If-Modified-Since: ") + kModified), std::string::npos) << step.name;
    ++request;
    INT state = 0;
    const std::vector<FeedPair> pairs = Items(state);
    ASSERT_EQ(pairs.size(), 1u) << step.name;
    EXPECT_EQ(pairs[0].title, tw::Utf8ToUtf16(step.title)) << step.name;
    EXPECT_EQ(state, kFeedStateIdle) << step.name;
  }
}

// The feed site over HTTPS, its certificate trusted as the test's anchor: the feed is read, and
// asked again it is asked since the date the site sent, in GMT whatever the local zone; the 304
// keeps what was read.
TEST_F(FeedStoreTest, AnHttpsFeedIsAskedAgainSinceItsLastModifiedInGmtInEveryZone) {
  const fs::path anchor = fs::path(root.path()) / "anchor.pem";
  for (const char* zoneName : {"America/New_York", "Asia/Tokyo"}) {
    history_testing::ScopedTimeZone zone(zoneName);
    tw::standins::FeedSite site;
    ASSERT_TRUE(site.Start(true));
    // The unnamed stream closes at the end of the statement, so the certificate is completely
    // written before a fetch reads it. Truncating replaces the one from the previous zone.
    std::ofstream(anchor, std::ios::binary | std::ios::trunc) << site.CertificatePem();
    ::chmod(anchor.c_str(), 0600);
    setenv("TARNWICK_TEST_TRUST_ANCHOR", anchor.c_str(), 1);
    site.Publish("/feed.xml", tw::standins::FeedKind::kRss2,
                 {{"Kestrel article", "/article"}, {"Second", "https://other.test/b"}}, kModified);
    // A new store for each zone starts without a date. Otherwise the first request of the second
    // zone could already carry one, and the check of heads[0] would fail.
    FeedStore feeds;
    const std::u16string url = tw::Utf8ToUtf16(site.Url("/feed.xml"));
    const std::vector<FeedPair> expected{{u"Kestrel article", tw::Utf8ToUtf16(site.Url("/article"))},
                                         {u"Second", u"https://other.test/b"}};
    // Both rounds expect the same pairs: the first from the document, the second from what the
    // store kept. A store that cleared its pairs on a 304 would fail in round 1.
    for (int fetch = 0; fetch < 2; ++fetch) {
      feeds.RequestUpdate(url);
      ASSERT_TRUE(feeds.FetchNext());
      INT state = 0;
      std::vector<FeedPair> pairs;
      ASSERT_EQ(feeds.GetFeed(url, state, pairs), S_OK);
      EXPECT_EQ(pairs, expected) << zoneName << " fetch " << fetch;
    }
    unsetenv("TARNWICK_TEST_TRUST_ANCHOR");
    const std::vector<std::string> heads = site.RequestHeads();
    ASSERT_EQ(heads.size(), 2u) << zoneName;
    EXPECT_EQ(heads[0].find("If-Modified-Since"), std::string::npos) << heads[0];
    // The line end is part of the search, so nothing may follow "GMT". A date written in local
    // time would differ in its hour: 07:28 GMT is 16:28 in Tokyo.
    EXPECT_NE(heads[1].find(std::string("If-Modified-Since: ") + kModified + "\r\n"), std::string::npos) << heads[1];
  }
}

TEST_F(FeedStoreTest, FeedsInOtherEncodingsAndLocalFilesAreRead) {
  // Japanese text together with an accented letter does not fit code page 1252, so a wrong guess
  // at the encoding shows in the title.
  const std::u16string title = u"\u65E5\u672C\u8A9E \u00E9";
  const std::string utf16 = "\xFF\xFE" + tw::WideToCodePage(1200, u"<rss><channel><item><title>" + title +
                                                                        u"</title><link>https://s.test/a</link></item></channel></rss>");
  // The content type sent with it names no charset, which leaves the byte order mark to tell the
  // encoding.
  Answer(200, utf16, kModified);
  store.RequestUpdate(Url());
  ASSERT_TRUE(store.FetchNext());
  INT state = 0;
  ASSERT_EQ(Items(state).size(), 1u);
  EXPECT_EQ(Items(state)[0].title, title);

  const fs::path file = fs::path(root.path()) / "my feeds" / "local.xml";
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << tw::WideToCodePage(1252, u"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>"
                                                                    u"<feed><entry><title>Caf\u00E9</title><link href=\"https://s.test/c\"/></entry></feed>");
  // The "." of the file name is written as %2E and the folder has a space, so the file is found
  // only if the address is unescaped before it is opened.
  const std::u16string local = u"file://" + tw::Utf8ToUtf16(file.parent_path().string()) + u"/local%2Exml";
  // Turns each space into %20 and leaves the rest alone, including the %2E already there. The
  // store is then asked under this exact spelling.
  const std::u16string spaced = [&] {
    std::u16string escaped;
    for (char16_t c : local) escaped += c == u' ' ? std::u16string(u"%20") : std::u16string(1, c);
    return escaped;
  }();
  store.RequestUpdate(spaced);
  ASSERT_TRUE(store.FetchNext());
  std::vector<FeedPair> pairs;
  ASSERT_EQ(store.GetFeed(spaced, state, pairs), S_OK);
  EXPECT_EQ(pairs, (std::vector<FeedPair>{{u"Caf\u00E9", u"https://s.test/c"}}));
}

TEST_F(FeedStoreTest, TheCacheFileKeepsEveryRecordAndSkipsBrokenOnes) {
  // The title holds a quote, a backslash, a line break and a character outside ASCII, which a JSON
  // string must escape or encode correctly to come back the same.
  Answer(200, Feed("\"Quoted\" \xE6\x97\xA5 \\ line\nbreak"), kModified);
  store.RequestUpdate(Url());
  ASSERT_TRUE(store.FetchNext());
  // Queued but not fetched before the save, so its record goes to the file with empty times and no
  // document.
  store.RequestUpdate(u"http://127.0.0.1:1/never-answered");
  const std::u16string path = tw::Utf8ToUtf16((fs::path(root.path()) / "caches" / "rss" / "rss.json").string());
  ASSERT_EQ(store.SaveCache(path), S_OK);

  FeedStore loaded;
  loaded.LoadCache(path);
  const auto saved = store.RecordOf(Url()), read = loaded.RecordOf(Url());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->data, saved->data);
  EXPECT_EQ(read->state, kFeedStateIdle);
  EXPECT_EQ(site_updates::FormatHttpDate(read->lastModified), tw::Utf8ToUtf16(kModified));
  EXPECT_EQ(site_updates::FormatHttpDate(read->lastCheck), site_updates::FormatHttpDate(saved->lastCheck));
  const auto never = loaded.RecordOf(u"http://127.0.0.1:1/never-answered");
  ASSERT_TRUE(never) << "a feed never fetched is kept, its times empty";
  EXPECT_EQ(never->lastCheck.wYear, 0);

  // One file with two bad records and a good one: the bad ones are skipped singly and "c" after
  // them still loads. Empty times are valid, a missing member is not.
  ASSERT_EQ(WriteUtf8TextFile(path.c_str(), u"{\"Items\":[{\"uri\":\"a\",\"data\":\"x\",\"last-check\":\"\"},"
                                            u"{\"uri\":\"b\",\"data\":{\"no\":1},\"last-check\":\"\",\"last-modified\":\"\"},"
                                            u"{\"uri\":\"c\",\"data\":\"y\",\"last-check\":\"\",\"last-modified\":\"\"}]}"),
            S_OK);
  FeedStore partial;
  partial.LoadCache(path);
  EXPECT_FALSE(partial.RecordOf(u"a")) << "lacks last-modified";
  EXPECT_FALSE(partial.RecordOf(u"b")) << "data is no text";
  EXPECT_TRUE(partial.RecordOf(u"c"));
  // A cut-off document, a root that is no object, and "Items" that is no array. Only the last
  // names "d"; for the others the point is that loading returns and leaves no record.
  for (const char16_t* broken : {u"{\"Items\":[", u"[]", u"{\"Items\":{\"uri\":\"d\"}}"}) {
    ASSERT_EQ(WriteUtf8TextFile(path.c_str(), broken), S_OK);
    FeedStore none;
    none.LoadCache(path);
    EXPECT_FALSE(none.RecordOf(u"d")) << tw::Utf16ToUtf8(broken);
  }
}

TEST_F(FeedStoreTest, TheFirstRefreshDropsFeedsNoLongerBookmarked) {
  store.RequestUpdate(u"http://127.0.0.1:1/kept");
  store.RequestUpdate(u"http://127.0.0.1:1/gone");
  // Both feeds are checked first, whatever the outcome, so that "kept" has a fresh check time and
  // is not queued again by the refresh.
  while (store.FetchNext()) {
  }
  store.Refresh(true, {u"http://127.0.0.1:1/kept", u"http://127.0.0.1:1/new"});
  EXPECT_TRUE(store.RecordOf(u"http://127.0.0.1:1/kept"));
  EXPECT_FALSE(store.RecordOf(u"http://127.0.0.1:1/gone"));
  EXPECT_EQ(store.RecordOf(u"http://127.0.0.1:1/new")->state, kFeedStateUpdating) << "a new bookmark is queued";
  EXPECT_EQ(store.RecordOf(u"http://127.0.0.1:1/kept")->state, kFeedStateIdle) << "checked just now: not due";
}

TEST_F(FeedStoreTest, ACancelEndsAFetchWhoseServerDoesNotAnswer) {
  // Set before the request is queued, so the handler is sure to see it when the request arrives.
  hold = true;
  store.RequestUpdate(Url());
  std::atomic<bool> done{false};
  // FetchNext blocks until it has an answer or is cancelled, so it needs a thread of its own while
  // the test cancels from this one.
  std::thread worker([&] {
    store.FetchNext();
    done = true;
  });
  // Without this wait the cancel could come before the request was sent, and the test would not
  // cover a fetch in progress.
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return held.load(); }));
  store.CancelFetches();
  EXPECT_TRUE(tw::testing::WaitUntil([&] { return done.load(); })) << "the fetch still waits for its answer";
  // Stopping ends the server's pause, so the join returns even if the cancel did not end the
  // fetch.
  server.Stop();
  worker.join();
  EXPECT_EQ(store.RecordOf(Url())->state, kFeedStateIdle);
  // The cancel lasts: the entry is still taken from the queue, hence true, but the server's count
  // stays at the one request from before.
  store.RequestUpdate(Url());
  EXPECT_TRUE(store.FetchNext());
  EXPECT_EQ(server.requests(), 1) << "a cancelled store asks no server again";
}

TEST(FeedDatesTest, HttpDatesAreWrittenInGmtAndReadBack) {
  EXPECT_EQ(site_updates::FormatHttpDate(site_updates::ParseHttpDate(u"Sun, 06 Nov 1994 08:49:37 GMT")),
            u"Sun, 06 Nov 1994 08:49:37 GMT");
  // An offset is converted to GMT: 17:49:37 at +0900 is 08:49:37.
  EXPECT_EQ(site_updates::FormatHttpDate(site_updates::ParseHttpDate(u"Sun, 06 Nov 1994 17:49:37 +0900")),
            u"Sun, 06 Nov 1994 08:49:37 GMT");
  // A zeroed time stands for "none" in both directions: it is written as an empty string, and text
  // that cannot be read comes back with year 0 instead of an error.
  EXPECT_EQ(site_updates::FormatHttpDate(SYSTEMTIME{}), u"");
  EXPECT_EQ(site_updates::ParseHttpDate(u"").wYear, 0);
  EXPECT_EQ(site_updates::ParseHttpDate(u"not a date").wYear, 0);
}

}  // namespace
