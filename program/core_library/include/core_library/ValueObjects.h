// The core's value objects behind the interfaces of YzIValueObjects.h: YziString, YziMemory,
// YziVariant, YziStringDictionary, YziDictionary, the three arrays, YziHandle, the builders and
// TextPair. Every object starts with one reference owned by its creator (the Create factories
// hand it over in a ComPtr); the counts are atomic, everything else is used by one thread at a
// time. No C++ exception leaves an interface
// operation: failures inside come back as their HRESULT (HResultGuard.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core_library/RefHolder.h"
#include "core_library/YzIValueObjects.h"
#include "platform/com/object.h"
#include "platform/com/stream.h"
#include "platform/atl/string.h"

using ATL::CStringW;

// --- text ---
// The text lives in the object's own block, behind it: a parsed document is mostly strings, and
// a second block for each was half of what making and freeing them cost.
class YziString final : public tw::ComObject<YziString, YzIString> {
 public:
  // Each gives a new object with one reference, or null when memory runs out.
  static YziString* FromCString(const CStringW& text);
  static YziString* FromStdString(const std::u16string& text);  // up to the first NUL
  static YziString* FromChars(LPCWSTR text);                     // null gives the empty text

  STDMETHODIMP GetLength(INT* length) override;
  STDMETHODIMP GetBuffer(LPCWSTR* buffer) override;
  STDMETHODIMP GetBSTR(BSTR* text) override;

  std::u16string_view Text() const { return {Chars(), length_}; }

  // The block is the one FromText allocated, object and text together.
  static void operator delete(void* block) { ::operator delete(block); }

 private:
  friend ComObject;
  using ComObject::Make;  // it would leave no room for the text
  explicit YziString(std::size_t length) : length_(length) {}
  static YziString* FromText(std::u16string_view text);
  const char16_t* Chars() const { return reinterpret_cast<const char16_t*>(this + 1); }
  const std::size_t length_;
};

RefHolder* MakeStringHolderFromStdString(const std::u16string& text);

// --- byte block ---
class YziMemory final : public tw::ComObject<YziMemory, YzIMemory> {
 public:
  // Owns a copy of the bytes; empty when the copy cannot be made.
  static ComPtr<YziMemory> Create(ULONG size, const void* data);
  // Refers to the caller's block, which must outlive the object.
  static YziMemory* Wrap(ULONG size, void* data);

  STDMETHODIMP GetSize(ULONG* size) override;
  STDMETHODIMP GetData(LPVOID* data) override;

  // Replaces the block by an owned copy (mode 0 or 1; any other mode leaves the object empty).
  HRESULT SetData(ULONG size, const void* data, int mode = 0);
  HRESULT Clear();
  bool IsOwned() const { return owned_; }

 private:
  friend ComObject;
  YziMemory() = default;
  ~YziMemory() override;
  ULONG size_ = 0;
  void* data_ = nullptr;
  bool owned_ = false;
};

// --- variant ---
// A text variant keeps its text in the object's own block, behind it, as YziString does: a
// tab's properties are mostly texts, and a second block for each was a third of storing one.
class YziVariant final : public tw::ComObject<YziVariant, YzIVariant> {
 public:
  // The alternatives in the order of their kind index (0 bool ... 6 interface).
  using Value = std::variant<bool, INT, LONGLONG, double, std::u16string, UINT, IUnknown*>;
  // Takes its own reference of an interface value. Null when memory runs out.
  static ComPtr<YziVariant> Create(const Value& value);
  // A text variant with a copy of the text, NULs included. Null when memory runs out.
  static ComPtr<YziVariant> FromText(std::u16string_view text);

