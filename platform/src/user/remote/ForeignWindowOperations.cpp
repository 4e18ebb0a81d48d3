// The window functions on a window of another process (ForeignWindows.h): each goes to the
// window's owner, except what the mirror of a child held here answers.
#include <algorithm>
#include <mutex>
#include <string>

#include "platform/gdi/functions.h"
#include "user/remote/ForeignWire.h"
#include "user/windows/WindowTree.h"

namespace tw::user {

using namespace wire;
using namespace foreign;

// The style decides which handle counts. WS_CHILD is tested first, so a window with both WS_CHILD
// and WS_POPUP yields its parent, and one with neither yields null even if it has an owner.
HWND ForeignGetParent(HWND hwnd) {
  WindowReport view;
  if (!ViewOf(hwnd, &view)) return nullptr;
  if (view.style & WS_CHILD) return view.parent;
  if (view.style & WS_POPUP) return view.owner;
  return nullptr;
}

HWND ForeignSetParent(HWND child, HWND newParent) {
  // The desktop as a parent means no parent, so it becomes null here. Null then skips the validity
  // check below and ends the ancestor walk at once.
  if (newParent == GetDesktopWindow()) newParent = nullptr;
  if (newParent && newParent != HWND_MESSAGE && !IsWindow(newParent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (!ForeignProcessOf(child)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // Checked before anything is sent, because the chain of parents may cross several processes. If
  // B is already a child of A, putting A into B walks from B to A, meets the child itself and is
  // refused.
  if (WouldBeOwnAncestor(child, newParent)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string payload = Request(kOpSetParent, child);
  Put(payload, Wire(newParent));
  LONG_PTR old = 0;
  // Null is also the answer when the window had no parent before. The last error, which Call sets
  // from the owner's answer, tells the two apart.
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

// FALSE covers both a window that was hidden before and a request that could not be carried out.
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
      // The topmost pair has no meaning in a plain list of siblings, so both count as the top
      // here. The owner still gets the original value below.
      HWND after = insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST ? HWND_TOP : insertAfter;
      // Taken out before the search, so the handle is never listed twice and the position found is
      // valid for the insert. With siblings A, B, C, moving A after C leaves B, C and then gives
      // B, C, A. An insertAfter that is not among the siblings puts the window on top.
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
  // The lock is released by now and has to be: the owner reports the child's new state to this
  // process before it answers, and taking in that report needs the same lock.
  std::string payload = Request(kOpSetWindowPos, hwnd);
  Put(payload, WireInsertAfter(insertAfter));
  Put(payload, static_cast<std::int32_t>(x));
  Put(payload, static_cast<std::int32_t>(y));
  Put(payload, static_cast<std::int32_t>(cx));
  Put(payload, static_cast<std::int32_t>(cy));
  // Once the order is settled here, the owner is told to leave its own z-order alone and only
  // move, size or show the window.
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

// The size alone is kept, moved to the origin: a client area from (8, 30) to (408, 330) gives (0,
// 0, 400, 300).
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
  // The cast to LONG keeps the sign as a 32-bit read would: a style with the top bit set, such as
  // WS_POPUP, comes back negative in a 64-bit LONG_PTR.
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
  // One place is kept for the terminator. "Button" with a capacity of 4 is cut to "But" and
  // returns 3; a capacity of 1 gives an empty string and 0.
  const int n = std::min<int>(static_cast<int>(view.className.size()), capacity - 1);
  std::copy_n(view.className.data(), n, buffer);
  buffer[n] = 0;
  return n;
}

HWND ForeignGetWindow(HWND hwnd, UINT command) {
  if (command == GW_HWNDFIRST || command == GW_HWNDLAST || command == GW_HWNDNEXT || command == GW_HWNDPREV) {
    // A child held here has its siblings here.
    std::lock_guard<std::mutex> guard(UserLock());
    // The siblings are used only if the window is mirrored and its parent is found here. Otherwise
    // control falls out of this block, which frees the lock before the owner is asked.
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

// A child held here takes the input route to its thread, other windows the ordinary one. No answer
// is awaited, so TRUE does not mean that the message was handled.
BOOL ForeignPostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  std::string payload = Request(kOpPostMessage, hwnd);
  Put(payload, static_cast<std::uint32_t>(message));
  Put(payload, static_cast<std::uint64_t>(wParam));
  Put(payload, static_cast<std::int64_t>(lParam));
  return PostInput(hwnd, payload) ? TRUE : FALSE;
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
  // The flag tells an empty rectangle from none: with 0 the owner passes a null rectangle to
  // RedrawWindow and ignores the four values that follow.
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
    // Only the handle is copied out under the lock. MoveFocusIntoForeignChild takes the same
    // non-recursive mutex, so calling it from inside this block would deadlock.
    if (it != S().foreignChildren.end()) holder = it->second.parent;
  }
  if (!holder) {
    // A window of another process that none of ours holds: its owner sets its focus.
    LONG_PTR old = 0;
    return Call(hwnd, Request(kOpSetFocus, hwnd), &old) ? reinterpret_cast<HWND>(old) : nullptr;
  }
  return MoveFocusIntoForeignChild(hwnd, holder, true);
}

// A child held here takes this thread's keyboard focus: our window that had it loses it here,
// and this thread's keys go to the child from now on.
HWND foreign::MoveFocusIntoForeignChild(HWND child, HWND holder, bool tellChild) {
  // Works on the calling thread's queue, so it must run on the thread whose focus moves, that of
  // the holder.
  auto q = CurrentQueue();
  HWND root = GetAncestor(holder, GA_ROOT);
  if (root && root != GetActiveWindow()) SetActiveWindow(root);
  HWND lost;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    // Read only after the activation above, which may itself have moved the focus. If the child
    // has it already, nothing is sent, and TakeFocusForChild recognises this by the returned
    // handle and does not count the news.
    lost = q->focus;
    if (lost == child) return lost;
    q->focus = child;
  }
  SendKillFocus(lost, child);
  // False when the child's own process reported that it took the focus; asking it again would be
  // circular.
  if (tellChild) {
    std::string payload = Request(kOpGainFocus, child);
    Put(payload, Wire(lost));
    LONG_PTR old = 0;
    Call(child, payload, &old);
  }
  return lost;
}

HWND ForeignSetActiveWindow(HWND hwnd) {
  std::string payload = Request(kOpSetActive, hwnd);
  // The count lets this process recognise focus news that its own request caused. If it was 4 when
  // asked and another window's news has since made it 5, TakeFocusForChild drops the older news.
  // It is 0 for a window not held here.
  Put(payload, FocusNewsCountOfHolder(hwnd));
  LONG_PTR old = 0;
  return Call(hwnd, payload, &old) ? reinterpret_cast<HWND>(old) : nullptr;
}

BOOL ForeignSetForegroundWindow(HWND hwnd) {
  std::string payload = Request(kOpSetForeground, hwnd);
  Put(payload, FocusNewsCountOfHolder(hwnd));
  LONG_PTR result = 0;
  return Call(hwnd, payload, &result) && result ? TRUE : FALSE;
}

BOOL ForeignMapPoint(HWND hwnd, LPPOINT point, bool toClient) {
  WindowReport view;
  if (!point || !ViewOf(hwnd, &view)) return FALSE;
  // The client origin is in screen coordinates, so it is subtracted on the way to the client and
  // added on the way back. With an origin of (100, 50), screen point (130, 70) becomes (30, 20).
  const LONG sign = toClient ? -1 : 1;
  point->x += sign * view.clientOrigin.x;
  point->y += sign * view.clientOrigin.y;
  return TRUE;
}
}  // namespace tw::user
