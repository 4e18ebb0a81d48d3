#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core_library/TimedMessageBox.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

TEST(TimedMessageBoxTest, DefaultButtonComesFromTheButtonSetAndIndex) {
  struct Row {
    UINT style;
    int button;
  };
  const Row rows[] = {{MB_OK, 2},
                      {MB_OKCANCEL, 1},
                      {MB_OKCANCEL | MB_DEFBUTTON2, 2},
                      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, 5},
                      {MB_YESNOCANCEL | MB_DEFBUTTON3, 2},
                      {MB_YESNO | MB_DEFBUTTON2, 7},
                      {MB_YESNO | MB_DEFBUTTON3, 0},
                      {MB_RETRYCANCEL, 4},
                      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, 11},
                      {7, 0}};
  for (const Row& row : rows) EXPECT_EQ(row.button, TimedMessageBox::DefaultButtonId(row.style)) << row.style;
}

TEST(TimedMessageBoxTest, StyleWithoutDefaultButtonShowsNothing) {
  tw::testing::ScriptedBoxes boxes;
  EXPECT_EQ(-1, ShowTimedMessageBox(nullptr, u"text", u"caption", MB_YESNO | MB_DEFBUTTON3, 30));
  EXPECT_TRUE(boxes.shown().empty());
}

// Hands each caption the watcher writes to the test, for as long as the test runs.
class CaptionLog {
 public:
  CaptionLog() {
    SetTimedMessageBoxCaptionHookForTesting([this](HWND, const std::u16string& caption) {
      std::lock_guard<std::mutex> guard(lock_);
      watcher_ = GetCurrentThreadId();
      captions_.push_back(caption);
    });
  }
  ~CaptionLog() { SetTimedMessageBoxCaptionHookForTesting(nullptr); }
  std::vector<std::u16string> captions() const {
    std::lock_guard<std::mutex> guard(lock_);
    return captions_;
  }
  // 0 until the first caption.
  DWORD watcher() const {
    std::lock_guard<std::mutex> guard(lock_);
    return watcher_;
  }

 private:
  mutable std::mutex lock_;
  DWORD watcher_ = 0;
  std::vector<std::u16string> captions_;
};

TEST(TimedMessageBoxTest, CountsDownInTheButtonCaptionAndPressesIt) {
  tw::testing::VirtualClock clock;
  tw::testing::ScriptedBoxes boxes;
  boxes.LeaveOpen();
  tw::testing::TestWindow owner;
  CaptionLog log;
  std::atomic<bool> closed{false};
  // Moves the clock a second at a time, each time once the watcher has looked at the clock
  // after the last move and gone back to waiting.
  std::thread user([&] {
    while (tw::testing::WaitUntil([&] { return closed || clock.Sleepers(log.watcher()) >= 1; }) && !closed)
      clock.Advance(1000);
  });
  const int result = ShowTimedMessageBox(owner, u"Starting", u"Notice", MB_OKCANCEL | MB_ICONINFORMATION, 30);
  closed = true;
  user.join();
  EXPECT_EQ(IDOK, result);
  ASSERT_EQ(1u, boxes.shown().size());
  EXPECT_EQ(32516u, boxes.shown()[0].icon);
  // The caption reads "<caption>(<whole seconds left>)", a second less at each look, and gets
  // its own text back when the button is pressed.
  std::vector<std::u16string> expected;
  for (int left = 30; left >= 1; --left) expected.push_back(u"OK(" + tw::Utf8ToUtf16(std::to_string(left)) + u")");
  expected.push_back(u"OK");
  EXPECT_EQ(expected, log.captions());
}

TEST(WindowTextTest, SettingTheSameTextSendsNothing) {
  tw::testing::TestWindow owner;
  SetWindowTextString(owner, u"Title");
  EXPECT_EQ(u"Title", GetWindowTextString(owner));
  owner.ClearMessages();
  SetWindowTextString(owner, u"Title");
  EXPECT_EQ(0u, owner.Count(WM_SETTEXT));  // the text is what it was
  EXPECT_EQ(u"Title", GetWindowTextString(owner));
}

}  // namespace
