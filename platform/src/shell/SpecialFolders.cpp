// Special folders: each CSIDL maps to a folder below the platform root, laid out as a Windows
// profile so that relative paths the system builds from them keep their shape.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/root.h"
#include "platform/shell.h"
#include "platform/utf16.h"
#include "shell/ShellPaths.h"

namespace tw {
namespace {

// Capacity in UTF-16 units, terminator included, assumed for the caller's buffer where the API
// passes no size. SHGetKnownFolderPath allocates its own copy and is not held to it.
constexpr std::size_t kMaxPath = 260;

// Name of the profile folder: the password entry of the effective user first, then USER, then the
// literal "user". A source that is null or empty is skipped, so the result is never empty and the
// path below users/ keeps its name segment. getpwuid returns storage that a later call may
// overwrite, so the name is copied into a string at once.
std::string UserName() {
  if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name && *entry->pw_name)
    return entry->pw_name;
  if (const char* user = std::getenv("USER"); user && *user) return user;
  return "user";
}

// The folder below the root for a CSIDL without flags; null for an unknown one.
const char* RelativeFolder(int csidl) {
  // A leading ~ stands for the user's profile and is expanded by NativeFolder; the other entries
  // hang directly below the platform root. Flags have to be masked off before the call, since a
  // flagged value matches no case.
  switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: return "~/Desktop";
    case CSIDL_PROGRAMS: return "~/AppData/Roaming/Microsoft/Windows/Start Menu/Programs";
    case CSIDL_PERSONAL: return "~/Documents";
    case CSIDL_FAVORITES:
    case CSIDL_COMMON_FAVORITES: return "~/Favorites";
    case CSIDL_STARTUP: return "~/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Startup";
    case CSIDL_RECENT: return "~/AppData/Roaming/Microsoft/Windows/Recent";
    case CSIDL_SENDTO: return "~/AppData/Roaming/Microsoft/Windows/SendTo";
    case CSIDL_STARTMENU: return "~/AppData/Roaming/Microsoft/Windows/Start Menu";
    case CSIDL_MYMUSIC: return "~/Music";
    case CSIDL_MYVIDEO: return "~/Videos";
    case CSIDL_FONTS: return "Windows/Fonts";
    case CSIDL_TEMPLATES: return "~/AppData/Roaming/Microsoft/Windows/Templates";
    case CSIDL_COMMON_STARTMENU: return "ProgramData/Microsoft/Windows/Start Menu";
    case CSIDL_COMMON_PROGRAMS: return "ProgramData/Microsoft/Windows/Start Menu/Programs";
    case CSIDL_COMMON_STARTUP: return "ProgramData/Microsoft/Windows/Start Menu/Programs/Startup";
    case CSIDL_COMMON_DESKTOPDIRECTORY: return "users/Public/Desktop";
    case CSIDL_APPDATA: return "~/AppData/Roaming";
    case CSIDL_LOCAL_APPDATA: return "~/AppData/Local";
    case CSIDL_INTERNET_CACHE: return "~/AppData/Local/Microsoft/Windows/INetCache";
    case CSIDL_COOKIES: return "~/AppData/Local/Microsoft/Windows/INetCookies";
    case CSIDL_HISTORY: return "~/AppData/Local/Microsoft/Windows/History";
    case CSIDL_COMMON_APPDATA: return "ProgramData";
    case CSIDL_WINDOWS: return "Windows";
    case CSIDL_SYSTEM: return "Windows/System32";
    case CSIDL_PROGRAM_FILES: return "Program Files";
    case CSIDL_MYPICTURES: return "~/Pictures";
    case CSIDL_PROFILE: return "~";
    case CSIDL_SYSTEMX86: return "Windows/SysWOW64";
    case CSIDL_PROGRAM_FILESX86: return "Program Files (x86)";
    case CSIDL_PROGRAM_FILES_COMMON: return "Program Files/Common Files";
    case CSIDL_PROGRAM_FILES_COMMONX86: return "Program Files (x86)/Common Files";
    case CSIDL_COMMON_TEMPLATES: return "ProgramData/Microsoft/Windows/Templates";
    case CSIDL_COMMON_DOCUMENTS: return "users/Public/Documents";
    default: return nullptr;
  }
}

