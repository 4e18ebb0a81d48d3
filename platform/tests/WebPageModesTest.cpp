// The page's rendering mode as its document type decides it, the element that then stands for
// the window (the root in standards mode, the body in quirks mode), and the control's optical
// zoom, which callers that scale page sizes read.
#include <gtest/gtest.h>

#include <string>

#include "LoopbackHttpServer.h"
#include "platform/atl/comvalue.h"
#include "platform/com.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"
#include "platform/web.h"
#include "platform/web_window.h"

namespace {

// Runs a browser against pages from a loopback server. The fixture owns the browser and the
// document shown last, and each call of Show replaces that document.
class WebPageModes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    ASSERT_TRUE(server_.Start());
    ASSERT_EQ(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2,
                               reinterpret_cast<void**>(&browser_)),
              S_OK);
    // The view is 300 high, the height the mode test compares with the root's clientHeight.
    ASSERT_EQ(tw::web::AttachWebBrowser(browser_, window_, RECT{0, 0, 400, 300}, nullptr), S_OK);
  }
  void TearDown() override {
    // Either pointer is null when SetUp or a load failed early. Both releases come before
    // CoUninitialize.
    if (document_) document_->Release();
    if (browser_) browser_->Release();
    CoUninitialize();
  }
  // Shows the markup and answers its document.
  IDispatch* Show(const std::string& path, const std::string& markup) {
    // The server has to know the page before the browser asks for it.
    server_.AddPage(path, markup);
    const std::u16string url = tw::Utf8ToUtf16(server_.Url(path));
    ATL::CComBSTR address(url.c_str());
    EXPECT_EQ(browser_->Navigate(address.m_str, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_TRUE(tw::testing::PumpUntil([&] {
      READYSTATE state = READYSTATE_UNINITIALIZED;
      // A new string for each poll: the address is written straight into m_str, and the old one is
      // freed with its holder.
      ATL::CComBSTR shown;
      browser_->get_ReadyState(&state);
      browser_->get_LocationURL(&shown.m_str);
      // The state alone is not enough, since it may still be complete from the page before; the
      // address has to be the new one too.
      return state == READYSTATE_COMPLETE && shown.m_str && std::u16string(shown.m_str) == url;
    }));
    if (document_) document_->Release();
    document_ = nullptr;
    browser_->get_Document(&document_);
    // The fixture keeps the reference: the caller must not release it, and it is valid only until
    // the next Show.
    return document_;
  }
  // Reads a property by name through IDispatch, as script does. A name the object does not know
  // gives an empty variant.
  static ATL::CComVariant ByName(IDispatch* object, const char16_t* name) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    ATL::CComVariant value;
    if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id))) return value;
    DISPPARAMS none{};
    object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
    return value;
  }
  // The caller releases the result, which is null when there is no element or it lacks the
  // interface.
  static IHTMLElement2* Second(IDispatch* element) {
    IHTMLElement2* second = nullptr;
    if (element) element->QueryInterface(__uuidof(IHTMLElement2), reinterpret_cast<void**>(&second));
    return second;
  }

  tw::standins::LoopbackHttpServer server_;
  tw::testing::TestWindow window_{tw::testing::TestWindowOptions{WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 420, 340}};
  IWebBrowser2* browser_ = nullptr;
  IDispatch* document_ = nullptr;
};

// The end of every page here; the tests put the document type and the html tag before it. Its 2000
// pixels are far more than the view, so there is something to scroll.
constexpr char kTallBody[] = "<body style=\"margin:0\"><div style=\"height:2000px\">tall</div></body></html>";

TEST_F(WebPageModes, TheDocumentTypeDecidesTheModeAndWhichElementStandsForTheWindow) {
  struct Case {
    const char* doctype;
    const char16_t* compatMode;
    LONG documentMode;
  } cases[] = {
      {"<!DOCTYPE html>", u"CSS1Compat", 11},
      {"<!-- before --> <!doctype HTML>", u"CSS1Compat", 11},
      {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">", u"BackCompat", 5},
      {"", u"BackCompat", 5},
  };
  int page = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doctype);
    // Each case has its own path, mode0 to mode3, so waiting for the address cannot accept the
    // previous case's page.
    IDispatch* document = Show("/mode" + std::to_string(page++) + ".html", std::string(c.doctype) + "<html>" + kTallBody);
    ASSERT_TRUE(document);
    ATL::CComVariant mode = ByName(document, u"compatMode");
    ASSERT_EQ(mode.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(mode.bstrVal), c.compatMode);
    EXPECT_EQ(ByName(document, u"documentMode").lVal, c.documentMode);
    ATL::CComVariant root = ByName(document, u"documentElement");
    ASSERT_EQ(root.vt, VT_DISPATCH);
    IHTMLElement2* html = Second(root.pdispVal);
    ASSERT_TRUE(html);
    LONG clientHeight = 0, scrollHeight = 0, top = 0;
    html->get_clientHeight(&clientHeight);
    html->get_scrollHeight(&scrollHeight);
    // 500 lies within the possible 2000 - 300 = 1700, so where the root scrolls, the same number
    // is read back.
    html->put_scrollTop(500);
    html->get_scrollTop(&top);
    const bool standards = c.documentMode == 11;
    // In standards mode the root is the window: the view's height, the page's height, and it
    // scrolls; in quirks mode it is only its box, which does not scroll.
    EXPECT_EQ(clientHeight == 300, standards) << clientHeight;
    EXPECT_EQ(scrollHeight, 2000);
    EXPECT_EQ(top, standards ? 500 : 0);
    html->Release();
  }
}

TEST_F(WebPageModes, TheOpticalZoomIsSetAndAnsweredWithinItsRange) {
  Show("/zoom.html", std::string("<html>") + kTallBody);
  ATL::CComVariant zoom;
  // Without an input value the command only answers the present zoom, 100 for a page nobody has
  // scaled.
  ASSERT_EQ(browser_->ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, &zoom), S_OK);
  EXPECT_EQ(zoom.vt, VT_I4);
  EXPECT_EQ(zoom.lVal, 100);
  ATL::CComVariant wanted(150), outOfRange(5);
  EXPECT_EQ(browser_->ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &wanted, nullptr), S_OK);
  // 5 is refused, not moved to the nearest allowed zoom.
  EXPECT_EQ(browser_->ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &outOfRange, nullptr), E_INVALIDARG);
  // Emptied first, so that the 150 below can only come from the new answer; it also shows that the
  // refused 5 left the zoom alone.
  zoom.Clear();
  browser_->ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, &zoom);
  EXPECT_EQ(zoom.lVal, 150);
}

}  // namespace
