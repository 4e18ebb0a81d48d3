// A page's navigation as its WebBrowser control sees it, over a control that records the calls
// and can stay busy; the busy retries run on the virtual clock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "TridentNavigation.h"
#include "base/LegacyHelpers.h"
#include "platform/com.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/VirtualClock.h"

namespace {

constexpr HRESULT kBusy = HRESULT(0x800700AA);
constexpr HRESULT kSyntaxError = HRESULT(0x80020101);

class RecordingControl final : public NullDispatch<IWebBrowser2> {
 public:
  STDMETHODIMP QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP Navigate(BSTR url, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override {
    calls.push_back({u"Navigate", url ? url : u"", {}, {}});
    return ++answered <= busyAnswers ? kBusy : S_OK;
  }
  STDMETHODIMP Navigate2(VARIANT* url, VARIANT*, VARIANT*, VARIANT* postData, VARIANT* headers) override {
    Call call{u"Navigate2", url->bstrVal, headers->bstrVal, {}};
    void* bytes = nullptr;
    if (postData->vt == (VT_ARRAY | VT_UI1) && SUCCEEDED(SafeArrayAccessData(postData->parray, &bytes))) {
      call.postData.assign(static_cast<const char*>(bytes), postData->parray->rgsabound[0].cElements);
      SafeArrayUnaccessData(postData->parray);
    }
    calls.push_back(call);
    return ++answered <= busyAnswers ? kBusy : S_OK;
  }
  STDMETHODIMP GoBack() override { return E_NOTIMPL; }
  STDMETHODIMP GoForward() override { return E_NOTIMPL; }
  STDMETHODIMP GoHome() override { return E_NOTIMPL; }
  STDMETHODIMP GoSearch() override { return E_NOTIMPL; }
  STDMETHODIMP Refresh() override { return E_NOTIMPL; }
  STDMETHODIMP Refresh2(VARIANT*) override { return E_NOTIMPL; }
  STDMETHODIMP Stop() override { return E_NOTIMPL; }
  STDMETHODIMP get_Application(IDispatch**) override { return E_NOTIMPL; }
  STDMETHODIMP get_Parent(IDispatch**) override { return E_NOTIMPL; }
  STDMETHODIMP get_Container(IDispatch**) override { return E_NOTIMPL; }
  STDMETHODIMP get_Document(IDispatch**) override { return E_NOTIMPL; }
  STDMETHODIMP get_TopLevelContainer(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP get_Type(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP get_Left(LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Left(LONG) override { return E_NOTIMPL; }
  STDMETHODIMP get_Top(LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Top(LONG) override { return E_NOTIMPL; }
  STDMETHODIMP get_Width(LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Width(LONG) override { return E_NOTIMPL; }
  STDMETHODIMP get_Height(LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Height(LONG) override { return E_NOTIMPL; }
  STDMETHODIMP get_LocationName(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP get_LocationURL(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP get_Busy(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP Quit() override { return E_NOTIMPL; }
  STDMETHODIMP ClientToWindow(int*, int*) override { return E_NOTIMPL; }
  STDMETHODIMP PutProperty(BSTR, VARIANT) override { return E_NOTIMPL; }
  STDMETHODIMP GetProperty(BSTR, VARIANT*) override { return E_NOTIMPL; }
  STDMETHODIMP get_Name(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP get_HWND(SHANDLE_PTR*) override { return E_NOTIMPL; }
  STDMETHODIMP get_FullName(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP get_Path(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP get_Visible(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Visible(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP get_StatusBar(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_StatusBar(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP get_StatusText(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP put_StatusText(BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP get_ToolBar(int*) override { return E_NOTIMPL; }
  STDMETHODIMP put_ToolBar(int) override { return E_NOTIMPL; }
  STDMETHODIMP get_MenuBar(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_MenuBar(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP get_FullScreen(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_FullScreen(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP QueryStatusWB(OLECMDID, OLECMDF*) override { return E_NOTIMPL; }
  STDMETHODIMP ExecWB(OLECMDID, OLECMDEXECOPT, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
  STDMETHODIMP ShowBrowserBar(VARIANT*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
  STDMETHODIMP get_ReadyState(READYSTATE*) override { return E_NOTIMPL; }
  STDMETHODIMP get_Offline(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Offline(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP get_Silent(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Silent(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP get_RegisterAsBrowser(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_RegisterAsBrowser(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP get_RegisterAsDropTarget(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_RegisterAsDropTarget(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP get_TheaterMode(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_TheaterMode(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP get_AddressBar(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_AddressBar(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP get_Resizable(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Resizable(VARIANT_BOOL) override { return E_NOTIMPL; }

  struct Call {
    std::u16string method;
    std::u16string address;
    std::u16string headers;
    std::string postData;
  };
  std::vector<Call> calls;
  int busyAnswers = 0;
  std::atomic<int> answered{0};
};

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
  ASSERT_EQ(3u, control.calls.size());
  EXPECT_EQ(u"Navigate", control.calls[0].method);
  EXPECT_EQ(u"http://a.test/", control.calls[0].address);
  EXPECT_EQ(u"Navigate2", control.calls[1].method);
  EXPECT_EQ(u"Content-Type: application/x-www-form-urlencoded\n", control.calls[1].headers);
  EXPECT_EQ("q=1&r=2", control.calls[1].postData);
  EXPECT_EQ(u"Navigate", control.calls[2].method);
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
    EXPECT_EQ(row.expectedCalls, control.calls.size()) << row.busyAnswers;
    EXPECT_EQ(DWORD(100 * (row.expectedCalls - 1)), GetTickCount() - start) << row.busyAnswers;
  }
}

}  // namespace
