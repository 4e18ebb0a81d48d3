// A service core for the framework's tests: the shared fakes of the event service and the
// plug-in service, a factory of the core's value objects that counts its requests (variant
// builders only when a test asks for them), and an
// action manager that keeps its actions by name. Test thread only.
#pragma once

#include <map>
#include <string>

#include "core_library/ValueObjects.h"
#include "core_library/YzIActionManager.h"
#include "core_library/testing/FakeEventService.h"
#include "core_library/testing/TestPluginService.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/utf16.h"

class CountingFactory final : public tw::UncountedComObject<YzIFactoryService, core_library::testing::FakeServicePart> {
 public:
  STDMETHODIMP CreateInstance(LPCWSTR contract, IUnknown** out) override {
    *out = nullptr;
    const std::string name = tw::Utf16ToUtf8(contract);
    ++requests[name];
    UnknownPtr made;
    if (name == MakeContract("YzIStringBuilder")) made = UnknownPtr(static_cast<YzIStringBuilder*>(YziStringBuilder::Create().Get()));
    if (name == MakeContract("YzIVariantBuilder") && makesVariantBuilders)
      made = UnknownPtr(static_cast<YzIVariantBuilder*>(YziVariantBuilder::Create().Get()));
    if (name == MakeContract("YzIArray")) made = UnknownPtr(static_cast<YzIArray*>(YziArray::Create().Get()));
    if (name == MakeContract("YzIStringArray")) made = UnknownPtr(static_cast<YzIStringArray*>(YziStringArray::Create().Get()));
    if (name == MakeContract("YzIStringDictionary"))
      made = UnknownPtr(static_cast<YzIStringDictionary*>(YziStringDictionary::Create().Get()));
    if (!made) return E_FAIL;
    *out = made.Detach();
    return S_OK;
  }
  std::map<std::string, int> requests;
  bool makesVariantBuilders = false;
};

class RecordingActionManager final : public tw::UncountedComObject<YzIActionManager> {
 public:
  STDMETHODIMP RegisterAction(INT kind, LPCWSTR name, YzIAction* action, IUnknown*) override {
    if (!name || !action) return E_INVALIDARG;
    actions[name] = ComPtr<YzIAction>(action);
    kinds[name] = kind;
    return S_OK;
  }
  STDMETHODIMP UnregisterAction(LPCWSTR name) override {
    return name && actions.erase(name) ? S_OK : E_INVALIDARG;
  }
  STDMETHODIMP ExecuteAction(LPCWSTR name, YzIStringDictionary* parameters) override {
    auto found = actions.find(name);
    return found == actions.end() ? E_NOTIMPL : found->second->Execute(parameters);
  }
  STDMETHODIMP QueryCompanion(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP GetActionNames(YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetActionDescription(LPCWSTR, YzIString**) override { return E_NOTIMPL; }

  std::map<std::u16string, ComPtr<YzIAction>> actions;
  std::map<std::u16string, INT> kinds;
};

struct FrameworkTestCore {
  FrameworkTestCore() {
    core.Add("EventService", static_cast<YzIEventService*>(&events));
    core.Add("FactoryService", static_cast<YzIFactoryService*>(&factory));
    core.Add("PluginService", static_cast<YzIPluginService*>(&plugins));
    plugins.Add("ActionManager", static_cast<YzIActionManager*>(&actions));
  }

  core_library::testing::FakeEventService events;
  CountingFactory factory;
  RecordingActionManager actions;
  core_library::testing::TestPluginService plugins;
  TestServiceCore core;  // last: it goes first, with the references it holds
};
