// The "TabBar." commands on the tab model: opening, selecting, stepping, pinning, locking and
// closing tabs, with the questions that guard closing a tab of a locked group or a protected tab.
#include "TabBarWidget.h"
#include "TabModelSupport.h"
#include "WidgetElementAccess.h"
#include "core_library/FunctionTask.h"
#include "core_library/InputBox.h"
#include "core_library/MessageBoxes.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzITaskService.h"

namespace tab {
namespace {

using widget_access::Parameter;

constexpr char16_t kMainWindow[] = u"MainWindow";
constexpr char16_t kConfirmLockedGroupKey[] = u"client.TabGroup-ConfirmWhenCloseTabInLockedGroup";

constexpr DWORD kUnlock = 1;
constexpr DWORD kLock = 2;
constexpr DWORD kToggle = 0x80000000u;

LPCWSTR Translate(LPCWSTR text, int line) { return TranslateText(text, "TabBarWidget", line); }

// The model objects every command needs, looked up as the command arrives.
struct Model {
  ComPtr<YzITabManager> manager;
  ComPtr<YzITabController> controller;
  bool Load() {
    manager = PluginByName<YzITabManager>("TabManager");
    return manager && SUCCEEDED(manager->GetTabController(controller.Put())) && controller;
  }
  ComPtr<YzITabGroup> TargetGroup() const {
    ComPtr<YzITabGroup> group;
    if (FAILED(manager->GetTargetGroup(group.Put()))) group.Reset();
    return group;
  }
  ComPtr<YzITab> TargetTab() const {
    ComPtr<YzITab> tab;
    auto group = TargetGroup();
    if (!group || FAILED(group->GetTargetTab(tab.Put()))) tab.Reset();
    return tab;
  }
  ComPtr<YzITab> Find(const std::u16string& id) const {
    ComPtr<YzITab> tab;
    if (id.empty() || FAILED(manager->FindTab(id.c_str(), tab.Put()))) tab.Reset();
    return tab;
  }
};

// Whether to close a tab of a locked group; asks when the user wants to be asked, and keeps the
// "do not ask again" answer.
bool ConfirmCloseInLockedGroup(bool pinnedClose) {
  if (!ReadSettingFlag(ServiceByName<YzIPropertyService>("PropertyService").Get(), kConfirmLockedGroupKey, false))
    return true;
  InputBox box;
  box.SetCaption(pinnedClose ? Translate(u"Tablet を閉じる", __LINE__) : Translate(u"タブを閉じる", __LINE__));
  box.SetMessage(pinnedClose ? Translate(u"保護されたタブグループ内の Tablet を閉じますか？", __LINE__)
                             : Translate(u"保護されたタブグループ内のタブを閉じますか？", __LINE__));
  box.SetInput(false, u"", false, false);
  box.SetButtonTexts(Translate(u"はい(&Y)", __LINE__), Translate(u"いいえ(&N)", __LINE__));
  box.SetCheckBox(true, Translate(u"次回から表示しない(&D)", __LINE__), false);
  const INT_PTR answer = box.DoModal(GetActiveWindow());
  if (auto properties = ServiceByName<YzIPropertyService>("PropertyService"))
    properties->SetValue(kConfirmLockedGroupKey, box.IsChecked() ? u"false" : u"true");
  return answer == IDOK;
}

int AskAboutProtectedTab() {
  if (auto properties = ServiceByName<YzIPropertyService>("PropertyService")) {
    properties->SetValue(u"app.msgbox.change", u"true");
    properties->SetValue(u"app.msgbox.yes", Translate(u"保護を解除", __LINE__));
    properties->SetValue(u"app.msgbox.no", Translate(u"タブを閉じる", __LINE__));
    properties->SetValue(u"app.msgbox.cancel", Translate(u"キャンセル", __LINE__));
  }
  return ShowMessageBox(Translate(u"保護されたタブを閉じようとしています", __LINE__), MB_YESNOCANCEL, 0,
                        u"Tarnwick 6", 0, nullptr);
}

}  // namespace

HRESULT TabBarWidget::OnNewTab(YzIStringDictionary* parameters) {
  Model model;
  ComPtr<YzITabGroup> group;
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!model.Load() || FAILED(model.manager->GetActiveGroup(group.Put())) || !group || !properties) return E_FAIL;
  const std::u16string action = Parameter(parameters, u"action");
  std::u16string uri;
  if (ReadSettingFlag(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                      u"client.ClientSetting-OpenBlankWhenNewWindow", false))
    uri = u"about:blank";
  else
    uri = Parameter(parameters, u"newtab-uri");
  if (uri.empty())
    uri = ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(), u"app.tab.home-url");
  // A profile without a home page or a new-tab page still gets its new tab: the blank page,
  // where an empty address would open nothing and the user's command would seem lost.
  if (uri.empty()) uri = u"about:blank";
  auto options =
      MakeParameters({{u"new", u"true"},
                      {u"activate", ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                                                    u"client.TabDockSetting-ActivateNewWindow")},
                      {u"reuseblank", u"false"}});
  if (!options) return E_FAIL;
  if (!action.empty()) options->SetValue(u"effect-keyboard", u"false");
  ComPtr<YzITab> tab;
  const HRESULT opened = model.controller->OpenUri(uri.c_str(), group.Get(), options.Get(), tab.Put());
  RequestTabBarUpdate(true, kMainWindow);
  if (opened == S_OK && tab) {
    // Delivered later on the UI thread, once the new tab has settled in the strip.
    auto created = MakeParameters({{u"tab-id", IdOf(tab.Get())}});
    if (auto events = ServiceByName<YzIEventService>("EventService"))
      events->FireEvent(u"TabBarControl.NewTabCreated", u"", created.Get(), false, false, nullptr);
  }
  return S_OK;
}

