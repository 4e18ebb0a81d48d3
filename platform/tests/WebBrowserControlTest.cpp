// The WebBrowser control against pages of the loopback server: what it fetches, the events it
// sends in their order, how it fails, and what it paints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "LoopbackHttpServer.h"
#include "platform/com.h"
#include "platform/net/proxy.h"
#include "platform/net/urlcache.h"
#include "platform/net/urlmon.h"
#include "platform/net/zones.h"
#include "platform/testing/DibCanvas.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/user/window_extras.h"
#include "platform/utf16.h"
#include "platform/web.h"
#include "platform/web_host.h"
#include "platform/web_window.h"

namespace {

using tw::standins::LoopbackHttpServer;

// The value of style.css's #2e8b57 written as 0xRRGGBB. Pixel checks mask off the top byte of what
// the canvas returns before comparing with it.
constexpr std::uint32_t kSheetBackground = 0x2E8B57;
constexpr std::uint32_t kPictureColour = 0xE02020;

// A null BSTR stands for the empty string by COM convention, so it becomes "" here. The string is
// not freed; that stays with whoever owns it.
std::string Text(BSTR text) { return text ? tw::Utf16ToUtf8(reinterpret_cast<const char16_t*>(text)) : ""; }

// Event addresses may come as a plain string or as a by-reference VARIANT that holds the string.
// One level of reference is followed, and whatever is not a string in the end gives "".
std::string UrlArgument(const VARIANTARG& arg) {
  const VARIANT* value = arg.vt == (VT_VARIANT | VT_BYREF) ? arg.pvarVal : &arg;
  return value && value->vt == VT_BSTR ? Text(value->bstrVal) : "";
}

// One event as the sink saw it. What text holds depends on id, and it stays empty for events the
// sink does not unpack, such as the download ones; status keeps 0 except for navigation errors.
struct Event {
  DISPID id;
  std::string text;  // the address, the title or the status text
  LONG status = 0;   // NavigateError's
};

// Records what the control says; answers NewWindow3 by cancelling it.
class EventSink final : public tw::ComObject<EventSink, IDispatch> {
 public:
  // In order of arrival and not cleared between navigations, so counts taken from it run over the
  // whole test.
  std::vector<Event> events;

  STDMETHOD(GetTypeInfoCount)(UINT* count) override { *count = 0; return S_OK; }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // Unpacks the arguments a test may ask about and appends the event. IDispatch passes arguments
  // last first: BeforeNavigate2 has seven and its address is the second, so it is found at index 7
  // - 1 - 1 = 5. Events without a case are still recorded, with their id alone, so that order and
  // counts can be checked.
  STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    Event event{id, ""};
    VARIANTARG* args = params->rgvarg;
    switch (id) {
      case DISPID_BEFORENAVIGATE2: event.text = UrlArgument(args[5]); break;
      case DISPID_NAVIGATECOMPLETE2:
      case DISPID_DOCUMENTCOMPLETE: event.text = UrlArgument(args[0]); break;
      case DISPID_TITLECHANGE:
      case DISPID_STATUSTEXTCHANGE: event.text = Text(args[0].bstrVal); break;
      case DISPID_NEWWINDOW3:
        // Of NewWindow3's five arguments the address is the last, index 0, and the cancel flag the
        // second, index 3. Setting the flag refuses the new window, which lets tests expect that
        // the target page is not fetched.
        event.text = Text(args[0].bstrVal);
        *args[3].pboolVal = VARIANT_TRUE;
        break;
      case DISPID_NAVIGATEERROR:
        // NavigateError passes five arguments; the address is the second, index 3, and the status
        // code the fourth, index 1, itself a by-reference VARIANT.
        event.text = UrlArgument(args[3]);
        event.status = args[1].pvarVal->lVal;
        break;
      default: break;
    }
    events.push_back(event);
    return S_OK;
  }

  // Filters the record down to the wanted ids but keeps arrival order and repeats, so comparing
  // the result with a list checks order and number at once.
  std::vector<DISPID> Ids(std::initializer_list<DISPID> wanted) const {
    std::vector<DISPID> ids;
    for (const Event& e : events) {
      if (std::find(wanted.begin(), wanted.end(), e.id) != wanted.end()) ids.push_back(e.id);
    }
    return ids;
  }
  // Searches from the newest event back and returns a copy, which stays valid when further events
  // make the vector grow. It is empty when no such event has come.
  std::optional<Event> Last(DISPID id) const {
    for (auto e = events.rbegin(); e != events.rend(); ++e) {
      if (e->id == id) return *e;
    }
    return std::nullopt;
  }
  int Count(DISPID id) const {
    return static_cast<int>(std::count_if(events.begin(), events.end(), [id](const Event& e) { return e.id == id; }));
  }
};

// The host's ambient properties: only the download control.
class Ambient final : public tw::ComObject<Ambient, IDispatch> {
 public:
  explicit Ambient(DWORD flags) : flags_(flags) {}
  STDMETHOD(GetTypeInfoCount)(UINT* count) override { *count = 0; return S_OK; }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
    // Every other property is reported as not found, so the download flags are the one thing this
    // host decides for the control.
    if (id != DISPID_AMBIENT_DLCONTROL) return DISP_E_MEMBERNOTFOUND;
    result->vt = VT_I4;
    result->lVal = static_cast<LONG>(flags_);
    return S_OK;
  }

 private:
  DWORD flags_;
};

