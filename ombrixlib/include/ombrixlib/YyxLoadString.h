// The UI texts of the library's modules and of the old-interface code, by section and key:
// read from the installation's master language table, translated by Core's TranslatorService
// and cached in PropertyService, so that each text is read from the file once per run. A
// missing text gives "StringTable not found". UI thread.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YString.h"

YYX_API YString YyxLoadString(const WCHAR* section, const WCHAR* key);
// The same; the flag is not used.
YYX_API YString YyxLoadStringEx(const WCHAR* section, const WCHAR* key, int flag);
// The text as a YyxAlloc copy for the caller to free with YLIB_YyxFreeString.
extern "C" YYX_API WCHAR* YLIB_YyxLoadString(const WCHAR* section, const WCHAR* key);
