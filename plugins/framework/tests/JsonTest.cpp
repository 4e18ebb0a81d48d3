// The framework's JSON library: the value model's member order and in-place changes, the
// writer's exact layouts, and the parser's values and refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/Json.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

std::u16string U(const std::string& text) { return tw::Utf8ToUtf16(text); }

ComPtr<IJSONValue> Parse(const std::string& text) { return TJSONParser::ParseJSONText(U(text)); }

// Uses the overload that hands its message back through the second argument instead of throwing.
// The value is dropped, so text that parses but has stray characters after it can be checked the
// same way as text that fails.
std::string ParseError(const std::u16string& text) {
  std::u16string message;
  ComPtr<IJSONValue> value = TJSONParser::ParseJSONText(text, message);
  return tw::Utf16ToUtf8(message);
}

TEST(JsonValues, MembersKeepTheirFirstPlaceAndTypedSettersChangeSharedValuesInPlace) {
  ComPtr<IJSONObject> object = TJSONObjectFactory::CreateValue();
  object->SetInt64(u"a", 1);
  object->SetInt64(u"b", 5);
  object->SetInt64(u"a", 2);
  // An empty name is ignored without an error, so the count stays at 2. The second write to "a"
  // likewise changed its value and kept it at index 0.
  object->SetInt64(u"", 3);
  ASSERT_EQ(object->Count(), 2);
  EXPECT_EQ(object->NameAt(0), u"a");
  EXPECT_EQ(object->ValueAt(0)->AsInt64(), 2);
  // A null value removes the member if it is there and does nothing if it is not, so these two
  // calls take the count from 2 to 1.
  object->SetValue(u"missing", nullptr);
  object->SetValue(u"b", nullptr);
  EXPECT_EQ(object->Count(), 1);

  ComPtr<IJSONString> shared = TJSONStringFactory::CreateValue(u"x");
  ComPtr<IJSONArray> other = TJSONArrayFactory::CreateValue();
  other->Add(shared.Get());
  object->SetValue(u"s", shared.Get());
  // The member already holds a string, so the setter changes that string object itself, and the
  // array holding the same object sees the new text. Replacing the member's value here would leave
  // the array at "x".
  object->SetString(u"s", u"changed");
  EXPECT_EQ(other->GetString(0), u"changed");
  object->SetInt64(u"s", 7);  // a string is replaced by a new number
  // The change of kind put a new number into the member only. The string the array shares was
  // neither altered nor detached.
  EXPECT_EQ(other->GetString(0), u"changed");
  EXPECT_FALSE(object->GetObject(u"s"));

  ComPtr<IJSONNumber> five = TJSONNumberFactory::CreateValue(5);
  // AsString does not convert: it is empty for a number. ValueText gives the written form of a
  // number but is empty for an object.
  EXPECT_EQ(five->AsString(), u"");
  EXPECT_EQ(five->ValueText(), u"5");
  EXPECT_EQ(object->ValueText(), u"");
  // A float read as an integer is cut toward zero, so -2.7 gives -2 and not -3.
  EXPECT_EQ(TJSONNumberFactory::CreateFloatValue(-2.7L)->AsInt64(), -2);
  // IndexOf looks for the same value object, not for equal text. The array does hold "changed",
  // but this is another string object.
  EXPECT_EQ(other->IndexOf(TJSONStringFactory::CreateValue(u"changed").Get()), -1);
  EXPECT_THROW(other->GetItem(1), EJsonRangeError);

  object->SetString(u"t", u"true");
  object->SetBool(u"u", true);
  object->SetString(u"v", u"TRUE");
  // A boolean member counts as true, and so does a string that is exactly "true" in lower case.
  // "TRUE" and the number 7 held by "s" both give false.
  EXPECT_TRUE(JsonGetBool(object.Get(), u"t"));
  EXPECT_TRUE(JsonGetBool(object.Get(), u"u"));
  EXPECT_FALSE(JsonGetBool(object.Get(), u"v"));
  EXPECT_FALSE(JsonGetBool(object.Get(), u"s"));
}

