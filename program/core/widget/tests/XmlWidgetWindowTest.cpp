// The widget window itself: the build from its definition, the layout passes, the window
// widgets and the hidden window, the carried states and the main window's default rectangle.
#include "XmlWidgetWindow.h"

#include <algorithm>

#include "WidgetTestSupport.h"
#include "WidgetWindowFixture.h"
#include "core_library/WindowHelpers.h"
#include "core_library/testing/FakeServices.h"
#include "platform/commctrl.h"
#include "platform/kernel.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/VirtualClock.h"
#include "platform/utf16.h"

namespace {

using tw::testing::PumpUntil;
using XmlWidgetWindowTest = XmlWidgetWindowFixture;

TEST_F(XmlWidgetWindowTest, FactoryBuildsTheWindowFromItsDefinitionAndRegistersItByName) {
  XmlWidgetWindow* window = Make(u"TestWindow");
  ASSERT_TRUE(window);
  EXPECT_TRUE(IsWindow(window->Window()));
  UnknownPtr found;
  ASSERT_EQ(services_.widgets->Find(u"TestWindow", found.Put()), S_OK);
  EXPECT_EQ(XmlWidgetWindow::FromUnknown(found.Get()), window);
  EXPECT_TRUE(found.As<YzIWindow>());
  ComPtr<YzIXmlWidgetWindow> face = found.As<YzIXmlWidgetWindow>();
  ASSERT_TRUE(face);
  ComPtr<YzIDrawCommandRenderer> renderer;
  EXPECT_EQ(face->GetRenderer(renderer.Put()), S_OK);
  EXPECT_TRUE(renderer);
  EXPECT_EQ(face->GetRenderer(nullptr), E_POINTER);

  // The tree is the definition's, under a root named after it.
  ComPtr<YzIXmlElement> root;
  ASSERT_EQ(window->Layout()->GetRoot(root.Put()), S_OK);
  XmlElement* r = XmlElement::FromInterface(root.Get());
  EXPECT_EQ(Own(r, 0), u"layout");
  EXPECT_EQ(Own(r, 32), u"TestLayout");
  ASSERT_EQ(r->Children().size(), 1u);
  ASSERT_EQ(r->Children()[0]->Children().size(), 3u);
  EXPECT_EQ(Own(r->Children()[0]->Children()[2], 32), u"status");
  // Not the main window: it lays itself out at once, with black text on the button face.
  EXPECT_TRUE(window->LayoutEnabled());
  EXPECT_TRUE(window->Initialized());
  EXPECT_EQ(window->Presentation().TextColor(), 0xFF000000u);

  // The same name again rebuilds the same window from the other definition.
  services_.AddDefinitions(u"<widgets><XmlWidget factory-id='Other'><widget id='only'/></XmlWidget></widgets>");
  XmlWidgetWindow* again = Make(u"TestWindow", u"Other");
  EXPECT_EQ(again, window);
  ComPtr<YzIXmlElement> only;
  EXPECT_EQ(window->Layout()->FindElementById(u"only", only.Put()), S_OK);
}

TEST_F(XmlWidgetWindowTest, MainWindowLaysNothingOutBeforeTheClientInitializes) {
  XmlWidgetWindow* window = Make(u"MainWindow");
  ASSERT_TRUE(window);
  EXPECT_FALSE(window->LayoutEnabled());
  ShowWindow(window->Window(), SW_SHOW);
  window->RequestLayout(u"");
  EXPECT_TRUE(window->PendingLayout().empty());  // dropped, not queued

  auto fire = [&](const char16_t* name) {
    auto parameters = YziStringDictionary::Create();
    parameters->SetValue(u"timing", u"after");
    parameters->SetValue(u"window-id", u"MainWindow");
    services_.events->FireEventNow(name, parameters.Get(), nullptr);
  };
  fire(u"Client.Initialize");
  EXPECT_TRUE(window->LayoutEnabled());
  EXPECT_FALSE(window->Initialized());
  RenderLog().clear();
  fire(u"Client.Initialized");
  EXPECT_TRUE(window->Initialized());
  // The first start (no PropertyService to say otherwise) queues a whole-window pass.
  EXPECT_EQ(window->PendingLayout(), std::vector<std::u16string>{u""});
  ASSERT_TRUE(PumpUntil([&] { return window->PendingLayout().empty(); }));
  EXPECT_NE(std::find(RenderLog().begin(), RenderLog().end(), u"<all>"), RenderLog().end());
}

TEST_F(XmlWidgetWindowTest, LayoutRequestsAreCoalescedAndAWholePassReplacesThem) {
  XmlWidgetWindow* window = Make(u"TestWindow");
  ShowWindow(window->Window(), SW_SHOW);
  window->RequestLayout(u"caption");
  window->RequestLayout(u"caption");
  window->RequestLayout(u"status");
  EXPECT_EQ(window->PendingLayout(), (std::vector<std::u16string>{u"caption", u"status"}));
  window->RequestLayout(u"");
  window->RequestLayout(u"status");  // covered by the whole pass
  EXPECT_EQ(window->PendingLayout(), std::vector<std::u16string>{u""});
  bool pending = false;
  services_.tasks->IsTaskPending(u"YzXmlWidgetWindow.updateLayoutImpl.TestWindow", &pending);
  EXPECT_TRUE(pending);
  ASSERT_TRUE(PumpUntil([&] { return window->PendingLayout().empty(); }));

  // A hidden window runs no pass and forgets what was asked.
  ShowWindow(window->Window(), SW_HIDE);
  window->RequestLayout(u"caption");
  RenderLog().clear();
  window->UpdateLayoutNow();
  EXPECT_TRUE(window->PendingLayout().empty());
  EXPECT_TRUE(RenderLog().empty());
}






HWND HiddenWindow(WidgetWindowServices& services) {
  UnknownPtr found;
  services.widgets->Find(u"HiddenWindow", found.Put());
  return GetHwndFromWindow(found.As<YzIWindow>().Get());
}

// A child window that a layout element shows as a window widget; it waits under the hidden
// window at first, as window widgets do.
struct ChildWindow {
  ChildWindow(WidgetWindowServices& services, const char16_t* id, HWND hidden) {
    window = YzWindow::Make();
    window->CreateWithClass(0, u"TestChildWidget", u"", WS_CHILD, hidden);
    services.widgets->Register(id, static_cast<YzIWindow*>(window.Get()));
  }
  HWND hwnd() const { return window->Window(); }
  ComPtr<YzWindow> window;
};

TEST_F(XmlWidgetWindowTest, WindowWidgetsAreHandedToTheHiddenWindowWhenTheyLeave) {
  services_.AddDefinitions(
      u"<widgets><XmlWidget factory-id='WithChild'>"
      u"<widget id='ChildOne' type='WindowWidget' widget-id='ChildOne' rect='5,6,105,56'/></XmlWidget>"
      u"<XmlWidget factory-id='WithoutChild'/></widgets>");
  ChildWindow child(services_, u"ChildOne", HiddenWindow(services_));
  XmlWidgetWindow* window = Make(u"Host", u"WithChild");
  ASSERT_EQ(window->WindowWidgets().size(), 1u);
  ShowWindow(window->Window(), SW_SHOW);
  window->ArrangeWindowWidgets();
  EXPECT_EQ(GetParent(child.hwnd()), window->Window());
  EXPECT_TRUE(IsWindowVisible(child.hwnd()));

  // The layout of the rebuild has no place for it.
  Make(u"Host", u"WithoutChild");
  window->ArrangeWindowWidgets();
  EXPECT_EQ(GetParent(child.hwnd()), HiddenWindow(services_));

  // Close hands them over as well, and forgets the window's name.
  Make(u"Host", u"WithChild");
  window->ArrangeWindowWidgets();
  ASSERT_EQ(GetParent(child.hwnd()), window->Window());
  ASSERT_EQ(window->Close(), S_OK);
  EXPECT_EQ(GetParent(child.hwnd()), HiddenWindow(services_));
  EXPECT_TRUE(window->WindowWidgets().empty());
  UnknownPtr gone;
  EXPECT_NE(services_.widgets->Find(u"Host", gone.Put()), S_OK);
}

TEST_F(XmlWidgetWindowTest, DestroyingTheWindowLetsItsWindowWidgetsLiveOn) {
  services_.AddDefinitions(
      u"<widgets><XmlWidget factory-id='WithChild'>"
      u"<widget id='ChildTwo' type='WindowWidget' widget-id='ChildTwo' rect='0,0,50,50'/></XmlWidget></widgets>");
  ChildWindow child(services_, u"ChildTwo", HiddenWindow(services_));
  XmlWidgetWindow* window = Make(u"Host", u"WithChild");
  ShowWindow(window->Window(), SW_SHOW);
  window->ArrangeWindowWidgets();
  ASSERT_EQ(GetParent(child.hwnd()), window->Window());
  DestroyWindow(window->Window());
  EXPECT_TRUE(IsWindow(child.hwnd()));
  EXPECT_EQ(GetParent(child.hwnd()), HiddenWindow(services_));
  UnknownPtr gone;
  EXPECT_NE(services_.widgets->Find(u"Host", gone.Put()), S_OK);
  window->RequestLayout(u"");
  EXPECT_TRUE(window->PendingLayout().empty());  // a destroyed window lays out no more
}

TEST_F(XmlWidgetWindowTest, StatesCarryOverByIdWhenTheTreeIsRebuilt) {
  XmlWidgetWindow* window = Make(u"TestWindow");
  ComPtr<YzIXmlElement> caption;
  ASSERT_EQ(window->Layout()->FindElementById(u"caption", caption.Put()), S_OK);
  caption->SetBool(4, true);  // hold
  caption->SetBool(5, true);  // focus
  Make(u"TestWindow");
  EXPECT_TRUE(Flag(window, u"caption", 4));
  EXPECT_TRUE(Flag(window, u"caption", 5));
  EXPECT_FALSE(Flag(window, u"status", 4));
}

TEST_F(XmlWidgetWindowTest, DefaultRectOfTheMainWindowComesFromTheSettings) {
  core_library::testing::FakePropertyService properties;
  services_.core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties));
  properties.values = {{u"client.Window-Left", u"10"},
                       {u"client.Window-Top", u"20"},
                       {u"client.Window-Width", u"800"},
                       {u"client.Window-Height", u"600"}};
  XmlWidgetWindow* main = Make(u"MainWindow");
  XmlWidgetWindow* other = Make(u"OtherWindow");
  RECT r{};
  main->GetDefaultRect(&r);
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{10, 20, 810, 620}));
  other->GetDefaultRect(&r);
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{100, 100, 500, 500}));
  for (auto& made : made_) XmlWidgetWindow::FromUnknown(made.Get())->Close();
  services_.core.Remove("PropertyService");
}


