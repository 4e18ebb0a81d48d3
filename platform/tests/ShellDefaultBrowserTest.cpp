// The browser's desktop entry, icon and web defaults in a temporary XDG tree, as the desktop's
// own tools read them: desktop-file-validate accepts the entry and xdg-mime names it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/kernel/file.h"
#include "platform/shell/default_browser.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/ScopedEnvironment.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path) {
  std::string bytes;
  tw::ReadWholeFile(tw::Utf8ToUtf16(path.string()).c_str(), bytes);
  return bytes;
}

// What a tool prints, run to its end; nullopt when it failed.
std::optional<std::string> RunTool(const std::string& program, const std::vector<std::string>& arguments) {
  tw::testing::ChildProcess child(program, arguments, {.readOutput = true, .readErrors = true});
  if (child.Finish() != 0) return std::nullopt;
  return child.output();
}

class ShellDefaultBrowser : public ::testing::Test {
 protected:
  const fs::path root_ = fs::path(std::getenv("HOME")) / "xdg";
  tw::testing::ScopedEnvironment data_{"XDG_DATA_HOME", (root_ / "data").string()};
  tw::testing::ScopedEnvironment config_{"XDG_CONFIG_HOME", (root_ / "config").string()};
  fs::path Entry() const { return root_ / "data" / "applications" / "tarnwick.desktop"; }
  fs::path List() const { return root_ / "config" / "mimeapps.list"; }
};

TEST_F(ShellDefaultBrowser, TheEntryIsValidAndNamesTheProgramWithItsIcon) {
  const std::string program = (root_ / "my programs" / "tarnwick").string();
  ASSERT_TRUE(tw::WriteBrowserDesktopEntry(tw::Utf8ToUtf16(program), tw::Utf8ToUtf16(PLATFORM_TEST_DATA "/../../../host/tarnwick.ico"), u"Tarnwick2"));
  EXPECT_EQ(tw::BrowserEntryRegistration(), u"Tarnwick2");
  EXPECT_TRUE(tw::BrowserDesktopEntryExists());
  const std::string entry = Contents(Entry());
  EXPECT_NE(entry.find("Exec=\"" + program + "\" %u\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;\n"), std::string::npos);
  EXPECT_EQ(Contents(root_ / "data" / "icons" / "hicolor" / "48x48" / "apps" / "tarnwick.png").substr(0, 8),
            "\x89PNG\r\n\x1a\n");
  const auto validated = RunTool("/usr/bin/desktop-file-validate", {Entry().string()});
  EXPECT_TRUE(validated) << "desktop-file-validate refused the entry";
  EXPECT_EQ(validated.value_or("<refused>"), "");

  EXPECT_TRUE(tw::RemoveBrowserDesktopEntry());
  EXPECT_FALSE(fs::exists(Entry()));
  EXPECT_FALSE(fs::exists(root_ / "data" / "icons" / "hicolor" / "48x48" / "apps" / "tarnwick.png"));
  EXPECT_TRUE(tw::RemoveBrowserDesktopEntry()) << "nothing left to remove";
}

TEST_F(ShellDefaultBrowser, DefaultsAreTheBrowsersUntilRemovedAndOtherLinesStay) {
  // xdg-mime names only an entry whose program is there to run.
  ASSERT_TRUE(tw::WriteBrowserDesktopEntry(u"/bin/true", u""));
  const std::string before = "[Added Associations]\ntext/html=opera.desktop;\n"
                             "[Default Applications]\ntext/html=firefox.desktop;\napplication/pdf=evince.desktop\n"
                             "[Removed Associations]\n";
  fs::create_directories(List().parent_path());
  std::ofstream(List(), std::ios::binary) << before;
  ASSERT_TRUE(tw::SetBrowserDefaults(tw::BrowserMimeTypes()));
  for (const std::string& type : tw::BrowserMimeTypes()) EXPECT_EQ(tw::DefaultDesktopIdOf(type), "tarnwick.desktop") << type;
  EXPECT_EQ(tw::DefaultDesktopIdOf("application/pdf"), "evince.desktop");
  const auto https = RunTool("/usr/bin/xdg-mime", {"query", "default", "x-scheme-handler/https"});
  ASSERT_TRUE(https);
  EXPECT_EQ(*https, "tarnwick.desktop\n");

  ASSERT_TRUE(tw::RemoveBrowserDefaults());
  EXPECT_EQ(Contents(List()), before) << "only the browser's lines go";
  fs::remove(List());
  ASSERT_TRUE(tw::SetBrowserDefaults({"x-scheme-handler/http"}));
  EXPECT_EQ(Contents(List()), "[Default Applications]\nx-scheme-handler/http=tarnwick.desktop;\n") << "made when missing";
}

}  // namespace
