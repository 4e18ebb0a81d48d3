// The side panel docked beside the page area: its set-up, the splitter drag and the side bar.
#include "DrawCommandRenderer.h"
#include "MainWindowTestSupport.h"
#include "RenderResources.h"
#include "WidgetElementAccess.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIWidgetFactory.h"
#include "core_library/YzIWindow.h"
#include "core_library/YzIXmlWidgetWindow.h"
#include "platform/testing/Wait.h"

namespace {

using namespace client_testing;

// The render target of a window: it hands out the layout it was given.
class FakeRenderer final : public tw::ComObject<FakeRenderer, YzIDrawCommandRenderer> {
 public:
  explicit FakeRenderer(ComPtr<YzIXmlDocument> layout) : layout_(std::move(layout)) {}
  STDMETHODIMP AddImage(IUnknown*, const RECT*, const RECT*) override { return E_NOTIMPL; }
  STDMETHODIMP AddBox(IUnknown*, const RECT*, const RECT*, const RECT*) override { return E_NOTIMPL; }
  STDMETHODIMP AddString(YzIFontObject*, LPCWSTR, const RECT*) override { return E_NOTIMPL; }
  STDMETHODIMP MeasureText(YzIFontObject*, LPCWSTR, bool, RECT*) override { return E_NOTIMPL; }
  // The temporary ComPtr adds a reference and Detach passes it to the caller, who must release it;
  // layout_ keeps its own. Caller and test therefore work on one shared document, not on copies.
  STDMETHODIMP GetDocument(YzIXmlDocument** document) override {
    *document = ComPtr<YzIXmlDocument>(layout_).Detach();
    return S_OK;
  }
  STDMETHODIMP SetDocument(YzIXmlDocument*, const RECT*) override { return E_NOTIMPL; }
  STDMETHODIMP SetRect(const RECT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetContentSize(SIZE*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMaximumSize(SIZE*) override { return E_NOTIMPL; }
  STDMETHODIMP GetPreferredSize(SIZE*) override { return E_NOTIMPL; }
  STDMETHODIMP Layout() override { return E_NOTIMPL; }
  STDMETHODIMP Reset() override { return E_NOTIMPL; }
  STDMETHODIMP Render(YzIXmlElement*) override { return E_NOTIMPL; }
  STDMETHODIMP SetBackgroundColor(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP SetThemeBackground(INT, const RECT*, const RECT*) override { return E_NOTIMPL; }
  STDMETHODIMP SetTextColor(DWORD) override { return E_NOTIMPL; }

 private:
  ComPtr<YzIXmlDocument> layout_;
};

// Stands in the widget registry as the main window. Only GetRenderer answers, which is enough for
// code that reads the laid-out rectangles through renderer and document; the other calls return
// E_NOTIMPL.
class FakeWidgetWindow final : public tw::ComObject<FakeWidgetWindow, YzIXmlWidgetWindow> {
 public:
  explicit FakeWidgetWindow(ComPtr<YzIXmlDocument> layout) : renderer_(FakeRenderer::Make(std::move(layout))) {}
  STDMETHODIMP GetRenderer(YzIDrawCommandRenderer** renderer) override {
    *renderer = ComPtr<YzIDrawCommandRenderer>(renderer_).Detach();
    return S_OK;
  }
  STDMETHODIMP SuspendPaint(bool) override { return E_NOTIMPL; }
  STDMETHODIMP SuppressNcActivate(bool) override { return E_NOTIMPL; }

 private:
  ComPtr<YzIDrawCommandRenderer> renderer_;
};

// Fires splitter events straight at the built client, with no real window. ShowMainWindow supplies
// the laid-out rectangles, Drag sends the stages, and Written reads back the resulting widths.
class PanelSplitterTest : public MainWindowTest {
 protected:
  // The main window as laid out at the DPI: the panel 240 and the page area 600 units wide.
  void ShowMainWindow(int dpi) {
    ComPtr<YzIXmlDocument> layout;
    // The minimum widths stay in 96-DPI units while the rectangles below are in device pixels.
    // That is why the drag cases expect the same limits of 120 and 160 at both DPIs.
    ASSERT_EQ(xml->CreateDocument(u"<layout><widget id='PanelWidget' min-width='120'/>"
                                  u"<widget id='ViewBox1' min-width='160'/></layout>",
                                  layout.Put()),
              S_OK);
    // Multiplying before dividing keeps the integer arithmetic exact: at 144 DPI the panel is 240
    // * 144 / 96 = 360 pixels and the page area 900.
    const int panel = 240 * dpi / 96, view = 600 * dpi / 96;
    widget_access::FindElement(layout.Get(), u"PanelWidget")->SetRect(widget_access::kRect, 4, 0, 4 + panel, 400);
    // The page area starts 5 pixels after the panel's right edge (4 + panel), which leaves the gap
    // for the splitter.
    widget_access::FindElement(layout.Get(), u"ViewBox1")->SetRect(widget_access::kRect, 9 + panel, 0, 9 + panel + view, 400);
    // The name must match the window-id that Drag sends. The ComPtr returned by Make ends with
    // this statement, so the window lives on only through the reference taken by the registry.
    widgets->Register(u"MainWindow", static_cast<YzIXmlWidgetWindow*>(FakeWidgetWindow::Make(layout).Get()));
  }
  // The x is in client pixels, so callers scale it by the DPI themselves. The y stays at 50
  // because only horizontal movement matters to this splitter.
  void Drag(const char16_t* stage, int x) {
    Fire(u"PanelSplitter.onDragEvent", {{u"id", u"PanelSplitter"},
                                        {u"event", stage},
                                        {u"window-id", u"MainWindow"},
                                        {u"client-x", tw::WideFormat(u"%d", x)},
                                        {u"client-y", u"50"}});
  }
  // The pane's attribute in the main window's definition and in client.xml; they must agree.
  std::u16string Written(const char16_t* id, const char16_t* name) {
    ComPtr<YzIXmlDocument> definition;
    EXPECT_EQ(manager->GetDefinition(u"ClientWidget", definition.Put()), S_OK);
    const std::u16string defined =
        widget_access::OwnTextByName(widget_access::FindElement(definition.Get(), id).Get(), name, u"<none>");
    EXPECT_EQ(defined, Attribute(id, name)) << Narrow(id) << " " << Narrow(name);
    return defined;
  }
};

// One drag from the 240 and 600 unit layout, with the attribute that must carry the width of each
// pane and its value afterwards.
struct DragCase {
  const char* what;
  const char16_t* panelFixedWidth;  // null keeps client.xml's
  const char16_t* splitType;
  // Negative moves left. It is scaled to pixels only when the drag is fired, so one table serves
  // both DPIs.
  int dx;  // in 96-DPI units
  const char16_t* panelAttribute;
  std::u16string panelValue;
  const char16_t* viewAttribute;
  std::u16string viewValue;
};

// The parameter is the DPI at which the window is built and laid out.
class SplitterDragTest : public PanelSplitterTest, public ::testing::WithParamInterface<int> {};

TEST_P(SplitterDragTest, DraggingTheSplitterWritesTheSame96DpiWidthsToTheDefinitionAndClientXml) {
  const int dpi = GetParam();
  // The two panes share 840 units in each case, so what one gains the other loses. A move of -200
  // would leave the panel 40, so it stops at 120 and the page area gets 720; a move of 500 would
  // leave the page area 100, so it stops at 160 and the panel gets 680.
  const DragCase cases[] = {
      {"a move right widens the fixed-width panel", nullptr, nullptr, 60, u"size", u"300,-1", u"weight", u"540,1"},
      {"far left pins the panel at its minimum", nullptr, nullptr, -200, u"size", u"120,-1", u"weight", u"720,1"},
      {"far right pins the page area at its minimum", nullptr, nullptr, 500, u"size", u"680,-1", u"weight", u"160,1"},
      {"a panel without fixed width shares by weight", u"no", nullptr, 60, u"weight", u"300,1", u"weight", u"540,1"},
      {"a fixed splitter sizes both panes", nullptr, u"fixed", 60, u"size", u"300,-1", u"size", u"540,0"},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.what);
    factory.Reset();
    Build(dpi);
    ShowMainWindow(dpi);
    // These overrides come after Build, since they change the freshly built definition, and before
    // the drag, whose choice between size and weight depends on them.
    if (c.panelFixedWidth) factory->SetWidgetAttribute(u"PanelWidget", u"fixed-width", c.panelFixedWidth);
    if (c.splitType) factory->SetWidgetAttribute(u"PanelSplitter", u"split-type", c.splitType);
    factory->UpdateMainWindow();
    // The log starts only after UpdateMainWindow, so updates fired during set-up don't enter the
    // counts below.
    EventLog updates(events.Get(), u"XmlWidget.Update");

    // Only the distance from the start counts. At 144 DPI a dx of 60 runs from 375 to 465, which
    // is 90 pixels and again 60 units, so the panel ends at 300.
    const int start = 250 * dpi / 96, to = start + c.dx * dpi / 96;
    Drag(u"dragstart", start);
    Drag(u"dragmove", to);
    // Checked before the dragend: the move itself already writes the widths.
    EXPECT_EQ(Written(u"PanelWidget", c.panelAttribute), c.panelValue);
    EXPECT_EQ(Written(u"ViewBox1", c.viewAttribute), c.viewValue);
    ASSERT_EQ(updates.fired.size(), 1u);
    EXPECT_EQ(updates.fired[0], (Texts{{u"target-id", u"DockHBox"}, {u"window-id", u"MainWindow"}}));
    // A move to the same place changes nothing.
    Drag(u"dragmove", to);
    EXPECT_EQ(updates.fired.size(), 1u);
    // The end refreshes the whole window, without a target-id, and closes the drag: the later move
    // by 30 pixels fires nothing.
    Drag(u"dragend", to);
    ASSERT_EQ(updates.fired.size(), 2u);
    EXPECT_EQ(updates.fired[1], (Texts{{u"window-id", u"MainWindow"}}));
    Drag(u"dragmove", to + 30);
    EXPECT_EQ(updates.fired.size(), 2u);
  }
}

INSTANTIATE_TEST_SUITE_P(AtTwoDpis, SplitterDragTest, ::testing::Values(96, 144));

// The main window built from the skin and laid out, as the start-up shows it.
class DockedMainWindowTest : public PanelSplitterTest {
 protected:
  // Set before any window is created, so that the main window gets the real renderer and its
  // rectangles come from a real layout.
  DockedMainWindowTest() { SetRendererFactory(&MakeDrawCommandRenderer); }
  // The window goes first, then its registration, and the pump handles what both left in the queue
  // while the renderer factory is still set. The handle is null when a test failed before creating
  // the window.
  ~DockedMainWindowTest() override {
    if (const HWND window = GetWidgetHwnd(u"MainWindow")) DestroyWindow(window);
    widgets->Unregister(u"MainWindow");
    tw::testing::PumpMessages();
    SetRendererFactory(nullptr);
  }
  void ShowRealMainWindow() {
    UnknownPtr found;
    ASSERT_EQ(widgets->Find2(u"XmlWidgetWindow", found.Put()), S_OK);
    ComPtr<YzIWidget> widget;
    ASSERT_EQ(found.As<YzIWidgetFactory>()->CreateWidget(u"MainWindow", u"ClientWidget", widget.Put()), S_OK);
    window_ = widget.As<YzIXmlWidgetWindow>();
    ComPtr<YzIWindow> frame = widget.As<YzIWindow>();
    ASSERT_TRUE(window_ && frame);
    // The window lays itself out once the client has started.
    Fire(u"Client.Initialize", {{u"timing", u"after"}});
    frame->SetVisible(true);
    const RECT placed{100, 80, 1100, 780};
    frame->SetRect(&placed, 0);
    tw::testing::PumpMessages();
  }
  // Asks for the document anew each time, so it gives the current layout. If any step fails or the
  // element is missing, the rectangle stays all zero.
  RECT LaidOut(const char16_t* id) {
    ComPtr<YzIDrawCommandRenderer> renderer;
    ComPtr<YzIXmlDocument> layout;
    RECT rect{};
    if (SUCCEEDED(window_->GetRenderer(renderer.Put())) && renderer && SUCCEEDED(renderer->GetDocument(layout.Put())))
      if (ComPtr<YzIXmlElement> element = widget_access::FindElement(layout.Get(), id))
        element->GetRect(widget_access::kRect, &rect, 0, 0, 0, 0);
    return rect;
  }

  // Held until after the destructor's body, so the object outlives the destruction of its window.
  ComPtr<YzIXmlWidgetWindow> window_;
};

TEST_F(DockedMainWindowTest, DraggingTheSplitterWithTheMouseWidensThePanelByTheDistanceDragged) {
  properties->SetValue(u"client.PanelWidget-ShowInDock", u"true");
  properties->SetValue(u"client.PanelWidget-Width", u"240");
  properties->SetValue(u"client.PanelWidget-Height", u"-1");
  Build();
  ShowRealMainWindow();
  const RECT panel = LaidOut(u"PanelWidget"), splitter = LaidOut(u"PanelSplitter");
  ASSERT_EQ(panel.right - panel.left, 240);
  // Also rules out the zero rectangle LaidOut returns for a missing element, which would put the
  // press at the window's corner.
  ASSERT_GT(splitter.right, splitter.left);

  const HWND window = GetWidgetHwnd(u"MainWindow");
  const int x = (splitter.left + splitter.right) / 2, y = (splitter.top + splitter.bottom) / 2;
  // A press on the splitter and a move of a few pixels start the drag where the button went
  // down ...
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 4, y));
  // ... whose loop then sees the pointer 60 pixels from the press and the release there.
  POINT to{x + 60, y};
  // SetCursorPos takes screen coordinates, while the mouse messages carry client ones.
  ClientToScreen(window, &to);
  SetCursorPos(to.x, to.y);
  // Posted rather than sent, so that the drag's own loop can take both messages from the queue.
  // The 60 pixels count from the press, not from the first small move, hence 240 + 60 = 300 below.
  PostMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 60, y));
  PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x + 60, y));
  tw::testing::PumpMessages();
  tw::testing::PumpMessages();

  const RECT widened = LaidOut(u"PanelWidget");
  EXPECT_EQ(widened.right - widened.left, 300);
  EXPECT_EQ(Attribute(u"PanelWidget", u"size"), u"300,-1");
  EXPECT_EQ(LaidOut(u"ViewBox1").left, LaidOut(u"PanelSplitter").right);
}

