// The status text, the action bar and the address button over the real event, widget and XML
// services and a small tab model.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ActionBarWidget.h"
#include "NavigationTestModel.h"
#include "StatusTextBar.h"
#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "core_library/YzICabinetManager.h"
#include "core_library/testing/NullPlugins.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/utf16.h"

namespace {

using navigation_testing::FakeTab;
using navigation_testing::NavigationServices;

// Rebuilds the widget's element at each call, so the result shows the state of that moment.
// Without a document it returns null after recording the failure.
ComPtr<YzIXmlElement> FirstChild(YzIWidget* widget) {
  ComPtr<YzIXmlDocument> document;
  EXPECT_EQ(widget->GetElement(document.Put()), S_OK);
  ComPtr<YzIXmlElement> child;
  if (document) RootOf(document.Get())->GetChild(0, child.Put());
  return child;
}

// Answers whether the status bar line and the tab strip are shown, and keeps the attributes set.
class FakeWidgetFactory final : public tw::ComObject<FakeWidgetFactory, YzIClientWidgetFactory> {
 public:
  STDMETHODIMP GetMainWindowName(YzIString**) override { return E_FAIL; }
  STDMETHODIMP UpdateMainWindow() override { return S_OK; }
  // Three kinds of answer: S_OK for shown, S_FALSE for hidden, and an error for an id that is not
  // there. The status bar can be hidden; the tab strip is either shown or missing altogether.
  STDMETHODIMP IsWidgetVisible(LPCWSTR id) override {
    const std::u16string name = id;
    if (name == u"StatusBarLine") return statusBarShown ? S_OK : S_FALSE;
    if (name == u"TabToolBarTop") return tabStrip ? S_OK : E_INVALIDARG;
    return E_INVALIDARG;
  }
  STDMETHODIMP SetWidgetVisible(LPCWSTR, bool) override { return S_OK; }
  STDMETHODIMP Reserved1(LPCWSTR, LPCWSTR) override { return S_OK; }
  STDMETHODIMP Reserved2(LPCWSTR, LPCWSTR) override { return S_OK; }
  STDMETHODIMP GetWidgetAttribute(LPCWSTR, LPCWSTR, bool, YzIString**) override { return E_FAIL; }
  STDMETHODIMP SetWidgetAttribute(LPCWSTR id, LPCWSTR name, LPCWSTR value) override {
    // Stored under "id.name", so a second value for the same attribute of a widget replaces the
    // first.
    attributes[std::u16string(id) + u"." + name] = value;
    return S_OK;
  }
  bool statusBarShown = true;
  bool tabStrip = true;
  std::map<std::u16string, std::u16string> attributes;
};

// The store's answer to "which items have this address": the addresses added.
class AddressBookmarks final : public core_library::testing::NullBookmarkManager {
 public:
  // Adds the id "1" once for every stored address that equals the value exactly. No match is still
  // a success, with an empty array. A stored empty address matches an empty value, which the
  // action bar test uses for a folder.
  STDMETHODIMP FindItemsByProperty(LPCWSTR key, LPCWSTR value, YzIStringArray** ids) override {
    auto found = YziStringArray::Create();
    for (const auto& uri : addresses)
      if (std::u16string(key) == u"uri" && uri == value) found->Add(u"1");
    *ids = ComPtr<YzIStringArray>(std::move(found)).Detach();
    return S_OK;
  }
  std::vector<std::u16string> addresses;
};

class WidgetsTest : public ::testing::Test {
 protected:
  // The factory is made by its member initializer before this body runs, and it is registered
  // before any test creates a widget, since widgets ask it what is visible.
  WidgetsTest() {
    services_.plugins.Add("ClientWidgetFactory", static_cast<YzIClientWidgetFactory*>(factory_.Get()));
    tab_ = services_.tabs->AddShownTab(u"t1");
  }
  NavigationServices services_;
  ComPtr<FakeWidgetFactory> factory_ = FakeWidgetFactory::Make();
  ComPtr<FakeTab> tab_;
};

TEST(StatusText, CompletionMessagesClearAndAPlainSchemeAndTrailingSlashGo) {
  // A core of no services: the texts are compared untranslated, and no lookup goes looking
  // for the real core module to start it inside the test.
  TestServiceCore core;
  struct Case {
    const char16_t *in, *out;
  } cases[] = {
      {u"", u""},
      {u"complete", u""},
      {u"完了", u""},
      {u"ページが表示されました", u""},
      {u"http://a.example/path/", u"a.example/path"},
      {u"https://a.example/path/", u"https://a.example/path"},
      {u"HTTP://a.example", u"HTTP://a.example"},
      {u"Loading...", u"Loading..."},
  };
  for (const Case& c : cases) EXPECT_EQ(toolbar::FilterStatusText(c.in), c.out) << std::string(c.in, c.in + 4);
}

TEST_F(WidgetsTest, TheStatusBarShowsEachNewTextOnceAndATabSwitchClearsIt) {
  auto widget = toolbar::StatusTextBarWidget::Create();
  EventRecorder updates;
  services_.Listen(u"XmlWidget.Update", updates);
  services_.Fire(u"StatusTextBarWidget.SetText", {{u"text", u"Loading"}});
  // The same text again must not ask for another rebuild; the count of one below covers both
  // calls.
  services_.Fire(u"StatusTextBarWidget.SetText", {{u"text", u"Loading"}});
  ASSERT_EQ(updates.records.size(), 1u);
  EXPECT_EQ(updates.records[0].parameters[u"target-id"], u"StatusTextBarWidget");
  // The new text travels with the update event itself, and a full rebuild of the element gives the
  // same text.
  EXPECT_EQ(updates.records[0].parameters[u"text"], u"Loading");
  EXPECT_EQ(Attr(FirstChild(widget.Get()).Get(), u"text"), u"Loading");
  EXPECT_EQ(Attr(FirstChild(widget.Get()).Get(), u"class"), u"StatusTextBarWidget-Text");

  services_.Fire(u"TabGroup.Changed", {{u"timing", u"after"}, {u"event", u"SetActiveTab"}});
  // The clearing is awaited by running the message loop, so it need not have happened when Fire
  // returns.
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return widget->Text().empty(); })) << "the switch left the text";
  // The status bar is shown by default in the fake factory, and then no separate chip window is
  // made.
  EXPECT_FALSE(widget->Chip());
}

