// The tab strip's commands, menus and mouse commands on the real tab model, fired as the strip,
// its menus and key bindings fire them.
#include <gtest/gtest.h>

#include <filesystem>

#include "TabBarTestSupport.h"
#include "Event.h"
#include "core_library/InputBox.h"
#include "core_library/ValueFunctions.h"
#include "core_library/testing/NullPlugins.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "platform/user.h"

namespace {

using namespace tab_testing;
using tab::TabText;
using Events = std::vector<std::map<std::u16string, std::u16string>>;
using Results = std::vector<std::u16string>;

class TabBarTest : public ::testing::Test {
 protected:
  ComPtr<YzITabGroup> Active() {
    ComPtr<YzITabGroup> group;
    model.manager->GetActiveGroup(group.Put());
    return group;
  }
  INT ActiveIndex() {
    INT index = -1;
    model.manager->GetGroupIndex(Active().Get(), &index);
    return index;
  }
  ComPtr<YzITab> Open(const std::u16string& uri, bool activate = true) {
    return model.OpenIn(ActiveIndex(), uri, activate);
  }
  ComPtr<YzITab> ActiveTab() {
    ComPtr<YzITab> tab;
    Active()->GetActiveTab(tab.Put());
    return tab;
  }
  bool Exists(const std::u16string& id) {
    ComPtr<YzITab> tab;
    return SUCCEEDED(model.manager->FindTab(id.c_str(), tab.Put())) && tab;
  }
  INT Count(YzITabGroup* group) {
    INT count = 0;
    group->GetTabCount(&count);
    return count;
  }

  tw::testing::ScopedPlatformRoot root;
  tw::testing::VirtualClock clock;
  TabBarModel model{std::filesystem::path(root.path())};
};

TEST_F(TabBarTest, NewTabOpensInTheActiveGroupAndAnnouncesItLater) {
  struct Case {
    const char16_t* blankSetting;
    const char16_t* newtabUri;
    const char16_t* home;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"false", u"http://asked.example/", u"http://home.example/", u"http://asked.example/"},
      {u"true", u"http://asked.example/", u"http://home.example/", u"about:blank"},  // the blank setting wins
      {u"false", u"", u"http://home.example/", u"http://home.example/"},              // nothing asked: the home page
      {u"false", u"", u"", u"about:blank"},  // no home page either: a blank page, not no tab at all
  };
  Events created, updates;
  model.Record(u"TabBarControl.NewTabCreated", &created);
  model.Record(u"XmlWidget.Update", &updates);
  for (const Case& c : cases) {
    model.properties.values[u"app.tab.home-url"] = c.home;
    model.properties.values[u"client.ClientSetting-OpenBlankWhenNewWindow"] = c.blankSetting;
    created.clear();
    updates.clear();
    const INT before = Count(Active().Get());
    HRESULT hr = E_FAIL;
    model.Fire(u"TabBar.NewTab", {{u"newtab-uri", c.newtabUri}}, &hr);
    EXPECT_EQ(hr, S_OK);
    ASSERT_EQ(Count(Active().Get()), before + 1);
    ComPtr<YzITab> tab;
    Active()->GetTab(before, tab.Put());
    EXPECT_EQ(TabText(tab.Get(), u"uri"), c.expected);
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0][u"target-id"], u"TabToolBarTop");
    EXPECT_EQ(updates[1][u"target-id"], u"BrowserAreaWidget");
    EXPECT_TRUE(created.empty()) << "the creation is posted, not sent";
    ASSERT_TRUE(tw::testing::PumpUntil([&] { return !created.empty(); }));
    EXPECT_EQ(created[0][u"tab-id"], tab::IdOf(tab.Get()));
  }
}

TEST_F(TabBarTest, SelectTabActivatesOnlyTabsOfTheActiveGroup) {
  auto first = Open(u"http://one.example/");
  auto second = Open(u"http://two.example/");
  const INT other = ActiveIndex() == 0 ? 2 : 0;
  auto elsewhere = model.OpenIn(other, u"http://elsewhere.example/");
  ASSERT_EQ(tab::IdOf(ActiveTab().Get()), tab::IdOf(second.Get()));

  HRESULT hr = E_FAIL;
  model.Fire(u"TabBar.SelectTab", {{u"tab-id", tab::IdOf(elsewhere.Get())}}, &hr);
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(tab::IdOf(ActiveTab().Get()), tab::IdOf(second.Get()));
  model.Fire(u"TabBar.SelectTab", {{u"tab-id", u"{no-such-tab}"}}, &hr);
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(tab::IdOf(ActiveTab().Get()), tab::IdOf(second.Get()));
  model.Fire(u"TabBar.SelectTab", {{u"tab-id", tab::IdOf(first.Get())}}, &hr);
  EXPECT_EQ(tab::IdOf(ActiveTab().Get()), tab::IdOf(first.Get()));
}

