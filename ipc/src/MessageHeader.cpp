#include "MessageHeader.h"

#include <msgpack.hpp>

namespace tw::ipc {

bool IsValidMessageName(std::string_view name) { return !name.empty() && name.size() <= kMaxNameLength; }

std::string BuildMessageHeader(unsigned flags, std::string_view name) {
  std::string header;
  header.reserve(3 + name.size());
  header.push_back(static_cast<char>(0x92));
  header.push_back(static_cast<char>(flags & 0x7F));
  header.push_back(static_cast<char>(0xA0 + name.size()));
  header.append(name);
  return header;
}

std::optional<MessageHeader> ReadMessageHeader(const void* bytes, std::size_t size) {
  if (!bytes || size == 0) return std::nullopt;
  try {
    std::size_t offset = 0;
    // The header is small and flat; the limits keep a hostile first byte from making the
    // unpacker build a large object out of the payload.
    const msgpack::unpack_limit limit(2, 0, 0xFF, 0, 0, 2);
    msgpack::object_handle handle =
        msgpack::unpack(static_cast<const char*>(bytes), size, offset, nullptr, nullptr, limit);
    const msgpack::object& object = handle.get();
    if (object.type != msgpack::type::ARRAY || object.via.array.size != 2) return std::nullopt;
    const msgpack::object& flags = object.via.array.ptr[0];
    const msgpack::object& name = object.via.array.ptr[1];
    if (flags.type != msgpack::type::POSITIVE_INTEGER || name.type != msgpack::type::STR) return std::nullopt;
    if (name.via.str.size == 0 || flags.via.u64 > 0xFF) return std::nullopt;
    MessageHeader header;
    header.flags = static_cast<unsigned>(flags.via.u64);
    header.name.assign(name.via.str.ptr, name.via.str.size);
    header.length = offset;
    return header;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace tw::ipc
