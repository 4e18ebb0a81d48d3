// An old plug-in module for the host's tests: its plug-in is a tool bar and a browser factory
// whose GUID text is the module's file name and whose engine GUID is FAKE_ENGINE_GUID; a copy
// whose name begins with "dock" is a dock plug-in too. Copies under other names are other
// plug-ins. With FAKE_LEGACY_PLUGIN_LOG set, each copy writes a line to that file when it is
// finalised (with whether the file FAKE_LEGACY_PLUGIN_WATCH exists then) and when it is unloaded.
#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/LegacyHelpers.h"
#include "ombrixlib/YIPluginKinds.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/utf16.h"
#include "tests/DockPluginDefaults.h"
#include "tests/ToolBarPluginDefaults.h"

namespace {

std::u16string OwnFileName() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&OwnFileName), &info) || !info.dli_fname) return u"";
  const char* slash = std::strrchr(info.dli_fname, '/');
  return tw::Utf8ToUtf16(slash ? slash + 1 : info.dli_fname);
}

void Log(const std::string& what) {
  const char* path = std::getenv("FAKE_LEGACY_PLUGIN_LOG");
  if (!path) return;
  if (std::FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s %s\n", what.c_str(), tw::Utf16ToUtf8(OwnFileName()).c_str());
    std::fclose(file);
  }
}

bool WatchedFileExists() {
  const char* path = std::getenv("FAKE_LEGACY_PLUGIN_WATCH");
  struct stat info {};
  return path && ::stat(path, &info) == 0;
}

// Runs when the host unloads this copy.
struct UnloadLog {
  ~UnloadLog() { Log("unload"); }
} unloadLog;

WCHAR* Copy(const std::u16string& text) {
  auto* block = static_cast<WCHAR*>(YyxAlloc((text.size() + 1) * sizeof(WCHAR)));
  std::memcpy(block, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  return block;
}

class FakePlugin final : public legacy_testing::ToolBarPluginDefaults<NullDispatch<YIToolBarPlugin>>,
                         public NullDispatch<YIBrowserFactory>,
                         public legacy_testing::DockPluginDefaults<NullDispatch<YIDockPlugin>> {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == __uuidof(YIPlugin) || iid == __uuidof(YIToolBarPlugin))
      *out = static_cast<YIToolBarPlugin*>(this);
    else if (iid == __uuidof(YIBrowserFactory))
      *out = static_cast<YIBrowserFactory*>(this);
    else if (iid == __uuidof(YIDockPlugin) && OwnFileName().rfind(u"dock", 0) == 0)
      *out = static_cast<YIDockPlugin*>(this);
    else
      return *out = nullptr, E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }
  bool STDMETHODCALLTYPE InitializePlugin() override { return true; }
  bool STDMETHODCALLTYPE FinalizePlugin() override {
    Log(WatchedFileExists() ? "finalize(watched file there)" : "finalize(watched file gone)");
    return true;
  }
  void STDMETHODCALLTYPE GetPluginGuid(WCHAR** guid) override { *guid = Copy(OwnFileName()); }
  int STDMETHODCALLTYPE GetPluginVersion() override { return 1; }
  HWND STDMETHODCALLTYPE CreateWindow(HWND) override { return nullptr; }
  void STDMETHODCALLTYPE DestroyWindow() override {}
  bool STDMETHODCALLTYPE PreTranslateMessage(MSG*) override { return false; }
  HWND STDMETHODCALLTYPE GetWindow() override { return nullptr; }
  bool STDMETHODCALLTYPE IsVisible() override { return true; }
  void STDMETHODCALLTYPE SetVisible(bool) override {}
  UINT STDMETHODCALLTYPE GetInitialPosition() override { return 1; }
  UINT STDMETHODCALLTYPE GetInitialHeight() override { return 100; }
  bool STDMETHODCALLTYPE IsTabStop() override { return true; }
  void STDMETHODCALLTYPE SetFocus() override {}
  bool STDMETHODCALLTYPE Reserved11() override { return true; }
  void STDMETHODCALLTYPE GetObjectIid(IID* iid) override { *iid = IID_IUnknown; }
  bool STDMETHODCALLTYPE CreateInstance(REFIID, void**) override { return false; }
  int STDMETHODCALLTYPE Reserved14() override { return 0; }
  void STDMETHODCALLTYPE GetName(WCHAR** name) override { *name = Copy(u"Fake"); }
  void STDMETHODCALLTYPE GetEngineGuid(WCHAR** guid) override { *guid = Copy(u"" FAKE_ENGINE_GUID); }
  bool STDMETHODCALLTYPE IsAvailable() override { return true; }

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace

extern "C" __attribute__((visibility("default"))) IUnknown* YPI_CreateInstance(YIClient*) {
  return static_cast<YIToolBarPlugin*>(new FakePlugin());
}