// A square 32-bit BMP file of one colour.
std::string SolidBmp(int size, std::uint32_t rgb) {
  std::string file;
  // Writes the low bytes first, as BMP wants: put(54, 4) gives the bytes 36 00 00 00 in
  // hexadecimal. Asking for fewer bytes cuts the upper ones off.
  auto put = [&file](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  // Four bytes a pixel means rows are multiples of four already and need no padding. For size 30
  // this is 3600 bytes.
  const std::uint32_t pixels = static_cast<std::uint32_t>(size * size * 4);
  file += "BM";
  // The 14-byte file header and the 40-byte info header come before the pixels, hence 54, which is
  // also the pixel offset written below. A picture of size 30 makes a file of 3654 bytes.
  put(54 + pixels, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(size, 4);
  put(size, 4);
  put(1, 2);
  put(32, 2);
  put(0, 4);
  put(pixels, 4);
  put(2835, 4);
  put(2835, 4);
  put(0, 4);
  put(0, 4);
  // The opaque top byte lands last, so a pixel is stored as blue, green, red, alpha. With a single
  // colour the bottom-up row order of the format makes no difference.
  for (int i = 0; i < size * size; ++i) put(0xFF000000u | rgb, 4);
  return file;
}

// Gives each test a loopback server with a small site, a WebBrowser control and a sink advised on
// its events. A usual test calls Attach to place the control in the window, Go to start a
// navigation and WaitFor to pump messages until the wanted event has come; after that it looks at
// the page, the sink or the requests. The server's handler and the test share the request records
// under lock_.
class WebBrowserControl : public ::testing::Test {
 protected:
  void SetUp() override {
    // S_OK, not S_FALSE, is required: COM must not be initialised yet on this thread, so the
    // CoUninitialize of the test before has to have balanced its own call.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    // Answers in a fixed order: a response set with Answer comes first, then the hold for the
    // hanging page, and an empty result leaves the request to the pages added below. The request
    // is recorded before any of this, so Saw is true even while the server is still holding its
    // answer.
    server_.SetHandler([this](const tw::standins::LoopbackRequest& request) -> std::optional<std::string> {
      {
        // The lock covers just this block. HoldUntilLetGo takes the same mutex, which is not
        // recursive, so calling it with the lock held would block the thread on itself.
        std::lock_guard<std::mutex> hold(lock_);
        seen_.push_back(request.target);
        heads_[request.target] = request.head;
        if (auto answer = answers_.find(request.target); answer != answers_.end()) return answer->second;
      }
      if (request.target == "/hang.html") HoldUntilLetGo();
      return std::nullopt;
    });
    // BASE sends the sheet and the picture to /site/.
    server_.AddPage("/index.html",
                    "<html><head><title>First page</title><base href=\"/site/\">"
                    "<link rel=\"stylesheet\" href=\"style.css\"></head><body>"
                    "<a id=\"next\" href=\"/next.html\">NEXT</a>"
                    "<a id=\"pop\" href=\"/pop.html\" target=\"_blank\">POP</a>"
                    "<h1>Heading text</h1><img src=\"pic.bmp\">"
                    "<iframe src=\"/frame.html\" width=\"100\" height=\"60\"></iframe></body></html>");
    // The frame's sheet name is relative and has to resolve against the frame's own address, not
    // against the outer page's BASE. Text and background share one colour, so the glyph leaves no
    // other pixels in the box when the paint test counts them.
    server_.AddPage("/frame.html",
                    "<html><head><link rel=\"stylesheet\" href=\"frame.css\"></head>"
                    "<body><div>x</div></body></html>");
    server_.AddPage("/frame.css", "body { margin: 0 } div { height: 60px; background-color: #ffff00; color: #ffff00 }",
                    "text/css");
    server_.AddPage("/site/style.css",
                    "html, body { background-color: #2e8b57; margin: 0; }\n"
                    "a { display: block; height: 40px; }\n"
                    "h1 { color: #101010; font-size: 40px; }\n",
                    "text/css");
    server_.AddPage("/site/pic.bmp", SolidBmp(30, kPictureColour), "image/bmp");
    server_.AddPage("/next.html", "<html><head><title>Next page</title></head><body>next</body></html>");
    // Started after the pages and the handler are in place; tests may still add pages and answers
    // while it runs.
    ASSERT_TRUE(server_.Start());
    ASSERT_EQ(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2,
                               reinterpret_cast<void**>(&browser_)),
              S_OK);
    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(browser_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
    // The connection point is kept for the whole test because TearDown needs it to unadvise, while
    // the container served its purpose and is released at once.
    ASSERT_EQ(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point_), S_OK);
    container->Release();
    ASSERT_EQ(point_->Advise(sink_.Get(), &cookie_), S_OK);
  }

  // Undoes what SetUp managed to do. It also runs when an assertion ended SetUp early, hence the
  // null checks, which cover a test that released the control itself as well. COM is shut down
  // last, after the interfaces held here are gone.
  void TearDown() override {
    // Comes first so that a request still held by the server's handler is let through before the
    // control goes.
    LetGo();
    if (point_) {
      point_->Unadvise(cookie_);
      point_->Release();
    }
    if (browser_) browser_->Release();
    CoUninitialize();
  }

  // Places the control in the 400 by 300 area that the tests' canvases match, so canvas
  // coordinates are the control's client coordinates. The optional ambient object is the host the
  // control asks for its properties. An assertion failing in here ends this helper, not the
  // calling test.
  void Attach(IDispatch* ambient = nullptr) {
    ASSERT_EQ(tw::web::AttachWebBrowser(browser_, window_, RECT{0, 0, 400, 300}, ambient), S_OK);
  }

  // Starts a navigation and returns without waiting for the page; callers follow with WaitFor. The
  // address string belongs to this method and is freed after the call.
  void Go(const std::string& url) {
    std::u16string wide = tw::Utf8ToUtf16(url);
    BSTR address = SysAllocString(reinterpret_cast<LPCOLESTR>(wide.c_str()));
    ASSERT_EQ(browser_->Navigate(address, nullptr, nullptr, nullptr, nullptr), S_OK);
    SysFreeString(address);
  }

  // Pumps messages until the sink has seen at least count events of this kind since the test
  // began. As the record is not cleared, the second page of a test is awaited with 2 and the third
  // with 3; with 1 the wait would end at once on the first page's event.
  bool WaitFor(DISPID id, int count = 1) {
    return tw::testing::PumpUntil([&] { return sink_->Count(id) >= count; });
  }

  bool Saw(const std::string& target) {
    std::lock_guard<std::mutex> hold(lock_);
    return std::find(seen_.begin(), seen_.end(), target) != seen_.end();
  }
  // Counts exact matches of the request target, so a repeated fetch shows up where Saw would just
  // say yes.
  int Requests(const std::string& target) {
    std::lock_guard<std::mutex> hold(lock_);
    return static_cast<int>(std::count(seen_.begin(), seen_.end(), target));
  }
  // The whole response the server gives for `target` from now on.
  void Answer(const std::string& target, const std::string& response) {
    // Taken because the server is already running and its handler reads this map. A later answer
    // for the same target replaces the earlier one.
    std::lock_guard<std::mutex> hold(lock_);
    answers_[target] = response;
  }
  // The value of the Cookie header of the last request for `target`; empty without one.
  std::string CookieSent(const std::string& target) {
    std::lock_guard<std::mutex> hold(lock_);
    // A target that was not asked for gets an empty head here, in which the search below finds
    // nothing, so the result is empty too.
    const std::string& head = heads_[target];
    const std::size_t at = head.find("\r\nCookie: ");
    if (at == std::string::npos) return {};
    // Skips the ten characters of the marker, line break included. From a head with the line
    // "Cookie: session=abc" the part up to the next line break remains, session=abc.
    const std::size_t start = at + 10;
    return head.substr(start, head.find("\r\n", start) - start);
  }

  // Presses and releases at a client position of the control's inner window. SendMessageW returns
  // after the window has handled the message, so what the control reports while handling it is
  // already in the sink.
  void Click(int x, int y) {
    HWND server = tw::web::WebBrowserServerWindow(browser_);
    SendMessageW(server, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(server, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }

  // The page's document, with a reference for the caller; null when there is none.
  IHTMLDocument2* Document() {
    IDispatch* dispatch = nullptr;
    if (browser_->get_Document(&dispatch) != S_OK || !dispatch) return nullptr;
    IHTMLDocument2* document = nullptr;
    // Asks for the typed interface and gives back the untyped reference, so one reference remains
    // and it is the caller's. If the query fails, document stays null and so does the result.
    dispatch->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document));
    dispatch->Release();
    return document;
  }

  std::string LocationName() {
    // Starts as null, which Text turns into "" and SysFreeString accepts, so a control without a
    // name needs no special case.
    BSTR name = nullptr;
    browser_->get_LocationName(&name);
    std::string text = Text(name);
    SysFreeString(name);
    return text;
  }

  // A request for /hang.html is answered once the test lets go, or after the wait bound.
  void HoldUntilLetGo() {
    std::unique_lock<std::mutex> hold(lock_);
    // The condition is checked before sleeping, so a LetGo that came earlier is not missed. The
    // time bound keeps a failed test from holding the server's thread for good, and answered_ is
    // set whether the wait was let go or ran out.
    letGo_.wait_for(hold, tw::testing::kWaitBound, [this] { return letGoNow_; });
    answered_ = true;
  }
  void LetGo() {
    {
      // Setting the flag under the lock keeps it from slipping in between the waiter's check and
      // its sleep. Repeating the call is harmless, and happens when a test lets go and TearDown
      // does so again.
      std::lock_guard<std::mutex> hold(lock_);
      letGoNow_ = true;
    }
    letGo_.notify_all();
  }
  bool Answered() {
    std::lock_guard<std::mutex> hold(lock_);
    return answered_;
  }

  LoopbackHttpServer server_;
  // Guards seen_, heads_, answers_, letGoNow_ and answered_, which the server's handler and the
  // test both use. The sink's events are not covered by it.
  std::mutex lock_;
  std::condition_variable letGo_;
  bool letGoNow_ = false;
  bool answered_ = false;
  std::vector<std::string> seen_;
  std::map<std::string, std::string> heads_;    // target: the last request's head
  std::map<std::string, std::string> answers_;  // target: the whole response
  tw::testing::TestWindow window_{tw::testing::TestWindowOptions{WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 420, 340}};
  IWebBrowser2* browser_ = nullptr;
  IConnectionPoint* point_ = nullptr;
  // The token Advise returned; Unadvise needs the same value to find the sink again.
  DWORD cookie_ = 0;
  tw::ComRef<EventSink> sink_ = EventSink::Make();
};

TEST_F(WebBrowserControl, PageWithSheetBaseImageAndFrameCompletesWithItsEventsInOrder) {
  Attach();
  Go(server_.Url("/index.html"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE));
  // The list is exact: one of each event in this order. The page has a frame with a page of its
  // own, so the frame's load must not send the sink navigation events. Status texts are left out
  // of the comparison.
  EXPECT_EQ(sink_->Ids({DISPID_BEFORENAVIGATE2, DISPID_DOWNLOADBEGIN, DISPID_NAVIGATECOMPLETE2, DISPID_TITLECHANGE,
                        DISPID_DOWNLOADCOMPLETE, DISPID_DOCUMENTCOMPLETE}),
            (std::vector<DISPID>{DISPID_BEFORENAVIGATE2, DISPID_DOWNLOADBEGIN, DISPID_NAVIGATECOMPLETE2,
                                 DISPID_TITLECHANGE, DISPID_DOWNLOADCOMPLETE, DISPID_DOCUMENTCOMPLETE}));
  EXPECT_EQ(sink_->Last(DISPID_BEFORENAVIGATE2)->text, server_.Url("/index.html"));
  EXPECT_EQ(sink_->Last(DISPID_DOCUMENTCOMPLETE)->text, server_.Url("/index.html"));
  EXPECT_EQ(sink_->Last(DISPID_TITLECHANGE)->text, "First page");
  EXPECT_TRUE(Saw("/site/style.css"));
  EXPECT_TRUE(Saw("/site/pic.bmp"));
  EXPECT_TRUE(Saw("/frame.html"));
  EXPECT_TRUE(Saw("/frame.css"));  // the frame's own sheet, from the frame's address
  EXPECT_EQ(LocationName(), "First page");
  // Both variables start with a value other than the expected one, so a call that wrote nothing
  // would fail the checks.
  READYSTATE state = READYSTATE_UNINITIALIZED;
  VARIANT_BOOL busy = VARIANT_TRUE;
  browser_->get_ReadyState(&state);
  browser_->get_Busy(&busy);
  EXPECT_EQ(state, READYSTATE_COMPLETE);
  EXPECT_EQ(busy, VARIANT_FALSE);
}

TEST_F(WebBrowserControl, TheDocumentAnswersForItsPageAndItsTitleCanBeSet) {
  Attach();
  // A made-up non-null pointer, so the check proves that the call itself wrote null. It is
  // compared and not followed.
  IDispatch* none = reinterpret_cast<IDispatch*>(1);
  ASSERT_EQ(browser_->get_Document(&none), S_OK);
  EXPECT_EQ(none, nullptr);  // nothing shown yet
  Go(server_.Url("/index.html"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE));
  IHTMLDocument2* document = Document();
  ASSERT_NE(document, nullptr);
  // Takes the getter as a pointer to member, so each string property goes through the same call,
  // copy and free.
  auto text = [document](HRESULT (STDMETHODCALLTYPE IHTMLDocument2::*get)(BSTR*)) {
    BSTR value = nullptr;
    EXPECT_EQ((document->*get)(&value), S_OK);
    std::string result = Text(value);
    SysFreeString(value);
    return result;
  };
  EXPECT_EQ(text(&IHTMLDocument2::get_title), "First page");
  EXPECT_EQ(text(&IHTMLDocument2::get_URL), server_.Url("/index.html"));
  EXPECT_EQ(text(&IHTMLDocument2::get_readyState), "complete");
  // The domain is the host alone; the server's port, which is part of the page's address, is not
  // in it.
  EXPECT_EQ(text(&IHTMLDocument2::get_domain), "127.0.0.1");
  BSTR title = SysAllocString(u"Renamed");
  EXPECT_EQ(document->put_title(title), S_OK);
  SysFreeString(title);
  // Read without pumping messages in between, so put_title has to send the event before it
  // returns.
  EXPECT_EQ(sink_->Last(DISPID_TITLECHANGE)->text, "Renamed");
  EXPECT_EQ(LocationName(), "Renamed");
  document->Release();
}

// Calls one string getter of an element and frees the string it returned. A failing getter is
// reported, and the text is then empty as long as the getter left the pointer null.
std::string ElementText(IHTMLElement* element, HRESULT (STDMETHODCALLTYPE IHTMLElement::*get)(BSTR*)) {
  BSTR value = nullptr;
  EXPECT_EQ((element->*get)(&value), S_OK);
  std::string text = Text(value);
  SysFreeString(value);
  return text;
}

TEST_F(WebBrowserControl, TheDocumentsElementsAnswerForTheirTagsTextMarkupAndPlace) {
  Attach();
  Go(server_.Url("/index.html"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE));
  IHTMLDocument2* document = Document();
  ASSERT_NE(document, nullptr);

  IHTMLElement* heading = nullptr;
  // The two links are blocks 40 pixels high and fill rows 0 to 79. The heading follows with its
  // own margin above, and row 130 falls within its 40-pixel text.
  ASSERT_EQ(document->elementFromPoint(20, 130, &heading), S_OK);
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(ElementText(heading, &IHTMLElement::get_tagName), "H1");
  EXPECT_EQ(ElementText(heading, &IHTMLElement::get_innerText), "Heading text");
  EXPECT_EQ(ElementText(heading, &IHTMLElement::get_outerHTML), "<h1>Heading text</h1>");
  IHTMLElement* body = nullptr;
  ASSERT_EQ(heading->get_parentElement(&body), S_OK);
  EXPECT_EQ(ElementText(body, &IHTMLElement::get_tagName), "BODY");
  std::string markup = ElementText(body, &IHTMLElement::get_innerHTML);
  EXPECT_NE(markup.find("<img src=\"pic.bmp\">"), std::string::npos) << markup;
  // The page writes id before href but the markup read back has href first: attributes come in the
  // control's order, while their values stay as written, as the picture's relative src shows too.
  EXPECT_NE(markup.find("<a href=\"/next.html\" id=\"next\">NEXT</a>"), std::string::npos) << markup;
  VARIANT_BOOL inside = VARIANT_FALSE;
  EXPECT_EQ(body->contains(heading, &inside), S_OK);
  EXPECT_EQ(inside, VARIANT_TRUE);
  heading->Release();
  body->Release();

  IHTMLElement* link = nullptr;
  ASSERT_EQ(document->elementFromPoint(10, 10, &link), S_OK);
  EXPECT_EQ(ElementText(link, &IHTMLElement::get_id), "next");
  VARIANT href;
  // Capitals on purpose: the attribute must be found whatever the case. The flag 0 below asks for
  // the resolved address; the second reading passes 2 to get the text of the page.
  BSTR name = SysAllocString(u"HREF");
  ASSERT_EQ(link->getAttribute(name, 0, &href), S_OK);
  SysFreeString(name);
  ASSERT_EQ(href.vt, VT_BSTR);
  EXPECT_EQ(Text(href.bstrVal), server_.Url("/next.html"));  // whole, as the link leads
  VariantClear(&href);
  name = SysAllocString(u"href");
  ASSERT_EQ(link->getAttribute(name, 2, &href), S_OK);  // as written
  SysFreeString(name);
  EXPECT_EQ(Text(href.bstrVal), "/next.html");
  VariantClear(&href);
  LONG width = 0;
  EXPECT_EQ(link->get_offsetWidth(&width), S_OK);
  EXPECT_GT(width, 0);
  // Starts a navigation by itself, so the next wait asks for a second completed document. The
  // element and the document are released before messages are pumped for it.
  EXPECT_EQ(link->click(), S_OK);  // follows the link as a user's click does
  link->Release();
  document->Release();
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE, 2));
  EXPECT_EQ(LocationName(), "Next page");
}

