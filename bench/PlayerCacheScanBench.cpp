// The scan before every top-level Trident navigation that takes the video site's player files
// out of the URL cache, over a cache of 50 000 entries (a few of them players, which are put back
// before each pass), against the bare enumeration of the same cache: the scan's own cost.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchMain.h"
#include "VideoPlayerCache.h"
#include "platform/net/urlcache.h"
#include "platform/utf16.h"

namespace {

constexpr int kEntries = 50000;
constexpr int kPlayers = 20;
constexpr char16_t kPlayerHost[] = u"static.video.test";

std::u16string Number(int i) { return tw::Utf8ToUtf16(std::to_string(i)); }

std::u16string PlayerAddress(int i) { return u"http://static.video.test/swf/watch_" + Number(i) + u".swf"; }

void PutPlayersBack() {
  for (int i = 0; i < kPlayers; ++i)
    CommitUrlCacheEntryW(PlayerAddress(i).c_str(), nullptr, FILETIME{}, FILETIME{}, NORMAL_CACHE_ENTRY, nullptr, 0,
                         nullptr, nullptr);
}

void BareEnumeration(benchmark::State& state) {
  std::vector<unsigned char> buffer(4096);
  for (auto _ : state) {
    int seen = 0;
    DWORD size = DWORD(buffer.size());
    auto* entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
    HANDLE find = FindFirstUrlCacheEntryW(nullptr, entry, &size);
    for (bool more = find != nullptr; more; ++seen) {
      size = DWORD(buffer.size());
      more = FindNextUrlCacheEntryW(find, entry, &size);
    }
    if (find) FindCloseUrlCache(find);
    benchmark::DoNotOptimize(seen);
  }
}
BENCHMARK(BareEnumeration)->Unit(benchmark::kMillisecond);

void PlayerCacheScan(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    PutPlayersBack();
    state.ResumeTiming();
    RefreshPlayerCacheEntries(kPlayerHost);
  }
}
BENCHMARK(PlayerCacheScan)->Unit(benchmark::kMillisecond);

const tw::bench::BenchProgramRegistration kProgram({
    .setUp =
        [] {
          for (int i = 0; i < kEntries - kPlayers; ++i) {
            const std::u16string address = u"http://site" + Number(i % 97) + u".test/page/" + Number(i) + u".html";
            CommitUrlCacheEntryW(address.c_str(), nullptr, FILETIME{}, FILETIME{}, NORMAL_CACHE_ENTRY, nullptr, 0,
                                 nullptr, nullptr);
          }
          PutPlayersBack();
          return true;
        },
    .report =
        [](const tw::bench::RatioReporter& times) {
          tw::bench::PrintTimeRatio(times, "player scan of 50 000 cache entries / the bare enumeration:",
                                    "PlayerCacheScan", "BareEnumeration");
        },
});

}  // namespace
