/*
 * Edits a page's markup as plain text: the body's inner HTML is read into a string, changed there
 * and assigned back once. Highlighting splits the search text into words and marks them in turn in
 * the same string, wrapping hits in spans whose shared id lets the removal find them again.
 * Selected links are cut out of markup and resolved against the page's base address. The zone
 * functions create a zone manager for one call and release it before returning. Nothing is kept
 * between calls except what is written to the page or the zone settings.
 */
#include "platform/net/zones.h"
#include "TridentDocumentOps.h"

#include <array>

#include "platform/com.h"
#include "platform/net/privacy.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

constexpr char16_t kIdeographicSpace = u'\u3000';
// These are bits tested one by one, so a flags value of 6 asks for whole words and matching case
// together.
constexpr BYTE kFindWholeWord = 2;
constexpr BYTE kFindMatchCase = 4;

// One colour for each search word, taken by the word's index modulo the table size: the sixth word
// (index 5) gets the first colour again.
constexpr std::array<const char16_t*, 5> kHighlightColours = {u"#ffff66", u"#A0FFFF", u"#99ff99", u"#ff9999",
                                                              u"#ff66ff"};
// Text in these is never shown as the page's text, so a hit there is not marked.
constexpr std::array<const char16_t*, 4> kUnmarkedElements = {u"textarea", u"script", u"style", u"noscript"};

// Owns one BSTR and frees it on destruction; copying is deleted because two owners would free the
// same string. A getter may fill `value` through its address, but only while it is still null,
// since an earlier string would be lost.
struct OwnedBstr {
  OwnedBstr() = default;
  explicit OwnedBstr(const std::u16string& text) : value(SysAllocStringLen(text.data(), UINT(text.size()))) {}
  OwnedBstr(const OwnedBstr&) = delete;
  OwnedBstr& operator=(const OwnedBstr&) = delete;
  ~OwnedBstr() { SysFreeString(value); }
  // The length comes from the BSTR's own prefix, so a null character inside the text does not cut
  // it short.
  std::u16string Text() const { return value ? std::u16string(value, SysStringLen(value)) : std::u16string(); }
  BSTR value = nullptr;
};

// One character of a text run and the markup it came from (an entity is one character).
struct RunCharacter {
  char16_t character;
  // The half-open range [begin, end) in the markup; a hit is cut out from the first character's
  // begin to the last one's end.
  std::size_t begin;
  std::size_t end;
};

// Takes the text between "&" and ";" and gives its character, or 0 when it is unknown, so that the
// caller keeps the ampersand as a plain character. "amp" gives "&", "#65" and "#x41" both give
// "A".
char16_t DecodeEntity(std::u16string_view entity) {
  static constexpr std::pair<const char16_t*, char16_t> kNamed[] = {
      {u"amp", u'&'}, {u"lt", u'<'}, {u"gt", u'>'}, {u"quot", u'"'}, {u"apos", u'\''}, {u"nbsp", u'\u00a0'}};
  if (entity.size() > 1 && entity[0] == u'#') {
    const bool hex = entity[1] == u'x' || entity[1] == u'X';
    const std::u16string digits(entity.substr(hex ? 2 : 1));
    const unsigned long value = tw::WideToULong32(digits.c_str(), nullptr, hex ? 16 : 10);
    // A run holds single UTF-16 units, so a code point of 0x10000 or more, which would need two,
    // is refused along with zero.
    return value > 0 && value < 0x10000 ? char16_t(value) : 0;
  }
  for (const auto& [name, character] : kNamed) {
    if (entity == name) return character;
  }
  return 0;
}

// Turns markup without tags into characters that can be compared with a search word. "a&amp;b"
// becomes three entries: "a" at [0, 1), "&" at [1, 6) and "b" at [6, 7).
std::vector<RunCharacter> DecodeRun(const std::u16string& markup, std::size_t begin, std::size_t end) {
  std::vector<RunCharacter> run;
  for (std::size_t at = begin; at < end;) {
    if (markup[at] == u'&') {
      const std::size_t semicolon = markup.find(u';', at);
      // The search for the semicolon runs over the whole markup, so it must be held to this run.
      // At most nine characters may stand between the ampersand and the semicolon.
      if (semicolon != std::u16string::npos && semicolon < end && semicolon - at <= 10) {
        if (char16_t decoded = DecodeEntity(std::u16string_view(markup).substr(at + 1, semicolon - at - 1))) {
          run.push_back({decoded, at, semicolon + 1});
          at = semicolon + 1;
          continue;
        }
      }
    }
    // An ampersand that starts no known entity lands here too and matches as itself.
    run.push_back({markup[at], at, at + 1});
    ++at;
  }
  return run;
}

