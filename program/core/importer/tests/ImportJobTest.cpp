// The import run: the source read on a worker, every store call on the UI thread in batches,
// the bar folder's contents in the bookmark bar, a malformed source storing nothing, the
// history merged a batch at a time, and the cancel and a missing store still ending the run.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "HtmlImporter.h"
#include "ImportJob.h"
#include "TaskService.h"
#include "core_library/ValueObjects.h"
#include "core_library/testing/NullPlugins.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace importer {
namespace {

// A bookmark store that keeps its tree as it is told and notes the threads that call it.
class FakeBookmarkTree final : public core_library::testing::NullBookmarkManager {
 public:
  struct Item {
    std::u16string parent;
    int type = 0;
    std::map<std::u16string, std::u16string> properties;
    std::vector<std::u16string> children;
  };
  std::map<std::u16string, Item> items{{kFolderRootId, {}}, {kBookmarkBarId, {}}};
  std::set<std::thread::id> threads;
  int creates = 0, commits = 0;

  STDMETHODIMP Commit() override {
    threads.insert(std::this_thread::get_id());
    ++commits;
    return S_OK;
  }
  STDMETHODIMP CreateItem(LPCWSTR parent, INT type, YzIString** id) override {
    threads.insert(std::this_thread::get_id());
    if (!items.count(parent)) return E_FAIL;
    const std::u16string made = u"{" + tw::Utf8ToUtf16(std::to_string(++creates)) + u"}";
    items[made] = {parent, type, {}, {}};
    items[parent].children.push_back(made);
    *id = YziString::FromStdString(made);
    return S_OK;
  }
  STDMETHODIMP SetProperty(LPCWSTR id, LPCWSTR key, LPCWSTR value) override {
    threads.insert(std::this_thread::get_id());
    items[id].properties[key] = value;
    return S_OK;
  }
  STDMETHODIMP GetChildren(LPCWSTR id, LPCWSTR, YzIStringArray** ids) override {
    threads.insert(std::this_thread::get_id());
    auto array = YziStringArray::Create();
    for (const auto& child : items[id].children) array->Add(child.c_str());
    *ids = ComPtr<YzIStringArray>(std::move(array)).Detach();
    return S_OK;
  }
  STDMETHODIMP MoveItem(LPCWSTR id, LPCWSTR parent, double) override {
    threads.insert(std::this_thread::get_id());
    auto& from = items[items[id].parent].children;
    std::erase(from, std::u16string(id));
    items[id].parent = parent;
    items[parent].children.push_back(id);
    return S_OK;
  }
  STDMETHODIMP DeleteItem(LPCWSTR id) override {
    threads.insert(std::this_thread::get_id());
    std::erase(items[items[id].parent].children, std::u16string(id));
    items.erase(id);
    return S_OK;
  }

  std::u16string document = u"{\"Items\":{}}";
  int documentsTaken = 0;
  STDMETHODIMP ExportJson(YzIString** json) override {
    threads.insert(std::this_thread::get_id());
    *json = YziString::FromStdString(document);
    return S_OK;
  }
  STDMETHODIMP ImportJson(LPCWSTR json) override {
    threads.insert(std::this_thread::get_id());
    document = json;
    ++documentsTaken;
    return S_OK;
  }

  // The folder's subtree, one line per item indented by depth: "name <uri>" or "[name]".
  std::string Describe(const std::u16string& id, int depth = 0) {
    std::string out;
    for (const auto& child : items[id].children) {
      Item& item = items[child];
      out.append(std::size_t(depth) * 2, ' ');
      const std::string name = tw::Utf16ToUtf8(item.properties[u"name"]);
      if (item.type == 2) {
        out += "[" + name + "]\n" + Describe(child, depth + 1);
      } else {
        out += name + " <" + tw::Utf16ToUtf8(item.properties[u"uri"]) + ">\n";
      }
    }
    return out;
  }
};

class FakeHistory final : public tw::OwnedComObject<history::YzIHistoryImport> {
 public:
  std::vector<std::vector<history::ImportedVisit>> batches;
  std::set<std::thread::id> threads;
  STDMETHODIMP MergeImported(const history::ImportedVisit* visits, std::size_t count) override {
    threads.insert(std::this_thread::get_id());
    batches.emplace_back(visits, visits + count);
    return S_OK;
  }
};

// The bookmark file source with a history of its own, for the history stage.
class FileWithHistory final : public Importer {
 public:
  std::vector<HistoryRow> rows;
  HRESULT historyResult = S_OK;
  std::u16string GetName() override { return u"test"; }
  bool IsAvailable() override { return true; }
  bool NeedsSourceFile() override { return true; }
  std::u16string GetSourcePath() override { return {}; }
  BookmarkImport ReadBookmarks(const std::u16string& path) override { return file.ReadBookmarks(path); }
  HRESULT ReadHistory(const std::u16string&, std::vector<HistoryRow>& out) override {
    out = rows;
    return historyResult;
  }
  HtmlImporter file;
};

// A source in the store's own file format, merged whole.
class WholeDocument final : public Importer {
 public:
  HRESULT readResult = S_OK;
  std::u16string GetName() override { return u"document"; }
  bool IsAvailable() override { return true; }
  std::u16string GetSourcePath() override { return u"favorite3.json"; }
  BookmarkImport ReadBookmarks(const std::u16string&) override { return {}; }
  bool MergesBookmarkDocument() override { return true; }
  HRESULT ReadBookmarkDocument(const std::u16string&, std::u16string& document) override {
    document = u"{\"Items\":{\"old\":{\"name\":\"Old\",\"lastupdatetime\":1,\"type\":\"item\"}},"
               u"\"TreeStructures\":{\"bar\":[\"old\"]}}";
    return readResult;
  }
};

class ImportJobTest : public ::testing::Test {
 protected:
  ImportJobTest() { tasks = TaskService::Create(); }

