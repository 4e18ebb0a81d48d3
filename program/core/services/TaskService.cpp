#include "TaskService.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/intrusive/list.hpp>
#include <boost/intrusive/set.hpp>

#include "core_library/HResultGuard.h"
#include "core_library/ValueObjects.h"
#include "platform/kernel/module.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/time.h"
#include "platform/utf16.h"

namespace {

std::atomic<TaskService*> g_service{nullptr};
std::atomic<UINT> g_taskMessage{0};

// A waiting sender looks this often whether the task window is still there: without it the
// task would never run, and the sender must not wait forever.
constexpr std::chrono::milliseconds kSendCheckInterval{500};

// The tick as a 64-bit count: it does not wrap after 49.7 days as the 32-bit tick does.
std::uint64_t Now() { return GetTickCount64(); }

// Runs a task and keeps whatever it throws from leaving the window procedure or the worker;
// the dev build says what was thrown, so that the fault is seen.
void ExecuteGuarded(YzITask* task) {
  try {
    task->Execute();
  } catch (...) {
    ReportCurrentException("TaskService: a task");
  }
}

namespace bi = boost::intrusive;

}  // namespace

// The UI thread's tasks: every queued and delayed entry in (due, sequence) order, indexed by
// name and by task object, and the repeating entries whose task is running. Entries are linked
// into these lists rather than copied into containers, so that the work under the lock
// allocates nothing in the steady state. Posting threads only push their entry onto the
// incoming stack, without the lock; whoever takes the lock next moves the incoming entries
// into the queue in the order they were pushed, before it looks at the queue. Any thread; the
// lock is held only to link and unlink entries, never while a task runs or a message is
// posted or sent.
class TaskQueue {
 public:
  struct NameRecord;
  struct Entry {
    std::uint64_t due = 0;  // the 64-bit tick, so that the 32-bit wrap never reorders entries
    std::uint64_t sequence = 0;  // the append order
    bool repeat = false;
    UINT interval = 0;
    ComPtr<YzITask> task;
    YzITask* taskKey = nullptr;  // the task object, also once `task` has let go of it
    NameRecord* name = nullptr;  // set when the entry joins the queue
    bool ready = false;    // in ready_, not in timed_
    bool running = false;  // a repeating entry whose task runs; cleared when its name is cancelled
    Entry* next = nullptr;  // on the incoming stack, or on a Dropped chain
    bi::list_member_hook<> orderHook;  // ready_
    bi::set_member_hook<> timedHook;   // timed_
    bi::list_member_hook<> nameHook;   // its name's queued or running list
    bi::list_member_hook<> taskHook;   // its task object's group

    // The name as posted, until the entry joins the queue; most names fit without an
    // allocation of their own.
    void SetPostedName(std::u16string_view text) {
      if (text.size() > std::size(shortName)) {
        longName.assign(text);
      } else {
        std::copy(text.begin(), text.end(), shortName);
      }
      nameLength = text.size();
    }
    std::u16string_view PostedName() const {
      return nameLength > std::size(shortName) ? std::u16string_view(longName)
                                               : std::u16string_view(shortName, nameLength);
    }
    char16_t shortName[40];
    std::size_t nameLength = 0;
    std::u16string longName;
  };
  using NameList = bi::list<Entry, bi::member_hook<Entry, bi::list_member_hook<>, &Entry::nameHook>>;
  struct NameRecord {
    NameList queued;   // in append order
    NameList running;  // repeating entries whose task runs (nested passes may run several)
  };