TEST_F(WidgetsTest, WithTheStatusBarHiddenTheChipTakesTheTextOnlyWhileTheMainWindowIsInFront) {
  // Set before the widget is created, so it never sees a visible status bar.
  factory_->statusBarShown = false;
  auto widget = toolbar::StatusTextBarWidget::Create();
  services_.Fire(u"StatusTextBarWidget.SetText", {{u"text", u"http://a.example/"}});
  ASSERT_TRUE(widget->Chip());
  // No main window in front here: the chip ignores the text.
  EXPECT_EQ(widget->Chip()->Text(), u"");
  EXPECT_EQ(widget->Chip()->Alpha(), 0);
}

// Traced: the area 0 to 900 grows by one pixel on either side to 902, and a third of that in whole
// pixels is 300, which caps the text of 2000. A text of 40 fits and gets 10 pixels of margin,
// giving 50.
TEST_F(WidgetsTest, TheChipIsAThirdOfThePageAreaWideAtFirstAndFadesFrom204ToNothingInNineSteps) {
  auto chip = toolbar::StatusMessageWindow::Make();
  chip->SetPageArea(RECT{0, 0, 900, 500});
  EXPECT_EQ(chip->ChipWidth(2000), 300);  // a third of the 902 pixels of the grown area
  EXPECT_EQ(chip->ChipWidth(40), 50);
  std::vector<int> steps;
  // Collects the shown values, 204 included. Eight reductions lead from 204 to 4, 25 each on
  // average, and the ninth has to reach zero or less, or the loop would not end.
  for (int alpha = toolbar::StatusMessageWindow::kShownAlpha; alpha > 0; alpha = toolbar::NextFadeAlpha(alpha))
    steps.push_back(alpha);
  EXPECT_EQ(steps.size(), 9u);
  EXPECT_EQ(steps.back(), 4);
}

