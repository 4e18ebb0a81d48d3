// The page views of both engines: Chromium elements read from the snapshots a page answers to
// the element scripts (played here by a fake page), and Trident elements over the web area's
// real pages; sizes in screen pixels through the zoom and the DPI, the viewport by the page's
// mode, failures of the page giving no element.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "LoopbackHttpServer.h"
#include "framework/ScriptManager.h"
#include "page/WrapBrowserTrident.h"
#include "page/WrapBrowserWebkit.h"
#include "platform/atl/comvalue.h"
#include "platform/com.h"
#include "platform/com/object.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"
#include "platform/web.h"
#include "platform/web_window.h"

namespace {

std::string Narrow(const std::u16string& text) { return tw::Utf16ToUtf8(text); }

// The page's side of the element scripts: each evaluation is answered by `answer`, each script
// sent without waiting is kept.
class FakePage final : public tw::ComObject<FakePage, IWebkitScriptManager> {
 public:
  std::function<std::u16string(const std::string& script)> answer;
  std::vector<std::string> posted;

  STDMETHODIMP_(bool) ExecuteScriptNoMessages(const std::u16string& code, std::u16string& result) override {
    return ExecuteScript(code, result);
  }
  STDMETHODIMP_(bool) ExecuteScript(const std::u16string& code, std::u16string& result) override {
    result = answer ? answer(Narrow(code)) : std::u16string();
    return !result.empty();
  }
  STDMETHODIMP_(void) PostScript(const std::u16string& code) override { posted.push_back(Narrow(code)); }
  STDMETHODIMP_(std::u16string) ExecuteScriptText(const std::u16string& code) override {
    std::u16string result;
    ExecuteScript(code, result);
    return result;
  }
  STDMETHODIMP_(double) ExecuteScriptFloat(const std::u16string&) override { return 0; }
};

// The guids a script asks its elements to be kept under, in order.
std::vector<std::string> GuidsIn(const std::string& script) {
  std::vector<std::string> guids;
  static const std::regex kGuid(R"((?:elementToObject|elementCollectionToArray)\([^;]*?, \"(\{[^\"]+\})\"\))");
  for (auto it = std::sregex_iterator(script.begin(), script.end(), kGuid); it != std::sregex_iterator(); ++it)
    guids.push_back((*it)[1]);
  return guids;
}

std::string Snapshot(const std::string& guid, const std::string& members) {
  return "{\"guid\":\"" + guid + "\",\"tagName\":\"DIV\"" + (members.empty() ? "" : "," + members) + "}";
}

// A Chromium browser at `zoom` whose documents run their scripts in `page`.
ComPtr<IWrapBrowser> ChromiumOver(const tw::ComRef<FakePage>& page, int zoom) {
  IWebkitScriptManager* scripts = page.Get();
  return CreateWebkitBrowserWith(TWebkitBrowserSource{[scripts] { return ComPtr<IWebkitScriptManager>(scripts); },
                                                      [zoom] { return zoom; }});
}

// A document answer with the compatibility mode, the body and the documentElement.
std::u16string DocumentAnswer(const std::string& script, const std::string& compatMode, const std::string& body,
                              const std::string& root = "") {
  const std::vector<std::string> guids = GuidsIn(script);
  if (guids.size() < 2) return u"";
  const std::string bodyGuid = guids[0], rootGuid = guids[1];
  return tw::Utf8ToUtf16("{\"compatMode\":\"" + compatMode + "\",\"URL\":\"http://page/\",\"body\":" +
                         Snapshot(bodyGuid, "\"tagName\":\"BODY\"" + (body.empty() ? "" : "," + body)) +
                         ",\"documentElement\":" + Snapshot(rootGuid, "\"tagName\":\"HTML\"" + (root.empty() ? "" : "," + root)) +
                         "}");
}

TEST(ChromiumPageAccess, SizesScaleByTheBrowserZoomBothWays) {
  auto page = FakePage::Make();
  std::string bodyGuid;
  page->answer = [&](const std::string& script) {
    bodyGuid = GuidsIn(script).empty() ? "" : GuidsIn(script)[0];
    return DocumentAnswer(script, "BackCompat", "\"scrollHeight\":\"2000\",\"scrollTop\":\"0\"");
  };
  ComPtr<IWrapBrowser> browser = ChromiumOver(page, 150);
  EXPECT_TRUE(browser->IsChromium() && !browser->IsTrident() && !browser->IsBusy());
  ComPtr<IWrapBrowserDocument> document = browser->GetDocument(0);
  ComPtr<IWrapBrowserElement> body = document->GetScrollingElement();
  ASSERT_TRUE(body);
  EXPECT_EQ(body->GetScrollHeight(), 3000);
  body->SetScrollTop(300);
  ASSERT_FALSE(page->posted.empty());
  EXPECT_NE(page->posted.back().find("window[\"" + bodyGuid + "\"].scrollTop = 200;"), std::string::npos) << page->posted.back();
  EXPECT_EQ(body->GetScrollTop(), 300);

  // What the getters make of a member's text.
  struct Case {
    int zoom;
    const char* text;
    int expected;
  } cases[] = {{150, "\"2000\"", 3000}, {100, "\"12.9\"", 12}, {0, "\"7\"", 7},        {150, "\"-3.5\"", -5},
               {150, "\"\"", 0},        {150, "\"abc\"", 0},   {125, "1e12", INT_MAX}, {150, "null", 0}};
  for (const Case& c : cases) {
    ComPtr<IJSONObject> snapshot = ReadElementSnapshot(tw::Utf8ToUtf16(std::string("{\"scrollHeight\":") + c.text + "}"));
    EXPECT_EQ(SnapshotSize(snapshot.Get(), u"scrollHeight", c.zoom), c.expected) << c.text << " at " << c.zoom;
  }
}

TEST(ChromiumPageAccess, TheViewportAndTheScrollingElementAreTheDocumentElementInStandardsModeAndTheBodyOtherwise) {
  struct Case {
    const char* compatMode;
    const char16_t* viewportTag;
  } cases[] = {{"CSS1Compat", u"HTML"}, {"css1compat", u"HTML"}, {"BackCompat", u"BODY"}, {"", u"BODY"}};
  for (const Case& c : cases) {
    auto page = FakePage::Make();
    page->answer = [&](const std::string& script) { return DocumentAnswer(script, c.compatMode, ""); };
    ComPtr<IWrapBrowserDocument> document = ChromiumOver(page, 100)->GetDocument(0);
    ASSERT_TRUE(document->GetViewportElement()) << c.compatMode;
    EXPECT_EQ(document->GetViewportElement()->GetTagName(), c.viewportTag) << c.compatMode;
    // Chromium scrolls a standards page by its root: the body's scroll would move nothing.
    EXPECT_EQ(document->GetScrollingElement()->GetTagName(), c.viewportTag) << c.compatMode;
    EXPECT_EQ(document->GetCompatMode(), tw::Utf8ToUtf16(c.compatMode));
    EXPECT_EQ(document->GetURL(), u"http://page/");
    EXPECT_FALSE(document->IsDirectAccess());
  }
}

TEST(ChromiumPageAccess, TheEnginesAnswerIsTheJsonTextOfTheScriptsValue) {
  auto page = FakePage::Make();
  // As the engine answers: the snapshot text as a quoted JSON string; undefined as null.
  page->answer = [&](const std::string& script) {
    const std::string inner = Snapshot(GuidsIn(script).at(0), "\"id\":\"quoted\"");
    std::string quoted = "\"";
    for (char c : inner) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
    return tw::Utf8ToUtf16(quoted + "\"");
  };
  ComPtr<IWrapBrowserDocument> document = ChromiumOver(page, 100)->GetDocument(0);
  ComPtr<IWrapBrowserElement> element = document->ElementFromPoint(1, 1, 0);
  ASSERT_TRUE(element);
  EXPECT_EQ(element->GetId(), u"quoted");
  page->answer = [](const std::string&) { return std::u16string(u"null"); };
  std::u16string value = u"left";
  EXPECT_TRUE(document->EvaluateScript(u"undefined", value));
  EXPECT_EQ(value, u"");
}

TEST(ChromiumPageAccess, APageThatFailsOrDoesNotAnswerGivesNoElementAndNoException) {
  for (const char16_t* answer : {u"[ERROR] TypeError: document.body is null", u"not json", u"[]", u"\"text\"", u""}) {
    auto page = FakePage::Make();
    page->answer = [&](const std::string&) { return std::u16string(answer); };
    ComPtr<IWrapBrowserDocument> document = ChromiumOver(page, 100)->GetDocument(0);
    EXPECT_FALSE(document->ElementFromPoint(1, 2, 0)) << Narrow(answer);
    EXPECT_FALSE(document->CreateElement(u"div", 0)) << Narrow(answer);
    EXPECT_FALSE(document->GetScrollingElement()) << Narrow(answer);
    EXPECT_EQ(document->GetCompatMode(), u"") << Narrow(answer);
    EXPECT_EQ(document->GetElementsByTagName(u"a", 0)->GetCount(), 0) << Narrow(answer);
  }
  EXPECT_THROW(ReadElementSnapshot(u"[ERROR] ReferenceError"), EWrapBrowserWebkitElementJsError);
  EXPECT_THROW(ReadElementSnapshot(u"[1]"), EWrapBrowserWebkitElementJsEmptyResultError);
}

TEST(ChromiumPageAccess, ReleasingAnElementDeletesItsPageGlobalAndItsParentsOwn) {
  auto page = FakePage::Make();
  std::string asked;
  page->answer = [&](const std::string& script) {
    asked = GuidsIn(script).at(0);
    // The parent comes nested, under the next counter.
    return tw::Utf8ToUtf16(Snapshot(asked, "\"parentElement\":" + Snapshot(asked + "_2", "\"tagName\":\"BODY\"")));
  };
  ComPtr<IWrapBrowserDocument> document = ChromiumOver(page, 100)->GetDocument(0);
  ComPtr<IWrapBrowserElement> element = document->ElementFromPoint(10, 20, coIncludeParent);
  ASSERT_TRUE(element);
  EXPECT_EQ(element->GetParentElement()->GetTagName(), u"BODY");
  ComPtr<IWrapBrowserWebkitElement> named = element.As<IWrapBrowserWebkitElement>();
  ASSERT_TRUE(named);
  EXPECT_EQ(Narrow(named->GetElementExpression()), "window[\"" + asked + "\"]");
  page->posted.clear();
  named.Reset();
  element.Reset();
  ASSERT_EQ(page->posted.size(), 2u);
  EXPECT_NE(page->posted[0].find("delete window[\"" + asked + "\"]"), std::string::npos) << page->posted[0];
  EXPECT_NE(page->posted[1].find("delete window[\"" + asked + "_2\"]"), std::string::npos) << page->posted[1];

  // An element the page gave without a guid holds no global, and its release runs nothing.
  page->answer = [&](const std::string&) { return std::u16string(u"{\"tagName\":\"P\"}"); };
  page->posted.clear();
  EXPECT_TRUE(document->ElementFromPoint(1, 1, 0));
  EXPECT_TRUE(page->posted.empty());
}

TEST(ChromiumPageAccess, ElementsFromPointsKeepsThePointOrderAndOnlyThePointsWithAnElement) {
  auto page = FakePage::Make();
  std::string script;
  page->answer = [&](const std::string& asked) {
    script = asked;
    const std::string base = GuidsIn(asked).at(0);
    // The page found elements at the first and third point only.
    return tw::Utf8ToUtf16("[" + Snapshot(base + "_1", "\"id\":\"first\"") + "," + Snapshot(base + "_3", "\"id\":\"third\"") + "]");
  };
  ComPtr<IWrapBrowserDocument> document = ChromiumOver(page, 100)->GetDocument(0);
  ComPtr<IWrapBrowserElementCollection> found = document->ElementsFromPoints({{1, 2}, {300, 400}, {5, 6}}, 0);
  ASSERT_EQ(found->GetCount(), 2);
  EXPECT_EQ(found->GetItem(0)->GetId(), u"first");
  EXPECT_EQ(found->GetItem(1)->GetId(), u"third");
  EXPECT_FALSE(found->GetItem(2));
  const std::size_t first = script.find("{left: 1, top: 2}"), second = script.find("{left: 300, top: 400}"),
                    third = script.find("{left: 5, top: 6}");
  EXPECT_TRUE(first < second && second < third && third != std::string::npos) << script;
}

TEST(ChromiumPageAccess, TheBoundingRectangleIsTheElementsOwnEdgesRoundedToTheEvenNeighbour) {
  ComPtr<IJSONObject> snapshot = ReadElementSnapshot(
      u"{\"boundingClientRect\":{\"left\":10.5,\"top\":11.5,\"right\":210.4,\"bottom\":-0.5}}");
  const RECT rect = SnapshotRect(snapshot.Get());
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 12);
  EXPECT_EQ(rect.right, 210);
  EXPECT_EQ(rect.bottom, 0);
  const RECT none = SnapshotRect(ReadElementSnapshot(u"{\"boundingClientRect\":\"x\"}").Get());
  EXPECT_TRUE(none.left == 0 && none.top == 0 && none.right == 0 && none.bottom == 0);
}

