// The search bar module: OpenSearch descriptions read, cached and fetched from a loopback
// server (on the UI thread and through the worker pool), the providers pages announce, the
// engines installed from them into the legacy engine list, and the module's tables and settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LegacyBrowserTestSupport.h"
#include "LegacyModuleFixture.h"
#include "browser/NullBrowser.h"
#include "client/ClientEventHandlers.h"
#include "LoopbackHttpServer.h"
#include "core_library/ValueObjects.h"
#include "core_library/testing/NullPlugins.h"
#include "host/LegacyModuleFactories.h"
#include "modules/ini_profile/IniProfileModule.h"
#include "modules/searchbar/SearchBarModule.h"
#include "modules/searchbar/UserAgentNegotiator.h"
#include "modules/searchdock/SearchDockModule.h"
#include "platform/testing/TestWindow.h"
#include "modules/searchenginemanager/SearchEngineManagerModule.h"
#include "ombrixlib/YStringIdManager.h"
#include "ombrixlib/YValue.h"
#include "ombrixlib/YyxInit.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/utf16.h"

namespace legacy_testing {
namespace {

namespace fs = std::filesystem;
using tw::standins::LoopbackHttpServer;
using tw::standins::LoopbackRequest;

std::u16string U(const std::string& text) { return tw::Utf8ToUtf16(text); }

std::string Description(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<OpenSearchDescription xmlns=\"http://a9.com/-/s" "pec/opensearch/1.1/\">" + body + "</OpenSearchDescription>";
}

// `levels` elements, each inside the one before.
std::string Nested(std::size_t levels) {
  std::string text;
  for (std::size_t i = 0; i < levels; ++i) text += "<n>";
  for (std::size_t i = 0; i < levels; ++i) text += "</n>";
  return text;
}

// Gives each search bar test a loopback server, a caches folder path, an opened profile and
// scripted message boxes. The engine list and profile modules are registered as factories; the
// search bar itself is made by the tests, either directly or through CreateSearchBarModule, so
// that settings and engines can be put in place before it reads them.
class SearchBarTest : public LegacyModuleTest {
 protected:
  SearchBarTest() {
    // Both factories are in place before a module is asked for by name, and the profile is opened
    // here, before a test adds an engine.
    plugins_.factories["iniprofile.yx"] = &CreateIniProfileModule;
    plugins_.factories["searchenginemanager.yx"] = &CreateSearchEngineManagerModule;
    // Not made here: a fresh profile has no caches folder until something keeps a file there.
    caches_ = fs::path(root_.path()) / "caches";
    directories_.paths[u"user.caches"] = U(caches_.string() + "/");
    if (auto profile = ModuleByName<YIProfileSetting>("iniprofile.yx")) profile->Open();
    server_.Start();
  }
  ~SearchBarTest() override { server_.Stop(); }

  // Runs the UI thread's queue until `done` holds, waiting for the workers' posts between runs.
  template <class Done>
  bool RunUntil(Done done) {
    // The count is taken before the queue runs, so a post that arrives during the run already
    // satisfies posted + 1 and is not waited for in vain. At most 50 rounds are made, and a wait
    // that brings no post gives up at once with false.
    for (int round = 0; round < 50 && !done(); ++round) {
      const int posted = tasks_.PostedCount();
      tasks_.RunPending();
      if (!done() && !tasks_.WaitForPosted(posted + 1)) return false;
    }
    tasks_.RunPending();
    return done();
  }

  // Indexing gives an empty string for a key that is not there, so a missing setting and an empty
  // one read alike.
  std::u16string Setting(const std::u16string& key) { return properties_.values[u"client.SearchBarSetting-" + key]; }

  ComPtr<YISearchEngineManager> Manager() { return ModuleByName<YISearchEngineManager>("searchenginemanager.yx"); }
  void AddLegacyEngine(const std::u16string& action, const std::u16string& request) {
    // Adopt takes over the reference that CreateEngine hands out. Engines keep the order of these
    // calls in the legacy list, which some tests rely on.
    ComPtr<YISearchEngine> engine = ComPtr<YISearchEngine>::Adopt(Manager()->CreateEngine());
    engine->SetActionName(action.c_str());
    engine->SetRequest(request.c_str());
    Manager()->AddEngine(engine.Get());
  }

  // Plays `answer` on the next box of the bar's own; the library's notices that it finds no
  // service core of its own in this test are closed on the way.
  void OnBarBox(std::function<void(const tw::ModalBoxInfo&)> answer) {
    // Do takes one box. A notice uses it up, so this closes the notice and puts itself in line
    // again with the same answer. The answer is captured by value because it is played after this
    // call has returned; what it refers to in the test must still be there when the box opens.
    boxes_.Do([this, answer](const tw::ModalBoxInfo& info) {
      if (info.caption == u"WARNING" || info.caption == u"ERROR") {
        Press(info, info.defaultButton);
        OnBarBox(answer);
        return;
      }
      answer(info);
    });
  }

  static void Press(const tw::ModalBoxInfo& info, int id) {
    // Posted, not sent, so the callback that uses this returns before the dialog acts on the
    // click.
    PostMessageW(info.box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(info.box, id)));
  }

