
#include <algorithm>
#include <memory>
#include <utility>

#include "core_library/HResultGuard.h"
#include "core_library/RefHolder.h"
#include "core_library/ValueObjects.h"
#include "platform/utf16.h"

bool OrdinalLess::operator()(const CStringW& a, const CStringW& b) const {
  return tw::WideCompare(a.GetString(), b.GetString()) < 0;
}
bool OrdinalLess::operator()(const CStringW& a, LPCWSTR b) const { return tw::WideCompare(a.GetString(), b) < 0; }
bool OrdinalLess::operator()(LPCWSTR a, const CStringW& b) const { return tw::WideCompare(a, b.GetString()) < 0; }

namespace {


// Keys and values of another dictionary as its own interface lists them.
struct OtherEntries {
  UINT count = 0;
  ComPtr<YzIStringArray> keys;
  ComPtr<YzIArray> values;              // from a YzIDictionary
  ComPtr<YzIStringArray> stringValues;  // from a YzIStringDictionary

  CStringW KeyAt(UINT i) const {
    StringPtr key;
    if (keys) keys->GetAt(i, key.Put());
    return GetStringFromInterface(key.Get(), CStringW());
  }
};

}  // namespace

// --- YziStringDictionary ---
ComPtr<YziStringDictionary> YziStringDictionary::Create() { return Make(); }
RefHolder* YziStringDictionary::CreateHeld() { return Create().ToHolder(); }

YziStringDictionary::SharedEntries::~SharedEntries() {
  for (auto& [key, value] : map) value->Release();
}

void YziStringDictionary::DropShare(SharedEntries* shared) {
  if (shared && shared->owners.fetch_sub(1, std::memory_order_acq_rel) == 1) delete shared;
}

YziStringDictionary::~YziStringDictionary() { DropShare(entries_); }

const YziStringDictionary::Entries& YziStringDictionary::Read() const {
  static const Entries kNone;
  return entries_ ? entries_->map : kNone;
}

YziStringDictionary::Entries& YziStringDictionary::Write() {
  if (!entries_) {
    entries_ = new SharedEntries();
  } else if (entries_->owners.load(std::memory_order_acquire) != 1) {
    // The acquiring load sees every change a former sharer made before it let go.
    auto own = std::make_unique<SharedEntries>();
    own->map = entries_->map;
    for (auto& [key, value] : own->map) value->AddRef();
    DropShare(std::exchange(entries_, own.release()));
  }
  return entries_->map;
}

STDMETHODIMP YziStringDictionary::GetValue(LPCWSTR key, YzIString** value) {
  if (!key) return E_INVALIDARG;
  if (!value) return E_POINTER;
  return GuardHResult([&] {
    const Entries& entries = Read();
    auto it = entries.find(key);
    if (it == entries.end()) return E_INVALIDARG;
    it->second->AddRef();
    *value = it->second;
    return S_OK;
  });
}

STDMETHODIMP YziStringDictionary::SetValue(LPCWSTR key, LPCWSTR value) {
  if (!key || !value) return E_INVALIDARG;
  return GuardHResult([&] {
    YziString* string = YziString::FromChars(value);
    if (!string) return E_OUTOFMEMORY;
    Entries& entries = Write();
    auto it = entries.lower_bound(key);
    if (it == entries.end() || entries.key_comp()(key, it->first)) {
      try {
        entries.emplace_hint(it, CStringW(key), string);
      } catch (...) {
        string->Release();
        throw;
      }
      return S_OK;
    }
    YzIString* old = it->second;
    it->second = string;
    old->Release();
    return S_OK;
  });
}

STDMETHODIMP YziStringDictionary::GetCount(INT* count) {
  if (!count) return E_POINTER;
  *count = INT(Read().size());
  return S_OK;
}

