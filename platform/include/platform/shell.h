// The shell: special folders mapped under the platform root, ShellExecute (real programs are
// started, everything is recorded), folder creation and file operations, change notification,
// Internet shortcuts and shell links as files, and the URL hash. Any thread.
//
// Special folders lie under "<root>/users/<user>/" for the user's own ("AppData/Roaming",
// "AppData/Local", "Documents", "Desktop"...) and under "<root>/" for the machine's
// ("ProgramData", "Program Files", "Windows", "Windows/System32"...).
#pragma once

#include <string>
#include <vector>

#include "platform/base.h"
#include "platform/kernel/object.h"

// --- special folders ---
#define CSIDL_DESKTOP 0x0000
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_PERSONAL 0x0005
#define CSIDL_MYDOCUMENTS CSIDL_PERSONAL
#define CSIDL_FAVORITES 0x0006
#define CSIDL_STARTUP 0x0007
#define CSIDL_RECENT 0x0008
#define CSIDL_SENDTO 0x0009
#define CSIDL_STARTMENU 0x000b
#define CSIDL_MYMUSIC 0x000d
#define CSIDL_MYVIDEO 0x000e
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_FONTS 0x0014
#define CSIDL_TEMPLATES 0x0015
#define CSIDL_COMMON_STARTMENU 0x0016
#define CSIDL_COMMON_PROGRAMS 0x0017
#define CSIDL_COMMON_STARTUP 0x0018
#define CSIDL_COMMON_DESKTOPDIRECTORY 0x0019
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_COMMON_FAVORITES 0x001f
#define CSIDL_INTERNET_CACHE 0x0020
#define CSIDL_COOKIES 0x0021
#define CSIDL_HISTORY 0x0022
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_MYPICTURES 0x0027
#define CSIDL_PROFILE 0x0028
#define CSIDL_SYSTEMX86 0x0029
#define CSIDL_PROGRAM_FILESX86 0x002a
#define CSIDL_PROGRAM_FILES_COMMON 0x002b
#define CSIDL_PROGRAM_FILES_COMMONX86 0x002c
#define CSIDL_COMMON_TEMPLATES 0x002d
#define CSIDL_COMMON_DOCUMENTS 0x002e
#define CSIDL_FLAG_DONT_VERIFY 0x4000
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_MASK 0xFF00

#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

// An item list as the shell hands it out: one item holding the folder's path, then a zero
// terminator. Free it with ILFree (or CoTaskMemFree: both release malloc'd memory).
struct SHITEMID {
  USHORT cb;
  BYTE abID[1];
};
struct ITEMIDLIST {
  SHITEMID mkid;
};
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;

// S_OK; S_FALSE with the path when the folder does not exist (and CSIDL_FLAG_CREATE is not
// given); E_INVALIDARG for an unknown CSIDL or a null buffer. The buffer holds 260 characters.
TW_PLATFORM_API HRESULT SHGetFolderPathW(HWND owner, int csidl, HANDLE token, DWORD flags, LPWSTR path);
TW_PLATFORM_API BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int csidl, BOOL create);
// The item list names the folder whether or not it exists yet.
TW_PLATFORM_API HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, PIDLIST_ABSOLUTE* list);
TW_PLATFORM_API HRESULT SHGetFolderLocation(HWND owner, int csidl, HANDLE token, DWORD reserved,
                                            PIDLIST_ABSOLUTE* list);
TW_PLATFORM_API BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path);

// The relative path from `from` to `to` (each a folder when its attribute holds
// FILE_ATTRIBUTE_DIRECTORY, else a file, whose folder counts): "./" when they are the same
// folder, "../" for each folder to climb, then the rest of `to`. Either separator is read;
// "/" is written. FALSE when the paths share no root (one relative, the other absolute) or the
// result does not fit the 260 characters of `path`.
TW_PLATFORM_API BOOL PathRelativePathToW(LPWSTR path, LPCWSTR from, DWORD fromAttributes, LPCWSTR to,
                                         DWORD toAttributes);
