// The history actions of the back and forward buttons, which key chords, gestures and menus run
// by name as well.
#include "ForwardBackButton.h"
#include "TabModelSupport.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/ValueFunctions.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIPopupFrameManager.h"
#include "core_library/YzIServices.h"

namespace toolbar {
namespace {

// The tab comes from GetActionTargetTab, so a chord pressed while a popup frame is in front steps
// that frame's tab and not the main window's. Without a browser nothing happens.
void StepHistory(const char16_t* command) {
  auto tab = GetActionTargetTab();
  // The browser applies its own rules; the navigation lock is not asked here.
  if (auto browser = EnsuredBrowserOf(tab.Get())) browser->ExecuteCommand(command, nullptr, nullptr);
}

// A missing browser or a failed read gives a null list, which the caller keeps apart from an empty
// one: an empty list can still take an entry, a null one cannot.
ComPtr<YzIArray> TabList(YzIBrowser* browser, const char16_t* name) {
  UnknownPtr value;
  if (!browser || FAILED(browser->GetProperty(name, value.Put()))) return {};
  return CopiedList(ListOf(value.Get()).Get());
}

}  // namespace

ComPtr<YzITab> GetActionTargetTab() {
  const HWND foreground = GetForegroundWindow();
  if (foreground && foreground == GetWidgetHwnd(u"MainWindow")) return ShownTab();
  // When the lookup finds no frame for the foreground window, the number -1 is not used and the
  // returned tab is null.
  auto frames = PluginByName<YzIPopupFrameManager>("PopupFrameManager");
  INT frame = -1;
  ComPtr<YzITab> tab;
  if (frames && SUCCEEDED(frames->GetFrameNoOfWindow(foreground, &frame))) frames->GetFrameTab(frame, tab.Put());
  return tab;
}

// Both lists run from the nearest entry to the farthest. With back [B, A], page C and forward [D],
// going back opens B with back [A] and forward [C, D].
void OpenHistoryEntryInNewTab(bool forward) {
  auto current = ShownTab();
  auto browser = EnsuredBrowserOf(current.Get());
  auto tabs = TabManager();
  if (!browser || !tabs) return;
  ComPtr<YzITab> opened;
  ComPtr<YzITabGroup> group;
  if (FAILED(tabs->NewTab(opened.Put())) || !opened || FAILED(tabs->GetCurrentGroupOrFirst(group.Put())) || !group)
    return;
  // At every stop from here the new tab goes without being added anywhere.
  if (!forward && IsHeldByNavigationLock(current.Get())) return;
  // Copies: the lists change below, and a browser may hand out its own.
  auto back = TabList(browser.Get(), u"__back-history");
  auto ahead = TabList(browser.Get(), u"__forward-history");
  YzIArray* from = forward ? ahead.Get() : back.Get();
  YzIArray* to = forward ? back.Get() : ahead.Get();
  UINT count = 0;
  UnknownPtr entry;
  // The list stepped from must have an entry. The other may be empty, since it only receives the
  // current page.
  if (!from || !to || FAILED(from->GetCount(&count)) || count == 0 || FAILED(from->GetAt(0, entry.Put()))) return;
  tab::SetTabText(opened.Get(), u"uri", EntryText(entry.Get(), u"uri"));
  tab::SetTabText(opened.Get(), u"title", EntryText(entry.Get(), u"title"));
  // The entry for the current page is built before either list changes, so a failure here leaves
  // both as they were.
  auto here = tab::MakeParameters({{u"uri", tab::TabText(current.Get(), u"uri")}, {u"title", tab::TabText(current.Get(), u"title")}});
  if (!here) return;
  to->Insert(0, here.Get());
  from->RemoveAt(0);
  auto backValue = MakeInterfaceVariant(back.Get()), aheadValue = MakeInterfaceVariant(ahead.Get());
  opened->SetProperty(u"__back-history", backValue.Get());
  opened->SetProperty(u"__forward-history", aheadValue.Get());
  // The tab joins the group only now, with its address, title and both lists already set.
  group->AddTab(opened.Get());
  // Activation is optional: without the service, or with another value than "true", the tab has
  // been added but ActivateTab is not called.
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (properties && ReadSettingText(properties.Get(), u"client.TabDockSetting-ActivateNewWindow") == u"true")
    tabs->ActivateTab(opened.Get());
}

void RegisterHistoryActions() {
  auto actions = PluginByName<YzIActionManager>("ActionManager");
  if (!actions) return;
  const std::pair<const char16_t*, ActionFunction> rows[] = {
      {u"GoBack", [](YzIStringDictionary*) { StepHistory(u"goback"); }},
      {u"GoBackInNewTab", [](YzIStringDictionary*) { OpenHistoryEntryInNewTab(false); }},
      {u"GoForward", [](YzIStringDictionary*) { StepHistory(u"goforward"); }},
      {u"GoForwardInNewTab", [](YzIStringDictionary*) { OpenHistoryEntryInNewTab(true); }},
  };
  for (const auto& [name, function] : rows) {
    // Adopt takes over the reference MakeAction returns, so it is released at the end of each
    // round.
    auto action = ComPtr<YzIAction>::Adopt(MakeAction(function));
    if (action) actions->RegisterAction(1, name, action.Get(), nullptr);
  }
}

}  // namespace toolbar
