#include "core_library/SystemInfo.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <unicode/uloc.h>

#include "core_library/StringEncoding.h"
#include "platform/kernel/module.h"
#include "platform/kernel/process.h"
#include "platform/kernel/system.h"
#include "platform/kernel/time.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

constexpr int kSwapButtonMetric = 23;  // SM_SWAPBUTTON
constexpr int kServerR2Metric = 89;    // SM_SERVERR2

struct SystemInfoCache {
  CStringW ieVersion;
  double ieVersionNumber = 0.0;
  bool ieParsed = false;
  unsigned ieMajor = 0, ieMinor = 0, ieBuild = 0;
  bool osRead = false;
  unsigned osMajor = 0, osMinor = 0, osServicePack = 0;
  bool architectureRead = false;
  WORD architecture = 0;
  int leftSwap = -1;
  int rightSwap = -1;
};

SystemInfoCache& Cache() {
  static SystemInfoCache cache;
  return cache;
}

bool ReadOpenKeyText(HKEY key, LPCWSTR valueName, CStringW& text, DWORD maxBytes) {
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  if ((type != REG_SZ && type != REG_EXPAND_SZ) || size % 2 != 0 || (maxBytes && size > maxBytes)) return false;
  if (size == 0) {
    text.Empty();
    return true;
  }
  std::vector<WCHAR> buffer(size / 2);
  if (RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
          ERROR_SUCCESS ||
      size % 2 != 0 || size == 0 || buffer[size / 2 - 1] != u'\0')
    return false;
  text = buffer.data();
  return true;
}

WORD NativeArchitecture() {
  SystemInfoCache& cache = Cache();
  if (!cache.architectureRead) {
    SYSTEM_INFO info{};
    GetNativeSystemInfo(&info);
    cache.architecture = info.wProcessorArchitecture;
    cache.architectureRead = true;
  }
  return cache.architecture;
}

// The modifiers and the buttons are asked while a message is handled: as they were when it was
// taken, not as they are by now (a busy thread handles a press after its release was read).
bool KeyDown(int key) { return (static_cast<USHORT>(GetKeyState(key)) & 0x8000) != 0; }

}  // namespace

bool ReadRegistryText(HKEY root, LPCWSTR subKey, LPCWSTR valueName, CStringW& text, DWORD maxBytes) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  const bool read = ReadOpenKeyText(key, valueName, text, maxBytes);
  RegCloseKey(key);
  return read;
}

CStringW GetInternetExplorerVersion() {
  SystemInfoCache& cache = Cache();
  if (!cache.ieVersion.IsEmpty()) return cache.ieVersion;
  HKEY software = nullptr, microsoft = nullptr, explorer = nullptr;
  CStringW version;
  bool opened = false;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_QUERY_VALUE, &software) == ERROR_SUCCESS) {
    if (RegOpenKeyExW(software, u"Microsoft", 0, KEY_QUERY_VALUE, &microsoft) == ERROR_SUCCESS) {
      if (RegOpenKeyExW(microsoft, u"Internet Explorer", 0, KEY_QUERY_VALUE, &explorer) == ERROR_SUCCESS) {
        opened = true;
        if (!IsOsVersionAtLeast(6, 0, 0) || !ReadOpenKeyText(explorer, u"svcVersion", version, 520) ||
            version.IsEmpty())
          if (!ReadOpenKeyText(explorer, u"Version", version, 0)) version.Empty();
        RegCloseKey(explorer);
      }
      RegCloseKey(microsoft);
    }
    RegCloseKey(software);
  }
  if (opened) cache.ieVersion = version;
  return version;
}

double GetInternetExplorerVersionNumber() {
  SystemInfoCache& cache = Cache();
  if (cache.ieVersionNumber >= 1.0) return cache.ieVersionNumber;
  const CStringW version = GetInternetExplorerVersion();
  const std::string narrow = tw::Utf16ToUtf8(version.GetString());
  const double number = std::atof(narrow.c_str());
  cache.ieVersionNumber = number;
  return number;
}

bool IsInternetExplorerVersionAtLeast(unsigned major, unsigned minor, unsigned build) {
  SystemInfoCache& cache = Cache();
  if (!cache.ieParsed) {
    std::vector<std::u16string> groups;
    MatchRegexGroups(GetInternetExplorerVersion().GetString(), u"(\\d+)[\\.,](\\d+)[\\.,](\\d+)", groups);
    if (groups.size() != 3) return false;
    cache.ieMajor = unsigned(tw::WideToULong32(groups[0].c_str(), nullptr, 10));
    cache.ieMinor = unsigned(tw::WideToULong32(groups[1].c_str(), nullptr, 10));
    cache.ieBuild = unsigned(tw::WideToULong32(groups[2].c_str(), nullptr, 10));
    cache.ieParsed = true;
  }
  if (cache.ieMajor != major) return cache.ieMajor > major;
  if (cache.ieMinor != minor) return cache.ieMinor > minor;
  return cache.ieBuild >= build;
}

