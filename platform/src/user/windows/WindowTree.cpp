// The window tree: parents, owners and ancestors, z-order neighbours, enumeration and finding
// windows by class and title (in this process, then in the user's other processes).
#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/utf16.h"
#include "user/remote/ForeignWindows.h"
#include "user/remote/Remote.h"
#include "user/windows/WindowTree.h"

using namespace tw;
using namespace tw::user;

// Answers questions about the links between windows and changes them, working on the records this
// process keeps and passing handles without a record here to the Foreign and Remote calls. The
// shared state is the top-level and message-only lists, each window's children and the table of
// foreign children, guarded by UserLock. The lists run from the topmost window down, so their
// order is the z-order as well as the order of enumeration and search. UserLock is a plain mutex
// that one thread can't take twice, so callbacks and calls to other processes run after it is
// released.
HWND GetParent(HWND hwnd) {
  auto w = LookupWindow(hwnd);
  if (!w) return ForeignGetParent(hwnd);
  if (w->style & WS_CHILD) return w->parent;
  if (w->style & WS_POPUP) return w->owner;
  return nullptr;
}

// Returns the former parent, or the desktop for a window that was top-level, so null means
// failure. Only the links change for a window of this process: WS_CHILD and WS_POPUP stay as they
// are, and GetParent goes by those styles.
HWND SetParent(HWND child, HWND newParent) {
  auto w = LookupWindow(child);
  if (!w) return ForeignSetParent(child, newParent);
  if (newParent && newParent != HWND_MESSAGE && !IsWindow(newParent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // A top-level window is stored with a null parent, never with the desktop's handle; the choice
  // of list below relies on it.
  if (newParent == GetDesktopWindow()) newParent = nullptr;
  if (ForeignProcessOf(newParent)) return SetForeignParent(child, newParent);
  HWND former;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    // Refuses a parent that is the window itself or lies below it, since such a ring would keep
    // the walks up and the recursion in Descendants from ending. If A holds B, SetParent(A, B)
    // starts at B, steps to A, finds the child and fails before any link has changed.
    for (HWND p = newParent; p && p != HWND_MESSAGE;) {
      if (p == child) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      auto pw = FindWindowLocked(p);
      p = pw ? pw->parent : nullptr;
    }
    former = w->parent;
    // The window leaves its old list while its record still names the old parent.
    if (auto* sib = SiblingsLocked(*w)) Unlink(*sib, child);
    w->parent = newParent;
    // Whichever parent it gets, a moved top-level window or child goes to the front of its new
    // list and so on top of its new siblings.
    if (newParent == HWND_MESSAGE)
      S().messageOnly.push_back(child);
    else if (newParent)
      FindWindowLocked(newParent)->children.insert(FindWindowLocked(newParent)->children.begin(), child);
    else
      S().topLevel.insert(S().topLevel.begin(), child);
  }
  NoteForeignParentedChange(child, former);  // it may have left a window of another process
  return former ? former : GetDesktopWindow();
}

namespace {

// GetAncestor for a window of another process that none of ours holds: its owner and the
// owners of its parents tell the way up, into our windows when one of them is ours.
HWND ForeignAncestor(HWND hwnd, UINT flags) {
  if (!ForeignProcessOf(hwnd) || !ForeignIsWindow(hwnd)) return nullptr;
  // These links are asked for one call at a time and can change in between; the bound ends the
  // walk even if they form a ring.
  constexpr int kDeepestTree = 64;
  // GetParent answers a popup with its owner, so the style is tested first to keep owners out of
  // the walk up the parents.
  const auto childParent = [](HWND w) {
    return (GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : nullptr;
  };
  if (flags == GA_PARENT) {
    HWND parent = childParent(hwnd);
    return parent ? parent : GetDesktopWindow();
  }
  if (flags != GA_ROOT && flags != GA_ROOTOWNER) return nullptr;
  HWND root = hwnd;
  for (int depth = 0; depth < kDeepestTree; ++depth) {
    HWND up = childParent(root);
    if (!up) break;
    if (LookupWindow(up)) return GetAncestor(up, flags);
    root = up;
  }
  if (flags == GA_ROOTOWNER) {
    for (int depth = 0; depth < kDeepestTree; ++depth) {
      HWND owner = GetWindow(root, GW_OWNER);
      if (!owner) break;
      if (LookupWindow(owner)) return GetAncestor(owner, flags);
      root = owner;
    }
  }
  return root;
}

}  // namespace

HWND GetAncestor(HWND hwnd, UINT flags) {
  auto w = LookupWindow(hwnd);
  if (!w) {
    // A window of another process held here as a child: its ancestors from its parent on are ours.
    HWND holder = nullptr;
    {
      // The lock covers just the lookup, because the GetAncestor call below takes it again.
      std::lock_guard<std::mutex> guard(UserLock());
      auto it = S().foreignChildren.find(reinterpret_cast<std::uintptr_t>(hwnd));
      if (it != S().foreignChildren.end()) holder = it->second.parent;
    }
    if (!holder) return ForeignAncestor(hwnd, flags);
    return flags == GA_PARENT ? holder : GetAncestor(holder, flags);
  }
  HWND foreignParent = nullptr;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    switch (flags) {
      // A null parent marks a top-level window, whose parent is reported as the desktop; a
      // message-only window reports none.
      case GA_PARENT: return w->parent == HWND_MESSAGE ? nullptr : w->parent ? w->parent : GetDesktopWindow();
      case GA_ROOT:
      case GA_ROOTOWNER: {
        auto cur = w;
        while (cur->parent && cur->parent != HWND_MESSAGE) {
          auto p = FindWindowLocked(cur->parent);
          if (!p) break;
          cur = p;
        }
        // A window held by a window of another process has its root there, the window it is a
        // part of on the screen: its system keys (Alt+F4) close that one, not the part. Its root
        // owner is that root's, as the chain of parents and owners goes on through it.
        if (cur->parent && cur->parent != HWND_MESSAGE) {
          foreignParent = cur->parent;
          break;
        }
        // For a dialog owned by a main window, GA_ROOT stops at the dialog, while GA_ROOTOWNER
        // goes on to the main window.
        if (flags == GA_ROOTOWNER) {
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
  constexpr int kDeepestTree = 64;
  HWND root = foreignParent;
  // Reached only with a foreign parent set, as the other paths have returned, and with the lock
  // released for the calls to other processes.
  for (int depth = 0; depth < kDeepestTree && (ForeignGetWindowLong(root, GWL_STYLE) & WS_CHILD); ++depth) {
    HWND up = ForeignGetParent(root);
    if (!up) break;
    root = up;
  }
  if (flags != GA_ROOTOWNER) return root;
  for (int depth = 0; depth < kDeepestTree; ++depth) {
    // The chain of owners can lead back into this process; from there the local records finish the
    // walk.
    if (LookupWindow(root)) return GetAncestor(root, GA_ROOTOWNER);
    HWND owner = GetWindow(root, GW_OWNER);
    if (!owner) break;
    root = owner;
  }
  return root;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  auto w = LookupWindow(hwnd);
  if (!w) return ForeignGetWindow(hwnd, cmd);
  std::lock_guard<std::mutex> guard(UserLock());
  switch (cmd) {
    case GW_OWNER: return w->owner;
    case GW_CHILD: return w->children.empty() ? nullptr : w->children.front();
    case GW_ENABLEDPOPUP: {
      // The list runs from the top, so the first match is the topmost popup. Without one the
      // answer is null, not the window itself.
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
      auto* sib = SiblingsLocked(*w);
      if (!sib || sib->empty()) return nullptr;
      if (cmd == GW_HWNDFIRST) return sib->front();
      if (cmd == GW_HWNDLAST) return sib->back();
      // With siblings A, B, C from the top, the next of B is C and the previous is A; the next of
      // C and the previous of A are null.
      auto it = std::find(sib->begin(), sib->end(), hwnd);
      if (it == sib->end()) return nullptr;
      if (cmd == GW_HWNDNEXT) return ++it == sib->end() ? nullptr : *it;
      return it == sib->begin() ? nullptr : *--it;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

// A window is not its own child, and the walk stops at the first window without WS_CHILD, so owned
// popups don't count.
BOOL IsChild(HWND parent, HWND hwnd) {
  std::lock_guard<std::mutex> guard(UserLock());
  // A window of another process held here is the child of its holder and of the holder's parents.
  if (auto it = S().foreignChildren.find(reinterpret_cast<std::uintptr_t>(hwnd));
      it != S().foreignChildren.end() && (it->second.style & WS_CHILD)) {
    if (it->second.parent == parent) return TRUE;
    hwnd = it->second.parent;
  }
  for (auto w = FindWindowLocked(hwnd); w && (w->style & WS_CHILD); w = FindWindowLocked(w->parent))
    if (w->parent == parent) return TRUE;
  return FALSE;
}

namespace {

// Call without UserLock, since the callback may use functions that take it. The list is a
// snapshot: windows the callback destroys are skipped, and ones it creates are not visited. FALSE
// means the callback stopped the run; an empty list gives TRUE.
BOOL Enumerate(std::vector<HWND> list, WNDENUMPROC proc, LPARAM lParam) {
  for (HWND h : list) {
    if (!IsWindow(h)) continue;
    if (!proc(h, lParam)) return FALSE;
  }
  return TRUE;
}

// Lock held. Each child comes before its own children: if A holds B and C, and B holds D, the
// result for A is B, D, C, without A itself.
void Descendants(HWND h, std::vector<HWND>& out) {
  auto w = FindWindowLocked(h);
  if (!w) return;
  for (HWND c : w->children) {
    out.push_back(c);
    Descendants(c, out);
  }
}

// A null class or title matches any window. Class names compare without case, titles exactly.
bool Matches(const Window& w, LPCWSTR cls, LPCWSTR name) {
  if (cls) {
    // A class may be given as an atom in the pointer's value, which must not be read as a string.
    if (IS_INTRESOURCE(cls) ? w.cls->atom != reinterpret_cast<std::uintptr_t>(cls) : WideCompareNoCase(w.cls->name, cls) != 0)
      return false;
  }
  if (name && w.text != name) return false;
  return true;
}

}  // namespace

// Our top-level windows, then those of the user's other processes.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> list;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    list = S().topLevel;
  }
  const std::vector<HWND> others = RemoteTopLevelWindows();
  list.insert(list.end(), others.begin(), others.end());
  return Enumerate(list, proc, lParam);
}

// A null parent or the desktop yields each top-level window followed by its descendants. A parent
// without a record here yields nothing and still returns TRUE.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> list;
  {
    std::lock_guard<std::mutex> guard(UserLock());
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

// Covers top-level windows of this process only; a thread without any gives TRUE and no callback.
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

// Looks at direct children only, topmost first. It sets the last error just for an unknown parent,
// which FindWindowExW uses to tell that case from a search without a match.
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
  // The search resumes below childAfter: with A, B, C and childAfter A it begins at B. A
  // childAfter that is not in this list ends it with null.
  if (childAfter) {
    it = std::find(list.begin(), list.end(), childAfter);
    if (it == list.end()) return nullptr;
    ++it;
  }
  for (; it != list.end(); ++it)
    if (auto w = FindWindowLocked(*it); w && Matches(*w, className, windowName)) return *it;
  return nullptr;
}

}  // namespace

HWND FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName) {
  if (HWND local = FindLocalWindow(parent, childAfter, className, windowName)) return local;
  if (GetLastError() == ERROR_INVALID_WINDOW_HANDLE && parent && parent != HWND_MESSAGE) return nullptr;
  // Other processes are asked only for a search from the start among top-level or message-only
  // windows.
  if (!childAfter && (!parent || parent == HWND_MESSAGE || parent == GetDesktopWindow())) {
    if (HWND remote = RemoteFindWindow(parent == HWND_MESSAGE, className, windowName)) return remote;
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) { return FindWindowExW(nullptr, nullptr, className, windowName); }

// Returns 0 for a window no process claims and then leaves processId unwritten.
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  auto w = LookupWindow(hwnd);
  if (!w) {
    DWORD pid = 0;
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
