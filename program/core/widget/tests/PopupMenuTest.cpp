// Menus shown for real: widget windows made from the default skin's item definitions, opened by
// the events widgets fire, driven by injected input while their modal loop runs.
#include "XmlWidgetPopup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <tuple>
#include <thread>

#include "AttributeTable.h"
#include "DrawCommandRenderer.h"
#include "GraphicsService.h"
#include "MenuItems.h"
#include "PopupTestSupport.h"
#include "RenderResources.h"
#include "XmlWidgetManager.h"
#include "core_library/FunctionTask.h"
#include "core_library/TextFiles.h"
#include "core_library/YzWindow.h"
#include "core_library/YzIXmlWidgetWindow.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"

namespace {

using namespace popup_testing;

constexpr char16_t kThreeItems[] =
    u"<menu><item name='First' action='First'/><item name='Second' action='Second' prefkeys='S'/>"
    u"<item name='Third' action='Third'/></menu>";

class PopupMenuTest : public ::testing::Test {
 protected:
  PopupMenuTest() {
    // The module entry installs the real renderer; a test stands in for it.
    SetRendererFactory(&MakeDrawCommandRenderer);
    services_.core.Add("GraphicsService", ComPtr<YzIGraphicsService>(graphics_.Get()).Detach());
    manager_ = XmlWidgetManager::Create();
    services_.plugins.Add("XmlWidgetManager", static_cast<YzIXmlWidgetManager*>(manager_.Get()));
    const std::u16string common = tw::Utf8ToUtf16(CORE_WIDGET_SKIN_COMMON);
    auto items = services_.Parse(ReadUtf8TextFile((common + u"/widgets.xml").c_str()).c_str());
    EXPECT_EQ(S_OK, manager_->AddDefinitions(u"widget/common/widgets.xml", items.Get()));
    EXPECT_EQ(S_OK, manager_->LoadStyles(u"widget/common/styles.json",
                                         ReadUtf8TextFile((common + u"/styles.json").c_str()).c_str()));
    main_ = YzWindow::Make();
    main_->Subclass(mainNative_);
    services_.widgets->Register(u"MainWindow", static_cast<YzIWindow*>(main_.Get()));
    popup_ = popup::XmlWidgetPopup::Create();
    services_.Listen(u"action", [this](YzIStringDictionary* p) { actions_.push_back(popup::Text(p, u"action")); });
    services_.Listen(u"XmlWidgetPopup.DoModal", [this](YzIStringDictionary* p) {
      if (popup::Text(p, u"timing") != u"before") return;
      const std::u16string id = popup::Text(p, u"id");
      if (auto step = onModal_.find(id); step != onModal_.end()) step->second(p);
    });
  }
  ~PopupMenuTest() override {
    popup_->HideMenus(u"", u"", false);
    tw::testing::PumpMessages();
    popup_.Reset();
    services_.widgets->Unregister(u"MainWindow");
    main_->Unsubclass();
    SetRendererFactory(nullptr);
  }
  void SetSource(const std::u16string& menuId, const char16_t* source) {
    ASSERT_EQ(S_OK, popup_->SetMenuSource(menuId.c_str(), services_.Parse(source).Get()));
  }
  // Fires the opening event now; it returns once the menu has closed.
  void Open(std::initializer_list<std::pair<const char16_t*, std::u16string>> options,
            const char16_t* event = u"XmlWidget.MenuOpen") {
    auto p = popup::NewParameters();
    for (const auto& [key, value] : options) popup::Set(p.Get(), key, value);
    popup::FireNow(event, p.Get());
  }
  std::vector<std::u16string> OpenIds() {
    ComPtr<YzIStringArray> ids;
    popup_->GetOpenMenuIds(ids.Put());
    std::vector<std::u16string> out;
    UINT count = 0;
    ids->GetCount(&count);
    for (UINT i = 0; i < count; ++i) {
      StringPtr id;
      ids->GetAt(i, id.Put());
      out.push_back(GetStdStringFromInterface(id.Get(), u""));
    }
    return out;
  }
  ComPtr<YzIXmlElement> MenuOf(const std::u16string& menuId) { return popup::MenuElementOf(popup::FindWindow(menuId).Get()); }
  // The menu's items in order, whatever its columns.
  std::vector<ComPtr<YzIXmlElement>> ItemsOf(const std::u16string& menuId) { return Children(MenuOf(menuId).Get()); }
  RECT MenuRect(const std::u16string& menuId) {
    RECT r{};
    popup_->GetMenuWindowRect(menuId.c_str(), &r);
    return r;
  }
  static void Key(UINT key) {
    tw::InjectKey(key, true);
    tw::InjectKey(key, false);
  }
  void Later(std::function<void()> step) { popup::PostUiTask(u"Test.Step", std::move(step)); }
  // Runs the step on the UI thread once the condition holds: injected input reaches the menu
  // only after the tasks already posted, so a test waits for its effect. Gives up, failing and
  // closing the menus, after about two seconds so that a fault never hangs the modal loop.
  void When(std::function<bool()> condition, std::function<void()> step, int triesLeft = 2000) {
    auto task = ComPtr<YzITask>::Adopt(MakeTask([this, condition, step, triesLeft] {
      if (condition()) return step();
      if (triesLeft == 0) {
        ADD_FAILURE() << "the menu never got there";
        popup_->HideMenus(u"", u"", false);
        return;
      }
      When(condition, step, triesLeft - 1);
    }));
    services_.tasks->PostDelayedTask(task.Get(), u"Test.When", 1, false);
  }
  std::u16string Highlighted(const std::u16string& menuId) { return popup::GetHighlightedItemId(MenuOf(menuId).Get()); }

