#include "XmlWidgetWindow.h"

#include <algorithm>

#include "WidgetTestSupport.h"
#include "WidgetWindowTestSupport.h"
#include "core_library/WindowHelpers.h"
#include "core_library/testing/FakeServices.h"
#include "platform/commctrl.h"
#include "platform/kernel.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/VirtualClock.h"
#include "platform/utf16.h"

namespace {

using tw::testing::PumpUntil;

// Three elements side by side in a strip: a caption that fires events, a body drawn as a frame
// with a child inside it, and a status box.
constexpr char16_t kThreeElements[] =
    u"<widgets><XmlWidget factory-id='TestLayout' weight='1,1'>"
    u"<widget id='strip' box-orient='horizontal' weight='1,1'>"
    u"<widget id='caption' size='100,40' onMouseDown='T.Down' onMouseUp='T.Up' onMouseEnter='T.Enter'"
    u" onMouseLeave='T.Leave'/>"
    u"<widget id='body' weight='1,1' method='drawframe'><widget id='inner' size='50,50' onMouseEvent='auto'/></widget>"
    u"<widget id='status' size='60,40' onMouseDown='T.Status'/>"
    u"</widget></XmlWidget></widgets>";

class XmlWidgetWindowTest : public ::testing::Test {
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
    ASSERT_TRUE(PumpUntil([&] { return window->PendingLayout().empty(); }));
  }
  static void Send(XmlWidgetWindow* window, UINT message, WPARAM wParam, POINT at) {
    SendMessageW(window->Window(), message, wParam, MAKELPARAM(at.x, at.y));
  }

  WidgetWindowServices services_;
  std::vector<ComPtr<YzIWidget>> made_;
};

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
  EXPECT_EQ(window->TextColor(), 0xFF000000u);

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

TEST_F(XmlWidgetWindowTest, PointerEventsCarryClientAndScreenPointsAndStatesFollowThePointer) {
  XmlWidgetWindow* window = Make(u"TestWindow");
  ShowAndLayOut(window);
  EventRecorder down, enter, leave, up;
  services_.Listen(u"T.Down", down);
  services_.Listen(u"T.Enter", enter);
  services_.Listen(u"T.Leave", leave);
  services_.Listen(u"T.Up", up);
  const RECT caption = RectOf(window, u"caption");
  ASSERT_GT(caption.right, caption.left);
  const POINT inside{caption.left + 10, caption.top + 12};

  // The first move of a window's life is only noted.
  Send(window, WM_MOUSEMOVE, 0, inside);
  EXPECT_TRUE(enter.records.empty());
  EXPECT_FALSE(Flag(window, u"caption", 2));
  Send(window, WM_MOUSEMOVE, 0, POINT{inside.x + 1, inside.y});
  ASSERT_EQ(enter.records.size(), 1u);
  EXPECT_TRUE(Flag(window, u"caption", 2));
  EXPECT_EQ(enter.records[0].parameters[u"event"], u"mouseenter");

  RenderLog().clear();
  Send(window, WM_LBUTTONDOWN, MK_LBUTTON, inside);
  ASSERT_EQ(down.records.size(), 1u);
  auto& p = down.records[0].parameters;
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
  RenderLog().clear();
  Send(window, WM_MOUSEMOVE, 0, POINT{inner.left + 5, inner.top + 5});
  EXPECT_EQ(leave.records.size(), 1u);
  EXPECT_FALSE(Flag(window, u"caption", 2));
  EXPECT_TRUE(Flag(window, u"inner", 2));
  EXPECT_EQ(RenderLog(), (std::vector<std::u16string>{u"strip", u"strip"}));
}

TEST_F(XmlWidgetWindowTest, ReleaseGoesOnlyToThePressedElementAndNoRedrawIsHonoured) {
  XmlWidgetWindow* window = Make(u"TestWindow");
  ShowAndLayOut(window);
  EventRecorder up, status(u"no-redraw");
  services_.Listen(u"T.Up", up);
  services_.Listen(u"T.Status", status);
  const RECT caption = RectOf(window, u"caption"), box = RectOf(window, u"status");
  const POINT onStatus{box.left + 2, box.top + 2}, onCaption{caption.left + 2, caption.top + 2};
  Send(window, WM_MOUSEMOVE, 0, onStatus);
  Send(window, WM_MOUSEMOVE, 0, POINT{onStatus.x + 1, onStatus.y});
  RenderLog().clear();
  Send(window, WM_LBUTTONDOWN, MK_LBUTTON, onStatus);
  EXPECT_EQ(status.records.size(), 1u);
  EXPECT_TRUE(RenderLog().empty());  // its listener asked for none
  Send(window, WM_LBUTTONUP, 0, onCaption);  // released over an element that was not pressed
  EXPECT_TRUE(up.records.empty());
}

