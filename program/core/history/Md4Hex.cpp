#include "Md4Hex.h"

#include <cstdint>
#include <cstring>

namespace history {
namespace {

std::uint32_t Rotate(std::uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

void Transform(std::uint32_t state[4], const unsigned char block[64]) {
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i)
    x[i] = std::uint32_t(block[i * 4]) | std::uint32_t(block[i * 4 + 1]) << 8 | std::uint32_t(block[i * 4 + 2]) << 16 |
           std::uint32_t(block[i * 4 + 3]) << 24;
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  auto f = [](std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & y) | (~x & z); };
  auto g = [](std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & y) | (x & z) | (y & z); };
  auto h = [](std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; };
  static constexpr int kRound1[4] = {3, 7, 11, 19}, kRound2[4] = {3, 5, 9, 13}, kRound3[4] = {3, 9, 11, 15};
  static constexpr int kOrder2[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
  static constexpr int kOrder3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
  std::uint32_t* regs[4] = {&a, &d, &c, &b};  // each step works on a, then d, c, b in turn
  for (int i = 0; i < 16; ++i) {
    std::uint32_t& r = *regs[i % 4];
    std::uint32_t& s1 = *regs[(i + 3) % 4];
    std::uint32_t& s2 = *regs[(i + 2) % 4];
    std::uint32_t& s3 = *regs[(i + 1) % 4];
    r = Rotate(r + f(s1, s2, s3) + x[i], kRound1[i % 4]);
  }
  for (int i = 0; i < 16; ++i) {
    std::uint32_t& r = *regs[i % 4];
    std::uint32_t& s1 = *regs[(i + 3) % 4];
    std::uint32_t& s2 = *regs[(i + 2) % 4];
    std::uint32_t& s3 = *regs[(i + 1) % 4];
    r = Rotate(r + g(s1, s2, s3) + x[kOrder2[i]] + 0x5A827999u, kRound2[i % 4]);
  }
  for (int i = 0; i < 16; ++i) {
    std::uint32_t& r = *regs[i % 4];
    std::uint32_t& s1 = *regs[(i + 3) % 4];
    std::uint32_t& s2 = *regs[(i + 2) % 4];
    std::uint32_t& s3 = *regs[(i + 1) % 4];
    r = Rotate(r + h(s1, s2, s3) + x[kOrder3[i]] + 0x6ED9EBA1u, kRound3[i % 4]);
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

std::u16string Md4Hex(const void* bytes, std::size_t count) {
  std::uint32_t state[4] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};
  const auto* data = static_cast<const unsigned char*>(bytes);
  std::size_t done = 0;
  for (; count - done >= 64; done += 64) Transform(state, data + done);
  unsigned char tail[128] = {};
  const std::size_t rest = count - done;
  if (rest) std::memcpy(tail, data + done, rest);
  tail[rest] = 0x80;
  const std::size_t tailSize = rest < 56 ? 64 : 128;
  const std::uint64_t bits = std::uint64_t(count) * 8;
  for (int i = 0; i < 8; ++i) tail[tailSize - 8 + i] = static_cast<unsigned char>(bits >> (8 * i));
  Transform(state, tail);
  if (tailSize == 128) Transform(state, tail + 64);
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  std::u16string text;
  text.reserve(32);
  for (std::uint32_t word : state)
    for (int i = 0; i < 4; ++i) {
      const unsigned byte = (word >> (8 * i)) & 0xFF;
      text += kDigits[byte >> 4];
      text += kDigits[byte & 0xF];
    }
  return text;
}

}  // namespace history
