/*
 * Registers bars by name in WidgetService and answers later calls by finding them there again. The
 * manager keeps no list of its own, so each call passes through FindBasicToolBar, which hands back
 * just those widgets that are BasicToolBar objects.
 */
#include "BasicToolBarManager.h"

#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIWidgetService.h"

namespace toolbar {

ComPtr<BasicToolBar> FindBasicToolBar(const std::u16string& name) {
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  UnknownPtr found;
  if (!widgets || FAILED(widgets->Find(name.c_str(), found.Put())) || !found) return {};
  YzIWidget* bar = nullptr;
  // Answering to this id is what makes the cast below valid; another kind of widget under the same
  // name gives an empty pointer. The reference from QueryInterface passes to the returned pointer.
  if (FAILED(found->QueryInterface(kBasicToolBarId, reinterpret_cast<void**>(&bar))) || !bar) return {};
  return ComPtr<BasicToolBar>::Adopt(static_cast<BasicToolBar*>(bar));
}

ComPtr<BasicToolBarManager> BasicToolBarManager::Create() { return ComPtr<BasicToolBarManager>(Make()); }

// A second call for a name keeps the bar with its width and subscriptions and replaces its
// description.
STDMETHODIMP BasicToolBarManager::RegisterToolBar(LPCWSTR name, IUnknown* document) {
  if (!name || !document) return E_INVALIDARG;
  ComPtr<BasicToolBar> bar = FindBasicToolBar(name);
  if (!bar) {
    auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
    if (!widgets) return E_FAIL;
    bar = BasicToolBar::Create(name);
    if (!bar) return E_OUTOFMEMORY;
    // Comes before SetDocument, whose update is addressed to the bar by this name.
    const HRESULT registered = widgets->Register(name, static_cast<YzIWidget*>(bar.Get()));
    if (FAILED(registered)) return registered;
  }
  bar->SetDocument(document);
  return S_OK;
}

STDMETHODIMP BasicToolBarManager::RemoveToolBar(LPCWSTR name) { return name ? E_NOTIMPL : E_INVALIDARG; }

// The caller gets its own reference. It can be null with S_OK, when the bar was registered with an
// object that is no XML document.
STDMETHODIMP BasicToolBarManager::GetToolBarDocument(LPCWSTR name, YzIXmlDocument** document) {
  if (!name) return E_INVALIDARG;
  if (!document) return E_POINTER;
  ComPtr<BasicToolBar> bar = FindBasicToolBar(name);
  if (!bar) return E_INVALIDARG;
  *document = bar->Document().Detach();
  return S_OK;
}

STDMETHODIMP BasicToolBarManager::GetToolBarVisible(LPCWSTR name, bool* visible) {
  if (!name) return E_INVALIDARG;
  if (!visible) return E_POINTER;
  ComPtr<BasicToolBar> bar = FindBasicToolBar(name);
  if (!bar) return E_FAIL;
  *visible = bar->Visible();
  return S_OK;
}

// Just stores the flag and fires no update; the bar reads it when it next writes its element.
STDMETHODIMP BasicToolBarManager::SetToolBarVisible(LPCWSTR name, bool visible) {
  if (!name) return E_INVALIDARG;
  ComPtr<BasicToolBar> bar = FindBasicToolBar(name);
  if (!bar) return E_FAIL;
  bar->SetVisible(visible);
  return S_OK;
}

STDMETHODIMP BasicToolBarManager::GetGUID(YzIString** guid) {
  if (!guid) return E_POINTER;
  *guid = YziString::FromChars(u"{CD2DF416-385A-4CC4-90F8-E1661455DFA0}");
  return S_OK;
}

STDMETHODIMP BasicToolBarManager::GetVersion(YzIString** version) {
  if (!version) return E_POINTER;
  *version = YziString::FromChars(u"3.0.0");
  return S_OK;
}

}  // namespace toolbar

IUnknown* CreateBasicToolBarManager() {
  return static_cast<YzIBasicToolBarManager*>(toolbar::BasicToolBarManager::Create().Detach());
}
