/*
 * Creates, copies and deletes folders through the shell and Win32, reads a file's product version,
 * and parses two integers from text. The shell operations share one set of silent flags and the
 * path lists that PathList builds. Copying first makes sure that the destination folder exists,
 * while RemoveFolderTree walks the tree by recursion without the shell. The folder functions
 * report an HRESULT, with S_FALSE where there was nothing to do.
 */
#include "core_library/FileSystemHelpers.h"

#include <algorithm>
#include <new>
#include <vector>

#include "platform/kernel/file.h"
#include "platform/kernel/path.h"
#include "platform/kernel/system.h"
#include "platform/shell.h"
#include "platform/utf16.h"

namespace {

// With no prompts and no error window, a failure shows only in the result code and the abort flag.
// FOF_ALLOWUNDO is absent, so deleted files do not go to the recycle bin.
constexpr FILEOP_FLAGS kSilentOperation = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;
constexpr std::size_t kPathBuffer = MAX_PATH + 2;

// A list of one path as the shell's file operation takes it: ended by two NULs.
std::vector<WCHAR> PathList(LPCWSTR path) {
  const std::size_t length = tw::WideLength(path);
  // The zero fill supplies both NULs: a path of 300 units gets 302 elements, while one of 10 gets
  // the minimum of MAX_PATH + 2.
  std::vector<WCHAR> list(std::max(kPathBuffer, length + 2), 0);
  std::copy(path, path + length, list.begin());
  return list;
}

}  // namespace

HRESULT EnsureFolderExists(LPCWSTR path) {
  if (!path) return E_INVALIDARG;
  // This call also creates the missing parent folders.
  switch (SHCreateDirectoryExW(nullptr, path, nullptr)) {
    case ERROR_SUCCESS:
      return S_OK;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      // S_FALSE still passes FAILED(), so ShellCopyFiles goes on when the destination is already
      // there.
      return S_FALSE;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return E_INVALIDARG;
    case ERROR_CANCELLED:
      return E_ABORT;
    default:
      return E_FAIL;
  }
}

HRESULT ShellDeleteFiles(LPCWSTR path) {
  if (!path) return E_INVALIDARG;
  try {
    std::vector<WCHAR> from = PathList(path);
    // Works in place; the backslash it clears becomes one more NUL, so the list stays properly
    // ended.
    PathRemoveBackslashW(from.data());
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.data();
    operation.fFlags = kSilentOperation;
    const int result = SHFileOperationW(&operation);
    if (result == 0) return operation.fAnyOperationsAborted ? E_ABORT : S_OK;
    return result == DE_ERROR_UNKNOWN ? E_INVALIDARG : E_FAIL;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT ShellCopyFiles(LPCWSTR source, LPCWSTR destination) {
  if (!source || !destination) return E_INVALIDARG;
  const HRESULT created = EnsureFolderExists(destination);
  if (FAILED(created)) return created;
  try {
    const std::vector<WCHAR> from = PathList(source);
    const std::vector<WCHAR> to = PathList(destination);
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_COPY;
    operation.pFrom = from.data();
    operation.pTo = to.data();
    operation.fFlags = kSilentOperation;
    const int result = SHFileOperationW(&operation);
    // An abort outranks the result code here, whereas ShellDeleteFiles looks at the flag only
    // after a result of 0.
    if (operation.fAnyOperationsAborted) return E_ABORT;
    return result == 0 ? S_OK : E_FAIL;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// Deletes the content depth first and then the folder itself. Failures on single entries are not
// reported where they happen: whatever is left keeps the folder from being empty, so the final
// RemoveDirectoryW fails and the result is E_FAIL.
HRESULT RemoveFolderTree(LPCWSTR path) {
  if (!path || !PathFileExistsW(path)) return S_FALSE;
  WCHAR pattern[MAX_PATH] = {};
  // The fixed buffers hold at most MAX_PATH - 1 units plus the NUL, so the length is checked
  // before anything is copied.
  if (tw::WideLength(path) >= MAX_PATH) return E_FAIL;
  std::copy(path, path + tw::WideLength(path) + 1, pattern);
  if (!PathAppendW(pattern, u"*.*")) return E_FAIL;

  WIN32_FIND_DATAW entry{};
  HANDLE find = FindFirstFileW(pattern, &entry);
  if (find == INVALID_HANDLE_VALUE) return E_FAIL;
  do {
    // Without this test the recursion would enter the folder itself and its parent.
    if (tw::WideCompare(entry.cFileName, u".") == 0 || tw::WideCompare(entry.cFileName, u"..") == 0) continue;
    WCHAR child[MAX_PATH] = {};
    std::copy(path, path + tw::WideLength(path) + 1, child);
    if (!PathAppendW(child, entry.cFileName)) continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      // Only the link goes: following it would empty a folder outside the tree, and clearing
      // its attributes would change the file it points to.
      DeleteFileW(child);
    } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      RemoveFolderTree(child);
    } else {
      // DeleteFileW refuses a read-only file, so the attributes are reset first.
      SetFileAttributesW(child, FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(child);
    }
  } while (FindNextFileW(find, &entry));
  // An open search keeps a handle on the folder, so it is closed before the folder is removed.
  FindClose(find);
  return RemoveDirectoryW(path) ? S_OK : E_FAIL;
}

// Gives the ProductVersion string for the first translation in the file's version block, or an
// empty string when a step fails.
std::u16string GetFileVersionText(LPCWSTR path) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &handle);
  if (size == 0) return {};
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(path, handle, size, block.data())) return {};
  DWORD* translations = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translations),
                      &length) ||
      length < sizeof(DWORD)) {
    return {};
  }
  // The low word comes first: a translation of 0x04B00409 gives the block name 040904b0.
  const std::u16string key = tw::WideFormat(u"\\StringFileInfo\\%04x%04x\\ProductVersion", LOWORD(translations[0]),
                                            HIWORD(translations[0]));
  LPWSTR version = nullptr;
  if (!VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<LPVOID*>(&version), &length) || !version) {
    return {};
  }
  // The pointer leads into block, so the text is copied before block is destroyed.
  return std::u16string(version);
}

// Reads "first,second": "12,-5" gives 12 and -5. Digits are appended to what pair already holds,
// so it has to come in as zeros. Text after a second comma is ignored; a missing comma or a
// foreign character, blanks included, puts fallback into pair and returns false.
bool ParseIntPair(IntPair& pair, LPCWSTR text, const IntPair& fallback) {
  // The numbers wrap as the 32-bit arithmetic of the stored format does.
  auto negate = [](int& number) { number = static_cast<int>(0u - static_cast<unsigned>(number)); };
  int* number = &pair.first;
  bool negative = false;
  for (const WCHAR* c = text ? text : u""; *c; ++c) {
    if (*c == u',') {
      // The sign is applied only once the number is complete, because digits are added as to a
      // positive value.
      if (negative) negate(*number);
      if (number == &pair.second) return true;
      number = &pair.second;
      negative = false;
    } else if (*c == u'-') {
      negative = true;
    } else if (*c >= u'0' && *c <= u'9') {
      *number = static_cast<int>(static_cast<unsigned>(*number) * 10u + static_cast<unsigned>(*c - u'0'));
    } else {
      pair = fallback;
      return false;
    }
  }
  if (negative) negate(*number);
  if (number == &pair.second) return true;
  pair = fallback;
  return false;
}
