// The source "Tarnwick 3/4": the profile of this product's versions 3 and 4, whose bookmark file
// ("favorite3.json") has this version's format and is merged into the store whole, keeping
// every bookmark this profile has; its history ("lastvisited.json") beside it; its engine
// profile's extensions, login data and cookies for the engine; and, at a first start, the
// account of the bookmark synchronisation ("user.ini"). The old profile is sought where those
// versions kept it on Windows: under the roaming application-data folder, else beside the
// program its ".html" association names.
#pragma once

#include "Importer.h"

namespace importer {

// The old profile's "favorite3.json"; empty when none is found.
std::u16string FindTarnwickFourBookmarks();

class TarnwickFourImporter final : public Importer {
 public:
  std::u16string GetName() override { return u"Tarnwick 3/4"; }
  bool CanImportHistory() override { return true; }
  bool CanImportProfileData() override { return true; }
  bool IsAvailable() override { return !FindTarnwickFourBookmarks().empty(); }
  std::u16string GetSourcePath() override { return FindTarnwickFourBookmarks(); }
  BookmarkImport ReadBookmarks(const std::u16string& path) override { return {}; }
  bool MergesBookmarkDocument() override { return true; }
  HRESULT ReadBookmarkDocument(const std::u16string& path, std::u16string& document) override;
  HRESULT ReadHistory(const std::u16string& path, std::vector<HistoryRow>& rows) override;
  // The old engine profile: "modules/ChromiumViewer/Default/" of the old "setting" folder.
  HRESULT ImportProfileData(bool firstRun, DWORD choices, const std::u16string& path) override;
  HRESULT FinishImport(bool firstRun, const std::u16string& path) override;
};

}  // namespace importer
