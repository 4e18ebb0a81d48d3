/*
 * Takes packages through their whole life in a sandbox: a local site serves description, archive
 * and signature, the download puts them in the "runonce" folder, and a later pass installs or
 * removes what it finds there. The folders on disk carry the state from one step to the next, and
 * the pass acts only once the user setting marker has been written. Tests compare the folders, the
 * plug-in list and the log afterwards. Others answer the installer's dialogs by script, move old
 * records into the profile, or run the progress window alone.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <string>

#include "ExtensionSiteSupport.h"
#include "FakeClient.h"
#include "InstallerTestSupport.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "installer/PackageSignature.h"
#include "installer/PendingChanges.h"
#include "installer/StyleRegistration.h"
#include "installer/YSiDescription.h"
#include "installer/LayeredProgressDialog.h"
#include "ombrixlib/YSmartInstallerManager.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/TestWindow.h"

namespace {

using namespace ombrixlib_test;

// A byte-for-byte picture of a folder tree, to show that a refused package changed nothing.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  // Keys are paths relative to the folder, and directories are entered as "<dir>", so even an
  // empty directory left behind makes two pictures differ. A folder that does not exist gives an
  // empty map.
  std::map<std::string, std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    files[fs::relative(entry.path(), folder).string()] = entry.is_regular_file() ? ReadBytes(entry.path()) : "<dir>";
  }
  return files;
}

class PackageInstallTest : public ::testing::Test {
 protected:
  PackageInstallTest() : key_(sandbox_.root()), site_(sandbox_.root()) {}

  std::string Description(const std::string& prefix) const {
    // The [AddFile] entries pair up with members_ in order: Sample.txt receives "sample module"
    // and langs/sample.txt "sample text". The toolbar entry asks for a place right after B.
    return "[Property]\nProductKind=Plugin\nProductName=Sample\nVersion=1\nSpec=100\n"
           "SiUri=" + prefix + "plugins/Sample.si\nSarUri=" + prefix + "plugins/Sample.sar\n"
           "[AddFolder]\n00000=bin/plugins/Sample\n"
           "[AddFile]\n00000=bin/plugins/Sample/Sample.txt\n00001=<protected>langs/sample.txt\n"
           "[AddStyle]\n00000=Toolbar/SampleBar/after(B)\n";
  }
  std::string Prefix() const { return tw::Utf16ToUtf8(site_.Prefix()); }
  // Publishes the signed package: description, archive and signature.
  void Publish() {
    // Kept in a member because the signature must cover exactly the bytes that are served; tests
    // also build altered versions from it.
    description_ = Description(Prefix());
    site_.Serve("/plugins/Sample.si", description_);
    // The archive is served under "unicode/", although the description's SarUri names
    // plugins/Sample.sar without that folder; the signature lies beside it.
    site_.Serve("/plugins/unicode/Sample.sar", MakeSarArchive(members_));
    site_.Serve("/plugins/unicode/Sample.sar.sig", key_.Manifest(description_, members_));
  }
  // The user's download: the description to the temporary folder, then the download task.
  bool Download(std::u16string& message, const std::string& address = "") {
    // Gives false both when the description cannot be fetched and when the download task fails. In
    // the first case the message is "<not fetched>", so a failure report tells the two apart.
    YSiDescription description;
    const std::u16string url = address.empty() ? site_.Prefix() + u"plugins/Sample.si" : tw::Utf8ToUtf16(address);
    const std::u16string temp = Wide(fs::path(tw::testing::CurrentTestRoot()) / "Sample.si");
    if (!description.Download(url.c_str(), temp.c_str())) {
      message = u"<not fetched>";
      return false;
    }
    return RunDownloadTask(description, nullptr, message);
  }
  // The plug-in pass, behind its progress window as at a start.
  static bool Pass() {
    tw::testing::ScriptedBoxes boxes;
    boxes.LeaveOpen();
    return ProcessPendingFolder(kSiPlugin);
  }
  std::map<std::string, std::string> Installed() const {
    // Gathers the program folder, the installer's records under "si/" and the plug-in list into
    // one map. The "si/" prefix keeps equal relative paths in the two trees from overwriting each
    // other.
    auto files = Snapshot(sandbox_.bin());
    for (const auto& [name, bytes] : Snapshot(sandbox_.install() / "smartinstaller")) files["si/" + name] = bytes;
    files["plugins.ini"] = fs::exists(sandbox_.pluginsIni()) ? ReadBytes(sandbox_.pluginsIni()) : "<none>";
    return files;
  }

  // Must stay declared before key_ and site_: members are built in declaration order, and both of
  // those take the sandbox's root.
  InstallerSandbox sandbox_;
  TestPackageKey key_;
  ExtensionSite site_;
  std::vector<std::string> members_{"sample module", "sample text"};
  std::string description_;
};

TEST_F(PackageInstallTest, SignedPackageIsInstalledAtTheNextPassAndRemovedByItsUninstall) {
  Publish();
  std::u16string message;
  ASSERT_TRUE(Download(message)) << tw::Utf16ToUtf8(message);
  EXPECT_TRUE(fs::exists(sandbox_.runonce("plugins") / "Sample.si"));
  EXPECT_TRUE(fs::exists(sandbox_.runonce("plugins") / "Sample.sar.sig"));
  EXPECT_FALSE(fs::exists(sandbox_.bin() / "plugins" / "Sample")) << "nothing is installed before the pass";

  // A pass that finds no marker still answers true, so the result alone does not show that
  // anything was installed.
  ASSERT_TRUE(Pass());
  EXPECT_TRUE(fs::exists(sandbox_.runonce("plugins") / "Sample.si")) << "without the marker the pass does not run";
  ASSERT_TRUE(WriteUserSettingMarker());
  ASSERT_TRUE(Pass());

  EXPECT_EQ(ReadBytes(sandbox_.bin() / "plugins" / "Sample" / "Sample.txt"), "sample module");
  EXPECT_EQ(ReadBytes(sandbox_.install() / "langs" / "sample.txt"), "sample text");
  // The list starts as A, B, C, and "after(B)" puts SampleBar between B and C.
  EXPECT_EQ(ReadStyleList(Wide(sandbox_.pluginsIni()), u"Toolbar"),
            (std::vector<std::u16string>{u"A", u"B", u"SampleBar", u"C"}));
  EXPECT_TRUE(fs::exists(sandbox_.information("plugins") / "Sample.si"));
  // The signature arrived as Sample.sar.sig and is kept under the description's name, beside the
  // record it belongs to.
  EXPECT_TRUE(fs::exists(sandbox_.information("plugins") / "Sample.si.sig"));
  EXPECT_TRUE(fs::is_empty(sandbox_.runonce("plugins")));
  if (fs::exists(tw::Utf16ToUtf8(TemporaryLogPath()))) ADD_FAILURE() << ReadBytes(tw::Utf16ToUtf8(TemporaryLogPath()));
  EXPECT_FALSE(fs::exists(tw::Utf16ToUtf8(TemporaryLogPath())))
      << "a pass without failures leaves no log";

  // A removal is requested by moving the installed record back to "runonce" with "uninstall_"
  // before its name. No new marker is written: the earlier one still lets the pass run.
  fs::rename(sandbox_.information("plugins") / "Sample.si", sandbox_.runonce("plugins") / "uninstall_Sample.si");
  ASSERT_TRUE(Pass());
  EXPECT_FALSE(fs::exists(sandbox_.bin() / "plugins" / "Sample")) << "the emptied folder goes too";
  EXPECT_TRUE(fs::exists(sandbox_.install() / "langs" / "sample.txt")) << "a protected file stays";
  EXPECT_EQ(ReadStyleList(Wide(sandbox_.pluginsIni()), u"Toolbar"), (std::vector<std::u16string>{u"A", u"B", u"C"}));
  EXPECT_FALSE(fs::exists(sandbox_.information("plugins") / "Sample.si.sig"));
  EXPECT_TRUE(fs::is_empty(sandbox_.runonce("plugins")));
}

// Each case spoils one thing in an otherwise good package. Both the download and a pass run after
// it must leave the installation as it was.
TEST_F(PackageInstallTest, PackagesThatAreNotExactlyAsSignedAreRefusedAndChangeNothing) {
  TestPackageKey stranger(sandbox_.root(), false);
  struct Case {
    const char* name;
    std::function<void()> change;
    std::string address;
  } cases[] = {
      {"description changed", [&] { site_.Serve("/plugins/Sample.si", description_ + "[DelFile]\n00000=bin/x\n"); }, ""},
      {"archive member changed", [&] { site_.Serve("/plugins/unicode/Sample.sar", MakeSarArchive({"sample modulE", "sample text"})); }, ""},
      {"member added", [&] { site_.Serve("/plugins/unicode/Sample.sar", MakeSarArchive({"sample module", "sample text", "x"})); }, ""},
      {"unsigned", [&] { site_.Drop("/plugins/unicode/Sample.sar.sig"); }, ""},
      {"signed by another key", [&] { site_.Serve("/plugins/unicode/Sample.sar.sig", stranger.Manifest(description_, members_)); }, ""},
      {"http address", [] {}, "http://127.0.0.1:9/plugins/Sample.si"},
      {"other host", [] {}, "https://localhost:9/plugins/Sample.si"},
  };
  WriteBytes(sandbox_.bin() / "plugins" / "Other.yx", "other");
  // Made before the picture is taken, so that a plug-in list first created along the way does not
  // count as a change.
  ASSERT_TRUE(EnsurePluginsIni());
  const auto before = Installed();
  for (const Case& c : cases) {
    // Publishing again undoes the previous case's change, including a signature that was dropped.
    Publish();
    c.change();
    std::u16string message;
    EXPECT_FALSE(Download(message, c.address)) << c.name;
    // The two address cases do not point at the test site's package, so their message is not tied
    // to the signature.
    if (std::string(c.name) != "http address" && std::string(c.name) != "other host") {
      EXPECT_EQ(message, SignatureFailureMessage()) << c.name;
    }
    // With the marker in place the pass really runs, so a refused file left in "runonce" would be
    // picked up and show in the comparison.
    ASSERT_TRUE(WriteUserSettingMarker());
    ASSERT_TRUE(Pass());
    // The marker was not there when the first picture was taken, so it has to go before the two
    // are compared.
    fs::remove(sandbox_.runonce("") / "UserSettingFolder.txt");
    EXPECT_EQ(Installed(), before) << c.name;
  }
}

TEST_F(PackageInstallTest, ArchiveChangedAfterTheDownloadIsRefusedByThePassBeforeAnySection) {
  Publish();
  std::u16string message;
  ASSERT_TRUE(Download(message)) << tw::Utf16ToUtf8(message);
  // The new archive is well formed and has the same number of members; only the first member's
  // content no longer matches the signature. This shows that the pass checks again and does not
  // rely on the check at download.
  WriteBytes(sandbox_.runonce("plugins") / "Sample.sar", MakeSarArchive({"evil module", "sample text"}));
  ASSERT_TRUE(EnsurePluginsIni());
  const std::string plugins = ReadBytes(sandbox_.pluginsIni());
  ASSERT_TRUE(WriteUserSettingMarker());
  ASSERT_TRUE(Pass());
  EXPECT_TRUE(fs::is_empty(sandbox_.bin() / "plugins"));
  EXPECT_EQ(ReadBytes(sandbox_.pluginsIni()), plugins);
  EXPECT_TRUE(fs::is_empty(sandbox_.runonce("plugins"))) << "a refused package is dropped";
  const std::string log = ReadBytes(tw::Utf16ToUtf8(TemporaryLogPath()));
  // The log is UTF-16, two bytes to a character, so the byte count is halved.
  const std::u16string text(reinterpret_cast<const char16_t*>(log.data()), log.size() / 2);
  EXPECT_NE(text.find(u"Signature Error: "), std::u16string::npos) << tw::Utf16ToUtf8(text);
  // The lines come in the user's language.
  const std::u16string failed = tw::WideFormat(
      SelectLocalizedText(u"Install %s Failed.", u"%s のインストールに失敗しました。\r\n").c_str(), u"Sample");
  const std::u16string summary = tw::WideFormat(
      SelectLocalizedText(u"Install %d Plugins Failed.", u"%d 個のプラグインのインストールに失敗しました。").c_str(), 1);
  EXPECT_NE(text.find(failed + u"\r\n"), std::u16string::npos) << tw::Utf16ToUtf8(text);
  EXPECT_NE(text.find(summary + u"\r\n"), std::u16string::npos) << tw::Utf16ToUtf8(text);
}

TEST_F(PackageInstallTest, PassRemovesFirstLogsEachFailureAndCountsThemByKind) {
  // Writes only a description, with no archive or signature. For A and B this makes the unpacking
  // fail, while the removal fails at its [PreUninstall] module.
  auto write = [&](const char* name, const std::string& kind, const std::string& extra) {
    WriteBytes(sandbox_.runonce("plugins") / name,
               "[Property]\nProductKind=" + kind + "\nProductName=" + name + "\nSpec=100\nSiUri=" + Prefix() +
                   "plugins/" + name + "\nSarUri=" + Prefix() + "plugins/" + name + ".sar\n" + extra);
  };
  write("A.si", "Plugin", "");
  write("B.si", "Plugin", "");
  // By name this file comes after A.si and B.si, so its error standing first in the log shows that
  // removals go ahead of installs whatever the names.
  write("uninstall_S.si", "Skin", "[PreUninstall]\n00000=bin/x.yx\n");
  ASSERT_TRUE(WriteUserSettingMarker());
  ASSERT_TRUE(Pass());
  EXPECT_TRUE(fs::is_empty(sandbox_.runonce("plugins"))) << "failed installs are dropped, removals done";
  const std::string bytes = ReadBytes(tw::Utf16ToUtf8(TemporaryLogPath()));
  const std::u16string log(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
  auto line = [](const char16_t* english, const char16_t* japanese, auto value) {
    return tw::WideFormat(SelectLocalizedText(english, japanese).c_str(), value);
  };
  const std::size_t removal = log.find(u"Invalid Si File (Pre Uninstall) Error: bin/x.yx\r\n");
  const std::size_t install = log.find(u"Sar File Unpack Error: ");
  ASSERT_NE(removal, std::u16string::npos) << tw::Utf16ToUtf8(log);
  ASSERT_NE(install, std::u16string::npos) << tw::Utf16ToUtf8(log);
  EXPECT_LT(removal, install) << "removals run before installs";
  EXPECT_NE(log.find(line(u"UnInstall %s Failed.", u"%s のアンインストールに失敗しました。\r\n", u"uninstall_S.si")),
            std::u16string::npos);
  // A and B count as two failed plug-ins, and the skin's removal is counted on its own line below,
  // since its kind and action differ.
  EXPECT_NE(log.find(line(u"Install %d Plugins Failed.", u"%d 個のプラグインのインストールに失敗しました。", 2) + u"\r\n"),
            std::u16string::npos) << tw::Utf16ToUtf8(log);
  EXPECT_NE(log.find(line(u"UnInstall %d Skins Failed.", u"%d 個のスキンのアンインストールに失敗しました。", 1) + u"\r\n"),
            std::u16string::npos) << tw::Utf16ToUtf8(log);
}

TEST_F(PackageInstallTest, SetupCodeRunsOnlyForAModuleThePackageSigned) {
  // The module's setup code leaves the file post-install.txt, whose presence below tells whether
  // the code ran. An empty read would make the test meaningless, hence the check that follows.
  const std::string module = ReadBytes(OMBRIXLIB_SETUP_MODULE);
  ASSERT_FALSE(module.empty());
  // A module already in the program's folder, which the package does not carry.
  WriteBytes(sandbox_.bin() / "plugins" / "Other.yx", module + std::string(16, '\0'));
  const fs::path marker = sandbox_.root() / "profile" / "post-install.txt";
  struct Case {
    const char* postInstall;
    bool runs;
  } cases[] = {{"bin/plugins/Setup.yx", true}, {"bin/plugins/Other.yx", false}};
  for (const Case& c : cases) {
    // Both traces of the previous round are cleared; otherwise the second case would find the
    // first one's file and record.
    fs::remove(marker);
    fs::remove(sandbox_.information("plugins") / "Sample.si");
    const std::string description =
        "[Property]\nProductKind=Plugin\nProductName=Sample\nVersion=1\nSpec=100\nSiUri=" + Prefix() +
        "plugins/Sample.si\nSarUri=" + Prefix() + "plugins/Sample.sar\n[AddFile]\n00000=bin/plugins/Setup.yx\n"
        "[PostInstall]\n00000=" + c.postInstall + "\n";
    // The three files go straight into "runonce", skipping the download, so the pass alone
    // decides. The signature is valid in both cases and covers only the carried module, which is
    // installed as Setup.yx; Other.yx differs from it by sixteen added bytes.
    WriteBytes(sandbox_.runonce("plugins") / "Sample.si", description);
    WriteBytes(sandbox_.runonce("plugins") / "Sample.sar", MakeSarArchive({module}));
    WriteBytes(sandbox_.runonce("plugins") / "Sample.sar.sig", key_.Manifest(description, {module}));
    ASSERT_TRUE(WriteUserSettingMarker());
    ASSERT_TRUE(Pass());
    EXPECT_EQ(fs::exists(marker), c.runs) << c.postInstall;
    if (c.runs) {
      EXPECT_EQ(ReadBytes(marker), (sandbox_.bin() / "tarnwick").string());
    }
    // The record is kept only when the setup code was allowed; a package that names a module it
    // did not sign does not count as installed.
    EXPECT_EQ(fs::exists(sandbox_.information("plugins") / "Sample.si"), c.runs) << c.postInstall;
  }
}

// The installer's questions answer with their focused button, the first one; Escape cancels.
constexpr int kFirstButton = 1104;

// Without a window list whose active page answers the view operations, the host does not ask
// about the restart itself: the installer's restart dialog does, and "&Restart" asks the main
// window for it with message 2024.
TEST_F(PackageInstallTest, UserConfirmsTheInstallAndAnswersTheRestartDialog) {
  Publish();
  // The answer to the restart dialog, and how many times message 2024 must then reach the main
  // window.
  struct Case {
    int answer;
    std::size_t restarts;
  } cases[] = {{1018, 1}, {IDCANCEL, 0}};
  for (const Case& c : cases) {
    tw::testing::TestWindow mainWindow;
    FakeClient client;
    client.mainWindow = mainWindow;
    YyxInit(&client, nullptr);
    // Answers are used up in the order the windows appear: the install question, the progress
    // window, then the restart dialog. That makes the three entries expected in shown().
    tw::testing::ScriptedBoxes boxes;
    boxes.Press(kFirstButton);  // "&Install"
    boxes.LeaveOpen();          // the progress window ends with its task
    boxes.Press(c.answer);
    const std::u16string address = site_.Prefix() + u"plugins/Sample.si";
    ASSERT_TRUE(YSmartInstallerManager::Download(address.c_str(), kPermissionOther));
    // Draining the queue delivers posted messages to the main window before they are counted.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    const auto shown = boxes.shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].caption, u"Tarnwick 6");
    EXPECT_EQ(mainWindow.Count(2024), c.restarts) << c.answer;
    // The package stays pending whichever answer was given; declining the restart only puts off
    // the pass.
    EXPECT_TRUE(fs::exists(sandbox_.runonce("plugins") / "Sample.sar"));
    EXPECT_TRUE(fs::exists(sandbox_.runonce("") / "UserSettingFolder.txt"));
    WCHAR* button = nullptr;
    WCHAR* text = nullptr;
    EXPECT_FALSE(YSmartInstallerManager::GetRestartInfomation(&button, &text)) << "the dialog asked already";
    // Each round ends the installer and the library, so that the next one starts with its own
    // client and window.
    YSmartInstallerManager::SmartInstallerFinalize();
    YyxTerminate();
  }
}

TEST_F(PackageInstallTest, CancelledOrRefusedDownloadsLeaveNothingPending) {
  Publish();
  const std::u16string address = site_.Prefix() + u"plugins/Sample.si";
  {
    tw::testing::ScriptedBoxes boxes;
    boxes.Press(IDCANCEL);
    // Cancelling the question is not an error: the call answers true, only that one window was
    // shown, and no restart is due.
    EXPECT_TRUE(YSmartInstallerManager::Download(address.c_str(), kPermissionTrusted));
    EXPECT_EQ(boxes.shown().size(), 1u);
  }
  WCHAR* button = nullptr;
  WCHAR* message = nullptr;
  EXPECT_FALSE(YSmartInstallerManager::GetRestartInfomation(&button, &message));
  site_.Serve("/plugins/unicode/Sample.sar", MakeSarArchive({"changed", "sample text"}));
  {
    tw::testing::ScriptedBoxes boxes;
    boxes.Press(kFirstButton);
    boxes.LeaveOpen();
    // Here the user agreed and the check failed, so the answer is false. The windows are the
    // question, the progress window and the message with the reason.
    EXPECT_FALSE(YSmartInstallerManager::Download(address.c_str(), kPermissionTrusted));
    const auto shown = boxes.shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2].text, SignatureFailureMessage());
  }
  EXPECT_TRUE(fs::is_empty(sandbox_.runonce("plugins")));
  // Dropping the first five characters removes "https", so only the scheme differs from the good
  // address.
  const std::u16string http = u"http" + address.substr(5);
  // No answers are scripted, because no window is expected to open.
  tw::testing::ScriptedBoxes none;
  EXPECT_TRUE(YSmartInstallerManager::Download(http.c_str(), kPermissionTrusted)) << "an untrusted address is passed over";
  EXPECT_TRUE(none.shown().empty());
}

// Records an earlier version kept in the installation's "smartinstaller/" move into the
// profile's folder at the start, once, and only when their marker names this profile.
TEST_F(PackageInstallTest, RecordsKeptInTheInstallationMoveIntoTheProfileWhenTheyAreItsOwn) {
  const fs::path old = sandbox_.bin() / "smartinstaller";
  const fs::path current = sandbox_.install() / "smartinstaller";
  struct Case {
    std::string markerFolder;  // empty: no marker
    bool moves;
  } cases[] = {{"", true}, {(sandbox_.setting() / "profile").string() + "/", true}, {"/elsewhere/profile/", false}};
  // Without a marker the records are taken as this profile's own. With one, its folder must be
  // this profile's; "/elsewhere/profile/" leaves the old records where they are.
  for (const Case& c : cases) {
    // Both trees are rebuilt for each case, since a move empties the old one and fills the current
    // one.
    fs::remove_all(current);
    fs::remove_all(old);
    fs::create_directories(old / "information" / "plugins");
    fs::create_directories(old / "runonce" / "plugins");
    WriteBytes(old / "information" / "plugins" / "Old.si", "[Property]\nProductKind=Plugin\nProductName=Old\n");
    WriteBytes(old / "SmartInstaller.log", "kept");
    if (!c.markerFolder.empty()) WriteBytes(old / "runonce" / "UserSettingFolder.txt", c.markerFolder + "\n");
    ASSERT_TRUE(YSmartInstallerManager::SmartInstallerInitialize());
    EXPECT_EQ(fs::exists(current / "information" / "plugins" / "Old.si"), c.moves) << c.markerFolder;
    EXPECT_EQ(ReadBytes(current / "SmartInstaller.log") == "kept", c.moves) << c.markerFolder;
    EXPECT_EQ(fs::exists(old / "information"), !c.moves) << c.markerFolder;
    EXPECT_TRUE(fs::is_directory(current / "runonce" / "plugins")) << "the records' folders are there either way";
    YSmartInstallerManager::SmartInstallerFinalize();
  }
}

TEST(LayeredProgressDialogTest, RunAnswersWhatTheTaskAnswered) {
  InstallerSandbox sandbox;
  tw::testing::ScriptedBoxes boxes;
  for (bool result : {true, false}) {
    boxes.LeaveOpen();
    // The task captures nothing and receives its answer through the data pointer. That pointer
    // refers to the loop variable, which outlives the call because RunWithProgress returns the
    // task's own result.
    bool* seen = &result;
    EXPECT_EQ(RunWithProgress(nullptr, [](InstallerProgress& progress, void* data) {
      progress.SetTitle(u"working");
      progress.SetPercentage(50);
      return *static_cast<bool*>(data);
    }, seen), result);
  }
  YLayeredProgressDialog empty(nullptr);
  EXPECT_EQ(empty.Run(), 2) << "without a task the window ends at once";
}

}  // namespace
