// What the core asks about the machine: the Internet Explorer and Windows versions and the
// Windows display name, the processor architecture, memory, today's MS-DOS date, the locale
// and UI language, and the state of modifier keys and mouse buttons. Most answers are read once
// and kept in process-wide caches without a lock: callers use them from the UI thread.
#pragma once

#include "platform/atl/string.h"
#include "platform/base.h"
#include "platform/registry.h"

using ATL::CStringW;

// A REG_SZ or REG_EXPAND_SZ value of whole characters ending in NUL (read access); false for
// a missing key or value, another type or malformed data.
bool ReadRegistryText(HKEY root, LPCWSTR subKey, LPCWSTR valueName, CStringW& text, DWORD maxBytes = 0);

CStringW GetInternetExplorerVersion();
double GetInternetExplorerVersionNumber();
bool IsInternetExplorerVersionAtLeast(unsigned major, unsigned minor, unsigned build);

bool IsOsVersionAtLeast(unsigned major, unsigned minor, unsigned servicePack);
DWORD GetProductInfoDynamic(DWORD major, DWORD minor);
// The calling process's working set and private bytes; 0 when they cannot be read.
SIZE_T GetProcessWorkingSetBytes();
SIZE_T GetProcessPrivateBytes();
// The edition names of Windows 6.0 and 6.1 by the product type GetProductInfo answers; empty
// for a code without a name.
const char16_t* OsEditionName60(DWORD productType);
const char16_t* OsEditionName61(DWORD productType);
// The edition of a Windows 5.2 server by processor architecture and suite mask.
const char16_t* ServerEditionName52(WORD architecture, WORD suite);
// The full display name, for example "Windows 7 Professional Edition, 64-bit Service Pack 1
// (build 7601)"; the name alone and the service-pack text go to the out texts when given.
CStringW FormatOsDisplayName(CStringW* nameOnly, CStringW* servicePack);
CStringW GetOsDisplayName();
// The short form for request headers: "Windows 7 SP1".
CStringW GetOsDisplayNameForHeader();
bool Is64BitWindows();

void GetPhysicalMemoryMb(DWORD* totalMb, DWORD* availableMb);
WORD GetTodayDosDate();

LCID GetSystemLocaleId();
CStringW GetSystemLocaleName();
// "language-COUNTRY" of the locale, for example ja-JP; empty for an unknown locale.
CStringW FormatLocaleName(LCID locale);
LANGID GetUiLanguageId();

bool IsControlKeyDown();
bool IsShiftKeyDown();
bool IsAltKeyDown();
bool IsMiddleButtonDown();
bool IsLeftButtonDown(bool honourSwap);
bool IsRightButtonDown(bool honourSwap);

// Forgets every cached answer, so that a test can change what the platform reports.
void ResetSystemInfoCachesForTesting();
