// Creating and destroying windows: handles unique across the user's processes, the window
// record and its place in the tree, the creation and destruction messages in their order, and
// what a gone window leaves in the queues.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/root.h"
#include "user/display/Display.h"
#include "user/remote/ForeignWindows.h"
#include "user/remote/Remote.h"
#include "user/windows/WindowTree.h"

namespace tw::user {
namespace {

// Window handles are unique across the user's processes: they come from a counter file in the
// runtime folder, taken in blocks under flock. Even values, never 0.
struct HandleBlock {
  std::uint32_t next = 0;
  std::uint32_t end = 0;
  std::uint64_t generation = 0;
};
HandleBlock g_block;  // under UserLock()
// A reset starts a fresh counter file with a new root; the process's handles still never repeat,
// since tables keyed by window handle may outlive the window they described.
std::uint32_t g_blocksEnd = 0;  // under UserLock()

}  // namespace

std::uint32_t AllocateHandleLocked() {
  if (g_block.next >= g_block.end || g_block.generation != S().generation) {
    constexpr std::uint32_t kBlock = kHandleBlockSpan / 2;
    std::uint32_t start = 0x20000;
    const std::string path = WindowHandleFile(kWindowHandlesFile);
    int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX) == 0) {
      std::uint32_t stored = 0;
      if (::pread(fd, &stored, sizeof stored, 0) == sizeof stored && stored >= start && stored < 0x7FFF0000u)
        start = stored;
      start = std::max(start, g_blocksEnd);
      std::uint32_t after = start + kBlock * 2;
      if (::pwrite(fd, &after, sizeof after, 0) != sizeof after) {
        // Another process may then reuse the block; the handles still stay unique here.
      }
      // Which process owns the block, so that other processes can reach its windows.
      const std::string blocks = WindowHandleFile(kWindowBlocksFile);
      int bfd = ::open(blocks.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
      if (bfd >= 0) {
        const std::uint32_t rec[2] = {start, GetCurrentProcessId()};
        if (::write(bfd, rec, sizeof rec) != sizeof rec) {
          // Without the record the windows stay reachable inside this process only.
        }
        ::close(bfd);
      }
      ::flock(fd, LOCK_UN);
    }
    if (fd >= 0) ::close(fd);
    start = std::max(start, g_blocksEnd);
    g_block = HandleBlock{start, start + kBlock * 2, S().generation};
    g_blocksEnd = g_block.end;
  }
  std::uint32_t h = g_block.next;
  g_block.next += 2;
  return h;
}

std::vector<HWND>* SiblingsLocked(const Window& w) {
  State& s = S();
  if (w.parent == HWND_MESSAGE) return &s.messageOnly;
  if (!w.parent) return &s.topLevel;
  auto p = FindWindowLocked(w.parent);
  return p ? &p->children : nullptr;
}

void Unlink(std::vector<HWND>& v, HWND h) { v.erase(std::remove(v.begin(), v.end(), h), v.end()); }

POINT ClientOriginLocked(HWND hwnd) {
  POINT o{0, 0};
  for (auto w = FindWindowLocked(hwnd); w; w = (w->parent && w->parent != HWND_MESSAGE) ? FindWindowLocked(w->parent) : nullptr) {
    o.x += w->rect.left + w->client.left;
    o.y += w->rect.top + w->client.top;
    if (!w->parent || w->parent == HWND_MESSAGE) break;
  }
  return o;
}

}  // namespace tw::user

using namespace tw;
using namespace tw::user;

// --- creating and destroying ---

