// The sources of the product's first two generations, sought where their installers left them
// on Windows (the registry's association and uninstall entries, else the program files folder;
// a Windows profile copied under the platform root). Version 1 ("Tarnwick 1") is never listed,
// as that generation kept nothing worth a user's choosing here; version 2 ("Tarnwick 2") brings
// its bookmarks (its "リンク" folder the bar) and the history beside them.
#pragma once

#include "Importer.h"

namespace importer {

// The folders each generation was installed in, with no trailing separator; empty when none is
// found.
std::u16string FindTarnwickOneInstallFolder();
std::u16string FindTarnwickTwoInstallFolder();
// Their bookmark files; empty when none exists.
std::u16string FindTarnwickOneFavorites();
std::u16string FindTarnwickTwoFavorites();

class TarnwickOneImporter final : public Importer {
 public:
  std::u16string GetName() override { return u"Tarnwick 1"; }
  bool IsAvailable() override { return false; }
  std::u16string GetSourcePath() override { return FindTarnwickOneFavorites(); }
  BookmarkImport ReadBookmarks(const std::u16string& path) override;
};

class TarnwickTwoImporter final : public Importer {
 public:
  std::u16string GetName() override { return u"Tarnwick 2"; }
  bool CanImportHistory() override { return true; }
  bool IsAvailable() override { return !FindTarnwickTwoFavorites().empty(); }
  std::u16string GetSourcePath() override { return FindTarnwickTwoFavorites(); }
  // A path ending in ".ofg" is read as a group file.
  BookmarkImport ReadBookmarks(const std::u16string& path) override;
  // "caches/history/history.db" beside the bookmark file.
  HRESULT ReadHistory(const std::u16string& path, std::vector<HistoryRow>& rows) override;
};

}  // namespace importer
