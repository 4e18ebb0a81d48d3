// The value objects that cross every interface of the core and the plug-in modules: text,
// byte blocks, variants, dictionaries, arrays, native handles, the stateless builders and the
// text pair. Each interface is declared in slot order after IUnknown, with its IID; the
// classes behind them live in core_library (YziValues.h). Reference counts are atomic, the
// objects themselves have no locks: one thread uses an object at a time.
#pragma once

#include "platform/com/automation.h"
#include "platform/com/unknown.h"

class YzIStringArray;
class YzIArray;
class YzINumberArray;

// Immutable wide text.
class YzIString : public IUnknown {
 public:
  STDMETHOD(GetLength)(INT* length) = 0;
  // The object's own NUL-terminated text, valid while the object lives.
  STDMETHOD(GetBuffer)(LPCWSTR* buffer) = 0;
  // A new BSTR copy that the caller frees with SysFreeString.
  STDMETHOD(GetBSTR)(BSTR* text) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIString, "82296C74-51C9-456B-B5BD-37BC968395BD")

// A byte block, owned or borrowed from its creator.
class YzIMemory : public IUnknown {
 public:
  STDMETHOD(GetSize)(ULONG* size) = 0;
  STDMETHOD(GetData)(LPVOID* data) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIMemory, "B355CC2C-342D-47AC-89B6-661820DB6405")

// One immutable scalar of seven kinds; the getters never convert between kinds.
class YzIVariant : public IUnknown {
 public:
  STDMETHOD(GetBool)(bool* value, bool defaultValue) = 0;
  STDMETHOD(GetInt32)(INT* value, INT defaultValue) = 0;
  STDMETHOD(GetInt64)(LONGLONG* value, LONGLONG defaultValue) = 0;
  STDMETHOD(GetDouble)(double* value, double defaultValue) = 0;
  STDMETHOD(GetUInt32)(UINT* value) = 0;
  STDMETHOD(GetInterface)(IUnknown** value) = 0;
  STDMETHOD(GetString)(LPCWSTR* value) = 0;
  STDMETHOD(GetBSTR)(BSTR* value) = 0;
  STDMETHOD(IsBool)(bool* result) = 0;
  STDMETHOD(IsInt32)(bool* result) = 0;
  STDMETHOD(IsInt64)(bool* result) = 0;
  STDMETHOD(IsDouble)(bool* result) = 0;
  STDMETHOD(IsUInt32)(bool* result) = 0;
  STDMETHOD(IsInterface)(bool* result) = 0;
  STDMETHOD(IsString)(bool* result) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIVariant, "C64ABD50-0949-482F-8A60-BAA421DD3877")

class YzIVariantBuilder : public IUnknown {
 public:
  STDMETHOD(FromBool)(YzIVariant** out, bool value) = 0;
  STDMETHOD(FromInt32)(YzIVariant** out, INT value) = 0;
  STDMETHOD(FromInt64)(YzIVariant** out, LONGLONG value) = 0;
  STDMETHOD(FromDouble)(YzIVariant** out, double value) = 0;
  STDMETHOD(FromUInt32)(YzIVariant** out, UINT value) = 0;
  STDMETHOD(FromInterface)(YzIVariant** out, IUnknown* value) = 0;
  STDMETHOD(FromStringStrict)(YzIVariant** out, LPCWSTR value) = 0;
  STDMETHOD(FromString)(YzIVariant** out, LPCWSTR value) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIVariantBuilder, "730B681D-332A-4BAE-A4A9-436C03B71E4E")

// Text to text, keys in ordinal order of their UTF-16 code units.
class YzIStringDictionary : public IUnknown {
 public:
  STDMETHOD(GetValue)(LPCWSTR key, YzIString** value) = 0;
  STDMETHOD(SetValue)(LPCWSTR key, LPCWSTR value) = 0;
  STDMETHOD(GetCount)(INT* count) = 0;
  STDMETHOD(Remove)(LPCWSTR key) = 0;
  STDMETHOD(GetKeys)(YzIStringArray** keys) = 0;
  STDMETHOD(GetKeysAndValues)(YzIStringArray** keys, YzIStringArray** values) = 0;
  STDMETHOD(Merge)(YzIStringDictionary* other) = 0;
  STDMETHOD(UpdateExisting)(YzIStringDictionary* other) = 0;
  STDMETHOD(AddMissing)(YzIStringDictionary* other) = 0;
  STDMETHOD(Clone)(YzIStringDictionary** copy) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIStringDictionary, "3245EA4B-3D0A-46FC-B0CB-0B50A1E96E82")

// Text to interface value, keys in ordinal order. Merge, UpdateExisting and AddMissing also
// take a YzIStringDictionary (its values then arrive as text objects).
class YzIDictionary : public IUnknown {
 public:
  STDMETHOD(GetValue)(LPCWSTR key, IUnknown** value) = 0;
  STDMETHOD(SetValue)(LPCWSTR key, IUnknown* value) = 0;
  STDMETHOD(GetCount)(INT* count) = 0;
  STDMETHOD(Remove)(LPCWSTR key) = 0;
  STDMETHOD(GetKeys)(YzIStringArray** keys) = 0;
  STDMETHOD(GetKeysAndValues)(YzIStringArray** keys, YzIArray** values) = 0;
  STDMETHOD(Merge)(IUnknown* other) = 0;
  STDMETHOD(UpdateExisting)(IUnknown* other) = 0;
  STDMETHOD(AddMissing)(IUnknown* other) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIDictionary, "0EB7235E-2D43-4054-B197-3905A101B678")

