#include "kernel/NamedObject.h"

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
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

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

class GuardLock {
 public:
  explicit GuardLock(const std::string& folder) {
    fd_ = ::open((folder + "/.guard").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ >= 0)
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~GuardLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Empty when the runtime folder is refused (the reason has gone to standard error).
std::string ObjectFolder() {
  try {
    return PlatformRuntimeFolder("objects");
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

std::size_t NamedFile::PageSize() {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

std::unique_ptr<NamedFile> NamedFile::Open(std::u16string_view name, NamedKind kind, bool create,
                                           std::uint64_t dataSize, const std::function<void(void*)>& init,
                                           DWORD* error, bool* existed) {
  *existed = false;
  if (name.size() > kMaxNameLength) {
    *error = ERROR_FILENAME_EXCED_RANGE;
    return nullptr;
  }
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
      ::close(fd);
      fd = -1;
    } else if (::flock(fd, LOCK_SH) != 0) {
      ::close(fd);
      *error = ERROR_ACCESS_DENIED;
      return nullptr;
    }
  }
  if (fd >= 0) {
    struct stat st {};
    void* mapped = MAP_FAILED;
    if (::fstat(fd, &st) == 0 && static_cast<std::size_t>(st.st_size) >= page)
      mapped = ::mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) {
      ::close(fd);
      *error = ERROR_INVALID_HANDLE;
      return nullptr;
    }
    auto* header = static_cast<NamedHeader*>(mapped);
    if (header->magic != kMagic || header->kind != static_cast<std::uint32_t>(kind) ||
        header->dataSize > static_cast<std::uint64_t>(st.st_size) - page) {
      ::munmap(mapped, page);
      ::close(fd);
      *error = ERROR_INVALID_HANDLE;  // the name belongs to an object of another kind
      return nullptr;
    }
    *existed = true;
    return std::unique_ptr<NamedFile>(new NamedFile(fd, path, mapped, header->dataSize));
  }
  if (!create) {
    *error = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    *error = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  ::fchmod(fd, 0600);
  void* mapped = MAP_FAILED;
  if (::flock(fd, LOCK_SH) == 0 && ::ftruncate(fd, static_cast<off_t>(page + RoundUpToPages(dataSize))) == 0)
    mapped = ::mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mapped == MAP_FAILED) {
    *error = errno == ENOSPC || errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_ACCESS_DENIED;
    ::unlink(path.c_str());
    ::close(fd);
    return nullptr;
  }
  auto* header = static_cast<NamedHeader*>(mapped);
  header->kind = static_cast<std::uint32_t>(kind);
  header->dataSize = dataSize;
  if (init) init(static_cast<char*>(mapped) + kNamedStateOffset);
  __atomic_store_n(&header->magic, kMagic, __ATOMIC_RELEASE);
  return std::unique_ptr<NamedFile>(new NamedFile(fd, path, mapped, dataSize));
}

NamedFile::~NamedFile() {
  const std::string folder = path_.substr(0, path_.rfind('/'));
  GuardLock guard(folder);
  ::munmap(page_, PageSize());
  // The exclusive lock is granted only when no other open of the file remains.
  if (guard.ok() && ::flock(fd_, LOCK_EX | LOCK_NB) == 0) ::unlink(path_.c_str());
  ::close(fd_);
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
