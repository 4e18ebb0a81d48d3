// The page's form controls: check boxes and radio buttons turned over by a click on the box or
// on its label, text fields typed into, selects chosen from, the focus moved by click and Tab;
// the control's own form hook hears of it all, while script runs nowhere.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/testing/DibCanvas.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/user/menu.h"
#include "platform/utf16.h"
#include "platform/web.h"
#include "platform/web_window.h"

namespace {

// Boxes at the left edge, one per line of 20 pixels: each box spans x 4..16 of its line.
constexpr char kPage[] =
    "<html><body style='margin:0;font:12px sans-serif'>"
    "<div style='height:20px'><input type='checkbox' id='panel' onclick=\"external.tick(this.id)\">"
    "<label for='panel'>Panel</label></div>"
    "<div style='height:20px'><input type='checkbox' id='off' checked disabled></div>"
    "<div style='height:20px'><input type='radio' name='mode' value='a' checked onchange='changed()'></div>"
    "<div style='height:20px'><input type='radio' name='mode' value='b'></div>"
    "</body></html>";

// A field, a box, a select, a disabled field, a select without values and a handler link, one per
// line of 30 pixels.
constexpr char kFieldPage[] =
    "<html><body style='margin:0;font:12px sans-serif'>"
    "<div style='height:30px'><input type='text' id='name' value='ab' accesskey='n' onchange=\"external.name(this.value)\" "
    "onkeydown=\"external.enter()\"></div>"
    "<div style='height:30px'><input type='checkbox' id='box' accesskey='B'></div>"
    "<div style='height:30px'><select id='mode' onchange=\"external.mode(this.value)\">"
    "<option value='a'>Alpha</option><option value='b' selected>Beta</option><option value='c'>Gamma</option></select></div>"
    "<div style='height:30px'><input type='text' id='off' disabled></div>"
    "<div style='height:30px'><select id='plain'><option>One</option><option> Two </option></select></div>"
    "<div style='height:30px'><span id='go' onclick=\"external.go('x')\">Go somewhere</span></div>"
    "</body></html>";

// Each test starts with its own COM apartment, a browser attached to a visible window and the page
// loaded from a file. The hook collects what it is told in events_, so a test acts through window
// messages and then compares two things: the state read back from the control and the events in
// their order. A derived fixture only swaps the page.
class WebFormControlTest : public ::testing::Test {
 protected:
  // Virtual because SetUp asks for the markup: a fixture that overrides it gets the same setup on
  // another page.
  virtual const char* Page() const { return kPage; }
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_EQ(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2,
                               reinterpret_cast<void**>(&browser_)),
              S_OK);
    // The view starts at the window's origin and the body has no margin, so the coordinates of a
    // click are those of the page. The longest page is six lines of 30, 180 pixels, and fits the
    // 200 without scrolling.
    ASSERT_EQ(tw::web::AttachWebBrowser(browser_, window_, RECT{0, 0, 300, 200}, nullptr), S_OK);
    // A file of this test's own: the shards of the suite run side by side.
    page_ = std::filesystem::path(::testing::TempDir()) /
            ("form-controls-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".html");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the navigation reads it.
    std::ofstream(page_) << Page();
    const std::u16string url = tw::Utf8ToUtf16("file://" + page_.string());
    BSTR address = SysAllocString(reinterpret_cast<LPCOLESTR>(url.c_str()));
    ASSERT_EQ(browser_->Navigate(address, nullptr, nullptr, nullptr, nullptr), S_OK);
    SysFreeString(address);
    // An S_OK from Navigate does not yet mean a loaded page; the controls can be relied on only
    // once the state is complete.
    ASSERT_TRUE(tw::testing::PumpUntil([&] {
      READYSTATE state = READYSTATE_UNINITIALIZED;
      return SUCCEEDED(browser_->get_ReadyState(&state)) && state == READYSTATE_COMPLETE;
    }));
    // Set after the load, so events_ holds only what the test itself causes. The hook keeps a
    // pointer to the fixture, which outlives the browser reference released in TearDown.
    tw::web::SetWebBrowserFormHook(browser_, [this](IWebBrowser2*, const tw::web::FormControlEvent& event) {
      events_.push_back(event);
    });
  }
  void TearDown() override {
    // TearDown runs even when an assertion in SetUp failed, so there may be no browser. The
    // release has to come before CoUninitialize.
    if (browser_) browser_->Release();
    std::filesystem::remove(page_);
    CoUninitialize();
  }

