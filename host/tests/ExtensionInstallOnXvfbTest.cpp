// A user installs an extension the way the browser offers it: the browser is started with the
// address of a signed plug-in's description on the trusted extension site (the stand-in, over
// https), asks whether to install it, shows its progress window and offers a restart; after
// "later", closing and starting again, the plug-in's files and style entry are in place. A
// package changed after it was signed is refused with the signature message, and the program's
// folder, plugins.ini and the installer's folder stay as they were, byte for byte. The browser
// runs from a sandbox installation (hard links of the build's), so that installs never touch
// the build.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "XvfbBrowser.h"
#include "platform/registry.h"
#include "platform/testing/ChildProcess.h"

namespace {

namespace fs = std::filesystem;

using host_testing::FileContents;
using host_testing::WaitUntilSeen;
using host_testing::XvfbBrowser;

void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// What a command prints, run to its end; nullopt when it failed.
std::optional<std::string> Run(const std::string& program, const std::vector<std::string>& arguments) {
  tw::testing::ChildProcess child(program, arguments, {.readOutput = true, .readErrors = true});
  const std::optional<int> status = child.Finish();
  if (status != 0) return std::nullopt;
  return child.output();
}

std::string Sha256(const fs::path& file) {
  const std::optional<std::string> line = Run("/usr/bin/openssl", {"dgst", "-sha256", "-r", file.string()});
  return line ? line->substr(0, 64) : std::string();
}

// The extension site: a package key made for the test, the stand-in serving a folder over
// https, and the packages it publishes (description, archive and signature).
class ExtensionSite {
 public:
  explicit ExtensionSite(const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder_ / "www");
    ok_ = Run("/usr/bin/openssl", {"genpkey", "-algorithm", "ed25519", "-out", (folder_ / "key.pem").string()}) &&
          Run("/usr/bin/openssl", {"pkey", "-in", (folder_ / "key.pem").string(), "-pubout", "-out", PublicKey().string()});
    ::chmod(PublicKey().c_str(), 0600);
    const fs::path program = fs::path(TARNWICK_PROGRAM_PATH).parent_path().parent_path() / "tests" / "extension_site_standin";
    site_.emplace(program.string(), std::vector<std::string>{"--folder=" + (folder_ / "www").string(),
                                                             "--port-file=" + (folder_ / "port").string(),
                                                             "--cert-file=" + Certificate().string()});
    ok_ = ok_ && WaitUntilSeen([&] { return !FileContents(folder_ / "port").empty(); });
    port_ = FileContents(folder_ / "port");
    while (!port_.empty() && port_.back() == '\n') port_.pop_back();
  }
  ~ExtensionSite() {
    if (site_) site_->Kill();
  }
  bool ok() const { return ok_ && !port_.empty(); }
  std::string HostPort() const { return "127.0.0.1:" + port_; }
  std::string Prefix() const { return "https://" + HostPort() + "/"; }
  fs::path PublicKey() const { return folder_ / "package-key.pem"; }
  fs::path Certificate() const { return folder_ / "site.pem"; }

