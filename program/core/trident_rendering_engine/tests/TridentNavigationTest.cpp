// A page's navigation as its WebBrowser control sees it, over a control that records the calls
// and can stay busy; the busy retries run on the virtual clock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "TridentNavigation.h"
#include "TridentPageTestSupport.h"
#include "base/LegacyHelpers.h"
#include "platform/com.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/VirtualClock.h"

namespace {

constexpr HRESULT kBusy = HRESULT(0x800700AA);
constexpr HRESULT kSyntaxError = HRESULT(0x80020101);

// Every navigation the control is asked, with its headers and post data.
using RecordingControl = trident_testing::RecordingControl;

TEST(TridentNavigationTest, HomeIsReplacedByTheHomePage) {
  EXPECT_EQ(u"https://home.test/", ResolveHomeAddress(u"about:home", u"https://home.test/"));
  EXPECT_EQ(u"about:blank", ResolveHomeAddress(u"about:blank", u"https://home.test/"));
  EXPECT_EQ(u"about:homeX", ResolveHomeAddress(u"about:homeX", u"https://home.test/"));
}

TEST(TridentNavigationTest, JavaScriptAddressesRunDecodedThenAsTyped) {
  struct {
    const char16_t* address;
    std::vector<HRESULT> answers;
    std::vector<std::u16string> expectedScripts;
    bool ran;
  } const rows[] = {
      {u"javascript:alert(1)", {S_OK}, {u"javascript:alert(1)"}, true},
      {u"JavaScript:f()", {S_OK}, {u"JavaScript:f()"}, true},
      {u"javascript:alert(%22hi%22)", {S_OK}, {u"javascript:alert(\"hi\")"}, true},
      // The decoded form is no script: the text as typed is tried.
      {u"javascript:x='%27'", {kSyntaxError, S_OK}, {u"javascript:x='''", u"javascript:x='%27'"}, true},
      {u"javascript:x='%27'", {kSyntaxError, kSyntaxError}, {u"javascript:x='''", u"javascript:x='%27'"}, false},
      // Any other failure of the decoded script ends the attempt.
      {u"javascript:f(%20)", {E_FAIL}, {u"javascript:f( )"}, false},
      {u"javascript:broken(", {kSyntaxError}, {u"javascript:broken("}, false},
      {u"http://page.test/", {}, {}, false},
      {u"javascript", {}, {}, false},
  };
  for (const auto& row : rows) {
    std::vector<std::u16string> scripts;
    std::size_t next = 0;
    const bool ran = RunJavaScriptAddress(row.address, [&](const std::u16string& script) {
      scripts.push_back(script);
      return next < row.answers.size() ? row.answers[next++] : E_UNEXPECTED;
    });
    const std::string name(row.address, row.address + std::char_traits<char16_t>::length(row.address));
    EXPECT_EQ(row.ran, ran) << name;
    EXPECT_EQ(row.expectedScripts, scripts) << name;
  }
  // Without a script hook nothing runs and the address is loaded.
  EXPECT_FALSE(RunJavaScriptAddress(u"javascript:alert(1)", RunPageScript()));
}

TEST(TridentNavigationTest, PostsCarryTheirDataAndHeadersOthersNavigatePlainly) {
  tw::testing::ScopedPlatformRoot root;
  RecordingControl control;
  EXPECT_EQ(S_OK, NavigateControl(&control, {u"http://a.test/", false, {}, {}}));
  EXPECT_EQ(S_OK, NavigateControl(&control, {u"http://b.test/form", true,
                                             u"Content-Type: application/x-www-form-urlencoded\n", "q=1&r=2"}));
  // A post with neither headers nor data is an ordinary navigation.
  EXPECT_EQ(S_OK, NavigateControl(&control, {u"http://c.test/", true, {}, {}}));
  ASSERT_EQ(3u, control.navigations.size());
  EXPECT_EQ(u"Navigate", control.navigations[0].method);
  EXPECT_EQ(u"http://a.test/", control.navigations[0].address);
  EXPECT_EQ(u"Navigate2", control.navigations[1].method);
  EXPECT_EQ(u"Content-Type: application/x-www-form-urlencoded\n", control.navigations[1].headers);
  EXPECT_EQ("q=1&r=2", control.navigations[1].postData);
  EXPECT_EQ(u"Navigate", control.navigations[2].method);
}

TEST(TridentNavigationTest, ABusyControlIsAskedAgainEvery100MsAtMost150Times) {
  tw::testing::ScopedPlatformRoot root;
  struct {
    int busyAnswers;
    std::size_t expectedCalls;
    HRESULT expected;
  } const rows[] = {{3, 4, S_OK}, {149, 150, S_OK}, {1000, 150, kBusy}};
  for (const auto& row : rows) {
    tw::testing::VirtualClock clock;
    RecordingControl control;
    control.busyAnswers = row.busyAnswers;
    const DWORD start = GetTickCount();
    HRESULT result = E_UNEXPECTED;
    std::thread navigation([&] { result = NavigateControl(&control, {u"http://busy.test/", false, {}, {}}); });
    // Each retry waits one 100 ms step of the clock, never the real time.
    for (std::size_t wait = 1; wait < row.expectedCalls; ++wait) {
      ASSERT_TRUE(clock.WaitForSleepers(1)) << row.busyAnswers << " wait " << wait;
      clock.Advance(100);
    }
    navigation.join();
    EXPECT_EQ(row.expected, result) << row.busyAnswers;
    EXPECT_EQ(row.expectedCalls, control.navigations.size()) << row.busyAnswers;
    EXPECT_EQ(DWORD(100 * (row.expectedCalls - 1)), GetTickCount() - start) << row.busyAnswers;
  }
}

}  // namespace
