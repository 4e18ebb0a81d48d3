// The real tarnwick on an X server, signed in to the account service stand-in over HTTPS: when
// the user closes it with Alt+F4 it merges its bookmarks with the account (lock, check, get,
// post, unlock) and keeps both sides' bookmarks in its files; with the service gone it still
// ends promptly and keeps the account.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AccountServiceProcess.h"
#include "XvfbBrowser.h"
#include "platform/crypt.h"

namespace {

namespace fs = std::filesystem;

using host_testing::XvfbBrowser;

constexpr char kUser[] = "tarnwick_user";
constexpr char kPassword[] = "secret-pass";
// The profile's own bookmark, which the account lacks; the account's document
// (data/account_document.json) holds "https://account.example/" in the unclassified folder.
constexpr char kProfileStore[] = R"({"Items":{"{D0000000-0000-0000-0000-000000000001}":{"type":"item","name":"kept","uri":"https://kept.example/"}},
  "TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[{"{00000000-0000-0000-1000-000000000004}":["{D0000000-0000-0000-0000-000000000001}"]}]}})";
// The most the closing program may spend on its sync with a service that does not answer, and
// a margin for a loaded machine.
constexpr std::chrono::seconds kCloseBound{15 + 15};
constexpr std::uint32_t kPageColour = 0x3366CC;

void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The password as the program keeps it: protected for this user (the program runs on the same
// platform root), in Base64 on one line.
std::string ProtectedPassword() {
  std::string bytes = kPassword;
  DATA_BLOB input{DWORD(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
  DATA_BLOB output{};
  if (!CryptProtectData(&input, u"", nullptr, nullptr, nullptr, 0, &output)) return {};
  DWORD size = 0;
  const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
  CryptBinaryToStringW(output.pbData, output.cbData, flags, nullptr, &size);
  std::u16string text(size, u'\0');
  CryptBinaryToStringW(output.pbData, output.cbData, flags, text.data(), &size);
  LocalFree(output.pbData);
  text.resize(size);
  return std::string(text.begin(), text.end());
}

// The account service stand-in with the test's account.
class AccountService : public host_testing::AccountServiceProcess {
 public:
  explicit AccountService(const fs::path& folder) : AccountServiceProcess(folder, kUser, kPassword) {}
  AccountService(const fs::path& folder, const fs::path& document)
      : AccountServiceProcess(folder, kUser, kPassword, document) {}
};

class AccountSyncOnXvfb : public ::testing::Test {
 protected:
  // A profile signed in to the account with sync on, holding its own bookmark.
  void InstallSignedIn(const AccountService& service) {
    ASSERT_TRUE(browser.server().ok());
    const std::string password = ProtectedPassword();
    ASSERT_FALSE(password.empty());
    ASSERT_EQ(browser.Install("[BookmarkV3]\r\nPass3UserName=\"" + std::string(kUser) + "\"\r\nPass3Pass=\"" + password +
                              "\"\r\n[OmbrixPass]\r\nUseOmbrixBookmark=\"true\"\r\n"),
              "");
    client = browser.UserSettings().parent_path() / "client";
    Write(client / "favorite3.json", kProfileStore);
    // The program inherits them: it trusts the stand-in's certificate and reaches it for the
    // account service.
    setenv("TARNWICK_TEST_TRUST_ANCHOR", service.Certificate().c_str(), 1);
    setenv("TARNWICK_TEST_ACCOUNT_SERVICE", service.HostPort().c_str(), 1);
  }
  // Starts the program on a page and waits until the page shows, as a user would before closing.
  void StartOnAPage() {
    ASSERT_TRUE(browser.pagesOk());
    browser.pages().AddPage("/account", host_testing::ColouredPage("Account", kPageColour));
    ASSERT_EQ(browser.Start({browser.pages().Url("/account")}), "");
    const std::optional<RECT> page = browser.PageArea();
    ASSERT_TRUE(page);
    const std::optional<double> shown = browser.WaitForColour(*page, kPageColour, 0.5);
    ASSERT_TRUE(shown && *shown >= 0.5) << (shown ? *shown : -1.0);
  }
  // Closes the program as a user does, with Alt+F4 on its main window; how long it took.
  std::chrono::milliseconds CloseWithAltF4() {
    EXPECT_TRUE(browser.FocusMainWindow());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(browser.Keys({"alt+F4"}));
    EXPECT_EQ(browser.WaitForEnd(kCloseBound), 0) << browser.errors();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  }

  void TearDown() override {
    unsetenv("TARNWICK_TEST_TRUST_ANCHOR");
    unsetenv("TARNWICK_TEST_ACCOUNT_SERVICE");
  }

  XvfbBrowser browser;
  fs::path client;
};

TEST_F(AccountSyncOnXvfb, ClosingTheProgramMergesItsBookmarksWithTheAccount) {
  AccountService service(browser.folder() / "service");
  ASSERT_TRUE(service.ok());
  ::chmod(service.Certificate().c_str(), 0644);
  InstallSignedIn(service);
  StartOnAPage();
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS"))
    browser.SaveScreenshot(fs::path(shots) / "account-sync-signed-in.png");
  CloseWithAltF4();
  EXPECT_EQ(service.Paths(), (std::vector<std::string>{"lock/", "check/", "get/", "post/", "unlock/"}));
  for (const char* file : {"favorite3.json", "favorite3_base.json"}) {
    const std::string text = host_testing::FileContents(client / file);
    EXPECT_NE(text.find("kept.example"), std::string::npos) << file << ": " << text;
    EXPECT_NE(text.find("account.example"), std::string::npos) << file << ": " << text;
  }
}

TEST_F(AccountSyncOnXvfb, WithTheServiceGoneTheProgramStillClosesAndKeepsTheAccount) {
  AccountService service(browser.folder() / "service");
  ASSERT_TRUE(service.ok());
  ::chmod(service.Certificate().c_str(), 0644);
  InstallSignedIn(service);
  service.Stop();
  StartOnAPage();
  EXPECT_LT(CloseWithAltF4(), kCloseBound);
  const std::string settings = host_testing::FileContents(browser.UserSettings());
  EXPECT_NE(settings.find(std::string("Pass3UserName=\"") + kUser + "\""), std::string::npos) << settings;
  EXPECT_NE(settings.find("Pass3Pass=\""), std::string::npos);
  EXPECT_EQ(settings.find("Pass3Pass=\"\""), std::string::npos) << "the password stays";
  EXPECT_NE(host_testing::FileContents(client / "favorite3.json").find("kept.example"), std::string::npos);
}

// An account document whose tree names the bookmark bar but whose items lack it is not a
// bookmark document: merging it would drop every bookmark under the bar, so the close that syncs
// stores nothing of it, posts nothing back and gives the lock back.
TEST_F(AccountSyncOnXvfb, AnAccountDocumentWithoutItsBookmarkBarIsRefusedAndTheProfilesBookmarksStay) {
  AccountService service(browser.folder() / "service",
                         fs::path(ACCOUNT_DOCUMENT_PATH).parent_path() / "account_document_without_bar.json");
  ASSERT_TRUE(service.ok());
  ::chmod(service.Certificate().c_str(), 0644);
  InstallSignedIn(service);
  StartOnAPage();
  CloseWithAltF4();
  const std::vector<std::string> paths = service.Paths();
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "post/"), 0) << "the refused document was merged and posted";
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(paths.back(), "unlock/") << "the lock was not given back";
  const std::string text = host_testing::FileContents(client / "favorite3.json");
  EXPECT_NE(text.find("kept.example"), std::string::npos) << text;
  EXPECT_EQ(text.find("account.example"), std::string::npos) << "the refused document was stored: " << text;
}

}  // namespace
