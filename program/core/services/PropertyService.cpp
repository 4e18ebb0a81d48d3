#include "PropertyService.h"

#include <vector>

#include "core_library/HResultGuard.h"
#include "core_library/RefHolder.h"

ComPtr<PropertyService> PropertyService::Create() { return Make(); }

PropertyService::~PropertyService() {
  auto objects = std::move(objects_);
  for (auto& [key, object] : objects) object->Release();
}

HRESULT PropertyService::Get(const Layer& layer, LPCWSTR key, YzIString** value, HRESULT absent) {
  if (!key) return E_INVALIDARG;
  if (!value) return E_POINTER;
  return GuardHResult([&] {
    auto it = layer.find(key);
    if (it == layer.end()) return absent;
    YziString* text = YziString::FromCString(it->second);
    if (!text) return E_OUTOFMEMORY;
    *value = text;
    return S_OK;
  });
}

HRESULT PropertyService::Set(Layer& layer, LPCWSTR key, LPCWSTR value) {
  if (!key || !value) return E_INVALIDARG;
  return GuardHResult([&] {
    layer.insert_or_assign(std::u16string(key), CStringW(value));
    return S_OK;
  });
}

HRESULT PropertyService::Remove(Layer& layer, LPCWSTR key) {
  if (!key) return E_INVALIDARG;
  return GuardHResult([&] { return layer.erase(key) ? S_OK : S_FALSE; });
}

HRESULT PropertyService::Count(const Layer& layer, INT* count) {
  if (!count) return E_POINTER;
  *count = INT(layer.size());
  return S_OK;
}

HRESULT PropertyService::Keys(const Layer& layer, YzIStringArray** keys) {
  if (!keys) return E_POINTER;
  return GuardHResult([&] {
    auto array = YziStringArray::Create();
    if (!array) return E_OUTOFMEMORY;
    if (HRESULT hr = array->Reserve(UINT(layer.size())); FAILED(hr)) return hr;
    for (auto& [key, value] : layer)
      if (HRESULT hr = array->AddCString(CStringW(key)); FAILED(hr)) return hr;
    *keys = array.Detach();
    return S_OK;
  });
}

HRESULT PropertyService::KeysAndValues(const Layer& layer, YzIStringArray** keys, YzIStringArray** values) {
  if (!keys || !values) return E_POINTER;
  return GuardHResult([&] {
    auto keyArray = YziStringArray::Create();
    auto valueArray = YziStringArray::Create();
    if (!keyArray || !valueArray) return E_OUTOFMEMORY;
    if (HRESULT hr = keyArray->Reserve(UINT(layer.size())); FAILED(hr)) return hr;
    if (HRESULT hr = valueArray->Reserve(UINT(layer.size())); FAILED(hr)) return hr;
    for (auto& [key, value] : layer) {
      if (HRESULT hr = keyArray->AddCString(CStringW(key)); FAILED(hr)) return hr;
      if (HRESULT hr = valueArray->AddCString(value); FAILED(hr)) return hr;
    }
    *keys = keyArray.Detach();
    *values = valueArray.Detach();
    return S_OK;
  });
}

