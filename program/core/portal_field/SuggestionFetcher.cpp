#include "SuggestionFetcher.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "TabModelSupport.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIPlugin.h"
#include "platform/kernel.h"

namespace portal_field {
namespace {

std::atomic<int> g_running{0};

}  // namespace

struct SuggestionFetcher::State {
  State() : stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)), work(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~State() {
    CloseHandle(stop);
    CloseHandle(work);
  }
  HANDLE stop, work;
  std::mutex lock;  // guards the texts and lists below
  std::u16string pending, text;
  std::vector<std::u16string> keywords, incoming;
  HWND window = nullptr;
  std::size_t read = kMaxSuggestions, keep = kMaxSuggestions;
};

namespace {

void RunWorker(std::shared_ptr<SuggestionFetcher::State> state);

}  // namespace

std::vector<std::u16string> FetchSuggestions(const std::u16string& query, const std::vector<std::u16string>& keywords,
                                             std::size_t read) {
  std::u16string words = query;
  if (const std::size_t blank = query.find(u' '); blank != std::u16string::npos) {
    const std::u16string prefix = query.substr(0, blank);
    if (std::find(keywords.begin(), keywords.end(), prefix) != keywords.end()) words = query.substr(blank + 1);
  }
  auto suggest = PluginByName<YzIRunnablePlugin>("SuggestPlugin");
  if (!suggest) return {};
  auto arguments = tab::MakeParameters({{u"event", u"GetSuggestList"}, {u"text", words}});
  UnknownPtr result;
  if (FAILED(suggest->Run(arguments.Get(), result.Put())) || !result) return {};
  auto list = result.As<YzIStringDictionary>();
  if (!list) return {};
  StringPtr countText;
  list->GetValue(u"count", countText.Put());
  const std::size_t count = std::min<std::size_t>(std::size_t(tab::ParseUnsigned(tab::TextOf(countText.Get()))), read);
  std::vector<std::u16string> items;
  for (std::size_t i = 0; i < count; ++i) {
    StringPtr item;
    list->GetValue(tw::WideFormat(u"item-%d", int(i)).c_str(), item.Put());
    items.push_back(tab::TextOf(item.Get()));
  }
  return items;
}

namespace {

void RunWorker(std::shared_ptr<SuggestionFetcher::State> state) {
  for (;;) {
    HANDLE both[2] = {state->stop, state->work};
    const DWORD woke = WaitForMultipleObjects(2, both, FALSE, 100);
    if (woke == WAIT_OBJECT_0) break;
    if (woke != WAIT_OBJECT_0 + 1) continue;
    ResetEvent(state->work);
    // Keystrokes within these 200 ms make one fetch.
    if (WaitForSingleObject(state->stop, 200) == WAIT_OBJECT_0) break;
    std::u16string query;
    std::vector<std::u16string> keywords;
    {
      std::lock_guard<std::mutex> hold(state->lock);
      query = state->pending;
      keywords = state->keywords;
    }
    std::vector<std::u16string> fetched;
    if (!query.empty()) fetched = FetchSuggestions(query, keywords, state->read);
    if (WaitForSingleObject(state->stop, 0) == WAIT_OBJECT_0) break;  // the field went away meanwhile
    std::lock_guard<std::mutex> hold(state->lock);
    state->incoming.clear();
    for (auto& item : fetched)
      if (item != state->text && state->incoming.size() < state->keep) state->incoming.push_back(std::move(item));
    PostMessageW(state->window, kSuggestionsReady, 0, 0);
  }
  --g_running;
}

}  // namespace

SuggestionFetcher::~SuggestionFetcher() { Stop(); }

int SuggestionFetcher::RunningWorkers() { return g_running.load(); }

void SuggestionFetcher::Request(const std::u16string& text, const std::vector<std::u16string>& keywords,
                                bool announceClear) {
  if (text.empty()) {
    if (state_) {
      std::lock_guard<std::mutex> hold(state_->lock);
      state_->pending.clear();
      state_->incoming.clear();
    }
    if (announceClear) PostMessageW(window_, kSuggestionsReady, 0, 0);
    return;
  }
  if (!state_) {
    state_ = std::make_shared<State>();
    state_->window = window_;
    state_->read = read_;
    state_->keep = keep_;
    ++g_running;
    std::thread(&RunWorker, state_).detach();
  }
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->pending = text;
    state_->text = text;
    state_->keywords = keywords;
  }
  SetEvent(state_->work);
}

std::vector<std::u16string> SuggestionFetcher::Take() {
  if (!state_) return {};
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->incoming;
}

void SuggestionFetcher::Stop() {
  if (!state_) return;
  SetEvent(state_->stop);
  state_.reset();  // the worker keeps its own share until it has ended
}

}  // namespace portal_field
