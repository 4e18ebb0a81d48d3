// WindowOrderManager: the built-in plug-in that keeps the shell's floating top-level windows in
// a fixed stacking order by level (lower levels above higher ones; equal levels in the order
// they registered). Windows ask it where to place themselves when shown, and it puts a window
// back below its predecessor when something moves it above. The list is changed on the UI
// thread and read, under the list lock, by the WM_WINDOWPOSCHANGED hook on any thread; the
// correction always runs on the UI thread as a task.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "core_library/YzIPlugin.h"
#include "core_library/YzIWindowOrderManager.h"
#include "platform/user.h"

class WindowOrderManager final : public YzIWindowOrderManager, public YzIPlugin {
 public:
  // Subscribes the WM_WINDOWPOSCHANGED hook of every thread.
  static WindowOrderManager* Create();
  YzIPlugin* AsPlugin() { return static_cast<YzIPlugin*>(this); }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  STDMETHODIMP GetInsertAfter(YzIHandle* window, YzIHandle** insertAfter) override;
  STDMETHODIMP AddWindow(YzIHandle* window, INT level) override;
  STDMETHODIMP RemoveWindow(YzIHandle* window) override;
  STDMETHODIMP ClearWindows() override;

  STDMETHODIMP GetGUID(YzIString** guid) override;
  STDMETHODIMP GetVersion(YzIString** version) override;

 private:
  struct Entry {
    HWND window;
    INT level;
  };

  WindowOrderManager();
  virtual ~WindowOrderManager();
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

  std::atomic<ULONG> refs_{1};
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};
