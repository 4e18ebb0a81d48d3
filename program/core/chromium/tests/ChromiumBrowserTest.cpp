// The browser object of a Chromium tab over a real channel: its property table, its commands,
// the navigation and loading messages and the events it announces.
#include <gtest/gtest.h>

#include <algorithm>

#include "EngineTestSupport.h"
#include "base/LegacyTabModelInterfaces.h"
#include "XmlService.h"
#include "core_library/testing/FakeMainWindow.h"
#include "core_library/testing/NullPlugins.h"
#include "engine_protocol/EngineCommands.h"

namespace engine_testing {
namespace {

using namespace engine_protocol;
using core_library::testing::FakeMainWindow;
using core_library::testing::FakeWidgetService;

ComPtr<IUnknown> Text(const std::u16string& text) {
  return ComPtr<IUnknown>(static_cast<YzIVariant*>(YziVariant::Create(YziVariant::Value(text)).Get()));
}
ComPtr<IUnknown> Flag(bool value) {
  return ComPtr<IUnknown>(static_cast<YzIVariant*>(YziVariant::Create(YziVariant::Value(value)).Get()));
}
std::u16string VariantText(IUnknown* value) {
  auto variant = UnknownPtr(value).As<YzIVariant>();
  LPCWSTR text = nullptr;
  if (!variant || FAILED(variant->GetString(&text)) || !text) return u"<none>";
  return text;
}
ComPtr<YzIStringDictionary> Params(const std::map<std::u16string, std::u16string>& entries) {
  auto dictionary = YziStringDictionary::Create();
  for (const auto& [key, value] : entries) dictionary->SetValue(key.c_str(), value.c_str());
  return ComPtr<YzIStringDictionary>(dictionary.Get());
}

class ChromiumBrowserTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MakeEngine();
    ASSERT_TRUE(peer_.Connect(Token(1, false)));
  }
  // A browser bound to the engine tab `tabId` whose first page has loaded.
  ComPtr<ChromiumBrowser> LoadedBrowser(uint32_t tabId) {
    ComPtr<ChromiumBrowser> browser = NewBrowser();
    BindAndLoad(browser.Get(), tabId);
    // What the binding itself sent (the page settings) is not the test's.
    SentCommands(browser.Get());
    seen_ = peer_.Names().size();
    events_.fired.clear();
    return browser;
  }
  // The commands the peer got since the browser was loaded, once a marker sent after them has
  // come.
  std::vector<std::string> SentCommands(ChromiumBrowser* browser) {
    engine_->Commands().SendSimpleCommand(browser, "SelectAll");
    EXPECT_TRUE(peer_.WaitFor("SelectAll", ++markers_));
    std::vector<std::string> names;
    const auto all = peer_.Names();
    for (std::size_t i = seen_; i < all.size(); ++i) {
      if (all[i] != "SelectAll" && all[i] != "NewTab") names.push_back(all[i]);
    }
    return names;
  }
  std::size_t seen_ = 0;
  HRESULT Get(ChromiumBrowser* browser, const char16_t* name, std::u16string* text = nullptr) {
    UnknownPtr value;
    const HRESULT result = browser->GetProperty(name, value.Put());
    if (text) *text = VariantText(value.Get());
    return result;
  }
  INT GetNumber(ChromiumBrowser* browser, const char16_t* name) {
    UnknownPtr value;
    INT number = -1;
    if (SUCCEEDED(browser->GetProperty(name, value.Put()))) value.As<YzIVariant>()->GetInt32(&number, -1);
    return number;
  }
  std::vector<std::u16string> HistoryUris(ChromiumBrowser* browser, const char16_t* name) {
    UnknownPtr value;
    std::vector<std::u16string> uris;
    EXPECT_EQ(browser->GetProperty(name, value.Put()), S_OK);
    VisitArray(value.As<YzIArray>().Get(), [&](IUnknown* entry) {
      uris.push_back(chromium_text(entry));
    });
    return uris;
  }
  static std::u16string chromium_text(IUnknown* entry) {
    auto dictionary = UnknownPtr(entry).As<YzIStringDictionary>();
    StringPtr uri;
    if (dictionary) dictionary->GetValue(u"uri", uri.Put());
    return GetStdStringFromInterface(uri.Get(), u"");
  }
  std::size_t markers_ = 0;
};

TEST_F(ChromiumBrowserTest, NewBrowserNamesItsEngineAndAGuidOfItsOwn) {
  ComPtr<ChromiumBrowser> first = NewBrowser();
  ComPtr<ChromiumBrowser> second = NewBrowser();
  std::u16string engineId;
  EXPECT_EQ(Get(first.Get(), u"engine-id", &engineId), S_OK);
  EXPECT_EQ(engineId, u"{5CF1B41A-5C79-4b9b-AA10-F28040264CFF}");
  StringPtr a, b;
  ASSERT_EQ(first->GetBrowserId(a.Put()), S_OK);
  ASSERT_EQ(second->GetBrowserId(b.Put()), S_OK);
  const std::u16string idA = GetStdStringFromInterface(a.Get(), u""), idB = GetStdStringFromInterface(b.Get(), u"");
  EXPECT_EQ(idA.size(), 38u);
  EXPECT_EQ(idA.front(), u'{');
  EXPECT_NE(idA, idB);
  EXPECT_EQ(first->GetBrowserId(nullptr), E_POINTER);
}

