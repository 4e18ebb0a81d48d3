// The pool of browser threads: which thread a page gets, how long idle threads stay, and what
// the memory warning and the client's end do to them.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "YInnerFrameMultiThread.h"
#include "platform/com.h"
#include "platform/kernel/object.h"
#include "platform/testing/Wait.h"
#include "platform/user.h"

namespace {

using tw::testing::WaitUntil;

// A page that runs until the test ends it, noting the thread it ran on.
struct Page {
  // Manual reset, so it stays signalled once set: a page that reaches its wait late still returns
  // at once, and End followed by the destructor of Pages may set it twice.
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> started{false};
  std::atomic<bool> ended{false};
  // Stored before `started`, so once Start has returned true the thread id and `inApartment` can
  // be read.
  std::atomic<DWORD> thread{0};
  std::atomic<bool> inApartment{false};
  ~Page() { CloseHandle(release); }
};

// Starts pages on one pool and numbers them in order of start. A refused start adds no entry, and
// an ended page keeps its index, so after two ended pages the next one is pages[2].
class Pages {
 public:
  explicit Pages(YInnerFrameMultiThread& pool) : pool_(pool) {}
  // Releases the pages still waiting, which would otherwise hold their threads for good. It
  // doesn't wait for them to end; each callback owns a share of its Page, so the event handle
  // stays open until the callback is gone.
  ~Pages() {
    for (auto& p : pages_) SetEvent(p->release);
  }
  // Starts a page and waits until it runs; false when the pool gave it no thread.
  bool Start() {
    auto page = std::make_shared<Page>();
    HANDLE thread = pool_.StartPage([page](uint8_t*) {
      page->thread = GetCurrentThreadId();
      // S_FALSE is the answer on a thread that has already entered an apartment of the same kind,
      // so it shows that the pool did so before the page ran. That answer counts as a success too
      // and needs its own CoUninitialize.
      page->inApartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED) == S_FALSE;
      CoUninitialize();
      page->started = true;
      MsgWaitForMultipleObjects(1, &page->release, FALSE, INFINITE, 0);
      page->ended = true;
    });
    if (!thread) return false;
    // Kept before the wait, so that a page which starts too late for WaitUntil is still released
    // by the destructor.
    pages_.push_back(page);
    return WaitUntil([&] { return page->started.load(); });
  }
  // `ended` is set while the callback is still on the pool's thread. The worker turns idle or
  // leaves only afterwards, which is why the rules poll the worker counts after this call.
  void End(size_t index) {
    SetEvent(pages_[index]->release);
    EXPECT_TRUE(WaitUntil([&] { return pages_[index]->ended.load(); }));
  }
  Page& operator[](size_t index) { return *pages_[index]; }

 private:
  YInnerFrameMultiThread& pool_;
  std::vector<std::shared_ptr<Page>> pages_;
};

bool WorkersBecome(YInnerFrameMultiThread& pool, size_t count) {
  return WaitUntil([&] { return pool.WorkerCount() == count; });
}

