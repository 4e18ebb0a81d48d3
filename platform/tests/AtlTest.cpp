#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/atl.h"
#include "platform/utf16.h"

namespace {

std::string U8(const CStringW& s) { return tw::Utf16ToUtf8(std::u16string(s.GetString(), s.GetLength())); }

}  // namespace

TEST(CStringW, CopiesShareUntilEitherSideWrites) {
  CStringW original(u"shared text");
  CStringW copy = original;
  EXPECT_EQ(copy.GetString(), original.GetString());  // one buffer
  original.SetAt(0, u'S');
  EXPECT_EQ(U8(original), "Shared text");
  EXPECT_EQ(U8(copy), "shared text");
  EXPECT_NE(copy.GetString(), original.GetString());

  CStringW other = copy;
  other += u" more";
  EXPECT_EQ(U8(copy), "shared text");
  copy.MakeUpper();
  EXPECT_EQ(U8(other), "shared text more");
  EXPECT_EQ(U8(copy), "SHARED TEXT");
}

TEST(CStringW, GetBufferDetachesAndLocksUntilReleased) {
  CStringW a(u"abc");
  CStringW b = a;
  WCHAR* p = a.GetBuffer(10);
  EXPECT_NE(static_cast<const WCHAR*>(p), b.GetString());
  p[0] = u'x';
  // A copy taken while the buffer is out gets text of its own.
  CStringW during = a;
  p[1] = u'y';
  a.ReleaseBuffer();
  EXPECT_EQ(U8(a), "xyc");
  EXPECT_EQ(U8(b), "abc");
  EXPECT_EQ(U8(during), "xbc");

  CStringW c;
  WCHAR* q = c.GetBufferSetLength(3);
  q[0] = u'1', q[1] = u'2', q[2] = u'3';
  c.ReleaseBuffer(2);
  EXPECT_EQ(U8(c), "12");
  EXPECT_EQ(c.GetLength(), 2);
  q = c.GetBuffer(8);
  tw::WideFormatTo(q, 8, u"%d", 4567);
  c.ReleaseBuffer();
  EXPECT_EQ(U8(c), "4567");
}

TEST(CStringW, FormatsWithTheWideConventions) {
  CStringW s;
  s.Format(u"%s=%d (%I64u)", u"count", -3, 18446744073709551615ull);
  EXPECT_EQ(U8(s), "count=-3 (18446744073709551615)");
  s.AppendFormat(u" %u%%", 5u);
  EXPECT_EQ(U8(s), "count=-3 (18446744073709551615) 5%");
  s.Format(u"%s", s.GetString());  // formatting from its own text
  EXPECT_EQ(U8(s), "count=-3 (18446744073709551615) 5%");
}

TEST(CStringW, TokenizeWalksTokensAndEndsWithMinusOne) {
  struct Case {
    const char16_t* text;
    const char16_t* separators;
    std::vector<std::string> tokens;
  } cases[] = {
      {u",a,,b,", u",", {"a", "b"}},
      {u"one two  three", u" ", {"one", "two", "three"}},
      {u"", u",", {}},
      {u",,,", u",", {}},
      {u"whole", u"", {"whole"}},
  };
  for (const auto& c : cases) {
    CStringW s(c.text);
    std::vector<std::string> got;
    int at = 0;
    for (CStringW t = s.Tokenize(c.separators, at); at != -1; t = s.Tokenize(c.separators, at)) {
      got.push_back(U8(t));
      ASSERT_LT(got.size(), 10u) << tw::Utf16ToUtf8(c.text);
    }
    EXPECT_EQ(got, c.tokens) << tw::Utf16ToUtf8(c.text);
  }
}

