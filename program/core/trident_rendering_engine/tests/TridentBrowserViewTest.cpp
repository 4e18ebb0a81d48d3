// A Trident page's view over the real control and the loopback server: the windows it makes on
// the tab's window, the first navigation by start address, the download flags the control is
// answered, the view window's messages and the page's events as the core and the page see them.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "LoopbackHttpServer.h"
#include "TridentBrowserView.h"
#include "TridentControlHost.h"
#include "TridentDocumentEvents.h"
#include "browser/NullBrowser.h"
#include "client/LegacyClient.h"
#include "host/LegacyModuleFactories.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxMemory.h"
#include "core_library/CallableAdapters.h"
#include "core_library/testing/FakeEventService.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/com.h"
#include "platform/gdi.h"
#include "platform/testing/DibCanvas.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/user/imm.h"
#include "platform/user/window_extras.h"
#include "platform/utf16.h"

namespace {

using core_library::testing::FakeEventService;
using core_library::testing::FakePropertyService;
using tw::standins::LoopbackHttpServer;

// Written as 0xRRGGBB, the same digits as the #336699 in the style of /index.html; the two must
// change together, since PixelsOf compares painted pixels with this value.
constexpr std::uint32_t kPageBackground = 0x336699;
constexpr std::uint32_t kPictureColour = 0xE02020;

// The page object as the view sees it: its YIBrowser (activation and navigation recorded), its
// fields and its tab's browser.
class FakePage final : public NullBrowser, public BrowserViewPage {
 public:
  // Hands out the pointer without counting it, as the counts below are constants. Any interface
  // other than IUnknown and YIBrowser is refused with a nulled out pointer.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == __uuidof(IUnknown) || iid == __uuidof(YIBrowser)) {
      *out = static_cast<YIBrowser*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Fixed counts: the page is a member of the fixture, so no Release may delete it, and a
  // reference taken on it does not prolong its life.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  void STDMETHODCALLTYPE SetFocus() override { ++activations; }
  void STDMETHODCALLTYPE Navigate(const WCHAR* address) override { navigated.push_back(address); }

  TridentPageFields& PageFields() override { return fields; }
  // Only counted, so that a test can tell that the view asked the page to refresh its tab.
  void ApplyPendingTabState() override { ++tabStates; }
  bool ApplyPendingTravelLog() override { return false; }
  IUnknown* ParentBrowser() override { return nullptr; }

