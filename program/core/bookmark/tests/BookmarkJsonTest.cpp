// The bookmark document: the writer's bytes, and the reader's older and foreign forms.
#include "BookmarkTestSupport.h"
#include "platform/utf16.h"

namespace {

using namespace bookmark;
using namespace bookmark_testing;

TEST(BookmarkJsonTest, AStoreFileReadsBackAndIsWrittenByteForByte) {
  const std::string fixture = DataFile("favorite3.json");
  HRESULT result = E_FAIL;
  auto tree = TreeOf(fixture, &result);
  ASSERT_EQ(result, S_OK);
  // Byte equality covers member order, spacing and escapes too, so the fixture has to be a file in
  // the writer's own form.
  EXPECT_EQ(Written(*tree), fixture);
  // What the fixture holds, as the tree sees it.
  const BookmarkTreeItem* folder = tree->Find(u"{6B1E3C2A-0000-4000-8000-000000000010}");
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->name, u"旅行の計画");
  EXPECT_EQ(folder->parent->id, kBookmarkBarId);
  // Fatal, because the lines below index the children; the same goes for the label count further
  // down.
  ASSERT_EQ(folder->children.size(), 2u);
  const BookmarkTreeItem* bookmark = folder->children[0];
  EXPECT_EQ(bookmark->name, u"京都の宿");
  EXPECT_EQ(bookmark->uri, u"https://kyoto.example/");
  EXPECT_EQ(bookmark->GetProperty(u"comment"), u"秋に \"紅葉\"");
  ASSERT_EQ(bookmark->labels.size(), 1u);
  EXPECT_EQ(bookmark->labels[0]->name, u"旅");
  // The label is looked up again by its id, so the bookmark's label and the tree's entry agree.
  // Its colour is held as text.
  EXPECT_EQ(tree->Find(bookmark->labels[0]->id)->GetProperty(u"color"), u"5");
}

// An empty text counts as an empty document and succeeds, unlike a text that is cut short, which
// fails.
TEST(BookmarkJsonTest, AnEmptyDocumentGivesTheSixLinkedRoots) {
  for (const char* text : {"", "{}"}) {
    HRESULT result = E_FAIL;
    auto tree = TreeOf(text, &result);
    EXPECT_EQ(result, S_OK);
    // The root folder with its two children and the label root with its two children make six.
    EXPECT_EQ(tree->ItemCount(), 6u);
    EXPECT_EQ(ChildIds(tree->Find(kRootFolderId)), (std::vector<std::u16string>{kUnclassifiedId, kBookmarkBarId}));
    EXPECT_EQ(ChildIds(tree->Find(kLabelRootId)), (std::vector<std::u16string>{kFavoriteLabelId, kWorkTrayId}));
  }
}

// Where a document's bookmark "{x}" sits after reading, and under which parent.
struct OldFormCase {
  const char* what;
  const char* document;
  // The id looked up after the read, spelt exactly as in the document.
  const char16_t* item;
  const char16_t* parent;  // null: the item is dropped
};