TEST_F(WebBrowserControl, ABodyRewrittenFromItsOwnMarkupKeepsItsStyleSheetAndScriptAsWritten) {
  server_.AddPage("/inline.html",
                  "<html><body style=\"margin:0\"><style media=\"screen\">div > p { background-color: #00ff00; "
                  "height: 50px }</style><div><p>x</p></div><script type=\"text/x\">if (a < b && c) go(\"&amp;\");"
                  "</script></body></html>");
  Attach();
  Go(server_.Url("/inline.html"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE));
  HWND server = tw::web::WebBrowserServerWindow(browser_);
  // Paints the window into a fresh bitmap and looks at one pixel. The sheet gives the paragraph a
  // height of 50 pixels; row 60 lies below where its single line of text would end, so the pixel
  // is green just when the sheet is in force. A failed print counts as not painted, which lets the
  // same test serve as a pump condition later.
  auto paragraphPainted = [server] {
    tw::testing::DibCanvas canvas(400, 300);
    UpdateWindow(server);
    return PrintWindow(server, canvas.dc, PW_CLIENTONLY) && (canvas.At(200, 60) & 0xFFFFFF) == 0x00FF00;
  };
  EXPECT_TRUE(paragraphPainted());
  IHTMLDocument2* document = Document();
  ASSERT_NE(document, nullptr);
  IHTMLElement* body = nullptr;
  ASSERT_EQ(document->get_body(&body), S_OK);
  const std::string markup = ElementText(body, &IHTMLElement::get_innerHTML);
  // Style and script content is raw text in HTML: the > and the && come back unescaped, and the
  // &amp; inside the script is not decoded either. Escaping them would change the sheet and the
  // script when the markup is put back.
  EXPECT_NE(markup.find("<style media=\"screen\">div > p { background-color: #00ff00; height: 50px }</style>"),
            std::string::npos)
      << markup;
  EXPECT_NE(markup.find("<script type=\"text/x\">if (a < b && c) go(\"&amp;\");</script>"), std::string::npos)
      << markup;
  // The sheet and the script are part of the markup but not of the text, which leaves the
  // paragraph's single letter.
  EXPECT_EQ(ElementText(body, &IHTMLElement::get_innerText), "x");
  // SysAllocString copies the characters, so the temporary string may end with this statement.
  BSTR again = SysAllocString(reinterpret_cast<LPCOLESTR>(tw::Utf8ToUtf16(markup).c_str()));
  ASSERT_EQ(body->put_innerHTML(again), S_OK);
  SysFreeString(again);
  // Writing the markup back and reading it again has to give the same text, so a page may do this
  // repeatedly without its markup changing.
  EXPECT_EQ(ElementText(body, &IHTMLElement::get_innerHTML), markup);
  body->Release();
  document->Release();
  // The sheet still paints the paragraph once the page is laid out again.
  EXPECT_TRUE(tw::testing::PumpUntil(paragraphPainted));
}

TEST_F(WebBrowserControl, WheelNotchesBringATallPagesLowerBandIntoView) {
  server_.AddPage("/tall.html",
                  "<html><body style=\"margin:0\"><div style=\"height:1000px;background-color:#ff0000\"></div>"
                  "<div style=\"height:1000px;background-color:#0000ff\"></div></body></html>");
  Attach();
  Go(server_.Url("/tall.html"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE));
  HWND server = tw::web::WebBrowserServerWindow(browser_);
  // Takes a new picture of the window at each call, so the same expression can be compared before
  // and after scrolling.
  auto centre = [&] {
    tw::testing::DibCanvas canvas(400, 300);
    UpdateWindow(server);
    EXPECT_TRUE(PrintWindow(server, canvas.dc, PW_CLIENTONLY));
    return canvas.At(200, 150) & 0xFFFFFF;
  };
  EXPECT_EQ(centre(), 0xFF0000u);
  // The page is 2000 pixels high and turns blue at 1000. The centre is row 150, so it shows blue
  // once the window has scrolled 850 or more, which twelve notches reach if each moves about 71
  // pixels. At the very end, 2000 - 300 = 1700, the centre is still blue.
  for (int notch = 0; notch < 12; ++notch) {
    SendMessageW(server, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(200, 150));
  }
  EXPECT_EQ(centre(), 0x0000FFu);
  SendMessageW(server, WM_KEYDOWN, 0x24, 0);  // Home
  EXPECT_EQ(centre(), 0xFF0000u);
}

TEST_F(WebBrowserControl, PaintsTheSheetsBackgroundTheDarkHeadingTheImageAndTheFrame) {
  Attach();
  Go(server_.Url("/index.html"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE));
  HWND server = tw::web::WebBrowserServerWindow(browser_);
  tw::testing::DibCanvas canvas(400, 300);
  UpdateWindow(server);
  ASSERT_TRUE(PrintWindow(server, canvas.dc, PW_CLIENTONLY));
  // Each part of the page has a colour of its own, so counting pixels of one exact colour measures
  // one part. Blended glyph edges fall outside every count, which is why the heading has a loose
  // lower bound while the picture and the frame are exact.
  int background = 0, dark = 0, picture = 0, frame = 0;
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 400; ++x) {
      std::uint32_t pixel = canvas.At(x, y) & 0xFFFFFF;
      background += pixel == kSheetBackground;
      dark += pixel == 0x101010;
      picture += pixel == kPictureColour;
      frame += pixel == 0xFFFF00;
    }
  }
  EXPECT_GT(background, 400 * 300 / 2);
  EXPECT_GT(dark, 50);  // the heading's glyphs
  // The picture is 30 pixels square and is expected unscaled and uncovered: 900 pixels, no more
  // and no fewer.
  EXPECT_EQ(picture, 30 * 30);
  EXPECT_EQ(frame, 100 * 60);  // the frame's page fills its box inside the border
}

TEST_F(WebBrowserControl, APageFramingItselfStopsAFewFramesDeep) {
  int served = 0;
  server_.AddPage("/self.html", "<html><body><iframe src=\"/self.html\"></iframe></body></html>");
  Attach();
  Go(server_.Url("/self.html"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE));
  {
    std::lock_guard<std::mutex> hold(lock_);
    served = static_cast<int>(std::count(seen_.begin(), seen_.end(), "/self.html"));
  }
  // At least 2 shows that the page was loaded into its own frame once; the upper bound shows that
  // the nesting ends and the document still completes.
  EXPECT_GE(served, 2);
  EXPECT_LE(served, 5);  // the page and at most four frames inside each other
}

TEST_F(WebBrowserControl, TheBodysBackgroundFillsTheWholeWindowOutsideItsMargins) {
  server_.AddPage("/short.html", "<html><body style=\"margin:30px;background-color:#2e8b57\">short</body></html>");
  Attach();
  Go(server_.Url("/short.html"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE));
  HWND server = tw::web::WebBrowserServerWindow(browser_);
  tw::testing::DibCanvas canvas(400, 300);
  UpdateWindow(server);
  ASSERT_TRUE(PrintWindow(server, canvas.dc, PW_CLIENTONLY));
  // Both points lie inside the 30-pixel margin, at 2 pixels from the left and top edges and near
  // the opposite corner. The body's own box does not reach them, so the colour there must have
  // been spread over the whole window.
  for (POINT corner : {POINT{2, 2}, POINT{397, 297}}) {
    EXPECT_EQ(canvas.At(corner.x, corner.y) & 0xFFFFFF, kSheetBackground) << corner.x << "," << corner.y;
  }
}

TEST_F(WebBrowserControl, WithoutImageDownloadInTheHostsControlNoImageIsFetched) {
  // The flags name no image download, and a host that answers the property is taken at its word.
  // The sheet is still fetched, which shows that the flag concerns pictures alone.
  tw::ComRef<Ambient> ambient = Ambient::Make(DWORD{DLCTL_NO_SCRIPTS});
  Attach(ambient.Get());
  Go(server_.Url("/index.html"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE));
  EXPECT_TRUE(Saw("/site/style.css"));
  EXPECT_FALSE(Saw("/site/pic.bmp"));
}

TEST_F(WebBrowserControl, ALinkClickBringsTheNextPageAndBackBringsTheFirst) {
  Attach();
  Go(server_.Url("/index.html"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE));
  Click(20, 20);  // the first link, a block at the top
  // Each completed load counts once more: the click makes 2, going back 3 and going forward 4. The
  // failed GoBack in between adds none.
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE, 2));
  EXPECT_TRUE(Saw("/next.html"));
  EXPECT_EQ(sink_->Last(DISPID_TITLECHANGE)->text, "Next page");
  ASSERT_EQ(browser_->GoBack(), S_OK);
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE, 3));
  EXPECT_EQ(LocationName(), "First page");
  EXPECT_EQ(browser_->GoBack(), E_FAIL);  // nothing before the first page
  ASSERT_EQ(browser_->GoForward(), S_OK);
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE, 4));
  EXPECT_EQ(LocationName(), "Next page");
}

// The titles of the travel log's entries in `flags`' order.
std::vector<std::string> EntryTitles(ITravelLogStg* log, TLENUMF flags) {
  std::vector<std::string> titles;
  IEnumTravelLogEntry* entries = nullptr;
  // A failure gives the same empty list as a log without entries in that direction.
  if (FAILED(log->EnumEntries(flags, &entries))) return titles;
  ITravelLogEntry* entry = nullptr;
  // Fetches one entry at a time until the enumerator answers something other than S_OK at its end.
  // Each entry is released here, and its title, allocated with the COM task allocator, is freed
  // with CoTaskMemFree.
  while (entries->Next(1, &entry, nullptr) == S_OK) {
    LPOLESTR title = nullptr;
    entry->GetTitle(&title);
    titles.push_back(tw::Utf16ToUtf8(title ? title : u""));
    CoTaskMemFree(title);
    entry->Release();
  }
  entries->Release();
  return titles;
}

