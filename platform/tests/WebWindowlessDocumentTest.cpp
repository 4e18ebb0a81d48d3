// A page's document read without a window: its elements in document order with what a reader
// asks of them, nothing of the page fetched, and a page nested without end read up to its bound.
// The same document made on its own and loaded from a URL moniker, as a worker reads a page:
// the client site asked for its download flags and user agent, the ready state told to the
// property sinks, the address that answered after redirects. And the URL moniker and bind
// context it is loaded with.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackHttpServer.h"
#include "platform/com.h"
#include "platform/net.h"
#include "platform/net/proxy.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"
#include "platform/web_windowless.h"

namespace {

using tw::standins::LoopbackHttpServer;
using tw::standins::LoopbackRequest;

// Consumes the string: the text is copied out as UTF-8 and the BSTR freed, so the caller must not
// touch the pointer again. A null gives "", and SysFreeString accepts null, so a getter that left
// its out pointer null reads the same as one that gave an empty text.
std::string Take(BSTR text) {
  std::string copy = text ? tw::Utf16ToUtf8(reinterpret_cast<const char16_t*>(text)) : "";
  SysFreeString(text);
  return copy;
}

// `flags` goes straight to getAttribute and decides the form of an address. For src="pics/one.png"
// on /dir/page.html, 0 gives the full address ending in /dir/pics/one.png, and 2 gives
// "pics/one.png" as written. Anything but a string comes back as "(none)", which keeps a missing
// attribute apart from an empty one.
std::string Attribute(IHTMLElement* element, const char* name, LONG flags) {
  const std::u16string wide = tw::Utf8ToUtf16(name);
  BSTR key = SysAllocString(reinterpret_cast<LPCOLESTR>(wide.c_str()));
  VARIANT value;
  // Starts the value as VT_EMPTY, so a getAttribute that writes nothing still ends in "(none)"
  // rather than in a read of stray memory.
  VariantInit(&value);
  element->getAttribute(key, flags, &value);
  SysFreeString(key);
  if (value.vt != VT_BSTR) return "(none)";
  return Take(value.bstrVal);
}

// Each element as "tag attribute-values", in the order `all` gives them.
std::vector<std::string> Elements(IHTMLDocument2* document, std::vector<std::string> attributes) {
  std::vector<std::string> lines;
  IHTMLElementCollection* all = nullptr;
  // A collection that can't be had gives an empty list, not a failure here; the callers compare or
  // check the list, so it shows up there.
  if (document->get_all(&all) != S_OK) return lines;
  LONG count = 0;
  all->get_length(&count);
  for (LONG i = 0; i < count; ++i) {
    VARIANT index;
    VariantInit(&index);
    // A VT_I4 index picks by position; the second argument, a zeroed VARIANT, is VT_EMPTY and so
    // narrows nothing.
    index.vt = VT_I4;
    index.lVal = i;
    IDispatch* item = nullptr;
    all->item(index, VARIANT{}, &item);
    IHTMLElement* element = nullptr;
    // The collection hands out IDispatch. The query takes a reference of its own, so the item is
    // released at once, and the element at the end of the round.
    if (item) item->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(&element));
    if (item) item->Release();
    // An item that is no element adds no line, so it would show up as a list shorter than
    // expected.
    if (!element) continue;
    BSTR tag = nullptr;
    element->get_tagName(&tag);
    std::string line = Take(tag);
    for (const std::string& name : attributes) {
      // The address is wanted as written, so the expected lines don't depend on the port the
      // loopback server was given.
      const std::string value = Attribute(element, name.c_str(), 2);
      // Attributes come in the order of the caller's list, not of the markup, and an absent one
      // adds nothing. Asked for href, class, id, src and width, the picture gives "IMG
      // src=pics/one.png width=400".
      if (value != "(none)") line += " " + name + "=" + value;
    }
    lines.push_back(line);
    element->Release();
  }
  all->Release();
  return lines;
}

