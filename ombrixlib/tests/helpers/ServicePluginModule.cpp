// A plug-in module that PluginService finds in the user's plug-in folder and that answers an
// old-interface plug-in for the contract "ombrixserviceplugin.yx": the way the host's built-in
// old-interface plug-ins reach the loader by file name. The plug-in's reference count can be
// read, so a test sees what the loader gave back.
#include <cstring>

#include "core_library/YzIServices.h"
#include "ombrixlib/YIClient.h"
#include "platform/com/object.h"

#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Lives as long as the module, with no reference of its own: PluginService keeps one until it
// is released.
class ServicePlugin final : public tw::OwnedComObject<YIPlugin> {
 public:
  ServicePlugin() : OwnedComObject(0) {}
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  bool STDMETHODCALLTYPE InitializePlugin() override { return true; }
  bool STDMETHODCALLTYPE FinalizePlugin() override { return true; }
  void STDMETHODCALLTYPE GetPluginGuid(WCHAR** guid) override { *guid = nullptr; }
  int STDMETHODCALLTYPE GetPluginVersion() override { return 2; }
};

ServicePlugin g_plugin;
const char* const g_contracts[] = {"ombrixserviceplugin.yx"};

}  // namespace

MODULE_EXPORT ULONG ServicePluginReferences() { return g_plugin.RefCount(); }

MODULE_EXPORT HRESULT YzEnumPlugin(INT* count, const char* const** contracts) {
  *count = 1;
  *contracts = g_contracts;
  return S_OK;
}

MODULE_EXPORT HRESULT YzGetPlugin(LPCSTR contract, YzIServiceCore*, IUnknown** out) {
  if (!out || !contract || std::strcmp(contract, g_contracts[0]) != 0) return E_FAIL;
  *out = static_cast<YIPlugin*>(&g_plugin);
  g_plugin.AddRef();
  return S_OK;
}

MODULE_EXPORT void* GetFunction(LPCSTR name) {
  if (!name) return nullptr;
  if (!std::strcmp(name, "YzEnumPlugin")) return reinterpret_cast<void*>(&YzEnumPlugin);
  if (!std::strcmp(name, "YzGetPlugin")) return reinterpret_cast<void*>(&YzGetPlugin);
  return nullptr;
}
