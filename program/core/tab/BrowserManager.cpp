#include "BrowserManager.h"

#include <algorithm>

#include "TabModelSupport.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/YzIUriAction.h"
#include "core_library/YzIWidgetService.h"

namespace tab {

VariantPtr MakeStringVariant(LPCWSTR text) { return TextVariant(text ? std::u16string(text) : std::u16string()); }

STDMETHODIMP BrowserList::GetLegacyBrowser(YzIBrowser* browser, IUnknown** legacy) {
  if (!browser) return E_INVALIDARG;
  if (!legacy) return E_POINTER;
  *legacy = nullptr;
  std::lock_guard<std::mutex> guard(lock_);
  for (auto& [b, l] : pairs_)
    if (b == browser) {
      *legacy = UnknownPtr(l).Detach();
      return S_OK;
    }
  return E_INVALIDARG;
}

STDMETHODIMP BrowserList::GetBrowserOfLegacy(IUnknown* legacy, YzIBrowser** browser) {
  if (!legacy) return E_INVALIDARG;
  if (!browser) return E_POINTER;
  *browser = nullptr;
  std::lock_guard<std::mutex> guard(lock_);
  for (auto& [b, l] : pairs_)
    if (l == legacy) {
      if (!b) return S_FALSE;
      *browser = ComPtr<YzIBrowser>(b).Detach();
      return S_OK;
    }
  return E_INVALIDARG;
}

STDMETHODIMP BrowserList::RebindLegacy(IUnknown* legacy, YzIBrowser* browser) {
  if (!legacy || !browser) return E_INVALIDARG;
  RemovePair(browser);
  AddPair(browser, legacy);
  return S_OK;
}

void BrowserList::AddPair(YzIBrowser* browser, IUnknown* legacy) {
  if (!browser || !legacy) return;
  std::lock_guard<std::mutex> guard(lock_);
  pairs_.emplace_back(browser, legacy);
}

void BrowserList::RemovePair(YzIBrowser* browser) {
  std::lock_guard<std::mutex> guard(lock_);
  pairs_.erase(std::remove_if(pairs_.begin(), pairs_.end(), [&](const auto& p) { return p.first == browser; }),
               pairs_.end());
}

BrowserManager::BrowserManager() : list_(BrowserList::Make()) {}

BrowserManager::~BrowserManager() {
  if (auto events = ServiceByName<YzIEventService>("EventService")) events->RemoveEventListenersOf(u"YzV2Browser");
  browsers_.clear();
  engines_.clear();
}

ComPtr<BrowserManager> BrowserManager::Create() { return ComPtr<BrowserManager>(Make()); }

STDMETHODIMP BrowserManager::GetGUID(YzIString** guid) {
  if (!guid) return E_POINTER;
  *guid = YziString::FromChars(u"{AC6F9A5F-3A63-4B9B-A7B0-0876F72C360D}");
  return S_OK;
}

STDMETHODIMP BrowserManager::GetVersion(YzIString** version) {
  if (!version) return E_POINTER;
  *version = YziString::FromChars(u"3.0.0");
  return S_OK;
}

STDMETHODIMP BrowserManager::RegisterEngine(LPCWSTR engineGuid, YzIBrowserEngine* engine) {
  if (!engineGuid || !engine) return E_INVALIDARG;
  if (engines_.count(engineGuid)) return E_INVALIDARG;
  engines_.emplace(engineGuid, ComPtr<YzIBrowserEngine>(engine));
  return S_OK;
}

STDMETHODIMP BrowserManager::UnregisterEngine(LPCWSTR engineGuid) {
  if (!engineGuid) return E_INVALIDARG;
  return engines_.erase(engineGuid) ? S_OK : E_FAIL;
}

STDMETHODIMP BrowserManager::GetEngineGuids(YzIStringArray** guids) {
  if (!guids) return E_POINTER;
  auto array = YziStringArray::Create();
  if (!array) return E_FAIL;
  for (auto& [guid, engine] : engines_) array->Add(guid.c_str());
  *guids = ComPtr<YzIStringArray>(std::move(array)).Detach();
  return S_OK;
}

STDMETHODIMP BrowserManager::GetEngine(LPCWSTR engineGuid, YzIBrowserEngine** engine) {
  if (!engineGuid) return E_INVALIDARG;
  if (!engine) return E_POINTER;
  *engine = nullptr;
  auto it = engines_.find(engineGuid);
  if (it == engines_.end()) return E_FAIL;
  *engine = ComPtr<YzIBrowserEngine>(it->second).Detach();
  return S_OK;
}

std::u16string BrowserManager::ChooseEngine(const std::u16string& asked, const std::u16string& uri) {
  std::u16string guid = asked;
  if ((guid.empty() || guid == u"auto") && ServiceByName<YzIPropertyService>("PropertyService")) {
    guid = ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                           u"client.ClientSetting-DefaultBrowserGuid");
    if (guid.empty()) guid = kTridentGuid;
  }
  // A site's own engine wins over the asked one and the default.
  if (auto rules = PluginByName<YzIUriAction>("UriAction")) {
    ComPtr<YzIStringDictionary> rule;
    if (SUCCEEDED(rules->GetRuleForUri(uri.c_str(), rule.Put())) && rule) {
      StringPtr ruled;
      if (SUCCEEDED(rule->GetValue(u"browser-guid", ruled.Put())) && !tab::TextOf(ruled.Get()).empty())
        guid = tab::TextOf(ruled.Get());
    }
  }
  return guid;
}