bool SameCharacter(char16_t a, char16_t b, bool matchCase) {
  return matchCase ? a == b : tw::WideToLower(a) == tw::WideToLower(b);
}

bool IsWordCharacter(char16_t c) { return tw::WideIsAlnum(c) || c == u'_'; }

// The index of the next hit of the word in the run at or after `from`; npos when none.
std::size_t FindInRun(const std::vector<RunCharacter>& run, const std::u16string& word, std::size_t from, BYTE flags) {
  const bool matchCase = flags & kFindMatchCase;
  for (std::size_t start = from; start + word.size() <= run.size(); ++start) {
    std::size_t i = 0;
    while (i < word.size() && SameCharacter(run[start + i].character, word[i], matchCase)) ++i;
    if (i != word.size()) continue;
    // Only neighbours inside the run count, so a tag ends a word as well. For "cat" in "concat
    // cat" the hit at 3 is refused because of the "n" before it, and 7 is returned.
    if (flags & kFindWholeWord) {
      const bool before = start > 0 && IsWordCharacter(run[start - 1].character);
      const bool after = start + i < run.size() && IsWordCharacter(run[start + i].character);
      if (before || after) continue;
    }
    return start;
  }
  return std::u16string::npos;
}

// The tag name of the tag starting at `at` ("<name ..." or "</name"), lower case.
std::u16string TagNameAt(const std::u16string& markup, std::size_t at, bool* closing) {
  std::size_t i = at + 1;
  *closing = i < markup.size() && markup[i] == u'/';
  if (*closing) ++i;
  std::size_t end = i;
  while (end < markup.size() && (tw::WideIsAlnum(markup[end]) || markup[end] == u'-')) ++end;
  // In a comment or doctype the "!" stops the scan at once, which gives an empty name that matches
  // no element.
  return tw::WideLower(std::u16string_view(markup).substr(i, end - i));
}

bool IsUnmarkedElement(const std::u16string& name) {
  for (const char16_t* unmarked : kUnmarkedElements) {
    if (name == unmarked) return true;
  }
  return false;
}

// Where the text after the tag at `tagStart` (ending at `tagEnd`) goes on: past the element's
// closing tag for the elements whose text is not the page's.
std::size_t SkipUnmarkedContent(const std::u16string& markup, std::size_t tagStart, std::size_t tagEnd) {
  bool closing = false;
  const std::u16string name = TagNameAt(markup, tagStart, &closing);
  // A closing tag is followed by page text again, so only an opening tag of a listed element skips
  // anything.
  if (closing || !IsUnmarkedElement(name)) return tagEnd;
  const std::u16string lowered = tw::WideLower(markup);
  // Positions found in the lowered copy are used in the original markup, which requires that
  // lowering keeps the length.
  const std::size_t close = lowered.find(u"</" + name, tagEnd);
  // An element that is never closed takes the rest of the markup with it, unmarked.
  if (close == std::u16string::npos) return markup.size();
  const std::size_t closeEnd = markup.find(u'>', close);
  return closeEnd == std::u16string::npos ? markup.size() : closeEnd + 1;
}

// The run's text with every hit wrapped; the run as it was when nothing was found.
int MarkRun(const std::u16string& markup, std::size_t begin, std::size_t end, const std::u16string& word,
            std::size_t wordIndex, BYTE flags, std::u16string& out) {
  const std::vector<RunCharacter> run = DecodeRun(markup, begin, end);
  int hits = 0;
  // End of the markup already written to `out`. What lies between hits is copied verbatim, so its
  // entities keep their spelling.
  std::size_t copied = begin;
  for (std::size_t at = FindInRun(run, word, 0, flags); at != std::u16string::npos;
       at = FindInRun(run, word, at + word.size(), flags)) {
    const RunCharacter& first = run[at];
    const RunCharacter& last = run[at + word.size() - 1];
    std::u16string found;
    // The hit is rebuilt from decoded characters and must be escaped again. Searching "<" in
    // "x&lt;y" cuts out [1, 5) and puts "&lt;" back inside the span; without the escaping it would
    // open a tag.
    for (std::size_t i = at; i < at + word.size(); ++i) found.push_back(run[i].character);
    out.append(markup, copied, first.begin - copied);
    out += HighlightOpeningTag(wordIndex) + EscapeHighlightText(found) + u"</span>";
    copied = last.end;
    ++hits;
  }
  out.append(markup, copied, end - copied);
  return hits;
}

