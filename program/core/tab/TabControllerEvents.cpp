// The tab controller's reactions to the client's events: options, close requests, the manager's
// and groups' announcements, the engines' events, the private switch, the end of the client,
// the addresses a second start hands over and multi-open mode. UI thread, inside the firing call.
#include <cstdio>

#include "TabController.h"
#include "TabFocusManager.h"
#include "TabManager.h"
#include "TabModelSupport.h"
#include "core_library/FunctionTask.h"
#include "core_library/InputBox.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ShellHelpers.h"
#include "core_library/StringEncoding.h"
#include "core_library/SystemInfo.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueConversions.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzITaskService.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace tab {
namespace {

constexpr char16_t kMultiOpenTask[] = u"YzTabController.MultiOpenWatch";
constexpr char16_t kInternetOptionTask[] = u"YzTabController.InternetOptin.Trident";

HRESULT Complete(YzIEvent* event) { return event ? event->Reserved() : S_OK; }

ComPtr<YzIStringDictionary> ParametersOf(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put()))) return {};
  return parameters;
}

std::u16string Parameter(YzIStringDictionary* parameters, LPCWSTR key) {
  StringPtr value;
  if (!parameters || FAILED(parameters->GetValue(key, value.Put())) || !value) return {};
  return TextOf(value.Get());
}

// The address of a piece handed over: the target of an Internet shortcut file, else the piece.
std::u16string ShortcutTarget(const std::u16string& piece, bool* isShortcut) {
  *isShortcut = EndsWithNoCase(piece, u".url") || EndsWithNoCase(piece, u".website");
  if (!*isShortcut) return piece;
  CStringW read = ReadInternetShortcutUrl(CStringW(piece.c_str()));
  return std::u16string(read.GetString(), read.GetLength());
}

}  // namespace

bool TabController::GroupHasNonBlankTab(YzITabGroup* group) {
  INT count = 0;
  if (!group) return false;
  group->GetTabCount(&count);
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzITab> tab;
    if (FAILED(group->GetTab(i, tab.Put())) || !tab) continue;
    auto browser = BrowserOf(tab.Get());
    std::u16string uri = browser ? BrowserText(browser.Get(), u"uri") : TabText(tab.Get(), u"uri");
    if (!uri.empty() && uri != u"about:blank") return true;
  }
  return false;
}

void TabController::CancelControllerTasks() {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return;
  for (LPCWSTR name : {u"YzTabController.EnterEcoMode", u"YzTabController.RegisterTimeout.SaveSnapshot",
                       u"YzTabController.RegisterDelayDeleteTab"})
    tasks->CancelTask(name);
}