// Over a full-screen tab bar the chip stands directly on it, and follows it while the bar slides
// in from below the screen's foot.
TEST_F(WidgetsTest, TheChipStandsOnAFullScreenTabBarAndFollowsItWhileItSlidesIn) {
  // The real main window is needed to choose the monitor whose lower edge the bar's position is
  // measured from.
  ComPtr<YzIWidget> main = services_.CreateWindow(u"MainWindow", u"MainLayout");
  XmlWidgetWindow* window = XmlWidgetWindow::FromUnknown(main.Get());
  ASSERT_TRUE(window);
  auto chip = toolbar::StatusMessageWindow::Make();
  ASSERT_TRUE(chip->CreateChip());
  chip->SetPageArea(RECT{0, 0, 600, 400});
  // Gives the chip a known height of 23, which the expected top edge is computed from.
  SetWindowPos(chip->Window(), nullptr, 0, 0, 200, 23, SWP_NOACTIVATE | SWP_NOZORDER);
  WNDCLASSEXW barClass{};
  barClass.cbSize = sizeof barClass;
  barClass.lpfnWndProc = DefWindowProcW;
  // The chip is handed no window handle, so it has to find the bar by itself; the class name is
  // what sets this window apart, as its title is empty.
  barClass.lpszClassName = u"FullScreenTabBarWindow";
  RegisterClassExW(&barClass);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(window->Window(), MONITOR_DEFAULTTONEAREST), &monitor));
  // With a screen that ends at 1080, the bar first covers 1000 to 1120 and the chip stands at 977
  // to 1000. Once the bar has moved up to 960, the chip's lower edge must be 960 too.
  const LONG foot = monitor.rcMonitor.bottom;
  // Half slid in: its foot still 40 pixels below the screen's.
  HWND bar = CreateWindowExW(0, u"FullScreenTabBarWindow", u"", WS_POPUP, 0, foot - 80, 600, 120, nullptr, nullptr,
                             nullptr, nullptr);
  ASSERT_TRUE(bar);
  // Shown without being activated, so the bar does not take the foreground during the test.
  ShowWindow(bar, SW_SHOWNOACTIVATE);
  // Reads the rectangle anew at each call, which the wait below depends on while the chip moves.
  auto chipRect = [&] {
    RECT rect{};
    GetWindowRect(chip->Window(), &rect);
    return rect;
  };
  chip->UpdateWindowPos();
  EXPECT_EQ(chipRect().bottom, foot - 80);
  EXPECT_EQ(chipRect().top, foot - 80 - 23);
  // Moves the bar without calling UpdateWindowPos again: the chip has to notice the move by itself
  // while messages are pumped.
  SetWindowPos(bar, nullptr, 0, foot - 120, 600, 120, SWP_NOACTIVATE | SWP_NOZORDER);
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return chipRect().bottom == foot - 120; })) << "the chip did not follow the bar";
  // The window goes first, because a class cannot be unregistered while a window of it exists.
  DestroyWindow(bar);
  UnregisterClassW(u"FullScreenTabBarWindow", nullptr);
}

