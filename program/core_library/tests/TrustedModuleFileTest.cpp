/*
 * Checks which module files IsTrustedModuleFile accepts, using real files, links and folders whose
 * modes are set explicitly. Ownership, file type and the write permissions of both the file and
 * its folder all affect the answer.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core_library/TrustedModuleFile.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;

bool Trusted(const fs::path& path) { return IsTrustedModuleFile(tw::Utf8ToUtf16(path.string()).c_str()); }

TEST(TrustedModuleFile, OnlyFilesNobodyElseCanChangeAreTrusted) {
  tw::testing::ScopedTempDir temp;
  // A file writable by its group or by others is refused. For the folder, write access for others
  // is enough to refuse, because whoever can write there can replace the file whatever the file's
  // own mode is.
  const struct {
    const char* name;
    unsigned folderMode;
    unsigned fileMode;
    bool trusted;
  } cases[] = {
      {"private", 0755, 0644, true},
      {"group-folder", 0775, 0600, true},
      {"group-writable", 0755, 0664, false},
      {"others-writable", 0755, 0646, false},
      {"others-folder", 0757, 0644, false},
  };
  for (const auto& c : cases) {
    fs::path folder = fs::path(temp.path()) / c.name;
    fs::create_directory(folder);
    fs::path file = folder / "Module.yx";
    std::ofstream(file) << "x";
    // Set explicitly, since the umask would alter the modes given at creation.
    fs::permissions(file, fs::perms(c.fileMode));
    fs::permissions(folder, fs::perms(c.folderMode));
    EXPECT_EQ(Trusted(file), c.trusted) << c.name;
  }
}

TEST(TrustedModuleFile, LinksFoldersMissingFilesAndOtherOwnersAreRefused) {
  tw::testing::ScopedTempDir temp;
  fs::path folder = temp.path();
  fs::permissions(folder, fs::perms(0755));
  std::ofstream(folder / "Real.yx") << "x";
  fs::permissions(folder / "Real.yx", fs::perms(0644));
  fs::create_symlink(folder / "Real.yx", folder / "Link.yx");
  fs::create_directory(folder / "Folder.yx");
  EXPECT_TRUE(Trusted(folder / "Real.yx"));
  EXPECT_FALSE(Trusted(folder / "Link.yx"));
  EXPECT_FALSE(Trusted(folder / "Folder.yx"));
  EXPECT_FALSE(Trusted(folder / "Missing.yx"));
  EXPECT_FALSE(IsTrustedModuleFile(nullptr));
  // Only root may give a file away, so the other-owner case runs only then.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown((folder / "Real.yx").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(Trusted(folder / "Real.yx"));
  }
}

}  // namespace