STDMETHODIMP YziStringDictionary::Remove(LPCWSTR key) {
  if (!key) return E_INVALIDARG;
  return GuardHResult([&] {
    if (!Read().count(key)) return S_FALSE;
    Entries& entries = Write();
    auto it = entries.find(key);
    YzIString* old = it->second;
    entries.erase(it);
    old->Release();
    return S_OK;
  });
}

STDMETHODIMP YziStringDictionary::GetKeys(YzIStringArray** keys) {
  if (!keys) return E_POINTER;
  return GuardHResult([&] {
    auto array = YziStringArray::Create();
    if (!array) return E_OUTOFMEMORY;
    if (HRESULT hr = array->Reserve(UINT(Read().size())); FAILED(hr)) return hr;
    for (auto& [key, value] : Read())
      if (HRESULT hr = array->AddCString(key); FAILED(hr)) return hr;
    *keys = array.Detach();
    return S_OK;
  });
}

STDMETHODIMP YziStringDictionary::GetKeysAndValues(YzIStringArray** keys, YzIStringArray** values) {
  if (!keys || !values) return E_POINTER;
  return GuardHResult([&] {
    auto keyArray = YziStringArray::Create();
    auto valueArray = YziStringArray::Create();
    if (!keyArray || !valueArray) return E_OUTOFMEMORY;
    for (auto& [key, value] : Read()) {
      if (HRESULT hr = keyArray->AddCString(key); FAILED(hr)) return hr;
      if (HRESULT hr = valueArray->AddCString(GetStringFromInterface(value, CStringW())); FAILED(hr)) return hr;
    }
    *keys = keyArray.Detach();
    *values = valueArray.Detach();
    return S_OK;
  });
}

HRESULT YziStringDictionary::GetKeysAndValues(YzIStringDictionary* dictionary, YzIStringArray** keys,
                                              YzIStringArray** values) {
  if (!dictionary) return E_INVALIDARG;
  return dictionary->GetKeysAndValues(keys, values);
}

HRESULT YziStringDictionary::MergeFrom(YzIStringDictionary* other, MergeMode mode) {
  if (!other) return E_INVALIDARG;
  return GuardHResult([&] {
    INT count = 0;
    if (FAILED(other->GetCount(&count))) count = 0;
    // The other's texts are read into fresh arrays first, so merging a dictionary into itself
    // leaves it as it was.
    ComPtr<YzIStringArray> keys, values;
    other->GetKeysAndValues(keys.Put(), values.Put());
    for (INT i = 0; i < count; ++i) {
      StringPtr key, value;
      if (keys) keys->GetAt(UINT(i), key.Put());
      if (values) values->GetAt(UINT(i), value.Put());
      if (!value) continue;
      CStringW keyText = GetStringFromInterface(key.Get(), CStringW());
      const bool present = Read().count(keyText) != 0;
      if ((mode == MergeMode::kUpdateExisting && !present) || (mode == MergeMode::kAddMissing && present)) continue;
      Entries& entries = Write();
      if (present) {
        auto it = entries.find(keyText);
        YzIString* old = it->second;
        it->second = value.Detach();
        old->Release();
      } else {
        entries.emplace(keyText, value.Get());
        value.Detach();
      }
    }
    return S_OK;
  });
}

STDMETHODIMP YziStringDictionary::Merge(YzIStringDictionary* other) { return MergeFrom(other, MergeMode::kMerge); }
STDMETHODIMP YziStringDictionary::UpdateExisting(YzIStringDictionary* other) {
  return MergeFrom(other, MergeMode::kUpdateExisting);
}
STDMETHODIMP YziStringDictionary::AddMissing(YzIStringDictionary* other) {
  return MergeFrom(other, MergeMode::kAddMissing);
}

STDMETHODIMP YziStringDictionary::Clone(YzIStringDictionary** copy) {
  if (!copy) return E_POINTER;
  return GuardHResult([&] {
    auto clone = Create();
    if (!clone) return E_OUTOFMEMORY;
    if (entries_) {
      entries_->owners.fetch_add(1, std::memory_order_relaxed);
      clone->entries_ = entries_;
    }
    *copy = clone.Detach();
    return S_OK;
  });
}