bool IsOsVersionAtLeast(unsigned major, unsigned minor, unsigned servicePack) {
  SystemInfoCache& cache = Cache();
  if (!cache.osRead) {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExW(&info)) return false;
    cache.osMajor = info.dwMajorVersion;
    cache.osMinor = info.dwMinorVersion;
    std::u16string rest;
    cache.osServicePack = StripPrefix(info.szCSDVersion, u"Service Pack ", rest)
                              ? unsigned(tw::WideToULong32(rest.c_str(), nullptr, 10))
                              : 0;
    cache.osRead = true;
  }
  if (cache.osMajor != major) return cache.osMajor > major;
  if (cache.osMinor != minor) return cache.osMinor > minor;
  return cache.osServicePack >= servicePack;
}

namespace {

// The calling process's extended memory figures; all 0 when they cannot be read.
PROCESS_MEMORY_COUNTERS_EX OwnMemoryCounters() {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof(counters);
  if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PPROCESS_MEMORY_COUNTERS>(&counters),
                            sizeof(counters)))
    return PROCESS_MEMORY_COUNTERS_EX{};
  return counters;
}

}  // namespace

SIZE_T GetProcessWorkingSetBytes() { return OwnMemoryCounters().WorkingSetSize; }

SIZE_T GetProcessPrivateBytes() { return OwnMemoryCounters().PrivateUsage; }

namespace {

CStringW EditionOf62(DWORD code) {
  switch (code) {
    case 4: return u"Enterprise Edition";
    case 48: return u"Pro";
    case 101: return u"";
    default: return FormatString(u"(edition-code: 0x%08X)", unsigned(code));
  }
}

}  // namespace

CStringW FormatOsDisplayName(CStringW* nameOnly, CStringW* servicePack) {
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) {
    info = OSVERSIONINFOEXW{};
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) return CStringW();
  }
  if (info.dwPlatformId != VER_PLATFORM_WIN32_NT || info.dwMajorVersion <= 4) return CStringW();
  SYSTEM_INFO system{};
  GetNativeSystemInfo(&system);
  const WORD architecture = system.wProcessorArchitecture;
  const bool client = info.wProductType == VER_NT_WORKSTATION;
  const DWORD major = info.dwMajorVersion, minor = info.dwMinorVersion;

  CStringW name, edition, bitness;
  DWORD editionCode = info.wSuiteMask;
  if (major == 6) {
    editionCode = GetProductInfoDynamic(major, minor);
    if (minor == 3 || minor == 2) {
      name = minor == 3 ? (client ? u"Windows 8.1" : u"Windows Server 2012 R2")
                        : (client ? u"Windows 8" : u"Windows Server 2012");
      edition = EditionOf62(editionCode);
    } else if (minor == 1) {
      name = client ? u"Windows 7" : u"Windows Server 2008 R2";
      edition = OsEditionName61(editionCode);
    } else if (minor == 0) {
      name = client ? u"Windows Vista" : u"Windows Server 2008";
      edition = OsEditionName60(editionCode);
    }
    if (!name.IsEmpty()) {
      if (architecture == PROCESSOR_ARCHITECTURE_AMD64) bitness = u"64-bit";
      else if (architecture == PROCESSOR_ARCHITECTURE_INTEL) bitness = u"32-bit";
    }
  } else if (major > 6) {
    editionCode = GetProductInfoDynamic(major, minor);
  } else if (major == 5 && minor == 2) {
    const WORD suite = info.wSuiteMask;
    if (GetSystemMetrics(kServerR2Metric)) name = u"Windows Server 2003 R2";
    else if (suite == 0x2000) name = u"Windows Storage Server 2003";
    else if (client && architecture == PROCESSOR_ARCHITECTURE_AMD64) name = u"Windows XP Professional x64 Edition";
    else name = u"Windows Server 2003";
    if (!client) edition = ServerEditionName52(architecture, suite);
  } else if (major == 5 && minor == 1) {
    name = u"Windows XP";
    edition = (info.wSuiteMask & 0x200) ? u"Home Edition" : u"Professional";
  }
  if (name.IsEmpty())
    name = FormatString(u"Windows:%lu.%lu, ProductType:%u, Edition:%lu", (unsigned long)major, (unsigned long)minor,
                        unsigned(info.wProductType), (unsigned long)editionCode);
  if (nameOnly) *nameOnly = name;
  const CStringW pack(info.szCSDVersion);
  if (servicePack) *servicePack = pack;

  CStringW full = name + u" " + edition;
  if (!bitness.IsEmpty()) full += u", " + bitness;
  if (!pack.IsEmpty()) full += u" " + pack;
  full += FormatString(u" (build %lu)", (unsigned long)info.dwBuildNumber);
  return full;
}

