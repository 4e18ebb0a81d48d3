#include "OldVersionImporters.h"

#include "OldFavoriteFiles.h"
#include "SourceFolders.h"
#include "core_library/FlatIni.h"
#include "core_library/ShellHelpers.h"
#include "core_library/SystemInfo.h"
#include "core_library/TextTranslation.h"
#include "platform/kernel/file.h"
#include "platform/kernel/system.h"
#include "platform/registry.h"
#include "platform/shell.h"

namespace importer {
namespace {

constexpr DWORD kRegistryTextBytes = MAX_PATH * sizeof(char16_t);

std::u16string RegistryText(HKEY root, const char16_t* key, const char16_t* value) {
  CStringW text;
  return ReadRegistryText(root, key, value, text, kRegistryTextBytes) ? std::u16string(text.GetString()) : std::u16string();
}

std::u16string WithoutTrailingSeparators(std::u16string folder) {
  while (folder.size() > 1 && (folder.back() == u'/' || folder.back() == u'\\')) folder.pop_back();
  return folder;
}

// The folder of a path, either separator counting; empty when it has none.
std::u16string ParentOf(const std::u16string& path) {
  const std::size_t separator = path.find_last_of(u"/\\");
  return separator == std::u16string::npos ? std::u16string() : path.substr(0, separator);
}

// The program ".html" opens with when the shell's default verb for it is `verb`: its command's
// path up to ".exe", without the quote before it.
std::u16string AssociatedProgram(const std::u16string& verb) {
  if (AsciiLower(RegistryText(HKEY_CLASSES_ROOT, u"htmlfile\\shell", nullptr)) != AsciiLower(verb)) return {};
  std::u16string command = RegistryText(HKEY_CLASSES_ROOT, (u"htmlfile\\shell\\" + verb + u"\\command").c_str(), nullptr);
  if (!command.empty() && command.front() == u'"') command.erase(0, 1);
  const std::size_t exe = command.find(u".exe");
  if (exe == std::u16string::npos) return {};
  const std::u16string program = command.substr(0, exe + 4);
  return IsFile(program) ? program : std::u16string();
}

std::u16string ProgramFiles() { return WithoutTrailingSeparators(std::u16string(GetSpecialFolderPath(CSIDL_PROGRAM_FILES).GetString())); }

std::u16string Existing(const std::u16string& file) { return IsFile(file) ? file : std::u16string(); }

}  // namespace

std::u16string FindTarnwickOneInstallFolder() {
  if (const std::u16string program = AssociatedProgram(u"Tarnwick"); !program.empty()) return ParentOf(program);
  const std::u16string installed = RegistryText(
      HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tarnwick_is1", u"Inno Setup: App Path");
  if (!installed.empty()) return WithoutTrailingSeparators(installed);
  const std::u16string standard = ProgramFiles() + u"/Tarnwick";
  return IsFile(standard + u"/Tarnwick.exe") ? standard : std::u16string();
}

std::u16string FindTarnwickTwoInstallFolder() {
  // The program lies in the "bin" folder of the installation.
  if (const std::u16string program = AssociatedProgram(u"Tarnwick2"); !program.empty()) {
    const std::u16string folder = ParentOf(ParentOf(program));
    if (!folder.empty() && IsFolder(folder)) return folder;
  }
  const std::u16string installed = RegistryText(
      HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TarnwickClassic_is1", u"Inno Setup: App Path");
  if (!installed.empty()) return WithoutTrailingSeparators(installed);
  const std::u16string standard = ProgramFiles() + u"/Ombrix/Tarnwick";
  return IsFile(standard + u"/bin/Tarnwick.exe") ? standard : std::u16string();
}

std::u16string FindTarnwickOneFavorites() {
  const std::u16string install = FindTarnwickOneInstallFolder();
  if (install.empty()) return {};
  if (!IsFile(install + u"/MultiUsr.ini")) return Existing(install + u"/Favorite.tfv");
  std::u16string user = WindowsUserName();
  if (user.empty()) user = u"default";
  return Existing(install + u"/user/" + user + u"/Favorite.tfv");
}

std::u16string FindTarnwickTwoFavorites() {
  const std::u16string install = FindTarnwickTwoInstallFolder();
  if (install.empty()) return {};
  const std::u16string property = install + u"/bin/Tarnwick.Property";
  if (IsFile(property)) {
    IniKeyMap setting;
    LoadIniFileSection(property.c_str(), u"Setting", setting);
    const auto useAppData = setting.find(u"UseAppData");
    if (useAppData == setting.end() || useAppData->second != u"0") {
      const std::u16string roaming(GetSpecialFolderPath(CSIDL_APPDATA).GetString());
      if (!roaming.empty())
        if (std::u16string file = Existing(roaming + u"Ombrix/Tarnwick/Favorite.ofv"); !file.empty()) return file;
    }
  }
  if (const std::u16string user = WindowsUserName(); !user.empty())
    if (std::u16string file = Existing(install + u"/settings/" + user + u"/Favorite.ofv"); !file.empty()) return file;
  return Existing(install + u"/settings/All Users/Favorite.ofv");
}

BookmarkImport TarnwickOneImporter::ReadBookmarks(const std::u16string& path) {
  std::string bytes;
  if (!tw::ReadWholeFile(path.c_str(), bytes)) return {};
  return ParseTarnwickOneFavorites(bytes);
}

BookmarkImport TarnwickTwoImporter::ReadBookmarks(const std::u16string& path) {
  std::string bytes;
  if (!tw::ReadWholeFile(path.c_str(), bytes)) return {};
  const bool group = path.size() >= 4 && AsciiLower(path.substr(path.size() - 4)) == u".ofg";
  return ParseTarnwickTwoFavorites(bytes, group, TranslateText(u"リンク", __FILE__, __LINE__));
}

HRESULT TarnwickTwoImporter::ReadHistory(const std::u16string& path, std::vector<HistoryRow>& rows) {
  rows.clear();
  const std::u16string folder = FolderOf(path);
  if (folder.empty()) return E_FAIL;
  return ReadTarnwickTwoHistory(folder + u"caches/history/history.db", rows);
}

}  // namespace importer
