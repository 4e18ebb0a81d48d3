// The per-site engine rules as the page openers meet them in tests: an address whose text the
// test named answers a rule with that engine's GUID, every other address answers no rule. The
// addresses asked for are kept in order. Lives in the test's fixture (it counts nothing). Test
// thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core_library/ValueObjects.h"
#include "core_library/YzIUriAction.h"
#include "platform/com/object.h"

namespace core_library::testing {

class FakeUriAction final : public tw::UncountedComObject<YzIUriAction> {
 public:
  STDMETHODIMP ReservedOperation(IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP GetReservedValue(LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveRuleForUri(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetRuleForUri(LPCWSTR uri, YzIStringDictionary** rule) override {
    if (!uri) return E_INVALIDARG;
    if (!rule) return E_POINTER;
    asked.push_back(uri);
    auto it = engines.find(uri);
    if (it == engines.end()) return S_FALSE;
    auto found = YziStringDictionary::Create();
    found->SetValue(u"browser-guid", it->second.c_str());
    *rule = ComPtr<YzIStringDictionary>(std::move(found)).Detach();
    return S_OK;
  }
  STDMETHODIMP RecordRule(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }

  std::map<std::u16string, std::u16string> engines;  // address to the engine its rule names
  std::vector<std::u16string> asked;
};

}  // namespace core_library::testing
