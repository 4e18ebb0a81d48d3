// The core's wide JSON reader over 8-bit and UTF-16 text, and its writer: both forms of the
// reader must agree on the same characters, and what the writer makes of a value must read
// back as the same value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

bool HasLoneSurrogate(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

bool HasLoneSurrogate(const WideJsonValue& root) {
  std::vector<const WideJsonValue*> pending{&root};
  while (!pending.empty()) {
    const WideJsonValue* value = pending.back();
    pending.pop_back();
    if (const std::u16string* text = value->GetPayload<std::u16string>(); text && HasLoneSurrogate(*text)) return true;
    if (const WideJsonArray* elements = value->GetPayload<WideJsonArray>())
      for (const WideJsonValue& element : *elements) pending.push_back(&element);
    if (const WideJsonObject* members = value->GetPayload<WideJsonObject>()) {
      for (const auto& [key, member] : *members) {
        if (HasLoneSurrogate(key)) return true;
        pending.push_back(&member);
      }
    }
  }
  return false;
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
  // The writer puts U+FFFD for a lone surrogate, which UTF-16 text may hold unescaped; values
  // with one are compared from the second write on only.
  if (!HasLoneSurrogate(r.value))
    fuzz::Check(fuzz::SameWideJsonValue(again.value, r.value), "the writer's text reads back as another value");
  const std::u16string rewritten = again.value.Serialize();
  const Reading third = Read(rewritten);
  fuzz::Check(third.error.empty() && third.consumed == rewritten.size(), "the writer's text does not read back");
  fuzz::Check(fuzz::SameWideJsonValue(third.value, again.value), "the writer's text reads back as another value");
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
