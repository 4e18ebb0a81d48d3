// The plug-in object: its answers, the pool's bound, the events of finished tasks, the preset
// sites and the user agent of its requests.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "FeedSite.h"
#include "framework/tests/FrameworkTestCore.h"
#include "LoopbackHttpServer.h"
#include "core_library/testing/FakeServices.h"
#include "helper/NewsScoutHelperMain.h"
#include "platform/net/proxy.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

using core_library::testing::FakeDirectoryService;
using core_library::testing::FakePropertyService;
using core_library::testing::FakeTranslatorService;

// Each test gets its own plug-in object on fake services. The fakes are registered with the core
// before Initialize runs, so it can find them. Members are destroyed in reverse order, so the core
// goes before the fakes it points to and the platform root goes last.
class HelperPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core_.core.Add("DirectoryService", static_cast<YzIDirectoryService*>(&directories_));
    core_.core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties_));
    core_.core.Add("TranslatorService", static_cast<YzITranslatorService*>(&translator_));
    // The trailing slash matters: WriteLanguageFile appends the file name directly to this path.
    langs_ = tw::Utf8ToUtf16(root_.path()) + u"/langs/";
    std::filesystem::create_directories(tw::Utf16ToUtf8(langs_));
    directories_.paths[u"rc.langs"] = langs_;
    directories_.paths[u"user.setting.client"] = tw::Utf8ToUtf16(root_.path()) + u"/user/";
    translator_.current = u"1041";
    helper_ = ComPtr<TNewsScoutHelperImpl>::Adopt(new TNewsScoutHelperImpl(&core_.core));
    helper_->Initialize();
  }
  // Releases the plug-in while the core and the fakes it was given are still alive.
  void TearDown() override { helper_.Reset(); }

  // The stream is a temporary, so the file is flushed and closed when the statement ends and can
  // be read at once.
  void WriteLanguageFile(const std::string& name, const std::string& text) {
    std::ofstream(tw::Utf16ToUtf8(langs_) + name) << text;
  }

  tw::testing::ScopedPlatformRoot root_;
  FakeDirectoryService directories_;
  FakePropertyService properties_;
  FakeTranslatorService translator_;
  FrameworkTestCore core_;
  std::u16string langs_;
  ComPtr<TNewsScoutHelperImpl> helper_;
};

// Service 3 is not known to the plug-in: asking or authorising answers E_NOTIMPL, while updating
// or logging out answers E_FAIL. None of these calls may leave a task in the pool.
TEST_F(HelperPluginTest, UnknownServicesAndEmptyPagesAreAnsweredWithoutTasks) {
  EXPECT_EQ(helper_->FindRss(u""), S_OK);
  EXPECT_EQ(helper_->AuthSocial(3), E_NOTIMPL);
  // Starts as true so that a write by the refused call would show; the value must come back
  // untouched.
  bool authorized = true;
  EXPECT_EQ(helper_->IsSocialAuthorized(3, &authorized), E_NOTIMPL);
  EXPECT_TRUE(authorized);
  EXPECT_EQ(helper_->UpdateSocialEntry(3, u""), E_FAIL);
  EXPECT_EQ(helper_->LogoutSocial(3), E_FAIL);
  EXPECT_EQ(helper_->GetThreadMgr().TaskCount(), 0);
  // Logging out of a known service succeeds even though nobody logged in, and the query then does
  // write its answer.
  EXPECT_EQ(helper_->LogoutSocial(1), S_OK);
  EXPECT_EQ(helper_->IsSocialAuthorized(1, &authorized), S_OK);
  EXPECT_FALSE(authorized);
}

