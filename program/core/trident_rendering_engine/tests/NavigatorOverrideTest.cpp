// What a Trident page's script reads of its navigator: the thread's user agent cut into
// appCodeName and appVersion, else the installed Internet Explorer's text with the version the
// compatibility list gives the page; through the web area's real window, patched once.
#include <gtest/gtest.h>

#include <string>

#include "CompatList.h"
#include "LoopbackHttpServer.h"
#include "NavigatorOverride.h"
#include "TridentUserAgentStore.h"
#include "WebAreaTestPage.h"
#include "platform/com.h"
#include "platform/registry.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"
#include "platform/web.h"

namespace {

constexpr char16_t kIe7Agent[] = u"Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.1)";
constexpr char16_t kIe9Agent[] = u"Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)";

// An ASSERT in here only returns from this helper, so it has to stay a void function, and the
// calling test runs on after a failure.
void InstallIe(const std::u16string& version) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Internet Explorer", 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &key, nullptr));
  // The size is in bytes and counts the closing null, as REG_SZ data should: "9.0.8112.16421" has
  // 14 characters, so (14 + 1) * 2 = 30.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"svcVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                                          DWORD((version.size() + 1) * 2)));
  RegCloseKey(key);
}

// The list with one site in it, its parts kept in memory.
void ListSite(const std::u16string& address) {
  CompatList::Sources sources;
  sources.uriDomain = [](const std::u16string&) { return std::optional<std::u16string>(); };
  sources.urlZone = [](const std::u16string&) { return 3; };
  sources.storedDomains = [] { return std::vector<std::u16string>(); };
  // Storing and removing do nothing, so toggling a site leaves no trace outside the list object
  // itself.
  sources.storeDomain = [](const std::u16string&) {};
  sources.unstoreDomain = [](const std::u16string&) {};
  sources.microsoftDomains = [] { return std::vector<std::u16string>(); };
  // The list is one shared instance, so Configure comes first: Toggle must work on these sources
  // and not on those an earlier test left behind.
  CompatList::Instance().Configure(true, std::move(sources));
  CompatList::Instance().Toggle(address);
}

// All three parameters are bool, so a swapped pair would compile unnoticed. Of the combinations
// used here, only (false, true, true) lets the navigator's text be rewritten.
TridentBrowserOptions Switched(bool display, bool switching, bool fix) {
  TridentBrowserOptions options;
  options.displayCompatibilityMode = display;
  options.enableSwitchingIE7CompatibilityMode = switching;
  options.fixUserAgentIE7Compat = fix;
  return options;
}

TEST(NavigatorOverrideTest, TheThreadsUserAgentGivesTheThreePropertiesAndTheSwitchesDecide) {
  const TridentBrowserOptions on = Switched(false, true, true);
  // The appName row is the control: with the same agent and switches its text must come back as it
  // was answered.
  struct Case {
    DISPID id;
    const char16_t* expected;
  } cases[] = {{DISPID_NAVIGATOR_APPCODENAME, u"Mozilla"},
               {DISPID_NAVIGATOR_APPVERSION, u"4.0 (compatible; MSIE 7.0; Windows NT 6.1)"},
               {DISPID_NAVIGATOR_USERAGENT, kIe7Agent},
               {DISPID_NAVIGATOR_APPNAME, u"as answered"}};
  for (const Case& c : cases)
    EXPECT_EQ(RewriteNavigatorText(c.id, u"as answered", kIe7Agent, u"http://a.example/", &on), c.expected) << c.id;
  // Each entry differs from the working combination in exactly one switch, which shows that any
  // one of them is enough to leave the text alone.
  for (const TridentBrowserOptions& off : {Switched(true, true, true), Switched(false, false, true), Switched(false, true, false)})
    EXPECT_EQ(RewriteNavigatorText(DISPID_NAVIGATOR_USERAGENT, u"as answered", kIe7Agent, u"http://a.example/", &off),
              u"as answered");
  // Without options the text also stays as answered, so a null pointer counts as switched off.
  EXPECT_EQ(RewriteNavigatorText(DISPID_NAVIGATOR_USERAGENT, u"as answered", kIe7Agent, u"http://a.example/", nullptr),
            u"as answered");
}

TEST(NavigatorOverrideTest, WithoutAThreadAgentAListedPageReadsVersionSevenAndAnotherTheInstalledOne) {
  InstallIe(u"9.0.8112.16421");
  ListSite(u"http://listed.example/page");
  const TridentBrowserOptions on = Switched(false, true, true);
  // The empty third argument means that the thread has no agent. The site was listed through /page
  // and is asked about through /other, so the match isn't on the whole address. Mozilla/5.0
  // becomes 4.0 and MSIE 9.0 becomes 7.0, while Trident/5.0 stays.
  EXPECT_EQ(RewriteNavigatorText(DISPID_NAVIGATOR_USERAGENT, kIe9Agent, u"", u"http://listed.example/other", &on),
            u"Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.1; Trident/5.0)");
  // For an unlisted page the installed 9.0.8112.16421 gives MSIE 9.0, which the text already says,
  // so it comes back equal.
  EXPECT_EQ(RewriteNavigatorText(DISPID_NAVIGATOR_USERAGENT, kIe9Agent, u"", u"http://elsewhere.example/", &on), kIe9Agent);
  EXPECT_EQ(RewriteNavigatorText(DISPID_NAVIGATOR_APPCODENAME, u"Mozilla", u"", u"http://listed.example/", &on),
            u"Mozilla");
}

