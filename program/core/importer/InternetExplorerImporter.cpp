#include "InternetExplorerImporter.h"

#include <algorithm>

#include "SourceFolders.h"
#include "core_library/SystemInfo.h"
#include "platform/codepage.h"
#include "platform/kernel/file.h"
#include "platform/kernel/system.h"
#include "platform/registry.h"
#include "platform/shell.h"

namespace importer {
namespace {

constexpr const char16_t* kShellFolderKeys[] = {u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                                                u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"};

struct FolderEntries {
  std::vector<std::u16string> folders, shortcuts;
};

bool IsShortcutName(const std::u16string& name) {
  return name.size() >= 4 && AsciiLower(name.substr(name.size() - 4)) == u".url";
}

// The folder's sub-folders and shortcuts, each sorted as the user's locale collates names.
FolderEntries ListFolder(const std::u16string& folder) {
  FolderEntries entries;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder + u"/*.*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return entries;
  do {
    const std::u16string name = found.cFileName;
    // A path the 260-character buffers of the favorites' readers cannot hold is passed over.
    if (name == u"." || name == u".." || folder.size() + 1 + name.size() >= MAX_PATH) continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) entries.folders.push_back(name);
    else if (IsShortcutName(name)) entries.shortcuts.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  const auto before = [](const std::u16string& a, const std::u16string& b) {
    constexpr DWORD kFlags = NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH;
    return CompareStringW(LOCALE_USER_DEFAULT, kFlags, a.c_str(), int(a.size()), b.c_str(), int(b.size())) == CSTR_LESS_THAN;
  };
  std::stable_sort(entries.folders.begin(), entries.folders.end(), before);
  std::stable_sort(entries.shortcuts.begin(), entries.shortcuts.end(), before);
  return entries;
}

bool ReadFolder(const std::u16string& folder, int depth, std::vector<ImportedItem>& items) {
  if (depth > kMaxImportDepth) return false;
  const FolderEntries entries = ListFolder(folder);
  for (const std::u16string& name : entries.folders) {
    ImportedItem item;
    item.type = ImportedItem::Type::kFolder;
    item.record.name = name;
    if (!ReadFolder(folder + u"/" + name, depth + 1, item.children)) return false;
    items.push_back(std::move(item));
  }
  for (const std::u16string& name : entries.shortcuts) {
    ImportedItem item;
    item.record.name = name.substr(0, name.size() - 4);
    // A shortcut that cannot be read is still a bookmark, without its address.
    tw::ReadInternetShortcut((folder + u"/" + name).c_str(), item.record.address);
    items.push_back(std::move(item));
  }
  return true;
}

}  // namespace

std::u16string FindFavoritesFolder() {
  for (const char16_t* key : kShellFolderKeys) {
    CStringW value;
    if (!ReadRegistryText(HKEY_CURRENT_USER, key, u"Favorites", value)) continue;
    if (value.GetLength() >= MAX_PATH) continue;
    WCHAR expanded[MAX_PATH] = {};
    const DWORD length = ExpandEnvironmentStringsW(value.GetString(), expanded, MAX_PATH);
    if (length == 0 || length > MAX_PATH) return {};
    std::u16string folder(expanded);
    while (folder.size() > 1 && (folder.back() == u'/' || folder.back() == u'\\')) folder.pop_back();
    return folder;
  }
  return {};
}

BookmarkImport ReadFavoritesFolder(const std::u16string& folder) {
  BookmarkImport import;
  if (folder.empty() || !ReadFolder(folder, 1, import.items)) {
    import.items.clear();
    return import;
  }
  import.result = S_OK;
  // The bar is the folder "Links" ("リンク" before Windows Vista, which this system is not).
  for (std::size_t i = 0; i < import.items.size(); ++i)
    if (import.items[i].type == ImportedItem::Type::kFolder && import.items[i].record.name == u"Links") {
      import.barFolder = i;
      break;
    }
  return import;
}

bool InternetExplorerImporter::IsAvailable() {
  const std::u16string folder = FindFavoritesFolder();
  if (folder.empty()) return false;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder + u"/*.*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool any = false;
  do {
    const std::u16string name = found.cFileName;
    any = name != u"." && name != u"..";
  } while (!any && FindNextFileW(search, &found));
  FindClose(search);
  return any;
}

}  // namespace importer
