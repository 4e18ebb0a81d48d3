#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/SearchLists.h"
#include "framework/ThreadDictionary.h"

namespace {

const void* At(std::uintptr_t address) { return reinterpret_cast<const void*>(address); }

struct Counted {
  explicit Counted(int& gone) : gone_(gone) {}
  ~Counted() { ++gone_; }
  int& gone_;
};

TEST(PointerSearchList, KeysOrderAtFullPointerWidth) {
  // Above 2^31 a 32-bit signed comparison would put these before the small ones.
  const std::vector<std::uintptr_t> added = {0x9000'0000u, 0x10u, 0xFFFF'FFFF'0000'0000u, 0x8000'0000u, 0x2000u};
  int a = 1, b = 2;
  TPointerSearchList<int> list;
  for (std::uintptr_t address : added) list.Add(At(address), address == 0x8000'0000u ? &a : &b);
  std::vector<std::uintptr_t> order;
  for (int i = 0; i < list.Count(); ++i) order.push_back(reinterpret_cast<std::uintptr_t>(list.Items(i)));
  EXPECT_EQ(order, (std::vector<std::uintptr_t>{0x10u, 0x2000u, 0x8000'0000u, 0x9000'0000u, 0xFFFF'FFFF'0000'0000u}));
  EXPECT_EQ(list.FindObject(At(0x8000'0000u)), &a);
  EXPECT_EQ(list.FindObject(At(0x8000'0001u)), nullptr);
  int index = -1;
  EXPECT_FALSE(list.Find(At(0x3000u), index));
  EXPECT_EQ(index, 2);  // where it would go
}

TEST(PointerSearchList, DuplicatesAreIgnoredAcceptedOrRefused) {
  struct Case {
    TDuplicates duplicates;
    int countAfter;
    bool throws;
  };
  for (const Case& c : {Case{TDuplicates::Ignore, 2, false}, Case{TDuplicates::Accept, 3, false},
                        Case{TDuplicates::Error, 2, true}}) {
    TIntegerSearchList<int> list;
    list.Duplicates = c.duplicates;
    list.Add(5, nullptr);
    list.Add(-7, nullptr);
    if (c.throws) {
      try {
        list.Add(5, nullptr);
        ADD_FAILURE() << "a duplicated key was added";
      } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Cannot add duplicated pointer.");
      }
    } else {
      EXPECT_EQ(list.Add(5, nullptr), 1);
    }
    EXPECT_EQ(list.Count(), c.countAfter);
    EXPECT_EQ(list.Items(0), -7);
  }
}

TEST(PointerSearchList, AnUnsortedListKeepsCallOrderAndAnOwningOneFreesItsObjects) {
  int gone = 0;
  {
    TIntegerSearchList<Counted> list;
    list.SetSorted(false);
    list.OwnsObject = true;
    for (int key : {3, 1, 2}) list.Add(key, new Counted(gone));
    EXPECT_EQ(list.Items(0), 3);
    EXPECT_EQ(list.Items(2), 2);
    list.Delete(0);
    EXPECT_EQ(gone, 1);
    list.SetSorted(true);
    EXPECT_EQ(list.Items(0), 1);
  }
  EXPECT_EQ(gone, 3);
}

TEST(ThreadDictionary, AbsentKeysGiveAnEmptyValueAndAddKeepsTheFirst) {
  TThreadDictionary<std::u16string, std::u16string> dict;
  std::u16string value = u"stale";
  EXPECT_FALSE(dict.TryGetValue(u"a", value));
  EXPECT_EQ(value, u"");
  EXPECT_TRUE(dict.Add(u"a", u"1"));
  EXPECT_FALSE(dict.Add(u"a", u"2"));
  dict.AddOrSetValue(u"b", u"3");
  ASSERT_TRUE(dict.TryGetValue(u"a", value));
  EXPECT_EQ(value, u"1");
  EXPECT_TRUE(dict.ContainsValue(u"3"));
  auto pair = dict.ExtractPair(u"b");
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->second, u"3");
  EXPECT_FALSE(dict.ContainsKey(u"b"));
  EXPECT_EQ(dict.ToArray().size(), 1u);
}

}  // namespace
