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
#include "platform/web_window.h"

// Hands over a reference that the caller owns; SetUp takes it with Adopt, which adds no second
// one.
IUnknown* CreateOptionDialog();

namespace {

using namespace option_testing;

// The side bar page's first check box ("Panel-AutoShow") on the dialog's page.
constexpr POINT kAutoShowBox{211, 138};

// Runs the test's steps once the dialog is open, from its modal loop.
class Driver final : public tw::ComObject<Driver, YzIEventListener> {
 public:
  STDMETHODIMP OnEvent(LPCWSTR, YzIEvent*) override {
    // The steps wait for a timer so that this handler returns first and they run from the message
    // loop, not inside the event. The callback is a plain function pointer and can capture
    // nothing, which is why it finds the driver through the static pointer.
    SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR timer, DWORD) {
      // A timer repeats until it is killed. The steps pump messages themselves, so with the timer
      // alive they could be started again from within.
      KillTimer(nullptr, timer);
      if (current && current->steps) current->steps();
    });
    return S_OK;
  }
  // Replaced by a test before each opening. It may capture the test's locals by reference, because
  // Open returns only after the dialog has closed.
  std::function<void()> steps;
  // Set by SetUp and cleared by TearDown, so a timer that fires late finds no driver and does
  // nothing.
  static inline Driver* current = nullptr;
};

