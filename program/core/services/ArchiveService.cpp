#include "ArchiveService.h"

#include <unzip.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "RelativeEntryName.h"
#include "core_library/HResultGuard.h"
#include "platform/codepage.h"
#include "platform/kernel/file.h"
#include "platform/kernel/object.h"
#include "platform/kernel/path.h"
#include "platform/shell.h"
#include "platform/utf16.h"

namespace {

constexpr std::size_t kCopyBufferSize = 0x40000;
constexpr uLong kNameBufferSize = 520;
// General-purpose flag bit 11: the entry's name is UTF-8 rather than the ANSI code page.
constexpr uLong kZipUtf8NameFlag = 0x800;

// One open archive; closed when the reader goes.
class ZipArchiveReader {
 public:
  explicit ZipArchiveReader(LPCWSTR path) {
    zlib_filefunc64_def files;
    fill_fopen64_filefunc(&files);
    const std::string native = tw::NativePath(path);
    zip_ = unzOpen2_64(native.c_str(), &files);
  }
  ~ZipArchiveReader() {
    if (zip_) unzClose(zip_);
  }
  ZipArchiveReader(const ZipArchiveReader&) = delete;
  ZipArchiveReader& operator=(const ZipArchiveReader&) = delete;

  bool IsOpen() const { return zip_ != nullptr; }
  unzFile Handle() const { return zip_; }

  // Calls visit with each entry's name ('\' between its parts) until it answers false, the
  // list ends or an entry cannot be read.
  void Walk(const std::function<bool(const std::u16string&)>& visit) {
    if (unzGoToFirstFile(zip_) != UNZ_OK) return;
    do {
      unz_file_info64 info{};
      char name[kNameBufferSize] = {};
      if (unzGetCurrentFileInfo64(zip_, &info, name, kNameBufferSize - 1, nullptr, 0, nullptr, 0) != UNZ_OK) return;
      std::u16string wide = (info.flag & kZipUtf8NameFlag) ? tw::Utf8ToUtf16(name) : tw::AnsiToWide(name);
      for (char16_t& c : wide) {
        if (c == u'/') c = u'\\';
      }
      if (!visit(wide)) return;
    } while (unzGoToNextFile(zip_) == UNZ_OK);
  }

 private:
  unzFile zip_ = nullptr;
};

bool BeginsWith(const std::u16string& name, LPCWSTR prefix) {
  return !prefix || name.compare(0, std::char_traits<char16_t>::length(prefix), prefix) == 0;
}

void CreateParentFolder(const std::u16string& target) {
  std::u16string parent = target;
  const std::size_t slash = parent.find_last_of(u'/');
  if (slash == std::u16string::npos) return;
  parent.resize(slash);
  if (!parent.empty()) SHCreateDirectory(nullptr, parent.c_str());
}

// Reads the rest of the open entry in blocks and hands each to take; false when the data is
// damaged (a broken stream or a wrong checksum) or take refuses a block. Closes the entry.
template <class Take>
bool ReadCurrentEntry(unzFile zip, std::vector<char>& buffer, Take&& take) {
  bool sound = true;
  int read = 0;
  while ((read = unzReadCurrentFile(zip, buffer.data(), unsigned(buffer.size()))) > 0) {
    if (!take(buffer.data(), std::size_t(read))) {
      sound = false;
      break;
    }
  }
  if (read < 0) sound = false;
  // Closing checks the entry's checksum once all of its data was read.
  if (unzCloseCurrentFile(zip) != UNZ_OK) sound = false;
  return sound;
}

// Streams the entry's data into a replacement of the target that is committed only once all of
// it was read and written, so a damaged entry or a full disk never replaces a file that is
// already there with part of another. An entry that cannot be opened or read ends the walk.
bool CopyCurrentEntry(unzFile zip, const std::u16string& target, std::vector<char>& buffer) {
  if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
  CreateParentFolder(target);
  if (target.back() == u'/') {
    // A folder entry: its folder now exists.
    unzCloseCurrentFile(zip);
    return true;
  }
  tw::FileReplacement replacement(target.c_str());
  if (!replacement.Started()) {
    // Nothing is written for a file that cannot be made; the walk goes on.
    unzCloseCurrentFile(zip);
    return true;
  }
  const bool copied =
      ReadCurrentEntry(zip, buffer, [&](const char* data, std::size_t size) { return replacement.Write(data, size); });
  return copied && replacement.Commit();
}

}  // namespace

