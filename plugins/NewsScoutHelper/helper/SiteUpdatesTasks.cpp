/*
 * Finds a page's feed and picks a picture to represent the page, working on HTML copied out of a
 * COM document. Reading turns the live document into plain THtmlPage data, elements in document
 * order linked by index, so the steps after loading touch no COM elements. TFindRSSTask hands that
 * page to the link collector. TAnalyzeUrlTask ranks the page's images, downloads them in turn
 * until one becomes a stored thumbnail, and derives a colour from the same pixels. The element
 * patterns are the state shared between tasks.
 */
#include "helper/SiteUpdatesTasks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>
#include <map>
#include <thread>
#include <utility>

#include "framework/DownloadData.h"
#include "framework/RegExpWrap.h"
#include "framework/WICImage.h"
#include "framework/WebUtilities.h"
#include "helper/SiteUpdatesUtils.h"
#include "helper/UILessSiteUpdates.h"
#include "platform/codepage.h"
#include "platform/crypt.h"
#include "platform/gdi/gdiplus.h"
#include "platform/kernel/file.h"
#include "platform/kernel/path.h"
#include "platform/com.h"
#include "platform/utf16.h"
#include "platform/web_windowless.h"

namespace {

constexpr DWORD kPageTimeoutSeconds = 20;
constexpr int kMaxWalkDepth = 50;
constexpr int kThumbnailWidth = 280, kThumbnailHeight = 195;

bool NoCase(std::u16string_view a, std::u16string_view b) { return tw::WideCompareNoCase(a, b) == 0; }
bool Contains(std::u16string_view text, std::u16string_view part) { return text.find(part) != std::u16string_view::npos; }
std::u16string Trimmed(std::u16string_view text) { return std::u16string(tw::WideTrim(text)); }

// Element patterns, made once; the wrapper serialises its matches.
struct ElementPatterns {
  ComPtr<IRegExpWrap> noise, excludedTag, content, article;
  ElementPatterns() {
    const auto word = [](const char16_t* words) {
      return CreateRegExpWrap(std::u16string(u"(^|[- _])(") + words + u")($|[- _])", true);
    };
    // Words match only as whole parts between hyphens, underscores, spaces or the ends of the
    // text: "side-box" matches through "side", while "sidebar" does not.
    noise = word(
        u"ad|ads|adv|advertisement|banner|breadcrumb|comment|fb-root|foot|footer|head|header|infomation|info|menu|meta|"
        u"misc|navi|nav|navigation|side|sub|title|top|trackback|tweet|bottom|topic");
    // Anchored at both ends, so it compares whole tag names: "nav" is excluded, a custom tag such
    // as "nav-box" is not.
    excludedTag = CreateRegExpWrap(u"^(footer|header|iframe|link|nav|script|text|style|li|aside)$", true);
    content = word(u"body|content|contents|main");
    article = word(u"article");
  }
};

// Built on first use; the language runs this initialisation once even when several workers arrive
// together.
const ElementPatterns& Patterns() {
  static const ElementPatterns patterns;
  return patterns;
}

// A pattern that could not be created counts as no match, so classification goes on without it.
bool Matches(const ComPtr<IRegExpWrap>& pattern, const std::u16string& text) { return pattern && pattern->IsMatch(text); }

// The attributes the page tasks read, as the page wrote them.
constexpr const char16_t* kReadAttributes[] = {u"href", u"rel", u"type", u"class", u"id", u"src", u"content", u"name",
                                              u"property"};

// Takes ownership of the BSTR and frees it, so the caller must not use it afterwards; null gives
// an empty string.
std::u16string Take(BSTR text) {
  std::u16string copy = text ? std::u16string(reinterpret_cast<const char16_t*>(text), SysStringLen(text)) : u"";
  SysFreeString(text);
  return copy;
}

// The attribute's text as written; nullopt when the element has none of that name.
std::optional<std::u16string> WrittenAttribute(IHTMLElement* element, const char16_t* name) {
  constexpr LONG kAsWritten = 2;
  BSTR key = SysAllocString(reinterpret_cast<const OLECHAR*>(name));
  VARIANT value;
  VariantInit(&value);
  // The flag keeps a relative href or src relative instead of resolved by the document, which is
  // why ResolveUrl and MakeAbsoluteUrl are applied later.
  const HRESULT hr = element->getAttribute(key, kAsWritten, &value);
  SysFreeString(key);
  // A value that does not come as a string is treated like a missing attribute, and the variant
  // still has to be cleared.
  if (FAILED(hr) || value.vt != VT_BSTR) {
    VariantClear(&value);
    return std::nullopt;
  }
  // The exchange leaves the variant without the pointer, so the string has one owner, Take, which
  // frees it.
  return Take(std::exchange(value.bstrVal, nullptr));
}

// The page's element as the tasks read it: its tag, the attributes they use, and for a picture
// its start tag (its outer HTML, which for an element without content is the start tag alone).
THtmlElement ReadElement(IHTMLElement* element) {
  THtmlElement read;
  BSTR tag = nullptr;
  element->get_tagName(&tag);
  read.tag = tw::WideLower(Take(tag));
  // Missing attributes add no entry. Names outside the list, such as width or style, are not
  // copied and can be read only from startTag, through GetTagAttribute.
  for (const char16_t* name : kReadAttributes)
    if (std::optional<std::u16string> value = WrittenAttribute(element, name)) read.attributes.emplace_back(name, *value);
  if (read.tag == u"img") {
    BSTR outer = nullptr;
    element->get_outerHTML(&outer);
    read.startTag = Take(outer);
  }
  return read;
}

// A failed call counts as not containing, which makes ReadHtmlDocument close that ancestor.
bool Holds(IHTMLElement* ancestor, IHTMLElement* element) {
  VARIANT_BOOL inside = VARIANT_FALSE;
  return SUCCEEDED(ancestor->contains(element, &inside)) && inside == VARIANT_TRUE;
}

}  // namespace