  std::u16string Fixture(const char* name) { return tw::Utf8ToUtf16(std::string(IMPORTER_TEST_DATA) + "/" + name); }

  // Runs the import to its end on the test's thread as the UI thread.
  ImportOutcomes Run(Importer& importer, DWORD choices, const std::u16string& file, bool withStores = true,
                     std::function<void(ImportJob&)> afterStage = {}) {
    ImportSettings settings;
    settings.choices = choices;
    settings.chosenFile = file;
    settings.stagePauseMs = settings.closePauseMs = 0;
    settings.bookmarkBatch = 2;
    settings.historyBatch = 1000;
    std::optional<ImportOutcomes> outcomes;
    std::shared_ptr<ImportJob> job;
    ImportJob::Callbacks callbacks;
    callbacks.findStores = [&] {
      ImportStores stores;
      if (withStores) {
        stores.bookmarks = ComPtr<YzIBookmarkManagerV3>(&bookmarks);
        stores.history = ComPtr<history::YzIHistoryImport>(&history);
      }
      return stores;
    };
    callbacks.stageDone = [&] {
      ++stagesDone;
      if (afterStage) afterStage(*job);
    };
    callbacks.finished = [&](const ImportOutcomes& ended) {
      outcomes = ended;
      // The stores are the UI thread's: the job lets go of them there, before its end is heard.
      historyHeldAtTheEnd = history.RefCount() > 1;
    };
    job = ImportJob::Start(tasks.Get(), &importer, settings, callbacks);
    EXPECT_TRUE(job);
    EXPECT_TRUE(tw::testing::PumpUntil([&] { return outcomes.has_value(); }));
    // The worker lets go of the job after its end; it holds the task service, which must not
    // end on its own worker when the fixture goes.
    std::weak_ptr<ImportJob> running = job;
    job.reset();
    EXPECT_TRUE(tw::testing::PumpUntil([&] { return running.expired(); }));
    return outcomes.value_or(ImportOutcomes{});
  }

