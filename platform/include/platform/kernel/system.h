// System information and the environment: the Windows version, the UI and locale languages, the
// user and computer names, processor and memory figures, version resources of our own modules,
// and environment variables. The values the system reads from Windows come from a process-wide
// settings table with Windows 10 and Japanese defaults, except the UI language, which follows the
// user's locale; tests change it through platform/testing's ScopedSystemSettings. Every function
// here may be called from any thread.
#pragma once

#include <optional>
#include <string>

#include "platform/base.h"
#include "platform/codepage.h"
#include "platform/kernel/time.h"

// --- version ---
#define VER_PLATFORM_WIN32_NT 2
#define VER_NT_WORKSTATION 1

struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
};
using LPOSVERSIONINFOW = OSVERSIONINFOW*;

struct OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};

// Fills either record, chosen by dwOSVersionInfoSize; any other size fails with
// ERROR_INSUFFICIENT_BUFFER.
TW_PLATFORM_API BOOL GetVersionExW(LPOSVERSIONINFOW info);

// --- languages ---
#define LANG_USER_DEFAULT 0x0400
#define LANG_SYSTEM_DEFAULT 0x0800
// The UI language follows the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty
// (see tw::UiLanguageOfLocale), unless the settings table names one.
TW_PLATFORM_API LANGID GetUserDefaultUILanguage();
TW_PLATFORM_API LANGID GetSystemDefaultUILanguage();
TW_PLATFORM_API LANGID GetUserDefaultLangID();
TW_PLATFORM_API LANGID GetSystemDefaultLangID();
TW_PLATFORM_API LCID GetUserDefaultLCID();
TW_PLATFORM_API LCID GetSystemDefaultLCID();

// Locale information. Only LOCALE_ILANGUAGE is kept: the language id as four hexadecimal digits
// ("0411"). LOCALE_SYSTEM_DEFAULT and LOCALE_USER_DEFAULT stand for the system's and the user's
// locale, any other locale id answers its own language. Answers the characters written with the
// terminator (a count of 0: the room needed); a short buffer gives 0 with
// ERROR_INSUFFICIENT_BUFFER, another type ERROR_INVALID_FLAGS.
using LCTYPE = DWORD;
#define LOCALE_ILANGUAGE 0x00000001
TW_PLATFORM_API int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int count);

// --- names ---
#define UNLEN 256
#define MAX_COMPUTERNAME_LENGTH 15
// *size is in characters: on entry the room, on success the characters written with the
// terminator; when the room is short, ERROR_INSUFFICIENT_BUFFER and the room needed.
TW_PLATFORM_API BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);
// On success *size is the length without the terminator; when the room is short,
// ERROR_BUFFER_OVERFLOW and the room needed with the terminator.
TW_PLATFORM_API BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size);

// --- processor and memory ---
#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_AMD_X8664 8664

struct SYSTEM_INFO {
  WORD wProcessorArchitecture;
  WORD wReserved;
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
};
using LPSYSTEM_INFO = SYSTEM_INFO*;
TW_PLATFORM_API void GetSystemInfo(LPSYSTEM_INFO info);
TW_PLATFORM_API void GetNativeSystemInfo(LPSYSTEM_INFO info);

// The processor topology: one record per core (its logical processors as mask bits) and one per
// package, from the system's topology (the first 64 logical processors).
enum LOGICAL_PROCESSOR_RELATIONSHIP {
  RelationProcessorCore = 0,
  RelationNumaNode = 1,
  RelationCache = 2,
  RelationProcessorPackage = 3,
};
struct SYSTEM_LOGICAL_PROCESSOR_INFORMATION {
  ULONG_PTR ProcessorMask;
  LOGICAL_PROCESSOR_RELATIONSHIP Relationship;
  union {
    struct {
      BYTE Flags;
    } ProcessorCore;
    struct {
      DWORD NodeNumber;
    } NumaNode;
    ULONGLONG Reserved[2];
  };
};
using PSYSTEM_LOGICAL_PROCESSOR_INFORMATION = SYSTEM_LOGICAL_PROCESSOR_INFORMATION*;
// A short buffer (or none) answers FALSE with ERROR_INSUFFICIENT_BUFFER and the bytes needed.
TW_PLATFORM_API BOOL GetLogicalProcessorInformation(PSYSTEM_LOGICAL_PROCESSOR_INFORMATION buffer, PDWORD length);

// The edition of the installed system (the system settings' product type code), whatever
// version is asked about.
#define PRODUCT_ENTERPRISE 0x00000004
#define PRODUCT_PROFESSIONAL 0x00000030
TW_PLATFORM_API BOOL GetProductInfo(DWORD osMajor, DWORD osMinor, DWORD servicePackMajor, DWORD servicePackMinor,
                                    PDWORD productType);

struct MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  SIZE_T dwTotalPhys;
  SIZE_T dwAvailPhys;
  SIZE_T dwTotalPageFile;
  SIZE_T dwAvailPageFile;
  SIZE_T dwTotalVirtual;
  SIZE_T dwAvailVirtual;
};
struct MEMORYSTATUSEX {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  DWORDLONG ullTotalPhys;
  DWORDLONG ullAvailPhys;
  DWORDLONG ullTotalPageFile;
  DWORDLONG ullAvailPageFile;
  DWORDLONG ullTotalVirtual;
  DWORDLONG ullAvailVirtual;
  DWORDLONG ullAvailExtendedVirtual;
};
TW_PLATFORM_API void GlobalMemoryStatus(MEMORYSTATUS* status);
// dwLength must be sizeof(MEMORYSTATUSEX), else ERROR_INVALID_PARAMETER.
TW_PLATFORM_API BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status);

