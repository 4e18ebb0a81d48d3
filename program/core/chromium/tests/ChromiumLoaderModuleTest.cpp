// The legacy module "chromiumloader.yx": its page objects over a ChromiumBrowser, with the
// engine's end of the channel in the test.
#include <gtest/gtest.h>

#include "ChromiumLoaderModule.h"
#include "EngineTestSupport.h"
#include "base/LegacyBrowserHelpers.h"
#include "engine_protocol/EngineCommands.h"
#include "ombrixlib/YyxMemory.h"

namespace engine_testing {
namespace {

using namespace engine_protocol;

// Makes pages through the module's factory and compares what the old interfaces answer with the
// ChromiumBrowser beneath them and with the commands that reach peer_. The fixture connects peer_
// and registers the engine in plugins_ before it creates and initializes the module, and teardown
// undoes this in reverse. Tests that look at commands first call CreateBound, which gives the page
// an engine tab. Texts handed out by the old interfaces go through Take, which copies them and
// frees the original, so a pointer may be taken only once.
std::u16string Take(WCHAR* text) {
  // A null text reads as empty, so callers cannot tell a missing text from an empty one.
  std::u16string copy = text ? text : u"";
  YyxFree(text);
  return copy;
}

class ChromiumLoaderModuleTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MakeEngine();
    ASSERT_TRUE(peer_.Connect(Token(1, false)));
    plugins_.Add("ChromiumEngine", static_cast<YzIBrowserEngine*>(engine_.Get()));
    module_ = UnknownPtr::Adopt(CreateChromiumLoaderModule()).As<YIBrowserFactory>();
    ASSERT_TRUE(module_);
    ASSERT_TRUE(module_->InitializePlugin());
  }
  void TearDown() override {
    // The module is finalized while its engine is still registered; only then are its last
    // reference and the plugin entry dropped.
    module_->FinalizePlugin();
    module_.Reset();
    plugins_.Remove("ChromiumEngine");
    EngineTest::TearDown();
  }
  ComPtr<YIBrowser> NewPage() {
    YIBrowser* made = nullptr;
    // A failed creation leaves made null, so the caller gets an empty pointer along with the
    // failed expectation.
    EXPECT_TRUE(module_->CreateInstance(__uuidof(YIBrowser), reinterpret_cast<void**>(&made)));
    return ComPtr<YIBrowser>::Adopt(made);
  }
  static ChromiumBrowser* PageOf(YIBrowser* page) {
    // Neither cast is checked at run time, so page must come from this module's factory; any other
    // YIBrowser would be undefined behaviour here.
    return static_cast<ChromiumBrowser*>(static_cast<ChromiumLegacyBrowser*>(page)->Page());
  }
  // Creates the page and binds its engine tab, so that its commands leave at once.
  ChromiumBrowser* CreateBound(YIBrowser* page, uint32_t tabId) {
    page->CreateView(nullptr, u"http://", 0, 0, 0);
    ChromiumBrowser* browser = PageOf(page);
    EXPECT_TRUE(browser);
    // EXPECT_TRUE does not stop the function, so a missing browser is skipped here and returned as
    // null for the caller's ASSERT_TRUE.
    if (browser) BindAndLoad(browser, tabId);
    return browser;
  }
  ComPtr<YIBrowserFactory> module_;
};

