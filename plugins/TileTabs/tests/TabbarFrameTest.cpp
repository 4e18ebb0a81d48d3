// The strip over a fake tab model of two groups: the current group's tabs at their layout
// positions once the client is initialized, following the group's changes, and a click that
// selects its tab through "TabBar.SelectTab".
#include <gtest/gtest.h>

#include <deque>
#include <set>

#include "BuilderFactory.h"
#include "core_library/DibImage.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "core_library/YzITranslatorService.h"
#include "core_library/testing/FakeEventService.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/NullTabModel.h"
#include "core_library/testing/TestPluginService.h"
#include "core_library/testing/TestServiceCore.h"
#include "layout/ModuleDpi.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"
#include "tabbar/FeedbackForms.h"
#include "tabbar/TileTabsExtension.h"

namespace {


// A page that answers "snapshot" with a PNG of its colour, or with nothing while it has none.
class SnapshotBrowser final : public tw::UncountedComObject<YzIBrowser> {
 public:
  STDMETHODIMP GetBrowserId(YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP GetProperty(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP SetProperty(LPCWSTR, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP ExecuteCommand(LPCWSTR command, YzIStringDictionary*, IUnknown** values) override {
    if (std::u16string(command) != u"snapshot") return S_FALSE;
    ++asked;
    auto dictionary = UnknownPtr(*values).As<YzIDictionary>();
    if (!dictionary || png.empty()) return S_OK;
    auto memory = YziMemory::Create(ULONG(png.size()), png.data());
    dictionary->SetValue(u"result", static_cast<YzIMemory*>(memory.Get()));
    return S_OK;
  }
  int asked = 0;
  std::vector<BYTE> png;
};

class IdTab final : public tw::UncountedComObject<core_library::testing::NullTab> {
 public:
  explicit IdTab(std::u16string id) : id_(std::move(id)) {}
  STDMETHODIMP GetId(YzIString** id) override { return *id = YziString::FromStdString(id_), S_OK; }
  STDMETHODIMP GetBrowser(YzIBrowser** browser) override {
    *browser = page;
    return page ? S_OK : E_NOINTERFACE;
  }
  STDMETHODIMP GetProperty(LPCWSTR key, YzIVariant** value) override {
    if (std::u16string(key) != u"uri") return E_INVALIDARG;
    *value = ComPtr<YzIVariant>(YziVariant::Create(uri)).Detach();
    return S_OK;
  }
  SnapshotBrowser* page = nullptr;
  std::u16string uri = u"http://page.example/";

 private:
  std::u16string id_;
};

class ListSection final : public tw::UncountedComObject<YzITabSection> {
 public:
  std::vector<YzITab*> tabs;
  STDMETHODIMP GetId(YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP GetGroup(YzITabGroup**) override { return E_NOTIMPL; }
  STDMETHODIMP AddTab(YzITab*) override { return E_NOTIMPL; }
  STDMETHODIMP InsertTab(INT, YzITab*) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveTab(YzITab*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTabIndex(YzITab*, INT*) override { return E_NOTIMPL; }
  STDMETHODIMP ReservedOperation(IUnknown*, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTabCount(INT* count) override { return *count = INT(tabs.size()), S_OK; }
  STDMETHODIMP GetLiveTabCount(INT* count) override { return GetTabCount(count); }
  STDMETHODIMP GetTab(INT index, YzITab** tab) override {
    if (index < 0 || std::size_t(index) >= tabs.size()) return E_ACCESSDENIED;
    *tab = tabs[std::size_t(index)];
    return S_OK;
  }
  STDMETHODIMP ContainsTab(YzITab*, bool*) override { return E_NOTIMPL; }
  STDMETHODIMP Serialize(YzIArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetSectionData(YzIStringDictionary**) override { return E_NOTIMPL; }
  STDMETHODIMP SetSectionData(YzIStringDictionary*) override { return E_NOTIMPL; }
  STDMETHODIMP GetProperty(LPCWSTR, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP SetProperty(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
};

class ListGroup final : public tw::UncountedComObject<core_library::testing::NullTabGroup> {
 public:
  explicit ListGroup(std::u16string id) : id_(std::move(id)) {}
  std::deque<ListSection> sections;
  YzITab* active = nullptr;
  STDMETHODIMP GetId(YzIString** id) override { return *id = YziString::FromStdString(id_), S_OK; }
  STDMETHODIMP GetSectionCount(INT* count) override { return *count = INT(sections.size()), S_OK; }
  STDMETHODIMP GetSection(INT index, YzITabSection** section) override {
    if (index < 0 || std::size_t(index) >= sections.size()) return E_INVALIDARG;
    *section = &sections[std::size_t(index)];
    return S_OK;
  }
  STDMETHODIMP GetActiveTab(YzITab** tab) override {
    *tab = active;
    return active ? S_OK : E_FAIL;
  }
  STDMETHODIMP GetActivatedTab(YzITab** tab) override { return GetActiveTab(tab); }
  // What a drag committed: slot 26 (tab, section, index) or slot 25 (index, tab).
  STDMETHODIMP MoveTab(YzITab* tab, YzITabSection* section, INT index) override {
    moves.push_back({tab, section, index});
    return S_OK;
  }
  STDMETHODIMP InsertTabSection(INT index, YzITab* tab) override {
    insertions.push_back({tab, nullptr, index});
    return S_OK;
  }
  struct Commit {
    YzITab* tab;
    YzITabSection* section;
    INT index;
  };
  std::vector<Commit> moves, insertions;
  STDMETHODIMP SetTargetTab(YzITab* tab) override {
    targets.push_back(tab);
    return S_OK;
  }
  std::vector<YzITab*> targets;

 private:
  std::u16string id_;
};

// Navigation locks as the controller keeps them: slot 46 with the toggle mode flips one.
class LockController final : public tw::UncountedComObject<core_library::testing::NullTabController> {
 public:
  std::set<YzITab*> locked;
  STDMETHODIMP IsNavigationLocked(YzITab* tab) override { return locked.count(tab) ? S_OK : S_FALSE; }
  STDMETHODIMP SetNavigationLock(YzITab* tab, DWORD mode) override {
    if (mode != 0x80000000) return E_INVALIDARG;
    if (!locked.erase(tab)) locked.insert(tab);
    return S_OK;
  }
};

class GroupsManager final : public tw::UncountedComObject<core_library::testing::NullTabManager> {
 public:
  ListGroup* current = nullptr;
  LockController controller;
  YzITabGroup* target = nullptr;
  STDMETHODIMP GetTabController(YzITabController** out) override { return *out = &controller, S_OK; }
  STDMETHODIMP SetTargetGroup(YzITabGroup* group) override { return target = group, S_OK; }
  STDMETHODIMP GetCurrentGroupOrFirst(YzITabGroup** group) override { return *group = current, S_OK; }
  STDMETHODIMP GetCurrentGroup(YzITabGroup** group) override { return *group = current, S_OK; }
  STDMETHODIMP GetActiveTab(YzITab** tab) override { return current->GetActiveTab(tab); }
  STDMETHODIMP GetGroupIndex(YzITabGroup*, INT* index) override { return *index = 0, S_OK; }
};

// The main window's widgets as far as the strip asks the caption line for room.
class RoomFactory final : public tw::UncountedComObject<YzIClientWidgetFactory> {
 public:
  STDMETHODIMP GetMainWindowName(YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP UpdateMainWindow() override {
    set.push_back(u"UpdateMainWindow");
    return S_OK;
  }
  STDMETHODIMP IsWidgetVisible(LPCWSTR) override { return S_FALSE; }
  STDMETHODIMP SetWidgetVisible(LPCWSTR, bool) override { return E_NOTIMPL; }
  STDMETHODIMP Reserved1(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP Reserved2(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetWidgetAttribute(LPCWSTR, LPCWSTR, bool, YzIString**) override { return E_INVALIDARG; }
  STDMETHODIMP SetWidgetAttribute(LPCWSTR id, LPCWSTR name, LPCWSTR value) override {
    set.push_back(std::u16string(id) + u" " + name + u"=" + value);
    return S_OK;
  }
  std::vector<std::u16string> set;
};

std::u16string TabId(int n) { return u"{00000000-0000-0000-0000-00000000000" + std::u16string(1, char16_t(u'0' + n)) + u"}"; }

class TabbarFrameTest : public ::testing::Test {
 protected:
  // The plug-in with its strip's window, before the client is initialized.
  TTabbarParentForm* MakeStrip() {
    auto* made = new TTileTabsPluginImpl(&core);
    made->Initialize();
    plugin = tw::ComRef<TTileTabsPluginImpl>::Adopt(made);
    auto parent = ComPtr<YzIHandle>::Adopt(static_cast<YzIHandle*>(YziHandle::CreateWindow(host)));
    ComPtr<YzIHandle> window;
    plugin->CreateControlWindow(parent.Get(), window.Put());
    return plugin->TabbarForm();
  }
  // The plug-in's strip in a shown bar over the current group, the client initialized.
  TTabbarFrame* ShowStrip(int width = 800, int tabCount = 5) {
    if (!MakeStrip()) return nullptr;
    SetWindowPos(plugin->TabbarForm()->Handle(), nullptr, 0, 0, width, 53, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    TTabbarFrame* frame = plugin->TabbarForm()->ChildFrame();
    Fire(u"Client.Initialized");
    if (!tw::testing::PumpUntil([&] { return frame->TabList().TabCount() == tabCount; })) return nullptr;
    // Let the first slides end, so that every tab stands at its place.
    tw::testing::PumpUntil([&] {
      for (int i = 0; i < tabCount; ++i)
        if (frame->TabList()[i]->HorzPositionAnimationRunning()) return false;
      return true;
    });
    return frame;
  }
  std::vector<std::u16string> FiredTabIds(const char16_t* name) {
    std::vector<std::u16string> ids;
    for (const auto& fired : events.fired)
      if (fired.id == name) ids.push_back(fired.Get(u"tab-id"));
    return ids;
  }
  static TPointD Middle(TTabImage* image) { return TPointD(image->TabImageLeft() + 49, 30); }
  // The pointer put on the strip's point, and a left press and release there as the form hands
  // them on: the close button's click before the release.
  void LeftClickWithThePointerThere(TTabbarFrame* frame, const TPointD& at) {
    POINT onScreen{LONG(TTabbarFrame::StripLeft() + at.X), LONG(at.Y)};
    ClientToScreen(plugin->TabbarForm()->Handle(), &onScreen);
    SetCursorPos(onScreen.x, onScreen.y);
    frame->TabScrollBoxMouseDown(1, at);
    frame->TabScrollBoxClick();
    frame->TabScrollBoxMouseUp(1, at);
  }
  // Ten more tabs in the second section: more than a 600-pixel bar holds side by side. The
  // active one is the second, or the one of `active` in `tabs` (from 10 on the new ones).
  TTabbarFrame* ShowCrowdedStrip(std::size_t active = 1) {
    for (int n = 0; n < 10; ++n) tabs.emplace_back(TabId(n) + u"x");
    for (std::size_t n = 10; n < tabs.size(); ++n) current.sections[1].tabs.push_back(&tabs[n]);
    current.active = &tabs[active];
    return ShowStrip(600, 15);
  }

  TabbarFrameTest() {
    SetModuleDpi(96);
    for (int n = 0; n < 10; ++n) tabs.emplace_back(TabId(n));
    // The current group: five tabs in two sections; the other group five more.
    current.sections.resize(2);
    for (int n = 0; n < 3; ++n) current.sections[0].tabs.push_back(&tabs[std::size_t(n)]);
    for (int n = 3; n < 5; ++n) current.sections[1].tabs.push_back(&tabs[std::size_t(n)]);
    current.active = &tabs[1];
    other.sections.resize(1);
    for (int n = 5; n < 10; ++n) other.sections[0].tabs.push_back(&tabs[std::size_t(n)]);
    manager.current = &current;
    plugins.Add("TabManager", static_cast<YzITabManager*>(&manager));
    core.Add("FactoryService", static_cast<YzIFactoryService*>(&factory));
    core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties));
    core.Add("EventService", static_cast<YzIEventService*>(&events));
    core.Add("PluginService", static_cast<YzIPluginService*>(&plugins));
  }
  ~TabbarFrameTest() override { SetModuleDpi(0); }
  HRESULT Fire(const char16_t* name, std::initializer_list<std::pair<const char16_t*, std::u16string>> values = {}) {
    auto parameters = YziStringDictionary::Create();
    for (const auto& [key, value] : values) parameters->SetValue(key, value.c_str());
    return events.FireEventNow(name, parameters.Get(), nullptr);
  }

  tw::testing::ScopedPlatformRoot root;
  std::deque<IdTab> tabs;
  ListGroup current{u"{CCCCCCCC-0000-0000-0000-000000000000}"};
  ListGroup other{u"{DDDDDDDD-0000-0000-0000-000000000000}"};
  GroupsManager manager;
  RoomFactory room;  // before the plug-in service, which holds it
  BuilderFactory factory;
  core_library::testing::FakePropertyService properties;
  core_library::testing::FakeEventService events;
  core_library::testing::TestPluginService plugins;
  core_library::testing::FakeTranslatorService english;
  TestServiceCore core;  // made last, so that it goes first
  tw::testing::TestWindow host{tw::testing::TestWindowOptions{.style = WS_POPUP | WS_VISIBLE, .width = 900, .height = 200}};
  tw::ComRef<TTileTabsPluginImpl> plugin;
};

TEST_F(TabbarFrameTest, TheCurrentGroupsTabsStandAtTheirLayoutPlacesAndAClickSelectsOne) {
  tw::testing::TestWindow host{tw::testing::TestWindowOptions{.style = WS_POPUP | WS_VISIBLE, .width = 900, .height = 200}};
  auto* made = new TTileTabsPluginImpl(&core);
  made->Initialize();
  auto plugin = tw::ComRef<TTileTabsPluginImpl>::Adopt(made);
  ComPtr<YzIHandle> window;
  auto parent = ComPtr<YzIHandle>::Adopt(static_cast<YzIHandle*>(YziHandle::CreateWindow(host)));
  plugin->CreateControlWindow(parent.Get(), window.Put());
  ASSERT_TRUE(plugin->TabbarForm());
  HWND form = plugin->TabbarForm()->Handle();
  SetWindowPos(form, nullptr, 0, 0, 800, 53, SWP_NOZORDER | SWP_NOACTIVATE);
  TTabbarFrame* frame = plugin->TabbarForm()->ChildFrame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->TabList().TabCount(), 0);  // nothing before the client is initialized
  Fire(u"Client.Initialized");
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return frame->TabList().TabCount() == 5; }));
  EXPECT_EQ(frame->TabList().SectionCount(), 2);
  ASSERT_EQ(frame->ActiveTab(), frame->TabList().FindTabImageFromId(TabId(1)));
  // Side by side from the content's left edge, 98 apart and 16 more between the sections.
  TTabViewLayoutAttributeList expected = frame->Layout().layoutAttributes();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(frame->TabList()[i]->TabImageLeft(), expected[std::size_t(i)].frame.Left) << i;
  EXPECT_EQ(frame->TabList()[3]->TabImageLeft() - frame->TabList()[2]->TabImageLeft(), 98 + 16);
  EXPECT_EQ(frame->ActiveTab()->DimOpacity(false), 0);  // undimmed (after its fade)
  EXPECT_DOUBLE_EQ(frame->TabList()[0]->DimOpacity(false), 0.12);

  // Another group's change is not this strip's.
  TTabImage* kept = frame->TabList()[4];
  current.sections[1].tabs.push_back(&tabs[9]);
  Fire(u"TabGroup.Changed", {{u"id", u"{DDDDDDDD-0000-0000-0000-000000000000}"}, {u"timing", u"after"}, {u"event", u"AddTab"}});
  tw::testing::PumpMessages();
  EXPECT_EQ(frame->TabList().TabCount(), 5);
  Fire(u"TabGroup.Changed", {{u"id", u"{cccccccc-0000-0000-0000-000000000000}"}, {u"timing", u"after"}, {u"event", u"AddTab"}});
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return frame->TabList().TabCount() == 6; }));
  EXPECT_EQ(frame->TabList()[4], kept);  // reused by its id

  const TPointD press(frame->TabList()[3]->TabImageLeft() + 40, 20);
  events.fired.clear();
  frame->TabScrollBoxMouseDown(1, press);
  frame->TabScrollBoxMouseUp(1, press);
  EXPECT_EQ(frame->ActiveTab(), frame->TabList()[3]);
  ASSERT_TRUE(tw::testing::PumpUntil([&] {
    for (const auto& fired : events.fired)
      if (fired.id == u"TabBar.SelectTab") return true;
    return false;
  }));
  for (const auto& fired : events.fired) {
    if (fired.id == u"TabBar.SelectTab") {
      EXPECT_EQ(fired.Get(u"tab-id"), TabId(3));
    }
  }
  plugin->DestroyControlWindow();
}

TEST_F(TabbarFrameTest, AThumbnailComesFromTheTabsPageAndABlankPageNeedsNoSnapshot) {
  tw::testing::TestWindow host;
  auto* made = new TTileTabsPluginImpl(&core);
  made->Initialize();
  auto plugin = tw::ComRef<TTileTabsPluginImpl>::Adopt(made);
  auto parent = ComPtr<YzIHandle>::Adopt(static_cast<YzIHandle*>(YziHandle::CreateWindow(host)));
  ComPtr<YzIHandle> window;
  plugin->CreateControlWindow(parent.Get(), window.Put());
  TTabbarFrame* frame = plugin->TabbarForm()->ChildFrame();
  Fire(u"Client.Initialized");
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return frame->TabList().TabCount() == 5; }));

  SnapshotBrowser page;
  Gdiplus::Bitmap picture(96, 47, Gdiplus::PixelFormat32bppARGB);
  CLSID png{};
  ASSERT_TRUE(GetImageEncoderClsid(u"image/png", &png));
  ASSERT_EQ(picture.SaveToMemory(&page.png, &png), Gdiplus::Ok);
  tabs[0].page = &page;
  TTabImage* first = frame->TabList()[0];
  EXPECT_FALSE(first->TabImageAssigned());
  EXPECT_TRUE(frame->UpdateTabImageFromSnapshot(first));
  EXPECT_EQ(page.asked, 1);
  EXPECT_TRUE(first->TabImageAssigned());
  EXPECT_NE(plugin->TabbarForm()->Thumbnails().GetCache(TabId(0)), nullptr);

  tabs[1].uri = u"about:blank";
  EXPECT_TRUE(frame->UpdateTabImageFromSnapshot(frame->TabList()[1]));  // no page asked
  EXPECT_FALSE(frame->UpdateTabImageFromSnapshot(frame->TabList()[2]));  // no page at all
  page.png.clear();
  tabs[2].page = &page;
  EXPECT_FALSE(frame->UpdateTabImageFromSnapshot(frame->TabList()[2]));  // a page without a picture
  EXPECT_EQ(page.asked, 2);
  plugin->DestroyControlWindow();
}

TEST_F(TabbarFrameTest, TheCloseButtonUnderThePointerClosesItsTabWithoutActivatingIt) {
  TTabbarFrame* frame = ShowStrip();
  ASSERT_TRUE(frame);
  TTabImage* third = frame->TabList()[2];
  const TPointD close(third->TabImageLeft() + 98 - 9, ScaleInt(5) + 9);
  ASSERT_TRUE(frame->PtInCloseButton(*third, close));
  EXPECT_FALSE(frame->PtInCloseButton(*third, Middle(third)));

  frame->TabScrollBoxMouseMove(Middle(third));
  EXPECT_EQ(frame->HoveredTab(), third);
  EXPECT_TRUE(third->CloseButtonVisible());
  events.fired.clear();
  // Released off the button: nothing closes.
  frame->TabScrollBoxMouseDown(1, close);
  SetCursorPos(-100, -100);
  frame->TabScrollBoxClick();
  frame->TabScrollBoxMouseUp(1, close);
  EXPECT_TRUE(FiredTabIds(u"TabBar.CloseTab").empty());

  LeftClickWithThePointerThere(frame, close);
  EXPECT_EQ(FiredTabIds(u"TabBar.CloseTab"), std::vector<std::u16string>{TabId(2)});
  EXPECT_TRUE(FiredTabIds(u"TabBar.SelectTab").empty()) << "a press on the close button activates nothing";
  EXPECT_EQ(frame->ActiveTab(), frame->TabList().FindTabImageFromId(TabId(1)));
  plugin->DestroyControlWindow();
}

// The pointer rests where it closed a tab; the tab that slides there takes the hover (and the
// title with it) once the strip stands, without the pointer moving.
TEST_F(TabbarFrameTest, TheTabThatSlidesUnderTheRestingPointerAfterACloseIsTheHoveredOne) {
  TTabbarFrame* frame = ShowStrip();
  ASSERT_TRUE(frame);
  TTabImage* third = frame->TabList()[2];
  const TPointD close(third->TabImageLeft() + 98 - 9, ScaleInt(5) + 9);
  frame->TabScrollBoxMouseMove(close);
  ASSERT_EQ(frame->HoveredTab(), third);
  events.fired.clear();
  LeftClickWithThePointerThere(frame, close);
  ASSERT_EQ(FiredTabIds(u"TabBar.CloseTab"), std::vector<std::u16string>{TabId(2)});
  current.sections[0].tabs.pop_back();
  Fire(u"TabGroup.Changed", {{u"id", u"{CCCCCCCC-0000-0000-0000-000000000000}"}, {u"timing", u"after"},
                             {u"event", u"RemoveTab"}, {u"tab-id", TabId(2)}});
  TTabImage* next = frame->TabList().FindTabImageFromId(TabId(3));
  ASSERT_TRUE(next);
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return frame->HoveredTab() == next; }))
      << "the tab under the resting pointer shows no hover";
  EXPECT_EQ(frame->FindTabImageAt(close), next);
  // Its close button lit under the pointer goes out when the pointer leaves the strip.
  const TPointD onNext(next->TabImageLeft() + 98 - 9, ScaleInt(5) + 9);
  frame->TabScrollBoxMouseMove(onNext);
  ASSERT_TRUE(next->CloseButtonHover);
  frame->TabScrollBoxMouseLeave();
  EXPECT_TRUE(tw::testing::PumpUntil([&] {
    for (int i = 0; i < frame->TabList().TabCount(); ++i)
      if (frame->TabList()[i]->CloseButtonHover || frame->TabList()[i]->CloseButtonVisible()) return false;
    return true;
  })) << "a close button stayed after the pointer left";
  plugin->DestroyControlWindow();
}

