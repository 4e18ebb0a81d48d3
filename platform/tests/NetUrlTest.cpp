// URL cracking and Internet time.
#include <gtest/gtest.h>

#include <string>

#include "platform/net.h"

namespace {

struct Cracked {
  BOOL ok;
  std::u16string scheme, host, user, password, path, extra;
  INTERNET_SCHEME kind;
  INTERNET_PORT port;
};

Cracked Crack(const std::u16string& url, DWORD flags = 0) {
  WCHAR scheme[32], host[256], user[128], password[128], path[2048], extra[1000];
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszScheme = scheme;
  parts.dwSchemeLength = 32;
  parts.lpszHostName = host;
  parts.dwHostNameLength = 256;
  parts.lpszUserName = user;
  parts.dwUserNameLength = 128;
  parts.lpszPassword = password;
  parts.dwPasswordLength = 128;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = 2048;
  parts.lpszExtraInfo = extra;
  parts.dwExtraInfoLength = 1000;
  Cracked c{InternetCrackUrlW(url.c_str(), 0, flags, &parts)};
  if (!c.ok) return c;
  c.scheme.assign(scheme, parts.dwSchemeLength);
  c.host.assign(host, parts.dwHostNameLength);
  c.user.assign(user, parts.dwUserNameLength);
  c.password.assign(password, parts.dwPasswordLength);
  c.path.assign(path, parts.dwUrlPathLength);
  c.extra.assign(extra, parts.dwExtraInfoLength);
  c.kind = parts.nScheme;
  c.port = parts.nPort;
  return c;
}

TEST(NetUrl, CrackSplitsEveryPartWithTheSchemesDefaultPort) {
  Cracked c = Crack(u"https://me:secret@Example.com:8443/a/b.html?q=1#top");
  ASSERT_TRUE(c.ok);
  EXPECT_EQ(c.scheme, u"https");
  EXPECT_EQ(c.kind, INTERNET_SCHEME_HTTPS);
  EXPECT_EQ(c.host, u"Example.com");
  EXPECT_EQ(c.port, 8443);
  EXPECT_EQ(c.user, u"me");
  EXPECT_EQ(c.password, u"secret");
  EXPECT_EQ(c.path, u"/a/b.html");
  EXPECT_EQ(c.extra, u"?q=1#top");

  struct Case {
    const char16_t* url;
    INTERNET_SCHEME kind;
    INTERNET_PORT port;
    const char16_t* host;
    const char16_t* path;
  } cases[] = {
      {u"http://host", INTERNET_SCHEME_HTTP, 80, u"host", u""},
      {u"ftp://files.example/pub", INTERNET_SCHEME_FTP, 21, u"files.example", u"/pub"},
      {u"http://[::1]:81/x", INTERNET_SCHEME_HTTP, 81, u"[::1]", u"/x"},
      {u"mailto:someone@example.com", INTERNET_SCHEME_MAILTO, 0, u"", u"someone@example.com"},
      {u"about:blank", INTERNET_SCHEME_UNKNOWN, 0, u"", u"blank"},
  };
  for (const Case& e : cases) {
    Cracked r = Crack(e.url);
    ASSERT_TRUE(r.ok) << std::string(e.url, e.url + std::char_traits<char16_t>::length(e.url)).size();
    EXPECT_EQ(r.kind, e.kind);
    EXPECT_EQ(r.port, e.port);
    EXPECT_EQ(r.host, e.host);
    EXPECT_EQ(r.path, e.path);
  }
}

TEST(NetUrl, CrackRefusesWhatIsNoUrlAndPartsThatDoNotFit) {
  for (const char16_t* bad : {u"http://", u"no scheme here", u"http://host:99999/", u":nothing"}) {
    EXPECT_FALSE(Crack(bad).ok);
  }
  WCHAR scheme[4];
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszScheme = scheme;
  parts.dwSchemeLength = 4;
  EXPECT_FALSE(InternetCrackUrlW(u"https://x/", 0, 0, &parts));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(NetUrl, CrackPointsIntoTheUrlOrDecodes) {
  const std::u16string url = u"http://h/a%20b?x=%41";
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = 1;
  parts.dwUrlPathLength = 1;
  ASSERT_TRUE(InternetCrackUrlW(url.c_str(), 0, 0, &parts));
  EXPECT_EQ(parts.lpszHostName, url.c_str() + 7);
  EXPECT_EQ(parts.dwHostNameLength, 1u);
  EXPECT_EQ(std::u16string(parts.lpszUrlPath, parts.dwUrlPathLength), u"/a%20b");

  Cracked decoded = Crack(url, ICU_DECODE);
  EXPECT_EQ(decoded.path, u"/a b");
  EXPECT_EQ(decoded.extra, u"?x=A");
}

TEST(NetTime, ReadsTheHttpAndFeedDateForms) {
  struct Case {
    const char16_t* text;
    WORD year, month, day, hour, minute, second, dayOfWeek;
  } cases[] = {
      {u"Sun, 06 Nov 1994 08:49:37 GMT", 1994, 11, 6, 8, 49, 37, 0},
      {u"Sunday, 06-Nov-94 08:49:37 GMT", 1994, 11, 6, 8, 49, 37, 0},
      {u"Sun Nov  6 08:49:37 1994", 1994, 11, 6, 8, 49, 37, 0},
      {u"Mon, 01 Jan 2024 00:30:00 +0900", 2023, 12, 31, 15, 30, 0, 0},
      {u"Tue, 02 Jan 2024 10:00:00 EST", 2024, 1, 2, 15, 0, 0, 2},
  };
  for (const Case& c : cases) {
    SYSTEMTIME t{};
    ASSERT_TRUE(InternetTimeToSystemTimeW(c.text, &t, 0));
    EXPECT_EQ(t.wYear, c.year);
    EXPECT_EQ(t.wMonth, c.month);
    EXPECT_EQ(t.wDay, c.day);
    EXPECT_EQ(t.wHour, c.hour);
    EXPECT_EQ(t.wMinute, c.minute);
    EXPECT_EQ(t.wSecond, c.second);
    EXPECT_EQ(t.wDayOfWeek, c.dayOfWeek);
  }
  SYSTEMTIME t{2000, 1, 0, 1, 0, 0, 0, 0};
  EXPECT_FALSE(InternetTimeToSystemTimeW(u"not a date", &t, 0));
  EXPECT_EQ(t.wYear, 0);
}

}  // namespace
