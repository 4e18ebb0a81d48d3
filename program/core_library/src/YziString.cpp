#include <cstring>
#include <new>

#include "core_library/HResultGuard.h"
#include "core_library/RefHolder.h"
#include "core_library/ValueObjects.h"

// --- YziString ---
YziString* YziString::FromCString(const CStringW& text) { return new (std::nothrow) YziString(text); }

YziString* YziString::FromStdString(const std::u16string& text) {
  try {
    return new (std::nothrow) YziString(CStringW(text.c_str()));
  } catch (...) {
    return nullptr;
  }
}

YziString* YziString::FromChars(LPCWSTR text) {
  try {
    return new (std::nothrow) YziString(CStringW(text));
  } catch (...) {
    return nullptr;
  }
}

STDMETHODIMP YziString::GetLength(INT* length) {
  if (!length) return E_POINTER;
  *length = text_.GetLength();
  return S_OK;
}

STDMETHODIMP YziString::GetBuffer(LPCWSTR* buffer) {
  if (!buffer) return E_POINTER;
  *buffer = text_.GetString();
  return S_OK;
}

STDMETHODIMP YziString::GetBSTR(BSTR* text) {
  if (!text) return E_POINTER;
  BSTR copy = SysAllocStringLen(text_.GetString(), UINT(text_.GetLength()));
  if (!copy) return E_OUTOFMEMORY;
  *text = copy;
  return S_OK;
}

RefHolder* MakeStringHolderFromStdString(const std::u16string& text) {
  YziString* string = YziString::FromStdString(text);
  if (!string) return nullptr;
  RefHolder* holder = RefHolder::Create(string);
  if (!holder) string->Release();
  return holder;
}

// --- YziMemory ---
ComPtr<YziMemory> YziMemory::Create(ULONG size, const void* data) {
  ComPtr<YziMemory> memory = Make();
  if (memory) memory->SetData(size, data, 0);
  return memory;
}

YziMemory* YziMemory::Wrap(ULONG size, void* data) {
  YziMemory* memory = new (std::nothrow) YziMemory();
  if (memory) {
    memory->size_ = size;
    memory->data_ = data;
  }
  return memory;
}

YziMemory::~YziMemory() { Clear(); }

STDMETHODIMP YziMemory::GetSize(ULONG* size) {
  if (!size) return E_POINTER;
  *size = size_;
  return S_OK;
}

STDMETHODIMP YziMemory::GetData(LPVOID* data) {
  if (!data) return E_POINTER;
  *data = data_;
  return S_OK;
}

HRESULT YziMemory::SetData(ULONG size, const void* data, int mode) {
  Clear();
  // A zero-length request still gets a block of its own, so the data pointer is never null.
  void* block = ::operator new(size, std::nothrow);
  if (!block) return E_OUTOFMEMORY;
  if (mode == 0) {
    if (size) std::memcpy(block, data, size);
  } else if (mode == 1) {
    auto* to = static_cast<unsigned char*>(block);
    auto* from = static_cast<const unsigned char*>(data);
    for (ULONG i = 0; i < size; ++i) to[i] = from[i];
  } else {
    ::operator delete(block);
    return S_OK;
  }
  data_ = block;
  size_ = size;
  owned_ = true;
  return S_OK;
}

HRESULT YziMemory::Clear() {
  if (owned_) {
    ::operator delete(data_);
    owned_ = false;
  }
  size_ = 0;
  data_ = nullptr;
  return S_OK;
}

// --- TextPair ---
ComPtr<TextPair> TextPair::Create() { return Make(); }

STDMETHODIMP TextPair::GetFirst(YzIString** text) {
  if (!text) return E_POINTER;
  YziString* copy = YziString::FromCString(first_);
  if (!copy) return E_OUTOFMEMORY;
  *text = copy;
  return S_OK;
}

STDMETHODIMP TextPair::GetSecond(YzIString** text) {
  if (!text) return E_POINTER;
  YziString* copy = YziString::FromCString(second_);
  if (!copy) return E_OUTOFMEMORY;
  *text = copy;
  return S_OK;
}

HRESULT TextPair::SetFirst(LPCWSTR text) {
  return GuardHResult([&] {
    first_ = text;
    return S_OK;
  });
}

HRESULT TextPair::SetSecond(LPCWSTR text) {
  return GuardHResult([&] {
    second_ = text;
    return S_OK;
  });
}