  TridentPageFields fields;
  int activations = 0;
  int tabStates = 0;
  std::vector<std::u16string> navigated;
};

// The solid 32-bit BMP picture of the page.
std::string SolidBmp(int size, std::uint32_t rgb) {
  std::string file;
  // Appends the low bytes of the value, lowest first, as the BMP format wants: put(3654, 4) writes
  // 46 0E 00 00 in hex.
  auto put = [&file](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  const auto pixels = static_cast<std::uint32_t>(size * size * 4);
  file += "BM";
  // File size, the reserved field, the offset of the pixels (14 + 40 = 54) and the size of the
  // info header.
  for (std::uint32_t v : {54 + pixels, 0u, 54u, 40u}) put(v, 4);
  put(static_cast<std::uint32_t>(size), 4);
  // A positive height means rows stored bottom-up, which makes no difference to a picture of one
  // colour.
  put(static_cast<std::uint32_t>(size), 4);
  put(1, 2);
  put(32, 2);
  // No compression, the byte count of the pixels, the resolution in pixels per metre both ways,
  // and no palette entries.
  for (std::uint32_t v : {0u, pixels, 2835u, 2835u, 0u, 0u}) put(v, 4);
  for (int i = 0; i < size * size; ++i) put(0xFF000000u | rgb, 4);
  return file;
}

std::u16string ClassOf(HWND window) {
  // Zeroed, so a window that cannot be asked gives an empty string rather than garbage; the name
  // is cut at 63 characters.
  char16_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

class TridentBrowserView : public ::testing::Test {
 protected:
  // The services must be in the core and the server must be running before a test calls Open,
  // because Create already starts the first navigation.
  void SetUp() override {
    // S_OK and not merely success: S_FALSE would mean that COM was still initialised on this
    // thread, for instance by a test that did not balance its call.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    core_.Add("EventService", static_cast<YzIEventService*>(&events_));
    core_.Add("PropertyService", static_cast<YzIPropertyService*>(&properties_));
    // Records the target of each request before anything is served. Only /form is answered here;
    // for the rest the empty optional leaves the answer to the pages added below. The lock lets
    // the test read seen_ and posted_ while the server is at work.
    server_.SetHandler([this](const tw::standins::LoopbackRequest& request) -> std::optional<std::string> {
      std::lock_guard<std::mutex> hold(lock_);
      seen_.push_back(request.target);
      if (request.target == "/form") {
        posted_ = request;
        return LoopbackHttpServer::MakeResponse(200, "<html><head><title>Posted</title></head></html>", "",
                                                "text/html");
      }
      return std::nullopt;
    });
    // The layout is what the tests aim at: without a body margin the link fills the top 40 pixels,
    // so a click at (10, 10) hits it, and the picture lies below it on the background colour.
    server_.AddPage("/index.html",
                    "<html><head><title>View page</title><style>html, body { background-color: #336699; margin: 0 }"
                    "</style></head><body><a id=\"next\" href=\"/next.html\" style=\"display:block;height:40px\">NEXT"
                    "</a><img src=\"/pic.bmp\"></body></html>");
    server_.AddPage("/next.html", "<html><head><title>Next page</title></head><body>next</body></html>");
    server_.AddPage("/pic.bmp", SolidBmp(30, kPictureColour), "image/bmp");
    ASSERT_TRUE(server_.Start());
  }

  // The view holds the COM control, so it must go before COM is shut down on the thread.
  void TearDown() override {
    view_.reset();
    CoUninitialize();
  }

  std::u16string Url(const std::string& path) { return tw::Utf8ToUtf16(server_.Url(path)); }

  // Compares the whole target, path and query, so "/next.html" does not match "/next.html?x".
  bool Saw(const std::string& target) {
    std::lock_guard<std::mutex> hold(lock_);
    return std::find(seen_.begin(), seen_.end(), target) != seen_.end();
  }
  // Counts requests, not distinct targets: a page fetched twice counts twice.
  int Requests() {
    std::lock_guard<std::mutex> hold(lock_);
    return static_cast<int>(seen_.size());
  }

  // Makes the view on the tab's window for the address; false when Create refuses.
  bool Open(const std::u16string& address, DWORD flags = DLCTL_DLIMAGES, HWND parent = nullptr) {
    // Assigning destroys the view of an earlier Open in the same test, but only once the new one
    // is constructed. The view gets the address of options_, so a test sets its options before
    // calling this.
    view_ = std::make_unique<DirectBrowserView>(flags, &options_, 7);
    view_->SetOwner(&page_, &page_);
    // Has to come before Create, which takes its first navigation from the start address.
    view_->SetStartAddress(address);
    IWebBrowser2* control = nullptr;
    const bool made = view_->Create(static_cast<YIBrowser*>(&page_), nullptr, u"IEBrowserFrame",
                                    BrowserView::kDefaultStyle, RECT{0, 0, 400, 300}, parent ? parent : tab_.hwnd(),
                                    BrowserView::kDefaultControlId, &control);
    // Create hands out a counted pointer. The tests reach the control through the view, so this
    // reference is given back at once; it stays null when Create fails.
    if (control) control->Release();
    return made;
  }

  bool WaitLoaded() {
    // The page object outlives the views, so a loadState of 2 may be left over from an earlier
    // Open. The address is asked of the present view and is empty until that view has navigated.
    return tw::testing::PumpUntil([&] { return page_.fields.loadState == 2 && !view_->CurrentAddress().empty(); });
  }

  // How many pixels of the view window have the colour.
  int PixelsOf(std::uint32_t colour) {
    // The canvas has the size Open gives the view, so the window is covered exactly.
    tw::testing::DibCanvas canvas(400, 300);
    EXPECT_TRUE(PrintWindow(view_->GetWindowHandle(), canvas.dc, 0));
    int count = 0;
    for (int y = 0; y < canvas.height; ++y) {
      // The mask drops the top byte, which is not part of the colour; each match adds one.
      for (int x = 0; x < canvas.width; ++x) count += (canvas.At(x, y) & 0xFFFFFF) == colour;
    }
    return count;
  }

  tw::testing::ScopedPlatformRoot root_;
  FakeEventService events_;
  FakePropertyService properties_;
  LoopbackHttpServer server_;
  // Guards seen_ and posted_, which the server's handler writes.
  std::mutex lock_;
  std::vector<std::string> seen_;
  tw::standins::LoopbackRequest posted_;
  // Larger than the 400 by 300 view, so that the view fits inside it, and visible, as the view is
  // to be painted and to take the focus.
  tw::testing::TestWindow tab_{tw::testing::TestWindowOptions{WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 420, 340}};
  TridentBrowserOptions options_;
  FakePage page_;
  std::unique_ptr<DirectBrowserView> view_;
  TestServiceCore core_;  // made last, so that it goes first
};

TEST_F(TridentBrowserView, ShowsTheLoopbackPageInItsWindowOnTheTab) {
  ASSERT_TRUE(Open(Url("/index.html")));
  HWND view = view_->GetWindowHandle();
  ASSERT_TRUE(view);
  EXPECT_EQ(GetParent(view), tab_.hwnd());
  // The literal pins the value of BrowserView::kDefaultControlId, which Open passes.
  EXPECT_EQ(GetDlgCtrlID(view), 123);
  EXPECT_EQ(ClassOf(view), u"IEBrowserFrame");
  HWND host = view_->ControlHostWindow();
  EXPECT_EQ(GetParent(host), view);
  EXPECT_EQ(GetDlgCtrlID(host), 100);
  EXPECT_EQ(ClassOf(GetWindow(host, GW_CHILD)), u"Shell Embedding");
  EXPECT_TRUE(view_->GetControlForThread());
  ASSERT_TRUE(WaitLoaded());
  EXPECT_EQ(view_->CurrentAddress(), Url("/index.html"));
  EXPECT_EQ(view_->Title(), u"View page");
  // Painting may come after the load is reported, so the pixels are polled. The picture is 30 by
  // 30, so 900 pixels of its colour mean that it is shown in full.
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return PixelsOf(kPictureColour) >= 30 * 30; }));
  // Half of the 120000 pixels, not an exact count: the picture, the link's text and whatever else
  // is drawn take their share.
  EXPECT_GT(PixelsOf(kPageBackground), 400 * 300 / 2);
  EXPECT_EQ(BrowserView::FindDocumentWindow(host), tw::web::WebBrowserServerWindow(view_->GetControlForThread()));
}