TEST_F(WidgetsTest, TheActionBarGlowsForABookmarkedPageAndHasNoCommandWhileTheWindowIsInactive) {
  // A local object registered by its address, which is why the test removes the plug-in again at
  // its end, before the object is gone.
  AddressBookmarks bookmarks;
  services_.plugins.Add("BookmarkManagerV3", static_cast<YzIBookmarkManagerV3*>(&bookmarks));
  auto bar = toolbar::ActionBarWidget::Create();
  EventRecorder updates;
  services_.Listen(u"XmlWidget.Update", updates);
  // A folder has no address, and neither has a tab that has not loaded one: its page is no
  // bookmark.
  bookmarks.addresses.push_back(u"");
  services_.Fire(u"BookmarkManagerV3.Update", {{u"type", u"commit"}});
  EXPECT_TRUE(updates.records.empty());
  tab_->Set(u"uri", u"http://a.example/");
  // The shown page has an address now, but the store holds just the empty one, so there is no
  // glow. The command is present without any activation event: this bar counts the window as
  // active from the start.
  EXPECT_EQ(Attr(FirstChild(bar.Get()).Get(), u"class"), u"AddBookmarkButton");
  EXPECT_EQ(Attr(FirstChild(bar.Get()).Get(), u"onMouseDown"), u"ActionBar.ButtonClicked");

  // From here the shown page is bookmarked. The "before" event must not reveal it yet; the store's
  // own commit event does.
  bookmarks.addresses.push_back(u"http://a.example/");
  services_.Fire(u"TabManager.Changed", {{u"event", u"SetCurrentGroup"}, {u"timing", u"before"}});
  EXPECT_TRUE(updates.records.empty());
  services_.Fire(u"BookmarkManagerV3.Update", {{u"type", u"commit"}});
  ASSERT_EQ(updates.records.size(), 1u);
  services_.Fire(u"BookmarkManagerV3.Update", {{u"type", u"commit"}});
  EXPECT_EQ(updates.records.size(), 1u) << "no rebuild while the state stays";
  services_.Fire(u"MainWindow.ActiveChanged", {{u"active", u"false"}});
  auto button = FirstChild(bar.Get());
  // The two states combine: "-Glow" for the bookmarked page and "-D" for the inactive window. The
  // glow survives the loss of activation, the command does not.
  EXPECT_EQ(Attr(button.Get(), u"class"), u"AddBookmarkButton-Glow-D");
  EXPECT_EQ(Attr(button.Get(), u"onMouseDown"), u"<none>");
  services_.plugins.Remove("BookmarkManagerV3");
}

TEST_F(WidgetsTest, ABookmarkDialogRequestOpensTheDialogOnceAndOneForNoTabOpensNothing) {
  // The request needs some plug-in of this name, and the widget factory stands in for it. What the
  // dialog would receive is observed through the event.
  services_.plugins.Add("BookmarkDialog", static_cast<YzIClientWidgetFactory*>(factory_.Get()));
  auto bar = toolbar::ActionBarWidget::Create();
  tab_->browser_->Set(u"title", u"A page");
  tab_->browser_->Set(u"uri", u"http://a.example/");
  int opened = 0;
  std::map<std::u16string, std::u16string> seen;
  EventRecorder dialogs;
  // The listener plays the open dialog. It fires a second request from inside the first one's
  // delivery, so the action bar is entered again before its own call has returned; without its
  // guard, opened would rise past 1.
  auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([&](LPCWSTR, YzIEvent* event) {
    ++opened;
    for (const char16_t* key : {u"title", u"uri", u"position-align", u"ombrixfs-dialog", u"position-y"})
      seen[key] = tab::EventParameter(event, key);
    // A second request while this dialog is up is dropped.
    services_.Fire(u"BookmarkStatusItem.OpenBookmarkDialog", {{u"tab-id", u"t1"}});
    return S_OK;
  }));
  services_.events->AddEventListener(u"OpenBookmarkDialog", listener.Get(), true);
  services_.Fire(u"BookmarkStatusItem.OpenBookmarkDialog", {{u"tab-id", u"t1"}, {u"ombrixfs-dialog", u"false"}});
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(seen[u"title"], u"A page");
  EXPECT_EQ(seen[u"uri"], u"http://a.example/");
  EXPECT_EQ(seen[u"position-align"], u"top-center");
  EXPECT_EQ(seen[u"ombrixfs-dialog"], u"false");
  EXPECT_EQ(seen[u"position-y"], u"5");  // 5 pixels below a button that is nowhere here
  // Called without an event, so there is no tab id to look up, and the dialog still opens. It also
  // shows that the guard is released once the first dialog is done.
  EXPECT_EQ(bar->OnOpenBookmarkDialog(nullptr), S_OK);
  EXPECT_EQ(opened, 2) << "a new request opens the dialog again";
  // FindTab fails for this id, and the request ends there instead of falling back to the active
  // tab.
  services_.Fire(u"BookmarkStatusItem.OpenBookmarkDialog", {{u"tab-id", u"no-such-tab"}});
  EXPECT_EQ(opened, 2);
  // The listener refers to locals of this test, so it must be gone before they are.
  services_.events->RemoveEventListener(u"OpenBookmarkDialog", listener.Get());
}

