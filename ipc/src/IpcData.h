// ipc_data_impl: the bytes of one message inside a process, in a heap buffer it owns or in
// memory it borrows (a received message's mapped view, kept alive by `owner`), with the number
// of leading header bytes that `data` and `size` skip. Used by one thread at a time.
#pragma once

#include <cstddef>
#include <memory>

#include "ipc/ipc_interface.h"

namespace tw::ipc {

class ipc_data_impl final : public ipc_data_interface {
 public:
  ipc_data_impl() = default;
  ipc_data_impl(const ipc_data_impl&) = delete;
  ipc_data_impl& operator=(const ipc_data_impl&) = delete;

  const void* data() override;
  int size() override;
  bool set(const void* bytes, int count) override;
  // As set, in a buffer of at least `room` bytes, for a later assign to reuse.
  bool set_with_room(const void* bytes, int count, std::size_t room);
  // A copy of `count` bytes that do not lie in this object, in its own buffer when that is large
  // enough; false (and empty) without memory for it.
  bool assign(const void* bytes, std::size_t count);
  // Presents `count` bytes that `owner` keeps alive, without copying them.
  void borrow(std::shared_ptr<void> owner, const unsigned char* bytes, std::size_t count);

  // The whole buffer, header included.
  const unsigned char* buffer() const { return bytes_; }
  std::size_t total() const { return total_; }
  void set_offset(std::size_t offset) { offset_ = offset; }
  std::size_t offset() const { return offset_; }

 private:
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t capacity_ = 0;  // of buffer_
  std::shared_ptr<void> owner_;
  const unsigned char* bytes_ = nullptr;  // in buffer_ or owner_'s memory
  std::size_t total_ = 0;
  std::size_t offset_ = 0;
};

}  // namespace tw::ipc
