// COM's foundation: IUnknown, interface ids through a trait that any module can extend, the
// HRESULT codes of COM, apartments per thread, task memory, and the class table behind
// CoCreateInstance that in-process stand-in classes register with.
#pragma once

#include <cstddef>
#include <functional>
#include <type_traits>

#include "platform/base.h"

#include "platform/kernel/time.h"  // FILETIME and the LARGE_INTEGER forms the streams take

#define STDMETHODCALLTYPE
#define STDAPI extern "C" TW_PLATFORM_API HRESULT
#define STDMETHOD(name) virtual HRESULT STDMETHODCALLTYPE name
#define STDMETHOD_(type, name) virtual type STDMETHODCALLTYPE name
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE

using SCODE = LONG;
using PVOID = void*;
using DOUBLE = double;
using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

// --- HRESULT codes of COM, OLE automation and structured storage ---
#define E_NOT_SUFFICIENT_BUFFER HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER)
#define CO_E_ALREADYINITIALIZED ((HRESULT)0x800401F1L)
#define CO_S_NOTALLINTERFACES ((HRESULT)0x00080012L)
#define DISP_E_UNKNOWNINTERFACE ((HRESULT)0x80020001L)
#define DISP_E_PARAMNOTFOUND ((HRESULT)0x80020004L)
#define DISP_E_NONAMEDARGS ((HRESULT)0x80020007L)
#define DISP_E_EXCEPTION ((HRESULT)0x80020009L)
#define DISP_E_BADINDEX ((HRESULT)0x8002000BL)
#define DISP_E_ARRAYISLOCKED ((HRESULT)0x8002000DL)
#define DISP_E_PARAMNOTOPTIONAL ((HRESULT)0x8002000FL)
#define TYPE_E_TYPEMISMATCH ((HRESULT)0x80028CA0L)
#define STG_E_INVALIDFUNCTION ((HRESULT)0x80030001L)
#define STG_E_ACCESSDENIED ((HRESULT)0x80030005L)
#define STG_E_INSUFFICIENTMEMORY ((HRESULT)0x80030008L)
#define STG_E_INVALIDPOINTER ((HRESULT)0x80030009L)
#define STG_E_INVALIDPARAMETER ((HRESULT)0x80030057L)
#define STG_E_MEDIUMFULL ((HRESULT)0x80030070L)
#define STG_E_INVALIDFLAG ((HRESULT)0x800300FFL)

