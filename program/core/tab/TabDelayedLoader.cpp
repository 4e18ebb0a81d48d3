/*
 * Holds a queue of tabs that are to get or lose their browser and works it off from a named task.
 * A request checks the tab against the manager, replaces an entry for the opposite change and
 * posts the task anew. The task runs outside the lock's scope while it touches tabs, so a tab call
 * may queue again without a deadlock. Queue and time stamp change together under the lock.
 */
#include "TabDelayedLoader.h"

#include <algorithm>

#include "TabController.h"
#include "TabControllerClosing.h"
#include "TabControllerEco.h"
#include "TabManager.h"
#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzITaskService.h"
#include "platform/kernel.h"

namespace tab {
namespace {

constexpr char16_t kLoaderTask[] = u"YzTabManager.AddDelayBrowserLoader";

}  // namespace

HRESULT DelayedBrowserLoader::QueueBrowserChange(YzITab* tab, UINT delayMs, bool load) {
  if (!on_) return S_FALSE;
  if (!owner_.FindTabObject(tab)) return E_INVALIDARG;
  return AddDelayBrowserLoader(tab, delayMs, load);
}

HRESULT DelayedBrowserLoader::AddDelayBrowserLoader(YzITab* tab, UINT delayMs, bool load) {
  if (owner_.IsClosed()) return S_FALSE;
  Tab* own = owner_.FindTabObject(tab);
  if (!own) return E_INVALIDARG;
  if (load == own->HasBrowser()) return S_FALSE;
  TabController* controller = owner_.Controller();
  // Without a controller 20 loads may wait.
  UINT limit = controller ? controller->Eco().GetEcoModeMaxTabCount() : 20;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Only the first entry of an empty queue starts the clock; later ones do not push back those
    // already waiting.
    if (queue_.empty()) stamp_ = GetTickCount();
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
      if (it->tabId != own->IdText()) continue;
      // The earlier entry keeps its place and its own delay.
      if (it->load == load) return S_OK;
      queue_.erase(it);
      break;
    }
    queue_.push_back({load, own->IdText(), delayMs});
    std::size_t loads = std::count_if(queue_.begin(), queue_.end(), [](const Entry& e) { return e.load; });
    // Unloads are passed over. With a limit of 20 and 21 loads waiting, the load nearest the front
    // goes and the new one at the back stays.
    for (auto it = queue_.begin(); loads > limit && it != queue_.end();) {
      if (it->load) {
        it = queue_.erase(it);
        --loads;
      } else {
        ++it;
      }
    }
  }
  // The task holds no reference: Shutdown cancels it, and a closed manager queues nothing.
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) {
    // Cancelling first leaves one task under this name, however many tabs are queued.
    tasks->CancelTask(kLoaderTask);
    auto task = ComPtr<YzITask>::Adopt(MakeTask([this] { RunDelayBrowserLoader(); }));
    if (task) tasks->PostDelayedTask(task.Get(), kLoaderTask, 100, true);
  }
  return S_OK;
}

std::vector<DelayedBrowserLoader::Entry> DelayedBrowserLoader::QueuedEntries() const {
  std::lock_guard<std::mutex> guard(lock_);
  return {queue_.begin(), queue_.end()};
}

HRESULT DelayedBrowserLoader::DropQueuedLoads() {
  bool empty = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [](const Entry& e) { return e.load; }), queue_.end());
    empty = queue_.empty();
  }
  if (empty) Cancel();
  return S_OK;
}

void DelayedBrowserLoader::Cancel() {
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelTask(kLoaderTask);
}

void DelayedBrowserLoader::RunDelayBrowserLoader() {
  // Keeps the manager, and with it this loader, alive through the step.
  ComPtr<TabManager> keep(&owner_);
  TabController* controller = owner_.Controller();
  for (;;) {
    Entry entry;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (queue_.empty()) {
        Cancel();
        return;
      }
      // The unsigned difference survives the tick count's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
      // A front entry that is not due holds back those behind it.
      if (DWORD(GetTickCount() - stamp_) < queue_.front().delayMs) return;
      entry = queue_.front();
      queue_.pop_front();
    }
    ComPtr<YzITab> tab;
    // A tab that is gone costs no turn: the next entry is tried at once against the same stamp.
    if (FAILED(owner_.FindTab(entry.tabId.c_str(), tab.Put())) || !tab || !controller) continue;
    if (controller->IsTabClosing(tab.Get()) == 1) {
      if (!entry.load) controller->Closer().ReleaseTab(tab.Get());
    } else if (entry.load) {
      controller->EnsureBrowserExists(tab.Get());
    } else {
      ComPtr<YzITab> active;
      owner_.GetActiveTab(active.Put());
      // The manager's active tab keeps its page even if an unload was queued before it became
      // active.
      if (active.Get() != tab.Get()) controller->SuspendTab(tab.Get());
    }
    std::lock_guard<std::mutex> guard(lock_);
    // Stamped after the work, so the next delay counts from the end of a slow load.
    stamp_ = GetTickCount();
    return;
  }
}

}  // namespace tab
