// The value containers that carry typed data between the library, Core and old modules:
// YIValue (one typed value with one storage field per kind; getters never convert between
// kinds), YIValueArray, YIValueMap (kept in key order) and YICharPtrArray (a list of texts),
// with the exported wrappers that hold one interface pointer each. Reference counts are
// interlocked; the contents belong to one thread at a time.
#pragma once

#include "platform/com/automation.h"
#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YObject.h"
#include "ombrixlib/YString.h"

// Type codes of YIValue.
enum YValueType {
  YVALUE_NONE = 0,
  YVALUE_STRING = 1,
  YVALUE_BOOL = 2,
  YVALUE_BYTE = 3,
  YVALUE_WORD = 4,
  YVALUE_DWORD = 5,
  YVALUE_INT = 6,
  YVALUE_INT64 = 7,
  YVALUE_FLOAT = 8,
  YVALUE_DOUBLE = 9,
  YVALUE_UNKNOWN = 10,
  YVALUE_POINTER = 11,
};

class YIValue : public IDispatch {
 public:
  virtual int STDMETHODCALLTYPE GetValueType() = 0;
  virtual void STDMETHODCALLTYPE Clear() = 0;
  virtual void STDMETHODCALLTYPE SetString(const WCHAR* text) = 0;
  virtual void STDMETHODCALLTYPE SetBool(bool value) = 0;
  virtual void STDMETHODCALLTYPE SetByte(BYTE value) = 0;
  virtual void STDMETHODCALLTYPE SetWord(WORD value) = 0;
  virtual void STDMETHODCALLTYPE SetDWord(DWORD value) = 0;
  virtual void STDMETHODCALLTYPE SetInt(int value) = 0;
  virtual void STDMETHODCALLTYPE SetInt64(LONGLONG value) = 0;
  virtual void STDMETHODCALLTYPE SetFloat(float value) = 0;
  virtual void STDMETHODCALLTYPE SetDouble(double value) = 0;
  virtual void STDMETHODCALLTYPE SetUnknown(IUnknown* value) = 0;
  virtual void STDMETHODCALLTYPE SetPointer(void* value) = 0;
  // A YyxAlloc copy of the text field for the caller to free with YyxFree.
  virtual void STDMETHODCALLTYPE GetString(WCHAR** text) = 0;
  virtual bool STDMETHODCALLTYPE GetBool() = 0;
  virtual BYTE STDMETHODCALLTYPE GetByte() = 0;
  virtual WORD STDMETHODCALLTYPE GetWord() = 0;
  virtual DWORD STDMETHODCALLTYPE GetDWord() = 0;
  virtual int STDMETHODCALLTYPE GetInt() = 0;
  virtual LONGLONG STDMETHODCALLTYPE GetInt64() = 0;
  virtual float STDMETHODCALLTYPE GetFloat() = 0;
  virtual double STDMETHODCALLTYPE GetDouble() = 0;
  // The held interface with a new reference; null when none.
  virtual IUnknown* STDMETHODCALLTYPE GetUnknown() = 0;
  virtual void* STDMETHODCALLTYPE GetPointer() = 0;
};
TW_DECLARE_INTERFACE_ID(YIValue, "C7FB4A4A-1381-4EEC-8A25-0C6D7E91FD83")

class YIValueArray : public IDispatch {
 public:
  virtual int STDMETHODCALLTYPE GetCount() = 0;
  // The array takes its own reference; null appends a new empty value.
  virtual void STDMETHODCALLTYPE Add(YIValue* value) = 0;
  // The value with a new reference; null for an index outside the array.
  virtual YIValue* STDMETHODCALLTYPE GetAt(int index) = 0;
};
TW_DECLARE_INTERFACE_ID(YIValueArray, "CD3FA04D-C940-4D03-962D-D3E9B773DEAA")

class YIValueMap : public IDispatch {
 public:
  virtual int STDMETHODCALLTYPE GetCount() = 0;
  // Replaces the value of an existing key (exact, case-sensitive); null stores an empty value.
  virtual void STDMETHODCALLTYPE Add(const WCHAR* key, YIValue* value) = 0;
  // A new text value of the key at that position in key order, owned by the caller.
  virtual YIValue* STDMETHODCALLTYPE GetKeyAt(int index) = 0;
  virtual YIValue* STDMETHODCALLTYPE GetValueAt(int index) = 0;
  // The value of exactly that key with a new reference; null when absent.
  virtual YIValue* STDMETHODCALLTYPE FindKey(const WCHAR* key) = 0;
};
TW_DECLARE_INTERFACE_ID(YIValueMap, "480D6CDB-BBB0-4579-AA26-B84ECB24559E")

class YICharPtrArray : public IDispatch {
 public:
  virtual int STDMETHODCALLTYPE GetCount() = 0;
  virtual void STDMETHODCALLTYPE Add(const WCHAR* text) = 0;
  // A YyxAlloc copy of the text at the index for the caller to free; null outside the array.
  virtual void STDMETHODCALLTYPE GetAt(int index, WCHAR** text) = 0;
  // A new array (one reference) with copies of all texts in order.
  virtual YICharPtrArray* STDMETHODCALLTYPE Clone() = 0;
};
TW_DECLARE_INTERFACE_ID(YICharPtrArray, "40BC153A-CF9A-4D20-943F-F51C77C86A3B")

// The wrappers hold one interface pointer with one reference of their own.
class YYX_API YValue : public YObject {
 public:
  static YIValue* CreateInstance();
  // A wrapper over the object's YIValue that takes over one reference the caller owned on the
  // object; an empty new value when the object is null or has no YIValue.
  static YValue CreateFromUnknown(IUnknown* object);