// The same services on the virtual clock, for what the window times: the clock is there before
// TaskService sets its timer.
struct OnTheVirtualClock {
  tw::testing::VirtualClock clock_;
};
class XmlWidgetWindowClockTest : public OnTheVirtualClock, public XmlWidgetWindowTest {};

TEST_F(XmlWidgetWindowClockTest, LiveResizeRunsAWholePassAtMostEvery500Milliseconds) {
  XmlWidgetWindow* window = Make(u"TestWindow");
  ShowWindow(window->Window(), SW_SHOW);
  SendMessageW(window->Window(), WM_ENTERSIZEMOVE, 0, 0);
  clock_.Advance(1000);
  window->RequestLayout(u"");
  window->RequestLayout(u"caption");  // runs at once: the queued whole pass is done with it
  EXPECT_TRUE(window->PendingLayout().empty());
  window->RequestLayout(u"");
  clock_.Advance(500);
  window->RequestLayout(u"caption");  // too soon
  EXPECT_EQ(window->PendingLayout(), std::vector<std::u16string>{u""});
  clock_.Advance(1);
  window->RequestLayout(u"caption");
  EXPECT_TRUE(window->PendingLayout().empty());
  SendMessageW(window->Window(), WM_EXITSIZEMOVE, 0, 0);
}