// The page's first picture; null when it has none.
IHTMLElement* FirstImage(IHTMLDocument2* document) {
  IHTMLElementCollection* images = nullptr;
  if (document->get_images(&images) != S_OK) return nullptr;
  VARIANT first;
  VariantInit(&first);
  first.vt = VT_I4;
  first.lVal = 0;
  IDispatch* item = nullptr;
  IHTMLElement* image = nullptr;
  if (images->item(first, VARIANT{}, &item) == S_OK && item) {
    item->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(&image));
    item->Release();
  }
  images->Release();
  return image;
}

// The platform root is a member, so it is set up before SetUp starts COM and goes after TearDown
// has ended it. Code run under COM therefore has its root for the whole test.
class WindowlessDocument : public ::testing::Test {
 protected:
  // S_OK is asked for exactly: S_FALSE would mean this thread already had COM initialised, say by
  // a test that didn't balance its call.
  void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK); }
  void TearDown() override { CoUninitialize(); }

  tw::testing::ScopedPlatformRoot root_;
};

TEST_F(WindowlessDocument, GivesTheElementsInOrderAndFetchesNothingOfThePage) {
  LoopbackHttpServer server;
  ASSERT_TRUE(server.Start());
  // Each kind of outside reference stands here once or more: sheets by link and by @import, a
  // script, a feed link, a frame and a picture. The markup itself is handed over as a string, so a
  // single request at the server would mean that one of them was followed.
  const std::string page = "<!doctype html><html><head><title> News  </title>"
                           "<link rel=\"stylesheet\" href=\"/sheet.css\"><style>@import \"/imported.css\";</style>"
                           "<script src=\"/script.js\"></script><link rel=\"alternate\" type=\"application/rss+xml\" href=\"feed.xml\">"
                           "</head><body class=\"Main\"><iframe src=\"/frame.html\"></iframe>"
                           "<div id=\"a\"><img src=\"pics/one.png\" width=\"400\"></div><p>text</p></body></html>";
  // The address carries the port of the running server, so it can be made only after Start.
  // Anything fetched relative to the page would land on this server and be counted.
  const std::u16string address = tw::Utf8ToUtf16(server.Url("/dir/page.html"));
  IHTMLDocument2* document = nullptr;
  ASSERT_EQ(tw::web::CreateWindowlessDocument(address, page, &document), S_OK);
  // The doctype and the text inside the paragraph make no lines, since `all` holds elements alone.
  // The sheet's @import stays inside STYLE and adds no element either.
  EXPECT_EQ(Elements(document, {"href", "class", "id", "src", "width"}),
            (std::vector<std::string>{"HTML", "HEAD", "TITLE", "LINK href=/sheet.css", "STYLE", "SCRIPT src=/script.js",
                                      "LINK href=feed.xml", "BODY class=Main", "IFRAME src=/frame.html", "DIV id=a",
                                      "IMG src=pics/one.png width=400", "P"}));
  BSTR title = nullptr, url = nullptr, state = nullptr;
  document->get_title(&title);
  document->get_URL(&url);
  document->get_readyState(&state);
  // The title keeps the blanks around it as the markup has them; nothing trims it.
  EXPECT_EQ(Take(title), " News  ");
  EXPECT_EQ(Take(url), server.Url("/dir/page.html"));
  // The state is complete as soon as the document is made: no message is pumped between the call
  // and this read.
  EXPECT_EQ(Take(state), "complete");

  // An address comes resolved against the page unless asked for as written.
  IHTMLElement* image = FirstImage(document);
  ASSERT_TRUE(image);
  // "pics/one.png" replaces the last part of /dir/page.html, so the picture is at
  // /dir/pics/one.png.
  EXPECT_EQ(Attribute(image, "src", 0), server.Url("/dir/pics/one.png"));
  BSTR outer = nullptr;
  image->get_outerHTML(&outer);
  // The markup comes back with the address as written, although the same attribute was just read
  // resolved.
  EXPECT_EQ(Take(outer), "<img src=\"pics/one.png\" width=\"400\">");
  image->Release();
  document->Release();
  EXPECT_EQ(server.requests(), 0) << "a window-less page fetched its sheets, script, frame or picture";
  server.Stop();
}

