// The shell property system's types: property keys, PROPVARIANT with PropVariantClear, and the
// property-store interface. The system looks the property-system functions up by name at run
// time, in "shell32.dll" and "propsys.dll" (platform/modules/, beside this library). Any thread;
// a PROPVARIANT belongs to one thread at a time.
#pragma once

#include "platform/com/automation.h"

struct PROPERTYKEY {
  GUID fmtid;
  DWORD pid;
};
using REFPROPERTYKEY = const PROPERTYKEY&;

struct PROPVARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    CHAR cVal;
    UCHAR bVal;
    SHORT iVal;
    USHORT uiVal;
    LONG lVal;
    ULONG ulVal;
    INT intVal;
    UINT uintVal;
    LARGE_INTEGER hVal;
    ULARGE_INTEGER uhVal;
    FLOAT fltVal;
    DOUBLE dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    DATE date;
    FILETIME filetime;
    CLSID* puuid;
    BSTR bstrVal;
    LPSTR pszVal;
    LPWSTR pwszVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    struct {
      ULONG cElems;
      void* pElems;
    } vector;  // the counted forms (VT_VECTOR, VT_BLOB) share this layout
  };
};
using REFPROPVARIANT = const PROPVARIANT&;

inline void PropVariantInit(PROPVARIANT* value) {
  *value = PROPVARIANT{};
  value->vt = VT_EMPTY;
}
// Frees what the value owns (VT_LPWSTR, VT_LPSTR, VT_CLSID and VT_BLOB data through
// CoTaskMemFree, VT_BSTR, arrays, interface references) and leaves it VT_EMPTY. Counted vectors
// are not made here: STG_E_INVALIDPARAMETER, the value untouched.
TW_PLATFORM_API HRESULT PropVariantClear(PROPVARIANT* value);

enum GETPROPERTYSTOREFLAGS {
  GPS_DEFAULT = 0,
  GPS_HANDLERPROPERTIESONLY = 0x1,
  GPS_READWRITE = 0x2,
  GPS_TEMPORARY = 0x4,
  GPS_FASTPROPERTIESONLY = 0x8,
  GPS_OPENSLOWITEM = 0x10,
  GPS_DELAYCREATION = 0x20,
  GPS_BESTEFFORT = 0x40,
  GPS_NO_OPLOCK = 0x80,
  GPS_MASK_VALID = 0xFF,
};

enum PROPDESC_FORMAT_FLAGS {
  PDFF_DEFAULT = 0,
  PDFF_PREFIXNAME = 0x1,
  PDFF_FILENAME = 0x2,
  PDFF_ALWAYSKB = 0x4,
  PDFF_RESERVED_RIGHTTOLEFT = 0x8,
  PDFF_SHORTTIME = 0x10,
  PDFF_LONGTIME = 0x20,
  PDFF_HIDETIME = 0x40,
  PDFF_SHORTDATE = 0x80,
  PDFF_LONGDATE = 0x100,
  PDFF_HIDEDATE = 0x200,
  PDFF_RELATIVEDATE = 0x400,
  PDFF_USEEDITINVITATION = 0x800,
  PDFF_READONLY = 0x1000,
  PDFF_NOAUTOREADINGORDER = 0x2000,
};

class IBindCtx;

class IPropertyStore : public IUnknown {
 public:
  STDMETHOD(GetCount)(DWORD* count) = 0;
  STDMETHOD(GetAt)(DWORD index, PROPERTYKEY* key) = 0;
  STDMETHOD(GetValue)(REFPROPERTYKEY key, PROPVARIANT* value) = 0;
  STDMETHOD(SetValue)(REFPROPERTYKEY key, REFPROPVARIANT value) = 0;
  STDMETHOD(Commit)() = 0;
};
TW_DECLARE_INTERFACE_ID(IPropertyStore, "886D8EEB-8CF2-4446-8D02-CDBA1DBDCF99")
inline constexpr IID IID_IPropertyStore = tw::GuidFromText("886D8EEB-8CF2-4446-8D02-CDBA1DBDCF99");