// With API version 2, as a number or as text, the kind words and the old bar id inside the tree
// are turned into today's ids. With version 3 "BOOKMARKBAR" is just an id without an item, so what
// it holds is dropped. Breadth-first order means that "x", listed in the root and inside "f",
// lands in the root. The feed id's last group has eleven digits instead of a GUID's twelve and
// must stay as written.
TEST(BookmarkJsonTest, TheReaderTakesTheOlderForms) {
  const OldFormCase cases[] = {
      {"API 2 kind words", R"({"META":{"API_VERSION":2},"Items":{"x":{"type":"item"}},"TreeStructures":{"OMBRIXFOLDER":[{"BOOKMARKBAR":["x"]}]}})",
       u"x", kBookmarkBarId},
      {"API 2 bookmark bar id",
       R"({"META":{"API_VERSION":"2"},"Items":{"x":{"type":"item"}},"TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[{"{51E3ADAD-F4FB-4478-BF80-43C9F421DB6C}":["x"]}]}})",
       u"x", kBookmarkBarId},
      {"API 3 takes the words as ids", R"({"META":{"API_VERSION":3},"Items":{"x":{"type":"item"}},"TreeStructures":{"OMBRIXFOLDER":[{"BOOKMARKBAR":["x"]}]}})",
       u"x", nullptr},
      {"kind word key of the tree", R"({"Items":{"x":{"type":"item"}},"TreeStructures":{"OMBRIXFOLDER":["x"]}})", u"x", kRootFolderId},
      {"the id key wins over the word",
       R"({"Items":{"x":{"type":"item"},"y":{"type":"item"}},"TreeStructures":{"OMBRIXFOLDER":["x"],"{00000000-0000-0000-1000-000000000001}":["y"]}})",
       u"x", nullptr},
      {"listed nowhere", R"({"Items":{"x":{"type":"item"}}})", u"x", nullptr},
      {"listed inside each other",
       R"({"Items":{"x":{"type":"folder"},"y":{"type":"folder"}},"TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[{"n":[{"x":["y"]}]},{"m":[{"y":["x"]}]}]}})",
       u"x", nullptr},
      {"first place in breadth-first order",
       R"({"Items":{"x":{"type":"item"},"f":{"type":"folder"}},"TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[{"f":["x"]},"x"]}})",
       u"x", kRootFolderId},
      {"feed ids as written",
       R"({"Items":{"{00000001-0000-0000-0000-10000000009}":{"type":"folder"}},"TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[{"{00000001-0000-0000-0000-10000000009}":[]}]}})",
       u"{00000001-0000-0000-0000-10000000009}", kRootFolderId},
  };
  for (const OldFormCase& c : cases) {
    auto tree = TreeOf(c.document);
    const BookmarkTreeItem* item = tree->Find(c.item);
    // A null parent marks a case whose item must be absent, so the parent checks below do not
    // apply to it.
    if (!c.parent) {
      EXPECT_EQ(item, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(item, nullptr) << c.what;
    ASSERT_NE(item->parent, nullptr) << c.what;
    EXPECT_EQ(item->parent->id, c.parent) << c.what;
  }
}

TEST(BookmarkJsonTest, SeparatorsGetIdsDerivedFromTheirPlaceTheSameOnEveryRead) {
  const std::string document = R"({"Items":{
      "{11111111-2222-3333-4444-555555555555}":{"type":"folder"},
      "{0000000A-0000-0000-0000-0000000000B0}":{"type":"item","name":"X"}},
    "TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[
      {"{11111111-2222-3333-4444-555555555555}":["-","-","{0000000A-0000-0000-0000-0000000000B0}","-"]}]}})";
  auto first = TreeOf(document);
  const BookmarkTreeItem* folder = first->Find(u"{11111111-2222-3333-4444-555555555555}");
  ASSERT_NE(folder, nullptr);
  const std::vector<std::u16string> ids = ChildIds(folder);
  // folder XOR nothing XOR {2CE70294-B824-11E0-9BB5-C82A142BDDC9}, its last word raised by one; the
  // second of two at the start takes the next free id; the one after X mixes X in.
  const std::vector<std::u16string> expected = {
      u"{3DF61385-9A06-22D3-DFF1-9D7F417E889D}",
      u"{3DF61385-9A06-22D3-DFF1-9D7F417E889E}",
      u"{0000000A-0000-0000-0000-0000000000B0}",
      u"{3DF6138F-9A06-22D3-DFF1-9D7F417E882D}",
  };
  // Traced for the last word: 5555 XOR DDC9 is 889C, raised by one to 889D. The second separator
  // finds that taken and gets 889E. After X it is 889C XOR 00B0 = 882C, raised to 882D, and X's
  // leading 0000000A turns 3DF61385 into 3DF6138F.
  EXPECT_EQ(ids, expected);
  // Index 2 is left out because it is the bookmark X; the others are separators, which the tree
  // holds as bookmarks named "-".
  for (std::size_t i : {0u, 1u, 3u}) {
    EXPECT_EQ(folder->children[i]->name, u"-");
    EXPECT_EQ(folder->children[i]->type, kBookmarkItem);
  }
  // The temporary tree lives until the end of the full expression, so the item Find returns is
  // still valid while ChildIds reads it.
  EXPECT_EQ(ChildIds(TreeOf(document)->Find(u"{11111111-2222-3333-4444-555555555555}")), expected) << "a second read";
  // Written back under their ids, never as "-".
  const std::string written = Written(*first);
  // The tab in front limits the search to an entry that begins a line of the tree, so a name of
  // "-" after its key is not mistaken for one.
  EXPECT_EQ(written.find("\t\"-\""), std::string::npos);
  EXPECT_EQ(ChildIds(TreeOf(written)->Find(u"{11111111-2222-3333-4444-555555555555}")), expected);
}

