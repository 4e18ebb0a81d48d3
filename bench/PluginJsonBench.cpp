// The plug-in modules' JSON library parsing and writing a document of about 10 MB (a list of
// site records with texts, numbers, flags and nested lists), against JsonCpp on the same text in
// the same run; the ratios of ours to theirs are printed.
#include <benchmark/benchmark.h>
#include <json/json.h>

#include <memory>
#include <string>

#include "BenchMain.h"
#include "framework/Json.h"
#include "platform/utf16.h"

namespace {

const std::string& DocumentUtf8() {
  static const std::string text = [] {
    std::string out = "{\"sites\":[";
    for (int i = 0; out.size() < 10u * 1024 * 1024; ++i) {
      if (i) out += ",";
      out += "{\"id\":" + std::to_string(i) + ",\"title\":\"Site " + std::to_string(i) +
             " \\u00e9t\\u00e9 news\",\"uri\":\"https:\\/\\/example.com\\/feed\\/" + std::to_string(i) +
             "\",\"score\":" + std::to_string(i % 97) + ".25,\"read\":" + (i % 2 ? "true" : "false") +
             ",\"tags\":[\"a\",\"b\",\"c\"],\"extra\":null}";
    }
    return out + "]}";
  }();
  return text;
}

const std::u16string& DocumentUtf16() {
  static const std::u16string text = tw::Utf8ToUtf16(DocumentUtf8());
  return text;
}

void BM_PluginJsonParse(benchmark::State& state) {
  for (auto _ : state) {
    ComPtr<IJSONValue> value = TJSONParser::ParseJSONText(DocumentUtf16());
    benchmark::DoNotOptimize(value.Get());
  }
}
BENCHMARK(BM_PluginJsonParse)->Unit(benchmark::kMillisecond);

void BM_JsonCppParse(benchmark::State& state) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  const std::string& text = DocumentUtf8();
  for (auto _ : state) {
    Json::Value value;
    std::string errors;
    reader->parse(text.data(), text.data() + text.size(), &value, &errors);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_JsonCppParse)->Unit(benchmark::kMillisecond);

void BM_PluginJsonWrite(benchmark::State& state) {
  ComPtr<IJSONValue> value = TJSONParser::ParseJSONText(DocumentUtf16());
  for (auto _ : state) {
    std::u16string text = value->ToJSONText();
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_PluginJsonWrite)->Unit(benchmark::kMillisecond);

void BM_JsonCppWrite(benchmark::State& state) {
  Json::CharReaderBuilder reader;
  Json::Value value;
  std::string errors;
  std::unique_ptr<Json::CharReader>(reader.newCharReader())
      ->parse(DocumentUtf8().data(), DocumentUtf8().data() + DocumentUtf8().size(), &value, &errors);
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "    ";
  for (auto _ : state) {
    std::string text = Json::writeString(writer, value);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_JsonCppWrite)->Unit(benchmark::kMillisecond);

tw::bench::BenchProgramRegistration registration{{
    .threadsNote = "the benchmark thread",
    .threads = 1,
    .report =
        [](const tw::bench::RatioReporter& times) {
          tw::bench::PrintTimeRatio(times, "parse 10 MB", "BM_PluginJsonParse", "BM_JsonCppParse");
          tw::bench::PrintTimeRatio(times, "write 10 MB", "BM_PluginJsonWrite", "BM_JsonCppWrite");
        },
}};

}  // namespace