TEST(CStringW, TrimFindAndEditOperations) {
  CStringW s(u" \t padded \r\n");
  EXPECT_EQ(U8(CStringW(s).Trim()), "padded");
  EXPECT_EQ(U8(CStringW(s).TrimLeft()), "padded \r\n");
  EXPECT_EQ(U8(CStringW(s).TrimRight()), " \t padded");
  EXPECT_EQ(U8(CStringW(u"xxaxx").Trim(u'x')), "a");
  EXPECT_EQ(U8(CStringW(u"-+a+-").Trim(u"+-")), "a");

  CStringW path(u"C:/dir/file.txt");
  EXPECT_EQ(path.Find(u'/'), 2);
  EXPECT_EQ(path.Find(u'/', 3), 6);
  EXPECT_EQ(path.Find(u"dir"), 3);
  EXPECT_EQ(path.Find(u"dir", 4), -1);
  EXPECT_EQ(path.Find(u'/', 100), -1);
  EXPECT_EQ(path.ReverseFind(u'/'), 6);
  EXPECT_EQ(U8(path.Mid(7)), "file.txt");
  EXPECT_EQ(U8(path.Mid(7, 4)), "file");
  EXPECT_EQ(U8(path.Mid(40)), "");
  EXPECT_EQ(U8(path.Left(2)), "C:");
  EXPECT_EQ(U8(path.Right(3)), "txt");
  EXPECT_EQ(U8(path.Right(99)), "C:/dir/file.txt");

  CStringW edit(u"a-b-c");
  EXPECT_EQ(edit.Replace(u"-", u"--"), 2);
  EXPECT_EQ(U8(edit), "a--b--c");
  EXPECT_EQ(edit.Replace(u"", u"x"), 0);
  EXPECT_EQ(edit.Remove(u'-'), 4);
  EXPECT_EQ(U8(edit), "abc");
  edit.Insert(1, u"XY");
  EXPECT_EQ(U8(edit), "aXYbc");
  edit.Delete(1, 2);
  EXPECT_EQ(U8(edit), "abc");
  EXPECT_EQ(edit.CompareNoCase(u"ABC"), 0);
  EXPECT_LT(edit.Compare(u"abd"), 0);
  EXPECT_TRUE(edit == u"abc");
  EXPECT_EQ(U8(u"<" + edit + u'>'), "<abc>");
  EXPECT_THROW(edit.SetAt(3, u'x'), CAtlException);

  CStringW nothing(static_cast<const WCHAR*>(nullptr));
  EXPECT_TRUE(nothing.IsEmpty());
  EXPECT_STREQ(reinterpret_cast<const char*>(nothing.GetString()), "");
  BSTR b = edit.AllocSysString();
  EXPECT_EQ(SysStringLen(b), 3u);
  CStringW(u"longer text").SetSysString(&b);
  EXPECT_EQ(SysStringLen(b), 11u);
  SysFreeString(b);
}

TEST(Conversions, RoundTripThroughUtf8AndTheAnsiCodePage) {
  const char16_t text[] = u"\u3042a";
  CW2A utf8(text, CP_UTF8);
  EXPECT_STREQ(utf8, "\xE3\x81\x82" "a");
  CA2W back(utf8, CP_UTF8);
  EXPECT_EQ(std::u16string(back), text);
  CW2A ansi(text);
  EXPECT_EQ(std::u16string(CA2W(ansi)), text);
  EXPECT_EQ(static_cast<char*>(CW2A(nullptr)), nullptr);
  EXPECT_EQ(static_cast<WCHAR*>(CA2W(nullptr)), nullptr);
}

TEST(Conversions, TakeAnyCodePageTheCodePageAreaConverts) {
  // "あ" and "é" in code pages other than the ANSI one (CP932 by default).
  EXPECT_STREQ(CW2A(u"\u3042", 51932), "\xA4\xA2");
  EXPECT_EQ(std::u16string(CA2W("\xA4\xA2", 51932)), u"\u3042");
  EXPECT_STREQ(CW2A(u"\u00E9", 1252), "\xE9");
  EXPECT_EQ(std::u16string(CA2W("\xE9", 1252)), u"\u00E9");
  // What the code page cannot hold becomes '?', as WideCharToMultiByte writes it.
  EXPECT_STREQ(CW2A(u"\u3042", 1252), "?");
  // CP_ACP follows the platform's ANSI setting: CP932 here.
  EXPECT_STREQ(CW2A(u"\u3042", CP_ACP), "\x82\xA0");
  EXPECT_THROW(CW2A(u"a", 12345), CAtlException);
  EXPECT_THROW(CA2W("a", 12345), CAtlException);
}

