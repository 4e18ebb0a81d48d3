// Files and folders with the Windows semantics the system relies on: access and share modes
// (between the handles of this process, and through advisory locks between processes; a handle
// opened for writing only is checked but does not bind other processes), creation
// dispositions and their error codes, attributes (read-only is the owner's write bit; hidden
// is a name starting with '.' or a recorded mark), atomic rename, durable replacement and
// whole-file reads, the per-user temporary folder and find-first/next with Windows wildcards.
// File handles are kernel handles closed with CloseHandle. Paths follow platform/kernel/path.h.
// Any thread; one handle is not meant for two threads at once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base.h"
#include "platform/kernel/object.h"
#include "platform/kernel/path.h"
#include "platform/kernel/time.h"

// --- access, share modes, dispositions, flags ---
#define FILE_READ_DATA 0x0001u
#define FILE_WRITE_DATA 0x0002u
#define FILE_APPEND_DATA 0x0004u
#define FILE_READ_ATTRIBUTES 0x0080u
#define FILE_WRITE_ATTRIBUTES 0x0100u
#define DELETE 0x00010000u

#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400u
// The reparse tag that FindFirstFileW puts in dwReserved0 for a symbolic link.
#define IO_REPARSE_TAG_SYMLINK 0xA000000Cu
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_OVERLAPPED 0x40000000u
#define FILE_FLAG_NO_BUFFERING 0x20000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000u
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000u

#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu

#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

struct OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  union {
    struct {
      DWORD Offset;
      DWORD OffsetHigh;
    };
    LPVOID Pointer;
  };
  HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;

// --- handles ---
TW_PLATFORM_API HANDLE CreateFileW(LPCWSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
// With an OVERLAPPED the transfer happens at its offset and completes before returning.
TW_PLATFORM_API BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped);
TW_PLATFORM_API BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
                               LPOVERLAPPED overlapped);
TW_PLATFORM_API DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
TW_PLATFORM_API BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD method);
TW_PLATFORM_API BOOL SetEndOfFile(HANDLE file);
TW_PLATFORM_API DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
TW_PLATFORM_API BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);
TW_PLATFORM_API BOOL FlushFileBuffers(HANDLE file);
// The creation time is the file's birth time where the file system keeps one; it cannot be set.
TW_PLATFORM_API BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite);
TW_PLATFORM_API BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                                 const FILETIME* lastWrite);

// --- by name ---
enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard, GetFileExMaxInfoLevel };
struct WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
};
TW_PLATFORM_API DWORD GetFileAttributesW(LPCWSTR fileName);
TW_PLATFORM_API BOOL GetFileAttributesExW(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID information);
// Read-only clears (or restores) the write bits; hidden is recorded for names that do not
// start with '.'; other attributes are accepted and not kept.
TW_PLATFORM_API BOOL SetFileAttributesW(LPCWSTR fileName, DWORD attributes);
TW_PLATFORM_API BOOL DeleteFileW(LPCWSTR fileName);
TW_PLATFORM_API BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists);
// The same as MoveFileExW with MOVEFILE_COPY_ALLOWED: an existing target fails.
TW_PLATFORM_API BOOL MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName);
// A rename within one file system is atomic: the target is replaced in one step, never seen
// missing. MOVEFILE_WRITE_THROUGH makes the file and the rename durable before returning.
TW_PLATFORM_API BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags);
TW_PLATFORM_API BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES security);
TW_PLATFORM_API BOOL RemoveDirectoryW(LPCWSTR pathName);

// The user's temporary folder, with a trailing '/': "temp" under the platform root, owner-only
// (mode 0700). The length without the terminator, or the room needed with it.
TW_PLATFORM_API DWORD GetTempPathW(DWORD size, LPWSTR buffer);
// "<path>/<up to 3 prefix characters><4 hex digits>.tmp" into `tempFileName` (MAX_PATH). With
// unique 0 a new empty file is created under a free number; otherwise nothing is created.
// Answers the number used, 0 on failure.
TW_PLATFORM_API UINT GetTempFileNameW(LPCWSTR pathName, LPCWSTR prefix, UINT unique, LPWSTR tempFileName);