  // The task a pass runs, with the pass's own reference, and its entry when it repeats: the
  // entry goes back into the queue after the run unless its name is cancelled meanwhile.
  struct Run {
    ComPtr<YzITask> task;
    std::unique_ptr<Entry> entry;
  };
  // What a section under the lock lets go of. Destroyed after the lock, since a task's
  // clean-up may post or cancel tasks itself.
  struct Dropped {
    Dropped() = default;
    Dropped(const Dropped&) = delete;
    Dropped& operator=(const Dropped&) = delete;
    ~Dropped() {
      while (chain) delete std::exchange(chain, chain->next);
    }
    void Add(Entry* entry) noexcept {
      entry->next = chain;
      chain = entry;
    }
    ComPtr<YzITask> task;
    std::unique_ptr<Entry> finished;
    std::vector<ComPtr<YzITask>> tasks;
    Entry* chain = nullptr;  // entries to delete, linked through `next`
  };

  TaskQueue() { spareGroups_.reserve(kSpareGroups); }
  // Entries still queued are dropped without running; their tasks go after the lock.
  ~TaskQueue() {
    Dropped dropped;
    std::lock_guard<std::mutex> guard(lock_);
    while (Entry* entry = incoming_.exchange(nullptr)) {
      while (entry) dropped.Add(std::exchange(entry, entry->next));
    }
    for (auto& [name, record] : names_) {
      record.queued.clear();
      record.running.clear();
    }
    for (auto& [task, group] : byTask_) group.clear();
    auto drop = [&dropped](Entry* entry) { dropped.Add(entry); };
    ready_.clear_and_dispose(drop);
    timed_.clear_and_dispose(drop);
  }

  static constexpr std::uint64_t kNever = ~std::uint64_t(0);

  // Whether entries were appended that no one has taken into the queue yet; without the lock.
  bool HasIncoming() const { return incoming_.load() != nullptr; }

  // When the first entry is due, kNever for none.
  std::uint64_t NextDue() {
    Dropped dropped;
    std::lock_guard<std::mutex> guard(lock_);
    TakeIncoming(Now(), dropped);
    return FrontDue();
  }

  // Appends an entry due `delay` ms from now, without taking the lock. Two posts that race
  // get an order between them either way; a post that follows another one in time (on one
  // thread, or after hearing of it) comes after it in the queue.
  // The entry's due tick.
  std::uint64_t Append(std::unique_ptr<Entry> entry, UINT delay) {
    const std::uint64_t due = entry->due = Now() + delay;
    Entry* pushed = entry.release();
    pushed->next = incoming_.load(std::memory_order_relaxed);
    while (!incoming_.compare_exchange_weak(pushed->next, pushed)) {
    }
    return due;
  }

  // One step of a pass: ends the run that `run` holds, if any (re-arming the same task object
  // queued again as a repeating one, putting a repeating entry back at the end of the queue),
  // then takes the next due task into `run`. False when the pass ends: nothing is due, or more
  // than 10 ms have passed since `passStart` after a run; `nextDue` then holds when the first
  // entry left is due (kNever for none).
  bool Next(Run& run, std::uint64_t passStart, Dropped& dropped, std::uint64_t& nextDue) {
    std::lock_guard<std::mutex> guard(lock_);
    const std::uint64_t now = Now();
    TakeIncoming(now, dropped);
    if (run.task) {
      if (auto group = byTask_.find(run.task.Get()); group != byTask_.end()) {
        Entry& again = group->second.front();
        if (again.repeat) Reorder(again, now + again.interval, now);
      }
      if (run.entry && run.entry->running) Requeue(run.entry, now, dropped);
      dropped.task = std::move(run.task);
      dropped.finished = std::move(run.entry);
      if (now > passStart + 10) {
        nextDue = FrontDue();
        return false;
      }
    }
    Entry* next = Front();
    if (!next || now < next->due) {
      nextDue = next ? next->due : kNever;
      return false;
    }
    Unlink(*next);
    if (next->repeat) {
      run.task = next->task;
      next->running = true;
      next->name->running.push_back(*next);
      run.entry.reset(next);
    } else {
      run.task = std::move(next->task);
      dropped.Add(next);
    }
    return true;
  }