// Names are compared exactly, so callers pass them in lower case. A missing attribute and an empty
// one both give an empty string.
std::u16string THtmlElement::Attribute(std::u16string_view name) const {
  for (const auto& [key, value] : attributes)
    if (key == name) return value;
  return {};
}

// Rebuilds the tree from the flat collection in one pass: open elements that do not contain the
// next one are popped, and those left are its ancestors. After html, head and title, reading body
// pops title and head, keeps html, and gives body depth 1.
THtmlPage ReadHtmlDocument(IHTMLDocument2* document, IHTMLElementCollection* all) {
  THtmlPage page;
  BSTR text = nullptr;
  document->get_URL(&text);
  page.url = Take(text);
  document->get_title(&text);
  page.title = Trimmed(Take(text));
  LONG count = 0;
  // Without a length the page still carries its address and title, with no elements and body at
  // -1.
  if (FAILED(all->get_length(&count))) return page;
  page.elements.reserve(std::size_t(count));
  // `all` is in document order: the elements still open around the next one are a stack.
  std::vector<std::pair<ComPtr<IHTMLElement>, int>> open;
  for (LONG i = 0; i < count; ++i) {
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_I4;
    index.lVal = i;
    ComPtr<IDispatch> item;
    if (FAILED(all->item(index, VARIANT{}, item.Put())) || !item) continue;
    ComPtr<IHTMLElement> element = item.As<IHTMLElement>();
    if (!element) continue;
    while (!open.empty() && !Holds(open.back().first.Get(), element.Get())) open.pop_back();
    THtmlElement read = ReadElement(element.Get());
    read.depth = int(open.size());
    // Items that could not be fetched were skipped, so positions in page.elements can fall behind
    // i; the links between elements must use this index.
    const int at = int(page.elements.size());
    // The innermost open element is the parent. It is reached by index because an index stays
    // valid however the vector changes.
    if (!open.empty()) page.elements[std::size_t(open.back().second)].children.push_back(at);
    // The first body counts and later ones are ignored; BuildCandidateList starts its walk there.
    if (read.tag == u"body" && page.body < 0) page.body = at;
    page.elements.push_back(std::move(read));
    open.emplace_back(std::move(element), at);
  }
  return page;
}

THtmlPage ParseHtmlPage(const std::string& html, const std::u16string& url) {
  // The document and its elements belong to this thread and go with this call.
  ComPtr<IHTMLDocument2> document;
  ComPtr<IHTMLElementCollection> all;
  // On failure the result keeps the given address, with no elements and body -1, so a caller has
  // to look at the elements to tell.
  if (FAILED(tw::web::CreateWindowlessDocument(url, html, document.Put())) || !document ||
      FAILED(document->get_all(all.Put())) || !all)
    return THtmlPage{url, u"", {}, -1};
  return ReadHtmlDocument(document.Get(), all.Get());
}