TEST(JsonWriter, DefaultsLayOutTheWorkedExampleByteForByte) {
  ComPtr<IJSONObject> object = TJSONObjectFactory::CreateValue();
  object->SetInt64(u"a", 1);
  ComPtr<IJSONArray> list = TJSONArrayFactory::CreateValue();
  list->Add(TJSONNumberFactory::CreateValue(1).Get());
  list->Add(TJSONNumberFactory::CreateValue(2).Get());
  object->SetArray(u"b", list.Get());
  // By default each nesting level adds four spaces, lines end in CRLF, a space follows the colon,
  // and array elements stand on lines of their own. The text ends at the last brace with no line
  // break after it.
  EXPECT_EQ(object->ToJSONText(), u"{\r\n    \"a\": 1,\r\n    \"b\": [\r\n        1,\r\n        2\r\n    ]\r\n}");
  // An empty object is not packed by default: its closing brace goes on a new line at the indent
  // of its own member, here four spaces.
  object->SetObject(u"c", TJSONObjectFactory::CreateValue().Get());
  EXPECT_EQ(object->ToJSONText(),
            u"{\r\n    \"a\": 1,\r\n    \"b\": [\r\n        1,\r\n        2\r\n    ],\r\n    \"c\": {\r\n    }\r\n}");
  EXPECT_EQ(object->ToCompactJSONText(), u"{\"a\":1,\"b\":[1,2],\"c\":{}}");

  EXPECT_EQ(TJSONObjectFactory::CreateValue()->ToJSONText(), u"{\r\n}");
  EXPECT_EQ(TJSONArrayFactory::CreateValue()->ToJSONText(), u"[\r\n]");
  TJSONCreateTextOption packed;
  // PackOneFieldObject covers an object with no members as well as one with a single member, hence
  // "{}" below.
  packed.PackOneFieldObject = packed.PackEmptyArray = true;
  EXPECT_EQ(TJSONObjectFactory::CreateValue()->CreateJSONText(packed), u"{}");
  EXPECT_EQ(TJSONArrayFactory::CreateValue()->CreateJSONText(packed), u"[]");
}

// The layout the site-updates files are written in.
TEST(JsonWriter, TheSiteUpdatesOptionSetPacksAndEscapes) {
  // Only the differences from the defaults are set. EscapeSlash is not among them, yet a/b is
  // expected as a\/b, so this case also pins its default.
  TJSONCreateTextOption option;
  option.IndentString = u"\t";
  option.LineBreak = u"\n";
  option.SpaceAfterNameSeparator = false;
  option.EscapeUnicodeChar = true;
  option.PackEmptyArray = true;
  option.PackOneFieldObject = true;
  option.TruncateTrailingWhiteSpaces = true;
  ComPtr<IJSONValue> value = Parse("{\"name\":\"caf\\u00e9 a/b\",\"items\":[],\"one\":{\"k\":1},\"two\":{\"x\":true,\"y\":null}}");
  EXPECT_EQ(value->CreateJSONText(option),
            u"{\n\t\"name\":\"caf\\u00e9 a\\/b\",\n\t\"items\":[],\n\t\"one\":{\"k\":1},\n\t\"two\":{\n\t\t\"x\":true,\n\t\t\"y\":null\n\t}\n}");
}

TEST(JsonWriter, PackedArraysAndArrayElementObjects) {
  ComPtr<IJSONValue> pair = Parse("[{\"a\":1},{\"b\":2}]");
  TJSONCreateTextOption packedArray;
  packedArray.PackedArray = true;
  // PackedArray removes the breaks around the elements but not those inside them. The objects are
  // still indented as if on lines of their own: members by eight spaces, closing braces by four.
  EXPECT_EQ(pair->CreateJSONText(packedArray), u"[{\r\n        \"a\": 1\r\n    },{\r\n        \"b\": 2\r\n    }]");
  TJSONCreateTextOption elementPack;
  elementPack.ArrayElementPack = true;
  // ArrayElementPack does the reverse: the array keeps its line breaks, while the object's braces
  // close up against its first and last members. The second member is therefore indented by four
  // spaces, not eight.
  EXPECT_EQ(Parse("[{\"a\":1,\"b\":2}]")->CreateJSONText(elementPack), u"[\r\n    {\"a\": 1,\r\n    \"b\": 2}\r\n]");
}

