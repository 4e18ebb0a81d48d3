// CreateUri: an absolute address split once into its parts, answered by IUri.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/com/object.h"
#include "platform/net/protocol.h"
#include "platform/utf16.h"

namespace {

struct UriParts {
  std::u16string raw, scheme, userInfo, host, path, query, fragment;
  DWORD port = 0;
  bool hasAuthority = false;
};

DWORD DefaultPort(const std::u16string& scheme) {
  if (scheme == u"http") return 80;
  if (scheme == u"https") return 443;
  if (scheme == u"ftp") return 21;
  return 0;
}

bool ParseUri(const std::u16string& text, UriParts& parts) {
  parts.raw = text;
  const std::size_t colon = text.find(u':');
  if (colon == 0 || colon == std::u16string::npos) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const char16_t c = text[i];
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (!letter && (i == 0 || !((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'))) return false;
  }
  parts.scheme = tw::WideLower(text.substr(0, colon));
  std::u16string rest = text.substr(colon + 1);
  const std::size_t hash = rest.find(u'#');
  if (hash != std::u16string::npos) {
    parts.fragment = rest.substr(hash);
    rest.resize(hash);
  }
  const std::size_t question = rest.find(u'?');
  if (question != std::u16string::npos) {
    parts.query = rest.substr(question);
    rest.resize(question);
  }
  parts.port = DefaultPort(parts.scheme);
  if (rest.compare(0, 2, u"//") != 0) {
    parts.path = rest;
    return true;
  }
  parts.hasAuthority = true;
  const std::size_t slash = rest.find(u'/', 2);
  std::u16string authority = rest.substr(2, slash == std::u16string::npos ? std::u16string::npos : slash - 2);
  parts.path = slash == std::u16string::npos ? u"/" : rest.substr(slash);
  const std::size_t at = authority.rfind(u'@');
  if (at != std::u16string::npos) {
    parts.userInfo = authority.substr(0, at);
    authority.erase(0, at + 1);
  }
  const std::size_t portColon = authority.rfind(u':');
  if (portColon != std::u16string::npos && authority.find(u']', portColon) == std::u16string::npos) {
    const std::u16string digits = authority.substr(portColon + 1);
    if (digits.empty() || digits.size() > 5 ||
        !std::all_of(digits.begin(), digits.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
      return false;
    parts.port = DWORD(std::stoul(tw::Utf16ToUtf8(digits)));
    if (parts.port > 65535) return false;
    authority.resize(portColon);
  }
  parts.host = tw::WideLower(authority);
  return !parts.host.empty() || parts.scheme == u"file";
}

// The registrable part of a host name: its last two labels, or three under a country's generic
// second level ("example.co.jp"); none for a single label or an address.
std::u16string DomainOf(const std::u16string& host) {
  if (host.empty() || host.front() == u'[' ||
      std::all_of(host.begin(), host.end(), [](char16_t c) { return (c >= u'0' && c <= u'9') || c == u'.'; }))
    return {};
  std::vector<std::u16string> labels;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = host.find(u'.', start);
    labels.push_back(host.substr(start, dot == std::u16string::npos ? std::u16string::npos : dot - start));
    if (dot == std::u16string::npos) break;
    start = dot + 1;
  }
  if (labels.size() < 2) return {};
  static const char16_t* const kSecondLevels[] = {u"co", u"or", u"ne", u"ac", u"go", u"ed", u"gr", u"lg", u"ad",
                                                  u"com", u"net", u"org", u"edu", u"gov", u"mil"};
  std::size_t keep = 2;
  const std::u16string& second = labels[labels.size() - 2];
  if (labels.size() >= 3 && labels.back().size() == 2 &&
      std::any_of(std::begin(kSecondLevels), std::end(kSecondLevels), [&](const char16_t* s) { return second == s; }))
    keep = 3;
  std::u16string domain;
  for (std::size_t i = labels.size() - keep; i < labels.size(); ++i) domain += (domain.empty() ? u"" : u".") + labels[i];
  return domain;
}

HRESULT Answer(const std::u16string& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocStringLen(text.c_str(), UINT(text.size()));
  if (!*out) return E_OUTOFMEMORY;
  return text.empty() ? S_FALSE : S_OK;
}

class Uri final : public tw::ComObject<Uri, IUri> {
 public:
  explicit Uri(UriParts parts) : parts_(std::move(parts)) {}

  STDMETHODIMP GetPropertyBSTR(int, BSTR* value, DWORD) override {
    if (value) *value = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetPropertyLength(int, DWORD*, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetPropertyDWORD(int, DWORD*, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP HasProperty(int, BOOL* has) override {
    if (has) *has = FALSE;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetAbsoluteUri(BSTR* text) override { return Answer(parts_.raw, text); }
  STDMETHODIMP GetAuthority(BSTR* text) override { return Answer(Authority(), text); }
  STDMETHODIMP GetDisplayUri(BSTR* text) override { return Answer(parts_.raw, text); }
  STDMETHODIMP GetDomain(BSTR* text) override { return Answer(DomainOf(parts_.host), text); }
  STDMETHODIMP GetExtension(BSTR* text) override {
    const std::size_t slash = parts_.path.rfind(u'/');
    const std::size_t dot = parts_.path.rfind(u'.');
    return Answer(dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash) ? parts_.path.substr(dot)
                                                                                              : std::u16string(),
                  text);
  }
  STDMETHODIMP GetFragment(BSTR* text) override { return Answer(parts_.fragment, text); }
  STDMETHODIMP GetHost(BSTR* text) override { return Answer(parts_.host, text); }
  STDMETHODIMP GetPassword(BSTR* text) override {
    const std::size_t colon = parts_.userInfo.find(u':');
    return Answer(colon == std::u16string::npos ? std::u16string() : parts_.userInfo.substr(colon + 1), text);
  }
  STDMETHODIMP GetPath(BSTR* text) override { return Answer(parts_.path, text); }
  STDMETHODIMP GetPathAndQuery(BSTR* text) override { return Answer(parts_.path + parts_.query, text); }
  STDMETHODIMP GetQuery(BSTR* text) override { return Answer(parts_.query, text); }
  STDMETHODIMP GetRawUri(BSTR* text) override { return Answer(parts_.raw, text); }
  STDMETHODIMP GetSchemeName(BSTR* text) override { return Answer(parts_.scheme, text); }
  STDMETHODIMP GetUserInfo(BSTR* text) override { return Answer(parts_.userInfo, text); }
  STDMETHODIMP GetUserName(BSTR* text) override { return Answer(parts_.userInfo.substr(0, parts_.userInfo.find(u':')), text); }
  STDMETHODIMP GetHostType(DWORD* type) override {
    if (!type) return E_POINTER;
    *type = DomainOf(parts_.host).empty() && !parts_.host.empty() ? 2 : 1;
    return S_OK;
  }
  STDMETHODIMP GetPort(DWORD* port) override {
    if (!port) return E_POINTER;
    *port = parts_.port;
    return S_OK;
  }
  STDMETHODIMP GetScheme(DWORD* scheme) override {
    if (!scheme) return E_POINTER;
    *scheme = parts_.scheme == u"http" ? 2 : parts_.scheme == u"https" ? 4 : parts_.scheme == u"file" ? 8 : 0;
    return S_OK;
  }
  STDMETHODIMP GetZone(DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP GetProperties(LPDWORD) override { return E_NOTIMPL; }
  STDMETHODIMP IsEqual(IUri* other, BOOL* equal) override {
    if (!equal) return E_POINTER;
    BSTR raw = nullptr;
    *equal = other && SUCCEEDED(other->GetRawUri(&raw)) && raw && parts_.raw == raw;
    SysFreeString(raw);
    return S_OK;
  }

 private:
  std::u16string Authority() const {
    if (!parts_.hasAuthority) return {};
    std::u16string text = parts_.userInfo.empty() ? u"" : parts_.userInfo + u"@";
    text += parts_.host;
    if (parts_.port != DefaultPort(parts_.scheme)) text += u":" + tw::Utf8ToUtf16(std::to_string(parts_.port));
    return text;
  }

  UriParts parts_;
};

}  // namespace

HRESULT CreateUri(LPCWSTR uri, DWORD, DWORD_PTR, IUri** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!uri) return E_INVALIDARG;
  UriParts parts;
  if (!ParseUri(uri, parts)) return E_INVALIDARG;
  *out = Uri::Make(std::move(parts)).Detach();
  return S_OK;
}
