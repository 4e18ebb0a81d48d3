/*
 * Turns the text of an RSS or Atom feed into a list of entries by walking an XML tree of tags,
 * values, attributes and children. ParseFeedText loads the document and builds the tree;
 * ParseFeedTree then looks at the root element and hands the whole tree to the RSS or the Atom
 * walker. The walkers build one entry at a time from an item's children, and an entry whose link
 * fails the http test is dropped on its way to the list. Titles, links and dates pass through the
 * text helpers at the end, whose order matters: cut, strip tags, decode, then tidy line breaks.
 * Nothing is kept between calls.
 */
#include "helper/FeedData.h"

#include "helper/SiteUpdatesUtils.h"
#include "platform/utf16.h"

namespace {

bool SameText(std::u16string_view a, std::u16string_view b) { return tw::WideCompareNoCase(a, b) == 0; }

bool HasChildren(const TXMLItemType& record) { return record.items && !record.items->empty(); }

// Everything up to and including the space counts as blank, so control characters go too; a text
// of blanks alone gives an empty one.
std::u16string TrimRight(const std::u16string& text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] <= u' ') --end;
  return text.substr(0, end);
}

// The first attribute of that name, or null.
const TXMLItemType* Attribute(const TXMLItemType& record, std::u16string_view name) {
  if (!record.attributes) return nullptr;
  for (const TXMLItemType& a : *record.attributes)
    if (SameText(a.tag, name)) return &a;
  return nullptr;
}

// The link elements' rule: an alternate link (RFC 4287 makes a link without rel one) sets the
// target; another only fills an empty target.
void TakeLink(const TXMLItemType& record, std::u16string& target, bool normalize) {
  // Without attributes the element's own text is the link, as in RSS, and it replaces whatever an
  // earlier link left in the target.
  if (!record.attributes) {
    target = normalize ? NormalizeLineBreaks(record.value) : record.value;
    return;
  }
  std::u16string candidate;
  // A link without rel counts as alternate, hence the starting value. With rel "self" to A
  // followed by rel "alternate" to B, A fills the empty target and B then replaces it; in the
  // opposite order B stays.
  bool hasCandidate = false, alternate = true;
  for (const TXMLItemType& a : *record.attributes) {
    if (SameText(a.tag, u"href")) {
      candidate = normalize ? NormalizeLineBreaks(a.value) : a.value;
      hasCandidate = true;
    } else if (SameText(a.tag, u"rel")) {
      alternate = SameText(tw::WideTrim(a.value), u"alternate");
    }
  }
  // A link with attributes but no href leaves the target as it was, rather than clearing it.
  if (!hasCandidate) return;
  if (alternate || target.empty()) target = candidate;
}

// The cut comes first, so the trimming and copying work on at most kMaxTitleLength characters;
// trimming after the cut also removes a blank that the cut left at the end.
std::u16string TitleText(const std::u16string& text) {
  return NormalizeLineBreaks(TrimRight(text.substr(0, kMaxTitleLength)));
}

std::unique_ptr<TRSSEntry> KeepIfHttp(std::unique_ptr<TRSSEntry> entry) {
  return IsHttpLink(entry->Link) ? std::move(entry) : nullptr;
}

