// UrlGetPartW: one part of an absolute address. Any thread.
#pragma once

#include "platform/base.h"

#define URL_PART_SCHEME 1
#define URL_PART_HOSTNAME 2
#define URL_PART_USERNAME 3
#define URL_PART_PASSWORD 4
#define URL_PART_PORT 5
#define URL_PART_QUERY 6
#define URL_PARTFLAG_KEEPSCHEME 0x00000001

// The part (the host name in lower case; the query without its "?") into `out`, `*size` holding
// the room in characters and receiving the length written without the terminator; E_POINTER with
// the size needed (terminator included) when it does not fit; E_INVALIDARG for a null argument,
// text that is no address or another part; S_FALSE and the empty text for an absent part.
TW_PLATFORM_API HRESULT UrlGetPartW(LPCWSTR url, LPWSTR out, LPDWORD size, DWORD part, DWORD flags);
