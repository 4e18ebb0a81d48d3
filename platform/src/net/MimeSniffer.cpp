#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/com/unknown.h"
#include "platform/net/urlmon.h"
#include "platform/registry.h"

namespace {

struct Signature {
  std::string_view bytes;
  const char16_t* type;
};

// The leading bytes of the binary kinds, the longer first where one begins another.
constexpr Signature kSignatures[] = {
    {"GIF87a", u"image/gif"},
    {"GIF89a", u"image/gif"},
    {"\xFF\xD8\xFF", u"image/pjpeg"},
    {"\x89PNG\r\n\x1A\n", u"image/x-png"},
    {"BM", u"image/bmp"},
    {std::string_view("II*\0", 4), u"image/tiff"},
    {std::string_view("MM\0*", 4), u"image/tiff"},
    {"%PDF-", u"application/pdf"},
    {"PK\x03\x04", u"application/x-zip-compressed"},
    {"\x1F\x8B", u"application/x-gzip-compressed"},
};

// Tags whose presence near the start makes markup HTML.
constexpr std::string_view kHtmlTags[] = {"<!doctype html", "<html", "<head", "<body", "<title", "<script",
                                          "<table", "<a href", "<p>", "<div", "<br", "<font", "<pre", "<h1"};

std::string LowerAscii(std::string_view bytes) {
  std::string lower(bytes);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return lower;
}

// Text is bytes without controls other than tab, line breaks and form feed (a UTF-8 or UTF-16
// byte-order mark also makes text).
bool IsText(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF" || bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")
    return true;
  return std::none_of(bytes.begin(), bytes.end(), [](char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f' && u != 0x1B;
  });
}

const char16_t* TypeOf(std::string_view bytes) {
  for (const Signature& signature : kSignatures)
    if (bytes.substr(0, signature.bytes.size()) == signature.bytes) return signature.type;
  if (!IsText(bytes)) return u"application/octet-stream";
  std::string lower = LowerAscii(bytes);
  const std::size_t start = lower.find_first_not_of(" \t\r\n\f\xEF\xBB\xBF");
  if (start != std::string::npos && lower.compare(start, 5, "<?xml") == 0) return u"text/xml";
  for (std::string_view tag : kHtmlTags)
    if (lower.find(tag) != std::string::npos) return u"text/html";
  return u"text/plain";
}

}  // namespace

namespace {

// The extension, with its dot, of the file name an address ends in: the address cut at its
// query or fragment, then what follows its last separator.
std::u16string ExtensionOfUrl(std::u16string_view url) {
  url = url.substr(0, std::min(url.find(u'?'), url.find(u'#')));
  const std::size_t separator = url.find_last_of(u"/\\:");
  const std::u16string_view name = separator == std::u16string_view::npos ? url : url.substr(separator + 1);
  const std::size_t dot = name.rfind(u'.');
  return dot == std::u16string_view::npos ? std::u16string() : std::u16string(name.substr(dot));
}

// The "Content Type" the classes register for the extension, as the file-name mode proposes it.
std::u16string ContentTypeOfExtension(const std::u16string& extension) {
  if (extension.size() < 2) return {};
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, extension.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  WCHAR value[256] = {};
  DWORD type = 0, bytes = sizeof value - sizeof(WCHAR);
  const LSTATUS status = RegQueryValueExW(key, u"Content Type", nullptr, &type, reinterpret_cast<LPBYTE>(value), &bytes);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return {};
  return std::u16string(value, bytes / sizeof(WCHAR)).c_str();
}

}  // namespace

HRESULT FindMimeFromData(LPBC, LPCWSTR url, LPVOID buffer, DWORD size, LPCWSTR, DWORD, LPWSTR* mimeOut, DWORD) {
  if (!mimeOut) return E_INVALIDARG;
  *mimeOut = nullptr;
  std::u16string registered;
  std::u16string_view type;
  if (buffer && size > 0) {
    type = TypeOf(std::string_view(static_cast<const char*>(buffer), size));
  } else if (url && *url) {
    registered = ContentTypeOfExtension(ExtensionOfUrl(url));
    if (registered.empty()) return E_FAIL;
    type = registered;
  } else {
    return E_INVALIDARG;
  }
  auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((type.size() + 1) * sizeof(WCHAR)));
  if (!out) return E_OUTOFMEMORY;
  std::copy(type.begin(), type.end(), out);
  out[type.size()] = u'\0';
  *mimeOut = out;
  return S_OK;
}
