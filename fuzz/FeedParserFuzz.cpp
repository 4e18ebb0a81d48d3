// A downloaded feed as the site-updates worker reads it: its bytes decoded by their declaration,
// loaded into the platform's DOM document and read from it as the record tree, read as RSS or
// Atom, sorted and written as the "items" text. No input may crash or recurse without bound; at
// most six entries travel, each with an http link.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "helper/FeedData.h"
#include "helper/NewsScoutHelperMain.h"
#include "helper/UpdateRSSEntryTask.h"
#include "helper/XmlTree.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  TUpdateRSSEntryTask task(u"http://feeds.test/feed.xml", u"", u"");
  task.RSSEntryList = ParseFeedText(DecodeXmlBytes(fuzz::Bytes(data, size)));
  if (!task.RSSEntryList) return 0;
  SortAndTrimEntries(*task.RSSEntryList);
  fuzz::Check(task.RSSEntryList->Items.size() <= kMaxFeedEntries, "more entries than travel to the core");
  for (const auto& entry : task.RSSEntryList->Items) fuzz::Check(IsHttpLink(entry->Link), "an entry without an http link");
  fuzz::Check(!EntriesToJson(task).empty(), "no items text");
  return 0;
}
