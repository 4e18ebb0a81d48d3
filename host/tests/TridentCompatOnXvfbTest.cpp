// The IE7 compatibility view as a user meets it, with Trident the default engine and Internet
// Explorer 10 installed: a chord bound to "IE7CompatibleBrowseAction" on a loopback page loads
// it again with Internet Explorer 7's user agent, as the server sees it, and the site is in the
// profile's "IEBrowser.db" after the program has ended.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "XvfbBrowser.h"
#include "platform/registry.h"

namespace {

using host_testing::XvfbBrowser;

constexpr char kSettings[] =
    "[ClientSetting]\r\nDefaultBrowserGuid=\"{7522A327-26B5-4034-B065-B941EC37B171}\"\r\n"
    "[IEBrowser]\r\nRunThreadMode=\"SingleThread\"\r\n"
    "[ShortcutAction1]\r\nCtrl + Shift + Y=IE7CompatibleBrowseAction\r\n";
constexpr char kIe7Agent[] = "Mozilla/4.0 (compatible; MSIE 7.0; Windows";

// Internet Explorer 10 as the run's registry names it, for the program started on this root.
void InstallIe10() {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Internet Explorer", 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &key, nullptr));
  const std::u16string version = u"10.0.9200.16384";
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"svcVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                                          DWORD((version.size() + 1) * 2)));
  RegCloseKey(key);
}

TEST(TridentCompatOnXvfb, AChordShowsTheSiteAsIe7WouldAndTheListKeepsIt) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  InstallIe10();
  std::mutex lock;
  std::vector<std::string> agents;
  browser.pages().SetHandler([&](const tw::standins::LoopbackRequest& request) -> std::optional<std::string> {
    if (request.target != "/compat") return std::nullopt;
    const std::size_t at = request.head.find("User-Agent: ");
    {
      std::lock_guard hold(lock);
      agents.push_back(at == std::string::npos ? "" : request.head.substr(at + 12, request.head.find("\r\n", at) - at - 12));
    }
    return tw::standins::LoopbackHttpServer::MakeResponse(
        200, "<!DOCTYPE html><html><head><title>Compat page</title></head><body><h1>Compat</h1></body></html>", "",
        "text/html");
  });
  auto agentSeen = [&](const std::string& prefix) {
    std::lock_guard hold(lock);
    for (const std::string& agent : agents)
      if (agent.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
  };
  ASSERT_EQ(browser.InstallAndStart(kSettings, {browser.pages().Url("/compat")}), "");
  std::string title;
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("Compat page") != std::string::npos; }, &title))
      << title;
  EXPECT_FALSE(agentSeen(kIe7Agent)) << "the page went out as IE7 before the user asked";

  ASSERT_TRUE(browser.Keys({"ctrl+shift+y"}));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return agentSeen(kIe7Agent); })) << [&] {
    std::lock_guard hold(lock);
    std::string seen;
    for (const std::string& agent : agents) seen += agent + "\n";
    return seen;
  }();

  EXPECT_EQ(browser.Close(), 0) << browser.errors();
  const auto database = host_testing::FindFile(browser.profile(), "IEBrowser.db");
  ASSERT_FALSE(database.empty()) << "no IEBrowser.db in the profile";
  std::ifstream file(database, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(std::string::npos, bytes.find("127.0.0.1")) << "the site is not in the list";
}

}  // namespace
