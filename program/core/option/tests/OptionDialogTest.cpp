// The option dialog over the shipped pages in the real web control: the events of OK, Cancel,
// Esc and Apply in their order, the pending value of a ticked check box written only by OK or
// Apply, a second "option" while the dialog is open, and the folders its pages may come from.
#include <gtest/gtest.h>

#include <functional>

#include "OptionDialog.h"
#include "OptionTestSupport.h"
#include "platform/com.h"
#include "platform/testing/Wait.h"
#include "platform/web.h"

IUnknown* CreateOptionDialog();

namespace {

using namespace option_testing;

// The side bar page's first check box ("Panel-AutoShow") on the dialog's page.
constexpr POINT kAutoShowBox{211, 130};

// Runs the test's steps once the dialog is open, from its modal loop.
class Driver final : public tw::ComObject<Driver, YzIEventListener> {
 public:
  STDMETHODIMP OnEvent(LPCWSTR, YzIEvent*) override {
    SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR timer, DWORD) {
      KillTimer(nullptr, timer);
      if (current && current->steps) current->steps();
    });
    return S_OK;
  }
  std::function<void()> steps;
  static inline Driver* current = nullptr;
};

class OptionDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // The dialog waits for the test's steps, as for a user, instead of being answered at once.
    tw::SetModalBoxScript([](const tw::ModalBoxInfo&) {});
    plugin_ = ComPtr<IUnknown>::Adopt(CreateOptionDialog());
    ASSERT_TRUE(plugin_);
    driver_ = Driver::Make();
    Driver::current = driver_.Get();
    world_.events.AddEventListener(u"Option.Opened", driver_.Get(), false);
  }
  void TearDown() override {
    Driver::current = nullptr;
    world_.events.listeners.clear();
    plugin_ = nullptr;
    tw::SetModalBoxScript(nullptr);
    CoUninitialize();
  }

  static IWebBrowser2* Browser() { return CurrentOptionDialogBrowser(); }
  static bool Loaded() {
    READYSTATE state = READYSTATE_UNINITIALIZED;
    return Browser() && SUCCEEDED(Browser()->get_ReadyState(&state)) && state == READYSTATE_COMPLETE;
  }
  static std::u16string Location() {
    BSTR location = nullptr;
    std::u16string text;
    if (Browser() && Browser()->get_LocationURL(&location) == S_OK && location)
      text = reinterpret_cast<const char16_t*>(location);
    SysFreeString(location);
    return text;
  }
  static void Go(const std::u16string& address) {
    BSTR text = SysAllocString(reinterpret_cast<LPCOLESTR>(address.c_str()));
    Browser()->Navigate(text, nullptr, nullptr, nullptr, nullptr);
    SysFreeString(text);
  }
  // From the client page to the side bar's page, where its first check box is ticked.
  static void TickAutoShow() {
    ASSERT_TRUE(tw::testing::PumpUntil(Loaded));
    Go(u"option://category/sidebar");
    ASSERT_TRUE(tw::testing::PumpUntil([] { return Loaded() && Location().find(u"sidebar") != std::u16string::npos; }))
        << tw::Utf16ToUtf8(Location());
    HWND server = tw::web::WebBrowserServerWindow(Browser());
    SendMessageW(server, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kAutoShowBox.x, kAutoShowBox.y));
    SendMessageW(server, WM_LBUTTONUP, 0, MAKELPARAM(kAutoShowBox.x, kAutoShowBox.y));
    const auto controls = tw::web::WebBrowserFormControls(Browser());
    ASSERT_FALSE(controls.empty());
    EXPECT_EQ(controls[0].id, u"Panel-AutoShow");
    EXPECT_TRUE(controls[0].checked);
  }

  // "option" as the title menu fires it; the results the listeners added.
  std::vector<std::u16string> Open() {
    ComPtr<YzIStringArray> results;
    auto none = YziStringDictionary::Create();
    EXPECT_EQ(world_.events.FireEventNow(u"option", none.Get(), results.Put()), S_OK);
    std::vector<std::u16string> texts;
    UINT count = 0;
    if (results && SUCCEEDED(results->GetCount(&count)))
      for (UINT i = 0; i < count; ++i) {
        ComPtr<YzIString> text;
        if (SUCCEEDED(results->GetAt(i, text.Put()))) texts.push_back(GetStdStringFromInterface(text.Get(), u""));
      }
    return texts;
  }
  std::vector<std::u16string> DialogEvents() const {
    std::vector<std::u16string> ids;
    for (const auto& event : world_.events.fired)
      if (event.id.rfind(u"Option.", 0) == 0) ids.push_back(event.id);
    return ids;
  }
  std::u16string Written() const {
    auto it = world_.properties.values.find(u"client.Panel-AutoShow");
    return it == world_.properties.values.end() ? u"" : it->second;
  }

  OptionWorld world_;
  ComPtr<IUnknown> plugin_;
  tw::ComRef<Driver> driver_;
};

