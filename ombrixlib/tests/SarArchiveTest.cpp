/*
 * Writes archives and manifests as plain bytes and checks what the unpacker and the manifest
 * parser make of them. An archive goes to a.sar under the current test root, UnpackSar reads it
 * from there, and its members are read back from the paths that SarMemberPath gives. Manifests
 * come from test keys and pass two separate steps, first the parse and then the signature check.
 */
#include "installer/SarArchive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InstallerTestSupport.h"
#include "installer/PackageSignature.h"

namespace {

using namespace ombrixlib_test;

class SarArchiveTest : public ::testing::Test {
 protected:
  std::u16string Write(const std::string& bytes) {
    const fs::path path = fs::path(tw::testing::CurrentTestRoot()) / "a.sar";
    WriteBytes(path, bytes);
    return Wide(path);
  }
  static std::string Member(int index) { return ReadBytes(fs::path(tw::Utf16ToUtf8(SarMemberPath(index)))); }
};

// The sums follow from the member sizes, not from their bytes: sizes 0 and 2 give 2, and 259
// passes for one member of 3 because 259 - 256 = 3. A wrong or missing checksum still leaves the
// member counted.
TEST_F(SarArchiveTest, ChecksumAndMemberFormsDecideTheArchive) {
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
    int members;
  } cases[] = {
      {"one member", "3\nabc\nCheckSum=3", true, 1},
      {"sum modulo 256", "3\nabc\nCheckSum=259", true, 1},
      {"wrong sum", "3\nabc\nCheckSum=4", false, 1},
      {"no checksum line", "3\nabc\n", false, 1},
      {"no member", "CheckSum=0", true, 0},
      {"empty member", "0\n\n2\nxy\nCheckSum=2", true, 2},
      {"negative size", "-3\nabc\nCheckSum=253", false, 0},
      {"signed size", "+3\nabc\nCheckSum=3", false, 0},
      {"size beyond the archive", "99999999999\nabc\nCheckSum=0", false, 0},
      {"truncated member", "10\nabc", false, 0},
      {"missing separator", "3\nabc", false, 0},
      {"other checksum spelling", "3\nabc\nChecksum=3", false, 1},
  };
  for (const Case& c : cases) {
    // Starting at -1 shows that the count is written even when the archive is refused at its first
    // size.
    int count = -1;
    EXPECT_EQ(UnpackSar(Write(c.bytes), count), c.ok) << c.name;
    EXPECT_EQ(count, c.members) << c.name;
  }
}

TEST_F(SarArchiveTest, MembersLandInNumberedTemporaryFilesWithTheirDigests) {
  const std::string big(200000, 'q');
  int count = 0;
  std::vector<std::string> digests;
  ASSERT_TRUE(UnpackSar(Write(MakeSarArchive({"abc", "", big})), count, &digests));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(Member(0), "abc");
  EXPECT_EQ(Member(1), "");
  EXPECT_EQ(Member(2), big);
  EXPECT_EQ(digests, (std::vector<std::string>{Sha256Hex("abc"), Sha256Hex(""), Sha256Hex(big)}));
  // 27 is the length of the expected ending, in which the index is padded to eight digits.
  EXPECT_EQ(tw::Utf16ToUtf8(SarMemberPath(7)).substr(tw::Utf16ToUtf8(SarMemberPath(7)).size() - 27),
            "/Tarnwick_Sar_Temp_00000007");
}

TEST(PackageManifestTest, OnlyTheExactFormSignedByATrustedKeyPasses) {
  const fs::path folder = tw::testing::CurrentTestRoot();
  TestPackageKey trusted(folder);
  TestPackageKey stranger(folder, false);
  const std::string good = trusted.Manifest("desc", {"m0", "m1"});
  PackageManifest manifest;
  ASSERT_TRUE(ParsePackageManifest(good, manifest));
  EXPECT_EQ(manifest.memberDigests.size(), 2u);
  EXPECT_TRUE(IsManifestSignatureTrusted(manifest));

  ASSERT_TRUE(ParsePackageManifest(stranger.Manifest("desc", {"m0"}), manifest));
  EXPECT_FALSE(IsManifestSignatureTrusted(manifest)) << "a key nobody trusts";

  std::string changed = good;
  // Flips the lowest bit of the first character after "member ": a '4' becomes '5', but an 'a'
  // becomes a backquote. Either the parse or the signature check may refuse the result, so the two
  // are joined.
  changed[changed.find("member ") + 7] ^= 1;
  EXPECT_FALSE(ParsePackageManifest(changed, manifest) && IsManifestSignatureTrusted(manifest));
  for (const std::string& bad : {std::string(), good.substr(0, good.size() - 1), "x" + good, good + "extra\n",
                                 std::string("tarnwick-package 1\ndescription 00\nsignature AAAA\n")}) {
    EXPECT_FALSE(ParsePackageManifest(bad, manifest)) << bad;
  }
}

}  // namespace
