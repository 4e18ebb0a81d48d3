// The addresses of a Trident page's icon, feeds and links as discovery works them out.
#include <gtest/gtest.h>

#include <string>

#include "FaviconAddress.h"
#include "platform/utf16.h"

namespace {

// A reference starting with "//" takes only the page's scheme, "../" climbs from the page's
// directory, and "/" keeps host and port but drops path and query. A page that is no address gives
// an empty result.
TEST(FaviconAddressTest, IconReferencesResolveAgainstThePage) {
  struct Case {
    const char16_t* page;
    const char16_t* reference;
    const char16_t* icon;
  } cases[] = {
      {u"https://host.example/p/q.html", u"//cdn.example/i.ico", u"https://cdn.example/i.ico"},
      {u"http://host.example/a/b/page.html", u"../img/fav.ico", u"http://host.example/a/img/fav.ico"},
      {u"http://host.example/a/b/page.html", u"fav.ico", u"http://host.example/a/b/fav.ico"},
      {u"http://host.example:8080/a/b.html?x=1", u"/i/fav.ico", u"http://host.example:8080/i/fav.ico"},
      {u"http://host.example/a/", u"http://other.example/x.ico", u"http://other.example/x.ico"},
      {u"not an address", u"x.ico", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::u16string(c.icon), ResolveIconAddress(c.page, c.reference)) << tw::Utf16ToUtf8(c.reference);
  // Without an icon link the site's own icon, without the port.
  EXPECT_EQ(u"https://host.example/favicon.ico", DefaultFaviconAddress(u"https://user@host.example:8443/a/b"));
  // Without a host there is nothing to build on, so the answer is empty. The address above keeps
  // its scheme and host and loses the user name, port and path.
  EXPECT_EQ(u"", DefaultFaviconAddress(u"about"));
}

TEST(FaviconAddressTest, FeedAndLinkReferencesResolveAgainstTheSiteRootAndDirectory) {
  const std::u16string page = u"http://host.example/dir/sub2/page.html";
  // Root and directory are worked out once from the page and then passed to each resolution; both
  // end in a slash, so a reference can be appended directly.
  const std::u16string root = AddressSiteRoot(page);
  const std::u16string directory = AddressDirectory(page);
  EXPECT_EQ(u"http://host.example/", root);
  EXPECT_EQ(u"http://host.example/dir/sub2/", directory);
  // "/top.xml" goes onto the root, the other relative ones onto the directory. "./../../x.xml"
  // climbs from /dir/sub2/ two levels to /x.xml, "&amp;" becomes "&", and an absolute reference
  // keeps its host but has its backslash turned round.
  struct Case {
    const char16_t* reference;
    const char16_t* address;
  } cases[] = {
      {u"sub/feed.xml?a=1&amp;b=2", u"http://host.example/dir/sub2/sub/feed.xml?a=1&b=2"},
      {u"/top.xml", u"http://host.example/top.xml"},
      {u"../up.xml", u"http://host.example/dir/up.xml"},
      {u"./../../x.xml", u"http://host.example/x.xml"},
      {u"https://other.example/a\\b.xml", u"https://other.example/a/b.xml"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::u16string(c.address), ResolveLinkAddress(root, directory, c.reference)) << tw::Utf16ToUtf8(c.reference);
  // For a Windows path the root is the drive with its backslash.
  EXPECT_EQ(u"C:\\", AddressSiteRoot(u"C:\\pages\\a.html"));
}

TEST(FaviconAddressTest, RelativePathsAndTheRelativeTest) {
  struct Case {
    const char16_t* base;
    // True in the cases separated by "/", false in the one separated by "\".
    bool slash;
    const char16_t* relative;
    const char16_t* combined;
  } cases[] = {
      {u"/a/b/page.html#old", true, u"#new", u"/a/b/page.html#new"},
      {u"/a/b/page.html", true, u"./c/../d.html", u"/a/b/d.html"},
      {u"http://host.example/a/b.html", true, u"/x.html", u"http://host.example/x.html"},
      {u"c:\\a\\b\\", false, u"..\\c.txt", u"c:\\a\\c.txt"},
      {u"", true, u"../x", u""},
  };
  // "#new" replaces the old fragment, "c/.." cancels out, "/x.html" keeps scheme and host, and an
  // empty base gives an empty result whatever the reference.
  for (const Case& c : cases)
    EXPECT_EQ(std::u16string(c.combined), CombineRelativePath(c.base, c.slash, c.relative)) << tw::Utf16ToUtf8(c.relative);
  // A colon alone does not make an address absolute: "mailto:x" still counts as relative. It takes
  // "://", a drive letter or a leading double backslash.
  for (const char16_t* relative : {u"a/b", u"/a", u"../a", u"mailto:x"}) EXPECT_TRUE(IsRelativeAddress(relative));
  for (const char16_t* absolute : {u"http://a/", u"svn+ssh://a/", u"C:\\x", u"\\\\server\\share"})
    EXPECT_FALSE(IsRelativeAddress(absolute)) << tw::Utf16ToUtf8(absolute);
}

}  // namespace