// Returns an empty string for an unknown CSIDL, which the callers test as their error. Flags are
// stripped here, so callers may pass the value as they got it: with root /r and user name user,
// CSIDL_APPDATA | CSIDL_FLAG_CREATE becomes /r/users/user/AppData/Roaming.
std::string NativeFolder(int csidl) {
  const char* relative = RelativeFolder(csidl & ~CSIDL_FLAG_MASK);
  if (!relative) return {};
  std::string root = PlatformRoot();
  // Adding 1 drops the ~ and keeps the slash after it. For CSIDL_PROFILE, which is a lone ~,
  // nothing is appended and the path ends at the user name.
  if (relative[0] == '~') return root + "/users/" + UserName() + (relative + 1);
  return root + "/" + relative;
}

// The folder, created when asked; E_INVALIDARG for an unknown CSIDL, S_FALSE for a missing
// folder that was not to be created, a Win32 error as HRESULT when creation fails.
HRESULT ResolveFolder(int csidl, bool create, bool verify, std::string& folder) {
  folder = NativeFolder(csidl);
  if (folder.empty()) return E_INVALIDARG;
  // Creation takes precedence: when create is set, verify is not consulted, and a folder that is
  // already there counts as success.
  if (create) {
    LONG error = shell::MakeFolders(folder);
    if (error != ERROR_SUCCESS && error != ERROR_ALREADY_EXISTS) return HRESULT_FROM_WIN32(error);
    return S_OK;
  }
  // S_FALSE is a success code, so FAILED() lets it through and folder stays filled in.
  // SHGetFolderPathW hands out the path together with S_FALSE, while SHGetSpecialFolderPathW turns
  // it into FALSE.
  if (verify && !shell::IsFolder(folder)) return S_FALSE;
  return S_OK;
}

// The list is set to null before anything else can fail, so a caller does not read a stale pointer
// after an error. verify is false, so a missing folder still yields a list. On success the caller
// owns the block and releases it with ILFree.
HRESULT FolderIdList(int csidl, PIDLIST_ABSOLUTE* list) {
  if (!list) return E_INVALIDARG;
  *list = nullptr;
  std::string folder;
  HRESULT hr = ResolveFolder(csidl, (csidl & CSIDL_FLAG_CREATE) != 0, false, folder);
  if (FAILED(hr)) return hr;
  *list = shell::MakeIdList(Utf8ToUtf16(folder));
  return *list ? S_OK : E_OUTOFMEMORY;
}

// Pairs a known-folder id with its CSIDL. Negative values mark folders without one;
// SHGetKnownFolderPath composes their paths itself.
struct KnownFolder {
  const KNOWNFOLDERID* id;
  int csidl;
};

}  // namespace

std::u16string SpecialFolderPath(int csidl) { return Utf8ToUtf16(NativeFolder(csidl)); }

}  // namespace tw

using namespace tw;

// Builds the list that SHGetPathFromIDListW reads back, so the two must agree on the layout. For
// the path /r/a, 4 units long, the item takes 2 + 5 * 2 = 12 bytes and the block 14. The memory
// comes from calloc, which is why ILFree uses free.
PIDLIST_ABSOLUTE tw::shell::MakeIdList(const std::u16string& path) {
  // One item: its size, then the path's code units with a terminator; then the zero terminator.
  std::size_t itemSize = sizeof(USHORT) + (path.size() + 1) * sizeof(char16_t);
  // calloc zeroes the block, which supplies the closing zero size without a separate write.
  auto* block = static_cast<BYTE*>(std::calloc(1, itemSize + sizeof(USHORT)));
  if (!block) return nullptr;
  USHORT cb = static_cast<USHORT>(itemSize);
  std::memcpy(block, &cb, sizeof cb);
  std::memcpy(block + sizeof(USHORT), path.c_str(), (path.size() + 1) * sizeof(char16_t));
  return reinterpret_cast<PIDLIST_ABSOLUTE>(block);
}

