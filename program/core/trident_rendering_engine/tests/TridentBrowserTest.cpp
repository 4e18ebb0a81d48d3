// The Trident page through the host's real browser wrapper and its legacy interface by slot
// position, over a browser view of test windows with a recording control or the web area's own.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "LegacyBrowserTestSupport.h"
#include "TridentBrowser.h"
#include "TridentDocumentOps.h"
#include "TridentModule.h"
#include "TridentPageTestSupport.h"
#include "TridentPageTabs.h"
#include "TridentPageViews.h"
#include "YInnerFrameMultiThread.h"
#include "browser/LegacyBrowser.h"
#include "core_library/Contract.h"
#include "platform/testing/DibCanvas.h"
#include "platform/testing/VirtualClock.h"
#include "platform/net/privacy.h"
#include "platform/net/zones.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

namespace tt = trident_testing;

// The hook's answer after which the page tries a javascript: address a second time, exactly as it
// was typed. Another failure, such as E_FAIL, does not lead to that second try.
constexpr HRESULT kPageScriptSyntaxError = HRESULT(0x80020101);

// Turns a string handed out through an out parameter into a value that can be compared. Callers
// reuse the same pointer variable for the next call, so the old pointer is not read again after
// this.
std::u16string Taken(WCHAR* text) { return legacy_testing::TakeText(text); }

// No settings but the one these pages need: their views on the UI thread, where the tests
// drive them (pages on browser threads have tests of their own).
class SingleThreadStore final : public IeSettingsStore {
 public:
  // A key other than UseMultiThread reads as absent, which is not the same as an empty value.
  std::optional<std::u16string> Read(const std::u16string& key) override {
    if (key == u"UseMultiThread") return u"false";
    return std::nullopt;
  }
  void Write(const std::u16string&, const std::u16string&) override {}
};

// The process as the module sees it, with fixed answers and setters that do nothing, so that no
// session agent, proxy or connection option of the test process changes while pages are made.
class QuietProcess final : public IeProcess {
 public:
  int InstalledIeVersion() override { return 10; }
  std::u16string ExecutableName() override { return u"tarnwick.exe"; }
  std::u16string PlatformUserAgent() override { return u"Mozilla/5.0 (compatible; MSIE 10.0)"; }
  std::u16string HostUserAgentToken() override { return u"Tarnwick/6"; }
  // One id is known. Any other gives no agent at all, which the user agent test relies on when it
  // asks for "nobody".
  std::optional<std::u16string> UserAgentById(const std::u16string& id) override {
    if (id == u"agent-7") return u"Agent/7";
    return std::nullopt;
  }
  void SetSessionUserAgent(const std::string&) override {}
  void SetSessionProxy(DWORD, const std::string&, const std::string&) override {}
  std::optional<DWORD> QueryConnectionOption(DWORD) override { return std::nullopt; }
  void SetConnectionOption(DWORD, DWORD) override {}
  UrlmonRecord LoadUrlmon() override { return {}; }
  void FreeUrlmon(const UrlmonRecord&) override {}
  void ShowRestartNotice() override {}
  void TellContentPermissions(DWORD) override {}
  void TellBlockPopup(bool) override {}
};

// Puts a module over the quiet store and process, registers it with the host and gives it a view
// maker whose views report into view_ and control_. Tests reach a page either through OpenPage,
// straight from the module, or through LegacyBrowserEngine, which finds the module by its plug-in
// id. Tests that need a real document replace the view maker before they open a page.
class TridentPageTest : public legacy_testing::LegacyBrowserTest {
 protected:
  // The module is registered under its own id because LegacyBrowserEngine::Make is given nothing
  // but that id. The fake views take their control from view_.control, so it has to be set before
  // the first page is opened.
  TridentPageTest() {
    module_ = UnknownPtr::Adopt(CreateIeBrowserModuleOver(store_, process_));
    Module().SetPageViewMaker(trident_testing::FakeViewMaker(view_));
    Module().InitializePlugin();
    host_->AddPluginForTesting(TridentModule::kPluginGuid, static_cast<YIPlugin*>(&Module()));
    view_.control = &control_;
  }
  // The registration is taken back while module_ still holds the module, since members are
  // released after this body. The script hook is cleared here as well: hooks capture locals of a
  // test body by reference, and a failed ASSERT leaves the body before its own clean-up.
  ~TridentPageTest() override {
    host_->AddPluginForTesting(TridentModule::kPluginGuid, nullptr);
    tw::web::SetScriptHook(nullptr);
  }
  // Goes down by way of YIPlugin, so module_ has to hold the IUnknown of that base. The pointer of
  // another base would come out of these casts as a wrong address.
  TridentModule& Module() { return *static_cast<TridentModule*>(static_cast<YIPlugin*>(module_.Get())); }

  // A page straight from the module, shown under the hidden window at the address.
  ComPtr<YIBrowser> OpenPage(const char16_t* address = u"http://start.test/") {
    // Stays null if the creation fails. The test then gets a failed expectation and an empty
    // pointer, and CreateView is not called.
    YIBrowser* made = nullptr;
    EXPECT_TRUE(Module().CreateInstance(__uuidof(YIBrowser), reinterpret_cast<void**>(&made)));
    // Adopt takes over the reference that CreateInstance handed out without adding one. With an
    // extra reference the later Reset would not free the page, and the live count would stay above
    // zero.
    ComPtr<YIBrowser> page = ComPtr<YIBrowser>::Adopt(made);
    if (page) {
      EXPECT_TRUE(page->CreateView(hidden_.Window(u"HiddenWindow"), address, 0, 0, 0));
    }
    return page;
  }
  // The page closed and let go as the wrapper does.
  static void Dispose(ComPtr<YIBrowser>& page) {
    // Close has to succeed here, and a page accepts it once. A test that has already closed its
    // page therefore calls Reset alone instead of this.
    EXPECT_TRUE(page->Close());
    page.Reset();
  }

  // The store and the process are declared before module_, so they are destroyed after the module
  // that was made over them has been released.
  SingleThreadStore store_;
  QuietProcess process_;
  UnknownPtr module_;
  // One record for the fake views of a test: how many were made and are live, the calls they
  // received, and the address, title and markup they deal in.
  tt::FakePageView::Shared view_;
  tt::RecordingControl control_;
};

// The live count is checked inside the loop, so a page that outlives its wrapper stops the test in
// the round where it happens and names that round, instead of showing up as a sum at the end.
TEST_F(TridentPageTest, AWrapperFreesItsPageWithCloseAndOneReleaseAThousandTimesOver) {
  tw::ComRef<LegacyBrowserEngine> engine = LegacyBrowserEngine::Make(TridentModule::kPluginGuid);
  for (int i = 0; i < 1000; ++i) {
    ComPtr<YzIBrowser> browser;
    ASSERT_EQ(S_OK, engine->CreateBrowser(u"http://page.test/", nullptr, browser.Put()));
    ASSERT_EQ(1, TridentBrowser::LivePageCount()) << i;
    browser.Reset();
    ASSERT_EQ(0, TridentBrowser::LivePageCount()) << i;
  }
  // One view for each of the thousand wrappers, and none left: the wrapper's release ended the
  // view along with the page.
  EXPECT_EQ(1000, view_.made);
  EXPECT_EQ(0, view_.live);
}

// Closing and freeing are separate steps. Close ends the view and its window, while the object
// itself lives until the last holder lets go.
TEST_F(TridentPageTest, ASecondCloseIsRefusedAndStrayHoldersKeepTheClosedPage) {
  ComPtr<YIBrowser> page = OpenPage();
  ComPtr<YIBrowser> plugin(page);  // another holder, as a plug-in would be
  EXPECT_NE(nullptr, page->GetWindowHandle());
  EXPECT_TRUE(page->Close());
  EXPECT_FALSE(page->Close());
  EXPECT_EQ(nullptr, page->GetWindowHandle());
  page.Reset();
  // The page's own pointer is gone, but the second holder still counts, so the closed object
  // remains and can still be called.
  EXPECT_EQ(1, TridentBrowser::LivePageCount());
  plugin.Reset();
  EXPECT_EQ(0, TridentBrowser::LivePageCount());
  // The view is taken down once, although Close was called twice and the last release came later.
  EXPECT_EQ(1, std::count(view_.calls.begin(), view_.calls.end(), u"DestroyFrame"));
}