  // Removes every entry of the name; a running repeating entry of the name will not come back.
  void Cancel(std::u16string_view name, Dropped& dropped) {
    std::lock_guard<std::mutex> guard(lock_);
    TakeIncoming(Now(), dropped);
    auto found = names_.find(name);
    if (found == names_.end()) return;
    NameRecord& record = found->second;
    dropped.tasks.reserve(record.running.size());
    while (!record.queued.empty()) {
      Entry& entry = record.queued.front();
      Unlink(entry);
      dropped.Add(&entry);
    }
    while (!record.running.empty()) {
      Entry& entry = record.running.front();
      record.running.pop_front();
      entry.running = false;
      dropped.tasks.push_back(std::move(entry.task));
    }
  }

  bool Pending(std::u16string_view name) {
    Dropped dropped;
    std::lock_guard<std::mutex> guard(lock_);
    TakeIncoming(Now(), dropped);
    auto found = names_.find(name);
    return found != names_.end() && !found->second.queued.empty();
  }

 private:
  using TaskGroup = bi::list<Entry, bi::member_hook<Entry, bi::list_member_hook<>, &Entry::taskHook>>;
  using TaskGroups = std::unordered_map<YzITask*, TaskGroup>;
  // Entries due when they join come in append order with due ticks that do not go down, so a
  // plain list keeps them in (due, sequence) order; the others wait in a tree.
  using ReadyList = bi::list<Entry, bi::member_hook<Entry, bi::list_member_hook<>, &Entry::orderHook>>;
  struct DueOrder {
    bool operator()(const Entry& a, const Entry& b) const {
      return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
    }
  };
  using TimedSet = bi::multiset<Entry, bi::member_hook<Entry, bi::set_member_hook<>, &Entry::timedHook>, bi::compare<DueOrder>>;
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view name) const noexcept { return std::hash<std::u16string_view>()(name); }
  };
  using Names = std::unordered_map<std::u16string, NameRecord, NameHash, std::equal_to<>>;
  // Task objects are mostly made for one post, so the groups' map nodes are kept for reuse
  // rather than freed and allocated again for every task.
  static constexpr std::size_t kSpareGroups = 1024;
  // Records of names without entries are swept once the table has doubled since the last sweep.
  static constexpr std::size_t kNamesBeforeSweep = 64;

  // The caller holds lock_ (so for every function below).
  // Moves the incoming entries into the queue in the order they were pushed. An entry that
  // cannot be indexed (no memory) is dropped.
  void TakeIncoming(std::uint64_t now, Dropped& dropped) noexcept {
    Entry* pushed = incoming_.exchange(nullptr);
    Entry* ordered = nullptr;
    while (pushed) {
      Entry* entry = std::exchange(pushed, pushed->next);
      entry->next = ordered;
      ordered = entry;
    }
    while (ordered) {
      Entry* entry = std::exchange(ordered, ordered->next);
      entry->next = nullptr;
      try {
        entry->name = NameFor(entry->PostedName());
        Link(*entry, GroupFor(entry->taskKey), now);
      } catch (...) {
        ReportCurrentException("TaskService: queueing a task");
        dropped.Add(entry);
      }
    }
  }

  NameRecord* NameFor(std::u16string_view name) {
    if (auto found = names_.find(name); found != names_.end()) return &found->second;
    if (names_.size() >= sweepAt_) {
      for (auto it = names_.begin(); it != names_.end();) {
        if (it->second.queued.empty() && it->second.running.empty()) {
          it = names_.erase(it);
        } else {
          ++it;
        }
      }
      sweepAt_ = std::max(kNamesBeforeSweep, 2 * names_.size());
    }
    return &names_.try_emplace(std::u16string(name)).first->second;
  }

  TaskGroup& GroupFor(YzITask* task) {
    if (auto found = byTask_.find(task); found != byTask_.end()) return found->second;
    if (!spareGroups_.empty()) {
      TaskGroups::node_type node = std::move(spareGroups_.back());
      spareGroups_.pop_back();
      node.key() = task;
      return byTask_.insert(std::move(node)).position->second;
    }
    return byTask_.try_emplace(task).first->second;
  }

  void Link(Entry& entry, TaskGroup& group, std::uint64_t now) noexcept {
    entry.sequence = nextSequence_++;
    Place(entry, now);
    entry.name->queued.push_back(entry);
    group.push_back(entry);
  }

  void Place(Entry& entry, std::uint64_t now) noexcept {
    entry.ready = entry.due <= now &&
                  (ready_.empty() || (ready_.back().due <= entry.due && ready_.back().sequence < entry.sequence));
    if (entry.ready) {
      ready_.push_back(entry);
    } else {
      timed_.insert(entry);
    }
  }

  void Unplace(Entry& entry) noexcept {
    if (entry.ready) {
      ready_.erase(ready_.iterator_to(entry));
    } else {
      timed_.erase(timed_.iterator_to(entry));
    }
  }

  void Unlink(Entry& entry) noexcept {
    Unplace(entry);
    entry.name->queued.erase(NameList::s_iterator_to(entry));
    auto group = byTask_.find(entry.taskKey);
    group->second.erase(TaskGroup::s_iterator_to(entry));
    if (group->second.empty()) {
      TaskGroups::node_type node = byTask_.extract(group);
      if (spareGroups_.size() < kSpareGroups) spareGroups_.push_back(std::move(node));  // reserved: no allocation
    }
  }

  void Reorder(Entry& entry, std::uint64_t due, std::uint64_t now) noexcept {
    Unplace(entry);
    entry.due = due;
    Place(entry, now);
  }

  // Puts a repeating entry back at the end of the queue, its period counted from now.
  void Requeue(std::unique_ptr<Entry>& entry, std::uint64_t now, Dropped& dropped) noexcept {
    entry->running = false;
    entry->name->running.erase(NameList::s_iterator_to(*entry));
    entry->due = now + entry->interval;
    try {
      TaskGroup& group = GroupFor(entry->taskKey);
      Link(*entry.release(), group, now);
    } catch (...) {
      ReportCurrentException("TaskService: queueing a repeating task again");
      dropped.Add(entry.release());
    }
  }

  std::uint64_t FrontDue() noexcept {
    Entry* front = Front();
    return front ? front->due : kNever;
  }

  Entry* Front() noexcept {
    Entry* ready = ready_.empty() ? nullptr : &ready_.front();
    Entry* timed = timed_.empty() ? nullptr : &*timed_.begin();
    if (!ready) return timed;
    if (!timed) return ready;
    return DueOrder()(*timed, *ready) ? timed : ready;
  }

  std::atomic<Entry*> incoming_{nullptr};  // pushed entries, newest first; no lock

  std::mutex lock_;  // guards everything below but the count
  std::uint64_t nextSequence_ = 1;
  ReadyList ready_;
  TimedSet timed_;
  Names names_;
  std::size_t sweepAt_ = kNamesBeforeSweep;
  TaskGroups byTask_;
  std::vector<TaskGroups::node_type> spareGroups_;
};

