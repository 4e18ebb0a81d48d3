#include "core_library/ShellHelpers.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/gdi.h"
#include "platform/com/stream.h"
#include "platform/kernel/file.h"
#include "core_library/SystemInfo.h"
#include "core_library/WindowHelpers.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/kernel/object.h"
#include "platform/kernel/path.h"
#include "platform/kernel/system.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

bool IsSeparator(WCHAR c) { return c == u'/' || c == u'\\'; }

bool EndsInSeparator(const CStringW& path) { return !path.IsEmpty() && IsSeparator(path[path.GetLength() - 1]); }

CStringW WithSeparator(const CStringW& folder) { return EndsInSeparator(folder) ? folder : folder + u"/"; }

bool IsDotEntry(const WIN32_FIND_DATAW& entry) {
  return std::u16string_view(entry.cFileName) == u"." || std::u16string_view(entry.cFileName) == u"..";
}

template <class Visit>
bool ForEachEntry(const CStringW& pattern, const Visit& visit) {
  WIN32_FIND_DATAW entry{};
  HANDLE find = FindFirstFileW(pattern, &entry);
  if (find == INVALID_HANDLE_VALUE) return false;
  do {
    if (!IsDotEntry(entry)) visit(entry);
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return true;
}

CStringW ExtensionOf(const CStringW& name) {
  const int dot = name.ReverseFind(u'.');
  return dot < 0 ? CStringW() : name.Mid(dot);
}

}  // namespace

bool RemoveEmptyFolderTree(LPCWSTR path) {
  if (!path) return false;
  if (!PathFileExistsW(path)) return true;
  const CStringW folder(path);
  SetFileAttributesW(folder, FILE_ATTRIBUTE_NORMAL);
  ForEachEntry(WithSeparator(folder) + u"*.*", [&](const WIN32_FIND_DATAW& entry) {
    const CStringW child = WithSeparator(folder) + entry.cFileName;
    // A link is not followed: what it leads to lies outside the tree.
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
      RemoveEmptyFolderTree(child);
  });
  return RemoveDirectoryW(folder) != FALSE;
}

bool DeleteFolderTree(LPCWSTR path) {
  if (!path) return false;
  if (!PathFileExistsW(path)) return true;
  const CStringW folder = WithSeparator(CStringW(path));
  const bool listed = ForEachEntry(folder + u"*.*", [&](const WIN32_FIND_DATAW& entry) {
    const CStringW child = folder + entry.cFileName;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      // Only the link goes: following it would empty or change a folder outside the tree.
      DeleteFileW(child);
    } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      DeleteFolderTree(child);
    } else {
      SetFileAttributesW(child, FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(child);
    }
  });
  if (!listed) return false;
  SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
  return RemoveDirectoryW(path) != FALSE;
}

namespace {

struct FolderIdentity {
  dev_t device;
  ino_t inode;
  bool operator==(const FolderIdentity& other) const { return device == other.device && inode == other.inode; }
};

// The folders being walked, outermost first. A link back to one of them is not entered again:
// each such link would repeat the walk below it, and a few of them multiply it without end.
void WalkFolder(const CStringW& folder, const FolderFileVisitor& visit, LPCWSTR pattern, DWORD skipMask,
                std::vector<FolderIdentity>& open) {
  struct stat st {};
  if (::stat(tw::NativePath(folder.GetString()).c_str(), &st) == 0) {
    const FolderIdentity identity{st.st_dev, st.st_ino};
    if (std::find(open.begin(), open.end(), identity) != open.end()) return;
    open.push_back(identity);
  } else {
    open.push_back(FolderIdentity{0, 0});
  }
  const CStringW base = WithSeparator(folder);
  ForEachEntry(base + pattern, [&](const WIN32_FIND_DATAW& entry) {
    if (entry.dwFileAttributes & skipMask) return;
    const CStringW path = base + entry.cFileName;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) WalkFolder(path, visit, pattern, skipMask, open);
    else visit(path, ExtensionOf(CStringW(entry.cFileName)));
  });
  open.pop_back();
}

}  // namespace