  fs::path caches_;
  LoopbackHttpServer server_;
  tw::testing::ScriptedBoxes boxes_;
};

TEST_F(SearchBarTest, TheReaderTakesWhatAnEngineNeedsAndLeavesTheRest) {
  const std::string full = Description(
      "<ShortName>Birds</ShortName><Description>Finds birds</Description>"
      "<InputEncoding>EUC-JP</InputEncoding>"
      "<Url type=\"text/html\" method=\"post\" template=\"http://first.example/?q={searchTerms}\"/>"
      "<Url type=\"text/html\" template=\"https://birds.example/find?q={searchTerms}\"><Param name=\"inner\" value=\"1\"/></Url>"
      "<Url type=\"application/x-suggestions+json\" method=\"GET\" template=\"https://birds.example/suggest\"/>"
      "<Url type=\"text/html\" template=\"ftp://birds.example/\"/>"
      "<Image width=\"16\" height=\"16\" type=\"image/png\">https://birds.example/icon.png</Image>"
      "<Param name=\"q\" value=\"1\"/><Param name=\"lang\" value=\"ja\"/><Param name=\"empty\" value=\"\"/>");
  // kRead only says that the text was parsed: the prefixed root gives kRead although no name or
  // template is taken from its prefixed elements. In the depth cases the root counts as a level,
  // so kMaximumDepth nested elements plus the root are one too many and kMaximumDepth - 1 just
  // fit.
  const struct {
    const char* name;
    std::string text;  // none: no file
    int result;
  } cases[] = {
      {"full", full, OpenSearchCache::kRead},
      {"prefixed root", "<os:OpenSearchDescription xmlns:os=\"x\"><os:ShortName>B</os:ShortName></os:OpenSearchDescription>",
       OpenSearchCache::kRead},
      {"not xml", "<OpenSearchDescription><ShortName>", OpenSearchCache::kNotXml},
      // A page links what it likes: nesting that would run the parser out of stack, and a file
      // far larger than a description, are refused unread.
      {"deep", Description("<ShortName>Deep</ShortName>" + Nested(21000)), OpenSearchCache::kNotXml},
      {"deep by one", Description(Nested(OpenSearchCache::kMaximumDepth)), OpenSearchCache::kNotXml},
      {"as deep as allowed", Description(Nested(OpenSearchCache::kMaximumDepth - 1)), OpenSearchCache::kRead},
      {"large", Description("<ShortName>Large</ShortName><Description>" +
                            std::string(OpenSearchCache::kMaximumBytes, 'x') + "</Description>"),
       OpenSearchCache::kNotXml},
      {"missing", "", OpenSearchCache::kMissing},
  };
  fs::create_directories(caches_);
  for (const auto& c : cases) {
    const fs::path file = caches_ / (std::string(c.name) + ".xml");
    if (!c.text.empty()) std::ofstream(file, std::ios::binary) << c.text;
    tw::ComRef<YOpenSearchItemData> item = YOpenSearchItemData::Make();
    EXPECT_EQ(OpenSearchCache::ReadDescription(U(file.string()), item.Get()), c.result) << c.name;
    // Every case but the full one must leave name and template empty, also the deep one whose
    // short name stands ahead of the nesting, so a refused file leaves no half-filled item.
    if (std::string(c.name) != "full") {
      EXPECT_TRUE(item->shortName.empty() && item->searchTemplate.empty()) << c.name;
      continue;
    }
    EXPECT_EQ(item->shortName, u"Birds");
    EXPECT_EQ(item->description, u"Finds birds");
    EXPECT_EQ(item->inputEncoding, u"EUC-JP");
    // The second page template wins over the first; an ftp one is no template; the first's
    // method stays, the second having none.
    EXPECT_EQ(item->searchTemplate, u"https://birds.example/find?q={searchTerms}");
    EXPECT_EQ(item->method, u"POST");
    EXPECT_EQ(item->suggestionTemplate, u"https://birds.example/suggest");
    EXPECT_EQ(item->image, u"https://birds.example/icon.png");
    EXPECT_EQ(item->imageWidth + item->imageHeight + item->imageType, u"1616image/png");
    std::vector<std::u16string> names;
    for (const auto& [name, value] : item->parameters) names.push_back(name + u"=" + value);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"lang=ja", u"q=1"}));
  }
}

// Addresses that must share a file differ only in a fragment or in a port that is the scheme's
// default, 80 or 443. Scheme, other ports, query and server each give a file of their own.
TEST_F(SearchBarTest, CacheFilesKeepServersSchemesPortsAndQueriesApart) {
  OpenSearchCache cache;
  cache.SetFolder(U(caches_.string()));
  const auto file = [&](const char16_t* address) {
    // An address that the splitter refuses gives no value; here that becomes an empty file name,
    // which the last two checks look for.
    const auto split = SplitOpenSearchAddress(address);
    return split ? cache.CacheFileOf(*split) : std::u16string();
  };
  const std::u16string plain = file(u"http://a.example/os.xml");
  EXPECT_EQ(plain.size(), cache.Folder().size() + 32 + 4);
  EXPECT_EQ(plain, file(u"http://a.example/os.xml#top"));
  EXPECT_EQ(plain, file(u"http://a.example:80/os.xml"));
  EXPECT_EQ(file(u"https://a.example/os.xml"), file(u"https://a.example:443/os.xml"));
  for (const char16_t* other : {u"https://a.example/os.xml", u"http://a.example:8080/os.xml", u"http://a.example/os.xml?v=2",
                                u"http://b.example/os.xml"})
    EXPECT_NE(plain, file(other)) << tw::Utf16ToUtf8(other);
  EXPECT_TRUE(file(u"ftp://a.example/os.xml").empty());
  EXPECT_TRUE(file(u"not an address").empty());
}

