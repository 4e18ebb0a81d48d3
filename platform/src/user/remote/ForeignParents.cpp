// Our windows that a window of another process holds, and ours that hold one: the reports
// that keep the holder's mirror up to date, the orphaning of a tree that goes, and the focus,
// keys and pointer that cross to the other process.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/kernel/object.h"
#include "platform/root.h"
#include "user/display/Display.h"
#include "user/remote/ForeignWire.h"
#include "user/remote/InputInbox.h"
#include "user/windows/WindowTree.h"

namespace tw::user {

using namespace wire;
using namespace foreign;

namespace {

// The button went down over this window of another process: the pointer's messages go on to
// it until every button is up. Its own lock, never held with another.
std::mutex g_pointerLock;
HWND g_buttonTarget = nullptr;

// A ticket for input about to go to `target`, a window of another process, waited for until it
// is answered (below); 0 when no process owns it.
std::uint32_t TakeTicket(HWND target);

}  // namespace

void foreign::ForgetPointerTarget(const std::vector<HWND>& gone) {
  std::lock_guard<std::mutex> guard(g_pointerLock);
  if (std::find(gone.begin(), gone.end(), g_buttonTarget) != gone.end()) g_buttonTarget = nullptr;
}

// --- our windows whose parent is a window of another process ---

HWND SetForeignParent(HWND child, HWND foreignParent) {
  if (WouldBeOwnAncestor(child, foreignParent)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HWND old;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    auto w = FindWindowLocked(child);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    old = w->parent;
    if (auto* siblings = SiblingsLocked(*w)) Unlink(*siblings, child);
    w->parent = foreignParent;
  }
  // Shown inside the other process's window now: not on the screen as a window of its own, and
  // painted again into the picture that process shows.
  display::WindowDestroyed(child);
  NoteForeignParentedChange(child, old);
  EnsureWatching(ForeignProcessOf(foreignParent));
  InvalidateRect(child, nullptr, TRUE);
  return old ? old : GetDesktopWindow();
}

HWND ForeignAncestorLocked(HWND hwnd, HWND* held) {
  for (auto w = FindWindowLocked(hwnd); w && w->parent && w->parent != HWND_MESSAGE;) {
    auto parent = FindWindowLocked(w->parent);
    if (!parent) {
      if (held) *held = w->hwnd;
      return w->parent;
    }
    w = parent;
  }
  return nullptr;
}

void TellForeignHolderOfFocus(HWND hwnd) {
  HWND held = nullptr, holder = nullptr;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    holder = ForeignAncestorLocked(hwnd, &held);
  }
  if (!holder || IsSpecialHandle(holder)) return;
  // The holder knows our window that it holds, not what lies inside it.
  std::string payload = Request(kOpFocusTaken, held);
  std::uint32_t news = 0;
  const bool asked = ActivationAsked::NewsCountFor(ForeignProcessOf(holder), &news);
  Put(payload, static_cast<std::uint32_t>(asked ? 1 : 0));
  Put(payload, news);
  Post(holder, payload);
}

POINT ForeignClientOrigin(HWND hwnd) {
  POINT origin{0, 0};
  ForeignMapPoint(hwnd, &origin, false);
  return origin;
}

void NoteForeignParentedChange(HWND hwnd, HWND formerParent) {
  WindowReport report;
  report.hwnd = hwnd;
  HWND parentNow = nullptr;
  bool gone = false;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    if (formerParent && (IsSpecialHandle(formerParent) || IsLocalLocked(formerParent))) formerParent = nullptr;
    auto w = FindWindowLocked(hwnd);
    if (w && w->parent && !IsSpecialHandle(w->parent) && !IsLocalLocked(w->parent)) parentNow = w->parent;
    if (!parentNow && !formerParent) {
      // No other process holds it; one that goes (let go by a holder that ended, say) still
      // takes its picture with it.
      gone = !w;
      if (!gone) return;
    }
  }
  if (gone) {
    RetireSurface(hwnd);
    return;
  }
  if (!ReportOf(hwnd, false, &report)) {
    report.parent = nullptr;  // gone
    RetireSurface(hwnd);
  }
  std::string payload = Request(kOpChildState, hwnd);
  PutReport(payload, report, false);
  LONG_PTR ignored = 0;
  const DWORD nowOwner = parentNow ? ForeignProcessOf(parentNow) : 0;
  if (nowOwner) Call(parentNow, payload, &ignored);
  if (formerParent && formerParent != parentNow && ForeignProcessOf(formerParent) != nowOwner)
    Call(formerParent, payload, &ignored);
}