namespace {

// The return value counts the terminator when the buffer is null or too small, and leaves it out
// on success. A 10-unit path with size 10 returns 11 and writes nothing; with size 11 it returns
// 10. The folder is neither created nor checked for existence.
UINT CopyFolderOut(int csidl, LPWSTR buffer, UINT size) {
  const std::u16string folder = SpecialFolderPath(csidl);
  if (folder.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  if (!buffer || size < folder.size() + 1) return static_cast<UINT>(folder.size() + 1);
  // u16string::copy writes no terminator, so the next line has to add it.
  folder.copy(buffer, folder.size());
  buffer[folder.size()] = 0;
  return static_cast<UINT>(folder.size());
}

}  // namespace

UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size) { return CopyFolderOut(CSIDL_WINDOWS, buffer, size); }
UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) { return CopyFolderOut(CSIDL_SYSTEM, buffer, size); }

HRESULT SHGetFolderPathW(HWND owner, int csidl, HANDLE token, DWORD flags, LPWSTR path) {
  if (!path) return E_INVALIDARG;
  *path = 0;
  std::string folder;
  // The folder is verified unless CSIDL_FLAG_DONT_VERIFY is given. hr may be S_FALSE from here on,
  // and that value is returned at the end along with the path.
  HRESULT hr = ResolveFolder(csidl, (csidl & CSIDL_FLAG_CREATE) != 0, (csidl & CSIDL_FLAG_DONT_VERIFY) == 0, folder);
  if (FAILED(hr)) return hr;
  if (!shell::CopyOut(Utf8ToUtf16(folder), path, kMaxPath)) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  return hr;
}

// Creation depends on the create argument alone; CSIDL_FLAG_CREATE inside csidl is masked off and
// has no effect. A missing folder that was not to be created gives FALSE with an empty path.
BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int csidl, BOOL create) {
  if (!path) return FALSE;
  *path = 0;
  std::string folder;
  HRESULT hr = ResolveFolder(csidl, create != FALSE, true, folder);
  if (hr != S_OK) return FALSE;
  return shell::CopyOut(Utf8ToUtf16(folder), path, kMaxPath) ? TRUE : FALSE;
}

HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, PIDLIST_ABSOLUTE* list) { return FolderIdList(csidl, list); }

HRESULT SHGetFolderLocation(HWND owner, int csidl, HANDLE token, DWORD reserved, PIDLIST_ABSOLUTE* list) {
  if (reserved) return E_INVALIDARG;
  return FolderIdList(csidl, list);
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path) {
  if (!path) return FALSE;
  *path = 0;
  if (!list) return FALSE;
  USHORT cb = 0;
  std::memcpy(&cb, list, sizeof cb);
  // An item must hold at least its size field and one unit, 4 bytes in all. This also turns away
  // the empty list, whose first size is 0.
  if (cb < sizeof(USHORT) + sizeof(char16_t)) return FALSE;
  // The 12-byte item of /r/a gives (12 - 2) / 2 = 5 units, terminator included. The resize below
  // cuts the text at its first zero, back to 4.
  std::u16string text((cb - sizeof(USHORT)) / sizeof(char16_t), u'\0');
  std::memcpy(text.data(), reinterpret_cast<const BYTE*>(list) + sizeof(USHORT), text.size() * sizeof(char16_t));
  text.resize(WideLength(text.c_str()));
  return shell::CopyOut(text, path, kMaxPath) ? TRUE : FALSE;
}

void ILFree(PIDLIST_ABSOLUTE list) { std::free(list); }

