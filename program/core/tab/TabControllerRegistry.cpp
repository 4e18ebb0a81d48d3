/*
 * Keeps the browser object that belongs to each tab and creates, loads, unloads and looks up tab
 * browsers. The map holds a reference to both tab and object, so its raw pointer keys stay valid
 * as long as their entries exist. EnsureBrowserExists is the way in for a tab that needs a
 * browser, with LoadDelayedBrowser handling the tabs whose loading was put off. UnloadTab and
 * SuspendTab go the other way. Browsers also appear through synchronous events, which is why the
 * code asks for the tab's browser again after firing one.
 */
#include "TabControllerRegistry.h"

#include <algorithm>

#include "BrowserManager.h"
#include "TabController.h"
#include "TabControllerEco.h"
#include "TabControllerOpener.h"
#include "TabManager.h"
#include "TabModelSupport.h"
#include "core_library/HResultGuard.h"
#include "core_library/ServiceLookup.h"

namespace tab {

void TabBrowserRegistry::RegisterTabBrowser(YzITab* tab, IUnknown* browserObject) {
  if (!tab || !browserObject) return;
  // A previous object has to be ended, not just overwritten: assigning over the entry would
  // release the reference but skip EndForGood.
  UnregisterTabBrowser(tab);
  registry_[tab] = {ComPtr<YzITab>(tab), UnknownPtr(browserObject)};
}

void TabBrowserRegistry::UnregisterTabBrowser(YzITab* tab) {
  auto it = tab ? registry_.find(tab) : registry_.end();
  if (it == registry_.end()) return;
  // The entry leaves the map before the object is ended, so a call back into the registry during
  // that step does not find a dying browser. The local binding keeps the tab alive until the end.
  Binding binding = std::move(it->second);
  registry_.erase(it);
  EndBrowserObject(binding.browser);
}

// The registry owns the browser object's life. An object that others keep (its page view holds
// it) is ended for good here, so that it lets go of them; the release then gives up the
// registry's own reference.
void TabBrowserRegistry::EndBrowserObject(UnknownPtr& browser) {
  if (auto endable = browser.As<YzIEndableBrowserObject>()) endable->EndForGood();
  browser.Reset();
}

bool TabBrowserRegistry::HasRegisteredBrowser(YzITab* tab) const { return registry_.count(tab) != 0; }

void TabBrowserRegistry::ReleaseRegistry() {
  std::map<YzITab*, Binding> bindings;
  // Swapping first leaves the registry empty while the objects are being ended, and calls that
  // come back cannot disturb the loop.
  bindings.swap(registry_);
  for (auto& [tab, binding] : bindings) EndBrowserObject(binding.browser);
  bindings.clear();
}

HRESULT TabBrowserRegistry::GetTabBrowser(YzITab* tab, IUnknown** browserObject) {
  if (!tab) return E_INVALIDARG;
  if (!browserObject) return E_POINTER;
  *browserObject = nullptr;
  auto it = registry_.find(tab);
  if (it == registry_.end()) return E_INVALIDARG;
  *browserObject = UnknownPtr(it->second.browser).Detach();
  return S_OK;
}

// S_FALSE means that the tab already had an object, which is kept. A new one is registered only
// after the source has really delivered it.
HRESULT TabBrowserRegistry::BindSourceBrowser(YzITab* tab) {
  if (HasRegisteredBrowser(tab)) return S_FALSE;
  TabManager* owner = controller_.Owner();
  auto* source = owner ? owner->BrowserSource() : nullptr;
  if (!source) return E_FAIL;
  UnknownPtr object;
  HRESULT hr = source->CreateBrowser(object.Put());
  if (FAILED(hr) || !object) return FAILED(hr) ? hr : E_FAIL;
  RegisterTabBrowser(tab, object.Get());
  return S_OK;
}

void TabBrowserRegistry::FireBrowserChanged(YzITab* tab) {
  auto parameters = MakeParameters({{u"tab-id", IdOf(tab)}});
  FireNow(u"TabController.BrowserChanged", parameters.Get());
}

HRESULT TabBrowserRegistry::EnsureBrowserExists(YzITab* tab) {
  return GuardHResult([&] { return EnsureBrowserExistsUnguarded(tab); });
}

bool TabBrowserRegistry::LoadDelayedBrowser(YzITab* tab) {
  // Both texts are copied before a browser is attached, since attaching one may change what the
  // tab reports.
  std::u16string uri = TabText(tab, u"uri"), title = TabText(tab, u"title");
  BindSourceBrowser(tab);
  auto browser = BrowserOf(tab);
  // Listeners get a chance to supply the browser if binding did not produce one. If there is still
  // none, false sends the caller on to its ordinary path.
  if (!browser) {
    FireBrowserChanged(tab);
    browser = BrowserOf(tab);
  }
  if (!browser) return false;
  // Security and zoom are set ahead of the address, so that they are in place when the page starts
  // to load.
  const std::u16string security = TabOpener::GetTabSecurity(tab), zoom = TabOpener::GetTabZoomRatio(tab);
  if (!security.empty()) SetBrowserText(browser.Get(), u"__security", security);
  if (!zoom.empty()) SetBrowserText(browser.Get(), u"zoom-ratio", zoom);
  SetBrowserText(browser.Get(), u"uri", uri);
  SetBrowserText(browser.Get(), u"title", title);
  TabManager* owner = controller_.Owner();
  // The tab leaves the waiting state only once its delay mark has been cleared.
  if (SUCCEEDED(SetTabText(tab, u"status-delay-loading", u"")) && owner) owner->MoveToTabList(tab);
  controller_.Eco().RequestEcoMode();
  return true;
}

HRESULT TabBrowserRegistry::EnsureBrowserExistsUnguarded(YzITab* tab) {
  if (!tab) return E_INVALIDARG;
  TabManager* owner = controller_.Owner();
  Tab* own = owner ? owner->FindTabObject(tab) : nullptr;
  if (own && own->HasBrowser()) return S_OK;
  // Holds the tab through the events below, whose handlers might drop the last other reference to
  // it.
  ComPtr<YzITab> keep(tab);
  if (controller_.GetDelayLoading(tab, nullptr) == 1 && LoadDelayedBrowser(tab)) return S_OK;
  FireBrowserChanged(tab);
  auto browser = BrowserOf(tab);
  if (!browser) return S_FALSE;
  std::u16string browserUri = BrowserText(browser.Get(), u"uri");
  std::u16string address = browserUri;
  if (address.empty() || address == u"http://") address = TabText(tab, u"uri");
  if (address.empty() || address == u"http://") address = u"about:blank";
  if (TabText(tab, u"create-browser-without-navigate") != u"true") {
    // Brings the two sides into line: a browser without an address is sent to the chosen one,
    // while a browser that has one passes it to the tab.
    if (browserUri.empty() || browserUri == u"http://") SetBrowserText(browser.Get(), u"uri", address);
    else SetTabText(tab, u"uri", address);
  }
  auto parameters = MakeParameters({{u"timing", u"after"}, {u"tab-id", IdOf(tab)}, {u"browser-id", IdOf(browser.Get())}});
  FireNow(u"TabController.Notify.EnsureBrowserExists", parameters.Get());
  controller_.Eco().RequestEcoMode();
  return S_OK;
}

HRESULT TabBrowserRegistry::UnloadTab(YzITab* tab) {
  if (!tab) return E_INVALIDARG;
  TabManager* owner = controller_.Owner();
  Tab* own = owner ? owner->FindTabObject(tab) : nullptr;
  if (!own || !own->HasBrowser()) return S_FALSE;
  auto browser = BrowserOf(tab);
  // The history objects are reached through the browser, so they are stored on the tab before the
  // browser is unregistered and detached.
  for (LPCWSTR key : {u"__back-history", u"__forward-history"}) {
    UnknownPtr history;
    if (SUCCEEDED(browser->GetProperty(key, history.Put())) && history)
      own->StoreProperty(key, VariantPtr(YziVariant::Create(YziVariant::Value(history.Get()))).Get());
  }
  HRESULT hr = UnregisterBrowserOf(browser.Get());
  own->SetBrowser(nullptr);
  return hr;
}

HRESULT TabBrowserRegistry::SuspendTab(YzITab* tab) {
  HRESULT hr = UnloadTab(tab);
  // S_FALSE counts as success here, so a tab that had no browser is still unregistered and moved
  // to the waiting list.
  if (SUCCEEDED(hr)) {
    UnregisterTabBrowser(tab);
    if (TabManager* owner = controller_.Owner()) owner->MoveToWaitingList(tab);
  }
  return hr;
}

// Returns the tab with an added reference. It compares object pointers first and falls back to
// comparing id texts in both lists, which also finds browsers the manager does not know.
HRESULT TabBrowserRegistry::FindTabByBrowserId(LPCWSTR browserId, YzITab** tab) {
  if (!browserId) return E_INVALIDARG;
  if (!tab) return E_POINTER;
  *tab = nullptr;
  TabManager* owner = controller_.Owner();
  if (!owner) return E_NOINTERFACE;
  // The browser manager knows most browsers by id: then the tab is found by its browser object,
  // without asking each browser for its id.
  ComPtr<YzIBrowser> known;
  if (auto manager = PluginByName<YzIBrowserManager>("BrowserManager")) manager->FindBrowser(browserId, known.Put());
  if (known)
    for (auto* list : {&owner->TabList(), &owner->WaitingList()})
      for (auto& each : *list)
        if (each->BrowserPointer() == known.Get()) {
          *tab = ComPtr<YzITab>(each.Get()).Detach();
          return S_OK;
        }
  for (auto* list : {&owner->TabList(), &owner->WaitingList()})
    for (auto& each : *list) {
      if (!each->HasBrowser()) continue;
      auto browser = BrowserOf(each.Get());
      if (browser && IdOf(browser.Get()) == browserId) {
        *tab = ComPtr<YzITab>(each.Get()).Detach();
        return S_OK;
      }
    }
  return E_NOINTERFACE;
}

}  // namespace tab
