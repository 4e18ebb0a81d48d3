// Windows of the user's other processes used as our own (ForeignWindows.h). Requests travel as
// an operation code, the window's handle and the operation's values; answers as "carried out",
// the operation's result, its last error and the values it returns. The owner of a window runs
// a change on the window's thread and answers reads from its tables on the server's thread.
// The owner of a child whose parent lives elsewhere tells the parent's process of every change
// before it answers, so the mirror there is up to date when a call returns.
#include "user/remote/ForeignWindows.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/functions.h"
#include "user/display/Display.h"
#include "user/remote/ForeignWire.h"
#include "user/remote/InputInbox.h"
#include "user/windows/WindowTree.h"

namespace tw::user::foreign {

using namespace wire;

void PutRect(std::string& s, const RECT& r) {
  Put(s, static_cast<std::int32_t>(r.left));
  Put(s, static_cast<std::int32_t>(r.top));
  Put(s, static_cast<std::int32_t>(r.right));
  Put(s, static_cast<std::int32_t>(r.bottom));
}
RECT GetRect(Reader& r) {
  RECT v{};
  v.left = r.Get<std::int32_t>();
  v.top = r.Get<std::int32_t>();
  v.right = r.Get<std::int32_t>();
  v.bottom = r.Get<std::int32_t>();
  return v;
}

std::string Request(Op op, HWND hwnd) {
  std::string s;
  Put(s, static_cast<std::uint32_t>(op));
  Put(s, Wire(hwnd));
  return s;
}

bool IsSpecialHandle(HWND hwnd) {
  return !hwnd || hwnd == HWND_MESSAGE || reinterpret_cast<std::uintptr_t>(hwnd) == kDesktop;
}

bool IsLocalLocked(HWND hwnd) { return FindWindowLocked(hwnd) != nullptr; }

void PutReport(std::string& s, const WindowReport& w, bool computed) {
  Put(s, Wire(w.hwnd));
  Put(s, Wire(w.parent));
  Put(s, Wire(w.owner));
  Put(s, static_cast<std::uint32_t>(w.thread));
  Put(s, static_cast<std::uint32_t>(w.style));
  Put(s, static_cast<std::uint32_t>(w.exStyle));
  PutRect(s, w.rect);
  PutRect(s, w.client);
  PutText(s, w.className.c_str());
  Put(s, static_cast<std::uint32_t>(computed ? 1 : 0));
  if (!computed) return;
  Put(s, static_cast<std::uint32_t>(w.visible));
  PutRect(s, w.screen);
  Put(s, static_cast<std::int32_t>(w.clientOrigin.x));
  Put(s, static_cast<std::int32_t>(w.clientOrigin.y));
}

bool GetReport(Reader& r, WindowReport* w) {
  w->hwnd = FromWire(r.Get<std::uint32_t>());
  w->parent = FromWire(r.Get<std::uint32_t>());
  w->owner = FromWire(r.Get<std::uint32_t>());
  w->thread = r.Get<std::uint32_t>();
  w->style = r.Get<std::uint32_t>();
  w->exStyle = r.Get<std::uint32_t>();
  w->rect = GetRect(r);
  w->client = GetRect(r);
  bool present = false;
  r.GetText(&w->className, &present);
  if (r.Get<std::uint32_t>()) {
    w->visible = r.Get<std::uint32_t>() ? TRUE : FALSE;
    w->screen = GetRect(r);
    w->clientOrigin.x = r.Get<std::int32_t>();
    w->clientOrigin.y = r.Get<std::int32_t>();
  }
  return r.ok;
}

// Our window's report; false when it is not ours (any more).
bool ReportOf(HWND hwnd, bool computed, WindowReport* out) {
  {
    std::lock_guard<std::mutex> guard(UserLock());
    auto w = FindWindowLocked(hwnd);
    if (!w) return false;
    out->hwnd = hwnd;
    out->parent = w->parent;
    out->owner = w->owner;
    out->thread = w->thread;
    out->style = w->style;
    out->exStyle = w->exStyle;
    out->rect = w->rect;
    out->client = w->client;
    out->className = w->cls->name;
  }
  if (computed) {
    out->visible = IsWindowVisible(hwnd);
    GetWindowRect(hwnd, &out->screen);
    out->clientOrigin = POINT{0, 0};
    ClientToScreen(hwnd, &out->clientOrigin);
  }
  return true;
}

// --- the asking side ---

// Carries a request to the owner of `hwnd` and waits for its answer. True when the owner
// carried it out: *value is the operation's result, the last error its error, *extra what it
// returned besides. False with the last error set when it could not be carried out.
bool Call(HWND hwnd, const std::string& payload, LONG_PTR* value, std::string* extra) {
  const DWORD pid = ForeignProcessOf(hwnd);
  if (!pid) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  std::string reply;
  DWORD error = ERROR_INVALID_WINDOW_HANDLE;
  if (!RemoteForeignCall(pid, payload, &reply, kForeignCallMillis, &error)) {
    SetLastError(error);
    return false;
  }
  Reader r{reply};
  const bool done = r.Get<std::uint32_t>() != 0;
  const auto result = r.Get<std::int64_t>();
  const DWORD resultError = r.Get<std::uint32_t>();
  if (!r.ok) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (extra) *extra = reply.substr(r.at);
  *value = static_cast<LONG_PTR>(result);
  SetLastError(resultError);
  return done;
}

bool Post(HWND hwnd, const std::string& payload, bool inputOrdered) {
  const DWORD pid = ForeignProcessOf(hwnd);
  DWORD error = ERROR_INVALID_WINDOW_HANDLE;
  const auto post = inputOrdered ? &RemoteForeignPost : &RemoteForeignPostOutOfOrder;
  if (!pid || !post(pid, payload, &error)) {
    SetLastError(error);
    return false;
  }
  return true;
}

bool PostInput(HWND hwnd, const std::string& payload, bool move) {
  DWORD pid = 0, thread = 0;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    auto it = S().foreignChildren.find(reinterpret_cast<std::uintptr_t>(hwnd));
    if (it != S().foreignChildren.end()) {
      pid = it->second.process;
      thread = it->second.thread;
    }
  }
  if (!pid) return Post(hwnd, payload);
  DWORD error = ERROR_INVALID_WINDOW_HANDLE;
  if (!RemoteInputPost(pid, thread, payload, move, &error)) {
    SetLastError(error);
    return false;
  }
  return true;
}

