// OLE automation: BSTR, VARIANT with its conversions, SAFEARRAY, IDispatch, and a base of our
// own for dispatch objects that answer a table of names (the objects page scripts call).
// The functions may be called from any thread; a VARIANT or array belongs to one thread at a time.
#pragma once

#include <string>
#include <string_view>

#include "platform/codepage.h"  // the LOCALE_* values the conversions take
#include "platform/com/object.h"
#include "platform/com/unknown.h"

// --- BSTR: UTF-16 text with its byte count in the four bytes before it and a terminator ---
using BSTR = OLECHAR*;
using LPBSTR = BSTR*;

TW_PLATFORM_API BSTR SysAllocString(LPCOLESTR text);  // null for null text
// `count` characters copied from `text`, or zeroed when `text` is null.
TW_PLATFORM_API BSTR SysAllocStringLen(const OLECHAR* text, UINT count);
// `bytes` bytes (an odd count is allowed) copied from `bytes`, or zeroed when it is null.
TW_PLATFORM_API BSTR SysAllocStringByteLen(LPCSTR data, UINT bytes);
TW_PLATFORM_API INT SysReAllocString(BSTR* target, LPCOLESTR text);
TW_PLATFORM_API INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT count);
TW_PLATFORM_API void SysFreeString(BSTR text);  // null is allowed
TW_PLATFORM_API UINT SysStringLen(BSTR text);     // 0 for null
TW_PLATFORM_API UINT SysStringByteLen(BSTR text);  // 0 for null

// The order of two BSTRs as CompareStringW gives it in the locale with its NORM_* flags: a null
// BSTR is the empty text, and each text counts to its length, NULs inside included. Answers
// VARCMP_LT, VARCMP_EQ or VARCMP_GT, or E_INVALIDARG for a locale or flags CompareStringW refuses.
#define VARCMP_LT 0
#define VARCMP_EQ 1
#define VARCMP_GT 2
#define VARCMP_NULL 3
TW_PLATFORM_API HRESULT VarBstrCmp(BSTR left, BSTR right, LCID locale, ULONG flags);

// --- VARIANT ---
using VARTYPE = USHORT;
using VARIANT_BOOL = SHORT;
using DATE = double;
#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_DECIMAL = 14,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_VOID = 24,
  VT_HRESULT = 25,
  VT_PTR = 26,
  VT_SAFEARRAY = 27,
  VT_CARRAY = 28,
  VT_USERDEFINED = 29,
  VT_LPSTR = 30,
  VT_LPWSTR = 31,
  VT_RECORD = 36,
  VT_INT_PTR = 37,
  VT_UINT_PTR = 38,
  VT_FILETIME = 64,
  VT_BLOB = 65,
  VT_CLSID = 72,
  VT_VECTOR = 0x1000,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_RESERVED = 0x8000,
  VT_ILLEGAL = 0xffff,
  VT_ILLEGALMASKED = 0x0fff,
  VT_TYPEMASK = 0x0fff,
};

union CY {
  struct {
    ULONG Lo;
    LONG Hi;
  };
  LONGLONG int64;
};

struct DECIMAL {
  USHORT wReserved;
  BYTE scale;
  BYTE sign;
  ULONG Hi32;
  ULONGLONG Lo64;
};

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};
using LPSAFEARRAYBOUND = SAFEARRAYBOUND*;

// Bounds are kept with the last dimension first (rgsabound[0]), as the system keeps them.
struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  PVOID pvData;
  SAFEARRAYBOUND rgsabound[1];
};
using LPSAFEARRAY = SAFEARRAY*;

#define FADF_AUTO 0x0001
#define FADF_STATIC 0x0002
#define FADF_EMBEDDED 0x0004
#define FADF_FIXEDSIZE 0x0010
#define FADF_RECORD 0x0020
#define FADF_HAVEIID 0x0040
#define FADF_HAVEVARTYPE 0x0080
#define FADF_BSTR 0x0100
#define FADF_UNKNOWN 0x0200
#define FADF_DISPATCH 0x0400
#define FADF_VARIANT 0x0800

