/*
 * Checks the helpers that recognise, split and hash addresses, and the one that names virtual
 * keys. Most tests are tables whose rows fix one rule or one limit each, with long inputs built
 * just below and just above a limit. Failures print the input, so a row can be found from the
 * message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_library/UrlHelpers.h"
#include "platform/shell.h"
#include "platform/utf16.h"

namespace {

// Input is trimmed and compared without regard to case. A bare host needs a known ending with a
// label before it, so "co.jp" alone is a search word. A port must be numeric and short enough: 443
// passes, 123456 does not. An IPv4 address needs exactly four parts of at most 255, and a part of
// four digits such as 0001 is refused.
TEST(LooksLikeUrl, TellsAddressesFromSearchWords) {
  const struct {
    std::u16string text;
    bool address;
  } cases[] = {
      {u"about:blank", true},
      {u"  About:Blank \t", true},
      {u"localhost", true},
      {u"localhost:8080", true},
      {u"LOCALHOST/x", true},
      {u"localhostx", false},
      {u" a", false},
      {u"", false},
      {u".example.com", false},
      {u"shop.example.com", true},
      {u"example.com/path", true},
      {u"Example.COM", true},
      {u"hello world", false},
      {u"ttp://x", true},
      {u"tp://x", true},
      {u"http://x", true},
      {u"JavaScript:void(0)", true},
      {u"\\\\server\\share", true},
      {u"c:\\temp", true},
      {u"mailto:x", false},
      // A port after a known host, and a numeric IPv4 address with or without one.
      {u"example.com:8080/x", true},
      {u"Example.com:443", true},
      {u"example.com:http/x", false},
      {u"example.com:123456", false},
      {u"127.0.0.1", true},
      {u"127.0.0.1:8145/p2.html", true},
      {u"192.168.0.1/admin?x=1", true},
      {u"256.1.1.1", false},
      {u"1.2.3", false},
      {u"1.2.3.4.5", false},
      {u"0001.2.3.4", false},
      {u"3.14", false},
      {u"10.0.0.1 is down", false},
      {u"co.jp", false},
      {u"example.com.", true},
      {u"shop..example.com", false},
      {u"example.xn--p1ai", true},
      {u"github.io", true},
      {u"what is a.b/c", false},
      // The cracker's limits: a longer part is no URL of that scheme.
      {u"http://" + std::u16string(257, u'h') + u"/", false},
      {u"http://" + std::u16string(256, u'h') + u"/", true},
      {u"http://h/" + std::u16string(2048, u'p'), false},
      {u"http://h/?" + std::u16string(2047, u'q'), true},
      {u"x" + std::u16string(32, u'y') + u":z", false},
  };
  for (const auto& c : cases) EXPECT_EQ(LooksLikeUrl(c.text), c.address) << tw::Utf16ToUtf8(c.text);
}

// The text before the colon decides. A single letter is a drive, a digit is not, and a "/" or "?"
// ahead of the colon means there is no scheme. A listed name without a colon, such as "http", is
// not enough.
TEST(HasKnownSchemeOrPath, NeedsAListedSchemeADriveLetterOrAUncPath) {
  const struct {
    const char16_t* text;
    bool known;
  } cases[] = {
      {u"https://example.com", true}, {u"FTP:x", true},        {u"file:///c:/x", true},   {u"chrome://settings", true},
      {u"z:", true},                  {u"1:x", false},         {u"\\\\srv", true},        {u"mailto:x", false},
      {u"example.com:80", false},     {u"a/b:c", false},       {u"a?b:c", false},         {u":x", false},
      {u"http", false},               {u"http://u:p@h:1/p?q#f", true},
  };
  for (const auto& c : cases) EXPECT_EQ(HasKnownSchemeOrPath(c.text), c.known) << tw::Utf16ToUtf8(c.text);
}

}  // namespace

namespace {

TEST(SplitUrl, GivesSchemeHostPortAndPath) {
  // A null expectation means the part is not compared, which the rows with very long hosts, paths
  // or schemes use. Those rows come in pairs around a limit: a host of 255 characters passes and
  // 256 fails, a scheme of 31 passes and 32 fails. The path comes back without its leading slash,
  // query or fragment.
  const struct {
    std::u16string url;
    HRESULT result;
    const char16_t* scheme;
    const char16_t* host;
    LONG port;  // -1: left as it was
    const char16_t* path;
  } cases[] = {
      {u"http://host:8080/a/b?q=1", S_OK, u"http:", u"host", 8080, u"a/b"},
      {u"http://host:8080", S_OK, u"http:", u"host", 8080, u""},
      {u"https://Example.COM/x#f", S_OK, u"https:", u"Example.COM", -1, u"x"},
      // A ":" outside the host is no port.
      {u"https://ja.example.org/wiki/Special:Search", S_OK, u"https:", u"ja.example.org", -1, u"wiki/Special:Search"},
      {u"ftp://user:pw@files.example.com:21/pub", S_OK, u"ftp:", u"files.example.com", 21, u"pub"},
      {u"http://[::1]:8080/", S_OK, u"http:", u"[::1]", 8080, u""},
      {u"http://host:/x", S_OK, u"http:", u"host", 0, u"x"},
      {u"http://host:99999999999/", S_OK, u"http:", u"host", 0, u""},
      {u"file:///C:/x/y.txt", S_OK, u"file:", u"", -1, u"C:/x/y.txt"},
      {u"mailto:someone@example.com", S_OK, u"mailto:", u"", -1, u"someone@example.com"},
      {u"example.com/x", E_FAIL, u"", u"", -1, u""},
      {u"", E_FAIL, u"", u"", -1, u""},
      {u"http://" + std::u16string(255, u'h') + u"/", S_OK, u"http:", nullptr, -1, u""},
      {u"http://" + std::u16string(256, u'h') + u"/", E_FAIL, u"", u"", -1, u""},
      {u"http://h/" + std::u16string(2046, u'p'), S_OK, u"http:", u"h", -1, nullptr},
      {u"http://h/" + std::u16string(2047, u'p'), E_FAIL, u"", u"", -1, u""},
      {u"http://h/?" + std::u16string(998, u'q'), S_OK, u"http:", u"h", -1, u""},
      {u"http://h/?" + std::u16string(999, u'q'), E_FAIL, u"", u"", -1, u""},
      {std::u16string(31, u's') + u"://h/", S_OK, nullptr, u"h", -1, u""},
      {std::u16string(32, u's') + u"://h/", E_FAIL, u"", u"", -1, u""},
  };
  for (const auto& c : cases) {
    std::u16string scheme, host, path;
    // Starts at -1 so the table can tell a port that was not written from one set to 0. An address
    // without a port leaves it alone, while "host:" and a number too large to hold both give 0.
    LONG port = -1;
    EXPECT_EQ(SplitUrl(c.url, scheme, host, port, path), c.result) << tw::Utf16ToUtf8(c.url);
    if (c.scheme) {
      EXPECT_EQ(scheme, c.scheme) << tw::Utf16ToUtf8(c.url);
    }
    if (c.host) {
      EXPECT_EQ(host, c.host) << tw::Utf16ToUtf8(c.url);
    }
    EXPECT_EQ(port, c.port) << tw::Utf16ToUtf8(c.url);
    if (c.path) {
      EXPECT_EQ(path, c.path) << tw::Utf16ToUtf8(c.url);
    }
  }
}

TEST(GetUrlHostOrDomain, GivesTheHostOrTheRegistrableDomain) {
  const struct {
    const char16_t* url;
    const char16_t* host;
    const char16_t* domain;
  } cases[] = {
      {u"http://www.example.co.jp/a", u"www.example.co.jp", u"example.co.jp"},
      {u"https://Shop.Example.COM:443/", u"shop.example.com", u"example.com"},
      {u"http://example.com", u"example.com", u"example.com"},
      {u"http://a.b.example.invalid/", u"a.b.example.invalid", u"example.invalid"},
      {u"http://localhost:8080/", u"localhost", u"localhost"},
      {u"http://192.168.0.1/", u"192.168.0.1", u"192.168.0.1"},
      {u"http://co.jp/", u"co.jp", u"co.jp"},
      {u"http://www.example.com./", u"www.example.com.", u"example.com."},
      {u"http://a.example.invalid./", u"a.example.invalid.", u"example.invalid."},
      {u"http://www.xn--e1afmkfd.xn--p1ai/", u"www.xn--e1afmkfd.xn--p1ai", u"xn--e1afmkfd.xn--p1ai"},
      {u"http://a..example.com/", u"a..example.com", u"a..example.com"},
      {u"file:///C:/x", u"", u""},
      {u"not a url", u"not a url", u"not a url"},
  };
  for (const auto& c : cases) {
    // One string takes both results in turn, so the empty host of the file address must replace
    // nothing but its own fresh value, and the domain call must then set the text again.
    std::u16string text;
    EXPECT_EQ(GetUrlHost(c.url, text), S_OK);
    EXPECT_EQ(text, c.host) << tw::Utf16ToUtf8(c.url);
    EXPECT_EQ(GetUrlDomain(c.url, text), S_OK);
    EXPECT_EQ(text, c.domain) << tw::Utf16ToUtf8(c.url);
  }
}

// User name and port stay in the result, unlike in GetUrlHost. Text without a scheme is cut at its
// first slash. When nothing stands between the separator and the path, as in the file address, the
// last path segment is expected.
TEST(GetUrlAuthority, CutsAfterTheSchemeSeparatorUpToThePath) {
  const struct {
    const char16_t* url;
    const char16_t* authority;
  } cases[] = {
      {u"http://host:8080/x", u"host:8080"},
      {u"https://user@host", u"user@host"},
      {u"example.com/x", u"example.com"},
      {u"file:///C:/x/y.txt", u"y.txt"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(GetUrlAuthority(c.url), c.authority) << tw::Utf16ToUtf8(c.url);
}

TEST(HashUrlToHex, WritesTwoLowerCaseHexDigitsPerByte) {
  std::u16string first, again, other;
  ASSERT_EQ(HashUrlToHex(u"https://example.com/", 16, first), S_OK);
  ASSERT_EQ(HashUrlToHex(u"https://example.com/", 16, again), S_OK);
  ASSERT_EQ(HashUrlToHex(u"https://example.org/", 16, other), S_OK);
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(first.find_first_not_of(u"0123456789abcdef"), std::u16string::npos);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);

  // Compares with the system hash directly. Digits 0 and 1 must be byte 0 and digits 30 and 31
  // byte 15, which fixes the byte order as well as the zero padding of small bytes.
  std::vector<BYTE> bytes(16);
  ASSERT_EQ(UrlHashW(u"https://example.com/", bytes.data(), 16), S_OK);
  EXPECT_EQ(first.substr(0, 2), tw::WideFormat(u"%02x", bytes[0]));
  EXPECT_EQ(first.substr(30), tw::WideFormat(u"%02x", bytes[15]));
}

// Function keys are numbered upward from F1 at 0x70, so 0x79 is F10 and 0x87 is F24.
TEST(GetVirtualKeyName, NamesKeysAsTheLayoutDoesAndFunctionKeysWithoutOne) {
  const struct {
    UINT key;
    const char16_t* name;
  } cases[] = {
      {'Q', u"Q"},
      {0x2E, u"Delete"},  // asked as the extended key, not the number pad's
      {0x22, u"Page Down"},
      {0x25, u"Left"},
      {0x60, u"Num 0"},
      {0x79, u"F10"},
      {0x87, u"F24"},
  };
  for (const auto& c : cases) {
    std::u16string name;
    EXPECT_EQ(GetVirtualKeyName(c.key, name), S_OK) << c.key;
    EXPECT_EQ(name, c.name) << c.key;
  }
  std::u16string name = u"kept";
  // A key without a name fails and leaves the caller's text untouched, so callers can preset a
  // fallback.
  EXPECT_EQ(GetVirtualKeyName(0xFF, name), E_FAIL);
  EXPECT_EQ(name, u"kept");
}

}  // namespace