void TellSurfaceChanged(HWND hwnd, HWND foreignParent) {
  Post(foreignParent, Request(kOpSurfaceChanged, hwnd), false);
}

// --- our windows that hold windows of other processes ---

bool ForeignChildHitLocked(HWND hwnd, POINT local) {
  auto it = S().foreignChildren.find(reinterpret_cast<std::uintptr_t>(hwnd));
  return it != S().foreignChildren.end() && (it->second.style & WS_VISIBLE) && PtInRect(&it->second.rect, local);
}

HWND LocalHolderOfForeignLocked(HWND hwnd) {
  auto it = S().foreignChildren.find(reinterpret_cast<std::uintptr_t>(hwnd));
  if (it == S().foreignChildren.end()) return nullptr;
  HWND top = it->second.parent;
  for (auto p = FindWindowLocked(top); p && (p->style & WS_CHILD) && p->parent; p = FindWindowLocked(p->parent))
    top = p->parent;
  return FindWindowLocked(top) ? top : nullptr;
}

void ReleaseForeignChildren(std::vector<HWND>* tree, std::vector<HWND>* leavesFirst) {
  std::vector<std::pair<HWND, HWND>> orphans;  // child, its parent here
  {
    std::lock_guard<std::mutex> guard(UserLock());
    auto& mirrors = S().foreignChildren;
    for (HWND h : *tree) {
      auto it = mirrors.find(reinterpret_cast<std::uintptr_t>(h));
      if (it == mirrors.end()) continue;
      orphans.emplace_back(h, it->second.parent);
      DropMirrorLocked(it);
    }
  }
  for (auto& [child, parent] : orphans) {
    Unlink(*tree, child);
    Unlink(*leavesFirst, child);
    std::string payload = Request(kOpOrphan, child);
    Put(payload, Wire(parent));
    Post(child, payload);
  }
}

void SendKillFocus(HWND lost, HWND next) {
  if (!lost) return;
  bool local;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    local = IsLocalLocked(lost);
  }
  if (local) {
    SendMessageW(lost, WM_KILLFOCUS, reinterpret_cast<WPARAM>(next), 0);
    return;
  }
  if (!ForeignProcessOf(lost)) return;  // gone: nobody to tell
  std::string payload = Request(kOpKillFocus, lost);
  Put(payload, Wire(next));
  Post(lost, payload);
}

bool DeliverKeyToForeign(HWND target, UINT message, WPARAM wParam, LPARAM lParam, char16_t character) {
  if (!target || !ForeignProcessOf(target)) return false;
  std::string payload = Request(kOpInput, target);
  Put(payload, static_cast<std::uint32_t>(message));
  Put(payload, static_cast<std::uint64_t>(wParam));
  Put(payload, static_cast<std::int64_t>(lParam));
  const POINT cursor = CursorPoint();
  Put(payload, static_cast<std::int32_t>(cursor.x));
  Put(payload, static_cast<std::int32_t>(cursor.y));
  Put(payload, static_cast<std::uint32_t>(character));
  // The key may move the keyboard in that process (a shortcut it hands back to us): what is
  // read after it finds its window once it is answered.
  const std::uint32_t ticket = TakeTicket(target);
  Put(payload, ticket);
  if (!PostInput(target, payload)) NotePressHandled(0, ticket);
  return true;
}

