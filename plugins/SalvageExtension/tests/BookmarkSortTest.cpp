/*
 * Builds short lists of bookmark items from plain rows, sorts them and compares the resulting
 * names as one line of text. Rows pass through ListOf and Make into items, SortTree or a
 * document's Sort reorders them, and Names reads the order back. Two tests call the comparers
 * directly instead, to count address lookups and to check the ordering laws over random items.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "model/BookmarkSort.h"
#include "platform/utf16.h"

namespace {

// An item of the kind named by its first letter: B the bookmark bar, F a folder, K a bookmark,
// L a label, G a label group; then its name, and for a bookmark its address and last visit.
struct Row {
  char kind;
  const char* name;
  const char* url = "";
  long long visit = 0;
};

// The bookmark bar is a plain folder told apart by its fixed id, so 'B' falls through to
// bdtFolder. Other items take their id from the index, such as {X3}, so two items made with the
// same index share an id.
ComPtr<IBookmarkItem> Make(const Row& row, int index) {
  const TBookmarkItemType type = row.kind == 'K'   ? bdtBookmark
                                 : row.kind == 'L' ? bdtLabel
                                 : row.kind == 'G' ? bdtGroup
                                                    : bdtFolder;
  const std::u16string id = row.kind == 'B' ? u"{00000000-0000-0000-1000-000000000004}"
                                             : u"{X" + tw::Utf8ToUtf16(std::to_string(index)) + u"}";
  ComPtr<IBookmarkItem> item = TBookmarkItemFactory::CreateItem(type, id, nullptr);
  item->Set_Name(tw::Utf8ToUtf16(row.name));
  if (ComPtr<IBookmark> bookmark = item->AsBookmark()) {
    bookmark->Set_URL(tw::Utf8ToUtf16(row.url));
    bookmark->Set_CacheLastVisited(row.visit);
  }
  return item;
}

std::string Names(IBookmarkItemList* list) {
  std::string names;
  for (INT i = 0; i < list->Count(); ++i) names += (i ? " " : "") + tw::Utf16ToUtf8(list->Get_Item(i)->Get_Name());
  return names;
}

ComPtr<IBookmarkItemList> ListOf(const std::vector<Row>& rows) {
  ComPtr<IBookmarkItemList> list = TBookmarkItemFactory::CreateItemList();
  for (std::size_t i = 0; i < rows.size(); ++i) list->Add(Make(rows[i], int(i)).Get());
  return list;
}

// No lookup is given, so the order rests on the visit times that Make stores in the bookmarks.
const TBookmarkItemCompare kByVisit = CreateCompareLastVisitedFunc(nullptr);

TEST(BookmarkSort, EachViewSortsByItsRules) {
  const std::vector<Row> folderView = {{'K', "b", "http://2/", 5}, {'F', "y"}, {'K', "-", "http://3/", 9},
                                        {'B', "bar"},               {'F', "x"}, {'K', "a", "http://1/", 5},
                                        {'L', "odd"}};
  // Outside bstNone the bar leads, then folders, bookmarks and the label; label mode puts the
  // label ahead of the bookmarks and leaves the bar among the folders. Folders follow the name
  // sort outside label mode and otherwise keep their list order, y before x. By last visit,
  // ascending gives visit 9 first, then a and b, which tie at 5 and are not left in list order;
  // descending turns the whole run round to b a -.
  const struct {
    TBookmarkSortType type;
    bool ascending;
    bool labelMode;
    const char* order;
  } cases[] = {
      {bstNone, true, false, "b y - bar x a odd"},
      {bstName, true, false, "bar x y - a b odd"},
      {bstName, false, false, "bar y x b a - odd"},
      {bstUrl, true, false, "bar y x a b - odd"},
      {bstUrl, false, false, "bar y x - b a odd"},
      {bstLastVisitied, true, false, "bar y x - a b odd"},
      {bstLastVisitied, false, false, "bar y x b a - odd"},
      {bstName, true, true, "y bar x odd - a b"},
      {bstNone, false, true, "b y - bar x a odd"},
  };
  for (const auto& c : cases) {
    // Sorting changes the list itself, so each case needs a new one; the last bstNone case would
    // otherwise show the order its predecessor left.
    ComPtr<IBookmarkItemList> list = ListOf(folderView);
    SortTree(list.Get(), CreateBookmarkComparer(c.type, c.ascending, kByVisit, c.labelMode));
    EXPECT_EQ(Names(list.Get()), c.order) << c.type << " " << c.ascending << " " << c.labelMode;
  }
}

TEST(BookmarkSort, TheTreeIsSortedAllTheWayDown) {
  ComPtr<IBookmarkItemList> list = ListOf({{'F', "outer"}});
  // The inner list is taken before the sort and read after it, so the folder's own list has to be
  // reordered in place, not replaced.
  ComPtr<IBookmarkItemList> inner = list->Get_Item(0)->AsContainer()->Get_Items();
  for (const char* name : {"c", "a", "b"}) inner->Add(Make({'K', name}, 0).Get());
  SortTree(list.Get(), CreateBookmarkComparer(bstName, true, kByVisit, false));
  EXPECT_EQ(Names(inner.Get()), "a b c");
}

TEST(BookmarkSort, SettingsTextsChooseTheSortAndOnlyTrueIsAscending) {
  const std::map<std::u16string, TBookmarkSortType> types = {
      {u"name", bstName}, {u"uri", bstUrl}, {u"visited-time", bstLastVisitied}, {u"Name", bstNone}, {u"", bstNone}};
  for (const auto& [text, type] : types) EXPECT_EQ(SortTypeFromText(text), type) << tw::Utf16ToUtf8(text);
  EXPECT_TRUE(SortAscendingFromText(u"true"));
  for (const char16_t* text : {u"True", u"1", u""}) EXPECT_FALSE(SortAscendingFromText(text));
}

TEST(BookmarkSort, TheLastVisitIsLookedUpOnceAndTheLaterComesFirst) {
  std::map<std::u16string, int> asked;
  const TBookmarkItemCompare byVisit = CreateCompareLastVisitedFunc([&](const std::u16string& url) -> LONGLONG {
    ++asked[url];
    // The value does not fit a 32-bit int. A comparer returning 1 - 3000000000 = -2999999999 cut
    // to 32 bits would yield 1294967297, and the later visit would no longer come first.
    return url == u"http://new/" ? 3000000000LL : 1;
  });
  ComPtr<IBookmarkItem> old = TBookmarkItemFactory::CreateItem(bdtBookmark, u"{O}", nullptr),
                        fresh = TBookmarkItemFactory::CreateItem(bdtBookmark, u"{N}", nullptr);
  old->AsBookmark()->Set_URL(u"http://old/");
  fresh->AsBookmark()->Set_URL(u"http://new/");
  EXPECT_LT(byVisit(fresh.Get(), old.Get()), 0);
  EXPECT_GT(byVisit(old.Get(), fresh.Get()), 0);
  // Both comparisons needed both visits, yet one lookup per address was enough, so the first
  // answer is kept.
  EXPECT_EQ(asked[u"http://new/"], 1);
  EXPECT_EQ(asked[u"http://old/"], 1);
}

// std::sort needs a strict weak order: for mixed lists of every kind, names with separators and
// equal names, equal visits and visits far apart, each comparer is irreflexive, antisymmetric and
// transitive in both its order and its equivalence.
TEST(BookmarkSort, EveryComparerIsAStrictWeakOrderOverMixedLists) {
  std::mt19937 random(7);
  const char kinds[] = {'B', 'F', 'K', 'K', 'K', 'L', 'G'};
  const char* names[] = {"-", "a", "b", "a", "B"};
  // The extremes lie 11147483648 apart, more than 32 bits hold, and the repeated 5 gives different
  // items equal visits.
  const long long visits[] = {0, 5, 5, -2147483648LL, 9000000000LL};
  for (int round = 0; round < 20; ++round) {
    std::vector<ComPtr<IBookmarkItem>> items;
    for (int i = 0; i < 9; ++i) {
      const Row row{kinds[random() % 7], names[random() % 5], names[random() % 5], visits[random() % 5]};
      items.push_back(Make(row, i));
      // The comparers run here without SortTree, so the index is set by hand. Nine items share
      // four values, so some of them tie on it too.
      items.back()->Set_StableSortIndex(int(random() % 4));
    }
    for (TBookmarkSortType type : {bstNone, bstName, bstUrl, bstLastVisitied})
      for (bool ascending : {true, false})
        for (bool labelMode : {false, true}) {
          const TBookmarkItemCompare compare = CreateBookmarkComparer(type, ascending, kByVisit, labelMode);
          const auto sign = [&](const ComPtr<IBookmarkItem>& a, const ComPtr<IBookmarkItem>& b) {
            const int order = compare(a.Get(), b.Get());
            return (order > 0) - (order < 0);
          };
          for (const auto& a : items) {
            ASSERT_EQ(sign(a, a), 0) << type << ascending << labelMode;
            for (const auto& b : items) {
              ASSERT_EQ(sign(a, b), -sign(b, a)) << type << ascending << labelMode;
              for (const auto& c : items) {
                if (sign(a, b) < 0 && sign(b, c) < 0) {
                  ASSERT_LT(sign(a, c), 0) << type << ascending << labelMode;
                }
                if (sign(a, b) == 0 && sign(b, c) == 0) {
                  ASSERT_EQ(sign(a, c), 0) << type << ascending << labelMode;
                }
              }
            }
          }
        }
  }
}

TEST(BookmarkSort, ADocumentRepeatsNoSortItHasJustApplied) {
  ComPtr<IBookmarkData> data = CreateBookmarkDataFromText(
      uR"({"Items":{"{00000000-0000-0000-1000-000000000001}":{"type":"folder"},
          "{10000000-0000-0000-0000-000000000001}":{"type":"item","name":"b"},
          "{10000000-0000-0000-0000-000000000002}":{"type":"item","name":"a"}},
        "TreeStructures":{"{00000000-0000-0000-1000-000000000001}":["{10000000-0000-0000-0000-000000000001}","{10000000-0000-0000-0000-000000000002}"]}})",
      nullptr);
  ASSERT_TRUE(data);
  ComPtr<IBookmarkItemList> root = data->GetRootItems();
  data->Sort(bstName, true, kByVisit);
  EXPECT_EQ(Names(root.Get()), "a b");
  root->Add(Make({'K', "0"}, 7).Get());
  // Sorting by name again would give 0 a b. The expected a b 0 shows that a request equal to the
  // last one leaves the list alone even though its content has changed; the reversed direction
  // below counts as a new sort and takes the added item in.
  data->Sort(bstName, true, kByVisit);
  EXPECT_EQ(Names(root.Get()), "a b 0") << "the same sort again leaves a new item where it is";
  data->Sort(bstName, false, kByVisit);
  EXPECT_EQ(Names(root.Get()), "b a 0");
}

}  // namespace
