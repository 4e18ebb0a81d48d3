// A plug-in module for the loader's tests, built in three forms: a real plug-in, one whose
// "YPI_CreateInstance" hands out nothing, and one without the export. Each counts the plug-in
// objects alive, so a test can see that the loader released them.
#include "ombrixlib/YIClient.h"
#include "platform/com/object.h"

namespace {

int g_liveObjects = 0;

class TestPlugin final : public tw::ComObject<TestPlugin, YIPlugin> {
 public:
  TestPlugin() { ++g_liveObjects; }
  ~TestPlugin() override { --g_liveObjects; }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  bool STDMETHODCALLTYPE InitializePlugin() override { return true; }
  bool STDMETHODCALLTYPE FinalizePlugin() override { return false; }
  void STDMETHODCALLTYPE GetPluginGuid(WCHAR** guid) override { *guid = nullptr; }
  int STDMETHODCALLTYPE GetPluginVersion() override { return 1; }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int TestPluginLiveObjects() { return g_liveObjects; }

#if defined(TEST_PLUGIN_REAL)
extern "C" __attribute__((visibility("default"))) IUnknown* YPI_CreateInstance(YIClient*) {
  return static_cast<YIPlugin*>(TestPlugin::Make().Detach());
}
#elif defined(TEST_PLUGIN_NULL)
extern "C" __attribute__((visibility("default"))) IUnknown* YPI_CreateInstance(YIClient*) { return nullptr; }
#endif