TEST_F(TabBarTest, NextAndPreviousTabRunAsTasksAfterTheCommand) {
  auto first = Open(u"http://one.example/");
  auto second = Open(u"http://two.example/");
  auto third = Open(u"http://three.example/");
  Active()->SetTargetTab(first.Get());
  model.Fire(u"TabBar.PrevTab");
  model.Fire(u"TabBar.PrevTab");
  EXPECT_EQ(tab::IdOf(ActiveTab().Get()), tab::IdOf(third.Get())) << "nothing moves before the tasks run";
  bool pending = false;
  model.tasks->IsTaskPending(u"TabBar.PrevTab", &pending);
  EXPECT_TRUE(pending);
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return tab::IdOf(ActiveTab().Get()) == tab::IdOf(first.Get()); }));
  ComPtr<YzITab> target;
  Active()->GetTargetTab(target.Put());
  EXPECT_EQ(tab::IdOf(target.Get()), tab::IdOf(first.Get())) << "the target was cleared, so it is the activated tab";
  model.Fire(u"TabBar.NextTab");
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return tab::IdOf(ActiveTab().Get()) == tab::IdOf(second.Get()); }));
}

TEST_F(TabBarTest, CloseReportsClosedOnlyForADeletedTab) {
  auto keep = Open(u"http://keep.example/");
  auto plain = Open(u"http://plain.example/");
  EXPECT_EQ(model.Fire(u"TabBar.CloseTab", {{u"tab-id", tab::IdOf(plain.Get())}}), Results{u"closed"});
  EXPECT_FALSE(Exists(tab::IdOf(plain.Get())));

  // A listener that refuses the deletion: the close is reported as not done.
  auto vetoed = Open(u"http://vetoed.example/");
  Events deletions;
  model.Record(u"TabManager.Changed", &deletions, u"cancel");
  EXPECT_EQ(model.Fire(u"TabBar.CloseTab", {{u"tab-id", tab::IdOf(vetoed.Get())}}), Results{u"cancelled"});
  EXPECT_TRUE(Exists(tab::IdOf(vetoed.Get())));
  EXPECT_TRUE(Exists(tab::IdOf(keep.Get())));
}

TEST_F(TabBarTest, ProtectedTabAsksAndEachAnswerHasItsResult) {
  struct Case {
    int button;
    Results results;
    bool stillOpen;
  };
  const Case cases[] = {
      {IDCANCEL, {u"cancelled"}, true},
      {IDYES, {u"unlocked"}, true},  // protection removed, tab kept
      {IDNO, {u"closed"}, false},    // protection removed, tab closed
  };
  Open(u"http://other.example/");
  // The box takes its relabelled buttons when it activates over a shown owner.
  HWND owner = CreateWindowExW(0, u"STATIC", u"owner", WS_POPUP | WS_VISIBLE, 100, 100, 600, 400, nullptr, nullptr,
                               nullptr, nullptr);
  for (const Case& c : cases) {
    model.properties.values[u"app.temp.messagebox-owner"] = tw::WideFormat(u"%lu", ULONG(ULONG_PTR(owner)));
    auto tab = Open(u"http://protected.example/");
    model.controller->SetNavigationLock(tab.Get(), 2);
    ASSERT_EQ(model.controller->IsCloseProtected(tab.Get()), 1);
    tw::testing::ScriptedBoxes boxes;
    std::u16string labels;
    boxes.Do([&](const tw::ModalBoxInfo& info) {
      for (int id : {IDYES, IDNO, IDCANCEL}) {
        WCHAR text[64] = {};
        GetDlgItemTextW(info.box, id, text, 64);
        labels += std::u16string(text) + u"|";
      }
      PostMessageW(info.box, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), 0);
    });
    EXPECT_EQ(model.Fire(u"TabBar.CloseTab", {{u"tab-id", tab::IdOf(tab.Get())}}), c.results) << c.button;
    EXPECT_EQ(Exists(tab::IdOf(tab.Get())), c.stillOpen);
    if (c.stillOpen) {
      EXPECT_EQ(model.controller->IsNavigationLocked(tab.Get()) == S_OK, c.button == IDCANCEL);
    }
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].caption, u"Tarnwick 6");
    EXPECT_EQ(boxes.shown()[0].text, u"保護されたタブを閉じようとしています");
    EXPECT_EQ(labels, u"保護を解除|タブを閉じる|キャンセル|");
  }
  DestroyWindow(owner);
}

