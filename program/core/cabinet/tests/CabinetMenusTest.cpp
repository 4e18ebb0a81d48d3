/*
 * Builds the menus of cabinet sites from small lists and checks their items, the commands the
 * items carry, their XML form and the point at which a menu opens. The fixture's Menu() feeds its
 * own lists to BuildSiteMenu(), and tests change those lists between calls. Commands are not
 * compared as text but parsed again with the reader that listeners use, so a test sees the values
 * a listener would get.
 */
#include <gtest/gtest.h>

#include "CabinetMenus.h"
#include "EventService.h"
#include "TabModelSupport.h"
#include "XmlService.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ValueObjects.h"
#include "platform/utf16.h"

namespace cabinet {
namespace {

// Separators are told by their name and become "-" whatever their id is, so that an expected list
// can show where they stand.
std::vector<std::u16string> Ids(const std::vector<MenuEntry>& menu) {
  std::vector<std::u16string> ids;
  for (const MenuEntry& entry : menu) ids.push_back(entry.name == u"-" ? u"-" : entry.id);
  return ids;
}

// The value the command's reader gives its listener for the key.
std::u16string ReadBack(const std::u16string& command, LPCWSTR key) {
  auto parameters = YziStringDictionary::Create();
  ParseEventSpec(command, parameters.Get());
  StringPtr value;
  if (FAILED(parameters->GetValue(key, value.Put())) || !value) return u"<none>";
  return tab::TextOf(value.Get());
}

class CabinetMenusTest : public ::testing::Test {
 protected:
  // The two functions make results predictable: a tab's title is "Title " and its id, and a menu
  // text comes back untranslated. hostInfo is used in place, not copied, so building a menu can
  // add entries to the fixture's map.
  std::vector<MenuEntry> Menu(const std::u16string& host, bool isArchive, bool fromOpenedTabs) {
    const SiteMenuSources sources{topSites, archives, openedTabs, hostInfo,
                                  [](const std::u16string& id) { return u"Title " + id; },
                                  [](const char16_t* text) { return std::u16string(text); }};
    return BuildSiteMenu(sources, host, isArchive, fromOpenedTabs);
  }
  // One site with a single tab and one with two, since "close all" appears from two tabs on.
  std::vector<SiteEntry> topSites{
      {u"one.example", u"One", {{u"{T1}", u"http://one.example/"}}},
      {u"two.example", u"Two", {{u"{T2}", u"http://two.example/a"}, {u"{T3}", u"http://two.example/b"}}}};
  std::vector<ArchiveEntry> archives{{u"old.example", u"Old", {{u"http://old.example/", u"Old page", 9}}}};
  std::vector<SiteEntry> openedTabs{
      {u"other.example", u"Other", {{u"{O1}", u"http://other.example/"}, {u"{O2}", u"http://other.example/2"}}}};
  std::map<std::u16string, HostInfo> hostInfo;
};

TEST_F(CabinetMenusTest, EachKindOfSiteHasItsItemsAndCloseAllOnlyWithTwoTabs) {
  const std::u16string kChange = u"cabinet-site-menu-change-first", kRename = u"cabinet-site-menu-rename",
                       kRemove = u"cabinet-site-menu-remove-from-topsites", kClose = u"cabinet-site-menu-close",
                       kCloseAll = u"cabinet-site-menu-close-all";
  // The two flags pick the list in which the host is looked up: archives, opened tabs or, with
  // both false, the top sites.
  struct Case {
    const char16_t* host;
    bool isArchive, fromOpenedTabs;
    std::vector<std::u16string> ids;
  };
  const Case cases[] = {
      {u"one.example", false, false, {u"cabinet-site-menu-open-{T1}", u"-", kChange, kRename, u"-", kRemove, kClose}},
      {u"two.example", false, false,
       {u"cabinet-site-menu-open-{T2}", u"cabinet-site-menu-open-{T3}", u"-", kChange, kRename, u"-", kRemove, kClose, kCloseAll}},
      {u"old.example", true, false, {u"cabinet-site-menu-open-f", u"-", kChange, kRename, u"-", kRemove}},
      {u"other.example", false, true, {u"cabinet-site-menu-open-{O1}", u"cabinet-site-menu-open-{O2}", u"-", kClose, kCloseAll}},
      // A site gone from its list keeps the fixed items of its kind; of the other tabs, none.
      {u"gone.example", false, false, {u"-", kChange, kRename, u"-", kRemove, kClose}},
      {u"gone.example", true, false, {u"-", kChange, kRename, u"-", kRemove}},
      {u"gone.example", false, true, {}},
  };
  for (const Case& c : cases) {
    const auto menu = Menu(c.host, c.isArchive, c.fromOpenedTabs);
    EXPECT_EQ(Ids(menu), c.ids) << tw::Utf16ToUtf8(c.host);
    // The test for the prefix includes the brace that starts a tab's id. The archive's item
    // "open-f" has none, and a separator or fixed item does not begin this way.
    for (const MenuEntry& entry : menu)
      // Only open tabs can be closed from their entries.
      EXPECT_EQ(entry.closable, !c.isArchive && entry.id.rfind(u"cabinet-site-menu-open-{", 0) == 0);
  }
  // The five items are two tabs, a separator, "close" and "close all", which puts "close" at index
  // 3.
  const auto other = Menu(u"other.example", false, true);
  EXPECT_EQ(other[0].name, u"Title {O1}");
  EXPECT_EQ(other[0].iconAddress, u"http://other.example/");
  EXPECT_EQ(ReadBack(other[3].event, u"tab-id"), u"{O1}");  // "close" closes the first tab
}

TEST_F(CabinetMenusTest, TheChangeFirstPageSubmenuChecksTheSitesPageElseTheFirstTab) {
  // Gives the check marks of the submenu's pages in their order; a page whose check was not set
  // counts as unchecked.
  const auto checks = [&](const char16_t* host, bool isArchive) {
    std::vector<bool> checked;
    for (const MenuEntry& entry : Menu(host, isArchive, false))
      if (entry.id == u"cabinet-site-menu-change-first")
        for (const MenuEntry& page : entry.children) checked.push_back(page.check.value_or(false));
    return checked;
  };
  EXPECT_EQ(checks(u"two.example", false), (std::vector<bool>{true, false}));
  EXPECT_EQ(hostInfo.count(u"two.example"), 1u) << "reading the site's page adds its empty entry";
  // The chosen page is the second tab's address, so the mark moves from the first entry to the
  // second.
  hostInfo[u"two.example"].representativeUrl = u"http://two.example/b";
  EXPECT_EQ(checks(u"two.example", false), (std::vector<bool>{false, true}));
  // A closed site has no first-tab fallback: its page stays unchecked until its address is the
  // chosen one.
  EXPECT_EQ(checks(u"old.example", true), (std::vector<bool>{false}));
  hostInfo[u"old.example"].representativeUrl = u"http://old.example/";
  EXPECT_EQ(checks(u"old.example", true), (std::vector<bool>{true}));
}

TEST_F(CabinetMenusTest, HostsAndAddressesComeBackOutOfTheItemsCommandsExactly) {
  // Both texts try to end their quoted value and start a "url" member of their own. The address
  // also holds a double quote and a backslash. If a command were put together without escaping,
  // the reader would return a cut host or a wrong url.
  const std::u16string host = u"q.example','url':'x", address = u"http://q.example/','url':'x\"\\";
  // The same host goes into each of the three lists, as each kind of menu writes its own commands.
  archives.push_back({host, u"Q", {{address, u"Q page", 3}}});
  topSites.push_back({host, u"Q", {{u"{Q1}", address}, {u"{Q2}", address + u"2"}}});
  openedTabs.push_back({host, u"Q", {{u"{Q1}", address}}});
  std::vector<std::u16string> commands;
  for (const auto& [isArchive, fromOpened] : {std::pair{true, false}, {false, false}, {false, true}})
    for (const MenuEntry& entry : Menu(host, isArchive, fromOpened)) {
      // Entries without a command, such as separators, are left out; the command for a closed
      // entry is checked like the one for a chosen entry.
      for (const std::u16string& command : {entry.event, entry.closedEvent})
        if (!command.empty()) commands.push_back(command);
      for (const MenuEntry& child : entry.children) commands.push_back(child.event);
    }
  int hosts = 0, urls = 0;
  for (const std::u16string& command : commands) {
    if (const std::u16string read = ReadBack(command, u"host"); read != u"<none>") {
      EXPECT_EQ(read, host) << tw::Utf16ToUtf8(command);
      ++hosts;
    }
    if (const std::u16string read = ReadBack(command, u"url"); read != u"<none>") {
      EXPECT_TRUE(read == address || read == address + u"2") << tw::Utf16ToUtf8(command);
      ++urls;
    }
    EXPECT_EQ(ReadBack(command, u"is-archive").find(u"x"), std::u16string::npos) << "a member was added";
  }
  // The loop skips keys it does not find, so these totals are what fails if an item stops carrying
  // its host or address.
  EXPECT_EQ(hosts, 14);
  EXPECT_EQ(urls, 4);
  const MenuEntry recent = RecentArchiveMenuEntry(archives.back(), 4);
  EXPECT_EQ(recent.id, u"cabinet-recent-archives-4");
  EXPECT_EQ(ReadBack(recent.event, u"uri"), address);
  EXPECT_EQ(ReadBack(RecentArchiveMenuEntry(ArchiveEntry{u"bare.example", u"Bare", {}}, 0).event, u"uri"),
            u"http://bare.example");
}

TEST_F(CabinetMenusTest, EntriesAreWrittenWithTheirAttributesAndSubmenus) {
  auto xml = XmlService::Create();
  ComPtr<YzIXmlDocument> document;
  ComPtr<YzIXmlElement> root;
  ASSERT_EQ(xml->CreateDocument(u"", document.Put()), S_OK);
  ASSERT_EQ(document->GetRoot(root.Put()), S_OK);
  root->SetText(0, u"menu");
  ASSERT_EQ(WriteMenuEntries(document.Get(), root.Get(), Menu(u"two.example", false, false), nullptr, 100), S_OK);
  StringPtr text;
  ASSERT_EQ(document->Serialize(text.Put()), S_OK);
  const std::u16string xmlText = tab::TextOf(text.Get());
  // The parts are looked for one by one, so their order in the document is not checked. The check
  // mark comes from the first tab of two.example, which has no chosen page here.
  for (const char16_t* part : {u"<item id=\"cabinet-site-menu-open-{T2}\" name=\"Title {T2}\"", u"event-closed=",
                               u"<folder id=\"cabinet-site-menu-change-first\"", u"check=\"true\"", u"name=\"-\""})
    EXPECT_NE(xmlText.find(part), std::u16string::npos) << tw::Utf16ToUtf8(part) << " in " << tw::Utf16ToUtf8(xmlText);
}

TEST(CabinetMenuPlace, APagePointIsScaledToTheScreensDpi) {
  // At 120 DPI a page unit is 120/96 = 1.25 pixels, so 100 becomes 125 and 40 becomes 50. The
  // override outlasts the call and is set back to 96 for the tests that follow.
  SetScreenDpiOverride(120);
  const POINT at = PagePointOnScreen(100, 40);  // no main window: from the screen's corner
  SetScreenDpiOverride(96);
  EXPECT_EQ(at.x, 125);
  EXPECT_EQ(at.y, 50);
}

}  // namespace
}  // namespace cabinet
