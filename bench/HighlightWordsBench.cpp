// Highlighting 2 000 hits of a word on a page the web area shows, against one plain UTF-16 text
// search of the same page's text: the highlight rewrites the body once and the page is laid out
// once for all of its hits, so it should cost about one search and one layout, not one layout
// per hit. Each highlight is taken away again (untimed) before the next.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchMain.h"
#include "ShownWebPage.h"
#include "TridentDocumentOps.h"
#include "platform/com.h"
#include "platform/user.h"
#include "platform/utf16.h"
#include "platform/web.h"

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 700;
constexpr int kHits = 2000;

std::string Page() {
  std::string html = "<html><head><title>Hits</title></head><body>";
  for (int i = 0; i < kHits; ++i) {
    html += "<p>Paragraph " + std::to_string(i) + " holds the word needle once among other words of a long page.</p>";
  }
  return html + "</body></html>";
}

// A control showing the page, and its document, for the benchmark's length.
struct ShownPage {
  tw::bench::ShownWebPage shown;
  IHTMLDocument2* document = nullptr;

  bool Open() {
    shown.server().AddPage("/hits.html", Page());
    if (!shown.Open("/hits.html", kWidth, kHeight)) return false;
    IDispatch* dispatch = nullptr;
    if (shown.browser()->get_Document(&dispatch) != S_OK || !dispatch) return false;
    dispatch->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document));
    dispatch->Release();
    return document != nullptr;
  }

  // The body's text, as a find over the page reads it.
  std::u16string BodyText() {
    IHTMLElement* body = nullptr;
    std::u16string text;
    if (document && document->get_body(&body) == S_OK && body) {
      BSTR inner = nullptr;
      if (body->get_innerText(&inner) == S_OK && inner) text = reinterpret_cast<const char16_t*>(inner);
      SysFreeString(inner);
      body->Release();
    }
    return text;
  }

  ~ShownPage() {
    if (document) document->Release();
  }
};

void BM_HighlightWords(benchmark::State& state) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  {
    ShownPage page;
    if (!page.Open()) {
      state.SkipWithError("no page");
    } else {
      for (auto _ : state) {
        LONG hits = 0;
        HighlightRequest request;
        request.text = u"needle";
        request.hitCount = &hits;
        HighlightWords(page.document, request);
        tw::bench::PumpMessages();
        if (hits != kHits) state.SkipWithError("not every hit was marked");
        state.PauseTiming();
        RemoveHighlights(page.document);
        tw::bench::PumpMessages();
        state.ResumeTiming();
      }
    }
  }
  CoUninitialize();
}

void BM_OneTextSearch(benchmark::State& state) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  {
    ShownPage page;
    const std::u16string text = page.Open() ? page.BodyText() : std::u16string();
    if (text.empty()) state.SkipWithError("no page");
    const std::u16string word = u"needle";
    for (auto _ : state) {
      int hits = 0;
      for (std::size_t at = text.find(word); at != std::u16string::npos; at = text.find(word, at + word.size())) ++hits;
      benchmark::DoNotOptimize(hits);
    }
  }
  CoUninitialize();
}

BENCHMARK(BM_HighlightWords)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneTextSearch)->Unit(benchmark::kMillisecond);

const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "the benchmark thread",
    .threads = 1,
    .report =
        [](const tw::bench::RatioReporter& times) {
          tw::bench::PrintTimeRatio(times, "highlight/search", "BM_HighlightWords", "BM_OneTextSearch");
        },
});

}  // namespace
