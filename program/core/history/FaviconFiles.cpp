/*
 * Tests, lists and writes icon files on disk and announces the deletion of cached ones to
 * listeners. An icon is checked only after it is written, because the decoder reads it from its
 * path. The listeners' answers come back as an HRESULT the caller acts on.
 */
#include "FaviconFiles.h"

#include "TabModelSupport.h"
#include "core_library/Contract.h"
#include "core_library/DibImage.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/TextFiles.h"
#include "platform/kernel/file.h"

namespace history {

bool FileExists(const std::u16string& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::u16string> FilesIn(const std::u16string& folder) {
  std::vector<std::u16string> names;
  WIN32_FIND_DATAW found{};
  // A folder that cannot be searched gives the same empty list as an empty one. The "." and ".."
  // entries carry the directory flag and drop out below.
  HANDLE search = FindFirstFileW(tab::JoinPath(folder, {u"*"}).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

HRESULT StoreImageBytes(const std::u16string& path, std::string_view bytes) {
  if (FAILED(ReplaceFileBytes(path.c_str(), bytes))) return E_FAIL;
  DibImage image;
  if (SUCCEEDED(image.LoadFileDirect(path.c_str(), kMaxFaviconSide))) return S_OK;
  // DeleteFileW refuses a read-only file, so the attributes are reset first.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(path.c_str());
  return E_FAIL;
}

std::u16string ContractText(const char* name) {
  const std::string contract = MakeContract(name);
  return std::u16string(contract.begin(), contract.end());
}

HRESULT RaiseCacheDelete(bool before, const std::u16string& path) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return E_FAIL;
  parameters->SetValue(u"id", ContractText("FaviconManager").c_str());
  parameters->SetValue(u"timing", before ? u"before" : u"after");
  parameters->SetValue(u"favicon", path.c_str());
  ComPtr<YzIStringArray> results;
  events->FireEventNow(u"FaviconManager.CacheDelete", parameters.Get(), results.Put());
  // ClearCache keeps the file on any failure code, so E_FAIL above holds a deletion back just as
  // "cancel" does.
  return tab::HasResult(results.Get(), u"cancel") ? E_ABORT : S_OK;
}

}  // namespace history