ComPtr<YziStringDictionary> CopyStringDictionary(YzIStringDictionary* dictionary) {
  if (!dictionary) return nullptr;
  auto copy = YziStringDictionary::Create();
  if (!copy) return nullptr;
  HRESULT hr = ForEachStringDictionaryEntry(dictionary, [&](const CStringW& key, const CStringW& value) {
    copy->SetValue(key.GetString(), value.GetString());
  });
  if (FAILED(hr)) return nullptr;
  return copy;
}

HRESULT ForEachStringDictionaryEntry(YzIStringDictionary* dictionary,
                                     const std::function<void(const CStringW&, const CStringW&)>& visit) {
  if (!dictionary) return E_INVALIDARG;
  INT count = 0;
  if (HRESULT hr = dictionary->GetCount(&count); FAILED(hr)) return hr;
  ComPtr<YzIStringArray> keys, values;
  if (HRESULT hr = dictionary->GetKeysAndValues(keys.Put(), values.Put()); FAILED(hr)) return hr;
  if (count <= 0) return S_FALSE;
  for (INT i = 0; i < count; ++i) {
    StringPtr key, value;
    keys->GetAt(UINT(i), key.Put());
    values->GetAt(UINT(i), value.Put());
    visit(GetStringFromInterface(key.Get(), CStringW()), GetStringFromInterface(value.Get(), CStringW()));
  }
  return S_OK;
}

HRESULT CollectAndVisitStringDictionary(YzIStringDictionary* dictionary,
                                        const std::function<void(const CStringW&, const CStringW&)>& visit) {
  std::map<CStringW, CStringW, OrdinalLess> entries;
  HRESULT hr = ForEachStringDictionaryEntry(
      dictionary, [&](const CStringW& key, const CStringW& value) { entries.insert_or_assign(key, value); });
  if (hr != S_OK) return hr;
  for (auto& [key, value] : entries) visit(key, value);
  return S_OK;
}

// --- YziDictionary ---
namespace {

// Ordinal order of the code units up to the first NUL, as OrdinalLess orders them.
inline int CompareKeys(const char16_t* a, const char16_t* b) {
  for (;; ++a, ++b) {
    if (*a != *b) return *a < *b ? -1 : 1;
    if (!*a) return 0;
  }
}

}  // namespace

ComPtr<YziDictionary> YziDictionary::Create() { return Make(); }
RefHolder* YziDictionary::CreateHeld() { return Create().ToHolder(); }

YziDictionary::~YziDictionary() {
  for (Entry& entry : entries_)
    if (entry.value) entry.value->Release();
}

YziDictionary::Entries::iterator YziDictionary::LowerBound(LPCWSTR key, bool& found) {
  // Filled in key order, a dictionary is most often asked for the place after its last key.
  found = false;
  if (entries_.empty()) return entries_.end();
  const int last = CompareKeys(entries_.back().text, key);
  if (last < 0) return entries_.end();
  if (last == 0) {
    found = true;
    return entries_.end() - 1;
  }
  auto it = std::lower_bound(entries_.begin(), entries_.end() - 1, key,
                             [](const Entry& entry, LPCWSTR text) { return CompareKeys(entry.text, text) < 0; });
  found = CompareKeys(it->text, key) == 0;
  return it;
}

YziDictionary::Entries::iterator YziDictionary::Insert(Entries::iterator at, const CStringW& key, IUnknown* value) {
  Entry entry{key, nullptr, value};
  entry.text = entry.key.GetString();
  return entries_.insert(at, std::move(entry));
}

STDMETHODIMP YziDictionary::GetValue(LPCWSTR key, IUnknown** value) {
  if (!key) return E_INVALIDARG;
  if (!value) return E_POINTER;
  bool found = false;
  auto it = LowerBound(key, found);
  if (!found) return E_FAIL;
  if (it->value) it->value->AddRef();
  *value = it->value;
  return S_OK;
}

