// The find bar's search as a user types, on a page of about 1 MB held in eight frames: each
// character typed starts the search again from the top (the page's first search with the text
// so far), against a plain UTF-16 search of the same page's text for the same prefixes. The word
// stands once, near the end of the last frame, so the longer prefixes go through every frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchMain.h"
#include "ShownWebPage.h"
#include "platform/com.h"
#include "platform/user.h"
#include "platform/utf16.h"
#include "platform/web.h"

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 700;
constexpr int kFrames = 8;
constexpr int kSentencesPerFrame = 1500;  // about 128 KB of text in each frame
constexpr char16_t kWord[] = u"needlework";
// Each frame as tall as its text: the search reaches what a frame shows, and a frame does not
// scroll.
constexpr int kFrameHeight = 24000;

// One paragraph of about 128 KB of running text, which wraps into lines across the frame.
std::string FramePage(int frame) {
  std::string html = "<html><body><p>";
  for (int i = 0; i < kSentencesPerFrame; ++i) {
    html += "Frame " + std::to_string(frame) + ", sentence " + std::to_string(i) +
            ": plain words of a long page, and nothing that is searched for here. ";
    if (frame == kFrames - 1 && i == kSentencesPerFrame - 10) html += "The needlework. ";
  }
  return html + "</p></body></html>";
}

std::string MainPage() {
  std::string html = "<html><head><title>Frames</title></head><body>";
  for (int frame = 0; frame < kFrames; ++frame)
    html += "<iframe src=\"/frame" + std::to_string(frame) + ".html\" width=\"900\" height=\"" +
            std::to_string(kFrameHeight) + "\"></iframe>";
  return html + "</body></html>";
}

// The page shown, once its last frame holds the word.
bool OpenFramedPage(tw::bench::ShownWebPage& page) {
  page.server().AddPage("/frames.html", MainPage());
  for (int frame = 0; frame < kFrames; ++frame)
    page.server().AddPage("/frame" + std::to_string(frame) + ".html", FramePage(frame));
  if (!page.Open("/frames.html", kWidth, kHeight)) return false;
  // The frames come after the page itself: the word is found once the last one holds it.
  for (DWORD start = GetTickCount(); GetTickCount() - start < 20000;) {
    std::u16string bookmark;
    if (tw::web::FindWebBrowserText(page.browser(), kWord, true, &bookmark) == S_OK) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    tw::bench::PumpMessages();
  }
  return false;
}

std::vector<std::u16string> TypedPrefixes() {
  std::vector<std::u16string> prefixes;
  const std::u16string word = kWord;
  for (std::size_t length = 1; length <= word.size(); ++length) prefixes.push_back(word.substr(0, length));
  return prefixes;
}

void BM_FindFirstPerTypedCharacter(benchmark::State& state) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  {
    tw::bench::ShownWebPage page;
    if (!OpenFramedPage(page)) state.SkipWithError("no page, or its last frame's word is not found");
    const std::vector<std::u16string> prefixes = TypedPrefixes();
    for (auto _ : state) {
      for (const std::u16string& prefix : prefixes) {
        std::u16string bookmark;  // each character typed searches from the top again
        if (tw::web::FindWebBrowserText(page.browser(), prefix, true, &bookmark) != S_OK) state.SkipWithError("a miss");
      }
      tw::bench::PumpMessages();
    }
  }
  CoUninitialize();
}

// The same prefixes searched in the eight frames' markup (a little more than their text), one
// after another, without case.
void BM_PlainTextSearchPerTypedCharacter(benchmark::State& state) {
  std::u16string text;
  for (int frame = 0; frame < kFrames; ++frame) text += tw::Utf8ToUtf16(FramePage(frame));
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  const std::vector<std::u16string> prefixes = TypedPrefixes();
  for (auto _ : state) {
    std::size_t found = 0;
    for (const std::u16string& prefix : prefixes) found += text.find(prefix);
    benchmark::DoNotOptimize(found);
  }
}

BENCHMARK(BM_FindFirstPerTypedCharacter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainTextSearchPerTypedCharacter)->Unit(benchmark::kMillisecond);

const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "the benchmark thread",
    .threads = 1,
    .report =
        [](const tw::bench::RatioReporter& times) {
          tw::bench::PrintTimeRatio(times, "find/search", "BM_FindFirstPerTypedCharacter",
                                    "BM_PlainTextSearchPerTypedCharacter");
        },
});

}  // namespace