void ForEachFileInFolder(LPCWSTR folder, const FolderFileVisitor& visit, LPCWSTR pattern, DWORD skipMask) {
  if (!folder || !visit || !pattern) return;
  std::vector<FolderIdentity> open;
  WalkFolder(CStringW(folder), visit, pattern, skipMask, open);
}

CStringW GetSpecialFolderPath(int csidl) {
  PIDLIST_ABSOLUTE list = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &list)) || !list) return CStringW();
  WCHAR buffer[520] = {};
  const BOOL found = SHGetPathFromIDListW(list, buffer);
  ILFree(list);
  if (!found || !buffer[0]) return CStringW();
  return WithSeparator(CStringW(buffer));
}

bool ShellExecuteOpen(HWND owner, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT show) {
  return reinterpret_cast<INT_PTR>(ShellExecuteW(owner, u"open", file, parameters, directory, show)) > 32;
}

bool RunProgramElevatedAndWait(HWND owner, LPCWSTR program, LPCWSTR parameters, LPCWSTR directory, INT show,
                               bool elevate, bool wait, DWORD timeoutMillis) {
  if (!program || !PathFileExistsW(program)) {
    MessageBoxW(nullptr, program ? program : u"", u"File Not Found", MB_ICONERROR);
    return false;
  }
  CStringW folder;
  if (!directory || !*directory) {
    const CStringW path(program);
    folder = path.Left(std::max(path.ReverseFind(u'/'), path.ReverseFind(u'\\')) + 1);
    directory = folder;
  }
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_NOCLOSEPROCESS;
  info.hwnd = owner;
  info.lpVerb = elevate ? u"runas" : u"open";
  info.lpFile = program;
  info.lpParameters = parameters;
  info.lpDirectory = directory;
  info.nShow = show;
  if (!ShellExecuteExW(&info)) {
    MessageBoxW(nullptr, program, u"ShellExecuteEx - failed.", MB_ICONERROR);
    return false;
  }
  bool ended = true;
  if (info.hProcess) {
    if (wait) ended = WaitForSingleObject(info.hProcess, timeoutMillis) == WAIT_OBJECT_0;
    CloseHandle(info.hProcess);
  }
  return !wait || ended;
}

bool RunWindowsProgram(HWND owner, LPCWSTR program, LPCWSTR parameters, LPCWSTR directory) {
  WCHAR windows[MAX_PATH] = {};
  if (!program || !GetWindowsDirectoryW(windows, MAX_PATH)) return false;
  const CStringW path = WithSeparator(CStringW(windows)) + program;
  if (!PathFileExistsW(path)) return false;
  return ShellExecuteOpen(owner, path, parameters, directory, SW_SHOW);
}

bool RunExplorer(HWND owner, LPCWSTR parameters, LPCWSTR directory) {
  return RunWindowsProgram(owner, u"explorer.exe", parameters, directory);
}

bool RunNotepad(HWND owner, LPCWSTR parameters, LPCWSTR directory) {
  return RunWindowsProgram(owner, u"notepad.exe", parameters, directory);
}

namespace {

}  // namespace

CStringW QuotedUrlArgument(LPCWSTR url) {
  CStringW text;
  for (const char16_t* c = url ? url : u""; *c; ++c) {
    // A quote or a control character (a line break ends a command line for some readers) is
    // written the way addresses escape it.
    if (*c == u'"' || *c < 0x20 || *c == 0x7F)
      text += CStringW(tw::WideFormat(u"%%%02X", unsigned(*c)).c_str());
    else
      text += *c;
  }
  int trailing = 0;
  for (int i = text.GetLength() - 1; i >= 0 && text[i] == u'\\'; --i) ++trailing;
  for (int i = 0; i < trailing; ++i) text += u'\\';
  return CStringW(u"\"") + text + u"\"";
}

