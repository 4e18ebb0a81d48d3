// The address field's drop-down as the user types: 100 000 history entries and 20 000
// bookmarks over 5 000 hosts, grouped once as the field opens, then filtered at every keystroke
// of "site12 page" (the typed text grows one character at a time), against a plain substring
// scan of the same entries' lower-cased addresses and titles for the same words. The items are
// made here: nothing of the stores is needed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "LocalResultSorting.h"
#include "platform/utf16.h"

namespace {

using portal_field::LocalResultGroup;
using portal_field::LocalResultItem;

constexpr int kHistory = 100000, kBookmarks = 20000, kHosts = 5000;
constexpr std::int64_t kNow = 1700000000;

std::vector<LocalResultItem> MakeItems() {
  std::vector<LocalResultItem> items;
  items.reserve(kHistory + kBookmarks);
  for (int i = 0; i < kHistory; ++i) {
    const std::u16string n = tw::Utf8ToUtf16(std::to_string(i));
    const std::u16string host = tw::Utf8ToUtf16(std::to_string(i % kHosts));
    auto item = portal_field::MakeLocalResultItem(u"http://site" + host + u".example/page" + n, u"Page number " + n);
    item.lastvisit = std::uint64_t(kNow - i * 60);
    item.count = 1 + i % 7;
    items.push_back(std::move(item));
  }
  for (int i = 0; i < kBookmarks; ++i) {
    const std::u16string n = tw::Utf8ToUtf16(std::to_string(i * 5));
    const std::u16string host = tw::Utf8ToUtf16(std::to_string(i % kHosts));
    auto item = portal_field::MakeLocalResultItem(u"http://site" + host + u".example/page" + n, u"Marked page " + n);
    item.bookmarked = true;
    items.push_back(std::move(item));
  }
  return items;
}

const std::vector<LocalResultGroup>& Groups() {
  static const std::vector<LocalResultGroup> groups = portal_field::BuildHostGroups(MakeItems());
  return groups;
}

// Every third address of a host is one of its often-visited pages.
bool TopSite(const std::u16string& uri) { return uri.size() % 3 == 0; }

void GroupOnOpening(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(portal_field::BuildHostGroups(MakeItems()).size());
}
BENCHMARK(GroupOnOpening)->Unit(benchmark::kMillisecond);

void FilterPerKeystroke(benchmark::State& state) {
  const std::u16string typed = u"site12 page";
  const auto& groups = Groups();
  std::size_t length = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(portal_field::FilterHostGroups(groups, typed.substr(0, length), kNow, &TopSite).size());
    length = length % typed.size() + 1;
  }
}
BENCHMARK(FilterPerKeystroke)->Unit(benchmark::kMillisecond);

// The floor: every entry's address and title, lower-cased once, searched for each typed word.
void PlainScanPerKeystroke(benchmark::State& state) {
  static const std::vector<std::pair<std::u16string, std::u16string>> entries = [] {
    std::vector<std::pair<std::u16string, std::u16string>> lowered;
    for (const auto& item : MakeItems()) {
      std::pair<std::u16string, std::u16string> entry{item.uri, item.title};
      for (auto* text : {&entry.first, &entry.second})
        for (char16_t& c : *text) c = tw::WideToLower(c);
      lowered.push_back(std::move(entry));
    }
    return lowered;
  }();
  const std::u16string typed = u"site12 page";
  std::size_t length = 1;
  for (auto _ : state) {
    const std::vector<std::u16string> words = portal_field::SplitTypedWords(typed.substr(0, length));
    std::size_t found = 0;
    for (const auto& [uri, title] : entries)
      found += std::all_of(words.begin(), words.end(), [&](const std::u16string& word) {
        return uri.find(word) != std::u16string::npos || title.find(word) != std::u16string::npos;
      });
    benchmark::DoNotOptimize(found);
    length = length % typed.size() + 1;
  }
}
BENCHMARK(PlainScanPerKeystroke)->Unit(benchmark::kMillisecond);

const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "the benchmark thread",
    .threads = 1,
    .report =
        [](const tw::bench::RatioReporter& times) {
          std::printf("\nper keystroke against a plain scan of the same entries (goal: 2, and under 16 ms):\n");
          tw::bench::PrintTimeRatio(times, "FilterPerKeystroke", "FilterPerKeystroke", "PlainScanPerKeystroke");
        },
});

}  // namespace
