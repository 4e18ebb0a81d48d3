// Reading and writing a bookmark-shaped document of about 20 MB with the core's wide JSON
// value, against JsonCpp and RapidJSON in the same run: time and peak heap of each, and the
// ratios of ours to theirs.
#include <benchmark/benchmark.h>
#include <json/json.h>
#include <malloc.h>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "BenchMain.h"
#include "core_library/WideJsonValue.h"
#include "platform/utf16.h"

// --- peak heap: every operator new and every RapidJSON allocation is counted ---
// Counted only while a peak is measured, in a run of its own: the timed runs go without the
// counting, whose calls cost a parser of many small blocks more than one of a few large ones.

namespace {

// Bytes live since counting began. Signed, because a block allocated before counting and freed
// during it takes the level below zero.
std::atomic<long long> g_current{0};
std::atomic<long long> g_peak{0};
std::atomic<bool> g_counting{false};

// Counts the usable size rather than the requested one, because CountFree gets only a pointer and
// must subtract the same figure. fetch_add returns the level before the addition, so the size is
// added once more to get the new level.
void CountAllocation(void* p) {
  if (!p || !g_counting.load(std::memory_order_relaxed)) return;
  const long long now = g_current.fetch_add(static_cast<long long>(malloc_usable_size(p))) +
                        static_cast<long long>(malloc_usable_size(p));
  long long peak = g_peak.load();
  // Raises the peak without losing a higher one stored by another thread. A failed exchange
  // reloads peak, so the loop ends when this level is stored or is no longer the highest: with now
  // at 500 and a peak of 400 it stores 500, but if another thread has stored 600 meanwhile it
  // stops.
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}

// Has to run before the block is released, since malloc_usable_size reads the block's own
// bookkeeping.
void CountFree(void* p) {
  if (p && g_counting.load(std::memory_order_relaxed)) g_current.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
}

// RapidJSON's allocator interface over the same counters.
class CountingAllocator {
 public:
  // Part of RapidJSON's allocator interface: tells its containers that blocks must be handed back
  // through Free.
  static const bool kNeedFree = true;
  void* Malloc(size_t size) {
    if (!size) return nullptr;
    void* p = std::malloc(size);
    CountAllocation(p);
    return p;
  }
  // The old size is subtracted first, while the pointer is still valid, and the new one added
  // after. Growing a block from 1 MiB to 2 MiB therefore moves the level by 1 MiB and never shows
  // both blocks at once. A new size of zero acts as Free and gives null.
  void* Realloc(void* original, size_t, size_t newSize) {
    if (!newSize) {
      Free(original);
      return nullptr;
    }
    CountFree(original);
    void* p = std::realloc(original, newSize);
    CountAllocation(p);
    return p;
  }
  // Static because RapidJSON calls it without an allocator object. Null is fine: CountFree ignores
  // it and free accepts it.
  static void Free(void* p) {
    CountFree(p);
    std::free(p);
  }
};

}  // namespace