// about:home is replaced by the configured home page on both ways in: at creation the view is
// given the real address, and on navigation the control is. Neither of them sees about:home.
TEST_F(TridentPageTest, AboutHomeIsTheHomePageAtCreationAndOnNavigation) {
  properties_.values[u"client.ClientSetting-HomePage"] = u"http://home.test/";
  ComPtr<YIBrowser> page = OpenPage(u"about:home");
  EXPECT_EQ(u"http://home.test/", view_.address);
  page->Navigate(u"about:home");
  EXPECT_EQ(u"Navigate http://home.test/", control_.calls.back());
  Dispose(page);
}

TEST_F(TridentPageTest, JavaScriptAddressesGoToTheScriptHookDecodedThenAsTyped) {
  std::vector<std::u16string> scripts;
  HRESULT decodedAnswer = S_OK;
  // The script is recorded before the size is tested, so size 1 means the first try since the last
  // clear. That try gets decodedAnswer, captured by reference so that the test can change it
  // between navigations, and a second try succeeds.
  tw::web::SetScriptHook([&](IWebBrowser2*, std::u16string_view script, VARIANT*) {
    scripts.emplace_back(script);
    return scripts.size() == 1 ? decodedAnswer : S_OK;
  });
  ComPtr<YIBrowser> page = OpenPage();
  // Taken after the page has opened, so that whatever calls the opening made are not counted as
  // navigations.
  const std::size_t navigations = control_.calls.size();
  page->Navigate(u"javascript:alert(%22hi%22)");
  // %22 is a quotation mark, so the hook gets the decoded text. It answers S_OK, and there is no
  // second try.
  EXPECT_EQ(std::vector<std::u16string>{u"javascript:alert(\"hi\")"}, scripts);

  scripts.clear();
  decodedAnswer = kPageScriptSyntaxError;
  // %41 decodes to A. The syntax error makes the page hand over the address again with the %41
  // left in, because a script may contain a percent sign that was never an escape.
  page->Navigate(u"javascript:f(%41)");
  EXPECT_EQ((std::vector<std::u16string>{u"javascript:f(A)", u"javascript:f(%41)"}), scripts);
  // A script that ran ends the navigation: the control was never asked to load.
  EXPECT_EQ(navigations, control_.calls.size());

  // A script that fails otherwise goes to the control as an address.
  scripts.clear();
  decodedAnswer = E_FAIL;
  page->Navigate(u"javascript:g(%42)");
  EXPECT_EQ(1u, scripts.size());
  // The control gets the address with %42 as typed, not the decoded g(B) that the hook saw.
  EXPECT_EQ(u"Navigate javascript:g(%42)", control_.calls.back());
  Dispose(page);
}

// The companion interfaces stay held across Close, so the second half shows what they answer once
// the view has gone but the page object has not.
TEST_F(TridentPageTest, WorkAndScriptsHandedToThePageRunUntilItsViewHasEnded) {
  std::vector<std::u16string> scripts;
  tw::web::SetScriptHook([&](IWebBrowser2*, std::u16string_view script, VARIANT*) {
    scripts.emplace_back(script);
    return S_OK;
  });
  ComPtr<YIBrowser> page = OpenPage();
  ComPtr<YIBrowserThreadExecutor> executor;
  ComPtr<YIBrowserScript> script;
  ASSERT_EQ(S_OK, page->QueryInterface(__uuidof(YIBrowserThreadExecutor), executor.PutVoid()));
  ASSERT_EQ(S_OK, page->QueryInterface(__uuidof(YIBrowserScript), script.PutVoid()));
  int ran = 0;
  // It captures nothing, so it converts to the plain function pointer the executor takes. The
  // counter travels as the context argument.
  auto count = [](void* context) { ++*static_cast<int*>(context); };
  EXPECT_TRUE(executor->ExecuteInBrowserThread(count, &ran));
  EXPECT_TRUE(executor->ExecuteInMainThread(count, &ran));
  // Both calls have run their work by the time they return, so the counter can be read without
  // pumping messages. The views here live on the UI thread.
  EXPECT_EQ(2, ran);
  // Null work is refused with false, even though the view is still alive.
  EXPECT_FALSE(executor->ExecuteInBrowserThread(nullptr, &ran));
  EXPECT_TRUE(script->ExecScript(u"document.title = 'x'"));
  EXPECT_EQ(std::vector<std::u16string>{u"document.title = 'x'"}, scripts);

  EXPECT_TRUE(page->Close());
  // After Close the work is refused and not queued: the answer is false, and the counter stays at
  // 2.
  EXPECT_FALSE(executor->ExecuteInBrowserThread(count, &ran));
  EXPECT_FALSE(executor->ExecuteInMainThread(count, &ran));
  EXPECT_EQ(2, ran);
  executor.Reset();
  script.Reset();
  tw::web::SetScriptHook(nullptr);
  page.Reset();
}

// The page keeps asking a busy control and sleeps between the tries. A virtual clock lets the test
// count both the tries and the time without waiting for real.
TEST_F(TridentPageTest, ABusyControlIsAskedAgainEvery100MsUpTo150Times) {
  ComPtr<YIBrowser> page = OpenPage();
  tw::testing::VirtualClock clock;
  // Far more busy answers than the page will ask for, so that it is the page's own limit that ends
  // the tries and not a control that became ready.
  control_.busyAnswers = 1000;
  const std::size_t before = control_.calls.size();
  const DWORD start = GetTickCount();
  // Navigate sleeps inside the call, so it runs on a thread of its own while this one moves the
  // clock.
  std::thread navigation([&] { page->Navigate(u"http://busy.test/"); });
  // 150 tries have 149 pauses between them, hence wait runs from 1 to 149. There is no pause after
  // the last try, and join would hang if there were one.
  for (int wait = 1; wait < 150; ++wait) {
    // The clock may move only once the other thread is asleep. An earlier step would be lost to
    // it, and it would then sleep towards a time that the loop never reaches.
    ASSERT_TRUE(clock.WaitForSleepers(1)) << wait;
    clock.Advance(100);
  }
  navigation.join();
  EXPECT_EQ(150u, control_.calls.size() - before);
  // 149 pauses of 100 ms make 14900 ms on the virtual clock. The unsigned subtraction gives the
  // right span even if the tick count wraps in between.
  EXPECT_EQ(DWORD(149 * 100), GetTickCount() - start);
  Dispose(page);
}

// The operation at a slot of the interface's table, called as the host calls it.
template <class Result, class... Args>
Result CallSlot(YIBrowser* page, int slot, Args... args) {
  // The object's first pointer leads to its table of operations, and slot counts from 0 in that
  // table. Going by number checks the layout a host was built against, which a call by name would
  // not notice had moved.
  void** table = *reinterpret_cast<void***>(page);
  // The argument types are deduced from the call and become part of the function type, so a
  // literal has to have the exact type of the parameter: false for a bool, 30 for an int. The
  // result type is named by the caller, and nothing checks it against the real operation.
  return reinterpret_cast<Result (*)(YIBrowser*, Args...)>(table[slot])(page, args...);
}