TEST_F(OptionDialogTest, OkWritesTheTickedBoxAndFiresOpenOpenedApplyClosedChangedInThatOrder) {
  driver_->steps = [] {
    TickAutoShow();
    Go(u"option://meta/footer-ok");
  };
  const auto results = Open();
  EXPECT_EQ(DialogEvents(), (std::vector<std::u16string>{u"Option.Open", u"Option.Opened", u"Option.Apply",
                                                         u"Option.Closed", u"Option.Changed"}));
  EXPECT_EQ(world_.events.Named(u"Option.Closed").at(0).Get(u"status"), u"ok");
  EXPECT_EQ(world_.events.Named(u"Option.Open").at(0).Get(u"timing"), u"before");
  EXPECT_NE(std::find(results.begin(), results.end(), u"ok"), results.end());
  EXPECT_EQ(Written(), u"true");
  EXPECT_EQ(CurrentOptionDialogWindow(), nullptr);
}

TEST_F(OptionDialogTest, EscTheCloseBoxAndTheFooterCancelDropThePendingValue) {
  const std::vector<std::function<void()>> closes = {
      [] { PostMessageW(CurrentOptionDialogWindow(), WM_COMMAND, IDCANCEL, 0); },
      [] { PostMessageW(CurrentOptionDialogWindow(), WM_SYSCOMMAND, SC_CLOSE, 0); },
      [] { Go(u"option://meta/footer-cancel"); },
  };
  for (const auto& close : closes) {
    world_.events.fired.clear();
    driver_->steps = [&] {
      TickAutoShow();
      close();
    };
    const auto results = Open();
    EXPECT_EQ(DialogEvents(),
              (std::vector<std::u16string>{u"Option.Open", u"Option.Opened", u"Option.Closed", u"Option.Changed"}));
    EXPECT_EQ(world_.events.Named(u"Option.Closed").at(0).Get(u"status"), u"cancel");
    EXPECT_EQ(std::find(results.begin(), results.end(), u"ok"), results.end());
    EXPECT_EQ(Written(), u"");
  }
}

TEST_F(OptionDialogTest, TheFooterApplyWritesAtOnceAndALaterCancelKeepsIt) {
  driver_->steps = [this] {
    TickAutoShow();
    Go(u"option://meta/footer-apply");
    EXPECT_EQ(Written(), u"true");
    // A second "option" while the dialog is open opens nothing.
    EXPECT_EQ(world_.events.Fire(u"option", {}), S_FALSE);
    // Over the dialog's page the pointer is the arrow.
    SetCursor(nullptr);
    HWND server = tw::web::WebBrowserServerWindow(Browser());
    EXPECT_EQ(SendMessageW(CurrentOptionDialogWindow(), WM_SETCURSOR, WPARAM(server), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), TRUE);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
    PostMessageW(CurrentOptionDialogWindow(), WM_COMMAND, IDCANCEL, 0);
  };
  Open();
  EXPECT_EQ(DialogEvents(), (std::vector<std::u16string>{u"Option.Open", u"Option.Opened", u"Option.Apply",
                                                         u"Option.Closed", u"Option.Changed"}));
  EXPECT_EQ(world_.events.Named(u"Option.Closed").at(0).Get(u"status"), u"cancel");
  EXPECT_EQ(Written(), u"true");
}

