// The services a tool bar test runs on: those of the widget window's tests, PropertyService,
// and a plug-in service that answers the real popup plug-in; readers of built elements, and a
// label measure of fixed widths, and an active tab whose page answers texts. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "BasicToolBarManager.h"
#include "PropertyService.h"
#include "WidgetWindowTestSupport.h"
#include "XmlWidgetPopup.h"
#include "core_library/ValueObjects.h"
#include "core_library/testing/NullTabModel.h"
#include "core_library/testing/TestPluginService.h"

// Seven pixels a character, whatever the font: the fitting tables read in whole numbers.
inline int SevenPerCharacter(const std::u16string&, const std::u16string& text) { return int(text.size()) * 7; }

class ToolBarServices : public WidgetWindowServices {
 public:
  ToolBarServices() {
    properties = PropertyService::Create();
    core.Add("PropertyService", ComPtr<YzIPropertyService>(properties.Get()).Detach());
    core.Add("PluginService", static_cast<YzIPluginService*>(&plugins));
    popupPlugin = popup::XmlWidgetPopup::Create();
    plugins.Add("XmlWidgetPopup", static_cast<YzIXmlWidgetPopup*>(popupPlugin.Get()));
  }
  // The plug-ins go before the core that hands them out.
  // The bars and the plug-ins go while the services their listeners leave are there.
  ~ToolBarServices() {
    for (const char16_t* name : {u"Bar", u"BookmarkBarWidget", u"TestBar", u"Other", u"Plain", u"MainWindow"})
      widgets->Unregister(name);
    core.Remove("PluginService");
  }
  ComPtr<YzIXmlDocument> Parse(const char16_t* text) {
    ComPtr<YzIXmlDocument> document;
    EXPECT_EQ(xml->CreateDocument(text, document.Put()), S_OK);
    return document;
  }
  void SetSetting(const char16_t* key, const char16_t* value) { properties->SetValue(key, value); }

  ComPtr<PropertyService> properties;
  core_library::testing::TestPluginService plugins;
  ComPtr<popup::XmlWidgetPopup> popupPlugin;
};

inline std::u16string Attr(YzIXmlElement* element, const char16_t* name) {
  LPCWSTR text = nullptr;
  if (!element || element->GetOwnTextByName(name, &text, u"") != S_OK || !text) return u"<none>";
  return text;
}
inline std::u16string Tag(YzIXmlElement* element) {
  LPCWSTR text = nullptr;
  if (!element || FAILED(element->GetOwnText(0, &text, u"")) || !text) return {};
  return text;
}
inline std::vector<std::u16string> ChildIds(YzIXmlElement* element) {
  std::vector<std::u16string> ids;
  INT count = 0;
  if (element) element->GetChildCount(&count);
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzIXmlElement> child;
    element->GetChild(UINT(i), child.Put());
    ids.push_back(Attr(child.Get(), u"id"));
  }
  return ids;
}
inline ComPtr<YzIXmlElement> RootOf(YzIXmlDocument* document) {
  ComPtr<YzIXmlElement> root;
  if (document) document->GetRoot(root.Put());
  return root;
}

inline int CountChildrenOf(YzIXmlElement* element) {
  INT count = 0;
  if (element) element->GetChildCount(&count);
  return count;
}

// The active tab's page: its texts by name.
class FakePage final : public tw::UncountedComObject<YzIBrowser> {
 public:
  STDMETHODIMP GetBrowserId(YzIString** id) override {
    *id = YziString::FromChars(u"page");
    return S_OK;
  }
  STDMETHODIMP GetProperty(LPCWSTR name, IUnknown** value) override {
    auto it = texts.find(name);
    if (it == texts.end()) return E_FAIL;
    *value = YziString::FromStdString(it->second);
    return S_OK;
  }
  STDMETHODIMP SetProperty(LPCWSTR, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP ExecuteCommand(LPCWSTR, YzIStringDictionary*, IUnknown**) override { return E_NOTIMPL; }
  std::map<std::u16string, std::u16string> texts;
};

class FakeActiveTab final : public tw::UncountedComObject<core_library::testing::NullTab> {
 public:
  STDMETHODIMP GetBrowser(YzIBrowser** browser) override {
    *browser = ComPtr<YzIBrowser>(&page).Detach();
    return S_OK;
  }
  FakePage page;
};

// A tab manager with one active tab and the test's tab controller.
template <class Controller>
class ActiveTabManager final : public tw::UncountedComObject<core_library::testing::NullTabManager> {
 public:
  STDMETHODIMP GetTabController(YzITabController** out) override {
    *out = ComPtr<YzITabController>(&controller).Detach();
    return S_OK;
  }
  STDMETHODIMP GetActiveTab(YzITab** tab) override {
    *tab = ComPtr<YzITab>(&active).Detach();
    return S_OK;
  }
  Controller controller;
  FakeActiveTab active;
};
