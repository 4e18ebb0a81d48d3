// ActionManager as the area tests need it: the actions registered by name, run by ExecuteAction
// (E_FAIL for a name none holds), taken away by UnregisterAction. Test thread only.
#pragma once

#include <map>
#include <string>

#include "core_library/RefHolder.h"
#include "core_library/YzIAction.h"
#include "core_library/YzIActionManager.h"
#include "platform/com/object.h"

namespace core_library::testing {

class FakeActionManager final : public tw::ComObject<FakeActionManager, YzIActionManager> {
 public:
  STDMETHODIMP RegisterAction(INT, LPCWSTR name, YzIAction* action, IUnknown*) override {
    actions[name] = ComPtr<YzIAction>(action);
    return S_OK;
  }
  STDMETHODIMP UnregisterAction(LPCWSTR name) override { return actions.erase(name) ? S_OK : S_FALSE; }
  STDMETHODIMP ExecuteAction(LPCWSTR name, YzIStringDictionary* parameters) override {
    auto it = actions.find(name);
    return it == actions.end() ? E_FAIL : it->second->Execute(parameters);
  }
  STDMETHODIMP QueryCompanion(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP GetActionNames(YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetActionDescription(LPCWSTR, YzIString**) override { return E_NOTIMPL; }

  std::map<std::u16string, ComPtr<YzIAction>> actions;
};

}  // namespace core_library::testing