bool OpenUrlInInternetExplorer(LPCWSTR url) {
  const CStringW parameters = QuotedUrlArgument(url);
  CStringW program;
  if (ReadRegistryText(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\Applications\\iexplore.exe\\shell\\open\\command",
                       nullptr, program)) {
    program.Replace(u"%1", u"");
    program.Trim();
    program.Trim(u'"');
  } else {
    program = GetSpecialFolderPath(CSIDL_PROGRAM_FILES);
    if (program.IsEmpty()) return false;
    program += u"Internet Explorer/iexplore.exe";
    if (!PathFileExistsW(program)) return false;
  }
  return ShellExecuteOpen(nullptr, program, parameters, nullptr, SW_SHOW);
}

CStringW FormatSystemMessage(DWORD error) {
  LPWSTR buffer = nullptr;
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, error,
                                      LANG_USER_DEFAULT, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  CStringW text;
  if (length && buffer) text = buffer;
  if (buffer) LocalFree(buffer);
  return text;
}

HCURSOR LoadUser32Cursor() {
  WCHAR folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(folder, 249);
  WCHAR library[MAX_PATH] = {};
  if (length && length < 249 && PathCombineW(library, folder, u"user32.dll")) {
    if (HMODULE module = LoadLibraryW(library)) {
      HCURSOR copy = nullptr;
      if (HCURSOR cursor = LoadCursorW(module, MAKEINTRESOURCEW(114))) copy = CopyIcon(cursor);
      FreeLibrary(module);
      if (copy) return copy;
    }
  }
  // A copy of the shared arrow, so that the caller owns what it is given in both cases.
  return CopyIcon(LoadCursorW(nullptr, IDC_ARROW));
}

bool SetClipboardText(HWND owner, LPCWSTR text) {
  // The clipboard belongs to a window: emptied without one, it would take no data.
  HWND mainWindow = GetWidgetHwnd(u"MainWindow");
  if (!text || !*text) {
    if (!OpenClipboard(mainWindow)) return false;
    EmptyClipboard();
    CloseClipboard();
    return true;
  }
  const std::u16string wide(text);
  const std::string ansi = tw::WideToAnsi(wide);
  HGLOBAL unicodeBlock = GlobalCopy(wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
  HGLOBAL ansiBlock = GlobalCopy(ansi.c_str(), ansi.size() + 1);
  if (!unicodeBlock || !ansiBlock || !OpenClipboard(owner ? owner : mainWindow)) {
    if (unicodeBlock) GlobalFree(unicodeBlock);
    if (ansiBlock) GlobalFree(ansiBlock);
    return false;
  }
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, unicodeBlock);
  SetClipboardData(CF_TEXT, ansiBlock);
  CloseClipboard();
  return true;
}

bool GetClipboardText(HWND owner, CStringW& text) {
  // The UTF-16 form first: the ANSI form loses what the code page cannot hold.
  const UINT format = IsClipboardFormatAvailable(CF_UNICODETEXT) ? CF_UNICODETEXT
                      : IsClipboardFormatAvailable(CF_TEXT)      ? CF_TEXT
                                                                 : 0;
  if (!format || !OpenClipboard(owner)) return false;
  HANDLE data = GetClipboardData(format);
  const void* bytes = data ? GlobalLock(data) : nullptr;
  if (!bytes) {
    CloseClipboard();
    return false;
  }
  // Another program's block need not end in a NUL: the text stops at the block's end too.
  const SIZE_T size = GlobalSize(data);
  if (format == CF_TEXT) {
    const auto* ansi = static_cast<const char*>(bytes);
    text = tw::AnsiToWide(std::string(ansi, std::find(ansi, ansi + size, '\0'))).c_str();
  } else {
    const auto* wide = static_cast<const char16_t*>(bytes);
    const char16_t* end = wide + size / sizeof(char16_t);
    text = std::u16string(wide, std::find(wide, end, u'\0')).c_str();
  }
  GlobalUnlock(data);
  CloseClipboard();
  return true;
}
