/*
 * Turns an installation folder and a profile folder into a table of named paths, then registers
 * that table with a directory service. The paths grow in layers: the two roots are normalised
 * first, the settings folder is derived from the profile, and most other entries hang off one of
 * these. Building the table is text work only, so no folder is created or checked for existence
 * here. The table has to be built before the fill step, which hands its entries over in table
 * order and reports whether every one was accepted.
 */
#include "HostDirectories.h"

#include "platform/kernel/path.h"

namespace {

// Gives a folder path its trailing separator, leaving one that already ends in it as it is. A path
// of 259 or more characters comes back unchanged.
std::u16string AsFolder(std::u16string path) {
  WCHAR buffer[MAX_PATH] = {};
  // The separator and the terminator both need room: 258 characters plus these two exactly fill
  // the 260 of MAX_PATH.
  if (path.size() >= MAX_PATH - 1) return path;
  // copy writes no terminator; the zeroed buffer supplies it.
  path.copy(buffer, path.size());
  PathAddBackslashW(buffer);
  return buffer;
}

// PathCombineW puts a separator between the parts where one is needed and resolves "." and ".."
// parts. It returns null when the result does not fit in MAX_PATH, and the two texts are then
// simply appended, which relies on the folder already ending in a separator.
std::u16string Join(const std::u16string& folder, const char16_t* name) {
  WCHAR buffer[MAX_PATH] = {};
  if (!PathCombineW(buffer, folder.c_str(), name)) return folder + name;
  return buffer;
}

}  // namespace

// Entries that name a folder go through AsFolder and those that name a file do not, so a new entry
// must pick the matching helper.
std::vector<HostDirectory> HostDirectoryTable(const std::u16string& installFolder,
                                             const std::u16string& profileFolder) {
  const std::u16string install = AsFolder(installFolder);
  const std::u16string profile = AsFolder(profileFolder);
  // These helpers capture the local folders by reference, so they must not outlive this call.
  auto installSub = [&](const char16_t* name) { return AsFolder(Join(install, name)); };
  auto profileSub = [&](const char16_t* name) { return AsFolder(Join(profile, name)); };
  // The profile is built into the settings folder from the installation's archives; the
  // client's own folders lie in it, so that rebuilding the profile renews them.
  const std::u16string setting = profileSub(u"setting");
  auto settingSub = [&](const char16_t* name) { return AsFolder(Join(setting, name)); };
  const std::u16string client = settingSub(u"client");
  // With a profile folder P, "tab.json" becomes setting, client and tab.json under P, with no
  // trailing separator.
  auto clientFile = [&](const char16_t* name) { return Join(client, name); };
  const std::u16string skins = settingSub(u"skins");
  const std::u16string langs = settingSub(u"langs");
  // The installer's records (what is installed, what waits for the next start) belong to the
  // profile whose skins, styles and resources they add; the client's own update waits in the
  // installation.
  const std::u16string smartInstaller = settingSub(u"smartinstaller");

  // Similar keys can differ in their root: "client.option" lies in the settings folder,
  // "user.option" directly in the profile.
  return {
      // Installation.
      {u"client.exec", install},
      {u"client.exec.path", Join(install, u"tarnwick")},
      {u"client.exec.name", u"tarnwick"},
      {u"client.modules", installSub(u"modules")},
      {u"client.plugins", installSub(u"plugins")},
      {u"client.tools", installSub(u"tools")},
      {u"client.smartinstaller", smartInstaller},
      {u"si.information", AsFolder(Join(smartInstaller, u"information"))},
      {u"si.runonce", AsFolder(Join(smartInstaller, u"runonce"))},
      {u"si.client.update", AsFolder(Join(installSub(u"smartinstaller"), u"update"))},
      // The built profile.
      {u"client.chrome", settingSub(u"chrome")},
      {u"client.translate", settingSub(u"translate")},
      {u"client.option", settingSub(u"option")},
      {u"client.ombrixfs", settingSub(u"ombrixfs")},
      {u"client.scripts", settingSub(u"scripts")},
      {u"client.profile", settingSub(u"profile")},
      {u"client.prefs", settingSub(u"prefs")},
      {u"client.styles", settingSub(u"styles")},
      {u"client.bookmarklet", settingSub(u"bookmarklet")},
      {u"client.stylesheet", settingSub(u"stylesheet")},
      {u"client.resources", settingSub(u"resources")},
      {u"rc.skins", skins},
      {u"rc.skins.default", AsFolder(Join(skins, u"default"))},
      {u"rc.skins.current", AsFolder(Join(skins, u"default"))},
      {u"rc.sounds", settingSub(u"sounds")},
      {u"rc.langs", langs},
      {u"rc.langs.default.lang", AsFolder(Join(langs, u"default"))},
      {u"rc.script", settingSub(u"script")},
      // The user's folders.
      {u"user.exec", profileSub(u"plugins")},
      {u"user.setting", setting},
      {u"user.setting.base", setting},
      {u"user.setting.client", client},
      {u"user.setting.modules", settingSub(u"modules")},
      {u"user.setting.override", settingSub(u"override")},
      {u"user.setting.skin", settingSub(u"skin")},
      {u"user.setting.extensions", settingSub(u"extensions")},
      {u"user.caches", profileSub(u"caches")},
      {u"user.backup", profileSub(u"backup")},
      {u"user.temp", profileSub(u"temp")},
      {u"user.option", profileSub(u"option")},
      {u"user.update", profileSub(u"update")},
      // The user's files.
      {u"file.user.ini", Join(setting, u"user.ini")},
      {u"file.prefs.ini", Join(profile, u"prefs.ini")},
      {u"file.plugins.ini", Join(setting, u"plugins.ini")},
      {u"file.default.setting.ini", clientFile(u"default_setting.ini")},
      {u"file.default.override.setting.ini", Join(settingSub(u"override"), u"default_setting.ini")},
      {u"file.tab.json", clientFile(u"tab.json")},
      {u"file.default.tab.json", clientFile(u"default_tab.json")},
      {u"file.favorite3.json", clientFile(u"favorite3.json")},
      {u"file.favorite3_base.json", clientFile(u"favorite3_base.json")},
      {u"file.favorite_extra.json", clientFile(u"favorite_extra.json")},
      {u"file.favorite.json", clientFile(u"favorite.json")},
      {u"file.default.favorite3.json", clientFile(u"default_favorite3.json")},
      {u"file.cabinet.json", clientFile(u"cabinet.json")},
      {u"file.cabinet.html", clientFile(u"cabinet.html")},
      {u"file.siteupdats.json", clientFile(u"siteupdats.json")},
      {u"file.siteupdats.html", clientFile(u"siteupdats.html")},
      {u"file.popupframes.json", clientFile(u"popupframes.json")},
      {u"file.default.favicon.json", clientFile(u"default_favicon.json")},
      {u"file.amazon1ba.crx", Join(settingSub(u"chrome"), u"amazon1ba.crx")},
  };
}

// False for a null service or when at least one entry was refused; an empty table gives true.
bool FillDirectoryService(YzIDirectoryService* directories, const std::vector<HostDirectory>& table) {
  if (!directories) return false;
  bool all = true;
  for (const HostDirectory& entry : table) {
    // A refused entry does not stop the loop, so the remaining paths are still set.
    if (FAILED(directories->SetPath(entry.key, entry.path.c_str()))) all = false;
  }
  return all;
}
