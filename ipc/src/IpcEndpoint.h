// ipc_impl: one endpoint of a channel, opened once as server or client. Callers on any thread
// queue requests and posts, register listeners and wait on futures; the endpoint's listener
// thread receives and calls the listeners and the dead-peer callback. Requests are transmitted
// one at a time, in order, by the listener thread or by a caller waiting on a future, which
// sends what is queued up to its own request itself rather than waking the listener and
// sleeping until it is done. It owns the channel's handles, the request list with its data
// objects and the listener table.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "DirectChannel.h"
#include "IpcData.h"
#include "ipc/ipc_interface.h"
#include "platform/base.h"

namespace tw::ipc {

// States of a request entry. A failed request is never sent again.
enum RequestState : int {
  kQueued = 0,
  kWriting = 1,
  kAwaitingAck = 2,
  kAwaitingReply = 3,
  kComplete = 4,
  kFailed = 5,
};

// The waits a transmission times, in milliseconds of the platform clock.
constexpr std::uint64_t kTransmissionLimitMillis = 30000;
constexpr std::uint64_t kPeerCheckMillis = 3000;
// A peer that dies files no reply and wakes nobody: a future waiting for its reply looks at the
// connection this often (real time).
constexpr std::uint64_t kReplyWaitPeerCheckMillis = 50;

class ipc_impl;

class ipc_future_impl final : public ipc_future_interface {
 public:
  ipc_future_impl(ipc_impl* endpoint, std::uint32_t id) : endpoint_(endpoint), id_(id) {}
  bool try_get(const void** data, int* size) override;
  bool wait(const void** data, int* size) override;
  int add_ref() override { return ++count_; }
  int release() override;

 private:
  enum class Fetch { kReady, kPending, kFailed };
  // `block`: wait for the request lock instead of giving up while another thread holds it.
  Fetch fetch(bool block);
  bool answer(const void** data, int* size);

  ipc_impl* endpoint_;
  std::uint32_t id_;
  std::shared_ptr<ipc_data_impl> reply_;
  int count_ = 1;
};

class ipc_impl final : public ipc_interface {
 public:
  ipc_impl();
  ~ipc_impl() override;

  bool open(bool server, const char* channel) override;
  void close() override;
  bool is_connected() override;
  bool watch_process(unsigned long process_id, ipc_dead_peer_callback callback, int user_value) override;
  ipc_future_interface* send(const char* name, const void* data, int size) override;
  void post(const char* name, const void* data, int size) override;
  void add_listener(const char* name, ipc_listener listener) override;
  void remove_listener(const char* name) override;

 private:
  friend class ipc_future_impl;

  struct RequestEntry {
    std::uint32_t id = 0;
    int state = kQueued;
    std::string name;
    std::shared_ptr<ipc_data_impl> data;
    bool abandoned = false;
    bool post = false;
  };
  enum class Transmission { kDone, kRetry };
  enum class Step { kSent, kRetry, kIdle };

