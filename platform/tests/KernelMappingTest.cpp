#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "KernelPeer.h"
#include "platform/kernel.h"
#include "platform/root.h"
#include "platform/testing/Wait.h"

namespace {

using tw::testing::ChildProcess;
using tw::testing::StartKernelPeer;

const SIZE_T kPage = static_cast<SIZE_T>(::sysconf(_SC_PAGESIZE));

SIZE_T RegionSize(LPCVOID view) {
  MEMORY_BASIC_INFORMATION info{};
  if (VirtualQuery(view, &info, sizeof info) != sizeof info) return 0;
  return info.RegionSize;
}

TEST(KernelMapping, ViewRegionIsTheSectionRoundedUpToPagesAndZeroFilled) {
  struct Case {
    DWORD size;
    SIZE_T region;
  };
  const Case cases[] = {{1, kPage}, {static_cast<DWORD>(kPage - 1), kPage}, {static_cast<DWORD>(kPage), kPage},
                        {static_cast<DWORD>(kPage + 1), 2 * kPage}};
  for (const Case& c : cases) {
    const std::string name = "section-" + std::to_string(c.size);
    HANDLE section =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, SEC_COMMIT | PAGE_READWRITE, 0, c.size, name.c_str());
    ASSERT_NE(section, nullptr);
    auto* view = static_cast<unsigned char*>(MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(RegionSize(view), c.region) << c.size;
    EXPECT_EQ(RegionSize(view + c.region - 1), kPage) << c.size;  // from the page that holds the address
    bool zero = true;
    for (SIZE_T i = 0; i < c.region; ++i) zero = zero && view[i] == 0;
    EXPECT_TRUE(zero) << c.size;
    EXPECT_TRUE(UnmapViewOfFile(view));
    CloseHandle(section);
  }
}

TEST(KernelMapping, NamedSectionIsSharedAndOutlivesItsHandleWhileMapped) {
  HANDLE created = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, SEC_COMMIT | PAGE_READWRITE, 0, 100, "shared");
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE again = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, SEC_COMMIT | PAGE_READWRITE, 0, 5000, "shared");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  HANDLE opened = OpenFileMappingA(FILE_MAP_ALL_ACCESS, TRUE, "shared");
  ASSERT_NE(opened, nullptr);
  auto* a = static_cast<char*>(MapViewOfFile(created, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  auto* b = static_cast<char*>(MapViewOfFile(opened, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(RegionSize(b), kPage);  // the existing section's size, not the second request's
  std::strcpy(a, "hello");
  EXPECT_STREQ(b, "hello");
  for (HANDLE h : {created, again, opened}) CloseHandle(h);
  EXPECT_STREQ(b, "hello");  // the views keep the section
  HANDLE stillThere = OpenFileMappingA(FILE_MAP_READ, FALSE, "shared");
  EXPECT_NE(stillThere, nullptr);
  CloseHandle(stillThere);
  UnmapViewOfFile(a);
  UnmapViewOfFile(b);
}

// Sections made one after another, as a channel makes one per message, may come to use the
// memory of earlier ones: each new one must still read as zeros, have its own size and vanish
// with its last handle. One whose creator overwrites its size reads as zeros past that size.
TEST(KernelMapping, EachNewSectionReadsAsZerosHowEverManyCameBefore) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const DWORD sizes[] = {static_cast<DWORD>(3 * page), 100, static_cast<DWORD>(page), static_cast<DWORD>(2 * page + 1)};
  for (int round = 0; round < 6; ++round) {
    const bool overwritten = round >= 3;
    for (DWORD size : sizes) {
      SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(size) + " bytes");
      HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr,
                                          SEC_COMMIT | PAGE_READWRITE | (overwritten ? SEC_CREATOR_OVERWRITES : 0), 0,
                                          size, round % 2 ? "message-a" : "message-b");
      ASSERT_NE(section, nullptr);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
      auto* view = static_cast<unsigned char*>(MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, 0));
      ASSERT_NE(view, nullptr);
      MEMORY_BASIC_INFORMATION info{};
      ASSERT_EQ(VirtualQuery(view, &info, sizeof info), sizeof info);
      const std::size_t region = (size + page - 1) / page * page;
      EXPECT_EQ(info.RegionSize, region);
      std::size_t dirty = 0;
      for (std::size_t i = overwritten ? size : 0; i < region; ++i) dirty += view[i] != 0;
      EXPECT_EQ(dirty, 0u);
      std::memset(view, 0xAB, region);  // what the next section must not see
      UnmapViewOfFile(view);
      CloseHandle(section);
      EXPECT_EQ(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, round % 2 ? "message-a" : "message-b"), nullptr);
    }
  }
}

