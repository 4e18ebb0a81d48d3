// What the search tests run on: the real tab model with a fake page engine, TranslatorService
// with the UI language of the test, a typed-address history that records, and an answer to
// "SearchManagerHelper.QueryEngineInfo" that the test sets. Test thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "TabModelSupport.h"
#include "TabTestSupport.h"
#include "core_library/YzITranslatorService.h"
#include "core_library/YzIUriHistoryManager.h"
#include "platform/com/object.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/VirtualClock.h"
#include "platform/utf16.h"

namespace search_testing {

using Texts = std::map<std::u16string, std::u16string>;

// The UI language the test gives; every text is its own translation.
class FakeTranslator final
    : public tw::ComObject<FakeTranslator, YzITranslatorService, core_library::testing::FakeServicePart> {
 public:
  STDMETHODIMP LoadLanguage(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetLanguage(LPCWSTR, YzILanguageTable**) override { return E_NOTIMPL; }
  STDMETHODIMP UnloadLanguage(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP SetCurrentLanguage(LPCWSTR value) override {
    language = value;
    return S_OK;
  }
  STDMETHODIMP GetCurrentLanguage(YzIString** value) override {
    *value = YziString::FromChars(language.c_str());
    return S_OK;
  }
  STDMETHODIMP Translate(LPCWSTR text, YzIString** result) override {
    *result = YziString::FromChars(text);
    return S_OK;
  }
  STDMETHODIMP TranslateRaw(LPCWSTR text, LPCWSTR* result) override {
    *result = text;
    return S_OK;
  }
  std::u16string language = u"1033";
};

class RecordingUriHistory final : public tw::ComObject<RecordingUriHistory, YzIUriHistoryManager> {
 public:
  STDMETHODIMP Add(LPCWSTR uri) override {
    added.push_back(uri);
    return S_OK;
  }
  STDMETHODIMP RemoveAt(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP Clear() override { return E_NOTIMPL; }
  STDMETHODIMP GetAll(YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP Find(LPCWSTR, YzIArray**) override { return E_NOTIMPL; }
  std::vector<std::u16string> added;
};

struct SearchModel {
  explicit SearchModel(const char16_t* language = u"1033") {
    translator->SetCurrentLanguage(language);
    model.core.Add("TranslatorService", ComPtr<YzITranslatorService>(translator.Get()).Detach());
    model.plugins.Add("UriHistoryManager", static_cast<YzIUriHistoryManager*>(history.Get()));
    auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR, YzIEvent* event) {
      asked.push_back(tab::EventParameter(event, u"action-name"));
      for (const auto& answer : engineAnswer) event->AddResult(answer.c_str());
      return S_OK;
    }));
    model.events->AddEventListener(u"SearchManagerHelper.QueryEngineInfo", listener.Get(), true);
    model.listeners.emplace_back(u"SearchManagerHelper.QueryEngineInfo", listener);
  }
  // A tab that is the active one, whose browser the searches load into.
  ComPtr<YzITab> OpenActiveTab() { return model.Open(u"https://start.test/", {{u"new", u"true"}, {u"activate", u"true"}}); }
  // Addresses opened without "new" go to new tabs, as the user's tab setting may ask; with an
  // active tab to start from.
  void OpenTabsInNewTabs() {
    model.properties.values[u"client.TabDockSetting-OpenNewWindow"] = u"true";
    model.RemakeManager();
    OpenActiveTab();
  }
  tab_testing::FakeBrowser* BrowserOf(YzITab* tab) {
    return static_cast<tab_testing::FakeBrowser*>(tab::BrowserOf(tab).Get());
  }
  std::u16string UriOf(YzITab* tab) {
    auto* browser = BrowserOf(tab);
    return browser ? browser->properties[u"uri"] : u"<no browser>";
  }
  void Answer(const std::u16string& request, const std::u16string& method, const std::u16string& encoding) {
    engineAnswer = {request, method, encoding};
  }

  tw::testing::ScopedPlatformRoot root;
  tw::testing::VirtualClock clock;  // before the task service, whose timers then follow it
  tab_testing::TabModel model;
  ComPtr<FakeTranslator> translator = FakeTranslator::Make();
  ComPtr<RecordingUriHistory> history = RecordingUriHistory::Make();
  std::vector<std::u16string> engineAnswer;
  std::vector<std::u16string> asked;
};

}  // namespace search_testing
