// The engine protocol's bytes: commands as the engine must find them, messages as the engine
// may send them (well formed or not), and the replies of both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_protocol/EngineCommands.h"
#include "engine_protocol/EnginePayloads.h"
#include "engine_protocol/EngineReplies.h"

namespace engine_protocol {
namespace {

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned char c : bytes) {
    if (!text.empty()) text += ' ';
    text += digits[c >> 4];
    text += digits[c & 15];
  }
  return text;
}

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes += static_cast<char>(v);
  return bytes;
}

TEST(EngineCommandPacking, UsesTheSmallestFormOfEveryValue) {
  TabIntCommand zoom;
  zoom.tab_id = 300;
  zoom.value = -5;
  EXPECT_EQ(Hex(Pack(zoom)), "92 CD 01 2C FB");

  TabTextCommand open;
  open.tab_id = 1;
  open.text = std::string(31, 'a');
  EXPECT_EQ(Pack(open).substr(0, 3), Bytes({0x92, 0x01, 0xBF}));
  open.text = std::string(40, 'a');
  EXPECT_EQ(Pack(open).substr(0, 4), Bytes({0x92, 0x01, 0xD9, 0x28}));
  EXPECT_EQ(Pack(open).size(), 4u + 40u);

  TabPointCommand scroll;
  scroll.x = -33;        // int 8
  scroll.y = 70000;      // uint 32
  EXPECT_EQ(Hex(Pack(scroll)), "93 00 D0 DF CE 00 01 11 70");

  EXPECT_EQ(Hex(Pack(EmptyCommand{})), "90");
}

TEST(EngineCommandPacking, RestoredTabCarriesItsHistoryOldestFirstAsPairs) {
  RestoredTabCommand restore;
  restore.request_id = 7;
  restore.history = {{"b", "B"}, {"c", "C"}};
  restore.current_index = 1;
  restore.allow_images = true;
  restore.ipc_token = "M-1-general";
  const std::string bytes = Pack(restore);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x9E);  // fixarray of 14
  EXPECT_EQ(Hex(bytes.substr(1, 13)), "07 92 92 A1 62 A1 42 92 A1 63 A1 43 01");

  RestoredTabCommand back;
  ASSERT_TRUE(Read(bytes.data(), bytes.size(), back));
  EXPECT_EQ(back.history, restore.history);
  EXPECT_EQ(back.ipc_token, "M-1-general");
  EXPECT_TRUE(back.allow_images);
  EXPECT_FALSE(back.allow_javascript);
}

TEST(EnginePayloadReading, ReadsTextFromStrOrBinAndEndsItAtNul) {
  TitleChangedPayload title;
  const std::string str = Bytes({0x92, 0x07, 0xA5}) + "Hello";
  ASSERT_TRUE(ReadEnginePayload(str.data(), str.size(), title));
  EXPECT_EQ(title.tab_id, 7u);
  EXPECT_EQ(title.title, u"Hello");

  TitleChangedPayload fromBin;
  const std::string bin = Bytes({0x92, 0x07, 0xC4, 0x05}) + "Hello";
  ASSERT_TRUE(ReadEnginePayload(bin.data(), bin.size(), fromBin));
  EXPECT_EQ(fromBin.title, u"Hello");

  TitleChangedPayload cut;
  const std::string nul = Bytes({0x92, 0x07, 0xA3, 'a', 0x00, 'b'});
  ASSERT_TRUE(ReadEnginePayload(nul.data(), nul.size(), cut));
  EXPECT_EQ(cut.title, u"a");

  TitleChangedPayload utf8;
  const std::string japanese = Bytes({0x92, 0x01, 0xA3, 0xE4, 0xB8, 0x8A});
  ASSERT_TRUE(ReadEnginePayload(japanese.data(), japanese.size(), utf8));
  EXPECT_EQ(utf8.title, u"\u4E0A");
}

TEST(EnginePayloadReading, ShortArraysKeepInitialValuesAndExtraElementsAreIgnored) {
  TitleChangedPayload shortOne;
  const std::string one = Bytes({0x91, 0x07});
  ASSERT_TRUE(ReadEnginePayload(one.data(), one.size(), shortOne));
  EXPECT_EQ(shortOne.tab_id, 7u);
  EXPECT_EQ(shortOne.title, u"");

  TitleChangedPayload longOne;
  const std::string four = Bytes({0x94, 0x07, 0xA1, 'x', 0x01, 0x02});
  ASSERT_TRUE(ReadEnginePayload(four.data(), four.size(), longOne));
  EXPECT_EQ(longOne.title, u"x");

  GetExtensionsAckPayload extensions;
  // One ExtensionInfo of 9 elements: visible and context_items keep their initial values.
  const std::string nine = Bytes({0x92, 0x01, 0x91, 0x99, 0xA1, 'e', 0xA1, 'n', 0xC3, 0xA0, 0xA0, 0x10, 0x10, 0x00, 0xC4, 0x00});
  ASSERT_TRUE(ReadEnginePayload(nine.data(), nine.size(), extensions));
  ASSERT_EQ(extensions.extensions.size(), 1u);
  EXPECT_EQ(extensions.extensions[0].id, "e");
  EXPECT_TRUE(extensions.extensions[0].is_browser_action);
  EXPECT_EQ(extensions.extensions[0].icon_width, 16);
  EXPECT_FALSE(extensions.extensions[0].visible);
  EXPECT_TRUE(extensions.extensions[0].context_items.empty());
}