// Six threads taking jobs by priority (higher first; equal priorities in the order they came).
// The destructor lets every pending and running job finish, then joins the threads. A job may
// drop the last reference to the service, so the destructor can run on a worker: that worker
// is left to end by itself, and the pool's state lives as long as any worker needs it.
class TaskWorkerPool {
 public:
  static constexpr int kThreads = 6;

  TaskWorkerPool() : state_(std::make_shared<State>()) {
    for (int i = 0; i < kThreads; ++i) threads_.emplace_back([state = state_] { Work(*state); });
    // Each worker has its message queue before the service goes on.
    std::unique_lock<std::mutex> lock(state_->lock);
    state_->ready.wait(lock, [this] { return state_->started == kThreads; });
  }
  ~TaskWorkerPool() { Join(); }

  // Lets every pending and running job finish, then ends the threads. A job still running may
  // schedule more: the pool takes them until its threads are gone, so the pool must stay
  // reachable until Join returns.
  void Join() {
    if (threads_.empty()) return;
    {
      std::lock_guard<std::mutex> guard(state_->lock);
      state_->stopping = true;
    }
    state_->wake.notify_all();
    const std::thread::id self = std::this_thread::get_id();
    for (std::thread& t : threads_) {
      if (t.get_id() == self)
        t.detach();
      else
        t.join();
    }
    threads_.clear();
  }

