// WinINet's privacy templates, as DWORD and text values of each zone's key.
#include <algorithm>
#include <string>

#include "platform/com.h"
#include "platform/net/privacy.h"
#include "platform/net/protocol.h"
#include "platform/net/zones.h"
#include "platform/registry.h"
#include "platform/utf16.h"

namespace {

// Stores a privacy template and a preference text for each zone under the current user's registry
// key, and decides from the template whether a cookie is kept or sent. PrivacySetZonePreferenceW
// writes both values and PrivacyGetZonePreferenceW reads them back, with the medium template as
// fallback. PrivacyKeepsCookie and PrivacySendsCookies first map the address to a zone, let it
// through outside the Internet zone, and otherwise consult that zone's template. The values are
// read anew for each decision, so a changed setting applies at the next cookie.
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

// Relies on the templates up to LOW being numbered without gaps from zero; CUSTOM and ADVANCED lie
// apart and are tested by name. It guards both writing and reading, so an unknown number found in
// the registry is ignored.
bool IsKnownTemplate(DWORD templateId) {
  return templateId <= PRIVACY_TEMPLATE_LOW || templateId == PRIVACY_TEMPLATE_CUSTOM ||
         templateId == PRIVACY_TEMPLATE_ADVANCED;
}

}  // namespace

DWORD PrivacySetZonePreferenceW(DWORD zone, DWORD type, DWORD templateId, LPCWSTR preference) {
  // Checked before the key is created, so a refused call leaves the registry untouched.
  if (type > PRIVACY_TYPE_THIRD_PARTY || !IsKnownTemplate(templateId)) return ERROR_INVALID_PARAMETER;
  HKEY key = nullptr;
  LSTATUS status =
      RegCreateKeyExW(HKEY_CURRENT_USER, PrivacyZoneKey(zone).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return DWORD(status);
  status = RegSetValueExW(key, TemplateValueName(type), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&templateId),
                          sizeof templateId);
  const std::u16string text = preference ? preference : u"";
  // Written only once the template is stored, so the status returned is that of the first write to
  // fail.
  if (status == ERROR_SUCCESS)
    status = RegSetValueExW(key, PreferenceValueName(type), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            DWORD((text.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
  return DWORD(status);
}

DWORD PrivacyGetZonePreferenceW(DWORD zone, DWORD type, LPDWORD templateId, LPWSTR buffer, LPDWORD length) {
  if (type > PRIVACY_TYPE_THIRD_PARTY) return ERROR_INVALID_PARAMETER;
  // Stands when the key or value is missing, has another registry type or holds an unknown
  // template.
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
    // One character of the zeroed buffer is held back, so the text ends in a null even if the
    // stored value has none: at most 2046 of the 2048 bytes are filled.
    size = sizeof read - sizeof(WCHAR);
    if (RegQueryValueExW(key, PreferenceValueName(type), nullptr, &kind, reinterpret_cast<BYTE*>(read), &size) ==
            ERROR_SUCCESS &&
        kind == REG_SZ)
      text = read;
    RegCloseKey(key);
  }
  if (templateId) *templateId = stored;
  // A caller may want the template alone, as TemplateFor does; without a buffer or a length the
  // text is dropped and the call still succeeds.
  if (!buffer || !length) return ERROR_SUCCESS;
  // Counted in characters with the terminator, and reported on success too. For a text of 10
  // characters, a length of 10 gives ERROR_MORE_DATA and becomes 11; a second call with 11
  // succeeds.
  const DWORD needed = DWORD(text.size() + 1);
  const DWORD capacity = *length;
  *length = needed;
  if (capacity < needed) return ERROR_MORE_DATA;
  std::copy(text.c_str(), text.c_str() + needed, buffer);
  return ERROR_SUCCESS;
}

namespace tw::net {

namespace {

// Takes the IUri getter as a member pointer, so domain and host share one path for freeing the
// string. A failed getter gives an empty part, and lower case lets sites be compared directly.
std::u16string UriPart(IUri* uri, HRESULT (STDMETHODCALLTYPE IUri::*get)(BSTR*)) {
  BSTR text = nullptr;
  std::u16string part;
  if (uri && SUCCEEDED((uri->*get)(&text)) && text) part = text;
  SysFreeString(text);
  return WideLower(part);
}

// The site an address belongs to: its registrable domain, else its host.
std::u16string SiteOf(std::u16string_view url) {
  IUri* uri = nullptr;
  // An address that cannot be parsed stands as its own site.
  if (FAILED(CreateUri(std::u16string(url).c_str(), 0, 0, &uri)) || !uri) return std::u16string(url);
  std::u16string site = UriPart(uri, &IUri::GetDomain);
  if (site.empty()) site = UriPart(uri, &IUri::GetHost);
  uri->Release();
  return site;
}

bool InInternetZone(std::u16string_view url) {
  DWORD zone = URLZONE_INTERNET;
  IInternetSecurityManager* security = nullptr;
  if (SUCCEEDED(CoInternetCreateSecurityManager(nullptr, &security, 0)) && security) {
    // The zone is set again because a failed call may have changed it. An address that cannot be
    // mapped thus counts as Internet, where the template applies.
    if (FAILED(security->MapUrlToZone(std::u16string(url).c_str(), &zone, 0))) zone = URLZONE_INTERNET;
    security->Release();
  }
  return zone == URLZONE_INTERNET;
}

// Without a first-party address the request counts as first party. Two hosts under one registrable
// domain are the same site, so neither is third party to the other.
bool ThirdParty(std::u16string_view url, std::u16string_view firstParty) {
  return !firstParty.empty() && SiteOf(url) != SiteOf(firstParty);
}

// The Internet zone's template for the cookies of `url`.
DWORD TemplateFor(std::u16string_view url, std::u16string_view firstParty) {
  DWORD templateId = PRIVACY_TEMPLATE_MEDIUM;
  PrivacyGetZonePreferenceW(URLZONE_INTERNET, ThirdParty(url, firstParty) ? PRIVACY_TYPE_THIRD_PARTY : PRIVACY_TYPE_FIRST_PARTY,
                            &templateId, nullptr, nullptr);
  return templateId;
}

}  // namespace

bool PrivacyKeepsCookie(std::u16string_view url, std::u16string_view firstParty, bool lasting) {
  if (!InInternetZone(url)) return true;
  const bool third = ThirdParty(url, firstParty);
  // From strict to loose: HIGH refuses first-party cookies too, MEDIUM_HIGH and MEDIUM refuse
  // third-party ones, and MEDIUM_LOW refuses a third-party cookie only if it is lasting. The
  // default covers LOW, CUSTOM and ADVANCED.
  switch (TemplateFor(url, firstParty)) {
    case PRIVACY_TEMPLATE_NO_COOKIES:
    case PRIVACY_TEMPLATE_HIGH: return false;
    case PRIVACY_TEMPLATE_MEDIUM_HIGH:
    case PRIVACY_TEMPLATE_MEDIUM: return !third;
    case PRIVACY_TEMPLATE_MEDIUM_LOW: return !third || !lasting;
    default: return true;
  }
}

bool PrivacySendsCookies(std::u16string_view url, std::u16string_view firstParty) {
  // Only NO_COOKIES stops sending: under HIGH no new cookie is kept, yet those already stored
  // still go out.
  return !InInternetZone(url) || TemplateFor(url, firstParty) != PRIVACY_TEMPLATE_NO_COOKIES;
}

}  // namespace tw::net
