// The page in the main window as a user meets it, with the real tarnwick, the engine stand-in
// and chromium on an X server: the addresses given at start-up shown in the page area, exactly
// over it, scrolled and typed into, the window's own keys kept while the page has the keyboard,
// and the page of the tab switched to.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "XvfbBrowser.h"
#include "platform/testing/Wait.h"

namespace {

using host_testing::AsInSession;
using host_testing::ColouredPage;
using host_testing::kSeenBound;
using host_testing::NearColour;
using host_testing::ShareNear;
using host_testing::XvfbBrowser;

constexpr std::uint32_t kFirstColour = 0x2E8B57;
constexpr std::uint32_t kSecondColour = 0x8B2E57;
// A page that is one coloured field covers the page area but for its edges.
constexpr double kCovered = 0.95;

TEST(PageOnXvfb, AnAddressGivenAtStartUpIsShownOnAFreshProfileAndOnOneWithASavedSession) {
  XvfbBrowser browser;
  auto& pages = browser.pages();
  pages.AddPage("/first", ColouredPage("first", kFirstColour));
  pages.AddPage("/second", ColouredPage("second", kSecondColour));
  const std::string first = pages.Url("/first"), second = pages.Url("/second");

  ASSERT_EQ(browser.InstallAndStart("", {first}), "");
  auto area = browser.PageArea();
  ASSERT_TRUE(area);
  auto shown = browser.WaitForColour(*area, kFirstColour, kCovered);
  ASSERT_TRUE(shown) << "no capture of the screen";
  EXPECT_GE(*shown, kCovered) << "the start-up page is not in the page area";
  ASSERT_EQ(browser.Close(), 0) << browser.errors();
  ASSERT_NE(browser.Session().find(AsInSession(first)), std::string::npos) << browser.Session();

  // Beside a restored session the new address is the page shown, as the default settings ask.
  ASSERT_EQ(browser.Start({second}), "");
  area = browser.PageArea();
  ASSERT_TRUE(area);
  shown = browser.WaitForColour(*area, kSecondColour, kCovered);
  ASSERT_TRUE(shown);
  EXPECT_GE(*shown, kCovered) << "the start-up page is not in the page area beside the saved session";
  ASSERT_EQ(browser.Close(), 0) << browser.errors();
  const std::string session = browser.Session();
  EXPECT_NE(session.find(AsInSession(first)), std::string::npos) << session;
  EXPECT_NE(session.find(AsInSession(second)), std::string::npos) << session;

  // A user who asks for start-up tabs in the background gets the restored active tab in front.
  ASSERT_TRUE(browser.SetUserSetting("ClientSetting", "ActivateWhenParam", "false"));
  ASSERT_EQ(browser.Start({pages.Url("/first?again")}), "");
  area = browser.PageArea();
  ASSERT_TRUE(area);
  shown = browser.WaitForColour(*area, kSecondColour, kCovered);
  ASSERT_TRUE(shown);
  EXPECT_GE(*shown, kCovered) << "the restored page is not in the page area";
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

// A file named on the command line, as a file manager or a shell hands it over, is the page
// shown, also when its name has a blank in it.
TEST(PageOnXvfb, AFileGivenAtStartUpIsShown) {
  XvfbBrowser browser;
  const std::filesystem::path file = browser.folder() / "a page.html";
  {
    std::ofstream out(file);
    out << ColouredPage("file", kFirstColour);
  }
  ASSERT_EQ(browser.InstallAndStart("", {file.string()}), "");
  const auto area = browser.PageArea();
  ASSERT_TRUE(area);
  const auto shown = browser.WaitForColour(*area, kFirstColour, kCovered);
  ASSERT_TRUE(shown) << "no capture of the screen";
  EXPECT_GE(*shown, kCovered) << "the file is not shown: " << browser.Title();
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

TEST(PageOnXvfb, SeveralStartUpAddressesOpenInTheirOrderWithoutTheHomePageBetween) {
  XvfbBrowser browser;
  auto& pages = browser.pages();
  pages.AddPage("/first", ColouredPage("first", kFirstColour));
  pages.AddPage("/second", ColouredPage("second", kSecondColour));
  pages.AddPage("/home", ColouredPage("home", 0x808080));
  const std::string first = pages.Url("/first"), second = pages.Url("/second"), home = pages.Url("/home");
  ASSERT_EQ(browser.Install(), "");
  ASSERT_TRUE(browser.SetUserSetting("ClientSetting", "HomePage", home));
  ASSERT_EQ(browser.Start({first, second}), "");
  // The last address is the page shown.
  const auto area = browser.PageArea();
  ASSERT_TRUE(area);
  const auto shown = browser.WaitForColour(*area, kSecondColour, kCovered);
  ASSERT_TRUE(shown);
  EXPECT_GE(*shown, kCovered) << "the last start-up page is not in the page area";
  ASSERT_EQ(browser.Close(), 0) << browser.errors();
  const std::string session = browser.Session();
  const std::size_t at = session.find("\"uri\":\"" + AsInSession(first) + "\"");
  const std::size_t next = session.find("\"uri\":\"" + AsInSession(second) + "\"");
  ASSERT_NE(at, std::string::npos) << session;
  ASSERT_NE(next, std::string::npos) << session;
  EXPECT_LT(at, next) << session;
  // The home page is opened only into a group left empty; a first start adds its own page after
  // the active tab, which is no home page.
  const std::size_t homeAt = session.find(AsInSession(home));
  EXPECT_TRUE(homeAt == std::string::npos || homeAt < at || homeAt > next) << session;
}

// Two fields, one above the other: the upper a little taller than the page area, the lower more
// than twice as tall. Where a scroll came to rest shows in the title.
std::string HalvesPage() {
  char page[640];
  std::snprintf(page, sizeof page,
                "<!DOCTYPE html><html><head><title>halves</title><style>html,body{margin:0}</style></head><body>"
                "<div style=\"height:600px;background:#%06x\"></div><div style=\"height:1200px;background:#%06x\"></div>"
                "<script>addEventListener('scrollend', () => document.title = 'at ' + Math.round(scrollY));</script>"
                "</body></html>",
                unsigned(kFirstColour), unsigned(kSecondColour));
  return page;
}

// The title once the page's scroll has come to rest at the top (`top`) or below it.
bool ScrollRestsAt(XvfbBrowser& browser, bool top, std::string* title) {
  return browser.WaitForTitle(
      [top](const std::string& t) {
        const std::size_t at = t.find("[at ");
        return at != std::string::npos && (t.compare(at, 6, "[at 0]") == 0) == top;
      },
      title);
}

// A page down keeps a little of the page above in view.
constexpr double kMostlyShown = 0.6;

// How soon the picture follows the scroll is bench/EngineStandInBench's to measure; here each
// step waits for the scrolled page on the screen.
TEST(PageOnXvfb, TheWheelPageDownAndEndScrollThePageOnTheScreen) {
  XvfbBrowser browser;
  browser.pages().AddPage("/halves", HalvesPage());
  ASSERT_EQ(browser.InstallAndStart("", {browser.pages().Url("/halves")}), "");
  const auto area = browser.PageArea();
  ASSERT_TRUE(area);
  const auto top = browser.WaitForColour(*area, kFirstColour, kCovered);
  ASSERT_TRUE(top && *top >= kCovered) << "the page is not shown";
  const POINT middle{(area->left + area->right) / 2, (area->top + area->bottom) / 2};
  // The keys go to the page once a click gave it the keyboard.
  ASSERT_TRUE(browser.Click(middle));
  struct Step {
    const char* what;
    std::function<bool()> scroll;
    double share;
  };
  // Each key goes once the scroll before it has come to rest, as a user sees the page stop: a
  // key that comes while chromium still eases the page up to the top may end where that ends.
  bool first = true;
  std::string title;
  for (const Step& step : std::vector<Step>{{"the wheel", [&] { return browser.Wheel(middle, 20); }, kCovered},
                                            {"PageDown", [&] { return browser.Keys({"Next"}); }, kMostlyShown},
                                            {"End", [&] { return browser.Keys({"End"}); }, kCovered}}) {
    ASSERT_TRUE(browser.Keys({"Home"}));
    if (!std::exchange(first, false)) {
      ASSERT_TRUE(ScrollRestsAt(browser, true, &title)) << "before " << step.what << ": " << title;
    }
    const auto back = browser.WaitForColour(*area, kFirstColour, kCovered);
    ASSERT_TRUE(back && *back >= kCovered) << "Home did not bring the top back before " << step.what;
    ASSERT_TRUE(step.scroll()) << step.what;
    EXPECT_TRUE(ScrollRestsAt(browser, false, &title)) << step.what << ": " << title;
    const auto lower = browser.WaitForColour(*area, kSecondColour, step.share);
    ASSERT_TRUE(lower);
    // The upper field's share then tells a page that never moved from a picture that shows
    // something else.
    const auto shot = browser.Capture();
    EXPECT_GE(*lower, step.share) << step.what << " did not scroll the page on the screen; the upper field covers "
                                  << (shot ? ShareNear(*shot, *area, kFirstColour) : -1.0) << " of it";
  }
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

// An autofocused field over the whole page whose value is the document's title, and whose form
// puts "sent: " and the value there when submitted.
constexpr const char* kFieldPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>empty</title></head><body>"
    "<form onsubmit=\"document.title = 'sent: ' + field.value; return false\">"
    "<input id=\"field\" autofocus style=\"position:fixed;left:0;top:0;width:100%;height:100%\" oninput=\"document.title = 'typed: ' + this.value\"></form></body></html>";

// Typed at once after the click into a page that has just loaded, while the engine is still busy
// with it: the keys wait for the click to move the keyboard into the page, however long that takes.
TEST(PageOnXvfb, TextTypedIntoThePageArrivesWholeAndEnterSubmitsTheForm) {
  XvfbBrowser browser;
  // The field page in a colour, so that the click comes once the page shows, as a user's does.
  std::string page = kFieldPage;
  page.replace(page.find("height:100%"), 11, "height:100%;background:#2e8b57");
  browser.pages().AddPage("/field", page);
  ASSERT_EQ(browser.InstallAndStart("", {browser.pages().Url("/field")}), "");
  std::string title;
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("[empty]") != std::string::npos; }, &title))
      << title;
  const auto area = browser.PageArea();
  ASSERT_TRUE(area);
  const auto shown = browser.WaitForColour(*area, kFirstColour, kCovered);
  ASSERT_TRUE(shown && *shown >= kCovered) << (shown ? *shown : -1.0);
  // A click into the page (the field covers it) gives the page the keyboard.
  ASSERT_TRUE(browser.Click({(area->left + area->right) / 2, (area->top + area->bottom) / 2}));
  const std::string text = "Hello, w\u00f6rld \u65e5\u672c!";
  ASSERT_TRUE(browser.Type(text));
  EXPECT_TRUE(browser.WaitForTitle([&](const std::string& t) { return t.find("[typed: " + text + "]") != std::string::npos; },
                                   &title))
      << title;
  ASSERT_TRUE(browser.Keys({"Return"}));
  EXPECT_TRUE(browser.WaitForTitle([&](const std::string& t) { return t.find("[sent: " + text + "]") != std::string::npos; },
                                   &title))
      << title;
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

// With the keyboard in a field of ours, a click into the page's input and typing straight after
// it: the keyboard follows the click, so the page gets every character, and the field closes.
TEST(PageOnXvfb, TextTypedAtOnceAfterAClickFromTheSearchFieldIntoThePageArrivesWhole) {
  XvfbBrowser browser;
  // The field page in a colour, so that the page shows once it is there.
  std::string page = kFieldPage;
  page.replace(page.find("height:100%"), 11, "height:100%;background:#2e8b57");
  browser.pages().AddPage("/field", page);
  ASSERT_EQ(browser.InstallAndStart("", {browser.pages().Url("/field")}), "");
  const auto window = browser.WindowRectangle();
  const auto area = browser.PageArea();
  ASSERT_TRUE(window && area);
  const auto shown = browser.WaitForColour(*area, kFirstColour, kCovered);
  ASSERT_TRUE(shown && *shown >= kCovered) << (shown ? *shown : -1.0);
  // The user types once the field has opened.
  ASSERT_TRUE(browser.Click(host_testing::AddressFieldPoint(*window)));
  const auto open = browser.WaitForColour(host_testing::UnderTheOpenAddressField(*window), 0xFCFCFC, 0.9);
  ASSERT_TRUE(open && *open >= 0.9) << "the field did not open: " << (open ? *open : -1.0);
  ASSERT_TRUE(browser.Type("word"));
  const POINT inPage{(area->left + area->right) / 2, (area->top + area->bottom) / 2};
  ASSERT_TRUE(browser.Xdotool({"mousemove", std::to_string(inPage.x), std::to_string(inPage.y), "click", "1", "type",
                               "--delay", "30", "xyz"}));
  std::string title;
  EXPECT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("[typed: xyz]") != std::string::npos; }, &title))
      << title;
  // The page shows again where the open field stood.
  const auto closed = browser.WaitForColour(host_testing::UnderTheOpenAddressField(*window), kFirstColour, 0.9);
  EXPECT_TRUE(closed && *closed >= 0.9) << "the field did not close: " << (closed ? *closed : -1.0);
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