  // SendMessageW returns only when the window has handled the message, so a test can check state
  // and events right after the call.
  void Click(int x, int y) {
    HWND server = tw::web::WebBrowserServerWindow(browser_);
    SendMessageW(server, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(server, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  // Sends the key press alone. No WM_CHAR follows from it, because the message does not pass
  // through TranslateMessage; text has to go through Type.
  void Key(WPARAM key) { SendMessageW(tw::web::WebBrowserServerWindow(browser_), WM_KEYDOWN, key, 0); }
  // One WM_CHAR for each UTF-16 unit, with no key press before it, so keydown handlers are not
  // involved.
  void Type(std::u16string_view text) {
    for (char16_t c : text) SendMessageW(tw::web::WebBrowserServerWindow(browser_), WM_CHAR, c, 0);
  }
  // Asks for the list anew at each call, so it gives the present value and not that of an earlier
  // snapshot.
  std::u16string Value(size_t index) { return tw::web::WebBrowserFormControls(browser_).at(index).value; }
  // The id of the document's active element, as the page's script reads it.
  std::u16string ActiveId() {
    IDispatch* document = nullptr;
    // No element of the pages has this id, so a failed lookup cannot pass for an active element
    // without an id.
    if (FAILED(browser_->get_Document(&document)) || !document) return u"(no document)";
    IHTMLDocument2* page = nullptr;
    document->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&page));
    document->Release();
    IHTMLElement* active = nullptr;
    if (page) page->get_activeElement(&active);
    if (page) page->Release();
    BSTR id = nullptr;
    if (active) active->get_id(&id);
    if (active) active->Release();
    // An active element without an id, such as the body, gives the empty string, and so does
    // having no active element.
    std::u16string text = id ? reinterpret_cast<const char16_t*>(id) : u"";
    SysFreeString(id);
    return text;
  }
  // One entry per listed control in the order of the list, so a single comparison also shows that
  // no other control changed.
  std::vector<bool> Checked() {
    std::vector<bool> checked;
    for (const auto& control : tw::web::WebBrowserFormControls(browser_)) checked.push_back(control.checked);
    return checked;
  }

  tw::testing::TestWindow window_{tw::testing::TestWindowOptions{WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 320, 240}};
  IWebBrowser2* browser_ = nullptr;
  std::filesystem::path page_;
  // Never cleared during a test: the expected sizes count from the start of the test, not from the
  // last action.
  std::vector<tw::web::FormControlEvent> events_;
};

// A TEXTAREA of two lines, then a field.
constexpr char kTextAreaPage[] =
    "<html><body style='margin:0;font:12px sans-serif'>"
    "<div style='height:60px'><textarea id='note' rows='3' cols='20' onchange=\"external.note(this.value)\" "
    "onkeydown=\"external.enter()\">ab\ncd</textarea></div>"
    "<div style='height:30px'><input type='text' id='after'></div>"
    "</body></html>";

// The same setup on the text area's page, where index 0 is the text area and index 1 the field
// after it.
class WebTextAreaTest : public WebFormControlTest {
 protected:
  const char* Page() const override { return kTextAreaPage; }
};

TEST_F(WebFormControlTest, ThePageControlsAreListedWithTheirStateInDocumentOrder) {
  const auto controls = tw::web::WebBrowserFormControls(browser_);
  ASSERT_EQ(controls.size(), 4u);
  EXPECT_EQ(controls[0].type, u"checkbox");
  EXPECT_EQ(controls[0].id, u"panel");
  // The box has no value attribute; "on" is the value a check box has by default.
  EXPECT_EQ(controls[0].value, u"on");
  EXPECT_EQ(controls[2].type, u"radio");
  EXPECT_EQ(controls[2].name, u"mode");
  EXPECT_EQ(controls[2].value, u"a");
  // The second box is checked although it is disabled, and of the two radio buttons only the first
  // is chosen.
  EXPECT_EQ(Checked(), (std::vector<bool>{false, true, true, false}));
}

TEST_F(WebFormControlTest, AClickOnTheBoxOrItsLabelTurnsItOverAndTellsTheHookClickThenChange) {
  // The middle of the first box: x 10 lies between 4 and 16, y 9 in the line from 0 to 20. The
  // later lines are reached by adding 20 to y.
  Click(10, 9);
  EXPECT_EQ(Checked()[0], true);
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0].kind, u"click");
  EXPECT_EQ(events_[0].handler, u"external.tick(this.id)");
  // The box is already turned over when the click is told, so a handler reads the new state.
  EXPECT_TRUE(events_[0].control.checked);
  EXPECT_EQ(events_[1].kind, u"change");
  // The markup has no onchange for this box. The change is told all the same, with an empty
  // handler text.
  EXPECT_EQ(events_[1].handler, u"");
  Click(40, 9);  // the label
  EXPECT_EQ(Checked()[0], false);
  ASSERT_EQ(events_.size(), 4u);
  // The second click added events 2 and 3; the last one carries the state after turning back.
  EXPECT_FALSE(events_[3].control.checked);
}

