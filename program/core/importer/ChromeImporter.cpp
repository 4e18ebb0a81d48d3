#include "ChromeImporter.h"

#include "ChromeBookmarkFile.h"
#include "ChromiumProfileData.h"
#include "core_library/TextFiles.h"
#include "core_library/WideJsonValue.h"
#include "platform/kernel/file.h"
#include "platform/utf16.h"

namespace importer {
namespace {

std::u16string LastUsedProfile(const std::u16string& userDataFolder) {
  std::u16string text;
  if (FAILED(ReadUtf8TextFileChecked((userDataFolder + u"/Local State").c_str(), text))) return {};
  WideJsonValue root;
  ParseWideJson(root, text.data(), text.data() + text.size(), nullptr);
  const WideJsonObject* members = root.GetPayload<WideJsonObject>();
  if (!members) return {};
  const auto profile = members->find(u"profile");
  if (profile == members->end()) return {};
  const WideJsonObject* profileMembers = profile->second.GetPayload<WideJsonObject>();
  if (!profileMembers) return {};
  const auto lastUsed = profileMembers->find(u"last_used");
  if (lastUsed == profileMembers->end()) return {};
  const std::u16string* name = lastUsed->second.GetPayload<std::u16string>();
  // A profile's folder name, never a way out of the user data folder.
  if (!name || name->empty() || name->find(u'/') != std::u16string::npos || *name == u"." || *name == u"..") return {};
  return *name;
}

}  // namespace

std::u16string FindChromeBookmarksFile(const std::u16string& userDataFolder) {
  for (const std::u16string& profile : {LastUsedProfile(userDataFolder), std::u16string(u"Default")}) {
    if (profile.empty()) continue;
    const std::u16string bookmarks = userDataFolder + u"/" + profile + u"/Bookmarks";
    if (IsFile(bookmarks)) return bookmarks;
  }
  return {};
}

ChromeImporter::ChromeImporter(std::u16string name, std::u16string folder)
    : name_(std::move(name)), folder_(std::move(folder)) {}

std::u16string ChromeImporter::FindSource() const { return FindChromeBookmarksFile(UserConfigFolder() + u"/" + folder_); }

BookmarkImport ChromeImporter::ReadBookmarks(const std::u16string& path) { return ReadChromeBookmarksFile(path); }

HRESULT ChromeImporter::ReadHistory(const std::u16string& path, std::vector<HistoryRow>& rows) {
  rows.clear();
  const std::u16string folder = FolderOf(path);
  if (folder.empty()) return E_FAIL;
  return ReadChromeHistory(folder + u"History", rows);
}

HRESULT ChromeImporter::ImportProfileData(bool firstRun, DWORD choices, const std::u16string& path) {
  const std::u16string folder = FolderOf(path);
  if (folder.empty()) return E_FAIL;
  return ImportChromiumProfileData(*this, owner_, firstRun, choices, folder, restartWanted_);
}

}  // namespace importer
