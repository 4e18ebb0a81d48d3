/*
 * Finds a folder through the directory service, joins names to it and corrects their spelling to
 * the one on disk. JoinPathInside builds on AppendToFolder, and FindPathIgnoringCase expects a
 * path made by such a join, because it compares the folder's joined form with the beginning of the
 * path.
 */
#include "GraphicsFolders.h"

#include <algorithm>
#include <optional>

#include "core_library/DirectoryPaths.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIDirectoryService.h"
#include "platform/kernel/file.h"
#include "platform/kernel/path.h"

FolderLookup LookUpFolder(const char16_t* key, std::u16string* path) {
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  if (!directories) return FolderLookup::kNoDirectoryService;
  std::optional<std::u16string> found = FindDirectoryPath(directories.Get(), key);
  if (!found) return FolderLookup::kUnknownFolder;
  *path = std::move(*found);
  return FolderLookup::kFound;
}

std::u16string AppendToFolder(const std::u16string& folder, const std::u16string& component) {
  WCHAR buffer[MAX_PATH];
  // Leaves room for the closing zero.
  if (folder.size() >= MAX_PATH) return {};
  std::copy(folder.begin(), folder.end(), buffer);
  buffer[folder.size()] = 0;
  if (!PathAppendW(buffer, component.c_str())) return {};
  return buffer;
}

std::u16string JoinPathInside(const std::u16string& folder, const std::u16string& component) {
  // Joining an empty name puts the folder through the same path join, so both strings have the
  // same form. The separator added below keeps "/a/skin" from accepting its neighbour
  // "/a/skin2/x.png".
  std::u16string base = AppendToFolder(folder, u"");
  const std::u16string path = AppendToFolder(folder, component);
  if (base.empty() || path.empty()) return {};
  if (base.back() != u'/') base += u'/';
  // The folder itself is inside; anything else must begin with the folder and a separator.
  if (path + u'/' == base || path == base) return path;
  if (path.compare(0, base.size(), base) != 0) return {};
  return path;
}

std::u16string FindPathIgnoringCase(const std::u16string& folder, const std::u16string& path) {
  std::u16string found = AppendToFolder(folder, u"");
  if (found.empty() || path.compare(0, found.size(), found) != 0) return {};
  if (found.back() != u'/') found += u'/';
  std::size_t start = found.size();
  while (start < path.size()) {
    std::size_t end = path.find(u'/', start);
    if (end == std::u16string::npos) end = path.size();
    const std::u16string name = path.substr(start, end - start);
    // The name is looked up as a pattern: one with wildcards would match other files.
    if (name.empty() || name.find_first_of(u"*?") != std::u16string::npos) return {};
    WIN32_FIND_DATAW data{};
    // Each name is sought under the part already corrected: for "Icons/Gray.png" the second search
    // runs in "icons" if the disk spells it so.
    HANDLE find = FindFirstFileW((found + name).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return {};
    FindClose(find);
    found += data.cFileName;
    if (end < path.size()) found += u'/';
    // After the last name this is path.size() + 1, which ends the loop.
    start = end + 1;
  }
  return PathFileExistsW(found.c_str()) ? found : std::u16string();
}
