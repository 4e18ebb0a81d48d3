// The tree's change log: transactions, what a commit applies or skips, and the revision.
#include "BookmarkTestSupport.h"

namespace {

using namespace bookmark;
using namespace bookmark_testing;

// Works on the tree directly, without a store, events or a clock. Even from "{}" the tree has its
// permanent roots, which the tests use as parents.
class BookmarkTreeTest : public ::testing::Test {
 protected:
  BookmarkTreeTest() {
    tree = TreeOf("{}");
    // Set after the parse, so the list holds nothing from it.
    tree->SetNotificationCallback([this](const std::u16string& name) { notifications.push_back(name); });
  }
  std::u16string Revision() {
    std::u16string revision;
    tree->GetRevision(revision);
    return revision;
  }
  // Records and commits one change set.
  template <class Record>
  void Change(Record record) {
    // The calls inside record() are noted in the log and take effect at the Commit. Looking up a
    // new item inside the callable would therefore not find it yet.
    tree->BeginTransaction();
    record();
    tree->Commit();
  }
  // Returns the id it was given, for use as the parent of the next item. The parent is a request:
  // the tree may put the item elsewhere, as the test of the default roots shows.
  std::u16string Make(const std::u16string& id, const std::u16string& parent, int type) {
    Change([&] { tree->CreateItem(id, parent, type); });
    return id;
  }

