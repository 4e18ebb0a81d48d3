/*
 * Checks how relative paths are built and how a link in the startup folder is mirrored as a
 * desktop autostart entry. The path test runs a table through PathRelativePathToW. The link test
 * moves the platform root and the configuration folder to a temporary place, writes a link,
 * compares the entry's text, and then deletes the link and expects both files to be gone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/kernel/file.h"
#include "platform/shell.h"
#include "platform/testing/ScopedEnvironment.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;

TEST(PathRelativePath, RelativePathsClimbToTheCommonFolderAndWriteSlashes) {
  struct Case {
    const char16_t* from;
    DWORD fromAttributes;
    const char16_t* to;
    const char16_t* relative;  // null: refused
  };
  const DWORD folder = FILE_ATTRIBUTE_DIRECTORY;
  // The attributes decide where climbing starts: with 0 the source is a file, so
  // "/p/profile/page.html" counts from "/p/profile". From "\p\a\b" to "/p/c" only "/p" is shared,
  // so two steps up give "../../c". Dot segments are resolved before comparing, and a final slash
  // is dropped.
  const Case cases[] = {
      {u"/p/profile/option/", folder, u"/p/setting/option/resources/", u"../../setting/option/resources"},
      {u"/p/profile/option", folder, u"/p/profile/option/img/a.png", u"./img/a.png"},
      {u"/p/profile/option", folder, u"/p/profile/option", u"."},
      {u"/p/profile/page.html", 0, u"/p/profile/img/a.png", u"./img/a.png"},
      {u"\\p\\a\\b", folder, u"/p/c", u"../../c"},
      {u"/p/a/./x/../b", folder, u"/p/a/c", u"../c"},
      {u"relative/a", folder, u"/absolute/b", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(tw::Utf16ToUtf8(c.from) + " -> " + tw::Utf16ToUtf8(c.to));
    // The buffer starts as "x" so that a refusal is seen to empty it.
    char16_t out[260] = u"x";
    const BOOL made = PathRelativePathToW(out, c.from, c.fromAttributes, c.to, folder);
    if (!c.relative) {
      EXPECT_FALSE(made);
      EXPECT_EQ(out[0], 0);
      continue;
    }
    ASSERT_TRUE(made);
    EXPECT_EQ(std::u16string(out), c.relative);
  }
  char16_t small[260];
  // The result would need over 300 characters, more than the 260 a path buffer holds, so the call
  // must fail.
  const std::u16string deep = u"/" + std::u16string(300, u'a');
  EXPECT_FALSE(PathRelativePathToW(small, u"/b", FILE_ATTRIBUTE_DIRECTORY, deep.c_str(), FILE_ATTRIBUTE_DIRECTORY));
}

// A file that cannot be opened reads as an empty text, so a missing entry shows up as a failed
// comparison.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ShellStartupLink, ALinkInTheStartupFolderIsAlsoAnAutostartEntryAndGoesWithIt) {
  tw::testing::ScopedPlatformRoot root;
  // This must follow root, whose path it uses. It is undone first, while the root still exists.
  tw::testing::ScopedEnvironment config("XDG_CONFIG_HOME", root.path() + "/config");
  const fs::path startup = tw::Utf16ToUtf8(tw::SpecialFolderPath(CSIDL_STARTUP));
  fs::create_directories(startup);
  const std::u16string link = tw::Utf8ToUtf16((startup / "Launch \"me\".lnk").string());
  tw::ShellLinkData data;
  // The space and the dollar sign make the quoting in the entry visible.
  data.target = u"/opt/my tools/launch$er";
  data.arguments = u"/hidden \"two words\"";
  data.workingDirectory = u"/opt/my tools";
  ASSERT_EQ(tw::WriteShellLink(link.c_str(), data), S_OK);
  const fs::path entry = fs::path(root.path()) / "config/autostart/Launch \"me\".desktop";
  // The name is the link's file name without its extension. The arguments are split first and then
  // quoted one by one, so /hidden gains quotes it did not have, and the dollar sign gets a
  // backslash.
  EXPECT_EQ(Read(entry),
            "[Desktop Entry]\nType=Application\nName=Launch \"me\"\n"
            "Exec=\"/opt/my tools/launch\\$er\" \"/hidden\" \"two words\"\nPath=/opt/my tools\n");
  EXPECT_EQ(tw::AutostartFolder(), tw::Utf8ToUtf16(root.path() + "/config/autostart"));

  // A link anywhere else is a link only.
  const std::u16string elsewhere = tw::Utf8ToUtf16(root.path() + "/Other.lnk");
  ASSERT_EQ(tw::WriteShellLink(elsewhere.c_str(), data), S_OK);
  EXPECT_FALSE(fs::exists(fs::path(root.path()) / "config/autostart/Other.desktop"));

  // Deleting the link takes the entry along. Deleting it again reports the missing file, while a
  // link that never had an entry is deleted without an error.
  ASSERT_EQ(tw::DeleteShellLink(link.c_str()), S_OK);
  EXPECT_FALSE(fs::exists(tw::Utf16ToUtf8(link)));
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_EQ(tw::DeleteShellLink(link.c_str()), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(tw::DeleteShellLink(elsewhere.c_str()), S_OK);
}

}  // namespace
