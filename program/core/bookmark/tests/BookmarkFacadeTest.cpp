// The bookmark facade over the real store.
#include "BookmarkTestSupport.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/testing/FakeSkinResources.h"
#include "core_library/testing/NullPlugins.h"

namespace {

using namespace bookmark;
using namespace bookmark_testing;
namespace facade = BookmarkFacadeV3;

// The history as far as the facade asks it: entries by address, as Add records them.
class FakeHistory final : public tw::UncountedComObject<core_library::testing::NullHistoryManager> {
 public:
  // Copies these four keys and leaves others alone, so a "count" that a test has planted for the
  // address survives a later visit.
  STDMETHODIMP Add(YzIStringDictionary* entry) override {
    const std::u16string uri = Text(entry, u"uri");
    for (const char16_t* key : {u"uri", u"name", u"favicon", u"lastvisit"}) entries[uri][key] = Text(entry, key);
    return S_OK;
  }
  // An unknown address gives S_FALSE and leaves `entry` untouched. S_FALSE is a success code, so a
  // caller has to tell it apart from S_OK.
  STDMETHODIMP Get(LPCWSTR uri, YzIStringDictionary** entry) override {
    auto it = entries.find(uri);
    if (it == entries.end()) return S_FALSE;
    // A new dictionary is built for each call, so what a caller does to it does not reach
    // `entries`. Detach then hands the reference over to the caller.
    auto made = YziStringDictionary::Create();
    for (const auto& [key, value] : it->second) made->SetValue(key.c_str(), value.c_str());
    *entry = ComPtr<YzIStringDictionary>(std::move(made)).Detach();
    return S_OK;
  }

  // Keyed by address, then by key. It is public because the tests read it and plant counts in it
  // directly.
  std::map<std::u16string, std::map<std::u16string, std::u16string>> entries;

