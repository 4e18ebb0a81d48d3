// DirectoryService: the files and folders of the installation and the profile by key. It seeds
// "core.exec" (the main program's folder, with a trailing separator); the host enters the
// rest before the client starts. Filled on the UI thread before other threads run, afterwards
// only read, so reads from any thread need no lock.
#pragma once

#include <string>
#include <unordered_map>

#include "ServiceParts.h"
#include "core_library/YzIDirectoryService.h"
#include "platform/com/object.h"

class DirectoryService final : public tw::ComObject<DirectoryService, YzIDirectoryService, CoreServicePart> {
 public:
  static ComPtr<DirectoryService> Create();

  STDMETHODIMP GetPath(LPCWSTR key, YzIString** path) override;
  STDMETHODIMP SetPath(LPCWSTR key, LPCWSTR path) override;
  STDMETHODIMP RemovePath(LPCWSTR key) override;

 private:
  friend ComObject;
  DirectoryService();
  std::unordered_map<std::u16string, std::u16string> paths_;
};
