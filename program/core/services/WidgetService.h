// WidgetService: the widget system's two name tables, top-level widget windows by window id and
// widget factories by name. It only stores and hands out references (one per entry). UI thread
// only; no lock.
#pragma once

#include <string>
#include <unordered_map>

#include "ServiceParts.h"
#include "core_library/YzIWidgetService.h"
#include "platform/com/object.h"
#include "platform/kernel/thread_checker.h"

class WidgetService final : public tw::ComObject<WidgetService, YzIWidgetService, CoreServicePart> {
 public:
  static ComPtr<WidgetService> Create();

  STDMETHODIMP Register(LPCWSTR name, IUnknown* object) override;
  STDMETHODIMP Unregister(LPCWSTR name) override;
  STDMETHODIMP Find(LPCWSTR name, IUnknown** object) override;
  STDMETHODIMP Register2(LPCWSTR name, IUnknown* object) override;
  STDMETHODIMP Unregister2(LPCWSTR name) override;
  STDMETHODIMP Find2(LPCWSTR name, IUnknown** object) override;

 private:
  friend ComObject;
  using Table = std::unordered_map<std::u16string, IUnknown*>;  // one reference of each
  WidgetService() { uiThread_.Detach(); }
  ~WidgetService() override;

  HRESULT Add(Table& table, LPCWSTR name, IUnknown* object);
  HRESULT Remove(Table& table, LPCWSTR name);
  HRESULT Lookup(const Table& table, LPCWSTR name, IUnknown** object) const;

  Table windows_;
  Table factories_;
  // Asserted on every call in the debug build. Detached at first: the thread of the first
  // call owns the service, whichever thread the registry made it on.
  tw::ThreadChecker uiThread_;
};
