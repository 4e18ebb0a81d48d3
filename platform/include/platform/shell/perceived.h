// The perceived types of file extensions: what kind of content a file of that extension holds
// ("image", "text", ...), as shlwapi's AssocGetPerceivedType reports it. Callers bind that
// function by name in "shlwapi.dll"; the platform keeps the association table. Any thread.
#pragma once

#include "platform/base.h"

enum PERCEIVED : int {
  PERCEIVED_TYPE_CUSTOM = -3,
  PERCEIVED_TYPE_UNSPECIFIED = -2,
  PERCEIVED_TYPE_FOLDER = -1,
  PERCEIVED_TYPE_UNKNOWN = 0,
  PERCEIVED_TYPE_TEXT = 1,
  PERCEIVED_TYPE_IMAGE = 2,
  PERCEIVED_TYPE_AUDIO = 3,
  PERCEIVED_TYPE_VIDEO = 4,
  PERCEIVED_TYPE_COMPRESSED = 5,
  PERCEIVED_TYPE_DOCUMENT = 6,
  PERCEIVED_TYPE_SYSTEM = 7,
  PERCEIVED_TYPE_APPLICATION = 8,
};
using PERCEIVEDFLAG = DWORD;
#define PERCEIVEDFLAG_UNDEFINED 0x0000
#define PERCEIVEDFLAG_SOFTCODED 0x0001
#define PERCEIVEDFLAG_HARDCODED 0x0002

// The function's type, for callers that bind it by name.
using AssocGetPerceivedTypeFunction = HRESULT(LPCWSTR extension, PERCEIVED* type, PERCEIVEDFLAG* flag,
                                              LPWSTR* typeText);

namespace tw {

// The type of an extension with its dot, without regard to case. Known: S_OK, the type, the
// flag PERCEIVEDFLAG_HARDCODED and, when `typeText` is given, its text ("image") in memory the
// caller frees with CoTaskMemFree. Unknown: E_FAIL, PERCEIVED_TYPE_UNSPECIFIED, no text.
// E_INVALIDARG for a null extension or type, or one without its dot.
TW_PLATFORM_API HRESULT PerceivedTypeOfExtension(LPCWSTR extension, PERCEIVED* type, PERCEIVEDFLAG* flag,
                                                 LPWSTR* typeText);

}  // namespace tw
