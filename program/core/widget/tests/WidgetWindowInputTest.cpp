// A widget window's input: pointer events with their points and the states that follow the
// pointer, the release that goes to the pressed element, the wheel and the keys, the wheel a
// menu over the main window takes, and the elements that join the mouse chain.
#include <algorithm>

#include "WidgetTestSupport.h"
#include "WidgetWindowFixture.h"
#include "core_library/testing/FakeServices.h"
#include "platform/commctrl.h"
#include "platform/kernel.h"
#include "platform/testing/TestWindow.h"
#include "platform/utf16.h"

namespace {

using tw::testing::PumpUntil;
using WidgetWindowInputTest = XmlWidgetWindowFixture;

// One element fills the window here, so a point anywhere in the client area is over it, and both
// wheel directions and the keys can be tested on that same element.
constexpr char16_t kWheelAndKeys[] =
    u"<widgets><XmlWidget factory-id='Scroller' weight='1,1'>"
    u"<widget id='list' weight='1,1' onWheelUp='T.Up' onWheelDown='T.Down' event-capture='true' onKeyDown='T.Key'/>"
    u"</XmlWidget></widgets>";

// The test walks one pointer through enter, press, release and leave. Each step builds on the
// state the step before left, so the messages can't be reordered: the press is checked on an
// element already entered, and the leave on one already released.
TEST_F(WidgetWindowInputTest, PointerEventsCarryClientAndScreenPointsAndStatesFollowThePointer) {
  XmlWidgetWindow* window = Make(u"TestWindow");
  ShowAndLayOut(window);
  EventRecorder down, enter, leave, up;
  services_.Listen(u"T.Down", down);
  services_.Listen(u"T.Enter", enter);
  services_.Listen(u"T.Leave", leave);
  services_.Listen(u"T.Up", up);
  const RECT caption = RectOf(window, u"caption");
  ASSERT_GT(caption.right, caption.left);
  // The point is taken relative to the caption's laid-out box, so the test doesn't depend on where
  // the layout puts the caption.
  const POINT inside{caption.left + 10, caption.top + 12};

  // The first move of a window's life is only noted.
  Send(window, WM_MOUSEMOVE, 0, inside);
  EXPECT_TRUE(enter.records.empty());
  EXPECT_FALSE(Flag(window, u"caption", 2));
  // The second move differs by one pixel and is the one that counts: the enter event and state 2
  // both come from it.
  Send(window, WM_MOUSEMOVE, 0, POINT{inside.x + 1, inside.y});
  ASSERT_EQ(enter.records.size(), 1u);
  EXPECT_TRUE(Flag(window, u"caption", 2));
  EXPECT_EQ(enter.records[0].parameters[u"event"], u"mouseenter");

  // The log is emptied after the enter, so what it holds below comes from the press alone.
  RenderLog().clear();
  Send(window, WM_LBUTTONDOWN, MK_LBUTTON, inside);
  ASSERT_EQ(down.records.size(), 1u);
  // A reference into the recorder's vector: it holds only as long as no further T.Down is
  // recorded. Reading with [] adds an empty value for a missing key, which then fails the
  // comparison with the expected text.
  auto& p = down.records[0].parameters;
  // ClientToScreen converts in place, so it works on a copy and `inside` stays in client
  // coordinates for the messages that follow.
  POINT screen = inside;
  ClientToScreen(window->Window(), &screen);
  EXPECT_EQ(p[u"event"], u"mousedown");
  EXPECT_EQ(p[u"id"], u"caption");
  EXPECT_EQ(p[u"window-id"], u"TestWindow");
  EXPECT_EQ(p[u"client-x"], tw::WideFormat(u"%d", int(inside.x)));
  EXPECT_EQ(p[u"client-y"], tw::WideFormat(u"%d", int(inside.y)));
  EXPECT_EQ(p[u"screen-x"], tw::WideFormat(u"%d", int(screen.x)));
  EXPECT_EQ(p[u"screen-y"], tw::WideFormat(u"%d", int(screen.y)));
  EXPECT_EQ(p[u"from-touch"], u"false");
  EXPECT_TRUE(Flag(window, u"caption", 3));
  // Only the pressed element's region is drawn again: the strip, as the caption's parent.
  EXPECT_EQ(RenderLog(), std::vector<std::u16string>{u"strip"});

  Send(window, WM_LBUTTONUP, 0, inside);
  EXPECT_EQ(up.records.size(), 1u);
  EXPECT_FALSE(Flag(window, u"caption", 3));

  // Leaving for the body: the caption leaves, and the inner element draws the "drawframe" body
  // again, through the body's parent.
  const RECT inner = RectOf(window, u"inner");
  // The release may have drawn too. Clearing here leaves only the redraws of the move from the
  // caption to the inner element.
  RenderLog().clear();
  Send(window, WM_MOUSEMOVE, 0, POINT{inner.left + 5, inner.top + 5});
  EXPECT_EQ(leave.records.size(), 1u);
  EXPECT_FALSE(Flag(window, u"caption", 2));
  EXPECT_TRUE(Flag(window, u"inner", 2));
  EXPECT_EQ(RenderLog(), (std::vector<std::u16string>{u"strip", u"strip"}));
}

TEST_F(WidgetWindowInputTest, ReleaseGoesOnlyToThePressedElementAndNoRedrawIsHonoured) {
  XmlWidgetWindow* window = Make(u"TestWindow");
  ShowAndLayOut(window);
  // The recorder answers its event with "no-redraw", the result by which a listener tells the
  // window not to draw after the press.
  EventRecorder up, status(u"no-redraw");
  services_.Listen(u"T.Up", up);
  services_.Listen(u"T.Status", status);
  const RECT caption = RectOf(window, u"caption"), box = RectOf(window, u"status");
  const POINT onStatus{box.left + 2, box.top + 2}, onCaption{caption.left + 2, caption.top + 2};
  Send(window, WM_MOUSEMOVE, 0, onStatus);
  // Two moves again, since the first is only noted. The pointer is then over the status element
  // before the press, and the redraws of entering it are cleared from the log on the next line.
  Send(window, WM_MOUSEMOVE, 0, POINT{onStatus.x + 1, onStatus.y});
  RenderLog().clear();
  Send(window, WM_LBUTTONDOWN, MK_LBUTTON, onStatus);
  EXPECT_EQ(status.records.size(), 1u);
  EXPECT_TRUE(RenderLog().empty());  // its listener asked for none
  Send(window, WM_LBUTTONUP, 0, onCaption);  // released over an element that was not pressed
  EXPECT_TRUE(up.records.empty());
}

// The counts are whole notches of 120: 119 / 120 gives 0 and no event, 240 / 120 gives 2, and -360
// / 120 gives -3. A turn of several notches is one event that carries the count, not several
// events.
TEST_F(WidgetWindowInputTest, WheelTurnsOfAWholeNotchFireWithTheirCountAndKeysReachCapturingElements) {
  services_.AddDefinitions(kWheelAndKeys);
  XmlWidgetWindow* window = Make(u"ScrollWindow", u"Scroller");
  ShowAndLayOut(window);
  EventRecorder up, down, key;
  services_.Listen(u"T.Up", up);
  services_.Listen(u"T.Down", down);
  services_.Listen(u"T.Key", key);
  POINT screen{20, 20};
  // Unlike the other mouse messages, WM_MOUSEWHEEL carries screen coordinates. The point is
  // converted before sending, and the event is expected to report the client value 20 again.
  ClientToScreen(window->Window(), &screen);
  struct Case {
    short delta;
    // Running totals over the loop, not counts for the case: the last case expects one up, still
    // from the 240 turn, and one down.
    size_t ups, downs;
    const char16_t* count;
  };
  // The 119 of the first case must not be carried into the opposite turn: -360 + 119 = -241 would
  // give -2 where -3 is expected.
  for (const Case& c : {Case{119, 0, 0, u""}, Case{240, 1, 0, u"2"}, Case{-360, 1, 1, u"-3"}}) {
    // The cast to WORD keeps the bits of a negative delta in the high half of wParam, where the
    // receiver reads them back as a signed short.
    SendMessageW(window->Window(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(c.delta)), MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(up.records.size(), c.ups) << c.delta;
    EXPECT_EQ(down.records.size(), c.downs) << c.delta;
    const auto& last = c.delta > 0 ? up.records : down.records;
    // An empty count marks a turn that fires nothing. Without this check the 119 case would call
    // back() on an empty vector.
    if (*c.count) {
      EXPECT_EQ(last.back().parameters.at(u"wheel-count"), c.count);
      EXPECT_EQ(last.back().parameters.at(u"client-x"), u"20");
    }
  }
  // The key message has no point, so it is the element's event-capture and not the pointer that
  // brings the key to it.
  SendMessageW(window->Window(), WM_KEYDOWN, 'A', 0);
  ASSERT_EQ(key.records.size(), 1u);
  EXPECT_EQ(key.records[0].parameters.at(u"key"), u"A");
  EXPECT_EQ(key.records[0].parameters.at(u"id"), u"list");
  EXPECT_EQ(key.records[0].parameters.at(u"shift"), u"false");
}

// The "before" and "after" timings of the ShowMenu event bracket the time a menu is open. Between
// them the window's own elements get no wheel, unless the menu's id is tabhover-popup.
TEST_F(WidgetWindowInputTest, AMenuOverTheMainWindowTakesItsWheelButTheTabPreviewDoesNot) {
  services_.manager->RemoveDefinition(u"TestLayout");
  services_.AddDefinitions(
      u"<widgets><XmlWidget factory-id='Main' weight='1,1'><widget id='list' weight='1,1' onWheelUp='T.Up'/>"
      u"</XmlWidget></widgets>");
  XmlWidgetWindow* window = Make(u"MainWindow", u"Main");
  // Fires an event with the given pairs as its parameters. It uses FireEventNow because the test
  // sends the wheel straight afterwards and needs the window to know of the menu by then.
  auto fire = [&](const char16_t* name, std::vector<std::pair<const char16_t*, const char16_t*>> values) {
    auto parameters = YziStringDictionary::Create();
    for (auto& [key, value] : values) parameters->SetValue(key, value);
    services_.events->FireEventNow(name, parameters.Get(), nullptr);
  };
  fire(u"Client.Initialize", {{u"timing", u"after"}});
  ShowAndLayOut(window);
  EventRecorder up;
  services_.Listen(u"T.Up", up);
  POINT screen{20, 20};
  ClientToScreen(window->Window(), &screen);
  // One notch up at the same point each time, so only the menu's state differs between the two
  // calls.
  auto wheel = [&] {
    SendMessageW(window->Window(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(screen.x, screen.y));
  };
  fire(u"XmlWidgetPopup.ShowMenu", {{u"window-id", u"MainWindow"}, {u"timing", u"before"}, {u"id", u"menu"}});
  wheel();
  EXPECT_TRUE(up.records.empty());
  // The first menu has to be closed before the preview opens. Otherwise the second wheel would
  // still be held back by it, and the test could not tell the two ids apart.
  fire(u"XmlWidgetPopup.ShowMenu", {{u"window-id", u"MainWindow"}, {u"timing", u"after"}, {u"id", u"menu"}});
  fire(u"XmlWidgetPopup.ShowMenu",
       {{u"window-id", u"MainWindow"}, {u"timing", u"before"}, {u"id", u"tabhover-popup"}});
  wheel();
  // Exactly one record: the second wheel arrived, and the one sent under the menu was dropped, not
  // kept for later.
  EXPECT_EQ(up.records.size(), 1u);
}

// The two elements differ only in onMouseLeave. A hover handler alone doesn't bring an element
// into the chain, so hoverOnly gets neither state 2 nor the hover event, while button gets both.
TEST_F(WidgetWindowInputTest, OnlyMouseHandlersJoinTheChainAndAnotherWindowOnTopEndsTheHover) {
  services_.AddDefinitions(
      u"<widgets><XmlWidget factory-id='Hovering' box-orient='horizontal' weight='1,1'>"
      u"<widget id='hoverOnly' size='100,40' onMouseHover='T.Hover'/>"
      u"<widget id='button' size='100,40' onMouseLeave='T.Leave' onMouseHover='T.Hover'/></XmlWidget></widgets>");
  XmlWidgetWindow* window = Make(u"HoverWindow", u"Hovering");
  ShowAndLayOut(window);
  EventRecorder hover, leave;
  services_.Listen(u"T.Hover", hover);
  services_.Listen(u"T.Leave", leave);
  const RECT only = RectOf(window, u"hoverOnly"), button = RectOf(window, u"button");
  Send(window, WM_MOUSEMOVE, 0, POINT{only.left + 1, only.top + 1});
  Send(window, WM_MOUSEMOVE, 0, POINT{only.left + 2, only.top + 1});
  // The hover message is sent directly, so the test doesn't have to wait for the system's hover
  // time.
  Send(window, WM_MOUSEHOVER, 0, POINT{only.left + 2, only.top + 1});
  EXPECT_TRUE(hover.records.empty());
  EXPECT_FALSE(Flag(window, u"hoverOnly", 2));

  const POINT onButton{button.left + 2, button.top + 2};
  // One move is enough here, as the window's first move was already used up over hoverOnly.
  Send(window, WM_MOUSEMOVE, 0, onButton);
  Send(window, WM_MOUSEHOVER, 0, onButton);
  ASSERT_EQ(hover.records.size(), 1u);
  EXPECT_EQ(hover.records[0].parameters.at(u"event"), u"mousehover");
  ASSERT_TRUE(Flag(window, u"button", 2));

  // A window in front at that point: the pointer is no longer over this window's elements.
  POINT screen = onButton;
  ClientToScreen(window->Window(), &screen);
  // The cover reaches from 10 pixels before the point to 30 after it on both axes, so the point
  // one pixel to the right used below lies under it too.
  tw::testing::TestWindow cover(tw::testing::TestWindowOptions{
      .style = WS_POPUP | WS_VISIBLE, .x = int(screen.x) - 10, .y = int(screen.y) - 10, .width = 40, .height = 40});
  // Topmost keeps other windows from hiding the cover, and SWP_NOACTIVATE leaves the activation
  // where it is, so the change of hover can't come from a change of active window.
  SetWindowPos(cover, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_EQ(WindowFromPoint(POINT{screen.x + 1, screen.y}), cover.hwnd());
  // The message still goes straight to the covered window, with a point inside the button. The
  // window has to find out for itself that another window is in front there, and treats the move
  // as a leave.
  Send(window, WM_MOUSEMOVE, 0, POINT{onButton.x + 1, onButton.y});
  EXPECT_EQ(leave.records.size(), 1u);
  EXPECT_FALSE(Flag(window, u"button", 2));
  EXPECT_TRUE(window->Input().HoverChain().empty());
}

// A press comes to the window where the pointer was when the button went down; a window shown
// over that point since (the address field's face over the main window, taking its first pixels
// a moment after the click) does not make it another window's. Under the capture a release over
// that window is not this window's.
TEST_F(WidgetWindowInputTest, APressRoutedHereIsTheWindowsEvenWithAWindowOnTopSinceButACapturedReleaseIsNot) {
  XmlWidgetWindow* window = Make(u"TestWindow");
  ShowAndLayOut(window);
  EventRecorder down, up;
  services_.Listen(u"T.Down", down);
  services_.Listen(u"T.Up", up);
  const RECT caption = RectOf(window, u"caption");
  const POINT inside{caption.left + 10, caption.top + 12};
  POINT screen = inside;
  ClientToScreen(window->Window(), &screen);
  // The cover is placed before the press and stays through the release. Both messages carry the
  // same point under the same window, so only the capture sets them apart.
  tw::testing::TestWindow cover(tw::testing::TestWindowOptions{
      .style = WS_POPUP | WS_VISIBLE, .x = int(screen.x) - 5, .y = int(screen.y) - 5, .width = 20, .height = 20});
  SetWindowPos(cover, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_EQ(WindowFromPoint(screen), cover.hwnd());
  // A capture held from before would make the press itself a captured message and test the wrong
  // case.
  ASSERT_EQ(GetCapture(), nullptr);

  Send(window, WM_LBUTTONDOWN, MK_LBUTTON, inside);
  ASSERT_EQ(down.records.size(), 1u) << "the press routed to the window was dropped";
  EXPECT_EQ(down.records[0].parameters[u"id"], u"caption");
  Send(window, WM_LBUTTONUP, 0, inside);
  EXPECT_TRUE(up.records.empty()) << "a release under the capture over another window counted";
}

TEST_F(WidgetWindowInputTest, AButtonsClickCommandFiresOnceWithItsIdAsComboId) {
  // A factory that maps its own release onto the variable, one that maps its inner picture's,
  // and a plain element that carries the command itself.
  services_.AddDefinitions(
      u"<widgets><XmlWidget factory-id='RootMapped' use-variable='true' size='60,30' onMouseEvent='auto'"
      u" onMouseUp_ow='{$button-click}'><widget size='20,20' onMouseEvent='auto' onMouseUp='T.Inner'/></XmlWidget>"
      u"<XmlWidget factory-id='InnerMapped' use-variable='true' size='60,30'>"
      u"<widget id_ow='{$id}-ic' weight='1,1' onMouseEvent='auto' onMouseUp_ow='{$button-click}'/></XmlWidget>"
      u"<XmlWidget factory-id='Buttons' box-orient='horizontal' weight='1,1'>"
      u"<widget id='root' type='XmlWidget' factory-id='RootMapped' button-click='T.Click'/>"
      u"<widget id='inner' type='XmlWidget' factory-id='InnerMapped' button-click='T.Click'/>"
      u"<widget id='plain' size='60,30' onMouseEvent='auto' button-click='T.Click'/></XmlWidget></widgets>");
  XmlWidgetWindow* window = Make(u"ButtonWindow", u"Buttons");
  ShowAndLayOut(window);
  EventRecorder click, inner;
  services_.Listen(u"T.Click", click);
  services_.Listen(u"T.Inner", inner);
  struct Case {
    const char16_t* element;
    int dx;
    const char16_t* id;
    const char16_t* comboId;
  };
  // The offsets choose what is hit. In root, 40 across and 25 down lies beyond its 20 by 20
  // picture, so the root itself is released. In inner, 5 falls on the child that fills it, whose
  // id '{$id}-ic' becomes inner-ic. A null comboId leaves combo-id unchecked.
  for (const Case& c : {Case{u"root", 40, u"root", u"root"}, Case{u"inner", 5, u"inner-ic", nullptr},
                        Case{u"plain", 5, u"plain", u"plain"}}) {
    // Cleared for each case, so a size of one means this press and release fired the command once.
    click.records.clear();
    const RECT box = RectOf(window, c.element);
    ASSERT_GT(box.right, box.left) << tw::Utf16ToUtf8(c.element);
    const POINT at{box.left + c.dx, box.top + 25};
    Send(window, WM_MOUSEMOVE, 0, at);
    Send(window, WM_MOUSEMOVE, 0, POINT{at.x + 1, at.y});
    Send(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    EXPECT_TRUE(click.records.empty()) << tw::Utf16ToUtf8(c.element);  // a press alone is no click
    Send(window, WM_LBUTTONUP, 0, at);
    ASSERT_EQ(click.records.size(), 1u) << tw::Utf16ToUtf8(c.element);
    auto& p = click.records[0].parameters;
    EXPECT_EQ(p[u"id"], c.id) << tw::Utf16ToUtf8(c.element);
    EXPECT_EQ(p[u"window-id"], u"ButtonWindow");
    if (c.comboId) {
      EXPECT_EQ(p[u"combo-id"], c.comboId) << tw::Utf16ToUtf8(c.element);
    }
  }
  // No release above landed on root's picture, so its own handler must have stayed silent through
  // all three cases.
  EXPECT_TRUE(inner.records.empty());
}

}  // namespace