// ShowMainWindow is not called, so no window is registered under the id and the start finds no
// layout to measure. The move of 60 then leaves the panel at 240, yet the end still fires its one
// update.
TEST_F(PanelSplitterTest, ADragStartWithoutItsWindowLeavesTheSplitterIdleButTheEndStillRefreshes) {
  Build();
  EventLog updates(events.Get(), u"XmlWidget.Update");
  Drag(u"dragstart", 100);
  Drag(u"dragmove", 160);
  EXPECT_TRUE(updates.fired.empty());
  EXPECT_EQ(Attribute(u"PanelWidget", u"size"), u"240,-1");
  Drag(u"dragend", 160);
  EXPECT_EQ(updates.fired.size(), 1u);

  // Another element's drag is not the splitter's.
  Fire(u"PanelSplitter.onDragEvent", {{u"id", u"Elsewhere"}, {u"event", u"dragend"}});
  EXPECT_EQ(updates.fired.size(), 1u);
}

TEST_F(PanelSplitterTest, TheDockedPanelShowsWithItsSavedSizeAndTheSideBarOpensItDocked) {
  properties->SetValue(u"client.PanelWidget-ShowInDock", u"true");
  properties->SetValue(u"client.PanelWidget-Width", u"310");
  properties->SetValue(u"client.PanelWidget-Height", u"0");
  Build();
  EXPECT_EQ(Attribute(u"PanelWidget", u"size"), u"310,0");
  EXPECT_EQ(factory->IsWidgetVisible(u"PanelWidget"), S_OK);
  EXPECT_EQ(factory->IsWidgetVisible(u"PanelSplitter"), S_OK);
  // Docked, the side bar takes its image from x 2 to 4 instead of the skin's 0 to 2, as the
  // undocked test below shows.
  EXPECT_EQ(Attribute(u"SideBarWidget", u"src-rect"), u"2,0,4,9");
  EXPECT_EQ(Attribute(u"SideBarWidget", u"margin-rect"), u"0,0,-4,0");
  EXPECT_EQ(Attribute(u"SideBarWidget", u"onMouseDown"), u"Panel.ShowChanged({'show':'dock'})");
}