TEST(CComValues, OwnTheirBstrAndVariant) {
  CComBSTR a(u"abc");
  CComBSTR b = a;
  EXPECT_NE(a.m_str, b.m_str);
  EXPECT_TRUE(b == u"abc");
  b.Append(u"def");
  EXPECT_EQ(b.Length(), 6u);
  EXPECT_TRUE(CComBSTR() == u"");

  CComVariant v(u"12");
  EXPECT_EQ(v.vt, VT_BSTR);
  ASSERT_EQ(v.ChangeType(VT_I4), S_OK);
  EXPECT_EQ(v.lVal, 12);
  CComVariant flag(true);
  EXPECT_EQ(flag.boolVal, VARIANT_TRUE);
  VARIANT out;
  VariantInit(&out);
  CComVariant(u"moved").Detach(&out);
  EXPECT_EQ(out.vt, VT_BSTR);
  VariantClear(&out);
}

TEST(UrlEscaping, EscapesUnsafeBytesUntilTheQueryInBrowserMode) {
  const DWORD flags = ATL_URL_ESCAPE | ATL_URL_BROWSER_MODE | ATL_URL_ENCODE_PERCENT;
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a b/c?d e", "a%20b/c?d e"},
      {"%", "%25"},
      {"\xE3\x81\x82", "%e3%81%82"},
      {"x#y z", "x#y z"},
      {"a+b&c=d;e,f$g@h", "a%2bb%26c%3dd%3be%2cf%24g%40h"},
      {"!'()*-._~:/", "!'()*-._~:/"},
      {"<\"`{|}^[\\]>", "%3c%22%60%7b%7c%7d%5e%5b%5c%5d%3e"},
      {"", ""},
  };
  for (const auto& c : cases) {
    char buffer[64];
    DWORD length = 0;
    ASSERT_TRUE(AtlEscapeUrl(c.in, buffer, &length, sizeof buffer, flags)) << c.in;
    EXPECT_STREQ(buffer, c.out);
    EXPECT_EQ(length, std::strlen(c.out) + 1);
  }
  char small[4];
  DWORD length = 0;
  EXPECT_FALSE(AtlEscapeUrl("a b c", small, &length, sizeof small, flags));
  EXPECT_EQ(length, 10u);  // the size needed, terminator included
  char buffer[16];
  ASSERT_TRUE(AtlEscapeUrl("100%", buffer, &length, sizeof buffer, ATL_URL_ESCAPE));
  EXPECT_STREQ(buffer, "100%");  // a percent stays without ATL_URL_ENCODE_PERCENT
  ASSERT_TRUE(AtlEscapeUrl("a?b c", buffer, &length, sizeof buffer, ATL_URL_ESCAPE));
  EXPECT_STREQ(buffer, "a%3fb%20c");
}

TEST(UrlEscaping, UnescapeRefusesMalformedEscapesAndTheZeroByte) {
  char buffer[32];
  DWORD length = 0;
  ASSERT_TRUE(AtlUnescapeUrl("%E3%81%82x%2f", buffer, &length, sizeof buffer));
  EXPECT_STREQ(buffer, "\xE3\x81\x82x/");
  EXPECT_EQ(length, 6u);
  for (const char* bad : {"100%", "%4", "%zz", "a%00b"}) EXPECT_FALSE(AtlUnescapeUrl(bad, buffer, &length, sizeof buffer)) << bad;
}