  HookedThreads threads_;
  MenuServices services_;
  ComPtr<GraphicsService> graphics_ = GraphicsService::Create();
  ComPtr<XmlWidgetManager> manager_;
  tw::testing::TestWindow mainNative_{tw::testing::TestWindowOptions{.x = 500, .y = 400, .width = 300, .height = 200}};
  ComPtr<YzWindow> main_;
  ComPtr<popup::XmlWidgetPopup> popup_;
  std::vector<std::u16string> actions_;
  // What a test does when a menu of that id enters its modal loop.
  std::map<std::u16string, std::function<void(YzIStringDictionary*)>> onModal_;
};

TEST_F(PopupMenuTest, DownDownEnterChoosesTheSecondItemAndPostsItsAction) {
  SetSource(u"test-menu", kThreeItems);
  std::vector<std::u16string> highlighted;
  onModal_[u"test-menu"] = [&](YzIStringDictionary* p) {
    EXPECT_EQ(u"true", popup::Text(p, u"top-level"));
    EXPECT_EQ(3u, ItemsOf(u"test-menu").size());
    Key(VK_DOWN);
    When([&] { return !Highlighted(u"test-menu").empty(); }, [&] {
      highlighted.push_back(Highlighted(u"test-menu"));
      Key(VK_DOWN);
      When([&] { return Highlighted(u"test-menu") != highlighted[0]; }, [&] {
        highlighted.push_back(Highlighted(u"test-menu"));
        Key(VK_RETURN);
      });
    });
  };
  Open({{u"menu-id", u"test-menu"}, {u"id", u"opener"}, {u"screen-x", u"400"}, {u"screen-y", u"300"}});
  EXPECT_TRUE(OpenIds().empty());
  ASSERT_EQ(2u, highlighted.size());
  EXPECT_NE(highlighted[0], highlighted[1]);
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return !actions_.empty(); }));
  EXPECT_EQ((std::vector<std::u16string>{u"Second"}), actions_);
}


TEST_F(PopupMenuTest, AcceleratorKeysChooseTheirItem) {
  // Through the hook, the item's own key; from a widget window's key event, the first letter.
  for (const auto& [key, throughHook, expected] :
       {std::tuple{UINT('S'), true, u"Second"}, std::tuple{UINT('T'), false, u"Third"}}) {
    SCOPED_TRACE(Narrow(expected));
    actions_.clear();
    SetSource(u"test-menu", kThreeItems);
    onModal_[u"test-menu"] = [&, key = key, throughHook = throughHook](YzIStringDictionary*) {
      if (throughHook) return Key(key);
      Later([key] {
        auto p = popup::NewParameters();
        popup::Set(p.Get(), u"key", std::u16string(1, char16_t(key)));
        popup::Set(p.Get(), u"window-id", u"test-menu");
        popup::FireNow(u"YzXmlWidgetPopup.KeyDown", p.Get());
      });
    };
    Open({{u"menu-id", u"test-menu"}, {u"id", u"opener"}, {u"screen-x", u"400"}, {u"screen-y", u"300"}});
    EXPECT_TRUE(OpenIds().empty());
    EXPECT_TRUE(tw::testing::PumpUntil([&] { return !actions_.empty(); }));
    EXPECT_EQ((std::vector<std::u16string>{expected}), actions_);
  }
}

TEST_F(PopupMenuTest, APressOutsideTheMenuClosesItWithoutChoosing) {
  SetSource(u"test-menu", kThreeItems);
  onModal_[u"test-menu"] = [&](YzIStringDictionary*) {
    Later([] {
      tw::InjectMouse(WM_LBUTTONDOWN, POINT{550, 450}, MK_LBUTTON, 0);
      tw::InjectMouse(WM_LBUTTONUP, POINT{550, 450}, 0, 0);
    });
  };
  std::vector<std::u16string> selected;
  services_.Listen(u"XmlWidgetPopup.ShowMenu", [&](YzIStringDictionary* p) {
    if (popup::Text(p, u"timing") == u"after") selected.push_back(popup::Text(p, u"event-selected", u"<none>"));
  });
  Open({{u"menu-id", u"test-menu"}, {u"id", u"opener"}, {u"screen-x", u"400"}, {u"screen-y", u"300"}});
  EXPECT_TRUE(OpenIds().empty());
  EXPECT_EQ((std::vector<std::u16string>{u""}), selected);
  tw::testing::PumpMessages();
  EXPECT_TRUE(actions_.empty());
}

