#include "OperaImporter.h"

#include "ChromeBookmarkFile.h"
#include "ChromeImporter.h"
#include "ChromiumProfileData.h"
#include "OperaHotlistFile.h"
#include "SourceFolders.h"

namespace importer {
namespace {

constexpr std::u16string_view kChromiumBookmarks = u"/Bookmarks";

}  // namespace

std::u16string FindOperaBookmarks() {
  if (const std::u16string today = UserConfigFolder() + u"/opera" + std::u16string(kChromiumBookmarks); IsFile(today)) return today;
  const std::u16string old = HomeFolder() + u"/.opera/bookmarks.adr";
  return IsFile(old) ? old : std::u16string();
}

bool OperaImporter::IsChromiumBased(const std::u16string& path) {
  return path.size() >= kChromiumBookmarks.size() &&
         std::u16string_view(path).substr(path.size() - kChromiumBookmarks.size()) == kChromiumBookmarks;
}

BookmarkImport OperaImporter::ReadBookmarks(const std::u16string& path) {
  return IsChromiumBased(path) ? ReadChromeBookmarksFile(path) : ReadOperaHotlistFile(path);
}

HRESULT OperaImporter::ReadHistory(const std::u16string& path, std::vector<HistoryRow>& rows) {
  rows.clear();
  if (!IsChromiumBased(path)) return S_OK;
  return ReadChromeHistory(FolderOf(path) + u"History", rows);
}

HRESULT OperaImporter::ImportProfileData(bool firstRun, DWORD choices, const std::u16string& path) {
  if (!IsChromiumBased(path)) return E_NOTIMPL;
  return ImportChromiumProfileData(*this, owner_, firstRun, choices, FolderOf(path), restartWanted_);
}

}  // namespace importer
