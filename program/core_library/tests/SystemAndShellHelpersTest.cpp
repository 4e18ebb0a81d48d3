#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "ValueTestSupport.h"
#include "core_library/ClientInfoTexts.h"
#include "core_library/ShellHelpers.h"
#include "core_library/SystemInfo.h"
#include "platform/gdi.h"
#include "platform/kernel/file.h"
#include "platform/kernel/path.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScopedSystemSettings.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/ShellExecuteLog.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

void SetRegistryText(LPCWSTR subKey, LPCWSTR name, const std::u16string& text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           DWORD((text.size() + 1) * sizeof(char16_t))),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

class SystemInfo : public ::testing::Test {
 protected:
  void SetUp() override { ResetSystemInfoCachesForTesting(); }
  void TearDown() override { ResetSystemInfoCachesForTesting(); }
  tw::testing::ScopedSystemSettings settings_;
};

TEST_F(SystemInfo, InternetExplorerVersionIsReadOnceItExists) {
  EXPECT_EQ(Std(GetInternetExplorerVersion()), u"");
  EXPECT_FALSE(IsInternetExplorerVersionAtLeast(8, 0, 0));
  SetRegistryText(u"SOFTWARE\\Microsoft\\Internet Explorer", u"Version", u"9.11.9600.16428");
  SetRegistryText(u"SOFTWARE\\Microsoft\\Internet Explorer", u"svcVersion", u"11.0.9600.16428");
  EXPECT_EQ(Std(GetInternetExplorerVersion()), u"11.0.9600.16428");
  EXPECT_EQ(GetInternetExplorerVersionNumber(), 11.0);
  EXPECT_TRUE(IsInternetExplorerVersionAtLeast(11, 0, 9600));
  EXPECT_TRUE(IsInternetExplorerVersionAtLeast(8, 5, 99999));
  EXPECT_FALSE(IsInternetExplorerVersionAtLeast(11, 0, 9601));
}

TEST_F(SystemInfo, OsVersionComparesServicePacks) {
  settings_->majorVersion = 6;
  settings_->minorVersion = 1;
  settings_->servicePack = u"Service Pack 1";
  settings_.Apply();
  EXPECT_TRUE(IsOsVersionAtLeast(6, 1, 1));
  EXPECT_TRUE(IsOsVersionAtLeast(5, 9, 9));
  EXPECT_FALSE(IsOsVersionAtLeast(6, 2, 0));
  ResetSystemInfoCachesForTesting();
  settings_->servicePack = u"";
  settings_.Apply();
  EXPECT_FALSE(IsOsVersionAtLeast(6, 1, 1));
}

TEST_F(SystemInfo, DisplayNamesOfWindowsVersions) {
  struct Case {
    DWORD major, minor;
    BYTE productType;
    const char16_t* servicePack;
    DWORD build;
    DWORD edition;  // the product code that GetProductInfo answers
    const char16_t* prefix;
    const char16_t* header;
  } cases[] = {
      {6, 1, VER_NT_WORKSTATION, u"Service Pack 1", 7601, 0, u"Windows 7 ", u"Windows 7 SP1"},
      {6, 1, VER_NT_WORKSTATION, u"", 7601, PRODUCT_PROFESSIONAL, u"Windows 7 Professional Edition", u"Windows 7"},
      {6, 3, 3, u"", 9600, 0, u"Windows Server 2012 R2 (edition-code: 0x00000000)", u"Windows Server 2012 R2"},
      {6, 3, VER_NT_WORKSTATION, u"", 9600, PRODUCT_ENTERPRISE, u"Windows 8.1 Enterprise Edition", u"Windows 8.1"},
      {6, 0, VER_NT_WORKSTATION, u"", 6000, 0, u"Windows Vista ", u"Windows Vista"},
      {10, 0, VER_NT_WORKSTATION, u"", 19045, 0, u"Windows:10.0, ProductType:1, Edition:0 ",
       u"Windows:10.0, ProductType:1, Edition:0"},
      {10, 0, VER_NT_WORKSTATION, u"", 19045, PRODUCT_PROFESSIONAL, u"Windows:10.0, ProductType:1, Edition:48 ",
       u"Windows:10.0, ProductType:1, Edition:48"},
  };
  for (const Case& c : cases) {
    settings_->productEdition = c.edition;
    settings_->majorVersion = c.major;
    settings_->minorVersion = c.minor;
    settings_->productType = c.productType;
    settings_->servicePack = c.servicePack;
    settings_->buildNumber = c.build;
    settings_.Apply();
    const std::u16string full = Std(GetOsDisplayName());
    EXPECT_EQ(full.rfind(c.prefix, 0), 0u) << tw::Utf16ToUtf8(full);
    EXPECT_NE(full.find(u"(build " + tw::Utf8ToUtf16(std::to_string(c.build)) + u")"), std::u16string::npos);
    if (*c.servicePack) {
      EXPECT_NE(full.find(c.servicePack), std::u16string::npos);
    }
    EXPECT_EQ(Std(GetOsDisplayNameForHeader()), c.header);
  }
}