TEST_F(WebBrowserControl, TheTravelLogListsThePagesBehindAndTakesStoredEntriesBack) {
  server_.AddPage("/b.html", "<html><head><title>B</title></head><body>b</body></html>");
  Attach();
  Go(server_.Url("/index.html"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE));
  Go(server_.Url("/next.html"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE, 2));
  Go(server_.Url("/b.html"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE, 3));
  IServiceProvider* services = nullptr;
  ASSERT_EQ(browser_->QueryInterface(__uuidof(IServiceProvider), reinterpret_cast<void**>(&services)), S_OK);
  ITravelLogStg* log = nullptr;
  ASSERT_EQ(services->QueryService(SID_STravelLogCursor, __uuidof(ITravelLogStg), reinterpret_cast<void**>(&log)), S_OK);
  services->Release();
  // The entries behind come nearest first, so the list runs backwards through the visits. The
  // current page is in neither list.
  EXPECT_EQ(EntryTitles(log, TLEF_RELATIVE_BACK), (std::vector<std::string>{"Next page", "First page"}));
  EXPECT_TRUE(EntryTitles(log, TLEF_RELATIVE_FORE).empty());

  // Stored entries go in one next to the other from the current page outwards.
  ITravelLogEntry* stored = nullptr;
  // Without a reference entry the new one goes next to the current page. The second is placed
  // after the first by passing it along, which makes the order A, C ahead of the current page.
  ASSERT_EQ(log->CreateEntry(u"http://a.test/", u"A", nullptr, FALSE, &stored), S_OK);
  ITravelLogEntry* further = nullptr;
  ASSERT_EQ(log->CreateEntry(u"http://c.test/", u"C", stored, FALSE, &further), S_OK);
  EXPECT_EQ(EntryTitles(log, TLEF_RELATIVE_FORE), (std::vector<std::string>{"A", "C"}));
  DWORD all = 0;
  EXPECT_EQ(log->GetCount(TLEF_ABSOLUTE, &all), S_OK);
  // Two pages behind, the current one and the two stored entries ahead: 2 + 1 + 2 = 5.
  EXPECT_EQ(all, 5u);
  further->Release();
  stored->Release();

  // Travelling to an entry opens its page.
  ITravelLogEntry* first = nullptr;
  // Minus 2 counts from the current page: -1 is the second page visited and -2 the first.
  ASSERT_EQ(log->GetRelativeEntry(-2, &first), S_OK);
  ASSERT_EQ(log->TravelTo(first), S_OK);
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE, 4));
  EXPECT_EQ(LocationName(), "First page");
  // Travelling moves the position and drops nothing: the two pages that lay between and the two
  // stored entries are now all ahead, nearest first.
  EXPECT_EQ(EntryTitles(log, TLEF_RELATIVE_FORE), (std::vector<std::string>{"Next page", "B", "A", "C"}));
  first->Release();
  log->Release();
}

TEST_F(WebBrowserControl, TheCookiesAnAnswerSetsGoBackWithTheNextRequestsToItsSiteOnly) {
  // Four cookies with different reach: one for the session, one that lasts for an hour, one bound
  // to a path and one for a foreign domain. The last must not be kept, since the answering server
  // is not in that domain.
  Answer("/login.html", LoopbackHttpServer::MakeResponse(
                            200, "<html><head><title>In</title></head><body>in</body></html>",
                            "Set-Cookie: session=abc\r\nSet-Cookie: lasting=1; Max-Age=3600; Path=/\r\n"
                            "Set-Cookie: narrow=1; Path=/site\r\nSet-Cookie: foreign=1; Domain=example.com\r\n",
                            "text/html"));
  Attach();
  Go(server_.Url("/login.html"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE));
  // The cookies arrive with the answer to this request, so the request itself cannot carry them
  // yet.
  EXPECT_EQ(CookieSent("/login.html"), "");
  Go(server_.Url("/next.html"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE, 2));
  EXPECT_EQ(CookieSent("/next.html"), "session=abc; lasting=1");
  // The page's sheet and picture under /site/ carry the cookie of that path too, first.
  Go(server_.Url("/index.html"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE, 3));
  // The cookie with the longer path comes first, and the other two follow in the order they were
  // set.
  EXPECT_EQ(CookieSent("/site/style.css"), "narrow=1; session=abc; lasting=1");
  EXPECT_EQ(CookieSent("/site/pic.bmp"), "narrow=1; session=abc; lasting=1");
}

TEST_F(WebBrowserControl, TheZonesCookieSwitchesDecideWhichCookiesAreKept) {
  Answer("/login.html", LoopbackHttpServer::MakeResponse(
                            200, "<html><body>in</body></html>",
                            "Set-Cookie: session=abc\r\nSet-Cookie: lasting=1; Expires=Fri, 01 Jan 2100 00:00:00 GMT\r\n",
                            "text/html"));
  IInternetZoneManager* zones = nullptr;
  ASSERT_EQ(CoInternetCreateZoneManager(nullptr, &zones, 0), S_OK);
  // Writes one switch of the Internet zone. The assertion returns from the lambda and marks the
  // test as failed, but the calling loop goes on.
  auto set = [zones](DWORD action, DWORD policy) {
    ASSERT_EQ(zones->SetZoneActionPolicy(URLZONE_INTERNET, action, reinterpret_cast<BYTE*>(&policy), sizeof policy,
                                         URLZONEREG_DEFAULT),
              S_OK);
  };
  Attach();
  // Each row: the two switches of the Internet zone (the loopback address is in it), then a
  // visit that sets both cookies and one that shows what was kept of this round.
  const struct {
    DWORD lasting, session;
    const char* sent;
  } rows[] = {{URLPOLICY_DISALLOW, URLPOLICY_ALLOW, "session=abc"},
              {URLPOLICY_ALLOW, URLPOLICY_DISALLOW, "lasting=1"},
              {URLPOLICY_DISALLOW, URLPOLICY_DISALLOW, ""}};
  // Counts the completed documents expected so far. Each round loads two pages, so the waits run
  // from 1 to 6 and none is satisfied by an event of an earlier round.
  int pages = 0;
  for (const auto& row : rows) {
    // A lifetime of zero drops what an earlier round kept. Otherwise the cookie allowed in the
    // first round would still be sent in the second, whose switches refuse it.
    InternetSetCookieW(tw::Utf8ToUtf16(server_.Url("/")).c_str(), nullptr, u"session=; Max-Age=0");
    InternetSetCookieW(tw::Utf8ToUtf16(server_.Url("/")).c_str(), nullptr, u"lasting=; Max-Age=0");
    set(URLACTION_COOKIES, row.lasting);
    set(URLACTION_COOKIES_SESSION, row.session);
    Go(server_.Url("/login.html"));
    ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE, ++pages));
    Go(server_.Url("/next.html"));
    ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE, ++pages));
    // Looks at the latest request for this page, which the round just made. In the last round
    // nothing is kept, so the request must carry no cookie header.
    EXPECT_EQ(CookieSent("/next.html"), row.sent) << row.lasting << " " << row.session;
  }
  zones->Release();
}

TEST_F(WebBrowserControl, AFreshPictureIsTakenFromTheCacheOnTheNextVisitAndAStaleOneAskedForAgain) {
  constexpr std::uint32_t kStaleColour = 0x2020E0;
  // Three pictures with different cache rules: one fresh for an hour, one that must be checked
  // with the server at each use, and one that expired long ago. The first has a colour of its own
  // so that its pixels can be counted apart from the others.
  Answer("/fresh.bmp", LoopbackHttpServer::MakeResponse(200, SolidBmp(20, kPictureColour),
                                                        "Cache-Control: max-age=3600\r\n", "image/bmp"));
  Answer("/stale.bmp",
         LoopbackHttpServer::MakeResponse(200, SolidBmp(20, kStaleColour), "Cache-Control: no-cache\r\n", "image/bmp"));
  Answer("/gone.bmp", LoopbackHttpServer::MakeResponse(200, SolidBmp(20, kStaleColour),
                                                       "Expires: Thu, 01 Jan 1998 00:00:00 GMT\r\n", "image/bmp"));
  server_.AddPage("/pictures.html",
                  "<html><body style=\"margin:0\"><img src=\"/fresh.bmp\"><img src=\"/stale.bmp\">"
                  "<img src=\"/gone.bmp\"></body></html>");
  Attach();
  Go(server_.Url("/pictures.html"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE));
  // Leaving the page and coming back makes the third load a new visit instead of a repeat of the
  // page already shown.
  Go(server_.Url("/next.html"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE, 2));
  Go(server_.Url("/pictures.html"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE, 3));
  EXPECT_EQ(Requests("/fresh.bmp"), 1);
  EXPECT_EQ(Requests("/stale.bmp"), 2);
  EXPECT_EQ(Requests("/gone.bmp"), 2);
  EXPECT_EQ(Requests("/pictures.html"), 2);  // a page without expiry is asked for at each visit
  // The picture from the cache shows as the one from the server did.
  HWND server = tw::web::WebBrowserServerWindow(browser_);
  tw::testing::DibCanvas canvas(400, 300);
  UpdateWindow(server);
  ASSERT_TRUE(PrintWindow(server, canvas.dc, PW_CLIENTONLY));
  int fresh = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) fresh += (canvas.At(x, y) & 0xFFFFFF) == kPictureColour;
  // All 400 pixels must be there although the server sent this picture just once.
  EXPECT_EQ(fresh, 20 * 20);
  // A page the cache holds fresh is still asked for again by a refresh.
  Answer("/kept.html", LoopbackHttpServer::MakeResponse(200, "<html><body>kept</body></html>",
                                                        "Cache-Control: max-age=3600\r\n", "text/html"));
  Go(server_.Url("/kept.html"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE, 4));
  // An ordinary second visit is answered from the cache, so the count stays at 1 although the
  // document completes again. Refresh then goes past the still valid copy and raises it to 2.
  Go(server_.Url("/kept.html"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE, 5));
  EXPECT_EQ(Requests("/kept.html"), 1);
  ASSERT_EQ(browser_->Refresh(), S_OK);
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE, 6));
  EXPECT_EQ(Requests("/kept.html"), 2);
}

TEST_F(WebBrowserControl, ThroughTheSessionsProxyAPageAndItsPictureAreAskedOfTheProxy) {
  // The lock and the list are declared before the proxy whose handler uses them, so they are
  // destroyed after it.
  std::mutex proxyLock;
  std::vector<std::string> asked;
  LoopbackHttpServer proxy;
  proxy.SetHandler([&](const tw::standins::LoopbackRequest& request) -> std::optional<std::string> {
    {
      std::lock_guard<std::mutex> hold(proxyLock);
      asked.push_back(request.target);
    }
    // A proxy is asked with the whole address, not with a path, so the comparison includes the
    // scheme and the host.
    if (request.target == "http://proxied.test/pic.bmp")
      return LoopbackHttpServer::MakeResponse(200, SolidBmp(10, kPictureColour), "", "image/bmp");
    return LoopbackHttpServer::MakeResponse(
        200, "<html><head><title>Through the proxy</title></head><body><img src=\"pic.bmp\"></body></html>", "",
        "text/html");
  });
  ASSERT_TRUE(proxy.Start());
  // Only the http entry of the list is this proxy; the loopback server is reached directly.
  const std::string list = "https=127.0.0.1:1;http=127.0.0.1:" + std::to_string(proxy.port());
  // The same structure with plain char strings goes in and is read back below. The list must stay
  // alive for the duration of the call.
  INTERNET_PROXY_INFO info{INTERNET_OPEN_TYPE_PROXY, list.c_str(), "bypassed.test"};
  ASSERT_EQ(UrlMkSetSessionOption(INTERNET_OPTION_PROXY, &info, sizeof info, 0), S_OK);
  DWORD length = 0;
  // The usual two-step read: a call without a buffer fails but tells the needed length, and the
  // second call fills a buffer of that size.
  ASSERT_EQ(UrlMkGetSessionOption(INTERNET_OPTION_PROXY, nullptr, 0, &length, 0), E_OUTOFMEMORY);
  std::vector<char> stored(length);
  ASSERT_EQ(UrlMkGetSessionOption(INTERNET_OPTION_PROXY, stored.data(), length, &length, 0), S_OK);
  // A view into the stored bytes, so the vector has to outlive every use of it.
  const auto* read = reinterpret_cast<const INTERNET_PROXY_INFO*>(stored.data());
  EXPECT_EQ(read->dwAccessType, DWORD(INTERNET_OPEN_TYPE_PROXY));
  EXPECT_EQ(std::string(read->lpszProxy), list);
  EXPECT_EQ(std::string(read->lpszProxyBypass), "bypassed.test");
  Attach();
  Go("http://proxied.test/page.html");
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE));
  EXPECT_EQ(sink_->Last(DISPID_TITLECHANGE)->text, "Through the proxy");
  Go(server_.Url("/next.html"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE, 2));
  EXPECT_EQ(sink_->Last(DISPID_TITLECHANGE)->text, "Next page");
  {
    std::lock_guard<std::mutex> hold(proxyLock);
    // Exactly two requests reached the proxy, the page and its picture in that order. The page of
    // the loopback server loaded in between must not appear here, although it too is an http
    // address.
    EXPECT_EQ(asked, (std::vector<std::string>{"http://proxied.test/page.html", "http://proxied.test/pic.bmp"}));
  }
  // The proxy is a setting of the session and not of this control, so it is put back for whatever
  // runs later in the process.
  INTERNET_PROXY_INFO direct{INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr};
  EXPECT_EQ(UrlMkSetSessionOption(INTERNET_OPTION_PROXY, &direct, sizeof direct, 0), S_OK);
  // A size smaller than the structure is refused.
  EXPECT_EQ(UrlMkSetSessionOption(INTERNET_OPTION_PROXY, &direct, 4, 0), E_INVALIDARG);
}