TEST_F(SearchBarTest, ADescriptionIsFetchedWithItsQueryCachedForADayAndFailedRepliesLeaveNothing) {
  std::vector<std::string> asked;
  // The target comes without the query, so the paths are compared alone, and the query is noted to
  // show that it was sent. The reply for /huge.xml is one byte longer than kMaximumBytes.
  server_.SetHandler([&](const LoopbackRequest& request) -> std::optional<std::string> {
    asked.push_back(request.target + "?" + request.query);
    if (request.target == "/gone.xml") return std::string("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    if (request.target == "/empty.xml") return std::string("HTTP/1.1 204 No Content\r\n\r\n");
    const std::string body = request.target == "/huge.xml" ? std::string(OpenSearchCache::kMaximumBytes + 1, ' ')
                                                           : Description("<ShortName>Loop</ShortName>");
    return "HTTP/1.1 200 OK\r\nContent-Type: application/opensearchdescription+xml\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
  });
  // No folder is set on this cache, so it falls back to opensearch below user.caches, which the
  // fixture pointed at caches_.
  OpenSearchCache cache;
  const std::u16string address = U(server_.Url("/os.xml") + "?v=1");
  tw::ComRef<YOpenSearchItemData> item = YOpenSearchItemData::Make();
  ASSERT_TRUE(cache.Load(address, item.Get()));
  EXPECT_EQ(item->shortName, u"Loop");
  EXPECT_EQ(asked, (std::vector<std::string>{"/os.xml?v=1"}));
  const fs::path file = tw::Utf16ToUtf8(cache.CacheFileOf(*SplitOpenSearchAddress(address)));
  EXPECT_EQ(file.parent_path(), caches_ / "opensearch");
  EXPECT_TRUE(fs::exists(file));

  // Read again from the cache, until it is a day old.
  ASSERT_TRUE(cache.Load(address, YOpenSearchItemData::Make().Get()));
  EXPECT_EQ(asked.size(), 1u);
  // Moves the file's time back by 25 hours, one more than the day for which a copy is used, so the
  // next Load asks the server again.
  fs::last_write_time(file, fs::last_write_time(file) - std::chrono::hours(25));
  ASSERT_TRUE(cache.Load(address, YOpenSearchItemData::Make().Get()));
  EXPECT_EQ(asked.size(), 2u);

  EXPECT_FALSE(cache.Load(U(server_.Url("/gone.xml")), YOpenSearchItemData::Make().Get()));
  // A reply larger than any description is dropped as it comes, and nothing is cached.
  EXPECT_FALSE(cache.Load(U(server_.Url("/huge.xml")), YOpenSearchItemData::Make().Get()));
  EXPECT_FALSE(fs::exists(tw::Utf16ToUtf8(cache.CacheFileOf(*SplitOpenSearchAddress(U(server_.Url("/huge.xml")))))));
  EXPECT_FALSE(fs::exists(tw::Utf16ToUtf8(cache.CacheFileOf(*SplitOpenSearchAddress(U(server_.Url("/gone.xml")))))));
  tw::ComRef<YOpenSearchItemData> empty = YOpenSearchItemData::Make();
  // A 204 reply counts as success and leaves the item empty, so a true result from Load does not
  // promise a short name.
  EXPECT_TRUE(cache.Load(U(server_.Url("/empty.xml")), empty.Get()));
  EXPECT_TRUE(empty->shortName.empty());
}

TEST_F(SearchBarTest, FetchesRunOnWorkersOncePerDescriptionAndReportOnTheUiThread) {
  server_.AddPage("/os.xml", Description("<ShortName>Async</ShortName>"), "application/opensearchdescription+xml");
  OpenSearchCache cache;
  std::vector<std::u16string> loaded;
  const DWORD uiThread = GetCurrentThreadId();
  // Called on the thread that runs the test, while RunUntil drains the queue, so loaded needs no
  // lock.
  cache.SetCompletion([&](YOpenSearchItemData* item, const std::u16string&) {
    EXPECT_EQ(GetCurrentThreadId(), uiThread);
    loaded.push_back(item->shortName);
  });
  const std::u16string address = U(server_.Url("/os.xml"));
  // Detach passes the item's reference on with the call, in the refused calls too; the test keeps
  // none.
  ASSERT_TRUE(cache.FetchAsync(nullptr, YOpenSearchItemData::Make().Detach(), address));
  // The same description again while the first fetch is pending: refused, nothing started.
  EXPECT_FALSE(cache.FetchAsync(nullptr, YOpenSearchItemData::Make().Detach(), address));
  ASSERT_TRUE(RunUntil([&] { return !loaded.empty(); }));
  EXPECT_EQ(loaded, std::vector<std::u16string>{u"Async"});
  EXPECT_EQ(server_.requests(), 1);
  // Once it is done the address may be fetched again (from the cache now).
  EXPECT_TRUE(cache.FetchAsync(nullptr, YOpenSearchItemData::Make().Detach(), address));
  ASSERT_TRUE(RunUntil([&] { return loaded.size() == 2; }));
  EXPECT_FALSE(cache.FetchAsync(nullptr, YOpenSearchItemData::Make().Detach(), u"mailto:someone"));
}

TEST_F(SearchBarTest, ParametersGoIntoTheTemplateEscapedAfterItsOwnQuery) {
  // The parameters are a multimap, so they are appended in key order: q is listed before lang in
  // the first case and comes out after it. A template without a query gets a question mark first,
  // one that already has a query gets an ampersand. A value in braces stays raw only when it is a
  // single name, with an optional prefix and closing question mark: {count?} and {os:count?} stay,
  // {?} and {x}{y} are escaped. Other text goes out as percent-escaped UTF-8.
  const struct {
    const char16_t* searchTemplate;
    std::multimap<std::u16string, std::u16string> parameters;
    const char16_t* request;
  } cases[] = {
      {u"http://s.example/find", {{u"q", u"{searchTerms}"}, {u"lang", u"ja"}}, u"http://s.example/find?lang=ja&q={searchTerms}"},
      {u"http://s.example/find?x", {{u"q", u"1"}, {u"lang", u"ja"}}, u"http://s.example/find?x&lang=ja&q=1"},
      {u"http://s.example/f", {{u"a b", u"c&d=e"}, {u"n", u"{x}{y}"}, {u"o", u"{count?}"}},
       u"http://s.example/f?a%20b=c%26d%3De&n=%7Bx%7D%7By%7D&o={count?}"},
      // Only a parameter's name stays raw in braces: a value cannot add a parameter or a fragment.
      {u"http://s.example/f", {{u"a", u"{x&evil=1}"}, {u"b", u"{x#frag}"}, {u"c", u"{os:count?}"}, {u"d", u"{?}"}},
       u"http://s.example/f?a=%7Bx%26evil%3D1%7D&b=%7Bx%23frag%7D&c={os:count?}&d=%7B%3F%7D"},
      {u"http://s.example/f", {{u"w", u"日本"}}, u"http://s.example/f?w=%E6%97%A5%E6%9C%AC"},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildProviderRequest(c.searchTemplate, c.parameters), c.request);
  // Spelling is matched loosely: EUC and euc-jp both give 16. A name that is not known, such as
  // ISO-8859-1, and an empty one give 256, the same as utf8.
  const struct {
    const char16_t* name;
    LONG encoding;
  } encodings[] = {{u"euc-jp", 16}, {u"EUC", 16}, {u"utf8", 256}, {u"Shift-JIS", 4096}, {u"url_encode", 4096},
                   {u"ISO-8859-1", 256}, {u"", 256}};
  for (const auto& e : encodings) EXPECT_EQ(EncodingOfInputEncoding(e.name), e.encoding) << tw::Utf16ToUtf8(e.name);
}

TEST_F(SearchBarTest, AnInstalledProviderTakesTheFirstFreeUserNameAndIsSavedOnceInBothLists) {
  // USER0000 and USER0002 are taken, so the gap at USER0001 is the first free name, not the number
  // after the last.
  AddLegacyEngine(u"USER0000", u"http://zero.example/?q=");
  AddLegacyEngine(u"USER0002", u"http://two.example/?q=");
  // Stale keys of a longer list before.
  for (int i = 0; i < 10; ++i) properties_.values[tw::WideFormat(u"client.SearchBarSetting-List%d", i)] = u"Action:Old";
  // There is no List10 between the stale keys and this one; the save empties List3 to List9 and
  // does not reach List11.
  properties_.values[u"client.SearchBarSetting-List11"] = u"Action:Kept";
  // Made after the legacy engines, which it takes into its own list: List0 is USER0000, and the
  // new engine lands behind both at List2.
  SearchBar bar;
  tw::ComRef<YOpenSearchItemData> item = YOpenSearchItemData::Make();
  item->shortName = u"Birds";
  item->searchTemplate = u"https://birds.example:8443/find";
  item->parameters = {{u"q", u"{searchTerms}"}};
  item->inputEncoding = u"Shift_JIS";
  item->method = u"post";
  ComPtr<YISearchEngine> engine = bar.InstallSearchProvider(item.Get());
  ASSERT_TRUE(engine);
  EXPECT_EQ(EngineText(engine.Get(), &YISearchEngine::GetActionName), u"USER0001");
  EXPECT_EQ(EngineText(engine.Get(), &YISearchEngine::GetRequest), u"https://birds.example:8443/find?q={searchTerms}");
  EXPECT_EQ(EngineText(engine.Get(), &YISearchEngine::GetName), u"Birds");
  EXPECT_EQ(engine->GetEncode(), 4096);
  EXPECT_EQ(engine->GetMethod(), 1u);
  // A GUID as text with its braces: 32 digits, 4 hyphens and 2 braces make 38.
  EXPECT_EQ(EngineText(engine.Get(), &YISearchEngine::GetGuid).size(), 38u);
  EXPECT_EQ(Manager()->GetCount(), 3);
  EXPECT_EQ(Setting(u"List0"), u"Action:USER0000");
  EXPECT_EQ(Setting(u"List2"), u"Action:USER0001");
  for (int i = 3; i < 10; ++i) EXPECT_EQ(Setting(tw::WideFormat(u"List%d", i)), u"") << i;
  EXPECT_EQ(Setting(u"List11"), u"Action:Kept");

  // The same engine offered again: neither list grows.
  bar.Engines().Add(engine.Get());
  EXPECT_EQ(bar.Engines().GetCount(), 3);
  EXPECT_EQ(Manager()->GetCount(), 3);
}

// Records the links made and answers every favicon file as the icon's own name.
class RecordingFavicons final : public tw::ComObject<RecordingFavicons, core_library::testing::NullFaviconManager> {
 public:
  STDMETHODIMP CreateLink(LPCWSTR uri, LPCWSTR favicon) override {
    links().push_back(std::u16string(uri) + u" " + favicon);
    return S_OK;
  }
  STDMETHODIMP GetFaviconPath(LPCWSTR favicon, YzIString** path) override {
    *path = YziString::FromChars((std::u16string(u"/icons/") + favicon).c_str());
    return S_OK;
  }
  // Static because the object is made by a factory function and the test holds no pointer to it.
  // The list therefore outlives a test, and a test that uses it clears it first.
  static std::vector<std::u16string>& links() {
    static std::vector<std::u16string> made;
    return made;
  }
};
IUnknown* MakeRecordingFavicons() { return static_cast<YzIFaviconManagerV3*>(RecordingFavicons::Make().Detach()); }

TEST_F(SearchBarTest, AProviderWithoutAnImageTakesTheSiteIconWithoutThePortAndKeepsItFromTheCacheClearing) {
  RecordingFavicons::links().clear();
  plugins_.factories[MakeContract("FaviconManagerV3")] = &MakeRecordingFavicons;
  SearchBar bar;
  tw::ComRef<YOpenSearchItemData> item = YOpenSearchItemData::Make();
  // The item has no image, only a template on port 8443. The icon's address is made from the
  // template's scheme and host, so the port falls away, while the link is recorded for the whole
  // template with its port.
  item->searchTemplate = u"https://birds.example:8443/find?q={searchTerms}";
  ComPtr<YISearchEngine> engine = bar.InstallSearchProvider(item.Get());
  ASSERT_TRUE(engine);
  EXPECT_EQ(EngineText(engine.Get(), &YISearchEngine::GetIcon), u"https://birds.example/favicon.ico");
  EXPECT_EQ(RecordingFavicons::links(),
            std::vector<std::u16string>{u"https://birds.example:8443/find?q={searchTerms} https://birds.example/favicon.ico"});
  // The favicon manager gives /icons/ plus the icon's address as its file, and the path asked for
  // here has /ICONS/, so the comparison ignores case.
  EXPECT_TRUE(bar.Engines().IsFaviconInUse(u"/ICONS/https://birds.example/favicon.ico"));
  EXPECT_FALSE(bar.Engines().IsFaviconInUse(u"/icons/other.ico"));
  plugins_.ReleasePlugin(MakeContract("FaviconManagerV3").c_str());
}

TEST_F(SearchBarTest, AProviderAddedFromItsAddressIsConfirmedOnceAndTheSecondTimeOnlyShownAsThere) {
  server_.AddPage("/os.xml",
                  Description("<ShortName>Loop</ShortName><Url type=\"text/html\" template=\"http://loop.example/?q={searchTerms}\"/>"),
                  "application/opensearchdescription+xml");
  UnknownPtr module = UnknownPtr::Adopt(CreateSearchBarModule());
  ComPtr<YISearchProviderSink> sink = module.As<YISearchProviderSink>();
  ASSERT_TRUE(sink);
  std::vector<std::u16string> seen;
  // The confirmation: a click on its first button ("add") as the user gives it.
  OnBarBox([&](const tw::ModalBoxInfo& info) {
    seen.push_back(info.caption);
    RECT add{};
    // The click goes to the middle of the button in screen coordinates, as GetWindowRect gives
    // them, and not through Press, so the button itself has to be there and take it.
    GetWindowRect(GetDlgItem(info.box, 1104), &add);
    tw::testing::ClickAt(POINT{(add.left + add.right) / 2, (add.top + add.bottom) / 2});
  });
  // Returns only after the box has been answered, so the answer has to be set up beforehand. The
  // address is that of a description, which has to be fetched before there is an engine to add.
  EXPECT_TRUE(sink->AddSearchProvider(U(server_.Url("/os.xml")).c_str()));
  EXPECT_EQ(seen, std::vector<std::u16string>{u"Tarnwick 6"});
  ASSERT_EQ(Manager()->GetCount(), 1);
  // Offered again: only the notice that it is there, whose text names the template.
  OnBarBox([&](const tw::ModalBoxInfo& info) {
    seen.push_back(info.text);
    Press(info, info.defaultButton);
  });
  // The form with three texts takes name, template and icon directly. The engine is already there,
  // so true here means that the request was dealt with, not that an engine was added.
  EXPECT_TRUE(sink->AddSearchProvider(u"Loop", u"http://loop.example/?q={searchTerms}", u""));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[1].find(u"\n\nURL: http://loop.example/?q={searchTerms}"), std::u16string::npos);
  EXPECT_EQ(Manager()->GetCount(), 1);
  EXPECT_FALSE(sink->AddSearchProvider(u""));
  EXPECT_FALSE(sink->AddSearchProvider(U(server_.Url("/missing.xml")).c_str()));
}

