// The shell link class over the platform's link files (ReadShellLink / WriteShellLink):
// CLSID_ShellLink answers IShellLinkW, IPersistFile and IPropertyStore, whose properties are
// the link's "System.AppUserModel.ID" and "System.Title". Item id lists do not exist here (E_NOTIMPL). The class is
// registered with the platform's class table from the start. An object belongs to one thread.
#pragma once

#include "platform/com/persist.h"
#include "platform/com/propsys.h"
#include "platform/kernel/file.h"

#define SLGP_SHORTPATH 0x1
#define SLGP_UNCPRIORITY 0x2
#define SLGP_RAWPATH 0x4
#define SLR_NO_UI 0x1
#define SLR_UPDATE 0x4

#ifndef TYPE_E_ELEMENTNOTFOUND
#define TYPE_E_ELEMENTNOTFOUND ((HRESULT)0x8002802BL)
#endif

#define STGM_READ 0x00000000L
#define STGM_WRITE 0x00000001L
#ifndef TYPE_E_ELEMENTNOTFOUND
#define TYPE_E_ELEMENTNOTFOUND ((HRESULT)0x8002802BL)
#endif

#define STGM_READWRITE 0x00000002L

inline constexpr CLSID CLSID_ShellLink = tw::GuidFromText("00021401-0000-0000-C000-000000000046");
// "System.AppUserModel.ID".
inline constexpr PROPERTYKEY PKEY_AppUserModel_ID{tw::GuidFromText("9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3"), 5};
// "System.Title".
inline constexpr PROPERTYKEY PKEY_Title{tw::GuidFromText("F29F85E0-4FF9-1068-AB91-08002B27B3D9"), 2};

inline bool operator==(REFPROPERTYKEY a, REFPROPERTYKEY b) { return a.fmtid == b.fmtid && a.pid == b.pid; }

struct ITEMIDLIST;  // never made here

class IShellLinkW : public IUnknown {
 public:
  // S_FALSE with an empty text when the link has no target.
  STDMETHOD(GetPath)(LPWSTR file, int size, WIN32_FIND_DATAW* findData, DWORD flags) = 0;
  STDMETHOD(GetIDList)(ITEMIDLIST** list) = 0;
  STDMETHOD(SetIDList)(const ITEMIDLIST* list) = 0;
  STDMETHOD(GetDescription)(LPWSTR name, int size) = 0;
  STDMETHOD(SetDescription)(LPCWSTR name) = 0;
  STDMETHOD(GetWorkingDirectory)(LPWSTR dir, int size) = 0;
  STDMETHOD(SetWorkingDirectory)(LPCWSTR dir) = 0;
  STDMETHOD(GetArguments)(LPWSTR args, int size) = 0;
  STDMETHOD(SetArguments)(LPCWSTR args) = 0;
  STDMETHOD(GetHotkey)(WORD* hotkey) = 0;
  STDMETHOD(SetHotkey)(WORD hotkey) = 0;
  STDMETHOD(GetShowCmd)(int* showCmd) = 0;
  STDMETHOD(SetShowCmd)(int showCmd) = 0;
  STDMETHOD(GetIconLocation)(LPWSTR iconPath, int size, int* icon) = 0;
  STDMETHOD(SetIconLocation)(LPCWSTR iconPath, int icon) = 0;
  STDMETHOD(SetRelativePath)(LPCWSTR path, DWORD reserved) = 0;
  // Targets are kept as paths, so there is nothing to track down: S_OK.
  STDMETHOD(Resolve)(HWND window, DWORD flags) = 0;
  STDMETHOD(SetPath)(LPCWSTR file) = 0;
};
TW_DECLARE_INTERFACE_ID(IShellLinkW, "000214F9-0000-0000-C000-000000000046")
inline constexpr IID IID_IShellLinkW = tw::GuidFromText("000214F9-0000-0000-C000-000000000046");

class IPersistFile : public IPersist {
 public:
  STDMETHOD(IsDirty)() = 0;
  STDMETHOD(Load)(LPCOLESTR fileName, DWORD mode) = 0;
  // A null name saves to the file last loaded or remembered.
  STDMETHOD(Save)(LPCOLESTR fileName, BOOL remember) = 0;
  STDMETHOD(SaveCompleted)(LPCOLESTR fileName) = 0;
  // The name in a CoTaskMemAlloc block; S_FALSE with none.
  STDMETHOD(GetCurFile)(LPOLESTR* fileName) = 0;
};
TW_DECLARE_INTERFACE_ID(IPersistFile, "0000010B-0000-0000-C000-000000000046")
inline constexpr IID IID_IPersistFile = tw::GuidFromText("0000010B-0000-0000-C000-000000000046");

namespace tw {

// The property system's name lookup of "propsys.dll": the keys of the properties that exist
// here; TYPE_E_ELEMENTNOTFOUND for any other name.
TW_PLATFORM_API HRESULT PropertyKeyFromName(LPCWSTR name, PROPERTYKEY* key);
// A link file's property store, as the shell opens one by the file's name (loaded from the
// file; GPS_READWRITE lets Commit write it back); E_NOINTERFACE for a file that is no link.
TW_PLATFORM_API HRESULT LinkFilePropertyStore(LPCWSTR path, GETPROPERTYSTOREFLAGS flags, REFIID iid, void** store);

}  // namespace tw