TEST_F(PopupMenuTest, EveryShowThatBeganEndsWithTheSelectedAction) {
  // A menu nobody defined, a menu already open, and one chosen with Enter.
  SetSource(u"test-menu", kThreeItems);
  std::vector<std::pair<std::u16string, std::u16string>> shows;  // timing, then the selected action
  services_.Listen(u"XmlWidgetPopup.ShowMenu", [&](YzIStringDictionary* p) {
    shows.emplace_back(popup::Text(p, u"timing"), popup::Text(p, u"event-selected", u"<none>"));
  });
  Open({{u"menu-id", u"nobody-menu"}, {u"screen-x", u"400"}, {u"screen-y", u"300"}});
  onModal_[u"test-menu"] = [&](YzIStringDictionary*) {
    Open({{u"menu-id", u"test-menu"}, {u"screen-x", u"10"}, {u"screen-y", u"10"}});
    Key(VK_DOWN);
    When([&] { return !Highlighted(u"test-menu").empty(); }, [] { Key(VK_RETURN); });
  };
  Open({{u"menu-id", u"test-menu"}, {u"id", u"opener"}, {u"screen-x", u"400"}, {u"screen-y", u"300"}});
  using Show = std::pair<std::u16string, std::u16string>;
  EXPECT_EQ((std::vector<Show>{{u"before", u"<none>"}, {u"after", u""},        // undefined
                               {u"before", u"<none>"},                         // test-menu
                               {u"before", u"<none>"}, {u"after", u""},        // test-menu again
                               {u"after", u"action({'action':'First','target-tab-id':'tab-1'})"}}),
            shows);
}

TEST_F(PopupMenuTest, OpeningFromAWindowClosesTheMenusOpenedFromIt) {
  SetSource(u"one-menu", kThreeItems);
  SetSource(u"two-menu", kThreeItems);
  std::vector<std::u16string> openWhileTwo;
  onModal_[u"one-menu"] = [&](YzIStringDictionary*) {
    Later([&] { Open({{u"menu-id", u"two-menu"}, {u"id", u"b"}, {u"window-id", u"MainWindow"}, {u"owner-left", u"0"},
                      {u"owner-top", u"0"}, {u"owner-width", u"10"}, {u"owner-height", u"10"}}); });
  };
  onModal_[u"two-menu"] = [&](YzIStringDictionary*) {
    openWhileTwo = OpenIds();
    Later([&] { popup_->HideMenus(u"", u"", false); });
  };
  Open({{u"menu-id", u"one-menu"}, {u"id", u"a"}, {u"window-id", u"MainWindow"}, {u"owner-left", u"20"},
        {u"owner-top", u"0"}, {u"owner-width", u"10"}, {u"owner-height", u"10"}});
  EXPECT_EQ((std::vector<std::u16string>{u"two-menu"}), openWhileTwo);
  EXPECT_TRUE(OpenIds().empty());
}

struct PlacementRow {
  const char* name;
  std::vector<std::pair<const char16_t*, std::u16string>> options;
  // The expected top-left corner from the menu's size (w, h) and the main window's client origin.
  std::function<POINT(LONG w, LONG h, POINT client)> corner;
};