TEST_F(SearchBarTest, TheModuleAnswersItsTablesAndReadsItsSettingsOnce) {
  properties_.values[u"client.SearchBarSetting-CreateNewWindow"] = u"false";
  properties_.values[u"client.SearchBarSetting-LastSearchEngine"] = u"Birds";
  UnknownPtr module = UnknownPtr::Adopt(CreateSearchBarModule());
  int index = 0;
  for (const IID& id :
       {__uuidof(YIPlugin), __uuidof(YIToolBarPlugin), __uuidof(YISearchBar), __uuidof(YIActionProvider),
        __uuidof(YIPluginInfoProvider), __uuidof(YIPluginInfo), __uuidof(YIWindowEventSink), __uuidof(YIEventSink),
        __uuidof(YIWindowBrowserEventSink), __uuidof(YIButtonSet), __uuidof(YISkinEventSink),
        __uuidof(YIBrowseEventSink), __uuidof(YIBeforeNavigateListener), __uuidof(YIPageLinkSink),
        __uuidof(YISearchProviderSink)}) {
    UnknownPtr face;
    EXPECT_EQ(module->QueryInterface(id, face.PutVoid()), S_OK) << index++;
  }
  ComPtr<YIToolBarPlugin> toolBar = module.As<YIToolBarPlugin>();
  ASSERT_TRUE(toolBar && toolBar->InitializePlugin());
  EXPECT_EQ(toolBar->CreateWindow(nullptr), nullptr);
  ComPtr<YISearchBar> bar = module.As<YISearchBar>();
  EXPECT_FALSE(bar->IsCreateNewWindow());
  EXPECT_TRUE(bar->IsActivateNewWindow());
  EXPECT_FALSE(bar->Search(u"kestrel", true, true));
  // A marker that is neither null nor a real string: GetKeywords leaves the caller's pointer as it
  // was, so a caller has to set it before the call. It is compared and never read through or
  // freed.
  WCHAR* untouched = reinterpret_cast<WCHAR*>(0x1);
  bar->GetKeywords(&untouched);
  EXPECT_EQ(untouched, reinterpret_cast<WCHAR*>(0x1));
  ComPtr<YIActionProvider> actions = module.As<YIActionProvider>();
  ASSERT_EQ(actions->GetActionCount(), 1);
  EXPECT_EQ(actions->CreateAction(1), nullptr);
  ComPtr<YIActionData2> focus = ComPtr<YIActionData2>::Adopt(actions->CreateAction(0));
  ASSERT_TRUE(focus);
  EXPECT_EQ(int(focus->GetActionId()), YyxGetStringIdManager()->StringToId(u"SetFocusSearchBar"));
  EXPECT_TRUE(focus->Execute());
  ComPtr<YIPageLinkSink> links = module.As<YIPageLinkSink>();
  for (const IID& served : {__uuidof(YIWindowEventSink), __uuidof(YIWindowBrowserEventSink), __uuidof(YIBrowseEventSink),
                            __uuidof(YIBeforeNavigateListener), __uuidof(YISkinEventSink), __uuidof(YIPageLinkSink)})
    EXPECT_TRUE(links->IsEventEnabled(served));
  // Being answered by QueryInterface is not the same as being served: YIEventSink is in the list
  // above, yet IsEventEnabled says false for it.
  for (const IID& other : {__uuidof(YIEventSink), __uuidof(YISearchResultListener), __uuidof(YIWindowEvent4)})
    EXPECT_FALSE(links->IsEventEnabled(other));
  // Start values that differ from the expected ones, so an output that is not written shows up.
  int width = 0;
  bool fixed = true;
  toolBar->GetDefaultSize(&width, &fixed);
  EXPECT_EQ(width, 100);
  EXPECT_FALSE(fixed);
  ComPtr<YIPluginInfo> info = ComPtr<YIPluginInfo>::Adopt(module.As<YIPluginInfoProvider>()->GetInfo());
  ASSERT_TRUE(info);
  WCHAR* id = nullptr;
  info->GetId(&id);
  EXPECT_EQ(std::u16string(id), u"SearchBar");
  YyxFree(id);
  // With the stored value gone, the Birds found after FinalizePlugin can only come from the copy
  // the module kept since it read its settings.
  properties_.values.erase(u"client.SearchBarSetting-LastSearchEngine");
  ASSERT_TRUE(toolBar->FinalizePlugin());
  EXPECT_EQ(Setting(u"LastSearchEngine"), u"Birds");

  // Widths above 999 are cut to 999: 998 and 999 pass as they are, 5000 does not. 4294967295 is
  // the largest DWORD and gives 999 too, so it is not taken for -1. LoadSearchBarSettings reads
  // the store anew at each call, which lets the loop change the value in between.
  const struct {
    const char16_t* stored;
    DWORD width;
  } widths[] = {{u"0", 0}, {u"998", 998}, {u"999", 999}, {u"5000", 999}, {u"4294967295", 999}};
  for (const auto& w : widths) {
    properties_.values[u"client.SearchBarSetting-ComboListWidth"] = w.stored;
    EXPECT_EQ(LoadSearchBarSettings().comboListWidth, w.width) << tw::Utf16ToUtf8(w.stored);
  }
}


