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

constexpr std::chrono::microseconds kSpinBeforeSleep{50};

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

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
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

void ipc_impl::close_handles() {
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
    HANDLE handles[2] = {send_event_, wake_event_};
#ifdef TW_IPC_HAS_USER
    const DWORD woken = MsgWaitForMultipleObjectsEx(2, handles, kLoopWaitMillis, QS_ALLINPUT, MWMO_ALERTABLE);
#else
    const DWORD woken = WaitForMultipleObjects(2, handles, FALSE, kLoopWaitMillis);
#endif
    if (woken == WAIT_OBJECT_0) {
      receive_from_peer();
    } else if (woken == WAIT_OBJECT_0 + 1) {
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

void ipc_impl::receive_from_peer() {
  // Both sides' listeners wait on the one send event, and a caller of ours signals it for the
  // peer while this thread may be waking for it, or only now getting to run after a wake that
  // came before. Once no transmission of ours is under way (none starts while the lock is
  // held here), a signalled event can only carry the peer's message.
  std::lock_guard<std::timed_mutex> transmitting(transmit_lock_);
  if (WaitForSingleObject(send_event_, 0) != WAIT_OBJECT_0) return;
  ResetEvent(send_event_);
  try {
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
  // The peer's side of a step is usually done within microseconds: looking for that long first
  // spares this thread a sleep and a wake-up, which cost far more on a busy machine.
  const auto spinEnd = std::chrono::steady_clock::now() + kSpinBeforeSleep;
  do {
    if (WaitForSingleObject(event, 0) == WAIT_OBJECT_0) return Await::kSignalled;
    for (int i = 0; i < 32; ++i) CpuRelax();
  } while (std::chrono::steady_clock::now() < spinEnd);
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
  // as it is; the client opens the lock by name for each exchange.
  HANDLE lock = server_ ? server_lock_ : OpenMutexA(MUTEX_ALL_ACCESS, TRUE, lock_name_.c_str());
  if (!lock) return object_failed(entry, "open", lock_name_, GetLastError());
  const DWORD taken = WaitForSingleObject(lock, kChannelLockWaitMillis);
  // A peer that died holding the lock leaves it abandoned: the lock is ours all the same.
  if (taken != WAIT_OBJECT_0 && taken != WAIT_ABANDONED) {
    if (!server_) CloseHandle(lock);
    return Transmission::kRetry;
  }
  HeldChannelLock held(lock, !server_);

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

  ipc_listener listener;
  {
    std::lock_guard<std::recursive_mutex> guard(listener_lock_);
    auto it = listeners_.find(header->name);
    if (it == listeners_.end()) return;
    listener = it->second;
  }
  listener(this, header->name.c_str(), message.get());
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
