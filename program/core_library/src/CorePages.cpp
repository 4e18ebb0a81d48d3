#include "core_library/CorePages.h"

#include <algorithm>
#include <array>

#include "core_library/DirectoryPaths.h"
#include "core_library/ServiceLookup.h"
#include "core_library/UrlEscaping.h"
#include "platform/utf16.h"

std::u16string FileUrlOfPath(std::u16string_view path) {
  if (path.empty()) return {};
  std::u16string slashed(path);
  std::replace(slashed.begin(), slashed.end(), u'\\', u'/');
  return (slashed.front() == u'/' ? u"file://" : u"file:///") + EscapeUrlText(slashed);
}

namespace {

bool SameNoCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && tw::WideCompareNoCase(a, b) == 0;
}

}  // namespace

bool IsAddressOfFile(std::u16string_view address, std::u16string_view path) {
  if (path.empty() || address.empty()) return false;
  if (SameNoCase(address, path)) return true;
  const std::u16string url = FileUrlOfPath(path);
  if (SameNoCase(address, url)) return true;
  // Addresses kept from before, made as "file:///" and a path that has its own "/" in front.
  return url.size() > 7 && url[7] == u'/' && SameNoCase(address, u"file:///" + url.substr(7));
}

bool IsCorePage(YzIDirectoryService* directories, const char16_t* key, std::u16string_view address) {
  const std::optional<std::u16string> path = FindDirectoryPath(directories, key);
  return path && IsAddressOfFile(address, *path);
}

bool MayCallPrivatePageApi(std::u16string_view address) {
  static constexpr std::array<std::u16string_view, 3> kPrefixes = {
      u"https://www.ombrix.example/",
      u"https://ombrix.example/",
      u"https://account.ombrix.example/",
  };
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  if (IsCorePage(directories.Get(), kSiteUpdatesPageKey, address)) return true;
  if (IsCorePage(directories.Get(), kCabinetPageKey, address)) return true;
  for (std::u16string_view prefix : kPrefixes) {
    if (address.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}
