// The test main every test executable shares: each test runs inside a platform root of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/testing/ChildProcess.h"
#include "platform/testing/ScopedEnvironment.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

// Each test also gets a home folder of its own inside its root, with the desktop's folders
// under it: what the program writes into the user's desktop (an autostart entry for the Startup
// folder, a browser's registration) and what it reads from there (other browsers' profiles,
// the default applications) stay the test's, and its child processes inherit them. Tests that
// wrote into the desktop of whoever ran them left autostart entries of test programs behind.
class DesktopHome {
 public:
  explicit DesktopHome(const std::string& root)
      : home_("HOME", root + "/home"),
        config_("XDG_CONFIG_HOME", root + "/home/.config"),
        data_("XDG_DATA_HOME", root + "/home/.local/share") {
    std::error_code ignored;
    std::filesystem::create_directories(root + "/home/.config", ignored);
    std::filesystem::create_directories(root + "/home/.local/share", ignored);
  }

 private:
  tw::testing::ScopedEnvironment home_, config_, data_;
};

class PlatformRootPerTest : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    root_ = std::make_unique<tw::testing::ScopedPlatformRoot>();
    home_ = std::make_unique<DesktopHome>(root_->path());
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    home_.reset();
    root_.reset();
  }

 private:
  std::unique_ptr<tw::testing::ScopedPlatformRoot> root_;
  std::unique_ptr<DesktopHome> home_;
};

// The UI language follows the locale, and the tests read the system's own texts in Japanese
// unless they choose another. So the test binary sets that locale itself, as CTest does, and a
// binary run by hand from any shell answers as it does under CTest. A child mode keeps what the
// test that started it passed on.
void UseTheTestsLocale() {
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_MESSAGES");
  ::setenv("LANG", "ja_JP.UTF-8", 1);
}

}  // namespace

int main(int argc, char** argv) {
  // Tests own their windows: none appears on the desktop of whoever runs them. A display test
  // gives its child an X server of its own (XvfbServer).
  setenv("TARNWICK_HEADLESS", "1", 0);
  // Started by a test as its other process: run that mode alone, in the root the test passed on.
  if (std::optional<int> status = tw::testing::RunChildMode(argc, argv)) return *status;
  UseTheTestsLocale();
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new PlatformRootPerTest);
  return RUN_ALL_TESTS();
}
