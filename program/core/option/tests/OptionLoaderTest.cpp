/*
 * Exercises OptionLoader on small definition files: a structure and two item files are written to
 * a temporary option folder, the loader merges them, and the tests look at the registered elements
 * and at the HTML files it leaves in the page folder. The fixture writes the definitions in its
 * constructor, and each test then makes its own loader, so anything the loader must see on
 * creation is put on disk first. Navigation tests overwrite a page by hand and read it back, which
 * tells a reused page from a rebuilt one.
 */
#include <gtest/gtest.h>

#include "OptionElements.h"
#include "OptionTestSupport.h"

namespace {

using namespace option_testing;
namespace fs = std::filesystem;

// Covers the forms the loader has to flatten: an option directly in a group, one inside a layout,
// and enum items named by subid or by class. The escaped markup in the title has to come out
// escaped again in the page.
constexpr char kStructure[] = R"(<?xml version="1.0" encoding="utf-8"?>
<option>
  <header><item id="header-caption" name="Title &lt;b&gt;"/><item id="header-client" name="Client"/></header>
  <block id="b1" name="Block one">
    <category id="catA" name="A" image="a.png">
      <group id="gA1" name="Group A1">
        <option id="Opt-Restart" type="checkbox" name="Needs restart" restart="true"/>
        <option id="Opt-Enum" type="enum" name="Choice">
          <item subid="one" value="1" name="One"/><item class="two-class" value="2" name="Two"/>
        </option>
      </group>
    </category>
    <category id="catB" name="B"><group id="gB1" name="Group B1"><layout><option id="Opt-L" type="checkbox" name="In layout"/></layout></group></category>
  </block>
  <footer><item id="footer-ok" name="OK"/></footer>
</option>)";

// One file creates its category, the other adds to one of the structure's; neither depends on
// the order the files are found in.
constexpr char kCreatingItems[] = R"(<items block="b1" category_id="catC" name="C" image="c.png">
  <group subid="g" name="Group C"><option subid="o" type="checkbox" name="Created"/></group>
</items>)";
// The first group joins a category of the structure through its parent attribute. The second names
// a parent that no file defines, so it must not be registered.
constexpr char kAddingItems[] = R"(<items type="extra">
  <group parent="catA" subid="extra" name="Extra"><option id="Opt-Extra" type="text" name="Extra text"/></group>
  <group parent="nowhere" id="dropped" name="Dropped"/>
</items>)";

class OptionLoaderTest : public ::testing::Test {
 protected:
  OptionLoaderTest() : world_(false) {
    WriteFile(world_.optionFolder / "structure.xml", kStructure);
    WriteFile(world_.optionFolder / "items_1.xml", kCreatingItems);
    WriteFile(world_.optionFolder / "items_2.xml", kAddingItems);
  }
  // Hands the result of the lookup straight to Attribute, even when the id is not registered; the
  // check with an empty id expects an empty string from that.
  std::u16string Attr(OptionLoader& loader, const std::u16string& id, const char16_t* name) {
    return option::Attribute(loader.FindRegistered(id), name);
  }
  fs::path PageFile(const char* name) { return world_.pageFolder / name; }

  // Members are destroyed after the test body's locals, so the store outlives the loader that
  // holds a pointer to it.
  OptionWorld world_;
  OptionValueStore store_;
};

