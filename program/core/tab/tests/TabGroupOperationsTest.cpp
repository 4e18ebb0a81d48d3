// The controller's group operations: stepping groups, renaming, the bookmark dialog hand-over
// and the group for new tabs while search results are current.
#include <gtest/gtest.h>

#include "TabTestSupport.h"
#include "core_library/InputBox.h"
#include "core_library/testing/FakeBookmarkManager.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/VirtualClock.h"

namespace {

using namespace tab_testing;

class TabGroupOperationsTest : public ::testing::Test {
 protected:
  // The HRESULT is dropped; callers compare the returned pointer, so a wrong group fails their
  // check.
  ComPtr<YzITabGroup> Current() {
    ComPtr<YzITabGroup> group;
    model.manager->GetCurrentGroupOrFirst(group.Put());
    return group;
  }

  // Members are built from top to bottom and destroyed in reverse, so the platform root and the
  // clock exist before the model and outlast it.
  tw::testing::ScopedPlatformRoot root;
  tw::testing::VirtualClock clock;
  TabModel model;
};

TEST_F(TabGroupOperationsTest, SteppingGroupsWrapsAtBothEnds) {
  INT count = 0;
  model.manager->GetGroupCount(&count);
  // Starting on the last group makes both steps cross an end: with six groups the index goes from
  // 5 to 0 and back to 5.
  model.manager->SetCurrentGroup(model.Group(count - 1).Get());
  EXPECT_EQ(model.controller->SelectNextGroup(), S_OK);
  EXPECT_EQ(Current().Get(), model.Group(0).Get());
  EXPECT_EQ(model.controller->SelectPreviousGroup(), S_OK);
  EXPECT_EQ(Current().Get(), model.Group(count - 1).Get());
}

TEST_F(TabGroupOperationsTest, ANewGroupComesLastWithOneActiveTabAndMayBePrivate) {
  INT before = 0;
  model.manager->GetGroupCount(&before);
  // Read before the groups are made, because the later check compares against it. Holding a
  // reference keeps the group alive until then.
  const ComPtr<YzITabGroup> current = Current();
  ComPtr<YzITabGroup> plain, hidden;
  ASSERT_EQ(model.controller->CreateGroup(plain.Put()), S_OK);
  auto options = tab::MakeParameters({{u"private", u"true"}});
  ASSERT_EQ(model.controller->CreateGroupWithOptions(options.Get(), hidden.Put()), S_OK);
  INT after = 0;
  model.manager->GetGroupCount(&after);
  EXPECT_EQ(after, before + 2);
  // Creation order is kept at the end of the list: with 6 groups before, plain sits at index 6 and
  // hidden at 7.
  EXPECT_EQ(model.Group(after - 2).Get(), plain.Get());
  EXPECT_EQ(model.Group(after - 1).Get(), hidden.Get());
  EXPECT_EQ(Current().Get(), current.Get()) << "the shown group stays";
  for (auto* group : {plain.Get(), hidden.Get()}) {
    INT tabs = 0;
    group->GetTabCount(&tabs);
    EXPECT_EQ(tabs, 1);
    ComPtr<YzITab> first, active;
    group->GetTab(0, first.Put());
    group->GetActiveTab(active.Put());
    // Without the test of first, two null pointers would compare equal and pass for an active tab.
    EXPECT_TRUE(first && first.Get() == active.Get());
  }
  // Compared with NE rather than with one fixed text, so a missing property and any value but
  // "true" both count as not private.
  EXPECT_NE(tab::GroupText(plain.Get(), u"private"), u"true");
  EXPECT_EQ(tab::GroupText(hidden.Get(), u"private"), u"true");
  EXPECT_EQ(model.controller->CreateGroup(nullptr), E_POINTER);
}

TEST_F(TabGroupOperationsTest, RenameChangesTheTitleOnlyForANewNonEmptyText) {
  struct Case {
    const char16_t* typed;
    int button;
    HRESULT result;
    const char16_t* title;
  };
  // The rows depend on their order. The first sets the title to "Reading", the second types the
  // same text and gets S_FALSE because of it, and the last two expect that title to survive an
  // empty text and a cancel.
  const Case cases[] = {
      {u"Reading", IDOK, S_OK, u"Reading"},
      {u"Reading", IDOK, S_FALSE, u"Reading"},  // unchanged
      {u"", IDOK, S_FALSE, u"Reading"},
      {u"Other", IDCANCEL, S_FALSE, u"Reading"},
  };
  model.properties.values[u"app.product.name"] = u"Tarnwick";
  auto group = model.Group(2);
  group->SetProperty(u"title", u"Before");
  for (const Case& c : cases) {
    // A fresh script for each row keeps the count of shown boxes at one; a shared one would add up
    // over the loop.
    tw::testing::ScriptedBoxes boxes;
    boxes.SetTextAndPress(InputBox::kEditId, c.typed, c.button);
    EXPECT_EQ(model.controller->RenameGroup(group.Get()), c.result);
    EXPECT_EQ(tab::GroupText(group.Get(), u"title"), c.title);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].caption, u"Tarnwick");
  }
  EXPECT_EQ(model.controller->RenameGroup(nullptr), E_INVALIDARG);
}