HWND RouteForeignPointer(HWND& hit, UINT message) {
  const bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
                    message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK;
  const bool up = message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP;
  // The buttons as they are with this message's own change already noted.
  const auto held = [](int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; };
  const int own = message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK   ? VK_LBUTTON
                  : message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK ? VK_RBUTTON
                                                                              : VK_MBUTTON;
  const bool anyHeld = held(VK_LBUTTON) || held(VK_RBUTTON) || held(VK_MBUTTON);
  bool othersHeld = false;
  for (int vk : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON}) othersHeld = othersHeld || (vk != own && held(vk));
  HWND target;
  {
    std::lock_guard<std::mutex> guard(g_pointerLock);
    // A window held from a press whose release never came holds nothing once no button is down,
    // and a first press starts afresh: its handle may name another window by now.
    if ((!anyHeld && !up) || (down && !othersHeld)) g_buttonTarget = nullptr;
    target = g_buttonTarget ? g_buttonTarget : hit;
  }
  if (!target) return nullptr;
  bool foreign, ours;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    foreign = S().foreignChildren.count(reinterpret_cast<std::uintptr_t>(target)) != 0;
    ours = !foreign && FindWindowLocked(target);
  }
  {
    std::lock_guard<std::mutex> guard(g_pointerLock);
    if (down && (foreign || ours)) g_buttonTarget = target;
    if (up && !anyHeld) g_buttonTarget = nullptr;
  }
  if (foreign) return target;
  // A button pressed over a window of ours keeps a drag's moves from another process's child:
  // the press may still wait in its thread's queue, the capture not yet taken, when they come.
  if (ours && hit != target) {
    std::lock_guard<std::mutex> guard(UserLock());
    if (S().foreignChildren.count(reinterpret_cast<std::uintptr_t>(hit))) hit = target;
  }
  return nullptr;
}

bool PostPointerToForeign(HWND target, UINT message, POINT screen, WPARAM wParam, LPARAM lParam,
                          std::uint32_t ticket) {
  if (message != WM_MOUSEWHEEL && message != WM_MOUSEHWHEEL) {
    POINT client = screen;
    if (!ForeignMapPoint(target, &client, true)) {
      // It has just gone: the message with it, and no answer will come.
      NotePressHandled(0, ticket);
      return false;
    }
    lParam = MAKELPARAM(client.x, client.y);
  }
  std::string payload = Request(kOpInput, target);
  Put(payload, static_cast<std::uint32_t>(message));
  Put(payload, static_cast<std::uint64_t>(wParam));
  Put(payload, static_cast<std::int64_t>(lParam));
  Put(payload, static_cast<std::int32_t>(screen.x));
  Put(payload, static_cast<std::int32_t>(screen.y));
  Put(payload, std::uint32_t{0});  // no character
  Put(payload, ticket);
  if (PostInput(target, payload, message == WM_MOUSEMOVE)) return true;
  NotePressHandled(0, ticket);
  return false;
}

bool DeliverPointerToForeign(HWND& hit, UINT message, POINT screen, WPARAM wParam, LPARAM lParam) {
  HWND target = RouteForeignPointer(hit, message);
  if (!target) return false;
  PostPointerToForeign(target, message, screen, wParam, lParam);
  return true;
}

// --- input sent to windows of other processes, until their answer ---