// The three lists share slots 3 to 11; indexes are unsigned 32-bit and valid below the count.
class YzIArray : public IUnknown {
 public:
  STDMETHOD(GetAt)(UINT index, IUnknown** value) = 0;
  STDMETHOD(SetAt)(UINT index, IUnknown* value) = 0;
  STDMETHOD(GetCount)(UINT* count) = 0;
  STDMETHOD(SetCount)(UINT count) = 0;
  STDMETHOD(Add)(IUnknown* value) = 0;
  STDMETHOD(Insert)(UINT index, IUnknown* value) = 0;
  STDMETHOD(RemoveAt)(UINT index) = 0;
  STDMETHOD(Swap)(UINT a, UINT b) = 0;
  STDMETHOD(Move)(UINT from, UINT to) = 0;
  STDMETHOD(GetCapacity)(UINT* capacity) = 0;
  STDMETHOD(Reserve)(UINT count) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIArray, "3B6F767D-ABF9-4D42-9116-650936B83F23")

class YzIStringArray : public IUnknown {
 public:
  STDMETHOD(GetAt)(UINT index, YzIString** value) = 0;
  STDMETHOD(SetAt)(UINT index, LPCWSTR value) = 0;
  STDMETHOD(GetCount)(UINT* count) = 0;
  STDMETHOD(SetCount)(UINT count) = 0;
  STDMETHOD(Add)(LPCWSTR value) = 0;
  STDMETHOD(Insert)(UINT index, LPCWSTR value) = 0;
  STDMETHOD(RemoveAt)(UINT index) = 0;
  STDMETHOD(Swap)(UINT a, UINT b) = 0;
  STDMETHOD(Move)(UINT from, UINT to) = 0;
  STDMETHOD(IndexOf)(LPCWSTR value, UINT* index) = 0;
  // The decimal texts of every matching index, ascending.
  STDMETHOD(FindAll)(LPCWSTR value, YzIStringArray** indexes) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIStringArray, "E0CD70E8-D4F1-4B5E-B7F5-7F0DB166B662")

class YzINumberArray : public IUnknown {
 public:
  STDMETHOD(GetAt)(UINT index, INT* value) = 0;
  STDMETHOD(SetAt)(UINT index, INT value) = 0;
  STDMETHOD(GetCount)(UINT* count) = 0;
  STDMETHOD(SetCount)(UINT count) = 0;
  STDMETHOD(Add)(INT value) = 0;
  STDMETHOD(Insert)(UINT index, INT value) = 0;
  STDMETHOD(RemoveAt)(UINT index) = 0;
  STDMETHOD(Swap)(UINT a, UINT b) = 0;
  STDMETHOD(Move)(UINT from, UINT to) = 0;
  STDMETHOD(IndexOf)(INT value, UINT* index) = 0;
  STDMETHOD(FindAll)(INT value, YzINumberArray** indexes) = 0;
};
TW_DECLARE_INTERFACE_ID(YzINumberArray, "8A695C57-3CBE-4BC3-A960-A6B6DDFF287E")

// Type codes of YzIHandle.
inline constexpr DWORD kYzHandleWindow = 0x10001;
inline constexpr DWORD kYzHandleDc = 0x10002;
inline constexpr DWORD kYzHandleBitmap = 0x10003;
inline constexpr DWORD kYzHandleFont = 0x10005;
inline constexpr DWORD kYzHandleGdiplusImage = 0x20001;

// A native handle with its type code, optionally owned (destroyed with the object).
class YzIHandle : public IUnknown {
 public:
  STDMETHOD(GetValue)(HANDLE* value) = 0;
  STDMETHOD(GetType)(DWORD* type) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIHandle, "61994D38-DAB7-4474-9339-30D4024A4203")

class YzIStringBuilder : public IUnknown {
 public:
  STDMETHOD(CreateString)(YzIString** out, LPCWSTR text) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIStringBuilder, "A4E777C4-A9ED-4A1E-9F61-0AB4AD9E0D18")

class YzIHandleBuilder : public IUnknown {
 public:
  STDMETHOD(CreateHandle)(YzIHandle** out, HANDLE value, DWORD type, BOOL owned, HWND window) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIHandleBuilder, "E52208E8-5685-485D-955F-482B34901864")

class YzIMemoryBuilder : public IUnknown {
 public:
  // Refers to the caller's block without copying or owning it.
  STDMETHOD(CreateMemory)(YzIMemory** out, LPVOID data, ULONG size) = 0;
  STDMETHOD(CreateFromImage)(YzIMemory** out, YzIHandle* image, LPCWSTR mimeType) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIMemoryBuilder, "97156BBD-68EA-4EA7-ADAA-7167221A037A")
// The memory builder's second interface id, answered with the same object.
inline constexpr IID kYzIMemoryBuilderAlternateId = tw::GuidFromText("F67577D9-AF15-4C0D-963C-18409FA427C5");

// Two texts, for example the title and address of a feed item.
class YzITextPair : public IUnknown {
 public:
  STDMETHOD(GetFirst)(YzIString** text) = 0;
  STDMETHOD(GetSecond)(YzIString** text) = 0;
};
TW_DECLARE_INTERFACE_ID(YzITextPair, "2D13138D-57CB-4DA4-B4B3-B95FD388F93E")
