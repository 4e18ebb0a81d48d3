// The incoming queue, its dispatch to the UI thread, the Notify batch, the held messages and
// the pending list, driven directly as the listener threads and the builders drive them.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"

namespace engine_testing {
namespace {

using namespace engine_protocol;

class EngineQueueTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MakeEngine();
  }
  void Loading(uint32_t tab, bool loading, const std::u16string& url) {
    auto m = std::make_shared<LoadingStateChangedPayload>();
    m->tab_id = tab;
    m->is_loading = loading;
    m->url = url;
    engine_->Router().Queue("LoadingStateChanged", m);
  }
  void Tab(const char* name, uint32_t tab) {
    auto m = std::make_shared<TabIdPayload>();
    m->tab_id = tab;
    engine_->Router().Queue(name, m);
  }
  void Created(uint32_t tab) {
    auto m = std::make_shared<TabCreatedPayload>();
    m->tab_id = tab;
    engine_->Router().Queue("TabCreated", m);
  }
  // The tab ids of the queued entries, as "name:id".
  std::vector<std::string> Dispatched() {
    std::vector<std::string> seen;
    for (const char* name : {"LoadingStateChanged", "TabCreated", "DidStartLoading", "DidStopLoading", "DidCancelLoading"}) {
      engine_->Router().SetHandler(name, [&seen](const std::string& n, const std::shared_ptr<const EnginePayload>& m) {
        uint32_t id = 0;
        if (auto* p = dynamic_cast<const LoadingStateChangedPayload*>(m.get())) id = p->tab_id;
        if (auto* p = dynamic_cast<const TabIdPayload*>(m.get())) id = p->tab_id;
        if (auto* p = dynamic_cast<const TabCreatedPayload*>(m.get())) id = p->tab_id;
        seen.push_back(n + ":" + std::to_string(id));
      });
    }
    tasks_.RunQueued();
    return seen;
  }
};

TEST_F(EngineQueueTest, NewerMessagesReplaceOrOvertakeQueuedOnes) {
  Loading(5, true, u"A");
  Loading(5, true, u"A");
  Loading(5, true, u"A");
  Loading(5, true, u"B");
  Loading(6, true, u"A");
  EXPECT_EQ(Dispatched(), (std::vector<std::string>{"LoadingStateChanged:5", "LoadingStateChanged:5", "LoadingStateChanged:6"}));

  Loading(5, false, u"A");
  Created(5);  // removes the finished load of its tab and goes to the front
  Created(1);
  Created(3);  // each new one stands directly behind the first
  EXPECT_EQ(Dispatched(), (std::vector<std::string>{"TabCreated:5", "TabCreated:3", "TabCreated:1"}));

  Tab("DidStopLoading", 5);
  Tab("DidCancelLoading", 5);
  Tab("DidStopLoading", 6);
  Tab("DidStartLoading", 5);
  EXPECT_EQ(Dispatched(), (std::vector<std::string>{"DidCancelLoading:5", "DidStopLoading:6", "DidStartLoading:5"}));
}

TEST_F(EngineQueueTest, OneDispatchTaskServesEveryMessageThatComesWhileItRuns) {
  int handled = 0;
  engine_->Router().SetHandler("DidStopLoading", [&](const std::string&, const std::shared_ptr<const EnginePayload>&) {
    if (++handled == 1) Tab("DidStopLoading", 2);  // arrives during the run
  });
  Tab("DidStopLoading", 1);
  Tab("DidStopLoading", 3);
  EXPECT_EQ(tasks_.QueuedNames(), (std::vector<std::u16string>{u"YzChromiumEngine.ReciveIpcMessage"}));
  EXPECT_EQ(tasks_.RunQueued(), 1);
  EXPECT_EQ(handled, 3);
  EXPECT_TRUE(tasks_.QueuedNames().empty());
  Tab("UnknownName", 4);  // no handler: dropped
  tasks_.RunQueued();
  EXPECT_TRUE(engine_->Router().QueuedNames().empty());
}

TEST_F(EngineQueueTest, ANotifyBatchQueuesItsLoadingMessagesOnly) {
  auto entry = [](const std::string& name, const std::string& payload) {
    NotifyEntry e;
    e.name = name;
    e.payload.assign(payload.begin(), payload.end());
    return e;
  };
  LoadingStateChangedPayload loading;
  loading.tab_id = 5;
  TitleChangedPayload title;
  title.tab_id = 5;
  TabIdPayload stop;
  stop.tab_id = 5;
  NotifyPayload batch;
  batch.entries = {entry("LoadingStateChanged", PackEnginePayload(loading)), entry("TitleChanged", PackEnginePayload(title)),
                   entry("DidStopLoading", PackEnginePayload(stop))};
  EXPECT_TRUE(engine_->Router().QueueBatch(batch));
  EXPECT_EQ(engine_->Router().QueuedNames(), (std::vector<std::string>{"LoadingStateChanged", "DidStopLoading"}));

  // An entry that does not fit ends the batch; those before it stay queued.
  NotifyPayload broken;
  broken.entries = {entry("DidStartLoading", PackEnginePayload(stop)), entry("DidStopLoading", "\x05"),
                    entry("DidCancelLoading", PackEnginePayload(stop))};
  EXPECT_FALSE(engine_->Router().QueueBatch(broken));
  EXPECT_EQ(engine_->Router().QueuedNames(), (std::vector<std::string>{"LoadingStateChanged", "DidStartLoading"}));
}

