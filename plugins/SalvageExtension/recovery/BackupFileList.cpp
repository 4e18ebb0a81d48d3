/*
 * Finds backups by their file names alone and turns the names into sortable times and list texts.
 * ListBackupFiles narrows the folder with a wildcard, checks the names with the core's rule, reads
 * the date digits from fixed places and drops impossible times. FormatBackupDate and
 * BackupListTexts then work on the resulting items without touching the disk.
 */
#include "recovery/BackupFileList.h"

#include <algorithm>

#include "core_library/BackupNames.h"
#include "platform/kernel/file.h"

namespace {

// The characters are taken as digits without a check, so the range must lie inside the name and
// hold digits.
int Number(const std::u16string& name, std::size_t first, std::size_t count) {
  int value = 0;
  for (std::size_t i = first; i < first + count; ++i) value = value * 10 + (name[i] - u'0');
  return value;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool IsRealTime(const TBackupFileItem& item) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (item.year < 1 || item.month < 1 || item.month > 12 || item.hour > 23 || item.minute > 59) return false;
  // 29 February passes for 2024 and 2000 but not for 2023 or 1900.
  const int days = kDays[item.month - 1] + (item.month == 2 && IsLeapYear(item.year) ? 1 : 0);
  return item.day >= 1 && item.day <= days;
}

std::u16string TwoDigits(int value) {
  return std::u16string{char16_t(u'0' + value / 10 % 10), char16_t(u'0' + value % 10)};
}

}  // namespace

long long TBackupFileItem::SortKey() const {
  // Each factor exceeds the largest value of the field added after it (13 for months, 32 for
  // days), so the keys sort as the times do. Their differences are not elapsed time: 31 January
  // 23:59 and 1 February 00:00 lie 1441 apart.
  return ((((static_cast<long long>(year) * 13 + month) * 32 + day) * 24 + hour) * 60) + minute;
}

std::vector<TBackupFileItem> ListBackupFiles(const std::u16string& folder, TBackupKind kind) {
  const bool tab = kind == TBackupKind::Tab;
  std::vector<TBackupFileItem> items;
  WIN32_FIND_DATAW found{};
  const std::u16string pattern = folder + (tab ? u"tab_????????_???0.json" : u"favorite3_????????.json");
  HANDLE find = FindFirstFileW(pattern.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return items;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::u16string name = found.cFileName;
    if (tab ? !backup_names::IsTabBackupName(name) : !backup_names::IsBookmarkBackupName(name)) continue;
    TBackupFileItem item;
    item.FFileName = folder + name;
    // "tab_" has 4 characters and "favorite3_" has 10. For tab_20240131_2350.json the places give
    // 2024, 1, 31, 23 and 50; a bookmark backup keeps 0 for hour and minute.
    const std::size_t date = tab ? 4 : 10;
    item.year = Number(name, date, 4);
    item.month = Number(name, date + 4, 2);
    item.day = Number(name, date + 6, 2);
    if (tab) {
      item.hour = Number(name, 13, 2);
      item.minute = Number(name, 15, 2);
    }
    if (IsRealTime(item)) items.push_back(std::move(item));
  } while (FindNextFileW(find, &found));
  FindClose(find);
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.SortKey() > b.SortKey(); });
  return items;
}

std::u16string FormatBackupDate(const TBackupFileItem& item, const std::u16string& format, const std::u16string& dateSeparator,
                                const std::u16string& timeSeparator) {
  std::u16string text;
  for (std::size_t i = 0; i < format.size();) {
    // Text already written is not scanned again. With "." as date separator, "YYYY/MM/DD HH:NN"
    // gives "2024.03.05 09:07"; a letter outside a full code is copied as it stands.
    const std::u16string_view rest = std::u16string_view(format).substr(i);
    if (rest.substr(0, 4) == u"YYYY") {
      text += TwoDigits(item.year / 100) + TwoDigits(item.year);
      i += 4;
    } else if (rest.substr(0, 2) == u"MM" || rest.substr(0, 2) == u"DD" || rest.substr(0, 2) == u"HH" ||
               rest.substr(0, 2) == u"NN") {
      const char16_t letter = rest[0];
      text += TwoDigits(letter == u'M' ? item.month : letter == u'D' ? item.day : letter == u'H' ? item.hour : item.minute);
      i += 2;
    } else {
      text += rest[0] == u'/' ? dateSeparator : rest[0] == u':' ? timeSeparator : std::u16string(1, rest[0]);
      ++i;
    }
  }
  return text;
}

std::vector<std::u16string> BackupListTexts(const std::vector<TBackupFileItem>& items, const std::u16string& latestFormat,
                                            const std::u16string& format, const std::u16string& dateFormat,
                                            const std::u16string& dateSeparator, const std::u16string& timeSeparator) {
  std::vector<std::u16string> texts;
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::u16string text = i == 0 ? latestFormat : format;
    // The 10 characters replaced below are the length of the placeholder; a format without it is
    // used unchanged.
    const std::size_t at = text.find(u"%DATETIME%");
    if (at != std::u16string::npos)
      text.replace(at, 10, FormatBackupDate(items[i], dateFormat, dateSeparator, timeSeparator));
    texts.push_back(std::move(text));
  }
  return texts;
}
