#include "core_library/CorePages.h"

#include <algorithm>

#include "core_library/DirectoryPaths.h"
#include "core_library/UrlEscaping.h"
#include "platform/utf16.h"

std::u16string FileUrlOfPath(std::u16string_view path) {
  if (path.empty()) return {};
  std::u16string slashed(path);
  std::replace(slashed.begin(), slashed.end(), u'\\', u'/');
  return (slashed.front() == u'/' ? u"file://" : u"file:///") + EscapeUrlText(slashed);
}

bool IsAddressOfFile(std::u16string_view address, std::u16string_view path) {
  if (path.empty() || address.empty()) return false;
  if (address.size() == path.size() && tw::WideCompareNoCase(address, path) == 0) return true;
  const std::u16string url = FileUrlOfPath(path);
  return address.size() == url.size() && tw::WideCompareNoCase(address, url) == 0;
}

bool IsCorePage(YzIDirectoryService* directories, const char16_t* key, std::u16string_view address) {
  const std::optional<std::u16string> path = FindDirectoryPath(directories, key);
  return path && IsAddressOfFile(address, *path);
}
