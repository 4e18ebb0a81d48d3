#include "runtime/ShellFileNames.h"

#include "core_library/ShellHelpers.h"

namespace ombrixlib {

// One code serves both libraries: these hand over to the core library's helpers.

std::u16string MakeValidFileName(const char16_t* title, const char16_t* replacement, const char16_t* prefix) {
  return ::MakeValidFileName(title, replacement, prefix).GetString();
}

bool CreateFolderForPath(const std::u16string& path) { return ::CreateFolderForPath(path.c_str()); }

bool CreateInternetShortcut(std::u16string& path, const char16_t* url) {
  CStringW written(path.c_str());
  if (!::CreateInternetShortcut(written, url)) return false;
  path = written.GetString();
  return true;
}

std::u16string ReadInternetShortcutUrl(const char16_t* path) {
  if (!path) return std::u16string();
  return ::ReadInternetShortcutUrl(CStringW(path)).GetString();
}

}  // namespace ombrixlib
