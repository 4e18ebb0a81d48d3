/*
 * Runs YSetting and YSettingManager against real INI files, and YPropertyData against values held
 * in memory. The setting tests write raw bytes, open or name the file, read or write typed values,
 * then compare the bytes on disk, because changes stay in memory until Close. The property tests
 * keep a YValue outside the container, since holder and container share one value object and a
 * change made through one shows in the other.
 */
#include "ombrixlib/YSetting.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "IniTestSupport.h"
#include "platform/testing/FileFaults.h"

namespace {

using ombrixlib_test::ReadBytes;
using ombrixlib_test::Wide;
using ombrixlib_test::WriteBytes;

// Each test gets a temporary directory of its own, so a file left by one test cannot be found by
// another.
class YSettingTest : public ::testing::Test {
 protected:
  // Only builds the path and creates nothing, so the result can also stand for a file that must be
  // absent.
  std::filesystem::path File(const std::string& name) { return std::filesystem::path(temp_.path()) / name; }
  tw::testing::ScopedTempDir temp_;
};

TEST_F(YSettingTest, ReadsTypedValuesOfTheCurrentSection) {
  auto path = File("s.ini");
  // The numbers are chosen too large for their types: 300 comes back from ReadByte as 300 - 256 =
  // 44, and 70000 from ReadWord as 70000 - 65536 = 4464. The quotes around -1 and hello are not
  // part of the values read.
  WriteBytes(path,
             "[General]\nflag=TRUE\nyes=true\nbyte=300\nword=70000\ndword=\"-1\"\ntext=\"hello\"\n"
             "[Other]\nyes=false\n");
  YSetting setting;
  ASSERT_TRUE(setting.Open(Wide(path).c_str(), true));
  EXPECT_TRUE(setting.GetSection() == u"General");
  EXPECT_FALSE(setting.ReadBool(u"flag", true));  // only "true" itself counts
  EXPECT_TRUE(setting.ReadBool(u"yes", false));
  EXPECT_TRUE(setting.ReadBool(u"missing", true));
  EXPECT_EQ(setting.ReadByte(u"byte", 0), 300 & 0xFF);
  EXPECT_EQ(setting.ReadWord(u"word", 0), 70000 & 0xFFFF);
  EXPECT_EQ(setting.ReadDWord(u"dword", 0), 4294967295u);
  EXPECT_EQ(setting.ReadDWord(u"missing", 4294967295u), 4294967295u);
  EXPECT_TRUE(setting.ReadString(u"text", u"") == u"hello");
  EXPECT_TRUE(setting.ReadString(u"missing", u"fallback") == u"fallback");
  setting.SetSection(u"Other");
  EXPECT_FALSE(setting.ReadBool(u"yes", true));
  EXPECT_FALSE(setting.Open(Wide(File("missing.ini")).c_str(), true));
}

TEST_F(YSettingTest, WritableSettingReachesTheDiskOnClose) {
  auto path = File("w.ini");
  YSetting setting;
  setting.SetFileName(Wide(path).c_str(), false);
  EXPECT_TRUE(setting.WriteDWord(u"d", 4294967295u));
  EXPECT_TRUE(setting.WriteBool(u"b", true));
  EXPECT_TRUE(setting.WriteByte(u"y", 200));
  EXPECT_TRUE(setting.WriteWord(u"w", 65535));
  EXPECT_TRUE(setting.WriteString(u"s", u"t"));
  // The five writes have reported success by now, yet no file exists until Close.
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(setting.Close());
  // The file keeps the order of the writes, puts each value in quotes and ends the section with an
  // empty line. A DWORD is written as a signed number, so 4294967295 appears as -1 and must wrap
  // back when it is read again.
  EXPECT_EQ(ReadBytes(path), "[General]\r\nd=\"-1\"\r\nb=\"true\"\r\ny=\"200\"\r\nw=\"65535\"\r\ns=\"t\"\r\n\r\n");
  EXPECT_TRUE(setting.GetFileName().IsEmpty());
  YSetting reread;
  ASSERT_TRUE(reread.Open(Wide(path).c_str(), true));
  EXPECT_EQ(reread.ReadDWord(u"d", 0), 4294967295u);
  reread.WriteString(u"s", u"changed");
  reread.Close();  // read-only: not written
  EXPECT_NE(ReadBytes(path).find("s=\"t\""), std::string::npos);
}

TEST_F(YSettingTest, CloseReportsAWriteThatFailedAndLeavesTheFile) {
  auto path = File("f.ini");
  WriteBytes(path, "[General]\nk=old\n");
  YSetting setting;
  ASSERT_TRUE(setting.Open(Wide(path).c_str(), false));
  setting.WriteString(u"k", u"new");
  {
    // The fault lives only as long as this block, so it covers Close and is gone before the file
    // is read back.
    tw::testing::ScopedFileFault fault(tw::FileFaultKind::Write, 1, ERROR_DISK_FULL);
    EXPECT_FALSE(setting.Close());
  }
  EXPECT_EQ(ReadBytes(path), "[General]\nk=old\n");
  // Nothing read and nothing written: nothing to write, and no failure.
  YSetting untouched;
  EXPECT_FALSE(untouched.Open(Wide(File("absent.ini")).c_str(), false));
  EXPECT_TRUE(untouched.Close());
  EXPECT_FALSE(std::filesystem::exists(File("absent.ini")));
}

TEST_F(YSettingTest, ManagerSharesSettingsByExactPath) {
  auto path = File("m.ini");
  WriteBytes(path, "[General]\nk=v\n");
  YSettingManager manager;
  YSetting* first = manager.GetSetting(Wide(path).c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(manager.GetSetting(Wide(path).c_str()), first);
  std::string otherCase = path.string();
  otherCase.replace(otherCase.size() - 4, 4, "m.INI");
  WriteBytes(otherCase, "[General]\nk=w\n");
  YSetting* second = manager.GetSetting(Wide(otherCase).c_str());
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(manager.GetSetting(Wide(File("none.ini")).c_str()), nullptr);
  WriteBytes(File("none.ini"), "a=1\n");  // a failure is not remembered
  EXPECT_NE(manager.GetSetting(Wide(File("none.ini")).c_str()), nullptr);
}

TEST(YPropertyDataTest, RemovingClearsTheValueForOtherHoldersReplacingDoesNot) {
  YPropertyData data;
  YValue v;
  v.SetInt(5);
  data.SetProperty(u"p", v);
  EXPECT_TRUE(data.IsPropetyExist(u"p"));
  YValue got(data.GetProperty(u"p"));
  EXPECT_EQ(got.GetInt(), 5);
  data.RemoveProperty(u"p");
  EXPECT_FALSE(data.IsPropetyExist(u"p"));
  // v refers to the same object that the container held, so the removal shows here although v
  // itself was not touched.
  EXPECT_EQ(v.GetValueType(), YVALUE_NONE);

  YValue old;
  old.SetInt(1);
  YValue fresh;
  fresh.SetInt(2);
  data.SetProperty(u"q", old);
  // Setting the same value twice makes it replace itself, which must not clear it. The later
  // replacement by fresh must leave old an integer too.
  data.SetProperty(u"q", old);
  data.SetProperty(u"q", fresh);
  EXPECT_EQ(old.GetValueType(), YVALUE_INT);
  YValue now(data.GetProperty(u"q"));
  EXPECT_EQ(now.GetInt(), 2);
  EXPECT_EQ(data.GetProperty(u"none"), nullptr);
  data.SetProperty(u"n", nullptr);
  YValue empty(data.GetProperty(u"n"));
  EXPECT_EQ(empty.GetValueType(), YVALUE_NONE);
}

TEST(YPropertyDataTest, CopiesShareTheValueObjects) {
  YPropertyData data;
  YValue v;
  v.SetInt(3);
  data.SetProperty(u"p", v);
  YPropertyData copy(data);
  YValue shared(copy.GetProperty(u"p"));
  // Compares the object pointers, because two separate values that both hold 3 would not prove
  // sharing.
  EXPECT_EQ(static_cast<YIValue*>(shared), static_cast<YIValue*>(v));
  copy.ClearPropery();
  // Clearing the copy resets the shared object, which v sees, but the original container keeps its
  // own entry under the name.
  EXPECT_EQ(v.GetValueType(), YVALUE_NONE);
  EXPECT_TRUE(data.IsPropetyExist(u"p"));
}

}  // namespace