TEST_F(ChromiumLoaderModuleTest, ModuleNamesTheEngineAndMakesOnlyOldBrowsers) {
  EXPECT_EQ(Take([&] { WCHAR* t = nullptr; module_->GetEngineGuid(&t); return t; }()),
            u"{5CF1B41A-5C79-4b9b-AA10-F28040264CFF}");
  EXPECT_EQ(Take([&] { WCHAR* t = nullptr; module_->GetName(&t); return t; }()), u"Blink");
  void* other = nullptr;
  // The scroll interface is a part of a page: the factory refuses to create it and leaves the
  // output null, while QueryInterface on a page finds it.
  EXPECT_FALSE(module_->CreateInstance(__uuidof(YIBrowserScroll), &other));
  EXPECT_EQ(other, nullptr);
  ComPtr<YIBrowser> page = NewPage();
  ComPtr<YIBrowserScroll> scroll;
  EXPECT_EQ(page->QueryInterface(__uuidof(YIBrowserScroll), scroll.PutVoid()), S_OK);
  UnknownPtr none;
  EXPECT_EQ(page->QueryInterface(__uuidof(YIValue), none.PutVoid()), E_NOINTERFACE);
  EXPECT_FALSE(none);
  page->CreateBlank(nullptr);
  ComPtr<YIValue> guid = ComPtr<YIValue>::Adopt(page->GetValue(u"__browser-guid"));
  EXPECT_EQ(ValueText(guid.Get()), u"{5CF1B41A-5C79-4b9b-AA10-F28040264CFF}");
}

// The numbers given to HasPendingValue are slots: 5 is already filled when only "security-id" has
// been set, 2 belongs to "uri" and 7 to "private".
TEST_F(ChromiumLoaderModuleTest, CreateUsesUpThePageValuesAndKeepsTheSessionOnes) {
  ComPtr<YIBrowser> page = NewPage();
  // The wrapping value is released when the lambda returns, so the page has to hold on to what it
  // still needs.
  auto set = [&](const char16_t* name, IUnknown* object) {
    ComPtr<YIValue> value = MakeUnknownValue(object);
    page->SetValue(name, value.Get());
  };
  // Settings alone make no creation options.
  set(u"security-id", TextValue(u"s").Get());
  page->CreateView(nullptr, u"http://", 0, 0, 0);
  EXPECT_TRUE(static_cast<ChromiumLegacyBrowser*>(page.Get())->HasPendingValue(5));

  set(u"uri", TextValue(u"http://kept.test/").Get());
  set(u"private", TextValue(u"false").Get());
  // Now that "uri" is set there are creation options, so this call consumes the page's own values,
  // unlike the one before it.
  page->CreateView(nullptr, u"http://", 0, 0, 0);
  auto* legacy = static_cast<ChromiumLegacyBrowser*>(page.Get());
  EXPECT_FALSE(legacy->HasPendingValue(2));  // "uri" went with the first page
  EXPECT_TRUE(legacy->HasPendingValue(5));   // "security-id" and "private" stay
  EXPECT_TRUE(legacy->HasPendingValue(7));
  ASSERT_TRUE(PageOf(page.Get()));
}