TEST(ChromiumPageAccess, TextsWrittenToThePageAreEscapedForAStringLiteral) {
  EXPECT_EQ(EscapeScriptLiteral(u"a\\b\bc\td\ne\vf\fg\rh'i\"j"), u"a\\\\b\\bc\\td\\ne\\vf\\fg\\rh\\'i\\\"j");
  auto page = FakePage::Make();
  page->answer = [&](const std::string& script) { return tw::Utf8ToUtf16(Snapshot(GuidsIn(script).at(0), "")); };
  ComPtr<IWrapBrowserElement> element = ChromiumOver(page, 100)->GetDocument(0)->CreateElement(u"div", 0);
  ASSERT_TRUE(element);
  element->SetInnerHTML(u"<b>\"x\"</b>\n");
  EXPECT_NE(page->posted.back().find(".innerHTML = \"<b>\\\"x\\\"</b>\\n\";"), std::string::npos) << page->posted.back();
  EXPECT_EQ(element->GetInnerHTML(), u"<b>\"x\"</b>\n");
}

// --- Trident, over the web area's pages ---

class TridentPageAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    server_.AddPage("/standards.html", "<!DOCTYPE html><html><body style=\"margin:0\"><div style=\"height:2000px\">a</div></body></html>");
    server_.AddPage("/quirks.html", "<html><body style=\"margin:0\"><div style=\"height:2000px\">a</div></body></html>");
    ASSERT_TRUE(server_.Start());
    ASSERT_EQ(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2,
                               reinterpret_cast<void**>(&webBrowser_)),
              S_OK);
    ASSERT_EQ(tw::web::AttachWebBrowser(webBrowser_, window_, RECT{0, 0, 400, 300}, nullptr), S_OK);
  }
  void TearDown() override {
    if (webBrowser_) webBrowser_->Release();
    CoUninitialize();
  }
  void Show(const std::string& path) {
    const std::u16string url = tw::Utf8ToUtf16(server_.Url(path));
    ATL::CComBSTR address(url.c_str());
    ASSERT_EQ(webBrowser_->Navigate(address.m_str, nullptr, nullptr, nullptr, nullptr), S_OK);
    ASSERT_TRUE(tw::testing::PumpUntil([&] {
      READYSTATE state = READYSTATE_UNINITIALIZED;
      ATL::CComBSTR shown;
      webBrowser_->get_ReadyState(&state);
      webBrowser_->get_LocationURL(&shown.m_str);
      return state == READYSTATE_COMPLETE && shown.m_str && std::u16string(shown.m_str) == url;
    }));
  }
  void Zoom(int percent) {
    ATL::CComVariant zoom(percent);
    ASSERT_EQ(webBrowser_->ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &zoom, nullptr), S_OK);
  }

  tw::standins::LoopbackHttpServer server_;
  tw::testing::TestWindow window_{tw::testing::TestWindowOptions{WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 420, 340}};
  IWebBrowser2* webBrowser_ = nullptr;
};

