// A fuzz target with planted faults, for the replay driver's own test: an input beginning with
// one of the words below fails the way a finding in a real target does.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::Bytes(data, size);
  if (input.starts_with("check")) fuzz::Fail("planted");
  if (input.starts_with("overflow")) {
    // One past the input's end: the driver hands over a copy of exactly its size.
    volatile std::uint8_t past = data[size];
    (void)past;
  }
  if (input.starts_with("hang")) {
    for (volatile bool forever = true; forever;) {
    }
  }
  if (input.starts_with("allocate")) {
    std::vector<char> big(std::size_t(64) << 20, 'x');
    if (std::memchr(big.data(), 'y', big.size())) std::abort();
  }
  if (input.starts_with("length")) {
    // The length the target saw, where the test reads it.
    std::fprintf(stderr, "probe saw %zu bytes\n", size);
  }
  return 0;
}