TEST_F(XmlWidgetWindowTest, BackBufferGrowsInStepsOf512Pixels) {
  XmlWidgetWindow* window = Make(u"TestWindow");
  struct Case {
    int width, height, bufferWidth, bufferHeight;
  };
  for (const Case& c : {Case{800, 600, 1024, 1024}, Case{1024, 512, 1536, 1024}, Case{0, 511, 512, 512}}) {
    window->EnsureBackBuffer(c.width, c.height);
    EXPECT_EQ(window->BackBuffer().Width(), c.bufferWidth) << c.width;
    EXPECT_EQ(window->BackBuffer().Height(), c.bufferHeight) << c.height;
  }
  // Within a step the buffer, and the renderer drawing into it, stay.
  const HBITMAP bitmap = window->BackBuffer().Bitmap();
  YzIDrawCommandRenderer* renderer = window->Renderer();
  window->EnsureBackBuffer(300, 200);
  EXPECT_EQ(window->BackBuffer().Bitmap(), bitmap);
  EXPECT_EQ(window->Renderer(), renderer);
  window->EnsureBackBuffer(600, 200);
  EXPECT_NE(window->Renderer(), renderer);
}

TEST_F(XmlWidgetWindowTest, GlassMarginsSurroundTheOpaqueBox) {
  services_.AddDefinitions(
      u"<widgets><XmlWidget factory-id='Boxed'><widget id='OpaqueBox' rect='10,40,790,560'/></XmlWidget>"
      u"<XmlWidget factory-id='Opaque' opaque='true'/><XmlWidget factory-id='Plain'/></widgets>");
  XmlWidgetWindow* window = Make(u"GlassWindow", u"Boxed");
  RECT client{};
  GetClientRect(window->Window(), &client);
  // The layout pass would move the box: set where it lies for the margins alone.
  ComPtr<YzIXmlElement> box;
  ASSERT_EQ(window->Layout()->FindElementById(u"OpaqueBox", box.Put()), S_OK);
  box->SetRect(34, 10, 40, client.right - 10, client.bottom - 40);
  window->UpdateGlassMargins();
  const RECT m = window->GlassMargins();
  EXPECT_EQ((std::vector<LONG>{m.left, m.top, m.right, m.bottom}), (std::vector<LONG>{13, 40, 13, 43}));
  Make(u"GlassWindow", u"Opaque");
  window->UpdateGlassMargins();
  EXPECT_EQ(window->GlassMargins().right, client.right);
  EXPECT_EQ(window->GlassMargins().bottom, client.bottom);
  Make(u"GlassWindow", u"Plain");
  window->UpdateGlassMargins();
  EXPECT_EQ(window->GlassMargins().right, 0);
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

}  // namespace

