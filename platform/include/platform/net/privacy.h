// WinINet's privacy templates: for each zone, one template for a site's own cookies and one for
// cookies of other sites, kept as values of the zone's key in the current user's registry (the
// Internet zone starts at Medium), with the preference text of a custom or advanced template.
// Any thread.
#pragma once

#include <string_view>

#include "platform/base.h"

#define PRIVACY_TYPE_FIRST_PARTY 0
#define PRIVACY_TYPE_THIRD_PARTY 1

#define PRIVACY_TEMPLATE_NO_COOKIES 0
#define PRIVACY_TEMPLATE_HIGH 1
#define PRIVACY_TEMPLATE_MEDIUM_HIGH 2
#define PRIVACY_TEMPLATE_MEDIUM 3
#define PRIVACY_TEMPLATE_MEDIUM_LOW 4
#define PRIVACY_TEMPLATE_LOW 5
#define PRIVACY_TEMPLATE_CUSTOM 100
#define PRIVACY_TEMPLATE_ADVANCED 101

// Sets the zone's template for the cookie type, with its preference text (may be null).
// ERROR_SUCCESS, or ERROR_INVALID_PARAMETER for an unknown type or template.
TW_PLATFORM_API DWORD PrivacySetZonePreferenceW(DWORD zone, DWORD type, DWORD templateId, LPCWSTR preference);
// The zone's template for the cookie type into *templateId (may be null), and its preference
// text into `buffer` of *length characters when both are given: *length then counts the text
// with its terminator, ERROR_MORE_DATA when it does not fit. ERROR_INVALID_PARAMETER for an
// unknown type.
TW_PLATFORM_API DWORD PrivacyGetZonePreferenceW(DWORD zone, DWORD type, LPDWORD templateId, LPWSTR buffer,
                                                LPDWORD length);

namespace tw::net {

// What the privacy templates let happen to the cookies of `url`, fetched for the page at
// `firstParty` (empty for the page itself): a cookie of another site than the page's (another
// registrable domain, or another host where there is none) is third-party. As Internet Explorer
// does, only the Internet zone's templates apply; other zones keep every cookie. No site here
// sends a compact privacy policy, so each template treats them all as sites without one:
// "no cookies" and "high" keep none, "medium-high" and "medium" keep first-party cookies only,
// "medium-low" keeps third-party ones for the session only (a lasting one is refused), "low" keeps
// all; custom and advanced templates keep all. `lasting`: the cookie has an expiry.
TW_PLATFORM_API bool PrivacyKeepsCookie(std::u16string_view url, std::u16string_view firstParty, bool lasting);
// Whether the cookies kept for `url` may go out with a request for it: not under "no cookies".
TW_PLATFORM_API bool PrivacySendsCookies(std::u16string_view url, std::u16string_view firstParty);

}  // namespace tw::net