namespace {

// The parent a new window really gets: none for the desktop, for a window of another process
// our top-level window that holds it; false with the error set when it will not do. Under the
// user lock.
bool ResolveNewParentLocked(DWORD style, HWND& parent) {
  if (parent == GetDesktopWindow()) parent = nullptr;
  if (parent && parent != HWND_MESSAGE && !FindWindowLocked(parent)) {
    // A window owned by another process's window belongs to our top-level window that holds
    // that one, else to none.
    if ((style & WS_CHILD) || !RemoteProcessOf(parent)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    parent = LocalHolderOfForeignLocked(parent);
  }
  if ((style & WS_CHILD) && !parent) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return false;
  }
  return true;
}

// The record's handle, owner thread, styles, parent or owner and rectangle. Under the user lock.
void FillNewWindowLocked(Window& w, DWORD exStyle, DWORD style, int x, int y, int width, int height, HWND parent,
                         HMENU menu, HINSTANCE instance) {
  w.hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(AllocateHandleLocked()));
  w.thread = GetCurrentThreadId();
  w.proc = w.cls->info.lpfnWndProc;
  w.style = style & ~WS_VISIBLE;  // shown below, with its messages
  if (!(style & WS_CHILD)) w.style |= WS_CLIPSIBLINGS;
  w.exStyle = exStyle;
  w.instance = instance;
  w.extra.assign(static_cast<std::size_t>(std::max(0, w.cls->info.cbWndExtra)), 0);
  if (style & WS_CHILD) {
    w.parent = parent;
    w.id = reinterpret_cast<LONG_PTR>(menu);
  } else if (parent == HWND_MESSAGE) {
    w.parent = HWND_MESSAGE;
  } else if (parent) {
    // The owner of a top-level window is the top-level window of the one given.
    HWND o = parent;
    for (auto p = FindWindowLocked(o); p && (p->style & WS_CHILD); p = FindWindowLocked(p->parent)) o = p->parent;
    w.owner = o;
  }
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) width = height = 0;
  w.rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
  w.client = RECT{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
  w.normalRect = w.rect;
}

// Children go below their siblings (so creation order is z-order), other windows on top. Under
// the user lock.
void LinkNewWindowLocked(const std::shared_ptr<Window>& w) {
  State& s = S();
  s.windows[reinterpret_cast<std::uintptr_t>(w->hwnd)] = w;
  if (w->parent == HWND_MESSAGE)
    s.messageOnly.push_back(w->hwnd);
  else if (w->parent)
    FindWindowLocked(w->parent)->children.push_back(w->hwnd);
  else
    s.topLevel.insert(s.topLevel.begin(), w->hwnd);
}

