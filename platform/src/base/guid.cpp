/*
 * Converts GUIDs to and from the braced text form. Both parsing functions share one strict parser
 * and differ only in the error they give for malformed text.
 */
#include <cstdio>

#include "platform/base.h"
#include "platform/utf16.h"

namespace {

bool ReadHex(const char16_t*& p, int digits, unsigned long long& value) {
  value = 0;
  for (int i = 0; i < digits; ++i, ++p) {
    int v = tw::HexDigitValue(*p);
    if (v < 0) return false;
    value = (value << 4) | unsigned(v);
  }
  return true;
}

// May leave out half filled on failure, so the callers pass a local and copy it only on success.
bool ParseBracedGuid(const char16_t* text, GUID& out) {
  const char16_t* p = text;
  unsigned long long v;
  if (*p++ != u'{') return false;
  if (!ReadHex(p, 8, v) || *p++ != u'-') return false;
  out.Data1 = DWORD(v);
  if (!ReadHex(p, 4, v) || *p++ != u'-') return false;
  out.Data2 = WORD(v);
  if (!ReadHex(p, 4, v) || *p++ != u'-') return false;
  out.Data3 = WORD(v);
  for (int i = 0; i < 8; ++i) {
    // Data4 is written as two bytes, a dash, then six bytes.
    if (i == 2 && *p++ != u'-') return false;
    if (!ReadHex(p, 2, v)) return false;
    out.Data4[i] = BYTE(v);
  }
  // The terminator must follow the brace at once; trailing text is refused.
  return *p++ == u'}' && *p == 0;
}

}  // namespace

int StringFromGUID2(REFGUID g, LPWSTR buffer, int capacity) {
  // 38 characters and the terminator; the copy below moves all 39.
  if (!buffer || capacity < 39) return 0;
  char narrow[40];
  std::snprintf(narrow, sizeof narrow, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  for (int i = 0; i < 39; ++i) buffer[i] = char16_t(narrow[i]);
  return 39;
}

HRESULT CLSIDFromString(LPCWSTR text, CLSID* clsid) {
  if (!text || !clsid) return E_INVALIDARG;
  GUID g{};
  if (!ParseBracedGuid(text, g)) return CO_E_CLASSSTRING;
  *clsid = g;
  return S_OK;
}

HRESULT IIDFromString(LPCWSTR text, IID* iid) {
  if (!text || !iid) return E_INVALIDARG;
  GUID g{};
  if (!ParseBracedGuid(text, g)) return E_INVALIDARG;
  *iid = g;
  return S_OK;
}
