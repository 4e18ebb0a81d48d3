#include "installer/InstallerSupport.h"

#include <climits>
#include <cstdlib>
#include <optional>
#include <vector>

#include "core_library/DirectoryPaths.h"
#include "core_library/ServiceLookup.h"
#include "ombrixlib/YMisc.h"
#include "ombrixlib/YSiSu.h"
#include "platform/kernel/file.h"
#include "platform/kernel/path.h"
#include "platform/kernel/profile.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/utf16.h"

namespace installer {
namespace {

std::optional<bool> g_elevated;
int g_scopeDepth = 0;
YSiSu* g_queue = nullptr;

void ResetInstallerState() {
  g_elevated.reset();
  g_scopeDepth = 0;
  g_queue = nullptr;
}

struct ResetRegistration {
  ResetRegistration() { tw::RegisterPlatformResetHandler(&ResetInstallerState); }
} g_resetRegistration;

std::u16string FullPath(const std::u16string& path) {
  WCHAR buffer[4096] = {};
  const DWORD n = GetFullPathNameW(path.c_str(), 4096, buffer, nullptr);
  if (n == 0 || n >= 4096) return {};
  return buffer;
}

// The path with every link on the way resolved: the longest existing part through realpath,
// the rest appended as it stands (it does not exist, so it holds no link).
std::u16string ResolvedPath(const std::u16string& path) {
  std::u16string full = FullPath(path);
  if (full.empty()) return {};
  for (char16_t& c : full) {
    if (c == u'\\') c = u'/';
  }
  std::u16string existing = full;
  std::u16string rest;
  for (;;) {
    char resolved[PATH_MAX];
    const std::string narrow = tw::Utf16ToUtf8(existing.empty() ? u"/" : existing);
    if (::realpath(narrow.c_str(), resolved)) {
      std::u16string head = tw::Utf8ToUtf16(resolved);
      if (!rest.empty() && (head.empty() || head.back() != u'/')) head += u'/';
      return head + rest;
    }
    const std::size_t slash = existing.find_last_of(u'/');
    if (slash == std::u16string::npos || slash == 0) return full;
    rest = existing.substr(slash + 1) + (rest.empty() ? u"" : u"/" + rest);
    existing.erase(slash);
  }
}

std::u16string WithSeparator(std::u16string folder) {
  if (!folder.empty() && folder.back() != u'/' && folder.back() != u'\\') folder += u'/';
  return folder;
}

bool InsideRoot(const std::u16string& target, const std::u16string& root, bool ignoreCase, bool needSubFolder) {
  if (root.empty() || target.size() <= root.size()) return false;
  const bool same = ignoreCase ? tw::WideCompareNoCaseN(target.c_str(), root.c_str(), root.size()) == 0
                               : target.compare(0, root.size(), root) == 0;
  if (!same) return false;
  if (!needSubFolder) return true;
  // In a sub-folder of the root, never directly in it.
  return target.find_first_of(u"/\\", root.size()) != std::u16string::npos;
}

bool ResolvedInsideWritableRoots(const std::u16string& resolved) {
  if (resolved.empty()) return false;
  for (const std::u16string& folder : {ParentFolder(Folder(u"client.exec")), TempFolder(), ProfileFolder()}) {
    if (folder.empty()) continue;
    if (InsideRoot(resolved, WithSeparator(ResolvedPath(folder)), true, false)) return true;
  }
  return false;
}

bool DirectAllowed(const std::u16string& target) { return IsInsideWritableRoots(target); }

// A deletion acts on the entry itself, a link too: its folder is what must lie in a root.
bool DirectDeleteAllowed(const std::u16string& target) {
  std::u16string path = target;
  while (path.size() > 1 && (path.back() == u'/' || path.back() == u'\\')) path.pop_back();
  const std::size_t slash = path.find_last_of(u"/\\");
  if (slash == std::u16string::npos) return false;
  const std::u16string name = path.substr(slash + 1);
  if (name.empty() || name == u"." || name == u"..") return false;
  return ResolvedInsideWritableRoots(WithSeparator(ResolvedPath(path.substr(0, slash + 1))) + name);
}

}  // namespace

std::u16string Folder(const char16_t* key) {
  return DirectoryPath(ServiceByName<YzIDirectoryService>("DirectoryService").Get(), key);
}

std::u16string ParentFolder(const std::u16string& folder) {
  std::u16string text = folder;
  while (!text.empty() && (text.back() == u'/' || text.back() == u'\\')) text.pop_back();
  const std::size_t slash = text.find_last_of(u"/\\");
  if (slash == std::u16string::npos) return {};
  return text.substr(0, slash + 1);
}

std::u16string ProfileFolder() { return ParentFolder(Folder(u"user.setting")); }

bool IsVistaOrLater() { return YMisc::IsWinVerEqual(6, 0) || YMisc::IsWinVerUpper(6, 0); }

bool IsRunningElevated() {
  if (g_elevated) return *g_elevated;
  bool elevated = false;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System", 0, KEY_READ,
                    &key) == ERROR_SUCCESS) {
    DWORD type = 0, value = 0, size = sizeof value;
    if (RegQueryValueExW(key, u"EnableLUA", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD && value != 0) {
      const std::u16string probe = WithSeparator(Folder(u"client.exec")) + u"check.tmp";
      HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        elevated = true;
        CloseHandle(file);
        DeleteFileW(probe.c_str());
      }
    }
    RegCloseKey(key);
  }
  g_elevated = elevated;
  return elevated;
}

bool EnsureElevatedHelper() {
  if (g_queue) return true;
  g_queue = YSiSu::GetInstance();
  return g_queue != nullptr;
}