HRESULT PropertyService::AddKeysWithPrefix(const Layer& layer, const std::u16string& prefix, YziStringArray* keys) {
  for (auto& [key, value] : layer) {
    if (key.size() < prefix.size() || key.compare(0, prefix.size(), prefix) != 0) continue;
    if (HRESULT hr = keys->AddCString(CStringW(key)); FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT PropertyService::KeysByPrefix(LPCWSTR prefix, YzIStringArray** keys, const Layer* first, const Layer* second) {
  if (!prefix) return E_INVALIDARG;
  if (!keys) return E_POINTER;
  return GuardHResult([&] {
    auto array = YziStringArray::Create();
    if (!array) return E_FAIL;
    std::u16string wanted(prefix);
    if (HRESULT hr = AddKeysWithPrefix(*first, wanted, array.Get()); FAILED(hr)) return hr;
    if (second)
      if (HRESULT hr = AddKeysWithPrefix(*second, wanted, array.Get()); FAILED(hr)) return hr;
    *keys = array.Detach();
    return S_OK;
  });
}

STDMETHODIMP PropertyService::ClearValues() {
  user_.clear();
  return S_OK;
}

STDMETHODIMP PropertyService::GetValue(LPCWSTR key, YzIString** value) {
  HRESULT hr = Get(user_, key, value, E_INVALIDARG);
  if (hr == E_INVALIDARG && key && value) hr = Get(defaults_, key, value, E_INVALIDARG);
  return hr;
}

STDMETHODIMP PropertyService::GetKeysByPrefix(LPCWSTR prefix, YzIStringArray** keys) {
  // Defaults first, then user values, duplicates kept: a key with both is listed twice.
  return KeysByPrefix(prefix, keys, &defaults_, &user_);
}

STDMETHODIMP PropertyService::GetValue1(LPCWSTR key, YzIString** value) { return Get(user_, key, value, E_INVALIDARG); }
STDMETHODIMP PropertyService::SetValue(LPCWSTR key, LPCWSTR value) { return Set(user_, key, value); }
STDMETHODIMP PropertyService::RemoveValue(LPCWSTR key) { return Remove(user_, key); }
STDMETHODIMP PropertyService::GetCount(INT* count) { return Count(user_, count); }
STDMETHODIMP PropertyService::GetKeys(YzIStringArray** keys) { return Keys(user_, keys); }
STDMETHODIMP PropertyService::GetKeysAndValues(YzIStringArray** keys, YzIStringArray** values) {
  return KeysAndValues(user_, keys, values);
}
STDMETHODIMP PropertyService::GetKeysByPrefix1(LPCWSTR prefix, YzIStringArray** keys) {
  return KeysByPrefix(prefix, keys, &user_, nullptr);
}

STDMETHODIMP PropertyService::GetValue2(LPCWSTR key, YzIString** value) { return Get(defaults_, key, value, E_FAIL); }
STDMETHODIMP PropertyService::SetValue2(LPCWSTR key, LPCWSTR value) { return Set(defaults_, key, value); }
STDMETHODIMP PropertyService::RemoveValue2(LPCWSTR key) { return Remove(defaults_, key); }
STDMETHODIMP PropertyService::GetCount2(INT* count) { return Count(defaults_, count); }
STDMETHODIMP PropertyService::GetKeys2(YzIStringArray** keys) { return Keys(defaults_, keys); }
STDMETHODIMP PropertyService::GetKeysAndValues2(YzIStringArray** keys, YzIStringArray** values) {
  return KeysAndValues(defaults_, keys, values);
}
STDMETHODIMP PropertyService::GetKeysByPrefix2(LPCWSTR prefix, YzIStringArray** keys) {
  return KeysByPrefix(prefix, keys, &defaults_, nullptr);
}

STDMETHODIMP PropertyService::GetObject(LPCWSTR key, IUnknown** object) {
  if (!key) return E_INVALIDARG;
  if (!object) return E_POINTER;
  return GuardHResult([&] {
    auto it = objects_.find(key);
    if (it == objects_.end()) return E_INVALIDARG;
    it->second->AddRef();
    *object = it->second;
    return S_OK;
  });
}

STDMETHODIMP PropertyService::SetObject(LPCWSTR key, IUnknown* object) {
  if (!key || !object) return E_INVALIDARG;
  return GuardHResult([&] {
    auto [it, inserted] = objects_.try_emplace(std::u16string(key), nullptr);
    if (it->second == object) return S_OK;
    object->AddRef();
    IUnknown* old = it->second;
    it->second = object;
    if (old) old->Release();
    return S_OK;
  });
}

STDMETHODIMP PropertyService::RemoveObject(LPCWSTR key) {
  if (!key) return E_INVALIDARG;
  return GuardHResult([&] {
    auto it = objects_.find(key);
    if (it == objects_.end()) return S_FALSE;
    IUnknown* old = it->second;
    objects_.erase(it);
    old->Release();
    return S_OK;
  });
}