bool EscapePressed() {
  MSG message;
  // Only the first waiting key press of this thread is looked at, and without removing it, so any
  // other key stays queued for its window. Escape is taken out by the second call.
  if (!PeekMessageW(&message, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE)) return false;
  if (message.wParam != VK_ESCAPE) return false;
  PeekMessageW(&message, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE);
  return true;
}

ComPtr<IHTMLElement> BodyOf(IHTMLDocument2* document) {
  ComPtr<IHTMLElement> body;
  if (!document || FAILED(document->get_body(body.Put()))) return {};
  return body;
}

// No value means that the markup could not be read, while an empty body gives an empty string.
std::optional<std::u16string> InnerHtmlOf(IHTMLElement* element) {
  OwnedBstr html;
  if (!element || FAILED(element->get_innerHTML(&html.value))) return std::nullopt;
  return html.Text();
}

bool PutInnerHtml(IHTMLElement* element, const std::u16string& markup) {
  OwnedBstr html(markup);
  return element && SUCCEEDED(element->put_innerHTML(html.value));
}

void SetFlag(LONG* flag, LONG value) {
  if (flag) *flag = value;
}

}  // namespace

// Spaces, including the ideographic one, separate words even inside quotes, and the quotes are
// trimmed afterwards: "red fox" in quotes gives red and fox. Pieces left empty by repeated spaces
// are dropped.
std::vector<std::u16string> SplitHighlightWords(const std::u16string& text) {
  std::u16string spaced = text;
  for (char16_t& c : spaced) {
    if (c == kIdeographicSpace) c = u' ';
  }
  static constexpr char16_t kTrimmed[] = {u' ', u'\t', u'"', u'\n', kIdeographicSpace, 0};
  std::vector<std::u16string> words;
  std::size_t start = 0;
  // The bound includes the size so that the last piece is handled; `start` then becomes size + 1
  // and the loop ends.
  while (start <= spaced.size()) {
    std::size_t space = spaced.find(u' ', start);
    if (space == std::u16string::npos) space = spaced.size();
    const std::u16string_view word = tw::WideTrim(std::u16string_view(spaced).substr(start, space - start), kTrimmed);
    if (!word.empty()) words.emplace_back(word);
    start = space + 1;
  }
  return words;
}

std::u16string HighlightOpeningTag(std::size_t wordIndex) {
  return std::u16string(u"<span id='") + kHighlightSpanId + u"' style='color:black;background-color:" +
         kHighlightColours[wordIndex % kHighlightColours.size()] + u";font-weight:bold;'>";
}

std::u16string EscapeHighlightText(const std::u16string& text) {
  std::u16string escaped;
  for (char16_t c : text) {
    switch (c) {
      case u'&': escaped += u"&amp;"; break;
      case u'"': escaped += u"&quot;"; break;
      case u'\'': escaped += u"&#39;"; break;
      case u'<': escaped += u"&lt;"; break;
      case u'>': escaped += u"&gt;"; break;
      default: escaped.push_back(c);
    }
  }
  return escaped;
}

// Rewrites `markup` with the word's hits wrapped and returns their number. The empty word must be
// turned away here, since it would match at each position and the search would never advance.
int MarkWordInMarkup(std::u16string& markup, const std::u16string& word, std::size_t wordIndex, BYTE findFlags) {
  if (word.empty()) return 0;
  std::u16string out;
  out.reserve(markup.size());
  int hits = 0;
  std::size_t at = 0;
  while (at < markup.size()) {
    const std::size_t tag = markup.find(u'<', at);
    const std::size_t runEnd = tag == std::u16string::npos ? markup.size() : tag;
    // Each stretch between tags is searched by itself, so a word broken by markup is not found:
    // "c<b>a</b>t" has no hit for "cat". Tags are copied untouched, which keeps later words from
    // matching inside the spans added for earlier ones.
    if (runEnd > at) hits += MarkRun(markup, at, runEnd, word, wordIndex, findFlags, out);
    if (tag == std::u16string::npos) break;
    const std::size_t tagClose = markup.find(u'>', tag);
    const std::size_t tagEnd = tagClose == std::u16string::npos ? markup.size() : tagClose + 1;
    const std::size_t next = SkipUnmarkedContent(markup, tag, tagEnd);
    out.append(markup, tag, next - tag);
    at = next;
  }
  markup = std::move(out);
  return hits;
}