TEST_F(WindowlessDocument, APageNestedWithoutEndIsReadUpToItsBound) {
  // One picture stands before the nesting and one at its far end, so the test sees both that the
  // early part is kept and that the deep part is dropped.
  std::string deep = "<html><body><img id=\"before\">";
  for (int i = 0; i < 100000; ++i) deep += "<div>";
  deep += "<img id=\"deep\">";
  IHTMLDocument2* document = nullptr;
  // The nested page must still give S_OK: reaching the bound shortens the tree and doesn't fail
  // the call.
  ASSERT_EQ(tw::web::CreateWindowlessDocument(u"http://host/", deep, &document), S_OK);
  const std::vector<std::string> elements = Elements(document, {"id"});
  document->Release();
  ASSERT_FALSE(elements.empty());
  EXPECT_EQ(std::count(elements.begin(), elements.end(), "IMG id=before"), 1);
  EXPECT_EQ(std::count(elements.begin(), elements.end(), "IMG id=deep"), 0);
  // The 4 leaves room for the elements around the nested ones, such as HTML, BODY and the first
  // picture, so the check bounds the depth without fixing the exact count.
  EXPECT_LE(elements.size(), std::size_t(tw::web::kWindowlessMaxNesting) + 4);

  // Paragraphs and list items that are never closed do not nest: the page is read whole.
  std::string list = "<ul>";
  // Were each item and paragraph opened inside the one before, these 2000 rounds would nest 4000
  // levels. A new item has to close the open one, which keeps the tree shallow.
  for (int i = 0; i < 2000; ++i) list += "<li><p>item";
  // `document` is used again here, which is sound because the first document was released above.
  // The closing picture proves that reading went on past the whole list.
  ASSERT_EQ(tw::web::CreateWindowlessDocument(u"http://host/", list + "</ul><img id=\"after\">", &document), S_OK);
  const std::vector<std::string> listed = Elements(document, {"id"});
  document->Release();
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "IMG id=after"), 1);
}

// The moniker allocates the name and the caller frees it with CoTaskMemFree. Both a failure and a
// null name read as "(none)", so a comparison fails plainly instead of reading a null pointer.
std::string DisplayName(IMoniker* moniker) {
  LPOLESTR name = nullptr;
  if (FAILED(moniker->GetDisplayName(nullptr, nullptr, &name)) || !name) return "(none)";
  std::string text = tw::Utf16ToUtf8(name);
  CoTaskMemFree(name);
  return text;
}

