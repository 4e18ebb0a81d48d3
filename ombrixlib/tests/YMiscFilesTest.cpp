#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "FakeClient.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIDirectoryService.h"
#include "ombrixlib/YMisc.h"
#include "ombrixlib/YShellFile.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/kernel/file.h"
#include "platform/kernel/module.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ShellExecuteLog.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;
using tw::testing::ShellExecuteLog;

std::u16string Wide(const fs::path& path) { return tw::Utf8ToUtf16(path.string()); }
std::u16string Text(const YString& text) { return text.c_str(); }

void Touch(const fs::path& path, const std::string& content = "x") {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << content;
}

// A host whose folder ids name folders of the test.
class FolderClient : public ombrixlib_test::FakeClient {
 public:
  std::map<UINT, std::u16string> folders;
  bool GetSpecialPath(UINT id, WCHAR** path) override {
    auto it = folders.find(id);
    if (it == folders.end()) return false;
    *path = static_cast<WCHAR*>(YyxAlloc(520 * sizeof(WCHAR)));
    std::memset(*path, 0, 520 * sizeof(WCHAR));
    std::copy(it->second.begin(), it->second.end(), *path);
    return true;
  }
};

class YMiscFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(tw::testing::CurrentTestRoot()) / "files";
    fs::create_directories(root_);
    YyxInit(&client_, nullptr);
  }
  void TearDown() override { YyxTerminate(); }

  std::u16string Folder(const char* name) {
    fs::create_directories(root_ / name);
    return Wide(root_ / name) + u"/";
  }

  fs::path root_;
  FolderClient client_;
};

TEST_F(YMiscFilesTest, FileTests) {
  Touch(root_ / "a.bin", "12345");
  EXPECT_TRUE(YMisc::IsFileExist(Wide(root_ / "a.bin").c_str()));
  EXPECT_TRUE(YMisc::IsFileExist(Wide(root_).c_str()));  // folders count
  EXPECT_FALSE(YMisc::IsFileExist(Wide(root_ / "none").c_str()));
  EXPECT_EQ(YMisc::GetFileSize(Wide(root_ / "a.bin").c_str()), 5u);
  EXPECT_EQ(YMisc::GetFileSize(Wide(root_).c_str()), 0u);
  EXPECT_EQ(YMisc::GetFileSize(Wide(root_ / "none").c_str()), 0u);
  EXPECT_TRUE(YMisc::IsFileExt(u"/x/page.URL", u".url"));
  EXPECT_FALSE(YMisc::IsFileExt(u"rl", u".url"));
  EXPECT_FALSE(YMisc::IsFileExt(u"/x/page.urls", u".url"));
}

TEST_F(YMiscFilesTest, FolderLookupTriesTheLanguageFoldersInOrder) {
  client_.folders = {{6, Folder("f6")}, {21, Folder("f21")}, {9, Folder("f9")}, {22, Folder("f22")},
                     {3, Folder("f3")}, {8, Folder("f8")}};
  YString found(u"before");
  EXPECT_FALSE(YMisc::IsFileExistInFolder(6, 9, u"t.ini", found));
  EXPECT_EQ(Text(found), u"before");  // left alone when nothing exists
  for (const char* folder : {"f22", "f9", "f21", "f6"}) {
    Touch(root_ / folder / "t.ini");
    ASSERT_TRUE(YMisc::IsFileExistInFolder(6, 9, u"t.ini", found));
    EXPECT_EQ(Text(found), Wide(root_ / folder / "t.ini"));
  }
  // The skin pair has no extra candidates.
  Touch(root_ / "f21" / "i.png");
  Touch(root_ / "f22" / "i.png");
  EXPECT_FALSE(YMisc::IsFileExistInFolder(3, 8, u"i.png", found));
  Touch(root_ / "f8" / "i.png");
  ASSERT_TRUE(YMisc::IsFileExistInFolder(3, 8, u"i.png", found));
  EXPECT_EQ(Text(found), Wide(root_ / "f8" / "i.png"));
}

TEST_F(YMiscFilesTest, FindResourceFilePrefersTheOverrideFolderAndEmptiesOnFailure) {
  client_.folders = {{32, Folder("override")}, {6, Folder("lang")}};
  YString found(u"before");
  EXPECT_FALSE(YMisc::FindResourceFile(u"r.txt", found));
  EXPECT_EQ(Text(found), u"");
  Touch(root_ / "lang" / "r.txt");
  ASSERT_TRUE(YMisc::FindResourceFile(u"r.txt", found));
  EXPECT_EQ(Text(found), Wide(root_ / "lang" / "r.txt"));
  Touch(root_ / "override" / "r.txt");
  ASSERT_TRUE(YMisc::FindResourceFile(u"r.txt", found));
  EXPECT_EQ(Text(found), Wide(root_ / "override" / "r.txt"));
}