// What a read needs of a window of another process: from the mirror for a child of one of
// ours, else from its owner.
bool ViewOf(HWND hwnd, WindowReport* view) {
  HWND localParent = nullptr;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    auto it = S().foreignChildren.find(reinterpret_cast<std::uintptr_t>(hwnd));
    if (it != S().foreignChildren.end()) {
      const ForeignChild& m = it->second;
      *view = WindowReport{hwnd, m.parent, nullptr, m.thread, m.style, m.exStyle, m.rect, m.client, m.className};
      const POINT o = ClientOriginLocked(m.parent);
      view->screen = RECT{m.rect.left + o.x, m.rect.top + o.y, m.rect.right + o.x, m.rect.bottom + o.y};
      view->clientOrigin = POINT{view->screen.left + m.client.left, view->screen.top + m.client.top};
      localParent = m.parent;
    }
  }
  if (localParent) {
    view->visible = (view->style & WS_VISIBLE) && IsWindowVisible(localParent);
    return true;
  }
  std::string extra;
  LONG_PTR value = 0;
  if (!Call(hwnd, Request(kOpState, hwnd), &value, &extra)) return false;
  Reader r{extra};
  if (!GetReport(r, view)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  return true;
}

// Whether making `child` the child of `parent` would make it its own ancestor, following the
// parents through every process. The walk is bounded: a loop already there ends it too.
bool WouldBeOwnAncestor(HWND child, HWND parent) {
  constexpr int kDeepestTree = 64;
  HWND p = parent;
  for (int depth = 0; p && !IsSpecialHandle(p) && depth < kDeepestTree; ++depth) {
    if (p == child) return true;
    HWND next = nullptr;
    bool local = false;
    {
      std::lock_guard<std::mutex> guard(UserLock());
      if (auto w = FindWindowLocked(p)) {
        local = true;
        next = w->parent;
      } else if (auto it = S().foreignChildren.find(reinterpret_cast<std::uintptr_t>(p));
                 it != S().foreignChildren.end()) {
        local = true;
        next = it->second.parent;
      }
    }
    if (!local) {
      WindowReport view;
      if (!ViewOf(p, &view)) return false;
      next = view.parent;
    }
    p = next;
  }
  return p == child;
}

