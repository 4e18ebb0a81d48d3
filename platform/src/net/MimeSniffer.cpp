#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "platform/com/unknown.h"
#include "platform/net/urlmon.h"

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

HRESULT FindMimeFromData(LPBC, LPCWSTR, LPVOID buffer, DWORD size, LPCWSTR, DWORD, LPWSTR* mimeOut, DWORD) {
  if (!mimeOut) return E_INVALIDARG;
  *mimeOut = nullptr;
  if (!buffer || size == 0) return E_INVALIDARG;
  const std::u16string_view type = TypeOf(std::string_view(static_cast<const char*>(buffer), size));
  auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((type.size() + 1) * sizeof(WCHAR)));
  if (!out) return E_OUTOFMEMORY;
  std::copy(type.begin(), type.end(), out);
  out[type.size()] = u'\0';
  *mimeOut = out;
  return S_OK;
}
