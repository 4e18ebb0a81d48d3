/*
 * Checks that a bookmark document read from JSON text arranges its items correctly and writes them
 * back in the expected form. Cases are written with two-character ids that Expand turns into full
 * ones; Read builds the document from the expanded text, Written gives its compact JSON, and
 * Listed renders a view back into the short ids. One test compares a stored backup byte for byte,
 * and the others use small documents with irregular trees, labels or members. The root items
 * depend on the management mode, which the label tests set before asking for them.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "model/BookmarkDataUnit.h"
#include "platform/utf16.h"

namespace {

// "#R" and the like stand for the well-known ids, "#1".."#9" for ids of the document's own.
std::string Expand(std::string text) {
  // Each key is "#" and one character, because the loop below cuts exactly two characters at a
  // time.
  const std::pair<const char*, const char*> ids[] = {
      {"#R", "{00000000-0000-0000-1000-000000000001}"}, {"#U", "{00000000-0000-0000-1000-000000000003}"},
      {"#B", "{00000000-0000-0000-1000-000000000004}"}, {"#L", "{00000000-0000-0000-2000-000000000001}"},
      {"#F", "{00000000-0000-0000-3000-000000000001}"}, {"#W", "{00000000-0000-0000-3000-000000000002}"},
      {"#A", "{2754FBEC-1C56-4DD8-8035-8B180E08D16A}"}, {"#N", "{F53D40DA-5834-4D0B-8AF4-CA7258EF4CEC}"},
  };
  // The search resumes behind the inserted id. An unknown key is replaced by nothing, so the loop
  // still ends, but a literal "#" in a test document would be lost along with the character after
  // it.
  for (std::size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at)) {
    const std::string key = text.substr(at, 2);
    std::string id;
    for (const auto& [name, value] : ids)
      if (key == name) id = value;
    // "#5" becomes "{10000000-0000-0000-0000-000000000005}". "#0" is not covered.
    if (id.empty() && key[1] >= '1' && key[1] <= '9') id = std::string("{10000000-0000-0000-0000-00000000000") + key[1] + "}";
    text.replace(at, 2, id);
    at += id.size();
  }
  return text;
}

ComPtr<IBookmarkData> Read(const std::string& json) {
  return CreateBookmarkDataFromText(tw::Utf8ToUtf16(Expand(json)), nullptr);
}

std::string Written(IBookmarkData* data) { return tw::Utf16ToUtf8(data->SaveToJSONObject()->ToCompactJSONText()); }

// The ids of a list's entries as "#" names where they have one, "[...]" around a container's.
std::string Listed(IBookmarkItemList* list) {
  std::string text;
  // A null list gives an empty text.
  for (INT i = 0; list && i < list->Count(); ++i) {
    ComPtr<IBookmarkItem> item = list->Get_Item(i);
    std::string id = tw::Utf16ToUtf8(item->Get_GuidStr());
    // Finds the short form by expanding each candidate and comparing. An id without one stays in
    // full, which makes an unexpected entry visible in the failure text.
    for (char name : std::string("RUBLFWAN123456789")) {
      std::string shorthand = std::string("#") + name;
      if (Expand(shorthand) == id) id = shorthand;
    }
    if (!text.empty()) text += ' ';
    text += id;
    // An empty container gets no brackets and so looks like a plain item, as "#U" does in "#B[#2]
    // #U #1".
    if (ComPtr<IBookmarkContainer> container = item->AsContainer())
      if (container->Get_Items()->Count() > 0) text += "[" + Listed(container->Get_Items().Get()) + "]";
  }
  return text;
}

std::string FileText(const char* name) {
  // Binary mode keeps the line endings as stored, which the byte comparison needs. A file that
  // cannot be opened gives an empty text, which the caller checks for.
  std::ifstream in(std::string(SALVAGE_TEST_DATA) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A backup as the writer gives it comes back byte for byte: tab indent, "\n", \u escapes in lower
// case, the packed forms, the fixed leading items and then the others by id, the pinned
// unclassified folder.
TEST(BookmarkDocument, ABackupReadsAndWritesBackByteForByte) {
  const std::string backup = FileText("backup.json");
  ASSERT_FALSE(backup.empty());
  ComPtr<IBookmarkData> data = CreateBookmarkDataFromText(tw::Utf8ToUtf16(backup), nullptr);
  ASSERT_TRUE(data);
  EXPECT_EQ(tw::Utf16ToUtf8(data->GetJSONText()), backup);
}

TEST(BookmarkDocument, WhatIsWrittenIsWhatTheViewsReach) {
  // An item is written when a tree or a label leads to it, so "#1" disappears when there are no
  // trees, and so does the unused label "#6". META survives as an object but not as an array, and
  // the label tree is written even when it is empty.
  const struct {
    const char* what;
    const char* json;
    const char* written;
  } cases[] = {
      {"no tree structures", R"({"META":{"v":1},"Items":{"#1":{"type":"item"}}})",
       R"({"Items":{},"META":{"v":1},"TreeStructures":{"#L":[]}})"},
      {"a META that is an array, other tree members, an unknown kind",
       R"({"META":[1],"Items":{"#R":{"type":"folder"},"#1":{"type":"item"},"#2":{"type":"other"}},
          "TreeStructures":{"#R":["#1","#2"],"extra":["#1"]}})",
       R"({"Items":{"#R":{"type":"folder"},"#1":{"type":"item"}},"TreeStructures":{"#R":["#1"],"#L":[]}})"},
      {"the synthetic labels, the tray and the ribbon stay out of the label tree",
       R"({"Items":{"#W":{"type":"label"},"#F":{"type":"label"},"#1":{"type":"item","label":["#F"]}},
          "TreeStructures":{"#L":["#W","#F","#A","#N"]}})",
       R"({"Items":{"#F":{"type":"label"},"#W":{"type":"label"},"#1":{"type":"item","label":["#F"]}},"TreeStructures":{"#L":[]}})"},
      // The store keeps a label its bookmarks name though no tree lists it: so does the writer.
      {"a label a bookmark carries but no tree lists",
       R"({"Items":{"#R":{"type":"folder"},"#1":{"type":"item","label":["#5"]},"#5":{"type":"label"},"#6":{"type":"label"}},
          "TreeStructures":{"#R":["#1"],"#L":[]}})",
       R"({"Items":{"#R":{"type":"folder"},"#1":{"type":"item","label":["#5"]},"#5":{"type":"label"}},"TreeStructures":{"#R":["#1"],"#L":[]}})"},
  };
  for (const auto& c : cases) {
    ComPtr<IBookmarkData> data = Read(c.json);
    ASSERT_TRUE(data) << c.what;
    EXPECT_EQ(Written(data.Get()), Expand(c.written)) << c.what;
  }
}

TEST(BookmarkDocument, TheFolderTreePlacesEachItemOnceWithTheBarAndTheUnclassifiedFolderFirst) {
  // The first place wins: "#1" stays at the root and "#2", which lists it again, ends up empty. An
  // object keyed by a bookmark is dropped with its list, so "#2" is placed by its own later entry.
  // The bar comes before the unclassified folder whatever their order in the file.
  const struct {
    const char* what;
    const char* json;
    const char* root;
  } cases[] = {
      {"a bookmark listed twice",
       R"({"Items":{"#R":{"type":"folder"},"#1":{"type":"item"},"#2":{"type":"folder"}},"TreeStructures":{"#R":["#1",{"#2":["#1"]}]}})",
       "#1 #2"},
      {"a nested object that is not a folder",
       R"({"Items":{"#R":{"type":"folder"},"#1":{"type":"item"},"#2":{"type":"item"}},"TreeStructures":{"#R":[{"#1":["#2"]},"#2"]}})",
       "#2"},
      {"the bar third and the unclassified folder first",
       R"({"Items":{"#R":{"type":"folder"},"#U":{"type":"folder"},"#B":{"type":"folder"},"#1":{"type":"item"},"#2":{"type":"item"}},
          "TreeStructures":{"#R":[{"#U":[]},"#1",{"#B":["#2"]}]}})",
       "#B[#2] #U #1"},
      {"texts of another length and ids that do not resolve",
       R"({"Items":{"#R":{"type":"folder"},"#1":{"type":"item"}},"TreeStructures":{"#R":["short",7,"#9","#1"]}})", "#1"},
  };
  for (const auto& c : cases) {
    ComPtr<IBookmarkData> data = Read(c.json);
    ASSERT_TRUE(data && data->Get_RootFolder()) << c.what;
    EXPECT_EQ(Listed(data->GetRootItems().Get()), c.root) << c.what;
  }
}

TEST(BookmarkDocument, TheLabelViewListsEachBookmarkInItsLabelsOrAmongTheUnlabelled) {
  // "#2" names "#5" and the missing "#9" and is listed under "#5"; "#1" names only "#9", so it
  // counts as unlabelled and goes to "#N". "#A" lists the three bookmarks in the order of Items.
  // Unlike a folder, the label "#5" may appear twice, inside the group "#6" and beside it.
  ComPtr<IBookmarkData> data = Read(R"({"Items":{
      "#2":{"type":"item","label":["#5","#9"]},"#1":{"type":"item","label":["#9"]},"#3":{"type":"item","label":["#5"]},
      "#W":{"type":"label"},"#5":{"type":"label"},"#6":{"type":"group"}},
      "TreeStructures":{"#L":[{"#6":["#5"]},"#5"]}})");
  ASSERT_TRUE(data);
  // Must come before GetRootItems, which otherwise returns the folder view.
  data->Set_BookmarkManagementMode(bmmLabel);
  EXPECT_EQ(Listed(data->GetRootItems().Get()), "#W #A[#2 #1 #3] #N[#1] #6[#5[#2 #3]] #5[#2 #3]");
}

// A label the user removed in the editor stays removed, though its bookmarks still name it.
TEST(BookmarkDocument, ALabelRemovedFromTheViewIsNotWrittenAgain) {
  ComPtr<IBookmarkData> data = Read(R"({"Items":{"#1":{"type":"item","label":["#5"]},"#5":{"type":"label"}},
      "TreeStructures":{"#L":["#5"]}})");
  ASSERT_TRUE(data);
  data->Set_BookmarkManagementMode(bmmLabel);
  ComPtr<IBookmarkItemList> view = data->GetRootItems();
  // The fixed entries come first in the label view, so the document's single label is the last
  // one.
  ComPtr<IBookmarkItem> label = view->Get_Item(view->Count() - 1);
  ASSERT_EQ(label->Get_GuidStr(), tw::Utf8ToUtf16(Expand("#5")));
  view->Remove(label.Get());
  // The bookmark keeps naming "#5", yet the label is left out. This differs from a label that no
  // tree listed when the document was read, which is written.
  EXPECT_EQ(Written(data.Get()), Expand(R"({"Items":{"#1":{"type":"item","label":["#5"]}},"TreeStructures":{"#L":[]}})"));
}

TEST(BookmarkDocument, AChangedItemIsWrittenWithItsMembersInNameOrder) {
  ComPtr<IBookmarkData> data = Read(R"({"Items":{"#R":{"type":"folder"},"#1":{"uri":"http://a.example/","type":"item","name":"a"}},
      "TreeStructures":{"#R":["#1"]}})");
  ASSERT_TRUE(data);
  // The change causes the item to be written from its fields: the members given as uri, type, name
  // come out sorted, with the absent ones such as addtime and favicon added.
  data->GetRootItems()->Get_Item(0)->Set_Name(u"b");
  ComPtr<IJSONObject> item = data->SaveToJSONObject()->GetObject(u"Items")->GetObject(tw::Utf8ToUtf16(Expand("#1")));
  std::string names;
  for (int i = 0; i < item->Count(); ++i) names += tw::Utf16ToUtf8(item->NameAt(i)) + " ";
  EXPECT_EQ(names, "addtime favicon label lastupdatetime name permanent type uri ");
  EXPECT_EQ(item->GetString(u"name"), u"b");
}

TEST(BookmarkDocument, OnlyAnObjectMakesADocument) {
  // The last text is an object whose Items is an array, and it still makes a document; the outer
  // value decides.
  for (const char* text : {"[]", "", "{", "7", "{\"Items\":[]}"}) {
    ComPtr<IBookmarkData> data = Read(text);
    EXPECT_EQ(bool(data), std::string(text) == "{\"Items\":[]}") << text;
  }
}

}  // namespace
