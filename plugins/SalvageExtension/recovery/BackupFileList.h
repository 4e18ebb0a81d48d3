// The entries of the recovery dialog's two backup lists: the dated bookmark backups and the
// timed session backups of the profile's "backup" folder that the core's naming rule takes and
// whose names give a real date and time, newest first, each with its text for the list. Plain
// functions; any thread.
#pragma once

#include <string>
#include <vector>

enum class TBackupKind { Bookmark, Tab };

struct TBackupFileItem {
  std::u16string FFileName;  // the full path
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  // Minutes since 0000-01-01 as the calendar counts them: later is larger.
  long long SortKey() const;
};

// The folder's backups of the kind, newest first; a missing folder gives none. `folder` ends in
// a path separator.
std::vector<TBackupFileItem> ListBackupFiles(const std::u16string& folder, TBackupKind kind);

// The item's time in the date format: YYYY, MM, DD, HH and NN are the year, month, day, hour and
// minute; "/" is the user's date separator and ":" the user's time separator.
std::u16string FormatBackupDate(const TBackupFileItem& item, const std::u16string& format, const std::u16string& dateSeparator,
                                const std::u16string& timeSeparator);

// The list's texts: the latest format for the first entry and the other for the rest, with the
// first "%DATETIME%" of each replaced by the entry's formatted time.
std::vector<std::u16string> BackupListTexts(const std::vector<TBackupFileItem>& items, const std::u16string& latestFormat,
                                            const std::u16string& format, const std::u16string& dateFormat,
                                            const std::u16string& dateSeparator, const std::u16string& timeSeparator);
