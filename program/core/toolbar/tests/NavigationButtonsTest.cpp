// The back/forward and refresh/stop buttons over the real event, widget and XML services and a
// small tab model: their looks and commands by history, lock, loading and window state, the
// history menu, and the history actions.
#include <gtest/gtest.h>

#include "ForwardBackButton.h"
#include "NavigationTestModel.h"
#include "RefreshStopButton.h"

namespace {

using navigation_testing::FakeTab;
using navigation_testing::NavigationServices;

// The status of GetChild is dropped, so a wrong index shows up later, in the comparison of the
// attribute and not here.
ComPtr<YzIXmlElement> Child(YzIXmlDocument* document, int index) {
  ComPtr<YzIXmlElement> child;
  RootOf(document)->GetChild(UINT(index), child.Put());
  return child;
}

// Asks the widget for a fresh element at every call, so what a test compares is the state at that
// moment and not at the widget's creation. A failure is recorded without ending the test.
ComPtr<YzIXmlDocument> Build(YzIWidget* widget) {
  ComPtr<YzIXmlDocument> document;
  EXPECT_EQ(widget->GetElement(document.Put()), S_OK);
  return document;
}

// Members are destroyed in reverse order: the widget goes first, then the tab, and the services
// last. Keep services_ declared first, because the other two are made with its help and work
// against it.
class ForwardBackButtonTest : public ::testing::Test {
 protected:
  // The tab is made the active one before the widget exists, so the widget finds a shown browser
  // from its first look at the tab model.
  void SetUp() override {
    tab_ = services_.tabs->AddShownTab(u"t1");
    widget_ = toolbar::ForwardBackButtonWidget::Create();
  }
  void Activate(bool active) { services_.Fire(u"MainWindow.ActiveChanged", {{u"active", active ? u"true" : u"false"}}); }
  void HistoryChanged() { services_.Fire(u"NavigationHistory.Changed", {}); }
  // Item 0 is the back button and item 1 the forward button. The document and the child are
  // temporaries that live to the end of the whole expression, long enough for Attr to read from
  // them.
  std::u16string ClassOf(int item) { return Attr(Child(Build(widget_.Get()).Get(), item).Get(), u"class"); }