// Drops the highlight spans and keeps their content; returns false and leaves `markup` as it was
// when there are none. Both quote styles of the id are recognised.
bool RemoveHighlightMarkup(std::u16string& markup) {
  const std::u16string single = std::u16string(u"id='") + kHighlightSpanId + u"'";
  const std::u16string quoted = std::u16string(u"id=\"") + kHighlightSpanId + u"\"";
  bool removed = false;
  std::u16string out;
  std::vector<bool> spans;  // the open spans, true for a highlight, whose closing tag goes too
  std::size_t at = 0;
  while (at < markup.size()) {
    const std::size_t tag = markup.find(u'<', at);
    if (tag == std::u16string::npos) break;
    out.append(markup, at, tag - at);
    const std::size_t close = markup.find(u'>', tag);
    const std::size_t tagEnd = close == std::u16string::npos ? markup.size() : close + 1;
    const std::u16string_view text = std::u16string_view(markup).substr(tag, tagEnd - tag);
    bool closing = false;
    const bool span = TagNameAt(markup, tag, &closing) == u"span";
    bool drop = false;
    if (span && !closing) {
      const bool highlight = text.find(single) != std::u16string_view::npos || text.find(quoted) != std::u16string_view::npos;
      // Closing tags carry no id, so a stack pairs them with their openings. With a plain span
      // inside a highlight the stack holds true, false: the first closing tag pops false and
      // stays, the second pops true and goes.
      spans.push_back(highlight);
      drop = highlight;
    } else if (span && !spans.empty()) {
      drop = spans.back();
      spans.pop_back();
    }
    if (!drop) out.append(text);
    removed = removed || drop;
    at = tagEnd;
  }
  // The text after the last tag; `at` still points to its start when the loop breaks off.
  if (at < markup.size()) out.append(markup, at);
  if (removed) markup = std::move(out);
  return removed;
}

// Marks all words in a local copy of the body's markup, so cancelling with Escape, which is polled
// before each word, leaves the page unchanged. `hitCount` is added to, not set, and the result
// pointers may be null.
void HighlightWords(IHTMLDocument2* document, const HighlightRequest& request) {
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  const std::vector<std::u16string> words = SplitHighlightWords(request.text);
  ComPtr<IHTMLElement> body = BodyOf(document);
  std::optional<std::u16string> markup = InnerHtmlOf(body.Get());
  SetFlag(request.searchEnded, 0);
  if (!words.empty() && markup) {
    LONG hits = 0;
    bool canceled = false;
    for (std::size_t i = 0; i < words.size() && !canceled; ++i) {
      canceled = EscapePressed();
      if (!canceled) hits += MarkWordInMarkup(*markup, words[i], i, request.findFlags);
    }
    if (canceled) {
      SetFlag(request.canceled, 1);
    } else if (hits > 0 && PutInnerHtml(body.Get(), *markup)) {
      // One rewrite of the body for every hit: the page is laid out once, not once per hit.
      if (request.hitCount) *request.hitCount += hits;
    }
  }
  SetCursor(previous);
}

HRESULT RemoveHighlights(IHTMLDocument2* document) {
  ComPtr<IHTMLElement> body = BodyOf(document);
  std::optional<std::u16string> markup = InnerHtmlOf(body.Get());
  if (!markup) return E_FAIL;
  // Assigning inner HTML rebuilds the body's elements, so a page without highlights is not
  // written.
  if (!RemoveHighlightMarkup(*markup)) return S_OK;
  return PutInnerHtml(body.Get(), *markup) ? S_OK : E_FAIL;
}

