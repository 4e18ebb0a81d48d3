// A tool bar of 200 items whose labels differ in length, with auto-adjust on: each iteration
// sends it 100 size events of changing widths, and after each the bar builds its placeholder as
// the window would on the rebuild request. Every label is measured in a font made for it
// through GraphicsService (up to eleven passes per fit and one for the build); the time per
// 100 events, with the fonts made per size event as a counter.
#include <benchmark/benchmark.h>

#include <string>

#include "BasicToolBarManager.h"
#include "GraphicsService.h"
#include "PopupTestSupport.h"
#include "ToolBarFitting.h"
#include "core_library/testing/FakeMainWindow.h"
#include "platform/utf16.h"

namespace {

constexpr int kItems = 200;
constexpr int kSizeEvents = 100;

std::u16string Description() {
  std::u16string text = u"<bar>";
  for (int i = 0; i < kItems; ++i) {
    const std::u16string label(std::size_t(4 + (i * 7) % 23), u'a' + char16_t(i % 26));
    text += u"<button text='" + label + u"' text-max-size='160,16' font-id='DejaVu Sans,9,,'/>";
  }
  return text + u"</bar>";
}

struct ToolBarBench {
  ToolBarBench() {
    services.core.Add("GraphicsService", ComPtr<YzIGraphicsService>(graphics.Get()).Detach());
    main->tree = services.Parse(u"<layout><widget id='row'><widget id='Bench'/></widget></layout>");
    services.widgets->Register(u"MainWindow", static_cast<YzIWidget*>(main.Get()));
    ok = SUCCEEDED(manager->RegisterToolBar(u"Bench", services.Parse(Description().c_str()).Get()));
    bar = toolbar::FindBasicToolBar(u"Bench");
    ok = ok && bar;
    if (bar)
      bar->SetTextMeasure([this](const std::u16string& font, const std::u16string& text) {
        ++fonts;
        return toolbar::MeasureText(font, text, 0);
      });
    placeholder = services.Parse(u"<widget/>");
  }
  ~ToolBarBench() {
    bar.Reset();
    services.widgets->Unregister(u"Bench");
    services.widgets->Unregister(u"MainWindow");
  }
  void Resize(int width) {
    auto parameters = popup::NewParameters();
    popup::Set(parameters.Get(), u"id", u"Bench");
    popup::Set(parameters.Get(), u"size", tw::Utf8ToUtf16(std::to_string(width) + ",24"));
    popup::FireNow(u"BasicToolBar.OnSize", parameters.Get());
    ComPtr<YzIXmlElement> root;
    placeholder->GetRoot(root.Put());
    bar->BuildElement(root.Get(), 0);
  }

  popup_testing::MenuServices services;
  ComPtr<GraphicsService> graphics = GraphicsService::Create();
  ComPtr<core_library::testing::FakeMainWindow> main = core_library::testing::FakeMainWindow::Make();
  ComPtr<toolbar::BasicToolBarManager> manager = toolbar::BasicToolBarManager::Create();
  ComPtr<toolbar::BasicToolBar> bar;
  ComPtr<YzIXmlDocument> placeholder;
  bool ok = false;
  long long fonts = 0;
};

void BM_SizeEventsOnA200ItemBarWithAutoAdjust(benchmark::State& state) {
  ToolBarBench bench;
  if (!bench.ok) {
    state.SkipWithError("the bar did not register");
    return;
  }
  long long events = 0;
  int round = 0;
  for (auto _ : state) {
    for (int i = 0; i < kSizeEvents; ++i) bench.Resize(600 + ((round * kSizeEvents + i) % 50) * 17);
    events += kSizeEvents;
    ++round;
  }
  state.counters["items"] = kItems;
  state.counters["fonts_per_size_event"] = double(bench.fonts) / double(events ? events : 1);
}
BENCHMARK(BM_SizeEventsOnA200ItemBarWithAutoAdjust)->Unit(benchmark::kMillisecond);

}  // namespace
