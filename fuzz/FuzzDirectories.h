// DirectoryService for the fuzz targets that read the core's folders: the paths a target sets,
// E_INVALIDARG for any other key, as the real service answers a key it does not know.
#pragma once

#include <map>
#include <string>

#include "core_library/RefHolder.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/testing/FakeServices.h"

namespace fuzz {

class Directories final : public tw::UncountedComObject<YzIDirectoryService, core_library::testing::FakeServicePart> {
 public:
  STDMETHODIMP GetPath(LPCWSTR key, YzIString** path) override {
    auto it = paths.find(key);
    if (it == paths.end()) return E_INVALIDARG;
    *path = YziString::FromStdString(it->second);
    return S_OK;
  }
  STDMETHODIMP SetPath(LPCWSTR key, LPCWSTR path) override {
    paths[key] = path;
    return S_OK;
  }
  STDMETHODIMP RemovePath(LPCWSTR key) override { return paths.erase(key) ? S_OK : E_INVALIDARG; }
  std::map<std::u16string, std::u16string> paths;
};

}  // namespace fuzz