TEST_F(SystemInfo, LocaleAndUiLanguage) {
  EXPECT_EQ(Std(FormatLocaleName(0x0411)), u"ja-JP");
  EXPECT_EQ(Std(FormatLocaleName(0x0409)), u"en-US");
  settings_->systemLcid = 0x0407;
  settings_.Apply();
  EXPECT_EQ(GetSystemLocaleId(), 0x0407u);
  EXPECT_EQ(Std(GetSystemLocaleName()), u"de-DE");

  struct Case {
    LANGID userUi, systemUi, user, system, expected;
  } cases[] = {
      {0x0409, 0x0411, 0x0411, 0x0411, 0x0409},
      {0x0400, 0x0407, 0x0411, 0x0411, 0x0407},
      {0x0400, 0x0800, 0x040C, 0x0411, 0x040C},
      {0x0400, 0x0000, 0x0400, 0x0411, 0x0411},
  };
  for (const Case& c : cases) {
    settings_->userUiLanguage = c.userUi;
    settings_->systemUiLanguage = c.systemUi;
    settings_->userLangId = c.user;
    settings_->systemLangId = c.system;
    settings_.Apply();
    EXPECT_EQ(GetUiLanguageId(), c.expected);
  }
}

TEST_F(SystemInfo, MemoryAndDate) {
  settings_->totalPhysicalMemory = DWORDLONG(8) << 30;
  settings_->availablePhysicalMemory = DWORDLONG(3) << 30;
  settings_.Apply();
  DWORD total = 0, available = 0;
  GetPhysicalMemoryMb(&total, &available);
  EXPECT_EQ(total, 8192u);
  EXPECT_EQ(available, 3072u);
  EXPECT_GE(GetTodayDosDate() >> 9, 2024 - 1980);
}

class ShellHelpers : public ::testing::Test {
 protected:
  std::u16string Path(const std::string& name) const { return tw::Utf8ToUtf16(dir_.path() + "/" + name); }
  void Touch(const std::string& name) const { std::ofstream(dir_.path() + "/" + name) << "x"; }
  bool Exists(const std::string& name) const { return PathFileExistsW(Path(name).c_str()) != FALSE; }
  tw::testing::ScopedTempDir dir_;
};

TEST_F(ShellHelpers, FoldersAreCreatedForFilePathsAndFolderPaths) {
  EXPECT_FALSE(CreateFolderForPath(nullptr));
  EXPECT_FALSE(CreateFolderForPath(u""));
  EXPECT_TRUE(CreateFolderForPath(Path("a/b/file.txt").c_str()));
  EXPECT_TRUE(Exists("a/b"));
  EXPECT_FALSE(Exists("a/b/file.txt"));
  EXPECT_TRUE(CreateFolderForPath(Path("c\\d\\").c_str()));
  EXPECT_TRUE(Exists("c/d"));
  EXPECT_TRUE(CreateFolderForPath(Path("c/d/").c_str()));
}

