// The document operations a Trident page runs on the HTML document of its WebBrowser control:
// search-hit highlighting and its removal, the selection's links, comment display, the post
// data's byte array and the small text helpers they share. They run on the thread that owns the
// document and keep no state; the text forms are separate so that they are usable on any markup.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core_library/RefHolder.h"
#include "platform/web.h"
#include "platform/web_window.h"

// The collection's element at the index; null past its end or when it cannot be read.
ComPtr<IDispatch> CollectionItem(IHTMLElementCollection* collection, LONG index);

// The id of every span the highlighting adds.
inline constexpr char16_t kHighlightSpanId[] = u"TarnwickHighlight";

struct HighlightRequest {
  std::u16string text;
  LONG* hitCount = nullptr;     // may be null
  LONG* canceled = nullptr;     // may be null; set when the user pressed Esc
  LONG* searchEnded = nullptr;  // may be null; set when a search gave up
  BYTE findFlags = 0;           // the text search's own: 2 whole words, 4 case as written
};

// The words of a search text: ideographic spaces count as spaces, each word is trimmed of
// spaces, tabs, double quotes, line feeds and ideographic spaces; empty words are dropped.
std::vector<std::u16string> SplitHighlightWords(const std::u16string& text);
// The opening tag of the index-th word (0 based), five colours in turn.
std::u16string HighlightOpeningTag(std::size_t wordIndex);
// & " ' < > as entities, in that order.
std::u16string EscapeHighlightText(const std::u16string& text);

// Marks every hit of the word in the markup's text (never inside a tag, a TEXTAREA, SCRIPT,
// STYLE or NOSCRIPT element, nor inside an entity) with the word's span; the count of hits
// marked.
int MarkWordInMarkup(std::u16string& markup, const std::u16string& word, std::size_t wordIndex, BYTE findFlags);
// Every span with the highlight id replaced by its content.
bool RemoveHighlightMarkup(std::u16string& markup);

// Marks every word of the request in the document's body, rewriting the body once. Esc in the
// thread's queue stops it and sets the cancel flag.
void HighlightWords(IHTMLDocument2* document, const HighlightRequest& request);
// E_FAIL when the body could not be rewritten.
HRESULT RemoveHighlights(IHTMLDocument2* document);

// The Internet zone's policy for a URL action through the zone manager (its default branch); 0
// when the manager or the call fails.
DWORD GetInternetZonePolicy(DWORD action);
// Sets the Internet zone's policy for the action and marks the zone's settings as the user's own
// (template level custom); true when that last write succeeded.
bool SetInternetZonePolicy(DWORD action, DWORD policy);

// The Internet zone's privacy template for a site's own cookies (the one for other sites' is
// read as well); WinINet's privacy functions are the platform's own, so the answer is never the
// -1 of a missing library.
LONG GetInternetPrivacyLevel();

// A VARIANT of VT_ARRAY|VT_UI1 over a new one-dimensional SAFEARRAY; VT_EMPTY when none could
// be made.
VARIANT MakeByteArrayVariant(const SAFEARRAYBOUND& bounds);
// The index of the character at or after start, or -1.
int FindCharFrom(const std::u16string& text, int start, char16_t character);

// The links of a piece of markup, each "href" value as written.
std::vector<std::u16string> ExtractLinks(const std::u16string& markup);
// The link against the base address: fragments, absolute links and mailto as the rules of the
// selection's links say.
std::u16string ResolveLink(const std::u16string& base, const std::u16string& link);
// The selection's markup's links resolved against the document's address or, when the page has
// one, its first BASE element's href.
std::vector<std::u16string> SelectedLinksOf(const std::u16string& selectionMarkup, const std::u16string& documentUrl,
                                            const std::u16string& pageMarkup);
// "<!-" and "-->" shown as text; nothing when the markup has neither.
std::optional<std::u16string> ShowCommentsMarkup(const std::u16string& markup);
void ShowComments(IHTMLDocument2* document);
