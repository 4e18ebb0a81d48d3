// The cabinet's store: ReadCabinetText over any text as "cabinet.json" holds it. Whatever it
// reads must be written as a store that reads back to the same collections, and the top sites
// derived from it must be made without fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CabinetStore.h"
#include "CabinetTopSites.h"
#include "FuzzSupport.h"

namespace {

using cabinet::CabinetCollections;

// The collections as one text, for comparing two of them.
std::u16string Summary(const CabinetCollections& c) {
  std::u16string out;
  for (const auto& r : c.readingHistory) out += r.url + u'\1' + r.title + u'\1' + cabinet::FormatCabinetTime(r.time) + u'\2';
  for (const auto& [url, count] : c.urlVisits) out += url + u'\1' + std::u16string(std::size_t(count % 64), u'#') + u'\2';
  for (const auto& [group, hosts] : c.topSitesOrder) {
    out += group + u'\3';
    for (const auto& host : hosts) out += host + u'\1';
  }
  for (const auto& s : c.userTopSites) out += s.host + u'\1' + s.url + u'\1' + s.title + u'\4';
  for (const auto& [host, info] : c.hostInfo) out += host + u'\1' + info.title + u'\1' + info.representativeUrl + u'\5';
  for (const auto& host : c.topSitesBlacklist) out += host + u'\6';
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CabinetCollections read;
  const cabinet::CabinetFileState state = cabinet::ReadCabinetText(fuzz::Utf8Text(data, size), read);
  if (state != cabinet::CabinetFileState::kLoaded) {
    fuzz::Check(read.readingHistory.empty() && read.topSitesBlacklist.empty(), "a refused store loaded records");
    return 0;
  }
  const std::u16string written = cabinet::CabinetFileText(read);
  CabinetCollections again;
  fuzz::Check(cabinet::ReadCabinetText(written, again) == cabinet::CabinetFileState::kLoaded, "the written store does not read");
  fuzz::Check(Summary(again) == Summary(read), "the written store reads back to other collections");
  fuzz::Check(cabinet::CabinetFileText(again) == written, "writing the store again gives another text");
  const cabinet::HostVisitsMap visits = cabinet::BuildHostVisits(read);
  for (const cabinet::HostVisits& site : cabinet::BuildTopSites(visits, read))
    fuzz::Check(site.score >= 0 && site.score < 10 * 1000000, "a top site with an impossible score");
  return 0;
}