// Fixes the order of the interface's operations. An operation inserted or moved in the declaration
// shifts the later slots, and the queries, commands or values below then come from the wrong one.
TEST_F(TridentPageTest, EverySlotIsTheOperationOfItsPosition) {
  ComPtr<YIBrowser> page = OpenPage();
  // The offered-command queries: true but for saving, the security flag and the plug-in list.
  for (int slot : {16, 18, 20, 22, 28, 30, 32, 34, 36, 40, 42, 44, 46, 48, 50, 80, 83, 86, 88, 90, 94, 97}) {
    EXPECT_TRUE(CallSlot<bool>(page.Get(), slot)) << slot;
  }
  for (int slot : {38, 76, 92}) {
    EXPECT_FALSE(CallSlot<bool>(page.Get(), slot)) << slot;
  }
  // The commands the control runs, with the command and option each sends.
  const struct {
    // The slot, and the last call the recording control should hold after it. For the ExecWB rows
    // the two numbers are the command and its option.
    int slot;
    const char16_t* call;
  } commands[] = {{17, u"Refresh"},          {19, u"Stop"},           {21, u"GoHome"},         {23, u"GoBack"},
                  {25, u"GoForward"},        {27, u"ExecWB 32 0"},    {29, u"ExecWB 10 0"},    {31, u"ExecWB 8 0"},
                  {33, u"ExecWB 7 0"},       {35, u"ExecWB 6 0"},     {39, u"ExecWB 4 0"},     {41, u"ExecWB 15 0"},
                  {43, u"ExecWB 11 2"},      {45, u"ExecWB 12 2"},    {47, u"ExecWB 13 2"},    {49, u"ExecWB 17 0"}};
  for (const auto& row : commands) {
    // Cleared for each row, so that a slot which sends nothing is caught by the ASSERT and does
    // not pass on the call of the row before.
    control_.calls.clear();
    // The refresh slot takes a bool, and CallSlot builds the function type from what it is given,
    // so this row needs a call of its own.
    if (row.slot == 17) {
      CallSlot<void>(page.Get(), row.slot, false);
    } else {
      CallSlot<void>(page.Get(), row.slot);
    }
    ASSERT_FALSE(control_.calls.empty()) << row.slot;
    EXPECT_EQ(row.call, control_.calls.back()) << row.slot;
  }
  control_.calls.clear();
  CallSlot<void>(page.Get(), 37);  // Save is taken and does nothing
  CallSlot<void>(page.Get(), 91);
  EXPECT_TRUE(control_.calls.empty());
  // The values by position.
  EXPECT_EQ(page->GetWindowHandle(), CallSlot<HWND>(page.Get(), 107));
  EXPECT_TRUE(CallSlot<bool>(page.Get(), 102));  // HasControl
  EXPECT_EQ(0, CallSlot<int>(page.Get(), 56));
  EXPECT_EQ(2, CallSlot<int>(page.Get(), 57));   // until the first navigation
  page->Navigate(u"http://next.test/");
  EXPECT_EQ(0, CallSlot<int>(page.Get(), 57));
  // The zoom is set through slot 95 and read back through slot 96. 150 lies within the limits, so
  // it comes back unchanged.
  CallSlot<void>(page.Get(), 95, 150, false);
  EXPECT_EQ(150, CallSlot<int>(page.Get(), 96));
  CallSlot<void>(page.Get(), 66, 30);
  EXPECT_EQ(30u, CallSlot<UINT>(page.Get(), 67));
  // The owner is handed out with a reference, which is why Release follows the comparison.
  YIBrowserFactory* owner = CallSlot<YIBrowserFactory*>(page.Get(), 13);
  // The two interface types are unrelated, so the addresses are compared as void pointers. The
  // factory handed out has the same address as the module's YIPlugin base.
  EXPECT_EQ(static_cast<void*>(static_cast<YIPlugin*>(&Module())), static_cast<void*>(owner));
  owner->Release();
  // Slot 9 closes the page: true the first time and false the second. The page is then already
  // closed, so the test ends without Dispose, whose own Close would fail its expectation.
  EXPECT_TRUE(CallSlot<bool>(page.Get(), 9));
  EXPECT_FALSE(CallSlot<bool>(page.Get(), 9));
}

// Counting and copying are two calls, and the caller sizes its array between them. The copy
// therefore has to use the list made by the count, because a fresh reading could write past the
// end of the array.
TEST_F(TridentPageTest, TheLinkCopyHandsOutTheListThatWasCountedWhileTheSelectionGrows) {
  ComPtr<YIBrowser> page = OpenPage();
  // The first reading of the selection gives this markup with one link. Later readings give the
  // markup below, with two.
  view_.selectionMarkup = u"<a href=\"http://one.test/\">one</a>";
  view_.markupAfterFirstRead = u"<a href=\"http://one.test/\">one</a> <a href=\"http://two.test/\">two</a>";
  const int count = CallSlot<int>(page.Get(), 98);
  ASSERT_EQ(1, count);
  // The caller's array is as long as the count, and the selection has grown meanwhile.
  std::vector<WCHAR*> links(std::size_t(count) + 1, nullptr);
  CallSlot<void>(page.Get(), 99, links.data());
  EXPECT_EQ(u"http://one.test/", Taken(links[0]));
  EXPECT_EQ(nullptr, links[1]);
  // The next count sees the grown selection.
  EXPECT_EQ(2, page->GetSelectedLinkCount());
  Dispose(page);
}

TEST_F(TridentPageTest, ZoomTextSizeUserAgentAndLockFollowTheirRules) {
  ComPtr<YIBrowser> page = OpenPage();
  // The zoom is held between 20 and 1000: 5 is raised to 20, 5000 is lowered to 1000 and 150
  // stays. 150 comes last, so it is the zoom in force for the steps below.
  for (const auto& [asked, kept] : {std::pair{5, 20}, {5000, 1000}, {150, 150}}) {
    page->SetZoom(asked, false);
    EXPECT_EQ(kept, page->GetZoom()) << asked;
  }
  control_.calls.clear();
  page->SetTextSize(5);
  page->SetZoom(150, false);
  // Neither the text size of 5 nor the zoom of 150, which is already in force, sends the control a
  // command.
  EXPECT_TRUE(control_.calls.empty());
  page->SetZoom(120, true);
  EXPECT_EQ(u"ExecWB 63 2", control_.calls.back());

  auto text = [](const char16_t* value) { return MakeTextValue(value); };
  page->SetValue(u"user-agent-id", text(u"agent-7").Get());
  EXPECT_EQ(u"SetUserAgent Agent/7 notify", view_.calls.back());
  // An unknown id is not an error. The view is told an empty agent, which takes away Agent/7, and
  // the id kept by the page becomes empty as well.
  page->SetValue(u"user-agent-id", text(u"nobody").Get());
  EXPECT_EQ(u"SetUserAgent  notify", view_.calls.back());
  EXPECT_EQ(u"", static_cast<TridentBrowser*>(page.Get())->UserAgentId());

  // The second argument asks for the persistent kind of lock, and here it is false. The page
  // counts as locked all the same.
  page->SetNavigationLock(true, false);
  EXPECT_TRUE(page->IsNavigationLocked());
  // The answer concerns the persistent lock alone. Asking does not remove the ordinary lock, as
  // the next line checks.
  EXPECT_FALSE(page->UpdateNavigationLock());  // the persistent lock was never set
  EXPECT_TRUE(page->IsNavigationLocked());
  Dispose(page);
}

// Both values have an order of preference. The address comes from the control once it has one, and
// before that from the request. The title comes from the view if it has one, and otherwise from
// the control.
TEST_F(TridentPageTest, AnAddressNotYetLoadedIsTheOneAskedForAndTheTitleFollowsTheControl) {
  ComPtr<YIBrowser> page = OpenPage(u"http://slow.test/");
  WCHAR* address = nullptr;
  page->GetLocationUrl(&address);
  EXPECT_EQ(u"http://slow.test/", Taken(address));
  // From here on the control reports a location, and that wins over the address asked for, so a
  // redirected page shows where it ended up.
  control_.location = u"http://slow.test/done";
  control_.locationName = u"Done";
  page->GetLocationUrl(&address);
  EXPECT_EQ(u"http://slow.test/done", Taken(address));
  WCHAR* title = nullptr;
  page->GetTitle(&title);
  EXPECT_EQ(u"Done", Taken(title));
  view_.title = u"The view's own";
  page->GetTitle(&title);
  EXPECT_EQ(u"The view's own", Taken(title));
  Dispose(page);
}

