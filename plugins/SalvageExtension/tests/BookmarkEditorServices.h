// The browser's services a Bookmark Editor runs on in the tests and the benchmark: a store that
// serves one document and keeps what comes back, the string dictionaries of its events, the
// events (posted ones held), the settings in memory, all in a test service core with the plug-in
// wrapper over it. UI thread.
#pragma once

#include <string>
#include <vector>

#include "core_library/ValueObjects.h"
#include "core_library/testing/FakeEventService.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/NullPlugins.h"
#include "core_library/testing/TestPluginService.h"
#include "core_library/testing/TestServiceCore.h"
#include "framework/ServiceCoreWrap.h"
#include "platform/utf16.h"

class FakeBookmarkStore final : public core_library::testing::NullBookmarkManager {
 public:
  STDMETHODIMP ExportJson(YzIString** json) override {
    *json = nullptr;
    if (FAILED(exportResult)) return exportResult;
    *json = YziString::FromStdString(document);
    return S_OK;
  }
  STDMETHODIMP ImportJson(LPCWSTR json) override {
    imported.emplace_back(json);
    return S_OK;
  }
  STDMETHODIMP SetEnabled(BOOL enabled) override {
    this->enabled.push_back(enabled != FALSE);
    return S_OK;
  }
  std::u16string document;
  HRESULT exportResult = S_OK;
  std::vector<std::u16string> imported;
  std::vector<bool> enabled;
};

class DictionaryFactory final : public tw::UncountedComObject<YzIFactoryService, core_library::testing::FakeServicePart> {
 public:
  STDMETHODIMP CreateInstance(LPCWSTR contract, IUnknown** out) override {
    *out = nullptr;
    if (tw::Utf16ToUtf8(contract) != MakeContract("YzIStringDictionary")) return E_FAIL;
    *out = UnknownPtr(static_cast<YzIStringDictionary*>(YziStringDictionary::Create().Get())).Detach();
    return S_OK;
  }
};

struct BookmarkEditorServices {
  BookmarkEditorServices() {
    plugins.Add("BookmarkManagerV3", static_cast<YzIBookmarkManagerV3*>(&store));
    core.Add("PluginService", static_cast<YzIPluginService*>(&plugins));
    core.Add("FactoryService", static_cast<YzIFactoryService*>(&factory));
    core.Add("EventService", static_cast<YzIEventService*>(&events));
    core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties));
    wrap = CreateServiceCoreWrap(&core, false);
  }
  BookmarkEditorServices(const BookmarkEditorServices&) = delete;
  BookmarkEditorServices& operator=(const BookmarkEditorServices&) = delete;

  FakeBookmarkStore store;
  core_library::testing::TestPluginService plugins;
  DictionaryFactory factory;
  core_library::testing::FakeEventService events{core_library::testing::FakeEventService::HoldPosted};
  core_library::testing::FakePropertyService properties;
  TestServiceCore core;
  ComPtr<IServiceCoreWrap> wrap;
};
