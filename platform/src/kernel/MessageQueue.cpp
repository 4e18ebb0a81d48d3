/*
 * Passes messages between processes through a ring of fixed-size slots in a named section, guarded
 * by a named mutex, with a named event to tell of arrivals. Create makes or takes over the section
 * and writes its header; Open attaches to a section whose header already carries the magic, so
 * Create has to come first. TrySend fills the slot after the newest message and TryReceive empties
 * the oldest; both wait for the mutex, but not for room or for a message. NamedSharedBlock is a
 * bare named section mapped in one piece, with no lock of its own.
 */
#include "platform/kernel/message_queue.h"

#include <cstring>

#include "platform/kernel/mapping.h"
#include "platform/kernel/object.h"
#include "platform/kernel/sync.h"

namespace tw {

// The queue's section: this header, then maxMessages slots of a size word and maxSize bytes.
struct NamedMessageQueue::Header {
  std::uint32_t magic;
  std::uint32_t maxMessages;
  std::uint32_t maxSize;
  // Slot of the oldest message. Slot and Create count this header as five 32-bit words, so a new
  // field means changing both.
  std::uint32_t head;
  std::uint32_t count;
};

namespace {

constexpr std::uint32_t kQueueMagic = 0x51574E54;  // "TNWQ"

std::size_t SlotSize(std::uint32_t maxSize) { return sizeof(std::uint32_t) + maxSize; }

// With a maxSize of 5 a slot takes 9 bytes, so slot 1 starts at byte 20 + 9 = 29. Slots can thus
// be unaligned, which is why the size word is read and written with memcpy.
unsigned char* Slot(void* header, std::uint32_t index, std::uint32_t maxSize) {
  return static_cast<unsigned char*>(header) + 5 * sizeof(std::uint32_t) + index * SlotSize(maxSize);
}

// The section uses the bare name, so the mutex and the event need names of their own.
std::u16string LockName(const std::u16string& name) { return name + u".lock"; }
std::u16string ArrivalName(const std::u16string& name) { return name + u".arrival"; }

// Holds the queue's mutex for a scope.
class Hold {
 public:
  explicit Hold(HANDLE mutex) : mutex_(mutex) {
    const DWORD waited = WaitForSingleObject(mutex_, INFINITE);
    // An abandoned mutex, whose owner ended without releasing it, still passes to this waiter and
    // must be released like any other.
    held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
  }
  ~Hold() {
    if (held_) ReleaseMutex(mutex_);
  }
  bool held() const { return held_; }