TEST_F(TridentBrowserView, TheViewWindowAcceptsDroppedFilesOnlyWithItsOption) {
  // The option is set before each Open because it shows in the extended style the window has right
  // after its creation.
  for (const bool accept : {false, true}) {
    options_.acceptDroppedFiles = accept ? 1 : 0;
    ASSERT_TRUE(Open(Url("/index.html")));
    EXPECT_EQ((GetWindowLongPtrW(view_->GetWindowHandle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0, accept);
    view_->Close();
  }
}

TEST_F(TridentBrowserView, StartAddressDecidesTheFirstNavigation) {
  // A page opened without an address navigates nowhere and stays a placeholder.
  ASSERT_TRUE(Open(u"http://"));
  EXPECT_TRUE(view_->IsPlaceholderStart());
  EXPECT_FALSE(view_->IsBlankPage());
  view_->Close();
  ASSERT_TRUE(Open(u"about:blank"));
  EXPECT_FALSE(view_->IsPlaceholderStart());
  // The blank page's own BeforeNavigate2 took the blank-start flag and went to nobody.
  EXPECT_FALSE(view_->IsBlankPage());
  EXPECT_TRUE(events_.SubEvents(u"Browser.Changed").empty());
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return page_.fields.loadState == 2; }));
  // Neither the placeholder nor about:blank may reach the server, which also lets the count
  // further down start from nought.
  EXPECT_EQ(Requests(), 0);
  view_->Close();
  ASSERT_TRUE(Open(Url("/index.html")));
  ASSERT_TRUE(WaitLoaded());
  // The load is complete only when the picture has arrived too, so the count is settled by now.
  EXPECT_EQ(Requests(), 2);  // the page and its picture
}

TEST_F(TridentBrowserView, FirstNavigationSendsThePostDataAndHeaders) {
  // Open is not used here, as the post data and the headers must be in place before Create starts
  // the navigation.
  view_ = std::make_unique<DirectBrowserView>(DLCTL_DLIMAGES, &options_, 0);
  view_->SetOwner(&page_, &page_);
  view_->SetStartAddress(Url("/form"));
  const char body[] = "q=tarnwick&n=1";
  // The array holds 15 bytes with its terminating null; the length given is 14, so the null is not
  // posted.
  view_->SetPostData(body, sizeof(body) - 1);
  view_->SetExtraHeaders(u"X-Page: first\r\n");
  ASSERT_TRUE(view_->Create(static_cast<YIBrowser*>(&page_), nullptr, u"IEBrowserFrame", BrowserView::kDefaultStyle,
                            RECT{0, 0, 400, 300}, tab_.hwnd(), BrowserView::kDefaultControlId, nullptr));
  // The title comes from the answer to /form, so once it shows, the handler has stored the
  // request.
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return view_->Title() == u"Posted"; }));
  std::lock_guard<std::mutex> hold(lock_);
  EXPECT_EQ(posted_.method, "POST");
  EXPECT_EQ(posted_.body, "q=tarnwick&n=1");
  EXPECT_NE(posted_.head.find("X-Page: first"), std::string::npos) << posted_.head;
}

