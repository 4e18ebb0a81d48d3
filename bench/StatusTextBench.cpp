// 1 000 status texts announced as components announce them ("StatusTextBarWidget.SetText"),
// each new, while the status bar line shows: the widget keeps each and asks the status bar for
// its rebuild, which a listener counts. The time per 1 000, with the rebuild requests per text
// as a counter (1 when none is lost or doubled).
#include <benchmark/benchmark.h>

#include <string>

#include "PopupTestSupport.h"
#include "StatusTextBar.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "platform/utf16.h"

namespace {

constexpr int kTexts = 1000;

// The main window's widgets as the status text asks for them: the status bar line shows.
class ShownStatusBar final : public tw::ComObject<ShownStatusBar, YzIClientWidgetFactory> {
 public:
  STDMETHODIMP GetMainWindowName(YzIString**) override { return E_FAIL; }
  STDMETHODIMP UpdateMainWindow() override { return S_OK; }
  STDMETHODIMP IsWidgetVisible(LPCWSTR) override { return S_OK; }
  STDMETHODIMP SetWidgetVisible(LPCWSTR, bool) override { return S_OK; }
  STDMETHODIMP Reserved1(LPCWSTR, LPCWSTR) override { return S_OK; }
  STDMETHODIMP Reserved2(LPCWSTR, LPCWSTR) override { return S_OK; }
  STDMETHODIMP GetWidgetAttribute(LPCWSTR, LPCWSTR, bool, YzIString**) override { return E_FAIL; }
  STDMETHODIMP SetWidgetAttribute(LPCWSTR, LPCWSTR, LPCWSTR) override { return S_OK; }
};

void BM_ThousandStatusTextsWhileTheStatusBarShows(benchmark::State& state) {
  popup_testing::MenuServices services;
  auto factory = ShownStatusBar::Make();
  services.plugins.Add("ClientWidgetFactory", static_cast<YzIClientWidgetFactory*>(factory.Get()));
  auto widget = toolbar::StatusTextBarWidget::Create();
  long long rebuilds = 0, texts = 0;
  services.Listen(u"XmlWidget.Update", [&](YzIStringDictionary*) { ++rebuilds; });
  std::vector<ComPtr<YzIStringDictionary>> parameters;
  for (int i = 0; i < kTexts; ++i) {
    auto text = popup::NewParameters();
    popup::Set(text.Get(), u"text", tw::Utf8ToUtf16("http://host" + std::to_string(i) + ".example/path"));
    parameters.push_back(std::move(text));
  }
  int round = 0;
  for (auto _ : state) {
    // A round starts on a text of its own, so that its first text is new as well.
    auto first = popup::NewParameters();
    popup::Set(first.Get(), u"text", tw::Utf8ToUtf16("round " + std::to_string(round++)));
    services.events->FireEventNow(u"StatusTextBarWidget.SetText", first.Get(), nullptr);
    for (const auto& text : parameters) services.events->FireEventNow(u"StatusTextBarWidget.SetText", text.Get(), nullptr);
    texts += kTexts + 1;
  }
  state.counters["rebuilds_per_text"] = double(rebuilds) / double(texts ? texts : 1);
}
BENCHMARK(BM_ThousandStatusTextsWhileTheStatusBarShows)->Unit(benchmark::kMillisecond);

}  // namespace
