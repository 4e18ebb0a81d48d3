// One block of a response, as the pass-through handler hands each block the engine reads to
// StripCompatibleMetaTag. The block comes from any page, so the blanking may only ever turn
// bytes of one line into blanks: it never reads past the block (the sanitizers watch a copy of
// exactly its size), never changes a byte into anything but a blank, and a block it reports
// unchanged is unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "CompatDocumentMode.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto block = std::make_unique<char[]>(size ? size : 1);
  if (size) std::memcpy(block.get(), data, size);
  const bool blanked = StripCompatibleMetaTag(block.get(), size);
  std::size_t changed = 0, first = size, last = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (block[i] == char(data[i])) continue;
    fuzz::Check(block[i] == ' ', "a byte became something other than a blank");
    ++changed;
    first = std::min(first, i);
    last = i;
  }
  fuzz::Check(blanked || changed == 0, "a block reported unchanged was changed");
  if (changed) {
    fuzz::Check(data[first] == '<' && data[last] == '>', "the blanked bytes are not one tag");
    for (std::size_t i = first; i <= last; ++i)
      fuzz::Check(data[i] != '\r' && data[i] != '\n', "the blanking crossed a line");
  }
  return 0;
}
