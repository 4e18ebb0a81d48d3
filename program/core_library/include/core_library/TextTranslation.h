// The texts of Core in the user's language, and the product texts of messages and pages:
// UI texts through TranslatorService, legacy-module texts through the default language table,
// the product placeholders, the profile's "urls.ini", the vendor's redirect address and new
// GUID texts. The services found on the first call are kept for the process (without a
// reference: they stay registered until the services are terminated); the first calls happen
// on the UI thread during start-up, later ones only read what was kept.
#pragma once

#include "platform/atl/string.h"
#include "platform/base.h"

using ATL::CStringW;

// The translation of a UI text for the current language, or the text itself; the pointer stays
// valid while TranslatorService lives. The source file and line are carried by every caller.
LPCWSTR TranslateText(LPCWSTR text, const char* file, int line);

// Tests only, when the core's services are ended between tests that share the process: the
// kept services are forgotten and looked up again at the next call. Each module that links
// this library has its own. The product keeps them to the end.
void ForgetKeptServicesForTesting();

// The default language table's text for name + "." + section + "-" + key, cleaned and translated;
// the default text when the table has no non-empty text for it.
CStringW TranslateLegacyText(LPCWSTR name, LPCWSTR section, LPCWSTR key, LPCWSTR defaultText);
// Loads "1041.ini" of the folder "rc.langs.default.lang" as the default language table.
bool LoadDefaultLanguageTable();

// A copy of the text with "{app}", "{appdisp}", "{company}" and "{version}" replaced.
CStringW ExpandAppPlaceholders(LPCWSTR text);
// The URL stored under the name in the section "StringTable" of the profile's "urls.ini";
// empty when anything on the way is missing.
CStringW GetUrlFromUrlsIni(LPCWSTR name);
// The redirect service's address for a link id and the current language.
CStringW MakeRelocateUrl(LPCWSTR id);
