// The dock plug-in's operations that most test plug-ins do not play, answered as a plug-in with
// nothing to report would: the life-cycle notifications succeed, the initial state is not given;
// and a dock plug-in without a window built on them. Test thread only.
#pragma once

#include "base/LegacyHelpers.h"
#include "ombrixlib/YIPluginKinds.h"

namespace legacy_testing {

template <class DockBase>
class DockPluginDefaults : public DockBase {
 public:
  void STDMETHODCALLTYPE DockReserved1(bool* value) override { *value = false; }
  bool STDMETHODCALLTYPE DockReserved2() override { return true; }
  bool STDMETHODCALLTYPE DockReserved3() override { return false; }
  HRESULT STDMETHODCALLTYPE GetInitDockState(UINT*, bool*, UINT*, UINT*, bool*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnLoad(HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnLoaded() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnUnload() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnUnloaded() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnOptionApplied() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDockResizing() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDockResized() override { return S_OK; }
  void STDMETHODCALLTYPE DockReserved4(UINT_PTR) override {}
};

// An old dock plug-in with no window of its own, answering under the plug-in, dock plug-in and
// `extra` identifiers with one table and keeping only whether it is shown. The test owns it.
class WindowlessDock : public DockPluginDefaults<NullDispatch<YIDockPlugin>> {
 public:
  WindowlessDock(const char16_t* guid, const char16_t* name, const IID* extra = nullptr)
      : guid_(guid), name_(name), extra_(extra) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid == IID_IUnknown || iid == __uuidof(YIPlugin) || (isDock && iid == __uuidof(YIDockPlugin)) ||
        (extra_ && iid == *extra_))
      *out = static_cast<YIDockPlugin*>(this);
    return *out ? S_OK : E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  bool STDMETHODCALLTYPE InitializePlugin() override { return true; }
  bool STDMETHODCALLTYPE FinalizePlugin() override { return true; }
  void STDMETHODCALLTYPE GetPluginGuid(WCHAR** guid) override { *guid = CopyStringToYyxAlloc(guid_); }
  int STDMETHODCALLTYPE GetPluginVersion() override { return 1; }
  HWND STDMETHODCALLTYPE CreateWindow(HWND) override { return nullptr; }
  void STDMETHODCALLTYPE DestroyWindow() override {}
  UINT STDMETHODCALLTYPE GetInitialPosition() override { return 0; }
  UINT STDMETHODCALLTYPE GetInitialHeight() override { return 0; }
  void STDMETHODCALLTYPE GetName(WCHAR** name) override { *name = CopyStringToYyxAlloc(name_); }
  bool STDMETHODCALLTYPE IsVisible() override { return visible; }
  void STDMETHODCALLTYPE SetVisible(bool value) override { visible = value; }
  bool STDMETHODCALLTYPE PreTranslateMessage(MSG*) override { return false; }
  void STDMETHODCALLTYPE SetFocus() override {}
  HWND STDMETHODCALLTYPE GetWindow() override { return nullptr; }

  bool visible = false;
  bool isDock = true;  // false: a plug-in of that id that is no dock

 private:
  const char16_t* guid_;
  const char16_t* name_;
  const IID* extra_;
};

}  // namespace legacy_testing
