// Values from outside (feeds, OpenSearch descriptions, user agents, extensions, action names)
// reach pages whose links and handlers change settings and run actions: the written pages,
// read back as a browser reads them, hold their text and nothing of their markup.
#include <gtest/gtest.h>
#include <gumbo.h>

#include <functional>

#include "OptionTestSupport.h"

namespace {

using namespace option_testing;
namespace fs = std::filesystem;

// The first double quote would end an attribute and start a handler of its own; the part from the
// apostrophe on would open an element with another handler. That second part is what the checks
// look for in the page's text.
constexpr char16_t kHostile[] = u"Evil\" onmouseover=\"pwned()\" '<a onclick=\"pwned()\">x</a>";
// The same text with its double quotes escaped for a JSON string. The raw literal keeps the
// backslashes, so decoding the JSON gives back kHostile.
constexpr char kHostileJson[] = R"(Evil\" onmouseover=\"pwned()\" '<a onclick=\"pwned()\">x</a>)";

// Adds a category whose two options draw their rows from the user agents and the actions, so that
// both lists appear on one page.
constexpr char kTestItems[] = R"(<items block="advanced" category_id="test" name="Test">
  <group subid="lists" name="Lists">
    <option id="UserAgent-Item" type="useragent" sub-type="Chromium"/>
    <option id="Action-Item" type="action-list" name="Action"/>
  </group>
</items>)";

// Holds copies rather than pointers into the parse tree, so it stays valid after the tree is
// freed.
struct PageFacts {
  std::vector<std::string> handlerValues;  // every on* attribute's value
  std::vector<std::string> attributeNames;
  std::vector<std::string> links;          // href of every <a>
  std::string text;                        // every text node, joined
  int radios = 0;
  int hiddenHeadings = 0;
};

// Gumbo decodes entities and builds the tree by the HTML rules, so escaped markup turns up as text
// while unescaped markup turns up as elements and attributes.
PageFacts ReadPage(const std::string& html) {
  PageFacts facts;
  GumboOutput* output = gumbo_parse(html.c_str());
  // A std::function, because the lambda has to call itself by name; capturing by reference is fine
  // as it does not outlive this call.
  std::function<void(const GumboNode*)> walk = [&](const GumboNode* node) {
    if (node->type == GUMBO_NODE_TEXT) {
      facts.text += node->v.text.text;
      return;
    }
    // Comments and nodes of pure whitespace end here, so the joined text lacks the whitespace
    // between elements.
    if (node->type != GUMBO_NODE_ELEMENT) return;
    const GumboElement& element = node->v.element;
    for (unsigned i = 0; i < element.attributes.length; ++i) {
      const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
      const std::string name = attribute->name;
      facts.attributeNames.push_back(name);
      // A search backwards from position 0 can match only at the start, which makes this a prefix
      // test.
      if (name.rfind("on", 0) == 0) facts.handlerValues.push_back(attribute->value);
      if (element.tag == GUMBO_TAG_A && name == "href") facts.links.push_back(attribute->value);
      if (element.tag == GUMBO_TAG_INPUT && name == "type" && std::string(attribute->value) == "radio") ++facts.radios;
      if (element.tag == GUMBO_TAG_H2 && name == "style" && std::string(attribute->value) == "display:none;")
        ++facts.hiddenHeadings;
    }
    for (unsigned i = 0; i < element.children.length; ++i) walk(static_cast<const GumboNode*>(element.children.data[i]));
  };
  walk(output->root);
  gumbo_destroy_output(&kGumboDefaultOptions, output);
  return facts;
}

// The pages have handlers of their own, so a handler counts as foreign only if it contains the
// hostile call. The last check demands the value's text: a page that merely dropped the value
// would fail as well.
void ExpectOnlyText(const PageFacts& page, const std::string& which) {
  SCOPED_TRACE(which);
  for (const std::string& name : page.attributeNames) EXPECT_NE(name, "onmouseover");
  for (const std::string& handler : page.handlerValues) EXPECT_EQ(handler.find("pwned"), std::string::npos) << handler;
  EXPECT_NE(page.text.find("'<a onclick=\"pwned()\">x</a>"), std::string::npos) << page.text;
}

