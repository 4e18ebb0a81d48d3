// The bookmark files of the product's first two generations, built here field by field as
// those versions wrote them, and where the sources find them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "DescribeImport.h"
#include "OldFavoriteFiles.h"
#include "OldVersionImporters.h"
#include "SourceFiles.h"
#include "core_library/ShellHelpers.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/testing/ScopedAnsiCodePage.h"
#include "platform/utf16.h"

namespace importer {
namespace {

namespace fs = std::filesystem;

// Little-endian fields appended in order.
struct Bytes {
  std::string out;
  Bytes& Number(std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
    return *this;
  }
  Bytes& U32(std::uint32_t value) { return Number(value, 4); }
  Bytes& Raw(const std::string& bytes) {
    out += bytes;
    return *this;
  }
  Bytes& Ansi(const std::u16string& text) {  // version 1: a byte count and CP932 bytes
    std::string bytes(text.size() * 2, '\0');
    bytes.resize(std::size_t(WideCharToMultiByte(932, 0, text.c_str(), int(text.size()), bytes.data(), int(bytes.size()), nullptr, nullptr)));
    return U32(std::uint32_t(bytes.size())).Raw(bytes);
  }
  Bytes& Wide(const std::u16string& text, int width = 2) {  // version 2: a unit count and UTF-16LE
    Number(std::uint32_t(text.size()), width);
    for (char16_t unit : text) Number(unit, 2);
    return *this;
  }
};

// --- version 1 ---

void OneRecord(Bytes& b, const std::u16string& name, const std::u16string& comment) {
  b.Ansi(name).Ansi(comment).U32(1).U32(2).U32(3).U32(4).Raw(std::string(36, '\x7F')).U32(5);
}
void OneFolderHead(Bytes& b, unsigned version, const std::u16string& name, std::uint32_t children) {
  OneRecord(b, name, u"");
  if (version == 101) b.U32(9);
  b.U32(children);
}
void OneBookmark(Bytes& b, std::uint8_t kind, const std::u16string& name, const std::u16string& address) {
  b.Number(kind, 1);
  OneRecord(b, name, u"note");
  b.Ansi(address).U32(0);
}

std::string VersionOneFile(unsigned version) {
  Bytes b;
  b.Raw(std::string("TFV-FORMAT\x1A", 11)).Number(version, 2);
  OneFolderHead(b, version, u"リンク", 1);
  OneBookmark(b, 1, u"On the bar", u"https://bar.example/");
  OneFolderHead(b, version, u"お気に入り", 3);
  b.Number(2, 1);
  OneFolderHead(b, version, u"フォルダ", 1);
  OneBookmark(b, 0, u"Kind 0 is a bookmark", u"https://zero.example/");
  b.Number(2, 1);
  OneFolderHead(b, version, u"Empty", 0);
  OneBookmark(b, 7, u"日本語", u"https://ja.example/");
  return b.out;
}

TEST(TarnwickOneFavorites, ReadsTheLinksTreeAsTheBarAndTheFavoritesBesideIt) {
  tw::testing::ScopedAnsiCodePage ansi(932);
  const std::string tree =
      "folder リンク\n"
      "  bookmark On the bar <https://bar.example/> // note\n"
      "folder フォルダ\n"
      "  bookmark Kind 0 is a bookmark <https://zero.example/> // note\n"
      "folder Empty\n"
      "bookmark 日本語 <https://ja.example/> // note\n"
      "bar 0\n";
  for (unsigned version : {100u, 101u}) EXPECT_EQ(Describe(ParseTarnwickOneFavorites(VersionOneFile(version))), tree) << version;
  const std::string whole = VersionOneFile(101);
  std::string later = VersionOneFile(100);
  later[11] = char(102);
  for (const std::string& bytes : {later, whole.substr(0, whole.size() - 1), whole.substr(0, 40), std::string("TFV-FORMAT")}) {
    const BookmarkImport import = ParseTarnwickOneFavorites(bytes);
    EXPECT_EQ(import.result, E_FAIL);
    EXPECT_TRUE(import.items.empty());
  }
  // An empty links tree still gives the bar folder.
  Bytes empty;
  empty.Raw(std::string("TFV-FORMAT\x1A", 11)).Number(100, 2);
  OneFolderHead(empty, 100, u"Links", 0);
  OneFolderHead(empty, 100, u"Favorites", 0);
  EXPECT_EQ(Describe(ParseTarnwickOneFavorites(empty.out)), "folder Links\nbar 0\n");
}

// --- version 2 ---

void TwoRecord(Bytes& b, unsigned version, const std::u16string& name, const std::u16string& comment) {
  b.Wide(name).Wide(comment).U32(1).U32(2).U32(3).U32(4).U32(5).Number(1, 1).U32(6).Number(0, 1).Wide(u"x").Wide(u"");
  b.U32(7).Raw(std::string(7, '\x01'));
  if (version >= 103) b.Number(1, 1);
}
void TwoBookmark(Bytes& b, unsigned version, const std::u16string& name, const std::u16string& address) {
  b.U32(1);
  TwoRecord(b, version, name, u"");
  b.Wide(address).Wide(u"second").U32(0);
}

std::string VersionTwoFile(unsigned version, bool group) {
  Bytes b;
  b.Raw(group ? "OmbrixBookmarkGroup File" : "OmbrixBookmark File").U32(version).U32(2);
  TwoRecord(b, version, u"Root", u"the root");
  b.U32(3);
  b.U32(2);
  TwoRecord(b, version, u"リンク", u"");
  b.U32(1);
  TwoBookmark(b, version, u"Feed", u"https://news.example/INDEX.XML");
  TwoBookmark(b, version, u"Page", u"https://page.example/xml");
  // A bookmark with entries: a folder and a nested bookmark with entries, which follow it.
  b.U32(4);
  if (version >= 102) b.U32(1).Wide(u"key", 4).Wide(u"value", 4).U32(0);
  TwoRecord(b, version, u"With entries", u"c");
  b.U32(0).U32(2).Wide(u"https://with.example/").Wide(u"").U32(0);
  b.U32(2);
  TwoRecord(b, version, u"Entry folder", u"");
  b.U32(0);
  b.U32(4);
  if (version >= 102) b.U32(0).U32(0);
  TwoRecord(b, version, u"Nested", u"");
  b.U32(0).U32(0).Wide(u"https://nested.example/").Wide(u"").U32(0);
  if (!group) b.U32(std::uint32_t(b.out.size() + 4));
  return b.out;
}

TEST(TarnwickTwoFavorites, ReadsTheTreeWithFeedsAndTheEntriesOfABookmarkBesideIt) {
  const std::string tree =
      "folder リンク\n"
      "  bookmark Feed <https://news.example/INDEX.XML> feed <https://news.example/INDEX.XML>\n"
      "bookmark Page <https://page.example/xml>\n"
      "bookmark With entries <https://with.example/> // c\n"
      "folder Entry folder\n"
      "bookmark Nested <https://nested.example/>\n"
      "bar 0\n";
  for (unsigned version : {100u, 101u, 102u})
    EXPECT_EQ(Describe(ParseTarnwickTwoFavorites(VersionTwoFile(version, false), false, u"リンク")), tree) << version;
  EXPECT_EQ(Describe(ParseTarnwickTwoFavorites(VersionTwoFile(103, true), true, u"リンク")), tree) << "a group file of 103";
  const std::string whole = VersionTwoFile(102, false);
  Bytes unknown;
  unknown.Raw("OmbrixBookmark File").U32(102).U32(2);
  TwoRecord(unknown, 102, u"Root", u"");
  unknown.U32(1).U32(9).U32(0);
  const std::string unknownKind = unknown.out;
  for (const std::string& bytes : {VersionTwoFile(103, false), whole.substr(0, whole.size() / 2), whole.substr(0, whole.size() - 4),
                                   unknownKind, std::string("OmbrixBookmark")}) {
    const BookmarkImport import = ParseTarnwickTwoFavorites(bytes, false, u"リンク");
    EXPECT_EQ(import.result, E_FAIL);
    EXPECT_TRUE(import.items.empty());
  }
  EXPECT_EQ(ParseTarnwickTwoFavorites(whole, true, u"リンク").result, E_FAIL) << "not a group file's signature";
}

TEST(TarnwickTwoFavorites, NestingPastTheBoundFails) {
  Bytes b;
  b.Raw("OmbrixBookmark File").U32(100).U32(2);
  for (int i = 0; i < 10000; ++i) {
    TwoRecord(b, 100, u"f", u"");
    b.U32(1).U32(2);
  }
  EXPECT_EQ(ParseTarnwickTwoFavorites(b.out, false, u"リンク").result, E_FAIL);
}

void SetValue(HKEY root, const std::u16string& key, const char16_t* name, const std::u16string& value) {
  HKEY opened = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &opened, nullptr), ERROR_SUCCESS);
  RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD((value.size() + 1) * 2));
  RegCloseKey(opened);
}

