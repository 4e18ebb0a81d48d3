// The module in a host process: loaded, it catches the process's exits and the exceptions that
// leave the threads the host starts, as its exports say. Each host is a child process.
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/kernel.h"
#include "platform/kernel/exception.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/utf16.h"

namespace {

using tw::testing::ChildProcess;

HMODULE LoadSupplement() { return LoadLibraryW(tw::Utf8ToUtf16(SUPPLEMENT_MODULE_PATH).c_str()); }

template <typename Function>
Function* Export(HMODULE module, const char* name) {
  return reinterpret_cast<Function*>(GetProcAddress(module, name));
}

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

TW_CHILD_MODE(supplement_exit) {
  HMODULE module = LoadSupplement();
  auto* ignore = module ? Export<BOOL(int)>(module, "IgnoreProcessExitAPI") : nullptr;
  if (!ignore) return 3;
  Say(ignore(1) ? "ignoring" : "not ignoring");
  ExitProcess(5);
  Say("continued");
  ignore(2);
  ExitProcess(6);
  return 4;
}

TEST(SupplementProcessHooks, ExitsReturnWhileIgnoredAndEndTheProcessOnceTheFlagIsCleared) {
  ChildProcess host = ChildProcess::InMode("supplement_exit", {}, {.readOutput = true});
  EXPECT_EQ(host.Finish(), 6);
  EXPECT_EQ(host.output(), "ignoring\ncontinued\n");
}

TW_CHILD_MODE(supplement_debug_box) {
  tw::testing::ScriptedBoxes boxes;
  HMODULE module = LoadSupplement();
  if (!module) return 3;
  Export<BOOL(int)>(module, "IgnoreProcessExitAPI")(1);
  Export<BOOL(int)>(module, "EnableMessageBoxForDebug")(1);
  ExitProcess(1);
  for (const tw::ModalBoxInfo& box : boxes.shown()) Say(tw::Utf16ToUtf8(box.caption + u"|" + box.text));
  return 0;
}

TEST(SupplementProcessHooks, WithDebugMessagesAnExitShowsItsNameFirst) {
  ChildProcess host = ChildProcess::InMode("supplement_debug_box", {}, {.readOutput = true});
  EXPECT_EQ(host.Finish(), 0);
  EXPECT_EQ(host.output(), "supplement.yx - DEBUG_MESSAGE|ExitProcess\n");
}

DWORD Throwing(LPVOID) { throw std::runtime_error("a fault in the host's thread"); }
LONG SearchOn(EXCEPTION_POINTERS* information) {
  Say("filter " + std::to_string(information->ExceptionRecord->ExceptionCode));
  return EXCEPTION_CONTINUE_SEARCH;
}

// With "search", a default filter that lets the exception travel on is set first.
TW_CHILD_MODE(supplement_thread_exception) {
  HMODULE module = LoadSupplement();
  if (!module) return 3;
  if (!arguments.empty() && arguments[0] == "search")
    Export<void*(LONG (*)(EXCEPTION_POINTERS*))>(module, "SetDefaultExceptionFilter")(&SearchOn);
  HANDLE thread = CreateThread(nullptr, 0, &Throwing, nullptr, 0, nullptr);
  if (!thread) return 4;
  WaitForSingleObject(thread, INFINITE);
  DWORD code = 99;
  GetExitCodeThread(thread, &code);
  Say("thread ended " + std::to_string(code));
  return 0;
}

TEST(SupplementProcessHooks, AnExceptionLeavingAHostsThreadEndsTheThreadUnlessTheFilterPassesItOn) {
  ChildProcess quiet = ChildProcess::InMode("supplement_thread_exception", {}, {.readOutput = true});
  EXPECT_EQ(quiet.Finish(), 0);
  EXPECT_EQ(quiet.output(), "thread ended 0\n");
  // Passed on, it reaches the process's own handling: the end of the process.
  ChildProcess passed = ChildProcess::InMode("supplement_thread_exception", {"search"},
                                             {.readOutput = true, .readErrors = true});
  EXPECT_EQ(passed.Finish(), 128 + 6);
  EXPECT_EQ(passed.output(), "filter " + std::to_string(tw::kCppExceptionCode) + "\n");
}

}  // namespace
