// PropertyService: the settings store in memory. Text values by key in two layers (the user
// values, then the defaults a lookup falls back to) and a table of objects by key. It knows no
// files and notifies nobody. UI thread only; it takes no lock.
#pragma once

#include <string>
#include <unordered_map>

#include "ServiceParts.h"
#include "platform/com/object.h"

class PropertyService final : public tw::ComObject<PropertyService, YzIPropertyService, CoreServicePart> {
 public:
  static ComPtr<PropertyService> Create();

  STDMETHODIMP ClearValues() override;
  STDMETHODIMP GetValue(LPCWSTR key, YzIString** value) override;
  STDMETHODIMP GetKeysByPrefix(LPCWSTR prefix, YzIStringArray** keys) override;
  STDMETHODIMP GetValue1(LPCWSTR key, YzIString** value) override;
  STDMETHODIMP SetValue(LPCWSTR key, LPCWSTR value) override;
  STDMETHODIMP RemoveValue(LPCWSTR key) override;
  STDMETHODIMP GetCount(INT* count) override;
  STDMETHODIMP GetKeys(YzIStringArray** keys) override;
  STDMETHODIMP GetKeysAndValues(YzIStringArray** keys, YzIStringArray** values) override;
  STDMETHODIMP GetKeysByPrefix1(LPCWSTR prefix, YzIStringArray** keys) override;
  STDMETHODIMP GetValue2(LPCWSTR key, YzIString** value) override;
  STDMETHODIMP SetValue2(LPCWSTR key, LPCWSTR value) override;
  STDMETHODIMP RemoveValue2(LPCWSTR key) override;
  STDMETHODIMP GetCount2(INT* count) override;
  STDMETHODIMP GetKeys2(YzIStringArray** keys) override;
  STDMETHODIMP GetKeysAndValues2(YzIStringArray** keys, YzIStringArray** values) override;
  STDMETHODIMP GetKeysByPrefix2(LPCWSTR prefix, YzIStringArray** keys) override;
  STDMETHODIMP GetObject(LPCWSTR key, IUnknown** object) override;
  STDMETHODIMP SetObject(LPCWSTR key, IUnknown* object) override;
  STDMETHODIMP RemoveObject(LPCWSTR key) override;

 private:
  friend ComObject;
  using Layer = std::unordered_map<std::u16string, CStringW>;
  PropertyService() = default;
  ~PropertyService() override;

  static HRESULT Get(const Layer& layer, LPCWSTR key, YzIString** value, HRESULT absent);
  static HRESULT Set(Layer& layer, LPCWSTR key, LPCWSTR value);
  static HRESULT Remove(Layer& layer, LPCWSTR key);
  static HRESULT Count(const Layer& layer, INT* count);
  static HRESULT Keys(const Layer& layer, YzIStringArray** keys);
  static HRESULT KeysAndValues(const Layer& layer, YzIStringArray** keys, YzIStringArray** values);
  static HRESULT AddKeysWithPrefix(const Layer& layer, const std::u16string& prefix, YziStringArray* keys);
  HRESULT KeysByPrefix(LPCWSTR prefix, YzIStringArray** keys, const Layer* first, const Layer* second);

  Layer user_;
  Layer defaults_;
  std::unordered_map<std::u16string, IUnknown*> objects_;  // one reference of each
};