TEST(PageOnXvfb, AltF4AfterAClickIntoThePageEndsTheProgramAndSavesTheSession) {
  XvfbBrowser browser;
  browser.pages().AddPage("/first", ColouredPage("first", kFirstColour));
  const std::string first = browser.pages().Url("/first");
  ASSERT_EQ(browser.InstallAndStart("", {first}), "");
  const auto area = browser.PageArea();
  ASSERT_TRUE(area);
  const auto shown = browser.WaitForColour(*area, kFirstColour, kCovered);
  ASSERT_TRUE(shown && *shown >= kCovered);
  ASSERT_TRUE(browser.Click({(area->left + area->right) / 2, (area->top + area->bottom) / 2}));
  ASSERT_TRUE(browser.Keys({"alt+F4"}));
  EXPECT_EQ(browser.WaitForEnd(), 0) << browser.errors();
  EXPECT_NE(browser.Session().find(AsInSession(first)), std::string::npos) << browser.Session();
}

// A page of one colour with a band of another along its top and its left edge, which tells
// where a click landed in its title.
constexpr std::uint32_t kEdgeColour = 0xC81E1E;
constexpr int kEdge = 20;
std::string EdgesPage() {
  char page[768];
  std::snprintf(page, sizeof page,
                "<!DOCTYPE html><html><head><title>edges</title><style>html,body{margin:0;height:100%%;background:#%06x}"
                "div{position:fixed;left:0;top:0;background:#%06x}</style></head>"
                "<body onclick=\"document.title = 'at ' + event.clientX + ',' + event.clientY\">"
                "<div style=\"width:100%%;height:%dpx\"></div><div style=\"width:%dpx;height:100%%\"></div></body></html>",
                unsigned(kFirstColour), unsigned(kEdgeColour), kEdge, kEdge);
  return page;
}