  NavigationServices services_;
  ComPtr<FakeTab> tab_;
  ComPtr<toolbar::ForwardBackButtonWidget> widget_;
};

// One widget goes through all the rows, so each row sets both counts and the window state anew.
// The suffix "-D" marks an item without history in an active window. "-IA" replaces it when the
// window is inactive, even with history there: the last row has 2 back and 1 forward and still
// gets "-IA" twice.
TEST_F(ForwardBackButtonTest, ItemsFollowTheHistoryTheWindowAndHaveCommandsOnlyWhileActive) {
  struct Case {
    int back, forward;
    bool active;
    const char16_t *backClass, *forwardClass;
    // Whether a right click on the back item has a command: true as soon as either direction has
    // history. The row (0, 1) gives the disabled back item a menu, since the menu lists forward
    // pages too.
    bool menu;
  } cases[] = {
      {0, 0, true, u"ForwardBackButton-Back-D", u"ForwardBackButton-Forward-D", false},
      {2, 0, true, u"ForwardBackButton-Back", u"ForwardBackButton-Forward-D", true},
      {0, 1, true, u"ForwardBackButton-Back-D", u"ForwardBackButton-Forward", true},
      {2, 1, false, u"ForwardBackButton-Back-IA", u"ForwardBackButton-Forward-IA", false},
  };
  for (const Case& c : cases) {
    tab_->browser_->SetNumber(u"__back-history-count", c.back);
    tab_->browser_->SetNumber(u"__forward-history-count", c.forward);
    Activate(c.active);
    // Setting the counts tells the widget nothing; this event does. It comes after Activate, so
    // both inputs are in place when the items are built.
    HistoryChanged();
    auto document = Build(widget_.Get());
    auto back = Child(document.Get(), 0), forward = Child(document.Get(), 1);
    EXPECT_EQ(Attr(back.Get(), u"class"), c.backClass) << c.back << c.forward << c.active;
    EXPECT_EQ(Attr(forward.Get(), u"class"), c.forwardClass);
    // The command depends on the window alone, not on the history: in the first row the back item
    // has the class "-D" and still carries GoBack.
    EXPECT_EQ(Attr(back.Get(), u"onMouseUp"), c.active ? u"action({'action':'GoBack'})" : u"<none>");
    EXPECT_EQ(Attr(forward.Get(), u"onMMouseUp"), c.active ? u"action({'action':'GoForwardInNewTab'})" : u"<none>");
    if (c.active) {
      EXPECT_EQ(Attr(back.Get(), u"onRMouseUp").empty(), !c.menu);
    }
  }
}

// The browser is taken away after the widget was made, and GetBrowser then answers E_FAIL. No
// activation has been fired, yet the class is "-D" and not "-IA": a missing browser outweighs an
// inactive window. The missing command shows that the widget takes the window for inactive until
// told otherwise.
TEST_F(ForwardBackButtonTest, WithoutABrowserBothItemsAreDisabledAndTheWindowStartsInactive) {
  tab_->browser_.Reset();
  EXPECT_EQ(ClassOf(0), u"ForwardBackButton-Back-D");
  EXPECT_EQ(Attr(Child(Build(widget_.Get()).Get(), 0).Get(), u"onMouseUp"), u"<none>");
}

// The back item is held when three things meet: the setting is "lock", the controller reports the
// tab as locked, and "uri" equals "lock-uri". Both counts are 1, so nothing but the lock can
// disable an item here.
TEST_F(ForwardBackButtonTest, TheNavigationLockDisablesTheBackItemWhileTheTabShowsItsLockedAddress) {
  services_.SetSetting(u"client.TabDockSetting-TabLockWithNavigationLockEx", u"lock");
  tab_->Set(u"status-navi-lock", u"lock");
  tab_->Set(u"uri", u"http://a.example/");
  tab_->Set(u"lock-uri", u"http://a.example/");
  tab_->browser_->SetNumber(u"__back-history-count", 1);
  tab_->browser_->SetNumber(u"__forward-history-count", 1);
  Activate(true);
  HistoryChanged();
  EXPECT_EQ(ClassOf(0), u"ForwardBackButton-Back-D");
  EXPECT_EQ(ClassOf(1), u"ForwardBackButton-Forward");
  EXPECT_TRUE(toolbar::IsHeldByNavigationLock(tab_.Get()));

  // One page away from the locked address the back item works again, with the tab's lock and the
  // setting unchanged: going back is how the user returns to that address.
  tab_->Set(u"uri", u"http://a.example/elsewhere");
  HistoryChanged();
  EXPECT_EQ(ClassOf(0), u"ForwardBackButton-Back");
  // The tab is at its locked address again, so the setting alone makes the difference. No event is
  // needed, as the function reads the current values when it is called.
  services_.SetSetting(u"client.TabDockSetting-TabLockWithNavigationLockEx", u"none");
  tab_->Set(u"uri", u"http://a.example/");
  EXPECT_FALSE(toolbar::IsHeldByNavigationLock(tab_.Get()));
}

TEST_F(ForwardBackButtonTest, OnlyAChangedStateOfAConcerningEventAsksForARebuildOfTheMainWindowsButtons) {
  EventRecorder updates;
  services_.Listen(u"XmlWidget.Update", updates);
  // The event concerns the buttons, but no count has been set since the widget was made, so their
  // state is the same and no rebuild is asked for.
  HistoryChanged();
  EXPECT_TRUE(updates.records.empty());
  // From here on the state differs from the one last seen. The silence after the "before" event
  // that follows therefore shows that its timing is filtered, not that there was nothing to
  // report.
  tab_->browser_->SetNumber(u"__back-history-count", 1);
  services_.Fire(u"TabManager.Changed", {{u"event", u"SetCurrentGroup"}, {u"timing", u"before"}});
  EXPECT_TRUE(updates.records.empty());
  services_.Fire(u"TabManager.Changed", {{u"event", u"SetCurrentGroup"}, {u"timing", u"after"}});
  ASSERT_EQ(updates.records.size(), 1u);
  EXPECT_EQ(updates.records[0].parameters[u"target-id"], u"ForwardBackButtonWidget");
  EXPECT_EQ(updates.records[0].parameters[u"window-id"], u"MainWindow");
  // Fired directly and not through Fire, because Fire passes a dictionary even for an empty list,
  // and here the parameters are null.
  services_.events->FireEventNow(u"Option.Changed", nullptr, nullptr);
  EXPECT_EQ(updates.records.size(), 1u);
}

TEST_F(ForwardBackButtonTest, TheHistoryMenuListsForwardFarthestFirstThenTheCurrentPageThenBack) {
  tab_->browser_->Set(u"title", u"Here");
  // The list starts with the nearest page: b0 is one step back and b1 two. The empty title of b1
  // is kept as an empty menu name, so the entry is still listed and can be opened.
  tab_->browser_->SetHistory(u"__back-history", {{u"b0", u"Back 0"}, {u"b1", u""}});
  tab_->browser_->SetHistory(u"__forward-history", {{u"f0", u"Forward 0"}});
  // The menu is made on demand: the "before" event of this menu id builds it and registers it, so
  // GetMenuSource has to come afterwards.
  services_.Fire(u"XmlWidgetPopup.ShowMenu", {{u"id", u"ForwardBackButton.HistoryMenu"}, {u"timing", u"before"}});
  UnknownPtr source;
  ASSERT_EQ(services_.popupPlugin->GetMenuSource(u"ForwardBackButton.HistoryMenu", source.Put()), S_OK);
  auto menu = source.As<YzIXmlDocument>();
  ASSERT_TRUE(menu);
  std::vector<std::u16string> names, events;
  for (int i = 0; i < CountChildrenOf(RootOf(menu.Get()).Get()); ++i) {
    auto item = Child(menu.Get(), i);
    names.push_back(Attr(item.Get(), u"name"));
    events.push_back(Attr(item.Get(), u"event"));
  }
  // Indexes are signed steps from the current page: f0 is 1, b0 is -1, b1 is -2. The current page
  // sits between the two groups with a check mark and no event.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Forward 0", u"Here", u"Back 0", u""}));
  EXPECT_EQ(events, (std::vector<std::u16string>{u"ForwardBackButton.OpenLink({'index':'1'})", u"<none>",
                                                 u"ForwardBackButton.OpenLink({'index':'-1'})",
                                                 u"ForwardBackButton.OpenLink({'index':'-2'})"}));
  EXPECT_EQ(Attr(Child(menu.Get(), 1).Get(), u"check"), u"true");
  EXPECT_EQ(tab_->browser_->Text(u"can-go-back"), u"true");
  // The test gives the browser no value of this name, so the read fails. FakeBrowser logs a name
  // before looking it up, which is why the request can still be seen here.
  EXPECT_NE(std::find(tab_->browser_->read.begin(), tab_->browser_->read.end(), u"__update-history"),
            tab_->browser_->read.end());

  // The step chosen in the menu is written unchanged to the browser's "__hist-pos" property.
  services_.Fire(u"ForwardBackButton.OpenLink", {{u"index", u"-2"}});
  EXPECT_EQ(tab_->browser_->Text(u"__hist-pos"), u"-2");
}

TEST_F(ForwardBackButtonTest, EmptyHistoriesRegisterNoMenu) {
  tab_->browser_->SetHistory(u"__back-history", {});
  tab_->browser_->SetHistory(u"__forward-history", {});
  services_.Fire(u"XmlWidgetPopup.ShowMenu", {{u"id", u"ForwardBackButton.HistoryMenu"}, {u"timing", u"before"}});
  UnknownPtr source;
  EXPECT_NE(services_.popupPlugin->GetMenuSource(u"ForwardBackButton.HistoryMenu", source.Put()), S_OK);
}

// Traced: back is [B0, B1], the current page Now, forward [F0]. One step back shows B0, leaves
// [B1] behind it and puts Now in front of the forward list, giving [Now, F0]; hence the counts 1
// and 2.
TEST_F(ForwardBackButtonTest, BackInANewTabShowsThePreviousPageWithTheWholeHistoryBehindTheScenes) {
  // The current page is described on the tab and not on the browser, and it is this address that
  // heads the new tab's forward list.
  tab_->Set(u"uri", u"http://now.example/");
  tab_->Set(u"title", u"Now");
  tab_->browser_->SetHistory(u"__back-history", {{u"http://b0.example/", u"B0"}, {u"http://b1.example/", u"B1"}});
  tab_->browser_->SetHistory(u"__forward-history", {{u"http://f0.example/", u"F0"}});
  toolbar::OpenHistoryEntryInNewTab(false);
  // AddShownTab does not add to the group's list, so the one entry is the tab just opened.
  ASSERT_EQ(services_.tabs->group->tabs.size(), 1u);
  YzITab* opened = services_.tabs->group->tabs[0].Get();
  EXPECT_EQ(tab::TabText(opened, u"uri"), u"http://b0.example/");
  EXPECT_EQ(tab::TabText(opened, u"title"), u"B0");
  ComPtr<YzIVariant> back, forward;
  opened->GetProperty(u"__back-history", back.Put());
  opened->GetProperty(u"__forward-history", forward.Put());
  auto backList = toolbar::ListOf(back.Get()), forwardList = toolbar::ListOf(forward.Get());
  UINT backs = 0, forwards = 0;
  backList->GetCount(&backs);
  forwardList->GetCount(&forwards);
  EXPECT_EQ(backs, 1u);
  ASSERT_EQ(forwards, 2u);
  UnknownPtr first;
  forwardList->GetAt(0, first.Put());
  EXPECT_EQ(toolbar::EntryText(first.Get(), u"uri"), u"http://now.example/");
  // The browser's own list stays as it was, and the current tab stays active.
  auto own = toolbar::ListOf(tab_->browser_->values[u"__back-history"].Get());
  // Still two entries, although the new tab's back list has one: its lists must be separate
  // arrays, since removing B0 from the browser's own would damage the current tab's history.
  UINT ownCount = 0;
  own->GetCount(&ownCount);
  EXPECT_EQ(ownCount, 2u);
  EXPECT_EQ(services_.tabs->group->active.Get(), static_cast<YzITab*>(tab_.Get()));
}

// The argument false means back and true forward. The first call must add no tab to the group, the
// second exactly one, under the same lock.
TEST_F(ForwardBackButtonTest, BackInANewTabIsRefusedUnderTheNavigationLockForwardIsNot) {
  services_.SetSetting(u"client.TabDockSetting-TabLockWithNavigationLockEx", u"lock");
  services_.SetSetting(u"client.TabDockSetting-ActivateNewWindow", u"true");
  tab_->Set(u"status-navi-lock", u"locked");
  tab_->browser_->SetHistory(u"__back-history", {{u"http://b0.example/", u"B0"}});
  tab_->browser_->SetHistory(u"__forward-history", {{u"http://f0.example/", u"F0"}});
  toolbar::OpenHistoryEntryInNewTab(false);
  EXPECT_TRUE(services_.tabs->group->tabs.empty());
  toolbar::OpenHistoryEntryInNewTab(true);
  ASSERT_EQ(services_.tabs->group->tabs.size(), 1u);
  EXPECT_EQ(tab::TabText(services_.tabs->group->tabs[0].Get(), u"uri"), u"http://f0.example/");
  // With "ActivateNewWindow" set to "true" the opened tab becomes the active one; the test before
  // leaves the setting alone and its tab stays in the background.
  EXPECT_EQ(services_.tabs->group->active.Get(), services_.tabs->group->tabs[0].Get());
}

TEST_F(ForwardBackButtonTest, TheFourHistoryActionsAreRegisteredAndAWindowInFrontOfNoneHasNoTarget) {
  toolbar::RegisterHistoryActions();
  // The message shows the first six characters of the name, which is the full length of the
  // shortest one, "GoBack".
  for (const char16_t* name : {u"GoBack", u"GoBackInNewTab", u"GoForward", u"GoForwardInNewTab"})
    EXPECT_EQ(services_.actions->actions.count(name), 1u) << std::string(name, name + 6);
  // No main window and no popup frame in front: "GoBack" reaches no browser.
  services_.actions->ExecuteAction(u"GoBack", nullptr);
  EXPECT_TRUE(tab_->browser_->commands.empty());
  EXPECT_FALSE(toolbar::GetActionTargetTab());
}

class RefreshStopButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tab_ = services_.tabs->AddShownTab(u"t1");
    widget_ = toolbar::RefreshStopButtonWidget::Create();
  }
  // Building also lets the widget take in the current loading state, so a test may call this for
  // that effect alone.
  ComPtr<YzIXmlElement> Button() { return Child(Build(widget_.Get()).Get(), 0); }

  NavigationServices services_;
  ComPtr<FakeTab> tab_;
  ComPtr<toolbar::RefreshStopButtonWidget> widget_;
};