HRESULT TabController::OnOptionOrTabEvent(LPCWSTR eventId, YzIEvent* event) {
  auto parameters = ParametersOf(event);
  if (!eventId || !parameters) return E_INVALIDARG;
  if (!owner_) return Complete(event);
  ComPtr<TabController> self(this);
  std::u16string id(eventId);
  std::u16string sub = Parameter(parameters.Get(), u"event");
  std::u16string windowId = Parameter(parameters.Get(), u"window-id");
  bool before = Parameter(parameters.Get(), u"timing") == u"before";

  if (id == u"Option.Changed" || id == u"Option.Closed") {
    ReadTabDockSettings();
    ScheduleMemoryEcoMode();
    UpdateHomeUrl();
    std::u16string engine = ReadSetting(u"client.ClientSetting-DefaultBrowserGuid");
    if (engine != rememberedDefaultEngine_) {
      rememberedDefaultEngine_ = engine;
      owner_->ScheduleReservedTab(1000);
    }
  } else if (id == u"Option.Open") {
    rememberedDefaultEngine_ = ReadSetting(u"client.ClientSetting-DefaultBrowserGuid");
  } else if (id == u"Tab.Action.CloseRightward" || id == u"Tab.Action.CloseLeftward" ||
             id == u"Tab.Action.CloseExceptActive" || id == u"Tab.Action.CloseAll") {
    if (id == u"Tab.Action.CloseRightward") CloseRightwardTabs();
    else if (id == u"Tab.Action.CloseLeftward") CloseLeftwardTabs();
    else if (id == u"Tab.Action.CloseExceptActive") CloseAllTabExceptTarget();
    else CloseAllTab();
    auto menu = MakeParameters({{u"id", u"tabhover-popup"}});
    FireNow(u"XmlWidget.MenuHide", menu.Get());
    menu->SetValue(u"window-id", windowId.c_str());
    FireNow(u"XmlWidget.Update", menu.Get());
    ComPtr<YzITabGroup> target;
    if (SUCCEEDED(owner_->GetTargetGroup(target.Put())) && target) target->SetTargetTab(nullptr);
  } else if (id == u"TabManager.Action.PopRecentlyHistory") {
    owner_->LoadRecentlyTab(Parameter(parameters.Get(), u"tab-id"));
  } else if (id == u"TabManager.Action.ClearRecentlyTab") {
    owner_->ClearRecentlyClosed();
  } else if (id == u"TabManager.Action.EnterEcoMode") {
    EnterEcoMode(ParseBoolText(Parameter(parameters.Get(), u"destroy-extra-browser"), false),
                 ParseBoolText(Parameter(parameters.Get(), u"estimate-only"), false));
  } else if (id == u"TabManager.Action.EnterMemoryEcoMode") {
    EnterMemoryEcoMode();
  } else if (id == u"TabManager.Changed") {
    std::u16string groupId = Parameter(parameters.Get(), u"group-id");
    if (sub == u"DeleteTab" && before && !owner_->IsClosed()) {
      ComPtr<YzITab> tab;
      if (FAILED(owner_->FindTab(Parameter(parameters.Get(), u"tab-id").c_str(), tab.Put())) || !tab) return E_FAIL;
      owner_->PushRecentlyClosed(tab.Get());
    } else if (sub == u"NewTab" && !before) {
      if (controllerMode_ == 2) controllerMode_ = 1;
    } else if (sub == u"SetCurrentGroup" && !before) {
      ComPtr<YzITabGroup> group;
      if (FAILED(owner_->FindGroup(groupId.c_str(), group.Put())) || !group) return E_FAIL;
      ComPtr<YzITab> active;
      if (SUCCEEDED(group->GetActiveTab(active.Put())) && active && IsTabClosing(active.Get()) != 1) {
        owner_->QueueBrowserLoad(active.Get(), 500);
        RequestFocus(active.Get());
      }
    }
  } else if (id == u"TabController.Changed") {
    if (sub == u"CloseGroup" && before && !owner_->IsClosed() &&
        ReadBoolSetting(u"client.TabGroup-ConfirmOnCloseGroup", true)) {
      ComPtr<YzITabGroup> group;
      if (SUCCEEDED(owner_->FindGroup(Parameter(parameters.Get(), u"group-id").c_str(), group.Put())) && group &&
          GroupHasNonBlankTab(group.Get())) {
        InputBox box;
        box.SetMessage(TranslateText(u"グループを閉じるとグループ内の保護されていないすべてのタブが閉じられます。\nよろしいですか？",
                                     "TabController", __LINE__));
        box.SetInput(false, u"", false, false);
        box.SetButtonTexts(TranslateText(u"はい(&Y)", "TabController", __LINE__),
                           TranslateText(u"いいえ(&N)", "TabController", __LINE__));
        box.SetCheckBox(true, TranslateText(u"次回から表示しない(&D)", "TabController", __LINE__), false);
        if (box.DoModal(GetActiveWindow()) != IDOK) {
          event->AddResult(u"cancel");
          return Complete(event);
        }
        if (box.IsChecked())
          if (auto properties = PropertyServiceOf()) properties->SetValue(u"client.TabGroup-ConfirmOnCloseGroup", u"false");
      }
    }
  } else if (id == u"TabController.NewTab") {
    auto tabBar = MakeParameters({{u"newtab-uri", ResolveNewTabUri(Parameter(parameters.Get(), u"newtab"))}});
    FireNow(u"TabBar.NewTab", tabBar.Get());
  } else if (id == u"Tab.Changed") {
    std::u16string tabId = Parameter(parameters.Get(), u"tab-id");
    if (sub == u"SetProperty" && !before) {
      ApplyTabOption(tabId.c_str(), Parameter(parameters.Get(), u"key").c_str(), Parameter(parameters.Get(), u"value").c_str());
    } else if (sub == u"SetBrowser" && !before) {
      ComPtr<YzITab> tab, active;
      if (SUCCEEDED(owner_->FindTab(tabId.c_str(), tab.Put())) && tab && SUCCEEDED(owner_->GetActiveTab(active.Put())) &&
          active && IdOf(tab.Get()) == IdOf(active.Get()))
        if (auto browser = BrowserOf(tab.Get())) SetBrowserBool(browser.Get(), u"active", true);
    }
  } else if (id == u"TabGroup.Changed") {
    if (sub == u"RemoveTab" && before) {
      ComPtr<YzITab> tab;
      if (SUCCEEDED(owner_->FindTab(Parameter(parameters.Get(), u"tab-id").c_str(), tab.Put())) && tab &&
          IsCloseProtected(tab.Get()) == 1) {
        event->AddResult(u"canceled");
        return Complete(event);
      }
    } else if (sub == u"SetActiveTab" && !before) {
      ComPtr<YzITab> tab;
      if (SUCCEEDED(owner_->FindTab(Parameter(parameters.Get(), u"new-tab-id").c_str(), tab.Put())) && tab)
        SetTabBool(tab.Get(), u"read", true);
    }
  } else if (id == u"Client.CopyData.OpenUris") {
    OpenCopyDataUris(Parameter(parameters.Get(), u"uris"));
  }
  return Complete(event);
}

