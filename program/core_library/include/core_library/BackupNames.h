// The names of the dated backups kept in the "backup" folder beside the session and bookmark
// files: "tab_YYYYMMDD_HHM0.json" (the session as saved in those ten minutes) and
// "favorite3_YYYYMMDD.json" (the bookmarks of that day). One rule for the writers that prune
// them, the recovery that lists them and the restore that takes a chosen one back; a name that
// fits it is a bare file name, which never leads out of the folder. Plain functions; any thread.
#pragma once

#include <cstddef>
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

}  // namespace backup_names
