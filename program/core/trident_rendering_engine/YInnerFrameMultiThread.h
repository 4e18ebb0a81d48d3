// The pool of browser threads that Trident pages run on when the multi-thread option is on: one
// thread per live page, kept for later pages while few threads are idle. StartPage and the two
// event listeners run on the UI thread; each worker runs on its own thread and changes the
// fields the pool reads (task, busy, quit) under the pool lock only, so that a page is never
// handed to a worker that is about to leave, and a worker that took a page always runs it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/base.h"

class YInnerFrameMultiThread {
 public:
  static constexpr size_t kMaxWorkers = 1024;
  static constexpr size_t kMaxIdleWorkers = 10;
  static constexpr DWORD kIdleWakeMillis = 1000;

  // A page's task: runs on the worker's thread in a single-threaded apartment with OLE. The
  // pointer is the worker's no-reuse flag: set, the worker ends after the page.
  using PageTask = std::function<void(uint8_t* noReuse)>;

  // The limits are the pool's rules; tests make small pools.
  explicit YInnerFrameMultiThread(size_t maxWorkers = kMaxWorkers, size_t maxIdleWorkers = kMaxIdleWorkers);
  // Ends every worker (each busy one after its page) and waits for them.
  ~YInnerFrameMultiThread();
  YInnerFrameMultiThread(const YInnerFrameMultiThread&) = delete;
  YInnerFrameMultiThread& operator=(const YInnerFrameMultiThread&) = delete;

  // The pool of the process, made at first use and never freed (its threads outlive every page).
  static YInnerFrameMultiThread& Process();

  // Listens for "Client.Finalize" and "Information.MemoryWarningNotify" (owner id
  // "YInnerFrameMultiThread"); once per pool. UI thread.
  void RegisterListeners();

  // Hands the task to the first idle worker that is not leaving, or to a new one while there are
  // fewer than the most workers; the worker's thread handle (owned by the pool, valid while the
  // page runs), null when every worker is busy and no thread can be added. UI thread.
  HANDLE StartPage(PageTask task);

  // Whether a worker whose page ended stays: reuse is on and fewer than the most idle workers
  // are idle. Any thread.
  bool KeepWorker();

  // Every worker leaves: idle ones at once, busy ones after their page.
  HRESULT OnClientFinalize();
  // The first warning ends reuse for good and ends every idle worker; later ones do nothing.
  HRESULT OnMemoryWarning();

  // The registered "YInnerFrameMultiThread-QUIT" message that ends a page's loop.
  UINT QuitMessage() const { return quitMessage_; }

  size_t WorkerCount();
  size_t IdleWorkerCount();

 private:
  struct Worker;

  static unsigned WorkerMain(void* argument);
  void RunWorker(Worker& worker);
  // Runs the task, reporting what escapes it as "Exception.BrowserThread".
  static void RunPageTask(Worker& worker, const PageTask& task);
  bool StartThread(Worker& worker);
  bool KeepWorkerLocked() const;
  size_t IdleWorkersLocked() const;

  const size_t maxWorkers_;
  const size_t maxIdleWorkers_;
  const UINT quitMessage_;
  std::mutex lock_;
  std::vector<Worker*> workers_;  // in creation order; each owned by its thread
  std::condition_variable workerLeft_;
  size_t liveThreads_ = 0;  // threads not yet ended, listed or not
  bool reuse_ = true;
  bool listenersRegistered_ = false;
};