TEST_F(PanelSplitterTest, AnUndockedPanelLeavesTheSideBarAsTheSkinDefinesIt) {
  properties->SetValue(u"client.PanelWidget-ShowInDock", u"false");
  Build();
  // S_FALSE is a success code too, so the visibility checks compare the exact value; SUCCEEDED
  // would hold for hidden and visible widgets alike.
  EXPECT_EQ(factory->IsWidgetVisible(u"PanelWidget"), S_FALSE);
  EXPECT_EQ(Attribute(u"SideBarWidget", u"src-rect"), u"0,0,2,9");
  EXPECT_EQ(Attribute(u"SideBarWidget", u"margin-rect"), u"<none>");
}

TEST_F(PanelSplitterTest, ClosingTheOptionsShowsTheSideBarByTheAutoShowSetting) {
  Build();
  // Both logs start after Build, so they hold only what closing the options fires: one immediate
  // and one ordinary update.
  EventLog updates(events.Get(), u"XmlWidget.Update");
  EventLog immediate(events.Get(), u"XmlWidget.UpdateNow");
  properties->SetValue(u"client.Panel-AutoShow", u"true");
  Fire(u"Option.Closed", {});
  EXPECT_EQ(factory->IsWidgetVisible(u"SideBarWidget"), S_OK);
  EXPECT_EQ(immediate.fired.size(), 1u);
  ASSERT_EQ(updates.fired.size(), 1u);
  EXPECT_EQ(updates.fired[0].at(u"target-id"), u"");
  EXPECT_TRUE(factory->FavoritesMenuStale());

  // The same event with the setting turned off must hide the bar again, which shows that the
  // setting is read at each closing.
  properties->SetValue(u"client.Panel-AutoShow", u"false");
  Fire(u"Option.Closed", {});
  EXPECT_EQ(factory->IsWidgetVisible(u"SideBarWidget"), S_FALSE);
}

}  // namespace