  // A plug-in "Sample" of one file and one style entry, signed unless `member` is changed
  // after the signature was made.
  bool Publish(int version, const std::string& member, const std::string& servedMember) {
    const fs::path www = folder_ / "www" / "plugins";
    const std::string description =
        "[Property]\r\nProductKind=Plugin\r\nProductName=Sample\r\nVersion=" + std::to_string(version) +
        "\r\nSpec=100\r\nSiUri=" + Prefix() + "plugins/Sample.si\r\nSarUri=" + Prefix() + "plugins/Sample.sar\r\n"
        "[AddFolder]\r\n00000=bin/plugins/Sample\r\n[AddFile]\r\n00000=bin/plugins/Sample/readme.txt\r\n"
        "[AddStyle]\r\n00000=SampleList/SampleItem\r\n";
    Write(www / "Sample.si", description);
    Write(folder_ / "member", member);
    const std::string signedText = "tarnwick-package 1\ndescription " + Sha256(www / "Sample.si") + "\nmember " +
                                   Sha256(folder_ / "member") + "\n";
    Write(folder_ / "signed.txt", signedText);
    const std::optional<std::string> signature =
        Run("/bin/sh", {"-c", "/usr/bin/openssl pkeyutl -sign -inkey '" + (folder_ / "key.pem").string() +
                                  "' -rawin -in '" + (folder_ / "signed.txt").string() + "' | base64 -w0"});
    if (!signature || signature->empty()) return false;
    Write(www / "unicode" / "Sample.sar.sig", signedText + "signature " + *signature + "\n");
    Write(www / "unicode" / "Sample.sar", std::to_string(servedMember.size()) + "\n" + servedMember + "\nCheckSum=" +
                                              std::to_string(servedMember.size() % 256));
    return true;
  }
  // The site's page of the plug-in: one link, to its description, over the whole page in the
  // colour of `rgb` (#RRGGBB); its address.
  std::string PublishLinkPage(const std::string& rgb) {
    Write(folder_ / "www" / "index.html",
          "<!DOCTYPE html><html><head><title>Extensions</title></head><body style=\"margin:0;background:" + rgb +
              "\"><a href=\"/plugins/Sample.si\" style=\"display:block;width:100vw;height:100vh\"></a></body></html>");
    return Prefix() + "index.html";
  }

 private:
  fs::path folder_;
  bool ok_ = false;
  std::string port_;
  std::optional<tw::testing::ChildProcess> site_;
};

// Every file below the folder with its bytes (the program's large files by size and inode:
// they are the build's, linked).
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator(); ++it) {
    std::string& entry = files[fs::relative(it->path(), folder).string()];
    struct stat status {};
    if (!it->is_regular_file()) {
      entry = "<folder>";
    } else if (::stat(it->path().c_str(), &status) == 0 && status.st_size > 65536) {
      entry = std::to_string(status.st_size) + "@" + std::to_string(status.st_ino);
    } else {
      entry = FileContents(it->path());
    }
  }
  return files;
}

class ExtensionInstallOnXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.ok());
    // The sandbox installation: hard links of the build's files in folders of its own.
    const fs::path build = fs::path(TARNWICK_PROGRAM_PATH).parent_path();
    std::error_code error;
    fs::create_directories(Bin().parent_path());
    fs::copy(build, Bin(), fs::copy_options::recursive | fs::copy_options::create_hard_links, error);
    ASSERT_FALSE(error) << error.message();
    setenv("TARNWICK_TEST_TRUST_ANCHOR", site_.Certificate().c_str(), 1);
    setenv("TARNWICK_TEST_PACKAGE_KEY", site_.PublicKey().c_str(), 1);
    setenv("TARNWICK_TEST_EXTENSION_SITE", site_.HostPort().c_str(), 1);
    ASSERT_EQ(browser_.Install(), "");
  }
  // Changes to the program's folder made directly, as by an administrator; without it they go
  // through the elevated helper's queue.
  void RunAsAdministrator() {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD on = 1;
    RegSetValueExW(key, u"EnableLUA", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
    RegCloseKey(key);
  }
  void TearDown() override {
    if (program_) program_->Kill();
    unsetenv("TARNWICK_TEST_TRUST_ANCHOR");
    unsetenv("TARNWICK_TEST_PACKAGE_KEY");
    unsetenv("TARNWICK_TEST_EXTENSION_SITE");
  }

  void InstallsAfterTheRestart();
  void AsksToInstallAndCancels();
  std::optional<unsigned long> InstallUpToTheRestartQuestion();
  fs::path Bin() const { return browser_.folder() / "install" / "bin"; }
  // The installer's records: what is installed and what waits for the next start.
  fs::path Records() const { return browser_.profile() / "setting" / "smartinstaller"; }
  fs::path PluginsIni() const { return host_testing::FindFile(browser_.profile(), "plugins.ini"); }

  // The sandbox's program on the test's profile, on the display, until its main window shows.
  bool Start(const std::vector<std::string>& addresses) {
    std::vector<std::string> arguments{(Bin() / "tarnwick").string(), "--profile", browser_.profile().string()};
    arguments.insert(arguments.end(), addresses.begin(), addresses.end());
    program_.emplace("/usr/bin/setsid", arguments,
                     tw::testing::ChildOptions{.environment = browser_.server().ChildEnvironment(), .readErrors = true});
    const auto window = browser_.server().WaitForWindowAt(pid_t(program_->id()), {host_testing::kSavedPlacement.left,
                                                                                  host_testing::kSavedPlacement.top});
    mainWindow_ = window.value_or(0);
    return window.has_value();
  }
  // A box shown with that name, smaller than the main window and not among `seen`, once its
  // face is drawn: its text (or the dark progress panel) shows; its id.
  std::optional<unsigned long> WaitForBox(const std::string& name, const std::vector<unsigned long>& seen = {}) {
    std::optional<unsigned long> found;
    WaitUntilSeen([&] {
      for (const auto& shown : browser_.server().ShownWindows()) {
        const bool small = shown.rect.right - shown.rect.left < 700 && shown.rect.bottom - shown.rect.top < 500;
        if (shown.name != name || !small || std::find(seen.begin(), seen.end(), shown.window) != seen.end()) continue;
        const auto face = browser_.server().Capture(shown.window);
        if (!face) continue;
        const auto dark = std::count_if(face->pixels.begin(), face->pixels.end(), [](std::uint32_t pixel) {
          const std::uint32_t rgb = pixel & 0xFFFFFF;
          return rgb != 0 && ((rgb >> 16) & 0xFF) < 0x50 && ((rgb >> 8) & 0xFF) < 0x50 && (rgb & 0xFF) < 0x50;
        });
        if (dark > 100) found = shown.window;
      }
      return found.has_value();
    });
    return found;
  }
  // A click on one of the question's two buttons, in the row centred under the text: the left
  // one, "&Install", or the right one, "&Cancel".
  bool ClickQuestionButton(unsigned long box, bool install) {
    const std::optional<RECT> rect = browser_.server().WindowRectangle(box);
    if (!rect) return false;
    const long x = rect->left + (rect->right - rect->left) * (install ? 38 : 62) / 100;
    const long y = rect->top + (rect->bottom - rect->top) * 77 / 100;
    return browser_.server().Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
  }
  bool ClickInstall(unsigned long box) { return ClickQuestionButton(box, true); }
  bool ClickCancel(unsigned long box) { return ClickQuestionButton(box, false); }
  // A key typed where the keyboard is, as a user answers the box that came up with its focus.
  bool Type(const std::string& key) { return browser_.server().Xdotool({"key", key}); }
  // A key on the box, given the keyboard focus first as a click on it would.
  bool Press(unsigned long box, const std::string& key) {
    const std::string id = std::to_string(box);
    return browser_.server().Xdotool({"windowfocus", "--sync", id}) && browser_.server().Xdotool({"key", key});
  }
  // Closes the main window as its close box does and waits for the end.
  bool Close() {
    browser_.server().RequestClose(mainWindow_);
    const std::optional<int> status = program_->Finish(host_testing::kSeenBound);
    program_.reset();
    return status == 0;
  }
  void Shot(const char* name) {
    if (const char* folder = std::getenv("TARNWICK_TEST_SCREENSHOTS")) {
      browser_.server().SavePng((fs::path(folder) / name).string());
    }
  }

  host_testing::ScopedUiLanguage english_{"C.UTF-8"};
  XvfbBrowser browser_;
  ExtensionSite site_{fs::path(browser_.folder()) / "site"};
  std::optional<tw::testing::ChildProcess> program_;
  unsigned long mainWindow_ = 0;
};

TEST_F(ExtensionInstallOnXvfb, SignedPlugInIsInstalledAfterTheRestart) {
  RunAsAdministrator();
  InstallsAfterTheRestart();
}

TEST_F(ExtensionInstallOnXvfb, SignedPlugInIsInstalledThroughTheElevatedHelper) { InstallsAfterTheRestart(); }