// Two requests are held inside the server to keep the workers busy, so whatever is posted
// afterwards stays waiting and can be counted exactly.
TEST_F(HelperPluginTest, RequestsWaitUpToThreeThousandTasksAndTheNextIsRefused) {
  // The handler runs outside the test's thread, so this mutex guards both open and held. These
  // locals stand before the server because the handler refers to them.
  std::mutex lock;
  std::condition_variable released;
  bool open = false;
  int held = 0;
  tw::standins::LoopbackHttpServer server;
  server.SetHandler([&](const tw::standins::LoopbackRequest&) -> std::optional<std::string> {
    std::unique_lock<std::mutex> guard(lock);
    ++held;
    // Waiting on the predicate means a handler that arrives after the release goes straight
    // through instead of missing the notification.
    released.wait(guard, [&] { return open; });
    return tw::standins::LoopbackHttpServer::MakeResponse(404, "");
  });
  ASSERT_TRUE(server.Start());
  const std::u16string feed = tw::Utf8ToUtf16(server.Url("/feed"));
  ASSERT_EQ(helper_->UpdateRssEntry(feed.c_str(), u""), S_OK);
  ASSERT_EQ(helper_->UpdateRssEntry(feed.c_str(), u""), S_OK);
  // Both tasks must have left the queue first; otherwise one might still be counted as waiting and
  // the numbers below would shift by one.
  ASSERT_TRUE(tw::testing::WaitUntil([&] {
    std::lock_guard<std::mutex> guard(lock);
    return held == 2;
  }));
  for (int i = 0; i < kMaxWaitingTasks; ++i) ASSERT_EQ(helper_->UpdateRssEntry(feed.c_str(), u""), S_OK) << i;
  // 3002 tasks were posted and 3000 are counted, so the two being worked on are not part of the
  // count.
  EXPECT_EQ(helper_->GetThreadMgr().TaskCount(), kMaxWaitingTasks);
  EXPECT_EQ(helper_->UpdateRssEntry(feed.c_str(), u""), S_OK);  // 3000 waiting: still accepted
  // The call before found 3000 waiting and raised that to 3001; this one finds more than the bound
  // and is refused.
  EXPECT_EQ(helper_->UpdateRssEntry(feed.c_str(), u""), E_PENDING);
  // Page analysis and feed discovery share the bound with the feed update.
  EXPECT_EQ(helper_->AnalyzeUrl(u"http://x/", u"", u""), E_PENDING);
  EXPECT_EQ(helper_->FindRss(u"http://x/"), E_PENDING);
  {
    // The guard has its own scope because a woken handler needs the mutex to return from its wait.
    std::lock_guard<std::mutex> guard(lock);
    open = true;
  }
  released.notify_all();
  helper_.Reset();  // the waiting tasks go without events
  server.Stop();
}

TEST_F(HelperPluginTest, AnUnchangedFeedReportsSuccessWithAnEmptyList) {
  tw::standins::FeedSite site;
  ASSERT_TRUE(site.Start(false));
  // The publication date equals the one sent with the first request below, which is what makes the
  // site answer 304.
  site.Publish("/feed", tw::standins::FeedKind::kRss2, {{"one", "http://site/1"}}, "Wed, 21 Oct 2015 07:28:00 GMT");
  const std::u16string feed = tw::Utf8ToUtf16(site.Url("/feed"));
  ASSERT_EQ(helper_->UpdateRssEntry(feed.c_str(), u"Wed, 21 Oct 2015 07:28:00 GMT"), S_OK);
  // Events are received by pumping messages on this thread, so a plain sleep would not do.
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return !core_.events.Named(u"NewsScoutHelper.UpdateRssEntryDone").empty(); }));
  const auto done = core_.events.Named(u"NewsScoutHelper.UpdateRssEntryDone").front();
  // The whole map is compared: a 304 carries no lastmodify entry, so the caller has to keep the
  // date it already has.
  EXPECT_EQ(done.parameters, (std::map<std::u16string, std::u16string>{
                                 {u"rss_url", feed}, {u"statuscode", u"304"}, {u"result", u"success"}, {u"items", u"[]"}}));
  EXPECT_EQ(helper_->UpdateRssEntry(feed.c_str(), u""), S_OK);
  // The first event stays in the record, so the second is recognised by the count and read from
  // the back.
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return core_.events.Named(u"NewsScoutHelper.UpdateRssEntryDone").size() == 2; }));
  const auto fresh = core_.events.Named(u"NewsScoutHelper.UpdateRssEntryDone").back();
  EXPECT_EQ(fresh.Get(u"statuscode"), u"200");
  EXPECT_EQ(fresh.Get(u"lastmodify"), u"Wed, 21 Oct 2015 07:28:00 GMT");
  // The JSON text escapes slashes, so the address appears in it with a backslash before each one.
  EXPECT_NE(fresh.Get(u"items").find(u"http:\\/\\/site\\/1"), std::u16string::npos);
}

