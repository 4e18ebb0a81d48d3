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
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/functions.h"
#include "user/display/Display.h"
#include "user/remote/Remote.h"
#include "user/windows/WindowTree.h"

namespace tw::user {
namespace {

using namespace wire;

enum Op : std::uint32_t {
  // Answered.
  kOpState = 1,  // a window's state, as the asker's mirror keeps it and as its owner sees it
  kOpSetParent = 2,
  kOpShowWindow = 3,
  kOpSetWindowPos = 4,
  kOpSetWindowLong = 5,
  kOpGetWindow = 6,
  kOpRedraw = 7,
  kOpUpdate = 8,
  kOpSetFocus = 9,
  kOpSetActive = 10,
  kOpSetForeground = 11,
  kOpChildState = 12,  // from a child's owner to its parent's: the child as it is now
  kOpGainFocus = 13,   // the focus moved into the child from its parent's process
  // Posted: the asker never waits for them.
  kOpPostMessage = 100,
  kOpInput = 101,
  kOpKillFocus = 102,
  kOpOrphan = 103,          // the child's parent has gone from the asker's process
  kOpSurfaceChanged = 104,  // the child published a new picture
};

// Handles are 32-bit values on the wire, as on every protocol of the system.
std::uint32_t Wire(HWND h) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(h)); }
HWND FromWire(std::uint32_t h) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(h)); }
// Handles that stand for a place in the z-order (HWND_TOPMOST...) travel as signed values.
std::int64_t WireInsertAfter(HWND h) { return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(h)); }
HWND FromWireInsertAfter(std::int64_t h) { return reinterpret_cast<HWND>(static_cast<std::intptr_t>(h)); }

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

// A window as its owner reports it. The last three are what the owner computes (screen
// positions and visibility follow the parents) and are sent only to an asker without a mirror.
struct WindowReport {
  HWND hwnd = nullptr;
  HWND parent = nullptr;
  HWND owner = nullptr;
  DWORD thread = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect{};
  RECT client{};
  std::u16string className;
  BOOL visible = FALSE;
  RECT screen{};
  POINT clientOrigin{};
};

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
bool Call(HWND hwnd, const std::string& payload, LONG_PTR* value, std::string* extra = nullptr) {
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

bool Post(HWND hwnd, const std::string& payload) {
  const DWORD pid = ForeignProcessOf(hwnd);
  DWORD error = ERROR_INVALID_WINDOW_HANDLE;
  if (!pid || !RemoteForeignPost(pid, payload, &error)) {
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

// The peers watched for their end: the owners of our foreign children and of our windows'
// foreign parents.
std::mutex g_watchLock;
std::set<DWORD>& WatchedPeers() {
  static auto* peers = new std::set<DWORD>;
  return *peers;
}

void PeerGone(DWORD pid);

void EnsureWatching(DWORD pid) {
  if (!pid) return;
  {
    std::lock_guard<std::mutex> guard(g_watchLock);
    if (!WatchedPeers().insert(pid).second) return;
  }
  WatchPeerProcess(pid, [pid] { PeerGone(pid); });
}

void InvalidateParents(const std::vector<HWND>& parents) {
  for (HWND p : parents)
    if (p) InvalidateRect(p, nullptr, TRUE);
}

// Unlinks a mirrored child from its parent's children and forgets it. With UserLock() held.
void DropMirrorLocked(std::unordered_map<std::uintptr_t, ForeignChild>::iterator it) {
  if (auto parent = FindWindowLocked(it->second.parent)) Unlink(parent->children, it->second.hwnd);
  S().foreignChildren.erase(it);
}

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

// The button went down over this window of another process: the pointer's messages go on to
// it until every button is up. Its own lock, never held with another.
std::mutex g_pointerLock;
HWND g_buttonTarget = nullptr;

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
  {
    std::lock_guard<std::mutex> guard(g_pointerLock);
    if (std::find(gone.begin(), gone.end(), g_buttonTarget) != gone.end()) g_buttonTarget = nullptr;
  }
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

}  // namespace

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
    case kOpSetActive: return RunChange(hwnd, [=] { return reinterpret_cast<LONG_PTR>(SetActiveWindow(hwnd)); });
    case kOpSetForeground:
      return RunChange(hwnd, [=] { return static_cast<LONG_PTR>(SetForegroundWindow(hwnd)); });
    default: return Answer(false, 0, ERROR_INVALID_PARAMETER);
  }
}

