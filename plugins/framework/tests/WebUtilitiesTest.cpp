// Form values percent-encoded and decoded, links made absolute against a base, and the file
// name of a download from its address or its Content-Disposition.
#include <gtest/gtest.h>

#include "framework/RegExpWrap.h"
#include "framework/WebUtilities.h"
#include "platform/registry.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

// Encoding and decoding are not exact inverses: a space is encoded as "+", but UrlDecode leaves
// "+" as it is and turns only %20 into a space.
TEST(WebUtilities, FormValuesAreEncodedAndDecodedByteByByte) {
  // The space becomes "+", the slash %2F, and the two UTF-8 bytes of the last letter are escaped
  // one by one.
  EXPECT_EQ(UrlEncodeUtf8(tw::Utf16ToUtf8(u"a b/\u00fc")), "a+b%2F%C3%BC");
  // Letters, digits, "-", "." and "_" stay as they are, while "~" is escaped.
  EXPECT_EQ(UrlEncodeUtf8("A-z.0_9~"), "A-z.0_9%7E");
  // The expected text is a std::string because "%zz" decodes to a single zero byte, which a C
  // string would lose. An escape cut short at the end stays as text, while one with bad digits
  // still yields a byte: "%4z" gives 4, not 0x40.
  struct Case {
    const char* text;
    std::string decoded;
  } cases[] = {{"100%", "100%"}, {"%4", "%4"}, {"a%20b", "a b"}, {"a+b", "a+b"}, {"%zz", std::string(1, '\0')},
               {"%4z", "\x04"},   {"%C3%BC", "\xC3\xBC"}};
  for (const Case& c : cases) EXPECT_EQ(UrlDecode(c.text), c.decoded) << c.text;
  // The wide variant reads the decoded bytes as UTF-8, so C3 A9 becomes one character.
  EXPECT_EQ(UrlDecodeW(u"caf%C3%A9"), u"caf\u00e9");
}

TEST(WebUtilities, TheCharacterSetOfEscapedSearchWordsIsGuessedFromTheirBytes) {
  // The Shift-JIS row mixes escapes with plain letters, as in "%83e", because the second byte of a
  // pair can be an ASCII character; the guess must take both together. Plain ASCII and empty text
  // come out as UTF-8.
  struct Case {
    const char16_t* text;
    const char16_t* charset;
  } cases[] = {
      {u"%93%FA%96%7B%8C%EA%82%CC%95%B6%8F%CD%82%F0%8C%9F%8D%F5%82%B7%82%E9%82%BD%82%DF%82%CC%83e%83L%83X%83g%82%C5%82%B7",
       u"SHIFT-JIS"},
      {u"%C6%FC%CB%DC%B8%EC%A4%CE%CA%B8%BE%CF%A4%F2%B8%A1%BA%F7%A4%B9%A4%EB%A4%BF%A4%E1%A4%CE%A5%C6%A5%AD%A5%B9%A5%C8%A4%C7%A4%B9",
       u"EUC-JP"},
      {u"%E6%97%A5%E6%9C%AC%E8%AA%9E%E3%81%AE%E6%96%87%E7%AB%A0%E3%82%92%E6%A4%9C%E7%B4%A2", u"UTF-8"},
      // Unescaped text is read as its UTF-8 bytes.
      {u"\u691c\u7d22\u3059\u308b\u305f\u3081\u306e\u30c6\u30ad\u30b9\u30c8", u"UTF-8"},
      {u"plain+words", u"UTF-8"},
      {u"", u"UTF-8"},
  };
  for (const Case& c : cases) EXPECT_EQ(GuessUrlTextCharset(c.text), c.charset) << tw::Utf16ToUtf8(c.text);
}

TEST(WebUtilities, LinksAreMadeAbsoluteAgainstTheBase) {
  const std::u16string base = u"http://user:pw@example.com:8080/a/b.html";
  // A plain name replaces what follows the last slash of the base's path, and a leading slash
  // replaces the whole path. Both keep the user, password and port, while a link with its own
  // scheme is returned unchanged.
  struct Case {
    const char16_t* link;
    const char16_t* absolute;
  } cases[] = {{u"c.png", u"http://user:pw@example.com:8080/a/c.png"},
               {u"/x", u"http://user:pw@example.com:8080/x"},
               {u"https://other.example/y", u"https://other.example/y"}};
  for (const Case& c : cases) EXPECT_EQ(MakeAbsoluteUrl(base, c.link), c.absolute) << tw::Utf16ToUtf8(c.link);
  // A base that names no port gives none, though the parser reports the scheme's.
  EXPECT_EQ(GetUrlPort(u"http://example.com/a/b.html"), 80);
  EXPECT_EQ(MakeAbsoluteUrl(u"http://example.com/a/b.html", u"c.png"), u"http://example.com/a/c.png");
  // With a base that cannot be parsed, the link comes back as it was given.
  EXPECT_EQ(MakeAbsoluteUrl(u"not a url", u"c.png"), u"c.png");
  // The directory runs up to and including the last slash; without a slash it is empty.
  EXPECT_EQ(GetUrlDirectory(u"/a/b.html"), u"/a/");
  EXPECT_EQ(GetUrlDirectory(u"b.html"), u"");
}

