// A "file:" address back to the path it names, as the shell's URL functions read one.
#include <cstring>
#include <string>

#include "platform/shell.h"
#include "platform/utf16.h"

namespace {

// The percent escapes of the text decoded to bytes, read as UTF-8; false for a NUL.
bool Unescape(const std::u16string& text, std::u16string* out) {
  const std::string bytes = tw::Utf16ToUtf8(text);
  std::string decoded;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '%' && i + 2 < bytes.size() && tw::HexDigitValue(bytes[i + 1]) >= 0 &&
        tw::HexDigitValue(bytes[i + 2]) >= 0) {
      const char byte = char(tw::HexDigitValue(bytes[i + 1]) * 16 + tw::HexDigitValue(bytes[i + 2]));
      if (byte == '\0') return false;
      decoded += byte;
      i += 2;
    } else {
      decoded += bytes[i];
    }
  }
  *out = tw::Utf8ToUtf16(decoded);
  return true;
}

}  // namespace

HRESULT PathCreateFromUrlW(LPCWSTR url, LPWSTR path, LPDWORD size, DWORD) {
  if (!url || !size) return E_INVALIDARG;
  const std::u16string address(url);
  if (tw::WideCompareNoCaseN(address.c_str(), u"file:", 5) != 0) return E_INVALIDARG;
  std::u16string rest = address.substr(5);
  if (rest.rfind(u"//", 0) == 0) {
    rest.erase(0, 2);
    const std::size_t slash = rest.find(u'/');
    const std::u16string host = rest.substr(0, slash);
    if (!host.empty() && tw::WideCompareNoCase(host, u"localhost") != 0) return E_INVALIDARG;
    rest = slash == std::u16string::npos ? u"/" : rest.substr(slash);
  }
  // A query or fragment is no part of a file's name.
  if (const std::size_t end = rest.find_first_of(u"?#"); end != std::u16string::npos) rest.resize(end);
  if (rest.empty() || rest.front() != u'/') return E_INVALIDARG;
  std::u16string result;
  if (!Unescape(rest, &result)) return E_INVALIDARG;
  if (!path || *size < result.size() + 1) {
    *size = DWORD(result.size() + 1);
    return E_POINTER;
  }
  std::memcpy(path, result.c_str(), (result.size() + 1) * sizeof(WCHAR));
  *size = DWORD(result.size());
  return S_OK;
}