  YValue();
  explicit YValue(YIValue* value);  // adopts the reference
  YValue(const YValue& other);
  ~YValue() override;
  YValue& operator=(const YValue& other);
  YValue& operator=(YIValue* value);  // adopts the reference
  operator YIValue*() const { return value_; }

  virtual YIValue* GetAddRef();
  // Clears the held value for every holder, then holds a new one.
  virtual void AlterInstance();
  virtual YString GetByYString();
  virtual int GetValueType();
  virtual void Clear();
  virtual void SetString(const WCHAR* text);
  virtual void SetBool(bool value);
  virtual void SetByte(BYTE value);
  virtual void SetWord(WORD value);
  virtual void SetDWord(DWORD value);
  virtual void SetInt(int value);
  virtual void SetInt64(LONGLONG value);
  virtual void SetFloat(float value);
  virtual void SetDouble(double value);
  virtual void SetUnknown(IUnknown* value);
  virtual void SetPointer(void* value);
  virtual void GetString(WCHAR** text);
  virtual bool GetBool();
  virtual BYTE GetByte();
  virtual WORD GetWord();
  virtual DWORD GetDWord();
  virtual int GetInt();
  virtual LONGLONG GetInt64();
  virtual float GetFloat();
  virtual double GetDouble();
  virtual IUnknown* GetUnknown();
  virtual void* GetPointer();

 private:
  YIValue* value_;
};

class YYX_API YValueArray : public YObject {
 public:
  static YIValueArray* CreateInstance();
  static YValueArray CreateFromUnknown(IUnknown* object);

  YValueArray();
  explicit YValueArray(YIValueArray* array);
  YValueArray(const YValueArray& other);
  ~YValueArray() override;
  YValueArray& operator=(const YValueArray& other);
  YValueArray& operator=(YIValueArray* array);
  operator YIValueArray*() const { return array_; }

  virtual YIValueArray* GetAddRef();
  virtual int GetCount();
  virtual void Add(YIValue* value);
  virtual YIValue* GetAt(int index);

 private:
  YIValueArray* array_;
};

class YYX_API YValueMap : public YObject {
 public:
  static YIValueMap* CreateInstance();
  static YValueMap CreateFromUnknown(IUnknown* object);

  YValueMap();
  explicit YValueMap(YIValueMap* map);
  YValueMap(const YValueMap& other);
  ~YValueMap() override;
  YValueMap& operator=(const YValueMap& other);
  YValueMap& operator=(YIValueMap* map);
  operator YIValueMap*() const { return map_; }

  virtual YIValueMap* GetAddRef();
  virtual int GetCount();
  virtual void Add(const WCHAR* key, YIValue* value);
  virtual YIValue* GetKeyAt(int index);
  virtual YIValue* GetValueAt(int index);
  virtual YIValue* FindKey(const WCHAR* key);

 private:
  YIValueMap* map_;
};

class YYX_API YCharPtrArray : public YObject {
 public:
  static YICharPtrArray* CreateInstance();
  static YCharPtrArray CreateFromUnknown(IUnknown* object);

  YCharPtrArray();
  explicit YCharPtrArray(YICharPtrArray* array);
  YCharPtrArray(const YCharPtrArray& other);
  ~YCharPtrArray() override;
  YCharPtrArray& operator=(const YCharPtrArray& other);
  YCharPtrArray& operator=(YICharPtrArray* array);
  operator YICharPtrArray*() const { return array_; }

  virtual YICharPtrArray* GetAddRef();
  // Holds a new empty array; the old one is released, not cleared.
  virtual void AlterInstance();
  virtual YString GetByYString(int index);
  virtual int GetCount();
  virtual void Add(const WCHAR* text);
  virtual void GetAt(int index, WCHAR** text);
  virtual YICharPtrArray* Clone();

 private:
  YICharPtrArray* array_;
};

// Receives the output texts of a dispatch call whose argument asked for one.
class YIDispatchOutput : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE SetText(VARIANT text) = 0;
};
TW_DECLARE_INTERFACE_ID(YIDispatchOutput, "0BE9F8B8-5F26-4349-AA8B-4F97D425962D")

// Type codes of a dispatch signature's names.
enum YDispatchArgType {
  YVTS_HANDLE = 0,
  YVTS_BOOL = 1,
  YVTS_NONE = 2,
  YVTS_CHARPP = 3,
  YVTS_MSGP = 4,
  YVTS_OTHER = 5,
};

// Parses IDispatch::Invoke arguments by a signature of space-separated type names, the first
// being the return type. Index 0 of the value and type arrays is the return type, index n the
// n-th argument in declaration order; the arrays need one more entry than the arguments.
class YYX_API YDispatchHelper {
 public:
  YDispatchHelper& operator=(const YDispatchHelper&) { return *this; }

  // 0 on success; DISP_E_BADPARAMCOUNT when the names and the call's arguments differ in
  // number, DISP_E_BADVARTYPE for a "YVTS_NONE" argument or a failed conversion, 1 at once for
  // a "YVTS_MSGP" or unknown argument name. A "YVTS_CHARPP" argument gets the address of its
  // scratch slot, where the callee leaves an output text.
  static HRESULT ParseInvokeArgs(const char* signature, DISPPARAMS* params, UINT_PTR* values, WCHAR** scratch,
                                 int* types);
  // Hands the output text of every "YVTS_CHARPP" argument to the YIDispatchOutput that the
  // call passed for it; 0.
  static HRESULT ResolveByRef(DISPPARAMS* params, UINT_PTR* values, int* types);
  static HRESULT ParseInvokeReturnVal(int type, UINT_PTR value, VARIANT* result);
};