  std::unique_ptr<QuorwynBookmarkTree> tree;
  std::vector<std::u16string> notifications;
};

TEST_F(BookmarkTreeTest, NestedTransactionsApplyEverythingAtTheOuterCommitAndAnEmptyOneChangesNothing) {
  const std::u16string before = Revision();
  Change([] {});
  EXPECT_TRUE(notifications.empty());
  EXPECT_EQ(Revision(), before);
  EXPECT_EQ(tree->Commit(), E_FAIL) << "no transaction is open";

  EXPECT_EQ(tree->BeginTransaction(), S_OK);
  tree->CreateItem(u"{A}", kBookmarkBarId, kBookmarkItem);
  // The call returns E_FAIL but still counts as a level, so it needs a Commit of its own. The
  // first Commit below closes that level and applies nothing; the second applies both changes.
  EXPECT_EQ(tree->BeginTransaction(), E_FAIL);
  tree->ModifyItem(u"{A}", u"name", u"inner");
  EXPECT_EQ(tree->Commit(), S_OK);
  EXPECT_EQ(tree->Find(u"{A}"), nullptr) << "the inner commit applies nothing";
  EXPECT_EQ(tree->Commit(), S_OK);
  ASSERT_NE(tree->Find(u"{A}"), nullptr);
  EXPECT_EQ(tree->Find(u"{A}")->name, u"inner");
  // One pair of notifications for both levels, from the outer commit.
  EXPECT_EQ(notifications, (std::vector<std::u16string>{u"pre_commit", u"post_commit"}));
  // The revision is the id of the last change in the commit, and that change can still be read
  // from the log afterwards.
  EXPECT_EQ(Revision(), tree->PendingChanges().back().changeId);
}

TEST_F(BookmarkTreeTest, ACreatedItemLandsInTheDefaultRootOfItsKindWhenItsParentCannotHoldIt) {
  const auto bookmark = Make(u"{B}", u"", kBookmarkItem);
  // A label cannot be the parent of a new bookmark, so this one goes to the unclassified folder,
  // behind the first. The label asked for under the bookmark bar goes to the label root in the
  // same way.
  const auto underLabel = Make(u"{C}", kFavoriteLabelId, kBookmarkItem);
  const auto label = Make(u"{L}", kBookmarkBarId, kLabelItem);
  EXPECT_EQ(ChildIds(tree->Find(kUnclassifiedId)), (std::vector<std::u16string>{bookmark, underLabel}));
  EXPECT_EQ(tree->Find(label)->parent, tree->Find(kLabelRootId));
  const BookmarkTreeItem* made = tree->Find(bookmark);
  // A new bookmark gets the work tray label by itself, which is why later tests count one label
  // more than they attach.
  ASSERT_EQ(made->labels.size(), 1u);
  EXPECT_EQ(made->labels[0]->id, kWorkTrayId);
  EXPECT_EQ(made->addtime, made->lastupdatetime);
}

TEST_F(BookmarkTreeTest, MovesTakeTheirIndexFromThePositionAndSkipWhatWouldChangeNothing) {
  const std::u16string folder = Make(u"{F}", kBookmarkBarId, kFolderItem);
  std::vector<std::u16string> ids;
  for (char16_t c : std::u16string(u"abcd")) ids.push_back(Make(std::u16string(u"{") + c + u"}", folder, kBookmarkItem));
  struct Case {
    double position;
    const char16_t* moved;
    std::vector<std::u16string> order;
  } cases[] = {
      {-1.0, u"{c}", {u"{c}", u"{a}", u"{b}", u"{d}"}},
      {1.0, u"{c}", {u"{a}", u"{b}", u"{d}", u"{c}"}},
      {7.5, u"{a}", {u"{b}", u"{d}", u"{c}", u"{a}"}},
      {0.5, u"{b}", {u"{d}", u"{b}", u"{c}", u"{a}"}},
  };
  for (const Case& c : cases) {
    Change([&] { tree->MoveItem(c.moved, folder, c.position); });
    EXPECT_EQ(ChildIds(tree->Find(folder)), c.order) << c.position;
  }
  // The index it already has: skipped, the revision stays.
  const std::u16string revision = Revision();
  Change([&] { tree->MoveItem(u"{b}", folder, 0.25); });
  EXPECT_EQ(Revision(), revision);

  // Into its own subfolder: dropped, but its old parent is touched all the same.
  const std::u16string inner = Make(u"{G}", folder, kFolderItem);
  // A marker value: the refused move must still replace it, although the folder stays where it
  // was.
  tree->Find(kBookmarkBarId)->lastupdatetime = 5;
  Change([&] { tree->MoveItem(folder, inner, 0.0); });
  EXPECT_EQ(tree->Find(folder)->parent->id, kBookmarkBarId);
  EXPECT_NE(tree->Find(kBookmarkBarId)->lastupdatetime, 5);
}

TEST_F(BookmarkTreeTest, AFolderIsDeletedOnlyEmptyButRemovedWithItsWholeSubtree) {
  const std::u16string folder = Make(u"{F}", kBookmarkBarId, kFolderItem);
  const std::u16string inner = Make(u"{G}", folder, kFolderItem);
  Make(u"{x}", inner, kBookmarkItem);
  // DeleteItem does not apply to a folder that still has children, whereas RemoveItem takes the
  // folder, the inner folder and the bookmark in one change set.
  Change([&] { tree->DeleteItem(folder); });
  EXPECT_NE(tree->Find(folder), nullptr);
  Change([&] { EXPECT_EQ(tree->RemoveItem(folder), S_OK); });
  EXPECT_EQ(tree->Find(folder), nullptr);
  EXPECT_EQ(tree->Find(inner), nullptr);
  EXPECT_EQ(tree->Find(u"{x}"), nullptr);
  EXPECT_TRUE(tree->Find(kWorkTrayId)->children.empty()) << "the bookmark left its label too";
  EXPECT_EQ(tree->RemoveItem(u"{nothing}"), E_FAIL);

  // Permanent roots stay, yet the change counts.
  for (const char16_t* kind : {u"delete", u"modify"}) {
    Change([&] {
      if (std::u16string(kind) == u"delete") tree->DeleteItem(kBookmarkBarId);
      else tree->ModifyItem(kBookmarkBarId, u"name", u"renamed");
    });
    EXPECT_EQ(tree->Find(kBookmarkBarId)->name, u"BOOKMARKBAR");
    EXPECT_EQ(Revision(), tree->PendingChanges().back().changeId) << Narrow(kind);
  }
}

TEST_F(BookmarkTreeTest, ModifyAndSetPropertyNeverChangeTheKindOrThePermanence) {
  const std::u16string folder = Make(u"{F}", kBookmarkBarId, kFolderItem);
  Make(u"{x}", folder, kBookmarkItem);
  // "type", "parent" and "permanent" are ignored whether they come one at a time or inside the
  // JSON object, while the other keys in the same change set are applied.
  Change([&] {
    tree->ModifyItem(folder, u"type", u"item");
    tree->ModifyItem(folder, u"parent", kUnclassifiedId);
    tree->ModifyItem(folder, u"comment", u"kept");
    tree->SetProperties(folder, u"{\"name\":\"renamed\",\"type\":\"item\",\"permanent\":1}");
  });
  const BookmarkTreeItem* item = tree->Find(folder);
  EXPECT_EQ(item->type, kFolderItem);
  EXPECT_FALSE(item->permanent);
  EXPECT_EQ(item->name, u"renamed");
  EXPECT_EQ(item->GetProperty(u"comment"), u"kept");
  EXPECT_EQ(item->parent->id, kBookmarkBarId);
  // Still a folder after a save and a read: its bookmark is kept, and it can still go.
  auto again = TreeOf(Written(*tree));
  ASSERT_NE(again->Find(u"{x}"), nullptr);
  EXPECT_EQ(again->Find(u"{x}")->parent->id, folder);

  const std::u16string revision = Revision();
  // An array, a cut-off object and a plain string: each is dropped as a whole, and the commit
  // around it counts as empty.
  for (const char16_t* value : {u"[1,2]", u"{\"name\":", u"\"text\""}) Change([&] { tree->SetProperties(folder, value); });
  EXPECT_EQ(Revision(), revision) << "values that are no JSON object are dropped";
}

TEST_F(BookmarkTreeTest, LabelsAttachOnceAndOnlyBetweenABookmarkAndALabel) {
  const auto bookmark = Make(u"{B}", u"", kBookmarkItem);
  const auto folder = Make(u"{F}", u"", kFolderItem);
  const auto label = Make(u"{L}", u"", kLabelItem);
  // Of the four calls the first one takes effect. The second repeats it, the third names a folder
  // as the label, and the fourth tries to label a folder.
  Change([&] {
    tree->AddLabel(bookmark, label);
    tree->AddLabel(bookmark, label);
    tree->AddLabel(bookmark, folder);
    tree->AddLabel(folder, label);
  });
  EXPECT_EQ(tree->Find(bookmark)->labels.size(), 2u);  // the work tray and the label
  EXPECT_EQ(ChildIds(tree->Find(label)), std::vector<std::u16string>{bookmark});
  // Removing a label detaches it from its bookmarks and leaves them in place; the one label left
  // is the work tray.
  Change([&] { tree->RemoveItem(label); });
  EXPECT_EQ(tree->Find(label), nullptr);
  EXPECT_EQ(tree->Find(bookmark)->labels.size(), 1u);
}

}  // namespace