// Drives a real dialog from inside its own modal loop: a test stores its steps, opens the dialog,
// and is held there while the steps navigate, click and at last close it. Steps that do not close
// the dialog leave the test hanging. What the steps saw is kept in locals and checked after the
// opening returns.
class OptionDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The web control needs a single-threaded apartment, so this comes before the plug-in is
    // created.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // The dialog waits for the test's steps, as for a user, instead of being answered at once.
    tw::SetModalBoxScript([](const tw::ModalBoxInfo&) {});
    plugin_ = ComPtr<IUnknown>::Adopt(CreateOptionDialog());
    ASSERT_TRUE(plugin_);
    driver_ = Driver::Make();
    Driver::current = driver_.Get();
    world_.events.AddEventListener(u"Option.Opened", driver_.Get(), false);
  }
  // The order matters: the listeners go before the plug-in they may belong to, and the plug-in is
  // released here because its member would otherwise outlive CoUninitialize.
  void TearDown() override {
    Driver::current = nullptr;
    world_.events.listeners.clear();
    plugin_ = nullptr;
    tw::SetModalBoxScript(nullptr);
    CoUninitialize();
  }

  // Null while no dialog is open. Loaded and Location allow for that; Go does not and needs an
  // open dialog.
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
    // SysFreeString accepts null, so the path on which no address was returned needs no branch of
    // its own.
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
    // A failed ASSERT in a helper leaves only the helper; the test's steps go on after it.
    ASSERT_TRUE(tw::testing::PumpUntil(Loaded));
    Go(u"option://category/sidebar");
    // Being loaded is not enough: right after Go the old page may still report itself complete.
    // The address shows that the new one has arrived.
    ASSERT_TRUE(tw::testing::PumpUntil([] { return Loaded() && Location().find(u"sidebar") != std::u16string::npos; }))
        << tw::Utf16ToUtf8(Location());
    HWND server = tw::web::WebBrowserServerWindow(Browser());
    const POINT box = MiddleOf(u"Panel-AutoShow");
    // Ties the fixed click position to the real layout. If the page changes, this fails with the
    // new numbers, which says more than a click that hits nothing.
    EXPECT_EQ(box.x, kAutoShowBox.x);
    EXPECT_EQ(box.y, kAutoShowBox.y);
    // Sent, not posted, so both messages have been handled before the box is checked below.
    SendMessageW(server, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kAutoShowBox.x, kAutoShowBox.y));
    SendMessageW(server, WM_LBUTTONUP, 0, MAKELPARAM(kAutoShowBox.x, kAutoShowBox.y));
    EXPECT_TRUE(AutoShowTicked());
  }
  // The middle of the element with the id on the page, as laid out.
  static POINT MiddleOf(const std::u16string& id) {
    ComPtr<IDispatch> document;
    ComPtr<IHTMLDocument2> page;
    ComPtr<IHTMLElementCollection> all;
    if (FAILED(Browser()->get_Document(document.Put())) || !document ||
        FAILED(document->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(page.Put()))) ||
        FAILED(page->get_all(all.Put())) || !all)
      return POINT{-1, -1};
    VARIANT name;
    VariantInit(&name);
    name.vt = VT_BSTR;
    name.bstrVal = SysAllocString(reinterpret_cast<LPCOLESTR>(id.c_str()));
    ComPtr<IDispatch> item;
    // The collection looks an element up by id when the first argument is a string; the empty
    // second argument gives no index.
    all->item(name, VARIANT{}, item.Put());
    // Also frees the string allocated for the id above.
    VariantClear(&name);
    ComPtr<IHTMLElement> element;
    if (!item || FAILED(item->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(element.Put())))) return POINT{-1, -1};
    LONG left = 0, top = 0, width = 0, height = 0;
    element->get_offsetLeft(&left);
    element->get_offsetTop(&top);
    element->get_offsetWidth(&width);
    element->get_offsetHeight(&height);
    // Whole-number division: a box 13 wide at left 205 gives 205 + 6 = 211. The offsets count from
    // the element's offset parent, so this is a page position only where that parent starts at the
    // page's origin.
    return POINT{left + width / 2, top + height / 2};
  }
  // The side bar page's "Panel-AutoShow" box is ticked.
  static bool AutoShowTicked() {
    for (const auto& control : tw::web::WebBrowserFormControls(Browser()))
      if (control.id == u"Panel-AutoShow") return control.checked;
    // A page without the box reads as unticked, so a wrong page fails the same expectation as a
    // missed click.
    return false;
  }

  // "option" as the title menu fires it; the results the listeners added.
  std::vector<std::u16string> Open() {
    ComPtr<YzIStringArray> results;
    auto none = YziStringDictionary::Create();
    // Returns after the dialog has closed; by then the driver's steps have run, and the events and
    // settings can be checked.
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
  std::u16string Written(const std::u16string& key = u"Panel-AutoShow") const {
    // Looks in the test's own property values, where a missing key and an empty value both read as
    // empty text. The tests take that as "nothing was written".
    auto it = world_.properties.values.find(u"client." + key);
    return it == world_.properties.values.end() ? u"" : it->second;
  }
  // The id of the page's active element.
  static std::u16string ActiveId() {
    // Every failure gives empty text, which matches none of the ids the tests look for, so
    // TypeInto simply tabs on.
    ComPtr<IDispatch> document;
    if (FAILED(Browser()->get_Document(document.Put())) || !document) return u"";
    ComPtr<IHTMLDocument2> page;
    document->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(page.Put()));
    ComPtr<IHTMLElement> active;
    if (page) page->get_activeElement(active.Put());
    BSTR id = nullptr;
    if (active) active->get_id(&id);
    // An empty id may come back as a null string, which must not be used to build the text.
    std::u16string text = id ? reinterpret_cast<const char16_t*>(id) : u"";
    SysFreeString(id);
    return text;
  }
  // Tab until the control with the id has the focus, then its text replaced by typing.
  static void TypeInto(const std::u16string& id, std::u16string_view text) {
    HWND server = tw::web::WebBrowserServerWindow(Browser());
    SetFocus(server);
    // Twenty tabs at most, so an id that is not on the page ends in the failed assertion below and
    // not in an endless loop.
    for (int i = 0; i < 20 && ActiveId() != id; ++i) SendMessageW(server, WM_KEYDOWN, VK_TAB, 0);
    ASSERT_EQ(ActiveId(), id);
    SendMessageW(server, WM_KEYDOWN, VK_END, 0);
    // Forty deletions from the end clear a field of up to forty characters; with "90" in it two do
    // the work and the others find nothing to delete.
    for (int i = 0; i < 40; ++i) SendMessageW(server, WM_KEYDOWN, VK_BACK, 0);
    // WM_CHAR carries a finished UTF-16 unit, so Japanese text can be typed without a keyboard
    // layout or an input method.
    for (char16_t c : text) SendMessageW(server, WM_CHAR, c, 0);
  }
  static void Show(const std::u16string& address, const std::u16string& part) {
    Go(address);
    ASSERT_TRUE(tw::testing::PumpUntil([&] { return Loaded() && Location().find(part) != std::u16string::npos; }))
        << tw::Utf16ToUtf8(Location());
  }

  // Declared first, so it is there before the plug-in is created and is destroyed after the
  // plug-in and the driver.
  OptionWorld world_;
  ComPtr<IUnknown> plugin_;
  tw::ComRef<Driver> driver_;
};

