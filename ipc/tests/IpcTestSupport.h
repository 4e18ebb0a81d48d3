// The channel tests' pieces: the module loaded as the core loads it, endpoints owned by the
// test, and the engine stand-in started as the peer and ended with the test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ipc/ipc_interface.h"
#include "platform/kernel.h"
#include "platform/testing/ChildProcess.h"
#include "platform/utf16.h"

namespace tw::ipc::testing {

using tw::testing::ChildProcess;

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

// The engine stand-in as the channel's peer, in one of its test modes; killed with the test.
inline ChildProcess StartEnginePeer(const std::string& channel, const std::string& mode = "serve") {
  return ChildProcess(TW_ENGINE_STANDIN_PATH, {"--ipc-token=" + channel, "--ipc-test-mode=" + mode,
                                               "--chromium-bridge-pid=" + std::to_string(GetCurrentProcessId())});
}

}  // namespace tw::ipc::testing
