// The privacy templates deciding which cookies the control's fetches keep: a page's own cookies
// and those of a picture from another site, against the loopback server, which is reached as
// "127.0.0.1" (the Internet zone) and as "localhost" (a dotless name: the intranet).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "LoopbackHttpServer.h"
#include "WebControlForTests.h"
#include "platform/com.h"
#include "platform/net/privacy.h"
#include "platform/net/urlcache.h"
#include "platform/net/wininet.h"
#include "platform/net/zones.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"
#include "platform/web.h"

namespace {

using tw::standins::LoopbackHttpServer;

// Each row stores its pair of templates, then asks the two rule functions directly, with no server
// or control involved. The MEDIUM_LOW row splits the third party: its session cookie is kept and
// its lasting one refused. The LOW/NO_COOKIES row shows that the two parties are judged by
// separate settings.
TEST(CookiePrivacyRules, TheInternetZonesTemplatesDecideForEachPartyAndOtherZonesKeepAll) {
  const std::u16string page = u"http://www.example.com/page.html";
  const struct {
    DWORD first, third;
    // A "Lasting" column is the answer when the last argument is true; its neighbour is the same
    // question with false. Sending is judged apart from keeping: under HIGH nothing new is kept,
    // yet sent stays true.
    bool firstKept, firstLastingKept, thirdKept, thirdLastingKept, sent;
  } rows[] = {
      {PRIVACY_TEMPLATE_NO_COOKIES, PRIVACY_TEMPLATE_NO_COOKIES, false, false, false, false, false},
      {PRIVACY_TEMPLATE_HIGH, PRIVACY_TEMPLATE_HIGH, false, false, false, false, true},
      {PRIVACY_TEMPLATE_MEDIUM_HIGH, PRIVACY_TEMPLATE_MEDIUM_HIGH, true, true, false, false, true},
      {PRIVACY_TEMPLATE_MEDIUM, PRIVACY_TEMPLATE_MEDIUM, true, true, false, false, true},
      {PRIVACY_TEMPLATE_MEDIUM_LOW, PRIVACY_TEMPLATE_MEDIUM_LOW, true, true, true, false, true},
      {PRIVACY_TEMPLATE_LOW, PRIVACY_TEMPLATE_LOW, true, true, true, true, true},
      {PRIVACY_TEMPLATE_LOW, PRIVACY_TEMPLATE_NO_COOKIES, true, true, false, false, true},
      {PRIVACY_TEMPLATE_ADVANCED, PRIVACY_TEMPLATE_ADVANCED, true, true, true, true, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.first) + "/" + std::to_string(row.third));
    // The rule functions take no template as an argument, so a failed call here must stop the
    // test, or the row would be judged by settings other than its own.
    ASSERT_EQ(PrivacySetZonePreferenceW(URLZONE_INTERNET, PRIVACY_TYPE_FIRST_PARTY, row.first, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(PrivacySetZonePreferenceW(URLZONE_INTERNET, PRIVACY_TYPE_THIRD_PARTY, row.third, nullptr), ERROR_SUCCESS);
    // The page itself, a picture of its own site on another host, and one of another site.
    EXPECT_EQ(tw::net::PrivacyKeepsCookie(page, u"", false), row.firstKept);
    EXPECT_EQ(tw::net::PrivacyKeepsCookie(u"http://img.example.com/a.png", page, false), row.firstKept);
    EXPECT_EQ(tw::net::PrivacyKeepsCookie(page, u"", true), row.firstLastingKept);
    EXPECT_EQ(tw::net::PrivacyKeepsCookie(u"http://ads.example.net/a.png", page, false), row.thirdKept);
    EXPECT_EQ(tw::net::PrivacyKeepsCookie(u"http://ads.example.net/a.png", page, true), row.thirdLastingKept);
    // The empty second address marks a request for the page itself, with no page around it.
    EXPECT_EQ(tw::net::PrivacySendsCookies(page, u""), row.sent);
    // A site of the intranet keeps its cookies whatever the Internet zone's templates say.
    EXPECT_TRUE(tw::net::PrivacyKeepsCookie(u"http://intranet/a.png", page, true));
    // The zone comes from the address asked about and not from the page around it: the page here
    // is an Internet one, and the answer must stay true even in the NO_COOKIES row.
    EXPECT_TRUE(tw::net::PrivacySendsCookies(u"http://intranet/a.png", page));
  }
}

// Counts the pages completed.
class CompletionSink final : public tw::ComObject<CompletionSink, IDispatch> {
 public:
  // Only ever grows, so a waiter compares it with the value it read before navigating.
  int completes = 0;
  STDMETHOD(GetTypeInfoCount)(UINT* count) override { *count = 0; return S_OK; }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    if (id == DISPID_DOCUMENTCOMPLETE) ++completes;
    return S_OK;
  }
};

// A square 32-bit BMP of one colour.
std::string SolidBmp(int size) {
  std::string file;
  // Writes the low byte first, as BMP fields are stored: put(54, 4) appends 36 00 00 00 in hex.
  auto put = [&file](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  // Four bytes a pixel make each row a multiple of four already, so no row padding is needed. For
  // size 8 this is 256 bytes, and the whole file is 54 + 256 = 310.
  const auto pixels = static_cast<std::uint32_t>(size * size * 4);
  file += "BM";
  // File size, reserved field, offset of the pixels (14 bytes of file header plus 40 of info
  // header), and the info header's own size.
  for (std::uint32_t v : {54 + pixels, 0u, 54u, 40u}) put(v, 4);
  put(size, 4);
  put(size, 4);
  put(1, 2);
  put(32, 2);
  for (std::uint32_t v : {0u, pixels, 2835u, 2835u, 0u, 0u}) put(v, 4);
  // Stored low byte first, so the bytes are blue C0, green 60, red 20 and then FF.
  for (int i = 0; i < size * size; ++i) put(0xFF2060C0u, 4);
  return file;
}

// The cookies kept for the address, as a set of "name=value".
std::set<std::string> KeptFor(const std::string& url) {
  const std::u16string wide = tw::Utf8ToUtf16(url);
  DWORD size = 0;
  // The first call passes no buffer and only learns the size needed. Every result other than
  // ERROR_INSUFFICIENT_BUFFER is taken as no cookies and gives the empty set.
  if (InternetGetCookieW(wide.c_str(), nullptr, nullptr, &size) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return {};
  std::u16string text(size, u'\0');
  if (!InternetGetCookieW(wide.c_str(), nullptr, text.data(), &size)) return {};
  text.resize(size);
  std::set<std::string> kept;
  const std::string narrow = tw::Utf16ToUtf8(text);
  // For "own=1; ownLasting=1" the separator is found at 5, so the next start is 7; no further
  // separator makes end 19, the length, and start becomes 21, which ends the loop. The set makes
  // the order of the cookies irrelevant.
  for (std::size_t start = 0; start < narrow.size();) {
    std::size_t end = narrow.find("; ", start);
    if (end == std::string::npos) end = narrow.size();
    kept.insert(narrow.substr(start, end - start));
    start = end + 2;
  }
  return kept;
}

// One loopback server plays both sites, told apart only by the host name in the address. The
// handler notes each request's head and sets the cookies, the control fetches, and the sink tells
// Visit when a page is done.
class WebCookiePrivacy : public ::testing::Test {
 protected:
  void SetUp() override {
    // S_FALSE, the answer when COM is already up on this thread, fails here too, so each SetUp
    // relies on the CoUninitialize in the TearDown before it.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    server_.SetHandler([this](const tw::standins::LoopbackRequest& request) -> std::optional<std::string> {
      // Max-Age makes a cookie a lasting one; those sent without it are session cookies. The line
      // break is included because this text ends the header block it is appended to.
      const std::string lasting = "; Max-Age=3600; Path=/\r\n";
      {
        std::lock_guard<std::mutex> hold(lock_);
        // A later request for the same target replaces the head, so HeadOf gives the latest one.
        heads_[request.target] = request.head;
      }
      if (request.target == "/own.html")
        return LoopbackHttpServer::MakeResponse(200, "<html><body>own</body></html>",
                                                "Set-Cookie: own=1; Path=/\r\nSet-Cookie: ownLasting=1" + lasting,
                                                "text/html");
      if (request.target == "/host.html")
        return LoopbackHttpServer::MakeResponse(
            200, "<html><body><img src=\"http://127.0.0.1:" + std::to_string(server_.port()) + "/pic.bmp\"></body></html>",
            "Set-Cookie: intranet=1; Path=/\r\n", "text/html");
      if (request.target == "/pic.bmp")
        return LoopbackHttpServer::MakeResponse(200, SolidBmp(8),
                                                "Set-Cookie: third=1; Path=/\r\nSet-Cookie: thirdLasting=1" + lasting,
                                                "image/bmp");
      return std::nullopt;
    });
    ASSERT_TRUE(server_.Start());
    ASSERT_TRUE(control_.emplace().Open(sink_.Get(), window_));
  }
  void TearDown() override {
    // The control's interfaces must be released while COM is still up, which is why it sits in an
    // optional and is not left to the fixture's destructor.
    control_.reset();
    CoUninitialize();
  }

  std::string Internet(const std::string& path) { return "http://127.0.0.1:" + std::to_string(server_.port()) + path; }
  std::string Intranet(const std::string& path) { return "http://localhost:" + std::to_string(server_.port()) + path; }

  // Goes to the address and waits until the page and its pictures are complete.
  bool Visit(const std::string& url) {
    // Read before navigating, so that a completion raised during Navigate itself is counted too.
    const int before = sink_->completes;
    const bool navigated = control_->Navigate(url);
    return navigated && tw::testing::PumpUntil([&] { return sink_->completes > before; });
  }

  // Gives an empty string for a target that was never requested. The copy is made under the lock
  // because the handler writes the same map.
  std::string HeadOf(const std::string& target) {
    std::lock_guard<std::mutex> hold(lock_);
    return heads_[target];
  }

  LoopbackHttpServer server_;
  std::mutex lock_;
  std::map<std::string, std::string> heads_;
  tw::testing::TestWindow window_{tw::testing::TestWindowOptions{WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 420, 340}};
  std::optional<web_testing::AdvisedWebControl> control_;
  tw::ComRef<CompletionSink> sink_ = CompletionSink::Make();
};

TEST_F(WebCookiePrivacy, APagesOwnCookiesAndAnotherSitesPictureCookiesAreKeptAsTheTemplatesSay) {
  const struct {
    DWORD first, third;
    std::set<std::string> kept;  // of the Internet site, after its page and a picture on another site's page
  } rows[] = {
      {PRIVACY_TEMPLATE_MEDIUM, PRIVACY_TEMPLATE_MEDIUM, {"own=1", "ownLasting=1"}},
      {PRIVACY_TEMPLATE_NO_COOKIES, PRIVACY_TEMPLATE_NO_COOKIES, {}},
      {PRIVACY_TEMPLATE_MEDIUM_LOW, PRIVACY_TEMPLATE_MEDIUM_LOW, {"own=1", "ownLasting=1", "third=1"}},
      {PRIVACY_TEMPLATE_LOW, PRIVACY_TEMPLATE_LOW, {"own=1", "ownLasting=1", "third=1", "thirdLasting=1"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.first) + "/" + std::to_string(row.third));
    // Max-Age=0 deletes a cookie. Without this, own=1 from the MEDIUM row would still be there
    // when the NO_COOKIES row expects an empty set.
    for (const char16_t* name : {u"own", u"ownLasting", u"third", u"thirdLasting"})
      InternetSetCookieW(tw::Utf8ToUtf16(Internet("/")).c_str(), nullptr, (std::u16string(name) + u"=; Max-Age=0; Path=/").c_str());
    // Cleared as well, so that finding intranet=1 below proves this row's visit stored it.
    InternetSetCookieW(tw::Utf8ToUtf16(Intranet("/")).c_str(), nullptr, u"intranet=; Max-Age=0; Path=/");
    ASSERT_EQ(PrivacySetZonePreferenceW(URLZONE_INTERNET, PRIVACY_TYPE_FIRST_PARTY, row.first, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(PrivacySetZonePreferenceW(URLZONE_INTERNET, PRIVACY_TYPE_THIRD_PARTY, row.third, nullptr), ERROR_SUCCESS);
    ASSERT_TRUE(Visit(Internet("/own.html")));
    ASSERT_TRUE(Visit(Intranet("/host.html")));
    EXPECT_EQ(KeptFor(Internet("/")), row.kept);
    // The intranet page's own cookie is kept whatever the Internet zone's templates say.
    EXPECT_EQ(KeptFor(Intranet("/")), std::set<std::string>{"intranet=1"});
  }
}

TEST_F(WebCookiePrivacy, UnderNoCookiesTheCookiesKeptBeforeDoNotGoOut) {
  // The server never sets this cookie, so seeing it in a request shows that it came from the
  // store.
  ASSERT_TRUE(InternetSetCookieW(tw::Utf8ToUtf16(Internet("/")).c_str(), nullptr, u"before=1; Path=/"));
  ASSERT_TRUE(Visit(Internet("/own.html")));
  // The leading line break ties the match to the start of a header line, and the text wants
  // before=1 as the first pair in it.
  EXPECT_NE(HeadOf("/own.html").find("\r\nCookie: before=1"), std::string::npos);
  ASSERT_EQ(PrivacySetZonePreferenceW(URLZONE_INTERNET, PRIVACY_TYPE_FIRST_PARTY, PRIVACY_TEMPLATE_NO_COOKIES, nullptr),
            ERROR_SUCCESS);
  ASSERT_TRUE(Visit(Internet("/own.html")));
  // Looks for the header with no cookie name, so own=1 from the first visit may not go out either.
  // Had the second visit sent no request, the first head would still be in the map and fail this
  // check.
  EXPECT_EQ(HeadOf("/own.html").find("\r\nCookie:"), std::string::npos);
}

}  // namespace