// The new window's record in the tree; null with the error set when its class or parent will
// not do. `parent` becomes the parent it really has.
std::shared_ptr<Window> InsertNewWindow(DWORD exStyle, LPCWSTR className, DWORD style, int x, int y, int width,
                                        int height, HWND& parent, HMENU menu, HINSTANCE instance) {
  auto w = std::make_shared<Window>();
  std::lock_guard<std::mutex> guard(UserLock());
  w->cls = FindClassLocked(className, instance);
  if (!w->cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  if (!ResolveNewParentLocked(style, parent)) return nullptr;
  FillNewWindowLocked(*w, exStyle, style, x, y, width, height, parent, menu, instance);
  LinkNewWindowLocked(w);
  return w;
}

// A window whose creation stopped before WM_CREATE leaves the tree without its destruction
// messages.
HWND AbandonNewWindow(Window& w) {
  std::lock_guard<std::mutex> guard(UserLock());
  if (auto* sib = SiblingsLocked(w)) Unlink(*sib, w.hwnd);
  S().windows.erase(reinterpret_cast<std::uintptr_t>(w.hwnd));
  w.destroying = 2;
  return nullptr;
}

// A top-level window starts within its tracking sizes; false when the window went while it was
// asked for them.
bool ApplyTrackingSizes(Window& w, CREATESTRUCTW& cs, DWORD style) {
  if (!TakesTrackingSizes(style, w.parent)) return true;
  const MINMAXINFO limits = QueryTrackingSizes(w.hwnd);
  if (!IsWindow(w.hwnd)) return false;
  cs.cx = std::clamp<int>(cs.cx, limits.ptMinTrackSize.x, limits.ptMaxTrackSize.x);
  cs.cy = std::clamp<int>(cs.cy, limits.ptMinTrackSize.y, limits.ptMaxTrackSize.y);
  std::lock_guard<std::mutex> guard(UserLock());
  w.rect.right = w.rect.left + std::max(0, cs.cx);
  w.rect.bottom = w.rect.top + std::max(0, cs.cy);
  w.client = RECT{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
  w.normalRect = w.rect;
  return true;
}

// The client area WM_NCCALCSIZE gives the window where WM_NCCREATE placed it.
void SetClientAreaOfNewWindow(Window& w) {
  if (!IsWindow(w.hwnd)) return;
  RECT placed{};
  {
    std::lock_guard<std::mutex> guard(UserLock());
    placed = w.rect;
  }
  const RECT client = QueryClientArea(w.hwnd, placed, nullptr);
  std::lock_guard<std::mutex> guard(UserLock());
  w.client = client;
}

// After WM_CREATE: the first size and move, the parent's notice and, when asked, the showing.
void AnnounceNewWindow(const Window& w, DWORD exStyle, DWORD style, HWND parent) {
  const HWND hwnd = w.hwnd;
  RECT r{};
  GetClientRect(hwnd, &r);
  SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
  SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(w.rect.left + w.client.left, w.rect.top + w.client.top));
  if ((style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY) && parent)
    SendMessageW(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, w.id), reinterpret_cast<LPARAM>(hwnd));
  if (style & WS_VISIBLE) ShowWindow(hwnd, (style & WS_CHILD) ? SW_SHOWNA : SW_SHOW);
}

}  // namespace

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  if (!className) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  RegisterSystemClasses();
  CurrentQueue();
  EnsureWindowServer();
  display::Start();
  const std::shared_ptr<Window> w =
      InsertNewWindow(exStyle, className, style, x, y, width, height, parent, menu, instance);
  if (!w) return nullptr;
  HWND hwnd = w->hwnd;
  CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), windowName, className, exStyle};
  CBT_CREATEWNDW cbt{&cs, HWND_TOP};
  if (CallHooks(WH_CBT, HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt), nullptr))
    return AbandonNewWindow(*w);
  if (!ApplyTrackingSizes(*w, cs, style)) return AbandonNewWindow(*w);
  if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    return AbandonNewWindow(*w);
  }
  SetClientAreaOfNewWindow(*w);
  if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    return nullptr;
  }
  if (!IsWindow(hwnd)) return nullptr;
  AnnounceNewWindow(*w, exStyle, style, parent);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

namespace {

void CollectTree(HWND h, std::vector<HWND>& preorder, std::vector<HWND>& postorder) {
  preorder.push_back(h);
  std::vector<HWND> kids;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    if (auto w = FindWindowLocked(h)) kids = w->children;
  }
  for (HWND k : kids) CollectTree(k, preorder, postorder);
  postorder.push_back(h);
}

}  // namespace

