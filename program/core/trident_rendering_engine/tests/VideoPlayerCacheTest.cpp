// The video site's player files leave the URL cache that the Trident pages share; everything
// else stays.
#include <gtest/gtest.h>

#include <vector>

#include "LoopbackHttpServer.h"
#include "VideoPlayerCache.h"
#include "WebAreaTestPage.h"
#include "platform/com.h"
#include "platform/net/urlcache.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"
#include "platform/web.h"

namespace {

constexpr char16_t kPlayerHost[] = u"static.video.test";

FILETIME InHours(int hours) {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const std::uint64_t at = ((std::uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime) +
                           std::uint64_t(hours) * 36000000000ull;
  return FILETIME{DWORD(at), DWORD(at >> 32)};
}

std::uint64_t Ticks(FILETIME time) { return (std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime; }

// The entry's expiry; nothing when the cache has no entry.
std::optional<std::uint64_t> ExpiryOf(const char16_t* address) {
  std::vector<std::uint64_t> buffer(1024);
  DWORD size = DWORD(buffer.size() * sizeof(std::uint64_t));
  auto* entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
  if (!GetUrlCacheEntryInfoW(address, entry, &size)) return std::nullopt;
  return Ticks(entry->ExpireTime);
}

TEST(VideoPlayerCacheTest, PlayerFilesAreKnownByHostPathAndSuffix) {
  struct Case {
    const char16_t* address;
    bool player;
  };
  const Case cases[] = {
      {u"http://static.video.test/swf/watch_as3.swf", true},
      {u"http://static.video.test/watch_v.SWF?ver=2", true},
      {u"https://static.video.test:8443/a/watch_b/c.swf", true},
      {u"http://static.video.test/swf/player.swf", false},     // no "/watch_"
      {u"http://static.video.test/watch_page.html", false},
      {u"http://www.video.test/swf/watch_as3.swf", false},     // another host
      {u"http://STATIC.video.test/swf/watch_as3.swf", false},  // the host as it is written
      {u"http://static.video.test/x.swf?/watch_", false},      // the query is not the path
      {u"not an address", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.player, IsPlayerFileAddress(c.address, kPlayerHost)) << tw::Utf16ToUtf8(c.address);
  }
  EXPECT_FALSE(IsPlayerFileAddress(u"http://static.video.test/swf/watch_as3.swf", u""));
}

TEST(VideoPlayerCacheTest, TheScanRemovesOnlyPlayerFilesAndExpiringKeepsTheEntry) {
  tw::testing::ScopedPlatformRoot root;
  const FILETIME later = InHours(24);
  const FILETIME never{};
  const char16_t* kept[] = {u"http://static.video.test/swf/player.swf", u"http://www.video.test/swf/watch_as3.swf",
                            u"http://static.video.test/watch_page.html"};
  const char16_t* players[] = {u"http://static.video.test/swf/watch_as3.swf",
                               u"http://static.video.test/watch_v.SWF?ver=2"};
  for (const char16_t* address : kept) ASSERT_TRUE(CommitUrlCacheEntryW(address, nullptr, later, never, NORMAL_CACHE_ENTRY, nullptr, 0, nullptr, nullptr));
  for (const char16_t* address : players) ASSERT_TRUE(CommitUrlCacheEntryW(address, nullptr, later, never, NORMAL_CACHE_ENTRY, nullptr, 0, nullptr, nullptr));
  // A cookie kept under a player file's address is a cookie, not a player.
  ASSERT_TRUE(InternetSetCookieW(u"http://static.video.test/watch_x.swf", u"id", u"1; expires=Fri, 01 Jan 2100 00:00:00 GMT"));

  RefreshPlayerCacheEntries(kPlayerHost);
  for (const char16_t* address : players) EXPECT_FALSE(ExpiryOf(address)) << tw::Utf16ToUtf8(address);
  for (const char16_t* address : kept) EXPECT_TRUE(ExpiryOf(address)) << tw::Utf16ToUtf8(address);
  WCHAR cookie[64] = {};
  DWORD size = 64;
  EXPECT_TRUE(InternetGetCookieW(u"http://static.video.test/watch_x.swf", nullptr, cookie, &size));

  // An entry that must stay expires now: the next request fetches it anew.
  const std::uint64_t before = Ticks(InHours(0));
  ASSERT_TRUE(ExpireCacheEntry(kept[0]));
  ASSERT_TRUE(ExpiryOf(kept[0]));
  EXPECT_LT(*ExpiryOf(kept[0]), Ticks(later));
  EXPECT_GE(*ExpiryOf(kept[0]), before);
  EXPECT_FALSE(ExpireCacheEntry(u"http://static.video.test/never-cached.swf"));
}

TEST(VideoPlayerCacheTest, APagesMovieParameterOnThePlayerHostLeavesTheCacheAndOtherParametersStay) {
  tw::testing::ScopedPlatformRoot root;
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  const char16_t* movie = u"http://static.video.test/swf/watch_as3.swf";
  const char16_t* kept[] = {u"http://static.video.test/swf/watch_capital.swf", u"http://other.video.test/swf/watch_as3.swf"};
  tw::standins::LoopbackHttpServer server;
  server.AddPage("/watch", "<html><body><object><param name=\"movie\" value=\"http://static.video.test/swf/watch_as3.swf\">"
                           "<param name=\"Movie\" value=\"http://static.video.test/swf/watch_capital.swf\"></object>"
                           "<object><param name=\"movie\" value=\"http://other.video.test/swf/watch_as3.swf\"></object>"
                           "</body></html>");
  ASSERT_TRUE(server.Start());
  const FILETIME later = InHours(24);
  for (const char16_t* address : {movie, kept[0], kept[1]})
    ASSERT_TRUE(CommitUrlCacheEntryW(address, nullptr, later, FILETIME{}, NORMAL_CACHE_ENTRY, nullptr, 0, nullptr, nullptr));
  tw::testing::TestWindow window{tw::testing::TestWindowOptions{WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 320, 240}};
  IWebBrowser2* browser = trident_testing::ShowInWebArea(window, server.Url("/watch"));
  ASSERT_NE(browser, nullptr);

  RefreshPagePlayerEntriesFor(browser, kPlayerHost);
  EXPECT_FALSE(ExpiryOf(movie));
  for (const char16_t* address : kept) EXPECT_TRUE(ExpiryOf(address)) << tw::Utf16ToUtf8(address);
  browser->Release();
  CoUninitialize();
}

}  // namespace