// --- version resources ---
// Our own modules (the main program, the libraries and modules of the installation folder and
// every module loaded through LoadLibrary) carry the build's version. Another program built by
// the project (the stand-in of an outside program, which the system finds by its file version)
// carries its own in a version note, TW_PROGRAM_VERSION below; other files have none
// (ERROR_RESOURCE_TYPE_NOT_FOUND).
#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VS_FFI_STRUCVERSION 0x00010000u
#define VS_FFI_FILEFLAGSMASK 0x0000003Fu
#define VOS_NT_WINDOWS32 0x00040004u
#define VFT_APP 0x00000001u
#define VFT_DLL 0x00000002u

struct VS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};

// The version note: an ELF section of this name holding the magic "TWVN" and four 16-bit parts.
#define TW_VERSION_NOTE_SECTION ".tarnwick_version"
struct TwVersionNote {
  char magic[4];
  WORD parts[4];
};
// Gives the program being built the file version a.b.c.d (once, in one source file).
#define TW_PROGRAM_VERSION(a, b, c, d)                                                              \
  extern "C" __attribute__((section(TW_VERSION_NOTE_SECTION), used)) const TwVersionNote tw_program_version = { \
      {'T', 'W', 'V', 'N'}, {WORD(a), WORD(b), WORD(c), WORD(d)}}

TW_PLATFORM_API DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle);
// A buffer smaller than the size answered fails with ERROR_INSUFFICIENT_BUFFER.
TW_PLATFORM_API BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD length, LPVOID data);
// "\" gives the VS_FIXEDFILEINFO, "\VarFileInfo\Translation" the (language, code page) pairs,
// "\StringFileInfo\041104b0\FileVersion" a string with *length in characters, terminator
// included. Keys are matched without regard to case; '/' separates as well as '\'.
TW_PLATFORM_API BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length);

// --- environment ---
// Names are matched as Windows does: an exact match first, else without regard to case.
// Answers the length without the terminator, or the room needed with it when `size` is
// short; 0 with ERROR_ENVVAR_NOT_FOUND for a missing variable.
TW_PLATFORM_API DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
// A null value removes the variable.
TW_PLATFORM_API BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);
// Replaces each %NAME% of a defined variable; other text stays as it is. Answers the
// characters of the result with the terminator (also when `size` is short: the room needed).
TW_PLATFORM_API DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size);

namespace tw {

// The settings table behind the functions above. A value left empty means the system's own
// (the Linux user name, the host name, the processor count, the page size).
struct SystemSettings {
  DWORD majorVersion = 10;
  DWORD minorVersion = 0;
  DWORD buildNumber = 19045;
  DWORD platformId = VER_PLATFORM_WIN32_NT;
  std::u16string servicePack;  // szCSDVersion, for example u"Service Pack 1"
  WORD servicePackMajor = 0;
  WORD servicePackMinor = 0;
  BYTE productType = VER_NT_WORKSTATION;
  std::optional<LANGID> userUiLanguage;    // empty: the user's locale
  std::optional<LANGID> systemUiLanguage;  // empty: the user's locale
  LANGID userLangId = 0x0411;
  LANGID systemLangId = 0x0411;
  LCID userLcid = 0x0411;
  LCID systemLcid = 0x0411;
  std::optional<std::u16string> userName;
  std::optional<std::u16string> computerName;
  std::optional<DWORD> processorCount;
  // Packages and cores per package; the logical processors split evenly among the cores.
  std::optional<DWORD> processorPackages;
  std::optional<DWORD> coresPerPackage;
  DWORD productEdition = PRODUCT_PROFESSIONAL;
  std::optional<DWORDLONG> totalPhysicalMemory;
  std::optional<DWORDLONG> availablePhysicalMemory;
};

TW_PLATFORM_API SystemSettings CurrentSystemSettings();

// The Windows language id of a POSIX locale name ("ja_JP.UTF-8", "de_DE@euro", "C"): every
// Japanese locale gives 0x0411, a language the system has a locale table for its own id (the
// region's where the table knows it, else the language's), anything else, "C" and "POSIX"
// included, 0x0409.
TW_PLATFORM_API LANGID UiLanguageOfLocale(const std::string& localeName);
// The locale whose messages the user reads: LC_ALL, else LC_MESSAGES, else LANG; empty when
// none is set.
TW_PLATFORM_API std::string MessagesLocaleName();
// Replaces the table; a platform reset (a new root) restores the defaults.
TW_PLATFORM_API void SetSystemSettings(const SystemSettings& settings);

}  // namespace tw

// --- processor time ---
// Idle, kernel (idle included, as Windows counts it) and user time of all processors together
// since boot, in 100-ns units, from /proc/stat.
TW_PLATFORM_API BOOL GetSystemTimes(LPFILETIME idleTime, LPFILETIME kernelTime, LPFILETIME userTime);

using NTSTATUS = LONG;
#define STATUS_SUCCESS ((NTSTATUS)0x00000000L)
#define STATUS_INFO_LENGTH_MISMATCH ((NTSTATUS)0xC0000004L)
#define STATUS_INVALID_INFO_CLASS ((NTSTATUS)0xC0000003L)
#define SystemBasicInformation 0
#define SystemPerformanceInformation 2
#define SystemTimeOfDayInformation 3
// Three classes: 0, basic information (44 bytes, the processor count in byte 40); 2,
// performance information (312 bytes, the idle time of all processors first, 100-ns units);
// 3, time of day (32 bytes: boot time, then the current time, as FILETIME counts). Others:
// STATUS_INVALID_INFO_CLASS; a smaller buffer: STATUS_INFO_LENGTH_MISMATCH.
TW_PLATFORM_API NTSTATUS NtQuerySystemInformation(int informationClass, LPVOID information, ULONG length,
                                                  ULONG* returnLength);
