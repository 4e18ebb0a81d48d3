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
// "text/plain", else "application/octet-stream". The bind context, the URL, the proposed type
// and the flags are not used. E_INVALIDARG without bytes or without `mimeOut`.
TW_PLATFORM_API HRESULT FindMimeFromData(LPBC bindContext, LPCWSTR url, LPVOID buffer, DWORD size,
                                         LPCWSTR mimeProposed, DWORD mimeFlags, LPWSTR* mimeOut, DWORD reserved);