// The run of pixels near the colour that starts first on the line from `from` in the step's
// direction, up to `most` pixels on: where it starts and how long it is.
std::pair<int, int> FirstRun(const tw::testing::ScreenPixels& shot, POINT from, POINT step, int most, std::uint32_t rgb) {
  int start = -1, length = 0;
  for (int i = 0; i < most; ++i) {
    const int x = from.x + step.x * i, y = from.y + step.y * i;
    if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) break;
    const bool near = NearColour(shot.At(x, y), rgb, host_testing::kScreencastTolerance);
    if (near && start < 0) start = i;
    if (near) ++length;
    else if (start >= 0) break;
  }
  return {start, length};
}

TEST(PageOnXvfb, ThePagesPictureAndItsClicksSitExactlyOnThePageArea) {
  XvfbBrowser browser;
  browser.pages().AddPage("/edges", EdgesPage());
  ASSERT_EQ(browser.InstallAndStart("", {browser.pages().Url("/edges")}), "");
  const auto area = browser.PageArea();
  const auto window = browser.WindowRectangle();
  ASSERT_TRUE(area && window);
  const RECT inner{area->left + 40, area->top + 40, area->right - 40, area->bottom - 40};
  const auto shown = browser.WaitForColour(inner, kFirstColour, kCovered);
  ASSERT_TRUE(shown && *shown >= kCovered) << "the page is not shown";
  // The bands are whole on the screen: a picture placed up and left of the page area would
  // lose their first pixels under the window's own parts. A busy engine may show the page's
  // background a picture before its bands (it paints between parsing the head and the body),
  // so the bands are looked for in each new picture until both have come.
  const int middleX = (area->left + area->right) / 2, middleY = (area->top + area->bottom) / 2;
  int left = -1, width = 0, top = -1, height = 0;
  const auto bandsShown = [&] {
    const auto shot = browser.Capture();
    if (!shot) return false;
    std::tie(left, width) = FirstRun(*shot, {window->left, middleY}, {1, 0}, middleX - window->left, kEdgeColour);
    std::tie(top, height) = FirstRun(*shot, {middleX, window->top}, {0, 1}, middleY - window->top, kEdgeColour);
    return left >= 0 && top >= 0;
  };
  tw::testing::WaitUntil(bandsShown, kSeenBound);
  ASSERT_GE(left, 0) << "no left band";
  ASSERT_GE(top, 0) << "no top band";
  EXPECT_NEAR(width, kEdge, 1);
  EXPECT_NEAR(height, kEdge, 1);
  // A click lands where the user sees it.
  const POINT page{window->left + left, window->top + top};
  ASSERT_TRUE(browser.Click({page.x + 30, page.y + 40}));
  std::string title;
  EXPECT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("[at 30,40]") != std::string::npos; }, &title))
      << title;
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

