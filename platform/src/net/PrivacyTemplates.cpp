// WinINet's privacy templates, as DWORD and text values of each zone's key.
#include <algorithm>
#include <string>

#include "platform/net/privacy.h"
#include "platform/registry.h"
#include "platform/utf16.h"

namespace {

std::u16string PrivacyZoneKey(DWORD zone) {
  return u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Zones\\" +
         tw::Utf8ToUtf16(std::to_string(zone));
}

const char16_t* TemplateValueName(DWORD type) {
  return type == PRIVACY_TYPE_FIRST_PARTY ? u"PrivacyTemplateFirstParty" : u"PrivacyTemplateThirdParty";
}

const char16_t* PreferenceValueName(DWORD type) {
  return type == PRIVACY_TYPE_FIRST_PARTY ? u"PrivacyPreferenceFirstParty" : u"PrivacyPreferenceThirdParty";
}

bool IsKnownTemplate(DWORD templateId) {
  return templateId <= PRIVACY_TEMPLATE_LOW || templateId == PRIVACY_TEMPLATE_CUSTOM ||
         templateId == PRIVACY_TEMPLATE_ADVANCED;
}

}  // namespace

DWORD PrivacySetZonePreferenceW(DWORD zone, DWORD type, DWORD templateId, LPCWSTR preference) {
  if (type > PRIVACY_TYPE_THIRD_PARTY || !IsKnownTemplate(templateId)) return ERROR_INVALID_PARAMETER;
  HKEY key = nullptr;
  LSTATUS status =
      RegCreateKeyExW(HKEY_CURRENT_USER, PrivacyZoneKey(zone).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return DWORD(status);
  status = RegSetValueExW(key, TemplateValueName(type), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&templateId),
                          sizeof templateId);
  const std::u16string text = preference ? preference : u"";
  if (status == ERROR_SUCCESS)
    status = RegSetValueExW(key, PreferenceValueName(type), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            DWORD((text.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
  return DWORD(status);
}

DWORD PrivacyGetZonePreferenceW(DWORD zone, DWORD type, LPDWORD templateId, LPWSTR buffer, LPDWORD length) {
  if (type > PRIVACY_TYPE_THIRD_PARTY) return ERROR_INVALID_PARAMETER;
  DWORD stored = PRIVACY_TEMPLATE_MEDIUM;
  std::u16string text;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, PrivacyZoneKey(zone).c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    DWORD value = 0, kind = 0, size = sizeof value;
    if (RegQueryValueExW(key, TemplateValueName(type), nullptr, &kind, reinterpret_cast<BYTE*>(&value), &size) ==
            ERROR_SUCCESS &&
        kind == REG_DWORD && IsKnownTemplate(value))
      stored = value;
    WCHAR read[1024] = {};
    size = sizeof read - sizeof(WCHAR);
    if (RegQueryValueExW(key, PreferenceValueName(type), nullptr, &kind, reinterpret_cast<BYTE*>(read), &size) ==
            ERROR_SUCCESS &&
        kind == REG_SZ)
      text = read;
    RegCloseKey(key);
  }
  if (templateId) *templateId = stored;
  if (!buffer || !length) return ERROR_SUCCESS;
  const DWORD needed = DWORD(text.size() + 1);
  const DWORD capacity = *length;
  *length = needed;
  if (capacity < needed) return ERROR_MORE_DATA;
  std::copy(text.c_str(), text.c_str() + needed, buffer);
  return ERROR_SUCCESS;
}