TEST_F(OptionDialogTest, APendingValueIsShownAgainWhenThePageComesBack) {
  driver_->steps = [] {
    TickAutoShow();
    Go(u"option://meta/header-client");
    ASSERT_TRUE(tw::testing::PumpUntil([] { return Loaded() && Location().find(u"client") != std::u16string::npos; }));
    Go(u"option://category/sidebar");
    ASSERT_TRUE(tw::testing::PumpUntil([] { return Loaded() && Location().find(u"sidebar") != std::u16string::npos; }));
    ASSERT_TRUE(tw::testing::PumpUntil([] {
      const auto controls = tw::web::WebBrowserFormControls(Browser());
      return !controls.empty() && controls[0].checked;
    }));
    PostMessageW(CurrentOptionDialogWindow(), WM_COMMAND, IDCANCEL, 0);
  };
  Open();
}

TEST_F(OptionDialogTest, TheNextDialogShowsTheStoredValueOnItsKeptPageFiles) {
  auto showSideBar = [] {
    ASSERT_TRUE(tw::testing::PumpUntil(Loaded));
    Go(u"option://category/sidebar");
    ASSERT_TRUE(tw::testing::PumpUntil([] { return Loaded() && Location().find(u"sidebar") != std::u16string::npos; }));
  };
  bool checked = false;
  driver_->steps = [&] {
    showSideBar();
    PostMessageW(CurrentOptionDialogWindow(), WM_COMMAND, IDCANCEL, 0);
  };
  Open();
  world_.properties.values[u"client.Panel-AutoShow"] = u"true";
  driver_->steps = [&] {
    showSideBar();
    const auto controls = tw::web::WebBrowserFormControls(Browser());
    checked = !controls.empty() && controls[0].checked;
    PostMessageW(CurrentOptionDialogWindow(), WM_COMMAND, IDCANCEL, 0);
  };
  Open();
  EXPECT_TRUE(checked);
}

TEST_F(OptionDialogTest, APageIdShowsThatPageFirst) {
  std::u16string shown;
  driver_->steps = [&] {
    ASSERT_TRUE(tw::testing::PumpUntil(Loaded));
    shown = Location();
    PostMessageW(CurrentOptionDialogWindow(), WM_COMMAND, IDCANCEL, 0);
  };
  EXPECT_EQ(world_.events.Fire(u"option", {{u"page-id", u"option://category/search"}}), S_OK);
  EXPECT_NE(shown.find(u"option_category_search"), std::u16string::npos) << tw::Utf16ToUtf8(shown);
  EXPECT_EQ(world_.events.Named(u"Option.Open").at(0).Get(u"page-id"), u"option://category/search");
}

TEST(OptionPageAddress, OnlyFilesInsideThePageOrCacheFolderByWholeComponentsPass) {
  const std::u16string pages = u"/p/option/", caches = u"/p/caches";
  struct Case {
    const char16_t* address;
    bool allowed;
  } cases[] = {
      {u"file:///p/option/option_client_.html", true},
      {u"file:///p/caches/feed/a.html", true},
      {u"file:///p/option/../caches/b.html", true},
      {u"file:///p/option/./sub/c.html?x#y", true},
      {u"file:///p/optionX/a.html", false},
      {u"file:///p/cachesX/a.html", false},
      {u"file:///p/option/../secret.html", false},
      {u"file:///P/option/a.html", false},
      {u"file:///p/option", false},
      {u"file:///p/option%2Fa.html", true},
      {u"http://p/option/a.html", false},
      {u"/p/option/a.html", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsOptionPageAddress(c.address, pages, caches), c.allowed) << tw::Utf16ToUtf8(c.address);
  EXPECT_FALSE(IsOptionPageAddress(u"file:///a.html", u"", u""));
  EXPECT_FALSE(IsOptionPageAddress(u"file:///p/caches/a.html", pages, u""));
}

}  // namespace
