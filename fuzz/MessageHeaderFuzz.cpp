// The header in front of every ipc message: read from any bytes, a header must lie inside
// them; one that the protocol could send is built anew and must read back the same.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "FuzzSupport.h"
#include "MessageHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tw::ipc;
  const std::optional<MessageHeader> header = ReadMessageHeader(data, size);
  if (!header) return 0;
  fuzz::Check(header->length > 0 && header->length <= size, "a header reaches past its message");
  fuzz::Check(!header->name.empty() && header->flags <= 0xFF, "a header with no name or wide flags");
  if (!IsValidMessageName(header->name) || header->flags > 0x7F) return 0;

  const std::string payload(reinterpret_cast<const char*>(data) + header->length, size - header->length);
  const std::string message = BuildMessageHeader(header->flags, header->name) + payload;
  const std::optional<MessageHeader> again = ReadMessageHeader(message.data(), message.size());
  fuzz::Check(again.has_value(), "a built header does not read");
  fuzz::Check(again->flags == header->flags && again->name == header->name, "a built header reads as another");
  fuzz::Check(message.substr(again->length) == payload, "a built header ends elsewhere than it was built");
  return 0;
}