TEST_F(WebBrowserControl, ThePageAndWhatItLoadsGoOutWithTheSessionsUserAgent) {
  // Reads one header from the recorded head in the same way as CookieSent; the marker is 14
  // characters long here. An empty result means no request or no such header.
  auto agentSent = [this](const std::string& target) {
    std::lock_guard<std::mutex> hold(lock_);
    const std::string& head = heads_[target];
    const std::size_t at = head.find("\r\nUser-Agent: ");
    if (at == std::string::npos) return std::string();
    const std::size_t start = at + 14;
    return head.substr(start, head.find("\r\n", start) - start);
  };
  char platform[512] = {};
  DWORD size = sizeof platform;
  // The default agent is read before the test sets its own, so the first page can be compared with
  // it.
  ASSERT_EQ(ObtainUserAgentString(0, platform, &size), S_OK);
  Attach();
  Go(server_.Url("/next.html"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE));
  EXPECT_EQ(agentSent("/next.html"), platform);
  char mine[] = "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.1; Tarnwick/1.0)";
  ASSERT_EQ(UrlMkSetSessionOption(URLMON_OPTION_USERAGENT, mine, DWORD(std::strlen(mine)), 0), S_OK);
  Go(server_.Url("/index.html"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE, 2));
  // The new agent has to go out with the page and with all that it pulls in: the sheet, the
  // picture and the frame's page.
  for (const char* target : {"/index.html", "/site/style.css", "/site/pic.bmp", "/frame.html"})
    EXPECT_EQ(agentSent(target), mine) << target;
}

TEST_F(WebBrowserControl, ABlankTargetAsksTheHostForANewWindowAndStays) {
  Attach();
  Go(server_.Url("/index.html"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE));
  Click(20, 60);  // the second link
  // Checked right after the click without pumping: the host is asked while the button release is
  // handled. The sink cancels the request, so no second navigation starts and the target is not
  // fetched.
  ASSERT_EQ(sink_->Count(DISPID_NEWWINDOW3), 1);
  EXPECT_EQ(sink_->Last(DISPID_NEWWINDOW3)->text, server_.Url("/pop.html"));
  EXPECT_EQ(sink_->Count(DISPID_BEFORENAVIGATE2), 1);
  EXPECT_FALSE(Saw("/pop.html"));
}

TEST_F(WebBrowserControl, AMissingPageAndARefusedPortGiveNavigateError) {
  LoopbackHttpServer gone;
  // A server is started just to obtain a port and stopped once its address is noted, so that the
  // connection to it is refused.
  ASSERT_TRUE(gone.Start());
  std::string refused = gone.Url("/index.html");
  gone.Stop();
  struct Case {
    // The expected status is of two kinds: the server's own HTTP code when it answered, and a URL
    // moniker error when no connection was made.
    std::string url;
    LONG status;
  } cases[] = {{server_.Url("/missing.html"), 404}, {refused, INET_E_CANNOT_CONNECT}};
  Attach();
  int errors = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    Go(c.url);
    ASSERT_TRUE(WaitFor(DISPID_NAVIGATEERROR, ++errors));
    EXPECT_EQ(sink_->Last(DISPID_NAVIGATEERROR)->text, c.url);
    EXPECT_EQ(sink_->Last(DISPID_NAVIGATEERROR)->status, c.status);
  }
  // A failed page sends the error event in place of the completed document, and the control must
  // not be left busy afterwards.
  EXPECT_EQ(sink_->Count(DISPID_DOCUMENTCOMPLETE), 0);
  VARIANT_BOOL busy = VARIANT_TRUE;
  browser_->get_Busy(&busy);
  EXPECT_EQ(busy, VARIANT_FALSE);
}

// Returns empty text when the clipboard cannot be opened or holds no Unicode text. The block stays
// the clipboard's property, so it is copied, unlocked and not freed, and the clipboard is closed
// on each path that opened it.
std::u16string ClipboardText() {
  std::u16string text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
    if (const void* bytes = GlobalLock(block)) {
      text = static_cast<const char16_t*>(bytes);
      GlobalUnlock(block);
    }
  }
  CloseClipboard();
  return text;
}

TEST_F(WebBrowserControl, DraggingAcrossTheHeadingSelectsItsTextForCopy) {
  Attach();
  Go(server_.Url("/index.html"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE));
  HWND server = tw::web::WebBrowserServerWindow(browser_);
  OLECMDF status{};
  ASSERT_EQ(browser_->QueryStatusWB(OLECMDID_COPY, &status), S_OK);
  // Supported without enabled: the command exists but has nothing to work on. After the drag the
  // same query must add the enabled flag.
  EXPECT_EQ(status, OLECMDF_SUPPORTED);  // nothing selected yet
  // The drag runs along the heading's line from the left edge to the last column of the window, so
  // the whole text lies between the press and the release. The moves carry the button flag, which
  // sets them apart from plain pointer movement.
  SendMessageW(server, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 130));
  SendMessageW(server, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 131));
  SendMessageW(server, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(399, 132));
  SendMessageW(server, WM_LBUTTONUP, 0, MAKELPARAM(399, 132));
  EXPECT_EQ(sink_->Count(DISPID_BEFORENAVIGATE2), 1);  // a drag is no click
  ASSERT_EQ(browser_->QueryStatusWB(OLECMDID_COPY, &status), S_OK);
  EXPECT_EQ(status, OLECMDF_SUPPORTED | OLECMDF_ENABLED);
  ASSERT_EQ(browser_->ExecWB(OLECMDID_COPY, OLECMDEXECOPT_DODEFAULT, nullptr, nullptr), S_OK);
  EXPECT_EQ(ClipboardText(), u"Heading text");
  ASSERT_EQ(browser_->ExecWB(OLECMDID_SELECTALL, OLECMDEXECOPT_DODEFAULT, nullptr, nullptr), S_OK);
  ASSERT_EQ(browser_->ExecWB(OLECMDID_COPY, OLECMDEXECOPT_DODEFAULT, nullptr, nullptr), S_OK);
  // Selecting everything gives the blocks in page order, joined by a Windows line break. The
  // picture has no text, and the word in the frame is not part of it.
  EXPECT_EQ(ClipboardText(), u"NEXT\r\nPOP\r\nHeading text");
}

TEST_F(WebBrowserControl, TheSelectionsMarkupKeepsItsLinksAsWrittenAndEscapesItsText) {
  server_.AddPage("/links.html",
                  "<html><body style=\"margin:0;font-size:20px\"><p>Tom &amp; <a href=\"a.html?x=1&amp;y=&quot;2&quot;\">"
                  "first <b>bold</b></a> then <a href=\"/b.html\">second</a></p><p>&lt;end&gt;</p></body></html>");
  Attach();
  Go(server_.Url("/links.html"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE));
  // With nothing selected the markup is empty, not null or a failure.
  EXPECT_EQ(tw::web::WebBrowserSelectedMarkup(browser_), u"");
  ASSERT_EQ(browser_->ExecWB(OLECMDID_SELECTALL, OLECMDEXECOPT_DODEFAULT, nullptr, nullptr), S_OK);
  // One A element for the link's two text pieces; the address's quotes and ampersand escaped.
  EXPECT_EQ(tw::web::WebBrowserSelectedMarkup(browser_),
            u"Tom &amp; <A href=\"a.html?x=1&amp;y=&quot;2&quot;\">first bold</A> then "
            u"<A href=\"/b.html\">second</A><BR>&lt;end&gt;");
}

TEST_F(WebBrowserControl, TheStatusTextNamesTheLinkUnderThePointer) {
  Attach();
  Go(server_.Url("/index.html"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE));
  HWND server = tw::web::WebBrowserServerWindow(browser_);
  SendMessageW(server, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
  // Tells whether there was such an event at all, since the next line reads from the result.
  ASSERT_TRUE(sink_->Last(DISPID_STATUSTEXTCHANGE));
  EXPECT_EQ(sink_->Last(DISPID_STATUSTEXTCHANGE)->text, server_.Url("/next.html"));
  // A point away from both links, which has to send an empty status text instead of leaving the
  // old address standing.
  SendMessageW(server, WM_MOUSEMOVE, 0, MAKELPARAM(300, 280));
  EXPECT_EQ(sink_->Last(DISPID_STATUSTEXTCHANGE)->text, "");
}

TEST_F(WebBrowserControl, ReleasingTheControlEndsALoadThatTheServerHasNotAnsweredAndLetsGoOfItsSinks) {
  tw::ComRef<EventSink> forgetful = EventSink::Make();
  DWORD forgotten = 0;
  // This sink is left advised on purpose: the control itself has to drop its reference when it
  // ends.
  ASSERT_EQ(point_->Advise(forgetful.Get(), &forgotten), S_OK);  // never unadvised
  Attach();
  Go(server_.Url("/hang.html"));
  // Waiting until the server has seen the request makes sure that the load is under way, held in
  // the handler, when the control is released.
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return Saw("/hang.html"); }));
  point_->Unadvise(cookie_);
  point_->Release();
  // Set to null, as browser_ is below, so that TearDown does not unadvise or release a second
  // time.
  point_ = nullptr;
  browser_->Release();  // the last reference: the control ends here
  browser_ = nullptr;
  // The server has not answered yet, so Release came back without waiting for the response.
  EXPECT_FALSE(Answered());
  LetGo();
  EXPECT_EQ(forgetful->AddRef(), 2u);  // the holder's and this one
  forgetful->Release();
}

// The folder name has spaces in it, so the address needs escaping while the paths given to the
// file system do not.
TEST_F(WebBrowserControl, AFilePageShowsWithItsSheetBesideIt) {
  std::string folder = ::testing::TempDir() + "web control page";
  std::filesystem::create_directories(folder);
  // The stream is a temporary that closes at the end of the statement, so the file is complete on
  // disk before the control reads it.
  std::ofstream(folder + "/page.html") << "<html><head><title>Local page</title>"
                                          "<link rel=\"stylesheet\" href=\"look.css\"></head><body>here</body></html>";
  std::ofstream(folder + "/look.css") << "body { margin: 0; background-color: #2e8b57 }";
  std::string url = "file://" + folder + "/page.html";
  // Replaces one space at a time. The replacement holds no space, so the loop ends when the last
  // one is gone.
  for (std::size_t at; (at = url.find(' ')) != std::string::npos;) url.replace(at, 1, "%20");
  Attach();
  Go(url);
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE));
  EXPECT_EQ(LocationName(), "Local page");
  HWND server = tw::web::WebBrowserServerWindow(browser_);
  tw::testing::DibCanvas canvas(400, 300);
  UpdateWindow(server);
  ASSERT_TRUE(PrintWindow(server, canvas.dc, PW_CLIENTONLY));
  EXPECT_EQ(canvas.At(200, 200) & 0xFFFFFF, kSheetBackground);
  Go("file://" + folder + "/missing.html");
  ASSERT_TRUE(WaitFor(DISPID_NAVIGATEERROR));
  // A missing file has no HTTP code to report, so the status is the error for a resource that was
  // not found.
  EXPECT_EQ(sink_->Last(DISPID_NAVIGATEERROR)->status, INET_E_RESOURCE_NOT_FOUND);
  std::filesystem::remove_all(folder);
}

