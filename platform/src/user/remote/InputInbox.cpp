// The inboxes of our threads' input from other processes (InputInbox.h). Server threads make an
// inbox and hand it connections; from then on only its thread reads them.
#include "user/remote/InputInbox.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/NamedObject.h"
#include "platform/kernel/mapping.h"
#include "platform/root.h"
#include "user/remote/ForeignWire.h"
#include "user/windows/UserState.h"

namespace tw::user {
namespace {

using namespace wire;

constexpr std::uint32_t kMaxFrame = 1u << 20;

}  // namespace

struct InputAnswerTarget {
  InputInboxSection* section;  // the sender's, mapped while the target lives
  int slot;
  InputAnswerTarget(InputInboxSection* s, int i) : section(s), slot(i) {}
  InputAnswerTarget(const InputAnswerTarget&) = delete;
  InputAnswerTarget& operator=(const InputAnswerTarget&) = delete;
  ~InputAnswerTarget() { UnmapViewOfFile(section); }
};

namespace {

struct InboxChannel {
  int fd;
  DWORD peer;
  std::shared_ptr<InputAnswerTarget> answers;
  std::string pending;  // the start of a frame that has not come whole yet
};

// One thread's inbox. Server threads add to `adopted`; everything else is its thread's alone.
struct Inbox {
  InputInboxSection* section = nullptr;  // shared, mapped while the inbox lives
  kernel::ChangeWords* words = nullptr;  // its wake word
  std::uint32_t taken = 0;               // the word as it was when the thread last took its frames
  int nextSlot = 0;                      // of the answer slots, for channels the thread opens
  std::mutex lock;
  std::vector<InboxChannel> adopted;
  std::vector<InboxChannel> channels;

  Inbox() = default;
  Inbox(const Inbox&) = delete;
  Inbox& operator=(const Inbox&) = delete;
  ~Inbox() {
    for (auto* list : {&adopted, &channels})
      for (InboxChannel& c : *list) ::close(c.fd);
    if (section) UnmapViewOfFile(section);
  }
};

std::mutex g_inboxesLock;
// Bumped whenever an inbox comes or goes, so that a thread looks for its own again.
std::atomic<std::uint64_t> g_inboxesGeneration{1};

void ResetInboxes();

std::unordered_map<DWORD, std::shared_ptr<Inbox>>& Inboxes() {
  static auto* inboxes = [] {
    RegisterPlatformResetHandler(&ResetInboxes);
    return new std::unordered_map<DWORD, std::shared_ptr<Inbox>>;
  }();
  return *inboxes;
}

void ResetInboxes() {
  {
    std::lock_guard<std::mutex> guard(g_inboxesLock);
    Inboxes().clear();  // a thread still holding its inbox closes it when it next looks
  }
  ++g_inboxesGeneration;
}

struct CachedInbox {
  std::uint64_t generation = 0;
  std::shared_ptr<Inbox> inbox;
};
thread_local CachedInbox t_inbox;
// The channel whose frame the thread is carrying out.
thread_local const InboxChannel* t_carrying = nullptr;

Inbox* ThisThreadInbox() {
  const std::uint64_t generation = g_inboxesGeneration.load();
  if (t_inbox.generation != generation) {
    std::lock_guard<std::mutex> guard(g_inboxesLock);
    auto it = Inboxes().find(GetCurrentThreadId());
    t_inbox.inbox = it == Inboxes().end() ? nullptr : it->second;
    t_inbox.generation = generation;
  }
  return t_inbox.inbox.get();
}

std::uint32_t WordNow(const Inbox& inbox) { return __atomic_load_n(&inbox.words->changes, __ATOMIC_SEQ_CST); }

// Reads what the channel has; false once it has ended (its peer closed it, or it broke).
bool ReadChannel(InboxChannel& c) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      c.pending.append(buffer, static_cast<std::size_t>(n));
      // A read that did not fill the buffer took all there was: what comes later bumps the word.
      if (static_cast<std::size_t>(n) < sizeof buffer) return true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

// Carries out the whole frames read so far; false for a frame no peer of ours sends.
bool CarryOutFrames(InboxChannel& c) {
  std::size_t at = 0;
  bool ok = true;
  while (c.pending.size() - at >= 8) {
    std::uint32_t head[2];
    std::memcpy(head, c.pending.data() + at, sizeof head);
    if (head[0] != kForeignPostFrame || head[1] > kMaxFrame) {
      ok = false;
      break;
    }
    if (c.pending.size() - at - 8 < head[1]) break;
    const std::string payload = c.pending.substr(at + 8, head[1]);
    at += 8 + head[1];
    // Only what never waits on another thread: the thread reads its inbox inside its waits.
    Reader r{payload};
    const auto op = r.Get<std::uint32_t>();
    if (r.ok && (op == foreign::kOpInput || op == foreign::kOpPostMessage)) {
      t_carrying = &c;
      ServeForeignPost(c.peer, payload);
      t_carrying = nullptr;
    }
  }
  c.pending.erase(0, at);
  return ok;
}

}  // namespace

std::u16string InputInboxName(DWORD pid, DWORD thread) {
  const std::string name = "TarnwickInputInbox-" + std::to_string(pid) + "-" + std::to_string(thread);
  return std::u16string(name.begin(), name.end());
}

bool PrepareInputInbox(DWORD thread) {
  {
    std::lock_guard<std::mutex> guard(UserLock());
    if (!QueueOfLocked(thread)) return false;
  }
  {
    std::lock_guard<std::mutex> guard(g_inboxesLock);
    if (Inboxes().count(thread)) return true;
    // A section left by an earlier thread of the same id, still held by a peer, serves again.
    HANDLE section = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(InputInboxSection),
                                        InputInboxName(GetCurrentProcessId(), thread).c_str());
    if (!section) return false;
    void* view = MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0);
    CloseHandle(section);
    if (!view) return false;
    auto inbox = std::make_shared<Inbox>();
    inbox->section = static_cast<InputInboxSection*>(view);
    inbox->words = &inbox->section->wake;
    inbox->taken = WordNow(*inbox);
    Inboxes()[thread] = std::move(inbox);
  }
  // Its thread may be asleep in a wait that knows no word yet: it looks again.
  ++g_inboxesGeneration;
  WakeWaiters();
  return true;
}