void YziDictionary::Assign(const CStringW& key, IUnknown* value) {
  bool found = false;
  auto it = LowerBound(key.GetString(), found);
  if (!found) it = Insert(it, key, nullptr);
  if (it->value == value) return;
  if (value) value->AddRef();
  IUnknown* old = std::exchange(it->value, value);
  if (old) old->Release();
}

STDMETHODIMP YziDictionary::SetValue(LPCWSTR key, IUnknown* value) {
  if (!key || !value) return E_INVALIDARG;
  return GuardHResult([&] {
    bool found = false;
    auto it = LowerBound(key, found);
    if (found) {
      // The key is there: only its value changes, and no key object is made.
      if (it->value == value) return S_OK;
      value->AddRef();
      IUnknown* old = std::exchange(it->value, value);
      if (old) old->Release();
      return S_OK;
    }
    Insert(it, CStringW(key), value);
    value->AddRef();
    return S_OK;
  });
}

HRESULT YziDictionary::AdoptValue(const CStringW& key, IUnknown* value) {
  if (!value) return E_INVALIDARG;
  HRESULT hr = GuardHResult([&] {
    bool found = false;
    auto it = LowerBound(key.GetString(), found);
    if (!found) {
      Insert(it, key, value);
      return S_OK;
    }
    // The place was taken: the old value goes, and the count taken over stays with the entry.
    IUnknown* old = std::exchange(it->value, value);
    if (old) old->Release();
    return S_OK;
  });
  if (FAILED(hr)) value->Release();
  return hr;
}

STDMETHODIMP YziDictionary::GetCount(INT* count) {
  if (!count) return E_POINTER;
  *count = INT(entries_.size());
  return S_OK;
}

STDMETHODIMP YziDictionary::Remove(LPCWSTR key) {
  if (!key) return E_INVALIDARG;
  return GuardHResult([&] {
    bool found = false;
    auto it = LowerBound(key, found);
    if (!found) return S_FALSE;
    IUnknown* old = it->value;
    entries_.erase(it);
    if (old) old->Release();
    return S_OK;
  });
}

STDMETHODIMP YziDictionary::GetKeys(YzIStringArray** keys) {
  if (!keys) return E_POINTER;
  return GuardHResult([&] {
    auto array = YziStringArray::Create();
    if (!array) return E_OUTOFMEMORY;
    if (HRESULT hr = array->Reserve(UINT(entries_.size())); FAILED(hr)) return hr;
    for (const Entry& entry : entries_)
      if (HRESULT hr = array->AddCString(entry.key); FAILED(hr)) return hr;
    *keys = array.Detach();
    return S_OK;
  });
}

STDMETHODIMP YziDictionary::GetKeysAndValues(YzIStringArray** keys, YzIArray** values) {
  if (!keys || !values) return E_POINTER;
  return GuardHResult([&] {
    auto keyArray = YziStringArray::Create();
    auto valueArray = YziArray::Create();
    if (!keyArray || !valueArray) return E_OUTOFMEMORY;
    if (HRESULT hr = keyArray->Reserve(UINT(entries_.size())); FAILED(hr)) return hr;
    if (HRESULT hr = valueArray->Reserve(UINT(entries_.size())); FAILED(hr)) return hr;
    for (const Entry& entry : entries_) {
      if (HRESULT hr = keyArray->AddCString(entry.key); FAILED(hr)) return hr;
      // A null value keeps its place, so the two lists stay parallel.
      UINT at = 0;
      valueArray->GetCount(&at);
      if (HRESULT hr = entry.value ? valueArray->Add(entry.value) : valueArray->SetCount(at + 1); FAILED(hr)) return hr;
    }
    *keys = keyArray.Detach();
    *values = valueArray.Detach();
    return S_OK;
  });
}

