// The account plug-ins against what each replaces or stands beside, in the same run: the JSON
// plug-in reading a session-like document of about 10 MB into the core's value objects against
// the core's own reader (the core prefers the plug-in, so it must not be slower); one keystroke
// of the romaji search (the search text set, then 20 000 titles matched) against the plain
// substring search; and a multipart body with 5 MB attached against copying those bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "FactoryService.h"
#include "api/MultipartFormData.h"
#include "core_library/ValueConversions.h"
#include "core_library/testing/TestServiceCore.h"
#include "json/JsonUtilPlugin.h"
#include "migemo/MigemoSearch.h"
#include "platform/com/stream.h"
#include "platform/utf16.h"

namespace {

// Three pairs of benchmarks each set a plug-in's work beside a baseline on identical input, and
// the report prints one ratio per pair. The inputs (this document, the titles and the attachment)
// are function statics, built on first use and then only read, so both sides of a pair see the
// same data. Objects that are costly to set up are likewise created once, before the timed loops
// that use them.
const std::u16string& SessionDocument() {
  static const std::u16string text = [] {
    std::string out = "{\"version\":3,\"groups\":[";
    // The size is tested before each group, so the text ends with a whole group slightly past 10
    // MB.
    for (int i = 0; out.size() < 10u * 1024 * 1024; ++i) {
      if (i) out += ",";
      // The escaped kana and slashes make a reader decode escapes as well as copy text, and each
      // group mixes strings, numbers, booleans, a null and nested arrays. Group 0 is inactive,
      // group 1 active, and so on in turn.
      out += "{\"id\":\"group-" + std::to_string(i) + "\",\"name\":\"\\u30b0\\u30eb\\u30fc\\u30d7 " + std::to_string(i) +
             "\",\"active\":" + (i % 2 ? "true" : "false") + ",\"index\":" + std::to_string(i) +
             ",\"zoom\":1.25,\"tabs\":[{\"uri\":\"https:\\/\\/example.com\\/page\\/" + std::to_string(i) +
             "\",\"title\":\"Page " + std::to_string(i) + "\",\"history\":[\"a\",\"b\",null],\"locked\":false}]}";
    }
    return tw::Utf8ToUtf16(out + "]}");
  }();
  return text;
}

// The factory service is added before the plug-in is created and initialised. The plug-in is given
// a pointer to core, so core is declared first: members are destroyed in reverse order, and the
// plug-in's reference is dropped while core still exists.
struct JsonPluginHost {
  JsonPluginHost() {
    core.Add("FactoryService", static_cast<YzIFactoryService*>(FactoryService::Create().Detach()));
    plugin = ComPtr<TJsonUtilPlugin>::Adopt(new TJsonUtilPlugin(&core));
    plugin->Initialize();
  }
  TestServiceCore core;
  ComPtr<TJsonUtilPlugin> plugin;
};

void BM_VaultLinkJsonParseDictionary(benchmark::State& state) {
  static JsonPluginHost host;
  for (auto _ : state) {
    YzIDictionary* dictionary = nullptr;
    host.plugin->ParseDictionary(SessionDocument().c_str(), false, &dictionary);
    if (!dictionary) state.SkipWithError("the document was not read");
    // Releasing inside the loop counts the freeing of the value objects in the time, as the core's
    // benchmark does when its ComPtr goes out of scope in each iteration.
    if (dictionary) dictionary->Release();
  }
}
BENCHMARK(BM_VaultLinkJsonParseDictionary)->Unit(benchmark::kMillisecond);

void BM_CoreJsonParseDictionary(benchmark::State& state) {
  for (auto _ : state) {
    auto dictionary = ComPtr<YzIDictionary>::FromHolder(ParseJsonTextToDictionary(SessionDocument()));
    if (!dictionary) state.SkipWithError("the document was not read");
  }
}
BENCHMARK(BM_CoreJsonParseDictionary)->Unit(benchmark::kMillisecond);

const std::vector<std::u16string>& Titles() {
  static const std::vector<std::u16string> titles = [] {
    std::vector<std::u16string> list;
    const char16_t* words[] = {u"検索のページ", u"ニュース", u"天気予報", u"Weather report", u"Kensaku tips", u"地図"};
    // The six phrases repeat in turn and the number makes each title distinct: title 7 is "ニュース
    // 7".
    for (int i = 0; i < 20000; ++i) list.push_back(std::u16string(words[i % 6]) + u" " + tw::Utf8ToUtf16(std::to_string(i)));
    return list;
  }();
  return titles;
}

// Both search benchmarks run this same loop, so they differ only in the search object passed in.
// Setting the text is timed along with the matching, since a real key press pays for both.
void Keystroke(benchmark::State& state, TMigemoSearch& search) {
  const char16_t* typed[] = {u"kensaku", u"kensak"};  // a new text each time, as each key gives
  int round = 0;
  for (auto _ : state) {
    search.SetSearchText(typed[round++ % 2]);
    int matched = 0;
    // Summing the results and passing the sum to DoNotOptimize keeps the compiler from dropping
    // the matching.
    for (const std::u16string& title : Titles()) matched += search.Match(title);
    benchmark::DoNotOptimize(matched);
  }
}

void BM_MigemoKeystroke(benchmark::State& state) {
  // Being static, the search is constructed once and before the timed loop, so its setup is not
  // charged to a keystroke.
  static TMigemoSearch search(u"libmigemo.so.1", u"/usr/share/cmigemo/utf-8/migemo-dict", true, 10);
  if (!search.UsesMigemo()) {
    state.SkipWithError("C/Migemo is not installed");
    return;
  }
  Keystroke(state, search);
}
BENCHMARK(BM_MigemoKeystroke)->Unit(benchmark::kMillisecond);

void BM_SubstringKeystroke(benchmark::State& state) {
  // With paths that do not exist there is no library to load, which is how this run gets the plain
  // substring search. The other arguments equal those of the romaji run.
  static TMigemoSearch search(u"/nonexistent/libmigemo.so.1", u"/nonexistent/migemo-dict", true, 10);
  Keystroke(state, search);
}
BENCHMARK(BM_SubstringKeystroke)->Unit(benchmark::kMillisecond);

const std::string& Attachment() {
  static const std::string bytes(5 * 1024 * 1024, 'x');
  return bytes;
}

void BM_MultipartBody5MB(benchmark::State& state) {
  ComPtr<IStream> stream;
  // TRUE makes the stream free its memory on the last release. It is filled once here, and every
  // iteration attaches the same stream to a new form.
  CreateStreamOnHGlobal(nullptr, TRUE, stream.Put());
  stream->Write(Attachment().data(), ULONG(Attachment().size()), nullptr);
  for (auto _ : state) {
    TMultiPartFormData form;
    form.AddFormFieldString("api_ver", "1");
    form.AddFormFieldString("username", "user@example.com");
    form.AddFormFieldStream("save_file", "file.pdf", "application/pdf", stream.Get());
    auto body = form.CreateStream();
    benchmark::DoNotOptimize(body);
  }
}
BENCHMARK(BM_MultipartBody5MB)->Unit(benchmark::kMillisecond);

void BM_CopyBytes5MB(benchmark::State& state) {
  for (auto _ : state) {
    // The copy is allocated, filled and freed in every iteration.
    std::string copy = Attachment();
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_CopyBytes5MB)->Unit(benchmark::kMillisecond);

tw::bench::BenchProgramRegistration registration{{
    .threadsNote = "the benchmark thread",
    .threads = 1,
    .report =
        [](const tw::bench::RatioReporter& times) {
          // These strings are the function names as BENCHMARK registers them, so renaming a
          // benchmark means changing its name here too.
          tw::bench::PrintTimeRatio(times, "JSON 10 MB into value objects", "BM_VaultLinkJsonParseDictionary",
                                    "BM_CoreJsonParseDictionary");
          tw::bench::PrintTimeRatio(times, "romaji keystroke over 20 000 titles", "BM_MigemoKeystroke", "BM_SubstringKeystroke");
          tw::bench::PrintTimeRatio(times, "multipart body with 5 MB", "BM_MultipartBody5MB", "BM_CopyBytes5MB");
        },
}};

}  // namespace