TEST_F(TridentPageAccess, SizesScaleByTheOpticalZoomAndTheScreenDpiBothWays) {
  Show("/quirks.html");
  struct Case {
    int zoom;
    TScreenDpi dpi;
    int pageTop;      // written into the page
    int readTop;      // as the view reads it
    int scrollHeight;  // of 2000 page pixels
    int written;       // SetScrollTop(300) gives the page this
  } cases[] = {
      {150, {96, 96}, 100, 150, 3000, 200},
      {100, {120, 120}, 120, 96, 1600, 375},
      {100, {96, 96}, 120, 120, 2000, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom * 1000 + c.dpi.Y);
    Zoom(c.zoom);
    ComPtr<IWrapBrowser> browser = CreateTridentBrowserWith(webBrowser_, c.dpi);
    EXPECT_TRUE(browser->IsTrident());
    EXPECT_EQ(browser->GetZoom(), c.zoom);
    ComPtr<IWrapBrowserElement> body = browser->GetDocument(0)->GetScrollingElement();
    ASSERT_TRUE(body);
    ComPtr<IHTMLElement2> page = body.As<IWrapBrowserTridentElement>()->GetElement().As<IHTMLElement2>();
    ASSERT_TRUE(page);
    page->put_scrollTop(c.pageTop);
    EXPECT_EQ(body->GetScrollTop(), c.readTop);
    EXPECT_EQ(body->GetScrollHeight(), c.scrollHeight);
    body->SetScrollTop(300);
    LONG top = 0;
    page->get_scrollTop(&top);
    EXPECT_EQ(top, c.written);
  }
}

