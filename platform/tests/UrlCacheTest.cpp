// The URL cache and its cookies: entries enumerated by pattern with the size asked for, deleted
// while enumerated, kept across runs through the index (a damaged index set aside), and cookies
// by domain and path, the lasting ones kept across runs and the session ones not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/src/net/UrlCacheIndex.h"
#include "platform/com.h"
#include "platform/net/urlcache.h"
#include "platform/root.h"
#include "platform/registry.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/VirtualClock.h"
#include "platform/utf16.h"

namespace {

FILETIME Ticks(ULONGLONG ticks) { return FILETIME{DWORD(ticks), DWORD(ticks >> 32)}; }

void Commit(const std::u16string& url, DWORD type, const std::u16string& headers = u"") {
  ASSERT_TRUE(CommitUrlCacheEntryW(url.c_str(), nullptr, Ticks(0), Ticks(0), type, headers.c_str(), DWORD(headers.size()),
                                   nullptr, nullptr));
}

// The addresses of the entries matching the pattern, read the way the engine's clearing reads
// them: a 4096-byte buffer, a larger one when a call asks for it.
std::vector<std::u16string> Enumerate(LPCWSTR pattern, int* regrown = nullptr) {
  std::vector<std::u16string> urls;
  std::vector<BYTE> buffer(4096);
  auto* entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
  DWORD size = DWORD(buffer.size());
  HANDLE find = FindFirstUrlCacheEntryW(pattern, entry, &size);
  if (!find && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    if (regrown) ++*regrown;
    buffer.resize(size);
    entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
    find = FindFirstUrlCacheEntryW(pattern, entry, &size);
  }
  if (!find) {
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_ITEMS));
    return urls;
  }
  for (;;) {
    urls.push_back(reinterpret_cast<const char16_t*>(entry->lpszSourceUrlName));
    size = DWORD(buffer.size());
    if (FindNextUrlCacheEntryW(find, entry, &size)) continue;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    if (regrown) ++*regrown;
    buffer.resize(size);
    entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
    if (!FindNextUrlCacheEntryW(find, entry, &size)) break;
  }
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_ITEMS));
  EXPECT_TRUE(FindCloseUrlCache(find));
  return urls;
}