// Every key the page gets, in its title.
constexpr const char* kKeysPage =
    "<!DOCTYPE html><html><head><title>keys:</title><style>html,body{margin:0;height:100%;background:#2e8b57}</style>"
    "</head><body><script>let keys = 'keys:'; onkeydown = e => document.title = keys += '<' + e.key + '>';</script>"
    "</body></html>";

TEST(PageOnXvfb, AltSpaceAndF10AreTheWindowsKeysWhileThePageHasTheKeyboard) {
  XvfbBrowser browser;
  browser.pages().AddPage("/keys", kKeysPage);
  ASSERT_EQ(browser.InstallAndStart("", {browser.pages().Url("/keys")}), "");
  const auto area = browser.PageArea();
  ASSERT_TRUE(area);
  const auto shown = browser.WaitForColour(*area, kFirstColour, kCovered);
  ASSERT_TRUE(shown && *shown >= kCovered) << "the page is not shown";
  const POINT middle{(area->left + area->right) / 2, (area->top + area->bottom) / 2};
  ASSERT_TRUE(browser.Click(middle));
  // Alt+Space opens the window's system menu, over the page's top left corner.
  const RECT corner{area->left, area->top, area->left + 100, area->top + 100};
  const auto menuShown = [&] {
    const auto shot = browser.Capture();
    return shot && ShareNear(*shot, corner, kFirstColour) < 0.5;
  };
  ASSERT_TRUE(browser.Keys({"alt+space"}));
  EXPECT_TRUE(tw::testing::WaitUntil(menuShown, kSeenBound)) << "no system menu";
  ASSERT_TRUE(browser.Keys({"Escape"}));
  const auto closed = browser.WaitForColour(corner, kFirstColour, kCovered);
  EXPECT_TRUE(closed && *closed >= kCovered) << "the system menu did not close";
  // F10 is the window's menu key, not the page's; the page has the next key.
  ASSERT_TRUE(browser.Click(middle));
  ASSERT_TRUE(browser.Keys({"F10", "a"}));
  std::string title;
  EXPECT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("<a>") != std::string::npos; }, &title)) << title;
  EXPECT_NE(title.find("[keys:<a>]"), std::string::npos) << title;
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

