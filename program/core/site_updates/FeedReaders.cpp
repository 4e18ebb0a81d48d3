/*
 * Extracts title and link pairs from a parsed feed. ReadFeedPairs offers the root to the RDF, RSS
 * and Atom readers in that order, and the first that recognises its tag and layout settles the
 * result. The readers pass items through a helper that picks title and page link, and AddPair
 * drops incomplete pairs and tells them when to stop. Links are resolved against the feed's
 * address and kept if they come out as http or https with a host.
 */
#include "FeedReaders.h"

#include <algorithm>

namespace site_updates {
namespace {

// Lowers the element's side alone, so the tag must be given in lower case. Prefixes count:
// "media:title" is not "title".
bool IsTag(const FeedElement& element, std::u16string_view tag) { return AsciiLowerCase(element.tag) == tag; }

// Appends a pair that has both parts; true when the list is full.
bool AddPair(std::vector<FeedPair>& pairs, FeedPair pair) {
  if (!pair.title.empty() && !pair.link.empty()) pairs.push_back(std::move(pair));
  // The limit counts kept pairs, so items without a title or link use up none of it.
  return pairs.size() >= kFeedMaxPairs;
}

FeedPair ReadRssItem(const FeedElement& item, const std::u16string& feedAddress) {
  FeedPair pair;
  std::u16string permalink;
  for (const FeedElement& child : item.children) {
    if (IsTag(child, u"title")) pair.title = child.value;
    else if (IsTag(child, u"link")) pair.link = ResolveFeedLink(feedAddress, child.value);
    // A guid is the item's page unless it says it is not; it stands in for a missing link.
    else if (IsTag(child, u"guid") && AsciiLowerCase(TrimFeedText(child.Attribute(u"isPermaLink"))) != u"false")
      permalink = ResolveFeedLink(feedAddress, child.value);
  }
  // Decided after the loop because the guid may come before the link. A link that does not resolve
  // to a web address counts as missing too.
  if (pair.link.empty()) pair.link = permalink;
  return pair;
}

// The entry's page is its first link without a relation or with "alternate"; other relations
// (replies, enclosure, self) name comment feeds, media and the like, used only when nothing
// better is there, the last of them then.
FeedPair ReadAtomEntry(const FeedElement& entry, const std::u16string& feedAddress) {
  FeedPair pair;
  std::u16string page, other;
  for (const FeedElement& child : entry.children) {
    if (IsTag(child, u"title")) {
      pair.title = child.value;
    } else if (IsTag(child, u"link")) {
      const std::u16string href = ResolveFeedLink(feedAddress, child.Attribute(u"href"));
      const std::u16string rel = AsciiLowerCase(TrimFeedText(child.Attribute(u"rel")));
      if (rel.empty() || rel == u"alternate") {
        // A page link that failed to resolve leaves page empty, so a later one can still fill it.
        if (page.empty()) page = href;
      } else if (!href.empty()) {
        other = href;
      }
    }
  }
  pair.link = page.empty() ? other : page;
  return pair;
}

struct AddressParts {
  std::u16string scheme, authority, path, query;  // query with its '?'
};

// scheme "://" authority path ["?" query] ["#" fragment]; none for an address of another form.
bool SplitAddress(const std::u16string& address, AddressParts& parts) {
  const std::size_t colon = address.find(u':');
  if (colon == std::u16string::npos || address.compare(colon, 3, u"://") != 0) return false;
  parts.scheme = AsciiLowerCase(address.substr(0, colon));
  std::u16string rest = address.substr(colon + 3);
  rest = rest.substr(0, rest.find(u'#'));
  const std::size_t pathStart = rest.find_first_of(u"/?");
  parts.authority = rest.substr(0, pathStart);
  rest = pathStart == std::u16string::npos ? std::u16string() : rest.substr(pathStart);
  const std::size_t question = rest.find(u'?');
  parts.path = rest.substr(0, question);
  parts.query = question == std::u16string::npos ? std::u16string() : rest.substr(question);
  return true;
}

// The path with its "." and ".." segments taken out.
std::u16string RemoveDotSegments(const std::u16string& path) {
  std::vector<std::u16string> segments;
  std::size_t at = 0;
  // Runs once more when at equals the size, so "/a/" yields an empty last segment and keeps its
  // closing slash.
  while (at <= path.size()) {
    const std::size_t slash = std::min(path.find(u'/', at), path.size());
    const std::u16string segment = path.substr(at, slash - at);
    const bool last = slash >= path.size();
    if (segment == u"..") {
      // The first segment, empty for a leading slash, is kept, so ".." cannot climb above the
      // root: "/a/b/../c" becomes "/a/c" and "/../c" becomes "/c".
      if (segments.size() > 1) segments.pop_back();
      // A final ".." names a directory: "/a/b/.." becomes "/a/".
      if (last) segments.emplace_back();
    } else if (segment == u".") {
      if (last) segments.emplace_back();
    } else {
      segments.push_back(segment);
    }
    at = slash + 1;
  }
  std::u16string joined;
  for (std::size_t i = 0; i < segments.size(); ++i) joined += (i ? u"/" : u"") + segments[i];
  return joined.empty() || joined[0] != u'/' ? u"/" + joined : joined;
}

bool HasScheme(const std::u16string& link) {
  const std::size_t colon = link.find(u':');
  // A colon after '/', '?' or '#' belongs to the path, query or fragment: "a/b:c" has no scheme.
  if (colon == 0 || colon == std::u16string::npos || link.find_first_of(u"/?#") < colon) return false;
  return std::all_of(link.begin(), link.begin() + colon, [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+' ||
           c == u'-' || c == u'.';
  });
}

std::u16string Combine(const AddressParts& base, const std::u16string& link) {
  const std::u16string origin = base.scheme + u"://" + base.authority;
  // Tested before the single slash further down, which would take the host for a path.
  if (link.compare(0, 2, u"//") == 0) return base.scheme + u":" + link;
  if (link.empty() || link[0] == u'#') return origin + base.path + base.query + link;
  if (link[0] == u'?') return origin + base.path + link;
  const std::size_t end = link.find_first_of(u"?#");
  const std::u16string path = link.substr(0, end), tail = end == std::u16string::npos ? u"" : link.substr(end);
  if (path[0] == u'/') return origin + RemoveDotSegments(path) + tail;
  const std::size_t slash = base.path.rfind(u'/');
  const std::u16string directory = slash == std::u16string::npos ? u"/" : base.path.substr(0, slash + 1);
  // With base path "/a/b", the link "../c?x" makes "/a/../c", then "/c"; the tail "?x" was set
  // aside so that its dots are not read as segments.
  return origin + RemoveDotSegments(directory + path) + tail;
}

}  // namespace

std::u16string ResolveAddress(const std::u16string& base, const std::u16string& link) {
  const std::u16string written = TrimFeedText(link);
  if (written.empty()) return {};
  if (HasScheme(written)) return written;
  AddressParts parts;
  // A relative link needs a base with a host; without one the result is empty.
  if (!SplitAddress(TrimFeedText(base), parts) || parts.authority.empty()) return {};
  return Combine(parts, written);
}

std::u16string ResolveFeedLink(const std::u16string& base, const std::u16string& link) {
  const std::u16string resolved = ResolveAddress(base, link);
  if (resolved.empty()) return {};
  AddressParts result;
  if (!SplitAddress(resolved, result) || (result.scheme != u"http" && result.scheme != u"https") ||
      result.authority.empty())
    return {};
  // The resolved text is returned, not the lowered parts, so a link written in full keeps its case
  // and fragment.
  return resolved;
}

HRESULT ParseRdfFeed(const FeedElement& root, const std::u16string& feedAddress, std::vector<FeedPair>& pairs) {
  if (!IsTag(root, u"rdf:rdf")) return E_FAIL;
  // Items are read from the root's own children, not from inside a channel as in RSS.
  for (const FeedElement& child : root.children)
    if (IsTag(child, u"item") && AddPair(pairs, ReadRssItem(child, feedAddress))) break;
  return S_OK;
}

HRESULT ParseRssFeed(const FeedElement& root, const std::u16string& feedAddress, std::vector<FeedPair>& pairs) {
  if (!IsTag(root, u"rss")) return E_FAIL;
  auto channel = std::find_if(root.children.begin(), root.children.end(),
                              [](const FeedElement& child) { return IsTag(child, u"channel"); });
  if (channel == root.children.end()) return E_FAIL;
  for (const FeedElement& child : channel->children)
    if (IsTag(child, u"item") && AddPair(pairs, ReadRssItem(child, feedAddress))) break;
  // Success says the format was recognised, even when no item gave a pair.
  return S_OK;
}

HRESULT ParseAtomFeed(const FeedElement& root, const std::u16string& feedAddress, std::vector<FeedPair>& pairs) {
  if (!IsTag(root, u"feed")) return E_FAIL;
  for (const FeedElement& child : root.children)
    if (IsTag(child, u"entry") && AddPair(pairs, ReadAtomEntry(child, feedAddress))) break;
  return S_OK;
}

std::vector<FeedPair> ReadFeedPairs(const FeedElement& root, const std::u16string& feedAddress) {
  std::vector<FeedPair> pairs;
  for (auto reader : {&ParseRdfFeed, &ParseRssFeed, &ParseAtomFeed}) {
    if (SUCCEEDED(reader(root, feedAddress, pairs))) break;
    pairs.clear();
  }
  return pairs;
}

}  // namespace site_updates
