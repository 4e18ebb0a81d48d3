// The display modes of the side panel: the state's three flags, applying them to the main
// window and the popup, the layout types of the sub-panel, and the events that change them.
#include <algorithm>

#include "PanelSupport.h"
#include "PanelWidget.h"
#include "TabModelSupport.h"
#include "core_library/FunctionTask.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ServiceLookup.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzITaskService.h"
#include "labels/LabelPanel.h"
#include "platform/utf16.h"

namespace panel {
namespace {


std::u16string Flag(bool value) { return value ? u"true" : u"false"; }

// The order is left, top, right, bottom, as the "no-close-rect" parameter of the menu events gets
// it.
std::u16string RectText(const RECT& rect) {
  return tw::WideFormat(u"%d,%d,%d,%d", int(rect.left), int(rect.top), int(rect.right), int(rect.bottom));
}

HWND MainWindow() { return GetWidgetHwnd(u"MainWindow"); }

// The menu's root element, as XmlWidgetPopup keeps its source document.
ComPtr<YzIXmlElement> MenuRoot(const char16_t* menuId, UnknownPtr* source = nullptr) {
  auto popup = WidgetPopup();
  UnknownPtr found;
  // A menu's source may be an element or a whole document; for a document its root element is
  // returned. The caller's source gets the object as it was found, so that ReconstructMenu can
  // hand the same object back to the popup service.
  if (!popup || FAILED(popup->GetMenuSource(menuId, found.Put())) || !found) return {};
  if (source) *source = found;
  if (auto element = found.As<YzIXmlElement>()) return element;
  ComPtr<YzIXmlDocument> document = found.As<YzIXmlDocument>();
  ComPtr<YzIXmlElement> root;
  if (!document || FAILED(document->GetRoot(root.Put()))) return {};
  return root;
}

// The popup's root element gets the size, in 96-DPI units, scaled to the screen.
HRESULT SetPopupSize(const char16_t* menuId, int width, int height) {
  ComPtr<YzIXmlElement> root = MenuRoot(menuId);
  if (!root) return E_FAIL;
  // ScaleByDpi is applied here, so callers must pass unscaled units; a size measured in pixels has
  // to be divided by dpiScale_ first.
  return root->SetRectByName(u"def-size", 0, 0, ScaleByDpi(width), ScaleByDpi(height));
}

}  // namespace

// Derived from the flags on each call, whereas displayMode_ is the mode last applied. The feed
// reader tab has no popup form, so it is docked whenever shown. A side-bar popup wins over
// docked_: with both flags set the mode is popup, and docked_ keeps the user's choice for later.
int PanelWidget::GetDisplayMode() const {
  if (!shown_) return kPanelHidden;
  if (activeTabGuid_ == kFeedReaderTab) return kPanelDocked;
  return docked_ && !sideBarPopup_ ? kPanelDocked : kPanelPopup;
}

// Tests docked_ and not the mode, so a side-bar popup over a docked choice gets the single layout.
// The separate sub-panel popup never comes from here; OnOpenWorktray asks for it.
int PanelWidget::LayoutTypeForState() const {
  return shown_ && !docked_ && activeTabGuid_ == kBookmarkTab && IsFileOrganiserMode() ? kLayoutPopupWithSubPanel
                                                                                       : kLayoutSingle;
}

// Setting a flag to the value it has opens no batch, so it has no effect at all.
void PanelWidget::SetFlag(bool& flag, bool value) {
  if (flag == value) return;
  PanelStateBatch batch(*this);
  flag = value;
}

bool PanelWidget::IsFullScreen() const {
  HWND main = MainWindow();
  // WS_CAPTION is made of two style bits, WS_BORDER and WS_DLGFRAME. Comparing with the whole mask
  // treats a window that has just one of them as having no caption, hence as full screen.
  return main && (GetWindowLongW(main, GWL_STYLE) & WS_CAPTION) != WS_CAPTION;
}

// Unscaled widths of the panel and the sub-panel. Without a width of its own the sub-panel takes
// the panel's: a stored 250 alone gives {250, 250}.
std::pair<int, int> PanelWidget::PanelWidths() const {
  const int width = int(SettingNumber(u"client.PanelWidget-Width").value_or(0));
  return {width, int(SettingNumber(u"client.SubPanelWidget-Width").value_or(width))};
}

void PanelWidget::UpdateDisplayMode() {
  popupHasShadow_ = false;
  if (!Properties()) return;
  // Stored before the mode is compared, because docked_ can change without changing the mode, for
  // instance under a side-bar popup or with the feed reader tab.
  if (docked_ != lastSavedDocked_) {
    WriteSetting(u"client.PanelWidget-Docked", Flag(docked_));
    lastSavedDocked_ = docked_;
  }
  const int mode = GetDisplayMode();
  if (mode == displayMode_) return;
  std::u16string anchor;
  if (mode == kPanelPopup) {
    std::vector<std::u16string> results;
    // Listeners answer with the id of the widget the popup hangs from, and the first answer is
    // taken. With no answer the anchor stays empty and OpenPopup falls back to the main bar.
    FireNow(u"Panel.GetPopupWidget", {}, &results);
    if (!results.empty()) anchor = results.front();
  }
  if (!ServiceByName<YzIEventService>("EventService")) return;
  // The flags already say hidden here, so OnMenuClosed, if the closing reaches it, finds a mode
  // other than popup and leaves the state alone.
  if (displayMode_ == kPanelPopup && mode == kPanelHidden) FireNow(u"XmlWidget.MenuHide", {{u"id", kPanelPopupMenu}});
  // SetLayoutType asks GetDisplayMode, which reads the flags, so it works with the new mode
  // although displayMode_ still holds the old one.
  SetLayoutType(LayoutTypeForState());
  const int previous = displayMode_;
  displayMode_ = mode;
  std::optional<long long> width = SettingNumber(u"client.PanelWidget-Width");
  std::optional<long long> height = SettingNumber(u"client.PanelWidget-Height");
  if (!width || !height) return;
  int w = int(*width), h = int(*height);
  FireNow(u"XmlWidget.MenuHide", {{u"id", kPanelPopupMenu}});
  WriteSetting(u"client.PanelWidget-ShowInDock", Flag(mode == kPanelDocked));
  hostWindowId_ = mode == kPanelHidden ? u"" : mode == kPanelPopup ? kPanelPopupMenu : u"MainWindow";
  subPanelHostId_.clear();
  if (auto widgets = ClientWidgets()) {
    // A popup with the sub-panel inside is wider by the sub-panel's width: 250 and 300 give 550.
    // The same sum goes to OpenPopup below.
    if (layoutType_ == kLayoutPopupWithSubPanel) w += PanelWidths().second;
    widgets->SetWidgetAttribute(u"PanelWidget", u"size", tw::WideFormat(u"%d,-1", w).c_str());
    widgets->SetWidgetVisible(u"PanelWidget", mode == kPanelDocked);
    widgets->SetWidgetVisible(u"PanelSplitter", mode == kPanelDocked);
    UpdateSideBarButton(mode != kPanelDocked);
    // Only entering or leaving the dock changes the main window's layout; a switch between popup
    // and hidden does not need this update.
    if (initialized_ && (mode == kPanelDocked) != (previous == kPanelDocked)) widgets->UpdateMainWindow();
  }
  if (mode == kPanelPopup && (sideBarPopup_ || h <= 0)) {
    // A popup of no height would show its head alone: without a stored height it reaches down
    // the page area, as the side-bar popup always does.
    RECT bar{0, 0, 0, 0};
    GetMainWindowWidgetRect(sideBarPopup_ ? u"SideBarWidget" : u"DockHBox", &bar);
    // The measured rect is in pixels, while OpenPopup expects unscaled units. At a scale of 1.5 a
    // bar 900 pixels high gives 600; anything lower than 200 pixels is raised to 200 before
    // dividing.
    h = int(std::max<LONG>(bar.bottom - bar.top, 200) / dpiScale_);
  }
  if (mode == kPanelPopup) OpenPopup(anchor, w, h);
  NotifyState();
}

void PanelWidget::OpenPopup(const std::u16string& anchorId, int width, int height) {
  // The side-bar popup's root is made 2 units higher than the height asked for; popupSize_ keeps
  // the height without them.
  SetPopupSize(kPanelPopupMenu, width, height + (sideBarPopup_ ? 2 : 0));
  popupSize_ = SIZE{width, height};
  layoutDirty_ = true;
  const std::u16string anchor = anchorId.empty() ? u"Mainbar" : anchorId;
  const bool side = sideBarPopup_;
  RECT anchorRect{0, 0, 0, 0};
  GetMainWindowWidgetRect(anchor.c_str(), &anchorRect);
  HWND main = MainWindow();
  const bool maximised = main && IsZoomed(main);
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return;
  // The shadow is chosen by the key and not by the value: one of "menu-shadow" and "menu-noshadow"
  // is set, each with "true".
  auto set = [&](const char16_t* key, const std::u16string& value) { parameters->SetValue(key, value.c_str()); };
  set(u"id", anchor);
  set(u"window-id", u"MainWindow");
  set(u"menu-id", kPanelPopupMenu);
  set(u"menu-owner-id", side ? u"SideBarWidget" : anchor);
  set(u"menu-hold-id", IsFullScreen() ? u"FullscreenToolbar-bookmark-ic" : anchor);
  set(u"menu-pos", side ? u"right" : u"bottom");
  set(u"menu-modal", u"true");
  set(side ? u"menu-noshadow" : u"menu-shadow", u"true");
  set(u"stay-on-selected", u"true");
  // Offsets apply to an anchor other than the main bar: 5 to the left beside the side bar, 2 to
  // the left below a button, and 2 down when the main window is maximised.
  if (anchor != u"Mainbar") {
    set(u"offset-x", side ? u"-5" : u"-2");
    set(u"offset-y", maximised ? u"2" : u"0");
  }
  set(u"no-close-rect", RectText(anchorRect));
  events->FireEvent(u"XmlWidget.MenuOpen", u"", parameters.Get(), false, false, nullptr);
  // Set after the open event has been fired, so sizes reported while the popup opens do not
  // overwrite the stored height in OnSize. For a side-bar popup it stays false, since that height
  // comes from the bar and is not the user's choice.
  popupHasShadow_ = !side;
}

// Gives the menu a new minimum size and has it built again. A minimumWidth below 1 removes the
// limit; otherwise the minimum height is 150. Does nothing when the menu has no source.
void PanelWidget::ReconstructMenu(const char16_t* menuId, int minimumWidth) {
  UnknownPtr source;
  ComPtr<YzIXmlElement> root = MenuRoot(menuId, &source);
  if (!root) return;
  if (auto popup = WidgetPopup()) popup->SetMenuSource(menuId, source.Get());
  if (minimumWidth < 1) root->RemoveAttributeByName(u"min-size");
  else root->SetSizeByName(u"min-size", minimumWidth, 150);
  FireNow(u"XmlWidgetPopup.ReconstructMenu", {{u"menu-id", menuId}});
}

// Switches between the panel alone, a popup holding panel and sub-panel side by side, and a
// sub-panel in a popup of its own. The current type is a success without any work, and an unknown
// one fails before anything has changed.
HRESULT PanelWidget::SetLayoutType(int type) {
  if (type == layoutType_) return S_OK;
  if (type != kLayoutSingle && type != kLayoutPopupWithSubPanel && type != kLayoutSubPanelPopup) return E_FAIL;
  // The ribbon marks made in the sub-panel reach the store when the sub-panel goes.
  if (type == kLayoutSingle && labelPanel_) labelPanel_->CommitRibbonMarks();
  // Must be set before the sub-panel's menu is hidden: OnMenuClosed goes back to the single layout
  // when it still finds kLayoutSubPanelPopup here, which would undo a switch to another type.
  layoutType_ = type;
  FireNow(u"XmlWidget.MenuHide", {{u"id", kSubPanelPopupMenu}});
  // The single layout has no sub-panel host; the other two name the menu whose window holds the
  // sub-panel.
  subPanelHostId_ = type == kLayoutSingle ? u"" : type == kLayoutPopupWithSubPanel ? kPanelPopupMenu : kSubPanelPopupMenu;
  const auto [panelWidth, subWidth] = PanelWidths();
  const int width = type == kLayoutPopupWithSubPanel ? panelWidth + subWidth : panelWidth;
  const int mode = GetDisplayMode();
  auto widgets = ClientWidgets();
  if (mode == kPanelDocked) {
    if (widgets) widgets->SetWidgetAttribute(u"PanelWidget", u"size", tw::WideFormat(u"%d,-1", width).c_str());
    if (widgets && type == kLayoutSingle) widgets->SetWidgetVisible(u"PanelSplitter", true);
    layoutDirty_ = true;
    RequestRedraw(u"PanelWidget", u"MainWindow", true);
    if (widgets) widgets->UpdateMainWindow();
  } else if (mode == kPanelPopup && type == kLayoutPopupWithSubPanel) {
    RECT rect{};
    auto popup = WidgetPopup();
    if (IsMenuOpen(kPanelPopupMenu) && popup && SUCCEEDED(popup->GetMenuWindowRect(kPanelPopupMenu, &rect))) {
      // An open popup grows in place: the left edge stays and only the right one moves. Window
      // rects are in pixels, so 250 + 300 at a scale of 1.5 makes it 825 wide.
      rect.right = rect.left + ScaleByDpi(width);
      popup->SetMenuWindowRect(kPanelPopupMenu, &rect);
      layoutDirty_ = true;
      RequestRedraw(u"PanelWidget", kPanelPopupMenu, false);
    }
    // The 50 on top of the panel's width is the least that is left for the sub-panel when the
    // popup is made narrower.
    ReconstructMenu(kPanelPopupMenu, panelWidth + 50);
  } else {
    // Drops the minimum width that the layout with the sub-panel had put on the panel's popup.
    ReconstructMenu(kPanelPopupMenu, 0);
    if (type == kLayoutSubPanelPopup) ReconstructMenu(kSubPanelPopupMenu, 50);
  }
  // What follows opens the sub-panel's own popup beside the docked panel; the other layouts are
  // finished here.
  if (type != kLayoutSubPanelPopup) return S_OK;
  layoutDirty_ = true;
  RequestRedraw(u"SubPanelPopup", kSubPanelPopupMenu, false);
  RECT tree{0, 0, 0, 0};
  GetMainWindowWidgetRect(u"BookmarkTree", &tree);
  // DockedPanelHeight is divided by the scale because SetPopupSize multiplies by it again.
  SetPopupSize(kSubPanelPopupMenu, subWidth, int(DockedPanelHeight() / dpiScale_));
  // The splitter stays hidden while the sub-panel's popup is in use; the switch back to the single
  // layout shows it again if the panel is docked.
  if (widgets) widgets->SetWidgetVisible(u"PanelSplitter", false);
  // Extends the rect passed as "no-close-rect" 20 pixels past the tree's right edge.
  tree.right += 20;
  PostEvent(u"XmlWidget.MenuOpen", {{u"id", u"PanelWidget"},
                                    {u"window-id", u"MainWindow"},
                                    {u"menu-id", kSubPanelPopupMenu},
                                    {u"menu-owner-id", u"PanelWidget"},
                                    {u"menu-hold-id", u"PanelWidget"},
                                    {u"menu-pos", u"right"},
                                    {u"menu-shadow", u"false"},
                                    {u"stay-on-selected", u"true"},
                                    {u"menu-modal", u"true"},
                                    {u"offset-x", u"-5"},
                                    {u"no-close-rect", RectText(tree)}});
  return S_OK;
}

// Sets the side bar's picture, margin and click action together, so they always match: a click
// docks the panel when it is not docked, and hides it when it is.
void PanelWidget::UpdateSideBarButton(bool notDocked) {
  auto widgets = ClientWidgets();
  if (!widgets) return;
  if (notDocked) {
    widgets->SetWidgetAttribute(u"SideBarWidget", u"src-rect", u"0,0,6,9");
    widgets->SetWidgetAttribute(u"SideBarWidget", u"margin-rect", u"0,0,0,0");
    widgets->SetWidgetAttribute(u"SideBarWidget", u"onMouseDown", u"Panel.ShowChanged({'show':'dock'})");
    return;
  }
  const int barWidth = FirstNumberOf(ComputedWidgetAttribute(u"SideBarWidget", u"size"));
  widgets->SetWidgetAttribute(u"SideBarWidget", u"src-rect", u"2,0,4,9");
  // The negative right margin cancels the bar's own width, so it takes no room beside the docked
  // panel: a width of 6 gives "0,0,-6,0".
  widgets->SetWidgetAttribute(u"SideBarWidget", u"margin-rect", tw::WideFormat(u"0,0,%d,0", -barWidth).c_str());
  widgets->SetWidgetAttribute(u"SideBarWidget", u"onMouseDown", u"Panel.ShowChanged({'show':'hide'})");
}

// Turns the "show" word into the three flags. "auto", "hide" and "popup-leftside" keep the docked
// choice, while "popup" clears it and "dock" sets it. An unknown or missing word leaves all three
// false, which hides the panel and clears the docked choice.
HRESULT PanelWidget::OnShowChanged(YzIEvent* event) {
  std::u16string type = tab::EventParameter(event, u"type");
  // This type means the tab in use, except that the feed reader gives way to the bookmarks.
  if (type == u"bookmark-or-history") type = activeTabGuid_ == kFeedReaderTab ? u"bookmark" : TabTypeWord(activeTabGuid_);
  const std::u16string target = TabOfTypeWord(type);
  const std::u16string show = tab::EventParameter(event, u"show");
  bool shown = false, docked = false, side = false;
  if (show == u"popup") shown = true;
  else if (show == u"popup-leftside") shown = side = true, docked = docked_;
  else if (show == u"dock") shown = docked = true;
  else if (show == u"auto") shown = true, docked = docked_;
  else if (show == u"hide") docked = docked_, side = sideBarPopup_;
  // The same rule as in GetDisplayMode, applied to the wanted flags before any of them is set.
  int targetMode = !shown ? kPanelHidden : docked && !side ? kPanelDocked : kPanelPopup;
  if (shown && target == kFeedReaderTab) targetMode = kPanelDocked;
  const int mode = GetDisplayMode();
  // Asking for the state that already holds acts as a toggle for a docked panel: a second "dock"
  // hides it unless "toggle" is "false". A popup or a hidden panel stays as it is.
  if (targetMode == mode && (target.empty() || target == activeTabGuid_)) {
    if (mode == kPanelDocked && tab::EventParameter(event, u"toggle") != u"false" && shown_) SetShown(false);
    return S_OK;
  }
  // One batch spans all the setters because the steps between are not wanted modes: on the way
  // from hidden to a side-bar popup with docked_ set, SetShown(true) alone would read as docked
  // until SetSideBarPopup follows.
  PanelStateBatch batch(*this);
  if (!target.empty() && target != activeTabGuid_) SetActiveTab(target);
  SetShown(shown);
  SetDocked(docked);
  SetSideBarPopup(side);
  return S_OK;
}

HRESULT PanelWidget::OnPanelButtonClick(const std::u16string& type) {
  // Hiding is asked for only when the panel already shows one of the two tabs the button stands
  // for. From the feed reader the request is "auto", and OnShowChanged then moves to the
  // bookmarks.
  const bool hide = shown_ && type == u"bookmark-or-history" &&
                    (activeTabGuid_ == kBookmarkTab || activeTabGuid_ == kHistoryTab);
  if (type.empty()) return FireNow(u"Panel.ShowChanged", {{u"event", u"Panel.ShowChanged"}, {u"show", u"auto"}});
  return FireNow(u"Panel.ShowChanged",
                 {{u"event", u"Panel.ShowChanged"}, {u"show", hide ? u"hide" : u"auto"}, {u"type", type}});
}

HRESULT PanelWidget::OnDoModal(YzIEvent* event) {
  const std::u16string id = tab::EventParameter(event, u"id");
  const std::u16string timing = tab::EventParameter(event, u"timing");
  if (id == kPanelPopupMenu) {
    FireNow(u"BookmarkPanel.VisibleChage", {});
  } else if (id == kSubPanelPopupMenu) {
    // The item belongs to the popup that has just ended, so it must not carry over to the next
    // one.
    if (timing == u"after") subPanelItemId_.clear();
  } else {
    return S_OK;
  }
  if (timing == u"before")
    if (HWND popup = GetWidgetHwnd(id.c_str())) SetActiveWindow(popup);
  return S_OK;
}

HRESULT PanelWidget::OnMenuClosed(YzIEvent* event) {
  const std::u16string id = tab::EventParameter(event, u"id");
  // A popup closed from outside leaves the flags saying popup, and they are corrected here. When
  // the panel itself changed the mode first, the test fails and nothing is done. docked_ is left
  // alone, so the user's choice survives.
  if (id == kPanelPopupMenu && GetDisplayMode() == kPanelPopup) {
    PanelStateBatch batch(*this);
    SetShown(false);
    SetSideBarPopup(false);
  } else if (id == kSubPanelPopupMenu && layoutType_ == kLayoutSubPanelPopup) {
    SetLayoutType(kLayoutSingle);
  }
  return S_OK;
}

// Stores the size the user has dragged the panel to. The event's size is in pixels and the
// settings are unscaled, so the comparisons are made in pixels, cut to whole numbers, and an
// unchanged size writes nothing.
HRESULT PanelWidget::OnSize(YzIEvent* event) {
  if (!shown_) return S_OK;
  const std::optional<std::pair<int, int>> size = NumberPairOf(tab::EventParameter(event, u"size"));
  if (!size) return S_OK;
  const auto [x, y] = *size;
  const auto [panelWidth, subWidth] = PanelWidths();
  if (layoutType_ == kLayoutPopupWithSubPanel) {
    // Only the sub-panel's share changes in this layout. With widths 250 and 300 at a scale of
    // 1.5, 825 pixels is no change, while 900 stores (900 - 375) / 1.5 = 350.
    if (x != int((panelWidth + subWidth) * dpiScale_))
      WriteSetting(u"client.SubPanelWidget-Width", tw::WideFormat(u"%f", (x - panelWidth * dpiScale_) / dpiScale_));
  } else if (x != int(panelWidth * dpiScale_)) {
    WriteSetting(u"client.PanelWidget-Width", tw::WideFormat(u"%f", x / dpiScale_));
  }
  const int height = int(SettingNumber(u"client.PanelWidget-Height").value_or(0));
  // Limits storing the height to the popup opened with a shadow; a docked panel's height follows
  // the window and is not a choice to keep.
  if (popupHasShadow_ && y != int(height * dpiScale_))
    WriteSetting(u"client.PanelWidget-Height", tw::WideFormat(u"%f", y / dpiScale_));
  if (layoutType_ != kLayoutSingle)
    PostEvent(u"BasicToolBar.OnSize", {{u"id", u"SidePanelToolbar"}, {u"size", tw::WideFormat(u"%d,%d", x, y)}});
  ResizeLabelTrees(x, y);
  const int mode = GetDisplayMode();
  if (mode != kPanelHidden) {
    layoutDirty_ = true;
    RequestRedraw(mode == kPanelPopup ? u"PanelPopupWidget" : u"PanelWidget", u"", false);
  }
  return S_OK;
}

HRESULT PanelWidget::OnSubPanelSize(YzIEvent* event) {
  // Inside the popup the sub-panel's width is handled by OnSize.
  if (GetDisplayMode() != kPanelDocked) return S_OK;
  const std::optional<std::pair<int, int>> size = NumberPairOf(tab::EventParameter(event, u"size"));
  if (!size) return S_OK;
  if (size->first != PanelWidths().second) {
    WriteSetting(u"client.SubPanelWidget-Width", tw::WideFormat(u"%d", size->first));
    return S_OK;
  }
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  auto later = FunctionTask::Make([] { RequestRedraw(u"SubPanelPopup", kSubPanelPopupMenu, false); });
  if (!tasks || !later) return S_OK;
  // Cancelling before posting restarts the wait on each event, so a burst of size events ends in a
  // single redraw.
  tasks->CancelDelayedTask(u"SubPanelWidget.OnSize.Later");
  tasks->PostDelayedTask(later.Get(), u"SubPanelWidget.OnSize.Later", 500, false);
  return S_OK;
}

HRESULT PanelWidget::OnEnterFullScreen(YzIEvent* event) {
  if (tab::EventParameter(event, u"timing") != u"before") return S_OK;
  // The automatic show must not run in full screen; OnLeaveFullScreen starts it again if the
  // setting is still on.
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelDelayedTask(u"PanelWidget.AutoShow");
  UpdateSideBarButton(false);
  // Read before SetShown(false), which would make the mode hidden. Only a docked panel is
  // remembered: a popup open at this point does not come back afterwards.
  shownBeforeFullScreen_ = GetDisplayMode() == kPanelDocked;
  SetShown(false);
  if (shownBeforeFullScreen_) RequestRedraw(u"MainWindow", u"MainWindow", true);
  return S_OK;
}

HRESULT PanelWidget::OnLeaveFullScreen(YzIEvent* event) {
  if (tab::EventParameter(event, u"timing") != u"after") return S_OK;
  UpdateAutoShowTask();
  SetShown(shownBeforeFullScreen_);
  // Needed even though UpdateDisplayMode sets the button too: that method returns early when the
  // mode stays hidden, and the button would keep the look given to it on entering full screen.
  UpdateSideBarButton(GetDisplayMode() != kPanelDocked);
  if (auto widgets = ClientWidgets())
    widgets->SetWidgetVisible(u"SideBarWidget", SettingOr(u"client.Panel-AutoShow", u"") == u"true");
  return S_OK;
}

// Any mode other than the two tested is ignored. The folder mode goes back to the single layout
// whatever the display mode; the other one brings in the sub-panel at once only in a popup.
HRESULT PanelWidget::OnChangeBookmarkManagement(YzIEvent* event) {
  const std::u16string mode = tab::EventParameter(event, u"mode");
  if (mode == u"folder") {
    WriteSetting(u"client.ClientSetting-BookmarkManagementMode", u"folder");
    SetLayoutType(kLayoutSingle);
  } else if (mode == u"ombrixfs") {
    WriteSetting(u"client.ClientSetting-BookmarkManagementMode", u"ombrixfs");
    if (GetDisplayMode() == kPanelPopup) {
      // Both ids are cleared before the layout changes, so the sub-panel starts without the label
      // and item of an earlier use.
      subPanelLabelId_.clear();
      subPanelItemId_.clear();
      SetLayoutType(kLayoutPopupWithSubPanel);
    }
    if (layoutType_ != kLayoutSingle)
      PostEvent(u"BasicToolBar.OnSize",
                {{u"id", u"SidePanelToolbar"}, {u"size", tw::WideFormat(u"%d,1", PanelWidths().second)}});
  }
  return S_OK;
}

HRESULT PanelWidget::OnOpenWorktray(YzIEvent* event) {
  if (activeTabGuid_ != kBookmarkTab) SetActiveTab(kBookmarkTab);
  if (labelPanel_) labelPanel_->OpenWorkTray();
  // Taken before the flags change, as the choice below depends on how the panel stood when the
  // event came.
  const bool wasDocked = GetDisplayMode() == kPanelDocked;
  {
    PanelStateBatch batch(*this);
    // SetFlag ignores an equal value, so going through false makes a real change even for a panel
    // that is already shown.
    SetShown(false);
    SetShown(true);
    SetDocked(true);
  }
  // A panel that was docked in the single layout can take the sub-panel's popup at once. In the
  // other cases the flags have just moved the panel or another layout is in use, so the switch is
  // posted as a task to run later.
  if (wasDocked && layoutType_ == kLayoutSingle) {
    SetLayoutType(kLayoutSubPanelPopup);
  } else if (auto tasks = ServiceByName<YzITaskService>("TaskService")) {
    // The task holds a reference, unlike the automatic show's, so the panel still exists when the
    // task runs.
    ComPtr<PanelWidget> self(this);
    if (auto later = FunctionTask::Make([self] { self->SetLayoutType(kLayoutSubPanelPopup); }))
      tasks->PostTask(later.Get(), u"PanelWidget.OpenWorktray", 0);
  }
  if (event) event->AddResult(u"no-redraw");
  return S_OK;
}

}  // namespace panel