TEST_F(WebFormControlTest, ADisabledBoxStaysAndAChosenRadioButtonLetsTheOthersOfItsNameGo) {
  // Line two, 20 + 9. The disabled box neither changes nor tells the hook of the click.
  Click(10, 29);
  EXPECT_EQ(Checked()[1], true);
  EXPECT_TRUE(events_.empty());
  Click(10, 49);  // already chosen: no change
  EXPECT_TRUE(events_.empty());
  Click(10, 69);
  EXPECT_EQ(Checked(), (std::vector<bool>{false, true, false, true}));
  // Click and change of the button now chosen. The one that lost its mark gets no event, although
  // it is the one with an onchange handler.
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[1].control.value, u"b");
}

TEST_F(WebFormControlTest, TheHostSetsAStateWithoutNoticeAndOnlyThisControlHasTheHook) {
  // Index 3 is the second radio button. Setting it from the host also clears the other of its
  // name, as a click would, but no event is told.
  EXPECT_EQ(tw::web::SetWebBrowserFormControlChecked(browser_, 3, true), S_OK);
  EXPECT_EQ(Checked(), (std::vector<bool>{false, true, false, true}));
  // The page has four controls, so 4 is the first index out of range.
  EXPECT_EQ(tw::web::SetWebBrowserFormControlChecked(browser_, 4, true), E_INVALIDARG);
  EXPECT_TRUE(events_.empty());
  IWebBrowser2* other = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2,
                             reinterpret_cast<void**>(&other)),
            S_OK);
  // A browser that has loaded nothing has an empty list, and creating it must not disturb the hook
  // of the first one, as the click below shows.
  EXPECT_TRUE(tw::web::WebBrowserFormControls(other).empty());
  other->Release();
  Click(10, 9);
  EXPECT_EQ(events_.size(), 2u);
}

// The page with fields and selects. Its list is: 0 the text field, 1 the box, 2 the select with
// values, 3 the disabled field, 4 the select without values.
class WebFormFieldTest : public WebFormControlTest {
 protected:
  const char* Page() const override { return kFieldPage; }
};

TEST_F(WebFormFieldTest, FieldsAndSelectsAreListedWithTheirValuesAndChosenOptions) {
  const auto controls = tw::web::WebBrowserFormControls(browser_);
  // Six lines but five controls: the disabled field is counted, the span with the click handler is
  // not.
  ASSERT_EQ(controls.size(), 5u);
  EXPECT_EQ(controls[0].type, u"text");
  EXPECT_EQ(controls[0].value, u"ab");
  // A control without options answers -1, which is also what a select with nothing chosen is set
  // to.
  EXPECT_EQ(controls[0].selectedIndex, -1);
  EXPECT_EQ(controls[2].type, u"select-one");
  EXPECT_EQ(controls[2].selectedIndex, 1);
  EXPECT_EQ(controls[2].value, u"b");
  // Without a value attribute an option's value is its text, without the spaces around it.
  EXPECT_EQ(controls[4].selectedIndex, 0);
  EXPECT_EQ(controls[4].value, u"One");
  ASSERT_EQ(tw::web::SetWebBrowserFormControlSelectedIndex(browser_, 4, 1), S_OK);
  EXPECT_EQ(Value(4), u"Two");
}

