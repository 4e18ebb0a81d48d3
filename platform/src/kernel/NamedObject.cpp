#include "kernel/NamedObject.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <openssl/sha.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "kernel/FileInternal.h"
#include "platform/codepage.h"
#include "platform/root.h"
#include "platform/utf16.h"

namespace tw::kernel {
namespace {

constexpr std::uint32_t kMagic = 0x4F6E7754;  // "TwnO"
constexpr std::size_t kMaxNameLength = 260;   // MAX_PATH

struct NamedHeader {
  std::uint32_t magic;
  std::uint32_t kind;
  std::uint64_t dataSize;
};
static_assert(sizeof(NamedHeader) <= kNamedStateOffset);

std::u16string_view StripNamespace(std::u16string_view name) {
  for (std::u16string_view prefix : {std::u16string_view(u"Global\\"), std::u16string_view(u"Local\\")})
    if (name.substr(0, prefix.size()) == prefix) return name.substr(prefix.size());
  return name;
}

// Hex of the UTF-8 bytes keeps any name safe as a file name; long names go by their hash so
// that the file name stays within the file system's limit.
std::string FileNameFor(std::u16string_view name) {
  const std::string utf8 = Utf16ToUtf8(StripNamespace(name));
  static const char* digits = "0123456789abcdef";
  std::string out;
  if (utf8.size() <= 100) {
    out = "n-";
    for (unsigned char c : utf8) {
      out += digits[c >> 4];
      out += digits[c & 15];
    }
    return out;
  }
  unsigned char hash[SHA256_DIGEST_LENGTH];
  ::SHA256(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size(), hash);
  out = "h-";
  for (unsigned char c : hash) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::uint64_t RoundUpToPages(std::uint64_t size) {
  const std::uint64_t page = NamedFile::PageSize();
  return (size + page - 1) / page * page;
}

// The spares of one objects folder: at most this many files and bytes of them, so that a
// burst of large messages leaves little memory behind.
constexpr std::size_t kSpareFiles = 8;
constexpr std::uint64_t kSpareBytes = std::uint64_t{64} << 20;
constexpr std::uint32_t kGuardMagic = 0x4777546E;  // "TwnG"

// The first page of the folder's guard file, mapped by every process that uses the folder: a
// robust process-shared mutex that serialises opening and closing across processes and
// threads without a system call when nobody else holds it (a holder that dies leaves it to
// the next), and the table of spare section files, slot i being the file "spare/<i>".
struct GuardPage {
  std::uint32_t magic;
  pthread_mutex_t lock;
  std::uint64_t spareCapacity[kSpareFiles];  // data bytes of each spare; 0: the slot is free
};

// This process's mapping of the guard of the folder in use; a platform reset (a new runtime
// folder) ends it. `lock` also keeps the process's own threads apart while they switch it.
// While it is open the process holds a shared flock on the guard file: every live process of
// the root does, so one that gets the exclusive lock knows it is alone.
struct GuardState {
  std::mutex lock;
  std::string folder;
  int fd = -1;
  GuardPage* page = nullptr;
  pid_t opener = 0;  // a child forked without exec shares the lock, and must not let it go
};

GuardState& Guard() {
  static GuardState* state = new GuardState;
  return *state;
}

void CloseGuardLocked(GuardState& g) {
  if (g.page) ::munmap(g.page, NamedFile::PageSize());
  if (g.fd >= 0) ::close(g.fd);
  g.page = nullptr;
  g.fd = -1;
  g.folder.clear();
}

// What a trim of the objects folder removes: the files of objects that nobody holds (their last
// holders died without closing them); with them every spare (none is held), when no other
// process uses the folder; and at the end of the last process, also what it still holds itself.
// Always under the guard's lock; the latter two only under its exclusive flock.
enum class Trim { kUnheld, kUnheldAndSpares, kEverything };
void TrimObjectFolder(GuardPage* guard, const std::string& folder, Trim trim);

// Maps the folder's guard, making it when it is new. A process that finds itself alone in the
// folder takes over what the processes before it left (their spares, the files of objects that
// died with them) and trims it; one that is not still removes the objects that died.
GuardPage* OpenGuardLocked(GuardState& g, const std::string& folder) {
  CloseGuardLocked(g);
  const std::size_t page = NamedFile::PageSize();
  const int fd = ::open((folder + "/.guard").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  const bool alone = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (!alone) {
    // The others hold it shared; one that is taking over holds it alone for a moment.
    while (::flock(fd, LOCK_SH) != 0 && errno == EINTR) {
    }
  }
  struct stat st {};
  void* mapped = MAP_FAILED;
  if (::fstat(fd, &st) == 0 && (static_cast<std::size_t>(st.st_size) >= page || ::ftruncate(fd, page) == 0))
    mapped = ::mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mapped == MAP_FAILED) {
    ::close(fd);
    return nullptr;
  }
  auto* guard = static_cast<GuardPage*>(mapped);
  if (__atomic_load_n(&guard->magic, __ATOMIC_ACQUIRE) != kGuardMagic) {
    InitRobustMutex(&guard->lock, true);
    for (std::uint64_t& capacity : guard->spareCapacity) capacity = 0;
    __atomic_store_n(&guard->magic, kGuardMagic, __ATOMIC_RELEASE);
  }
  {
    RobustLock lock(&guard->lock);
    TrimObjectFolder(guard, folder, alone ? Trim::kUnheldAndSpares : Trim::kUnheld);
  }
  if (alone) {
    while (::flock(fd, LOCK_SH) != 0 && errno == EINTR) {
    }
  }
  g.fd = fd;
  g.page = guard;
  g.folder = folder;
  g.opener = ::getpid();
  return guard;
}

// Ends this process's use of the folder (its end, or a platform reset). The last process of
// the root leaves no spare behind, nor, at its end, the files of its own objects.
void RetireGuardLocked(GuardState& g, bool processEnds) {
  if (g.page && g.opener == ::getpid() && ::flock(g.fd, LOCK_EX | LOCK_NB) == 0) {
    RobustLock lock(&g.page->lock);
    TrimObjectFolder(g.page, g.folder, processEnds ? Trim::kEverything : Trim::kUnheldAndSpares);
  }
  CloseGuardLocked(g);
}

void RetireGuardAtExit() {
  GuardState& g = Guard();
  // A thread that holds the lock at exit keeps it: the next start trims instead.
  std::unique_lock<std::mutex> hold(g.lock, std::try_to_lock);
  if (hold.owns_lock()) RetireGuardLocked(g, true);
}

class GuardLock {
 public:
  explicit GuardLock(const std::string& folder) : hold_(Guard().lock) {
    GuardState& g = Guard();
    page_ = g.page && g.folder == folder ? g.page : OpenGuardLocked(g, folder);
    if (page_) lock_.emplace(&page_->lock);
  }
  GuardLock(const GuardLock&) = delete;
  GuardLock& operator=(const GuardLock&) = delete;
  bool ok() const { return page_ != nullptr; }
  GuardPage* page() const { return page_; }

 private:
  std::lock_guard<std::mutex> hold_;
  GuardPage* page_ = nullptr;
  std::optional<RobustLock> lock_;
};

// Empty when the runtime folder is refused (the reason has gone to standard error). Its
// "spare" folder is made with it.
std::string ObjectFolder() {
  try {
    const std::string spare = PlatformRuntimeFolder("objects/spare");
    return spare.substr(0, spare.rfind('/'));
  } catch (const std::exception&) {
    return {};
  }
}

// Why a name's file could not be opened: the object does not exist (yet), or the folder of
// objects is gone or unusable, which waiting for the object's creator does not mend.
DWORD OpenFailure(int openError, const std::string& folder) {
  struct stat st {};
  if (openError == ENOENT && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return ERROR_FILE_NOT_FOUND;
  return openError == ENOENT || openError == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED;
}

// --- mappings kept for reuse ---

// Enough for the few files that a channel's sections cycle through, with their state pages,
// and little memory beyond.
constexpr std::size_t kKeptMappings = 16;
constexpr std::size_t kKeptMappingBytes = std::size_t{64} << 20;

struct SharedMapping {
  dev_t device;
  ino_t inode;
  std::uint64_t offset;
  std::size_t length;
  int prot;
  void* address;
};

// Mappings in use by address, and unused ones oldest first. A kept mapping holds its file's
// inode alive, so no other file can come to carry its device and inode numbers.
struct MappingCache {
  std::mutex lock;
  std::unordered_map<void*, SharedMapping> busy;
  std::deque<SharedMapping> idle;
  std::size_t idleBytes = 0;
};

MappingCache& Mappings() {
  static MappingCache* cache = new MappingCache;
  return *cache;
}

void DropKeptMappings() {
  std::deque<SharedMapping> dropped;
  {
    MappingCache& c = Mappings();
    std::lock_guard<std::mutex> guard(c.lock);
    dropped.swap(c.idle);
    c.idleBytes = 0;
  }
  for (const SharedMapping& m : dropped) ::munmap(m.address, m.length);
}

void ResetNamedObjects() {
  DropKeptMappings();
  GuardState& g = Guard();
  std::lock_guard<std::mutex> guard(g.lock);
  RetireGuardLocked(g, false);
}

void RegisterResetOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterPlatformResetHandler(&ResetNamedObjects);
    std::atexit(&RetireGuardAtExit);
  });
}

// --- spare section files ---

std::string SparePath(const std::string& folder, std::size_t slot) {
  return folder + "/spare/" + std::to_string(slot);
}

// Under the guard: moves the file of a section whose last holder is closing it among the
// spares; false when there is no room (the caller removes it).
bool KeepAsSpare(GuardPage* guard, const std::string& folder, const std::string& path, std::uint64_t capacity) {
  if (capacity == 0 || capacity > kSpareBytes) return false;
  std::uint64_t bytes = capacity;
  std::size_t free = kSpareFiles;
  for (std::size_t i = 0; i < kSpareFiles; ++i) {
    bytes += guard->spareCapacity[i];
    if (guard->spareCapacity[i] == 0 && free == kSpareFiles) free = i;
  }
  if (free == kSpareFiles || bytes > kSpareBytes) return false;
  const std::string spare = SparePath(folder, free);
  bool moved = ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, spare.c_str(), RENAME_NOREPLACE) == 0;
  if (!moved && errno == EEXIST) {
    // Left by a holder of the guard that died before it noted the spare.
    ::unlink(spare.c_str());
    moved = ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, spare.c_str(), RENAME_NOREPLACE) == 0;
  }
  if (moved) guard->spareCapacity[free] = capacity;
  return moved;
}

