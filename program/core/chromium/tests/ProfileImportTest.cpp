#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "EngineTestSupport.h"
#include "ProfileImport.h"
#include "platform/kernel.h"
#include "platform/testing/FileFaults.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path) {
  std::string bytes;
  tw::ReadWholeFile(tw::Utf8ToUtf16(path.string()).c_str(), bytes);
  return bytes;
}

void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A source profile and the engine's profile folder, both with a separator at the end.
class ProfileImportTest : public ::testing::Test {
 protected:
  fs::path Source() const { return fs::path(temp_.path()) / "source"; }
  fs::path Destination() const { return fs::path(temp_.path()) / "destination"; }
  std::u16string SourceText() const { return tw::Utf8ToUtf16(Source().string() + "/"); }
  std::u16string DestinationText() const { return tw::Utf8ToUtf16(Destination().string() + "/"); }
  bool NoCopiesLeft() const {
    for (const auto& entry : fs::directory_iterator(Destination())) {
      if (entry.path().filename().string().find(".import-copy") != std::string::npos) return false;
    }
    return true;
  }

  void SetUp() override {
    fs::create_directories(Source());
    fs::create_directories(Destination());
  }

  tw::testing::ScopedTempDir temp_;
};

TEST_F(ProfileImportTest, ADatabaseAndItsJournalAreReplacedAsAPair) {
  Write(Source() / "Cookies", "new db");
  Write(Source() / "Cookies-journal", "new journal");
  Write(Destination() / "Cookies", "old db");
  Write(Destination() / "Cookies-journal", "old journal");
  EXPECT_EQ(CopyProfileCookies(SourceText(), DestinationText()), S_OK);
  EXPECT_EQ(Contents(Destination() / "Cookies"), "new db");
  EXPECT_EQ(Contents(Destination() / "Cookies-journal"), "new journal");
  EXPECT_TRUE(NoCopiesLeft());

  // Where the source keeps its cookies in its "Network" folder, they come from there and go there.
  Write(Source() / "Network" / "Cookies", "network db");
  EXPECT_EQ(CopyProfileCookies(SourceText(), DestinationText()), S_OK);
  EXPECT_EQ(Contents(Destination() / "Network" / "Cookies"), "network db");
  EXPECT_EQ(Contents(Destination() / "Cookies"), "new db");

  // A source without a journal: the old journal belongs to the old database and goes with it.
  Write(Source() / "Login Data", "logins");
  Write(Destination() / "Login Data-journal", "stale journal");
  EXPECT_EQ(CopyProfileLoginData(SourceText(), DestinationText()), S_OK);
  EXPECT_EQ(Contents(Destination() / "Login Data"), "logins");
  EXPECT_FALSE(fs::exists(Destination() / "Login Data-journal"));
}

TEST_F(ProfileImportTest, AMissingSourceOrAFailedCopyKeepsTheDestination) {
  Write(Destination() / "Cookies", "old db");
  Write(Destination() / "Cookies-journal", "old journal");
  const auto kept = [&] {
    return Contents(Destination() / "Cookies") == "old db" && Contents(Destination() / "Cookies-journal") == "old journal" &&
           NoCopiesLeft();
  };

  // Only a journal in the source: there is no database to take.
  Write(Source() / "Cookies-journal", "new journal");
  EXPECT_EQ(ReplaceDatabaseWithCopy(SourceText(), DestinationText(), u"Cookies"), S_FALSE);
  EXPECT_TRUE(kept());

  Write(Source() / "Cookies", "new db");
  struct Fault {
    tw::FileFaultKind kind;
    bool sourceJournal;
    const char* what;
  };
  for (const Fault& fault : {Fault{tw::FileFaultKind::Write, true, "the journal's copy"},
                             Fault{tw::FileFaultKind::Write, false, "the database's copy"},
                             Fault{tw::FileFaultKind::Rename, true, "moving the old journal aside"}}) {
    SCOPED_TRACE(fault.what);
    if (fault.sourceJournal) Write(Source() / "Cookies-journal", "new journal");
    else fs::remove(Source() / "Cookies-journal");
    tw::testing::ScopedFileFault failing(fault.kind, 1, ERROR_DISK_FULL);
    EXPECT_EQ(ReplaceDatabaseWithCopy(SourceText(), DestinationText(), u"Cookies"), E_FAIL);
    EXPECT_TRUE(kept());
  }

  // With no old journal the first rename puts the database in place.
  fs::remove(Destination() / "Cookies-journal");
  {
    tw::testing::ScopedFileFault failing(tw::FileFaultKind::Rename, 1, ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReplaceDatabaseWithCopy(SourceText(), DestinationText(), u"Cookies"), E_FAIL);
  }
  EXPECT_EQ(Contents(Destination() / "Cookies"), "old db");
  EXPECT_FALSE(fs::exists(Destination() / "Cookies-journal"));
  EXPECT_TRUE(NoCopiesLeft());
}

