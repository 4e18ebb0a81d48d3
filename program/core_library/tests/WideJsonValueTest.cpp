#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "core_library/WideJsonValue.h"
#include "platform/utf16.h"

namespace {

std::u16string ReadAsciiFixture(const char* name) {
  std::ifstream file(std::string(CORE_LIBRARY_TEST_DATA) + "/" + name, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(bytes.empty()) << name;
  return std::u16string(bytes.begin(), bytes.end());
}

struct ParseResult {
  WideJsonValue value;
  std::u16string error;
  std::size_t consumed = 0;
};

ParseResult Parse(const std::u16string& text) {
  ParseResult result;
  const char16_t* stop = ParseWideJson(result.value, text.data(), text.data() + text.size(), &result.error);
  result.consumed = static_cast<std::size_t>(stop - text.data());
  return result;
}

std::string Narrow(const std::u16string& text) { return tw::Utf16ToUtf8(text); }

TEST(WideJsonLayout, ProfileFixtureRoundTripsByteForByte) {
  const std::u16string text = ReadAsciiFixture("profile_layout.json");
  ParseResult parsed = Parse(text);
  ASSERT_EQ(parsed.error, u"");
  EXPECT_EQ(parsed.consumed, text.size());
  EXPECT_EQ(Narrow(parsed.value.Serialize()), Narrow(text));
}

TEST(WideJsonLayout, OtherLayoutsAreWrittenInTheProfileLayout) {
  // Key order, blanks, escapes and number forms of the source are not kept; a repeated key
  // keeps its last value.
  ParseResult parsed = Parse(ReadAsciiFixture("profile_compact.json"));
  ASSERT_EQ(parsed.error, u"");
  EXPECT_EQ(Narrow(parsed.value.Serialize()), Narrow(ReadAsciiFixture("profile_layout.json")));
}

TEST(WideJsonLayout, ContainersFollowTheirMemberCount) {
  WideJsonObject inner{{u"x", WideJsonValue::FromNumber(1)}, {u"y", WideJsonValue::FromNumber(2)}};
  WideJsonObject outer{{u"a", WideJsonValue::FromObject(inner)}};
  WideJsonObject sample{{u"b", WideJsonValue::FromNumber(2)},
                        {u"a", WideJsonValue::FromArray(WideJsonArray{WideJsonValue::FromBool(true)})}};
  const struct {
    WideJsonValue value;
    std::u16string text;
  } cases[] = {
      {WideJsonValue::FromObject(sample), u"{\n\t\"a\":[\n\t\ttrue\n\t],\n\t\"b\":2\n}"},
      // The single member is written at the outer depth, so the inner members get one tab.
      {WideJsonValue::FromObject(outer), u"{\"a\":{\n\t\"x\":1,\n\t\"y\":2\n}}"},
      {WideJsonValue::FromArray(WideJsonArray{WideJsonValue()}), u"[\n\tnull\n]"},
      {WideJsonValue::FromArray(WideJsonArray{}), u"[]"},
      {WideJsonValue::FromObject(WideJsonObject{}), u"{}"},
      {WideJsonValue::FromString(u"x"), u"\"x\""},
  };
  for (const auto& c : cases) EXPECT_EQ(Narrow(c.value.Serialize()), Narrow(c.text));

  std::u16string output = u"prefix";
  WideJsonValue::FromArray(WideJsonArray{WideJsonValue::FromNumber(1)}).SerializeTo(output, 2);
  EXPECT_EQ(Narrow(output), Narrow(u"prefix[\n\t\t\t1\n\t\t]"));
}

TEST(WideJsonLayout, StringsAreEscapedToPureAscii) {
  const struct {
    std::u16string text;
    std::u16string written;
  } cases[] = {
      {u"A\u00e9/", u"\"A\\u00e9\\/\""},
      {u"\"\\\b\f\n\r\t", u"\"\\\"\\\\\\b\\f\\n\\r\\t\""},
      {std::u16string(u"\u0000\u001f\u007f\uFFFF", 4), u"\"\\u0000\\u001f\\u007f\\uffff\""},
      {u"\U0001F600", u"\"\\ud83d\\ude00\""},
      {u" ~", u"\" ~\""},
  };
  for (const auto& c : cases) {
    std::u16string output;
    WideJsonValue::SerializeString(c.text, output);
    EXPECT_EQ(Narrow(output), Narrow(c.written));
    // And they read back to the same units.
    ParseResult parsed = Parse(output);
    ASSERT_TRUE(parsed.value.IsString()) << Narrow(output);
    EXPECT_EQ(*parsed.value.GetPayload<std::u16string>(), c.text);
  }
}

TEST(WideJsonLayout, LongTextsAreEscapedAndReadBackWhereverTheirSpecialCharactersSit) {
  // Long texts are scanned many units at a time by the writer and the reader: a character that
  // needs escaping (or ends a plain run) must be met at every place of a block and of the tail.
  const std::u16string specials[] = {u"\"", u"\\", u"/", u"\n", u"\u001f", u"\u007f", u"\u0080", u"\u00e9",
                                     u"\u20ac", u"\U0001F600", u" ", u"~", std::u16string(1, u'\0')};
  for (const std::u16string& special : specials) {
    for (std::size_t at = 0; at <= 19; ++at) {
      std::u16string text(19, u'a');
      text.insert(at, special);
      text += u"bcdefgh";
      const std::u16string written = WideJsonValue::FromString(text).Serialize();
      for (const char16_t unit : written) ASSERT_LT(unit, 0x7F) << Narrow(text);
      ParseResult parsed = Parse(written);
      ASSERT_TRUE(parsed.value.IsString()) << Narrow(written);
      EXPECT_EQ(*parsed.value.GetPayload<std::u16string>(), text) << Narrow(written);
      EXPECT_EQ(parsed.consumed, written.size());
    }
  }
}

TEST(WideJsonLayout, LoneSurrogatesAreWrittenSoThatTheTextReadsBack) {
  // Text cut inside a surrogate pair must not make the whole file unreadable.
  const struct {
    std::u16string text;
    std::u16string written;
  } cases[] = {
      {{u'a', 0xD83D}, u"\"a\\ufffd\""},
      {{0xDE00, u'b'}, u"\"\\ufffdb\""},
      {{0xDE00, 0xD83D}, u"\"\\ufffd\\ufffd\""},
      {{0xD83D, 0xD83D, 0xDE00}, u"\"\\ufffd\\ud83d\\ude00\""},
  };
  for (const auto& c : cases) {
    std::u16string output;
    WideJsonValue::SerializeString(c.text, output);
    EXPECT_EQ(Narrow(output), Narrow(c.written));
    EXPECT_EQ(Parse(output).error, u"") << Narrow(output);
  }
}

TEST(WideJsonLayout, NumbersUseSixteenSignificantDigits) {
  const struct {
    double number;
    const char16_t* text;
  } cases[] = {
      {0.1, u"0.1"}, {100, u"100"}, {0.1 + 0.2, u"0.3"}, {-0.25, u"-0.25"}, {1e20, u"1e+20"},
      {123456789012345678.0, u"1.234567890123457e+17"}, {-0.0, u"-0"}, {5e-324, u"4.940656458412465e-324"},
      {9007199254740992.0, u"9007199254740992"}, {-4294967295.0, u"-4294967295"}, {1e16, u"1e+16"}, {0, u"0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WideJsonValue::FromNumber(c.number).Serialize(), c.text);
    EXPECT_EQ(WideJsonValue::FromNumber(c.number).ToStr(), c.text);
  }
  // Infinity and NaN have no JSON form; writing them as they print would leave a file that
  // can never be read back.
  for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
    const WideJsonValue array = WideJsonValue::FromArray(WideJsonArray{WideJsonValue::FromNumber(bad)});
    EXPECT_EQ(array.Serialize(), u"[\n\tnull\n]");
    EXPECT_EQ(Parse(array.Serialize()).error, u"");
  }
}

TEST(WideJsonValue, ToStrNamesEveryKind) {
  EXPECT_EQ(WideJsonValue::InitNull().ToStr(), u"null");
  EXPECT_EQ(WideJsonValue::FromBool(true).ToStr(), u"true");
  EXPECT_EQ(WideJsonValue::FromBool(false).ToStr(), u"false");
  EXPECT_EQ(WideJsonValue::FromString(u"a\"b").ToStr(), u"a\"b");
  EXPECT_EQ(WideJsonValue::FromArray(WideJsonArray{}).ToStr(), u"array");
  EXPECT_EQ(WideJsonValue::FromObject(WideJsonObject{}).ToStr(), u"object");
}

TEST(WideJsonValue, CopiesAreDeepAndAssignmentFromOwnMembersIsSafe) {
  WideJsonValue original = Parse(u"{\"list\":[1,{\"k\":\"v\"}],\"n\":2}").value;
  WideJsonValue copy = original;
  copy[u"list"][1][u"k"] = WideJsonValue::FromString(u"changed");
  copy[u"n"].NumberRef() = 3;
  EXPECT_EQ(original.Serialize(), Parse(u"{\"list\":[1,{\"k\":\"v\"}],\"n\":2}").value.Serialize());
  EXPECT_EQ(*copy[u"list"][1][u"k"].GetPayload<std::u16string>(), u"changed");

  WideJsonValue& self = copy;
  copy = self;
  EXPECT_EQ(copy[u"n"].NumberRef(), 3);
  // The source lives inside the tree being replaced.
  copy = copy[u"list"];
  EXPECT_EQ(copy.Serialize(), u"[\n\t1,\n\t{\"k\":\"changed\"}\n]");
  copy = std::move(copy[1]);
  EXPECT_EQ(copy.Serialize(), u"{\"k\":\"changed\"}");
}


// Strings live inside their values: a short one is kept inside the string object itself, so
// each move of its value (an array growing, a member taken out of its tree) must carry it.
TEST(WideJsonValue, StringsKeepTheirTextAcrossMovesOfTheirValues) {
  WideJsonArray list;
  for (int i = 0; i < 100; ++i)
    list.push_back(WideJsonValue::FromString(i % 2 ? std::u16string(40, u'a' + i % 26) : std::u16string(1, u'a' + i % 26)));
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(*list[i].GetPayload<std::u16string>(), i % 2 ? std::u16string(40, u'a' + i % 26) : std::u16string(1, u'a' + i % 26));

  for (const char16_t* text : {u"{\"k\":\"v\"}", u"{\"k\":\"a string well beyond the short form\"}"}) {
    WideJsonValue tree = Parse(text).value;
    const std::u16string expected = *tree[u"k"].GetPayload<std::u16string>();
    tree = std::move(tree[u"k"]);
    ASSERT_TRUE(tree.IsString());
    EXPECT_EQ(*tree.GetPayload<std::u16string>(), expected);
    WideJsonValue copy = tree;
    tree = WideJsonValue::FromNumber(1);
    EXPECT_EQ(copy.ToStr(), expected);
  }
}
// A value tells its kind from the first word of its room, where a string keeps its text
// pointer: strings of every length, emptied, grown or moved from must still read as strings,
// and the other kinds as themselves.
TEST(WideJsonValue, EveryKindKeepsItsKindThroughGrowthCopiesAndMoves) {
  for (std::size_t length : {0u, 1u, 7u, 8u, 300u}) {
    WideJsonValue value = WideJsonValue::FromString(std::u16string(length, u'x'));
    EXPECT_EQ(value.GetType(), WideJsonValue::kString) << length;
    std::u16string* text = value.GetPayload<std::u16string>();
    ASSERT_NE(text, nullptr);
    text->append(500, u'y');
    EXPECT_TRUE(value.IsString());
    text->clear();
    text->shrink_to_fit();
    EXPECT_TRUE(value.IsString());
    WideJsonValue moved = std::move(value);
    EXPECT_TRUE(moved.IsString());
    EXPECT_TRUE(value.IsNull());
  }
  const std::pair<WideJsonValue, WideJsonValue::Type> kinds[] = {
      {WideJsonValue(), WideJsonValue::kNull},
      {WideJsonValue::FromBool(false), WideJsonValue::kBool},
      {WideJsonValue::FromNumber(0), WideJsonValue::kNumber},
      {WideJsonValue::FromArray(WideJsonArray{}), WideJsonValue::kArray},
      {WideJsonValue::FromObject(WideJsonObject{}), WideJsonValue::kObject},
  };
  for (const auto& [value, kind] : kinds) {
    EXPECT_EQ(value.GetType(), kind);
    EXPECT_EQ(WideJsonValue(value).GetType(), kind);
    EXPECT_EQ(value.GetPayload<std::u16string>(), nullptr);
  }
}

TEST(WideJsonValue, AccessorsRefuseTheWrongKind) {
  WideJsonValue object = WideJsonValue::FromObject(WideJsonObject{});
  EXPECT_TRUE(object[u"missing"].IsNull());
  EXPECT_EQ(object.GetPayload<WideJsonObject>()->size(), 1u);
  EXPECT_EQ(object.GetPayload<WideJsonArray>(), nullptr);
  EXPECT_EQ(object.GetPayload<std::u16string>(), nullptr);
  EXPECT_THROW(object[0], std::logic_error);
  EXPECT_THROW(object.NumberRef(), std::logic_error);
  WideJsonValue array = WideJsonValue::FromArray(WideJsonArray{WideJsonValue::FromBool(true)});
  EXPECT_TRUE(array[0].BoolValue());
  EXPECT_THROW(array[1], std::out_of_range);
  EXPECT_THROW(array[u"k"], std::logic_error);
  EXPECT_FALSE(WideJsonValue::FromNumber(1).BoolValue());
}

// Members are kept in one sorted vector: every way in must leave them in key order, one member
// per key, and lookups must find what the insertions put there.
TEST(WideJsonObject, MembersStayInKeyOrderWithOneMemberPerKey) {
  auto keys = [](const WideJsonObject& object) {
    std::u16string joined;
    for (const auto& [key, value] : object) joined += std::u16string(key) + u"=" + value.ToStr() + u";";
    return Narrow(joined);
  };
  // As a std::map's: of keys met twice, the first value stays.
  WideJsonObject object{{u"b", WideJsonValue::FromNumber(1)},
                        {u"a", WideJsonValue::FromNumber(2)},
                        {u"b", WideJsonValue::FromNumber(3)}};
  EXPECT_EQ(keys(object), "a=2;b=1;");
  EXPECT_FALSE(object.emplace(u"a", WideJsonValue::FromNumber(9)).second);
  EXPECT_TRUE(object.try_emplace(u"ab").second);
  // A hint in the wrong place still puts the key where it belongs.
  object.emplace_hint(object.begin(), u"c", WideJsonValue::FromNumber(4));
  object.emplace_hint(object.end(), u"", WideJsonValue::FromNumber(5));
  object[std::u16string(u"a\0z", 3)] = WideJsonValue::FromNumber(6);
  EXPECT_EQ(object.size(), 6u);
  EXPECT_EQ(object.at(u"c").NumberRef(), 4);
  EXPECT_EQ(object.find(u"zz"), object.end());
  EXPECT_THROW(object.at(u"zz"), std::out_of_range);
  EXPECT_EQ(object.erase(u"ab"), 1u);
  EXPECT_EQ(object.erase(u"ab"), 0u);
  EXPECT_EQ(keys(object), std::string("=5;a=2;a\0z=6;b=1;c=4;", 21));
  object.insert_or_assign(u"b", WideJsonValue::FromNumber(7));
  EXPECT_EQ(object.count(u"b"), 1u);
  EXPECT_EQ(object.at(u"b").NumberRef(), 7);
}

// A short key is kept in the key itself and a long one in a block its copies share: keys on
// both sides of that line, and the line itself, must keep their text and their order through
// sorting, copies, moves and the loss of the object they came from.
TEST(WideJsonObject, KeysOfEveryLengthKeepTheirTextAndOrderThroughCopiesAndMoves) {
  const std::u16string texts[] = {u"",        u"b",        u"aaaaaaa",  u"aaaaaaaa", std::u16string(u"a\0\0\0\0\0\0\0z", 9),
                                  u"aaaaaab", u"date_added", std::u16string(300, u'k')};
  WideJsonObject::Members members;
  for (const std::u16string& text : texts) members.emplace_back(text, WideJsonValue::FromString(text));
  members.emplace_back(u"date_added", WideJsonValue::FromString(u"last"));
  auto object = std::make_unique<WideJsonObject>(WideJsonObject::FromMembers(std::move(members)));
  WideJsonObject copy = *object;
  WideJsonKey assigned;
  assigned = copy.begin()[6].first;
  WideJsonKey moved(std::move(assigned));
  object.reset();

  ASSERT_EQ(copy.size(), std::size(texts));
  for (auto member = copy.begin(); member != copy.end(); ++member) {
    const std::u16string& value = *member->second.GetPayload<std::u16string>();
    EXPECT_EQ(member->first, value == u"last" ? u"date_added" : value);
    if (member != copy.begin()) {
      EXPECT_LT(member[-1].first, member->first.View()) << Narrow(member->first);
    }
    EXPECT_EQ(copy.find(member->first), member);
  }
  EXPECT_EQ(copy.at(u"date_added").ToStr(), u"last");
  EXPECT_EQ(moved, copy.begin()[6].first.View());
  EXPECT_TRUE(assigned.empty());
  copy.erase(u"date_added");
  EXPECT_EQ(std::u16string(moved), u"date_added");
}

// The reader gives every repeat of a long key one shared block, up to a bound: trees read so
// must part ways cleanly, past the bound too.
TEST(WideJsonReader, RepeatedAndManyDistinctLongKeysReadBackWhateverHappensToTheTree) {
  std::u16string text = u"[";
  for (int i = 0; i < 600; ++i)
    text += tw::WideFormat(u"{\"date_added\":%d,\"meta_info\":{\"visits\":1},\"unique_key_%d\":true},", i, i);
  text += u"{}]";
  WideJsonValue copy;
  {
    ParseResult parsed = Parse(text);
    ASSERT_EQ(parsed.error, u"");
    copy = parsed.value;
    (*parsed.value.GetPayload<WideJsonArray>())[3][u"date_added"] = WideJsonValue::FromString(u"changed");
  }
  const WideJsonArray& items = *copy.GetPayload<WideJsonArray>();
  ASSERT_EQ(items.size(), 601u);
  for (int i = 0; i < 600; ++i) {
    const WideJsonObject& item = *items[i].GetPayload<WideJsonObject>();
    ASSERT_EQ(item.size(), 3u);
    EXPECT_EQ(item.at(u"date_added").NumberRef(), i);
    EXPECT_EQ(item.begin()[2].first, tw::WideFormat(u"unique_key_%d", i));
  }
  EXPECT_EQ(Parse(copy.Serialize()).value.Serialize(), copy.Serialize());
}

// A long key's copies are counted when the read ends and given back together when the tree
// goes: a key dropped on the way (a repeated one, a failed read's) or one that outlives its
// tree must neither free its text early nor keep it for ever.
TEST(WideJsonReader, LongKeysLastAsLongAsTheirLastCopyWhereverTheyGo) {
  std::u16string nested;
  for (int i = 0; i < 100; ++i) nested += u"{\"nested_member_key\":[";
  nested += u"\"leaf\"";
  for (int i = 0; i < 100; ++i) nested += u"]}";
  std::u16string text = u"[";
  for (int i = 0; i < 50; ++i)
    text += tw::WideFormat(u"{\"repeated_long_key\":%d,\"other_long_key_%d\":1,\"repeated_long_key\":\"last\"},", i, i % 12);
  text += nested + u"]";

  WideJsonKey kept;
  WideJsonValue copy;
  {
    ParseResult parsed = Parse(text);
    ASSERT_EQ(parsed.error, u"");
    const WideJsonArray& items = *parsed.value.GetPayload<WideJsonArray>();
    ASSERT_EQ(items.size(), 51u);
    for (int i = 0; i < 50; ++i) {
      const WideJsonObject& item = *items[i].GetPayload<WideJsonObject>();
      ASSERT_EQ(item.size(), 2u) << i;
      EXPECT_EQ(item.begin()[0].first, tw::WideFormat(u"other_long_key_%d", i % 12));
      EXPECT_EQ(item.at(u"repeated_long_key").ToStr(), u"last");
    }
    kept = items[7].GetPayload<WideJsonObject>()->begin()[1].first;
    copy = items[50];
  }
  EXPECT_EQ(kept, u"repeated_long_key");
  const WideJsonValue* walk = &copy;
  for (int i = 0; i < 100; ++i) walk = &(*walk->GetPayload<WideJsonObject>()->at(u"nested_member_key").GetPayload<WideJsonArray>())[0];
  EXPECT_EQ(walk->ToStr(), u"leaf");

  // Cut short after many copies of the same keys were made.
  ParseResult cut = Parse(text.substr(0, text.size() / 2));
  EXPECT_FALSE(cut.error.empty());
  EXPECT_TRUE(cut.value.IsNull());
}

TEST(WideJsonReader, MembersInAnyOrderAreReadInKeyOrderAndTheLastOfAKeyWins) {
  // Large enough that putting each member in place would cost the square of its size.
  std::u16string text = u"{";
  const int count = 20000;
  for (int i = count; i > 0; --i) text += tw::WideFormat(u"\"k%05d\":%d,", i, i);
  text += u"\"k00007\":\"last\",\"k00001\":{\"y\":1,\"x\":2,\"y\":3}}";
  ParseResult parsed = Parse(text);
  ASSERT_EQ(parsed.error, u"");
  const WideJsonObject& members = *parsed.value.GetPayload<WideJsonObject>();
  ASSERT_EQ(members.size(), std::size_t(count));
  int expected = 1;
  for (const auto& [key, value] : members) EXPECT_EQ(key, tw::WideFormat(u"k%05d", expected++));
  EXPECT_EQ(members.at(u"k00007").ToStr(), u"last");
  EXPECT_EQ(Narrow(members.at(u"k00001").Serialize()), "{\n\t\"x\":2,\n\t\"y\":3\n}");
  EXPECT_EQ(members.at(u"k00002").NumberRef(), 2);
}

TEST(WideJsonReader, ReadsTheValueKinds) {
  const struct {
    const char16_t* input;
    const char16_t* written;
  } cases[] = {
      {u"{ }", u"{}"},
      {u"[ \t\r\n]", u"[]"},
      {u"{\"a\":1,\"a\":2}", u"{\"a\":2}"},
      {u"\"\\uD83D\\uDE00\"", u"\"\\ud83d\\ude00\""},
      {u"\"\\u0000\\/\"", u"\"\\u0000\\/\""},
      {u"\"\u00e9\U0001F600\"", u"\"\\u00e9\\ud83d\\ude00\""},
      {u"01", u"1"},
      {u"1.", u"1"},
      {u"-.5", u"-0.5"},
      {u"1E+2", u"100"},
      {u"1e999", u"null"},
      {u"1e-999", u"0"},
      {u" null", u"null"},
      {u"[true,false,null]", u"[\n\ttrue,\n\tfalse,\n\tnull\n]"},
  };
  for (const auto& c : cases) {
    ParseResult parsed = Parse(c.input);
    EXPECT_EQ(parsed.error, u"") << Narrow(c.input);
    EXPECT_EQ(Narrow(parsed.value.Serialize()), Narrow(c.written)) << Narrow(c.input);
  }
  EXPECT_TRUE(std::isinf(Parse(u"-1e999").value.NumberRef()));
}

// Blanks are skipped many at a time: runs of every length up to past that width, ending at
// the text's end or just before it, in each form of the reader, and a unit past ASCII whose
// bytes look like blanks is no blank.
TEST(WideJsonReader, BlankRunsOfEveryLengthAreSkippedInEachForm) {
  const std::u16string kinds = u" \t\r\n";
  std::u16string text = u"[";
  std::u16string expected = u"[";
  for (std::size_t length = 0; length < 40; ++length) {
    std::u16string blanks;
    for (std::size_t i = 0; i < length; ++i) blanks.push_back(kinds[(i * 7 + length) % kinds.size()]);
    text += blanks + tw::WideFormat(u"%u", unsigned(length)) + blanks + u",";
    expected += tw::WideFormat(u"\n\t%u,", unsigned(length));
  }
  text += u"true" + std::u16string(37, u' ') + u"]" + std::u16string(19, u'\n');
  expected += u"\n\ttrue\n]";
  const std::string narrow = Narrow(text);

  ParseResult wide = Parse(text);
  EXPECT_EQ(wide.error, u"");
  EXPECT_EQ(wide.consumed, text.size() - 19);
  EXPECT_EQ(Narrow(wide.value.Serialize()), Narrow(expected));
  WideJsonValue bytes, utf8;
  std::u16string error;
  EXPECT_EQ(ParseWideJson(bytes, narrow.data(), narrow.data() + narrow.size(), &error), narrow.data() + narrow.size() - 19);
  EXPECT_EQ(ParseWideJsonUtf8(utf8, narrow.data(), narrow.data() + narrow.size(), &error), narrow.data() + narrow.size() - 19);
  EXPECT_EQ(error, u"");
  EXPECT_EQ(Narrow(bytes.Serialize()), Narrow(expected));
  EXPECT_EQ(Narrow(utf8.Serialize()), Narrow(expected));

  for (const char16_t unit : {u'\u2020', u'\u0920', u'\u200A', u'\u3000'}) {
    const std::u16string broken = u"[1," + std::u16string(20, u' ') + unit + u"2]";
    EXPECT_EQ(Narrow(Parse(broken).error), "syntax error at line 1 near: " + Narrow(std::u16string(1, unit)) + "2]")
        << int(unit);
  }
}

TEST(WideJsonReader, StopsAfterTheFirstValue) {
  const struct {
    const char16_t* input;
    std::size_t consumed;
  } cases[] = {{u"true false", 4}, {u"12 ", 2}, {u"[1] x", 3}, {u"\"a\"\"b\"", 3}, {u"{}}", 2}, {u"0x1A", 1}};
  for (const auto& c : cases) {
    ParseResult parsed = Parse(c.input);
    EXPECT_EQ(parsed.error, u"") << Narrow(c.input);
    EXPECT_EQ(parsed.consumed, c.consumed) << Narrow(c.input);
  }
}

TEST(WideJsonReader, ReportsTheFirstErrorWithItsLine) {
  const struct {
    const char16_t* input;
    const char16_t* error;
  } cases[] = {
      {u"[1,\n2,\n]", u"syntax error at line 3 near: ]"},
      {u"{\"a\":1,\n}", u"syntax error at line 2 near: }"},
      {u"{\n\"a\":1\n\"b\":2}", u"syntax error at line 3 near: \"b\":2}"},
      {u"[1,\n2 x y\n3]", u"syntax error at line 2 near: x y"},
      {u"\"\\uDC00\"", u"syntax error at line 1 near: \""},
      {u"\"\\uD83Dx\"", u"syntax error at line 1 near: x\""},
      {u"\"\\uD83D\\u0041\"", u"syntax error at line 1 near: \""},
      {u"\"\\u12G4\"", u"syntax error at line 1 near: G4\""},
      {u"\"\\q\"", u"syntax error at line 1 near: \""},
      {u"\"a\tb\"", u"syntax error at line 1 near: b\""},
      {u"\"a\nb\"", u"syntax error at line 1 near: b\""},
      {u"1-2", u"syntax error at line 1 near: "},
      {u"1e", u"syntax error at line 1 near: "},
      {u"-", u"syntax error at line 1 near: "},
      {u"+1", u"syntax error at line 1 near: +1"},
      {u"nul", u"syntax error at line 1 near: "},
      {u"nulx", u"syntax error at line 1 near: x"},
      {u"", u"syntax error at line 1 near: "},
      {u"\uFEFF{}", u"syntax error at line 1 near: \uFEFF{}"},
      {u"[x\u0001y", u"syntax error at line 1 near: xy"},
      {u"{1:2}", u"syntax error at line 1 near: 1:2}"},
      {u"{\"a\" 1}", u"syntax error at line 1 near: 1}"},
      // Truncated documents.
      {u"[1,2", u"syntax error at line 1 near: "},
      {u"{\"a\"", u"syntax error at line 1 near: "},
      {u"{\"a\":", u"syntax error at line 1 near: "},
      {u"[", u"syntax error at line 1 near: "},
      {u"\"abc", u"syntax error at line 1 near: "},
      {u"\"\\u12", u"syntax error at line 1 near: "},
  };
  for (const auto& c : cases) {
    ParseResult parsed = Parse(c.input);
    EXPECT_EQ(Narrow(parsed.error), Narrow(c.error)) << Narrow(c.input);
    EXPECT_TRUE(parsed.value.IsNull()) << Narrow(c.input);
  }
}

TEST(WideJsonReader, LeavesTheErrorTextAloneOnSuccessAndAcceptsNoErrorText) {
  WideJsonValue value = WideJsonValue::FromNumber(5);
  std::u16string error = u"kept";
  const std::u16string good = u"[1]";
  ParseWideJson(value, good.data(), good.data() + good.size(), &error);
  EXPECT_EQ(error, u"kept");
  EXPECT_TRUE(value.IsArray());
  const std::u16string bad = u"[1,";
  ParseWideJson(value, bad.data(), bad.data() + bad.size(), nullptr);
  EXPECT_TRUE(value.IsNull());
}

TEST(WideJsonReader, NarrowFormReadsEachByteAsOneCharacter) {
  const std::string text = "{\"k\":\"\xC3\xA9\"}\n";
  WideJsonValue value;
  std::u16string error;
  const char* stop = ParseWideJson(value, text.data(), text.data() + text.size(), &error);
  EXPECT_EQ(error, u"");
  EXPECT_EQ(stop, text.data() + text.size() - 1);
  EXPECT_EQ(*value[u"k"].GetPayload<std::u16string>(), u"\u00c3\u00a9");

  const std::string broken = "[1,\n\xFF]";
  ParseWideJson(value, broken.data(), broken.data() + broken.size(), &error);
  EXPECT_EQ(error, u"syntax error at line 2 near: \u00ff]");
}

// The UTF-8 form decodes what the whole text's conversion would: runs past ASCII in plain
// strings, in strings with escapes and in keys, and the writer's UTF-8 form is its text byte for
// byte.
TEST(WideJsonReader, Utf8FormDecodesTextsAsTheirConversionWould) {
  const std::string text =
      "{\"cl\xC3\xA9 longue de plus de huit\":\"\xE6\x97\xA5\xE6\x9C\xAC\",\"k\":\"a\\n\xF0\x9F\x98\x80\\u00e9z\","
      "\"bad\":\"x\xFFy\",\"plain\":\"ascii only, longer than its inline room\"} ";
  WideJsonValue ours;
  std::u16string error;
  const char* stop = ParseWideJsonUtf8(ours, text.data(), text.data() + text.size(), &error);
  EXPECT_EQ(error, u"");
  EXPECT_EQ(stop, text.data() + text.size() - 1);
  const std::u16string wide = tw::Utf8ToUtf16(text);
  WideJsonValue converted;
  ParseWideJson(converted, wide.data(), wide.data() + wide.size(), nullptr);
  EXPECT_EQ(ours.Serialize(), converted.Serialize());
  EXPECT_EQ(*ours[u"k"].GetPayload<std::u16string>(), u"a\n\U0001F600\u00e9z");
  EXPECT_EQ(ours.SerializeUtf8(), tw::Utf16ToUtf8(ours.Serialize()));

  const std::string broken = "[1,\n\"\xC3\xA9\" 2]";
  ParseWideJsonUtf8(ours, broken.data(), broken.data() + broken.size(), &error);
  EXPECT_TRUE(ours.IsNull());
  EXPECT_EQ(error.rfind(u"syntax error at line 2 near: ", 0), 0u) << Narrow(error);
}

// Nesting beyond the limit fails cleanly, and trees of any depth are copied and destroyed
// without running out of stack.
TEST(WideJsonDepth, ReaderRefusesNestingBeyondTheLimit) {
  const std::size_t limit = kWideJsonMaxDepth;
  const std::u16string atLimit = std::u16string(limit, u'[') + std::u16string(limit, u']');
  ParseResult parsed = Parse(atLimit);
  EXPECT_EQ(parsed.error, u"");
  EXPECT_EQ(parsed.consumed, atLimit.size());

  const std::u16string beyond = std::u16string(limit + 1, u'[') + std::u16string(limit + 1, u']');
  parsed = Parse(beyond);
  EXPECT_EQ(parsed.error.substr(0, 31), u"nesting too deep at line 1 near");
  EXPECT_TRUE(parsed.value.IsNull());

  // An endless opening never gets read to its end.
  parsed = Parse(std::u16string(1000000, u'['));
  EXPECT_EQ(parsed.error.substr(0, 16), u"nesting too deep");
}

TEST(WideJsonDepth, WriterRefusesNestingBeyondTheLimitAndKeepsItsOutput) {
  // One-member objects keep their depth, so the text stays small however deep the tree is.
  WideJsonValue value = WideJsonValue::FromNumber(1);
  for (std::size_t i = 0; i < kWideJsonMaxDepth; ++i) {
    WideJsonObject object;
    object.emplace(u"a", std::move(value));
    value = WideJsonValue::FromObject(std::move(object));
  }
  const std::u16string text = value.Serialize();
  ParseResult parsed = Parse(text);
  EXPECT_EQ(parsed.error, u"");
  EXPECT_EQ(parsed.value.Serialize(), text);

  WideJsonArray array;
  array.push_back(std::move(value));
  value = WideJsonValue::FromArray(std::move(array));
  std::u16string output = u"before";
  EXPECT_THROW(value.SerializeTo(output, 0), std::length_error);
  EXPECT_EQ(output, u"before");
}

TEST(WideJsonDepth, DeepTreesAreCopiedAndDestroyedWithoutRecursion) {
  WideJsonValue value = WideJsonValue::FromString(u"leaf");
  for (int i = 0; i < 300000; ++i) {
    if (i % 2) {
      WideJsonArray array;
      array.push_back(std::move(value));
      array.push_back(WideJsonValue::FromNumber(i));
      value = WideJsonValue::FromArray(std::move(array));
    } else {
      WideJsonObject object;
      object.emplace(u"k", std::move(value));
      value = WideJsonValue::FromObject(std::move(object));
    }
  }
  WideJsonValue copy = value;
  value = WideJsonValue();
  const WideJsonValue* walk = &copy;
  std::size_t depth = 0;
  while (!walk->IsString()) {
    walk = walk->IsArray() ? &(*walk)[0] : &walk->GetPayload<WideJsonObject>()->at(u"k");
    ++depth;
  }
  EXPECT_EQ(depth, 300000u);
  EXPECT_EQ(*walk->GetPayload<std::u16string>(), u"leaf");
}

}  // namespace