  STDMETHODIMP GetBool(bool* value, bool defaultValue) override;
  STDMETHODIMP GetInt32(INT* value, INT defaultValue) override;
  STDMETHODIMP GetInt64(LONGLONG* value, LONGLONG defaultValue) override;
  STDMETHODIMP GetDouble(double* value, double defaultValue) override;
  STDMETHODIMP GetUInt32(UINT* value) override;
  STDMETHODIMP GetInterface(IUnknown** value) override;
  STDMETHODIMP GetString(LPCWSTR* value) override;
  STDMETHODIMP GetBSTR(BSTR* value) override;
  STDMETHODIMP IsBool(bool* result) override;
  STDMETHODIMP IsInt32(bool* result) override;
  STDMETHODIMP IsInt64(bool* result) override;
  STDMETHODIMP IsDouble(bool* result) override;
  STDMETHODIMP IsUInt32(bool* result) override;
  STDMETHODIMP IsInterface(bool* result) override;
  STDMETHODIMP IsString(bool* result) override;

  // The block is the one its factory allocated, object and any text together.
  static void operator delete(void* block) { ::operator delete(block); }

 private:
  friend ComObject;
  using ComObject::Make;  // it would leave no room for a text
  union Scalar {
    bool boolean;
    INT int32;
    LONGLONG int64;
    double real;
    UINT uint32;
    IUnknown* object;  // one reference, or null
  };
  YziVariant(std::size_t kind, Scalar scalar, std::size_t length) : kind_(kind), scalar_(scalar), length_(length) {}
  ~YziVariant() override;
  // A new object of the kind with room for a text of the length behind it, or null.
  static YziVariant* Allocate(std::size_t kind, Scalar scalar, std::size_t length);
  const char16_t* Chars() const { return reinterpret_cast<const char16_t*>(this + 1); }
  const std::size_t kind_;  // the index of the alternative in Value
  const Scalar scalar_;
  const std::size_t length_;  // of a text
};

class YziVariantBuilder final : public tw::ComObject<YziVariantBuilder, YzIVariantBuilder> {
 public:
  static ComPtr<YziVariantBuilder> Create();

  STDMETHODIMP FromBool(YzIVariant** out, bool value) override;
  STDMETHODIMP FromInt32(YzIVariant** out, INT value) override;
  STDMETHODIMP FromInt64(YzIVariant** out, LONGLONG value) override;
  STDMETHODIMP FromDouble(YzIVariant** out, double value) override;
  STDMETHODIMP FromUInt32(YzIVariant** out, UINT value) override;
  STDMETHODIMP FromInterface(YzIVariant** out, IUnknown* value) override;
  STDMETHODIMP FromStringStrict(YzIVariant** out, LPCWSTR value) override;
  STDMETHODIMP FromString(YzIVariant** out, LPCWSTR value) override;

 private:
  friend ComObject;
  YziVariantBuilder() = default;
};

// --- arrays ---
// Most elements an array holds (2^30 - 1): requests beyond it fail and change nothing.
inline constexpr UINT kYziArrayMaxCount = 1073741823u;

class YziStringArray final : public tw::ComObject<YziStringArray, YzIStringArray> {
 public:
  static ComPtr<YziStringArray> Create();
  static RefHolder* CreateHeld();
  // A copy of another string array's texts (an element that cannot be read becomes empty text).
  static ComPtr<YziStringArray> CreateCopy(YzIStringArray* source);

  STDMETHODIMP GetAt(UINT index, YzIString** value) override;
  STDMETHODIMP SetAt(UINT index, LPCWSTR value) override;
  STDMETHODIMP GetCount(UINT* count) override;
  STDMETHODIMP SetCount(UINT count) override;
  STDMETHODIMP Add(LPCWSTR value) override;
  STDMETHODIMP Insert(UINT index, LPCWSTR value) override;
  STDMETHODIMP RemoveAt(UINT index) override;
  STDMETHODIMP Swap(UINT a, UINT b) override;
  STDMETHODIMP Move(UINT from, UINT to) override;
  STDMETHODIMP IndexOf(LPCWSTR value, UINT* index) override;
  STDMETHODIMP FindAll(LPCWSTR value, YzIStringArray** indexes) override;

  // For the core when it fills a new array: capacity, and an append that shares the text.
  HRESULT Reserve(UINT count);
  UINT Capacity() const { return UINT(items_.capacity()); }
  HRESULT AddCString(const CStringW& value);

 private:
  friend ComObject;
  YziStringArray() = default;
  std::vector<CStringW> items_;
};

