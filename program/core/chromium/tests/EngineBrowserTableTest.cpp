// The engine's browser table on its own: tab ids that move, browsers that wait for theirs, and
// what a browser that goes leaves behind.
#include <gtest/gtest.h>

#include "EngineBrowserTable.h"
#include "EngineTestSupport.h"

namespace engine_testing {
namespace {

class EngineBrowserTableTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MakeEngine();
  }
  // Browsers of the engine that this test's table, not the engine's, keeps.
  ComPtr<ChromiumBrowser> Browser() { return ChromiumBrowser::Make(engine_.Get()); }
  EngineBrowserTable table_;
};

TEST_F(EngineBrowserTableTest, ATabIdNamesOnlyItsLatestBrowser) {
  ComPtr<ChromiumBrowser> first = Browser(), second = Browser();
  table_.Bind(first.Get(), 0);
  table_.Bind(second.Get(), 0);
  EXPECT_TRUE(table_.AnyWaiting());
  table_.Bind(first.Get(), 7);
  EXPECT_EQ(table_.TabIdOf(first.Get()), 7u);
  EXPECT_EQ(table_.FindByTabId(7).Get(), first.Get());
  // The other browser waiting under 0 is still found there.
  EXPECT_EQ(table_.FindByTabId(0).Get(), second.Get());
  table_.Bind(first.Get(), 8);  // the engine replaced the tab
  EXPECT_FALSE(table_.FindByTabId(7));
  EXPECT_EQ(table_.FindByTabId(8).Get(), first.Get());
  table_.Bind(second.Get(), 9);
  EXPECT_FALSE(table_.AnyWaiting());
}

TEST_F(EngineBrowserTableTest, UnbindingKeepsTheKeyAndForgettingDropsEverything) {
  ComPtr<ChromiumBrowser> kept = Browser(), closed = Browser();
  table_.Bind(kept.Get(), 1);
  table_.Bind(closed.Get(), 2);
  table_.AddRequest(closed->Key());
  table_.SetShown(1, closed.Get());
  table_.UnbindIf([&](ChromiumBrowser* browser) { return browser == closed.Get(); });
  EXPECT_FALSE(table_.HasEntry(closed.Get()));
  EXPECT_EQ(table_.TabIdOf(closed.Get()), 0u);
  EXPECT_FALSE(table_.FindByTabId(2));
  EXPECT_EQ(table_.FindByTabId(1).Get(), kept.Get());
  // Commands kept for the unbound browser still find it by its key.
  EXPECT_EQ(table_.FindByKey(closed->Key()), closed.Get());
  EXPECT_EQ(table_.AllBrowsers().size(), 2u);

  table_.Forget(closed.Get());
  EXPECT_EQ(table_.FindByKey(closed->Key()), nullptr);
  EXPECT_FALSE(table_.HasRequest(closed->Key()));
  EXPECT_EQ(table_.ShownOf(1), nullptr);
  EXPECT_EQ(table_.EntryBrowsers(), std::vector<ChromiumBrowser*>{kept.Get()});
  table_.UnbindAll();
  EXPECT_FALSE(table_.FindByTabId(1));
  EXPECT_EQ(table_.FindByKey(kept->Key()), kept.Get());
}

}  // namespace
}  // namespace engine_testing
