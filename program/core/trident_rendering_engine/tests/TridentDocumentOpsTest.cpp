// The page's document operations over documents of the web area's control (a page file loaded
// into a control in a test window), and their text forms over markup.
#include <gtest/gtest.h>

#include <fstream>

#include "TridentDocumentOps.h"
#include "platform/com.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

// Takes over the BSTR and frees it, so the caller must not use it again. The length comes from
// SysStringLen rather than a terminator search, which keeps embedded nulls. A null BSTR is a valid
// empty string here, and SysFreeString accepts null too.
std::u16string TakeBstr(BSTR text) {
  std::u16string copy = text ? std::u16string(text, SysStringLen(text)) : std::u16string();
  SysFreeString(text);
  return copy;
}

// A page file shown by the web area's control.
class WebPage {
 public:
  // Writes the markup to a file, shows the control in the test window, navigates to the file and
  // pumps messages until the page is ready. The file name is fixed, so a later page overwrites the
  // file of an earlier one. A load that does not finish shows only through Loaded().
  explicit WebPage(const std::string& html) {
    char16_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    path_ = tw::Utf16ToUtf8(folder) + "/trident-page.html";
    // The stream is a temporary that closes at the end of this statement, so the whole page is on
    // disk before Navigate opens it.
    std::ofstream(path_, std::ios::binary) << html;
    CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2, control_.PutVoid());
    RECT bounds{0, 0, 600, 400};
    tw::web::AttachWebBrowser(control_.Get(), window_, bounds, nullptr);
    BSTR url = SysAllocString(tw::Utf8ToUtf16("file://" + path_).c_str());
    control_->Navigate(url, nullptr, nullptr, nullptr, nullptr);
    SysFreeString(url);
    // Navigation completes through messages on this thread, so the wait has to pump them instead
    // of sleeping. The result is kept because a constructor has nothing to return.
    loaded_ = tw::testing::PumpUntil([&] {
      READYSTATE state = READYSTATE_UNINITIALIZED;
      return SUCCEEDED(control_->get_ReadyState(&state)) && state == READYSTATE_COMPLETE;
    });
  }
  // Stops a load still in progress before the members go: first the control's reference, then the
  // window.
  ~WebPage() {
    if (control_) control_->Stop();
  }
  bool Loaded() const { return loaded_; }
  // Gives a null pointer when the control has no document yet or the document is not an HTML one,
  // so callers have to check it.
  ComPtr<IHTMLDocument2> Document() {
    ComPtr<IDispatch> dispatch;
    ComPtr<IHTMLDocument2> document;
    if (SUCCEEDED(control_->get_Document(dispatch.Put())) && dispatch)
      dispatch->QueryInterface(IID_IHTMLDocument2, document.PutVoid());
    return document;
  }
  // The body as the control serialises it, which need not match the text of the file letter for
  // letter. Tests therefore compare two results of this method, not a result with their own
  // markup. When a step fails, html stays null and the answer is an empty string.
  std::u16string BodyMarkup() {
    ComPtr<IHTMLElement> body;
    BSTR html = nullptr;
    if (ComPtr<IHTMLDocument2> document = Document(); document && SUCCEEDED(document->get_body(body.Put())) && body)
      body->get_innerHTML(&html);
    return TakeBstr(html);
  }

 private:
  // Declared before control_ so that it is destroyed after it: the control is attached to this
  // window and must let go of it first.
  tw::testing::TestWindow window_{{.width = 600, .height = 400}};
  ComPtr<IWebBrowser2> control_;
  std::string path_;
  bool loaded_ = false;
};

