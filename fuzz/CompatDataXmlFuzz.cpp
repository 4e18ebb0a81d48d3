// Microsoft's compatibility list, "iecompatdata.xml", as the file in the user's local
// application data folder holds it. Anyone who can write that folder chooses its bytes; the
// reader gives sites only: none empty, none beginning with "google.", none with outer blanks.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "CompatDataXml.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto sites = ParseCompatDataXml(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!sites) return 0;
  for (const std::u16string& site : *sites) {
    fuzz::Check(!site.empty(), "an empty site was listed");
    fuzz::Check(site.compare(0, 7, u"google.") != 0, "a google. site was listed");
    fuzz::Check(site.front() != u' ' && site.back() != u' ', "a site kept its blanks");
  }
  return 0;
}
