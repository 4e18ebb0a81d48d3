// Where the sources of the wizard are looked for under the user's home and configuration
// folders, which profile each takes, and the checks before a Chromium profile's data is handed
// to the engine.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ChromeImporter.h"
#include "SourceFiles.h"
#include "ChromiumProfileData.h"
#include "FirefoxImporter.h"
#include "ImporterDialog.h"
#include "OperaImporter.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/testing/ScopedEnvironment.h"
#include "platform/utf16.h"

namespace importer {
namespace {

namespace fs = std::filesystem;


fs::path Home() { return fs::path(std::getenv("HOME")); }
std::u16string Text(const fs::path& path) { return tw::Utf8ToUtf16(path.string()); }

void Exec(const fs::path& database, const std::string& sql) {
  fs::create_directories(database.parent_path());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// A Firefox profile folder of the given version with its database.
void FirefoxProfile(const fs::path& folder, const char* version) {
  Write(folder / "compatibility.ini", std::string("[Compatibility]\nLastVersion=") + version + "_20240101/20240101\n");
  Write(folder / "places.sqlite", "");
}

TEST(FirefoxImporter, TakesTheProfileFirefoxStartsWith) {
  const fs::path firefox = Home() / ".mozilla" / "firefox";
  FirefoxProfile(firefox / "aaaa.default", "115.0");
  FirefoxProfile(firefox / "bbbb.default-release", "128.0.3");
  FirefoxProfile(firefox / "cccc.old", "2.0.0.20");
  fs::create_directories(firefox / "dddd.empty");
  Write(firefox / "dddd.empty" / "compatibility.ini", "[Compatibility]\nLastVersion=120.0_1/1\n");
  FirefoxProfile(Home() / "elsewhere", "120.1");
  const std::string profiles =
      "[Profile1]\nName=default\nIsRelative=1\nPath=aaaa.default\n\n"
      "[Profile0]\nName=default-release\nIsRelative=1\nPath=bbbb.default-release\nDefault=1\n\n"
      "[General]\nStartWithLastProfile=1\nVersion=2\n";
  const struct {
    const char* installs;  // null: no installs.ini
    std::string profiles;
    fs::path expected;     // empty: no source
  } cases[] = {
      {"[4F96D1932A9F858E]\nDefault=aaaa.default\nLocked=1\n", profiles, firefox / "aaaa.default"},
      {nullptr, profiles, firefox / "bbbb.default-release"},
      {"[4F96D1932A9F858E]\nLocked=1\n", profiles, firefox / "bbbb.default-release"},
      {"[4F96D1932A9F858E]\nDefault=cccc.old\n", profiles, {}},  // a version before 3
      {"[4F96D1932A9F858E]\nDefault=dddd.empty\n", profiles, {}},  // no database
      {nullptr, "[Profile0]\nIsRelative=0\nPath=" + (Home() / "elsewhere").string() + "\nDefault=1\n", Home() / "elsewhere"},
      {nullptr, "[Profile0]\nIsRelative=1\nPath=aaaa.default\n", {}},  // none is the default
  };
  for (const auto& c : cases) {
    fs::remove(firefox / "installs.ini");
    if (c.installs) Write(firefox / "installs.ini", c.installs);
    Write(firefox / "profiles.ini", c.profiles);
    const std::u16string expected = c.expected.empty() ? u"" : Text(c.expected / "places.sqlite");
    EXPECT_EQ(FindFirefoxPlaces(Text(firefox)), expected) << (c.installs ? c.installs : "") << c.profiles;
    FirefoxImporter source;
    EXPECT_EQ(source.IsAvailable(), !expected.empty());
    EXPECT_EQ(source.GetSourcePath(), expected);
  }
}

TEST(FirefoxImporter, LooksInTheConfigFolderOnlyWithoutDotMozilla) {
  const fs::path config = Home() / "config";
  tw::testing::ScopedEnvironment xdg("XDG_CONFIG_HOME", config.string().c_str());
  EXPECT_EQ(FirefoxFolder(), Text(config / "mozilla" / "firefox"));
  FirefoxProfile(config / "mozilla" / "firefox" / "x.default", "140.0");
  Write(config / "mozilla" / "firefox" / "profiles.ini", "[Profile0]\nIsRelative=1\nPath=x.default\nDefault=1\n");
  FirefoxImporter source;
  EXPECT_TRUE(source.IsAvailable());
  EXPECT_TRUE(source.CanImportHistory());
  EXPECT_FALSE(source.CanImportProfileData());
  fs::create_directories(Home() / ".mozilla");
  EXPECT_EQ(FirefoxFolder(), Text(Home() / ".mozilla" / "firefox"));
  EXPECT_FALSE(source.IsAvailable());
}

TEST(OperaImporter, TakesTodaysOperaElseTheOldHotlist) {
  const fs::path config = Home() / "config";
  tw::testing::ScopedEnvironment xdg("XDG_CONFIG_HOME", config.string().c_str());
  OperaImporter opera;
  EXPECT_FALSE(opera.IsAvailable());
  const fs::path hotlist = Home() / ".opera" / "bookmarks.adr";
  Write(hotlist,
        "Opera Hotlist version 2.0\nOptions: encoding = utf8, version=3\n\n#URL\n\tNAME=Old page\n\tURL=https://old.example/\n\n");
  ASSERT_TRUE(opera.IsAvailable());
  EXPECT_EQ(opera.GetSourcePath(), Text(hotlist));
  EXPECT_FALSE(opera.CanImportHistory());
  EXPECT_FALSE(opera.CanImportProfileData());
  BookmarkImport old = opera.ReadBookmarks(opera.GetSourcePath());
  ASSERT_EQ(old.result, S_OK);
  ASSERT_EQ(old.items.size(), 1u);
  EXPECT_EQ(old.items[0].record.address, u"https://old.example/");
  std::vector<HistoryRow> rows{{u"x"}};
  EXPECT_EQ(opera.ReadHistory(opera.GetSourcePath(), rows), S_OK);
  EXPECT_TRUE(rows.empty());

  // Today's Opera: its folder is the profile.
  const fs::path today = config / "opera";
  Write(today / "Bookmarks",
        R"({"roots":{"bookmark_bar":{"type":"folder","name":"Bar","children":[{"type":"url","name":"New","url":"https://new.example/"}]}},"version":1})");
  Exec(today / "History",
       "CREATE TABLE urls(id INTEGER PRIMARY KEY,url LONGVARCHAR,title LONGVARCHAR,visit_count INTEGER DEFAULT 0 NOT NULL,"
       "typed_count INTEGER DEFAULT 0 NOT NULL,last_visit_time INTEGER NOT NULL,hidden INTEGER DEFAULT 0 NOT NULL);"
       "INSERT INTO urls(url,title,visit_count,last_visit_time) VALUES('https://new.example/','New',2,13344473600000000);");
  EXPECT_EQ(opera.GetSourcePath(), Text(today / "Bookmarks"));
  EXPECT_TRUE(opera.CanImportHistory());
  EXPECT_TRUE(opera.CanImportProfileData());
  const BookmarkImport bookmarks = opera.ReadBookmarks(opera.GetSourcePath());
  ASSERT_EQ(bookmarks.result, S_OK);
  ASSERT_EQ(bookmarks.barFolder, std::optional<std::size_t>(0));
  ASSERT_EQ(bookmarks.items[0].children.size(), 1u);
  EXPECT_EQ(bookmarks.items[0].children[0].record.address, u"https://new.example/");
  ASSERT_EQ(opera.ReadHistory(opera.GetSourcePath(), rows), S_OK);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].visitCount, 2);
}

// A Chromium profile whose login data and cookies hold one value each with the given prefix.
void ProfileDatabases(const fs::path& profile, const std::string& loginPrefix, const std::string& cookiePrefix,
                      const fs::path& cookies) {
  Exec(profile / "Login Data",
       "CREATE TABLE logins(origin_url VARCHAR NOT NULL, password_value BLOB);"
       "INSERT INTO logins VALUES('https://a.example/', CAST('" + loginPrefix + "secret' AS BLOB));");
  Exec(cookies,
       "CREATE TABLE cookies(host_key TEXT NOT NULL, name TEXT NOT NULL, value TEXT NOT NULL, encrypted_value BLOB NOT NULL);"
       "INSERT INTO cookies VALUES('a.example', 'id', '', CAST('" + cookiePrefix + "secret' AS BLOB));");
}

TEST(ChromiumProfileData, ValuesUnderTheDesktopSecretStoreFailTheStage) {
  const fs::path profile = Home() / "profile";
  const std::u16string folder = Text(profile) + u"/";
  struct Case {
    const char* login;
    const char* cookie;
    bool network;  // the cookies in "Network/Cookies", an older "Cookies" at the top beside them
    DWORD choices;
    bool fails;
  };
  for (const Case& c : {Case{"v10", "v10", true, kImportLoginData | kImportCookies, false},
                        Case{"v11", "v10", true, kImportLoginData | kImportCookies, true},
                        Case{"v10", "v11", true, kImportLoginData | kImportCookies, true},
                        Case{"v10", "v11", false, kImportCookies, true},
                        Case{"v11", "v11", true, kImportExtensions, false},  // neither database chosen
                        Case{"v11", "v10", true, kImportCookies, false}}) {
    SCOPED_TRACE(std::string(c.login) + " " + c.cookie + (c.network ? " network" : " top") + " " + std::to_string(c.choices));
    fs::remove_all(profile);
    ProfileDatabases(profile, c.login, c.cookie, c.network ? profile / "Network" / "Cookies" : profile / "Cookies");
    if (c.network) Exec(profile / "Cookies", "CREATE TABLE cookies(encrypted_value BLOB); INSERT INTO cookies VALUES(X'763131');");
    core_library::testing::FakePropertyService properties;
    TestServiceCore core;
    core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties));
    ChromeImporter source(u"Chromium", u"chromium");
    bool restart = false;
    EXPECT_EQ(ImportChromiumProfileData(source, nullptr, true, c.choices, folder, restart), c.fails ? E_FAIL : S_OK);
    EXPECT_EQ(properties.values.count(u"client.StartupImportGoogleChrome-BasePath"), c.fails ? 0u : 1u);
    EXPECT_FALSE(restart) << "a first start restarts nothing";
  }
  // A database that is no database fails too; a missing one has nothing to copy.
  fs::remove_all(profile);
  Write(profile / "Login Data", "not a database");
  EXPECT_EQ(CheckNoSecretStoreValues(Text(profile / "Login Data"), "SELECT COUNT(*) FROM logins"), E_FAIL);
  EXPECT_EQ(CheckNoSecretStoreValues(Text(profile / "missing"), "SELECT COUNT(*) FROM logins"), S_OK);
}