// Loading picks between Stop and Refresh, activation decides the "-D" suffix and the command.
// Unlike the back and forward items, this button has no separate look for an inactive window.
TEST_F(RefreshStopButtonTest, TheButtonFollowsLoadingAndActivationAndCarriesTheMatchingAction) {
  struct Case {
    bool active, busy;
    const char16_t *look, *command;
  } cases[] = {
      {false, false, u"RefreshStopButton-Refresh-D", u"<none>"},
      {false, true, u"RefreshStopButton-Stop-D", u"<none>"},
      {true, false, u"RefreshStopButton-Refresh", u"action({'action':'Refresh'})"},
      {true, true, u"RefreshStopButton-Stop", u"action({'action':'Stop'})"},
  };
  for (const Case& c : cases) {
    services_.Fire(u"MainWindow.ActiveChanged", {{u"active", c.active ? u"true" : u"false"}});
    // Set after the activation event and without an event of its own, so the right look proves
    // that the loading state is read while the element is being built.
    tab_->browser_->Set(u"__busy", c.busy ? u"true" : u"false");
    auto button = Button();
    EXPECT_EQ(Attr(button.Get(), u"class"), c.look);
    EXPECT_EQ(Attr(button.Get(), u"onMouseDown"), c.command);
    EXPECT_EQ(widget_->Busy(), c.busy);
  }
}