  FakeBookmarkTree bookmarks;
  FakeHistory history;
  ComPtr<TaskService> tasks;
  int stagesDone = 0;
  bool historyHeldAtTheEnd = false;
  tw::testing::ScopedTempDir temp;
};

TEST_F(ImportJobTest, AnExportIsWrittenOnTheUiThreadWithItsToolbarsItemsInTheBookmarkBar) {
  HtmlImporter importer;
  const ImportOutcomes outcomes = Run(importer, kImportBookmarks, Fixture("firefox-export.html"));
  EXPECT_EQ(outcomes.bookmarks, StageOutcome::kSucceeded);
  EXPECT_TRUE(outcomes.AllCompleted());
  EXPECT_EQ(stagesDone, 1);
  EXPECT_EQ(bookmarks.Describe(kFolderRootId),
            "Mozilla <https://www.mozilla.org/>\n"
            "- <>\n"
            "[Mozilla Firefox]\n"
            "  Get Help <https://support.mozilla.org/>\n"
            "[Other Bookmarks]\n"
            "  日本語のページ <https://b.example/>\n");
  EXPECT_EQ(bookmarks.Describe(kBookmarkBarId),
            "Tom & Jerry <3> <https://a.example/?x=1&y=2>\n"
            "- <>\n"
            "[Nested]\n"
            "  Inside <https://n.example/>\n"
            "After <https://after.example/>\n");
  EXPECT_EQ(bookmarks.threads, std::set<std::thread::id>{std::this_thread::get_id()});
  EXPECT_GE(bookmarks.commits, 2) << "the bar folder's children are committed before they move";
}

TEST_F(ImportJobTest, AMalformedOrMissingFileFailsItsStageAndStoresNothing) {
  const std::string broken = temp.path() + "/broken.html";
  std::ofstream(broken) << "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><H3>Open</H3>\n<DL><p>\n";
  // Firefox's export cut short after a whole folder: every line read is well formed.
  const std::string cut = temp.path() + "/cut.html";
  {
    std::ifstream whole(std::string(IMPORTER_TEST_DATA) + "/firefox-export.html", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    std::ofstream(cut, std::ios::binary) << text.substr(0, text.find("    <DT><H3 ADD_DATE=\"1700000000\" LAST_MODIFIED=\"1700000001\" PERSONAL"));
  }
  for (const std::u16string& file :
       {tw::Utf8ToUtf16(broken), tw::Utf8ToUtf16(cut), Fixture("no such file.html"), std::u16string()}) {
    HtmlImporter importer;
    const ImportOutcomes outcomes = Run(importer, kImportBookmarks, file);
    EXPECT_EQ(outcomes.bookmarks, StageOutcome::kFailed) << tw::Utf16ToUtf8(file);
    EXPECT_FALSE(outcomes.AllCompleted());
  }
  EXPECT_EQ(bookmarks.creates, 0);
}

TEST_F(ImportJobTest, HistoryIsMergedABatchAtATimeAndAnUntitledPageShowsItsAddress) {
  FileWithHistory importer;
  for (int i = 0; i < 2500; ++i)
    importer.rows.push_back({u"https://p" + tw::Utf8ToUtf16(std::to_string(i)) + u".test/", i ? u"P" : u"", i, 1000 + i, {}});
  const ImportOutcomes outcomes = Run(importer, kImportHistory, {});
  EXPECT_EQ(outcomes.history, StageOutcome::kSucceeded);
  EXPECT_EQ(outcomes.bookmarks, StageOutcome::kNotChosen);
  ASSERT_EQ(history.batches.size(), 3u);
  EXPECT_EQ(history.batches[0].size(), 1000u);
  EXPECT_EQ(history.batches[2].size(), 500u);
  const history::ImportedVisit& first = history.batches[0][0];
  EXPECT_EQ(first.name, u"https://p0.test/");
  EXPECT_EQ(history.batches[2].back().count, 2499);
  EXPECT_EQ(history.batches[2].back().lastvisit, 3499);
  EXPECT_EQ(history.threads, std::set<std::thread::id>{std::this_thread::get_id()});
  EXPECT_FALSE(historyHeldAtTheEnd) << "the job let go of the history store on the UI thread before its end";

  FileWithHistory unreadable;
  unreadable.rows = importer.rows;
  unreadable.historyResult = E_FAIL;
  history.batches.clear();
  EXPECT_EQ(Run(unreadable, kImportHistory, {}).history, StageOutcome::kFailed);
  EXPECT_TRUE(history.batches.empty());
}

TEST_F(ImportJobTest, ABookmarkDocumentIsMergedIntoTheStoreOnTheUiThreadUnlessItCannotBeRead) {
  WholeDocument importer;
  bookmarks.document = u"{\"Items\":{\"own\":{\"name\":\"Own\",\"lastupdatetime\":2,\"type\":\"item\"}},"
                       u"\"TreeStructures\":{\"bar\":[\"own\"]}}";
  EXPECT_EQ(Run(importer, kImportBookmarks, {}).bookmarks, StageOutcome::kSucceeded);
  EXPECT_EQ(bookmarks.documentsTaken, 1);
  EXPECT_NE(bookmarks.document.find(u"\"own\""), std::u16string::npos);
  EXPECT_NE(bookmarks.document.find(u"\"old\""), std::u16string::npos);
  EXPECT_EQ(bookmarks.threads, std::set<std::thread::id>{std::this_thread::get_id()});
  EXPECT_EQ(bookmarks.creates, 0) << "nothing is written item by item";

  importer.readResult = E_FAIL;
  EXPECT_EQ(Run(importer, kImportBookmarks, {}).bookmarks, StageOutcome::kFailed);
  EXPECT_EQ(bookmarks.documentsTaken, 1);
}

TEST_F(ImportJobTest, ACancelStopsTheStagesNotYetBegunAndAMissingStoreStillEndsTheRun) {
  FileWithHistory importer;
  importer.rows.push_back({u"https://a.test/", u"A", 1, 1, {}});
  const DWORD all = kImportBookmarks | kImportHistory | kImportCookies;
  ImportOutcomes outcomes = Run(importer, all, Fixture("firefox-export.html"), true, [](ImportJob& job) { job.Cancel(); });
  EXPECT_EQ(outcomes.bookmarks, StageOutcome::kSucceeded) << "a stage under way runs to its end";
  EXPECT_EQ(outcomes.history, StageOutcome::kCancelled);
  EXPECT_EQ(outcomes.other, StageOutcome::kCancelled);
  EXPECT_EQ(stagesDone, 3) << "the progress bar fills all the same";
  EXPECT_TRUE(history.batches.empty());

  stagesDone = 0;
  const int created = bookmarks.creates;
  outcomes = Run(importer, kImportBookmarks | kImportHistory, Fixture("firefox-export.html"), false);
  EXPECT_EQ(outcomes.bookmarks, StageOutcome::kFailed);
  EXPECT_EQ(outcomes.history, StageOutcome::kFailed);
  EXPECT_EQ(stagesDone, 2);
  EXPECT_EQ(bookmarks.creates, created);
}

}  // namespace
}  // namespace importer
