// An address as a user types it or a page opens it in the Trident engine, read as UTF-16 from
// the input's bytes. Whatever the text, the conversion ends, hands nothing back for opening after
// a failed encoding, and an address it hands back has a scheme and a host of ASCII only.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "InternationalAddress.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string address;
  for (std::size_t i = 0; i + 1 < size; i += 2) address.push_back(char16_t(data[i] | (data[i + 1] << 8)));
  std::u16string converted;
  bool reported = false;
  const bool open = ConvertInternationalAddress(address, converted, [&] { reported = true; });
  fuzz::Check(!(open && reported), "an address was handed out after a failed encoding");
  if (!open) return 0;
  const std::size_t scheme = converted.find(u"://");
  fuzz::Check(scheme != std::u16string::npos, "an address to open has no scheme");
  for (std::size_t i = scheme + 3; i < converted.size() && converted[i] != u'/'; ++i)
    fuzz::Check(converted[i] <= 0x7F, "an address to open keeps a non-ASCII host");
  return 0;
}
