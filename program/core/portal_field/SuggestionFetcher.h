// SuggestionFetcher: the web suggestions of the field window, fetched on a worker thread of its
// own. The UI thread hands the typed text over; the worker waits 200 ms after the last request,
// fetches through "SuggestPlugin", keeps at most three items that differ from the text and posts
// `kSuggestionsReady` to the window, which takes them with Take. The state the two threads share
// is reference counted: a fetcher that goes away stops the worker and never waits for it, and a
// worker that finishes a fetch afterwards only drops its results. Made and used on the UI thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/user.h"

namespace portal_field {

inline constexpr UINT kSuggestionsReady = 0x8001;
inline constexpr std::size_t kMaxSuggestions = 3;

class SuggestionFetcher {
 public:
  // `read` items of an answer are looked at, and at most `keep` that differ from the text kept.
  explicit SuggestionFetcher(HWND window, std::size_t read = kMaxSuggestions, std::size_t keep = kMaxSuggestions)
      : window_(window), read_(read), keep_(keep) {}
  ~SuggestionFetcher();
  SuggestionFetcher(const SuggestionFetcher&) = delete;
  SuggestionFetcher& operator=(const SuggestionFetcher&) = delete;

  // Asks for the suggestions of the text (the worker starts with the first); an empty text
  // clears them at once, and says so to the window unless `announceClear` is false.
  // `keywords` are the search services' shortcut words, whose prefix the worker strips before it
  // asks.
  void Request(const std::u16string& text, const std::vector<std::u16string>& keywords, bool announceClear = true);
  // The suggestions the worker delivered last.
  std::vector<std::u16string> Take();
  void Stop();
  bool Started() const { return state_ != nullptr; }

  // How many workers are still running, those of fetchers gone included.
  static int RunningWorkers();

  // What the fetcher and its worker share.
  struct State;

 private:
  HWND window_;
  std::size_t read_, keep_;
  std::shared_ptr<State> state_;
};

// The first `read` items of a "GetSuggestList" answer for the query, its keyword prefix
// stripped; nothing when "SuggestPlugin" answers nothing.
std::vector<std::u16string> FetchSuggestions(const std::u16string& query, const std::vector<std::u16string>& keywords,
                                             std::size_t read = kMaxSuggestions);

}  // namespace portal_field
