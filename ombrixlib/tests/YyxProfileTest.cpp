#include "ombrixlib/YyxProfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ProbeRunner.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/kernel/file.h"
#include "platform/shell.h"
#include "platform/utf16.h"

namespace {

using ombrixlib_test::ProbeProgram;

std::string SpecialPath(UINT id) {
  WCHAR* path = nullptr;
  if (!YyxGetSpecialPath(id, &path)) return "<none>";
  std::string text = tw::Utf16ToUtf8(path);
  YyxFree(path);
  return text;
}

TEST(ProfileModeTest, AppDataModeKeepsEverythingUnderTheRoamingFolder) {
  ASSERT_TRUE(YyxIsAppData());
  EXPECT_TRUE(YyxIsMultiAccount());
  WCHAR appData[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData);
  std::string base = tw::Utf16ToUtf8(appData) + "/Ombrix Inc/Tarnwick5/";
  EXPECT_EQ(SpecialPath(YYX_PATH_BASE), base);
  EXPECT_TRUE(std::filesystem::is_directory(base));
  EXPECT_EQ(SpecialPath(YYX_PATH_PREFS), base + "prefs/");
  EXPECT_EQ(SpecialPath(YYX_PATH_TEMP), base + "~temp/");
  EXPECT_TRUE(std::filesystem::is_directory(base + "~temp"));
  EXPECT_TRUE(GetFileAttributesW(tw::Utf8ToUtf16(base + "~temp").c_str()) & FILE_ATTRIBUTE_HIDDEN);
  std::string shared = SpecialPath(YYX_PATH_SHARED_MEMORY);
  ASSERT_EQ(shared.size(), base.size() + std::string("~temp/boost/").size() + 33);
  EXPECT_EQ(shared.substr(0, base.size() + 12), base + "~temp/boost/");
  EXPECT_EQ(shared.find_first_not_of("0123456789abcdef", base.size() + 12), shared.size() - 1);
  EXPECT_TRUE(std::filesystem::is_directory(shared));
  WCHAR profile[520];
  ASSERT_TRUE(YyxGetProfileFolder(u"anyone", profile, 520));
  EXPECT_EQ(tw::Utf16ToUtf8(profile), base);
  WCHAR small[6];
  YyxGetProfileFolder(u"anyone", small, 6);
  EXPECT_EQ(tw::Utf16ToUtf8(small), base.substr(0, 5));
}

TEST(ProfileModeTest, UnknownSpecialPathIdLeavesTheOutValue) {
  WCHAR marker = 0;
  WCHAR* path = &marker;
  for (UINT id : {0u, 8u, 36u, 40u}) {
    EXPECT_FALSE(YyxGetSpecialPath(id, &path));
    EXPECT_EQ(path, &marker);
  }
}

TEST(ProfileModeTest, LocalMarkerSelectsOneProfilePerUserUnderTheProgramRoot) {
  ProbeProgram program;
  program.Touch(program.bin() / "Tarnwick.local");
  auto answers = program.Run();
  std::string root = program.RootText();
  EXPECT_EQ(answers["appdata"], "0");
  EXPECT_EQ(answers["multi"], "1");
  EXPECT_EQ(answers["program"], root);
  EXPECT_EQ(answers["profile-alice"], root + "users/alice/");
  EXPECT_TRUE(std::filesystem::is_directory(root + "users/alice"));
  // The first local profile folder is kept for the rest of the process.
  EXPECT_EQ(answers["profile-bob"], root + "users/alice/");
  EXPECT_EQ(answers["base"], root + "users/");
  EXPECT_EQ(answers["prefs"], root + "prefs/");
  EXPECT_EQ(answers["temp"], root + "users/alice/~temp/");
}

TEST(ProfileModeTest, AllUsersFolderSelectsOneSharedLocalProfile) {
  ProbeProgram program;
  program.Touch(program.bin() / "Tarnwick.local");
  std::filesystem::create_directories(program.root() / "users" / "All Users");
  auto answers = program.Run();
  std::string root = program.RootText();
  EXPECT_EQ(answers["multi"], "0");
  EXPECT_EQ(answers["profile-alice"], root + "users/All Users/");
  EXPECT_EQ(answers["profile-bob"], root + "users/All Users/");
  EXPECT_EQ(answers["temp"], root + "users/All Users/~temp/");
}

TEST(ProfileModeTest, WithoutMarkerTheProbeUsesAppData) {
  ProbeProgram program;
  auto answers = program.Run();
  EXPECT_EQ(answers["appdata"], "1");
  EXPECT_EQ(answers["profile-alice"], SpecialPath(YYX_PATH_BASE));
  EXPECT_FALSE(std::filesystem::exists(program.root() / "users"));
}

}  // namespace
