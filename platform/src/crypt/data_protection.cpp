/*
 * Implements CryptProtectData and CryptUnprotectData on Linux-style file calls and OpenSSL, using
 * AES-256-GCM under one 32-byte key kept in a file. Protect loads or creates that key, builds the
 * header, draws a nonce and has Seal write ciphertext and tag into a single LocalAlloc buffer.
 * Unprotect checks the lengths, locates the same parts by offset and has Open verify and decrypt
 * them with an existing key. Both report failure through Fail, which sets the last error, and fill
 * in dataOut as their last step, so a failed call leaves it untouched.
 */
#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/crypt.h"
#include "platform/root.h"
#include "platform/utf16.h"

namespace {

// Blob layout, all integers little-endian:
//   "TWDP" | version (1) | description length in UTF-16 units (4) | description (UTF-16LE)
//   | nonce (12) | ciphertext | tag (16)
// Everything before the nonce, followed by the entropy, is bound in as additional data, so a
// changed header, description or entropy fails the tag like a changed ciphertext does.
constexpr char kMagic[4] = {'T', 'W', 'D', 'P'};
constexpr BYTE kVersion = 1;
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
// 4 + 1 + 4 = 9 bytes, the part of the header present even without a description. The smallest
// valid blob is thus 9 + 12 + 16 = 37 bytes.
constexpr std::size_t kFixedHeader = sizeof kMagic + 1 + 4;
// Exclusive limit: 65535 units pass, 65536 do not. Protect and Unprotect must apply the same
// bound, or a blob could be written that cannot be read back.
constexpr DWORD kMaxDescriptionUnits = 0x10000;

// The key is wiped from memory when it goes out of scope.
struct UserKey {
  std::array<BYTE, kKeySize> bytes{};
  ~UserKey() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

std::string KeyFolder() { return tw::PlatformFolder("crypt"); }
std::string KeyPath() { return KeyFolder() + "/user.key"; }

// Accepts exactly kKeySize bytes from a regular file; a short read counts as failure. O_NOFOLLOW
// refuses a symbolic link as the file itself. When the file is missing, errno still holds open's
// ENOENT on return, and LoadKey relies on that.
bool ReadKey(const std::string& path, UserKey& key) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == off_t(kKeySize) &&
            ::read(fd, key.bytes.data(), kKeySize) == ssize_t(kKeySize);
  ::close(fd);
  return ok;
}

// The current user's key, made on first use. A new key is written in full to a private
// temporary file and linked into place, so that racing processes agree on one key and none
// ever reads a half-written one. A key file that exists but cannot be read is never replaced:
// that would lose everything protected with it.
bool LoadKey(UserKey& key, bool create) {
  std::string path;
  try {
    path = KeyPath();
  } catch (const std::runtime_error&) {
    return false;  // the platform root cannot be made
  }
  if (ReadKey(path, key)) return true;
  // Unprotect passes create as false: with no key file there is nothing a new key could decrypt.
  if (!create || errno != ENOENT) return false;
  // The temporary name sits in the same folder as the key because link cannot cross file systems.
  std::string temp = path + ".XXXXXX";
  int fd = ::mkstemp(temp.data());  // mode 0600
  if (fd < 0) return false;
  UserKey fresh;
  bool written = RAND_bytes(fresh.bytes.data(), int(kKeySize)) == 1 &&
                 ::write(fd, fresh.bytes.data(), kKeySize) == ssize_t(kKeySize) && ::fsync(fd) == 0;
  ::close(fd);
  // link fails if the name already exists, where rename would replace it. That is what keeps the
  // first key in place when two processes get here together. The fsync above comes first so the
  // final name does not appear before the key's bytes are on disk.
  bool linked = written && ::link(temp.c_str(), path.c_str()) == 0;
  ::unlink(temp.c_str());
  if (linked) {
    key.bytes = fresh.bytes;
    return true;
  }
  return ReadKey(path, key);  // another process won the race
}

// Lowest byte first: 0x00000102 is appended as 02 01 00 00.
void PutUint32(std::vector<BYTE>& out, DWORD v) {
  for (int i = 0; i < 4; ++i) out.push_back(BYTE(v >> (8 * i)));
}

// Inverse of PutUint32. Each byte is widened to DWORD before shifting, so a top byte of 0x80 or
// more does not shift into the sign of an int.
DWORD GetUint32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

struct CipherContext {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

// Passes the header and then the entropy with a null output, which feeds them to GCM as additional
// data. Open must supply the same bytes in the same order. Null entropy and empty entropy give the
// same tag.
bool Seal(const UserKey& key, const BYTE* nonce, const std::vector<BYTE>& aad, const DATA_BLOB* entropy,
          const BYTE* plain, std::size_t count, BYTE* cipher, BYTE* tag) {
  CipherContext c;
  int len = 0;
  if (!c.ctx || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key.bytes.data(), nonce) != 1) return false;
  if (EVP_EncryptUpdate(c.ctx, nullptr, &len, aad.data(), int(aad.size())) != 1) return false;
  if (entropy && entropy->cbData &&
      EVP_EncryptUpdate(c.ctx, nullptr, &len, entropy->pbData, int(entropy->cbData)) != 1)
    return false;
  if (count && EVP_EncryptUpdate(c.ctx, cipher, &len, plain, int(count)) != 1) return false;
  // With no plaintext, len still holds the count from the additional data, so it must not be used
  // as an offset into cipher.
  if (EVP_EncryptFinal_ex(c.ctx, cipher + (count ? len : 0), &len) != 1) return false;
  return EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, int(kTagSize), tag) == 1;
}