TEST_F(ShellHelpers, RemovingEmptyTreesKeepsFilesAndDeletingTreesRemovesAll) {
  ASSERT_TRUE(CreateFolderForPath(Path("t/empty/deeper/").c_str()));
  ASSERT_TRUE(CreateFolderForPath(Path("t/full/").c_str()));
  Touch("t/full/file.txt");
  EXPECT_FALSE(RemoveEmptyFolderTree(Path("t").c_str()));
  EXPECT_FALSE(Exists("t/empty"));
  EXPECT_TRUE(Exists("t/full/file.txt"));
  EXPECT_TRUE(RemoveEmptyFolderTree(Path("missing").c_str()));

  Touch("t/top.txt");
  ASSERT_TRUE(SetFileAttributesW(Path("t/top.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(DeleteFolderTree(Path("t").c_str()));
  EXPECT_FALSE(Exists("t"));
  EXPECT_TRUE(DeleteFolderTree(Path("t").c_str()));
}

TEST_F(ShellHelpers, TreeRemovalsTakeLinksAwayWithoutFollowingThem) {
  ASSERT_TRUE(CreateFolderForPath(Path("outside/empty/").c_str()));
  Touch("outside/keep.txt");
  ASSERT_TRUE(CreateFolderForPath(Path("t/").c_str()));
  std::filesystem::create_directory_symlink(dir_.path() + "/outside", dir_.path() + "/t/link");
  EXPECT_FALSE(RemoveEmptyFolderTree(Path("t").c_str()));
  EXPECT_TRUE(Exists("outside/empty"));
  EXPECT_TRUE(DeleteFolderTree(Path("t").c_str()));
  EXPECT_FALSE(Exists("t"));
  EXPECT_TRUE(Exists("outside/keep.txt"));
  EXPECT_TRUE(Exists("outside/empty"));
}

TEST_F(ShellHelpers, ValidFileNames) {
  struct Case {
    const char16_t* title;
    const char16_t* name;
  } cases[] = {
      {u"a:b?.txt", u"a-b-.txt"}, {u"", u"_"},          {u"con.txt", u"_CON.txt"}, {u"aux", u"_AUX"},
      {u"Con.Con", u"_CON._CON"}, {u"com10.txt", u"com10.txt"}, {u"lpt9", u"_LPT9"},
      {u"a<b>c|d\"e*f/g\\h", u"a-b-c-d-e-f-g-h"},
  };
  for (const Case& c : cases) EXPECT_EQ(Std(MakeValidFileName(c.title)), c.name) << tw::Utf16ToUtf8(c.title);
  EXPECT_EQ(Std(MakeValidFileName(nullptr)), u"_");
  EXPECT_EQ(Std(MakeValidFileName(std::u16string(100, u'x').c_str())), std::u16string(80, u'x'));
  EXPECT_EQ(Std(MakeValidFileName(u"a?b", u"__")), u"a__b");
  // Null texts are the defaults: a device name never stays unprefixed, words never run together.
  EXPECT_EQ(Std(MakeValidFileName(u"a?b", nullptr, nullptr)), u"a-b");
  EXPECT_EQ(Std(MakeValidFileName(u"nul.txt", nullptr, nullptr)), u"_NUL.txt");
  EXPECT_EQ(Std(MakeValidFileName(nullptr, nullptr, nullptr)), u"_");
}

TEST_F(ShellHelpers, FolderWalkEntersMatchingFoldersAndSkipsMaskedEntries) {
  ASSERT_TRUE(CreateFolderForPath(Path("w/sub/").c_str()));
  Touch("w/one.txt");
  Touch("w/two");
  Touch("w/sub/three.txt");
  std::set<std::u16string> seen;
  const auto visit = [&](const CStringW& path, const CStringW& extension) {
    seen.insert(Std(path).substr(Path("w/").size()) + u"|" + Std(extension));
  };
  ForEachFileInFolder(Path("w").c_str(), visit, u"*", 0);
  EXPECT_EQ(seen, (std::set<std::u16string>{u"one.txt|.txt", u"two|", u"sub/three.txt|.txt"}));
  seen.clear();
  ForEachFileInFolder(Path("w").c_str(), visit, u"*", FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(seen, (std::set<std::u16string>{u"one.txt|.txt", u"two|"}));
  ForEachFileInFolder(Path("w").c_str(), nullptr, u"*", 0);
}

TEST_F(ShellHelpers, FolderWalkDoesNotEnterLinksBackToAFolderBeingWalked) {
  ASSERT_TRUE(CreateFolderForPath(Path("w/sub/").c_str()));
  ASSERT_TRUE(CreateFolderForPath(Path("elsewhere/").c_str()));
  Touch("w/sub/file.txt");
  Touch("elsewhere/other.txt");
  // Two links to an outer folder would multiply the walk without end.
  std::filesystem::create_directory_symlink(dir_.path() + "/w", dir_.path() + "/w/sub/up");
  std::filesystem::create_directory_symlink(dir_.path() + "/w", dir_.path() + "/w/sub/again");
  std::filesystem::create_directory_symlink(dir_.path() + "/elsewhere", dir_.path() + "/w/linked");
  std::multiset<std::u16string> seen;
  ForEachFileInFolder(Path("w").c_str(), [&](const CStringW& path, const CStringW&) {
    seen.insert(Std(path).substr(Path("w/").size()));
  }, u"*", 0);
  EXPECT_EQ(seen, (std::multiset<std::u16string>{u"sub/file.txt", u"linked/other.txt"}));
}

TEST_F(ShellHelpers, InternetShortcutsAreWrittenUnderAValidName) {
  CStringW path(Path("links/What? Now.url").c_str());
  ASSERT_TRUE(CreateInternetShortcut(path, u"https://example.com/a?b"));
  EXPECT_EQ(Std(path), Path("links/What- Now.url"));
  EXPECT_EQ(Std(ReadInternetShortcutUrl(path)), u"https://example.com/a?b");
  EXPECT_EQ(Std(ReadInternetShortcutUrl(CStringW(Path("none.url").c_str()))), u"");
  EXPECT_FALSE(CreateInternetShortcut(path, nullptr));
}

TEST_F(ShellHelpers, SpecialFoldersEndInASeparatorAndSystemMessagesHaveText) {
  const std::u16string desktop = Std(GetSpecialFolderPath(CSIDL_DESKTOP));
  ASSERT_FALSE(desktop.empty());
  EXPECT_EQ(desktop.back(), u'/');
  EXPECT_FALSE(Std(FormatSystemMessage(ERROR_FILE_NOT_FOUND)).empty());
  EXPECT_EQ(Std(FormatSystemMessage(0x7FFF1234)), u"");
}

TEST_F(ShellHelpers, StartingAMissingProgramShowsAnErrorAndStartsNothing) {
  tw::testing::ShellExecuteLog::Clear();
  tw::testing::ScriptedBoxes boxes;
  boxes.Do([](const tw::ModalBoxInfo& info) {
    PostMessageW(info.box, WM_COMMAND, MAKEWPARAM(info.defaultButton, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(info.box, info.defaultButton)));
  });
  const std::u16string missing = Path("missing.exe");
  EXPECT_FALSE(RunProgramElevatedAndWait(nullptr, missing.c_str(), nullptr, nullptr, SW_SHOW, true, true, 1000));
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].caption, u"File Not Found");
  EXPECT_EQ(boxes.shown()[0].text, missing);
  EXPECT_TRUE(tw::testing::ShellExecuteLog::Records().empty());
}

TEST_F(ShellHelpers, StartedProgramsAreWaitedFor) {
  tw::testing::ShellExecuteLog::Clear();
  EXPECT_TRUE(RunProgramElevatedAndWait(nullptr, u"/bin/true", nullptr, nullptr, SW_SHOW, false, true, 60000));
  const auto records = tw::testing::ShellExecuteLog::Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].verb, u"open");
  EXPECT_EQ(records[0].directory, u"/bin/");
  EXPECT_TRUE(records[0].started);
}

