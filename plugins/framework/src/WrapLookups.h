// The service-core wrapper's first layer: the two lookups, the finalizing flag, the getters of
// services and built-in plug-ins, and the makers of the core's value objects, with the small
// readers of value objects the later layers share. Included by ServiceCoreWrap.cpp alone.
#pragma once

#include "core_library/Contract.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIBasicToolBarManager.h"
#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzICabinetManager.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIFaviconManagerV3.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIGraphicsService.h"
#include "core_library/YzIHistoryManager.h"
#include "core_library/YzIInputHandler.h"
#include "core_library/YzIMigemoSearch.h"
#include "core_library/YzIPageDataManager.h"
#include "core_library/YzISearchHistoryManager.h"
#include "core_library/YzISearchManager.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzITranslatorService.h"
#include "core_library/YzIUriAction.h"
#include "core_library/YzIUserAgentManager.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/YzIWindowOrderManager.h"
#include "core_library/YzIWindowService.h"
#include "core_library/YzIXml.h"
#include "core_library/YzIXmlWidgetManager.h"
#include "core_library/YzIXmlWidgetPopup.h"
#include "DictionaryObject.h"
#include "framework/ServiceCoreWrap.h"
#include "platform/utf16.h"

namespace wrap_detail {

// The search-history plug-in is reached by its id alone until its interface is declared beside
// the others.

template <class T>
void Clear(T** out) {
  if (out) *out = nullptr;
}

template <class T>
void Hand(const ComPtr<T>& held, T** out) {
  if (!out) return;
  *out = held.Get();
  if (*out) (*out)->AddRef();
}

// The text form of a value the core hands out: a string's buffer or a variant's text.
inline std::u16string TextOf(IUnknown* value) {
  if (!value) return {};
  LPCWSTR text = nullptr;
  if (ComPtr<YzIString> string = UnknownPtr(value).As<YzIString>()) {
    if (SUCCEEDED(string->GetBuffer(&text)) && text) return text;
    return {};
  }
  if (ComPtr<YzIVariant> variant = UnknownPtr(value).As<YzIVariant>())
    if (SUCCEEDED(variant->GetString(&text)) && text) return text;
  return {};
}

// A whole decimal integer (an optional sign, then digits only), as Windows code parses one.
inline bool ParseDecimal(const std::u16string& text, long long* value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  if (i == text.size()) return false;
  long long result = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    result = result * 10 + (text[i] - u'0');
    if (result > 0x7FFFFFFFFFFFLL) return false;
  }
  *value = negative ? -result : result;
  return true;
}

inline INT DecimalOr(const std::u16string& text, INT fallback) {
  long long value = 0;
  return ParseDecimal(text, &value) && value >= INT32_MIN && value <= INT32_MAX ? INT(value) : fallback;
}

}  // namespace wrap_detail

class TServiceCoreWrapLookups : public IServiceCoreWrap {
 public:
  using ComInterface = IServiceCoreWrap;

  STDMETHODIMP GetService(LPCSTR contract, REFIID iid, void** out) override {
    return Query(
        [&](IUnknown** found) {
          if (serviceCore_ && contract) serviceCore_->GetService(contract, serviceCore_.Get(), found);
        },
        iid, out);
  }
  STDMETHODIMP GetPlugin(LPCSTR contract, REFIID iid, void** out) override {
    return Query(
        [&](IUnknown** found) {
          ComPtr<YzIPluginService> plugins;
          GetPluginService(plugins.Put());
          if (plugins && contract) plugins->GetPlugin(contract, serviceCore_.Get(), found);
        },
        iid, out);
  }
  STDMETHODIMP_(bool) GetFinalizing() override { return finalizing_; }
  STDMETHODIMP_(void) SetFinalizing(bool finalizing) override { finalizing_ = finalizing; }

