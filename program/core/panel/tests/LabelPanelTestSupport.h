// The services the label panel's tests run on: those of the widget window's tests, the real
// PropertyService and popup plug-in, a plug-in service, a host widget window whose layout
// document the test fills, and the real bookmark store read from a fixture file. Test thread
// only.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BookmarkManagerV3.h"
#include "PropertyService.h"
#include "WidgetWindowTestSupport.h"
#include "XmlWidgetPopup.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIWidget.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/TestPluginService.h"
#include "platform/utf16.h"

namespace label_tests {

// A widget window that only hands out its layout document.
class HostWidget final : public tw::UncountedComObject<YzIWidget> {
 public:
  STDMETHODIMP BuildElement(YzIXmlElement*, INT) override { return E_NOTIMPL; }
  STDMETHODIMP GetElement(YzIXmlDocument** out) override {
    // With no document set the caller gets E_NOTIMPL. Otherwise Detach on a temporary ComPtr
    // leaves the caller a reference of its own, while the member keeps the one it holds.
    if (!document) return E_NOTIMPL;
    *out = ComPtr<YzIXmlDocument>(document).Detach();
    return S_OK;
  }
  STDMETHODIMP ReservedLookup(IUnknown*, IUnknown**) override { return E_NOTIMPL; }
  ComPtr<YzIXmlDocument> document;
};

// Image ids are the addresses themselves.
class EchoImages final
    : public tw::UncountedComObject<YzIGraphicResourceService, core_library::testing::FakeServicePart> {
 public:
  STDMETHODIMP RegisterSchemeHandler(LPCWSTR, YzIGraphicResourceHandler*) override { return E_NOTIMPL; }
  STDMETHODIMP UnregisterSchemeHandler(LPCWSTR) override { return E_NOTIMPL; }
  // Looks the address up by exact match and hands back the address itself on a miss. Both cases
  // return S_OK, so the result code does not tell a mapped address from an unmapped one.
  STDMETHODIMP GetResourcePath(LPCWSTR url, YzIString** path, BYTE) override {
    std::u16string text = url;
    auto found = files.find(text);
    *path = YziString::FromStdString(found == files.end() ? text : found->second);
    return S_OK;
  }
  STDMETHODIMP GetImage(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP CacheImage(LPCWSTR, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP CacheImageFor(LPCWSTR, IUnknown*, UINT) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveCachedImage(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP ClearAll() override { return E_NOTIMPL; }
  STDMETHODIMP DiscardGeneratedFiles() override { return E_NOTIMPL; }
  // Addresses that resolve to files ("menu://..." to the skin's menu files).
  std::map<std::u16string, std::u16string> files;
};

class LabelServices : public WidgetWindowServices {
 public:
  // The base is built first, so its core, widgets and xml are ready here. What is registered are
  // mostly plain pointers to this object's own members, which is why the destructor has to take
  // them out again.
  LabelServices() {
    properties = PropertyService::Create();
    // Detach leaves a counted reference with the core, unlike the calls below, which pass pointers
    // to members. That is why PropertyService is missing from the destructor's removal list.
    core.Add("PropertyService", ComPtr<YzIPropertyService>(properties.Get()).Detach());
    core.Add("PluginService", static_cast<YzIPluginService*>(&plugins));
    core.Add("GraphicResourceService", static_cast<YzIGraphicResourceService*>(&images));
    core.Add("DirectoryService", static_cast<YzIDirectoryService*>(&directories));
    popupPlugin = popup::XmlWidgetPopup::Create();
    plugins.Add("XmlWidgetPopup", static_cast<YzIXmlWidgetPopup*>(popupPlugin.Get()));
    // The layout is in place before the window is registered, so whoever finds MainWindow can
    // already get a document from it.
    host.document = Parse(u"<layout/>");
    widgets->Register(u"MainWindow", static_cast<YzIWidget*>(&host));
  }
  // Members are destroyed before the base, so entries left in the base's core or widgets would
  // point at dead objects. The store leaves the plug-in list before its reference is dropped, and
  // is released while the core services are still registered. Remove runs even if UseStore was
  // never called.
  ~LabelServices() {
    widgets->Unregister(u"MainWindow");
    plugins.Remove("BookmarkManagerV3");
    store.Reset();
    // The fakes below go before the base's service core.
    for (const char* name : {"PluginService", "GraphicResourceService", "DirectoryService"}) core.Remove(name);
  }

  // The real store over the fixture, as "favorite3.json" of the profile.
  void UseStore(const char* json) {
    namespace fs = std::filesystem;
    const fs::path client = fs::path(dir.path()) / "client";
    fs::create_directories(client);
    // The temporary stream closes at the end of this statement, so the fixture is fully written
    // before the store is made. Binary mode keeps its line endings as given.
    std::ofstream(client / "favorite3.json", std::ios::binary) << json;
    // Each name becomes a key such as "file.favorite.json" with a path inside the test's
    // directory. Only favorite3.json is written here; the other four paths are set without
    // creating their files.
    for (const char* name :
         {"favorite3.json", "favorite.json", "default_favorite3.json", "favorite3_base.json", "favorite_extra.json"})
      directories.SetPath((u"file." + tw::Utf8ToUtf16(name)).c_str(), tw::Utf8ToUtf16((client / name).string()).c_str());
    directories.SetPath(u"user.setting.client", tw::Utf8ToUtf16(client.string() + "/").c_str());
    // Paths and settings are set before the store is made and the event is fired, so they are
    // there whether the store reads them on creation or on initialization.
    properties->SetValue(u"client.ClientSetting-BookmarkManagementMode", u"ombrixfs");
    properties->SetValue(u"client.OmbrixFS-SortType", u"none");
    store = bookmark::BookmarkManagerV3::Make();
    plugins.Add("BookmarkManagerV3", static_cast<YzIBookmarkManagerV3*>(store.Get()));
    // Fired last, once the store can be found as a plug-in, so that handlers of the event see the
    // finished setup.
    Fire(u"Client.Initialize");
  }

  ComPtr<YzIXmlDocument> Parse(const char16_t* text) {
    ComPtr<YzIXmlDocument> document;
    // A failed parse marks the test as failed but does not stop it, so the caller may go on with a
    // null document.
    EXPECT_EQ(xml->CreateDocument(text, document.Put()), S_OK);
    return document;
  }
  void Set(const char16_t* key, const char16_t* value) { properties->SetValue(key, value); }

  // Fires the event synchronously and returns the handlers' answers in the order of the result
  // array. The call's own result is not checked: a null array gives an empty list, the same as no
  // answers.
  std::vector<std::u16string> Fire(const char16_t* name, std::map<std::u16string, std::u16string> parameters = {}) {
    auto dictionary = YziStringDictionary::Create();
    for (const auto& [key, value] : parameters) dictionary->SetValue(key.c_str(), value.c_str());
    ComPtr<YzIStringArray> results;
    events->FireEventNow(name, dictionary.Get(), results.Put());
    std::vector<std::u16string> texts;
    UINT count = 0;
    if (results) results->GetCount(&count);
    for (UINT i = 0; i < count; ++i) {
      ComPtr<YzIString> text;
      results->GetAt(i, text.Put());
      texts.push_back(GetStdStringFromInterface(text.Get(), u""));
    }
    return texts;
  }
  ComPtr<YzIXmlDocument> Menu(const std::u16string& id) {
    UnknownPtr source;
    // A failed call and a missing source both come back as a null document, so a test checks for
    // null only.
    if (FAILED(popupPlugin->GetMenuSource(id.c_str(), source.Put())) || !source) return {};
    return source.As<YzIXmlDocument>();
  }
  // The labels the store gives the item, in its order.
  std::vector<std::u16string> LabelsOf(const std::u16string& id, const char16_t* key = u"label") {
    // Needs UseStore first, since the store is null until then. A failed lookup gives an empty
    // list, just like an item without children under the key.
    std::vector<std::u16string> ids;
    ComPtr<YzIStringArray> children;
    store->GetChildren(id.c_str(), key, children.Put());
    UINT count = 0;
    if (children) children->GetCount(&count);
    for (UINT i = 0; i < count; ++i) {
      ComPtr<YzIString> child;
      children->GetAt(i, child.Put());
      ids.push_back(GetStdStringFromInterface(child.Get(), u""));
    }
    return ids;
  }

  ComPtr<PropertyService> properties;
  core_library::testing::TestPluginService plugins;
  core_library::testing::FakeDirectoryService directories;
  EchoImages images;
  ComPtr<popup::XmlWidgetPopup> popupPlugin;
  HostWidget host;
  ComPtr<bookmark::BookmarkManagerV3> store;
};

inline std::u16string Own(YzIXmlElement* element, const char16_t* name) {
  LPCWSTR text = nullptr;
  if (!element || element->GetOwnTextByName(name, &text, u"") != S_OK || !text) return u"<none>";
  return text;
}

inline std::vector<ComPtr<YzIXmlElement>> Kids(YzIXmlElement* element) {
  std::vector<ComPtr<YzIXmlElement>> kids;
  INT count = 0;
  if (element) element->GetChildCount(&count);
  // A child that cannot be fetched is kept as a null entry, so positions in the list still match
  // the element's child indexes.
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzIXmlElement> child;
    element->GetChild(UINT(i), child.Put());
    kids.push_back(child);
  }
  return kids;
}

inline ComPtr<YzIXmlElement> RootOf(YzIXmlDocument* document) {
  ComPtr<YzIXmlElement> root;
  if (document) document->GetRoot(root.Put());
  return root;
}

inline ComPtr<YzIXmlElement> ById(YzIXmlDocument* document, const std::u16string& id) {
  ComPtr<YzIXmlElement> element;
  if (document) document->FindElementById(id.c_str(), element.Put());
  return element;
}

}  // namespace label_tests
