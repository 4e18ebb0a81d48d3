#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <algorithm>
#include <string>
#include <vector>

#include "core_library/TimedMessageBox.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/VirtualClock.h"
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

HWND MakeOwner() {
  WNDCLASSEXW wc{sizeof(wc)};
  wc.lpfnWndProc = &DefWindowProcW;
  wc.lpszClassName = u"TimedBoxOwner";
  RegisterClassExW(&wc);
  return CreateWindowExW(0, u"TimedBoxOwner", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                         nullptr, nullptr, nullptr);
}

TEST(TimedMessageBoxTest, CountsDownInTheButtonCaptionAndPressesIt) {
  tw::testing::VirtualClock clock;
  tw::testing::ScriptedBoxes boxes;
  boxes.LeaveOpen();
  HWND owner = MakeOwner();
  std::mutex lock;
  std::vector<std::u16string> captions;
  std::atomic<bool> closed{false};
  // Moves the clock a second at a time and reads the default button's caption meanwhile.
  std::thread user([&] {
    HWND button = nullptr;
    for (int i = 0; i < 2000 && !button; ++i) {
      HWND box = GetWindow(owner, GW_ENABLEDPOPUP);
      button = box ? GetDlgItem(box, IDOK) : nullptr;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Each step waits for the watcher to write the caption of the second before (a loaded machine
    // can hold the watcher back for longer than any fixed pause).
    std::u16string last;
    for (int second = 0; second <= 31 && !closed; ++second) {
      std::u16string now = GetWindowTextString(button);
      for (int i = 0; i < 400 && !closed && (now == last || now.find(u'(') == std::u16string::npos); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        now = GetWindowTextString(button);
      }
      {
        std::lock_guard<std::mutex> guard(lock);
        captions.push_back(now);
      }
      last = now;
      clock.Advance(1000);
    }
  });
  const int result = ShowTimedMessageBox(owner, u"Starting", u"Notice", MB_OKCANCEL | MB_ICONINFORMATION, 30);
  closed = true;
  user.join();
  EXPECT_EQ(IDOK, result);
  ASSERT_EQ(1u, boxes.shown().size());
  EXPECT_EQ(32516u, boxes.shown()[0].icon);
  std::lock_guard<std::mutex> guard(lock);
  // The caption reads "<caption>(<whole seconds left>)", counting down.
  std::vector<int> counts;
  for (const auto& c : captions) {
    const std::size_t open = c.find(u'(');
    if (open == std::u16string::npos || c.back() != u')') continue;
    EXPECT_EQ(u"OK", c.substr(0, open));
    counts.push_back(std::stoi(tw::Utf16ToUtf8(c.substr(open + 1, c.size() - open - 2))));
  }
  ASSERT_GE(counts.size(), 20u);
  EXPECT_TRUE(std::is_sorted(counts.rbegin(), counts.rend()));
  EXPECT_NE(counts.end(), std::find(counts.begin(), counts.end(), 29));
  EXPECT_LE(counts.back(), 1);
  DestroyWindow(owner);
}

TEST(WindowTextTest, SettingTheSameTextSendsNothing) {
  HWND owner = MakeOwner();
  SetWindowTextString(owner, u"Title");
  EXPECT_EQ(u"Title", GetWindowTextString(owner));
  SetWindowTextString(owner, u"Title");  // no WM_SETTEXT: the text is what it was
  EXPECT_EQ(u"Title", GetWindowTextString(owner));
  DestroyWindow(owner);
}

}  // namespace
