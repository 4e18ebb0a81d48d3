// Starts the kernel tests' peer program (helpers/KernelPeer.cpp) with CreateProcessW and ends it
// with the test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/kernel.h"
#include "platform/utf16.h"

namespace tw::testing {

inline std::u16string KernelPeerPath() {
  char exe[4096];
  const ssize_t len = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string path(exe, len > 0 ? static_cast<std::size_t>(len) : 0);
  return Utf8ToUtf16(path.substr(0, path.rfind('/')) + "/tarnwick_kernel_peer");
}

class KernelPeer {
 public:
  // `arguments` is the rest of a Windows command line after the program.
  explicit KernelPeer(const std::u16string& arguments, DWORD creationFlags = 0, STARTUPINFOW* startup = nullptr) {
    std::u16string line = u"\"" + KernelPeerPath() + u"\" " + arguments;
    STARTUPINFOW defaults{};
    defaults.cb = sizeof defaults;
    started_ = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, creationFlags, nullptr, nullptr,
                              startup ? startup : &defaults, &info_) != FALSE;
  }
  ~KernelPeer() {
    if (!started_) return;
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
      TerminateProcess(info_.hProcess, 1);
      WaitForSingleObject(info_.hProcess, 10000);
    }
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }
  KernelPeer(const KernelPeer&) = delete;
  KernelPeer& operator=(const KernelPeer&) = delete;

  bool started() const { return started_; }
  HANDLE process() const { return info_.hProcess; }
  DWORD id() const { return info_.dwProcessId; }

  // Waits (generously) for the peer to end and answers its exit code; STILL_ACTIVE if it runs on.
  DWORD Finish(DWORD timeoutMillis = 20000) {
    WaitForSingleObject(info_.hProcess, timeoutMillis);
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
  }
  void Kill() {
    TerminateProcess(info_.hProcess, 9);
    WaitForSingleObject(info_.hProcess, 10000);
  }

 private:
  bool started_ = false;
  PROCESS_INFORMATION info_{};
};

}  // namespace tw::testing
