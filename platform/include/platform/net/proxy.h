// The proxy of WinINet's internet handles and of the URL moniker session. An internet handle
// opened with INTERNET_OPEN_TYPE_PROXY, or given INTERNET_OPTION_PROXY later, sends its requests
// through the proxy its list names for the request's scheme: "host:port" for every scheme, or
// "scheme=host:port" entries separated by ';' or spaces, where a scheme without an entry goes
// direct. The bypass list names hosts reached directly, separated by ';' or spaces ("*.domain"
// for the hosts under a domain, "<local>" for every host without a dot); the loopback host is
// always reached directly. The URL moniker session's
// proxy (UrlMkSetSessionOption) is the one the web area's requests and the HTTP protocol
// handler use; until one is set they follow INTERNET_OPEN_TYPE_PRECONFIG. Any thread.
#pragma once

#include "platform/base.h"
#include "platform/net/wininet.h"

#define INTERNET_OPTION_PROXY 38
#define URLMON_OPTION_USERAGENT 0x10000001
#define URLMON_OPTION_USERAGENT_REFRESH 0x10000002

struct INTERNET_PROXY_INFO {
  DWORD dwAccessType;       // INTERNET_OPEN_TYPE_DIRECT, INTERNET_OPEN_TYPE_PROXY or _PRECONFIG
  LPCSTR lpszProxy;         // the proxy list, in the ANSI code page; may be null
  LPCSTR lpszProxyBypass;   // the bypass list; may be null
};

// INTERNET_OPTION_PROXY with an INTERNET_PROXY_INFO sets the session's proxy, which stays until
// the next call (or a platform reset). URLMON_OPTION_USERAGENT sets the user agent of the
// session's requests from `length` bytes of text in the ANSI code page (E_INVALIDARG when empty);
// URLMON_OPTION_USERAGENT_REFRESH takes it back to the platform's own (ObtainUserAgentString).
// Other options: E_INVALIDARG.
TW_PLATFORM_API HRESULT UrlMkSetSessionOption(DWORD option, LPVOID buffer, DWORD length, DWORD reserved);
// INTERNET_OPTION_PROXY: the session's proxy as an INTERNET_PROXY_INFO followed by its two
// texts, in the buffer of `bufferLength` bytes; *length is the size it takes (E_OUTOFMEMORY
// when the buffer is smaller). URLMON_OPTION_USERAGENT: the user agent the session's requests
// carry, in the ANSI code page with its terminator; *length counts the terminator too.
// Other options: E_INVALIDARG.
TW_PLATFORM_API HRESULT UrlMkGetSessionOption(DWORD option, LPVOID buffer, DWORD bufferLength, DWORD* length,
                                              DWORD reserved);