std::u16string CookiesOf(LPCWSTR url) {
  DWORD size = 0;
  if (InternetGetCookieW(url, nullptr, nullptr, &size) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return u"";
  std::u16string text(size, u'\0');
  EXPECT_TRUE(InternetGetCookieW(url, nullptr, reinterpret_cast<LPWSTR>(text.data()), &size));
  text.resize(size);
  return text;
}

// A new run of the program: the cache is read again from its index.
void Restart() { tw::ResetPlatformState(); }

TEST(UrlCache, EntriesAreEnumeratedByPatternWithTheSizeAskedForAndDeletedAsTheyGo) {
  tw::testing::ScopedPlatformRoot root;
  EXPECT_TRUE(Enumerate(nullptr).empty());  // an empty cache ends at once
  Commit(u"http://a.test/page.html", NORMAL_CACHE_ENTRY);
  Commit(u"http://a.test/big.css", NORMAL_CACHE_ENTRY, std::u16string(3000, u'h'));  // over 4096 bytes
  Commit(u"Cookie:user@a.test/", COOKIE_CACHE_ENTRY | NORMAL_CACHE_ENTRY);
  Commit(u"Visited:user@http://a.test/page.html", URLHISTORY_CACHE_ENTRY | NORMAL_CACHE_ENTRY);
  int regrown = 0;
  EXPECT_EQ(Enumerate(nullptr, &regrown).size(), 4u);
  EXPECT_EQ(regrown, 1);
  EXPECT_EQ(Enumerate(u"cookie:"), std::vector<std::u16string>{u"Cookie:user@a.test/"});

  DWORD size = 0;
  EXPECT_FALSE(GetUrlCacheEntryInfoW(u"http://a.test/big.css", nullptr, &size));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> buffer(size);
  auto* entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
  ASSERT_TRUE(GetUrlCacheEntryInfoW(u"http://a.test/big.css", entry, &size));
  EXPECT_EQ(entry->dwHeaderInfoSize, 3000u);
  EXPECT_EQ(entry->CacheEntryType, DWORD(NORMAL_CACHE_ENTRY));

  // Temporary files go, one by one while enumerated; cookies and history stay.
  std::vector<BYTE> page(8192);
  entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(page.data());
  size = DWORD(page.size());
  HANDLE find = FindFirstUrlCacheEntryW(nullptr, entry, &size);
  ASSERT_TRUE(find);
  do {
    if (!(entry->CacheEntryType & (COOKIE_CACHE_ENTRY | URLHISTORY_CACHE_ENTRY))) {
      EXPECT_TRUE(DeleteUrlCacheEntryW(entry->lpszSourceUrlName));
    }
    size = DWORD(page.size());
  } while (FindNextUrlCacheEntryW(find, entry, &size));
  FindCloseUrlCache(find);
  EXPECT_EQ(Enumerate(nullptr),
            (std::vector<std::u16string>{u"Cookie:user@a.test/", u"Visited:user@http://a.test/page.html"}));
  EXPECT_FALSE(DeleteUrlCacheEntryW(u"http://a.test/page.html"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST(UrlCache, TemporaryFilesPastTheLimitGoOldestFirstWithTheirBodiesAndCookiesAndHistoryStay) {
  tw::testing::ScopedPlatformRoot root;
  tw::testing::VirtualClock clock;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Cache\\Content",
                            0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD limitKilobytes = 3;
  RegSetValueExW(key, u"CacheLimit", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&limitKilobytes), sizeof limitKilobytes);
  RegCloseKey(key);
  const std::filesystem::path content = tw::PlatformRoot() + "/UrlCache/Content";
  std::filesystem::create_directories(content);
  auto commitBody = [&](const std::string& name, std::size_t bytes) {
    const std::filesystem::path body = content / name;
    std::ofstream(body, std::ios::binary) << std::string(bytes, 'x');
    const std::u16string url = u"http://a.test/" + tw::Utf8ToUtf16(name), file = tw::Utf8ToUtf16(body.string());
    EXPECT_TRUE(CommitUrlCacheEntryW(url.c_str(), file.c_str(), Ticks(0), Ticks(0), NORMAL_CACHE_ENTRY, u"", 0,
                                     nullptr, nullptr));
    clock.Advance(1000);
    return body;
  };
  Commit(u"Cookie:user@a.test/", COOKIE_CACHE_ENTRY | NORMAL_CACHE_ENTRY);
  Commit(u"Visited:user@http://a.test/one", URLHISTORY_CACHE_ENTRY | NORMAL_CACHE_ENTRY);
  const auto one = commitBody("one", 1000);
  const auto two = commitBody("two", 1000);
  const auto three = commitBody("three", 1000);
  EXPECT_EQ(Enumerate(u"http:").size(), 3u);  // 3000 bytes fit in 3 KB
  // The fourth thousand is past the limit: the oldest goes, with its body.
  commitBody("four", 1000);
  EXPECT_EQ(Enumerate(u"http:"), (std::vector<std::u16string>{u"http://a.test/four", u"http://a.test/three",
                                                               u"http://a.test/two"}));
  EXPECT_FALSE(std::filesystem::exists(one));
  EXPECT_TRUE(std::filesystem::exists(two));
  // One entry larger than the rest together makes room for itself alone, and stays.
  commitBody("huge", 5000);
  EXPECT_EQ(Enumerate(u"http:"), std::vector<std::u16string>{u"http://a.test/huge"});
  EXPECT_FALSE(std::filesystem::exists(three));
  EXPECT_EQ(Enumerate(u"cookie:").size(), 1u);
  EXPECT_EQ(Enumerate(u"visited:").size(), 1u);
  // The limit holds after a restart, against the entries read back from the index.
  Restart();
  commitBody("five", 10);
  EXPECT_EQ(Enumerate(u"http:"), std::vector<std::u16string>{u"http://a.test/five"});
}

TEST(UrlCache, EntriesOutlastTheRunAndADamagedIndexIsSetAside) {
  tw::testing::ScopedPlatformRoot root;
  Commit(u"http://a.test/kept\twith a tab", NORMAL_CACHE_ENTRY, u"Content-Type: text/html\r\n");
  Restart();
  EXPECT_EQ(Enumerate(nullptr), std::vector<std::u16string>{u"http://a.test/kept\twith a tab"});

  const std::string index = tw::PlatformRoot() + "/UrlCache/index.dat";
  std::ofstream(index, std::ios::binary | std::ios::trunc) << "TarnwickUrlCache 1\nnot an entry\n";
  Restart();
  testing::internal::CaptureStderr();
  EXPECT_TRUE(Enumerate(nullptr).empty());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("damaged"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(index + ".damaged"));
}

TEST(UrlCache, CookiesAreAnsweredByDomainAndPathAndOnlyLastingOnesOutlastTheRun) {
  tw::testing::ScopedPlatformRoot root;
  EXPECT_TRUE(InternetSetCookieW(u"http://www.site.test/a/page", nullptr, u"session=1"));
  EXPECT_TRUE(InternetSetCookieW(u"http://www.site.test/", nullptr,
                                 u"lasting=2; expires=Fri, 01 Jan 2100 00:00:00 GMT; domain=.site.test"));
  EXPECT_TRUE(InternetSetCookieW(u"http://www.site.test/", nullptr, u"deep=3; path=/a/b"));
  EXPECT_FALSE(InternetSetCookieW(u"http://www.site.test/", nullptr, u"stolen=4; domain=other.test"));
  // The longer paths first.
  EXPECT_EQ(CookiesOf(u"http://www.site.test/a/b/c"), u"deep=3; lasting=2; session=1");
  EXPECT_EQ(CookiesOf(u"http://img.site.test/"), u"lasting=2");
  EXPECT_EQ(CookiesOf(u"http://other.test/"), u"");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_ITEMS));
  EXPECT_EQ(Enumerate(u"cookie:").size(), 3u);

  // An expiry in the past takes a cookie away.
  EXPECT_TRUE(InternetSetCookieW(u"http://www.site.test/", nullptr, u"deep=; path=/a/b; max-age=0"));
  EXPECT_EQ(CookiesOf(u"http://www.site.test/a/b/c"), u"lasting=2; session=1");

  Restart();
  EXPECT_EQ(CookiesOf(u"http://www.site.test/a/b/c"), u"lasting=2");
}

TEST(UrlCache, ASecureCookieGoesToEncryptedAddressesOnlyAlsoAfterARestart) {
  tw::testing::ScopedPlatformRoot root;
  EXPECT_TRUE(InternetSetCookieW(u"https://www.site.test/", nullptr,
                                 u"token=9; Secure; expires=Fri, 01 Jan 2100 00:00:00 GMT"));
  EXPECT_TRUE(InternetSetCookieW(u"https://www.site.test/", nullptr, u"plain=1; expires=Fri, 01 Jan 2100 00:00:00 GMT"));
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(CookiesOf(u"HTTPS://www.site.test/page"), u"token=9; plain=1") << run;
    EXPECT_EQ(CookiesOf(u"http://www.site.test/page"), u"plain=1") << run;
    Restart();
  }
}

