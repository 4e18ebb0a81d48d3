/*
 * Groups pages by host and, for a typed text, picks, orders and scores what is shown.
 * BuildHostGroups does the costly part beforehand: it sorts by address, starts a group at each
 * change of host, merges equal addresses and stores lower-cased texts. FilterHostGroups then reads
 * those groups without changing them, works on positions and scores, and copies out only the
 * groups that make the list. The group's own methods take the same steps on its `shown` list, in
 * the order SelectShownItems, OrderShownItems, GetScore. The stored `lowered` texts must match
 * `items` position by position.
 */
#include "LocalResultSorting.h"

#include <algorithm>
#include <array>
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

// Bookmarks first, then the later visit: the greater key is the more recent item.
std::uint64_t RecencyKey(const LocalResultItem& item) {
  // The top bit is kept for the bookmark and the visit time is cut to the 63 bits below it. A
  // bookmark visited at time 5 thus still beats every item that is not bookmarked.
  return (item.bookmarked ? std::uint64_t(1) << 63 : 0) | (item.lastvisit & ~(std::uint64_t(1) << 63));
}

// Bookmarks first, then the shorter address.
bool Shorter(const LocalResultItem& a, const LocalResultItem& b) {
  if (a.bookmarked != b.bookmarked) return a.bookmarked;
  return a.uri.size() < b.uri.size();
}

// Whether the lower-cased address or title holds every word.
bool HoldsEveryWord(const std::u16string& uri, const std::u16string& title, const std::vector<std::u16string>& words) {
  for (const auto& word : words)
    if (FindWord(uri, word) == std::u16string::npos && FindWord(title, word) == std::u16string::npos) return false;
  return true;
}

// The positions in `group.items` of the items that hold every word, in address order.
void MatchingItems(const LocalResultGroup& group, const std::vector<std::u16string>& words,
                   std::vector<std::size_t>* matching) {
  matching->clear();
  const auto& items = group.items;
  // Equal sizes are taken as proof that the stored texts belong to the items, so whoever changes
  // `items` must call LowerForSearch again. With unequal sizes the texts are lowered on the spot,
  // which is slower but gives the same matches.
  if (group.lowered.size() == items.size()) {
    for (std::size_t i = 0; i < items.size(); ++i)
      if (HoldsEveryWord(group.lowered[i].uri, group.lowered[i].title, words)) matching->push_back(i);
    return;
  }
  for (std::size_t i = 0; i < items.size(); ++i)
    if (HoldsEveryWord(Lower(items[i].uri), Lower(items[i].title), words)) matching->push_back(i);
}

// The positions in `items` of the shown ones, put in display order: the most recent eight, the
// often-visited lead in front and the rest by address length. On positions, so that a keystroke
// copies only the items that are shown.
void OrderShownPositions(const std::vector<LocalResultItem>& items, const TopSitePageTest& isTopSite,
                         std::vector<std::size_t>* positions) {
  if (positions->empty()) return;
  // Only the most recent eight are put in order; items alike in both keep their address order.
  // Each is sorted by a key of its own (bookmark above every visit time, then the time), read
  // once rather than from the items at every comparison.
  const std::size_t kept = std::min(positions->size(), LocalResultGroup::kMaxShown);
  std::vector<std::pair<std::uint64_t, std::size_t>> keyed;
  keyed.reserve(positions->size());
  // Inverting the key makes the ascending sort put the greatest, most recent key first. The
  // position is the second half of the pair, so equal keys fall back on the lower position.
  for (std::size_t i : *positions) keyed.emplace_back(~RecencyKey(items[i]), i);
  std::partial_sort(keyed.begin(), keyed.begin() + std::ptrdiff_t(kept), keyed.end());
  positions->resize(kept);
  for (std::size_t i = 0; i < kept; ++i) (*positions)[i] = keyed[i].second;
  // The leader is the most recent top site among the kept items; one that did not make the eight
  // is not considered. It is taken out before the sort by length and put back in front, so it
  // comes even before bookmarks.
  std::optional<std::size_t> leader;
  if (isTopSite)
    for (std::size_t i = 0; i < positions->size(); ++i)
      if (isTopSite(items[(*positions)[i]].uri)) {
        leader = (*positions)[i];
        positions->erase(positions->begin() + std::ptrdiff_t(i));
        break;
      }
  std::sort(positions->begin(), positions->end(),
            [&](std::size_t a, std::size_t b) { return Shorter(items[a], items[b]); });
  if (leader) positions->insert(positions->begin(), *leader);
}

}  // namespace

