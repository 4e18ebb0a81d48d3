// The layout pass of a tab-bar-like widget document of 2 000 elements at 1920x80: the time of a
// whole pass and per element, and how many resolved reads and class-style reads a pass makes,
// once with the element caches warm (the steady state of a window that lays out again) and
// once right after the document was parsed.
#include <benchmark/benchmark.h>

#include <string>

#include "AttributeTable.h"
#include "StyleTable.h"
#include "WidgetLayoutPass.h"
#include "XmlDocument.h"
#include "XmlElement.h"
#include "core_library/RefHolder.h"
#include "platform/utf16.h"

namespace {

constexpr int kWidth = 1920, kHeight = 80;
constexpr int kGroups = 222;  // a root, one spacer and 222 groups of 9: 2 000 elements

// Called for its effect: the first call registers the classes and installs the table for style
// lookups, later calls do nothing more. The table is never deleted, so the installed pointer stays
// valid until exit.
StyleTable& Styles() {
  static StyleTable* styles = [] {
    auto* table = new StyleTable;
    table->Register(u"tab", {{u"padding-rect", u"4,2,4,2"}, {u"margin-rect", u"1,0,1,0"},
                             {u"weight", u"1,1"}, {u"max-size", u"240,100000"},
                             {u"box-align", u"center"}});
    table->Register(u"tab:hover", {{u"src-rect", u"0,32,32,64"}});
    table->Register(u"tab-icon", {{u"size", u"16,16"}, {u"margin-rect", u"0,0,4,0"}});
    table->Register(u"tab-label", {{u"weight", u"1,0"}, {u"text-layout", u"fix"},
                                   {u"font-id", u"Sans,9.00,0xFF000000,"}});
    table->Register(u"tab-button", {{u"size", u"16,16"}, {u"src-rect", u"0,0,16,16"}});
    table->Register(u"tab-button:hover", {{u"src-rect", u"16,0,32,16"}});
    SetStyleLookup(table);
    return table;
  }();
  return *styles;
}

std::u16string DocumentText() {
  std::u16string text = u"<bar box-orient='horizontal' weight='1,1' padding-rect='2,2,2,2'>"
                        u"<spacer size='8,-1'/>";
  // Each round adds nine elements: the tab, its favicon, label, pin, mute, group and close, and
  // the group's top and bottom. Changing this markup changes the total that kGroups is chosen for.
  // The pin is visible in every fourth tab, 56 of the 222.
  for (int i = 0; i < kGroups; ++i) {
    text += tw::WideFormat(
        u"<tab class='tab' id='tab%d' use-variable='true' name='Page %d' box-orient='horizontal'>"
        u"<favicon class='tab-icon' method='drawimage' src-id='skin://favicon.png'/>"
        u"<label class='tab-label' method='drawstring' text_ow='{$name}'/>"
        u"<pin class='tab-button' visible='%s'/>"
        u"<mute class='tab-button'/>"
        u"<group method='group' box-orient='vertical'><top size='4,4'/><bottom size='4,4'/></group>"
        u"<close class='tab-button' id_ow='close-{$id}' onSize='Tab.CloseResized'/>"
        u"</tab>",
        i, i, i % 4 == 0 ? u"true" : u"false");
  }
  text += u"</bar>";
  return text;
}

// Counts the element itself and everything below it by recursion; e must not be null.
size_t CountElements(XmlElement* e) {
  size_t n = 1;
  for (XmlElement* c : e->Children()) n += CountElements(c);
  return n;
}

WidgetLayoutServices& Services() {
  static WidgetLayoutServices services = [] {
    WidgetLayoutServices s;
    // A fixed advance per character stands in for the font measuring of the renderer.
    s.measureText = [](const std::u16string&, const std::u16string& text, bool, SIZE& size) {
      // Width depends only on the number of UTF-16 units: "Page 12" has 7, giving 49 by 15.
      // Results therefore do not vary with installed fonts.
      size = SIZE{static_cast<LONG>(text.size()) * 7, 15};
      return true;
    };
    // Does nothing, so a size handler named in the document adds no work of its own to the pass.
    s.fireOnSize = [](const std::u16string&, const std::u16string&, int, int) {};
    return s;
  }();
  return services;
}

// Expects reads and styleReads as totals over the whole timed loop; kAvgIterations divides them by
// the iteration count. per_element is an inverted rate, so it comes out as time per element: a
// pass of 2 ms over 2,000 elements shows as 1 microsecond.
void Report(benchmark::State& state, size_t elements, uint64_t reads, uint64_t styleReads) {
  state.counters["elements"] = static_cast<double>(elements);
  state.counters["per_element"] = benchmark::Counter(
      static_cast<double>(elements), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["reads_per_pass"] = benchmark::Counter(static_cast<double>(reads), benchmark::Counter::kAvgIterations);
  state.counters["style_reads_per_pass"] =
      benchmark::Counter(static_cast<double>(styleReads), benchmark::Counter::kAvgIterations);
}

// Lays out one parsed document again and again at the same size, so what the first pass cached
// stays in use.
void BM_LayoutPassWarm(benchmark::State& state) {
  Styles();
  const std::u16string text = DocumentText();
  auto doc = ComPtr<XmlDocument>::Adopt(new XmlDocument);
  doc->Parse(text.c_str(), -1);
  WidgetLayoutPass pass(Services(), 96);
  pass.Run(*doc->Root(), kWidth, kHeight);  // the first pass fills the caches
  // The counters belong to the class and keep rising, so the starting values are taken after the
  // first pass and subtracted at the end. Taken earlier, they would include the reads that fill
  // the caches.
  const uint64_t reads = XmlElement::ResolvedReadCount(), styleReads = XmlElement::StyleReadCount();
  for (auto _ : state) pass.Run(*doc->Root(), kWidth, kHeight);
  Report(state, CountElements(doc->Root()), XmlElement::ResolvedReadCount() - reads,
         XmlElement::StyleReadCount() - styleReads);
}
BENCHMARK(BM_LayoutPassWarm)->Unit(benchmark::kMicrosecond);

// Parses again before each pass, so that the pass meets fresh elements. Compared with the warm
// benchmark, the difference is the price of the first layout.
void BM_LayoutPassAfterParse(benchmark::State& state) {
  Styles();
  const std::u16string text = DocumentText();
  auto doc = ComPtr<XmlDocument>::Adopt(new XmlDocument);
  WidgetLayoutPass pass(Services(), 96);
  uint64_t reads = 0, styleReads = 0;
  for (auto _ : state) {
    // The parse has to happen in each iteration but is not what is measured, so the clock stops
    // around it.
    state.PauseTiming();
    doc->Parse(text.c_str(), -1);
    // Read after the parse, so that only reads made by the pass are added to the totals.
    const uint64_t r0 = XmlElement::ResolvedReadCount(), s0 = XmlElement::StyleReadCount();
    state.ResumeTiming();
    pass.Run(*doc->Root(), kWidth, kHeight);
    state.PauseTiming();
    reads += XmlElement::ResolvedReadCount() - r0;
    styleReads += XmlElement::StyleReadCount() - s0;
    state.ResumeTiming();
  }
  Report(state, CountElements(doc->Root()), reads, styleReads);
}
BENCHMARK(BM_LayoutPassAfterParse)->Unit(benchmark::kMicrosecond);

// The parse alone, repeated into one document object: the part BM_LayoutPassAfterParse keeps off
// the clock.
void BM_ParseDocument(benchmark::State& state) {
  const std::u16string text = DocumentText();
  auto doc = ComPtr<XmlDocument>::Adopt(new XmlDocument);
  for (auto _ : state) doc->Parse(text.c_str(), -1);
  // Counted after the loop, on the tree of the last parse, so the walk is not timed.
  state.counters["elements"] = static_cast<double>(CountElements(doc->Root()));
}
BENCHMARK(BM_ParseDocument)->Unit(benchmark::kMicrosecond);

}  // namespace