// {3EB685DB-65F9-4CF6-A03A-E3EF65729F3D} and the others: the Windows identifiers.
const KNOWNFOLDERID FOLDERID_RoamingAppData{0x3EB685DB, 0x65F9, 0x4CF6, {0xA0, 0x3A, 0xE3, 0xEF, 0x65, 0x72, 0x9F, 0x3D}};
const KNOWNFOLDERID FOLDERID_LocalAppData{0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};
const KNOWNFOLDERID FOLDERID_LocalAppDataLow{0xA520A1A4, 0x1780, 0x4FF6, {0xBD, 0x18, 0x16, 0x73, 0x43, 0xC5, 0xAF, 0x16}};
const KNOWNFOLDERID FOLDERID_Documents{0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};
const KNOWNFOLDERID FOLDERID_Desktop{0xB4BFCC3A, 0xDB2C, 0x424C, {0xB0, 0x29, 0x7F, 0xE9, 0x9A, 0x87, 0xC6, 0x41}};
const KNOWNFOLDERID FOLDERID_ProgramData{0x62AB5D82, 0xFDC1, 0x4DC3, {0xA9, 0xDD, 0x07, 0x0D, 0x1D, 0x49, 0x5D, 0x97}};
const KNOWNFOLDERID FOLDERID_ProgramFiles{0x905E63B6, 0xC1BF, 0x494E, {0xB2, 0x9C, 0x65, 0xB7, 0x32, 0xD3, 0xD2, 0x1A}};
const KNOWNFOLDERID FOLDERID_Favorites{0x1777F761, 0x68AD, 0x4D8A, {0x87, 0xBD, 0x30, 0xB7, 0x59, 0xFA, 0x33, 0xDD}};
const KNOWNFOLDERID FOLDERID_Downloads{0x374DE290, 0x123F, 0x4565, {0x91, 0x64, 0x39, 0xC4, 0x92, 0x5E, 0x46, 0x7B}};

// A missing folder is an error here rather than S_FALSE. The path is returned in a freshly
// allocated block that the caller owns, and it is set to null first so that each later failure
// leaves it null.
HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PWSTR* path) {
  if (!path) return E_INVALIDARG;
  *path = nullptr;
  static const KnownFolder known[] = {
      {&FOLDERID_RoamingAppData, CSIDL_APPDATA},     {&FOLDERID_LocalAppData, CSIDL_LOCAL_APPDATA},
      {&FOLDERID_LocalAppDataLow, -1},               {&FOLDERID_Documents, CSIDL_PERSONAL},
      {&FOLDERID_Desktop, CSIDL_DESKTOPDIRECTORY},   {&FOLDERID_ProgramData, CSIDL_COMMON_APPDATA},
      {&FOLDERID_ProgramFiles, CSIDL_PROGRAM_FILES}, {&FOLDERID_Favorites, CSIDL_FAVORITES},
      {&FOLDERID_Downloads, -2},
  };
  std::string folder;
  // Ids are compared by value, not by address. The loop runs on after a match, but the ids are
  // distinct, so one entry at most sets folder; without a match it stays empty and is reported as
  // not found.
  for (const KnownFolder& entry : known) {
    if (*entry.id != id) continue;
    if (entry.csidl == -1)
      folder = NativeFolder(CSIDL_LOCAL_APPDATA) + "Low";  // ".../AppData/LocalLow"
    else if (entry.csidl == -2)
      folder = NativeFolder(CSIDL_PROFILE) + "/Downloads";  // no CSIDL names it
    else
      folder = NativeFolder(entry.csidl);
  }
  constexpr HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  if (folder.empty()) return kNotFound;
  if (flags & KF_FLAG_CREATE) {
    LONG error = shell::MakeFolders(folder);
    if (error != ERROR_SUCCESS && error != ERROR_ALREADY_EXISTS) return HRESULT_FROM_WIN32(error);
  } else if (!(flags & KF_FLAG_DONT_VERIFY) && !shell::IsFolder(folder)) {
    return kNotFound;
  }
  std::u16string wide = Utf8ToUtf16(folder);
  auto* copy = static_cast<PWSTR>(std::malloc((wide.size() + 1) * sizeof(char16_t)));
  if (!copy) return E_OUTOFMEMORY;
  // The capacity passed is exactly what was allocated: the length plus one unit for the
  // terminator.
  shell::CopyOut(wide, copy, wide.size() + 1);
  *path = copy;
  return S_OK;
}
