// The source Lunascape: its favorites file under the roaming application-data folder (a Windows
// profile copied under the platform root), "default.ld2" of the newest Lunascape 4 to 99, else
// "標準.ld2" of Lunascape 3 or its beta. Bookmarks only.
#pragma once

#include "Importer.h"

namespace importer {

std::u16string FindLunascapeFavorites();

class LunascapeImporter final : public Importer {
 public:
  std::u16string GetName() override { return u"Lunascape"; }
  bool IsAvailable() override { return !FindLunascapeFavorites().empty(); }
  std::u16string GetSourcePath() override { return FindLunascapeFavorites(); }
  BookmarkImport ReadBookmarks(const std::u16string& path) override;
};

}  // namespace importer
