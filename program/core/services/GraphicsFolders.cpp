#include "GraphicsFolders.h"

#include <utility>

#include "platform/kernel/path.h"

namespace {

FolderSource& Source() {
  static FolderSource source;
  return source;
}

}  // namespace

FolderLookup LookUpFolder(const char16_t* key, std::u16string* path) {
  if (Source()) return Source()(key, path);
  return FolderLookup::kNoDirectoryService;
}

void SetFolderSource(FolderSource source) { Source() = std::move(source); }

std::u16string JoinPath(const std::u16string& folder, const std::u16string& component) {
  WCHAR buffer[MAX_PATH];
  if (folder.size() >= MAX_PATH) return {};
  std::copy(folder.begin(), folder.end(), buffer);
  buffer[folder.size()] = 0;
  if (!PathAppendW(buffer, component.c_str())) return {};
  return buffer;
}