// Children are taken in document order, and a later title, link or date replaces an earlier one.
// The result is null when no usable link was found.
std::unique_ptr<TRSSEntry> ParseRssItem(const TXMLList& children) {
  auto entry = std::make_unique<TRSSEntry>();
  for (const TXMLItemType& child : children) {
    const std::u16string& tag = child.tag;
    if (SameText(tag, u"title")) {
      entry->Title = TitleText(ItemText(child, true));
    } else if (SameText(tag, u"link")) {
      entry->Link = NormalizeLineBreaks(ItemText(child, true));
    } else if (SameText(tag, u"guid")) {
      // A guid only stands in for a missing link: it is passed over once a link is known, and a
      // link element that comes after it overwrites it. It must say isPermaLink "true" itself,
      // because other guids may be mere identifiers.
      if (!entry->Link.empty()) continue;
      const TXMLItemType* permaLink = Attribute(child, u"isPermaLink");
      if (permaLink && SameText(permaLink->value, u"true")) entry->Link = NormalizeLineBreaks(ItemText(child, true));
    } else if (SameText(tag, u"dc:date") || SameText(tag, u"a10:updated") || SameText(tag, u"pubDate") ||
               SameText(tag, u"lastBuildDate")) {
      entry->pubDate = NormalizeLineBreaks(child.value);
      // The tag decides the date format: pubDate and lastBuildDate are read as RFC 822, dc:date
      // and a10:updated as W3C dates. Both fields come from the same element, so pubDate stays the
      // source text of Updated.
      entry->Updated = ParseFeedDate(entry->pubDate, SameText(tag, u"pubDate") || SameText(tag, u"lastBuildDate"));
    } else if (SameText(tag, u"media:thumbnail")) {
      if (const TXMLItemType* url = Attribute(child, u"url")) entry->ImageUrl = NormalizeLineBreaks(url->value);
    }
  }
  return KeepIfHttp(std::move(entry));
}

// Declared ahead because the two functions call each other: a multipart element hands its children
// back to this one.
void ParseAtomContent(const TXMLItemType& record, std::u16string& text, std::u16string& html, std::u16string& base);

void ParseAtomContentByType(const TXMLItemType& record, const std::u16string& type, std::u16string& text,
                            std::u16string& html, std::u16string& base) {
  const std::u16string lower = tw::WideLower(type);
  if (lower == u"multipart/alternative") {
    if (record.items)
      for (const TXMLItemType& child : *record.items) ParseAtomContent(child, text, html, base);
  } else if (lower == u"text/plain" || lower == u"text") {
    // Plain text overwrites while the HTML branch below only fills what is empty, so a non-empty
    // text/plain part supplies the text whether it comes before or after the HTML part.
    text = DecodeEntities(record.value, false);
  } else if (lower == u"text/html" || lower == u"html" || lower == u"application/xhtml+xml" || lower == u"xhtml") {
    if (text.empty()) text = DecodeEntities(record.value, false);
    if (html.empty()) html = DecodeEntities(record.cdata, false);
  }
}

void ParseAtomContent(const TXMLItemType& record, std::u16string& text, std::u16string& html, std::u16string& base) {
  if (!record.attributes) {
    text = DecodeEntities(record.value, false);
    html = DecodeEntities(record.cdata, false);
    return;
  }
  std::u16string mode, type;
  bool hasMode = false;
  for (const TXMLItemType& a : *record.attributes) {
    if (SameText(a.tag, u"mode")) mode = a.value, hasMode = true;
    else if (SameText(a.tag, u"type")) type = a.value;
    else if (SameText(a.tag, u"xml:base")) base = a.value;
  }
  // A mode that is "escaped" or "xml" settles the matter without a look at the type. Both fill
  // only html, so a title in such a form takes the caller's tag-stripping path.
  if (hasMode && SameText(mode, u"escaped")) {
    html = record.cdata.empty() ? DecodeEntities(record.value, false) : record.cdata;
  } else if (hasMode && SameText(mode, u"xml")) {
    html = record.cdata;
  } else {
    ParseAtomContentByType(record, type, text, html, base);
  }
}

// The three kinds of date are collected during the loop and chosen after it, so the order of the
// elements in the entry has no influence on which one wins.
std::unique_ptr<TRSSEntry> ParseAtomEntry(const TXMLList& children) {
  auto entry = std::make_unique<TRSSEntry>();
  std::u16string published, issued, updated;
  for (const TXMLItemType& child : children) {
    const std::u16string& tag = child.tag;
    if (SameText(tag, u"title")) {
      std::u16string text, html, base;
      ParseAtomContent(child, text, html, base);
      // Plain text is preferred and HTML is the fallback with its tags stripped. Both are cut
      // before the second decoding, which also turns "&nbsp;" into a space; the first one, in
      // ParseAtomContent, leaves it alone. With neither, the title stays as it was.
      if (!text.empty())
        entry->Title = TitleText(RemoveLineBreaks(DecodeEntities(text.substr(0, kMaxTitleLength), true)));
      else if (!html.empty())
        entry->Title = TitleText(RemoveLineBreaks(StripTags(html.substr(0, kMaxTitleLength), true)));
    } else if (SameText(tag, u"link")) {
      TakeLink(child, entry->Link, true);
    } else if (SameText(tag, u"published") || SameText(tag, u"created")) {
      published = NormalizeLineBreaks(child.value);
    } else if (SameText(tag, u"issued")) {
      issued = NormalizeLineBreaks(child.value);
    } else if (SameText(tag, u"modified") || SameText(tag, u"updated")) {
      updated = NormalizeLineBreaks(child.value);
    }
  }
  if (!published.empty() || !issued.empty() || !updated.empty()) {
    // Order of preference: published (or created), then issued, then updated (or modified).
    entry->pubDate = !published.empty() ? published : !issued.empty() ? issued : updated;
    entry->Updated = ParseFeedDate(entry->pubDate, false);
  }
  return KeepIfHttp(std::move(entry));
}

