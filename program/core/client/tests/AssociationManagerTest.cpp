// The default-browser question put to the setting helper beside the program: its start, its
// time limit on the virtual clock, and an answer left over from before the call.
#include <atomic>
#include <thread>

#include "AssociationManager.h"
#include "ClientTestSupport.h"
#include "core_library/YzIAssociationManager.h"
#include "platform/kernel/object.h"
#include "platform/kernel/thread.h"
#include "platform/root.h"
#include "platform/testing/VirtualClock.h"

namespace {

using namespace client_testing;

class AssociationManagerTest : public ClientStartTest {
 protected:
  // A helper that starts and never answers.
  void InstallSilentHelper() {
    const fs::path folder = fs::path(temp_.path()) / "install";
    fs::create_directories(folder);
    const fs::path helper = folder / "OmbrixSettingHelper.exe";
    std::ofstream(helper) << "#!/bin/sh\nexit 0\n";
    fs::permissions(helper, fs::perms::owner_all);
  }

  // IsDefaultBrowser on this thread while the clock runs out its wait from another.
  HRESULT AskRunningOutTheClock(bool* answer) {
    tw::testing::VirtualClock clock;
    const DWORD caller = GetCurrentThreadId();
    std::atomic<bool> answered = false;
    std::thread mover([&] {
      // A call that does not wait (it read an answer at once) has nothing to run out.
      while (!answered && clock.Sleepers(caller) == 0) clock.WaitForSleepers(1);
      if (!answered) clock.Advance(client::kDefaultBrowserAnswerMs);
    });
    const HRESULT hr = manager_->IsDefaultBrowser(answer);
    answered = true;
    mover.join();
    return hr;
  }

  ComPtr<YzIAssociationManager> manager_ = Plugin<YzIAssociationManager>("AssociationManager");
};

TEST_F(AssociationManagerTest, TheSettingHelperAnswersWhetherTheProgramIsTheDefaultBrowser) {
  ASSERT_TRUE(manager_);
  // The build's stand-in lies beside the program.
  ASSERT_EQ(directories_->SetPath(u"client.exec", Wide(std::string(CLIENT_BIN_DIR) + "/").c_str()), S_OK);
  const fs::path state = fs::path(tw::PlatformFolder("OmbrixSettingHelper")) / "default-browser";
  fs::create_directories(state.parent_path());
  for (const auto& [defaultBrowser, expected] : {std::pair{"Tarnwick5", true}, std::pair{"OtherBrowser", false}}) {
    std::ofstream(state) << defaultBrowser;
    bool answer = !expected;
    EXPECT_EQ(manager_->IsDefaultBrowser(&answer), S_OK) << defaultBrowser;
    EXPECT_EQ(answer, expected) << defaultBrowser;
  }
}

TEST_F(AssociationManagerTest, AMissingHelperGivesNoAnswer) {
  ASSERT_TRUE(manager_);
  bool answer = true;
  EXPECT_EQ(manager_->IsDefaultBrowser(&answer), E_FAIL);
  EXPECT_TRUE(answer);
}

TEST_F(AssociationManagerTest, AHelperThatNeverAnswersRunsOutAfterTwentySeconds) {
  ASSERT_TRUE(manager_);
  InstallSilentHelper();
  bool answer = true;
  EXPECT_EQ(AskRunningOutTheClock(&answer), E_FAIL);
  EXPECT_TRUE(answer);  // the caller's flag stays
}

TEST_F(AssociationManagerTest, AnAnswerLeftSignalledBeforeTheCallIsNotRead) {
  ASSERT_TRUE(manager_);
  InstallSilentHelper();
  // What a helper of an earlier call that timed out leaves behind.
  HANDLE result = CreateEventW(nullptr, TRUE, TRUE, u"Result.IsDefaultBrowser.Ombrix");
  HANDLE notify = CreateEventW(nullptr, TRUE, TRUE, u"Notify.IsDefaultBrowser.Ombrix");
  ASSERT_TRUE(result && notify);
  bool answer = false;
  EXPECT_EQ(AskRunningOutTheClock(&answer), E_FAIL);
  EXPECT_FALSE(answer);
  CloseHandle(result);
  CloseHandle(notify);
}

}  // namespace