TEST_F(WebBrowserControl, AboutBlankIsAnEmptyPageMadeWithoutAFetch) {
  Attach();
  Go("about:blank");
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE));
  EXPECT_EQ(sink_->Last(DISPID_DOCUMENTCOMPLETE)->text, "about:blank");
  EXPECT_EQ(sink_->Count(DISPID_NAVIGATEERROR), 0);
  BSTR url = nullptr;
  ASSERT_EQ(browser_->get_LocationURL(&url), S_OK);
  EXPECT_EQ(Text(url), "about:blank");
  SysFreeString(url);
}

TEST_F(WebBrowserControl, JavascriptAddressesGoDecodedToTheScriptHook) {
  std::u16string played;
  // Takes a copy of the script, since the view is not known to last beyond the call. The hook
  // refers to a local of this test and is therefore removed as soon as the address has been
  // opened.
  tw::web::SetScriptHook([&](IWebBrowser2*, std::u16string_view script, VARIANT*) {
    played = script;
    return S_OK;
  });
  Attach();
  Go("javascript:show(%22a%20b%22)");
  tw::web::SetScriptHook(nullptr);
  // Checked without pumping, so the hook must have run before Navigate returned. The escapes %22
  // and %20 arrive as a quote and a space. Such an address is no navigation, hence the count of 0
  // below.
  EXPECT_EQ(played, u"show(\"a b\")");
  EXPECT_EQ(sink_->Count(DISPID_BEFORENAVIGATE2), 0);
}


// A host's UI handler that records each context-menu request and answers it with `answer`.
class MenuHost final
    : public tw::ComObject<MenuHost, tw::AlsoAnswers<IDocHostUIHandlerDispatch, tw::kInterfaceId<IDispatch>>> {
 public:
  struct Request {
    DWORD kind;
    POINT point;
    std::string tag;
    HWND window = nullptr;
    DWORD copyState = 0;
    DWORD selectAllState = 0;
  };
  std::vector<Request> requests;
  // S_FALSE leaves the menu to the control, which then shows its own; S_OK says that the host has
  // dealt with it. Tests set it before the click.
  HRESULT answer = S_FALSE;

  STDMETHOD(GetTypeInfoCount)(UINT* count) override { *count = 0; return S_OK; }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
  // Records what the control passes while the call lasts. From object comes the element under the
  // pointer, from target the window and the state of two commands. An interface that is missing
  // leaves its part of the record at its start value, and each one obtained is released before
  // returning.
  STDMETHOD(ShowContextMenu)(DWORD kind, DWORD x, DWORD y, IUnknown* target, IDispatch* object,
                             HRESULT* result) override {
    // The position comes as unsigned numbers but is a screen point, so it is turned back to signed
    // and may be negative, as on a monitor to the left of the main one.
    Request request{kind, POINT{LONG(x), LONG(y)}, ""};
    IHTMLElement* element = nullptr;
    if (object && SUCCEEDED(object->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(&element)))) {
      BSTR tag = nullptr;
      element->get_tagName(&tag);
      request.tag = Text(tag);
      SysFreeString(tag);
      element->Release();
    }
    IOleWindow* window = nullptr;
    if (target && SUCCEEDED(target->QueryInterface(__uuidof(IOleWindow), reinterpret_cast<void**>(&window)))) {
      window->GetWindow(&request.window);
      window->Release();
    }
    IOleCommandTarget* commands = nullptr;
    if (target && SUCCEEDED(target->QueryInterface(__uuidof(IOleCommandTarget), reinterpret_cast<void**>(&commands)))) {
      // The flags start at 0 and are copied after a successful query, so 0 in the record means
      // that the state was not told.
      OLECMD states[2] = {{OLECMDID_COPY, 0}, {OLECMDID_SELECTALL, 0}};
      if (commands->QueryStatus(nullptr, 2, states, nullptr) == S_OK) {
        request.copyState = states[0].cmdf;
        request.selectAllState = states[1].cmdf;
      }
      commands->Release();
    }
    requests.push_back(request);
    *result = answer;
    return answer;
  }
  STDMETHOD(GetHostInfo)(DWORD*, DWORD*) override { return E_NOTIMPL; }
  STDMETHOD(ShowUI)(DWORD, IUnknown*, IUnknown*, IUnknown*, IUnknown*, HRESULT*) override { return S_OK; }
  STDMETHOD(HideUI)() override { return S_OK; }
  STDMETHOD(UpdateUI)() override { return S_OK; }
  STDMETHOD(EnableModeless)(VARIANT_BOOL) override { return S_OK; }
  STDMETHOD(OnDocWindowActivate)(VARIANT_BOOL) override { return S_OK; }
  STDMETHOD(OnFrameWindowActivate)(VARIANT_BOOL) override { return S_OK; }
  STDMETHOD(ResizeBorder)(LONG, LONG, LONG, LONG, IUnknown*, VARIANT_BOOL) override { return S_OK; }
  STDMETHOD(TranslateAccelerator)(DWORD_PTR, DWORD, DWORD_PTR, DWORD_PTR, BSTR, DWORD, HRESULT*) override {
    return S_FALSE;
  }
  STDMETHOD(GetOptionKeyPath)(BSTR*, DWORD) override { return E_NOTIMPL; }
  STDMETHOD(GetDropTarget)(IUnknown*, IUnknown**) override { return E_NOTIMPL; }
  STDMETHOD(GetExternal)(IDispatch**) override { return E_NOTIMPL; }
  STDMETHOD(TranslateUrl)(DWORD, BSTR, BSTR*) override { return S_FALSE; }
  STDMETHOD(FilterDataObject)(IUnknown*, IUnknown**) override { return E_NOTIMPL; }
};

// Adds to the base fixture a page made of plain bands and a host that can be asked about menus.
// Tests pass the host to Attach, then right-click by position.
class WebBrowserContextMenu : public WebBrowserControl {
 protected:
  void SetUp() override {
    // Comes first because the base makes the server and the control. The server is already running
    // when the page below is added.
    WebBrowserControl::SetUp();
    // A link, a picture, a picture inside a link and a paragraph, each a band 40 (or 30) high.
    server_.AddPage("/menu.html",
                    "<html><head><title>Menu page</title></head><body style=\"margin:0\">"
                    "<a href=\"/next.html\" style=\"display:block;height:40px\">LINK</a>"
                    "<img src=\"/site/pic.bmp\" style=\"display:block\">"
                    "<a href=\"/pop.html\" style=\"display:block\"><img src=\"/site/pic.bmp\" style=\"display:block\"></a>"
                    "<p style=\"margin:0;height:40px\">Plain words</p></body></html>");
  }
  void TearDown() override {
    // The script may refer to locals of the test that has just ended, so it is removed before
    // messages can reach it again.
    tw::SetMenuScript(nullptr);
    WebBrowserControl::TearDown();
  }
  // The menu is asked for on the release, after a press at the same point, in client coordinates.
  void RightClick(int x, int y) {
    HWND server = tw::web::WebBrowserServerWindow(browser_);
    SendMessageW(server, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
    SendMessageW(server, WM_RBUTTONUP, 0, MAKELPARAM(x, y));
  }
  tw::ComRef<MenuHost> host_ = MenuHost::Make();
};

TEST_F(WebBrowserContextMenu, ARightClickTellsTheHostWhatLiesUnderThePointerWhereAndWithWhichCommands) {
  // The object also answers for IDispatch, which is how a host is handed over. The control has to
  // find the UI handler interface on it by itself.
  Attach(static_cast<IDispatch*>(host_.Get()));
  Go(server_.Url("/menu.html"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE));
  host_->answer = S_OK;
  struct Case {
    int x, y;
    DWORD kind;
    const char* tag;
  };
  // The bands follow one another without margins: the link fills rows 0 to 39, the picture 40 to
  // 69, the linked picture 70 to 99 and the paragraph 100 to 139. The points 20, 55, 85 and 120
  // lie one in each.
  const Case cases[] = {{10, 20, CONTEXT_MENU_ANCHOR, "A"},
                        {10, 55, CONTEXT_MENU_IMAGE, "IMG"},
                        {10, 85, CONTEXT_MENU_IMAGE, "IMG"},  // a picture inside a link is a picture
                        {150, 120, CONTEXT_MENU_DEFAULT, "P"}};
  HWND server = tw::web::WebBrowserServerWindow(browser_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    host_->requests.clear();
    RightClick(c.x, c.y);
    ASSERT_EQ(host_->requests.size(), 1u);
    const MenuHost::Request& request = host_->requests[0];
    EXPECT_EQ(request.kind, c.kind);
    EXPECT_EQ(request.tag, c.tag);
    POINT screen{c.x, c.y};
    // The click is given in client coordinates but the host is told a screen point, so the
    // expected value is converted.
    ClientToScreen(server, &screen);
    EXPECT_EQ(request.point.x, screen.x);
    EXPECT_EQ(request.point.y, screen.y);
    EXPECT_EQ(request.window, server);
    EXPECT_EQ(request.copyState, DWORD(OLECMDF_SUPPORTED));  // nothing selected to copy
    EXPECT_EQ(request.selectAllState, DWORD(OLECMDF_SUPPORTED | OLECMDF_ENABLED));
  }
  ASSERT_EQ(browser_->ExecWB(OLECMDID_SELECTALL, OLECMDEXECOPT_DODEFAULT, nullptr, nullptr), S_OK);
  host_->requests.clear();
  // Row 108 lies on the paragraph's words, which the command before has selected. The kind
  // therefore changes from the default one to selected text, and Copy becomes available.
  RightClick(20, 108);
  ASSERT_EQ(host_->requests.size(), 1u);
  EXPECT_EQ(host_->requests[0].kind, DWORD(CONTEXT_MENU_TEXTSELECT));
  EXPECT_EQ(host_->requests[0].copyState, DWORD(OLECMDF_SUPPORTED | OLECMDF_ENABLED));
}

TEST_F(WebBrowserContextMenu, LeftToTheControlTheLinksMenuOpensTheLinkInANewWindowOrInThePage) {
  Attach(static_cast<IDispatch*>(host_.Get()));
  Go(server_.Url("/menu.html"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE));
  std::vector<std::u16string> texts;
  UINT wanted = IDM_FOLLOWLINKN;
  // Runs when a popup is shown: it notes the items' texts and picks the one whose id is wanted.
  // The item is chosen by position, not by id. As wanted is captured by reference, changing it
  // later redirects the next menu without a new script.
  tw::SetMenuScript([&](const tw::PopupMenuInfo& info) {
    texts.clear();
    for (UINT position = 0; position < info.items.size(); ++position) {
      texts.push_back(info.items[position].text);
      if (info.items[position].id == wanted) tw::ChooseMenuItem(info.window, position);
    }
  });
  RightClick(10, 20);
  ASSERT_EQ(host_->requests.size(), 1u);  // the host was asked first, and left it to the control
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[1], u"新しいウィンドウで開く(&N)");
  // The choice takes effect after the click has returned, so messages are pumped until the host
  // has been asked. The sink refuses the window, and the page is not fetched.
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return sink_->Count(DISPID_NEWWINDOW3) == 1; }));
  EXPECT_EQ(sink_->Last(DISPID_NEWWINDOW3)->text, server_.Url("/next.html"));
  EXPECT_FALSE(Saw("/next.html"));
  wanted = IDM_FOLLOWLINKC;
  RightClick(10, 20);
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE, 2));
  EXPECT_EQ(LocationName(), "Next page");
}

