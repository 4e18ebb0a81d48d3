// Window classes, windows and their tree, procedures and subclassing, properties, positions,
// visibility, focus and activation, monitors and system metrics.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/gdi/functions.h"
#include "platform/root.h"
#include "platform/utf16.h"
#include "user/Remote.h"
#include "user/UserState.h"

namespace tw::user {
namespace {

// CreateWindowExW does not put the desktop in the window table, so IsWindow and GetWindowRect
// compare against this value before any lookup. It lies below 0x20000, the lowest value
// AllocateHandleLocked issues, so no window can share it.
constexpr std::uintptr_t kDesktop = 0x10010;

// Window handles are unique across the user's processes: they come from a counter file in the
// runtime folder, taken in blocks under flock. Even values, never 0.
struct HandleBlock {
  // The next handle to give out. It moves on by 2, so a block of 256 values holds 128 handles.
  std::uint32_t next = 0;
  // One past the block's last value. With `next` and `end` both 0 at the start, the first
  // allocation already finds the block used up and takes one.
  std::uint32_t end = 0;
  // The State generation the block was taken in. A difference makes AllocateHandleLocked drop what
  // is left of the block and take a new one.
  std::uint64_t generation = 0;
};
HandleBlock g_block;  // under UserLock()
// A reset starts a fresh counter file with a new root; the process's handles still never repeat,
// since tables keyed by window handle may outlive the window they described.
std::uint32_t g_blocksEnd = 0;  // under UserLock()

// Call with UserLock() held. Most calls just step through the current block; the files are touched
// when it runs out or the generation has changed. If the counter file cannot be opened or locked,
// the block still starts past this process's earlier ones, but no other process learns of it. From
// a new file the first block is 0x20000 up to 0x200FE, and the file then holds 0x20100.
std::uint32_t AllocateHandleLocked() {
  if (g_block.next >= g_block.end || g_block.generation != S().generation) {
    // Counts handles, not values: 256 / 2 = 128, and the later `* 2` turns it back into the span
    // of 256.
    constexpr std::uint32_t kBlock = kHandleBlockSpan / 2;
    std::uint32_t start = 0x20000;
    const std::string path = PlatformFolder("runtime") + "/window-handles";
    // There is no O_TRUNC because another process may already have stored its counter here.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // The exclusive lock makes reading and advancing the counter one step among processes. Without
    // it two of them could read the same start and issue equal handles.
    if (fd >= 0 && ::flock(fd, LOCK_EX) == 0) {
      std::uint32_t stored = 0;
      // A new file is empty, so the read comes up short and the start stays at 0x20000. A stored
      // value outside the accepted range is ignored in the same way.
      if (::pread(fd, &stored, sizeof stored, 0) == sizeof stored && stored >= start && stored < 0x7FFF0000u)
        start = stored;
      // After a reset the new file may say 0x20000 while this process has already used values up
      // to 0x20300; the block then starts at 0x20300.
      start = std::max(start, g_blocksEnd);
      std::uint32_t after = start + kBlock * 2;
      if (::pwrite(fd, &after, sizeof after, 0) != sizeof after) {
        // Another process may then reuse the block; the handles still stay unique here.
      }
      // Which process owns the block, so that other processes can reach its windows.
      const std::string blocks = PlatformFolder("runtime") + "/window-blocks";
      // O_APPEND adds the record after those of other processes. It is written while the counter
      // file is still locked, so records go in one at a time.
      int bfd = ::open(blocks.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
      if (bfd >= 0) {
        // The record is the block's first value and the process id. The length is left out because
        // kHandleBlockSpan fixes it for every block.
        const std::uint32_t rec[2] = {start, GetCurrentProcessId()};
        if (::write(bfd, rec, sizeof rec) != sizeof rec) {
          // Without the record the windows stay reachable inside this process only.
        }
        ::close(bfd);
      }
      ::flock(fd, LOCK_UN);
    }
    if (fd >= 0) ::close(fd);
    // Repeated for the case where the file could not be opened or locked and the same step above
    // was skipped.
    start = std::max(start, g_blocksEnd);
    g_block = HandleBlock{start, start + kBlock * 2, S().generation};
    g_blocksEnd = g_block.end;
  }
  std::uint32_t h = g_block.next;
  g_block.next += 2;
  return h;
}

// Call with UserLock() held. A name is either text, compared without case, or an atom carried in
// the pointer's low bits. The IS_INTRESOURCE test has to come first, since an atom must not be
// read as text.
std::shared_ptr<WindowClass> FindClassLocked(LPCWSTR name, HINSTANCE instance) {
  (void)instance;  // one module space: a class name is unique in the process
  for (auto& c : S().classes) {
    if (IS_INTRESOURCE(name) ? c->atom == static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name))
                             : WideCompareNoCase(c->name, name) == 0)
      return c;
  }
  return nullptr;
}

// Picks the list that holds the window, going by its current parent. The result is null when the
// parent is no longer in the table, and the pointer may be used only while UserLock() stays held.
std::vector<HWND>* SiblingsLocked(const Window& w) {
  State& s = S();
  if (w.parent == HWND_MESSAGE) return &s.messageOnly;
  if (!w.parent) return &s.topLevel;
  auto p = FindWindowLocked(w.parent);
  return p ? &p->children : nullptr;
}

// Does nothing when the handle is not in the list, so callers need not check first.
void Unlink(std::vector<HWND>& v, HWND h) { v.erase(std::remove(v.begin(), v.end(), h), v.end()); }

// Adds up the rect origins from the window to its top-level window; with no frames, a window's
// origin is also its client origin. A child at (10,20) in a top-level window at (100,50) gives
// (110,70). An unknown handle gives (0,0), so callers that must tell the difference look it up
// first.
POINT ClientOriginLocked(HWND hwnd) {
  POINT o{0, 0};
  for (auto w = FindWindowLocked(hwnd); w; w = (w->parent && w->parent != HWND_MESSAGE) ? FindWindowLocked(w->parent) : nullptr) {
    o.x += w->rect.left;
    o.y += w->rect.top;
    if (!w->parent || w->parent == HWND_MESSAGE) break;
  }
  return o;
}

// True on the thread that created the window. DestroyWindow and the calls that add or remove a
// subclass refuse other threads with it.
bool ProcAllowed(const std::shared_ptr<Window>& w) { return w->thread == GetCurrentThreadId(); }

}  // namespace
}  // namespace tw::user

using namespace tw;
using namespace tw::user;

// --- classes ---

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  // The size must match exactly, and the extra byte counts must not be negative because they are
  // cast to an unsigned size later.
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName || wc->cbClsExtra < 0 || wc->cbWndExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Done before the duplicate check, so that a name already taken by a system class is found.
  RegisterSystemClasses();
  std::lock_guard<std::mutex> guard(UserLock());
  State& s = S();
  // A class has to bring a name of its own: an atom in its place is refused with the same error as
  // a duplicate.
  if (IS_INTRESOURCE(wc->lpszClassName) || FindClassLocked(wc->lpszClassName, wc->hInstance)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto c = std::make_shared<WindowClass>();
  // The name is copied, so the class does not depend on the caller's buffer after this call.
  c->name = wc->lpszClassName;
  c->info = *wc;
  if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) c->menuName = wc->lpszMenuName;
  // The caller's pointer may not outlive the call, so it is dropped. GetClassInfoExW fills this
  // field in again for each query.
  c->info.lpszClassName = nullptr;
  c->extra.assign(static_cast<std::size_t>(wc->cbClsExtra), 0);
  c->atom = static_cast<ATOM>(0xC000 + s.classes.size());
  s.classes.push_back(c);
  return c->atom;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance) {
  std::lock_guard<std::mutex> guard(UserLock());
  State& s = S();
  // A null name, an unknown class and a system class all end in the same error.
  auto c = className ? FindClassLocked(className, instance) : nullptr;
  if (!c || c->system) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // A class stays registered while a window in the table still uses it. Windows leave the table at
  // the end of DestroyWindow, so a class can go once its last window is destroyed.
  for (auto& [k, w] : s.windows) {
    if (w->cls == c) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return FALSE;
    }
  }
  s.classes.erase(std::find(s.classes.begin(), s.classes.end(), c));
  return TRUE;
}

BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR className, WNDCLASSEXW* wc) {
  if (!className || !wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RegisterSystemClasses();
  std::lock_guard<std::mutex> guard(UserLock());
  auto c = FindClassLocked(className, instance);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *wc = c->info;
  wc->cbSize = sizeof(WNDCLASSEXW);
  // The stored pointer is null, so the caller gets back the name it asked with. A query by atom
  // therefore returns the atom here, not text.
  wc->lpszClassName = className;
  // The atom doubles as the TRUE result.
  return c->atom;
}

int GetClassNameW(HWND hwnd, LPWSTR buffer, int capacity) {
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  if (!buffer || capacity <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const std::u16string& name = w->cls->name;
  // One place is kept for the terminator: "Button" with a capacity of 4 gives "But" and returns 3.
  int n = std::min<int>(static_cast<int>(name.size()), capacity - 1);
  std::memcpy(buffer, name.data(), n * sizeof(WCHAR));
  buffer[n] = 0;
  return n;
}

ULONG_PTR GetClassLongPtrW(HWND hwnd, int index) {
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  // Taken only after LookupWindow has returned, because that function takes the same lock and a
  // std::mutex cannot be locked twice by one thread. The functions below keep this order too.
  std::lock_guard<std::mutex> guard(UserLock());
  auto& c = *w->cls;
  if (index >= 0) {
    // The index is a byte offset and the whole value must fit: with 16 extra bytes and 8-byte
    // values, offsets 0 to 8 are accepted.
    if (static_cast<std::size_t>(index) + sizeof(LONG_PTR) > c.extra.size()) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    LONG_PTR v;
    // Copied bytewise because the offset need not be aligned.
    std::memcpy(&v, c.extra.data() + index, sizeof v);
    return static_cast<ULONG_PTR>(v);
  }
  switch (index) {
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.info.hbrBackground);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.info.hCursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.info.hIcon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c.info.hIconSm);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c.info.hInstance);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.info.lpfnWndProc);
    case GCL_STYLE: return c.info.style;
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c.info.cbWndExtra);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(c.info.cbClsExtra);
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
  }
}

ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  // Read before the lock is taken, since the getter locks for itself. For a bad index it also sets
  // the error that the size check below relies on.
  ULONG_PTR old = GetClassLongPtrW(hwnd, index);
  std::lock_guard<std::mutex> guard(UserLock());
  auto& c = *w->cls;
  if (index >= 0) {
    if (static_cast<std::size_t>(index) + sizeof(LONG_PTR) > c.extra.size()) return 0;
    std::memcpy(c.extra.data() + index, &value, sizeof value);
    return old;
  }
  switch (index) {
    case GCLP_HBRBACKGROUND: c.info.hbrBackground = reinterpret_cast<HBRUSH>(value); break;
    case GCLP_HCURSOR: c.info.hCursor = reinterpret_cast<HCURSOR>(value); break;
    case GCLP_HICON: c.info.hIcon = reinterpret_cast<HICON>(value); break;
    case GCLP_HICONSM: c.info.hIconSm = reinterpret_cast<HICON>(value); break;
    // Affects windows created from now on. Existing ones keep the procedure that CreateWindowExW
    // copied into them.
    case GCLP_WNDPROC: c.info.lpfnWndProc = reinterpret_cast<WNDPROC>(value); break;
    case GCL_STYLE: c.info.style = static_cast<UINT>(value); break;
    // The module handle and the two extra sizes can be read but not set, so they end up here as
    // well.
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
  }
  return old;
}

// --- creating and destroying ---

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  // Creation has two stages. Under UserLock() the arguments are checked and the window is filled
  // in and linked; then, without the lock, the hook and the creation messages run. Any of that
  // code may call back into these functions or destroy the window, which is why IsWindow is asked
  // again and again below.
  if (!className) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  RegisterSystemClasses();
  // Called for its side effect: it creates the thread's queue if there is none yet.
  CurrentQueue();
  EnsureWindowServer();
  auto w = std::make_shared<Window>();
  {
    std::lock_guard<std::mutex> guard(UserLock());
    State& s = S();
    w->cls = FindClassLocked(className, instance);
    if (!w->cls) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    // Naming the desktop as parent asks for a plain top-level window.
    if (parent == GetDesktopWindow()) parent = nullptr;
    if (parent && parent != HWND_MESSAGE && !FindWindowLocked(parent)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    // HWND_MESSAGE counts as a parent here, so a child style together with it passes.
    if ((style & WS_CHILD) && !parent) {
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
    // Taken after the checks, so a refused call uses up no handle.
    w->hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(AllocateHandleLocked()));
    w->thread = GetCurrentThreadId();
    // The window gets its own copy, which subclassing can replace without touching the class.
    w->proc = w->cls->info.lpfnWndProc;
    w->style = style & ~WS_VISIBLE;  // shown below, with its messages
    if (!(style & WS_CHILD)) w->style |= WS_CLIPSIBLINGS;
    w->exStyle = exStyle;
    w->instance = instance;
    w->extra.assign(static_cast<std::size_t>(std::max(0, w->cls->info.cbWndExtra)), 0);
    if (style & WS_CHILD) {
      w->parent = parent;
      // For a child window the menu argument carries its control id.
      w->id = reinterpret_cast<LONG_PTR>(menu);
    } else if (parent == HWND_MESSAGE) {
      w->parent = HWND_MESSAGE;
    } else if (parent) {
      // The owner of a top-level window is the top-level window of the one given.
      HWND o = parent;
      // Climbs until it meets a window without WS_CHILD: given a button inside a dialog, the owner
      // becomes the dialog.
      for (auto p = FindWindowLocked(o); p && (p->style & WS_CHILD); p = FindWindowLocked(p->parent)) o = p->parent;
      w->owner = o;
    }
    // A default x also discards the y passed with it, and a default width discards the height.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;
    // Negative sizes count as 0, so x = 10 with width = -5 gives left and right both 10.
    w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    w->normalRect = w->rect;
    // The window must be in the table before the hook and the first message, since both are given
    // its handle and may look it up.
    s.windows[reinterpret_cast<std::uintptr_t>(w->hwnd)] = w;
    // Children go below their siblings (so creation order is z-order), other windows on top.
    if (w->parent == HWND_MESSAGE)
      s.messageOnly.push_back(w->hwnd);
    else if (w->parent)
      FindWindowLocked(w->parent)->children.push_back(w->hwnd);
    else
      s.topLevel.insert(s.topLevel.begin(), w->hwnd);
  }
  HWND hwnd = w->hwnd;
  // The structure's order is height, width, y, x. It carries the caller's own numbers, so the
  // procedure sees CW_USEDEFAULT and WS_VISIBLE although the Window holds neither.
  CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), windowName, className, exStyle};
  CBT_CREATEWNDW cbt{&cs, HWND_TOP};
  // Takes a refused window out again without sending it anything. It may follow DestroyWindow,
  // which has already done the same work; unlinking and erasing then find nothing.
  auto abandon = [&] {
    {
      std::lock_guard<std::mutex> guard(UserLock());
      if (auto* sib = SiblingsLocked(*w)) Unlink(*sib, hwnd);
      S().windows.erase(reinterpret_cast<std::uintptr_t>(hwnd));
      w->destroying = 2;
    }
    return nullptr;
  };
  // A nonzero answer from the hook refuses the window before it has received any message.
  if (CallHooks(WH_CBT, HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt), nullptr))
    return abandon();
  // A result of 0 refuses the window. The procedure may have destroyed it already, so it is
  // destroyed only if it still exists.
  if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    return abandon();
  }
  // Only -1 means failure here, unlike WM_NCCREATE, where 0 does. DestroyWindow does the removal.
  if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    return nullptr;
  }
  // The procedure may accept WM_CREATE and still have destroyed the window inside it.
  if (!IsWindow(hwnd)) return nullptr;
  // Measured now and not taken from the arguments, because the WM_CREATE handler may have resized
  // the window.
  RECT r{};
  GetClientRect(hwnd, &r);
  SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
  SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(w->rect.left, w->rect.top));
  if ((style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY) && parent)
    SendMessageW(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, w->id), reinterpret_cast<LPARAM>(hwnd));
  // WS_VISIBLE was held back above, so ShowWindow finds a hidden window and sends the messages
  // that go with showing it. Children are shown without activation.
  if (style & WS_VISIBLE) ShowWindow(hwnd, (style & WS_CHILD) ? SW_SHOWNA : SW_SHOW);
  // The size, move, notify and show messages could each have ended the window.
  return IsWindow(hwnd) ? hwnd : nullptr;
}

namespace {

// Lists a tree in both orders in one pass. For a parent with children 1 and 2, where 1 has a child
// 3, preorder is parent, 1, 3, 2 and postorder is 3, 1, 2, parent.
void CollectTree(HWND h, std::vector<HWND>& preorder, std::vector<HWND>& postorder) {
  preorder.push_back(h);
  // The children are copied so that the lock is free again before the recursion, which takes it at
  // each level.
  std::vector<HWND> kids;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    if (auto w = FindWindowLocked(h)) kids = w->children;
  }
  for (HWND k : kids) CollectTree(k, preorder, postorder);
  postorder.push_back(h);
}

}  // namespace

