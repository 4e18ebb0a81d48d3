// A named queue of short messages between the processes of one user, and a named shared block:
// both are named file mappings of the per-user runtime folder (owner-only), the queue guarded
// by a named mutex, so that each lives while a process holds it. Sends and receives never wait
// for room or for a message: a full queue drops what is sent; a receiver that would rather not
// look again and again waits on the queue's arrival event instead. Any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/base.h"

namespace tw {

class TW_PLATFORM_API NamedMessageQueue {
 public:
  // Makes the queue, emptied, or empties the one a process still holds under the name; null
  // when the objects cannot be made.
  static std::unique_ptr<NamedMessageQueue> Create(const std::u16string& name, std::uint32_t maxMessages,
                                                   std::uint32_t maxSize);
  // Opens a queue another process made; null when there is none.
  static std::unique_ptr<NamedMessageQueue> Open(const std::u16string& name);
  ~NamedMessageQueue();
  NamedMessageQueue(const NamedMessageQueue&) = delete;
  NamedMessageQueue& operator=(const NamedMessageQueue&) = delete;

  // False when the message is longer than the queue's size or the queue is full.
  bool TrySend(const void* data, std::size_t size);
  // The oldest message into the buffer (cut to its capacity); false when the queue is empty.
  bool TryReceive(void* buffer, std::size_t capacity, std::size_t* received);
  // An auto-reset event that every send signals, for waits (WaitForSingleObject and the like);
  // null when it could not be made or opened. The queue keeps it.
  HANDLE ArrivalEvent() const { return arrival_; }

 private:
  NamedMessageQueue() = default;
  struct Header;
  HANDLE mapping_ = nullptr;
  HANDLE mutex_ = nullptr;
  HANDLE arrival_ = nullptr;
  Header* header_ = nullptr;
};

class TW_PLATFORM_API NamedSharedBlock {
 public:
  // Made zeroed (a block a process still holds keeps its bytes), or opened; null on failure.
  static std::unique_ptr<NamedSharedBlock> Create(const std::u16string& name, std::size_t size);
  static std::unique_ptr<NamedSharedBlock> Open(const std::u16string& name, std::size_t size);
  ~NamedSharedBlock();
  NamedSharedBlock(const NamedSharedBlock&) = delete;
  NamedSharedBlock& operator=(const NamedSharedBlock&) = delete;

  void* Data() const { return data_; }

 private:
  NamedSharedBlock() = default;
  HANDLE mapping_ = nullptr;
  void* data_ = nullptr;
};

}  // namespace tw