void ServeForeignPost(DWORD, const std::string& payload) {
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
      if (r.ok)
        QueueInputMessage(hwnd, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam), screen, character);
      return;
    }
    case kOpKillFocus: {
      const HWND next = FromWire(r.Get<std::uint32_t>());
      LRESULT ignored = 0;
      if (r.ok) RunOnWindowThread(hwnd, [=]() -> LRESULT { LoseFocus(hwnd, next); return 0; }, kForeignCallMillis, &ignored);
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

// --- the window operations ---

HWND ForeignGetParent(HWND hwnd) {
  WindowReport view;
  if (!ViewOf(hwnd, &view)) return nullptr;
  if (view.style & WS_CHILD) return view.parent;
  if (view.style & WS_POPUP) return view.owner;
  return nullptr;
}

HWND ForeignSetParent(HWND child, HWND newParent) {
  if (newParent == GetDesktopWindow()) newParent = nullptr;
  if (newParent && newParent != HWND_MESSAGE && !IsWindow(newParent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (!ForeignProcessOf(child)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (WouldBeOwnAncestor(child, newParent)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string payload = Request(kOpSetParent, child);
  Put(payload, Wire(newParent));
  LONG_PTR old = 0;
  if (!Call(child, payload, &old)) return nullptr;
  return reinterpret_cast<HWND>(old);
}

BOOL ForeignIsWindow(HWND hwnd) {
  if (!ForeignProcessOf(hwnd)) return FALSE;
  const DWORD error = GetLastError();  // IsWindow leaves the last error alone
  WindowReport view;
  const bool there = ViewOf(hwnd, &view);
  SetLastError(error);
  return there ? TRUE : FALSE;
}

BOOL ForeignIsWindowVisible(HWND hwnd) {
  if (!ForeignProcessOf(hwnd)) return FALSE;  // IsWindowVisible of no window sets no error
  WindowReport view;
  return ViewOf(hwnd, &view) && view.visible ? TRUE : FALSE;
}

BOOL ForeignShowWindow(HWND hwnd, int command) {
  std::string payload = Request(kOpShowWindow, hwnd);
  Put(payload, static_cast<std::int32_t>(command));
  LONG_PTR result = 0;
  return Call(hwnd, payload, &result) && result ? TRUE : FALSE;
}

BOOL ForeignSetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  // The z-order of a child held here is among its siblings here; its owner only places it.
  bool reordered = false;
  if (!(flags & SWP_NOZORDER)) {
    std::lock_guard<std::mutex> guard(UserLock());
    auto it = S().foreignChildren.find(reinterpret_cast<std::uintptr_t>(hwnd));
    auto parent = it != S().foreignChildren.end() ? FindWindowLocked(it->second.parent) : nullptr;
    if (parent) {
      auto& siblings = parent->children;
      HWND after = insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST ? HWND_TOP : insertAfter;
      Unlink(siblings, hwnd);
      if (after == HWND_TOP) {
        siblings.insert(siblings.begin(), hwnd);
      } else if (after == HWND_BOTTOM) {
        siblings.push_back(hwnd);
      } else {
        auto at = std::find(siblings.begin(), siblings.end(), after);
        siblings.insert(at == siblings.end() ? siblings.begin() : at + 1, hwnd);
      }
      reordered = true;
    }
  }
  std::string payload = Request(kOpSetWindowPos, hwnd);
  Put(payload, WireInsertAfter(insertAfter));
  Put(payload, static_cast<std::int32_t>(x));
  Put(payload, static_cast<std::int32_t>(y));
  Put(payload, static_cast<std::int32_t>(cx));
  Put(payload, static_cast<std::int32_t>(cy));
  Put(payload, static_cast<std::uint32_t>(reordered ? flags | SWP_NOZORDER : flags));
  LONG_PTR result = 0;
  return Call(hwnd, payload, &result) && result ? TRUE : FALSE;
}

BOOL ForeignGetWindowRect(HWND hwnd, LPRECT rect) {
  WindowReport view;
  if (!ViewOf(hwnd, &view)) return FALSE;
  *rect = view.screen;
  return TRUE;
}

BOOL ForeignGetClientRect(HWND hwnd, LPRECT rect) {
  WindowReport view;
  if (!ViewOf(hwnd, &view)) return FALSE;
  *rect = RECT{0, 0, view.client.right - view.client.left, view.client.bottom - view.client.top};
  return TRUE;
}

LONG_PTR ForeignGetWindowLong(HWND hwnd, int index) {
  if (index != GWL_STYLE && index != GWL_EXSTYLE && index != GWLP_HWNDPARENT) {
    // Procedures, instance and extra bytes mean nothing in another process.
    SetLastError(ForeignProcessOf(hwnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  WindowReport view;
  if (!ViewOf(hwnd, &view)) return 0;
  if (index == GWL_STYLE) return static_cast<LONG>(view.style);
  if (index == GWL_EXSTYLE) return static_cast<LONG>(view.exStyle);
  return reinterpret_cast<LONG_PTR>((view.style & WS_CHILD) ? view.parent : view.owner);
}

LONG_PTR ForeignSetWindowLong(HWND hwnd, int index, LONG_PTR value) {
  if (index != GWL_STYLE && index != GWL_EXSTYLE && index != GWLP_ID) {
    SetLastError(ForeignProcessOf(hwnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  std::string payload = Request(kOpSetWindowLong, hwnd);
  Put(payload, static_cast<std::int32_t>(index));
  Put(payload, static_cast<std::int64_t>(value));
  LONG_PTR old = 0;
  return Call(hwnd, payload, &old) ? old : 0;
}

int ForeignGetClassName(HWND hwnd, LPWSTR buffer, int capacity) {
  WindowReport view;
  if (!ViewOf(hwnd, &view)) return 0;
  if (!buffer || capacity <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const int n = std::min<int>(static_cast<int>(view.className.size()), capacity - 1);
  std::copy_n(view.className.data(), n, buffer);
  buffer[n] = 0;
  return n;
}

HWND ForeignGetWindow(HWND hwnd, UINT command) {
  if (command == GW_HWNDFIRST || command == GW_HWNDLAST || command == GW_HWNDNEXT || command == GW_HWNDPREV) {
    // A child held here has its siblings here.
    std::lock_guard<std::mutex> guard(UserLock());
    auto it = S().foreignChildren.find(reinterpret_cast<std::uintptr_t>(hwnd));
    auto parent = it != S().foreignChildren.end() ? FindWindowLocked(it->second.parent) : nullptr;
    if (parent) {
      const auto& siblings = parent->children;
      auto at = std::find(siblings.begin(), siblings.end(), hwnd);
      if (at == siblings.end()) return nullptr;
      if (command == GW_HWNDFIRST) return siblings.front();
      if (command == GW_HWNDLAST) return siblings.back();
      if (command == GW_HWNDNEXT) return ++at == siblings.end() ? nullptr : *at;
      return at == siblings.begin() ? nullptr : *--at;
    }
  }
  std::string payload = Request(kOpGetWindow, hwnd);
  Put(payload, static_cast<std::uint32_t>(command));
  LONG_PTR found = 0;
  return Call(hwnd, payload, &found) ? reinterpret_cast<HWND>(found) : nullptr;
}

BOOL ForeignPostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  std::string payload = Request(kOpPostMessage, hwnd);
  Put(payload, static_cast<std::uint32_t>(message));
  Put(payload, static_cast<std::uint64_t>(wParam));
  Put(payload, static_cast<std::int64_t>(lParam));
  return Post(hwnd, payload) ? TRUE : FALSE;
}

BOOL ForeignRedrawWindow(HWND hwnd, const RECT* update, HRGN region, UINT flags) {
  // A region is this process's object: its bounds travel instead.
  RECT area{};
  bool hasArea = false;
  if (region) {
    if (GetRgnBox(region, &area) == ERROR) return FALSE;
    hasArea = true;
  } else if (update) {
    area = *update;
    hasArea = true;
  }
  std::string payload = Request(kOpRedraw, hwnd);
  Put(payload, static_cast<std::uint32_t>(hasArea ? 1 : 0));
  PutRect(payload, area);
  Put(payload, static_cast<std::uint32_t>(flags));
  LONG_PTR result = 0;
  return Call(hwnd, payload, &result) && result ? TRUE : FALSE;
}

BOOL ForeignUpdateWindow(HWND hwnd) {
  LONG_PTR result = 0;
  return Call(hwnd, Request(kOpUpdate, hwnd), &result) && result ? TRUE : FALSE;
}

HWND ForeignSetFocus(HWND hwnd) {
  HWND holder = nullptr;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    auto it = S().foreignChildren.find(reinterpret_cast<std::uintptr_t>(hwnd));
    if (it != S().foreignChildren.end()) holder = it->second.parent;
  }
  LONG_PTR old = 0;
  if (!holder) {
    // A window of another process that none of ours holds: its owner sets its focus.
    return Call(hwnd, Request(kOpSetFocus, hwnd), &old) ? reinterpret_cast<HWND>(old) : nullptr;
  }
  // A child held here takes this thread's keyboard focus: our window that had it loses it here,
  // the child gains it in its process, and this thread's keys go to it from now on.
  auto q = CurrentQueue();
  HWND root = GetAncestor(holder, GA_ROOT);
  if (root && root != GetActiveWindow()) SetActiveWindow(root);
  HWND lost;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    lost = q->focus;
    if (lost == hwnd) return lost;
    q->focus = hwnd;
  }
  SendKillFocus(lost, hwnd);
  std::string payload = Request(kOpGainFocus, hwnd);
  Put(payload, Wire(lost));
  Call(hwnd, payload, &old);
  return lost;
}

HWND ForeignSetActiveWindow(HWND hwnd) {
  LONG_PTR old = 0;
  return Call(hwnd, Request(kOpSetActive, hwnd), &old) ? reinterpret_cast<HWND>(old) : nullptr;
}

BOOL ForeignSetForegroundWindow(HWND hwnd) {
  LONG_PTR result = 0;
  return Call(hwnd, Request(kOpSetForeground, hwnd), &result) && result ? TRUE : FALSE;
}

BOOL ForeignMapPoint(HWND hwnd, LPPOINT point, bool toClient) {
  WindowReport view;
  if (!point || !ViewOf(hwnd, &view)) return FALSE;
  const LONG sign = toClient ? -1 : 1;
  point->x += sign * view.clientOrigin.x;
  point->y += sign * view.clientOrigin.y;
  return TRUE;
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

HWND ForeignAncestorLocked(HWND hwnd) {
  for (auto w = FindWindowLocked(hwnd); w && w->parent && w->parent != HWND_MESSAGE;) {
    auto parent = FindWindowLocked(w->parent);
    if (!parent) return w->parent;
    w = parent;
  }
  return nullptr;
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
  Post(target, payload);
  return true;
}

bool DeliverPointerToForeign(HWND& hit, UINT message, POINT screen, WPARAM wParam, LPARAM lParam) {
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
  if (!target) return false;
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
  if (!foreign) {
    // A button pressed over a window of ours keeps a drag's moves from another process's child:
    // the press may still wait in its thread's queue, the capture not yet taken, when they come.
    if (ours && hit != target) {
      std::lock_guard<std::mutex> guard(UserLock());
      if (S().foreignChildren.count(reinterpret_cast<std::uintptr_t>(hit))) hit = target;
    }
    return false;
  }
  if (message != WM_MOUSEWHEEL && message != WM_MOUSEHWHEEL) {
    POINT client = screen;
    if (!ForeignMapPoint(target, &client, true)) return true;  // it has just gone: the message with it
    lParam = MAKELPARAM(client.x, client.y);
  }
  std::string payload = Request(kOpInput, target);
  Put(payload, static_cast<std::uint32_t>(message));
  Put(payload, static_cast<std::uint64_t>(wParam));
  Put(payload, static_cast<std::int64_t>(lParam));
  Put(payload, static_cast<std::int32_t>(screen.x));
  Put(payload, static_cast<std::int32_t>(screen.y));
  Put(payload, std::uint32_t{0});  // no character
  Post(target, payload);
  return true;
}

}  // namespace tw::user
