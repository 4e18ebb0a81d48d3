// Whole files: a replacement written beside its target and renamed into place once it is on
// disk, and a read of a file from its start to its end. Any thread.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "kernel/FileInternal.h"
#include "platform/kernel/file.h"
#include "platform/kernel/file_links.h"
#include "platform/kernel/object.h"
#include "platform/kernel/path.h"
#include "platform/utf16.h"

using namespace tw::kernel;

namespace {

// Unique among the temporaries of this process; the process id keeps other processes' apart.
std::string TemporaryNameFor(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  return tw::NarrowFormat("%s.%lx-%x.tmp", target.c_str(), static_cast<unsigned long>(::getpid()),
                          counter.fetch_add(1));
}

// An unnamed file gets its name through its descriptor's entry under /proc; without /proc a
// replacement names its temporary file from the start.
bool CanNameUnnamedFiles() {
  static const bool can = ::access("/proc/self/fd", X_OK) == 0;
  return can;
}

// What a failed write reports when the system gave no reason (a write that took nothing).
DWORD WriteError(int error) { return error ? ErrorFromErrno(error) : static_cast<DWORD>(ERROR_WRITE_FAULT); }

// A hard link of `from` made beside `to` and renamed over it; 0, or why not, with `to` as it
// was.
DWORD LinkInPlaceOf(const std::string& from, const std::string& to) {
  if (const DWORD fault = TakeFault(tw::FileFaultKind::Rename)) return fault;
  struct stat existing {};
  if (::lstat(to.c_str(), &existing) == 0)
    if (const DWORD refused = ReplaceRefused(existing)) return refused;
  std::string temporary;
  for (int attempt = 0; attempt < 16 && temporary.empty(); ++attempt) {
    std::string name = TemporaryNameFor(to);
    if (::link(from.c_str(), name.c_str()) == 0)
      temporary = std::move(name);
    else if (errno != EEXIST)
      return ErrorForPath(errno, to);
  }
  if (temporary.empty()) return ERROR_FILE_EXISTS;
  if (::rename(temporary.c_str(), to.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return ErrorForPath(error, to);
  }
  return 0;
}

}  // namespace

namespace tw {

FileReplacement::FileReplacement(LPCWSTR path, ReplacedFileAccess access) : access_(access) {
  if (!path || !*path) {
    error_ = path ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER;
    SetLastError(error_);
    return;
  }
  target_ = NativePath(path);
  const mode_t mode = access == ReplacedFileAccess::OwnerOnly ? 0600 : 0666;
  if (CanNameUnnamedFiles() && !TakeFault(FileFaultKind::UnnamedFile)) {
    // Unnamed until the commit: a writer that dies before then leaves nothing in the folder.
    fd_ = ::open(ParentOf(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd_ >= 0) return;
    // A file system without unnamed files answers one of these; the others are real failures.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      error_ = ErrorForPath(errno, target_);
      SetLastError(error_);
      return;
    }
  }
  int error = EEXIST;
  for (int attempt = 0; attempt < 16 && error == EEXIST; ++attempt) {
    std::string name = TemporaryNameFor(target_);
    fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd_ >= 0) {
      temporary_ = std::move(name);
      return;
    }
    error = errno;
  }
  error_ = error == EEXIST ? static_cast<DWORD>(ERROR_FILE_EXISTS) : ErrorForPath(error, target_);
  SetLastError(error_);
}

FileReplacement::~FileReplacement() { Abandon(); }

void FileReplacement::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

bool FileReplacement::Write(const void* bytes, std::size_t size) {
  if (fd_ < 0) return Fail(error_ ? error_ : static_cast<DWORD>(ERROR_INVALID_HANDLE), false);
  if (error_ != ERROR_SUCCESS) return Fail(error_, false);
  if (!bytes && size) return Fail(ERROR_INVALID_PARAMETER, false);
  if (const DWORD fault = TakeFault(FileFaultKind::Write)) {
    error_ = fault;
    return Fail(error_, false);
  }
  std::size_t done = 0;
  errno = 0;
  if (!WriteAll(fd_, bytes, size, &done, nullptr)) {
    error_ = WriteError(errno);
    return Fail(error_, false);
  }
  return true;
}

bool FileReplacement::Commit() {
  auto fail = [this](DWORD error) {
    if (error_ == ERROR_SUCCESS) error_ = error;
    Abandon();
    return Fail(error_, false);
  };
  if (fd_ < 0) return Fail(error_ ? error_ : static_cast<DWORD>(ERROR_INVALID_HANDLE), false);
  if (error_ != ERROR_SUCCESS) return fail(error_);

  // The new contents keep the access of the file they replace, as a write in place would.
  struct stat existing {};
  if (access_ == ReplacedFileAccess::OwnerOnly) {
    if (::fchmod(fd_, 0600) != 0) return fail(ErrorFromErrno(errno));
  } else if (::stat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    if (::fchmod(fd_, existing.st_mode & 07777) != 0) return fail(ErrorFromErrno(errno));
  }
  // On disk before the rename, so that the name never leads to contents still in memory.
  if (FlushDescriptor(fd_) != 0) return fail(ErrorFromErrno(errno));
  // The checks of the platform's rename, made before the temporary file gets its name, so that
  // the name and the rename follow each other at once.
  if (const DWORD fault = TakeFault(FileFaultKind::Rename)) return fail(fault);
  struct stat target {};
  if (::lstat(target_.c_str(), &target) == 0)
    if (const DWORD refused = ReplaceRefused(target)) return fail(refused);
  if (temporary_.empty()) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < 16 && temporary_.empty(); ++attempt) {
      std::string name = TemporaryNameFor(target_);
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        temporary_ = std::move(name);
      else if (errno != EEXIST)
        return fail(ErrorForPath(errno, target_));
    }
    if (temporary_.empty()) return fail(ERROR_FILE_EXISTS);
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return fail(ErrorForPath(errno, target_));
  temporary_.clear();
  // The contents are on disk already; closing cannot lose them.
  ::close(fd_);
  fd_ = -1;
  // The new contents are in place now whatever follows: a folder that does not flush cannot
  // undo that, so it is not reported.
  SyncFolderOf(target_);
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool ReplaceFileContents(LPCWSTR path, std::string_view bytes, ReplacedFileAccess access) {
  FileReplacement replacement(path, access);
  return replacement.Started() && replacement.Write(bytes.data(), bytes.size()) && replacement.Commit();
}

bool ReplaceFileWithLink(LPCWSTR source, LPCWSTR target) {
  if (!source || !target || !*source || !*target) return Fail(ERROR_INVALID_PARAMETER, false);
  return ReplaceFilesWithLinks(source, {target}, false).front();
}

std::vector<bool> ReplaceFilesWithLinks(LPCWSTR source, const std::vector<LPCWSTR>& targets, bool sourceFlushed) {
  std::vector<bool> made(targets.size(), false);
  if (!source || !*source) return Fail(ERROR_INVALID_PARAMETER, made);
  const std::string from = NativePath(source);
  if (!sourceFlushed) {
    const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail(ErrorForPath(errno, from), made);
    const bool synced = FlushDescriptor(fd) == 0;
    const int syncError = errno;
    ::close(fd);
    if (!synced) return Fail(ErrorFromErrno(syncError), made);
  }
  DWORD lastError = ERROR_SUCCESS;
  std::vector<std::string> folders;  // a made target of each folder
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (!targets[i] || !*targets[i]) {
      lastError = ERROR_INVALID_PARAMETER;
      continue;
    }
    const std::string to = NativePath(targets[i]);
    if (const DWORD error = LinkInPlaceOf(from, to)) {
      lastError = error;
      continue;
    }
    made[i] = true;
    if (std::none_of(folders.begin(), folders.end(), [&](const std::string& seen) { return ParentOf(seen) == ParentOf(to); }))
      folders.push_back(to);
  }
  // The new names are in place now whatever follows: a folder that does not flush cannot undo
  // that, so it is not reported.
  for (const std::string& target : folders) SyncFolderOf(target);
  SetLastError(lastError);
  return made;
}

