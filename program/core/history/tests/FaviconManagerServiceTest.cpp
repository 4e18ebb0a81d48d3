/*
 * Checks how a page's favicon address is chosen, then runs the favicon service against a local web
 * server and a temporary folder. In the service tests a request goes to the worker, the download
 * is reported through FaviconManager.Changed events, and the test pumps messages until enough of
 * them have arrived before it looks at files or answers. The service is created on first use, so
 * settings, directories and prepared files must be in place before that. Firing Client.Finalize
 * ends a run, and the table file and the clean-up are checked after it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "FaviconAddress.h"
#include "FaviconManager.h"
#include "FaviconManagerV3.h"
#include "LoopbackHttpServer.h"
#include "Md4Hex.h"
#include "TabModelSupport.h"
#include "TabTestSupport.h"
#include "core_library/CallableAdapters.h"
#include "core_library/UrlHelpers.h"
#include "core_library/testing/TestImageFiles.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;
using history::FaviconManager;

// Binary mode keeps the bytes as stored, which the comparisons and the hash depend on. A missing
// file reads as an empty string.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(FaviconAddressTest, PagesResolveTheirFaviconReferences) {
  struct Case {
    const char16_t* uri;
    const char16_t* href;  // null: the page declared none
    const char16_t* favicon;
  } cases[] = {
      {u"favicon://http://site.test/dir/page.html", nullptr, u"http://site.test/favicon.ico"},
      {u"favicon://http://site.test:8080/dir/page.html?q=1", nullptr, u"http://site.test:8080/favicon.ico"},
      {u"favicon://https://site.test/a/b/page.html", u"../icon.png", u"https://site.test/a/icon.png"},
      {u"favicon://https://site.test/a/b/page.html", u"./img/icon.png", u"https://site.test/a/b/img/icon.png"},
      {u"favicon://https://site.test/dir/page.html", u"../../../icon.png", u"https://site.test"},
      {u"favicon://https://site.test/dir/page.html", u"//cdn.test/icon.ico", u"https://cdn.test/icon.ico"},
      {u"favicon://http://site.test/dir/page.html?x=1", u"/static/icon.ico?v=2", u"http://site.test/static/icon.ico?v=2"},
      {u"favicon://http://site.test/dir/page.html", u"http://other.test/i.ico", u"http://other.test/i.ico"},
      {u"favicon://http://site.test/dir/page.html", u"#frag", u"http://site.test/dir/page.html#frag"},
      // No page address: nothing to resolve against.
      {u"favicon://about:blank", nullptr, u""},
      {u"favicon://http://", nullptr, u""},
      {u"favicon://http:///", nullptr, u""},
      {u"favicon://", nullptr, u""},
      {u"http://site.test/page.html", nullptr, u""},
      {u"Favicon://http://site.test/", nullptr, u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(history::ChooseFaviconUri(c.uri, c.href), c.favicon) << tw::Utf16ToUtf8(c.uri) << " "
                                                                   << (c.href ? tw::Utf16ToUtf8(c.href) : "(none)");
}

// The service over the real event and task services and the loopback server.
class FaviconServiceTest : public ::testing::Test {
 protected:
  FaviconServiceTest() {
    server.Start();
    // The service's own folder, Folder(), is the "favicon" directory below this path, while
    // OldCache() lies below the caches path set next.
    model.directories.paths[u"user.setting.client"] = Wide(temp.path());
    model.directories.paths[u"user.caches"] = Wide(OldCache().parent_path());
    model.directories.paths[u"rc.skins.current"] = Wide(temp.path()) + u"/skin/";
    model.Record(u"FaviconManager.Changed", &changed);
  }
  // Runs before the members are destroyed, so the worker is told to stop while the server, the
  // event list and the folder still exist. Stopping again after Finalize does no harm.
  ~FaviconServiceTest() override {
    if (service) service->communication().Stop(history::kFaviconWorkerStopWait);
  }

  // Creates the service on the first call and returns the same one afterwards. A test that
  // prepares files or settings has to do so before it first calls this.
  FaviconManager* Service() {
    if (!service) service = FaviconManager::Create();
    return service.Get();
  }
  fs::path Folder() const { return fs::path(temp.path()) / "favicon"; }
  fs::path OldCache() const { return fs::path(temp.path()) / "caches" / "favicon"; }
  std::u16string Wide(const fs::path& path) const { return tw::Utf8ToUtf16(path.string()); }
  std::u16string Url(const std::string& path) const { return tw::Utf8ToUtf16(server.Url(path)); }
  // Keeps just the events that report a finished request. Others, such as those with the timing
  // "before", also land in changed and would spoil the counts.
  std::vector<std::map<std::u16string, std::u16string>> Afters() {
    std::vector<std::map<std::u16string, std::u16string>> found;
    for (auto& each : changed)
      if (each[u"event"] == u"Request" && each[u"timing"] == u"after") found.push_back(each);
    return found;
  }
  // Waits for at least this many finished requests since the start of the test, not since the last
  // call: after Settled(1), the next request needs Settled(2).
  bool Settled(std::size_t afters) {
    return tw::testing::PumpUntil([&] { return Afters().size() >= afters; });
  }
  void Finalize() {
    auto parameters = tab::MakeParameters({{u"timing", u"before"}});
    tab::FireNow(u"Client.Finalize", parameters.Get());
  }
  // The scratch file is overwritten by each call. Different colours give different bytes, and so
  // different icon ids.
  std::string Png(int size, DWORD argb) {
    const fs::path scratch = fs::path(temp.path()) / "scratch.png";
    WritePng(scratch.string(), size, size, argb);
    return ReadBytes(scratch);
  }

  tw::testing::ScopedTempDir temp;
  tw::standins::LoopbackHttpServer server;
  tab_testing::TabModel model;
  std::vector<std::map<std::u16string, std::u16string>> changed;
  // Declared last so that it is released first, while the model, the server and the folder it
  // works with are still there.
  ComPtr<FaviconManager> service;
};

TEST_F(FaviconServiceTest, ARequestedPageDownloadsItsIconOnceAndKeepsItInTheTable) {
  const std::string icon = Png(16, 0xFF3060C0);
  server.AddPage("/favicon.ico", icon, "image/png");
  const std::u16string page = u"favicon://" + Url("/dir/page.html");
  StringPtr favicon, path;
  ASSERT_EQ(Service()->CreateLink(page.c_str(), nullptr, favicon.Put()), S_OK);
  EXPECT_EQ(tab::TextOf(favicon.Get()), Url("/favicon.ico"));
  // The call does not wait for the download: it succeeds at once with the default page icon, and
  // the real path is available after the event.
  EXPECT_EQ(Service()->RequestFavicon(page.c_str(), path.Put()), S_OK);
  EXPECT_EQ(tab::TextOf(path.Get()), Service()->defaultPageIcon());
  // The second request of the page in this run queues nothing.
  EXPECT_EQ(Service()->RequestFavicon(page.c_str(), path.Put()), S_OK);
  ASSERT_TRUE(Settled(1));
  // An icon's id is the hash of its bytes and also its file name, so the expected file can be
  // computed without asking the service.
  const std::u16string id = history::Md4Hex(icon.data(), icon.size());
  const fs::path file = Folder() / (tw::Utf16ToUtf8(id) + ".ico");
  EXPECT_EQ(ReadBytes(file), icon) << "every icon is stored under .ico";
  auto after = Afters().front();
  EXPECT_EQ(after[u"result"], u"true");
  EXPECT_EQ(after[u"favicon-id"], id);
  EXPECT_EQ(after[u"uri-id"], page);
  EXPECT_EQ(Service()->GetPageFaviconPath(page.c_str(), path.Put()), S_OK);
  EXPECT_EQ(tab::TextOf(path.Get()), Wide(file));
  // The worker serves its queue in order: once an icon asked for later has come, nothing the
  // second request could have queued is still on its way.
  server.AddPage("/later.png", Png(16, 0xFF20A020), "image/png");
  Service()->UpdateFavicon(Url("/later.png").c_str(), path.Put());
  ASSERT_TRUE(Settled(2));
  EXPECT_EQ(Afters().size(), 2u);
  EXPECT_EQ(Afters().back()[u"link"], Url("/later.png"));
  // One request for /favicon.ico and one for /later.png. A third would mean that the repeated
  // request had gone to the server.
  EXPECT_EQ(server.requests(), 2);

  Finalize();
  const std::string table = ReadBytes(Folder() / "favicon.json");
  EXPECT_NE(table.find("\"id\":\"" + tw::Utf16ToUtf8(id) + "\""), std::string::npos) << table;
}

// Three refusals: a page of HTML under an icon's name, a body that is too long, and an error
// status. Each must still end with an "after" event, or callers waiting for the result would never
// hear of it.
TEST_F(FaviconServiceTest, NonImagesErrorsAndOversizedBodiesAreRefused) {
  server.AddPage("/page.ico", "<html>an error page</html>", "text/html");
  // One byte over the limit, the smallest body that has to be refused.
  server.AddPage("/huge.png", std::string(history::kMaxFaviconBytes + 1, 'x'), "image/png");
  StringPtr path;
  // E_FAIL here says that no icon is at hand yet, not that the download failed: the calls return
  // before the answers come, and the verdicts are read from the events below.
  for (const char* each : {"/page.ico", "/huge.png", "/status/404"})
    EXPECT_EQ(Service()->UpdateFavicon(Url(each).c_str(), path.Put()), E_FAIL) << each;
  ASSERT_TRUE(Settled(3));
  for (auto& after : Afters()) EXPECT_EQ(after[u"result"], u"false") << tw::Utf16ToUtf8(after[u"link"]);
  std::size_t icons = 0;
  // The folder need not exist when nothing was stored, and directory_iterator throws on a missing
  // one.
  if (fs::exists(Folder()))
    for (auto& entry : fs::directory_iterator(Folder())) icons += entry.path().extension() == ".ico";
  EXPECT_EQ(icons, 0u);
  // A refused download must not leave an entry behind that would answer later lookups.
  EXPECT_EQ(Service()->GetFaviconPath(Url("/page.ico").c_str(), path.Put()), E_FAIL);
}

TEST_F(FaviconServiceTest, FinalizeStopsAWorkerWaitingOnASlowServer) {
  StringPtr path;
  // The answer takes a minute: a stop that waited for it would take longer than any bound here.
  Service()->UpdateFavicon(Url("/delay/60000").c_str(), path.Put());
  // Waits for an event of any kind, since the "after" event would take the full minute. It makes
  // sure the request has been taken up before the stop is tried.
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return changed.size() >= 1; }));
  const auto start = std::chrono::steady_clock::now();
  Finalize();
  EXPECT_LT(std::chrono::steady_clock::now() - start, tw::testing::kWaitBound) << "the stop ends the wait";
  // With a wait of zero this can succeed only if the worker has already ended, so it shows that
  // Finalize did not merely give up waiting.
  EXPECT_TRUE(Service()->communication().Stop(0));
}

TEST_F(FaviconServiceTest, AFirstStartCopiesTheOldCacheAndReadsTheDefaultTable) {
  fs::create_directories(OldCache());
  const std::string cached = Png(8, 0xFF00A000);
  // As long as a real id, which is 32 hex digits. The file "short.ico" below has a shorter name
  // and must not be copied.
  const std::string name(32, 'a');
  std::ofstream(OldCache() / (name + ".ico"), std::ios::binary) << cached;
  std::ofstream(OldCache() / "short.ico", std::ios::binary) << cached;
  const fs::path defaults = fs::path(temp.path()) / "default.favicon.json";
  std::u16string key;
  // The table is keyed by a hash of the icon's address, so the entry has to be built with the same
  // function for the lookup to find it.
  HashUrlToHex(u"http://kept.test/favicon.ico", 16, key);
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before the service reads it.
  std::ofstream(defaults) << "{\"" << tw::Utf16ToUtf8(key) << "\":{\"id\":\"" << name << "\",\"created\":5}}";
  model.directories.paths[u"file.default.favicon.json"] = Wide(defaults);

  StringPtr path;
  // The first call of Service(), made after all files are in place. The answer needs both halves:
  // the default table leads from the address to the id, and the copied cache supplies the file.
  ASSERT_EQ(Service()->GetFaviconPath(u"http://kept.test/favicon.ico", path.Put()), S_OK);
  EXPECT_EQ(tab::TextOf(path.Get()), Wide(Folder() / (name + ".ico")));
  EXPECT_EQ(ReadBytes(Folder() / (name + ".ico")), cached);
  EXPECT_FALSE(fs::exists(Folder() / "short.ico"));
  Finalize();
  // The entry from the default table must now stand in the user's own table, where a later start
  // can find it.
  EXPECT_NE(ReadBytes(Folder() / "favicon.json").find(name), std::string::npos);
}

TEST_F(FaviconServiceTest, InstallModeNeitherLoadsNorWritesTheTable) {
  model.properties.values[u"app.status.inittypen"] = u"1";
  fs::create_directories(Folder());
  // A recognisable table, compared byte for byte at the end: writing even an empty table over it
  // would show.
  std::ofstream(Folder() / "favicon.json") << "{\"x\":{\"id\":\"y\"}}";
  StringPtr path;
  EXPECT_EQ(Service()->GetFaviconPath(u"http://x.test/", path.Put()), E_FAIL);
  Finalize();
  EXPECT_EQ(ReadBytes(Folder() / "favicon.json"), "{\"x\":{\"id\":\"y\"}}");
}

TEST_F(FaviconServiceTest, ThePrivacyCleanUpEmptiesTheOldCacheButWhatAListenerKeeps) {
  model.properties.values[u"client.PersonalInfoSetting-FaviconManager"] = u"true";
  fs::create_directories(OldCache());
  fs::create_directories(Folder());
  for (const char* name : {"a.ico", "b.ico"}) std::ofstream(OldCache() / name) << "x";
  std::ofstream(Folder() / "shared.ico") << "x";
  // The listener compares this text with the event's "favicon" parameter, so it must be spelled
  // exactly as the service builds the path.
  const std::u16string kept = Wide(OldCache() / "b.ico");
  std::vector<std::map<std::u16string, std::u16string>> deletes;
  model.Record(u"FaviconManager.CacheDelete", &deletes);
  // Cancels the deletion of one file by adding "cancel" to the event fired before it. The path is
  // captured by value, so the listener does not depend on the test's local variable.
  auto veto = ComPtr<YzIEventListener>::Adopt(MakeEventListener([kept](LPCWSTR, YzIEvent* event) {
    if (tab::EventParameter(event, u"favicon") == kept && tab::EventParameter(event, u"timing") == u"before")
      event->AddResult(u"cancel");
    return S_OK;
  }));
  model.events->AddEventListener(u"FaviconManager.CacheDelete", veto.Get(), true);
  // Called just to create the service: without it nothing would be there to react to Finalize.
  Service();
  Finalize();
  model.events->RemoveEventListener(u"FaviconManager.CacheDelete", veto.Get());
  EXPECT_FALSE(fs::exists(OldCache() / "a.ico"));
  EXPECT_TRUE(fs::exists(OldCache() / "b.ico"));
  EXPECT_TRUE(fs::exists(Folder() / "shared.ico")) << "the shared folder is the store plug-in's to clean";
  EXPECT_EQ(deletes.size(), 3u) << "before and after for the deleted icon, before only for the kept one";
}

}  // namespace
