// The context menu of a Trident page as a user meets it, with Trident the default engine: a
// right click on selected words opens the menu at the pointer with the search item of the
// profile's menu file, which looks the words up with the default engine; a right click on a link
// shows the control's own items with the menu file's item last, and the control's "open" opens
// the link.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "XvfbBrowser.h"

namespace {

using host_testing::WaitUntilSeen;
using host_testing::XvfbBrowser;

constexpr char kSettings[] =
    "[ClientSetting]\r\nDefaultBrowserGuid=\"{7522A327-26B5-4034-B065-B941EC37B171}\"\r\n"
    "[IEBrowser]\r\nRunThreadMode=\"SingleThread\"\r\n";
constexpr std::uint32_t kPageColour = 0xF0E8D0, kResultColour = 0x3C8DBC;

// The profile's override folder, where the user's menu files and engine list lie.
std::filesystem::path OverrideFolder(const XvfbBrowser& browser) {
  const std::filesystem::path folder = browser.UserSettings().parent_path() / "override";
  std::filesystem::create_directories(folder);
  return folder;
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The default engine of the user's list, for either UI language, asking the page server.
void WriteEngineList(const XvfbBrowser& browser, const std::string& request) {
  const std::string list =
      "<?xml version=\"1.0\"?>\r\n<SearchEngine version=\"1\">\r\n <Engine>\r\n  <Name>Loopback</Name>\r\n"
      "  <ActionName>TarnwickSearch</ActionName>\r\n  <Request>" + request + "</Request>\r\n"
      "  <Icon>TarnwickSearch.ico</Icon>\r\n  <Method>GET</Method>\r\n  <Encode>UTF8</Encode>\r\n"
      "  <SmartSearch>true</SmartSearch>\r\n  <Shortcut>s</Shortcut>\r\n"
      "  <Guid>{49C21CFA-639D-47de-9642-E6EA065A4E2B}</Guid>\r\n </Engine>\r\n</SearchEngine>\r\n";
  for (const char* language : {"1033", "1041"})
    WriteFile(OverrideFolder(browser) / (std::string(language) + "_SearchEngineList.xml"), list);
}

std::string Page(const std::string& title, const std::string& body) {
  char colour[16];
  std::snprintf(colour, sizeof colour, "#%06x", unsigned(kPageColour));
  return "<!DOCTYPE html><html><head><title>" + title + "</title></head><body style=\"margin:0;background:" +
         colour + "\">" + body + "</body></html>";
}

// Presses keys in the open menu: they go to the menu loop of the focused program as they are.
bool MenuKeys(XvfbBrowser& browser, const std::vector<std::string>& keys) {
  for (const std::string& key : keys)
    if (!browser.Xdotool({"key", key})) return false;
  return true;
}

TEST(TridentContextMenuOnXvfb, ARightClickOnSelectedWordsShowsTheSearchItemAtThePointerAndItLooksThemUp) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  std::mutex lock;
  std::vector<std::string> searched;
  browser.pages().SetHandler([&](const tw::standins::LoopbackRequest& request) -> std::optional<std::string> {
    if (request.target != "/s") return std::nullopt;
    {
      std::lock_guard hold(lock);
      searched.push_back(request.query);
    }
    char body[256];
    std::snprintf(body, sizeof body,
                  "<html><head><title>Results</title></head><body style=\"margin:0;background:#%06x\"></body></html>",
                  unsigned(kResultColour));
    return tw::standins::LoopbackHttpServer::MakeResponse(200, body, "", "text/html");
  });
  browser.pages().AddPage("/words", Page("Words page", "<p style=\"margin:0;font-size:40px\">lookup</p>"));
  ASSERT_EQ(browser.Install(kSettings), "");
  WriteEngineList(browser, browser.pages().Url("/s?q={searchTerms}"));
  WriteFile(OverrideFolder(browser) / "BrwsCtxtMenuTxtDefaultPopup.xml",
            "<menu><item name=\"ウェブで検索\" action=\"_Web\"/></menu>");
  ASSERT_EQ(browser.Start({browser.pages().Url("/words")}), "");
  std::string title;
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("Words page") != std::string::npos; }, &title))
      << title;
  const std::optional<RECT> area = browser.PageArea();
  ASSERT_TRUE(area);
  const auto shown = browser.WaitForColour(*area, kPageColour, 0.5);
  ASSERT_TRUE(shown && *shown >= 0.5) << "the page is not shown";

  // The user selects the page's words and right-clicks on them.
  const POINT words{area->left + 40, area->top + 22};
  ASSERT_TRUE(browser.Click(POINT{area->left + 300, area->top + 300}));
  ASSERT_TRUE(browser.Keys({"ctrl+a"}));
  ASSERT_TRUE(browser.Click(words, 3));
  std::optional<RECT> menu;
  ASSERT_TRUE(WaitUntilSeen([&] { return (menu = browser.MenuAt(POINT{words.x + 2, words.y + 2})).has_value(); }))
      << "no menu at the pointer";
  EXPECT_LE(std::abs(menu->left - words.x), 4);
  EXPECT_LE(std::abs(menu->top - words.y), 4);
  browser.SaveScreenshot(browser.folder() / "trident-menu.png");
  ASSERT_TRUE(MenuKeys(browser, {"Down", "Return"}));  // the file's item comes first
  EXPECT_TRUE(WaitUntilSeen([&] {
    std::lock_guard hold(lock);
    return !searched.empty() && searched.back() == "q=lookup";
  })) << "the engine was not asked for the selected words";
  const auto results = browser.WaitForColour(*area, kResultColour, 0.5);
  EXPECT_TRUE(results && *results >= 0.5) << "the results are not shown";
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

