/*
 * Tests the thread, database and colour manager modules through their interfaces, on the
 * LegacyModuleTest fixture, which also supplies the task queue, client and directory table used
 * here. Pool tests hand GatedRunnable items to a pool, hold the workers at a gate, and pump the
 * fixture's queue by hand, so scheduling and completion happen at known points on the test's
 * thread. Database tests work on real files below the fixture's root and compare SQLite codes,
 * UTF-16 text and rows gathered by RowLog. The colour test loads two modules and then takes one
 * away.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "LegacyModuleFixture.h"
#include "modules/colormanager/ColorManagerModule.h"
#include "modules/databasemanager/DatabaseManagerModule.h"
#include "modules/threadmanager/ThreadManagerModule.h"
#include "platform/kernel.h"

namespace {

using legacy_testing::LegacyModuleTest;
using legacy_testing::TakeText;
namespace fs = std::filesystem;

// Work that waits until the test lets it finish, and records where it was released.
class GatedRunnable final : public NullDispatch<YIRunnable> {
 public:
  // The value Run hands back once the gate opens; tests give each item its own number so that
  // Completions shows which one finished.
  explicit GatedRunnable(DWORD result) : result_(result) {}
  STDMETHODIMP QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    // No interface can be obtained by query, so the pool has to manage with the YIRunnable pointer
    // it was given.
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  // Never deletes, even at zero: the tests own the objects by unique_ptr or on the stack. That
  // lets them read refs and releasedOn after the pool has let go.
  STDMETHODIMP_(ULONG) Release() override {
    // Stored before the count drops, so whoever sees zero in refs also finds the thread of that
    // last release.
    releasedOn = GetCurrentThreadId();
    return --refs;
  }
  // Runs on a worker. It first announces that it has started, then blocks until Open; an item that
  // is never opened keeps its worker blocked.
  DWORD STDMETHODCALLTYPE Run(void*) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      entered_ = true;
    }
    // One condition variable serves both directions, the test waiting for entered_ and the worker
    // for open_, so all waiters are woken and each checks its own flag.
    changed_.notify_all();
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate covers spurious wake-ups and an Open that came before Run, in which case the
    // wait returns at once.
    changed_.wait(lock, [&] { return open_; });
    return result_;
  }
  void Open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  bool WaitEntered() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Gives false after 30 seconds, so an item that never starts fails the test instead of hanging
    // it.
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return entered_; });
  }
  // A snapshot without waiting: false only says that the item has not started so far.
  bool Entered() {
    std::lock_guard<std::mutex> lock(mutex_);
    return entered_;
  }

  // Starts at 1, the reference the pool is expected to use up: the tests look for 0 after
  // completion, termination or destruction.
  std::atomic<ULONG> refs{1};
  std::atomic<DWORD> releasedOn{0};

 private:
  const DWORD result_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool open_ = false;
};

// Collects results in callback order. The vector has no lock, which holds only because the
// callbacks run inside RunPending on the test's thread.
struct Completions {
  std::vector<DWORD> results;
  static void Record(void* context, YIRunnable*, DWORD result) { static_cast<Completions*>(context)->results.push_back(result); }
};

class ThreadManagerTest : public LegacyModuleTest {
 protected:
  ComPtr<YIThreadPool> NewPool(int maxThreads) {
    auto manager = ModuleByName<YIThreadManager>("threadmanager.yx");
    void* pool = nullptr;
    EXPECT_TRUE(manager && manager->CreateInstance(__uuidof(YIThreadPool), &pool));
    // Adopt takes over the reference that came with CreateInstance. If creation failed, pool is
    // still null and the caller gets an empty pointer.
    auto made = ComPtr<YIThreadPool>::Adopt(static_cast<YIThreadPool*>(pool));
    if (made) made->SetMaxThreads(maxThreads);
    return made;
  }
};

TEST_F(ThreadManagerTest, PoolsComeOnlyForThePoolIdAlsoThroughTheClient) {
  auto manager = ModuleByName<YIThreadManager>("threadmanager.yx");
  ASSERT_TRUE(manager);
  EXPECT_EQ(1, manager->GetClassCount());
  // Index 7 lies far beyond the single class and still yields the pool's id.
  EXPECT_EQ(__uuidof(YIThreadPool), *manager->GetClassId(7));
  // A marker value that is neither null nor a real object, to show that a refused request leaves
  // the out parameter unwritten.
  void* untouched = reinterpret_cast<void*>(0x1);
  EXPECT_FALSE(manager->CreateInstance(__uuidof(YIThreadManager), &untouched));
  EXPECT_EQ(reinterpret_cast<void*>(0x1), untouched);
  void* pool = nullptr;
  ASSERT_TRUE(client_->CreateInstance(__uuidof(YIThreadPool), &pool));
  ASSERT_NE(nullptr, pool);
  static_cast<YIThreadPool*>(pool)->Release();
}

TEST_F(ThreadManagerTest, AtMostTheMaximumRunAndEachCompletionStartsTheNext) {
  auto pool = NewPool(2);
  std::vector<std::unique_ptr<GatedRunnable>> work;
  Completions done;
  for (DWORD i = 0; i < 5; ++i) {
    work.push_back(std::make_unique<GatedRunnable>(i));
    pool->AddTask(&done, nullptr, work.back().get(), &Completions::Record, 0);
  }
  // Adding items only queues work for this thread; the first workers start when the queue is
  // pumped.
  tasks_.RunPending();
  ASSERT_TRUE(work[0]->WaitEntered());
  ASSERT_TRUE(work[1]->WaitEntered());
  EXPECT_FALSE(work[2]->Entered());
  // The second finishes first: its callback comes first, on this thread, and the third starts.
  int posted = tasks_.PostedCount();
  work[1]->Open();
  ASSERT_TRUE(tasks_.WaitForPosted(posted + 1));
  tasks_.RunPending();
  EXPECT_EQ(std::vector<DWORD>({1}), done.results);
  EXPECT_EQ(GetCurrentThreadId(), work[1]->releasedOn.load());
  EXPECT_EQ(0u, work[1]->refs.load());
  ASSERT_TRUE(work[2]->WaitEntered());
  EXPECT_FALSE(work[3]->Entered());
  // Items 0 and 2 are running now. Opening 0 lets 3 in, opening 2 lets 4 in, and opening 3 and 4
  // empties the pool, so each WaitEntered finds its item started.
  for (int i : {0, 2, 3, 4}) {
    ASSERT_TRUE(work[std::size_t(i)]->WaitEntered());
    posted = tasks_.PostedCount();
    work[std::size_t(i)]->Open();
    ASSERT_TRUE(tasks_.WaitForPosted(posted + 1));
    tasks_.RunPending();
  }
  // Completion order, not queue order: 1 was opened before 0.
  EXPECT_EQ(std::vector<DWORD>({1, 0, 2, 3, 4}), done.results);
}

TEST_F(ThreadManagerTest, TerminatingWhileAnItemRunsDropsItsCallbackAndReleasesItOnThisThread) {
  auto pool = NewPool(1);
  GatedRunnable running(7);
  GatedRunnable queued(8);
  Completions done;
  pool->AddTask(&done, nullptr, &running, &Completions::Record, 0);
  pool->AddTask(&done, nullptr, &queued, &Completions::Record, 0);
  tasks_.RunPending();
  ASSERT_TRUE(running.WaitEntered());
  EXPECT_TRUE(pool->TerminateAll());
  EXPECT_EQ(0u, queued.refs.load());  // a queued item goes at once
  EXPECT_EQ(1u, running.refs.load());  // the running one stays until its worker is done
  // Drops the test's pool reference while the worker is still inside Run; the item's release must
  // still arrive through the queue.
  pool.Reset();
  const int posted = tasks_.PostedCount();
  running.Open();
  // Also keeps the stack object alive long enough: running must not leave scope before its worker
  // has finished with it.
  ASSERT_TRUE(tasks_.WaitForPosted(posted + 1));
  tasks_.RunPending();
  EXPECT_TRUE(done.results.empty());
  EXPECT_EQ(0u, running.refs.load());
  EXPECT_EQ(GetCurrentThreadId(), running.releasedOn.load());
  EXPECT_FALSE(queued.Entered());
}

TEST_F(ThreadManagerTest, APoolDestroyedWithQueuedItemsCallsNothing) {
  Completions done;
  // Declared outside the inner block so that both items outlive the pool and their counts can be
  // read afterwards.
  GatedRunnable first(1), second(2);
  {
    auto pool = NewPool(1);
    pool->AddTask(&done, nullptr, &first, &Completions::Record, 0);
    pool->AddTask(&done, nullptr, &second, &Completions::Record, 0);
  }
  // The scheduler runs queued for the pool find it gone.
  tasks_.RunPending();
  EXPECT_FALSE(first.Entered());
  EXPECT_EQ(0u, first.refs.load());
  EXPECT_EQ(0u, second.refs.load());
  EXPECT_TRUE(done.results.empty());
}

class DatabaseManagerTest : public LegacyModuleTest {
 protected:
  DatabaseManagerTest() {
    modules_ = fs::path(root_.path()) / "profile" / "modules";
    // The folder and its directory entry are in place before the module is loaded and initialised,
    // so it can resolve the path at any point from then on.
    fs::create_directories(modules_);
    directories_.paths[u"user.setting.modules"] = tw::Utf8ToUtf16(modules_.string());
    manager_ = ModuleByName<YIDatabaseManager>("databasemanager.yx");
    manager_->InitializePlugin();
  }
  fs::path modules_;
  ComPtr<YIDatabaseManager> manager_;
};

// Turns each cell into "name=value", so one flat list checks names, values and order together: a
// row with host a.example and no mode gives "host=a.example" and "mode=<null>".
struct RowLog {
  std::vector<std::u16string> cells;
  static int Record(void* context, int columns, WCHAR** values, WCHAR** names) {
    auto* log = static_cast<RowLog*>(context);
    for (int i = 0; i < columns; ++i)
      log->cells.push_back(std::u16string(names[i]) + u"=" + (values[i] ? values[i] : u"<null>"));
    // Zero means carry on with the next row, as in SQLite's own exec callbacks.
    return 0;
  }
};

TEST_F(DatabaseManagerTest, TheTridentCompatibilityDatabaseLivesInAFolderOfItsOwn) {
  auto db = ComPtr<YIDatabase>::Adopt(manager_->OpenDatabase(u"IEBrowser"));
  ASSERT_TRUE(db);
  EXPECT_TRUE(fs::is_regular_file(modules_ / "IEBrowser" / "IEBrowser.db"));
  WCHAR* error = nullptr;
  ASSERT_EQ(SQLITE_OK, db->Execute(u"CREATE TABLE sites (host TEXT, mode INTEGER); "
                                   u"INSERT INTO sites VALUES ('例え.jp', 8), ('a.example', NULL);",
                                   nullptr, nullptr, &error));
  EXPECT_EQ(u"", TakeText(error));
  // Both statements of the one Execute call ran, and the second inserted two rows, so the last row
  // id is 2.
  EXPECT_EQ(2, db->GetLastInsertRowId());
  RowLog rows;
  EXPECT_EQ(SQLITE_OK, db->Execute(u"SELECT host, mode FROM sites ORDER BY rowid", &RowLog::Record, &rows, nullptr));
  EXPECT_EQ(std::vector<std::u16string>({u"host=例え.jp", u"mode=8", u"host=a.example", u"mode=<null>"}), rows.cells);
  // Only files lying in the modules folder itself are databases of the list.
  std::ofstream(modules_ / "loose.db") << "";
  // loose.db counts although it is empty, while IEBrowser.db one folder down does not. The
  // temporary stream has closed by now, so the file is on disk.
  EXPECT_EQ(1, manager_->EnumerateDatabases());
  WCHAR* name = nullptr;
  manager_->GetDatabaseName(0, &name);
  EXPECT_EQ(u"loose.db", TakeText(name));
  EXPECT_FALSE(manager_->DeleteDatabase(u"never"));
  EXPECT_EQ(1, manager_->EnumerateDatabases());
}

TEST_F(DatabaseManagerTest, StatementsBindAndReadUtf8) {
  auto db = ComPtr<YIDatabase>::Adopt(manager_->OpenDatabaseFile(tw::Utf8ToUtf16((modules_ / "t.db").string()).c_str()));
  ASSERT_TRUE(db);
  // ?1 takes index 1 and the named :n the next free one, 2, hence the count of two below. Being
  // declared after db, the statement is also released before the connection.
  auto statement = ComPtr<YIDatabaseStatement>::Adopt(db->Prepare(u"SELECT ?1 AS word, :n AS number"));
  ASSERT_TRUE(statement);
  EXPECT_FALSE(statement->IsDone());
  EXPECT_EQ(2, statement->GetBindParameterCount());
  EXPECT_EQ(2, statement->GetBindParameterIndex(u":n"));
  WCHAR* parameter = nullptr;
  statement->GetBindParameterName(2, &parameter);
  EXPECT_EQ(u":n", TakeText(parameter));
  EXPECT_EQ(SQLITE_OK, statement->BindText(1, u"日本"));
  // 2 to the 40th does not fit in 32 bits, so a narrowing anywhere on the way would show when it
  // is read back.
  EXPECT_EQ(SQLITE_OK, statement->BindInt64(2, 1LL << 40));
  EXPECT_EQ(SQLITE_ROW, statement->Step());
  EXPECT_FALSE(statement->IsDone());
  // Counted in UTF-8: two characters of three bytes each. Column values must be read here, while
  // the statement stands on a row.
  EXPECT_EQ(6, statement->GetColumnBytes(0));
  WCHAR* text = nullptr;
  statement->GetColumnText(0, &text);
  EXPECT_EQ(u"日本", TakeText(text));
  statement->GetColumnName(0, &text);
  EXPECT_EQ(u"word", TakeText(text));
  EXPECT_EQ(1LL << 40, statement->GetColumnInt64(1));
  EXPECT_EQ(SQLITE_DONE, statement->Step());
  EXPECT_TRUE(statement->IsDone());
  // A finalized statement is gone; releasing it afterwards finalizes nothing twice.
  EXPECT_EQ(SQLITE_OK, statement->Finalize());
  EXPECT_EQ(SQLITE_MISUSE, statement->Finalize());
  EXPECT_EQ(SQLITE_MISUSE, statement->Step());
  // A syntax error gives no statement at all, not one that fails later.
  EXPECT_FALSE(db->Prepare(u"SELEKT 1"));
}

TEST_F(DatabaseManagerTest, TablesAndErrorTextsComeBackAsUtf16) {
  auto db = ComPtr<YIDatabase>::Adopt(manager_->OpenDatabase(u"cache"));
  ASSERT_TRUE(db);
  ASSERT_EQ(SQLITE_OK, db->Execute(u"CREATE TABLE t (a, b); INSERT INTO t VALUES ('一', NULL);", nullptr, nullptr,
                                   nullptr));
  WCHAR* slots[4] = {};
  // GetTable fills strings through this array of pointers. It needs (rows + 1) * columns entries
  // because the column names come first: (1 + 1) * 2 = 4.
  WCHAR** cells[4] = {&slots[0], &slots[1], &slots[2], &slots[3]};
  int rows = 0, columns = 0;
  WCHAR* error = nullptr;
  EXPECT_EQ(0, db->GetTable(u"SELECT a, b FROM t", cells, &rows, &columns, &error));
  EXPECT_EQ(1, rows);
  EXPECT_EQ(2, columns);
  EXPECT_EQ(nullptr, error);
  EXPECT_EQ(u"a", TakeText(slots[0]));
  EXPECT_EQ(u"b", TakeText(slots[1]));
  EXPECT_EQ(u"一", TakeText(slots[2]));
  // An SQL NULL comes back as a null pointer, distinct from an empty string.
  EXPECT_EQ(nullptr, slots[3]);
  // An error naming Japanese text reads back as it was written.
  EXPECT_EQ(SQLITE_ERROR, db->Execute(u"SELECT * FROM 日本語の表", nullptr, nullptr, &error));
  EXPECT_EQ(u"no such table: 日本語の表", TakeText(error));
  db->GetErrorMessage(&error);
  EXPECT_EQ(u"no such table: 日本語の表", TakeText(error));
  EXPECT_EQ(SQLITE_ERROR, db->GetErrorCode());
  // The return value is 0 here as well as on success, so failure shows only in the error text and
  // in the first array entry being set to null.
  EXPECT_EQ(0, db->GetTable(u"SELECT * FROM 日本語の表", cells, &rows, &columns, &error));
  EXPECT_EQ(nullptr, cells[0]);
  EXPECT_EQ(u"no such table: 日本語の表", TakeText(error));
}

TEST_F(DatabaseManagerTest, StatementsAreJudgedCompleteOnTheirOwnText) {
  auto db = ComPtr<YIDatabase>::Adopt(manager_->OpenDatabase(u"cache"));
  ASSERT_TRUE(db);
  // In the system code page the second byte of this katakana reads as "[".
  EXPECT_TRUE(db->IsCompleteStatement(u"SELECT 'ゼ';"));
  // The telling case: SQLite reads "[" as the start of a bracketed name, so judged on code page
  // bytes the semicolon would be swallowed and the statement look unfinished.
  EXPECT_TRUE(db->IsCompleteStatement(u"SELECT ゼ;"));
  EXPECT_FALSE(db->IsCompleteStatement(u"SELECT 'ゼ"));
  EXPECT_TRUE(db->IsAutoCommit());
  EXPECT_EQ(SQLITE_OK, db->Begin());
  EXPECT_FALSE(db->IsAutoCommit());
  EXPECT_EQ(SQLITE_OK, db->Commit());
}

TEST_F(DatabaseManagerTest, EndingTheModuleLeavesOpenConnectionsWorking) {
  auto db = ComPtr<YIDatabase>::Adopt(manager_->OpenDatabase(u"kept"));
  ASSERT_TRUE(db);
  EXPECT_TRUE(manager_->FinalizePlugin());
  EXPECT_EQ(SQLITE_OK, db->Execute(u"CREATE TABLE k (x);", nullptr, nullptr, nullptr));
  // Opening read-only does not create a missing file; it yields null.
  EXPECT_FALSE(manager_->OpenDatabaseFileReadOnly(tw::Utf8ToUtf16((modules_ / "absent.db").string()).c_str()));
}

TEST_F(LegacyModuleTest, ColourManagerForwardsToTheSkinManager) {
  WriteSkinFile("[Colors]\nMenuText=#102030\n");
  auto skin = ModuleByName<YIPlugin>("skinmanager.yx");
  ASSERT_TRUE(skin);
  skin->InitializePlugin();
  auto colors = ModuleByName<YISkinColors>("colormanager.yx");
  ASSERT_TRUE(colors);
  // Colour values keep red in the lowest byte, so #102030 reads back as 0x302010.
  EXPECT_EQ(0x302010u, colors->GetColor(1));
  EXPECT_EQ(1, colors->GetColorSource(1));
  EXPECT_EQ(3, colors->GetColorSource(2));
  // The factory goes first, so that a later lookup cannot make the module again. The skin pointer
  // still holds its object, so the zeros below show that the colour manager asks for the skin
  // manager on each call.
  plugins_.factories.erase("skinmanager.yx");
  plugins_.ReleasePlugin("skinmanager.yx");
  EXPECT_EQ(0u, colors->GetColor(1));
  EXPECT_EQ(0, colors->GetColorSource(1));
}

}  // namespace