// The override folder's style and language come from the profile's settings files.
TEST_F(YMiscFilesTest, FindResourceFileTriesTheChosenStyleAndLanguageFirst) {
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  ASSERT_TRUE(directories);
  Touch(root_ / "prefs.ini", "[General]\nStyle=night\nLanguage=english\n");
  Touch(root_ / "user.ini", "[General]\nLanguage=german\n");
  ASSERT_EQ(directories->SetPath(u"file.prefs.ini", Wide(root_ / "prefs.ini").c_str()), S_OK);
  ASSERT_EQ(directories->SetPath(u"file.user.ini", Wide(root_ / "user.ini").c_str()), S_OK);
  client_.folders = {{32, Folder("override")}, {6, Folder("lang")}};
  Touch(root_ / "override" / "r.txt");
  Touch(root_ / "override" / "default" / "english" / "r.txt");
  YString found;
  ASSERT_TRUE(YMisc::FindResourceFile(u"r.txt", found));
  EXPECT_EQ(Text(found), Wide(root_ / "override" / "r.txt"));
  Touch(root_ / "override" / "night" / "german" / "r.txt");
  ASSERT_TRUE(YMisc::FindResourceFile(u"r.txt", found));
  EXPECT_EQ(Text(found), Wide(root_ / "override" / "night" / "german" / "r.txt"));
  directories->RemovePath(u"file.prefs.ini");
  directories->RemovePath(u"file.user.ini");
}

TEST_F(YMiscFilesTest, FileNamesMadeSafe) {
  EXPECT_EQ(Text(YMisc::ReplaceUnuseFileNameChar(YString(u"a:b*c?.txt"), u'_')), u"a_b_c_.txt");
  struct Case {
    const char16_t* title;
    const char16_t* name;
  } cases[] = {{u"con.txt", u"_CON.txt"}, {u"aux", u"_AUX"}, {u"a<b>.u|rl", u"a-b-.u-rl"}, {u"", u"_"},
               {u"console.txt", u"console.txt"}};
  for (const Case& c : cases) EXPECT_EQ(Text(YMisc::MakeSurePrettyFileName(c.title, nullptr, nullptr)), c.name);
  std::u16string longTitle(100, u'a');
  EXPECT_EQ(Text(YMisc::MakeSurePrettyFileName((longTitle + u".url").c_str(), nullptr, nullptr)),
            std::u16string(80, u'a') + u".url");
}

TEST_F(YMiscFilesTest, HashesAreLowerCaseHex) {
  YString hash;
  YMisc::CreateHash16(u"http://example.com/", hash);
  std::u16string text = Text(hash);
  EXPECT_EQ(text.size(), 32u);
  EXPECT_EQ(text.find_first_not_of(u"0123456789abcdef"), std::u16string::npos);
}

TEST_F(YMiscFilesTest, RecursiveCopyAndRemoval) {
  Touch(root_ / "src" / "a.txt", "a");
  Touch(root_ / "src" / "sub" / "b.txt", "b");
  std::u16string destination = Wide(root_ / "dst");
  ASSERT_TRUE(YMisc::CopyRecursiveDirectory(destination.c_str(), Wide(root_ / "src").c_str(), false));
  EXPECT_TRUE(fs::exists(root_ / "dst" / "sub" / "b.txt"));
  EXPECT_FALSE(YMisc::CopyRecursiveDirectory(destination.c_str(), Wide(root_ / "none").c_str(), false));

  ASSERT_TRUE(YMisc::RemoveRecursiveDirectory(destination.c_str()));
  EXPECT_FALSE(fs::exists(root_ / "dst"));
  EXPECT_FALSE(YMisc::RemoveRecursiveDirectory(destination.c_str()));

  // A read-only file stays, and so does its folder.
  std::u16string locked = Wide(root_ / "src" / "sub" / "b.txt");
  SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(YMisc::RemoveRecursiveDirectory(Wide(root_ / "src").c_str()));
  EXPECT_TRUE(fs::exists(root_ / "src" / "sub" / "b.txt"));
  EXPECT_TRUE(YMisc::DeleteFileSafety(locked.c_str()));
  EXPECT_FALSE(fs::exists(root_ / "src" / "sub" / "b.txt"));
  EXPECT_TRUE(YMisc::DeleteFileSafety(locked.c_str()));  // missing: nothing to do
}

