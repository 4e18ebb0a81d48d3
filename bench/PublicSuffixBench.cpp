// 100 000 address-or-search decisions and Public Suffix lookups on ".jp" hosts, against
// libpsl's registrable-domain lookup over the same hosts in the same run.
#include <benchmark/benchmark.h>
#include <libpsl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "core_library/PublicSuffixList.h"
#include "core_library/UrlHelpers.h"
#include "platform/utf16.h"

namespace {

// Builds one fixed list of hosts from the ".jp" rules and runs it through three benchmarks: the
// address-or-search decision, the suffix lookup and libpsl's registrable-domain call. The list
// lives in a function-local static, made on first use and shared from then on, and libpsl gets the
// same hosts as UTF-8, so the three loops see the same names in the same order. The report divides
// the first two times by libpsl's.
constexpr std::size_t kCalls = 100000;

// Hosts under every kind of ".jp" rule: plain, second level, wildcard and exception rules,
// the suffixes themselves and names beyond them, as typed into the address field.
const std::vector<std::u16string>& Hosts() {
  static const std::vector<std::u16string> hosts = [] {
    std::vector<std::u16string> rules;
    LoadPublicSuffixRulesForTld(u"jp", rules);
    std::vector<std::u16string> result;
    result.reserve(kCalls);
    // Each pass adds exactly one host, so `i` runs from 0 to 99999 and the rules are reused in
    // turn. The modulo needs at least one loaded rule.
    for (std::size_t i = 0; result.size() < kCalls; ++i) {
      std::u16string rule = rules[i % rules.size()];
      // `rule` is a copy, so the loaded list stays intact. "!city.kawasaki.jp" loses its mark and
      // "*.kawasaki.jp" gets a label in place of the star; both become "city.kawasaki.jp".
      if (rule[0] == u'!') rule.erase(0, 1);
      if (rule[0] == u'*') rule.replace(0, 1, u"city");
      // The shape depends on `i` alone: 5 gives "shop5." before the rule, 6 the bare rule, and 103
      // gives "a.b.c.example3.", since 103 % 50 is 3.
      switch (i % 4) {
        case 0: result.push_back(u"www.example." + rule); break;
        case 1: result.push_back(u"shop" + tw::WideFormat(u"%d", static_cast<int>(i)) + u"." + rule); break;
        case 2: result.push_back(rule); break;
        default: result.push_back(u"a.b.c.example" + tw::WideFormat(u"%d", static_cast<int>(i % 50)) + u"." + rule); break;
      }
    }
    return result;
  }();
  return hosts;
}

const std::vector<std::string>& HostsUtf8() {
  static const std::vector<std::string> hosts = [] {
    std::vector<std::string> result;
    for (const auto& host : Hosts()) result.push_back(tw::Utf16ToUtf8(host));
    return result;
  }();
  return hosts;
}

void LooksLikeUrlOnJpHosts(benchmark::State& state) {
  PublicSuffixList::Default();  // built once, before the timing
  for (auto _ : state) {
    std::size_t addresses = 0;
    for (const auto& host : Hosts()) addresses += LooksLikeUrl(host);
    benchmark::DoNotOptimize(addresses);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCalls));
}

void PublicSuffixLookupOnJpHosts(benchmark::State& state) {
  PublicSuffixList::Default();
  for (auto _ : state) {
    std::size_t registrable = 0;
    for (const auto& host : Hosts()) registrable += PublicSuffixLookup(host.c_str());
    benchmark::DoNotOptimize(registrable);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCalls));
}

void LibpslRegistrableDomainOnJpHosts(benchmark::State& state) {
  // `psl_builtin` gives null when the library was built without a list. `loaded` stays null unless
  // this function loaded a list itself, and so tells whether there is one to free at the end.
  const psl_ctx_t* psl = psl_builtin();
  psl_ctx_t* loaded = nullptr;
  if (!psl) psl = loaded = psl_latest(nullptr);
  if (!psl) {
    state.SkipWithError("libpsl has no list");
    return;
  }
  for (auto _ : state) {
    std::size_t registrable = 0;
    // libpsl answers null for a host that is itself a public suffix, as the bare rules are, so
    // such a host adds 0 to the sum.
    for (const auto& host : HostsUtf8()) registrable += psl_registrable_domain(psl, host.c_str()) != nullptr;
    benchmark::DoNotOptimize(registrable);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCalls));
  if (loaded) psl_free(loaded);
}

BENCHMARK(LooksLikeUrlOnJpHosts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PublicSuffixLookupOnJpHosts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LibpslRegistrableDomainOnJpHosts)->Unit(benchmark::kMillisecond)->UseRealTime();

const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "the benchmark thread",
    .threads = 1,
    .report =
        [](const tw::bench::RatioReporter& times) {
          std::printf("\nratios to libpsl for %zu calls (below 1 is faster):\n", kCalls);
          for (const char* ours : {"LooksLikeUrlOnJpHosts", "PublicSuffixLookupOnJpHosts"})
            tw::bench::PrintTimeRatio(times, ours, ours, "LibpslRegistrableDomainOnJpHosts");
        },
});

}  // namespace
