/*
 * Keeps a map from key to path text, stored as given without checking that the path exists. The
 * three methods test their pointers first and do their map work inside GuardHResult, so that an
 * exception does not cross the COM boundary.
 */
#include "DirectoryService.h"

#include "core_library/HResultGuard.h"
#include "platform/kernel/module.h"
#include "platform/kernel/path.h"

ComPtr<DirectoryService> DirectoryService::Create() { return Make(); }

DirectoryService::DirectoryService() {
  WCHAR program[2048] = {};
  if (GetModuleFileNameW(nullptr, program, 2048)) {
    std::u16string folder(program);
    const std::size_t slash = folder.find_last_of(u"/\\");
    // Keeps what stands before the last separator: "C:\App\yz.exe" is cut at index 6 to "C:\App"
    // and becomes "C:\App/" below.
    folder.resize(slash == std::u16string::npos ? 0 : slash);
    folder += u'/';
    paths_[u"core.exec"] = folder;
  }
}

STDMETHODIMP DirectoryService::GetPath(LPCWSTR key, YzIString** path) {
  if (!key) return E_INVALIDARG;
  if (!path) return E_POINTER;
  return GuardHResult([&] {
    auto it = paths_.find(key);
    if (it == paths_.end()) return E_INVALIDARG;
    YziString* text = YziString::FromStdString(it->second);
    if (!text) return E_OUTOFMEMORY;
    *path = text;
    return S_OK;
  });
}

STDMETHODIMP DirectoryService::SetPath(LPCWSTR key, LPCWSTR path) {
  if (!key || !path) return E_INVALIDARG;
  return GuardHResult([&] {
    paths_[key] = path;
    return S_OK;
  });
}

STDMETHODIMP DirectoryService::RemovePath(LPCWSTR key) {
  if (!key) return E_INVALIDARG;
  // An unknown key gives S_FALSE, which still passes SUCCEEDED.
  return GuardHResult([&] { return paths_.erase(key) ? S_OK : S_FALSE; });
}