void ExtensionInstallOnXvfb::InstallsAfterTheRestart() {
  ASSERT_TRUE(site_.Publish(1, "sample plug-in", "sample plug-in"));
  ASSERT_TRUE(Start({site_.Prefix() + "plugins/Sample.si"}));
  const auto question = WaitForBox("Tarnwick 6");
  ASSERT_TRUE(question) << "the install question";
  Shot("extension-question.png");
  // The question comes while the main window takes its first activation; its focus is on
  // "&Install" all the same, so Return answers it.
  ASSERT_TRUE(Type("Return"));
  EXPECT_TRUE(WaitForBox("")) << "the progress window";
  const auto restart = WaitForBox("Tarnwick");
  ASSERT_TRUE(restart) << "the restart question";
  Shot("extension-restart.png");
  ASSERT_TRUE(Press(*restart, "n")) << "\"No\": later";
  EXPECT_TRUE(fs::exists(Records() / "runonce" / "plugins" / "Sample.sar"));
  EXPECT_FALSE(fs::exists(Bin() / "plugins" / "Sample")) << "nothing is installed before the restart";
  ASSERT_TRUE(WaitUntilSeen([&] { return !browser_.server().TopLevelPresent(*restart); }));
  ASSERT_TRUE(Close());

  ASSERT_TRUE(Start({}));
  EXPECT_EQ(FileContents(Bin() / "plugins" / "Sample" / "readme.txt"), "sample plug-in")
      << FileContents(Records() / "SmartInstallerTmp.log") << program_->errors();
  EXPECT_NE(FileContents(PluginsIni()).find("SampleList1=SampleItem"), std::string::npos) << FileContents(PluginsIni());
  EXPECT_TRUE(fs::exists(Records() / "information" / "plugins" / "Sample.si"));
  EXPECT_TRUE(fs::is_empty(Records() / "runonce" / "plugins"));
  ASSERT_TRUE(Close());
}

TEST_F(ExtensionInstallOnXvfb, PackageChangedAfterSigningChangesNothing) {
  RunAsAdministrator();
  ASSERT_TRUE(site_.Publish(1, "sample plug-in", "changed plug-in"));
  ASSERT_TRUE(Start({}));  // the installer's folders are made at a start
  ASSERT_TRUE(Close());
  const auto before = Snapshot(Bin());
  const auto records = Snapshot(Records());
  const std::string plugins = FileContents(PluginsIni());
  ASSERT_TRUE(Start({site_.Prefix() + "plugins/Sample.si"}));
  const auto question = WaitForBox("Tarnwick 6");
  ASSERT_TRUE(question) << "the install question";
  ASSERT_TRUE(ClickInstall(*question));
  // The question goes; the box that follows is the signature message.
  const auto message = WaitForBox("Tarnwick 6", {*question});
  ASSERT_TRUE(message) << "the signature message";
  Shot("extension-refused.png");
  ASSERT_TRUE(Press(*message, "Return"));
  ASSERT_TRUE(Close());
  EXPECT_EQ(Snapshot(Bin()), before);
  EXPECT_EQ(Snapshot(Records()), records);
  EXPECT_EQ(FileContents(PluginsIni()), plugins);
}

// The signed plug-in published and its address opened at a start, "&Install" clicked: the
// restart question that follows, once it shows.
std::optional<unsigned long> ExtensionInstallOnXvfb::InstallUpToTheRestartQuestion() {
  RunAsAdministrator();
  if (!site_.Publish(1, "sample plug-in", "sample plug-in") || !Start({site_.Prefix() + "plugins/Sample.si"})) return {};
  const auto question = WaitForBox("Tarnwick 6");
  if (!question || !ClickInstall(*question)) return {};
  return WaitForBox("Tarnwick");
}

