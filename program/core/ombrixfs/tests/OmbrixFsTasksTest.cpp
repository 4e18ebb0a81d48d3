// Starting, closing and opening OmbrixFS for the profile, the files of a new profile, the launch
// command line and the local marker, against the stand-in's classes.
#include "OmbrixFsCom.h"
#include "OmbrixFsProfileFiles.h"
#include "OmbrixFsTasks.h"
#include "OmbrixFsTestSupport.h"
#include "core_library/FlatIni.h"
#include "core_library/TextFiles.h"
#include "platform/registry.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/user.h"

namespace {

using namespace ombrixfs;
using namespace ombrixfs_testing;

// Client types 3 and 4 are passed on, while type 5 drops the whole --client_type option. An empty
// language keeps --langid with nothing after it, hence the two spaces in the last case, and the
// quotes hold a profile name with a space together.
TEST(OmbrixFsLaunchTest, TheCommandLineNamesTheClientTypeLanguageAndProfile) {
  OmbrixFsProfile profile;
  const struct {
    int type;
    std::u16string language, name, line;
  } cases[] = {
      {3, u"1041", u"p", u"\"/x/OmbrixFS.EXE\" --default_noupdate --client_type 3 --langid 1041 --profile \"p\" --singleprofile"},
      {4, u"0", u"p", u"\"/x/OmbrixFS.EXE\" --default_noupdate --client_type 4 --langid 0 --profile \"p\" --singleprofile"},
      {5, u"1033", u"p", u"\"/x/OmbrixFS.EXE\" --default_noupdate --langid 1033 --profile \"p\" --singleprofile"},
      {4, u"", u"Tarnwick5 お気に入り",
       u"\"/x/OmbrixFS.EXE\" --default_noupdate --client_type 4 --langid  --profile \"Tarnwick5 お気に入り\" --singleprofile"},
  };
  for (const auto& c : cases) {
    profile.name = c.name;
    EXPECT_EQ(Narrow(BuildOmbrixFsCommandLine({&profile, u"/x/OmbrixFS.EXE", c.type, c.language})), Narrow(c.line));
  }
}

TEST(OmbrixFsLaunchTest, LaunchAndCloseGoToTheLauncherWithTheApplicationText) {
  standins::OmbrixFsStandIn standIn;
  OmbrixFsProfile profile{u"", u"p", u"app text", 0};
  HRESULT result = E_FAIL;
  OnStepThread([&] { LaunchOmbrixFsTask::Run({&profile, u"/x/O.EXE", 4, u"0"}, result); });
  EXPECT_EQ(result, S_OK);
  EXPECT_TRUE(standIn.running);
  OnStepThread([&] { CloseOmbrixFsTask::Run(profile); });
  EXPECT_FALSE(standIn.running);
  const auto calls = standIn.Calls();
  ASSERT_EQ(calls.size(), 2u);
  // The call carries the application text and then the profile name, "app text" and "p", both
  // taken from the profile set up above.
  EXPECT_EQ(calls[1], u"Close app text p");

}

// When the launcher can't be created the task leaves the result alone, so a caller has to set it
// to a failure first or it would read a stale success.
TEST(OmbrixFsLaunchTest, WithoutTheLauncherTheResultStaysAsTheCallerSetIt) {
  standins::OmbrixFsStandIn absent({.instance = false});
  OmbrixFsProfile profile;
  HRESULT result = E_FAIL;
  OnStepThread([&] { LaunchOmbrixFsTask::Run({&profile, u"/x/O.EXE", 3, u"0"}, result); });
  EXPECT_EQ(result, E_FAIL);
}

// Text around the number is ignored and points and commas count alike, but four parts are
// required: "1.6.0" doesn't match. A part too large to hold, 99999999999, becomes 0 while the
// match stands and the other parts keep their values.
TEST(OmbrixFsLaunchTest, TheVersionIsOneNumberOfTheFourPartsWithPointsOrCommas) {
  const struct {
    std::u16string text;
    bool matches;
    long long parts[4];
  } cases[] = {
      {u"1.6.0.0", true, {1, 6, 0, 0}},
      {u"1,6,0,0", true, {1, 6, 0, 0}},
      {u"v 2.10.3.4 beta", true, {2, 10, 3, 4}},
      {u"1.6.0", false, {}},
      {u"99999999999.1.2.3", true, {0, 1, 2, 3}},
  };
  for (const auto& c : cases) {
    // Starting from -1 shows that a 0 was really written by the match and not left over.
    long long parts[4] = {-1, -1, -1, -1};
    ASSERT_EQ(MatchFourPartVersion(c.text, parts), c.matches) << Narrow(c.text);
    // The parts are compared just for texts that match; what they hold otherwise is not laid down
    // here.
    for (int i = 0; c.matches && i < 4; ++i) EXPECT_EQ(parts[i], c.parts[i]) << Narrow(c.text);
  }
  const std::string program = tw::testing::TestProgramFolder() + "/ombrixfs_program_1_6_0";
  // The path may come in quotes. The result fits 1 times 1000000 plus 6 times 10000, so versions
  // can be compared as plain numbers.
  EXPECT_EQ(GetOmbrixFsVersion(u"\"" + Wide(program) + u"\""), 1060000);
  // 0 stands for no version found, whether the program carries none or the file doesn't exist.
  EXPECT_EQ(GetOmbrixFsVersion(Wide(tw::testing::TestProgramFolder() + "/ombrixfs_organiser")), 0);
  EXPECT_EQ(GetOmbrixFsVersion(u"/no/such/OmbrixFS.EXE"), 0);
}

// The marker is looked for in the program's own folder, and the program itself need not exist. A
// marker one folder up doesn't count, and a bare file name or a program directly under the root
// answers false.
TEST(OmbrixFsLaunchTest, TheLocalMarkerLiesBesideTheProgram) {
  const fs::path folder = fs::path(tw::testing::CurrentTestRoot()) / "tools";
  WriteBytes(folder / "OmbrixFS.local", "");
  EXPECT_TRUE(HasOmbrixFsLocalMarker(Wide((folder / "OmbrixFS.EXE").string())));
  EXPECT_FALSE(HasOmbrixFsLocalMarker(Wide((folder / "sub" / "OmbrixFS.EXE").string())));
  EXPECT_FALSE(HasOmbrixFsLocalMarker(u"OmbrixFS.EXE"));
  EXPECT_FALSE(HasOmbrixFsLocalMarker(u"/OmbrixFS.EXE"));
}

// Follows the foreground as it goes from no organiser, to the organiser, to a window of this
// process, back to the organiser, and to none again.
TEST(OmbrixFsLaunchTest, TheOrganiserIsInFrontWhileItsWindowIsTheForegroundOne) {
  EXPECT_FALSE(IsOmbrixFsInForeground());
  tw::testing::ChildProcess organiser(tw::testing::TestProgramFolder() + "/ombrixfs_organiser", {"--profile", "Tarnwick5 お気に入り"},
                                      {.readOutput = true});
  ASSERT_TRUE(organiser.started());
  // The organiser prints its window handle as a decimal number on its first line; reading that
  // line also waits until the window exists.
  const auto handle = organiser.ReadLine();
  ASSERT_TRUE(handle.has_value());
  HWND window = reinterpret_cast<HWND>(std::uintptr_t(std::stoull(*handle)));
  EXPECT_EQ(FindWindowW(kOmbrixFsMainWindowClass, nullptr), window);
  // The window belongs to another process, which comes to the front in its own time, so the answer
  // is polled for and not read once.
  EXPECT_TRUE(tw::testing::WaitUntil([] { return IsOmbrixFsInForeground(); }));

  // Our own window in front: the user works in the browser.
  tw::testing::TestWindow mine;
  ASSERT_TRUE(SetForegroundWindow(mine.hwnd()));
  EXPECT_FALSE(IsOmbrixFsInForeground());
  // The user goes back to the organiser: our window loses the activation, the organiser's gets it.
  SetActiveWindow(nullptr);
  ASSERT_TRUE(SetForegroundWindow(window));
  EXPECT_TRUE(tw::testing::WaitUntil([] { return IsOmbrixFsInForeground(); }));

  // Posted and not sent, so this thread doesn't wait inside the other process; the organiser's
  // exit code is what shows that it ended properly.
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(organiser.Wait(), 0);
  EXPECT_FALSE(IsOmbrixFsInForeground());
}

class OmbrixFsProfileTest : public ::testing::Test {
 protected:
  // Runs the preparation on a step thread and returns the profile's folder, empty when it failed.
  // Both out parameters may be null, and connection is filled in by the task itself.
  std::u16string Prepare(bool* firstSetUp, HRESULT* result = nullptr) {
    std::u16string folder;
    bool first = false;
    HRESULT answer = E_FAIL;
    OnStepThread([&] { answer = PrepareOmbrixFsProfileTask::Run(connection, u"Tarnwick5 お気に入り", folder, first); });
    if (firstSetUp) *firstSetUp = first;
    if (result) *result = answer;
    return folder;
  }
  // Stays empty when the profile can't be read.
  std::u16string LastModified() {
    std::u16string text;
    OnStepThread([&] { ReadOmbrixFsLastModifiedTask::Run(connection, text); });
    return text;
  }