  std::uint32_t queue(const char* name, const void* data, int size, bool isPost);
  void run_listener();
  void transmit_queue();
  // Under transmit_lock_: transmits the first queued request and files its outcome.
  Step transmit_first();
  // A waiting caller's turn: transmits the queue up to and including request `id`.
  void transmit_for(std::uint32_t id);
  Transmission transmit(RequestEntry& entry);
  // Under the channel lock: the exchange through a section per message, or through the
  // direct channel's sections when both ends keep those.
  Transmission transmit_sections(RequestEntry& entry);
  Transmission transmit_direct(RequestEntry& entry);
  // The direct channel's reply to the request just sent, waited for in the incoming block.
  Transmission await_direct_reply(RequestEntry& entry);
  // Marks the incoming block awaited for the reply to the request about to go; false while it
  // holds a message of the peer's that our listener has yet to take.
  bool await_reply_in_incoming();
  // Under transmit_lock_: a named object of the exchange could not be made or opened. Retried
  // a few times, then the request fails with the error on standard error.
  Transmission object_failed(RequestEntry& entry, const char* step, const std::string& name, DWORD error);
  // The listener's turn when an arrival event is signalled (the send event, or the direct
  // channel's): receives the peer's message, if it is one.
  void receive_from_peer(HANDLE arrived, bool direct);
  // Whether messages go through the direct channel's kept sections.
  bool direct_mode() const;
  void receive();
  void receive_direct();
  // Calls the listener of a received message's name; false when it has none.
  bool call_listener(const std::string& name, ipc_data_impl* message);
  bool peer_alive();
  void call_dead_peer();
  // Waits for one of the channel's events in 250 ms steps; false when the endpoint stops
  // being connected or, with `limited`, when the transmission limit has passed since `start`.
  enum class Await { kSignalled, kDisconnected, kTimedOut };
  Await await_event(HANDLE event, std::uint64_t start, bool limited);
  // Waits, with the transmission limit, until the block's state is `wanted`; `event` is the
  // one the peer sets after changing it.
  Await await_block(const DirectBlock& block, DirectState wanted, HANDLE event, std::uint64_t start);
  // Frees the incoming block after its message has been read, for the peer's next one.
  void free_incoming();
  // Waits, with the transmission limit, until the peer has freed our outgoing block.
  Await await_free(DirectBlock& out);
  void release_future(std::uint32_t id);
  void close_handles();
  // The direct channel's two arrival events: made by the server, opened by the client.
  bool open_direct_events(bool server);
  // Wakes the futures waiting for replies: an entry has ended, or the endpoint stops.
  void notify_replies();
  std::uint64_t replies_filed();
  // Sleeps until a reply is filed after `seen` was read, or kReplyWaitPeerCheckMillis.
  void await_reply(std::uint64_t seen);

  bool server_ = true;
  std::atomic<bool> handshake_done_{false};
  std::string channel_;
  std::atomic<bool> opened_{false};

  std::mutex peer_lock_;
  HANDLE peer_process_ = nullptr;
  ipc_dead_peer_callback dead_peer_ = nullptr;
  int dead_peer_value_ = 0;

  std::unordered_map<std::string, ipc_listener> listeners_;
  std::recursive_mutex listener_lock_;

  std::list<RequestEntry> requests_;
  std::uint32_t request_counter_ = 0;
  std::recursive_mutex request_lock_;

  std::vector<std::uint32_t> deferred_releases_;
  std::recursive_mutex deferred_lock_;

  // Taken alone or inside request_lock_, never the other way round.
  std::mutex reply_lock_;
  std::condition_variable reply_filed_;
  std::uint64_t replies_filed_ = 0;  // guarded by reply_lock_

  // Held for each transmission, and by the listener while it receives. The channel's events
  // are shared by both directions, so a listener that took a caller's own send event for the
  // peer's would read its own request; a received message is only looked at under this lock.
  std::timed_mutex transmit_lock_;
  int object_failures_ = 0;  // under transmit_lock_: failed tries of the current request's objects
  bool object_failure_reported_ = false;  // under transmit_lock_

  std::thread listener_thread_;
  std::atomic<bool> thread_running_{false};
  std::atomic<bool> closing_{false};

  // The sections kept for the channel's life, when both ends keep them.
  direct_channel direct_;
  HANDLE to_peer_event_ = nullptr;  // the direct channel's: set when a message is in our block
  HANDLE to_us_event_ = nullptr;    // set by the peer when a message is in its block

  std::string send_section_name_;
  std::string reply_section_name_;
  std::string lock_name_;
  HANDLE server_lock_ = nullptr;
  HANDLE send_event_ = nullptr;
  HANDLE ack_send_event_ = nullptr;
  HANDLE reply_event_ = nullptr;
  HANDLE ack_reply_event_ = nullptr;
  HANDLE client_initialized_event_ = nullptr;
  HANDLE wake_event_ = nullptr;
};

}  // namespace tw::ipc