TEST_F(RefreshStopButtonTest, OnlyTheShownBrowsersChangeOfLoadingAsksForARebuild) {
  EventRecorder updates;
  services_.Listen(u"XmlWidget.Update", updates);
  // Builds the button once while nothing loads, to give the later comparisons a known starting
  // state.
  Button();
  tab_->browser_->Set(u"__busy", u"true");
  // The shown browser is already busy at this point, so a rebuild would be due; the foreign id
  // alone keeps the widget quiet.
  services_.Fire(u"_eventV2.BrowserEvent", {{u"browser-id", u"another"}});
  EXPECT_TRUE(updates.records.empty());
  // The same id that GetBrowserId answers ("browser-" plus the tab's id), now also readable as a
  // property.
  tab_->browser_->Set(u"browser-id", u"browser-t1");
  services_.Fire(u"_eventV2.BrowserEvent", {{u"browser-id", u"browser-t1"}});
  ASSERT_EQ(updates.records.size(), 1u);
  EXPECT_EQ(updates.records[0].parameters[u"target-id"], u"RefreshStopButtonWidget");
  // Brings the built button up to the busy state. The repeated browser event then finds no
  // difference, and the group event is ignored for its timing.
  Button();
  services_.Fire(u"_eventV2.BrowserEvent", {{u"browser-id", u"browser-t1"}});
  services_.Fire(u"TabManager.Changed", {{u"event", u"SetCurrentGroup"}, {u"timing", u"before"}});
  EXPECT_EQ(updates.records.size(), 1u);
  tab_->browser_->Set(u"__busy", u"false");
  // A switch of tab within the group also makes the widget look again, here without any "timing"
  // parameter, and it finds that loading has ended.
  services_.Fire(u"TabGroup.Changed", {{u"event", u"PreSetActiveTab"}});
  EXPECT_EQ(updates.records.size(), 2u);
}

}  // namespace
