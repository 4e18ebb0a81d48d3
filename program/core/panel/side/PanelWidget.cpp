/*
 * Builds the side panel's state from settings, connects it to the rest of the program and keeps
 * track of the active tab. The constructor reads tabs and display flags first, then subscribes
 * event handlers and registers named actions; Terminate takes these connections down again. After
 * construction, work arrives through those handlers and actions. They change shared members such
 * as activeTabGuid_ and layoutDirty_ and request a redraw instead of building layout themselves. A
 * tab switch is written to client.PanelWidget-LastTab, from which the Panel.DataLoaded handler
 * restores it.
 */
#include "PanelWidget.h"

#include <algorithm>

#include "PanelLabelHost.h"
#include "PanelSupport.h"
#include "TabModelSupport.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzITaskService.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/YzIWindow.h"
#include "labels/LabelPanel.h"
#include "platform/user.h"
#include "platform/utf16.h"
#include "trees/PanelTreeControls.h"

namespace panel {
namespace {

// Tab keys run from 1 to 98.
constexpr int kLastTabKey = 98;

// An empty identifier, an absent service and a failed lookup all come back as null, so callers
// have one result to test.
ComPtr<YzIWindow> TabWindow(const std::u16string& tabId) {
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  UnknownPtr found;
  if (!widgets || tabId.empty() || FAILED(widgets->Find(tabId.c_str(), found.Put())) || !found) return {};
  return found.As<YzIWindow>();
}

bool IsTabWindowVisible(const std::u16string& tabId) {
  ComPtr<YzIWindow> window = TabWindow(tabId);
  bool visible = false;
  return window && SUCCEEDED(window->IsVisible(&visible)) && visible;
}

}  // namespace

// Settings are applied before Subscribe, so the panel's own handlers do not see the changes made
// while it starts. The label host has to exist before the label panel, which is constructed on a
// reference to it.
PanelWidget::PanelWidget() : subscriptions_(EventSubscriptions::Make()) {
  ReadTabs();
  ApplyInitialState();
  Subscribe();
  labelHost_ = std::make_unique<PanelLabelHost>(*this);
  labelPanel_ = std::make_unique<panel_labels::LabelPanel>(*labelHost_);
  if (auto widgets = ClientWidgets()) widgets->SetWidgetVisible(u"SideBarWidget", SettingOr(u"client.Panel-AutoShow", u"") == u"true");
  RegisterActions();
  UpdateAutoShowTask();
  // A factor relative to 96 DPI: 144 DPI gives 1.5.
  dpiScale_ = GetScreenDpi() / 96.0;
}

PanelWidget::~PanelWidget() { Terminate(); }

// Handlers and actions capture a bare this, so they must be gone before the object is. The plug-in
// calls this explicitly and the destructor calls it again; the second run finds the lists empty
// and the windows already released.
void PanelWidget::Terminate() {
  if (subscriptions_) subscriptions_->RemoveAll();
  listeners_.clear();
  if (auto actions = PluginByName<YzIActionManager>("ActionManager"))
    for (const std::u16string& name : actions_) actions->UnregisterAction(name.c_str());
  actions_.clear();
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelDelayedTask(u"PanelWidget.AutoShow");
  // The host stays: it is declared before the label panel, so even plain member destruction would
  // end the panel first.
  labelPanel_.reset();
  // The tab windows unregister their widgets as they go.
  bookmarkWindow_.reset();
  historyWindow_.reset();
}

STDMETHODIMP PanelWidget::GetElement(YzIXmlDocument** document) { return document ? E_NOTIMPL : E_POINTER; }

// When both pointers are null, the missing input decides the result: E_INVALIDARG, not E_POINTER.
STDMETHODIMP PanelWidget::ReservedLookup(IUnknown* input, IUnknown** output) {
  if (!input) return E_INVALIDARG;
  return output ? E_NOTIMPL : E_POINTER;
}

// A missing number does not end the scan: with only Tab1 and Tab3 set, the list holds those two in
// that order. The list is appended to and not cleared, so this is meant to run once.
void PanelWidget::ReadTabs() {
  for (int number = 1; number <= kLastTabKey; ++number) {
    const std::u16string key = tw::WideFormat(u"client.PanelWidget-Tab%d", number);
    if (std::optional<std::u16string> tab = FindSetting(key.c_str())) tabIds_.push_back(*tab);
  }
}

// ShowInDock takes precedence and both docks and shows the panel; Docked alone marks it docked but
// leaves it hidden.
void PanelWidget::ApplyInitialState() {
  if (SettingOr(u"client.PanelWidget-ShowInDock", u"") == u"true") {
    SetDocked(true);
    SetShown(true);
  } else if (SettingOr(u"client.PanelWidget-Docked", u"") == u"true") {
    SetDocked(true);
  }
  // With neither setting true no flag has been written, so the display mode has to be applied
  // explicitly.
  if (!shown_) UpdateDisplayMode();
  initialized_ = true;
}

void PanelWidget::Subscribe() {
  if (!subscriptions_) return;
  // One listener serves all the names of a call, and an event name may be given to several calls,
  // as Option.Closed is. The listener is also kept in listeners_ until Terminate.
  auto add = [this](std::initializer_list<const char16_t*> names, std::function<HRESULT(YzIEvent*)> handler) {
    auto listener = ComPtr<YzIEventListener>::Adopt(
        MakeEventListener([handler = std::move(handler)](LPCWSTR, YzIEvent* event) { return handler(event); }));
    if (!listener) return;
    for (const char16_t* name : names) subscriptions_->Add(name, listener.Get(), 0);
    listeners_.push_back(listener);
  };
  add({u"Client.Visible"}, [this](YzIEvent*) { return NotifyState(), S_OK; });
  add({u"PanelWidget.ChangeBookmarkManagement"}, [this](YzIEvent* e) { return OnChangeBookmarkManagement(e); });
  add({u"Client.EnterFullScreenMode"}, [this](YzIEvent* e) { return OnEnterFullScreen(e); });
  add({u"Client.LeaveFullScreenMode"}, [this](YzIEvent* e) { return OnLeaveFullScreen(e); });
  // The automatic show is suspended while a settings window is open; the closing events below have
  // UpdateAutoShowTask decide about it afresh.
  add({u"Option.Opened", u"CustomizeWindow.Opened"}, [](YzIEvent*) {
    if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelDelayedTask(u"PanelWidget.AutoShow");
    return S_OK;
  });
  add({u"Option.Closed", u"CustomizeWindow.Closed"}, [this](YzIEvent*) { return UpdateAutoShowTask(), S_OK; });
  // Only a dialog closed with "ok" announces the mode, and it does so whether or not the mode
  // changed. Any value other than "ombrixfs" is announced as "folder".
  add({u"Option.Closed"}, [](YzIEvent* event) {
    if (tab::EventParameter(event, u"status") == u"ok")
      PostEvent(u"PanelWidget.ChangeBookmarkManagement",
                {{u"mode", SettingOr(u"client.ClientSetting-BookmarkManagementMode", u"") == u"ombrixfs" ? u"ombrixfs" : u"folder"}});
    return S_OK;
  });
  add({u"PanelWidget.OnSize"}, [this](YzIEvent* e) { return OnSize(e); });
  add({u"SubPanelWidget.OnSize"}, [this](YzIEvent* e) { return OnSubPanelSize(e); });
  // A tab's tool bar is built without items (and no height) until it knows its width, and the
  // pass it then asks for finds the panel's layout kept as it was: once per width, a bar sized
  // without items has the panel built again, or the bar of a tab shown after the first stays
  // empty.
  add({u"BasicToolBar.OnSize"}, [this](YzIEvent* e) {
    const std::u16string bar = tab::EventParameter(e, u"id");
    if (bar != u"HistoryPanelToolBar" && bar != u"BookmarkToolBarNoSync" && bar != u"OmbrixFSToolbar") return S_OK;
    const std::optional<std::pair<int, int>> size = NumberPairOf(tab::EventParameter(e, u"size"));
    const int mode = GetDisplayMode();
    // Only a bar with a width but no height passes: "240,0" goes on, "240,28" stops here, as does
    // a size that cannot be read.
    if (!size || size->first <= 0 || size->second != 0 || mode == kPanelHidden) return S_OK;
    // The key is bar and width, such as "HistoryPanelToolBar 240". A second report with the same
    // key ends here; otherwise a bar that stays without height would request one rebuild after
    // another.
    if (!sizedToolBars_.insert(bar + u" " + tw::WideFormat(u"%d", size->first)).second) return S_OK;
    layoutDirty_ = true;
    RequestRedraw(mode == kPanelPopup ? u"PanelPopupWidget" : u"PanelWidget", u"", false);
    return S_OK;
  });
  add({u"PanelTab.SelectTab"}, [this](YzIEvent* e) { return OnSelectTab(e); });
  add({u"Panel.DataLoaded"}, [this](YzIEvent*) { return OnDataLoaded(); });
  add({u"Panel.ShowChanged"}, [this](YzIEvent* e) { return OnShowChanged(e); });
  add({u"XmlWidgetPopup.DoModal"}, [this](YzIEvent* e) { return OnDoModal(e); });
  add({u"XmlWidgetPopup.MenuClosed"}, [this](YzIEvent* e) { return OnMenuClosed(e); });
  add({u"PanelButton.Click"}, [this](YzIEvent* e) { return OnPanelButtonClick(tab::EventParameter(e, u"type")); });
  add({u"PanelFeedButton.Click"}, [this](YzIEvent*) { return OnPanelButtonClick(u"feedreader"); });
  add({u"PanelBookmarkButton.Click"}, [this](YzIEvent*) { return OnPanelButtonClick(u"bookmark-or-history"); });
  add({u"Panel.OpenWorktray"}, [this](YzIEvent* e) { return OnOpenWorktray(e); });
  add({u"PanelWidget.ToggleAutoShow"}, [this](YzIEvent*) { return OnToggleAutoShow(); });
}

void PanelWidget::RegisterActions() {
  // The action registry is a plug-in, not a core service: asked as a service it is never found,
  // and no chord or menu command would reach the panel's actions.
  auto actions = PluginByName<YzIActionManager>("ActionManager");
  if (!actions) return;
  // A name is recorded only once its registration succeeded, so Terminate unregisters just the
  // actions this panel added.
  auto add = [&](const char16_t* name, ActionFunction function) {
    auto action = ComPtr<YzIAction>::Adopt(MakeAction(std::move(function)));
    if (action && SUCCEEDED(actions->RegisterAction(1, name, action.Get(), nullptr))) actions_.emplace_back(name);
  };
  // Needs nothing from the panel object: the action's parameters are passed on as the event's,
  // with an empty dictionary standing in when there are none.
  add(u"ShowPanel", [](YzIStringDictionary* parameters) {
    auto events = ServiceByName<YzIEventService>("EventService");
    auto none = YziStringDictionary::Create();
    if (events) events->FireEventNow(u"Panel.RequestPopup", parameters ? parameters : none.Get(), nullptr);
  });
  // The check matters because Terminate releases the label panel.
  add(u"BookmarkEditor", [this](YzIStringDictionary*) {
    if (labelPanel_) labelPanel_->RunBookmarkEditorAction();
  });
  add(u"ShowPanelSeach", [this](YzIStringDictionary*) { ToggleSearchBoxes(); });
  add(u"SetFocusPanelSeach", [this](YzIStringDictionary*) { FocusSearchBoxes(); });
}

// Looks up without inserting, so asking for an unknown tab leaves the map unchanged. The static
// empty string gives the returned reference something that outlives the call.
const std::u16string& PanelWidget::TabName(const std::u16string& tabId) const {
  static const std::u16string none;
  auto found = tabNames_.find(tabId);
  return found == tabNames_.end() ? none : found->second;
}

// The previous tab is copied before it is overwritten, because leaving the bookmark tab is what
// returns the layout to single. A switch between two other tabs leaves the layout type alone.
// Without the property service the new tab still holds in memory and a redraw is requested, but it
// is neither saved nor announced.
HRESULT PanelWidget::SetActiveTab(const std::u16string& tabId) {
  const std::u16string previous = activeTabGuid_;
  activeTabGuid_ = tabId;
  const int mode = GetDisplayMode();
  if (tabId == kBookmarkTab) {
    if (mode == kPanelPopup && IsFileOrganiserMode()) SetLayoutType(kLayoutPopupWithSubPanel);
    if (mode == kPanelDocked || mode == kPanelHidden) subPanelLabelId_.clear(), subPanelItemId_.clear();
  } else if (previous == kBookmarkTab) {
    SetLayoutType(kLayoutSingle);
  }
  // Marked before the redraw request, since a layout not marked dirty may be kept as it was.
  layoutDirty_ = true;
  RequestRedraw(u"PanelWidget", u"", false);
  if (!Properties()) return E_FAIL;
  WriteSetting(u"client.PanelWidget-LastTab", activeTabGuid_);
  NotifyState();
  return S_OK;
}

HRESULT PanelWidget::OnSelectTab(YzIEvent* event) {
  // A tab button acts on its press, and the new tab replaces the panel's content, often
  // showing it before the press's release has been handled. The window that took the press
  // would keep the capture until then and so take the clicks made on the new tab as soon as
  // it shows; nothing of the old content needs the capture any more.
  if (GetCapture()) ReleaseCapture();
  // The tab changes first so that the display update works with the new one; that update runs even
  // when the switch reports a failure.
  const HRESULT selected = SetActiveTab(tab::EventParameter(event, u"tab-id"));
  UpdateDisplayMode();
  return selected;
}

HRESULT PanelWidget::OnDataLoaded() {
  auto properties = Properties();
  if (!properties) return E_FAIL;
  for (const std::u16string& tabId : tabIds_) {
    const std::u16string key = u"panel." + tabId + u"-name";
    tabNames_[tabId] = ReadSettingText(properties.Get(), key.c_str(), u"", SettingLayer::User);
  }
  // Set after the loop so that the translated name replaces whatever the settings gave for the
  // bookmark tab.
  tabNames_[kBookmarkTab] = TranslateText(u"ブックマーク", "PanelWidget", __LINE__);
  activeTabGuid_ = SettingOr(u"client.PanelWidget-LastTab", u"");
  // A remembered tab that is no longer listed gives way to the first one: with tabs A and B and a
  // saved C, A becomes active. With no tabs the identifier is empty.
  if (std::find(tabIds_.begin(), tabIds_.end(), activeTabGuid_) == tabIds_.end())
    activeTabGuid_ = tabIds_.empty() ? std::u16string() : tabIds_.front();
  layoutDirty_ = true;
  return S_OK;
}

// Listeners run before this returns, so callers finish their state changes first. The type is
// empty for a tab outside the three known ones; the state is the PanelDisplayMode number, "3" for
// docked.
void PanelWidget::NotifyState() {
  FireNow(u"Panel.NotifyState", {{u"active-guid", activeTabGuid_},
                                 {u"active-type", TabTypeWord(activeTabGuid_)},
                                 {u"state", tw::WideFormat(u"%d", GetDisplayMode())}});
}

// The key's presence in the user layer is the whole state; its value is not looked at.
// SetFolderExpanded therefore removes the key to collapse a folder instead of writing a "0".
bool PanelWidget::IsFolderExpanded(const std::u16string& folderId) const {
  auto properties = Properties();
  if (folderId.empty() || !properties) return false;
  const std::u16string key = u"client.BookmarkTreeWidget-" + folderId;
  return FindSettingText(properties.Get(), key.c_str(), SettingLayer::User).has_value();
}

void PanelWidget::SetFolderExpanded(const std::u16string& folderId, bool expanded) {
  auto properties = Properties();
  if (!properties) return;
  const std::u16string key = u"client.BookmarkTreeWidget-" + folderId;
  if (expanded) properties->SetValue(key.c_str(), u"1");
  else properties->RemoveValue(key.c_str());
}

// Each management mode has its own sort key. Only "none" means unsorted, so a missing setting
// counts as sorted.
bool PanelWidget::IsSortApplied() const {
  const std::u16string key = IsFileOrganiserMode() ? u"client.OmbrixFS-SortType" : u"client.FolderBookmark-SortType";
  return SettingOr(key.c_str(), u"") != u"none";
}

bool PanelWidget::IsFileOrganiserMode() const {
  return SettingOr(u"client.ClientSetting-BookmarkManagementMode", u"") == u"ombrixfs";
}

// Each visible tab flips its own setting, independently of the other. A missing setting counts as
// off, so the first toggle writes "true".
void PanelWidget::ToggleSearchBoxes() {
  struct Row {
    const char16_t* tab;
    const char16_t* key;
  };
  for (const Row& row : {Row{kBookmarkTab, u"client.BookmarkPanelSetting-UseSearchBox"},
                         Row{kHistoryTab, u"client.HistoryPanelSetting-UseSearchBox"}}) {
    if (!IsTabWindowVisible(row.tab)) continue;
    const bool on = SettingOr(row.key, u"") == u"true";
    WriteSetting(row.key, on ? u"false" : u"true");
    // The window shows or hides its box from the setting when it lays itself out again.
    RequestRedraw(u"PanelWidget", u"", false);
  }
}

// If both windows are visible, the history window is asked last.
void PanelWidget::FocusSearchBoxes() {
  for (const char16_t* tab : {kBookmarkTab, kHistoryTab})
    if (ComPtr<YzIWindow> window = TabWindow(tab); window && IsTabWindowVisible(tab)) window->SetFocus();
}

}  // namespace panel
