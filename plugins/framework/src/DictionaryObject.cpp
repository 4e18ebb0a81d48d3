#include "DictionaryObject.h"

#include <unordered_map>

#include "core_library/YzIValueObjects.h"
#include "platform/com/object.h"

namespace {

enum class MergeMode { Merge, UpdateExisting, AddMissing };

class TYzIDictionaryImpl final : public tw::ComObject<TYzIDictionaryImpl, YzIDictionary> {
 public:
  explicit TYzIDictionaryImpl(IServiceCoreWrap* serviceCore) : serviceCore_(serviceCore) {}

  STDMETHODIMP GetValue(LPCWSTR key, IUnknown** value) override {
    if (!value) return E_POINTER;
    *value = nullptr;
    auto found = key ? dictionary_.find(key) : dictionary_.end();
    if (found == dictionary_.end()) return E_FAIL;
    *value = found->second.Get();
    if (*value) (*value)->AddRef();
    return S_OK;
  }
  STDMETHODIMP SetValue(LPCWSTR key, IUnknown* value) override {
    if (!key) return E_INVALIDARG;
    dictionary_[key] = UnknownPtr(value);
    return S_OK;
  }
  STDMETHODIMP GetCount(INT* count) override {
    if (!count) return E_POINTER;
    *count = INT(dictionary_.size());
    return S_OK;
  }
  STDMETHODIMP Remove(LPCWSTR key) override { return key && dictionary_.erase(key) ? S_OK : S_FALSE; }
  STDMETHODIMP GetKeys(YzIStringArray** keys) override {
    if (!keys) return E_POINTER;
    serviceCore_->CreateStringArray(keys);
    if (!*keys) return E_FAIL;
    for (const auto& entry : dictionary_) (*keys)->Add(entry.first.c_str());
    return S_OK;
  }
  STDMETHODIMP GetKeysAndValues(YzIStringArray** keys, YzIArray** values) override;
  STDMETHODIMP Merge(IUnknown* other) override { return MergeFrom(other, MergeMode::Merge); }
  STDMETHODIMP UpdateExisting(IUnknown* other) override { return MergeFrom(other, MergeMode::UpdateExisting); }
  STDMETHODIMP AddMissing(IUnknown* other) override { return MergeFrom(other, MergeMode::AddMissing); }

 private:
  HRESULT MergeFrom(IUnknown* other, MergeMode mode);

  const ComPtr<IServiceCoreWrap> serviceCore_;
  std::unordered_map<std::u16string, UnknownPtr> dictionary_;
};

HRESULT TYzIDictionaryImpl::GetKeysAndValues(YzIStringArray** keys, YzIArray** values) {
  if (!keys || !values) return E_POINTER;
  *keys = nullptr;
  *values = nullptr;
  ComPtr<YzIStringArray> names;
  ComPtr<YzIArray> items;
  serviceCore_->CreateStringArray(names.Put());
  serviceCore_->CreateArray(items.Put());
  if (!names || !items) return E_FAIL;
  for (const auto& [key, value] : dictionary_) {
    names->Add(key.c_str());
    items->Add(value.Get());
  }
  *keys = names.Detach();
  *values = items.Detach();
  return S_OK;
}

HRESULT TYzIDictionaryImpl::MergeFrom(IUnknown* other, MergeMode mode) {
  ComPtr<YzIDictionary> source = UnknownPtr(other).As<YzIDictionary>();
  INT count = 0;
  ComPtr<YzIStringArray> keys;
  ComPtr<YzIArray> values;
  if (!source || FAILED(source->GetCount(&count)) || FAILED(source->GetKeysAndValues(keys.Put(), values.Put())) ||
      !keys || !values)
    return S_OK;
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzIString> key;
    UnknownPtr value;
    LPCWSTR text = nullptr;
    if (FAILED(keys->GetAt(UINT(i), key.Put())) || !key || FAILED(key->GetBuffer(&text)) || !text) continue;
    if (FAILED(values->GetAt(UINT(i), value.Put()))) continue;
    const bool exists = dictionary_.count(text) != 0;
    if (mode == MergeMode::Merge || (mode == MergeMode::UpdateExisting) == exists) dictionary_[text] = value;
  }
  return S_OK;
}

}  // namespace

ComPtr<YzIDictionary> CreateDictionaryObject(IServiceCoreWrap* serviceCore) {
  return ComPtr<YzIDictionary>(TYzIDictionaryImpl::Make(serviceCore));
}
