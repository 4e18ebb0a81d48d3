#include "FirefoxImporter.h"

#include <cstdlib>
#include <utility>

#include "ChromeImporter.h"
#include "FirefoxPlaces.h"
#include "SourceFolders.h"
#include "core_library/TextFiles.h"
#include "platform/kernel/file.h"
#include "platform/utf16.h"

namespace importer {
namespace {

struct IniEntry {
  std::u16string section, key, value;
};

// Firefox's INI files in file order: which install or profile comes first matters, and the
// core's INI maps keep no order.
std::vector<IniEntry> ReadOrderedIni(const std::u16string& path) {
  std::u16string text;
  if (FAILED(ReadUtf8TextFileChecked(path.c_str(), text))) return {};
  std::vector<IniEntry> entries;
  std::u16string section;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string_view line(text.data() + start, end - start);
    start = end + 1;
    while (!line.empty() && (line.front() == u' ' || line.front() == u'\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == u' ' || line.back() == u'\t')) line.remove_suffix(1);
    if (line.empty() || line.front() == u';' || line.front() == u'#') continue;
    if (line.front() == u'[') {
      const std::size_t close = line.find(u']');
      section = close == std::u16string_view::npos ? std::u16string() : std::u16string(line.substr(1, close - 1));
      continue;
    }
    const std::size_t equals = line.find(u'=');
    if (equals == std::u16string_view::npos || equals == 0) continue;
    entries.push_back({section, std::u16string(line.substr(0, equals)), std::u16string(line.substr(equals + 1))});
  }
  return entries;
}

std::u16string Value(const std::vector<IniEntry>& entries, std::u16string_view section, std::u16string_view key) {
  for (const IniEntry& entry : entries)
    if (entry.section == section && entry.key == key) return entry.value;
  return {};
}

int MajorVersion(const std::u16string& profile) {
  const std::u16string version = Value(ReadOrderedIni(profile + u"/compatibility.ini"), u"Compatibility", u"LastVersion");
  const std::size_t dot = version.find(u'.');
  if (dot == std::u16string::npos || dot == 0) return 0;
  return std::atoi(tw::Utf16ToUtf8(version.substr(0, dot)).c_str());
}

// A profile's folder from a "Path" value: relative to Firefox's folder unless it says otherwise.
std::u16string ProfileFolder(const std::u16string& firefoxFolder, const std::u16string& path, bool relative) {
  if (path.empty()) return {};
  return relative && path.front() != u'/' ? firefoxFolder + u"/" + path : path;
}

std::u16string PlacesOf(const std::u16string& profile) {
  if (profile.empty() || MajorVersion(profile) < 3) return {};
  const std::u16string places = profile + u"/places.sqlite";
  return IsFile(places) ? places : std::u16string();
}

}  // namespace

std::u16string FirefoxFolder() {
  const std::u16string mozilla = HomeFolder() + u"/.mozilla";
  if (IsFolder(mozilla)) return mozilla + u"/firefox";
  return UserConfigFolder() + u"/mozilla/firefox";
}

std::u16string FindFirefoxPlaces(const std::u16string& firefoxFolder) {
  // installs.ini gives each installation's profile, relative to the folder.
  for (const IniEntry& entry : ReadOrderedIni(firefoxFolder + u"/installs.ini"))
    if (entry.key == u"Default") return PlacesOf(ProfileFolder(firefoxFolder, entry.value, true));
  const std::vector<IniEntry> profiles = ReadOrderedIni(firefoxFolder + u"/profiles.ini");
  for (const IniEntry& entry : profiles) {
    if (entry.section.rfind(u"Profile", 0) != 0 || entry.key != u"Default" || entry.value != u"1") continue;
    const bool relative = Value(profiles, entry.section, u"IsRelative") != u"0";
    return PlacesOf(ProfileFolder(firefoxFolder, Value(profiles, entry.section, u"Path"), relative));
  }
  return {};
}

BookmarkImport FirefoxImporter::ReadBookmarks(const std::u16string& path) { return ReadFirefoxPlaces(path); }

HRESULT FirefoxImporter::ReadHistory(const std::u16string& path, std::vector<HistoryRow>& rows) {
  return ReadFirefoxHistory(path, rows);
}

}  // namespace importer
