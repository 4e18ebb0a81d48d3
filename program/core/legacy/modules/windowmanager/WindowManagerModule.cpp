#include "modules/windowmanager/WindowManagerModule.h"

#include <atomic>

#include "base/LegacyBrowserHelpers.h"
#include "base/LegacyEventSinks.h"

namespace {

// One close at a time in the process: a sink that closes a window from inside another close's
// announcement is refused. Everything runs on the UI thread, so a flag serves as the try-lock
// and stays well defined when the same thread asks again.
std::atomic_flag g_closing = ATOMIC_FLAG_INIT;

class CloseGuard {
 public:
  CloseGuard() : held_(!g_closing.test_and_set()) {}
  CloseGuard(const CloseGuard&) = delete;
  CloseGuard& operator=(const CloseGuard&) = delete;
  ~CloseGuard() {
    if (held_) g_closing.clear();
  }
  bool Held() const { return held_; }

 private:
  const bool held_;
};

template <class Visit>
void AnnounceToWindowSinks(Visit visit) {
  ForEachLegacySink<YIWindowEventSink>([&](YIWindowEventSink* sink) { return visit(sink); });
}

std::u16string TabId(YzITab* tab) {
  StringPtr id;
  if (tab) tab->GetId(id.Put());
  return GetStdStringFromInterface(id.Get(), u"");
}

}  // namespace

WindowManagerModule::WindowManagerModule()
    : LegacyModule(u"{38B2D015-7A92-4143-B469-94AE80AEA3D0}") {
  tabs_ = PluginByName<YzITabManager>("TabManager");
  controller_ = TabControllerOf(tabs_.Get());
}

YIWindow* WindowManagerModule::WindowOfTab(YzITab* tab) const {
  UnknownPtr object;
  if (!controller_ || !tab || FAILED(controller_->GetTabBrowser(tab, object.Put())) || !object) return nullptr;
  return object.As<YIWindow>().Detach();
}

ComPtr<YzITab> WindowManagerModule::TabOfWindow(YIWindow* window) const {
  return window ? TabOfBrowserObject(tabs_.Get(), window) : ComPtr<YzITab>();
}

ComPtr<YzITabGroup> WindowManagerModule::CurrentGroup() const {
  ComPtr<YzITabGroup> group;
  if (!tabs_ || FAILED(tabs_->GetCurrentGroupOrFirst(group.Put()))) return {};
  return group;
}

int WindowManagerModule::GetWindowCount() {
  ComPtr<YzITabGroup> group = CurrentGroup();
  INT count = 0;
  if (!group || FAILED(group->GetTabCount(&count))) return 0;
  return count;
}

YIWindow* WindowManagerModule::GetWindow(int index) {
  if (index < 0 || index >= GetWindowCount()) return nullptr;
  ComPtr<YzITabGroup> group = CurrentGroup();
  ComPtr<YzITab> tab;
  if (!group || FAILED(group->GetTab(index, tab.Put()))) return nullptr;
  return WindowOfTab(tab.Get());
}

bool WindowManagerModule::AddWindow(YIWindow* window) {
  ComPtr<YzITab> tab;
  ComPtr<YzITabGroup> group = CurrentGroup();
  if (tabs_ && SUCCEEDED(tabs_->NewTab(tab.Put())) && tab && group) group->AddTab(tab.Get());
  AnnounceToWindowSinks([&](YIWindowEventSink* sink) {
    sink->OnNewWindow(window);
    return false;
  });
  if (tabs_ && tab) tabs_->ActivateTab(tab.Get());
  return true;
}

YIWindow* WindowManagerModule::GetActiveWindow() {
  ComPtr<YzITab> tab;
  if (!tabs_ || FAILED(tabs_->GetActiveTab(tab.Put()))) return nullptr;
  return WindowOfTab(tab.Get());
}

void WindowManagerModule::ActivateWindow(YIWindow* window) {
  ComPtr<YzITab> tab = TabOfWindow(window);
  if (!tab) return;
  const std::u16string id = TabId(tab.Get());
  ComPtr<YIWindow> previous = ComPtr<YIWindow>::Adopt(GetActiveWindow());
  ComPtr<YIWindow> held(window);  // a sink may close the tab, which may release the window
  tabs_->ActivateTab(tab.Get());
  bool gone = false;
  AnnounceToWindowSinks([&](YIWindowEventSink* sink) {
    sink->OnActiveWindowChanged(previous.Get(), window);
    if (id.empty()) return false;
    ComPtr<YzITab> still;
    gone = FAILED(tabs_->FindTab(id.c_str(), still.Put())) || !still;
    return gone;
  });
  if (gone) ActivateWindow(previous.Get());
}

YIWindow* WindowManagerModule::GetTargetWindow() {
  ComPtr<YzITabGroup> group = CurrentGroup();
  ComPtr<YzITab> tab;
  if (group && SUCCEEDED(group->GetTargetTab(tab.Put())) && tab) return WindowOfTab(tab.Get());
  return GetActiveWindow();
}

void WindowManagerModule::SetTargetWindow(YIWindow* window) {
  ComPtr<YzITabGroup> group = CurrentGroup();
  if (!group) return;
  if (!window) {
    group->SetTargetTab(nullptr);
    return;
  }
  if (ComPtr<YzITab> tab = TabOfWindow(window)) group->SetTargetTab(tab.Get());
}

bool WindowManagerModule::CloseWindowEx(YIWindow* window, UINT_PTR, UINT_PTR) {
  CloseGuard guard;
  if (!guard.Held()) return false;
  // Deleting the tab may release the window; it stays alive for the announcement.
  ComPtr<YIWindow> held(window);
  if (!tabs_) return false;
  if (GetWindowCount() == 1) {
    AnnounceToWindowSinks([&](YIWindowEventSink* sink) {
      sink->WindowEventReserved(reinterpret_cast<UINT_PTR>(window));
      return false;
    });
    if (ComPtr<YzITab> tab = TabOfWindow(window)) tabs_->DeleteTab(tab.Get());
    return true;
  }
  ComPtr<YzITab> tab = TabOfWindow(window);
  if (!tab) return false;
  tabs_->DeleteTab(tab.Get());
  AnnounceToWindowSinks([&](YIWindowEventSink* sink) {
    sink->OnCloseWindow(window);
    return false;
  });
  return true;
}