void AdoptInputChannel(DWORD thread, int fd, DWORD peer, DWORD answerThread, int slot) {
  std::shared_ptr<InputAnswerTarget> answers;
  if (answerThread && slot >= 0 && slot < kInputAnswerSlots) {
    HANDLE section = OpenFileMappingW(FILE_MAP_WRITE, FALSE, InputInboxName(peer, answerThread).c_str());
    void* view = section ? MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0) : nullptr;
    if (section) CloseHandle(section);
    if (view) answers = std::make_shared<InputAnswerTarget>(static_cast<InputInboxSection*>(view), slot);
  }
  std::shared_ptr<Inbox> inbox;
  {
    std::lock_guard<std::mutex> guard(g_inboxesLock);
    auto it = Inboxes().find(thread);
    if (it != Inboxes().end()) inbox = it->second;
  }
  if (!inbox) {
    ::close(fd);
    return;
  }
  {
    std::lock_guard<std::mutex> guard(inbox->lock);
    inbox->adopted.push_back(InboxChannel{fd, peer, std::move(answers), {}});
  }
  kernel::PublishChange(inbox->words);
}

int ReserveInputAnswerSlot() {
  if (!PrepareInputInbox(GetCurrentThreadId())) return -1;
  Inbox* inbox = ThisThreadInbox();
  return inbox && inbox->nextSlot < kInputAnswerSlots ? inbox->nextSlot++ : -1;
}

InputInboxSection* ThisThreadInboxSection() {
  Inbox* inbox = ThisThreadInbox();
  return inbox ? inbox->section : nullptr;
}

std::shared_ptr<InputAnswerTarget> CurrentInputAnswerTarget() { return t_carrying ? t_carrying->answers : nullptr; }

bool AnswerThroughInbox(const std::shared_ptr<InputAnswerTarget>& target, std::uint32_t ticket, bool postedSince) {
  if (!target) return false;
  InputAnswerSlot& slot = target->section->answers[target->slot];
  if (postedSince || __atomic_load_n(&slot.slow, __ATOMIC_ACQUIRE) != 0) {
    // Noted before the answer goes, so that no later answer here passes it.
    __atomic_store_n(&slot.slow, ticket, __ATOMIC_SEQ_CST);
    return false;
  }
  __atomic_store_n(&slot.fast, ticket, __ATOMIC_RELEASE);
  kernel::PublishChange(&target->section->wake);
  return true;
}

void SeeSlowInputAnswer(DWORD thread, std::uint32_t ticket) {
  std::shared_ptr<Inbox> inbox;
  {
    std::lock_guard<std::mutex> guard(g_inboxesLock);
    auto it = Inboxes().find(thread);
    if (it == Inboxes().end()) return;
    inbox = it->second;
  }
  for (InputAnswerSlot& slot : inbox->section->answers) {
    std::uint32_t expected = ticket;
    __atomic_compare_exchange_n(&slot.slow, &expected, 0u, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  }
}

std::uint32_t* InputInboxWakeWord() {
  Inbox* inbox = ThisThreadInbox();
  return inbox ? &inbox->words->changes : nullptr;
}

bool InputInboxHasNews() {
  if (t_inbox.generation != g_inboxesGeneration.load()) return true;
  const Inbox* inbox = t_inbox.inbox.get();
  return inbox && WordNow(*inbox) != inbox->taken;
}

void TakeInputInbox() {
  Inbox* inbox = ThisThreadInbox();
  if (!inbox) return;
  const std::uint32_t now = WordNow(*inbox);
  if (now == inbox->taken) return;
  // Noted before reading: a frame sent after these reads bumps the word again.
  inbox->taken = now;
  {
    std::lock_guard<std::mutex> guard(inbox->lock);
    for (InboxChannel& c : inbox->adopted) inbox->channels.push_back(std::move(c));
    inbox->adopted.clear();
  }
  for (auto it = inbox->channels.begin(); it != inbox->channels.end();) {
    const bool open = ReadChannel(*it);
    if (CarryOutFrames(*it) && open) {
      ++it;
      continue;
    }
    ::close(it->fd);
    it = inbox->channels.erase(it);
  }
}

}  // namespace tw::user
