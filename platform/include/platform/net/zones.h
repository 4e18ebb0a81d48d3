// urlmon's Internet security manager (CLSID_InternetSecurityManager): which security zone an
// address belongs to. A "file:" address is on the local machine, an address whose host has no
// dot (a name on the local network) is in the local intranet, every other address is in the
// Internet zone. Only MapUrlToZone is offered: no site is mapped to the trusted or restricted
// zones, so the other operations answer INET_E_DEFAULT_ACTION (the caller's own default) or
// E_NOTIMPL. Any thread.
#pragma once

#include "platform/base.h"
#include "platform/com/unknown.h"

#define URLZONE_LOCAL_MACHINE 0
#define URLZONE_INTRANET 1
#define URLZONE_TRUSTED 2
#define URLZONE_INTERNET 3
#define URLZONE_UNTRUSTED 4

#ifndef INET_E_DEFAULT_ACTION
#define INET_E_DEFAULT_ACTION static_cast<HRESULT>(0x800C0011L)
#endif

class IEnumString;

class IInternetSecurityManager : public IUnknown {
 public:
  STDMETHOD(SetSecuritySite)(IUnknown* site) = 0;
  STDMETHOD(GetSecuritySite)(IUnknown** site) = 0;
  // The zone of `url` (URLZONE_...); E_INVALIDARG for no address or one without a scheme.
  STDMETHOD(MapUrlToZone)(LPCWSTR url, DWORD* zone, DWORD flags) = 0;
  STDMETHOD(GetSecurityId)(LPCWSTR url, BYTE* securityId, DWORD* size, DWORD_PTR reserved) = 0;
  STDMETHOD(ProcessUrlAction)(LPCWSTR url, DWORD action, BYTE* policy, DWORD policySize, BYTE* context,
                              DWORD contextSize, DWORD flags, DWORD reserved) = 0;
  STDMETHOD(QueryCustomPolicy)(LPCWSTR url, REFGUID key, BYTE** policy, DWORD* policySize, BYTE* context,
                               DWORD contextSize, DWORD reserved) = 0;
  STDMETHOD(SetZoneMapping)(DWORD zone, LPCWSTR pattern, DWORD flags) = 0;
  STDMETHOD(GetZoneMappings)(DWORD zone, IEnumString** mappings, DWORD flags) = 0;
};
TW_DECLARE_INTERFACE_ID(IInternetSecurityManager, "79EAC9EE-BAF9-11CE-8C82-00AA004BA90B")
inline constexpr CLSID CLSID_InternetSecurityManager = tw::GuidFromText("7B8A2D94-0AC9-11D1-896C-00C04FB6BFC4");

// A new security manager for the caller; the service provider and reserved value are not used.
TW_PLATFORM_API HRESULT CoInternetCreateSecurityManager(IUnknown* serviceProvider, IInternetSecurityManager** manager,
                                                        DWORD reserved);
