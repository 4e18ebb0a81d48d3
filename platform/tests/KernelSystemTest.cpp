#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "KernelPeer.h"
#include "platform/kernel/module.h"
#include "platform/kernel/system.h"
#include "platform/root.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScopedSystemSettings.h"
#include "platform/utf16.h"

namespace {

// The tests run with LANG=ja_JP.UTF-8 (cmake/TarnwickHelpers.cmake), so the UI language reads
// Japanese here as well.
TEST(SystemSettings, DefaultsAreWindows10InJapanese) {
  OSVERSIONINFOEXW ex{};
  ex.dwOSVersionInfoSize = sizeof ex;
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&ex)));
  EXPECT_EQ(ex.dwMajorVersion, 10u);
  EXPECT_EQ(ex.dwMinorVersion, 0u);
  EXPECT_EQ(ex.dwBuildNumber, 19045u);
  EXPECT_EQ(ex.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
  EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);
  OSVERSIONINFOW plain{};
  plain.dwOSVersionInfoSize = sizeof plain;
  EXPECT_TRUE(GetVersionExW(&plain));
  plain.dwOSVersionInfoSize = 12;
  EXPECT_FALSE(GetVersionExW(&plain));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_FALSE(GetVersionExW(nullptr));

  EXPECT_EQ(GetUserDefaultUILanguage(), 0x0411);
  EXPECT_EQ(GetSystemDefaultUILanguage(), 0x0411);
  EXPECT_EQ(GetUserDefaultLangID(), 0x0411);
  EXPECT_EQ(GetSystemDefaultLangID(), 0x0411);
  EXPECT_EQ(GetUserDefaultLCID(), 0x0411u);
  EXPECT_EQ(GetSystemDefaultLCID(), 0x0411u);

  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  WCHAR name[UNLEN + 1];
  DWORD size = UNLEN + 1;
  ASSERT_TRUE(GetComputerNameW(name, &size));
  EXPECT_EQ(std::u16string(name, size), tw::Utf8ToUtf16(host));
  size = UNLEN + 1;
  ASSERT_TRUE(GetUserNameW(name, &size));
  EXPECT_EQ(size, tw::WideLength(name) + 1);  // counts the terminator
  EXPECT_GT(size, 1u);

  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
  EXPECT_EQ(info.dwPageSize, static_cast<DWORD>(::sysconf(_SC_PAGESIZE)));
  EXPECT_GE(info.dwNumberOfProcessors, 1u);
  MEMORYSTATUSEX memory{};
  EXPECT_FALSE(GlobalMemoryStatusEx(&memory));  // dwLength not set
  memory.dwLength = sizeof memory;
  ASSERT_TRUE(GlobalMemoryStatusEx(&memory));
  EXPECT_GT(memory.ullTotalPhys, 0u);
  EXPECT_LE(memory.ullAvailPhys, memory.ullTotalPhys);
}

