// shared_section: one page-file section of a message, with its view and a write cursor, and the
// error code of the last create or open. Used by the listener thread that sends or receives.
#pragma once

#include <cstddef>

#include "platform/base.h"

namespace tw::ipc {

class shared_section {
 public:
  shared_section() = default;
  ~shared_section() { close(); }
  shared_section(const shared_section&) = delete;
  shared_section& operator=(const shared_section&) = delete;

  // A section of exactly `size` bytes (rounded up to pages by the system), whose creator writes
  // all `size` bytes before the peer is told of it; past them it reads as zeros. A name that is
  // taken already fails: that section carries another message, of another size.
  bool create(std::size_t size, const char* name);
  bool open(const char* name);
  // The whole section, mapped once; null without a handle.
  void* map();
  // The view's region as VirtualQuery reports it: the message size on the receiving side.
  std::size_t region_size() const;
  // Both copy within the view only; false (nothing copied) past its end.
  bool write_at(std::size_t offset, const void* bytes, std::size_t count);
  bool append(const void* bytes, std::size_t count);
  void unmap();
  void close();
  // Takes over `other`'s handle and view, leaving it empty.
  void adopt(shared_section& other);

  HANDLE handle() const { return handle_; }
  DWORD last_error() const { return error_; }

 private:
  HANDLE handle_ = nullptr;
  void* view_ = nullptr;
  std::size_t cursor_ = 0;
  DWORD error_ = 0;
};

}  // namespace tw::ipc