TEST_F(TabGroupOperationsTest, BookmarkingAGroupNeedsTheDialogAndHandsItTheGroupWithAFreeLabelColour) {
  auto group = model.Group(3);
  group->SetProperty(u"title", u"Trips");
  // Index 3 is the group's own numbering. The dialog receives 0 for the same colour, so the two
  // scales must not be mixed.
  group->SetProperty(u"color-index", u"3");
  EXPECT_EQ(model.controller->AddGroupToBookmarks(group.Get()), E_FAIL);
  std::vector<std::map<std::u16string, std::u16string>> asked;
  model.Record(u"AddAllToBookmarkDialog", &asked);
  EXPECT_TRUE(asked.empty());
  // A bare IUnknown is enough here: the controller needs the plugin to be registered, while the
  // data reaches the test through the recorded event.
  model.plugins.Add("BookmarkDialog", static_cast<IUnknown*>(&model.presence));
  EXPECT_EQ(model.controller->AddGroupToBookmarks(group.Get()), S_OK);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0][u"group-id"], tab::IdOf(group.Get()));
  EXPECT_EQ(asked[0][u"title"], u"Trips");
  // The dialog gets the label colour for the red group: red itself while no label has it...
  EXPECT_EQ(asked[0][u"color-index"], u"0");
  // ...and the next of red's colours once a label is red.
  core_library::testing::FakeBookmarkManager store;
  // This label occupies colour 0, the value handed over in the first call, so the second call has
  // to move on to 19.
  store.labels = {{u"{red-label}", 3, u"0"}};
  model.plugins.Add("BookmarkManagerV3", static_cast<YzIBookmarkManagerV3*>(&store));
  EXPECT_EQ(model.controller->AddGroupToBookmarks(group.Get()), S_OK);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1][u"color-index"], u"19");
  // The store is a local of this test while the model belongs to the fixture and lives longer, so
  // the entry must go before the store does.
  model.plugins.Remove("BookmarkManagerV3");
  model.plugins.Remove("BookmarkDialog");
}

TEST_F(TabGroupOperationsTest, NewTabsLeaveTheSearchResultGroupAsTheSettingSays) {
  auto search = model.Group(5);
  ComPtr<YzITabGroup> defaultGroup;
  model.manager->GetDefaultGroup(defaultGroup.Put());
  ComPtr<YzITabGroup> group;
  // Not the search-result group: the caller keeps the current group.
  EXPECT_EQ(model.controller->GetGroupForNewTab(group.Put()), S_FALSE);

  model.manager->SetCurrentGroup(search.Get());
  search->SetProperty(u"name", u"SearchResultGroup");
  search->SetProperty(u"z-order", u"0");
  // Nothing was activated before the search results: "before" has no group to give.
  model.properties.values[u"client.TabGroup-TabGroupForNewTab"] = u"before";
  // S_OK with an empty group differs from S_FALSE: the setting was applied but found no group,
  // whereas S_FALSE tells the caller to stay with the current one.
  EXPECT_EQ(model.controller->GetGroupForNewTab(group.Put()), S_OK);
  EXPECT_FALSE(group);

  // Of the stamps below the search group's 50, which are 20 and 40, the highest wins, so "before"
  // gives group 2. The 70 of group 3 is higher but lies after the search.
  search->SetProperty(u"z-order", u"50");
  model.Group(0)->SetProperty(u"z-order", u"20");
  model.Group(2)->SetProperty(u"z-order", u"40");
  model.Group(3)->SetProperty(u"z-order", u"70");  // after the search results: not "before"
  struct Case {
    const char16_t* setting;
    HRESULT result;
    YzITabGroup* expected;
  };
  // An unknown word such as "sideways" behaves like "current".
  const Case cases[] = {
      {u"default", S_OK, defaultGroup.Get()},
      {u"new", S_OK, search.Get()},
      {u"before", S_OK, model.Group(2).Get()},
      {u"current", S_FALSE, nullptr},
      {u"sideways", S_FALSE, nullptr},
  };
  // The variable group is reused across rows. The "before" row leaves group 2 in it, so the null
  // expected for "current" also shows that an old result does not linger.
  for (const Case& c : cases) {
    model.properties.values[u"client.TabGroup-TabGroupForNewTab"] = c.setting;
    EXPECT_EQ(model.controller->GetGroupForNewTab(group.Put()), c.result) << std::u16string(c.setting).size();
    EXPECT_EQ(group.Get(), c.expected);
  }
  EXPECT_EQ(model.controller->GetGroupForNewTab(nullptr), E_POINTER);
}

}  // namespace