// A container's site: the ambient properties a document asks of it, and the ready states its
// sink heard, read through the document's IDispatch as they came.
class Site final : public tw::ComObject<Site, IOleClientSite, IDispatch, IPropertyNotifySink> {
 public:
  Site(DWORD flags, std::u16string agent) : flags_(flags), agent_(std::move(agent)) {}
  // A plain pointer without a reference, so that site and document don't hold each other. Load
  // sets it before loading and clears it before handing the document over; while it is null,
  // OnChanged records nothing.
  IDispatch* document = nullptr;
  // Every property asked for, in order, those the site goes on to refuse included.
  std::vector<DISPID> asked;
  // The value the document gave at each ready state notice, so the order here is the order of the
  // notices.
  std::vector<LONG> states;

  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** moniker) override {
    *moniker = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetContainer(IOleContainer** container) override {
    *container = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP ShowObject() override { return E_NOTIMPL; }
  STDMETHODIMP OnShowWindow(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // The document reads its ambient properties through this call. The flags and arguments aren't
  // looked at: the id alone selects the answer, and ids other than the two below are refused as
  // unknown members.
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
    asked.push_back(id);
    // Clears the result first, so a refused property leaves VT_EMPTY behind and not whatever the
    // caller's variant held.
    VariantInit(result);
    if (id == DISPID_AMBIENT_DLCONTROL) {
      result->vt = VT_I4;
      result->lVal = LONG(flags_);
      return S_OK;
    }
    if (id == DISPID_AMBIENT_USERAGENT) {
      result->vt = VT_BSTR;
      // With no agent set the answer is still S_OK and VT_BSTR, but with a null string. Otherwise
      // the string is newly allocated and passes to the caller.
      result->bstrVal = agent_.empty() ? nullptr : SysAllocString(agent_.c_str());
      return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
  }

  // A notice carries just the id of what changed, so the value is read back from the document at
  // once, inside the notice. Reading later could miss a step, as the state may have moved on by
  // then.
  STDMETHODIMP OnChanged(DISPID id) override {
    if (id != DISPID_READYSTATE || !document) return S_OK;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT state;
    VariantInit(&state);
    if (SUCCEEDED(document->Invoke(DISPID_READYSTATE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &state, nullptr,
                                   nullptr)) &&
        state.vt == VT_I4)
      states.push_back(state.lVal);
    return S_OK;
  }
  STDMETHODIMP OnRequestEdit(DISPID) override { return E_NOTIMPL; }

 private:
  DWORD flags_;
  std::u16string agent_;
};

class DocumentFromMoniker : public ::testing::Test {
 protected:
  void SetUp() override {
    // Records each request, then answers the special paths itself. The nullopt for other paths
    // leaves them to the pages added to the server, which is how /dir/page.html is served.
    server_.SetHandler([this](const LoopbackRequest& request) -> std::optional<std::string> {
      {
        // Guards `seen_` and `heads_`, which the tests read too. The inner block lets the lock go
        // before an answer is built.
        std::lock_guard<std::mutex> hold(lock_);
        seen_.push_back(request.target);
        heads_[request.target] = request.head;
      }
      // Together with the next path this makes a chain of two kinds of redirect: /twice answers
      // 308 to /moved, which answers 302 to /dir/page.html.
      if (request.target == "/moved") return LoopbackHttpServer::MakeResponse(302, "", "Location: /dir/page.html\r\n");
      if (request.target == "/twice") return LoopbackHttpServer::MakeResponse(308, "", "Location: /moved\r\n");
      if (request.target == "/missing")
        return LoopbackHttpServer::MakeResponse(404, "<html><head><title>Not here</title></head></html>", "",
                                                "text/html");
      if (request.target == "/sjis.html")
        return LoopbackHttpServer::MakeResponse(200, "<html><head><title>\x93\xfa\x96\x7b</title></head></html>", "",
                                                "text/html; charset=Shift_JIS");
      return std::nullopt;
    });
    // The sheet, script, frame and picture are there to be left alone: a request for any of them
    // would appear in `seen_`. The picture's address is relative, so it also shows which address
    // the document resolves against.
    server_.AddPage("/dir/page.html",
                    "<!doctype html><html><head><title>News</title><link rel=\"stylesheet\" href=\"/sheet.css\">"
                    "<script src=\"/script.js\"></script></head><body><iframe src=\"/frame.html\"></iframe>"
                    "<div id=\"a\" class=\"c\"><img src=\"pics/one.png\"></div></body></html>");
    ASSERT_TRUE(server_.Start());
  }
  // The server must stop before the members go. `lock_`, `seen_` and `heads_` are declared after
  // `server_` and so are destroyed before it, and a request handled in between would use them
  // after their end.
  void TearDown() override { server_.Stop(); }

  // The document of `path` loaded through a site answering `agent`, with the ready states the
  // site heard; null when it never came to "complete".
  tw::ComRef<IHTMLDocument2> Load(const std::string& url, Site* site) {
    IHTMLDocument2* made = nullptr;
    if (CoCreateInstance(CLSID_HTMLDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IHTMLDocument2,
                         reinterpret_cast<void**>(&made)) != S_OK)
      return nullptr;
    auto document = tw::ComRef<IHTMLDocument2>::Adopt(made);
    // Set before the sink is connected, because OnChanged drops every notice that comes while
    // there is no document to read from.
    site->document = made;
    IOleObject* object = nullptr;
    IOleControl* control = nullptr;
    IConnectionPointContainer* points = nullptr;
    IPersistMoniker* persist = nullptr;
    made->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object));
    made->QueryInterface(IID_IOleControl, reinterpret_cast<void**>(&control));
    made->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points));
    made->QueryInterface(IID_IPersistMoniker, reinterpret_cast<void**>(&persist));
    // An ASSERT can't be used in a function that returns a value, so the check is recorded here
    // and the return below stops the load.
    EXPECT_TRUE(object && control && points && persist);
    if (!object || !control || !points || !persist) return nullptr;
    // The site, its flags and the sink are all in place before Load starts. Coming later, they
    // could miss the request that needs the agent and the first ready state.
    EXPECT_EQ(object->SetClientSite(site), S_OK);
    // Tells the document that the download flags are to be asked for, which it does through the
    // site's Invoke.
    EXPECT_EQ(control->OnAmbientPropertyChange(DISPID_AMBIENT_DLCONTROL), S_OK);
    IConnectionPoint* point = nullptr;
    DWORD cookie = 0;
    EXPECT_EQ(points->FindConnectionPoint(IID_IPropertyNotifySink, &point), S_OK);
    if (point) {
      // The cast picks the sink's interface out of the several the site implements. The cookie
      // names this connection for Unadvise.
      EXPECT_EQ(point->Advise(static_cast<IPropertyNotifySink*>(site), &cookie), S_OK);
    }
    IMoniker* moniker = nullptr;
    IBindCtx* context = nullptr;
    const std::u16string wide = tw::Utf8ToUtf16(url);
    EXPECT_EQ(CreateURLMonikerEx(nullptr, wide.c_str(), &moniker, URL_MK_UNIFORM), S_OK);
    EXPECT_EQ(CreateBindCtx(0, &context), S_OK);
    // Either answer is a good start: S_OK, or E_PENDING when the load goes on after the call
    // returns. What decides is the wait below.
    const HRESULT started = persist->Load(FALSE, moniker, context, 0);
    EXPECT_TRUE(started == S_OK || started == E_PENDING) << std::hex << started;
    // Runs this thread's messages while it polls. In a single-threaded apartment the load may need
    // them to get on, so a plain sleep could wait in vain.
    const bool complete = tw::testing::PumpUntil([&] {
      BSTR state = nullptr;
      made->get_readyState(&state);
      return Take(state) == "complete";
    });
    // Disconnects the sink and the site before the references go, so that the document, which the
    // caller keeps, no longer calls into a site that may end first.
    if (point) point->Unadvise(cookie);
    object->SetClientSite(nullptr);
    // The list may hold a null, as when no connection point was found, hence the test before each
    // release.
    for (IUnknown* held : std::initializer_list<IUnknown*>{point, moniker, context, persist, points, control, object})
      if (held) held->Release();
    // The site may outlive the document, and its pointer holds no reference, so it must not be
    // left pointing there.
    site->document = nullptr;
    return complete ? std::move(document) : nullptr;
  }

  // Gives a copy made under the lock, so the caller can compare it without holding the lock.
  std::vector<std::string> Seen() {
    std::lock_guard<std::mutex> hold(lock_);
    return seen_;
  }

  tw::testing::ScopedPlatformRoot root_;
  LoopbackHttpServer server_;
  std::mutex lock_;
  std::vector<std::string> seen_;
  std::map<std::string, std::string> heads_;  // the last request of each path
};

