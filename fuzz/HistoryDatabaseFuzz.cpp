// Another browser's database, as any bytes: copied and read as Chromium's "History" and as
// Firefox's places (its history and its bookmark tree). No input may crash, hang or recurse
// without bound; a failed read keeps nothing, and a history read keeps at most the row limit.
#include <cstddef>
#include <cstdint>

#include "FirefoxPlaces.h"
#include "FuzzSupport.h"
#include "HistoryDatabase.h"
#include "ImportedTreeChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  fuzz::ScratchFolder folder;
  fuzz::WriteFile(folder.PathOf("database"), fuzz::Bytes(data, size));
  const std::u16string path = folder.WidePathOf("database");
  using ReadHistory = HRESULT (*)(const std::u16string&, std::vector<importer::HistoryRow>&);
  for (ReadHistory read : {ReadHistory(importer::ReadChromeHistory), ReadHistory(importer::ReadFirefoxHistory)}) {
    std::vector<importer::HistoryRow> rows;
    const HRESULT result = read(path, rows);
    fuzz::Check(result == S_OK || (result < 0 && rows.empty()), "a failed history read that keeps rows");
    fuzz::Check(rows.size() <= std::size_t(importer::kHistoryRowLimit), "more rows than the limit");
  }
  fuzz::CheckBookmarkImport(importer::ReadFirefoxPlaces(path));
  fuzz::Check(fuzz::ReadFile(folder.PathOf("database")) == fuzz::Bytes(data, size), "the source was changed");
  return 0;
}