bool LoadHtmlPage(const std::u16string& url, const std::u16string& userAgent, THtmlPage& page,
                  const std::function<bool()>& canceled) {
  // The document answers its page in this thread's messages, which an apartment of its own
  // gives it (a pool worker has one already).
  const HRESULT apartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  bool loaded = false;
  {
    // The loader and the interface pointers live in this block so that they are released before
    // CoUninitialize closes the apartment.
    auto loader = TUILess_SiteUpdates::Make(userAgent, true);
    if (!loader) return false;
    loader->SetTimeOut(kPageTimeoutSeconds);
    ComPtr<IHTMLElementCollection> all;
    ComPtr<IHTMLDocument2> document;
    try {
      loader->LoadDocument(url, true, all, document, canceled);
    } catch (const std::runtime_error&) {
    }
    // A runtime_error from the load arrives here too: the two pointers decide whether there is a
    // page to read, and otherwise page is left as it was.
    if (all && document) {
      page = ReadHtmlDocument(document.Get(), all.Get());
      loaded = true;
    }
  }
  // S_FALSE, for a thread already initialised in this mode, is also a success and needs its
  // matching call. A thread in another mode gets a failure code, which must not be balanced.
  if (SUCCEEDED(apartment)) CoUninitialize();
  return loaded;
}

// --- feed discovery ---

std::u16string ResolveUrl(const std::u16string& base, const std::u16string& href) {
  // Anything holding ":/" is taken as absolute. Of the rest, a leading "//" borrows the base's
  // scheme, a leading "/" its scheme and host, and other links its directory.
  if (Contains(href, u":/")) return href;
  const std::size_t schemeEnd = base.find(u"://");
  // A protocol-relative link keeps the page's own scheme, so an https page's feed stays https.
  if (href.compare(0, 2, u"//") == 0) {
    const std::u16string scheme = schemeEnd == std::u16string::npos ? u"http" : base.substr(0, schemeEnd);
    return scheme + u":" + href;
  }
  // Searching past "://" keeps the scheme's own slashes from being taken for the start of the
  // path.
  const std::size_t hostStart = schemeEnd == std::u16string::npos ? 0 : schemeEnd + 3;
  const std::size_t pathStart = base.find(u'/', hostStart);
  if (href.empty() || href[0] != u'/') {
    std::u16string directory = base;
    if (pathStart != std::u16string::npos) {
      // Drops the last segment: a base path of /blog/index.html with feed.xml gives
      // /blog/feed.xml. A base without a path is used whole, and the slash is added below.
      const std::size_t last = base.find_last_of(u"/\\");
      directory = base.substr(0, last);
    }
    return directory + u"/" + href;
  }
  return base.substr(0, pathStart == std::u16string::npos ? base.size() : pathStart) + href;
}

// Refuses a feed address with "comment" in it unless the word is part of the host name. The first
// occurrence decides. An empty address is refused, and so is one that holds the word but yields no
// host.
bool IsNotCommentFeed(const std::u16string& url) {
  if (url.empty()) return false;
  const std::size_t comment = url.find(u"comment");
  if (comment == std::u16string::npos) return true;
  const std::u16string host = GetUrlHostName(url);
  if (host.empty()) return false;
  const std::size_t hostAt = url.find(host);
  return hostAt != std::u16string::npos && comment >= hostAt && comment < hostAt + host.size();
}

// Appends to rss and atom in document order without clearing them, so with empty vectors front()
// is the first feed of its kind that the page announces.
void CollectFeedLinks(const THtmlPage& page, const std::u16string& pageUrl, std::vector<std::u16string>& rss,
                      std::vector<std::u16string>& atom) {
  // The address after redirects wins over the requested one, and the first base element with a
  // non-blank href wins over both.
  std::u16string base = !page.url.empty() && page.url != pageUrl ? page.url : pageUrl;
  for (const THtmlElement& e : page.elements)
    if (e.tag == u"base" && !Trimmed(e.Attribute(u"href")).empty()) {
      base = Trimmed(e.Attribute(u"href"));
      break;
    }
  for (const THtmlElement& e : page.elements) {
    const std::u16string href = Trimmed(e.Attribute(u"href"));
    // rel may list several words, so "alternate" is searched for rather than compared.
    if (e.tag != u"link" || href.empty() || !Contains(tw::WideLower(e.Attribute(u"rel")), u"alternate")) continue;
    const std::u16string url = ResolveUrl(base, href);
    if (!IsNotCommentFeed(url)) continue;
    const std::u16string type = Trimmed(e.Attribute(u"type"));
    // The type must match in full, apart from case and outer spaces; a link with another type is
    // dropped.
    if (NoCase(type, u"application/rss+xml")) rss.push_back(url);
    else if (NoCase(type, u"application/atom+xml")) atom.push_back(url);
  }
}

