#include "IpcEndpoint.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <new>
#include <optional>

#include <unistd.h>

#include "MessageHeader.h"
#include "SharedSection.h"
#include "ipc/ipc_channel.h"
#include "ipc/ipc_endpoint.h"
#include "platform/clock.h"
#include "platform/kernel/process.h"
#include "platform/kernel/sync.h"

#if __has_include("platform/user.h")
#include "platform/user.h"
#define TW_IPC_HAS_USER 1
#endif
#if __has_include("platform/com.h")
#include "platform/com.h"
#define TW_IPC_HAS_COM 1
#endif

namespace tw::ipc {
namespace {

constexpr DWORD kChannelLockWaitMillis = 5;
constexpr DWORD kHandshakeWaitMillis = 100;
constexpr DWORD kStepMillis = 250;
constexpr DWORD kLoopWaitMillis = 1000;

// Polls that only pace a loop sleep in real time; the limits the protocol times run on the
// platform clock.
void PollPause() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// How often a named object of the channel that cannot be made or opened (for a reason other
// than its peer's part of the protocol) is tried before the step fails: a folder of named
// objects that has gone or become unusable does not come back by itself.
constexpr int kObjectAttempts = 3;

void ReportObjectFailure(const char* step, const std::string& name, DWORD error) {
  std::fprintf(stderr,
               "ipc: cannot %s the channel object \"%s\" (error %lu): the runtime folder of named objects is "
               "gone or unusable\n",
               step, name.c_str(), static_cast<unsigned long>(error));
}

// The client waits for the server to make each event, as long as it is not there yet; any other
// failure ends the wait after a few tries. Null then.
HANDLE OpenServerEvent(const std::string& name) {
  int failures = 0;
  for (;;) {
    if (HANDLE event = OpenEventA(EVENT_ALL_ACCESS, TRUE, name.c_str())) return event;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) {
      failures = 0;
    } else if (++failures >= kObjectAttempts) {
      ReportObjectFailure("open", name, error);
      return nullptr;
    }
    PollPause();
  }
}

// The most a message header takes: the array and flags bytes, the name's length and name.
constexpr std::size_t kMaxHeaderLength = 3 + kMaxNameLength;

std::size_t ReplyPageSize() {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

void CloseIfOpen(HANDLE& handle) {
  if (handle) CloseHandle(handle);
  handle = nullptr;
}

void ShowNotice(const std::string& text) {
#ifdef TW_IPC_HAS_USER
  MessageBoxA(nullptr, text.c_str(), nullptr, MB_OK);
#else
  std::fprintf(stderr, "%s\n", text.c_str());
#endif
}

// Holds the channel lock for one exchange on the listener thread; with `opened`, the handle
// was opened for this exchange and is closed with it.
class HeldChannelLock {
 public:
  HeldChannelLock(HANDLE handle, bool opened) : handle_(handle), opened_(opened) {}
  ~HeldChannelLock() {
    ReleaseMutex(handle_);
    if (opened_) CloseHandle(handle_);
  }
  HeldChannelLock(const HeldChannelLock&) = delete;
  HeldChannelLock& operator=(const HeldChannelLock&) = delete;

 private:
  HANDLE handle_;
  bool opened_;
};

bool WriteMessage(shared_section& section, const char* name, const std::string& header, const unsigned char* body,
                  std::size_t bodySize) {
  if (!section.create(header.size() + bodySize, name) || !section.map()) return false;
  const bool written = section.write_at(0, header.data(), header.size()) && section.append(body, bodySize);
  section.unmap();
  return written;
}

}  // namespace

// --- futures ---

ipc_future_impl::Fetch ipc_future_impl::fetch(bool block) {
  if (reply_) return Fetch::kReady;
  std::unique_lock<std::recursive_mutex> lock(endpoint_->request_lock_, std::defer_lock);
  if (block)
    lock.lock();
  else if (!lock.try_lock())
    return Fetch::kPending;
  for (auto& entry : endpoint_->requests_) {
    if (entry.id != id_) continue;
    if (entry.state == kFailed) return Fetch::kFailed;
    if (entry.state != kComplete) return Fetch::kPending;
    reply_ = std::move(entry.data);
    if (!reply_) reply_ = std::make_shared<ipc_data_impl>();
    return Fetch::kReady;
  }
  return Fetch::kFailed;
}

bool ipc_future_impl::answer(const void** data, int* size) {
  if (data) *data = reply_->data();
  if (size) *size = reply_->size();
  return true;
}

bool ipc_future_impl::try_get(const void** data, int* size) {
  return fetch(false) == Fetch::kReady && answer(data, size);
}

// Transmits the request itself when it is still queued, then sleeps until a reply is filed
// (or the endpoint stops) instead of polling, so the reply is taken the moment it is there. The
// request lock is held only for short steps, never while transmitting, so waiting for it here
// is brief.
bool ipc_future_impl::wait(const void** data, int* size) {
  endpoint_->transmit_for(id_);
  for (;;) {
    const std::uint64_t seen = endpoint_->replies_filed();
    switch (fetch(true)) {
      case Fetch::kReady: return answer(data, size);
      case Fetch::kFailed: return false;
      case Fetch::kPending: break;
    }
    if (!endpoint_->is_connected()) return false;
    endpoint_->await_reply(seen);
  }
}

int ipc_future_impl::release() {
  const int count = --count_;
  if (count == 0) {
    reply_.reset();
    endpoint_->release_future(id_);
    delete this;
  }
  return count;
}

// --- the endpoint ---

ipc_impl::ipc_impl() {
  // Made with the endpoint rather than at open, so that a request queued before open is
  // noticed by the listener as soon as it starts.
  wake_event_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

ipc_impl::~ipc_impl() {
  watch_process(0, nullptr, 0);
  closing_ = true;
  if (wake_event_) SetEvent(wake_event_);
  if (listener_thread_.joinable()) listener_thread_.join();
  thread_running_ = false;
  {
    // A caller's transmission sees the endpoint closing within a wait step.
    std::lock_guard<std::timed_mutex> transmitting(transmit_lock_);
    close_handles();
  }
  CloseIfOpen(wake_event_);
}

bool ipc_impl::open(bool server, const char* channel) {
  if (!channel) return false;
  try {
    if (listener_thread_.joinable()) close();
    server_ = server;
    channel_ = channel;
    send_section_name_ = kRequestSectionPrefix + channel_;
    reply_section_name_ = kReplySectionPrefix + channel_;
    lock_name_ = kChannelLockPrefix + channel_;
    const std::string eventNames[5] = {kSendEventPrefix + channel_, kAckSendEventPrefix + channel_,
                                       kReplyEventPrefix + channel_, kAckReplyEventPrefix + channel_,
                                       kClientInitializedEventPrefix + channel_};
    HANDLE* events[5] = {&send_event_, &ack_send_event_, &reply_event_, &ack_reply_event_,
                         &client_initialized_event_};
    opened_ = false;
    if (server) {
      server_lock_ = CreateMutexA(nullptr, FALSE, lock_name_.c_str());
      if (!server_lock_) return false;
      if (GetLastError() == ERROR_ALREADY_EXISTS) {  // one server per channel name
        CloseIfOpen(server_lock_);
        return false;
      }
      // Made before the events, so that a client that has opened them all finds it too. Without
      // it the channel keeps to a section per message.
      direct_.set_server(true);
      if (direct_.create(channel_) && !open_direct_events(true)) direct_.close();
      for (int i = 0; i < 5; ++i) {
        *events[i] = CreateEventA(nullptr, TRUE, FALSE, eventNames[i].c_str());
        if (!*events[i]) {
          close_handles();
          return false;
        }
      }
    } else {
      for (int i = 0; i < 5; ++i) {
        if (!(*events[i] = OpenServerEvent(eventNames[i]))) {
          close_handles();
          return false;
        }
      }
      direct_.set_server(false);
      if (direct_.open(channel_) && !open_direct_events(false)) direct_.close();
      if (direct_.opened()) direct_.control()->client_direct.store(1);
    }
    opened_ = true;
    thread_running_ = true;
    listener_thread_ = std::thread(&ipc_impl::run_listener, this);
    return true;
  } catch (...) {
    thread_running_ = false;
    opened_ = false;
    return false;
  }
}

void ipc_impl::close() {
  closing_ = true;
  if (wake_event_) SetEvent(wake_event_);  // the listener sees the flag now, not after its wait
  if (listener_thread_.joinable()) listener_thread_.join();
  thread_running_ = false;
  notify_replies();  // waiting futures see the endpoint closed
  std::lock_guard<std::timed_mutex> transmitting(transmit_lock_);
  close_handles();
}

void ipc_impl::notify_replies() {
  {
    std::lock_guard<std::mutex> guard(reply_lock_);
    ++replies_filed_;
  }
  reply_filed_.notify_all();
}

std::uint64_t ipc_impl::replies_filed() {
  std::lock_guard<std::mutex> guard(reply_lock_);
  return replies_filed_;
}

void ipc_impl::await_reply(std::uint64_t seen) {
  std::unique_lock<std::mutex> lock(reply_lock_);
  reply_filed_.wait_for(lock, std::chrono::milliseconds(kReplyWaitPeerCheckMillis),
                        [&] { return replies_filed_ != seen; });
}

bool ipc_impl::open_direct_events(bool server) {
  const std::string toServer = kDirectToServerEventPrefix + channel_;
  const std::string toClient = kDirectToClientEventPrefix + channel_;
  auto make = [server](const std::string& name) {
    return server ? CreateEventA(nullptr, TRUE, FALSE, name.c_str()) : OpenEventA(EVENT_ALL_ACCESS, TRUE, name.c_str());
  };
  to_peer_event_ = make(server ? toClient : toServer);
  to_us_event_ = make(server ? toServer : toClient);
  if (to_peer_event_ && to_us_event_) return true;
  CloseIfOpen(to_peer_event_);
  CloseIfOpen(to_us_event_);
  return false;
}

void ipc_impl::close_handles() {
  direct_.close();
  CloseIfOpen(to_peer_event_);
  CloseIfOpen(to_us_event_);
  CloseIfOpen(server_lock_);
  CloseIfOpen(send_event_);
  CloseIfOpen(ack_send_event_);
  CloseIfOpen(reply_event_);
  CloseIfOpen(ack_reply_event_);
  CloseIfOpen(client_initialized_event_);
}

bool ipc_impl::is_connected() { return opened_ && !closing_ && thread_running_ && peer_alive(); }

bool ipc_impl::peer_alive() {
  bool ended = false;
  {
    std::lock_guard<std::mutex> guard(peer_lock_);
    if (!peer_process_) return true;
    ended = WaitForSingleObject(peer_process_, 0) == WAIT_OBJECT_0;
  }
  if (!ended) return true;
  call_dead_peer();
  return false;
}

void ipc_impl::call_dead_peer() {
  ipc_dead_peer_callback callback = nullptr;
  int value = 0;
  {
    std::lock_guard<std::mutex> guard(peer_lock_);
    callback = dead_peer_;
    value = dead_peer_value_;
  }
  if (callback) callback(value);
}

bool ipc_impl::watch_process(unsigned long process_id, ipc_dead_peer_callback callback, int user_value) {
  std::lock_guard<std::mutex> guard(peer_lock_);
  CloseIfOpen(peer_process_);
  dead_peer_ = nullptr;
  dead_peer_value_ = 0;
  if (process_id == 0) return true;
  peer_process_ = OpenProcess(SYNCHRONIZE, TRUE, static_cast<DWORD>(process_id));
  if (!peer_process_) return false;
  dead_peer_ = callback;
  dead_peer_value_ = user_value;
  return true;
}

std::uint32_t ipc_impl::queue(const char* name, const void* data, int size, bool isPost) {
  RequestEntry entry;
  entry.id = ++request_counter_;
  entry.post = isPost;
  entry.data = std::make_shared<ipc_data_impl>();
  // A name that the header cannot carry could never be sent: the request fails at once.
  if (name && IsValidMessageName(name)) entry.name = name;
  // The request's buffer takes the reply when the exchange ends: room for a reply of the
  // request's size, its header and its section's last page keeps it to one buffer.
  const std::size_t page = ReplyPageSize();
  const std::size_t room = size > 0 ? (static_cast<std::size_t>(size) + kMaxHeaderLength + page - 1) / page * page : 0;
  if (entry.name.empty() || !entry.data->set_with_room(data, data ? size : 0, room)) entry.state = kFailed;
  requests_.push_back(std::move(entry));
  if (wake_event_) SetEvent(wake_event_);
  return requests_.back().id;
}

ipc_future_interface* ipc_impl::send(const char* name, const void* data, int size) {
  try {
    std::lock_guard<std::recursive_mutex> guard(request_lock_);
    const std::uint32_t id = queue(name, data, size, false);
    return new ipc_future_impl(this, id);
  } catch (...) {
    return nullptr;
  }
}

void ipc_impl::post(const char* name, const void* data, int size) {
  if (!server_) return;
  try {
    std::lock_guard<std::recursive_mutex> guard(request_lock_);
    release_future(queue(name, data, size, true));
  } catch (...) {
  }
}

void ipc_impl::add_listener(const char* name, ipc_listener listener) {
  if (!name) return;
  try {
    {
      std::lock_guard<std::recursive_mutex> guard(listener_lock_);
      if (listeners_.emplace(name, std::move(listener)).second) return;
    }
    ShowNotice(std::string("ipc_interface:\nipc listener '") + name + "' has already exists!");
  } catch (...) {
  }
}

void ipc_impl::remove_listener(const char* name) {
  if (!name) return;
  std::lock_guard<std::recursive_mutex> guard(listener_lock_);
  listeners_.erase(name);
}

void ipc_impl::release_future(std::uint32_t id) {
  std::unique_lock<std::recursive_mutex> lock(request_lock_, std::try_to_lock);
  {
    std::lock_guard<std::recursive_mutex> guard(deferred_lock_);
    deferred_releases_.push_back(id);
  }
  if (!lock.owns_lock()) return;  // a later release processes it
  std::vector<std::uint32_t> released;
  {
    std::lock_guard<std::recursive_mutex> guard(deferred_lock_);
    released.swap(deferred_releases_);
  }
  for (auto& entry : requests_)
    if (std::find(released.begin(), released.end(), entry.id) != released.end()) entry.abandoned = true;
  requests_.remove_if([](const RequestEntry& entry) {
    return entry.abandoned && (entry.state == kComplete || entry.state == kFailed);
  });
}

// --- the listener thread ---

void ipc_impl::run_listener() {
#ifdef TW_IPC_HAS_COM
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
#endif
  std::uint64_t lastPeerCheck = ClockMonotonicMillis();
  while (!closing_) {
#ifdef TW_IPC_HAS_USER
    MSG message;
    if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
#endif
    if (!handshake_done_) {
      if (!server_) {
        SetEvent(client_initialized_event_);
      } else if (WaitForSingleObject(client_initialized_event_, kHandshakeWaitMillis) != WAIT_OBJECT_0) {
        continue;
      }
      handshake_done_ = true;
    }
    // Messages of both kinds are taken: a client-initialized event left set by the processes of
    // an ended client lets the server send before its new client has said it keeps sections.
    // The wake comes last: a wait answers the first signalled handle, and a transmission that
    // must let the peer's message in first sets the wake again at once.
    const DWORD count = to_us_event_ ? 3 : 2;
    HANDLE handles[3] = {send_event_, to_us_event_ ? to_us_event_ : wake_event_, wake_event_};
#ifdef TW_IPC_HAS_USER
    const DWORD woken = MsgWaitForMultipleObjectsEx(count, handles, kLoopWaitMillis, QS_ALLINPUT, MWMO_ALERTABLE);
#else
    const DWORD woken = WaitForMultipleObjects(count, handles, FALSE, kLoopWaitMillis);
#endif
    if (woken == WAIT_OBJECT_0) {
      receive_from_peer(send_event_, false);
    } else if (woken == WAIT_OBJECT_0 + 1 && count == 3) {
      receive_from_peer(to_us_event_, true);
    } else if (woken == WAIT_OBJECT_0 + count - 1) {
      ResetEvent(wake_event_);
      transmit_queue();
    } else {
      const std::uint64_t now = ClockMonotonicMillis();
      if (now - lastPeerCheck >= kPeerCheckMillis) {
        peer_alive();
        lastPeerCheck = now;
      }
      if (woken == WAIT_FAILED) PollPause();
    }
  }
#ifdef TW_IPC_HAS_COM
  if (SUCCEEDED(com)) CoUninitialize();
#endif
}

bool ipc_impl::direct_mode() const {
  // A server sends through the kept sections once its client has said it keeps them too.
  return direct_.opened() && (!server_ || direct_.control()->client_direct.load() == 1);
}

void ipc_impl::receive_from_peer(HANDLE arrived, bool direct) {
  // Both sides' listeners wait on the one send event, and a caller of ours signals it for the
  // peer while this thread may be waking for it, or only now getting to run after a wake that
  // came before. Once no transmission of ours is under way (none starts while the lock is
  // held here), a signalled event can only carry the peer's message.
  std::lock_guard<std::timed_mutex> transmitting(transmit_lock_);
  if (WaitForSingleObject(arrived, 0) != WAIT_OBJECT_0) return;
  ResetEvent(arrived);
  try {
    if (direct)
      receive_direct();
    else
      receive();
  } catch (...) {
    // A message that cannot be handled is dropped; the channel goes on.
  }
}

void ipc_impl::transmit_queue() {
  while (!closing_) {
    // A caller holding the lock is transmitting; it wakes the listener for what it leaves.
    std::unique_lock<std::timed_mutex> transmitting(transmit_lock_, std::try_to_lock);
    if (!transmitting.owns_lock()) return;
    switch (transmit_first()) {
      case Step::kSent: break;
      case Step::kRetry: SetEvent(wake_event_); return;
      case Step::kIdle: return;
    }
  }
}

ipc_impl::Step ipc_impl::transmit_first() {
  RequestEntry copy;
  {
    std::lock_guard<std::recursive_mutex> guard(request_lock_);
    auto it = std::find_if(requests_.begin(), requests_.end(),
                           [](const RequestEntry& entry) { return entry.state == kQueued; });
    if (it == requests_.end()) return Step::kIdle;
    copy = *it;
  }
  Transmission result = Transmission::kDone;
  try {
    result = transmit(copy);
  } catch (...) {
    copy.state = kFailed;  // for example no memory for the reply: the request cannot finish
  }
  if (result == Transmission::kRetry) return Step::kRetry;
  {
    std::lock_guard<std::recursive_mutex> guard(request_lock_);
    for (auto& entry : requests_) {
      if (entry.id != copy.id) continue;
      entry.state = copy.state;
      entry.name = copy.name;
      entry.data = copy.data;
      entry.post = copy.post;
      break;
    }
  }
  notify_replies();
  return Step::kSent;
}

void ipc_impl::transmit_for(std::uint32_t id) {
  // A listener that waits on its own endpoint (which it must not) holds the lock already.
  if (!handshake_done_ || !thread_running_ || closing_ || std::this_thread::get_id() == listener_thread_.get_id())
    return;
  // The listener holds the lock for one exchange at most; past this, the caller only waits.
  std::unique_lock<std::timed_mutex> transmitting(transmit_lock_, std::defer_lock);
  if (!transmitting.try_lock_for(std::chrono::milliseconds(kReplyWaitPeerCheckMillis))) return;
  bool more = false;
  while (!closing_) {
    {
      std::lock_guard<std::recursive_mutex> guard(request_lock_);
      auto ours = std::find_if(requests_.begin(), requests_.end(),
                               [id](const RequestEntry& entry) { return entry.id == id; });
      if (ours == requests_.end() || ours->state != kQueued) {
        // Ours has gone out already (the listener or another caller sent it): others may wait.
        more = std::any_of(requests_.begin(), requests_.end(),
                           [](const RequestEntry& entry) { return entry.state == kQueued; });
        break;
      }
    }
    const Step step = transmit_first();
    if (step != Step::kSent) {
      more = step == Step::kRetry;
      break;
    }
  }
  transmitting.unlock();
  if (more) SetEvent(wake_event_);  // the listener sends the rest
}

ipc_impl::Await ipc_impl::await_event(HANDLE event, std::uint64_t start, bool limited) {
  // No spin first: on a machine of two cores it takes the very core the peer needs to answer.
  for (;;) {
    const DWORD result = WaitForSingleObject(event, kStepMillis);
    if (result == WAIT_OBJECT_0) return Await::kSignalled;
    if (result == WAIT_FAILED || !is_connected()) return Await::kDisconnected;
    if (limited && ClockMonotonicMillis() - start >= kTransmissionLimitMillis) return Await::kTimedOut;
  }
}

ipc_impl::Transmission ipc_impl::transmit(RequestEntry& entry) {
  if (server_ && !server_lock_) return Transmission::kRetry;
  // The server's own handle names the same mutex for the life of the channel, so it is used
  // as it is; the client opens the lock by name for each exchange. A handle the client kept
  // would be inherited by the processes it starts, and once it ended, they would keep the
  // channel's name taken from the next server.
  HANDLE lock = server_ ? server_lock_ : OpenMutexA(MUTEX_ALL_ACCESS, TRUE, lock_name_.c_str());
  if (!lock) return object_failed(entry, "open", lock_name_, GetLastError());
  const DWORD taken = WaitForSingleObject(lock, kChannelLockWaitMillis);
  // A peer that died holding the lock leaves it abandoned: the lock is ours all the same.
  if (taken != WAIT_OBJECT_0 && taken != WAIT_ABANDONED) {
    if (!server_) CloseHandle(lock);
    return Transmission::kRetry;
  }
  HeldChannelLock held(lock, !server_);
  return direct_mode() ? transmit_direct(entry) : transmit_sections(entry);
}

ipc_impl::Transmission ipc_impl::transmit_sections(RequestEntry& entry) {
  entry.state = kWriting;
  shared_section request;
  const std::string header = BuildMessageHeader(entry.post ? kPost : kRequest, entry.name);
  const std::uint64_t writeStart = ClockMonotonicMillis();
  while (!WriteMessage(request, send_section_name_.c_str(), header, entry.data->buffer(), entry.data->total())) {
    // The peer reads each message in place, so its section is taken until the peer's listener
    // is done with it; that wait is bounded like the acknowledgement's.
    if (request.last_error() != ERROR_ALREADY_EXISTS)
      return object_failed(entry, "create", send_section_name_, request.last_error());
    if (!is_connected()) {
      entry.state = kQueued;
      return Transmission::kRetry;
    }
    if (ClockMonotonicMillis() - writeStart >= kTransmissionLimitMillis) {
      call_dead_peer();
      entry.state = kQueued;
      return Transmission::kRetry;
    }
    PollPause();
  }
  object_failures_ = 0;
  object_failure_reported_ = false;
  SetEvent(send_event_);
  entry.state = kAwaitingAck;
  switch (await_event(ack_send_event_, ClockMonotonicMillis(), true)) {
    case Await::kSignalled: break;
    case Await::kDisconnected: return Transmission::kRetry;
    case Await::kTimedOut: call_dead_peer(); return Transmission::kRetry;
  }
  ResetEvent(ack_send_event_);
  request.close();
  entry.state = kAwaitingReply;

  if (entry.post) {
    // A server's post is the last message of its channel.
    entry.state = kComplete;
    closing_ = true;
    return Transmission::kDone;
  }

  const std::uint64_t replyStart = ClockMonotonicMillis();
  for (;;) {
    switch (await_event(reply_event_, replyStart, true)) {
      case Await::kSignalled: break;
      case Await::kDisconnected: return Transmission::kRetry;
      case Await::kTimedOut:
        // Nobody answers this request (the peer may have no listener for it): sending it again
        // would only stall every request behind it.
        call_dead_peer();
        entry.state = kFailed;
        return Transmission::kDone;
    }
    ResetEvent(reply_event_);
    // The header is read in the view, so that only our own reply is copied out. It takes the
    // request's buffer, which has gone to the peer already: one buffer per exchange instead of
    // two, which keeps the allocator from returning megabytes to the system and faulting them
    // in again on every large exchange.
    shared_section replySection;
    std::optional<MessageHeader> replyHeader;
    bool ours = false;
    bool copied = false;
    if (replySection.open(reply_section_name_.c_str())) {
      if (const auto* view = static_cast<const unsigned char*>(replySection.map())) {
        const std::size_t region = replySection.region_size();
        if (region <= static_cast<std::size_t>(INT_MAX)) replyHeader = ReadMessageHeader(view, region);
        ours = replyHeader && replyHeader->flags == kReply && replyHeader->name == entry.name;
        copied = ours && entry.data->assign(view, region);
      }
    }
    replySection.close();
    SetEvent(ack_reply_event_);
    if (!replyHeader || (ours && !copied)) {
      entry.state = kFailed;  // an unreadable reply would leave its future waiting for ever
      return Transmission::kDone;
    }
    if (ours) {
      entry.data->set_offset(replyHeader->length);
      entry.state = kComplete;
      return Transmission::kDone;
    }
    // A late reply to an earlier request that had given up: ours is still to come.
  }
}

ipc_impl::Await ipc_impl::await_block(const DirectBlock& block, DirectState wanted, HANDLE event,
                                      std::uint64_t start) {
  for (;;) {
    if (block.state.load(std::memory_order_acquire) == wanted) return Await::kSignalled;
    // Reset before the second look: a change made after it sets the event again.
    ResetEvent(event);
    if (block.state.load(std::memory_order_acquire) == wanted) return Await::kSignalled;
    const Await waited = await_event(event, start, true);
    if (waited != Await::kSignalled)
      return block.state.load(std::memory_order_acquire) == wanted ? Await::kSignalled : waited;
  }
}

void ipc_impl::free_incoming() {
  DirectBlock& in = direct_.incoming();
  in.state.store(kBlockFree);
  if (in.sender_waiting.exchange(0)) SetEvent(ack_send_event_);
}

ipc_impl::Await ipc_impl::await_free(DirectBlock& out) {
  if (out.state.load() == kBlockFree) return Await::kSignalled;
  // Said before the next look at the state, so that a reader freeing it after that look sees it.
  out.sender_waiting.store(1);
  return await_block(out, kBlockFree, ack_send_event_, ClockMonotonicMillis());
}

ipc_impl::Transmission ipc_impl::transmit_direct(RequestEntry& entry) {
  DirectBlock& out = direct_.outgoing();
  entry.state = kWriting;
  // The peer frees our last message once it has read it; until then its listener may still be
  // reading it in place. That wait is bounded like the reply's.
  switch (await_free(out)) {
    case Await::kSignalled: break;
    case Await::kTimedOut: call_dead_peer(); [[fallthrough]];
    case Await::kDisconnected: entry.state = kQueued; return Transmission::kRetry;
  }
  DWORD error = 0;
  std::string failed;
  const std::string header = BuildMessageHeader(entry.post ? kPost : kRequest, entry.name);
  if (!direct_.write(header, entry.data->buffer(), entry.data->total(), &error, &failed))
    return object_failed(entry, "create", failed, error);
  object_failures_ = 0;
  object_failure_reported_ = false;
  if (!entry.post && !await_reply_in_incoming()) {
    entry.state = kQueued;
    return Transmission::kRetry;
  }
  out.state.store(kBlockFull, std::memory_order_release);
  SetEvent(to_peer_event_);
  entry.state = kAwaitingReply;
  if (!entry.post) return await_direct_reply(entry);
  // A server's post is the last message of its channel: the peer takes it before its sections go.
  switch (await_free(out)) {
    case Await::kSignalled: break;
    case Await::kTimedOut: call_dead_peer(); [[fallthrough]];
    case Await::kDisconnected: return Transmission::kRetry;
  }
  entry.state = kComplete;
  closing_ = true;
  return Transmission::kDone;
}

bool ipc_impl::await_reply_in_incoming() {
  DirectBlock& in = direct_.incoming();
  std::uint32_t expected = kBlockFree;
  if (in.state.compare_exchange_strong(expected, kBlockAwaited) || expected == kBlockAwaited) return true;
  if (expected != kBlockFull) return false;
  // A reply there was left for a requester that has gone (the peer was started again): it is
  // dropped. A message of the peer's that our listener has not taken yet goes first.
  std::shared_ptr<void> owner;
  std::size_t region = 0;
  const unsigned char* view = direct_.read(&owner, &region);
  const std::optional<MessageHeader> header = view ? ReadMessageHeader(view, region) : std::nullopt;
  if (header && header->flags != kReply) return false;
  owner.reset();
  free_incoming();
  expected = kBlockFree;
  return in.state.compare_exchange_strong(expected, kBlockAwaited);
}

ipc_impl::Transmission ipc_impl::await_direct_reply(RequestEntry& entry) {
  DirectBlock& in = direct_.incoming();
  const std::uint64_t start = ClockMonotonicMillis();
  for (;;) {
    const Await waited = await_block(in, kBlockFull, reply_event_, start);
    if (waited != Await::kSignalled) {
      // Taking the block back tells a late replier that nobody waits for its reply any more.
      std::uint32_t expected = kBlockAwaited;
      if (in.state.compare_exchange_strong(expected, kBlockFree) || expected != kBlockFull) {
        if (waited == Await::kDisconnected) return Transmission::kRetry;
        // Nobody answers this request (the peer may have no listener for it): sending it again
        // would only stall every request behind it.
        call_dead_peer();
        entry.state = kFailed;
        return Transmission::kDone;
      }
      // The reply came as the wait ended: it is taken as usual.
    }
    std::shared_ptr<void> owner;
    std::size_t region = 0;
    const unsigned char* view = direct_.read(&owner, &region);
    std::optional<MessageHeader> replyHeader;
    if (view && region <= static_cast<std::size_t>(INT_MAX)) replyHeader = ReadMessageHeader(view, region);
    const bool ours = replyHeader && replyHeader->flags == kReply && replyHeader->name == entry.name;
    const bool copied = ours && entry.data->assign(view, region);
    owner.reset();
    if (replyHeader && !ours) {
      // A late reply to an earlier request that had given up: ours is still to come.
      in.state.store(kBlockAwaited, std::memory_order_release);
      continue;
    }
    free_incoming();
    if (!replyHeader || !copied) {
      entry.state = kFailed;  // an unreadable reply would leave its future waiting for ever
      return Transmission::kDone;
    }
    entry.data->set_offset(replyHeader->length);
    entry.state = kComplete;
    return Transmission::kDone;
  }
}

bool ipc_impl::call_listener(const std::string& name, ipc_data_impl* message) {
  ipc_listener listener;
  {
    std::lock_guard<std::recursive_mutex> guard(listener_lock_);
    auto it = listeners_.find(name);
    if (it == listeners_.end()) return false;
    listener = it->second;
  }
  listener(this, name.c_str(), message);
  return true;
}

void ipc_impl::receive_direct() {
  // Read where it lies, in our view of the peer's section, which the peer does not write again
  // before this side frees the block.
  if (direct_.incoming().state.load(std::memory_order_acquire) != kBlockFull) return;
  std::shared_ptr<void> owner;
  std::size_t region = 0;
  const unsigned char* view = direct_.read(&owner, &region);
  auto message = std::make_shared<ipc_data_impl>();
  if (view && region <= static_cast<std::size_t>(INT_MAX)) message->borrow(std::move(owner), view, region);
  struct FreeAtEnd {
    ipc_impl* endpoint;
    std::shared_ptr<ipc_data_impl>& message;
    ~FreeAtEnd() {
      if (!message) return;
      message.reset();
      endpoint->free_incoming();
    }
  } freeAtEnd{this, message};
  if (message->total() == 0) return;
  const std::optional<MessageHeader> header = ReadMessageHeader(message->buffer(), message->total());
  // A reply here has nobody waiting for it: whoever asked has given up.
  if (!header || !IsValidMessageName(header->name) || header->flags == kReply) return;
  message->set_offset(header->length);

  if (!call_listener(header->name, message.get())) return;
  if (!server_ && header->flags == kPost) return;

  // The requester marked our block awaited before it sent; a requester that has given up took
  // it back, and its reply is dropped.
  DirectBlock& out = direct_.outgoing();
  if (out.state.load(std::memory_order_acquire) != kBlockAwaited) return;
  DWORD error = 0;
  std::string failed;
  const bool written =
      direct_.write(BuildMessageHeader(kReply, header->name), message->buffer(), message->total(), &error, &failed);
  // The request is done with (the reply may have been its own bytes): the peer may send again.
  message.reset();
  free_incoming();
  std::uint32_t expected = kBlockAwaited;
  if (written && out.state.compare_exchange_strong(expected, kBlockFull)) SetEvent(reply_event_);
}

ipc_impl::Transmission ipc_impl::object_failed(RequestEntry& entry, const char* step, const std::string& name,
                                               DWORD error) {
  if (++object_failures_ < kObjectAttempts) {
    PollPause();
    entry.state = kQueued;
    return Transmission::kRetry;
  }
  // Sending it again would spin on the same failure for ever; the caller's future fails now.
  // Said once until a message goes out again, so that a busy channel does not flood the log.
  object_failures_ = 0;
  if (!object_failure_reported_) ReportObjectFailure(step, name, error);
  object_failure_reported_ = true;
  entry.state = kFailed;
  return Transmission::kDone;
}

void ipc_impl::receive() {
  // The message is read where it lies, in this side's view of its section, which stays open
  // until the message is handled: a copy of megabytes first would cost more than the rest.
  // The sender cannot write the section again meanwhile, as it holds the channel lock.
  auto section = std::make_shared<shared_section>();
  if (!section->open(send_section_name_.c_str())) {
    // Not there: its sender gave up on it. Anything else is no fault of the sender's.
    if (section->last_error() != ERROR_FILE_NOT_FOUND)
      ReportObjectFailure("open", send_section_name_, section->last_error());
    return;
  }
  const auto* view = static_cast<const unsigned char*>(section->map());
  if (!view) return;
  auto message = std::make_shared<ipc_data_impl>();
  const std::size_t region = section->region_size();
  if (region <= static_cast<std::size_t>(INT_MAX)) message->borrow(section, view, region);
  section.reset();
  SetEvent(ack_send_event_);
  if (message->total() == 0) return;
  const std::optional<MessageHeader> header = ReadMessageHeader(message->buffer(), message->total());
  if (!header || !IsValidMessageName(header->name)) return;
  message->set_offset(header->length);

  if (!call_listener(header->name, message.get())) return;
  if (!server_ && header->flags == kPost) return;

  shared_section reply;
  const std::string replyHeader = BuildMessageHeader(kReply, header->name);
  const bool written =
      WriteMessage(reply, reply_section_name_.c_str(), replyHeader, message->buffer(), message->total());
  message.reset();
  if (!written) return;
  SetEvent(reply_event_);
  // Bounded, so that a requester that gave up cannot hold this listener for ever.
  await_event(ack_reply_event_, ClockMonotonicMillis(), true);
  reply.close();
  ResetEvent(ack_reply_event_);
}

ipc_interface* CreateEndpoint() { return new (std::nothrow) ipc_impl(); }

}  // namespace tw::ipc