void TabController::OpenCopyDataUris(const std::u16string& uris) {
  if (!owner_) return;
  ComPtr<TabController> self(this);
  std::vector<std::u16string> pieces;
  std::size_t start = 0;
  while (start <= uris.size() && !uris.empty()) {
    std::size_t end = uris.find(u'\t', start);
    if (end == std::u16string::npos) end = uris.size();
    pieces.push_back(uris.substr(start, end - start));
    start = end + 1;
  }
  auto options = MakeParameters({{u"new", u"true"}, {u"reuseblank", u"true"}, {u"activate", u"false"}});
  ComPtr<YzITabGroup> group;
  if (GetGroupForNewTab(group.Put()) == S_FALSE || !group) {
    group.Reset();
    owner_->GetCurrentGroupOrFirst(group.Put());
  }
  bool first = true;
  ComPtr<YzITab> last;
  for (const auto& piece : pieces) {
    bool shortcut = false;
    std::u16string address = ShortcutTarget(piece, &shortcut);
    if (address.empty()) continue;
    // Another program's request must not run script in whatever page is active.
    if (IsJavascriptUri(address)) continue;
    if (!first) options->SetValue(u"reuseblank", u"false");
    first = false;
    ComPtr<YzITab> opened;
    if (SUCCEEDED(OpenUri(address.c_str(), group.Get(), options.Get(), opened.Put())) && opened) last = opened;
  }
  if (group) owner_->SetCurrentGroup(group.Get());
  if (last && ReadBoolSetting(u"client.ClientSetting-ActivateWhenParam", true)) owner_->ActivateTab(last.Get());
}

HRESULT TabController::OnBrowserDestroy(LPCWSTR, YzIEvent* event) {
  auto parameters = ParametersOf(event);
  if (owner_ && parameters) {
    ComPtr<YzITab> tab;
    if (SUCCEEDED(FindTabByBrowserId(Parameter(parameters.Get(), u"browser-id").c_str(), tab.Put())) && tab)
      owner_->DeleteTab(tab.Get());
  }
  return Complete(event);
}

HRESULT TabController::OnExecuteJavascript(LPCWSTR, YzIEvent* event) {
  ComPtr<YzITabGroup> current;
  if (!owner_ || FAILED(owner_->GetCurrentGroupOrFirst(current.Put())) || !current) return E_FAIL;
  auto parameters = ParametersOf(event);
  if (parameters && Parameter(parameters.Get(), u"script-id") == u"__search_forms" &&
      Parameter(parameters.Get(), u"event") == u"Result") {
    std::u16string result = Parameter(parameters.Get(), u"result");
    ComPtr<YzITab> tab;
    if (SUCCEEDED(FindTabByBrowserId(Parameter(parameters.Get(), u"browser-id").c_str(), tab.Put())) && tab) {
      std::u16string url, charset, referrer;
      bool parsed = result.empty();
      if (!parsed) {
        try {
          auto form = ComPtr<YzIStringDictionary>::FromHolder(PtreeJsonTextToValue(result));
          url = Parameter(form.Get(), u"url");
          charset = Parameter(form.Get(), u"accept-charset");
          referrer = Parameter(form.Get(), u"referrer");
          parsed = true;
        } catch (...) {
          // A result that is no JSON leaves what the tab had.
        }
      }
      if (parsed) {
        SetTabText(tab.Get(), u"search_form_url", url);
        SetTabText(tab.Get(), u"search_form_charset", charset);
        SetTabText(tab.Get(), u"search_form_referrer", referrer);
      }
    }
  }
  return Complete(event);
}