// Takes ownership; a null entry, which is how KeepIfHttp reports a dropped one, adds nothing.
void AppendEntry(TRSSEntryList& list, std::unique_ptr<TRSSEntry> entry) {
  if (entry) list.Items.push_back(std::move(entry));
}

// The tree's depth is bounded by the document's, so the walk's recursion is too.
void ParseRssTree(const TXMLList& records, TRSSEntryList& list, int depth) {
  for (const TXMLItemType& record : records) {
    // At the top level only the feed's root may be entered; any other element ends the walk.
    if (depth == 0 && !SameText(record.tag, u"rss") && !SameText(record.tag, u"rdf:rdf")) {
      if (record.nodeType == 0) continue;  // white space around the root
      return;
    }
    // Items are gathered from depth 1 alone. RSS 1.0 puts them beside the channel, directly under
    // the root, and RSS 2.0 puts them inside it; the channel branch reads the latter itself, so
    // the recursion below does not add them a second time.
    if (depth == 1 && HasChildren(record)) {
      if (SameText(record.tag, u"item")) {
        AppendEntry(list, ParseRssItem(*record.items));
      } else if (SameText(record.tag, u"channel")) {
        // The last link element of the channel is the one that stands.
        for (const TXMLItemType& child : *record.items)
          if (SameText(child.tag, u"link")) list.Link = ItemText(child, true);
        for (const TXMLItemType& child : *record.items)
          if (SameText(child.tag, u"item") && HasChildren(child)) AppendEntry(list, ParseRssItem(*child.items));
      }
    }
    if (HasChildren(record)) ParseRssTree(*record.items, list, depth + 1);
  }
}

void ParseAtomTree(const TXMLList& records, TRSSEntryList& list, int depth) {
  for (const TXMLItemType& record : records) {
    if (depth == 0 && !SameText(record.tag, u"feed")) {
      if (record.nodeType == 0) continue;
      return;
    }
    // Entries and the feed's own link are direct children of the root. The entries' links lie
    // deeper and are read by ParseAtomEntry, so they cannot replace the feed's link.
    if (depth == 1) {
      if (SameText(record.tag, u"entry") && HasChildren(record)) AppendEntry(list, ParseAtomEntry(*record.items));
      else if (SameText(record.tag, u"link")) TakeLink(record, list.Link, false);
    }
    if (HasChildren(record)) ParseAtomTree(*record.items, list, depth + 1);
  }
}

