#include "XmlService.h"

#include "XmlDocument.h"
#include "core_library/HResultGuard.h"

namespace {

// The pairs of a text dictionary in its key order.
HRESULT ReadPairs(YzIStringDictionary* dictionary,
                  std::vector<std::pair<std::u16string, std::u16string>>& pairs) {
  YzIStringArray* keys = nullptr;
  YzIStringArray* values = nullptr;
  HRESULT hr = dictionary->GetKeysAndValues(&keys, &values);
  auto owned = [](YzIStringArray* a) { return ComPtr<YzIStringArray>::Adopt(a); };
  auto keyList = owned(keys), valueList = owned(values);
  if (FAILED(hr) || !keyList || !valueList) return S_OK;  // no pairs: an empty entry
  UINT count = 0;
  keyList->GetCount(&count);
  auto text = [](YzIStringArray* list, UINT i) {
    YzIString* s = nullptr;
    LPCWSTR buffer = nullptr;
    std::u16string out;
    if (SUCCEEDED(list->GetAt(i, &s)) && s) {
      if (SUCCEEDED(s->GetBuffer(&buffer)) && buffer) out = buffer;
      s->Release();
    }
    return out;
  };
  for (UINT i = 0; i < count; ++i) pairs.emplace_back(text(keyList.Get(), i), text(valueList.Get(), i));
  return S_OK;
}

}  // namespace

ComPtr<XmlService> XmlService::Create() { return Make(); }

XmlService::XmlService() {
  uiThread_.Detach();
  SetStyleLookup(&styles_);
}

XmlService::~XmlService() {
  if (CurrentStyleLookup() == &styles_) SetStyleLookup(nullptr);
}

STDMETHODIMP XmlService::CreateDocument(LPCWSTR text, YzIXmlDocument** document) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!text) return E_INVALIDARG;
  if (!document) return E_POINTER;
  return GuardHResult([&] {
    auto doc = ComPtr<XmlDocument>::Adopt(new XmlDocument);
    doc->Parse(text, -1);
    *document = doc.Detach();
    return S_OK;
  });
}

STDMETHODIMP XmlService::RegisterStyle(LPCWSTR selector, YzIStringDictionary* attributes) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!selector || !attributes) return E_INVALIDARG;
  return GuardHResult([&] {
    if (styles_.FindStyle(selector)) return E_INVALIDARG;
    std::vector<std::pair<std::u16string, std::u16string>> pairs;
    ReadPairs(attributes, pairs);
    return styles_.Register(selector, pairs);
  });
}

STDMETHODIMP XmlService::RemoveStyle(LPCWSTR selector) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!selector) return E_INVALIDARG;
  return GuardHResult([&] { return styles_.Remove(selector); });
}

STDMETHODIMP XmlService::GetStyle(LPCWSTR selector, YzIStringDictionary** attributes) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!selector) return E_INVALIDARG;
  if (!attributes) return E_POINTER;
  return GuardHResult([&] {
    std::vector<std::pair<std::u16string, std::u16string>> pairs;
    HRESULT hr = styles_.Get(selector, pairs);
    if (FAILED(hr)) return hr;
    auto dictionary = YziStringDictionary::Create();
    if (!dictionary) return E_OUTOFMEMORY;
    for (const auto& [name, value] : pairs) dictionary->SetValue(name.c_str(), value.c_str());
    *attributes = dictionary.Detach();
    return S_OK;
  });
}
