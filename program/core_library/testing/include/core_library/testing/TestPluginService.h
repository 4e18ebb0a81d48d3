// A plug-in service for tests of the core's areas: it answers the plug-ins a test gives it by
// name, and nothing else. Lives on the test's stack or in its fixture (it counts nothing) and
// is handed out by TestServiceCore. Test thread only.
#pragma once

#include <map>
#include <string>

#include "core_library/Contract.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIServices.h"
#include "platform/com/object.h"

namespace core_library::testing {

class TestPluginService final : public tw::UncountedComObject<YzIPluginService, YzIService> {
 public:
  STDMETHODIMP GetPlugin(LPCSTR contract, YzIServiceCore*, IUnknown** out) override {
    *out = nullptr;
    auto it = plugins_.find(contract);
    if (it == plugins_.end() || !it->second) return E_FAIL;
    *out = UnknownPtr(it->second).Detach();
    return S_OK;
  }
  STDMETHODIMP ReleasePlugin(LPCSTR) override { return S_OK; }
  STDMETHODIMP ReleaseAllPlugins() override { return S_OK; }
  STDMETHODIMP Reserved() override { return S_OK; }
  STDMETHODIMP GetVersion(YzIString**) override { return E_NOTIMPL; }

  // Keeps a reference of the plug-in until it is removed or the service goes.
  void Add(const char* name, IUnknown* plugin) { plugins_[MakeContract(name)] = UnknownPtr(plugin); }
  void Remove(const char* name) { plugins_.erase(MakeContract(name)); }

 private:
  std::map<std::string, UnknownPtr> plugins_;
};

}  // namespace core_library::testing
