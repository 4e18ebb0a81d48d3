// What the file functions share with the whole-file helpers: Windows errors from errno, the
// faults tests inject, whole reads and writes over a descriptor, the rename rules and the
// descriptor behind a file handle. Any thread.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>

#include "platform/kernel/file.h"

namespace tw::kernel {

DWORD ErrorFromErrno(int error);
// As ErrorFromErrno, except that a missing file is ERROR_FILE_NOT_FOUND only when its folder
// exists (ERROR_PATH_NOT_FOUND otherwise).
DWORD ErrorForPath(int error, const std::string& path);
std::string ParentOf(const std::string& path);

template <typename T>
T Fail(DWORD error, T result) {
  SetLastError(error);
  return result;
}

// The injected error for the next operation of the kind, or 0.
DWORD TakeFault(FileFaultKind kind);

// Reads or writes until `size` bytes are done (a read stops early at the end of the file), at
// the file position or at `*at`, going on after interruptions; false with errno on failure.
bool ReadAll(int fd, void* buffer, std::size_t size, std::size_t* done, const off_t* at);
bool WriteAll(int fd, const void* buffer, std::size_t size, std::size_t* done, const off_t* at);
// A file of /proc read whole, without throwing; empty when it cannot be read: the process it
// tells of may end while it is read, and the read then fails (ESRCH).
std::string ReadProcessFile(const std::string& path);
// Puts the folder entry of `path` on disk; false when the folder cannot be flushed.
bool SyncFolderOf(const std::string& path);
// fsync, counted for FileFlushCount: every flush of the file layer goes through here.
int FlushDescriptor(int fd);
// Why an existing file may not be replaced by a rename, or 0.
DWORD ReplaceRefused(const struct stat& target);

class FileObject;
// The file behind the handle; null, with ERROR_INVALID_HANDLE, for any other handle.
std::shared_ptr<FileObject> LookupFile(HANDLE handle);
int DescriptorOf(const FileObject& file);

}  // namespace tw::kernel