TEST(KernelMapping, PeerWritesIntoASectionCreatedHere) {
  HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, SEC_COMMIT | PAGE_READWRITE, 0, 64, "peer-map");
  ChildProcess peer = StartKernelPeer(u"map-open-write peer-map \"written by peer\"");
  ASSERT_TRUE(peer.started());
  ASSERT_EQ(peer.Wait(), 0);
  auto* view = static_cast<char*>(MapViewOfFile(section, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  EXPECT_STREQ(view, "written by peer");
  UnmapViewOfFile(view);
  CloseHandle(section);

  // A section the peer alone held goes with it.
  ChildProcess creator = StartKernelPeer(u"map-create peer-own 10 abc exit 0");
  ASSERT_EQ(creator.Wait(), 0);
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "peer-own"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// What the root's objects keep in memory: every file below the objects folder but its guard.
std::vector<std::string> ObjectFiles() {
  std::vector<std::string> files;
  const std::string objects = tw::PlatformRuntimeFolder("objects");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(objects))
    if (!entry.is_directory() && entry.path().filename() != ".guard")
      files.push_back(entry.path().lexically_relative(objects).string());
  return files;
}

TEST(KernelMapping, NoSectionOrObjectFileOutlivesTheLastProcessOfTheRoot) {
  // A peer that ends with a closed section (a spare), a section and an event still open.
  ChildProcess ended = StartKernelPeer(u"map-create spare 100000 a close spare map-create open 5000 b event-create e exit 0");
  ASSERT_EQ(ended.Wait(), 0);
  EXPECT_EQ(ObjectFiles(), std::vector<std::string>{});

  // A peer killed with a spare and a section (larger, so that it is not made from the spare)
  // leaves them to the next process alone in the root, which takes them over and, at its own
  // end, goes without a trace.
  ChildProcess killed = StartKernelPeer(u"map-create spare 5000 a close spare map-create open 100000 b hang");
  ASSERT_TRUE(tw::testing::WaitUntil([] { return ObjectFiles().size() == 2; }));
  killed.Kill();
  ASSERT_TRUE(killed.Wait().has_value());
  ChildProcess next = StartKernelPeer(u"event-create probe exit 0");
  ASSERT_EQ(next.Wait(), 0);
  EXPECT_EQ(ObjectFiles(), std::vector<std::string>{});
}

TEST(KernelMapping, BadArgumentsGiveWindowsErrors) {
  EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, "empty"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "missing"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(MapViewOfFile(reinterpret_cast<HANDLE>(0x4444), FILE_MAP_ALL_ACCESS, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(UnmapViewOfFile(&kPage));
  MEMORY_BASIC_INFORMATION info{};
  EXPECT_EQ(VirtualQuery(&info, &info, sizeof info), 0u);
  EXPECT_EQ(VirtualQuery(&info, nullptr, sizeof info), 0u);

  HANDLE readOnly = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 10, nullptr);
  ASSERT_NE(readOnly, nullptr);
  EXPECT_EQ(MapViewOfFile(readOnly, FILE_MAP_WRITE, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(MapViewOfFile(readOnly, FILE_MAP_READ, 0, 100, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MAPPED_ALIGNMENT));
  void* view = MapViewOfFile(readOnly, FILE_MAP_READ, 0, 0, 0);
  EXPECT_NE(view, nullptr);
  UnmapViewOfFile(view);
  CloseHandle(readOnly);
}

TEST(KernelMapping, ASectionFileClaimingMoreThanItHoldsIsRefused) {
  HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "claims");
  ASSERT_NE(section, nullptr);
  // The object's file: "n-" and the name's bytes in hex; its header's size field follows the
  // magic and the kind.
  const std::string file = tw::PlatformRuntimeFolder("objects") + "/n-636c61696d73";
  const int fd = ::open(file.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  const std::uint64_t claimed = 0 - static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));  // wraps with the header page
  ASSERT_EQ(::pwrite(fd, &claimed, sizeof claimed, 8), static_cast<ssize_t>(sizeof claimed));
  ::close(fd);
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "claims"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  CloseHandle(section);
}

}  // namespace