// The zone of a date's end: "Z", a numeric "+hh:mm"/"+hhmm"/"+hh", or an RFC 822 name; minutes
// east of UTC.
bool ZoneMinutes(std::u16string zone, int& minutes) {
  zone = tw::WideUpper(tw::WideTrim(zone));
  static const std::pair<std::u16string_view, int> kNamed[] = {
      {u"Z", 0},        {u"UT", 0},       {u"UTC", 0},      {u"GMT", 0},      {u"EST", -5 * 60},
      {u"EDT", -4 * 60}, {u"CST", -6 * 60}, {u"CDT", -5 * 60}, {u"MST", -7 * 60}, {u"MDT", -6 * 60},
      {u"PST", -8 * 60}, {u"PDT", -7 * 60}, {u"JST", 9 * 60}};
  // Named zones go first, as they carry no sign. On every failure below, minutes keeps the
  // caller's value.
  for (const auto& [name, offset] : kNamed)
    if (zone == name) return minutes = offset, true;
  if (zone.size() < 3 || (zone[0] != u'+' && zone[0] != u'-')) return false;
  std::u16string digits;
  for (std::size_t i = 1; i < zone.size(); ++i) {
    if (zone[i] == u':') continue;
    if (!tw::WideIsDigit(zone[i])) return false;
    digits += zone[i];
  }
  // Colons were skipped, so "+09", "+0900" and "+09:00" all arrive here as two or four digits.
  if (digits.size() != 2 && digits.size() != 4) return false;
  const int hours = (digits[0] - u'0') * 10 + (digits[1] - u'0');
  const int mins = digits.size() == 4 ? (digits[2] - u'0') * 10 + (digits[3] - u'0') : 0;
  if (hours > 23 || mins > 59) return false;
  // The sign applies to hours and minutes together: "-05:30" gives -(5 * 60 + 30) = -330.
  minutes = (zone[0] == u'-' ? -1 : 1) * (hours * 60 + mins);
  return true;
}

struct TimeFields {
  int hour = 0, minute = 0, second = 0;
  bool present = false;
  std::u16string rest;  // what follows the seconds
};

// Finds the time by its first colon, with the hour in the two characters before it, so it serves
// both a bare clock and a whole W3C date. In "2006-01-02T15:04:05.5-05:30" the colon is at 13, so
// the hour starts at 11, the minute at 14 and the second at 17; the fraction is skipped and rest
// becomes "-05:30".
TimeFields ReadTime(const std::u16string& text) {
  TimeFields t;
  const std::size_t colon = text.find(u':');
  if (colon == std::u16string::npos || colon < 2) return t;
  const std::size_t p = colon - 2;
  t.present = true;
  t.hour = StrToIntLenient(text.substr(p, 2));
  if (t.hour == 24) t.hour = 0;
  t.minute = StrToIntLenient(text.substr(p + 3, 2));
  // Seconds are optional: after "15:04" the end lies just past the minute, and the zone may start
  // there.
  std::size_t end = p + 5;
  if (end < text.size() && text[end] == u':') {
    t.second = StrToIntLenient(text.substr(p + 6, 2));
    end = p + 8;
  }
  // A fraction of the second is read past.
  if (end < text.size() && (text[end] == u'.' || text[end] == u',')) {
    ++end;
    while (end < text.size() && tw::WideIsDigit(text[end])) ++end;
  }
  t.rest = end < text.size() ? text.substr(end) : std::u16string();
  return t;
}

double WithZone(double written, const TimeFields& time) {
  // Zero marks an unreadable date and must come through unshifted, or it would turn into a
  // real-looking one.
  if (written == 0 || !time.present) return written;
  int minutes = 0;
  if (!ZoneMinutes(time.rest, minutes)) return written;
  // Dates count in days and a day has 1440 minutes. For 15:04:05 +0900 the shift is 540 / 1440 =
  // 0.375, which gives 06:04:05 UTC, and that is then made local.
  return LocalTimeOfUtc(written - minutes / 1440.0);
}

}  // namespace

// The first node that is not of type 0 decides. True means the root was recognised, even when no
// entry was found; entries are appended to what the list already holds.
bool ParseFeedTree(const TXMLList& tree, TRSSEntryList& list) {
  for (const TXMLItemType& first : tree) {
    if (first.nodeType == 0) continue;
    if (SameText(first.tag, u"rss") || SameText(first.tag, u"rdf:rdf")) {
      ParseRssTree(tree, list, 0);
      return true;
    }
    if (SameText(first.tag, u"feed")) {
      ParseAtomTree(tree, list, 0);
      return true;
    }
    return false;
  }
  return false;
}

std::unique_ptr<TRSSEntryList> ParseFeedText(const std::u16string& text) {
  const TXmlDocumentPtr document = LoadXmlDocument(text);
  if (!document) return nullptr;
  // The root's name is needed before the tree is built, because only Atom has elements whose
  // content is to be taken raw.
  const bool atom = SameText(RootElementName(*document), u"feed");
  const TXMLList tree = XMLNodesToTree(*document, true, atom ? TRawContentPredicate(&IsRawContentElement) : nullptr);
  auto list = std::make_unique<TRSSEntryList>();
  if (!ParseFeedTree(tree, *list)) return nullptr;
  return list;
}

