// The engine host's test pieces: fakes of the services it asks for, the engine's end of a
// channel inside the test process, and a fixture that makes an engine over them.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ChromiumEngine.h"
#include "IpcToken.h"
#include "core_library/testing/QueuedTaskService.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIHiddenWindowService.h"
#include "core_library/YzITaskService.h"
#include "core_library/testing/FakeEventService.h"
#include "core_library/testing/FakeHiddenWindowService.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/NullPlugins.h"
#include "core_library/testing/TestPluginService.h"
#include "core_library/testing/TestServiceCore.h"
#include "engine_protocol/EnginePayloads.h"
#include "engine_protocol/EngineReplies.h"
#include "ipc/ipc_endpoint.h"
#include "ipc/ipc_interface.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/Wait.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace engine_testing {

using core_library::testing::FakePropertyService;
using core_library::testing::FakeServicePart;

// Waits for a task of the name, then runs everything queued.
class FakeTaskService final : public QueuedTaskService {
 public:
  bool RunWhenPosted(const std::u16string& name) {
    const bool posted = tw::testing::WaitUntil([&] {
      for (const auto& queued : QueuedNames()) if (queued == name) return true;
      return false;
    });
    if (posted) RunQueued();
    return posted;
  }
};

// The user-agent store: entries by id, each with its "user-agent" text.
class FakeUserAgents final : public tw::UncountedComObject<core_library::testing::NullUserAgentManager> {
 public:
  STDMETHODIMP GetUserAgent(LPCWSTR id, YzIStringDictionary** entry) override {
    if (!id) return E_INVALIDARG;
    if (!entry) return E_POINTER;
    auto it = agents.find(id);
    if (it == agents.end()) return E_FAIL;
    auto made = YziStringDictionary::Create();
    made->SetValue(u"name", it->first.c_str());
    made->SetValue(u"user-agent", it->second.c_str());
    *entry = made.Detach();
    return S_OK;
  }
  std::map<std::u16string, std::u16string> agents;
};

// Posted events are held: the engine's code must not wait for their delivery.
using core_library::testing::FakeEventService;

using core_library::testing::FakeDirectoryService;

using core_library::testing::FakeHiddenWindowService;

struct EndpointDeleter {
  void operator()(ipc_interface* endpoint) const { delete endpoint; }
};

// The engine's end of one channel, inside the test: it records the core's commands and sends
// the engine's messages. Listeners run on the endpoint's listener thread.
class EnginePeer {
 public:
  struct Received {
    std::string name;
    std::string bytes;
  };
  EnginePeer();
  ~EnginePeer();
  // Connects as client to the channel of the token; answers every command with true.
  bool Connect(const std::u16string& token);
  // Waits until a command of the name has come (the count-th of that name, from 1).
  bool WaitFor(const std::string& name, std::size_t count = 1);
  std::vector<Received> Commands();
  std::vector<std::string> Names();
  template <class Command>
  Command Last(const std::string& name) {
    Command command;
    for (const Received& r : Commands()) {
      if (r.name == name) {
        command = Command{};
        engine_protocol::Read(r.bytes.data(), r.bytes.size(), command);
      }
    }
    return command;
  }
  // Sends a message and waits for the core's reply; the reply's bytes, or nullopt.
  std::optional<std::string> Send(const std::string& name, const std::string& bytes);
  template <class Payload>
  std::optional<std::string> SendPayload(const std::string& name, const Payload& payload) {
    return Send(name, engine_protocol::PackEnginePayload(payload));
  }
  void Close();

 private:
  std::unique_ptr<ipc_interface, EndpointDeleter> endpoint_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Received> received_;
};

// The command names the peer listens for.
extern const char* const kCommandNames[];

// An engine over fake services, with its channel of frame 1, general, open and a peer that can
// connect to it. The start-up mutex name holds a '-' of its own, as real names may.
class EngineTest : public ::testing::Test {
 protected:
  static constexpr char16_t kMutexName[] = u"Tw-Startup";

  void SetUp() override;
  void TearDown() override;
  // Makes the engine; the plug-in folder has no engine program unless the test puts one there.
  void MakeEngine();
  std::u16string Token(int frame, bool isPrivate) const { return FormatIpcToken(kMutexName, frame, isPrivate); }
  // A new browser of default options (NewTab for frame 1, general).
  ComPtr<ChromiumBrowser> NewBrowser(IUnknown* options = nullptr);
  // Binds the browser to the engine tab and loads its first page, so that its commands leave
  // at once.
  void BindAndLoad(ChromiumBrowser* browser, uint32_t tabId);
  // Sends the message from the peer and runs the dispatch it caused.
  void Deliver(const std::string& name, const std::string& bytes);
  template <class Payload>
  void DeliverPayload(const std::string& name, const Payload& payload) {
    Deliver(name, engine_protocol::PackEnginePayload(payload));
  }

  tw::testing::ScopedTempDir folder_;
  FakePropertyService properties_;
  FakeTaskService tasks_;
  FakeEventService events_{FakeEventService::HoldPosted};
  FakeDirectoryService directories_;
  FakeHiddenWindowService hiddenWindows_;
  core_library::testing::TestPluginService plugins_;
  TestServiceCore core_;  // after the services it hands out, which outlive it
  ComPtr<ChromiumEngine> engine_;
  EnginePeer peer_;
};

// A dictionary of option values for CreateBrowser.
ComPtr<YzIDictionary> MakeOptions(const std::map<std::u16string, ComPtr<IUnknown>>& values);
ComPtr<IUnknown> TextValue(const std::u16string& text);
ComPtr<IUnknown> HistoryValue(const std::vector<std::pair<std::u16string, std::u16string>>& entries);

}  // namespace engine_testing