// The pointer rests on a tab's close button while the strip slides its tabs: a tick moves the
// tab on after the paint the user saw and before the press is handled. The press and its
// release still go to the button where it was drawn.
TEST_F(TabbarFrameTest, APressOnTheCloseButtonWhereItWasDrawnClosesTheTabThatASlideMovedSince) {
  TTabbarFrame* frame = ShowStrip();
  ASSERT_TRUE(frame);
  HWND form = plugin->TabbarForm()->Handle();
  TTabImage* third = frame->TabList()[2];
  const TPointD close(third->TabImageLeft() + 98 - 9, ScaleInt(5) + 9);
  frame->TabScrollBoxMouseMove(close);
  ASSERT_TRUE(third->CloseButtonVisible());
  ASSERT_TRUE(RedrawWindow(form, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW));
  // A slide's step, not drawn yet: the press's point is now the tab's thumbnail.
  third->SetHorzPosition(third->TabImageLeft() + 30, false, 0, TAnimationType::In);
  events.fired.clear();
  LeftClickWithThePointerThere(frame, close);
  EXPECT_EQ(FiredTabIds(u"TabBar.CloseTab"), std::vector<std::u16string>{TabId(2)});
  EXPECT_TRUE(FiredTabIds(u"TabBar.SelectTab").empty()) << "the press went to the thumbnail the slide brought there";

  // Once drawn at its new place, the point is the thumbnail's.
  ASSERT_TRUE(RedrawWindow(form, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW));
  EXPECT_FALSE(frame->PtInCloseButton(*third, close));
  EXPECT_EQ(frame->FindTabImageAt(close), third);
  plugin->DestroyControlWindow();
}