  void Schedule(unsigned priority, std::function<void()> job) {
    {
      std::lock_guard<std::mutex> guard(state_->lock);
      state_->jobs.push(Job{priority, state_->nextSequence++, std::move(job)});
    }
    state_->wake.notify_one();
  }

 private:
  struct Job {
    unsigned priority;
    std::uint64_t sequence;
    std::function<void()> run;
  };
  struct Later {
    bool operator()(const Job& a, const Job& b) const {
      if (a.priority != b.priority) return a.priority < b.priority;
      return a.sequence > b.sequence;
    }
  };
  struct State {
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable ready;
    std::priority_queue<Job, std::vector<Job>, Later> jobs;
    std::uint64_t nextSequence = 0;
    int started = 0;
    bool stopping = false;
  };

  static void Work(State& state) {
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    {
      std::lock_guard<std::mutex> guard(state.lock);
      ++state.started;
    }
    state.ready.notify_all();
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> lock(state.lock);
        state.wake.wait(lock, [&state] { return state.stopping || !state.jobs.empty(); });
        if (state.jobs.empty()) return;  // stopping, and nothing is left to run
        job = std::move(const_cast<Job&>(state.jobs.top()));
        state.jobs.pop();
      }
      job.run();
      job.run = nullptr;  // the job's references go on this thread, before the next job
    }
  }

  std::shared_ptr<State> state_;
  std::vector<std::thread> threads_;
};

struct TaskService::SendRecord {
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
  bool ran = false;
  bool taken = false;      // the UI thread has begun to run the task
  bool abandoned = false;  // the sender gave up before that
  ComPtr<YzITask> task;
};

ComPtr<TaskService> TaskService::Create() { return Make(); }

