// The legacy host's pre-translation chain, which sees every message the UI thread removes from
// its queue: 100 000 key messages through V2Client::PreTranslateMessage with 10 tool bars that
// take none of them, printed per message.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "BenchMain.h"
#include "base/LegacyHelpers.h"
#include "core_library/ServiceLookup.h"
#include "platform/com/object.h"
#include "host/V2Client.h"
#include "tests/FakeToolBar.h"

namespace {

constexpr int kToolBars = 10;
constexpr int kMessages = 100000;

// A service core without services: the host's lookups find nothing and go on.
class NoServices final : public tw::UncountedComObject<YzIServiceCore> {
 public:
  STDMETHODIMP GetService(LPCSTR, YzIServiceCore*, IUnknown** out) override {
    *out = nullptr;
    return E_FAIL;
  }
  STDMETHODIMP InitServices() override { return S_OK; }
  STDMETHODIMP TerminateServices() override { return S_OK; }
};

void BM_LegacyPreTranslateKeyMessages(benchmark::State& state) {
  NoServices core;
  SetStoredServiceCore(&core);
  std::vector<legacy_testing::FakeToolBar> toolBars(kToolBars);  // no windows: Tab finds no focused one
  UnknownPtr made = UnknownPtr::Adopt(CreateV2Client());
  ComPtr<YzIV2Client> client = made.As<YzIV2Client>();
  auto* host = static_cast<V2Client*>(client.Get());
  for (auto& toolBar : toolBars) {
    toolBar.record = false;
    host->AddToolBarForTesting(&toolBar, false);
  }
  std::vector<MSG> messages(kMessages);
  for (int i = 0; i < kMessages; ++i) {
    messages[std::size_t(i)].message = i % 2 ? WM_KEYUP : WM_KEYDOWN;
    messages[std::size_t(i)].wParam = i % 10 == 0 ? VK_TAB : 'A' + i % 26;
  }
  double seconds = 0;
  long long taken = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (const MSG& message : messages) taken += host->PreTranslateMessage(message);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  benchmark::DoNotOptimize(taken);
  state.counters["ns/message"] = seconds * 1e9 / kMessages;
  client.Reset();
  made.Reset();
  SetStoredServiceCore(nullptr);
}
BENCHMARK(BM_LegacyPreTranslateKeyMessages)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
