/*
 * Keeps named COM objects in two separate tables, windows and factories, through one shared set of
 * add, remove and look-up helpers. The public methods only choose the table, so the same name may
 * stand in both. An entry holds one reference from Add until Remove or the destructor gives it up,
 * and a look-up hands the caller another.
 */
#include "WidgetService.h"

#include <vector>

#include "core_library/HResultGuard.h"

ComPtr<WidgetService> WidgetService::Create() { return Make(); }

WidgetService::~WidgetService() {
  // Taken out first: a widget's clean-up may come back to the service.
  std::vector<IUnknown*> objects;
  for (Table* table : {&windows_, &factories_}) {
    for (auto& [name, object] : *table) objects.push_back(object);
    table->clear();
  }
  for (IUnknown* object : objects) object->Release();
}

HRESULT WidgetService::Add(Table& table, LPCWSTR name, IUnknown* object) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!name || !object) return E_INVALIDARG;
  return GuardHResult([&] {
    // The insert comes before AddRef, so a refused duplicate leaves the reference count alone and
    // the object registered first stays.
    if (!table.emplace(name, object).second) return E_INVALIDARG;
    object->AddRef();
    return S_OK;
  });
}

HRESULT WidgetService::Remove(Table& table, LPCWSTR name) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!name) return E_INVALIDARG;
  return GuardHResult([&] {
    auto it = table.find(name);
    if (it == table.end()) return E_INVALIDARG;
    IUnknown* object = it->second;
    // The entry goes before the release, because the release may destroy the object and its
    // clean-up may call back into this table.
    table.erase(it);
    object->Release();
    return S_OK;
  });
}

HRESULT WidgetService::Lookup(const Table& table, LPCWSTR name, IUnknown** object) const {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!name) return E_INVALIDARG;
  if (!object) return E_POINTER;
  return GuardHResult([&] {
    auto it = table.find(name);
    if (it == table.end()) return E_INVALIDARG;
    // This reference is the caller's to release, so the object outlives a later removal from the
    // table.
    it->second->AddRef();
    *object = it->second;
    return S_OK;
  });
}

STDMETHODIMP WidgetService::Register(LPCWSTR name, IUnknown* object) { return Add(windows_, name, object); }
STDMETHODIMP WidgetService::Unregister(LPCWSTR name) { return Remove(windows_, name); }
STDMETHODIMP WidgetService::Find(LPCWSTR name, IUnknown** object) { return Lookup(windows_, name, object); }
STDMETHODIMP WidgetService::Register2(LPCWSTR name, IUnknown* object) { return Add(factories_, name, object); }
STDMETHODIMP WidgetService::Unregister2(LPCWSTR name) { return Remove(factories_, name); }
STDMETHODIMP WidgetService::Find2(LPCWSTR name, IUnknown** object) { return Lookup(factories_, name, object); }
