#include "LocalResultSorting.h"

#include <algorithm>
#include <optional>

#include "core_library/UrlHelpers.h"
#include "platform/utf16.h"

namespace portal_field {
namespace {

std::u16string Lower(std::u16string text) {
  for (char16_t& c : text) c = tw::WideToLower(c);
  return text;
}

// Where the word first stands in the lower-cased text; npos when it does not.
std::size_t FindWord(const std::u16string& lowered, const std::u16string& word) { return lowered.find(word); }

// Bookmarks first, then the later visit.
bool MoreRecent(const LocalResultItem& a, const LocalResultItem& b) {
  if (a.bookmarked != b.bookmarked) return a.bookmarked;
  return a.lastvisit > b.lastvisit;
}

// Bookmarks first, then the shorter address.
bool Shorter(const LocalResultItem& a, const LocalResultItem& b) {
  if (a.bookmarked != b.bookmarked) return a.bookmarked;
  return a.uri.size() < b.uri.size();
}

// The items that hold every word in their address or, failing that, in their title.
std::vector<LocalResultItem> ShownItemsOf(const std::vector<LocalResultItem>& items,
                                          const std::vector<std::u16string>& words) {
  std::vector<LocalResultItem> shown;
  for (const auto& item : items) {
    const std::u16string uri = Lower(item.uri), title = Lower(item.title);
    const bool all = std::all_of(words.begin(), words.end(), [&](const std::u16string& word) {
      return FindWord(uri, word) != std::u16string::npos || FindWord(title, word) != std::u16string::npos;
    });
    if (all) shown.push_back(item);
  }
  return shown;
}

}  // namespace

int LocalResultItem::GetTitleScore(const std::u16string& word) const {
  const std::size_t at = FindWord(Lower(title), word);
  if (at == std::u16string::npos) return 0;
  if (at == 0) return 4;
  if (at <= 9) return 3;
  return at <= 49 ? 2 : 1;
}

int LocalResultItem::GetUriScore(const std::u16string& word) const {
  const std::u16string lowered = Lower(uri);
  const std::u16string host = GetUrlAuthority(lowered);
  int score = 0;
  if (FindWord(host, word) != std::u16string::npos) {
    score = 4;
  } else if (const std::size_t at = FindWord(lowered, word); at != std::u16string::npos) {
    score = at < 50 ? 2 : 1;
  }
  if (host == kDefaultSearchHost) score -= 2;
  return score;
}

int LocalResultItem::GetWordsScore(const std::vector<std::u16string>& words) const {
  int sum = 0;
  for (const auto& word : words) {
    const int t = GetTitleScore(word), u = GetUriScore(word);
    if (t == 0 && u == 0) return 0;
    sum += t + u;
  }
  return sum;
}

int LocalResultItem::GetScore(const std::vector<std::u16string>& words, std::int64_t now) const {
  int score = GetWordsScore(words) + (bookmarked ? 1 : 0);
  if (lastvisit != 0 && now - std::int64_t(lastvisit) < kRecencyWindow) score += count;
  return score;
}

void LocalResultGroup::MergeDuplicates() {
  if (items.size() < 2) return;
  std::vector<LocalResultItem> merged;
  merged.push_back(std::move(items.front()));
  for (std::size_t i = 1; i < items.size(); ++i) {
    LocalResultItem& s = merged.back();
    LocalResultItem& p = items[i];
    if (p.uri != s.uri) {
      merged.push_back(std::move(p));
      continue;
    }
    if (!p.tabId.empty() && (s.groupIndex == -1 || p.groupIndex < s.groupIndex)) {
      s.tabId = p.tabId;
      s.groupId = p.groupId;
      s.groupIndex = p.groupIndex;
    }
    if (p.bookmarked) {
      s.bookmarked = true;
      s.title = p.title;
    }
    if (p.lastvisit > s.lastvisit) s.lastvisit = p.lastvisit;
  }
  items = std::move(merged);
}

void LocalResultGroup::SelectShownItems(const std::vector<std::u16string>& words) {
  shown = ShownItemsOf(items, words);
}

std::size_t LocalResultGroup::FindLeadItem(const TopSitePageTest& isTopSite) const {
  if (!isTopSite) return shown.size();
  for (std::size_t i = 0; i < shown.size(); ++i)
    if (isTopSite(shown[i].uri)) return i;
  return shown.size();
}

void LocalResultGroup::OrderShownItems(const TopSitePageTest& isTopSite) {
  if (shown.empty()) return;
  std::sort(shown.begin(), shown.end(), MoreRecent);
  if (shown.size() > kMaxShown) shown.resize(kMaxShown);
  const std::size_t lead = FindLeadItem(isTopSite);
  std::optional<LocalResultItem> leader;
  if (lead < shown.size()) {
    leader = std::move(shown[lead]);
    shown.erase(shown.begin() + std::ptrdiff_t(lead));
  }
  std::sort(shown.begin(), shown.end(), Shorter);
  if (leader) shown.insert(shown.begin(), std::move(*leader));
}

int LocalResultGroup::GetScore(const std::vector<std::u16string>& words, std::int64_t now,
                               const TopSitePageTest& isTopSite) const {
  if (shown.empty()) return 0;
  const bool top = isTopSite && isTopSite(shown.front().uri);
  return shown.front().GetScore(words, now) + (top ? 1 : 0);
}

LocalResultItem MakeLocalResultItem(std::u16string uri, std::u16string title) {
  if (uri.compare(0, 7, u"http://") == 0) uri.erase(0, 7);
  LocalResultItem item;
  item.uri = std::move(uri);
  item.title = std::move(title);
  return item;
}

std::vector<std::u16string> SplitTypedWords(const std::u16string& text) {
  std::vector<std::u16string> words;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t blank = text.find(u' ', start);
    if (blank == std::u16string::npos) {
      words.push_back(Lower(text.substr(start)));
      break;
    }
    words.push_back(Lower(text.substr(start, blank - start)));
    start = blank + 1;
  }
  return words;
}

