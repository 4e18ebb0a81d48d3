// The real tarnwick on an X server, as a user searches from the address field: words typed into
// the field and confirmed with Enter go to the default engine of the profile's engine list,
// whose server is asked for the words as its request template places them and whose result page
// fills the page area; after the browser closed, the profile's user settings hold the words as
// the newest search.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "LoopbackHttpServer.h"
#include "XvfbBrowser.h"

namespace {

using host_testing::AddressFieldPoint;
using host_testing::XvfbBrowser;
using tw::standins::LoopbackHttpServer;

constexpr std::uint32_t kStartColour = 0x6A5ACD;
constexpr std::uint32_t kResultColour = 0xCD853F;
constexpr double kMostOfTheArea = 0.6;

// The search engine's server: every request it was asked for, with its query, and a result page
// for each.
class SearchServer {
 public:
  SearchServer() {
    server_.SetHandler([this](const tw::standins::LoopbackRequest& request) -> std::optional<std::string> {
      {
        std::lock_guard<std::mutex> held(lock_);
        asked_.push_back(request.target + (request.query.empty() ? "" : "?" + request.query));
      }
      return LoopbackHttpServer::MakeResponse(200, host_testing::ColouredPage("Results", kResultColour), "",
                                              "text/html; charset=utf-8");
    });
    ok_ = server_.Start();
  }
  bool ok() const { return ok_; }
  std::string Url(const std::string& path) const { return server_.Url(path); }
  bool WasAsked(const std::string& target) {
    std::lock_guard<std::mutex> held(lock_);
    for (const auto& asked : asked_)
      if (asked == target) return true;
    return false;
  }
  std::string Asked() {
    std::lock_guard<std::mutex> held(lock_);
    std::string all;
    for (const auto& asked : asked_) all += asked + " ";
    return all;
  }

 private:
  LoopbackHttpServer server_;
  std::mutex lock_;
  std::vector<std::string> asked_;
  bool ok_ = false;
};

// The user's engine list of the profile, for either UI language the run may have, with the
// default engine pointed at the server.
void WriteUserEngineList(const XvfbBrowser& browser, const std::string& request) {
  const std::filesystem::path folder = browser.UserSettings().parent_path() / "override";
  std::filesystem::create_directories(folder);
  // The request lies in XML text, where '&' would be written as an entity.
  const std::string list =
      "<?xml version=\"1.0\"?>\r\n<SearchEngine version=\"1\">\r\n <Engine>\r\n  <Name>Loopback</Name>\r\n"
      "  <ActionName>TarnwickSearch</ActionName>\r\n  <Request>" + request + "</Request>\r\n"
      "  <Icon>TarnwickSearch.ico</Icon>\r\n  <Method>GET</Method>\r\n  <Encode>UTF8</Encode>\r\n"
      "  <SmartSearch>true</SmartSearch>\r\n  <Shortcut>s</Shortcut>\r\n"
      "  <Guid>{49C21CFA-639D-47de-9642-E6EA065A4E2B}</Guid>\r\n </Engine>\r\n</SearchEngine>\r\n";
  for (const char* language : {"1033", "1041"})
    std::ofstream(folder / (std::string(language) + "_SearchEngineList.xml"), std::ios::binary) << list;
}

// The text of one key of one section of an INI text; nothing when it is not there.
std::optional<std::string> IniValue(const std::string& text, const std::string& section, const std::string& key) {
  std::size_t at = text.find("[" + section + "]");
  if (at == std::string::npos) return std::nullopt;
  const std::size_t end = text.find("\n[", at);
  const std::string body = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
  const std::size_t line = body.find("\n" + key + "=\"");
  if (line == std::string::npos) return std::nullopt;
  const std::size_t from = line + key.size() + 3;
  return body.substr(from, body.find('"', from) - from);
}

TEST(SearchOnXvfb, WordsTypedIntoTheAddressFieldOpenTheEnginesResultPageAndAreKept) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  SearchServer engine;
  ASSERT_TRUE(engine.ok());
  browser.pages().AddPage("/start", host_testing::ColouredPage("Start", kStartColour));
  ASSERT_EQ(browser.Install(), "");
  WriteUserEngineList(browser, engine.Url("/s?q={searchTerms}"));
  ASSERT_EQ(browser.Start({browser.pages().Url("/start")}), "");
  const std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(page);
  const auto start = browser.WaitForColour(*page, kStartColour, kMostOfTheArea);
  ASSERT_TRUE(start && *start >= kMostOfTheArea) << (start ? *start : -1.0);

  ASSERT_TRUE(browser.FocusMainWindow());
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  // The user types once the field has opened.
  ASSERT_TRUE(host_testing::OpenAddressField(browser, *window, [&] { return browser.Click(AddressFieldPoint(*window)); }))
      << "the field did not open";
  ASSERT_TRUE(browser.Type("a b"));
  browser.SaveScreenshot(browser.folder() / "search-typed.png");
  ASSERT_TRUE(browser.Keys({"Return"}));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return engine.WasAsked("/s?q=a%20b"); }))
      << "the engine's server was asked for: " << engine.Asked();
  const auto shown = browser.WaitForColour(*page, kResultColour, kMostOfTheArea);
  ASSERT_TRUE(shown) << "no capture of the screen";
  EXPECT_GE(*shown, kMostOfTheArea) << "the result page does not fill the page area";
  browser.SaveScreenshot(browser.folder() / "search-results.png");

  ASSERT_EQ(browser.Close(), std::optional<int>(0)) << browser.errors();
  const std::string settings = host_testing::FileContents(browser.UserSettings());
  EXPECT_EQ(IniValue(settings, "SearchBarHistory", "SD0"), std::optional<std::string>("a b")) << settings;
}

}  // namespace
