// Sections and their views. A named section is a NamedFile whose data pages follow its state
// page; an unnamed one is a memfd. The process keeps a table of its views so that
// UnmapViewOfFile and VirtualQuery know each view's extent, and each view holds its section.
// Shared views of named sections go through NamedFile's kept mappings, so that the sections a
// channel makes for every message do not each pay for a fresh mapping.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "kernel/NamedObject.h"
#include "platform/kernel/mapping.h"

namespace tw::kernel {
namespace {

// Windows requires a view's offset to be a multiple of 64 KiB, whatever the system's page size.
// MapViewOfFile refuses the rest, so callers can't come to rely on finer offsets.
constexpr std::uint64_t kAllocationGranularity = 65536;

// Lives in the named file's state page, so each process that opens the name reads the protection
// from the same place and must agree on this layout.
struct SectionState {
  std::uint32_t protect;
};

class SectionObject final : public KernelObject {
 public:
  SectionObject(std::unique_ptr<NamedFile> file, std::uint32_t protect)
      : file_(std::move(file)), fd_(file_->fd()), base_(NamedFile::PageSize()), size_(file_->dataSize()),
        protect_(protect) {}
  SectionObject(int memfd, std::uint64_t size, std::uint32_t protect)
      : fd_(memfd), base_(0), size_(size), protect_(protect) {}
  ~SectionObject() override {
    // A named section leaves its descriptor to file_, which it came from. An unnamed one has no
    // such owner, so its memfd is closed here.
    if (!file_) ::close(fd_);
  }

  int fd() const { return fd_; }
  const NamedFile* named() const { return file_.get(); }
  std::uint64_t base() const { return base_; }
  std::uint64_t size() const { return size_; }
  std::uint32_t protect() const { return protect_; }

 private:
  // Must stay the first member: the named constructor moves into it and then reads fd_ and size_
  // through it, and members are initialised in the order they are declared.
  std::unique_ptr<NamedFile> file_;
  int fd_;
  std::uint64_t base_;  // where the section's bytes start in the file
  // The size asked for, not rounded to pages; MapViewOfFile checks requests against it.
  std::uint64_t size_;
  std::uint32_t protect_;
};

struct View {
  std::size_t length;  // page-rounded
  DWORD protect;
  std::shared_ptr<SectionObject> section;
  bool kept;  // made by NamedFile::MapShared, ended by UnmapSharedFile
};

struct ViewTable {
  std::mutex lock;
  std::map<std::uintptr_t, View> views;
};

// The table is allocated once and not destroyed, so views can still be unmapped by static
// destructors that run late in the process's exit.
ViewTable& Views() {
  static ViewTable* table = new ViewTable;
  return *table;
}

// With 4096-byte pages, 5000 becomes 8192, while 4096 and 0 stay as they are.
std::uint64_t RoundUp(std::uint64_t size) {
  const std::uint64_t page = NamedFile::PageSize();
  return (size + page - 1) / page * page;
}

}  // namespace
}  // namespace tw::kernel

using namespace tw::kernel;

HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCWSTR name) {
  if (file != INVALID_HANDLE_VALUE) {
    // Sections over files are not made here.
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The low byte holds the page protection; section flags such as SEC_CREATOR_OVERWRITES lie above
  // it and would spoil the comparisons below.
  const std::uint32_t pageProtect = protect & 0xFF;
  if (pageProtect != PAGE_READONLY && pageProtect != PAGE_READWRITE && pageProtect != PAGE_WRITECOPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A high part of 1 and a low part of 0 make 4 GiB. Zero is refused because there is no file here
  // to take a size from.
  const std::uint64_t size = (static_cast<std::uint64_t>(maximumSizeHigh) << 32) | maximumSizeLow;
  if (size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!name || !*name) {
    const int fd = ::memfd_create("tarnwick-section", MFD_CLOEXEC);
    // The memfd is grown to whole pages so that the last page of a view is fully backed, while the
    // section object keeps the exact size.
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(RoundUp(size))) != 0) {
      if (fd >= 0) ::close(fd);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return tw::InsertHandle(std::make_shared<SectionObject>(fd, size, pageProtect));
  }
  DWORD error = ERROR_SUCCESS;
  bool existed = false;
  const bool overwritten = (protect & SEC_CREATOR_OVERWRITES) != 0 && pageProtect == PAGE_READWRITE;
  auto named = NamedFile::Open(
      name, NamedKind::kMapping, true, size,
      [&](void* state) { static_cast<SectionState*>(state)->protect = pageProtect; }, &error, &existed,
      overwritten ? size : 0);
  if (!named) {
    SetLastError(error);
    return nullptr;
  }
  // Taken from the shared state rather than from the argument, so the handle follows what the
  // section records. It has to be read before named is moved away on the next line.
  const std::uint32_t existingProtect = static_cast<SectionState*>(named->state())->protect;
  HANDLE handle = tw::InsertHandle(std::make_shared<SectionObject>(std::move(named), existingProtect));
  // Set after the handle is inserted, because a caller learns from the last error, alongside a
  // valid handle, that the section was already there.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCSTR name) {
  const std::u16string wide = NameFromAnsi(name);
  return CreateFileMappingW(file, attributes, protect, maximumSizeHigh, maximumSizeLow,
                            wide.empty() ? nullptr : wide.c_str());
}

// The access asked for is not checked or stored. The handle gets the section's recorded
// protection, and MapViewOfFile holds write requests against that.
HANDLE OpenFileMappingW(DWORD, BOOL, LPCWSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DWORD error = ERROR_SUCCESS;
  bool existed = false;
  auto named = NamedFile::Open(name, NamedKind::kMapping, false, 0, nullptr, &error, &existed);
  if (!named) {
    SetLastError(error);
    return nullptr;
  }
  const std::uint32_t protect = static_cast<SectionState*>(named->state())->protect;
  SetLastError(ERROR_SUCCESS);
  return tw::InsertHandle(std::make_shared<SectionObject>(std::move(named), protect));
}

HANDLE OpenFileMappingA(DWORD access, BOOL inherit, LPCSTR name) {
  const std::u16string wide = NameFromAnsi(name);
  return OpenFileMappingW(access, inherit, name ? wide.c_str() : nullptr);
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes) {
  auto section = tw::LookupHandleAs<SectionObject>(mapping);
  if (!section) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const std::uint64_t offset = (static_cast<std::uint64_t>(offsetHigh) << 32) | offsetLow;
  if (offset % kAllocationGranularity != 0) {
    SetLastError(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  // The first test keeps the subtraction from wrapping. In a section of 100000 bytes, offset 65536
  // leaves 34464: a larger request fails, and a request of 0 maps those 34464, rounded up to 36864
  // with 4096-byte pages.
  if (offset >= section->size() || (bytes != 0 && bytes > section->size() - offset)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const bool write = (access & FILE_MAP_WRITE) != 0;
  // Write wins when both bits are set. A copy view needs no writable section, since its changes
  // stay in private pages.
  const bool copy = (access & FILE_MAP_COPY) != 0 && !write;
  if (write && section->protect() != PAGE_READWRITE) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const std::size_t length = RoundUp(bytes == 0 ? section->size() - offset : bytes);
  const int prot = PROT_READ | (write || copy ? PROT_WRITE : 0);
  // Copy views bypass the kept mappings because each needs private pages of its own. The choice is
  // stored with the view, since it decides how the view must be ended.
  const bool kept = section->named() && !copy;
  void* address = kept ? section->named()->MapShared(section->base() + offset, length, prot)
                       : ::mmap(nullptr, length, prot, copy ? MAP_PRIVATE : MAP_SHARED, section->fd(),
                                static_cast<off_t>(section->base() + offset));
  if (!address || address == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  ViewTable& t = Views();
  std::lock_guard<std::mutex> guard(t.lock);
  // The view's reference to the section lets the caller close the mapping handle while the view is
  // still in use.
  t.views[reinterpret_cast<std::uintptr_t>(address)] =
      View{length, write ? PAGE_READWRITE : copy ? PAGE_WRITECOPY : PAGE_READONLY, section, kept};
  return address;
}

BOOL UnmapViewOfFile(LPCVOID address) {
  std::shared_ptr<SectionObject> released;  // the section may go with its last view, outside the lock
  ViewTable& t = Views();
  std::lock_guard<std::mutex> guard(t.lock);
  // Only the exact address that MapViewOfFile returned is accepted; one further inside the view is
  // not found.
  auto it = t.views.find(reinterpret_cast<std::uintptr_t>(address));
  if (it == t.views.end()) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  // Unmapping stays under the lock. Otherwise another thread could be given the same address and
  // record its view before the erase below, which would then remove the wrong entry.
  if (it->second.kept)
    UnmapSharedFile(const_cast<void*>(address));
  else
    ::munmap(const_cast<void*>(address), it->second.length);
  released = std::move(it->second.section);
  t.views.erase(it);
  return TRUE;
}

SIZE_T VirtualQuery(LPCVOID address, PMEMORY_BASIC_INFORMATION buffer, SIZE_T length) {
  if (!buffer || length < sizeof(MEMORY_BASIC_INFORMATION)) {
    SetLastError(ERROR_BAD_LENGTH);
    return 0;
  }
  const auto where = reinterpret_cast<std::uintptr_t>(address);
  ViewTable& t = Views();
  std::lock_guard<std::mutex> guard(t.lock);
  // upper_bound gives the first view that starts after the address, so the one before it is the
  // sole candidate, and the address must also lie below that view's end. Memory that is not a
  // view, such as heap or stack, fails here.
  auto it = t.views.upper_bound(where);
  if (it == t.views.begin() || where >= std::prev(it)->first + std::prev(it)->second.length) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  --it;
  const std::uintptr_t page = NamedFile::PageSize();
  const std::uintptr_t pageStart = where / page * page;
  buffer->BaseAddress = reinterpret_cast<LPVOID>(pageStart);
  buffer->AllocationBase = reinterpret_cast<LPVOID>(it->first);
  buffer->AllocationProtect = it->second.protect;
  buffer->PartitionId = 0;
  // The region runs from the queried page to the view's end. For a view at 0x10000 of length
  // 0x2000, address 0x11234 gives base 0x11000 and size 0x1000.
  buffer->RegionSize = it->first + it->second.length - pageStart;
  buffer->State = MEM_COMMIT;
  buffer->Protect = it->second.protect;
  buffer->Type = MEM_MAPPED;
  return sizeof(MEMORY_BASIC_INFORMATION);
}