std::vector<LocalResultGroup> BuildHostGroups(std::vector<LocalResultItem> items) {
  std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.uri < b.uri; });
  std::vector<LocalResultGroup> groups;
  std::u16string host;
  LocalResultGroup building;
  for (auto& item : items) {
    std::u16string itemHost = GetUrlAuthority(item.uri);
    if (itemHost != host) {
      if (!building.items.empty()) groups.push_back(std::move(building));
      building = LocalResultGroup{};
      host = std::move(itemHost);
    }
    building.items.push_back(std::move(item));
  }
  if (!building.items.empty()) groups.push_back(std::move(building));
  for (auto& group : groups) group.MergeDuplicates();
  return groups;
}

std::vector<LocalResultGroup> FilterHostGroups(const std::vector<LocalResultGroup>& groups, const std::u16string& text,
                                               std::int64_t now, const TopSitePageTest& isTopSite) {
  const std::vector<std::u16string> words = SplitTypedWords(text);
  std::vector<LocalResultGroup> visible;
  if (words.empty()) return visible;
  for (const auto& group : groups) {
    // The visible copy holds the shown items alone: the group's own items stay where they are.
    LocalResultGroup candidate;
    candidate.shown = ShownItemsOf(group.items, words);
    if (candidate.shown.empty()) continue;
    candidate.OrderShownItems(isTopSite);
    visible.push_back(std::move(candidate));
  }
  std::vector<int> scores;
  std::vector<std::size_t> order(visible.size());
  for (std::size_t i = 0; i < visible.size(); ++i) {
    order[i] = i;
    scores.push_back(visible[i].GetScore(words, now, isTopSite));
  }
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return scores[a] > scores[b]; });
  std::vector<LocalResultGroup> ordered;
  std::vector<int> orderedScores;
  for (std::size_t i = 0; i < order.size() && ordered.size() < kMaxVisibleGroups; ++i) {
    ordered.push_back(std::move(visible[order[i]]));
    orderedScores.push_back(scores[order[i]]);
  }
  if (text.size() > 2) {
    int reference = 0;
    for (std::size_t i = 0; i < ordered.size(); ++i) {
      if (reference == 0) {
        reference = orderedScores[i];
        ordered[i].shown.front().strong = true;
      } else {
        ordered[i].shown.front().strong = orderedScores[i] == reference && i < 6;
      }
    }
  }
  return ordered;
}

}  // namespace portal_field
