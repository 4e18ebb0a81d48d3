// URL helpers over wide text. None of them keeps state; they may be called from any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/base.h"

// The address-or-search decision of the address field: true when the typed text is to be
// opened as an address, false when it is to be searched for.
bool LooksLikeUrl(std::u16string_view text);

// True for a UNC path, a drive letter, or a text of the form scheme ":" rest whose scheme is
// one that the address field opens (ftp, http, https, file, chrome, javascript, and the
// clipped "ttp" and "tp" of a partly pasted address).
bool HasKnownSchemeOrPath(std::u16string_view text);

// Splits a URL into its scheme with ":" ("http:"), its host as written, its port and its path
// without the leading "/" (query and fragment are not part of it). The port is the number after
// the host's ":" (0 when it holds no digits or overflows); without one, `port` is left as it
// was. E_FAIL for text that is no URL, or whose scheme, user name, password, host, path or
// extra part is longer than 31, 127, 127, 255, 2047 (with its "/") or 999 characters.
HRESULT SplitUrl(const std::u16string& url, std::u16string& scheme, std::u16string& host, LONG& port,
                 std::u16string& path);
HRESULT SplitUrlIgnoringPort(const std::u16string& url, std::u16string& scheme, std::u16string& host,
                             std::u16string& path);

// The URL's host in lower case (host flag set) or its registrable domain ("example.co.jp" of
// "www.example.co.jp"); where there is none (an address, "localhost", a public suffix itself),
// the host as written; the URL itself when it is no URL. Always S_OK.
HRESULT GetUrlHostOrDomain(const std::u16string& url, std::u16string& text, bool host);
HRESULT GetUrlDomain(const std::u16string& url, std::u16string& text);
HRESULT GetUrlHost(const std::u16string& url, std::u16string& text);

// "host:8080" of "http://host:8080/x": the text after the first "://" (all of it without one)
// up to its first "/". For a "file" URL, its file name.
std::u16string GetUrlAuthority(const std::u16string& url);

// The URL's hash of `byteCount` bytes (UrlHashW) as lower-case hex, two digits a byte, so 16
// bytes give 32 characters. E_OUTOFMEMORY when the bytes cannot be had, otherwise S_OK.
HRESULT HashUrlToHex(const std::u16string& url, DWORD byteCount, std::u16string& text);
// The key's name in the calling thread's keyboard layout, for key chords shown to the user: the
// layout's name of its scan code (extended for the keys 33 to 47), else "F%d" for F1 to F24. A
// Win32 error of the layout passes on as an HRESULT; a key without a name gives E_FAIL.
HRESULT GetVirtualKeyName(UINT virtualKey, std::u16string& text);