TEST(SystemSettings, TestsOverrideWhatTheSystemReports) {
  {
    tw::testing::ScopedSystemSettings settings;
    settings->majorVersion = 6;
    settings->minorVersion = 1;
    settings->servicePack = u"Service Pack 1";
    settings->servicePackMajor = 1;
    settings->userUiLanguage = LANG_USER_DEFAULT;
    settings->systemUiLanguage = 0x0409;
    settings->userName = u"tarou";
    settings->computerName = u"DESKTOP-1";
    settings->processorCount = 3;
    settings->totalPhysicalMemory = 8ull << 30;
    settings->availablePhysicalMemory = 2ull << 30;
    settings.Apply();

    OSVERSIONINFOEXW ex{};
    ex.dwOSVersionInfoSize = sizeof ex;
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&ex)));
    EXPECT_EQ(ex.dwMajorVersion, 6u);
    EXPECT_EQ(ex.dwMinorVersion, 1u);
    EXPECT_EQ(std::u16string(ex.szCSDVersion), u"Service Pack 1");
    EXPECT_EQ(ex.wServicePackMajor, 1);
    EXPECT_EQ(GetUserDefaultUILanguage(), LANG_USER_DEFAULT);
    EXPECT_EQ(GetSystemDefaultUILanguage(), 0x0409);

    WCHAR name[16];
    DWORD size = 3;
    EXPECT_FALSE(GetUserNameW(name, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, 6u);
    EXPECT_TRUE(GetUserNameW(name, &size));
    EXPECT_EQ(std::u16string(name), u"tarou");
    size = 9;
    EXPECT_FALSE(GetComputerNameW(name, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(size, 10u);
    EXPECT_TRUE(GetComputerNameW(name, &size));
    EXPECT_EQ(size, 9u);  // without the terminator
    EXPECT_EQ(std::u16string(name), u"DESKTOP-1");

    SYSTEM_INFO info{};
    GetNativeSystemInfo(&info);
    EXPECT_EQ(info.dwNumberOfProcessors, 3u);
    EXPECT_EQ(info.dwActiveProcessorMask, 7u);
    MEMORYSTATUS old{};
    GlobalMemoryStatus(&old);
    EXPECT_EQ(old.dwTotalPhys >> 20, 8192u);
    EXPECT_EQ(old.dwAvailPhys >> 20, 2048u);
    EXPECT_EQ(old.dwMemoryLoad, 75u);
  }
  EXPECT_EQ(GetSystemDefaultUILanguage(), 0x0411);  // restored at the end of the scope
  tw::SystemSettings changed;
  changed.userLangId = 0x0409;
  tw::SetSystemSettings(changed);
  tw::ResetPlatformState();  // a new root brings the defaults back
  EXPECT_EQ(GetUserDefaultLangID(), 0x0411);
}

TEST(SystemSettings, TheUiLanguageFollowsTheLocaleOfMessages) {
  const struct {
    const char* locale;
    LANGID language;
  } cases[] = {
      {"ja_JP.UTF-8", 0x0411}, {"ja", 0x0411},          {"ja_JP.eucJP", 0x0411}, {"C.UTF-8", 0x0409},
      {"C", 0x0409},           {"POSIX", 0x0409},       {"", 0x0409},            {"en_US.UTF-8", 0x0409},
      {"en_GB", 0x0809},       {"de_DE@euro", 0x0407},  {"de", 0x0407},          {"fr_CA.UTF-8", 0x0c0c},
      {"zh_CN.UTF-8", 0x0804}, {"de_XX", 0x0407},       {"xx_YY.UTF-8", 0x0409},
  };
  for (const auto& c : cases) EXPECT_EQ(tw::UiLanguageOfLocale(c.locale), c.language) << c.locale;

  // LC_ALL wins over LC_MESSAGES, which wins over LANG; an empty variable counts as unset.
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  } saved[] = {{"LC_ALL", {}}, {"LC_MESSAGES", {}}, {"LANG", {}}};
  for (auto& s : saved)
    if (const char* v = std::getenv(s.name)) s.value = v;
  ::setenv("LC_ALL", "", 1);
  ::setenv("LC_MESSAGES", "de_DE.UTF-8", 1);
  ::setenv("LANG", "ja_JP.UTF-8", 1);
  EXPECT_EQ(GetUserDefaultUILanguage(), 0x0407);
  EXPECT_EQ(GetSystemDefaultUILanguage(), 0x0407);
  ::setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_EQ(GetUserDefaultUILanguage(), 0x0409);
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_MESSAGES");
  EXPECT_EQ(GetUserDefaultUILanguage(), 0x0411);
  {
    // A language the settings table names wins over the locale.
    tw::testing::ScopedSystemSettings settings;
    settings->userUiLanguage = 0x0409;
    settings.Apply();
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x0409);
    EXPECT_EQ(GetSystemDefaultUILanguage(), 0x0411);
  }
  for (auto& s : saved) {
    if (s.value) {
      ::setenv(s.name, s.value->c_str(), 1);
    } else {
      ::unsetenv(s.name);
    }
  }
}

