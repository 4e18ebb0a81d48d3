// The source Opera: today's Opera is Chromium-based and keeps one profile in its folder of the
// configuration folder (opera/, the folder itself is the profile), read as a Chromium profile:
// bookmarks, history, and extensions, login data and cookies for the engine. Where only the old
// Opera is found (~/.opera/bookmarks.adr), its hotlist gives the bookmarks, and nothing else.
#pragma once

#include "Importer.h"

namespace importer {

// Today's Opera's "Bookmarks", else the old Opera's "bookmarks.adr"; empty when neither is there.
std::u16string FindOperaBookmarks();

class OperaImporter final : public Importer {
 public:
  std::u16string GetName() override { return u"Opera"; }
  bool CanImportHistory() override { return IsChromiumBased(FindOperaBookmarks()); }
  bool CanImportProfileData() override { return IsChromiumBased(FindOperaBookmarks()); }
  bool IsAvailable() override { return !FindOperaBookmarks().empty(); }
  std::u16string GetSourcePath() override { return FindOperaBookmarks(); }
  BookmarkImport ReadBookmarks(const std::u16string& path) override;
  HRESULT ReadHistory(const std::u16string& path, std::vector<HistoryRow>& rows) override;
  HRESULT ImportProfileData(bool firstRun, DWORD choices, const std::u16string& path) override;

 private:
  static bool IsChromiumBased(const std::u16string& path);
};

}  // namespace importer