// The page's numbers are not the URLZONE values, where the internet is 3 and the local machine 0.
// In the page's numbers the internet is 0 and a local file 4, so the two must not be compared
// directly.
TEST_F(TridentPageTest, TheZoneIsTheSecurityManagersAnswerForTheShownAddressInThePagesNumbers) {
  ComPtr<YIBrowser> page = OpenPage();
  // A host with dots is in the internet zone, and a single name without dots is in the intranet,
  // even with a port. Text that cannot be read as an address counts as internet.
  const struct {
    const char16_t* address;
    int zone;
  } rows[] = {{u"http://www.example.test/page", 0},
              {u"https://intranet:8080/page", 1},
              {u"file:///tmp/page.html", 4},
              {u"not an address", 0}};
  for (const auto& row : rows) {
    control_.location = row.address;
    EXPECT_EQ(row.zone, CallSlot<int>(page.Get(), 77)) << tw::Utf16ToUtf8(row.address);
  }
  Dispose(page);
}

TEST_F(TridentPageTest, TheCookieSwitchesByPositionAreTheInternetZonesPoliciesAndMakeItsLevelCustom) {
  ComPtr<YIBrowser> page = OpenPage();
  ComPtr<YIBrowserCookies> cookies;
  ASSERT_EQ(S_OK, page->QueryInterface(__uuidof(YIBrowserCookies), cookies.PutVoid()));
  // The cast is there only to suit CallSlot, which reads the table through the pointer. The slot
  // numbers count within the cookie interface's own table, and the pointer must not be used as a
  // page.
  auto* table = reinterpret_cast<YIBrowser*>(cookies.Get());
  IInternetZoneManager* zones = nullptr;
  ASSERT_EQ(S_OK, CoInternetCreateZoneManager(nullptr, &zones, 0));
  auto policy = [zones](DWORD action) {
    // Starts at a value that is none of the policies compared here. URLPOLICY_ALLOW is 0, so with
    // a zero start a call that wrote nothing would pass for an allowed cookie.
    DWORD value = 99;
    EXPECT_EQ(S_OK, zones->GetZoneActionPolicy(URLZONE_INTERNET, action, reinterpret_cast<BYTE*>(&value), sizeof value,
                                               URLZONEREG_DEFAULT));
    return value;
  };
  // The zone is put on a known template first. Without that, the custom level checked further down
  // might have been there before the switches were used.
  ZONEATTRIBUTES attributes{};
  attributes.cbSize = sizeof attributes;
  attributes.dwTemplateCurrentLevel = 0x11000;  // medium
  ASSERT_EQ(S_OK, zones->SetZoneAttributes(URLZONE_INTERNET, &attributes));
  EXPECT_TRUE(CallSlot<bool>(table, 8));   // allowed until switched off
  EXPECT_TRUE(CallSlot<bool>(table, 10));
  // Slots 7 and 8 set and read the stored cookies, slots 9 and 10 the session cookies. Switching
  // the first kind off leaves the second allowed, which is checked both in the zone's policies and
  // through the page.
  EXPECT_TRUE(CallSlot<bool>(table, 7, false));
  EXPECT_EQ(DWORD(URLPOLICY_DISALLOW), policy(URLACTION_COOKIES));
  EXPECT_EQ(DWORD(URLPOLICY_ALLOW), policy(URLACTION_COOKIES_SESSION));
  EXPECT_FALSE(CallSlot<bool>(table, 8));
  EXPECT_TRUE(CallSlot<bool>(table, 10));
  ASSERT_EQ(S_OK, zones->GetZoneAttributes(URLZONE_INTERNET, &attributes));
  EXPECT_EQ(DWORD(URLTEMPLATE_CUSTOM), attributes.dwTemplateCurrentLevel);
  EXPECT_TRUE(CallSlot<bool>(table, 9, false));
  EXPECT_FALSE(CallSlot<bool>(table, 10));
  // Both kinds are switched on again, which also shows that the switches work in this direction
  // and leaves the zone allowing cookies.
  EXPECT_TRUE(CallSlot<bool>(table, 7, true));
  EXPECT_TRUE(CallSlot<bool>(table, 9, true));
  EXPECT_EQ(DWORD(URLPOLICY_ALLOW), policy(URLACTION_COOKIES));
  EXPECT_EQ(DWORD(URLPOLICY_ALLOW), policy(URLACTION_COOKIES_SESSION));
  // A raw pointer from CoInternetCreateZoneManager, so its reference is given back by hand. The
  // policy lambda holds a copy of the pointer and must not be called after this.
  zones->Release();
  cookies.Reset();
  Dispose(page);
}

TEST_F(TridentPageTest, ThePrivacyLevelsByPositionAreTheInternetZonesTemplatesForBothKindsOfCookie) {
  ComPtr<YIBrowser> page = OpenPage();
  ComPtr<YIBrowserPrivacy> privacy;
  ASSERT_EQ(S_OK, page->QueryInterface(__uuidof(YIBrowserPrivacy), privacy.PutVoid()));
  // As with the cookies, the cast only lets CallSlot read this interface's own table.
  auto* table = reinterpret_cast<YIBrowser*>(privacy.Get());
  auto templateOf = [](DWORD type) {
    // Not one of the templates in the table below, so a query that leaves the value alone cannot
    // match by chance.
    DWORD value = 999;
    EXPECT_EQ(DWORD(ERROR_SUCCESS), PrivacyGetZonePreferenceW(URLZONE_INTERNET, type, &value, nullptr, nullptr));
    return value;
  };
  EXPECT_EQ(3, CallSlot<int>(table, 8));  // the zone starts at medium
  EXPECT_EQ(3, GetInternetPrivacyLevel());
  // The page's level is the index and the zone's template the value. Levels 0 to 5 have the same
  // number on both sides, but level 6 is template 101, so a level cannot simply be passed through.
  const DWORD templates[] = {0, 1, 2, 3, 4, 5, 101};
  for (int level = 0; level <= 6; ++level) {
    EXPECT_TRUE(CallSlot<bool>(table, 7, level)) << level;
    EXPECT_EQ(templates[level], templateOf(PRIVACY_TYPE_FIRST_PARTY)) << level;
    // One call to slot 7 sets the template for both first-party and third-party cookies.
    EXPECT_EQ(templates[level], templateOf(PRIVACY_TYPE_THIRD_PARTY)) << level;
    EXPECT_EQ(level, CallSlot<int>(table, 8)) << level;
  }
  // A template of the user's own making is no level of the table: it reads as advanced.
  ASSERT_EQ(DWORD(ERROR_SUCCESS),
            PrivacySetZonePreferenceW(URLZONE_INTERNET, PRIVACY_TYPE_FIRST_PARTY, PRIVACY_TEMPLATE_CUSTOM, u"x"));
  EXPECT_EQ(6, CallSlot<int>(table, 8));
  // This function gives the zone's template number as it is, while slot 8 turns it into a level
  // from 0 to 6. The two agree for templates 0 to 5 and differ here.
  EXPECT_EQ(LONG(PRIVACY_TEMPLATE_CUSTOM), GetInternetPrivacyLevel());
  // Level 7 is past the end of the table. It is refused, and the custom template set above stays
  // in place.
  EXPECT_FALSE(CallSlot<bool>(table, 7, 7));
  EXPECT_EQ(DWORD(PRIVACY_TEMPLATE_CUSTOM), templateOf(PRIVACY_TYPE_FIRST_PARTY));
  privacy.Reset();
  Dispose(page);
}