HRESULT TabController::OnWidgetActivate(LPCWSTR, YzIEvent* event) {
  auto parameters = ParametersOf(event);
  if (!parameters) return E_FAIL;
  if (owner_ && Parameter(parameters.Get(), u"window-id") == u"MainWindow") {
    HWND window = GetWidgetHwnd(u"MainWindow");
    ComPtr<YzITab> active;
    if (window && ::GetFocus() == window && SUCCEEDED(owner_->GetActiveTab(active.Put())) && active &&
        IsTabClosing(active.Get()) != 1)
      RequestFocus(active.Get());
  }
  return Complete(event);
}

HRESULT TabController::OnGetBrowserCount(LPCWSTR, YzIEvent* event) {
  INT trident = 0, chromium = 0;
  if (owner_ && event && SUCCEEDED(owner_->CountBrowsersByEngine(&trident, &chromium))) {
    char text[64];
    std::snprintf(text, sizeof text, "Trident:%lu, Blink:%lu, ", static_cast<unsigned long>(trident),
                  static_cast<unsigned long>(chromium));
    event->AddResult(tw::Utf8ToUtf16(text).c_str());
  }
  return Complete(event);
}

HRESULT TabController::OnChangeTabOrderActiveBack(LPCWSTR, YzIEvent* event) {
  auto parameters = ParametersOf(event);
  if (!parameters) return E_INVALIDARG;
  ComPtr<YzITab> tab, active;
  ComPtr<YzITabGroup> group;
  if (!owner_ || FAILED(owner_->FindTab(Parameter(parameters.Get(), u"tab-id").c_str(), tab.Put())) || !tab ||
      FAILED(tab->GetGroup(group.Put())) || !group || FAILED(group->GetActiveTab(active.Put())) || !active)
    return E_FAIL;
  SetTabText(tab.Get(), u"z-order", TabText(active.Get(), u"z-order"));
  SetTabText(active.Get(), u"z-order", owner_->NextZOrder());
  return Complete(event);
}

HRESULT TabController::OnCloseTabSegment(LPCWSTR, YzIEvent* event) {
  auto parameters = ParametersOf(event);
  if (!parameters) return E_INVALIDARG;
  ComPtr<YzITab> tab;
  ComPtr<YzITabGroup> group;
  if (owner_ && SUCCEEDED(owner_->FindTab(Parameter(parameters.Get(), u"tab-id").c_str(), tab.Put())) && tab &&
      SUCCEEDED(tab->GetGroup(group.Put())) && group)
    if (TabGroup* own = owner_->FindGroupObject(group.Get())) own->CloseSectionOf(tab.Get());
  return Complete(event);
}

HRESULT TabController::OnMoveGroup(LPCWSTR, YzIEvent* event) {
  auto parameters = ParametersOf(event);
  if (!parameters) return E_INVALIDARG;
  ComPtr<YzITab> tab;
  ComPtr<YzITabGroup> from, to;
  if (owner_ && SUCCEEDED(owner_->FindTab(Parameter(parameters.Get(), u"tab-id").c_str(), tab.Put())) && tab &&
      SUCCEEDED(tab->GetGroup(from.Put())) && from &&
      SUCCEEDED(owner_->FindGroup(Parameter(parameters.Get(), u"group-id").c_str(), to.Put())) && to) {
    from->RemoveTab(tab.Get());
    to->AddTab(tab.Get());
  }
  return Complete(event);
}

HRESULT TabController::OnTogglePrivate(LPCWSTR, YzIEvent* event) {
  ComPtr<YzITabGroup> group;
  if (!owner_ || FAILED(owner_->GetCurrentGroupOrFirst(group.Put())) || !group) return E_FAIL;
  ComPtr<TabController> self(this);
  bool wasPrivate = ParseBoolText(GroupText(group.Get(), u"private"), false);
  group->SetProperty(u"private", wasPrivate ? u"" : u"true");
  owner_->MarkSessionChanged();
  INT count = 0;
  group->GetTabCount(&count);
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzITab> tab;
    if (FAILED(group->GetTab(i, tab.Put())) || !tab || IsTabClosing(tab.Get()) == 1) continue;
    Tab* own = owner_->FindTabObject(tab.Get());
    if (own && own->HasBrowser()) SuspendTab(tab.Get());
  }
  ComPtr<YzITab> activated;
  if (SUCCEEDED(group->GetActivatedTab(activated.Put())) && activated) EnsureBrowserExists(activated.Get());
  return Complete(event);
}

