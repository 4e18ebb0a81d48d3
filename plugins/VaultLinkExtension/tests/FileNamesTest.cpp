// The names of the files sent to web services, made from the title, the address, the reply's
// headers and the data, and the test of addresses whose page is saved as it is.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "account/FileNames.h"
#include "core_library/RefHolder.h"
#include "platform/com/stream.h"
#include "platform/net/urlcache.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

// The stream owns its memory and frees it on release. Writing leaves the position at the end, and
// several names below are made from one such stream, so the type must be found wherever the
// position stands.
ComPtr<IStream> StreamOf(const std::string& bytes) {
  ComPtr<IStream> stream;
  CreateStreamOnHGlobal(nullptr, TRUE, stream.Put());
  stream->Write(bytes.data(), ULONG(bytes.size()), nullptr);
  return stream;
}

// A path as a "file://" address writes it: its blanks escaped.
std::u16string UrlEncodePath(const std::u16string& path) {
  // Only blanks are replaced, so "/cached page.html" becomes "/cached%20page.html"; a percent sign
  // already in the path would pass through unchanged.
  std::u16string out;
  for (char16_t c : path) out += c == u' ' ? std::u16string(u"%20") : std::u16string(1, c);
  return out;
}

// regex_match needs the whole name to fit, so an empty pattern accepts nothing but an empty name.
// The comparison is over UTF-8 bytes, which is why a Japanese name can be given as escaped bytes.
bool Matches(const std::u16string& text, const char* pattern) { return std::regex_match(tw::Utf16ToUtf8(text), std::regex(pattern)); }

TEST(VaultLinkFileNames, DownloadNamesComeFromTheReplyTheAddressOrTheTitle) {
  tw::testing::ScopedPlatformRoot root;
  const ComPtr<IStream> jpeg = StreamOf("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00");
  struct Row {
    const char* what;
    const char16_t* address;
    const char16_t* title;
    IStream* stream;
    const char16_t* contentType;
    const char16_t* disposition;
    const char16_t* kind;
    // Names made from a title carry 14 digits that differ from run to run, so a pattern stands in
    // place of a fixed text.
    const char* name;  // a pattern
  };
  // The 30 characters of the long title are cut after "y", the 25th, before the digits and
  // extension are added. A name taken from the address or the disposition gets no digits. A PDF
  // where an image was wanted gives an empty name, not an error.
  const Row rows[] = {
      {"the address's JPEG name", u"http://h/photos/cat.jpg?size=2", u"A cat", jpeg.Get(), u"", u"", u"", "cat\\.jpg"},
      {"the title and the sniffed type's extension", u"http://h/dir/", u"Pictures of cats", jpeg.Get(), u"", u"", u"",
       "Pictures of cats_[0-9]{14}\\.jpg"},
      {"a long title cut to 25", u"http://h/", u"abcdefghijklmnopqrstuvwxyz0123", nullptr, u"application/pdf", u"", u"",
       "abcdefghijklmnopqrstuvwxy_[0-9]{14}\\.pdf"},
      {"the disposition's quoted name", u"http://h/get", u"T", nullptr, u"", u"attachment; filename=\"report 1.pdf\"", u"",
       "report 1\\.pdf"},
      {"an image wanted but a PDF given", u"http://h/", u"T", nullptr, u"application/pdf; charset=x", u"", u"image", ""},
      {"the percent-decoded name", u"http://h/%E6%A4%9C%E7%B4%A2.png", u"T", nullptr, u"", u"", u"", "\xE6\xA4\x9C\xE7\xB4\xA2\\.png"},
      {"a name whose extension the type changes", u"http://h/page.php", u"Page", nullptr, u"application/pdf", u"", u"",
       "page\\.php"},
  };
  for (const Row& row : rows) {
    const std::u16string name = MakeDownloadFileName(row.address, row.title, row.stream, row.contentType, row.disposition, row.kind);
    EXPECT_TRUE(Matches(name, row.name)) << row.what << ": " << tw::Utf16ToUtf8(name);
  }
  // An empty title becomes "notitle", and without data the given extension stands. The date has
  // the form 2027-01-01, ten characters with its hyphens.
  EXPECT_TRUE(Matches(MakeCaptureFileName(u"", nullptr, u".png"), "notitle [0-9]{4}-[0-9]{2}-[0-9]{2}\\.png"));
  // The JPEG data wins over the ".png" that the caller passes.
  EXPECT_TRUE(Matches(MakeCaptureFileName(u"Page", jpeg.Get(), u".png"), "Page [0-9-]{10}\\.jpg"));
}

