// The walks that reach every document of a page with one step each: the top document, and the
// documents of its frames once the platform's documents offer them. On the control's thread; no
// locks.
#pragma once

#include <cstdint>
#include <string>

#include "platform/web.h"

// What the highlight walk hands every document: the words (with the page object's colours), a
// flag that asks for removing the marks instead, and the counters the page object's highlight
// step reads back (marks made, cancelled, search failed).
struct HighlightJob {
  std::u16string text;
  uint8_t remove = 0;
  LONG* marksMade = nullptr;
  LONG* cancelled = nullptr;
  LONG* searchFailed = nullptr;
  uint8_t directSearch = 0;
};

// Marks (or, when the job says so, removes) the search words in every document of the page,
// skipping the rest once the user has cancelled; the job, as the walk ends.
HighlightJob HighlightInFrames(IWebBrowser2* browser, HighlightJob job);
// Removes the marks from every document; E_FAIL when a document could not be rewritten.
HRESULT RemoveHighlightsInFrames(IWebBrowser2* browser);