TEST(ChromiumProfileData, HandsTheEngineTheProfileAndTheChoicesAfterTheQuestion) {
  const fs::path profile = Home() / "profile";
  ProfileDatabases(profile, "v10", "v10", profile / "Network" / "Cookies");
  const std::u16string folder = Text(profile) + u"/";
  core_library::testing::FakePropertyService properties;
  TestServiceCore core;
  core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties));
  ChromeImporter source(u"Chromium", u"chromium");
  bool restart = false;
  EXPECT_EQ(ImportChromiumProfileData(source, nullptr, true, kImportCookies, folder, restart), S_OK);
  const std::map<std::u16string, std::u16string> expected{
      {u"client.StartupImportGoogleChrome-BasePath", folder},
      {u"client.StartupImportGoogleChrome-ImportExtensions", u"false"},
      {u"client.StartupImportGoogleChrome-ImportLoginData", u"false"},
      {u"client.StartupImportGoogleChrome-ImportCookies", u"true"}};
  EXPECT_EQ(properties.values, expected);
  EXPECT_FALSE(restart);

  // In normal mode the question comes first; one that cannot be asked is no yes.
  properties.values.clear();
  source.SetUiRunner([](const std::function<void()>&) { return false; });
  EXPECT_EQ(ImportChromiumProfileData(source, nullptr, false, kImportCookies, folder, restart), S_FALSE);
  EXPECT_TRUE(properties.values.empty());
  EXPECT_FALSE(restart);

  // Without the property service the stage fails.
  core.Remove("PropertyService");
  source.SetUiRunner(nullptr);
  EXPECT_EQ(ImportChromiumProfileData(source, nullptr, true, kImportCookies, folder, restart), E_FAIL);
}