 private:
  HANDLE mutex_;
  bool held_ = false;
};

}  // namespace

std::unique_ptr<NamedMessageQueue> NamedMessageQueue::Create(const std::u16string& name, std::uint32_t maxMessages,
                                                             std::uint32_t maxSize) {
  if (!maxMessages || !maxSize) return nullptr;
  const std::size_t bytes = 5 * sizeof(std::uint32_t) + maxMessages * SlotSize(maxSize);
  std::unique_ptr<NamedMessageQueue> queue(new NamedMessageQueue());
  queue->mutex_ = CreateMutexW(nullptr, FALSE, LockName(name).c_str());
  // The event resets itself when a wait succeeds, so several sends may leave a single signal. A
  // woken reader should call TryReceive until it returns false.
  queue->arrival_ = CreateEventW(nullptr, FALSE, FALSE, ArrivalName(name).c_str());
  queue->mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(bytes),
                                       name.c_str());
  if (!queue->mutex_ || !queue->mapping_) return nullptr;
  queue->header_ = static_cast<Header*>(MapViewOfFile(queue->mapping_, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (!queue->header_) return nullptr;
  // Declared after queue, so on an early return the mutex is released before the queue's
  // destructor closes its handle.
  Hold hold(queue->mutex_);
  if (!hold.held()) return nullptr;
  // A queue left under the name by a holder of an earlier run is taken over empty, when it fits.
  if (queue->header_->magic == kQueueMagic &&
      (queue->header_->maxMessages != maxMessages || queue->header_->maxSize != maxSize))
    return nullptr;
  *queue->header_ = Header{kQueueMagic, maxMessages, maxSize, 0, 0};
  return queue;
}

std::unique_ptr<NamedMessageQueue> NamedMessageQueue::Open(const std::u16string& name) {
  std::unique_ptr<NamedMessageQueue> queue(new NamedMessageQueue());
  queue->mutex_ = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, LockName(name).c_str());
  queue->arrival_ = OpenEventW(EVENT_ALL_ACCESS, FALSE, ArrivalName(name).c_str());
  queue->mapping_ = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
  if (!queue->mutex_ || !queue->mapping_) return nullptr;
  queue->header_ = static_cast<Header*>(MapViewOfFile(queue->mapping_, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (!queue->header_ || queue->header_->magic != kQueueMagic) return nullptr;
  return queue;
}

// Also cleans up the half-built queues that Create and Open drop on failure, hence the test of
// each member.
NamedMessageQueue::~NamedMessageQueue() {
  if (header_) UnmapViewOfFile(header_);
  if (mapping_) CloseHandle(mapping_);
  if (mutex_) CloseHandle(mutex_);
  if (arrival_) CloseHandle(arrival_);
}

bool NamedMessageQueue::TrySend(const void* data, std::size_t size) {
  if (size > header_->maxSize || (size && !data)) return false;
  {
    Hold hold(mutex_);
    if (!hold.held() || header_->count >= header_->maxMessages) return false;
    // With 8 slots, head 6 and count 3, the next message goes to slot 9 % 8 = 1.
    const std::uint32_t index = (header_->head + header_->count) % header_->maxMessages;
    unsigned char* slot = Slot(header_, index, header_->maxSize);
    const auto length = static_cast<std::uint32_t>(size);
    std::memcpy(slot, &length, sizeof length);
    if (size) std::memcpy(slot + sizeof length, data, size);
    ++header_->count;
  }
  // Signalled after the mutex is released, so that a woken reader does not at once block on it.
  if (arrival_) SetEvent(arrival_);
  return true;
}

bool NamedMessageQueue::TryReceive(void* buffer, std::size_t capacity, std::size_t* received) {
  Hold hold(mutex_);
  if (!hold.held() || header_->count == 0) return false;
  const unsigned char* slot = Slot(header_, header_->head, header_->maxSize);
  std::uint32_t length;
  std::memcpy(&length, slot, sizeof length);
  // A message longer than the buffer is cut to fit, and its remainder is lost because the slot is
  // freed all the same. *received gives the bytes copied, not the length sent.
  const std::size_t copied = length < capacity ? length : capacity;
  if (copied) std::memcpy(buffer, slot + sizeof length, copied);
  if (received) *received = copied;
  header_->head = (header_->head + 1) % header_->maxMessages;
  --header_->count;
  return true;
}

std::unique_ptr<NamedSharedBlock> NamedSharedBlock::Create(const std::u16string& name, std::size_t size) {
  std::unique_ptr<NamedSharedBlock> block(new NamedSharedBlock());
  block->mapping_ =
      CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(size), name.c_str());
  if (!block->mapping_) return nullptr;
  block->data_ = MapViewOfFile(block->mapping_, FILE_MAP_ALL_ACCESS, 0, 0, size);
  if (!block->data_) return nullptr;
  return block;
}

std::unique_ptr<NamedSharedBlock> NamedSharedBlock::Open(const std::u16string& name, std::size_t size) {
  std::unique_ptr<NamedSharedBlock> block(new NamedSharedBlock());
  block->mapping_ = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
  if (!block->mapping_) return nullptr;
  // MapViewOfFile refuses a size beyond the section's, so opening a block that is too small fails
  // here. A size of 0 maps the whole section.
  block->data_ = MapViewOfFile(block->mapping_, FILE_MAP_ALL_ACCESS, 0, 0, size);
  if (!block->data_) return nullptr;
  return block;
}

NamedSharedBlock::~NamedSharedBlock() {
  if (data_) UnmapViewOfFile(data_);
  if (mapping_) CloseHandle(mapping_);
}

}  // namespace tw