// --- the mirror of foreign children, kept by the parents' process ---

namespace {

// The peers watched for their end: the owners of our foreign children and of our windows'
// foreign parents.
std::mutex g_watchLock;
std::set<DWORD>& WatchedPeers() {
  static auto* peers = new std::set<DWORD>;
  return *peers;
}

void PeerGone(DWORD pid);

void InvalidateParents(const std::vector<HWND>& parents) {
  for (HWND p : parents)
    if (p) InvalidateRect(p, nullptr, TRUE);
}

}  // namespace

void EnsureWatching(DWORD pid) {
  if (!pid) return;
  {
    std::lock_guard<std::mutex> guard(g_watchLock);
    if (!WatchedPeers().insert(pid).second) return;
  }
  WatchPeerProcess(pid, [pid] { PeerGone(pid); });
}

namespace {
thread_local const ActivationAsked* t_activationAsked = nullptr;
}  // namespace

ActivationAsked::ActivationAsked(DWORD asker, std::uint32_t news) : asker_(asker), news_(news), outer_(t_activationAsked) {
  t_activationAsked = this;
}

ActivationAsked::~ActivationAsked() { t_activationAsked = outer_; }

bool ActivationAsked::NewsCountFor(DWORD holderProcess, std::uint32_t* news) {
  for (const ActivationAsked* a = t_activationAsked; a; a = a->outer_) {
    if (a->asker_ != holderProcess) continue;
    *news = a->news_;
    return true;
  }
  return false;
}

std::uint32_t FocusNewsCountOfHolder(HWND hwnd) {
  std::lock_guard<std::mutex> guard(UserLock());
  auto it = S().foreignChildren.find(reinterpret_cast<std::uintptr_t>(hwnd));
  if (it == S().foreignChildren.end()) return 0;
  auto holder = FindWindowLocked(it->second.parent);
  auto q = holder ? QueueOfLocked(holder->thread) : nullptr;
  return q ? q->foreignFocusNews : 0;
}

void DropMirrorLocked(std::unordered_map<std::uintptr_t, ForeignChild>::iterator it) {
  if (auto parent = FindWindowLocked(it->second.parent)) Unlink(parent->children, it->second.hwnd);
  S().foreignChildren.erase(it);
}

namespace {

// A child's owner told us how its window is now: it is in one of our windows (mirrored and
// listed there), or no longer.
void TakeChildReport(DWORD peer, const WindowReport& report) {
  std::vector<HWND> repaint;
  bool held = false;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    auto& mirrors = S().foreignChildren;
    const auto key = reinterpret_cast<std::uintptr_t>(report.hwnd);
    auto it = mirrors.find(key);
    auto parent = report.parent && !IsSpecialHandle(report.parent) ? FindWindowLocked(report.parent) : nullptr;
    if (it != mirrors.end() && it->second.parent != report.parent) {
      repaint.push_back(it->second.parent);
      DropMirrorLocked(it);
      it = mirrors.end();
    }
    if (parent) {
      held = true;
      if (it == mirrors.end()) {
        // As SetParent puts a window: on top of its new siblings.
        Unlink(parent->children, report.hwnd);
        parent->children.insert(parent->children.begin(), report.hwnd);
      }
      mirrors[key] = ForeignChild{report.hwnd,     peer,        report.thread, report.parent, report.style,
                                  report.exStyle, report.rect, report.client, report.className};
      repaint.push_back(report.parent);
    }
  }
  if (held) {
    EnsureWatching(peer);
    ShowForeignChildrenOnScreen();
  }
  InvalidateParents(repaint);
}

