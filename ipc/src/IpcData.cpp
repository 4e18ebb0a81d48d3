#include "IpcData.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace tw::ipc {

const void* ipc_data_impl::data() {
  if (!bytes_) return nullptr;
  return bytes_ + offset_;
}

int ipc_data_impl::size() {
  if (offset_ >= total_) return 0;
  const std::size_t rest = total_ - offset_;
  return rest > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(rest);
}

bool ipc_data_impl::assign(const void* bytes, std::size_t count) {
  // A much smaller message gets a buffer of its own, so that it does not hold on to megabytes.
  if (!buffer_ || capacity_ < count || count == 0 || count < capacity_ / 2) {
    if (count > static_cast<std::size_t>(INT_MAX)) {
      set(nullptr, 0);
      return false;
    }
    return set(bytes, static_cast<int>(count)) && (count == 0 || bytes_);
  }
  owner_.reset();
  std::memcpy(buffer_.get(), bytes, count);
  bytes_ = buffer_.get();
  total_ = count;
  offset_ = 0;
  return true;
}

void ipc_data_impl::borrow(std::shared_ptr<void> owner, const unsigned char* bytes, std::size_t count) {
  buffer_.reset();
  capacity_ = 0;
  owner_ = std::move(owner);
  bytes_ = count ? bytes : nullptr;
  total_ = bytes_ ? count : 0;
  offset_ = 0;
}

bool ipc_data_impl::set(const void* bytes, int count) { return set_with_room(bytes, count, 0); }

bool ipc_data_impl::set_with_room(const void* bytes, int count, std::size_t room) {
  // A listener that answers with the message as it came (an echo) leaves the bytes where they
  // are: they only stop being preceded by the header.
  if (count > 0 && bytes_ && bytes == bytes_ + offset_ && static_cast<std::size_t>(count) == total_ - offset_) {
    bytes_ += offset_;
    total_ -= offset_;
    offset_ = 0;
    return true;
  }
  // The copy is made before the old buffer goes, so that a listener may set the object to
  // (part of) its own content.
  std::unique_ptr<unsigned char[]> fresh;
  const std::size_t capacity = count > 0 ? std::max(static_cast<std::size_t>(count), room) : 0;
  if (count > 0) {
    // Zero-filled only where nothing is copied over it: messages run to megabytes.
    fresh.reset(new (std::nothrow) unsigned char[capacity]);
    if (fresh && bytes)
      std::memcpy(fresh.get(), bytes, static_cast<std::size_t>(count));
    else if (fresh)
      std::memset(fresh.get(), 0, static_cast<std::size_t>(count));
  }
  buffer_.reset();
  capacity_ = 0;
  owner_.reset();
  bytes_ = nullptr;
  total_ = 0;
  offset_ = 0;
  if (count <= 0) return true;
  if (!fresh) return false;
  buffer_ = std::move(fresh);
  capacity_ = capacity;
  bytes_ = buffer_.get();
  total_ = static_cast<std::size_t>(count);
  return true;
}

}  // namespace tw::ipc
