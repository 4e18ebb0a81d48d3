// YMisc: files and folders in the host's folders, shell folders, folder trees, file names,
// program shortcuts, Internet shortcuts and starting programs.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/ProfilePaths.h"
#include "runtime/RegistryText.h"
#include "runtime/ShellFileNames.h"
#include "ombrixlib/YIClient.h"
#include "core_library/SkinNames.h"
#include "ombrixlib/YMisc.h"
#include "ombrixlib/YShellFile.h"
#include "ombrixlib/YyxLoadString.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/kernel/file.h"
#include "platform/kernel/module.h"
#include "platform/kernel/path.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

constexpr size_t kFolderRoom = 520;

std::u16string HostFolder(UINT id) {
  YIClient* client = YyxGetClient();
  WCHAR* path = nullptr;
  if (!client || !client->GetSpecialPath(id, &path) || !path) return std::u16string();
  std::u16string folder = path;
  YyxFree(path);
  return folder;
}

bool Exists(const std::u16string& path) { return !path.empty() && YMisc::IsFileExist(path.c_str()); }

std::u16string RunningProgramPath() {
  WCHAR path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

HWND MainWindow() {
  YIClient* client = YyxGetClient();
  return client ? client->GetMainWindow() : nullptr;
}

std::u16string SpecialFolderText(HWND owner, int csidl, bool create) {
  WCHAR* path = nullptr;
  bool ok = YMisc::GetSpecialFolderPath(owner, &path, csidl, create);
  std::u16string folder = ok && path ? path : u"";
  YyxFree(path);
  return folder;
}

std::u16string StartupFolder(HWND owner) {
  std::u16string folder = SpecialFolderText(owner, CSIDL_STARTUP, true);
  return folder.empty() ? folder : ombrixlib::WithSeparator(folder);
}

// The style and language the installer's settings name; until the installer's settings are
// read here, the defaults those settings have.

bool RunFromFolder(const std::u16string& folder, HWND owner, const WCHAR* verb, const WCHAR* program,
                   const WCHAR* parameters, const WCHAR* directory, int show) {
  WCHAR path[MAX_PATH] = {};
  if (folder.size() >= MAX_PATH) return false;
  std::copy(folder.begin(), folder.end(), path);
  if (!PathAppendW(path, program ? program : u"") || !PathFileExistsW(path)) return false;
  return reinterpret_cast<INT_PTR>(ShellExecuteW(owner, verb, path, parameters, directory, show)) > 32;
}

bool StartBrowser(const std::u16string& program, const std::u16string& quotedUrl) {
  return reinterpret_cast<INT_PTR>(
             ShellExecuteW(nullptr, u"open", program.c_str(), quotedUrl.c_str(), nullptr, SW_SHOW)) > 32;
}

}  // namespace

bool YMisc::IsFileExist(const WCHAR* path) {
  if (!path) return false;
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

unsigned YMisc::GetFileSize(const WCHAR* path) {
  if (!path) return 0;
  std::string native = tw::NativePath(path);
  FILE* file = std::fopen(native.c_str(), "rb");
  if (!file) return 0;
  long size = 0;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  std::fclose(file);
  // A folder opens for reading on Linux but has no size of its own here.
  struct stat info {};
  if (stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return 0;
  return size > 0 ? unsigned(size) : 0;
}

bool YMisc::IsFileExt(const WCHAR* path, const WCHAR* extension) {
  if (!path || !extension) return false;
  size_t length = tw::WideLength(path), extLength = tw::WideLength(extension);
  if (length < extLength) return false;
  return tw::WideCompareNoCase(std::u16string_view(path + length - extLength, extLength), extension) == 0;
}

bool YMisc::IsFileExistInFolder(unsigned firstId, unsigned secondId, const WCHAR* path, YString& found) {
  std::u16string relative = path ? path : u"";
  std::vector<unsigned> ids{firstId};
  if (firstId == 6) ids.push_back(21);
  ids.push_back(secondId);
  if (secondId == 9) ids.push_back(22);
  for (unsigned id : ids) {
    std::u16string folder = HostFolder(id);
    if (folder.empty()) continue;
    std::u16string candidate = folder + relative;
    if (Exists(candidate)) {
      found = candidate.c_str();
      return true;
    }
  }
  return false;
}

bool YMisc::FindResourceFile(const WCHAR* path, YString& found) {
  std::u16string relative = path ? path : u"";
  std::u16string overrides = HostFolder(32);
  if (!overrides.empty()) {
    std::u16string styled = overrides + ReadSkinStyleName() + u"/" + ReadLanguageName() + u"/" + relative;
    if (Exists(styled)) {
      found = styled.c_str();
      return true;
    }
    if (Exists(overrides + relative)) {
      found = (overrides + relative).c_str();
      return true;
    }
  }
  if (IsFileExistInFolder(6, 9, path, found)) return true;
  found = u"";
  return false;
}

bool YMisc::GetSpecialFolderPath(HWND owner, WCHAR** path, int csidl, bool create) {
  *path = static_cast<WCHAR*>(YyxAlloc(kFolderRoom * sizeof(WCHAR)));
  if (!*path) return false;
  std::memset(*path, 0, kFolderRoom * sizeof(WCHAR));
  PIDLIST_ABSOLUTE list = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(owner, csidl, &list)) || !list) return false;
  bool ok = SHGetPathFromIDListW(list, *path) != FALSE;
  ILFree(list);
  // The whole chain: a fresh profile here may lack the folders above it as well.
  if (ok && create && !IsFileExist(*path)) SHCreateDirectoryExW(nullptr, *path, nullptr);
  return ok;
}

