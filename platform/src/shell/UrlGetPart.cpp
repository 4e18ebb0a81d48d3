/*
 * Extracts one component of a URL: the text is parsed into an IUri, the requested part is fetched
 * as a BSTR, the scheme is put in front on request, and the result goes to the caller's buffer.
 * The URI and the BSTRs are released before the copy, so the last returns need no cleanup. size
 * goes in as a capacity and comes back as the length, or as the space needed with the terminator.
 */
#include <string>

#include "platform/net/protocol.h"
#include "platform/shell/urlpart.h"

HRESULT UrlGetPartW(LPCWSTR url, LPWSTR out, LPDWORD size, DWORD part, DWORD flags) {
  if (!url || !out || !size) return E_INVALIDARG;
  IUri* uri = nullptr;
  if (FAILED(CreateUri(url, 0, 0, &uri))) return E_INVALIDARG;
  BSTR text = nullptr;
  HRESULT read = S_OK;
  std::u16string scheme;
  switch (part) {
    case URL_PART_SCHEME: read = uri->GetSchemeName(&text); break;
    case URL_PART_HOSTNAME: read = uri->GetHost(&text); break;
    case URL_PART_USERNAME: read = uri->GetUserName(&text); break;
    case URL_PART_PASSWORD: read = uri->GetPassword(&text); break;
    case URL_PART_QUERY: read = uri->GetQuery(&text); break;
    case URL_PART_PORT: {
      BSTR authority = nullptr;
      uri->GetAuthority(&authority);
      const std::u16string whole = authority ? authority : u"";
      SysFreeString(authority);
      const std::size_t colon = whole.rfind(u':');
      const std::u16string port = colon == std::u16string::npos ? u"" : whole.substr(colon + 1);
      text = SysAllocStringLen(port.c_str(), UINT(port.size()));
      break;
    }
    default:
      uri->Release();
      return E_INVALIDARG;
  }
  if (part != URL_PART_SCHEME && (flags & URL_PARTFLAG_KEEPSCHEME)) {
    BSTR name = nullptr;
    uri->GetSchemeName(&name);
    scheme = std::u16string(name ? name : u"") + u":";
    SysFreeString(name);
  }
  uri->Release();
  std::u16string value = text ? text : u"";
  SysFreeString(text);
  // The value is returned without its separator: "?a=1" becomes "a=1".
  if (part == URL_PART_QUERY && !value.empty() && value.front() == u'?') value.erase(0, 1);
  // An empty part gets no scheme prefix, so it stays empty and ends in S_FALSE.
  if (!value.empty()) value = scheme + value;
  if (*size < value.size() + 1) {
    *size = DWORD(value.size() + 1);
    return E_POINTER;
  }
  std::copy(value.c_str(), value.c_str() + value.size() + 1, out);
  *size = DWORD(value.size());
  return FAILED(read) || value.empty() ? S_FALSE : S_OK;
}
