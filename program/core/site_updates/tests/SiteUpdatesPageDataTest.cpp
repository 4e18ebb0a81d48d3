#include <gtest/gtest.h>

#include <set>

#include "SiteUpdatesPageData.h"
#include "core_library/WideJsonValue.h"
#include "platform/utf16.h"

namespace site_updates {
namespace {

struct Fixture {
  std::set<std::u16string> files;
  PageDataSources Sources() {
    PageDataSources sources;
    sources.fileExists = [this](const std::u16string& path) { return files.count(path) > 0; };
    sources.iconOf = [](const std::u16string& url) { return u"/icons/" + url.substr(url.size() - 1) + u".ico"; };
    return sources;
  }
};

EntryRecord Article(const std::u16string& url, const std::u16string& picture) {
  return EntryRecord{.type = u"feed", .title = u"T " + url, .url = url, .foundImagePath = picture, .imageClr = u"#ff102030",
                     .analyzed = true};
}

WideJsonValue Parsed(const std::u16string& text) {
  WideJsonValue value;
  const char16_t* end = ParseWideJson(value, text.data(), text.data() + text.size(), nullptr);
  EXPECT_EQ(end, text.data() + text.size()) << tw::Utf16ToUtf8(text);
  return value;
}

std::u16string Member(const WideJsonValue& object, const char16_t* key) {
  const auto* members = object.GetPayload<WideJsonObject>();
  if (!members) return u"<none>";
  const auto found = members->find(key);
  return found == members->end() ? u"<none>" : found->second.ToStr();
}

TEST(SiteUpdatesPageDataTest, AFeedTileShowsTheFirstArticleWhosePictureIsThere) {
  Fixture fixture;
  SiteUpdatesModel model;
  SiteRecord site{.siteUrl = u"http://a.test/", .siteTitle = u"A", .rssUrl = u"http://a.test/feed", .ribbon = 2};
  site.items = {Article(u"http://a.test/0", u""),  // no picture: skipped, not marked
                Article(u"http://a.test/1", u"/gone/1.png"), Article(u"http://a.test/2", u"/gone/2.png"),
                Article(u"http://a.test/3", u"/img/3.png")};
  model.sites.push_back(site);
  fixture.files.insert(u"/img/3.png");

  const std::u16string tile = BuildFeedEntryObject(model, u"http://a.test/feed", fixture.Sources());
  EXPECT_EQ(tile,
            u"{\"url\":\"http:\\/\\/a.test\\/\",\"id\":\"http:\\/\\/a.test\\/3\",\"title\":\"A\",\"ribbon\":\"true\","
            u"\"type\":\"feed\",\"color\":\"#ff102030\",\"text\":\"T http:\\/\\/a.test\\/3\",\"image\":\"\\/img\\/3.png\","
            u"\"icon\":\"\\/icons\\/3.ico\"}");
  EXPECT_FALSE(model.sites[0].items[0].read);
  EXPECT_TRUE(model.sites[0].items[1].read && model.sites[0].items[2].read);
  EXPECT_FALSE(model.sites[0].items[3].read);

  model.sites[0].ribbon = 0;
  EXPECT_EQ(Member(Parsed(BuildFeedEntryObject(model, u"http://a.test/feed", fixture.Sources())), u"ribbon"), u"false");
  model.blackList.items.push_back({u"", u"http://a.test/", u""});
  EXPECT_EQ(BuildFeedEntryObject(model, u"http://a.test/feed", fixture.Sources()), u"");
  EXPECT_EQ(BuildFeedEntryObject(model, u"http://nowhere.test/feed", fixture.Sources()), u"");
}

TEST(SiteUpdatesPageDataTest, TextsThatWouldEndAStringAreEscaped) {
  Fixture fixture;
  SiteUpdatesModel model;
  SiteRecord site{.siteUrl = u"http://a.test/", .rssUrl = u"http://a.test/feed"};
  site.items.push_back(Article(u"http://a.test/1", u"/img/1.png"));
  site.items[0].title = std::u16string(u"a\"b\\c\nd'e\x1A\x1F", 11) + std::u16string(1, u'\0') + u"\u3042";
  model.sites.push_back(site);
  fixture.files.insert(u"/img/1.png");
  const std::u16string tile = BuildFeedEntryObject(model, u"http://a.test/feed", fixture.Sources());
  EXPECT_NE(tile.find(u"\"text\":\"a\\\"b\\\\c\\nd\\u0027e\\u001a\\u001f\\u0000\u3042\""), std::u16string::npos)
      << tw::Utf16ToUtf8(tile);
  EXPECT_EQ(Member(Parsed(tile), u"text"), site.items[0].title);
}

TEST(SiteUpdatesPageDataTest, ASocialTileFallsBackToTheUsersFacebookPost) {
  Fixture fixture;
  SiteUpdatesModel model;
  EntryRecord tweet = Article(u"http://t.test/1", u"/img/missing.png");
  tweet.type = u"twitter";
  tweet.userId = u"u1";
  EntryRecord post = Article(u"http://f.test/1", u"/img/f.png");
  post.type = u"facebook";
  post.userId = u"u1";
  post.userName = u"User";
  post.subUserName = u"Sub";
  model.twitter.items.push_back(tweet);
  model.facebook.items.push_back(post);
  fixture.files.insert(u"/img/f.png");
  const WideJsonValue tile = Parsed(BuildSocialEntryObject(model, u"u1", fixture.Sources()));
  EXPECT_EQ(Member(tile, u"type"), u"facebook");
  EXPECT_EQ(Member(tile, u"title"), u"User");
  EXPECT_EQ(Member(tile, u"subtitle"), u"Sub");
  EXPECT_FALSE(model.twitter.items[0].read) << "the social list is not marked";
  EXPECT_EQ(BuildSocialEntryObject(model, u"u2", fixture.Sources()), u"");
}

TEST(SiteUpdatesPageDataTest, TheDataReplyIsOneJsonObjectWithTheTilesAndTheTexts) {
  Fixture fixture;
  SiteUpdatesModel model;
  for (const char16_t* name : {u"a", u"b", u"c"}) {
    SiteRecord site{.siteUrl = u"http://" + std::u16string(name) + u".test/"};
    site.rssUrl = site.siteUrl + u"feed";
    site.items.push_back(Article(site.siteUrl + u"1", u"/img/" + std::u16string(name) + u".png"));
    model.sites.push_back(site);
  }
  fixture.files = {u"/img/a.png", u"/img/c.png"};  // the middle tile has no picture
  PageDataSources sources = fixture.Sources();
  sources.translate = [](const char16_t* text, int line) {
    return line == 703 ? std::u16string(u"Site \"Updates\" \\") : std::u16string(text);
  };
  std::vector<PageItem> items;
  for (const SiteRecord& site : model.sites) items.push_back({site.rssUrl, false});
  items.push_back({u"nobody", true});
  const std::u16string reply = BuildPageData(model, items, {u"skip", u"on"}, sources);
  const WideJsonValue data = Parsed(reply);
  const auto* object = data.GetPayload<WideJsonObject>();
  ASSERT_TRUE(object);
  ASSERT_EQ(object->size(), 5u);
  EXPECT_EQ(object->at(u"entries").GetPayload<WideJsonArray>()->size(), 2u);
  EXPECT_NE(reply.find(u"\"image\":\"\\/img\\/a.png\",\"icon\":\"\\/icons\\/1.ico\"},{\"url\""), std::u16string::npos)
      << "two tiles joined by one comma";
  EXPECT_EQ(Member(data, u"twitter"), u"skip");
  EXPECT_EQ(Member(data, u"facebook"), u"on");
  EXPECT_EQ(Member(data, u"guidance"), u"true");
  const WideJsonValue& texts = object->at(u"i18n");
  EXPECT_EQ(texts.GetPayload<WideJsonObject>()->size(), 15u);
  EXPECT_EQ(Member(texts, u"MSG_TITLE"), u"Site \"Updates\" \\");
  EXPECT_EQ(Member(texts, u"MSG_RECCOMENDED"), u"よく見るサイトを追加しました");
  EXPECT_EQ(reply.rfind(u"{\"entries\":[", 0), 0u);

  SiteUpdatesModel empty;
  EXPECT_EQ(Member(Parsed(BuildPageData(empty, {}, {u"off", u"off"}, sources)), u"twitter"), u"off");
  EXPECT_EQ(BuildPageData(empty, {}, {u"off", u"off"}, sources)
                .rfind(u"{\"entries\":[],\"twitter\":\"off\",\"facebook\":\"off\",\"guidance\":\"true\",\"i18n\":{", 0),
            0u);
}

TEST(SiteUpdatesPageDataTest, TheSocialStateIsOnWhenSignedInWhateverSkipSays) {
  SocialRecord record{.skip = true};
  EXPECT_EQ(SocialState(record, true), u"on");
  EXPECT_EQ(SocialState(record, false), u"skip");
  record.skip = false;
  EXPECT_EQ(SocialState(record, false), u"off");
}

}  // namespace
}  // namespace site_updates
