// GraphicResourceService as far as the skin's pictures go: "skin://" addresses become paths
// under a folder of the test's, addresses the test names get their own files, and everything
// else is declined. Lives in the test's fixture
// (it counts nothing). Test thread only.
#pragma once

#include <map>
#include <string>

#include "core_library/ValueObjects.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/testing/FakeServices.h"
#include "platform/com/object.h"

namespace core_library::testing {

class FakeSkinResources final : public tw::UncountedComObject<YzIGraphicResourceService, FakeServicePart> {
 public:
  STDMETHODIMP RegisterSchemeHandler(LPCWSTR, YzIGraphicResourceHandler*) override { return E_NOTIMPL; }
  STDMETHODIMP UnregisterSchemeHandler(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetResourcePath(LPCWSTR url, YzIString** path, BYTE) override {
    if (!path) return E_POINTER;
    *path = nullptr;
    const std::u16string address(url ? url : u"");
    if (auto file = files.find(address); file != files.end()) {
      *path = YziString::FromStdString(file->second);
      return S_OK;
    }
    const std::u16string scheme = u"skin://";
    if (address.rfind(scheme, 0) != 0) return E_INVALIDARG;
    *path = YziString::FromStdString(skinFolder + address.substr(scheme.size()));
    return S_OK;
  }
  STDMETHODIMP GetImage(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP CacheImage(LPCWSTR, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP CacheImageFor(LPCWSTR, IUnknown*, UINT) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveCachedImage(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP ClearAll() override { return E_NOTIMPL; }
  STDMETHODIMP DiscardGeneratedFiles() override { return E_NOTIMPL; }

  std::u16string skinFolder;  // the skin's folder, ending in a separator
  std::map<std::u16string, std::u16string> files;  // addresses with a file of their own
};

}  // namespace core_library::testing