HRESULT TabBarWidget::OnOpenNewUri(YzIStringDictionary* parameters) {
  if (!parameters) return E_INVALIDARG;
  Model model;
  if (!model.Load()) return E_FAIL;
  auto options =
      MakeParameters({{u"new", u"true"},
                      {u"reuseblank", u"true"},
                      {u"activate", ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                                                    u"client.BookmarkPanelSetting-ActivateNewWindow")}});
  return model.controller->OpenUri(Parameter(parameters, u"uri").c_str(), nullptr, options.Get(), nullptr);
}

HRESULT TabBarWidget::OnSelectTab(YzIStringDictionary* parameters) {
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabGroup> active;
  if (!manager || FAILED(manager->GetActiveGroup(active.Put())) || !active) return E_FAIL;
  ComPtr<YzITab> tab;
  const std::u16string id = Parameter(parameters, u"tab-id");
  if (id.empty() || FAILED(manager->FindTab(id.c_str(), tab.Put())) || !tab) return S_OK;
  ComPtr<YzITabGroup> group;
  // Tabs of other groups are not selected from the strip of the active one.
  if (FAILED(tab->GetGroup(group.Put())) || group.Get() != active.Get()) return S_OK;
  ComPtr<YzITabController> controller;
  if (FAILED(manager->GetTabController(controller.Put())) || !controller) return E_FAIL;
  if (SUCCEEDED(active->SetActiveTab(tab.Get()))) RequestTabBarUpdate(true, kMainWindow);
  return S_OK;
}

HRESULT TabBarWidget::OnStepTab(bool next) {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return E_FAIL;
  // Deferred so that the event that asked is finished first; each request is its own task, so
  // quick repeats all happen, in order.
  auto task = ComPtr<YzITask>::Adopt(MakeTask([next] {
    Model model;
    if (!model.Load()) return;
    if (auto group = model.TargetGroup()) group->SetTargetTab(nullptr);
    if (next)
      model.controller->SelectNextTab();
    else
      model.controller->SelectPreviousTab();
  }));
  return tasks->PostTask(task.Get(), next ? u"TabBar.NextTab" : u"TabBar.PrevTab", 0);
}

