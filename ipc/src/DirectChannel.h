// direct_channel: the channel's message sections kept for its whole life, one per direction,
// between two endpoints of this library. Making, opening by name and removing a section for
// every message cost more than the rest of a round trip together, and its handshake (two
// acknowledgement events per exchange) doubles the hand-overs between the processes.
//
// The server makes a control section at open; a client of this library that finds it says so
// in it before it sets the client-initialized event, and from then on both sides send through
// it. A peer that does not know it never says so, and the channel keeps to a section per
// message with it. Each direction has a block in the control section and a data section, made
// by its sender and made again, larger, under the next generation's name when a message does
// not fit; the block says which generation holds the message and how long it is. Past the
// message the data reads as zeros up to the end of its last page, as a section of its own would.
//
// A block's state says who may touch its data: the sender writes only a free block, a requester
// marks the peer's block awaited before it sends, a replier fills only an awaited block (a
// reply nobody waits for any more is dropped), and the reader frees what it has read. The
// endpoint uses it under its transmit lock only, on whichever thread holds that.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "SharedSection.h"

namespace tw::ipc {

enum DirectState : std::uint32_t { kBlockFree = 0, kBlockAwaited = 1, kBlockFull = 2 };

struct DirectBlock {
  std::atomic<std::uint32_t> state;
  std::atomic<std::uint32_t> generation;  // of its sender's data section; 0 before the first message
  std::atomic<std::uint64_t> length;      // the message's bytes, header included
  // Set by a sender that waits for the block to be freed: only then does the reader set the
  // event, a system call that would otherwise come with every message.
  std::atomic<std::uint32_t> sender_waiting;
  unsigned char reserved[44];
};

struct DirectControl {
  std::atomic<std::uint32_t> client_direct;  // set once by a client that sends through the blocks
  unsigned char reserved[60];
  DirectBlock blocks[2];  // the server's outgoing messages, then the client's
};

class direct_channel {
 public:
  // The server makes the control section (clearing one that a crashed server left behind),
  // the client opens it; the client's open fails quietly when its server has none.
  bool create(const std::string& channel);
  bool open(const std::string& channel);
  void close();
  bool opened() const { return control_ != nullptr; }

  void set_server(bool server) { server_ = server; }
  DirectControl* control() const { return control_; }
  DirectBlock& outgoing() const { return control_->blocks[server_ ? 0 : 1]; }
  DirectBlock& incoming() const { return control_->blocks[server_ ? 1 : 0]; }

  // Writes the header and body into the outgoing data section, making a larger one first when
  // they do not fit. On failure `error` and `failed_name` say which section could not be made.
  bool write(const std::string& header, const unsigned char* body, std::size_t body_size, DWORD* error,
             std::string* failed_name);
  // The message in the incoming block, mapped (the view stays alive while `owner` does);
  // null when its section cannot be opened. `region` is its length rounded up to whole pages.
  const unsigned char* read(std::shared_ptr<void>* owner, std::size_t* region);

 private:
  std::string section_name(bool from_server, std::uint32_t generation) const;

  bool server_ = true;
  std::string channel_;
  shared_section control_section_;
  DirectControl* control_ = nullptr;
  shared_section outgoing_section_;
  unsigned char* outgoing_view_ = nullptr;
  std::size_t outgoing_capacity_ = 0;
  std::uint32_t outgoing_generation_ = 0;
  std::shared_ptr<shared_section> incoming_section_;
  const unsigned char* incoming_view_ = nullptr;
  std::size_t incoming_capacity_ = 0;
  std::uint32_t incoming_generation_ = 0;
};

}  // namespace tw::ipc
