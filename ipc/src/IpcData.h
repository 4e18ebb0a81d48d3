// ipc_data_impl: the bytes of one message inside a process, in a heap buffer it owns, with the
// number of leading header bytes that `data` and `size` skip. Used by one thread at a time.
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

  // The whole buffer, header included.
  const unsigned char* buffer() const { return buffer_.get(); }
  std::size_t total() const { return total_; }
  void set_offset(std::size_t offset) { offset_ = offset; }
  std::size_t offset() const { return offset_; }

 private:
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t total_ = 0;
  std::size_t offset_ = 0;
};

}  // namespace tw::ipc