  standins::OmbrixFsStandIn standIn;
  // The functions under test take no services argument; tests set the language and the folders
  // here before calling them.
  OmbrixFsServices services;
  OmbrixFsProfile connection;
};

TEST_F(OmbrixFsProfileTest, PreparingWritesTheHandlersOncePerFormatVersion) {
  bool first = false;
  const std::u16string folder = Prepare(&first);
  ASSERT_FALSE(folder.empty());
  // The folder ends in a slash, and the code here and in the other tests appends file names
  // straight to it.
  EXPECT_EQ(folder.back(), u'/');
  EXPECT_EQ(connection.name, u"Tarnwick5 お気に入り");
  EXPECT_EQ(connection.applicationText, standIn.ApplicationText());
  EXPECT_GT(connection.timeStamp, 0);
  EXPECT_TRUE(first);
  const fs::path handlers = PathOf(folder + u"exthandlers.ini");
  const std::string text = ReadBytes(handlers);
  EXPECT_EQ(text.rfind("[{72D2E19A-D12D-4FD9-9971-F906E3564373}]\r\n", 0), 0u);
  EXPECT_NE(text.find(".website={9118C67E-328C-4846-A3DF-AFF0D315F95A}\r\n"), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10);

  const fs::path version = PathOf(folder + u"tarnwick/version.txt");
  EXPECT_EQ(ReadBytes(version), "3");
  // The stored version is compared as a number: "10" is newer than 3 and keeps the files, though
  // as text it would sort before it. An older, unreadable or empty one causes a rewrite.
  for (const auto& [content, rewritten] : std::initializer_list<std::pair<const char*, bool>>{
           {"3", false}, {"10", false}, {"2", true}, {"abc", true}, {"", true}}) {
    WriteBytes(version, content);
    // A text the task would never write: if it is still there afterwards, the handlers were left
    // alone.
    WriteBytes(handlers, "mine");
    Prepare(&first);
    EXPECT_EQ(first, rewritten) << content;
    EXPECT_EQ(ReadBytes(handlers) == "mine", !rewritten) << content;
  }
  // A missing version file counts as a first set-up, just like an unreadable one.
  fs::remove(version);
  Prepare(&first);
  EXPECT_TRUE(first);

  // The stamp follows the profile as the user's locale writes a date.
  const std::u16string stamp = LastModified();
  EXPECT_FALSE(stamp.empty());
  standIn.WithProfile(connection.name, [](standins::OmbrixFsStandInProfile& profile) { profile.Touch(); });
  EXPECT_NE(LastModified(), stamp);
}

TEST_F(OmbrixFsProfileTest, OmbrixFsDatesAreLocalTimeAndThoseBefore1900CountAsZero) {
  // A date is a floating-point number of days, so most times are not exact in it and the way back
  // must round to the second. The last value is also beyond a signed 32-bit number.
  for (std::int64_t seconds : {0LL, 86400LL, 1700000000LL, 4102444800LL}) EXPECT_EQ(OleDateToSeconds(SecondsToOleDate(seconds)), seconds);
  // Day 0 of an OLE date is 30 December 1899, so -1.0 is the day before it; negative dates are cut
  // to 0 and give no negative time.
  EXPECT_EQ(OleDateToSeconds(-1.0), 0);   // 29 December 1899
  EXPECT_EQ(OleDateToSeconds(-700.0), 0);
  // The same rule seen through the preparation: the profile's own date is negative and the time
  // stamp comes out as 0.
  standIn.WithProfile(u"Tarnwick5 お気に入り", [](standins::OmbrixFsStandInProfile& profile) { profile.lastModified = -5.0; });
  bool first = false;
  Prepare(&first);
  EXPECT_EQ(connection.timeStamp, 0);
}

// On failure the folder, the first set-up flag and the application text keep their starting
// values, so a caller can't take a half-filled profile for a prepared one.
TEST_F(OmbrixFsProfileTest, AProfileThatCannotBeOpenedLeavesEverythingAsItWas) {
  standIn.missingProfile = u"Tarnwick5 お気に入り";
  bool first = false;
  HRESULT result = S_OK;
  EXPECT_TRUE(Prepare(&first, &result).empty());
  EXPECT_EQ(result, E_FAIL);
  EXPECT_FALSE(first);
  EXPECT_TRUE(connection.applicationText.empty());
  EXPECT_TRUE(LastModified().empty());
}

TEST_F(OmbrixFsProfileTest, TheSettingsKeepUnknownEntriesAndAddTheAliasesOfTheLanguage) {
  const std::u16string folder = Wide((fs::path(tw::testing::CurrentTestRoot()) / "profile").string()) + u"/";
  fs::create_directories(PathOf(folder));
  const std::u16string settings = folder + u"setting.ini";
  for (const auto& [language, aliases] :
       std::initializer_list<std::pair<const char16_t*, std::size_t>>{{u"1041", 5}, {u"1033", 10}}) {
    // Written afresh for each language, so the second pass doesn't count aliases left by the
    // first. One entry is foreign and must be kept; the other is one the settings own and must go
    // from 0 to 1.
    SaveIniFileUtf16(settings.c_str(), IniKeyMap{{u"Mine-kept", u"yes"}, {u"Config-Hidden", u"0"}});
    services.translator.current = language;
    WriteOmbrixFsProfileSettings(folder);
    const std::string bytes = ReadBytes(PathOf(settings));
    ASSERT_GE(bytes.size(), 2u);
    // These two bytes are the byte order mark of little-endian UTF-16.
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    IniKeyMap read;
    LoadIniFileUtf16(settings.c_str(), read, true);
    EXPECT_EQ(read[u"Mine-kept"], u"yes");
    EXPECT_EQ(read[u"Config-Hidden"], u"1");
    EXPECT_EQ(read[u"Config-FileListFilter"], u".sjsn");
    EXPECT_EQ(read[u"DragAndDropProfileOverride-RButtonDrop"], u"2");
    // The Japanese alias is there for language 1033 too, which is why that pass counts more
    // entries, 10 against 5.
    EXPECT_EQ(read[u"AliasStarName-1041"], u"リボン");
    std::size_t found = 0;
    for (const auto& [key, value] : read)
      if (key.rfind(u"Alias", 0) == 0 || key.rfind(u"ProfileDisplayName-", 0) == 0) ++found;
    EXPECT_EQ(found, aliases) << Narrow(language);
  }
}

TEST_F(OmbrixFsProfileTest, ANewProfileGetsItsFaviconSourceImagesNoticesAndTempFolder) {
  const fs::path root = fs::path(tw::testing::CurrentTestRoot());
  const std::u16string folder = Wide((root / "profile").string()) + u"/";
  // The files folder is made in advance because one of the two notices is written into it.
  fs::create_directories(PathOf(folder + u"files"));
  services.directories.paths[u"client.exec.path"] = u"/opt/tarnwick/tarnwick";
  services.directories.paths[u"user.caches"] = Wide((root / "caches").string()) + u"/";
  services.directories.paths[u"client.ombrixfs"] = Wide((root / "install" / "ombrixfs").string()) + u"/";
  for (const char16_t* image : kOmbrixFsProfileImages) WriteBytes(root / "install" / "ombrixfs" / "images" / Narrow(image), "png");

  // Unlike setting.ini, external.ini is replaced as a whole, so the old section must be gone
  // afterwards.
  WriteBytes(PathOf(folder + u"external.ini"), "[old]\r\nkey=1\r\n");
  EXPECT_EQ(WriteOmbrixFsFaviconSettings(folder), S_OK);
  const std::string external = ReadBytes(PathOf(folder + u"external.ini"));
  EXPECT_EQ(external.find("old"), std::string::npos) << external;
  EXPECT_NE(external.find("client=/opt/tarnwick/tarnwick\r\n"), std::string::npos) << external;
  // The favicon folder is the caches path, which already ends in a slash, with favicon/ added.
  EXPECT_NE(external.find("favicon=" + (root / "caches").string() + "/favicon/"), std::string::npos) << external;

  EXPECT_EQ(PrepareOmbrixFsProfileFolders(folder), S_OK);
  for (const char16_t* image : kOmbrixFsProfileImages)
    EXPECT_EQ(ReadBytes(PathOf(folder + u"resources/images/" + image)), "png") << Narrow(image);
  EXPECT_EQ(WriteOmbrixFsNoticeFile(folder), S_OK);
  EXPECT_TRUE(fs::exists(PathOf(folder + u"お気に入りファイルになるので不用意に削除しないでください.txt")));
  EXPECT_TRUE(fs::exists(PathOf(folder + u"files/このファイルが見える場合は Tarnwick から OmbrixFS を起動してください。.txt")));
  // S_OK means the folder was created and S_FALSE that it was there already. Both pass SUCCEEDED,
  // so a caller that wants to tell them apart must compare the value.
  EXPECT_EQ(EnsureOmbrixFsTempFolder(folder), S_OK);
  EXPECT_EQ(EnsureOmbrixFsTempFolder(folder), S_FALSE);
  EXPECT_TRUE(fs::is_directory(PathOf(folder + u"resources/temp")));
}

}  // namespace