// The user answers "Yes" to the restart question: the browser ends, starts again by itself and
// its start installs the plug-in.
TEST_F(ExtensionInstallOnXvfb, RestartingFromTheQuestionInstallsThePlugInAtTheNewStart) {
  const auto restart = InstallUpToTheRestartQuestion();
  ASSERT_TRUE(restart) << "the install question, then the restart question";
  const pid_t first = pid_t(program_->id());
  ASSERT_TRUE(Press(*restart, "y")) << "\"Yes\": restart now";
  // Only the program's own end: its standard error stays open in the program it started.
  EXPECT_EQ(program_->Wait(host_testing::kSeenBound), 0);
  // The program started again in the run's session.
  std::error_code error;
  const fs::path program = fs::canonical(Bin() / "tarnwick", error);
  pid_t again = 0;
  ASSERT_TRUE(WaitUntilSeen([&] {
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
      const std::string name = entry.path().filename().string();
      if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
      const pid_t pid = pid_t(std::stol(name));
      std::error_code unreadable;
      if (pid != first && ::getsid(pid) == first && fs::read_symlink(entry.path() / "exe", unreadable) == program) again = pid;
    }
    return again != 0;
  })) << "the program starts again";
  const auto window = browser_.server().WaitForWindowAt(again, {host_testing::kSavedPlacement.left,
                                                                host_testing::kSavedPlacement.top});
  ASSERT_TRUE(window) << "the main window of the new start";
  EXPECT_EQ(FileContents(Bin() / "plugins" / "Sample" / "readme.txt"), "sample plug-in");
  EXPECT_TRUE(fs::exists(Records() / "information" / "plugins" / "Sample.si"));
  browser_.server().RequestClose(*window);
  EXPECT_TRUE(WaitUntilSeen([&] { return !fs::exists("/proc/" + std::to_string(again) + "/exe"); })) << "the new start ends";
}

// A download that waits for the next start is changed on the disk meanwhile: the pass at that
// start refuses it, and once the main window shows, the install log tells the user so; after
// "OK" the log joins the kept one.
TEST_F(ExtensionInstallOnXvfb, APassThatCouldNotInstallShowsItsLogAtTheStart) {
  const auto restart = InstallUpToTheRestartQuestion();
  ASSERT_TRUE(restart) << "the install question, then the restart question";
  ASSERT_TRUE(Press(*restart, "n")) << "\"No\": later";
  ASSERT_TRUE(WaitUntilSeen([&] { return !browser_.server().TopLevelPresent(*restart); }));
  ASSERT_TRUE(Close());
  const fs::path archive = Records() / "runonce" / "plugins" / "Sample.sar";
  ASSERT_TRUE(fs::exists(archive));
  const std::string changed = "changed plug-in";
  Write(archive, std::to_string(changed.size()) + "\n" + changed + "\nCheckSum=" + std::to_string(changed.size() % 256));

  ASSERT_TRUE(Start({}));
  const auto log = WaitForBox("Install Log");
  ASSERT_TRUE(log) << "the install log";
  Shot("extension-install-log.png");
  const fs::path kept = Records() / "SmartInstaller.log";
  const fs::path pass = Records() / "SmartInstallerTmp.log";
  // The logs are UTF-16 text.
  std::string failed;
  for (char c : std::string("Install Sample Failed.")) failed += std::string{c, '\0'};
  EXPECT_NE(FileContents(pass).find(failed), std::string::npos);
  ASSERT_TRUE(Press(*log, "Return")) << "\"OK\"";
  ASSERT_TRUE(WaitUntilSeen([&] { return !fs::exists(pass); })) << "the pass's log joins the kept one";
  EXPECT_NE(FileContents(kept).find(failed), std::string::npos);
  EXPECT_FALSE(fs::exists(Bin() / "plugins" / "Sample"));
  ASSERT_TRUE(Close());
}

// The question that asks to install the plug-in "Sample", waited for and answered "&Cancel";
// the page the user was on stays, and nothing waits for the next start.
void ExtensionInstallOnXvfb::AsksToInstallAndCancels() {
  const auto question = WaitForBox("Tarnwick 6");
  ASSERT_TRUE(question) << "the install question";
  Shot("extension-question-from-page.png");
  ASSERT_TRUE(ClickCancel(*question));
  ASSERT_TRUE(WaitUntilSeen([&] { return !browser_.server().TopLevelPresent(*question); }));
  EXPECT_FALSE(fs::exists(Records() / "runonce" / "plugins" / "Sample.si"));
}