namespace {

// A key or button message sent to a window of another process from one of our threads, until
// that process answers that its thread took and handled it.
struct RoutedInput {
  DWORD peer;
  DWORD peerThread;  // of the window it went to, as our mirror knows it (0 when it does not)
  DWORD thread;      // ours that sent it
  std::uint32_t ticket;
  std::uint64_t sent;
};

// What a peer's answers tell of its reading: a peer that has left input unanswered and answered
// nothing for kForeignCallMillis is hung, until its next answer.
struct PeerReading {
  std::uint64_t lastAnswer = 0;
  bool hung = false;
};

struct RoutedInputs {
  std::mutex lock;
  std::vector<RoutedInput> waiting;
  std::unordered_map<DWORD, PeerReading> peers;
  std::uint32_t lastTicket = 0;
};

void ResetRoutedInputs();

RoutedInputs& TheRoutedInputs() {
  static RoutedInputs* inputs = [] {
    RegisterPlatformResetHandler(&ResetRoutedInputs);
    return new RoutedInputs;
  }();
  return *inputs;
}

void ResetRoutedInputs() {
  RoutedInputs& r = TheRoutedInputs();
  std::lock_guard<std::mutex> guard(r.lock);
  r.waiting.clear();
  r.peers.clear();
}

// Bumped by each answer, so that a waiting thread looks again.
std::atomic<std::uint64_t> g_inputAnswers{0};
// The threads inside WaitForForeignInputAnswers: an answer wakes the process's waiters only when
// one of them may be waiting for it, since every key to another process is answered. A waiter
// counts itself before it reads g_inputAnswers, so either it sees the bump or the bump sees it.
std::atomic<int> g_answerWaiters{0};

void WakeAnswerWaiters() {
  ++g_inputAnswers;
  if (g_answerWaiters.load() > 0) WakeWaiters();
}

std::uint32_t TakeTicket(HWND target) {
  const DWORD peer = ForeignProcessOf(target);
  if (!peer) return 0;
  DWORD peerThread = 0;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    auto it = S().foreignChildren.find(reinterpret_cast<std::uintptr_t>(target));
    if (it != S().foreignChildren.end()) peerThread = it->second.thread;
  }
  RoutedInputs& r = TheRoutedInputs();
  std::lock_guard<std::mutex> guard(r.lock);
  const std::uint32_t ticket = ++r.lastTicket ? r.lastTicket : ++r.lastTicket;
  r.waiting.push_back(RoutedInput{peer, peerThread, GetCurrentThreadId(), ticket, NowMillis()});
  return ticket;
}

// Thread-local: whether this thread is inside WaitForForeignInputAnswers.
thread_local bool t_waitingForAnswers = false;

}  // namespace

std::uint32_t TakeForeignPressTicket(const MSG& press) {
  const UINT m = press.message;
  const bool button = (m >= WM_LBUTTONDOWN && m <= WM_MBUTTONDBLCLK) || (m >= 0x020B && m <= 0x020D);
  if (!button) return 0;  // moves and the wheel move no keyboard
  return TakeTicket(press.hwnd);
}

void foreign::NotePressHandled(DWORD peer, std::uint32_t ticket) {
  if (!ticket) return;
  DWORD sender = 0;
  {
    RoutedInputs& r = TheRoutedInputs();
    std::lock_guard<std::mutex> guard(r.lock);
    // Only the process the input went to answers it.
    const auto answered = [&](const RoutedInput& i) { return i.ticket == ticket && (!peer || i.peer == peer); };
    auto it = std::find_if(r.waiting.begin(), r.waiting.end(), answered);
    if (peer && it != r.waiting.end()) {
      sender = it->thread;
      PeerReading& reading = r.peers[peer];
      reading.lastAnswer = NowMillis();
      reading.hung = false;
    }
    std::erase_if(r.waiting, answered);
  }
  if (sender) SeeSlowInputAnswer(sender, ticket);
  WakeAnswerWaiters();
}

void foreign::ForgetRoutedInputOf(DWORD peer) {
  {
    RoutedInputs& r = TheRoutedInputs();
    std::lock_guard<std::mutex> guard(r.lock);
    std::erase_if(r.waiting, [peer](const RoutedInput& i) { return i.peer == peer; });
    r.peers.erase(peer);
  }
  WakeAnswerWaiters();
}

