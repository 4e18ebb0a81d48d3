// The engine's incoming messages on their way to the UI thread: the queue the listener threads
// fill (a newer message of some names replaces the older one of its tab), the one dispatch task
// that empties it into the handler of each name, the messages held for browsers that do not yet
// know their engine tab, and listener-thread work handed to the UI thread behind the messages
// that came before it. Thread: the queue and the hand-over are for any thread (under the
// queue's lock); the handlers and the held list belong to the UI thread. Owned by
// ChromiumEngine; owns the queue, the held list, the handlers and the dispatch task.
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core_library/RefHolder.h"
#include "core_library/YzITaskService.h"
#include "engine_protocol/EnginePayloads.h"
#include "platform/kernel.h"

// One engine message: its name and its decoded payload, shared by the queue and the handlers.
struct EngineMessage {
  std::string name;
  std::shared_ptr<const engine_protocol::EnginePayload> message;
};

class EngineMessageRouter {
 public:
  using MessageHandler = std::function<void(const std::string& name, const std::shared_ptr<const engine_protocol::EnginePayload>& message)>;

  static constexpr std::size_t kMaxHeldMessages = 100;
  static constexpr DWORD kUiCallTimeoutMs = 5000;
  static constexpr char16_t kDispatchTaskName[] = u"YzChromiumEngine.ReciveIpcMessage";

  EngineMessageRouter() = default;
  EngineMessageRouter(const EngineMessageRouter&) = delete;
  EngineMessageRouter& operator=(const EngineMessageRouter&) = delete;

  // Listener threads (and the UI thread when held messages are fed again): queues the message
  // and makes sure one dispatch task is posted.
  void Queue(const std::string& name, std::shared_ptr<const engine_protocol::EnginePayload> message);
  // Listener thread: queues the messages of a batch as if each had come alone; false when an
  // entry does not fit its layout (the entries before it stay queued).
  bool QueueBatch(const engine_protocol::NotifyPayload& batch);
  // The dispatch task's body: hands queued messages to their handlers until the queue is empty.
  void Dispatch();
  std::vector<std::string> QueuedNames() const;
  void ClearQueue();
  // The dispatch task of this router, once made, is taken off TaskService's queue.
  void CancelDispatch();

  void SetHandler(const std::string& name, MessageHandler handler) { handlers_[name] = std::move(handler); }
  // The handler of the work handed over by PostToUiThread.
  void AcceptUiCalls();
  void ClearHandlers() { handlers_.clear(); }

  // Keeps a message for a browser that does not know its engine tab yet; the oldest go beyond
  // kMaxHeldMessages.
  void Hold(const std::string& name, std::shared_ptr<const engine_protocol::EnginePayload> message);
  // Queues the held messages again, oldest first.
  void RefeedHeld();
  // Runs the held messages' handlers now, oldest first; one still unbound is held again.
  void RunHeld();
  std::size_t HeldCount() const { return held_.size(); }
  void ClearHeld() { held_.clear(); }

  // Listener thread: queues the work behind the channel's earlier messages.
  void PostToUiThread(std::function<void()> work);
  // Listener thread: queues the work as above and waits for its answer at most `timeoutMs`;
  // nothing when the wait runs out (the work then does nothing when it comes to run).
  template <class R>
  std::optional<R> CallOnUiThread(std::function<R()> work, DWORD timeoutMs);

 private:
  std::list<EngineMessage> incoming_;  // under queueLock_
  std::list<EngineMessage> held_;
  std::map<std::string, MessageHandler> handlers_;
  bool dispatchPosted_ = false;  // under queueLock_
  ComPtr<YzITask> dispatchTask_;
  mutable std::recursive_mutex queueLock_;
};

// The UI-thread work queued by CallOnUiThread; its answer is kept only while the caller waits.
template <class R>
struct UiCallState {
  std::mutex lock;
  bool abandoned = false;
  std::optional<R> answer;
  HANDLE done = nullptr;
};

template <class R>
std::optional<R> EngineMessageRouter::CallOnUiThread(std::function<R()> work, DWORD timeoutMs) {
  auto state = std::make_shared<UiCallState<R>>();
  state->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!state->done) return std::nullopt;
  PostToUiThread([state, work = std::move(work)] {
    {
      std::lock_guard lock(state->lock);
      if (state->abandoned) return;
    }
    R answer = work();
    std::lock_guard lock(state->lock);
    if (state->abandoned) return;
    state->answer = std::move(answer);
    SetEvent(state->done);
  });
  WaitForSingleObject(state->done, timeoutMs);
  std::optional<R> answer;
  {
    std::lock_guard lock(state->lock);
    state->abandoned = true;
    answer = std::move(state->answer);
    CloseHandle(state->done);
    state->done = nullptr;
  }
  return answer;
}