// Ends a window together with the windows it owns and its descendants. The order is: hook, owned
// windows, hiding, WM_DESTROY, WM_NCDESTROY, removal. Messages go out without UserLock(), so their
// handlers may call any function here.
BOOL DestroyWindow(HWND hwnd) {
  auto w = LookupWindow(hwnd);
  if (!w) return FALSE;
  if (!ProcAllowed(w)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // A handler that destroys its window again during WM_DESTROY gets TRUE and does not start a
  // second round.
  if (w->destroying) return TRUE;
  // The hook may refuse while nothing has been changed yet.
  if (CallHooks(WH_CBT, HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hwnd), 0, nullptr)) return FALSE;
  // Owned windows go first.
  std::vector<HWND> owned;
  {
    // Collected first and destroyed afterwards, because each DestroyWindow takes the lock and
    // alters the list walked here.
    std::lock_guard<std::mutex> guard(UserLock());
    for (HWND t : S().topLevel)
      if (auto o = FindWindowLocked(t); o && o->owner == hwnd) owned.push_back(t);
  }
  for (HWND o : owned) DestroyWindow(o);
  // Hidden while it is still fully alive, so it gets the usual show and position messages before
  // WM_DESTROY.
  if (IsWindowVisible(hwnd)) ShowWindow(hwnd, SW_HIDE);
  std::vector<HWND> tree, leavesFirst;
  CollectTree(hwnd, tree, leavesFirst);
  {
    // The whole tree is marked before the first WM_DESTROY, so a parent's handler that destroys a
    // child returns early and the child still gets its messages in the order below.
    std::lock_guard<std::mutex> guard(UserLock());
    for (HWND h : tree)
      if (auto x = FindWindowLocked(h)) x->destroying = 1;
  }
  // WM_DESTROY from the parent down, WM_NCDESTROY from the leaves up.
  for (HWND h : tree)
    if (IsWindow(h)) SendMessageW(h, WM_DESTROY, 0, 0);
  for (auto it = leavesFirst.begin(); it != leavesFirst.end(); ++it) {
    // A handler for an earlier window may have removed this one already.
    if (!IsWindow(*it)) continue;
    SendMessageW(*it, WM_NCDESTROY, 0, 0);
    std::vector<WindowStateSlot> states;  // the models' states end after the lock is released
    std::lock_guard<std::mutex> guard(UserLock());
    State& s = S();
    auto x = FindWindowLocked(*it);
    if (!x) continue;
    states.swap(x->states);
    // The parent is still in the table, since leaves come first, so its list of children can be
    // found and corrected.
    if (auto* sib = SiblingsLocked(*x)) Unlink(*sib, *it);
    // Code that still holds the Window through a shared pointer can see from this that it is gone.
    x->destroying = 2;
    // Every thread's queue is searched, because messages, timers, focus or capture that name this
    // handle may belong to threads other than the caller's.
    for (auto& [tid, q] : s.queues) {
      auto& p = q->posted;
      HWND gone = *it;
      p.erase(std::remove_if(p.begin(), p.end(), [gone](const MSG& m) { return m.hwnd == gone; }), p.end());
      auto& in = q->input;
      in.erase(std::remove_if(in.begin(), in.end(), [gone](const MSG& m) { return m.hwnd == gone; }), in.end());
      auto& t = q->timers;
      t.erase(std::remove_if(t.begin(), t.end(), [gone](const Timer& tm) { return tm.hwnd == gone; }), t.end());
      // Senders waiting on the gone window fail now: its thread may never pump again to tell them.
      auto& sent = q->sent;
      sent.erase(std::remove_if(sent.begin(), sent.end(),
                                [gone](const std::shared_ptr<SentMessage>& m) {
                                  if (m->hwnd != gone) return false;
                                  // The sender shares this object with the queue, so it sees the
                                  // flags even after the entry is erased here.
                                  m->done = m->failed = true;
                                  return true;
                                }),
                 sent.end());
      // Cleared without messages, as the window that would receive them no longer takes any.
      if (q->focus == gone) q->focus = nullptr;
      if (q->active == gone) q->active = nullptr;
      if (q->capture == gone) q->capture = nullptr;
    }
    if (s.foreground == *it) s.foreground = nullptr;
    // From here on IsWindow is FALSE for the handle. The object itself lives until the last shared
    // pointer to it is dropped.
    s.windows.erase(reinterpret_cast<std::uintptr_t>(*it));
  }
  // Comes after the failed flags are set and with UserLock() released, so that a woken sender can
  // look at its message and finish.
  WakeWaiters();
  return TRUE;
}

// Takes UserLock(), so it must not be called with the lock held. Callers use it after sending a
// message to learn whether the window survived it.
BOOL IsWindow(HWND hwnd) {
  if (!hwnd) return FALSE;
  if (reinterpret_cast<std::uintptr_t>(hwnd) == kDesktop) return TRUE;
  std::lock_guard<std::mutex> guard(UserLock());
  return FindWindowLocked(hwnd) ? TRUE : FALSE;
}

HWND GetDesktopWindow() { return reinterpret_cast<HWND>(kDesktop); }

// --- procedures ---

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A missing procedure counts as one that returns 0.
  if (!proc) return 0;
  return CallProcGuarded(proc, hwnd, msg, wParam, lParam);
}

namespace {

// Copies at most capacity - 1 characters and adds a terminator; `written` leaves the terminator
// out. "Hello" with a capacity of 4 gives "Hel" and 3. With no buffer or no room nothing is stored
// and the count is 0.
void CopyText(const std::u16string& text, LPWSTR buffer, WPARAM capacity, LRESULT* written) {
  if (!buffer || capacity == 0) {
    *written = 0;
    return;
  }
  std::size_t n = std::min<std::size_t>(text.size(), capacity - 1);
  std::memcpy(buffer, text.data(), n * sizeof(WCHAR));
  buffer[n] = 0;
  *written = static_cast<LRESULT>(n);
}

}  // namespace

