// The built-in feed folder: a store that holds it at its first version gets its nine category
// folders and twenty-four feed bookmarks on the resource server, once.
#include <cstdlib>

#include "BookmarkManagerV3.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/YzIFaviconManagerV3.h"
#include "platform/utf16.h"

namespace bookmark {

namespace {

constexpr char16_t kFeedFolderId[] = u"{BAB0BDEC-4079-45C4-B7E8-8462560F44E8}";
// The resource server's host is a setting; this one stands when it is unset.
constexpr char16_t kResourceServerSetting[] = u"app.product.resource.server";
constexpr char16_t kDefaultResourceServer[] = u"resource.tarnwick.example";

struct FeedCategory {
  const char16_t* id;
  const char16_t* name;
};

// The ids' last group has eleven digits; they are kept exactly as earlier stores have them.
constexpr FeedCategory kCategories[] = {
    {u"{00000001-0000-0000-0000-10000000009}", u"美容・健康"},
    {u"{00000001-0000-0000-0000-10000000008}", u"ギフト"},
    {u"{00000001-0000-0000-0000-10000000007}", u"生活・日用雑貨"},
    {u"{00000001-0000-0000-0000-10000000006}", u"グルメ・デリバリー"},
    {u"{00000001-0000-0000-0000-10000000005}", u"音楽・書籍"},
    {u"{00000001-0000-0000-0000-10000000004}", u"インテリア・雑貨"},
    {u"{00000001-0000-0000-0000-10000000003}", u"ファッション"},
    {u"{00000001-0000-0000-0000-10000000002}", u"ＰＣ周辺機器・家電"},
    {u"{00000001-0000-0000-0000-10000000001}", u"トラベル"},
};

struct FeedItem {
  const char16_t* id;
  int category;  // index into kCategories
  const char16_t* name;
  const char16_t* stem;
};

constexpr FeedItem kFeeds[] = {
    {u"{00000001-0000-0000-0000-000000000018}", 0, u"健康・コンタクト", u"beauty_health"},
    {u"{00000001-0000-0000-0000-000000000017}", 0, u"コスメ・フレグランス", u"beauty_cosme"},
    {u"{00000001-0000-0000-0000-000000000016}", 1, u"ギフト", u"gift"},
    {u"{00000001-0000-0000-0000-000000000015}", 2, u"総合通販", u"life_total"},
    {u"{00000001-0000-0000-0000-000000000014}", 2, u"オークション", u"life_auction"},
    {u"{00000001-0000-0000-0000-000000000013}", 2, u"日用品", u"life_life"},
    {u"{00000001-0000-0000-0000-000000000012}", 3, u"ドリンク・お酒", u"gourmet_drink"},
    {u"{00000001-0000-0000-0000-000000000011}", 3, u"食材・ネットスーパー", u"gourmet_food"},
    {u"{00000001-0000-0000-0000-000000000010}", 3, u"デリバリー", u"gourmet_delivery"},
    {u"{00000001-0000-0000-0000-00000000000f}", 3, u"グルメ", u"gourmet_restaurant"},
    {u"{00000001-0000-0000-0000-00000000000e}", 4, u"書籍", u"music_books"},
    {u"{00000001-0000-0000-0000-00000000000d}", 4, u"ゲーム・音楽", u"music_game"},
    {u"{00000001-0000-0000-0000-00000000000c}", 5, u"雑貨", u"interior_goods"},
    {u"{00000001-0000-0000-0000-00000000000b}", 5, u"文具", u"interior_stationery"},
    {u"{00000001-0000-0000-0000-00000000000a}", 5, u"キッチン", u"interior_kitchen"},
    {u"{00000001-0000-0000-0000-000000000009}", 5, u"インテリア", u"interior_interior"},
    {u"{00000001-0000-0000-0000-000000000008}", 6, u"スポーツ・アウトドア", u"fashion_sports"},
    {u"{00000001-0000-0000-0000-000000000007}", 6, u"女性", u"fashion_ladies"},
    {u"{00000001-0000-0000-0000-000000000006}", 6, u"靴・カバン", u"fashion_bag"},
    {u"{00000001-0000-0000-0000-000000000005}", 6, u"総合", u"fashion_general"},
    {u"{00000001-0000-0000-0000-000000000004}", 7, u"家電", u"pc_electronics"},
    {u"{00000001-0000-0000-0000-000000000003}", 7, u"周辺機器", u"pc_peripheral"},
    {u"{00000001-0000-0000-0000-000000000002}", 8, u"海外旅行", u"travel_oversea"},
    {u"{00000001-0000-0000-0000-000000000001}", 8, u"国内旅行", u"travel_japan"},
};

// The folder's "version": missing, empty, not a number or out of range count as 0.
long FolderVersion(const BookmarkTreeItem& folder) {
  const std::string text = tw::Utf16ToUtf8(folder.GetProperty(u"version"));
  char* end = nullptr;
  errno = 0;
  const long version = std::strtol(text.c_str(), &end, 10);
  return end == text.c_str() || errno == ERANGE ? 0 : version;
}

void AddFeedCategory(QuorwynBookmarkTree& tree, const std::u16string& folder, const FeedCategory& category) {
  tree.CreateItem(category.id, folder, kFolderItem);
  tree.ModifyItem(category.id, u"name", category.name);
  tree.MoveItem(category.id, folder, 0.0);
}

void AddFeedItem(QuorwynBookmarkTree& tree, const std::u16string& base, const FeedItem& feed, YzIFaviconManagerV3* favicons) {
  const std::u16string category = kCategories[feed.category].id;
  const std::u16string page = base + feed.stem + u".html";
  const std::u16string icon = base + u"folder.png";
  tree.CreateItem(feed.id, category, kBookmarkItem);
  tree.ModifyItem(feed.id, u"feed", u"1");
  tree.ModifyItem(feed.id, u"name", feed.name);
  tree.ModifyItem(feed.id, u"uri", page);
  tree.ModifyItem(feed.id, u"favicon", icon);
  tree.ModifyItem(feed.id, u"feeduri", base + feed.stem + u".xml");
  tree.MoveItem(feed.id, category, 0.0);
  if (favicons) favicons->CreateLink((u"favicon://" + page).c_str(), icon.c_str());
}

}  // namespace

void UpgradeFeedFolder(QuorwynBookmarkTree& tree) {
  const BookmarkTreeItem* folder = tree.Find(kFeedFolderId);
  if (!folder || FolderVersion(*folder) >= 2) return;
  const std::u16string host = ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                                              kResourceServerSetting, kDefaultResourceServer);
  const std::u16string base = u"https://" + host + u"/tarnwick/bookmark/";
  auto favicons = PluginByName<YzIFaviconManagerV3>("FaviconManagerV3");
  tree.BeginTransaction();
  for (const FeedCategory& category : kCategories) AddFeedCategory(tree, kFeedFolderId, category);
  for (const FeedItem& feed : kFeeds) AddFeedItem(tree, base, feed, favicons.Get());
  tree.ModifyItem(kFeedFolderId, u"version", u"2");
  tree.Commit();
}

}  // namespace bookmark