TEST_F(DocumentFromMoniker, LoadsThePageAloneWithTheSitesAgentAndTellsTheReadyState) {
  // The apartment is chosen in each test and not in SetUp, because the fixture also serves a test
  // that runs in the multithreaded one.
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  {
    // The site and the document live in an inner block, so both are released before CoUninitialize
    // below. The agent is given with a line end of its own, and the request head is checked
    // further down for the header with its line end.
    auto site = Site::Make(DWORD{0x40001F80}, u"Reader/1.0 (test; Scout/6.5.0)\r\n");
    auto document = Load(server_.Url("/twice"), site.Get());
    ASSERT_TRUE(document);
    EXPECT_EQ(Elements(document.Get(), {}),
              (std::vector<std::string>{"HTML", "HEAD", "TITLE", "LINK", "SCRIPT", "BODY", "IFRAME", "DIV", "IMG"}));
    BSTR title = nullptr, url = nullptr;
    document->get_title(&title);
    document->get_URL(&url);
    EXPECT_EQ(Take(title), "News");
    EXPECT_EQ(Take(url), server_.Url("/dir/page.html")) << "the address after both redirects";
    // The ready state went on to complete, each step told as it came.
    ASSERT_FALSE(site->states.empty());
    // The first and the last state are fixed; the steps between them are left open.
    EXPECT_EQ(site->states.front(), READYSTATE_LOADING);
    EXPECT_EQ(site->states.back(), READYSTATE_COMPLETE);
    // The flags and the agent must have been asked of the site, which its log of ids shows even if
    // the answers had made no difference.
    EXPECT_NE(std::find(site->asked.begin(), site->asked.end(), DISPID_AMBIENT_DLCONTROL), site->asked.end());
    EXPECT_NE(std::find(site->asked.begin(), site->asked.end(), DISPID_AMBIENT_USERAGENT), site->asked.end());

    // An image's address comes resolved against the address that answered.
    IHTMLElement* image = FirstImage(document.Get());
    ASSERT_TRUE(image);
    // The address asked for was /twice, against which the picture would be /pics/one.png. The
    // /dir/ in the result shows that the base is the address that answered.
    EXPECT_EQ(Attribute(image, "src", 0), server_.Url("/dir/pics/one.png"));
    image->Release();
  }
  // The whole list is compared, so a page fetched twice fails as much as an extra sheet or
  // picture. It is read before the lock is taken below: Seen takes the same mutex, which can't be
  // locked twice by one thread.
  EXPECT_EQ(Seen(), (std::vector<std::string>{"/twice", "/moved", "/dir/page.html"}))
      << "only the page and its redirects are fetched: no sheet, script, frame or picture";
  std::lock_guard<std::mutex> hold(lock_);
  // The head is searched as raw text for the full header line, so the agent must be sent
  // unchanged, on the request that follows the redirects.
  EXPECT_NE(heads_["/dir/page.html"].find("User-Agent: Reader/1.0 (test; Scout/6.5.0)\r\n"), std::string::npos)
      << heads_["/dir/page.html"];
  CoUninitialize();
}

