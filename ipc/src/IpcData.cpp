#include "IpcData.h"

#include <climits>
#include <cstring>
#include <new>

namespace tw::ipc {

const void* ipc_data_impl::data() {
  if (!buffer_) return nullptr;
  return buffer_.get() + offset_;
}

int ipc_data_impl::size() {
  if (offset_ >= total_) return 0;
  const std::size_t rest = total_ - offset_;
  return rest > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(rest);
}

bool ipc_data_impl::set(const void* bytes, int count) {
  // The copy is made before the old buffer goes, so that a listener may set the object to
  // (part of) its own content.
  std::unique_ptr<unsigned char[]> fresh;
  if (count > 0) {
    // Zero-filled only where nothing is copied over it: messages run to megabytes.
    fresh.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(count)]);
    if (fresh && bytes)
      std::memcpy(fresh.get(), bytes, static_cast<std::size_t>(count));
    else if (fresh)
      std::memset(fresh.get(), 0, static_cast<std::size_t>(count));
  }
  buffer_.reset();
  total_ = 0;
  offset_ = 0;
  if (count <= 0) return true;
  if (!fresh) return false;
  buffer_ = std::move(fresh);
  total_ = static_cast<std::size_t>(count);
  return true;
}

}  // namespace tw::ipc