TEST_F(TridentPageAccess, TheViewportIsTheDocumentElementInStandardsModeAndTheBodyInQuirksMode) {
  for (auto [path, tag, mode] : {std::tuple{"/standards.html", u"HTML", u"CSS1Compat"}, std::tuple{"/quirks.html", u"BODY", u"BackCompat"}}) {
    Show(path);
    ComPtr<IWrapBrowserDocument> document = CreateTridentBrowserWith(webBrowser_, {})->GetDocument(0);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->GetCompatMode(), mode);
    EXPECT_EQ(document->GetViewportElement()->GetTagName(), tag) << path;
    EXPECT_EQ(document->GetScrollingElement()->GetTagName(), tag) << path;
    // The element that scrolls is the window: the view's height, the page's height.
    EXPECT_EQ(document->GetViewportElement()->GetClientHeight(), 300) << path;
    EXPECT_EQ(document->GetScrollingElement()->GetScrollHeight(), 2000) << path;
    EXPECT_TRUE(document->IsDirectAccess());
    EXPECT_EQ(document->GetDocumentMode(), std::u16string(mode) == u"CSS1Compat" ? 11 : 5);
  }
}

TEST_F(TridentPageAccess, ElementsFromPointsHasAnEntryForEveryPoint) {
  Show("/quirks.html");
  ComPtr<IWrapBrowserDocument> document = CreateTridentBrowserWith(webBrowser_, {})->GetDocument(0);
  ComPtr<IWrapBrowserElementCollection> found = document->ElementsFromPoints({{10, 10}, {20, 20}, {30, 30}}, 0);
  ASSERT_EQ(found->GetCount(), 3);
  EXPECT_EQ(found->GetItem(0)->GetTagName(), u"DIV");
  EXPECT_FALSE(found->GetItem(3));
  EXPECT_EQ(document->GetElementsByTagName(u"div", 0)->GetCount(), 1);
  EXPECT_EQ(document->GetElementsByTagName(u"div", 0)->GetItem(0)->GetParentElement()->GetTagName(), u"BODY");
}

}  // namespace