LONG GetInternetPrivacyLevel() {
  DWORD own = PRIVACY_TEMPLATE_MEDIUM, others = PRIVACY_TEMPLATE_MEDIUM;
  PrivacyGetZonePreferenceW(URLZONE_INTERNET, PRIVACY_TYPE_FIRST_PARTY, &own, nullptr, nullptr);
  PrivacyGetZonePreferenceW(URLZONE_INTERNET, PRIVACY_TYPE_THIRD_PARTY, &others, nullptr, nullptr);
  return LONG(own);
}

DWORD GetInternetZonePolicy(DWORD action) {
  IInternetZoneManager* zones = nullptr;
  if (FAILED(CoInternetCreateZoneManager(nullptr, &zones, 0)) || !zones) return 0;
  DWORD policy = 0;
  if (FAILED(zones->GetZoneActionPolicy(URLZONE_INTERNET, action, reinterpret_cast<BYTE*>(&policy), sizeof policy,
                                        URLZONEREG_DEFAULT)))
    policy = 0;
  zones->Release();
  return policy;
}

bool SetInternetZonePolicy(DWORD action, DWORD policy) {
  IInternetZoneManager* zones = nullptr;
  if (FAILED(CoInternetCreateZoneManager(nullptr, &zones, 0)) || !zones) return false;
  zones->SetZoneActionPolicy(URLZONE_INTERNET, action, reinterpret_cast<BYTE*>(&policy), sizeof policy,
                             URLZONEREG_DEFAULT);
  ZONEATTRIBUTES attributes{};
  // The structure's size must be filled in before the call.
  attributes.cbSize = sizeof attributes;
  bool written = false;
  if (SUCCEEDED(zones->GetZoneAttributes(URLZONE_INTERNET, &attributes))) {
    // A zone with a policy of its own no longer follows a template, so its level is marked custom.
    // The attributes are read first so that the other fields are written back unchanged.
    attributes.dwTemplateCurrentLevel = URLTEMPLATE_CUSTOM;
    written = SUCCEEDED(zones->SetZoneAttributes(URLZONE_INTERNET, &attributes));
  }
  zones->Release();
  return written;
}

// The caller owns the array and has to clear the variant. It stays VT_EMPTY when the array cannot
// be created.
VARIANT MakeByteArrayVariant(const SAFEARRAYBOUND& bounds) {
  VARIANT value;
  VariantInit(&value);
  // SafeArrayCreate takes a non-const pointer, hence the copy.
  SAFEARRAYBOUND copy = bounds;
  if (SAFEARRAY* array = SafeArrayCreate(VT_UI1, 1, &copy)) {
    value.vt = VT_ARRAY | VT_UI1;
    value.parray = array;
  }
  return value;
}

// A negative start counts as 0, and a start behind the end finds nothing and gives -1.
int FindCharFrom(const std::u16string& text, int start, char16_t character) {
  if (start < 0) start = 0;
  const std::size_t found = text.find(character, std::size_t(start));
  return found == std::u16string::npos ? -1 : int(found);
}

std::vector<std::u16string> ExtractLinks(const std::u16string& markup) {
  std::vector<std::u16string> links;
  std::size_t at = 0;
  while ((at = markup.find(u"href", at)) != std::u16string::npos) {
    std::size_t i = at + 4;
    if (i < markup.size() && markup[i] == u' ') ++i;
    if (i >= markup.size() || markup[i] != u'=') {
      // Going on behind the name keeps the loop moving when no "=" follows.
      at = i;
      continue;
    }
    ++i;
    if (i < markup.size() && markup[i] == u' ') ++i;
    std::size_t end;
    if (i < markup.size() && markup[i] == u'"') {
      ++i;
      end = markup.find(u'"', i);
    } else {
      end = markup.find(u' ', i);
      if (end == std::u16string::npos) end = markup.find(u'>', i);
    }
    // A value that ends nowhere ends the extraction.
    if (end == std::u16string::npos) break;
    links.push_back(markup.substr(i, end - i));
    at = end;
  }
  return links;
}