TEST(YInnerFrameMultiThreadTest, ThreadsAreGivenKeptAndEndedByThePoolRules) {
  // One row is a scenario with its pool limits. An ASSERT inside `run` leaves only that lambda, so
  // the remaining rows still run.
  struct Rule {
    const char* name;
    size_t maxWorkers;
    size_t maxIdle;
    std::function<void(YInnerFrameMultiThread&, Pages&)> run;
  };
  const Rule rules[] = {
      {"a page beyond the most threads finds none, and ended pages leave their threads idle", 3, 10,
       [](YInnerFrameMultiThread& pool, Pages& pages) {
         for (int i = 0; i < 3; ++i) ASSERT_TRUE(pages.Start());
         EXPECT_FALSE(pages.Start());
         for (size_t i = 0; i < 3; ++i) pages.End(i);
         EXPECT_TRUE(WaitUntil([&] { return pool.IdleWorkerCount() == 3; }));
         EXPECT_TRUE(pages.Start());  // an idle thread takes the next page
         EXPECT_EQ(pool.WorkerCount(), 3u);
       }},
      {"a page runs in its own apartment and an idle thread is reused", 4, 10,
       [](YInnerFrameMultiThread& pool, Pages& pages) {
         ASSERT_TRUE(pages.Start());
         EXPECT_TRUE(pages[0].inApartment.load());
         EXPECT_NE(pages[0].thread.load(), GetCurrentThreadId());
         pages.End(0);
         ASSERT_TRUE(WaitUntil([&] { return pool.IdleWorkerCount() == 1; }));
         ASSERT_TRUE(pages.Start());
         EXPECT_EQ(pages[1].thread.load(), pages[0].thread.load());
       }},
      {"a page that ends while the most idle threads wait ends its thread", 20, 2,
       [](YInnerFrameMultiThread& pool, Pages& pages) {
         for (int i = 0; i < 3; ++i) ASSERT_TRUE(pages.Start());
         for (size_t i = 0; i < 3; ++i) pages.End(i);
         // Three pages end with room for two idle threads: two stay, the third finds the places
         // taken and leaves, so 3 workers become 2.
         EXPECT_TRUE(WorkersBecome(pool, 2));
         EXPECT_EQ(pool.IdleWorkerCount(), 2u);
       }},
      {"the first memory warning ends idle threads and reuse; a second changes nothing", 20, 10,
       [](YInnerFrameMultiThread& pool, Pages& pages) {
         for (int i = 0; i < 2; ++i) ASSERT_TRUE(pages.Start());
         pages.End(0);
         ASSERT_TRUE(WaitUntil([&] { return pool.IdleWorkerCount() == 1; }));
         EXPECT_EQ(pool.OnMemoryWarning(), S_OK);
         // Of the two workers only the idle one leaves; the one still running pages[1] stays until
         // its page ends.
         EXPECT_TRUE(WorkersBecome(pool, 1));
         EXPECT_FALSE(pages[1].ended.load());
         EXPECT_FALSE(pool.KeepWorker());
         pages.End(1);
         EXPECT_TRUE(WorkersBecome(pool, 0));
         EXPECT_EQ(pool.OnMemoryWarning(), S_OK);
         ASSERT_TRUE(pages.Start());  // a new thread, ended with its page
         pages.End(2);
         EXPECT_TRUE(WorkersBecome(pool, 0));
       }},
      {"the client's end ends idle threads at once and busy ones after their page", 20, 10,
       [](YInnerFrameMultiThread& pool, Pages& pages) {
         for (int i = 0; i < 2; ++i) ASSERT_TRUE(pages.Start());
         pages.End(0);
         ASSERT_TRUE(WaitUntil([&] { return pool.IdleWorkerCount() == 1; }));
         EXPECT_EQ(pool.OnClientFinalize(), S_OK);
         EXPECT_TRUE(WorkersBecome(pool, 1));
         EXPECT_FALSE(pages[1].ended.load());
         pages.End(1);
         EXPECT_TRUE(WorkersBecome(pool, 0));
       }},
      {"a page started as the idle threads are told to leave still runs", 20, 10,
       [](YInnerFrameMultiThread& pool, Pages& pages) {
         // Round r adds the pages 2r and 2r + 1, so round 3 ends the pages 6 and 7.
         for (int round = 0; round < 20; ++round) {
           ASSERT_TRUE(pages.Start());
           pages.End(size_t(2 * round));
           // Called without waiting for the idle count, so over the rounds it can meet the worker
           // before, while or after it turns idle.
           pool.OnClientFinalize();
           ASSERT_TRUE(pages.Start());  // never handed to the leaving thread and lost
           pages.End(size_t(2 * round + 1));
         }
       }},
      {"a page that throws leaves its thread for the next; one that asks for no reuse ends it", 20, 10,
       [](YInnerFrameMultiThread& pool, Pages&) {
         std::atomic<int> ran{0};
         ASSERT_TRUE(pool.StartPage([&](uint8_t*) {
           ++ran;
           throw std::runtime_error("GetMessage Failed.");
         }));
         ASSERT_TRUE(WaitUntil([&] { return ran == 1 && pool.IdleWorkerCount() == 1; }));
         // The idle limit of 10 would keep this thread, so a worker count of 0 can only come from
         // the byte set here.
         ASSERT_TRUE(pool.StartPage([&](uint8_t* noReuse) {
           ++ran;
           *noReuse = 1;
         }));
         EXPECT_TRUE(WaitUntil([&] { return ran == 2; }));
         EXPECT_TRUE(WorkersBecome(pool, 0));
       }},
  };
  for (const Rule& rule : rules) {
    SCOPED_TRACE(rule.name);
    // A pool for each row, because a memory warning or a client's end changes how a pool treats
    // its threads from then on.
    YInnerFrameMultiThread pool(rule.maxWorkers, rule.maxIdle);
    {
      // The inner scope destroys Pages before the pool, so waiting pages are released first, also
      // when an ASSERT cut the scenario short.
      Pages pages(pool);
      rule.run(pool, pages);
    }
  }
}

TEST(YInnerFrameMultiThreadTest, TheProcessPoolKeepsTheLimitsAndItsQuitMessage) {
  EXPECT_EQ(YInnerFrameMultiThread::kMaxWorkers, 1024u);
  EXPECT_EQ(YInnerFrameMultiThread::kMaxIdleWorkers, 10u);
  // RegisterWindowMessageW gives the same number for the same string, so equal numbers mean that
  // the pool registered this very text.
  EXPECT_EQ(YInnerFrameMultiThread::Process().QuitMessage(), RegisterWindowMessageW(u"YInnerFrameMultiThread-QUIT"));
}

}  // namespace
