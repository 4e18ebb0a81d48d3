#include "BrowserHistory.h"

namespace {

// The engine sends indexes of its own history; a list this long is no tab's history, and an
// index past it would make the list grow without bound.
constexpr int64_t kMaxHistoryEntries = 10000;

// "_" stands for a missing title: the entry then shows its address.
std::pair<std::u16string, std::u16string> NavigationEntry(const std::u16string& url, const std::u16string& title) {
  return {url, title == u"_" ? url : title};
}

}  // namespace

void BrowserHistory::Replace(NavigationList entries, int index) {
  entries_ = std::move(entries);
  index_ = index;
}

bool BrowserHistory::OnEntryCommitted(int64_t index, int commitType, const std::u16string& url,
                                      const std::u16string& title) {
  if (index < 0 || index >= kMaxHistoryEntries) return false;
  if (index >= static_cast<int64_t>(entries_.size())) {
    if (commitType != 1 && commitType != 4) return false;
    entries_.resize(static_cast<std::size_t>(index) + 1);
  }
  entries_[static_cast<std::size_t>(index)] = NavigationEntry(url, title);
  index_ = static_cast<int>(index);
  return true;
}

void BrowserHistory::OnEntryChanged(int64_t index, const std::u16string& url, const std::u16string& title) {
  if (index == static_cast<int64_t>(entries_.size()) && index < kMaxHistoryEntries) {
    entries_.emplace_back();
    index_ = static_cast<int>(index);
  }
  if (index >= 0 && index < static_cast<int64_t>(entries_.size())) {
    entries_[static_cast<std::size_t>(index)] = NavigationEntry(url, title);
  }
}

bool BrowserHistory::OnListPruned(int64_t start, uint32_t count) {
  // A negative start names no entry; the sum is taken in 64 bits so that no count wraps it.
  if (start < 0) return false;
  const int64_t end = start + static_cast<int64_t>(count);
  if (end > static_cast<int64_t>(entries_.size())) {
    entries_.clear();
  } else {
    entries_.erase(entries_.begin() + start, entries_.begin() + end);
  }
  return true;
}

void BrowserHistory::DropLeadingBlankPage() {
  if (entries_.empty() || entries_.front().first != u"about:blank") return;
  entries_.erase(entries_.begin());
  if (index_ > 0) --index_;
}