TEST_F(ChromiumLoaderModuleTest, PageReadsGoThroughTheChromiumBrowser) {
  ComPtr<YIBrowser> page = NewPage();
  ChromiumBrowser* browser = CreateBound(page.Get(), 71);
  ASSERT_TRUE(browser);
  // The status is compared exactly: "SSL" and "EVSSL" count as secure, while lower-case "ssl" does
  // not.
  for (const auto& [status, secure] : std::vector<std::pair<std::u16string, int>>{{u"SSL", 1}, {u"EVSSL", 1}, {u"ssl", 0}}) {
    browser->SetText(u"security-status", status);
    EXPECT_EQ(page->GetSecurityStatus(), secure) << tw::Utf16ToUtf8(status);
  }
  browser->OnFeedsFound({{u"http://feed/1", u"One"}});
  EXPECT_EQ(page->GetFeedCount(), 1);
  // The marker address shows that an index past the end writes nothing, not even null. With one
  // feed only index 0 is valid. The marker must never reach Take, which would free it.
  WCHAR* untouched = reinterpret_cast<WCHAR*>(0x1);
  page->GetFeedUri(1, &untouched);
  EXPECT_EQ(untouched, reinterpret_cast<WCHAR*>(0x1));
  WCHAR* uri = nullptr;
  page->GetFeedUri(0, &uri);
  EXPECT_EQ(Take(uri), u"http://feed/1");

  // Set bits allow: without the settings nothing is allowed; only the exact "true" allows.
  EXPECT_EQ(page->GetSecurityFlags(), 0);
  properties_.values[u"client.QuickSecurity-Default-JavaScript"] = u"true";
  properties_.values[u"client.QuickSecurity-Default-PlugIn"] = u"TRUE";
  properties_.values[u"client.QuickSecurity-Default-LoadPicture"] = u"true";
  // JavaScript gives 0x01 and LoadPicture 0x10, together 0x11; the plug-in setting adds no bit
  // because "TRUE" is not the exact "true".
  EXPECT_EQ(page->GetSecurityFlags(), 0x11);

  // Left and right scroll 16 pixels each their own way.
  ComPtr<YIBrowserScroll> scroll;
  ASSERT_EQ(page->QueryInterface(__uuidof(YIBrowserScroll), scroll.PutVoid()), S_OK);
  scroll->ScrollLeft();
  // The count is the total since the peer connected, and one scroll step sends two of these
  // commands. Waiting for only one could read the offset before the step is complete.
  ASSERT_TRUE(peer_.WaitFor("SetScrollOffset", 2));
  EXPECT_EQ(peer_.Last<TabPointCommand>("SetScrollOffset").x, -16);
  scroll->ScrollRight();
  ASSERT_TRUE(peer_.WaitFor("SetScrollOffset", 4));
  // The second step starts from the offset the first one left: -16 + 16 = 0.
  EXPECT_EQ(peer_.Last<TabPointCommand>("SetScrollOffset").x, 0);

  page->Navigate(u"example.org");
  ASSERT_TRUE(peer_.WaitFor("OpenURL"));
  EXPECT_EQ(peer_.Last<TabTextCommand>("OpenURL").text, "http://example.org");
}

TEST_F(ChromiumLoaderModuleTest, ModuleAnswersTheWholeEngineSettingsTable) {
  // The old browser host asks the module for the settings table and calls past the factory's
  // operations, so the module must answer that id with the full table.
  ComPtr<YIBrowserEngineSettings> settings = module_.As<YIBrowserEngineSettings>();
  ASSERT_TRUE(settings);
  EXPECT_TRUE(settings->IsDownloadDialogOpen());  // the engine's end answers 1
  settings->SetContentPermissions(7);
  // The permissions set just before do not read back; the getter still answers 0.
  EXPECT_EQ(settings->GetContentPermissions(), 0u);
  EXPECT_TRUE(settings->EngineReserved25());
  EXPECT_FALSE(settings->HasBlockScriptError());
  EXPECT_FALSE(settings->AllowNextPopup());
  EXPECT_TRUE(settings->EngineReserved38());

  // Each of the three ids is received through a YIEventSink pointer, so the interface returned for
  // it has to begin with that table. All three answer alike: enabled for skin and resource events,
  // not for an unrelated id.
  for (const IID& id : {__uuidof(YISkinEventSink), __uuidof(YIEventSink), __uuidof(YIResourceEventSink)}) {
    ComPtr<YIEventSink> sink;
    ASSERT_EQ(module_->QueryInterface(id, sink.PutVoid()), S_OK);
    EXPECT_TRUE(sink->IsEventEnabled(__uuidof(YISkinEventSink)));
    EXPECT_TRUE(sink->IsEventEnabled(__uuidof(YIResourceEventSink)));
    EXPECT_FALSE(sink->IsEventEnabled(__uuidof(YIBrowser)));
  }
}