// Gives each message its default outcome. The window's text is kept here, through the text
// messages and WM_NCCREATE, so a procedure that handles these itself decides what GetWindowTextW
// and SetWindowTextW do.
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
      // A resource id in the name field is no text pointer, so such a window starts with empty
      // text.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
        std::lock_guard<std::mutex> guard(UserLock());
        w->text = cs->lpszName;
      }
      // CreateWindowExW goes on only with a nonzero answer here.
      return TRUE;
    }
    case WM_SETTEXT: {
      std::lock_guard<std::mutex> guard(UserLock());
      // Null text is stored as empty text.
      w->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
      return TRUE;
    }
    case WM_GETTEXT: {
      LRESULT n = 0;
      std::lock_guard<std::mutex> guard(UserLock());
      CopyText(w->text, reinterpret_cast<LPWSTR>(lParam), wParam, &n);
      return n;
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard<std::mutex> guard(UserLock());
      return static_cast<LRESULT>(w->text.size());
    }
    // A procedure that wants to ask before closing handles WM_CLOSE and does not pass it on.
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_PAINT: {
      // Painting validates; BeginPaint also sends a pending frame and background.
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_NCACTIVATE: return TRUE;
    case WM_MOUSEACTIVATE: return MA_ACTIVATE;
    case WM_NCHITTEST: return 1;  // HTCLIENT
    // WM_SIZE and WM_MOVE come from here, so a procedure that keeps WM_WINDOWPOSCHANGED to itself
    // gets neither from SetWindowPos. The flags tell which of them applies; SetWindowPos has set
    // the "no" flags where nothing changed.
    case WM_WINDOWPOSCHANGED: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      if (wp && !(wp->flags & SWP_NOSIZE)) {
        RECT r{};
        GetClientRect(hwnd, &r);
        SendMessageW(hwnd, WM_SIZE, IsIconic(hwnd) ? SIZE_MINIMIZED : IsZoomed(hwnd) ? SIZE_MAXIMIZED : SIZE_RESTORED,
                     MAKELPARAM(r.right, r.bottom));
      }
      if (wp && !(wp->flags & SWP_NOMOVE)) SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(wp->x, wp->y));
      return 0;
    }
    case WM_SYSCOMMAND:
      // The low four bits are not part of the command: 0xF063 & 0xFFF0 gives 0xF060 and also
      // closes.
      if ((wParam & 0xFFF0) == 0xF060) SendMessageW(hwnd, WM_CLOSE, 0, 0);  // SC_CLOSE
      return 0;
    default: return 0;
  }
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  std::lock_guard<std::mutex> guard(UserLock());
  // The class name of dialogs. Their three dialog offsets are kept in fields of their own; other
  // offsets go to the extra bytes like those of any window.
  const bool dialog = w->cls->name == u"#32770";
  if (index >= 0) {
    if (dialog) {
      if (index == DWLP_MSGRESULT) return w->dlgMsgResult;
      if (index == DWLP_DLGPROC) return reinterpret_cast<LONG_PTR>(w->dlgProc);
      if (index == DWLP_USER) return w->dlgUser;
    }
    if (static_cast<std::size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    LONG_PTR v;
    std::memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
  }
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    // One index, two meanings: a child answers with its parent, any other window with its owner.
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
    // The cast to signed LONG makes a style with the top bit, WS_POPUP, come back negative.
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    case GWLP_ID: return w->id;
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
  }
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  LONG_PTR old = 0;
  std::lock_guard<std::mutex> guard(UserLock());
  // The result is the old value, which may rightly be 0. With the error cleared first, a caller
  // can tell that 0 from a failure.
  SetLastError(ERROR_SUCCESS);
  const bool dialog = w->cls->name == u"#32770";
  if (index >= 0) {
    if (dialog) {
      if (index == DWLP_MSGRESULT) return std::exchange(w->dlgMsgResult, value);
      if (index == DWLP_DLGPROC) return reinterpret_cast<LONG_PTR>(std::exchange(w->dlgProc, reinterpret_cast<DLGPROC>(value)));
      if (index == DWLP_USER) return std::exchange(w->dlgUser, value);
    }
    if (static_cast<std::size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    std::memcpy(&old, w->extra.data() + index, sizeof old);
    std::memcpy(w->extra.data() + index, &value, sizeof value);
    return old;
  }
  switch (index) {
    case GWLP_WNDPROC:
      // A window must keep a procedure, so null is refused and the old one stays.
      if (!value) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      return reinterpret_cast<LONG_PTR>(std::exchange(w->proc, reinterpret_cast<WNDPROC>(value)));
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(std::exchange(w->instance, reinterpret_cast<HINSTANCE>(value)));
    // Stores the bits and nothing more: no message is sent, and the minimized and maximized flags
    // stay as they are.
    case GWL_STYLE: return static_cast<LONG>(std::exchange(w->style, static_cast<DWORD>(value)));
    case GWL_EXSTYLE: return static_cast<LONG>(std::exchange(w->exStyle, static_cast<DWORD>(value)));
    case GWLP_USERDATA: return std::exchange(w->userData, value);
    case GWLP_ID: return std::exchange(w->id, value);
    case GWLP_HWNDPARENT:
      if (!(w->style & WS_CHILD)) return reinterpret_cast<LONG_PTR>(std::exchange(w->owner, reinterpret_cast<HWND>(value)));
      return 0;
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
  }
}

// The LONG forms cut the value down, so pointers need the Ptr forms.
LONG GetWindowLongW(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrW(hwnd, index)); }
LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

// --- properties ---

BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto w = LookupWindow(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::mutex> guard(UserLock());
  // An atom becomes "#" and its decimal number, such as "#49152"; text is upper-cased, so "Foo"
  // and "FOO" are one property. GetPropW and RemovePropW must build the key in exactly the same
  // way to find it.
  std::u16string key = IS_INTRESOURCE(name) ? u"#" + Utf8ToUtf16(std::to_string(reinterpret_cast<std::uintptr_t>(name)))
                                            : UpperName(name);
  // Setting a name again replaces the old handle, which is not closed.
  w->props[key] = data;
  return TRUE;
}

HANDLE GetPropW(HWND hwnd, LPCWSTR name) {
  if (!name) return nullptr;
  auto w = LookupWindow(hwnd);
  if (!w) return nullptr;
  std::lock_guard<std::mutex> guard(UserLock());
  std::u16string key = IS_INTRESOURCE(name) ? u"#" + Utf8ToUtf16(std::to_string(reinterpret_cast<std::uintptr_t>(name)))
                                            : UpperName(name);
  auto it = w->props.find(key);
  // A property that holds null looks the same as a missing one.
  return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemovePropW(HWND hwnd, LPCWSTR name) {
  if (!name) return nullptr;
  auto w = LookupWindow(hwnd);
  if (!w) return nullptr;
  std::lock_guard<std::mutex> guard(UserLock());
  std::u16string key = IS_INTRESOURCE(name) ? u"#" + Utf8ToUtf16(std::to_string(reinterpret_cast<std::uintptr_t>(name)))
                                            : UpperName(name);
  auto it = w->props.find(key);
  if (it == w->props.end()) return nullptr;
  // The handle goes back to the caller as it is; nothing here closes it.
  HANDLE v = it->second;
  w->props.erase(it);
  return v;
}

// --- subclass chains ---

namespace {

// One running dispatch of a message through a window's subclass chain. `next` is the index in
// Window::subclasses of the entry to call next.
struct SubclassFrame {
  HWND hwnd;
  std::size_t next;
};
// A stack with the innermost dispatch last. A handler may send further messages, even to the same
// window, and each dispatch then keeps its own place in the chain. It is per thread and so needs
// no lock.
thread_local std::vector<SubclassFrame> t_subclassFrames;

// Runs the entry the frame points at, or the window's former procedure once the entries are used
// up. The frame points one further during the call, so a DefSubclassProc inside it reaches the
// following entry. With two entries, index 0 runs first, its DefSubclassProc runs index 1, and
// that one's runs procBeforeSubclass.
LRESULT CallNextSubclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  SubclassFrame* frame = nullptr;
  // Searched from the innermost dispatch outwards, because frames of other windows may lie in
  // between.
  for (auto it = t_subclassFrames.rbegin(); it != t_subclassFrames.rend(); ++it) {
    if (it->hwnd == hwnd) {
      frame = &*it;
      break;
    }
  }
  auto w = LookupWindow(hwnd);
  // Without a dispatch in progress for this window there is no place in a chain to go on from.
  if (!frame || !w) return 0;
  Subclass next{};
  WNDPROC original = nullptr;
  bool found = false;
  const std::size_t index = frame->next;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    if (index < w->subclasses.size()) {
      // Copied so that the call below can run without the lock, and so that a procedure may remove
      // its own entry while it runs.
      next = w->subclasses[index];
      found = true;
    } else {
      original = w->procBeforeSubclass;
    }
  }
  // Kept as an index because a nested dispatch can grow the vector and move its elements, which
  // would leave `frame` pointing at freed memory.
  const std::size_t frameIndex = frame - t_subclassFrames.data();
  t_subclassFrames[frameIndex].next = index + 1;
  LRESULT r = 0;
  if (found) {
    // Subclass procedures are called directly, so exceptions are stopped here; the other branch is
    // guarded inside CallWindowProcW.
    try {
      r = next.proc(hwnd, msg, wParam, lParam, next.id, next.ref);
    } catch (...) {
      r = 0;
    }
  } else {
    r = CallWindowProcW(original, hwnd, msg, wParam, lParam);
  }
  // Put back so that a procedure calling DefSubclassProc twice runs the same remainder of the
  // chain both times.
  t_subclassFrames[frameIndex].next = index;
  return r;
}

// Stands in the window as its procedure while it has subclasses. Each message opens a frame at the
// newest entry, runs the chain and closes the frame again.
LRESULT SubclassMasterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  t_subclassFrames.push_back(SubclassFrame{hwnd, 0});
  LRESULT r = CallNextSubclass(hwnd, msg, wParam, lParam);
  t_subclassFrames.pop_back();
  if (msg == WM_NCDESTROY) {
    // The chain ends with its window.
    if (auto w = LookupWindow(hwnd)) {
      std::lock_guard<std::mutex> guard(UserLock());
      w->subclasses.clear();
    }
  }
  return r;
}

}  // namespace

BOOL SetWindowSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR ref) {
  if (!proc) return FALSE;
  auto w = LookupWindow(hwnd);
  if (!w || !ProcAllowed(w)) return FALSE;
  std::lock_guard<std::mutex> guard(UserLock());
  // Procedure and id together name an entry. Setting the same pair again changes its reference
  // value and leaves its place in the chain alone.
  for (auto& s : w->subclasses) {
    if (s.proc == proc && s.id == id) {
      s.ref = ref;
      return TRUE;
    }
  }
  // The former procedure is saved only when the master is first put in. Saving the master as its
  // own predecessor would make the end of the chain call itself without end.
  if (w->proc != &SubclassMasterProc) {
    w->procBeforeSubclass = w->proc;
    w->proc = &SubclassMasterProc;
  }
  // The newest entry goes first and so sees each message before the older ones.
  w->subclasses.insert(w->subclasses.begin(), Subclass{proc, id, ref});
  return TRUE;
}

