/*
 * Exercises the bookmark item model: creating items from JSON or from a type and an id, stamping
 * them on change, writing them back, and linking them through lists and parents. The small helpers
 * build items and render their JSON as compact text for comparison. A virtual clock holds the time
 * at 2040, so a fresh stamp cannot be confused with the small times, such as 5 or 7, that the JSON
 * starts with. The later tests cover the list rules: who is told of a change, which container
 * becomes the parent, and what remains once a folder is gone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/BookmarkDataUnit.h"
#include "platform/testing/VirtualClock.h"
#include "platform/utf16.h"

namespace {

// 2040-01-01 00:00:00 UTC: past what 32 bits of seconds hold.
constexpr long long kUnix2040 = 2208988800LL;
// The same instant as a Windows system time, in 100 ns units since 1601: 2208988800 * 10000000 +
// 116444736000000000 = 138534624000000000.
constexpr long long kSystem2040 = kUnix2040 * 10000000LL + 116444736000000000LL;

// The text must hold a JSON object, since the parse result is used without a check.
ComPtr<IJSONObject> Object(const char* json) {
  return TJSONParser::ParseJSONText(tw::Utf8ToUtf16(json))->QueryObject();
}

// Gives null when the type is not a known one, so tests of such input check the pointer first.
// Without lang a permanent item falls back to its raw name.
ComPtr<IBookmarkItem> Item(const char* json, const std::u16string& id, IBookmarkItemLang* lang = nullptr) {
  return TBookmarkItemFactory::CreateItemFromJSONObject(Object(json).Get(), id, lang);
}

ComPtr<IBookmarkItem> New(TBookmarkItemType type, const char* id) {
  return TBookmarkItemFactory::CreateItem(type, tw::Utf8ToUtf16(id), nullptr);
}

std::string Text(const ComPtr<IJSONObject>& object) { return tw::Utf16ToUtf8(object->ToCompactJSONText()); }

class BookmarkDataUnit : public ::testing::Test {
 protected:
  // The time stands still unless a test advances it, which lets stamps be compared for equality
  // with kUnix2040.
  tw::testing::VirtualClock clock{1000000, kSystem2040};
};

TEST_F(BookmarkDataUnit, APermanentItemShowsItsDisplayTextButKeepsAndWritesItsRawName) {
  auto lang = TBookmarkItemLangImpl::Make();
  lang->Set_BOOKMARK_BOOKMARKBAR(u"Bar");
  const char* json = R"({"type":"folder","name":"raw bar","permanent":1,"lastupdatetime":5})";
  auto bar = Item(json, u"{00000000-0000-0000-1000-000000000004}", lang.Get());
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->Get_Name(), u"Bar");
  bar->Set_Name(u"renamed");
  EXPECT_EQ(bar->Get_LastUpdateTime(), 5) << "a permanent item's name is not changed, nor stamped";
  // The written name is neither the display text "Bar" nor the attempted "renamed", so a change of
  // language cannot leak into the stored data.
  EXPECT_NE(Text(bar->GetJSON()).find(R"("name":"raw bar")"), std::string::npos);
  EXPECT_EQ(Item(json, u"{00000000-0000-0000-1000-000000000004}", nullptr)->Get_Name(), u"raw bar");
  // The same id without the permanent flag shows its own name: the id alone does not select the
  // display text.
  auto plain = Item(R"({"type":"folder","name":"mine"})", u"{00000000-0000-0000-1000-000000000004}", lang.Get());
  EXPECT_EQ(plain->Get_Name(), u"mine");
}

TEST_F(BookmarkDataUnit, TypeNamesMatchIgnoringCaseAndAnyOtherTypeGivesNoItem) {
  const struct {
    const char* json;
    TBookmarkItemType type;
  } cases[] = {
      {R"({"type":"FOLDER"})", bdtFolder}, {R"({"type":"label"})", bdtLabel}, {R"({"type":"Group"})", bdtGroup},
      {R"({"type":"item"})", bdtBookmark}, {R"({"type":""})", bdtUnknown},  {R"({"type":"bookmark"})", bdtUnknown},
      {R"({"type":3})", bdtUnknown},       {R"({})", bdtUnknown},
  };
  for (const auto& c : cases) {
    auto item = Item(c.json, u"{X}");
    // A missing item counts as bdtUnknown, so one column of the table covers both outcomes. Note
    // that a bookmark's type name is "item", and "bookmark" is not accepted.
    EXPECT_EQ(item ? item->Get_ItemType() : bdtUnknown, c.type) << c.json;
  }
}

// The store and its merge compare these times with 64-bit UTC seconds: a change is stamped with
// the platform clock's UTC time, only when a value really changes.
TEST_F(BookmarkDataUnit, AChangeIsStampedWithUtcSecondsOnlyWhenTheValueDiffers) {
  // The addtime 3000000000 is above 2147483647, the largest signed 32-bit value, so a narrowing
  // anywhere on the way would change it.
  auto item = Item(R"({"type":"item","uri":"http://a.example/","lastupdatetime":7,"addtime":3000000000})", u"{B}");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->Get_AddTime(), 3000000000LL);
  ComPtr<IBookmark> bookmark = item->AsBookmark();
  // Setting the address it already has must leave the stamp at 7.
  bookmark->Set_URL(u"http://a.example/");
  EXPECT_EQ(item->Get_LastUpdateTime(), 7);
  // Advance takes milliseconds, so this is 90 seconds and the next stamp is kUnix2040 + 90.
  clock.Advance(90 * 1000);
  bookmark->Set_URL(u"http://b.example/");
  EXPECT_EQ(item->Get_LastUpdateTime(), kUnix2040 + 90);
  EXPECT_NE(Text(item->GetJSON()).find("\"lastupdatetime\":" + std::to_string(kUnix2040 + 90)), std::string::npos);
}

TEST_F(BookmarkDataUnit, ABookmarkKeepsEachLabelOnceInItsFirstFormAndAnEqualListChangesNothing) {
  auto item = Item(R"({"type":"item","label":["{L1}","{l1}","{L2}","{L1}"],"lastupdatetime":7})", u"{B}");
  ComPtr<IBookmark> bookmark = item->AsBookmark();
  // "{l1}" equals "{L1}" when case is ignored, so the first spelling stays and the later ones are
  // dropped.
  EXPECT_EQ(bookmark->Get_Labels(), (std::vector<std::u16string>{u"{L1}", u"{L2}"}));
  // After "{l2}" is dropped as a duplicate, the list equals the one already held, so no stamp is
  // made.
  bookmark->SetLabels(Object(R"({"a":["{L1}","{L2}","{l2}"]})")->GetArray(u"a").Get());
  EXPECT_EQ(item->Get_LastUpdateTime(), 7);
  bookmark->SetLabels(Object(R"({"a":["{L2}"]})")->GetArray(u"a").Get());
  EXPECT_EQ(item->Get_LastUpdateTime(), kUnix2040);
  EXPECT_NE(Text(item->GetJSON()).find(R"("label":["{L2}"])"), std::string::npos);
}

TEST_F(BookmarkDataUnit, IconPathsFollowTheKindTheColourAndTheExpandedState) {
  // The colour in "individual" is read with spaces trimmed and case ignored, so " FolderColor :
  // Red " gives "Folderred.png"; without one the folder is yellow. The two well-known ids have
  // pictures of their own, which for the unclassified folder holds even when expanded. A label
  // colour outside the known range, here 20 or -1, leaves the bare folder path with no file name.
  const struct {
    const char* json;
    const char16_t* id;
    bool expanded;
    const char16_t* path;
  } cases[] = {
      {R"({"type":"folder","individual":" FolderColor : Red ,x:y"})", u"{F}", false, u"skin://widget/common/Folderred.png"},
      {R"({"type":"folder"})", u"{F}", false, u"skin://widget/common/FolderYellow.png"},
      {R"({"type":"folder"})", u"{F}", true, u"skin://widget/common/ExpandedFolderYellow.png"},
      {R"({"type":"folder"})", u"{00000000-0000-0000-1000-000000000004}", false, u"skin://widget/Panel/BookmarkBar.png"},
      {R"({"type":"folder"})", u"{00000000-0000-0000-1000-000000000003}", true,
       u"skin://widget/module/LabelBookmark/Unclassified.png"},
      {R"({"type":"label","color":2})", u"{L}", false, u"skin://widget/module/LabelBookmark/Leftlabel_Blue.png"},
      {R"({"type":"label","color":20})", u"{L}", false, u"skin://widget/module/LabelBookmark/"},
      {R"({"type":"label","color":-1})", u"{L}", false, u"skin://widget/module/LabelBookmark/"},
      {R"({"type":"group"})", u"{G}", false, u"skin://widget/toolbar/BookmarkBar/LabelGroup.png"},
      {R"({"type":"item","uri":"http://a.example/"})", u"{B}", false, u"favicon://http://a.example/"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Item(c.json, c.id)->GetIconPath(c.expanded), c.path) << c.json << " " << c.expanded;
}

TEST_F(BookmarkDataUnit, ACommentIsWrittenWhenItHasTextOrTheObjectHadOne) {
  const struct {
    const char* json;
    bool written;
  } cases[] = {{R"({"type":"item","comment":"old"})", true}, {R"({"type":"item"})", false}};
  for (const auto& c : cases) {
    auto item = Item(c.json, u"{B}");
    item->Set_Comment(u"");
    // An object that had a comment must write the empty one, or the old text would still be in the
    // JSON. One that never had a comment gains no member.
    EXPECT_EQ(item->GetJSON()->Contains(u"comment"), c.written) << c.json;
    if (c.written) {
      EXPECT_EQ(item->GetJSON()->GetString(u"comment"), u"");
    }
  }
}

// A tree of root > a > b > bookmark.
struct Tree {
  ComPtr<IBookmarkItem> root = New(bdtFolder, "{R}"), a = New(bdtFolder, "{A}"), b = New(bdtFolder, "{BB}"),
                        bookmark = New(bdtBookmark, "{K}");
  Tree() {
    // Adding to a folder's list is what sets the parent links that the tests below rely on.
    root->AsContainer()->Get_Items()->Add(a.Get());
    a->AsContainer()->Get_Items()->Add(b.Get());
    b->AsContainer()->Get_Items()->Add(bookmark.Get());
  }
};

TEST_F(BookmarkDataUnit, AFolderContainsWhatLiesBelowItButNotItself) {
  Tree tree;
  // Containment reaches through several levels, here root > a > b > bookmark, and an item that is
  // no container holds nothing, itself included.
  EXPECT_TRUE(tree.root->Contains(tree.bookmark.Get()));
  EXPECT_FALSE(tree.root->Contains(tree.root.Get()));
  EXPECT_FALSE(tree.bookmark->Contains(tree.bookmark.Get()));
  EXPECT_FALSE(tree.b->Contains(tree.a.Get()));
}

TEST_F(BookmarkDataUnit, ACloneCopiesTheWholeSubtreeWithNewIdsAndLeavesTheSourceAlone) {
  Tree tree;
  // Set on the source so that the check on the clone shows the flag is dropped, not merely absent.
  tree.a->Set_Permanent(true);
  tree.bookmark->AsBookmark()->Set_URL(u"http://k.example/");
  // Taken after the edits above and compared at the end, so that anything the clone shares with
  // its source would show.
  const std::string before = Text(tree.a->GetJSON());
  ComPtr<IBookmarkItem> clone = tree.a->Clone();
  ASSERT_TRUE(clone && clone->IsFolder());
  EXPECT_NE(clone->Get_GuidStr(), tree.a->Get_GuidStr());
  // A GUID in braces has 36 + 2 characters, which tells a newly made id from the short "{A}" of
  // the source.
  EXPECT_EQ(clone->Get_GuidStr().size(), 38u);
  EXPECT_FALSE(clone->Get_Permanent());
  // The clone itself is not placed anywhere, while the copies below it name their copied parents.
  EXPECT_EQ(clone->Get_Parent(), nullptr);
  ComPtr<IBookmarkItem> b = clone->AsContainer()->Get_Items()->Get_Item(0);
  ASSERT_TRUE(b);
  EXPECT_NE(b->Get_GuidStr(), u"{BB}");
  EXPECT_EQ(b->Get_Parent(), clone->AsContainer().Get());
  ComPtr<IBookmarkItem> bookmark = b->AsContainer()->Get_Items()->Get_Item(0);
  ASSERT_TRUE(bookmark);
  EXPECT_EQ(bookmark->AsBookmark()->Get_URL(), u"http://k.example/");
  EXPECT_NE(bookmark->Get_GuidStr(), u"{K}");
  // Edits and writes the clone, since a JSON object shared with the source would be altered by
  // either step.
  clone->Set_Name(u"edited");
  clone->GetJSON();
  EXPECT_EQ(Text(tree.a->GetJSON()), before);
  // Compares pointers: the source folder must still hold the very same bookmark, not an equal one.
  EXPECT_EQ(tree.b->AsContainer()->Get_Items()->Get_Item(0).Get(), tree.bookmark.Get());
}

// --- lists ---

struct Counts {
  int listener = 0;
  int hook = 0;
};

// The listener writes through the raw pointer, so the counter must outlive it. The callers declare
// their counters first and keep the returned listener while they count.
ComPtr<IBookmarkItemListChangeEventListener> Counting(IBookmarkItemList* list, int* calls) {
  auto listener = TBookmarkItemFactory::CreateListener([calls](IBookmarkItemList*) { ++*calls; });
  list->AddListener(listener.Get());
  return listener;
}

TEST_F(BookmarkDataUnit, AddingToAFolderMovesTheItemOutOfItsFolderAndEachListTellsItsListenersOnce) {
  auto a = New(bdtFolder, "{A}"), b = New(bdtFolder, "{BB}"), bookmark = New(bdtBookmark, "{K}");
  ComPtr<IBookmarkItemList> inA = a->AsContainer()->Get_Items(), inB = b->AsContainer()->Get_Items();
  // Added before the listeners are attached, so that this first placement is not counted.
  inA->Add(bookmark.Get());
  int heardA = 0, heardB = 0;
  auto listenA = Counting(inA.Get(), &heardA), listenB = Counting(inB.Get(), &heardB);
  // A single Add makes two changes, the removal from A and the insertion into B, and each list
  // reports its own.
  inB->Add(bookmark.Get());
  EXPECT_EQ(inA->Count(), 0);
  EXPECT_EQ(bookmark->Get_Parent(), b->AsContainer().Get());
  EXPECT_EQ(heardA, 1);
  EXPECT_EQ(heardB, 1);

  // A label or the search results list the bookmark without taking it from its folder.
  auto label = New(bdtLabel, "{L}");
  ComPtr<IBookmarkFolder> results = TBookmarkItemFactory::CreateTemporaryFolder(nullptr);
  label->AsContainer()->Get_Items()->Add(bookmark.Get());
  results->Get_Items()->Add(bookmark.Get());
  // Clearing the results must not clear the parent link, because the temporary folder never became
  // the parent.
  results->Get_Items()->Clear();
  EXPECT_EQ(bookmark->Get_Parent(), b->AsContainer().Get());
  EXPECT_EQ(inB->Count(), 1);
}

TEST_F(BookmarkDataUnit, TheOwnersHookAndTheListenersHearOfChangesAsTheyAreBatched) {
  auto folder = New(bdtFolder, "{F}");
  ComPtr<IBookmarkItemList> items = folder->AsContainer()->Get_Items();
  Counts counts;
  // The owner's hook and the listeners are separate channels: a batch holds back the listeners but
  // not the hook, and Set_StopUpdate silences the hook but not the listeners.
  items->Set_OnUpdate([&](IBookmarkItemList*) { ++counts.hook; });
  auto listener = Counting(items.Get(), &counts.listener);
  auto one = New(bdtBookmark, "{1}"), two = New(bdtBookmark, "{2}"), three = New(bdtBookmark, "{3}");

  items->BeginUpdate();
  for (auto* item : {one.Get(), two.Get(), three.Get()}) items->Add(item);
  EXPECT_EQ(counts.listener, 0);
  items->EndUpdate();
  EXPECT_EQ(counts.listener, 1) << "one call for the batch";
  EXPECT_EQ(counts.hook, 3);

  // Adding an item again returns its present index. The hook still runs, going from 3 to 4, but
  // the listeners hear nothing as the list is unchanged.
  EXPECT_EQ(items->Add(two.Get()), 1) << "already there";
  EXPECT_EQ(items->Count(), 3);
  EXPECT_EQ(counts.hook, 4);
  EXPECT_EQ(counts.listener, 1);

  // With three items the valid indexes are 0 to 2, so these two lie just outside on either side.
  for (INT index : {-1, 3}) items->Delete(index);
  // The operands are swapped for a descending order, which brings "{3}" to the front.
  items->Sort([](IBookmarkItem* a, IBookmarkItem* b) { return b->Get_GuidStr().compare(a->Get_GuidStr()); });
  EXPECT_EQ(items->Get_Item(0).Get(), three.Get());
  EXPECT_EQ(counts.hook, 4) << "an invalid delete and a sort change nothing to tell";
  EXPECT_EQ(counts.listener, 1);

  items->Set_StopUpdate(true);
  items->Remove(one.Get());
  EXPECT_EQ(counts.hook, 4);
  EXPECT_EQ(counts.listener, 2) << "the listeners hear even while the owner is not told";
  // The item was removed just above, so there is nothing to extract and nothing to report.
  EXPECT_EQ(items->Extract(one.Get()).Get(), nullptr);
  EXPECT_EQ(counts.listener, 2);
}

TEST_F(BookmarkDataUnit, AChildChangeStampsAFolderButNotALabelGroup) {
  for (TBookmarkItemType type : {bdtFolder, bdtGroup}) {
    auto container = TBookmarkItemFactory::CreateItemFromJSONObject(
        Object(type == bdtFolder ? R"({"type":"folder","lastupdatetime":7})" : R"({"type":"group","lastupdatetime":7})").Get(),
        u"{C}", nullptr);
    // The new bookmark is held by nothing but the list once this statement ends. Adding it stamps
    // the folder with the clock's time and leaves the group at 7.
    container->AsContainer()->Get_Items()->Add(New(bdtBookmark, "{1}").Get());
    EXPECT_EQ(container->Get_LastUpdateTime(), type == bdtFolder ? kUnix2040 : 7) << type;
  }
}

// Ids that differ only in case are not equal: their order does not depend on the order they
// were added in.
TEST_F(BookmarkDataUnit, SortingByIdComparesCaseSensitively) {
  auto sorted = [](std::initializer_list<const char*> ids) {
    auto list = TBookmarkItemFactory::CreateItemList();
    for (const char* id : ids) list->Add(New(bdtBookmark, id).Get());
    list->SortById();
    std::vector<std::u16string> order;
    for (INT i = 0; i < list->Count(); ++i) order.push_back(list->Get_Item(i)->Get_GuidStr());
    return order;
  };
  // The same ids in two insertion orders: a comparison that ignored case would tie "{B1}" with
  // "{b1}" and let the insertion order decide.
  const auto one = sorted({"{B1}", "{b1}", "{A1}"}), other = sorted({"{b1}", "{B1}", "{A1}"});
  EXPECT_EQ(one.front(), u"{A1}");
  EXPECT_EQ(one, other);
}

TEST_F(BookmarkDataUnit, ReleasingATreeOrLosingAFolderLeavesNoParentLinkBehind) {
  Tree tree;
  // The links are cleared at each level, not just for the root's direct children.
  tree.root->ReleaseTree();
  EXPECT_EQ(tree.a->Get_Parent(), nullptr);
  EXPECT_EQ(tree.b->Get_Parent(), nullptr);
  EXPECT_EQ(tree.bookmark->Get_Parent(), nullptr);
  tree.root->ReleaseTree();  // a second time changes nothing

  // A bookmark that outlives its folder (a label still lists it) no longer names the folder.
  auto folder = New(bdtFolder, "{F}"), bookmark = New(bdtBookmark, "{K}"), label = New(bdtLabel, "{L}");
  folder->AsContainer()->Get_Items()->Add(bookmark.Get());
  label->AsContainer()->Get_Items()->Add(bookmark.Get());
  // Holds the list beyond its folder, as a view may do.
  ComPtr<IBookmarkItemList> kept = folder->AsContainer()->Get_Items();
  // Drops the test's reference to the folder. The bookmark and the kept list must then have
  // forgotten it, or they would point at a freed object.
  folder = nullptr;
  EXPECT_EQ(bookmark->Get_Parent(), nullptr);
  EXPECT_EQ(kept->Get_OwnerItem(), nullptr);
  kept->Clear();  // the list a view kept reports to no one
}

}  // namespace