 private:
  static std::u16string Text(YzIStringDictionary* entry, const char16_t* key) {
    ComPtr<YzIString> value;
    entry->GetValue(key, value.Put());
    return GetStdStringFromInterface(value.Get(), u"");
  }
};

class BookmarkFacadeTest : public StoreFixture {
 protected:
  // Runs before the test body, so each test begins with the services started and the client's
  // initialize event already fired.
  BookmarkFacadeTest() {
    Start();
    Fire(u"Client.Initialize");
  }
  // Makes a label under the label root with its colour stored as decimal text, and commits, so the
  // caller may ask the facade at once.
  std::u16string Label(const char16_t* name, int color) {
    const std::u16string id = Create(kLabelRootId, kLabelItem, name);
    store->SetProperty(id.c_str(), u"color", Wide(std::to_string(color)).c_str());
    store->Commit();
    return id;
  }
};

TEST_F(BookmarkFacadeTest, AnEmptyOrUnknownSortTypeAndMissingSettingsKeepTheList) {
  const std::u16string folder = Create(kUnclassifiedId, kFolderItem, u"z-folder");
  const std::u16string b = Create(kUnclassifiedId, kBookmarkItem, u"b");
  const std::u16string a = Create(kUnclassifiedId, kBookmarkItem, u"a");
  const std::u16string dash = Create(kUnclassifiedId, kBookmarkItem, u"-");
  store->Commit();
  // The folder stands second on purpose: if an unknown type still moved folders to the front, the
  // comparison would fail.
  const facade::Ids list{b, folder, a, dash};
  for (const char16_t* type : {u"none", u"", u"by-colour"}) EXPECT_EQ(facade::SortItems(list, type, true), list) << Narrow(type);
  // The folder comes first in both directions although "z-folder" is last by name; only the
  // bookmarks turn round, from -, a, b to b, a, -.
  EXPECT_EQ(facade::SortItems(list, u"name", true), (facade::Ids{folder, dash, a, b}));
  EXPECT_EQ(facade::SortItems(list, u"name", false), (facade::Ids{folder, b, a, dash}));
  // An unset setting, and a missing PropertyService, keep the folder as it is.
  EXPECT_EQ(facade::SortItemsForFolders(list), list);
  properties.values[u"client.FolderBookmark-SortType"] = u"name";
  properties.values[u"client.FolderBookmark-SortAscending"] = u"true";
  EXPECT_EQ(facade::SortItemsForFolders(list), (facade::Ids{folder, dash, a, b}));
  // The two settings still stand in `properties`, but the facade can no longer reach them, so the
  // list comes back in the order given. The removal holds for the rest of the test, so this part
  // comes last.
  core.Remove("PropertyService");
  EXPECT_EQ(facade::SortItemsForFolders(list), list);
  EXPECT_FALSE(facade::IsOmbrixFSMode());
}

TEST_F(BookmarkFacadeTest, ALabelForATabGroupTakesTheFirstFreeOfItsColours) {
  // Tab group colour 3 is asked for three times as labels use up its choices: 0 at first, 19 once
  // 0 is taken, and 1 once 0, 19, 8 and 18 are all in use.
  EXPECT_EQ(facade::LabelColorForTabGroupColor(3), 0) << "red while no label is red";
  Label(u"red", 0);
  EXPECT_EQ(facade::LabelColorForTabGroupColor(3), 19);
  Label(u"pink", 19);
  Label(u"magenta", 8);
  Label(u"orange", 18);
  EXPECT_EQ(facade::LabelColorForTabGroupColor(3), 1) << "then the first free colour of all";
  Label(u"out of range", 20);
  // Made with colour 0 and then overwritten with text that is no number. Together with the label
  // "red" that makes the two uses of colour 0 counted below.
  Label(u"letters", 0);
  store->SetProperty(facade::FindItemByName(u"letters", 3).c_str(), u"color", u"abc");
  store->Commit();
  const auto used = facade::CollectUsedLabelColors();
  EXPECT_EQ(used[0], 2) << "letters read as red";
  // Colour 20 has no icon, and the answer is an empty address rather than that of some other
  // colour.
  EXPECT_EQ(facade::GetLabelIconUri(facade::FindItemByName(u"out of range", 3).c_str()), u"");
  EXPECT_EQ(facade::GetLabelIconUri(facade::FindItemByName(u"pink", 3).c_str()), u"skin://widget/Panel/Bookmark/FaviconLabel_20Pink.png");
  EXPECT_EQ(facade::GetLabelModuleIconUri(facade::FindItemByName(u"letters", 3).c_str()),
            u"skin://widget/module/LabelBookmark/Leftlabel_Red.png");
  // The way back: label colour 18, one of those taken above, belongs to tab group colour 3, and a
  // colour out of range gives 0.
  EXPECT_EQ(facade::TabGroupColorForLabelColor(18), 3);
  EXPECT_EQ(facade::TabGroupColorForLabelColor(99), 0);
}

TEST_F(BookmarkFacadeTest, FeedsAreMarkedByTheirAddressAndGiveTheirFeedAddress) {
  const std::u16string feed = facade::AddBookmark(kUnclassifiedId, u"news", u"https://news.example/rss.feed", nullptr);
  const std::u16string upper = facade::AddBookmark(kUnclassifiedId, u"upper", u"https://news.example/RSS.XML", u"note");
  store->Commit();
  // The bookmark was added with an address ending in ".feed", and the feed address is the same
  // without that ending. The one ending in ".XML" gives none.
  EXPECT_EQ(facade::GetFeedUri(feed.c_str()), u"https://news.example/rss");
  EXPECT_EQ(facade::GetFeedUri(upper.c_str()), u"");
  EXPECT_EQ(Property(upper.c_str(), u"comment"), u"note");
  // Changing this property alone changes the answer below, so GetFeedUri goes by the stored
  // "feeduri" and not just by the bookmark's address.
  store->SetProperty(feed.c_str(), u"feeduri", u"https://news.example/feed");
  store->Commit();
  EXPECT_EQ(facade::GetFeedUri(feed.c_str()), u"") << "a feed address of no known kind";
  EXPECT_EQ(facade::GetFeedUri(kUnclassifiedId), u"");
}

// A new bookmark carries its page's icon where the favicon store has one, so that the bar and the
// panel show it at once; a page the store knows no icon of gets none.
TEST_F(BookmarkFacadeTest, ANewBookmarkTakesThePagesIconWhenTheFaviconStoreHasOne) {
  core_library::testing::FakeSkinResources resources;
  resources.files[u"favicon://https://icon.example/"] = u"/profile/favicon/0123.png";
  // `resources` is a local of this test, so the service has to be removed from `core` again before
  // the test returns.
  core.Add("GraphicResourceService", static_cast<YzIGraphicResourceService*>(&resources));
  const std::u16string iconed = facade::AddBookmark(kUnclassifiedId, u"iconed", u"https://icon.example/", nullptr);
  const std::u16string plain = facade::AddBookmark(kUnclassifiedId, u"plain", u"https://plain.example/", nullptr);
  // Removed before the commit, which shows that the icon is taken while AddBookmark runs and not
  // when the change is committed.
  core.Remove("GraphicResourceService");
  store->Commit();
  EXPECT_EQ(Property(iconed.c_str(), u"favicon"), u"/profile/favicon/0123.png");
  EXPECT_EQ(Property(plain.c_str(), u"favicon"), u"");
}

TEST_F(BookmarkFacadeTest, NamesPositionsAndInheritedSettings) {
  const std::u16string base = u"新規ラベル";
  Label(base.c_str(), 1);
  Label((base + u" 1").c_str(), 1);
  // Has the very name expected next, but as a folder; only labels block a label's name, so " 2" is
  // still free.
  Create(kUnclassifiedId, kFolderItem, (base + u" 2").c_str());
  store->Commit();
  EXPECT_EQ(facade::MakeNewLabelName(), base + u" 2") << "a folder of that name does not count";
  EXPECT_EQ(facade::MakeNewLabelGroupName(), u"新規ラベルグループ");
  // The name is already in use by a label, so that label's id comes back and colour 7 leads to no
  // second one.
  EXPECT_EQ(facade::GetOrCreateLabel(base.c_str(), 7), facade::FindItemByName(base.c_str(), 3));

  const std::u16string folder = facade::AddFolder(kBookmarkBarId, 1.0, u"folder");
  store->SetProperty(folder.c_str(), u"individual", u"tabprotect:1");
  std::vector<std::u16string> inside;
  for (int i = 0; i < 4; ++i) inside.push_back(facade::AddBookmark(folder.c_str(), u"x", u"https://x.example/", nullptr));
  store->Commit();
  // The index divided by the number of children: the third of four is 2 / 4 = 0.5.
  EXPECT_DOUBLE_EQ(facade::GetRelativePosition(inside[2].c_str()), 0.5);
  // The setting was put on the folder, and the bookmark inside it inherits it.
  EXPECT_EQ(facade::GetIndividualSettings(inside[0].c_str()), u"tabprotect:1");
  EXPECT_TRUE(facade::IsChildOf(inside[1].c_str(), folder.c_str()));
  // In this mode the same bookmark inherits nothing, though the folder's property has not changed.
  properties.values[u"client.ClientSetting-BookmarkManagementMode"] = u"ombrixfs";
  EXPECT_EQ(facade::GetIndividualSettings(inside[0].c_str()), u"");

  // Spaces around keys and values are trimmed, a part with no colon or with two is dropped, and a
  // repeated key keeps its last value, so "a" ends as 3.
  const auto pairs = ParseKeyValueList(u"a:1, b : 2 ,nocolon,x:y:z,a:3");
  EXPECT_EQ(pairs, (std::map<std::u16string, std::u16string>{{u"a", u"3"}, {u"b", u"2"}}));
}

TEST_F(BookmarkFacadeTest, VisitsGoToTheHistoryAndCountsToTheExtraDataOnceThereIsSome) {
  static FakeHistory history;  // outlives the fixture's plug-in service
  // The object is static and keeps its entries when the test runs again in the same process.
  history.entries.clear();
  plugins.Add("HistoryManager", static_cast<YzIHistoryManager*>(&history));
  std::vector<std::u16string> fired;
  for (const char16_t* id : {u"BookmarkMangerV3.LastVisitedTimeUpdated", u"BookmarkMangerV3.VisitedCountIncremented"})
    Listen(id, &fired);
  const std::u16string often = facade::AddBookmark(kUnclassifiedId, u"often", u"https://often.example/", nullptr);
  const std::u16string seldom = facade::AddBookmark(kUnclassifiedId, u"seldom", u"https://seldom.example/", nullptr);
  const std::u16string never = facade::AddBookmark(kUnclassifiedId, u"never", u"https://never.example/", nullptr);
  store->Commit();

  // The visit is recorded in the history under the bookmark's address, together with its name, and
  // the time is read back from there. A bookmark never visited reads as 0.
  facade::UpdateLastVisitedTime(seldom.c_str(), 1234);
  EXPECT_EQ(history.entries[u"https://seldom.example/"][u"name"], u"seldom");
  EXPECT_EQ(facade::GetLastVisitedTime(seldom.c_str()), 1234);
  EXPECT_EQ(facade::GetLastVisitedTime(never.c_str()), 0);
  history.entries[u"https://often.example/"][u"count"] = u"7";
  history.entries[u"https://seldom.example/"][u"count"] = u"2";
  EXPECT_EQ(facade::GetVisitedCount(often.c_str()), 7) << "the history's count while there is no extra data";

  // Sorting by count stores the history's counts; an address the history lacks stores nothing.
  EXPECT_EQ(facade::SortItems({never, seldom, often}, u"visited-count", true), (facade::Ids{often, seldom, never}));
  ComPtr<YzIString> extra;
  store->GetExtraValue(never.c_str(), extra.Put());
  EXPECT_EQ(GetStdStringFromInterface(extra.Get(), u"x"), u"");
  // The sort above stored 7 as extra data, so this makes 8. Setting the history's count to 1
  // afterwards no longer shows.
  facade::IncrementVisitedCount(often.c_str());
  history.entries[u"https://often.example/"][u"count"] = u"1";
  EXPECT_EQ(facade::GetVisitedCount(often.c_str()), 8) << "the extra data's count, kept apart from the history";
  // One event for the visit time and one for the increment; the counts stored by the sort announce
  // nothing.
  EXPECT_EQ(fired.size(), 2u);
}

TEST_F(BookmarkFacadeTest, AccountErrorsBecomeMessagesByTheirCode) {
  // A code counts when it is the whole text or stands in " - (n)". An unclosed bracket, an unknown
  // number or a code in lower case leaves the text as it came. Of two codes the first is used: 101
  // wins over 7007.
  const struct {
    std::u16string error, shown;
  } cases[] = {
      {u"4401", u"ユーザー名とパスワードが一致しません。"},
      {u"UL002", u"ユーザー名とパスワードが一致しません。"},
      {u"Too many - (7007)", u"ブックマークが多すぎます。"},
      {u"Broken - (7007", u"Broken - (7007"},
      {u"Odd - (9999)", u"Odd - (9999)"},
      {u"l002", u"l002"},
      {u"x - (101) y - (7007)", u"ユーザー名は英数字とアンダースコアからなる 4-32 文字を設定してください。"},
      {u"Qwyn: Connection error.", u"Qwyn: Connection error."},
  };
  for (const auto& c : cases) EXPECT_EQ(BookmarkFacadeV3::GetAccountErrorMessage(c.error), c.shown) << Narrow(c.error);
}

}  // namespace