// A listener of the search bar, registered with the old event manager.
class RecordingBarListener final : public NullDispatch<YISearchBarListener> {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid == IID_IUnknown || iid == __uuidof(YIEventSink) || iid == __uuidof(YISearchBarListener))
      *out = static_cast<YISearchBarListener*>(this);
    return *out ? S_OK : E_NOINTERFACE;
  }
  // Uncounted: the listeners live on a test's stack, and the fixed numbers keep a caller from
  // seeing the count reach zero.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  bool STDMETHODCALLTYPE IsEventEnabled(REFGUID id) override { return id == __uuidof(YISearchBarListener); }
  bool STDMETHODCALLTYPE OnSearchBarNotify(UINT_PTR first, UINT_PTR second) override {
    notified.emplace_back(first, second);
    return true;
  }
  bool STDMETHODCALLTYPE OnSearchBarResized(YIToolBarPlugin* bar, int height) override {
    resized.emplace_back(bar, height);
    return true;
  }
  std::vector<std::pair<UINT_PTR, UINT_PTR>> notified;
  std::vector<std::pair<YIToolBarPlugin*, int>> resized;
};

TEST_F(SearchBarTest, TheHostsNotificationsAndSkinChangesReachEverySearchBarListener) {
  RecordingBarListener first, second;
  auto events = ModuleByName<YIEventManager>("eventmanager.yx");
  ASSERT_TRUE(events);
  events->AddSink(&first);
  events->AddSink(&second);
  UnknownPtr module = UnknownPtr::Adopt(CreateSearchBarModule());
  ComPtr<YIToolBarPlugin> toolBar = module.As<YIToolBarPlugin>();
  // Passes its two numbers on unchanged to both listeners. The first one returns true and the
  // second is still called, so the answer does not stop the round.
  toolBar->Notify(7, 9);
  ASSERT_TRUE(module.As<YISkinEventSink>()->OnSkinChanged());
  for (const RecordingBarListener* listener : {&first, &second}) {
    EXPECT_EQ(listener->notified, (std::vector<std::pair<UINT_PTR, UINT_PTR>>{{7, 9}}));
    // The bar has no window, so it is no height at all.
    EXPECT_EQ(listener->resized, (std::vector<std::pair<YIToolBarPlugin*, int>>{{toolBar.Get(), 0}}));
  }
  // The manager lets the listeners go before they leave the stack.
  events->FinalizePlugin();
}

// A page of an old browser at an address, keeping its values.
class ValuedPage final : public NullBrowser {
 public:
  explicit ValuedPage(std::u16string address) : address_(std::move(address)) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid == IID_IUnknown || iid == __uuidof(YIBrowser) || iid == kYIBrowserValueId) *out = static_cast<YIBrowser*>(this);
    return *out ? S_OK : E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  void STDMETHODCALLTYPE GetLocationUrl(WCHAR** address) override { *address = CopyStringToYyxAlloc(address_); }
  YIValue* STDMETHODCALLTYPE GetValue(const WCHAR* name) override { return values.GetProperty(name); }
  void STDMETHODCALLTYPE SetValue(const WCHAR* name, YIValue* value) override { values.SetProperty(name, value); }

  // The short names of the descriptions recorded under "OpenSearch"; nullopt when it holds none.
  std::optional<std::vector<std::u16string>> OpenSearchNames() {
    // Three outcomes are kept apart: nullopt when there is no value or not one holding an object,
    // an empty list when the object is no array or has no entries, and otherwise one name per
    // entry, with a question mark for an entry that is no YOpenSearchItemData.
    ComPtr<YIValue> stored = ComPtr<YIValue>::Adopt(GetValue(u"OpenSearch"));
    if (!stored || stored->GetValueType() != YVALUE_UNKNOWN) return std::nullopt;
    ComPtr<YIValueArray> array = UnknownPtr::Adopt(stored->GetUnknown()).As<YIValueArray>();
    std::vector<std::u16string> names;
    for (int i = 0, count = array ? array->GetCount() : 0; i < count; ++i) {
      ComPtr<YIValue> value = ComPtr<YIValue>::Adopt(array->GetAt(i));
      const YOpenSearchItemData* item = YOpenSearchItemData::From(UnknownPtr::Adopt(value->GetUnknown()).Get());
      names.push_back(item ? item->shortName : u"?");
    }
    return names;
  }
  YPropertyData values;

 private:
  std::u16string address_;
};

