// A notification area for tests: while it lives, the icons the code adds are docked in it, and
// a test clicks one as a user clicks an icon of the notification area. Without one the process
// runs as on a desktop without a notification area. Test thread only.
#pragma once

#include <vector>

#include "platform/shell/notifyicon.h"

namespace tw::testing {

class TrayStandIn final : public NotifyAreaHost {
 public:
  TrayStandIn() { SetNotifyAreaHost(this); }
  ~TrayStandIn() override { SetNotifyAreaHost(nullptr); }
  TrayStandIn(const TrayStandIn&) = delete;
  TrayStandIn& operator=(const TrayStandIn&) = delete;

  bool Dock(const NotifyIconRecord&) override {
    ++docks;
    return true;
  }
  void Update(const NotifyIconRecord&) override { ++updates; }
  void Undock(HWND, UINT) override { ++undocks; }

  // The icons shown in the area now.
  static std::vector<NotifyIconRecord> Shown() {
    std::vector<NotifyIconRecord> shown;
    for (const NotifyIconRecord& icon : NotifyIcons())
      if (icon.docked) shown.push_back(icon);
    return shown;
  }
  // A press and release of the button over the icon: its release message (WM_LBUTTONUP,
  // WM_RBUTTONUP) reaches the icon's owner as its callback message.
  static bool Click(HWND owner, UINT id, UINT release) { return PostNotifyIconMouse(owner, id, release) != FALSE; }

  int docks = 0, updates = 0, undocks = 0;
};

}  // namespace tw::testing