YString YMisc::GetSpecialFolder(int csidl) {
  std::u16string folder = SpecialFolderText(nullptr, csidl, false);
  if (folder.empty()) return YString();
  return YString(ombrixlib::WithSeparator(folder).c_str());
}

YString YMisc::GetQuickLaunchFolder() {
  YString appData = GetSpecialFolder(CSIDL_APPDATA);
  if (appData.IsEmpty()) return YString();
  appData += u"Microsoft/Internet Explorer/Quick Launch/";
  return appData;
}

bool YMisc::RemoveRecursiveDirectory(const WCHAR* path) {
  if (!path || !IsFileExist(path)) return false;
  std::u16string folder = ombrixlib::WithSeparator(path);
  WIN32_FIND_DATAW entry{};
  HANDLE find = FindFirstFileW((folder + u"*.*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return false;
  do {
    std::u16string name = entry.cFileName;
    if (name == u"." || name == u"..") continue;
    // A link to a folder goes as a link: its target lies outside the tree being removed.
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
      RemoveRecursiveDirectory((folder + name).c_str());
    else
      DeleteFileW((folder + name).c_str());
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return RemoveDirectoryW(path) != FALSE;
}

bool YMisc::CopyRecursiveDirectory(const WCHAR* destination, const WCHAR* source, bool overwrite) {
  if (!source || !destination || !IsFileExist(source)) return false;
  // Paths are held to 259 characters. A longer one is refused rather than cut: the cut would
  // name another folder (for a sub-folder, often the very folder being copied, which would
  // then copy itself without end).
  constexpr size_t kPathRoom = 259;
  if (tw::WideLength(source) > kPathRoom || tw::WideLength(destination) > kPathRoom) return false;
  if (!IsFileExist(destination)) CreateDirectoryW(destination, nullptr);
  std::u16string from = ombrixlib::WithSeparator(source);
  std::u16string to = ombrixlib::WithSeparator(destination);
  WIN32_FIND_DATAW entry{};
  HANDLE find = FindFirstFileW((from + u"*.*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return false;
  do {
    std::u16string name = entry.cFileName;
    if (name == u"." || name == u"..") continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      std::u16string target = to + name;
      if (target.size() > kPathRoom || from.size() + name.size() > kPathRoom) continue;
      if (IsFileExist(target.c_str()) || CreateDirectoryW(target.c_str(), nullptr))
        CopyRecursiveDirectory(target.c_str(), (from + name).c_str(), overwrite);
    } else {
      CopyFileW((from + name).c_str(), (to + name).c_str(), overwrite ? FALSE : TRUE);
    }
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return true;
}

bool YMisc::DeleteFileSafety(const WCHAR* path) {
  if (!path || !IsFileExist(path)) return true;
  SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
  return DeleteFileW(path) != FALSE;
}

YString YMisc::ReplaceUnuseFileNameChar(YString name, WCHAR replacement) {
  std::u16string text = name.c_str();
  for (char16_t& c : text)
    if (std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos) c = replacement;
  return YString(text.c_str());
}

YString YMisc::MakeSurePrettyFileName(const WCHAR* title, const WCHAR* replacement, const WCHAR* reservedPrefix) {
  return YString(ombrixlib::MakeValidFileName(title, replacement, reservedPrefix).c_str());
}

bool YMisc::SetupShowIcons(bool desktop, bool quickLaunch) {
  std::u16string program = RunningProgramPath();
  if (desktop) {
    std::u16string place = GetSpecialFolder(CSIDL_DESKTOPDIRECTORY).c_str();
    YShellFile::CreateShortCutFile((place + u"Tarnwick.lnk").c_str(), program.c_str(), nullptr, nullptr, nullptr,
                                   nullptr, 0, 1);
  }
  if (quickLaunch) {
    std::u16string place = GetQuickLaunchFolder().c_str();
    YShellFile::CreateShortCutFile((place + u"Tarnwick.lnk").c_str(), program.c_str(), nullptr, nullptr, nullptr,
                                   nullptr, 0, 1);
  }
  return true;
}

bool YMisc::SetupHideIcons(bool desktop, bool quickLaunch) {
  std::u16string program = RunningProgramPath();
  auto hide = [&program](const std::u16string& place) {
    std::u16string link = place + u"Tarnwick.lnk";
    YString target = YShellFile::GetShortcutTarget(link.c_str());
    if (!target.IsEmpty() && tw::WideCompareNoCase(target.c_str(), program) == 0) DeleteFileSafety(link.c_str());
  };
  if (desktop) hide(GetSpecialFolder(CSIDL_DESKTOPDIRECTORY).c_str());
  if (quickLaunch) hide(GetQuickLaunchFolder().c_str());
  return true;
}

bool YMisc::IsRegisterStartup(const WCHAR* linkName) {
  std::u16string folder = StartupFolder(nullptr);
  return !folder.empty() && Exists(folder + (linkName ? linkName : u""));
}

bool YMisc::RegisterStartup(const WCHAR* linkName, const WCHAR* arguments) {
  std::u16string folder = StartupFolder(MainWindow());
  if (folder.empty()) return false;
  std::u16string program = RunningProgramPath();
  std::u16string fileName = PathFindFileNameW(program.c_str());
  std::u16string target = u"\"" + HostFolder(1) + fileName + u"\"";
  YString description = YyxLoadString(u"StdActions.ini", u"Comment");
  return YShellFile::CreateShortCutFile((folder + (linkName ? linkName : u"")).c_str(), target.c_str(),
                                        description.c_str(), arguments, nullptr, nullptr, 0, 1);
}

void YMisc::UnRegisterStartup(const WCHAR* linkName) {
  std::u16string folder = StartupFolder(nullptr);
  if (!folder.empty()) DeleteFileW((folder + (linkName ? linkName : u"")).c_str());
}

bool YMisc::CreateInternetShortcutFile(const WCHAR* path, const WCHAR* url) {
  if (!url || !path) return false;
  std::u16string target = path;
  return ombrixlib::CreateInternetShortcut(target, url);
}

YString YMisc::GetInternetShortcutUrl(const WCHAR* path) {
  if (!IsFileExt(path, u".url")) return YString();
  return YString(ombrixlib::ReadInternetShortcutUrl(path).c_str());
}

bool YMisc::ShellExecuteSystemDirectory(HWND owner, const WCHAR* verb, const WCHAR* program,
                                        const WCHAR* parameters, const WCHAR* directory, int show) {
  WCHAR folder[MAX_PATH] = {};
  if (!GetSystemDirectoryW(folder, MAX_PATH)) return false;
  return RunFromFolder(folder, owner, verb, program, parameters, directory, show);
}

bool YMisc::ShellExecuteWindowsDirectory(HWND owner, const WCHAR* verb, const WCHAR* program,
                                         const WCHAR* parameters, const WCHAR* directory, int show) {
  WCHAR folder[MAX_PATH] = {};
  if (!GetWindowsDirectoryW(folder, MAX_PATH)) return false;
  return RunFromFolder(folder, owner, verb, program, parameters, directory, show);
}

bool YMisc::OpenExplorer(HWND owner, const WCHAR* parameters, const WCHAR* directory) {
  return ShellExecuteWindowsDirectory(owner, u"open", u"explorer.exe", parameters, directory, SW_SHOW);
}

bool YMisc::OpenIE(const WCHAR* url) {
  std::u16string address = url ? url : u"";
  // The address travels as one quoted parameter of the browser's command line: a quote inside
  // it would end the parameter early, and a leading '-' or '/' would be read as a switch.
  if (address.empty() || address[0] == u'-' || address[0] == u'/') return false;
  std::u16string quoted = u"\"";
  for (char16_t c : address) {
    if (c == u'"')
      quoted += u"%22";
    else
      quoted += c;
  }
  quoted += u"\"";

  HKEY key = nullptr;
  if (ombrixlib::OpenKeyChain(HKEY_LOCAL_MACHINE,
                              {u"SOFTWARE", u"Classes", u"Applications", u"iexplore.exe", u"shell", u"open", u"command"},
                              KEY_READ, &key) == ERROR_SUCCESS) {
    std::u16string command;
    LSTATUS status = ombrixlib::ReadStringValue(key, nullptr, command, 1040);
    RegCloseKey(key);
    if (status == ERROR_SUCCESS) {
      std::u16string program = FastReplaceString(command.c_str(), u"%1", u"").c_str();
      if (StartBrowser(program, quoted)) return true;
    }
  }
  std::u16string programFiles = SpecialFolderText(MainWindow(), CSIDL_PROGRAM_FILES, false);
  if (programFiles.empty()) return false;
  std::u16string program = ombrixlib::WithSeparator(programFiles) + u"Internet Explorer/iexplore.exe";
  return Exists(program) && StartBrowser(program, quoted);
}