TEST(EnginePayloadReading, PaddingBehindTheObjectIsNeverRead) {
  LoadingStateChangedPayload payload;
  payload.tab_id = 5;
  payload.is_loading = true;
  payload.url = u"https://example.com/";
  payload.title = std::u16string(40, u't');
  std::string bytes = PackEnginePayload(payload);
  ASSERT_LT(bytes.size(), 4096u);
  const std::string alone = bytes;
  bytes.resize(4096, '\0');
  LoadingStateChangedPayload a, b;
  ASSERT_TRUE(ReadEnginePayload(alone.data(), alone.size(), a));
  ASSERT_TRUE(ReadEnginePayload(bytes.data(), bytes.size(), b));
  EXPECT_EQ(a.url, b.url);
  EXPECT_EQ(b.title, payload.title);
  EXPECT_TRUE(b.is_loading);
}

// Each case is refused: never an exception, never a crash, whatever the bytes declare.
struct Refusal {
  const char* what;
  std::string bytes;
};

TEST(EnginePayloadReading, RefusesWhatDoesNotFitItsLayout) {
  const std::vector<Refusal> cases = {
      {"empty", ""},
      {"only zero bytes (the integer 0)", std::string(64, '\0')},
      {"a map for an array", Bytes({0x81, 0x01, 0x02})},
      {"a plain integer", Bytes({0x05})},
      {"a negative tab id", Bytes({0x92, 0xFF, 0xA1, 'x'})},
      {"a tab id above 32 bits", Bytes({0x92, 0xCF, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xA1, 'x'})},
      {"nil for a text", Bytes({0x92, 0x01, 0xC0})},
      {"an integer for a text", Bytes({0x92, 0x01, 0x01})},
      {"a float for a tab id", Bytes({0x92, 0xCA, 0x3F, 0x80, 0x00, 0x00, 0xA1, 'x'})},
      {"truncated string", Bytes({0x92, 0x01, 0xA5, 'a', 'b'})},
      {"array 32 of four billion", Bytes({0xDD, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
      {"map 32 of four billion", Bytes({0xDF, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"str 32 of four billion", Bytes({0x92, 0x01, 0xDB, 0xFF, 0xFF, 0xFF, 0xFF, 'a'})},
      {"bin 32 of four billion", Bytes({0x92, 0x01, 0xC6, 0xFF, 0xFF, 0xFF, 0xFF, 'a'})},
      {"never-used byte", Bytes({0xC1})},
  };
  for (const Refusal& c : cases) {
    TitleChangedPayload out;
    EXPECT_FALSE(ReadEnginePayload(c.bytes.data(), c.bytes.size(), out)) << c.what;
  }
  // A nesting far deeper than any layout.
  const std::string deep(100000, '\x91');
  RSSFeedFoundPayload feeds;
  EXPECT_FALSE(ReadEnginePayload(deep.data(), deep.size(), feeds));
}

TEST(EnginePayloadReading, ChecksTheRangeOfEveryKind) {
  NavigationEntryChangedPayload entry;
  const std::string minusOne = Bytes({0x92, 0x01, 0xFF});
  ASSERT_TRUE(ReadEnginePayload(minusOne.data(), minusOne.size(), entry));
  EXPECT_EQ(entry.index, -1);
  const std::string tooBig = Bytes({0x92, 0x01, 0xCE, 0x80, 0x00, 0x00, 0x00});
  EXPECT_FALSE(ReadEnginePayload(tooBig.data(), tooBig.size(), entry));

  TitleChangedPayload title;
  const std::string maxTab = Bytes({0x91, 0xCE, 0xFF, 0xFF, 0xFF, 0xFF});
  ASSERT_TRUE(ReadEnginePayload(maxTab.data(), maxTab.size(), title));
  EXPECT_EQ(title.tab_id, 4294967295u);

  ScrollOffsetChangedPayload scroll;
  const std::string threeInPair = Bytes({0x92, 0x01, 0x93, 0x01, 0x02, 0x03});
  EXPECT_FALSE(ReadEnginePayload(threeInPair.data(), threeInPair.size(), scroll));
  const std::string pair = Bytes({0x94, 0x01, 0x92, 0x0A, 0xF6, 0x92, 0x00, 0x00, 0x92, 0xCD, 0x03, 0x20, 0x10});
  ASSERT_TRUE(ReadEnginePayload(pair.data(), pair.size(), scroll));
  EXPECT_EQ(scroll.scroll_position, std::make_pair(10, -10));
  EXPECT_EQ(scroll.content_size, std::make_pair(800, 16));

  ActiveTabChangedPayload active;
  const std::string intForBool = Bytes({0x92, 0x01, 0x01});
  EXPECT_FALSE(ReadEnginePayload(intForBool.data(), intForBool.size(), active));
}

TEST(EnginePayloadRoundTrip, EveryKindComesBackAsPacked) {
  GetExtensionsAckPayload ack;
  ack.tab_id = 9;
  ExtensionInfo info;
  info.id = "abc";
  info.name = u"Name \u00e9";
  info.icon_pixels = {1, 2, 3, 0};
  info.visible = true;
  info.context_items = {{4, u"Item"}};
  ack.extensions = {info, info};
  const std::string bytes = PackEnginePayload(ack);
  GetExtensionsAckPayload back;
  ASSERT_TRUE(ReadEnginePayload(bytes.data(), bytes.size(), back));
  ASSERT_EQ(back.extensions.size(), 2u);
  EXPECT_EQ(back.extensions[1].name, u"Name \u00e9");
  EXPECT_EQ(back.extensions[1].icon_pixels, info.icon_pixels);
  EXPECT_EQ(back.extensions[1].context_items, info.context_items);

  NotifyPayload notify;
  NotifyEntry entry;
  entry.name = "DidStopLoading";
  TabIdPayload tab;
  tab.tab_id = 5;
  const std::string inner = PackEnginePayload(tab);
  entry.payload.assign(inner.begin(), inner.end());
  notify.entries = {entry};
  const std::string outer = PackEnginePayload(notify);
  NotifyPayload notifyBack;
  ASSERT_TRUE(ReadEnginePayload(outer.data(), outer.size(), notifyBack));
  ASSERT_EQ(notifyBack.entries.size(), 1u);
  EXPECT_EQ(notifyBack.entries[0].name, "DidStopLoading");
  TabIdPayload tabBack;
  ASSERT_TRUE(ReadEnginePayload(notifyBack.entries[0].payload.data(), notifyBack.entries[0].payload.size(), tabBack));
  EXPECT_EQ(tabBack.tab_id, 5u);
}

TEST(EngineReplies, HaveTheirFixedShapes) {
  EXPECT_EQ(Hex(PackBoolReply(true)), "C3");
  EXPECT_EQ(Hex(PackBoolReply(false)), "C2");
  EXPECT_EQ(Hex(PackReply(ContextMenuResourceReply{})), "95 A0 A0 A0 A0 A0");
  WebsiteSettingsPopupPosReply position;
  position.x = -20;
  position.y = -200;
  position.kind = 2;
  EXPECT_EQ(Hex(PackReply(position)), "93 EC D1 FF 38 02");
  EXPECT_EQ(Hex(PackTextReply(std::u16string(32, u'x')).substr(0, 2)), "D9 20");
  EXPECT_EQ(Hex(PackTextReply(std::u16string(300, u'x')).substr(0, 3)), "DA 01 2C");
  EXPECT_EQ(Hex(PackTextReply(std::u16string(70000, u'x')).substr(0, 5)), "DB 00 01 11 70");

  uint32_t downloading = 0;
  const std::string three = PackUIntReply(3);
  ASSERT_TRUE(ReadUIntReply(three.data(), three.size(), downloading));
  EXPECT_EQ(downloading, 3u);
  const std::string negative = Bytes({0xFF});
  EXPECT_FALSE(ReadUIntReply(negative.data(), negative.size(), downloading));
  bool scrolled = false;
  const std::string yes = PackBoolReply(true);
  ASSERT_TRUE(ReadBoolReply(yes.data(), yes.size(), scrolled));
  EXPECT_TRUE(scrolled);
}

TEST(EnginePayloadTypes, AMessageIsReadOnlyAsTheTypeItHolds) {
  auto title = std::make_shared<TitleChangedPayload>();
  title->tab_id = 5;
  const std::shared_ptr<const EnginePayload> message = title;
  ASSERT_NE(PayloadAs<TitleChangedPayload>(message), nullptr);
  EXPECT_EQ(PayloadAs<TitleChangedPayload>(message)->tab_id, 5u);
  EXPECT_EQ(PayloadAs<TabIdPayload>(message), nullptr);
  EXPECT_EQ(PayloadAs<TabIdPayload>(nullptr), nullptr);
}

}  // namespace
}  // namespace engine_protocol