TaskService::TaskService() : queue_(std::make_unique<TaskQueue>()) {
  g_taskMessage = RegisterWindowMessageW(kTaskMessageName);
  uiThreadId_ = GetCurrentThreadId();
  const std::u16string className = tw::WideFormat(u"msgw%X", uiThreadId_);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &TaskService::TaskWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = className.c_str();
  RegisterClassExW(&wc);  // a class left from an earlier service of this thread is reused
  taskWindow_ = CreateWindowExW(0, className.c_str(), className.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 0, 0,
                                HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
  pool_ = std::make_unique<TaskWorkerPool>();
  g_service = this;
}

TaskService::~TaskService() {
  if (timerId_) {
    KillTimer(nullptr, timerId_);
    timerId_ = 0;
  }
  TaskService* self = this;
  g_service.compare_exchange_strong(self, nullptr);
  if (IsWindow(taskWindow_)) DestroyWindow(taskWindow_);
  // Senders still waiting are released: their tasks will not run any more.
  {
    std::lock_guard<std::mutex> guard(sendLock_);
    for (auto& [id, record] : sends_) {
      std::lock_guard<std::mutex> recordGuard(record->lock);
      record->finished = true;
      record->done.notify_all();
    }
    sends_.clear();
  }
  // Background jobs still running may post more work while the pool winds down.
  pool_->Join();
  pool_.reset();
}

// --- hand-overs ---

STDMETHODIMP TaskService::PostTask(YzITask* task, LPCWSTR name, UINT flags) {
  if (!task || !name) return E_INVALIDARG;
  return GuardHResult([&] {
    if (flags == kYzTaskUiThread) {
      auto entry = std::make_unique<TaskQueue::Entry>();
      entry->task = ComPtr<YzITask>(task);
      entry->taskKey = task;
      entry->SetPostedName(name);
      queue_->Append(std::move(entry), 0);
      RequestPass();
      return S_OK;
    }
    if (flags == kYzTaskBackground || flags == kYzTaskBackgroundLow) {
      const unsigned priority = flags == kYzTaskBackground ? 10 : 5;
      std::lock_guard<std::mutex> guard(backgroundLock_);
      backgroundNames_.insert(name);
      ComPtr<YzITask> held(task);
      std::u16string taskName(name);
      pool_->Schedule(priority, [this, held, taskName] { RunBackgroundTask(held, taskName); });
      return S_OK;
    }
    return S_OK;  // unknown flags: nothing is done
  });
}

STDMETHODIMP TaskService::PostDelayedTask(YzITask* task, LPCWSTR name, UINT delayMillis, bool repeat) {
  if (!task || !name) return E_INVALIDARG;
  return GuardHResult([&] {
    auto entry = std::make_unique<TaskQueue::Entry>();
    entry->repeat = repeat;
    entry->interval = delayMillis;
    entry->task = ComPtr<YzITask>(task);
    entry->taskKey = task;
    entry->SetPostedName(name);
    const std::uint64_t due = queue_->Append(std::move(entry), delayMillis);
    // The timer is armed for the first entry only: an earlier one arms it anew, on the UI
    // thread at once, from another thread through a pass, which ends by arming it.
    if (due < armedDue_.load()) {
      if (GetCurrentThreadId() == uiThreadId_) {
        ArmTimer(due);
      } else {
        RequestPass();
      }
    }
    return S_OK;
  });
}

STDMETHODIMP TaskService::CancelTask(LPCWSTR name) {
  if (!name) return E_INVALIDARG;
  return GuardHResult([&] {
    TaskQueue::Dropped dropped;  // released after the lock
    queue_->Cancel(name, dropped);
    return S_OK;
  });
}

STDMETHODIMP TaskService::CancelDelayedTask(LPCWSTR name) { return CancelTask(name); }

STDMETHODIMP TaskService::IsTaskPending(LPCWSTR name, bool* pending) {
  if (!name) return E_INVALIDARG;
  if (!pending) return E_POINTER;
  return GuardHResult([&] {
    *pending = queue_->Pending(name);
    return S_OK;
  });
}

STDMETHODIMP TaskService::CancelBackgroundTask(LPCWSTR name) {
  if (!name) return E_INVALIDARG;
  return GuardHResult([&] {
    std::lock_guard<std::mutex> guard(backgroundLock_);
    backgroundNames_.erase(name);
    return S_OK;
  });
}

void TaskService::RunBackgroundTask(const ComPtr<YzITask>& task, const std::u16string& name) {
  bool live;
  {
    std::lock_guard<std::mutex> guard(backgroundLock_);
    live = backgroundNames_.count(name) != 0;
  }
  if (live) ExecuteGuarded(task.Get());
}

void TaskService::RequestPass() {
  // One pass message at a time is enough: a pass not yet begun finds every entry appended
  // before it; the flag drops when the pass begins. Reading it first keeps the posting
  // threads from taking its cache line from each other while a message is queued.
  if (!passPosted_.load() && !passPosted_.exchange(true) && !PostMessageW(taskWindow_, g_taskMessage, kTaskCodeRunDue, 0))
    passPosted_ = false;
}

// --- the UI thread ---

void TaskService::RunDuePass() {
  const std::uint64_t start = Now();
  TaskQueue::Run run;
  std::uint64_t nextDue = TaskQueue::kNever;
  for (;;) {
    TaskQueue::Dropped dropped;  // released after the lock
    if (!queue_->Next(run, start, dropped, nextDue)) break;
    ExecuteGuarded(run.task.Get());
  }
  // A pass cut short by its time leaves tasks that are due already: they go on in a pass of
  // their own, which comes before the input waiting in the queue, as a timer would not. The
  // steps of a shortcut's action would otherwise run after the keys typed right behind it.
  if (nextDue <= Now()) RequestPass();
  ArmTimer(nextDue);
}

void TaskService::ArmTimer(std::uint64_t due) {
  for (;;) {
    if (due == TaskQueue::kNever) {
      if (timerId_) KillTimer(nullptr, timerId_);
      timerId_ = 0;
    } else if (!timerId_ || due != armedDue_.load()) {
      const std::uint64_t now = Now();
      const UINT delay = due > now ? UINT(std::min<std::uint64_t>(due - now, 0x7FFFFFFF)) : 0;
      timerId_ = SetTimer(nullptr, timerId_, delay, &TaskService::TimerProc);
    }
    armedDue_ = timerId_ ? due : TaskQueue::kNever;
    // An entry appended by another thread while this one chose the time saw the old time and
    // may have asked for nothing: it is looked at here instead.
    if (!queue_->HasIncoming()) return;
    const std::uint64_t first = queue_->NextDue();
    if (first >= armedDue_.load()) return;
    due = first;
  }
}

STDMETHODIMP TaskService::SendTask(YzITask* task, DWORD threadId) {
  if (!task) return E_INVALIDARG;
  // Only the UI thread has a task window.
  if (threadId != uiThreadId_ || !IsWindow(taskWindow_)) return E_INVALIDARG;
  if (GetCurrentThreadId() == threadId) {
    // Sending to one's own thread would wait for itself: the task runs here and now.
    ExecuteGuarded(task);
    return S_OK;
  }
  return GuardHResult([&] {
    auto record = std::make_shared<SendRecord>();
    record->task = ComPtr<YzITask>(task);
    std::uint64_t id;
    {
      std::lock_guard<std::mutex> guard(sendLock_);
      id = nextSendId_++;
      sends_.emplace(id, record);
    }
    const HWND window = taskWindow_;
    if (!PostMessageW(window, g_taskMessage, kTaskCodeRunSent, static_cast<LPARAM>(id))) {
      std::lock_guard<std::mutex> guard(sendLock_);
      sends_.erase(id);
      return E_FAIL;
    }
    // The sender touches only the record from here on: the service may go away while it waits.
    std::unique_lock<std::mutex> lock(record->lock);
    while (!record->done.wait_for(lock, kSendCheckInterval, [&] { return record->finished; })) {
      // The task window went away with the message still queued: the task will never run.
      if (!record->taken && !IsWindow(window)) {
        record->abandoned = true;
        return E_FAIL;
      }
    }
    return record->ran ? S_OK : E_FAIL;
  });
}

void TaskService::RunSentTask(std::uint64_t recordId) {
  std::shared_ptr<SendRecord> record;
  {
    std::lock_guard<std::mutex> guard(sendLock_);
    auto it = sends_.find(recordId);
    if (it == sends_.end()) return;
    record = it->second;
    sends_.erase(it);
  }
  {
    std::lock_guard<std::mutex> guard(record->lock);
    if (record->abandoned) return;
    record->taken = true;
  }
  ExecuteGuarded(record->task.Get());
  std::lock_guard<std::mutex> guard(record->lock);
  record->ran = true;
  record->finished = true;
  record->done.notify_all();
}

LRESULT TaskService::TaskWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != g_taskMessage || message == 0) return DefWindowProcW(hwnd, message, wParam, lParam);
  TaskService* service = g_service;
  if (!service || service->taskWindow_ != hwnd) return 0;
  if (wParam == kTaskCodeRunSent) {
    service->RunSentTask(static_cast<std::uint64_t>(lParam));
  } else if (wParam == kTaskCodeRunDue) {
    service->passPosted_ = false;
    service->RunDuePass();
  }
  return 0;
}

void TaskService::TimerProc(HWND, UINT, UINT_PTR, DWORD) {
  // The pass runs what is due and arms the timer again for what is left, or ends it.
  if (TaskService* service = g_service) SendMessageW(service->taskWindow_, g_taskMessage, kTaskCodeRunDue, 0);
}