std::u16string ResolveLink(const std::u16string& base, const std::u16string& link) {
  if (!link.empty() && link[0] == u'#') return base.substr(0, base.find(u'#')) + link;
  if (link.find(u"://") != std::u16string::npos || link.find(u":\\") != std::u16string::npos ||
      link.rfind(u"mailto:", 0) == 0)
    return link;
  // File paths keep their folders with backslashes; addresses and file: addresses with slashes.
  const bool filePath = base.find(u"://") == std::u16string::npos && base.find(u":\\") != std::u16string::npos;
  const char16_t separator = filePath ? u'\\' : u'/';
  std::u16string folder = base.substr(0, base.find(u'#'));
  const std::size_t last = folder.rfind(separator);
  folder = last == std::u16string::npos ? std::u16string() : folder.substr(0, last + 1);
  // The least a folder keeps: the address's scheme and host, or the path's drive.
  std::size_t floor = 0;
  if (filePath) {
    // Keeps the drive and its backslash: 3 characters for "C:\a\".
    floor = folder.find(u":\\") + 2;
  } else if (std::size_t scheme = folder.find(u"://"); scheme != std::u16string::npos) {
    const std::size_t host = folder.find(u'/', scheme + 3);
    floor = host == std::u16string::npos ? folder.size() : host + 1;
  }
  std::u16string rest = link;
  while (true) {
    if (rest.rfind(u"./", 0) == 0) {
      rest.erase(0, 2);
    } else if (rest.rfind(u"../", 0) == 0) {
      rest.erase(0, 3);
      if (folder.size() > floor) {
        // The folder ends with a separator; starting two from the end skips it and finds the one
        // before.
        const std::size_t up = folder.rfind(separator, folder.size() - 2);
        folder.erase(up == std::u16string::npos || up + 1 < floor ? floor : up + 1);
      }
    } else {
      break;
    }
  }
  return folder + rest;
}

std::vector<std::u16string> SelectedLinksOf(const std::u16string& selectionMarkup, const std::u16string& documentUrl,
                                            const std::u16string& pageMarkup) {
  std::vector<std::u16string> links;
  if (selectionMarkup.empty()) return links;
  std::u16string base = documentUrl;
  const std::u16string lowered = tw::WideLower(pageMarkup);
  // The first base element with a non-empty href wins. "<basefont" matches as well, but without an
  // href it is passed over.
  for (std::size_t at = lowered.find(u"<base"); at != std::u16string::npos; at = lowered.find(u"<base", at + 5)) {
    const std::size_t end = lowered.find(u'>', at);
    // The lowered copy only serves the search; the address is cut from the original because its
    // case can matter.
    std::vector<std::u16string> href = ExtractLinks(pageMarkup.substr(at, end == std::u16string::npos ? end : end - at + 1));
    if (!href.empty() && !href[0].empty()) {
      base = href[0];
      break;
    }
  }
  for (const std::u16string& link : ExtractLinks(selectionMarkup)) links.push_back(ResolveLink(base, link));
  return links;
}

// Escapes comment marks so that the page displays them: "<!--x-->" becomes "&lt;!--x--&gt;". No
// value means there was nothing to replace, which spares the caller a rewrite of the body.
std::optional<std::u16string> ShowCommentsMarkup(const std::u16string& markup) {
  std::u16string shown;
  bool replaced = false;
  for (std::size_t at = 0; at < markup.size();) {
    if (markup.compare(at, 3, u"<!-") == 0) {
      shown += u"&lt;!-";
      at += 3;
      replaced = true;
    } else if (markup.compare(at, 3, u"-->") == 0) {
      shown += u"--&gt;";
      at += 3;
      replaced = true;
    } else {
      shown.push_back(markup[at++]);
    }
  }
  if (!replaced) return std::nullopt;
  return shown;
}

void ShowComments(IHTMLDocument2* document) {
  ComPtr<IHTMLElement> body = BodyOf(document);
  std::optional<std::u16string> markup = InnerHtmlOf(body.Get());
  if (!markup) return;
  if (std::optional<std::u16string> shown = ShowCommentsMarkup(*markup)) PutInnerHtml(body.Get(), *shown);
}

// The index is passed as both arguments, name and sub-index; the collection selects by position
// when the first is a number. The result is null without a collection or when the call fails, so
// callers must check it.
ComPtr<IDispatch> CollectionItem(IHTMLElementCollection* collection, LONG index) {
  VARIANT at;
  VariantInit(&at);
  at.vt = VT_I4;
  at.lVal = index;
  ComPtr<IDispatch> item;
  if (!collection || FAILED(collection->item(at, at, item.Put()))) return {};
  return item;
}
