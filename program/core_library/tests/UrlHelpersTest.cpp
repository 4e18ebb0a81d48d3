#include <gtest/gtest.h>

#include <string>

#include "core_library/UrlHelpers.h"
#include "platform/utf16.h"

namespace {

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
      {u"example.com:8080/x", false},
      {u"co.jp", false},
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
