// The browser's own items of a Trident page's context menu: menu files by kind, their items,
// the items left out, separators, placeholders and bookmark titles.
#include <gtest/gtest.h>

#include <string>

#include "ContextMenuXml.h"
#include "platform/utf16.h"

namespace {

// The name part comes back as an optional: a clicked kind with no menu file gives an empty one, so
// a caller must test it before building a file name from it.
TEST(ContextMenuXmlTest, MenuFilesAreNamedByTheClickedKind) {
  // Kind 0 must have a name part, because the result is dereferenced unchecked; the second
  // argument becomes the unchanged end of the file name.
  EXPECT_EQ(u"BrwsCtxtMenuStdDefaultPopup.xml", ContextMenuFileName(*ContextMenuNamePart(0, false), u"DefaultPopup.xml"));
  EXPECT_EQ(u"Ach", ContextMenuNamePart(5, false).value());
  // The flag changes the answer for the same kind: 5 gives "Ach" without it and "Tel" with it.
  EXPECT_EQ(u"Tel", ContextMenuNamePart(5, true).value());
  EXPECT_EQ(u"HSc", ContextMenuNamePart(10, false).value());
  for (int kind : {7, 8, 11, -1}) EXPECT_FALSE(ContextMenuNamePart(kind, false)) << kind;
}

// Parsing passes each label through the callback but leaves actions as written, so %LINK-URI% and
// %SELECT-TEXT% are still in the parsed items. Filling them in is the later work of
// ExpandContextMenuAction.
TEST(ContextMenuXmlTest, ItemsAreCommandsSeparatorsAndSubmenusWithTheirLabelsPassedOn) {
  const char* file = R"xml(<menu>
    <item name="Open %TEL%" action="OpenUri('%LINK-URI%')"/>
    <item name="-"/>
    <item name="More">
      <item name="Search" action="Search('%SELECT-TEXT%')"/>
    </item>
    <!-- a comment is no item -->
  </menu>)xml";
  auto items = ParseContextMenuXml(file, [](const std::u16string& label) {
    std::u16string text = label;
    const std::size_t at = text.find(u"%TEL%");
    // The count 5 is the length of "%TEL%". In "Open %TEL%" the placeholder starts at 5, which
    // gives "Open 03-1234"; labels without it go back unchanged.
    if (at != std::u16string::npos) text.replace(at, 5, u"03-1234");
    return text;
  });
  ASSERT_TRUE(items);
  // Three, because the XML comment yields no item and "Search" is counted among the children of
  // "More", not at the top level.
  ASSERT_EQ(3u, items->size());
  EXPECT_EQ(ContextMenuItem::kCommand, (*items)[0].kind);
  EXPECT_EQ(u"Open 03-1234", (*items)[0].label);
  EXPECT_EQ(u"OpenUri('%LINK-URI%')", (*items)[0].action);
  EXPECT_EQ(ContextMenuItem::kSeparator, (*items)[1].kind);
  ASSERT_EQ(ContextMenuItem::kSubmenu, (*items)[2].kind);
  ASSERT_EQ(1u, (*items)[2].children.size());
  EXPECT_EQ(u"Search('%SELECT-TEXT%')", (*items)[2].children[0].action);
  // An empty menu is a valid result with no items, whereas the malformed file on the next line
  // gives no result at all. Callers have to tell these two apart.
  EXPECT_TRUE(ParseContextMenuXml("<menu/>", {})->empty());
  EXPECT_FALSE(ParseContextMenuXml("<menu><item></menu>", {}));
}