// Makes our window that a window of another process held a top-level window again.
void Orphan(HWND hwnd, HWND formerParent) {
  std::lock_guard<std::mutex> guard(UserLock());
  auto w = FindWindowLocked(hwnd);
  if (!w || w->parent != formerParent) return;
  w->parent = nullptr;
  S().topLevel.insert(S().topLevel.begin(), hwnd);
}

void PeerGone(DWORD pid) {
  {
    std::lock_guard<std::mutex> guard(g_watchLock);
    WatchedPeers().erase(pid);
  }
  // Its windows vanish from ours...
  std::vector<HWND> repaint, gone;
  std::vector<std::pair<HWND, HWND>> foreignParented;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    auto& mirrors = S().foreignChildren;
    for (auto it = mirrors.begin(); it != mirrors.end();) {
      auto next = std::next(it);
      if (it->second.process == pid) {
        repaint.push_back(it->second.parent);
        gone.push_back(it->second.hwnd);
        DropMirrorLocked(it);
      }
      it = next;
    }
    for (auto& [tid, q] : S().queues) {
      for (HWND h : gone) {
        if (q->focus == h) q->focus = nullptr;
        if (q->active == h) q->active = nullptr;
      }
    }
    for (auto& [key, w] : S().windows)
      if (w->parent && !IsSpecialHandle(w->parent) && !IsLocalLocked(w->parent))
        foreignParented.emplace_back(w->hwnd, w->parent);
  }
  ForgetPointerTarget(gone);
  ForgetRoutedInputOf(pid);
  // ...and ours that its windows held become top-level windows again.
  for (auto& [hwnd, parent] : foreignParented)
    if (RemoteProcessOf(parent) == pid) Orphan(hwnd, parent);
  // Its windows went with it, and a process that ended without destroying them (or was killed)
  // left their pictures.
  for (HWND h : gone) RemoveForeignSurface(h);
  InvalidateParents(repaint);
}

// --- the owner's side ---

// Runs a change on the window's thread and answers as Call reads it.
std::string RunChange(HWND hwnd, std::function<LONG_PTR()> change) {
  auto error = std::make_shared<DWORD>(ERROR_SUCCESS);
  LRESULT value = 0;
  SetLastError(ERROR_SUCCESS);
  const bool done = RunOnWindowThread(
      hwnd,
      [change = std::move(change), error]() -> LRESULT {
        SetLastError(ERROR_SUCCESS);
        const LONG_PTR v = change();
        *error = GetLastError();
        return v;
      },
      kForeignCallMillis, &value);
  std::string reply;
  Put(reply, static_cast<std::uint32_t>(done ? 1 : 0));
  Put(reply, static_cast<std::int64_t>(value));
  Put(reply, static_cast<std::uint32_t>(done ? *error : GetLastError()));
  return reply;
}

std::string Answer(bool done, LONG_PTR value, DWORD error) {
  std::string reply;
  Put(reply, static_cast<std::uint32_t>(done ? 1 : 0));
  Put(reply, static_cast<std::int64_t>(value));
  Put(reply, static_cast<std::uint32_t>(error));
  return reply;
}