class OptionPageEscapingTest : public ::testing::Test {
 protected:
  // Plants the hostile text in each outside source before a test creates its loader: feed titles,
  // search engines, user agents, actions and extensions.
  OptionPageEscapingTest() {
    world_.AddListPlugins();
    WriteFile(world_.optionFolder / "items_test.xml", kTestItems);
    const std::u16string hostile = kHostile;
    world_.properties.values[u"client.SiteUpdates.TargetList.Count"] = u"1";
    world_.properties.values[u"client.SiteUpdates.TargetList.Items[0].SiteTitle"] = hostile;
    world_.properties.values[u"client.SiteUpdates.TargetList.Items[0].SiteURL"] = u"https://feeds.test/";
    store_.Set(u"SearchBarSetting-Count", u"1");
    // The Guid tries another way out: its apostrophe and bracket would close a single-quoted
    // argument in a script call and begin an alert.
    const std::string engine = std::string(R"({"Name": ")") + kHostileJson + R"(", "Guid": "{g');alert('}", "Icon": ")" +
                               kHostileJson + R"("})";
    store_.Set(u"SearchBarSetting-Item0", tw::Utf8ToUtf16(engine).c_str());
    world_.agents.agents = {{hostile, u"agent-1", hostile}};
    world_.actions.descriptions = {{u"act\"1", hostile}};
    world_.extensions.plugins = {{{u"id", u"ext\"1"}, {u"name", hostile}, {u"description", hostile}}};
  }
  // Uses EXPECT because an ASSERT cannot stand in a function that returns a value; after a failed
  // navigation the page is still read and reported on.
  PageFacts Built(const char16_t* address, OptionLoader& loader) {
    EXPECT_EQ(loader.Navigate(address), S_OK) << tw::Utf16ToUtf8(address);
    return ReadPage(world_.Page(loader.GetPagePath()));
  }

  OptionWorld world_;
  OptionValueStore store_;
};

TEST_F(OptionPageEscapingTest, OutsideValuesShowAsTextOnEveryPageKind) {
  OptionLoader loader(&store_);
  ExpectOnlyText(Built(u"option://category/siteupdates", loader), "feed title");
  // The site-updates manager hands its lists over as the page opens.
  ASSERT_FALSE(world_.events.fired.empty());
  EXPECT_EQ(world_.events.fired.front().id, u"Option.SiteUpdates.Opened");
  const PageFacts engines = Built(u"option://category/search", loader);
  ExpectOnlyText(engines, "OpenSearch name");
  // The engine's id stands inside a script string of its row's handler and cannot end it.
  for (const std::string& handler : engines.handlerValues) EXPECT_EQ(handler.find("');alert("), std::string::npos);
  const PageFacts lists = Built(u"option://category/test", loader);
  ExpectOnlyText(lists, "user agent and action name");
  ExpectOnlyText(Built(u"option://pluginmanager/", loader), "extension name");
}

TEST_F(OptionPageEscapingTest, LinksChoiceRowsAndHiddenHeadingsStayIntact) {
  OptionLoader loader(&store_);
  const PageFacts client = Built(u"option://meta/header-client", loader);
  int categoryLinks = 0;
  // The comparison counts as 0 or 1, so the sum is the number of links that begin with the
  // category prefix.
  for (const std::string& link : client.links) categoryLinks += link.rfind("option://category/", 0) == 0;
  EXPECT_EQ(categoryLinks, 9);  // the shipped categories and the test's own
  EXPECT_NE(std::find(client.links.begin(), client.links.end(), "option://meta/footer-ok"), client.links.end());

  const PageFacts tabs = Built(u"option://category/tab", loader);
  EXPECT_EQ(tabs.radios, 2);
  // The link repeats the page's own address and adds the group's id as fragment, the form the
  // loader accepts for moving within a page.
  EXPECT_NE(std::find(tabs.links.begin(), tabs.links.end(), "option://category/tab#tab-open"), tabs.links.end());

  const PageFacts all = Built(u"option://search/*", loader);
  EXPECT_EQ(all.hiddenHeadings, 1);  // the site-updates category is the one with two groups
}

}  // namespace