TEST_F(TridentBrowserView, ControlIsAnsweredTheDownloadFlags) {
  // DLCTL_SILENT without DLCTL_DLIMAGES: the page loads but its picture must not be fetched.
  ASSERT_TRUE(Open(Url("/index.html"), DLCTL_SILENT));
  ASSERT_TRUE(WaitLoaded());
  EXPECT_FALSE(Saw("/pic.bmp"));
  EXPECT_EQ(view_->GetDownloadFlags(), DWORD(DLCTL_SILENT));
  // The new flags hold from the next page on.
  view_->SetActiveDownloadFlags(DLCTL_DLIMAGES, true);
  // The test starts no navigation of its own, so the request for the picture comes from the call
  // above with its second argument true.
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return Saw("/pic.bmp"); }));
  VARIANT result;
  VariantInit(&result);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  IDispatch* ambient = view_->ControlHost().AmbientDispatch();
  // Asks the way the control does, by a property get on the ambient dispatch, so this checks the
  // answer the control receives and not just the view's own field.
  EXPECT_EQ(ambient->Invoke(DISPID_AMBIENT_DLCONTROL, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr,
                            nullptr),
            S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, LONG(DLCTL_DLIMAGES));
}

TEST_F(TridentBrowserView, ViewWindowSizesFocusesAndCloses) {
  ASSERT_TRUE(Open(Url("/index.html")));
  HWND view = view_->GetWindowHandle();
  HWND host = view_->ControlHostWindow();
  // Fetched now, because the control can no longer be asked once the view is closed.
  HWND server = tw::web::WebBrowserServerWindow(view_->GetControlForThread());
  MoveWindow(view, 0, 0, 250, 120, TRUE);
  RECT rect{};
  // Read without pumping: the host and the page's window must be resized while the view window
  // handles its size change.
  GetClientRect(host, &rect);
  EXPECT_EQ(rect.right, 250);
  EXPECT_EQ(rect.bottom, 120);
  GetClientRect(server, &rect);
  EXPECT_EQ(rect.right, 250);
  EXPECT_EQ(rect.bottom, 120);

  // Focus goes only to windows inside the view, and by way of the view window's queue.
  SetFocus(tab_.hwnd());
  EXPECT_FALSE(view_->FocusWindow(tab_.hwnd()));
  EXPECT_FALSE(view_->FocusWindow(nullptr));
  // Gives a focus request a chance to arrive if one had been posted; the focus staying on the tab
  // shows that the two refused calls posted none.
  tw::testing::PumpMessages();
  EXPECT_EQ(GetFocus(), tab_.hwnd());
  // True means only that the request was accepted. The focus moves when the message is handled,
  // hence the pumping on the next line.
  ASSERT_TRUE(view_->FocusWindow(server));
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return GetFocus() == server; }));
  // The control host hands its focus on to the page.
  SetFocus(tab_.hwnd());
  view_->FocusControl();
  // Unlike FocusWindow this takes effect within the call, so nothing is pumped before the check.
  EXPECT_EQ(GetFocus(), server);

  // The tab's window going takes the view down with it: closed, no control, no windows.
  DestroyWindow(view);
  EXPECT_TRUE(view_->IsClosing());
  EXPECT_FALSE(view_->GetControlForThread());
  EXPECT_FALSE(IsWindow(host));
  EXPECT_FALSE(view_->RunWithControl([](IWebBrowser2*, void*) {}, nullptr));
  // Closing a view that is already closed is allowed and still answers true.
  EXPECT_TRUE(view_->Close());
}

TEST_F(TridentBrowserView, SmallAnswersOfTheView) {
  ASSERT_TRUE(Open(u"http://"));
  // The control reports no text size: the middle one.
  EXPECT_EQ(view_->GetTextZoom(view_->GetControlForThread()), 2);
  EXPECT_EQ(view_->GetTextZoom(nullptr), 2);
  EXPECT_EQ(BrowserView::FindDocumentWindow(tab_.hwnd()), nullptr);
  WCHAR* address = nullptr;
  view_->GetCurrentAddress(&address);
  // Without a page the answer is an allocated empty string, not null, and the caller frees it with
  // YyxFree.
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(std::u16string(address), u"");
  YyxFree(address);
  // A file dropped from outside the cache opens nothing; with drag images on the drop is taken.
  constexpr UINT kDropFiles = 0x0233;
  EXPECT_EQ(SendMessageW(view_->GetWindowHandle(), kDropFiles, 0, 0), 0);
  // Set on an open view: the property is looked up when the drop message arrives, so the next
  // message already answers differently.
  properties_.values[u"client.IEBrowser-EnableDragImages"] = u"true";
  EXPECT_EQ(SendMessageW(view_->GetWindowHandle(), kDropFiles, 0, 0), 1);
  EXPECT_EQ(SendMessageW(view_->GetWindowHandle(), WM_ERASEBKGND, 0, 0), 0);
}