bool CanChangeFiles() { return !IsVistaOrLater() || IsRunningElevated() || EnsureElevatedHelper(); }

ElevationScope::ElevationScope() { ++g_scopeDepth; }

ElevationScope::~ElevationScope() {
  if (--g_scopeDepth == 0 && g_queue) {
    YSiSu::DeleteInstance();
    g_queue = nullptr;
  }
}

namespace {

enum class Road { kDirect, kElevated, kQueued, kNone };

// Unelevated from Vista on, changes are the helper's: without a queue to reach it none is made.
Road ChooseRoad() {
  if (!IsVistaOrLater()) return Road::kDirect;
  if (IsRunningElevated()) return Road::kElevated;
  return EnsureElevatedHelper() ? Road::kQueued : Road::kNone;
}

}  // namespace

// Acting here reports what happened: a change that did not happen must not count as done.
bool PrivilegedDeleteFile(const std::u16string& path) {
  switch (ChooseRoad()) {
    case Road::kDirect: return DeleteFileW(path.c_str()) != FALSE;
    case Road::kElevated: return DirectDeleteAllowed(path) && DeleteFileW(path.c_str()) != FALSE;
    case Road::kQueued: g_queue->DeleteFileW(path.c_str()); return true;
    case Road::kNone: break;
  }
  return false;
}

bool PrivilegedCreateDirectory(const std::u16string& path) {
  switch (ChooseRoad()) {
    case Road::kDirect: return CreateDirectoryW(path.c_str(), nullptr) != FALSE;
    case Road::kElevated:
      return DirectAllowed(path) && (CreateDirectoryW(path.c_str(), nullptr) != FALSE || FolderExists(path));
    case Road::kQueued: g_queue->CreateDirectoryW(path.c_str()); return true;
    case Road::kNone: break;
  }
  return false;
}

bool PrivilegedRemoveDirectory(const std::u16string& path) {
  switch (ChooseRoad()) {
    case Road::kDirect: return RemoveDirectoryW(path.c_str()) != FALSE;
    case Road::kElevated: return DirectDeleteAllowed(path) && RemoveDirectoryW(path.c_str()) != FALSE;
    case Road::kQueued: g_queue->RemoveDirectoryW(path.c_str()); return true;
    case Road::kNone: break;
  }
  return false;
}

bool PrivilegedMoveFile(const std::u16string& source, const std::u16string& target) {
  switch (ChooseRoad()) {
    case Road::kDirect: return MoveFileW(source.c_str(), target.c_str()) != FALSE;
    case Road::kElevated:
      return DirectAllowed(source) && DirectAllowed(target) && MoveFileW(source.c_str(), target.c_str()) != FALSE;
    case Road::kQueued: g_queue->MoveFileW(source.c_str(), target.c_str()); return true;
    case Road::kNone: break;
  }
  return false;
}

bool PrivilegedCopyFile(const std::u16string& source, const std::u16string& target) {
  switch (ChooseRoad()) {
    case Road::kDirect: return CopyFileW(source.c_str(), target.c_str(), TRUE) != FALSE;
    case Road::kElevated:
      return DirectAllowed(target) && CopyFileW(source.c_str(), target.c_str(), FALSE) != FALSE;
    case Road::kQueued: g_queue->CopyFileW(source.c_str(), target.c_str()); return true;
    case Road::kNone: break;
  }
  return false;
}

bool PrivilegedWriteProfileString(const char16_t* section, const char16_t* key, const char16_t* value,
                                  const std::u16string& file) {
  switch (ChooseRoad()) {
    case Road::kDirect: return WritePrivateProfileStringW(section, key, value, file.c_str()) != FALSE;
    case Road::kElevated:
      return DirectAllowed(file) && WritePrivateProfileStringW(section, key, value, file.c_str()) != FALSE;
    case Road::kQueued:
      if (value) {
        g_queue->WritePrivateProfileStringW(section, key, value, file.c_str());
      } else {
        g_queue->WritePrivateProfileStringNULL(section, key, file.c_str());
      }
      return true;
    case Road::kNone: break;
  }
  return false;
}

bool PrivilegedJoin() { return !g_queue || g_queue->JoinQueue(); }

YSiSu* HeldQueue() { return g_queue; }

bool IsInsideInstallRoots(const std::u16string& target) {
  const std::u16string resolved = ResolvedPath(target);
  if (resolved.empty()) return false;
  for (const std::u16string& folder : {ParentFolder(Folder(u"client.exec")), ProfileFolder()}) {
    if (folder.empty()) continue;
    const std::u16string root = WithSeparator(ResolvedPath(folder));
    if (InsideRoot(resolved, root, false, true)) return true;
  }
  return false;
}

bool IsInsideWritableRoots(const std::u16string& target) { return ResolvedInsideWritableRoots(ResolvedPath(target)); }

bool FileExists(const std::u16string& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::u16string& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool MakeFolders(const std::u16string& folder) {
  if (folder.empty()) return false;
  if (FolderExists(folder)) return true;
  const std::u16string parent = ParentFolder(folder);
  if (!parent.empty() && parent != folder && !FolderExists(parent)) MakeFolders(parent);
  return CreateDirectoryW(folder.c_str(), nullptr) != FALSE || FolderExists(folder);
}

std::u16string TempFolder() {
  WCHAR buffer[MAX_PATH] = {};
  const DWORD n = GetTempPathW(MAX_PATH, buffer);
  if (n == 0 || n >= MAX_PATH) return {};
  return WithSeparator(buffer);
}

}  // namespace installer
