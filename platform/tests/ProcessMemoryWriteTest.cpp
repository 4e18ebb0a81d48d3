// Writes into this process's memory: read-only pages take the bytes and stay read-only; another
// process's memory and unmapped addresses are refused.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/kernel.h"

namespace {

// The permissions /proc/self/maps gives the mapping that holds the address.
std::string PermissionsAt(const void* address) {
  // Each line of the file begins with a hexadecimal range and the permission letters, so two
  // extractions are enough and the rest of the line is ignored.
  std::ifstream maps("/proc/self/maps");
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  for (std::string line; std::getline(maps, line);) {
    std::istringstream fields(line);
    std::string range, permissions;
    fields >> range >> permissions;
    const std::size_t dash = range.find('-');
    // The end of a range is exclusive: an address equal to it belongs to the next mapping, if
    // there is one.
    if (at >= std::stoull(range.substr(0, dash), nullptr, 16) && at < std::stoull(range.substr(dash + 1), nullptr, 16))
      return permissions;
  }
  // An address in no mapping gives an empty string, which can't equal "r--p", so the caller's
  // comparison fails.
  return {};
}

TEST(ProcessMemoryWrite, AReadOnlyPageTakesTheBytesAcrossItsEndAndKeepsItsProtection) {
  const long page = sysconf(_SC_PAGESIZE);
  void* mapped = mmap(nullptr, std::size_t(2 * page), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  char* bytes = static_cast<char*>(mapped);
  const char text[] = "across";
  SIZE_T written = 0;
  // With its terminator the text is 7 bytes. Starting 3 before the boundary, "acr" lands in the
  // first page and "oss" with the zero in the second.
  ASSERT_TRUE(WriteProcessMemory(GetCurrentProcess(), bytes + page - 3, text, sizeof text, &written));
  EXPECT_EQ(written, sizeof text);
  EXPECT_EQ(std::memcmp(bytes + page - 3, text, sizeof text), 0);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(PermissionsAt(bytes + i * page), "r--p") << i;
  munmap(mapped, std::size_t(2 * page));
}

TEST(ProcessMemoryWrite, AnotherProcessAndAnUnmappedAddressAreRefused) {
  char target[4] = {};
  const char text[] = "abc";
  EXPECT_FALSE(WriteProcessMemory(reinterpret_cast<HANDLE>(0x1234), target, text, sizeof text, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  const long page = sysconf(_SC_PAGESIZE);
  // Mapping a page and releasing it at once yields a page-aligned address that is known to have
  // nothing behind it.
  void* mapped = mmap(nullptr, std::size_t(page), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  munmap(mapped, std::size_t(page));
  EXPECT_FALSE(WriteProcessMemory(GetCurrentProcess(), mapped, text, sizeof text, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOACCESS));
}

}  // namespace
