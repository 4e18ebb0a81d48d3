// A plug-in module that PluginService finds in the user's plug-in folder and that answers an
// old-interface plug-in for the contract "ombrixserviceplugin.yx": the way the host's built-in
// old-interface plug-ins reach the loader by file name. The plug-in's reference count can be
// read, so a test sees what the loader gave back.
#include <cstring>

#include "core_library/YzIServices.h"
#include "ombrixlib/YIClient.h"

#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

class ServicePlugin final : public YIPlugin {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == __uuidof(YIPlugin) || iid == IID_IUnknown) {
      *object = static_cast<YIPlugin*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Lives as long as the module: PluginService keeps one reference until it is released.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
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

  ULONG refs = 0;
};

ServicePlugin g_plugin;
const char* const g_contracts[] = {"ombrixserviceplugin.yx"};

}  // namespace

MODULE_EXPORT ULONG ServicePluginReferences() { return g_plugin.refs; }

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