// Counts matches that do not overlap, since the search goes on behind the whole match: "aaaa"
// holds "aa" twice. The part must not be empty, because the position would then stay where it is
// and the loop would not end.
std::size_t Occurrences(const std::u16string& text, const std::u16string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::u16string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// COM is entered in the constructor and left in the destructor body. Pages are locals of the test
// bodies, so their interfaces are released while COM is still up, and root_ is destroyed after
// CoUninitialize.
class TridentDocumentOpsTest : public ::testing::Test {
 protected:
  TridentDocumentOpsTest() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~TridentDocumentOpsTest() override { CoUninitialize(); }
  tw::testing::ScopedPlatformRoot root_;
};

TEST_F(TridentDocumentOpsTest, EachWordGetsItsColourAndHitsInFieldsAndScriptsStayUnmarked) {
  WebPage page(
      "<html><body><p>apple pear apple</p><textarea>apple</textarea>"
      "<script>var apple = 1;</script><p>pear</p></body></html>");
  ASSERT_TRUE(page.Loaded());
  // Ended starts at 1 so that the later check for 0 proves the call wrote it.
  LONG hits = 0, canceled = 0, ended = 1;
  // The ideographic space U+3000 separates words like a plain one, and the quotes around pear are
  // dropped. That leaves two words with two visible hits each, four in all; the apples in the
  // textarea and the script do not count.
  HighlightWords(page.Document().Get(), {u"apple\u3000 \"pear\" ", &hits, &canceled, &ended, 0});
  const std::u16string marked = page.BodyMarkup();
  EXPECT_EQ(4, hits);
  EXPECT_EQ(0, canceled);
  EXPECT_EQ(0, ended);
  EXPECT_EQ(2u, Occurrences(marked, u"background-color:#ffff66;"));
  EXPECT_EQ(2u, Occurrences(marked, u"background-color:#A0FFFF;"));
  EXPECT_NE(std::u16string::npos, marked.find(u"<textarea>apple</textarea>")) << tw::Utf16ToUtf8(marked);
}

TEST_F(TridentDocumentOpsTest, RemovingTheHighlightsGivesBackThePageAsItWas) {
  WebPage page("<html><body><p>fish &lt;and&gt; chips</p><div><b>fish</b> again</div></body></html>");
  ASSERT_TRUE(page.Loaded());
  // Taken from the control after loading, so that the last comparison is between two
  // serialisations by the same control.
  const std::u16string before = page.BodyMarkup();
  LONG hits = 0;
  // Fish is found in the paragraph and in the bold text, and <and> once, which makes three hits.
  // The word is given as the reader sees it, although the markup spells it with entities. The null
  // pointers show that the cancel and end flags may be left out.
  HighlightWords(page.Document().Get(), {u"fish <and>", &hits, nullptr, nullptr, 0});
  EXPECT_EQ(3, hits);
  // The found text goes into its span escaped.
  EXPECT_NE(std::u16string::npos, page.BodyMarkup().find(u"font-weight:bold;\">&lt;and&gt;</span>"))
      << tw::Utf16ToUtf8(page.BodyMarkup());
  EXPECT_EQ(S_OK, RemoveHighlights(page.Document().Get()));
  EXPECT_EQ(before, page.BodyMarkup());
}

TEST_F(TridentDocumentOpsTest, ASixthWordTakesTheFirstColourAgainAndEscapeLeavesThePageUnmarked) {
  // There are five colours, taken by word index modulo five: words 0 and 5 share a tag, as do 4
  // and 9.
  for (std::size_t word = 0; word < 5; ++word) EXPECT_EQ(HighlightOpeningTag(word + 5), HighlightOpeningTag(word));
  EXPECT_EQ(u"<span id='TarnwickHighlight' style='color:black;background-color:#ff66ff;font-weight:bold;'>",
            HighlightOpeningTag(4));

  WebPage page("<html><body><p>stop here</p></body></html>");
  ASSERT_TRUE(page.Loaded());
  const std::u16string before = page.BodyMarkup();
  // The Escape key waits in this thread's queue before the highlighting starts, so the call finds
  // it while working. It has to be posted after the page has loaded, because the constructor's
  // message pump would otherwise take it.
  PostThreadMessageW(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
  LONG hits = 0, canceled = 0;
  HighlightWords(page.Document().Get(), {u"stop", &hits, &canceled, nullptr, 0});
  // A cancelled run reports no hits and leaves no spans behind, so the body reads as it did
  // before.
  EXPECT_EQ(1, canceled);
  EXPECT_EQ(0, hits);
  EXPECT_EQ(before, page.BodyMarkup());
}

TEST_F(TridentDocumentOpsTest, WordsAreSplitAtSpacesAndTrimmed) {
  EXPECT_EQ((std::vector<std::u16string>{u"one", u"two", u"three"}),
            SplitHighlightWords(u"  one\u3000\"two\"\t  three\n\u3000"));
  // Text made of nothing but separators and an empty pair of quotes gives no words, not one empty
  // word.
  EXPECT_TRUE(SplitHighlightWords(u" \u3000\"\" ").empty());
  // The ampersands of the new entities are not escaped again: & becomes &amp;, not &amp;amp;.
  EXPECT_EQ(u"&amp;&quot;&#39;&lt;&gt;x", EscapeHighlightText(u"&\"'<>x"));
}

TEST_F(TridentDocumentOpsTest, HitsInTagsEntitiesScriptsStylesAndFieldsAreNotMarked) {
  std::u16string markup =
      u"<p title=\"apple\">apple</p><SCRIPT>apple()</SCRIPT><style>.apple{}</style><noscript>apple</noscript>"
      u"<textarea>apple</textarea>x&amp;apple &ampl;";
  // Two of the apples count: the paragraph's text and the one right behind &amp;, where the entity
  // has ended. The title attribute, the script, style, noscript and textarea contents are passed
  // over, and the upper-case SCRIPT shows that tag names match in either case.
  EXPECT_EQ(2, MarkWordInMarkup(markup, u"apple", 0, 0));
  const std::u16string first = std::u16string(u"<p title=\"apple\">") + HighlightOpeningTag(0) + u"apple</span></p>";
  EXPECT_EQ(first, markup.substr(0, first.size()));
  EXPECT_NE(std::u16string::npos, markup.find(u"<SCRIPT>apple()</SCRIPT><style>.apple{}</style><noscript>apple</noscript>"));
  EXPECT_NE(std::u16string::npos, markup.find(u"x&amp;" + HighlightOpeningTag(0) + u"apple</span> &ampl;"));
  // Case as written and whole words are the search's own flags.
  std::u16string words = u"Apple apples apple";
  // Apple differs in case and apples is a longer word, so the last of the three is the one hit.
  EXPECT_EQ(1, MarkWordInMarkup(words, u"apple", 1, 2 | 4));
  // True tells that there was something to remove, and the text is then back to its form before
  // marking.
  EXPECT_TRUE(RemoveHighlightMarkup(words));
  EXPECT_EQ(u"Apple apples apple", words);
}

TEST_F(TridentDocumentOpsTest, SelectedLinksResolveAgainstTheAddressOrTheBase) {
  // In the second row the folder is /x/y/: "./" stays there and the two "../" drop y and x, which
  // leaves /top.html. In the C: row the first "../" drops docs and the second has nothing left to
  // drop, so the path stops at the drive. A link with a scheme of its own is kept whole, and
  // "#new" replaces the old fragment.
  const struct {
    const char16_t* base;
    const char16_t* link;
    const char16_t* resolved;
  } rows[] = {
      {u"http://a.test/x/y/page.html", u"../up.html", u"http://a.test/x/up.html"},
      {u"http://a.test/x/y/page.html", u"./../../top.html", u"http://a.test/top.html"},
      {u"http://a.test/x/page.html#old", u"#new", u"http://a.test/x/page.html#new"},
      {u"http://a.test/x/page.html", u"mailto:me@a.test", u"mailto:me@a.test"},
      {u"http://a.test/x/page.html", u"ftp://b.test/f", u"ftp://b.test/f"},
      {u"file:///home/u/doc/page.html", u"../pic.png", u"file:///home/u/pic.png"},
      {u"C:\\docs\\page.html", u"../../a.html", u"C:\\a.html"},
      {u"http://a.test/x/page.html", u"rel.html", u"http://a.test/x/rel.html"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(row.resolved, ResolveLink(row.base, row.link)) << tw::Utf16ToUtf8(row.link);

  // The value may be quoted or bare, with spaces around the equals sign, and the anchor need not
  // be closed. A bare value ends at a space or at the closing bracket, so title=2 stays out of
  // two.html.
  EXPECT_EQ((std::vector<std::u16string>{u"one.html", u"two.html", u"three.html"}),
            ExtractLinks(u"<a href=\"one.html\">1</a><a href = two.html title=2>2</a><a href=three.html>"));
  // A value that ends nowhere ends the extraction.
  EXPECT_EQ(std::vector<std::u16string>{u"one"}, ExtractLinks(u"<a href=\"one\"> <a href=\"broken"));
  // The base address in the page's head wins over the page's own address, so a.html lands under
  // base.test and not under page.test.
  EXPECT_EQ(std::vector<std::u16string>{u"http://base.test/d/a.html"},
            SelectedLinksOf(u"<a href=\"a.html\">a</a>", u"http://page.test/",
                            u"<head><base href=\"http://base.test/d/\"></head>"));
  EXPECT_TRUE(SelectedLinksOf(u"", u"http://page.test/", u"").empty());
}

TEST_F(TridentDocumentOpsTest, CommentsAreShownOnlyWhenThePageHasThem) {
  EXPECT_EQ(u"a &lt;!-- b --&gt; c", ShowCommentsMarkup(u"a <!-- b --> c").value_or(u"<none>"));
  EXPECT_FALSE(ShowCommentsMarkup(u"plain <b>text</b>").has_value());
  // The result counts from the start of the text, not from the start position: searching from 1
  // finds the c at index 2. A start equal to the length is allowed and finds nothing.
  EXPECT_EQ(2, FindCharFrom(u"abcabc", 1, u'c'));
  EXPECT_EQ(-1, FindCharFrom(u"abc", 3, u'a'));
  VARIANT bytes = MakeByteArrayVariant({8, 0});
  EXPECT_EQ(VT_ARRAY | VT_UI1, bytes.vt);
  EXPECT_EQ(8u, bytes.parray->rgsabound[0].cElements);
  // The variant owns its SAFEARRAY, and clearing the variant frees the array with it.
  VariantClear(&bytes);
}

}  // namespace
