/*
 * Tests the layer that lets an old plug-in's YIBrowser serve as a YzIBrowser, along with the
 * placeholder browser and the client's page area. Open has the engine create a wrapper, which in
 * turn has the fake plug-in make a FakeOldBrowser. Tests then work on the wrapper and compare the
 * calls and fields the fake recorded, while events travel the other way through the fake event
 * service. BoundWrapperTest also gives the old browser a window, which must be taken off again
 * before the browser goes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "LegacyBrowserTestSupport.h"
#include "browser/LegacyBrowser.h"
#include "browser/PlaceholderBrowser.h"
#include "browser/V2DummyWidget.h"
#include "core_library/ValueFunctions.h"
#include "core_library/YzIFaviconManagerV3.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/InterfaceSlots.h"

namespace {

using legacy_testing::Dictionary;
using legacy_testing::FakeOldBrowser;
using legacy_testing::TextOf;
using legacy_testing::Texts;

using core_library::testing::SlotOf;

// Old plug-ins call through the virtual table by position, so the order of the declarations is a
// binary contract. Adding, removing or moving a virtual method shifts what such a plug-in reaches
// without any compile error.
TEST(YIBrowserLayoutTest, OperationsSitInTheSlotsOldPluginsCallThemBy) {
  struct Row {
    std::size_t slot, expected;
  };
  // The rows rise by slot. A method put in between Print at 35 and SelectAll at 49 would move
  // SelectAll to 50 and shift the rows after it as well.
  const Row rows[] = {
      {SlotOf(&YIBrowser::CreateBlank), 7},       {SlotOf(&YIBrowser::CreateView), 8},
      {SlotOf(&YIBrowser::Close), 9},             {SlotOf(&YIBrowser::GetWebBrowser), 12},
      {SlotOf(&YIBrowser::GetFactory), 13},       {SlotOf(&YIBrowser::Navigate), 14},
      {SlotOf(&YIBrowser::NavigateWithPost), 15}, {SlotOf(&YIBrowser::Refresh), 17},
      {SlotOf(&YIBrowser::GoBack), 23},           {SlotOf(&YIBrowser::CanGoForward), 26},
      {SlotOf(&YIBrowser::Print), 35},            {SlotOf(&YIBrowser::SelectAll), 49},
      {SlotOf(&YIBrowser::SetFocus), 51},         {SlotOf(&YIBrowser::KillFocus), 53},
      {SlotOf(&YIBrowser::GetWindow), 54},        {SlotOf(&YIBrowser::SetWindow), 55},
      {SlotOf(&YIBrowser::GetLocationUrl), 58},   {SlotOf(&YIBrowser::GetTitle), 59},
      {SlotOf(&YIBrowser::GetFeedCount), 63},     {SlotOf(&YIBrowser::SetAutoRefresh), 66},
      {SlotOf(&YIBrowser::SetSecurityFlags), 72}, {SlotOf(&YIBrowser::SetWorkOffline), 78},
      {SlotOf(&YIBrowser::SetEncoding), 81},      {SlotOf(&YIBrowser::SetTextSize), 84},
      {SlotOf(&YIBrowser::ViewSource), 87},       {SlotOf(&YIBrowser::ShowInternetOptions), 93},
      {SlotOf(&YIBrowser::SetZoom), 95},          {SlotOf(&YIBrowser::GetSelectedSource), 101},
      {SlotOf(&YIBrowser::SetUserStyleSheet), 103}, {SlotOf(&YIBrowser::GetValue), 105},
      {SlotOf(&YIBrowser::SetValue), 106},        {SlotOf(&YIBrowser::GetWindowHandle), 107},
      {SlotOf(&YIBrowser::PostToMainThread), 110},
  };
  for (const Row& row : rows) EXPECT_EQ(row.expected, row.slot);
  EXPECT_EQ(36u, SlotOf(&YIBrowserEngineSettings::IsDownloadDialogOpen));
  EXPECT_EQ(20u, SlotOf(&YIBrowserEngineSettings::SetContentPermissions));
  EXPECT_EQ(22u, SlotOf(&YIBrowserEngineSettings::SetInheritSecurity));
  EXPECT_EQ(26u, SlotOf(&YIBrowserEngineSettings::GetBlockPopup));
  EXPECT_EQ(16u, SlotOf(&YIBrowserFactory::GetEngineGuid));
  // Slots count from zero and IUnknown takes the first three, so 3 is the first method an
  // interface adds itself.
  EXPECT_EQ(3u, SlotOf(&YIBrowserThreadExecutor::ExecuteInBrowserThread));
}

TEST(LegacyBrowserHelpersTest, AddressesTravelAsFullWidthLowerCaseHex) {
  // The value needs more than 32 bits, so a conversion that cut the pointer to its low half would
  // show here.
  const void* high = reinterpret_cast<const void*>(std::uintptr_t(0x7f12ABCD1234));
  EXPECT_EQ(u"7f12abcd1234", std::u16string(HexToCString(high).GetString()));
  // There is no padding with zeros: 0x1A2B becomes "1a2b" and not sixteen digits.
  EXPECT_EQ(u"1a2b", std::u16string(HexToCString(reinterpret_cast<const void*>(0x1A2B)).GetString()));
  EXPECT_EQ(std::uintptr_t(0x7f12ABCD1234), ParseHexPointer(u"7f12abcd1234"));
  EXPECT_EQ(std::uintptr_t(0xffffffffff), ParseHexPointer(u"ffffffffff"));
  // One digit too many for 64 bits gives 0 and not a cut-off value. Null and text that is not hex
  // give 0 too, so 0 stands for no address.
  EXPECT_EQ(0u, ParseHexPointer(u"1ffffffffffffffff"));
  EXPECT_EQ(0u, ParseHexPointer(nullptr));
  EXPECT_EQ(0u, ParseHexPointer(u"zz"));
}

TEST(PlaceholderBrowserTest, FactoryMakesOnlyForTheBaseIdAndTheBrowserKeepsValuesAndItsWindow) {
  tw::ComRef<DummyBrowserFactory> factory = DummyBrowserFactory::Make();
  // A marker that is no real object: the refused request must leave the out pointer as it was.
  void* made = reinterpret_cast<void*>(1);
  EXPECT_FALSE(factory->CreateInstance(kYIBrowserViewId, &made));
  EXPECT_EQ(reinterpret_cast<void*>(1), made);
  ASSERT_TRUE(factory->CreateInstance(__uuidof(YIBrowser), &made));
  // The test lets go of the factory first, so the browser has to work, and still name a factory,
  // without the test's reference.
  factory.Reset();
  ComPtr<YIBrowser> browser = ComPtr<YIBrowser>::Adopt(static_cast<YIBrowser*>(made));
  WCHAR* text = nullptr;
  browser->GetLocationUrl(&text);
  // With no address set yet, the bare scheme is the answer.
  EXPECT_EQ(u"http://", TakeFrameworkText(text));
  browser->SetValue(u"uri", MakeTextValue(u"example.test/a").Get());
  browser->GetLocationUrl(&text);
  EXPECT_EQ(u"http://example.test/a", TakeFrameworkText(text));
  // A tab opened behind keeps the whole address it is to load.
  for (const char16_t* whole : {u"https://example.test/b", u"file:///tmp/c.html", u"about:blank"}) {
    browser->SetValue(u"uri", MakeTextValue(whole).Get());
    browser->GetLocationUrl(&text);
    EXPECT_EQ(whole, TakeFrameworkText(text));
  }
  // A colon alone does not make a scheme: "example.test:8080/d" is host and port and gets the
  // prefix, while "about:blank" above stays as it is.
  browser->SetValue(u"uri", MakeTextValue(u"example.test:8080/d").Get());
  browser->GetLocationUrl(&text);
  EXPECT_EQ(u"http://example.test:8080/d", TakeFrameworkText(text));
  // GetFactory hands out a counted reference, so it is adopted.
  ComPtr<YIBrowserFactory> own = ComPtr<YIBrowserFactory>::Adopt(browser->GetFactory());
  own->GetName(&text);
  EXPECT_EQ(u"Dummy", TakeFrameworkText(text));
  own->GetEngineGuid(&text);
  EXPECT_EQ(u"{7522A327-26B5-4034-B065-B941EC37B171}", TakeFrameworkText(text));
  // Binding the window it already has changes no count.
  auto window = legacy_testing::FakeEvent::Make(nullptr);
  browser->SetWindow(window.Get());
  // AddRef returns the count after adding, so one less is the count before. The Release that
  // follows restores it, and the second measurement is made the same way.
  const ULONG held = window->AddRef() - 1;
  window->Release();
  browser->SetWindow(window.Get());
  EXPECT_EQ(held, window->AddRef() - 1);
  window->Release();
  // Null takes the window off; the getter then has nothing to give.
  browser->SetWindow(nullptr);
  EXPECT_EQ(nullptr, UnknownPtr::Adopt(browser->GetWindow()).Get());
}

// Holds the engine and small helpers that speak to the wrapper through YzIBrowser alone, so that
// whatever reaches the old browser has gone through the wrapper.
class LegacyBrowserWrapperTest : public legacy_testing::LegacyBrowserTest {
 protected:
  // Makes the engine for the fake plug-in and one wrapper from it. The checks are EXPECT because
  // ASSERT cannot be used in a function that returns a value.
  ComPtr<YzIBrowser> Open(YzIDictionary* parameters = nullptr) {
    engine_ = LegacyBrowserEngine::Make(plugin_.pluginGuid);
    ComPtr<YzIBrowser> browser;
    EXPECT_EQ(S_OK, engine_->CreateBrowser(u"http://", parameters, browser.Put()));
    return browser;
  }
  // The old browser made last. It needs an Open before it, with the plug-in making browsers;
  // otherwise the list is empty and there is nothing to refer to.
  FakeOldBrowser& Old() { return *plugin_.made.back(); }
  std::u16string Property(YzIBrowser* browser, LPCWSTR name, HRESULT expected = S_OK) {
    UnknownPtr value;
    EXPECT_EQ(expected, browser->GetProperty(name, value.Put())) << tw::Utf16ToUtf8(name);
    return TextOf(value.Get());
  }
  // Wraps the text in a variant, since property values travel as objects. The result is left to
  // the caller to check.
  HRESULT Set(YzIBrowser* browser, LPCWSTR name, const std::u16string& text) {
    VariantPtr value = VariantPtr::Adopt(NewVariantFromString(text.c_str()));
    return browser->SetProperty(name, value.Get());
  }
  // No texts means a null dictionary and not an empty one. The arguments dictionary goes in by the
  // address of a local pointer, and a command may store its result in it, as snapshot does.
  HRESULT Command(YzIBrowser* browser, LPCWSTR name, const Texts& texts = {}, YzIDictionary* arguments = nullptr) {
    IUnknown* argument = arguments;
    // The temporary dictionary lives until the whole call has returned, so handing over its bare
    // pointer is enough.
    return browser->ExecuteCommand(name, texts.empty() ? nullptr : Dictionary(texts).Get(),
                                   arguments ? &argument : nullptr);
  }
  tw::ComRef<LegacyBrowserEngine> engine_;
};

TEST_F(LegacyBrowserWrapperTest, OpensThePluginsBrowserNavigatesItAndReportsItsLoad) {
  auto parameters = YziDictionary::Create();
  VariantPtr agent = VariantPtr::Adopt(NewVariantFromString(u"agent-7"));
  parameters->SetValue(u"user-agent-id", agent.Get());
  ComPtr<YzIBrowser> browser = Open(parameters.Get());
  ASSERT_EQ(1u, plugin_.made.size());
  FakeOldBrowser& old = Old();
  // The view is created at the address given to CreateBrowser, before any navigate command, and
  // under the hidden window.
  EXPECT_EQ(u"CreateView http://", old.calls.at(0));
  EXPECT_EQ(hidden_.Window(u"HiddenWindow"), old.viewParent);
  // The user agent travels under the old browser's creation name.
  ComPtr<YIValue> copied = ComPtr<YIValue>::Adopt(old.values.GetProperty(u"init-user-agent-id"));
  ASSERT_TRUE(copied);
  EXPECT_EQ(u"agent-7", TextOf(UnknownPtr::Adopt(copied->GetUnknown()).Get()));
  // The value is renamed, not copied under both names.
  EXPECT_FALSE(old.values.IsPropetyExist(u"user-agent-id"));

  EXPECT_EQ(S_OK, Command(browser.Get(), u"navigate", {{u"uri", u"http://example.test/page"}}));
  EXPECT_EQ(u"Navigate http://example.test/page", old.calls.back());

  // The title and the back list are set ahead of the event, because the wrapper asks the old
  // browser for them while it handles the load.
  old.title = u"Example Page";
  old.back = {{u"Start", u"http://example.test/"}};
  // Cleared so that the counts below cover this one load.
  events_.fired.clear();
  events_.Fire(u"_eventV2.BrowserEvent", {{u"event", u"OnBrowseComplete"},
                                          {u"browser-ip", HexToCString(static_cast<YIBrowser*>(&old)).GetString()},
                                          {u"param", u"http://example.test/page"},
                                          {u"timing", u"after"}});
  StringPtr id;
  browser->GetBrowserId(id.Put());
  const auto changed = events_.Named(u"Browser.Changed");
  // One finished load gives two changes in a fixed order: the title first, then the completion,
  // which carries the title and address.
  ASSERT_EQ(2u, changed.size());
  EXPECT_EQ(u"SetTitle", changed[0].parameters.at(u"event"));
  EXPECT_EQ((Texts{{u"event", u"OnBrowseComplete"},
                   {u"browser-id", GetStdStringFromInterface(id.Get(), u"")},
                   {u"title", u"Example Page"},
                   {u"uri", u"http://example.test/page"}}),
            changed[1].parameters);
  EXPECT_EQ(1u, events_.Named(u"NavigationHistory.Changed").size());
  EXPECT_EQ(u"true", Property(browser.Get(), u"can-go-back"));
  // The back list has one entry, so the count is "1" and going back is possible.
  EXPECT_EQ(u"1", Property(browser.Get(), u"__back-history-count"));
  EXPECT_EQ(u"http://example.test/page", Property(browser.Get(), u"navigating-uri"));

  // A script address is run, not taken as the page's address; the event still carries it.
  events_.Fire(u"_eventV2.BrowserEvent", {{u"event", u"OnBrowseComplete"},
                                          {u"browser-ip", HexToCString(static_cast<YIBrowser*>(&old)).GetString()},
                                          {u"param", u"JAVASCRIPT:void(0)"}});
  EXPECT_EQ(u"http://example.test/page", Property(browser.Get(), u"navigating-uri"));
  // This event came without a timing and was still passed on.
  EXPECT_EQ(u"JAVASCRIPT:void(0)", events_.Named(u"Browser.Changed").back().parameters.at(u"uri"));

  // Another object's address, or the same digits with a leading zero, is someone else's event.
  const std::size_t before = events_.fired.size();
  events_.Fire(u"_eventV2.BrowserEvent", {{u"event", u"OnBrowseBegin"},
                                          {u"browser-ip", u"0" + std::u16string(HexToCString(&old).GetString())}});
  // The one extra entry is the event just fired; the wrapper added none of its own. The leading
  // zero makes the digits equal as a number and different as text, and the text decides.
  EXPECT_EQ(before + 1, events_.fired.size());
  browser.Reset();
  // The wrapper's end leaves no listener behind.
  for (LPCWSTR id : {u"_eventV2.BrowserEvent", u"YIBrowser.Destructor", u"Exception.Trident"})
    EXPECT_TRUE(events_.listeners[id].empty());
}

TEST_F(LegacyBrowserWrapperTest, AFactoryWithoutBrowsersStillGivesAWrapperThatAnswersWithoutOne) {
  // The factory refuses, yet CreateBrowser succeeds, so the wrapper has to answer without an old
  // browser behind it.
  plugin_.makesBrowsers = false;
  ComPtr<YzIBrowser> browser = Open();
  const std::u16string id = Property(browser.Get(), u"browser-id");
  // A GUID in braces: 32 digits, 4 hyphens and 2 braces make 38 characters.
  EXPECT_EQ(38u, id.size());
  EXPECT_EQ(u'{', id.front());
  // The value is compared as well as the code, since S_OK alone does not say whether a value came:
  // "find-text" has none, "uri" an empty one.
  struct Row {
    LPCWSTR name;
    HRESULT answer;
    std::u16string value;
  };
  // Property names are compared with case: "title" is known and gives S_FALSE for want of a
  // browser, while "Title" gives E_INVALIDARG like any unknown name.
  const Row rows[] = {
      {u"width", E_INVALIDARG, u"<none>"},      {u"font-size", S_FALSE, u"<none>"},
      {u"title", S_FALSE, u"<none>"},           {u"Title", E_INVALIDARG, u"<none>"},
      {u"find-text", S_OK, u"<none>"},          {u"uri", S_OK, u""},
      {u"can-go-back", S_OK, u"false"},         {u"__caretbrowsingmode", E_INVALIDARG, u"<none>"},
      {u"history", E_INVALIDARG, u"<none>"},    {u"no-such-name", E_INVALIDARG, u"<none>"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.value, Property(browser.Get(), row.name, row.answer));
  // The same command succeeds when an old browser is there, so here the code tells of the missing
  // browser and not of a wrong name.
  EXPECT_EQ(E_INVALIDARG, Command(browser.Get(), u"refresh"));
  EXPECT_EQ(S_OK, Set(browser.Get(), u"uri", u"about:blank"));
  // The wrapper supplied this title itself, as there is no old browser that could have.
  EXPECT_EQ(u"about:blank", Property(browser.Get(), u"title"));
}

TEST_F(LegacyBrowserWrapperTest, DownloadingIsTheOnlyEngineValue) {
  VariantPtr value;
  tw::ComRef<LegacyBrowserEngine> engine = LegacyBrowserEngine::Make(plugin_.pluginGuid);
  // The value's name is compared with case, too.
  EXPECT_EQ(E_INVALIDARG, engine->GetValue(u"Downloading", value.Put()));
  EXPECT_EQ(E_POINTER, engine->GetValue(u"downloading", nullptr));
  ASSERT_EQ(S_OK, engine->GetValue(u"downloading", value.Put()));
  bool downloading = false;
  // The variable and the default are both set against the expected answer, here and further down,
  // so a value that holds no flag would fail the check.
  value->GetBool(&downloading, false);
  EXPECT_TRUE(downloading);
  // A plug-in that gives no settings counts as not downloading; the call itself still succeeds.
  plugin_.answersSettings = false;
  ASSERT_EQ(S_OK, engine->GetValue(u"downloading", value.Put()));
  value->GetBool(&downloading, true);
  EXPECT_FALSE(downloading);
  // An engine can be made for an id no plug-in has. The failure comes when it is asked for
  // something.
  EXPECT_EQ(E_FAIL, LegacyBrowserEngine::Make(u"{unknown}")->GetValue(u"downloading", value.Put()));
  EXPECT_EQ(E_INVALIDARG, engine->ReservedOperation(nullptr, nullptr));
}

// The window the old browser belongs to, so that the current-browser properties have a way.
class FakeLegacyWindow final : public tw::ComObject<FakeLegacyWindow, YIWindow> {
 public:
  explicit FakeLegacyWindow(YIBrowser* browser) : browser_(browser) {}
  // Hands out a reference of the caller's own, counted through the temporary pointer, although the
  // window itself holds none.
  YIBrowser* STDMETHODCALLTYPE GetBrowser() override { return ComPtr<YIBrowser>(browser_).Detach(); }
  bool STDMETHODCALLTYPE ChangeBrowser(const WCHAR*) override { return false; }
  bool STDMETHODCALLTYPE IsReady() override { return true; }
  HWND STDMETHODCALLTYPE GetWindowHandle() override { return nullptr; }
  BOOL STDMETHODCALLTYPE GetRect(RECT*) override { return FALSE; }
  // The text is a copy from the framework's allocator, which the caller has to free.
  void STDMETHODCALLTYPE GetTitle(WCHAR** title) override { *title = CopyStringToYyxAlloc(title_); }
  void STDMETHODCALLTYPE SetTitle(const WCHAR* title) override { title_ = title; }
  IUnknown* STDMETHODCALLTYPE GetParent() override { return nullptr; }
  void STDMETHODCALLTYPE SetParent(IUnknown*) override {}
  BYTE STDMETHODCALLTYPE GetUserFlag() override { return 0; }
  void STDMETHODCALLTYPE SetUserFlag(BYTE) override {}
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  // Open to the tests, which read here what the wrapper sent to the window.
  std::u16string title_;

 private:
  friend ComObject;
  // Private, so the object cannot be put on the stack or deleted by hand; it ends with its last
  // reference through ComObject.
  ~FakeLegacyWindow() override = default;
  YIBrowser* browser_;  // not counted: the window lives inside the browser's life
};

// Puts the old browser in a window, which the wrapper needs for the properties and commands that
// work on the current browser.
class BoundWrapperTest : public LegacyBrowserWrapperTest {
 protected:
  void SetUp() override {
    // The wrapper comes first, as Old() has nothing to return until a browser is made.
    browser_ = Open();
    window_ = FakeLegacyWindow::Make(static_cast<YIBrowser*>(&Old()));
    Old().SetWindow(static_cast<YIWindow*>(window_.Get()));
  }
  void TearDown() override {
    // The window points back to the old browser without counting it, so the tie is cut before the
    // wrapper, and with it perhaps the browser, goes.
    Old().SetWindow(nullptr);
    browser_.Reset();
  }
  ComPtr<YzIBrowser> browser_;
  tw::ComRef<FakeLegacyWindow> window_;
};

// Sizes run from 0 to 4, and "++" and "--" stop at the ends: 4 stays 4 and 0 stays 0.
TEST_F(BoundWrapperTest, FontSizeStepsNamesAndDigits) {
  struct Row {
    int from;
    const char16_t* text;
    int to;
  };
  // A single sign and a number of two digits change nothing: "+" leaves 2 and "33" leaves 1. Names
  // are taken in any case, so "LARGEST" gives 4 and "Middle" gives 2.
  const Row rows[] = {{4, u"++", 4}, {3, u"++", 4}, {0, u"--", 0}, {2, u"--", 1}, {2, u"-", 2},
                      {2, u"+", 2},  {1, u"3", 3},  {1, u"33", 1}, {0, u"LARGEST", 4}, {4, u"smallest", 0},
                      {0, u"Middle", 2}};
  for (const Row& row : rows) {
    Old().textSize = row.from;
    // S_OK also comes back for texts that change nothing, so the size has to be checked
    // separately.
    EXPECT_EQ(S_OK, Set(browser_.Get(), u"font-size", row.text));
    EXPECT_EQ(row.to, Old().textSize) << tw::Utf16ToUtf8(row.text) << " from " << row.from;
  }
  Old().textSize = 3;
  EXPECT_EQ(u"3", Property(browser_.Get(), u"font-size"));
}

TEST_F(BoundWrapperTest, PrivacyCookiesHistoryAndTitleProperties) {
  // The names are taken in any case. The rows share one browser and run in order, and after
  // "strict" the level is still the 6 that "Custom" set.
  const std::pair<const char16_t*, int> levels[] = {{u"BlockAll", 0}, {u"middle-high", 2}, {u"ACCEPTALL", 5},
                                                     {u"Custom", 6},  {u"strict", 6}};
  for (const auto& [text, level] : levels) {
    Set(browser_.Get(), u"__ie6cookie", text);
    EXPECT_EQ(level, Old().privacy) << tw::Utf16ToUtf8(text);
  }
  // An empty text toggles; a text sets.
  Set(browser_.Get(), u"__cookie", u"");
  // The first toggle turns cookies off, so the fake starts with them on.
  EXPECT_FALSE(Old().cookies);
  Set(browser_.Get(), u"__cookie", u"");
  EXPECT_TRUE(Old().cookies);
  Set(browser_.Get(), u"__cookie", u"false");
  EXPECT_FALSE(Old().cookies);
  // The sign picks the direction and the rest is the distance: "-2" becomes GoBackBy 2, and zero
  // counts as forward, GoForwardBy 0.
  Set(browser_.Get(), u"__hist-pos", u"-2");
  Set(browser_.Get(), u"__hist-pos", u"0");
  EXPECT_EQ((std::vector<std::u16string>{u"GoBackBy 2", u"GoForwardBy 0"}),
            std::vector<std::u16string>(Old().calls.end() - 2, Old().calls.end()));
  // A title goes to the window after the call; "about:blank" names the page at once.
  Set(browser_.Get(), u"title", u"Renamed");
  EXPECT_EQ(u"Renamed", window_->title_);
  Set(browser_.Get(), u"uri", u"about:blank");
  EXPECT_EQ(u"about:blank", Property(browser_.Get(), u"title"));
  EXPECT_EQ(u"Navigate about:blank", Old().calls.back());
  // Setting an unknown property is accepted in silence, unlike reading one, which gives
  // E_INVALIDARG.
  EXPECT_EQ(S_OK, Set(browser_.Get(), u"not-a-property", u"x"));
  EXPECT_EQ(u"{7522A327-26B5-4034-B065-B941EC37B171}", Property(browser_.Get(), u"engine-id"));
  EXPECT_EQ(u"true", Property(browser_.Get(), u"__stopalldialog"));
  // Known but without a value: the helper still expects S_OK here.
  EXPECT_EQ(u"<none>", Property(browser_.Get(), u"__stopnoisydialog"));
  Set(browser_.Get(), u"__globalsecurity", u"4096");
  // Written as decimal text and handed on as a number. It lands in the plug-in's settings and not
  // in this one browser.
  EXPECT_EQ(4096u, plugin_.globalSecurity);
}

// A favicon store that knows one page's favicon address.
class OnePageFavicons final : public tw::UncountedComObject<YzIFaviconManagerV3> {
 public:
  STDMETHODIMP CreateLink(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  // The address must match exactly. On a miss the out pointer is not touched, so the wrapper has
  // to go by the result code.
  STDMETHODIMP GetLink(LPCWSTR uri, YzIString** favicon) override {
    if (std::u16string(uri) != u"https://page.test/") return E_FAIL;
    *favicon = YziString::FromChars(u"https://page.test/icon.ico");
    return S_OK;
  }
  STDMETHODIMP GetPageFaviconPath(LPCWSTR, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP GetFaviconPath(LPCWSTR, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP RequestFavicon(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP DownloadFavicon(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP HashUri(LPCWSTR, YzIString**) override { return E_NOTIMPL; }
};

TEST_F(BoundWrapperTest, TheFaviconAddressIsTheStoresForTheCurrentPage) {
  EXPECT_EQ(u"", Property(browser_.Get(), u"favicon-uri"));  // no store
  OnePageFavicons favicons;
  plugins_.plugins[MakeContract("FaviconManagerV3")] = UnknownPtr(static_cast<YzIFaviconManagerV3*>(&favicons));
  // The address is changed on the old browser alone; the wrapper has to ask it for the current
  // page each time.
  Old().location = u"https://page.test/";
  EXPECT_EQ(u"https://page.test/icon.ico", Property(browser_.Get(), u"favicon-uri"));
  Old().location = u"https://other.test/";
  // The store's failure does not reach the caller: the answer is S_OK with an empty text, as it is
  // with no store at all.
  EXPECT_EQ(u"", Property(browser_.Get(), u"favicon-uri"));
  // The store is a local object that keeps no count, so the table must drop it before the test
  // returns.
  plugins_.plugins.erase(MakeContract("FaviconManagerV3"));
}

// The rows share one old browser and run in order. A command that calls nothing on it shows as the
// call of the row before.
TEST_F(BoundWrapperTest, CommandNamesInEitherSpellingAndTheirParameters) {
  struct Row {
    LPCWSTR command;
    Texts texts;
    HRESULT answer;
    std::u16string call;  // the old browser's last operation afterwards
  };
  // In "find", "Next" with the text "other" starts no search for it, and the last call remains
  // "FindNext word", while "scroll" takes "BOTTOM" in capitals. A missing y counts as 0.
  // "disablestylesheet" turns the user style on. "post" without an address answers S_OK and sends
  // nothing, whereas the unknown "reload" is refused.
  const Row rows[] = {
      {u"REFRESH", {}, S_OK, u"Refresh"},
      {u"Refresh", {}, S_OK, u"Refresh"},
      {u"superrefresh", {}, S_OK, u"Refresh complete"},
      {u"back", {}, S_OK, u"GoBack"},
      {u"BACK", {}, S_OK, u"GoBack"},
      {u"goforward", {}, S_OK, u"GoForward"},
      {u"Copy", {}, S_OK, u"Copy"},
      {u"find", {}, S_OK, u"ShowFind"},
      {u"find", {{u"direction", u"next"}, {u"find-text", u"word"}}, S_OK, u"FindNext word"},
      {u"find", {{u"direction", u"Next"}, {u"find-text", u"other"}}, S_OK, u"FindNext word"},
      {u"scroll", {{u"direction", u"BOTTOM"}}, S_OK, u"ScrollBottom"},
      {u"scrollby", {{u"x", u"5"}}, S_OK, u"ScrollBy 5 0"},
      {u"disablestylesheet", {}, S_OK, u"UserStyle on"},
      {u"defaultstylesheet", {}, S_OK, u"UserStyle off"},
      {u"reload", {}, E_INVALIDARG, u"UserStyle off"},
      {u"post", {{u"post", u"a=1"}}, S_OK, u"UserStyle off"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.answer, Command(browser_.Get(), row.command, row.texts)) << tw::Utf16ToUtf8(row.command);
    EXPECT_EQ(row.call, Old().calls.back()) << tw::Utf16ToUtf8(row.command);
  }
  EXPECT_EQ(S_OK, Command(browser_.Get(), u"allow-nextpopup"));
  // This command goes to the plug-in's settings; the old browser's list of calls is not checked
  // for it.
  EXPECT_EQ(1, plugin_.popupsAllowed);
}

TEST_F(BoundWrapperTest, PostSendsTheFormAsAnsiBytesWithItsContentType) {
  EXPECT_EQ(S_OK, Command(browser_.Get(), u"PostAndNavigate", {{u"uri", u"http://example.test/form"}, {u"post", u"q=%E3%81%82&x=1"}}));
  EXPECT_EQ(u"Post http://example.test/form", Old().calls.back());
  EXPECT_EQ(u"Content-Type: application/x-www-form-urlencoded\n", Old().postHeaders);
  // Text that is already encoded goes out byte for byte; a second encoding would turn each "%"
  // into "%25".
  EXPECT_EQ("q=%E3%81%82&x=1", Old().postBody);
  // A form given as fields is encoded.
  auto arguments = YziDictionary::Create();
  // Fields come as a dictionary object, so they travel in the arguments under "post" while the
  // address stays among the texts.
  auto fields = Dictionary({{u"name", u"a b"}});
  arguments->SetValue(u"post", static_cast<YzIStringDictionary*>(fields.Get()));
  EXPECT_EQ(S_OK, Command(browser_.Get(), u"post", {{u"uri", u"http://example.test/f2"}}, arguments.Get()));
  EXPECT_EQ(u"Post http://example.test/f2", Old().calls.back());
  // Just the field's name is fixed here, not the way the space in "a b" is written.
  EXPECT_NE(std::string::npos, Old().postBody.find("name="));
}

// The picture is handed back inside the arguments dictionary, so without one there is no place for
// it. A width of 0 is refused even when the dictionary is there.
TEST_F(BoundWrapperTest, SnapshotNeedsItsArgumentsAndASize) {
  EXPECT_EQ(E_INVALIDARG, Command(browser_.Get(), u"snapshot", {{u"width", u"10"}, {u"height", u"10"}}));
  auto arguments = YziDictionary::Create();
  EXPECT_EQ(E_INVALIDARG, Command(browser_.Get(), u"snapshot", {{u"width", u"0"}, {u"height", u"10"}}, arguments.Get()));
}

TEST_F(BoundWrapperTest, SnapshotHandsOutAnEncodedPictureOrARawBitmap) {
  auto encoded = YziDictionary::Create();
  ASSERT_EQ(S_OK, Command(browser_.Get(), u"snapshot", {{u"width", u"40"}, {u"height", u"30"}}, encoded.Get()));
  UnknownPtr result;
  // The command leaves its result in the dictionary it was given, under this name.
  encoded->GetValue(u"result", result.Put());
  ComPtr<YzIMemory> png = result.As<YzIMemory>();
  ASSERT_TRUE(png);
  ULONG size = 0;
  LPVOID data = nullptr;
  png->GetSize(&size);
  png->GetData(&data);
  // A PNG signature is eight bytes long, so anything real is larger; the first four bytes are then
  // compared.
  ASSERT_GT(size, 8u);
  EXPECT_EQ(0, std::memcmp(data, "\x89PNG", 4));

  auto raw = YziDictionary::Create();
  ASSERT_EQ(S_OK, Command(browser_.Get(), u"snapshot", {{u"width", u"40"}, {u"height", u"30"}, {u"raw", u"true"}}, raw.Get()));
  raw->GetValue(u"result", result.Put());
  // With "raw" the same name holds a handle object instead of a block of memory, so callers must
  // ask for the interface that fits their request.
  ComPtr<YzIHandle> bitmap = result.As<YzIHandle>();
  ASSERT_TRUE(bitmap);
  DWORD type = 0;
  bitmap->GetType(&type);
  EXPECT_EQ(kYzHandleBitmap, type);

  // An old browser that cannot paint its page gives no picture.
  Old().canCapture = false;
  // A failed capture is E_FAIL in both forms, which keeps it apart from the E_INVALIDARG of a bad
  // request.
  EXPECT_EQ(E_FAIL, Command(browser_.Get(), u"snapshot", {{u"width", u"40"}, {u"height", u"30"}}, encoded.Get()));
  EXPECT_EQ(E_FAIL, Command(browser_.Get(), u"snapshot", {{u"width", u"40"}, {u"height", u"30"}, {u"raw", u"true"}}, raw.Get()));
}

// A core browser behind the old browser's "v3-browser" value.
class FakeCoreBrowser final : public tw::ComObject<FakeCoreBrowser, YzIBrowser> {
 public:
  STDMETHODIMP GetBrowserId(YzIString** id) override {
    *id = YziString::FromStdString(u"v3");
    return S_OK;
  }
  // Notes the name before deciding, so refused questions are recorded too. Anything but "title" is
  // refused, which leaves the wrapper to turn to the old browser.
  STDMETHODIMP GetProperty(LPCWSTR name, IUnknown** value) override {
    asked.push_back(name);
    if (std::u16string_view(name) != u"title") return E_INVALIDARG;
    *value = static_cast<YzIString*>(YziString::FromStdString(u"from v3"));
    return S_OK;
  }
  // Accepts any property, so the wrapper has no reason to pass a set on to the old browser.
  STDMETHODIMP SetProperty(LPCWSTR name, IUnknown*) override {
    asked.push_back(std::u16string(u"set ") + name);
    return S_OK;
  }
  STDMETHODIMP ExecuteCommand(LPCWSTR command, YzIStringDictionary*, IUnknown**) override {
    asked.push_back(std::u16string(u"run ") + command);
    return std::u16string_view(command) == u"stop" ? S_OK : E_NOTIMPL;
  }
  // In order of arrival: reads by their bare name, sets and commands with "set " or "run " in
  // front.
  std::vector<std::u16string> asked;

 private:
  friend ComObject;
  ~FakeCoreBrowser() override = default;
};

TEST_F(BoundWrapperTest, AV3BrowserTakesWhatItAnswersAndLeavesTheRest) {
  auto core = FakeCoreBrowser::Make();
  // The wrapper was opened in SetUp, before this value existed, so it must look for the core
  // browser when it is used and not when it is made.
  Old().values.SetProperty(u"v3-browser", MakeUnknownValue(static_cast<YzIBrowser*>(core.Get())).Get());
  EXPECT_EQ(u"from v3", Property(browser_.Get(), u"title"));
  // The core browser refuses "font-size", so the "2" is the old browser's own text size.
  EXPECT_EQ(u"2", Property(browser_.Get(), u"font-size"));
  EXPECT_EQ(S_OK, Set(browser_.Get(), u"zoom-ratio", u"150"));
  const std::size_t calls = Old().calls.size();
  EXPECT_EQ(S_OK, Command(browser_.Get(), u"stop"));
  // An unchanged number of calls shows that a command the core browser took is not carried out a
  // second time.
  EXPECT_EQ(calls, Old().calls.size());  // the core browser stopped
  EXPECT_EQ(S_OK, Command(browser_.Get(), u"refresh"));
  EXPECT_EQ(u"Refresh", Old().calls.back());  // its failure leaves the command here
  // The core browser is asked first each time, also for the two requests it then refuses.
  EXPECT_EQ((std::vector<std::u16string>{u"title", u"font-size", u"set zoom-ratio", u"run stop", u"run refresh"}),
            core->asked);
  // Taken out again so that TearDown deals with the old browser alone.
  Old().values.RemoveProperty(u"v3-browser");
}

// The page area's place as old plug-ins ask for it, before the main window has one.
class BrowserAreaTest : public legacy_testing::LegacyBrowserTest {};

TEST_F(BrowserAreaTest, IsFourZerosUntilTheMainWindowHasAPageArea) {
  // Starts with values other than zero, so that a call which wrote nothing would fail the check.
  LONG area[4] = {1, 2, 3, 4};
  // No widget service is registered at this point, so the client has nowhere to ask for the main
  // window.
  client_->AsClient()->GetBrowserAreaRect(&area[0], &area[1], &area[2], &area[3]);
  EXPECT_EQ((std::vector<LONG>{0, 0, 0, 0}), std::vector<LONG>(std::begin(area), std::end(area)));
  core_library::testing::FakeWidgetService widgets;
  core_.Add("WidgetService", static_cast<YzIWidgetService*>(&widgets));
  tw::testing::TestWindow main;
  tw::ComRef<V2DummyWidget> mainWidget = V2DummyWidget::Make();
  // The main window now exists but has no page area, and the answer must still be zeros.
  mainWidget->SetWindow(main);
  widgets.Register(u"MainWindow", static_cast<YzIWidget*>(mainWidget.Get()));
  // Filled again, because the zeros of the first call would hide a second call that wrote nothing.
  std::fill(std::begin(area), std::end(area), 9);
  client_->AsClient()->GetBrowserAreaRect(&area[0], &area[1], &area[2], &area[3]);
  EXPECT_EQ((std::vector<LONG>{0, 0, 0, 0}), std::vector<LONG>(std::begin(area), std::end(area)));
  // Each of the four out pointers may be null; the call must simply return.
  client_->AsClient()->GetBrowserAreaRect(nullptr, nullptr, nullptr, nullptr);
  // The widgets and the service are local, so the service lets go of the widget and leaves the
  // core's table before the test returns.
  widgets.windows.clear();
  core_.Remove("WidgetService");
}

}  // namespace
