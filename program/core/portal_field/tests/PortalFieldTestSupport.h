// What the field's tests run on: the real tab model with a fake page engine, the real typed
// address history, and a search manager and search history that record what they are given.
// Test thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "TabModelSupport.h"
#include "TabTestSupport.h"
#include "UriHistoryManager.h"
#include "core_library/YzISearchHistoryManager.h"
#include "core_library/YzISearchManager.h"
#include "core_library/testing/FakeSkinResources.h"
#include "platform/com/object.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace portal_field_testing {

using Texts = std::map<std::u16string, std::u16string>;

// Copies the dictionary into an ordered map, so that a test can compare or index it without
// further calls on the object.
inline Texts TextsOf(YzIStringDictionary* dictionary) {
  Texts texts;
  ForEachStringDictionaryEntry(dictionary, [&](const CStringW& key, const CStringW& value) {
    texts[std::u16string(key.GetString())] = std::u16string(value.GetString());
  });
  return texts;
}

// Stands in for the search manager: a test fills `engines` beforehand and reads `searches`
// afterwards. The methods that answer E_NOTIMPL take no part in the recording.
class RecordingSearchManager final : public tw::ComObject<RecordingSearchManager, YzISearchManager> {
 public:
  struct SearchCall {
    std::u16string engine, words;
    Texts options;
  };
  STDMETHODIMP Search(LPCWSTR id, LPCWSTR words, YzIStringDictionary* parameters) override {
    // A null id or word text is recorded as empty, so the record does not tell the two apart.
    searches.push_back({id ? id : u"", words ? words : u"", TextsOf(parameters)});
    return S_OK;
  }
  STDMETHODIMP AddSearchProvider(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP AddEngine(YzIStringDictionary*) override { return E_NOTIMPL; }
  STDMETHODIMP GetSearchEngineList(YzIStringArray** list) override {
    // Lists the keys only, in the order of `engines`; Detach hands the list's reference to the
    // caller.
    auto keys = YziStringArray::Create();
    for (const auto& engine : engines) keys->Add(engine.first.c_str());
    *list = ComPtr<YzIStringArray>(std::move(keys)).Detach();
    return S_OK;
  }
  STDMETHODIMP GetEngines(LPCWSTR, LPCWSTR, YzIStringArray**) override { return E_NOTIMPL; }
  // Builds a new dictionary for each call, so what a caller sets in it never reaches `engines`. An
  // unknown key gives E_FAIL and leaves the out pointer untouched.
  STDMETHODIMP GetEngine(LPCWSTR guid, YzIStringDictionary** engine) override {
    for (const auto& [key, texts] : engines)
      if (key == guid) {
        auto made = YziStringDictionary::Create();
        for (const auto& [name, value] : texts) made->SetValue(name.c_str(), value.c_str());
        *engine = ComPtr<YzIStringDictionary>(std::move(made)).Detach();
        return S_OK;
      }
    return E_FAIL;
  }
  // The engines in list order: key, then "Name", "ActionName", "Shortcut" and the like.
  std::vector<std::pair<std::u16string, Texts>> engines;
  std::vector<SearchCall> searches;
};

class RecordingSearchHistory final : public tw::ComObject<RecordingSearchHistory, YzISearchHistoryManager> {
 public:
  STDMETHODIMP AddWord(LPCWSTR word) override {
    // The newest word goes to the front, and a repeated word is kept twice.
    words.insert(words.begin(), word);
    return S_OK;
  }
  STDMETHODIMP RemoveAt(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP Clear() override { return E_NOTIMPL; }
  STDMETHODIMP GetWords(YzIStringArray**) override { return E_NOTIMPL; }
  // Ignores the typed text and suggests every recorded word, newest first, so a test sees exactly
  // what was added.
  STDMETHODIMP GetSuggestions(LPCWSTR, YzIArray** out) override {
    auto array = YziArray::Create();
    for (const auto& word : words) {
      auto entry = tab::MakeParameters({{u"id", u"0"}, {u"uri", word}, {u"icon", u""}});
      array->Add(static_cast<YzIStringDictionary*>(entry.Get()));
    }
    *out = ComPtr<YzIArray>(std::move(array)).Detach();
    return S_OK;
  }
  std::vector<std::u16string> words;
};

// Registers the resources and the three managers under the names by which they are looked up. A
// test changes the fakes through `search`, `searchHistory` and `model` before it acts on the
// field.
struct FieldModel {
  FieldModel() {
    model.core.Add("GraphicResourceService", static_cast<YzIGraphicResourceService*>(&resources));
    model.plugins.Add("UriHistoryManager", static_cast<YzIUriHistoryManager*>(history.Get()));
    model.plugins.Add("SearchManager", static_cast<YzISearchManager*>(search.Get()));
    model.plugins.Add("SearchHistoryManager", static_cast<YzISearchHistoryManager*>(searchHistory.Get()));
  }
  // The history is taken off its two events here because a destructor's body runs before the
  // members go: both the history and model.events still exist.
  ~FieldModel() {
    for (LPCWSTR name : {u"Client.Finalize", u"AddressBar.ClearHistory"})
      model.events->RemoveEventListener(name, static_cast<YzIEventListener*>(history.Get()));
  }
  // Sends the closing event while the model still stands, so that a test can look at what it left
  // behind.
  void Finalize() { tab::FireNow(u"Client.Finalize", tab::MakeParameters({{u"timing", u"before"}}).Get()); }

  // Members are built in this order and destroyed in reverse, so the root exists before anything
  // that may use it and outlives it all.
  tw::testing::ScopedPlatformRoot root;
  core_library::testing::FakeSkinResources resources;
  tab_testing::TabModel model;
  ComPtr<portal_field::UriHistoryManager> history = portal_field::UriHistoryManager::Make();
  ComPtr<RecordingSearchManager> search = RecordingSearchManager::Make();
  ComPtr<RecordingSearchHistory> searchHistory = RecordingSearchHistory::Make();
};

}  // namespace portal_field_testing