TEST_F(TabbarFrameTest, ADragStartsPastThreePixelsHoldsTheModelBackAndCommitsOnRelease) {
  TTabbarFrame* frame = ShowStrip();
  ASSERT_TRUE(frame);
  TTabImage* first = frame->TabList()[0];
  const TPointD press = Middle(first);
  frame->TabScrollBoxMouseDown(1, press);
  frame->TabScrollBoxMouseMove(TPointD(press.X + 3, press.Y));
  EXPECT_EQ(frame->DragTarget(), nullptr) << "3 pixels are no drag";
  frame->TabScrollBoxMouseMove(TPointD(press.X + 4, press.Y));
  ASSERT_EQ(frame->DragTarget(), first);
  EXPECT_TRUE(frame->WaitUpdateTabbar());

  // The model's changes wait for the release.
  current.sections[0].tabs.push_back(&tabs[9]);
  Fire(u"TabBarControl.Update");
  EXPECT_EQ(frame->TabList().TabCount(), 5);
  current.sections[0].tabs.pop_back();

  // Past the second tab's centre it changes places with it, in the frame only.
  frame->TabScrollBoxMouseMove(TPointD(press.X + 60, press.Y));
  EXPECT_EQ(frame->TabList()[1], first);
  EXPECT_TRUE(current.moves.empty());
  frame->TabScrollBoxMouseUp(1, TPointD(press.X + 60, press.Y));
  ASSERT_EQ(current.moves.size(), 1u);
  EXPECT_EQ(current.moves[0].tab, &tabs[0]);
  EXPECT_EQ(current.moves[0].section, &current.sections[0]);
  EXPECT_EQ(current.moves[0].index, 1);
  EXPECT_FALSE(frame->WaitUpdateTabbar());
  EXPECT_EQ(frame->DragTarget(), nullptr);
  plugin->DestroyControlWindow();
}

