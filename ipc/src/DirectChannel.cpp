#include "DirectChannel.h"

#include <unistd.h>

#include <cstring>
#include <limits>
#include <new>

#include "ipc/ipc_channel.h"

namespace tw::ipc {
namespace {

// Small messages never make a section again after the first; larger ones grow it to their size.
constexpr std::size_t kFirstCapacity = 64 * 1024;
// A generation name left by a crashed endpoint is skipped rather than reused.
constexpr int kGenerationAttempts = 4;

std::size_t PageSize() {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

std::size_t RoundUpToPage(std::size_t bytes) { return (bytes + PageSize() - 1) / PageSize() * PageSize(); }

}  // namespace

bool direct_channel::create(const std::string& channel) {
  close();
  channel_ = channel;
  const std::string name = kDirectControlPrefix + channel;
  if (!control_section_.create(sizeof(DirectControl), name.c_str())) {
    if (control_section_.last_error() != ERROR_ALREADY_EXISTS) return false;
    // The server owns the channel's name (it holds the channel lock's creation): a control
    // section under it was left by an endpoint that has gone, and is cleared below.
    if (!control_section_.open(name.c_str())) return false;
  }
  void* view = control_section_.map();
  if (!view || control_section_.region_size() < sizeof(DirectControl)) {
    control_section_.close();
    return false;
  }
  std::memset(view, 0, sizeof(DirectControl));
  control_ = new (view) DirectControl;
  return true;
}

bool direct_channel::open(const std::string& channel) {
  close();
  channel_ = channel;
  const std::string name = kDirectControlPrefix + channel;
  if (!control_section_.open(name.c_str())) return false;
  void* view = control_section_.map();
  if (!view || control_section_.region_size() < sizeof(DirectControl)) {
    control_section_.close();
    return false;
  }
  control_ = static_cast<DirectControl*>(view);
  // A client started again in place of one that ended goes on from its generations: a section
  // of the same generation would look, to a server that still maps the old one, like the
  // message it has read already.
  outgoing_generation_ = outgoing().generation.load();
  return true;
}

void direct_channel::close() {
  incoming_section_.reset();
  incoming_view_ = nullptr;
  incoming_capacity_ = 0;
  incoming_generation_ = 0;
  outgoing_section_.close();
  outgoing_view_ = nullptr;
  outgoing_capacity_ = 0;
  outgoing_generation_ = 0;
  control_section_.close();
  control_ = nullptr;
}

std::string direct_channel::section_name(bool from_server, std::uint32_t generation) const {
  return (from_server ? kDirectFromServerPrefix : kDirectFromClientPrefix) + channel_ + "-" +
         std::to_string(generation);
}

bool direct_channel::write(const std::string& header, const unsigned char* body, std::size_t body_size,
                           DWORD* error, std::string* failed_name) {
  const std::size_t length = header.size() + body_size;
  const std::size_t region = RoundUpToPage(length);
  if (region > std::numeric_limits<DWORD>::max() || region < length) {
    *error = ERROR_INVALID_PARAMETER;
    *failed_name = section_name(server_, outgoing_generation_ + 1);
    return false;
  }
  if (region > outgoing_capacity_) {
    const std::size_t capacity = region > kFirstCapacity ? region : kFirstCapacity;
    shared_section fresh;
    std::uint32_t generation = outgoing_generation_;
    bool made = false;
    for (int attempt = 0; attempt < kGenerationAttempts && !made; ++attempt) {
      *failed_name = section_name(server_, ++generation);
      made = fresh.create(capacity, failed_name->c_str()) && fresh.map();
      *error = fresh.last_error();
      if (!made && *error != ERROR_ALREADY_EXISTS) return false;
    }
    if (!made) return false;
    // The old section goes only now: the peer opens a generation while its message is unread,
    // and has read the last one by the time this block was free to be written again.
    outgoing_section_.close();
    outgoing_view_ = static_cast<unsigned char*>(fresh.map());
    outgoing_section_.adopt(fresh);
    outgoing_capacity_ = capacity;
    outgoing_generation_ = generation;
  }
  std::memcpy(outgoing_view_, header.data(), header.size());
  if (body_size) std::memcpy(outgoing_view_ + header.size(), body, body_size);
  std::memset(outgoing_view_ + length, 0, region - length);
  DirectBlock& block = outgoing();
  block.generation.store(outgoing_generation_, std::memory_order_relaxed);
  block.length.store(length, std::memory_order_relaxed);
  return true;
}

const unsigned char* direct_channel::read(std::shared_ptr<void>* owner, std::size_t* region) {
  const DirectBlock& block = incoming();
  const std::uint32_t generation = block.generation.load(std::memory_order_acquire);
  const std::uint64_t length = block.length.load(std::memory_order_acquire);
  if (generation == 0 || length == 0) return nullptr;
  if (generation != incoming_generation_ || !incoming_view_) {
    auto section = std::make_shared<shared_section>();
    const std::string name = section_name(!server_, generation);
    if (!section->open(name.c_str()) || !section->map()) return nullptr;
    incoming_view_ = static_cast<const unsigned char*>(section->map());
    incoming_capacity_ = section->region_size();
    incoming_generation_ = generation;
    incoming_section_ = std::move(section);
  }
  const std::size_t rounded = RoundUpToPage(static_cast<std::size_t>(length));
  if (length > incoming_capacity_ || rounded > incoming_capacity_) return nullptr;
  *owner = incoming_section_;
  *region = rounded;
  return incoming_view_;
}

}  // namespace tw::ipc