namespace {

// Tickets are given out in turn: `a` was given no later than `b`.
bool TicketNoLaterThan(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(b - a) >= 0; }

// Takes the answers that peers left in this thread's inbox section for its input channels: a
// slot's fast answer answers every ticket this thread sent that peer's thread up to it (the
// channel carried them in turn), once the slow one before it (answered the server's way) is
// seen answered. With the inputs' lock held.
void TakeInputAnswersLocked(RoutedInputs& r) {
  const DWORD thread = GetCurrentThreadId();
  ForEachInputAnswerSlot([&](DWORD peer, DWORD peerThread, InputAnswerSlot& slot) {
    std::uint32_t slow = __atomic_load_n(&slot.slow, __ATOMIC_SEQ_CST);
    const auto waiting = [&](std::uint32_t ticket) {
      return std::any_of(r.waiting.begin(), r.waiting.end(),
                         [&](const RoutedInput& i) { return i.peer == peer && i.ticket == ticket; });
    };
    if (slow && !waiting(slow) && __atomic_compare_exchange_n(&slot.slow, &slow, 0u, false, __ATOMIC_SEQ_CST,
                                                                __ATOMIC_SEQ_CST))
      slow = 0;
    if (slow) return;
    const std::uint32_t fast = __atomic_load_n(&slot.fast, __ATOMIC_ACQUIRE);
    if (!fast) return;
    const std::size_t before = r.waiting.size();
    std::erase_if(r.waiting, [&](const RoutedInput& i) {
      return i.peer == peer && i.peerThread == peerThread && i.thread == thread && TicketNoLaterThan(i.ticket, fast);
    });
    if (r.waiting.size() != before) {
      PeerReading& reading = r.peers[peer];
      reading.lastAnswer = NowMillis();
      reading.hung = false;
    }
  });
}

}  // namespace

bool ForeignPeerHung(DWORD peer) {
  RoutedInputs& r = TheRoutedInputs();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.peers.find(peer);
  return it != r.peers.end() && it->second.hung;
}

void WaitForForeignInputAnswers() {
  const std::shared_ptr<Queue> q = CurrentQueue();
  {
    // A thread handling another's send may be handling it for the very peer whose answer it
    // would wait for (the page offering its key to us): that peer answers once we return.
    std::lock_guard<std::mutex> guard(UserLock());
    if (!q->handling.empty()) return;
  }
  if (t_waitingForAnswers) return;
  t_waitingForAnswers = true;
  ++g_answerWaiters;
  const DWORD thread = GetCurrentThreadId();
  RoutedInputs& r = TheRoutedInputs();
  // Only the time this thread waits here counts against a peer: before it, the thread may have
  // been busy elsewhere without taking what is sent to it, and a peer that must ask this thread
  // before it can answer (a page offering its key to us first) could not answer meanwhile.
  const std::uint64_t entered = NowMillis();
  for (;;) {
    HandleIncomingSends(q);
    TakeInputInbox();
    const std::uint64_t seen = g_inputAnswers;
    const std::uint64_t now = NowMillis();
    std::uint64_t until = 0;  // when the next peer waited for counts as hung
    {
      std::lock_guard<std::mutex> guard(r.lock);
      TakeInputAnswersLocked(r);
      std::unordered_map<DWORD, std::uint64_t> oldest;  // per peer, its oldest unanswered input of ours
      for (const RoutedInput& i : r.waiting) {
        if (i.thread != thread) continue;
        auto [at, added] = oldest.emplace(i.peer, i.sent);
        if (!added) at->second = std::min(at->second, i.sent);
      }
      for (const auto& [peer, sent] : oldest) {
        PeerReading& reading = r.peers[peer];
        if (reading.hung) continue;
        // The peer reads its input as long as it answers some of it.
        const std::uint64_t due = std::max({sent, reading.lastAnswer, entered}) + kForeignCallMillis;
        if (due <= now) {
          reading.hung = true;
          continue;
        }
        until = until ? std::min(until, due) : due;
      }
    }
    if (!until) break;
    {
      // Taking what is sent to it meanwhile, the thread is not hung to its senders.
      std::lock_guard<std::mutex> guard(UserLock());
      ++q->waiting;
    }
    WaitForObjects(
        0, nullptr, false, static_cast<DWORD>(until - now),
        [&] {
          if (g_inputAnswers != seen || InputInboxHasNews()) return true;
          std::lock_guard<std::mutex> guard(UserLock());
          return !q->sent.empty();
        },
        InputInboxWakeWord());
    {
      std::lock_guard<std::mutex> guard(UserLock());
      --q->waiting;
      q->lastPump = NowMillis();
    }
  }
  --g_answerWaiters;
  t_waitingForAnswers = false;
}

}  // namespace tw::user