TEST(VaultLinkFileNames, DirectSaveAddressesAndCleanNames) {
  tw::testing::ScopedPlatformRoot root;
  // The extension counts whatever its case and with the query left out, so "REPORT.PDF?x=1" is
  // saved directly. An unescaped blank rules an address out even though it ends in ".pdf".
  const std::pair<const char16_t*, bool> addresses[] = {
      {u"http://h/doc/REPORT.PDF?x=1", true}, {u"http://h/notes.txt", true},  {u"http://h/p.png", true},
      {u"http://h/index.html", false},        {u"http://h/dir/", false},      {u"http://h/noextension", false},
      {u"http://h/a b.pdf", false},
  };
  for (const auto& [address, direct] : addresses) EXPECT_EQ(IsDirectSaveUrl(address), direct) << tw::Utf16ToUtf8(address);
  // The slash and the colon become underscores, while the tab vanishes and joins "c" and "d". The
  // eight characters after "d", the line break's two among them, give eight underscores.
  EXPECT_EQ(CleanFileName(u"a/b:c\td*?\"<>|\r\n"), u"a_b_cd________");
}

TEST(VaultLinkFileNames, StreamsComeFromLocalFilesDataAddressesAndTheUrlCache) {
  tw::testing::ScopedPlatformRoot root;
  // A missing stream reads as "(none)", so it cannot be mistaken for one that is there but empty.
  // At most 64 bytes are read, enough for the texts used here.
  auto text = [](const ComPtr<IStream>& stream) {
    std::string bytes(64, '\0');
    ULONG read = 0;
    if (stream) stream->Read(bytes.data(), ULONG(bytes.size()), &read);
    return stream ? bytes.substr(0, read) : std::string("(none)");
  };
  const std::string file = root.path() + "/cached page.html";
  std::ofstream(file) << "cached";
  const std::u16string wideFile = tw::Utf8ToUtf16(file);
  // This puts the file into the URL cache under the address; the lookups below depend on it, so
  // the test stops here if it fails.
  ASSERT_TRUE(CommitUrlCacheEntryW(u"http://h/page", wideFile.c_str(), FILETIME{}, FILETIME{}, NORMAL_CACHE_ENTRY, u"", 0,
                                   nullptr, nullptr));
  EXPECT_EQ(FindUrlCacheFile(u"http://h/page"), wideFile);
  // The address must match exactly: a trailing slash makes it another entry, and a miss is an
  // empty path.
  EXPECT_EQ(FindUrlCacheFile(u"http://h/page/"), u"");
  EXPECT_EQ(text(LoadStreamFromUrl(u"http://h/page")), "cached");
  // The file's name holds a blank, so this succeeds only if the loader turns "%20" back before it
  // opens the file.
  EXPECT_EQ(text(LoadStreamFromUrl(u"file://" + UrlEncodePath(wideFile))), "cached");
  EXPECT_EQ(text(LoadStreamFromUrl(u"data:text/plain;base64,aGVsbG8=")), "hello");
  // Data that is not base64 gives no stream at all, rather than an empty one.
  EXPECT_EQ(text(LoadStreamFromUrl(u"data:text/plain;base64,!!")), "(none)");
  EXPECT_EQ(text(LoadStreamFromUrl(u"http://h/not-cached")), "(none)");
  // 32 hexadecimal digits, 4 hyphens and the 2 braces around them.
  EXPECT_EQ(NewGuidString().size(), 38u);
}

}  // namespace
