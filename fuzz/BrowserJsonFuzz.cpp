// The browsers' JSON files, as any bytes, each read as the profile's file is (byte-order mark, cut
// at a NUL): a Chromium-family "Bookmarks", walked by the bookmark reader, and the versions 3
// and 4's "lastvisited.json". No input may crash or recurse without bound; the bookmarks hold
// what every bookmark reader's do, a success being the one bar folder, and a failed history
// read keeps no rows.
#include <cstddef>
#include <cstdint>

#include "ChromeBookmarkFile.h"
#include "FuzzSupport.h"
#include "ImportedTreeChecks.h"
#include "LastVisitedFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  fuzz::ScratchFolder folder;
  fuzz::WriteFile(folder.PathOf("Bookmarks"), fuzz::Bytes(data, size));
  const importer::BookmarkImport import = importer::ReadChromeBookmarksFile(folder.WidePathOf("Bookmarks"));
  fuzz::CheckBookmarkImport(import);
  if (import.result == S_OK)
    fuzz::Check(import.items.size() == 1 && import.barFolder == 0u, "a read that is not the one bar folder");

  std::vector<importer::HistoryRow> rows;
  const HRESULT history = importer::ReadLastVisitedFile(folder.WidePathOf("Bookmarks"), rows);
  fuzz::Check(history == S_OK || (history == E_FAIL && rows.empty()), "a failed history read that keeps rows");
  for (const importer::HistoryRow& row : rows) fuzz::Check(row.lastVisit >= 0, "a visit before 1970");
  return 0;
}
