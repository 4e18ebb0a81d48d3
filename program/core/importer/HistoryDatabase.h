// The shared reader of other browsers' SQLite history databases (Chromium's "History", Firefox's
// places): through a private copy of the database, one row per page, newest first and at most
// kHistoryRowLimit, each turned into a HistoryRow by the browser's own row reader. The rows are
// merged into the history store afterwards, on the UI thread. Used by one thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base.h"

struct sqlite3_stmt;

namespace importer {

inline constexpr int kHistoryRowLimit = 2048;

struct HistoryRow {
  std::u16string address;
  std::u16string title;  // may be empty
  std::int64_t visitCount = 0;
  std::int64_t lastVisit = 0;  // seconds since 1970-01-01 UTC
  std::u16string favicon;      // the icon's address, where the source keeps one
  bool operator==(const HistoryRow&) const = default;
};

using HistoryRowReader = HistoryRow (*)(sqlite3_stmt* statement);

// The rows of rowQuery, whose "%d" takes kHistoryRowLimit, after countQuery has shown the
// database usable. E_FAIL, with no rows, when the database cannot be copied or opened, either
// query cannot be prepared, or the rows cannot be read to their end.
HRESULT ReadHistoryDatabase(const std::u16string& path, std::u16string_view countQuery, std::u16string_view rowQuery,
                            HistoryRowReader reader, std::vector<HistoryRow>& rows);

// A column's UTF-8 text as UTF-16; empty for NULL.
std::u16string ReadTextColumn(sqlite3_stmt* statement, int column);

// "year-month-day hours:minutes:seconds" (UTC) as seconds since 1970-01-01; a missing or
// unreadable piece counts as 0, and a date the calendar rejects as the file time 0.
std::int64_t ParseSqliteDateTime(std::u16string_view text);

// Chromium's "History" (table urls) and Firefox's places (moz_places with moz_historyvisits,
// the visits of types up to 3, grouped by page with their latest visit).
HRESULT ReadChromeHistory(const std::u16string& historyPath, std::vector<HistoryRow>& rows);
HRESULT ReadFirefoxHistory(const std::u16string& placesPath, std::vector<HistoryRow>& rows);
// The product's version 2 ("history.db", table History, its visit times in seconds since 1970).
HRESULT ReadTarnwickTwoHistory(const std::u16string& databasePath, std::vector<HistoryRow>& rows);

}  // namespace importer
