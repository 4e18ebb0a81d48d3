// WinINet's URL cache of the current user: what the web area fetched (with its expiry), its
// cookies as "Cookie:" entries and visited addresses as "Visited:" entries, each entry known by
// its source address. The index lives under the platform root and is written through a durable
// replace at every change; a damaged index is set aside (reported on standard error) and the
// cache starts empty. Session cookies live in memory only. Entry records are copied into the
// caller's buffer: ERROR_INSUFFICIENT_BUFFER gives the size needed. Every function may be
// called from any thread.
#pragma once

#include "platform/base.h"
#include "platform/kernel/time.h"

#define NORMAL_CACHE_ENTRY 0x00000001
#define STICKY_CACHE_ENTRY 0x00000004
#define SPARSE_CACHE_ENTRY 0x00010000
#define COOKIE_CACHE_ENTRY 0x00100000
#define URLHISTORY_CACHE_ENTRY 0x00200000

struct INTERNET_CACHE_ENTRY_INFOW {
  DWORD dwStructSize;
  LPWSTR lpszSourceUrlName;
  LPWSTR lpszLocalFileName;
  DWORD CacheEntryType;
  DWORD dwUseCount;
  DWORD dwHitRate;
  DWORD dwSizeLow;
  DWORD dwSizeHigh;
  FILETIME LastModifiedTime;
  FILETIME ExpireTime;
  FILETIME LastAccessTime;
  FILETIME LastSyncTime;
  LPWSTR lpHeaderInfo;
  DWORD dwHeaderInfoSize;
  LPWSTR lpszFileExtension;
  union {
    DWORD dwReserved;
    DWORD dwExemptDelta;
  };
};
using LPINTERNET_CACHE_ENTRY_INFOW = INTERNET_CACHE_ENTRY_INFOW*;

// Adds or replaces the entry of `url`: its type, expiry and last change, its response headers
// (`headerSize` characters) and the local file that holds its body (may be null).
TW_PLATFORM_API BOOL CommitUrlCacheEntryW(LPCWSTR url, LPCWSTR localFile, FILETIME expireTime, FILETIME lastModified,
                                         DWORD entryType, LPCWSTR headers, DWORD headerSize, LPCWSTR extension,
                                         LPCWSTR originalUrl);
// The entry of `url` into the buffer of *size bytes (its size needed on ERROR_INSUFFICIENT_BUFFER;
// ERROR_FILE_NOT_FOUND without one). A null buffer with a size of 0 asks for the size only.
TW_PLATFORM_API BOOL GetUrlCacheEntryInfoW(LPCWSTR url, LPINTERNET_CACHE_ENTRY_INFOW entry, LPDWORD size);
TW_PLATFORM_API BOOL DeleteUrlCacheEntryW(LPCWSTR url);
// Enumerates the entries whose address starts with `searchPattern` ("cookie:", "visited:", case
// ignored), every entry for null; the first one goes into the buffer as GetUrlCacheEntryInfoW
// does. Null with ERROR_NO_MORE_ITEMS for none; on ERROR_INSUFFICIENT_BUFFER the enumeration
// is not started and the same call is made again with the size asked for.
TW_PLATFORM_API HANDLE FindFirstUrlCacheEntryW(LPCWSTR searchPattern, LPINTERNET_CACHE_ENTRY_INFOW entry, LPDWORD size);
// The next entry; on ERROR_INSUFFICIENT_BUFFER the enumeration stays where it was.
TW_PLATFORM_API BOOL FindNextUrlCacheEntryW(HANDLE find, LPINTERNET_CACHE_ENTRY_INFOW entry, LPDWORD size);
TW_PLATFORM_API BOOL FindCloseUrlCache(HANDLE find);

// Cookies of an address. `data` is "name=value" or "value" with attributes after ';' (expires,
// path, domain); one with an expiry in the future is kept across runs, one with an expiry in
// the past is removed, one without is a session cookie. `name` (may be null) names the cookie.
TW_PLATFORM_API BOOL InternetSetCookieW(LPCWSTR url, LPCWSTR name, LPCWSTR data);
// "a=1; b=2": the cookies whose domain and path cover the address, into the buffer of *size
// characters with its terminating null (the size needed on ERROR_INSUFFICIENT_BUFFER, also for
// a null buffer); ERROR_NO_MORE_ITEMS when there is none.
TW_PLATFORM_API BOOL InternetGetCookieW(LPCWSTR url, LPCWSTR name, LPWSTR data, LPDWORD size);

// The URL history store (CLSID_CUrlHistory): the visited addresses, kept in the URL cache as
// "Visited:" entries (URLHISTORY_CACHE_ENTRY). Its enumerations and object bindings are not
// offered (E_NOTIMPL).
#include "platform/com/unknown.h"

class IOleCommandTarget;

class IUrlHistoryStg : public IUnknown {
 public:
  STDMETHOD(AddUrl)(LPCOLESTR url, LPCOLESTR title, DWORD flags) = 0;
  STDMETHOD(DeleteUrl)(LPCOLESTR url, DWORD flags) = 0;
  // S_OK when the address was visited; the record (a STATURL) is not filled in.
  STDMETHOD(QueryUrl)(LPCOLESTR url, DWORD flags, void* statUrl) = 0;
  STDMETHOD(BindToObject)(LPCOLESTR url, REFIID riid, void** object) = 0;
  STDMETHOD(EnumUrls)(IUnknown** enumerator) = 0;
};
TW_DECLARE_INTERFACE_ID(IUrlHistoryStg, "3C374A41-BAE4-11CF-BF7D-00AA006946EE")

class IUrlHistoryStg2 : public IUrlHistoryStg {
 public:
  STDMETHOD(AddUrlAndNotify)(LPCOLESTR url, LPCOLESTR title, DWORD flags, BOOL writeHistory,
                             IOleCommandTarget* notify, IUnknown* folder) = 0;
  // Forgets every visited address.
  STDMETHOD(ClearHistory)() = 0;
};
TW_DECLARE_INTERFACE_ID(IUrlHistoryStg2, "AFA0DC11-C313-11D0-831A-00C04FD5AE38")
inline constexpr CLSID CLSID_CUrlHistory = tw::GuidFromText("3C374A40-BAE4-11CF-BF7D-00AA006946EE");
