/*
 * Checks the JSON that the cabinet page is given and the escaping that carries it there. A text
 * passes through two layers: it is escaped into a JSON string, and the JSON is escaped again into
 * a single-quoted argument of a script. The tests undo the layers in reverse order and expect the
 * starting text, or compare the finished lists literally. The lists are built from plain views,
 * with pictures and icons supplied by small functions.
 */
#include <gtest/gtest.h>

#include "CabinetPageData.h"
#include "CabinetScriptText.h"
#include "platform/utf16.h"

namespace cabinet {
namespace {

TEST(CabinetPageData, ATitleWithControlsQuotesAndSeparatorsReachesThePageAsItWas) {
  // The literals are split after \x1A and \x2028 because the b and f that follow would be read as
  // further hex digits. The null character is added by itself, since a string made from a pointer
  // ends at the first one.
  const std::u16string title = std::u16string(u"a\x1A" u"b\"c'd\\e\x2028" u"f</script>") + u'\0' + u"g";
  const std::u16string json = u"[{\"name\":\"" + PageText(title) + u"\"}]";
  const std::u16string script = PageText(json);  // the single-quoted argument of a data call
  // A raw apostrophe would end the argument early, and a control character or line separator could
  // break the script's string, so they may appear in escaped form only.
  for (char16_t c : script) {
    EXPECT_FALSE(c < 0x20 || c == 0x2028 || c == u'\'' || c == u'\0') << "raw " << int(c) << " in the script";
  }
  const std::u16string parsed = Unescape(script);  // the script's string
  EXPECT_EQ(parsed, json);
  EXPECT_EQ(Unescape(RawValue(parsed, u"name")), title);  // the page's JSON.parse
}

TEST(CabinetPageData, ATabsThumbnailIsEscapedTwiceAndItsIdLosesItsBraces) {
  const std::u16string path = u"C:\\pictures\\\"x\".png";
  // The caller hands over the picture's path already escaped for both layers, while the object's
  // own quotes stay plain.
  const std::u16string object = TabObjectJson(u"{AB-12}", PageText(PageText(path)), true);
  EXPECT_EQ(object.substr(0, 30), u"{\"id\":\"AB-12\", \"thumbnail\":\"C:");
  EXPECT_NE(object.find(u"\", \"pin\":true}"), std::u16string::npos);
  // The first Unescape takes off the script's layer, RawValue cuts out the value still escaped for
  // JSON, and the second gives the path back.
  const std::u16string script = Unescape(object);
  EXPECT_EQ(Unescape(RawValue(script, u"thumbnail")), path);
}

TEST(CabinetPageData, ListsOfTheCurrentGroup) {
  TabModelView view;
  GroupView group{u"{G}", false, {{u"{T1}", u"http://a/", u"A", false}, {u"{T2}", u"http://b/", u"B", true}}, {}};
  // The section has no name and its first tab no title, so the expected name is the second tab's,
  // "B title".
  group.sections.push_back(SectionView{u"{S1}", u"", u"word", u"", u"", u"7", {{u"{T1}", u"http://a/", u"", false},
                                                                            {u"{T2}", u"http://b/", u"B title", false}}});
  // The color "3" is read as a number, while "x" is none and gives 0. In the other section an
  // empty color gives -1 and empty coordinates 0.
  group.sections.push_back(SectionView{u"{S2}", u"Named", u"", u"3", u"x", u"", {}});
  view.groups = {group, GroupView{u"{P}", true, {}, {}}};
  view.current = 0;
  PageDataSources sources;
  sources.thumbnail = [](const std::u16string& url, bool large) { return (large ? u"L" : u"S") + url.substr(7, 1); };
  sources.favicon = [](const std::u16string& url) { return u"F" + url.substr(7, 1); };
  // The group's tabs are separated by a comma and a blank, every other list by a comma alone.
  EXPECT_EQ(BuildGroupTabsJson(view, sources),
            u"[{\"id\":\"T1\", \"thumbnail\":\"La\", \"pin\":false}, {\"id\":\"T2\", \"thumbnail\":\"Lb\", \"pin\":true}]");
  EXPECT_EQ(BuildSectionsJson(view, sources),
            u"[{\"id\":\"S1\",\"name\":\"B title\",\"searchWord\":\"word\",\"favicon\":\"Fa\",\"color\":-1,\"x\":0,\"y\":7,"
            u"\"tabs\":[{\"id\":\"T1\",\"name\":\"\",\"thumbnail\":\"Sa\",\"favicon\":\"Fa\"},"
            u"{\"id\":\"T2\",\"name\":\"B title\",\"thumbnail\":\"Sb\",\"favicon\":\"Fb\"}]},"
            u"{\"id\":\"S2\",\"name\":\"Named\",\"searchWord\":\"\",\"favicon\":\"\",\"color\":3,\"x\":0,\"y\":0,\"tabs\":[]}]");
  EXPECT_EQ(BuildPrivateFlagsList(view), u"false,true");
  // A site without a host gets the id "unknown", and its icon comes from its first tab.
  EXPECT_EQ(BuildSiteListJson({SiteEntry{u"", u"N", {{u"{T1}", u"http://a/"}, {u"{T2}", u"http://b/"}}}}, sources),
            u"[{\"id\":\"unknown\",\"name\":\"N\",\"favicon\":\"Fa\",\"tab_ids\":[\"T1\",\"T2\"]}]");
}

TEST(CabinetPageData, TheNewTabsSiteIsMarkedAsTheHomePage) {
  struct Case {
    const char16_t* newTab;
    bool siteUpdates;
    const char16_t* homeHost;  // the entry marked
  };
  const Case cases[] = {
      {u"newtab_blank", true, u"about:blank"},
      {u"newtab_siteupdates", true, u"SiteUpdates"},
      {u"newtab_siteupdates", false, u"home.example"},  // site updates off: the home page decides
      {u"newtab_homepage", true, u"home.example"},
      {u"newtab_other", true, nullptr},
  };
  const std::vector<SiteEntry> entries = {SiteEntry{u"about:blank", u"", {{u"{1}", u"about:blank"}}},
                                          SiteEntry{u"SiteUpdates", u"", {{u"{2}", u"x"}}},
                                          SiteEntry{u"home.example", u"", {{u"{3}", u"http://home.example/"}}}};
  for (const Case& c : cases) {
    PageDataSources sources;
    sources.newTab = c.newTab;
    sources.siteUpdates = c.siteUpdates;
    // The path differs from that of the listed address, so the entry can be found by its host
    // alone.
    sources.homePage = u"http://home.example/start";
    const std::u16string json = BuildSiteListJson(entries, sources);
    const std::size_t marked = json.find(u"\"homepage\":\"true\"");
    if (!c.homeHost) {
      EXPECT_EQ(marked, std::u16string::npos) << tw::Utf16ToUtf8(c.newTab);
      continue;
    }
    ASSERT_NE(marked, std::u16string::npos) << tw::Utf16ToUtf8(c.newTab);
    // No second entry may carry the mark.
    EXPECT_EQ(json.find(u"\"homepage\"", marked + 1), std::u16string::npos);
    // The nearest object start before the mark belongs to the marked entry. The text searched for
    // is 7 characters long, so the id begins at entry + 7.
    const std::size_t entry = json.rfind(u"{\"id\":\"", marked);
    EXPECT_EQ(json.substr(entry + 7, std::u16string(c.homeHost).size()), c.homeHost) << tw::Utf16ToUtf8(c.newTab);
  }
}

TEST(CabinetPageData, ThePagesTextsComeInTheirOrder) {
  const std::u16string json = BuildI18nJson([](const std::u16string& text) { return text; });
  const char16_t* keys[] = {u"done-button",         u"bookmarks-button",    u"archives-button",  u"openedsites-label",
                            u"close-all-button",    u"topsites-label",      u"topsites-label-sub", u"archive-label",
                            u"archive-label-sub",   u"topsite-guide-line1", u"topsite-guide-line2", u"more-button",
                            u"show-bar-label",      u"startup-cabinet-label"};
  std::size_t at = 0;
  for (const char16_t* key : keys) {
    // The search starts where the last key was found, so a key that moved ahead of its predecessor
    // is not found.
    const std::size_t next = json.find(u"\"" + std::u16string(key) + u"\":", at);
    ASSERT_NE(next, std::u16string::npos) << tw::Utf16ToUtf8(key);
    at = next;
  }
  // The text function returns what it is given, so the Japanese texts appear as they are, with the
  // slash of "<br/>" escaped.
  EXPECT_EQ(json.substr(0, 20), u"{\"done-button\":\"戻る\",");
  EXPECT_NE(json.find(u"で<br\\/>ここに"), std::u16string::npos);
}

}  // namespace
}  // namespace cabinet
