// The three list objects share their index rules; only the element type and its ownership
// differ (interfaces hold a reference, texts share their buffer, numbers are plain).
#include <algorithm>
#include <utility>

#include "core_library/HResultGuard.h"
#include "core_library/RefHolder.h"
#include "core_library/ValueObjects.h"
#include "platform/utf16.h"

namespace {

// Growing to index + 1 would wrap or pass the cap for the last indexes: such an index is out of
// reach and nothing changes.
bool IndexCanGrow(UINT index) { return index < kYziArrayMaxCount; }

template <class T>
HRESULT ReserveItems(std::vector<T>& items, UINT count) {
  if (count > kYziArrayMaxCount) return E_OUTOFMEMORY;
  return GuardHResult([&] {
    items.reserve(count);
    return S_OK;
  });
}

template <class T>
HRESULT InsertItem(std::vector<T>& items, std::size_t index, T value) {
  if (items.size() >= kYziArrayMaxCount) return E_OUTOFMEMORY;
  return GuardHResult([&] {
    items.insert(items.begin() + std::ptrdiff_t(index), std::move(value));
    return S_OK;
  });
}

template <class T>
HRESULT SwapItems(std::vector<T>& items, UINT a, UINT b) {
  if (a >= items.size() || b >= items.size()) return E_FAIL;
  if (a == b) return S_FALSE;
  std::swap(items[a], items[b]);
  return S_OK;
}

// Remove at `from`, insert at `to` of the shortened list: the element ends at index `to`.
template <class T>
HRESULT MoveItem(std::vector<T>& items, UINT from, UINT to) {
  if (from >= items.size() || to >= items.size()) return E_FAIL;
  if (from == to) return S_FALSE;
  auto begin = items.begin();
  if (from < to)
    std::rotate(begin + from, begin + from + 1, begin + to + 1);
  else
    std::rotate(begin + to, begin + from, begin + from + 1);
  return S_OK;
}

}  // namespace

// --- YziStringArray ---
ComPtr<YziStringArray> YziStringArray::Create() { return Make(); }

RefHolder* YziStringArray::CreateHeld() { return Create().ToHolder(); }

ComPtr<YziStringArray> YziStringArray::CreateCopy(YzIStringArray* source) {
  ComPtr<YziStringArray> array = Create();
  if (!array || !source) return array;
  UINT count = 0;
  if (FAILED(source->GetCount(&count))) return array;
  if (FAILED(array->Reserve(count))) return array;
  for (UINT i = 0; i < count; ++i) {
    StringPtr item;
    source->GetAt(i, item.Put());
    array->AddCString(GetStringFromInterface(item.Get(), CStringW()));
  }
  return array;
}

STDMETHODIMP YziStringArray::GetAt(UINT index, YzIString** value) {
  if (!value) return E_POINTER;
  if (index >= items_.size()) return E_FAIL;
  YziString* string = YziString::FromCString(items_[index]);
  if (!string) return E_OUTOFMEMORY;
  *value = string;
  return S_OK;
}

STDMETHODIMP YziStringArray::SetAt(UINT index, LPCWSTR value) {
  if (!value) return E_INVALIDARG;
  if (index >= items_.size()) {
    if (!IndexCanGrow(index)) return E_FAIL;
    if (HRESULT hr = SetCount(index + 1); FAILED(hr)) return hr;
  }
  return GuardHResult([&] {
    items_[index] = value;
    return S_OK;
  });
}

STDMETHODIMP YziStringArray::GetCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = UINT(items_.size());
  return S_OK;
}

STDMETHODIMP YziStringArray::SetCount(UINT count) {
  if (count > kYziArrayMaxCount) return E_OUTOFMEMORY;
  return GuardHResult([&] {
    items_.resize(count);
    return S_OK;
  });
}

STDMETHODIMP YziStringArray::Add(LPCWSTR value) {
  if (!value) return E_INVALIDARG;
  return GuardHResult([&] { return InsertItem(items_, items_.size(), CStringW(value)); });
}

STDMETHODIMP YziStringArray::Insert(UINT index, LPCWSTR value) {
  if (!value) return E_INVALIDARG;
  if (index > items_.size()) return E_FAIL;
  return GuardHResult([&] { return InsertItem(items_, index, CStringW(value)); });
}

STDMETHODIMP YziStringArray::RemoveAt(UINT index) {
  if (index >= items_.size()) return E_FAIL;
  items_.erase(items_.begin() + index);
  return S_OK;
}

STDMETHODIMP YziStringArray::Swap(UINT a, UINT b) { return SwapItems(items_, a, b); }

STDMETHODIMP YziStringArray::Move(UINT from, UINT to) { return MoveItem(items_, from, to); }