// Returns true only with a feed address in RssURL. When the page loads but announces no feed,
// Title and FinalSiteURL are still filled; when it does not load, they stay empty.
bool TFindRSSTask::ExecuteTask() {
  FinalSiteURL.clear();
  Title.clear();
  RssURL.clear();
  THtmlPage page;
  bool loaded = false;
  // Makes up to three attempts, with a 300 ms pause before the second and third. Cancellation is
  // tested before each attempt and also passed into the load.
  for (int attempt = 0; attempt < 3 && !loaded && !Canceled(); ++attempt) {
    if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    loaded = LoadHtmlPage(URL, userAgent_, page, [this] { return Canceled(); });
  }
  if (!loaded) return false;
  std::vector<std::u16string> rss, atom;
  CollectFeedLinks(page, URL, rss, atom);
  FinalSiteURL = page.url;
  Title = page.title;
  // One Atom link outranks the RSS links wherever they stand in the page.
  IsAtom = !atom.empty();
  RssURL = IsAtom ? atom.front() : rss.empty() ? u"" : rss.front();
  return !RssURL.empty();
}

// --- page analysis ---

int ClassifyElement(const THtmlElement& element) {
  const ElementPatterns& p = Patterns();
  const std::u16string tag = element.tag, cls = tw::WideLower(element.Attribute(u"class")),
                       id = tw::WideLower(element.Attribute(u"id"));
  // The order settles conflicts: the tag goes before class and id, and content words go before
  // noise words. A div of class "main-header" gives 1 because "main" is tested before "header",
  // while a nav gives -1 whatever its class.
  if (Matches(p.excludedTag, tag)) return -1;
  if (Matches(p.article, tag)) return 1;
  if (!cls.empty() && Matches(p.content, cls)) return 1;
  if (!id.empty() && Matches(p.content, id)) return 1;
  if (!cls.empty() && Matches(p.noise, cls)) return -1;
  if (!id.empty() && Matches(p.noise, id)) return -1;
  return 0;
}

// Cuts the start tag at spaces and reads each name=value piece. From an img tag holding
// width="300" height=200, the name width gives 300 without its quotes; a name that is not there
// gives an empty string.
std::u16string GetTagAttribute(const THtmlElement& element, const std::u16string& tag, const std::u16string& name) {
  // The position is found in a lower-cased copy but the cut is made in the text as written, so
  // values keep their case.
  const std::u16string lower = tw::WideLower(element.startTag);
  const std::size_t at = lower.find(u"<" + tw::WideLower(tag));
  if (at == std::u16string::npos) return {};
  const std::size_t from = at + 1 + tag.size();
  const std::size_t end = element.startTag.find(u'>', from);
  const std::u16string inside = element.startTag.substr(from, end == std::u16string::npos ? std::u16string::npos : end - from);
  std::u16string found;
  std::size_t pos = 0;
  while (pos <= inside.size()) {
    std::size_t space = inside.find(u' ', pos);
    if (space == std::u16string::npos) space = inside.size();
    const std::u16string piece = inside.substr(pos, space - pos);
    pos = space + 1;
    const std::size_t equals = piece.find(u'=');
    if (piece.empty() || equals == std::u16string::npos) continue;
    if (!NoCase(Trimmed(std::u16string_view(piece).substr(0, equals)), name)) continue;
    std::u16string value = piece.substr(equals + 1);
    value = value.substr(0, value.find(u'='));
    value = Trimmed(value);
    for (char16_t quote : {u'"', u'\''})
      if (value.size() >= 2 && value.front() == quote && value.back() == quote) value = value.substr(1, value.size() - 2);
    // There is no early exit: when a name occurs twice, the later value replaces the earlier one.
    found = Trimmed(value);
  }
  return found;
}

bool IsCandidateImage(const THtmlElement& element) {
  // A size of 0 means none was declared and passes here; AnalyzeFromPage tests the real size after
  // the download. A width of 1 is below 160 and rejected, and so is "100%", which reads as 100.
  const int width = StrToIntLenient(GetTagAttribute(element, u"img", u"width"));
  const int height = StrToIntLenient(GetTagAttribute(element, u"img", u"height"));
  const std::u16string style = GetTagAttribute(element, u"img", u"style"), src = GetTagAttribute(element, u"img", u"src");
  return !((width != 0 && width < 160) || (height != 0 && height < 120) || Contains(src, u"lazy") ||
           Contains(style, u"display:none") || Contains(src, u"gravatar"));
}

namespace {

// Walks depth first and adds up the classes met on the way down. An img inside an article (1)
// inside a div of class "content" (1) scores 2 plus its own class. The body's own class is not
// counted.
void CollectImages(const THtmlPage& page, int parent, int depth, int score, int& counter,
                   std::vector<TImageCandidate>& out) {
  for (int childIndex : page.elements[std::size_t(parent)].children) {
    const THtmlElement& child = page.elements[std::size_t(childIndex)];
    // Counted before the exclusion test, so the numbers rise in document order; BuildCandidateList
    // breaks ties between equal scores with them.
    ++counter;
    const int c = ClassifyElement(child);
    // Drops the whole subtree, not just the element: an image inside a nav, an aside or an li is
    // not reached, whatever its own class says.
    if (c == -1) continue;
    if (child.tag == u"img") {
      out.push_back({childIndex, counter, score + c, MakeAbsoluteUrl(page.url, Trimmed(child.Attribute(u"src")))});
    } else if (depth < kMaxWalkDepth) {
      // At the depth limit images are still taken but containers are no longer entered, which
      // bounds the recursion on deeply nested pages.
      CollectImages(page, childIndex, depth + 1, score + c, counter, out);
    }
  }
}

}  // namespace

