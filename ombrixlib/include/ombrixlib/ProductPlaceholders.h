// Product-name placeholders: texts that carry "{app}", "{appdisp}", "{company}" and
// "{version}" turned into the product's own words, read once per process from Core's
// PropertyService, and the current language's word for "{app}" from its TranslatorService.
// UI thread.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "platform/atl/string.h"

// Every "{appdisp}" becomes the locale display name, then every "{app}" the product name,
// "{company}" the company name and "{version}" the version. Without PropertyService the
// built-in product texts stand in.
YYX_API ATL::CStringW ExpandProductPlaceholders(const WCHAR* text);

// TranslatorService's raw translation of "{app}", owned by the service and valid while it
// lives; "{app}" itself without the service.
YYX_API const WCHAR* TranslateAppPlaceholder();