TEST_F(OptionDialogTest, OkWritesTheTickedBoxAndFiresOpenOpenedApplyClosedChangedInThatOrder) {
  driver_->steps = [] {
    TickAutoShow();
    Go(u"option://meta/footer-ok");
  };
  // The ticked box is still pending when the footer address is opened, so the value found below
  // can only have been written by OK.
  const auto results = Open();
  EXPECT_EQ(DialogEvents(), (std::vector<std::u16string>{u"Option.Open", u"Option.Opened", u"Option.Apply",
                                                         u"Option.Closed", u"Option.Changed"}));
  EXPECT_EQ(world_.events.Named(u"Option.Closed").at(0).Get(u"status"), u"ok");
  EXPECT_EQ(world_.events.Named(u"Option.Open").at(0).Get(u"timing"), u"before");
  // The word "ok" also reaches whoever fired "option", as one of the event's results; the cancel
  // test expects it to be missing.
  EXPECT_NE(std::find(results.begin(), results.end(), u"ok"), results.end());
  EXPECT_EQ(Written(), u"true");
  EXPECT_EQ(CurrentOptionDialogWindow(), nullptr);
}

TEST_F(OptionDialogTest, EscTheCloseBoxAndTheFooterCancelDropThePendingValue) {
  // Two of these are posted, so the steps return before the dialog starts to close.
  const std::vector<std::function<void()>> closes = {
      [] { PostMessageW(CurrentOptionDialogWindow(), WM_COMMAND, IDCANCEL, 0); },
      [] { PostMessageW(CurrentOptionDialogWindow(), WM_SYSCOMMAND, SC_CLOSE, 0); },
      [] { Go(u"option://meta/footer-cancel"); },
  };
  for (const auto& close : closes) {
    // The three rounds share one world. Without this the event list would grow from round to
    // round, and at(0) would keep finding the first round's Option.Closed.
    world_.events.fired.clear();
    driver_->steps = [&] {
      TickAutoShow();
      close();
    };
    const auto results = Open();
    // The same events as after OK but without Option.Apply; Option.Changed comes even though
    // nothing was written.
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
    // Checked straight after Go with no pumping in between: the apply address is acted on during
    // the navigation itself, and the dialog stays open.
    EXPECT_EQ(Written(), u"true");
    // A second "option" while the dialog is open opens nothing.
    EXPECT_EQ(world_.events.Fire(u"option", {}), S_FALSE);
    // Over the dialog's page the pointer is the arrow.
    SetCursor(nullptr);
    HWND server = tw::web::WebBrowserServerWindow(Browser());
    // Built by hand as the system would send it: the hit-test code in the low word, the mouse
    // message in the high word. TRUE says the dialog has set the cursor itself.
    EXPECT_EQ(SendMessageW(CurrentOptionDialogWindow(), WM_SETCURSOR, WPARAM(server), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), TRUE);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
    PostMessageW(CurrentOptionDialogWindow(), WM_COMMAND, IDCANCEL, 0);
  };
  Open();
  // Option.Apply stands here once, for the footer's Apply. Closing by Cancel adds none and takes
  // back nothing already written.
  EXPECT_EQ(DialogEvents(), (std::vector<std::u16string>{u"Option.Open", u"Option.Opened", u"Option.Apply",
                                                         u"Option.Closed", u"Option.Changed"}));
  EXPECT_EQ(world_.events.Named(u"Option.Closed").at(0).Get(u"status"), u"cancel");
  EXPECT_EQ(Written(), u"true");
}