TEST_F(TridentBrowserView, TabWindowGoingClosesTheViewWhileItLoads) {
  ASSERT_TRUE(Open(Url("/index.html")));
  // Kept beforehand, as the closed view is not expected to know its windows any more.
  HWND host = view_->ControlHostWindow();
  // Destroying a window destroys its children before the call returns, so the view must be closed
  // at once, with no messages pumped and the load still under way.
  DestroyWindow(tab_.hwnd());
  EXPECT_TRUE(view_->IsClosing());
  EXPECT_FALSE(IsWindow(host));
  EXPECT_FALSE(view_->GetWindowHandle());
  // What the page's load still brings goes nowhere.
  tw::testing::PumpMessages();
  EXPECT_TRUE(view_->CurrentAddress().empty());
}

TEST_F(TridentBrowserView, CreateWithoutAParentFailsAndCloseStillAnswers) {
  // The handle is not null, so Open does not fall back to the tab's window, but it names no window
  // and the view window cannot be made on it.
  EXPECT_FALSE(Open(Url("/index.html"), DLCTL_DLIMAGES, reinterpret_cast<HWND>(0x7FFFFFF0)));
  EXPECT_FALSE(view_->GetWindowHandle());
  EXPECT_FALSE(view_->IsWindowCreated());
  EXPECT_TRUE(view_->Close());
  // The navigation comes after the windows, so a failed Create sends nothing.
  EXPECT_EQ(Requests(), 0);
}

TEST_F(TridentBrowserView, AutoRefreshKeepsItsIntervalInBounds) {
  ASSERT_TRUE(Open(u"http://"));
  struct Case {
    int seconds;
    UINT interval;
  };
  // Seconds become milliseconds within bounds: 0 is raised to 1000, 5 gives 5000, and 5000000
  // would be 5000000000, more than a 32-bit UINT holds, so it is held at 3600000000.
  for (const Case& c : {Case{0, 1000}, Case{5, 5000}, Case{5000000, 3600000000u}}) {
    // A new view for each case, because a refresh that is running ignores a further start.
    ASSERT_TRUE(Open(u"http://"));
    view_->StartAutoRefresh(c.seconds);
    EXPECT_TRUE(view_->IsAutoRefreshRunning());
    EXPECT_EQ(view_->AutoRefreshInterval(), c.interval) << c.seconds;
    view_->StartAutoRefresh(1);
    EXPECT_EQ(view_->AutoRefreshInterval(), c.interval) << "a second start changes nothing";
  }
  view_->StopAutoRefresh();
  EXPECT_FALSE(view_->IsAutoRefreshRunning());
  view_->StartAutoRefresh(7);
  EXPECT_EQ(view_->AutoRefreshInterval(), 7000u) << "a start after a stop takes its own interval";
}

TEST_F(TridentBrowserView, AutoRefreshTickReloadsThePage) {
  ASSERT_TRUE(Open(Url("/next.html")));
  ASSERT_TRUE(WaitLoaded());
  // Any value but nought will do, so that the tick's reset can be seen.
  SetLastPageClickTime(1234);
  // An hour, so the real timer cannot fire during the test; the tick is sent by hand below.
  view_->StartAutoRefresh(3600);
  SendMessageW(view_->GetWindowHandle(), WM_TIMER, BrowserView::kAutoRefreshTimer, 0);
  EXPECT_EQ(LastPageClickTime(), 0u);
  // The first load served the page once, so a count of 2 is the reload.
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return server_.Served("/next.html") == 2; }));
}

TEST_F(TridentBrowserView, LinkClickReportsTheNavigationInOrder) {
  ASSERT_TRUE(Open(Url("/index.html")));
  ASSERT_TRUE(WaitLoaded());
  // Drops what the first load fired, so that the order below belongs to the click alone.
  events_.fired.clear();
  // Overwrites the 2 left by the first load, so that the wait below needs the new page's own
  // completion.
  page_.fields.loadState = -1;
  HWND server = tw::web::WebBrowserServerWindow(view_->GetControlForThread());
  // The point lies in the 40-pixel link at the top of the page; button down and up together make
  // the click.
  SendMessageW(server, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  SendMessageW(server, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return view_->Title() == u"Next page" && page_.fields.loadState == 2; }));
  EXPECT_EQ(view_->CurrentAddress(), Url("/next.html"));
  std::vector<std::u16string> order;
  // Each entry reads "id:event", which puts the order and the names into one comparison.
  for (const auto& fired : events_.fired) order.push_back(fired.id + u":" + fired.Get(u"event"));
  const std::vector<std::u16string> expected{u"Browser.Changed:OnBeforeNavigate",
                                             u"_eventV2.BrowserEvent:OnDocumentComplete"};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(events_.fired[0].Get(u"navigation-uri"), Url("/next.html"));
  EXPECT_EQ(events_.fired[1].Get(u"param"), Url("/next.html"));
  EXPECT_EQ(events_.fired[1].Get(u"timing"), u"after");
  EXPECT_EQ(page_.fields.progressPercent, 100);
  EXPECT_TRUE(page_.fields.canGoBack);
  EXPECT_FALSE(page_.fields.canGoForward);
  // The count was not cleared after the first load, so it covers both pages.
  EXPECT_GE(page_.tabStates, 2);
}