TEST_F(TabbarFrameTest, TheOneMoveOfAQuickDragTakesTheTabAlongAsFarAsThePointer) {
  // On a busy machine the moves of a quick drag come as one: the move that starts the drag is
  // also the last before the release.
  TTabbarFrame* frame = ShowStrip();
  ASSERT_TRUE(frame);
  TTabImage* first = frame->TabList()[0];
  const TPointD press = Middle(first);
  frame->TabScrollBoxMouseDown(1, press);
  frame->TabScrollBoxMouseMove(TPointD(press.X + 60, press.Y));
  ASSERT_EQ(frame->DragTarget(), first);
  EXPECT_EQ(frame->TabList()[1], first) << "the tab stayed where the drag began";
  frame->TabScrollBoxMouseUp(1, TPointD(press.X + 60, press.Y));
  ASSERT_EQ(current.moves.size(), 1u);
  EXPECT_EQ(current.moves[0].index, 1);
  plugin->DestroyControlWindow();
}

TEST_F(TabbarFrameTest, ATabDraggedToTheEndOfACrowdedStripStaysWithinItAfterTheRelease) {
  TTabbarFrame* frame = ShowCrowdedStrip();
  ASSERT_TRUE(frame);
  frame->ScrollBox().SetViewportX(frame->ScrollBox().MaxViewportX());
  auto settle = [&] {
    return tw::testing::PumpUntil([&] {
      for (int i = 0; i < frame->TabList().TabCount(); ++i)
        if (frame->TabList()[i]->HorzPositionAnimationRunning()) return false;
      return true;
    });
  };
  ASSERT_TRUE(settle());
  const int count = frame->TabList().TabCount();
  const double width = frame->ScrollBox().Width;
  TTabImage* dragged = frame->TabList()[count - 3];
  const TPointD press = Middle(dragged);
  frame->TabScrollBoxMouseDown(1, press);
  // The press made it the group's active tab.
  current.active = dragged->Tab.Get();
  for (double x = press.X + 5; x < width + 40; x += 10) frame->TabScrollBoxMouseMove(TPointD(x, press.Y));
  frame->TabScrollBoxMouseUp(1, TPointD(width + 40, press.Y));
  // The model takes the move and tells the strip.
  ASSERT_EQ(current.moves.size(), 1u);
  auto& moved = current.sections[1].tabs;
  moved.erase(std::find(moved.begin(), moved.end(), current.moves[0].tab));
  moved.insert(moved.begin() + current.moves[0].index, current.moves[0].tab);
  Fire(u"TabBarControl.Update");
  ASSERT_TRUE(settle());
  EXPECT_EQ(frame->ActiveTab(), dragged);
  EXPECT_EQ(frame->TabList().NextTab(dragged), nullptr);
  // Whole within the strip, its active frame over it.
  EXPECT_GE(dragged->TabImageLeft(), 0);
  EXPECT_LE(dragged->TabImageLeft() + 98, width);
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return frame->IndicatorX() == dragged->TabImageLeft(); }));
  plugin->DestroyControlWindow();
}