BOOL GetWindowSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR* ref) {
  auto w = LookupWindow(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::mutex> guard(UserLock());
  for (auto& s : w->subclasses) {
    if (s.proc == proc && s.id == id) {
      // `ref` is optional, and it is left untouched when the pair is not found.
      if (ref) *ref = s.ref;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL RemoveWindowSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id) {
  auto w = LookupWindow(hwnd);
  if (!w || !ProcAllowed(w)) return FALSE;
  std::lock_guard<std::mutex> guard(UserLock());
  auto& v = w->subclasses;
  auto it = std::find_if(v.begin(), v.end(), [&](const Subclass& s) { return s.proc == proc && s.id == id; });
  if (it == v.end()) return FALSE;
  // The index is needed after the iterator has become invalid. If a running frame has next = 2 and
  // entry 0 is removed, next becomes 1 and still names the same entry.
  const std::size_t removed = static_cast<std::size_t>(it - v.begin());
  v.erase(it);
  // A chain running on this thread keeps its place.
  for (auto& f : t_subclassFrames)
    if (f.hwnd == hwnd && f.next > removed) --f.next;
  // The former procedure returns only when no chain runs on this thread and the master is still in
  // place. A procedure set over the master by SetWindowLongPtrW is thus not overwritten. If the
  // master stays with an empty list, it passes messages straight to the former procedure.
  if (v.empty() && w->proc == &SubclassMasterProc && t_subclassFrames.empty()) {
    w->proc = w->procBeforeSubclass;
  }
  return TRUE;
}

// Meant for use inside a subclass procedure: the place in the chain comes from the dispatch
// running on this thread, not from the arguments.
LRESULT DefSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return CallNextSubclass(hwnd, msg, wParam, lParam);
}

// --- the tree ---

HWND GetParent(HWND hwnd) {
  auto w = LookupWindow(hwnd);
  if (!w) return nullptr;
  // The parent counts for children and the owner for popups. A window with neither style gives
  // null even if it has an owner.
  if (w->style & WS_CHILD) return w->parent;
  if (w->style & WS_POPUP) return w->owner;
  return nullptr;
}

HWND SetParent(HWND child, HWND newParent) {
  auto w = LookupWindow(child);
  if (!w) return nullptr;
  if (newParent && newParent != HWND_MESSAGE && !IsWindow(newParent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // Follows the IsWindow check, which accepts the desktop; from here on a null parent means
  // top-level.
  if (newParent == GetDesktopWindow()) newParent = nullptr;
  std::lock_guard<std::mutex> guard(UserLock());
  // Walks up from the new parent. Meeting the child on the way means it would become its own
  // ancestor, and loops that climb the tree would never end.
  for (HWND p = newParent; p && p != HWND_MESSAGE;) {
    if (p == child) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    auto pw = FindWindowLocked(p);
    p = pw ? pw->parent : nullptr;
  }
  HWND old = w->parent ? w->parent : GetDesktopWindow();
  // Must come before the parent changes, because SiblingsLocked finds the old list through
  // w->parent.
  if (auto* sib = SiblingsLocked(*w)) Unlink(*sib, child);
  // Only the place in the tree changes. The rect keeps its numbers, now read in the new parent's
  // coordinates, and WS_CHILD stays as it was.
  w->parent = newParent;
  if (newParent == HWND_MESSAGE)
    S().messageOnly.push_back(child);
  else if (newParent)
    FindWindowLocked(newParent)->children.insert(FindWindowLocked(newParent)->children.begin(), child);
  else
    S().topLevel.insert(S().topLevel.begin(), child);
  return old;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  auto w = LookupWindow(hwnd);
  if (!w) return nullptr;
  std::lock_guard<std::mutex> guard(UserLock());
  switch (flags) {
    // A top-level window answers with the desktop, a message-only window with null.
    case GA_PARENT: return w->parent == HWND_MESSAGE ? nullptr : w->parent ? w->parent : GetDesktopWindow();
    case GA_ROOT:
    case GA_ROOTOWNER: {
      auto cur = w;
      // Follows the parent links whatever the style says, and stops at the last window that is
      // still in the table.
      while (cur->parent && cur->parent != HWND_MESSAGE) {
        auto p = FindWindowLocked(cur->parent);
        if (!p) break;
        cur = p;
      }
      if (flags == GA_ROOTOWNER) {
        // From the top-level window the way goes on through the owners, so a message box owned by
        // a dialog owned by a main window ends at the main window.
        while (cur->owner) {
          auto o = FindWindowLocked(cur->owner);
          if (!o) break;
          cur = o;
        }
      }
      return cur->hwnd;
    }
    default: return nullptr;
  }
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  auto w = LookupWindow(hwnd);
  if (!w) return nullptr;
  std::lock_guard<std::mutex> guard(UserLock());
  switch (cmd) {
    case GW_OWNER: return w->owner;
    case GW_CHILD: return w->children.empty() ? nullptr : w->children.front();
    case GW_ENABLEDPOPUP: {
      // The list runs from the top down, so the first match is the topmost visible and enabled
      // popup the window owns.
      for (HWND t : S().topLevel) {
        auto p = FindWindowLocked(t);
        if (p && p->owner == hwnd && (p->style & WS_POPUP) && (p->style & WS_VISIBLE) && !(p->style & WS_DISABLED))
          return t;
      }
      return nullptr;
    }
    case GW_HWNDFIRST:
    case GW_HWNDLAST:
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
      // Next means further down in the z-order, as lists start with the top window. Message-only
      // windows are in creation order instead.
      auto* sib = SiblingsLocked(*w);
      if (!sib || sib->empty()) return nullptr;
      if (cmd == GW_HWNDFIRST) return sib->front();
      if (cmd == GW_HWNDLAST) return sib->back();
      auto it = std::find(sib->begin(), sib->end(), hwnd);
      if (it == sib->end()) return nullptr;
      if (cmd == GW_HWNDNEXT) return ++it == sib->end() ? nullptr : *it;
      return it == sib->begin() ? nullptr : *--it;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

BOOL IsChild(HWND parent, HWND hwnd) {
  std::lock_guard<std::mutex> guard(UserLock());
  // Covers indirect children too, and ends at the first window without WS_CHILD. An owned popup is
  // therefore no child of its owner, nor is a window its own child.
  for (auto w = FindWindowLocked(hwnd); w && (w->style & WS_CHILD); w = FindWindowLocked(w->parent))
    if (w->parent == parent) return TRUE;
  return FALSE;
}

namespace {

// Walks a copy of the handles with no lock held, so the callback may create or destroy windows.
// Those gone by their turn are skipped. FALSE means the callback stopped the walk; an empty list
// gives TRUE.
BOOL Enumerate(std::vector<HWND> list, WNDENUMPROC proc, LPARAM lParam) {
  for (HWND h : list) {
    if (!IsWindow(h)) continue;
    if (!proc(h, lParam)) return FALSE;
  }
  return TRUE;
}

// Call with UserLock() held. Each child is followed by its own descendants before the next
// sibling; the starting window is not added.
void Descendants(HWND h, std::vector<HWND>& out) {
  auto w = FindWindowLocked(h);
  if (!w) return;
  for (HWND c : w->children) {
    out.push_back(c);
    Descendants(c, out);
  }
}

// A null class or name matches anything. Class names compare without case, window text exactly.
// The stored text is used and no WM_GETTEXT is sent, so this can run under UserLock().
bool Matches(const Window& w, LPCWSTR cls, LPCWSTR name) {
  if (cls) {
    if (IS_INTRESOURCE(cls) ? w.cls->atom != reinterpret_cast<std::uintptr_t>(cls) : WideCompareNoCase(w.cls->name, cls) != 0)
      return false;
  }
  if (name && w.text != name) return false;
  return true;
}

}  // namespace

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> list;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    list = S().topLevel;
  }
  return Enumerate(list, proc, lParam);
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> list;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    // Without a parent, the top-level windows are listed too, each followed by its descendants.
    if (!parent || parent == GetDesktopWindow()) {
      for (HWND t : S().topLevel) {
        list.push_back(t);
        Descendants(t, list);
      }
    } else {
      Descendants(parent, list);
    }
  }
  return Enumerate(list, proc, lParam);
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> list;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    for (HWND t : S().topLevel)
      if (auto w = FindWindowLocked(t); w && w->thread == threadId) list.push_back(t);
  }
  return Enumerate(list, proc, lParam);
}

namespace {

// Looks at one level of the tree, not at deeper descendants.
HWND FindLocalWindow(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName) {
  std::lock_guard<std::mutex> guard(UserLock());
  std::vector<HWND> list;
  if (parent == HWND_MESSAGE) {
    list = S().messageOnly;
  } else if (!parent || parent == GetDesktopWindow()) {
    list = S().topLevel;
  } else {
    auto p = FindWindowLocked(parent);
    if (!p) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    list = p->children;
  }
  auto it = list.begin();
  if (childAfter) {
    // The search goes on behind `childAfter`, so passing each result back in visits the matches
    // one by one. A handle that is not at this level ends the search.
    it = std::find(list.begin(), list.end(), childAfter);
    if (it == list.end()) return nullptr;
    ++it;
  }
  for (; it != list.end(); ++it)
    if (auto w = FindWindowLocked(*it); w && Matches(*w, className, windowName)) return *it;
  return nullptr;
}

}  // namespace

// Windows of this process come first; other processes are asked only when none of them matches.
HWND FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName) {
  if (HWND local = FindLocalWindow(parent, childAfter, className, windowName)) return local;
  if (GetLastError() == ERROR_INVALID_WINDOW_HANDLE && parent && parent != HWND_MESSAGE) return nullptr;
  // Other processes are asked only for a search from the start among top-level or message-only
  // windows. A parent or `childAfter` from this process says nothing about their lists.
  if (!childAfter && (!parent || parent == HWND_MESSAGE || parent == GetDesktopWindow())) {
    if (HWND remote = RemoteFindWindow(parent == HWND_MESSAGE, className, windowName)) return remote;
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) { return FindWindowExW(nullptr, nullptr, className, windowName); }

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  auto w = LookupWindow(hwnd);
  if (!w) {
    DWORD pid = 0;
    // A handle missing from the own table may belong to another process. A thread id of 0 means
    // that it is not known there either, and `processId` is then left as it was.
    if (DWORD tid = RemoteThreadOf(hwnd, &pid)) {
      if (processId) *processId = pid;
      return tid;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (processId) *processId = GetCurrentProcessId();
  return w->thread;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int capacity) {
  if (!buffer || capacity <= 0) return 0;
  // Emptied first, so the caller has a terminated string even if the window is missing or its
  // procedure ignores WM_GETTEXT.
  buffer[0] = 0;
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  // Asks the window's procedure and does not read the stored text, so a procedure can supply text
  // of its own.
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(capacity), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd) { return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!LookupWindow(hwnd)) return FALSE;
  // Reports the procedure's own answer; DefWindowProcW answers TRUE.
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

// --- positions and state ---

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  auto w = LookupWindow(hwnd);
  if (!w) return FALSE;
  WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
  {
    std::lock_guard<std::mutex> guard(UserLock());
    // What the caller leaves unchanged is filled in with the present values, so handlers see real
    // numbers and the new rect below can be built from `wp` alone.
    if (flags & SWP_NOMOVE) {
      wp.x = w->rect.left;
      wp.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
      wp.cx = w->rect.right - w->rect.left;
      wp.cy = w->rect.bottom - w->rect.top;
    }
  }
  // The handler gets a pointer to `wp` and may edit it. The code that changes the window below
  // therefore reads wp.flags and the fields of `wp`.
  if (!(flags & SWP_NOSENDCHANGING)) SendMessageW(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  // The handler may have destroyed the window.
  if (!IsWindow(hwnd)) return FALSE;
  bool show = false;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    const RECT old = w->rect;
    if (!(wp.flags & SWP_NOMOVE) || !(wp.flags & SWP_NOSIZE))
      w->rect = RECT{wp.x, wp.y, wp.x + std::max(0, wp.cx), wp.y + std::max(0, wp.cy)};
    // Flags are added for what did not really change. A 100x50 window moved from (10,10) to
    // (30,10) gets SWP_NOSIZE, so DefWindowProcW sends WM_MOVE but no WM_SIZE.
    if (old.left == w->rect.left && old.top == w->rect.top) wp.flags |= SWP_NOMOVE;
    if (old.right - old.left == w->rect.right - w->rect.left && old.bottom - old.top == w->rect.bottom - w->rect.top)
      wp.flags |= SWP_NOSIZE;
    // The normal rect follows only in the normal state, so GetWindowPlacement can still report it
    // while the window is minimized or maximized.
    if (!w->minimized && !w->maximized) w->normalRect = w->rect;
    if (!(wp.flags & SWP_NOZORDER)) {
      if (auto* sib = SiblingsLocked(*w)) {
        HWND after = wp.hwndInsertAfter;
        // The topmost state is kept as a style bit; the window is then placed as for HWND_TOP.
        if (after == HWND_TOPMOST) {
          w->exStyle |= WS_EX_TOPMOST;
          after = HWND_TOP;
        } else if (after == HWND_NOTOPMOST) {
          w->exStyle &= ~WS_EX_TOPMOST;
          after = HWND_TOP;
        }
        // Taken out first, so the window cannot appear twice and the position looked up next is
        // right for the shortened list.
        Unlink(*sib, hwnd);
        if (after == HWND_TOP) {
          sib->insert(sib->begin(), hwnd);
        } else if (after == HWND_BOTTOM) {
          sib->push_back(hwnd);
        } else {
          // Goes directly below `after`, or on top if `after` is not a sibling.
          auto it = std::find(sib->begin(), sib->end(), after);
          sib->insert(it == sib->end() ? sib->begin() : it + 1, hwnd);
        }
      }
    }
    if (wp.flags & SWP_SHOWWINDOW) {
      show = !(w->style & WS_VISIBLE);
      w->style |= WS_VISIBLE;
      w->needsPaint = true;
    }
    if (wp.flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
  }
  (void)show;
  // Sent once the new state is stored and the lock is free, so a handler that asks for the rect
  // gets the new one.
  SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  if ((flags & SWP_SHOWWINDOW) && !(flags & SWP_NOACTIVATE)) {
    DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
    if (!(style & WS_CHILD)) SetActiveWindow(hwnd);
  }
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  // The null `insertAfter` has no effect because SWP_NOZORDER is set.
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (reinterpret_cast<std::uintptr_t>(hwnd) == kDesktop) {
    *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
  }
  auto w = LookupWindow(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::mutex> guard(UserLock());
  RECT r = w->rect;
  // Children store their rect relative to the parent. (10,20,60,40) in a parent at (100,50)
  // becomes (110,70,160,90).
  if (w->parent && w->parent != HWND_MESSAGE) {
    POINT o = ClientOriginLocked(w->parent);
    r.left += o.x;
    r.right += o.x;
    r.top += o.y;
    r.bottom += o.y;
  }
  *rect = r;
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RECT r{};
  // Going through GetWindowRect covers the desktop too and leaves its error in place on failure.
  if (!GetWindowRect(hwnd, &r)) return FALSE;
  // Headless windows have no frame: the client area is the whole window.
  *rect = RECT{0, 0, r.right - r.left, r.bottom - r.top};
  return TRUE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* p) {
  if (!p) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto w = LookupWindow(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::mutex> guard(UserLock());
  p->length = sizeof(WINDOWPLACEMENT);
  p->flags = 0;
  // The order matters: a hidden window reports SW_HIDE even when it is also minimized.
  p->showCmd = !(w->style & WS_VISIBLE) ? SW_HIDE
               : w->minimized          ? SW_SHOWMINIMIZED
               : w->maximized          ? SW_SHOWMAXIMIZED
                                       : SW_SHOWNORMAL;
  p->ptMinPosition = POINT{-1, -1};
  p->ptMaxPosition = POINT{-1, -1};
  p->rcNormalPosition = w->normalRect;
  return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* p) {
  if (!p) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto w = LookupWindow(hwnd);
  if (!w) return FALSE;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    // Stored directly because SetWindowPos leaves the normal rect alone while the window is
    // minimized or maximized.
    w->normalRect = p->rcNormalPosition;
  }
  const RECT& r = p->rcNormalPosition;
  SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(hwnd, static_cast<int>(p->showCmd));
  return TRUE;
}

BOOL ShowWindow(HWND hwnd, int cmd) {
  auto w = LookupWindow(hwnd);
  if (!w) return FALSE;
  bool wasVisible;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    wasVisible = (w->style & WS_VISIBLE) != 0;
  }
  if (cmd == SW_HIDE) {
    // The result of ShowWindow is whether the window was visible before, not whether the call
    // worked. Hiding a hidden window sends nothing.
    if (!wasVisible) return FALSE;
    SendMessageW(hwnd, WM_SHOWWINDOW, FALSE, 0);
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    // A hidden window does not stay active.
    if (GetActiveWindow() == hwnd) SetActiveWindow(nullptr);
    return TRUE;
  }
  // These commands show the window without making it active; the flag also decides below whether
  // it comes to the top.
  const bool activate = cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWMINNOACTIVE && cmd != SW_MINIMIZE;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    w->minimized = cmd == SW_SHOWMINIMIZED || cmd == SW_MINIMIZE || cmd == SW_SHOWMINNOACTIVE;
    w->maximized = cmd == SW_SHOWMAXIMIZED;
    if (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) w->maximized = w->minimized = false;
    // The style bits repeat the two flags, so GetWindowLongPtrW and IsIconic or IsZoomed agree
    // after this call.
    w->style = (w->style & ~(WS_MINIMIZE | WS_MAXIMIZE)) | (w->minimized ? WS_MINIMIZE : 0) | (w->maximized ? WS_MAXIMIZE : 0);
  }
  if (!wasVisible) SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
  UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW | (activate ? 0 : SWP_NOACTIVATE);
  // Children, and windows shown without activation, keep their place among their siblings.
  if ((w->style & WS_CHILD) || !activate) flags |= SWP_NOZORDER;
  SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, flags);
  return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  std::lock_guard<std::mutex> guard(UserLock());
  // Each window from this one up to its top-level window must have WS_VISIBLE. A child with the
  // bit set inside a hidden parent gives FALSE.
  for (auto w = FindWindowLocked(hwnd); w; w = (w->style & WS_CHILD) ? FindWindowLocked(w->parent) : nullptr) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!(w->style & WS_CHILD)) return TRUE;
  }
  return FALSE;
}