TEST_F(TridentBrowserView, CanceledBeforeNavigateKeepsThePage) {
  ASSERT_TRUE(Open(Url("/index.html")));
  ASSERT_TRUE(WaitLoaded());
  // The veto is the "canceled" result added to the event; the listener returns S_OK either way.
  auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([](LPCWSTR, YzIEvent* event) {
    if (EventParameterText(event, u"event") == u"OnBeforeNavigate") event->AddResult(u"canceled");
    return S_OK;
  }));
  // Added only after the first page has loaded, as it would otherwise cancel that navigation too.
  events_.AddEventListener(u"Browser.Changed", listener.Get(), true);
  BSTR next = SysAllocString(Url("/next.html").c_str());
  view_->GetControlForThread()->Navigate(next, nullptr, nullptr, nullptr, nullptr);
  SysFreeString(next);
  tw::testing::PumpMessages();
  EXPECT_FALSE(Saw("/next.html"));
  EXPECT_EQ(view_->CurrentAddress(), Url("/index.html"));
}

}  // namespace

namespace {

TEST_F(TridentBrowserView, ImeStatusFollowsTheOtherEnginesOnlyWithImeSync) {
  ASSERT_TRUE(Open(u"http://"));
  HWND host = view_->ControlHostWindow();
  // Reads the open status from the host window's input context, which must be released after each
  // look.
  auto open = [host] {
    HIMC context = ImmGetContext(host);
    const bool status = ImmGetOpenStatus(context) != FALSE;
    ImmReleaseContext(host, context);
    return status;
  };
  events_.Fire(u"ChromiumEngine.ImeStatusChanged", {{u"status", u"true"}});
  // Lets a posted status change arrive, so that the closed status checked next really means the
  // event was ignored.
  tw::testing::PumpMessages();
  EXPECT_FALSE(open());

  // The view is already open, so the setting is looked up when the event comes and not when the
  // view is made.
  properties_.values[u"client.ClientSetting-ImeSync"] = u"true";
  events_.Fire(u"XmlWidget.ImeStatusChanged", {{u"status", u"true"}});
  ASSERT_TRUE(tw::testing::PumpUntil(open));
  auto told = events_.Named(u"TridentEngine.SetOpenStatus");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].Get(u"status"), u"true");
  // The status already in place: nothing to tell.
  SendMessageW(host, BrowserControlHost::kSetImeOpenStatusMessage, 1, 0);
  EXPECT_EQ(events_.Named(u"TridentEngine.SetOpenStatus").size(), 1u);
}

}  // namespace

namespace {

// One old-API listener of the event `Sink`, writing what it is told into the shared log.
template <class Self, class Sink>
class LoggingSink : public tw::ComObject<Self, tw::AlsoAnswers<Sink, __uuidof(YIEventSink)>> {
 public:
  // The log is borrowed: it belongs to the fixture and must outlive the listeners that write to
  // it.
  explicit LoggingSink(std::vector<std::u16string>* log) : log_(log) {}
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // The dispatch half is refused throughout, as the events reach the listeners through the typed
  // methods of Sink.
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  // Says yes to its own interface alone, so each listener stands for one kind of event.
  bool STDMETHODCALLTYPE IsEventEnabled(REFGUID id) override { return id == __uuidof(Sink); }

 protected:
  void Log(std::u16string text) { log_->push_back(std::move(text)); }

