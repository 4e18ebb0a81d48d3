/*
 * Checks how a section list numbers, finds and rearranges the tab images of a strip. Each test
 * builds a fresh Strip of five tabs, whose images live in a deque while the list and its sections
 * work with their addresses. A change made through the list or a section has to show in the flat
 * order and the lookup by id without a further call. The last test hands such a list to the layout
 * and reads the section edges and the active tab from its attributes.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "images/TabImage.h"

namespace {

struct Strip {
  // Tab images "a".."e": "a", "b" in the first section, "c", "d", "e" in the second.
  Strip() {
    list.BeginUpdate();
    TTabImageSection* first = list.AddSection(-1);
    TTabImageSection* second = list.AddSection(-1);
    for (const char16_t* id : {u"a", u"b"}) first->Add(&images.emplace_back(ComPtr<YzITab>(), id));
    for (const char16_t* id : {u"c", u"d", u"e"}) second->Add(&images.emplace_back(ComPtr<YzITab>(), id));
    list.EndUpdate();
  }
  std::u16string Order() const {
    std::u16string order;
    for (int i = 0; i < list.TabCount(); ++i) order += list[i]->TabId();
    return order;
  }
  // A deque leaves its elements in place when it grows at the end, so the addresses given to the
  // sections stay valid; a vector could move them. It stands before the list so that the images
  // outlive it.
  std::deque<TTabImage> images;
  TTabImageSectionList list;
};

TEST(TabImageSections, TheFlatIndexAndTheNeighboursRunAcrossSections) {
  Strip strip;
  EXPECT_EQ(strip.Order(), u"abcde");
  TTabImage* c = strip.list.FindTabImageFromId(u"c");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->CacheIndex, 2);
  EXPECT_EQ(c->CacheIndexInSection, 0);
  EXPECT_EQ(strip.list.PrevTab(c)->TabId(), u"b");
  EXPECT_TRUE(strip.list.IsLeftSectionEdge(c));
  EXPECT_TRUE(strip.list.IsRightSectionEdge(strip.list.FindTabImageFromId(u"b")));
  EXPECT_EQ(strip.list.PrevTab(strip.list[0]), nullptr);
  EXPECT_EQ(strip.list.NextTab(strip.list[4]), nullptr);
  EXPECT_EQ(strip.list[5], nullptr);
  EXPECT_EQ(strip.list[-1], nullptr);
  EXPECT_EQ(strip.list.FindTabImageFromId(u"x"), nullptr);

  strip.list.RemoveTab(c);
  EXPECT_EQ(c->TabSection, nullptr);
  EXPECT_EQ(strip.Order(), u"abde");
  EXPECT_EQ(strip.list.FindTabImageFromId(u"c"), nullptr);
  // "d" came right after "c" in the second section, so it moves up from 1 to 0.
  EXPECT_EQ(strip.list.FindTabImageFromId(u"d")->CacheIndexInSection, 0);
}

TEST(TabImageSections, SwapsExchangePlacesWithinAndAcrossSections) {
  Strip strip;
  TTabImage* a = strip.list.FindTabImageFromId(u"a");
  TTabImage* b = strip.list.FindTabImageFromId(u"b");
  TTabImage* e = strip.list.FindTabImageFromId(u"e");
  strip.list.Swap(a, b);
  EXPECT_EQ(strip.Order(), u"bacde");
  // Positions 1 and 4 of "bacde" change places. They lie in different sections, so the TabSection
  // of both images has to change too.
  strip.list.Swap(a, e);
  EXPECT_EQ(strip.Order(), u"becda");
  EXPECT_EQ(a->TabSection, strip.list.Section(1));
  EXPECT_EQ(e->TabSection, strip.list.Section(0));
  TTabImage loose;
  strip.list.Swap(a, &loose);  // not in a section: nothing
  EXPECT_EQ(strip.Order(), u"becda");
}

TEST(TabImageSections, TheLaterOfTwoTabsWithOneIdWinsAndUnbalancedUpdatesFail) {
  Strip strip;
  TTabImage twin(ComPtr<YzITab>(), u"a");
  strip.list.Section(1)->Add(&twin);
  EXPECT_EQ(strip.list.FindTabImageFromId(u"a"), &twin);
  try {
    // No update is open here, as the Strip constructor closed its own, so this call has to throw.
    strip.list.EndUpdate();
    FAIL() << "no error";
  } catch (const EUpdateCacheError& error) {
    EXPECT_STREQ(error.what(), "Failed to Update Cache");
  }
  // Still usable afterwards.
  strip.list.BeginUpdate();
  strip.list.EndUpdate();
  // The five tabs of the Strip and the twin: sharing an id hides the first "a" from the lookup but
  // does not remove it.
  EXPECT_EQ(strip.list.TabCount(), 6);
}

TEST(TabImageSections, TheLayoutReadsTheSectionsAndTheActiveTab) {
  Strip strip;
  strip.list.FindTabImageFromId(u"d")->Active_ = true;
  TTabGroupViewLayout layout;
  layout.Sections = &strip.list;
  layout.OnGetTargetViewSize = [] { return TSizeD(1000, 53); };
  auto attributes = layout.layoutAttributes();
  ASSERT_EQ(attributes.Count(), 5u);
  EXPECT_TRUE(attributes[3].active);
  EXPECT_TRUE(attributes[1].rightSectionEdge);
  EXPECT_TRUE(attributes[2].leftSectionEdge);
}

}  // namespace
