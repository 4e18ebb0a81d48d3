// A downloaded feed: its bytes decoded (byte-order mark, declared encoding, detection), read by
// the feed store's depth-bounded XML reader and turned into pairs by the three feed readers.
// No input may crash or recurse without bound, and every pair must be whole: a title, and a
// link to an http or https page.
#include <cstddef>
#include <cstdint>

#include "FeedDocument.h"
#include "FeedReaders.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  const std::u16string text = site_updates::DecodeFeedBytes(fuzz::Bytes(data, size));
  const auto root = site_updates::ParseFeedDocument(text);
  if (!root) return 0;
  const auto pairs = site_updates::ReadFeedPairs(*root, u"https://feeds.test/dir/feed.xml");
  fuzz::Check(pairs.size() <= site_updates::kFeedMaxPairs, "more pairs than a feed gives");
  for (const auto& pair : pairs) {
    fuzz::Check(!pair.title.empty(), "a pair without a title");
    const std::u16string link = site_updates::AsciiLowerCase(pair.link);
    fuzz::Check(link.rfind(u"http://", 0) == 0 || link.rfind(u"https://", 0) == 0, "a link that is no web address");
  }
  return 0;
}