// Orders the addresses for AnalyzeFromPage to try: a large image first, then the best scored ones,
// then the pictures named by meta elements. At most six come out: three by score, one large image
// from beyond them, and two from meta.
std::vector<TImageCandidate> BuildCandidateList(const THtmlPage& page) {
  std::vector<TImageCandidate> all;
  int counter = 0;
  if (page.body >= 0) CollectImages(page, page.body, 0, 0, counter, all);
  std::stable_sort(all.begin(), all.end(), [](const TImageCandidate& a, const TImageCandidate& b) {
    return a.score != b.score ? a.score > b.score : a.index < b.index;
  });
  std::vector<TImageCandidate> list;
  std::optional<TImageCandidate> large;
  for (const TImageCandidate& c : all) {
    const THtmlElement& e = page.elements[std::size_t(c.element)];
    if (!IsCandidateImage(e)) continue;
    list.push_back(c);
    // Both declared sizes must be above 320 and 240, so an image without them cannot qualify. The
    // first hit in score order is kept.
    if (!large && StrToIntLenient(GetTagAttribute(e, u"img", u"width")) > 320 &&
        StrToIntLenient(GetTagAttribute(e, u"img", u"height")) > 240)
      large = c;
  }
  // The cut comes after the search for a large image, so one ranked fifth still gets in.
  if (list.size() > 3) list.resize(3);
  if (large) {
    // Removes the large image if it is already among the three, so that it is not tried twice.
    std::erase_if(list, [&](const TImageCandidate& c) { return c.element == large->element; });
    list.insert(list.begin(), *large);
  }
  std::optional<TImageCandidate> twitter, og;
  for (const THtmlElement& e : page.elements) {
    if (e.tag == u"meta") {
      const std::u16string content = e.Attribute(u"content");
      if (!twitter && NoCase(e.Attribute(u"name"), u"twitter:image") && !content.empty()) twitter = TImageCandidate{-1, 0, 0, content};
      if (!og && NoCase(Trimmed(e.Attribute(u"property")), u"og:image") && !Trimmed(content).empty())
        og = TImageCandidate{-1, 0, 0, Trimmed(content)};
    }
    // The search for meta pictures ends at the body.
    if (e.tag == u"body") break;
  }
  if (twitter) list.push_back(*twitter);
  if (og) list.push_back(*og);
  return list;
}

// --- the thumbnail and its colour ---

void RGBToHSV(int r, int g, int b, int& h, int& s, int& v) {
  // s and v run from 0 to 255 and h from 0 to 359. Black and greys have no hue, so h is then left
  // as the caller set it and must be initialised beforehand.
  v = std::max({r, g, b});
  const int m = std::min({r, g, b});
  if (v == 0) {
    s = 0;
    return;
  }
  s = int(std::nearbyint(double(v - m) * 255 / v));
  if (v == m) return;
  const double d = v - m;
  double hue;
  // The largest channel picks a sector centred on 0, 120 or 240 degrees. Pure blue gives (0 / 255
  // + 4) * 60 = 240.
  if (r == v) hue = (g - b) * 60 / d;
  else if (g == v) hue = ((b - r) / d + 2) * 60;
  else hue = ((r - g) / d + 4) * 60;
  h = int(std::nearbyint(hue));
  // Red with more blue than green falls below 0 and wraps: 255, 0, 128 gives -30 and so 330.
  if (h < 0) h += 360;
}

void HSVToRGB(int h, int s, int v, int& r, int& g, int& b) {
  if (s == 0) {
    r = g = b = v;
    return;
  }
  // i is the 60-degree sector and f the position inside it. A hue of 90 gives i = 1 and f = 0.5:
  // green is at v, blue at the lowest value p, and red halfway between them.
  const double hh = h / 60.0;
  const int i = int(std::floor(hh));
  const double f = hh - i, sat = s / 255.0;
  const int p = int(std::nearbyint((1 - sat) * v)), q = int(std::nearbyint(v * (1 - f * sat))),
            t = int(std::nearbyint(v * (1 - sat * (1 - f))));
  switch (i) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
  }
}

