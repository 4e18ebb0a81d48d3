// The registry: a tree of keys holding typed values, kept per user in files under the platform
// root (one file per root key), with the root keys the system uses. HKEY_CLASSES_ROOT is a view
// that merges HKEY_CURRENT_USER\Software\Classes over HKEY_LOCAL_MACHINE\Software\Classes.
// Every function may be called from any thread; changes are written to disk before they return.
#pragma once

#include "platform/base.h"
#include "platform/kernel/object.h"

struct FILETIME;  // defined by the kernel's time area; only written through here

using REGSAM = DWORD;
using LSTATUS = LONG;

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define HKEY_USERS ((HKEY)(ULONG_PTR)((LONG)0x80000003))
#define HKEY_CURRENT_CONFIG ((HKEY)(ULONG_PTR)((LONG)0x80000005))

// --- access rights ---
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_EXECUTE KEY_READ
#define KEY_ALL_ACCESS 0xF003F

// --- value types ---
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_QWORD 11
#define REG_QWORD_LITTLE_ENDIAN 11

// --- RegCreateKeyEx ---
#define REG_OPTION_NON_VOLATILE 0x00000000L
#define REG_OPTION_VOLATILE 0x00000001L
#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L

TW_PLATFORM_API LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
TW_PLATFORM_API LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                                        REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                                        LPDWORD disposition);
TW_PLATFORM_API LSTATUS RegCloseKey(HKEY key);
TW_PLATFORM_API LSTATUS RegFlushKey(HKEY key);

// A null or empty name is the key's default value. REG_SZ data is kept with exactly the bytes
// given, so a caller that counts the terminator gets it back.
TW_PLATFORM_API LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                         LPDWORD dataSize);
TW_PLATFORM_API LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                                       DWORD dataSize);
TW_PLATFORM_API LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName);

// Refuses (ERROR_ACCESS_DENIED) a key that still has subkeys.
TW_PLATFORM_API LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey);
TW_PLATFORM_API LSTATUS RegDeleteKeyExW(HKEY key, LPCWSTR subKey, REGSAM access, DWORD reserved);
// With a null subKey, empties the key itself (its values and subkeys) and keeps it.
TW_PLATFORM_API LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey);
// Deletes the key and everything below it.
TW_PLATFORM_API DWORD SHDeleteKeyW(HKEY key, LPCWSTR subKey);

// Subkeys enumerate in the order of their upper-cased names, values in the order they were
// first set. Sizes are in characters without the terminator on return.
TW_PLATFORM_API LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved,
                                      LPWSTR keyClass, LPDWORD classLength, FILETIME* lastWriteTime);
TW_PLATFORM_API LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameLength,
                                      LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize);
TW_PLATFORM_API LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classLength, LPDWORD reserved,
                                         LPDWORD subKeys, LPDWORD maxSubKeyLength, LPDWORD maxClassLength,
                                         LPDWORD values, LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                                         LPDWORD securityDescriptorSize, FILETIME* lastWriteTime);
