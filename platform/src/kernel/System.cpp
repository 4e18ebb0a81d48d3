/*
 * Answers Windows system queries (version, languages, names, processors, memory, environment) from
 * a shared settings block, and in many cases from Linux itself. A typical query copies the
 * settings once, lets a value set there win over what sysconf, sysinfo, the password database or
 * the locale reports, then fills the caller's structure or buffer. Functions that fill a buffer
 * check its size first and report the size needed when it is too small, but differ in whether the
 * terminator counts. The variable functions bypass the settings and work on the process
 * environment under a lock of their own.
 */
#include "platform/kernel/system.h"

#include <pwd.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <unicode/uloc.h>

#include "platform/root.h"
#include "platform/utf16.h"

extern char** environ;

namespace {

// The lock guards every field of settings; readers take a whole copy under it instead of keeping a
// reference.
struct SettingsState {
  std::mutex lock;
  tw::SystemSettings settings;
};

// Builds the state on first use and never deletes it, so calls made during process exit still find
// it. The handler registered here puts default settings back in place but keeps the object, so the
// lock stays valid across a reset. That handler calls State() itself, so it must not run before
// this initializer has returned.
SettingsState& State() {
  static SettingsState* state = [] {
    auto* s = new SettingsState;
    tw::RegisterPlatformResetHandler([] {
      std::lock_guard<std::mutex> guard(State().lock);
      State().settings = tw::SystemSettings{};
    });
    return s;
  }();
  return *state;
}

// Looks up the effective user, not the real one, and turns to USER when the password database
// gives no name. The result is empty if both fail.
std::u16string LinuxUserName() {
  std::string name;
  long room = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when the system states no limit, hence the fixed size. The strings in entry
  // point into this buffer, so the name is copied out while the buffer is alive.
  std::string buffer(room > 0 ? static_cast<std::size_t>(room) : 16384, '\0');
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) name = found->pw_name;
  if (name.empty())
    if (const char* user = std::getenv("USER")) name = user;
  return tw::Utf8ToUtf16(name);
}

std::u16string HostName() {
  char name[256] = {};
  // Passing one byte less than the zeroed array keeps a terminator even if the host name is cut
  // short.
  if (::gethostname(name, sizeof name - 1) != 0) return u"localhost";
  return tw::Utf8ToUtf16(name);
}

// Copies text and its terminator when it fits; the caller has checked the room.
void CopyOut(const std::u16string& text, LPWSTR buffer) {
  std::memcpy(buffer, text.data(), text.size() * sizeof(WCHAR));
  buffer[text.size()] = 0;
}

// Holders may use pointers from getenv or environ only until they unlock, because
// SetEnvironmentVariableW can replace or free those strings. Results are therefore copied into
// std::string first. The lock is not recursive.
std::mutex& EnvironmentLock() {
  static std::mutex lock;
  return lock;
}

// The value of a variable, the exact name first and then without regard to case.
// Caller holds EnvironmentLock().
std::optional<std::string> FindVariable(const std::u16string& name) {
  const std::string narrow = tw::Utf16ToUtf8(name);
  if (const char* value = std::getenv(narrow.c_str())) return std::string(value);
  // Reached only when the exact name is absent. If several entries differ only in case, the first
  // in environ order wins.
  for (char** entry = environ; entry && *entry; ++entry) {
    const char* equals = std::strchr(*entry, '=');
    if (!equals) continue;
    const std::u16string entryName = tw::Utf8ToUtf16(std::string_view(*entry, static_cast<std::size_t>(equals - *entry)));
    if (tw::WideCompareNoCase(entryName, name) == 0) return std::string(equals + 1);
  }
  return std::nullopt;
}

// An environment entry is split at its first '=', so a name holding one could not be told from its
// value. Null and empty names are refused too.
bool ValidVariableName(LPCWSTR name) {
  if (!name || !*name) return false;
  for (LPCWSTR c = name; *c; ++c)
    if (*c == u'=') return false;
  return true;
}

}  // namespace