// Samples every tenth pixel both ways, 28 x 20 for a thumbnail, and counts colours reduced to
// 0..31 per channel. The most frequent one supplies the hue; its saturation and brightness are
// then brought into a narrow range.
DWORD ComputeImageColor(TBitmap& bitmap) {
  // Keys are the quantised triples to two decimals; the first key to reach a count wins ties.
  using Key = std::tuple<long, long, long>;
  std::map<Key, int> chromatic, achromatic;
  std::vector<Key> chromaticOrder, achromaticOrder;
  for (int y = 0; y < bitmap.Height(); y += 10) {
    const DWORD* row = bitmap.ScanLine(y);
    if (!row) continue;
    for (int x = 0; x < bitmap.Width(); x += 10) {
      const DWORD pixel = row[x];
      const double a = ((pixel >> 24) & 0xFF) / 255.0;
      double r = std::nearbyint(((pixel >> 16) & 0xFF) / 255.0 * 31), g = std::nearbyint(((pixel >> 8) & 0xFF) / 255.0 * 31),
             b = std::nearbyint((pixel & 0xFF) / 255.0 * 31);
      // Measured before the blending below, so a faint but colourful pixel still counts as
      // chromatic.
      const double spread = std::max({std::abs(r - g), std::abs(r - b), std::abs(g - b)});
      if (a < 1) {
        // Blends a translucent pixel with white, which is 31 on this scale: a red of 0 at alpha 51
        // becomes 0.8 * 31 = 24.8. Such fractions are why the keys keep two decimals.
        r = (1 - a) * 31 + a * r;
        g = (1 - a) * 31 + a * g;
        b = (1 - a) * 31 + a * b;
      }
      const Key key{std::lround(r * 100), std::lround(g * 100), std::lround(b * 100)};
      auto& map = spread >= 8 ? chromatic : achromatic;
      auto& order = spread >= 8 ? chromaticOrder : achromaticOrder;
      if (map[key]++ == 0) order.push_back(key);
    }
  }
  // Greys are used only when no sample was colourful, so a white picture with a single red sample
  // takes the red.
  const auto& map = chromatic.empty() ? achromatic : chromatic;
  const auto& order = chromatic.empty() ? achromaticOrder : chromaticOrder;
  if (order.empty()) return 0;
  // Walking in order of first appearance with a strict comparison keeps the earlier colour on a
  // tie; walking the map would favour the smaller key instead.
  Key winner = order.front();
  int best = 0;
  for (const Key& key : order)
    if (map.at(key) > best) best = map.at(key), winner = key;
  const auto channel = [](long value) { return std::clamp(int(std::nearbyint(value / 100.0 / 31 * 255)), 0, 255); };
  int h = 0, s = 0, v = 0;
  RGBToHSV(channel(std::get<0>(winner)), channel(std::get<1>(winner)), channel(std::get<2>(winner)), h, s, v);
  // A colour with enough saturation gets brightness 217, a near-grey one lands between 76 and 153,
  // and saturation is capped at 178. Pure red becomes 217, 66, 66 and white becomes 153, 153, 153.
  v = s >= 13 ? 217 : int(std::nearbyint(v * 0.3 + 76.5));
  s = std::min(s, 178);
  int r = 0, g = 0, b = 0;
  HSVToRGB(h, s, v, r, g, b);
  return DWORD(r) | DWORD(g) << 8 | DWORD(b) << 16 | DWORD(153) << 24;
}