TEST_F(DocumentFromMoniker, ACharsetIsReadAndAPageNotThereComesCompleteWithoutElements) {
  LoopbackHttpServer gone;
  // The server is started just to be given a port and then stopped, which leaves an address where
  // nothing answers.
  ASSERT_TRUE(gone.Start());
  const std::string unreachable = gone.Url("/page.html");
  gone.Stop();
  // The process id keeps test runs going on side by side out of each other's folder.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("tw-folder-page-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  // Each case is an address with the title and tags expected of it. The Shift_JIS page expects its
  // four title bytes as six bytes of UTF-8, and a BODY its markup doesn't have, since the parser
  // supplies one.
  struct Case {
    std::string url, title, tags;
  } cases[] = {
      {server_.Url("/sjis.html"), "\xe6\x97\xa5\xe6\x9c\xac", "HTML HEAD TITLE BODY"},
      {server_.Url("/missing"), "", ""},
      {unreachable, "", ""},
      {"file://" + folder.string(), "", ""},  // a folder is no page
  };
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  for (const Case& c : cases) {
    auto site = Site::Make(DWORD{0}, u"");
    auto document = Load(c.url, site.Get());
    // Load gives null unless the state reached complete, so this also demands that the pages that
    // can't be had finish loading and don't hang.
    ASSERT_TRUE(document) << c.url;
    BSTR title = nullptr, url = nullptr;
    document->get_title(&title);
    document->get_URL(&url);
    EXPECT_EQ(Take(title), c.title) << c.url;
    // None of these addresses redirects, so the document keeps the one it was asked for, even
    // where nothing came back.
    EXPECT_EQ(Take(url), c.url);
    std::string tags;
    for (const std::string& tag : Elements(document.Get(), {})) tags += (tags.empty() ? "" : " ") + tag;
    EXPECT_EQ(tags, c.tags) << c.url;
  }
  // A site that gives no agent leaves the session's own.
  DWORD length = 0;
  // The first call has no buffer and is expected to fail, giving the needed length; the second one
  // fills a buffer of that size.
  ASSERT_EQ(UrlMkGetSessionOption(URLMON_OPTION_USERAGENT, nullptr, 0, &length, 0), E_OUTOFMEMORY);
  std::string agent(length, '\0');
  ASSERT_EQ(UrlMkGetSessionOption(URLMON_OPTION_USERAGENT, agent.data(), length, &length, 0), S_OK);
  // Cuts the text at its terminator. A NUL left inside would make the search for the header below
  // fail.
  agent.resize(std::strlen(agent.c_str()));
  std::lock_guard<std::mutex> hold(lock_);
  EXPECT_NE(heads_["/sjis.html"].find("User-Agent: " + agent + "\r\n"), std::string::npos) << heads_["/sjis.html"];
  CoUninitialize();
  std::filesystem::remove(folder);
}

