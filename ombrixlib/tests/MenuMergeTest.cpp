/*
 * Merges a plug-in's menu piece into a sandboxed menu tree and takes it out again, comparing the
 * results as short outlines. The built-in menu and the piece are the input, and the merged menus
 * are read from the override tree, one per language. ApplyMenuEntry takes the piece's name with an
 * optional position, RemoveMenuEntry the name alone. Files persist between calls within a test, so
 * a fresh merge needs the earlier override files removed.
 */
#include "installer/MenuMerge.h"

#include <gtest/gtest.h>

#include <string>

#include "InstallerTestSupport.h"
#include "ombrixlib/YXmlDocument.h"

namespace {

using namespace ombrixlib_test;

// The actions of a menu file's top-level children, "|" between folders' contents in brackets.
std::string Outline(YXmlElement* element) {
  // Folders are walked recursively, so a folder "file" holding the action Open becomes "[file:Open
  // ]", and a separator becomes "- ".
  std::string text;
  for (YXmlElement* child : element->m_children) {
    const std::string name = tw::Utf16ToUtf8(child->m_strName.c_str());
    if (name == "folder" || name == "menu") {
      text += "[" + tw::Utf16ToUtf8(child->GetValue(u"id").c_str()) + ":" + Outline(child) + "]";
    } else if (tw::Utf16ToUtf8(child->GetValue(u"name").c_str()) == "-") {
      text += "- ";
    } else {
      text += tw::Utf16ToUtf8(child->GetValue(u"action").c_str()) + " ";
    }
  }
  return text;
}

std::string MenuOutline(const fs::path& path) {
  YXmlDocument document;
  if (!document.Load(Wide(path).c_str())) return "<none>";
  return Outline(document.GetRootElement());
}

class MenuMergeTest : public ::testing::Test {
 protected:
  MenuMergeTest() {
    const fs::path builtIn = sandbox_.install() / "resources" / "languages" / "tarnwick" / "english";
    fs::create_directories(builtIn);
    WriteBytes(builtIn / "MainMenu.xml",
               "<menu>\n <folder id=\"file\">\n  <item action=\"Open\"/>\n </folder>\n"
               " <folder id=\"plugin\">\n  <item action=\"Own\"/>\n </folder>\n</menu>\n");
    const fs::path pieces = sandbox_.setting() / "resources" / "languages" / "default" / "english";
    fs::create_directories(pieces);
    WriteBytes(pieces / "piece.xml",
               "<menu id=\"plugin\">\n <item name=\"-\"/>\n <item action=\"Sample.One\"/>\n"
               " <item name=\"-\"/>\n <item action=\"Sample.Two\"/>\n <item name=\"-\"/>\n</menu>\n");
    // Japanese has a folder here but no menu of its own, neither built in nor overridden.
    fs::create_directories(sandbox_.setting() / "override" / "tarnwick" / "japanese");
  }
  fs::path Override(const char* language) const {
    return sandbox_.setting() / "override" / "tarnwick" / language / "MainMenu.xml";
  }
  InstallerSandbox sandbox_;
};

TEST_F(MenuMergeTest, PieceIsMergedIntoEveryLanguageAndPrunedAgain) {
  ASSERT_TRUE(ApplyMenuEntry(u"piece.xml/after(action=Own)", u"tarnwick"));
  const std::string merged = "[file:Open ][plugin:Own - Sample.One - Sample.Two - ]";
  EXPECT_EQ(MenuOutline(Override("english")), merged);
  EXPECT_EQ(MenuOutline(Override("japanese")), merged) << "a language only the override tree has";
  // Without a position and with its actions already present, the piece must not add its three
  // separators a second time either.
  ASSERT_TRUE(ApplyMenuEntry(u"piece.xml", u"tarnwick"));
  EXPECT_EQ(MenuOutline(Override("english")), merged) << "actions already there are not added again";

  ASSERT_TRUE(RemoveMenuEntry(u"piece.xml"));
  EXPECT_EQ(MenuOutline(Override("english")), "[file:Open ][plugin:Own ]") << "separators left alone are tidied";
  EXPECT_FALSE(fs::exists(Override("english").string() + ".tmp"));
}

// A missing anchor does not refuse the entry: "after" then falls back to the front of the folder
// and "before" to its end.
TEST_F(MenuMergeTest, PositionsAndTheEmptiedFolder) {
  struct Case {
    const char16_t* entry;
    std::string expected;
  } cases[] = {
      {u"piece.xml/first", "[file:Open ][plugin:- Sample.One - Sample.Two - Own ]"},
      {u"piece.xml/after(action=Missing)", "[file:Open ][plugin:- Sample.One - Sample.Two - Own ]"},
      {u"piece.xml/before(action=Missing)", "[file:Open ][plugin:Own - Sample.One - Sample.Two - ]"},
      {u"piece.xml/before(action=Own)", "[file:Open ][plugin:- Sample.One - Sample.Two - Own ]"},
  };
  for (const Case& c : cases) {
    // A merge skips actions already there, so the previous case's files would hide the position
    // under test.
    fs::remove(Override("english"));
    fs::remove(Override("japanese"));
    ASSERT_TRUE(ApplyMenuEntry(c.entry, u"tarnwick"));
    EXPECT_EQ(MenuOutline(Override("english")), c.expected) << tw::Utf16ToUtf8(c.entry);
  }
  // An entry with a second position part, an unknown position or a path that climbs out of the
  // folder is refused as a whole.
  for (const char16_t* bad : {u"piece.xml/last/more", u"piece.xml/middle", u"../piece.xml"}) {
    EXPECT_FALSE(ApplyMenuEntry(bad, u"tarnwick")) << tw::Utf16ToUtf8(bad);
  }
  // This menu lacks the built-in Own action, so removing Sample.One leaves the folder with nothing
  // in it.
  WriteBytes(Override("english"), "<menu>\n <folder id=\"plugin\">\n  <item action=\"Sample.One\"/>\n </folder>\n</menu>\n");
  ASSERT_TRUE(RemoveMenuEntry(u"piece.xml"));
  EXPECT_EQ(MenuOutline(Override("english")), "") << "the emptied plug-in folder goes";
}

}  // namespace
