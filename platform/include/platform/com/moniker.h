// Monikers and bind contexts: a moniker names an object (here an address, the URL moniker of
// CreateURLMonikerEx) and a bind context carries what one binding operation shares (its options,
// the objects bound on the way, named parameters). An object loaded from a moniker answers
// IPersistMoniker. Binding a URL moniker itself is not done here: the object it is handed to
// fetches the address its display name gives, through its own session.
#pragma once

#include "platform/com/persist.h"
#include "platform/com/unknown.h"

struct FILETIME;
class IBindCtx;
class IMoniker;
class IEnumMoniker;
class IEnumString;
class IRunningObjectTable;
using LPBC = IBindCtx*;

#define MK_E_SYNTAX static_cast<HRESULT>(0x800401E4L)
#define MK_E_NOTBINDABLE static_cast<HRESULT>(0x800401E8L)
#define MK_E_UNAVAILABLE static_cast<HRESULT>(0x800401E3L)
#define MK_E_NOTBOUND static_cast<HRESULT>(0x800401E9L)
#define MK_S_REDUCED_TO_SELF static_cast<HRESULT>(0x000401E2L)

enum MKSYS : DWORD { MKSYS_NONE = 0, MKSYS_URLMONIKER = 6 };

struct BIND_OPTS {
  DWORD cbSize;
  DWORD grfFlags;
  DWORD grfMode;
  DWORD dwTickCountDeadline;
};

class IMoniker : public IPersistStream {
 public:
  STDMETHOD(BindToObject)(IBindCtx* context, IMoniker* left, REFIID riid, void** object) = 0;
  STDMETHOD(BindToStorage)(IBindCtx* context, IMoniker* left, REFIID riid, void** object) = 0;
  STDMETHOD(Reduce)(IBindCtx* context, DWORD howFar, IMoniker** toLeft, IMoniker** reduced) = 0;
  STDMETHOD(ComposeWith)(IMoniker* right, BOOL onlyIfNotGeneric, IMoniker** composite) = 0;
  STDMETHOD(Enum)(BOOL forward, IEnumMoniker** monikers) = 0;
  // S_OK for a moniker of the same kind naming the same thing, S_FALSE otherwise.
  STDMETHOD(IsEqual)(IMoniker* other) = 0;
  STDMETHOD(Hash)(DWORD* hash) = 0;
  STDMETHOD(IsRunning)(IBindCtx* context, IMoniker* left, IMoniker* newlyRunning) = 0;
  STDMETHOD(GetTimeOfLastChange)(IBindCtx* context, IMoniker* left, FILETIME* time) = 0;
  STDMETHOD(Inverse)(IMoniker** inverse) = 0;
  STDMETHOD(CommonPrefixWith)(IMoniker* other, IMoniker** prefix) = 0;
  STDMETHOD(RelativePathTo)(IMoniker* other, IMoniker** path) = 0;
  // The name as text, in a CoTaskMemAlloc block the caller frees with CoTaskMemFree.
  STDMETHOD(GetDisplayName)(IBindCtx* context, IMoniker* left, LPOLESTR* name) = 0;
  STDMETHOD(ParseDisplayName)(IBindCtx* context, IMoniker* left, LPOLESTR name, ULONG* eaten, IMoniker** out) = 0;
  STDMETHOD(IsSystemMoniker)(DWORD* kind) = 0;
};
TW_DECLARE_INTERFACE_ID(IMoniker, "0000000F-0000-0000-C000-000000000046")
inline constexpr IID IID_IMoniker = tw::GuidFromText("0000000F-0000-0000-C000-000000000046");

class IBindCtx : public IUnknown {
 public:
  // The context holds the object (one reference) until it is revoked or the bound objects go.
  STDMETHOD(RegisterObjectBound)(IUnknown* object) = 0;
  STDMETHOD(RevokeObjectBound)(IUnknown* object) = 0;
  STDMETHOD(ReleaseBoundObjects)() = 0;
  // The options as far as the caller's cbSize reaches; E_INVALIDARG for a size below the first
  // release's.
  STDMETHOD(SetBindOptions)(BIND_OPTS* options) = 0;
  STDMETHOD(GetBindOptions)(BIND_OPTS* options) = 0;
  STDMETHOD(GetRunningObjectTable)(IRunningObjectTable** table) = 0;
  // Objects kept under a name for the binding; a later one replaces an earlier of the same name.
  // GetObjectParam answers E_FAIL (and null) for a name nobody registered.
  STDMETHOD(RegisterObjectParam)(LPOLESTR key, IUnknown* object) = 0;
  STDMETHOD(GetObjectParam)(LPOLESTR key, IUnknown** object) = 0;
  STDMETHOD(EnumObjectParam)(IEnumString** keys) = 0;
  STDMETHOD(RevokeObjectParam)(LPOLESTR key) = 0;
};
TW_DECLARE_INTERFACE_ID(IBindCtx, "0000000E-0000-0000-C000-000000000046")
inline constexpr IID IID_IBindCtx = tw::GuidFromText("0000000E-0000-0000-C000-000000000046");

// What an object loaded from a moniker answers.
class IPersistMoniker : public IUnknown {
 public:
  STDMETHOD(GetClassID)(CLSID* clsid) = 0;
  STDMETHOD(IsDirty)() = 0;
  // Starts loading what the moniker names; the object tells its progress its own way (a
  // document through its ready state). S_OK once started.
  STDMETHOD(Load)(BOOL fullyAvailable, IMoniker* name, LPBC context, DWORD mode) = 0;
  STDMETHOD(Save)(IMoniker* name, LPBC context, BOOL remember) = 0;
  STDMETHOD(SaveCompleted)(IMoniker* name, LPBC context) = 0;
  STDMETHOD(GetCurMoniker)(IMoniker** name) = 0;
};
TW_DECLARE_INTERFACE_ID(IPersistMoniker, "79EAC9C9-BAF9-11CE-8C82-00AA004BA90B")
inline constexpr IID IID_IPersistMoniker = tw::GuidFromText("79EAC9C9-BAF9-11CE-8C82-00AA004BA90B");

// A new bind context with the default options (BIND_OPTS of its size, the rest 0). `reserved`
// must be 0 (E_INVALIDARG otherwise); E_INVALIDARG without `context`.
TW_PLATFORM_API HRESULT CreateBindCtx(DWORD reserved, LPBC* context);

#define URL_MK_LEGACY 0
#define URL_MK_UNIFORM 1
#define URL_MK_NO_CANONICALIZE 2

// The URL moniker of `url`, taken relative to the display name of `context` when one is given
// (an address of its own stays as it is). Its display name is the address; IsEqual compares
// addresses; IsSystemMoniker answers MKSYS_URLMONIKER. E_INVALIDARG without `url` or
// `moniker`, MK_E_SYNTAX for an empty address.
TW_PLATFORM_API HRESULT CreateURLMonikerEx(IMoniker* context, LPCWSTR url, IMoniker** moniker, DWORD flags);
TW_PLATFORM_API HRESULT CreateURLMoniker(IMoniker* context, LPCWSTR url, IMoniker** moniker);
