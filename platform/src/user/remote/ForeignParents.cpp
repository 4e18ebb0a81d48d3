// Our windows that a window of another process holds, and ours that hold one: the reports
// that keep the holder's mirror up to date, the orphaning of a tree that goes, and the focus,
// keys and pointer that cross to the other process.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/kernel/object.h"
#include "platform/root.h"
#include "user/display/Display.h"
#include "user/remote/ForeignWire.h"
#include "user/windows/WindowTree.h"

namespace tw::user {

using namespace wire;
using namespace foreign;

namespace {

// The button went down over this window of another process: the pointer's messages go on to
// it until every button is up. Its own lock, never held with another.
std::mutex g_pointerLock;
HWND g_buttonTarget = nullptr;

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
  Post(holder, Request(kOpFocusTaken, held));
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
  Post(foreignParent, Request(kOpSurfaceChanged, hwnd));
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
  Put(payload, std::uint32_t{0});  // no answer asked
  Post(target, payload);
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
  if (Post(target, payload)) return true;
  NotePressHandled(0, ticket);
  return false;
}

bool DeliverPointerToForeign(HWND& hit, UINT message, POINT screen, WPARAM wParam, LPARAM lParam) {
  HWND target = RouteForeignPointer(hit, message);
  if (!target) return false;
  PostPointerToForeign(target, message, screen, wParam, lParam);
  return true;
}

// --- presses for windows of other processes, until their answer ---

namespace {

// A press read for a window of another process. Until it is sent it waits in its thread's queue
// (window, message and time find it there), and may never be sent (a hook kept it): it counts for
// as long as a thread may stop pumping. Once sent, it counts until its answer, or for
// kPressAnswerMillis.
struct RoutedPress {
  HWND target;
  UINT message;
  DWORD time;
  DWORD peer = 0;
  std::uint32_t ticket = 0;  // 0 until sent
  std::uint64_t due;
};

struct RoutedPresses {
  std::mutex lock;
  std::vector<RoutedPress> presses;
  std::uint32_t lastTicket = 0;
};

void ResetRoutedPresses();

RoutedPresses& ThePresses() {
  static RoutedPresses* presses = [] {
    RegisterPlatformResetHandler(&ResetRoutedPresses);
    return new RoutedPresses;
  }();
  return *presses;
}

void ResetRoutedPresses() {
  RoutedPresses& p = ThePresses();
  std::lock_guard<std::mutex> guard(p.lock);
  p.presses.clear();
}

// Bumped by each answer, so that a waiting thread looks again.
std::atomic<std::uint64_t> g_pressAnswers{0};

// With the presses' lock held.
void DropPastPressesLocked(RoutedPresses& p, std::uint64_t now) {
  std::erase_if(p.presses, [now](const RoutedPress& r) { return r.due <= now; });
}

}  // namespace

void NoteForeignPressRead(const MSG& press) {
  RoutedPresses& p = ThePresses();
  const std::uint64_t now = NowMillis();
  std::lock_guard<std::mutex> guard(p.lock);
  DropPastPressesLocked(p, now);
  p.presses.push_back(RoutedPress{press.hwnd, press.message, press.time, 0, 0, now + kForeignCallMillis});
}

std::uint32_t TakeForeignPressTicket(const MSG& press) {
  RoutedPresses& p = ThePresses();
  const auto noted = [&](const RoutedPress& r) {
    return !r.ticket && r.target == press.hwnd && r.message == press.message && r.time == press.time;
  };
  {
    std::lock_guard<std::mutex> guard(p.lock);
    if (std::none_of(p.presses.begin(), p.presses.end(), noted)) return 0;  // moves, and presses not read so
  }
  const DWORD peer = ForeignProcessOf(press.hwnd);
  const std::uint64_t now = NowMillis();
  std::lock_guard<std::mutex> guard(p.lock);
  for (RoutedPress& r : p.presses) {
    if (!noted(r)) continue;
    if (!peer) {
      r.due = now;  // gone: nothing will answer
      return 0;
    }
    r.peer = peer;
    r.ticket = ++p.lastTicket ? p.lastTicket : ++p.lastTicket;
    r.due = now + kPressAnswerMillis;
    return r.ticket;
  }
  return 0;
}

void foreign::NotePressHandled(DWORD peer, std::uint32_t ticket) {
  if (!ticket) return;
  {
    RoutedPresses& p = ThePresses();
    std::lock_guard<std::mutex> guard(p.lock);
    // Only the process the press went to answers it.
    std::erase_if(p.presses, [&](const RoutedPress& r) { return r.ticket == ticket && (!peer || r.peer == peer); });
  }
  ++g_pressAnswers;
  WakeWaiters();
}

bool ForeignPressUnanswered() {
  RoutedPresses& p = ThePresses();
  const std::uint64_t now = NowMillis();
  std::lock_guard<std::mutex> guard(p.lock);
  DropPastPressesLocked(p, now);
  return !p.presses.empty();
}

void WaitForForeignPressAnswers() {
  const std::shared_ptr<Queue> q = CurrentQueue();
  RoutedPresses& p = ThePresses();
  for (;;) {
    HandleIncomingSends(q);
    const std::uint64_t seen = g_pressAnswers;
    const std::uint64_t now = NowMillis();
    std::uint64_t until = 0;
    {
      std::lock_guard<std::mutex> guard(p.lock);
      DropPastPressesLocked(p, now);
      for (const RoutedPress& r : p.presses)
        if (r.ticket) until = std::max(until, r.due);
    }
    if (!until) return;
    WaitForObjects(0, nullptr, false, static_cast<DWORD>(until - now), [&] {
      if (g_pressAnswers != seen) return true;
      std::lock_guard<std::mutex> guard(UserLock());
      return !q->sent.empty();
    });
  }
}

}  // namespace tw::user