TEST_F(OptionLoaderTest, DefinitionsLoadIntoOneStructureWithDerivedIdsAndParents) {
  OptionLoader loader(&store_);
  ASSERT_EQ(loader.BuildPage(OptionPageKind::Client, nullptr), S_OK);
  // Building the page has already loaded the definitions, so a second request answers S_FALSE.
  // That is still a success code; SUCCEEDED would not tell the two apart.
  EXPECT_EQ(loader.LoadDefinitions(), S_FALSE);

  std::u16string tag;
  ASSERT_TRUE(loader.FindRegistered(u"catC", &tag));
  EXPECT_EQ(tag, u"category");
  EXPECT_EQ(Attr(loader, u"catC", u"parent"), u"b1");
  // The file that creates catC gives no type, and the category ends up as "client". The other file
  // says type="extra", which its group carries instead.
  EXPECT_EQ(Attr(loader, u"catC", u"type"), u"client");
  struct Expected {
    const char16_t* id;
    const char16_t* tag;
    const char16_t* parent;
    const char16_t* groupId;
  };
  // A subid is appended to the parent's id with a hyphen: catC and g give catC-g, and that with o
  // gives catC-g-o. A full id such as Opt-Extra stays as written. The group_id names the enclosing
  // group, so the enum item has Opt-Enum as parent but gA1 as group, and a group's own is empty.
  // Opt-L has gB1 as parent because the layout between them does not count.
  for (const Expected& e : {Expected{u"catC-g", u"group", u"catC", u""},
                            Expected{u"catC-g-o", u"option", u"catC-g", u"catC-g"},
                            Expected{u"catA-extra", u"group", u"catA", u""},
                            Expected{u"Opt-Extra", u"option", u"catA-extra", u"catA-extra"},
                            Expected{u"Opt-Enum-one", u"item", u"Opt-Enum", u"gA1"},
                            Expected{u"Opt-L", u"option", u"gB1", u"gB1"}}) {
    SCOPED_TRACE(tw::Utf16ToUtf8(e.id));
    ASSERT_TRUE(loader.FindRegistered(e.id, &tag));
    EXPECT_EQ(tag, e.tag);
    EXPECT_EQ(Attr(loader, e.id, u"parent"), e.parent);
    EXPECT_EQ(Attr(loader, e.id, u"group_id"), e.groupId);
  }
  EXPECT_EQ(Attr(loader, u"catA-extra", u"type"), u"extra");
  EXPECT_FALSE(loader.FindRegistered(u"dropped"));
  EXPECT_FALSE(Attr(loader, u"", u"id").size());

  // The file name is made of the page kind and its argument; with no argument nothing follows the
  // last underscore.
  const std::string client = ReadFile(PageFile("option_client_.html"));
  EXPECT_NE(client.find("href=\"option://category/catC\""), std::string::npos) << client;
  EXPECT_NE(client.find("<title>Title &lt;b&gt;</title>"), std::string::npos);
  EXPECT_NE(client.find("class=\"panel_menu\""), std::string::npos);
}

// The history grows to client, catA, catB; the step to a fragment of catB adds no fourth entry,
// and each step back removes one.
TEST_F(OptionLoaderTest, PagesAreReusedUnlessVolatileAndTheHistoryGoesBack) {
  OptionLoader loader(&store_);
  ASSERT_EQ(loader.Navigate(u"option://meta/header-client"), S_OK);
  ASSERT_EQ(loader.Navigate(u"option://category/catA"), S_OK);
  EXPECT_EQ(loader.GetPagePath(), tw::Utf8ToUtf16(PageFile("option_category_catA.html").string()));
  EXPECT_TRUE(loader.IsPageVolatile());  // its restart item was rendered for the first time
  // Deletes the file but not the history entry, so going back to catA later has to build the page
  // anew.
  ASSERT_EQ(loader.DiscardVolatilePage(), S_OK);
  EXPECT_FALSE(fs::exists(PageFile("option_category_catA.html")));
  ASSERT_EQ(loader.Navigate(u"option://category/catB"), S_OK);
  EXPECT_FALSE(loader.IsPageVolatile());

  // Text no build would produce: if it survives the next navigation, the existing file was reused.
  // The fragment belongs to the address alone, so catB#gB1 shares catB's file.
  WriteFile(PageFile("option_category_catB.html"), "kept");
  ASSERT_EQ(loader.Navigate(u"option://category/catB#gB1"), S_OK);
  EXPECT_EQ(ReadFile(PageFile("option_category_catB.html")), "kept");
  EXPECT_EQ(loader.GetCurrentAddress(), u"option://category/catB#gB1");

  // A reload builds the page again and leaves the history as it was.
  WriteFile(PageFile("option_category_catB.html"), "stale");
  ASSERT_EQ(loader.Reload(), S_OK);
  EXPECT_NE(ReadFile(PageFile("option_category_catB.html")), "stale");
  EXPECT_EQ(loader.History().size(), 3u);

  ASSERT_EQ(loader.Navigate(u"option://meta/header-goback"), S_OK);
  EXPECT_EQ(loader.GetPagePath(), tw::Utf8ToUtf16(PageFile("option_category_catA.html").string()));
  EXPECT_TRUE(fs::exists(PageFile("option_category_catA.html")));  // built again
  ASSERT_EQ(loader.Navigate(u"option://meta/header-goback"), S_OK);
  EXPECT_EQ(loader.GetPagePath(), tw::Utf8ToUtf16(PageFile("option_client_.html").string()));
  EXPECT_EQ(loader.History(), std::deque<std::u16string>{u"meta/header-client"});

  EXPECT_EQ(loader.Navigate(u""), E_INVALIDARG);
  EXPECT_EQ(loader.Navigate(u"http://example.test/"), E_INVALIDARG);
  EXPECT_EQ(loader.Navigate(u"option://meta/unknown"), E_FAIL);
  EXPECT_EQ(loader.Navigate(u"option://elsewhere"), E_FAIL);
  EXPECT_EQ(loader.History(), std::deque<std::u16string>{u"meta/header-client"});
}

