// A bookmark store that answers only what the history area asks of it: the ids of every item
// and each item's "uri" and "id". Everything else is E_NOTIMPL. Test thread only.
#pragma once

#include <map>
#include <string>

#include "core_library/ValueObjects.h"
#include "core_library/testing/NullPlugins.h"
#include "platform/com/object.h"

namespace history_testing {

class FakeBookmarkStore final : public core_library::testing::NullBookmarkManager {
 public:
  std::map<std::u16string, std::u16string> uris;  // item id -> address

  STDMETHODIMP GetChildren(LPCWSTR, LPCWSTR, YzIStringArray** ids) override {
    auto array = YziStringArray::Create();
    for (const auto& [id, uri] : uris) array->Add(id.c_str());
    *ids = ComPtr<YzIStringArray>(std::move(array)).Detach();
    return S_OK;
  }
  STDMETHODIMP GetStringProperty(LPCWSTR id, LPCWSTR key, YzIString** value) override {
    auto item = uris.find(id);
    if (item == uris.end()) return E_FAIL;
    *value = YziString::FromStdString(std::u16string(key) == u"id" ? item->first : item->second);
    return S_OK;
  }
};

}  // namespace history_testing
