#include "runtime/FileTextCache.h"

#include <sys/stat.h>

#include <cstring>
#include <new>

#include "ombrixlib/YIClient.h"
#include "ombrixlib/YyxMemory.h"
#include "ombrixlib/YyxProfile.h"
#include "platform/kernel/file.h"
#include "platform/kernel/path.h"
#include "platform/root.h"
#include "platform/utf16.h"

namespace ombrixlib {

namespace {

constexpr size_t kMaxEntries = 2048;
constexpr size_t kMaxPathUnits = 259;
constexpr std::uint32_t kRecordMagic = 0x12345678;

// The file's modification time as the C run time's 64-bit status gives it; false when the
// status cannot be read.
bool ModificationTime(const std::u16string& path, long long& modified) {
  struct stat status;
  if (::stat(tw::NativePath(path).c_str(), &status) != 0) return false;
  modified = static_cast<long long>(status.st_mtime);
  return true;
}

bool IsUserIni(const std::u16string& path) {
  size_t slash = path.find_last_of(u"/\\");
  std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
  return tw::WideCompareNoCase(name, u"user.ini") == 0;
}

class Reader {
 public:
  explicit Reader(const std::string& bytes) : bytes_(bytes) {}
  bool Read(void* out, size_t count) {
    if (bytes_.size() - offset_ < count) return false;
    std::memcpy(out, bytes_.data() + offset_, count);
    offset_ += count;
    return true;
  }
  size_t Remaining() const { return bytes_.size() - offset_; }

 private:
  const std::string& bytes_;
  size_t offset_ = 0;
};

template <class T>
void Append(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

namespace {

FileTextCache* g_cache = nullptr;

// The cache file lies under the platform root: a new root starts a new cache, read from there.
void DropCache() {
  delete g_cache;
  g_cache = nullptr;
}

}  // namespace

FileTextCache& FileTextCache::Instance() {
  static const bool resettable = (tw::RegisterPlatformResetHandler(&DropCache), true);
  (void)resettable;
  if (!g_cache) g_cache = new FileTextCache;
  return *g_cache;
}

FileTextCache::FileTextCache() {
  WCHAR* folder = nullptr;
  if (YyxGetSpecialPath(YYX_PATH_SHARED_MEMORY, &folder)) {
    filePath_ = std::u16string(folder) + u"file_cache_unicode.dat";
    YyxFree(folder);
  }
  Load();
}

void FileTextCache::Load() {
  if (loaded_) return;
  loaded_ = true;
  std::string bytes;
  if (filePath_.empty() || !tw::ReadWholeFile(filePath_.c_str(), bytes)) return;
  Reader reader(bytes);
  std::uint32_t count = 0;
  if (!reader.Read(&count, 4)) return;
  // A damaged record ends the reading; the records before it stay. Sizes are checked against
  // what the file still holds before anything is allocated for them, so a damaged size cannot
  // ask for gigabytes.
  try {
    for (std::uint32_t i = 0; i < count && entries_.size() < kMaxEntries; ++i) {
      std::uint32_t magic = 0, pathUnits = 0, textBytes = 0;
      long long modified = 0;
      if (!reader.Read(&magic, 4) || magic != kRecordMagic) break;
      if (!reader.Read(&pathUnits, 4) || pathUnits > kMaxPathUnits) break;
      if (reader.Remaining() < size_t(pathUnits) * 2) break;
      std::u16string path(pathUnits, u'\0');
      if (!reader.Read(path.data(), pathUnits * 2)) break;
      if (!reader.Read(&modified, 8) || !reader.Read(&textBytes, 4)) break;
      if (textBytes < 2 || textBytes % 2 || reader.Remaining() < textBytes) break;
      std::u16string text(textBytes / 2, u'\0');
      if (!reader.Read(text.data(), textBytes)) break;
      text.resize(tw::WideLength(text.c_str()));
      entries_.push_back({std::move(path), modified, std::move(text)});
    }
  } catch (const std::bad_alloc&) {
    // Out of memory: the records read so far stay.
  }
}

const FileTextCache::Entry* FileTextCache::FindEntry(const std::u16string& path) const {
  for (const Entry& entry : entries_) {
    if (tw::WideCompareNoCase(entry.path, path) == 0) return &entry;
  }
  return nullptr;
}

const std::u16string* FileTextCache::Find(const std::u16string& path) const {
  const Entry* entry = FindEntry(path);
  return entry ? &entry->text : nullptr;
}

void FileTextCache::Put(const std::u16string& path, const std::u16string& text) {
  if (off_ || IsUserIni(path) || path.size() > kMaxPathUnits) return;
  long long modified = 0;
  ModificationTime(path, modified);
  for (Entry& entry : entries_) {
    if (tw::WideCompareNoCase(entry.path, path) == 0) {
      entry.modified = modified;
      entry.text = text;
      changed_ = true;
      return;
    }
  }
  if (entries_.size() >= kMaxEntries) return;
  entries_.push_back({path, modified, text});
  changed_ = true;
}

bool FileTextCache::Read(const std::u16string& path, bool ignoreCache,
                         const std::function<bool(const std::u16string&, std::u16string&)>& readFile,
                         std::u16string& text) {
  YIClient* client = YyxGetClient();
  if (ignoreCache || !client || !client->IsFileCacheEnabled()) {
    SwitchOff();
    return readFile(path, text);
  }
  if (const Entry* entry = FindEntry(path)) {
    long long modified = 0;
    // A file that is gone is still answered from the cache.
    if (!ModificationTime(path, modified) || modified == entry->modified) {
      text = entry->text;
      return true;
    }
  }
  if (!readFile(path, text)) return false;
  if (!off_) Put(path, text);
  return true;
}

void FileTextCache::Save() {
  if (!changed_ || off_ || filePath_.empty()) return;
  std::string bytes;
  Append(bytes, std::uint32_t(entries_.size()));
  for (const Entry& entry : entries_) {
    Append(bytes, kRecordMagic);
    Append(bytes, std::uint32_t(entry.path.size()));
    bytes.append(reinterpret_cast<const char*>(entry.path.data()), entry.path.size() * 2);
    Append(bytes, entry.modified);
    Append(bytes, std::uint32_t((entry.text.size() + 1) * 2));
    bytes.append(reinterpret_cast<const char*>(entry.text.c_str()), (entry.text.size() + 1) * 2);
  }
  // Replaced in one step, so a failed save leaves the previous cache file whole.
  if (!tw::ReplaceFileContents(filePath_.c_str(), bytes)) return;
  changed_ = false;
}

void FileTextCache::SwitchOff() {
  if (off_) return;
  if (!filePath_.empty()) DeleteFileW(filePath_.c_str());
  changed_ = false;
  off_ = true;
}

}  // namespace ombrixlib