class PageBrowser final : public tw::ComObject<PageBrowser, YzIBrowser> {
 public:
  STDMETHODIMP GetBrowserId(YzIString** id) override {
    *id = YziString::FromChars(u"page");
    return S_OK;
  }
  STDMETHODIMP GetProperty(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP SetProperty(LPCWSTR, IUnknown*) override { return E_NOTIMPL; }
  // Each command with its parameters in key order: "find direction=next find-text=kestrel".
  STDMETHODIMP ExecuteCommand(LPCWSTR command, YzIStringDictionary* parameters, IUnknown**) override {
    std::u16string line = command;
    for (const auto& [key, value] : TextsOf(parameters)) line += u" " + key + u"=" + value;
    commands.push_back(line);
    return S_OK;
  }
  std::vector<std::u16string> commands;
};

class ListedTabs final : public tw::UncountedComObject<core_library::testing::NullTabManager> {
 public:
  STDMETHODIMP GetTabCount(INT* count) override {
    *count = INT(tabs.size());
    return S_OK;
  }
  STDMETHODIMP GetTabAt(INT index, YzITab** tab) override {
    // An index outside the list fails before the output is touched. Otherwise the copy made below
    // adds a reference and Detach hands it to the caller, so the list keeps its own.
    if (index < 0 || std::size_t(index) >= tabs.size()) return E_INVALIDARG;
    *tab = ComPtr<YzITab>(tabs[std::size_t(index)].Get()).Detach();
    return S_OK;
  }
  STDMETHODIMP GetActiveTab(YzITab** tab) override { return GetTabAt(0, tab); }
  std::vector<ComPtr<FakeTab>> tabs;
};

// A factory is a plain function pointer and can capture nothing, so the factories below reach the
// running test's objects through these. They are null outside a SearchBarPagesTest.
ListedTabs* g_tabs = nullptr;
FakeBrowserManager* g_browsers = nullptr;
IUnknown* CurrentTabs() { return UnknownPtr(static_cast<YzITabManager*>(g_tabs)).Detach(); }
IUnknown* CurrentBrowsers() { return UnknownPtr(static_cast<YzIBrowserManager*>(g_browsers)).Detach(); }

ComPtr<YIValue> TextValue(const char16_t* text) { return MakeTextValue(text); }

// One link element's attributes, as a value holding the map.
ComPtr<YIValue> Link(std::initializer_list<std::pair<const char16_t*, ComPtr<YIValue>>> attributes) {
  // An empty attribute list gives an empty map, not null, so Link({}) is a link element without
  // attributes.
  ComPtr<YIValueMap> map = ComPtr<YIValueMap>::Adopt(YValueMap::CreateInstance());
  for (const auto& [key, value] : attributes) map->Add(key, value.Get());
  return MakeUnknownValue(map.Get());
}

// Adds tabs and pages to the search bar's fixture. A tab is tied to two browsers: the PageBrowser,
// which records commands, and the old ValuedPage, which keeps the announced descriptions; the
// browser manager's pairs lead from one to the other.
class SearchBarPagesTest : public SearchBarTest {
 protected:
  SearchBarPagesTest() {
    g_tabs = &tabs_;
    g_browsers = &browsers_;
    plugins_.factories[MakeContract("TabManager")] = &CurrentTabs;
    plugins_.factories[MakeContract("BrowserManager")] = &CurrentBrowsers;
  }
  ~SearchBarPagesTest() override {
    // The modules go while the tab and browser lists still exist: those are members, destroyed
    // only after this body. Then the globals are cleared so that they do not point at a dead
    // fixture.
    plugins_.ReleaseAllPlugins();
    g_tabs = nullptr;
    g_browsers = nullptr;
  }
  // A tab showing the page at the address; the first is the active one.
  PageBrowser* ShowInTab(ValuedPage& page, const std::u16string& address) {
    ComPtr<FakeTab> tab(FakeTab::Make(u"tab" + tw::Utf8ToUtf16(std::to_string(tabs_.tabs.size())), nullptr).Get());
    tw::ComRef<PageBrowser> browser = PageBrowser::Make();
    tab->SetBrowser(browser.Get());
    tab->properties[u"uri"] = VariantPtr::Adopt(NewVariantFromString(address.c_str()));
    // The pair refers to a page on the test's stack, so a test empties the pairs before its pages
    // go. The browser pointer returned below is uncounted and stays valid through the reference
    // held in the pair.
    browsers_.pairs.push_back({ComPtr<YzIBrowser>(browser.Get()), UnknownPtr(static_cast<YIBrowser*>(&page))});
    tabs_.tabs.push_back(tab);
    return browser.Get();
  }