TEST(WebBrowserContextMenus, EachKindHasItsPopupAtItsPositionWithTheControlsCommands) {
  HMENU menus = tw::web::LoadWebBrowserContextMenus();
  ASSERT_NE(menus, nullptr);
  // Each context-menu kind is used directly as a position in this bar, so the number and the order
  // of the popups have to match the constants.
  ASSERT_EQ(GetMenuItemCount(menus), 11);
  // Lists the command ids of one popup, read by position. A kind without a popup gives a null
  // menu, which the loop condition turns into an empty list.
  auto ids = [&](int kind) {
    std::vector<UINT> found;
    HMENU menu = GetSubMenu(menus, kind);
    for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
      MENUITEMINFOW info{};
      info.cbSize = sizeof(info);
      info.fMask = MIIM_ID;
      GetMenuItemInfoW(menu, UINT(i), TRUE, &info);
      found.push_back(info.wID);
    }
    return found;
  };
  auto has = [](const std::vector<UINT>& found, UINT id) { return std::find(found.begin(), found.end(), id) != found.end(); };
  EXPECT_TRUE(has(ids(CONTEXT_MENU_DEFAULT), IDM_GOBACKWARD));
  EXPECT_TRUE(has(ids(CONTEXT_MENU_DEFAULT), IDM_CREATESHORTCUT));
  EXPECT_TRUE(has(ids(CONTEXT_MENU_DEFAULT), IDM_LANGUAGE));
  EXPECT_TRUE(has(ids(CONTEXT_MENU_ANCHOR), IDM_FOLLOWLINKN));
  EXPECT_TRUE(has(ids(CONTEXT_MENU_ANCHOR), IDM_ADDFAVORITES));
  EXPECT_TRUE(has(ids(CONTEXT_MENU_IMAGE), IDM_SAVEPICTURE));
  EXPECT_TRUE(has(ids(CONTEXT_MENU_TEXTSELECT), IDM_PRINT));
  EXPECT_TRUE(ids(7).empty());
  DestroyMenu(menus);
}

TEST_F(WebBrowserControl, APagesWindowGivesItsDocumentAndANavigatorTellingTheSessionsUserAgent) {
  char mine[] = "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.1; Tarnwick/1.0)";
  ASSERT_EQ(UrlMkSetSessionOption(URLMON_OPTION_USERAGENT, mine, DWORD(std::strlen(mine)), 0), S_OK);
  Attach();
  Go(server_.Url("/next.html"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE));
  IHTMLDocument2* document = Document();
  ASSERT_NE(document, nullptr);
  IHTMLWindow2* window = nullptr;
  ASSERT_EQ(document->get_parentWindow(&window), S_OK);
  ASSERT_NE(window, nullptr);
  IHTMLDocument2* again = nullptr;
  ASSERT_EQ(window->get_document(&again), S_OK);
  BSTR title = nullptr;
  again->get_title(&title);
  EXPECT_EQ(Text(title), "Next page");
  SysFreeString(title);
  again->Release();
  IHTMLWindow2* top = nullptr;
  ASSERT_EQ(window->get_top(&top), S_OK);  // a page has one window
  // Compares the pointers themselves: the page's top window must be the very same object. The call
  // still gave out its own reference, which is released separately.
  EXPECT_EQ(top, window);
  top->Release();
  IOmNavigator* navigator = nullptr;
  ASSERT_EQ(window->get_navigator(&navigator), S_OK);
  struct Case {
    const char16_t* name;
    std::string expected;
  } cases[] = {{u"userAgent", mine},
               {u"appCodeName", "Mozilla"},
               {u"appVersion", mine + 8},
               {u"appName", "Microsoft Internet Explorer"}};
  for (const Case& c : cases) {
    LPOLESTR name = const_cast<LPOLESTR>(reinterpret_cast<LPCOLESTR>(c.name));
    DISPID id = DISPID_UNKNOWN;
    // Goes the way a script does: the name is looked up first, then the id is read as a property
    // without arguments.
    ASSERT_EQ(navigator->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    ASSERT_EQ(navigator->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(Text(result.bstrVal), c.expected) << tw::Utf16ToUtf8(c.name);
    VariantClear(&result);
  }
  navigator->Release();
  window->Release();
  document->Release();
  // The agent belongs to the session and would stay in force for later tests, so it is refreshed
  // at the end.
  UrlMkSetSessionOption(URLMON_OPTION_USERAGENT_REFRESH, nullptr, 0, 0);
}

TEST_F(WebBrowserControl, TheDocumentsElementsAndPicturesComeInOrderAndParamElementsTellTheirNameAndValue) {
  // Neither picture is served by the test. They count as elements all the same, and the document
  // still completes.
  server_.AddPage("/object.html", "<html><body><img id=\"first\" src=\"/a.bmp\"><div><img name=\"second\" src=\"/b.bmp\"></div>"
                                  "<object><param name=\"movie\" value=\"http://player.test/watch_a.swf\"></object></body></html>");
  Attach();
  Go(server_.Url("/object.html"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE));
  IHTMLDocument2* document = Document();
  ASSERT_NE(document, nullptr);
  IHTMLElementCollection* images = nullptr;
  ASSERT_EQ(document->get_images(&images), S_OK);
  LONG count = 0;
  ASSERT_EQ(images->get_length(&count), S_OK);
  EXPECT_EQ(count, 2);
  // Returns the element's id, not its tag name; it is empty when the pointer is null or is no HTML
  // element.
  auto tagOf = [](IDispatch* element) {
    IHTMLElement* html = nullptr;
    std::string text;
    if (element && SUCCEEDED(element->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(&html)))) {
      BSTR id = nullptr;
      html->get_id(&id);
      text = Text(id);
      SysFreeString(id);
      html->Release();
    }
    return text;
  };
  VARIANT index;
  VariantInit(&index);
  index.vt = VT_I4;
  index.lVal = 0;
  IDispatch* first = nullptr;
  ASSERT_EQ(images->item(index, index, &first), S_OK);
  EXPECT_EQ(tagOf(first), "first");
  VARIANT name;
  VariantInit(&name);
  name.vt = VT_BSTR;
  name.bstrVal = SysAllocString(u"second");
  IDispatch* second = nullptr;
  // The same method takes a string and finds the element by its name attribute. The second
  // argument is not needed for a single match.
  ASSERT_EQ(images->item(name, index, &second), S_OK);
  EXPECT_NE(second, nullptr);
  VariantClear(&name);
  index.lVal = 2;
  IDispatch* past = nullptr;
  // Two pictures have the indexes 0 and 1, so 2 lies past the end. That is a success with a null
  // element, not an error.
  EXPECT_EQ(images->item(index, index, &past), S_OK);
  EXPECT_EQ(past, nullptr);
  void* notParam = nullptr;
  // The interface must be refused here, because callers tell PARAM elements from others by asking
  // for it.
  EXPECT_EQ(first->QueryInterface(__uuidof(IHTMLParamElement), &notParam), E_NOINTERFACE);
  first->Release();
  second->Release();
  images->Release();

  IHTMLElementCollection* all = nullptr;
  ASSERT_EQ(document->get_all(&all), S_OK);
  VARIANT tag;
  VariantInit(&tag);
  tag.vt = VT_BSTR;
  // Given in capitals while the page writes the tag in small letters, so the match ignores case.
  tag.bstrVal = SysAllocString(u"PARAM");
  IDispatch* picked = nullptr;
  ASSERT_EQ(all->tags(tag, &picked), S_OK);
  VariantClear(&tag);
  IHTMLElementCollection* params = nullptr;
  ASSERT_EQ(picked->QueryInterface(IID_IHTMLElementCollection, reinterpret_cast<void**>(&params)), S_OK);
  ASSERT_EQ(params->get_length(&count), S_OK);
  ASSERT_EQ(count, 1);
  index.lVal = 0;
  IDispatch* element = nullptr;
  ASSERT_EQ(params->item(index, index, &element), S_OK);
  IHTMLParamElement* param = nullptr;
  ASSERT_EQ(element->QueryInterface(__uuidof(IHTMLParamElement), reinterpret_cast<void**>(&param)), S_OK);
  BSTR text = nullptr;
  ASSERT_EQ(param->get_name(&text), S_OK);
  EXPECT_EQ(Text(text), "movie");
  SysFreeString(text);
  ASSERT_EQ(param->get_value(&text), S_OK);
  EXPECT_EQ(Text(text), "http://player.test/watch_a.swf");
  SysFreeString(text);
  param->Release();
  element->Release();
  params->Release();
  picked->Release();
  all->Release();
  document->Release();
}

}  // namespace

namespace {

template <class I>
I* FaceOf(IUnknown* object) {
  void* found = nullptr;
  if (!object || FAILED(object->QueryInterface(__uuidof(I), &found))) return nullptr;
  return static_cast<I*>(found);
}

// A handler a page's element or body is given: what window.event said at each call, and
// whether it cancels the bubble.
class RecordingHandler final : public tw::ComObject<RecordingHandler, IDispatch> {
 public:
  // Keeps the window pointer without taking a reference, so the caller has to hold the window for
  // as long as the handler can be called.
  explicit RecordingHandler(IHTMLWindow2* window, bool cancelBubble = false) : window_(window), cancel_(cancelBubble) {}
  struct Call {
    std::string type;
    LONG button, offsetX, offsetY;
  };
  std::vector<Call> calls;
  STDMETHOD(GetTypeInfoCount)(UINT* count) override { *count = 0; return S_OK; }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    IDispatch* current = nullptr;
    // The values of -1 stay if there is no current event or it lacks the expected interface. The
    // call is recorded even then, so the number of calls is right whatever the event told.
    Call call{"", -1, -1, -1};
    if (SUCCEEDED(window_->get_event(&current)) && current) {
      if (IHTMLEventObj* event = FaceOf<IHTMLEventObj>(current)) {
        BSTR type = nullptr;
        event->get_type(&type);
        call.type = Text(type);
        SysFreeString(type);
        event->get_button(&call.button);
        event->get_offsetX(&call.offsetX);
        event->get_offsetY(&call.offsetY);
        // Cancelling happens on the event object while it is current, which is what keeps the
        // event from going on to the body.
        if (cancel_) event->put_cancelBubble(VARIANT_TRUE);
        event->Release();
      }
      current->Release();
    }
    calls.push_back(call);
    return S_OK;
  }

 private:
  IHTMLWindow2* window_;
  bool cancel_;
};

// Puts the pointer in without taking a reference. The result borrows the handler and must not be
// passed to VariantClear, which would release it.
VARIANT Handler(IDispatch* handler) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_DISPATCH;
  value.pdispVal = handler;
  return value;
}

// Unlike Handler, this one owns what it holds: the string is newly allocated and the caller frees
// it with VariantClear.
VARIANT TextVariant(const char16_t* text) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocString(reinterpret_cast<LPCOLESTR>(text));
  return value;
}

