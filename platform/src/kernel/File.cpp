/*
 * Implements Win32-style file calls on POSIX descriptors: paths go through tw::NativePath, errno
 * values become Win32 codes, and results come back as handles plus a last error. CreateFileW
 * builds a FileObject that owns the descriptor, and the handle-based calls find it again through
 * LookupFile. Share modes are kept twice, in a mutex-guarded table for this process and as
 * byte-range locks on the file for other processes; the object must pass both before its handle is
 * handed out. Deleting and renaming consult the same table. Copy, move and temporary names are
 * built on these public calls, while searches walk a sorted snapshot of names.
 */
#include "platform/kernel/file.h"
#include "platform/kernel/file_links.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kernel/FileInternal.h"
#include "platform/clock.h"
#include "platform/root.h"
#include "platform/utf16.h"

#define ERROR_GEN_FAILURE 31L
#define ERROR_NOT_SAME_DEVICE 17L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_BUFFER_OVERFLOW 111L

using namespace tw::kernel;

namespace {

// --- access and share modes ---

bool WantsRead(DWORD access) { return access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA); }
// The generic bits are stored and tested as the caller passed them, never expanded into specific
// rights, so each test has to name both forms.
bool WantsWrite(DWORD access) { return access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA); }
bool WantsDelete(DWORD access) { return access & (DELETE | GENERIC_ALL); }

using FileIdentity = std::pair<dev_t, ino_t>;

// What one open handle allows and denies others; kept in the share table while it is open.
struct OpenRecord {
  // Both fields hold the raw CreateFileW arguments.
  DWORD access;
  DWORD share;
};

// An access of 0, or one with attribute rights alone, gives false here and so opens a file
// whatever others deny.
bool TakesPartInSharing(DWORD access) { return WantsRead(access) || WantsWrite(access) || WantsDelete(access); }

// A handle that only reads attributes neither is checked nor restricts others, as on Windows.
bool Conflicts(const OpenRecord& existing, DWORD access, DWORD share) {
  // (ClaimShareAcrossProcesses applies the same rule to other processes' handles.)
  if (!TakesPartInSharing(access) || !TakesPartInSharing(existing.access)) return false;
  // The rule runs both ways: the first three lines test the new access against what the existing
  // handle shares, the last three the existing access against what the new one shares. For
  // example, a reader that shares only reading blocks a new writer by the second line, and an
  // existing writer blocks a new reader that does not share writing by the fifth.
  return (WantsRead(access) && !(existing.share & FILE_SHARE_READ)) ||
         (WantsWrite(access) && !(existing.share & FILE_SHARE_WRITE)) ||
         (WantsDelete(access) && !(existing.share & FILE_SHARE_DELETE)) ||
         (WantsRead(existing.access) && !(share & FILE_SHARE_READ)) ||
         (WantsWrite(existing.access) && !(share & FILE_SHARE_WRITE)) ||
         (WantsDelete(existing.access) && !(share & FILE_SHARE_DELETE));
}

// Share modes between processes: each handle holds read locks on marker bytes far past any
// data, one for each kind of access it has and one for each kind it denies. The locks belong
// to the handle's open file description, so they go when it is closed or its process ends.
// A handle opened for writing only cannot hold read locks; it checks others but holds none.
constexpr off_t kShareLockBase = 0x7FFFFFFF00000000LL;
// Each value is an offset from kShareLockBase, so kHasRead is the base byte and kDeniesDelete the
// fifth after it. Processes meet only through these positions, so all of them must use the same
// order.
enum ShareByte { kHasRead, kHasWrite, kHasDelete, kDeniesRead, kDeniesWrite, kDeniesDelete };

// Asks whether a write lock could be placed, without placing it. A write probe collides with the
// read locks that serve as marks, and the kernel then fills in the lock in the way; if the byte is
// free it sets l_type to F_UNLCK. The zeroed struct also matters because open file description
// locks require l_pid to be 0.
bool ShareByteHeld(int fd, int byte) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = kShareLockBase + byte;
  probe.l_len = 1;
  // Reports the byte as free, so that files can still be opened where locks are not supported.
  if (::fcntl(fd, F_OFD_GETLK, &probe) != 0) return false;  // a file system without locks
  return probe.l_type != F_UNLCK;
}

// A read lock is shared, so many handles can mark the same byte at once. The descriptor must be
// open for reading, which is why ClaimShareAcrossProcesses skips this step for write-only handles.
void HoldShareByte(int fd, int byte) {
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kShareLockBase + byte;
  lock.l_len = 1;
  ::fcntl(fd, F_OFD_SETLK, &lock);
}

// The open handles of this process by file, so that share modes hold between them.
struct ShareTable {
  // Guards both containers below.
  std::mutex lock;
  // Points at the record inside a live FileObject. The destructor must take its entry out before
  // that memory goes. One file may have several entries, one for each open handle.
  std::multimap<FileIdentity, const OpenRecord*> opens;
  // Keyed by device and inode, so a mark follows its file through a rename but lasts only as long
  // as this process.
  std::set<FileIdentity> hidden;  // hidden marks where the file system keeps no attributes
};

// The table is allocated once and never destroyed, so a FileObject released during static
// destruction can still lock it and remove its entry.
ShareTable& Shares() {
  static ShareTable* table = new ShareTable;
  return *table;
}

}  // namespace

// --- errors ---

namespace tw::kernel {

// Works from the error number alone, so ENOENT always becomes ERROR_FILE_NOT_FOUND here. Callers
// that know the path use ErrorForPath, which can tell a missing file from a missing folder.
// Numbers not listed become ERROR_GEN_FAILURE.
DWORD ErrorFromErrno(int error) {
  switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBUSY: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF: return ERROR_INVALID_HANDLE;
    default: return ERROR_GEN_FAILURE;
  }
}

// "/a/b" gives "/a", while "/a" and a name without a slash both give "/". The text alone is
// examined, so a trailing slash counts: "/a/b/" gives "/a/b".
std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