HRESULT YziDictionary::MergeFrom(IUnknown* other, MergeMode mode) {
  if (!other) return E_INVALIDARG;
  return GuardHResult([&] {
    // Either kind of dictionary may be merged in; each is read through its own interface.
    OtherEntries entries;
    ComPtr<YzIDictionary> dictionary;
    ComPtr<YzIStringDictionary> strings;
    if (SUCCEEDED(other->QueryInterface(__uuidof(YzIDictionary), dictionary.PutVoid())) && dictionary) {
      INT count = 0;
      if (FAILED(dictionary->GetCount(&count)) || count < 0) count = 0;
      entries.count = UINT(count);
      dictionary->GetKeysAndValues(entries.keys.Put(), entries.values.Put());
    } else if (SUCCEEDED(other->QueryInterface(__uuidof(YzIStringDictionary), strings.PutVoid())) && strings) {
      INT count = 0;
      if (FAILED(strings->GetCount(&count)) || count < 0) count = 0;
      entries.count = UINT(count);
      strings->GetKeysAndValues(entries.keys.Put(), entries.stringValues.Put());
    } else {
      return E_INVALIDARG;
    }
    for (UINT i = 0; i < entries.count; ++i) {
      UnknownPtr value;
      if (entries.values) {
        entries.values->GetAt(i, value.Put());
      } else if (entries.stringValues) {
        StringPtr text;
        entries.stringValues->GetAt(i, text.Put());
        value = UnknownPtr::Adopt(text.Detach());
      }
      CStringW key = entries.KeyAt(i);
      bool present = false;
      LowerBound(key.GetString(), present);
      if ((mode == MergeMode::kUpdateExisting && !present) || (mode == MergeMode::kAddMissing && present)) continue;
      Assign(key, value.Get());
    }
    return S_OK;
  });
}

STDMETHODIMP YziDictionary::Merge(IUnknown* other) { return MergeFrom(other, MergeMode::kMerge); }
STDMETHODIMP YziDictionary::UpdateExisting(IUnknown* other) { return MergeFrom(other, MergeMode::kUpdateExisting); }
STDMETHODIMP YziDictionary::AddMissing(IUnknown* other) { return MergeFrom(other, MergeMode::kAddMissing); }

std::vector<std::pair<CStringW, ComPtr<IUnknown>>> YziDictionary::SnapshotEntries() const {
  std::vector<std::pair<CStringW, ComPtr<IUnknown>>> entries;
  entries.reserve(entries_.size());
  for (const Entry& entry : entries_) entries.emplace_back(entry.key, ComPtr<IUnknown>(entry.value));
  return entries;
}

HRESULT VisitDictionary(YzIDictionary* dictionary, const std::function<void(const CStringW&, IUnknown*)>& visit) {
  if (!dictionary) return E_INVALIDARG;
  // The core's own dictionaries are read directly: through the interface every key became a
  // string object and a copy of its text, most of what a walk over a tab's record cost.
  if (const auto* own = dynamic_cast<const YziDictionary*>(dictionary)) {
    const auto entries = own->SnapshotEntries();
    if (entries.empty()) return S_FALSE;
    for (const auto& [key, value] : entries) visit(key, value.Get());
    return S_OK;
  }
  ComPtr<YzIStringArray> keys;
  ComPtr<YzIArray> values;
  if (HRESULT hr = dictionary->GetKeysAndValues(keys.Put(), values.Put()); FAILED(hr)) return hr;
  UINT count = 0;
  if (HRESULT hr = keys->GetCount(&count); FAILED(hr)) return hr;
  if (count == 0) return S_FALSE;
  for (UINT i = 0; i < count; ++i) {
    StringPtr key;
    UnknownPtr value;
    keys->GetAt(i, key.Put());
    values->GetAt(i, value.Put());
    visit(GetStringFromInterface(key.Get(), CStringW()), value.Get());
  }
  return S_OK;
}