  ListedTabs tabs_;
  FakeBrowserManager browsers_;
};

TEST_F(SearchBarPagesTest, AnnouncedDescriptionsAreFetchedOnceAndRecordedOnEveryTabShowingThePage) {
  server_.AddPage("/os.xml", Description("<ShortName>Announced</ShortName>"), "application/opensearchdescription+xml");
  const std::u16string location = U(server_.Url("/birds"));
  ValuedPage page(location), twin(location), other(u"http://elsewhere.example/");
  ShowInTab(page, location);
  ShowInTab(twin, location);
  ShowInTab(other, u"http://elsewhere.example/");
  const std::u16string href = U(server_.Url("/os.xml"));
  ComPtr<YIValueArray> links = ComPtr<YIValueArray>::Adopt(YValueArray::CreateInstance());
  // Six entries, of which one starts a fetch. Case does not matter in rel and type, but rel has to
  // be search alone, so search alternate is passed over. The entry whose href is no text, the one
  // without attributes and the one that is no link at all are skipped without spoiling the rest.
  for (const auto& link : {
           Link({{u"rel", TextValue(u"SEARCH")}, {u"type", TextValue(u"Application/OpenSearchDescription+XML")},
                 {u"href", TextValue(href.c_str())}}),
           // The same description again: its fetch is still pending.
           Link({{u"rel", TextValue(u"search")}, {u"type", TextValue(u"application/opensearchdescription+xml")},
                 {u"href", TextValue(href.c_str())}}),
           Link({{u"rel", TextValue(u"search alternate")}, {u"type", TextValue(u"application/opensearchdescription+xml")},
                 {u"href", TextValue(u"http://127.0.0.1:1/no.xml")}}),
           Link({{u"rel", TextValue(u"search")}, {u"type", TextValue(u"application/opensearchdescription+xml")},
                 {u"href", MakeUnknownValue(nullptr)}}),
           Link({}), TextValue(u"not a link")})
    links->Add(link.Get());
  SearchBar bar;
  // Does not wait for the fetch; the names appear only once RunUntil has run the completion on
  // this thread.
  ASSERT_TRUE(bar.OnPageLinks(&page, links.Get()));
  ASSERT_TRUE(RunUntil([&] { return page.OpenSearchNames().has_value(); }));
  EXPECT_EQ(page.OpenSearchNames(), std::vector<std::u16string>{u"Announced"});
  EXPECT_EQ(twin.OpenSearchNames(), std::vector<std::u16string>{u"Announced"});
  EXPECT_EQ(other.OpenSearchNames(), std::nullopt);
  EXPECT_EQ(server_.requests(), 1);

  // The page's next report without links clears what it had.
  ComPtr<YIValueArray> none = ComPtr<YIValueArray>::Adopt(YValueArray::CreateInstance());
  // Clearing goes by the page that reports, not by address: twin shows the same address and keeps
  // its list.
  ASSERT_TRUE(bar.OnPageLinks(&page, none.Get()));
  EXPECT_EQ(page.OpenSearchNames(), std::nullopt);
  EXPECT_EQ(twin.OpenSearchNames(), std::vector<std::u16string>{u"Announced"});
  // The pages go with this test's body; the lists that point at them go first.
  browsers_.pairs.clear();
  tabs_.tabs.clear();
}

TEST_F(SearchBarTest, TheBridgesProviderRequestsReachTheBarsSink) {
  plugins_.factories["searchbar.yx"] = &CreateSearchBarModule;
  const auto bridge = [](const char16_t* name, std::initializer_list<std::pair<const char16_t*, const char16_t*>> values) {
    auto parameters = YziStringDictionary::Create();
    for (const auto& [key, value] : values) parameters->SetValue(key, value);
    return OnSearchBridgeEvent(name, FakeEvent::Make(parameters.Get()).Get());
  };
  OnBarBox([&](const tw::ModalBoxInfo& info) {
    RECT add{};
    GetWindowRect(GetDlgItem(info.box, 1104), &add);
    tw::testing::ClickAt(POINT{(add.left + add.right) / 2, (add.top + add.bottom) / 2});
  });
  // With name, template and icon given, nothing has to be fetched: the engine's request is the uri
  // as it is.
  EXPECT_EQ(bridge(u"SearchManagerHelper.AddOpenSearch",
                   {{u"uri", u"http://direct.example/?q={searchTerms}"}, {u"name", u"Direct"}, {u"icon", u"http://direct.example/i.ico"}}),
            S_OK);
  ASSERT_EQ(Manager()->GetCount(), 1);
  ComPtr<YISearchEngine> engine = ComPtr<YISearchEngine>::Adopt(Manager()->GetEngine(0));
  EXPECT_EQ(EngineText(engine.Get(), &YISearchEngine::GetName), u"Direct");
  EXPECT_EQ(EngineText(engine.Get(), &YISearchEngine::GetRequest), u"http://direct.example/?q={searchTerms}");
  // A description that cannot be fetched adds nothing and fails.
  EXPECT_EQ(bridge(u"SearchManagerHelper.AddSearchProvider", {{u"uri", U(server_.Url("/missing.xml")).c_str()}}), E_FAIL);
  // This one has no icon key, and its uri has no place for the search words; it is refused as an
  // invalid argument instead of failing like the fetch above, and the count stays at 1.
  EXPECT_EQ(bridge(u"SearchManagerHelper.AddOpenSearch", {{u"uri", u"http://direct.example/"}, {u"name", u"Direct"}}),
            E_INVALIDARG);
  EXPECT_EQ(Manager()->GetCount(), 1);
}

TEST_F(SearchBarTest, ButtonsComeFromTheEngineListOrOnAFirstStartFromTheDefaultsAndTakeOnlyCommandsThatNameSomething) {
  AddLegacyEngine(u"TarnwickSearch", u"http://t.example/?q=");
  AddLegacyEngine(u"Rakuten", u"http://r.example/?q=");
  AddLegacyEngine(u"F", u"http://f.example/?q=");
  UnknownPtr module = UnknownPtr::Adopt(CreateSearchBarModule());
  ComPtr<YIButtonSet> buttons = module.As<YIButtonSet>();
  ComPtr<YIToolBarPlugin> bar = module.As<YIToolBarPlugin>();
  ASSERT_TRUE(buttons && bar && bar->InitializePlugin());
  const auto commands = [&] {
    std::vector<std::u16string> listed;
    for (int i = 0; i < buttons->GetCount(); ++i) {
      FrameworkStringBuffer command;
      EXPECT_TRUE(buttons->GetCommand(i, command.Put()));
      listed.push_back(command.Text());
    }
    return listed;
  };
  // The bar's engines, as many as it shows buttons.
  properties_.values[u"client.SearchBarSetting-CustomSearchButton"] = u"2";
  // Even without a parent this call fills the buttons, and the setting stored just above is read
  // here, after InitializePlugin.
  bar->CreateWindow(nullptr);
  EXPECT_EQ(commands(), (std::vector<std::u16string>{u"Action:TarnwickSearch", u"Action:Rakuten"}));

  // Worked through from TarnwickSearch, Rakuten: FindPage goes in at 0, making three; 4 is past
  // the end and is refused; 3 equals the count, so Highlight goes in last; F goes in at 0. Names
  // that are unknown or empty, an engine missing from the list (Amazon) and a negative index are
  // refused and change nothing.
  const struct {
    int index;
    const char16_t* command;
    bool taken;
  } inserts[] = {
      {0, u"Default:FindPage", true}, {4, u"Default:Active", false},  {3, u"Default:Highlight", true},
      {0, u"Default:Find", false},    {0, u"Action:F", true},        {0, u"Action:", false},
      {0, u"Action:Amazon", false},   {-1, u"Default:Active", false},
  };
  for (const auto& insert : inserts)
    EXPECT_EQ(buttons->Insert(insert.index, insert.command), insert.taken) << tw::Utf16ToUtf8(insert.command);
  // Now six: F, FindPage, TarnwickSearch, Rakuten, Highlight, Active. Remove(1) takes FindPage,
  // which leaves five, so 6 is out of range and so is 5 for GetCommand.
  EXPECT_TRUE(buttons->Append(u"Default:Active"));
  EXPECT_TRUE(buttons->Remove(1));
  EXPECT_FALSE(buttons->Remove(6));
  EXPECT_EQ(commands(), (std::vector<std::u16string>{u"Action:F", u"Action:TarnwickSearch", u"Action:Rakuten",
                                                     u"Default:Highlight", u"Default:Active"}));
  EXPECT_FALSE(buttons->GetCommand(5, nullptr));
  bar->FinalizePlugin();
}

TEST_F(SearchBarTest, AFirstStartWithoutEnginesShowsTheDefaultsThatTheLegacyListHas) {
  UnknownPtr module = UnknownPtr::Adopt(CreateSearchBarModule());
  // The cast reaches members beyond this interface, such as ButtonList. It holds because
  // CreateSearchBarModule made the object; module keeps its reference, the temporary one goes at
  // once.
  auto* bar = static_cast<SearchBarModule*>(module.As<YIToolBarPlugin>().Get());
  ASSERT_TRUE(bar->InitializePlugin());
  bar->CreateWindow(nullptr);
  EXPECT_EQ(bar->GetCount(), 0);
  // The bar's own list stays as it was read (empty); the legacy list now has two of the three
  // default engines.
  AddLegacyEngine(u"Rakuten", u"http://r.example/?q=");
  // Added after Rakuten but shown before it: the defaults come in their own order, not in that of
  // the legacy list. A default engine that the list lacks is left out.
  AddLegacyEngine(u"TarnwickSearch", u"http://t.example/?q=");
  bar->CreateWindow(nullptr);
  const auto& shown = bar->ButtonList().Buttons();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].command, u"Action:TarnwickSearch");
  EXPECT_EQ(shown[0].request, u"http://t.example/?q=");
  EXPECT_EQ(shown[1].command, u"Action:Rakuten");
  // With the first start marked as over, an empty list of engines stays empty on the bar: the
  // defaults are not used again.
  properties_.values[u"client.SearchBarSetting-FirstBoot"] = u"false";
  bar->CreateWindow(nullptr);
  EXPECT_EQ(bar->GetCount(), 0);
  bar->FinalizePlugin();
}

