// The tab group bar of the bar's form over a tab model of a few groups: its buttons' widths by
// the form's width and the DPI, a click switching groups, the current group's name renamed in
// place, the group menu's button, the drag-hover and group hit tests, the exit-cabinet
// button, the cabinet check that shows and hides the bar as the cabinet does, and the drag
// image of the cabinet page's drags.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "BuilderFactory.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzICabinetManager.h"
#include "core_library/testing/FakeEventService.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/NullTabModel.h"
#include "core_library/testing/TestPluginService.h"
#include "core_library/testing/TestImageFiles.h"
#include "core_library/testing/TestServiceCore.h"
#include "framework/ResourceReleaser.h"
#include "framework/ServiceCoreWrap.h"
#include "layout/ModuleDpi.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"
#include "tabbar/TabbarParentForm.h"

namespace {

// A group that is nothing but its named properties. The tests set a title or the private flag in
// the map directly and read back from it what the bar wrote.
class GroupbarGroup final : public tw::UncountedComObject<core_library::testing::NullTabGroup> {
 public:
  std::map<std::u16string, std::u16string> properties;
  // A name that was not set answers S_OK with an empty string, not an error, so a group without
  // the "private" property reads as having an empty one.
  STDMETHODIMP GetProperty(LPCWSTR name, YzIString** value) override {
    auto it = properties.find(name);
    *value = YziString::FromStdString(it == properties.end() ? u"" : it->second);
    return S_OK;
  }
  STDMETHODIMP SetProperty(LPCWSTR name, LPCWSTR value) override {
    properties[name] = value;
    return S_OK;
  }
};

// The page of the cabinet tab: what it was asked to run.
class GroupbarCabinetPage final : public tw::UncountedComObject<YzIBrowser> {
 public:
  STDMETHODIMP GetBrowserId(YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP GetProperty(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP SetProperty(LPCWSTR, IUnknown*) override { return E_NOTIMPL; }
  // Each call is kept as the command, a space and the "code" parameter, for example
  // "ExecuteJavascript doneCabinet()". Without parameters or without a code the text ends after
  // the space.
  STDMETHODIMP ExecuteCommand(LPCWSTR command, YzIStringDictionary* parameters, IUnknown**) override {
    ComPtr<YzIString> code;
    if (parameters) parameters->GetValue(u"code", code.Put());
    LPCWSTR text = nullptr;
    if (code) code->GetBuffer(&text);
    ran.push_back(std::u16string(command) + u" " + (text ? text : u""));
    return S_OK;
  }
  std::vector<std::u16string> ran;
};

// Hands out its own member as the browser, so the tests can read what the page ran through
// `cabinet.page.ran`.
class GroupbarCabinetTab final : public tw::UncountedComObject<core_library::testing::NullTab> {
 public:
  STDMETHODIMP GetBrowser(YzIBrowser** browser) override { return *browser = &page, S_OK; }
  GroupbarCabinetPage page;
};

// The tab model behind the bar. `current` is plain state that a click changes through
// SetCurrentGroup and that a test may also set by hand, to act as a switch made elsewhere.
class GroupbarTabManager final : public tw::UncountedComObject<core_library::testing::NullTabManager> {
 public:
  // A deque, because GetGroup hands out the elements' addresses: adding a group at the end leaves
  // the earlier ones where they are, which a growing vector would not.
  std::deque<GroupbarGroup> groups;
  int current = 0;
  GroupbarCabinetTab cabinet;
  STDMETHODIMP GetGroupCount(INT* count) override { return *count = INT(groups.size()), S_OK; }
  STDMETHODIMP GetGroup(INT index, YzITabGroup** group) override {
    // The negative index is refused before the cast to an unsigned type, which would turn it into
    // a huge one.
    if (index < 0 || std::size_t(index) >= groups.size()) return E_INVALIDARG;
    return *group = &groups[std::size_t(index)], S_OK;
  }
  // As the core's manager answers: the group, with a refusal to make one.
  STDMETHODIMP GetCurrentGroup(YzITabGroup** group) override { return GetGroup(current, group), E_ABORT; }
  // Unlike the method above, this one returns GetGroup's own result. A caller that takes a failure
  // code from GetCurrentGroup for "no group" would miss the pointer that it did fill in.
  STDMETHODIMP GetCurrentGroupOrFirst(YzITabGroup** group) override { return GetGroup(current, group); }
  // Groups are told apart by address. For a pointer that is not one of them the index is left
  // untouched.
  STDMETHODIMP GetGroupIndex(YzITabGroup* group, INT* index) override {
    for (std::size_t i = 0; i < groups.size(); ++i)
      if (&groups[i] == group) return *index = INT(i), S_OK;
    return E_INVALIDARG;
  }
  // A foreign group is refused and the current one stays.
  STDMETHODIMP SetCurrentGroup(YzITabGroup* group) override {
    INT index = -1;
    if (FAILED(GetGroupIndex(group, &index))) return E_INVALIDARG;
    current = index;
    return S_OK;
  }
  STDMETHODIMP GetCabinetTab(YzITab** tab) override { return *tab = &cabinet, S_OK; }
};

// Stands for the cabinet's state: `shown` is what the bar is told, and `asked` counts the
// questions, which lets a test see that a timer tick has been handled.
class GroupbarCabinet final : public tw::UncountedComObject<YzICabinetManager> {
 public:
  bool shown = false;
  int asked = 0;
  STDMETHODIMP IsTopSiteTab(YzITab*) override { return S_FALSE; }
  STDMETHODIMP GetTabHost(YzITab*, YzIString**) override { return E_FAIL; }
  STDMETHODIMP GetTabSiteTitle(YzITab*, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP IsCabinetActive() override { return ++asked, shown ? S_OK : S_FALSE; }
  STDMETHODIMP IsFrequentPage(LPCWSTR) override { return S_FALSE; }
};

class TabGroupbarTest : public ::testing::Test {
 protected:
  // Fills the model and registers the services before the wrap is made over them. A form is not
  // made here, so a test can first change the DPI, a property or the clock.
  TabGroupbarTest() {
    SetModuleDpi(96);
    // The window resources (the animation driver among them) are the plug-in's while its form lives.
    releaser->AddUse();
    for (const char16_t* title : {u"Home", u"Second", u"Third"}) manager.groups.emplace_back().properties[u"title"] = title;
    // The cast picks the interface under which the object is registered, since it is an object of
    // a derived test class.
    plugins.Add("TabManager", static_cast<YzITabManager*>(&manager));
    plugins.Add("CabinetManager", static_cast<YzICabinetManager*>(&cabinet));
    core.Add("FactoryService", static_cast<YzIFactoryService*>(&factory));
    core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties));
    core.Add("EventService", static_cast<YzIEventService*>(&events));
    core.Add("PluginService", static_cast<YzIPluginService*>(&plugins));
    wrap = CreateServiceCoreWrap(&core, false);
  }
  // The form goes first, by hand: as a member it would be destroyed only after this body, when the
  // window resources it uses had already been given up.
  ~TabGroupbarTest() override {
    form.reset();
    releaser->ReleaseUse();
    SetModuleDpi(0);
  }
  // Makes the form a visible child of the host window, 53 px high. A second call builds the new
  // form before the old one is destroyed, and references to the old one must not be used after
  // that.
  TTabbarParentForm& Form(int width = 1000) {
    form = std::make_unique<TTabbarParentForm>(nullptr, wrap.Get(), nullptr, tw::Utf8ToUtf16(root.path() + "/"));
    SetParent(form->Handle(), host);
    SetWindowLongPtrW(form->Handle(), GWL_STYLE, WS_CHILD | WS_VISIBLE);
    SetWindowPos(form->Handle(), nullptr, 0, 0, width, 53, SWP_NOZORDER | SWP_SHOWWINDOW);
    return *form;
  }
  static POINT Middle(const RECT& rect) { return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}; }
  // Sends the press and the release straight to the form, so both have been handled on return.
  // Each button's release message is its press message plus one, which is why `down + 1` serves
  // the left and the right button alike.
  void Click(POINT formPoint, UINT down = WM_LBUTTONDOWN) {
    SendMessageW(form->Handle(), down, MK_LBUTTON, MAKELPARAM(formPoint.x, formPoint.y));
    SendMessageW(form->Handle(), down + 1, 0, MAKELPARAM(formPoint.x, formPoint.y));
  }
  // Takes the point by value and converts that copy, so the caller's point stays in client
  // coordinates.
  POINT OnScreen(POINT formPoint) const {
    ClientToScreen(form->Handle(), &formPoint);
    return formPoint;
  }

