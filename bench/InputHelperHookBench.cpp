// The input helper's keyboard hook: each key the display reads is offered to the user's
// low-level hooks before any window gets it, so the hook's time is every key's lag. A key that
// matches none of 200 registered chords (the common case: typing), through the hook on a
// thread of its own as the helper runs it, against the same key through an empty hook; ns per
// event (a press and a release are two).
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "BenchMain.h"
#include "InputHelper.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

std::unique_ptr<tp::InputHelper> g_helper;
std::atomic<std::uint32_t> g_buttons{0};

LRESULT ChordHook(int code, WPARAM wParam, LPARAM lParam) {
  const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
  if (code >= 0 && key && g_helper->OnChordKey(wParam, key->vkCode)) return 1;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT EmptyHook(int code, WPARAM wParam, LPARAM lParam) { return CallNextHookEx(nullptr, code, wParam, lParam); }

// The hook's thread: installs it, pumps until told to end.
class HookThread {
 public:
  explicit HookThread(HOOKPROC proc) {
    thread_ = std::thread([this, proc] {
      MSG m;
      PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
      HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, proc, nullptr, 0);
      id_ = GetCurrentThreadId();
      ready_ = true;
      while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
      UnhookWindowsHookEx(hook);
    });
    while (!ready_) std::this_thread::yield();
  }
  ~HookThread() {
    PostThreadMessageW(id_, WM_QUIT, 0, 0);
    thread_.join();
  }

 private:
  std::thread thread_;
  std::atomic<bool> ready_{false};
  std::atomic<DWORD> id_{0};
};

void Keys(benchmark::State& state, HOOKPROC proc) {
  HookThread hook(proc);
  for (auto _ : state) {
    tw::InjectKey('Q', true);
    tw::InjectKey('Q', false);
  }
  state.SetItemsProcessed(state.iterations() * 2);
  state.counters["ns/event"] =
      benchmark::Counter(static_cast<double>(state.iterations() * 2), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_KeyThroughHelperHook(benchmark::State& state) { Keys(state, &ChordHook); }
void BM_KeyThroughEmptyHook(benchmark::State& state) { Keys(state, &EmptyHook); }
BENCHMARK(BM_KeyThroughHelperHook)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyThroughEmptyHook)->UseRealTime()->Unit(benchmark::kMicrosecond);

const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "the benchmark thread and the hook's thread",
    .threads = 2,
    .setUp =
        [] {
          g_helper = std::make_unique<tp::InputHelper>(0, &g_buttons);
          for (int i = 0; i < 200; ++i) {
            // Chords of every modifier set over letters, digits and function keys, none plain Q.
            static const char16_t* const kPrefixes[] = {u"Ctrl + ", u"Alt + ", u"Shift + ", u"Ctrl + Shift + "};
            const std::u16string key = i % 3 == 0 ? tw::WideFormat(u"F%d", 1 + i % 24)
                                                  : std::u16string(1, char16_t(i % 3 == 1 ? u'A' + i % 26 : u'0' + i % 10));
            g_helper->ApplyCommand(tw::WideFormat(u"RegisterAction\tAction%d\t%s%s", i, kPrefixes[i % 4], key.c_str()));
          }
          return true;
        },
    .report = [](const tw::bench::RatioReporter& times) {
      tw::bench::PrintTimeRatio(times, "helper hook / empty hook", "BM_KeyThroughHelperHook", "BM_KeyThroughEmptyHook");
    },
    .tearDown = [] { g_helper.reset(); },
});

}  // namespace
