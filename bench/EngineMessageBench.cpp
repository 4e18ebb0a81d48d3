// The engine's incoming messages: 10 000 mixed messages for 200 tabs, read and queued from 3
// listener threads while the UI thread dispatches them; and 100 000 reads of one TitleChanged
// payload, against msgpack-c's own unpacker converting the same bytes, in the same run.
#include <benchmark/benchmark.h>

#include <msgpack.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "BenchMain.h"
#include "ChromiumEngine.h"
#include "core_library/testing/QueuedTaskService.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/TestServiceCore.h"
#include "engine_protocol/EnginePayloads.h"

namespace {

using namespace engine_protocol;

constexpr int kTabs = 200;
constexpr int kMessages = 10000;
constexpr int kThreads = 3;
constexpr int kDecodes = 100000;
// Seconds of the latest pass under "queue", "ours" and "msgpack-c", left by the benchmarks for the
// report. A key is missing when its benchmark has not run.
std::map<std::string, double> g_seconds;

// Each call answers with a failure code and stores nothing, so the engine gets no path from this
// service.
class EmptyDirectoryService final : public tw::UncountedComObject<YzIDirectoryService, core_library::testing::FakeServicePart> {
 public:
  STDMETHODIMP GetPath(LPCWSTR, YzIString**) override { return E_INVALIDARG; }
  STDMETHODIMP SetPath(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP RemovePath(LPCWSTR) override { return E_INVALIDARG; }
};

// The name decides which payload type the bytes are read back as, so the two must be set together.
struct Message {
  std::string name;
  std::string bytes;
};

// What a busy engine sends while pages load: titles, addresses, loading states, navigation
// entries and scroll offsets, spread over the tabs.
std::vector<Message> MixedMessages() {
  std::vector<Message> messages;
  messages.reserve(kMessages);
  for (int i = 0; i < kMessages; ++i) {
    // Tab ids run from 1 to 200 and then start again, matching the ids the browsers are bound
    // under.
    const uint32_t tab = 1 + uint32_t(i % kTabs);
    const std::u16string url = u"https://example.com/page/" + std::u16string(1, char16_t(u'a' + i % 26));
    // The 10 000 messages make 1667 titles, 1667 addresses, 3334 loading states, 1666 entries and
    // 1666 offsets. Because 6 and 200 are both even, a tab meets just three of the six cases: odd
    // ids get titles, loading starts and entries, even ids get addresses, loading ends and
    // offsets.
    switch (i % 6) {
      case 0: {
        TitleChangedPayload title;
        title.tab_id = tab;
        title.title = u"A page title of ordinary length " + url;
        messages.push_back({"TitleChanged", PackEnginePayload(title)});
        break;
      }
      case 1: {
        URLChangedPayload changed;
        changed.tab_id = tab;
        changed.url = url;
        messages.push_back({"URLChanged", PackEnginePayload(changed)});
        break;
      }
      case 2:
      case 3: {
        LoadingStateChangedPayload loading;
        loading.tab_id = tab;
        loading.is_loading = i % 6 == 2;
        loading.url = url;
        loading.title = u"Title";
        messages.push_back({"LoadingStateChanged", PackEnginePayload(loading)});
        break;
      }
      case 4: {
        NavigationEntryChangedPayload entry;
        entry.tab_id = tab;
        entry.index = i % 5;
        entry.url = url;
        entry.title = u"Title";
        messages.push_back({"NavigationEntryChanged", PackEnginePayload(entry)});
        break;
      }
      default: {
        ScrollOffsetChangedPayload scroll;
        scroll.tab_id = tab;
        // The largest i that comes here is 9995, so the offset stays below the content's 20000.
        scroll.scroll_position = {0, i};
        scroll.content_size = {1280, 20000};
        messages.push_back({"ScrollOffsetChanged", PackEnginePayload(scroll)});
        break;
      }
    }
  }
  return messages;
}

// The bytes are decoded on the calling listener thread, and the finished payload is handed to the
// router. A message that cannot be read is dropped, yet still counts in the messages/s figure,
// which uses kMessages.
template <class T>
void Queue(ChromiumEngine* engine, const Message& message) {
  auto payload = std::make_shared<T>();
  if (ReadEnginePayload(message.bytes.data(), message.bytes.size(), *payload)) engine->Router().Queue(message.name, std::move(payload));
}

// Any name not compared here is read as a scroll offset, so a new kind in MixedMessages needs its
// own branch.
void QueueMessage(ChromiumEngine* engine, const Message& message) {
  if (message.name == "TitleChanged") Queue<TitleChangedPayload>(engine, message);
  else if (message.name == "URLChanged") Queue<URLChangedPayload>(engine, message);
  else if (message.name == "LoadingStateChanged") Queue<LoadingStateChangedPayload>(engine, message);
  else if (message.name == "NavigationEntryChanged") Queue<NavigationEntryChangedPayload>(engine, message);
  else Queue<ScrollOffsetChangedPayload>(engine, message);
}

void BM_EngineMessagesQueuedAndDispatched(benchmark::State& state) {
  core_library::testing::FakePropertyService properties;
  QueuedTaskService tasks;  // the UI thread's queue
  EmptyDirectoryService directories;
  TestServiceCore core;
  core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties));
  core.Add("TaskService", static_cast<YzITaskService*>(&tasks));
  core.Add("DirectoryService", static_cast<YzIDirectoryService*>(&directories));
  ComPtr<ChromiumEngine> engine = ChromiumEngine::Create();
  std::vector<ComPtr<ChromiumBrowser>> browsers;
  for (int tab = 1; tab <= kTabs; ++tab) {
    browsers.push_back(ChromiumBrowser::Make(engine.Get()));
    // Browsers are bound before any message is queued, so each tab id in the messages already has
    // its browser.
    engine->Browsers().Bind(browsers.back().Get(), uint32_t(tab));
  }
  // Packing happens before the clock starts; reading the bytes back is part of the measured time.
  const std::vector<Message> messages = MixedMessages();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // Each listener lowers this after its last message, so zero means that nothing more will be
    // queued by them.
    std::atomic<int> running{kThreads};
    std::vector<std::thread> listeners;
    for (int t = 0; t < kThreads; ++t) {
      listeners.emplace_back([&, t] {
        // Thread t takes every third message from index t: 3334 for thread 0 and 3333 for each of
        // the others. The index t is captured by value because the loop changes it while the
        // threads start.
        for (std::size_t i = std::size_t(t); i < messages.size(); i += kThreads) QueueMessage(engine.Get(), messages[i]);
        --running;
      });
    }
    while (running > 0) tasks.RunQueued();
    // Messages may have been queued after the last pass above and before the count reached zero.
    // Passes go on until one reports no task run.
    while (tasks.RunQueued() > 0) {
    }
    // The clock covers starting the threads, but stops before they are joined.
    g_seconds["queue"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The join must come before the end of the pass: destroying a joinable std::thread ends the
    // program, and the listeners use locals by reference.
    for (auto& listener : listeners) listener.join();
  }
  state.counters["messages/s"] = kMessages / g_seconds["queue"];
  // Browsers go before the engine, and the last pass then runs tasks still queued while the
  // services are alive.
  browsers.clear();
  engine.Reset();
  tasks.RunQueued();
}
// One iteration is enough, since it already holds all 10 000 messages.
BENCHMARK(BM_EngineMessagesQueuedAndDispatched)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Both read benchmarks take their bytes from here, so they decode the same input.
std::string TitleBytes() {
  TitleChangedPayload title;
  title.tab_id = 7;
  title.title = u"Example Domain - a page title of ordinary length";
  return PackEnginePayload(title);
}