BOOL DestroyWindow(HWND hwnd) {
  auto w = LookupWindow(hwnd);
  if (!w) return FALSE;
  if (!ProcAllowed(w)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (w->destroying) return TRUE;
  if (CallHooks(WH_CBT, HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hwnd), 0, nullptr)) return FALSE;
  // The parent hears of a child's end before anything of it is taken down, as of its start.
  HWND notified = nullptr;
  LONG_PTR id = 0;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && w->parent != HWND_MESSAGE &&
        FindWindowLocked(w->parent)) {
      notified = w->parent;
      id = w->id;
    }
  }
  if (notified) SendMessageW(notified, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, id), reinterpret_cast<LPARAM>(hwnd));
  // Owned windows go first.
  std::vector<HWND> owned;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    for (HWND t : S().topLevel)
      if (auto o = FindWindowLocked(t); o && o->owner == hwnd) owned.push_back(t);
  }
  for (HWND o : owned) DestroyWindow(o);
  if (IsWindowVisible(hwnd)) ShowWindow(hwnd, SW_HIDE);
  {
    std::lock_guard<std::mutex> guard(UserLock());
    w->destroying = 1;
  }
  // The window hears WM_DESTROY before its children are gathered: a child that it gives
  // another parent then lives on.
  SendMessageW(hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> tree, leavesFirst;
  CollectTree(hwnd, tree, leavesFirst);
  ReleaseForeignChildren(&tree, &leavesFirst);
  {
    std::lock_guard<std::mutex> guard(UserLock());
    for (HWND h : tree)
      if (auto x = FindWindowLocked(h)) x->destroying = 1;
  }
  // WM_DESTROY from the parent down, WM_NCDESTROY from the leaves up.
  for (HWND h : tree)
    if (h != hwnd && IsWindow(h)) SendMessageW(h, WM_DESTROY, 0, 0);
  for (auto it = leavesFirst.begin(); it != leavesFirst.end(); ++it) {
    if (!IsWindow(*it)) continue;
    SendMessageW(*it, WM_NCDESTROY, 0, 0);
    display::WindowDestroyed(*it);
    std::vector<WindowStateSlot> states;  // the models' states end after the lock is released
    std::lock_guard<std::mutex> guard(UserLock());
    State& s = S();
    auto x = FindWindowLocked(*it);
    if (!x) continue;
    states.swap(x->states);
    if (auto* sib = SiblingsLocked(*x)) Unlink(*sib, *it);
    x->destroying = 2;
    for (auto& [tid, q] : s.queues) {
      auto& p = q->posted;
      HWND gone = *it;
      p.erase(std::remove_if(p.begin(), p.end(), [gone](const MSG& m) { return m.hwnd == gone; }), p.end());
      // A key read from the display while this window had the focus is not the window's: it goes
      // where the keyboard is once its thread takes it (an Alt+F4 typed while a popup closes on
      // the Escape before it reaches the window behind it).
      auto& in = q->input;
      in.erase(std::remove_if(in.begin(), in.end(),
                              [gone](const MSG& m) {
                                if (m.hwnd != gone) return false;
                                const UINT key = display::OrdinaryMessage(m.message);
                                return !(display::IsDisplayInput(m.message) && key >= WM_KEYFIRST && key <= WM_KEYLAST);
                              }),
               in.end());
      auto& t = q->timers;
      t.erase(std::remove_if(t.begin(), t.end(), [gone](const Timer& tm) { return tm.hwnd == gone; }), t.end());
      // Senders waiting on the gone window fail now: its thread may never pump again to tell them.
      auto& sent = q->sent;
      sent.erase(std::remove_if(sent.begin(), sent.end(),
                                [gone](const std::shared_ptr<SentMessage>& m) {
                                  if (m->hwnd != gone) return false;
                                  m->done = m->failed = true;
                                  return true;
                                }),
                 sent.end());
      if (q->focus == gone) q->focus = nullptr;
      if (q->active == gone) q->active = nullptr;
      if (q->capture == gone) q->capture = nullptr;
    }
    if (s.foreground == *it) s.foreground = nullptr;
    s.windows.erase(reinterpret_cast<std::uintptr_t>(*it));
  }
  WakeWaiters();
  NoteForeignParentedChange(hwnd, w->parent);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  if (!hwnd) return FALSE;
  if (reinterpret_cast<std::uintptr_t>(hwnd) == kDesktop) return TRUE;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    if (FindWindowLocked(hwnd) || S().foreignChildren.count(reinterpret_cast<std::uintptr_t>(hwnd))) return TRUE;
  }
  return ForeignIsWindow(hwnd);
}

HWND GetDesktopWindow() { return reinterpret_cast<HWND>(kDesktop); }