TEST(UrlCache, TheHistoryStoreKeepsVisitedAddressesAndClearsOnlyThem) {
  tw::testing::ScopedPlatformRoot root;
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  {
    IUrlHistoryStg2* history = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_CUrlHistory, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IUrlHistoryStg2),
                               reinterpret_cast<void**>(&history)),
              S_OK);
    EXPECT_EQ(history->AddUrl(u"http://a.test/seen", u"Seen", 0), S_OK);
    EXPECT_EQ(history->QueryUrl(u"http://a.test/seen", 0, nullptr), S_OK);
    EXPECT_EQ(history->QueryUrl(u"http://a.test/other", 0, nullptr), S_FALSE);
    Commit(u"http://a.test/seen", NORMAL_CACHE_ENTRY);
    ASSERT_TRUE(InternetSetCookieW(u"http://a.test/", nullptr, u"id=1"));
    EXPECT_EQ(history->ClearHistory(), S_OK);
    EXPECT_EQ(history->QueryUrl(u"http://a.test/seen", 0, nullptr), S_FALSE);
    history->Release();
  }
  EXPECT_EQ(Enumerate(nullptr), (std::vector<std::u16string>{u"Cookie:user@a.test/", u"http://a.test/seen"}));
  CoUninitialize();
}

TEST(UrlCacheIndex, WhatIsWrittenReadsBackAsTheSameEntries) {
  tw::net::UrlCacheRecords records;
  tw::net::UrlCacheRecord r;
  r.url = u"http://a.test/\\odd\r\nname";
  r.headers = u"X: \u65E5\u672C\t1\n";
  r.type = COOKIE_CACHE_ENTRY;
  r.expire = 123456789012345ULL;
  records[r.url] = r;
  const std::string written = tw::net::WriteUrlCacheIndex(records);
  EXPECT_EQ(tw::net::ReadUrlCacheIndex(written), records);
  for (const char* damaged : {"", "TarnwickUrlCache 2\n", "TarnwickUrlCache 1\n1\t0\t0\t0\t0\tu\t\t\t", 
                              "TarnwickUrlCache 1\nzz\t0\t0\t0\t0\tu\t\t\t\n", "TarnwickUrlCache 1\n1\t0\t0\t0\t0\t\\q\t\t\t\n"})
    EXPECT_FALSE(tw::net::ReadUrlCacheIndex(damaged)) << damaged;
}

}  // namespace