// Mirrors Seal. The plaintext is written before the tag has been checked, so a false result means
// the buffer's contents must be discarded; Unprotect wipes and frees it.
bool Open(const UserKey& key, const BYTE* nonce, const BYTE* aad, std::size_t aadCount, const DATA_BLOB* entropy,
          const BYTE* cipher, std::size_t count, const BYTE* tag, BYTE* plain) {
  CipherContext c;
  int len = 0;
  if (!c.ctx || EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key.bytes.data(), nonce) != 1) return false;
  if (EVP_DecryptUpdate(c.ctx, nullptr, &len, aad, int(aadCount)) != 1) return false;
  if (entropy && entropy->cbData &&
      EVP_DecryptUpdate(c.ctx, nullptr, &len, entropy->pbData, int(entropy->cbData)) != 1)
    return false;
  if (count && EVP_DecryptUpdate(c.ctx, plain, &len, cipher, int(count)) != 1) return false;
  // The expected tag has to be set before EVP_DecryptFinal_ex, which does the comparison.
  if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, int(kTagSize), const_cast<BYTE*>(tag)) != 1) return false;
  return EVP_DecryptFinal_ex(c.ctx, plain + (count ? len : 0), &len) == 1;
}

// A null pointer is accepted when the count is zero; a non-zero count needs data behind it.
bool BlobArgumentOk(const DATA_BLOB* blob) { return !blob || blob->cbData == 0 || blob->pbData; }

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

BOOL Protect(DATA_BLOB* dataIn, LPCWSTR description, DATA_BLOB* optionalEntropy, DWORD flags, DATA_BLOB* dataOut) {
  if (!dataIn || !dataOut || !BlobArgumentOk(dataIn) || !BlobArgumentOk(optionalEntropy))
    return Fail(ERROR_INVALID_PARAMETER);
  // Machine-wide keys would need a key readable by every user of the machine; nothing here
  // asks for one.
  if (flags & CRYPTPROTECT_LOCAL_MACHINE) return Fail(ERROR_NOT_SUPPORTED);
  const std::size_t descriptionUnits = description ? tw::WideLength(description) : 0;
  // The data limit keeps the int casts in Seal positive and, with the largest header, nonce and
  // tag added, keeps the total within a DWORD.
  if (descriptionUnits >= kMaxDescriptionUnits || dataIn->cbData > 0x7FFFFF00u) return Fail(ERROR_INVALID_PARAMETER);

  UserKey key;
  if (!LoadKey(key, true)) return Fail(ERROR_ACCESS_DENIED);

  std::vector<BYTE> header(kMagic, kMagic + sizeof kMagic);
  header.push_back(kVersion);
  PutUint32(header, DWORD(descriptionUnits));
  for (std::size_t i = 0; i < descriptionUnits; ++i) {
    header.push_back(BYTE(description[i] & 0xFF));
    header.push_back(BYTE(description[i] >> 8));
  }
  // A two-unit description and 5 data bytes give a 13-byte header and 13 + 12 + 5 + 16 = 46 bytes:
  // nonce at 13, ciphertext at 25, tag at 30.
  const std::size_t total = header.size() + kNonceSize + dataIn->cbData + kTagSize;
  auto* out = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, total));
  if (!out) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  std::memcpy(out, header.data(), header.size());
  BYTE* nonce = out + header.size();
  BYTE* cipher = nonce + kNonceSize;
  BYTE* tag = cipher + dataIn->cbData;
  // Each blob gets a fresh nonce, since GCM loses its protection when a nonce repeats under one
  // key.
  if (RAND_bytes(nonce, int(kNonceSize)) != 1 ||
      !Seal(key, nonce, header, optionalEntropy, dataIn->pbData, dataIn->cbData, cipher, tag)) {
    LocalFree(out);
    return Fail(ERROR_INVALID_DATA);
  }
  dataOut->cbData = DWORD(total);
  dataOut->pbData = out;
  return TRUE;
}