// One item for each group of odd values: numbers out of the usual range in "a", wrong types and
// older member names in "b", a date written as text and a Windows path in "c".
TEST(BookmarkJsonTest, ItemMembersAreReadByTheirTypes) {
  auto tree = TreeOf(R"json({"Items":{
      "a":{"type":"item","addtime":-5,"lastupdatetime":0,"permanent":0.6,"favicon":"data:image/png","color":16777215.9},
      "b":{"type":"item","permanent":true,"favicon":"favicon://x","color":"(null)","message":"note","dynamic":"yes"},
      "c":{"type":"item","addtime":"Sun, 06 Nov 1994 08:49:37 GMT","favicon":"C:\\icon.ico"}},
    "TreeStructures":{"{00000000-0000-0000-1000-000000000001}":["a","b","c"]}})json");
  const BookmarkTreeItem* a = tree->Find(u"a");
  const BookmarkTreeItem* b = tree->Find(u"b");
  const BookmarkTreeItem* c = tree->Find(u"c");
  // Fatal, as every check below goes through these pointers.
  ASSERT_TRUE(a && b && c);
  // A negative time becomes 0, and further down a fraction of a permanent flag counts as set while
  // a JSON true does not.
  EXPECT_EQ(a->addtime, 0);
  EXPECT_TRUE(a->permanent);
  EXPECT_EQ(a->favicon, u"");
  // The fraction is cut off, not rounded: 16777215.9 would otherwise become 16777216.
  EXPECT_EQ(a->GetProperty(u"color"), u"16777215");
  EXPECT_FALSE(b->permanent);
  EXPECT_EQ(b->favicon, u"favicon://x");
  // The text "(null)" counts as no colour, so the property is absent rather than empty.
  EXPECT_FALSE(b->properties.count(u"color"));
  // "message" is read as the comment and "dynamic" as the feed member.
  EXPECT_EQ(b->GetProperty(u"comment"), u"note");
  EXPECT_EQ(b->GetProperty(u"feed"), u"yes");
  // The HTTP date as seconds since 1970.
  EXPECT_EQ(c->addtime, 784111777);
  EXPECT_EQ(c->favicon, u"");
  const std::string written = Written(*tree);
  EXPECT_NE(written.find("\"feed\":0"), std::string::npos) << "a feed that is no number is written as 0";
  // Written as a bare number; the comma in the pattern makes sure that no further digit or
  // fraction follows.
  EXPECT_NE(written.find("\"color\":16777215,"), std::string::npos);
}

TEST(BookmarkJsonTest, AMalformedDocumentFailsAndLeavesTheRootsToWorkOn) {
  // Starts as a success, so the failure checked below has to be set by the read.
  HRESULT result = S_OK;
  auto tree = TreeOf(R"({"Items":{"a":{"type":"item","name":"kept"},"b":{"type":)", &result);
  EXPECT_EQ(result, E_FAIL);
  // The core library's reader gives nothing of a text it cannot read.
  EXPECT_EQ(tree->ItemCount(), 6u);
}

