#include "HistoryDatabase.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "PrivateDatabaseCopy.h"
#include "platform/kernel/time.h"
#include "platform/utf16.h"

namespace importer {

namespace {

// Seconds between 1601-01-01, where file times start, and 1970-01-01.
constexpr std::int64_t kUnixEpochFileTime = 116444736000000000LL;

class PreparedQuery {
 public:
  PreparedQuery(sqlite3* connection, const std::string& sql) {
    if (sqlite3_prepare_v2(connection, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) {
      sqlite3_finalize(statement_);
      statement_ = nullptr;
    }
  }
  ~PreparedQuery() { sqlite3_finalize(statement_); }
  PreparedQuery(const PreparedQuery&) = delete;
  PreparedQuery& operator=(const PreparedQuery&) = delete;
  sqlite3_stmt* get() const { return statement_; }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

std::vector<std::u16string_view> Split(std::u16string_view text, char16_t separator) {
  std::vector<std::u16string_view> pieces;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    pieces.push_back(text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start));
    if (end == std::u16string_view::npos) return pieces;
    start = end + 1;
  }
}

WORD Piece(const std::vector<std::u16string_view>& pieces, std::size_t index) {
  if (index >= pieces.size()) return 0;
  const std::string digits = tw::Utf16ToUtf8(pieces[index]);
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(digits.c_str(), &end, 10);
  if (errno == ERANGE) return 0;
  return WORD(value);
}

HistoryRow ReadChromeHistoryRow(sqlite3_stmt* statement) {
  return {ReadTextColumn(statement, 0), ReadTextColumn(statement, 1), sqlite3_column_int64(statement, 2),
          ParseSqliteDateTime(ReadTextColumn(statement, 3))};
}

HistoryRow ReadFirefoxHistoryRow(sqlite3_stmt* statement) {
  return {ReadTextColumn(statement, 0), ReadTextColumn(statement, 1), sqlite3_column_int64(statement, 2),
          sqlite3_column_int64(statement, 3) / 1000000};
}

HistoryRow ReadTarnwickTwoHistoryRow(sqlite3_stmt* statement) {
  return {ReadTextColumn(statement, 0), ReadTextColumn(statement, 1), sqlite3_column_int64(statement, 2),
          sqlite3_column_int64(statement, 3)};
}

}  // namespace

HRESULT ReadHistoryDatabase(const std::u16string& path, std::u16string_view countQuery, std::u16string_view rowQuery,
                            HistoryRowReader reader, std::vector<HistoryRow>& rows) {
  rows.clear();
  PrivateDatabaseCopy database;
  if (!database.Open(path)) return E_FAIL;
  {
    PreparedQuery count(database.Connection(), tw::Utf16ToUtf8(countQuery));
    if (!count.get()) return E_FAIL;
  }
  std::string query = tw::Utf16ToUtf8(rowQuery);
  const std::size_t limit = query.find("%d");
  if (limit != std::string::npos) query.replace(limit, 2, std::to_string(kHistoryRowLimit));
  PreparedQuery statement(database.Connection(), query);
  if (!statement.get()) return E_FAIL;
  int step;
  while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) rows.push_back(reader(statement.get()));
  if (step != SQLITE_DONE) {
    rows.clear();
    return E_FAIL;
  }
  return S_OK;
}

std::u16string ReadTextColumn(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  if (!text) return {};
  return tw::Utf8ToUtf16(std::string_view(text, std::size_t(sqlite3_column_bytes(statement, column))));
}

std::int64_t ParseSqliteDateTime(std::u16string_view text) {
  const std::vector<std::u16string_view> parts = Split(text, u' ');
  const std::vector<std::u16string_view> date = Split(parts[0], u'-');
  const std::vector<std::u16string_view> time = Split(parts.size() > 1 ? parts[1] : std::u16string_view(), u':');
  SYSTEMTIME systemTime = {};
  systemTime.wYear = Piece(date, 0);
  systemTime.wMonth = Piece(date, 1);
  systemTime.wDay = Piece(date, 2);
  systemTime.wHour = Piece(time, 0);
  systemTime.wMinute = Piece(time, 1);
  systemTime.wSecond = Piece(time, 2);
  FILETIME fileTime = {};
  std::int64_t value = 0;
  if (::SystemTimeToFileTime(&systemTime, &fileTime))
    value = std::int64_t((std::uint64_t(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime);
  return (value - kUnixEpochFileTime) / 10000000;
}

// Newest first, so that the limit keeps the pages visited last.
HRESULT ReadChromeHistory(const std::u16string& historyPath, std::vector<HistoryRow>& rows) {
  return ReadHistoryDatabase(historyPath, u"SELECT COUNT(*) FROM urls",
                             u"SELECT url, title, visit_count, datetime(last_visit_time/1000000-11644473600,'unixepoch') "
                             u"FROM urls ORDER BY last_visit_time DESC limit %d",
                             ReadChromeHistoryRow, rows);
}

// One row per page, not per visit: the page's own count already counts its visits.
HRESULT ReadFirefoxHistory(const std::u16string& placesPath, std::vector<HistoryRow>& rows) {
  return ReadHistoryDatabase(placesPath,
                             u"SELECT COUNT(*) FROM moz_places h JOIN moz_historyvisits v ON h.id = v.place_id "
                             u"WHERE v.visit_type <= 3;",
                             u"SELECT h.url, h.title, h.visit_count, MAX(v.visit_date) FROM moz_places h "
                             u"JOIN moz_historyvisits v ON h.id = v.place_id WHERE v.visit_type <= 3 "
                             u"GROUP BY h.id ORDER BY MAX(v.visit_date) DESC limit %d;",
                             ReadFirefoxHistoryRow, rows);
}

HRESULT ReadTarnwickTwoHistory(const std::u16string& databasePath, std::vector<HistoryRow>& rows) {
  return ReadHistoryDatabase(databasePath, u"SELECT COUNT(*) FROM History",
                             u"SELECT uri, title, visit, lastVisitDate FROM History ORDER BY lastVisitDate DESC limit %d",
                             ReadTarnwickTwoHistoryRow, rows);
}

}  // namespace importer