  STDMETHODIMP_(void) GetPluginService(YzIPluginService** out) override {
    pluginService_.Reset();
    Service("PluginService", pluginService_.Put());
    wrap_detail::Hand(pluginService_, out);
  }
  STDMETHODIMP_(void) GetGraphicsService(YzIGraphicsService** out) override { Service("GraphicsService", out); }
  STDMETHODIMP_(void) GetFactoryService(YzIFactoryService** out) override {
    if (!factoryService_) Service("FactoryService", factoryService_.Put());
    wrap_detail::Hand(factoryService_, out);
  }
  STDMETHODIMP_(void) GetWindowService(YzIWindowService** out) override { Service("WindowService", out); }
  STDMETHODIMP_(void) GetEventService(YzIEventService** out) override { Service("EventService", out); }
  STDMETHODIMP_(void) GetPropertyService(YzIPropertyService** out) override { Service("PropertyService", out); }
  STDMETHODIMP_(void) GetGraphicResourceService(YzIGraphicResourceService** out) override {
    Service("GraphicResourceService", out);
  }
  STDMETHODIMP_(void) GetWidgetService(YzIWidgetService** out) override { Service("WidgetService", out); }
  STDMETHODIMP_(void) GetTranslatorService(YzITranslatorService** out) override { Service("TranslatorService", out); }
  STDMETHODIMP_(void) GetGlobalStorageService(YzIGlobalStorageService** out) override {
    Service("GlobalStorageService", out);
  }
  STDMETHODIMP_(void) GetActionManager(YzIActionManager** out) override { Plugin("ActionManager", out); }
  STDMETHODIMP_(void) GetTabManager(YzITabManager** out) override { Plugin("TabManager", out); }
  STDMETHODIMP_(void) GetBrowserManager(YzIBrowserManager** out) override { Plugin("BrowserManager", out); }
  STDMETHODIMP_(void) GetPageDataManager(YzIPageDataManager** out) override { Plugin("PageDataManager", out); }
  STDMETHODIMP_(void) GetBookmarkManagerV3(YzIBookmarkManagerV3** out) override { Plugin("BookmarkManagerV3", out); }
  STDMETHODIMP_(void) GetXmlWidgetManager(YzIXmlWidgetManager** out) override { Plugin("XmlWidgetManager", out); }
  STDMETHODIMP_(void) GetUriAction(YzIUriAction** out) override { Plugin("UriAction", out); }
  STDMETHODIMP_(void) GetFaviconManagerV3(YzIFaviconManagerV3** out) override { Plugin("FaviconManagerV3", out); }
  STDMETHODIMP_(void) GetHistoryManager(YzIHistoryManager** out) override { Plugin("HistoryManager", out); }
  STDMETHODIMP_(void) GetSearchManager(YzISearchManager** out) override { Plugin("SearchManager", out); }
  STDMETHODIMP_(void) GetSearchHistoryManager(YzISearchHistoryManager** out) override {
    Plugin("SearchHistoryManager", out);
  }
  STDMETHODIMP_(void) GetWindowOrderManager(YzIWindowOrderManager** out) override {
    Plugin("WindowOrderManager", out);
  }
  STDMETHODIMP_(void) GetBasicToolBarManager(YzIBasicToolBarManager** out) override {
    Plugin("BasicToolBarManager", out);
  }
  STDMETHODIMP_(void) GetUserAgentManager(YzIUserAgentManager** out) override { Plugin("UserAgentManager", out); }
  STDMETHODIMP_(void) GetXmlWidgetPopup(YzIXmlWidgetPopup** out) override { Plugin("XmlWidgetPopup", out); }
  STDMETHODIMP_(void) GetBrowserManagerObject(YzIBrowserList** out) override {
    wrap_detail::Clear(out);
    ComPtr<YzIBrowserManager> browsers;
    GetBrowserManager(browsers.Put());
    if (browsers && out && FAILED(browsers->GetBrowserList(out))) Drop(out);
  }
  STDMETHODIMP_(void) GetTabController(YzITabController** out) override {
    wrap_detail::Clear(out);
    ComPtr<YzITabManager> tabs;
    GetTabManager(tabs.Put());
    if (tabs && out && FAILED(tabs->GetTabController(out))) Drop(out);
  }

  STDMETHODIMP_(void) GetStringBuilder(YzIStringBuilder** out) override { Builder("YzIStringBuilder", stringBuilder_, out); }
  STDMETHODIMP_(void) GetVariantBuilder(YzIVariantBuilder** out) override {
    Builder("YzIVariantBuilder", variantBuilder_, out);
  }
  STDMETHODIMP_(void) GetHandleBuilder(YzIHandleBuilder** out) override { Builder("YzIHandleBuilder", handleBuilder_, out); }
  STDMETHODIMP_(void) GetInputHandler(YzIInputHandler** out) override { Plugin("InputHandler", out); }
  STDMETHODIMP_(void) GetDirectoryService(YzIDirectoryService** out) override { Service("DirectoryService", out); }
  STDMETHODIMP_(void) GetXmlService(YzIXmlService** out) override { Service("XmlService", out); }

  STDMETHODIMP_(void) CreateObject(LPCWSTR contract, IUnknown** out) override {
    wrap_detail::Clear(out);
    if (!out || !contract || !*contract) return;
    ComPtr<YzIFactoryService> factory;
    GetFactoryService(factory.Put());
    if (factory && FAILED(factory->CreateInstance(contract, out))) Drop(out);
  }
  STDMETHODIMP_(void) CreateString(LPCWSTR text, YzIString** out) override {
    wrap_detail::Clear(out);
    ComPtr<YzIStringBuilder> builder;
    GetStringBuilder(builder.Put());
    if (builder && out && FAILED(builder->CreateString(out, text ? text : u""))) Drop(out);
  }
  STDMETHODIMP_(void) CreateStringDictionary(YzIStringDictionary** out) override { Made("YzIStringDictionary", out); }
  STDMETHODIMP_(void) CreateDictionary(YzIDictionary** out) override { Made("YzIDictionary", out); }
  // The module's own dictionary, which never involves the core.
  STDMETHODIMP_(void) CreateLocalDictionary(YzIDictionary** out) override {
    if (out) *out = CreateDictionaryObject(this).Detach();
  }
  STDMETHODIMP_(void) CreateArray(YzIArray** out) override { Made("YzIArray", out); }
  STDMETHODIMP_(void) CreateStringArray(YzIStringArray** out) override { Made("YzIStringArray", out); }