double ParseFeedDate(const std::u16string& whole, bool rfc822) {
  std::u16string text(tw::WideTrim(whole));
  if (text.empty()) return 0;
  if (rfc822) {
    const std::size_t comma = text.find(u',');
    if (comma == std::u16string::npos) return 0;
    text = std::u16string(tw::WideTrim(std::u16string_view(text).substr(comma + 1)));
    // "02 Jan 2006 15:04:05 +0900": day, month, year, then the time and its zone.
    std::vector<std::u16string> parts(1);
    // Splits at spaces, a run of them counting as one. The list starts with one empty part, so
    // back() is valid from the first character on.
    for (char16_t c : text) {
      if (c == u' ') {
        if (!parts.back().empty()) parts.emplace_back();
      } else {
        parts.back() += c;
      }
    }
    if (parts.size() < 3) return 0;
    const int day = StrToIntLenient(parts[0]);
    int month = MonthIndex(parts[1]);
    // Zero from MonthIndex means no month name, so the part is tried as a number.
    if (!month) month = StrToIntLenient(parts[1]);
    int year = StrToIntLenient(parts[2]);
    // A year of one or two digits is placed in this century: "06" becomes 2006.
    if (parts[2].size() <= 2) year += 2000;
    std::u16string clock;
    // Parts from the fourth on are joined again with single spaces, so "15:04:05 +0900" reaches
    // ReadTime without the date before it.
    for (std::size_t i = 3; i < parts.size(); ++i) clock += (i > 3 ? u" " : u"") + parts[i];
    const TimeFields time = ReadTime(clock);
    if (time.present) {
      TimeFields zoned = time;
      zoned.rest = std::u16string(tw::WideTrim(time.rest));
      return WithZone(EncodeDateTime(year, month, day, time.hour, time.minute, time.second), zoned);
    }
    return EncodeDateTime(year, month, day, 0, 0, 0);
  }
  // W3C fields sit at fixed places: year at 0, month at 5, day at 8. A missing month or day counts
  // as 1, so "2006-03" is 1 March 2006. The length tests matter because substr throws when the
  // start lies beyond the end.
  const int year = StrToIntLenient(text.substr(0, 4));
  const int month = text.size() >= 6 ? StrToIntLenient(text.substr(5, 2)) : 1;
  const int day = text.size() >= 8 ? StrToIntLenient(text.substr(8, 2)) : 1;
  const TimeFields time = ReadTime(text);
  return WithZone(EncodeDateTime(year, month, day, time.hour, time.minute, time.second), time);
}

std::u16string ItemText(const TXMLItemType& record, bool html) {
  const std::u16string& value = record.value;
  // Tags are stripped from the value only when it looks like HTML, so a headline such as "a < b >
  // c" keeps its signs. Stripping comes before decoding, so that an escaped "&lt;" is not taken
  // for the start of a tag.
  std::u16string t = html && LooksLikeHtml(value) ? DecodeEntities(StripTags(value, true), true) : DecodeEntities(value, true);
  // The CDATA text counts only when the value yields nothing; with html set its tags are stripped
  // without the test.
  if (t.empty())
    t = html ? DecodeEntities(StripTags(record.cdata, true), true) : DecodeEntities(record.cdata, true);
  return t.empty() ? t : RemoveLineBreaks(t);
}

// Both angle brackets are required, then a closing tag or one of a few common tags; brackets alone
// do not make a text HTML.
bool LooksLikeHtml(const std::u16string& text) {
  if (text.find(u'<') == std::u16string::npos || text.find(u'>') == std::u16string::npos) return false;
  const std::u16string lower = tw::WideLower(text);
  const auto has = [&lower](std::u16string_view part) { return lower.find(part) != std::u16string::npos; };
  return has(u"</") || has(u"<br>") || has(u"<p>") || has(u"<span>") || has(u"<div>") || has(u"<blockquote>") ||
         (has(u"<br") && has(u"/>")) || (has(u"<img") && has(u"src")) || (has(u"<a") && has(u"href"));
}

