// HiddenWindowService's named top-level windows, made on the test's thread when asked for and
// destroyed with the service. A name that was never made answers E_FAIL. Test thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "core_library/ValueObjects.h"
#include "core_library/YzIHiddenWindowService.h"
#include "core_library/testing/FakeServices.h"
#include "platform/testing/TestWindow.h"

namespace core_library::testing {

class FakeHiddenWindowService final : public tw::UncountedComObject<YzIHiddenWindowService, FakeServicePart> {
 public:
  STDMETHODIMP CreateHiddenWindow(LPCWSTR name) override {
    if (!name) return E_INVALIDARG;
    auto& window = windows_[name];
    if (!window)
      window = std::make_unique<tw::testing::TestWindow>(
          tw::testing::TestWindowOptions{.style = WS_OVERLAPPEDWINDOW, .text = name});
    return S_OK;
  }
  STDMETHODIMP GetHiddenWindow(LPCWSTR name, YzIHandle** out) override {
    if (!name || !out) return E_INVALIDARG;
    HWND window = Window(name);
    if (!window) return E_FAIL;
    *out = static_cast<YzIHandle*>(YziHandle::CreateWindow(window));
    return S_OK;
  }
  STDMETHODIMP DestroyHiddenWindow(LPCWSTR) override { return S_OK; }
  STDMETHODIMP Reserved(void*, void*) override { return S_OK; }

  // The window made under the name; null when there is none.
  HWND Window(const std::u16string& name) const {
    auto it = windows_.find(name);
    return it == windows_.end() || !it->second ? nullptr : it->second->hwnd();
  }

 private:
  std::map<std::u16string, std::unique_ptr<tw::testing::TestWindow>> windows_;
};

}  // namespace core_library::testing