TEST_F(PopupMenuTest, MenusArePlacedByTheirAnchorAndPositionOptions) {
  // The owner rectangle in the main window's client area: (10, 20) to (60, 50).
  const std::vector<std::pair<const char16_t*, std::u16string>> owner = {
      {u"window-id", u"MainWindow"}, {u"owner-left", u"10"}, {u"owner-top", u"20"},
      {u"owner-width", u"50"},       {u"owner-height", u"30"}};
  auto with = [&](std::vector<std::pair<const char16_t*, std::u16string>> extra) {
    auto all = owner;
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
  };
  const std::vector<PlacementRow> rows = {
      {"at the point, right of it", {{u"screen-x", u"400"}, {u"screen-y", u"300"}},
       [](LONG, LONG, POINT) { return POINT{401, 300}; }},
      {"some owner keys still anchor at the point",
       {{u"window-id", u"MainWindow"}, {u"owner-left", u"10"}, {u"owner-top", u"20"}, {u"screen-x", u"400"},
        {u"screen-y", u"300"}},
       [](LONG, LONG, POINT) { return POINT{401, 300}; }},
      {"below the owner by default", with({}), [](LONG, LONG, POINT c) { return POINT{c.x + 10, c.y + 50}; }},
      {"menu-pos right", with({{u"menu-pos", u"right"}}), [](LONG, LONG, POINT c) { return POINT{c.x + 60, c.y + 20}; }},
      {"menu-pos top", with({{u"menu-pos", u"top"}}), [](LONG, LONG h, POINT c) { return POINT{c.x + 10, c.y + 20 - h}; }},
      {"menu-pos left-center", with({{u"menu-pos", u"left-center"}}),
       [](LONG w, LONG h, POINT c) { return POINT{c.x + 10 - w, LONG(c.y + 35 - h * 0.5f)}; }},
      {"menu-from bottom-right over menu-pos right", with({{u"menu-pos", u"right"}, {u"menu-from", u"bottom-right"}}),
       [](LONG, LONG, POINT c) { return POINT{c.x + 60, c.y + 50}; }},
      {"a sub-menu shifts left 2 and up 4", with({{u"menu-sub", u"true"}}),
       [](LONG, LONG, POINT c) { return POINT{c.x + 8, c.y + 46}; }},
      {"offsets add", with({{u"offset-x", u"5"}, {u"offset-y", u"-3"}}),
       [](LONG, LONG, POINT c) { return POINT{c.x + 15, c.y + 47}; }},
      {"popup-pos top-center takes offset-y as the top", with({{u"popup-pos", u"top-center"}, {u"offset-y", u"100"}}),
       [](LONG w, LONG, POINT c) { return POINT{c.x + 10 - w / 2, 100}; }},
      {"popup-pos bottom-right ends at the owner's top left", with({{u"popup-pos", u"bottom-right"}}),
       [](LONG w, LONG h, POINT c) { return POINT{c.x + 10 - w, c.y + 20 - h}; }},
      {"popup-pos top-right ends at the owner's right", with({{u"popup-pos", u"top-right"}}),
       [](LONG w, LONG, POINT c) { return POINT{c.x + 60 - w, c.y + 50}; }},
      {"popup-pos bottom-left ends at the owner's top", with({{u"popup-pos", u"bottom-left"}}),
       [](LONG, LONG h, POINT c) { return POINT{c.x + 10, c.y + 20 - h}; }},
  };
  POINT client{0, 0};
  ClientToScreen(mainNative_.hwnd(), &client);
  SetSource(u"test-menu", kThreeItems);
  for (const PlacementRow& row : rows) {
    SCOPED_TRACE(row.name);
    RECT placed{};
    onModal_[u"test-menu"] = [&](YzIStringDictionary*) {
      placed = MenuRect(u"test-menu");
      Later([&] { popup_->HideMenus(u"", u"", false); });
    };
    auto p = popup::NewParameters();
    popup::Set(p.Get(), u"menu-id", u"test-menu");
    for (const auto& [key, value] : row.options) popup::Set(p.Get(), key, value);
    popup::FireNow(u"XmlWidget.MenuOpen", p.Get());
    const LONG w = placed.right - placed.left, h = placed.bottom - placed.top;
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    const POINT expected = row.corner(w, h, client);
    EXPECT_EQ(expected.x, placed.left);
    EXPECT_EQ(expected.y, placed.top);
  }
}

TEST_F(PopupMenuTest, AMenuThatWouldLeaveTheScreenFlipsToTheOtherSide) {
  MONITORINFO monitor{sizeof(monitor)};
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT work = monitor.rcWork;
  POINT client{0, 0};
  ClientToScreen(mainNative_.hwnd(), &client);
  auto number = [](LONG n) { return tw::Utf8ToUtf16(std::to_string(n)); };
  SetSource(u"test-menu", kThreeItems);
  RECT placed{};
  onModal_[u"test-menu"] = [&](YzIStringDictionary*) {
    placed = MenuRect(u"test-menu");
    Later([&] { popup_->HideMenus(u"", u"", false); });
  };
  // Right of a point near the right edge: it opens to the left of the point instead.
  Open({{u"menu-id", u"test-menu"}, {u"screen-x", number(work.right - 5)}, {u"screen-y", u"300"}});
  EXPECT_EQ(work.right - 5, placed.right);
  EXPECT_EQ(300, placed.top);
  // Below an owner near the bottom edge: it opens above the owner.
  const LONG ownerTop = work.bottom - 10 - client.y;
  Open({{u"menu-id", u"test-menu"}, {u"window-id", u"MainWindow"}, {u"owner-left", u"10"},
        {u"owner-top", number(ownerTop)}, {u"owner-width", u"50"}, {u"owner-height", u"8"}});
  EXPECT_EQ(client.y + ownerTop, placed.bottom);
  EXPECT_EQ(client.x + 10, placed.left);
}

}  // namespace
