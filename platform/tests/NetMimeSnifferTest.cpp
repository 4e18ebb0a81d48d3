// The content sniffer over the usual signatures.
#include <gtest/gtest.h>

#include <string>

#include "platform/com/unknown.h"
#include "platform/net.h"

namespace {

std::u16string Sniff(const std::string& bytes) {
  LPWSTR type = nullptr;
  if (FAILED(FindMimeFromData(nullptr, nullptr, const_cast<char*>(bytes.data()), DWORD(bytes.size()), nullptr, 0,
                              &type, 0)))
    return u"(failed)";
  std::u16string text = type;
  CoTaskMemFree(type);
  return text;
}

TEST(NetMimeSniffer, SignaturesAndTextKinds) {
  struct Case {
    std::string bytes;
    const char16_t* type;
  } cases[] = {
      {"GIF89a\x01\x00", u"image/gif"},
      {"\xFF\xD8\xFF\xE0\x00\x10JFIF", u"image/pjpeg"},
      {"\x89PNG\r\n\x1A\n\0\0\0\rIHDR", u"image/x-png"},
      {"BM\x36\x00\x00\x00", u"image/bmp"},
      {std::string("II*\0\x08\0", 6), u"image/tiff"},
      {"%PDF-1.7\n", u"application/pdf"},
      {"PK\x03\x04\x14\x00", u"application/x-zip-compressed"},
      {"\x1F\x8B\x08\x00", u"application/x-gzip-compressed"},
      {"  <!DOCTYPE html><HTML><body>x</body>", u"text/html"},
      {"hello <b>text</b> and <P>paragraph", u"text/html"},
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?><feed/>", u"text/xml"},
      {"plain words\r\nand lines\t", u"text/plain"},
      {"BMX", u"image/bmp"},
      {std::string("\x00\x01\x02\x03", 4), u"application/octet-stream"},
  };
  for (const Case& c : cases) EXPECT_EQ(Sniff(c.bytes), c.type) << c.bytes;

  LPWSTR type = reinterpret_cast<LPWSTR>(1);
  char none = 0;
  EXPECT_EQ(FindMimeFromData(nullptr, nullptr, &none, 0, nullptr, 0, &type, 0), E_INVALIDARG);
  EXPECT_EQ(type, nullptr);
  EXPECT_EQ(FindMimeFromData(nullptr, nullptr, &none, 1, nullptr, 0, nullptr, 0), E_INVALIDARG);
}

}  // namespace
