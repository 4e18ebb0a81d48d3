// The importers over sources of the sizes users bring: 100 000 "lastvisited.json" entries merged
// into a history of 100 000 (half of them addresses it holds), against parsing the file alone;
// the history stage of a Chromium "History" of 100 000 rows (its private copy, the query of the
// 2048 newest pages, the rows), against the copy and a bare SELECT of as many rows; and a
// bookmark HTML file of 20 000 links read into records, against reading its lines.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "HistoryDatabase.h"
#include "HistoryStore.h"
#include "LastVisitedFile.h"
#include "NetscapeBookmarkFile.h"
#include "PrivateDatabaseCopy.h"
#include "TextModeLines.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;
constexpr int kEntries = 100000;
constexpr int kHistoryRows = 100000;
constexpr int kLinks = 20000;

struct Data {
  fs::path folder = fs::temp_directory_path() / ("importer-bench-" + std::to_string(getpid()));
  std::u16string lastVisited;  // the file's text
  history::HistoryStore history;
  std::u16string chromeHistory;  // the database's path
  std::string html;
};
std::unique_ptr<Data> data;

std::u16string Number(long long value) { return tw::Utf8ToUtf16(std::to_string(value)); }

std::u16string LastVisitedText(int first, int count) {
  std::u16string text = u"[";
  for (int i = first; i < first + count; ++i)
    text += (i > first ? u"," : u"") + std::u16string(u"{\"uri\":\"https://site") + Number(i) + u".example/page\",\"name\":\"Page " +
            Number(i) + u"\",\"favicon\":\"\",\"lastvisit\":" + Number(1700000000 + i) + u",\"count\":" + Number(1 + i % 7) + u"}";
  return text + u"]";
}

bool MakeChromeHistory(const fs::path& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
  std::string sql =
      "CREATE TABLE urls(id INTEGER PRIMARY KEY AUTOINCREMENT,url LONGVARCHAR,title LONGVARCHAR,visit_count INTEGER DEFAULT 0 NOT NULL,"
      "typed_count INTEGER DEFAULT 0 NOT NULL,last_visit_time INTEGER NOT NULL,hidden INTEGER DEFAULT 0 NOT NULL);"
      "CREATE INDEX urls_url_index ON urls (url);BEGIN;";
  for (int i = 0; i < kHistoryRows; ++i)
    sql += "INSERT INTO urls(url,title,visit_count,last_visit_time) VALUES('https://site" + std::to_string(i) +
           ".example/','Page " + std::to_string(i) + "'," + std::to_string(1 + i % 9) + "," +
           std::to_string(13300000000000000LL + std::int64_t(i) * 1000000) + ");";
  sql += "COMMIT;";
  const bool made = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return made;
}

std::string HtmlFile() {
  std::string html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                     "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n";
  for (int folder = 0; folder < kLinks / 100; ++folder) {
    html += "    <DT><H3 ADD_DATE=\"1700000000\">Folder " + std::to_string(folder) + "</H3>\n    <DL><p>\n";
    for (int i = 0; i < 100; ++i) {
      const std::string n = std::to_string(folder * 100 + i);
      html += "        <DT><A HREF=\"https://site" + n + ".example/?a=1&amp;b=2\" ADD_DATE=\"1700000000\">Link " + n + "</A>\n";
    }
    html += "    </DL><p>\n";
  }
  return html + "</DL><p>\n";
}

std::vector<history::ImportedVisit> VisitsOf(const std::vector<importer::HistoryRow>& rows) {
  std::vector<history::ImportedVisit> visits;
  visits.reserve(rows.size());
  for (const importer::HistoryRow& row : rows) visits.push_back({row.address, row.title, row.favicon, row.lastVisit, row.visitCount});
  return visits;
}

