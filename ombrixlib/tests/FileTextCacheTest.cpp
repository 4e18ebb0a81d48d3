// The cache is loaded by the first profile made after the platform root was set; every test has
// a root of its own, so each test here starts from the cache file it prepares.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

#include "FakeClient.h"
#include "IniTestSupport.h"
#include "ombrixlib/YIniProfile.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxMemory.h"
#include "ombrixlib/YyxProfile.h"

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's allocation hooks (its interface header does not come with g++ 12).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                          void (*)(const volatile void*));
#endif

namespace {

using ombrixlib_test::FakeClient;
using ombrixlib_test::ReadBytes;
using ombrixlib_test::Wide;
using ombrixlib_test::WriteBytes;

std::filesystem::path CacheFile() {
  WCHAR* folder = nullptr;
  YyxGetSpecialPath(YYX_PATH_SHARED_MEMORY, &folder);
  std::filesystem::path path(tw::Utf16ToUtf8(folder) + "file_cache_unicode.dat");
  YyxFree(folder);
  return path;
}

template <class T>
void Put(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

std::string Record(const std::u16string& path, long long modified, const std::u16string& text,
                   std::uint32_t magic = 0x12345678) {
  std::string out;
  Put(out, magic);
  Put(out, std::uint32_t(path.size()));
  out.append(reinterpret_cast<const char*>(path.data()), path.size() * 2);
  Put(out, modified);
  Put(out, std::uint32_t((text.size() + 1) * 2));
  out.append(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * 2);
  return out;
}

class FileTextCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    client_.fileCacheEnabled = true;
    YyxInit(&client_, nullptr);
  }
  void TearDown() override { YyxTerminate(); }

  std::filesystem::path File(const std::string& name) { return std::filesystem::path(temp_.path()) / name; }

  std::u16string Read(const std::filesystem::path& path, const char16_t* key = u"k") {
    YIniProfile profile;
    if (!profile.Initialize(Wide(path).c_str(), 0)) return u"<unread>";
    WCHAR buffer[64];
    profile.GetString(u"S", key, u"", buffer, 64, nullptr);
    return buffer;
  }

  FakeClient client_;
  tw::testing::ScopedTempDir temp_;
};

TEST_F(FileTextCacheTest, DamagedCacheFileKeepsTheRecordsBeforeTheDamage) {
  auto first = File("first.ini");
  auto second = File("second.ini");
  std::string cache;
  Put(cache, std::uint32_t(2));
  cache += Record(Wide(first), 0, u"[S]\r\nk=cached1\r\n");
  cache += Record(Wide(second), 0, u"[S]\r\nk=cached2\r\n", 0);
  std::filesystem::create_directories(CacheFile().parent_path());
  WriteBytes(CacheFile(), cache);
  // Neither file exists: only the cache can answer.
  EXPECT_EQ(Read(first), u"cached1");
  EXPECT_EQ(Read(second), u"<unread>");
}

#if defined(__SANITIZE_ADDRESS__)
std::atomic<bool> g_watchAllocations{false};
std::atomic<size_t> g_largestAllocation{0};

void WatchAllocation(const volatile void*, size_t size) {
  if (!g_watchAllocations) return;
  size_t largest = g_largestAllocation;
  while (size > largest && !g_largestAllocation.compare_exchange_weak(largest, size)) {
  }
}
void IgnoreFree(const volatile void*) {}
#endif

TEST_F(FileTextCacheTest, RecordClaimingMoreTextThanTheFileHoldsAllocatesNothingForIt) {
#if defined(__SANITIZE_ADDRESS__)
  auto first = File("first.ini");
  std::string cache;
  Put(cache, std::uint32_t(2));
  cache += Record(Wide(first), 0, u"[S]\r\nk=cached1\r\n");
  // A second record whose text size says 256 MB, in a file of a few bytes more.
  std::string damaged = Record(Wide(File("second.ini")), 0, u"[S]\r\nk=x\r\n");
  size_t sizeField = damaged.size() - (std::u16string(u"[S]\r\nk=x\r\n").size() + 1) * 2 - 4;
  std::uint32_t claimed = 0x10000000;
  std::memcpy(damaged.data() + sizeField, &claimed, 4);
  cache += damaged;
  std::filesystem::create_directories(CacheFile().parent_path());
  WriteBytes(CacheFile(), cache);

  ASSERT_EQ(__sanitizer_install_malloc_and_free_hooks(WatchAllocation, IgnoreFree), 1);
  g_watchAllocations = true;
  std::u16string answer = Read(first);
  g_watchAllocations = false;
  EXPECT_EQ(answer, u"cached1");
  EXPECT_LT(g_largestAllocation.load(), size_t(1) << 20);
#else
  GTEST_SKIP() << "allocations are watched through the address sanitizer";
#endif
}