TEST_F(TridentPageTest, ThePageAnswersTheLegacyIdsAndTheCompanionPartsBuilt) {
  ComPtr<YIBrowser> page = OpenPage();
  // The history, highlight and find parts each answer to two ids, the interface's own and a
  // separate part id, and both have to stay valid because callers use either.
  for (const IID& id : {__uuidof(YIBrowser), kYIBrowserViewId, kYIBrowserPageId, kYIBrowserValueId, kTridentPageId,
                        __uuidof(YIBrowserHistory), kYIBrowserHistoryPartId, __uuidof(YIBrowserHighlight),
                        kYIBrowserHighlightPartId, __uuidof(YIBrowserThreadExecutor), __uuidof(YIBrowserScript),
                        __uuidof(YIBrowserCookies), __uuidof(YIBrowserFind), kTridentFindPartId, __uuidof(YIBrowserPrivacy),
                        __uuidof(YIBrowserScroll), __uuidof(YIBrowserCapture), __uuidof(YIBrowserDescription),
                        __uuidof(YIBrowserCaret)}) {
    // A fresh pointer for each id, so the reference from one answer is given back before the next
    // question and none is left when the page is disposed of.
    UnknownPtr answer;
    EXPECT_EQ(S_OK, page->QueryInterface(id, answer.PutVoid()));
  }
  Dispose(page);
}

// The tab controller's lock of one tab, as TabController keeps it.
class LockingTabController final : public tw::UncountedComObject<core_library::testing::NullTabController> {
 public:
  // Knows one browser id, the one the test has filled in. For any other, or while no tab is set,
  // it fails and leaves the out parameter untouched. The tab it finds is handed out with a
  // reference of its own.
  STDMETHODIMP FindTabByBrowserId(LPCWSTR id, YzITab** found) override {
    if (!tab || id != browserId) return E_NOINTERFACE;
    *found = ComPtr<YzITab>(tab).Detach();
    return S_OK;
  }
  // S_FALSE is a success code as well, so a caller has to compare with S_OK. SUCCEEDED would read
  // an unlocked tab as locked.
  STDMETHODIMP IsNavigationLocked(YzITab*) override { return lock.empty() ? S_FALSE : S_OK; }
  // The low 16 bits of the mode choose the question: 2 asks for the persistent lock, and 0 for a
  // lock of either kind. Other values are an invalid argument.
  STDMETHODIMP CheckNavigationLock(YzITab*, DWORD mode) override {
    if ((mode & 0xFFFF) == 2) return lock == u"locked" ? S_OK : S_FALSE;
    if ((mode & 0xFFFF) == 0) return lock.empty() ? S_FALSE : S_OK;
    return E_INVALIDARG;
  }
  // Records the mode before acting on it, so that the test can compare the exact sequence. Mode 2
  // keeps the persistent lock and mode 4 the ordinary one, and any other mode clears the lock.
  STDMETHODIMP SetNavigationLock(YzITab*, DWORD mode) override {
    modes.push_back(mode);
    lock = mode == 2 ? u"locked" : mode == 4 ? u"lock" : u"";
    return S_OK;
  }
  ComPtr<YzITab> tab;
  std::u16string browserId, lock;
  std::vector<DWORD> modes;
};

class OneControllerTabManager final : public tw::UncountedComObject<core_library::testing::NullTabManager> {
 public:
  STDMETHODIMP GetTabController(YzITabController** out) override {
    *out = ComPtr<YzITabController>(&controller).Detach();
    return S_OK;
  }
  // With no active tab the out parameter becomes null and the call fails, so a caller may check
  // either of them.
  STDMETHODIMP GetActiveTab(YzITab** tab) override {
    *tab = ComPtr<YzITab>(active).Detach();
    return *tab ? S_OK : E_FAIL;
  }
  LockingTabController controller;
  ComPtr<YzITab> active;
};

// A page finds its tab in steps: the browser manager pairs the page with its wrapper, the wrapper
// gives its browser id, and the tab controller finds the tab by that id. The test has to set up
// each link before it sets the first lock.
TEST_F(TridentPageTest, TheNavigationLockIsKeptWithThePagesTab) {
  legacy_testing::FakeBrowserManager browsers;
  OneControllerTabManager tabs;
  plugins_.plugins[MakeContract("BrowserManager")] = UnknownPtr(static_cast<YzIBrowserManager*>(&browsers));
  plugins_.plugins[MakeContract("TabManager")] = UnknownPtr(static_cast<YzITabManager*>(&tabs));
  tw::ComRef<LegacyBrowserEngine> engine = LegacyBrowserEngine::Make(TridentModule::kPluginGuid);
  ComPtr<YzIBrowser> wrapper;
  ASSERT_EQ(S_OK, engine->CreateBrowser(u"http://page.test/", nullptr, wrapper.Put()));
  // A plain pointer without a reference of its own, good only while the wrapper or the pair below
  // keeps the page alive.
  YIBrowser* page = static_cast<LegacyBrowser*>(wrapper.Get())->OldBrowser();
  browsers.pairs.push_back({wrapper, UnknownPtr(page)});
  StringPtr id;
  wrapper->GetBrowserId(id.Put());
  // The fake controller is told the id of this very wrapper, since it refuses to find a tab for
  // any other.
  tabs.controller.browserId = GetStdStringFromInterface(id.Get(), u"");
  tabs.controller.tab = ComPtr<YzITab>(legacy_testing::FakeTab::Make(u"tab-1", nullptr).Get());

  page->SetNavigationLock(true, false);
  page->SetNavigationLock(true, true);
  page->SetNavigationLock(false, false);
  // An ordinary lock is sent as 4, a persistent lock as 2 and an unlock as 1, in the order of the
  // three calls above.
  EXPECT_EQ((std::vector<DWORD>{4, 2, 1}), tabs.controller.modes);
  // The persistent lock is read back from the tab, whatever the page kept.
  EXPECT_FALSE(page->UpdateNavigationLock());
  // The lock is changed behind the page's back, directly in the controller. The page's next answer
  // follows it, so it does not come from a value the page remembered.
  tabs.controller.lock = u"locked";
  EXPECT_TRUE(page->UpdateNavigationLock());
  EXPECT_TRUE(IsTabNavigationLocked(page));

  // A page behind the active tab takes no keyboard focus, and counts that as done.
  tw::testing::TestWindow other;
  ::SetFocus(other);
  // The active tab is now tab-2, while the page belongs to tab-1. That difference is what keeps
  // Focus from moving the keyboard focus away from the other window.
  tabs.active = ComPtr<YzITab>(legacy_testing::FakeTab::Make(u"tab-2", nullptr).Get());
  EXPECT_EQ(S_OK, page->Focus());
  EXPECT_EQ(HWND(other), GetFocus());

  // The pair holds references to both the wrapper and the page, so it goes first. Otherwise the
  // Reset on the next line would not be the last release.
  browsers.pairs.clear();
  wrapper.Reset();
  // The two managers are locals of this test and end before the fixture does, so the registrations
  // that point to them are taken out here.
  plugins_.plugins.erase(MakeContract("BrowserManager"));
  plugins_.plugins.erase(MakeContract("TabManager"));
}

TEST_F(TridentPageTest, TheEnginesOwnViewShowsAFilePageWithItsTitle) {
  // The real view hosts a COM control, which needs an apartment on this thread. The inner block
  // below lets go of the page's pointers before CoUninitialize closes that apartment.
  ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  Module().SetPageViewMaker(&MakeTridentPageView);
  char16_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  const std::string path = tw::Utf16ToUtf8(folder) + "/trident-view.html";
  // The stream is a temporary, so the file is written out and closed at the end of this statement,
  // before the page is asked to load it.
  std::ofstream(path, std::ios::binary) << "<html><head><title>Shown by the view</title></head><body>hi "
                                           "<a href=\"other.html\">near</a> <a href=\"http://far.test/x\">far</a></body></html>";
  const std::u16string address = tw::Utf8ToUtf16("file://" + path);
  {
    ComPtr<YIBrowser> page = OpenPage(address.c_str());
    ASSERT_TRUE(page->HasControl());
    // The load finishes through window messages, so the title is polled while they are pumped. The
    // string is taken again on each try.
    EXPECT_TRUE(tw::testing::PumpUntil([&] {
      WCHAR* title = nullptr;
      page->GetTitle(&title);
      return Taken(title) == u"Shown by the view";
    }));
    WCHAR* location = nullptr;
    page->GetLocationUrl(&location);
    EXPECT_EQ(address, Taken(location));
    EXPECT_TRUE(IsWindow(page->GetWindowHandle()));
    WCHAR* selected = nullptr;
    // With nothing selected the answer is false and the pointer stays null, so there is no string
    // to take.
    EXPECT_FALSE(page->GetSelectedText(&selected));
    EXPECT_EQ(nullptr, selected);
    page->SelectAll();
    ASSERT_TRUE(page->GetSelectedText(&selected));
    EXPECT_EQ(u"hi near far", Taken(selected));
    // The selection's links, from the page's own markup, resolved against its address.
    ASSERT_EQ(2, CallSlot<int>(page.Get(), 98));
    // One entry more than the count of 2, to see that the copy stops after the second link.
    std::vector<WCHAR*> links(3, nullptr);
    CallSlot<void>(page.Get(), 99, links.data());
    // The relative link is resolved against the page's folder: the address up to and including its
    // last slash, followed by other.html.
    EXPECT_EQ(address.substr(0, address.rfind(u'/') + 1) + u"other.html", Taken(links[0]));
    EXPECT_EQ(u"http://far.test/x", Taken(links[1]));
    EXPECT_EQ(nullptr, links[2]);
    Dispose(page);
  }
  EXPECT_EQ(0, TridentBrowser::LivePageCount());
  CoUninitialize();
}