TEST(TridentContextMenuOnXvfb, ARightClickOnALinkShowsTheControlsItemsAndTheFilesAndItsOpenItemOpensTheLink) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  browser.pages().AddPage("/links", Page("Links page", "<a href=\"/linked\" style=\"display:block;font-size:40px\">"
                                                       "the linked page</a>"));
  browser.pages().AddPage("/linked", Page("Linked page", "<p>linked</p>"));
  ASSERT_EQ(browser.Install(kSettings), "");
  WriteFile(OverrideFolder(browser) / "BrwsCtxtMenuAchAddPopup.xml",
            "<menu><item name=\"リンクを送る\" action=\"SendLink('%LINK-URI%')\"/></menu>");
  ASSERT_EQ(browser.Start({browser.pages().Url("/links")}), "");
  std::string title;
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("Links page") != std::string::npos; }, &title))
      << title;
  const std::optional<RECT> area = browser.PageArea();
  ASSERT_TRUE(area);
  const auto shown = browser.WaitForColour(*area, kPageColour, 0.5);
  ASSERT_TRUE(shown && *shown >= 0.5) << "the page is not shown";

  const POINT link{area->left + 60, area->top + 22};
  ASSERT_TRUE(browser.Click(link, 3));
  std::optional<RECT> menu;
  ASSERT_TRUE(WaitUntilSeen([&] { return (menu = browser.MenuAt(POINT{link.x + 2, link.y + 2})).has_value(); }))
      << "no menu at the pointer";
  // The control's items with the file's item after them: a menu of some dozen rows.
  EXPECT_GT(menu->bottom - menu->top, 10 * 16);
  browser.SaveScreenshot(browser.folder() / "trident-link-menu.png");
  ASSERT_TRUE(MenuKeys(browser, {"Down", "Return"}));  // the control's "open", the first item
  EXPECT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("Linked page") != std::string::npos; }, &title))
      << title;
  EXPECT_GE(browser.pages().Served("/linked"), 1) << "the server was not asked for the linked page";
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

}  // namespace
