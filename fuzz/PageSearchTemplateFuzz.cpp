// Search addresses derived from visited addresses: for any active address (the input's first
// line) and visited addresses (each further line), a derived template keeps the visited address's
// part before its query and puts the words' place where its words were, and the target resolved
// from them is an http or https address or none.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "smartsearch/SiteSearchList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  const std::u16string text = fuzz::Utf8Text(data, size);
  std::vector<std::u16string> lines;
  for (std::size_t start = 0; start <= text.size() && lines.size() < 16;) {
    const std::size_t end = text.find(u'\n', start);
    lines.push_back(text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  TPageSearchSources sources;
  sources.ActiveUri = lines.front();
  for (std::size_t i = 1; i < lines.size(); ++i) {
    sources.BackHistory.push_back(lines[i]);
    if (const auto derived = DerivePageSearchTemplate(lines[i], sources.ActiveUri)) {
      const std::size_t question = lines[i].find(u'?');
      fuzz::Check(question != std::u16string::npos, "a template from an address without a query");
      fuzz::Check(derived->Request.compare(0, question + 1, lines[i], 0, question + 1) == 0, "a template of another address");
      fuzz::Check(derived->Request.find(u"{searchTerms}") != std::u16string::npos, "a template without the words' place");
    }
  }
  if (lines.size() > 2) sources.FormReferrer = lines[1];
  const TPageSearchTarget target = ResolvePageSearchTarget(TSiteSearchList(), sources);
  fuzz::Check(target.Request.empty() || IsWebAddress(target.Request), "a page-search target that is no web address");
  if (!target.Request.empty()) EncodeOfCharset(target.Charset);
  return 0;
}
