// The social timelines: a 200-post home-timeline reply turned into entries, against the
// framework's JSON parse of the same reply alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "BenchMain.h"
#include "framework/Json.h"
#include "helper/SocialTasks.h"
#include "platform/utf16.h"

namespace {

constexpr int kPosts = 200;

std::unique_ptr<std::u16string> reply;

// Posts of other users with links, a few of the user's own and a few without a link, and
// every fifth a re-post, as a home timeline mixes them.
std::u16string HomeTimeline() {
  std::string posts;
  for (int i = 0; i < kPosts; ++i) {
    const std::string user = i % 10 == 3 ? "4211" : std::to_string(5000 + i % 40);
    const std::string link = i % 10 == 7 ? "" : R"({"url":"https://t.co/x)" + std::to_string(i) +
                                                    R"(","expanded_url":"https://news.test/article/)" + std::to_string(i) + R"("})";
    std::string post = R"({"id_str":")" + std::to_string(900000 + i) +
                       R"(","text":"Reading this now, a link with words around it \u3042\u3044 #)" + std::to_string(i) +
                       R"(","created_at":"Wed Aug 27 13:08:45 +0000 2008","user":{"id_str":")" + user +
                       R"(","name":"User )" + user + R"(","profile_image_url":"https://img.test/)" + user +
                       R"(.png","description":"A user of the service","followers_count":1234},"entities":{"hashtags":[],"urls":[)" +
                       link + "]}";
    if (i % 5 == 0) post += R"(,"retweeted_status":{"id_str":"1","user":{"id_str":"77","name":"Author","profile_image_url":"https://img.test/77.png"}})";
    posts += (i ? "," : "") + post + "}";
  }
  return tw::Utf8ToUtf16("[" + posts + "]");
}

void TimelineIntoEntries(benchmark::State& state) {
  for (auto _ : state) {
    ComPtr<IJSONArray> entries = TJSONArrayFactory::CreateValue();
    std::u16string message;
    benchmark::DoNotOptimize(ParseTwitterTimeline(*reply, u"4211-token", entries.Get(), message));
  }
}
BENCHMARK(TimelineIntoEntries)->Unit(benchmark::kMicrosecond);

void TimelineParseFloor(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(TJSONParser::ParseJSONText(*reply));
}
BENCHMARK(TimelineParseFloor)->Unit(benchmark::kMicrosecond);

const tw::bench::BenchProgramRegistration kProgram({
    .setUp =
        [] {
          reply = std::make_unique<std::u16string>(HomeTimeline());
          return true;
        },
    .report =
        [](const tw::bench::RatioReporter& times) {
          std::printf("\nA %d-post home timeline turned into entries, to the JSON parse of the reply alone:\n", kPosts);
          tw::bench::PrintTimeRatio(times, "Timeline", "TimelineIntoEntries", "TimelineParseFloor");
        },
    .tearDown = [] { reply.reset(); },
});

}  // namespace
