// The smart search's site list file: any text read as "site_search_list.json" gives entries whose
// patterns each serve the addresses the list finds them for, and no page-search target that is
// not an http or https address, whatever the list's queries and the visited addresses say.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "smartsearch/SiteSearchList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  fuzz::ScratchFolder folder;
  const std::string path = folder.PathOf("site_search_list.json");
  fuzz::WriteFile(path, fuzz::Bytes(data, size));
  TSiteSearchList list;
  list.ReadFile(tw::Utf8ToUtf16(path));
  const std::u16string addresses[] = {u"https://www.shop.example/item?q=tea", u"http://127.0.0.1:8080/search?s=x",
                                      u"file:///etc/passwd", u"javascript:alert(1)", u""};
  for (const std::u16string& address : addresses) {
    if (const TSiteSearchItem* item = list.FindItem(address)) fuzz::Check(item->IsMatch(address), "an entry found that does not match");
    TPageSearchSources sources;
    sources.ActiveUri = address;
    const TPageSearchTarget target = ResolvePageSearchTarget(list, sources);
    fuzz::Check(target.Request.empty() || IsWebAddress(target.Request), "a page-search target that is no web address");
  }
  return 0;
}