// Five tabs in a bar of 800 pixels: the strip is as wide as they need, and the bar's room
// beyond its "+" button is no place for a tab.
TEST_F(TabbarFrameTest, TheActiveTabDraggedPastTheLastStopsBeforeThePlusButton) {
  TTabbarFrame* frame = ShowStrip(800);
  ASSERT_TRUE(frame);
  ASSERT_LT(frame->TabbarWidth(), 800);
  const double plus = frame->ButtonRect(TTabbarFrame::kAddTabButton).left - TTabbarFrame::StripLeft();
  TTabImage* active = frame->ActiveTab();
  ASSERT_EQ(active, frame->TabList()[1]);
  const TPointD press = Middle(active);
  frame->TabScrollBoxMouseDown(1, press);
  for (double x = press.X + 5; x < 800; x += 10) {
    frame->TabScrollBoxMouseMove(TPointD(x, press.Y));
    ASSERT_LE(active->TabImageLeft() + 98, plus) << "at " << x;
  }
  EXPECT_EQ(frame->TabList().NextTab(active), nullptr);
  frame->TabScrollBoxMouseUp(1, TPointD(790, press.Y));
  plugin->DestroyControlWindow();
}

TEST_F(TabbarFrameTest, ATabDraggedIntoTheGapBeforeASectionStartsASectionOfItsOwn) {
  TTabbarFrame* frame = ShowStrip();
  ASSERT_TRUE(frame);
  // The first section's last tab, 10 pixels towards the second section: in the 16-pixel gap.
  TTabImage* last = frame->TabList()[2];
  const TPointD press = Middle(last);
  frame->TabScrollBoxMouseDown(1, press);
  frame->TabScrollBoxMouseMove(TPointD(press.X + 5, press.Y));
  ASSERT_EQ(frame->DragTarget(), last);
  frame->TabScrollBoxMouseMove(TPointD(press.X + 10, press.Y));
  EXPECT_EQ(frame->TabList().SectionCount(), 3);
  EXPECT_EQ(frame->TabList().Section(1)->Count(), 1);
  EXPECT_EQ((*frame->TabList().Section(1))[0], last);
  frame->TabScrollBoxMouseUp(1, TPointD(press.X + 10, press.Y));
  // A section the model does not have yet: the group makes it with the tab.
  ASSERT_EQ(current.insertions.size(), 1u);
  EXPECT_EQ(current.insertions[0].tab, &tabs[2]);
  EXPECT_EQ(current.insertions[0].index, 1);
  EXPECT_TRUE(current.moves.empty());
  plugin->DestroyControlWindow();
}

// A crowded strip spreads its tabs under the pointer; a pointer that comes onto the close
// button of the last whole tab before the stacked end finds it staying where it was.
TEST_F(TabbarFrameTest, TheCloseButtonThePointerCameOntoStaysUnderItInACrowdedStrip) {
  TTabbarFrame* frame = ShowCrowdedStrip();
  ASSERT_TRUE(frame);
  auto settled = [&] {
    return tw::testing::PumpUntil([&] {
      for (int i = 0; i < frame->TabList().TabCount(); ++i)
        if (frame->TabList()[i]->HorzPositionAnimationRunning()) return false;
      return true;
    });
  };
  const double middle = frame->ScrollBox().Width / 2;
  frame->TabScrollBoxMouseEnter(TPointD(middle, 30));
  frame->TabScrollBoxMouseMove(TPointD(middle, 30));
  ASSERT_TRUE(settled());
  ASSERT_TRUE(RedrawWindow(plugin->TabbarForm()->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW));
  auto closeOf = [](TTabImage* image) { return TPointD(image->TabImageLeft() + 98 - 9, ScaleInt(5) + 9); };
  TTabImage* target = nullptr;
  for (int i = 0; i < frame->TabList().TabCount(); ++i) {
    TTabImage* image = frame->TabList()[i];
    if (frame->FindTabImageAt(closeOf(image)) == image && frame->PtInCloseButton(*image, closeOf(image))) target = image;
  }
  ASSERT_TRUE(target);
  ASSERT_NE(frame->TabList().NextTab(target), nullptr) << "no stacked end after it";
  const TPointD close = closeOf(target);
  const double left = target->TabImageLeft();
  frame->TabScrollBoxMouseMove(close);
  ASSERT_TRUE(settled());
  EXPECT_EQ(target->TabImageLeft(), left);
  ASSERT_TRUE(RedrawWindow(plugin->TabbarForm()->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW));
  EXPECT_EQ(frame->FindTabImageAt(close), target);
  EXPECT_TRUE(frame->PtInCloseButton(*target, close));
  plugin->DestroyControlWindow();
}

// The caption line gives the strip what its tabs need side by side and the window's title the
// rest: the strip asks for that width, again when its tabs change, and has the main window laid
// out again with it (the attribute alone changes only the client's copy of the layout).
TEST_F(TabbarFrameTest, TheStripAsksTheCaptionLineForTheWidthOfItsTabsSideBySide) {
  plugins.Add("ClientWidgetFactory", static_cast<YzIClientWidgetFactory*>(&room));
  TTabbarFrame* frame = ShowStrip(500);
  ASSERT_TRUE(frame);
  // Five tabs in two sections and the bar's two ends, more than the 500 pixels it has now.
  auto asked = [&](const std::u16string& width) {
    return tw::testing::PumpUntil([&] {
      return room.set.size() >= 2 && room.set[room.set.size() - 2] == u"TabToolBarTop max-size=" + width + u",100000" &&
             room.set.back() == u"UpdateMainWindow";
    });
  };
  EXPECT_TRUE(asked(u"634"));
  current.sections[1].tabs.push_back(&tabs[9]);
  Fire(u"TabGroup.Changed", {{u"id", u"{CCCCCCCC-0000-0000-0000-000000000000}"}, {u"timing", u"after"}, {u"event", u"AddTab"}});
  EXPECT_TRUE(asked(u"732"));
  plugin->DestroyControlWindow();
}

// Started on the cabinet, the group bar stands centred in the caption line's room as soon as the
// client has started: the strip asks for the bar's room when it is made, before the main window's
// first layout, and for no other width on the way (the tabs' width asked first moved the bar
// under the pointer right after it showed).
TEST_F(TabbarFrameTest, StartedOnTheCabinetTheStripAsksForTheGroupBarsRoomOnceWhenItIsMade) {
  plugins.Add("ClientWidgetFactory", static_cast<YzIClientWidgetFactory*>(&room));
  properties.values[u"client.Cabinet-StartupScreen"] = u"true";
  ASSERT_TRUE(MakeStrip());
  const std::vector<std::u16string> asked{u"TabToolBarTop max-size=743,100000", u"UpdateMainWindow"};
  EXPECT_EQ(room.set, asked);
  SetWindowPos(plugin->TabbarForm()->Handle(), nullptr, 0, 0, 743, 53, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  TTabbarFrame* frame = plugin->TabbarForm()->ChildFrame();
  Fire(u"Client.Initialized");
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return frame->TabList().TabCount() == 5; }));
  EXPECT_TRUE(plugin->TabbarForm()->ShowingTabgroupBar());
  // The strip's five tabs laid out, and the pass's asks run.
  tw::testing::PumpUntil([&] {
    for (int i = 0; i < 5; ++i)
      if (frame->TabList()[i]->HorzPositionAnimationRunning()) return false;
    return true;
  });
  EXPECT_EQ(room.set, asked);
  plugin->DestroyControlWindow();
}

