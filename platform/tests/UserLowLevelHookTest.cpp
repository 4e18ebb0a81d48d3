// The user's low-level hooks, installed by another process: they see every key and button this
// process reads before any window does, with the key state as it was, and keep what they answer
// non-zero for; a hook whose thread does not pump lets the input pass after its time-out. And the
// window look-ups that reach the windows of the user's other processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/testing/ChildProcess.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/user.h"

namespace {

using tw::testing::ChildProcess;
using tw::testing::TestWindow;

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Prints each key ("key WPARAM VK SHIFT") and button ("button WPARAM X Y") and keeps Z and the
// right button's press from every window.
LRESULT KeyHook(int code, WPARAM wParam, LPARAM lParam) {
  const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
  if (code < 0 || !key) return CallNextHookEx(nullptr, code, wParam, lParam);
  Say("key " + std::to_string(wParam) + " " + std::to_string(key->vkCode) + " " +
      std::to_string((GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0));
  return key->vkCode == 'Z' ? 1 : CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT MouseHook(int code, WPARAM wParam, LPARAM lParam) {
  const auto* button = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
  if (code < 0 || !button) return CallNextHookEx(nullptr, code, wParam, lParam);
  Say("button " + std::to_string(wParam) + " " + std::to_string(button->pt.x) + " " + std::to_string(button->pt.y));
  return wParam == WM_RBUTTONDOWN ? 1 : CallNextHookEx(nullptr, code, wParam, lParam);
}

// With the argument "stall" the hooking thread stops pumping once its hooks are in.
TW_CHILD_MODE(low_level_hooks) {
  if (!SetWindowsHookExW(WH_KEYBOARD_LL, &KeyHook, nullptr, 0) || !SetWindowsHookExW(WH_MOUSE_LL, &MouseHook, nullptr, 0))
    return 3;
  Say("hooked");
  if (!arguments.empty() && arguments[0] == "stall") {
    char line[16];
    while (std::fgets(line, sizeof line, stdin)) {
    }
    return 0;
  }
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
  return 0;
}

std::vector<WPARAM> KeysDown(const TestWindow& window) {
  std::vector<WPARAM> keys;
  for (const auto& m : window.messages(WM_KEYDOWN)) keys.push_back(m.wParam);
  return keys;
}

TEST(UserLowLevelHook, AnotherProcessesHookSeesKeysWithTheirModifiersBeforeAnyWindowAndKeepsWhatItAnswers) {
  ChildProcess hooks = ChildProcess::InMode("low_level_hooks", {}, {.readOutput = true});
  ASSERT_EQ(hooks.ReadLine(), "hooked");
  TestWindow window;
  SetFocus(window);
  for (UINT vk : {UINT(VK_SHIFT), UINT('A')}) tw::InjectKey(vk, true);
  for (UINT vk : {UINT('A'), UINT(VK_SHIFT)}) tw::InjectKey(vk, false);
  for (bool down : {true, false}) tw::InjectKey('Z', down);
  tw::InjectKey('B', true);
  tw::testing::PumpMessages();
  EXPECT_EQ(KeysDown(window), (std::vector<WPARAM>{VK_SHIFT, 'A', 'B'}));
  // The key state is the one before each key; the left or right form of a modifier is named.
  for (const char* line : {"key 256 160 0", "key 256 65 1", "key 257 65 1", "key 257 160 1", "key 256 90 0",
                           "key 257 90 0", "key 256 66 0"})
    EXPECT_EQ(hooks.ReadLine(), line);
  hooks.Kill();
}

TEST(UserLowLevelHook, AButtonPressTheHookKeepsReachesNoWindowWhileItsReleaseDoes) {
  ChildProcess hooks = ChildProcess::InMode("low_level_hooks", {}, {.readOutput = true});
  ASSERT_EQ(hooks.ReadLine(), "hooked");
  TestWindow window({.style = WS_POPUP | WS_VISIBLE, .x = 100, .y = 50, .width = 300, .height = 200});
  tw::InjectMouse(WM_RBUTTONDOWN, POINT{150, 80}, MK_RBUTTON, 0);
  tw::InjectMouse(WM_RBUTTONUP, POINT{151, 81}, 0, 0);
  tw::InjectMouse(WM_MOUSEMOVE, POINT{152, 82}, 0, 0);
  tw::testing::PumpMessages();
  EXPECT_EQ(window.Count(WM_RBUTTONDOWN), 0u);
  EXPECT_EQ(window.Count(WM_RBUTTONUP), 1u);
  EXPECT_EQ(hooks.ReadLine(), "button 516 150 80");
  EXPECT_EQ(hooks.ReadLine(), "button 517 151 81");  // moves are not offered
  hooks.Kill();
}

TEST(UserLowLevelHook, AHookWhoseThreadDoesNotPumpLetsTheKeyPassAfterItsTimeOut) {
  ChildProcess hooks = ChildProcess::InMode("low_level_hooks", {"stall"}, {.readOutput = true, .writeInput = true});
  ASSERT_EQ(hooks.ReadLine(), "hooked");
  TestWindow window;
  SetFocus(window);
  tw::InjectKey('Z', true);
  tw::testing::PumpMessages();
  EXPECT_EQ(KeysDown(window), (std::vector<WPARAM>{'Z'}));
  hooks.CloseInput();
  EXPECT_EQ(hooks.Wait(), 0);
}

TEST(UserLowLevelHook, OnlyTheUsersHookKindsAreSystemWide) {
  HOOKPROC proc = [](int code, WPARAM w, LPARAM l) -> LRESULT { return CallNextHookEx(nullptr, code, w, l); };
  EXPECT_EQ(SetWindowsHookExW(WH_KEYBOARD_LL, proc, nullptr, GetCurrentThreadId()), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  HHOOK hook = SetWindowsHookExW(WH_MOUSE_LL, proc, nullptr, 0);
  ASSERT_NE(hook, nullptr);
  EXPECT_TRUE(UnhookWindowsHookEx(hook));
}

// The other process's window as this one's look-ups find it.
struct Peer {
  ChildProcess process{tw::testing::TestProgramFolder() + "/WindowPeer", {"child"},
                       {.readOutput = true, .writeInput = true}};
  HWND window = nullptr;
  Peer() {
    if (auto line = process.ReadLine()) window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoul(*line)));
  }
};

TEST(UserCrossProcessLookups, WindowsOfAnotherProcessAreFoundByPointEnumerationAncestryAndThreadState) {
  Peer peer;
  ASSERT_NE(peer.window, nullptr);
  TestWindow own({.style = WS_POPUP | WS_VISIBLE, .x = 0, .y = 0, .width = 100, .height = 100});
  EXPECT_EQ(WindowFromPoint(POINT{10, 10}), own.hwnd());  // ours first
  EXPECT_EQ(WindowFromPoint(POINT{510, 520}), peer.window);
  EXPECT_EQ(WindowFromPoint(POINT{2000, 2000}), nullptr);

  std::vector<HWND> all;
  EnumWindows([](HWND h, LPARAM list) -> BOOL {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(h);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&all));
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.front(), own.hwnd());
  EXPECT_NE(std::find(all.begin(), all.end(), peer.window), all.end());
  EXPECT_EQ(GetAncestor(peer.window, GA_ROOTOWNER), peer.window);

  DWORD process = 0;
  const DWORD thread = GetWindowThreadProcessId(peer.window, &process);
  ASSERT_NE(thread, 0u);
  SetFocus(peer.window);  // carried to the peer, where its window takes its thread's focus
  GUITHREADINFO info{sizeof info};
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return GetGUIThreadInfo(thread, &info) && info.hwndFocus == peer.window; }));
  EXPECT_EQ(info.hwndCapture, nullptr);
  GUITHREADINFO wrongSize{sizeof wrongSize - 1};
  EXPECT_FALSE(GetGUIThreadInfo(thread, &wrongSize));
  GUITHREADINFO none{sizeof none};
  EXPECT_FALSE(GetGUIThreadInfo(0x7FFFFFF0u, &none));
  peer.process.CloseInput();
  EXPECT_EQ(peer.process.Wait(), 0);
}

}  // namespace
