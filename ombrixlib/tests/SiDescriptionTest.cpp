/*
 * Checks how extension addresses are graded and how a description file turns into a YSiDescription
 * record. The grading tests compare an address with a trusted prefix, which comes from a
 * PropertyService value or, without one, from a default. The record tests write a small ini text
 * to a fresh file, load it once and then question the record about its fields, its acceptance and
 * its archive address.
 */
#include "installer/YSiDescription.h"

#include <gtest/gtest.h>

#include <string>

#include "InstallerTestSupport.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "ombrixlib/YMisc.h"

namespace {

using namespace ombrixlib_test;

// Aims the trusted prefix at a site of the test and takes it away afterwards.
class ScopedTrustedPrefix {
 public:
  explicit ScopedTrustedPrefix(const std::u16string& prefix)
      : properties_(ServiceByName<YzIPropertyService>("PropertyService")) {
    properties_->SetValue(kKey, prefix.c_str());
  }
  // The value is removed, not put back to an earlier one, so the default prefix counts again.
  // DefaultPrefixIsTheHttpsExtensionSite depends on that when it runs in the same process.
  ~ScopedTrustedPrefix() { properties_->RemoveValue(kKey); }

 private:
  static constexpr const char16_t* kKey = u"app.smartinstaller.trusted.prefix";
  PropertyServicePtr properties_;
};

TEST(SiUriGradingTest, SuffixIsExactAndPrefixCountsOnlyAtTheStart) {
  ScopedTrustedPrefix trusted(u"https://ext.test/");
  struct Case {
    const char16_t* uri;
    EPermissionKind si;
    EPermissionKind sar;
  } cases[] = {
      {u"https://ext.test/a.si", kPermissionTrusted, kPermissionNotExtension},
      {u"HTTPS://EXT.TEST/a.si", kPermissionTrusted, kPermissionNotExtension},
      {u"https://ext.test/a.SI", kPermissionNotExtension, kPermissionNotExtension},
      {u"x.si", kPermissionOther, kPermissionNotExtension},
      {u".si", kPermissionNotExtension, kPermissionNotExtension},
      {u"http://ext.test/a.si", kPermissionOther, kPermissionNotExtension},
      {u"https://evil.test/?https://ext.test/a.si", kPermissionOther, kPermissionNotExtension},
      {u"https://ext.test.evil/a.si", kPermissionOther, kPermissionNotExtension},
      {u"abc.sar", kPermissionNotExtension, kPermissionNotExtension},
      {u"abcd.sar", kPermissionNotExtension, kPermissionOther},
      {u"https://ext.test/p/x.sar", kPermissionNotExtension, kPermissionTrusted},
      {u"https://ext.test/p/x.sar.gz", kPermissionNotExtension, kPermissionTrusted},
      {u"https://ext.test/p/x.SAR", kPermissionNotExtension, kPermissionNotExtension},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(YSmartInstallerManager::IsValidSiUri(c.uri), c.si) << tw::Utf16ToUtf8(c.uri);
    EXPECT_EQ(YSmartInstallerManager::IsValidSarUri(c.uri), c.sar) << tw::Utf16ToUtf8(c.uri);
  }
}

TEST(SiUriGradingTest, DefaultPrefixIsTheHttpsExtensionSite) {
  EXPECT_EQ(YSmartInstallerManager::IsValidSiUri(u"https://extensions.tarnwick.example/p/a.si"), kPermissionTrusted);
  EXPECT_EQ(YSmartInstallerManager::IsValidSiUri(u"http://extensions.tarnwick.example/p/a.si"), kPermissionOther);
}

TEST(SiPathNamesTest, LastSegmentsAndFileNames) {
  EXPECT_EQ(std::u16string(GetLastPathSegment(u"https://h/p/x.si")), u"x.si");
  // Null stands both for an address that ends in a slash and for one without a slash, so callers
  // must test the pointer before making a string of it.
  EXPECT_EQ(GetLastPathSegment(u"https://h/p/"), nullptr);
  EXPECT_EQ(GetLastPathSegment(u"noslash"), nullptr);
  for (const char16_t* bad : {u"", u".", u"..", u"a\\b", u"a:b", u"a\tb"}) {
    EXPECT_FALSE(IsSafeFileName(bad)) << tw::Utf16ToUtf8(bad);
  }
  // The length 3 is given because a string built from the pointer alone would end at the null
  // character and hold just "a".
  EXPECT_FALSE(IsSafeFileName(std::u16string(u"a\0b", 3)));
  EXPECT_TRUE(IsSafeFileName(u"Sample.si"));
}

class SiDescriptionTest : public ::testing::Test {
 protected:
  // The counter gives each description a file of its own (d1.si, d2.si), so a loop of cases never
  // loads the text of the case before.
  std::u16string Write(const std::string& text) {
    const fs::path path = fs::path(tw::testing::CurrentTestRoot()) / ("d" + std::to_string(++count_) + ".si");
    WriteBytes(path, text);
    return Wide(path);
  }
  int count_ = 0;
};

TEST_F(SiDescriptionTest, PluginFieldsAndStylesAreReadUpToTheFirstGap) {
  YSiDescription d;
  EXPECT_FALSE(d.Load(Wide(fs::path(tw::testing::CurrentTestRoot()) / "missing.si").c_str()));
  EXPECT_EQ(d.kind, kSiUnknown);
  // The values probe the parsing: the kind is in lower case, "3x" must read as 3, and the style
  // numbers skip 00002. The list therefore ends after 00001 with a count of 2, and Toolbar/Z under
  // 00003 is not reached. The failed load above must not mark the record as loaded, or this one
  // would read nothing.
  const std::u16string path = Write(
      "[Property]\nProductKind=plugin\nProductName=Sample\nVersion=3x\nSiUri=https://h/p/Sample.si\n"
      "SarUri=https://h/p/Sample.sar\nSarSize=12\nSpec=-1\nTarnwickVersion=2\nOffSettingEnabled=TRUE\n"
      "PreInstall=no\n[AddStyle]\n00000=Toolbar/X\n00001=Toolbar/Y/first\n00003=Toolbar/Z\n");
  ASSERT_TRUE(d.Load(path.c_str()));
  EXPECT_EQ(d.kind, kSiPlugin);
  EXPECT_EQ(std::u16string(d.productName.c_str()), u"Sample");
  EXPECT_EQ(d.version, 3u);
  EXPECT_EQ(d.sarSize, 12);
  EXPECT_EQ(d.formatLevel, 0xFFFFFFFFu) << "a negative format level reads as a large unsigned value";
  EXPECT_TRUE(d.offSettingEnabled);
  EXPECT_FALSE(d.preInstall);
  ASSERT_EQ(d.GetAddStyleCount(), 2u);
  EXPECT_EQ(std::u16string(d.GetAddStyle(1)), u"Toolbar/Y/first");
  EXPECT_EQ(d.GetAddStyle(2), nullptr);

  // The same file now says Skin. Load still answers true but keeps the first contents, so a new
  // description needs a new record.
  WriteBytes(fs::path(tw::Utf16ToUtf8(path)), "[Property]\nProductKind=Skin\n");
  ASSERT_TRUE(d.Load(path.c_str()));
  EXPECT_EQ(d.kind, kSiPlugin) << "a loaded record is not read again";
}

// The rows stand on both sides of each limit. A plugin passes at level 100 and 250 but not at 99,
// a skin passes at 100 but not at 101, and the unknown kind Theme fails even at 100. An empty
// application fits, and the name is compared without regard to case. The required build may equal
// the client's own; one more is refused.
TEST_F(SiDescriptionTest, AcceptanceChecksByKindApplicationAndClientBuild) {
  const unsigned build = YMisc::GetClientBuildNumber();
  struct Case {
    std::string kind;
    int formatLevel;
    std::string application;
    unsigned required;
    bool specOk, applicationOk, clientOk;
  } cases[] = {
      {"Plugin", 100, "", 0, true, true, true},
      {"Plugin", 250, "TARNWICK", build, true, true, true},
      {"Plugin", 99, "other", build + 1, false, false, false},
      {"Skin", 100, "tarnwick", 0, true, true, true},
      {"Skin", 101, "", 0, false, true, true},
      {"Style", 100, "", 0, true, true, true},
      {"Theme", 100, "", 0, false, true, true},
  };
  for (const Case& c : cases) {
    YSiDescription d;
    ASSERT_TRUE(d.Load(Write("[Property]\nProductKind=" + c.kind + "\nSpec=" + std::to_string(c.formatLevel) +
                             "\nApplication=" + c.application + "\nTarnwickVersion=" + std::to_string(c.required) + "\n")
                           .c_str()));
    EXPECT_EQ(d.IsSpecSupported(), c.specOk) << c.kind << " " << c.formatLevel;
    EXPECT_EQ(d.IsApplicationSupported(), c.applicationOk) << c.application;
    EXPECT_EQ(d.IsClientVersionSupported(), c.clientOk) << c.required;
  }
}

// The folder goes in front of the last path segment, and for plugins only; a skin keeps its
// address.
TEST_F(SiDescriptionTest, PluginArchivesAreFetchedFromTheUnicodeFolder) {
  struct Case {
    std::string kind;
    std::string sar;
    std::u16string expected;
  } cases[] = {
      {"Plugin", "https://h/plugins/x.sar", u"https://h/plugins/unicode/x.sar"},
      {"Plugin", "x.sar", u"x.sar/unicode/"},
      {"Skin", "https://h/skins/x.sar", u"https://h/skins/x.sar"},
  };
  for (const Case& c : cases) {
    YSiDescription d;
    ASSERT_TRUE(d.Load(Write("[Property]\nProductKind=" + c.kind + "\nSarUri=" + c.sar + "\n").c_str()));
    YString out;
    d.GetUnicodeSarUri(out);
    EXPECT_EQ(std::u16string(out.c_str()), c.expected) << c.sar;
  }
}

}  // namespace