TEST_F(ChromiumBrowserTest, PropertyReadsAndWritesAnswerByTheirRow) {
  ComPtr<ChromiumBrowser> browser = NewBrowser();
  struct Read {
    const char16_t* name;
    HRESULT result;
  };
  for (const Read& row : std::vector<Read>{{u"engine-id", S_OK},        {u"uri", E_INVALIDARG},
                                          {u"blocking-uri", E_NOTIMPL}, {u"description", E_INVALIDARG},
                                          {u"Back", S_OK},              {u"scroll-width", S_OK},
                                          {u"selected-text", S_FALSE},  {u"find-text", S_FALSE},
                                          {u"__security", E_FAIL},      {u"window-handle", S_OK},
                                          {u"Engine-Id", E_INVALIDARG}, {u"no-such-name", E_INVALIDARG}}) {
    EXPECT_EQ(Get(browser.Get(), row.name), row.result) << tw::Utf16ToUtf8(row.name);
  }
  std::u16string text;
  Get(browser.Get(), u"Back", &text);
  EXPECT_EQ(text, u"true");
  EXPECT_EQ(browser->GetProperty(nullptr, nullptr), E_INVALIDARG);

  struct Write {
    const char16_t* name;
    ComPtr<IUnknown> value;
    HRESULT result;
  };
  for (const Write& row : std::vector<Write>{{u"title", Text(u"T"), S_OK},
                                            {u"browser-id", Text(u"x"), E_NOTIMPL},
                                            {u"uri", Text(u"http://a/"), E_NOTIMPL},
                                            {u"no-such-name", Text(u"x"), E_INVALIDARG},
                                            {u"active", Text(u"true"), E_INVALIDARG},
                                            {u"title", Flag(true), E_INVALIDARG},
                                            {u"__back-history", HistoryValue({{u"a", u"b"}}), E_INVALIDARG},
                                            {u"navigating-uri", Text(u"_"), S_FALSE}}) {
    EXPECT_EQ(browser->SetProperty(row.name, row.value.Get()), row.result) << tw::Utf16ToUtf8(row.name);
  }
  Get(browser.Get(), u"title", &text);
  EXPECT_EQ(text, u"T");
  EXPECT_EQ(Get(browser.Get(), u"navigating-uri"), E_INVALIDARG);  // "_" stored nothing
  EXPECT_EQ(browser->SetProperty(u"title", nullptr), E_INVALIDARG);
}

TEST_F(ChromiumBrowserTest, AnEmptyPropertyReadsApartFromOneNeverStored) {
  ComPtr<ChromiumBrowser> browser = NewBrowser();
  std::u16string text = u"<unread>";
  EXPECT_EQ(Get(browser.Get(), u"title"), E_INVALIDARG);
  ASSERT_EQ(browser->SetProperty(u"title", Text(u"").Get()), S_OK);
  EXPECT_EQ(Get(browser.Get(), u"title", &text), S_OK);
  EXPECT_EQ(text, u"");

  // An announcement reads the address as an index read: "uri" exists, empty, from then on.
  EXPECT_EQ(Get(browser.Get(), u"uri"), E_INVALIDARG);
  browser->FireBrowseComplete();
  EXPECT_EQ(Get(browser.Get(), u"uri", &text), S_OK);
  EXPECT_EQ(text, u"");
  // So does the busy query.
  EXPECT_FALSE(browser->HasText(u"__busy"));
  UnknownPtr busy;
  ASSERT_EQ(browser->GetProperty(u"__busy", busy.Put()), S_OK);
  EXPECT_TRUE(browser->HasText(u"__busy"));

  // A name of no row is kept and read back by name, and stays out of GetProperty.
  browser->SetText(u"custom-key", u"v");
  EXPECT_EQ(browser->GetText(u"custom-key"), u"v");
  EXPECT_EQ(Get(browser.Get(), u"custom-key"), E_INVALIDARG);
  browser->RemoveText(u"custom-key");
  EXPECT_FALSE(browser->HasText(u"custom-key"));
  browser->RemoveText(u"title");
  EXPECT_EQ(Get(browser.Get(), u"title"), E_INVALIDARG);
}

TEST_F(ChromiumBrowserTest, HistoryListsAroundTheCurrentEntryAndHideWhileTheBlankPageIsReplaced) {
  ComPtr<ChromiumBrowser> browser = NewBrowser();
  EXPECT_TRUE(HistoryUris(browser.Get(), u"__back-history").empty());
  EXPECT_EQ(GetNumber(browser.Get(), u"__forward-history-count"), 0);
  browser->History().Replace({{u"A", u""}, {u"B", u""}, {u"C", u""}}, 1);
  EXPECT_EQ(HistoryUris(browser.Get(), u"__back-history"), std::vector<std::u16string>{u"A"});
  EXPECT_EQ(HistoryUris(browser.Get(), u"__forward-history"), std::vector<std::u16string>{u"C"});
  EXPECT_EQ(GetNumber(browser.Get(), u"__back-history-count"), 1);
  browser->History().Replace(browser->History().Entries(), 2);
  EXPECT_EQ(HistoryUris(browser.Get(), u"__back-history"), (std::vector<std::u16string>{u"B", u"A"}));
  browser->History().Replace(browser->History().Entries(), 0);
  EXPECT_EQ(HistoryUris(browser.Get(), u"__forward-history"), (std::vector<std::u16string>{u"B", u"C"}));
  EXPECT_EQ(GetNumber(browser.Get(), u"__forward-history-count"), 2);
  // An address that replaces the blank start page hides the list until it has loaded.
  ASSERT_EQ(browser->SetProperty(u"navigating-uri", Text(u"http://real/").Get()), S_OK);
  ASSERT_TRUE(browser->IsReplacingBlankPage());
  EXPECT_TRUE(HistoryUris(browser.Get(), u"__forward-history").empty());
  EXPECT_EQ(GetNumber(browser.Get(), u"__forward-history-count"), 0);
}

