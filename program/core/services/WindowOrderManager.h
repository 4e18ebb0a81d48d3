// WindowOrderManager: the built-in plug-in that keeps the shell's floating top-level windows in
// a fixed stacking order by level (lower levels above higher ones; equal levels in the order
// they registered). Windows ask it where to place themselves when shown, and it puts a window
// back below its predecessor when something moves it above. The list is changed on the UI
// thread and read, under the list lock, by the WM_WINDOWPOSCHANGED hook on any thread; the
// correction always runs on the UI thread as a task.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "ServiceParts.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzIWindowOrderManager.h"
#include "platform/com/object.h"
#include "platform/user.h"

class WindowOrderManager final : public tw::ComObject<WindowOrderManager, YzIWindowOrderManager, CorePluginPart> {
 public:
  // Subscribes the WM_WINDOWPOSCHANGED hook of every thread.
  static ComPtr<WindowOrderManager> Create();

  STDMETHODIMP GetInsertAfter(YzIHandle* window, YzIHandle** insertAfter) override;
  STDMETHODIMP AddWindow(YzIHandle* window, INT level) override;
  STDMETHODIMP RemoveWindow(YzIHandle* window) override;
  STDMETHODIMP ClearWindows() override;

  STDMETHODIMP GetGUID(YzIString** guid) override;

 private:
  friend ComObject;
  struct Entry {
    HWND window;
    INT level;
  };

  WindowOrderManager();
  ~WindowOrderManager() override;
  // The window this one belongs directly below: null for the first entry or an empty list,
  // the last window for one that is not in the list.
  static HWND PredecessorIn(const std::vector<Entry>& list, HWND window);
  // The list and its lock. The hook holds its own reference: a hooked thread may still be in
  // the handler, from its copy of the subscribers, after the manager has unsubscribed and gone.
  struct Shared {
    std::mutex lock;
    std::vector<Entry> list;
  };
  static void OnWindowPosChanged(Shared& shared, const MSG& message);
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};
