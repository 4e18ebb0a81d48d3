// A page's document read without a window: its elements in document order with what a reader
// asks of them, nothing of the page fetched, and a page nested without end read up to its bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LoopbackHttpServer.h"
#include "platform/com.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"
#include "platform/web_windowless.h"

namespace {

using tw::standins::LoopbackHttpServer;

std::string Take(BSTR text) {
  std::string copy = text ? tw::Utf16ToUtf8(reinterpret_cast<const char16_t*>(text)) : "";
  SysFreeString(text);
  return copy;
}

std::string Attribute(IHTMLElement* element, const char* name, LONG flags) {
  const std::u16string wide = tw::Utf8ToUtf16(name);
  BSTR key = SysAllocString(reinterpret_cast<LPCOLESTR>(wide.c_str()));
  VARIANT value;
  VariantInit(&value);
  element->getAttribute(key, flags, &value);
  SysFreeString(key);
  if (value.vt != VT_BSTR) return "(none)";
  return Take(value.bstrVal);
}

class WindowlessDocument : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK); }
  void TearDown() override { CoUninitialize(); }

  // Each element as "tag attribute-values", in the order `all` gives them.
  static std::vector<std::string> Elements(IHTMLDocument2* document, std::vector<std::string> attributes) {
    std::vector<std::string> lines;
    IHTMLElementCollection* all = nullptr;
    if (document->get_all(&all) != S_OK) return lines;
    LONG count = 0;
    all->get_length(&count);
    for (LONG i = 0; i < count; ++i) {
      VARIANT index;
      VariantInit(&index);
      index.vt = VT_I4;
      index.lVal = i;
      IDispatch* item = nullptr;
      all->item(index, VARIANT{}, &item);
      IHTMLElement* element = nullptr;
      if (item) item->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(&element));
      if (item) item->Release();
      if (!element) continue;
      BSTR tag = nullptr;
      element->get_tagName(&tag);
      std::string line = Take(tag);
      for (const std::string& name : attributes) {
        const std::string value = Attribute(element, name.c_str(), 2);
        if (value != "(none)") line += " " + name + "=" + value;
      }
      lines.push_back(line);
      element->Release();
    }
    all->Release();
    return lines;
  }

  tw::testing::ScopedPlatformRoot root_;
};

TEST_F(WindowlessDocument, GivesTheElementsInOrderAndFetchesNothingOfThePage) {
  LoopbackHttpServer server;
  ASSERT_TRUE(server.Start());
  const std::string page = "<!doctype html><html><head><title> News  </title>"
                           "<link rel=\"stylesheet\" href=\"/sheet.css\"><style>@import \"/imported.css\";</style>"
                           "<script src=\"/script.js\"></script><link rel=\"alternate\" type=\"application/rss+xml\" href=\"feed.xml\">"
                           "</head><body class=\"Main\"><iframe src=\"/frame.html\"></iframe>"
                           "<div id=\"a\"><img src=\"pics/one.png\" width=\"400\"></div><p>text</p></body></html>";
  const std::u16string address = tw::Utf8ToUtf16(server.Url("/dir/page.html"));
  IHTMLDocument2* document = nullptr;
  ASSERT_EQ(tw::web::CreateWindowlessDocument(address, page, &document), S_OK);
  EXPECT_EQ(Elements(document, {"href", "class", "id", "src", "width"}),
            (std::vector<std::string>{"HTML", "HEAD", "TITLE", "LINK href=/sheet.css", "STYLE", "SCRIPT src=/script.js",
                                      "LINK href=feed.xml", "BODY class=Main", "IFRAME src=/frame.html", "DIV id=a",
                                      "IMG src=pics/one.png width=400", "P"}));
  BSTR title = nullptr, url = nullptr, state = nullptr;
  document->get_title(&title);
  document->get_URL(&url);
  document->get_readyState(&state);
  EXPECT_EQ(Take(title), " News  ");
  EXPECT_EQ(Take(url), server.Url("/dir/page.html"));
  EXPECT_EQ(Take(state), "complete");

  // An address comes resolved against the page unless asked for as written.
  IHTMLElementCollection* images = nullptr;
  ASSERT_EQ(document->get_images(&images), S_OK);
  VARIANT first;
  VariantInit(&first);
  first.vt = VT_I4;
  first.lVal = 0;
  IDispatch* item = nullptr;
  ASSERT_EQ(images->item(first, VARIANT{}, &item), S_OK);
  IHTMLElement* image = nullptr;
  ASSERT_EQ(item->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(&image)), S_OK);
  EXPECT_EQ(Attribute(image, "src", 0), server.Url("/dir/pics/one.png"));
  BSTR outer = nullptr;
  image->get_outerHTML(&outer);
  EXPECT_EQ(Take(outer), "<img src=\"pics/one.png\" width=\"400\">");
  image->Release();
  item->Release();
  images->Release();
  document->Release();
  EXPECT_EQ(server.requests(), 0) << "a window-less page fetched its sheets, script, frame or picture";
  server.Stop();
}

TEST_F(WindowlessDocument, APageNestedWithoutEndIsReadUpToItsBound) {
  std::string deep = "<html><body><img id=\"before\">";
  for (int i = 0; i < 100000; ++i) deep += "<div>";
  deep += "<img id=\"deep\">";
  IHTMLDocument2* document = nullptr;
  ASSERT_EQ(tw::web::CreateWindowlessDocument(u"http://host/", deep, &document), S_OK);
  const std::vector<std::string> elements = Elements(document, {"id"});
  document->Release();
  ASSERT_FALSE(elements.empty());
  EXPECT_EQ(std::count(elements.begin(), elements.end(), "IMG id=before"), 1);
  EXPECT_EQ(std::count(elements.begin(), elements.end(), "IMG id=deep"), 0);
  EXPECT_LE(elements.size(), std::size_t(tw::web::kWindowlessMaxNesting) + 4);

  // Paragraphs and list items that are never closed do not nest: the page is read whole.
  std::string list = "<ul>";
  for (int i = 0; i < 2000; ++i) list += "<li><p>item";
  ASSERT_EQ(tw::web::CreateWindowlessDocument(u"http://host/", list + "</ul><img id=\"after\">", &document), S_OK);
  const std::vector<std::string> listed = Elements(document, {"id"});
  document->Release();
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "IMG id=after"), 1);
}

}  // namespace