TEST_F(TridentPageTest, TheBackListNamesTheEarlierPagesNearestFirstAndGoesBackToThem) {
  ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  Module().SetPageViewMaker(&MakeTridentPageView);
  char16_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  // Writes a small file page whose title is its name and returns its address. The title is what
  // tells the test which page has finished loading.
  auto pageAt = [&](const std::string& name) {
    const std::string path = tw::Utf16ToUtf8(folder) + "/history-" + name + ".html";
    std::ofstream(path, std::ios::binary) << "<html><head><title>" << name << "</title></head><body>" << name
                                          << "</body></html>";
    return tw::Utf8ToUtf16("file://" + path);
  };
  const std::u16string a = pageAt("A"), b = pageAt("B"), c = pageAt("C");
  {
    ComPtr<YIBrowser> page = OpenPage(a.c_str());
    auto titleIs = [&](const std::u16string& expected) {
      return tw::testing::PumpUntil([&] {
        WCHAR* title = nullptr;
        page->GetTitle(&title);
        return Taken(title) == expected;
      });
    };
    ASSERT_TRUE(titleIs(u"A"));
    // Each page has to be shown before the next is asked for. A navigation that replaces an
    // unfinished one might leave no entry in the history, and the counts below would be off.
    page->Navigate(b.c_str());
    ASSERT_TRUE(titleIs(u"B"));
    page->Navigate(c.c_str());
    ASSERT_TRUE(titleIs(u"C"));
    ComPtr<YIBrowserHistory> history;
    ASSERT_EQ(S_OK, page->QueryInterface(kYIBrowserHistoryPartId, history.PutVoid()));
    // An ASSERT because the loop below reads entries 0 and 1, which have to exist.
    ASSERT_EQ(history->GetBackCount(), 2);
    EXPECT_EQ(history->GetForwardCount(), 0);
    // Seen from C, entry 0 is B, the page just before it, and entry 1 is A. The list runs
    // backwards from the current page.
    const std::u16string expected[][2] = {{u"B", b}, {u"A", a}};
    for (int i = 0; i < 2; ++i) {
      WCHAR* title = nullptr;
      WCHAR* address = nullptr;
      history->GetBackEntry(i, &title, &address);
      EXPECT_EQ(expected[i][0], Taken(title));
      EXPECT_EQ(expected[i][1], Taken(address));
    }
    // Two steps back from C lead straight to A, where entry 1 pointed: the number of steps is the
    // index plus one.
    EXPECT_TRUE(history->GoBackBy(2));
    ASSERT_TRUE(titleIs(u"A"));
    EXPECT_EQ(history->GetBackCount(), 0);
    // Going back keeps the pages that were left. B and C now lie ahead, and nothing lies behind.
    EXPECT_EQ(history->GetForwardCount(), 2);
    history.Reset();
    Dispose(page);
  }
  CoUninitialize();
}

// The markup of the body of the page's document, as the page's control holds it now.
std::u16string BodyMarkupOf(YIBrowser* page) {
  // A step that fails, or gives no object, ends in an empty string. This makes the function usable
  // as a polling condition while the document or its body does not exist yet.
  ComPtr<IDispatch> dispatch;
  page->GetWebBrowser(dispatch.Put());
  ComPtr<IWebBrowser2> control = dispatch.As<IWebBrowser2>();
  ComPtr<IDispatch> document;
  ComPtr<IHTMLDocument2> html;
  ComPtr<IHTMLElement> body;
  BSTR markup = nullptr;
  if (!control || FAILED(control->get_Document(document.Put())) || !document ||
      FAILED(document->QueryInterface(IID_IHTMLDocument2, html.PutVoid())) || FAILED(html->get_body(body.Put())) ||
      !body || FAILED(body->get_innerHTML(&markup)))
    return {};
  // A null BSTR is a valid empty string, so it is tested before it is turned into text.
  std::u16string text = markup ? std::u16string(markup) : std::u16string();
  SysFreeString(markup);
  return text;
}

TEST_F(TridentPageTest, TheHighlightMarksEveryHitAndASecondHighlightOrAClearTakesTheMarksAway) {
  ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  Module().SetPageViewMaker(&MakeTridentPageView);
  char16_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  const std::string path = tw::Utf16ToUtf8(folder) + "/highlight.html";
  std::ofstream(path, std::ios::binary)
      << "<html><head><title>Fruit</title></head><body><p>apple pear apple</p></body></html>";
  const std::u16string address = tw::Utf8ToUtf16("file://" + path);
  {
    ComPtr<YIBrowser> page = OpenPage(address.c_str());
    // Waits for the word in the body and not for the title, because the title can be there before
    // the body has been parsed.
    ASSERT_TRUE(tw::testing::PumpUntil([&] { return BodyMarkupOf(page.Get()).find(u"apple") != std::u16string::npos; }));
    ComPtr<YIBrowserHighlight> highlight;
    ASSERT_EQ(S_OK, page->QueryInterface(kYIBrowserHighlightPartId, highlight.PutVoid()));
    // The markup as the control writes it out, which may differ from the file's text. The marks
    // count as removed when this exact string comes back.
    const std::u16string before = BodyMarkupOf(page.Get());

    // A word the page does not hold marks nothing and leaves the flag clear.
    EXPECT_TRUE(highlight->HighlightBool(u"cherry"));
    EXPECT_FALSE(highlight->IsHighlighted());

    bool done = false;
    EXPECT_EQ(S_OK, highlight->Highlight(u"apple", &done));
    EXPECT_TRUE(done);
    EXPECT_TRUE(highlight->IsHighlighted());
    const std::u16string marked = BodyMarkupOf(page.Get());
    auto countOf = [&](const std::u16string& part) {
      std::size_t count = 0;
      // Moves on by the length of the part after each hit, so occurrences do not overlap and the
      // search always advances.
      for (auto at = marked.find(part); at != std::u16string::npos; at = marked.find(part, at + part.size())) ++count;
      return count;
    };
    // The word stands twice in the page, and each hit gets one mark that carries the name once and
    // the colour once.
    EXPECT_EQ(2u, countOf(u"TarnwickHighlight"));
    EXPECT_EQ(2u, countOf(u"background-color:#ffff66;"));

    // The second call while the marks show takes them away.
    EXPECT_TRUE(highlight->HighlightBool(u"apple"));
    EXPECT_FALSE(highlight->IsHighlighted());
    EXPECT_EQ(before, BodyMarkupOf(page.Get()));

    EXPECT_TRUE(highlight->HighlightBool(u"pear"));
    EXPECT_TRUE(highlight->IsHighlighted());
    // Clearing leads to the same result as a second highlight: the flag goes, and the markup is
    // again what it was at the start.
    EXPECT_EQ(S_OK, highlight->ClearHighlight());
    EXPECT_FALSE(highlight->IsHighlighted());
    EXPECT_EQ(before, BodyMarkupOf(page.Get()));
    highlight.Reset();
    Dispose(page);
  }
  CoUninitialize();
}