TW_PLATFORM_API void ILFree(PIDLIST_ABSOLUTE list);

// --- the folder browser ---
#define BIF_RETURNONLYFSDIRS 0x00000001
#define BIF_DONTGOBELOWDOMAIN 0x00000002
#define BIF_STATUSTEXT 0x00000004
#define BIF_RETURNFSANCESTORS 0x00000008
#define BIF_EDITBOX 0x00000010
#define BIF_VALIDATE 0x00000020
#define BIF_NEWDIALOGSTYLE 0x00000040
#define BIF_BROWSEINCLUDEURLS 0x00000080
#define BIF_UAHINT 0x00000100
#define BIF_NONEWFOLDERBUTTON 0x00000200
#define BIF_NOTRANSLATETARGETS 0x00000400
#define BIF_BROWSEFORCOMPUTER 0x00001000
#define BIF_BROWSEFORPRINTER 0x00002000
#define BIF_BROWSEINCLUDEFILES 0x00004000
#define BIF_SHAREABLE 0x00008000

using BFFCALLBACK = int (*)(HWND, UINT, LPARAM, LPARAM);
struct BROWSEINFOW {
  HWND hwndOwner;
  PCIDLIST_ABSOLUTE pidlRoot;  // null: the special folders and the file system
  LPWSTR pszDisplayName;       // receives the chosen folder's name; MAX_PATH characters
  LPCWSTR lpszTitle;           // the text above the tree; a line feed starts a second line
  UINT ulFlags;
  BFFCALLBACK lpfn;  // not called: nothing here asks the dialog anything while it is up
  LPARAM lParam;
  int iImage;
};
using LPBROWSEINFOW = BROWSEINFOW*;

// A modal dialog with a folder tree: the special folders (the desktop, the documents, the
// user's folder) and the file system below "/", each folder's sub-folders listed when it is
// opened; with BIF_NEWDIALOGSTYLE (unless BIF_NONEWFOLDERBUTTON) a button makes a new folder
// in the selected one. Answers the chosen folder's item list (free it with ILFree), null when
// the user cancelled. Who answers is a person on the display, the modal box script of the
// tests, and otherwise nobody: headless it is cancelled at once. On the calling thread.
TW_PLATFORM_API PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW info);

using KNOWNFOLDERID = GUID;
using REFKNOWNFOLDERID = const KNOWNFOLDERID&;
#define KF_FLAG_DEFAULT 0x00000000
#define KF_FLAG_DONT_VERIFY 0x00004000
#define KF_FLAG_CREATE 0x00008000
TW_PLATFORM_API extern const KNOWNFOLDERID FOLDERID_RoamingAppData;
TW_PLATFORM_API extern const KNOWNFOLDERID FOLDERID_LocalAppData;
TW_PLATFORM_API extern const KNOWNFOLDERID FOLDERID_LocalAppDataLow;
TW_PLATFORM_API extern const KNOWNFOLDERID FOLDERID_Documents;
TW_PLATFORM_API extern const KNOWNFOLDERID FOLDERID_Desktop;
TW_PLATFORM_API extern const KNOWNFOLDERID FOLDERID_ProgramData;
TW_PLATFORM_API extern const KNOWNFOLDERID FOLDERID_ProgramFiles;
TW_PLATFORM_API extern const KNOWNFOLDERID FOLDERID_Favorites;
TW_PLATFORM_API extern const KNOWNFOLDERID FOLDERID_Downloads;
// *path receives a malloc'd copy (free it with CoTaskMemFree), also null on failure.
TW_PLATFORM_API HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PWSTR* path);

// --- starting programs and opening documents ---
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_SHARE 26
#define SE_ERR_ASSOCINCOMPLETE 27
#define SE_ERR_DDETIMEOUT 28
#define SE_ERR_DDEFAIL 29
#define SE_ERR_DDEBUSY 30
#define SE_ERR_NOASSOC 31
#define SE_ERR_DLLNOTFOUND 32