TEST(JsonWriter, StringsAndFloatsAreWrittenInTheirOneForm) {
  struct Case {
    std::u16string text;
    bool escapeSlash;
    bool escapeUnicode;
    std::u16string written;
  } strings[] = {
      {u"a/b", true, false, u"[\"a\\/b\"]"},          {u"a/b", false, false, u"[\"a/b\"]"},
      {u"\u00e9\u007f", false, false, u"[\"\u00e9\u007f\"]"}, {u"\u00e9\u007f", false, true, u"[\"\\u00e9\\u007f\"]"},
      {u"\x0b\x1f\t\"\\", true, false, u"[\"\\u000b\\u001f\\t\\\"\\\\\"]"},
  };
  for (const Case& c : strings) {
    ComPtr<IJSONArray> list = TJSONArrayFactory::CreateValue();
    list->Add(TJSONStringFactory::CreateValue(c.text).Get());
    TJSONCreateTextOption option = {};
    // Keeps the array on one line, so the expected text is the written string between two
    // brackets.
    option.NoLineBreak = true;
    option.EscapeSlash = c.escapeSlash;
    option.EscapeUnicodeChar = c.escapeUnicode;
    EXPECT_EQ(list->CreateJSONText(option), c.written) << tw::Utf16ToUtf8(c.written);
  }
  // At most 15 significant digits are kept, so 123456789012345678 ends in ...346E17. The rows sit
  // on both sides of each switch to exponent form: 0.0001 and 999999999999999 are written plainly,
  // 0.00001 and 1e15 as 1E-5 and 1E15. The exponent has no plus sign and no leading zeros.
  struct Float {
    long double value;
    const char16_t* text;
  } floats[] = {{0.0001L, u"0.0001"},  {0.00001L, u"1E-5"}, {123456789012345678.0L, u"1.23456789012346E17"},
                {1.0L, u"1"},          {1e20L, u"1E20"},     {1.5e-7L, u"1.5E-7"},
                {1e15L, u"1E15"},      {-2.5L, u"-2.5"},     {0.0L, u"0"},
                {999999999999999.0L, u"999999999999999"}};
  for (const Float& f : floats) EXPECT_EQ(JsonFloatText(f.value), f.text) << tw::Utf16ToUtf8(f.text);
}

TEST(JsonParser, ValuesOfEveryKind) {
  // Blanks before the text and a line break after it are accepted. A fraction makes a number a
  // float even when it is zero, as in 1.0, while -0 stays an integer and reads as 0.
  ComPtr<IJSONArray> list = Parse("  [9223372036854775807, 1.0, 1E2, -0, \"a\\qb\", \"\\u00e9\", true, null]\r\n")->AsArray();
  ASSERT_TRUE(list);
  ASSERT_EQ(list->Count(), 8);
  EXPECT_EQ(list->GetInt64(0), INT64_MAX);
  EXPECT_TRUE(list->GetItem(1)->QueryNumber()->IsFloat());
  EXPECT_EQ(list->GetFloat(2), 100.0L);
  EXPECT_FALSE(list->GetItem(3)->QueryNumber()->IsFloat());
  EXPECT_EQ(list->GetInt64(3), 0);
  // An unknown escape gives a single backslash and its letter is lost: a\qb in the text reads as
  // a\b.
  EXPECT_EQ(list->GetString(4), u"a\\b");
  EXPECT_EQ(list->GetString(5), u"\u00e9");
  EXPECT_TRUE(list->GetBool(6));
  EXPECT_TRUE(list->GetItem(7)->IsNull());

  // The parser follows the setters' rules: a repeated name keeps one member with the last value,
  // and a member with an empty name is dropped. Three pairs therefore leave one member.
  ComPtr<IJSONObject> object = Parse("{\"a\":1,\"a\":2,\"\":3}")->AsObject();
  ASSERT_EQ(object->Count(), 1);
  EXPECT_EQ(object->GetInt64(u"a"), 2);
  EXPECT_TRUE(Parse("{}")->IsObject());
  // The length is passed because the literal contains a null character, which would otherwise end
  // the string after "{}". The parser stops at that character, so the words behind it do not count
  // as stray text.
  EXPECT_TRUE(TJSONParser::ParseJSONText(std::u16string(u"{}\0 trailing", 12))->IsObject());
}

