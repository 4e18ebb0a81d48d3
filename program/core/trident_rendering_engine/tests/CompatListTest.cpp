// The compatibility list and the document-mode decisions: the user agent rewrite, the
// "X-UA-Compatible" answer and meta tag, the list's toggles and reloads, its database in real
// SQLite through the legacy database module, and Microsoft's list file.
#include <gtest/gtest.h>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "CompatDataXml.h"
#include "CompatDatabase.h"
#include "CompatDocumentMode.h"
#include "CompatList.h"
#include "CompatSwitches.h"
#include "LegacyModuleFixture.h"
#include "core_library/testing/FakeEventService.h"
#include "ombrixlib/YMisc.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/registry.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;

constexpr InstalledIeVersion kIe8{8, 0};
constexpr InstalledIeVersion kIe9{9, 0};
constexpr InstalledIeVersion kIe10{10, 0};

// To Internet Explorer 7 two places change: the "5.0" before "(compatible" becomes "4.0" and the
// MSIE version becomes "7.0". The first does not need "Mozilla/" in front of it, but the text has
// to have something before "MSIE", and a version that does not begin with a digit stays. Going
// from "10.0" to "7.0" also shortens the text by one character.
TEST(CompatUserAgentTest, MsieVersionRewrites) {
  struct Case {
    const char16_t* text;
    bool toIe7;
    InstalledIeVersion ie;
    const char16_t* expected;
  } cases[] = {
      {u"Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)", true, kIe9,
       u"Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.1; Trident/5.0)"},
      // Without the switch the installed version's digits come back, the Mozilla form as it was.
      {u"Mozilla/5.0 (compatible; MSIE 8.0; Windows NT 6.1; Trident/5.0)", false, kIe9,
       u"Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)"},
      {u"Mozilla/5.0 (compatible; MSIE 10.0; Windows NT 6.1; Trident/6.0)", false, kIe10,
       u"Mozilla/5.0 (compatible; MSIE 10.0; Windows NT 6.1; Trident/6.0)"},
      // One space after "7.0;", as Internet Explorer 7 sends it.
      {u"Mozilla/5.0 (compatible; MSIE 10.0; Windows NT 6.1; Trident/6.0)", true, kIe10,
       u"Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.1; Trident/6.0)"},
      {u"MSIE 9.0; Windows NT 6.1", true, kIe9, u"MSIE 9.0; Windows NT 6.1"},
      {u"5.0 (compatible; MSIE 9.0; Windows)", true, kIe9, u"4.0 (compatible; MSIE 7.0; Windows)"},
      {u"Mozilla/5.0 (MSIE x.0; Windows)", true, kIe9, u"Mozilla/5.0 (MSIE x.0; Windows)"},
      // Texts that end inside the version token are left alone, never read past their end.
      {u"a MSIE 10.0;", true, kIe10, u"a MSIE 10.0;"},
      {u"a MSIE 9.", true, kIe9, u"a MSIE 9."},
      {u"", true, kIe10, u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::u16string(c.expected), RewriteMsieVersion(c.text, c.toIe7, c.ie)) << tw::Utf16ToUtf8(c.text);
}

// The first rule that applies wins. A listed site gets "IE=EmulateIE7" even when the response asks
// for edge; otherwise the response's own value is passed on; without one the installed version is
// emulated, with 10 as the ceiling, so 11 gives "IE=EmulateIE10".
TEST(CompatDocumentModeTest, HeaderAnswerFollowsTheListThenTheResponseThenTheInstalledVersion) {
  struct Case {
    bool compatible;
    std::optional<std::string> target;
    InstalledIeVersion ie;
    const char* expected;
  } cases[] = {
      {true, std::string("IE=edge"), kIe10, "IE=EmulateIE7"},
      {false, std::string("IE=edge"), kIe10, "IE=edge"},
      {false, std::nullopt, kIe10, "IE=EmulateIE10"},
      {false, std::nullopt, InstalledIeVersion{11, 0}, "IE=EmulateIE10"},
      {false, std::nullopt, kIe9, "IE=EmulateIE9"},
      {false, std::nullopt, kIe8, "IE=EmulateIE8"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, ChooseCompatibleHeaderValue(c.compatible, c.target, c.ie));
}

// The block has to begin with the html and head tags, in either case, with nothing before or
// between them. Other tags may stand ahead of the wanted one, but that one must be complete, on
// one line, and carry exactly the name X-UA-Compatible. A block that fails any of this is left as
// it was, byte for byte.
TEST(CompatDocumentModeTest, OnlyAOneLineMetaTagAfterTheHeadOfTheBlockIsBlanked) {
  const std::string tag = "<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">";
  // As many spaces as the tag has characters: the tag is overwritten in place, so the length of
  // the block and the position of everything after the tag stay the same.
  const std::string blank(tag.size(), ' ');
  struct Case {
    std::string block;
    bool blanked;
    std::string after;
  } cases[] = {
      {"<html><HEAD>\n" + tag + "\n<title>t</title>", true, "<html><HEAD>\n" + blank + "\n<title>t</title>"},
      {"<html><head><META Name=\"a\">\r\n<title>x</title>" + tag, true,
       "<html><head><META Name=\"a\">\r\n<title>x</title>" + blank},
      {"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html\">\n" + tag, true,
       "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html\">\n" + blank},
      {"<html><head>\n<meta http-equiv=\"X-UA-Compatible\"\n content=\"IE=edge\">", false, ""},
      {"<html><head>\n<meta\n http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">", false, ""},
      {"<html>" + tag, false, ""},
      {" <html><head>" + tag, false, ""},
      {"<html><head><head>" + tag, false, ""},
      {"<html><head><meta http-equiv=\"X-UA-Compatible-Too\" content=\"a\">", false, ""},
      {std::string("<x>\0\0<head>", 11) + tag, false, ""},
      {"<html><head><meta http-equiv=\"X-UA-Compatible", false, ""},
      {"<html><head><meta http-equiv=\"X-UA-Compatible\"", false, ""},
      {"<", false, ""},
  };
  for (const Case& c : cases) {
    // The function writes into the buffer it is given, so it works on a copy and `c.block` remains
    // for the comparison and the failure text.
    std::string data = c.block;
    EXPECT_EQ(c.blanked, StripCompatibleMetaTag(data.data(), data.size())) << c.block;
    EXPECT_EQ(c.blanked ? c.after : c.block, data) << c.block;
  }
  EXPECT_FALSE(StripCompatibleMetaTag(nullptr, 0));
}

// The list over sources of the test's own: a zone table, a stored list and Microsoft's.
class CompatListTest : public ::testing::Test {
 protected:
  // The list is a single instance shared by the tests of the process, so each test configures it
  // anew and clears it at the end; otherwise the sites of one test would show up in the next.
  CompatListTest() { Configure(true); }
  ~CompatListTest() override { list_.Clear(); }

  void Configure(bool enabled) {
    CompatList::Sources sources;
    // Any address containing example.co.jp has that domain. The others have none, which sends the
    // list to its fallback, the host name.
    sources.uriDomain = [](const std::u16string& url) -> std::optional<std::u16string> {
      if (url.find(u"example.co.jp") != std::u16string::npos) return u"example.co.jp";
      return std::nullopt;
    };
    // Zones are looked up by the exact address text, and an address without an entry is in zone 3.
    // The intranet test gives its pages zone 1.
    sources.urlZone = [this](const std::u16string& url) {
      auto found = zones.find(url);
      return found == zones.end() ? 3 : found->second;
    };
    // The sources read the fixture's members when they are called, not when they are configured,
    // so a test may fill `stored` or `microsoft` later and see it at the next reload.
    sources.storedDomains = [this] { return stored; };
    sources.storeDomain = [this](const std::u16string& site) { stored.push_back(site); };
    sources.unstoreDomain = [this](const std::u16string& site) { std::erase(stored, site); };
    sources.microsoftDomains = [this] { return microsoft; };
    list_.Configure(enabled, std::move(sources));
  }

  CompatList& list_ = CompatList::Instance();
  std::map<std::u16string, int> zones;
  std::vector<std::u16string> stored;
  std::vector<std::u16string> microsoft;
};

TEST_F(CompatListTest, AToggleListsTheDomainSoEveryHostOfItFollows) {
  list_.Toggle(u"http://www.example.co.jp/page.html");
  EXPECT_EQ(std::vector<std::u16string>{u"example.co.jp"}, stored);
  EXPECT_TRUE(list_.IsCompatibleUrl(u"https://shop.example.co.jp/"));
  EXPECT_FALSE(list_.IsCompatibleUrl(u"http://example.org/"));
  // Where the domain cannot be had, the host is the key.
  list_.Toggle(u"http://plain.example:8080/a");
  EXPECT_TRUE(list_.ContainsDomain(u"plain.example"));
  EXPECT_FALSE(list_.IsCompatibleUrl(u"http://other.plain.example/"));
  // The domain was listed through www and is toggled here through shop. Both lead to the key
  // "example.co.jp", so this takes the entry out for every host of it, and out of the stored list
  // too.
  list_.Toggle(u"http://shop.example.co.jp/");
  EXPECT_FALSE(list_.IsCompatibleUrl(u"http://www.example.co.jp/page.html"));
  EXPECT_EQ(std::vector<std::u16string>{u"plain.example"}, stored);
  // An address nothing can parse is its own key.
  EXPECT_EQ(u"about:blank", list_.GetDomainOfUrl(u"about:blank"));
}

// With the flag set, a page in the intranet zone is compatible without being listed. A toggle then
// notes an exception for that one address instead of listing a domain, which is why /b is
// unaffected and nothing reaches `stored`; a second toggle removes the exception.
TEST_F(CompatListTest, IntranetPagesAreTakenOutAndPutBackOneAddressAtATime) {
  list_.SetIntranetFlag(true);
  zones[u"http://intra/a"] = 1;
  zones[u"http://intra/b"] = 1;
  EXPECT_TRUE(list_.IsCompatibleUrl(u"http://intra/a"));
  list_.Toggle(u"http://intra/a");
  EXPECT_FALSE(list_.IsCompatibleUrl(u"http://intra/a"));
  EXPECT_TRUE(list_.IsCompatibleUrl(u"http://intra/b"));
  EXPECT_TRUE(stored.empty());
  list_.Toggle(u"http://intra/a");
  EXPECT_TRUE(list_.IsCompatibleUrl(u"http://intra/a"));
  // Exceptions live through a reload.
  list_.Toggle(u"http://intra/b");
  list_.Reload(false);
  EXPECT_FALSE(list_.IsCompatibleUrl(u"http://intra/b"));
  // The page /a has no exception at this point. It stops being compatible because only the flag
  // had made it so.
  list_.SetIntranetFlag(false);
  EXPECT_FALSE(list_.IsCompatibleUrl(u"http://intra/a"));
}

TEST_F(CompatListTest, AReloadRebuildsFromTheStoredListAndMicrosoftsWhenAsked) {
  stored = {u"stored.example", u"both.example"};
  microsoft = {u"ms.example", u"both.example"};
  list_.Reload(true);
  for (const char16_t* site : {u"stored.example", u"both.example", u"ms.example"}) EXPECT_TRUE(list_.ContainsDomain(site));
  // A reload starts from an empty list instead of adding to the present one, so Microsoft's site
  // is gone once its list is not asked for.
  list_.Reload(false);
  EXPECT_FALSE(list_.ContainsDomain(u"ms.example"));
  EXPECT_TRUE(list_.ContainsDomain(u"stored.example"));
}

// When the list is configured as disabled, reloading, toggling and setting the switching flag all
// have no effect. The stored list is not touched either: it still has its one entry after the
// toggle.
TEST_F(CompatListTest, BelowInternetExplorer8TheListStaysEmpty) {
  Configure(false);
  stored = {u"stored.example"};
  list_.Reload(true);
  list_.Toggle(u"http://new.example/");
  list_.SetSwitchingFlag(true);
  EXPECT_FALSE(list_.ContainsDomain(u"stored.example"));
  EXPECT_FALSE(list_.IsCompatibleUrl(u"http://new.example/"));
  EXPECT_FALSE(list_.SwitchingFlag());
  EXPECT_EQ(1u, stored.size());
}

TEST(CompatDataXmlTest, DomainsInOrderWithoutEmptyOnesOrThoseBeginningWithGoogle) {
  std::ifstream file(fs::path(TRIDENT_TEST_DATA) / "iecompatdata.xml", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto sites = ParseCompatDataXml(bytes);
  ASSERT_TRUE(sites);
  // Only names that begin with google are left out, so "mail.google.example" stays.
  EXPECT_EQ(std::vector<std::u16string>({u"example.com", u"spaced.example", u"mail.google.example", u"nested.example",
                                         u"cdata.example"}),
            *sites);
  // Internet Explorer writes the file in UTF-16.
  std::string wide = "\xFF\xFE";
  // The range runs over the literal's array, its closing zero included, hence the break. Each unit
  // is written low byte first to match the mark FF FE: U+65E5 becomes E5 65.
  for (char16_t c : u"<list><domain>\u65E5\u672C.example</domain></list>") {
    if (!c) break;
    wide.push_back(char(c & 0xFF));
    wide.push_back(char(c >> 8));
  }
  EXPECT_EQ(std::vector<std::u16string>{u"\u65E5\u672C.example"}, ParseCompatDataXml(wide).value());
  // Text that is not well formed gives no value at all, as does empty text. The caller can tell
  // that from a list it could read.
  EXPECT_FALSE(ParseCompatDataXml("<list><domain>a</list>"));
  EXPECT_FALSE(ParseCompatDataXml(""));
}

// The database in the test profile's modules folder, its events through the test's EventService.
class CompatDatabaseTest : public legacy_testing::LegacyModuleTest {
 protected:
  // The modules folder, the event service and the database module have to be in place before Open,
  // since the instance puts its file below that folder and is reached through those events.
  CompatDatabaseTest() {
    modules_ = fs::path(root_.path()) / "profile" / "modules";
    fs::create_directories(modules_);
    directories_.paths[u"user.setting.modules"] = tw::Utf8ToUtf16(modules_.string());
    core_.Add("EventService", static_cast<YzIEventService*>(&events_));
    Module<YIDatabaseManager>(__uuidof(YIDatabaseManager))->InitializePlugin();
    database_ = YTridentDatabase::GetInstance();
    database_->Open();
  }
  // The instance is deleted while the event service is still registered. `events_` itself lives
  // until after this body.
  ~CompatDatabaseTest() override {
    YTridentDatabase::DeleteInstance();
    core_.Remove("EventService");
  }

  std::u16string GetCompatUri() {
    ComPtr<YzIStringArray> results;
    events_.FireEventNow(u"YTridentDatabase.GetCompatUri", YziStringDictionary::Create().Get(), results.Put());
    StringPtr first;
    if (results) results->GetAt(0, first.Put());
    return GetStdStringFromInterface(first.Get(), u"<none>");
  }
  // The result's JSON object, every value a string.
  std::map<std::string, std::string> GetCompatUriValues() {
    std::istringstream json(tw::Utf16ToUtf8(GetCompatUri()));
    boost::property_tree::ptree tree;
    std::map<std::string, std::string> values;
    try {
      boost::property_tree::read_json(json, tree);
    } catch (const std::exception&) {
      return values;
    }
    for (const auto& [key, value] : tree) values[key] = value.data();
    return values;
  }
  // A second connection of the test's own on the same file.
  ComPtr<YIDatabase> OwnConnection() {
    auto manager = Module<YIDatabaseManager>(__uuidof(YIDatabaseManager));
    return ComPtr<YIDatabase>::Adopt(manager->OpenDatabase(u"IEBrowser"));
  }

  fs::path modules_;
  core_library::testing::FakeEventService events_;
  // Not owned here. A test that calls DeleteInstance must fetch and open the instance again before
  // it uses this pointer.
  YTridentDatabase* database_ = nullptr;
};

TEST_F(CompatDatabaseTest, TheListIsReadAndReplacedThroughItsEvents) {
  EXPECT_TRUE(fs::is_regular_file(modules_ / "IEBrowser" / "IEBrowser.db"));
  EXPECT_EQ((std::map<std::string, std::string>{{"Count", "0"}}), GetCompatUriValues());
  // The event replaces the whole list. Item1 is empty and is skipped, so a Count of 2 leaves one
  // domain stored.
  events_.Fire(u"YTridentDatabase.SetCompatUri", {{u"Count", u"2"}, {u"Item0", u"a.example"}, {u"Item1", u""}});
  EXPECT_EQ(std::vector<std::u16string>{u"a.example"}, database_->GetDomains());
  EXPECT_TRUE(database_->AddDomain(u"b.example"));
  EXPECT_FALSE(database_->AddDomain(u""));
  EXPECT_EQ((std::map<std::string, std::string>{{"Count", "2"}, {"Item0", "a.example"}, {"Item1", "b.example"}}),
            GetCompatUriValues());
  // A Count that is no number reads as no items: the old list is still replaced, by an empty one,
  // and Item0 is ignored.
  events_.Fire(u"YTridentDatabase.SetCompatUri", {{u"Count", u"x"}, {u"Item0", u"c.example"}});
  EXPECT_TRUE(database_->GetDomains().empty());
  EXPECT_EQ(S_OK, events_.Fire(u"YTridentDatabase.Add.OmbrixCompatList", {}));
}

TEST_F(CompatDatabaseTest, AFailedWriteKeepsTheOldList) {
  ASSERT_TRUE(database_->AddDomain(u"kept.example"));
  YTridentDatabase::DeleteInstance();
  {
    auto own = OwnConnection();
    ASSERT_TRUE(own);
    // The trigger becomes part of the file, so it also acts on the connection opened afterwards.
    // ABORT undoes only the failing statement and leaves an open transaction open; rolling that
    // back is up to the code that writes.
    ASSERT_EQ(0, own->Execute(u"CREATE TRIGGER refuse BEFORE INSERT ON domain_table WHEN NEW.domain = 'bad.example' "
                              u"BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                              nullptr, nullptr, nullptr));
  }
  database_ = YTridentDatabase::GetInstance();
  database_->Open();
  // "new.example" is inserted before "bad.example" is refused. For the old list to survive, its
  // removal and the first insert must be undone together with the failed one.
  events_.Fire(u"YTridentDatabase.SetCompatUri", {{u"Count", u"2"}, {u"Item0", u"new.example"}, {u"Item1", u"bad.example"}});
  EXPECT_EQ(std::vector<std::u16string>{u"kept.example"}, database_->GetDomains());
  // The next write goes through: no transaction was left open.
  events_.Fire(u"YTridentDatabase.SetCompatUri", {{u"Count", u"1"}, {u"Item0", u"new.example"}});
  EXPECT_EQ(std::vector<std::u16string>{u"new.example"}, database_->GetDomains());
}

TEST_F(CompatDatabaseTest, PlaceholderKeysAreStoredButNeverReadBackAndTheListOutlivesTheInstance) {
  for (const char16_t* site : {u"about:blank", u"http://", u"file:///c/x.html", u"File://x", u"kept.example"})
    EXPECT_TRUE(database_->AddDomain(site));
  EXPECT_EQ(std::vector<std::u16string>({u"File://x", u"kept.example"}), database_->GetDomains());
  EXPECT_TRUE(database_->DeleteDomain(u"File://x"));
  YTridentDatabase::DeleteInstance();
  database_ = YTridentDatabase::GetInstance();
  database_->Open();
  std::vector<std::u16string> sites;
  EXPECT_TRUE(ReadTridentDatabaseDomains(sites));
  EXPECT_EQ(std::vector<std::u16string>{u"kept.example"}, sites);
  // The version row is written once, on the first creation.
  auto own = OwnConnection();
  // The query takes a plain function pointer, which cannot capture, so the string to fill travels
  // through `context`. Returning 0 lets the query go on.
  struct Count {
    static int Row(void* context, int, WCHAR** values, WCHAR**) {
      *static_cast<std::u16string*>(context) = values[0] ? values[0] : u"";
      return 0;
    }
  };
  std::u16string versions;
  // The three values come back as one text. By now the file has been opened by two instances; a
  // version row written at each opening would make the count 2 and the text "2,1,1".
  own->Execute(u"SELECT count(*) || ',' || min(list_kind) || ',' || min(minor_version) FROM version_table;", &Count::Row,
               &versions, nullptr);
  EXPECT_EQ(u"1,1,1", versions);
}

TEST_F(CompatDatabaseTest, MicrosoftsListIsReadFromTheLocalApplicationDataFolder) {
  std::vector<std::u16string> sites;
  // Nothing is there to read yet, which is reported as false.
  EXPECT_FALSE(ReadMicrosoftCompatList(sites, kIe10));
  WCHAR* folder = nullptr;
  ASSERT_TRUE(YMisc::GetSpecialFolderPath(nullptr, &folder, 28, true));
  const fs::path file = fs::path(tw::NativePath(folder)) / "Microsoft" / "Internet Explorer" / "IECompatData";
  // The path has been copied into `file` by now, so the string from GetSpecialFolderPath can be
  // released.
  YyxFree(folder);
  fs::create_directories(file);
  // The stream is a temporary and closes at the end of this statement, so the file is complete on
  // disk before it is read. The google.co.jp entry is dropped by the same rule as in the XML test.
  std::ofstream(file / "iecompatdata.xml") << "<list><domain>ms.example</domain><domain>google.co.jp</domain></list>";
  EXPECT_TRUE(ReadMicrosoftCompatList(sites, kIe10));
  EXPECT_EQ(std::vector<std::u16string>{u"ms.example"}, sites);
  sites.clear();
  // The file is still there, so it is the version passed in that decides: for 8 the list is
  // refused and `sites` stays empty.
  EXPECT_FALSE(ReadMicrosoftCompatList(sites, kIe8));
  EXPECT_TRUE(sites.empty());
}

using FakeEventService = core_library::testing::FakeEventService;

// The module's start over the test's database: the events that switch a site, reload the list
// and ask for the engine's user agent.
class CompatSwitchesTest : public CompatDatabaseTest {
 protected:
  CompatSwitchesTest() {
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Internet Explorer", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    const std::u16string version = u"10.0.9200.16384";
    // The size is in bytes and counts the closing zero: 15 characters and the zero make 32. The
    // version has to be in the registry before InitializeIe7Compatibility runs.
    RegSetValueExW(key, u"svcVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                   DWORD((version.size() + 1) * 2));
    RegCloseKey(key);
    settings_.EnableSwitchingIE7CompatibilityMode = true;
    settings_.FixUserAgentIE7Compat = true;
    // This leaves `database_` pointing at a deleted instance, so the tests of this fixture call
    // YTridentDatabase::GetInstance() instead.
    YTridentDatabase::DeleteInstance();
    InitializeIe7Compatibility(settings_, [] { return std::u16string(u"Mozilla/5.0 (compatible; MSIE 10.0)"); });
  }
  // The switches are closed in this body, while `settings_`, the event service and the database
  // are still alive; the base class takes those down afterwards.
  ~CompatSwitchesTest() override { CloseIe7Compatibility(); }

  // Returns every string of the answer in order. When no handler supplies a result array, `count`
  // stays 0 and the vector is empty.
  std::vector<std::u16string> Results(const std::u16string& id, const FakeEventService::Texts& parameters) {
    auto dictionary = YziStringDictionary::Create();
    for (const auto& [key, value] : parameters) dictionary->SetValue(key.c_str(), value.c_str());
    ComPtr<YzIStringArray> results;
    events_.FireEventNow(id.c_str(), dictionary.Get(), results.Put());
    std::vector<std::u16string> texts;
    UINT count = 0;
    if (results) results->GetCount(&count);
    for (UINT i = 0; i < count; ++i) {
      StringPtr text;
      results->GetAt(i, text.Put());
      texts.push_back(GetStdStringFromInterface(text.Get(), u""));
    }
    return texts;
  }

  IEBrowserSettings settings_;
};

TEST_F(CompatSwitchesTest, ASiteSwitchedByItsEventIsStoredByDomainAndSwitchedOnlyWhenItDiffers) {
  CompatList& list = CompatList::Instance();
  EXPECT_TRUE(list.SwitchingFlag());
  events_.Fire(u"BrowserEngine.SetIE7CompatibleBrowse", {{u"uri", u"http://www.example.co.jp/a"}, {u"compatible", u"true"}});
  EXPECT_TRUE(list.IsCompatibleUrl(u"https://shop.example.co.jp/"));
  // This host already counts as compatible through its domain, so the event changes nothing. A
  // bare toggle here would have taken the domain out again.
  events_.Fire(u"BrowserEngine.SetIE7CompatibleBrowse", {{u"uri", u"http://shop.example.co.jp/"}, {u"compatible", u"true"}});
  EXPECT_EQ(std::vector<std::u16string>{u"example.co.jp"}, YTridentDatabase::GetInstance()->GetDomains());
  events_.Fire(u"BrowserEngine.SetIE7CompatibleBrowse", {{u"uri", u"http://shop.example.co.jp/"}, {u"compatible", u"false"}});
  EXPECT_FALSE(list.IsCompatibleUrl(u"http://www.example.co.jp/a"));
  EXPECT_TRUE(YTridentDatabase::GetInstance()->GetDomains().empty());
}

TEST_F(CompatSwitchesTest, TheOptionsListReachesTheRunningListAtTheirReset) {
  events_.Fire(u"YTridentDatabase.SetCompatUri", {{u"Count", u"1"}, {u"Item0", u"listed.example"}});
  // SetCompatUri writes to the database only. The running list goes on with what it had until the
  // reset event makes it reload, and the same event takes the changed property over into the
  // settings.
  EXPECT_FALSE(CompatList::Instance().IsCompatibleUrl(u"http://listed.example/"));
  properties_.values[u"client.IEBrowser-IncludesMSCompatibilityView"] = u"false";
  events_.Fire(u"TridentRenderingEngine.ResetIE7CompatibleBrowse", {});
  EXPECT_TRUE(CompatList::Instance().IsCompatibleUrl(u"http://listed.example/"));
  EXPECT_FALSE(settings_.IncludesMSCompatibilityView);
}

TEST_F(CompatSwitchesTest, OnlyTheTridentEngineIdIsAnsweredTheEnginesUserAgent) {
  // The answer is the text returned by the function handed to InitializeIe7Compatibility. For
  // another engine id no string is added at all, not even an empty one.
  EXPECT_EQ(std::vector<std::u16string>{u"Mozilla/5.0 (compatible; MSIE 10.0)"},
            Results(u"BrowserEngine.GetUserAgentBase", {{u"engine-id", u"{7522A327-26B5-4034-B065-B941EC37B171}"}}));
  EXPECT_TRUE(Results(u"BrowserEngine.GetUserAgentBase", {{u"engine-id", u"{00000000-0000-0000-0000-000000000000}"}}).empty());
}

}  // namespace
