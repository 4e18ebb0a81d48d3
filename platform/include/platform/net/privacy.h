// WinINet's privacy templates: for each zone, one template for a site's own cookies and one for
// cookies of other sites, kept as values of the zone's key in the current user's registry (the
// Internet zone starts at Medium), with the preference text of a custom or advanced template.
// Any thread.
#pragma once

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