TEST_F(WebFormFieldTest, TheHostSetsValuesAndChosenOptionsWithoutNotice) {
  // The rows run in order on one page and build on each other: the third expects "c" because the
  // second put it there and an unknown value leaves the choice alone.
  struct Case {
    size_t index;
    std::u16string value;
    HRESULT result;
    std::u16string after;
  } cases[] = {
      {0, u"typed elsewhere", S_OK, u"typed elsewhere"},
      {2, u"c", S_OK, u"c"},
      {2, u"none of them", S_FALSE, u"c"},
      {4, u"Two", S_OK, u"Two"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tw::web::SetWebBrowserFormControlValue(browser_, c.index, c.value), c.result) << c.index;
    EXPECT_EQ(Value(c.index), c.after) << c.index;
  }
  // Index 1 is a check box, whose value cannot be set this way even to the "on" it would have;
  // index 5 is past the end.
  EXPECT_EQ(tw::web::SetWebBrowserFormControlValue(browser_, 1, u"on"), E_INVALIDARG);
  EXPECT_EQ(tw::web::SetWebBrowserFormControlValue(browser_, 5, u"x"), E_INVALIDARG);
  // The select has options 0 to 2, so 3 is refused, and so is any choice in a text field.
  EXPECT_EQ(tw::web::SetWebBrowserFormControlSelectedIndex(browser_, 2, 3), E_INVALIDARG);
  EXPECT_EQ(tw::web::SetWebBrowserFormControlSelectedIndex(browser_, 0, 0), E_INVALIDARG);
  // -1 is accepted and means no option: the value is then empty.
  EXPECT_EQ(tw::web::SetWebBrowserFormControlSelectedIndex(browser_, 2, -1), S_OK);
  EXPECT_EQ(tw::web::WebBrowserFormControls(browser_)[2].value, u"");
  EXPECT_TRUE(events_.empty());
}

TEST_F(WebFormFieldTest, TypingEditsAtTheCaretAndTheChangeIsToldWhenTheFieldLetsTheFocusGo) {
  EXPECT_EQ(ActiveId(), u"");  // the body
  Click(20, 10);
  EXPECT_EQ(ActiveId(), u"name");
  // With | as the caret: End and "cd" give abcd|, Left abc|d, Backspace ab|d, "X" abX|d, Home and
  // Delete |bXd, Right b|Xd, and the last character goes in between b and X.
  Key(VK_END);
  Type(u"cd");
  Key(VK_LEFT);
  Key(VK_BACK);  // the "c"
  Type(u"X");
  Key(VK_HOME);
  Key(VK_DELETE);  // the "a"
  Key(VK_RIGHT);
  Type(u"\u691C");
  EXPECT_EQ(Value(0), u"b\u691CXd");
  // Editing alone tells nothing; the change is held back until the focus leaves.
  EXPECT_TRUE(events_.empty());
  Click(200, 100);  // nowhere: the field lets the focus go
  EXPECT_EQ(ActiveId(), u"");
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].kind, u"change");
  EXPECT_EQ(events_[0].handler, u"external.name(this.value)");
  EXPECT_EQ(events_[0].control.id, u"name");
  EXPECT_EQ(events_[0].control.value, u"b\u691CXd");
  // Taking the focus and leaving it again without typing tells nothing.
  Click(20, 10);
  Click(200, 100);
  EXPECT_EQ(events_.size(), 1u);
}