STDMETHODIMP YziStringArray::IndexOf(LPCWSTR value, UINT* index) {
  if (!value) return E_INVALIDARG;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (tw::WideCompare(items_[i].GetString(), value) == 0) {
      if (index) *index = UINT(i);
      return S_OK;
    }
  }
  return S_FALSE;
}

STDMETHODIMP YziStringArray::FindAll(LPCWSTR value, YzIStringArray** indexes) {
  if (!value) return E_INVALIDARG;
  if (!indexes) return E_POINTER;
  return GuardHResult([&]() -> HRESULT {
    ComPtr<YziStringArray> found;
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (tw::WideCompare(items_[i].GetString(), value) != 0) continue;
      if (!found) {
        found = Create();
        if (!found) return E_OUTOFMEMORY;
      }
      if (HRESULT hr = found->AddCString(CStringW(tw::WideFormat(u"%d", int(i)))); FAILED(hr)) return hr;
    }
    if (!found) return S_FALSE;
    *indexes = found.Detach();
    return S_OK;
  });
}

HRESULT YziStringArray::Reserve(UINT count) { return ReserveItems(items_, count); }

HRESULT YziStringArray::AddCString(const CStringW& value) { return InsertItem(items_, items_.size(), value); }

// --- YziNumberArray ---
ComPtr<YziNumberArray> YziNumberArray::Create() { return Make(); }

STDMETHODIMP YziNumberArray::GetAt(UINT index, INT* value) {
  if (!value) return E_POINTER;
  if (index >= items_.size()) return E_FAIL;
  *value = items_[index];
  return S_OK;
}

STDMETHODIMP YziNumberArray::SetAt(UINT index, INT value) {
  if (index >= items_.size()) {
    if (!IndexCanGrow(index)) return E_FAIL;
    if (HRESULT hr = SetCount(index + 1); FAILED(hr)) return hr;
  }
  items_[index] = value;
  return S_OK;
}

STDMETHODIMP YziNumberArray::GetCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = UINT(items_.size());
  return S_OK;
}

STDMETHODIMP YziNumberArray::SetCount(UINT count) {
  if (count > kYziArrayMaxCount) return E_OUTOFMEMORY;
  return GuardHResult([&] {
    items_.resize(count, 0);
    return S_OK;
  });
}

STDMETHODIMP YziNumberArray::Add(INT value) { return InsertItem(items_, items_.size(), value); }

STDMETHODIMP YziNumberArray::Insert(UINT index, INT value) {
  if (index > items_.size()) return E_FAIL;
  return InsertItem(items_, index, value);
}

STDMETHODIMP YziNumberArray::RemoveAt(UINT index) {
  if (index >= items_.size()) return E_FAIL;
  items_.erase(items_.begin() + index);
  return S_OK;
}

STDMETHODIMP YziNumberArray::Swap(UINT a, UINT b) { return SwapItems(items_, a, b); }

STDMETHODIMP YziNumberArray::Move(UINT from, UINT to) { return MoveItem(items_, from, to); }

STDMETHODIMP YziNumberArray::IndexOf(INT value, UINT* index) {
  auto it = std::find(items_.begin(), items_.end(), value);
  if (it == items_.end()) return S_FALSE;
  if (index) *index = UINT(it - items_.begin());
  return S_OK;
}

STDMETHODIMP YziNumberArray::FindAll(INT value, YzINumberArray** indexes) {
  if (!indexes) return E_POINTER;
  ComPtr<YziNumberArray> found;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i] != value) continue;
    if (!found) {
      found = Create();
      if (!found) return E_OUTOFMEMORY;
    }
    if (HRESULT hr = found->Add(INT(i)); FAILED(hr)) return hr;
  }
  if (!found) return S_FALSE;
  *indexes = found.Detach();
  return S_OK;
}

HRESULT YziNumberArray::Reserve(UINT count) { return ReserveItems(items_, count); }

// --- YziArray ---
ComPtr<YziArray> YziArray::Create() { return Make(); }

YziArray::~YziArray() {
  for (IUnknown* item : items_)
    if (item) item->Release();
}

STDMETHODIMP YziArray::GetAt(UINT index, IUnknown** value) {
  if (!value) return E_POINTER;
  if (index >= items_.size()) return E_FAIL;
  *value = items_[index];
  if (*value) (*value)->AddRef();
  return S_OK;
}

STDMETHODIMP YziArray::SetAt(UINT index, IUnknown* value) {
  if (!value) return E_INVALIDARG;
  if (index >= items_.size()) {
    if (!IndexCanGrow(index)) return E_FAIL;
    if (HRESULT hr = SetCount(index + 1); FAILED(hr)) return hr;
  }
  if (items_[index] == value) return S_OK;
  value->AddRef();
  // Stored before the old element is released: its release may reach this array again.
  IUnknown* old = std::exchange(items_[index], value);
  if (old) old->Release();
  return S_OK;
}

