// The source Firefox: the bookmarks and history of the profile Firefox starts with, from its
// places database, read through a private copy. Firefox keeps its profiles under
// ~/.mozilla/firefox/, or under the configuration folder's mozilla/firefox/ where a recent
// install found no ~/.mozilla. Listed only when that profile has its database.
#pragma once

#include "Importer.h"

namespace importer {

// ~/.mozilla/firefox when it is a folder, else the configuration folder's mozilla/firefox; no
// trailing slash.
std::u16string FirefoxFolder();

// The "places.sqlite" of the profile Firefox starts with in its folder: the one "installs.ini"
// names, else the one "profiles.ini" marks Default=1; a profile of a version before 3 (by its
// "compatibility.ini") or without the database is no source. Empty when none is found.
std::u16string FindFirefoxPlaces(const std::u16string& firefoxFolder);

class FirefoxImporter final : public Importer {
 public:
  std::u16string GetName() override { return u"Firefox"; }
  bool CanImportHistory() override { return true; }
  bool IsAvailable() override { return !GetSourcePath().empty(); }
  std::u16string GetSourcePath() override { return FindFirefoxPlaces(FirefoxFolder()); }
  BookmarkImport ReadBookmarks(const std::u16string& path) override;
  HRESULT ReadHistory(const std::u16string& path, std::vector<HistoryRow>& rows) override;
};

}  // namespace importer
