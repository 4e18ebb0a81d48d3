/*
 * Converts program paths for the C library, tests what exists on disk, finds the user's
 * configuration and data folders and creates chains of folders. MakeFolders relies on IsFolder
 * following symbolic links and Exists not following them.
 */
#include "shell/ShellPaths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "platform/shell.h"
#include "platform/utf16.h"

namespace tw::shell {

std::string ToNativePath(std::u16string_view path) {
  std::string native = Utf16ToUtf8(path);
  // Works byte by byte, since no byte of a multi-byte UTF-8 character can equal a backslash.
  for (char& c : native)
    if (c == '\\') c = '/';
  return native;
}

bool CopyOut(std::u16string_view text, LPWSTR buffer, std::size_t capacity) {
  // The terminator counts: 259 units fit a capacity of 260, 260 do not, and the buffer then stays
  // untouched.
  if (!buffer || text.size() + 1 > capacity) return false;
  text.copy(buffer, text.size());
  buffer[text.size()] = 0;
  return true;
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

namespace {

// An XDG base folder: the variable when it holds an absolute path, else the fallback under
// the home folder.
std::u16string XdgFolder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  std::string folder;
  if (value && value[0] == '/') {
    folder = value;
  } else {
    const char* home = std::getenv("HOME");
    folder = std::string(home && *home ? home : "") + fallback;
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return Utf8ToUtf16(folder);
}

}  // namespace

std::u16string ConfigHomeFolder() { return XdgFolder("XDG_CONFIG_HOME", "/.config"); }

std::u16string DataHomeFolder() { return XdgFolder("XDG_DATA_HOME", "/.local/share"); }

bool Exists(const std::string& path) {
  struct stat info {};
  // lstat looks at a link itself, so a dangling symbolic link exists too.
  return ::lstat(path.c_str(), &info) == 0;
}

LONG MakeFolders(const std::string& path) {
  if (path.empty() || path[0] != '/') return ERROR_BAD_PATHNAME;
  std::string clean = path;
  while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
  if (IsFolder(clean)) return ERROR_ALREADY_EXISTS;
  if (Exists(clean)) return ERROR_FILE_EXISTS;
  // Stops at each separator and at the end: "/a/b" creates "/a" at 2, then "/a/b" at 4.
  for (std::size_t pos = 1; pos <= clean.size(); ++pos) {
    if (pos != clean.size() && clean[pos] != '/') continue;
    std::string part = clean.substr(0, pos);
    // mkdir fails for a parent that is already there, which is accepted as long as it is a folder.
    if (::mkdir(part.c_str(), 0777) == 0 || IsFolder(part)) continue;
    switch (errno) {
      case EACCES:
      case EPERM:
      case EROFS: return ERROR_ACCESS_DENIED;
      case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
      default: return ERROR_PATH_NOT_FOUND;  // a file stands where a folder is needed
    }
  }
  return ERROR_SUCCESS;
}

}  // namespace tw::shell