BOOL IsIconic(HWND hwnd) {
  auto w = LookupWindow(hwnd);
  std::lock_guard<std::mutex> guard(UserLock());
  return w && w->minimized ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
  auto w = LookupWindow(hwnd);
  std::lock_guard<std::mutex> guard(UserLock());
  return w && w->maximized ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  auto w = LookupWindow(hwnd);
  if (!w) return FALSE;
  bool wasDisabled;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable)
      w->style &= ~WS_DISABLED;
    else
      w->style |= WS_DISABLED;
  }
  // Equal means the window is already in the wanted state: disabled and asked to disable, or
  // enabled and asked to enable. No message is sent then.
  if (wasDisabled == !enable) return wasDisabled ? TRUE : FALSE;
  // Focus is taken away before WM_ENABLE when it lies on the window or inside it, since a disabled
  // window should not keep the keyboard.
  if (!enable && GetFocus() && (GetFocus() == hwnd || IsChild(hwnd, GetFocus()))) SetFocus(nullptr);
  SendMessageW(hwnd, WM_ENABLE, enable, 0);
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  auto w = LookupWindow(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::mutex> guard(UserLock());
  return (w->style & WS_DISABLED) ? FALSE : TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
  if (!point) return FALSE;
  // Checked separately because ClientOriginLocked answers (0,0) for an unknown handle, which would
  // pass for a valid origin.
  if (!LookupWindow(hwnd)) return FALSE;
  std::lock_guard<std::mutex> guard(UserLock());
  POINT o = ClientOriginLocked(hwnd);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
  if (!point) return FALSE;
  if (!LookupWindow(hwnd)) return FALSE;
  std::lock_guard<std::mutex> guard(UserLock());
  POINT o = ClientOriginLocked(hwnd);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  if (!points && count) return 0;
  POINT a{0, 0}, b{0, 0};
  {
    std::lock_guard<std::mutex> guard(UserLock());
    // Null and the desktop both stand for the screen, whose origin is (0,0).
    if (from && from != GetDesktopWindow()) {
      if (!FindWindowLocked(from)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
      }
      a = ClientOriginLocked(from);
    }
    if (to && to != GetDesktopWindow()) {
      if (!FindWindowLocked(to)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
      }
      b = ClientOriginLocked(to);
    }
  }
  // From an origin of (100,50) to one of (30,20) the shift is (70,30), so the point (5,5) becomes
  // (75,35).
  const LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // A shift of (0,0) returns 0 just as a failure does; the cleared error tells them apart.
  SetLastError(ERROR_SUCCESS);
  // The horizontal shift is in the low word and the vertical one in the high word, each cut to 16
  // bits.
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

HWND WindowFromPoint(POINT pt) {
  std::lock_guard<std::mutex> guard(UserLock());
  // A window with a region holds only the points of its region (in window coordinates).
  auto inRegion = [](const Window& w, LONG x, LONG y) { return !w.region.handle || PtInRegion(w.region.handle, x, y); };
  // Goes from the top down, so the first visible window containing the point hides those below it.
  for (HWND t : S().topLevel) {
    auto w = FindWindowLocked(t);
    if (!w || !(w->style & WS_VISIBLE) || !PtInRect(&w->rect, pt) || !inRegion(*w, pt.x - w->rect.left, pt.y - w->rect.top))
      continue;
    // Descend into the deepest visible child under the point.
    POINT local{pt.x - w->rect.left, pt.y - w->rect.top};
    // Each pass goes one level down and restates the point in that child's coordinates. It ends
    // when no visible child contains the point.
    for (bool descended = true; descended;) {
      descended = false;
      for (HWND c : w->children) {
        auto cw = FindWindowLocked(c);
        if (cw && (cw->style & WS_VISIBLE) && PtInRect(&cw->rect, local) &&
            inRegion(*cw, local.x - cw->rect.left, local.y - cw->rect.top)) {
          local = POINT{local.x - cw->rect.left, local.y - cw->rect.top};
          // `w` changes while the loop runs over its children, so the `break` below must follow
          // before the loop takes another step.
          w = cw;
          descended = true;
          break;
        }
      }
    }
    return w->hwnd;
  }
  // Null where there is no window; the desktop's handle is not returned.
  return nullptr;
}

BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL erase) {
  // The rectangle parameter has no name because the window is always marked as a whole.
  if (!hwnd) return TRUE;  // the whole desktop: nothing of ours to paint
  auto w = LookupWindow(hwnd);
  if (!w) return FALSE;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    w->needsPaint = true;
    // The background waits for the next BeginPaint, which sends WM_ERASEBKGND.
    if (erase) w->needsErase = true;
  }
  // A thread waiting for messages has to look again to notice the paint now due.
  WakeWaiters();
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  auto w = LookupWindow(hwnd);
  if (!w) return FALSE;
  bool paint;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    // A hidden window is not painted, and its request stays pending.
    paint = w->needsPaint && (w->style & WS_VISIBLE);
  }
  if (paint) {
    SendMessageW(hwnd, WM_PAINT, 0, 0);
    std::lock_guard<std::mutex> guard(UserLock());
    // Cleared here as well, for procedures that handle WM_PAINT without calling BeginPaint.
    w->needsPaint = false;
  }
  return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  auto w = LookupWindow(hwnd);
  if (!w || !paint) return nullptr;
  *paint = PAINTSTRUCT{};
  GetClientRect(hwnd, &paint->rcPaint);
  // Runs without the lock because it sends messages to the window.
  paint->fErase = SendPendingFrameAndErase(hwnd) ? TRUE : FALSE;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    w->needsPaint = false;
  }
  // EndPaint gives this device context back, so the two calls belong together.
  paint->hdc = GetDC(hwnd);
  return paint->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  if (paint && paint->hdc) ReleaseDC(hwnd, paint->hdc);
  return TRUE;
}