TEST_F(FileTextCacheTest, CachesByPathWithoutRegardToCaseAndSavesTheRecords) {
  auto path = File("Settings.ini");
  WriteBytes(path, "[S]\nk=disk\n");
  EXPECT_EQ(Read(path), u"disk");  // the profile's destructor saved the cache
  std::string bytes = ReadBytes(CacheFile());
  std::uint32_t count = 0, magic = 0;
  std::memcpy(&count, bytes.data(), 4);
  std::memcpy(&magic, bytes.data() + 4, 4);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(magic, 0x12345678u);
  std::u16string text = u"[S]\nk=disk\n";
  EXPECT_EQ(bytes.size(), 4 + 4 + 4 + Wide(path).size() * 2 + 8 + 4 + (text.size() + 1) * 2);
  // Nothing but the cache file: no temporary file of the save is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(CacheFile().parent_path()), std::filesystem::directory_iterator()), 1);

  // A file deleted after it was cached is still answered, under any letter case.
  std::filesystem::remove(path);
  std::string upper = path.string();
  upper.replace(upper.size() - 12, 12, "SETTINGS.INI");
  EXPECT_EQ(Read(upper), u"disk");
}

TEST_F(FileTextCacheTest, ChangedFileIsReadAgain) {
  auto path = File("changing.ini");
  WriteBytes(path, "[S]\nk=one\n");
  EXPECT_EQ(Read(path), u"one");
  WriteBytes(path, "[S]\nk=two\n");
  auto later = std::filesystem::last_write_time(path) + std::chrono::seconds(10);
  std::filesystem::last_write_time(path, later);
  EXPECT_EQ(Read(path), u"two");
  // Same time again: the cached text answers, whatever the disk holds now.
  WriteBytes(path, "[S]\nk=three\n");
  std::filesystem::last_write_time(path, later);
  EXPECT_EQ(Read(path), u"two");
}

TEST_F(FileTextCacheTest, UserIniIsNeverCached) {
  auto path = File("USER.INI");
  WriteBytes(path, "[S]\nk=v\n");
  EXPECT_EQ(Read(path), u"v");
  std::filesystem::remove(path);
  EXPECT_EQ(Read(path), u"<unread>");
  EXPECT_FALSE(std::filesystem::exists(CacheFile()));
}

TEST_F(FileTextCacheTest, HostSayingNoDeletesTheCacheFileAtTheFirstRead) {
  std::filesystem::create_directories(CacheFile().parent_path());
  std::string cache;
  Put(cache, std::uint32_t(0));
  WriteBytes(CacheFile(), cache);
  client_.fileCacheEnabled = false;
  auto path = File("any.ini");
  WriteBytes(path, "[S]\nk=v\n");
  EXPECT_EQ(Read(path), u"v");
  EXPECT_FALSE(std::filesystem::exists(CacheFile()));
  // Off for the rest of the process, even when the host changes its mind.
  client_.fileCacheEnabled = true;
  EXPECT_EQ(Read(path), u"v");
  EXPECT_FALSE(std::filesystem::exists(CacheFile()));
}

TEST_F(FileTextCacheTest, ProfileIgnoringTheCacheSwitchesItOff) {
  auto path = File("ignored.ini");
  WriteBytes(path, "[S]\nk=v\n");
  YIniProfile profile;
  profile.IgnoreCache();
  ASSERT_TRUE(profile.Initialize(Wide(path).c_str(), 0));
  std::filesystem::remove(path);
  EXPECT_EQ(Read(path), u"<unread>");
}

}  // namespace
