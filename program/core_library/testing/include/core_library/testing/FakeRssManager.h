// The feed store as the bookmark views need it in tests: feeds set up by the test with their
// state and entries, a record of the addresses asked for and of the updates requested. A feed
// the test did not set up is "being fetched" without entries, as the real store answers an
// address it has just queued. Lives in the test's fixture (it counts nothing). Test thread only.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core_library/ValueObjects.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzIRssManager.h"
#include "platform/com/object.h"

namespace core_library::testing {

class FakeRssManager final : public tw::UncountedComObject<YzIRssManager, YzIPlugin> {
 public:
  struct Feed {
    INT state = 2;
    std::vector<std::pair<std::u16string, std::u16string>> entries;  // title, link
  };

  STDMETHODIMP GetFeed(LPCWSTR uri, INT* state, YzIArray** entries) override {
    if (!uri) return E_INVALIDARG;
    if (!state || !entries) return E_POINTER;
    asked.push_back(uri);
    *entries = nullptr;
    auto found = feeds.find(uri);
    if (found == feeds.end()) {
      *state = 1;
      return S_OK;
    }
    *state = found->second.state;
    auto list = YziArray::Create();
    for (const auto& [title, link] : found->second.entries) {
      auto pair = TextPair::Create();
      pair->SetFirst(title.c_str());
      pair->SetSecond(link.c_str());
      list->Add(static_cast<YzITextPair*>(pair.Get()));
    }
    *entries = ComPtr<YzIArray>(std::move(list)).Detach();
    return S_OK;
  }
  STDMETHODIMP RequestUpdate(LPCWSTR uri) override {
    if (!uri) return E_INVALIDARG;
    updates.push_back(uri);
    return S_OK;
  }
  STDMETHODIMP GetGUID(YzIString** guid) override {
    if (!guid) return E_POINTER;
    *guid = YziString::FromChars(u"{00000000-0000-0000-0000-00000000FEED}");
    return S_OK;
  }
  STDMETHODIMP GetVersion(YzIString** version) override {
    if (!version) return E_POINTER;
    *version = YziString::FromChars(u"3.0.0");
    return S_OK;
  }

  std::map<std::u16string, Feed> feeds;
  std::vector<std::u16string> asked, updates;
};

}  // namespace core_library::testing
