// The zone manager: each zone's URL-action policies as DWORD values of the zone's registry key.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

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

// A text value into a field of `capacity` characters; the field stays empty without one, or when
// the value does not fit.
void ReadText(HKEY key, LPCWSTR name, WCHAR* field, DWORD capacity) {
  DWORD type = 0, size = capacity * sizeof(WCHAR);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(field), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    field[0] = 0;
  field[capacity - 1] = 0;
}

void ReadNumber(HKEY key, LPCWSTR name, DWORD* value) {
  DWORD type = 0, size = sizeof *value;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD)
    *value = 0;
}

bool WriteText(HKEY key, LPCWSTR name, const WCHAR* field, DWORD capacity) {
  DWORD length = 0;
  while (length < capacity && field[length]) ++length;
  const std::u16string text(field, length);
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        DWORD((text.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
}

bool IsCookieAction(DWORD action) { return action == URLACTION_COOKIES || action == URLACTION_COOKIES_SESSION; }

class ZoneManager final : public tw::ComObject<ZoneManager, IInternetZoneManager> {
 public:
  STDMETHODIMP GetZoneAttributes(DWORD zone, ZONEATTRIBUTES* attributes) override {
    if (!attributes || zone > URLZONE_UNTRUSTED) return E_INVALIDARG;
    const ULONG size = attributes->cbSize;
    *attributes = ZONEATTRIBUTES{};
    attributes->cbSize = size;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, ZoneKey(zone).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return S_OK;
    ReadText(key, u"DisplayName", attributes->szDisplayName, MAX_ZONE_PATH);
    ReadText(key, u"Description", attributes->szDescription, MAX_ZONE_DESCRIPTION);
    ReadText(key, u"Icon", attributes->szIconPath, MAX_ZONE_PATH);
    ReadNumber(key, u"MinLevel", &attributes->dwTemplateMinLevel);
    ReadNumber(key, u"RecommendedLevel", &attributes->dwTemplateRecommended);
    ReadNumber(key, u"CurrentLevel", &attributes->dwTemplateCurrentLevel);
    ReadNumber(key, u"Flags", &attributes->dwFlags);
    RegCloseKey(key);
    return S_OK;
  }
  STDMETHODIMP SetZoneAttributes(DWORD zone, ZONEATTRIBUTES* attributes) override {
    if (!attributes || zone > URLZONE_UNTRUSTED) return E_INVALIDARG;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, ZoneKey(zone).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      return E_FAIL;
    bool written = WriteText(key, u"DisplayName", attributes->szDisplayName, MAX_ZONE_PATH) &&
                   WriteText(key, u"Description", attributes->szDescription, MAX_ZONE_DESCRIPTION) &&
                   WriteText(key, u"Icon", attributes->szIconPath, MAX_ZONE_PATH);
    for (const auto& [name, value] : {std::pair{u"MinLevel", attributes->dwTemplateMinLevel},
                                      std::pair{u"RecommendedLevel", attributes->dwTemplateRecommended},
                                      std::pair{u"CurrentLevel", attributes->dwTemplateCurrentLevel},
                                      std::pair{u"Flags", attributes->dwFlags}})
      written = written && RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
                               ERROR_SUCCESS;
    RegCloseKey(key);
    return written ? S_OK : E_FAIL;
  }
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
