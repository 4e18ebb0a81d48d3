/*
 * Checks the table that maps directory keys to paths, built from an installation folder and a
 * profile folder. One pass over the table tests the form and root of the paths while collecting
 * the keys in a set; the set is then compared with the list of keys that components read. Adding
 * or removing a table entry therefore means changing that list too, and a new entry under the
 * installation folder must also be named in the test's condition.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "HostDirectories.h"

namespace {

// Searching backwards from position 0 can match at the very start and nowhere else, so the rest of
// the text is not scanned.
bool StartsWith(const std::u16string& text, const std::u16string& prefix) { return text.rfind(prefix, 0) == 0; }

// Every key a component reads, but the two that others enter.
constexpr const char16_t* kReadKeys[] = {
    u"client.exec", u"client.exec.path", u"client.exec.name", u"client.modules", u"client.plugins", u"client.chrome",
    u"client.tools", u"client.translate", u"client.option", u"client.ombrixfs", u"client.scripts",
    u"client.profile", u"client.prefs", u"client.styles", u"client.bookmarklet", u"client.stylesheet",
    u"client.smartinstaller", u"client.resources", u"rc.skins", u"rc.skins.default", u"rc.skins.current",
    u"rc.sounds", u"rc.langs", u"rc.langs.default.lang", u"rc.script", u"si.information", u"si.runonce",
    u"si.client.update", u"user.exec", u"user.setting", u"user.setting.base", u"user.setting.client",
    u"user.setting.modules", u"user.setting.override", u"user.setting.skin", u"user.setting.extensions",
    u"user.caches", u"user.backup", u"user.temp", u"user.option", u"user.update", u"file.user.ini",
    u"file.prefs.ini", u"file.default.setting.ini", u"file.default.override.setting.ini", u"file.tab.json",
    u"file.default.tab.json", u"file.favorite3.json", u"file.favorite3_base.json", u"file.favorite_extra.json",
    u"file.favorite.json", u"file.default.favorite3.json", u"file.cabinet.json", u"file.cabinet.html",
    u"file.siteupdats.json", u"file.siteupdats.html", u"file.popupframes.json", u"file.default.favicon.json",
    u"file.plugins.ini", u"file.amazon1ba.crx"};

TEST(HostDirectories, EveryKeyOnceFoldersEndInTheSeparatorAndEachLiesWhereItBelongs) {
  // The first folder comes without a closing slash and the second with one, so both forms must
  // lead to well-formed entries.
  const auto table = HostDirectoryTable(u"/opt/tarnwick", u"/home/u/Profile/");
  std::set<std::u16string> keys;
  for (const HostDirectory& entry : table) {
    const std::u16string key = entry.key;
    EXPECT_TRUE(keys.insert(key).second) << "twice: " << std::string(key.begin(), key.end());
    if (key == u"client.exec.name") continue;
    // The comparison below works both ways: a folder must end in a slash, and a "file." entry or
    // client.exec.path must not.
    const bool folder = !StartsWith(key, u"file.") && key != u"client.exec.path";
    EXPECT_EQ(folder, entry.path.back() == u'/') << std::string(entry.path.begin(), entry.path.end());
    // These six keys lie under the installation, and any other checked key must lie under the
    // profile. The prefix of a key does not decide it: si.client.update is installed, while
    // si.runonce belongs to the profile.
    const bool installed = key == u"si.client.update" || key == u"client.exec" || key == u"client.exec.path" ||
                           key == u"client.modules" || key == u"client.plugins" || key == u"client.tools";
    EXPECT_TRUE(StartsWith(entry.path, installed ? u"/opt/tarnwick/" : u"/home/u/Profile/"))
        << std::string(key.begin(), key.end());
  }
  // A failure shows the first eight characters of the key, so a key added to the list must not be
  // shorter than that.
  for (const char16_t* key : kReadKeys) EXPECT_EQ(1u, keys.count(key)) << std::string(key, key + 8);
  // Seeded by DirectoryService, and added by the client's start-up.
  EXPECT_EQ(0u, keys.count(u"core.exec"));
  EXPECT_EQ(0u, keys.count(u"plugin.user"));
  // No key occurs twice and every listed key is present, so equal sizes leave no room for a table
  // entry that the list does not name.
  EXPECT_EQ(table.size(), std::size(kReadKeys));
  // The installer's records lie in the settings folder, so that its entries outside "bin/" land
  // beside the profile's skins, styles and resources.
  for (const HostDirectory& entry : table)
    if (entry.key == std::u16string(u"si.runonce")) {
      EXPECT_EQ(entry.path, u"/home/u/Profile/setting/smartinstaller/runonce/");
    }
  // The setting helper lies in the installation folder itself.
  for (const HostDirectory& entry : table)
    if (entry.key == std::u16string(u"client.exec")) {
      EXPECT_EQ(entry.path, u"/opt/tarnwick/");
    }
}

}  // namespace
