#include "platform/kernel/atom.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/root.h"
#include "platform/utf16.h"

namespace {

constexpr ATOM kFirstAtom = 0xC000;
constexpr ATOM kLastAtom = 0xFFFF;
constexpr std::size_t kMaxNameLength = 255;

struct AtomEntry {
  ATOM atom;
  std::uint32_t count;
  std::u16string name;
};

// Record layout in the file: atom (2 bytes), count (4), name length (2), name (2 per unit).
constexpr std::size_t kRecordHeader = 8;

// The table file held open under an exclusive lock for one operation: other processes wait for
// the lock, so each read-change-write is whole. A process that dies holding it loses the lock
// with its descriptor.
class LockedTable {
 public:
  LockedTable() {
    try {
      const std::string path = tw::PlatformRuntimeFolder("") + "/global-atoms";
      fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } catch (...) {
      fd_ = -1;
    }
    if (fd_ < 0) return;
    struct stat st {};
    // Owner-only whatever the umask left, and never a file another user planted.
    if (::flock(fd_, LOCK_EX) != 0 || ::fstat(fd_, &st) != 0 || st.st_uid != ::geteuid() || !S_ISREG(st.st_mode) ||
        ((st.st_mode & 0077) && ::fchmod(fd_, 0600) != 0)) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    Read(static_cast<std::size_t>(st.st_size));
  }
  ~LockedTable() {
    if (fd_ >= 0) ::close(fd_);  // drops the lock
  }
  LockedTable(const LockedTable&) = delete;
  LockedTable& operator=(const LockedTable&) = delete;

  bool ok() const { return fd_ >= 0; }
  std::vector<AtomEntry>& entries() { return entries_; }

  AtomEntry* FindName(std::u16string_view name) {
    for (AtomEntry& entry : entries_)
      if (tw::WideCompareNoCase(entry.name, name) == 0) return &entry;
    return nullptr;
  }
  AtomEntry* FindAtom(ATOM atom) {
    for (AtomEntry& entry : entries_)
      if (entry.atom == atom) return &entry;
    return nullptr;
  }

  bool Write() {
    std::string bytes;
    for (const AtomEntry& entry : entries_) {
      char header[kRecordHeader];
      const auto length = static_cast<std::uint16_t>(entry.name.size());
      std::memcpy(header, &entry.atom, 2);
      std::memcpy(header + 2, &entry.count, 4);
      std::memcpy(header + 6, &length, 2);
      bytes.append(header, kRecordHeader);
      bytes.append(reinterpret_cast<const char*>(entry.name.data()), entry.name.size() * sizeof(char16_t));
    }
    if (::ftruncate(fd_, 0) != 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  // A record cut short (a writer that died in its write) ends the table there.
  void Read(std::size_t size) {
    std::string bytes(size, '\0');
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::pread(fd_, bytes.data() + done, size - done, static_cast<off_t>(done));
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    std::size_t at = 0;
    while (at + kRecordHeader <= bytes.size()) {
      AtomEntry entry{};
      std::uint16_t length = 0;
      std::memcpy(&entry.atom, bytes.data() + at, 2);
      std::memcpy(&entry.count, bytes.data() + at + 2, 4);
      std::memcpy(&length, bytes.data() + at + 6, 2);
      at += kRecordHeader;
      if (entry.atom < kFirstAtom || length == 0 || length > kMaxNameLength ||
          at + length * sizeof(char16_t) > bytes.size())
        break;
      entry.name.resize(length);
      std::memcpy(entry.name.data(), bytes.data() + at, length * sizeof(char16_t));
      at += length * sizeof(char16_t);
      entries_.push_back(std::move(entry));
    }
  }

  int fd_ = -1;
  std::vector<AtomEntry> entries_;
};

// An integer atom (MAKEINTATOM) is its own value and never enters the table.
bool IsIntegerAtom(LPCWSTR name) { return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0; }

// The name when it may be an atom's; empty with ERROR_INVALID_PARAMETER otherwise.
std::u16string CheckedName(LPCWSTR name) {
  const std::u16string text = name ? std::u16string(name) : std::u16string();
  if (text.empty() || text.size() > kMaxNameLength) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return {};
  }
  return text;
}

ATOM IntegerAtom(LPCWSTR name) {
  const auto value = static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name));
  if (value == 0 || value >= kFirstAtom) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return value;
}

}  // namespace

ATOM GlobalAddAtomW(LPCWSTR name) {
  if (IsIntegerAtom(name) && name) return IntegerAtom(name);
  const std::u16string text = CheckedName(name);
  if (text.empty()) return 0;
  LockedTable table;
  if (!table.ok()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  if (AtomEntry* known = table.FindName(text)) {
    if (known->count < UINT32_MAX) ++known->count;
    return table.Write() ? known->atom : ATOM(0);
  }
  // The lowest free atom, so that atoms of deleted names are used again as on Windows.
  ATOM atom = 0;
  for (std::uint32_t candidate = kFirstAtom; candidate <= kLastAtom && !atom; ++candidate)
    if (!table.FindAtom(static_cast<ATOM>(candidate))) atom = static_cast<ATOM>(candidate);
  if (!atom) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  table.entries().push_back({atom, 1, text});
  if (!table.Write()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  return atom;
}

ATOM GlobalFindAtomW(LPCWSTR name) {
  if (IsIntegerAtom(name) && name) return IntegerAtom(name);
  const std::u16string text = CheckedName(name);
  if (text.empty()) return 0;
  LockedTable table;
  if (const AtomEntry* known = table.ok() ? table.FindName(text) : nullptr) return known->atom;
  SetLastError(ERROR_FILE_NOT_FOUND);
  return 0;
}

UINT GlobalGetAtomNameW(ATOM atom, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  LockedTable table;
  const AtomEntry* known = table.ok() ? table.FindAtom(atom) : nullptr;
  if (!known) {
    buffer[0] = 0;
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const std::size_t copied = std::min(known->name.size(), static_cast<std::size_t>(size) - 1);
  std::memcpy(buffer, known->name.data(), copied * sizeof(char16_t));
  buffer[copied] = 0;
  return static_cast<UINT>(copied);
}

ATOM GlobalDeleteAtom(ATOM atom) {
  if (atom != 0 && atom < kFirstAtom) return 0;  // integer atoms are never in the table
  LockedTable table;
  AtomEntry* known = table.ok() ? table.FindAtom(atom) : nullptr;
  if (!known) {
    SetLastError(ERROR_INVALID_HANDLE);
    return atom;
  }
  if (--known->count == 0) {
    auto& entries = table.entries();
    entries.erase(entries.begin() + (known - entries.data()));
  }
  return table.Write() ? ATOM(0) : atom;
}
