#include "browser/LegacyTabObserver.h"

#include "base/LegacyBrowserHelpers.h"
#include "browser/LegacyWindow.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"

LegacyTabObserver::LegacyTabObserver(LegacyHost* host, HWND mainWindow)
    : host_(host), mainWindow_(mainWindow), subscriptions_(EventSubscriptions::Make()) {}

LegacyTabObserver::~LegacyTabObserver() {
  if (subscriptions_) subscriptions_->RemoveAll();
}

void LegacyTabObserver::Subscribe() {
  if (!subscriptions_) return;
  ComPtr<YzIEventListener> listener = ComPtr<YzIEventListener>::Adopt(
      MakeEventListener([this](LPCWSTR, YzIEvent* event) { return OnBrowserChanged(event); }));
  if (listener) subscriptions_->Add(u"TabController.BrowserChanged", listener.Get(), 0);
}

STDMETHODIMP LegacyTabObserver::CreateBrowser(IUnknown** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // The controller's reference is the only one the window gets from its creation.
  tw::ComRef<LegacyWindow> window = LegacyWindow::Create(host_);
  if (!window) return E_FAIL;
  if (!window->Initialize()) {
    window->EndForGood();
    return E_FAIL;
  }
  *object = static_cast<YIWindow*>(window.Detach());
  return S_OK;
}

STDMETHODIMP LegacyTabObserver::GetBrowserNumber(IUnknown* object, IUnknown** legacyBrowser) {
  if (!legacyBrowser) return E_POINTER;
  *legacyBrowser = nullptr;
  ComPtr<YIWindow> window = UnknownPtr(object).As<YIWindow>();
  if (!window) return E_INVALIDARG;
  *legacyBrowser = window->GetBrowser();
  return S_OK;
}

HRESULT LegacyTabObserver::OnBrowserChanged(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event) return E_FAIL;
  if (HRESULT hr = event->GetParameters(parameters.Put()); FAILED(hr)) return hr;
  StringPtr tabId;
  if (!parameters) return E_FAIL;
  if (HRESULT hr = parameters->GetValue(u"tab-id", tabId.Put()); FAILED(hr)) return hr;
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> tab;
  if (!tabs || FAILED(tabs->FindTab(GetStdStringFromInterface(tabId.Get(), u"").c_str(), tab.Put())) || !tab)
    return E_FAIL;
  ComPtr<YzITabController> controller = TabControllerOf(tabs.Get());
  if (!controller) return E_FAIL;
  VariantPtr initGuid;
  tab->GetProperty(u"init-browser-guid", initGuid.Put());
  std::u16string guid = CStringToStdString(VariantToCString(initGuid.Get()));
  UnknownPtr object;
  controller->GetTabBrowser(tab.Get(), object.Put());
  ComPtr<YIWindow> window = object.As<YIWindow>();
  if (!window) return E_FAIL;
  if (guid.empty()) {
    ComPtr<YIBrowser> current = ComPtr<YIBrowser>::Adopt(window->GetBrowser());
    ComPtr<YIBrowser> valued = BrowserAtId(current.Get(), kYIBrowserValueId);
    if (!valued) return E_FAIL;
    ComPtr<YIValue> value = ComPtr<YIValue>::Adopt(valued->GetValue(u"guid"));
    guid = ValueText(value.Get());
  }
  if (guid.empty()) return S_OK;
  window->ChangeBrowser(guid.c_str());
  ComPtr<YIBrowser> current = ComPtr<YIBrowser>::Adopt(window->GetBrowser());
  auto manager = PluginByName<YzIBrowserManager>("BrowserManager");
  ComPtr<YzIBrowserList> list;
  ComPtr<YzIBrowser> browser;
  if (current && manager && SUCCEEDED(manager->GetBrowserList(list.Put())) && list &&
      SUCCEEDED(list->GetBrowserOfLegacy(current.Get(), browser.Put())) && browser)
    tab->SetBrowser(browser.Get());
  return S_OK;
}