HRESULT TabController::OnInternetOptionTrident(LPCWSTR, YzIEvent* event) {
  ComPtr<YzITab> tab;
  if (owner_ && SUCCEEDED(owner_->NewTab(tab.Put())) && tab) {
    SetTabText(tab.Get(), u"init-browser-guid", kTridentGuid);
    EnsureBrowserExists(tab.Get());
    if (auto browser = BrowserOf(tab.Get())) SetBrowserText(browser.Get(), u"uri", u"about:blank");
    internetOptionBusy_ = 0;
    if (auto tasks = ServiceByName<YzITaskService>("TaskService")) {
      std::u16string tabId = IdOf(tab.Get());
      // No reference: the controller cancels the task when it goes.
      auto task = ComPtr<YzITask>::Adopt(MakeTask([this, tabId] { WatchInternetOption(tabId); }));
      if (task) tasks->PostDelayedTask(task.Get(), kInternetOptionTask, 100, true);
    }
  }
  return Complete(event);
}

void TabController::WatchInternetOption(const std::u16string& tabId) {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  ComPtr<YzITab> tab;
  if (!owner_ || FAILED(owner_->FindTab(tabId.c_str(), tab.Put())) || !tab) {
    // The tab is gone for good: nothing is left to watch.
    if (tasks) tasks->CancelTask(kInternetOptionTask);
    return;
  }
  auto browser = BrowserOf(tab.Get());
  // A browser that is not there yet waits as a busy one does, within the same bound.
  if (!browser || ParseBoolText(BrowserText(browser.Get(), u"__busy"), false)) {
    if (++internetOptionBusy_ > 10 && tasks) tasks->CancelTask(kInternetOptionTask);
    return;
  }
  if (tasks) tasks->CancelTask(kInternetOptionTask);
  browser->ExecuteCommand(u"internetoption", nullptr, nullptr);
  owner_->QueueBrowserUnload(tab.Get(), 300);
}

HRESULT TabController::OnEngineDead(LPCWSTR, YzIEvent* event) {
  if (owner_) owner_->ReleaseReservedTabs();
  return Complete(event);
}

HRESULT TabController::OnEngineRestart(LPCWSTR, YzIEvent* event) {
  if (owner_) owner_->ScheduleReservedTab(1000);
  return Complete(event);
}

HRESULT TabController::OnClientClosing(LPCWSTR, YzIEvent* event) {
  auto parameters = ParametersOf(event);
  if (Parameter(parameters.Get(), u"timing") != u"before") {
    ComPtr<TabController> self(this);
    CancelControllerTasks();
    if (focus_) focus_->Cancel();
    if (owner_) owner_->Shutdown();
  }
  return Complete(event);
}

HRESULT TabController::OnClientFinalize(LPCWSTR, YzIEvent* event) {
  auto parameters = ParametersOf(event);
  if (Parameter(parameters.Get(), u"timing") == u"before") {
    ComPtr<TabController> self(this);
    if (owner_) owner_->Terminate();
    ReleaseRegistry();
  }
  return Complete(event);
}

HRESULT TabController::OnSetMultiOpenMode(LPCWSTR, YzIEvent* event) {
  if (multiOpen_) {
    if (event) event->AddResult(multiOpenGroupId_.c_str());
    return Complete(event);
  }
  multiOpen_ = true;
  if (!multiOpenWatch_) {
    auto tasks = ServiceByName<YzITaskService>("TaskService");
    if (!tasks) return E_FAIL;
    // No reference: the controller cancels the task when it goes.
    auto task = ComPtr<YzITask>::Adopt(MakeTask([this] { WatchMultiOpen(); }));
    if (!task) return E_FAIL;
    tasks->PostDelayedTask(task.Get(), kMultiOpenTask, 100, true);
    multiOpenWatch_ = true;
  }
  return Complete(event);
}

HRESULT TabController::OnIsMultiOpenMode(LPCWSTR, YzIEvent* event) {
  if (event) event->AddResult(multiOpen_ ? u"true" : u"false");
  return Complete(event);
}

void TabController::WatchMultiOpen() {
  if (multiOpen_ && IsAltKeyDown()) return;
  ComPtr<TabController> self(this);
  if (multiOpen_) {
    multiOpen_ = false;
    ComPtr<YzITabGroup> group;
    if (owner_ && !multiOpenGroupId_.empty() && SUCCEEDED(owner_->FindGroup(multiOpenGroupId_.c_str(), group.Put())) &&
        group) {
      RenumberZOrder(group.Get());
      owner_->SetCurrentGroup(group.Get());
      multiOpenGroupId_.clear();
    }
  }
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelTask(kMultiOpenTask);
  multiOpenWatch_ = false;
}

}  // namespace tab