namespace {

// The largest centred 280:195 region of the picture, scaled to 280 x 195: an area average when
// shrinking, bilinear when enlarging.
std::unique_ptr<TBitmap> MakeThumbnail(TWICImageBase& image) {
  std::vector<BYTE> pixels;
  if (image.Empty() || !image.CopyPixels(pixels)) return nullptr;
  int w = image.OriginalWidth(), h = image.OriginalHeight();
  // When the stated size does not account for the copied bytes, the current frame's size is used,
  // and the next test refuses a buffer too short for it.
  if (std::size_t(std::max(w, 0)) * std::size_t(std::max(h, 0)) * 4 != pixels.size())
    w = int(image.Frame(image.FrameIndex()).Width), h = int(image.Frame(image.FrameIndex()).Height);
  if (w <= 0 || h <= 0 || pixels.size() < std::size_t(w) * std::size_t(h) * 4) return nullptr;
  // z is the number of source pixels per thumbnail pixel; the smaller ratio keeps the region
  // inside the picture. For 1000 x 600 it is min(3.571, 3.077) = 3.077, the region is about 861.5
  // wide, left is 138 / 2 = 69 and top is 0.
  const double z = std::min(double(w) / kThumbnailWidth, double(h) / kThumbnailHeight);
  const double left = std::lround(w - z * kThumbnailWidth) / 2, top = std::lround(h - z * kThumbnailHeight) / 2;
  auto bitmap = std::make_unique<TBitmap>(kThumbnailWidth, kThumbnailHeight);
  if (bitmap->Empty()) return nullptr;
  // Clamping repeats the edge pixels, which the bilinear branch needs when it reads just outside
  // the picture.
  const auto at = [&](int x, int y, int c) {
    return double(pixels[(std::size_t(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)) * 4 + c]);
  };
  for (int ty = 0; ty < kThumbnailHeight; ++ty) {
    DWORD* row = bitmap->ScanLine(ty);
    for (int tx = 0; tx < kThumbnailWidth; ++tx) {
      double sum[4] = {};
      if (z > 1) {
        // The upper bounds are exclusive, and max keeps at least one pixel in the box, so the
        // divisor cannot be 0. With left = 69 and z = 3.077, column 0 averages source columns 69
        // to 71 and column 1 starts at 72.
        const int x0 = int(left + tx * z), x1 = std::max(x0 + 1, int(left + (tx + 1) * z));
        const int y0 = int(top + ty * z), y1 = std::max(y0 + 1, int(top + (ty + 1) * z));
        for (int y = y0; y < y1; ++y)
          for (int x = x0; x < x1; ++x)
            for (int c = 0; c < 4; ++c) sum[c] += at(x, y, c);
        for (double& s : sum) s /= double((x1 - x0) * (y1 - y0));
      } else {
        // Works from pixel centres. With z = 0.5 and left = 0, the first column samples at -0.25,
        // so x0 is -1, clamped to 0 on reading, and fx is 0.75.
        const double sx = left + (tx + 0.5) * z - 0.5, sy = top + (ty + 0.5) * z - 0.5;
        const int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
        const double fx = sx - x0, fy = sy - y0;
        for (int c = 0; c < 4; ++c)
          sum[c] = (at(x0, y0, c) * (1 - fx) + at(x0 + 1, y0, c) * fx) * (1 - fy) +
                   (at(x0, y0 + 1, c) * (1 - fx) + at(x0 + 1, y0 + 1, c) * fx) * fy;
      }
      row[tx] = DWORD(std::lround(sum[0])) | DWORD(std::lround(sum[1])) << 8 | DWORD(std::lround(sum[2])) << 16 |
                DWORD(std::lround(sum[3])) << 24;
    }
  }
  return bitmap;
}

// An RGBA PNG of the 32-bit pixels, the top byte as alpha.
bool SavePngWithAlpha(TBitmap& bitmap, const std::u16string& path) {
  CLSID png{};
  if (!FindPngEncoder(png)) return false;
  // GDI+ reads from this buffer without copying it, so it must outlive image; being declared
  // first, it is destroyed last.
  std::vector<BYTE> rows(std::size_t(bitmap.Width()) * bitmap.Height() * 4);
  for (int y = 0; y < bitmap.Height(); ++y) std::memcpy(&rows[std::size_t(y) * bitmap.Width() * 4], bitmap.ScanLine(y), std::size_t(bitmap.Width()) * 4);
  Gdiplus::Bitmap image(bitmap.Width(), bitmap.Height(), bitmap.Width() * 4, Gdiplus::PixelFormat32bppARGB, rows.data());
  return image.Save(path.c_str(), &png) == Gdiplus::Ok;
}

}  // namespace

bool FindPngEncoder(CLSID& clsid) {
  UINT count = 0, size = 0;
  if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
  // size is in bytes and includes the strings the entries point to, so the buffer must be this
  // large and stay alive while MimeType is read.
  std::vector<BYTE> buffer(size);
  auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::GetImageEncoders(count, size, encoders) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i)
    if (encoders[i].MimeType && std::u16string(encoders[i].MimeType) == u"image/png") return clsid = encoders[i].Clsid, true;
  return false;
}

// Writes under a fresh GUID name and then moves the file, so a half-written PNG does not appear
// under the final name. On failure the path is empty and color is 0.
std::u16string SaveThumbnail(const std::u16string& folder, const std::u16string& address, TWICImageBase& image,
                             DWORD& color) {
  color = 0;
  std::unique_ptr<TBitmap> bitmap = MakeThumbnail(image);
  if (!bitmap || !PathIsDirectoryW(folder.c_str())) return {};
  char16_t temporary[MAX_PATH] = {}, final[MAX_PATH] = {};
  const std::u16string guid = NewGuidString();
  if (guid.empty() || !PathCombineW(temporary, folder.c_str(), (guid + u".png").c_str())) return {};
  // The UTF-8 bytes of the address, so that addresses differing beyond ASCII get files of their own.
  const auto digest = tw::Md5(tw::Utf16ToUtf8(address));
  std::u16string name;
  // Two hexadecimal digits per byte give a 32-character name, whatever the length or characters of
  // the address.
  for (BYTE b : digest) name += tw::WideFormat(u"%02X", b);
  std::u16string path;
  if (SavePngWithAlpha(*bitmap, temporary) && PathFileExistsW(temporary) &&
      PathCombineW(final, folder.c_str(), (name + u".png").c_str())) {
    MoveFileW(temporary, final);  // fails when an earlier analysis stored the same picture
    // Tests for the file rather than the result of the move, so a picture stored earlier counts as
    // success too.
    if (PathFileExistsW(final)) path = final;
  }
  // The temporary file is still there when the move did not take place.
  if (PathFileExistsW(temporary)) DeleteFileW(temporary);
  if (!path.empty()) color = ComputeImageColor(*bitmap);
  return path;
}