TEST_F(TabbarFrameTest, TheWheelScrollsAFullStripByAFifthOfItsViewPerNotch) {
  TTabbarFrame* frame = ShowCrowdedStrip();
  ASSERT_TRUE(frame);
  TTabScrollBox& box = frame->ScrollBox();
  ASSERT_GT(box.MaxViewportX(), 0);
  box.SetViewportX(-10);
  EXPECT_EQ(box.ViewportX(), 0);
  box.SetViewportX(1e9);
  EXPECT_EQ(box.ViewportX(), box.MaxViewportX());
  box.SetViewportX(200);
  const double progress = frame->Layout().progress;
  // Down (away from the user is up): the view goes right by a fifth of its width.
  EXPECT_TRUE(box.MouseWheel(-120));
  EXPECT_DOUBLE_EQ(box.ViewportX(), 200 + box.Width / 5);
  EXPECT_NE(frame->Layout().progress, progress) << "the layout scrolls with the view";
  EXPECT_TRUE(box.MouseWheel(120));
  EXPECT_DOUBLE_EQ(box.ViewportX(), 200);
  plugin->DestroyControlWindow();
}

TEST_F(TabbarFrameTest, TheWheelScrollsBothWaysAStripThatCentredItsActiveTabBeforeThePointerCameOverIt) {
  tw::testing::VirtualClock clock;
  // The strip came up under a pointer that rests there: no pointer move has reached it, and
  // only the strip itself has placed its view, on the active tab in the middle of the crowd.
  TTabbarFrame* frame = ShowCrowdedStrip(14);
  ASSERT_TRUE(frame);
  const double centred = frame->Layout().progress;
  TTabScrollBox& box = frame->ScrollBox();
  EXPECT_TRUE(box.MouseWheel(120));
  EXPECT_LT(frame->Layout().progress, centred) << "the wheel towards the first tabs went nowhere";
  const double up = frame->Layout().progress;
  EXPECT_TRUE(box.MouseWheel(-120));
  EXPECT_GT(frame->Layout().progress, up);

  // Wheeled to the first tabs and left, the strip centres the active tab again by itself; the
  // wheel then scrolls it from there.
  for (int notch = 0; notch < 30; ++notch) box.MouseWheel(120);
  ASSERT_LT(frame->Layout().progress, up);
  frame->TabScrollBoxMouseLeave();
  // 600 ms later.
  for (int step = 0; step < 20 && frame->Layout().progress != centred; ++step) {
    clock.Advance(100);
    tw::testing::PumpUntil([&] { return frame->Layout().progress == centred; }, std::chrono::milliseconds(5));
  }
  ASSERT_EQ(frame->Layout().progress, centred);
  EXPECT_TRUE(box.MouseWheel(120));
  EXPECT_LT(frame->Layout().progress, centred) << "the wheel towards the first tabs went nowhere after the centring";
  plugin->DestroyControlWindow();
}

TEST_F(TabbarFrameTest, TheWheelOverTheStripScrollsItWhereverTheFocusIsAndItsTopEdgeLetsHitsThrough) {
  TTabbarFrame* frame = ShowCrowdedStrip();
  ASSERT_TRUE(frame);
  const HWND form = plugin->TabbarForm()->Handle();
  frame->ScrollBox().SetViewportX(200);

  // A wheel message queued for the host (which has the focus) over the strip goes to the strip.
  POINT over{300, 20};
  ClientToScreen(form, &over);
  const WPARAM down = WPARAM(std::uint32_t(std::uint16_t(-120)) << 16);
  PostMessageW(host, WM_MOUSEWHEEL, down, MAKELPARAM(over.x, over.y));
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return frame->ScrollBox().ViewportX() != 200; }));
  EXPECT_DOUBLE_EQ(frame->ScrollBox().ViewportX(), 200 + frame->ScrollBox().Width / 5);
  tw::testing::PumpMessages();
  EXPECT_EQ(host.Count(WM_MOUSEWHEEL), 0u) << "the queued message became WM_NULL";
  // Away from the strip the host keeps its wheel.
  POINT away{10, 150};
  ClientToScreen(host, &away);
  PostMessageW(host, WM_MOUSEWHEEL, down, MAKELPARAM(away.x, away.y));
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return host.Count(WM_MOUSEWHEEL) == 1; }));

  // Over a tab a hit is the strip's, except in the top 5 pixels; the strip's empty parts let it through.
  auto hit = [&](int x, int y) {
    POINT at{x, y};
    ClientToScreen(form, &at);
    return SendMessageW(form, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y));
  };
  const int tabX = TTabbarFrame::StripLeft() + int(frame->ScrollBox().Width / 2);
  ASSERT_TRUE(frame->FindTabImageAt(TPointD(tabX - TTabbarFrame::StripLeft(), 20)));
  EXPECT_NE(hit(tabX, 20), HTTRANSPARENT);
  EXPECT_EQ(hit(tabX, 2), HTTRANSPARENT);
  EXPECT_EQ(hit(5, 20), HTTRANSPARENT);
  plugin->DestroyControlWindow();
}

TEST_F(TabbarFrameTest, AThumbnailThatNeverComesIsAskedElevenTimesAndARemovedTabsAskingStops) {
  tw::testing::VirtualClock clock;
  TTabbarFrame* frame = ShowStrip();
  ASSERT_TRUE(frame);
  SnapshotBrowser silent, removed;  // pages that never give a picture
  tabs[0].page = &silent;
  tabs[4].page = &removed;
  Fire(u"ChromiumEngine.ThumbnailCreated", {{u"tab-id", TabId(0)}});
  Fire(u"ChromiumEngine.ThumbnailCreated", {{u"tab-id", TabId(4)}});
  // One task a tick, 200 ms apart: the two asks share the ticks.
  auto tick = [&] {
    clock.Advance(200);
    const int before = silent.asked + removed.asked;
    tw::testing::PumpUntil([&] { return silent.asked + removed.asked > before; }, std::chrono::milliseconds(300));
  };
  for (int i = 0; i < 40 && removed.asked < 2; ++i) tick();
  ASSERT_EQ(removed.asked, 2);
  // The fifth tab goes: its waiting asks go with its image.
  current.sections[1].tabs.pop_back();
  Fire(u"TabGroup.Changed", {{u"id", u"{CCCCCCCC-0000-0000-0000-000000000000}"}, {u"timing", u"after"},
                              {u"event", u"RemoveTab"}, {u"tab-id", TabId(4)}});
  ASSERT_EQ(frame->TabList().TabCount(), 4);
  for (int i = 0; i < 80 && silent.asked < 11; ++i) tick();
  EXPECT_EQ(silent.asked, 11) << "once, then ten retries";
  EXPECT_EQ(removed.asked, 2);
  for (int i = 0; i < 3; ++i) tick();
  EXPECT_EQ(silent.asked, 11);
  plugin->DestroyControlWindow();
}

