// What the user chose for a double, right or middle click on a tab, and the tab menu, which
// acts on the tab it was opened for rather than on the active one.
#include <cmath>
#include <string>

#include "core_library/YzITabModel.h"
#include "platform/utf16.h"
#include "tabbar/TabUtilities.h"
#include "tabbar/TabbarFrame.h"

namespace {

constexpr DWORD kToggleNavigationLock = 0x80000000;

std::u16string Decimal(long value) { return tw::Utf8ToUtf16(std::to_string(value)); }

}  // namespace

void TTabbarFrame::RunTabAction(TTabImage* image, const char16_t* trigger, const TPointD& point) {
  if (!image || !image->Tab || !ServiceCore_) return;
  const std::u16string_view name(trigger);
  const char16_t* key = name == u"Tab.DblClick"     ? u"client.TabDockSetting-LeftDblClick"
                        : name == u"Tab.RMouseDown" ? u"client.TabDockSetting-RightClick"
                                                    : u"client.TabDockSetting-WheelClick";
  const std::u16string action = ServiceCore_->GetProperty(key, u"");
  if (action == u"popup") {
    ShowTabMenu(image, point);
  } else if (action == u"close") {
    FireTabEvent(ServiceCore_.Get(), u"TabBar.CloseTab", image->Tab.Get(), true);
  } else if (action == u"reload") {
    ExecuteTabBrowserCommand(ServiceCore_.Get(), u"refresh", image->Tab.Get());
  } else if (action == u"back") {
    ExecuteTabBrowserCommand(ServiceCore_.Get(), u"goback", image->Tab.Get());
  } else if (action == u"navilock") {
    ComPtr<YzITabController> controller;
    ServiceCore_->GetTabController(controller.Put());
    if (controller) controller->SetNavigationLock(image->Tab.Get(), kToggleNavigationLock);
    UpdateTabStatus(image);
  }
}

void TTabbarFrame::ShowTabMenu(TTabImage* image, const TPointD& point) {
  ComPtr<YzITabGroup> group = TabList_.YzIGroup;
  if (!group || !image || !image->Tab || image->TabId().empty() || !ServiceCore_) return;
  POINT screen{LONG(std::lround(point.X + StripLeft())), LONG(std::lround(point.Y))};
  if (window_) ClientToScreen(window_, &screen);
  // The menu's commands act on the group's target tab: the one clicked, until the menu is gone.
  ComPtr<YzITabManager> manager;
  ServiceCore_->GetTabManager(manager.Put());
  if (manager) manager->SetTargetGroup(group.Get());
  group->SetTargetTab(image->Tab.Get());
  const std::u16string id = image->TabId();
  DelayMouseLeaveFlag_ = false;
  ShowingTabMenu_ = true;
  // Returns once the menu has closed.
  ServiceCore_->FireEventWithArgs(
      u"XmlWidget.MenuOpen", {u"window-id", u"menu-id", u"screen-x", u"screen-y", u"menu-parent-id", u"id", u"tab-id"},
      {u"MainWindow", u"tab-menu", Decimal(screen.x), Decimal(screen.y), id, id, id});
  ShowingTabMenu_ = false;
  if (DelayMouseLeaveFlag_ && !CursorOverStrip()) ActiveCenterTimer_.SetEnabled(true);
  // Later commands act on the active tab again, once the menu's own has run.
  DelayTaskFast_->AddAnonTask(u"TTabbarFrame.ShowTabMenu", [group] { group->SetTargetTab(nullptr); });
}