// --- find ---
struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;
// Lists the entries of the pattern's folder whose names match its last component (Windows
// wildcards, see tw::WildcardMatch), sorted without regard to case, with "." and ".." first
// in every folder but the root. INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND when nothing
// matches, ERROR_PATH_NOT_FOUND when the folder is missing. A symbolic link is listed as
// itself: FILE_ATTRIBUTE_REPARSE_POINT (with FILE_ATTRIBUTE_DIRECTORY when it leads to a
// folder), size 0, its own times and IO_REPARSE_TAG_SYMLINK in dwReserved0.
TW_PLATFORM_API HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
TW_PLATFORM_API BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW findData);
TW_PLATFORM_API BOOL FindClose(HANDLE find);
// FindFirstFileExW's information levels and search kinds. The standard level with name
// matching is FindFirstFileW; the others are refused with ERROR_INVALID_PARAMETER, and so are
// search filters and flags.
enum FINDEX_INFO_LEVELS { FindExInfoStandard = 0, FindExInfoBasic = 1, FindExInfoMaxInfoLevel = 2 };
enum FINDEX_SEARCH_OPS {
  FindExSearchNameMatch = 0,
  FindExSearchLimitToDirectories = 1,
  FindExSearchLimitToDevices = 2,
  FindExSearchMaxSearchOp = 3
};
TW_PLATFORM_API HANDLE FindFirstFileExW(LPCWSTR fileName, FINDEX_INFO_LEVELS infoLevel, LPVOID findData,
                                        FINDEX_SEARCH_OPS searchOp, LPVOID searchFilter, DWORD additionalFlags);

namespace tw {

// --- whole files ---

// Who may use the file that a replacement puts in place.
enum class ReplacedFileAccess {
  Inherited,  // an existing file keeps its mode; a new one gets 0666 less the umask
  OwnerOnly,  // 0600 whatever the file had: files of the user's own data under the platform root
};

// New contents for one file, put in place whole or not at all: the bytes go to a temporary file
// in the target's folder, and Commit flushes that file to disk, renames it over the target and
// flushes the folder, so that readers, a killed writer or a lost power find the old contents or
// the new ones, never a mix, a cut or an empty file. A replacement that fails, or is destroyed
// without a commit, leaves the target as it was and removes its temporary file. Failures set
// the last error: ERROR_PATH_NOT_FOUND for a missing folder, ERROR_ACCESS_DENIED for a
// read-only target or a folder, ERROR_SHARING_VIOLATION for a target that a handle of this
// process keeps from being deleted, the disk's error for a failed write or flush.
// The temporary file has no name until the commit, where the file system allows that, so a
// writer that dies before its commit leaves nothing behind; otherwise (and in the instant
// between naming and renaming) it is "<target>.<process id>-<number>.tmp", a name no later
// replacement uses again. One object belongs to one thread.
class TW_PLATFORM_API FileReplacement {
 public:
  explicit FileReplacement(LPCWSTR path, ReplacedFileAccess access = ReplacedFileAccess::Inherited);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // False when no temporary file could be made (the last error says why).
  bool Started() const { return fd_ >= 0; }
  // Appends to the new contents; false when they cannot be written, and the commit then fails.
  bool Write(const void* bytes, std::size_t size);
  // Puts the new contents in place, durably. Once only; false with the last error.
  bool Commit();

 private:
  void Abandon();

  std::string target_;
  std::string temporary_;  // empty while the temporary file has no name
  int fd_ = -1;
  ReplacedFileAccess access_;
  DWORD error_ = ERROR_SUCCESS;  // the first failure, kept for the commit
};

// A whole replacement in one call: `bytes` become the contents of `path`.
TW_PLATFORM_API bool ReplaceFileContents(LPCWSTR path, std::string_view bytes,
                                         ReplacedFileAccess access = ReplacedFileAccess::Inherited);

// Puts the contents of `source` in place of `target` as a second name of the same file: a hard
// link made beside the target and renamed over it, once the source is flushed to disk, so that
// the name never leads to contents still in memory. For a copy of a file that is only ever
// replaced, never written in place. False, with the last error and the target as it was, when
// anything fails (a file system without hard links among others): the caller copies then.
TW_PLATFORM_API bool ReplaceFileWithLink(LPCWSTR source, LPCWSTR target);

// The file's bytes from its start to its end, read through a handle opened with `share`. False
// with the last error and `bytes` empty: ERROR_FILE_NOT_FOUND for a missing file
// (ERROR_PATH_NOT_FOUND when its folder is missing), ERROR_ACCESS_DENIED for a folder or a file
// that may not be read, ERROR_SHARING_VIOLATION when an open handle of this process does not
// share the file so, ERROR_NOT_ENOUGH_MEMORY for a file too large to hold.
TW_PLATFORM_API bool ReadWholeFile(LPCWSTR path, std::string& bytes,
                                   DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);

// Fault injection for tests (platform/testing/FileFaults.h): the next `count` operations of
// the kind fail with `error` and change nothing. Writes are WriteFile and the writes of
// CopyFileW and of FileReplacement; renames are MoveFileW, MoveFileExW and the rename of a
// replacement's commit. UnnamedFile makes the next replacements find a file system without
// unnamed files, as some are, so that they name their temporary file from the start (`error`
// must not be 0; it is not reported). A count of 0 clears the fault.
enum class FileFaultKind { Write, Rename, UnnamedFile };
TW_PLATFORM_API void SetFileFault(FileFaultKind kind, DWORD count, DWORD error);

}  // namespace tw
