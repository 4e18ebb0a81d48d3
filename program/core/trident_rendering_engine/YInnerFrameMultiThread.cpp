#include "YInnerFrameMultiThread.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "TridentUserAgentStore.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIEventService.h"
#include "platform/com.h"
#include "platform/kernel/object.h"
#include "platform/kernel/thread.h"
#include "platform/user.h"

struct YInnerFrameMultiThread::Worker {
  YInnerFrameMultiThread* pool = nullptr;
  HANDLE thread = nullptr;
  HANDLE wake = nullptr;
  std::atomic<bool> starting{false};
  // Under the pool lock.
  bool busy = false;
  bool quit = false;
  PageTask task;
  // Written by the page on this worker's thread.
  uint8_t noReuse = 0;
};

namespace {

constexpr char16_t kOwnerId[] = u"YInnerFrameMultiThread";

void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// "Exception.BrowserThread" with the address of what escaped the page, fired on this thread.
void ReportWorkerException(const void* information) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return;
  char text[32];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(information)));
  const std::u16string address(text, text + std::char_traits<char>::length(text));
  parameters->SetValue(u"info", address.c_str());
  events->FireEventNow(u"Exception.BrowserThread", parameters.Get(), nullptr);
}

}  // namespace

YInnerFrameMultiThread::YInnerFrameMultiThread(size_t maxWorkers, size_t maxIdleWorkers)
    : maxWorkers_(maxWorkers),
      maxIdleWorkers_(maxIdleWorkers),
      quitMessage_(RegisterWindowMessageW(u"YInnerFrameMultiThread-QUIT")) {}

YInnerFrameMultiThread::~YInnerFrameMultiThread() {
  OnClientFinalize();
  std::unique_lock<std::mutex> guard(lock_);
  workerLeft_.wait(guard, [this] { return liveThreads_ == 0; });
}

YInnerFrameMultiThread& YInnerFrameMultiThread::Process() {
  static auto* pool = new YInnerFrameMultiThread();
  return *pool;
}

void YInnerFrameMultiThread::RegisterListeners() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (listenersRegistered_) return;
    listenersRegistered_ = true;
  }
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events) return;
  // The pool outlives EventService's listeners: they hold it without a reference.
  ComPtr<YzIEventListener> finalize =
      ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR, YzIEvent*) { return OnClientFinalize(); }));
  ComPtr<YzIEventListener> memory =
      ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR, YzIEvent*) { return OnMemoryWarning(); }));
  if (finalize) events->AddEventListenerEx(u"Client.Finalize", kOwnerId, finalize.Get(), true);
  if (memory) events->AddEventListenerEx(u"Information.MemoryWarningNotify", kOwnerId, memory.Get(), true);
}

HANDLE YInnerFrameMultiThread::StartPage(PageTask task) {
  if (!task) return nullptr;
  std::lock_guard<std::mutex> guard(lock_);
  // A worker that is leaving would never run the page: only one that stays may take it.
  auto idle = std::find_if(workers_.begin(), workers_.end(), [](Worker* w) { return !w->task && !w->quit; });
  Worker* worker = idle == workers_.end() ? nullptr : *idle;
  if (!worker) {
    if (workers_.size() >= maxWorkers_) return nullptr;
    auto made = std::make_unique<Worker>();
    made->pool = this;
    if (!StartThread(*made)) return nullptr;
    worker = made.release();
    workers_.push_back(worker);
    ++liveThreads_;
  }
  worker->task = std::move(task);
  SetEvent(worker->wake);
  return worker->thread;
}

bool YInnerFrameMultiThread::StartThread(Worker& worker) {
  worker.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!worker.wake) return false;
  worker.starting = true;
  worker.thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &WorkerMain, &worker, 0, nullptr));
  if (!worker.thread) {
    CloseHandle(worker.wake);
    return false;
  }
  // The new thread has its message queue before anyone posts to it.
  while (worker.starting) Sleep(1);
  return true;
}

bool YInnerFrameMultiThread::KeepWorker() {
  std::lock_guard<std::mutex> guard(lock_);
  return KeepWorkerLocked();
}

bool YInnerFrameMultiThread::KeepWorkerLocked() const { return reuse_ && IdleWorkersLocked() < maxIdleWorkers_; }

size_t YInnerFrameMultiThread::IdleWorkersLocked() const {
  return size_t(std::count_if(workers_.begin(), workers_.end(), [](const Worker* w) { return !w->busy; }));
}

HRESULT YInnerFrameMultiThread::OnClientFinalize() {
  std::lock_guard<std::mutex> guard(lock_);
  for (Worker* worker : workers_) {
    worker->quit = true;
    SetEvent(worker->wake);
  }
  return S_OK;
}

HRESULT YInnerFrameMultiThread::OnMemoryWarning() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!reuse_) return S_OK;
  reuse_ = false;
  for (Worker* worker : workers_) {
    if (worker->task) continue;
    worker->quit = true;
    SetEvent(worker->wake);
  }
  return S_OK;
}

size_t YInnerFrameMultiThread::WorkerCount() {
  std::lock_guard<std::mutex> guard(lock_);
  return workers_.size();
}

size_t YInnerFrameMultiThread::IdleWorkerCount() {
  std::lock_guard<std::mutex> guard(lock_);
  return size_t(std::count_if(workers_.begin(), workers_.end(), [](const Worker* w) { return !w->busy && !w->task; }));
}

unsigned YInnerFrameMultiThread::WorkerMain(void* argument) {
  auto* worker = static_cast<Worker*>(argument);
  worker->pool->RunWorker(*worker);
  return 0;
}

void YInnerFrameMultiThread::RunWorker(Worker& worker) {
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
  worker.starting = false;
  for (;;) {
    Pump();
    MsgWaitForMultipleObjects(1, &worker.wake, FALSE, kIdleWakeMillis, QS_ALLINPUT | QS_ALLPOSTMESSAGE);
    PageTask task;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (worker.quit && !worker.task) {
        // Out of the list before anything is cleared, so that no page is handed to it now.
        workers_.erase(std::find(workers_.begin(), workers_.end(), &worker));
        break;
      }
      if (worker.task) {
        task = worker.task;  // the field stays set while the page runs: the worker is taken
        worker.busy = true;
      }
    }
    Pump();
    if (!task) continue;  // a time-out or input; a page handed over sets the wake event too
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    OleInitialize(nullptr);
    worker.noReuse = 0;
    RunPageTask(worker, task);
    task = nullptr;
    ForgetThreadUserAgent(nullptr);
    OleUninitialize();
    CoUninitialize();
    std::lock_guard<std::mutex> guard(lock_);
    worker.task = nullptr;
    worker.busy = false;
    // Counted as idle already, the worker stays only while fewer than the most others are.
    if (worker.noReuse || !reuse_ || IdleWorkersLocked() > maxIdleWorkers_) {
      worker.quit = true;
      SetEvent(worker.wake);  // leave now, not at the next idle wake-up
    }
  }
  Pump();
  CloseHandle(worker.wake);
  CloseHandle(worker.thread);
  delete &worker;
  std::lock_guard<std::mutex> guard(lock_);
  --liveThreads_;
  workerLeft_.notify_all();
}

void YInnerFrameMultiThread::RunPageTask(Worker& worker, const PageTask& task) {
  try {
    task(&worker.noReuse);
  } catch (const std::exception& e) {
    ReportWorkerException(&e);
  } catch (...) {
    ReportWorkerException(&worker);
  }
}