namespace {

constexpr char16_t kWheelAndKeys[] =
    u"<widgets><XmlWidget factory-id='Scroller' weight='1,1'>"
    u"<widget id='list' weight='1,1' onWheelUp='T.Up' onWheelDown='T.Down' event-capture='true' onKeyDown='T.Key'/>"
    u"</XmlWidget></widgets>";

TEST_F(XmlWidgetWindowTest, WheelTurnsOfAWholeNotchFireWithTheirCountAndKeysReachCapturingElements) {
  services_.AddDefinitions(kWheelAndKeys);
  XmlWidgetWindow* window = Make(u"ScrollWindow", u"Scroller");
  ShowAndLayOut(window);
  EventRecorder up, down, key;
  services_.Listen(u"T.Up", up);
  services_.Listen(u"T.Down", down);
  services_.Listen(u"T.Key", key);
  POINT screen{20, 20};
  ClientToScreen(window->Window(), &screen);
  struct Case {
    short delta;
    size_t ups, downs;
    const char16_t* count;
  };
  for (const Case& c : {Case{119, 0, 0, u""}, Case{240, 1, 0, u"2"}, Case{-360, 1, 1, u"-3"}}) {
    SendMessageW(window->Window(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(c.delta)), MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(up.records.size(), c.ups) << c.delta;
    EXPECT_EQ(down.records.size(), c.downs) << c.delta;
    const auto& last = c.delta > 0 ? up.records : down.records;
    if (*c.count) {
      EXPECT_EQ(last.back().parameters.at(u"wheel-count"), c.count);
      EXPECT_EQ(last.back().parameters.at(u"client-x"), u"20");
    }
  }
  SendMessageW(window->Window(), WM_KEYDOWN, 'A', 0);
  ASSERT_EQ(key.records.size(), 1u);
  EXPECT_EQ(key.records[0].parameters.at(u"key"), u"A");
  EXPECT_EQ(key.records[0].parameters.at(u"id"), u"list");
  EXPECT_EQ(key.records[0].parameters.at(u"shift"), u"false");
}

TEST_F(XmlWidgetWindowTest, AMenuOverTheMainWindowTakesItsWheelButTheTabPreviewDoesNot) {
  services_.manager->RemoveDefinition(u"TestLayout");
  services_.AddDefinitions(
      u"<widgets><XmlWidget factory-id='Main' weight='1,1'><widget id='list' weight='1,1' onWheelUp='T.Up'/>"
      u"</XmlWidget></widgets>");
  XmlWidgetWindow* window = Make(u"MainWindow", u"Main");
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
  auto wheel = [&] {
    SendMessageW(window->Window(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(screen.x, screen.y));
  };
  fire(u"XmlWidgetPopup.ShowMenu", {{u"window-id", u"MainWindow"}, {u"timing", u"before"}, {u"id", u"menu"}});
  wheel();
  EXPECT_TRUE(up.records.empty());
  fire(u"XmlWidgetPopup.ShowMenu", {{u"window-id", u"MainWindow"}, {u"timing", u"after"}, {u"id", u"menu"}});
  fire(u"XmlWidgetPopup.ShowMenu",
       {{u"window-id", u"MainWindow"}, {u"timing", u"before"}, {u"id", u"tabhover-popup"}});
  wheel();
  EXPECT_EQ(up.records.size(), 1u);
}

TEST_F(XmlWidgetWindowTest, ColoursComeFromTheRootThenTheWindowStyle) {
  services_.AddDefinitions(
      u"<widgets><XmlWidget factory-id='Coloured' text-color='FF102030' background-color='80FFFFFF'/>"
      u"<XmlWidget factory-id='Bad' text-color='12zz' background-color='1FFFFFFFF'/>"
      u"<XmlWidget factory-id='Styled'/></widgets>");
  XmlWidgetWindow* window = Make(u"ColourWindow", u"Coloured");
  EXPECT_EQ(window->TextColor(), 0xFF102030u);
  EXPECT_EQ(window->BackgroundColor(), 0x80FFFFFFu);
  Make(u"ColourWindow", u"Bad");
  EXPECT_EQ(window->TextColor(), 0x12u);  // the leading hexadecimal digits
  EXPECT_EQ(window->BackgroundColor(), 0u);  // beyond 32 bits
  ASSERT_EQ(services_.manager->LoadStyles(u"s.json", u"{\".Window\": {\"text-color\": \"FF0000FF\"}}"), S_OK);
  Make(u"ColourWindow", u"Styled");
  EXPECT_EQ(window->TextColor(), 0xFF0000FFu);
  // No composition here: the button face, opaque.
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  EXPECT_EQ(window->BackgroundColor(),
            0xFF000000u | (DWORD(GetRValue(face)) << 16) | (DWORD(GetGValue(face)) << 8) | GetBValue(face));
}

TEST_F(XmlWidgetWindowTest, DragImageCutsLongTextsAndSizesItselfByTheIcon) {
  XmlWidgetWindow* main = Make(u"MainWindow");
  XmlWidgetWindow::DragImage image;
  RECT source{0, 0, 0, 0};
  SIZE icon{0, 0};
  main->BuildDragImage(&image, &source, &icon, u"", u"");
  ASSERT_TRUE(image.bitmap);
  EXPECT_EQ(image.size.cx, 24);  // no text: the icon and 8 pixels
  EXPECT_EQ(image.size.cy, 22);  // a 16 x 16 icon and 6 pixels
  EXPECT_EQ((std::vector<LONG>{source.right, source.bottom, icon.cx, icon.cy}), (std::vector<LONG>{16, 16, 16, 16}));
  DeleteObject(image.bitmap);

  XmlWidgetWindow::DragImage cut, written;
  source = RECT{};
  icon = SIZE{};
  main->BuildDragImage(&cut, &source, &icon, u"", u"ABCDEFGHIJKLMNOPQRST");
  main->BuildDragImage(&written, &source, &icon, u"", u"ABCDEFGHIJKLMNOP...");
  EXPECT_GT(cut.size.cx, 24);
  EXPECT_EQ(cut.size.cx, written.size.cx);
  DeleteObject(cut.bitmap);
  DeleteObject(written.bitmap);
}

}  // namespace

namespace {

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

namespace {

TEST_F(XmlWidgetWindowTest, TooltipIsMadeOnceForTheWindowAndTakesNewTexts) {
  XmlWidgetWindow* window = Make(u"TestWindow");
  EXPECT_FALSE(window->Tooltip());
  window->ShowTooltip(u"first");
  const HWND tip = window->Tooltip();
  ASSERT_TRUE(tip);
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessageW(tip, TTM_GETMAXTIPWIDTH, 0, 0), 800);
  window->ShowTooltip(u"second");
  EXPECT_EQ(window->Tooltip(), tip);
  char16_t text[64] = {};
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = GetParent(window->Window());
  tool.uId = reinterpret_cast<UINT_PTR>(window->Window());
  tool.lpszText = text;
  SendMessageW(tip, TTM_GETTEXTW, 64, reinterpret_cast<LPARAM>(&tool));
  EXPECT_EQ(std::u16string(text), u"second");
}

TEST_F(XmlWidgetWindowTest, SystemMenuIsResetForTheWindowStateAndAnnouncedAroundItsShowing) {
  XmlWidgetWindow* window = Make(u"TestWindow");
  ShowWindow(window->Window(), SW_SHOW);
  EventRecorder shown;
  services_.Listen(u"XmlWidget.ShowSystemMenu", shown);
  EXPECT_EQ(window->ShowSystemMenu(-1, -1), 0u);  // nobody picks a command here
  ASSERT_EQ(shown.records.size(), 2u);
  EXPECT_EQ(shown.records[0].parameters.at(u"timing"), u"before");
  EXPECT_EQ(shown.records[1].parameters.at(u"timing"), u"after");
  EXPECT_EQ(shown.records[1].parameters.at(u"window-id"), u"TestWindow");
  HMENU menu = GetSystemMenu(window->Window(), FALSE);
  EXPECT_TRUE(GetMenuState(menu, SC_RESTORE, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_FALSE(GetMenuState(menu, SC_MOVE, MF_BYCOMMAND) & MF_GRAYED);
}

TEST_F(XmlWidgetWindowTest, TemporaryFolderIsMadeOnDemandAndGoesWithTheWindowWhenEmpty) {
  core_library::testing::FakePresentService directories;
  services_.core.Add("DirectoryService", static_cast<YzIService*>(&directories));
  std::u16string folder;
  {
    ComPtr<YzIWidget> widget = services_.CreateWindow(u"TempWindow", u"TestLayout");
    XmlWidgetWindow* window = XmlWidgetWindow::FromUnknown(widget.Get());
    folder = window->GetTemporaryFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.find(u"TemporaryFolder"), std::u16string::npos);
    EXPECT_TRUE(PathIsDirectoryW(folder.c_str()));
    DestroyWindow(window->Window());
  }
  tw::testing::PumpMessages();
  EXPECT_FALSE(PathIsDirectoryW(folder.c_str()));
  services_.core.Remove("DirectoryService");
}

}  // namespace

namespace {

TEST_F(XmlWidgetWindowTest, OnlyMouseHandlersJoinTheChainAndAnotherWindowOnTopEndsTheHover) {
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
  Send(window, WM_MOUSEHOVER, 0, POINT{only.left + 2, only.top + 1});
  EXPECT_TRUE(hover.records.empty());
  EXPECT_FALSE(Flag(window, u"hoverOnly", 2));

  const POINT onButton{button.left + 2, button.top + 2};
  Send(window, WM_MOUSEMOVE, 0, onButton);
  Send(window, WM_MOUSEHOVER, 0, onButton);
  ASSERT_EQ(hover.records.size(), 1u);
  EXPECT_EQ(hover.records[0].parameters.at(u"event"), u"mousehover");
  ASSERT_TRUE(Flag(window, u"button", 2));

  // A window in front at that point: the pointer is no longer over this window's elements.
  POINT screen = onButton;
  ClientToScreen(window->Window(), &screen);
  tw::testing::TestWindow cover(tw::testing::TestWindowOptions{
      .style = WS_POPUP | WS_VISIBLE, .x = int(screen.x) - 10, .y = int(screen.y) - 10, .width = 40, .height = 40});
  SetWindowPos(cover, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_EQ(WindowFromPoint(POINT{screen.x + 1, screen.y}), cover.hwnd());
  Send(window, WM_MOUSEMOVE, 0, POINT{onButton.x + 1, onButton.y});
  EXPECT_EQ(leave.records.size(), 1u);
  EXPECT_FALSE(Flag(window, u"button", 2));
  EXPECT_TRUE(window->HoverChain().empty());
}

}  // namespace
