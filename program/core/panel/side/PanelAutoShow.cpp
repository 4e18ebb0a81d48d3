// The side panel's automatic show: a repeating task that pops the panel up when the pointer
// rests at the main window's left edge, and hides a popup that appeared so once the pointer
// leaves it.
#include <cstdlib>

#include "PanelSupport.h"
#include "PanelWidget.h"
#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIValueObjects.h"
#include "core_library/YzITaskService.h"

namespace panel {
namespace {

// OnEnterFullScreen cancels this task by the same name, written out as a literal, so both
// spellings have to stay equal.
constexpr char16_t kAutoShowTask[] = u"PanelWidget.AutoShow";
// A pointer that moves no more than this between two runs counts as resting.
constexpr LONG kJitter = 5;

RECT ToScreen(HWND window, RECT rect) {
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  ClientToScreen(window, &corners[0]);
  ClientToScreen(window, &corners[1]);
  return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// Exactly S_OK counts as visible: S_FALSE, an error or a missing widget service all give false.
bool IsWidgetVisible(const char16_t* id) {
  auto widgets = ClientWidgets();
  return widgets && widgets->IsWidgetVisible(id) == S_OK;
}

int OpenMenuCount() {
  auto popup = WidgetPopup();
  ComPtr<YzIStringArray> ids;
  UINT count = 0;
  if (popup && SUCCEEDED(popup->GetOpenMenuIds(ids.Put())) && ids) ids->GetCount(&count);
  return int(count);
}

}  // namespace

// The first run counts as a move. last_ follows the pointer on each run, so a slow drift of up to
// 5 pixels a run still counts as resting. Example with restMillis 600: seen at 0, still from 100,
// true from 700 on.
bool AutoShowRest::Rested(POINT cursor, DWORD now, DWORD restMillis) {
  const bool moved =
      !seen_ || std::labs(cursor.x - last_.x) > kJitter || std::labs(cursor.y - last_.y) > kJitter;
  seen_ = true;
  last_ = cursor;
  if (moved) {
    still_ = false;
    return false;
  }
  if (!still_) {
    still_ = true;
    stillSince_ = now;
  }
  // Unsigned subtraction gives the right span even when the tick count wraps to 0 between the two
  // readings.
  return now - stillSince_ >= restMillis;
}

void PanelWidget::UpdateAutoShowTask() {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return;
  // Cancelling comes before the setting is read: turning the setting off stops the task, and
  // repeated calls leave one task at most.
  tasks->CancelDelayedTask(kAutoShowTask);
  if (SettingOr(u"client.Panel-AutoShow", u"") != u"true") return;
  // The task holds no reference: the panel cancels it when it goes.
  if (auto task = FunctionTask::Make([this] { RunAutoShow(); })) tasks->PostDelayedTask(task.Get(), kAutoShowTask, 100, true);
}

HRESULT PanelWidget::OnToggleAutoShow() {
  // The new value is written first, because UpdateAutoShowTask reads it back. An unset value
  // counts as off and becomes "true".
  WriteSetting(u"client.Panel-AutoShow", SettingOr(u"client.Panel-AutoShow", u"") == u"true" ? u"false" : u"true");
  FireNow(u"Client.Widget.Visible", {{u"id", u"SideBarWidget"}});
  UpdateAutoShowTask();
  return S_OK;
}

void PanelWidget::RunAutoShow() {
  HWND main = GetWidgetHwnd(u"MainWindow");
  const bool popupOpen = IsMenuOpen(u"panel-popup") || IsMenuOpen(u"subpanel-popup");
  // Nothing happens during a mouse capture, such as a drag, or while neither the main window is
  // active nor a popup open.
  if (!main || GetCapture() || (GetActiveWindow() != main && !popupOpen)) return;
  const bool autoHide = SettingOr(u"client.Panel-AutoHide", u"") == u"true";
  const DWORD rest = AutoShowRest::RestFor(SettingNumber(u"client.Panel-CheckTime").value_or(0));
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  if (!rest_.Rested(cursor, GetTickCount(), rest)) return;

  const bool dockedAndVisible = GetDisplayMode() == kPanelDocked && IsWidgetVisible(u"PanelWidget");
  RECT window{};
  GetWindowRect(main, &window);
  RECT bar{0, 0, 0, 0}, panelRect{0, 0, 0, 0};
  GetMainWindowWidgetRect(u"SideBarWidget", &bar);
  GetMainWindowWidgetRect(u"PanelWidget", &panelRect);
  const RECT barOnScreen = ToScreen(main, bar);
  LONG width = IsWidgetVisible(u"PanelWidget") ? panelRect.right - panelRect.left
               : IsWidgetVisible(u"SideBarWidget") ? bar.right - bar.left
                                                   : 0;
  // The extra pixels make an edge to aim at when nothing is visible: with 3 of them the zone is x
  // = left to left + 2. An open popup or a docked panel gets no extra.
  if (!popupOpen && !dockedAndVisible) width += LONG(SettingNumber(u"client.Panel-RealizePixels").value_or(0));
  const bool inZone = cursor.x >= window.left && cursor.x < window.left + width && cursor.y >= barOnScreen.top &&
                      cursor.y < barOnScreen.bottom;
  if (inZone) {
    HWND under = WindowFromPoint(cursor);
    // Another program's window lying over the edge must not trigger the panel, so the window under
    // the pointer has to belong to the main window.
    if (!popupOpen && !dockedAndVisible && under && (under == main || GetAncestor(under, GA_ROOT) == main)) {
      PostEvent(u"Panel.RequestPopup", {{u"show", u"popup-leftside"}});
      if (autoHide) autoShown_ = true;
    }
    return;
  }
  if (!popupOpen) {
    // The mark survives while the state already says popup but no menu is open yet. Otherwise it
    // is dropped, so a popup opened later by hand is not hidden by this task.
    if (!(shown_ && GetDisplayMode() == kPanelPopup)) autoShown_ = false;
    return;
  }
  RECT popupRect{};
  auto popup = WidgetPopup();
  if (!autoShown_ || !popup || FAILED(popup->GetMenuWindowRect(u"panel-popup", &popupRect))) return;
  if (IsZoomed(main)) InflateRect(&popupRect, 8, 8);
  HWND popupWindow = GetWidgetHwnd(u"panel-popup");
  HWND active = GetActiveWindow();
  // The popup stays while the pointer is over it, while a window it is the parent of is active, or
  // while a further menu is open.
  if (PtInRect(&popupRect, cursor) || (active && popupWindow && GetParent(active) == popupWindow) || OpenMenuCount() > 1)
    return;
  PostEvent(u"Panel.ShowChanged", {{u"event", u"Panel.ShowChanged"}, {u"show", u"hide"}});
  autoShown_ = false;
}

}  // namespace panel