TEST(JsonParser, MalformedTextIsRefusedWithItsPosition) {
  // Lines and columns count from 1; 0 and 0 stand for text that does not start with an object or
  // array at all. The column is not always that of the offending character: "[1,]" reports the
  // comma at 3, and the number too large for 64 bits reports its last digit at 20. Messages are
  // compared whole, so their spelling and spacing are part of what is checked.
  struct Case {
    std::u16string text;
    std::string message;
  } cases[] = {
      {u"", "Error at line 0 column 0: Parse Error. Cannot parse text."},
      {u"1", "Error at line 0 column 0: Parse Error. Cannot parse text."},
      {u"\"a\"", "Error at line 0 column 0: Parse Error. Cannot parse text."},
      {u"{} x", "Error at line 1 column 3: Parse Error. There is an unnecessary charactor after JSON text."},
      {u"{\"a\" 1}", "Error at line 1 column 6: Expecting name-separator(\":\")."},
      {u"[1,]", "Error at line 1 column 3: Expecting value(false/null/true/object/array/number/string)."},
      {u"{\"a\":1,}", "Error at line 1 column 7: Expecting field name(string)."},
      {u"[01]", "Error at line 1 column 3: Expecting value-sep(\",\") or end-array(\"]\")."},
      {u"[-]", "Error at line 1 column 2: Expecting number."},
      {u"[1.]", "Error at line 1 column 3: Expecting fraction."},
      {u"[1e]", "Error at line 1 column 3: Expecting exponent digit"},
      {u"[9223372036854775808]", "Error at line 1 column 20: Cannot convert \"9223372036854775808\" to number."},
      {u"[\"\\u12\"]",
       "Error at line 1 column 2: Expecting value(false/null/true/object/array/number/string) or end-array(\"]\")."},
      {u"[\"a\tb\"]", "Error at line 1 column 4: Invalid charactor for JSON string: #09"},
      {u"[\"a", "Error at line 1 column 3: End quotation mark not found"},
      {u"{\"a\":}", "Error at line 1 column 5: Expecting value(false / null / true / object / array / number / string)."},
      {u"[1 2]", "Error at line 1 column 4: Expecting value-sep(\",\") or end-array(\"]\")."},
      {u"{\"a\":1 \"b\":2}", "Error at line 1 column 8: Expecting value-sep(\",\") or end-object(\"}\")."},
      {u"[// c\n1]", "Error at line 1 column 2: Expecting value(false/null/true/object/array/number/string) or end-array(\"]\")."},
      {u"['a']", "Error at line 1 column 2: Expecting value(false/null/true/object/array/number/string) or end-array(\"]\")."},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseError(c.text), c.message) << tw::Utf16ToUtf8(c.text);
  // The overload without a message argument throws for the same text that the other one reports
  // through its message.
  EXPECT_THROW(Parse("[1,]"), EJsonParseError);
  // A complete value followed by stray text comes with its message.
  std::u16string message;
  EXPECT_TRUE(TJSONParser::ParseJSONText(u"[] x", message));
  EXPECT_FALSE(message.empty());
}