TEST_F(ShellHelpers, InternetExplorerComesFromItsRegisteredCommand) {
  EXPECT_FALSE(OpenUrlInInternetExplorer(u"https://example.com/"));
  tw::testing::ShellExecuteLog::Clear();
  Touch("iexplore.exe");
  SetRegistryText(u"SOFTWARE\\Classes\\Applications\\iexplore.exe\\shell\\open\\command", nullptr,
                  u" \"" + Path("iexplore.exe") + u"\" %1");
  OpenUrlInInternetExplorer(u"https://example.com/");
  const auto records = tw::testing::ShellExecuteLog::Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].file, Path("iexplore.exe"));
  EXPECT_EQ(records[0].parameters, u"\"https://example.com/\"");

  // An address stays one argument, whatever quotes or backslashes it holds.
  const std::pair<const char16_t*, const char16_t*> addresses[] = {
      {u"https://a/\" -extoff \"x", u"\"https://a/%22 -extoff %22x\""},
      {u"file://share\\", u"\"file://share\\\\\""},
      {u"https://a/\r\n/x\t", u"\"https://a/%0D%0A/x%09\""},
  };
  for (const auto& [address, parameters] : addresses) {
    tw::testing::ShellExecuteLog::Clear();
    OpenUrlInInternetExplorer(address);
    ASSERT_EQ(tw::testing::ShellExecuteLog::Records().size(), 1u);
    EXPECT_EQ(tw::testing::ShellExecuteLog::Records()[0].parameters, parameters);
  }
}

