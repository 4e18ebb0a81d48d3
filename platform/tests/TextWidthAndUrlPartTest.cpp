// LCMapString's width mappings and UrlGetPartW's parts of an address.
#include <gtest/gtest.h>

#include <string>

#include "platform/lcmap.h"
#include "platform/shell/urlpart.h"
#include "platform/testing/ScopedAnsiCodePage.h"
#include "platform/utf16.h"

namespace {

// The length is passed explicitly, so no terminator is mapped or counted, and the returned count
// cuts the buffer. A failed call returns 0 and gives an empty string. Results must fit in 64
// units.
std::u16string Mapped(DWORD flags, const std::u16string& text) {
  WCHAR out[64] = {};
  const int written = LCMapStringW(0, flags, text.c_str(), int(text.size()), out, 64);
  return std::u16string(out, std::size_t(written));
}

TEST(TextWidth, WidthsMapBothWaysWithSoundMarksSplitAndJoined) {
  EXPECT_EQ(u"Ab1 !~ｶﾞﾊﾟｳﾞｱ｡日本", Mapped(LCMAP_HALFWIDTH, u"Ａｂ１　！～ガパヴア。日本"));
  EXPECT_EQ(u"Ａｂ１　！～ガパヴア。日本゛", Mapped(LCMAP_FULLWIDTH, u"Ab1 !~ｶﾞﾊﾟｳﾞｱ｡日本ﾞ"));
  // ｱ takes no sound mark: the mark stays a character of its own.
  EXPECT_EQ(u"ア゛", Mapped(LCMAP_FULLWIDTH, u"ｱﾞ"));
  WCHAR small[2];
  // Each character splits into a base and a sound mark, so two become four. Without a buffer the
  // call returns the needed size; with room for two it fails.
  EXPECT_EQ(4, LCMapStringW(0, LCMAP_HALFWIDTH, u"ガギ", 2, nullptr, 0));
  EXPECT_EQ(0, LCMapStringW(0, LCMAP_HALFWIDTH, u"ガギ", 2, small, 2));
  EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  EXPECT_EQ(0, LCMapStringW(0, 0x100, u"a", 1, small, 2));
  EXPECT_EQ(DWORD(ERROR_INVALID_FLAGS), GetLastError());
  // The ANSI form maps the code page's bytes: "ＡＢ" in CP932 becomes "AB".
  tw::testing::ScopedAnsiCodePage cp932(932);
  char out[8] = {};
  // A length of -1 includes the terminator: two letters and the zero make 3.
  EXPECT_EQ(3, LCMapStringA(0, LCMAP_HALFWIDTH, "\x82\x60\x82\x61", -1, out, 8));
  EXPECT_EQ(std::string("AB"), std::string(out));
}

TEST(UrlPart, PartsOfAnAddress) {
  // One row per query. The host comes back in lower case while the user name keeps its case, and a
  // port that is not written out gives S_FALSE with empty text.
  struct Case {
    const char16_t* url;
    DWORD part;
    HRESULT result;
    const char16_t* text;
  } cases[] = {
      {u"http://User:pw@Host.Example:8080/a?b=1", URL_PART_HOSTNAME, S_OK, u"host.example"},
      {u"http://User:pw@Host.Example:8080/a?b=1", URL_PART_USERNAME, S_OK, u"User"},
      {u"http://User:pw@Host.Example:8080/a?b=1", URL_PART_PASSWORD, S_OK, u"pw"},
      {u"http://User:pw@Host.Example:8080/a?b=1", URL_PART_PORT, S_OK, u"8080"},
      {u"http://User:pw@Host.Example:8080/a?b=1", URL_PART_QUERY, S_OK, u"b=1"},
      {u"https://host/", URL_PART_SCHEME, S_OK, u"https"},
      {u"https://host/", URL_PART_PORT, S_FALSE, u""},
  };
  for (const Case& c : cases) {
    WCHAR out[64] = {};
    DWORD size = 64;
    EXPECT_EQ(c.result, UrlGetPartW(c.url, out, &size, c.part, 0)) << tw::Utf16ToUtf8(c.url) << " " << c.part;
    // On return size holds the length without the terminator, so it bounds the text exactly.
    EXPECT_EQ(std::u16string(c.text), std::u16string(out, size));
  }
  WCHAR tiny[4];
  DWORD size = 4;
  EXPECT_EQ(E_POINTER, UrlGetPartW(u"http://host.example/", tiny, &size, URL_PART_HOSTNAME, 0));
  // When the buffer is too small, size reports the need with the terminator: 12 characters plus 1.
  EXPECT_EQ(13u, size);
  // The failed call changed size, so it is set again.
  size = 4;
  EXPECT_EQ(E_INVALIDARG, UrlGetPartW(u"no address", tiny, &size, URL_PART_HOSTNAME, 0));
}

}  // namespace