TEST_F(ChromiumBrowserTest, NavigateNormalisesTheAddressAndReplacesTheBlankStartPage) {
  struct Case {
    const char16_t* given;
    const char16_t* stored;
  };
  for (const Case& c : std::vector<Case>{{u"example.org", u"http://example.org"},
                                        {u"example.org:8080/a", u"http://example.org:8080/a"},
                                        {u"host:8080/a", u"host:8080/a"},
                                        {u"\\\\server\\share", u"\\\\server\\share"},
                                        {u"C:\\dir\\page.html", u"C:\\dir\\page.html"},
                                        {u"/tmp/a page.html", u"file:///tmp/a%20page.html"},
                                        {u"https://x.test/", u"https://x.test/"},
                                        {u"", u"http://"}}) {
    ComPtr<ChromiumBrowser> browser = NewBrowser();
    EXPECT_EQ(browser->SetProperty(u"navigating-uri", Text(c.given).Get()), S_OK);
    std::u16string stored;
    Get(browser.Get(), u"navigating-uri", &stored);
    EXPECT_EQ(stored, c.stored) << tw::Utf16ToUtf8(c.given);
  }

  ComPtr<ChromiumBrowser> blank = NewBrowser();
  EXPECT_EQ(blank->SetProperty(u"navigating-uri", Text(u"about:blank").Get()), S_OK);
  std::u16string uri, title;
  Get(blank.Get(), u"uri", &uri);
  Get(blank.Get(), u"title", &title);
  EXPECT_EQ(uri, u"about:blank");
  EXPECT_EQ(title, u"about:blank");
  EXPECT_FALSE(blank->IsReplacingBlankPage());

  ComPtr<ChromiumBrowser> browser = NewBrowser();
  const std::size_t pending = engine_->Commands().Pending().size();
  EXPECT_EQ(browser->SetProperty(u"navigating-uri", Text(u"example.org").Get()), S_OK);
  EXPECT_TRUE(browser->IsReplacingBlankPage());
  EXPECT_TRUE(browser->HasAssignedUri());
  ASSERT_EQ(engine_->Commands().Pending().size(), pending + 1);
  EXPECT_EQ(engine_->Commands().Pending().back().name, "OpenURL");
  // "uri" exists now and answers with the address on its way.
  Get(browser.Get(), u"uri", &uri);
  EXPECT_EQ(uri, u"http://example.org");
}

TEST_F(ChromiumBrowserTest, FirstAddressAfterARestoreIsAbsorbed) {
  ComPtr<ChromiumBrowser> browser = NewBrowser(
      MakeOptions({{u"__back-history", HistoryValue({{u"http://a.test/", u"A"}})}, {u"uri", TextValue(u"http://b.test/")}}).Get());
  ASSERT_EQ(browser->Phase(), LoadPhase::kRestored);
  const std::size_t pending = engine_->Commands().Pending().size();
  EXPECT_EQ(browser->SetProperty(u"navigating-uri", Text(u"http://b.test/").Get()), S_OK);
  EXPECT_EQ(browser->Phase(), LoadPhase::kRestoredOpening);
  EXPECT_EQ(engine_->Commands().Pending().size(), pending);
}

