// Subclass chains (SetWindowSubclass): the chain's procedures run most recent first in front of
// the window's own, and a chain running on this thread keeps its place when it changes.
#include <algorithm>
#include <mutex>
#include <vector>

#include "user/windows/WindowTree.h"

using namespace tw;
using namespace tw::user;

namespace {

struct SubclassFrame {
  HWND hwnd;
  std::size_t next;
};
thread_local std::vector<SubclassFrame> t_subclassFrames;

LRESULT CallNextSubclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  SubclassFrame* frame = nullptr;
  for (auto it = t_subclassFrames.rbegin(); it != t_subclassFrames.rend(); ++it) {
    if (it->hwnd == hwnd) {
      frame = &*it;
      break;
    }
  }
  auto w = LookupWindow(hwnd);
  if (!frame || !w) return 0;
  Subclass next{};
  WNDPROC original = nullptr;
  bool found = false;
  const std::size_t index = frame->next;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    if (index < w->subclasses.size()) {
      next = w->subclasses[index];
      found = true;
    } else {
      original = w->procBeforeSubclass;
    }
  }
  const std::size_t frameIndex = frame - t_subclassFrames.data();
  t_subclassFrames[frameIndex].next = index + 1;
  LRESULT r = 0;
  if (found) {
    try {
      r = next.proc(hwnd, msg, wParam, lParam, next.id, next.ref);
    } catch (...) {
      r = 0;
    }
  } else {
    r = CallWindowProcW(original, hwnd, msg, wParam, lParam);
  }
  t_subclassFrames[frameIndex].next = index;
  return r;
}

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
  for (auto& s : w->subclasses) {
    if (s.proc == proc && s.id == id) {
      s.ref = ref;
      return TRUE;
    }
  }
  if (w->proc != &SubclassMasterProc) {
    w->procBeforeSubclass = w->proc;
    w->proc = &SubclassMasterProc;
  }
  w->subclasses.insert(w->subclasses.begin(), Subclass{proc, id, ref});
  return TRUE;
}

BOOL GetWindowSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR* ref) {
  auto w = LookupWindow(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::mutex> guard(UserLock());
  for (auto& s : w->subclasses) {
    if (s.proc == proc && s.id == id) {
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
  const std::size_t removed = static_cast<std::size_t>(it - v.begin());
  v.erase(it);
  // A chain running on this thread keeps its place.
  for (auto& f : t_subclassFrames)
    if (f.hwnd == hwnd && f.next > removed) --f.next;
  if (v.empty() && w->proc == &SubclassMasterProc && t_subclassFrames.empty()) {
    w->proc = w->procBeforeSubclass;
  }
  return TRUE;
}

LRESULT DefSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return CallNextSubclass(hwnd, msg, wParam, lParam);
}