TEST_F(OptionDialogTest, APendingValueIsShownAgainWhenThePageComesBack) {
  driver_->steps = [] {
    TickAutoShow();
    Go(u"option://meta/header-client");
    // Waiting for the other page proves that the side bar page was left. Otherwise the next wait
    // could be met by the old page, with its box still ticked.
    ASSERT_TRUE(tw::testing::PumpUntil([] { return Loaded() && Location().find(u"client") != std::u16string::npos; }));
    Go(u"option://category/sidebar");
    ASSERT_TRUE(tw::testing::PumpUntil([] { return Loaded() && Location().find(u"sidebar") != std::u16string::npos; }));
    // Polled, because a loaded page does not yet show that the pending value has been put into the
    // box.
    ASSERT_TRUE(tw::testing::PumpUntil(AutoShowTicked));
    PostMessageW(CurrentOptionDialogWindow(), WM_COMMAND, IDCANCEL, 0);
  };
  Open();
}

// Opens the dialog twice with the stored value changed in between, so a page that kept the first
// opening's state would show an unticked box.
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
  // Written directly into the settings, as if changed elsewhere while no dialog was open.
  world_.properties.values[u"client.Panel-AutoShow"] = u"true";
  driver_->steps = [&] {
    showSideBar();
    checked = AutoShowTicked();
    PostMessageW(CurrentOptionDialogWindow(), WM_COMMAND, IDCANCEL, 0);
  };
  Open();
  // The flag starts as false, so the test also fails if the second round of steps does not get as
  // far as reading the box.
  EXPECT_TRUE(checked);
}

TEST_F(OptionDialogTest, APageIdShowsThatPageFirst) {
  std::u16string shown;
  driver_->steps = [&] {
    ASSERT_TRUE(tw::testing::PumpUntil(Loaded));
    shown = Location();
    PostMessageW(CurrentOptionDialogWindow(), WM_COMMAND, IDCANCEL, 0);
  };
  // Fired with a parameter, so it does not go through Open, which sends an empty dictionary. This
  // call too returns only after the dialog has closed.
  EXPECT_EQ(world_.events.Fire(u"option", {{u"page-id", u"option://category/search"}}), S_OK);
  EXPECT_NE(shown.find(u"option_category_search"), std::u16string::npos) << tw::Utf16ToUtf8(shown);
  EXPECT_EQ(world_.events.Named(u"Option.Open").at(0).Get(u"page-id"), u"option://category/search");
}

TEST_F(OptionDialogTest, AValueTypedIntoAFieldIsShownAgainAndWrittenByOk) {
  world_.properties.values[u"client.HistoryPanelSetting-MaxHistoryDays"] = u"90";
  std::u16string shown, again;
  driver_->steps = [&] {
    ASSERT_TRUE(tw::testing::PumpUntil(Loaded));
    Show(u"option://category/history", u"history");
    for (const auto& control : tw::web::WebBrowserFormControls(Browser()))
      if (control.id == u"HistoryPanelSetting-MaxHistoryDays") shown = control.value;
    TypeInto(u"HistoryPanelSetting-MaxHistoryDays", u"45");
    // The field lets the focus go: its change reaches the pending values.
    SendMessageW(tw::web::WebBrowserServerWindow(Browser()), WM_KEYDOWN, VK_TAB, 0);
    // Going to another page and back discards the typed control, so the "45" read afterwards must
    // come from the pending values and not from the field itself.
    Show(u"option://meta/header-client", u"client");
    Show(u"option://category/history", u"history");
    for (const auto& control : tw::web::WebBrowserFormControls(Browser()))
      if (control.id == u"HistoryPanelSetting-MaxHistoryDays") again = control.value;
    Go(u"option://meta/footer-ok");
  };
  Open();
  EXPECT_EQ(shown, u"90");
  EXPECT_EQ(again, u"45");
  // The stored "90" is replaced by "45" once OK has applied the pending change.
  EXPECT_EQ(Written(u"HistoryPanelSetting-MaxHistoryDays"), u"45");
}