std::u16string StripTags(const std::u16string& text, bool trim) {
  // A text without "<" comes back as it is, without decoding or trimming even when trim is set.
  if (text.empty() || text.find(u'<') == std::u16string::npos) return text;
  std::u16string out;
  bool removed = false;
  std::size_t at = 0;
  while (true) {
    const std::size_t open = text.find(u'<', at);
    if (open == std::u16string::npos) break;
    const std::size_t close = text.find(u'>', open);
    // A "<" that is never closed is no tag: it stays, with all that follows it.
    if (close == std::u16string::npos) break;
    out.append(text, at, open - at);
    at = close + 1;
    removed = true;
  }
  out.append(text, at, std::u16string::npos);
  if (removed) out = DecodeEntities(out, true);
  if (trim) out = std::u16string(tw::WideTrim(out, u"\r\n "));
  return out;
}

std::u16string DecodeEntities(const std::u16string& text, bool withNbsp) {
  if (text.find(u'&') == std::u16string::npos) return text;
  // Repeated replacement of "&amp;" ends where each "&" has shed every "amp;" after it; the
  // other replacements hold no "&" and take one pass each.
  std::u16string out;
  out.reserve(text.size());
  // "&amp;amp;lt;" keeps its "&", skips "amp;" twice and leaves "&lt;", which the replacement
  // below makes "<". This is why the ampersands go first. The comparison may start right at the
  // end of the text, where it simply finds no match.
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] != u'&') continue;
    while (text.compare(i + 1, 4, u"amp;") == 0) i += 4;
  }
  out = ReplaceAllText(out, u"&lt;", u"<");
  out = ReplaceAllText(out, u"&gt;", u">");
  out = ReplaceAllText(out, u"&quot;", u"\"");
  out = ReplaceAllText(out, u"&hellip;", u"\u2026");
  if (withNbsp) out = ReplaceAllText(out, u"&nbsp;", u" ");
  return out;
}

// The characters are dropped with no space put in their place.
std::u16string RemoveLineBreaks(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text)
    if (c != u'\r' && c != u'\n' && c != u'\t') out += c;
  return out;
}

// Every line break ends up as a single CR: CR LF loses its CR here and the LF then becomes one.
// Tabs are dropped.
std::u16string NormalizeLineBreaks(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\t') continue;
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;  // the LF ends it
    out += c == u'\n' ? u'\r' : c;
  }
  return out;
}

// Gives 1 to 12, or 0 for anything but a three-letter English name, in any case.
int MonthIndex(const std::u16string& text) {
  static const char16_t* const kMonths[] = {u"jan", u"feb", u"mar", u"apr", u"may", u"jun",
                                            u"jul", u"aug", u"sep", u"oct", u"nov", u"dec"};
  const std::u16string lower = tw::WideLower(tw::WideTrim(text));
  for (int i = 0; i < 12; ++i)
    if (lower == kMonths[i]) return i + 1;
  return 0;
}

// Tests the first four characters alone, so "https" passes as well; a shorter text simply fails.
bool IsHttpLink(const std::u16string& text) { return tw::WideCompareNoCase(text.substr(0, 4), u"http") == 0; }

bool IsRawContentElement(const TXMLItemType& record) {
  if (!record.attributes) return false;
  const std::u16string tag = tw::WideLower(record.tag);
  if (tag != u"content" && tag != u"tagline" && tag != u"summary" && tag != u"title") return false;
  const TXMLItemType* mode = Attribute(record, u"mode");
  const TXMLItemType* type = Attribute(record, u"type");
  // When a mode is present it decides alone, and the type is not consulted.
  if (mode) return SameText(mode->value, u"xml");
  if (!type) return false;
  const std::u16string t = tw::WideLower(type->value);
  if (t == u"text/html" || t == u"html") return true;
  // XHTML counts as raw only when the record has neither value nor CDATA text, that is, when its
  // content must lie in child elements.
  return (t == u"application/xhtml+xml" || t == u"xhtml") && record.value.empty() && record.cdata.empty();
}