// News from another process of where its keyboard went, carried out on the thread of our
// `window`. What the peer sent after it waits for it, up to the call time; a thread busy for
// longer still takes it first once it is back. Dropped, it would leave this process's keyboard
// for good where the peer's no longer is.
void CarryOutFocusNews(HWND window, std::function<void()> change) {
  HandOverToWindowThread(window, [change = std::move(change)]() -> LRESULT {
    change();
    return 0;
  }, kForeignCallMillis);
}

// Our window, the child of a window of another process, takes its thread's focus from a window
// there (`lost`): WM_SETFOCUS even when this thread's focus was on it already, since the
// keyboard was elsewhere.
HWND GainFocus(HWND hwnd, HWND lost) {
  auto q = CurrentQueue();
  HWND before;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    before = q->focus;
    q->focus = hwnd;
  }
  if (before != hwnd) SendKillFocus(before, hwnd);
  SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(lost), 0);
  return before;
}

// Our window loses the focus that moved to a window of another process's.
void LoseFocus(HWND hwnd, HWND next) {
  auto q = CurrentQueue();
  bool had = false;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    had = q->focus == hwnd;
    if (had) q->focus = nullptr;
  }
  if (had) SendMessageW(hwnd, WM_KILLFOCUS, reinterpret_cast<WPARAM>(next), 0);
}

// The press for `hwnd` that `peer` sent with `ticket` waits in its thread's queue: the answer
// goes once that thread has taken it and handled it, when it next looks at its queue. Input
// from an input channel is answered in its sender's section unless what the thread posted to
// the sender meanwhile (the focus it took, say) must reach it first.
void AnswerPressOnceHandled(DWORD peer, HWND hwnd, std::uint32_t ticket) {
  const auto answer = [peer, hwnd, ticket, target = CurrentInputAnswerTarget()] {
    if (AnswerThroughInbox(target, ticket, TakePostedSinceAnswer(peer))) return;
    std::string payload = Request(kOpPressHandled, hwnd);
    Put(payload, ticket);
    DWORD error = 0;
    RemoteForeignPostOutOfOrder(peer, payload, &error);
  };
  if (!display::RunOnWindowThread(hwnd, answer)) answer();
}

// `peer`'s window, the child of one of ours, took the focus in its process: that window's
// keys come from this process, so its thread's focus follows. A peer names only its own window
// that we hold; the focus is never asked of the child in turn. `asked`: the holder's count of
// focus news when it asked the peer to activate the window, which made it take the focus.
void TakeFocusForChild(DWORD peer, HWND child, std::optional<std::uint32_t> asked) {
  const auto holderOf = [peer, child]() -> HWND {
    std::lock_guard<std::mutex> guard(UserLock());
    auto it = S().foreignChildren.find(reinterpret_cast<std::uintptr_t>(child));
    return it != S().foreignChildren.end() && it->second.process == peer ? it->second.parent : nullptr;
  };
  const HWND holder = holderOf();
  if (!holder) return;
  // The window the holder's thread has active as the news comes. Another window of ours that
  // became active after it came keeps the activation: the news is older than that (the peer's
  // process may take its focus because we asked it to activate its window, and a box the user
  // opened before the news was carried out would be deactivated, which closes it).
  GUITHREADINFO then{sizeof then};
  const DWORD thread = GetWindowThreadProcessId(holder, nullptr);
  if (!GetGUIThreadInfo(thread, &then)) return;
  CarryOutFocusNews(holder, [holderOf, child, holder, then, asked] {
    // Taken late, the news may find the child gone with its process, or held elsewhere.
    if (holderOf() != holder) return;
    const HWND active = GetActiveWindow();
    if (active != then.hwndActive && active != GetAncestor(holder, GA_ROOT)) return;
    auto q = CurrentQueue();
    {
      // The focus our own ask made the peer take is older than news that another process's
      // window took it since: the user's click into that window, handed on before we asked and
      // carried out there while the peer had not yet done what we asked.
      std::lock_guard<std::mutex> guard(UserLock());
      if (asked && q->foreignFocusNews != *asked) return;
    }
    if (MoveFocusIntoForeignChild(child, holder, false) == child) return;
    std::lock_guard<std::mutex> guard(UserLock());
    ++q->foreignFocusNews;
  });
}

}  // namespace
}  // namespace tw::user::foreign