TEST_F(OptionDialogTest, EnterInTheHeaderSearchBoxShowsTheSearchPageAndElsewhereKeepsTheDialog) {
  std::u16string found;
  bool open = false;
  driver_->steps = [&] {
    ASSERT_TRUE(tw::testing::PumpUntil(Loaded));
    HWND server = tw::web::WebBrowserServerWindow(Browser());
    SetFocus(server);
    // Enter with the focus on no field: nothing happens and the dialog stays.
    SendMessageW(CurrentOptionDialogWindow(), WM_COMMAND, IDOK, 0);
    TypeInto(u"header-searchbox-input", u"\u30D1\u30CD\u30EB");  // "パネル"
    SendMessageW(CurrentOptionDialogWindow(), WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(tw::testing::PumpUntil([] { return Loaded() && Location().find(u"search") != std::u16string::npos; }))
        << tw::Utf16ToUtf8(Location());
    // The ids of all controls on the page, joined with spaces, so that the checks after closing
    // can search one text.
    for (const auto& control : tw::web::WebBrowserFormControls(Browser())) found += control.id + u" ";
    // Recorded before the closing message is posted; after Open the window would be gone in any
    // case.
    open = CurrentOptionDialogWindow() != nullptr;
    PostMessageW(CurrentOptionDialogWindow(), WM_COMMAND, IDCANCEL, 0);
  };
  Open();
  EXPECT_TRUE(open);
  // The side bar's group matches the word, and its boxes are on the search page.
  EXPECT_NE(found.find(u"Panel-AutoShow"), std::u16string::npos) << tw::Utf16ToUtf8(found);
  // The counterpart of the check above: a group that does not match the word is absent, which
  // shows that the page filters and does not list everything.
  EXPECT_EQ(found.find(u"TabDockSetting"), std::u16string::npos) << tw::Utf16ToUtf8(found);
}

TEST_F(OptionDialogTest, AnActionSearchAddressShowsTheSearchPageAndItsWordsAreNeverWritten) {
  std::u16string found;
  driver_->steps = [&] {
    ASSERT_TRUE(tw::testing::PumpUntil(Loaded));
    Go(u"action://search/\u30D1\u30CD\u30EB");  // "パネル", as a page's search link hands it on
    ASSERT_TRUE(tw::testing::PumpUntil([] { return Loaded() && Location().find(u"search") != std::u16string::npos; }))
        << tw::Utf16ToUtf8(Location());
    for (const auto& control : tw::web::WebBrowserFormControls(Browser())) found += control.id + u" ";
    // Ends with OK and not Cancel, because only a path that writes settings can show that the
    // search words are left out.
    Go(u"option://meta/footer-ok");
  };
  Open();
  EXPECT_NE(found.find(u"Panel-AutoShow"), std::u16string::npos) << tw::Utf16ToUtf8(found);
  // The words searched for are the dialog's own: OK writes none of them to the settings.
  for (const auto& [key, value] : world_.properties.values)
    EXPECT_EQ(key.find(u"search.keywords"), std::u16string::npos) << tw::Utf16ToUtf8(key);
}

TEST(OptionPageAddress, OnlyFilesInsideThePageOrCacheFolderByWholeComponentsPass) {
  // One folder is given with a trailing slash and one without, so both spellings are covered by
  // the cases below.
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
  // Dot segments are resolved before comparing: /p/option/../caches/b.html becomes
  // /p/caches/b.html and passes, while /p/option/../secret.html becomes /p/secret.html and does
  // not. %2F counts as a slash, letter case matters, /p/optionX is not inside /p/option, and the
  // folder itself is no page.
  for (const Case& c : cases) EXPECT_EQ(IsOptionPageAddress(c.address, pages, caches), c.allowed) << tw::Utf16ToUtf8(c.address);
  // An empty folder must allow nothing. Taken as a plain prefix it would match every path.
  EXPECT_FALSE(IsOptionPageAddress(u"file:///a.html", u"", u""));
  EXPECT_FALSE(IsOptionPageAddress(u"file:///p/caches/a.html", pages, u""));
}

}  // namespace