bool ReadWholeFile(LPCWSTR path, std::string& bytes, DWORD share) {
  bytes.clear();
  if (!path) return Fail(ERROR_INVALID_PARAMETER, false);
  HANDLE handle = CreateFileW(path, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD error = ERROR_SUCCESS;
  {
    auto file = LookupFile(handle);
    const int fd = DescriptorOf(*file);
    struct stat st {};
    const std::size_t expected = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
    try {
      // One byte more than the size, so that the end is seen in one pass; a file that grew
      // meanwhile is read to its new end.
      std::size_t used = 0, room = std::max<std::size_t>(expected + 1, 4096);
      for (;;) {
        bytes.resize(room);
        std::size_t got = 0;
        if (!ReadAll(fd, bytes.data() + used, room - used, &got, nullptr)) {
          error = ErrorFromErrno(errno);
          break;
        }
        used += got;
        if (used < room) break;
        room *= 2;
      }
      bytes.resize(used);
    } catch (const std::exception&) {
      error = ERROR_NOT_ENOUGH_MEMORY;  // too large to hold, or no memory left
    }
  }
  CloseHandle(handle);
  if (error != ERROR_SUCCESS) {
    bytes.clear();
    return Fail(error, false);
  }
  SetLastError(ERROR_SUCCESS);
  return true;
}

}  // namespace tw