TEST_F(ChromiumBrowserTest, CommandsAnswerByTheTableAndSendTheirEngineCommands) {
  ComPtr<ChromiumBrowser> browser = LoadedBrowser(21);
  EXPECT_EQ(browser->ExecuteCommand(nullptr, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(browser->ExecuteCommand(u"NoSuchCommand", nullptr, nullptr), S_FALSE);
  EXPECT_EQ(browser->ExecuteCommand(u"reload", nullptr, nullptr), S_OK);
  for (const char16_t* quiet : {u"Undo", u"Save", u"PrintSetup"}) {
    EXPECT_EQ(browser->ExecuteCommand(quiet, nullptr, nullptr), S_OK);
  }
  // Stop while nothing loads does not mark a cancelled load.
  EXPECT_EQ(browser->ExecuteCommand(u"Stop", nullptr, nullptr), S_OK);
  EXPECT_FALSE(browser->HasText(u"navigate_canceled"));
  EXPECT_EQ(SentCommands(browser.Get()), (std::vector<std::string>{"Reload", "Stop"}));

  // Each name and its alias send the same engine commands; the page security is applied first
  // by the reloads that refresh it.
  const struct {
    std::vector<const char16_t*> names;
    std::vector<std::string> sent;
  } table[] = {
      {{u"Refresh", u"refresh"}, {"SetSecuritySettings", "StopFinding", "Reload"}},
      {{u"Reload", u"reload"}, {"Reload"}},
      {{u"superrefresh"}, {"SetSecuritySettings", "ReloadIgnoringCache"}},
      {{u"UpdateSecurity"}, {"SetSecuritySettings"}},
      {{u"Stop", u"stop"}, {"Stop"}},
      {{u"StopFinding"}, {"StopFinding"}},
      {{u"Property", u"property"}, {"ShowWebsiteSettings"}},
      {{u"PrintSetup", u"printsetup", u"Save", u"save", u"Undo", u"undo", u"killfocus"}, {}},
      {{u"Print", u"print"}, {"BasicPrint"}},
      {{u"SaveAs", u"saveas"}, {"SavePage"}},
      {{u"Cut", u"cut"}, {"Cut"}},
      {{u"Copy", u"copy"}, {"Copy"}},
      {{u"Paste", u"paste"}, {"Paste"}},
      {{u"ViewSource", u"viewsource"}, {"ViewSelectedSource"}},
      {{u"SetFocus", u"focus"}, {"Focus"}},
      {{u"ExecuteExtensionAction"}, {}},
      {{u"ExecuteJavascript", u"execscript"}, {"ExecuteJavascript"}},  // no script id: the plain form
      {{u"SetActiveTab"}, {"setActivetab"}},
      {{u"MainWindowMove"}, {"MainWindowMove"}},
  };
  for (const auto& row : table) {
    for (const char16_t* name : row.names) {
      SCOPED_TRACE(tw::Utf16ToUtf8(name));
      seen_ = peer_.Names().size();
      EXPECT_EQ(browser->ExecuteCommand(name, nullptr, nullptr), S_OK) << tw::Utf16ToUtf8(name);
      // Looking the engine window up may ask the engine for it again; that is not the command's.
      std::vector<std::string> sent = SentCommands(browser.Get());
      std::erase(sent, "GetHwnd");
      EXPECT_EQ(sent, row.sent);
    }
  }
  // The engine tab closes with this one, so nothing follows it.
  EXPECT_EQ(browser->ExecuteCommand(u"CloseBrowser", nullptr, nullptr), S_OK);
  EXPECT_TRUE(peer_.WaitFor("CloseBrowser"));
}

TEST_F(ChromiumBrowserTest, BackAndForwardMoveWithinTheHistoryOnly) {
  ComPtr<ChromiumBrowser> browser = LoadedBrowser(22);
  browser->History().Replace({{u"A", u""}, {u"B", u""}}, 0);
  browser->ExecuteCommand(u"Back", nullptr, nullptr);  // at the first entry: nothing
  browser->ExecuteCommand(u"goforward", nullptr, nullptr);
  EXPECT_EQ(browser->History().Index(), 1);
  browser->ExecuteCommand(u"Forward", nullptr, nullptr);  // at the last entry: nothing
  browser->ExecuteCommand(u"goback", nullptr, nullptr);
  EXPECT_EQ(browser->History().Index(), 0);
  EXPECT_EQ(SentCommands(browser.Get()), (std::vector<std::string>{"GoForward", "GoBack"}));
}

TEST_F(ChromiumBrowserTest, FindKeepsTheFirstTextUntilItIsAssigned) {
  ComPtr<ChromiumBrowser> browser = LoadedBrowser(23);
  browser->ExecuteCommand(u"find", Params({{u"find-text", u"one"}, {u"direction", u"next"}}).Get(), nullptr);
  browser->ExecuteCommand(u"find", Params({{u"find-text", u"two"}, {u"direction", u"prev"}}).Get(), nullptr);
  ASSERT_TRUE(peer_.WaitFor("Find", 2));
  auto second = peer_.Last<TabTextFlagCommand>("Find");
  EXPECT_EQ(second.text, "one");
  EXPECT_FALSE(second.flag);
  browser->ExecuteCommand(u"Find", Params({{u"find-text", u"two"}, {u"text-assign", u"true"}, {u"direction", u"next"}}).Get(),
                          nullptr);
  ASSERT_TRUE(peer_.WaitFor("Find", 3));
  EXPECT_EQ(peer_.Last<TabTextFlagCommand>("Find").text, "two");
  EXPECT_TRUE(peer_.Last<TabTextFlagCommand>("Find").flag);
  std::u16string findText;
  Get(browser.Get(), u"find-text", &findText);
  EXPECT_EQ(findText, u"two");
  // A new address ends the highlighting with one empty search.
  URLChangedPayload changed;
  changed.tab_id = 23;
  changed.url = u"http://next.test/";
  DeliverPayload("URLChanged", changed);
  ASSERT_TRUE(peer_.WaitFor("Find", 4));
  EXPECT_EQ(peer_.Last<TabTextFlagCommand>("Find").text, "");
  EXPECT_EQ(Get(browser.Get(), u"find-text"), S_FALSE);
}

TEST_F(ChromiumBrowserTest, ScrollByPageAndScrollPositions) {
  ComPtr<ChromiumBrowser> browser = LoadedBrowser(24);
  // The page area as the main window lays it out.
  ComPtr<XmlService> xml = XmlService::Create();
  auto window = ComPtr<FakeMainWindow>(FakeMainWindow::Make());
  ASSERT_EQ(xml->CreateDocument(u"<window><area id=\"BrowserAreaWidget\"/></window>", window->tree.Put()), S_OK);
  ComPtr<YzIXmlElement> area;
  ASSERT_EQ(window->tree->FindElementById(u"BrowserAreaWidget", area.Put()), S_OK);
  FakeWidgetService widgets;
  widgets.windows[u"MainWindow"] = UnknownPtr(static_cast<YzIWidget*>(window.Get()));
  core_.Add("WidgetService", static_cast<YzIWidgetService*>(&widgets));
  struct Case {
    int areaHeight;  // -1: no main window
    const char16_t* direction;
    int x, y;
  };
  std::size_t count = 0;
  // A page step keeps 15 pixels of the last page in view and is never below 16 pixels.
  for (const Case& c : std::vector<Case>{{400, u"down", 0, 385},
                                         {400, u"up", 0, -385},
                                         {31, u"down", 0, 16},
                                         {20, u"down", 0, 16},
                                         {-1, u"down", 0, 16},
                                         {400, u"bottom", 0, 1000000},
                                         {400, u"top", 0, -1000000},
                                         {400, u"right", 64, 0},
                                         {400, u"left", -64, 0}}) {
    if (c.areaHeight < 0) {
      widgets.windows.clear();
    } else {
      widgets.windows[u"MainWindow"] = UnknownPtr(static_cast<YzIWidget*>(window.Get()));
      area->SetRectByName(u"rect", 10, 40, 810, 40 + c.areaHeight);
    }
    browser->ExecuteCommand(u"scroll", Params({{u"direction", c.direction}}).Get(), nullptr);
    ASSERT_TRUE(peer_.WaitFor("ScrollBy", ++count));
    auto sent = peer_.Last<TabPointCommand>("ScrollBy");
    EXPECT_EQ(sent.x, c.x) << c.areaHeight << " " << tw::Utf16ToUtf8(c.direction);
    EXPECT_EQ(sent.y, c.y) << c.areaHeight << " " << tw::Utf16ToUtf8(c.direction);
  }
  core_.Remove("WidgetService");
  // Directions are compared exactly; an unknown one scrolls nowhere and sends nothing.
  browser->ExecuteCommand(u"scroll", Params({{u"direction", u"Down"}}).Get(), nullptr);
  std::size_t scrolls = 0;
  for (const auto& name : SentCommands(browser.Get())) scrolls += name == "ScrollBy";
  EXPECT_EQ(scrolls, count);

  ScrollOffsetChangedPayload scrolled;
  scrolled.tab_id = 24;
  scrolled.scroll_position = {5, 700};
  scrolled.content_size = {1000, 3000};
  DeliverPayload("ScrollOffsetChanged", scrolled);
  EXPECT_EQ(GetNumber(browser.Get(), u"scroll-pos-y"), 700);
  EXPECT_EQ(GetNumber(browser.Get(), u"scroll-height"), 3000);
  // Each axis travels in its own field; the other keeps the page where it is.
  browser->SetProperty(u"scroll-pos-x", Text(u"12abc").Get());
  ASSERT_TRUE(peer_.WaitFor("SetScrollOffset", 1));
  EXPECT_EQ(peer_.Last<TabPointCommand>("SetScrollOffset").x, 12);
  EXPECT_EQ(peer_.Last<TabPointCommand>("SetScrollOffset").y, 700);
  browser->SetProperty(u"scroll-pos-y", Text(u"abc").Get());
  ASSERT_TRUE(peer_.WaitFor("SetScrollOffset", 2));
  EXPECT_EQ(peer_.Last<TabPointCommand>("SetScrollOffset").x, 12);  // where the first setter sent it
  EXPECT_EQ(peer_.Last<TabPointCommand>("SetScrollOffset").y, 0);
}

TEST_F(ChromiumBrowserTest, FormPostRunsOneScriptWithTheUnescapedFields) {
  ComPtr<ChromiumBrowser> browser = LoadedBrowser(25);
  browser->ExecuteCommand(u"post", Params({{u"uri", u"http://post.test/f"}, {u"post", u""}}).Get(), nullptr);
  browser->ExecuteCommand(u"PostAndNavigate", Params({{u"uri", u"http://post.test/f"}, {u"post", u"a=1&b&c=x%20y"}}).Get(), nullptr);
  ASSERT_TRUE(peer_.WaitFor("ExecuteJavascriptAsync"));
  auto sent = peer_.Last<AsyncScriptCommand>("ExecuteJavascriptAsync");
  EXPECT_EQ(sent.script_id, "__post");
  EXPECT_EQ(sent.script,
            "(function(){function makeItem( form, key, value ){var input = document.createElement( 'input' );"
            "input.setAttribute( 'type', 'hidden' );input.setAttribute( 'name', key );"
            "input.setAttribute( 'value', value );form.appendChild( input );}"
            "var form = document.createElement( 'form' );document.body.appendChild( form );"
            "form.setAttribute( 'method', 'post' );form.setAttribute( 'action', 'http:\\/\\/post.test\\/f' );"
            "makeItem( form, 'a', '1' );makeItem( form, 'c', 'x y' );form.submit();})()");
  std::size_t scripts = 0;
  for (const auto& name : SentCommands(browser.Get())) scripts += name == "ExecuteJavascriptAsync";
  EXPECT_EQ(scripts, 1u);
}

TEST_F(ChromiumBrowserTest, AddressAndTitleAreFilteredUntilTheFirstLoadAndThenAnnounced) {
  ComPtr<ChromiumBrowser> browser = NewBrowser();
  NewTabAckPayload ack;
  ack.tab_id = 31;
  ack.request_id = browser->Key();
  DeliverPayload("NewTabAck", ack);
  URLChangedPayload blank;
  blank.tab_id = 31;
  blank.url = u"about:blank";
  DeliverPayload("URLChanged", blank);
  EXPECT_FALSE(browser->HasText(u"uri"));
  EXPECT_TRUE(events_.SubEvents(u"Browser.Changed").empty());

  TabIdPayload loaded;
  loaded.tab_id = 31;
  DeliverPayload("LoadCompletedMainFrame", loaded);
  EXPECT_EQ(events_.SubEvents(u"Browser.Changed"), std::vector<std::u16string>{u"OnLoadCompletedMainFrame"});

  URLChangedPayload changed;
  changed.tab_id = 31;
  changed.url = u"http://127.0.0.1/a.html";
  DeliverPayload("URLChanged", changed);
  TitleChangedPayload title;
  title.tab_id = 31;
  title.title = u"";
  DeliverPayload("TitleChanged", title);
  ASSERT_GE(events_.fired.size(), 2u);
  const auto& setTitle = events_.fired.back();
  const auto& setUri = events_.fired[events_.fired.size() - 2];
  EXPECT_EQ(setUri.Get(u"event"), u"SetURI");
  EXPECT_FALSE(setUri.posted);
  EXPECT_EQ(setUri.Get(u"uri"), u"http://127.0.0.1/a.html");
  EXPECT_EQ(setUri.Get(u"frame-no"), u"1");
  EXPECT_EQ(setUri.Get(u"browser-id"), browser->GetText(u"browser-id"));
  EXPECT_EQ(setTitle.Get(u"event"), u"SetTitle");
  EXPECT_EQ(setTitle.Get(u"title"), u"");
  EXPECT_EQ(setTitle.Get(u"uri"), u"http://127.0.0.1/a.html");
}

TEST_F(ChromiumBrowserTest, LoadingAnnouncesBeginAndCompleteButWithholdsThemForTheBlankReplacement) {
  ComPtr<ChromiumBrowser> browser = LoadedBrowser(32);
  LoadingStateChangedPayload loading;
  loading.tab_id = 32;
  loading.is_loading = true;
  browser->OnFeedsFound({{u"http://feed/", u"F"}});
  DeliverPayload("LoadingStateChanged", loading);
  EXPECT_TRUE(browser->Feeds().empty());
  EXPECT_EQ(events_.SubEvents(u"_eventV2.BrowserEvent"), std::vector<std::u16string>{u"OnBrowseBegin"});
  UnknownPtr busy;
  bool isBusy = false;
  ASSERT_EQ(browser->GetProperty(u"__busy", busy.Put()), S_OK);
  busy.As<YzIVariant>()->GetBool(&isBusy, false);
  EXPECT_TRUE(isBusy);
  loading.is_loading = false;
  DeliverPayload("LoadingStateChanged", loading);
  EXPECT_EQ(events_.SubEvents(u"Browser.Changed"),
            (std::vector<std::u16string>{u"OnBrowseBegin", u"OnBrowseComplete", u"OnTopLevelDocumentComplete"}));

  // A first real page replacing the blank one: nothing completes until it is stopped.
  ASSERT_EQ(browser->SetProperty(u"navigating-uri", Text(u"http://real/").Get()), S_OK);
  ASSERT_TRUE(browser->IsReplacingBlankPage());
  events_.fired.clear();
  browser->History().Replace({{u"about:blank", u""}, {u"http://real/", u""}}, 1);
  loading.is_loading = true;
  DeliverPayload("LoadingStateChanged", loading);
  browser->ExecuteCommand(u"Stop", nullptr, nullptr);
  EXPECT_EQ(browser->GetText(u"navigate_canceled"), u"true");
  loading.is_loading = false;
  DeliverPayload("LoadingStateChanged", loading);
  EXPECT_FALSE(browser->IsReplacingBlankPage());
  ASSERT_EQ(browser->History().Entries().size(), 1u);
  EXPECT_EQ(browser->History().Index(), 0);
  EXPECT_EQ(events_.SubEvents(u"Browser.Changed").back(), u"OnTopLevelDocumentComplete");
  auto sent = SentCommands(browser.Get());
  EXPECT_NE(std::find(sent.begin(), sent.end(), "clearNavigationHistory"), sent.end());
}

TEST_F(ChromiumBrowserTest, MainFrameLoadOfARealPageEndsTheBlankReplacement) {
  ComPtr<ChromiumBrowser> browser = LoadedBrowser(33);
  ASSERT_EQ(browser->SetProperty(u"navigating-uri", Text(u"http://real/").Get()), S_OK);
  ASSERT_TRUE(browser->IsReplacingBlankPage());
  browser->History().Replace({{u"about:blank", u""}, {u"http://real/", u""}}, 1);
  browser->SetText(u"uri", u"about:blank");
  TabIdPayload loaded;
  loaded.tab_id = 33;
  DeliverPayload("LoadCompletedMainFrame", loaded);
  EXPECT_TRUE(browser->IsReplacingBlankPage());  // the blank page itself loaded
  browser->SetText(u"uri", u"http://real/");
  events_.fired.clear();
  DeliverPayload("LoadCompletedMainFrame", loaded);
  EXPECT_FALSE(browser->IsReplacingBlankPage());
  EXPECT_EQ(browser->History().Entries().size(), 1u);
  EXPECT_EQ(events_.SubEvents(u"Browser.Changed"),
            (std::vector<std::u16string>{u"OnLoadCompletedMainFrame", u"OnBrowseComplete", u"OnTopLevelDocumentComplete"}));
  bool historyChanged = false;
  for (const auto& f : events_.fired) historyChanged = historyChanged || (f.id == u"NavigationHistory.Changed" && f.sender == u"YzV2Browser" && f.posted);
  EXPECT_TRUE(historyChanged);
}

TEST_F(ChromiumBrowserTest, SecurityStatusIsAnnouncedOnlyWhenItChanges) {
  ComPtr<ChromiumBrowser> browser = LoadedBrowser(34);
  browser->OnSecurityStatusChanged(u"secure");
  browser->OnSecurityStatusChanged(u"secure");
  ASSERT_EQ(events_.SubEvents(u"Browser.Changed"), std::vector<std::u16string>{u"OnSecurityStatusChanged"});
  EXPECT_EQ(events_.fired.back().Get(u"state"), u"secure");
}

TEST_F(ChromiumBrowserTest, NavigationMessagesKeepTheListWithinBounds) {
  ComPtr<ChromiumBrowser> browser = LoadedBrowser(41);
  auto commit = [&](int type, int32_t index, const std::u16string& title = u"t") {
    NavigationEntryCommitedPayload committed;
    committed.tab_id = 41;
    committed.commit_type = type;
    committed.index = index;
    committed.url = u"http://e/" + tw::Utf8ToUtf16(std::to_string(index));
    committed.title = title;
    DeliverPayload("NavigationEntryCommited", committed);
  };
  commit(1, 0);
  commit(1, 1);
  commit(1, 5, u"_");
  ASSERT_EQ(browser->History().Entries().size(), 6u);
  EXPECT_EQ(browser->History().Entries()[3].first, u"");
  EXPECT_EQ(browser->History().Entries()[5].second, u"http://e/5");  // "_" stands for a missing title
  EXPECT_EQ(browser->History().Index(), 5);
  events_.fired.clear();
  commit(2, 6);            // not a growing commit
  commit(1, 10000);        // no tab's history is this long
  commit(4, 2147483647);
  commit(1, -1);
  EXPECT_EQ(browser->History().Entries().size(), 6u);
  EXPECT_EQ(browser->History().Index(), 5);
  EXPECT_TRUE(events_.fired.empty());

  auto prune = [&](int32_t start, uint32_t count) {
    NavigationListPrunedPayload pruned;
    pruned.tab_id = 41;
    pruned.start_index = start;
    pruned.count = count;
    DeliverPayload("NavigationListPruned", pruned);
  };
  prune(-1, 2);
  EXPECT_EQ(browser->History().Entries().size(), 6u);
  prune(1, 2);
  ASSERT_EQ(browser->History().Entries().size(), 4u);
  EXPECT_EQ(browser->History().Entries()[1].first, u"");
  prune(2, 4294967295u);  // past the end: the whole list goes, nothing outside it is touched
  EXPECT_TRUE(browser->History().Entries().empty());

  NavigationEntryChangedPayload changed;
  changed.tab_id = 41;
  changed.index = 0;
  changed.url = u"http://c/";
  changed.title = u"__";
  DeliverPayload("NavigationEntryChanged", changed);
  ASSERT_EQ(browser->History().Entries().size(), 1u);
  EXPECT_EQ(browser->History().Entries()[0].second, u"__");
  changed.index = 7;
  DeliverPayload("NavigationEntryChanged", changed);
  EXPECT_EQ(browser->History().Entries().size(), 1u);
}

TEST_F(ChromiumBrowserTest, TabInfoGivesLowerCaseEncodingAndZoom) {
  ComPtr<ChromiumBrowser> browser = LoadedBrowser(42);
  GetTabInfoAckPayload info;
  info.tab_id = 42;
  info.encoding = "Shift_JIS";
  info.zoom_ratio = 110;
  DeliverPayload("GetTabInfoAck", info);
  std::u16string text;
  Get(browser.Get(), u"encode", &text);
  EXPECT_EQ(text, u"shift_jis");
  Get(browser.Get(), u"zoom-ratio", &text);
  EXPECT_EQ(text, u"110");
  ASSERT_FALSE(events_.fired.empty());
  EXPECT_EQ(events_.fired.back().Get(u"event"), u"SetProperty");
  EXPECT_EQ(events_.fired.back().Get(u"timing"), u"after");
}

// Zoom steps read "zoom-ratio": a step taken before the engine reports the last zoom, or while
// it reports an earlier one, must start from the zoom last asked or it is lost.
TEST_F(ChromiumBrowserTest, AskedZoomStandsUntilTheEngineReportsIt) {
  ComPtr<ChromiumBrowser> browser = LoadedBrowser(42);
  std::u16string text;
  ASSERT_EQ(browser->ExecuteCommand(u"Zoom", Params({{u"factor", u"110"}}).Get(), nullptr), S_OK);
  Get(browser.Get(), u"zoom-ratio", &text);
  EXPECT_EQ(text, u"110");
  ASSERT_EQ(browser->ExecuteCommand(u"Zoom", Params({{u"factor", u"100"}}).Get(), nullptr), S_OK);
  EXPECT_EQ(SentCommands(browser.Get()), (std::vector<std::string>{"SetZoomFactor", "SetZoomFactor"}));
  EXPECT_EQ(peer_.Last<TabIntCommand>("SetZoomFactor").value, 100);
  GetTabInfoAckPayload info;
  info.tab_id = 42;
  info.encoding = "UTF-8";
  for (const auto& [reported, shown] : std::vector<std::pair<int, std::u16string>>{
           {110, u"100"},  // the first ask's report, on its way when the second was asked
           {120, u"100"},  // a load's, sent before the engine handled the ask, come late
           {100, u"100"},  // the second's
           {90, u"90"},    // the page's own change, with no ask on its way
       }) {
    info.zoom_ratio = reported;
    DeliverPayload("GetTabInfoAck", info);
    Get(browser.Get(), u"zoom-ratio", &text);
    EXPECT_EQ(text, shown) << reported;
  }
}

TEST_F(ChromiumBrowserTest, TabBindingFollowsTheEngine) {
  // An acknowledgement after the browser went closes the engine tab exactly once.
  ComPtr<ChromiumBrowser> gone = NewBrowser();
  const uint32_t key = gone->Key();
  gone.Reset();
  NewTabAckPayload late;
  late.tab_id = 51;
  late.request_id = key;
  DeliverPayload("NewTabAck", late);
  ComPtr<ChromiumBrowser> browser = LoadedBrowser(52);
  std::size_t closes = 0;
  SentCommands(browser.Get());
  for (const auto& name : peer_.Names()) closes += name == "CloseTab";
  EXPECT_EQ(closes, 1u);
  EXPECT_EQ(peer_.Last<TabCommand>("CloseTab").tab_id, 51u);

  TabReplacedPayload replaced;
  replaced.old_tab_id = 52;
  replaced.new_tab_id = 53;
  replaced.url = u"http://new/";
  replaced.title = u"New";
  DeliverPayload("TabReplaced", replaced);
  EXPECT_EQ(engine_->Browsers().TabIdOf(browser.Get()), 53u);
  EXPECT_FALSE(engine_->Browsers().FindByTabId(52));
  EXPECT_EQ(engine_->Browsers().FindByTabId(53).Get(), browser.Get());
  EXPECT_EQ(browser->GetText(u"title"), u"New");

  // Destruction closes its engine tab.
  browser.Reset();
  ASSERT_TRUE(peer_.WaitFor("CloseTab", 2));
  EXPECT_EQ(peer_.Last<TabCommand>("CloseTab").tab_id, 53u);
}

TEST_F(ChromiumBrowserTest, ActivationTellsTheEngineOnce) {
  ComPtr<ChromiumBrowser> browser = LoadedBrowser(61);
  EXPECT_EQ(browser->SetProperty(u"active", Flag(true).Get()), S_OK);
  EXPECT_EQ(browser->SetProperty(u"active", Flag(true).Get()), S_OK);
  EXPECT_TRUE(browser->IsActive());
  std::size_t activations = 0;
  for (const auto& name : SentCommands(browser.Get())) activations += name == "setActivetab";
  EXPECT_EQ(activations, 1u);
}

TEST_F(ChromiumBrowserTest, UserAgentIdsApplyTheirEntryAndUnknownOnesTheEnginesOwn) {
  ComPtr<ChromiumBrowser> browser = LoadedBrowser(63);
  // Without the store nothing is applied.
  EXPECT_EQ(browser->SetProperty(u"user-agent-id", Text(u"phone").Get()), S_OK);
  for (const auto& name : SentCommands(browser.Get())) EXPECT_NE(name, "SetUserAgent");

  FakeUserAgents agents;
  agents.agents[u"phone"] = u"Phone/1";
  plugins_.Add("UserAgentManager", static_cast<YzIUserAgentManager*>(&agents));
  EXPECT_EQ(browser->SetProperty(u"user-agent-id", Text(u"phone").Get()), S_OK);
  ASSERT_TRUE(peer_.WaitFor("SetUserAgent", 1));
  EXPECT_EQ(peer_.Last<UserAgentCommand>("SetUserAgent").user_agent, "Phone/1");
  EXPECT_EQ(browser->PageSettings().UserAgentId(), u"phone");

  // A changed entry is applied again only by the browser that uses it.
  agents.agents[u"phone"] = u"Phone/2";
  events_.Fire(u"UserAgentManager.UpdateUserAgent", {{u"user-agent-id", u"tablet"}});
  events_.Fire(u"UserAgentManager.UpdateUserAgent", {{u"user-agent-id", u"phone"}});
  ASSERT_TRUE(peer_.WaitFor("SetUserAgent", 2));
  EXPECT_EQ(peer_.Last<UserAgentCommand>("SetUserAgent").user_agent, "Phone/2");

  EXPECT_EQ(browser->SetProperty(u"user-agent-id", Text(u"unknown").Get()), S_OK);
  ASSERT_TRUE(peer_.WaitFor("SetUserAgent", 3));
  EXPECT_EQ(peer_.Last<UserAgentCommand>("SetUserAgent").user_agent, "");
  EXPECT_EQ(browser->PageSettings().UserAgentId(), u"");
  std::size_t sent = 0;
  for (const auto& name : peer_.Names()) sent += name == "SetUserAgent";
  EXPECT_EQ(sent, 3u);
  plugins_.Remove("UserAgentManager");
}

TEST_F(ChromiumBrowserTest, TasksOfAGoneBrowserDoNothingAndItsEndCancelsNoOtherBrowsersTask) {
  ComPtr<ChromiumBrowser> gone = LoadedBrowser(71);
  ComPtr<ChromiumBrowser> kept = LoadedBrowser(72);
  EXPECT_EQ(gone->ExecuteCommand(u"PrintPreview", nullptr, nullptr), S_OK);
  // The kept browser's frame has no window yet, so its activation waits in a task.
  EXPECT_EQ(kept->SetProperty(u"active", Flag(true).Get()), S_OK);
  gone.Reset();
  const auto queued = tasks_.QueuedNames();
  EXPECT_NE(std::find(queued.begin(), queued.end(), u"ChromiumBrowser.Activate"), queued.end());
  EXPECT_NE(std::find(queued.begin(), queued.end(), u"ChromiumBrowser.PrintPreview.After"), queued.end());
  seen_ = peer_.Names().size();
  tasks_.RunQueued();
  // The print preview's focus step had no browser left to focus.
  for (const auto& name : SentCommands(kept.Get())) EXPECT_NE(name, "Focus");
}

class FakeCabinet final : public tw::UncountedComObject<core_library::testing::NullCabinetManager> {
 public:
  STDMETHODIMP IsCabinetActive() override { return shown ? S_OK : S_FALSE; }
  bool shown = true;
};

TEST_F(ChromiumBrowserTest, AShownCabinetKeepsBrowsersInactiveAndTheEnginesTabSwitchClosesIt) {
  FakeCabinet cabinet;
  plugins_.Add("CabinetManager", static_cast<YzICabinetManager*>(&cabinet));
  ComPtr<ChromiumBrowser> browser = LoadedBrowser(62);
  EXPECT_EQ(browser->SetProperty(u"active", Flag(true).Get()), S_OK);
  EXPECT_FALSE(browser->IsActive());
  for (const auto& name : SentCommands(browser.Get())) EXPECT_NE(name, "setActivetab");

  auto exits = [&] {
    return std::count_if(events_.fired.begin(), events_.fired.end(),
                         [](const auto& fired) { return fired.id == u"YzCabinetDataManager.Cabinet.Exit"; });
  };
  ActiveTabChangedPayload changed;
  changed.tab_id = 62;
  changed.announce_only = true;
  DeliverPayload("ActiveTabChanged", changed);
  EXPECT_EQ(exits(), 0);
  changed.announce_only = false;
  DeliverPayload("ActiveTabChanged", changed);
  EXPECT_EQ(exits(), 1);

  // Once the cabinet is closed the browser becomes the active one.
  cabinet.shown = false;
  EXPECT_EQ(browser->SetProperty(u"active", Flag(true).Get()), S_OK);
  EXPECT_TRUE(browser->IsActive());
  DeliverPayload("ActiveTabChanged", changed);
  EXPECT_EQ(exits(), 1);
  plugins_.Remove("CabinetManager");
}

}  // namespace
}  // namespace engine_testing
