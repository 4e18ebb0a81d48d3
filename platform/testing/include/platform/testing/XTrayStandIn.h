// A system tray on an X display for tests: it owns the display's tray selection, embeds the
// icon windows that programs ask it to dock (the XEmbed system-tray protocol), side by side in
// a strip of its own at a place the test chooses, and tells where each shows, for a test to
// click it as a user does. It answers on a thread of its own from construction to destruction.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base.h"

namespace tw::testing {

class XTrayStandIn {
 public:
  struct Icon {
    unsigned long window = 0;
    RECT rect{};       // on the screen
    std::string name;  // _NET_WM_NAME: the icon's tip
  };

  // The tray on the display (":N") with its strip's top left at `at`.
  XTrayStandIn(const std::string& display, POINT at);
  ~XTrayStandIn();
  XTrayStandIn(const XTrayStandIn&) = delete;
  XTrayStandIn& operator=(const XTrayStandIn&) = delete;

  bool ok() const;
  // The icons docked now, left to right.
  std::vector<Icon> Icons() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tw::testing