TEST(AddressButton, ShowsTheHostAFilesNameOrTheTextWithoutAScheme) {
  struct Case {
    const char16_t *uri, *shown;
  } cases[] = {
      {u"", u""},
      {u"http://www.example.org/path?q=1", u"www.example.org"},
      {u"https://www.example.org", u""},
      {u"file:///home/me/page.html", u"page.html"},
      {u"about:blank", u"about:blank"},
  };
  for (const Case& c : cases) EXPECT_EQ(toolbar::AddressDisplayText(c.uri), c.shown);
}

TEST_F(WidgetsTest, TheAddressButtonKeepsItsTextForAnEmptyDisplayAndHidesOnLocalHdescPages) {
  auto button = toolbar::AddressButtonWidget::Create();
  button->UpdateFromAddress(u"http://a.example/x");
  EXPECT_EQ(button->AddressText(), u"a.example");
  // No slash follows the host, so the display text is empty, and the button keeps the host it had
  // rather than going blank.
  button->UpdateFromAddress(u"https://b.example");
  EXPECT_EQ(button->AddressText(), u"a.example");
  // Set before the update, since the security state is read from the browser when the address
  // changes; it then makes the lock icon visible.
  tab_->browser_->Set(u"security-status", u"EVSSL");
  button->UpdateFromAddress(u"https://b.example/");
  EXPECT_EQ(button->Secure(), 1);
  auto element = FirstChild(button.Get());
  EXPECT_EQ(Attr(element.Get(), u"icon-visible"), u"true");
  EXPECT_EQ(Attr(element.Get(), u"button-click"), u"AddressButtonWidget.ButtonClicked");
  // A page of the local hdesc directory hides the button's content: the rebuilt element has
  // neither a template nor a text.
  button->UpdateFromAddress(u"file:///opt/hdesc/index.html");
  EXPECT_FALSE(button->ButtonShown());
  element = FirstChild(button.Get());
  EXPECT_EQ(Attr(element.Get(), u"factory-id"), u"<none>");
  EXPECT_EQ(Attr(element.Get(), u"text"), u"<none>");
}

// A tab announces its activation as the tab model does: its own new "z-order", under "tab-id".
TEST_F(WidgetsTest, ATabSwitchShowsTheNewlyShownTabsHost) {
  auto button = toolbar::AddressButtonWidget::Create();
  tab_->Set(u"uri", u"http://first.example/");
  button->UpdateFromAddress(u"http://first.example/");
  // Makes the second tab the active one without an event, so the button still shows the first host
  // until an announcement arrives.
  auto second = services_.tabs->AddShownTab(u"t2");
  second->Set(u"uri", u"http://second.example/page");
  // Sends the announcement for a chosen tab and timing. Just one of the three calls below fits on
  // both counts: the shown tab's id and "after".
  const auto announce = [&](const char16_t* id, const char16_t* timing) {
    services_.Fire(u"Tab.Changed", {{u"id", id}, {u"key", u"z-order"}, {u"old-value", u"1"}, {u"value", u"2"},
                                    {u"timing", timing}, {u"tab-id", id}, {u"event", u"SetProperty"}});
  };
  announce(u"t1", u"after");
  EXPECT_EQ(button->AddressText(), u"first.example") << "another tab's stamp is no switch to the shown tab";
  announce(u"t2", u"before");
  EXPECT_EQ(button->AddressText(), u"first.example");
  announce(u"t2", u"after");
  EXPECT_EQ(button->AddressText(), u"second.example");
  EXPECT_EQ(Attr(FirstChild(button.Get()).Get(), u"text"), u"second.example");
}

