// The sources Google Chrome and Chromium: the "Bookmarks" and "History" of the profile the
// browser starts with, under its folder in the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config), and its extensions, login data and cookies for the
// engine. Listed only when that profile has its bookmarks.
#pragma once

#include "Importer.h"
#include "SourceFolders.h"

namespace importer {

// The "Bookmarks" of the profile a Chromium-family browser starts with in its user data folder:
// the one "Local State" names as profile.last_used, else "Default"; a profile without the file
// is passed over. Empty when neither has it.
std::u16string FindChromeBookmarksFile(const std::u16string& userDataFolder);

class ChromeImporter final : public Importer {
 public:
  // The name the wizard lists and the browser's folder in the configuration folder.
  ChromeImporter(std::u16string name, std::u16string folder);

  std::u16string GetName() override { return name_; }
  bool CanImportHistory() override { return true; }
  bool CanImportProfileData() override { return true; }
  bool IsAvailable() override { return !FindSource().empty(); }
  std::u16string GetSourcePath() override { return FindSource(); }
  BookmarkImport ReadBookmarks(const std::u16string& path) override;
  // The "History" beside the bookmarks, newest pages first.
  HRESULT ReadHistory(const std::u16string& path, std::vector<HistoryRow>& rows) override;
  // The profile folder beside the bookmarks, for the engine.
  HRESULT ImportProfileData(bool firstRun, DWORD choices, const std::u16string& path) override;

 private:
  std::u16string FindSource() const;

  std::u16string name_;
  std::u16string folder_;
};

}  // namespace importer
