// The source Internet Explorer: the user's Favorites folder, where the registry's shell folders
// name it (a Windows profile copied under the platform root), every sub-folder a folder and
// every Internet shortcut (".url") a bookmark; its "Links" folder is the bar. No history: the
// platform's URL history answers whether an address was visited but lists no entries. Listed
// only when the Favorites folder holds an entry.
#pragma once

#include "Importer.h"

namespace importer {

// The Favorites folder the registry names (User Shell Folders, else Shell Folders), its
// variables expanded, without a trailing separator; empty when neither names one.
std::u16string FindFavoritesFolder();

// The folder's tree: in every folder its sub-folders first, then its shortcuts, each in name
// order as the user's locale collates names (case, width and kana type aside); the top-level
// folder "Links" is the bar folder. E_FAIL for a folder nested deeper than kMaxImportDepth.
BookmarkImport ReadFavoritesFolder(const std::u16string& folder);

class InternetExplorerImporter final : public Importer {
 public:
  std::u16string GetName() override { return u"Internet Explorer"; }
  bool IsAvailable() override;
  std::u16string GetSourcePath() override { return FindFavoritesFolder(); }
  BookmarkImport ReadBookmarks(const std::u16string& path) override { return ReadFavoritesFolder(path); }
};

}  // namespace importer