class YziNumberArray final : public tw::ComObject<YziNumberArray, YzINumberArray> {
 public:
  static ComPtr<YziNumberArray> Create();

  STDMETHODIMP GetAt(UINT index, INT* value) override;
  STDMETHODIMP SetAt(UINT index, INT value) override;
  STDMETHODIMP GetCount(UINT* count) override;
  STDMETHODIMP SetCount(UINT count) override;
  STDMETHODIMP Add(INT value) override;
  STDMETHODIMP Insert(UINT index, INT value) override;
  STDMETHODIMP RemoveAt(UINT index) override;
  STDMETHODIMP Swap(UINT a, UINT b) override;
  STDMETHODIMP Move(UINT from, UINT to) override;
  STDMETHODIMP IndexOf(INT value, UINT* index) override;
  STDMETHODIMP FindAll(INT value, YzINumberArray** indexes) override;

  HRESULT Reserve(UINT count);
  UINT Capacity() const { return UINT(items_.capacity()); }

 private:
  friend ComObject;
  YziNumberArray() = default;
  std::vector<INT> items_;
};

class YziArray final : public tw::ComObject<YziArray, YzIArray> {
 public:
  static ComPtr<YziArray> Create();

  STDMETHODIMP GetAt(UINT index, IUnknown** value) override;
  STDMETHODIMP SetAt(UINT index, IUnknown* value) override;
  STDMETHODIMP GetCount(UINT* count) override;
  STDMETHODIMP SetCount(UINT count) override;
  STDMETHODIMP Add(IUnknown* value) override;
  STDMETHODIMP Insert(UINT index, IUnknown* value) override;
  STDMETHODIMP RemoveAt(UINT index) override;
  STDMETHODIMP Swap(UINT a, UINT b) override;
  STDMETHODIMP Move(UINT from, UINT to) override;
  STDMETHODIMP GetCapacity(UINT* capacity) override;
  STDMETHODIMP Reserve(UINT count) override;

 private:
  friend ComObject;
  YziArray() = default;
  ~YziArray() override;
  std::vector<IUnknown*> items_;  // one reference of each non-null element
};

// Calls the callable for each element in order; S_FALSE for an empty array, E_INVALIDARG for
// none, a failing count as it came. An element that cannot be read is passed as null, empty
// text or 0.
HRESULT VisitArray(YzIArray* array, const std::function<void(IUnknown*)>& visit);
HRESULT VisitArray(YzIArray* array, const std::function<void(IUnknown*, UINT)>& visit);
HRESULT VisitStringArray(YzIStringArray* array, const std::function<void(const CStringW&)>& visit);
// Reads every text first, then calls the callable for each.
HRESULT CollectAndVisitStrings(YzIStringArray* array, const std::function<void(const CStringW&)>& visit);
HRESULT VisitNumberArray(YzINumberArray* array, const std::function<void(INT)>& visit);
// The array's texts in order, leaving out an element that cannot be read; empty for none.
std::vector<std::u16string> StringsOf(YzIStringArray* array);

// --- dictionaries ---
// Ordinal order of the UTF-16 code units, case-sensitive.
// Orders keys by their text up to the first NUL. A key looked up by its plain text needs no
// key object made for it: a lookup was mostly the copy of its key.
struct OrdinalLess {
  using is_transparent = void;
  bool operator()(const CStringW& a, const CStringW& b) const;
  bool operator()(const CStringW& a, LPCWSTR b) const;
  bool operator()(LPCWSTR a, const CStringW& b) const;
};

class YziStringDictionary final : public tw::ComObject<YziStringDictionary, YzIStringDictionary> {
 public:
  static ComPtr<YziStringDictionary> Create();
  static RefHolder* CreateHeld();
  // Two new string arrays with the keys and texts in key order.
  static HRESULT GetKeysAndValues(YzIStringDictionary* dictionary, YzIStringArray** keys, YzIStringArray** values);

