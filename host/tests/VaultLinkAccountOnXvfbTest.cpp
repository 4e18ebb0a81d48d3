// The real tarnwick on an X server, signed in to the account with the web services' linking on:
// at start-up it checks the phone, reads the account's web services from the service's stand-in
// and keeps their icons in the profile; after the user closes it with Alt+F4 its settings keep
// the service it learnt as selected and known, and the next start asks only for newer icons.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "VaultLinkServiceProcess.h"
#include "XvfbBrowser.h"

namespace {

namespace fs = std::filesystem;

using host_testing::FileContents;
using host_testing::XvfbBrowser;

constexpr char kUser[] = "vault_user@example.com";

using host_testing::VaultLinkService;

bool Logged(const std::vector<std::string>& lines, const std::string& path) {
  for (const std::string& line : lines)
    if (line.rfind(path + "\t", 0) == 0 && line.find(std::string("username=") + kUser) != std::string::npos) return true;
  return false;
}

std::size_t CountLogged(const std::vector<std::string>& lines, const std::string& line) {
  return std::size_t(std::count(lines.begin(), lines.end(), line));
}

TEST(VaultLinkAccountOnXvfb, ASignedInStartReadsTheServicesAndKeepsTheirIconsAndTheNextAsksOnlyForNewerIcons) {
  XvfbBrowser browser;
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  VaultLinkService service(browser.folder() / "vaultlink", {"--service=share:x"});
  ASSERT_TRUE(service.ok());
  ::chmod(service.Certificate().c_str(), 0644);
  ASSERT_EQ(browser.Install(std::string("[BookmarkV3]\r\nPass3UserName=\"") + kUser +
                            "\"\r\n[OmbrixPass]\r\nUseOmbrixConnect=\"true\"\r\n"),
            "");
  browser.pages().AddPage("/start", host_testing::ColouredPage("start", 0x2E8B57));
  // The program inherits them: it trusts the stand-in's certificate and reaches it for both hosts.
  auto start = [&] {
    setenv("TARNWICK_TEST_TRUST_ANCHOR", service.Certificate().c_str(), 1);
    setenv("TARNWICK_TEST_VAULTLINK_SERVICE", service.HostPort().c_str(), 1);
    const std::string started = browser.Start({browser.pages().Url("/start")});
    unsetenv("TARNWICK_TEST_TRUST_ANCHOR");
    unsetenv("TARNWICK_TEST_VAULTLINK_SERVICE");
    return started;
  };
  auto closeWithAltF4 = [&](const char* which) {
    ASSERT_TRUE(browser.FocusMainWindow()) << which;
    ASSERT_TRUE(browser.Keys({"alt+F4"})) << which;
    EXPECT_EQ(browser.WaitForEnd(std::chrono::seconds(30)), 0) << which << ": " << browser.errors();
  };
  ASSERT_EQ(start(), "");
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    const std::vector<std::string> lines = service.Lines();
    return Logged(lines, "/tovr/check/") && Logged(lines, "/connect/setting.php/read");
  })) << "the stand-in was not asked with the user's name";
  fs::path icon;
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    icon = host_testing::FindFile(browser.profile(), "ws_x_Disable.png");
    return !icon.empty() && !FileContents(icon).empty() && fs::exists(icon.parent_path() / "ws_x.png") &&
           FileContents(icon.parent_path() / "service_icons.ini").find("x_disable=") != std::string::npos;
  })) << "the service's icons are not in the profile";
  ASSERT_FALSE(icon.empty());
  const fs::path icons = icon.parent_path();
  EXPECT_EQ(icons.parent_path().filename(), "vaultlink");
  const std::string enabledIcon = FileContents(icons / "ws_x.png");
  EXPECT_EQ(enabledIcon.substr(0, 4), "\x89PNG");
  EXPECT_EQ(CountLogged(service.Lines(), "/icons/x_enable.png\t"), 1u);

  closeWithAltF4("the first close");
  const std::string settings = FileContents(browser.UserSettings());
  EXPECT_NE(settings.find("SelectedServiceShare=\"x\""), std::string::npos) << settings;
  EXPECT_NE(settings.find("KnownServiceShare=\"x\""), std::string::npos) << settings;
  EXPECT_EQ(settings.find("ShareImageIncludeURL"), std::string::npos) << "a setting the user never changed was written";

  // The next start sends the stamp it has back and keeps the file the stand-in answers "not
  // modified" for; an icon whose file and stamp went is fetched again.
  fs::remove(icons / "ws_x_Disable.png");
  std::string stamps = FileContents(icons / "service_icons.ini");
  const std::size_t disabledStamp = stamps.find("x_disable=");
  ASSERT_NE(disabledStamp, std::string::npos) << stamps;
  stamps.erase(disabledStamp, stamps.find('\n', disabledStamp) + 1 - disabledStamp);
  std::ofstream(icons / "service_icons.ini", std::ios::binary | std::ios::trunc) << stamps;
  ASSERT_EQ(start(), "");
  const std::string since = std::string("\tIf-Modified-Since=") + "Fri, 01 Jan 2027 00:00:00 GMT";
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    const std::vector<std::string> lines = service.Lines();
    return CountLogged(lines, "/icons/x_enable.png" + since) == 1 && CountLogged(lines, "/icons/x_disable.png\t") == 2 &&
           !FileContents(icons / "ws_x_Disable.png").empty() &&
           FileContents(icons / "service_icons.ini").find("x_disable=") != std::string::npos;
  })) << "the next start did not send the kept stamp back or did not fetch the icon that went";
  EXPECT_EQ(FileContents(icons / "ws_x.png"), enabledIcon);
  closeWithAltF4("the second close");
}

}  // namespace
