/*
 * Checks the conversions between value objects, JSON text, JSON trees, property trees and files,
 * often by taking one input along two routes and comparing the results. Inputs are built with the
 * Put and Add helpers or parsed from text, then read back through Member, MemberText and the
 * visitors. DescribeValue flattens a whole object graph into one string so that two graphs can be
 * compared, and kReaderCases feeds the same texts to several parser tests. File tests share a
 * fixture that gives them a temporary directory. Ownership matters throughout: a holder or raw
 * pointer that carries a reference must be adopted, dropped or released.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>

#include "ValueTestSupport.h"
#include "core_library/JsonFileTree.h"
#include "core_library/ValueConversions.h"
#include "core_library/ValueObjects.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

#include <boost/property_tree/json_parser.hpp>

namespace {

// Callers pass a fresh holder straight in and do not drop it themselves. A holder without an
// interface gives an empty pointer, which the tests of refused texts compare against.
ComPtr<YzIDictionary> Dictionary(RefHolder* holder) { return ComPtr<YzIDictionary>::FromHolder(holder); }

// Streams have no inserter for std::u16string, so texts are turned into UTF-8 where a failure
// message has to show them.
std::string Narrow(const std::u16string& text) { return tw::Utf16ToUtf8(text); }

// The result code of GetValue is dropped, so the pointer alone tells the outcome: a member that
// was null in the JSON comes back empty.
ComPtr<IUnknown> Member(YzIDictionary* dictionary, const char16_t* key) {
  ComPtr<IUnknown> value;
  dictionary->GetValue(key, value.Put());
  return value;
}

std::u16string MemberText(YzIDictionary* dictionary, const char16_t* key) {
  return TextOf(Member(dictionary, key).As<YzIString>().Get());
}

// The false turns the writer's indentation off: the result is one line with a newline at its end,
// and expected strings must include that newline.
std::string PrettyJson(const ValuePtree& tree) {
  std::ostringstream stream;
  boost::property_tree::write_json(stream, tree, false);
  return stream.str();
}

// Each stores the value and gives up the caller's reference of it.
template <class D>
void Put(const D& dictionary, const char16_t* key, IUnknown* value) {
  dictionary->SetValue(key, value);
  // Released after SetValue, because this may be the last reference until the dictionary has taken
  // its own.
  value->Release();
}
// The pointer is taken by value, so the parameter's destructor does the releasing. A caller that
// passes a named pointer, such as list or inner, keeps its own reference and can go on using it.
template <class D, class T>
void Put(const D& dictionary, const char16_t* key, ComPtr<T> value) {
  dictionary->SetValue(key, value.Get());
}

// The array counterparts of Put, with the same split: a raw pointer is released by hand after the
// array has it, a ComPtr releases itself.
template <class A>
void Add(const A& array, IUnknown* value) {
  array->Add(value);
  value->Release();
}
template <class A, class T>
void Add(const A& array, ComPtr<T> value) {
  array->Add(value.Get());
}

TEST(ValueConversions, BuiltInParserKeepsNumbersInObjectsAndWritesThemAsTextInArrays) {
  auto dictionary = Dictionary(ParseJsonToDictionary(uR"({"a": 1.5, "b": [1.5, true, null, 0.1], "c": null, "d": false,
                                                           "e": {"f": "g"}})"));
  ASSERT_TRUE(dictionary);
  double number = 0;
  auto a = Member(dictionary.Get(), u"a").As<YzIVariant>();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->GetDouble(&number, 0), S_OK);
  EXPECT_EQ(number, 1.5);

  auto b = Member(dictionary.Get(), u"b").As<YzIArray>();
  ASSERT_TRUE(b);
  std::u16string texts;
  VisitArray(b.Get(), [&](IUnknown* element) {
    texts += TextOf(ComPtr<IUnknown>(element).As<YzIString>().Get()) + u"|";
  });
  // Inside an array the number and the boolean have become texts, and the null does not reach the
  // visitor, so four elements give three entries. The 0.1 is written with 17 significant digits,
  // which shows the double's nearest value.
  EXPECT_EQ(texts, u"1.5|true|0.10000000000000001|");

  EXPECT_FALSE(Member(dictionary.Get(), u"c"));
  // A boolean becomes a text even as an object's member, where a number stays a variant.
  EXPECT_EQ(MemberText(dictionary.Get(), u"d"), u"false");
  auto e = Member(dictionary.Get(), u"e").As<YzIDictionary>();
  ASSERT_TRUE(e);
  EXPECT_EQ(MemberText(e.Get(), u"f"), u"g");
}

// Broken text and a root of the wrong kind end alike: the holder exists, its Get is null, and it
// still has to be dropped. Testing the holder pointer therefore does not reveal a failure; its
// content must be tested.
TEST(ValueConversions, ParseFailuresGiveAHolderWithoutInterface) {
  for (const char16_t* text : {u"{\"a\": ", u"[1, 2]", u"12"}) {
    RefHolder* holder = ParseJsonToDictionary(text);
    ASSERT_NE(holder, nullptr) << tw::Utf16ToUtf8(text);
    EXPECT_EQ(holder->Get(), nullptr);
    holder->Drop();
  }
  RefHolder* array = ParseJsonToArray(u"{}");
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->Get(), nullptr);
  array->Drop();
  auto parsed = ComPtr<YzIArray>::FromHolder(ParseJsonToArray(u"[\"x\", 2]"));
  ASSERT_TRUE(parsed);
  UINT count = 0;
  parsed->GetCount(&count);
  EXPECT_EQ(count, 2u);
}

TEST(ValueConversions, JsonTextOfVariantsAndOtherMembers) {
  ComPtr<YziDictionary> dictionary = YziDictionary::Create();
  Put(dictionary, u"int", YziVariant::Create(INT(-1)));
  Put(dictionary, u"int64", YziVariant::Create(LONGLONG(5)));
  Put(dictionary, u"flag", YziVariant::Create(true));
  // FromChars hands over a reference, which Adopt takes without adding another. The variant then
  // gets a plain pointer, and held still gives up its own reference at the end of the test.
  const auto held = ComPtr<YzIString>::Adopt(YziString::FromChars(u"x"));
  Put(dictionary, u"object", YziVariant::Create(static_cast<IUnknown*>(held.Get())));
  Put(dictionary, u"strings", YziStringArray::Create());
  ComPtr<YziArray> array = YziArray::Create();
  Add(array, YziVariant::Create(2.5));
  Add(array, YziString::FromChars(u"t"));
  Put(dictionary, u"array", array);
  const std::u16string text = ValueToJsonText(dictionary.Get());
  dictionary.Reset();
  // The INT is written as unsigned 32 bits, so -1 becomes 2^32 - 1 = 4294967295.
  EXPECT_NE(text.find(u"\"int\":4294967295"), std::u16string::npos) << tw::Utf16ToUtf8(text);
  EXPECT_NE(text.find(u"\"int64\":5"), std::u16string::npos);
  EXPECT_NE(text.find(u"\"flag\":true"), std::u16string::npos);
  // A variant that holds an object is written as true, not as the object's own text "x".
  EXPECT_NE(text.find(u"\"object\":true"), std::u16string::npos);
  // Members are written in key order, which puts "strings" last. Its null is followed by the
  // closing brace, so the "null," searched for next can come only from the variant inside the
  // array.
  EXPECT_NE(text.find(u"\"strings\":null"), std::u16string::npos);
  // A variant inside an array has no JSON form.
  EXPECT_NE(text.find(u"null,"), std::u16string::npos);
  EXPECT_NE(text.find(u"\"t\""), std::u16string::npos);
}

// The text is written straight from the value objects; it must be the very text of their wide
// tree's Serialize, whose layout the profile's files keep.
TEST(ValueConversions, JsonTextIsTheTextOfTheWideTree) {
  auto strings = YziStringDictionary::Create();
  // This text needs escapes and holds letters beyond ASCII. The keys go in as z, then a, so a
  // writer that kept insertion order would differ from one that sorts.
  strings->SetValue(u"z", u"last \"quoted\" / \u00e9\u4e0a\n");
  strings->SetValue(u"a", u"first");
  auto one = YziStringDictionary::Create();
  one->SetValue(u"only", u"member");
  ComPtr<YziDictionary> inner = YziDictionary::Create();
  Put(inner, u"one", one);
  // Empty containers of three kinds stand next to a filled one, since separators and line breaks
  // have special cases there. The roots single and empty below do the same for the outermost
  // level.
  Put(inner, u"empty-object", YziDictionary::Create());
  Put(inner, u"empty-array", YziArray::Create());
  Put(inner, u"empty-strings", YziStringDictionary::Create());
  ComPtr<YziArray> list = YziArray::Create();
  Add(list, YziString::FromChars(u"text"));
  Add(list, YziVariant::Create(2.5));
  Add(list, inner);
  ComPtr<YziArray> nested = YziArray::Create();
  Add(nested, YziArray::Create());
  Add(list, nested);
  ComPtr<YziDictionary> wrapper = YziDictionary::Create();
  Put(wrapper, u"list", list);
  ComPtr<YziDictionary> root = YziDictionary::Create();
  Put(root, u"wrapper", wrapper);
  Put(root, u"strings", strings);
  Put(root, u"b-number", YziVariant::Create(1e300));
  Put(root, u"a-negative", YziVariant::Create(INT(-7)));
  // JSON has no number for infinity. The test does not say what is written instead, just that both
  // writers agree on it.
  Put(root, u"c-infinite", YziVariant::Create(std::numeric_limits<double>::infinity()));
  Put(root, u"d-false", YziVariant::Create(false));
  Put(root, u"e-text", YziVariant::Create(std::u16string(u"variant text")));

  ComPtr<YziDictionary> single = YziDictionary::Create();
  Put(single, u"k", YziString::FromChars(u"v"));
  ComPtr<YziDictionary> empty = YziDictionary::Create();
  for (YzIDictionary* dictionary : {static_cast<YzIDictionary*>(root.Get()), static_cast<YzIDictionary*>(single.Get()),
                                    static_cast<YzIDictionary*>(empty.Get())}) {
    const std::u16string expected = ValueObjectToJsonValue(dictionary).Serialize();
    EXPECT_EQ(Narrow(ValueToJsonText(dictionary)), Narrow(expected));
  }
}

// A dot opens a level, so a.b and a.c meet under one node a. The tree has no array kind: list's
// elements become children with empty names, which write_json shows as a JSON array. The boolean
// variant leaves no trace in the tree.
TEST(ValueConversions, PropertyTreeNestsDottedKeysAndKeepsArraysAsEmptyKeys) {
  ComPtr<YziDictionary> dictionary = YziDictionary::Create();
  Put(dictionary, u"a.b", YziString::FromChars(u"x"));
  Put(dictionary, u"a.c", YziString::FromChars(u"y"));
  ComPtr<YziStringArray> strings = YziStringArray::Create();
  strings->Add(u"1");
  strings->Add(u"2");
  Put(dictionary, u"list", strings);
  ComPtr<YziStringDictionary> texts = YziStringDictionary::Create();
  texts->SetValue(u"empty", u"");
  texts->SetValue(u"k", u"v");
  Put(dictionary, u"texts", texts);
  Put(dictionary, u"skipped", YziVariant::Create(true));
  ValuePtree tree;
  ValueToPtree(tree, dictionary.Get());
  dictionary.Reset();
  EXPECT_EQ(PrettyJson(tree),
            "{\"a\":{\"b\":\"x\",\"c\":\"y\"},\"list\":[\"1\",\"2\"],\"texts\":{\"empty\":\"\",\"k\":\"v\"}}\n");

  // The way back does not rebuild the dotted keys: a returns as a nested dictionary, and the
  // string array returns as a YzIArray.
  auto back = Dictionary(PtreeToDictionary(tree));
  auto a = Member(back.Get(), u"a").As<YzIDictionary>();
  ASSERT_TRUE(a);
  EXPECT_EQ(MemberText(a.Get(), u"b"), u"x");
  EXPECT_TRUE(Member(back.Get(), u"list").As<YzIArray>());
}

// The tree takes no empty path; an empty key is a child named "" in every conversion.
TEST(ValueConversions, AnEmptyKeyIsAChildWithAnEmptyName) {
  ComPtr<YziStringDictionary> texts = YziStringDictionary::Create();
  texts->SetValue(u"", u"t");
  ComPtr<YziDictionary> dictionary = YziDictionary::Create();
  Put(dictionary, u"", YziString::FromChars(u"x"));
  Put(dictionary, u"texts", texts);
  ValuePtree tree;
  ValueToPtree(tree, dictionary.Get());
  ValuePtree dotted;
  ComPtr<YziDictionary> trailing = YziDictionary::Create();
  // The dot splits this key into "a" and an empty rest, so the text lands in an unnamed child of a
  // and not in a itself.
  Put(trailing, u"a.", YziString::FromChars(u"y"));
  ValueToPtree(dotted, trailing.Get());
  EXPECT_EQ(dotted.get_child("a").front().first, "");
  EXPECT_EQ(dotted.get_child("a").front().second.data(), "y");
  // Gives the text of a lone unnamed child and "(none)" for other shapes, so a missing child, a
  // named one or an extra one fails the comparison.
  const auto child = [](const ValuePtree& parent) {
    return parent.size() == 1 && parent.begin()->first.empty() ? parent.begin()->second.data() : "(none)";
  };
  ASSERT_EQ(tree.size(), 2u);
  EXPECT_EQ(tree.front().first, "");
  EXPECT_EQ(tree.front().second.data(), "x");
  EXPECT_EQ(child(tree.back().second), "t");
  EXPECT_EQ(child(DictionaryToPtree(texts.Get())), "t");
}

// ValueToPtreeJsonText leaves empty texts out, whereas ValueToPtree keeps them as "empty":"" for
// the same kind of dictionary. Reading back goes through PtreeJsonTextToValue, which here gives a
// flat string dictionary.
TEST(ValueConversions, FlatStringDictionaryTreeDropsEmptyTexts) {
  ComPtr<YziStringDictionary> texts = YziStringDictionary::Create();
  texts->SetValue(u"empty", u"");
  texts->SetValue(u"x.y", u"\u3042/");
  const std::u16string json = ValueToPtreeJsonText(texts.Get());
  texts.Reset();
  EXPECT_EQ(json.find(u"empty"), std::u16string::npos);
  auto read = ComPtr<YzIStringDictionary>::FromHolder(PtreeJsonTextToValue(u"{\"a\": \"1\", \"b\": {\"c\": \"2\"}, \"n\": 3}"));
  ASSERT_TRUE(read);
  INT count = 0;
  read->GetCount(&count);
  // Three keys give two members: a nested object has no place in a flat string dictionary, so b is
  // left out, while the number n is kept as the text "3".
  EXPECT_EQ(count, 2);
  StringPtr value;
  read->GetValue(u"n", value.Put());
  EXPECT_EQ(TextOf(value.Get()), u"3");
  // Broken text throws here, unlike ParseJsonToDictionary, which reports it through a holder
  // without an interface.
  EXPECT_THROW(PtreeJsonTextToValue(u"{\"a\": "), boost::property_tree::json_parser_error);
}

TEST(ValueConversions, TreeReaderRefusesNestingItCouldNotFinishAsItsParseError) {
  auto nested = [](std::size_t depth) {
    // Brackets inside strings do not count.
    std::u16string text = u"{\"s\": \"[[{\\\"\", \"a\":";
    text.append(depth, u'[');
    text.append(depth, u']');
    return text + u"}";
  };
  // The object around the brackets is a level too, so kWideJsonMaxDepth - 1 arrays reach exactly
  // kWideJsonMaxDepth levels, the deepest text shown to be accepted. If depth were counted inside
  // strings, the brackets in "s" would push this text over.
  auto read = ComPtr<YzIStringDictionary>::FromHolder(PtreeJsonTextToValue(nested(kWideJsonMaxDepth - 1)));
  ASSERT_TRUE(read);
  StringPtr value;
  read->GetValue(u"s", value.Put());
  EXPECT_EQ(TextOf(value.Get()), u"[[{\"");
  // Far past the limit, the caller must get the same exception type as for broken text, so one
  // catch serves both.
  EXPECT_THROW(PtreeJsonTextToValue(nested(200000)), boost::property_tree::json_parser_error);
}

TEST(ValueConversions, BuiltInParserGivesEachObjectItsOwnMembersUnderSharedKeys) {
  // The same keys in many objects, a key cut at its NUL meeting an equal one (the later in the
  // text's order wins, as SetValue would have it) and keys that sort apart.
  auto dictionary = Dictionary(ParseJsonTextToDictionary(
      uR"({"list": [{"k": "one", "z": "1"}, {"k": "two", "z": "2"}], "a\u0000b": "cut", "a": "whole", "B": "upper"})"));
  ASSERT_TRUE(dictionary);
  INT count = 0;
  dictionary->GetCount(&count);
  EXPECT_EQ(count, 3);
  // Later means later in sorted order, not in the source: "a" sorts before "a\0b", so the cut key
  // is stored last and "cut" replaces "whole", although "whole" stands further right in the text.
  EXPECT_EQ(MemberText(dictionary.Get(), u"a"), u"cut");
  EXPECT_EQ(MemberText(dictionary.Get(), u"B"), u"upper");
  auto list = Member(dictionary.Get(), u"list").As<YzIArray>();
  ASSERT_TRUE(list);
  std::u16string texts;
  VisitArray(list.Get(), [&](IUnknown* element) {
    auto object = ComPtr<IUnknown>(element).As<YzIDictionary>();
    // Inside a lambda this assertion leaves just the lambda, so the visit goes on. It also needs
    // the lambda to return void.
    ASSERT_TRUE(object);
    texts += MemberText(object.Get(), u"k") + MemberText(object.Get(), u"z") + u"|";
  });
  EXPECT_EQ(texts, u"one1|two2|");
  std::u16string keys;
  VisitDictionary(dictionary.Get(), [&](const CStringW& key, IUnknown*) { keys += key.GetString() + std::u16string(u","); });
  // Keys sort by code unit, so the capital B (0x42) comes before a (0x61).
  EXPECT_EQ(keys, u"B,a,list,");
}

// Every kind, capacity and member of value objects, for comparing two ways of making them.
std::u16string DescribeValue(IUnknown* value) {
  // The value is borrowed from the caller, hence the plain constructor; Adopt would release a
  // reference that the caller still owns.
  ComPtr<IUnknown> unknown(value);
  if (!value) return u"none";
  if (auto dictionary = unknown.As<YzIDictionary>()) {
    std::u16string text = u"{";
    VisitDictionary(dictionary.Get(), [&](const CStringW& key, IUnknown* member) {
      // The length is passed along so that a NUL left inside a key shows as a difference and does
      // not end the key early. Members are described by recursion, so the nesting of the graph is
      // the nesting of the calls.
      text += std::u16string(key.GetString(), key.GetLength()) + u":" + DescribeValue(member) + u",";
    });
    return text + u"}";
  }
  if (auto array = unknown.As<YzIArray>()) {
    UINT capacity = 0;
    array->GetCapacity(&capacity);
    // The capacity goes in front of the elements, so two arrays with equal elements but different
    // reserved sizes count as different.
    std::u16string text = tw::WideFormat(u"[%u|", capacity);
    VisitArray(array.Get(), [&](IUnknown* element) { text += DescribeValue(element) + u","; });
    return text + u"]";
  }
  if (auto string = unknown.As<YzIString>()) return u"'" + TextOf(string.Get()) + u"'";
  if (auto variant = unknown.As<YzIVariant>()) {
    double number = 0;
    variant->GetDouble(&number, 0);
    // Seventeen significant digits are enough to tell two unequal doubles apart. A variant of
    // another kind gives GetDouble's default and is described as #0.
    return tw::WideFormat(u"#%.17g", number);
  }
  return u"?";
}

// Repeated keys, keys cut at a NUL, nulls in arrays and objects, numbers in both, empty
// containers, escapes, and texts that are broken, of the other kind or followed by more text.
const char16_t* const kReaderCases[] = {
    uR"({"b": 1, "a": [1, null, 2.5e300, true, "x", [], {}], "b": null, "c": {"z": 1, "y": [null]}})",
    uR"({"k\u0000x": 1, "k": 2, "k\u0000a": 3, "k\u0000x": null, "m": "t\u0000ail", "e\u00e9\ud83d\ude00": "\n"})",
    uR"({"z": {"b": {}, "a": []}, "y": [[[[1]]]], "x": -0.0, "w": false} trailing)",
    uR"([1, {"a": null}, null, [null, null], "s"])",
    uR"({"a": [1, 2,]})",
    uR"({"a": 1 "b": 2})",
    uR"({"a": )",
    uR"("text")",
    uR"({})",
    uR"([])",
};

TEST(ValueConversions, BuiltInParserMakesTheSameObjectsAsTheTreesConversion) {
  // Read straight into value objects, a text must give what its wide tree converts to.
  for (const char16_t* text : kReaderCases) {
    WideJsonValue tree;
    std::u16string error;
    const std::u16string input(text);
    ParseWideJson(tree, input.data(), input.data() + input.size(), &error);
    // Success is read from the error text: it stays empty when the whole input could be read.
    const bool readable = error.empty();
    ComPtr<IUnknown> fromTree;
    // fromTree stays empty for unreadable text and for other roots, and DescribeValue then gives
    // "none", so both routes must also agree on what they refuse.
    if (readable && tree.IsObject()) fromTree = ComPtr<IUnknown>::Adopt(JsonObjectToDictionary(tree));
    auto dictionary = Dictionary(ParseJsonTextToDictionary(input));
    EXPECT_EQ(bool(dictionary), bool(fromTree)) << Narrow(input);
    EXPECT_EQ(Narrow(DescribeValue(dictionary.Get())), Narrow(DescribeValue(fromTree.Get()))) << Narrow(input);

    // The same text is now read as an array, so a root of the wrong kind is tried both ways: {}
    // must give no array and [] no dictionary.
    ComPtr<IUnknown> arrayFromTree;
    if (readable && tree.IsArray()) arrayFromTree = ComPtr<IUnknown>::Adopt(JsonArrayToArray(tree));
    auto array = ComPtr<YzIArray>::FromHolder(ParseJsonTextToArray(input));
    EXPECT_EQ(Narrow(DescribeValue(array.Get())), Narrow(DescribeValue(arrayFromTree.Get()))) << Narrow(input);
  }
}

TEST(ValueConversions, AnObjectTreeHoldsWhatTheDictionaryOfItsTextHolds) {
  // Read into a tree for reading in place, a text must convert to the dictionary that
  // ParseJsonToDictionary makes of it, its keys and texts cut at an escaped NUL as those are.
  for (const char16_t* text : kReaderCases) {
    const std::u16string input(text);
    WideJsonValue tree;
    const bool read = ParseJsonToObjectTree(input, tree);
    auto dictionary = Dictionary(ParseJsonToDictionary(input));
    EXPECT_EQ(read, bool(dictionary)) << Narrow(input);
    // The result, the kind of the tree and the presence of a dictionary must agree, so a refused
    // text may not leave an object behind in the tree.
    EXPECT_EQ(read, tree.IsObject()) << Narrow(input);
    ComPtr<IUnknown> fromTree;
    if (read) fromTree = ComPtr<IUnknown>::Adopt(JsonObjectToDictionary(tree));
    EXPECT_EQ(Narrow(DescribeValue(dictionary.Get())), Narrow(DescribeValue(fromTree.Get()))) << Narrow(input);
  }
  // An escaped NUL leaves none in the tree.
  WideJsonValue tree;
  ASSERT_TRUE(ParseJsonToObjectTree(uR"({"k\u0000x": "t\u0000ail"})", tree));
  // Key and text are both cut at their NUL: "k\0x" leaves "k" and "t\0ail" leaves "t". The exact
  // text would also reveal a NUL that had merely been escaped again.
  EXPECT_EQ(tree.Serialize(), u"{\"k\":\"t\"}");
}

// One route converts the bytes to UTF-16 and parses that, the other parses the bytes directly.
// Broken sequences must therefore come out of the direct reader just as Utf8ToUtf16 renders them.
TEST(ValueConversions, AnObjectTreeReadFromUtf8IsTheTreeOfTheTextConvertedFirst) {
  std::vector<std::string> texts;
  for (const char16_t* text : kReaderCases) texts.push_back(tw::Utf16ToUtf8(text));
  // Broken UTF-8 in texts and keys, next to escapes and quotes, and outside any text.
  texts.push_back("{\"a\": \"x\xE3\\n\xFFy\xE3\x81\", \"\xC3\": \"\xF0\x9F\x98\", \"ok\": \"\xE3\x81\x82\"}");
  texts.push_back("{\"a\": 1, \xE3\x81\x82: 2}");
  for (const std::string& text : texts) {
    WideJsonValue converted, direct;
    const bool read = ParseJsonToObjectTree(tw::Utf8ToUtf16(text), converted);
    EXPECT_EQ(ParseUtf8JsonToObjectTree(text, direct), read) << text;
    // Compared for refused texts too, so both readers must leave equal trees behind after a
    // failure.
    EXPECT_EQ(tw::Utf16ToUtf8(direct.Serialize()), tw::Utf16ToUtf8(converted.Serialize())) << text;
  }
}

TEST(ValueConversions, TreeNodeWithOneNamedChildIsADictionaryAndTheLaterKeyWins) {
  ValuePtree node;
  // An unnamed child is how the tree stores an array element, but one named sibling is enough to
  // make the node a dictionary. push_back does not look for equal names, so both x children exist;
  // the conversion has to let "third" replace "second".
  node.push_back({"", ValuePtree("first")});
  node.push_back({"x", ValuePtree("second")});
  node.push_back({"x", ValuePtree("third")});
  ValuePtree root;
  root.add_child("n", node);
  auto dictionary = Dictionary(PtreeToDictionary(root));
  auto n = Member(dictionary.Get(), u"n").As<YzIDictionary>();
  ASSERT_TRUE(n);
  EXPECT_EQ(MemberText(n.Get(), u""), u"first");
  EXPECT_EQ(MemberText(n.Get(), u"x"), u"third");
}

// The test framework builds a new fixture object for each test, so files written by one test are
// not seen by another.
class JsonFiles : public ::testing::Test {
 protected:
  std::u16string Write(const std::string& name, const std::string& content) {
    const std::string path = dir_.path() + "/" + name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a loader opens it. Binary mode keeps the bytes as given, including broken or
    // multi-byte ones.
    std::ofstream(path, std::ios::binary) << content;
    return tw::Utf8ToUtf16(path);
  }
  tw::testing::ScopedTempDir dir_;
};

TEST_F(JsonFiles, LoadGivesDictionariesOnlyForObjectRoots) {
  // The string returned by Write lives until the end of the full expression, so its c_str stays
  // valid during the load. Failure here is a null holder, not a holder without an interface as
  // from ParseJsonToDictionary.
  EXPECT_EQ(LoadValueFromJsonFile(Write("array.json", "[1]").c_str()), nullptr);
  EXPECT_EQ(LoadValueFromJsonFile(Write("bad.json", "{\"a\":").c_str()), nullptr);
  EXPECT_EQ(LoadValueFromJsonFile((tw::Utf8ToUtf16(dir_.path()) + u"/missing.json").c_str()), nullptr);
  // A null root is the exception among the roots that are not objects: it loads as an empty
  // dictionary.
  auto empty = Dictionary(LoadValueFromJsonFile(Write("null.json", "null").c_str()));
  ASSERT_TRUE(empty);
  // Starts at -1 so that a GetCount that wrote nothing could not pass for an empty dictionary.
  INT count = -1;
  empty->GetCount(&count);
  EXPECT_EQ(count, 0);
  // The loader accepts a comment line before the root, and it gives the number n as the text "2",
  // where the built-in parser keeps a variant.
  auto full = Dictionary(LoadValueFromJsonFile(
      Write("full.json", "// note\n{\"\xE3\x81\x82\": \"\xE3\x81\x84\", \"n\": 2, \"list\": [\"x\", {}]}").c_str()));
  ASSERT_TRUE(full);
  EXPECT_EQ(MemberText(full.Get(), u"\u3042"), u"\u3044");
  EXPECT_EQ(MemberText(full.Get(), u"n"), u"2");
  EXPECT_TRUE(Member(full.Get(), u"list").As<YzIArray>());
}

TEST_F(JsonFiles, SavedFileReadsBackThroughTheLoader) {
  ComPtr<YziDictionary> dictionary = YziDictionary::Create();
  Put(dictionary, u"name", YziString::FromChars(u"\u65E5\u672C \"q\""));
  Put(dictionary, u"a.b", YziString::FromChars(u"nested"));
  const std::u16string path = tw::Utf8ToUtf16(dir_.path()) + u"/saved.json";
  ASSERT_TRUE(SaveValueAsJsonFile(path.c_str(), dictionary.Get()));
  dictionary.Reset();
  auto loaded = Dictionary(LoadValueFromJsonFile(path.c_str()));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(MemberText(loaded.Get(), u"name"), u"\u65E5\u672C \"q\"");
  auto a = Member(loaded.Get(), u"a").As<YzIDictionary>();
  ASSERT_TRUE(a);
  EXPECT_EQ(MemberText(a.Get(), u"b"), u"nested");
  // The saver does not create missing folders; it reports the failure by returning false.
  EXPECT_FALSE(SaveValueAsJsonFile((tw::Utf8ToUtf16(dir_.path()) + u"/no/such/folder/x.json").c_str(), loaded.Get()));
}

TEST_F(JsonFiles, AFileNestedPastTheReadersLimitGivesNoHolder) {
  auto nested = [](std::size_t depth) {
    // The object counts as one level, so depth 3 gives {"a":[[]]}. A depth of 0 would wrap around
    // in depth - 1.
    return "{\"a\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
  };
  // 1001 levels are refused and 900 are accepted; where between them the limit lies is left open
  // here.
  EXPECT_EQ(LoadValueFromJsonFile(Write("too-deep.json", nested(1001)).c_str()), nullptr);
  EXPECT_TRUE(Dictionary(LoadValueFromJsonFile(Write("deep.json", nested(900)).c_str())));
}

// Reads the bytes unchanged: binary mode leaves line ends alone and the buffer iterators do not
// skip white space. A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::u16string& path) {
  std::ifstream in(tw::Utf16ToUtf8(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The saver writes what the property-tree writer writes: arrays of texts, nested and empty
// dictionaries (an empty one as an empty text), escapes, keys in order.
TEST_F(JsonFiles, SavedFileHasThePropertyTreeWritersBytes) {
  ComPtr<YziDictionary> dictionary = YziDictionary::Create();
  Put(dictionary, u"text", YziString::FromChars(u"a/\"b\"\\\u3042\t"));
  // This key and a.d share the node a, one going a level deeper and the other holding an empty
  // text, which must be kept.
  Put(dictionary, u"a.b.c", YziString::FromChars(u"deep"));
  Put(dictionary, u"a.d", YziString::FromChars(u""));
  Put(dictionary, u"empty", YziDictionary::Create());
  ComPtr<YziArray> list = YziArray::Create();
  Add(list, YziString::FromChars(u"x"));
  ComPtr<YziDictionary> inList = YziDictionary::Create();
  Put(inList, u"k", YziString::FromChars(u"v"));
  ComPtr<YziArray> innerList = YziArray::Create();
  Add(innerList, YziString::FromChars(u"y"));
  Put(inList, u"list", innerList);
  Add(list, inList);
  Put(dictionary, u"list", list);
  ComPtr<YziStringArray> strings = YziStringArray::Create();
  strings->Add(u"1");
  Put(dictionary, u"strings", strings);

  ValuePtree tree;
  ValueToPtree(tree, dictionary.Get());
  std::ostringstream expected;
  boost::property_tree::write_json(expected, tree, true);
  const std::u16string path = tw::Utf8ToUtf16(dir_.path()) + u"/bytes.json";
  ASSERT_TRUE(SaveValueAsJsonFile(path.c_str(), dictionary.Get()));
  // Compares whole files, so indentation, escapes and the final newline all have to match the
  // library's writer.
  EXPECT_EQ(ReadAll(path), expected.str());
  // Fixes the layout itself, not just the agreement: y sits inside root, list, object and inner
  // list, four levels of four spaces, so 16 in front of it and 12 before its closing bracket.
  EXPECT_NE(expected.str().find("                \"y\"\n            ]"), std::string::npos) << expected.str();

  // A text beside a nested key cannot be written as JSON: the save fails and writes nothing.
  Put(dictionary, u"text.more", YziString::FromChars(u"x"));
  const std::u16string refused = tw::Utf8ToUtf16(dir_.path()) + u"/refused.json";
  EXPECT_FALSE(SaveValueAsJsonFile(refused.c_str(), dictionary.Get()));
  EXPECT_FALSE(std::filesystem::exists(tw::Utf16ToUtf8(refused)));
}

// Each dot of a key nests a level: the file grows with the depth, not with its square, and
// reads back.
TEST_F(JsonFiles, ADeeplyDottedKeySavesInASizeThatGrowsWithItsDepth) {
  // Must stay within the nesting that the loader accepts, since the file is read back below; 1001
  // levels are already refused.
  constexpr std::size_t kDepth = 900;
  std::u16string key = u"a";
  // Gives 901 names joined by 900 dots: 900 nested dictionaries below the root, with the text
  // under the last name.
  for (std::size_t i = 0; i < kDepth; ++i) key += u".a";
  ComPtr<YziDictionary> dictionary = YziDictionary::Create();
  Put(dictionary, key.c_str(), YziString::FromChars(u"end"));
  const std::u16string path = tw::Utf8ToUtf16(dir_.path()) + u"/dotted.json";
  ASSERT_TRUE(SaveValueAsJsonFile(path.c_str(), dictionary.Get()));
  // The bound is 900 * 600 = 540000 bytes. Four spaces of indentation per level, on an opening and
  // a closing line each, would take about 4 * 900 * 900 = 3.24 million.
  EXPECT_LT(ReadAll(path).size(), kDepth * 600);
  auto loaded = Dictionary(LoadValueFromJsonFile(path.c_str()));
  ASSERT_TRUE(loaded);
  ComPtr<YzIDictionary> level = loaded;
  for (std::size_t i = 0; i < kDepth; ++i) {
    // The next level is fetched with its own reference before the assignment lets go of the
    // dictionary it came from.
    level = Member(level.Get(), u"a").As<YzIDictionary>();
    ASSERT_TRUE(level) << "level " << i;
  }
  EXPECT_EQ(MemberText(level.Get(), u"a"), u"end");
}

}  // namespace
