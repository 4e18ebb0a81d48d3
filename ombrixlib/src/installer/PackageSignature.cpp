/*
 * Checks a package, or one file of it, against its signature file. The signature file is read up
 * to a size limit and parsed into a PackageManifest, its signed text is verified with the build's
 * keys or the test key, and only then are its digests compared with those computed from the
 * description, the archive members or a single file. The three Verify functions keep that order,
 * because a digest means nothing before the signature over it has been verified. No state is kept
 * between calls.
 */
#include "installer/PackageSignature.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "installer/PackageKeys.h"
#include "installer/SarArchive.h"
#include "platform/utf16.h"

namespace {

constexpr std::size_t kManifestLimit = 1024 * 1024;
constexpr std::size_t kDigestHexLength = 64;

// Upper-case digits are refused because digests are compared as text with the lower-case output of
// DigestHex.
bool IsDigest(const std::string& text) {
  if (text.size() != kDigestHexLength) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string ReadSmallFile(const std::string& path, bool requirePrivate) {
  // O_NONBLOCK keeps the open from hanging on a named pipe. The checks use fstat on the open
  // descriptor, so they concern the very file that is read, not what the path may name a moment
  // later.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (requirePrivate ? O_NOFOLLOW : 0));
  if (fd < 0) return {};
  std::string text;
  struct stat status {};
  const bool usable = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                      static_cast<std::size_t>(status.st_size) <= kManifestLimit &&
                      (!requirePrivate || (status.st_uid == ::geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0));
  if (usable) {
    char buffer[4096];
    ssize_t n;
    // The limit is applied again while reading, as the file can grow after fstat. The loop may
    // overshoot by up to one buffer; such a text is then dropped whole.
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() <= kManifestLimit) {
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return text.size() > kManifestLimit ? std::string() : text;
}

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct MdFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

bool VerifiedByAnyKey(const std::string& pem, const PackageManifest& manifest) {
  if (pem.empty()) return false;
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return false;
  while (EVP_PKEY* raw = PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr)) {
    std::unique_ptr<EVP_PKEY, KeyFree> key(raw);
    // Ed25519 hashes the message itself, so the digest argument below is null and the whole text
    // goes in with one call. Keys of other types are passed over and the next one in the text is
    // tried.
    if (EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) continue;
    std::unique_ptr<EVP_MD_CTX, MdFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) continue;
    if (EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(manifest.signature.data()),
                         manifest.signature.size(), reinterpret_cast<const unsigned char*>(manifest.signedText.data()),
                         manifest.signedText.size()) == 1) {
      return true;
    }
  }
  return false;
}

bool DecodeBase64(const std::string& text, std::string& bytes) {
  if (text.empty() || text.size() % 4 != 0) return false;
  std::string out(text.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return false;
  std::size_t length = static_cast<std::size_t>(n);
  for (std::size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) --length;
  out.resize(length);
  bytes = std::move(out);
  return true;
}

}  // namespace

bool ParsePackageManifest(const std::string& text, PackageManifest& manifest) {
  manifest = PackageManifest();
  if (text.size() > kManifestLimit) return false;
  std::size_t position = 0;
  // A line counts only with its newline, so a file cut off in the last line is refused.
  auto nextLine = [&](std::string& line) {
    const std::size_t end = text.find('\n', position);
    if (end == std::string::npos) return false;
    line = text.substr(position, end - position);
    position = end + 1;
    return true;
  };
  std::string line;
  if (!nextLine(line) || line != "tarnwick-package 1") return false;
  if (!nextLine(line) || line.rfind("description ", 0) != 0) return false;
  manifest.descriptionDigest = line.substr(12);
  if (!IsDigest(manifest.descriptionDigest)) return false;
  for (;;) {
    const std::size_t lineStart = position;
    if (!nextLine(line)) return false;
    if (line.rfind("member ", 0) == 0) {
      std::string digest = line.substr(7);
      if (!IsDigest(digest)) return false;
      manifest.memberDigests.push_back(std::move(digest));
      continue;
    }
    if (line.rfind("signature ", 0) != 0) return false;
    // The signed text includes the newline before this line. With two members it is 19 + 77 + 2 *
    // 72 = 240 bytes long.
    manifest.signedText = text.substr(0, lineStart);
    // The Base64 form of 64 bytes has 88 characters: 22 groups that decode to 66 bytes, two of
    // them padding.
    if (!DecodeBase64(line.substr(10), manifest.signature) || manifest.signature.size() != 64) return false;
    // Text after the signature line would be covered by no signature, so it makes the manifest
    // invalid.
    return position == text.size();
  }
}