  STDMETHODIMP_(void) GetCabinetManager(YzICabinetManager** out) override { Plugin("CabinetManager", out); }
  STDMETHODIMP_(void) GetClientWidgetFactory(YzIClientWidgetFactory** out) override {
    Plugin("ClientWidgetFactory", out);
  }
  STDMETHODIMP_(void) GetMigemoSearch(YzIMigemoSearch** out) override { Plugin("MigemoSearchPlugin", out); }

  STDMETHODIMP_(void) CreateVariantString(LPCWSTR text, YzIVariant** out) override {
    Variant([&](YzIVariantBuilder* builder) { return builder->FromString(out, text ? text : u""); }, out);
  }
  STDMETHODIMP_(void) CreateVariantBool(bool value, YzIVariant** out) override {
    Variant([&](YzIVariantBuilder* builder) { return builder->FromBool(out, value); }, out);
  }
  STDMETHODIMP_(void) CreateVariantInt64(LONGLONG value, YzIVariant** out) override {
    Variant([&](YzIVariantBuilder* builder) { return builder->FromInt64(out, value); }, out);
  }
  // A window handle the object never closes.
  STDMETHODIMP_(void) CreateHandleValue(INT handle, YzIHandle** out) override {
    wrap_detail::Clear(out);
    ComPtr<YzIHandleBuilder> builder;
    GetHandleBuilder(builder.Put());
    if (builder && out &&
        FAILED(builder->CreateHandle(out, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(handle)), 0x10001, FALSE, nullptr)))
      Drop(out);
  }

 protected:
  template <class T>
  static void Drop(T** out) {
    if (out && *out) {
      (*out)->Release();
      *out = nullptr;
    }
  }

  template <class T>
  void Service(const char* name, T** out) {
    if (out) GetService(MakeContract(name).c_str(), __uuidof(T), reinterpret_cast<void**>(out));
  }
  template <class T>
  void Plugin(const char* name, T** out) {
    if (out) GetPlugin(MakeContract(name).c_str(), __uuidof(T), reinterpret_cast<void**>(out));
  }

  // A new value of the string dictionary's kind, or none.
  ComPtr<YzIStringDictionary> NewStringDictionary() {
    ComPtr<YzIStringDictionary> made;
    CreateStringDictionary(made.Put());
    return made;
  }

  ComPtr<YzIServiceCore> serviceCore_;

 private:
  template <class Find>
  static HRESULT Query(Find&& find, REFIID iid, void** out) {
    if (!out) return E_FAIL;
    *out = nullptr;
    UnknownPtr found;
    find(found.Put());
    if (found && FAILED(found->QueryInterface(iid, out))) *out = nullptr;
    return *out ? S_OK : E_FAIL;
  }

  // A builder made once; a failed creation is tried again on the next call.
  template <class T>
  void Builder(const char* name, ComPtr<T>& cache, T** out) {
    wrap_detail::Clear(out);
    if (!cache) {
      UnknownPtr made;
      CreateObject(tw::Utf8ToUtf16(MakeContract(name)).c_str(), made.Put());
      cache = made.As<T>();
    }
    wrap_detail::Hand(cache, out);
  }

  template <class T>
  void Made(const char* name, T** out) {
    wrap_detail::Clear(out);
    UnknownPtr made;
    CreateObject(tw::Utf8ToUtf16(MakeContract(name)).c_str(), made.Put());
    if (made && out) made->QueryInterface(__uuidof(T), reinterpret_cast<void**>(out));
  }

  template <class Make>
  void Variant(Make&& make, YzIVariant** out) {
    wrap_detail::Clear(out);
    ComPtr<YzIVariantBuilder> builder;
    GetVariantBuilder(builder.Put());
    if (builder && out && FAILED(make(builder.Get()))) Drop(out);
  }

  ComPtr<YzIPluginService> pluginService_;
  bool finalizing_ = false;
  ComPtr<YzIFactoryService> factoryService_;
  ComPtr<YzIStringBuilder> stringBuilder_;
  ComPtr<YzIHandleBuilder> handleBuilder_;
  ComPtr<YzIVariantBuilder> variantBuilder_;
};