namespace tw::user {

using namespace wire;
using namespace foreign;

DWORD ForeignProcessOf(HWND hwnd) {
  if (IsSpecialHandle(hwnd) || reinterpret_cast<std::uintptr_t>(hwnd) > 0xFFFFFFFFu) return 0;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    if (IsLocalLocked(hwnd)) return 0;
    auto it = S().foreignChildren.find(reinterpret_cast<std::uintptr_t>(hwnd));
    if (it != S().foreignChildren.end()) return it->second.process;
  }
  return RemoteProcessOf(hwnd);
}

std::string ServeForeignCall(DWORD peer, const std::string& payload) {
  Reader r{payload};
  const auto op = r.Get<std::uint32_t>();
  const HWND hwnd = FromWire(r.Get<std::uint32_t>());
  if (!r.ok) return Answer(false, 0, ERROR_INVALID_PARAMETER);
  if (op == kOpChildState) {
    WindowReport report;
    if (!GetReport(r, &report)) return Answer(false, 0, ERROR_INVALID_PARAMETER);
    TakeChildReport(peer, report);
    return Answer(true, 0, ERROR_SUCCESS);
  }
  if (!LookupWindow(hwnd)) return Answer(false, 0, ERROR_INVALID_WINDOW_HANDLE);
  switch (op) {
    case kOpState: {
      WindowReport report;
      if (!ReportOf(hwnd, true, &report)) return Answer(false, 0, ERROR_INVALID_WINDOW_HANDLE);
      std::string reply = Answer(true, 1, ERROR_SUCCESS);
      PutReport(reply, report, true);
      return reply;
    }
    case kOpGetWindow: {
      const auto command = r.Get<std::uint32_t>();
      SetLastError(ERROR_SUCCESS);
      const HWND found = GetWindow(hwnd, command);
      return Answer(true, reinterpret_cast<LONG_PTR>(found), GetLastError());
    }
    case kOpSetParent: {
      const HWND parent = FromWire(r.Get<std::uint32_t>());
      return RunChange(hwnd, [=] { return reinterpret_cast<LONG_PTR>(SetParent(hwnd, parent)); });
    }
    case kOpShowWindow: {
      const auto command = r.Get<std::int32_t>();
      return RunChange(hwnd, [=] { return static_cast<LONG_PTR>(ShowWindow(hwnd, command)); });
    }
    case kOpSetWindowPos: {
      const HWND after = FromWireInsertAfter(r.Get<std::int64_t>());
      const auto x = r.Get<std::int32_t>(), y = r.Get<std::int32_t>();
      const auto cx = r.Get<std::int32_t>(), cy = r.Get<std::int32_t>();
      const auto flags = r.Get<std::uint32_t>();
      return RunChange(hwnd, [=] { return static_cast<LONG_PTR>(SetWindowPos(hwnd, after, x, y, cx, cy, flags)); });
    }
    case kOpSetWindowLong: {
      const auto index = r.Get<std::int32_t>();
      const auto value = r.Get<std::int64_t>();
      return RunChange(hwnd, [=] { return SetWindowLongPtrW(hwnd, index, static_cast<LONG_PTR>(value)); });
    }
    case kOpRedraw: {
      const bool hasArea = r.Get<std::uint32_t>() != 0;
      const RECT area = GetRect(r);
      const auto flags = r.Get<std::uint32_t>();
      return RunChange(hwnd, [=] {
        return static_cast<LONG_PTR>(RedrawWindow(hwnd, hasArea ? &area : nullptr, nullptr, flags));
      });
    }
    case kOpUpdate: return RunChange(hwnd, [=] { return static_cast<LONG_PTR>(UpdateWindow(hwnd)); });
    case kOpSetFocus: return RunChange(hwnd, [=] { return reinterpret_cast<LONG_PTR>(SetFocus(hwnd)); });
    case kOpGainFocus: {
      const HWND lost = FromWire(r.Get<std::uint32_t>());
      return RunChange(hwnd, [=] { return reinterpret_cast<LONG_PTR>(GainFocus(hwnd, lost)); });
    }
    case kOpSetActive:
    case kOpSetForeground: {
      // The asker's count of focus news, which the focus this activation takes carries back.
      const auto news = r.Get<std::uint32_t>();
      const bool counted = r.ok;
      const bool foreground = op == kOpSetForeground;
      return RunChange(hwnd, [=]() -> LONG_PTR {
        std::optional<ActivationAsked> asked;
        if (counted) asked.emplace(peer, news);
        return foreground ? static_cast<LONG_PTR>(SetForegroundWindow(hwnd)) : reinterpret_cast<LONG_PTR>(SetActiveWindow(hwnd));
      });
    }
    default: return Answer(false, 0, ERROR_INVALID_PARAMETER);
  }
}

