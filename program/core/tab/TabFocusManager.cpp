/*
 * Moves the keyboard focus to a tab's page by polling. A request stores the tab and starts a
 * thread timer; each tick tests the group, the windows and the browser, and then gives up, tries
 * again later or records the tab as focused. Recording tells the earlier tab's browser to let go
 * and announces the new id. The pending tab is kept by reference, the focused one by id alone.
 */
#include "TabFocusManager.h"

#include <atomic>

#include "TabController.h"
#include "TabManager.h"
#include "TabModelSupport.h"
#include "core_library/ServiceLookup.h"
#include "core_library/WindowHelpers.h"
#include "platform/user.h"

namespace tab {
namespace {

constexpr UINT kFocusRetryMillis = 20;
// At 20 ms a tick, 100 counted failures make about two seconds.
constexpr UINT kFocusRetryLimit = 100;

// The one instance the timer procedure works on.
std::atomic<TabFocusManager*> registered{nullptr};

// The timer has no window, and its procedure gets no object pointer, so the instance is found
// through `registered`.
void FocusTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  if (TabFocusManager* manager = registered.load()) manager->Tick();
}

}  // namespace

TabFocusManager::TabFocusManager(TabManager* manager, TabController* controller)
    : manager_(manager), controller_(controller) {
  registered.store(this);
}

TabFocusManager::~TabFocusManager() {
  TabFocusManager* self = this;
  // A newer instance may have registered since; the exchange clears the pointer only if it is
  // still this one. It works on a local copy because a failed exchange overwrites it.
  registered.compare_exchange_strong(self, nullptr);
  KillFocusTimer();
  pending_.Reset();
}

void TabFocusManager::KillFocusTimer() {
  if (timer_) ::KillTimer(nullptr, timer_);
  timer_ = 0;
  retries_ = 0;
}

void TabFocusManager::Cancel() {
  KillFocusTimer();
  pending_.Reset();
}

HRESULT TabFocusManager::SetFocusedTab(YzITab* tab) {
  // An earlier tab that the manager no longer finds is passed over.
  if (!focusedId_.empty() && manager_) {
    ComPtr<YzITab> previous;
    if (SUCCEEDED(manager_->FindTab(focusedId_.c_str(), previous.Put())) && previous)
      if (auto browser = BrowserOf(previous.Get())) browser->ExecuteCommand(u"killfocus", nullptr, nullptr);
  }
  focusedId_ = tab ? IdOf(tab) : std::u16string();
  auto parameters = MakeParameters({{u"tab-id", focusedId_}});
  if (auto events = ServiceByName<YzIEventService>("EventService"))
    events->FireEventNow(u"TabFocusManager.Notify.SetFocusedTab", parameters.Get(), nullptr);
  return S_OK;
}

HRESULT TabFocusManager::RequestFocus(YzITab* tab) {
  INT option = 1;
  if (controller_) controller_->GetControllerOption(&option);
  if (option != 1) return S_OK;
  // Also resets the count, so a new request gets its full number of tries.
  KillFocusTimer();
  pending_ = ComPtr<YzITab>(tab);
  // With no window the id passed in is ignored; the returned one is needed to stop the timer.
  timer_ = ::SetTimer(nullptr, 0, kFocusRetryMillis, &FocusTimerProc);
  return S_OK;
}

HRESULT TabFocusManager::GetPendingTab(YzITab** tab) {
  if (!tab) return E_POINTER;
  *tab = ComPtr<YzITab>(pending_).Detach();
  return S_OK;
}

HRESULT TabFocusManager::GetFocusedTab(YzITab** tab) {
  if (!tab) return E_POINTER;
  *tab = nullptr;
  // E_NOTIMPL means that no tab is recorded, E_FAIL that the recorded one is not found.
  if (focusedId_.empty()) return E_NOTIMPL;
  if (!manager_ || FAILED(manager_->FindTab(focusedId_.c_str(), tab)) || !*tab) return E_FAIL;
  return S_OK;
}

HRESULT TabFocusManager::Tick() {
  if (!pending_) return E_FAIL;
  if (retries_ >= kFocusRetryLimit) {
    KillFocusTimer();
    return E_ABORT;
  }
  // A command below may lead to a new request or a cancel, so the tick holds its own reference.
  ComPtr<YzITab> tab = pending_;
  ComPtr<YzITabGroup> group;
  ComPtr<YzITab> active;
  if (FAILED(tab->GetGroup(group.Put())) || !group || FAILED(group->GetActiveTab(active.Put())) || !active) return E_FAIL;
  if ((controller_ && controller_->IsTabClosing(active.Get()) == 1) || active.Get() != tab.Get()) {
    ++retries_;
    return E_FAIL;
  }
  HWND mainWindow = GetWidgetHwnd(u"MainWindow");
  // This may be null while activation changes hands, which does not count as another application.
  HWND foreground = ::GetForegroundWindow();
  // Behind another application, or with the search bar or another child holding the keys, the
  // page does not take the focus; the tab is only recorded.
  if ((foreground && foreground != mainWindow) || TabBool(tab.Get(), u"focus-to-searchbar", false) ||
      ::GetFocus() != mainWindow) {
    KillFocusTimer();
    return SetFocusedTab(tab.Get());
  }
  auto browser = BrowserOf(tab.Get());
  if (!browser) return E_FAIL;
  std::u16string id = IdOf(tab.Get());
  if (id.empty()) return E_FAIL;
  // The page already recorded lets go and takes the focus anew. Both commands are sent even if the
  // first fails, and either failure counts as one try.
  if (id == focusedId_) {
    bool failed = browser->ExecuteCommand(u"killfocus", nullptr, nullptr) != 0;
    failed = browser->ExecuteCommand(u"focus", nullptr, nullptr) != 0 || failed;
    if (failed) ++retries_;
    else KillFocusTimer();
    return S_OK;
  }
  if (browser->ExecuteCommand(u"focus", nullptr, nullptr) != 0) {
    ++retries_;
    return S_OK;
  }
  KillFocusTimer();
  // Comes after the page has accepted the focus, so a refusal leaves the earlier tab recorded.
  return SetFocusedTab(tab.Get());
}

}  // namespace tab
