// The zone manager: each zone's URL-action policies as DWORD values of the zone's registry key.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/com/object.h"
#include "platform/net/zones.h"
#include "platform/registry.h"
#include "platform/utf16.h"

namespace tw::net {
namespace {

std::u16string ZoneKey(DWORD zone) {
  return u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Zones\\" +
         Utf8ToUtf16(std::to_string(zone));
}

std::u16string ActionName(DWORD action) {
  char name[16];
  std::snprintf(name, sizeof name, "%X", unsigned(action));
  return Utf8ToUtf16(name);
}

HKEY RootOf(URLZONEREG where) { return where == URLZONEREG_HKLM ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

bool IsCookieAction(DWORD action) { return action == URLACTION_COOKIES || action == URLACTION_COOKIES_SESSION; }

class ZoneManager final : public tw::ComObject<ZoneManager, IInternetZoneManager> {
 public:
  STDMETHODIMP GetZoneAttributes(DWORD, void*) override { return E_NOTIMPL; }
  STDMETHODIMP SetZoneAttributes(DWORD, void*) override { return E_NOTIMPL; }
  STDMETHODIMP GetZoneCustomPolicy(DWORD, REFGUID, BYTE**, DWORD*, URLZONEREG) override { return E_NOTIMPL; }
  STDMETHODIMP SetZoneCustomPolicy(DWORD, REFGUID, BYTE*, DWORD, URLZONEREG) override { return E_NOTIMPL; }
  STDMETHODIMP GetZoneActionPolicy(DWORD zone, DWORD action, BYTE* policy, DWORD policySize,
                                   URLZONEREG where) override {
    if (!policy || policySize < sizeof(DWORD) || zone > URLZONE_UNTRUSTED) return E_INVALIDARG;
    DWORD value = URLPOLICY_ALLOW, type = 0, size = sizeof(value);
    HKEY key = nullptr;
    bool found = false;
    if (RegOpenKeyExW(RootOf(where), ZoneKey(zone).c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
      found = RegQueryValueExW(key, ActionName(action).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value),
                               &size) == ERROR_SUCCESS &&
              type == REG_DWORD;
      RegCloseKey(key);
    }
    if (!found && !IsCookieAction(action)) return E_FAIL;
    if (!found) value = URLPOLICY_ALLOW;
    std::memcpy(policy, &value, sizeof value);
    return S_OK;
  }
  STDMETHODIMP SetZoneActionPolicy(DWORD zone, DWORD action, BYTE* policy, DWORD policySize,
                                   URLZONEREG where) override {
    if (!policy || policySize < sizeof(DWORD) || zone > URLZONE_UNTRUSTED) return E_INVALIDARG;
    HKEY key = nullptr;
    if (RegCreateKeyExW(RootOf(where), ZoneKey(zone).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      return E_FAIL;
    DWORD value = 0;
    std::memcpy(&value, policy, sizeof value);
    const LSTATUS written =
        RegSetValueExW(key, ActionName(action).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    return written == ERROR_SUCCESS ? S_OK : E_FAIL;
  }
  STDMETHODIMP PromptAction(DWORD, HWND, LPCWSTR, LPCWSTR, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP LogAction(DWORD, LPCWSTR, LPCWSTR, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP CreateZoneEnumerator(DWORD*, DWORD*, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetZoneAt(DWORD, DWORD, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP DestroyZoneEnumerator(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP CopyTemplatePoliciesToZone(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
};

const DWORD g_zoneManagerClass =
    tw::RegisterComClass(CLSID_InternetZoneManager, [](IUnknown* outer, REFIID riid, void** object) {
      if (outer) return CLASS_E_NOAGGREGATION;
      auto manager = ZoneManager::Make();
      return manager ? manager->QueryInterface(riid, object) : E_OUTOFMEMORY;
    });

}  // namespace
}  // namespace tw::net

HRESULT CoInternetCreateZoneManager(IUnknown*, IInternetZoneManager** manager, DWORD) {
  if (!manager) return E_POINTER;
  *manager = nullptr;
  auto made = tw::net::ZoneManager::Make();
  if (!made) return E_OUTOFMEMORY;
  *manager = made.Detach();
  return S_OK;
}
