#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <pthread.h>

#include <array>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/crypt.h"

namespace {

template <std::size_t N>
std::array<BYTE, N> Digest(const EVP_MD* md, std::string_view bytes) {
  std::array<BYTE, N> out{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, md, nullptr);
  return out;
}

template <std::size_t N>
std::array<BYTE, N> Mac(const EVP_MD* md, std::string_view key, std::string_view bytes) {
  std::array<BYTE, N> out{};
  unsigned int length = 0;
  HMAC(md, key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out.data(),
       &length);
  return out;
}

}  // namespace

namespace {

// Random bytes for GUIDs, drawn from the system's generator a block at a time: loading a
// session makes a GUID for every tab, and one draw per GUID was a good part of that. A forked
// child throws away what it inherited, so that no two processes hand out the same GUIDs.
class GuidRandomPool {
 public:
  GuidRandomPool() {
    pool_ = this;
    pthread_atfork([] { pool_->lock_.lock(); }, [] { pool_->lock_.unlock(); },
                   [] {
                     pool_->Discard();
                     pool_->lock_.unlock();
                   });
  }

  bool Take(BYTE (&out)[16]) {
    std::lock_guard<std::mutex> guard(lock_);
    if (used_ == sizeof block_) {
      if (RAND_bytes(block_, sizeof block_) != 1) return false;
      used_ = 0;
    }
    std::memcpy(out, block_ + used_, sizeof out);
    // What was handed out is not kept.
    OPENSSL_cleanse(block_ + used_, sizeof out);
    used_ += sizeof out;
    return true;
  }

 private:
  void Discard() {
    OPENSSL_cleanse(block_, sizeof block_);
    used_ = sizeof block_;
  }

  static inline GuidRandomPool* pool_ = nullptr;
  std::mutex lock_;
  std::size_t used_ = sizeof block_;
  BYTE block_[16 * 256];
};

}  // namespace

HRESULT CoCreateGuid(GUID* guid) {
  if (!guid) return E_INVALIDARG;
  static GuidRandomPool pool;
  BYTE random[16];
  if (!pool.Take(random)) return E_FAIL;
  GUID g{};
  g.Data1 = DWORD(random[0]) << 24 | DWORD(random[1]) << 16 | DWORD(random[2]) << 8 | random[3];
  g.Data2 = WORD(random[4] << 8 | random[5]);
  // Version 4 (random) in the top bits of Data3, the RFC 4122 variant in Data4[0].
  g.Data3 = WORD(((random[6] << 8 | random[7]) & 0x0FFF) | 0x4000);
  for (int i = 0; i < 8; ++i) g.Data4[i] = random[8 + i];
  g.Data4[0] = BYTE((g.Data4[0] & 0x3F) | 0x80);
  *guid = g;
  return S_OK;
}

namespace tw {

std::array<BYTE, 16> Md5(std::string_view bytes) { return Digest<16>(EVP_md5(), bytes); }
std::array<BYTE, 20> Sha1(std::string_view bytes) { return Digest<20>(EVP_sha1(), bytes); }
std::array<BYTE, 32> Sha256(std::string_view bytes) { return Digest<32>(EVP_sha256(), bytes); }
std::array<BYTE, 20> HmacSha1(std::string_view key, std::string_view bytes) { return Mac<20>(EVP_sha1(), key, bytes); }
std::array<BYTE, 32> HmacSha256(std::string_view key, std::string_view bytes) {
  return Mac<32>(EVP_sha256(), key, bytes);
}

std::string HexDigits(const BYTE* bytes, std::size_t count, bool upperCase) {
  const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  out.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 15]);
  }
  return out;
}

}  // namespace tw