 private:
  std::vector<std::u16string>* log_;
};

class BrowseLog final : public LoggingSink<BrowseLog, YIBrowseEventSink> {
 public:
  using LoggingSink<BrowseLog, YIBrowseEventSink>::LoggingSink;
  bool STDMETHODCALLTYPE OnBrowseBegin(YIBrowser*, const WCHAR* uri) override { return this->Log(u"begin " + std::u16string(uri)), true; }
  bool STDMETHODCALLTYPE OnBrowseComplete(YIBrowser*, const WCHAR* uri) override {
    return this->Log(u"complete " + std::u16string(uri)), true;
  }
  // Progress is accepted but not logged: its number of calls depends on the load and would make
  // the expected order unstable. The messages below are left out likewise.
  bool STDMETHODCALLTYPE OnBrowseProgress(YIBrowser*, int) override { return true; }
  bool STDMETHODCALLTYPE OnBrowseMessage(YIBrowser*, const WCHAR*) override { return true; }
  bool STDMETHODCALLTYPE OnBrowseTitle(YIBrowser*, const WCHAR* title) override {
    return this->Log(u"title " + std::u16string(title)), true;
  }
  bool STDMETHODCALLTYPE BrowseReserved(UINT_PTR, UINT_PTR) override { return true; }
};

class DocumentLog final : public LoggingSink<DocumentLog, YIDocumentEventSink> {
 public:
  using LoggingSink<DocumentLog, YIDocumentEventSink>::LoggingSink;
  bool STDMETHODCALLTYPE OnTopLevelDocumentComplete(YIBrowser*, const WCHAR* uri) override {
    return this->Log(u"top-level " + std::u16string(uri)), true;
  }
  bool STDMETHODCALLTYPE DocumentReserved(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override {
    return true;
  }
};

class BeforeNavigateLog final : public LoggingSink<BeforeNavigateLog, YIBeforeNavigateListener> {
 public:
  using LoggingSink<BeforeNavigateLog, YIBeforeNavigateListener>::LoggingSink;
  bool STDMETHODCALLTYPE OnBeforeNavigate(YIBrowser*, const WCHAR* address, bool placeholder, bool* cancel) override {
    this->Log(u"before " + std::u16string(address) + (placeholder ? u" placeholder" : u""));
    // Vetoes by address, so one listener serves both the loads that pass and the one that must
    // not; otherwise cancel is left as it came.
    if (std::u16string(address).find(u"refused") != std::u16string::npos) *cancel = true;
    return true;
  }
};

class NewWindowLog final : public LoggingSink<NewWindowLog, YINewWindowEventSink> {
 public:
  using LoggingSink<NewWindowLog, YINewWindowEventSink>::LoggingSink;
  bool STDMETHODCALLTYPE OnQueryNewWindow(IUnknown*, const WCHAR* engine, const WCHAR* uri, bool active, UINT_PTR,
                                          bool* handled) override {
    // An entry reads "new window <address> active <engine>", with "active" left out when the
    // window is to open in the background.
    this->Log(u"new window " + std::u16string(uri) + (active ? u" active" : u"") + u" " + std::u16string(engine));
    *handled = takes;
    return true;
  }
  // Static because SetUp gives the listeners away and keeps no pointer to them. It outlives a
  // test, so a test that sets it must put it back to false.
  static inline bool takes = false;
};

// The old-API client with its event manager, and the listeners on it.
class TridentBrowserViewListeners : public TridentBrowserView {
 protected:
  void SetUp() override {
    TridentBrowserView::SetUp();
    core_.Add("PluginService", static_cast<YzIPluginService*>(&plugins_));
    // The plugin service has to offer the event manager before the client is asked for its
    // interface below.
    plugins_.plugins["eventmanager.yx"] = UnknownPtr::Adopt(CreateEventManagerModule());
    // Detached, so the fixture holds the one reference as a raw pointer and releases it in
    // TearDown.
    client_ = LegacyClient::Make(nullptr).Detach();
    YyxInit(client_->AsClient(), client_->AsMemory());
    void* manager = nullptr;
    ASSERT_TRUE(client_->GetModuleInterface(__uuidof(YIEventManager), &manager) && manager);
    auto events = ComPtr<YIEventManager>::Adopt(static_cast<YIEventManager*>(manager));
    for (YIEventSink* sink : {static_cast<YIEventSink*>(BrowseLog::Make(&log_).Detach()),
                              static_cast<YIEventSink*>(DocumentLog::Make(&log_).Detach()),
                              static_cast<YIEventSink*>(BeforeNavigateLog::Make(&log_).Detach()),
                              static_cast<YIEventSink*>(NewWindowLog::Make(&log_).Detach())}) {
      events->AddSink(sink);
      // Gives up the reference Make returned; from here on the listener lives by the one the event
      // manager holds.
      sink->Release();
    }
  }
  void TearDown() override {
    // The view goes first, while the old-API client and its listeners still exist for whatever
    // closing it reports.
    TridentBrowserView::TearDown();
    YyxTerminate();
    client_->Release();
    plugins_.plugins.clear();
    // plugins_ belongs to this derived fixture and is destroyed before core_ in the base, so the
    // core must not keep pointing to it.
    core_.Remove("PluginService");
  }

