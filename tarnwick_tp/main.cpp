// tarnwick_tp: the input helper the core starts once per process ("tarnwick_tp.exe PID BASE").
// Its low-level hooks see the keys and buttons that go to views of other processes inside the
// core's windows and report them to the core over the core's channel, named from BASE; it ends
// when the core's process does. Exit codes: 1 for a wrong argument count, 2 when the core's
// process or the channel cannot be opened, 0 after the core has ended.
#include <atomic>
#include <cstdlib>
#include <exception>
#include <memory>
#include <stdexcept>
#include <thread>

#include "CommandThread.h"
#include "InputHelper.h"
#include "platform/kernel.h"
#include "platform/kernel/message_queue.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

tp::InputHelper* g_helper = nullptr;  // the hooks' state, for the hook procedures

LRESULT KeyboardProc(int code, WPARAM wParam, LPARAM lParam) {
  const auto* event = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
  if (code >= 0 && event && g_helper && g_helper->OnKey(wParam, *event)) return 1;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT MouseProc(int code, WPARAM wParam, LPARAM lParam) {
  const auto* event = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
  if (code >= 0 && event && g_helper && g_helper->OnMouse(wParam, *event)) return 1;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Hook coordinates are then the screen's own pixels, where the system offers the call.
void BecomeDpiAware() {
  HMODULE user = GetModuleHandleW(u"user32.dll");
  if (!user) return;
  using Aware = BOOL (*)();
  if (auto aware = reinterpret_cast<Aware>(GetProcAddress(user, "SetProcessDPIAware"))) aware();
}

// The button word of the channel's shared block, mapped under the channel's mutex, which the
// core's other helpers take for their own opening.
std::unique_ptr<tw::NamedSharedBlock> OpenButtonWord(const std::u16string& base) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, base.c_str());
  if (!mutex) throw std::runtime_error("the channel's mutex");
  WaitForSingleObject(mutex, 5000);  // a time-out is no error
  std::unique_ptr<tw::NamedSharedBlock> share = tw::NamedSharedBlock::Open(base + u"Share", 2 * sizeof(std::uint32_t));
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  if (!share) throw std::runtime_error("the channel's shared block");
  return share;
}

int Run(DWORD coreProcess, const std::u16string& base) {
  BecomeDpiAware();
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue
  // The loop wakes at least this often to see whether the core has ended.
  SetTimer(nullptr, 0, 5, nullptr);
  HANDLE core = OpenProcess(SYNCHRONIZE, FALSE, coreProcess);
  if (!core) return 2;
  std::unique_ptr<tw::NamedSharedBlock> share;
  try {
    share = OpenButtonWord(base);
  } catch (const std::exception&) {
    CloseHandle(core);
    return 2;
  }
  auto* buttons = reinterpret_cast<std::atomic<std::uint32_t>*>(static_cast<char*>(share->Data()) + 4);
  tp::InputHelper helper(coreProcess, buttons);
  HANDLE lineQueued = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  helper.SetLineEvent(lineQueued);
  g_helper = &helper;
  std::atomic<bool> stop{false};
  std::thread commands(tp::RunCommandThread, std::ref(helper), tp::ChannelNames{base + u"SendLL", base + u"Recv"},
                       std::cref(stop), lineQueued);
  SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
  SetWindowsHookExW(WH_KEYBOARD_LL, &KeyboardProc, GetModuleHandleW(nullptr), 0);
  HHOOK mouse = SetWindowsHookExW(WH_MOUSE_LL, &MouseProc, GetModuleHandleW(nullptr), 0);
  for (;;) {
    if (GetMessageW(&message, nullptr, 0, 0) > 0) {  // a quit message does not end the loop
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (WaitForSingleObject(core, 0) == WAIT_OBJECT_0) break;
  }
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
  SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
  stop = true;
  SetEvent(lineQueued);
  commands.join();
  if (mouse) UnhookWindowsHookEx(mouse);
  g_helper = nullptr;
  CloseHandle(lineQueued);
  CloseHandle(core);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 1;
  char* end = nullptr;
  const unsigned long pid = std::strtoul(argv[1], &end, 10);
  if (!end || *end || !pid) return 2;
  return Run(static_cast<DWORD>(pid), tw::Utf8ToUtf16(argv[2]));
}
