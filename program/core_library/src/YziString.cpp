/*
 * Implements immutable strings, resizable memory blocks and pairs of texts as reference-counted
 * objects. A string is one allocation, the object followed directly by its characters and a
 * closing NUL, and every factory ends in the same routine that lays this out. Memory objects
 * either own a copied block or merely point at a caller's buffer, and a flag tells the two apart
 * when they are cleared. Text pairs store their own strings and hand out a fresh string object at
 * each request.
 */
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core_library/HResultGuard.h"
#include "core_library/RefHolder.h"
#include "core_library/ValueObjects.h"

// --- YziString ---
YziString* YziString::FromText(std::u16string_view text) {
  // The text's length must fit GetLength's INT, as a CStringW's does.
  if (text.size() > std::size_t(std::numeric_limits<INT>::max())) return nullptr;
  // Room for the object, the text and its NUL: for "abc" that is (3 + 1) * 2 = 8 bytes behind the
  // object.
  void* block = ::operator new(sizeof(YziString) + (text.size() + 1) * sizeof(char16_t), std::nothrow);
  if (!block) return nullptr;
  auto* string = new (block) YziString(text.size());
  auto* chars = reinterpret_cast<char16_t*>(string + 1);
  if (!text.empty()) std::memcpy(chars, text.data(), text.size() * sizeof(char16_t));
  chars[text.size()] = u'\0';
  return string;
}

// Passes the stored length on, so a NUL inside the text is kept, unlike in FromStdString.
YziString* YziString::FromCString(const CStringW& text) {
  return FromText(std::u16string_view(text.GetString(), std::size_t(text.GetLength())));
}

namespace {

// The length up to the first NUL. A parsed document is mostly strings, each scanned here before
// it is copied: a vector of units at a time.
std::size_t LengthToNul(const char16_t* text, std::size_t size) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  // Runs only while eight whole units remain, so no load reads past the end; the plain loop below
  // takes the rest. The byte mask has two bits per unit: a NUL in unit 3 sets bits 6 and 7, and 6
  // / 2 gives 3 again.
  for (; size - i >= 8; i += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(units, zero)))
      return i + std::size_t(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
  }
#endif
  while (i < size && text[i]) ++i;
  return i;
}

}  // namespace

// Text after the first NUL is dropped: five units with a NUL at index 2 give a string of length 2.
YziString* YziString::FromStdString(const std::u16string& text) {
  return FromText(std::u16string_view(text.data(), LengthToNul(text.data(), text.size())));
}

YziString* YziString::FromChars(LPCWSTR text) { return FromText(text ? std::u16string_view(text) : std::u16string_view()); }

STDMETHODIMP YziString::GetLength(INT* length) {
  if (!length) return E_POINTER;
  *length = INT(length_);
  return S_OK;
}

// The pointer leads into this object's own allocation, so the caller must keep a reference while
// reading and must not free it.
STDMETHODIMP YziString::GetBuffer(LPCWSTR* buffer) {
  if (!buffer) return E_POINTER;
  *buffer = Chars();
  return S_OK;
}

// Unlike GetBuffer this makes a copy, which the caller frees with SysFreeString.
STDMETHODIMP YziString::GetBSTR(BSTR* text) {
  if (!text) return E_POINTER;
  BSTR copy = SysAllocStringLen(Chars(), UINT(length_));
  if (!copy) return E_OUTOFMEMORY;
  *text = copy;
  return S_OK;
}

RefHolder* MakeStringHolderFromStdString(const std::u16string& text) {
  YziString* string = YziString::FromStdString(text);
  if (!string) return nullptr;
  RefHolder* holder = RefHolder::Create(string);
  // The holder takes over the string's reference, so it is released here only if no holder could
  // be made.
  if (!holder) string->Release();
  return holder;
}

// --- YziMemory ---
ComPtr<YziMemory> YziMemory::Create(ULONG size, const void* data) {
  ComPtr<YziMemory> memory = Make();
  if (memory) memory->SetData(size, data, 0);
  return memory;
}

// Sets the fields directly instead of going through SetData, so nothing is copied and Clear will
// not free the buffer.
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

// The old contents go first, so data must not point into this object's own block, and a failed
// allocation leaves the object empty. Modes 0 and 1 both copy the bytes; with any other mode the
// object stays empty and the result is S_OK.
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

// A wrapped buffer is only forgotten, an owned one is freed. Repeated calls do no harm, because
// the flag is reset with the first.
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

// The assignment can allocate, so it runs inside GuardHResult, as any exception must become an
// HRESULT here.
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
