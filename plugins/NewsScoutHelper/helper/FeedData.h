// The feed parser: the text of an RSS 0.9x/2.0, RSS 1.0 or Atom 1.0 feed to the feed's own link
// and one entry per item with title, link, date and thumbnail. Pure functions over the caller's
// data; any thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "helper/XmlTree.h"

struct TRSSEntry {
  std::u16string Title;     // one line
  std::u16string Link;      // starts with "http"; entries without one are dropped
  double Updated = 0;       // local date-time (days since 1899-12-30); 0 when unreadable
  std::u16string ImageUrl;  // RSS "media:thumbnail"
  std::u16string pubDate;   // the text the date was read from
  int FTag = 0;             // position in the feed, for a stable sort
};

struct TRSSEntryList {
  std::u16string Link;  // the feed's own link
  std::vector<std::unique_ptr<TRSSEntry>> Items;
};

// Null for text that is no XML or no feed; a feed without entries gives an empty list.
std::unique_ptr<TRSSEntryList> ParseFeedText(const std::u16string& text);
bool ParseFeedTree(const TXMLList& tree, TRSSEntryList& list);

// The date text of a feed as local date-time: RFC 822 ("Mon, 02 Jan 2006 15:04:05 +0900", also
// "GMT", "EST" to "PDT", "JST") when `rfc822`, else W3C ("2006-01-02T15:04:05.5-05:30"). A
// dated time with a zone becomes the local time of that instant under the zone rules; a time
// without a zone, and a date alone, are taken as written. 0 when unreadable.
double ParseFeedDate(const std::u16string& text, bool rfc822);

std::u16string ItemText(const TXMLItemType& record, bool html);
bool LooksLikeHtml(const std::u16string& text);
std::u16string StripTags(const std::u16string& text, bool trim);
std::u16string DecodeEntities(const std::u16string& text, bool withNbsp);
std::u16string RemoveLineBreaks(const std::u16string& text);
std::u16string NormalizeLineBreaks(const std::u16string& text);
int MonthIndex(const std::u16string& text);
bool IsHttpLink(const std::u16string& text);
bool IsRawContentElement(const TXMLItemType& record);

// Titles longer than this are cut before any decoding: a headline needs no more, and the text
// passes stay short on hostile feeds.
inline constexpr std::size_t kMaxTitleLength = 1000;