  STDMETHODIMP GetValue(LPCWSTR key, YzIString** value) override;
  STDMETHODIMP SetValue(LPCWSTR key, LPCWSTR value) override;
  STDMETHODIMP GetCount(INT* count) override;
  STDMETHODIMP Remove(LPCWSTR key) override;
  STDMETHODIMP GetKeys(YzIStringArray** keys) override;
  STDMETHODIMP GetKeysAndValues(YzIStringArray** keys, YzIStringArray** values) override;
  STDMETHODIMP Merge(YzIStringDictionary* other) override;
  STDMETHODIMP UpdateExisting(YzIStringDictionary* other) override;
  STDMETHODIMP AddMissing(YzIStringDictionary* other) override;
  STDMETHODIMP Clone(YzIStringDictionary** copy) override;

 private:
  friend ComObject;
  enum class MergeMode { kMerge, kUpdateExisting, kAddMissing };
  YziStringDictionary() = default;
  ~YziStringDictionary() override;
  HRESULT MergeFrom(YzIStringDictionary* other, MergeMode mode);

  using Entries = std::map<CStringW, YzIString*, OrdinalLess>;  // one reference of each value
  // Entries shared by a dictionary and its clones until one of them changes: an event hands
  // every listener a clone of its parameters, which most only read.
  struct SharedEntries {
    std::atomic<int> owners{1};
    Entries map;
    ~SharedEntries();
  };
  // Gives up one share of the entries; the last one frees them.
  static void DropShare(SharedEntries* shared);
  const Entries& Read() const;
  // The entries of this dictionary alone, copied first while they are shared.
  Entries& Write();

  SharedEntries* entries_ = nullptr;  // one share; none while the dictionary is empty and unshared
};

// A new YziStringDictionary with the same texts; null for none or when the source fails.
ComPtr<YziStringDictionary> CopyStringDictionary(YzIStringDictionary* dictionary);
// The callable gets each key and text in the order the source lists them; S_FALSE when empty.
HRESULT ForEachStringDictionaryEntry(YzIStringDictionary* dictionary,
                                     const std::function<void(const CStringW&, const CStringW&)>& visit);
// Copies the entries first, then calls the callable in key order.
HRESULT CollectAndVisitStringDictionary(YzIStringDictionary* dictionary,
                                        const std::function<void(const CStringW&, const CStringW&)>& visit);

class YziDictionary final : public tw::ComObject<YziDictionary, YzIDictionary> {
 public:
  static ComPtr<YziDictionary> Create();
  static RefHolder* CreateHeld();

  STDMETHODIMP GetValue(LPCWSTR key, IUnknown** value) override;
  STDMETHODIMP SetValue(LPCWSTR key, IUnknown* value) override;
  STDMETHODIMP GetCount(INT* count) override;
  STDMETHODIMP Remove(LPCWSTR key) override;
  STDMETHODIMP GetKeys(YzIStringArray** keys) override;
  STDMETHODIMP GetKeysAndValues(YzIStringArray** keys, YzIArray** values) override;
  STDMETHODIMP Merge(IUnknown* other) override;
  STDMETHODIMP UpdateExisting(IUnknown* other) override;
  STDMETHODIMP AddMissing(IUnknown* other) override;

  // For the core when it fills a dictionary: stores the value under the key, whose text is
  // shared, and takes over the caller's reference, also when it fails. A key that sorts after
  // every present one is placed without a search. Null values are not stored.
  HRESULT AdoptValue(const CStringW& key, IUnknown* value);
  // Room for this many entries in all, for a filler that knows its count.
  void Reserve(std::size_t count) { entries_.reserve(count); }
  // The entries in key order, each value with a reference of its own: a copy, so that whoever
  // walks it may change the dictionary meanwhile.
  std::vector<std::pair<CStringW, ComPtr<IUnknown>>> SnapshotEntries() const;
  // Calls the callable with each key and value in key order as they are held, without a copy:
  // for a reader that changes no dictionary meanwhile.
  template <class Visit>
  void ReadEntries(Visit&& visit) const {
    for (const Entry& entry : entries_) visit(entry.key, entry.value);
  }
  std::size_t Count() const { return entries_.size(); }