TEST_F(TridentPageTest, FindGoesOnFromTheLastHitWrapsOnceToTheTopAndGoesBackward) {
  ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  Module().SetPageViewMaker(&MakeTridentPageView);
  char16_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  const std::string path = tw::Utf16ToUtf8(folder) + "/find.html";
  // Three paragraphs with a capital Apple, a pear and a small apple. The difference in case lets
  // the selected text tell which of the two hits was found.
  std::ofstream(path, std::ios::binary) << "<html><head><title>Find</title></head><body><p>Apple one</p>"
                                           "<p>pear two</p><p>apple three</p></body></html>";
  const std::u16string address = tw::Utf8ToUtf16("file://" + path);
  {
    ComPtr<YIBrowser> page = OpenPage(address.c_str());
    ASSERT_TRUE(tw::testing::PumpUntil([&] { return BodyMarkupOf(page.Get()).find(u"apple") != std::u16string::npos; }));
    ComPtr<YIBrowserFind> find;
    ASSERT_EQ(S_OK, page->QueryInterface(__uuidof(YIBrowserFind), find.PutVoid()));
    EXPECT_TRUE(find->CanFind());
    // A hit is shown as the page's selection, so the selected text stands for the hit, and an
    // empty string means there was none.
    auto selected = [&] {
      WCHAR* text = nullptr;
      return page->GetSelectedText(&text) ? Taken(text) : std::u16string();
    };
    // The text is searched without the spaces and quotes a copied word brings, and without case.
    bool found = false;
    // A leading space and quote and a trailing ideographic space are dropped, which leaves apple.
    // It matches Apple in the first paragraph.
    EXPECT_EQ(S_OK, find->FindFirst(u" \"apple\u3000", &found));
    EXPECT_TRUE(found);
    EXPECT_EQ(u"Apple", selected());
    // The next search keeps the first text and goes on after the hit.
    EXPECT_TRUE(find->FindNextBool(u"pear"));
    EXPECT_EQ(u"apple", selected());
    // Past the last hit it starts at the top once more and finds the first again.
    EXPECT_TRUE(find->FindNextBool(nullptr));
    EXPECT_EQ(u"Apple", selected());
    // Backward it does not wrap: before the first hit there is none.
    EXPECT_FALSE(find->FindPreviousBool(nullptr));
    // The failed search has also taken away the earlier selection, so a caller cannot mistake the
    // old hit for a new one.
    EXPECT_EQ(u"", selected());
    EXPECT_TRUE(find->FindFirstBool(u"three"));
    // Unlike the forward call, the backward one takes the new text: from three in the last
    // paragraph it goes back to pear in the second.
    EXPECT_TRUE(find->FindPreviousBool(u"pear"));
    EXPECT_EQ(u"pear", selected());
    // A word across two lines is no hit, nor is one the page lacks.
    EXPECT_FALSE(find->FindFirstBool(u"onepear"));
    EXPECT_FALSE(find->FindFirstBool(u"cherry"));
    EXPECT_EQ(u"", selected());
    find.Reset();
    Dispose(page);
  }
  CoUninitialize();
}

TEST_F(TridentPageTest, ScrollingByPositionMovesThePageAndItsPictureAndAnEndedPageDoesNeither) {
  ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  Module().SetPageViewMaker(&MakeTridentPageView);
  char16_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  const std::string path = tw::Utf16ToUtf8(folder) + "/tall.html";
  // Two blocks of 3000 pixels in different colours and no margin, so the colour of a single pixel
  // tells which half of the page is showing.
  std::ofstream(path, std::ios::binary) << "<html><head><title>Tall</title></head><body style=\"margin:0\">"
                                           "<div style=\"height:3000px;background:#f4f0e0\"></div>"
                                           "<div style=\"height:3000px;background:#6a5acd\"></div></body></html>";
  const std::u16string address = tw::Utf8ToUtf16("file://" + path);
  {
    ComPtr<YIBrowser> page = OpenPage(address.c_str());
    ASSERT_TRUE(tw::testing::PumpUntil([&] {
      WCHAR* title = nullptr;
      page->GetTitle(&title);
      return Taken(title) == u"Tall";
    }));
    // A small window makes the scrolling plain. With a height of 300 the middle is at 150, so the
    // second colour shows once the page has moved more than about 2850 pixels.
    page->Move(0, 0, 400, 300);
    ComPtr<YIBrowserScroll> scroll;
    ASSERT_EQ(S_OK, page->QueryInterface(__uuidof(YIBrowserScroll), scroll.PutVoid()));
    auto* table = reinterpret_cast<YIBrowser*>(scroll.Get());
    // The colour in the middle of the page's window, shown for its picture to be taken.
    HWND window = page->GetWindowHandle();
    // The root window and the page's own are both shown without being activated, so the keyboard
    // focus stays where it is.
    ShowWindow(GetAncestor(window, GA_ROOT), SW_SHOWNA);
    ShowWindow(window, SW_SHOWNA);
    auto middle = [&] {
      RECT client{};
      GetClientRect(window, &client);
      // A window without a size has no pixel to read. The 0 matches neither of the colours, so the
      // polling goes on.
      if (client.right <= 0 || client.bottom <= 0) return 0u;
      tw::testing::DibCanvas canvas(client.right, client.bottom);
      EXPECT_TRUE(PrintWindow(window, canvas.dc, 0));
      // The top byte of the pixel is masked off, which leaves the colour in the same form as in
      // the page's styles.
      return unsigned(canvas.At(client.right / 2, client.bottom / 2) & 0xFFFFFF);
    };
    // The window is painted as the messages are handled.
    auto shows = [&](unsigned colour) { return tw::testing::PumpUntil([&] { return middle() == colour; }); };
    ASSERT_TRUE(shows(0xF4F0E0u));
    EXPECT_TRUE(CallSlot<bool>(table, 10));  // ScrollBottom
    EXPECT_TRUE(shows(0x6A5ACDu));
    EXPECT_TRUE(CallSlot<bool>(table, 9));  // ScrollTop
    EXPECT_TRUE(shows(0xF4F0E0u));
    // Twenty steps have to cover those 2850 pixels or so, about 143 for each step, which a page
    // step in a window of this height exceeds.
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(CallSlot<bool>(table, 8));  // PageDown
    EXPECT_TRUE(shows(0x6A5ACDu));
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(CallSlot<bool>(table, 7));  // PageUp
    EXPECT_TRUE(shows(0xF4F0E0u));
    // By the document window's own scrolling: far down, then back to the top.
    EXPECT_TRUE(CallSlot<bool>(table, 13, 0, 100000));  // ScrollBy
    EXPECT_TRUE(shows(0x6A5ACDu));
    EXPECT_TRUE(CallSlot<bool>(table, 14, 0, 0));  // ScrollTo
    EXPECT_TRUE(shows(0xF4F0E0u));
    // The page's picture shows the part scrolled to, also with its window off the screen.
    ComPtr<YIBrowserCapture> capture;
    ASSERT_EQ(S_OK, page->QueryInterface(__uuidof(YIBrowserCapture), capture.PutVoid()));
    ShowWindow(GetAncestor(window, GA_ROOT), SW_HIDE);
    auto pictured = [&] {
      tw::testing::DibCanvas picture(200, 100);
      const RECT bounds{0, 0, 200, 100};
      // The picture is drawn straight from the page, so its colour is compared at once and not
      // polled as the window's was.
      EXPECT_TRUE(capture->DrawTo(picture.dc, &bounds, 1));
      return unsigned(picture.At(100, 50) & 0xFFFFFF);
    };
    EXPECT_EQ(0xF4F0E0u, pictured());
    EXPECT_TRUE(CallSlot<bool>(table, 10));
    EXPECT_EQ(0x6A5ACDu, pictured());
    // The page is closed while the scroll and capture parts are still held, so both can be asked
    // afterwards. They answer false and do not touch the ended view.
    ASSERT_TRUE(page->Close());
    EXPECT_FALSE(CallSlot<bool>(table, 10));
    tw::testing::DibCanvas none(10, 10);
    const RECT small{0, 0, 10, 10};
    EXPECT_FALSE(capture->DrawTo(none.dc, &small, 1));
    capture.Reset();
    scroll.Reset();
    // Only the pointer is left to let go, since the page has been closed above. Dispose would
    // close it a second time and fail.
    page.Reset();
  }
  CoUninitialize();
}

}  // namespace