// Under the guard: the smallest spare that holds `capacity` data bytes, renamed to `path` and
// opened; -1 when none fits.
int TakeSpare(GuardPage* guard, const std::string& folder, const std::string& path, std::uint64_t capacity) {
  for (;;) {
    std::size_t best = kSpareFiles;
    for (std::size_t i = 0; i < kSpareFiles; ++i) {
      const std::uint64_t spare = guard->spareCapacity[i];
      if (spare >= capacity && spare > 0 && (best == kSpareFiles || spare < guard->spareCapacity[best])) best = i;
    }
    if (best == kSpareFiles) return -1;
    guard->spareCapacity[best] = 0;
    // A spare that is not there (its taker died before it noted so) is only forgotten.
    if (::renameat2(AT_FDCWD, SparePath(folder, best).c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0)
      continue;
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) return fd;
    ::unlink(path.c_str());
    return -1;
  }
}

void TrimObjectFolder(GuardPage* guard, const std::string& folder, Trim trim) {
  const bool everything = trim == Trim::kEverything;
  if (trim != Trim::kUnheld)
    for (std::size_t i = 0; i < kSpareFiles; ++i) guard->spareCapacity[i] = 0;
  for (const char* below : {"/spare", ""}) {
    if (*below && trim == Trim::kUnheld) continue;
    const std::string path = folder + below;
    DIR* dir = ::opendir(path.c_str());
    if (!dir) continue;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == ".." || name == ".guard" || name == "spare") continue;
      const std::string file = path + "/" + name;
      bool unused = everything || *below;
      if (!unused) {
        // An object some process still holds keeps its file; its holders' flocks say so.
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        unused = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (fd >= 0) ::close(fd);
      }
      if (unused) ::unlink(file.c_str());
    }
    ::closedir(dir);
  }
}

