// MultiLanguage: the charset detection and conversion that downloaded documents go through,
// answering as the system's multi-language object does for the calls the core makes
// (DetectInputCodepage, ConvertStringToUnicodeEx), over the platform's detector and
// converters. No state; any thread.
#pragma once

#include <string>

#include "platform/base.h"

#define MLDETECTCP_NONE 0
#define MLDETECTCP_7BIT 1
#define MLDETECTCP_8BIT 2
#define MLDETECTCP_DBCS 4
#define MLDETECTCP_HTML 8

struct DetectEncodingInfo {
  UINT nLangID;
  UINT nCodePage;
  INT nDocPercent;
  INT nConfidence;
};

// The Windows code page of a charset name ("Shift_JIS", "euc-jp", "ISO-8859-1"), ignoring
// case; 0 for a name it does not know.
UINT CodePageOfCharsetName(std::string name);

class MultiLanguage {
 public:
  // Fills up to *scores candidates, the likeliest first, and sets *scores to their number.
  // With MLDETECTCP_HTML a code page that the document declares ("charset=" in its head)
  // follows the detected one. S_FALSE when the bytes give no answer, E_INVALIDARG for bad
  // arguments.
  HRESULT DetectInputCodepage(DWORD flags, DWORD preferredCodePage, const char* source, INT* sourceSize,
                              DetectEncodingInfo* info, INT* scores);
  // Converts *sourceSize bytes of the code page; with a null destination *destinationSize
  // receives the characters needed. E_FAIL for a code page this platform cannot convert or a
  // destination that is too small (nothing is written then).
  HRESULT ConvertStringToUnicodeEx(DWORD* mode, DWORD encoding, const char* source, UINT* sourceSize,
                                   WCHAR* destination, UINT* destinationSize, DWORD flags, LPCWSTR fallback);
};