TEST_F(TabbarFrameTest, TheNewTabButtonAfterTheTabsOpensATabOrItsMenu) {
  TTabbarFrame* frame = ShowStrip();
  ASSERT_TRUE(frame);
  const RECT add = frame->ButtonRect(TTabbarFrame::kAddTabButton);
  // Right after the last tab, within the bar's right end.
  EXPECT_EQ(add.left, TTabbarFrame::StripLeft() + int(frame->Layout().contentWidth()) + 8 + 16);
  const POINT on{(add.left + add.right) / 2, (add.top + add.bottom) / 2};
  EXPECT_EQ(frame->ButtonAt(on), TTabbarFrame::kAddTabButton);
  EXPECT_FALSE(frame->IsHitTestTranparent(on));
  events.fired.clear();
  EXPECT_TRUE(frame->ButtonMouse(WM_LBUTTONDOWN, on));
  EXPECT_TRUE(frame->ButtonMouse(WM_LBUTTONUP, on));
  ASSERT_EQ(events.fired.size(), 1u);
  EXPECT_EQ(events.fired[0].id, u"TabBar.NewTab");
  // Released off the button, a press opens nothing; a right click opens the button's menu.
  frame->ButtonMouse(WM_LBUTTONDOWN, on);
  frame->ButtonMouse(WM_LBUTTONUP, POINT{on.x, 200});
  EXPECT_EQ(events.fired.size(), 1u);
  frame->ButtonMouse(WM_RBUTTONDOWN, on);
  frame->ButtonMouse(WM_RBUTTONUP, on);
  ASSERT_EQ(events.fired.size(), 2u);
  EXPECT_EQ(events.fired[1].id, u"XmlWidget.MenuOpen");
  EXPECT_EQ(events.fired[1].Get(u"menu-id"), u"newtab-popup-menu");
  EXPECT_EQ(events.fired[1].Get(u"menu-owner-id"), u"TabBarControl");
  plugin->DestroyControlWindow();
}

// Real pointer input to the bar: the new-tab button lights under the pointer and, after its
// click, goes back to its normal face as soon as the pointer is off it, whether the pointer went
// straight off the bar or the tab the click opened moved the button from under a resting one.
TEST_F(TabbarFrameTest, TheNewTabButtonLosesItsHoverOnceThePointerIsOffItAfterAClick) {
  TTabbarFrame* frame = ShowStrip();
  ASSERT_TRUE(frame);
  const HWND form = plugin->TabbarForm()->Handle();
  auto onButton = [&] {
    const RECT add = frame->ButtonRect(TTabbarFrame::kAddTabButton);
    POINT at{(add.left + add.right) / 2, (add.top + add.bottom) / 2};
    ClientToScreen(form, &at);
    return at;
  };
  POINT offTheBar{400, 150};
  ClientToScreen(host, &offTheBar);
  ASSERT_NE(WindowFromPoint(offTheBar), form);
  auto clickFromOffTheBar = [&] {
    tw::InjectMouse(WM_MOUSEMOVE, offTheBar, 0, 0);
    tw::testing::PumpMessages();
    // Straight onto the button: the first move the bar gets is over it.
    const POINT at = onButton();
    tw::InjectMouse(WM_MOUSEMOVE, at, 0, 0);
    if (!tw::testing::PumpUntil([&] { return frame->HoveredButton() == TTabbarFrame::kAddTabButton; })) return false;
    events.fired.clear();
    tw::InjectMouse(WM_LBUTTONDOWN, at, MK_LBUTTON, 0);
    tw::InjectMouse(WM_LBUTTONUP, at, 0, 0);
    return tw::testing::PumpUntil([&] { return !events.fired.empty() && events.fired.back().id == u"TabBar.NewTab"; });
  };

  ASSERT_TRUE(clickFromOffTheBar());
  tw::InjectMouse(WM_MOUSEMOVE, offTheBar, 0, 0);
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return frame->HoveredButton() == TTabbarFrame::kNoButton; }))
      << "the button kept its hover after the pointer went straight off the bar";

  ASSERT_TRUE(clickFromOffTheBar());
  const POINT resting = onButton();
  // The model's new tab, as the click asked; the button moves on after it.
  current.sections[1].tabs.push_back(&tabs[9]);
  Fire(u"TabGroup.Changed", {{u"id", u"{CCCCCCCC-0000-0000-0000-000000000000}"}, {u"timing", u"after"}, {u"event", u"AddTab"}});
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return frame->TabList().TabCount() == 6; }));
  ASSERT_NE(onButton().x, resting.x);
  EXPECT_EQ(frame->HoveredButton(), TTabbarFrame::kNoButton) << "the moved button is lit away from the pointer";
  plugin->DestroyControlWindow();
}

TEST_F(TabbarFrameTest, TheButtonsToolTipsSayTheTranslatorsTextsAndKeepTheirOwnWhereItHasNone) {
  english.translations = {{u"新規タブを追加", u"New tab"}};  // English for the new-tab button and nothing else
  core.Add("TranslatorService", static_cast<YzITranslatorService*>(&english));
  TTabbarFrame* frame = ShowStrip();
  ASSERT_TRUE(frame);
  TCustomControlToolTip* tips = plugin->TabbarForm()->ToolTip();
  ASSERT_TRUE(tips);
  auto tool = [&](INT id) {
    const int index = tips->FindTool(id);
    return index < 0 ? std::u16string(u"(none)") : tips->Tool(index).HintText;
  };
  EXPECT_EQ(tool(102), u"New tab");
  EXPECT_EQ(tool(101), u"お気にタブを表示（右ダブルクリックでも入ります）");
  const RECT add = frame->ButtonRect(TTabbarFrame::kAddTabButton);
  const RECT& tip = tips->Tool(tips->FindTool(102)).ItemRect;
  EXPECT_EQ(tip.left, add.left);
  EXPECT_EQ(tip.right, add.right);
  plugin->DestroyControlWindow();
}

TEST_F(TabbarFrameTest, ARightClickOpensTheTabMenuForThatTabAndNavilockTogglesItsLock) {
  TTabbarFrame* frame = ShowStrip();
  ASSERT_TRUE(frame);
  TTabImage* fourth = frame->TabList()[3];
  auto rightClick = [&](TTabImage* image) {
    const TPointD at = Middle(image);
    frame->TabScrollBoxMouseDown(2, at);
    frame->TabScrollBoxBeforeMouseUp();
    frame->TabScrollBoxMouseUp(2, at);
    frame->TabScrollBoxAfterMouseUp(2, at);
  };
  // Without a chosen action a right click does nothing.
  events.fired.clear();
  rightClick(fourth);
  EXPECT_TRUE(events.fired.empty());

  properties.values[u"client.TabDockSetting-RightClick"] = u"popup";
  rightClick(fourth);
  ASSERT_EQ(events.fired.size(), 1u);
  const auto& open = events.fired[0];
  EXPECT_EQ(open.id, u"XmlWidget.MenuOpen");
  EXPECT_EQ(open.Get(u"menu-id"), u"tab-menu");
  EXPECT_EQ(open.Get(u"window-id"), u"MainWindow");
  EXPECT_EQ(open.Get(u"tab-id"), TabId(3));
  POINT screen{LONG(TTabbarFrame::StripLeft() + Middle(fourth).X), 30};
  ClientToScreen(plugin->TabbarForm()->Handle(), &screen);
  EXPECT_EQ(open.Get(u"screen-x"), tw::Utf8ToUtf16(std::to_string(screen.x)));
  EXPECT_EQ(open.Get(u"screen-y"), tw::Utf8ToUtf16(std::to_string(screen.y)));
  // The menu acts on the clicked tab, not the active one, until the menu's command has run.
  EXPECT_EQ(current.targets, std::vector<YzITab*>{&tabs[3]});
  EXPECT_EQ(manager.target, &current);
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return current.targets.back() == nullptr; }));
  EXPECT_EQ(frame->ActiveTab(), frame->TabList().FindTabImageFromId(TabId(1))) << "a right click activates nothing";

  properties.values[u"client.TabDockSetting-RightClick"] = u"navilock";
  rightClick(fourth);
  EXPECT_TRUE(manager.controller.locked.count(&tabs[3]));
  EXPECT_TRUE(fourth->Pinned());
  rightClick(fourth);
  EXPECT_FALSE(manager.controller.locked.count(&tabs[3]));
  EXPECT_FALSE(fourth->Pinned());
  plugin->DestroyControlWindow();
}