CStringW GetOsDisplayName() { return FormatOsDisplayName(nullptr, nullptr); }

CStringW GetOsDisplayNameForHeader() {
  CStringW name, pack;
  FormatOsDisplayName(&name, &pack);
  if (!pack.IsEmpty()) {
    pack.Replace(u"Service Pack ", u"SP");
    name += u" " + pack;
  }
  return name;
}

bool Is64BitWindows() { return NativeArchitecture() == PROCESSOR_ARCHITECTURE_AMD64; }

void GetPhysicalMemoryMb(DWORD* totalMb, DWORD* availableMb) {
  MEMORYSTATUS status{};
  status.dwLength = sizeof status;
  GlobalMemoryStatus(&status);
  DWORD total = DWORD(status.dwTotalPhys >> 20), available = DWORD(status.dwAvailPhys >> 20);
  MEMORYSTATUSEX extended{};
  extended.dwLength = sizeof extended;
  if (GlobalMemoryStatusEx(&extended)) {
    total = DWORD(extended.ullTotalPhys >> 20);
    available = DWORD(extended.ullAvailPhys >> 20);
  }
  if (totalMb) *totalMb = total;
  if (availableMb) *availableMb = available;
}

WORD GetTodayDosDate() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  FILETIME file{};
  WORD date = 0, time = 0;
  if (!SystemTimeToFileTime(&now, &file) || !FileTimeToDosDateTime(&file, &date, &time)) return 0;
  return date;
}

LCID GetSystemLocaleId() { return GetSystemDefaultLCID(); }

CStringW GetSystemLocaleName() { return FormatLocaleName(GetSystemLocaleId()); }

CStringW FormatLocaleName(LCID locale) {
  // ICU knows the Windows locale numbers; it stands in for the locale table of Windows.
  char name[ULOC_FULLNAME_CAPACITY] = {};
  UErrorCode status = U_ZERO_ERROR;
  uloc_getLocaleForLCID(locale, name, sizeof name, &status);
  if (U_FAILURE(status) || !name[0]) return CStringW();
  char language[ULOC_LANG_CAPACITY] = {};
  char country[ULOC_COUNTRY_CAPACITY] = {};
  status = U_ZERO_ERROR;
  uloc_getLanguage(name, language, sizeof language, &status);
  uloc_getCountry(name, country, sizeof country, &status);
  if (U_FAILURE(status)) return CStringW();
  return CStringW(tw::Utf8ToUtf16(std::string(language) + "-" + country).c_str());
}

LANGID GetUiLanguageId() {
  LANGID language = GetUserDefaultUILanguage();
  if (language == LANG_USER_DEFAULT) language = GetSystemDefaultUILanguage();
  if (language != 0 && language != LANG_SYSTEM_DEFAULT) return language;
  language = GetUserDefaultLangID();
  if (language != 0 && language != LANG_USER_DEFAULT) return language;
  return GetSystemDefaultLangID();
}

bool IsControlKeyDown() { return KeyDown(VK_CONTROL); }
bool IsShiftKeyDown() { return KeyDown(VK_SHIFT); }
bool IsAltKeyDown() { return KeyDown(VK_MENU); }
bool IsMiddleButtonDown() { return KeyDown(VK_MBUTTON); }

bool IsLeftButtonDown(bool honourSwap) {
  int& swapped = Cache().leftSwap;
  if (swapped < 0) swapped = GetSystemMetrics(kSwapButtonMetric) ? 1 : 0;
  return KeyDown(honourSwap && swapped ? VK_RBUTTON : VK_LBUTTON);
}

bool IsRightButtonDown(bool honourSwap) {
  int& swapped = Cache().rightSwap;
  if (swapped < 0) swapped = GetSystemMetrics(kSwapButtonMetric) ? 1 : 0;
  return KeyDown(honourSwap && swapped ? VK_LBUTTON : VK_RBUTTON);
}

void ResetSystemInfoCachesForTesting() { Cache() = SystemInfoCache(); }