namespace {

// A missing file is ERROR_FILE_NOT_FOUND only when its folder exists.
DWORD MissingError(const std::string& path) {
  // For "/a/b/c.txt" this looks at "/a/b": if that is a folder, only the file is missing; if it is
  // absent or is itself a file, the path is at fault.
  struct stat st {};
  return ::stat(ParentOf(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

}  // namespace

// May call stat and so change errno. Callers pass errno in as an argument, which takes its value
// before that happens.
DWORD ErrorForPath(int error, const std::string& path) {
  return error == ENOENT || error == ENOTDIR ? MissingError(path) : ErrorFromErrno(error);
}

}  // namespace tw::kernel

namespace {

// --- faults for tests ---

struct FaultState {
  // Guards both arrays, which are indexed by the numeric value of FileFaultKind. The values must
  // therefore stay within 0 to 2.
  std::mutex lock;
  DWORD count[3] = {0, 0, 0};
  DWORD error[3] = {0, 0, 0};
};

// The reset handler is registered once, by the first use of the state. It clears faults through
// SetFileFault, which calls back into this function and takes the lock itself, so it must not run
// while the lock is held.
FaultState& Faults() {
  static FaultState* state = [] {
    // A fault left behind by one test must not leak into the next root's test.
    tw::RegisterPlatformResetHandler([] {
      for (auto kind : {tw::FileFaultKind::Write, tw::FileFaultKind::Rename, tw::FileFaultKind::UnnamedFile})
        tw::SetFileFault(kind, 0, 0);
    });
    return new FaultState;
  }();
  return *state;
}

}  // namespace

// Uses up one armed fault and returns its error, or 0 when none is armed. With a count of 2, the
// next two calls return the error and the third returns 0. Since callers treat 0 as no fault,
// arming an error of 0 counts down without making anything fail.
DWORD tw::kernel::TakeFault(tw::FileFaultKind kind) {
  FaultState& f = Faults();
  const int i = static_cast<int>(kind);
  std::lock_guard<std::mutex> guard(f.lock);
  if (f.count[i] == 0) return 0;
  --f.count[i];
  return f.error[i];
}

namespace {

// --- attributes ---

constexpr char kHiddenAttribute[] = "user.tarnwick.hidden";

// Only the last path component counts: "/home/.cache" is hidden, "/home/.cache/x" is not. "." and
// ".." are excluded because they name folders, not dot files.
bool NameLooksHidden(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name.size() > 1 && name[0] == '.' && name != "..";
}

bool IsHiddenRecorded(const std::string& path, const struct stat& st) {
  char value = 0;
  // A stored '0' is as final as a '1'. The table is asked only when the attribute cannot be read
  // as a single byte, because it is absent or unsupported.
  if (::getxattr(path.c_str(), kHiddenAttribute, &value, 1) == 1) return value == '1';
  ShareTable& t = Shares();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.hidden.count({st.st_dev, st.st_ino}) != 0;
}

// Writes '0' instead of removing the attribute. The table takes the mark only if the file system
// refused it; in all other cases its entry is erased, so an old fallback mark cannot outlive a
// newer answer.
void RecordHidden(const std::string& path, const struct stat& st, bool hidden) {
  const char value = hidden ? '1' : '0';
  const bool kept = ::setxattr(path.c_str(), kHiddenAttribute, &value, 1, 0) == 0;
  ShareTable& t = Shares();
  std::lock_guard<std::mutex> guard(t.lock);
  if (hidden && !kept)
    t.hidden.insert({st.st_dev, st.st_ino});
  else
    t.hidden.erase({st.st_dev, st.st_ino});
}

// Looks at the owner's write bit alone, so mode 0464 counts as read-only. Folders never do.
bool IsReadOnly(const struct stat& st) { return !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR); }

// FILE_ATTRIBUTE_NORMAL is returned only when no other bit applies, since it is meaningful only by
// itself.
DWORD AttributesOf(const std::string& path, const struct stat& st) {
  DWORD attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (IsReadOnly(st)) attributes |= FILE_ATTRIBUTE_READONLY;
  if (NameLooksHidden(path) || IsHiddenRecorded(path, st)) attributes |= FILE_ATTRIBUTE_HIDDEN;
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

FILETIME ToFileTime(const timespec& ts) { return tw::Int64ToFileTime(tw::UnixToFileTime100ns(ts.tv_sec, ts.tv_nsec)); }

// Null, all zeros and all ones all mean "leave this time alone". UTIME_OMIT makes futimens skip
// the entry, whatever its seconds field says.
timespec ToTimespec(const FILETIME* time) {
  if (!time || (time->dwLowDateTime == 0 && time->dwHighDateTime == 0) ||
      (time->dwLowDateTime == 0xFFFFFFFFu && time->dwHighDateTime == 0xFFFFFFFFu))
    return timespec{0, UTIME_OMIT};
  std::int64_t seconds = 0;
  long nanos = 0;
  tw::FileTime100nsToUnix(tw::FileTimeToInt64(*time), &seconds, &nanos);
  return timespec{static_cast<time_t>(seconds), nanos};
}

// Birth time where the file system records one, else the last write.
FILETIME CreationTimeOf(int dirFd, const char* path, int flags, const struct stat& st) {
  struct statx sx {};
  // The call can succeed without a birth time, so the returned mask has to be checked as well. A
  // descriptor with an empty path and AT_EMPTY_PATH asks about the open file itself, as
  // GetFileTime does.
  if (::statx(dirFd, path, flags, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
    return ToFileTime(timespec{static_cast<time_t>(sx.stx_btime.tv_sec), static_cast<long>(sx.stx_btime.tv_nsec)});
  return ToFileTime(st.st_mtim);
}

// The file's open handles that do not let it be deleted or renamed.
bool DeleteBlocked(const struct stat& st) {
  // Goes by file identity and not by path, so a handle opened through another hard link counts
  // too. The lock is released on return.
  ShareTable& t = Shares();
  std::lock_guard<std::mutex> guard(t.lock);
  auto range = t.opens.equal_range({st.st_dev, st.st_ino});
  for (auto it = range.first; it != range.second; ++it)
    if (!(it->second->share & FILE_SHARE_DELETE)) return true;
  return false;
}

// A read-only descriptor is enough here, because fsync writes out the file's dirty data no matter
// which descriptor wrote it.
bool SyncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = FlushDescriptor(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

// --- the file object ---

namespace tw::kernel {

// One open file behind a handle. It owns the descriptor and closes it at destruction. The share
// table keeps the address of record_, so the object must stay where it was created; CreateFileW
// builds it in a shared_ptr for that. Register and ClaimShareAcrossProcesses must both succeed
// before the handle is given out.
class FileObject final : public tw::KernelObject {
 public:
  FileObject(int fd, DWORD access, DWORD share, FileIdentity id, std::string path, bool deleteOnClose, bool directory)
      : fd_(fd), record_{access, share}, id_(id), path_(std::move(path)), deleteOnClose_(deleteOnClose),
        directory_(directory) {}
  ~FileObject() override {
    {
      // Entries are matched by address, so an object whose Register failed finds none of its own
      // and removes nobody else's. The inner scope releases the lock before the file system calls
      // below.
      ShareTable& t = Shares();
      std::lock_guard<std::mutex> guard(t.lock);
      auto range = t.opens.equal_range(id_);
      for (auto it = range.first; it != range.second; ++it)
        if (it->second == &record_) {
          t.opens.erase(it);
          break;
        }
    }
    // Only the file this handle opened goes: another one may have taken its name since.
    struct stat st {};
    // The comparison covers a file renamed away and replaced while the handle was open: path_ then
    // leads to a different inode, which is left in place.
    if (deleteOnClose_ && ::lstat(path_.c_str(), &st) == 0 && FileIdentity{st.st_dev, st.st_ino} == id_)
      ::unlink(path_.c_str());
    ::close(fd_);
  }
  // A handle that was refused never had the file to delete.
  void CancelDeleteOnClose() { deleteOnClose_ = false; }

  // Enters the handle in the share table unless it conflicts with another handle's modes.
  bool Register() {
    // The check and the insertion happen under one lock. Were it released in between, two
    // conflicting opens could both pass.
    ShareTable& t = Shares();
    std::lock_guard<std::mutex> guard(t.lock);
    auto range = t.opens.equal_range(id_);
    for (auto it = range.first; it != range.second; ++it)
      if (Conflicts(*it->second, record_.access, record_.share)) return false;
    t.opens.emplace(id_, &record_);
    return true;
  }
  // Checks the handles of other processes and leaves this handle's marks for them.
  bool ClaimShareAcrossProcesses(bool readable) const {
    // For a reader that shares only reading, the first list probes kDeniesRead, kHasWrite and
    // kHasDelete, and the second marks kHasRead, kDeniesWrite and kDeniesDelete. A writer arriving
    // from another process then probes kDeniesWrite, finds it held and is refused.
    const DWORD access = record_.access, share = record_.share;
    // Folders pass without probes or marks, so their share modes hold within this process only.
    if (!TakesPartInSharing(access) || directory_) return true;
    const std::pair<bool, int> conflicts[] = {
        {WantsRead(access), kDeniesRead},          {WantsWrite(access), kDeniesWrite},
        {WantsDelete(access), kDeniesDelete},      {!(share & FILE_SHARE_READ), kHasRead},
        {!(share & FILE_SHARE_WRITE), kHasWrite},  {!(share & FILE_SHARE_DELETE), kHasDelete},
    };
    // Probing comes before marking, so a refused handle leaves no mark behind, not even for a
    // moment.
    for (const auto& [applies, byte] : conflicts)
      if (applies && ShareByteHeld(fd_, byte)) return false;
    // A read lock needs a descriptor open for reading, so a write-only handle stops after its
    // checks.
    if (!readable) return true;
    const std::pair<bool, int> marks[] = {
        {WantsRead(access), kHasRead},               {WantsWrite(access), kHasWrite},
        {WantsDelete(access), kHasDelete},           {!(share & FILE_SHARE_READ), kDeniesRead},
        {!(share & FILE_SHARE_WRITE), kDeniesWrite}, {!(share & FILE_SHARE_DELETE), kDeniesDelete},
    };
    for (const auto& [applies, byte] : marks)
      if (applies) HoldShareByte(fd_, byte);
    return true;
  }

  int fd() const { return fd_; }
  bool canRead() const { return WantsRead(record_.access); }
  bool canWrite() const { return WantsWrite(record_.access); }
  // Write access to the data also allows changing times, without FILE_WRITE_ATTRIBUTES being asked
  // for.
  bool canWriteAttributes() const { return canWrite() || (record_.access & FILE_WRITE_ATTRIBUTES); }
  bool directory() const { return directory_; }

 private:
  int fd_;
  OpenRecord record_;
  FileIdentity id_;
  std::string path_;
  bool deleteOnClose_;
  bool directory_;
};

// The returned pointer shares ownership, so the descriptor stays open until the calling function
// is done, even if another thread closes the handle meanwhile. On failure the last error is
// already set and callers just return.
std::shared_ptr<FileObject> LookupFile(HANDLE handle) {
  auto file = tw::LookupHandleAs<FileObject>(handle);
  if (!file) SetLastError(ERROR_INVALID_HANDLE);
  return file;
}

int DescriptorOf(const FileObject& file) { return file.fd(); }

// Reads until the buffer is full or the file ends; true with *done below size means end of file.
// With at set it uses pread and leaves the descriptor's position alone, otherwise the position
// advances. *done also counts what arrived before an error.
bool ReadAll(int fd, void* buffer, std::size_t size, std::size_t* done, const off_t* at) {
  *done = 0;
  while (*done < size) {
    const ssize_t n = at ? ::pread(fd, static_cast<char*>(buffer) + *done, size - *done, *at + static_cast<off_t>(*done))
                         : ::read(fd, static_cast<char*>(buffer) + *done, size - *done);
    // A signal that interrupts the call before any byte moved is no failure, so the same range is
    // tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    *done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string ReadProcessFile(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char chunk[4096];
  // Goes on as long as chunks come back full, so no size is needed beforehand. A text of 5000
  // bytes arrives as 4096 and 904; one of exactly 4096 needs a second read that returns 0.
  // Starting done at the chunk size lets the first pass run.
  for (std::size_t done = sizeof chunk; done == sizeof chunk;) {
    if (!ReadAll(fd, chunk, sizeof chunk, &done, nullptr)) {
      // Nothing of a partly read text is returned, so a read error looks the same to the caller as
      // a file that could not be opened.
      text.clear();
      break;
    }
    text.append(chunk, done);
  }
  ::close(fd);
  return text;
}

// Repeats short writes until all bytes are out. *done stays correct on failure, which lets
// WriteFile report a partial write.
bool WriteAll(int fd, const void* buffer, std::size_t size, std::size_t* done, const off_t* at) {
  *done = 0;
  while (*done < size) {
    const ssize_t n = at ? ::pwrite(fd, static_cast<const char*>(buffer) + *done, size - *done, *at + static_cast<off_t>(*done))
                         : ::write(fd, static_cast<const char*>(buffer) + *done, size - *done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as failure too; otherwise the loop could repeat for ever without
    // progress.
    if (n <= 0) return false;
    *done += static_cast<std::size_t>(n);
  }
  return true;
}

namespace {
std::atomic<std::uint64_t> flushes{0};
}  // namespace

// The flushes in this file all go through here so that FileFlushCount sees them. An attempt is
// counted before its outcome is known. Relaxed ordering is enough because the number orders no
// other data.
int FlushDescriptor(int fd) {
  flushes.fetch_add(1, std::memory_order_relaxed);
  return ::fsync(fd);
}

// A rename changes the folder and not the file, so the folder needs its own fsync before the new
// name is sure to survive a crash.
bool SyncFolderOf(const std::string& path) {
  const int fd = ::open(ParentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = FlushDescriptor(fd) == 0;
  ::close(fd);
  return ok;
}

// Windows refuses folders, read-only files and files whose open handles do not share deletion.
DWORD ReplaceRefused(const struct stat& target) {
  if (S_ISDIR(target.st_mode) || IsReadOnly(target)) return ERROR_ACCESS_DENIED;
  if (DeleteBlocked(target)) return ERROR_SHARING_VIOLATION;
  return 0;
}

}  // namespace tw::kernel

namespace {

// --- find ---

class FindObject final : public tw::KernelObject {
 public:
  // The state of one search: FindFirstFileW fills the names once and next only moves forward.
  // Files created later do not appear, and ones deleted meanwhile are skipped by NextFound.
  std::string folder;
  std::vector<std::string> names;  // UTF-8, in the order they are handed out
  std::size_t next = 0;
};

bool FillFindData(const std::string& folder, const std::string& name, WIN32_FIND_DATAW* data) {
  // The root is handled apart so that its entries do not become "//name".
  const std::string path = folder == "/" ? "/" + name : folder + "/" + name;
  struct stat st {};
  // Returns before touching *data, so a vanished entry leaves the caller's structure as it was.
  if (::lstat(path.c_str(), &st) != 0) return false;
  *data = WIN32_FIND_DATAW{};
  if (S_ISLNK(st.st_mode) && name != "." && name != "..") {
    // A link is listed as itself, the way a symbolic link is: a reparse point, a folder only
    // when it leads to one, with no size of its own. Walks that must not leave their tree
    // tell it from a real folder by the reparse bit.
    struct stat target {};
    data->dwFileAttributes = FILE_ATTRIBUTE_REPARSE_POINT;
    // The second stat follows the link. A dangling link fails it and is listed without the
    // directory bit.
    if (::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) data->dwFileAttributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (NameLooksHidden(path)) data->dwFileAttributes |= FILE_ATTRIBUTE_HIDDEN;
    data->dwReserved0 = IO_REPARSE_TAG_SYMLINK;
    data->ftCreationTime = CreationTimeOf(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, st);
    data->ftLastAccessTime = ToFileTime(st.st_atim);
    data->ftLastWriteTime = ToFileTime(st.st_mtim);
    const std::u16string wide = tw::Utf8ToUtf16(name);
    // Copies no terminator: the structure was zeroed above, and FindFirstFileW admits only names
    // shorter than MAX_PATH, so a zero always follows.
    std::memcpy(data->cFileName, wide.data(), wide.size() * sizeof(WCHAR));
    return true;
  }
  if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0) return false;
  // "." and ".." are given the directory bit alone. AttributesOf could otherwise add a hidden mark
  // recorded for the folder they lead to.
  data->dwFileAttributes = name == "." || name == ".." ? FILE_ATTRIBUTE_DIRECTORY : AttributesOf(path, st);
  data->ftCreationTime = CreationTimeOf(AT_FDCWD, path.c_str(), 0, st);
  data->ftLastAccessTime = ToFileTime(st.st_atim);
  data->ftLastWriteTime = ToFileTime(st.st_mtim);
  if (!S_ISDIR(st.st_mode)) {
    // A size of 0x100000005 bytes is stored as high 1 and low 5.
    data->nFileSizeHigh = static_cast<DWORD>(static_cast<std::uint64_t>(st.st_size) >> 32);
    data->nFileSizeLow = static_cast<DWORD>(static_cast<std::uint64_t>(st.st_size) & 0xFFFFFFFFu);
  }
  const std::u16string wide = tw::Utf8ToUtf16(name);
  std::memcpy(data->cFileName, wide.data(), wide.size() * sizeof(WCHAR));
  return true;
}

// Hands out the next entry that still exists; false when none is left.
bool NextFound(FindObject& find, WIN32_FIND_DATAW* data) {
  // The index advances before the result is known, so an entry that has vanished is passed over
  // and not tried again.
  while (find.next < find.names.size())
    if (FillFindData(find.folder, find.names[find.next++], data)) return true;
  return false;
}

}  // namespace

namespace tw {

// Replaces whatever was armed for this kind and does not add to it; a count of 0 disarms it.
void SetFileFault(FileFaultKind kind, DWORD count, DWORD error) {
  FaultState& f = Faults();
  const int i = static_cast<int>(kind);
  std::lock_guard<std::mutex> guard(f.lock);
  f.count[i] = count;
  f.error[i] = error;
}

std::uint64_t FileFlushCount() { return tw::kernel::flushes.load(std::memory_order_relaxed); }

}  // namespace tw

// Checks the request against the file as found, opens it, and settles sharing before anything is
// changed. Only then is the content cut and the handle issued.
HANDLE CreateFileW(LPCWSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile) {
  if (!fileName) return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  if (!*fileName) return Fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
  // The range check relies on the dispositions being consecutive numbers from CREATE_NEW to
  // TRUNCATE_EXISTING. TRUNCATE_EXISTING is also refused without write access.
  if (creationDisposition < CREATE_NEW || creationDisposition > TRUNCATE_EXISTING ||
      (creationDisposition == TRUNCATE_EXISTING && !WantsWrite(access)))
    return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);

  const std::string path = tw::NativePath(fileName);
  struct stat before {};
  const bool existed = ::stat(path.c_str(), &before) == 0;
  if (existed && creationDisposition == CREATE_NEW) return Fail(ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE);
  if (!existed && (creationDisposition == OPEN_EXISTING || creationDisposition == TRUNCATE_EXISTING))
    return Fail(MissingError(path), INVALID_HANDLE_VALUE);
  const bool truncate = existed && (creationDisposition == CREATE_ALWAYS || creationDisposition == TRUNCATE_EXISTING);

  const bool directory = existed && S_ISDIR(before.st_mode);
  // A folder opens only with FILE_FLAG_BACKUP_SEMANTICS, and never for writing or truncating.
  if (directory && (!(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || WantsWrite(access) || truncate))
    return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
  // The read-only attribute refuses writing even to a user the file system would let write.
  if (existed && IsReadOnly(before) && (WantsWrite(access) || truncate || (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE)))
    return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);

  int flags = O_CLOEXEC;
  if (directory)
    flags |= O_RDONLY | O_DIRECTORY;
  else if (WantsWrite(access))
    flags |= WantsRead(access) ? O_RDWR : O_WRONLY;
  else
    flags |= O_RDONLY;
  // With append as the only write right, O_APPEND makes the kernel put each write at the end of
  // the file. Once FILE_WRITE_DATA or a generic write right is present, the caller chooses
  // positions and the flag stays off.
  if (!directory && (access & FILE_APPEND_DATA) && !(access & (FILE_WRITE_DATA | GENERIC_WRITE | GENERIC_ALL)))
    flags |= O_APPEND;
  if (flagsAndAttributes & FILE_FLAG_WRITE_THROUGH) flags |= O_DSYNC;
  // O_EXCL closes the gap after the stat above: if another process creates the file in between,
  // open fails with EEXIST and nothing is overwritten.
  if (creationDisposition == CREATE_NEW) flags |= O_CREAT | O_EXCL;
  if (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS) flags |= O_CREAT;
  // The mode applies to later opens, so a file created read-only can still be filled through this
  // first handle. The umask narrows both values further.
  const mode_t mode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;

  int fd = ::open(path.c_str(), flags, mode);
  if (fd < 0 && errno == EEXIST) return Fail(ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE);
  if (fd < 0) return Fail(ErrorForPath(errno, path), INVALID_HANDLE_VALUE);
  struct stat st {};
  ::fstat(fd, &st);
  const bool created = !existed;

  // From here on the object owns the descriptor, so the returns below must not close it
  // themselves. The identity comes from fstat on the open descriptor, which is the file really
  // opened even if the name has changed since the first stat.
  auto file = std::make_shared<FileObject>(fd, access, shareMode, FileIdentity{st.st_dev, st.st_ino}, path,
                                           (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0, directory);
  // The process table comes first, then the marks for other processes. If only the second step
  // refuses, releasing the object takes its table entry out again.
  if (!file->Register() || !file->ClaimShareAcrossProcesses((flags & O_ACCMODE) != O_WRONLY)) {
    file->CancelDeleteOnClose();
    // Released before Fail, so that the cleanup cannot disturb the last error set there.
    file.reset();
    return Fail(ERROR_SHARING_VIOLATION, INVALID_HANDLE_VALUE);
  }
  // Truncation is kept out of the open flags on purpose: O_TRUNC would empty the file before the
  // sharing check could refuse. CREATE_ALWAYS without write access has a read-only descriptor,
  // which ftruncate rejects, so that case goes by path.
  if (truncate) {
    const int result = (flags & (O_WRONLY | O_RDWR)) ? ::ftruncate(fd, 0) : ::truncate(path.c_str(), 0);
    if (result != 0) return Fail(ErrorFromErrno(errno), INVALID_HANDLE_VALUE);
  }
  if (created && (flagsAndAttributes & FILE_ATTRIBUTE_HIDDEN) && !NameLooksHidden(path)) RecordHidden(path, st, true);
  HANDLE handle = tw::InsertHandle(std::move(file));
  // Set last, because a valid handle can come with ERROR_ALREADY_EXISTS: that is how a caller
  // learns that CREATE_ALWAYS or OPEN_ALWAYS met an existing file.
  SetLastError(existed && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                                       : ERROR_SUCCESS);
  return handle;
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped) {
  if (bytesRead) *bytesRead = 0;
  auto file = LookupFile(handle);
  if (!file) return FALSE;
  // The count must have somewhere to go, either bytesRead or the OVERLAPPED structure. A null
  // buffer is accepted only for a length of 0.
  if ((!buffer && bytesToRead) || (!bytesRead && !overlapped)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (file->directory()) return Fail(ERROR_INVALID_FUNCTION, FALSE);
  if (!file->canRead()) return Fail(ERROR_ACCESS_DENIED, FALSE);
  off_t offset = 0;
  // The offset is put together from two 32-bit halves: OffsetHigh 1 with Offset 0x10 means
  // 0x100000010. The read itself still finishes before the call returns.
  if (overlapped) offset = static_cast<off_t>((std::uint64_t(overlapped->OffsetHigh) << 32) | overlapped->Offset);
  std::size_t done = 0;
  if (!ReadAll(file->fd(), buffer, bytesToRead, &done, overlapped ? &offset : nullptr))
    return Fail(ErrorFromErrno(errno), FALSE);
  if (bytesRead) *bytesRead = static_cast<DWORD>(done);
  if (overlapped) {
    overlapped->Internal = 0;
    overlapped->InternalHigh = done;
    // End of file is an error only for positioned reads. Without OVERLAPPED the call succeeds with
    // a count of 0, which is what ends the loop in CopyFileW.
    if (done == 0 && bytesToRead) return Fail(ERROR_HANDLE_EOF, FALSE);
  }
  return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped) {
  if (bytesWritten) *bytesWritten = 0;
  auto file = LookupFile(handle);
  if (!file) return FALSE;
  if ((!buffer && bytesToWrite) || (!bytesWritten && !overlapped)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (file->directory()) return Fail(ERROR_INVALID_FUNCTION, FALSE);
  if (!file->canWrite()) return Fail(ERROR_ACCESS_DENIED, FALSE);
  // Taken after the argument and access checks, so a call that would be refused anyway does not
  // use up an armed fault.
  if (const DWORD fault = TakeFault(tw::FileFaultKind::Write)) return Fail(fault, FALSE);
  off_t offset = 0;
  bool positioned = false;
  if (overlapped && !(overlapped->Offset == 0xFFFFFFFFu && overlapped->OffsetHigh == 0xFFFFFFFFu)) {
    offset = static_cast<off_t>((std::uint64_t(overlapped->OffsetHigh) << 32) | overlapped->Offset);
    positioned = true;
  } else if (overlapped) {
    offset = ::lseek(file->fd(), 0, SEEK_END);  // all ones: append
    positioned = true;
  }
  std::size_t done = 0;
  const bool ok = WriteAll(file->fd(), buffer, bytesToWrite, &done, positioned ? &offset : nullptr);
  // Reported before the result is examined, so the caller learns how much reached the file even
  // when the write failed part way.
  if (bytesWritten) *bytesWritten = static_cast<DWORD>(done);
  if (overlapped) overlapped->InternalHigh = done;
  if (!ok) return Fail(ErrorFromErrno(errno), FALSE);
  return TRUE;
}

namespace {

// Shared by both pointer calls. It turns the request into an absolute position, so a negative
// result can be refused before seeking.
bool MovePointer(HANDLE handle, std::int64_t distance, DWORD method, std::int64_t* position) {
  auto file = LookupFile(handle);
  if (!file) return false;
  int whence = SEEK_SET;
  if (method == FILE_CURRENT)
    whence = SEEK_CUR;
  else if (method == FILE_END)
    whence = SEEK_END;
  else if (method != FILE_BEGIN)
    return Fail(ERROR_INVALID_PARAMETER, false);
  // A seek by 0 only reports where the pointer or the end is; from the beginning, the base is
  // simply 0.
  const off_t base = whence == SEEK_SET ? 0 : ::lseek(file->fd(), 0, whence);
  if (base < 0) return Fail(ErrorFromErrno(errno), false);
  // With the pointer at 3, a distance of -5 is refused because 3 < 5, while -3 lands on 0.
  if (distance < 0 && base < -distance) return Fail(ERROR_NEGATIVE_SEEK, false);
  const off_t result = ::lseek(file->fd(), base + distance, SEEK_SET);
  if (result < 0) return Fail(ErrorFromErrno(errno), false);
  *position = result;
  return true;
}

}  // namespace

DWORD SetFilePointer(HANDLE handle, LONG distance, LONG* distanceHigh, DWORD method) {
  // With a high part, the two halves form one signed 64-bit distance. The low half goes through an
  // unsigned type so that its sign does not spill into the high bits: high -1 and low -10 give
  // -10. Without a high part, the 32-bit distance is sign-extended as it stands.
  const std::int64_t move = distanceHigh ? static_cast<std::int64_t>((std::uint64_t(std::uint32_t(*distanceHigh)) << 32) |
                                                                     std::uint32_t(distance))
                                         : distance;
  std::int64_t position = 0;
  if (!MovePointer(handle, move, method, &position)) return INVALID_SET_FILE_POINTER;
  if (distanceHigh) *distanceHigh = static_cast<LONG>(position >> 32);
  // A position whose low half is all ones must be told apart from a failure.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(position & 0xFFFFFFFF);
}

BOOL SetFilePointerEx(HANDLE handle, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD method) {
  std::int64_t position = 0;
  if (!MovePointer(handle, distance.QuadPart, method, &position)) return FALSE;
  if (newPosition) newPosition->QuadPart = position;
  return TRUE;
}

BOOL SetEndOfFile(HANDLE handle) {
  auto file = LookupFile(handle);
  if (!file) return FALSE;
  if (!file->canWrite()) return Fail(ERROR_ACCESS_DENIED, FALSE);
  // The current pointer becomes the new size. A pointer past the end extends the file, and the
  // added range reads as zeros.
  const off_t position = ::lseek(file->fd(), 0, SEEK_CUR);
  if (position < 0 || ::ftruncate(file->fd(), position) != 0) return Fail(ErrorFromErrno(errno), FALSE);
  return TRUE;
}

DWORD GetFileSize(HANDLE handle, LPDWORD sizeHigh) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle, &size)) return INVALID_FILE_SIZE;
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(size.QuadPart >> 32);
  // A file of 0xFFFFFFFF bytes has a low half equal to INVALID_FILE_SIZE, so the cleared last
  // error is the only sign that the call succeeded.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size.QuadPart & 0xFFFFFFFF);
}

BOOL GetFileSizeEx(HANDLE handle, PLARGE_INTEGER size) {
  auto file = LookupFile(handle);
  if (!file) return FALSE;
  if (!size) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  struct stat st {};
  if (::fstat(file->fd(), &st) != 0) return Fail(ErrorFromErrno(errno), FALSE);
  // st_size of a folder is a detail of the file system, so 0 is reported instead.
  size->QuadPart = S_ISDIR(st.st_mode) ? 0 : st.st_size;
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle) {
  auto file = LookupFile(handle);
  if (!file) return FALSE;
  if (!file->canWrite()) return Fail(ERROR_ACCESS_DENIED, FALSE);
  if (FlushDescriptor(file->fd()) != 0) return Fail(ErrorFromErrno(errno), FALSE);
  return TRUE;
}

BOOL GetFileTime(HANDLE handle, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) {
  auto file = LookupFile(handle);
  if (!file) return FALSE;
  struct stat st {};
  if (::fstat(file->fd(), &st) != 0) return Fail(ErrorFromErrno(errno), FALSE);
  if (creation) *creation = CreationTimeOf(file->fd(), "", AT_EMPTY_PATH, st);
  if (lastAccess) *lastAccess = ToFileTime(st.st_atim);
  if (lastWrite) *lastWrite = ToFileTime(st.st_mtim);
  return TRUE;
}

BOOL SetFileTime(HANDLE handle, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite) {
  auto file = LookupFile(handle);
  if (!file) return FALSE;
  if (!file->canWriteAttributes()) return Fail(ERROR_ACCESS_DENIED, FALSE);
  // futimens expects the access time first and the write time second.
  const timespec times[2] = {ToTimespec(lastAccess), ToTimespec(lastWrite)};
  if (::futimens(file->fd(), times) != 0) return Fail(ErrorFromErrno(errno), FALSE);
  return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR fileName) {
  if (!fileName) return Fail(ERROR_INVALID_PARAMETER, INVALID_FILE_ATTRIBUTES);
  if (!*fileName) return Fail(ERROR_PATH_NOT_FOUND, INVALID_FILE_ATTRIBUTES);
  const std::string path = tw::NativePath(fileName);
  struct stat st {};
  // stat follows links, so a link reports the attributes of its target, while a search lists the
  // link itself.
  if (::stat(path.c_str(), &st) != 0) return Fail(ErrorForPath(errno, path), INVALID_FILE_ATTRIBUTES);
  return AttributesOf(path, st);
}

BOOL GetFileAttributesExW(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID information) {
  if (!fileName || !information || level != GetFileExInfoStandard) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  const std::string path = tw::NativePath(fileName);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Fail(ErrorForPath(errno, path), FALSE);
  auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(information);
  data->dwFileAttributes = AttributesOf(path, st);
  data->ftCreationTime = CreationTimeOf(AT_FDCWD, path.c_str(), 0, st);
  data->ftLastAccessTime = ToFileTime(st.st_atim);
  data->ftLastWriteTime = ToFileTime(st.st_mtim);
  // Folders report size 0, in line with GetFileSizeEx and the search results.
  const auto size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
  data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
  return TRUE;
}

BOOL SetFileAttributesW(LPCWSTR fileName, DWORD attributes) {
  if (!fileName) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  const std::string path = tw::NativePath(fileName);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Fail(ErrorForPath(errno, path), FALSE);
  const bool hidden = (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
  const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  // The hidden mark is written while the file is still writable: an extended attribute
  // needs write permission.
  if (readOnly && !NameLooksHidden(path)) RecordHidden(path, st, hidden);
  if (!S_ISDIR(st.st_mode)) {
    // Keeps the set-id and sticky bits, so chmod changes only write permission. For example, 0664
    // becomes 0444 when made read-only and 0644 when made writable again: the group's write bit
    // does not return.
    mode_t mode = st.st_mode & 07777;
    if (readOnly)
      mode &= ~mode_t(0222);
    else if (!(mode & S_IWUSR))
      mode |= S_IWUSR;  // the owner only: never wider than the file was
    // chmod is skipped when nothing changes, so a user who does not own the file can still pass
    // its present read-only state.
    if (mode != (st.st_mode & 07777) && ::chmod(path.c_str(), mode) != 0) return Fail(ErrorFromErrno(errno), FALSE);
  }
  // In the opposite case the mark waits until chmod has restored write permission. Names starting
  // with a dot are hidden already and get no mark.
  if (!readOnly && !NameLooksHidden(path)) RecordHidden(path, st, hidden);
  return TRUE;
}

BOOL DeleteFileW(LPCWSTR fileName) {
  if (!fileName) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  const std::string path = tw::NativePath(fileName);
  struct stat st {};
  // lstat examines the name itself, so deleting a link removes the link and leaves its target
  // alone.
  if (::lstat(path.c_str(), &st) != 0) return Fail(ErrorForPath(errno, path), FALSE);
  if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && IsReadOnly(st))) return Fail(ERROR_ACCESS_DENIED, FALSE);
  if (DeleteBlocked(st)) return Fail(ERROR_SHARING_VIOLATION, FALSE);
  if (::unlink(path.c_str()) != 0) return Fail(ErrorForPath(errno, path), FALSE);
  ShareTable& t = Shares();
  std::lock_guard<std::mutex> guard(t.lock);
  // Inode numbers are reused, so a mark left here could make a later, unrelated file appear
  // hidden.
  t.hidden.erase({st.st_dev, st.st_ino});
  return TRUE;
}

BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists) {
  if (!existingFileName || !newFileName) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  // Writers are kept out while the copy runs. It also protects a file copied onto itself: opening
  // the target for writing conflicts with this handle, and CreateFileW refuses before it
  // truncates.
  HANDLE source = CreateFileW(existingFileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (source == INVALID_HANDLE_VALUE) return FALSE;
  const DWORD attributes = GetFileAttributesW(existingFileName);
  HANDLE target = CreateFileW(newFileName, GENERIC_WRITE, 0, nullptr, failIfExists ? CREATE_NEW : CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (target == INVALID_HANDLE_VALUE) {
    // Saved before CloseHandle, which may change the last error.
    const DWORD error = GetLastError();
    CloseHandle(source);
    return Fail(error, FALSE);
  }
  std::vector<char> chunk(64 * 1024);
  bool ok = true;
  DWORD error = ERROR_SUCCESS;
  for (;;) {
    DWORD got = 0, put = 0;
    if (!ReadFile(source, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr)) {
      ok = false;
      error = GetLastError();
      break;
    }
    // ReadFile reports the end of the file as success with 0 bytes.
    if (got == 0) break;
    if (!WriteFile(target, chunk.data(), got, &put, nullptr)) {
      ok = false;
      error = GetLastError();
      break;
    }
  }
  if (ok) {
    // Times are copied after the last write, since writing would set the target's write time
    // again.
    FILETIME access{}, write{};
    GetFileTime(source, nullptr, &access, &write);
    SetFileTime(target, nullptr, &access, &write);
  }
  CloseHandle(source);
  CloseHandle(target);
  if (!ok) {
    // A partial copy is not left behind under the new name.
    ::unlink(tw::NativePath(newFileName).c_str());
    return Fail(error, FALSE);
  }
  // Applied last because a read-only target could not have been opened for writing. Only these two
  // attributes are carried over.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN)))
    SetFileAttributesW(newFileName, attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName) {
  return MoveFileExW(existingFileName, newFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags) {
  if (!existingFileName || !newFileName) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) return Fail(ERROR_NOT_SUPPORTED, FALSE);
  const std::string from = tw::NativePath(existingFileName);
  const std::string to = tw::NativePath(newFileName);
  struct stat source {};
  if (::lstat(from.c_str(), &source) != 0) return Fail(ErrorForPath(errno, from), FALSE);
  // Only a move whose source exists uses up an armed rename fault.
  if (const DWORD fault = TakeFault(tw::FileFaultKind::Rename)) return Fail(fault, FALSE);
  if (DeleteBlocked(source)) return Fail(ERROR_SHARING_VIOLATION, FALSE);
  const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
  struct stat target {};
  // A move onto the same path skips the target check, which would otherwise find the source
  // itself.
  if (from != to && ::lstat(to.c_str(), &target) == 0) {
    if (!replace) return Fail(ERROR_ALREADY_EXISTS, FALSE);
    if (const DWORD error = ReplaceRefused(target)) return Fail(error, FALSE);
  }
  // The data goes to disk before the name changes. In the other order, a crash could leave the new
  // name on a file whose content was never written.
  if ((flags & MOVEFILE_WRITE_THROUGH) && S_ISREG(source.st_mode) && !SyncFile(from)) return Fail(ErrorFromErrno(errno), FALSE);

  // RENAME_NOREPLACE lets the kernel refuse an existing target in the same step, so a file created
  // after the check above is not overwritten.
  int result = replace ? ::rename(from.c_str(), to.c_str())
                       : ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (result != 0 && !replace && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without no-replace renames: the check above stands in for it.
    result = ::rename(from.c_str(), to.c_str());
  }
  if (result != 0 && errno == EEXIST) return Fail(ERROR_ALREADY_EXISTS, FALSE);
  // rename cannot cross file systems, so a file is copied and then removed. The source goes only
  // after the copy, and with write-through its flush, has succeeded; a failure before that leaves
  // it in place. Folders are not moved this way.
  if (result != 0 && errno == EXDEV) {
    if (!(flags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(source.st_mode)) return Fail(ERROR_NOT_SAME_DEVICE, FALSE);
    if (!CopyFileW(existingFileName, newFileName, replace ? FALSE : TRUE)) return FALSE;
    if ((flags & MOVEFILE_WRITE_THROUGH) && !SyncFile(to)) return Fail(ErrorFromErrno(errno), FALSE);
    if (::unlink(from.c_str()) != 0) return Fail(ErrorFromErrno(errno), FALSE);
    result = 0;
  }
  if (result != 0) return Fail(ErrorForPath(errno, to), FALSE);
  if (flags & MOVEFILE_WRITE_THROUGH) {
    SyncFolderOf(to);
    // The source's folder loses a name and needs its own flush, unless both names share a folder:
    // "/a/x" to "/a/y" flushes "/a" once.
    if (ParentOf(from) != ParentOf(to)) SyncFolderOf(from);
  }
  return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES security) {
  if (!pathName) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (!*pathName) return Fail(ERROR_PATH_NOT_FOUND, FALSE);
  const std::string path = tw::NativePath(pathName);
  if (::mkdir(path.c_str(), 0777) != 0) {
    if (errno == EEXIST) return Fail(ERROR_ALREADY_EXISTS, FALSE);
    // mkdir gives ENOENT when the parent is missing, so this is a path error and needs no further
    // lookup.
    if (errno == ENOENT || errno == ENOTDIR) return Fail(ERROR_PATH_NOT_FOUND, FALSE);
    return Fail(ErrorFromErrno(errno), FALSE);
  }
  return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR pathName) {
  if (!pathName) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  const std::string path = tw::NativePath(pathName);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return Fail(ErrorForPath(errno, path), FALSE);
  // Because of lstat, a link to a folder fails here and is not followed.
  if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY, FALSE);
  // POSIX lets rmdir report a folder with entries as either EEXIST or ENOTEMPTY. ErrorFromErrno
  // covers the second, but maps EEXIST to ERROR_FILE_EXISTS, so that one is handled here.
  if (::rmdir(path.c_str()) != 0) return Fail(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : ErrorFromErrno(errno), FALSE);
  return TRUE;
}

DWORD GetTempPathW(DWORD size, LPWSTR buffer) {
  std::string folder;
  try {
    folder = tw::PlatformFolder("temp");
  } catch (...) {
    return Fail(ERROR_PATH_NOT_FOUND, 0u);
  }
  // Owner-only even when an older run left it wider.
  struct stat st {};
  // lstat makes a link in the folder's place fail the directory test, and the owner must be the
  // current user.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    return Fail(ERROR_ACCESS_DENIED, 0u);
  if ((st.st_mode & 0777) != 0700) ::chmod(folder.c_str(), 0700);
  const std::u16string text = tw::Utf8ToUtf16(folder + "/");
  // The two results count differently: a buffer that is too small gets the size needed with the
  // terminator, success gets the length without it. For "/t/temp/", 8 units long, size 8 returns 9
  // and size 9 returns 8.
  if (!buffer || size < text.size() + 1) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.data(), (text.size() + 1) * sizeof(WCHAR));
  return static_cast<DWORD>(text.size());
}

// With a nonzero unique the name is only composed and no file is made. With 0, numbers are tried
// until one can be created, and the empty file stays behind to reserve the name.
UINT GetTempFileNameW(LPCWSTR pathName, LPCWSTR prefix, UINT unique, LPWSTR tempFileName) {
  if (!pathName || !tempFileName) return Fail(ERROR_INVALID_PARAMETER, 0u);
  std::u16string base = tw::NormalizeSeparators(pathName);
  if (!base.empty() && base.back() != u'/') base += u'/';
  if (prefix) base.append(std::u16string_view(prefix).substr(0, 3));
  // The low 16 bits make four upper-case hex digits, so 0x2A gives "002A.tmp".
  auto nameFor = [&](UINT number) { return base + tw::WideFormat(u"%.4X.tmp", number & 0xFFFFu); };
  auto store = [&](const std::u16string& name) {
    if (name.size() >= MAX_PATH) return false;
    std::memcpy(tempFileName, name.data(), (name.size() + 1) * sizeof(WCHAR));
    return true;
  };
  if (unique != 0) {
    if (!store(nameFor(unique))) return Fail(ERROR_BUFFER_OVERFLOW, 0u);
    return unique & 0xFFFFu;
  }
  // Starting from the clock spreads callers over the range, so that they seldom have to step over
  // each other's files.
  const UINT start = static_cast<UINT>(tw::ClockMonotonicNanos() / 1000) & 0xFFFFu;
  for (UINT i = 0; i < 0xFFFFu; ++i) {
    // Over the whole loop each number comes up once, wrapping at the top: a start of 0xFFFE tries
    // 0xFFFF first and then 1.
    const UINT number = (start + i) % 0xFFFFu + 1;  // 1 to 0xFFFF: 0 means failure
    const std::u16string name = nameFor(number);
    if (name.size() >= MAX_PATH) return Fail(ERROR_BUFFER_OVERFLOW, 0u);
    // CREATE_NEW tests and claims the name in one step, so two processes cannot both get it.
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      // Cannot fail here, since the length was checked before the file was created.
      store(name);
      SetLastError(ERROR_SUCCESS);
      return number;
    }
    const DWORD error = GetLastError();
    // Both errors mean that this name is taken, so the next number is tried. Others would repeat
    // for each name, so they end the search at once.
    if (error == ERROR_FILE_EXISTS || error == ERROR_SHARING_VIOLATION) continue;
    return Fail(error == ERROR_PATH_NOT_FOUND ? ERROR_DIRECTORY : error, 0u);
  }
  return Fail(ERROR_FILE_EXISTS, 0u);
}

HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData) {
  if (!fileName || !findData) return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  if (!*fileName) return Fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
  const std::u16string pattern = tw::NormalizeSeparators(fileName);
  const std::size_t slash = pattern.rfind(u'/');
  const std::u16string namePattern = slash == std::u16string::npos ? pattern : pattern.substr(slash + 1);
  // A pattern ending in a separator names nothing to match.
  if (namePattern.empty()) return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  const std::u16string folderPart = slash == std::u16string::npos ? u"." : (slash == 0 ? u"/" : pattern.substr(0, slash));
  auto find = std::make_shared<FindObject>();
  find->folder = tw::NativePath(folderPart);

  DIR* dir = ::opendir(find->folder.c_str());
  if (!dir) return Fail(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
  const bool root = find->folder == "/";
  std::vector<std::pair<std::u16string, std::string>> matches;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (root && (name == "." || name == "..")) continue;  // a root lists neither, as a drive's root does not
    const std::u16string wide = tw::Utf8ToUtf16(name);
    // Such a name would not fit into cFileName with its terminator; FillFindData relies on this
    // limit when it copies.
    if (wide.size() >= MAX_PATH) continue;
    if (tw::WildcardMatch(wide, namePattern)) matches.emplace_back(wide, name);
  }
  ::closedir(dir);
  auto rank = [](const std::u16string& name) { return name == u"." ? 0 : (name == u".." ? 1 : 2); };
  // "." and ".." come first, the rest follow in upper-case order. Names that differ only in case
  // fall back to their plain order, so "A.TXT" precedes "a.txt" and the listing does not depend on
  // the order readdir returned.
  std::sort(matches.begin(), matches.end(), [&](const auto& a, const auto& b) {
    if (rank(a.first) != rank(b.first)) return rank(a.first) < rank(b.first);
    const int order = tw::WideCompare(tw::WideUpper(a.first).c_str(), tw::WideUpper(b.first).c_str());
    return order != 0 ? order < 0 : a.first < b.first;
  });
  // The original bytes are kept rather than the converted text, so the later lstat asks for
  // exactly the name the folder holds.
  for (auto& match : matches) find->names.push_back(std::move(match.second));
  // Also covers the case where names matched but all were gone before they could be examined.
  if (!NextFound(*find, findData)) return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  return tw::InsertHandle(std::move(find));
}

HANDLE FindFirstFileExW(LPCWSTR fileName, FINDEX_INFO_LEVELS infoLevel, LPVOID findData, FINDEX_SEARCH_OPS searchOp,
                        LPVOID searchFilter, DWORD additionalFlags) {
  // Only the form equal to FindFirstFileW is accepted. Other levels, filters or flags are refused
  // and not silently ignored.
  if (infoLevel != FindExInfoStandard || searchOp != FindExSearchNameMatch || searchFilter || additionalFlags)
    return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  return FindFirstFileW(fileName, static_cast<LPWIN32_FIND_DATAW>(findData));
}

BOOL FindNextFileW(HANDLE handle, LPWIN32_FIND_DATAW findData) {
  auto find = tw::LookupHandleAs<FindObject>(handle);
  if (!find) return Fail(ERROR_INVALID_HANDLE, FALSE);
  if (!findData) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  // The handle stays valid after the last entry and still has to be closed with FindClose.
  if (!NextFound(*find, findData)) return Fail(ERROR_NO_MORE_FILES, FALSE);
  return TRUE;
}

BOOL FindClose(HANDLE handle) {
  // The type check keeps a file handle passed by mistake from being closed here.
  if (!tw::LookupHandleAs<FindObject>(handle)) return Fail(ERROR_INVALID_HANDLE, FALSE);
  return CloseHandle(handle);
}
