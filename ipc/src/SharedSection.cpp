#include "SharedSection.h"

#include <cstring>
#include <limits>

#include "platform/kernel/mapping.h"

namespace tw::ipc {

bool shared_section::create(std::size_t size, const char* name) {
  close();
  if (size == 0 || size > std::numeric_limits<DWORD>::max()) {
    error_ = ERROR_INVALID_PARAMETER;
    return false;
  }
  // Every message is written whole at once (see the header): only past it need be zeroed.
  handle_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, SEC_COMMIT | SEC_CREATOR_OVERWRITES | PAGE_READWRITE, 0,
                               static_cast<DWORD>(size), name);
  error_ = GetLastError();
  if (handle_ && error_ == ERROR_ALREADY_EXISTS) {
    CloseHandle(handle_);
    handle_ = nullptr;
  }
  return handle_ != nullptr;
}

bool shared_section::open(const char* name) {
  close();
  handle_ = OpenFileMappingA(FILE_MAP_ALL_ACCESS, TRUE, name);
  error_ = GetLastError();
  return handle_ != nullptr;
}

void* shared_section::map() {
  if (!handle_) return nullptr;
  if (!view_) {
    view_ = MapViewOfFile(handle_, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    cursor_ = 0;
  }
  return view_;
}

std::size_t shared_section::region_size() const {
  if (!view_) return 0;
  MEMORY_BASIC_INFORMATION info{};
  if (VirtualQuery(view_, &info, sizeof info) == 0) return 0;
  return info.RegionSize;
}

bool shared_section::write_at(std::size_t offset, const void* bytes, std::size_t count) {
  if (!view_) return false;
  const std::size_t region = region_size();
  if (offset > region || count > region - offset) return false;
  if (count) std::memcpy(static_cast<unsigned char*>(view_) + offset, bytes, count);
  cursor_ = offset + count;
  return true;
}

bool shared_section::append(const void* bytes, std::size_t count) { return write_at(cursor_, bytes, count); }

void shared_section::unmap() {
  if (view_) UnmapViewOfFile(view_);
  view_ = nullptr;
  cursor_ = 0;
}

void shared_section::close() {
  unmap();
  if (handle_) CloseHandle(handle_);
  handle_ = nullptr;
  error_ = 0;
}

void shared_section::adopt(shared_section& other) {
  close();
  handle_ = other.handle_;
  view_ = other.view_;
  cursor_ = other.cursor_;
  error_ = other.error_;
  other.handle_ = nullptr;
  other.view_ = nullptr;
  other.cursor_ = 0;
  other.error_ = 0;
}

}  // namespace tw::ipc