// The document's first picture, with a reference for the caller; null without one.
IHTMLElement* FirstPicture(IHTMLDocument2* document) {
  IHTMLElementCollection* images = nullptr;
  if (FAILED(document->get_images(&images)) || !images) return nullptr;
  VARIANT index;
  VariantInit(&index);
  index.vt = VT_I4;
  index.lVal = 0;
  IDispatch* item = nullptr;
  images->item(index, index, &item);
  images->Release();
  // An empty collection leaves item null, which FaceOf passes on as null. The new reference is
  // taken before the old one is released, so the element stays alive in between.
  IHTMLElement* image = FaceOf<IHTMLElement>(item);
  if (item) item->Release();
  return image;
}

// Gives the shown width or height in pixels, or -1 when the element is not a picture, a value no
// picture has.
LONG ImageSize(IHTMLElement* image, bool width) {
  IHTMLImgElement* picture = FaceOf<IHTMLImgElement>(image);
  LONG size = -1;
  if (picture) width ? picture->get_width(&size) : picture->get_height(&size);
  if (picture) picture->Release();
  return size;
}

}  // namespace

// A picture page as the control shows a picture address: the body stands for the window (its
// client size and box are the window's), the picture has its size at once, and its inline
// style resizes it; the window scrolls both ways within the page.
TEST_F(WebBrowserControl, APicturePagesStyleSizesItsPictureAndTheWindowScrollsWithinThePage) {
  server_.AddPage("/square.bmp", SolidBmp(200, kPictureColour), "image/bmp");
  Attach();
  Go(server_.Url("/square.bmp"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE));
  EXPECT_EQ(Requests("/square.bmp"), 1) << "the picture is the page: fetched once";
  IHTMLDocument2* document = Document();
  ASSERT_NE(document, nullptr);
  IHTMLElement* body = nullptr;
  ASSERT_EQ(document->get_body(&body), S_OK);
  IHTMLElement2* box = FaceOf<IHTMLElement2>(body);
  IHTMLBodyElement* bodyElement = FaceOf<IHTMLBodyElement>(body);
  ASSERT_TRUE(box && bodyElement);
  LONG width = 0, height = 0;
  // The body reports the window's size, 400 by 300, although the picture on it measures 200 by
  // 200.
  box->get_clientWidth(&width);
  box->get_clientHeight(&height);
  EXPECT_EQ(width, 400);
  EXPECT_EQ(height, 300);
  VARIANT margin;
  ASSERT_EQ(bodyElement->get_leftMargin(&margin), S_OK);
  EXPECT_EQ(margin.vt, VT_I4);
  EXPECT_EQ(margin.lVal, 0);

  IHTMLElement* image = FirstPicture(document);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(ImageSize(image, true), 200);
  EXPECT_EQ(ImageSize(image, false), 200);
  void* notBody = nullptr;
  EXPECT_EQ(image->QueryInterface(__uuidof(IHTMLBodyElement), &notBody), E_NOINTERFACE);

  // Scaled to the window's height, the picture keeps its shape; a number is pixels.
  IHTMLStyle* style = nullptr;
  ASSERT_EQ(image->get_style(&style), S_OK);
  VARIANT automatic = TextVariant(u"auto"), full = TextVariant(u"100%");
  ASSERT_EQ(style->put_width(automatic), S_OK);
  ASSERT_EQ(style->put_height(full), S_OK);
  // Full height is the window's 300 pixels, and the automatic width follows the picture's 200 to
  // 200 shape, which gives 300 as well.
  EXPECT_EQ(ImageSize(image, false), 300);
  EXPECT_EQ(ImageSize(image, true), 300);
  VARIANT read;
  ASSERT_EQ(style->get_height(&read), S_OK);
  EXPECT_EQ(Text(read.bstrVal), "100%");
  VariantClear(&read);
  VARIANT pixels;
  VariantInit(&pixels);
  pixels.vt = VT_I4;
  pixels.lVal = 1000;
  // A plain number is taken as pixels and replaces the percentage. The VARIANT holds an integer
  // and owns nothing, so it can be reused for the height and needs no clearing.
  ASSERT_EQ(style->put_width(pixels), S_OK);
  pixels.lVal = 800;
  ASSERT_EQ(style->put_height(pixels), S_OK);
  EXPECT_EQ(ImageSize(image, true), 1000);
  BSTR css = nullptr;
  ASSERT_EQ(style->get_cssText(&css), S_OK);
  EXPECT_EQ(Text(css), "width: 1000px; height: 800px");
  SysFreeString(css);

  // Scrolled to a point past the page's end, the window stops at the end: 600 across, 500 down.
  IHTMLWindow2* window = nullptr;
  ASSERT_EQ(document->get_parentWindow(&window), S_OK);
  // The picture is now 1000 by 800 in a window of 400 by 300, so scrolling ends at 600 across and
  // 500 down. The 700 asked for is cut to 600, while 250 is in range and stays.
  ASSERT_EQ(window->scrollTo(700, 250), S_OK);
  LONG left = -1, top = -1;
  box->get_scrollLeft(&left);
  box->get_scrollTop(&top);
  EXPECT_EQ(left, 600);
  EXPECT_EQ(top, 250);
  IHTMLElement2* imageBox = FaceOf<IHTMLElement2>(image);
  IHTMLRect* rect = nullptr;
  ASSERT_EQ(imageBox->getBoundingClientRect(&rect), S_OK);
  LONG rectLeft = 0, rectTop = 0;
  rect->get_left(&rectLeft);
  rect->get_top(&rectTop);
  // The rectangle is measured from the window's corner. The picture begins at the page's origin,
  // so its corner has moved out by exactly the scrolled distance.
  EXPECT_EQ(rectLeft, -600);
  EXPECT_EQ(rectTop, -250);
  rect->Release();
  imageBox->Release();
  window->Release();
  VariantClear(&automatic);
  VariantClear(&full);
  style->Release();
  image->Release();
  bodyElement->Release();
  box->Release();
  body->Release();
  document->Release();
}

// The page's element handlers: a left-button release over the picture calls its onmouseup and
// then the body's, window.event telling the button and where on the picture, until one cancels
// the bubble; a new size of the window calls the body's onresize.
TEST_F(WebBrowserControl, ElementHandlersSeeTheEventAsTheWindowTellsItAndBubbleToTheBody) {
  server_.AddPage("/square.bmp", SolidBmp(200, kPictureColour), "image/bmp");
  Attach();
  Go(server_.Url("/square.bmp"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE));
  IHTMLDocument2* document = Document();
  ASSERT_NE(document, nullptr);
  IHTMLWindow2* window = nullptr;
  ASSERT_EQ(document->get_parentWindow(&window), S_OK);
  IHTMLElement* body = nullptr;
  ASSERT_EQ(document->get_body(&body), S_OK);
  IHTMLElement* image = FirstPicture(document);
  ASSERT_NE(image, nullptr);
  // Both handlers share the window held by the test, which is released at its end, after the last
  // click and the resize.
  auto onPicture = RecordingHandler::Make(window), onBody = RecordingHandler::Make(window);
  ASSERT_EQ(image->put_onmouseup(Handler(onPicture.Get())), S_OK);
  ASSERT_EQ(body->put_onmouseup(Handler(onBody.Get())), S_OK);
  // Another wrapper of the same element hands out the handler set through the first.
  IHTMLElement* again = nullptr;
  ASSERT_EQ(document->elementFromPoint(10, 10, &again), S_OK);
  VARIANT kept;
  ASSERT_EQ(again->get_onmouseup(&kept), S_OK);
  EXPECT_EQ(kept.vt, VT_DISPATCH);
  EXPECT_EQ(kept.pdispVal, static_cast<IDispatch*>(onPicture.Get()));
  // The getter handed out a reference of its own; clearing gives it back and leaves the handler
  // set on the element.
  VariantClear(&kept);
  again->Release();

  Click(30, 40);
  ASSERT_EQ(onPicture->calls.size(), 1u);
  EXPECT_EQ(onPicture->calls[0].type, "mouseup");
  EXPECT_EQ(onPicture->calls[0].button, 1);
  // The picture starts at the page's corner and nothing is scrolled, so the offset on the picture
  // equals the clicked point.
  EXPECT_EQ(onPicture->calls[0].offsetX, 30);
  EXPECT_EQ(onPicture->calls[0].offsetY, 40);
  ASSERT_EQ(onBody->calls.size(), 1u) << "the release bubbles to the body";
  IDispatch* between = nullptr;
  ASSERT_EQ(window->get_event(&between), S_OK);
  EXPECT_EQ(between, nullptr) << "no event outside its handlers";

  auto stopping = RecordingHandler::Make(window, true);
  // Replaces the picture's earlier handler. The body's one stays in place, so its count of 1 must
  // not move with the second click.
  ASSERT_EQ(image->put_onmouseup(Handler(stopping.Get())), S_OK);
  Click(30, 40);
  EXPECT_EQ(stopping->calls.size(), 1u);
  EXPECT_EQ(onBody->calls.size(), 1u) << "a cancelled bubble reached the body";

  auto resized = RecordingHandler::Make(window);
  IHTMLElement2* box = FaceOf<IHTMLElement2>(body);
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->put_onresize(Handler(resized.Get())), S_OK);
  // Makes the control smaller than the 400 by 300 of Attach. The body may be told later than this
  // call returns, so the test pumps for it.
  ASSERT_EQ(tw::web::SetWebBrowserBounds(browser_, RECT{0, 0, 300, 200}), S_OK);
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return !resized->calls.empty(); })) << "the body was not told of the resize";
  if (!resized->calls.empty()) {
    EXPECT_EQ(resized->calls[0].type, "resize");
  }
  box->Release();
  image->Release();
  body->Release();
  window->Release();
  document->Release();
}

// The page's find reads the text its frames show as well, each where the frame shows it: a word
// only a frame holds is found and selected, and one the frame's box cuts off is not there.
TEST_F(WebBrowserControl, TheFindReachesAWordOnlyAFrameShows) {
  server_.AddPage("/framed-page.html", "<html><body style=\"margin:0\"><p>alpha beta</p>"
                                       "<iframe src=\"/inner.html\" width=\"300\" height=\"60\"></iframe></body></html>");
  // The frame's box is 60 pixels high. The first line lies within it, while the last starts below
  // 40 + 400 = 440 and is cut off.
  server_.AddPage("/inner.html", "<html><body style=\"margin:0\"><div style=\"height:40px\">framed word</div>"
                                 "<div style=\"height:400px\"></div><div>hidden below</div></body></html>");
  Attach();
  Go(server_.Url("/framed-page.html"));
  ASSERT_TRUE(WaitFor(DISPID_DOCUMENTCOMPLETE));
  std::u16string bookmark;
  // Searched in capitals but found in small letters: the match ignores case, and the selection
  // holds the text as the page has it.
  ASSERT_EQ(tw::web::FindWebBrowserText(browser_, u"FRAMED", true, &bookmark), S_OK);
  EXPECT_EQ(tw::web::WebBrowserSelectedText(browser_), u"framed");
  // From the hit on, the word is not found again; the frame's hidden text is not found at all.
  EXPECT_EQ(tw::web::FindWebBrowserText(browser_, u"framed", true, &bookmark), S_FALSE);
  // Clearing the bookmark makes the next search begin at the top of the page again. The last
  // search shows this: the word stands before the frame and so before the earlier hit.
  bookmark.clear();
  EXPECT_EQ(tw::web::FindWebBrowserText(browser_, u"hidden", true, &bookmark), S_FALSE);
  bookmark.clear();
  EXPECT_EQ(tw::web::FindWebBrowserText(browser_, u"beta", true, &bookmark), S_OK);
}