// Closes a named object's descriptor with its flock. The lock belongs to the open file, which a
// kept mapping of it holds on to after the descriptor is closed: only an explicit unlock lets
// the next opener see that nobody holds the object any more.
void CloseLocked(int fd) {
  ::flock(fd, LOCK_UN);
  ::close(fd);
}

// A shared mapping of the file, reusing a kept one of the same file, place and protection.
void* MapSharedAt(int fd, dev_t device, ino_t inode, std::uint64_t offset, std::size_t length, int prot) {
  MappingCache& c = Mappings();
  {
    std::lock_guard<std::mutex> guard(c.lock);
    for (auto it = c.idle.rbegin(); it != c.idle.rend(); ++it) {
      if (it->device != device || it->inode != inode || it->offset != offset || it->prot != prot ||
          it->length < length)
        continue;
      const SharedMapping kept = *it;
      c.idle.erase(std::next(it).base());
      c.idleBytes -= kept.length;
      c.busy.emplace(kept.address, kept);
      return kept.address;
    }
  }
  void* address = ::mmap(nullptr, length, prot, MAP_SHARED, fd, static_cast<off_t>(offset));
  if (address == MAP_FAILED) return nullptr;
  std::lock_guard<std::mutex> guard(c.lock);
  c.busy.emplace(address, SharedMapping{device, inode, offset, length, prot, address});
  return address;
}

}  // namespace