void LastVisited100000IntoAHistoryOf100000(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    history::HistoryStore history = data->history;
    state.ResumeTiming();
    std::vector<importer::HistoryRow> rows;
    importer::ParseLastVisited(data->lastVisited, rows);
    const std::vector<history::ImportedVisit> visits = VisitsOf(rows);
    benchmark::DoNotOptimize(history.MergeImported(visits, [] {}));
    state.PauseTiming();
    history = {};  // the copy goes outside the measurement
    state.ResumeTiming();
  }
}
BENCHMARK(LastVisited100000IntoAHistoryOf100000)->Unit(benchmark::kMillisecond);

void ParseLastVisitedFloor(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<importer::HistoryRow> rows;
    benchmark::DoNotOptimize(importer::ParseLastVisited(data->lastVisited, rows));
  }
}
BENCHMARK(ParseLastVisitedFloor)->Unit(benchmark::kMillisecond);

void ChromeHistoryStage100000Rows(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<importer::HistoryRow> rows;
    benchmark::DoNotOptimize(importer::ReadChromeHistory(data->chromeHistory, rows));
    if (rows.size() != std::size_t(importer::kHistoryRowLimit)) state.SkipWithError("not the rows the limit keeps");
  }
}
BENCHMARK(ChromeHistoryStage100000Rows)->Unit(benchmark::kMillisecond);

void CopyAndBareSelectFloor(benchmark::State& state) {
  for (auto _ : state) {
    importer::PrivateDatabaseCopy copy;
    if (!copy.Open(data->chromeHistory)) state.SkipWithError("no copy");
    sqlite3_stmt* statement = nullptr;
    const std::string query = "SELECT url, title, visit_count, last_visit_time FROM urls LIMIT " + std::to_string(importer::kHistoryRowLimit);
    sqlite3_prepare_v2(copy.Connection(), query.c_str(), -1, &statement, nullptr);
    int rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) ++rows;
    sqlite3_finalize(statement);
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(CopyAndBareSelectFloor)->Unit(benchmark::kMillisecond);

void HtmlFile20000Links(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(importer::ParseNetscapeFile(data->html, u"ブックマークバー").items.size());
}
BENCHMARK(HtmlFile20000Links)->Unit(benchmark::kMillisecond);

void ReadLinesFloor(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(importer::SplitTextModeLines(data->html).size());
}
BENCHMARK(ReadLinesFloor)->Unit(benchmark::kMillisecond);

const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "the benchmark thread",
    .threads = 1,
    .setUp =
        [] {
          data = std::make_unique<Data>();
          fs::create_directories(data->folder);
          data->lastVisited = LastVisitedText(kEntries / 2, kEntries);
          if (!data->history.ParseInto(LastVisitedText(0, kEntries))) return false;
          data->history.MarkLoaded();
          const fs::path database = data->folder / "History";
          data->chromeHistory = tw::Utf8ToUtf16(database.string());
          data->html = HtmlFile();
          return MakeChromeHistory(database) && importer::ParseNetscapeFile(data->html, u"").items.size() == std::size_t(kLinks / 100);
        },
    .report =
        [](const tw::bench::RatioReporter& times) {
          std::printf("\n%d lastvisited.json entries into a history of %d, to parsing the file alone:\n", kEntries, kEntries);
          tw::bench::PrintTimeRatio(times, "History import", "LastVisited100000IntoAHistoryOf100000", "ParseLastVisitedFloor");
          std::printf("The history stage of a %d-row Chromium History, to the copy and a bare SELECT:\n", kHistoryRows);
          tw::bench::PrintTimeRatio(times, "History stage", "ChromeHistoryStage100000Rows", "CopyAndBareSelectFloor");
          std::printf("A bookmark HTML file of %d links, to reading its lines:\n", kLinks);
          tw::bench::PrintTimeRatio(times, "HTML file", "HtmlFile20000Links", "ReadLinesFloor");
        },
    .tearDown =
        [] {
          std::error_code ignored;
          if (data) fs::remove_all(data->folder, ignored);
          data.reset();
        },
});

}  // namespace
