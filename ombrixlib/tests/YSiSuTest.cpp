#include "ombrixlib/YSiSu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/kernel/mapping.h"
#include "platform/kernel/object.h"
#include "platform/kernel/file.h"
#include "platform/kernel/profile.h"
#include "platform/shell.h"
#include "platform/utf16.h"

#include <unistd.h>

namespace {

// The queue without the outside helper: the test plays the helper on a thread of its own, or
// starts a program that ends at once.
class TestQueue : public YSiSu {
 public:
  explicit TestQueue(const char16_t* helper = nullptr) : helper_(helper) {}
  ~TestQueue() override { ReleaseArea(); }
  using YSiSu::InvokeProcess;
  using YSiSu::StopProcess;
  YSiSuArea* area() const { return m_pArea; }

 protected:
  bool StartHelper() override {
    if (!helper_) return true;
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = u"open";
    info.lpFile = helper_;
    info.lpParameters = u"Vantrel.exe Tarnwick";
    ShellExecuteExW(&info);
    m_hProcess = info.hProcess;
    return m_hProcess != nullptr;
  }

 private:
  const char16_t* helper_;
};

std::u16string Text(const char16_t* field) { return field; }

// The helper's side: the area as another process maps it, worked off once it is full.
class PlayedHelper {
 public:
  PlayedHelper() {
    thread_ = std::thread([this] {
      HANDLE mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, YSiSu::kAreaName);
      auto* area = mapping ? static_cast<YSiSuArea*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0)) : nullptr;
      while (area && !stop_ && std::atomic_ref<std::int32_t>(area->written).load() < YSiSu::kEntries) std::this_thread::yield();
      if (area) std::atomic_ref<std::int32_t>(area->processed).store(YSiSu::kEntries);
      if (area) UnmapViewOfFile(area);
      if (mapping) CloseHandle(mapping);
    });
  }
  ~PlayedHelper() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(YSiSuTest, EntryAfterAFullAreaWaitsForTheHelperAndStartsAgainAtTheFirst) {
  TestQueue queue;
  ASSERT_EQ(queue.InvokeProcess(), 1);
  EXPECT_TRUE(queue.JoinQueue()) << "nothing queued";
  PlayedHelper helper;
  for (int i = 0; i <= YSiSu::kEntries; ++i) queue.DeleteFileW((u"/x/" + std::u16string(1, char16_t(u'A' + i % 26))).c_str());
  EXPECT_EQ(queue.area()->written, 1);
  EXPECT_EQ(queue.area()->processed, 0);
  EXPECT_EQ(queue.area()->entries[0].type, YSU_DELETE_FILE);
  EXPECT_EQ(Text(queue.area()->entries[0].text1), std::u16string(u"/x/") + char16_t(u'A' + 100 % 26));
}

TEST(YSiSuTest, AnAreaThatAlreadyExistsIsNotTaken) {
  HANDLE other = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(YSiSuArea), YSiSu::kAreaName);
  ASSERT_NE(other, nullptr);
  TestQueue queue;
  EXPECT_EQ(queue.InvokeProcess(), 0);
  EXPECT_FALSE(queue.IsConnected());
  CloseHandle(other);
}

TEST(YSiSuTest, JoinEndsWhenTheHelperHasEnded) {
  TestQueue queue(u"/bin/true");
  ASSERT_EQ(queue.InvokeProcess(), 1);
  queue.SetJoinBound(600000);
  queue.DeleteFileW(u"/x/never");
  EXPECT_FALSE(queue.JoinQueue()) << "the helper ended with the entry undone";
}

TEST(YSiSuTest, EntriesCarryTheirTextsCutToTheirFields) {
  TestQueue queue;
  ASSERT_EQ(queue.InvokeProcess(), 1);
  const std::u16string longName(40, u'n');
  queue.UnRegisterProgID(u"a", u"b");
  queue.QueueUnRegisterProgIDEx(longName.c_str(), u"P", u"App");
  queue.WritePrivateProfileStringW(u"Section", u"Key", u"Value", u"/p/plugins.ini");
  queue.DoPostInstall(u"/bin/plugins/x.yx", u"/bin/tarnwick", u"/profile/");
  const YSiSuEntry* e = queue.area()->entries;
  EXPECT_EQ(e[0].type, YSU_REGISTER_PROGID);
  EXPECT_EQ(Text(e[0].text1), u"");
  EXPECT_EQ(Text(e[0].text3), u"a");
  EXPECT_EQ(Text(e[0].text4), u"b");
  EXPECT_EQ(e[1].type, YSU_UNREGISTER_PROGID_EX);
  EXPECT_EQ(Text(e[1].text1), longName.substr(0, 31) + u"\tP\tApp");
  EXPECT_EQ(e[2].type, YSU_WRITE_PROFILE_STRING);
  EXPECT_EQ(Text(e[2].text1), u"/p/plugins.ini");
  EXPECT_EQ(Text(e[2].text2), u"Value");
  EXPECT_EQ(Text(e[2].text3), u"Section");
  EXPECT_EQ(Text(e[2].text4), u"Key");
  EXPECT_EQ(e[3].type, YSU_DO_POST_INSTALL);
  EXPECT_EQ(Text(e[3].text3), u"/profile/");
  EXPECT_EQ(queue.area()->written, 4);
}

TEST(YSiSuTest, HelperCarriesOutChangesInsideItsRootsOnly) {
  WCHAR temp[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  const std::u16string folder = std::u16string(temp) + u"queued";
  const std::u16string outside = u"/tmp/tarnwick-vantrel-outside-" + tw::Utf8ToUtf16(std::to_string(::getpid()));
  const std::u16string helper = tw::Utf8ToUtf16(OMBRIXLIB_VANTREL);
  TestQueue queue(helper.c_str());
  ASSERT_EQ(queue.InvokeProcess(), 1);
  queue.CreateDirectoryW(folder.c_str());
  queue.WritePrivateProfileStringW(u"List", u"List1", u"Item", (folder + u"/plugins.ini").c_str());
  queue.CreateDirectoryW(outside.c_str());
  ASSERT_TRUE(queue.JoinQueue());
  EXPECT_EQ(queue.UpgradeVista(), 1);
  queue.StopProcess();
  WCHAR value[16] = {};
  GetPrivateProfileStringW(u"List", u"List1", u"", value, 16, (folder + u"/plugins.ini").c_str());
  EXPECT_EQ(std::u16string(value), u"Item");
  EXPECT_EQ(GetFileAttributesW(outside.c_str()), INVALID_FILE_ATTRIBUTES) << "outside the helper's roots";
  RemoveDirectoryW(outside.c_str());
}

}  // namespace
