#include "ombrixlib/YGZip.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <string>

#include "runtime/DataObjectSupport.h"
#include "platform/kernel/file.h"
#include "platform/kernel/path.h"
#include "platform/utf16.h"


namespace {

constexpr size_t kBlockSize = 16384;
// A gzip wrapper around the deflate stream, with zlib's default window and memory use, as its
// gzip file writer makes them.
constexpr int kGzipWindowBits = 16 + MAX_WBITS;
constexpr int kMemoryLevel = 8;
constexpr char16_t kPluginGuid[] = u"{B90CF474-E7FA-44FB-A0AD-328A2A6813A9}";
constexpr char16_t kVersionText[] = u"1.2.3";

// zlib and the C library take paths as UTF-8, so names outside the ANSI code page open too.
std::string NativeOf(const WCHAR* path) { return tw::NativePath(path); }

// Whether two paths name one existing file (through links or spelling alike).
bool SameFile(const WCHAR* first, const WCHAR* second) {
  struct stat a {}, b {};
  return stat(NativeOf(first).c_str(), &a) == 0 && stat(NativeOf(second).c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// zlib's strategy for the letter of its gzip file modes.
int StrategyOf(char option) {
  switch (option) {
    case 'f': return Z_FILTERED;
    case 'h': return Z_HUFFMAN_ONLY;
    case 'R': return Z_RLE;
    default: return Z_DEFAULT_STRATEGY;
  }
}

int GzipErrorNumber(gzFile file) {
  int number = 0;
  gzerror(file, &number);
  return number;
}

}  // namespace

IUnknown* YGZip::CreateInstance() {
  auto* gzip = new YGZip;
  gzip->AddRef();
  return static_cast<YIGZip*>(gzip);
}

YGZip::YGZip() : m_lRef(0), m_bDeleteOnRelease(true), m_nCompressLevel(6), m_nStrategy(0) {}

YGZip::~YGZip() = default;

HRESULT STDMETHODCALLTYPE YGZip::QueryInterface(REFIID iid, void** object) {
  return tw::ComInterfaces<tw::AlsoAnswers<YIGZip, __uuidof(YIPlugin)>>::Query(this, iid, object);
}

YYX_IMPLEMENT_REFCOUNT(YGZip, YGZip)
YYX_IMPLEMENT_NO_DISPATCH(YGZip)

bool STDMETHODCALLTYPE YGZip::InitializePlugin() { return true; }
bool STDMETHODCALLTYPE YGZip::FinalizePlugin() { return true; }

void STDMETHODCALLTYPE YGZip::GetPluginGuid(WCHAR** guid) { *guid = ombrixlib::CopyText(YString(kPluginGuid)); }

int STDMETHODCALLTYPE YGZip::GetPluginVersion() { return 100; }

int STDMETHODCALLTYPE YGZip::CompressFile2File(const WCHAR* gzipPath, const WCHAR* sourcePath) {
  return CompressFileImpl(gzipPath, sourcePath);
}
int STDMETHODCALLTYPE YGZip::CompressFile2Stream(YIOutputStream*, const WCHAR*) { return YGZIP_NOT_SUPPORTED; }
int STDMETHODCALLTYPE YGZip::CompressStream2File(const WCHAR*, YIInputStream*) { return YGZIP_NOT_SUPPORTED; }
int STDMETHODCALLTYPE YGZip::CompressStream2Stream(YIOutputStream*, YIInputStream*) { return YGZIP_NOT_SUPPORTED; }

int STDMETHODCALLTYPE YGZip::ExpandFile2File(const WCHAR* destinationPath, const WCHAR* gzipPath) {
  return ExpandFileImpl(destinationPath, gzipPath);
}
int STDMETHODCALLTYPE YGZip::ExpandFile2Stream(YIOutputStream*, const WCHAR*) { return YGZIP_NOT_SUPPORTED; }
int STDMETHODCALLTYPE YGZip::ExpandStream2File(const WCHAR*, YIInputStream*) { return YGZIP_NOT_SUPPORTED; }
int STDMETHODCALLTYPE YGZip::ExpandStream2Stream(YIOutputStream*, YIInputStream*) { return YGZIP_NOT_SUPPORTED; }

bool STDMETHODCALLTYPE YGZip::IsEventEnabled(REFGUID) { return false; }

void YGZip::SetCompressLevel(int level) {
  if (level >= 0 && level <= 9) m_nCompressLevel = level;
}

void YGZip::SetStrategy(int strategy) {
  if (strategy >= 0 && strategy <= 3) m_nStrategy = strategy;
}

void YGZip::GetVersionString(WCHAR** out) {
  if (!out || !*out) return;
  for (size_t i = 0; i < sizeof kVersionText / sizeof kVersionText[0]; ++i) (*out)[i] = kVersionText[i];
}

char YGZip::GetStrategyOption() {
  switch (m_nStrategy) {
    case 1:
      return 'f';
    case 2:
      return 'h';
    case 3:
      return 'R';
    default:
      return ' ';
  }
}

int YGZip::CompressFileImpl(const WCHAR* gzipPath, const WCHAR* sourcePath) {
  if (!sourcePath || !PathFileExistsW(sourcePath)) return YGZIP_SOURCE_NOT_FOUND;
  FILE* source = std::fopen(NativeOf(sourcePath).c_str(), "rb");
  if (!source) return YGZIP_CANNOT_OPEN_SOURCE;
  // Opening the archive for writing would truncate a source that is the same file.
  if (gzipPath && SameFile(gzipPath, sourcePath)) {
    std::fclose(source);
    return YGZIP_CANNOT_OPEN_GZIP_FOR_WRITING;
  }
  // The archive replaces an older one whole or not at all: a failed or cut run leaves the
  // old archive, never a part of the new one.
  std::unique_ptr<tw::FileReplacement> output =
      gzipPath ? std::make_unique<tw::FileReplacement>(gzipPath) : std::unique_ptr<tw::FileReplacement>();
  z_stream stream{};
  if (!output || !output->Started() ||
      deflateInit2(&stream, m_nCompressLevel, Z_DEFLATED, kGzipWindowBits, kMemoryLevel,
                   StrategyOf(GetStrategyOption())) != Z_OK) {
    std::fclose(source);
    return YGZIP_CANNOT_OPEN_GZIP_FOR_WRITING;
  }
  int result = YGZIP_OK;
  char block[kBlockSize];
  unsigned char packed[kBlockSize];
  for (bool last = false; !last && result == YGZIP_OK;) {
    size_t count = std::fread(block, 1, sizeof block, source);
    if (count < sizeof block) {
      if (std::ferror(source)) {
        result = YGZIP_SOURCE_READ_ERROR;
        break;
      }
      last = true;
    }
    stream.next_in = reinterpret_cast<Bytef*>(block);
    stream.avail_in = uInt(count);
    do {
      stream.next_out = packed;
      stream.avail_out = uInt(sizeof packed);
      if (deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH) == Z_STREAM_ERROR) {
        result = Z_STREAM_ERROR;
        break;
      }
      if (!output->Write(packed, sizeof packed - stream.avail_out)) result = Z_ERRNO;
    } while (result == YGZIP_OK && stream.avail_out == 0);
  }
  deflateEnd(&stream);
  if (std::fclose(source) != 0 && result != YGZIP_OK) result = YGZIP_SOURCE_CLOSE_ERROR;
  // The last block and the trailer reach the disk only with the commit: an archive that is
  // not complete there must not be reported as success.
  if (result == YGZIP_OK && !output->Commit()) result = YGZIP_GZIP_WRITE_CLOSE_ERROR;
  return result;
}

int YGZip::ExpandFileImpl(const WCHAR* destinationPath, const WCHAR* gzipPath) {
  if (!gzipPath || tw::WideCompareNoCase(PathFindExtensionW(gzipPath), u".gz") != 0) return YGZIP_NOT_GZ_EXTENSION;
  if (!PathFileExistsW(gzipPath)) return YGZIP_SOURCE_NOT_FOUND;
  gzFile gzip = gzopen(NativeOf(gzipPath).c_str(), "rb");
  if (!gzip) return YGZIP_CANNOT_OPEN_GZIP_FOR_READING;
  std::u16string destination;
  if (destinationPath) {
    destination = destinationPath;
  } else {
    destination = gzipPath;
    destination.resize(destination.size() - 3);
  }
  // Replacing the destination would take the archive from under its own reader.
  std::unique_ptr<tw::FileReplacement> output;
  if (!SameFile(destination.c_str(), gzipPath)) output = std::make_unique<tw::FileReplacement>(destination.c_str());
  if (!output || !output->Started()) {
    gzclose(gzip);
    return YGZIP_CANNOT_CREATE_DESTINATION;
  }
  int result = YGZIP_OK;
  char block[kBlockSize];
  for (;;) {
    int count = gzread(gzip, block, unsigned(sizeof block));
    if (count == 0) break;
    if (count < 0) {
      result = GzipErrorNumber(gzip);
      break;
    }
    if (!output->Write(block, size_t(count))) {
      result = YGZIP_SHORT_WRITE;
      break;
    }
  }
  // zlib reports a truncated archive only on close; the destination is put in place only
  // after that, so a failure keeps the file that was there.
  if (gzclose(gzip) != Z_OK) result = YGZIP_GZIP_READ_CLOSE_ERROR;
  if (result == YGZIP_OK && !output->Commit()) result = YGZIP_DESTINATION_CLOSE_ERROR;
  return result;
}