TAnalyzeUrlTask::TAnalyzeUrlTask(std::u16string url, std::u16string preferedImageUrl, std::u16string imageSaveDir,
                                 std::u16string userAgent, std::u16string parentRss)
    : URL(std::move(url)),
      ParentRss(std::move(parentRss)),
      preferedImageUrl_(std::move(preferedImageUrl)),
      imageSaveDir_(std::move(imageSaveDir)),
      userAgent_(std::move(userAgent)) {
  // An empty folder stays empty instead of turning into "/"; SaveThumbnail then refuses it because
  // it is no directory.
  if (!imageSaveDir_.empty() && imageSaveDir_.back() != u'/' && imageSaveDir_.back() != u'\\') imageSaveDir_ += u'/';
}

std::u16string TAnalyzeUrlTask::Status() const {
  switch (Result) {
    case aurNoDocument: return u"no document";
    case aurNoImage: return u"no image";
    case aurNoError: return u"no error";
    default: return u"unknown error";
  }
}

bool TAnalyzeUrlTask::ExecuteTask() {
  // Stays unknown until an outcome is reached. FinalURL is set only on success, while Title and
  // FaviconURL may be filled even when no image was found.
  Result = aurUnKnown;
  ErrorMsg.clear();
  try {
    THtmlPage page;
    if (Canceled() || !LoadHtmlPage(URL, userAgent_, page, [this] { return Canceled(); }) || page.elements.empty()) {
      Result = aurNoDocument;
      return false;
    }
    // AnalyzeFromPage catches standard exceptions itself and returns false, so a failure inside it
    // is reported as no image, not through ErrorMsg.
    if (!AnalyzeFromPage(page)) {
      Result = aurNoImage;
      return false;
    }
    FinalURL = page.url;
    Result = aurNoError;
    return true;
  } catch (const std::exception& e) {
    ErrorMsg = tw::Utf8ToUtf16(e.what());
    Result = aurUnKnown;
    return false;
  }
}

bool TAnalyzeUrlTask::AnalyzeFromPage(const THtmlPage& page) {
  try {
    Title = page.title;
    for (const THtmlElement& e : page.elements) {
      if (e.tag == u"link") {
        const std::u16string rel = Trimmed(e.Attribute(u"rel"));
        // There is no early exit, so the last icon link before the body wins; its href is kept as
        // written.
        if (NoCase(rel, u"shortcut icon") || NoCase(rel, u"icon")) FaviconURL = e.Attribute(u"href");
      }
      if (e.tag == u"body") break;
    }
    std::vector<TImageCandidate> candidates = BuildCandidateList(page);
    // The preferred address is tried first but must pass the same download and size tests as the
    // others.
    if (!preferedImageUrl_.empty()) candidates.insert(candidates.begin(), TImageCandidate{-1, 0, 0, preferedImageUrl_});
    for (const TImageCandidate& candidate : candidates) {
      AdjustPriority();
      std::u16string address = candidate.imageUrl;
      ComPtr<IStream> data;
      ComPtr<ISharedWICImage> image;
      int status = 0;
      // The tests run left to right, so image is used only once it is known to be set. The real
      // size must be at least 100 x 100, which also catches images that declared none.
      if (DownloadUrlToStream(address, page.url, data, userAgent_, kMaxImageBytes, status, nullptr, {}, {}, false, image) !=
              drSuccess ||
          !image || image->IsEmpty() || image->GetWidth() < 100 || image->GetHeight() < 100 || !image->GetImage())
        continue;
      DWORD color = 0;
      LocalImagePath = SaveThumbnail(imageSaveDir_, candidate.imageUrl, *image->GetImage(), color);
      // The first stored thumbnail ends the search; a candidate that could not be stored just
      // gives way to the next.
      if (!LocalImagePath.empty() && PathFileExistsW(LocalImagePath.c_str())) {
        FoundImageURL = candidate.imageUrl;
        ImageColor = color;
        return true;
      }
    }
    return false;
  } catch (const std::exception&) {
    return false;
  }
}
