// The cabinet's store: ReadCabinetText over any text as "cabinet.json" holds it. Whatever it
// reads must be written as a store that reads back to the same collections, and the top sites
// derived from it must be made without fault. An input that starts with "#20\n", "#23\n" or
// "#28\n" is instead the JSON text of the page's call of that number (its check boxes, its order
// of top sites, its drop of a site on a group): what is read from it, written again as the page
// writes it, reads back the same.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CabinetPageArguments.h"
#include "CabinetPageData.h"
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

// Whether every surrogate of the text is one of a pair: only such text survives the JSON
// reader's trip through UTF-8 unchanged.
bool WholeText(const std::u16string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= 0xDC00 && text[i] <= 0xDFFF) return false;
    if (text[i] >= 0xD800 && text[i] <= 0xDBFF && (++i == text.size() || text[i] < 0xDC00 || text[i] > 0xDFFF)) return false;
  }
  return true;
}

std::u16string JsonString(const std::u16string& text) { return u"\"" + cabinet::PageText(text) + u"\""; }

void CheckPageCall(int call, const std::u16string& json) {
  if (call == 20) {
    const std::optional<cabinet::CheckStatus> status = cabinet::ReadCheckStatus(json);
    if (!status) return;
    const auto flag = [](bool value) { return std::u16string(value ? u"true" : u"false"); };
    const std::u16string again = u"{\"show-bar\":" + flag(status->showBar) + u",\"startup-cabinet\":" + flag(status->startupCabinet) + u"}";
    fuzz::Check(cabinet::ReadCheckStatus(again) == status, "the check boxes read back otherwise");
  } else if (call == 23) {
    const std::optional<std::vector<std::u16string>> hosts = cabinet::ReadTopSitesOrder(json);
    if (!hosts) return;
    std::u16string again = u"[";
    bool whole = true;
    for (const std::u16string& host : *hosts) {
      whole = whole && WholeText(host);
      again += (again.size() > 1 ? u"," : u"") + std::u16string(u"{\"id\":") + JsonString(host) + u"}";
    }
    again += u"]";
    const std::optional<std::vector<std::u16string>> read = cabinet::ReadTopSitesOrder(again);
    fuzz::Check(read.has_value(), "the order written again is no array");
    fuzz::Check(!whole || *read == *hosts, "the order of top sites reads back otherwise");
  } else {
    const cabinet::SiteMove move = cabinet::ReadSiteMove(json);
    if (move.source.empty() && move.id.empty()) return;
    const cabinet::SiteMove read =
        cabinet::ReadSiteMove(u"{\"source\":" + JsonString(move.source) + u",\"id\":" + JsonString(move.id) + u"}");
    fuzz::Check(!WholeText(move.source) || !WholeText(move.id) || read == move, "the dropped site reads back otherwise");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const int call : {20, 23, 28}) {
    const std::string prefix = "#" + std::to_string(call) + "\n";
    if (size >= prefix.size() && std::string(reinterpret_cast<const char*>(data), prefix.size()) == prefix) {
      CheckPageCall(call, fuzz::Utf8Text(data + prefix.size(), size - prefix.size()));
      return 0;
    }
  }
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