 private:
  friend ComObject;
  enum class MergeMode { kMerge, kUpdateExisting, kAddMissing };
  // The entries are one block in key order: a dictionary holds a few keys (a tab's record, an
  // event's parameters), filled mostly in order, and a node each was most of what making,
  // reading and freeing one cost. An insertion in the middle moves the entries after it.
  struct Entry {
    CStringW key;
    const char16_t* text;  // the key's own buffer, compared without a call for it
    IUnknown* value;       // one reference, or null
  };
  using Entries = std::vector<Entry>;
  YziDictionary() = default;
  ~YziDictionary() override;
  HRESULT MergeFrom(IUnknown* other, MergeMode mode);
  void Assign(const CStringW& key, IUnknown* value);
  // The first entry whose key does not sort before the text; `found` when it is the text's.
  Entries::iterator LowerBound(LPCWSTR key, bool& found);
  Entries::iterator Insert(Entries::iterator at, const CStringW& key, IUnknown* value);
  Entries entries_;
};

// Calls the callable with each key and value in key order; S_FALSE when empty.
HRESULT VisitDictionary(YzIDictionary* dictionary, const std::function<void(const CStringW&, IUnknown*)>& visit);

// --- native handles ---
class YziHandle final : public tw::ComObject<YziHandle, YzIHandle> {
 public:
  // An owned handle is destroyed with the object according to its type (a window never is).
  static ComPtr<YziHandle> Create(HANDLE value, DWORD type, bool owned, HWND window);
  static YziHandle* CreateWindow(HWND window);
  static YziHandle* CreateDc(HDC dc, bool owned, HWND window);
  static YziHandle* CreateBitmap(HBITMAP bitmap, bool owned);
  static YziHandle* CreateFont(HFONT font, bool owned);
  static YziHandle* CreateObject(void* gdiplusImage);

  STDMETHODIMP GetValue(HANDLE* value) override;
  STDMETHODIMP GetType(DWORD* type) override;

 private:
  friend ComObject;
  YziHandle(HANDLE value, DWORD type, bool owned, HWND window)
      : value_(value), type_(type), owned_(owned), window_(window) {}
  ~YziHandle() override;
  const HANDLE value_;
  const DWORD type_;
  const bool owned_;
  const HWND window_;
};

class YziStringBuilder final : public tw::ComObject<YziStringBuilder, YzIStringBuilder> {
 public:
  static ComPtr<YziStringBuilder> Create();
  STDMETHODIMP CreateString(YzIString** out, LPCWSTR text) override;

 private:
  friend ComObject;
  YziStringBuilder() = default;
};

class YziHandleBuilder final : public tw::ComObject<YziHandleBuilder, YzIHandleBuilder> {
 public:
  static ComPtr<YziHandleBuilder> Create();
  STDMETHODIMP CreateHandle(YzIHandle** out, HANDLE value, DWORD type, BOOL owned, HWND window) override;

 private:
  friend ComObject;
  YziHandleBuilder() = default;
};

class YziMemoryBuilder final
    : public tw::ComObject<YziMemoryBuilder, tw::AlsoAnswers<YzIMemoryBuilder, kYzIMemoryBuilderAlternateId>> {
 public:
  static ComPtr<YziMemoryBuilder> Create();
  static RefHolder* CreateHeld();

  STDMETHODIMP CreateMemory(YzIMemory** out, LPVOID data, ULONG size) override;
  STDMETHODIMP CreateFromImage(YzIMemory** out, YzIHandle* image, LPCWSTR mimeType) override;
  // A new owning memory object with the whole stream, read from its start.
  static HRESULT CreateFromStream(YzIMemory** out, IStream* stream);

 private:
  friend ComObject;
  YziMemoryBuilder() = default;
};

// --- text pair ---
class TextPair final : public tw::ComObject<TextPair, YzITextPair> {
 public:
  static ComPtr<TextPair> Create();

  STDMETHODIMP GetFirst(YzIString** text) override;
  STDMETHODIMP GetSecond(YzIString** text) override;

  HRESULT SetFirst(LPCWSTR text);  // null gives the empty text
  HRESULT SetSecond(LPCWSTR text);

 private:
  friend ComObject;
  TextPair() = default;
  CStringW first_;
  CStringW second_;
};
