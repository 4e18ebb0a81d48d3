// "threadmanager.yx": worker-thread pools for old-interface code. A pool runs its queued work
// items each on a thread of its own, at most a given number at a time, and reports each result
// on the UI thread. The list, the counts and every callback belong to the UI thread; a worker
// touches only its own item and hands it back through the host's main-thread executor.
// TerminateAll neither waits for nor kills a running worker: its item is abandoned and lives on
// until its completion arrives, which then only closes the thread handle and releases the
// runnable. Scheduler runs still queued for a pool that is gone do nothing.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "modules/LegacyModule.h"
#include "platform/com/object.h"

// An old-interface object whose member after IDispatch runs the work.
class YIRunnable : public IDispatch {
 public:
  virtual DWORD STDMETHODCALLTYPE Run(void* argument) = 0;
};

using YyxThreadPoolCallback = void (*)(void* context, YIRunnable* runnable, DWORD result);

class YIThreadPool : public IDispatch {
 public:
  virtual bool STDMETHODCALLTYPE SetMaxThreads(int count) = 0;
  // Takes over the caller's reference to the runnable.
  virtual bool STDMETHODCALLTYPE AddTask(void* context, void* argument, YIRunnable* runnable,
                                         YyxThreadPoolCallback callback, DWORD spare) = 0;
  virtual bool STDMETHODCALLTYPE TerminateAll() = 0;
};
TW_DECLARE_INTERFACE_ID(YIThreadPool, "DBF30784-AC91-4E45-8DE1-5A6763176AE4")

class YIThreadManager : public YIPlugin {
 public:
  virtual int STDMETHODCALLTYPE GetClassCount() = 0;
  virtual const IID* STDMETHODCALLTYPE GetClassId(int index) = 0;
  // A new pool with one reference for the pool's id; false, the out value untouched, otherwise.
  virtual bool STDMETHODCALLTYPE CreateInstance(REFIID iid, void** object) = 0;
};
TW_DECLARE_INTERFACE_ID(YIThreadManager, "D56B4748-4B32-4D5E-9BB8-699A3418149B")

class ThreadManagerModule final : public LegacyModule<ThreadManagerModule, ModuleInterface<YIThreadManager>> {
 public:
  ThreadManagerModule();
  int STDMETHODCALLTYPE GetClassCount() override { return 1; }
  const IID* STDMETHODCALLTYPE GetClassId(int index) override;
  bool STDMETHODCALLTYPE CreateInstance(REFIID iid, void** object) override;

 private:
  ~ThreadManagerModule() override = default;
};

struct WorkItem;

// What queued scheduler runs and completions reach; it outlives the pool object only as long as
// something queued still points at it.
struct WorkerPoolState {
  bool destroyed = false;
  WORD maxThreads = 1;
  std::list<WorkItem*> items;  // owned, in the order they were added
};

// The pool's dispatch members do nothing; it answers QueryInterface as YIThreadPool.
class ThreadPoolDispatch : public NullDispatch<YIThreadPool> {
 public:
  using ComInterface = YIThreadPool;
};

class WorkerThreadPool final : public tw::ComObject<WorkerThreadPool, ThreadPoolDispatch>, public YObject {
 public:
  WorkerThreadPool();

  bool STDMETHODCALLTYPE SetMaxThreads(int count) override;
  bool STDMETHODCALLTYPE AddTask(void* context, void* argument, YIRunnable* runnable, YyxThreadPoolCallback callback,
                                 DWORD spare) override;
  bool STDMETHODCALLTYPE TerminateAll() override;

 private:
  ~WorkerThreadPool() override;

  std::shared_ptr<WorkerPoolState> state_;
};
