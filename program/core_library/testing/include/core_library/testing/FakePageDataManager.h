// The page data store as the areas' tests need it: each page's own values in a map, without
// stamps, bound records or setting fall-back. Lives in the test's fixture (it counts nothing).
// Test thread only.
#pragma once

#include <map>
#include <string>

#include "core_library/ValueObjects.h"
#include "core_library/YzIPageDataManager.h"
#include "core_library/testing/FakeServices.h"
#include "platform/com/object.h"

namespace core_library::testing {

// Keeps the page values in one two-level map, page id to key to text, that every working method
// shares, and hands them out as newly made string and dictionary objects. Writing creates a page
// on demand, while reading and removing never do. The map is public, so a test can fill it
// beforehand or look into it afterwards without going through the interface.
class FakePageDataManager : public tw::UncountedComObject<YzIPageDataManager, FakeServicePart> {
 public:
  STDMETHODIMP GetValue(LPCWSTR pageId, LPCWSTR key, YzIString** value) override {
    // Uses find because indexing would add an empty page for an unknown id. On E_FAIL *value stays
    // as the caller had it.
    auto page = pages.find(pageId);
    if (page == pages.end()) return E_FAIL;
    auto entry = page->second.find(key);
    if (entry == page->second.end()) return E_FAIL;
    *value = YziString::FromStdString(entry->second);
    return S_OK;
  }
  STDMETHODIMP SetValue(LPCWSTR pageId, LPCWSTR key, LPCWSTR value) override {
    pages[pageId][key] = value;
    return S_OK;
  }
  STDMETHODIMP RemoveValue(LPCWSTR pageId, LPCWSTR key) override {
    auto page = pages.find(pageId);
    // The page itself stays after its last key goes: with one key stored, a first removal gives
    // S_OK and a second S_FALSE.
    return page != pages.end() && page->second.erase(key) ? S_OK : S_FALSE;
  }
  STDMETHODIMP GetValues(LPCWSTR pageId, YzIStringDictionary** values) override {
    auto page = pages.find(pageId);
    // A page emptied by RemoveValue counts as missing, so no caller receives an empty dictionary.
    if (page == pages.end() || page->second.empty()) return E_FAIL;
    auto made = YziStringDictionary::Create();
    for (const auto& [key, value] : page->second) made->SetValue(key.c_str(), value.c_str());
    *values = ComPtr<YzIStringDictionary>(std::move(made)).Detach();
    return S_OK;
  }
  STDMETHODIMP SetValues(LPCWSTR, YzIStringDictionary*) override { return E_NOTIMPL; }
  STDMETHODIMP GetPageValue(LPCWSTR pageId, LPCWSTR key, YzIString** value) override { return GetValue(pageId, key, value); }
  STDMETHODIMP GetPageValues(LPCWSTR pageId, YzIStringDictionary** values) override { return GetValues(pageId, values); }
  STDMETHODIMP ExportJson(LPCWSTR, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP ImportJson(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }

  std::map<std::u16string, std::map<std::u16string, std::u16string>> pages;
};

}  // namespace core_library::testing