STDMETHODIMP BrowserManager::OpenBrowser(LPCWSTR engineGuid, LPCWSTR uri, IUnknown* parameter, YzIBrowser** browser) {
  if (!engineGuid || !uri) return E_INVALIDARG;
  if (!browser) return E_POINTER;
  *browser = nullptr;
  auto it = engines_.find(ChooseEngine(engineGuid, uri));
  if (it == engines_.end()) return E_FAIL;
  ComPtr<YzIBrowser> made;
  HRESULT hr = it->second->CreateBrowser(u"http://", parameter, made.Put());
  if (FAILED(hr)) return hr;
  if (!made) return E_FAIL;
  RegisterBrowser(IdOf(made.Get()).c_str(), made.Get());
  UnknownPtr legacy;
  if (SUCCEEDED(made->GetProperty(u"__yibrowser", legacy.Put())) && legacy) {
    // A variant may carry the object.
    UnknownPtr object = legacy;
    if (auto variant = legacy.As<YzIVariant>()) {
      object.Reset();
      variant->GetInterface(object.Put());
    }
    list_->AddPair(made.Get(), object.Get());
  }
  *browser = made.Detach();
  return S_OK;
}

STDMETHODIMP BrowserManager::GetBrowserList(YzIBrowserList** list) {
  if (!list) return E_POINTER;
  *list = nullptr;
  if (!list_) return E_NOINTERFACE;
  *list = ComPtr<YzIBrowserList>(list_.Get()).Detach();
  return S_OK;
}

STDMETHODIMP BrowserManager::RegisterBrowser(LPCWSTR browserId, YzIBrowser* browser) {
  if (!browserId || !browser) return E_INVALIDARG;
  if (browsers_.count(browserId)) return E_INVALIDARG;
  browsers_.emplace(browserId, browser);
  UnknownPtr widget;
  if (SUCCEEDED(browser->GetProperty(u"__widget", widget.Put())) && widget) {
    UnknownPtr object = widget;
    if (auto variant = widget.As<YzIVariant>()) {
      object.Reset();
      variant->GetInterface(object.Put());
    }
    auto provider = object ? object.As<YzIWidgetProvider>() : ComPtr<YzIWidgetProvider>();
    if (provider)
      if (auto widgets = ServiceByName<YzIWidgetService>("WidgetService")) widgets->Register(browserId, provider.Get());
  }
  return S_OK;
}

STDMETHODIMP BrowserManager::UnregisterBrowser(LPCWSTR browserId) {
  if (!browserId) return E_INVALIDARG;
  auto it = browsers_.find(browserId);
  if (it == browsers_.end()) return S_FALSE;
  if (!it->second) return E_FAIL;
  list_->RemovePair(it->second);
  browsers_.erase(it);
  if (auto widgets = ServiceByName<YzIWidgetService>("WidgetService")) widgets->Unregister(browserId);
  return S_OK;
}

STDMETHODIMP BrowserManager::FindBrowser(LPCWSTR browserId, YzIBrowser** browser) {
  if (!browserId) return E_INVALIDARG;
  if (!browser) return E_POINTER;
  *browser = nullptr;
  auto it = browsers_.find(browserId);
  if (it == browsers_.end() || !it->second) return E_FAIL;
  *browser = ComPtr<YzIBrowser>(it->second).Detach();
  return S_OK;
}

}  // namespace tab