// With nothing to return to, the step back falls through to the client page and is recorded under
// its own address, unlike a step back that finds an entry.
TEST_F(OptionLoaderTest, GoingBackWithNoHistoryShowsTheClientPage) {
  OptionLoader loader(&store_);
  ASSERT_EQ(loader.Navigate(u"option://meta/header-goback"), S_OK);
  EXPECT_EQ(loader.GetPagePath(), tw::Utf8ToUtf16(PageFile("option_client_.html").string()));
  EXPECT_EQ(loader.History(), std::deque<std::u16string>{u"meta/header-goback"});
}

TEST_F(OptionLoaderTest, ARestartIsRequiredForAnotherLocaleOrAChangedRestartItem) {
  const fs::path prefs = fs::path(world_.root.path()) / "profile/prefs.ini";
  world_.directories.paths[u"file.prefs.ini"] = tw::Utf8ToUtf16(prefs.string());
  // Must be set before the page is rendered, since the value shown then is what later values are
  // compared with.
  world_.properties.values[u"client.Opt-Restart"] = u"false";
  OptionLoader loader(&store_);
  ASSERT_EQ(loader.Navigate(u"option://category/catA"), S_OK);
  EXPECT_FALSE(loader.IsRestartRequired());
  world_.properties.values[u"client.Opt-Restart"] = u"true";
  EXPECT_TRUE(loader.IsRestartRequired());
  // Back to the rendered value, so that the locale alone can account for the next answer.
  world_.properties.values[u"client.Opt-Restart"] = u"false";
  WriteFile(prefs, "[General]\r\nLocale=1041\r\n");
  EXPECT_TRUE(loader.IsRestartRequired());
  // The locale in the preferences file is compared with the translator's current one; once both
  // are 1041 no restart is due.
  world_.translator.current = u"1041";
  EXPECT_FALSE(loader.IsRestartRequired());
}

TEST_F(OptionLoaderTest, TheDeleteMarkerClearsThePageFolder) {
  WriteFile(world_.pageFolder / "option_client_.html", "old");
  WriteFile(world_.pageFolder / "__DELETE__", "");
  // The folder is cleared while the loader is constructed, before any page is asked for, so the
  // marker has to be there by now.
  OptionLoader loader(&store_);
  EXPECT_FALSE(fs::exists(world_.pageFolder / "option_client_.html"));
  ASSERT_EQ(loader.BuildPage(OptionPageKind::Client, nullptr), S_OK);
  EXPECT_NE(ReadFile(world_.pageFolder / "option_client_.html"), "old");
}

TEST(OptionPageArgumentTest, ArgumentsBecomeFileNamePartsUpToTheirFragment) {
  struct Case {
    const char16_t* argument;
    const char* encoded;
  };
  // A space becomes its hexadecimal code 20 and a hyphen 2D, so "abc-1#x" loses everything from
  // the # on and gives abc2D1. An argument that is nothing but a fragment encodes to the empty
  // string.
  for (const Case& c : {Case{u"network", "network"}, Case{u"a b", "a20b"}, Case{u"abc-1#x", "abc2D1"},
                        Case{u"font size", "font20size"}, Case{u"", ""}, Case{u"#only", ""}})
    EXPECT_EQ(EncodePageArgument(c.argument), c.encoded) << tw::Utf16ToUtf8(c.argument);
}

TEST_F(OptionLoaderTest, ThePluginPageListsTheAddedExtensionsInRowsOfSix) {
  world_.AddListPlugins();
  // Eight extensions, of which ext3 is built in and not listed. The seven left fill a row of six,
  // and ext7 stands alone in the second.
  for (int i = 0; i < 8; ++i)
    world_.extensions.plugins.push_back({{u"id", u"ext" + tw::Utf8ToUtf16(std::to_string(i))},
                                         {u"name", u"Extension"},
                                         {u"builtin", i == 3 ? u"true" : u"false"}});
  OptionLoader loader(&store_);
  ASSERT_EQ(loader.Navigate(u"option://pluginmanager/first"), S_OK);
  const std::string page = ReadFile(PageFile("option_plugin_first.html"));
  EXPECT_EQ(Occurrences(page, "heightLine-group1"), 6u);
  EXPECT_EQ(Occurrences(page, "heightLine-group2"), 1u);
  EXPECT_EQ(Occurrences(page, "panel_gray"), 1u);
  EXPECT_EQ(Occurrences(page, "id=\"ext3\""), 0u);
  EXPECT_NE(page.find("id=\"ext7\""), std::string::npos);
  ASSERT_EQ(loader.Navigate(u"option://skinmanager/x"), S_OK);
  EXPECT_EQ(ReadFile(PageFile("option_skin_x.html")).find("extension-line"), std::string::npos);
}

}  // namespace