TEST(CUrl, CracksUrlsIntoTheirParts) {
  CUrl url;
  ASSERT_TRUE(url.CrackUrl(u"https://user:pw@Example.com:8443/a/b.html?q=1#top"));
  EXPECT_EQ(url.GetScheme(), ATL_URL_SCHEME_HTTPS);
  EXPECT_EQ(std::u16string(url.GetSchemeName()), u"https");
  EXPECT_EQ(std::u16string(url.GetUserName()), u"user");
  EXPECT_EQ(std::u16string(url.GetPassword()), u"pw");
  EXPECT_EQ(std::u16string(url.GetHostName()), u"Example.com");
  EXPECT_EQ(url.GetPortNumber(), 8443);
  EXPECT_EQ(std::u16string(url.GetUrlPath()), u"/a/b.html");
  EXPECT_EQ(std::u16string(url.GetExtraInfo()), u"?q=1#top");

  ASSERT_TRUE(url.CrackUrl(u"http://example.com"));
  EXPECT_EQ(url.GetPortNumber(), 80);  // the scheme's default
  EXPECT_EQ(std::u16string(url.GetUrlPath()), u"");
  ASSERT_TRUE(url.CrackUrl(u"ftp://host/file"));
  EXPECT_EQ(url.GetPortNumber(), 21);
  ASSERT_TRUE(url.CrackUrl(u"c:\\dir\\file"));
  EXPECT_EQ(std::u16string(url.GetSchemeName()), u"c");
  ASSERT_TRUE(url.CrackUrl(u"file:///c:/dir/x.txt"));
  EXPECT_EQ(url.GetScheme(), ATL_URL_SCHEME_FILE);
  EXPECT_EQ(std::u16string(url.GetUrlPath()), u"/c:/dir/x.txt");
  ASSERT_TRUE(url.CrackUrl(u"http://a.b/%7Euser", ATL_URL_DECODE));
  EXPECT_EQ(std::u16string(url.GetUrlPath()), u"/~user");

  for (const char16_t* bad : {u"", u"favicon.ico", u"/img/a.png", u"img/a:b.png", u"http://host:80x/", u"http://host:99999/"}) {
    EXPECT_FALSE(url.CrackUrl(bad)) << tw::Utf16ToUtf8(bad);
    EXPECT_EQ(std::u16string(url.GetHostName()), u"");
  }
  EXPECT_FALSE(url.CrackUrl(nullptr));
}

TEST(CUrl, CreatesUrlsFromTheirParts) {
  CUrl url;
  ASSERT_TRUE(url.CrackUrl(u"http://example.com:80/dir/page.html?x=1"));
  url.SetUrlPath(u"favicon.ico");
  url.SetExtraInfo(u"");
  DWORD length = url.GetUrlLength() + 1;
  std::vector<WCHAR> buffer(length);
  ASSERT_TRUE(url.CreateUrl(buffer.data(), &length));
  EXPECT_EQ(std::u16string(buffer.data()), u"http://example.com/favicon.ico");
  EXPECT_EQ(length, 30u);

  ASSERT_TRUE(url.CrackUrl(u"https://u:p@h.example:8443/a?b"));
  WCHAR small[8];
  length = 8;
  EXPECT_FALSE(url.CreateUrl(small, &length));
  EXPECT_EQ(length, url.GetUrlLength() + 1);
  WCHAR out[64];
  length = 64;
  ASSERT_TRUE(url.CreateUrl(out, &length));
  EXPECT_EQ(std::u16string(out), u"https://u:p@h.example:8443/a?b");
  url.SetUrlPath(u"\\back");
  length = 64;
  ASSERT_TRUE(url.CreateUrl(out, &length));
  EXPECT_EQ(std::u16string(out), u"https://u:p@h.example:8443\\back?b");
}