namespace {

// The scores of one word in a title, and in an address with its host, given lower-cased.
int TitleScoreOfLowered(const std::u16string& title, const std::u16string& word) {
  const std::size_t at = FindWord(title, word);
  if (at == std::u16string::npos) return 0;
  if (at == 0) return 4;
  if (at <= 9) return 3;
  return at <= 49 ? 2 : 1;
}

// A word in the host gives 4; elsewhere in the address it gives 2 before position 50 and 1 from
// there on. The default search host loses 2 whether or not the word was found, so the result lies
// between -2 and 4.
int UriScoreOfLowered(const std::u16string& uri, const std::u16string& host, const std::u16string& word) {
  int score = 0;
  if (FindWord(host, word) != std::u16string::npos) {
    score = 4;
  } else if (const std::size_t at = FindWord(uri, word); at != std::u16string::npos) {
    score = at < 50 ? 2 : 1;
  }
  if (host == kDefaultSearchHost) score -= 2;
  return score;
}

// Sums title and address scores over the words. A word at the start of the title and in the host
// gives 4 + 4; a second one at title position 12 and not in the address adds 2, for 10 in all.
int WordsScoreOfLowered(const std::u16string& uri, const std::u16string& title, const std::vector<std::u16string>& words) {
  const std::u16string host = GetUrlAuthority(uri);
  int sum = 0;
  for (const auto& word : words) {
    const int t = TitleScoreOfLowered(title, word), u = UriScoreOfLowered(uri, host, word);
    if (t == 0 && u == 0) return 0;
    sum += t + u;
  }
  return sum;
}

// The item's score from its words' score: a bookmark and recent visits count too.
int ScoreWith(const LocalResultItem& item, int wordsScore, std::int64_t now) {
  int score = wordsScore + (item.bookmarked ? 1 : 0);
  // A last visit of 0 counts as no visit. The visit count is added only inside the recency window,
  // and `now` must be in the same unit as `lastvisit`.
  if (item.lastvisit != 0 && now - std::int64_t(item.lastvisit) < kRecencyWindow) score += item.count;
  return score;
}

}  // namespace

int LocalResultItem::GetTitleScore(const std::u16string& word) const { return TitleScoreOfLowered(Lower(title), word); }

int LocalResultItem::GetUriScore(const std::u16string& word) const {
  const std::u16string lowered = Lower(uri);
  return UriScoreOfLowered(lowered, GetUrlAuthority(lowered), word);
}

int LocalResultItem::GetWordsScore(const std::vector<std::u16string>& words) const {
  return WordsScoreOfLowered(Lower(uri), Lower(title), words);
}

int LocalResultItem::GetScore(const std::vector<std::u16string>& words, std::int64_t now) const {
  return ScoreWith(*this, GetWordsScore(words), now);
}

// Only neighbours are compared, so the items must already be sorted by address. The first item of
// a run absorbs the others.
void LocalResultGroup::MergeDuplicates() {
  if (items.size() < 2) return;
  std::vector<LocalResultItem> merged;
  merged.push_back(std::move(items.front()));
  for (std::size_t i = 1; i < items.size(); ++i) {
    // Fetched anew in each round, because push_back may move the vector's contents and leave an
    // older reference dangling.
    LocalResultItem& s = merged.back();
    LocalResultItem& p = items[i];
    if (p.uri != s.uri) {
      merged.push_back(std::move(p));
      continue;
    }
    // Among several tabs with the same address the one with the lowest group index wins: 1
    // replaces 3, and any tab replaces an index of -1.
    if (!p.tabId.empty() && (s.groupIndex == -1 || p.groupIndex < s.groupIndex)) {
      s.tabId = p.tabId;
      s.groupId = p.groupId;
      s.groupIndex = p.groupIndex;
    }
    // A bookmark's title replaces the one from a plain visit.
    if (p.bookmarked) {
      s.bookmarked = true;
      s.title = p.title;
    }
    if (p.lastvisit > s.lastvisit) s.lastvisit = p.lastvisit;
  }
  items = std::move(merged);
}