TEST_F(DocumentFromMoniker, InTheMultithreadedApartmentThePageLoadsWithinTheCall) {
  // A thread of its own gets an apartment of its own, whatever the test's thread has. It is joined
  // at once, because the lambda uses the fixture by reference and must end before TearDown. An
  // ASSERT that fails in it leaves the lambda and not the test function.
  std::thread([&] {
    // No thread's queue to bring the page back to.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    auto site = Site::Make(DWORD{0}, u"");
    IHTMLDocument2* document = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_HTMLDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IHTMLDocument2,
                               reinterpret_cast<void**>(&document)),
              S_OK);
    IPersistMoniker* persist = nullptr;
    ASSERT_EQ(document->QueryInterface(IID_IPersistMoniker, reinterpret_cast<void**>(&persist)), S_OK);
    IMoniker* moniker = nullptr;
    const std::u16string wide = tw::Utf8ToUtf16(server_.Url("/moved"));
    ASSERT_EQ(CreateURLMoniker(nullptr, wide.c_str(), &moniker), S_OK);
    // S_OK is the one answer accepted here, where the single-threaded load also allows E_PENDING.
    // The state and the address below are read straight after the call, with no messages pumped,
    // so the redirect too must have been followed within it. No bind context is given.
    ASSERT_EQ(persist->Load(TRUE, moniker, nullptr, 0), S_OK);
    BSTR state = nullptr, url = nullptr;
    document->get_readyState(&state);
    document->get_URL(&url);
    EXPECT_EQ(Take(state), "complete");
    EXPECT_EQ(Take(url), server_.Url("/dir/page.html"));
    // Everything is released before CoUninitialize, while the thread still has its apartment.
    moniker->Release();
    persist->Release();
    document->Release();
    CoUninitialize();
  }).join();
}

TEST(UrlMoniker, NamesItsAddressRelativeToAContextAndComparesByIt) {
  IMoniker* base = nullptr;
  // The base names a page and not a folder, so the cases show its last part being replaced.
  ASSERT_EQ(CreateURLMonikerEx(nullptr, u"http://host/dir/page.html", &base, URL_MK_UNIFORM), S_OK);
  struct Case {
    const char16_t* url;
    const char* name;
  } cases[] = {
      {u"feed.xml", "http://host/dir/feed.xml"},
      {u"/root.xml", "http://host/root.xml"},
      {u"https://other/x", "https://other/x"},
  };
  // A plain name lands in the base's folder, a leading slash goes back to the root of the host,
  // and a full address leaves the base out.
  for (const Case& c : cases) {
    IMoniker* moniker = nullptr;
    ASSERT_EQ(CreateURLMonikerEx(base, c.url, &moniker, URL_MK_UNIFORM), S_OK);
    EXPECT_EQ(DisplayName(moniker), c.name);
    moniker->Release();
  }
  IMoniker* same = nullptr;
  IMoniker* other = nullptr;
  ASSERT_EQ(CreateURLMoniker(nullptr, u"http://host/dir/page.html", &same), S_OK);
  ASSERT_EQ(CreateURLMoniker(nullptr, u"http://host/dir/other.html", &other), S_OK);
  // The two monikers were made apart, so equality must come from the address and not from the
  // pointer. S_FALSE is a success code as well, so the exact value is compared and not just
  // success.
  EXPECT_EQ(base->IsEqual(same), S_OK);
  EXPECT_EQ(base->IsEqual(other), S_FALSE);
  DWORD kind = 0;
  EXPECT_EQ(base->IsSystemMoniker(&kind), S_OK);
  EXPECT_EQ(kind, DWORD{MKSYS_URLMONIKER});
  same->Release();
  other->Release();
  base->Release();

  // Starts as a pointer that is not null and can't be used, so the null found afterwards proves
  // that the failed call cleared it.
  IMoniker* none = reinterpret_cast<IMoniker*>(1);
  EXPECT_EQ(CreateURLMonikerEx(nullptr, nullptr, &none, 0), E_INVALIDARG);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(CreateURLMonikerEx(nullptr, u"", &none, 0), MK_E_SYNTAX);
  EXPECT_EQ(CreateURLMonikerEx(nullptr, u"http://host/", nullptr, 0), E_INVALIDARG);
}

