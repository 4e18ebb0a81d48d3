// The fixture of the frame, handler and shadow tests: the widget window's services with a
// settings store, widget windows made by name and destroyed while the services are there, and
// the look-ups the tests make on a window's layout. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "PropertyService.h"
#include "WidgetWindowTestSupport.h"
#include "XmlWidgetWindow.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"

// A virtual clock for a fixture's time. A base placed before WidgetFrameTest installs it before
// the services are made: the task service's timer is due on the clock it was set on.
struct WithVirtualClock {
  tw::testing::VirtualClock clock_;
};

class WidgetFrameTest : public ::testing::Test {
 protected:
  WidgetFrameTest() : properties_(PropertyService::Create()) {
    services_.core.Add("PropertyService", static_cast<YzIPropertyService*>(ComPtr<PropertyService>(properties_).Detach()));
    // Where the main window opens.
    properties_->SetValue(u"client.Window-Left", u"100");
    properties_->SetValue(u"client.Window-Top", u"100");
    properties_->SetValue(u"client.Window-Width", u"400");
    properties_->SetValue(u"client.Window-Height", u"300");
  }
  void TearDown() override {
    for (auto& widget : made_) {
      if (XmlWidgetWindow* window = XmlWidgetWindow::FromUnknown(widget.Get())) DestroyWindow(window->Window());
    }
    made_.clear();
    tw::testing::PumpMessages();
  }

  XmlWidgetWindow* Make(const char16_t* name, const char16_t* definition) {
    ComPtr<YzIWidget> widget = services_.CreateWindow(name, definition);
    made_.push_back(widget);
    return XmlWidgetWindow::FromUnknown(widget.Get());
  }
  // A window made, shown and laid out; null when it could not be made.
  XmlWidgetWindow* MakeShown(const char16_t* name, const char16_t* definition) {
    XmlWidgetWindow* window = Make(name, definition);
    if (window) ShowAndLayOut(window);
    return window;
  }
  // Shows the window and lays it out, as the first layout pass does.
  static void ShowAndLayOut(XmlWidgetWindow* window) {
    ShowWindow(window->Window(), SW_SHOW);
    window->RequestLayout(u"");
    ASSERT_TRUE(tw::testing::PumpUntil([&] { return window->PendingLayout().empty(); }));
  }
  static RECT RectOf(XmlWidgetWindow* window, const char16_t* id) {
    ComPtr<YzIXmlElement> element;
    RECT r{-1, -1, -1, -1};
    if (SUCCEEDED(window->Layout()->FindElementById(id, element.Put()))) element->GetOwnRect(34, &r, -1, -1, -1, -1);
    return r;
  }
  // The screen point at the middle of the element.
  static POINT ScreenMiddleOf(XmlWidgetWindow* window, const char16_t* id) {
    const RECT r = RectOf(window, id);
    POINT point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(window->Window(), &point);
    return point;
  }
  static LPARAM ScreenLParam(POINT point) { return MAKELPARAM(point.x, point.y); }

  WidgetWindowServices services_;
  ComPtr<PropertyService> properties_;
  std::vector<ComPtr<YzIWidget>> made_;
};