// --- focus and activation ---

namespace {

// Call with UserLock() held. A thread attached to another reads that thread's queue, one step far
// and only while it still exists; otherwise it reads its own.
std::shared_ptr<Queue> InputQueueLocked() {
  auto q = QueueOfLocked(GetCurrentThreadId());
  if (q && q->attachedTo) {
    if (auto other = QueueOfLocked(q->attachedTo)) return other;
  }
  return q;
}

}  // namespace

HWND GetFocus() {
  // Makes sure the thread has a queue before it is looked up under the lock. The next two
  // functions do the same.
  CurrentQueue();
  std::lock_guard<std::mutex> guard(UserLock());
  auto q = InputQueueLocked();
  return q ? q->focus : nullptr;
}

HWND GetActiveWindow() {
  CurrentQueue();
  std::lock_guard<std::mutex> guard(UserLock());
  auto q = InputQueueLocked();
  return q ? q->active : nullptr;
}

HWND GetCapture() {
  CurrentQueue();
  std::lock_guard<std::mutex> guard(UserLock());
  auto q = InputQueueLocked();
  return q ? q->capture : nullptr;
}

HWND SetFocus(HWND hwnd) {
  auto q = CurrentQueue();
  if (hwnd) {
    auto w = LookupWindow(hwnd);
    if (!w) return nullptr;
    // Focus is kept per thread, so a window of another thread is refused.
    if (w->thread != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
  }
  HWND old;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    old = q->focus;
  }
  if (old == hwnd) return old;
  // The hook can refuse, and the focus then stays where it is.
  if (CallHooks(WH_CBT, HCBT_SETFOCUS, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(old), nullptr))
    return nullptr;
  if (hwnd) {
    HWND root = GetAncestor(hwnd, GA_ROOT);
    // SetActiveWindow may call SetFocus(root) in turn. It stores the active window first, so the
    // inner call finds the root active already and the two do not call each other without end.
    if (root && root != GetActiveWindow() && !(GetWindowLongPtrW(root, GWL_STYLE) & WS_CHILD)) SetActiveWindow(root);
  }
  {
    std::lock_guard<std::mutex> guard(UserLock());
    q->focus = hwnd;
  }
  // Both messages follow the stored change, so a handler that calls GetFocus sees the new state.
  // The new window is checked again afterwards because the old one's handler may have destroyed
  // it.
  if (old && IsWindow(old)) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd && IsWindow(hwnd)) SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND SetActiveWindow(HWND hwnd) {
  auto q = CurrentQueue();
  if (hwnd && !LookupWindow(hwnd)) return nullptr;
  HWND old;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    old = q->active;
  }
  if (old == hwnd) return old;
  // Only an activation goes through the hook; clearing the active window does not.
  if (hwnd) {
    CBTACTIVATESTRUCT cbt{FALSE, old};
    if (CallHooks(WH_CBT, HCBT_ACTIVATE, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt), nullptr))
      return nullptr;
  }
  {
    std::lock_guard<std::mutex> guard(UserLock());
    q->active = hwnd;
    // Clearing the active window leaves the foreground window as it was.
    if (hwnd) S().foreground = hwnd;
  }
  if (old && IsWindow(old)) {
    SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
    SendMessageW(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
  }
  if (hwnd && IsWindow(hwnd)) {
    SendMessageW(hwnd, WM_NCACTIVATE, TRUE, 0);
    SendMessageW(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
    HWND focus = GetFocus();
    // Focus already inside the window stays there; otherwise the window itself gets it.
    if (!focus || (focus != hwnd && !IsChild(hwnd, focus))) SetFocus(hwnd);
  }
  return old;
}

BOOL SetForegroundWindow(HWND hwnd) {
  auto w = LookupWindow(hwnd);
  if (!w) return FALSE;
  if (w->thread == GetCurrentThreadId()) {
    SetActiveWindow(hwnd);
  } else {
    std::lock_guard<std::mutex> guard(UserLock());
    // SetActiveWindow works on the calling thread's queue, so for a window of another thread the
    // change is only recorded there and no activation messages are sent.
    if (auto q = QueueOfLocked(w->thread)) q->active = hwnd;
  }
  std::lock_guard<std::mutex> guard(UserLock());
  // Set here too because SetActiveWindow returns early when the window is already active.
  S().foreground = hwnd;
  return TRUE;
}

HWND GetForegroundWindow() {
  std::lock_guard<std::mutex> guard(UserLock());
  return S().foreground;
}

HWND SetCapture(HWND hwnd) {
  auto q = CurrentQueue();
  if (hwnd && !LookupWindow(hwnd)) return nullptr;
  HWND old;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    old = q->capture;
    q->capture = hwnd;
  }
  // Sent after the change and only when the capture really moves; capturing the same window again
  // is silent.
  if (old && old != hwnd && IsWindow(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

BOOL ReleaseCapture() {
  auto q = CurrentQueue();
  HWND old;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    old = q->capture;
    q->capture = nullptr;
  }
  if (old && IsWindow(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  // Releasing with nothing captured also succeeds.
  return TRUE;
}

BOOL AttachThreadInput(DWORD attach, DWORD attachTo, BOOL doAttach) {
  if (attach == attachTo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Lets a thread attach itself before it has used any messages. The other thread must already
  // have a queue, or the call fails.
  if (attach == GetCurrentThreadId()) CurrentQueue();
  std::lock_guard<std::mutex> guard(UserLock());
  auto q = QueueOfLocked(attach);
  if (!q || !QueueOfLocked(attachTo)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The attached thread reads the focus, activation and capture of the one it joined.
  q->attachedTo = doAttach ? attachTo : 0;
  return TRUE;
}

// --- monitors and metrics ---

namespace {
// There is one screen with its corner at (0,0). The monitor functions and GetSystemMetrics all
// take its size from these two constants.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
HMONITOR const kMonitor = reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(0x10001));
}  // namespace

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  RECT r{};
  // A missing window still gets the monitor unless the caller asked for null; with a single
  // monitor, nearest and primary are the same.
  if (!GetWindowRect(hwnd, &r)) return flags == MONITOR_DEFAULTTONULL ? nullptr : kMonitor;
  // Right and bottom are exclusive, so a window ending at 0 or starting at 1920 does not touch the
  // screen.
  if (flags == MONITOR_DEFAULTTONULL && (r.right <= 0 || r.bottom <= 0 || r.left >= kScreenWidth || r.top >= kScreenHeight))
    return nullptr;
  return kMonitor;
}

HMONITOR MonitorFromPoint(POINT p, DWORD flags) {
  // Coordinates run to 1919 and 1079; x = 1920 is already outside.
  const bool inside = p.x >= 0 && p.y >= 0 && p.x < kScreenWidth && p.y < kScreenHeight;
  return inside || flags != MONITOR_DEFAULTTONULL ? kMonitor : nullptr;
}

BOOL GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info) {
  // A larger size is accepted, as in the extended form of the structure, but only the basic fields
  // are filled.
  if (monitor != kMonitor || !info || info->cbSize < sizeof(MONITORINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->rcMonitor = RECT{0, 0, kScreenWidth, kScreenHeight};
  info->rcWork = WorkArea();
  info->dwFlags = MONITORINFOF_PRIMARY;
  return TRUE;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN: return kScreenWidth;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: return kScreenHeight;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN: return 0;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CMONITORS: return 1;
    // An index not listed gives 0 and sets no error, so it cannot be told from a true 0.
    default: return 0;
  }
}

namespace {

LOGFONTW UiFont() {
  LOGFONTW font{};
  font.lfHeight = -12;  // 9 points at 96 DPI
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = SHIFTJIS_CHARSET;
  const std::u16string face = u"Yu Gothic UI";
  // The name is copied without a terminator. The structure starts out zeroed and the 12 characters
  // do not fill the field, so the terminator is already there.
  std::copy(face.begin(), face.end(), font.lfFaceName);
  return font;
}

// Callers written before iPaddedBorderWidth pass the record without it.
bool FillNonClientMetrics(NONCLIENTMETRICSW* metrics) {
  const UINT full = sizeof(NONCLIENTMETRICSW);
  // The older form lacks the last int and is smaller by just that; any other size is refused.
  const UINT older = full - sizeof(int);
  if (!metrics || (metrics->cbSize != full && metrics->cbSize != older)) return false;
  const UINT size = metrics->cbSize;
  NONCLIENTMETRICSW m{};
  m.cbSize = size;
  m.iBorderWidth = 1;
  m.iScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
  m.iScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
  // Taken from the caption height less 1: 23 - 1 = 22.
  m.iCaptionWidth = m.iCaptionHeight = GetSystemMetrics(SM_CYCAPTION) - 1;
  m.iSmCaptionWidth = m.iSmCaptionHeight = GetSystemMetrics(SM_CYCAPTION) - 1;
  m.iMenuWidth = m.iMenuHeight = 19;
  m.lfCaptionFont = m.lfSmCaptionFont = m.lfMenuFont = m.lfStatusFont = m.lfMessageFont = UiFont();
  // Copies only as many bytes as the caller declared. A caller with the older form has no room for
  // the last field, and writing it would overrun the record.
  std::memcpy(metrics, &m, size);
  return true;
}

}  // namespace

BOOL SystemParametersInfoW(UINT action, UINT, PVOID param, UINT) {
  // Two queries are answered and anything else fails with ERROR_INVALID_PARAMETER. The unnamed
  // parameters are not used.
  if (action == SPI_GETWORKAREA) {
    if (!param) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    *static_cast<RECT*>(param) = WorkArea();
    return TRUE;
  }
  if (action == SPI_GETNONCLIENTMETRICS) {
    if (FillNonClientMetrics(static_cast<NONCLIENTMETRICSW*>(param))) return TRUE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
