// The fixture of the widget window's tests: the service core of WidgetWindowTestSupport.h with
// three elements side by side, the windows it made destroyed while the services are there, and
// the reads and sends the tests share. Test thread only.
#pragma once

#include <vector>

#include "WidgetWindowTestSupport.h"
#include "XmlWidgetWindow.h"
#include "platform/testing/Wait.h"

// Three elements side by side in a strip: a caption that fires events, a body drawn as a frame
// with a child inside it, and a status box.
inline constexpr char16_t kThreeElements[] =
    u"<widgets><XmlWidget factory-id='TestLayout' weight='1,1'>"
    u"<widget id='strip' box-orient='horizontal' weight='1,1'>"
    u"<widget id='caption' size='100,40' onMouseDown='T.Down' onMouseUp='T.Up' onMouseEnter='T.Enter'"
    u" onMouseLeave='T.Leave'/>"
    u"<widget id='body' weight='1,1' method='drawframe'><widget id='inner' size='50,50' onMouseEvent='auto'/></widget>"
    u"<widget id='status' size='60,40' onMouseDown='T.Status'/>"
    u"</widget></XmlWidget></widgets>";

class XmlWidgetWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override { services_.AddDefinitions(kThreeElements); }
  // The windows go while the services they use are there.
  void TearDown() override {
    for (auto& widget : made_) {
      if (XmlWidgetWindow* window = XmlWidgetWindow::FromUnknown(widget.Get())) DestroyWindow(window->Window());
    }
    made_.clear();
    tw::testing::PumpMessages();
  }

  XmlWidgetWindow* Make(const char16_t* name, const char16_t* definition = u"TestLayout") {
    ComPtr<YzIWidget> widget = services_.CreateWindow(name, definition);
    made_.push_back(widget);
    return XmlWidgetWindow::FromUnknown(widget.Get());
  }
  static RECT RectOf(XmlWidgetWindow* window, const char16_t* id) {
    ComPtr<YzIXmlElement> element;
    RECT r{-1, -1, -1, -1};
    if (SUCCEEDED(window->Layout()->FindElementById(id, element.Put())))
      element->GetOwnRect(34, &r, -1, -1, -1, -1);
    return r;
  }
  static bool Flag(XmlWidgetWindow* window, const char16_t* id, INT flag) {
    ComPtr<YzIXmlElement> element;
    bool value = false;
    if (SUCCEEDED(window->Layout()->FindElementById(id, element.Put()))) element->GetOwnBool(flag, &value, false);
    return value;
  }
  // Shows the window and lays it out, as the first layout pass does.
  static void ShowAndLayOut(XmlWidgetWindow* window) {
    ShowWindow(window->Window(), SW_SHOW);
    window->RequestLayout(u"");
    ASSERT_TRUE(tw::testing::PumpUntil([&] { return window->PendingLayout().empty(); }));
  }
  static void Send(XmlWidgetWindow* window, UINT message, WPARAM wParam, POINT at) {
    SendMessageW(window->Window(), message, wParam, MAKELPARAM(at.x, at.y));
  }

  WidgetWindowServices services_;
  std::vector<ComPtr<YzIWidget>> made_;
};