void BM_TitleChangedReads(benchmark::State& state) {
  const std::string bytes = TitleBytes();
  std::size_t characters = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kDecodes; ++i) {
      // A new payload for each read keeps the title from reusing the storage of the read before.
      TitleChangedPayload title;
      if (ReadEnginePayload(bytes.data(), bytes.size(), title)) characters += title.title.size();
    }
    g_seconds["ours"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // Using the sum keeps the compiler from dropping the reads. The title has 48 ASCII characters,
  // so 100 000 successful reads add 4 800 000 in either benchmark, in UTF-16 as in UTF-8.
  benchmark::DoNotOptimize(characters);
  state.counters["reads/s"] = kDecodes / g_seconds["ours"];
}
BENCHMARK(BM_TitleChangedReads)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// msgpack-c's unpacker and its own conversion to the payload's fields, the title left as UTF-8.
void BM_MsgpackUnpackConvert(benchmark::State& state) {
  const std::string bytes = TitleBytes();
  std::size_t characters = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kDecodes; ++i) {
      // The handle owns the unpacked objects, so it has to live until convert has copied the
      // fields into the tuple, whose order is tab id, then title.
      msgpack::object_handle handle = msgpack::unpack(bytes.data(), bytes.size());
      std::tuple<uint32_t, std::string> title;
      handle.get().convert(title);
      characters += std::get<1>(title).size();
    }
    g_seconds["msgpack-c"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  benchmark::DoNotOptimize(characters);
  state.counters["reads/s"] = kDecodes / g_seconds["msgpack-c"];
}
BENCHMARK(BM_MsgpackUnpackConvert)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "the UI thread dispatching and the listener threads queueing",
    .threads = 4,
    .report =
        [](const tw::bench::RatioReporter&) {
          // The key is looked for first because operator[] would insert a zero for a benchmark
          // that was filtered out, and the rate would divide by it.
          if (g_seconds.count("queue")) {
            std::printf("Engine messages: %d for %d tabs from %d threads queued and dispatched in %.3f s (%.0f messages/s)\n",
                        kMessages, kTabs, kThreads, g_seconds["queue"], kMessages / g_seconds["queue"]);
          }
          if (g_seconds.count("ours") && g_seconds.count("msgpack-c")) {
            // Both times are needed for the ratio, where less than 1 means the project's reader is
            // faster: 0.020 s against 0.050 s prints 0.40x.
            const double ours = g_seconds["ours"], base = g_seconds["msgpack-c"];
            std::printf("TitleChanged: %d reads in %.3f s, %.2fx msgpack-c's unpack and convert (%.3f s)\n", kDecodes, ours,
                        ours / base, base);
          }
        },
});

}  // namespace