void ServeForeignPost(DWORD peer, const std::string& payload) {
  Reader r{payload};
  const auto op = r.Get<std::uint32_t>();
  const HWND hwnd = FromWire(r.Get<std::uint32_t>());
  if (!r.ok) return;
  switch (op) {
    case kOpPostMessage: {
      const auto message = r.Get<std::uint32_t>();
      const auto wParam = r.Get<std::uint64_t>();
      const auto lParam = r.Get<std::int64_t>();
      if (r.ok) PostMessageW(hwnd, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
      return;
    }
    case kOpInput: {
      const auto message = r.Get<std::uint32_t>();
      const auto wParam = r.Get<std::uint64_t>();
      const auto lParam = r.Get<std::int64_t>();
      POINT screen;
      screen.x = r.Get<std::int32_t>();
      screen.y = r.Get<std::int32_t>();
      const auto character = static_cast<char16_t>(r.Get<std::uint32_t>());
      const auto ticket = r.Get<std::uint32_t>();
      if (!r.ok) return;
      QueueInputMessage(hwnd, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam), screen, character);
      if (ticket) AnswerPressOnceHandled(peer, hwnd, ticket);
      return;
    }
    case kOpFocusTaken: {
      const bool asked = r.Get<std::uint32_t>() != 0;
      const auto news = r.Get<std::uint32_t>();
      TakeFocusForChild(peer, hwnd, r.ok && asked ? std::optional<std::uint32_t>(news) : std::nullopt);
      return;
    }
    case kOpPressHandled: {
      const auto ticket = r.Get<std::uint32_t>();
      if (r.ok) NotePressHandled(peer, ticket);
      return;
    }
    case kOpKillFocus: {
      const HWND next = FromWire(r.Get<std::uint32_t>());
      if (r.ok) CarryOutFocusNews(hwnd, [hwnd, next] { LoseFocus(hwnd, next); });
      return;
    }
    case kOpOrphan: {
      const HWND former = FromWire(r.Get<std::uint32_t>());
      if (r.ok) Orphan(hwnd, former);
      return;
    }
    case kOpSurfaceChanged: {
      HWND parent = nullptr;
      {
        std::lock_guard<std::mutex> guard(UserLock());
        auto it = S().foreignChildren.find(reinterpret_cast<std::uintptr_t>(hwnd));
        if (it == S().foreignChildren.end()) return;
        parent = it->second.parent;
      }
      // The parent's own pixels are as they were: its picture goes to the screen again, now, with
      // the child's new one inside, without waiting for its thread. Headless, pictures are
      // composed when they are read.
      display::WindowDrawn(parent);
      return;
    }
    default: return;
  }
}

}  // namespace tw::user