TEST_F(ShellHelpers, ClipboardTextInBothForms) {
  ASSERT_TRUE(SetClipboardText(nullptr, u"\u3042 text"));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  CStringW text;
  ASSERT_TRUE(GetClipboardText(nullptr, text));
  EXPECT_EQ(Std(text), u"\u3042 text");
  // Characters the ANSI code page lacks survive a copy and paste.
  ASSERT_TRUE(SetClipboardText(nullptr, u"caf\u00e9 \U0001F600 \u4e00"));
  ASSERT_TRUE(GetClipboardText(nullptr, text));
  EXPECT_EQ(Std(text), u"caf\u00e9 \U0001F600 \u4e00");
  ASSERT_TRUE(SetClipboardText(nullptr, u""));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_FALSE(GetClipboardText(nullptr, text));
}

TEST_F(ShellHelpers, User32CursorIsACopyTheCallerDestroys) {
  // This system has no "user32.dll" of cursor resources: the copy is of the standard arrow.
  HCURSOR cursor = LoadUser32Cursor();
  ASSERT_NE(cursor, nullptr);
  EXPECT_NE(cursor, LoadCursorW(nullptr, IDC_ARROW));
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(cursor, &info));
  EXPECT_FALSE(info.fIcon);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  EXPECT_TRUE(DestroyCursor(cursor));
}

TEST_F(ShellHelpers, ClipboardTextEndsWithItsBlock) {
  // Another program may put text on the clipboard without a terminating NUL.
  for (const UINT format : {UINT(CF_UNICODETEXT), UINT(CF_TEXT)}) {
    const bool wide = format == CF_UNICODETEXT;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, wide ? 4 : 2);
    ASSERT_NE(block, nullptr);
    void* bytes = GlobalLock(block);
    if (wide) {
      std::memcpy(bytes, u"ab", 4);
    } else {
      std::memcpy(bytes, "ab", 2);
    }
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(format, block);
    CloseClipboard();
    CStringW text;
    ASSERT_TRUE(GetClipboardText(nullptr, text));
    EXPECT_EQ(Std(text), u"ab");
  }
}