TEST_F(WebFormFieldTest, EnterInAFieldTellsItsKeydownHandlerThenItsChange) {
  Click(20, 10);
  Key(VK_RETURN);
  ASSERT_EQ(events_.size(), 1u);  // nothing typed: no change
  EXPECT_EQ(events_[0].kind, u"keydown");
  EXPECT_EQ(events_[0].handler, u"external.enter()");
  Type(u"z");
  Key(VK_RETURN);
  // Typing "z" added no event. The second Enter added two, the keydown as event 1 and the change
  // as event 2.
  ASSERT_EQ(events_.size(), 3u);
  EXPECT_EQ(events_[2].kind, u"change");
  EXPECT_EQ(events_[2].control.value, u"abz");
  // Enter has already told this change, so losing the focus must not tell it again.
  Click(200, 100);  // told once
  EXPECT_EQ(events_.size(), 3u);
}

TEST_F(WebFormFieldTest, TabGoesThroughTheEnabledControlsAndTheKeysDriveTheFocusedOne) {
  HWND server = tw::web::WebBrowserServerWindow(browser_);
  // With this flag a dialog hands Tab to the control instead of moving its own focus, which lets
  // Tab walk through the page.
  EXPECT_TRUE(SendMessageW(server, WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB);
  std::vector<std::u16string> order;
  for (int i = 0; i < 5; ++i) {
    Key(VK_TAB);
    order.push_back(ActiveId());
  }
  // The disabled field is passed over, and after the last control the first comes again.
  EXPECT_EQ(order, (std::vector<std::u16string>{u"name", u"box", u"mode", u"plain", u"name"}));
  // Shift+Tab goes back, from the first to the last.
  tw::InjectKey(VK_SHIFT, true);
  // From the first control back to the last, then one further back, while Shift stays down.
  Key(VK_TAB);
  EXPECT_EQ(ActiveId(), u"plain");
  Key(VK_TAB);
  EXPECT_EQ(ActiveId(), u"mode");
  // Shift has to be up again, or the Tabs that follow would still go backwards.
  tw::InjectKey(VK_SHIFT, false);
  // From "mode" to "plain", then round to "name"; the next Tab reaches the box.
  Key(VK_TAB);
  Key(VK_TAB);
  EXPECT_EQ(ActiveId(), u"name");
  Key(VK_TAB);
  Key(VK_SPACE);
  EXPECT_TRUE(tw::web::WebBrowserFormControls(browser_)[1].checked);
  // Space gives the same pair as a mouse click. The Tabs pressed in the text field added nothing,
  // although it has a keydown handler.
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0].kind, u"click");
  Key(VK_TAB);
  // From Beta: Down chooses Gamma, the second Down does nothing, and two Ups go to Beta and Alpha.
  // That makes three changes on top of the two events of the box.
  Key(VK_DOWN);
  Key(VK_DOWN);  // already the last: no change
  Key(VK_UP);
  Key(VK_UP);
  ASSERT_EQ(events_.size(), 5u);
  EXPECT_EQ(events_[2].handler, u"external.mode(this.value)");
  EXPECT_EQ(events_[2].control.value, u"c");
  EXPECT_EQ(events_[4].control.selectedIndex, 0);
  EXPECT_EQ(events_[4].control.value, u"a");
}

TEST_F(WebFormFieldTest, AnElementsClickHandlerIsToldAtTheUsersClickAndAtItsClickMethod) {
  // The sixth line spans y 150 to 180. The span is no form control, yet its click reaches the hook
  // with type and id filled in.
  Click(10, 160);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].kind, u"click");
  EXPECT_EQ(events_[0].handler, u"external.go('x')");
  EXPECT_EQ(events_[0].control.type, u"span");
  EXPECT_EQ(events_[0].control.id, u"go");
  IDispatch* document = nullptr;
  ASSERT_EQ(browser_->get_Document(&document), S_OK);
  IHTMLDocument2* page = nullptr;
  ASSERT_EQ(document->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&page)), S_OK);
  document->Release();
  IHTMLElementCollection* all = nullptr;
  ASSERT_EQ(page->get_all(&all), S_OK);
  page->Release();
  for (const char16_t* id : {u"go", u"box"}) {
    VARIANT name;
    VariantInit(&name);
    name.vt = VT_BSTR;
    name.bstrVal = SysAllocString(reinterpret_cast<LPCOLESTR>(id));
    IDispatch* item = nullptr;
    // The element is looked up by its id, passed as a string; the second argument stays an empty
    // VARIANT.
    ASSERT_EQ(all->item(name, VARIANT{}, &item), S_OK);
    VariantClear(&name);
    IHTMLElement* element = nullptr;
    ASSERT_EQ(item->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(&element)), S_OK);
    item->Release();
    EXPECT_EQ(element->click(), S_OK);
    element->Release();
  }
  all->Release();
  // One event from the user's click, one from the span's click method, and two from the box, whose
  // method tells click and change.
  ASSERT_EQ(events_.size(), 4u);
  EXPECT_EQ(events_[1].control.id, u"go");
  EXPECT_EQ(events_[2].kind, u"click");  // the box turned over, as by the user
  EXPECT_EQ(events_[2].control.id, u"box");
  EXPECT_TRUE(events_[2].control.checked);
}