TEST(Environment, VariablesAreReadSetAndExpanded) {
  ASSERT_TRUE(SetEnvironmentVariableW(u"TW_TEST_PLACE", u"/home/ユーザー"));
  WCHAR buffer[64];
  EXPECT_EQ(GetEnvironmentVariableW(u"TW_TEST_PLACE", buffer, 64), 10u);
  EXPECT_EQ(std::u16string(buffer), u"/home/ユーザー");
  EXPECT_EQ(GetEnvironmentVariableW(u"tw_test_place", buffer, 64), 10u);  // names ignore case
  EXPECT_EQ(GetEnvironmentVariableW(u"TW_TEST_PLACE", buffer, 5), 11u);   // the room needed
  EXPECT_EQ(GetEnvironmentVariableW(u"TW_TEST_NONE", buffer, 64), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
  EXPECT_FALSE(SetEnvironmentVariableW(u"A=B", u"x"));

  struct Case {
    const char16_t* source;
    const char16_t* expanded;
  };
  const Case cases[] = {
      {u"%TW_TEST_PLACE%/x", u"/home/ユーザー/x"},
      {u"a%TW_TEST_NONE%b", u"a%TW_TEST_NONE%b"},
      {u"%TW_TEST_NONE%TW_TEST_PLACE%", u"%TW_TEST_NONE/home/ユーザー"},  // the closing '%' opens the next
      {u"100%", u"100%"},
      {u"%%", u"%%"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    WCHAR out[128];
    const DWORD n = ExpandEnvironmentStringsW(c.source, out, 128);
    EXPECT_EQ(std::u16string(out), c.expanded) << tw::Utf16ToUtf8(c.source);
    EXPECT_EQ(n, tw::WideLength(c.expanded) + 1);  // counts the terminator
  }
  WCHAR small[4];
  EXPECT_EQ(ExpandEnvironmentStringsW(u"%TW_TEST_PLACE%", small, 4), 11u);

  EXPECT_TRUE(SetEnvironmentVariableW(u"TW_TEST_PLACE", nullptr));
  EXPECT_EQ(GetEnvironmentVariableW(u"TW_TEST_PLACE", buffer, 64), 0u);
}

TEST(VersionResources, OurModulesCarryTheBuildsVersion) {
  WCHAR path[1024];
  GetModuleFileNameW(tw::ModuleHandleOf(reinterpret_cast<const void*>(&GetLastError)), path, 1024);
  DWORD handle = 7;
  const DWORD size = GetFileVersionInfoSizeW(path, &handle);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(handle, 0u);
  std::string block(size, '\0');
  EXPECT_FALSE(GetFileVersionInfoW(path, 0, size - 1, block.data()));
  ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, block.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", reinterpret_cast<LPVOID*>(&fixed), &length));
  EXPECT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
  EXPECT_EQ(fixed->dwFileVersionMS, (DWORD(TARNWICK_VERSION_MAJOR) << 16) | TARNWICK_VERSION_MINOR);
  EXPECT_EQ(fixed->dwFileVersionLS, DWORD(TARNWICK_VERSION_PATCH) << 16);
  EXPECT_EQ(fixed->dwFileType, VFT_DLL);

  DWORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translation), &length));
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(LOWORD(*translation), 0x0411);
  EXPECT_EQ(HIWORD(*translation), 0x04B0);
  const std::u16string key = tw::WideFormat(u"\\StringFileInfo\\%04x%04x\\FileVersion", LOWORD(*translation), HIWORD(*translation));
  WCHAR* text = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<LPVOID*>(&text), &length));
  const std::u16string expected =
      tw::WideFormat(u"%d.%d.%d.0", TARNWICK_VERSION_MAJOR, TARNWICK_VERSION_MINOR, TARNWICK_VERSION_PATCH);
  EXPECT_EQ(std::u16string(text), expected);
  EXPECT_EQ(length, expected.size() + 1);
  EXPECT_TRUE(VerQueryValueW(block.data(), u"/stringfileinfo/041104B0/ProductName", reinterpret_cast<LPVOID*>(&text), &length));
  EXPECT_EQ(std::u16string(text), u"Tarnwick");
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\041104b0\\SpecialBuild", reinterpret_cast<LPVOID*>(&text), &length));
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904b0\\FileVersion", reinterpret_cast<LPVOID*>(&text), &length));

  WCHAR program[1024];
  GetModuleFileNameW(nullptr, program, 1024);
  EXPECT_GT(GetFileVersionInfoSizeW(program, nullptr), 0u);

  tw::testing::ScopedTempDir dir;
  const std::u16string other = tw::Utf8ToUtf16(dir.path());
  EXPECT_EQ(GetFileVersionInfoSizeW(other.c_str(), nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
  EXPECT_EQ(GetFileVersionInfoSizeW((other + u"/missing.yx").c_str(), nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(VerQueryValueW(nullptr, u"\\", reinterpret_cast<LPVOID*>(&text), &length));
}

// Another program of the project is found by the version its note carries; a program without a
// note, a damaged file and a file cut short inside its section table have none.
TEST(VersionResources, AnotherProgramOfOursCarriesTheVersionOfItsNote) {
  const std::u16string peer = tw::testing::KernelPeerPath();
  const DWORD size = GetFileVersionInfoSizeW(peer.c_str(), nullptr);
  ASSERT_GT(size, 0u);
  std::string block(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoW(peer.c_str(), 0, size, block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", reinterpret_cast<LPVOID*>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, (1u << 16) | 5u);
  EXPECT_EQ(fixed->dwFileVersionLS, (5u << 16) | 3u);
  EXPECT_EQ(fixed->dwFileType, VFT_APP);
  WCHAR* text = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\041104b0\\FileVersion", reinterpret_cast<LPVOID*>(&text), &length));
  EXPECT_EQ(std::u16string(text), u"1.5.5.3");

  tw::testing::ScopedTempDir dir;
  const std::string peerBytes = [&] {
    std::ifstream in(tw::Utf16ToUtf8(peer), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {{"plain.txt", "FileVersion 9.9.9.9 TWVN"},
               {"cut", peerBytes.substr(0, 200)},
               {"headerless", std::string(64, '\x7f')}};
  for (const auto& file : files) {
    const std::string path = dir.path() + "/" + file.name;
    std::ofstream(path, std::ios::binary) << file.bytes;
    EXPECT_EQ(GetFileVersionInfoSizeW(tw::Utf8ToUtf16(path).c_str(), nullptr), 0u) << file.name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND)) << file.name;
  }
}

}  // namespace

TEST(SystemSettings, LocaleInfoGivesTheLanguageIdInHexadecimal) {
  tw::testing::ScopedSystemSettings settings;
  settings->systemLangId = 0x040C;
  settings->userLangId = 0x0409;
  settings.Apply();
  struct Case {
    LCID locale;
    const char16_t* text;
  } cases[] = {{LOCALE_SYSTEM_DEFAULT, u"040c"}, {LOCALE_USER_DEFAULT, u"0409"}, {0x0411, u"0411"}};
  for (const Case& c : cases) {
    WCHAR text[100] = {};
    EXPECT_EQ(GetLocaleInfoW(c.locale, LOCALE_ILANGUAGE, text, 100), 5);
    EXPECT_EQ(std::u16string(text), c.text) << c.locale;
  }
  EXPECT_EQ(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_ILANGUAGE, nullptr, 0), 5);
  WCHAR shortBuffer[4];
  EXPECT_EQ(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_ILANGUAGE, shortBuffer, 4), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  WCHAR other[100];
  EXPECT_EQ(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, 0x1004, other, 100), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FLAGS));
}