TEST(DialogTemplate, LaysOutExtendedTemplatesWithAlignedItems) {
  WTL::CMemDlgTemplate t;
  EXPECT_EQ(t.GetTemplatePtr(), nullptr);
  t.Create(true, u"Ask", 0, 0, 187, 89, 0x80C800C8, 0, u"Segoe UI", 9, 400, 0, 1);
  t.AddStdControl(WTL::CMemDlgTemplate::CTRL_STATIC, 1001, 7, 7, 173, 27, 0x50020000, 0, u"Hi");
  t.AddControl(u"Button", 1, 58, 67, 59, 17, 0x50010001, 0, u"OK");
  ASSERT_TRUE(t.IsValid());
  ASSERT_TRUE(t.IsTemplateEx());
  const BYTE* p = reinterpret_cast<const BYTE*>(t.GetTemplatePtr());
  const auto* head = reinterpret_cast<const DLGTEMPLATEEX*>(p);
  EXPECT_EQ(head->dlgVer, 1);
  EXPECT_EQ(head->signature, 0xFFFF);
  EXPECT_EQ(head->style, 0x80C800C8u);
  EXPECT_EQ(head->cDlgItems, 2);
  EXPECT_EQ(head->cx, 187);

  auto word = [&](std::size_t offset) {
    WORD w;
    std::memcpy(&w, p + offset, 2);
    return w;
  };
  // Head (26), no menu (2), no class (2), "Ask" (8), size, weight, italic, charset (6),
  // "Segoe UI" (18) = 62; the first item starts on the next 4-byte boundary.
  EXPECT_EQ(word(26), 0);
  EXPECT_EQ(word(28), 0);
  EXPECT_EQ(word(30), u'A');
  EXPECT_EQ(word(38), 9);
  EXPECT_EQ(word(40), 400);
  EXPECT_EQ(p[43], 1);
  EXPECT_EQ(word(44), u'S');
  const std::size_t item = 64;
  const auto* first = reinterpret_cast<const DLGITEMTEMPLATEEX*>(p + item);
  EXPECT_EQ(first->id, 1001u);
  EXPECT_EQ(first->style, 0x50020000u);
  EXPECT_EQ(word(item + 24), 0xFFFF);  // the predefined class by atom
  EXPECT_EQ(word(item + 26), 0x0082);
  EXPECT_EQ(word(item + 28), u'H');
  EXPECT_EQ(word(item + 34), 0);  // no creation data
  // 24 + 4 + 6 + 2 = 36 bytes: the next item at 64 + 36 = 100.
  const auto* second = reinterpret_cast<const DLGITEMTEMPLATEEX*>(p + 100);
  EXPECT_EQ(second->id, 1u);
  EXPECT_EQ(word(124), u'B');
  EXPECT_EQ(t.GetTemplateSize(), 100u + 24 + 14 + 6 + 2);
}

TEST(DialogTemplate, LaysOutClassicTemplatesWithCreationData) {
  WTL::CMemDlgTemplate t;
  t.Create(false, u"", 1, 2, 30, 40, DS_SETFONT, 0, u"X", 8);
  const WORD data[] = {0xABCD};
  t.AddStdControl(WTL::CMemDlgTemplate::CTRL_EDIT, 7, 0, 0, 10, 10, 0, 0, 0U, data, 2);
  const BYTE* p = reinterpret_cast<const BYTE*>(t.GetTemplatePtr());
  const auto* head = reinterpret_cast<const DLGTEMPLATE*>(p);
  EXPECT_EQ(head->cdit, 1);
  EXPECT_EQ(head->x, 1);
  EXPECT_EQ(head->cy, 40);
  // Head (18), menu, class, empty title (2 each), point size (2), "X" (4) = 30 -> item at 32.
  const auto* item = reinterpret_cast<const DLGITEMTEMPLATE*>(p + 32);
  EXPECT_EQ(item->id, 7);
  WORD words[5];
  std::memcpy(words, p + 32 + 18, sizeof words);
  EXPECT_EQ(words[0], 0xFFFF);
  EXPECT_EQ(words[1], 0x0081);
  EXPECT_EQ(words[2], 0);  // no text
  EXPECT_EQ(words[3], 4);  // the classic size word counts itself
  EXPECT_EQ(words[4], 0xABCD);
  EXPECT_EQ(t.GetTemplateSize(), 32u + 18 + 4 + 2 + 2 + 2);
}