#define SEE_MASK_DEFAULT 0x00000000
#define SEE_MASK_NOCLOSEPROCESS 0x00000040
#define SEE_MASK_NOASYNC 0x00000100
#define SEE_MASK_FLAG_NO_UI 0x00000400
#define SEE_MASK_UNICODE 0x00004000

struct SHELLEXECUTEINFOW {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  void* lpIDList;
  LPCWSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  union {
    HANDLE hIcon;
    HANDLE hMonitor;
  };
  HANDLE hProcess;
};
using LPSHELLEXECUTEINFOW = SHELLEXECUTEINFOW*;

// Answers a value above 32 on success, else an SE_ERR_ code (the last error set as well).
// An existing executable opened with "open" (or "runas", which cannot elevate here) is started;
// URLs, folders, documents and other verbs are recorded only and succeed.
TW_PLATFORM_API HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                                        LPCWSTR directory, INT show);
// With SEE_MASK_NOCLOSEPROCESS, hProcess is a waitable handle of a started program (closed with
// CloseHandle), null when nothing was started.
TW_PLATFORM_API BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info);

// --- folders and file operations ---
// ERROR_SUCCESS, ERROR_ALREADY_EXISTS (a folder), ERROR_FILE_EXISTS (a file is in the way),
// ERROR_BAD_PATHNAME (not an absolute path), ERROR_PATH_NOT_FOUND, ERROR_FILENAME_EXCED_RANGE.
TW_PLATFORM_API int SHCreateDirectoryExW(HWND owner, LPCWSTR path, const SECURITY_ATTRIBUTES* security);
TW_PLATFORM_API int SHCreateDirectory(HWND owner, LPCWSTR path);

#define FO_MOVE 0x0001
#define FO_COPY 0x0002
#define FO_DELETE 0x0003
#define FO_RENAME 0x0004
using FILEOP_FLAGS = WORD;
#define FOF_MULTIDESTFILES 0x0001
#define FOF_SILENT 0x0004
#define FOF_RENAMEONCOLLISION 0x0008
#define FOF_NOCONFIRMATION 0x0010
#define FOF_ALLOWUNDO 0x0040
#define FOF_FILESONLY 0x0080
#define FOF_SIMPLEPROGRESS 0x0100
#define FOF_NOCONFIRMMKDIR 0x0200
#define FOF_NOERRORUI 0x0400
#define FOF_NOCOPYSECURITYATTRIBS 0x0800
#define FOF_NORECURSION 0x1000
#define DE_INVALIDFILES 0x7C
#define DE_ERROR_UNKNOWN 0x402

struct SHFILEOPSTRUCTW {
  HWND hwnd;
  UINT wFunc;
  LPCWSTR pFrom;  // list of paths, each NUL-terminated, ended by an empty one
  LPCWSTR pTo;
  FILEOP_FLAGS fFlags;
  BOOL fAnyOperationsAborted;
  LPVOID hNameMappings;
  LPCWSTR lpszProgressTitle;
};
using LPSHFILEOPSTRUCTW = SHFILEOPSTRUCTW*;
// Deletes permanently (there is no recycle bin here), copies and moves files and folders with
// their contents; sources may end in a wildcard pattern. No user interface is ever shown and
// existing targets are overwritten. Answers 0 or a Win32 error code.
TW_PLATFORM_API int SHFileOperationW(LPSHFILEOPSTRUCTW operation);

#define SHCNE_RENAMEITEM 0x00000001L
#define SHCNE_CREATE 0x00000002L
#define SHCNE_DELETE 0x00000004L
#define SHCNE_MKDIR 0x00000008L
#define SHCNE_RMDIR 0x00000010L
#define SHCNE_UPDATEDIR 0x00001000L
#define SHCNE_UPDATEITEM 0x00002000L
#define SHCNE_ASSOCCHANGED 0x08000000L
#define SHCNE_ALLEVENTS 0x7FFFFFFFL
#define SHCNF_IDLIST 0x0000
#define SHCNF_PATHW 0x0005
#define SHCNF_FLUSH 0x1000
// Nothing here watches the shell; the notification is recorded for tests.
TW_PLATFORM_API void SHChangeNotify(LONG eventId, UINT flags, LPCVOID item1, LPCVOID item2);

