// The messages of the engine process: the input's first byte picks one of the names the core
// listens for (in name order), the rest is its payload, handed to the core's own listener on a
// stand-in channel (channel/EngineChannelStandIn.cpp, loaded as "ipc.yx") and then dispatched on
// this thread as the UI thread would, to an engine with three bound browsers. Every message gets
// a reply, and a payload that is no msgpack at all gets the same refusal as an empty one and
// queues nothing.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "ChromiumEngine.h"
#include "FuzzSupport.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/QueuedTaskService.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/kernel.h"

namespace {

using Deliver = int (*)(const char* name, const void* bytes, int size, void* reply, int capacity);
using ListenerName = const char* (*)(int index);

struct Setup {
  Setup() {
    directories.paths[u"client.exec"] = tw::Utf8ToUtf16(std::string(ENGINE_CHANNEL_STANDIN_DIR) + "/");
    core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties));
    core.Add("TaskService", static_cast<YzITaskService*>(&tasks));
    core.Add("DirectoryService", static_cast<YzIDirectoryService*>(&directories));
    engine = ChromiumEngine::Create();
    fuzz::Check(engine.Get() != nullptr, "no engine");
    for (uint32_t tab = 1; tab <= 3; ++tab) {
      browsers.push_back(ChromiumBrowser::Make(engine.Get()));
      engine->Browsers().Bind(browsers.back().Get(), tab);
    }
    // The engine loaded the stand-in; this load only finds it again.
    HMODULE standIn = LoadLibraryW(tw::Utf8ToUtf16(std::string(ENGINE_CHANNEL_STANDIN_DIR) + "/ipc.yx").c_str());
    deliver = tw::ProcAddressAs<std::remove_pointer_t<Deliver>>(standIn, "StandInChannelDeliver");
    auto nameAt = tw::ProcAddressAs<std::remove_pointer_t<ListenerName>>(standIn, "StandInChannelListenerName");
    fuzz::Check(deliver && nameAt, "the stand-in channel is not there");
    for (int i = 0; const char* name = nameAt(i); ++i) names.push_back(name);
    fuzz::Check(!names.empty(), "the core listens for nothing");
    RunTasks();
  }
  // What the messages queued, and what that queued in turn, within a bound: a task that posts
  // itself again waits for the next input.
  void RunTasks() {
    for (int round = 0; round < 8 && tasks.RunQueued() > 0; ++round) {
    }
  }
  std::string Reply(const std::string& name, std::string_view payload) {
    std::string reply(64 * 1024, '\0');
    const int length = deliver(name.c_str(), payload.data(), int(payload.size()), reply.data(), int(reply.size()));
    fuzz::Check(length >= 0, "a message got no reply");
    reply.resize(std::size_t(length));
    return reply;
  }
  // The listener runs on a thread of its own, as on the library's listener thread, while this
  // thread runs what it hands to the UI thread: some listeners wait for their answer from there.
  void DeliverFromListenerThread(const std::string& name, std::string_view payload) {
    std::atomic<bool> done{false};
    std::thread listener([&] {
      Reply(name, payload);
      done = true;
    });
    while (!done) tasks.RunQueued();
    listener.join();
    RunTasks();
  }

  core_library::testing::FakePropertyService properties;
  QueuedTaskService tasks;  // the UI thread's queue, run by this thread
  core_library::testing::FakeDirectoryService directories;
  TestServiceCore core;
  ComPtr<ChromiumEngine> engine;
  std::vector<ComPtr<ChromiumBrowser>> browsers;
  Deliver deliver = nullptr;
  std::vector<std::string> names;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  static Setup* setup = new Setup;  // kept for the whole run, as the engine plug-in is
  if (size == 0) return 0;
  const std::string& name = setup->names[data[0] % setup->names.size()];
  const std::string_view payload = fuzz::Bytes(data + 1, size - 1);

  setup->DeliverFromListenerThread(name, payload);

  // A refused payload never reaches its handler, so this thread may take it. 0xC1 is no
  // msgpack value at all.
  const std::size_t queued = setup->tasks.QueuedNames().size();
  const std::string refused = setup->Reply(name, {});
  fuzz::Check(setup->Reply(name, "\xC1") == refused, "a payload that is no msgpack was taken");
  fuzz::Check(setup->tasks.QueuedNames().size() == queued, "a refused payload queued work");
  return 0;
}
