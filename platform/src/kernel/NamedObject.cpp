#include "kernel/NamedObject.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <openssl/sha.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <unordered_map>
#include <vector>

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

// The folder's guard: an exclusive flock across processes, and this process's mutex, since
// the threads of one process share the one descriptor and its flock. The descriptor is kept
// open between uses; a platform reset (a new runtime folder) closes it.
struct GuardState {
  std::mutex lock;
  std::string folder;
  int fd = -1;
};

GuardState& Guard() {
  static GuardState* state = new GuardState;
  return *state;
}

class GuardLock {
 public:
  explicit GuardLock(const std::string& folder) : hold_(Guard().lock) {
    GuardState& g = Guard();
    if (g.fd < 0 || g.folder != folder) {
      if (g.fd >= 0) ::close(g.fd);
      g.fd = ::open((folder + "/.guard").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
      g.folder = g.fd >= 0 ? folder : std::string();
    }
    fd_ = g.fd;
    if (fd_ >= 0)
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~GuardLock() {
    if (fd_ >= 0) ::flock(fd_, LOCK_UN);
  }
  GuardLock(const GuardLock&) = delete;
  GuardLock& operator=(const GuardLock&) = delete;
  bool ok() const { return fd_ >= 0; }

 private:
  std::lock_guard<std::mutex> hold_;
  int fd_ = -1;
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
  if (g.fd >= 0) ::close(g.fd);
  g.fd = -1;
  g.folder.clear();
}

void RegisterResetOnce() {
  static std::once_flag once;
  std::call_once(once, [] { RegisterPlatformResetHandler(&ResetNamedObjects); });
}

// --- spare section files ---

// The spares of one objects folder: at most this many files and bytes of them, so that a
// burst of large messages leaves little memory behind.
constexpr std::size_t kSpareFiles = 8;
constexpr std::uint64_t kSpareBytes = std::uint64_t{64} << 20;

struct Spare {
  std::string path;
  std::uint64_t capacity;  // data bytes after the state page
};

// Spare files are named by their capacity (hex) and inode, which keeps the names unique.
std::vector<Spare> ListSpares(const std::string& spareFolder) {
  std::vector<Spare> spares;
  DIR* dir = ::opendir(spareFolder.c_str());
  if (!dir) return spares;
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    char* end = nullptr;
    const unsigned long long capacity = std::strtoull(entry->d_name, &end, 16);
    if (end && *end == '-') spares.push_back({spareFolder + "/" + entry->d_name, capacity});
  }
  ::closedir(dir);
  return spares;
}

std::string SpareFolder(const std::string& folder) { return folder + "/spare"; }

// Under the guard: moves the file of a section whose last holder is closing it among the
// spares; false when there is no room (the caller removes it).
bool KeepAsSpare(const std::string& folder, const std::string& path, std::uint64_t capacity, ino_t inode) {
  const std::string spareFolder = SpareFolder(folder);
  if (capacity > kSpareBytes) return false;
  std::uint64_t bytes = capacity;
  const std::vector<Spare> spares = ListSpares(spareFolder);
  for (const Spare& spare : spares) bytes += spare.capacity;
  if (spares.size() >= kSpareFiles || bytes > kSpareBytes) return false;
  char name[64];
  std::snprintf(name, sizeof name, "%016llx-%llu", static_cast<unsigned long long>(capacity),
                static_cast<unsigned long long>(inode));
  return ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, (spareFolder + "/" + name).c_str(), RENAME_NOREPLACE) == 0;
}

// Under the guard: the smallest spare that holds `capacity` data bytes, renamed to `path` and
// opened; -1 when none fits.
int TakeSpare(const std::string& folder, const std::string& path, std::uint64_t capacity) {
  const std::string spareFolder = SpareFolder(folder);
  const Spare* best = nullptr;
  const std::vector<Spare> spares = ListSpares(spareFolder);
  for (const Spare& spare : spares)
    if (spare.capacity >= capacity && (!best || spare.capacity < best->capacity)) best = &spare;
  if (!best) return -1;
  const int fd = ::open(best->path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return -1;
  if (::renameat2(AT_FDCWD, best->path.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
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
                                           DWORD* error, bool* existed) {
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
    *error = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  const std::uint64_t capacity = RoundUpToPages(dataSize);
  const bool reused = kind == NamedKind::kMapping && (fd = TakeSpare(folder, path, capacity)) >= 0;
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
    // A spare still holds the last message it carried: a new section reads as zeros.
    if (mapped && !zeroed) {
      if (void* data = MapSharedAt(fd, st.st_dev, st.st_ino, page, capacity, PROT_READ | PROT_WRITE)) {
        std::memset(data, 0, capacity);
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
                      KeepAsSpare(folder, path_, static_cast<std::uint64_t>(st.st_size) - PageSize(), st.st_ino);
    if (!kept) ::unlink(path_.c_str());
  }
  CloseLocked(fd_);
}

void* NamedFile::state() const { return static_cast<char*>(page_) + kNamedStateOffset; }

std::u16string NameFromAnsi(const char* name) { return name ? AnsiToWide(name) : std::u16string(); }

std::optional<std::uint64_t> ProcessStartTime(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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

void PublishChange(std::uint32_t* counter) {
  __atomic_add_fetch(counter, 1, __ATOMIC_SEQ_CST);
  // Not the private form: the sleepers may be in other processes that map the same file.
  ::syscall(SYS_futex, counter, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace tw::kernel
