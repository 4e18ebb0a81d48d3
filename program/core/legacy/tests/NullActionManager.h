// The old action module's table with every operation answering nothing, for tests whose module
// plays only a few of them. Uncounted; test thread only.
#pragma once

#include "base/LegacyHelpers.h"
#include "ombrixlib/YIActionManager.h"

namespace legacy_testing {

class NullActionManager : public NullDispatch<YIActionManager> {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid != IID_IUnknown && iid != __uuidof(YIPlugin) && iid != __uuidof(YIActionManager) &&
        !(answersLaterIds && (iid == __uuidof(YIActionManagerEx) || iid == __uuidof(YIActionManagerEx2))))
      return E_NOINTERFACE;
    *out = static_cast<YIActionManager*>(this);
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  bool STDMETHODCALLTYPE InitializePlugin() override { return true; }
  bool STDMETHODCALLTYPE FinalizePlugin() override { return true; }
  void STDMETHODCALLTYPE GetPluginGuid(WCHAR** guid) override { *guid = nullptr; }
  int STDMETHODCALLTYPE GetPluginVersion() override { return 100; }
  bool STDMETHODCALLTYPE AddActions(IUnknown*) override { return false; }
  bool STDMETHODCALLTYPE AddAction(YIActionData2*) override { return false; }
  bool STDMETHODCALLTYPE RunAction(const WCHAR*) override { return false; }
  bool STDMETHODCALLTYPE RemoveAction(YIActionData2*) override { return true; }
  YIActionData2* STDMETHODCALLTYPE GetActionById(int) override { return nullptr; }
  int STDMETHODCALLTYPE GetActionCount() override { return 0; }
  void STDMETHODCALLTYPE GetActionName(int, WCHAR** name) override { *name = nullptr; }
  void STDMETHODCALLTYPE GetLastActionText(WCHAR** text) override { *text = nullptr; }
  DWORD STDMETHODCALLTYPE GetLastRunTick() override { return 0; }
  bool STDMETHODCALLTYPE RunActionByEvent(const WCHAR*, bool) override { return false; }
  bool STDMETHODCALLTYPE ExecuteAction(const WCHAR*, bool, bool) override { return false; }
  bool STDMETHODCALLTYPE ExecuteActionNow(const WCHAR*, bool) override { return false; }

  // The module of the system answers its later identifiers; an older one may not.
  bool answersLaterIds = true;
};

}  // namespace legacy_testing