void LocalResultGroup::LowerForSearch() {
  lowered.clear();
  lowered.reserve(items.size());
  for (const auto& item : items) lowered.push_back(LoweredText{Lower(item.uri), Lower(item.title)});
}

void LocalResultGroup::SelectShownItems(const std::vector<std::u16string>& words) {
  std::vector<std::size_t> matching;
  MatchingItems(*this, words, &matching);
  shown.clear();
  for (std::size_t i : matching) shown.push_back(items[i]);
}

void LocalResultGroup::OrderShownItems(const TopSitePageTest& isTopSite) {
  std::vector<std::size_t> positions(shown.size());
  for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = i;
  OrderShownPositions(shown, isTopSite, &positions);
  std::vector<LocalResultItem> ordered;
  ordered.reserve(positions.size());
  // Each position occurs once, so moving the items out is possible; those beyond the kept eight
  // are dropped with the old list.
  for (std::size_t i : positions) ordered.push_back(std::move(shown[i]));
  shown = std::move(ordered);
}

// Only the first shown item counts, so the list must be in display order before this is called.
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

// Cuts at blanks and lower-cases each piece, as the search compares with lower-cased texts: "Foo
// Bar " gives "foo" and "bar", and the blank at the end adds nothing.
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
  // The loop stores a group only when the next host begins, so the last one is stored here.
  if (!building.items.empty()) groups.push_back(std::move(building));
  for (auto& group : groups) {
    // Merging comes first because it can shorten `items`, and the lowered texts must match the
    // final list.
    group.MergeDuplicates();
    group.LowerForSearch();
  }
  return groups;
}

std::vector<LocalResultGroup> FilterHostGroups(const std::vector<LocalResultGroup>& groups, const std::u16string& text,
                                               std::int64_t now, const TopSitePageTest& isTopSite) {
  const std::vector<std::u16string> words = SplitTypedWords(text);
  std::vector<LocalResultGroup> ordered;
  if (words.empty()) return ordered;
  // Each group that shows something is kept as its shown positions and its head's score; only
  // the groups that make the list are copied out at the end.
  struct Candidate {
    // Borrowed from the caller's `groups`, which stay unchanged during the call.
    const LocalResultGroup* group;
    std::array<std::size_t, LocalResultGroup::kMaxShown> shown;
    std::size_t count;
    int score;
  };
  std::vector<Candidate> visible;
  std::vector<std::size_t> matching;
  for (const auto& group : groups) {
    MatchingItems(group, words, &matching);
    if (matching.empty()) continue;
    OrderShownPositions(group.items, isTopSite, &matching);
    const std::size_t lead = matching.front();
    const LocalResultItem& head = group.items[lead];
    const int wordsScore = group.lowered.size() == group.items.size()
                               ? WordsScoreOfLowered(group.lowered[lead].uri, group.lowered[lead].title, words)
                               : head.GetWordsScore(words);
    const bool top = isTopSite && isTopSite(head.uri);
    Candidate candidate{&group, {}, matching.size(), ScoreWith(head, wordsScore, now) + (top ? 1 : 0)};
    // The array has room for kMaxShown positions; the copy fits because OrderShownPositions has
    // already cut the list to that length.
    std::copy(matching.begin(), matching.end(), candidate.shown.begin());
    visible.push_back(candidate);
  }
  std::vector<std::size_t> order(visible.size());
  for (std::size_t i = 0; i < visible.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return visible[a].score > visible[b].score; });
  std::vector<int> orderedScores;
  for (std::size_t i = 0; i < order.size() && ordered.size() < kMaxVisibleGroups; ++i) {
    const Candidate& candidate = visible[order[i]];
    LocalResultGroup shown;
    // The resulting groups carry only their shown items; `items` and `lowered` stay empty.
    for (std::size_t i = 0; i < candidate.count; ++i) shown.shown.push_back(candidate.group->items[candidate.shown[i]]);
    ordered.push_back(std::move(shown));
    orderedScores.push_back(candidate.score);
  }
  // Texts of one or two characters mark nothing as strong. Otherwise the best score is the
  // reference, and groups that equal it are strong within the first six places: scores 9, 9, 7
  // mark the first two. Taking front() is possible because groups without a match were skipped
  // above.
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
