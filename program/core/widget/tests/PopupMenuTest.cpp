// Menus shown for real: widget windows made from the default skin's item definitions, opened by
// the events widgets fire, driven by injected input while their modal loop runs.
#include "XmlWidgetPopup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <tuple>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <thread>

#include "AttributeTable.h"
#include "DrawCommandRenderer.h"
#include "FixtureDefinitions.h"
#include "GraphicsService.h"
#include "MenuItems.h"
#include "PopupTestSupport.h"
#include "RenderResources.h"
#include "XmlWidgetManager.h"
#include "XmlWidgetWindow.h"
#include "core_library/FunctionTask.h"
#include "core_library/TextFiles.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzWindow.h"
#include "core_library/YzIXmlWidgetWindow.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "platform/testing/XvfbServer.h"

namespace {

using namespace popup_testing;

constexpr char16_t kThreeItems[] =
    u"<menu><item name='First' action='First'/><item name='Second' action='Second' prefkeys='S'/>"
    u"<item name='Third' action='Third'/></menu>";

// The clock a test may run on, installed before anything that sets a timer.
class ClockHolder {
 protected:
  explicit ClockHolder(bool virtualTime) {
    if (virtualTime) clock_.emplace();
  }
  std::optional<tw::testing::VirtualClock> clock_;
};

// What a menu is shown with: the services, the skin's menu items and styles, a main window and
// the popup plug-in, on this thread as the UI thread; the tests and their child on a screen.
class MenuScene {
 public:
  MenuScene() {
    // The module entry installs the real renderer; a test stands in for it.
    SetRendererFactory(&MakeDrawCommandRenderer);
    services_.core.Add("GraphicsService", ComPtr<YzIGraphicsService>(graphics_.Get()).Detach());
    manager_ = XmlWidgetManager::Create();
    services_.plugins.Add("XmlWidgetManager", static_cast<YzIXmlWidgetManager*>(manager_.Get()));
    const std::u16string common = tw::Utf8ToUtf16(CORE_WIDGET_SKIN_COMMON);
    auto items = services_.Parse(ReadUtf8TextFile((common + u"/widgets.xml").c_str()).c_str());
    loaded_ = items && SUCCEEDED(manager_->AddDefinitions(u"widget/common/widgets.xml", items.Get())) &&
              SUCCEEDED(manager_->LoadStyles(u"widget/common/styles.json",
                                             ReadUtf8TextFile((common + u"/styles.json").c_str()).c_str()));
    // The actions the tests' menus name, so that their items are enabled.
    std::vector<std::u16string> actions{u"First", u"Second", u"Third", u"Inner", u"Last", u"Wrap",
                                        u"Other", u"One",   u"Two",   u"Top"};
    for (int i = 0; i < 99; ++i) actions.push_back(tw::WideFormat(u"Item%d", i));
    services_.AddActions(std::move(actions));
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
  ~MenuScene() {
    popup_->HideMenus(u"", u"", false);
    tw::testing::PumpMessages();
    popup_.Reset();
    services_.widgets->Unregister(u"MainWindow");
    main_->Unsubclass();
    SetRendererFactory(nullptr);
  }
  bool SetSource(const std::u16string& menuId, const char16_t* source) {
    return SUCCEEDED(popup_->SetMenuSource(menuId.c_str(), services_.Parse(source).Get()));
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
  bool loaded_ = false;
};

class PopupMenuTest : public ::testing::Test, protected ClockHolder, protected MenuScene {
 protected:
  explicit PopupMenuTest(bool virtualTime = false) : ClockHolder(virtualTime) {
    EXPECT_TRUE(loaded_) << "the skin's menu items or styles did not load";
  }
  void SetSource(const std::u16string& menuId, const char16_t* source) {
    ASSERT_TRUE(MenuScene::SetSource(menuId, source));
  }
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

TEST_F(PopupMenuTest, AMenuOpenWhenTheMainWindowIsClosedClosesAndItsLoopEnds) {
  // Another program's close, or the end of the session, takes the main window while a menu is
  // up; the program's loop waits for the menu's loop to end before it sees the window gone.
  SetSource(u"test-menu", kThreeItems);
  tw::testing::TestWindow closing{tw::testing::TestWindowOptions{.x = 500, .y = 400, .width = 300, .height = 200}};
  ComPtr<YzWindow> window = YzWindow::Make();
  window->Subclass(closing);
  services_.widgets->Unregister(u"MainWindow");
  services_.widgets->Register(u"MainWindow", static_cast<YzIWindow*>(window.Get()));
  bool gaveUp = false;
  onModal_[u"test-menu"] = [&](YzIStringDictionary*) {
    Later([&] { DestroyWindow(closing.hwnd()); });
    auto giveUp = ComPtr<YzITask>::Adopt(MakeTask([&] {
      if (OpenIds().empty()) return;
      gaveUp = true;
      popup_->HideMenus(u"", u"", false);
    }));
    services_.tasks->PostDelayedTask(giveUp.Get(), u"Test.GiveUp", 1000, false);
  };
  Open({{u"menu-id", u"test-menu"}, {u"id", u"opener"}, {u"screen-x", u"400"}, {u"screen-y", u"300"}});
  EXPECT_FALSE(gaveUp) << "the menu stayed open after the main window went";
  EXPECT_TRUE(OpenIds().empty());
  bool shown = false;
  if (ComPtr<YzIWindow> menu = popup::FindWindow(u"test-menu")) menu->IsVisible(&shown);
  EXPECT_FALSE(shown);
  services_.widgets->Unregister(u"MainWindow");
  services_.widgets->Register(u"MainWindow", static_cast<YzIWindow*>(main_.Get()));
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


constexpr char16_t kWithFolder[] =
    u"<menu><folder name='More'><item name='Inner' action='Inner'/></folder><item name='Last' action='Last'/></menu>";

// The keys of a menu with a folder, one after another, and the menus open after each: Right
// and Enter open the folder with its first item highlighted, Left closes it, Escape closes the
// innermost menu and then the menu.
TEST_F(PopupMenuTest, KeysOpenAndCloseASubMenu) {
  SetSource(u"test-menu", kWithFolder);
  const struct {
    UINT key;
    size_t open;  // menus open after the key
  } steps[] = {{VK_DOWN, 1}, {VK_RIGHT, 2}, {VK_LEFT, 1}, {VK_RETURN, 2}, {VK_ESCAPE, 1}, {VK_RETURN, 2},
               {VK_ESCAPE, 1}, {VK_ESCAPE, 0}};
  std::vector<size_t> seen;
  std::u16string subHighlighted;
  std::function<void(size_t)> step = [&](size_t i) {
    if (i == std::size(steps)) return;
    Key(steps[i].key);
    if (steps[i].open == 0) return;  // the last menu closes, and with it the loop this runs in
    When([&, i] { return OpenIds().size() == steps[i].open && (i != 0 || !Highlighted(u"test-menu").empty()); },
         [&, i] {
           seen.push_back(OpenIds().size());
           if (i == 1) subHighlighted = Highlighted(OpenIds().front());
           step(i + 1);
         });
  };
  onModal_[u"test-menu"] = [&](YzIStringDictionary*) { step(0); };
  Open({{u"menu-id", u"test-menu"}, {u"id", u"opener"}, {u"screen-x", u"400"}, {u"screen-y", u"300"}});
  seen.push_back(OpenIds().size());
  std::vector<size_t> expected;
  for (const auto& s : steps) expected.push_back(s.open);
  EXPECT_EQ(expected, seen);
  EXPECT_FALSE(subHighlighted.empty());  // the sub-menu opened with its first item highlighted
  EXPECT_TRUE(actions_.empty());
}

// Items of texts of different lengths: each row is its item's across the menu's whole width, so
// a click at a short item's right end chooses it, and its sub-menu opens beside the menu, not
// over the menu's own items.
TEST_F(PopupMenuTest, EveryItemSpansTheMenuAndASubMenuOpensBesideIt) {
  SetSource(u"test-menu",
            u"<menu><folder name='M'><item name='Inner' action='Inner'/></folder><item name='-'/>"
            u"<item name='A much longer item than the others' action='Last'/></menu>");
  std::vector<RECT> rows;
  RECT menu{}, sub{};
  onModal_[u"test-menu"] = [&](YzIStringDictionary*) {
    for (auto& item : ItemsOf(u"test-menu")) {
      RECT r{};
      item->GetOwnRect(attr::kRect, &r, 0, 0, 0, 0);
      rows.push_back(r);
    }
    menu = MenuRect(u"test-menu");
    Key(VK_DOWN);
    When([&] { return !Highlighted(u"test-menu").empty(); }, [&] { Key(VK_RIGHT); });
    When([&] { return OpenIds().size() == 2; }, [&] {
      sub = MenuRect(OpenIds().front());
      popup_->HideMenus(u"", u"", false);
    });
  };
  Open({{u"menu-id", u"test-menu"}, {u"id", u"opener"}, {u"screen-x", u"100"}, {u"screen-y", u"100"}});
  ASSERT_EQ(3u, rows.size());
  for (const RECT& row : rows) {
    EXPECT_EQ(rows[2].left, row.left);
    EXPECT_EQ(rows[2].right, row.right);
  }
  // Beside it, the menus' frames may overlap a little.
  EXPECT_GE(sub.left, menu.right - 8) << sub.left << " against the menu's right " << menu.right;
}

class PopupMenuDelayTest : public PopupMenuTest {
 protected:
  PopupMenuDelayTest() : PopupMenuTest(true) {}
  std::uint64_t Now() const { return GetTickCount64(); }
};

TEST_F(PopupMenuDelayTest, ASubMenuOpensAndClosesAfterItsDelays) {
  SetSource(u"test-menu", kWithFolder);
  std::uint64_t start = 0, hideStart = 0;
  std::optional<std::uint64_t> openedAfter, closedAfter;
  std::vector<std::u16string> openBeforeOpenDelay, openBeforeHideDelay;
  std::u16string subId;
  onModal_[u"test-menu"] = [&](YzIStringDictionary*) {
    Later([&] {
      // The pointer rests on the folder item, as its enter event says.
      auto parameters = popup::SubMenuParameters(ItemsOf(u"test-menu")[0].Get(), u"test-menu", false);
      subId = popup::Text(parameters.Get(), u"menu-id");
      onModal_[subId] = [&](YzIStringDictionary*) {
        openedAfter = Now() - start;
        Later([&] {
          // Back in the parent menu: the sub-menu closes after the hide delay.
          auto back = popup::NewParameters();
          popup::Set(back.Get(), u"window-id", u"test-menu");
          popup::FireNow(u"XmlWidget.MenuHideDelay", back.Get());
          hideStart = Now();
          clock_->Advance(399);
          Later([&] {
            openBeforeHideDelay = OpenIds();
            clock_->Advance(1);
          });
        });
      };
      start = Now();
      popup::FireNow(u"XmlWidget.MenuOpenDelay", parameters.Get());
      clock_->Advance(249);
      Later([&] {
        openBeforeOpenDelay = OpenIds();
        clock_->Advance(1);
      });
    });
  };
  services_.Listen(u"XmlWidgetPopup.DoModal", [&](YzIStringDictionary* p) {
    if (popup::Text(p, u"timing") != u"after" || popup::Text(p, u"id") != subId) return;
    closedAfter = Now() - hideStart;
    Later([&] { popup_->HideMenus(u"", u"", false); });
  });
  Open({{u"menu-id", u"test-menu"}, {u"screen-x", u"400"}, {u"screen-y", u"300"}});
  EXPECT_EQ((std::vector<std::u16string>{u"test-menu"}), openBeforeOpenDelay);
  EXPECT_EQ(std::optional<std::uint64_t>(250), openedAfter);
  EXPECT_EQ((std::vector<std::u16string>{subId, u"test-menu"}), openBeforeHideDelay);
  EXPECT_EQ(std::optional<std::uint64_t>(400), closedAfter);
  EXPECT_TRUE(OpenIds().empty());
}

// Presses the left button on the middle of the element of the menu and lets it go.
void ClickElement(const std::u16string& menuId, const std::u16string& elementId) {
  const RECT r = popup::GetElementScreenRect(menuId, elementId, true);
  const POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  tw::InjectMouse(WM_MOUSEMOVE, middle, 0, 0);
  tw::InjectMouse(WM_LBUTTONDOWN, middle, MK_LBUTTON, 0);
  tw::InjectMouse(WM_LBUTTONUP, middle, 0, 0);
}

// The user's first move into a menu counts however quick it is: one move onto an item lights it
// and a click there chooses it. Only a menu that opens under the resting pointer takes the move
// its appearance brings as no choice: nothing under the pointer lights until the pointer moves.
TEST_F(PopupMenuTest, OneQuickMoveLightsTheItemItReachesButTheOpenUnderAStillPointerLightsNothing) {
  SetSource(u"test-menu", kThreeItems);
  auto idOf = [&](int index) { return popup::StyledText(ItemsOf(u"test-menu")[index].Get(), attr::kId); };
  auto middleOf = [&](int index) {
    const RECT r = popup::GetElementScreenRect(u"test-menu", idOf(index), true);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  };
  std::vector<std::u16string> lit;
  std::vector<std::u16string> wanted;
  POINT first{};
  SetCursorPos(100, 100);
  onModal_[u"test-menu"] = [&](YzIStringDictionary*) {
    Later([&] {
      first = middleOf(0);
      wanted.push_back(idOf(1));
      tw::InjectMouse(WM_MOUSEMOVE, middleOf(1), 0, 0);
    });
    When([&] { return !Highlighted(u"test-menu").empty(); }, [&] {
      lit.push_back(Highlighted(u"test-menu"));
      tw::InjectMouse(WM_LBUTTONDOWN, middleOf(1), MK_LBUTTON, 0);
      tw::InjectMouse(WM_LBUTTONUP, middleOf(1), 0, 0);
    });
  };
  Open({{u"menu-id", u"test-menu"}, {u"screen-x", u"400"}, {u"screen-y", u"300"}});
  EXPECT_EQ(wanted, lit);
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return !actions_.empty(); }));
  EXPECT_EQ((std::vector<std::u16string>{u"Second"}), actions_);

  // Again, with the pointer resting where the first item comes up.
  int entered = 0;
  services_.Listen(u"XmlWidget.MenuHideDelay", [&](YzIStringDictionary*) { ++entered; });
  SetCursorPos(first.x, first.y);
  lit.clear();
  wanted.clear();
  onModal_[u"test-menu"] = [&](YzIStringDictionary*) {
    Later([&] {
      wanted.push_back(idOf(2));
      tw::InjectMouse(WM_MOUSEMOVE, first, 0, 0);
      tw::InjectMouse(WM_MOUSEMOVE, middleOf(2), 0, 0);
    });
    When([&] { return !Highlighted(u"test-menu").empty(); }, [&] {
      lit.push_back(Highlighted(u"test-menu"));
      popup_->HideMenus(u"", u"", false);
    });
  };
  Open({{u"menu-id", u"test-menu"}, {u"screen-x", u"400"}, {u"screen-y", u"300"}});
  EXPECT_EQ(wanted, lit);
  EXPECT_EQ(1, entered) << "the item under the resting pointer was entered as well";
}

namespace {

// What the pointer's capture was when the test menu's window was shown; UI thread.
std::optional<HWND> g_captureWhenMenuShown;
LRESULT NoteCaptureWhenMenuShows(int code, WPARAM wParam, LPARAM lParam) {
  const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code >= 0 && sent->message == WM_SHOWWINDOW && sent->wParam && !g_captureWhenMenuShown &&
      sent->hwnd == GetHwndFromWindow(popup::FindWindow(u"test-menu").Get()))
    g_captureWhenMenuShown = GetCapture();
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

// A press opens most menus, and its window took the pointer's capture: the menu takes it back
// before it shows, so that a move onto it as it fades in is its own.
TEST_F(PopupMenuTest, AMenuOpenedByAPressShowsWithThePointerFreeOfThePressedWindow) {
  SetSource(u"test-menu", kThreeItems);
  g_captureWhenMenuShown.reset();
  HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, &NoteCaptureWhenMenuShows, nullptr, GetCurrentThreadId());
  ASSERT_TRUE(hook);
  SetCapture(mainNative_);
  onModal_[u"test-menu"] = [&](YzIStringDictionary*) { Later([&] { popup_->HideMenus(u"", u"", false); }); };
  Open({{u"menu-id", u"test-menu"}, {u"screen-x", u"400"}, {u"screen-y", u"300"}});
  UnhookWindowsHookEx(hook);
  ASSERT_TRUE(g_captureWhenMenuShown.has_value()) << "the menu's window was never shown";
  EXPECT_EQ(*g_captureWhenMenuShown, nullptr);
}

TEST_F(PopupMenuTest, ClickingACheckBoxTogglesItAndKeepsTheMenuOpen) {
  SetSource(u"test-menu",
            u"<menu><item name='Wrap' checkbox='true' check='true' event-toggled='Test.Toggled' action='Wrap'/>"
            u"<item name='Other' action='Other'/></menu>");
  std::vector<std::u16string> toggled;
  services_.Listen(u"Test.Toggled", [&](YzIStringDictionary* p) { toggled.push_back(popup::Text(p, u"check")); });
  std::u16string itemId, boxPicture;
  onModal_[u"test-menu"] = [&](YzIStringDictionary*) {
    itemId = popup::StyledText(ItemsOf(u"test-menu")[0].Get(), attr::kId);
    Later([&] { ClickElement(u"test-menu", itemId + u"-checkbox"); });
    When([&] { return !toggled.empty(); }, [&] {
      boxPicture = popup::OwnText(ItemsOf(u"test-menu")[0].Get(), popup::kAttrCheckboxSrcId);
      Later([&] { popup_->HideMenus(u"", u"", false); });
    });
  };
  std::vector<std::u16string> selected;
  services_.Listen(u"XmlWidgetPopup.ShowMenu", [&](YzIStringDictionary* p) {
    if (popup::Text(p, u"timing") == u"after") selected.push_back(popup::Text(p, u"event-selected"));
  });
  Open({{u"menu-id", u"test-menu"}, {u"screen-x", u"400"}, {u"screen-y", u"300"}});
  EXPECT_EQ((std::vector<std::u16string>{u"false"}), toggled);
  EXPECT_EQ(u"skin://widget/common/checkbox.png", boxPicture);
  EXPECT_EQ((std::vector<std::u16string>{u""}), selected);  // closed by the test, nothing chosen
}

TEST_F(PopupMenuTest, AClosableItemsButtonLightsUnderThePointerAndFiresItsEvent) {
  auto source = services_.Parse(u"<menu><item name='One' event-closed=\"Test.Closed({'item':'1'})\" action='One'/>"
                                u"<item name='Two' event-closed=\"Test.Closed({'item':'2'})\" action='Two'/></menu>");
  // The closable flag has no name in the source; the code that writes a source sets it.
  constexpr INT kClosable = 777;
  for (auto& item : Children(widget_access::Root(source.Get()).Get())) item->SetText(kClosable, u"true");
  ASSERT_EQ(S_OK, popup_->SetMenuSource(u"test-menu", source.Get()));
  std::vector<std::u16string> closed;
  services_.Listen(u"Test.Closed", [&](YzIStringDictionary* p) { closed.push_back(popup::Text(p, u"item")); });
  std::u16string oneId, twoId;
  std::vector<std::string> strips;
  auto strip = [&](const std::u16string& id) {
    RECT r{};
    popup::FindElement(u"test-menu", id + u"-closebutton")->GetOwnRect(popup::kAttrSrcRect, &r, 0, 0, 0, 0);
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
  };
  onModal_[u"test-menu"] = [&](YzIStringDictionary*) {
    oneId = popup::StyledText(ItemsOf(u"test-menu")[0].Get(), attr::kId);
    twoId = popup::StyledText(ItemsOf(u"test-menu")[1].Get(), attr::kId);
    Later([&] {
      const RECT r = popup::GetElementScreenRect(u"test-menu", twoId + u"-closebutton", true);
      // A window takes its first pointer move as the starting point only; the second enters.
      tw::InjectMouse(WM_MOUSEMOVE, POINT{r.left - 20, r.top}, 0, 0);
      tw::InjectMouse(WM_MOUSEMOVE, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, 0, 0);
    });
    When([&] { return strip(twoId) == "16,0,32,16"; }, [&] {
      strips = {strip(oneId), strip(twoId)};
      ClickElement(u"test-menu", twoId + u"-closebutton");
      When([&] { return !closed.empty(); }, [&] { popup_->HideMenus(u"", u"", false); });
    });
  };
  Open({{u"menu-id", u"test-menu"}, {u"screen-x", u"400"}, {u"screen-y", u"300"}});
  EXPECT_EQ((std::vector<std::string>{"0,0,1,1", "16,0,32,16"}), strips);
  EXPECT_EQ((std::vector<std::u16string>{u"2"}), closed);
}

TEST_F(PopupMenuTest, AKeyOnAnotherThreadMovesTheHighlightOnTheUiThreadOnly) {
  SetSource(u"test-menu", kThreeItems);
  const DWORD uiThread = GetCurrentThreadId();
  std::vector<DWORD> redrawThreads;
  services_.Listen(u"XmlWidget.Redraw", [&](YzIStringDictionary* p) {
    if (popup::Text(p, u"window-id") == u"test-menu") redrawThreads.push_back(GetCurrentThreadId());
  });
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(done, nullptr);
  std::thread other;
  std::u16string highlighted;
  onModal_[u"test-menu"] = [&](YzIStringDictionary*) {
    redrawThreads.clear();
    other = std::thread([&] {
      tw::NoteThreadStart();
      // A window of this thread has the keyboard focus, so the key is this thread's input.
      tw::testing::TestWindow own{tw::testing::TestWindowOptions{.x = 0, .y = 0, .width = 50, .height = 50}};
      SetFocus(own.hwnd());
      Key(VK_DOWN);
      // Its messages are handled as they come until the test is done, with a generous bound.
      while (MsgWaitForMultipleObjects(1, &done, FALSE, 30000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      }
    });
    When([&] { return !Highlighted(u"test-menu").empty(); }, [&] {
      highlighted = Highlighted(u"test-menu");
      SetEvent(done);
      popup_->HideMenus(u"", u"", false);
    });
  };
  Open({{u"menu-id", u"test-menu"}, {u"screen-x", u"400"}, {u"screen-y", u"300"}});
  SetEvent(done);
  if (other.joinable()) other.join();
  CloseHandle(done);
  EXPECT_NE(u"", highlighted);
  EXPECT_FALSE(redrawThreads.empty());
  for (DWORD thread : redrawThreads) EXPECT_EQ(uiThread, thread);
}


TEST_F(PopupMenuTest, ATiledMenuShowsItsColumnsSideBySide) {
  // More items than a column holds on this screen, with separators in the first column.
  std::u16string source = u"<menu display-mode-tile='true'><item name='Top' action='Top'/><item name='-'/>";
  for (int i = 0; i < 99; ++i) source += tw::WideFormat(u"<item name='Item %d' action='Item%d'/>", i, i);
  source += u"</menu>";
  SetSource(u"test-menu", source.c_str());
  RECT placed{};
  std::vector<ComPtr<YzIXmlElement>> parts;
  std::vector<RECT> columns;
  std::u16string menuClass;
  onModal_[u"test-menu"] = [&](YzIStringDictionary*) {
    placed = MenuRect(u"test-menu");
    menuClass = popup::StyledText(MenuOf(u"test-menu").Get(), popup::kAttrClass);
    parts = ItemsOf(u"test-menu");
    for (auto& part : parts) {
      RECT r{};
      part->GetOwnRect(attr::kRect, &r, 0, 0, 0, 0);
      columns.push_back(r);
    }
    Later([&] { popup_->HideMenus(u"", u"", false); });
  };
  Open({{u"menu-id", u"test-menu"}, {u"screen-x", u"10"}, {u"screen-y", u"10"}});
  ASSERT_GE(parts.size(), 3u);  // a column, a column separator, a column...
  EXPECT_EQ(u"MultiColumnMenu", menuClass);
  for (std::size_t i = 1; i < columns.size(); ++i) {
    EXPECT_GE(columns[i].left, columns[i - 1].right) << "part " << i;
    EXPECT_EQ(columns[0].top, columns[i].top) << "part " << i;
  }
  EXPECT_GE(placed.right - placed.left, 2 * 180);
}

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Once "test-menu" runs its modal loop, tells where the middle of its second item is on the screen.
void TellSecondItemOnceOpen(MenuScene& scene) {
  scene.onModal_[u"test-menu"] = [&scene](YzIStringDictionary*) {
    scene.Later([&scene] {
      const auto items = scene.ItemsOf(u"test-menu");
      if (items.size() != 3) return Say("items " + std::to_string(items.size()));
      const RECT r = popup::GetElementScreenRect(u"test-menu", popup::StyledText(items[1].Get(), attr::kId), true);
      Say("item " + std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2));
    });
  };
}

// On a screen: a three-item menu opened at (400, 300) tells where its second item is, waits for
// a click and tells the action chosen.
TW_CHILD_MODE(popup_menu_click) {
  MenuScene scene;
  if (!scene.loaded_ || !scene.SetSource(u"test-menu", kThreeItems)) return 2;
  TellSecondItemOnceOpen(scene);
  scene.Open({{u"menu-id", u"test-menu"}, {u"id", u"opener"}, {u"screen-x", u"400"}, {u"screen-y", u"300"}});
  if (!tw::testing::PumpUntil([&] { return !scene.actions_.empty(); })) return 3;
  Say("action " + Narrow(scene.actions_[0]));
  return 0;
}

TEST(PopupMenuOnXvfb, AClickOnAnItemChoosesItAndPostsItsAction) {
  tw::testing::XvfbServer server;
  ASSERT_TRUE(server.ok()) << "Xvfb did not start";
  tw::testing::ChildProcess child = server.StartChild("popup_menu_click");
  const std::optional<std::string> line = child.ReadLine();
  ASSERT_TRUE(line && line->rfind("item ", 0) == 0) << (line ? *line : "no line");
  int x = 0, y = 0;
  ASSERT_EQ(2, std::sscanf(line->c_str(), "item %d %d", &x, &y));
  // The menu sits right of the point it was opened at.
  ASSERT_TRUE(server.WaitForWindowAt(pid_t(child.id()), POINT{401, 300}));
  EXPECT_TRUE(server.Xdotool({"mousemove", std::to_string(x), std::to_string(y)}));
  EXPECT_TRUE(server.Xdotool({"click", "1"}));
  EXPECT_EQ(child.ReadLine(), "action Second");
  EXPECT_EQ(child.Finish(), 0) << child.output();
}

std::string Edges(const RECT& r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
         std::to_string(r.bottom);
}

// On a screen: a widget window from menu-opener-window.xml, whose button opens "test-menu" on a
// left press, tells where the button is; once the menu is open, where its second item is; and
// after a click, the action chosen with the opener and window its event was fired with.
TW_CHILD_MODE(popup_menu_from_widget_window) {
  MenuScene scene;
  if (!scene.loaded_ || !scene.SetSource(u"test-menu", kThreeItems)) return 2;
  auto definitions = scene.services_.Parse(DataDefinition("menu-opener-window.xml").c_str());
  if (!definitions || FAILED(scene.manager_->AddDefinitions(u"menu-opener-window.xml", definitions.Get()))) return 2;
  UnknownPtr found;
  scene.services_.widgets->Find2(u"XmlWidgetWindow", found.Put());
  ComPtr<YzIWidgetFactory> factory = found.As<YzIWidgetFactory>();
  ComPtr<YzIWidget> widget;
  if (!factory || FAILED(factory->CreateWidget(u"MenuOpener", u"MenuOpenerLayout", widget.Put()))) return 2;
  XmlWidgetWindow* window = XmlWidgetWindow::FromUnknown(widget.Get());
  if (!window) return 2;
  HWND hwnd = window->Window();
  // The window goes while the services it uses are there, however the mode ends.
  struct Closer {
    HWND hwnd;
    ComPtr<YzIWidget>& widget;
    ~Closer() {
      DestroyWindow(hwnd);
      widget.Reset();
      tw::testing::PumpMessages();
    }
  } closer{hwnd, widget};
  // Clear of the main window, with room for the menu below.
  SetWindowPos(hwnd, nullptr, 80, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(hwnd, SW_SHOW);
  window->RequestLayout(u"");
  if (!tw::testing::PumpUntil([&] { return window->PendingLayout().empty(); })) return 2;
  UpdateWindow(hwnd);

  std::u16string chosenFrom;
  scene.services_.Listen(u"action", [&](YzIStringDictionary* p) {
    chosenFrom = popup::Text(p, u"id") + u" in " + popup::Text(p, u"window-id");
  });
  TellSecondItemOnceOpen(scene);
  const RECT opener = popup::GetElementScreenRect(u"MenuOpener", u"opener", true);
  if (opener.right - opener.left < 4 || opener.bottom - opener.top < 4) return 2;
  Say("opener " + Edges(opener));
  // The press on the button runs the menu's modal loop inside this pump.
  if (!tw::testing::PumpUntil([&] { return !scene.actions_.empty(); })) {
    Say("no action");
    return 3;
  }
  Say("action " + Narrow(scene.actions_[0]) + " from " + Narrow(chosenFrom));
  return 0;
}

constexpr std::uint32_t kOpenerColour = 0x2080C0;  // display-body.png

TEST(PopupMenuOnXvfb, APressOnAWidgetOpensItsMenuAndAClickOnAnItemPostsItsAction) {
  tw::testing::XvfbServer server;
  ASSERT_TRUE(server.ok()) << "Xvfb did not start";
  tw::testing::ChildProcess child = server.StartChild("popup_menu_from_widget_window");
  const std::optional<std::string> shown = child.ReadLine();
  RECT opener{};
  ASSERT_TRUE(shown && std::sscanf(shown->c_str(), "opener %d %d %d %d", &opener.left, &opener.top, &opener.right,
                                   &opener.bottom) == 4)
      << (shown ? *shown : "no line");
  const int x = (opener.left + opener.right) / 2, y = (opener.top + opener.bottom) / 2;
  ASSERT_TRUE(server.WaitForPixel(x, y, kOpenerColour)) << "the button is not on the screen";
  ASSERT_TRUE(server.Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}));

  const std::optional<std::string> opened = child.ReadLine();
  POINT item{};
  ASSERT_TRUE(opened && std::sscanf(opened->c_str(), "item %d %d", &item.x, &item.y) == 2)
      << "no menu opened: " << opened.value_or("no line");
  // Placed by "menu-pos" "bottom": its top left corner at the button's bottom left corner.
  ASSERT_TRUE(server.WaitForWindowAt(pid_t(child.id()), POINT{opener.left, opener.bottom}));
  EXPECT_TRUE(server.Xdotool({"mousemove", std::to_string(item.x), std::to_string(item.y), "click", "1"}));
  // Beyond the child's own wait, so that a missing action is told rather than timed out.
  EXPECT_EQ(child.ReadLine(2 * tw::testing::kChildBound), "action Second from opener in MenuOpener");
  EXPECT_EQ(child.Finish(), 0) << child.output();
}

}  // namespace
