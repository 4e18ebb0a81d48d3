/*
 * Looks up a directory by key in the given service; FindDirectoryPath reports a failed lookup as
 * nullopt, which DirectoryPath turns into an empty string.
 */
#include "core_library/DirectoryPaths.h"

#include "core_library/RefHolder.h"

std::optional<std::u16string> FindDirectoryPath(YzIDirectoryService* directories, const char16_t* key) {
  if (!directories || !key) return std::nullopt;
  StringPtr path;
  if (FAILED(directories->GetPath(key, path.Put())) || !path) return std::nullopt;
  return GetStdStringFromInterface(path.Get(), u"");
}

std::u16string DirectoryPath(YzIDirectoryService* directories, const char16_t* key) {
  return FindDirectoryPath(directories, key).value_or(std::u16string());
}