TEST(BookmarkJsonTest, OnlyWhatASaveWritesBackIsPlacedSoNothingShownIsGoneAfterTheNextStart) {
  // A folder holds bookmarks and containers, a group labels and containers; anything else a
  // foreign document puts there is refused at reading, as an unplaced item is.
  const std::string document = R"({"Items":{
      "{F0000000-0000-4000-8000-000000000001}":{"type":"folder","name":"f"},
      "{B0000000-0000-4000-8000-000000000001}":{"type":"item","name":"kept","uri":"https://kept.example/"},
      "{B0000000-0000-4000-8000-000000000002}":{"name":"untyped"},
      "{B0000000-0000-4000-8000-000000000003}":{"type":"item","name":"under a bookmark"},
      "{B0000000-0000-4000-8000-000000000004}":{"type":"item","name":"in a group"},
      "{A0000000-0000-4000-8000-000000000001}":{"type":"label","name":"in a folder"},
      "{A0000000-0000-4000-8000-000000000002}":{"type":"label","name":"label"}},
    "TreeStructures":{
      "{00000000-0000-0000-1000-000000000001}":[{"{00000000-0000-0000-1000-000000000004}":[
        {"{F0000000-0000-4000-8000-000000000001}":["{B0000000-0000-4000-8000-000000000002}", "{A0000000-0000-4000-8000-000000000001}"]},
        {"{B0000000-0000-4000-8000-000000000001}":["{B0000000-0000-4000-8000-000000000003}"]}]}],
      "{00000000-0000-0000-2000-000000000001}":["{A0000000-0000-4000-8000-000000000002}", "{B0000000-0000-4000-8000-000000000004}"]}})";
  auto tree = TreeOf(document);
  // The bookmark that lists a child of its own stays; only the child is refused.
  for (const char16_t* kept : {u"{F0000000-0000-4000-8000-000000000001}", u"{B0000000-0000-4000-8000-000000000001}",
                               u"{A0000000-0000-4000-8000-000000000002}"})
    EXPECT_NE(tree->Find(kept), nullptr) << tw::Utf16ToUtf8(kept);
  // In this order: an item without a type, one listed under a bookmark, a bookmark in the label
  // root, and a label in a folder.
  for (const char16_t* refused : {u"{B0000000-0000-4000-8000-000000000002}", u"{B0000000-0000-4000-8000-000000000003}",
                                  u"{B0000000-0000-4000-8000-000000000004}", u"{A0000000-0000-4000-8000-000000000001}"})
    EXPECT_EQ(tree->Find(refused), nullptr) << tw::Utf16ToUtf8(refused);
  // What this run shows is what the next start reads.
  auto reread = TreeOf(Written(*tree));
  // Equal counts show that the write lost no item, and the equal texts below that a second round
  // changes nothing more.
  EXPECT_EQ(reread->ItemCount(), tree->ItemCount());
  EXPECT_EQ(Written(*reread), Written(*tree));
}

TEST(BookmarkJsonTest, FoldersNestedThousandsDeepReadBackWhole) {
  constexpr int kDepth = 4000;
  QuorwynBookmarkTree tree;
  // An empty payload gives the tree its roots, so the bookmark bar exists as the first parent.
  tree.ParseSyncPayload(u"{}", u"{TEST}", false);
  tree.BeginTransaction();
  std::u16string parent = kBookmarkBarId;
  for (int level = 0; level < kDepth; ++level) {
    // The level fills the last group in twelve digits, so each folder has its own well-formed id;
    // level 3999 ends in 000000003999.
    const std::u16string id = tw::WideFormat(u"{00000004-0000-4000-8000-%012d}", level);
    tree.CreateItem(id, parent, kFolderItem);
    parent = id;
  }
  tree.Commit();
  HRESULT result = E_FAIL;
  auto reread = TreeOf(Written(tree), &result);
  ASSERT_EQ(result, S_OK);
  // After the loop `parent` holds the id of the last folder made, which is the deepest.
  const BookmarkTreeItem* deepest = reread->Find(parent);
  ASSERT_NE(deepest, nullptr);
  int depth = 0;
  // Counts the steps from the deepest folder up to the one directly in the bar. That one is not
  // counted, so 4000 folders give 3999.
  for (const BookmarkTreeItem* item = deepest; item->parent && item->parent->id != kBookmarkBarId; item = item->parent) ++depth;
  EXPECT_EQ(depth, kDepth - 1);
}

// "twin" has the name and address of "placed", so it is dropped and its label passes to "placed",
// which has none of its own in the document. "alone" matches nothing and is kept as an
// unclassified bookmark.
TEST(BookmarkJsonTest, TheOmbrixFsListHandsLabelsToTwinsOrLandsUnclassified) {
  auto tree = TreeOf(R"({"Items":{
      "placed":{"type":"item","name":"N","uri":"u"},
      "twin":{"type":"item","name":"N","uri":"u","label":["L"]},
      "alone":{"type":"item","name":"M","uri":"v"},
      "L":{"type":"label"}},
    "TreeStructures":{"{00000000-0000-0000-1000-000000000001}":["placed"],
      "{00000000-0000-0000-2000-000000000001}":["L"],"OMBRIXFS":["twin","alone"]}})");
  EXPECT_EQ(tree->Find(u"twin"), nullptr);
  ASSERT_NE(tree->Find(u"placed"), nullptr);
  // A label's children are the bookmarks that carry it, so this shows the handover from the
  // label's side.
  EXPECT_EQ(ChildIds(tree->Find(u"L")), std::vector<std::u16string>{u"placed"});
  ASSERT_NE(tree->Find(u"alone"), nullptr);
  EXPECT_EQ(tree->Find(u"alone")->parent->id, kUnclassifiedId);
}

}  // namespace