// The web area's control on a page of the loopback server, with a window to show it in.
class NavigatorThroughTheWebArea : public ::testing::Test {
 protected:
  // A failed ASSERT here skips the test body but not TearDown, which is why TearDown checks
  // browser_ for null.
  void SetUp() override {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    server_.AddPage("/page.html", "<html><head><title>Page</title></head><body>text</body></html>");
    ASSERT_TRUE(server_.Start());
    browser_ = trident_testing::ShowInWebArea(window_, server_.Url("/page.html"));
    ASSERT_NE(browser_, nullptr);
  }
  // The thread's agent would outlive the fixture, so it is forgotten here even if a test stopped
  // early. The control has to be released before CoUninitialize ends COM on this thread.
  void TearDown() override {
    ForgetThreadUserAgent(nullptr);
    if (browser_) browser_->Release();
    CoUninitialize();
  }

  // Returns a reference that the caller must release, or null when the document or its window
  // can't be had.
  IHTMLWindow2* Window() {
    IDispatch* dispatch = nullptr;
    IHTMLDocument2* document = nullptr;
    IHTMLWindow2* window = nullptr;
    if (browser_->get_Document(&dispatch) == S_OK && dispatch) {
      dispatch->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document));
      dispatch->Release();
    }
    if (document) {
      document->get_parentWindow(&window);
      document->Release();
    }
    return window;
  }

  // What the page's script reads: window.navigator's property, through IDispatch.
  std::u16string Read(bool clientInformation, DISPID id) {
    IHTMLWindow2* window = Window();
    if (!window) return u"(no window)";
    IOmNavigator* navigator = nullptr;
    // Both getters lead to a navigator, and a page may use either, so the tests read through each
    // of them.
    clientInformation ? window->get_clientInformation(&navigator) : window->get_navigator(&navigator);
    window->Release();
    if (!navigator) return u"(no navigator)";
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // The call's result isn't checked: the variant starts out empty, so a failed call ends up as
    // "(no text)" below.
    navigator->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr);
    navigator->Release();
    // The text is copied before VariantClear frees the BSTR it came from.
    std::u16string text = result.vt == VT_BSTR && result.bstrVal ? std::u16string(result.bstrVal) : u"(no text)";
    VariantClear(&result);
    return text;
  }

  tw::standins::LoopbackHttpServer server_;
  tw::testing::TestWindow window_{tw::testing::TestWindowOptions{WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 320, 240}};
  IWebBrowser2* browser_ = nullptr;
};

TEST_F(NavigatorThroughTheWebArea, ThePatchedWindowsNavigatorAnswersTheThreadsAgentAndIsWrittenOnce) {
  const std::u16string before = Read(false, DISPID_NAVIGATOR_USERAGENT);
  ASSERT_FALSE(before.empty());
  // If the control already answered this agent, the checks after SetThreadUserAgent would pass
  // without any override.
  ASSERT_NE(before, kIe7Agent);
  const TridentBrowserOptions on = Switched(false, true, true);
  IHTMLWindow2* window = Window();
  ASSERT_NE(window, nullptr);
  InstallNavigatorOverride(window, &on);
  // A COM object begins with the pointer to its method table. The two slots are noted after the
  // first install, so that the second can be shown to leave them unchanged.
  void** table = *reinterpret_cast<void***>(window);
  void* const patched[2] = {table[25], table[63]};
  InstallNavigatorOverride(window, &on);  // a second install finds its own getters there
  EXPECT_EQ(table[25], patched[0]);
  EXPECT_EQ(table[63], patched[1]);
  window->Release();

  // The agent is set after the install, so the patched getters must look it up when they are
  // called. Read also fetches the window anew each time and doesn't depend on the pointer released
  // above.
  SetThreadUserAgent(kIe7Agent, nullptr);
  for (bool clientInformation : {false, true}) {
    SCOPED_TRACE(clientInformation);
    EXPECT_EQ(Read(clientInformation, DISPID_NAVIGATOR_USERAGENT), kIe7Agent);
    EXPECT_EQ(Read(clientInformation, DISPID_NAVIGATOR_APPCODENAME), u"Mozilla");
    EXPECT_EQ(Read(clientInformation, DISPID_NAVIGATOR_APPVERSION), u"4.0 (compatible; MSIE 7.0; Windows NT 6.1)");
    EXPECT_EQ(Read(clientInformation, DISPID_NAVIGATOR_APPNAME), u"Microsoft Internet Explorer");
  }
  ForgetThreadUserAgent(nullptr);
  // With the agent forgotten the patch is still in place, yet the answer must be the one read
  // before it.
  EXPECT_EQ(Read(false, DISPID_NAVIGATOR_USERAGENT), before);
}

}  // namespace