bool IsManifestSignatureTrusted(const PackageManifest& manifest) {
  if (VerifiedByAnyKey(kBuildPackageKeys, manifest)) return true;
  const char* testKey = std::getenv("TARNWICK_TEST_PACKAGE_KEY");
  // ReadSmallFile gives an empty text for a key file it refuses, and VerifiedByAnyKey answers
  // false to an empty text.
  return testKey && *testKey && VerifiedByAnyKey(ReadSmallFile(testKey, true), manifest);
}

std::string FileDigest(const std::u16string& path) {
  std::FILE* file = std::fopen(tw::Utf16ToUtf8(path).c_str(), "rb");
  if (!file) return {};
  std::unique_ptr<EVP_MD_CTX, MdFree> context(EVP_MD_CTX_new());
  bool ok = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
  unsigned char buffer[65536];
  std::size_t n;
  while (ok && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0) ok = EVP_DigestUpdate(context.get(), buffer, n) == 1;
  // fread returns 0 at the end and on an error alike; without this test a half-read file would get
  // a digest.
  ok = ok && !std::ferror(file);
  std::fclose(file);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (!ok || EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return {};
  return DigestHex(digest, length);
}

std::string DigestHex(const unsigned char* bytes, unsigned length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned i = 0; i < length; ++i) {
    // High half first: the byte 0xa7 gives a, then 7.
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 15]);
  }
  return text;
}

bool VerifyPackageDescription(const std::u16string& signaturePath, const std::u16string& descriptionPath,
                              PackageManifest& manifest) {
  const std::string text = ReadSmallFile(tw::Utf16ToUtf8(signaturePath), false);
  // On false the manifest may be partly filled, so it is of use only after true.
  if (text.empty() || !ParsePackageManifest(text, manifest) || !IsManifestSignatureTrusted(manifest)) return false;
  const std::string digest = FileDigest(descriptionPath);
  return !digest.empty() && digest == manifest.descriptionDigest;
}

bool VerifyPackage(const std::u16string& signaturePath, const std::u16string& descriptionPath,
                   const std::u16string& archivePath) {
  PackageManifest manifest;
  if (!VerifyPackageDescription(signaturePath, descriptionPath, manifest)) return false;
  std::FILE* archive = std::fopen(tw::Utf16ToUtf8(archivePath).c_str(), "rb");
  if (!archive) return false;
  int count = 0;
  std::vector<std::string> digests;
  const bool read = ExtractSarMembers(archive, count, &digests, false);
  std::fclose(archive);
  // Comparing the lists whole checks number, order and bytes at once: an added, missing or
  // exchanged member makes them differ.
  return read && digests == manifest.memberDigests;
}

bool VerifyPackagedFile(const std::u16string& signaturePath, const std::u16string& filePath) {
  PackageManifest manifest;
  const std::string text = ReadSmallFile(tw::Utf16ToUtf8(signaturePath), false);
  if (text.empty() || !ParsePackageManifest(text, manifest) || !IsManifestSignatureTrusted(manifest)) return false;
  const std::string digest = FileDigest(filePath);
  if (digest.empty()) return false;
  // The manifest holds no member names, so a match says that the bytes belong to the package, not
  // under which name.
  for (const std::string& member : manifest.memberDigests) {
    if (member == digest) return true;
  }
  return false;
}