namespace tw {

// Returns a copy, so a caller that reads several fields from it sees one consistent set even if
// SetSystemSettings runs meanwhile.
SystemSettings CurrentSystemSettings() {
  std::lock_guard<std::mutex> guard(State().lock);
  return State().settings;
}

void SetSystemSettings(const SystemSettings& settings) {
  std::lock_guard<std::mutex> guard(State().lock);
  State().settings = settings;
}

// Turns a POSIX locale name into a Windows language id. "de_DE.UTF-8" is cut to "de_DE" and gives
// 0x0407; empty, "C", "POSIX" and names ICU cannot map give English.
LANGID UiLanguageOfLocale(const std::string& localeName) {
  constexpr LANGID kEnglish = 0x0409;
  // The codeset (".UTF-8") and the modifier ("@euro") do not change the language.
  std::string name = localeName.substr(0, localeName.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return kEnglish;
  if (name.rfind("ja", 0) == 0) return 0x0411;
  // ICU carries the table of Windows locale ids; a region it does not know falls back to the
  // language, and the language to its default region's id.
  const std::size_t region = name.find('_');
  // Without a '_' region is npos, so both candidates are the same name and the second try changes
  // nothing.
  for (const std::string& candidate : {name, name.substr(0, region)}) {
    const uint32_t lcid = uloc_getLCID(candidate.c_str());
    if (lcid == 0) continue;
    // The language id is the low 16 bits of the locale id; the sort order above them is dropped.
    LANGID id = LANGID(lcid & 0xFFFF);
    // The bits from 10 up hold the sublanguage. Plain "de" comes back as 0x0007, and setting bit
    // 10 makes it 0x0407.
    if ((id >> 10) == 0) id = LANGID((1u << 10) | id);  // a language alone: its default sublanguage
    return id;
  }
  return kEnglish;
}

// Follows the POSIX order of precedence for messages. A variable that is set but empty counts as
// unset, so LC_ALL="" lets LANG decide. The result is empty when none has a value.
std::string MessagesLocaleName() {
  std::lock_guard<std::mutex> guard(EnvironmentLock());
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return {};
}

}  // namespace tw

BOOL GetVersionExW(LPOSVERSIONINFOW info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The caller states which structure it passed through its size. Only the larger size permits the
  // writes through the extended type further down.
  const DWORD size = info->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const tw::SystemSettings s = tw::CurrentSystemSettings();
  info->dwMajorVersion = s.majorVersion;
  info->dwMinorVersion = s.minorVersion;
  info->dwBuildNumber = s.buildNumber;
  info->dwPlatformId = s.platformId;
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  // At most 127 characters are copied into the zeroed field, which leaves the last one as
  // terminator.
  const std::size_t n = s.servicePack.size() < 127 ? s.servicePack.size() : 127;
  std::memcpy(info->szCSDVersion, s.servicePack.data(), n * sizeof(WCHAR));
  if (size == sizeof(OSVERSIONINFOEXW)) {
    auto* ex = reinterpret_cast<OSVERSIONINFOEXW*>(info);
    ex->wServicePackMajor = s.servicePackMajor;
    ex->wServicePackMinor = s.servicePackMinor;
    ex->wSuiteMask = 0x0100;  // VER_SUITE_SINGLEUSERTS, as a desktop edition reports
    ex->wProductType = s.productType;
    ex->wReserved = 0;
  }
  return TRUE;
}

LANGID GetUserDefaultUILanguage() {
  const tw::SystemSettings s = tw::CurrentSystemSettings();
  // The locale is read anew at each call when no override is set, so a change to LANG shows at the
  // next call.
  return s.userUiLanguage ? *s.userUiLanguage : tw::UiLanguageOfLocale(tw::MessagesLocaleName());
}

LANGID GetSystemDefaultUILanguage() {
  const tw::SystemSettings s = tw::CurrentSystemSettings();
  return s.systemUiLanguage ? *s.systemUiLanguage : tw::UiLanguageOfLocale(tw::MessagesLocaleName());
}
// These four return the stored settings as they are; unlike the UI languages, they never consult
// the locale variables.
LANGID GetUserDefaultLangID() { return tw::CurrentSystemSettings().userLangId; }
LANGID GetSystemDefaultLangID() { return tw::CurrentSystemSettings().systemLangId; }
LCID GetUserDefaultLCID() { return tw::CurrentSystemSettings().userLcid; }
LCID GetSystemDefaultLCID() { return tw::CurrentSystemSettings().systemLcid; }

// Supports one query, the language id as four hex digits: 0x0411 gives "0411". Sizes and results
// count characters with the terminator, so success returns 5.
int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int count) {
  if (type != LOCALE_ILANGUAGE) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  if (count < 0 || (count > 0 && !data)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const tw::SystemSettings s = tw::CurrentSystemSettings();
  LANGID language = LANGID(locale & 0xFFFF);
  // The two default ids are placeholders whose low bits name no real language, so they are
  // replaced by the configured ones.
  if (locale == LOCALE_SYSTEM_DEFAULT) language = s.systemLangId;
  if (locale == LOCALE_USER_DEFAULT) language = s.userLangId;
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  const char16_t text[5] = {kDigits[(language >> 12) & 0xF], kDigits[(language >> 8) & 0xF], kDigits[(language >> 4) & 0xF],
                            kDigits[language & 0xF], 0};
  // A count of zero asks for the size, and data may then be null.
  if (count == 0) return 5;
  if (count < 5) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(data, text, sizeof text);
  return 5;
}

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const tw::SystemSettings s = tw::CurrentSystemSettings();
  const std::u16string name = s.userName ? *s.userName : LinuxUserName();
  // The size counts the terminator on success and on failure alike: "bob" reports 4 both times.
  const DWORD needed = static_cast<DWORD>(name.size() + 1);
  if (!buffer || *size < needed) {
    *size = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  CopyOut(name, buffer);
  *size = needed;
  return TRUE;
}

BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const tw::SystemSettings s = tw::CurrentSystemSettings();
  const std::u16string name = s.computerName ? *s.computerName : HostName();
  // Unlike GetUserNameW, only the failure path counts the terminator. "host" reports 5 when the
  // buffer is too small and 4 once copied.
  if (!buffer || *size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  CopyOut(name, buffer);
  *size = static_cast<DWORD>(name.size());
  return TRUE;
}

void GetSystemInfo(LPSYSTEM_INFO info) {
  if (!info) return;
  const tw::SystemSettings s = tw::CurrentSystemSettings();
  *info = SYSTEM_INFO{};
  // sysconf may return -1, in which case one processor is reported.
  const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
  const DWORD count = s.processorCount ? *s.processorCount : static_cast<DWORD>(processors > 0 ? processors : 1);
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
  info->dwPageSize = static_cast<DWORD>(::sysconf(_SC_PAGESIZE));
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(0x10000);
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(0x00007FFFFFFEFFFFull);
  // Sets one bit per processor, so 4 gives 0xF. Shifting a 64-bit value by 64 is undefined in C++,
  // so 64 or more takes the full mask directly.
  info->dwActiveProcessorMask = count >= 64 ? ~DWORD_PTR(0) : ((DWORD_PTR(1) << count) - 1);
  info->dwNumberOfProcessors = count;
  info->dwProcessorType = PROCESSOR_AMD_X8664;
  info->dwAllocationGranularity = 65536;
  info->wProcessorLevel = 6;
  info->wProcessorRevision = 0;
}

void GetNativeSystemInfo(LPSYSTEM_INFO info) { GetSystemInfo(info); }

namespace {

// The topology the system describes under /sys for the first 64 logical processors:
// (package, core) of each.
std::map<std::pair<int, int>, ULONG_PTR> CoresFromTopology(DWORD logical) {
  std::map<std::pair<int, int>, ULONG_PTR> cores;
  for (DWORD cpu = 0; cpu < logical && cpu < 64; ++cpu) {
    const std::string base = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
    // A stream that failed to open leaves these values alone, so without topology files each
    // processor counts as a core of its own in package 0.
    int package = 0;
    int core = static_cast<int>(cpu);
    std::ifstream(base + "physical_package_id") >> package;
    std::ifstream(base + "core_id") >> core;
    cores[{package, core}] |= ULONG_PTR(1) << cpu;
  }
  return cores;
}

// Lists one record per core, ordered by package and core, followed by one per package.
std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> ProcessorRecords() {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  // Masks have 64 bits, so processors past the 64th are left out.
  const DWORD logical = std::min<DWORD>(info.dwNumberOfProcessors, 64);
  const tw::SystemSettings s = tw::CurrentSystemSettings();
  std::map<std::pair<int, int>, ULONG_PTR> cores;
  // The override needs both numbers, and neither may be zero, since they serve as divisors below.
  if (s.processorPackages && s.coresPerPackage && *s.processorPackages && *s.coresPerPackage) {
    const DWORD count = *s.processorPackages * *s.coresPerPackage;
    for (DWORD cpu = 0; cpu < logical; ++cpu) {
      // Deals processors round-robin over cores numbered across all packages. With 2 packages of 2
      // cores and 8 processors, processor 5 lands on core 1 of package 0, whose mask becomes 0x22.
      // Cores beyond the processor count get no record.
      const DWORD core = cpu % count;
      cores[{static_cast<int>(core / *s.coresPerPackage), static_cast<int>(core)}] |= ULONG_PTR(1) << cpu;
    }
  } else {
    cores = CoresFromTopology(logical);
  }
  std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> records;
  std::map<int, ULONG_PTR> packages;
  for (const auto& [place, mask] : cores) {
    SYSTEM_LOGICAL_PROCESSOR_INFORMATION record{};
    record.ProcessorMask = mask;
    record.Relationship = RelationProcessorCore;
    // The flag marks a core that runs more than one logical processor.
    record.ProcessorCore.Flags = std::popcount(mask) > 1 ? 1 : 0;
    records.push_back(record);
    // A package's mask is the union of its cores: in the 2 by 2 example, 0x11 and 0x22 make 0x33.
    packages[place.first] |= mask;
  }
  for (const auto& [package, mask] : packages) {
    SYSTEM_LOGICAL_PROCESSOR_INFORMATION record{};
    record.ProcessorMask = mask;
    record.Relationship = RelationProcessorPackage;
    records.push_back(record);
  }
  return records;
}

}  // namespace

BOOL GetLogicalProcessorInformation(PSYSTEM_LOGICAL_PROCESSOR_INFORMATION buffer, PDWORD length) {
  if (!length) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> records = ProcessorRecords();
  // The length is in bytes, not records. The list is rebuilt at every call, so the size needed may
  // change between a sizing call and the next one.
  const DWORD needed = static_cast<DWORD>(records.size() * sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION));
  if (!buffer || *length < needed) {
    *length = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::copy(records.begin(), records.end(), buffer);
  *length = needed;
  return TRUE;
}

BOOL GetProductInfo(DWORD, DWORD, DWORD, DWORD, PDWORD productType) {
  if (!productType) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *productType = tw::CurrentSystemSettings().productEdition;
  return TRUE;
}

BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status) {
  // The caller must fill in dwLength beforehand; any other size is refused and nothing is written.
  if (!status || status->dwLength != sizeof(MEMORYSTATUSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const tw::SystemSettings s = tw::CurrentSystemSettings();
  // Zeroed so that a failed sysinfo call contributes zeros, not stack contents.
  struct sysinfo si {};
  ::sysinfo(&si);
  // sysinfo reports memory in multiples of mem_unit bytes; zero is taken as 1.
  const DWORDLONG unit = si.mem_unit ? si.mem_unit : 1;
  const DWORDLONG total = s.totalPhysicalMemory ? *s.totalPhysicalMemory : DWORDLONG(si.totalram) * unit;
  DWORDLONG available = s.availablePhysicalMemory ? *s.availablePhysicalMemory
                                                  : DWORDLONG(si.freeram + si.bufferram) * unit;
  // A configured total can be smaller than the free memory Linux reports. Without this cap the
  // percentage below would exceed 100 and the unsigned subtraction would wrap.
  if (available > total) available = total;
  // The load is the share in use: 2 GiB available of 8 GiB gives 100 - 25 = 75. A total of zero
  // skips the division.
  status->dwMemoryLoad = total ? static_cast<DWORD>(100 - available * 100 / total) : 0;
  status->ullTotalPhys = total;
  status->ullAvailPhys = available;
  // The page file figures are physical memory plus swap, so they include any configured memory
  // values.
  status->ullTotalPageFile = total + DWORDLONG(si.totalswap) * unit;
  status->ullAvailPageFile = available + DWORDLONG(si.freeswap) * unit;
  status->ullTotalVirtual = 0x00007FFFFFFE0000ull;
  status->ullAvailVirtual = 0x00007FFFFFFE0000ull;
  status->ullAvailExtendedVirtual = 0;
  return TRUE;
}

void GlobalMemoryStatus(MEMORYSTATUS* status) {
  if (!status) return;
  MEMORYSTATUSEX ex{};
  // The extended call rejects a structure whose length is not set.
  ex.dwLength = sizeof ex;
  GlobalMemoryStatusEx(&ex);
  status->dwLength = sizeof(MEMORYSTATUS);
  status->dwMemoryLoad = ex.dwMemoryLoad;
  status->dwTotalPhys = ex.ullTotalPhys;
  status->dwAvailPhys = ex.ullAvailPhys;
  status->dwTotalPageFile = ex.ullTotalPageFile;
  status->dwAvailPageFile = ex.ullAvailPageFile;
  status->dwTotalVirtual = ex.ullTotalVirtual;
  status->dwAvailVirtual = ex.ullAvailVirtual;
}

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
  if (!ValidVariableName(name)) {
    // A null name is a bad argument, while an empty one or one with '=' is reported as a variable
    // that does not exist.
    SetLastError(name ? ERROR_ENVVAR_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::optional<std::string> value;
  {
    std::lock_guard<std::mutex> guard(EnvironmentLock());
    value = FindVariable(name);
  }
  if (!value) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  const std::u16string wide = tw::Utf8ToUtf16(*value);
  // Too small a buffer returns the size with the terminator, success the length without it. For
  // "abc", size 3 returns 4 and size 4 returns 3.
  if (!buffer || size < wide.size() + 1) return static_cast<DWORD>(wide.size() + 1);
  CopyOut(wide, buffer);
  if (wide.empty()) SetLastError(ERROR_SUCCESS);  // tells an empty value from a failure
  return static_cast<DWORD>(wide.size());
}

BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value) {
  if (!ValidVariableName(name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string narrow = tw::Utf16ToUtf8(name);
  std::lock_guard<std::mutex> guard(EnvironmentLock());
  // A null value removes the variable, and removing one that does not exist succeeds. An empty
  // string keeps it, set to nothing.
  const int result = value ? ::setenv(narrow.c_str(), tw::Utf16ToUtf8(value).c_str(), 1) : ::unsetenv(narrow.c_str());
  if (result != 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}

// Replaces each %name% that is set and keeps unknown references as written. Inserted values are
// not expanded again.
DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size) {
  if (!source) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::u16string_view text(source);
  std::u16string result;
  {
    // Held across the whole scan, as FindVariable requires, so all references are resolved against
    // the same environment.
    std::lock_guard<std::mutex> guard(EnvironmentLock());
    std::size_t pos = 0;
    while (pos < text.size()) {
      const std::size_t open = text.find(u'%', pos);
      if (open == std::u16string_view::npos) {
        result.append(text.substr(pos));
        break;
      }
      result.append(text.substr(pos, open - pos));
      const std::size_t close = text.find(u'%', open + 1);
      if (close == std::u16string_view::npos) {
        result.append(text.substr(open));
        break;
      }
      const std::u16string name(text.substr(open + 1, close - open - 1));
      std::optional<std::string> value;
      if (!name.empty()) value = FindVariable(name);
      if (value) {
        result.append(tw::Utf8ToUtf16(*value));
        pos = close + 1;
      } else {
        // The closing '%' may open the next reference, as it does on Windows.
        result.append(text.substr(open, close - open));
        // With A=1 and no variable "no", "%no%A%" first yields "%no", then reads "%A%" from the
        // shared sign and ends as "%no1". The position still advances, since close lies past open,
        // so the loop ends.
        pos = close;
      }
    }
  }
  const DWORD needed = static_cast<DWORD>(result.size() + 1);
  // A buffer that is too small is left untouched. The return value counts the terminator either
  // way, so callers compare it with size to detect this.
  if (destination && size >= needed) CopyOut(result, destination);
  return needed;
}