// The replacements below sit on malloc and free, so the compiler's pairing warning does not apply.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  // operator new must return a real pointer even for zero bytes, whereas malloc(0) may return
  // null, which the next line would turn into bad_alloc.
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  CountAllocation(p);
  return p;
}
// Forwards to the single-object form, so that an array is counted exactly once. The array and
// sized deletes below forward in the same way, and the size they receive is not needed.
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept {
  CountFree(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using RapidDocument = rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<CountingAllocator>, CountingAllocator>;
using RapidBuffer = rapidjson::GenericStringBuffer<rapidjson::UTF8<>, CountingAllocator>;
using RapidWriter = rapidjson::PrettyWriter<RapidBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, CountingAllocator>;

// Peak heap above the level before the operation, in bytes. The operation frees what it
// allocates, so blocks counted here are the operation's own.
long long MeasurePeak(const std::function<void()>& operation) {
  // The counters are cleared before the flag goes up, so the level starts at zero whatever the
  // program already holds. Both counters are global, so one measurement must end before another
  // begins.
  g_current.store(0);
  g_peak.store(0);
  g_counting.store(true);
  operation();
  g_counting.store(false);
  return g_peak.load();
}

// A bookmark store: folders of url entries, some folders nested, with the member names,
// number-like texts and non-ASCII titles of a real profile.
const std::string& DocumentUtf8() {
  // Built on the first call and kept until exit. One id counter runs through entries and folders,
  // and a folder takes its id after its children: the first round gives entries 1 to 550, then 551
  // to the sub folder and 552 to "Folder 0".
  static const std::string text = [] {
    int id = 0;
    // Derives the varying fields from n, so the document is the same in each run. For n = 500 the
    // guid starts with 003c6acc (500 * 7919 in hex), visits is 15 (500 % 97) and the host number
    // wraps to 0. The largest n is 65,999, whose product with 7919 still fits an int.
    auto entry = [&id](int n) {
      WideJsonObject item;
      item[u"date_added"] = WideJsonValue::FromString(tw::WideFormat(u"%lld", 13245678901234567LL + n));
      item[u"guid"] = WideJsonValue::FromString(tw::WideFormat(u"%08x-4c1e-4b6a-9f3e-%012x", n * 7919, n));
      item[u"id"] = WideJsonValue::FromString(tw::WideFormat(u"%d", ++id));
      item[u"meta_info"] = WideJsonValue::FromObject(WideJsonObject{{u"visits", WideJsonValue::FromNumber(n % 97)}});
      item[u"name"] = WideJsonValue::FromString(tw::WideFormat(u"ページ %d \u2014 Example title of a bookmarked page", n));
      item[u"type"] = WideJsonValue::FromString(u"url");
      item[u"url"] = WideJsonValue::FromString(tw::WideFormat(u"https://www.example%d.co.jp/path/to/page?id=%d&ref=bookmark", n % 500, n));
      return WideJsonValue::FromObject(std::move(item));
    };
    // Takes name and children by value and moves them into the item, so a caller that moves its
    // array in avoids copying the subtree.
    auto folder = [&id](std::u16string name, WideJsonArray children) {
      WideJsonObject item;
      item[u"children"] = WideJsonValue::FromArray(std::move(children));
      item[u"date_added"] = WideJsonValue::FromString(u"13245678901234567");
      item[u"id"] = WideJsonValue::FromString(tw::WideFormat(u"%d", ++id));
      item[u"name"] = WideJsonValue::FromString(std::move(name));
      item[u"type"] = WideJsonValue::FromString(u"folder");
      return WideJsonValue::FromObject(std::move(item));
    };
    WideJsonArray bar;
    int n = 0;
    // 120 folders of 400 entries, each with a sub folder of 150 more: 66,000 entries in total. n
    // runs on across folders, so no two entries share a number.
    for (int f = 0; f < 120; ++f) {
      WideJsonArray children;
      for (int i = 0; i < 400; ++i) children.push_back(entry(n++));
      WideJsonArray sub;
      for (int i = 0; i < 150; ++i) sub.push_back(entry(n++));
      children.push_back(folder(u"Sub folder", std::move(sub)));
      bar.push_back(folder(tw::WideFormat(u"Folder %d", f), std::move(children)));
    }
    WideJsonObject roots;
    roots[u"bookmark_bar"] = folder(u"Bookmark bar", std::move(bar));
    // An empty folder, so the text also holds an array without elements.
    roots[u"other"] = folder(u"Other", WideJsonArray{});
    WideJsonObject root;
    root[u"checksum"] = WideJsonValue::FromString(u"0123456789abcdef0123456789abcdef");
    root[u"roots"] = WideJsonValue::FromObject(std::move(roots));
    root[u"version"] = WideJsonValue::FromNumber(1);
    return tw::Utf16ToUtf8(WideJsonValue::FromObject(std::move(root)).Serialize());
  }();
  return text;
}

// Converted from the UTF-8 text, so the parsers of either encoding read the same content.
const std::u16string& DocumentUtf16() {
  static const std::u16string text = tw::Utf8ToUtf16(DocumentUtf8());
  return text;
}

// Peak bytes under the name given to Run, such as "Parse/Tarnwick", which is not the benchmark's
// function name. Looking up a missing name with [] adds it with 0.
std::map<std::string, long long>& Peaks() {
  static std::map<std::string, long long> peaks;
  return peaks;
}

// The library may enter a benchmark function several times, for its trial runs and repetitions, so
// the peak is measured only on the first entry and reused after that. Whatever the operation only
// reads must exist before this call, or building it would count towards the peak.
void Run(benchmark::State& state, const std::string& name, const std::function<void()>& operation) {
  if (!Peaks().count(name)) Peaks()[name] = MeasurePeak(operation);
  for (auto _ : state) operation();
  state.counters["peak_MiB"] = static_cast<double>(Peaks()[name]) / (1024.0 * 1024.0);
  // The UTF-8 size is used for the UTF-16 benchmarks too, so that bytes per second compare
  // directly between the libraries.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(DocumentUtf8().size()));
}

// Starts from text already in UTF-16, so no conversion is timed. The value is local to the
// operation, so destroying the tree is part of the time, as in the other parse benchmarks.
void ParseTarnwick(benchmark::State& state) {
  Run(state, "Parse/Tarnwick", [] {
    WideJsonValue value;
    std::u16string error;
    const std::u16string& text = DocumentUtf16();
    ParseWideJson(value, text.data(), text.data() + text.size(), &error);
    if (!error.empty()) std::abort();
  });
}

void ParseTarnwickFromUtf8(benchmark::State& state) {
  Run(state, "Parse/TarnwickFromUtf8", [] {
    const std::string& text = DocumentUtf8();
    WideJsonValue value;
    std::u16string error;
    ParseWideJsonUtf8(value, text.data(), text.data() + text.size(), &error);
    if (!error.empty()) std::abort();
  });
}

// Builder and reader are made anew in each iteration, so their cost is in both the time and the
// peak.
void ParseJsonCpp(benchmark::State& state) {
  Run(state, "Parse/JsonCpp", [] {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    const std::string& text = DocumentUtf8();
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) std::abort();
  });
}

// Parse with a pointer and a length leaves the source untouched and copies strings into the
// document's pool, which allocates through CountingAllocator and so shows in the peak.
void ParseRapidJson(benchmark::State& state) {
  Run(state, "Parse/RapidJSON", [] {
    RapidDocument document;
    const std::string& text = DocumentUtf8();
    document.Parse(text.data(), text.size());
    if (document.HasParseError()) std::abort();
  });
}

// Parsed once and shared by both write benchmarks, which fetch it before calling Run, so that the
// tree itself stays out of the write peak.
const WideJsonValue& TarnwickTree() {
  static const WideJsonValue value = [] {
    WideJsonValue v;
    ParseWideJson(v, DocumentUtf16().data(), DocumentUtf16().data() + DocumentUtf16().size(), nullptr);
    return v;
  }();
  return value;
}

const Json::Value& JsonCppTree() {
  static const Json::Value value = [] {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    reader->parse(DocumentUtf8().data(), DocumentUtf8().data() + DocumentUtf8().size(), &root, &errors);
    return root;
  }();
  return value;
}

// Held by pointer and never deleted, so this tree is not torn down at exit.
RapidDocument& RapidTree() {
  static RapidDocument* document = [] {
    auto* d = new RapidDocument();
    d->Parse(DocumentUtf8().data(), DocumentUtf8().size());
    return d;
  }();
  return *document;
}

// DoNotOptimize keeps the compiler from dropping the unused result. The temporary is freed within
// the iteration, so that is timed too.
void WriteTarnwick(benchmark::State& state) {
  const WideJsonValue& tree = TarnwickTree();
  Run(state, "Write/Tarnwick", [&tree] { benchmark::DoNotOptimize(tree.Serialize()); });
}

void WriteTarnwickToUtf8(benchmark::State& state) {
  const WideJsonValue& tree = TarnwickTree();
  Run(state, "Write/TarnwickToUtf8", [&tree] { benchmark::DoNotOptimize(tree.SerializeUtf8()); });
}

void WriteJsonCpp(benchmark::State& state) {
  const Json::Value& tree = JsonCppTree();
  Run(state, "Write/JsonCpp", [&tree] {
    Json::StreamWriterBuilder builder;
    // One tab per level, the same indentation WriteRapidJson sets.
    builder["indentation"] = "\t";
    benchmark::DoNotOptimize(Json::writeString(builder, tree));
  });
}

void WriteRapidJson(benchmark::State& state) {
  RapidDocument& tree = RapidTree();
  Run(state, "Write/RapidJSON", [&tree] {
    // A fresh buffer per iteration, so its growth from empty is timed and counted.
    RapidBuffer buffer;
    RapidWriter writer(buffer);
    writer.SetIndent('\t', 1);
    tree.Accept(writer);
    benchmark::DoNotOptimize(buffer.GetString());
  });
}

// UseRealTime appends "/real_time" to the reported name; RatioReporter also tries that suffix, so
// the report can ask for the plain function name.
BENCHMARK(ParseTarnwick)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ParseTarnwickFromUtf8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ParseJsonCpp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ParseRapidJson)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WriteTarnwick)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WriteTarnwickToUtf8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WriteJsonCpp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WriteRapidJson)->Unit(benchmark::kMillisecond)->UseRealTime();

