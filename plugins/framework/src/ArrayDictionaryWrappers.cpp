// The readers of the core's interface arrays and dictionaries, and the string dictionary made
// empty through the service-core wrapper.
#include "framework/ServiceCoreWrap.h"
#include "framework/ValueWrappers.h"
#include "platform/com/object.h"

namespace {

class TArrayWrap final : public tw::ComObject<TArrayWrap, IYzIArrayWrap> {
 public:
  explicit TArrayWrap(YzIArray* array) : array_(array) {}
  STDMETHODIMP_(ComPtr<IUnknown>) GetItem(INT index) override {
    ComPtr<IUnknown> item;
    if (!array_ || index < 0 || FAILED(array_->GetAt(UINT(index), item.Put()))) item.Reset();
    return item;
  }
  STDMETHODIMP_(INT) GetCount() override {
    UINT count = 0;
    return array_ && SUCCEEDED(array_->GetCount(&count)) ? INT(count) : 0;
  }
  STDMETHODIMP_(void) SetItem(INT index, IUnknown* value) override {
    if (array_ && value && index >= 0) array_->SetAt(UINT(index), value);
  }
  STDMETHODIMP_(void) Add(IUnknown* value) override {
    if (array_ && value) array_->Add(value);
  }
  STDMETHODIMP_(void) Delete(INT index) override {
    if (array_ && index >= 0) array_->RemoveAt(UINT(index));
  }
  STDMETHODIMP_(void) Exchange(INT first, INT second) override {
    if (array_ && first >= 0 && second >= 0) array_->Swap(UINT(first), UINT(second));
  }
  STDMETHODIMP_(void) Insert(INT index, IUnknown* value) override {
    if (array_ && value && index >= 0) array_->Insert(UINT(index), value);
  }
  STDMETHODIMP_(void) Move(INT from, INT to) override {
    if (array_ && from >= 0 && to >= 0) array_->Move(UINT(from), UINT(to));
  }

 private:
  const ComPtr<YzIArray> array_;
};

class TDictionaryWrap final : public tw::ComObject<TDictionaryWrap, IYzIDictionaryWrap> {
 public:
  TDictionaryWrap(YzIDictionary* dictionary, IServiceCoreWrap* serviceCore)
      : dictionary_(dictionary), serviceCore_(serviceCore) {}

  STDMETHODIMP_(std::u16string) GetString(const std::u16string& key) override {
    ComPtr<YzIVariant> variant = VariantOf(key);
    bool isString = false;
    LPCWSTR text = nullptr;
    if (!variant || FAILED(variant->IsString(&isString)) || !isString || FAILED(variant->GetString(&text)) || !text)
      return {};
    return text;
  }
  STDMETHODIMP_(void) SetString(const std::u16string& key, const std::u16string& text) override {
    Store(key, [&](YzIVariant** made) { serviceCore_->CreateVariantString(text.c_str(), made); });
  }
  STDMETHODIMP_(bool) GetBool(const std::u16string& key) override {
    ComPtr<YzIVariant> variant = VariantOf(key);
    bool isBool = false, value = false;
    return variant && SUCCEEDED(variant->IsBool(&isBool)) && isBool && SUCCEEDED(variant->GetBool(&value, false)) &&
           value;
  }
  STDMETHODIMP_(void) SetBool(const std::u16string& key, bool value) override {
    Store(key, [&](YzIVariant** made) { serviceCore_->CreateVariantBool(value, made); });
  }
  STDMETHODIMP_(LONGLONG) GetInt64(const std::u16string& key) override {
    ComPtr<YzIVariant> variant = VariantOf(key);
    bool isInt64 = false;
    LONGLONG value = 0;
    if (!variant || FAILED(variant->IsInt64(&isInt64)) || !isInt64 || FAILED(variant->GetInt64(&value, 0))) return 0;
    return value;
  }
  STDMETHODIMP_(void) SetInt64(const std::u16string& key, LONGLONG value) override {
    Store(key, [&](YzIVariant** made) { serviceCore_->CreateVariantInt64(value, made); });
  }
  STDMETHODIMP_(ComPtr<IUnknown>) GetValue(const std::u16string& key) override {
    ComPtr<IUnknown> value;
    if (!dictionary_ || FAILED(dictionary_->GetValue(key.c_str(), value.Put()))) value.Reset();
    return value;
  }
  STDMETHODIMP_(void) SetValue(const std::u16string& key, IUnknown* value) override {
    if (dictionary_) dictionary_->SetValue(key.c_str(), value);
  }

 private:
  ComPtr<YzIVariant> VariantOf(const std::u16string& key) {
    ComPtr<YzIVariant> variant;
    if (ComPtr<IUnknown> value = GetValue(key)) value->QueryInterface(__uuidof(YzIVariant), reinterpret_cast<void**>(variant.Put()));
    return variant;
  }
  template <class Make>
  void Store(const std::u16string& key, Make&& make) {
    if (!dictionary_ || !serviceCore_) return;
    ComPtr<YzIVariant> variant;
    make(variant.Put());
    if (variant) dictionary_->SetValue(key.c_str(), variant.Get());
  }

  const ComPtr<YzIDictionary> dictionary_;
  const ComPtr<IServiceCoreWrap> serviceCore_;
};

}  // namespace

ComPtr<IYzIStringDictionaryWrap> CreateStringDictionaryWrap(IServiceCoreWrap* serviceCore) {
  ComPtr<YzIStringDictionary> made;
  if (serviceCore) serviceCore->CreateStringDictionary(made.Put());
  return WrapStringDictionary(made.Get());
}

ComPtr<IYzIArrayWrap> WrapArray(YzIArray* array) { return ComPtr<IYzIArrayWrap>(TArrayWrap::Make(array)); }

ComPtr<IYzIDictionaryWrap> WrapDictionary(YzIDictionary* dictionary, IServiceCoreWrap* serviceCore) {
  return ComPtr<IYzIDictionaryWrap>(TDictionaryWrap::Make(dictionary, serviceCore));
}
