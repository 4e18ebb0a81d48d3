/*
 * Keeps a list of windows sorted by level and moves a listed window back when it rises above the
 * one that should precede it. The public methods edit or query the list under its lock. A window
 * procedure hook, subscribed for the manager's lifetime, works on a copy of the list, compares it
 * with the real stacking order and posts a task that makes the correction.
 */
#include "WindowOrderManager.h"

#include <algorithm>

#include "core_library/FunctionTask.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ThreadHooks.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzITaskService.h"

namespace {

// The same name subscribes and removes the hook, so both must use this constant; it also labels
// the correction task.
constexpr char16_t kHookName[] = u"YzWindowOrderManager.WM_WINDOWPOSCHANGED";
// Size and position are kept, so the zero coordinates passed with these flags are ignored and only
// the stacking order changes, without activation.
constexpr UINT kCorrectionFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOSENDCHANGING;

// The window of a window-handle object; false for a handle of another type.
bool WindowOf(YzIHandle* handle, HWND* window) {
  DWORD type = 0;
  if (FAILED(handle->GetType(&type)) || type != kYzHandleWindow) return false;
  HANDLE value = nullptr;
  handle->GetValue(&value);
  *window = static_cast<HWND>(value);
  return true;
}

// Returning TRUE keeps the enumeration going to the last window.
BOOL CollectVisible(HWND window, LPARAM list) {
  if (IsWindowVisible(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

}  // namespace

ComPtr<WindowOrderManager> WindowOrderManager::Create() { return Make(); }

WindowOrderManager::WindowOrderManager() {
  AddCallWndProcHook(WM_WINDOWPOSCHANGED, WM_WINDOWPOSCHANGED, kHookName,
                     [shared = shared_](MSG message, bool*) { OnWindowPosChanged(*shared, message); });
}

WindowOrderManager::~WindowOrderManager() { RemoveCallWndProcHook(kHookName); }

STDMETHODIMP WindowOrderManager::GetGUID(YzIString** guid) {
  return HandOutText(guid, u"{2B5B08BC-9074-4FB1-B24B-D905093EBE79}");
}

// For a list A, B, C the answer is B for C, null for A and C for an unlisted window.
HWND WindowOrderManager::PredecessorIn(const std::vector<Entry>& list, HWND window) {
  HWND previous = nullptr;
  for (const Entry& entry : list) {
    if (entry.window == window) return previous;
    previous = entry.window;
  }
  return previous;
}

STDMETHODIMP WindowOrderManager::GetInsertAfter(YzIHandle* window, YzIHandle** insertAfter) {
  if (!window) return E_INVALIDARG;
  if (!insertAfter) return E_POINTER;
  HWND hwnd = nullptr;
  // A handle of another type is accepted without effect: the call succeeds and the output stays as
  // the caller set it.
  if (!WindowOf(window, &hwnd)) return S_OK;
  HWND predecessor;
  {
    std::lock_guard<std::mutex> guard(shared_->lock);
    predecessor = PredecessorIn(shared_->list, hwnd);
  }
  YziHandle* answer = YziHandle::CreateWindow(predecessor);
  if (!answer) return E_OUTOFMEMORY;
  *insertAfter = answer;
  return S_OK;
}

STDMETHODIMP WindowOrderManager::AddWindow(YzIHandle* window, INT level) {
  if (!window) return E_INVALIDARG;
  HWND hwnd = nullptr;
  if (!WindowOf(window, &hwnd)) return S_OK;
  std::lock_guard<std::mutex> guard(shared_->lock);
  std::vector<Entry>& list = shared_->list;
  // The first higher level marks the place, so a new window follows its equals: adding level 2 to
  // 1, 2, 3 gives 1, 2, 2, 3 with the new one third.
  auto at = std::find_if(list.begin(), list.end(), [level](const Entry& e) { return e.level > level; });
  list.insert(at, Entry{hwnd, level});
  return S_OK;
}

STDMETHODIMP WindowOrderManager::RemoveWindow(YzIHandle* window) {
  if (!window) return E_INVALIDARG;
  HWND hwnd = nullptr;
  if (!WindowOf(window, &hwnd)) return S_OK;
  std::lock_guard<std::mutex> guard(shared_->lock);
  std::vector<Entry>& list = shared_->list;
  // Removes one entry, the first for this window.
  auto it = std::find_if(list.begin(), list.end(), [hwnd](const Entry& e) { return e.window == hwnd; });
  if (it == list.end()) return E_FAIL;
  list.erase(it);
  return S_OK;
}

STDMETHODIMP WindowOrderManager::ClearWindows() {
  std::lock_guard<std::mutex> guard(shared_->lock);
  shared_->list.clear();
  return S_OK;
}

void WindowOrderManager::OnWindowPosChanged(Shared& shared, const MSG& message) {
  std::vector<Entry> list;
  {
    std::lock_guard<std::mutex> guard(shared.lock);
    // The copy lets the lock go before the windows are enumerated, so a hooked thread does not
    // hold up changes to the list meanwhile.
    list = shared.list;
  }
  if (list.size() < 2) return;
  const HWND window = message.hwnd;
  // The hook sees messages of unlisted windows too. They must stop here, since PredecessorIn would
  // name the last entry for them and they would be moved.
  if (std::none_of(list.begin(), list.end(), [window](const Entry& e) { return e.window == window; })) return;
  const WINDOWPOS* position = reinterpret_cast<const WINDOWPOS*>(message.lParam);
  if (!position || !position->hwndInsertAfter || (position->flags & SWP_NOZORDER)) return;

  const HWND predecessor = PredecessorIn(list, window);
  bool inPlace;
  if (!predecessor) {
    inPlace = list.front().window == window;
  } else if (predecessor == window) {
    inPlace = true;
  } else {
    std::vector<HWND> visible;
    EnumWindows(&CollectVisible, reinterpret_cast<LPARAM>(&visible));
    auto self = std::find(visible.begin(), visible.end(), window);
    auto above = std::find(visible.begin(), visible.end(), predecessor);
    // EnumWindows runs from the top down, so a smaller index means higher up. With X, window,
    // predecessor visible in that order, 1 < 2 calls for a correction. If either of the two is not
    // visible, nothing is done.
    inPlace = !(self != visible.end() && above != visible.end() && self < above);
  }
  if (inPlace) return;

  ComPtr<YzITaskService> tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return;
  // The handles are captured by value because the task runs after this handler has returned. The
  // move raises the same message again, and that pass ends once the window is found below its
  // predecessor.
  ComPtr<YzITask> task = ComPtr<YzITask>::Adopt(MakeTask([window, predecessor] {
    SetWindowPos(window, predecessor, 0, 0, 0, 0, kCorrectionFlags);
  }));
  if (task) tasks->PostTask(task.Get(), kHookName, 0);
}