std::vector<std::u16string> Names(const std::vector<std::unique_ptr<Importer>>& importers) {
  std::vector<std::u16string> names;
  for (const auto& importer : importers) names.push_back(importer->GetName());
  return names;
}

TEST(ImporterWizardSources, TheDefaultBrowsersSourceComesFirst) {
  const fs::path config = Home() / "config";
  tw::testing::ScopedEnvironment xdg("XDG_CONFIG_HOME", config.string());
  const std::u16string other = u"その他のブラウザ";
  EXPECT_EQ(Names(AvailableImporters(DefaultBrowserProgId())), std::vector<std::u16string>{other}) << "no other browser here";
  Write(config / "chromium" / "Default" / "Bookmarks", "{}");
  FirefoxProfile(Home() / ".mozilla" / "firefox" / "p.default", "128.0");
  Write(Home() / ".mozilla" / "firefox" / "profiles.ini", "[Profile0]\nIsRelative=1\nPath=p.default\nDefault=1\n");
  const struct {
    const char* defaultApplication;  // null: no mimeapps.list
    std::vector<std::u16string> names;
  } cases[] = {
      {nullptr, {u"Chromium", u"Firefox", other}},
      {"firefox.desktop", {u"Firefox", u"Chromium", other}},
      {"chromium.desktop", {u"Chromium", u"Firefox", other}},
      {"google-chrome.desktop", {u"Chromium", u"Firefox", other}},  // the default browser is not here
      {"org.gnome.Epiphany.desktop", {u"Chromium", u"Firefox", other}},
  };
  for (const auto& c : cases) {
    fs::remove(config / "mimeapps.list");
    if (c.defaultApplication) Write(config / "mimeapps.list", std::string("[Default Applications]\ntext/html=") + c.defaultApplication + "\n");
    EXPECT_EQ(Names(AvailableImporters(DefaultBrowserProgId())), c.names) << (c.defaultApplication ? c.defaultApplication : "");
  }
}

}  // namespace
}  // namespace importer