TEST_F(WebFormFieldTest, AltWithAnAccessKeyFocusesItsControlAndTurnsABoxOver) {
  HWND server = tw::web::WebBrowserServerWindow(browser_);
  // WM_SYSKEYDOWN is the message for a key pressed with Alt. The page writes this access key as a
  // small n and the other as a capital B, so case does not matter.
  SendMessageW(server, WM_SYSKEYDOWN, 'N', 0);
  EXPECT_EQ(ActiveId(), u"name");
  EXPECT_TRUE(events_.empty());
  SendMessageW(server, WM_SYSKEYDOWN, 'B', 0);
  EXPECT_EQ(ActiveId(), u"box");
  EXPECT_TRUE(tw::web::WebBrowserFormControls(browser_)[1].checked);
  // The box is turned over as by a click, so both click and change are told; the text field was
  // only focused and told nothing.
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0].kind, u"click");
  SendMessageW(server, WM_SYSKEYDOWN, 'Q', 0);  // nobody's: nothing moves
  EXPECT_EQ(ActiveId(), u"box");
}

TEST_F(WebFormFieldTest, ASelectsMenuOpensFromTheKeyboardAndIsChosenFromWithItsKeys) {
  HWND server = tw::web::WebBrowserServerWindow(browser_);
  // The three Tabs go to the text field, the box and the select.
  for (int i = 0; i < 3; ++i) Key(VK_TAB);
  ASSERT_EQ(ActiveId(), u"mode");
  // Each opening of the menu: its texts, then the keys pressed in it, which start from the option
  // chosen before.
  std::vector<std::vector<UINT>> plans{{VK_DOWN, VK_RETURN}, {VK_UP, VK_UP, VK_RETURN}, {VK_DOWN, VK_ESCAPE}};
  std::vector<std::u16string> shown;
  std::size_t opened = 0;
  // Called for each menu that opens. It notes the texts and presses the keys planned for that
  // opening; at() throws if more menus open than there are plans.
  tw::SetMenuScript([&](const tw::PopupMenuInfo& menu) {
    std::u16string texts;
    for (const auto& item : menu.items) texts += item.text + u";";
    shown.push_back(texts);
    for (UINT key : plans.at(opened)) {
      tw::InjectKey(key, true);
      tw::InjectKey(key, false);
    }
    ++opened;
  });
  // The menu starts from Beta, so one Down and Enter choose Gamma.
  Key(VK_F4);  // the option after Beta, chosen in the page
  EXPECT_EQ(Value(2), u"c");
  tw::InjectKey(VK_MENU, true);
  // Alt+Down opens the menu as F4 does. Alt is also injected as held, so the key state agrees with
  // the message.
  SendMessageW(server, WM_SYSKEYDOWN, VK_DOWN, 0);  // two before Gamma
  tw::InjectKey(VK_MENU, false);
  EXPECT_EQ(Value(2), u"a");
  Key(VK_F4);  // Escape: nothing chosen
  EXPECT_EQ(Value(2), u"a");
  // Alt+F4 is the window's: no menu.
  tw::InjectKey(VK_MENU, true);
  SendMessageW(server, WM_SYSKEYDOWN, VK_F4, 0);
  tw::InjectKey(VK_MENU, false);
  // The script refers to locals of this test, so it must be gone before they are.
  tw::SetMenuScript(nullptr);
  EXPECT_EQ(opened, 3u);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], u"Alpha;Beta;Gamma;");
  // One event per choice that took effect. The menu left with Escape told nothing.
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0].control.value, u"c");
  EXPECT_EQ(events_[1].control.value, u"a");
}