// --- application bars ---
#define ABM_NEW 0x00000000
#define ABM_REMOVE 0x00000001
#define ABM_QUERYPOS 0x00000002
#define ABM_SETPOS 0x00000003
#define ABM_GETSTATE 0x00000004
#define ABM_GETTASKBARPOS 0x00000005
#define ABM_ACTIVATE 0x00000006
#define ABM_GETAUTOHIDEBAR 0x00000007
#define ABM_SETAUTOHIDEBAR 0x00000008
#define ABM_WINDOWPOSCHANGED 0x0000009
#define ABM_SETSTATE 0x0000000a
#define ABE_LEFT 0
#define ABE_TOP 1
#define ABE_RIGHT 2
#define ABE_BOTTOM 3
#define ABS_AUTOHIDE 0x0000001
#define ABS_ALWAYSONTOP 0x0000002

struct APPBARDATA {
  DWORD cbSize;
  HWND hWnd;
  UINT uCallbackMessage;
  UINT uEdge;
  RECT rc;
  LPARAM lParam;
};
using PAPPBARDATA = APPBARDATA*;
// The desktop's one task bar is the user area's tw::TaskBarModel (platform/user/window_extras.h,
// which also shapes the work area); no other application bar can be registered (ABM_NEW is
// refused). Null data or a wrong cbSize answers 0.
TW_PLATFORM_API UINT_PTR SHAppBarMessage(DWORD message, PAPPBARDATA data);

// --- strings and URLs ---
// *copy receives a malloc'd copy (free it with CoTaskMemFree).
TW_PLATFORM_API HRESULT SHStrDupW(LPCWSTR text, LPWSTR* copy);
// An optional '+' or '-' and the decimal digits after it, in 32 bits (wrapping as Windows
// does); 0 for null text or text that starts with anything else, a blank included.
TW_PLATFORM_API int StrToIntW(LPCWSTR text);
#define URL_DONT_SIMPLIFY 0x08000000
#define URL_ESCAPE_UNSAFE 0x20000000
#define URL_UNESCAPE 0x10000000
#define URL_PLUGGABLE_PROTOCOL 0x40000000
#define URL_ESCAPE_SPACES_ONLY 0x04000000
#define URL_DONT_ESCAPE_EXTRA_INFO 0x02000000
// Resolves `relative` against `base` by the rules of RFC 3986 (a relative text with a scheme of
// its own stands alone); "." and ".." segments are removed unless URL_DONT_SIMPLIFY. Other
// flags are taken and change nothing: no escaping or unescaping is done. `*size` holds the
// room in characters; on success it receives the length written without the terminator. When
// the room is too small (or `combined` is null) the answer is E_POINTER with the size needed,
// terminator included. E_INVALIDARG for a null text or size, or a base without a scheme.
TW_PLATFORM_API HRESULT UrlCombineW(LPCWSTR base, LPCWSTR relative, LPWSTR combined, LPDWORD size, DWORD flags);

// The path of a "file:" address: "file:///dir/a%20b.png" and "file://localhost/dir/a%20b.png"
// give "/dir/a b.png" (escapes decoded as UTF-8). The room and the answers follow UrlCombineW;
// E_INVALIDARG for a null text or size, an address of another scheme, a host other than
// "localhost", or an escape that decodes to NUL.
TW_PLATFORM_API HRESULT PathCreateFromUrlW(LPCWSTR url, LPWSTR path, LPDWORD size, DWORD flags);

// A stable hash of our own (SHA-256 over the UTF-16 code units; longer hashes continue the
// stream with a counter): every process here agrees on it, but hashes made on Windows are not
// reproduced. 1 to 256 bytes; E_INVALIDARG otherwise or for null arguments.
TW_PLATFORM_API HRESULT UrlHashW(LPCWSTR url, LPBYTE hash, DWORD hashSize);