// Needs two names for each side: the benchmark's function name finds the time, the name given to
// Run finds the peak. Times of 60 ms against 40 ms print as x1.50.
void PrintRatio(const tw::bench::RatioReporter& reporter, const char* ours, const char* oursPeak, const char* theirs,
                const char* theirsPeak) {
  const double ourTime = reporter.Time(ours);
  const double theirTime = reporter.Time(theirs);
  // Time gives 0 for a benchmark that did not run, for example when a filter left it out, so the
  // pair is skipped rather than divided by zero. Past this point both peaks exist, since Run
  // stores them before timing.
  if (ourTime <= 0 || theirTime <= 0) return;
  const double ourPeak = static_cast<double>(Peaks()[oursPeak]);
  const double theirPeak = static_cast<double>(Peaks()[theirsPeak]);
  std::printf("%-24s vs %-16s time x%.2f   peak heap x%.2f (%.1f MiB vs %.1f MiB; time of each repetition:%s)\n",
              ours, theirs, ourTime / theirTime, ourPeak / theirPeak, ourPeak / 1048576.0, theirPeak / 1048576.0,
              tw::bench::EachRatio(reporter, ours, theirs).c_str());
}

// Constructed before main starts, which is how the shared main finds these steps.
const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "the benchmark thread",
    .threads = 1,
    .setUp =
        [] {
          // The input texts exist before any measurement, so that no peak counts them.
          std::printf("document: %.1f MB of UTF-8, %zu UTF-16 units\n",
                      static_cast<double>(DocumentUtf8().size()) / 1e6, DocumentUtf16().size());
          return true;
        },
    .report =
        [](const tw::bench::RatioReporter& reporter) {
          std::printf("\nratios (ours / theirs; below 1 is better; goals against RapidJSON from and to UTF-8: parse 2, its "
                      "peak heap 2, write 2):\n");
          // Benchmark function name first, then the key of its peak.
          const char* pairs[][2] = {{"ParseTarnwick", "Parse/Tarnwick"},
                                    {"ParseTarnwickFromUtf8", "Parse/TarnwickFromUtf8"},
                                    {"WriteTarnwick", "Write/Tarnwick"},
                                    {"WriteTarnwickToUtf8", "Write/TarnwickToUtf8"}};
          for (const auto& ours : pairs) {
            // rfind with position 0 can only match at the start, so this tests for the prefix
            // "Parse" and picks the parse or the write rivals.
            const bool parse = std::string(ours[1]).rfind("Parse", 0) == 0;
            PrintRatio(reporter, ours[0], ours[1], parse ? "ParseJsonCpp" : "WriteJsonCpp",
                       parse ? "Parse/JsonCpp" : "Write/JsonCpp");
            PrintRatio(reporter, ours[0], ours[1], parse ? "ParseRapidJson" : "WriteRapidJson",
                       parse ? "Parse/RapidJSON" : "Write/RapidJSON");
          }
        },
});

}  // namespace