TEST_F(ProfileImportTest, ExtensionsTakeTheSourcesMemberAndFolderAndKeepTheRest) {
  // Non-ASCII text must keep its characters (the writer escapes them), never turn into one
  // character per byte.
  Write(Source() / "Preferences", R"({"extensions":{"name":"Zoë ✓"},"other":1})");
  Write(Source() / "Extensions" / "abc" / "manifest.json", "{}");
  Write(Destination() / "Preferences", R"({"extensions":{"old":true},"profile":{"name":"Ådne"}})");
  Write(Destination() / "Extensions" / "old" / "file", "x");
  EXPECT_EQ(CopyProfileExtensions(SourceText(), DestinationText()), S_OK);
  const std::string preferences = Contents(Destination() / "Preferences");
  EXPECT_NE(preferences.find(R"("Zo\u00eb \u2713")"), std::string::npos) << preferences;
  EXPECT_NE(preferences.find(R"("\u00c5dne")"), std::string::npos) << preferences;
  EXPECT_EQ(preferences.find("old"), std::string::npos) << preferences;
  EXPECT_EQ(preferences.find("other"), std::string::npos) << preferences;
  EXPECT_TRUE(fs::exists(Destination() / "Extensions" / "abc" / "manifest.json"));
  EXPECT_FALSE(fs::exists(Destination() / "Extensions" / "old"));
  EXPECT_TRUE(NoCopiesLeft());
}

TEST_F(ProfileImportTest, ExtensionsChangeNothingWithoutReadablePreferences) {
  Write(Destination() / "Preferences", R"({"extensions":{"old":true}})");
  Write(Destination() / "Extensions" / "old" / "file", "x");
  const auto kept = [&] {
    return Contents(Destination() / "Preferences") == R"({"extensions":{"old":true}})" &&
           fs::exists(Destination() / "Extensions" / "old" / "file") && NoCopiesLeft();
  };
  EXPECT_EQ(CopyProfileExtensions(SourceText(), DestinationText()), E_FAIL);
  EXPECT_TRUE(kept());
  Write(Source() / "Preferences", R"({"extensions": )");
  EXPECT_EQ(CopyProfileExtensions(SourceText(), DestinationText()), E_FAIL);
  EXPECT_TRUE(kept());
  Write(Source() / "Preferences", R"({"extensions":{"new":true}})");
  Write(Source() / "Extensions" / "new" / "file", "y");
  {
    tw::testing::ScopedFileFault failing(tw::FileFaultKind::Write, 1, ERROR_DISK_FULL);
    EXPECT_EQ(CopyProfileExtensions(SourceText(), DestinationText()), E_FAIL);
  }
  EXPECT_TRUE(kept());
}

using EngineImportTest = engine_testing::EngineTest;

TEST_F(EngineImportTest, OnlyCookiesAreImportedOnceAndTheSettingsGo) {
  const fs::path source = fs::path(folder_.path()) / "chrome";
  Write(source / "Cookies", "db");
  Write(source / "Cookies-journal", "journal");
  Write(source / "Login Data", "logins");
  const std::u16string prefix = u"client.StartupImportGoogleChrome-";
  properties_.values[prefix + u"BasePath"] = tw::Utf8ToUtf16(source.string() + "/");
  properties_.values[prefix + u"ImportExtensions"] = u"false";
  properties_.values[prefix + u"ImportLoginData"] = u"True";  // only "true" asks
  properties_.values[prefix + u"ImportCookies"] = u"true";
  MakeEngine();
  EXPECT_EQ(engine_->ImportBrowserProfile(), S_OK);
  const fs::path profile = fs::path(folder_.path()) / "modules" / "ChromiumViewer" / "Default";
  EXPECT_EQ(Contents(profile / "Cookies"), "db");
  EXPECT_EQ(Contents(profile / "Cookies-journal"), "journal");
  EXPECT_FALSE(fs::exists(profile / "Login Data"));
  for (const char16_t* name : {u"BasePath", u"ImportExtensions", u"ImportLoginData", u"ImportCookies"}) {
    EXPECT_EQ(properties_.values.count(prefix + name), 0u);
  }
  EXPECT_EQ(engine_->ImportBrowserProfile(), S_FALSE);
}

}  // namespace
