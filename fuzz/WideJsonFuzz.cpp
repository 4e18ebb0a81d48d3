// The core's wide JSON reader over 8-bit and UTF-16 text, and its writer: both forms of the
// reader must agree on the same characters, and what the writer makes of a value must read
// back as the same value.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "WideJsonCompare.h"
#include "core_library/WideJsonValue.h"

namespace {

struct Reading {
  WideJsonValue value;
  std::u16string error;
  std::size_t consumed = 0;
};

template <class Char>
Reading Read(const std::basic_string<Char>& text) {
  Reading r;
  const Char* stop = ParseWideJson(r.value, text.data(), text.data() + text.size(), &r.error);
  fuzz::Check(stop >= text.data() && stop <= text.data() + text.size(), "the reader stopped outside its text");
  r.consumed = std::size_t(stop - text.data());
  return r;
}

void CheckRoundTrip(const Reading& r) {
  if (!r.error.empty()) {
    fuzz::Check(r.value.IsNull(), "a failed read left a value");
    return;
  }
  const std::u16string written = r.value.Serialize();
  const Reading again = Read(written);
  fuzz::Check(again.error.empty(), "the writer's text does not read back");
  fuzz::Check(again.consumed == written.size(), "the writer's text reads back only in part");
  fuzz::Check(fuzz::SameWideJsonValue(again.value, r.value), "the writer's text reads back as another value");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Each byte as one character, in both forms of the reader.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::u16string widenedUnits;
  for (unsigned char c : bytes) widenedUnits.push_back(c);
  const Reading narrow = Read(bytes);
  const Reading wide = Read(widenedUnits);
  fuzz::Check(narrow.error.empty() == wide.error.empty(), "the 8-bit and UTF-16 readers disagree on success");
  fuzz::Check(narrow.consumed == wide.consumed, "the 8-bit and UTF-16 readers stop at different places");
  if (narrow.error.empty())
    fuzz::Check(narrow.value.Serialize() == wide.value.Serialize(), "the 8-bit and UTF-16 readers read different values");
  CheckRoundTrip(narrow);

  // The same bytes as UTF-16 code units, surrogates and all.
  CheckRoundTrip(Read(fuzz::Utf16Text(data, size)));
  return 0;
}