// An object whose count a test reads.
class Counted final : public tw::OwnedComObject<IDispatch> {
 public:
  // The count starts at 1 for the test itself. A count of 2 then means that the context holds one
  // reference, and 1 that it holds none. The test's own reference also keeps the count from
  // reaching zero while the object is on the stack.
  Counted() : OwnedComObject(1) {}
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
};

TEST(BindContext, KeepsItsObjectsAndOptionsForTheBindingsLength) {
  // Declared before the context is made and alive past its release, since the context keeps
  // pointers to them.
  Counted bound, first, second;
  IBindCtx* context = nullptr;
  // The argument is reserved and must be 0.
  EXPECT_EQ(CreateBindCtx(1, &context), E_INVALIDARG);
  ASSERT_EQ(CreateBindCtx(0, &context), S_OK);
  ASSERT_EQ(context->RegisterObjectBound(&bound), S_OK);
  EXPECT_EQ(bound.RefCount(), 2u);

  // Arrays and not literals, because the calls take a pointer to characters that aren't const.
  OLECHAR key[] = u"key";
  OLECHAR other[] = u"other";
  ASSERT_EQ(context->RegisterObjectParam(key, &first), S_OK);
  ASSERT_EQ(context->RegisterObjectParam(key, &second), S_OK);
  EXPECT_EQ(first.RefCount(), 1u) << "a parameter of the same name replaces the earlier";
  IUnknown* found = nullptr;
  ASSERT_EQ(context->GetObjectParam(key, &found), S_OK);
  // Compared as IUnknown, the interface the context hands back.
  EXPECT_EQ(found, static_cast<IUnknown*>(&second));
  // GetObjectParam adds a reference for the caller. It is given back here so that the count of
  // `second` after the revoke further down comes to 1.
  found->Release();
  EXPECT_EQ(context->GetObjectParam(other, &found), E_FAIL);
  // `found` still held the earlier pointer, so the null shows that the failed lookup cleared it.
  EXPECT_EQ(found, nullptr);

  BIND_OPTS options{sizeof(BIND_OPTS), 1, 2, 3};
  ASSERT_EQ(context->SetBindOptions(&options), S_OK);
  BIND_OPTS read{sizeof(BIND_OPTS), 0, 0, 0};
  ASSERT_EQ(context->GetBindOptions(&read), S_OK);
  // Packs the three fields into one number: 1 + 2 * 10 + 3 * 100 = 321. Two fields swapped or one
  // lost would give another.
  EXPECT_EQ(read.grfFlags + read.grfMode * 10 + read.dwTickCountDeadline * 100, 321u);
  // The first field is the size the caller says it has room for. 4 is too small for the structure,
  // so the call must refuse and not write past it.
  BIND_OPTS tooSmall{4, 0, 0, 0};
  EXPECT_EQ(context->GetBindOptions(&tooSmall), E_INVALIDARG);

  EXPECT_EQ(context->RevokeObjectParam(key), S_OK);
  // The revoke gives up the reference taken at registration, without waiting for the context to
  // end.
  EXPECT_EQ(second.RefCount(), 1u);
  context->Release();
  EXPECT_EQ(bound.RefCount(), 1u) << "the bound objects go with the context";
}

}  // namespace
