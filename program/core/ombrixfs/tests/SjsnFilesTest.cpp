// The item and tree files: the flat form as written (plain ASCII, keys in order, escapes), the
// flat and nested forms as read, and bytes another program may leave (raw UTF-8, other bytes,
// nothing at all).
#include "OmbrixFsTestSupport.h"
#include "SjsnFiles.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

using namespace ombrixfs;
using namespace ombrixfs_testing;
using bookmark::BookmarkTreeItem;

constexpr char16_t kId[] = u"{B1000000-0000-0000-0000-000000000001}";

fs::path Folder() { return fs::path(tw::testing::CurrentTestRoot()) / "items"; }

BookmarkTreeItem ItemWith(const std::string& fileBytes) {
  WriteBytes(Folder() / (Narrow(kId) + ".sjsn"), fileBytes);
  BookmarkTreeItem item;
  item.id = kId;
  item.name = u"before";
  item.properties[u"comment"] = u"old comment";
  ReadSjsnItemFile(Wide(Folder().string()), kId, item);
  return item;
}

TEST(SjsnFileTest, AnItemFileIsPlainAsciiWithSortedKeysEscapesAndANumberForAddtime) {
  BookmarkTreeItem item;
  item.id = kId;
  item.name = u"日本語の名前";
  item.uri = u"https://example.test/";
  item.addtime = 1700000000;
  item.properties[u"zeta"] = u"z";
  item.properties[u"feed"] = u"https://example.test/feed";
  fs::create_directories(Folder());
  ASSERT_TRUE(WriteSjsnItemFile(Wide(Folder().string()), item));
  const std::string bytes = ReadBytes(Folder() / (Narrow(kId) + ".sjsn"));
  for (unsigned char c : bytes) EXPECT_TRUE(c == '\n' || c == '\t' || (c >= 0x20 && c <= 0x7E)) << int(c);
  EXPECT_NE(bytes.find("\\u65e5\\u672c\\u8a9e"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\"addtime\":1700000000"), std::string::npos) << bytes;
  std::vector<std::size_t> places;
  for (const char* key : {"\"addtime\"", "\"comment\"", "\"favicon\"", "\"feed\"", "\"name\"", "\"uri\"", "\"zeta\""})
    places.push_back(bytes.find(key));
  EXPECT_TRUE(std::is_sorted(places.begin(), places.end())) << bytes;
  EXPECT_EQ(places.back() != std::string::npos, true);

  BookmarkTreeItem back;
  back.id = kId;
  ReadSjsnItemFile(Wide(Folder().string()), kId, back);
  EXPECT_EQ(back.name, item.name);
  EXPECT_EQ(back.addtime, item.addtime);
  EXPECT_EQ(back.properties[u"zeta"], u"z");
}

TEST(SjsnFileTest, FlatAndNestedFilesApplyTheirMembers) {
  {
    // Flat: a fraction's whole part, "color" ignored, other texts kept, an object ignored.
    BookmarkTreeItem item = ItemWith(R"({"name":"flat","addtime":1234.9,"color":"5","delete":"1","x":"y","obj":{"a":"b"}})");
    EXPECT_EQ(item.name, u"flat");
    EXPECT_EQ(item.addtime, 1234);
    EXPECT_FALSE(item.properties.count(u"color"));
    EXPECT_EQ(item.properties[u"delete"], u"1");
    EXPECT_EQ(item.properties[u"x"], u"y");
    EXPECT_FALSE(item.properties.count(u"obj"));
  }
  {
    // Nested under the id: "delete" stores nothing, "addtime" is kept as text.
    BookmarkTreeItem item = ItemWith(R"({")" + Narrow(kId) + R"(":{"name":"nested","delete":"1","addtime":77}})");
    EXPECT_EQ(item.name, u"nested");
    EXPECT_FALSE(item.properties.count(u"delete"));
    EXPECT_EQ(item.properties[u"addtime"], u"77");
    EXPECT_EQ(item.addtime, 0);
  }
  {
    // Keyed by another id: read flat, so its object member is ignored.
    BookmarkTreeItem item = ItemWith(R"({"{OTHER}":{"name":"other"}})");
    EXPECT_EQ(item.name, u"before");
    EXPECT_FALSE(item.properties.count(u"{OTHER}"));
  }
  {
    // An empty comment blanks the one there and adds no feed.
    BookmarkTreeItem item = ItemWith(R"({"comment":"","feed":""})");
    EXPECT_EQ(item.properties[u"comment"], u"");
    EXPECT_FALSE(item.properties.count(u"feed"));
  }
}

TEST(SjsnFileTest, RawUtf8IsReadAsUtf8AndOtherBytesOnePerCharacter) {
  const struct {
    std::string bytes;
    std::u16string name;
  } cases[] = {
      {"{\"name\":\"\xE7\x94\x9F\xE3\x81\xAE\"}", u"生の"},           // UTF-8 another program wrote
      {"{\"name\":\"caf\xE9\"}", u"caf\u00E9"},                       // not UTF-8: one byte each
      {"{\"name\":\"\xED\xA0\x80\"}", u"\u00ED\u00A0\u0080"},         // an encoded surrogate is no UTF-8
      {"{\"name\":\"\\u30e9\"}", u"ラ"},                              // escapes as written
  };
  for (const auto& c : cases) EXPECT_EQ(ItemWith(c.bytes).name, c.name) << c.bytes;
}

TEST(SjsnFileTest, MissingEmptyOrBrokenFilesChangeNothing) {
  for (const std::string bytes : {"", "{", "[1,2]", "\"text\"", "{\"name\":"}) {
    BookmarkTreeItem item = ItemWith(bytes);
    EXPECT_EQ(item.name, u"before") << bytes;
    EXPECT_EQ(item.properties[u"comment"], u"old comment");
  }
  BookmarkTreeItem item;
  item.name = u"kept";
  ReadSjsnItemFile(Wide(Folder().string()), u"{NO-SUCH-FILE}", item);
  EXPECT_EQ(item.name, u"kept");
  EXPECT_TRUE(ReadSjsnTreeFile(Wide((Folder() / "none.sjsn").string())).empty());
}

TEST(SjsnFileTest, ATreeFileRoundTripsAndAnUnchangedOneIsNotRewritten) {
  const std::u16string path = Wide((Folder() / "groups.sjsn").string());
  fs::create_directories(Folder());
  WideJsonObject tree;
  tree.insert_or_assign(u"{G}", WideJsonValue::FromObject(WideJsonObject{{u"comment", WideJsonValue::FromString(u"メモ")}}));
  ASSERT_TRUE(WriteSjsnTreeFile(path, tree));
  const auto written = fs::last_write_time(PathOf(path));
  fs::last_write_time(PathOf(path), written - std::chrono::hours(1));
  ASSERT_TRUE(WriteSjsnTreeFile(path, tree));
  EXPECT_EQ(fs::last_write_time(PathOf(path)), written - std::chrono::hours(1));
  const WideJsonObject back = ReadSjsnTreeFile(path);
  ASSERT_TRUE(back.contains(u"{G}"));
  EXPECT_EQ(back.at(u"{G}").GetPayload<WideJsonObject>()->at(u"comment").ToStr(), u"メモ");
}

}  // namespace