// The Windows folder and its system folder, which are the special folders CSIDL_WINDOWS and
// CSIDL_SYSTEM here. Answer the length without the terminator, or the size needed with it
// when the buffer is too small; 0 with the last error on failure.
TW_PLATFORM_API UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size);
TW_PLATFORM_API UINT GetSystemDirectoryW(LPWSTR buffer, UINT size);

namespace tw {

// The folder of a CSIDL (flags masked off) as a UTF-16 path, or empty for an unknown CSIDL.
TW_PLATFORM_API std::u16string SpecialFolderPath(int csidl);

// Internet shortcuts (".url" files): INI text "[InternetShortcut]\r\nURL=<url>\r\n" in UTF-8.
// Writing replaces the file; E_INVALIDARG for null arguments, a Win32 error as HRESULT on failure.
TW_PLATFORM_API HRESULT WriteInternetShortcut(LPCWSTR path, LPCWSTR url);
// The URL of the file; HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) for a missing file, S_FALSE with
// an empty URL when the file has none.
TW_PLATFORM_API HRESULT ReadInternetShortcut(LPCWSTR path, std::u16string& url);

// Shell links, in a format of our own (INI text in UTF-8). The COM shell-link object keeps its
// state in this record and reads and writes it through these functions.
struct ShellLinkData {
  std::u16string target;
  std::u16string arguments;
  std::u16string workingDirectory;
  std::u16string description;
  std::u16string iconLocation;
  int iconIndex = 0;
  int showCommand = 1;  // SW_SHOWNORMAL
  WORD hotkey = 0;
  std::u16string appUserModelId;  // "System.AppUserModel.ID", empty for none
  std::u16string title;           // "System.Title", empty for none
};
TW_PLATFORM_API HRESULT WriteShellLink(LPCWSTR path, const ShellLinkData& link);
TW_PLATFORM_API HRESULT ReadShellLink(LPCWSTR path, ShellLinkData& link);
// A link saved in the user's Startup folder starts its target at log-in: it is written also as a
// freedesktop autostart entry (the link's name with ".desktop", in $XDG_CONFIG_HOME/autostart,
// else ~/.config/autostart), which DeleteShellLink removes with the link. The link's own result
// is answered; the entry follows it.
TW_PLATFORM_API HRESULT DeleteShellLink(LPCWSTR path);
// The folder of autostart entries this user's desktop reads.
TW_PLATFORM_API std::u16string AutostartFolder();
// The program this desktop opens a file type with, as the shell's association registration
// answers QueryCurrentDefault: for the extensions of web pages (".html", ".htm", any case) the
// desktop id (for example "firefox.desktop") that the user's mimeapps.list names first as the
// default application for text/html. HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION) for any other
// extension, a null one, or when the list names none.
TW_PLATFORM_API HRESULT QueryCurrentDefaultApplication(LPCWSTR extension, std::u16string& application);

// What ShellExecute was asked, for tests (platform/testing/ShellExecuteLog.h). The list is
// emptied when the platform state is reset.
struct ShellExecuteRecord {
  std::u16string verb;
  std::u16string file;
  std::u16string parameters;
  std::u16string directory;
  int show = 0;
  bool started = false;  // a program was started
  int processId = 0;
};
TW_PLATFORM_API std::vector<ShellExecuteRecord> ShellExecuteRecords();
TW_PLATFORM_API std::vector<LONG> ShellChangeNotifications();
TW_PLATFORM_API void ClearShellRecords();

// Splits a command line's parameters as the C run-time of Windows does: blanks separate,
// double quotes group, 2n backslashes before a quote give n and a quote that groups, 2n+1 give
// n and a literal quote, and "" inside a group gives a literal quote.
TW_PLATFORM_API std::vector<std::u16string> SplitParameters(std::u16string_view parameters);

}  // namespace tw
