// urlmon's Internet security manager (CLSID_InternetSecurityManager): which security zone an
// address belongs to. A "file:" address is on the local machine, an address whose host has no
// dot (a name on the local network) is in the local intranet, every other address is in the
// Internet zone. Only MapUrlToZone is offered: no site is mapped to the trusted or restricted
// zones, so the other operations answer INET_E_DEFAULT_ACTION (the caller's own default) or
// E_NOTIMPL. Any thread.
//
// The zone manager (CLSID_InternetZoneManager) keeps each zone's URL-action policies in the
// registry, "Software\Microsoft\Windows\CurrentVersion\Internet Settings\Zones\<zone>" of
// HKEY_CURRENT_USER (URLZONEREG_DEFAULT, URLZONEREG_HKCU) or HKEY_LOCAL_MACHINE
// (URLZONEREG_HKLM), one DWORD per action named by its number in hexadecimal ("1A02"). The
// cookie actions are allowed until set otherwise; another action never set answers E_FAIL. The
// web area keeps a response's lasting cookies only while URLACTION_COOKIES of the address's zone
// is not URLPOLICY_DISALLOW, and its session cookies under URLACTION_COOKIES_SESSION alike.
// The action policies and the zones' attributes are offered; the rest answers E_NOTIMPL.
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

#define URLZONEREG_DEFAULT 0
#define URLZONEREG_HKLM 1
#define URLZONEREG_HKCU 2
using URLZONEREG = DWORD;

#define URLACTION_COOKIES 0x00001A02
#define URLACTION_COOKIES_SESSION 0x00001A03
#define URLPOLICY_ALLOW 0x00
#define URLPOLICY_QUERY 0x01
#define URLPOLICY_DISALLOW 0x03

#define MAX_ZONE_PATH 260
#define MAX_ZONE_DESCRIPTION 200
#define URLTEMPLATE_CUSTOM 0x00000

// A zone's names and template levels: the zone key's "DisplayName", "Description" and "Icon"
// texts and "MinLevel", "RecommendedLevel", "CurrentLevel" and "Flags" DWORDs.
struct ZONEATTRIBUTES {
  ULONG cbSize;
  WCHAR szDisplayName[MAX_ZONE_PATH];
  WCHAR szDescription[MAX_ZONE_DESCRIPTION];
  WCHAR szIconPath[MAX_ZONE_PATH];
  DWORD dwTemplateMinLevel;
  DWORD dwTemplateRecommended;
  DWORD dwTemplateCurrentLevel;
  DWORD dwFlags;
};

class IInternetZoneManager : public IUnknown {
 public:
  // E_INVALIDARG for a zone past URLZONE_UNTRUSTED or no record.
  STDMETHOD(GetZoneAttributes)(DWORD zone, ZONEATTRIBUTES* attributes) = 0;
  STDMETHOD(SetZoneAttributes)(DWORD zone, ZONEATTRIBUTES* attributes) = 0;
  STDMETHOD(GetZoneCustomPolicy)(DWORD zone, REFGUID key, BYTE** policy, DWORD* policySize, URLZONEREG where) = 0;
  STDMETHOD(SetZoneCustomPolicy)(DWORD zone, REFGUID key, BYTE* policy, DWORD policySize, URLZONEREG where) = 0;
  // The policy, a DWORD, into `policy` of `policySize` bytes (E_INVALIDARG when smaller).
  STDMETHOD(GetZoneActionPolicy)(DWORD zone, DWORD action, BYTE* policy, DWORD policySize, URLZONEREG where) = 0;
  STDMETHOD(SetZoneActionPolicy)(DWORD zone, DWORD action, BYTE* policy, DWORD policySize, URLZONEREG where) = 0;
  STDMETHOD(PromptAction)(DWORD action, HWND parent, LPCWSTR url, LPCWSTR text, DWORD flags) = 0;
  STDMETHOD(LogAction)(DWORD action, LPCWSTR url, LPCWSTR text, DWORD flags) = 0;
  STDMETHOD(CreateZoneEnumerator)(DWORD* enumerator, DWORD* count, DWORD flags) = 0;
  STDMETHOD(GetZoneAt)(DWORD enumerator, DWORD index, DWORD* zone) = 0;
  STDMETHOD(DestroyZoneEnumerator)(DWORD enumerator) = 0;
  STDMETHOD(CopyTemplatePoliciesToZone)(DWORD templateId, DWORD zone, DWORD reserved) = 0;
};
TW_DECLARE_INTERFACE_ID(IInternetZoneManager, "79EAC9EF-BAF9-11CE-8C82-00AA004BA90B")
inline constexpr CLSID CLSID_InternetZoneManager = tw::GuidFromText("7B8A2D95-0AC9-11D1-896C-00C04FB6BFC4");

// A new zone manager; the service provider and reserved value are not used.
TW_PLATFORM_API HRESULT CoInternetCreateZoneManager(IUnknown* serviceProvider, IInternetZoneManager** manager,
                                                    DWORD reserved);