TEST_F(YMiscFilesTest, CopyStopsAtFoldersBeyondThePathLimit) {
  // A folder whose path is exactly 259 characters long, holding a sub-folder: the sub-folder's
  // path is over the limit.
  fs::path source = root_ / "s";
  fs::path destination = root_ / "d";
  fs::path deep = source;
  while (deep.string().size() + 11 < 259) deep /= "aaaaaaaaaa";
  deep /= std::string(259 - deep.string().size() - 1, 'b');
  ASSERT_EQ(deep.string().size(), 259u);
  Touch(source / "top.txt");
  Touch(deep / "sub" / "lost.txt");
  ASSERT_TRUE(YMisc::CopyRecursiveDirectory(Wide(destination).c_str(), Wide(source).c_str(), false));
  EXPECT_TRUE(fs::exists(destination / "top.txt"));
  fs::path deepCopy = destination / fs::relative(deep, source);
  EXPECT_TRUE(fs::is_directory(deepCopy));
  EXPECT_FALSE(fs::exists(deepCopy / "sub"));
}

TEST_F(YMiscFilesTest, RemovalTakesALinkToAFolderButNotWhatItPointsAt) {
  Touch(root_ / "kept" / "precious.txt", "p");
  Touch(root_ / "doomed" / "a.txt", "a");
  fs::create_directory_symlink(root_ / "kept", root_ / "doomed" / "link");
  ASSERT_TRUE(YMisc::RemoveRecursiveDirectory(Wide(root_ / "doomed").c_str()));
  EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "doomed")));
  EXPECT_TRUE(fs::exists(root_ / "kept" / "precious.txt"));
}

TEST_F(YMiscFilesTest, SpecialFoldersEndWithASeparator) {
  std::u16string desktop = Text(YMisc::GetSpecialFolder(CSIDL_DESKTOPDIRECTORY));
  ASSERT_FALSE(desktop.empty());
  EXPECT_EQ(desktop.back(), u'/');
  EXPECT_EQ(Text(YMisc::GetSpecialFolder(0x7F)), u"");
  WCHAR* path = nullptr;
  EXPECT_FALSE(YMisc::GetSpecialFolderPath(nullptr, &path, 0x7F, false));
  EXPECT_NE(path, nullptr);  // the caller frees it also on failure
  YyxFree(path);
  std::u16string quickLaunch = Text(YMisc::GetQuickLaunchFolder());
  EXPECT_NE(quickLaunch.find(u"Microsoft/Internet Explorer/Quick Launch/"), std::u16string::npos);
}

TEST_F(YMiscFilesTest, DesktopShortcutIsRemovedOnlyWhenItPointsAtThisProgram) {
  std::u16string desktop = Text(YMisc::GetSpecialFolder(CSIDL_DESKTOPDIRECTORY));
  fs::create_directories(tw::Utf16ToUtf8(desktop));
  ASSERT_TRUE(YMisc::SetupShowIcons(true, false));
  std::u16string link = desktop + u"Tarnwick.lnk";
  WCHAR program[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  EXPECT_EQ(Text(YShellFile::GetShortcutTarget(link.c_str())), program);

  ASSERT_TRUE(YShellFile::CreateShortCutFile(link.c_str(), u"/opt/other/browser", nullptr, nullptr, nullptr, nullptr,
                                             0, 1));
  EXPECT_TRUE(YMisc::SetupHideIcons(true, false));
  EXPECT_TRUE(YMisc::IsFileExist(link.c_str()));
  YMisc::SetupShowIcons(true, false);  // replaces the foreign link
  EXPECT_TRUE(YMisc::SetupHideIcons(true, false));
  EXPECT_FALSE(YMisc::IsFileExist(link.c_str()));
}

TEST_F(YMiscFilesTest, StartupRegistration) {
  client_.folders = {{1, Folder("program")}};
  EXPECT_FALSE(YMisc::IsRegisterStartup(u"Tarnwick.lnk"));
  ASSERT_TRUE(YMisc::RegisterStartup(u"Tarnwick.lnk", u"/silent"));
  EXPECT_TRUE(YMisc::IsRegisterStartup(u"Tarnwick.lnk"));
  WCHAR* startup = nullptr;
  YMisc::GetSpecialFolderPath(nullptr, &startup, CSIDL_STARTUP, false);
  tw::ShellLinkData link;
  ASSERT_EQ(tw::ReadShellLink((std::u16string(startup) + u"/Tarnwick.lnk").c_str(), link), S_OK);
  YyxFree(startup);
  EXPECT_EQ(link.arguments, u"/silent");
  EXPECT_EQ(link.target.front(), u'"');
  EXPECT_EQ(link.target.rfind(Folder("program"), 1), 1u);
  YMisc::UnRegisterStartup(u"Tarnwick.lnk");
  EXPECT_FALSE(YMisc::IsRegisterStartup(u"Tarnwick.lnk"));
}

TEST_F(YMiscFilesTest, ShellLinkFiles) {
  std::u16string link = Wide(root_ / "l.lnk");
  ASSERT_TRUE(YShellFile::CreateShortCutFile(link.c_str(), u"/a/one", u"d", u"-x", u"/a", u"/a/i.ico", 2, 1));
  ASSERT_TRUE(YShellFile::CreateShortCutFile(link.c_str(), u"/a/two", nullptr, nullptr, nullptr, nullptr, 0, 1));
  EXPECT_EQ(Text(YShellFile::GetShortcutTarget(link.c_str())), u"/a/two");
  Touch(root_ / "plain.lnk", "not a link");
  EXPECT_EQ(Text(YShellFile::GetShortcutTarget(Wide(root_ / "plain.lnk").c_str())), u"");
  EXPECT_EQ(Text(YShellFile::GetShortcutTarget(Wide(root_ / "none.lnk").c_str())), u"");
}

TEST_F(YMiscFilesTest, InternetShortcutFiles) {
  std::u16string path = Wide(root_ / "page.url");
  ASSERT_TRUE(YMisc::CreateInternetShortcutFile(path.c_str(), u"http://example.com/a"));
  EXPECT_EQ(Text(YMisc::GetInternetShortcutUrl(path.c_str())), u"http://example.com/a");
  EXPECT_FALSE(YMisc::CreateInternetShortcutFile(path.c_str(), nullptr));
  // Only ".url" files are read.
  std::u16string other = Wide(root_ / "page.txt");
  fs::copy_file(root_ / "page.url", root_ / "page.txt");
  EXPECT_EQ(Text(YMisc::GetInternetShortcutUrl(other.c_str())), u"");
}

void SetBrowserCommand(const std::u16string& command) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\Applications\\iexplore.exe\\shell\\open\\command", 0,
                            nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                 DWORD((command.size() + 1) * 2));
  RegCloseKey(key);
}