// Five tabs in a strip with room for three: the pointer over the left end spreads the first
// tabs and squeezes the active last one at the right end under its neighbour.
TEST_F(TabbarFrameTest, TheActiveFrameStaysWithinTheStripWhenTheActiveTabIsSqueezedAtAnEnd) {
  current.active = &tabs[4];
  TTabbarFrame* frame = ShowStrip(438);
  ASSERT_TRUE(frame);
  TTabImage* active = frame->TabList()[4];
  ASSERT_EQ(frame->ActiveTab(), active);
  const double width = frame->ScrollBox().Width;
  frame->TabScrollBoxMouseEnter(TPointD(width / 2, 20));
  for (double x = width / 2; x > 0; x -= 8) frame->TabScrollBoxMouseMove(TPointD(x, 20));
  ASSERT_TRUE(tw::testing::PumpUntil([&] {
    for (int i = 0; i < frame->TabList().TabCount(); ++i)
      if (frame->TabList()[i]->HorzPositionAnimationRunning()) return false;
    return !frame->IndicatorAnimationRunning();
  }));
  double first = active->TabImageLeft(), last = first;
  for (int i = 0; i < frame->TabList().TabCount(); ++i) {
    first = std::min(first, frame->TabList()[i]->TabImageLeft());
    last = std::max(last, frame->TabList()[i]->TabImageLeft());
  }
  ASSERT_LT(frame->TabList()[3]->TabImageLeft() + 98 - active->TabImageLeft(), 98) << "the active tab is not squeezed";
  // Within the tabs' span, and over the active tab.
  EXPECT_GE(frame->IndicatorX(), first);
  EXPECT_LE(frame->IndicatorX(), last);
  EXPECT_LT(std::abs(frame->IndicatorX() - active->TabImageLeft()), 98);
  plugin->DestroyControlWindow();
}

TEST_F(TabbarFrameTest, TheActiveFrameSlidesToANewlyActiveTabAndHidesWhileATabIsDragged) {
  TTabbarFrame* frame = ShowStrip();
  ASSERT_TRUE(frame);
  TTabImage* second = frame->TabList()[1];
  TTabImage* fourth = frame->TabList()[3];
  ASSERT_TRUE(frame->IndicatorVisible());
  EXPECT_EQ(frame->IndicatorX(), second->TabImageLeft());
  const TPointD press = Middle(fourth);
  frame->TabScrollBoxMouseDown(1, press);
  frame->TabScrollBoxMouseUp(1, press);
  // On its way from the old tab to the new one.
  EXPECT_TRUE(frame->IndicatorAnimationRunning());
  EXPECT_LT(frame->IndicatorX(), fourth->TabImageLeft());
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return !frame->IndicatorAnimationRunning(); }));
  EXPECT_EQ(frame->IndicatorX(), fourth->TabImageLeft());

  frame->TabScrollBoxMouseDown(1, press);
  frame->TabScrollBoxMouseMove(TPointD(press.X + 10, press.Y));
  ASSERT_EQ(frame->DragTarget(), fourth);
  EXPECT_FALSE(frame->IndicatorVisible());
  frame->TabScrollBoxMouseUp(1, TPointD(press.X + 10, press.Y));
  EXPECT_TRUE(frame->IndicatorVisible());

  // The bar's looks follow the main window's.
  Fire(u"MainWindow.ActiveChanged", {{u"active", u"false"}});
  EXPECT_FALSE(frame->MainWindowIsActive());
  Fire(u"MainWindow.ActiveChanged", {{u"active", u"true"}});
  EXPECT_TRUE(frame->MainWindowIsActive());
  plugin->DestroyControlWindow();
}

TEST_F(TabbarFrameTest, TheCabinetBarReadsTheStripThroughITileTabsWithOrWithoutAWindow) {
  auto* bare = new TTileTabsPluginImpl(&core);
  bare->Initialize();
  auto windowless = tw::ComRef<TTileTabsPluginImpl>::Adopt(bare);
  ComPtr<ITileTabs> none;
  ASSERT_EQ(windowless->QueryInterface(__uuidof(ITileTabs), reinterpret_cast<void**>(none.Put())), S_OK);
  EXPECT_EQ(none->GetTabList(), nullptr);
  EXPECT_EQ(none->GetActiveTab(), nullptr);
  TRectD rect(1, 2, 3, 4);
  none->TabScrollBoxScreenRect(&rect);
  EXPECT_EQ(rect.Width(), 0);
  EXPECT_EQ(rect.Left, 0);
  none->HideTitleForm(0.2f);

  TTabbarFrame* frame = ShowStrip();
  ASSERT_TRUE(frame);
  ComPtr<ITileTabs> tabs;
  ASSERT_EQ(plugin->QueryInterface(__uuidof(ITileTabs), reinterpret_cast<void**>(tabs.Put())), S_OK);
  EXPECT_EQ(tabs->GetTabList(), &frame->TabList());
  EXPECT_EQ(tabs->GetActiveTab(), frame->ActiveTab());
  tabs->TabScrollBoxScreenRect(&rect);
  POINT strip{TTabbarFrame::StripLeft(), 0};
  ClientToScreen(plugin->TabbarForm()->Handle(), &strip);
  EXPECT_EQ(rect.Left, strip.x);
  EXPECT_EQ(rect.Width(), frame->ScrollBox().Width);
  EXPECT_EQ(rect.Height(), 53);
  plugin->DestroyControlWindow();
}

TEST_F(TabbarFrameTest, AFingerFlickingATabDownClosesItUnlessItComesBack) {
  TTabbarFrame* frame = ShowStrip();
  ASSERT_TRUE(frame);
  TTabImage* third = frame->TabList()[2];
  POINT down{LONG(TTabbarFrame::StripLeft() + Middle(third).X), 20};
  ClientToScreen(plugin->TabbarForm()->Handle(), &down);
  events.fired.clear();
  frame->TouchEventDown(down.x, down.y);
  frame->TouchEventMove(down.x, down.y + 29);
  EXPECT_EQ(frame->FlickingTab(), nullptr);
  frame->TouchEventMove(down.x, down.y + 30);
  ASSERT_EQ(frame->FlickingTab(), third);
  ASSERT_TRUE(frame->FlickWipeWindow());
  EXPECT_TRUE(frame->FlickWipeWindow()->Visible());
  // Back up within 5 pixels of the touch: no flick, nothing closes.
  frame->TouchEventMove(down.x, down.y + 5);
  EXPECT_EQ(frame->FlickingTab(), nullptr);
  EXPECT_FALSE(frame->FlickWipeWindow()->Visible());
  frame->TouchEventUp(down.x, down.y + 5);
  EXPECT_TRUE(FiredTabIds(u"TabBar.CloseTab").empty());

  frame->TouchEventDown(down.x, down.y);
  frame->TouchEventMove(down.x, down.y + 40);
  frame->TouchEventUp(down.x, down.y + 40);
  EXPECT_EQ(FiredTabIds(u"TabBar.CloseTab"), std::vector<std::u16string>{TabId(2)});
  EXPECT_EQ(frame->FlickingTab(), nullptr);
  EXPECT_FALSE(frame->FlickWipeWindow()->Visible());
  plugin->DestroyControlWindow();
}

}  // namespace
