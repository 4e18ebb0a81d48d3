/*
 * Checks that the nodes of a bookmark tree view mirror the item lists they were built from. Store
 * supplies a small tree of items, a test fills a TBookmarkTreeNodes from it and changes the lists,
 * and Shape turns the nodes into text for comparison. The nodes are updated by the lists' own
 * changes, with no refresh call in between.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/utf16.h"
#include "views/BookmarkTreeNodes.h"

namespace {

// The id is the name in braces, which is why a test can look up k2 as {k2}.
ComPtr<IBookmarkItem> NewItem(TBookmarkItemType type, const char* name) {
  ComPtr<IBookmarkItem> item =
      TBookmarkItemFactory::CreateItem(type, u"{" + tw::Utf8ToUtf16(name) + u"}", nullptr);
  item->Set_Name(tw::Utf8ToUtf16(name));
  return item;
}

// The pointer carries no reference of its own, so it is good only while the item keeps its list.
IBookmarkItemList* Items(const ComPtr<IBookmarkItem>& item) { return item->AsContainer()->Get_Items().Get(); }

// Calls itself for the children and puts them in brackets, as in root[a[k1] b]. A node without
// children gets no brackets, so an empty folder and a bookmark print alike.
std::string Shape(std::vector<std::unique_ptr<TBookmarkTreeViewNode>>& nodes) {
  std::string text;
  for (auto& node : nodes) {
    if (!text.empty()) text += ' ';
    text += (node->IsSearchFolder ? "?" : "") + tw::Utf16ToUtf8(node->Text);
    if (!node->Children().empty()) text += "[" + Shape(node->Children()) + "]";
  }
  return text;
}

// root > (a > k1), b, k2
struct Store {
  ComPtr<IBookmarkItem> root = NewItem(bdtFolder, "root"), a = NewItem(bdtFolder, "a"), b = NewItem(bdtFolder, "b"),
                        k1 = NewItem(bdtBookmark, "k1"), k2 = NewItem(bdtBookmark, "k2");
  Store() {
    Items(root)->Add(a.Get());
    Items(root)->Add(b.Get());
    Items(root)->Add(k2.Get());
    Items(a)->Add(k1.Get());
  }
};

TEST(BookmarkTreeNodes, FolderNodesFollowTheirFoldersAsItemsComeGoAndMove) {
  Store store;
  TBookmarkTreeNodes tree;
  int changes = 0;
  // The callback is set before the first build. The count is merely checked to be above zero, so
  // the number of notifications per change is left open.
  tree.OnNodesChanged = [&](TBookmarkTreeViewNode*) { ++changes; };
  tree.BookmarkTreeViewUpdateUseRootFolder(store.root->AsFolder().Get(), BookmarkTypes({bdtFolder, bdtBookmark}));
  EXPECT_EQ(Shape(tree.Roots()), "root[a[k1] b k2]");

  Items(store.b)->Add(store.k1.Get());  // moves k1 out of a
  EXPECT_EQ(Shape(tree.Roots()), "root[a b[k1] k2]");
  Items(store.root)->Insert(0, NewItem(bdtFolder, "c").Get());
  EXPECT_EQ(Shape(tree.Roots()), "root[c a b[k1] k2]") << "a new folder takes its place among the folders";
  Items(store.root)->Remove(store.k2.Get());
  EXPECT_EQ(Shape(tree.Roots()), "root[c a b[k1]]");
  EXPECT_GT(changes, 0);

  // A rebuilt tree no longer hears the lists of the old nodes' folders (ASan sees no stale node).
  tree.BookmarkTreeViewUpdateUseRootFolder(store.root->AsFolder().Get(), BookmarkTypes({bdtFolder}));
  EXPECT_EQ(Shape(tree.Roots()), "root[c a b]");
  // k3 is a bookmark and the rebuilt tree was asked for folders, so of the two additions d alone
  // appears.
  Items(store.a)->Add(NewItem(bdtBookmark, "k3").Get());
  Items(store.a)->Add(NewItem(bdtFolder, "d").Get());
  EXPECT_EQ(Shape(tree.Roots()), "root[c a[d] b]") << "only the kinds the tree shows";
}

TEST(BookmarkTreeNodes, TheSearchFolderIsALastRootWhileThereIsOne) {
  Store store;
  TBookmarkTreeNodes tree;
  tree.BookmarkTreeViewUpdateUseRootFolder(store.root->AsFolder().Get(), BookmarkTypes({bdtFolder}));
  ComPtr<IBookmarkFolder> results = TBookmarkItemFactory::CreateTemporaryFolder(nullptr);
  results->Set_Name(u"found");
  tree.SetSearchFolder(results.Get());
  EXPECT_EQ(Shape(tree.Roots()), "root[a b] ?found");
  ASSERT_TRUE(tree.FindSearchFolder());
  EXPECT_EQ(tree.FindSearchFolder()->GetNodeIconImageId(false), u"skin://widget/module/BookmarkEditor/Search.png");
  tree.SetSearchFolder(nullptr);
  EXPECT_EQ(Shape(tree.Roots()), "root[a b]");
  EXPECT_FALSE(tree.FindSearchFolder());
}

TEST(BookmarkTreeNodes, AListAtTheTopLevelIsShownInTheViewsOrderAndItsItemsAreFound) {
  Store store;
  TBookmarkTreeNodes tree;
  // False means descending, so b comes before a although the store's list holds a first; the
  // bookmark k2 still follows the folders. A name sort needs no comparer by visit, hence the null.
  const TBookmarkItemCompare byName = CreateBookmarkComparer(bstName, false, nullptr, false);
  tree.BookmarkTreeViewUpdate(Items(store.root), bmmFolder, &byName, BookmarkTypes({bdtFolder, bdtBookmark}));
  EXPECT_EQ(Shape(tree.Roots()), "b a[k1] k2");
  EXPECT_EQ(tree.FindBookmarkItemNode(store.k1.Get())->Text, u"k1");
  EXPECT_EQ(tree.FindBookmarkItemFromGuid(u"{k2}")->BookmarkItem(), store.k2.Get());
  // Ids are matched exactly, so a capital letter is enough to miss.
  EXPECT_EQ(tree.FindBookmarkItemFromGuid(u"{K2}"), nullptr);
  EXPECT_EQ(GetNodeHint(tree.FindBookmarkItemNode(store.a.Get())), u"a");
}

}  // namespace
