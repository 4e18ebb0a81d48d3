// The shell's string helpers and the URL hash.
#include <openssl/evp.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/shell.h"
#include "platform/user.h"
#include "platform/utf16.h"

HRESULT SHStrDupW(LPCWSTR text, LPWSTR* copy) {
  if (!copy) return E_INVALIDARG;
  *copy = nullptr;
  if (!text) return E_INVALIDARG;
  std::size_t size = (tw::WideLength(text) + 1) * sizeof(char16_t);
  *copy = static_cast<LPWSTR>(std::malloc(size));
  if (!*copy) return E_OUTOFMEMORY;
  std::memcpy(*copy, text, size);
  return S_OK;
}

int StrToIntW(LPCWSTR text) {
  if (!text) return 0;
  bool negative = false;
  if (*text == u'+' || *text == u'-') negative = *text++ == u'-';
  std::uint32_t value = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text) value = value * 10u + std::uint32_t(*text - u'0');
  return static_cast<int>(negative ? 0u - value : value);
}

// The task bar is the user area's model, which also shapes the work area.
UINT_PTR SHAppBarMessage(DWORD message, PAPPBARDATA data) { return tw::AnswerAppBarMessage(message, data); }

// SHA-256 of the URL's UTF-16 code units (little-endian), so the 16- and 32-byte forms are
// prefixes of one another; each further 32 bytes hash a block counter and the URL again.
HRESULT UrlHashW(LPCWSTR url, LPBYTE hash, DWORD hashSize) {
  if (!url || !hash || hashSize == 0 || hashSize > 256) return E_INVALIDARG;
  std::size_t length = tw::WideLength(url);
  std::vector<unsigned char> units(length * 2);
  for (std::size_t i = 0; i < length; ++i) {
    units[2 * i] = static_cast<unsigned char>(url[i] & 0xff);
    units[2 * i + 1] = static_cast<unsigned char>(url[i] >> 8);
  }
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  if (!context) return E_OUTOFMEMORY;
  constexpr DWORD kDigest = 32;
  bool ok = true;
  for (DWORD offset = 0, block = 0; ok && offset < hashSize; offset += kDigest, ++block) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    ok = EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1;
    if (ok && block > 0) {
      unsigned char counter[4] = {static_cast<unsigned char>(block), static_cast<unsigned char>(block >> 8), 0, 0};
      ok = EVP_DigestUpdate(context, counter, sizeof counter) == 1;
    }
    ok = ok && EVP_DigestUpdate(context, units.data(), units.size()) == 1 &&
         EVP_DigestFinal_ex(context, digest, &digestSize) == 1 && digestSize == kDigest;
    if (ok) std::memcpy(hash + offset, digest, std::min<DWORD>(kDigest, hashSize - offset));
  }
  EVP_MD_CTX_free(context);
  if (!ok) return E_FAIL;
  return S_OK;
}
