// The actions that the default bindings run and no other component registers yet: going back
// and forward in the target tab's history, and selecting a tab of the current group by its
// place.
#include <set>

#include "ActionHelpers.h"
#include "InputHandler.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIPopupFrameManager.h"

namespace input {

namespace {

constexpr LPCWSTR kOwnActions[] = {u"GoBack", u"GoForward", u"SelectTabAt"};

// The front tab of the main window when it is in front, else the tab of the popup frame in
// front; none when neither is.
ComPtr<YzITab> GetActionTargetTab() {
  const HWND foreground = GetForegroundWindow();
  ComPtr<YzITab> tab;
  if (foreground && foreground == GetWidgetHwnd(u"MainWindow")) {
    if (auto tabs = PluginByName<YzITabManager>("TabManager")) tabs->GetActiveTab(tab.Put());
    return tab;
  }
  auto frames = PluginByName<YzIPopupFrameManager>("PopupFrameManager");
  INT frame = -1;
  if (frames && SUCCEEDED(frames->GetFrameNoOfWindow(foreground, &frame))) frames->GetFrameTab(frame, tab.Put());
  return tab;
}

ActionFunction HistoryStep(LPCWSTR command) {
  return [command](YzIStringDictionary*) {
    auto tab = GetActionTargetTab();
    auto tabs = PluginByName<YzITabManager>("TabManager");
    if (!tab || !tabs) return;
    ComPtr<YzITabController> controller;
    if (SUCCEEDED(tabs->GetTabController(controller.Put())) && controller) controller->EnsureBrowserExists(tab.Get());
    ComPtr<YzIBrowser> browser;
    if (SUCCEEDED(tab->GetBrowser(browser.Put())) && browser) browser->ExecuteCommand(command, nullptr, nullptr);
  };
}

// "SelectTabAt(n)" activates the n-th tab (from 1) of the current group, "SelectTabAt(last)"
// its last; a place past the end selects nothing.
void SelectTabAt(YzIStringDictionary* args) {
  const std::u16string place = ArgumentText(args, u"params");
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabGroup> group;
  if (!tabs || FAILED(tabs->GetCurrentGroupOrFirst(group.Put())) || !group) return;
  INT count = 0;
  if (FAILED(group->GetTabCount(&count)) || count <= 0) return;
  INT index;
  if (place == u"last") {
    index = count - 1;
  } else {
    if (place.empty() || place.size() > 4 || place.find_first_not_of(u"0123456789") != std::u16string::npos) return;
    index = std::stoi(std::string(place.begin(), place.end())) - 1;
  }
  if (index < 0 || index >= count) return;
  ComPtr<YzITab> tab;
  if (SUCCEEDED(group->GetTab(index, tab.Put())) && tab) tabs->ActivateTab(tab.Get());
}

ActionFunction OwnAction(LPCWSTR name) {
  const std::u16string n(name);
  if (n == u"GoBack") return HistoryStep(u"goback");
  if (n == u"GoForward") return HistoryStep(u"goforward");
  return &SelectTabAt;
}

}  // namespace

void InputHandler::RegisterOwnActions() {
  auto actions = PluginByName<YzIActionManager>("ActionManager");
  if (!actions) return;
  std::set<std::u16string> known;
  ComPtr<YzIStringArray> names;
  if (SUCCEEDED(actions->GetActionNames(names.Put())) && names)
    CollectAndVisitStrings(names.Get(), [&](const CStringW& name) { known.insert(name.GetString()); });
  for (LPCWSTR name : kOwnActions) {
    // A component that registered the name first keeps it, and keeps it when this one goes.
    if (known.count(name)) continue;
    auto action = ComPtr<YzIAction>::Adopt(MakeAction(OwnAction(name)));
    if (action && SUCCEEDED(actions->RegisterAction(1, name, action.Get(), nullptr))) ownActions_.push_back(name);
  }
}

void InputHandler::UnregisterOwnActions() {
  auto actions = PluginByName<YzIActionManager>("ActionManager");
  if (actions)
    for (const auto& name : ownActions_) actions->UnregisterAction(name.c_str());
  ownActions_.clear();
}

}  // namespace input
