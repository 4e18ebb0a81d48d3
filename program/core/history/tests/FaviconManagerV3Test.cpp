/*
 * Drives the favicon store against a loopback HTTP server and real event and task services, then
 * checks its return codes, its icon folder and the events it raises. The fixture prepares folders,
 * seed icon and services first, and creates the store at the first Store() call, so a test can
 * still arrange files or a clock beforehand. Downloads finish asynchronously: tests start one,
 * pump messages until the answers or the joint "after" event arrive, and only then look at the
 * folder. Other tests hand icon bytes straight to the store, to try expiry, sharing, grey variants
 * and clearing without the network.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "FakeBookmarkStore.h"
#include "FaviconManagerV3.h"
#include "HttpNetworkService.h"
#include "LoopbackHttpServer.h"
#include "Md4Hex.h"
#include "TabModelSupport.h"
#include "TabTestSupport.h"
#include "core_library/CallableAdapters.h"
#include "core_library/DibImage.h"
#include "core_library/testing/TestImageFiles.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;
using history::FaviconManagerV3;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A 16 x 16 Windows icon of one colour (BGRA), as a site serves "favicon.ico".
std::string IconBytes(std::uint32_t bgra) {
  std::string bytes;
  // Appends the low bytes of a value, lowest first, as the icon format stores its numbers: put(40,
  // 4) gives 28 00 00 00.
  auto put = [&](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += char((value >> (8 * i)) & 0xFF);
  };
  // The 40-byte bitmap header, 1024 bytes of pixels and 64 bytes of mask make 1128. A mask row has
  // 16 bits but is padded to 4 bytes, hence 16 * 4.
  const std::uint32_t imageSize = 40 + 16 * 16 * 4 + 16 * 4;
  put(0, 2), put(1, 2), put(1, 2);                                        // header: one icon
  // The directory entry. The image starts at offset 22, after the 6-byte header and this 16-byte
  // entry; changing either part means changing that number.
  put(16, 1), put(16, 1), put(0, 1), put(0, 1), put(1, 2), put(32, 2), put(imageSize, 4), put(22, 4);
  // The bitmap header gives the height as 32, twice the icon's, because inside an icon it counts
  // the colour rows and the mask rows together.
  put(40, 4), put(16, 4), put(32, 4), put(1, 2), put(32, 2), put(0, 4), put(0, 4), put(0, 4), put(0, 4), put(0, 4), put(0, 4);
  for (int i = 0; i < 16 * 16; ++i) put(bgra, 4);
  for (int i = 0; i < 16; ++i) put(0, 4);  // the mask: every pixel shown
  return bytes;
}

std::string PngBytes(const fs::path& scratch, int size, DWORD argb) {
  // The image goes through a file because WritePng writes to a path. The scratch file stays
  // behind, so callers keep it outside the favicon folder, whose contents the tests examine.
  WritePng(scratch.string(), size, size, argb);
  return ReadBytes(scratch);
}

// The real event, task and HTTP services with the tab model's settings, folders and plug-ins.
class FaviconStoreTest : public ::testing::Test {
 protected:
  FaviconStoreTest() {
    server.Start();
    // The registration gets a reference of its own through Detach, while the fixture's member
    // keeps the service reachable for AnswersDelivered.
    model.core.Add("HttpNetworkService", ComPtr<YzIHttpNetworkService>(network.Get()).Detach());
    const fs::path seed = fs::path(temp.path()) / "chrome" / "favicon";
    fs::create_directories(seed);
    // The seed folder under "chrome" supplies default.ico, which later appears in the store's own
    // folder and is the answer for pages without an icon.
    std::ofstream(seed / "default.ico", std::ios::binary) << IconBytes(0xFF808080);
    model.directories.paths[u"user.setting.client"] = tw::Utf8ToUtf16(temp.path());
    model.directories.paths[u"client.chrome"] = tw::Utf8ToUtf16((fs::path(temp.path()) / "chrome").string());
    model.Record(u"FaviconManager.Changed", &changed);
  }
  ~FaviconStoreTest() override {
    // The raw pointer owns one reference, and this body runs before the members are destroyed, so
    // the store is let go while the model and the services still exist.
    if (store) store->Release();
  }

  fs::path Folder() const { return fs::path(temp.path()) / "favicon"; }
  FaviconManagerV3* Store() {
    // Creation waits for the first use. A test that needs a stale folder or a virtual clock must
    // set it up before calling this.
    if (!store) store = FaviconManagerV3::Make().Detach();
    return store;
  }
  void Fire(LPCWSTR name, tab::TextPairs pairs) {
    auto parameters = tab::MakeParameters(pairs);
    tab::FireNow(name, parameters.Get());
  }
  // Returns code and path together because a miss still yields a path: S_FALSE comes with the
  // default icon. A test comparing the code alone would not notice a wrong file.
  std::pair<HRESULT, std::u16string> Resolve(const std::u16string& url, BYTE request = 0) {
    StringPtr path;
    const HRESULT hr = Store()->Resolve(url.c_str(), path.Put(), request);
    return {hr, tab::TextOf(path.Get())};
  }
  std::size_t Count(const std::u16string& event, const std::u16string& timing) {
    std::size_t seen = 0;
    // Each record that matches both texts adds one. Looking up a missing key with [] inserts an
    // empty text, which is why the loop takes the records by non-const reference.
    for (auto& each : changed) seen += each[u"event"] == event && each[u"timing"] == timing;
    return seen;
  }
  // Downloads that ended: the coalesced "after" came.
  bool RequestsSettled(std::size_t afters) {
    return tw::testing::PumpUntil([&] { return Count(u"Request", u"after") >= afters; });
  }
  // Every download's answer came back to the UI thread and went through the store.
  bool AnswersDelivered() {
    return tw::testing::PumpUntil([&] { return network->SharedSessionCount() == 0; });
  }
  // The coalesced "after" waits for its moment.
  bool AnnouncementPending() {
    // Starts as true, so a query that left the value untouched would read as still waiting and
    // fail the tests that expect no announcement.
    bool pending = true;
    model.tasks->IsTaskPending(u"YzFaviconManagerV3.raiseFaviconLoadedEvent", &pending);
    return pending;
  }
  std::u16string Url(const std::string& path) const { return tw::Utf8ToUtf16(server.Url(path)); }
  std::u16string Wide(const fs::path& path) const { return tw::Utf8ToUtf16(path.string()); }

  tw::testing::ScopedTempDir temp;
  tw::standins::LoopbackHttpServer server;
  history_testing::FakeBookmarkStore bookmarks;  // outlives the plug-in service that holds it
  tab_testing::TabModel model;
  ComPtr<HttpNetworkService> network = HttpNetworkService::Create();
  std::vector<std::map<std::u16string, std::u16string>> changed;
  FaviconManagerV3* store = nullptr;  // one reference
};

// The clock is installed before the services, whose timers it then drives: the moment of an
// announcement comes only when the test moves it.
struct VirtualClockFirst {
  tw::testing::VirtualClock clock;
};
// Bases are constructed in the order listed and destroyed in reverse. Swapping them would build
// the services before the clock.
class FaviconBurstTest : public VirtualClockFirst, public FaviconStoreTest {};

TEST(Md4HexTest, GivesTheDigestsOfTheStandard) {
  // The 80 digits fill one 64-byte block and leave 16 bytes for the next, so this case also covers
  // carrying state from block to block.
  const std::pair<std::string, std::u16string> cases[] = {
      {"", u"31d6cfe0d16ae931b73c59d7e0c089c0"},
      {"abc", u"a448017aaf21d8525fc10ae87aa6729d"},
      {"message digest", u"d9130a8164549fe818874806e1c7014b"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       u"e33b4ddc9c38f2199c3e7b164fcc0536"},
  };
  for (const auto& [text, digest] : cases) EXPECT_EQ(history::Md4Hex(text.data(), text.size()), digest) << text;
}

TEST_F(FaviconStoreTest, AResolvedPageWithoutAnIconDownloadsItIntoAnMd4NamedFile) {
  const std::string icon = IconBytes(0xFF2040C0);
  server.AddPage("/favicon.ico", icon, "image/x-icon");
  const std::u16string page = Url("/dir/page.html");
  // The link is made before the "deserialize" update is fired, so it must stay silent. Later the
  // finished download renews the link, and that renewal is the one CreateLink "after" counted
  // below.
  ASSERT_EQ(Store()->CreateLink(page.c_str(), Url("/favicon.ico").c_str()), S_OK);
  EXPECT_TRUE(changed.empty()) << "nothing is announced before the bookmarks are read";
  Fire(u"BookmarkManagerV3.Update", {{u"type", u"deserialize"}});

  // Without the request flag nothing is fetched; with it the default icon comes first.
  EXPECT_EQ(Resolve(u"favicon://" + page), std::make_pair(S_FALSE, Store()->defaultIcon()));
  // The request flag starts the download but does not wait for it: this call still answers S_FALSE
  // with the default icon, and a later call finds the stored file.
  EXPECT_EQ(Resolve(u"favicon://" + page, 1), std::make_pair(S_FALSE, Store()->defaultIcon()));
  ASSERT_TRUE(RequestsSettled(1));
  // The file holds what the session handed over: the served bytes and the NUL it ends them with.
  const std::string received = icon + std::string(1, '\0');
  // The file name is the digest of the stored bytes, so the trailing NUL must be part of the hash;
  // hashing the icon alone would give another name.
  const std::u16string id = history::Md4Hex(received.data(), received.size());
  const fs::path file = Folder() / (tw::Utf16ToUtf8(id) + ".ico");
  EXPECT_EQ(ReadBytes(file), received);
  EXPECT_EQ(Resolve(u"favicon://" + page), std::make_pair(S_OK, Wide(file)));
  EXPECT_EQ(Count(u"Request", u"before"), 1u);
  EXPECT_EQ(Count(u"Request", u"after"), 1u);
  // The finished download renews the page's link, now announced.
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return Count(u"CreateLink", u"after") == 1; }));

  // Finalize with timing "before" makes the store write its table, so the file is read only after
  // this event.
  Fire(u"Client.Finalize", {{u"timing", u"before"}});
  const std::string table = ReadBytes(Folder() / "favicon3.json");
  EXPECT_NE(table.find("\"id\":\"" + tw::Utf16ToUtf8(id) + "\""), std::string::npos) << table;
  EXPECT_NE(table.find("\t"), std::string::npos);
}

TEST_F(FaviconBurstTest, ABurstOfDownloadsIsAnnouncedOnceAfterTheLast) {
  Store();
  Fire(u"BookmarkManagerV3.Update", {{u"type", u"deserialize"}});
  for (int i = 0; i < 3; ++i) {
    const std::string path = "/icon" + std::to_string(i) + ".png";
    // Size and colour differ in each round (8, 9 and 10 pixels), giving three digests and three
    // files. Equal images would share one file and the count below would fall short.
    server.AddPage(path, PngBytes(fs::path(temp.path()) / "scratch.png", 8 + i, 0xFF10A010u + i), "image/png");
    ASSERT_EQ(Store()->DownloadFavicon(Url(path).c_str()), S_OK);
  }
  // Every answer is in and every icon stored; the clock has not moved, so the announcement still
  // waits for its moment after the last.
  ASSERT_TRUE(AnswersDelivered());
  std::size_t icons = 0;
  // Counting by extension leaves out the default icon and the table. The scratch image lies one
  // level up and is not seen here.
  for (auto& entry : fs::directory_iterator(Folder())) icons += entry.path().extension() == ".png";
  EXPECT_EQ(icons, 3u);
  EXPECT_EQ(Count(u"Request", u"after"), 0u);
  // Half a second is enough for the announcement to fall due; the further second below shows that
  // no second one follows for the same burst.
  clock.Advance(500);
  ASSERT_TRUE(RequestsSettled(1));
  EXPECT_FALSE(AnnouncementPending());
  clock.Advance(1000);
  tw::testing::PumpMessages();
  EXPECT_EQ(Count(u"Request", u"after"), 1u);
  EXPECT_EQ(Count(u"Request", u"before"), 3u);
}

TEST_F(FaviconStoreTest, BodiesThatAreNoIconAreRefusedWithoutSuccess) {
  Store();
  Fire(u"BookmarkManagerV3.Update", {{u"type", u"deserialize"}});
  // One byte over the limit, so this case fails on size at the smallest length that must be
  // refused.
  const std::string big(history::kMaxFaviconBytes + 1, 'x');
  server.AddPage("/fake.png", "<html>not an image</html>", "image/png");
  server.AddPage("/page.ico", "<html>an error page</html>", "text/html");
  server.AddPage("/huge.png", big, "image/png");
  // A few bytes that claim a canvas no icon has: 1 100 pixels square.
  server.AddPage("/canvas.png", PngBytes(fs::path(temp.path()) / "canvas.png", 1100, 0xFF2060A0), "image/png");
  fs::remove(fs::path(temp.path()) / "canvas.png");
  for (const char* path : {"/fake.png", "/page.ico", "/huge.png", "/canvas.png", "/status/404"})
    ASSERT_EQ(Store()->DownloadFavicon(Url(path).c_str()), S_OK) << path;
  // With every answer delivered and no announcement waiting, none can come any more.
  ASSERT_TRUE(AnswersDelivered());
  // Each of the five requests announces its "before", even though its body is refused later. A
  // listener therefore cannot count on an "after" for every "before".
  EXPECT_EQ(Count(u"Request", u"before"), 5u);
  EXPECT_FALSE(AnnouncementPending());
  EXPECT_EQ(Count(u"Request", u"after"), 0u);
  for (auto& entry : fs::directory_iterator(Folder()))
    EXPECT_TRUE(entry.path().filename() == "default.ico" || entry.path().filename() == "favicon3.json") << entry.path();
  StringPtr path;
  // A refused body leaves no entry for its address either, so the lookup answers as for an icon
  // that was never fetched.
  EXPECT_EQ(Store()->GetFaviconPath(Url("/fake.png").c_str(), path.Put()), S_FALSE);
}

TEST_F(FaviconStoreTest, ASharedIconFileStaysWhileAnotherFaviconHoldsIt) {
  // Created before the first Store() call, so the ages of both icons are measured on this clock.
  // The test's days: a is stored on day 0, b on day 20, and a expires just past day 30, b just
  // past day 50.
  tw::testing::VirtualClock clock;
  const std::string icon = IconBytes(0xFFC02020);
  auto body = YziMemory::Create(ULONG(icon.size()), icon.data());
  ASSERT_EQ(Store()->StoreDownloadedIcon(u"https://a.test/favicon.ico", body.Get()), S_OK);
  clock.Advance(20ull * 86400 * 1000);
  // The same bytes under a second address give the same digest, hence one file with two entries.
  ASSERT_EQ(Store()->StoreDownloadedIcon(u"https://b.test/favicon.ico", body.Get()), S_OK);
  // The body is handed over directly, without the session's closing NUL, so here the digest covers
  // just the icon's own bytes.
  const fs::path file = Folder() / (tw::Utf16ToUtf8(history::Md4Hex(icon.data(), icon.size())) + ".ico");
  clock.Advance(10ull * 86400 * 1000);
  StringPtr path;
  EXPECT_EQ(Store()->GetFaviconPath(u"https://a.test/favicon.ico", path.Put()), S_OK) << "exactly 30 days is served";
  clock.Advance(1000);
  EXPECT_EQ(Store()->GetFaviconPath(u"favicon://https://a.test/favicon.ico", path.Put()), S_FALSE);
  EXPECT_EQ(tab::TextOf(path.Get()), Store()->defaultIcon());
  EXPECT_TRUE(fs::exists(file)) << "b still names the file";
  EXPECT_EQ(Store()->GetFaviconPath(u"https://b.test/favicon.ico", path.Put()), S_OK);
  EXPECT_EQ(tab::TextOf(path.Get()), Wide(file));
  // Now b is 30 days and one second old. With no entry left that names the file, the expired
  // lookup deletes it.
  clock.Advance(20ull * 86400 * 1000);
  EXPECT_EQ(Store()->GetFaviconPath(u"https://b.test/favicon.ico", path.Put()), S_FALSE);
  EXPECT_FALSE(fs::exists(file)) << "the last holder took it along";
}

TEST_F(FaviconStoreTest, GreyVariantsKeepTheSizeAndLoseTheColour) {
  const std::string png = PngBytes(fs::path(temp.path()) / "scratch.png", 32, 0xFFFF0000);
  auto body = YziMemory::Create(ULONG(png.size()), png.data());
  ASSERT_EQ(Store()->StoreDownloadedIcon(u"https://a.test/i.png", body.Get()), S_OK);
  // The grey request names a page, not an icon, so it needs this link to find the stored image.
  Store()->CreateLink(u"https://a.test/", u"https://a.test/i.png");
  const auto [hr, grey] = Resolve(u"mono-favicon://https://a.test/");
  EXPECT_EQ(hr, S_OK);
  const std::u16string png32 = Wide(Folder() / (tw::Utf16ToUtf8(history::Md4Hex(png.data(), png.size())) + ".png"));
  // The suffix follows the full file name, extension included: "<digest>.png" becomes
  // "<digest>.png_gray".
  EXPECT_EQ(grey, png32 + u"_gray");
  DibImage image;
  ASSERT_EQ(image.LoadFileDirect(grey.c_str()), S_OK);
  EXPECT_EQ(image.width, 32);
  const BYTE* pixel = image.bits;
  // Pixels are stored blue, green, red, alpha. Equal blue and red show that the colour is gone;
  // 0.2125 * 255 is about 54, and the tolerance of 2 allows for rounding. Alpha must stay opaque.
  EXPECT_EQ(pixel[0], pixel[2]);
  EXPECT_NEAR(pixel[2], 54, 2);  // 0.2125 of full red
  EXPECT_EQ(pixel[3], 255);
  // A page without an icon gets the grey default.
  EXPECT_EQ(Resolve(u"mono-favicon://https://none.test/"), std::make_pair(S_FALSE, Store()->defaultIcon() + u"_gray"));
  EXPECT_TRUE(fs::exists(fs::path(tw::Utf16ToUtf8(Store()->defaultIcon() + u"_gray"))));
}

TEST_F(FaviconStoreTest, ClearingTheCacheKeepsBookmarkIconsAndWhatAListenerVetoes) {
  model.plugins.Add("BookmarkManagerV3", static_cast<YzIBookmarkManagerV3*>(&bookmarks));
  // Makes the page a bookmarked one. The icon is protected through its page: the bookmark names
  // the page and CreateLink below ties the page to the icon.
  bookmarks.uris[u"{item}"] = u"https://kept.test/";
  auto stored = [&](const std::string& name, const std::string& bytes) {
    auto body = YziMemory::Create(ULONG(bytes.size()), bytes.data());
    EXPECT_EQ(Store()->StoreDownloadedIcon(tw::Utf8ToUtf16(name), body.Get()), S_OK);
    // Returns the path without an extension, so each check can append ".ico", ".png" or the
    // "_gray" form of the same digest.
    return Folder() / (tw::Utf16ToUtf8(history::Md4Hex(bytes.data(), bytes.size())));
  };
  const fs::path kept = stored("https://kept.test/i.ico", IconBytes(0xFF000001));
  const fs::path gone = stored("https://gone.test/i.ico", IconBytes(0xFF000002));
  const fs::path vetoed = stored("https://vetoed.test/i.ico", IconBytes(0xFF000003));
  const fs::path png = stored("https://png.test/i.png", PngBytes(fs::path(temp.path()) / "s.png", 4, 0xFF00FF00));
  Store()->CreateLink(u"https://kept.test/", u"https://kept.test/i.ico");
  Store()->CreateLink(u"https://png.test/", u"https://png.test/i.png");
  // Grey variants exist only once they are asked for; these two calls put them on disk so that
  // clearing has variants to keep and to delete.
  Resolve(u"mono-favicon://https://kept.test/");
  Resolve(u"mono-favicon://https://png.test/");
  std::vector<std::map<std::u16string, std::u16string>> deletions;
  model.Record(u"FaviconManager.CacheDelete", &deletions);
  auto veto = ComPtr<YzIEventListener>::Adopt(MakeEventListener([&](LPCWSTR, YzIEvent* event) {
    // The listener cancels just the deletion whose "favicon" text contains the vetoed digest, and
    // lets the others pass.
    if (tab::EventParameter(event, u"favicon").find(tw::Utf8ToUtf16(vetoed.filename().string())) != std::u16string::npos)
      event->AddResult(u"cancel");
    return S_OK;
  }));
  model.events->AddEventListener(u"FaviconManager.CacheDelete", veto.Get(), true);
  model.listeners.emplace_back(u"FaviconManager.CacheDelete", veto);

  Fire(u"FaviconManagerV3.Clear", {});
  EXPECT_TRUE(fs::exists(kept.string() + ".ico"));
  EXPECT_TRUE(fs::exists(kept.string() + ".ico_gray"));
  EXPECT_TRUE(fs::exists(Folder() / "default.ico"));
  EXPECT_TRUE(fs::exists(vetoed.string() + ".ico"));
  EXPECT_FALSE(fs::exists(gone.string() + ".ico"));
  EXPECT_FALSE(fs::exists(png.string() + ".png"));
  EXPECT_FALSE(fs::exists(png.string() + ".png_gray"));
  StringPtr path;
  EXPECT_EQ(Store()->GetFaviconPath(u"https://png.test/i.png", path.Put()), S_FALSE) << "its entry went too";
  EXPECT_EQ(Store()->GetFaviconPath(u"https://kept.test/i.ico", path.Put()), S_OK);
  std::size_t afters = 0;
  for (auto& each : deletions) afters += each[u"timing"] == u"after";
  // One "after" comes for each file really deleted. The cancelled icon gets none, and neither do
  // the kept icon and its variant.
  EXPECT_EQ(afters, 3u);  // gone's icon, png's icon and its grey variant
}

TEST_F(FaviconStoreTest, AFolderWithoutItsTableIsReseededButOnlyUnderAnAbsoluteSettingsFolder) {
  fs::create_directories(Folder());
  // An icon in a folder that has no favicon3.json belongs to no known entry, so the store empties
  // the folder and seeds it again.
  std::ofstream(Folder() / "stale.ico") << "old";
  Store();
  EXPECT_FALSE(fs::exists(Folder() / "stale.ico"));
  EXPECT_TRUE(fs::exists(Folder() / "default.ico"));

  // With an empty or relative settings path the store works without a folder: lookups answer
  // S_FALSE and nothing is created under the current directory, which the last check confirms.
  for (const char16_t* base : {u"", u"relative/settings"}) {
    FaviconManagerV3* other = nullptr;
    model.directories.paths[u"user.setting.client"] = base;
    other = FaviconManagerV3::Make().Detach();
    EXPECT_TRUE(other->folder().empty());
    StringPtr found;
    EXPECT_EQ(other->GetPageFaviconPath(u"https://a.test/", found.Put()), S_FALSE);
    other->Release();
  }
  EXPECT_FALSE(fs::exists("relative"));
}

TEST_F(FaviconStoreTest, NullArgumentsAreRefused) {
  StringPtr out;
  // The codes follow a pattern: a missing input gives E_INVALIDARG, a missing place for the result
  // gives E_POINTER, and an unknown address gives E_FAIL.
  EXPECT_EQ(Store()->CreateLink(nullptr, u"x"), E_INVALIDARG);
  EXPECT_EQ(Store()->CreateLink(u"x", nullptr), E_INVALIDARG);
  EXPECT_EQ(Store()->GetLink(u"x", nullptr), E_POINTER);
  EXPECT_EQ(Store()->GetLink(u"unknown", out.Put()), E_FAIL);
  EXPECT_EQ(Store()->RequestFavicon(u"unknown"), E_FAIL);
  EXPECT_EQ(Store()->Resolve(nullptr, out.Put(), 0), E_INVALIDARG);
  EXPECT_EQ(Store()->HashUri(u"x", nullptr), E_POINTER);
  EXPECT_EQ(Store()->StoreDownloadedIcon(u"x", nullptr), E_INVALIDARG);
}

}  // namespace