// Reads the skin at the path the build supplies, in binary mode so that the UTF-8 bytes reach the
// conversion unaltered. A file that cannot be opened gives an empty text, with no error raised
// here.
std::u16string SkinWidgets() {
  std::ifstream in(TOOLBAR_SKIN_WIDGETS, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return tw::Utf8ToUtf16(text.str());
}

// The button in a real main window built from the skin's template, its text measured by the
// window's renderer: a host longer than the button stays within the text's width.
TEST_F(WidgetsTest, ALongHostIsCutAtTheButtonsTextWidth) {
  services_.AddDefinitions(
      u"<widgets><XmlWidget factory-id='MainLayout' weight='1,1'>"
      u"<widget id='row' box-orient='horizontal' size='800,26'>"
      u"<widget type='XmlWidget' id='AddressButtonWidget' size='-1,26'/><widget id='star' size='28,26'/></widget>"
      u"</XmlWidget></widgets>");
  services_.AddDefinitions(SkinWidgets().c_str());
  auto button = toolbar::AddressButtonWidget::Create();
  // Registered under the id the layout uses, and before the window is created from that layout.
  services_.widgets->Register(u"AddressButtonWidget", static_cast<YzIWidget*>(button.Get()));
  // Sets the button's width, of which 10 pixels are not available to the text: 145 - 10 = 135, the
  // width expected below.
  services_.Fire(u"PortalFieldWidget.OnSize", {{u"width", u"145"}});
  const std::u16string host = u"www.a-host-name-much-longer-than-the-address-button.example";
  tab_->Set(u"uri", u"http://" + host + u"/");
  button->UpdateFromAddress(u"http://" + host + u"/");
  ComPtr<YzIWidget> widget = services_.CreateWindow(u"MainWindow", u"MainLayout");
  XmlWidgetWindow* window = XmlWidgetWindow::FromUnknown(widget.Get());
  ASSERT_TRUE(window);
  // The main window's start is announced by hand, with the timing "after", before the window is
  // shown and laid out.
  auto initialized = YziStringDictionary::Create();
  initialized->SetValue(u"timing", u"after");
  services_.events->FireEventNow(u"Client.Initialize", initialized.Get(), nullptr);
  ShowWindow(window->Window(), SW_SHOW);
  window->RequestLayout(u"");
  ComPtr<YzIXmlElement> face, text, star;
  // Waits for both conditions: an empty pending layout alone does not show that the button's
  // template has been built in, and a face alone may still lack its final rectangle.
  ASSERT_TRUE(tw::testing::PumpUntil([&] {
    return window->PendingLayout().empty() &&
           SUCCEEDED(window->Layout()->FindElementById(u"AddressButtonWidget-btn", face.Put())) && face;
  }));
  // The template's parts become the button's own children: the lock, then the text.
  ASSERT_EQ(face->GetChild(1, text.Put()), S_OK);
  ASSERT_EQ(window->Layout()->FindElementById(u"star", star.Put()), S_OK);
  RECT textRect{}, starRect{};
  text->GetOwnRectByName(u"rect", &textRect, 0, 0, 0, 0);
  star->GetOwnRectByName(u"rect", &starRect, 0, 0, 0, 0);
  EXPECT_EQ(textRect.right - textRect.left, 145 - 10);
  EXPECT_LE(textRect.right, starRect.left) << "the host runs under the star beside the button";
  // Taken out of the registry while the button still exists; then the window is destroyed, and the
  // last call handles the messages left over from it.
  services_.widgets->Unregister(u"AddressButtonWidget");
  DestroyWindow(window->Window());
  tw::testing::PumpMessages();
}

// The cabinet page as the address button asks for it: shown or not.
class FakeCabinet final : public tw::ComObject<FakeCabinet, YzICabinetManager> {
 public:
  STDMETHODIMP IsTopSiteTab(YzITab*) override { return S_FALSE; }
  STDMETHODIMP GetTabHost(YzITab*, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP GetTabSiteTitle(YzITab*, YzIString**) override { return E_NOTIMPL; }
  // The cabinet events carry no state, so the button learns it from this call: S_OK for shown,
  // S_FALSE for not shown.
  STDMETHODIMP IsCabinetActive() override { return shown ? S_OK : S_FALSE; }
  STDMETHODIMP IsFrequentPage(LPCWSTR) override { return S_FALSE; }
  bool shown = false;
};

TEST_F(WidgetsTest, EnteringTheCabinetEmptiesTheAddressButtonAndLeavingItRestoresIt) {
  auto cabinet = FakeCabinet::Make();
  services_.plugins.Add("CabinetManager", static_cast<YzICabinetManager*>(cabinet.Get()));
  auto button = toolbar::AddressButtonWidget::Create();
  // Set on the tab without an update of the button, so the host shown after leaving the cabinet
  // must have been read from the tab at that moment.
  tab_->Set(u"uri", u"http://a.example/");
  // Changed before the event is fired, because the button asks for the state while handling it.
  cabinet->shown = true;
  services_.Fire(u"YzCabinetDataManager.Cabinet.Enter", {});
  EXPECT_FALSE(button->ButtonShown());
  EXPECT_EQ(Attr(FirstChild(button.Get()).Get(), u"text"), u"<none>");
  cabinet->shown = false;
  services_.Fire(u"YzCabinetDataManager.Cabinet.Exit", {});
  EXPECT_TRUE(button->ButtonShown());
  EXPECT_EQ(Attr(FirstChild(button.Get()).Get(), u"text"), u"a.example");
  services_.plugins.Remove("CabinetManager");
}

// The pointer's place decides whose click it is: between MouseEnter and MouseLeave of the icon the
// button ignores the click, afterwards the same event starts the editing.
TEST_F(WidgetsTest, AClickOpensTheAddressFieldInTheEditingColourUntilTheFieldCloses) {
  auto button = toolbar::AddressButtonWidget::Create();
  EventRecorder shows;
  services_.Listen(u"PortalField.Show", shows);
  services_.Fire(u"AddressButtonIcon.MouseEnter", {});
  services_.Fire(u"AddressButtonWidget.ButtonClicked", {});
  EXPECT_FALSE(button->Editing()) << "a click on the icon is the icon's";
  services_.Fire(u"AddressButtonIcon.MouseLeave", {});
  // A click from touch is passed on as "show-softkey", so that the on-screen keyboard comes with
  // the field.
  services_.Fire(u"AddressButtonWidget.ButtonClicked", {{u"from-touch", u"true"}});
  EXPECT_TRUE(button->Editing());
  // The field is not asked for during the click itself, so the message loop has to run before the
  // request can be seen.
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return !shows.records.empty(); }));
  EXPECT_EQ(shows.records[0].parameters[u"origin"], u"AddressButtonWidget");
  EXPECT_EQ(shows.records[0].parameters[u"show-softkey"], u"true");
  EXPECT_EQ(Attr(FirstChild(button.Get()).Get(), u"font-id"), u",0,0xe8a544,");
  // The closing of the field ends the editing state: the text colour goes from 0xe8a544 back to
  // 0x606060.
  services_.Fire(u"YzPortalFieldWindow.OnShowWindow", {{u"visible", u"false"}});
  EXPECT_EQ(Attr(FirstChild(button.Get()).Get(), u"font-id"), u",0,0x606060,");
  // The factory now answers with an error for the tab strip. The next build reads that without any
  // event and leaves out the click command.
  factory_->tabStrip = false;
  EXPECT_EQ(Attr(FirstChild(button.Get()).Get(), u"button-click"), u"<none>");
}

TEST(AddressManager, AnswersItsTwoInterfacesAndNothingElse) {
  // Adopt takes over the reference that the creating function returns, without adding another, so
  // the manager is released when the test ends.
  UnknownPtr manager = UnknownPtr::Adopt(CreateAddressManager());
  ASSERT_TRUE(manager);
  ComPtr<YzIPlugin> plugin = manager.As<YzIPlugin>();
  ASSERT_TRUE(plugin);
  StringPtr guid;
  ASSERT_EQ(plugin->GetGUID(guid.Put()), S_OK);
  EXPECT_EQ(tab::TextOf(guid.Get()), u"{2E9AD688-BE82-4758-90B6-954F105C9E76}");
  // As gives a null pointer for an interface the object does not have, which makes a widget cast
  // the check for "nothing else".
  EXPECT_FALSE(manager.As<YzIWidget>());
}

}  // namespace