TEST(ClientInfoTexts, SecurityServicesInListOrder) {
  constexpr DWORD kRunning = 4, kOwnProcess = 0x10;
  const ActiveServiceEntry avira{u"AntiVirService", u"Avira AntiVir Guard", kOwnProcess, kRunning};
  const ActiveServiceEntry eset{u"ekrn", u"ESET Service", 0x20, kRunning};
  const ActiveServiceEntry core{u"Symantec Core LC", u"Symantec Core LC", kOwnProcess, kRunning};
  const ActiveServiceEntry netConnect{u"CLTNetCnService", u"Symantec Lic NetConnect service", kOwnProcess, kRunning};
  const ActiveServiceEntry stopped{u"ekrn", u"ESET Service", kOwnProcess, 1};
  const ActiveServiceEntry driver{u"ekrn", u"ESET Service", 0x1, kRunning};
  const ActiveServiceEntry renamed{u"ekrn", u"ESET service", kOwnProcess, kRunning};
  const ActiveServiceEntry kaspersky{u"AVP", u"Kaspersky Internet Security 7.0", kOwnProcess, kRunning};
  struct Case {
    std::vector<ActiveServiceEntry> services;
    const char16_t* text;
  } cases[] = {
      {{}, u""},
      {{avira, eset}, u"Avira AntiVir Guard"},
      {{eset, avira}, u"ESET Service"},
      {{core, avira, netConnect}, u"Avira AntiVir Guard"},
      {{core, netConnect}, u"Symantec"},
      {{netConnect, core}, u"Symantec"},
      {{core}, u""},
      {{stopped, driver, renamed}, u""},
      {{kaspersky}, u"Kaspersky Internet Security 7.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Std(FindSecurityServiceText(c.services)), c.text);
  EXPECT_EQ(Std(GetSecuritySoftwareText()), u"");
}

TEST(ClientInfoTexts, ProcessorDescription) {
  EXPECT_EQ(Std(TidyProcessorName(u"  Intel(R) Core(TM)  i7-3770 CPU  @ 3.40GHz ")), u"Intel Core i7-3770 CPU 3.40GHz");
  EXPECT_EQ(Std(TidyProcessorName(u" AMD(R) Ryzen(TM) 7 ")), u"AMD(R) Ryzen(TM) 7");
  tw::testing::ScopedSystemSettings settings;
  settings->processorCount = 8;
  settings.Apply();
  SetRegistryText(u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", u"ProcessorNameString",
                  u"Intel(R) Core(TM) i7-3770 CPU @ 3.40GHz");
  EXPECT_EQ(Std(GetCpuDescription()), u"8 of Intel Core i7-3770 CPU 3.40GHz");
}

TEST(ClientInfoTexts, InstallLocationKinds) {
  const CStringW desktop = GetSpecialFolderPath(CSIDL_DESKTOP);
  const CStringW programs = GetSpecialFolderPath(CSIDL_PROGRAM_FILES);
  ASSERT_FALSE(desktop.IsEmpty());
  EXPECT_EQ(Std(InstallLocationKindOf(desktop + u"Tarnwick/")), u"Desktop");
  if (!programs.IsEmpty()) {
    EXPECT_EQ(Std(InstallLocationKindOf(programs + u"Tarnwick/")), u"Program Files");
  }
  EXPECT_EQ(Std(InstallLocationKindOf(u"/opt/elsewhere/")), u"Somewhere");
}

TEST(ClientInfoTexts, FlashPlayerAndVisualStyleWithoutThoseComponents) {
  EXPECT_EQ(Std(GetFlashPlayerVersion()), u"");
  SetRegistryText(u"SOFTWARE\\Classes\\CLSID\\{D27CDB6E-AE6D-11cf-96B8-444553540000}\\InprocServer32", nullptr,
                  u"/no/such/Flash.ocx");
  EXPECT_EQ(Std(GetFlashPlayerVersion()), u"");
  EXPECT_EQ(Std(GetVisualStyleText()), u"Classic");
}

}  // namespace
