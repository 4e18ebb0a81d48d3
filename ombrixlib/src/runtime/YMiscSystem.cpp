// YMisc: Windows and Internet Explorer versions, the visual style, the user's language, the
// client's numbers and system message texts.
#include <string>

#include "runtime/RegistryText.h"
#include "core_library/SystemInfo.h"
#include "ombrixlib/YDWManager.h"
#include "ombrixlib/YIClient.h"
#include "ombrixlib/YIClientSettingReader.h"
#include "ombrixlib/YMisc.h"
#include "ombrixlib/YThemeManager.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/system.h"
#include "platform/root.h"
#include "platform/user.h"
#include "platform/utf16.h"

#ifndef SM_SERVERR2
#define SM_SERVERR2 89
#endif

namespace {

constexpr DWORD kPlatform9x = 1;

bool ReadVersion(OSVERSIONINFOW& info) {
  info = OSVERSIONINFOW{};
  info.dwOSVersionInfoSize = sizeof info;
  return GetVersionExW(&info) != FALSE;
}

// -1, 0 or 1 as the running version compares with major.minor.
int CompareVersion(const OSVERSIONINFOW& info, unsigned major, unsigned minor) {
  if (info.dwMajorVersion != major) return info.dwMajorVersion > major ? 1 : -1;
  if (info.dwMinorVersion != minor) return info.dwMinorVersion > minor ? 1 : -1;
  return 0;
}

bool NtVersionIs(unsigned major, unsigned minor, int wanted) {
  OSVERSIONINFOW info;
  if (!ReadVersion(info) || info.dwPlatformId != VER_PLATFORM_WIN32_NT) return false;
  return CompareVersion(info, major, minor) == wanted;
}

// Facts read once and kept for the process. They come from the registry and the system settings
// under the platform root, so a new root (a test's) reads them again.
struct CachedFacts {
  std::u16string ieVersion;
  unsigned ieMajor = 0;
  unsigned ieMinor = 0;
  unsigned short localeLangId = 0;
};

CachedFacts& Facts() {
  static CachedFacts* facts = [] {
    tw::RegisterPlatformResetHandler([] { Facts() = CachedFacts{}; });
    return new CachedFacts;
  }();
  return *facts;
}

int CompareIe(unsigned major, unsigned minor) {
  unsigned runningMajor = 0, runningMinor = 0;
  YMisc::GetIEVer(runningMajor, runningMinor, false);
  if (runningMajor != major) return runningMajor > major ? 1 : -1;
  if (runningMinor != minor) return runningMinor > minor ? 1 : -1;
  return 0;
}

LANGID UserDefaultLanguage() {
  LANGID id = GetUserDefaultUILanguage();
  if (id == LANG_USER_DEFAULT) id = GetSystemDefaultUILanguage();
  if (id != 0 && id != LANG_SYSTEM_DEFAULT) return id;
  id = GetUserDefaultLangID();
  if (id != 0 && id != LANG_USER_DEFAULT) return id;
  return GetSystemDefaultLangID();
}

// ISO 639 and ISO 3166 names of the locales the platform reports; the platform keeps no
// locale database of its own.
struct LocaleNames {
  LCID lcid;
  const char16_t* language;
  const char16_t* country;
};
const LocaleNames kLocales[] = {
    {0x0411, u"ja", u"JP"}, {0x0409, u"en", u"US"}, {0x0809, u"en", u"GB"}, {0x0804, u"zh", u"CN"},
    {0x0404, u"zh", u"TW"}, {0x0412, u"ko", u"KR"}, {0x0407, u"de", u"DE"}, {0x040C, u"fr", u"FR"},
    {0x0410, u"it", u"IT"}, {0x0C0A, u"es", u"ES"}, {0x0419, u"ru", u"RU"}, {0x0416, u"pt", u"BR"},
};

}  // namespace