class IDispatch;
struct VARIANT;

// The layout of the system's VARIANT: the type, three reserved words, then the value (16 bytes
// before the value's end on 32-bit builds, 24 on 64-bit ones). DECIMAL overlays the whole.
struct VARIANT {
  union {
    struct {
      VARTYPE vt;
      WORD wReserved1;
      WORD wReserved2;
      WORD wReserved3;
      union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        CY cyVal;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        LONGLONG* pllVal;
        FLOAT* pfltVal;
        DOUBLE* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        CY* pcyVal;
        DATE* pdate;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        PVOID byref;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        DECIMAL* pdecVal;
        CHAR* pcVal;
        USHORT* puiVal;
        ULONG* pulVal;
        ULONGLONG* pullVal;
        INT* pintVal;
        UINT* puintVal;
        struct {
          PVOID pvRecord;
          IUnknown* pRecInfo;
        };
      };
    };
    DECIMAL decVal;
  };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;
using LPVARIANTARG = VARIANT*;

static_assert(sizeof(VARIANT) == 24, "VARIANT keeps the system's 64-bit size");

#define V_VT(v) ((v)->vt)
#define V_ISBYREF(v) (V_VT(v) & VT_BYREF)
#define V_ISARRAY(v) (V_VT(v) & VT_ARRAY)
#define V_I1(v) ((v)->cVal)
#define V_UI1(v) ((v)->bVal)
#define V_I2(v) ((v)->iVal)
#define V_UI2(v) ((v)->uiVal)
#define V_I4(v) ((v)->lVal)
#define V_UI4(v) ((v)->ulVal)
#define V_I8(v) ((v)->llVal)
#define V_UI8(v) ((v)->ullVal)
#define V_INT(v) ((v)->intVal)
#define V_UINT(v) ((v)->uintVal)
#define V_R4(v) ((v)->fltVal)
#define V_R8(v) ((v)->dblVal)
#define V_CY(v) ((v)->cyVal)
#define V_DATE(v) ((v)->date)
#define V_BSTR(v) ((v)->bstrVal)
#define V_DISPATCH(v) ((v)->pdispVal)
#define V_UNKNOWN(v) ((v)->punkVal)
#define V_ERROR(v) ((v)->scode)
#define V_BOOL(v) ((v)->boolVal)
#define V_ARRAY(v) ((v)->parray)
#define V_BYREF(v) ((v)->byref)
#define V_VARIANTREF(v) ((v)->pvarVal)

// VariantChangeType flags.
#define VARIANT_NOVALUEPROP 0x01
#define VARIANT_ALPHABOOL 0x02
#define VARIANT_NOUSEROVERRIDE 0x04
#define VARIANT_CALENDAR_HIJRI 0x08
#define VARIANT_LOCALBOOL 0x10

TW_PLATFORM_API void VariantInit(VARIANTARG* variant);
// Frees what the variant owns (BSTR, array, interface reference) and leaves it VT_EMPTY.
TW_PLATFORM_API HRESULT VariantClear(VARIANTARG* variant);
// Clears `target`, then gives it its own copy: a new BSTR, another reference, a copied array.
TW_PLATFORM_API HRESULT VariantCopy(VARIANTARG* target, const VARIANTARG* source);
// The same, with a by-reference source copied as the value it refers to.
TW_PLATFORM_API HRESULT VariantCopyInd(VARIANT* target, const VARIANTARG* source);
// Converts between the scalar types, text and interfaces. Numbers become text in the locale's
// form (the platform's locales all write a decimal point); VT_BOOL becomes "-1" or "0", or
// "True" or "False" with VARIANT_ALPHABOOL. Text that is no number of the target type gives
// DISP_E_TYPEMISMATCH, a value outside its range DISP_E_OVERFLOW. `target` may be `source`.
TW_PLATFORM_API HRESULT VariantChangeType(VARIANTARG* target, const VARIANTARG* source, USHORT flags, VARTYPE vt);
TW_PLATFORM_API HRESULT VariantChangeTypeEx(VARIANTARG* target, const VARIANTARG* source, LCID locale, USHORT flags,
                                            VARTYPE vt);

