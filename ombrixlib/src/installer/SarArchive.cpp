/*
 * Fetches packages over https into local files and splits an archive into numbered temporary
 * files. Each download first grades its address, then goes through one shared fetch that holds the
 * whole body in memory before writing it out. Unpacking is a single forward pass: a size line,
 * that many bytes, one separator byte, and so on until the checksum line ends the loop, with
 * digests taken from the same chunks that are written. Failures come back as false, and the
 * description download also logs them.
 */
#include "installer/SarArchive.h"

#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "installer/InstallerSupport.h"
#include "installer/PackageSignature.h"
#include "installer/YSiDescription.h"
#include "ombrixlib/YGZip.h"
#include "ombrixlib/YHttpConnection.h"
#include "ombrixlib/YSmartInstallerManager.h"
#include "ombrixlib/YWaitCursor.h"
#include "platform/kernel/file.h"
#include "platform/kernel/time.h"
#include "platform/utf16.h"

namespace {

constexpr std::size_t kLineBytes = 1024;
constexpr std::size_t kCopyChunk = 64 * 1024;

struct FileCloser {
  void operator()(std::FILE* file) const {
    if (file) std::fclose(file);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr OpenFile(const std::u16string& path, const char* mode) {
  return FilePtr(std::fopen(tw::Utf16ToUtf8(path).c_str(), mode));
}

struct DigestCloser {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// The size of a member from its line: digits only (a sign or blank would let a negative or
// odd number through), and not beyond what the archive still holds.
bool ParseMemberSize(const char* line, long long remaining, long long& size) {
  const char* p = line;
  if (*p < '0' || *p > '9') return false;
  long long value = 0;
  // Comparing with `remaining` after each digit also keeps the value from overflowing: with 50
  // bytes left, "512" stops at 51. A `remaining` of -1 refuses even "0".
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > remaining) return false;
  }
  if (*p != '\n' && *p != '\r' && *p != '\0') return false;
  size = value;
  return true;
}

// Measures from the current position, so a size line already read is not counted, and puts the
// position back for the member's bytes. -1 means the stream cannot be measured.
long long RemainingBytes(std::FILE* file) {
  const long here = std::ftell(file);
  if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
  const long end = std::ftell(file);
  std::fseek(file, here, SEEK_SET);
  return end < here ? -1 : end - here;
}


// A GET of the address into the file; on any failure no file stays. Errors name `shown`, the
// address without its query.
bool FetchToFile(const std::u16string& url, const std::u16string& shown, const std::u16string& filePath,
                 std::FILE* log) {
  YHttpConnection connection;
  connection.SetMethod(kHttpGet);
  bool connected = false;
  {
    YWaitCursor wait;
    connected = connection.Connect(url.c_str());
  }
  const unsigned char* body = nullptr;
  unsigned length = 0;
  if (!connected || !connection.GetResponseBody(&body, length)) {
    WriteInstallLog(log, u"Connection Error: %s", shown.c_str());
    return false;
  }
  FilePtr file = OpenFile(filePath, "wb");
  if (!file) {
    WriteInstallLog(log, u"Open File Error: %s", filePath.c_str());
    return false;
  }
  // The body belongs to `connection`, so it must be written before that object goes. An empty body
  // counts as success and leaves an empty file.
  const bool written = std::fwrite(body, 1, length, file.get()) == length;
  // The close stands first in the test so that it runs even after a short write; it flushes
  // buffered data, so its result matters too. release() keeps the deleter from closing the file
  // again.
  if (std::fclose(file.release()) != 0 || !written) {
    WriteInstallLog(log, u"Write File Error: %s", filePath.c_str());
    DeleteFileW(filePath.c_str());
    return false;
  }
  return true;
}

bool EndsWith(const std::u16string& text, const std::u16string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Only the trusted site, and only over https, may hand us a package.
bool IsTrustedHttps(const std::u16string& url) {
  const std::u16string prefix = TrustedExtensionPrefix();
  // The first test looks at the configured prefix, not at the address: a prefix without https
  // makes every address fail.
  return tw::WideCompareNoCaseN(prefix.c_str(), u"https://", 8) == 0 && IsTrustedExtensionUri(url.c_str()) == kPermissionTrusted;
}

}  // namespace

std::u16string SarMemberPath(int index) {
  return installer::TempFolder() + tw::WideFormat(u"Tarnwick_Sar_Temp_%08d", index);
}

// memberCount is not reset here; it is the index of the next temporary file, and UnpackSar starts
// it at 0. It grows only once a member is complete, so after a failure with `write` set a partial
// file may exist at index memberCount.
bool ExtractSarMembers(std::FILE* archive, int& memberCount, std::vector<std::string>* digests, bool write) {
  unsigned char sum = 0;
  std::unique_ptr<EVP_MD_CTX, DigestCloser> context(EVP_MD_CTX_new());
  if (!context) return false;
  std::vector<unsigned char> chunk(kCopyChunk);
  for (;;) {
    char line[kLineBytes] = {};
    if (!std::fgets(line, sizeof line, archive)) return false;
    // A valid size line starts with a digit and so never matches here. strchr also finds the
    // terminator, hence the second test, which leaves an empty line for ParseMemberSize to refuse.
    if (std::strchr("CheckSum=", line[0]) && line[0] != '\0') {
      if (std::strncmp(line, "CheckSum=", 9) != 0) return false;
      const long long declared = std::strtoll(line + 9, nullptr, 10);
      // The sum is built from the member sizes, modulo 256: sizes 300 and 10 give 44 + 10 = 54, so
      // "CheckSum=54" and "CheckSum=310" both match.
      return static_cast<unsigned char>(declared & 0xFF) == sum;
    }
    long long size = 0;
    if (!ParseMemberSize(line, RemainingBytes(archive), size)) return false;
    FilePtr member;
    if (write) {
      member = OpenFile(SarMemberPath(memberCount), "wb");
      if (!member) return false;
    }
    // One context serves all members; starting it again here makes each digest cover one member
    // alone.
    if (digests && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return false;
    for (long long left = size; left > 0;) {
      const std::size_t want = static_cast<std::size_t>(std::min<long long>(left, kCopyChunk));
      if (std::fread(chunk.data(), 1, want, archive) != want) return false;
      if (member && std::fwrite(chunk.data(), 1, want, member.get()) != want) return false;
      if (digests && EVP_DigestUpdate(context.get(), chunk.data(), want) != 1) return false;
      left -= static_cast<long long>(want);
    }
    if (member && std::fclose(member.release()) != 0) return false;
    // The separator may be any byte but has to be there, even after an empty member.
    if (std::fgetc(archive) == EOF) return false;
    if (digests) {
      unsigned char digest[EVP_MAX_MD_SIZE];
      unsigned length = 0;
      if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return false;
      digests->push_back(DigestHex(digest, length));
    }
    sum = static_cast<unsigned char>(sum + (size & 0xFF));
    ++memberCount;
  }
}

bool UnpackSar(const std::u16string& archivePath, int& memberCount, std::vector<std::string>* digests) {
  memberCount = 0;
  FilePtr archive = OpenFile(archivePath, "rb");
  if (!archive) return false;
  return ExtractSarMembers(archive.get(), memberCount, digests, true);
}

bool YSiDescription::Download(const WCHAR* url, const WCHAR* filePath) {
  const std::u16string address = url ? url : u"";
  const std::u16string target = filePath ? filePath : u"";
  const EPermissionKind grade = YSmartInstallerManager::IsValidSiUri(url);
  if (grade == kPermissionNotExtension) {
    WriteInstallLog(log, u"Sar Url Not Valid: %s", address.c_str());
    return false;
  }
  if (grade != kPermissionTrusted || !IsTrustedHttps(address)) {
    WriteInstallLog(log, u"Sar Url Not Valid: %s", address.c_str());
    return false;
  }
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  // The hour is not part of the value: it only has to differ between fetches close together.
  const std::u16string query = tw::WideFormat(u"%s?v=%04d%02d%02d%02d%02d%03d", address.c_str(), now.wYear, now.wMonth,
                                              now.wDay, now.wMinute, now.wSecond, now.wMilliseconds);
  if (!FetchToFile(query, address, target, log)) return false;
  return Load(target.c_str());
}

bool DownloadTrustedFile(const std::u16string& url, const std::u16string& filePath) {
  if (!IsTrustedHttps(url)) return false;
  return FetchToFile(url, url, filePath, nullptr);
}

bool DownloadSar(const std::u16string& url, const std::u16string& filePath) {
  if (YSmartInstallerManager::IsValidSarUri(url.c_str()) != kPermissionTrusted || !IsTrustedHttps(url)) return false;
  if (!FetchToFile(url, url, filePath, nullptr)) return false;
  // The suffix has 7 units, so the address must have something before it. The match is
  // case-sensitive.
  if (url.size() > 7 && EndsWith(url, u".sar.gz")) {
    std::unique_ptr<YGZip, void (*)(YGZip*)> gzip(static_cast<YGZip*>(YGZip::CreateInstance()),
                                                  [](YGZip* object) {
                                                    if (object) object->Release();
                                                  });
    const bool expanded = gzip && gzip->ExpandFile2File(nullptr, filePath.c_str()) == YGZIP_OK;
    // The compressed file goes whether or not it expanded; after a failure the output, named by
    // dropping the three units of ".gz", goes too.
    DeleteFileW(filePath.c_str());
    if (!expanded) {
      if (EndsWith(filePath, u".gz")) DeleteFileW(filePath.substr(0, filePath.size() - 3).c_str());
      return false;
    }
  }
  return true;
}
