#include <algorithm>
#include <string>
#include <vector>

#include "platform/crypt.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr DWORD kLineLength = 64;

// The Base64 text with the line ends the flags ask for: CR LF after every 64 characters and
// after the last line, LF alone with CRYPT_STRING_NOCR, none with CRYPT_STRING_NOCRLF.
std::string EncodeBase64(const BYTE* data, DWORD count, DWORD flags) {
  std::string out;
  out.reserve((count + 2) / 3 * 4 + (count / 48 + 1) * 2);
  const char* lineEnd = (flags & CRYPT_STRING_NOCRLF) ? "" : (flags & CRYPT_STRING_NOCR) ? "\n" : "\r\n";
  DWORD onLine = 0;
  for (DWORD i = 0; i < count; i += 3) {
    unsigned v = unsigned(data[i]) << 16;
    if (i + 1 < count) v |= unsigned(data[i + 1]) << 8;
    if (i + 2 < count) v |= data[i + 2];
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(i + 1 < count ? kAlphabet[(v >> 6) & 63] : '=');
    out.push_back(i + 2 < count ? kAlphabet[v & 63] : '=');
    onLine += 4;
    if (onLine == kLineLength) {
      out += lineEnd;
      onLine = 0;
    }
  }
  if (onLine) out += lineEnd;
  return out;
}

int Base64Value(unsigned c) {
  if (c >= 'A' && c <= 'Z') return int(c - 'A');
  if (c >= 'a' && c <= 'z') return int(c - 'a' + 26);
  if (c >= '0' && c <= '9') return int(c - '0' + 52);
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsBase64Space(unsigned c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Decodes Base64, skipping white space and line ends anywhere. Padding may only end the text.
template <typename Char>
bool DecodeBase64(const Char* text, DWORD count, std::vector<BYTE>& out) {
  unsigned quad[4];
  int filled = 0, padding = 0;
  for (DWORD i = 0; i < count; ++i) {
    unsigned c = unsigned(text[i]);
    if (IsBase64Space(c)) continue;
    if (c == '=') {
      if (filled < 2) return false;
      ++padding;
      quad[filled++] = 0;
    } else {
      int v = Base64Value(c);
      if (v < 0 || padding) return false;
      quad[filled++] = unsigned(v);
    }
    if (filled == 4) {
      unsigned v = quad[0] << 18 | quad[1] << 12 | quad[2] << 6 | quad[3];
      out.push_back(BYTE(v >> 16));
      if (padding < 2) out.push_back(BYTE(v >> 8));
      if (padding < 1) out.push_back(BYTE(v));
      filled = 0;
      if (padding) {
        // Only white space may follow the padding.
        for (++i; i < count; ++i)
          if (!IsBase64Space(unsigned(text[i]))) return false;
        return true;
      }
    }
  }
  return filled == 0;
}

template <typename Char>
BOOL BinaryToString(const BYTE* binary, DWORD binaryCount, DWORD flags, Char* text, DWORD* size) {
  const DWORD format = flags & ~DWORD(CRYPT_STRING_NOCRLF | CRYPT_STRING_NOCR);
  if (!size || (!binary && binaryCount) || format != CRYPT_STRING_BASE64) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string encoded = EncodeBase64(binary, binaryCount, flags);
  const DWORD needed = DWORD(encoded.size()) + 1;
  if (!text) {
    *size = needed;
    return TRUE;
  }
  if (*size < needed) {
    *size = needed;
    SetLastError(ERROR_MORE_DATA);
    return FALSE;
  }
  for (std::size_t i = 0; i < encoded.size(); ++i) text[i] = Char(encoded[i]);
  text[encoded.size()] = 0;
  *size = needed - 1;
  return TRUE;
}

template <typename Char>
BOOL StringToBinary(const Char* text, DWORD count, DWORD flags, BYTE* binary, DWORD* size, DWORD* skip,
                    DWORD* usedFlags) {
  if (!text || !size || flags != CRYPT_STRING_BASE64) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (count == 0)
    while (text[count]) ++count;
  std::vector<BYTE> decoded;
  if (!DecodeBase64(text, count, decoded)) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  if (skip) *skip = 0;
  if (usedFlags) *usedFlags = CRYPT_STRING_BASE64;
  const DWORD needed = DWORD(decoded.size());
  if (!binary) {
    *size = needed;
    return TRUE;
  }
  if (*size < needed) {
    *size = needed;
    SetLastError(ERROR_MORE_DATA);
    return FALSE;
  }
  std::copy(decoded.begin(), decoded.end(), binary);
  *size = needed;
  return TRUE;
}

// Allocation failures end as the Windows error rather than an exception through the caller.
template <typename Call>
BOOL Guarded(Call call) {
  try {
    return call();
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

}  // namespace

BOOL CryptBinaryToStringA(const BYTE* binary, DWORD binaryCount, DWORD flags, LPSTR text, DWORD* size) {
  return Guarded([&] { return BinaryToString(binary, binaryCount, flags, text, size); });
}

BOOL CryptBinaryToStringW(const BYTE* binary, DWORD binaryCount, DWORD flags, LPWSTR text, DWORD* size) {
  return Guarded([&] { return BinaryToString(binary, binaryCount, flags, text, size); });
}

BOOL CryptStringToBinaryA(LPCSTR text, DWORD count, DWORD flags, BYTE* binary, DWORD* size, DWORD* skip,
                          DWORD* usedFlags) {
  return Guarded([&] { return StringToBinary(reinterpret_cast<const unsigned char*>(text), count, flags, binary, size, skip, usedFlags); });
}

BOOL CryptStringToBinaryW(LPCWSTR text, DWORD count, DWORD flags, BYTE* binary, DWORD* size, DWORD* skip,
                          DWORD* usedFlags) {
  return Guarded([&] { return StringToBinary(text, count, flags, binary, size, skip, usedFlags); });
}
