// The feed readers: the (title, link) pairs of an RSS 1.0 (RDF), RSS 0.9x/2.0 or Atom document,
// at most kFeedMaxPairs, in document order. Links are resolved against the feed's address and
// kept only when they lead to an http or https page, so that a feed cannot hand the bookmark
// menus a script or a local file to open. No state; any thread.
#pragma once

#include <string>
#include <vector>

#include "FeedDocument.h"
#include "platform/base.h"

namespace site_updates {

inline constexpr std::size_t kFeedMaxPairs = 30;

struct FeedPair {
  std::u16string title;
  std::u16string link;
  bool operator==(const FeedPair&) const = default;
};

// Each returns E_FAIL when the root is not its kind of document (for RSS also when it has no
// "channel"), else S_OK with the pairs appended, possibly none.
HRESULT ParseRdfFeed(const FeedElement& root, const std::u16string& feedAddress, std::vector<FeedPair>& pairs);
HRESULT ParseRssFeed(const FeedElement& root, const std::u16string& feedAddress, std::vector<FeedPair>& pairs);
HRESULT ParseAtomFeed(const FeedElement& root, const std::u16string& feedAddress, std::vector<FeedPair>& pairs);

// The readers in the order RDF, RSS, Atom; the pairs of the first that accepts the root.
std::vector<FeedPair> ReadFeedPairs(const FeedElement& root, const std::u16string& feedAddress);

// The link (trimmed) resolved against the base address, which must have a host: an address with
// a scheme as it is, a scheme-relative, rooted, query, fragment or folder-relative one joined to
// the base; empty when it cannot be.
std::u16string ResolveAddress(const std::u16string& base, const std::u16string& link);

// The link resolved against the base address; empty unless the result is an http or https
// address with a host.
std::u16string ResolveFeedLink(const std::u16string& base, const std::u16string& link);

}  // namespace site_updates
