// The header in front of every message: a msgpack array of the flags (0 request, 1 reply,
// 2 post) and the message name of 1 to 31 bytes; the payload follows it unchanged.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tw::ipc {

enum MessageFlags : unsigned { kRequest = 0, kReply = 1, kPost = 2 };
constexpr std::size_t kMaxNameLength = 31;

struct MessageHeader {
  unsigned flags = 0;
  std::string name;
  std::size_t length = 0;  // header bytes: where the payload starts
};

bool IsValidMessageName(std::string_view name);
// 0x92, the flags, 0xA0 + name length, the name. The name must be valid.
std::string BuildMessageHeader(unsigned flags, std::string_view name);
// Reads the first object of a message; none when it is not an array of an integer and a
// non-empty string.
std::optional<MessageHeader> ReadMessageHeader(const void* bytes, std::size_t size);

}  // namespace tw::ipc