TEST(WebUtilities, ADownloadsFileNameComesFromItsAddressOrItsDisposition) {
  EXPECT_EQ(ExtractFileNameFromUrl(u"https://example.com/p/f.zip?x=1#top"), u"f.zip");
  // The cut is also made at "&", even where no "?" comes before it.
  EXPECT_EQ(CutUrlAtQuery(u"https://example.com/p&q"), u"https://example.com/p");
  // The name is found at the start of the value or directly after "attachment;", in upper or lower
  // case. After another parameter such as size=3 it is not found, though the value still counts as
  // an attachment. An inline value gives no name.
  struct Case {
    const char16_t* value;
    const char16_t* name;
    bool attachment;
  } cases[] = {{u"attachment; filename=\"report 1.pdf\"", u"report 1.pdf", true},
               {u"inline; filename=\"report.pdf\"", u"", false},
               {u"filename=plain.txt", u"plain.txt", false},
               {u"ATTACHMENT; FileName=a.txt; size=3", u"a.txt", true},
               {u"attachment; size=3; filename=a.txt", u"", true}};
  for (const Case& c : cases) {
    // Starting from the opposite of the expected value makes a row fail if the call never sets the
    // flag.
    bool attachment = !c.attachment;
    EXPECT_EQ(ParseContentDisposition(c.value, attachment), c.name) << tw::Utf16ToUtf8(c.value);
    EXPECT_EQ(attachment, c.attachment) << tw::Utf16ToUtf8(c.value);
  }
}

TEST(WebUtilities, RegularExpressionsFindTheFirstMatch) {
  ComPtr<IRegExpWrap> either = CreateRegExpWrap(u"a|ab", false);
  // A match may begin anywhere in the text, whereas a full match requires the first match found to
  // cover all of it.
  EXPECT_TRUE(either->IsMatch(u"xxab"));
  EXPECT_FALSE(either->IsFullMatch(u"ab"));  // the first match is "a"
  INT index = -1, length = -1;
  EXPECT_TRUE(either->Match(u"\u65e5ab", index, length));
  // Positions count from 1 and in characters, not UTF-8 bytes: the character before "ab" takes
  // place 1, so "a" is at 2. That leaves 0 free to mean no match.
  EXPECT_EQ(index, 2);
  EXPECT_EQ(length, 1);
  // A failed match overwrites the 2 and 1 left by the previous call with zeros.
  EXPECT_FALSE(either->Match(u"zz", index, length));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(length, 0);
  EXPECT_TRUE(CreateRegExpWrap(u"^HELLO$", true)->IsFullMatch(u"hello"));
  EXPECT_FALSE(CreateRegExpWrap(u"^HELLO$", false)->IsMatch(u"hello"));
  // A pattern that cannot be compiled is reported when the object is created, not at the first
  // match.
  EXPECT_THROW(CreateRegExpWrap(u"(unclosed", false), std::runtime_error);
}

TEST(WebUtilities, MimeTypesOfRegisteredExtensionsAndOfStreams) {
  tw::testing::ScopedPlatformRoot root;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"MIME\\DataBase\\Content Type\\image/png", 0, nullptr, 0, KEY_WRITE,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::u16string png = u".png";
  // The size of a REG_SZ value is in bytes and includes the terminating null: (4 + 1) * 2 = 10
  // here.
  RegSetValueExW(key, u"Extension", 0, REG_SZ, reinterpret_cast<const BYTE*>(png.c_str()),
                 DWORD((png.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
  EXPECT_EQ(GetExtensionOfMimeType(u"image/png"), u".png");
  EXPECT_EQ(GetExtensionOfMimeType(u"image/none"), u"");
  EXPECT_EQ(GetExtensionOfMimeType(u""), u"");

  ComPtr<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), S_OK);
  // An empty stream has no type, and asking is not an error.
  EXPECT_EQ(GetStreamMimeType(stream.Get()), u"");
  const std::string gif = "GIF89a" + std::string(400, '\x01');
  stream->Write(gif.data(), ULONG(gif.size()), nullptr);
  LARGE_INTEGER move{};
  // Position 10 lies beyond the GIF signature, so the type can be found only by reading from the
  // start of the stream.
  move.QuadPart = 10;
  stream->Seek(move, STREAM_SEEK_SET, nullptr);
  EXPECT_EQ(GetStreamMimeType(stream.Get()), u"image/gif");
  ULARGE_INTEGER position{};
  move.QuadPart = 0;
  // A move of 0 from the current place changes nothing and just reports the position, which must
  // be back at 10.
  stream->Seek(move, STREAM_SEEK_CUR, &position);
  EXPECT_EQ(position.QuadPart, 10u);
  EXPECT_EQ(GetStreamMimeType(nullptr), u"");
}

}  // namespace
