// A page as the site-updates worker reads it without a window: parsed by the web area's
// window-less document and read from it as its elements, its feed links collected and its
// picture candidates listed. No input may crash or recurse without bound; the candidates stay
// few, each with an address.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "helper/SiteUpdatesTasks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  const THtmlPage page = ParseHtmlPage(std::string(fuzz::Bytes(data, size)), u"https://pages.test/dir/page.html");
  std::vector<std::u16string> rss, atom;
  CollectFeedLinks(page, u"https://pages.test/dir/page.html", rss, atom);
  for (const auto& link : rss) fuzz::Check(IsNotCommentFeed(link), "a comment feed collected");
  const std::vector<TImageCandidate> candidates = BuildCandidateList(page);
  fuzz::Check(candidates.size() <= 6, "more candidates than four pictures and two meta pictures");
  return 0;
}
