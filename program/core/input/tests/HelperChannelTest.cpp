// The channel to the input helpers, driven by a stand-in helper that opens the objects by the
// same rule: a line it writes runs its action after the poll, the commands it reads are the
// bindings (to both helpers) and the helper program's and the page hooks' own lines, and the
// objects are the user's alone.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "ActionTestSupport.h"
#include "InputHandler.h"
#include "PropertyService.h"
#include "platform/kernel/message_queue.h"
#include "platform/root.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ShellExecuteLog.h"

namespace {

using action_testing::RecordingActions;

// What a helper reads from one of the core's queues: every line, as it arrived.
std::vector<std::u16string> Lines(tw::NamedMessageQueue& queue) {
  std::vector<std::u16string> lines;
  char16_t buffer[513];
  std::size_t received = 0;
  while (queue.TryReceive(buffer, 1024, &received)) {
    EXPECT_EQ(received % 2, 0u);
    lines.emplace_back(buffer, received / 2);
  }
  return lines;
}

class HelperChannelTest : public ::testing::Test {
 protected:
  HelperChannelTest() {
    model.core.Add("PropertyService", ComPtr<YzIPropertyService>(properties.Get()).Detach());
    model.plugins.Add("ActionManager", static_cast<YzIActionManager*>(&actions));
    properties->SetValue2(u"client.ShortcutAction1-Ctrl + K", u"NextTab");
    properties->SetValue2(u"client.ShortcutAction2-L", u"GoBack");
    handler = ComPtr<input::InputHandler>(input::InputHandler::Make());
  }
  ~HelperChannelTest() override {
    handler.Reset();
    model.plugins.Remove("ActionManager");
  }
  std::unique_ptr<tw::NamedMessageQueue> Open(const char16_t* suffix) {
    return tw::NamedMessageQueue::Open(input::HelperChannel::BaseName(GetCurrentProcessId()) + suffix);
  }

  tw::testing::ScopedPlatformRoot root;
  action_testing::ActionModel actionsModel;
  tab_testing::TabModel& model = actionsModel.model;
  ComPtr<PropertyService> properties = PropertyService::Create();
  RecordingActions actions;
  ComPtr<input::InputHandler> handler;
};

TEST_F(HelperChannelTest, AnActionNameAHelperWritesRunsAfterThePoll) {
  auto receive = Open(u"Recv");
  ASSERT_TRUE(receive);
  const std::u16string line = u"NextTab";
  ASSERT_TRUE(receive->TrySend(line.data(), line.size() * 2));
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return !actions.ran.empty(); }));
  EXPECT_EQ(actions.ran, std::vector<std::u16string>{u"NextTab"});
}

TEST_F(HelperChannelTest, TheHelpersLearnTheChordBindingsAndEachItsOwnLines) {
  auto pages = Open(u"Send");
  auto program = Open(u"SendLL");
  ASSERT_TRUE(pages && program);
  const std::vector<std::u16string> bindings = {u"Clear", u"RegisterAction\tNextTab\tCtrl + K"};
  auto withGlobal = bindings;
  withGlobal.push_back(u"GlobalShortcut\t");
  EXPECT_EQ(Lines(*pages), bindings);
  EXPECT_EQ(Lines(*program), withGlobal);
  handler->UnRegisterAction(u"Ctrl + K", 1);
  handler->UnRegisterAction(u"L", 2);
  handler->OnActivateApp(false);
  EXPECT_EQ(Lines(*pages), (std::vector<std::u16string>{u"UnRegisterAction\tCtrl + K", u"OnInactiveApp"}));
  EXPECT_EQ(Lines(*program), std::vector<std::u16string>{u"UnRegisterAction\tCtrl + K"});
}

TEST_F(HelperChannelTest, TheHelperProgramIsStartedHiddenWithTheCoresProcessAndTheChannelsName) {
  const auto records = tw::testing::ShellExecuteLog::Records();
  const auto start = std::find_if(records.begin(), records.end(), [](const auto& r) {
    return r.file.size() >= 15 && r.file.compare(r.file.size() - 15, 15, u"tarnwick_tp.exe") == 0;
  });
  ASSERT_NE(start, records.end());
  const std::u16string pid = tw::Utf8ToUtf16(std::to_string(GetCurrentProcessId()));
  EXPECT_EQ(start->parameters, pid + u" TarnwickTP_MainProc" + pid);
  EXPECT_EQ(start->show, SW_HIDE);
}

TEST_F(HelperChannelTest, TheChannelsObjectsAreTheUsersAlone) {
  // The named objects' files, each the channel's or the test's own, in the runtime folder.
  int found = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(tw::PlatformRuntimeFolder("objects"))) {
    if (!entry.is_regular_file()) continue;
    struct stat info {};
    ASSERT_EQ(stat(entry.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u) << entry.path();
    ++found;
  }
  EXPECT_GE(found, 7);  // three queues with their locks, and the block
}

// The helpers may stop reading: a full queue and a line too long for one message lose only that
// line, and the sender goes on at once.
TEST_F(HelperChannelTest, ALineForAFullQueueOrTooLongIsDroppedAndTheOthersArrive) {
  auto pages = Open(u"Send");
  auto program = Open(u"SendLL");
  ASSERT_TRUE(pages && program);
  Lines(*pages);
  Lines(*program);
  handler->UnRegisterAction(std::u16string(600, u'K').c_str(), 1);  // 1200 bytes: more than one message holds
  for (int i = 0; i < 600; ++i) handler->OnActivateApp(false);
  handler->UnRegisterAction(u"Ctrl + K", 1);
  const std::vector<std::u16string> pageLines = Lines(*pages);
  EXPECT_EQ(pageLines, std::vector<std::u16string>(512, u"OnInactiveApp")) << "the queue's 512 places, in order";
  EXPECT_EQ(Lines(*program), std::vector<std::u16string>{u"UnRegisterAction\tCtrl + K"})
      << "the other queue is not held up";
  handler->UnRegisterAction(u"Ctrl + J", 1);
  EXPECT_EQ(Lines(*pages), std::vector<std::u16string>{u"UnRegisterAction\tCtrl + J"}) << "read again, it takes lines again";
}

}  // namespace