// What a page's script sees as window.external, on the page's own thread: the client's facts
// come from the UI thread's object, and the private interface is refused to a page that is not
// the maker's. The page is shown on the UI thread and on a browser thread of the pool.
// The page's description is its first META element named "description", in any letter case;
// caret browsing is the document's switch, turned only when it is not as asked.
TEST_F(TridentPageTest, TheDescriptionIsTheDescriptionMetasContentAndCaretBrowsingTurnsOnlyWhenAsked) {
  // Caret browsing came with Internet Explorer 8.
  trident_testing::InstallIeVersion(u"10.0.9200.16384");
  ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  Module().SetPageViewMaker(&MakeTridentPageView);
  char16_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  const std::string path = tw::Utf16ToUtf8(folder) + "/described.html";
  // The first META has another name, the second is the wanted one in capitals, and the third has
  // the same name in small letters. The text returned thus shows that names are compared without
  // case and that the first match wins.
  std::ofstream(path, std::ios::binary) << "<html><head><title>Described</title><meta name=\"keywords\" content=\"k\">"
                                           "<meta name=\"DESCRIPTION\" content=\"What the page is about\">"
                                           "<meta name=\"description\" content=\"second\"></head><body></body></html>";
  const std::u16string address = tw::Utf8ToUtf16("file://" + path);
  {
    ComPtr<YIBrowser> page = OpenPage(address.c_str());
    ASSERT_TRUE(tw::testing::PumpUntil([&] {
      WCHAR* title = nullptr;
      page->GetTitle(&title);
      return Taken(title) == u"Described";
    }));
    ComPtr<YIBrowserDescription> description;
    ASSERT_EQ(S_OK, page->QueryInterface(__uuidof(YIBrowserDescription), description.PutVoid()));
    WCHAR* text = nullptr;
    EXPECT_TRUE(description->GetPageDescription(&text));
    EXPECT_EQ(u"What the page is about", Taken(text));

    ComPtr<YIBrowserCaret> caret;
    ASSERT_EQ(S_OK, page->QueryInterface(__uuidof(YIBrowserCaret), caret.PutVoid()));
    EXPECT_FALSE(caret->IsCaretBrowsing());
    // Each state is asked for twice in a row. If the switch were simply flipped on every call, the
    // second request would undo the first.
    for (bool on : {true, true, false, false}) {
      EXPECT_EQ(S_OK, caret->SetCaretBrowsing(on)) << on;
      EXPECT_EQ(on, caret->IsCaretBrowsing()) << on;
    }
    Dispose(page);
  }
  std::remove(path.c_str());
  CoUninitialize();
}

TEST_F(TridentPageTest, APagesScriptReachesItsExternalObjectOnEitherThread) {
  ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  char16_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  const std::string path = tw::Utf16ToUtf8(folder) + "/external.html";
  std::ofstream(path, std::ios::binary) << "<html><head><title>External</title></head><body>x</body></html>";
  const std::u16string address = tw::Utf8ToUtf16("file://" + path);
  // The starting values are the opposite of what is expected, so the checks fail if the hook never
  // ran or left early.
  struct Seen {
    HRESULT found = E_FAIL;
    std::u16string appName;
    HRESULT privateCall = S_OK;
    DWORD thread = 0;
  };
  Seen seen;
  // Runs on the thread that executes the page's script and writes to seen without a lock. The test
  // reads it only after ExecuteInBrowserThread has returned, by which time the hook has finished.
  tw::web::SetScriptHook([&](IWebBrowser2* browser, std::u16string_view, VARIANT*) {
    seen.thread = GetCurrentThreadId();
    ComPtr<IDispatch> external;
    seen.found = tw::web::GetWindowExternal(browser, external.Put());
    if (FAILED(seen.found) || !external) return S_OK;
    DISPPARAMS none{};
    VARIANT result;
    VariantInit(&result);
    // The result is read only if it is a string. A failed call or another type leaves appName
    // empty, and the comparison below shows it.
    if (SUCCEEDED(external->Invoke(4, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr)) &&
        result.vt == VT_BSTR)
      seen.appName = result.bstrVal;
    VariantClear(&result);
    VARIANT name;
    VariantInit(&name);
    name.vt = VT_BSTR;
    name.bstrVal = SysAllocString(u"GetTabs");
    DISPPARAMS one{&name, nullptr, 1, 0};
    seen.privateCall = external->Invoke(26, IID_NULL, 0, DISPATCH_METHOD, &one, nullptr, nullptr, nullptr);
    // The name was allocated with SysAllocString and belongs to the variant, so clearing the
    // variant frees it. The callee has only borrowed it.
    VariantClear(&name);
    return S_OK;
  });
  for (bool threaded : {false, true}) {
    SCOPED_TRACE(threaded ? "on a browser thread" : "on the UI thread");
    // The flag is captured by value because the module keeps the maker beyond this statement and
    // calls it when the page is opened.
    Module().SetPageViewMaker([threaded](DWORD flags, IEBrowserSettings* settings, bool) {
      return MakeTridentPageView(flags, settings, threaded);
    });
    // Set back for each round, so the second cannot pass on the answers of the first.
    seen = Seen{};
    ComPtr<YIBrowser> page = OpenPage(address.c_str());
    ASSERT_TRUE(page->HasControl());
    // The page's script runs where its control lives.
    ComPtr<YIBrowserThreadExecutor> executor;
    ASSERT_EQ(S_OK, page->QueryInterface(__uuidof(YIBrowserThreadExecutor), executor.PutVoid()));
    // It captures nothing, so that it can serve as a plain function, and the page comes in as the
    // context. The control is fetched inside, on the thread where it lives, and not carried over
    // from the UI thread.
    auto runScript = [](void* context) {
      IDispatch* control = nullptr;
      static_cast<YIBrowser*>(context)->GetWebBrowser(&control);
      auto held = ComPtr<IDispatch>::Adopt(control);
      ComPtr<IWebBrowser2> browser;
      if (held) held->QueryInterface(IID_IWebBrowser2, browser.PutVoid());
      if (browser) tw::web::ExecScript(browser.Get(), u"window.external.appName", nullptr);
    };
    EXPECT_TRUE(executor->ExecuteInBrowserThread(runScript, page.Get()));
    EXPECT_EQ(S_OK, seen.found);
    // On the UI thread the two ids are equal and threaded is false. On a browser thread they
    // differ and threaded is true, so one comparison covers both rounds.
    EXPECT_EQ(threaded, seen.thread != GetCurrentThreadId());
    EXPECT_EQ(u"Tarnwick", seen.appName);
    EXPECT_EQ(E_ACCESSDENIED, seen.privateCall);
    executor.Reset();
    Dispose(page);
    // With a browser thread the last reference may be dropped there, after Dispose has returned,
    // so the count is awaited and not read once.
    EXPECT_TRUE(tw::testing::PumpUntil([] { return TridentBrowser::LivePageCount() == 0; }));
  }
  // The hook refers to seen, a local of this test, and is taken away before that goes out of
  // scope.
  tw::web::SetScriptHook(nullptr);
  // The process's pool keeps an idle browser thread waiting on the clock: it goes, so that the
  // later tests find the clock as they left it.
  YInnerFrameMultiThread::Process().OnClientFinalize();
  // The worker ends on its own thread some time after the call above, so its end is awaited before
  // COM is closed here.
  EXPECT_TRUE(tw::testing::PumpUntil([] { return YInnerFrameMultiThread::Process().WorkerCount() == 0; }));
  CoUninitialize();
}