HRESULT TabBarWidget::OnPinOrNavigationLock(const std::u16string& name) {
  Model model;
  if (!model.Load()) return E_FAIL;
  auto tab = model.TargetTab();
  if (!tab) return E_FAIL;
  if (name == u"TabBar.Tablet" || name == u"TabBar.Untablet" || name == u"TabBar.ToggleTabletStatus") {
    bool pin = name == u"TabBar.Tablet";
    if (name == u"TabBar.ToggleTabletStatus") pin = TabText(tab.Get(), u"status-pin") != u"pinned";
    model.controller->SetTabPinned(tab.Get(), pin ? TRUE : FALSE);
  } else {
    const DWORD mode = name == u"TabBar.NavigationLock.Lock"     ? kLock
                       : name == u"TabBar.NavigationLock.UnLock" ? kUnlock
                                                                 : kToggle;
    model.controller->SetNavigationLock(tab.Get(), mode);
  }
  RequestTabBarUpdate(false, kMainWindow);
  return FireTabBarControlUpdateTab(tab.Get());
}

HRESULT TabBarWidget::OnLock(const std::u16string& name) {
  Model model;
  if (!model.Load()) return E_FAIL;
  auto tab = model.TargetTab();
  if (!tab) return E_FAIL;
  const DWORD mode = name == u"TabBar.Lock" ? kLock : name == u"TabBar.Unlock" ? kUnlock : kToggle;
  return model.controller->SetNavigationLock(tab.Get(), mode);
}

HRESULT TabBarWidget::OnFireForTargetTab(LPCWSTR eventName, bool refreshStrip) {
  Model model;
  if (!model.Load()) return E_FAIL;
  auto tab = model.TargetTab();
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!tab || !events) return E_FAIL;
  auto parameters = MakeParameters({{u"tab-id", IdOf(tab.Get())}});
  events->FireEventNow(eventName, parameters.Get(), nullptr);
  if (refreshStrip) RequestTabBarUpdateNow(false, kMainWindow);
  return S_OK;
}

HRESULT TabBarWidget::OnCloseTab(YzIEvent* event, YzIStringDictionary* parameters, bool pinnedClose) {
  Model model;
  if (!model.Load()) return E_FAIL;
  auto group = model.TargetGroup();
  if (!group) return E_FAIL;
  ComPtr<YzITab> tab = model.Find(Parameter(parameters, u"tab-id"));
  if (!tab) tab = model.TargetTab();
  if (!tab) return E_FAIL;
  const std::u16string tabId = IdOf(tab.Get());

  if (model.controller->IsGroupLocked(group.Get()) == S_OK) {
    if (!ConfirmCloseInLockedGroup(pinnedClose)) return S_OK;
  } else if (model.controller->IsCloseProtected(tab.Get()) == 1) {
    switch (AskAboutProtectedTab()) {
      case IDCANCEL:
        event->AddResult(u"cancelled");
        return S_OK;
      case IDYES:
        model.controller->SetNavigationLock(tab.Get(), kUnlock);
        event->AddResult(u"unlocked");
        return S_OK;
      case IDNO: model.controller->SetNavigationLock(tab.Get(), kUnlock); break;
      default: return S_OK;
    }
  }

  // The questions may have run anything; a tab that went meanwhile is not reported at all.
  tab = model.Find(tabId);
  if (!tab) return S_OK;
  if (pinnedClose) SetTabBool(tab.Get(), u"status-allow-close-anyway", true);
  // Callers count a close by its result, so a deletion that a listener refused, or one that is
  // only waiting, is reported as not done.
  event->AddResult(model.manager->DeleteTab(tab.Get()) == S_OK ? u"closed" : u"cancelled");
  return S_OK;
}

}  // namespace tab