TEST_F(TabBarTest, LockedGroupAsksUntilTheBoxIsTicked) {
  Open(u"http://other.example/");
  model.controller->SetGroupLock(Active().Get(), 2);
  model.properties.values[u"client.TabGroup-ConfirmWhenCloseTabInLockedGroup"] = u"true";
  auto first = Open(u"http://first.example/");
  {
    tw::testing::ScriptedBoxes boxes;
    boxes.Press(IDCANCEL);
    EXPECT_TRUE(model.Fire(u"TabBar.CloseTab", {{u"tab-id", tab::IdOf(first.Get())}}).empty());
    EXPECT_TRUE(Exists(tab::IdOf(first.Get())));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].caption, u"タブを閉じる");
    EXPECT_EQ(model.properties.values[u"client.TabGroup-ConfirmWhenCloseTabInLockedGroup"], u"true");
  }
  {
    tw::testing::ScriptedBoxes boxes;
    boxes.Do([](const tw::ModalBoxInfo& info) {
      CheckDlgButton(info.box, InputBox::kCheckBoxId, BST_CHECKED);
      PostMessageW(info.box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(model.Fire(u"TabBar.CloseTablet", {{u"tab-id", tab::IdOf(first.Get())}}), Results{u"closed"});
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].caption, u"Tablet を閉じる");
    EXPECT_EQ(model.properties.values[u"client.TabGroup-ConfirmWhenCloseTabInLockedGroup"], u"false");
  }
  // Ticked: the next close does not ask.
  auto second = Open(u"http://second.example/");
  tw::testing::ScriptedBoxes boxes;
  EXPECT_EQ(model.Fire(u"TabBar.CloseTab", {{u"tab-id", tab::IdOf(second.Get())}}), Results{u"closed"});
  EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(TabBarTest, ATabThatGoesWhileTheQuestionIsOpenGetsNoResult) {
  Open(u"http://other.example/");
  model.controller->SetGroupLock(Active().Get(), 2);
  model.properties.values[u"client.TabGroup-ConfirmWhenCloseTabInLockedGroup"] = u"true";
  auto tab = Open(u"http://going.example/");
  tw::testing::ScriptedBoxes boxes;
  boxes.Do([&](const tw::ModalBoxInfo& info) {
    model.manager->DeleteTab(tab.Get());
    PostMessageW(info.box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_TRUE(model.Fire(u"TabBar.CloseTab", {{u"tab-id", tab::IdOf(tab.Get())}}).empty());
}

TEST_F(TabBarTest, PinnedCloseMarksTheTabAndTheFrameIsHeldAroundTheDeletion) {
  Open(u"http://other.example/");
  auto tab = Open(u"http://pinned.example/");
  std::vector<int> holdsDuringRemoval;
  std::u16string allowed;
  auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([&](LPCWSTR, YzIEvent* event) {
    if (tab::EventParameter(event, u"event") == u"RemoveTab") {
      holdsDuringRemoval.push_back(model.frame->ActiveFrameHolds());
      allowed = TabText(tab.Get(), u"status-allow-close-anyway");
    }
    return event->Reserved();
  }));
  model.events->AddEventListener(u"TabGroup.Changed", listener.Get(), true);
  EXPECT_EQ(model.Fire(u"TabBar.CloseTablet", {{u"tab-id", tab::IdOf(tab.Get())}}), Results{u"closed"});
  model.events->RemoveEventListener(u"TabGroup.Changed", listener.Get());
  ASSERT_FALSE(holdsDuringRemoval.empty());
  EXPECT_EQ(holdsDuringRemoval[0], 1);
  EXPECT_EQ(allowed, u"true");
  EXPECT_EQ(model.frame->ActiveFrameHolds(), 0);
  // A reopened tab only counts down, and never below nothing.
  model.Fire(u"TabManager.Changed", {{u"event", u"LoadRecentlyTab"}, {u"timing", u"after"}});
  EXPECT_EQ(model.frame->ActiveFrameHolds(), 0);
}

TEST_F(TabBarTest, PinAndNavigationLockCommandsRedrawTheTabButLockCommandsDoNot) {
  struct Case {
    const char16_t* command;
    const char16_t* pin;
    bool locked;
    bool redrawn;
  };
  const Case cases[] = {
      {u"TabBar.Tablet", u"pinned", false, true},
      {u"TabBar.ToggleTabletStatus", u"", false, true},
      {u"TabBar.ToggleTabletStatus", u"pinned", false, true},
      {u"TabBar.Untablet", u"", false, true},
      {u"TabBar.NavigationLock.Lock", u"", true, true},
      {u"TabBar.NavigationLock.Toggle", u"", false, true},
      {u"TabBar.NavigationLock.Toggle", u"", true, true},
      {u"TabBar.NavigationLock.UnLock", u"", false, true},
      {u"TabBar.Lock", u"", true, false},
      {u"TabBar.ToggleLockStatus", u"", false, false},
      {u"TabBar.ToggleLockStatus", u"", true, false},
      {u"TabBar.Unlock", u"", false, false},
  };
  auto tab = Open(u"http://target.example/");
  Events redraws, stripUpdates;
  model.Record(u"TabBarControl.UpdateTab", &redraws);
  model.Record(u"XmlWidget.Update", &stripUpdates);
  for (const Case& c : cases) {
    redraws.clear();
    stripUpdates.clear();
    HRESULT hr = E_FAIL;
    model.Fire(c.command, {}, &hr);
    const std::string command(c.command, c.command + std::u16string(c.command).size());
    EXPECT_EQ(hr, S_OK) << command;
    EXPECT_EQ(TabText(tab.Get(), u"status-pin") == u"pinned", std::u16string(c.pin) == u"pinned") << command;
    EXPECT_EQ(model.controller->IsNavigationLocked(tab.Get()) == S_OK, c.locked) << command;
    // The model's own change announcement may redraw the tab as well; the strip update is the
    // command's alone.
    EXPECT_EQ(stripUpdates.size(), c.redrawn ? 1u : 0u) << command;
    if (c.redrawn) {
      EXPECT_FALSE(redraws.empty()) << command;
    }
    for (auto& redraw : redraws) EXPECT_EQ(redraw[u"tab-id"], tab::IdOf(tab.Get()));
  }
}

TEST_F(TabBarTest, TabChangesRedrawTheTabOnlyForPinAndLockKeys) {
  auto tab = Open(u"http://changed.example/");
  Events redraws;
  model.Record(u"TabBarControl.UpdateTab", &redraws);
  for (const char16_t* key : {u"title", u"z-order"}) {
    model.Fire(u"Tab.Changed", {{u"event", u"SetProperty"}, {u"timing", u"after"}, {u"tab-id", tab::IdOf(tab.Get())},
                                {u"key", key}});
  }
  EXPECT_TRUE(redraws.empty());
  model.Fire(u"Tab.Changed", {{u"event", u"SetProperty"}, {u"timing", u"after"}, {u"tab-id", tab::IdOf(tab.Get())},
                              {u"key", u"status-pin"}});
  EXPECT_EQ(redraws.size(), 1u);
}

TEST_F(TabBarTest, StripElementStaysEmptyWithoutTheThumbnailPlugin) {
  auto document = ComPtr<YzIXmlDocument>();
  model.xml->CreateDocument(u"<widget id=\"TabToolBarTop\"><a/><b/></widget>", document.Put());
  auto element = widget_access::Root(document.Get());
  auto* provider = model.bar->Provider();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(provider->BuildElement(element.Get(), 0), S_OK);
    EXPECT_EQ(widget_access::ChildCount(element.Get()), 0);
  }
  EXPECT_EQ(widget_access::OwnTextByName(element.Get(), u"widget-id", u"<none>"), u"<none>");
  EXPECT_EQ(provider->BuildElement(nullptr, 0), E_INVALIDARG);
  EXPECT_EQ(model.Fire(u"TabBar.ShowDazudUved"), Results{});
  EXPECT_TRUE(model.actions->actions.count(u"TabToNewGroup"));
}

TEST_F(TabBarTest, CommandsThatPassTheTargetTabOnAndStripReflections) {
  auto tab = Open(u"http://target.example/");
  const std::u16string id = tab::IdOf(tab.Get());
  struct Case {
    const char16_t* command;
    std::vector<std::pair<LPCWSTR, std::u16string>> parameters;
    const char16_t* fired;  // the event that follows
    const char16_t* key;    // and one of its parameters
    std::u16string value;
  };
  const Case cases[] = {
      {u"Tab.OpenBookmarkDialog", {}, u"BookmarkStatusItem.OpenBookmarkDialog", u"tab-id", id},
      // The controller closes the segment: later commands no longer have this tab.
      {u"TabBar.CloseTabSegment", {}, u"TabController.CloseTabSegment", u"tab-id", id},
      {u"Panel.RequestPopup", {{u"anchor", u"left"}}, u"Panel.ShowChanged", u"id", u"TabToolBarTop-ShowPanel-lb"},
      {u"Browser.Changed", {{u"event", u"SetTitle"}}, u"XmlWidget.Update", u"target-id", u"TabToolBarTop"},
      {u"XmlWidgetPopup.DoModal", {{u"id", u"tabhover-popup"}, {u"timing", u"before"}}, u"XmlWidget.UpdateNow",
       u"target-id", u"TabHoverPopup"},
  };
  for (const Case& c : cases) {
    Events fired;
    model.Record(c.fired, &fired);
    auto dictionary = tab::MakeParameters({});
    for (auto& [key, value] : c.parameters) dictionary->SetValue(key, value.c_str());
    model.events->FireEventNow(c.command, dictionary.Get(), nullptr);
    ASSERT_FALSE(fired.empty()) << std::u16string(c.command).size();
    EXPECT_EQ(fired[0][c.key], c.value);
  }
  // Sub-events that change nothing on the strip fire nothing.
  Events updates;
  model.Record(u"XmlWidget.Update", &updates);
  model.Fire(u"Browser.Changed", {{u"event", u"OnBrowseBegin"}});
  EXPECT_TRUE(updates.empty());

  // The action hands its own arguments on to whoever makes the new group.
  Events newGroups;
  model.Record(u"TabDragPopup.NewGroup", &newGroups);
  auto arguments = tab::MakeParameters({{u"tab-id", id}});
  ASSERT_TRUE(model.actions->actions.count(u"TabToNewGroup"));
  model.actions->actions[u"TabToNewGroup"].second->Execute(arguments.Get());
  ASSERT_EQ(newGroups.size(), 1u);
  EXPECT_EQ(newGroups[0][u"tab-id"], id);
}

// --- menus ---

TEST_F(TabBarTest, TabMenuShowsLockAutoRefreshAndTheGroupsToMoveTo) {
  struct Case {
    const char16_t* interval;
    const char16_t* ticked;
  };
  const Case cases[] = {
      {u"45", u"SetAutoRefresh"}, {u"0", u"StopAutoRefresh"}, {u"", u"StopAutoRefresh"}, {u"30", u"AutoRefresh30"},
      {u"300", u"AutoRefresh300"}, {u"99999999999", u"StopAutoRefresh"},  // out of range reads as none
  };
  const char16_t* items[] = {u"StopAutoRefresh", u"AutoRefresh15",  u"AutoRefresh30", u"AutoRefresh60",
                             u"AutoRefresh180",  u"AutoRefresh300", u"SetAutoRefresh"};
  auto tab = Open(u"http://menu.example/");
  model.controller->SetNavigationLock(tab.Get(), 2);
  model.properties.values[u"client.StdActions-DisableAllAutoRefresh"] = u"true";
  for (const Case& c : cases) {
    tab::SetTabText(tab.Get(), u"auto-refresh", c.interval);
    model.Fire(u"XmlWidgetPopup.ShowMenu", {{u"id", u"tab-menu"}, {u"timing", u"before"}});
    for (const char16_t* item : items)
      EXPECT_EQ(model.Attribute(u"tab-menu", item, u"check"), std::u16string(item) == c.ticked ? u"true" : u"false")
          << std::u16string(item).size() << " for " << std::u16string(c.interval).size();
  }
  EXPECT_EQ(model.Attribute(u"tab-menu", u"Lock", u"check"), u"true");
  EXPECT_EQ(model.Attribute(u"tab-menu", u"DisableAllAutoRefresh", u"check"), u"true");
  EXPECT_EQ(model.Attribute(u"tab-menu", u"DisableActiveAutoRefresh", u"enabled"), u"false");

  auto move = widget_access::FindElement(model.popup->Menu(u"tab-menu").Get(), u"tool-menu-move-group");
  ASSERT_EQ(widget_access::ChildCount(move.Get()), 6) << "the stale entry is gone, one entry a group";
  ComPtr<YzITabGroup> current;
  model.manager->GetCurrentGroupOrFirst(current.Put());
  INT currentIndex = -1;
  model.manager->GetGroupIndex(current.Get(), &currentIndex);
  for (int i = 0; i < 6; ++i) {
    auto entry = widget_access::Child(move.Get(), i);
    const bool isCurrent = i == currentIndex;
    EXPECT_EQ(widget_access::OwnTextByName(entry.Get(), u"check"), isCurrent ? u"true" : u"false");
    EXPECT_EQ(widget_access::OwnTextByName(entry.Get(), u"enabled"), isCurrent ? u"false" : u"true");
    EXPECT_FALSE(widget_access::OwnTextByName(entry.Get(), u"name").empty());
    EXPECT_EQ(widget_access::OwnTextByName(entry.Get(), u"event"),
              u"TabController.MoveGroup({'tab-id':'" + tab::IdOf(tab.Get()) + u"', 'group-id':'" +
                  tab::IdOf(model.Group(i).Get()) + u"' })");
  }

  // The menu closing ends the tab's time as the commands' target.
  auto other = Open(u"http://other.example/");
  Active()->SetTargetTab(tab.Get());
  model.Fire(u"XmlWidgetPopup.MenuClosed", {{u"id", u"tab-menu"}, {u"timing", u"after"}});
  ComPtr<YzITab> target;
  Active()->GetTargetTab(target.Put());
  EXPECT_EQ(tab::IdOf(target.Get()), tab::IdOf(other.Get()));
}

TEST_F(TabBarTest, RecentlyClosedMenuListsUpToTheLimit) {
  const auto profile = std::filesystem::path(root.path()) / "profile";
  std::filesystem::create_directories(profile);
  model.directories.paths[u"user.setting.client"] = tw::Utf8ToUtf16(profile.string());
  model.RemakeManager();
  model.Fire(u"XmlWidgetPopup.ShowMenu", {{u"id", u"command-undotab-menu"}, {u"timing", u"before"}});
  auto empty = model.popup->Menu(u"command-undotab-menu");
  ASSERT_TRUE(empty);
  EXPECT_EQ(widget_access::ChildCount(widget_access::Root(empty.Get()).Get()), 3);
  EXPECT_EQ(model.Attribute(u"command-undotab-menu", u"undotab-menu-clear", u"enabled"), u"false");
  EXPECT_EQ(model.Attribute(u"command-undotab-menu", u"undotab-menu-0", u"name"), u"アイテムなし");
  EXPECT_EQ(model.Attribute(u"command-undotab-menu", u"undotab-menu-0", u"enabled"), u"false");

  model.manager->Recent().LoadRecentlyClosed();
  model.properties.values[u"client.RecentlyHistoryManagerSetting-ItemMax"] = u"5";
  Open(u"http://stays.example/");
  std::vector<ComPtr<YzITab>> closed;
  for (int i = 0; i < 12; ++i) {
    auto tab = Open(u"http://closed" + std::u16string(1, char16_t(u'a' + i)) + u".example/");
    closed.push_back(tab);
    ASSERT_EQ(model.manager->DeleteTab(tab.Get()), S_OK);
  }
  model.Fire(u"XmlWidgetPopup.ShowMenu", {{u"id", u"command-undotab-menu"}, {u"timing", u"before"}});
  auto menu = model.popup->Menu(u"command-undotab-menu");
  auto rootElement = widget_access::Root(menu.Get());
  ASSERT_EQ(widget_access::ChildCount(rootElement.Get()), 7);
  EXPECT_EQ(model.Attribute(u"command-undotab-menu", u"undotab-menu-clear", u"enabled"), u"true");
  EXPECT_EQ(widget_access::OwnTextByName(widget_access::Child(rootElement.Get(), 1).Get(), u"name"), u"-");
  auto newest = widget_access::Child(rootElement.Get(), 2);
  EXPECT_EQ(widget_access::OwnTextByName(newest.Get(), u"id"), u"undotab-menu-http://closedl.example/0");
  EXPECT_EQ(widget_access::OwnTextByName(newest.Get(), u"event"),
            u"TabManager.Action.PopRecentlyHistory({'tab-id':'" + tab::IdOf(closed.back().Get()) + u"'})");
  EXPECT_EQ(widget_access::OwnTextByName(newest.Get(), u"icon"), u"favicon://http://closedl.example/");
}

TEST_F(TabBarTest, TabListMenuMarksTheActiveTabAndSkipsClosingTabs) {
  auto first = Open(u"http://one.example/");
  auto second = Open(u"http://two.example/");
  Active()->SetActiveTab(first.Get());
  model.Fire(u"XmlWidgetPopup.ShowMenu", {{u"id", u"tablist-menu"}, {u"timing", u"before"}});
  auto menu = model.popup->Menu(u"tablist-menu");
  ASSERT_TRUE(menu);
  EXPECT_EQ(widget_access::ChildCount(widget_access::Root(menu.Get()).Get()), Count(Active().Get()));
  const std::u16string one = u"tablist-menu-" + tab::IdOf(first.Get());
  const std::u16string two = u"tablist-menu-" + tab::IdOf(second.Get());
  EXPECT_EQ(model.Attribute(u"tablist-menu", one, u"bold"), u"true");
  EXPECT_EQ(model.Attribute(u"tablist-menu", two, u"bold"), u"false");
  EXPECT_EQ(model.Attribute(u"tablist-menu", two, u"event"), u"TabBar.SelectTab({'tab-id':'" + tab::IdOf(second.Get()) + u"'})");
  EXPECT_EQ(model.Attribute(u"tablist-menu", two, u"drag-object"), u"tab://" + tab::IdOf(second.Get()));
  EXPECT_EQ(model.Attribute(u"tablist-menu", two, u"onDragEvent"), u"TablistMenu.DragEvent");
}

// The popup frames by number, each with a tab of its own.
class FakePopupFrames final : public tw::ComObject<FakePopupFrames, core_library::testing::NullPopupFrameManager> {
 public:
  STDMETHODIMP GetFrameNumbers(YzIArray** numbers) override {
    auto array = YziArray::Create();
    for (const auto& number : list) array->Add(number.Get());
    *numbers = array.Detach();
    return S_OK;
  }
  STDMETHODIMP GetFrameTab(INT number, YzITab** tab) override {
    auto it = frames.find(number);
    if (it == frames.end()) return E_FAIL;
    *tab = ComPtr<YzITab>(it->second).Detach();
    return S_OK;
  }
  std::vector<UnknownPtr> list;
  std::map<INT, ComPtr<YzITab>> frames;
};

TEST_F(TabBarTest, PopupFrameMenuListsTheOpenFramesAfterTheCloseAllItem) {
  auto frames = ComPtr<FakePopupFrames>(FakePopupFrames::Make());
  model.plugins.Add("PopupFrameManager", static_cast<YzIPopupFrameManager*>(frames.Get()));
  const tab::TextPairs show = {{u"id", u"popupfame-list-menu"}, {u"timing", u"before"}};
  model.Fire(u"XmlWidgetPopup.ShowMenu", show);
  auto empty = model.popup->Menu(u"popupfame-list-menu");
  ASSERT_TRUE(empty);
  auto emptyRoot = widget_access::Root(empty.Get());
  ASSERT_EQ(widget_access::ChildCount(emptyRoot.Get()), 3);
  EXPECT_EQ(model.Attribute(u"popupfame-list-menu", u"popupfame-list-menu-remove-all", u"event"),
            u"PopupFrame.RemoveAll({})");
  EXPECT_EQ(widget_access::OwnTextByName(widget_access::Child(emptyRoot.Get(), 1).Get(), u"name"), u"-");
  auto none = widget_access::Child(emptyRoot.Get(), 2);
  EXPECT_EQ(widget_access::OwnTextByName(none.Get(), u"name"), u"なし");
  EXPECT_EQ(widget_access::OwnTextByName(none.Get(), u"enabled"), u"false");

  // A number that does not read as one asks for frame 0; a frame that has gone is left out.
  auto three = Open(u"http://three.example/", false);
  tab::SetTabText(three.Get(), u"title", u"Three");
  auto zero = Open(u"http://zero.example/", false);
  frames->frames = {{3, three}, {0, zero}};
  frames->list = {UnknownPtr(MakeIntVariant(3).Get()), UnknownPtr(ComPtr<YzIString>::Adopt(YziString::FromStdString(u"gone")).Get()),
                  UnknownPtr(MakeIntVariant(9).Get())};
  model.Fire(u"XmlWidgetPopup.ShowMenu", show);
  auto menu = model.popup->Menu(u"popupfame-list-menu");
  ASSERT_EQ(widget_access::ChildCount(widget_access::Root(menu.Get()).Get()), 4);
  const std::u16string threeItem = u"popupfame-list-menu-" + tab::IdOf(three.Get());
  EXPECT_EQ(model.Attribute(u"popupfame-list-menu", threeItem, u"event"),
            u"PopupFrame.ActivePopupFrame({'frame-no':'3'})");
  EXPECT_EQ(model.Attribute(u"popupfame-list-menu", threeItem, u"name"), u"Three");
  EXPECT_EQ(model.Attribute(u"popupfame-list-menu", threeItem, u"icon"), u"favicon://http://three.example/");
  EXPECT_EQ(model.Attribute(u"popupfame-list-menu", u"popupfame-list-menu-" + tab::IdOf(zero.Get()), u"event"),
            u"PopupFrame.ActivePopupFrame({'frame-no':'0'})");
  model.plugins.Remove("PopupFrameManager");
}

TEST_F(TabBarTest, MouseCommandsFollowTheirSetting) {
  struct Case {
    const char16_t* event;
    const char16_t* key;
    const char16_t* value;
    HRESULT result;
    const char16_t* effect;  // what the command was seen to do
  };
  const Case cases[] = {
      {u"Tab.RMouseDown", u"client.TabDockSetting-RightClick", u"popup", S_OK, u"menu"},
      {u"Tab.DblClick", u"client.TabDockSetting-LeftDblClick", u"reload", S_OK, u"refresh"},
      {u"Tab.MMouseDown", u"client.TabDockSetting-WheelClick", u"back", S_OK, u"goback"},
      {u"Tab.DblClick", u"client.TabDockSetting-LeftDblClick", u"navilock", S_OK, u"locked"},
      {u"Tab.RMouseDown", u"client.TabDockSetting-RightClick", u"none", S_OK, u""},
      {u"Tab.RMouseDown", u"client.TabDockSetting-RightClick", u"sideways", E_FAIL, u""},
      {u"Tab.MMouseDown", u"client.TabDockSetting-WheelClick", u"close", S_OK, u"closed"},
  };
  Open(u"http://other.example/");
  auto tab = Open(u"http://mouse.example/");
  auto* browser = static_cast<FakeBrowser*>(tab::BrowserOf(tab.Get()).Get());
  ASSERT_TRUE(browser);
  Events menus, redraws;
  model.Record(u"XmlWidget.MenuOpen", &menus);
  model.Record(u"TabBarControl.UpdateTab", &redraws);
  for (const Case& c : cases) {
    menus.clear();
    redraws.clear();
    browser->log.clear();
    model.properties.values[c.key] = c.value;
    auto parameters = tab::MakeParameters({{u"id", u"strip"}, {u"window-id", u"MainWindow"},
                                           {u"tab-id", tab::IdOf(tab.Get())}, {u"screen-x", u"-12"},
                                           {u"screen-y", u"340"}});
    const HRESULT hr = model.bar->Dispatch(c.event, Event::Create(parameters.Get(), nullptr).Get());
    const std::u16string effect = c.effect;
    EXPECT_EQ(hr, c.result) << std::u16string(c.value).size();
    EXPECT_EQ(menus.size(), effect == u"menu" ? 1u : 0u);
    if (effect == u"menu") {
      EXPECT_EQ(menus[0][u"menu-id"], u"tab-menu");
      EXPECT_EQ(menus[0][u"menu-parent-id"], tab::IdOf(tab.Get()));
      EXPECT_EQ(menus[0][u"screen-x"], u"-12");
      EXPECT_EQ(menus[0][u"screen-y"], u"340");
    }
    if (effect == u"refresh" || effect == u"goback") {
      ASSERT_FALSE(browser->log.empty());
      EXPECT_EQ(browser->log.back(), effect);
    }
    if (effect == u"locked") {
      EXPECT_EQ(model.controller->IsNavigationLocked(tab.Get()), S_OK);
    }
    if (effect == u"closed") {
      EXPECT_FALSE(Exists(tab::IdOf(tab.Get())));
      break;
    }
    if (c.result == S_OK) {
      EXPECT_FALSE(redraws.empty()) << "every listed value redraws the tab";
    }
    if (effect == u"locked") model.controller->SetNavigationLock(tab.Get(), 1);
  }
}

}  // namespace