// A user on the extension site's page clicks the plug-in's link: the browser asks to install it
// instead of loading the description, and the page stays.
TEST_F(ExtensionInstallOnXvfb, ClickingAnExtensionsLinkOnTheSitesPageAsksToInstallIt) {
  ASSERT_TRUE(site_.Publish(1, "sample plug-in", "sample plug-in"));
  const std::string page = site_.PublishLinkPage("#3366cc");
  ASSERT_TRUE(Start({page}));
  const std::optional<RECT> window = browser_.server().WindowRectangle(mainWindow_);
  ASSERT_TRUE(window);
  const POINT middle{(window->left + window->right) / 2, (window->top + window->bottom) / 2 + 60};
  const RECT around{middle.x - 100, middle.y - 60, middle.x + 100, middle.y + 60};
  ASSERT_GT(browser_.WaitForColour(around, 0x3366CC, 0.9).value_or(0), 0.9) << "the site's page";
  ASSERT_TRUE(browser_.server().Xdotool({"mousemove", std::to_string(middle.x), std::to_string(middle.y), "click", "1"}));
  AsksToInstallAndCancels();
  EXPECT_GT(browser_.WaitForColour(around, 0x3366CC, 0.9).value_or(0), 0.9) << "the page stays";
  ASSERT_TRUE(Close());
}

// The user opens the plug-in's address with the program while it runs (from another program, a
// desktop link): the running browser asks to install it, as at a start with the address.
TEST_F(ExtensionInstallOnXvfb, AnExtensionsAddressHandedOverBySecondStartAsksToInstallIt) {
  ASSERT_TRUE(site_.Publish(1, "sample plug-in", "sample plug-in"));
  ASSERT_TRUE(Start({}));
  tw::testing::ChildProcess second(
      (Bin() / "tarnwick").string(), {"--profile", browser_.profile().string(), site_.Prefix() + "plugins/Sample.si"},
      tw::testing::ChildOptions{.environment = browser_.server().ChildEnvironment(), .readErrors = true});
  EXPECT_EQ(second.Finish(host_testing::kSeenBound), 0) << second.errors();
  AsksToInstallAndCancels();
  ASSERT_TRUE(Close());
}

// The first start after the program was installed waits, with its waiting dialog, while
// another copy of the same program runs (here on another profile); the user closes that copy
// and the start goes on to its main window.
TEST_F(ExtensionInstallOnXvfb, FirstStartWaitsForTheOtherCopyToClose) {
  ASSERT_TRUE(Start({}));  // the installer's folders are made at a start
  ASSERT_TRUE(Close());
  const fs::path second = browser_.folder() / "second-profile";
  std::error_code error;
  fs::copy(browser_.profile(), second, fs::copy_options::recursive, error);
  ASSERT_FALSE(error) << error.message();
  ASSERT_TRUE(Start({}));
  // The second profile's first start after the install.
  Write(second / "setting" / "smartinstaller" / "runonce" / "initial_startup", "");
  tw::testing::ChildProcess waiting("/usr/bin/setsid", {(Bin() / "tarnwick").string(), "--profile", second.string()},
                                    tw::testing::ChildOptions{.environment = browser_.server().ChildEnvironment(),
                                                              .readErrors = true});
  const auto box = WaitForBox("");
  ASSERT_TRUE(box) << "the waiting dialog";
  Shot("extension-waiting.png");
  ASSERT_TRUE(Close());
  ASSERT_TRUE(WaitUntilSeen([&] { return !browser_.server().TopLevelPresent(*box); })) << "the wait ends with the other copy";
  const auto window = browser_.server().WaitForWindowAt(pid_t(waiting.id()), {host_testing::kSavedPlacement.left,
                                                                              host_testing::kSavedPlacement.top});
  ASSERT_TRUE(window) << "the start goes on";
  browser_.server().RequestClose(*window);
  EXPECT_EQ(waiting.Finish(host_testing::kSeenBound), 0) << waiting.errors();
}

}  // namespace
