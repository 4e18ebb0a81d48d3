// The site-updates worker's reading of what sites send: a 2 MB feed dense with numeric
// references and a 10 000-item feed read by the feed parser, each against the DOM document's
// load of the same text alone; and the picture candidates of a 5 000-element page against the
// load of the page's window-less document alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "BenchMain.h"
#include "helper/FeedData.h"
#include "helper/SiteUpdatesTasks.h"
#include "helper/XmlTree.h"
#include "platform/utf16.h"
#include "platform/web_windowless.h"

namespace {

// Three texts are built once in the set-up and kept in one shared object, which the benchmarks
// only read. Each of the three readings is paired with a floor that makes the bare document load
// of the same text, and the report sets one time against the other. The two of a pair must go on
// using the same text, or their ratio says nothing of the reading's own cost.
constexpr int kFeedItems = 10000;
constexpr std::size_t kDenseBytes = 2 * 1024 * 1024;
constexpr int kPageElements = 5000;

struct Data {
  std::u16string denseFeed, bigFeed;
  std::string page;
};
// Filled by the set-up and emptied by the tear-down. The benchmarks dereference it without a
// check, so none may run outside those two.
std::unique_ptr<Data> data;

std::string Item(int i, const std::string& title) {
  return "<item><title>" + title + "</title><link>http://news.test/" + std::to_string(i) +
         "</link><pubDate>Mon, 02 Jan 2006 15:04:05 +0900</pubDate></item>";
}

// The title is 40 references, from &#12354; to &#12393;, of 8 characters each. CDATA keeps the
// document load from resolving them, so they reach the feed parser as plain text. With some 440
// bytes an item the loop ends after about 4 700 items, past the limit by less than one item.
std::u16string DenseFeed() {
  std::string items;
  std::string title;
  for (int c = 0; c < 40; ++c) title += "&#" + std::to_string(0x3042 + c) + ";";
  title = "<![CDATA[" + title + "]]>";
  for (int i = 0; items.size() < kDenseBytes; ++i) items += Item(i, title);
  return tw::Utf8ToUtf16("<rss version=\"2.0\"><channel><link>http://news.test/</link>" + items + "</channel></rss>");
}

std::u16string BigFeed() {
  std::string items;
  for (int i = 0; i < kFeedItems; ++i) items += Item(i, "Article " + std::to_string(i) + " of the day");
  return tw::Utf8ToUtf16("<rss version=\"2.0\"><channel><link>http://news.test/</link>" + items + "</channel></rss>");
}

// A block holds five elements (div, p, a, span, img), hence the division: 1 000 blocks make 5 000
// elements, the frame around them not counted. Widths run from 100 to 499 and start again at
// picture 400.
std::string BigPage() {
  std::string body;
  for (int i = 0; i < kPageElements / 5; ++i)
    body += "<div class=\"content-" + std::to_string(i % 7) + "\"><p>text <a href=\"/a\">link</a></p><span>more</span>"
            "<img src=\"/p" + std::to_string(i) + ".png\" width=\"" + std::to_string(100 + i % 400) + "\" height=\"300\"></div>";
  return "<html><head><title>Big</title></head><body>" + body + "</body></html>";
}

void ParseADenseFeed(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ParseFeedText(data->denseFeed));
}
BENCHMARK(ParseADenseFeed)->Unit(benchmark::kMillisecond);

void LoadTheDenseFeedsDocumentFloor(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(LoadXmlDocument(data->denseFeed));
}
BENCHMARK(LoadTheDenseFeedsDocumentFloor)->Unit(benchmark::kMillisecond);

void ParseA10000ItemFeed(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ParseFeedText(data->bigFeed));
}
BENCHMARK(ParseA10000ItemFeed)->Unit(benchmark::kMillisecond);

void LoadTheBigFeedsDocumentFloor(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(LoadXmlDocument(data->bigFeed));
}
BENCHMARK(LoadTheBigFeedsDocumentFloor)->Unit(benchmark::kMillisecond);

// The page is parsed again in each pass, so the time includes the load that the floor measures
// alone.
void CandidatesOfA5000ElementPage(benchmark::State& state) {
  for (auto _ : state) {
    const THtmlPage page = ParseHtmlPage(data->page, u"http://news.test/page");
    benchmark::DoNotOptimize(BuildCandidateList(page));
  }
}
BENCHMARK(CandidatesOfA5000ElementPage)->Unit(benchmark::kMillisecond);

void LoadThePagesDocumentFloor(benchmark::State& state) {
  for (auto _ : state) {
    IHTMLDocument2* document = nullptr;
    tw::web::CreateWindowlessDocument(u"http://news.test/page", data->page, &document);
    benchmark::DoNotOptimize(document);
    // Releasing in the loop keeps documents from piling up over the passes; the pointer starts
    // null for this check.
    if (document) document->Release();
  }
}
BENCHMARK(LoadThePagesDocumentFloor)->Unit(benchmark::kMillisecond);

const tw::bench::BenchProgramRegistration kProgram({
    .setUp =
        [] {
          // The order must follow the fields: the two feeds have the same type, so swapping them
          // would still compile.
          data = std::make_unique<Data>(Data{DenseFeed(), BigFeed(), BigPage()});
          return true;
        },
    .report =
        [](const tw::bench::RatioReporter& times) {
          std::printf("\nA 2 MB feed dense with numeric references, parsed, to its document's load:\n");
          tw::bench::PrintTimeRatio(times, "Dense feed", "ParseADenseFeed", "LoadTheDenseFeedsDocumentFloor");
          std::printf("A %d-item feed parsed, to its document's load:\n", kFeedItems);
          tw::bench::PrintTimeRatio(times, "Big feed", "ParseA10000ItemFeed", "LoadTheBigFeedsDocumentFloor");
          std::printf("The picture candidates of a %d-element page, to its document's load:\n", kPageElements);
          tw::bench::PrintTimeRatio(times, "Candidates", "CandidatesOfA5000ElementPage", "LoadThePagesDocumentFloor");
        },
    .tearDown = [] { data.reset(); },
});

}  // namespace
