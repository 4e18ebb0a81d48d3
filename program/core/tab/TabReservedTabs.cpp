/*
 * Keeps tabs made ahead of need. A named repeating task runs AddReservedTab, which lists a new tab
 * as not ready, registers a browser object for it and asks the controller for its browser. When
 * the browser comes, the task is cancelled and the tab marked ready; when it does not, the tab is
 * dropped and the next run tries again. Taking a ready tab moves it to the manager and schedules
 * the next one.
 */
#include "TabReservedTabs.h"

#include <algorithm>

#include "TabController.h"
#include "TabControllerRegistry.h"
#include "TabManager.h"
#include "TabModelSupport.h"
#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/YzITaskService.h"

namespace tab {
namespace {

// Posting and cancelling must use the same name, as CancelTask is given nothing else to find the
// task by.
constexpr char16_t kReservedTask[] = u"YzTabManager.InnerAddReservedTab";

}  // namespace

HRESULT ReservedTabs::ScheduleReservedTab(UINT delayMs) {
  if (owner_.IsClosed()) return S_FALSE;
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return E_FAIL;
  // The task holds a plain pointer to this object, so it has to be cancelled before the object
  // goes.
  auto task = ComPtr<YzITask>::Adopt(MakeTask([this] { AddReservedTab(); }));
  if (!task) return E_OUTOFMEMORY;
  return tasks->PostDelayedTask(task.Get(), kReservedTask, delayMs, true);
}

void ReservedTabs::AddReservedTab() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  TabController* controller = owner_.Controller();
  if (!owner_.BrowserSource() || !properties || !controller) return;
  ComPtr<TabManager> keep(&owner_);
  auto object = owner_.MakeBrowserObject();
  if (!object) return;
  auto made = Tab::Create(&owner_, false);
  if (!made) return;
  // Listed before the browser is asked for, so that Find knows the tab meanwhile; the false keeps
  // TakeReservedTab from handing it out yet.
  reserved_.push_back({made, false});
  controller->Registry().RegisterTabBrowser(made.Get(), object.Get());
  SetTabText(made.Get(), u"init-browser-guid",
             ReadSettingText(properties.Get(), u"client.ClientSetting-DefaultBrowserGuid"));
  SetTabText(made.Get(), u"uri", u"about:blank");
  controller->EnsureBrowserExists(made.Get());
  // Searched for again, because the vector may have changed during EnsureBrowserExists: an earlier
  // iterator could be stale, and a missing entry means the tab was already released.
  auto it = std::find_if(reserved_.begin(), reserved_.end(), [&](const Reserved& r) { return r.tab.Get() == made.Get(); });
  if (it == reserved_.end()) return;
  if (made->HasBrowser()) {
    // Without this the repeating task would go on adding tabs.
    Cancel();
    it->ready = true;
  } else {
    controller->Registry().UnregisterTabBrowser(made.Get());
    reserved_.erase(it);
  }
}

void ReservedTabs::ReleaseReservedTabs() {
  std::vector<Reserved> released;
  // The member list is emptied before the controller is called, so calls that come back here
  // meanwhile neither find these tabs nor disturb the loop.
  released.swap(reserved_);
  TabController* controller = owner_.Controller();
  for (auto& entry : released) {
    if (!controller || !entry.tab) continue;
    controller->UnloadTab(entry.tab.Get());
    controller->Registry().UnregisterTabBrowser(entry.tab.Get());
  }
}

std::size_t ReservedTabs::ReadyReservedCount() const {
  return std::count_if(reserved_.begin(), reserved_.end(), [](const Reserved& r) { return r.ready; });
}

Tab* ReservedTabs::Find(const std::u16string& id) const {
  for (auto& entry : reserved_)
    if (entry.tab && entry.tab->IdText() == id) return entry.tab.Get();
  return nullptr;
}

HRESULT ReservedTabs::TakeReservedTab(YzITab** tab) {
  if (!tab) return E_INVALIDARG;
  *tab = nullptr;
  auto it = std::find_if(reserved_.begin(), reserved_.end(), [](const Reserved& r) { return r.ready; });
  if (it == reserved_.end()) return E_FAIL;
  // This reference keeps the tab alive between the erase and its adoption by the manager.
  ComPtr<Tab> taken = it->tab;
  reserved_.erase(it);
  owner_.AdoptTab(taken);
  *tab = ComPtr<YzITab>(taken.Get()).Detach();
  if (auto browser = BrowserOf(taken.Get())) SetBrowserText(browser.Get(), u"title", u"");
  ScheduleReservedTab(1000);
  return S_OK;
}

void ReservedTabs::Cancel() {
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelTask(kReservedTask);
}

void ReservedTabs::ForgetOwner() {
  // Told before the list is cleared: a tab that someone else still holds lives on without its
  // owner.
  for (auto& entry : reserved_) entry.tab->ForgetOwner();
  reserved_.clear();
}

}  // namespace tab