// Both tabs open at start-up and share one engine window, the last one shown: the page of the
// tab switched to fills the page area, and the other's again after switching back.
TEST(PageOnXvfb, CtrlTabShowsThePageOfTheTabSwitchedToAndBack) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  auto& pages = browser.pages();
  pages.AddPage("/first", ColouredPage("first", kFirstColour));
  pages.AddPage("/second", ColouredPage("second", kSecondColour));
  ASSERT_EQ(browser.InstallAndStart("", {pages.Url("/first"), pages.Url("/second")}), "");
  const auto area = browser.PageArea();
  ASSERT_TRUE(area);
  auto shown = browser.WaitForColour(*area, kSecondColour, kCovered);
  ASSERT_TRUE(shown) << "no capture of the screen";
  ASSERT_GE(*shown, kCovered) << "the second page is not in the page area";
  // Each switch is known by the title it brings; the one to start from is the second's.
  std::string title;
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("[second]") != std::string::npos; }, &title))
      << title;

  // A first start puts the maker's first-run page after the tabs of the start: the first is the
  // second's previous tab.
  struct Switch {
    const char* key;
    const char* name;
    std::uint32_t colour;
  };
  for (const Switch& step : {Switch{"ctrl+shift+Tab", "first", kFirstColour}, Switch{"ctrl+Tab", "second", kSecondColour},
                             Switch{"ctrl+shift+Tab", "first", kFirstColour}}) {
    ASSERT_TRUE(browser.Keys({step.key}));
    const std::string wanted = std::string("[") + step.name + "]";
    ASSERT_TRUE(browser.WaitForTitle([&](const std::string& t) { return t.find(wanted) != std::string::npos; }, &title))
        << step.key << " did not bring the tab of " << step.name << ": " << title;
    shown = browser.WaitForColour(*area, step.colour, kCovered);
    ASSERT_TRUE(shown);
    EXPECT_GE(*shown, kCovered) << "the page of the tab switched to by " << step.key << " is not shown: " << step.name;
  }
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

}  // namespace
