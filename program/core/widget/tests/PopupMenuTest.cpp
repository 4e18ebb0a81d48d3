// Menus shown for real: widget windows made from the default skin's item definitions, opened by
// the events widgets fire, driven by injected input while their modal loop runs.
#include "XmlWidgetPopup.h"

#include <gtest/gtest.h>

#include <atomic>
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
    auto items = services_.Parse(ReadUtf8TextFile(tw::Utf8ToUtf16(CORE_WIDGET_SKIN_WIDGETS).c_str()).c_str());
    EXPECT_EQ(S_OK, manager_->AddDefinitions(u"widgets.xml", items.Get()));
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
  tw::testing::TestWindow mainNative_{tw::testing::TestWindowOptions{.x = 0, .y = 0, .width = 300, .height = 200}};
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

}  // namespace
