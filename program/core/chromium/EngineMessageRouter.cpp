/*
 * Carries engine messages from the listener threads to handlers on the UI thread. Queue files each
 * message under a lock, drops queued ones it makes stale, and posts a single dispatch task;
 * Dispatch then empties the queue and runs each handler outside the lock. Work handed over by
 * PostToUiThread travels through the same queue as a payload with a function in it, so it needs
 * AcceptUiCalls to have set its handler. The held list and the handler map have no lock and rely
 * on staying on the UI thread.
 */
#include "EngineMessageRouter.h"

#include <algorithm>

#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"

using namespace engine_protocol;

namespace {

constexpr char kUiCallName[] = "UiThreadCall";

// Work for the UI thread, queued like an engine message so that it runs after the messages
// that came before it.
struct UiCallPayload : EnginePayload {
  std::function<void()> run;
};

template <class T>
const T* As(const EngineMessage& entry) {
  return dynamic_cast<const T*>(entry.message.get());
}

// Queue compares tabs by this id. A payload type that gets a replacement rule there must be listed
// here, or its messages would all read as tab 0 and replace each other across tabs.
uint32_t TabIdOf(const EngineMessage& entry) {
  if (auto* m = As<LoadingStateChangedPayload>(entry)) return m->tab_id;
  if (auto* m = As<TabIdPayload>(entry)) return m->tab_id;
  if (auto* m = As<GetTabInfoAckPayload>(entry)) return m->tab_id;
  if (auto* m = As<ScrollOffsetChangedPayload>(entry)) return m->tab_id;
  if (auto* m = As<NavigationEntryChangedPayload>(entry)) return m->tab_id;
  if (auto* m = As<TabCreatedPayload>(entry)) return m->tab_id;
  return 0;
}

// Reads one batch entry into its layout and queues it; false when it does not fit.
template <class M>
bool QueueBatchEntry(EngineMessageRouter& router, const NotifyEntry& entry) {
  auto message = std::make_shared<M>();
  if (!ReadEnginePayload(entry.payload.data(), entry.payload.size(), *message)) return false;
  router.Queue(entry.name, std::move(message));
  return true;
}

}  // namespace

void EngineMessageRouter::Queue(const std::string& name, std::shared_ptr<const EnginePayload> message) {
  std::lock_guard lock(queueLock_);
  EngineMessage entry{name, std::move(message)};
  const uint32_t tabId = TabIdOf(entry);
  auto removeIf = [this](auto&& predicate) { incoming_.remove_if(predicate); };
  if (name == "TabCreated") {
    // A "finished loading" state queued before its tab's creation is dropped; a "loading" one
    // stays.
    removeIf([&](const EngineMessage& queued) {
      auto* loading = As<LoadingStateChangedPayload>(queued);
      return queued.name == "LoadingStateChanged" && loading && loading->tab_id == tabId && !loading->is_loading;
    });
    // Creation overtakes other queued messages: with X, Y queued it goes to the front, with
    // TabCreated 5, X queued it goes between them.
    auto first = std::find_if(incoming_.begin(), incoming_.end(), [](const EngineMessage& q) { return q.name == "TabCreated"; });
    incoming_.insert(first == incoming_.end() ? incoming_.begin() : std::next(first), std::move(entry));
  } else if (name == "LoadingStateChanged") {
    auto* loading = As<LoadingStateChangedPayload>(entry);
    if (loading && loading->is_loading) {
      // A new start replaces queued starts and ends of the same tab and address. An end removes
      // nothing, so a start followed by its end delivers both.
      removeIf([&](const EngineMessage& queued) {
        auto* other = As<LoadingStateChangedPayload>(queued);
        return queued.name == "LoadingStateChanged" && other && other->tab_id == tabId && other->url == loading->url;
      });
    }
    incoming_.push_back(std::move(entry));
  } else if (name == "DidStartLoading") {
    removeIf([&](const EngineMessage& queued) {
      return (queued.name == "DidStartLoading" || queued.name == "DidStopLoading") && TabIdOf(queued) == tabId;
    });
    incoming_.push_back(std::move(entry));
  } else if (name == "GetTabInfoAck" || name == "ScrollOffsetChanged") {
    removeIf([&](const EngineMessage& queued) { return queued.name == name && TabIdOf(queued) == tabId; });
    incoming_.push_back(std::move(entry));
  } else if (name == "NavigationEntryChanged") {
    auto* changed = As<NavigationEntryChangedPayload>(entry);
    // The entry index counts too: news of entry 2 leaves queued news of entry 1 in place.
    removeIf([&](const EngineMessage& queued) {
      auto* other = As<NavigationEntryChangedPayload>(queued);
      return queued.name == name && other && changed && other->tab_id == tabId && other->index == changed->index;
    });
    incoming_.push_back(std::move(entry));
  } else {
    // Names without a rule are only appended, UI-thread work among them, so no work item replaces
    // another.
    incoming_.push_back(std::move(entry));
  }
  if (dispatchPosted_) return;
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  // The message stays queued and the flag stays false, so the next Queue call tries to post again.
  if (!tasks) return;
  if (!dispatchTask_) dispatchTask_ = ComPtr<YzITask>::Adopt(MakeTask([this] { Dispatch(); }));
  if (!dispatchTask_) return;
  dispatchPosted_ = true;
  // Posted under the queue lock, so TaskService's lock always comes after it.
  tasks->PostTask(dispatchTask_.Get(), kDispatchTaskName, 0);
}

