// Data protection, Base64 in the Windows forms, hashes and HMAC, and GUID creation. Protected data is AES-256-GCM under a per-user key
// kept in a file of mode 0600 under the platform root. Every function here may be called from
// any thread.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/base.h"
#include "platform/kernel/memory.h"  // the output blocks are freed with LocalFree

// --- data protection ---
struct DATA_BLOB {
  DWORD cbData;
  BYTE* pbData;
};
using CRYPT_INTEGER_BLOB = DATA_BLOB;
using PDATA_BLOB = DATA_BLOB*;

struct CRYPTPROTECT_PROMPTSTRUCT {
  DWORD cbSize;
  DWORD dwPromptFlags;
  HWND hwndApp;
  LPCWSTR szPrompt;
};

#define CRYPTPROTECT_UI_FORBIDDEN 0x1
#define CRYPTPROTECT_LOCAL_MACHINE 0x4
#define CRYPTPROTECT_AUDIT 0x10
#define CRYPTPROTECT_VERIFY_PROTECTION 0x40

#define NTE_BAD_DATA ((HRESULT)0x80090005L)

// Protects the data for the current user; the output is allocated with LocalAlloc. The
// optional entropy must be given again to unprotect. Prompts are never shown.
TW_PLATFORM_API BOOL CryptProtectData(DATA_BLOB* dataIn, LPCWSTR description, DATA_BLOB* optionalEntropy,
                                      LPVOID reserved, CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags,
                                      DATA_BLOB* dataOut);
// FALSE with ERROR_INVALID_DATA for a blob that is damaged, cut short, made under another
// user's key or with other entropy; nothing is written to dataOut then. The description, when
// asked for, is a LocalAlloc'ed copy.
TW_PLATFORM_API BOOL CryptUnprotectData(DATA_BLOB* dataIn, LPWSTR* description, DATA_BLOB* optionalEntropy,
                                        LPVOID reserved, CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags,
                                        DATA_BLOB* dataOut);

// --- Base64 ---
#define CRYPT_STRING_BASE64HEADER 0x00000000
#define CRYPT_STRING_BASE64 0x00000001
#define CRYPT_STRING_BINARY 0x00000002
#define CRYPT_STRING_BASE64REQUESTHEADER 0x00000003
#define CRYPT_STRING_HEX 0x00000004
#define CRYPT_STRING_BASE64_ANY 0x00000006
#define CRYPT_STRING_ANY 0x00000007
#define CRYPT_STRING_NOCRLF 0x40000000
#define CRYPT_STRING_NOCR 0x80000000

// Binary to text. With a null output, *size receives the characters needed including the
// terminator; otherwise *size gives the buffer's capacity and receives the characters written
// without the terminator (ERROR_MORE_DATA when it is too small).
TW_PLATFORM_API BOOL CryptBinaryToStringA(const BYTE* binary, DWORD binaryCount, DWORD flags, LPSTR text,
                                          DWORD* size);
TW_PLATFORM_API BOOL CryptBinaryToStringW(const BYTE* binary, DWORD binaryCount, DWORD flags, LPWSTR text,
                                          DWORD* size);
// Text to binary. A count of 0 reads the text up to its NUL. With a null output, *size
// receives the bytes needed; otherwise the buffer's capacity, then the bytes written.
// skip and usedFlags may be null.
TW_PLATFORM_API BOOL CryptStringToBinaryA(LPCSTR text, DWORD count, DWORD flags, BYTE* binary, DWORD* size,
                                          DWORD* skip, DWORD* usedFlags);
TW_PLATFORM_API BOOL CryptStringToBinaryW(LPCWSTR text, DWORD count, DWORD flags, BYTE* binary, DWORD* size,
                                          DWORD* skip, DWORD* usedFlags);

// --- GUIDs ---
// A random (version 4) GUID.
TW_PLATFORM_API HRESULT CoCreateGuid(GUID* guid);

namespace tw {

// Digests and HMACs over bytes.
TW_PLATFORM_API std::array<BYTE, 16> Md5(std::string_view bytes);
TW_PLATFORM_API std::array<BYTE, 20> Sha1(std::string_view bytes);
TW_PLATFORM_API std::array<BYTE, 32> Sha256(std::string_view bytes);
TW_PLATFORM_API std::array<BYTE, 20> HmacSha1(std::string_view key, std::string_view bytes);
TW_PLATFORM_API std::array<BYTE, 32> HmacSha256(std::string_view key, std::string_view bytes);
// Bytes as hexadecimal digits.
TW_PLATFORM_API std::string HexDigits(const BYTE* bytes, std::size_t count, bool upperCase);

}  // namespace tw