std::size_t NamedFile::PageSize() {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

void* NamedFile::MapShared(std::uint64_t offset, std::size_t length, int prot) const {
  return MapSharedAt(fd_, device_, inode_, offset, length, prot);
}

void UnmapSharedFile(void* address) {
  std::vector<SharedMapping> ended;  // unmapped outside the lock: a TLB flush is slow
  {
    MappingCache& c = Mappings();
    std::lock_guard<std::mutex> guard(c.lock);
    auto it = c.busy.find(address);
    if (it == c.busy.end()) return;
    const SharedMapping mapping = it->second;
    c.busy.erase(it);
    if (mapping.length > kKeptMappingBytes) {
      ended.push_back(mapping);
    } else {
      c.idle.push_back(mapping);
      c.idleBytes += mapping.length;
    }
    while (c.idle.size() > kKeptMappings || c.idleBytes > kKeptMappingBytes) {
      ended.push_back(c.idle.front());
      c.idleBytes -= c.idle.front().length;
      c.idle.pop_front();
    }
  }
  for (const SharedMapping& m : ended) ::munmap(m.address, m.length);
}

std::unique_ptr<NamedFile> NamedFile::Open(std::u16string_view name, NamedKind kind, bool create,
                                           std::uint64_t dataSize, const std::function<void(void*)>& init,
                                           DWORD* error, bool* existed, std::uint64_t overwritten) {
  *existed = false;
  if (name.size() > kMaxNameLength) {
    *error = ERROR_FILENAME_EXCED_RANGE;
    return nullptr;
  }
  RegisterResetOnce();
  const std::string folder = ObjectFolder();
  if (folder.empty()) {
    *error = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  const std::string path = folder + "/" + FileNameFor(name);
  GuardLock guard(folder);
  if (!guard.ok()) {
    *error = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  const std::size_t page = PageSize();

  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  const int openError = fd < 0 ? errno : 0;
  if (fd >= 0) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // Nobody holds it any more: its last holder died without closing.
      ::unlink(path.c_str());
      CloseLocked(fd);
      fd = -1;
    } else if (::flock(fd, LOCK_SH) != 0) {
      CloseLocked(fd);
      *error = ERROR_ACCESS_DENIED;
      return nullptr;
    }
  }
  struct stat st {};
  if (fd >= 0) {
    void* mapped = nullptr;
    if (::fstat(fd, &st) == 0 && static_cast<std::size_t>(st.st_size) >= page)
      mapped = MapSharedAt(fd, st.st_dev, st.st_ino, 0, page, PROT_READ | PROT_WRITE);
    const auto* header = static_cast<const NamedHeader*>(mapped);
    if (!header || header->magic != kMagic || header->kind != static_cast<std::uint32_t>(kind) ||
        header->dataSize > static_cast<std::uint64_t>(st.st_size) - page) {
      if (mapped) UnmapSharedFile(mapped);
      CloseLocked(fd);
      *error = ERROR_INVALID_HANDLE;  // the name belongs to an object of another kind
      return nullptr;
    }
    *existed = true;
    return std::unique_ptr<NamedFile>(
        new NamedFile(fd, path, mapped, header->dataSize, kind, st.st_dev, st.st_ino));
  }
  if (!create) {
    *error = openError ? OpenFailure(openError, folder) : ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  const std::uint64_t capacity = RoundUpToPages(dataSize);
  const bool reused = kind == NamedKind::kMapping && (fd = TakeSpare(guard.page(), folder, path, capacity)) >= 0;
  if (!reused) {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      *error = ERROR_ACCESS_DENIED;
      return nullptr;
    }
    ::fchmod(fd, 0600);
  }
  void* mapped = nullptr;
  bool zeroed = !reused || capacity == 0;
  if (::flock(fd, LOCK_SH) == 0 && (reused || ::ftruncate(fd, static_cast<off_t>(page + capacity)) == 0) &&
      ::fstat(fd, &st) == 0) {
    mapped = MapSharedAt(fd, st.st_dev, st.st_ino, 0, page, PROT_READ | PROT_WRITE);
    // A spare still holds the last message it carried: a new section reads as zeros, but for
    // what its creator writes over at once.
    if (mapped && !zeroed) {
      if (void* data = MapSharedAt(fd, st.st_dev, st.st_ino, page, capacity, PROT_READ | PROT_WRITE)) {
        const std::uint64_t kept = std::min(overwritten, capacity);
        std::memset(static_cast<char*>(data) + kept, 0, capacity - kept);
        UnmapSharedFile(data);
        zeroed = true;
      }
    }
  }
  if (!mapped || !zeroed) {
    *error = errno == ENOSPC || errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_ACCESS_DENIED;
    if (mapped) UnmapSharedFile(mapped);
    ::unlink(path.c_str());
    CloseLocked(fd);
    return nullptr;
  }
  auto* header = static_cast<NamedHeader*>(mapped);
  header->magic = 0;
  header->kind = static_cast<std::uint32_t>(kind);
  header->dataSize = dataSize;
  std::memset(static_cast<char*>(mapped) + kNamedStateOffset, 0, page - kNamedStateOffset);
  if (init) init(static_cast<char*>(mapped) + kNamedStateOffset);
  __atomic_store_n(&header->magic, kMagic, __ATOMIC_RELEASE);
  return std::unique_ptr<NamedFile>(new NamedFile(fd, path, mapped, dataSize, kind, st.st_dev, st.st_ino));
}

NamedFile::~NamedFile() {
  const std::string folder = path_.substr(0, path_.rfind('/'));
  GuardLock guard(folder);
  if (page_) UnmapSharedFile(page_);
  // The exclusive lock is granted only when no other open of the file remains.
  if (guard.ok() && ::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    struct stat st {};
    const bool kept = kind_ == NamedKind::kMapping && ::fstat(fd_, &st) == 0 &&
                      static_cast<std::size_t>(st.st_size) >= PageSize() &&
                      KeepAsSpare(guard.page(), folder, path_, static_cast<std::uint64_t>(st.st_size) - PageSize());
    if (!kept) ::unlink(path_.c_str());
  }
  CloseLocked(fd_);
}

void* NamedFile::state() const { return static_cast<char*>(page_) + kNamedStateOffset; }

std::u16string NameFromAnsi(const char* name) { return name ? AnsiToWide(name) : std::u16string(); }

std::optional<std::uint64_t> ProcessStartTime(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  const std::string text = kernel::ReadProcessFile(path);
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  // Fields after the command name start at 3 (state); the start time is field 22.
  for (int i = 3; i <= 22; ++i)
    if (!(fields >> field)) return std::nullopt;
  return std::stoull(field);
}

bool ThreadAlive(pid_t pid, pid_t tid, std::uint64_t processStart) {
  if (pid != ::getpid()) {
    auto start = ProcessStartTime(pid);
    if (!start || *start != processStart) return false;
  }
  char path[96];
  std::snprintf(path, sizeof path, "/proc/%d/task/%d", static_cast<int>(pid), static_cast<int>(tid));
  return ::access(path, F_OK) == 0;
}

void InitRobustMutex(pthread_mutex_t* mutex, bool shared) {
  pthread_mutexattr_t attr;
  ::pthread_mutexattr_init(&attr);
  ::pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  if (shared) ::pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  ::pthread_mutex_init(mutex, &attr);
  ::pthread_mutexattr_destroy(&attr);
}

RobustLock::RobustLock(pthread_mutex_t* mutex) : mutex_(mutex) {
  // A holder that died inside the lock left at worst a half-taken mutex, whose owner record
  // then names a dead thread and reads as abandoned.
  if (::pthread_mutex_lock(mutex_) == EOWNERDEAD) ::pthread_mutex_consistent(mutex_);
}

void PublishChange(ChangeWords* words) {
  __atomic_add_fetch(&words->changes, 1, __ATOMIC_SEQ_CST);
  // A sleeper counts itself before it reads the counter, so either it sees this bump or this
  // sees it.
  if (__atomic_load_n(&words->sleepers, __ATOMIC_SEQ_CST) == 0) return;
  // Not the private form: the sleepers may be in other processes that map the same file.
  ::syscall(SYS_futex, &words->changes, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace tw::kernel