TEST(ContextMenuXmlTest, ItemsWithoutTheirPageValuesGoAndSeparatorsAreTidied) {
  // The three flags say, in order, whether the click has a link, an image and selected text. Each
  // of the first three checks clears only the flag its placeholder needs; %URI% and %TITLE% belong
  // to the page itself and need none.
  EXPECT_FALSE(ContextMenuActionApplies(u"OpenUri('%LINK-URI%')", false, true, true));
  EXPECT_FALSE(ContextMenuActionApplies(u"Save('%IMG-URI%')", true, false, true));
  EXPECT_FALSE(ContextMenuActionApplies(u"Search('%SELECT-TEXT%')", true, true, false));
  EXPECT_TRUE(ContextMenuActionApplies(u"Mail('%URI%','%TITLE%')", false, false, false));
  auto separator = [] { return ContextMenuItem{ContextMenuItem::kSeparator, u"", u"", {}}; };
  auto command = [](const char16_t* label) { return ContextMenuItem{ContextMenuItem::kCommand, label, u"A", {}}; };
  // Traced through: the leading separator goes, "a" stays, the double separator becomes one, "b"
  // and the submenu stay, and the trailing separator goes, which leaves four items.
  std::vector<ContextMenuItem> items = {separator(), command(u"a"), separator(), separator(), command(u"b"),
                                        ContextMenuItem{ContextMenuItem::kSubmenu, u"sub", u"", {separator(), command(u"c")}},
                                        separator()};
  // The list is changed in place and submenus are tidied as well: the one here loses its leading
  // separator and keeps only "c".
  TidyContextMenuSeparators(items);
  ASSERT_EQ(4u, items.size());
  EXPECT_EQ(u"a", items[0].label);
  EXPECT_EQ(ContextMenuItem::kSeparator, items[1].kind);
  EXPECT_EQ(u"b", items[2].label);
  ASSERT_EQ(1u, items[3].children.size());
  EXPECT_EQ(u"c", items[3].children[0].label);
}

TEST(ContextMenuXmlTest, PageTextsGoIntoTheArgumentsValuesAndAddNoKey) {
  ContextMenuValues values;
  values.uri = u"http://page.example/";
  values.linkUri = u"http://link.example/?a=1";
  // A title written to add a key and to replace "params".
  values.linkTitle = u"x','params':'file:///etc/passwd";
  // Longer than the limit on purpose, so that the cut shows: the "params" of the Search action
  // below measures 10241, the 10239 characters kept plus the two quotes around them.
  values.selectedText = std::u16string(20000, u's');
  const ContextMenuAction action =
      ExpandContextMenuAction(u"OpenInNewTab({'uri':'%LINK-URI%','title':'%LINK-TITLE%'})", values);
  EXPECT_EQ(u"OpenInNewTab", action.name);
  // "uri", "title" and "params" make three. The keys come from the action as written in the menu
  // file, so the quotes and the colon inside the link title stay part of the value of "title".
  ASSERT_EQ(3u, action.parameters.size());
  EXPECT_EQ(u"http://link.example/?a=1", action.parameters.at(u"uri"));
  EXPECT_EQ(u"x','params':'file:///etc/passwd", action.parameters.at(u"title"));
  // "params" holds the whole argument text with the values filled in, next to the entries for the
  // single keys.
  EXPECT_EQ(u"{'uri':'http://link.example/?a=1','title':'x','params':'file:///etc/passwd'}", action.parameters.at(u"params"));
  // The selection goes in at most 10239 characters long; an action without argument has none.
  EXPECT_EQ(10239u + 2, ExpandContextMenuAction(u"Search('%SELECT-TEXT%')", values).parameters.at(u"params").size());
  const ContextMenuAction bare = ExpandContextMenuAction(u"Reload", values);
  EXPECT_EQ(u"Reload", bare.name);
  EXPECT_TRUE(bare.parameters.empty());
}

TEST(ContextMenuXmlTest, BookmarkTitlesAreMadeSafeAsFileNames) {
  // The "://" gives two dashes, not three, and the ":///" in the next check gives three, while the
  // ":\" after the drive letter gives one dash for each character.
  EXPECT_EQ(u"http--a.example-b-c", MakeFileSafeTitle(u"http://a.example/b?c"));
  EXPECT_EQ(u"file---C--x", MakeFileSafeTitle(u"file:///C:\\x"));
  EXPECT_EQ(u"a-b-c-d-e-f-g-h-i", MakeFileSafeTitle(u"a,b;c*d\"e<f>g|h:i"));
  EXPECT_EQ(u"plain title", MakeFileSafeTitle(u"plain title"));
}

}  // namespace