// --- interface ids ---
namespace tw {

template <class T>
struct InterfaceTag {};

namespace detail {
constexpr int GuidHexDigit(char c) {
  return (c >= '0' && c <= '9')   ? c - '0'
         : (c >= 'a' && c <= 'f') ? c - 'a' + 10
         : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                  : throw "not a GUID";  // a compile-time error in constant evaluation
}
constexpr unsigned long long GuidHex(const char* p, int digits) {
  unsigned long long v = 0;
  for (int i = 0; i < digits; ++i) v = (v << 4) | unsigned(GuidHexDigit(p[i]));
  return v;
}
}  // namespace detail

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (no braces) as a GUID, at compile time.
constexpr GUID GuidFromText(const char (&t)[37]) {
  if (t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-') throw "not a GUID";
  GUID g{DWORD(detail::GuidHex(t, 8)), WORD(detail::GuidHex(t + 9, 4)), WORD(detail::GuidHex(t + 14, 4)), {}};
  g.Data4[0] = BYTE(detail::GuidHex(t + 19, 2));
  g.Data4[1] = BYTE(detail::GuidHex(t + 21, 2));
  for (int i = 0; i < 6; ++i) g.Data4[2 + i] = BYTE(detail::GuidHex(t + 24 + 2 * i, 2));
  return g;
}

// The IID of an interface type. Found by argument-dependent lookup of the function that
// TW_DECLARE_INTERFACE_ID declares beside the interface, so interfaces of any module and
// namespace take part without a central list; an interface without a declaration does not
// compile (it never silently answers a base interface's id).
template <class T>
inline constexpr IID kInterfaceId = TwInterfaceIdOf(InterfaceTag<T>{});
template <class T>
constexpr const IID& InterfaceIdOf() {
  return kInterfaceId<T>;
}

}  // namespace tw

// Declares the IID of `Interface`; write it after the interface, in the interface's namespace.
#define TW_DECLARE_INTERFACE_ID(Interface, text) \
  inline constexpr IID TwInterfaceIdOf(::tw::InterfaceTag<Interface>) { return ::tw::GuidFromText(text); }

// Code ported from Windows writes __uuidof(IFoo) and IID_PPV_ARGS(&p).
#define __uuidof(Interface) (::tw::InterfaceIdOf<Interface>())
template <class T>
void** IID_PPV_ARGS_Helper(T** pp) {
  return reinterpret_cast<void**>(pp);
}
#define IID_PPV_ARGS(pp) ::tw::InterfaceIdOf<std::remove_pointer_t<std::remove_reference_t<decltype(*(pp))>>>(), \
                         IID_PPV_ARGS_Helper(pp)

// --- IUnknown ---
class IUnknown {
 public:
  STDMETHOD(QueryInterface)(REFIID riid, void** object) = 0;
  STDMETHOD_(ULONG, AddRef)() = 0;
  STDMETHOD_(ULONG, Release)() = 0;
};
using LPUNKNOWN = IUnknown*;
TW_DECLARE_INTERFACE_ID(IUnknown, "00000000-0000-0000-C000-000000000046")
inline constexpr IID IID_IUnknown = tw::GuidFromText("00000000-0000-0000-C000-000000000046");
inline constexpr IID IID_NULL = GUID_NULL;
inline constexpr CLSID CLSID_NULL = GUID_NULL;

class IClassFactory : public IUnknown {
 public:
  STDMETHOD(CreateInstance)(IUnknown* outer, REFIID riid, void** object) = 0;
  STDMETHOD(LockServer)(BOOL lock) = 0;
};
TW_DECLARE_INTERFACE_ID(IClassFactory, "00000001-0000-0000-C000-000000000046")
inline constexpr IID IID_IClassFactory = tw::GuidFromText("00000001-0000-0000-C000-000000000046");

// --- apartments ---
#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2
#define COINIT_DISABLE_OLE1DDE 0x4
#define COINIT_SPEED_OVER_MEMORY 0x8

// Each thread joins one apartment kind: the first call gives S_OK, each further call of the same
// kind S_FALSE (and needs its own CoUninitialize), a call of the other kind RPC_E_CHANGED_MODE.
TW_PLATFORM_API HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
TW_PLATFORM_API HRESULT CoInitialize(LPVOID reserved);
TW_PLATFORM_API void CoUninitialize();
// OLE needs a single-threaded apartment; it counts its own initialisations besides COM's.
TW_PLATFORM_API HRESULT OleInitialize(LPVOID reserved);
TW_PLATFORM_API void OleUninitialize();

// --- task memory ---
TW_PLATFORM_API LPVOID CoTaskMemAlloc(SIZE_T bytes);
TW_PLATFORM_API LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T bytes);
TW_PLATFORM_API void CoTaskMemFree(LPVOID block);

// --- classes ---
#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_REMOTE_SERVER 0x10
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

// Needs COM on the calling thread (or a multithreaded apartment somewhere in the process):
// CO_E_NOTINITIALIZED otherwise. A class this process did not register is looked up in the
// registry: HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32 names the module whose
// DllGetClassObject makes it. A class registered nowhere gives REGDB_E_CLASSNOTREG.
TW_PLATFORM_API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, LPVOID* object);
// The class's factory as IClassFactory (or whatever `riid` asks of it).
TW_PLATFORM_API HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID serverInfo, REFIID riid,
                                         LPVOID* object);

// A strong lock holds one reference of the object, so that it lives while a window or a table
// refers to it; unlocking gives the reference back (lastUnlockReleases changes nothing here,
// since no stub keeps connections). E_INVALIDARG for a null object.
TW_PLATFORM_API HRESULT CoLockObjectExternal(IUnknown* object, BOOL lock, BOOL lastUnlockReleases);

namespace tw {

// Makes a new object of a registered class: the aggregating outer object (null when none), the
// interface asked for and the out-pointer, as IClassFactory::CreateInstance takes them.
using ComClassFactoryFunction = std::function<HRESULT(IUnknown* outer, REFIID riid, void** object)>;

// Registers an in-process class (stand-ins and tests); a later registration of the same CLSID
// hides an earlier one until it is revoked. Answers a cookie for RevokeComClass. Any thread.
TW_PLATFORM_API DWORD RegisterComClass(REFCLSID clsid, ComClassFactoryFunction factory,
                                       DWORD context = CLSCTX_INPROC_SERVER);
TW_PLATFORM_API bool RevokeComClass(DWORD cookie);

}  // namespace tw
