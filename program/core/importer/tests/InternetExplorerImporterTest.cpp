// The Internet Explorer source over a Favorites folder as Windows leaves it, named by the
// registry's shell folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "DescribeImport.h"
#include "InternetExplorerImporter.h"
#include "SourceFiles.h"
#include "platform/registry.h"
#include "platform/utf16.h"

namespace importer {
namespace {

namespace fs = std::filesystem;

void SetFavorites(const char16_t* key, const std::u16string& folder) {
  HKEY opened = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, &opened, nullptr), ERROR_SUCCESS);
  RegSetValueExW(opened, u"Favorites", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(folder.c_str()), DWORD((folder.size() + 1) * 2));
  RegCloseKey(opened);
}

void Shortcut(const fs::path& path, const std::string& url) { Write(path, "[InternetShortcut]\r\nURL=" + url + "\r\n"); }

TEST(InternetExplorerImporter, ReadsTheFavoritesFolderTheRegistryNamesFoldersFirstInNameOrder) {
  const fs::path favorites = fs::path(std::getenv("HOME")) / "Favorites";
  InternetExplorerImporter source;
  EXPECT_FALSE(source.IsAvailable()) << "no shell folder named";
  fs::create_directories(favorites);
  SetFavorites(u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", tw::Utf8ToUtf16(favorites.string()));
  EXPECT_EQ(FindFavoritesFolder(), tw::Utf8ToUtf16(favorites.string()));
  EXPECT_FALSE(source.IsAvailable()) << "an empty folder";
  EXPECT_FALSE(source.CanImportHistory());

  Shortcut(favorites / "b.url", "https://b.example/");
  Shortcut(favorites / "A.URL", "https://a.example/");
  Shortcut(favorites / "Ｃ.url", "https://c.example/");  // full-width: sorts as "C"
  Write(favorites / "notes.txt", "not a shortcut");
  Shortcut(favorites / "c" / "in c.url", "https://in-c.example/");
  Shortcut(favorites / "a" / "in a.url", "https://in-a.example/");
  Write(favorites / "a" / "broken.url", "no shortcut here");
  Shortcut(favorites / "Links" / "On the bar.url", "https://bar.example/");
  // The user's own variables, as the registry's shell folders keep the path.
  SetFavorites(u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", u"%HOME%/Favorites");
  ASSERT_TRUE(source.IsAvailable());
  const std::u16string path = source.GetSourcePath();
  EXPECT_EQ(path, tw::Utf8ToUtf16(favorites.string()));
  const BookmarkImport import = source.ReadBookmarks(path);
  EXPECT_EQ(Describe(import),
            "folder a\n"
            "  bookmark broken <>\n"
            "  bookmark in a <https://in-a.example/>\n"
            "folder c\n"
            "  bookmark in c <https://in-c.example/>\n"
            "folder Links\n"
            "  bookmark On the bar <https://bar.example/>\n"
            "bookmark A <https://a.example/>\n"
            "bookmark b <https://b.example/>\n"
            "bookmark Ｃ <https://c.example/>\n"
            "bar 2\n");
}

}  // namespace
}  // namespace importer