class QuietDocks final : public tw::UncountedComObject<core_library::testing::NullDockManager> {};
QuietDocks* g_dockManager = nullptr;
IUnknown* CurrentDockManager() { return UnknownPtr(static_cast<YzIDockManager*>(g_dockManager)).Detach(); }

TEST_F(SearchBarPagesTest, FindNextPreviousAndHighlightGoToTheActiveTabWithTheDocksWordsElseTheBars) {
  ValuedPage page(u"http://birds.example/");
  PageBrowser* browser = ShowInTab(page, u"http://birds.example/");
  plugins_.factories["searchbar.yx"] = &CreateSearchBarModule;
  const auto bridge = [](const char16_t* name) {
    return OnSearchBridgeEvent(name, FakeEvent::Make(YziStringDictionary::Create().Get()).Get());
  };
  // Without the dock: the engine's own find, and the bar's keywords, which it never has.
  EXPECT_EQ(bridge(u"SearchManager.FindNext"), S_OK);
  EXPECT_EQ(bridge(u"SearchManager.Highlight"), S_OK);
  // find has no find-text at all here, while hilight is sent with its keywords parameter empty.
  EXPECT_EQ(browser->commands, (std::vector<std::u16string>{u"find direction=next", u"hilight keywords="}));

  QuietDocks docks;
  g_dockManager = &docks;
  plugins_.factories[MakeContract("DockManager")] = &CurrentDockManager;
  plugins_.factories["searchdock.yx"] = &CreateSearchDockModule;
  tw::testing::TestWindow parent;
  ComPtr<YIDockPlugin> dock = ModuleByName<YIDockPlugin>("searchdock.yx");
  ASSERT_TRUE(dock && dock->InitializePlugin() && dock->CreateWindow(parent));
  // The lookup by name gives the dock that was started above, so the bar finds the word there.
  ModuleByName<YISearchDock>("searchdock.yx")->SetKeyword(u"kestrel");
  browser->commands.clear();
  EXPECT_EQ(bridge(u"SearchManager.FindNext"), S_OK);
  EXPECT_EQ(bridge(u"SearchManager.FindPrevious"), S_OK);
  EXPECT_EQ(bridge(u"SearchManager.Highlight"), S_OK);
  EXPECT_EQ(browser->commands,
            (std::vector<std::u16string>{u"find direction=next find-text=kestrel", u"find direction=previous find-text=kestrel",
                                         u"hilight keywords=kestrel"}));
  // The order matters: docks, parent and page are locals of this body, so the dock is shut down,
  // the test's reference to it goes, and the modules are released before the pointer and lists
  // that lead to those locals are cleared. The fixture's destructor runs too late for that.
  dock->FinalizePlugin();
  dock.Reset();
  plugins_.ReleaseAllPlugins();
  g_dockManager = nullptr;
  browsers_.pairs.clear();
  tabs_.tabs.clear();
}

// The download's own negotiator: it hands out the additional headers it was given.
class GivenHeaders final : public tw::ComObject<GivenHeaders, IHttpNegotiate> {
 public:
  HRESULT STDMETHODCALLTYPE BeginningTransaction(LPCWSTR, LPCWSTR, DWORD, LPWSTR* additional) override {
    *additional = nullptr;
    if (!headers) return S_OK;
    *additional = static_cast<LPWSTR>(CoTaskMemAlloc((headers->size() + 1) * sizeof(char16_t)));
    // Copies one unit more than size(), the closing zero, for which the buffer above has room. The
    // caller frees it with CoTaskMemFree.
    std::copy(headers->c_str(), headers->c_str() + headers->size() + 1, *additional);
    return S_OK;
  }
  // S_FALSE instead of S_OK, so the test can see that the wrapped negotiator's own answer is
  // passed back.
  HRESULT STDMETHODCALLTYPE OnResponse(DWORD, LPCWSTR, LPCWSTR, LPWSTR*) override {
    ++responses;
    return S_FALSE;
  }
  std::optional<std::u16string> headers;
  int responses = 0;
};

TEST(UserAgentNegotiation, TheThreadsUserAgentReplacesExactHeaderLinesElseTheVersionIsPatched) {
  // With a thread agent, the headers are taken line by line: a line named exactly User-Agent is
  // replaced, others are kept, the lower-case name among them, and each line gets a newline, also
  // the last. With an empty thread agent the text goes whole to the patch hook, which here adds a
  // word and no newline, or is left alone when patchVersion is false. Without headers nothing is
  // sent on.
  const struct {
    const char* name;
    std::optional<std::u16string> given;
    std::u16string threadAgent;
    bool patchVersion;
    std::optional<std::u16string> sent;
  } cases[] = {
      {"no headers", std::nullopt, u"Tarnwick/6", true, std::nullopt},
      {"agent", u"User-Agent: Old\nAccept: */*", u"Tarnwick/6", true, u"User-Agent:Tarnwick/6\nAccept: */*\n"},
      {"lower-case name kept", u"user-agent: Old", u"Tarnwick/6", true, u"user-agent: Old\n"},
      {"no agent line", u"Accept: */*\nX: 1", u"Tarnwick/6", true, u"Accept: */*\nX: 1\n"},
      {"patched", u"user-agent: Mozilla (MSIE 6.0)", u"", true, u"user-agent: Mozilla (MSIE 6.0) patched"},
      {"not patched", u"User-Agent: Mozilla (MSIE 6.0)", u"", false, u"User-Agent: Mozilla (MSIE 6.0)"},
  };
  for (const auto& c : cases) {
    tw::ComRef<GivenHeaders> given = GivenHeaders::Make();
    given->headers = c.given;
    int told = 0;
    // In order: the thread's agent, the patch of the version, and a call that is counted in told.
    // The lambdas refer to c and told, so the negotiator must not outlive this round of the loop.
    UserAgentHooks hooks{[&] { return c.threadAgent; }, [](std::u16string& text, bool) { text += u" patched"; },
                         [&] { ++told; }};
    ComPtr<IHttpNegotiate> negotiator = UserAgentNegotiator::Create(given.Get(), false, c.patchVersion, hooks);
    ASSERT_TRUE(negotiator);
    LPWSTR additional = nullptr;
    EXPECT_EQ(negotiator->BeginningTransaction(u"http://a.example/", u"", 0, &additional), S_OK) << c.name;
    EXPECT_EQ(additional ? std::optional<std::u16string>(additional) : std::nullopt, c.sent) << c.name;
    CoTaskMemFree(additional);
    EXPECT_EQ(negotiator->OnResponse(200, u"", u"", nullptr), S_FALSE);
    // Gives 2 when the third hook and the wrapped OnResponse each ran once.
    EXPECT_EQ(told + given->responses, 2) << c.name;
  }
  UnknownPtr other;
  EXPECT_EQ(UserAgentNegotiator::Create(GivenHeaders::Make().Get(), false, false, {})->QueryInterface(__uuidof(YIPlugin), other.PutVoid()),
            E_NOINTERFACE);
}

}  // namespace
}  // namespace legacy_testing