STDMETHODIMP YziArray::GetCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = UINT(items_.size());
  return S_OK;
}

STDMETHODIMP YziArray::SetCount(UINT count) {
  if (count > kYziArrayMaxCount) return E_OUTOFMEMORY;
  if (count < items_.size()) {
    // Detach the tail first: a released element may reach this array again.
    std::vector<IUnknown*> dropped(items_.begin() + count, items_.end());
    items_.resize(count);
    for (IUnknown* item : dropped)
      if (item) item->Release();
    return S_OK;
  }
  return GuardHResult([&] {
    items_.resize(count, nullptr);
    return S_OK;
  });
}

STDMETHODIMP YziArray::Add(IUnknown* value) {
  if (!value) return E_INVALIDARG;
  HRESULT hr = InsertItem(items_, items_.size(), value);
  if (SUCCEEDED(hr)) value->AddRef();
  return hr;
}

STDMETHODIMP YziArray::Insert(UINT index, IUnknown* value) {
  if (!value) return E_INVALIDARG;
  if (index > items_.size()) return E_FAIL;
  HRESULT hr = InsertItem(items_, index, value);
  if (SUCCEEDED(hr)) value->AddRef();
  return hr;
}

STDMETHODIMP YziArray::RemoveAt(UINT index) {
  if (index >= items_.size()) return E_FAIL;
  IUnknown* item = items_[index];
  items_.erase(items_.begin() + index);
  if (item) item->Release();
  return S_OK;
}

STDMETHODIMP YziArray::Swap(UINT a, UINT b) { return SwapItems(items_, a, b); }

STDMETHODIMP YziArray::Move(UINT from, UINT to) { return MoveItem(items_, from, to); }

STDMETHODIMP YziArray::GetCapacity(UINT* capacity) {
  if (!capacity) return E_POINTER;
  *capacity = UINT(items_.capacity());
  return S_OK;
}

STDMETHODIMP YziArray::Reserve(UINT count) { return ReserveItems(items_, count); }

// --- visitors ---
HRESULT VisitArray(YzIArray* array, const std::function<void(IUnknown*, UINT)>& visit) {
  if (!array) return E_INVALIDARG;
  UINT count = 0;
  if (HRESULT hr = array->GetCount(&count); FAILED(hr)) return hr;
  if (count == 0) return S_FALSE;
  for (UINT i = 0; i < count; ++i) {
    UnknownPtr item;
    array->GetAt(i, item.Put());
    visit(item.Get(), i);
  }
  return S_OK;
}

HRESULT VisitArray(YzIArray* array, const std::function<void(IUnknown*)>& visit) {
  return VisitArray(array, [&](IUnknown* item, UINT) { visit(item); });
}

std::vector<std::u16string> StringsOf(YzIStringArray* array) {
  std::vector<std::u16string> texts;
  UINT count = 0;
  if (!array || FAILED(array->GetCount(&count))) return texts;
  for (UINT i = 0; i < count; ++i) {
    StringPtr text;
    if (SUCCEEDED(array->GetAt(i, text.Put()))) texts.push_back(GetStdStringFromInterface(text.Get(), u""));
  }
  return texts;
}

HRESULT VisitStringArray(YzIStringArray* array, const std::function<void(const CStringW&)>& visit) {
  if (!array) return E_INVALIDARG;
  UINT count = 0;
  if (HRESULT hr = array->GetCount(&count); FAILED(hr)) return hr;
  if (count == 0) return S_FALSE;
  for (UINT i = 0; i < count; ++i) {
    StringPtr item;
    array->GetAt(i, item.Put());
    visit(GetStringFromInterface(item.Get(), CStringW()));
  }
  return S_OK;
}

HRESULT CollectAndVisitStrings(YzIStringArray* array, const std::function<void(const CStringW&)>& visit) {
  std::vector<CStringW> texts;
  HRESULT hr = VisitStringArray(array, [&](const CStringW& text) { texts.push_back(text); });
  if (hr != S_OK) return hr;
  for (const CStringW& text : texts) visit(text);
  return S_OK;
}

HRESULT VisitNumberArray(YzINumberArray* array, const std::function<void(INT)>& visit) {
  if (!array) return E_INVALIDARG;
  UINT count = 0;
  if (HRESULT hr = array->GetCount(&count); FAILED(hr)) return hr;
  if (count == 0) return S_FALSE;
  for (UINT i = 0; i < count; ++i) {
    INT value = 0;
    if (FAILED(array->GetAt(i, &value))) value = 0;
    visit(value);
  }
  return S_OK;
}