// An automation date: days since 30 December 1899, the fraction the time of day (for days before
// it the fraction still counts forward from midnight). Milliseconds are not kept, as OLE keeps
// none. FALSE for a date outside the years 100 to 9999 or a field out of its range.
TW_PLATFORM_API INT SystemTimeToVariantTime(const SYSTEMTIME* systemTime, DOUBLE* variantTime);
// The inverse, to the nearest second (the day of the week filled in, milliseconds 0). FALSE for
// a date outside the years 100 to 9999 and for a value that is no number.
TW_PLATFORM_API INT VariantTimeToSystemTime(DOUBLE variantTime, LPSYSTEMTIME systemTime);
// A date written as text: year, month and day separated by "/" or "-" (the year first, as the
// Japanese locale writes it, whatever `locale`), optionally followed by a time "H:M" or "H:M:S".
// DISP_E_TYPEMISMATCH for text that is no such date, or a date or time out of its range.
// `flags` are accepted and change nothing.
TW_PLATFORM_API HRESULT VarDateFromStr(LPCOLESTR text, LCID locale, ULONG flags, DATE* date);
// The date as text in the form VarDateFromStr reads, "2027/01/05 9:03:07" (the year first, as
// the Japanese locale writes it, whatever `locale`): the date alone when the time is midnight,
// the time alone for a date on 30 December 1899. E_INVALIDARG for a null out-pointer,
// DISP_E_OVERFLOW for a date outside the years 100 to 9999. `flags` change nothing.
TW_PLATFORM_API HRESULT VarBstrFromDate(DATE date, LCID locale, ULONG flags, BSTR* text);

// --- SAFEARRAY ---
TW_PLATFORM_API SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds);
TW_PLATFORM_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements);
TW_PLATFORM_API HRESULT SafeArrayDestroy(SAFEARRAY* array);
TW_PLATFORM_API HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** target);
TW_PLATFORM_API UINT SafeArrayGetDim(SAFEARRAY* array);
TW_PLATFORM_API UINT SafeArrayGetElemsize(SAFEARRAY* array);
TW_PLATFORM_API HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
TW_PLATFORM_API HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
TW_PLATFORM_API HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
TW_PLATFORM_API HRESULT SafeArrayLock(SAFEARRAY* array);
TW_PLATFORM_API HRESULT SafeArrayUnlock(SAFEARRAY* array);
TW_PLATFORM_API HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
TW_PLATFORM_API HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
// `indexes` hold one index per dimension, the first dimension first. The element is copied as
// VariantCopy would copy it: a BSTR is duplicated, an interface gets a reference.
TW_PLATFORM_API HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indexes, void* element);
TW_PLATFORM_API HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indexes, void* element);

// --- IDispatch ---
using DISPID = LONG;
using MEMBERID = DISPID;

#define DISPID_UNKNOWN (-1)
#define DISPID_VALUE 0
#define DISPID_PROPERTYPUT (-3)
#define DISPID_NEWENUM (-4)
#define DISPID_EVALUATE (-5)
#define DISPID_CONSTRUCTOR (-6)
#define DISPID_DESTRUCTOR (-7)
#define DISPID_COLLECT (-8)
#define DISPID_READYSTATE (-525)
#define DISPID_ONREADYSTATECHANGE (-609)
#define DISPID_AMBIENT_DLCONTROL (-5512)
#define DISPID_AMBIENT_USERAGENT (-5513)

#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8

// Arguments are held last first: rgvarg[0] is the last argument the caller wrote.
struct DISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  PVOID pvReserved;
  HRESULT(STDMETHODCALLTYPE* pfnDeferredFillIn)(EXCEPINFO*);
  SCODE scode;
};

// Type information is not offered by the platform's objects; the interface is declared so that
// IDispatch keeps its slots.
class ITypeInfo : public IUnknown {};
TW_DECLARE_INTERFACE_ID(ITypeInfo, "00020401-0000-0000-C000-000000000046")

