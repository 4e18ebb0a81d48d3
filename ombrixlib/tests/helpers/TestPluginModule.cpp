// A plug-in module for the loader's tests, built in three forms: a real plug-in, one whose
// "YPI_CreateInstance" hands out nothing, and one without the export. Each counts the plug-in
// objects alive, so a test can see that the loader released them.
#include "ombrixlib/YIClient.h"

namespace {

int g_liveObjects = 0;

class TestPlugin : public YIPlugin {
 public:
  TestPlugin() { ++g_liveObjects; }
  virtual ~TestPlugin() { --g_liveObjects; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == __uuidof(YIPlugin) || iid == IID_IUnknown) {
      *object = static_cast<YIPlugin*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }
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

 private:
  ULONG refs_ = 1;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int TestPluginLiveObjects() { return g_liveObjects; }

#if defined(TEST_PLUGIN_REAL)
extern "C" __attribute__((visibility("default"))) IUnknown* YPI_CreateInstance(YIClient*) {
  return static_cast<YIPlugin*>(new TestPlugin);
}
#elif defined(TEST_PLUGIN_NULL)
extern "C" __attribute__((visibility("default"))) IUnknown* YPI_CreateInstance(YIClient*) { return nullptr; }
#endif
