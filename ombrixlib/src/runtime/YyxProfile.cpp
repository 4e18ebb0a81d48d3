// Profile modes, profile folders and the library's special folders.
#include "ombrixlib/YyxProfile.h"

#include <optional>
#include <string>

#include "runtime/ProfilePaths.h"
#include <algorithm>
#include "ombrixlib/YyxMemory.h"
#include "platform/kernel/file.h"
#include "platform/kernel/module.h"
#include "platform/kernel/path.h"
#include "platform/kernel/system.h"
#include "platform/shell.h"
#include "platform/utf16.h"

namespace ombrixlib {

std::u16string MainExecutableFolder() {
  WCHAR path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  PathRemoveFileSpecW(path);
  return std::u16string(path);
}

// Empty when the name can't be read; SharedMemoryFolder then puts "default" in its place.
std::u16string UserName() {
  WCHAR name[257] = {};
  DWORD size = 257;
  if (!GetUserNameW(name, &size)) return std::u16string();
  return std::u16string(name);
}

// The folder is cut to MAX_PATH - 1 units to leave room for the terminator. If PathAppendW refuses
// the result, the uncut folder and the component are joined with a plain slash.
std::u16string AppendPath(const std::u16string& folder, const std::u16string& component) {
  WCHAR path[MAX_PATH] = {};
  std::u16string base = folder.substr(0, MAX_PATH - 1);
  std::copy(base.begin(), base.end(), path);
  if (!PathAppendW(path, component.c_str())) return folder + u"/" + component;
  return std::u16string(path);
}

// "a/b" becomes "a/b/", "a/b/" stays as it is, and an empty path becomes "/".
std::u16string WithSeparator(std::u16string path) {
  if (path.empty() || !tw::IsPathSeparator(path.back())) path += u'/';
  return path;
}

// Folders count as well as files; YyxIsMultiAccount relies on this.
bool FileExists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void CreateFolder(const std::u16string& path) { CreateDirectoryW(path.c_str(), nullptr); }

// Each byte gives two digits, so 16 bytes make 32 characters. The count must not exceed the 32
// bytes of the hash buffer.
std::u16string HashText(const std::u16string& text, unsigned bytes) {
  BYTE hash[32] = {};
  UrlHashW(text.c_str(), hash, bytes);
  static const char16_t kHex[] = u"0123456789abcdef";
  std::u16string out;
  for (unsigned i = 0; i < bytes; ++i) {
    out += kHex[hash[i] >> 4];
    out += kHex[hash[i] & 0xF];
  }
  return out;
}

}  // namespace ombrixlib

namespace {

using ombrixlib::AppendPath;
using ombrixlib::CreateFolder;
using ombrixlib::WithSeparator;

// These three are empty until first needed and then keep their answer, so a marker file added or
// removed later doesn't change the mode of a running process.
std::optional<bool> g_isAppData;
std::optional<bool> g_isMultiAccount;
std::optional<std::u16string> g_localProfile;
bool g_refreshRequested = false;
bool g_localAccountEnabled = false;

// The parent of the executable's folder: the file name is stripped first, then one more level, so
// "/x/bin/app" gives "/x/".
std::u16string ProgramFolder() {
  std::u16string folder = ombrixlib::MainExecutableFolder();
  WCHAR path[MAX_PATH] = {};
  std::copy(folder.begin(), folder.begin() + std::min<size_t>(folder.size(), MAX_PATH - 1), path);
  PathRemoveFileSpecW(path);
  return WithSeparator(path);
}

// Text that is too long is cut and still counts as success: "abcdef" into a length of 4 gives
// "abc" and the terminator.
bool CopyOut(const std::u16string& text, WCHAR* buffer, int length) {
  if (!buffer || length <= 0) return false;
  size_t count = std::min<size_t>(text.size(), size_t(length - 1));
  std::copy(text.begin(), text.begin() + count, buffer);
  buffer[count] = 0;
  return true;
}

// CreateDirectoryW makes one level at a time, so each folder is created before the next is
// appended.
std::u16string AppDataBaseFolder() {
  WCHAR appData[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, appData);
  std::u16string folder = AppendPath(appData, u"Ombrix Inc");
  CreateFolder(folder);
  folder = AppendPath(folder, u"Tarnwick5");
  CreateFolder(folder);
  return WithSeparator(folder);
}

// The first call fixes the folder for the process; a user name passed later no longer matters.
std::u16string LocalProfileFolder(const WCHAR* userName) {
  if (g_localProfile) return *g_localProfile;
  std::u16string folder = AppendPath(ProgramFolder(), u"users");
  CreateFolder(folder);
  if (!YyxIsMultiAccount()) {
    // Not created here: single-account mode is chosen only when this folder was found.
    folder = AppendPath(folder, u"All Users");
  } else {
    std::u16string name = userName && *userName ? userName : u"default";
    folder = AppendPath(folder, name);
    CreateFolder(folder);
  }
  g_localProfile = WithSeparator(folder);
  return *g_localProfile;
}

std::u16string ProfileFolder(const WCHAR* userName) {
  return YyxIsAppData() ? AppDataBaseFolder() : LocalProfileFolder(userName);
}

// Unlike ProfileFolder, this stops at "users/" in local mode, without an account folder.
std::u16string BaseFolder() {
  return YyxIsAppData() ? AppDataBaseFolder() : ProgramFolder() + u"users/";
}

std::u16string TempFolder() {
  std::u16string user = ombrixlib::UserName();
  std::u16string folder = ProfileFolder(user.c_str()) + u"~temp";
  CreateFolder(folder);
  SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_HIDDEN);
  return WithSeparator(folder);
}

