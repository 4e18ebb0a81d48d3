// The dock plug-in's operations that most test plug-ins do not play, answered as a plug-in with
// nothing to report would: the life-cycle notifications succeed, the initial state is not given.
// Test thread only.
#pragma once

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

}  // namespace legacy_testing