bool EngineMessageRouter::QueueBatch(const NotifyPayload& batch) {
  for (const NotifyEntry& entry : batch.entries) {
    // A name not listed below leaves this true: the entry is skipped and the batch goes on.
    bool fits = true;
    if (entry.name == "LoadingStateChanged") fits = QueueBatchEntry<LoadingStateChangedPayload>(*this, entry);
    else if (entry.name == "GetTabInfoAck") fits = QueueBatchEntry<GetTabInfoAckPayload>(*this, entry);
    else if (entry.name == "ScrollOffsetChanged") fits = QueueBatchEntry<ScrollOffsetChangedPayload>(*this, entry);
    else if (entry.name == "GetExtensionsAck") fits = QueueBatchEntry<GetExtensionsAckPayload>(*this, entry);
    else if (entry.name == "DidStartLoading" || entry.name == "DidStopLoading" || entry.name == "DidCancelLoading")
      fits = QueueBatchEntry<TabIdPayload>(*this, entry);
    if (!fits) return false;
  }
  return true;
}

void EngineMessageRouter::Dispatch() {
  for (;;) {
    EngineMessage entry;
    {
      std::lock_guard lock(queueLock_);
      if (incoming_.empty()) {
        // Cleared under the same lock as the empty check; otherwise a message queued in between
        // would see a dispatch as posted and be left lying.
        dispatchPosted_ = false;
        return;
      }
      entry = std::move(incoming_.front());
      incoming_.pop_front();
    }
    auto handler = handlers_.find(entry.name);
    // Runs without the queue lock, so listener threads can go on queueing meanwhile. A message
    // whose name has no handler is dropped.
    if (handler != handlers_.end()) handler->second(entry.name, entry.message);
  }
}

std::vector<std::string> EngineMessageRouter::QueuedNames() const {
  std::lock_guard lock(queueLock_);
  std::vector<std::string> names;
  for (const EngineMessage& entry : incoming_) names.push_back(entry.name);
  return names;
}

// Drops queued UI-thread work as well; a CallOnUiThread caller waiting for it gets nothing once
// its time runs out. A dispatch already posted just finds the queue empty.
void EngineMessageRouter::ClearQueue() {
  std::lock_guard lock(queueLock_);
  incoming_.clear();
}

void EngineMessageRouter::CancelDispatch() {
  // The task holds this router plainly.
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (tasks && dispatchTask_) tasks->CancelTask(kDispatchTaskName);
}

void EngineMessageRouter::AcceptUiCalls() {
  // ClearHandlers removes this entry too, after which queued work is discarded unrun until this is
  // called again.
  handlers_[kUiCallName] = [](const std::string&, const std::shared_ptr<const EnginePayload>& message) {
    if (auto* call = dynamic_cast<const UiCallPayload*>(message.get()); call && call->run) call->run();
  };
}

void EngineMessageRouter::Hold(const std::string& name, std::shared_ptr<const EnginePayload> message) {
  held_.push_back(EngineMessage{name, std::move(message)});
  while (held_.size() > kMaxHeldMessages) held_.pop_front();
}

void EngineMessageRouter::RefeedHeld() {
  while (!held_.empty()) {
    EngineMessage entry = std::move(held_.front());
    held_.pop_front();
    // Goes through the replacement rules again, and behind what is already queued.
    Queue(entry.name, std::move(entry.message));
  }
}

void EngineMessageRouter::RunHeld() {
  std::list<EngineMessage> held;
  // Handlers may call Hold while this runs; they then fill the emptied member list, so the loop
  // sees each message once and ends.
  held.swap(held_);
  for (EngineMessage& entry : held) {
    auto handler = handlers_.find(entry.name);
    if (handler != handlers_.end()) handler->second(entry.name, entry.message);
  }
}

void EngineMessageRouter::PostToUiThread(std::function<void()> work) {
  auto call = std::make_shared<UiCallPayload>();
  // The work outlives this call, so it must own or safely outlast whatever it captures.
  call->run = std::move(work);
  Queue(kUiCallName, std::move(call));
}