BOOL Unprotect(DATA_BLOB* dataIn, LPWSTR* description, DATA_BLOB* optionalEntropy, DATA_BLOB* dataOut) {
  if (!dataIn || !dataOut || !BlobArgumentOk(dataIn) || !BlobArgumentOk(optionalEntropy))
    return Fail(ERROR_INVALID_PARAMETER);
  const BYTE* blob = dataIn->pbData;
  const std::size_t size = dataIn->cbData;
  // The size test stands first so that a null pointer with a zero count, or a blob of a few bytes,
  // is rejected before memcmp reads it.
  if (size < kFixedHeader + kNonceSize + kTagSize || std::memcmp(blob, kMagic, sizeof kMagic) != 0 ||
      blob[sizeof kMagic] != kVersion)
    return Fail(ERROR_INVALID_DATA);
  const DWORD descriptionUnits = GetUint32(blob + sizeof kMagic + 1);
  // Repeats the size check with the description included, so the subtraction for cipherSize cannot
  // wrap. For the 46-byte blob above it gives 46 - 13 - 12 - 16 = 5.
  if (descriptionUnits >= kMaxDescriptionUnits ||
      size < kFixedHeader + std::size_t(descriptionUnits) * 2 + kNonceSize + kTagSize)
    return Fail(ERROR_INVALID_DATA);
  const std::size_t headerSize = kFixedHeader + std::size_t(descriptionUnits) * 2;
  const BYTE* nonce = blob + headerSize;
  const BYTE* cipher = nonce + kNonceSize;
  const std::size_t cipherSize = size - headerSize - kNonceSize - kTagSize;
  const BYTE* tag = cipher + cipherSize;

  UserKey key;
  if (!LoadKey(key, false)) return Fail(ERROR_INVALID_DATA);
  auto* plain = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, cipherSize));
  if (!plain) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  if (!Open(key, nonce, blob, headerSize, optionalEntropy, cipher, cipherSize, tag, plain)) {
    OPENSSL_cleanse(plain, cipherSize);
    LocalFree(plain);
    return Fail(ERROR_INVALID_DATA);
  }
  // Reached after the tag has been verified. A blob without a description yields an allocated
  // empty string, not null.
  if (description) {
    auto* text = static_cast<WCHAR*>(LocalAlloc(LMEM_FIXED, (descriptionUnits + 1) * sizeof(WCHAR)));
    if (!text) {
      OPENSSL_cleanse(plain, cipherSize);
      LocalFree(plain);
      return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    const BYTE* p = blob + kFixedHeader;
    for (DWORD i = 0; i < descriptionUnits; ++i) text[i] = WCHAR(p[2 * i] | p[2 * i + 1] << 8);
    text[descriptionUnits] = 0;
    *description = text;
  }
  dataOut->cbData = DWORD(cipherSize);
  dataOut->pbData = plain;
  return TRUE;
}

}  // namespace

// Allocation failures end as the Windows error rather than an exception through the caller.
BOOL CryptProtectData(DATA_BLOB* dataIn, LPCWSTR description, DATA_BLOB* optionalEntropy, LPVOID,
                      CRYPTPROTECT_PROMPTSTRUCT*, DWORD flags, DATA_BLOB* dataOut) {
  // The steps that can throw come before LocalAlloc in both Protect and Unprotect, so an exception
  // leaves no buffer behind.
  try {
    return Protect(dataIn, description, optionalEntropy, flags, dataOut);
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

BOOL CryptUnprotectData(DATA_BLOB* dataIn, LPWSTR* description, DATA_BLOB* optionalEntropy, LPVOID,
                        CRYPTPROTECT_PROMPTSTRUCT*, DWORD, DATA_BLOB* dataOut) {
  try {
    return Unprotect(dataIn, description, optionalEntropy, dataOut);
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}
