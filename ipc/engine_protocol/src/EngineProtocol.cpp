// Packing and reading of the engine protocol's payloads with msgpack-c. One walker over each
// type's Visit list packs it, one reads it from the unpacked object; both are the only place
// where a kind of field meets its msgpack form.
#include <msgpack.hpp>

#include <concepts>
#include <cstring>
#include <limits>

#include "engine_protocol/EngineCommands.h"
#include "engine_protocol/EnginePayloads.h"
#include "engine_protocol/EngineReplies.h"
#include "platform/codepage.h"
#include "platform/utf16.h"

namespace engine_protocol {
namespace {

// Deeper than any layout of the protocol; deeper input is malformed.
constexpr std::size_t kMaxDepth = 16;

// --- packing ---

struct FieldCounter {
  uint32_t count = 0;
  template <class T> void operator()(T&) { ++count; }
};

class Packer {
 public:
  explicit Packer(msgpack::packer<msgpack::sbuffer>& packer) : packer_(packer) {}

  void operator()(uint32_t value) { packer_.pack_uint32(value); }
  void operator()(int32_t value) { packer_.pack_int32(value); }
  void operator()(bool value) { value ? packer_.pack_true() : packer_.pack_false(); }
  void operator()(const std::string& text) { PackStr(text.data(), text.size()); }
  void operator()(const std::u16string& text) {
    // A text stops at its first NUL, as the receiving side reads it.
    const std::string utf8 = tw::Utf16ToUtf8(std::u16string_view(text.c_str()));
    PackStr(utf8.data(), utf8.size());
  }
  void operator()(const Bytes& bytes) {
    packer_.pack_bin(static_cast<uint32_t>(bytes.size()));
    packer_.pack_bin_body(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
  }
  template <class A, class B> void operator()(const std::pair<A, B>& pair) {
    packer_.pack_array(2);
    (*this)(pair.first);
    (*this)(pair.second);
  }
  template <class X> void operator()(const std::vector<X>& list) {
    packer_.pack_array(static_cast<uint32_t>(list.size()));
    for (const X& item : list) (*this)(item);
  }
  template <class T>
    requires std::is_class_v<T> && (!std::same_as<T, std::string>) && (!std::same_as<T, std::u16string>)
  void operator()(const T& structure) {
    // Visit only reads the members; it is not const so that one list serves both directions.
    T& fields = const_cast<T&>(structure);
    FieldCounter counter;
    fields.Visit(counter);
    packer_.pack_array(counter.count);
    fields.Visit(*this);
  }

 private:
  void PackStr(const char* data, std::size_t size) {
    packer_.pack_str(static_cast<uint32_t>(size));
    packer_.pack_str_body(data, static_cast<uint32_t>(size));
  }
  msgpack::packer<msgpack::sbuffer>& packer_;
};

template <class T>
std::string PackValue(const T& value) {
  msgpack::sbuffer buffer;
  msgpack::packer<msgpack::sbuffer> packer(buffer);
  Packer walker(packer);
  walker(value);
  return std::string(buffer.data(), buffer.size());
}

// --- reading ---

std::u16string DecodeUtf8(const char* bytes, std::size_t size) {
  // The text ends at its first NUL; a failed conversion gives the empty text.
  if (size == 0) return {};
  const void* nul = std::memchr(bytes, 0, size);
  if (nul) size = static_cast<std::size_t>(static_cast<const char*>(nul) - bytes);
  if (size == 0 || size > static_cast<std::size_t>(std::numeric_limits<int>::max())) return {};
  const int count = MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(size), nullptr, 0);
  if (count <= 0) return {};
  std::u16string text(static_cast<std::size_t>(count), u'\0');
  if (MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(size), text.data(), count) != count) return {};
  return text;
}

bool RawBytes(const msgpack::object& object, const char*& data, std::size_t& size) {
  if (object.type == msgpack::type::STR) {
    data = object.via.str.ptr;
    size = object.via.str.size;
    return true;
  }
  if (object.type == msgpack::type::BIN) {
    data = object.via.bin.ptr;
    size = object.via.bin.size;
    return true;
  }
  return false;
}

bool Convert(const msgpack::object& object, uint32_t& out) {
  if (object.type != msgpack::type::POSITIVE_INTEGER || object.via.u64 > std::numeric_limits<uint32_t>::max()) return false;
  out = static_cast<uint32_t>(object.via.u64);
  return true;
}

bool Convert(const msgpack::object& object, int32_t& out) {
  if (object.type == msgpack::type::POSITIVE_INTEGER) {
    if (object.via.u64 > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
    out = static_cast<int32_t>(object.via.u64);
    return true;
  }
  if (object.type == msgpack::type::NEGATIVE_INTEGER) {
    if (object.via.i64 < std::numeric_limits<int32_t>::min()) return false;
    out = static_cast<int32_t>(object.via.i64);
    return true;
  }
  return false;
}

bool Convert(const msgpack::object& object, bool& out) {
  if (object.type != msgpack::type::BOOLEAN) return false;
  out = object.via.boolean;
  return true;
}

bool Convert(const msgpack::object& object, std::u16string& out) {
  const char* data = nullptr;
  std::size_t size = 0;
  if (!RawBytes(object, data, size)) return false;
  out = DecodeUtf8(data, size);
  return true;
}

bool Convert(const msgpack::object& object, std::string& out) {
  const char* data = nullptr;
  std::size_t size = 0;
  if (!RawBytes(object, data, size)) return false;
  if (size == 0) out.clear();
  else out.assign(data, size);
  return true;
}

bool Convert(const msgpack::object& object, Bytes& out) {
  const char* data = nullptr;
  std::size_t size = 0;
  if (!RawBytes(object, data, size)) return false;
  out.clear();
  if (size != 0) out.assign(reinterpret_cast<const uint8_t*>(data), reinterpret_cast<const uint8_t*>(data) + size);
  return true;
}

template <class A, class B>
bool Convert(const msgpack::object& object, std::pair<A, B>& out);
template <class X>
bool Convert(const msgpack::object& object, std::vector<X>& out);
template <class T>
  requires std::is_class_v<T> && (!std::same_as<T, std::string>) && (!std::same_as<T, std::u16string>)
bool Convert(const msgpack::object& object, T& out);

class FieldReader {
 public:
  FieldReader(const msgpack::object* elements, uint32_t count) : elements_(elements), count_(count) {}
  template <class T> void operator()(T& field) {
    // Fields behind the last element keep their initial values; extra elements are ignored.
    if (ok_ && next_ < count_) ok_ = Convert(elements_[next_], field);
    ++next_;
  }
  bool ok() const { return ok_; }

 private:
  const msgpack::object* elements_;
  uint32_t count_;
  uint32_t next_ = 0;
  bool ok_ = true;
};

template <class A, class B>
bool Convert(const msgpack::object& object, std::pair<A, B>& out) {
  if (object.type != msgpack::type::ARRAY || object.via.array.size != 2) return false;
  return Convert(object.via.array.ptr[0], out.first) && Convert(object.via.array.ptr[1], out.second);
}

template <class X>
bool Convert(const msgpack::object& object, std::vector<X>& out) {
  if (object.type != msgpack::type::ARRAY) return false;
  out.clear();
  out.resize(object.via.array.size);
  for (uint32_t i = 0; i < object.via.array.size; ++i) {
    if (!Convert(object.via.array.ptr[i], out[i])) return false;
  }
  return true;
}

template <class T>
  requires std::is_class_v<T> && (!std::same_as<T, std::string>) && (!std::same_as<T, std::u16string>)
bool Convert(const msgpack::object& object, T& out) {
  if (object.type != msgpack::type::ARRAY) return false;
  FieldReader reader(object.via.array.ptr, object.via.array.size);
  out.Visit(reader);
  return reader.ok();
}

// The first object of the bytes. msgpack-c checks each declared count against the limits
// before it allocates for it; no count can exceed the payload's own size, since every element
// takes at least one byte.
template <class T>
bool ReadValue(const void* data, std::size_t size, T& out) {
  if (!data || size == 0) return false;
  try {
    std::size_t offset = 0;
    const msgpack::unpack_limit limit(size, size / 2, size, size, size, kMaxDepth);
    msgpack::object_handle handle =
        msgpack::unpack(static_cast<const char*>(data), size, offset, nullptr, nullptr, limit);
    return Convert(handle.get(), out);
  } catch (...) {
    // Incomplete or malformed bytes, a size over the limits, or no memory: not a payload.
    return false;
  }
}

}  // namespace

#define ENGINE_PROTOCOL_DEFINE_COMMAND(T)                                                         \
  std::string Pack(const T& command) { return PackValue(command); }                                \
  bool Read(const void* data, std::size_t size, T& out) { return ReadValue(data, size, out); }
ENGINE_PROTOCOL_COMMAND_TYPES(ENGINE_PROTOCOL_DEFINE_COMMAND)
#undef ENGINE_PROTOCOL_DEFINE_COMMAND

#define ENGINE_PROTOCOL_DEFINE_PAYLOAD(T)                                                                  \
  bool ReadEnginePayload(const void* data, std::size_t size, T& out) { return ReadValue(data, size, out); } \
  std::string PackEnginePayload(const T& payload) { return PackValue(payload); }
ENGINE_PROTOCOL_PAYLOAD_TYPES(ENGINE_PROTOCOL_DEFINE_PAYLOAD)
#undef ENGINE_PROTOCOL_DEFINE_PAYLOAD

std::string PackBoolReply(bool value) { return std::string(1, value ? '\xC3' : '\xC2'); }
std::string PackReply(const ContextMenuResourceReply& reply) { return PackValue(reply); }
std::string PackReply(const WebsiteSettingsPopupPosReply& reply) { return PackValue(reply); }
std::string PackTextReply(const std::u16string& text) { return PackValue(text); }
std::string PackUIntReply(uint32_t value) { return PackValue(value); }

bool ReadBoolReply(const void* data, std::size_t size, bool& out) { return ReadValue(data, size, out); }
bool ReadUIntReply(const void* data, std::size_t size, uint32_t& out) { return ReadValue(data, size, out); }
bool ReadTextReply(const void* data, std::size_t size, std::u16string& out) { return ReadValue(data, size, out); }
bool ReadReply(const void* data, std::size_t size, ContextMenuResourceReply& out) { return ReadValue(data, size, out); }
bool ReadReply(const void* data, std::size_t size, WebsiteSettingsPopupPosReply& out) { return ReadValue(data, size, out); }

}  // namespace engine_protocol
