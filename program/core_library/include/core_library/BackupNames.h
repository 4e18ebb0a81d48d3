// The names of the dated backups kept in the "backup" folder beside the session and bookmark
// files: "tab_YYYYMMDD_HHM0.json" (the session as saved in those ten minutes) and
// "favorite3_YYYYMMDD.json" (the bookmarks of that day). One rule for the writers that prune
// them, the recovery that lists them and the restore that takes a chosen one back; a name that
// fits it is a bare file name, which never leads out of the folder. Plain functions; any thread.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace backup_names {

inline bool DigitsAt(std::u16string_view name, std::size_t first, std::size_t last) {
  if (name.size() <= last) return false;
  for (std::size_t i = first; i <= last; ++i)
    if (name[i] < u'0' || name[i] > u'9') return false;
  return true;
}

inline bool IsTabBackupName(std::u16string_view name) {
  // Digits at 4-11 (the date) and 13-16 (hour and tens of minutes, then the 0 of "0.json").
  return name.size() == 22 && name.substr(0, 4) == u"tab_" && DigitsAt(name, 4, 11) && name[12] == u'_' &&
         DigitsAt(name, 13, 16) && name.substr(16) == u"0.json";
}

inline bool IsBookmarkBackupName(std::u16string_view name) {
  return name.size() == 23 && name.substr(0, 10) == u"favorite3_" && DigitsAt(name, 10, 17) && name.substr(18) == u".json";
}

// The name of the session's backup of the ten minutes that hold the time.
inline std::u16string TabBackupName(int year, int month, int day, int hour, int minute) {
  char text[64];
  std::snprintf(text, sizeof text, "tab_%04d%02d%02d_%02d%1d0.json", year, month, day, hour, minute / 10);
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

// The name of the bookmarks' backup of a day.
inline std::u16string BookmarkBackupName(int year, int month, int day) {
  char text[64];
  std::snprintf(text, sizeof text, "favorite3_%04d%02d%02d.json", year, month, day);
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

}  // namespace backup_names