ComPtr<ArchiveService> ArchiveService::Create() { return Make(); }

HRESULT ArchiveService::Extract(LPCWSTR archive, LPCWSTR prefix, LPCWSTR destination) {
  return GuardHResult([&] {
    std::vector<char> buffer(kCopyBufferSize);
    ZipArchiveReader reader(archive);
    if (!reader.IsOpen()) return E_FAIL;
    const std::u16string folder = tw::NormalizeSeparators(destination);
    reader.Walk([&](const std::u16string& name) {
      if (!BeginsWith(name, prefix)) return true;
      // An entry whose name would reach outside the destination is passed over.
      if (!IsSafeRelativeName(name)) return true;
      std::u16string target = folder;
      if (target.empty() || target.back() != u'/') target += u'/';
      target += tw::NormalizeSeparators(name);
      if (PathIsDirectoryW(target.c_str())) {
        CreateParentFolder(target);
        return true;
      }
      return CopyCurrentEntry(reader.Handle(), target, buffer);
    });
    return S_OK;
  });
}

STDMETHODIMP ArchiveService::ExtractAll(LPCWSTR archive, LPCWSTR destination) {
  if (!archive || !destination) return E_INVALIDARG;
  return Extract(archive, nullptr, destination);
}

STDMETHODIMP ArchiveService::ExtractMatching(LPCWSTR archive, LPCWSTR prefix, LPCWSTR destination) {
  if (!archive || !prefix || !destination) return E_INVALIDARG;
  return Extract(archive, prefix, destination);
}

STDMETHODIMP ArchiveService::ListEntries(LPCWSTR archive, YzIStringArray** names) {
  if (!archive) return E_INVALIDARG;
  if (!names) return E_POINTER;
  return GuardHResult([&] {
    ZipArchiveReader reader(archive);
    if (!reader.IsOpen()) return E_FAIL;
    ComPtr<YziStringArray> list = YziStringArray::Create();
    if (!list) return E_FAIL;
    reader.Walk([&](const std::u16string& name) {
      list->Add(name.c_str());
      return true;
    });
    *names = list.Detach();
    return S_OK;
  });
}

STDMETHODIMP ArchiveService::ReadEntry(LPCWSTR archive, LPCWSTR prefix, YzIMemory** bytes) {
  if (!archive || !prefix) return E_INVALIDARG;
  if (!bytes) return E_POINTER;
  return GuardHResult([&] {
    ZipArchiveReader reader(archive);
    if (!reader.IsOpen()) return E_FAIL;
    std::vector<char> buffer(kCopyBufferSize);
    std::string block;
    bool found = false;
    reader.Walk([&](const std::u16string& name) {
      if (!BeginsWith(name, prefix)) return true;
      if (unzOpenCurrentFile(reader.Handle()) != UNZ_OK) return false;
      block.clear();
      // A memory object holds at most a ULONG of bytes; a damaged entry gives nothing rather
      // than part of its data.
      const bool sound = ReadCurrentEntry(reader.Handle(), buffer, [&](const char* data, std::size_t size) {
        if (size > std::numeric_limits<ULONG>::max() - block.size()) return false;
        block.append(data, size);
        return true;
      });
      if (!sound) return false;
      found = !block.empty();
      return !found;
    });
    if (!found) return E_FAIL;
    ComPtr<YziMemory> memory = YziMemory::Create(ULONG(block.size()), block.data());
    if (!memory) return E_OUTOFMEMORY;
    *bytes = memory.Detach();
    return S_OK;
  });
}
