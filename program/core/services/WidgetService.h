// WidgetService: the widget system's two name tables, top-level widget windows by window id and
// widget factories by name. It only stores and hands out references (one per entry). UI thread
// only; no lock.
#pragma once

#include <string>
#include <unordered_map>

#include "ServiceParts.h"
#include "core_library/YzIWidgetService.h"
#include "platform/com/object.h"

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
  WidgetService() = default;
  ~WidgetService() override;

  static HRESULT Add(Table& table, LPCWSTR name, IUnknown* object);
  static HRESULT Remove(Table& table, LPCWSTR name);
  static HRESULT Lookup(const Table& table, LPCWSTR name, IUnknown** object);

  Table windows_;
  Table factories_;
};