bool YMisc::IsWinNT() {
  OSVERSIONINFOW info;
  return ReadVersion(info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

bool YMisc::IsWin9X() {
  OSVERSIONINFOW info;
  return ReadVersion(info) && info.dwPlatformId == kPlatform9x;
}

bool YMisc::IsWinVerEqual(unsigned major, unsigned minor) { return NtVersionIs(major, minor, 0); }
bool YMisc::IsWinVerUpper(unsigned major, unsigned minor) { return NtVersionIs(major, minor, 1); }
bool YMisc::IsWinVerLower(unsigned major, unsigned minor) { return NtVersionIs(major, minor, -1); }

bool YMisc::MiscIsHigherWindowsXP() {
  OSVERSIONINFOW info;
  if (!ReadVersion(info) || info.dwPlatformId != VER_PLATFORM_WIN32_NT) return false;
  return info.dwMajorVersion > 5 || (info.dwMajorVersion == 5 && info.dwMinorVersion != 0);
}

YString YMisc::GetIEVerString() {
  std::u16string& cache = Facts().ieVersion;
  if (!cache.empty()) return YString(cache.c_str());
  HKEY key = nullptr;
  if (ombrixlib::OpenKeyChain(HKEY_LOCAL_MACHINE, {u"SOFTWARE", u"Microsoft", u"Internet Explorer"}, KEY_QUERY_VALUE,
                              &key) != ERROR_SUCCESS)
    return YString();
  OSVERSIONINFOW info;
  std::u16string text;
  bool found = false;
  if (ReadVersion(info) && info.dwMajorVersion > 5)
    found = ombrixlib::ReadStringValue(key, u"svcVersion", text, 260 * 2) == ERROR_SUCCESS && !text.empty();
  if (!found && ombrixlib::ReadStringValue(key, u"Version", text, 260 * 2) != ERROR_SUCCESS) text.clear();
  RegCloseKey(key);
  cache = text;
  return YString(cache.c_str());
}

bool YMisc::GetIEVer(unsigned& major, unsigned& minor, bool refresh) {
  CachedFacts& facts = Facts();
  if (refresh || facts.ieMajor == 0) {
    std::u16string text = std::u16string(GetIEVerString().c_str()).substr(0, 99);
    auto at = [&text](size_t i) { return i < text.size() ? text[i] : char16_t(0); };
    if (at(1) == u'.') {
      facts.ieMajor = unsigned(at(0) - u'0');
      facts.ieMinor = unsigned(at(2) - u'0');
    } else if (at(2) == u'.') {
      facts.ieMajor = unsigned(at(0) - u'0') * 10 + unsigned(at(1) - u'0');
      facts.ieMinor = unsigned(at(3) - u'0');
    }
  }
  major = facts.ieMajor;
  minor = facts.ieMinor;
  return true;
}

bool YMisc::IsIEVerEqual(unsigned major, unsigned minor) { return CompareIe(major, minor) == 0; }
bool YMisc::IsIEVerUpper(unsigned major, unsigned minor) { return CompareIe(major, minor) > 0; }
bool YMisc::IsIEVerLower(unsigned major, unsigned minor) { return CompareIe(major, minor) < 0; }

unsigned YMisc::GetVistaThemeKind() {
  if (!IsWinVerEqual(6, 0) && !IsWinVerUpper(6, 0)) return 0;
  YIClient* client = YyxGetClient();
  HWND window = client ? client->GetMainWindow() : nullptr;
  if (!window && !GetDesktopWindow()) return 0;
  YThemeManager* themes = YyxGetThemeManager();
  if (!themes || !themes->IsClientThemed()) return 3;
  int enabled = FALSE;
  YDWManager::DwmIsCompositionEnabled(enabled);
  return enabled ? 1 : 2;
}

YString YMisc::GetOSLongName() {
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) {
    OSVERSIONINFOW plain;
    ReadVersion(plain);
    info = OSVERSIONINFOEXW{};
    info.dwMajorVersion = plain.dwMajorVersion;
    info.dwMinorVersion = plain.dwMinorVersion;
    info.dwBuildNumber = plain.dwBuildNumber;
    info.dwPlatformId = plain.dwPlatformId;
    std::copy(std::begin(plain.szCSDVersion), std::end(plain.szCSDVersion), info.szCSDVersion);
  }
  std::u16string version = tw::WideFormat(u"%i.%i", int(info.dwMajorVersion), int(info.dwMinorVersion));
  std::u16string servicePack = info.szCSDVersion;
  std::u16string name = u"unknown";
  if (version == u"4.0") name = u"Windows 95";
  else if (version == u"4.10") name = u"Windows 98";
  else if (version == u"4.90") name = u"Windows Me";
  else if (version == u"3.51") name = u"Windows NT 3.51";
  DWORD build = info.dwBuildNumber;
  if (info.dwPlatformId == 0) {
    name = u"Win32s";
  } else if (info.dwPlatformId == kPlatform9x) {
    char16_t mark = servicePack.size() > 1 ? servicePack[1] : 0;
    if (version == u"4.0" && (mark == u'B' || mark == u'C')) name = u"Windows 95 OSR2";
    if (version == u"4.10" && mark == u'A') name = u"Windows 98 SE";
  } else if (info.dwPlatformId == VER_PLATFORM_WIN32_NT && version == u"4.0") {
    name = u"Windows NT 4.0";
  }
  if (info.dwPlatformId != VER_PLATFORM_WIN32_NT) build &= 0xFFFF;
  if (info.dwPlatformId != VER_PLATFORM_WIN32_NT || info.dwMajorVersion < 5)
    return YString(tw::WideFormat(u"%s (%s.%ld) %s", name.c_str(), version.c_str(), long(build), servicePack.c_str()).c_str());

  SYSTEM_INFO system{};
  GetNativeSystemInfo(&system);
  WORD architecture = system.wProcessorArchitecture;
  bool workstation = info.wProductType == VER_NT_WORKSTATION;
  WORD suite = info.wSuiteMask;
  std::u16string text;
  DWORD major = info.dwMajorVersion, minor = info.dwMinorVersion;
  if (major == 6 && (minor == 0 || minor == 1)) {
    if (minor == 1) {
      text = workstation ? u"Windows 7 " : u"Windows Server 2008 R2 ";
      text += OsEditionName61(GetProductInfoDynamic(major, minor));
    } else {
      text = workstation ? u"Windows Vista " : u"Windows Server 2008 ";
      text += OsEditionName60(GetProductInfoDynamic(major, minor));
    }
    if (architecture == PROCESSOR_ARCHITECTURE_AMD64) text += u", 64-bit";
    else if (architecture == PROCESSOR_ARCHITECTURE_INTEL) text += u", 32-bit";
  } else if (major == 5 && minor == 2) {
    if (GetSystemMetrics(SM_SERVERR2)) text = u"Windows Server 2003 R2, ";
    else if (suite == 0x2000) text = u"Windows Storage Server 2003";
    else if (workstation && architecture == PROCESSOR_ARCHITECTURE_AMD64) text = u"Windows XP Professional x64 Edition";
    else text = u"Windows Server 2003, ";
    if (!workstation) text += ServerEditionName52(architecture, suite);
  } else if (major == 5 && minor == 1) {
    text = u"Windows XP ";
    text += (suite & 0x200) ? u"Home Edition" : u"Professional";
  } else if (major == 5 && minor == 0) {
    text = u"Windows 2000 ";
    text += workstation ? u"Professional" : (suite & 0x80) ? u"Datacenter Server" : (suite & 0x2) ? u"Advanced Server" : u"Server";
  }
  if (!servicePack.empty()) text += u" " + servicePack;
  text += tw::WideFormat(u" (build %d)", int(build));
  return YString(text.c_str());
}

unsigned short YMisc::GetOSLocaleLangID() {
  // The system default locale's language id: the low 16 bits of its LCID.
  unsigned short& id = Facts().localeLangId;
  if (!id) id = static_cast<unsigned short>(GetSystemDefaultLCID() & 0xFFFF);
  return id;
}

YString YMisc::GetLocaleString() {
  LCID lcid = GetSystemDefaultLCID() & 0xFFFF;
  for (const LocaleNames& locale : kLocales)
    if (locale.lcid == lcid) return YString(tw::WideFormat(u"%s-%s", locale.language, locale.country).c_str());
  return YString(u"-");
}

unsigned short YMisc::GetDefaultLangID() { return UserDefaultLanguage(); }
unsigned short YMisc::GetDefaultPrimaryLangID() { return UserDefaultLanguage() & 0x3FF; }
unsigned short YMisc::GetDefaultSubLangID() { return UserDefaultLanguage() >> 10; }
unsigned short YMisc::GetDefaultSortID() { return static_cast<unsigned short>((GetSystemDefaultLCID() >> 16) & 0xF); }

unsigned short YMisc::GetLangID() {
  unsigned short id = 0;
  if (YIClient* client = YyxGetClient()) {
    YIClientSettingReader* reader = nullptr;
    if (client->GetModuleInterface(__uuidof(YIClientSettingReader), reinterpret_cast<void**>(&reader)) && reader) {
      id = reader->GetLanguageId(12);
      reader->Release();
    }
  }
  return id ? id : GetDefaultPrimaryLangID();
}

YString YMisc::GetUserLangFolder(unsigned short* langId) {
  LANGID id = GetUserDefaultLangID();
  if (id == 0 || id == LANG_USER_DEFAULT) id = GetSystemDefaultLangID();
  const char16_t* folder = u"english";
  unsigned short full = 1033;
  if ((id & 0x3FF) == 17) {
    folder = u"japanese";
    full = 1041;
  } else if ((id & 0x3FF) == 4) {
    folder = u"simplified_chinese";
    full = 2052;
  }
  if (langId) *langId = full;
  return YString(folder);
}

unsigned YMisc::GetClientMajorNumber() { return 3; }
unsigned YMisc::GetClientMinorNumber() { return 0; }
unsigned YMisc::GetClientReleaseNumber() { return 0; }
unsigned YMisc::GetClientBuildNumber() { return 3000211; }
unsigned YMisc::GetClientKind() { return 2; }

YString YMisc::GetFormatMessage(unsigned messageId, unsigned languageId) {
  WCHAR* buffer = nullptr;
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                nullptr, messageId, languageId, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  YString text;
  if (length && buffer) text = std::u16string(buffer, length).c_str();
  if (buffer) LocalFree(buffer);
  return text;
}