  // The first member, so it is destroyed last: the form is given a path below it.
  tw::testing::ScopedPlatformRoot root;
  tw::ComRef<IResourceReleaser> releaser = GetResourceReleaser();
  GroupbarTabManager manager;
  GroupbarCabinet cabinet;
  BuilderFactory factory;
  core_library::testing::FakePropertyService properties;
  core_library::testing::FakeEventService events;
  core_library::testing::TestPluginService plugins;
  TestServiceCore core;
  ComPtr<IServiceCoreWrap> wrap;
  // Visible, because IsWindowVisible is true for the bar's title editor only when its ancestors
  // are visible as well. It also takes the focus that renaming is expected to give back.
  tw::testing::TestWindow host{tw::testing::TestWindowOptions{.style = WS_POPUP | WS_VISIBLE, .width = 1200, .height = 200}};
  std::unique_ptr<TTabbarParentForm> form;
};

// At 96 DPI and 400 px, the margins, exit button, separators and current button take 16 + 36 + 7 +
// 110 = 169 px. The remaining 231 px shared by five give 46 each. At 120 DPI the share would be
// 191 / 5 = 38, below the least width of 57, so the buttons stay at 57.
TEST_F(TabGroupbarTest, TheOtherGroupsButtonsShareWhatTheFormLeavesWithinTheirLeastAndFullWidths) {
  struct Case {
    int dpi, formWidth, otherWidth, currentWidth;
    bool otherNamed;
  };
  const Case cases[] = {
      {96, 400, 46, 110, false},   // squeezed to the least width, too narrow for a name
      {96, 1000, 110, 110, true},  // the room capped at the designed 683
      {120, 1000, 137, 137, true},
      {120, 400, 57, 137, false},
  };
  for (const Case& c : cases) {
    // Set before the form is made, so that the form is built and laid out at the same DPI.
    SetModuleDpi(c.dpi);
    TTabbarParentForm& bar = Form(c.formWidth);
    bar.UpdateGroupbarLayout();
    const auto& buttons = bar.GroupButtons();
    EXPECT_EQ(buttons[0].Width, c.currentWidth) << c.dpi << " " << c.formWidth;
    EXPECT_TRUE(buttons[0].NameVisible);
    // Slots without a group are laid out as well: the model has three groups, and the loop runs
    // through the slots.
    for (int n = 1; n < TTabbarParentForm::kGroupSlots; ++n) {
      EXPECT_EQ(buttons[std::size_t(n)].Width, c.otherWidth) << c.dpi << " " << c.formWidth << " slot " << n;
      EXPECT_EQ(buttons[std::size_t(n)].NameVisible, c.otherNamed);
      // Side by side, one pixel apart for the separator.
      EXPECT_EQ(buttons[std::size_t(n)].X, buttons[std::size_t(n) - 1].X + buttons[std::size_t(n) - 1].Width + ScaleInt(1));
    }
    // At 96 DPI this is 36 + 9 + 1 = 46, and at 120 DPI 45 + 11 + 1 = 57.
    EXPECT_EQ(buttons[0].X, ScaleInt(36) + ScaleInt(9) + ScaleInt(1));
    // The minimum matters at 120 DPI and 400 px, where the parts add up to 20 + 45 + 7 + 137 + 285
    // = 494 px and the width is cut to the form's 400. At 96 DPI and 1000 px they add up to 719,
    // which fits.
    EXPECT_EQ(bar.GroupButtonLayoutWidth(),
              std::min(c.formWidth, 2 * ScaleInt(8) + ScaleInt(36) + 7 * ScaleInt(1) + ScaleInt(110) + 5 * c.otherWidth));
  }
}

TEST_F(TabGroupbarTest, AClickOnAnotherGroupMakesItCurrentAndTheCurrentGroupsNameIsRenamedInPlace) {
  TTabbarParentForm& bar = Form();
  bar.ShowTabGroupbar();
  ASSERT_TRUE(bar.ShowingTabgroupBar());
  // Another group's name takes no hits: a click on it switches to that group.
  Click(Middle(bar.GroupNameRect(1)));
  EXPECT_EQ(manager.current, 1);
  EXPECT_EQ(bar.CurrentGroupIndex(), 1);
  // The editor may not exist yet, so a null handle counts as hidden here.
  EXPECT_FALSE(bar.TitleEditor() && IsWindowVisible(bar.TitleEditor()));
  // A click on the current group's button elsewhere than its name switches nothing.
  Click(POINT{bar.GroupLayoutRect(1).left + 3, 5});
  EXPECT_EQ(manager.current, 1);

  // Renamed with Enter.
  SetFocus(host);
  Click(Middle(bar.GroupNameRect(1)));
  ASSERT_TRUE(bar.TitleEditor());
  ASSERT_TRUE(IsWindowVisible(bar.TitleEditor()));
  EXPECT_EQ(GetFocus(), bar.TitleEditor());
  SetWindowTextW(bar.TitleEditor(), u"Work");
  // The key is sent to the editor itself and doesn't pass through a message loop.
  SendMessageW(bar.TitleEditor(), WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(manager.groups[1].properties[u"title"], u"Work");
  EXPECT_FALSE(IsWindowVisible(bar.TitleEditor()));
  EXPECT_EQ(GetFocus(), HWND(host)) << "the focus goes back where it was";

  // Escape leaves the name as it was, and the focus where it was.
  Click(Middle(bar.GroupNameRect(1)));
  SetWindowTextW(bar.TitleEditor(), u"Dropped");
  SendMessageW(bar.TitleEditor(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(manager.groups[1].properties[u"title"], u"Work");
  EXPECT_EQ(GetFocus(), HWND(host));

  // A press elsewhere on the bar keeps what was typed.
  Click(Middle(bar.GroupNameRect(1)));
  SetWindowTextW(bar.TitleEditor(), u"Pressed");
  // Pressed on group 2 and released on group 0. The press alone has to store the text, and neither
  // of the two groups may become current.
  SendMessageW(bar.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(bar.GroupLayoutRect(2).left + 3, 5));
  SendMessageW(bar.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(bar.GroupLayoutRect(0).left + 3, 5));
  EXPECT_EQ(manager.groups[1].properties[u"title"], u"Pressed");
  EXPECT_FALSE(IsWindowVisible(bar.TitleEditor()));
  EXPECT_EQ(manager.current, 1) << "released on another button than the pressed one: no click";
  // So does the focus going elsewhere.
  Click(Middle(bar.GroupNameRect(1)));
  SetWindowTextW(bar.TitleEditor(), u"Left");
  SetFocus(host);
  EXPECT_EQ(manager.groups[1].properties[u"title"], u"Left");
  EXPECT_FALSE(IsWindowVisible(bar.TitleEditor()));

  // The news of the switch to the group being renamed, come late, leaves the editor as it is;
  // a switch to another group keeps what was typed and closes it.
  Click(Middle(bar.GroupNameRect(1)));
  SetWindowTextW(bar.TitleEditor(), u"Typing");
  // The current group is still 1, the one being renamed, so this update must not take the editor
  // or the focus away.
  bar.UpdateActiveGroup();
  EXPECT_TRUE(IsWindowVisible(bar.TitleEditor()));
  EXPECT_EQ(GetFocus(), bar.TitleEditor());
  // Changed in the model, not by a click, so the bar first learns of it in UpdateActiveGroup. By
  // then the current group is 2, and the typed text still has to go to group 1, the one the editor
  // was opened for.
  manager.current = 2;
  bar.UpdateActiveGroup();
  EXPECT_FALSE(IsWindowVisible(bar.TitleEditor()));
  EXPECT_EQ(manager.groups[1].properties[u"title"], u"Typing");
}

TEST_F(TabGroupbarTest, TheGroupMenuOpensFromTheCurrentGroupsMenuButtonAndItsRightClickOnly) {
  TTabbarParentForm& bar = Form();
  bar.ShowTabGroupbar();
  // Drops what showing the bar may have fired, so that the count below is the click's alone.
  events.fired.clear();
  Click(Middle(bar.GroupMenuButtonRect(0)));
  ASSERT_EQ(events.fired.size(), 1u);
  EXPECT_EQ(events.fired[0].id, u"XmlWidget.MenuOpen");
  EXPECT_EQ(events.fired[0].Get(u"menu-id"), u"tabgroupbar-popup-menu");
  // The offset is sent as decimal text, in the form's client pixels: the left edge of the menu
  // button.
  EXPECT_EQ(events.fired[0].Get(u"offset-x"), tw::Utf8ToUtf16(std::to_string(bar.GroupMenuButtonRect(0).left)));
  // A right click on another group's button opens nothing.
  events.fired.clear();
  Click(Middle(bar.GroupLayoutRect(2)), WM_RBUTTONDOWN);
  EXPECT_TRUE(events.fired.empty());
}

TEST_F(TabGroupbarTest, DragsFindOtherGroupsButtonsUnlessAGroupIsPrivateAndTheCurrentGroupIsNeverHighlighted) {
  TTabbarParentForm& bar = Form();
  bar.ShowTabGroupbar();
  // The drag tests take screen points, while the layout rectangles are in the form's own
  // coordinates.
  const POINT second = OnScreen(Middle(bar.GroupLayoutRect(1)));
  EXPECT_EQ(bar.GetGroupIndexFromScreenPoint(second), 1);
  EXPECT_EQ(bar.GetGroupIndexFromScreenPoint(OnScreen(Middle(bar.GroupLayoutRect(4)))), -1) << "a slot without a group";
  EXPECT_TRUE(bar.ScreenPointInGroupTab(second));
  EXPECT_FALSE(bar.ScreenPointInGroupTab(OnScreen(Middle(bar.GroupLayoutRect(0))))) << "the current group";
  // The flag is the text "true", and it blocks the drag from either side: first on the group the
  // tabs would leave, then on the one they would enter.
  manager.groups[0].properties[u"private"] = u"true";
  EXPECT_FALSE(bar.ScreenPointInGroupTab(second)) << "the current group is private";
  manager.groups[0].properties[u"private"] = u"false";
  manager.groups[1].properties[u"private"] = u"true";
  EXPECT_FALSE(bar.ScreenPointInGroupTab(second)) << "that group is private";
  const RECT onScreen = bar.GetGroupTabRect(1);
  EXPECT_EQ(POINT(Middle(onScreen)).x, second.x);
  // An index past the slots gives a rectangle whose right edge is 0.
  EXPECT_EQ(bar.GetGroupTabRect(6).right, 0);

  bar.UpdateTabGroupDragHover(2);
  EXPECT_EQ(bar.DragHoverIndex(), 2);
  bar.UpdateTabGroupDragHover(0);
  EXPECT_EQ(bar.DragHoverIndex(), -1) << "the current group";
  // Highlights a valid group again, so that the -1 below shows a highlight taken away and not one
  // that was missing from the start.
  bar.UpdateTabGroupDragHover(2);
  bar.UpdateTabGroupDragHover(5);
  EXPECT_EQ(bar.DragHoverIndex(), -1) << "past the groups";
}

TEST_F(TabGroupbarTest, TheExitButtonEndsTheCabinetAndTheBarFollowsTheCabinetForFiftyTicks) {
  // In place before the form and its timer exist, so that the cabinet check waits on this clock
  // and time passes only when the test advances it.
  tw::testing::VirtualClock clock;
  TTabbarParentForm& bar = Form();
  bar.ShowTabGroupbar();
  // Hits outside the buttons go through to the main window; the exit button takes its own.
  auto hit = [&](POINT formPoint) {
    const POINT at = OnScreen(formPoint);
    // WM_NCHITTEST carries screen coordinates, unlike the mouse messages that Click sends.
    return SendMessageW(bar.Handle(), WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y));
  };
  EXPECT_EQ(hit(POINT{bar.GroupButtonLayoutLeft() + 2, 2}), HTTRANSPARENT);
  EXPECT_NE(hit(Middle(bar.ExitCabinetButtonRect())), HTTRANSPARENT);
  EXPECT_NE(hit(Middle(bar.GroupLayoutRect(1))), HTTRANSPARENT);

  cabinet.shown = true;
  // Counted before the click, so that one sleeper more is the check's timer and not one that was
  // already waiting.
  const std::size_t sleeping = clock.Sleepers();
  Click(Middle(bar.ExitCabinetButtonRect()));
  EXPECT_EQ(manager.cabinet.page.ran, std::vector<std::u16string>{u"ExecuteJavascript doneCabinet()"});
  ASSERT_TRUE(bar.ChildFrame()->CabinetCheckRunning());
  // The check's timer waits for the clock from its start.
  ASSERT_TRUE(clock.WaitForSleepers(sleeping + 1));
  // The cabinet goes some ticks later: the bar goes with it, and comes back with it.
  auto tick = [&] {
    // Advances the clock, then pumps messages until the cabinet has been asked again, as the check
    // may be handled only in the message loop. A failed assertion leaves this lambda, not the
    // whole test.
    const int before = cabinet.asked;
    clock.Advance(600);
    ASSERT_TRUE(tw::testing::PumpUntil([&] { return cabinet.asked > before; }));
  };
  tick();
  EXPECT_TRUE(bar.ShowingTabgroupBar());
  tick();
  // Two ticks, two questions: each tick asks once, which the count of fifty below relies on.
  EXPECT_EQ(cabinet.asked, 2);
  cabinet.shown = false;
  tick();
  EXPECT_FALSE(bar.ShowingTabgroupBar());
  cabinet.shown = true;
  tick();
  EXPECT_TRUE(bar.ShowingTabgroupBar());
  // Four ticks have passed, so 46 more reach fifty. The bound of 60 ends the loop if the check
  // doesn't stop by itself.
  for (int i = 0; i < 60 && bar.ChildFrame()->CabinetCheckRunning(); ++i) tick();
  EXPECT_EQ(cabinet.asked, 50) << "fifty ticks, then the check stops";
  EXPECT_FALSE(bar.ChildFrame()->CabinetCheckRunning());
}

TEST_F(TabGroupbarTest, TheBarShowsFromTheStartWhenTheCabinetIsTheStartScreen) {
  TTabbarParentForm& bar = Form();
  // Without the start screen property, the same event leaves the bar hidden.
  events.FireEventNow(u"Client.Initialized", YziStringDictionary::Create().Get(), nullptr);
  EXPECT_FALSE(bar.ShowingTabgroupBar());
  properties.values[u"client.Cabinet-StartupScreen"] = u"true";
  // The property is set before this form is made and before the event is fired again. The first
  // form is gone from here on, so `bar` is no longer used.
  TTabbarParentForm& started = Form();
  events.FireEventNow(u"Client.Initialized", YziStringDictionary::Create().Get(), nullptr);
  EXPECT_TRUE(started.ShowingTabgroupBar());
}

}  // namespace

namespace {

TEST_F(TabGroupbarTest, TabsDraggedOnTheCabinetPageOntoAnotherGroupsButtonMoveThereAndThePageHearsTheEnd) {
  TTabbarParentForm& bar = Form();
  bar.ShowTabGroupbar();
  TTabbarFrame* frame = bar.ChildFrame();
  // Plays the page's part: each step of a drag is one event with the JSON text in "drag-info".
  auto drag = [&](const std::u16string& info) {
    auto parameters = YziStringDictionary::Create();
    parameters->SetValue(u"drag-info", info.c_str());
    events.FireEventNow(u"Cabinet.DragAndDrop", parameters.Get(), nullptr);
  };
  // Picks the calls to the page's interface out of the event log, each as the function's name and
  // its second parameter. Other events that the bar fires are passed over.
  auto posted = [&] {
    std::vector<std::pair<std::u16string, std::u16string>> calls;
    for (const auto& fired : events.fired)
      if (fired.id == u"BrowserExternalAPI.ombrixPrivateAPI") calls.emplace_back(fired.Get(u"funcname"), fired.Get(u"p2"));
    return calls;
  };
  // The id holds an apostrophe on purpose; it matters when the id is written into a script further
  // down.
  const std::u16string start = uR"({"event":"dragstart","id":"tab'1","source":"opentabs","dest":"unknown","image":[]})";
  // Text that doesn't parse must not start a drag.
  drag(u"not json {");
  EXPECT_FALSE(frame->CabinetDragging());
  drag(start);
  ASSERT_TRUE(frame->CabinetDragging());

  // Over the third group's button, which lights up.
  SetCursorPos(OnScreen(Middle(bar.GroupLayoutRect(2))).x, OnScreen(Middle(bar.GroupLayoutRect(2))).y);
  drag(uR"({"event":"drag","id":"tab'1","source":"opentabs","dest":"unknown"})");
  EXPECT_EQ(bar.DragHoverIndex(), 2);
  events.fired.clear();
  const std::u16string drop = uR"({"event":"drop","id":"tab'1","source":"opentabs","dest":"unknown","cancel":false})";
  drag(drop);
  EXPECT_FALSE(frame->CabinetDragging());
  EXPECT_EQ(bar.DragHoverIndex(), -1);
  using Calls = std::vector<std::pair<std::u16string, std::u16string>>;
  // The target is the group's index as text: "2" is the third group.
  EXPECT_EQ(posted(), (Calls{{u"Cabinet.changeGroupOfTabs", u"2"}}));
  for (const auto& fired : events.fired)
    if (fired.id == u"BrowserExternalAPI.ombrixPrivateAPI") {
      EXPECT_EQ(fired.Get(u"p1"), drop) << "the page's own drag as it told it";
    }
  // The page's id goes back into its script as a literal that it cannot end.
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return !manager.cabinet.page.ran.empty(); }));
  EXPECT_EQ(manager.cabinet.page.ran, std::vector<std::u16string>{u"ExecuteJavascript endDragImageHide('tab\\u00271')"});

  // Onto the current group's button: nothing moves.
  drag(start);
  SetCursorPos(OnScreen(Middle(bar.GroupLayoutRect(0))).x, OnScreen(Middle(bar.GroupLayoutRect(0))).y);
  // Cleared after the drag has started, so that what remains was fired by the drop.
  events.fired.clear();
  drag(drop);
  EXPECT_TRUE(posted().empty());
  // "hide" and "dragend" end a drag without a move.
  drag(start);
  drag(uR"({"event":"hide"})");
  EXPECT_FALSE(frame->CabinetDragging());
  drag(start);
  // The pointer is put over a group that would accept the tabs, so the missing move below is due
  // to the ended drag and not to the place of the drop.
  SetCursorPos(OnScreen(Middle(bar.GroupLayoutRect(2))).x, OnScreen(Middle(bar.GroupLayoutRect(2))).y);
  drag(uR"({"event":"dragend","id":"tab'1","source":"opentabs"})");
  events.fired.clear();
  drag(drop);
  EXPECT_TRUE(posted().empty()) << "a drop after the drag ended";
}

}  // namespace

namespace {

TEST_F(TabGroupbarTest, ADragStartedOnTheCabinetPageShowsItsThumbnailUnderThePointerUntilThePageHidesIt) {
  TTabbarParentForm& bar = Form();
  bar.ShowTabGroupbar();
  TTabbarFrame* frame = bar.ChildFrame();
  // The spaces in the name have to be written as %20 in the address below, so the picture is found
  // only if the address is decoded.
  const std::string picture = root.path() + "/thumbnail of tab.png";
  WritePng(picture, 208, 156, 0xFF3040B0);
  auto drag = [&](const std::u16string& info) {
    auto parameters = YziStringDictionary::Create();
    parameters->SetValue(u"drag-info", info.c_str());
    events.FireEventNow(u"Cabinet.DragAndDrop", parameters.Get(), nullptr);
  };
  // The pointer is placed before the drag starts, since the image is positioned from it.
  SetCursorPos(600, 500);
  // The page names its thumbnails by their file addresses, escapes and all.
  drag(uR"({"event":"dragstart","id":"t1","source":"opentabs","dest":"opentabs","offset_x":20,"offset_y":10,)"
       uR"("image":[{"src":"file://)" + tw::Utf8ToUtf16(root.path()) + uR"(/thumbnail%20of%20tab.png","left":0,"top":0,)"
       uR"("width":208,"height":156},{"src":"file:///no/such.png","left":0,"top":0,"width":208,"height":156}]})");
  TCabinetDnDForm* image = frame->CabinetDnDForm();
  ASSERT_TRUE(image && image->Visible());
  // The picture's place within the form, which is why its left and top are added to the form's own
  // below.
  const RECT picked = image->ImageBounds();
  // With the grab point 20 px into the picture and 8 px more, the picture's left edge comes to 600
  // - 28 = 572 and its top to 500 - 18 = 482.
  EXPECT_EQ(image->Left() + picked.left + 20 + 8, 600) << "the grab point under the pointer";
  EXPECT_EQ(image->Top() + picked.top + 10 + 8, 500);
  SetCursorPos(650, 520);
  drag(uR"({"event":"drag","id":"t1","source":"opentabs","dest":"opentabs"})");
  // The pointer went 50 px to the right, and the left edge follows from 572 to 622. This event has
  // no offsets, so those of the start still hold.
  EXPECT_EQ(image->Left() + picked.left + 20 + 8, 650);
  drag(uR"({"event":"hide"})");
  // The form is still read here, so hiding the image must not destroy it.
  EXPECT_FALSE(image->Visible());
  EXPECT_FALSE(frame->CabinetDragging());
}

}  // namespace