TEST_F(XmlWidgetWindowClockTest, AWindowWidgetShownForTheFirstTimeReportsItselfOnce100MillisecondsLater) {
  services_.AddDefinitions(
      u"<widgets><XmlWidget factory-id='WithChild'>"
      u"<widget id='ChildThree' type='WindowWidget' widget-id='ChildThree' rect='0,0,40,40'/></XmlWidget></widgets>");
  ChildWindow child(services_, u"ChildThree", HiddenWindow(services_));
  XmlWidgetWindow* window = Make(u"Host", u"WithChild");
  ShowWindow(window->Window(), SW_SHOW);
  EventRecorder changed;
  services_.Listen(u"XmlWidget.WindowWidgetChanged", changed);
  window->ArrangeWindowWidgets();
  ShowWindow(child.hwnd(), SW_HIDE);  // shown again by the next pass: a second report is due
  ComPtr<YzIXmlElement> element;
  ASSERT_EQ(window->Layout()->FindElementById(u"ChildThree", element.Put()), S_OK);
  element->SetRect(34, 5, 5, 45, 45);
  window->ArrangeWindowWidgets();
  tw::testing::PumpMessages();
  auto count = [&](const char16_t* kind) {
    return std::count_if(changed.records.begin(), changed.records.end(),
                         [&](const EventRecord& r) { return r.parameters.at(u"event") == kind; });
  };
  EXPECT_EQ(count(u"SizeChange"), 2);
  EXPECT_EQ(count(u"VisibleChange"), 0);
  clock_.Advance(100);
  ASSERT_TRUE(PumpUntil([&] { return count(u"VisibleChange") > 0; }));
  tw::testing::PumpMessages();
  EXPECT_EQ(count(u"VisibleChange"), 1);
  const EventRecord& shown = *std::find_if(changed.records.begin(), changed.records.end(),
                                           [](const EventRecord& r) { return r.parameters.at(u"event") == u"VisibleChange"; });
  EXPECT_EQ(shown.parameters.at(u"id"), u"ChildThree");
  EXPECT_EQ(shown.parameters.at(u"client-initialized"), u"true");

  // Where nothing changed, nothing is done and nothing reported.
  changed.records.clear();
  window->ArrangeWindowWidgets();
  clock_.Advance(200);
  tw::testing::PumpMessages();
  EXPECT_TRUE(changed.records.empty());
}

}  // namespace

