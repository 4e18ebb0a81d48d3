// urlmon's content sniffer: the MIME type that the first bytes of a resource show, from the
// usual signatures (images, HTML, XML, PDF, archives) and, for the rest, whether the bytes read
// as text. Any thread.
#pragma once

#include "platform/base.h"

class IBindCtx;
using LPBC = IBindCtx*;

// The type the bytes show, in a CoTaskMemAlloc block the caller frees with CoTaskMemFree:
// "image/gif", "image/pjpeg", "image/x-png", "image/bmp", "image/tiff", "text/html", "text/xml",
// "application/pdf", "application/x-zip-compressed", "application/x-gzip-compressed",
// "text/plain", else "application/octet-stream". Without bytes, the file-name mode: the type the
// classes register ("Content Type" of HKEY_CLASSES_ROOT\.ext, the system's MIME database) for
// the extension of the file name the URL ends in (its query and fragment cut), E_FAIL for an
// extension nobody registers. The bind context, the proposed type and the flags are not used.
// E_INVALIDARG without bytes and URL, or without `mimeOut`.
TW_PLATFORM_API HRESULT FindMimeFromData(LPBC bindContext, LPCWSTR url, LPVOID buffer, DWORD size,
                                         LPCWSTR mimeProposed, DWORD mimeFlags, LPWSTR* mimeOut, DWORD reserved);

// The platform's own user agent, the one a session sends until UrlMkSetSessionOption gives
// another: Internet Explorer 10's, in the ANSI code page with its terminator. *size is the
// buffer's size in bytes and comes back as the size the text takes; E_OUTOFMEMORY when the
// buffer is smaller (or null), E_INVALIDARG without `size`. `option` (the version asked for) is
// not used: the platform answers as the one version it registers.
TW_PLATFORM_API HRESULT ObtainUserAgentString(DWORD option, LPSTR userAgent, DWORD* size);

// urlmon's feature switches (INTERNETFEATURELIST values, 0 to FEATURE_ENTRY_COUNT - 1), kept
// for the process and for each thread. A thread's own setting wins over the process's for that
// thread; a feature nobody set is off. Any thread.
#define FEATURE_ENTRY_COUNT 28
#define SET_FEATURE_ON_THREAD 0x00000001
#define SET_FEATURE_ON_PROCESS 0x00000002
#define GET_FEATURE_FROM_THREAD 0x00000001
#define GET_FEATURE_FROM_PROCESS 0x00000002
// E_FAIL for a feature out of range; E_INVALIDARG for flags naming neither scope.
TW_PLATFORM_API HRESULT CoInternetSetFeatureEnabled(int feature, DWORD flags, BOOL enable);
// S_OK when the feature is on for the scope asked, S_FALSE when off; E_FAIL out of range.
TW_PLATFORM_API HRESULT CoInternetIsFeatureEnabled(int feature, DWORD flags);