std::u16string Text(const fs::path& path) { return tw::Utf8ToUtf16(path.string()); }

TEST(TarnwickTwoImporter, FindsTheBookmarkFileOfTheInstallationAndTheHistoryBesideIt) {
  const fs::path programFiles = fs::path(tw::Utf16ToUtf8(std::u16string(GetSpecialFolderPath(CSIDL_PROGRAM_FILES).GetString())));
  const fs::path install = programFiles / "Ombrix" / "Tarnwick";
  TarnwickTwoImporter source;
  EXPECT_FALSE(source.IsAvailable());
  Write(install / "bin" / "Tarnwick.exe", "");
  Write(install / "settings" / "All Users" / "Favorite.ofv", VersionTwoFile(102, false));
  EXPECT_EQ(source.GetSourcePath(), Text(install / "settings" / "All Users" / "Favorite.ofv"));
  const fs::path roaming = fs::path(tw::Utf16ToUtf8(std::u16string(GetSpecialFolderPath(CSIDL_APPDATA).GetString())));
  Write(roaming / "Ombrix" / "Tarnwick" / "Favorite.ofv", VersionTwoFile(102, false));
  Write(install / "bin" / "Tarnwick.Property", "[Setting]\r\nUseAppData=0\r\n");
  EXPECT_EQ(source.GetSourcePath(), Text(install / "settings" / "All Users" / "Favorite.ofv")) << "not in the application data";
  Write(install / "bin" / "Tarnwick.Property", "[Setting]\r\nOther=1\r\n");
  EXPECT_EQ(source.GetSourcePath(), Text(roaming / "Ombrix" / "Tarnwick" / "Favorite.ofv"));

  // The association's program decides the installation before the program files folder.
  const fs::path elsewhere = fs::path(std::getenv("HOME")) / "Classic";
  Write(elsewhere / "bin" / "Tarnwick.exe", "");
  Write(elsewhere / "bin" / "Tarnwick.Property", "[Setting]\r\nUseAppData=0\r\n");
  Write(elsewhere / "settings" / "All Users" / "Favorite.ofv", VersionTwoFile(101, false));
  SetValue(HKEY_CLASSES_ROOT, u"htmlfile\\shell", nullptr, u"tarnwick2");
  SetValue(HKEY_CLASSES_ROOT, u"htmlfile\\shell\\Tarnwick2\\command", nullptr,
           u"\"" + Text(elsewhere / "bin" / "Tarnwick.exe") + u"\" \"%1\"");
  const std::u16string path = source.GetSourcePath();
  EXPECT_EQ(path, Text(elsewhere / "settings" / "All Users" / "Favorite.ofv"));
  EXPECT_EQ(source.ReadBookmarks(path).result, S_OK);

  std::vector<HistoryRow> rows;
  EXPECT_EQ(source.ReadHistory(path, rows), E_FAIL) << "no history database";
  const fs::path database = elsewhere / "settings" / "All Users" / "caches" / "history" / "history.db";
  fs::create_directories(database.parent_path());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE History(uri TEXT, title TEXT, visit INTEGER, lastVisitDate INTEGER);"
                         "INSERT INTO History VALUES('https://old.example/', 'Old', 3, 1100000000),"
                         "('https://new.example/', 'New', 1, 1200000000);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  ASSERT_EQ(source.ReadHistory(path, rows), S_OK);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (HistoryRow{u"https://new.example/", u"New", 1, 1200000000}));
  EXPECT_EQ(rows[1], (HistoryRow{u"https://old.example/", u"Old", 3, 1100000000}));
}

TEST(TarnwickOneImporter, IsNeverListedButFindsItsFileForEachUser) {
  TarnwickOneImporter source;
  const fs::path install = fs::path(std::getenv("HOME")) / "Tarnwick1";
  SetValue(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tarnwick_is1", u"Inno Setup: App Path",
           Text(install) + u"/");
  Write(install / "Favorite.tfv", VersionOneFile(100));
  EXPECT_EQ(source.GetSourcePath(), Text(install / "Favorite.tfv"));
  EXPECT_FALSE(source.IsAvailable());
  WCHAR user[257] = {};
  DWORD size = 257;
  ASSERT_TRUE(GetUserNameW(user, &size));
  Write(install / "MultiUsr.ini", "");
  EXPECT_EQ(source.GetSourcePath(), u"");
  Write(install / "user" / tw::Utf16ToUtf8(user) / "Favorite.tfv", VersionOneFile(101));
  EXPECT_EQ(source.GetSourcePath(), Text(install / "user" / tw::Utf16ToUtf8(user) / "Favorite.tfv"));
  EXPECT_EQ(source.ReadBookmarks(source.GetSourcePath()).result, S_OK);
}

}  // namespace
}  // namespace importer