TEST_F(EngineQueueTest, MessagesAreHeldOnlyWhileABrowserWaitsAndAtMostAHundred) {
  auto title = std::make_shared<TitleChangedPayload>();
  engine_->HoldForUnboundBrowser("TitleChanged", title);
  EXPECT_EQ(engine_->Router().HeldCount(), 0u);  // no browser waits for its tab

  ComPtr<ChromiumBrowser> waiting = NewBrowser();
  for (uint32_t i = 0; i < 101; ++i) {
    auto m = std::make_shared<TitleChangedPayload>();
    m->tab_id = 1000 + i;
    engine_->HoldForUnboundBrowser("TitleChanged", m);
  }
  EXPECT_EQ(engine_->Router().HeldCount(), 100u);
  std::vector<uint32_t> ran;
  engine_->Router().SetHandler("TitleChanged", [&](const std::string&, const std::shared_ptr<const EnginePayload>& m) {
    ran.push_back(static_cast<const TitleChangedPayload*>(m.get())->tab_id);
  });
  engine_->Router().RunHeld();
  ASSERT_EQ(ran.size(), 100u);
  EXPECT_EQ(ran.front(), 1001u);  // the oldest went
  EXPECT_EQ(ran.back(), 1100u);
}

TEST_F(EngineQueueTest, ThePendingListKeepsAHundredAndFlushesTheNewestOfEachName) {
  ComPtr<ChromiumBrowser> first = NewBrowser();
  ComPtr<ChromiumBrowser> second = NewBrowser();
  engine_->Commands().SetZoomFactor(first.Get(), 1);
  for (int i = 0; i < 100; ++i) engine_->Commands().SetZoomFactor(second.Get(), 100 + i);
  ASSERT_EQ(engine_->Commands().Pending().size(), 100u);
  EXPECT_FALSE(engine_->Commands().HasPending(first.Get()));  // the 101st pushed out the oldest

  ComPtr<ChromiumBrowser> third = NewBrowser();
  third->OnPageAlreadyLoaded();
  engine_->Commands().SetZoomFactor(third.Get(), 1);
  engine_->Commands().OpenUrl(third.Get(), u"b");
  engine_->Commands().SetZoomFactor(third.Get(), 3);
  // Still no tab id: what is flushed goes back to the end, newest of each name only.
  engine_->Commands().FlushPending(third.Get());
  std::vector<std::string> names;
  for (const PendingCommand& c : engine_->Commands().Pending()) {
    if (c.browser == third->Key()) names.push_back(c.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"OpenURL", "SetZoomFactor"}));
  EXPECT_EQ(static_cast<TabIntCommand*>(engine_->Commands().Pending().back().payload.get())->value, 3);
}

TEST_F(EngineQueueTest, CloseBrowserTakesTheTabIdsOfItsWholeEngineWindow) {
  ComPtr<ChromiumBrowser> a = NewBrowser();
  ComPtr<ChromiumBrowser> b = NewBrowser();
  engine_->Browsers().Bind(a.Get(), 7);
  engine_->Browsers().Bind(b.Get(), 8);
  engine_->Commands().SendSimpleCommand(a.Get(), "CloseBrowser");
  EXPECT_EQ(engine_->Browsers().TabIdOf(a.Get()), 0u);
  EXPECT_EQ(engine_->Browsers().TabIdOf(b.Get()), 0u);
  engine_->Commands().SendSimpleCommand(b.Get(), "Reload");
  EXPECT_TRUE(engine_->Commands().HasPending(b.Get()));
}

TEST_F(EngineQueueTest, ABrowserThatGoesLeavesNoEntryBehind) {
  ComPtr<ChromiumBrowser> browser = NewBrowser();
  const uint32_t key = browser->Key();
  engine_->Browsers().Bind(browser.Get(), 9);
  engine_->Commands().SetActiveTab(browser.Get());
  browser.Reset();
  EXPECT_FALSE(engine_->Browsers().FindByTabId(9));
  EXPECT_EQ(engine_->Browsers().FindByKey(key), nullptr);
}

}  // namespace
}  // namespace engine_testing
