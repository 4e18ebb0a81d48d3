// The channel tests' pieces: the module loaded as the core loads it, endpoints owned by the
// test, and the engine stand-in started as the peer and ended with the test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "ipc/ipc_interface.h"
#include "platform/kernel.h"
#include "platform/utf16.h"

namespace tw::ipc::testing {

struct EndpointDeleter {
  void operator()(ipc_interface* endpoint) const { delete endpoint; }
};
using Endpoint = std::unique_ptr<ipc_interface, EndpointDeleter>;

class IpcModule {
 public:
  IpcModule() : module_(LoadLibraryW(Utf8ToUtf16(TW_IPC_MODULE_PATH).c_str())) {
    if (module_)
      make_ = reinterpret_cast<GetIpcInterfaceFunction>(GetProcAddress(module_, "GetIpcInterface"));
  }
  ~IpcModule() {
    if (module_) FreeLibrary(module_);
  }
  IpcModule(const IpcModule&) = delete;
  IpcModule& operator=(const IpcModule&) = delete;

  bool loaded() const { return make_ != nullptr; }
  Endpoint Make() const { return Endpoint(make_ ? make_() : nullptr); }

 private:
  HMODULE module_;
  GetIpcInterfaceFunction make_ = nullptr;
};

// The reply of a request as text (to the first zero byte) and as raw bytes.
struct Reply {
  bool ok = false;
  std::string text;
  std::string bytes;
};

inline Reply Await(ipc_future_interface* future) {
  Reply reply;
  const void* data = nullptr;
  int size = 0;
  reply.ok = future && future->wait(&data, &size);
  if (reply.ok && data) {
    reply.bytes.assign(static_cast<const char*>(data), static_cast<std::size_t>(size));
    reply.text.assign(reply.bytes.c_str());
  }
  if (future) future->release();
  return reply;
}

inline Reply Call(ipc_interface* endpoint, const char* name, const std::string& payload) {
  return Await(endpoint->send(name, payload.data(), static_cast<int>(payload.size()) + 1));
}

class EnginePeer {
 public:
  explicit EnginePeer(const std::string& channel, const std::string& mode = "serve") {
    std::u16string line = u"\"" + Utf8ToUtf16(TW_ENGINE_STANDIN_PATH) + u"\" --ipc-token=" + Utf8ToUtf16(channel) +
                          u" --ipc-test-mode=" + Utf8ToUtf16(mode) +
                          u" --chromium-bridge-pid=" + Utf8ToUtf16(std::to_string(GetCurrentProcessId()));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started_ = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info_) != FALSE;
  }
  ~EnginePeer() {
    if (!started_) return;
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) Kill();
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }
  EnginePeer(const EnginePeer&) = delete;
  EnginePeer& operator=(const EnginePeer&) = delete;

  bool started() const { return started_; }
  DWORD id() const { return info_.dwProcessId; }
  void Kill() {
    TerminateProcess(info_.hProcess, 9);
    WaitForSingleObject(info_.hProcess, 20000);
  }
  // The exit code once it has ended (generous limit), STILL_ACTIVE while it runs on.
  DWORD Finish() {
    WaitForSingleObject(info_.hProcess, 20000);
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
  }

 private:
  bool started_ = false;
  PROCESS_INFORMATION info_{};
};

// Polls in real time until `done` or the (generous) limit.
inline bool Eventually(const std::function<bool()>& done, int limitMillis = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMillis);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace tw::ipc::testing