TEST_F(ChromiumLoaderModuleTest, PagePartsFindFlagHistoryAndCapability) {
  ComPtr<YIBrowser> page = NewPage();
  ChromiumBrowser* browser = CreateBound(page.Get(), 72);
  ASSERT_TRUE(browser);

  // Every search names its text anew, forwards or backwards; stopping ends the search.
  ComPtr<YIBrowserFind> find;
  ASSERT_EQ(page->QueryInterface(__uuidof(YIBrowserFind), find.PutVoid()), S_OK);
  EXPECT_TRUE(find->FindNextBool(u"first"));
  ASSERT_TRUE(peer_.WaitFor("Find", 1));
  bool found = false;
  EXPECT_EQ(find->FindPrevious(u"second", &found), S_OK);
  EXPECT_TRUE(found);
  ASSERT_TRUE(peer_.WaitFor("Find", 2));
  // The flag carries the direction, so false here means backwards; the text is the second one, not
  // the one the first search used.
  auto last = peer_.Last<TabTextFlagCommand>("Find");
  EXPECT_EQ(last.text, "second");
  EXPECT_FALSE(last.flag);
  EXPECT_EQ(browser->FindText(), u"second");
  // Despite its name this call ends the search, and the engine is sent "StopFinding".
  find->CanFind();
  EXPECT_TRUE(peer_.WaitFor("StopFinding"));

  // The flag's property is none of the page's, so it never reads back.
  ComPtr<YIBrowserHighlight> flag;
  ASSERT_EQ(page->QueryInterface(__uuidof(YIBrowserHighlight), flag.PutVoid()), S_OK);
  // Starts true so that the false below proves the call wrote its output.
  bool done = true;
  EXPECT_EQ(flag->Highlight(u"word", &done), S_OK);
  EXPECT_FALSE(done);
  EXPECT_FALSE(flag->IsHighlighted());

  // The page keeps its history itself; old code sees none.
  ComPtr<YIBrowserHistory> history;
  ASSERT_EQ(page->QueryInterface(__uuidof(YIBrowserHistory), history.PutVoid()), S_OK);
  // Index 1 of two entries puts one page behind the current one, so the zero back count below is
  // not due to an empty history.
  browser->History().Replace({{u"http://a/", u"A"}, {u"http://b/", u"B"}}, 1);
  EXPECT_EQ(history->GetBackCount(), 0);
  WCHAR* title = nullptr;
  WCHAR* address = nullptr;
  history->GetBackEntry(0, &title, &address);
  EXPECT_EQ(Take(title), u"");
  EXPECT_EQ(Take(address), u"");
  // Passing no provider must leave the page's own two entries alone.
  history->SetHistoryProvider(nullptr);
  EXPECT_EQ(browser->History().Entries().size(), 2u);

  ComPtr<YIResourceEventSink> capability;
  ASSERT_EQ(page->QueryInterface(__uuidof(YIResourceEventSink), capability.PutVoid()), S_OK);
  EXPECT_TRUE(capability->IsEventEnabled(__uuidof(YIResourceEventSink)));
  EXPECT_FALSE(capability->IsEventEnabled(__uuidof(YISkinEventSink)));
  EXPECT_TRUE(capability->OnImagesStale(0, 0));
  ComPtr<YIBrowserCapture> capture;
  ASSERT_EQ(page->QueryInterface(__uuidof(YIBrowserCapture), capture.PutVoid()), S_OK);
  EXPECT_FALSE(capture->DrawTo(nullptr, nullptr, 0));
}

TEST_F(ChromiumLoaderModuleTest, LastReleaseAnnouncesTheFullAddressOnce) {
  ComPtr<YIBrowser> page = NewPage();
  // The address is kept as a number because the object is gone after Reset and the pointer may no
  // longer be used.
  const auto address = reinterpret_cast<std::uintptr_t>(page.Get());
  page.Reset();
  std::vector<std::u16string> announced;
  for (const auto& fired : events_.fired) {
    if (fired.id == u"YIBrowser.Destructor") announced.push_back(fired.Get(u"yibrowser"));
  }
  ASSERT_EQ(announced.size(), 1u);
  // The text is parsed back and compared at full pointer width, so an address cut to 32 bits would
  // fail in a 64-bit process.
  EXPECT_EQ(ParseHexPointer(announced[0].c_str()), address);
}

}  // namespace
}  // namespace engine_testing