TEST_F(WebTextAreaTest, ATextAreaIsTypedIntoAcrossItsLinesAndTellsItsChangeWhenLeft) {
  // How much ink the lines of the box show, its first three lines of 16 pixels each.
  const auto inkOfLines = [&] {
    HWND server = tw::web::WebBrowserServerWindow(browser_);
    tw::testing::DibCanvas canvas(320, 240, true, 0xFFFFFF);
    // Lets pending painting happen first, so that the picture shows the latest text.
    UpdateWindow(server);
    PrintWindow(server, canvas.dc, PW_CLIENTONLY);
    std::vector<int> ink(3, 0);
    // The bands are y 6 to 17, 22 to 33 and 38 to 49, and only x 6 to 59 is read. A pixel counts
    // as ink when its lowest colour byte is below 0x80.
    for (int line = 0; line < 3; ++line)
      for (int y = 6 + 16 * line; y < 18 + 16 * line; ++y)
        for (int x = 6; x < 60; ++x)
          if ((canvas.At(x, y) & 0xFF) < 0x80) ++ink[std::size_t(line)];
    return ink;
  };
  const std::vector<int> before = inkOfLines();
  EXPECT_GT(before[0], 0);
  EXPECT_GT(before[1], 0);
  EXPECT_EQ(before[2], 0);
  const auto controls = tw::web::WebBrowserFormControls(browser_);
  ASSERT_EQ(controls.size(), 2u);
  EXPECT_EQ(controls[0].type, u"textarea");
  EXPECT_EQ(controls[0].value, u"ab\ncd");
  HWND server = tw::web::WebBrowserServerWindow(browser_);
  // In a dialog, Enter goes to the text area while it has the keyboard, not to the default button.
  MSG enter{server, WM_KEYDOWN, VK_RETURN, 0};
  const auto asksForEnter = [&] {
    return (SendMessageW(server, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTMESSAGE) != 0;
  };
  // The text area does not have the focus yet, so Enter would still belong to the dialog.
  EXPECT_FALSE(asksForEnter());
  Key(VK_TAB);
  ASSERT_EQ(ActiveId(), u"note");
  EXPECT_TRUE(asksForEnter());
  // The text is now ab, then cdX with the caret in column 3. Up goes to the end of the shorter
  // line, column 2, so "Y" makes it abY.
  Type(u"X");  // at the end
  Key(VK_UP);  // the line above, as far across as it goes
  Type(u"Y");
  // Enter breaks the line: no handler hears it.
  Key(VK_RETURN);
  Type(u"\r");
  Key(VK_DOWN);
  Key(VK_HOME);
  Type(u"<");
  Key(VK_END);
  Type(u">");
  // Enter is sent as the key press and then the "\r" character, as Windows delivers it, and the
  // two together add one line break, not two.
  EXPECT_EQ(Value(0), u"abY\n\n<cdX>");
  // Unlike in the one-line field, Enter does not reach the keydown handler here, and the change
  // waits until the text area is left.
  EXPECT_TRUE(events_.empty());
  // The second line is empty now, the third holds what was the second.
  const std::vector<int> after = inkOfLines();
  EXPECT_GT(after[2], 0);
  EXPECT_LT(after[1], 4);  // at most the caret's line
  Key(VK_TAB);
  EXPECT_EQ(ActiveId(), u"after");
  // The one-line field now has the focus, and it leaves Enter to the dialog.
  EXPECT_FALSE(asksForEnter());
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].kind, u"change");
  EXPECT_EQ(events_[0].handler, u"external.note(this.value)");
  EXPECT_EQ(events_[0].control.value, u"abY\n\n<cdX>");
}

}  // namespace
