// The ranking behind the address field's drop-down: the history entries, bookmarks and open tabs
// of one host form a group; a group shows the items that hold every typed word, ordered by
// bookmark, recency and address length with its most recent often-visited page in front, and
// the groups stand by the score of their head. Value types and functions without state; UI
// thread (the benchmark runs them on its own).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace portal_field {

// One candidate row; the address loses a leading "http://" when the item is made.
struct LocalResultItem {
  std::u16string uri;
  std::u16string title;
  std::u16string favicon;
  std::uint64_t lastvisit = 0;  // seconds since 1970, 0 when never visited
  std::u16string groupId;
  std::int32_t groupIndex = -1;  // the open tab's group position, -1 for no tab
  std::u16string tabId;
  bool bookmarked = false;
  bool strong = false;
  std::int32_t count = 0;

  int GetTitleScore(const std::u16string& word) const;
  int GetUriScore(const std::u16string& word) const;
  int GetWordsScore(const std::vector<std::u16string>& words) const;
  int GetScore(const std::vector<std::u16string>& words, std::int64_t now) const;
};

// Whether the address is one of the often-visited pages of an often-visited host.
using TopSitePageTest = std::function<bool(const std::u16string& uri)>;

struct LocalResultGroup {
  static constexpr std::size_t kMaxShown = 8;

  std::vector<LocalResultItem> items;  // one host's items, in address order
  std::vector<LocalResultItem> shown;  // the matching ones in display order, at most 8
  bool expanded = false;
  // Each item's address and title lower-cased, in the order of `items`, made once when the
  // groups are built so that a keystroke only searches; empty for a group made otherwise.
  struct LoweredText {
    std::u16string uri, title;
  };
  std::vector<LoweredText> lowered;

  void MergeDuplicates();
  void LowerForSearch();
  void SelectShownItems(const std::vector<std::u16string>& words);
  void OrderShownItems(const TopSitePageTest& isTopSite);
  int GetScore(const std::vector<std::u16string>& words, std::int64_t now, const TopSitePageTest& isTopSite) const;
};

// The host of the built-in default web search engine, whose addresses score lower.
inline constexpr char16_t kDefaultSearchHost[] = u"search.ombrix.example";
inline constexpr std::int64_t kRecencyWindow = 1209600;  // 14 days
inline constexpr std::size_t kMaxVisibleGroups = 8;

LocalResultItem MakeLocalResultItem(std::u16string uri, std::u16string title);
// The typed text cut at every blank, lower-cased: a leading blank and each blank after another
// give an empty word, a trailing blank none.
std::vector<std::u16string> SplitTypedWords(const std::u16string& text);
// The items sorted by address, cut into host groups, each with its duplicates merged.
std::vector<LocalResultGroup> BuildHostGroups(std::vector<LocalResultItem> items);
// The groups that show something for the text, in group order, at most 8, with the strong
// marks set on their heads when the text is longer than 2 characters.
std::vector<LocalResultGroup> FilterHostGroups(const std::vector<LocalResultGroup>& groups, const std::u16string& text,
                                               std::int64_t now, const TopSitePageTest& isTopSite);

}  // namespace portal_field
