#include <gtest/gtest.h>

#include <string>

#include "core_library/ini_parser.h"
#include "platform/utf16.h"

namespace {

using boost::property_tree::ini_parser::ini_parser_error;

// The names and values of a tree, one "name=value" per child, sections as "[name]".
std::u16string Dump(const WidePropertyTree& tree) {
  std::u16string out;
  for (const auto& [name, child] : tree) {
    if (child.empty()) {
      out += name + u"=" + child.data() + u";";
    } else {
      out += u"[" + name + u"]";
      for (const auto& [key, entry] : child) out += key + u"=" + entry.data() + u";";
    }
  }
  return out;
}

TEST(ReadIni, BuildsSectionsAndKeysInFileOrder) {
  const struct {
    const char16_t* text;
    const char16_t* tree;
  } cases[] = {
      {u"top=1\n[a]\nk=1\n", u"top=1;[a]k=1;"},
      {u"[empty]\n[b]\nx=2", u"[b]x=2;"},
      {u"[a]\nk=1\nk=2\n", u"[a]k=1;k=2;"},
      {u"[a]\nk = a=b\n", u"[a]k=a=b;"},
      {u"[  spaced name  ] trailing text\nk=v", u"[spaced name]k=v;"},
      {u"[a]\r\nk=v\r\n", u"[a]k=v;"},
      {u"; comment\n# another\n\n   \n[a]\nk=\n", u"[a]k=;"},
      {u"[last]\n", u""},
      {u"", u""},
  };
  for (const auto& c : cases) {
    WidePropertyTree tree;
    read_ini(c.text, tree);
    EXPECT_EQ(Dump(tree), c.tree) << tw::Utf16ToUtf8(c.text);
  }
}

TEST(ReadIni, LookupFindsTheFirstOfRepeatedKeys) {
  WidePropertyTree tree;
  read_ini(u"[a]\nk=1\nk=2\n", tree);
  EXPECT_EQ(tree.get<std::u16string>(u"a.k"), u"1");
  EXPECT_EQ(tree.get_child(u"a").count(u"k"), 2u);
}

TEST(ReadIni, ReportsTheFirstErrorWithItsLineAndLeavesTheTree) {
  const struct {
    const char16_t* text;
    const char* message;
    unsigned long line;
  } cases[] = {
      {u"[a\nk=1", "unmatched '['", 1},
      {u"[a]\nk=1\n[b]\nj=2\n[a]\nx=1", "duplicate section name", 5},
      {u"a=1\n[a]\nk=1", "duplicate section name", 2},
      {u"[a]\nno equals sign", "'=' character not found in line", 2},
      {u"[a]\n   = value", "key expected", 2},
      {u"[a]\n=\n[a", "key expected", 2},
  };
  for (const auto& c : cases) {
    WidePropertyTree tree;
    read_ini(u"[kept]\nk=v", tree);
    try {
      read_ini(c.text, tree);
      ADD_FAILURE() << "no error for " << tw::Utf16ToUtf8(c.text);
    } catch (const ini_parser_error& error) {
      EXPECT_EQ(error.message(), c.message) << tw::Utf16ToUtf8(c.text);
      EXPECT_EQ(error.line(), c.line) << tw::Utf16ToUtf8(c.text);
      EXPECT_EQ(error.filename(), "");
    }
    EXPECT_EQ(Dump(tree), u"[kept]k=v;");
  }
}

TEST(ReadIni, AnEmptiedSectionMayBeOpenedAgain) {
  // The first [a] had no keys and left no trace, so the second is no duplicate.
  WidePropertyTree tree;
  read_ini(u"[a]\n[a]\nk=1", tree);
  EXPECT_EQ(Dump(tree), u"[a]k=1;");
}

}  // namespace
