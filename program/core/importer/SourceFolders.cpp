#include "SourceFolders.h"

#include <cstdlib>

#include "platform/kernel/file.h"
#include "platform/kernel/system.h"
#include "platform/utf16.h"

namespace importer {
namespace {

bool HasAttributes(const std::u16string& path, bool folder) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == folder;
}

}  // namespace

std::u16string HomeFolder() {
  const char* home = std::getenv("HOME");
  std::string folder(home && *home ? home : "");
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return tw::Utf8ToUtf16(folder);
}

std::u16string UserConfigFolder() {
  std::string folder;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
    folder = config;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return tw::Utf8ToUtf16(folder);
  }
  return HomeFolder() + u"/.config";
}

std::u16string FolderOf(const std::u16string& path) {
  const std::size_t slash = path.find_last_of(u'/');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

bool IsFile(const std::u16string& path) { return HasAttributes(path, false); }
bool IsFolder(const std::u16string& path) { return HasAttributes(path, true); }

std::u16string WindowsUserName() {
  WCHAR name[257] = {};
  DWORD size = DWORD(std::size(name));
  return GetUserNameW(name, &size) ? std::u16string(name) : std::u16string();
}

std::u16string AsciiLower(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return text;
}

}  // namespace importer