class IDispatch : public IUnknown {
 public:
  STDMETHOD(GetTypeInfoCount)(UINT* count) = 0;
  STDMETHOD(GetTypeInfo)(UINT index, LCID locale, ITypeInfo** info) = 0;
  STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) = 0;
  STDMETHOD(Invoke)(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* exception, UINT* argumentError) = 0;
};
using LPDISPATCH = IDispatch*;
TW_DECLARE_INTERFACE_ID(IDispatch, "00020400-0000-0000-C000-000000000046")
inline constexpr IID IID_IDispatch = tw::GuidFromText("00020400-0000-0000-C000-000000000046");

class IEnumVARIANT : public IUnknown {
 public:
  STDMETHOD(Next)(ULONG count, VARIANT* items, ULONG* fetched) = 0;
  STDMETHOD(Skip)(ULONG count) = 0;
  STDMETHOD(Reset)() = 0;
  STDMETHOD(Clone)(IEnumVARIANT** copy) = 0;
};
TW_DECLARE_INTERFACE_ID(IEnumVARIANT, "00020404-0000-0000-C000-000000000046")
inline constexpr IID IID_IEnumVARIANT = tw::GuidFromText("00020404-0000-0000-C000-000000000046");

namespace tw {

// One call of a dispatch object: reads the caller's arguments in the order the caller wrote them
// and writes the result under the rules page scripts rely on.
class TW_PLATFORM_API DispatchCall {
 public:
  DispatchCall(WORD flags, DISPPARAMS* params, VARIANT* result) : flags_(flags), params_(params), result_(result) {}

  WORD flags() const { return flags_; }
  UINT ArgumentCount() const;
  // Argument `index` (0 is the first the caller wrote), by-reference values followed; null when
  // the caller gave fewer.
  const VARIANT* Argument(UINT index) const;
  // A VT_BSTR argument, without conversion: DISP_E_BADPARAMCOUNT when missing,
  // DISP_E_TYPEMISMATCH for another type. A null BSTR reads as empty text.
  HRESULT TextArgument(UINT index, std::u16string* text) const;
  // A VT_DISPATCH argument (borrowed; may be null), with the same errors.
  HRESULT DispatchArgument(UINT index, IDispatch** object) const;

  // A result is allowed for a method call or a property get (else DISP_E_TYPEMISMATCH), and a
  // property get takes no arguments (else DISP_E_BADPARAMCOUNT); without a result VARIANT
  // nothing is written and the call succeeds.
  HRESULT ReturnText(std::u16string_view text);
  HRESULT ReturnBool(bool value);
  HRESULT ReturnInt(LONG value);
  HRESULT ReturnDouble(double value);
  HRESULT ReturnDispatch(IDispatch* object);  // the result gets its own reference

 private:
  HRESULT PrepareResult();

  WORD flags_;
  DISPPARAMS* params_;
  VARIANT* result_;
};

struct DispatchMember {
  const char16_t* name;
  DISPID id;
};

// The IUnknown and IDispatch part of an object that scripts call by name. Names are matched
// ignoring case, the first row of a name winning; the class below the base runs the members.
// Lives on the thread that made it; the reference count is atomic.
class TW_PLATFORM_API DispatchObject : public ComObject<DispatchObject, IDispatch> {
 public:
  STDMETHOD(GetTypeInfoCount)(UINT* count) override;              // 0
  STDMETHOD(GetTypeInfo)(UINT index, LCID locale, ITypeInfo** info) override;  // E_NOTIMPL
  // Every name gets its member's DISPID or DISPID_UNKNOWN; S_OK when at least one matched,
  // DISP_E_UNKNOWNNAME otherwise (also for no names).
  STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  // DISP_E_MEMBERNOTFOUND for a DISPID that is not in the table; otherwise the member's answer.
  STDMETHOD(Invoke)(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* exception, UINT* argumentError) override;

 protected:
  DispatchObject(const DispatchMember* members, std::size_t count) : members_(members), memberCount_(count) {}
  ~DispatchObject() override;
  virtual HRESULT InvokeMember(DISPID id, DispatchCall& call) = 0;

 private:
  const DispatchMember* members_;
  std::size_t memberCount_;
};

}  // namespace tw
