// The key-chord machine, which sees every key message a thread of the process retrieves:
// 1 000 000 synthetic key-downs and key-ups through the key hook's handler, with the shipped
// number of bindings, one in ten a bound Ctrl chord, printed per message.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "BenchMain.h"
#include "InputHandler.h"
#include "core_library/ServiceLookup.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/FakeWindow.h"
#include "platform/com/object.h"

namespace {

constexpr int kMessages = 1000000;

// A service core with only WidgetService, which holds the main window: chords are looked up, and
// without the action registry none runs.
class WidgetsOnly final : public tw::UncountedComObject<YzIServiceCore> {
 public:
  STDMETHODIMP GetService(LPCSTR name, YzIServiceCore*, IUnknown** out) override {
    *out = nullptr;
    if (std::string(name).find("WidgetService") == std::string::npos) return E_FAIL;
    *out = static_cast<YzIWidgetService*>(&widgets);
    return S_OK;
  }
  STDMETHODIMP InitServices() override { return S_OK; }
  STDMETHODIMP TerminateServices() override { return S_OK; }
  core_library::testing::FakeWidgetService widgets;
};

void BM_InputHandlerKeyMessages(benchmark::State& state) {
  WidgetsOnly core;
  SetStoredServiceCore(&core);
  HWND main = CreateWindowExW(0, u"STATIC", u"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  core_library::testing::FakeWindow window(main, kYzHandleWindow);
  core.widgets.Register(u"MainWindow", static_cast<YzIWindow*>(&window));
  auto handler = ComPtr<input::InputHandler>(input::InputHandler::Make());
  for (char16_t key = u'A'; key <= u'Z'; ++key) handler->RegisterAction((u"Ctrl + Shift + " + std::u16string(1, key)).c_str(), u"X", 1);
  for (char16_t key = u'0'; key <= u'9'; ++key) handler->RegisterAction((u"Ctrl + " + std::u16string(1, key)).c_str(), u"X", 1);
  std::vector<MSG> messages(kMessages);
  for (int i = 0; i < kMessages; ++i) {
    MSG& m = messages[std::size_t(i)];
    m.hwnd = main;
    m.message = i % 2 ? WM_KEYUP : WM_KEYDOWN;
    m.wParam = i % 20 < 2 ? VK_CONTROL : static_cast<WPARAM>(i % 20 < 4 ? '0' + i % 10 : 'A' + i % 26);
    m.lParam = i % 2 ? static_cast<LPARAM>(0xC0000001u) : 1;
    m.time = DWORD(i);
  }
  double seconds = 0;
  long long swallowed = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (const MSG& message : messages) {
      bool handled = false;
      handler->OnKeyMessage(message, &handled);
      swallowed += handled;
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  benchmark::DoNotOptimize(swallowed);
  state.counters["ns/message"] = seconds * 1e9 / kMessages;
  handler.Reset();
  core.widgets.Unregister(u"MainWindow");
  DestroyWindow(main);
  SetStoredServiceCore(nullptr);
}
BENCHMARK(BM_InputHandlerKeyMessages)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
