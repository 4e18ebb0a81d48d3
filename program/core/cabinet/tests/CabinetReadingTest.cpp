#include <gtest/gtest.h>

#include <map>

#include "CabinetManager.h"
#include "CabinetTestTabs.h"
#include "TabModelSupport.h"
#include "core_library/ValueFunctions.h"
#include "core_library/ValueObjects.h"
#include "core_library/testing/FakeEventService.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/NullTabModel.h"
#include "core_library/testing/QueuedTaskService.h"
#include "core_library/testing/TestPluginService.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/testing/VirtualClock.h"

namespace cabinet {
namespace {

using core_library::testing::FakeDirectoryService;
using core_library::testing::FakeEventService;
using core_library::testing::NullTabManager;
using core_library::testing::TestPluginService;

class OneActiveTab final : public tw::UncountedComObject<NullTabManager> {
 public:
  STDMETHODIMP GetActiveTab(YzITab** tab) override {
    if (!active) return E_FAIL;
    *tab = ComPtr<YzITab>(active.Get()).Detach();
    return S_OK;
  }
  STDMETHODIMP GetCabinetTab(YzITab**) override { return E_FAIL; }
  ComPtr<PageTab> active;
};

class CabinetReadingTest : public ::testing::Test {
 protected:
  CabinetReadingTest() {
    core_.Add("EventService", static_cast<YzIEventService*>(&events_));
    core_.Add("TaskService", static_cast<YzITaskService*>(&tasks_));
    core_.Add("DirectoryService", static_cast<YzIDirectoryService*>(&directories_));
    core_.Add("PluginService", static_cast<YzIPluginService*>(&plugins_));
    plugins_.Add("TabManager", static_cast<YzITabManager*>(&tabs_));
    manager_ = CabinetManager::Make();
  }
  ~CabinetReadingTest() override {
    manager_.Reset();
    tasks_.RunPending();
  }

  ComPtr<PageTab> Show(const std::u16string& id, const std::u16string& uri) {
    tabs_.active = PageTab::Make(id, uri);
    events_.Fire(u"TabGroup.Changed", {{u"timing", u"after"}, {u"event", u"SetActiveTab"}});
    return tabs_.active;
  }
  // As the engine fires it: naming the page the browser shows as it fires.
  void Browser(const std::u16string& change) {
    events_.Fire(u"Browser.Changed", {{u"event", change},
                                      {u"browser-id", u"b-" + tabs_.active->id_},
                                      {u"uri", tabs_.active->values[u"uri"]},
                                      {u"title", tabs_.active->values[u"title"]}});
  }
  void Finalize() { events_.Fire(u"Client.Finalize", {}); }
  std::vector<std::u16string> Read() const {
    std::vector<std::u16string> urls;
    for (const ReadingRecord& r : manager_->Store().readingHistory) urls.push_back(r.url);
    return urls;
  }

