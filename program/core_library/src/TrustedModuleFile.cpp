#include "core_library/TrustedModuleFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/kernel/path.h"

namespace {

bool OwnedByUserOrRoot(const struct stat& st) { return st.st_uid == ::geteuid() || st.st_uid == 0; }

}  // namespace

bool IsTrustedModuleFile(LPCWSTR path) {
  if (!path || !*path) return false;
  const std::string file = tw::NativePath(path);
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (!OwnedByUserOrRoot(st) || (st.st_mode & (S_IWGRP | S_IWOTH))) return false;
  const std::size_t slash = file.find_last_of('/');
  const std::string folder = slash == 0 ? std::string("/") : file.substr(0, slash);
  struct stat folderSt {};
  if (::stat(folder.c_str(), &folderSt) != 0 || !S_ISDIR(folderSt.st_mode)) return false;
  return (folderSt.st_mode & S_IWOTH) == 0;
}