TEST(JsonParser, NestingDeeperThanTheBoundIsRefusedAndDeepTreesAreReleased) {
  // Far deeper than the bound, so the parser has to give up by counting levels and not by running
  // out of stack.
  const int deep = 100000;
  std::u16string text(deep, u'[');
  text += std::u16string(deep, u']');
  EXPECT_NE(ParseError(text).find("Nesting too deep."), std::string::npos);
  // The bound itself is still allowed: exactly kJsonMaxDepth nested arrays parse.
  std::u16string allowed(kJsonMaxDepth, u'[');
  allowed += std::u16string(kJsonMaxDepth, u']');
  EXPECT_TRUE(TJSONParser::ParseJSONText(allowed));

  // A tree built deeper than the bound by code is refused by the writer and the walk, and
  // released without running out of stack.
  ComPtr<IJSONArray> root = TJSONArrayFactory::CreateValue();
  // Moves down one level per pass, so the tree is built without recursion and root keeps holding
  // the outermost array.
  ComPtr<IJSONArray> inner = root;
  for (int i = 0; i < deep; ++i) {
    ComPtr<IJSONArray> next = TJSONArrayFactory::CreateValue();
    inner->Add(next.Get());
    inner = next;
  }
  // Drops the extra reference to the innermost array. After this the tree is held through root
  // alone, so the reset at the end releases the whole chain at once.
  inner.Reset();
  EXPECT_THROW(root->ToJSONText(), EJsonRangeError);
  EXPECT_THROW(root->ForEachValue([](IJSONValue*) {}), EJsonRangeError);
  root.Reset();
}

// Files as plug-ins find them: each encoding by its byte-order mark, lines ended any way, and the
// line a parse error names counted in the file's own lines.
TEST(JsonParser, FilesLoadInTheirEncodingWithTheirLinesJoined) {
  tw::testing::ScopedPlatformRoot root;
  tw::testing::ScopedTempDir folder;
  // The stream is a temporary, destroyed at the end of its statement, so the bytes are in the file
  // before the path is returned and loaded. Binary mode keeps the line ends exactly as given.
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(folder.path() + "/" + name, std::ios::binary) << bytes;
    return tw::Utf8ToUtf16(folder.path() + "/" + name);
  };
  // {"a":"\u00C4"} over two lines, in each encoding the detection knows.
  const std::string utf16le("\xFF\xFE{\0\n\0\"\0a\0\"\0:\0\"\0\xC4\0\"\0}\0", 22);
  // Both UTF-16 texts pass their length because they are full of zero bytes: 2 for the mark and 10
  // characters of 2 bytes each make 22.
  const std::string utf16be("\xFE\xFF\0{\0\n\0\"\0a\0\"\0:\0\"\0\xC4\0\"\0}", 22);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"utf8.json", "\xEF\xBB\xBF{\n\"a\":\"\xC3\x84\"}"},
      {"utf16le.json", utf16le},
      {"utf16be.json", utf16be},
      {"mac.json", "\xEF\xBB\xBF{\r\"a\":\"\xC3\x84\"}\r"},
  };
  for (const Case& c : cases) {
    ComPtr<IJSONValue> value = TJSONParser::LoadJSONFromFile(write(c.name, c.bytes));
    ComPtr<IJSONObject> object = value ? value.As<IJSONObject>() : ComPtr<IJSONObject>();
    ASSERT_TRUE(object) << c.name;
    EXPECT_EQ(object->GetString(u"a"), u"\u00C4") << c.name;
  }
  // Read with the encoding given, a file without a mark.
  const std::u16string bare = write("bare.json", utf16le.substr(2));
  ComPtr<IJSONObject> object = TJSONParser::LoadJSONFromFile(bare, TTextEncoding::Utf16LE).As<IJSONObject>();
  ASSERT_TRUE(object);
  EXPECT_EQ(object->GetString(u"a"), u"\u00C4");
  // LF alone ends the first line; the error on the third line is reported there.
  try {
    TJSONParser::LoadJSONFromFile(write("bad.json", "{\n\"a\":1,\n\"b\" 2}\n"));
    ADD_FAILURE() << "a bad file parsed";
  } catch (const EJsonParseError& error) {
    EXPECT_NE(std::string(error.what()).find("line 3"), std::string::npos) << error.what();
  }
  // A file that cannot be found has an exception type of its own, apart from the one for text that
  // does not parse.
  EXPECT_THROW(TJSONParser::LoadJSONFromFile(tw::Utf8ToUtf16(folder.path() + "/missing.json")), EJsonFileError);
}

}  // namespace