TEST_F(HelperPluginTest, PresetSitesFallBackToEnglishAndIgnoreAnUnpairedKey) {
  ComPtr<YzIArray> sites;
  // No language file exists yet, neither for 1041 nor for English; the out pointer must stay null.
  EXPECT_EQ(helper_->GetPresetSites(sites.Put()), E_FAIL);
  EXPECT_FALSE(sites);
  // Only the 1033 file is written while the UI language is 1041, so a result can come only from
  // the fallback.
  WriteLanguageFile("1033_SiteUpdates.plist.xml",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist><array>"
                    "<dict><key>title</key><string>News</string><key>site</key><string>http://news.test/</string>"
                    "<key>feed</key></dict><dict><key>title</key><string>Two</string></dict></array></plist>");
  ASSERT_EQ(helper_->GetPresetSites(sites.Put()), S_OK);
  UINT count = 0;
  sites->GetCount(&count);
  ASSERT_EQ(count, 2u);
  UnknownPtr first;
  sites->GetAt(0, first.Put());
  auto dictionary = first.As<YzIStringDictionary>();
  ASSERT_TRUE(dictionary);
  INT entries = 0;
  dictionary->GetCount(&entries);
  // Title and site have values; the feed key has none and is dropped. The record itself survives,
  // as does the second one with just a title.
  EXPECT_EQ(entries, 2);
  ComPtr<YzIString> site;
  ASSERT_EQ(dictionary->GetValue(u"site", site.Put()), S_OK);
  LPCWSTR text = nullptr;
  site->GetBuffer(&text);
  EXPECT_EQ(std::u16string(text), u"http://news.test/");
}

// The lists the installation ships: the UI language's own, English for a language without one,
// every entry a whole record on the product's resource server.
TEST_F(HelperPluginTest, ShippedPresetSitesAreTheLanguagesOwnOrEnglishAndPointAtTheResourceServer) {
  // Set after Initialize, so the folder has to be looked up when the sites are requested, not
  // remembered from the start.
  directories_.paths[u"rc.langs"] = tw::Utf8ToUtf16(SHIPPED_LANGS_DIR);
  const struct {
    const char16_t* language;
    UINT count;
    const char16_t* firstTitle;
    const char16_t* secondTitle;
  } cases[] = {
      {u"1041", 4, u"Tarnwick ニュース", u"Tarnwick の使い方"},
      {u"1033", 3, u"Tarnwick News", u"Tarnwick Tips & Tricks"},
      {u"1036", 3, u"Tarnwick News", u"Tarnwick Tips & Tricks"},  // no French list
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tw::Utf16ToUtf8(c.language));
    // The same plug-in object serves all three rounds, so an earlier language's list must not be
    // kept.
    translator_.current = c.language;
    ComPtr<YzIArray> sites;
    ASSERT_EQ(helper_->GetPresetSites(sites.Put()), S_OK);
    UINT count = 0;
    sites->GetCount(&count);
    ASSERT_EQ(count, c.count);
    for (UINT i = 0; i < count; ++i) {
      UnknownPtr item;
      sites->GetAt(i, item.Put());
      auto entry = item.As<YzIStringDictionary>();
      ASSERT_TRUE(entry);
      INT entries = 0;
      entry->GetCount(&entries);
      EXPECT_EQ(entries, 4);
      // Returns an empty string if any step fails, so a missing key shows up as a failed
      // expectation rather than a null pointer read.
      const auto value = [&](LPCWSTR key) {
        ComPtr<YzIString> found;
        LPCWSTR text = nullptr;
        if (FAILED(entry->GetValue(key, found.Put())) || !found || FAILED(found->GetBuffer(&text)) || !text) return std::u16string();
        return std::u16string(text);
      };
      // Only the first two titles are fixed here; later records are checked by their shape alone.
      if (i < 2) {
        EXPECT_EQ(value(u"title"), i == 0 ? c.firstTitle : c.secondTitle);
      }
      // rfind with position 0 matches only at the start, so this tests the prefix.
      for (LPCWSTR key : {u"site", u"feed"})
        EXPECT_EQ(value(key).rfind(u"https://resource.tarnwick.example/tarnwick/siteupdates/", 0), 0u) << tw::Utf16ToUtf8(value(key));
      const std::u16string point = value(u"point");
      // The check for emptiness is needed because an empty string also contains no character other
      // than digits.
      EXPECT_TRUE(!point.empty() && point.find_first_not_of(u"0123456789") == std::u16string::npos) << tw::Utf16ToUtf8(point);
    }
  }
}

TEST_F(HelperPluginTest, RequestsCarryTheSiteUpdatesUserAgent) {
  properties_.values[u"app.product.version"] = u"6.5.0.123";
  std::string agent = "Mozilla/5.0 (X11; Linux x86_64) Engine/1.0";
  ASSERT_EQ(UrlMkSetSessionOption(URLMON_OPTION_USERAGENT, agent.data(), DWORD(agent.size()), 0), S_OK);
  EXPECT_EQ(helper_->GetUserAgent(), u"Mozilla/5.0 (X11; Linux x86_64; TarnwickSiteUpdates/6.5.0) Engine/1.0");
  // The session option holds for the whole process, so it is refreshed to keep this agent out of
  // later tests.
  UrlMkSetSessionOption(URLMON_OPTION_USERAGENT_REFRESH, nullptr, 0, 0);
}

}  // namespace