// The name is a hash of the lower-cased executable folder and user name, so processes of one
// installation and user meet in the same folder, while installations that share a temp folder stay
// apart.
std::u16string SharedMemoryFolder() {
  std::u16string folder = AppendPath(TempFolder(), u"boost");
  CreateFolder(folder);
  std::u16string user = ombrixlib::UserName();
  if (user.empty()) user = u"default";
  std::u16string hash = ombrixlib::HashText(
      tw::WideLower(ombrixlib::MainExecutableFolder()) + tw::WideLower(user), 16);
  folder = AppendPath(folder, hash);
  CreateFolder(folder);
  return WithSeparator(folder);
}

}  // namespace

bool YyxIsAppData() {
  // The marker file beside the executable selects local mode; without it the profile lives in the
  // application data folder.
  if (!g_isAppData) {
    g_isAppData = !ombrixlib::FileExists(AppendPath(ombrixlib::MainExecutableFolder(), u"Tarnwick.local"));
  }
  return *g_isAppData;
}

bool YyxIsMultiAccount() {
  // Application data mode answers first, so the "All Users" test is made and remembered only in
  // local mode.
  if (YyxIsAppData()) return true;
  if (!g_isMultiAccount) g_isMultiAccount = !ombrixlib::FileExists(ProgramFolder() + u"users/All Users/");
  return *g_isMultiAccount;
}

bool YyxGetProgramFolder(WCHAR* buffer, int length) { return CopyOut(ProgramFolder(), buffer, length); }

bool YyxGetProfileFolder(const WCHAR* userName, WCHAR* buffer, int length) {
  return YyxIsAppData() ? _YyxGetAppDataProfilePath(buffer, length) : _YyxGetLocalProfilePath(userName, buffer, length);
}

bool _YyxGetAppDataProfilePath(WCHAR* buffer, int length) {
  CopyOut(AppDataBaseFolder(), buffer, length);
  return true;
}

bool _YyxGetLocalProfilePath(const WCHAR* userName, WCHAR* buffer, int length) {
  CopyOut(LocalProfileFolder(userName), buffer, length);
  return true;
}

// On success the caller owns the text and frees it with YyxFree. An unknown id or a null path
// gives false.
bool YyxGetSpecialPath(UINT id, WCHAR** path) {
  std::u16string folder;
  switch (id) {
    case YYX_PATH_BASE:
      folder = BaseFolder();
      break;
    case YYX_PATH_PREFS:
      folder = BaseFolder();
      // In local mode the base is "users/", so one step up makes prefs its sibling. In application
      // data mode prefs lies inside the base folder.
      if (!YyxIsAppData()) folder = WithSeparator(AppendPath(folder, u".."));
      folder = WithSeparator(AppendPath(folder, u"prefs"));
      break;
    case YYX_PATH_TEMP:
      folder = TempFolder();
      break;
    case YYX_PATH_SHARED_MEMORY:
      folder = SharedMemoryFolder();
      break;
    default:
      return false;
  }
  if (!path) return false;
  // Room for 519 units and the terminator, 1040 bytes; CopyOut cuts anything longer.
  constexpr int kRoom = 520;
  auto* out = static_cast<WCHAR*>(YyxAlloc(kRoom * sizeof(WCHAR)));
  if (!out) return false;
  CopyOut(folder, out, kRoom);
  *path = out;
  return true;
}

void YyxRefreshProfileFolderCache() { g_refreshRequested = true; }

void YyxEnableLocalAccount(bool enable) { g_localAccountEnabled = enable; }
