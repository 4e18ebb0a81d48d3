#include "ArchiveService.h"

#include <unzip.h>

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "RelativeEntryName.h"
#include "core_library/HResultGuard.h"
#include "platform/codepage.h"
#include "platform/kernel/file.h"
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

// Writes the open entry's data to the target file; an entry that cannot be opened ends the walk.
bool CopyCurrentEntry(unzFile zip, const std::u16string& target, std::vector<char>& buffer) {
  if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
  CreateParentFolder(target);
  HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  int read = 0;
  while ((read = unzReadCurrentFile(zip, buffer.data(), unsigned(buffer.size()))) > 0) {
    if (file == INVALID_HANDLE_VALUE) continue;
    DWORD written = 0;
    WriteFile(file, buffer.data(), DWORD(read), &written, nullptr);
  }
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  unzCloseCurrentFile(zip);
  return true;
}

}  // namespace

ArchiveService* ArchiveService::Create() { return new (std::nothrow) ArchiveService(); }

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
    ComPtr<YziStringArray> list = ComPtr<YziStringArray>::Adopt(YziStringArray::Create());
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
      int read = 0;
      while ((read = unzReadCurrentFile(reader.Handle(), buffer.data(), unsigned(buffer.size()))) > 0) {
        block.append(buffer.data(), std::size_t(read));
      }
      unzCloseCurrentFile(reader.Handle());
      found = !block.empty();
      return !found;
    });
    if (!found) return E_FAIL;
    YziMemory* memory = YziMemory::Create(ULONG(block.size()), block.data());
    if (!memory) return E_OUTOFMEMORY;
    *bytes = memory;
    return S_OK;
  });
}