  core_library::testing::FakePluginService plugins_;
  LegacyClient* client_ = nullptr;
  std::vector<std::u16string> log_;
};

TEST_F(TridentBrowserViewListeners, OldApiListenersHearThePageInOrder) {
  ASSERT_TRUE(Open(Url("/next.html")));
  ASSERT_TRUE(WaitLoaded());
  const std::u16string next = Url("/next.html");
  // The old listeners are asked before the navigation begins, and the top-level report comes last,
  // after the page's own completion.
  const std::vector<std::u16string> expected{u"before " + next, u"begin " + next, u"title Next page",
                                             u"complete " + next, u"top-level " + next};
  EXPECT_EQ(log_, expected);

  // A listener's veto keeps the page where it is.
  log_.clear();
  BSTR refused = SysAllocString(Url("/refused.html").c_str());
  view_->GetControlForThread()->Navigate(refused, nullptr, nullptr, nullptr, nullptr);
  SysFreeString(refused);
  tw::testing::PumpMessages();
  // The question is the only entry: after a veto there is no begin, title or completion.
  EXPECT_EQ(log_, std::vector<std::u16string>{u"before " + Url("/refused.html")});
  EXPECT_FALSE(Saw("/refused.html"));
  EXPECT_EQ(view_->CurrentAddress(), next);
}

}  // namespace

namespace {

TEST_F(TridentBrowserViewListeners, PageOpeningAWindowAsksTheListenersThenTheCore) {
  server_.AddPage("/opener.html",
                  "<html><body style=\"margin:0\"><a href=\"/pop.html\" target=\"_blank\" "
                  "style=\"display:block;height:40px\">POP</a></body></html>");
  ASSERT_TRUE(Open(Url("/opener.html")));
  ASSERT_TRUE(WaitLoaded());
  HWND server = tw::web::WebBrowserServerWindow(view_->GetControlForThread());
  auto click = [server] {
    SendMessageW(server, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    SendMessageW(server, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  };
  const std::u16string pop = Url("/pop.html");
  const std::u16string engine = u" {7522A327-26B5-4034-B065-B941EC37B171}";
  // A listener that takes the window: the core hears nothing of it.
  NewWindowLog::takes = true;
  log_.clear();
  events_.fired.clear();
  click();
  // No "active" here, as ActivateNewWindow has not been set yet.
  EXPECT_EQ(log_, std::vector<std::u16string>{u"new window " + pop + engine});
  EXPECT_TRUE(events_.Named(u"Browser.Changed").empty());
  // Nobody takes it: the core is asked; with no tab to open it in, the control opens nothing.
  NewWindowLog::takes = false;
  // With this setting a plain click asks for an active window, which gives the keys below
  // something to turn round.
  properties_.values[u"client.ClientSetting-ActivateNewWindow"] = u"true";
  log_.clear();
  click();
  EXPECT_EQ(log_, std::vector<std::u16string>{u"new window " + pop + u" active" + engine});
  auto asked = events_.Named(u"Browser.Changed");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Get(u"event"), u"OnBeforeNewWindow");
  EXPECT_EQ(asked[0].Get(u"navigation-uri"), pop);
  // Ctrl turns the activation round, Alt opens it in the background.
  for (BYTE key : {BYTE(VK_CONTROL), BYTE(VK_MENU)}) {
    BYTE state[256] = {};
    // The high bit marks the key as held in the thread's keyboard state, which SetKeyboardState
    // replaces as a whole.
    state[key] = 0x80;
    SetKeyboardState(state);
    log_.clear();
    click();
    EXPECT_EQ(log_, std::vector<std::u16string>{u"new window " + pop + engine}) << int(key);
  }
  BYTE none[256] = {};
  // The keyboard state belongs to the thread and would otherwise carry over into later tests.
  SetKeyboardState(none);
  tw::testing::PumpMessages();
  EXPECT_FALSE(Saw("/pop.html"));
  EXPECT_EQ(view_->CurrentAddress(), Url("/opener.html"));
}

TEST_F(TridentBrowserViewListeners, CtrlNTypedInThePageIsTakenByTheHostsUIHandlerWhenItIsInstalled) {
  server_.AddPage("/plain.html", "<html><head><title>Plain</title></head><body>plain</body></html>");
  // The listener takes the window, so the request is logged and goes no further.
  NewWindowLog::takes = true;
  const std::u16string engine = u" {7522A327-26B5-4034-B065-B941EC37B171}";
  for (const bool handler : {false, true}) {
    options_.uiHandler = handler ? 1 : 0;
    ASSERT_TRUE(Open(Url("/plain.html")));
    ASSERT_TRUE(WaitLoaded());
    HWND server = tw::web::WebBrowserServerWindow(view_->GetControlForThread());
    BYTE state[256] = {};
    state[VK_CONTROL] = 0x80;
    SetKeyboardState(state);
    // Drops the entries of the page's load, so that only what the key brings is compared.
    log_.clear();
    SendMessageW(server, WM_KEYDOWN, 'N', 0);
    BYTE none[256] = {};
    SetKeyboardState(none);
    // Without the handler the control opens the page again in a window it asks for (Ctrl, held
    // for the N, turns the window's activation round).
    EXPECT_EQ(log_, handler ? std::vector<std::u16string>{}
                            : std::vector<std::u16string>{u"new window " + Url("/plain.html") + u" active" + engine})
        << handler;
    // The view goes at the end of each round, so the next one starts without the old control and
    // with the changed option.
    view_.reset();
  }
  NewWindowLog::takes = false;
}

}  // namespace
