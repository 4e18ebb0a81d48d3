// The test main every test executable shares: each test runs inside a platform root of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/testing/ChildProcess.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

class PlatformRootPerTest : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { root_ = std::make_unique<tw::testing::ScopedPlatformRoot>(); }
  void OnTestEnd(const ::testing::TestInfo&) override { root_.reset(); }

 private:
  std::unique_ptr<tw::testing::ScopedPlatformRoot> root_;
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