  // The services outlive the plug-in service and the core that hand them out.
  FakeEventService events_;
  QueuedTaskService tasks_;
  FakeDirectoryService directories_;
  OneActiveTab tabs_;
  TestPluginService plugins_;
  TestServiceCore core_;
  ComPtr<CabinetManager> manager_;
};

TEST_F(CabinetReadingTest, APageInFrontIsReadOnceItsTimeHasComeAndNotWhenTheUserMovedOn) {
  auto a = Show(u"a", u"http://a.example/");
  EXPECT_TRUE(manager_->Reading().ReadPending());
  Show(u"b", u"http://b.example/");  // within the five seconds: the read of a is cancelled
  tasks_.RunPending();
  EXPECT_EQ(Read(), (std::vector<std::u16string>{u"http://b.example/"}));
  EXPECT_EQ(a->values.count(u"registed-read"), 0u);
  EXPECT_EQ(tabs_.active->values[u"registed-read"], u"true");
  EXPECT_FALSE(manager_->Reading().ReadPending());
  EXPECT_EQ(manager_->Store().readingHistory.front().title, u"Title of http://b.example/");
}

TEST_F(CabinetReadingTest, ANavigationAwayBeforeTheTimeRecordsThePageAtOnce) {
  Show(u"a", u"http://a.example/");
  // The engine reports the navigation once the next page is there: the page read is the one left.
  tabs_.active->values[u"uri"] = u"http://elsewhere.example/";
  tabs_.active->values[u"title"] = u"Elsewhere";
  Browser(u"UserNavigate");
  EXPECT_EQ(Read(), (std::vector<std::u16string>{u"http://a.example/"}));
  EXPECT_EQ(manager_->Store().readingHistory.front().title, u"Title of http://a.example/");
  EXPECT_EQ(tasks_.RunPending(), 0);  // the waiting read went with it
  // A navigation with no read waiting records nothing.
  Browser(u"UserNavigate");
  EXPECT_EQ(Read().size(), 1u);
  // The next page's load starts the wait again.
  tabs_.active->values[u"uri"] = u"https://a.example/next";
  tabs_.active->values[u"title"] = u"Title of https://a.example/next";
  Browser(u"OnLoadCompletedMainFrame");
  tasks_.RunPending();
  EXPECT_EQ(Read(), (std::vector<std::u16string>{u"https://a.example/next", u"http://a.example/"}));
  EXPECT_EQ(manager_->Store().readingHistory.front().title, u"Title of https://a.example/next");
}

TEST_F(CabinetReadingTest, ALoadNoticeThatComesAfterTheUserMovedOnStillNamesThePageLeft) {
  // The notices are posted: on a busy thread the tab already shows the link's page when the load
  // of the page before it is told, and its navigation is told after that.
  Show(u"a", u"http://a.example/");
  tabs_.active->values[u"uri"] = u"http://next.example/";
  tabs_.active->values[u"title"] = u"Next";
  events_.Fire(u"Browser.Changed", {{u"event", u"OnLoadCompletedMainFrame"},
                                    {u"browser-id", u"b-a"},
                                    {u"uri", u"http://read.example/"},
                                    {u"title", u"Read"}});
  Browser(u"UserNavigate");
  ASSERT_EQ(Read(), (std::vector<std::u16string>{u"http://read.example/"}));
  EXPECT_EQ(manager_->Store().readingHistory.front().title, u"Read");
}

TEST_F(CabinetReadingTest, AtTheEndAReadWhoseTimeIsUpIsMadeAndOneStillWaitingIsNot) {
  tw::testing::VirtualClock clock;
  Show(u"a", u"http://a.example/");
  clock.Advance(4999);
  Finalize();
  EXPECT_TRUE(Read().empty());
  // Its task is behind the close on a busy thread: the end makes the read, once.
  clock.Advance(1);
  Finalize();
  EXPECT_EQ(Read(), (std::vector<std::u16string>{u"http://a.example/"}));
  EXPECT_FALSE(manager_->Reading().ReadPending());
  tasks_.RunPending();
  Finalize();
  EXPECT_EQ(Read().size(), 1u);
}

TEST_F(CabinetReadingTest, PagesThatAreNoReadingAreLeftOut) {
  struct Case {
    const char* name;
    const char16_t* uri;
    bool privateTab;
    bool privateGroup;
    bool loaded;
  };
  const Case cases[] = {
      {"a private tab", u"http://a.example/", true, false, true},
      // The group went private after its tabs' browsers were made, and they do not say so.
      {"a tab of a private group", u"http://a.example/", false, true, true},
      {"a page still loading", u"http://a.example/", false, false, false},
      {"a scheme in capitals", u"HTTP://a.example/", false, false, true},
      {"another scheme", u"ftp://a.example/", false, false, true},
      {"no address", u"about:blank", false, false, true},
  };
  PageGroup privateGroup;
  privateGroup.privateFlag = u"true";
  for (const Case& c : cases) {
    tabs_.active = PageTab::Make(u"t", c.uri);
    tabs_.active->browser->privateTab = c.privateTab;
    tabs_.active->browser->loaded = c.loaded;
    if (c.privateGroup) tabs_.active->group = &privateGroup;
    events_.Fire(u"TabManager.Changed", {{u"timing", u"after"}, {u"event", u"SetCurrentGroup"}});
    tasks_.RunPending();
    EXPECT_TRUE(Read().empty()) << c.name;
  }
  // Only the notice after the change counts.
  tabs_.active = PageTab::Make(u"t", u"http://a.example/");
  events_.Fire(u"TabGroup.Changed", {{u"timing", u"before"}, {u"event", u"SetActiveTab"}});
  events_.Fire(u"TabGroup.Changed", {{u"timing", u"after"}, {u"event", u"SetCurrentGroup"}});
  tasks_.RunPending();
  EXPECT_TRUE(Read().empty());
}

TEST_F(CabinetReadingTest, ARecordThatChangesTheTopSitesSaysSo) {
  // Two earlier days of a.example: a third day's visit makes it a top site.
  for (int d = 1; d <= 2; ++d)
    manager_->Store().AddReadingRecord(false, ReadingRecord{u"", u"http://a.example/", {CabinetTimeNow().value - d, true}});
  manager_->RebuildVisits();
  Show(u"a", u"http://a.example/");
  tasks_.RunPending();
  EXPECT_EQ(events_.Named(u"YzCabinetDataManager.TopSites.Update").size(), 1u);
  EXPECT_EQ(manager_->IsTopSiteTab(tabs_.active.Get()), S_OK);
  // The same page again the same day changes no order: nothing is fired.
  Browser(u"OnLoadCompletedMainFrame");
  tasks_.RunPending();
  EXPECT_EQ(events_.Named(u"YzCabinetDataManager.TopSites.Update").size(), 1u);
}

}  // namespace
}  // namespace cabinet