TEST_F(YMiscFilesTest, BrowserStartQuotesTheAddressSafely) {
  std::u16string browser = Wide(root_ / "iexplore");
  Touch(root_ / "iexplore", "#!/bin/sh\nexit 0\n");
  fs::permissions(root_ / "iexplore", fs::perms::owner_all);
  SetBrowserCommand(browser + u"%1");
  ASSERT_TRUE(YMisc::OpenIE(u"http://example.com/?q=\"a\" -b"));
  auto records = ShellExecuteLog::Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].verb, u"open");
  EXPECT_EQ(records[0].file, browser);
  EXPECT_EQ(records[0].parameters, u"\"http://example.com/?q=%22a%22 -b\"");
  EXPECT_EQ(records[0].show, SW_SHOW);
  // Split as the browser would: one parameter, the whole address.
  auto parameters = tw::SplitParameters(records[0].parameters);
  ASSERT_EQ(parameters.size(), 1u);
  EXPECT_EQ(parameters[0], u"http://example.com/?q=%22a%22 -b");

  ShellExecuteLog::Clear();
  // Addresses that the browser would read as switches are refused.
  EXPECT_FALSE(YMisc::OpenIE(u"-nohome"));
  EXPECT_FALSE(YMisc::OpenIE(u"/secure"));
  EXPECT_FALSE(YMisc::OpenIE(u""));
  EXPECT_TRUE(ShellExecuteLog::Records().empty());
}

TEST_F(YMiscFilesTest, BrowserStartFailsWithoutRegistryEntryOrProgram) {
  EXPECT_FALSE(YMisc::OpenIE(u"http://example.com/"));
  EXPECT_TRUE(ShellExecuteLog::Records().empty());
}

TEST_F(YMiscFilesTest, ProgramsOfTheWindowsFoldersStartOnlyWhenPresent) {
  EXPECT_FALSE(YMisc::ShellExecuteSystemDirectory(nullptr, u"open", u"notepad.exe", u"a.txt", nullptr, 1));
  EXPECT_TRUE(ShellExecuteLog::Records().empty());
  WCHAR system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  Touch(fs::path(tw::Utf16ToUtf8(system)) / "notepad.exe");
  EXPECT_TRUE(YMisc::ShellExecuteSystemDirectory(nullptr, u"edit", u"notepad.exe", u"a.txt", nullptr, 1));
  auto records = ShellExecuteLog::Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].verb, u"edit");
  EXPECT_EQ(records[0].parameters, u"a.txt");
}

}  // namespace
