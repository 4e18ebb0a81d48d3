// What the editor's search box finds: the terms of the typed text (split at spaces, full-width
// spaces outside quotes counted as spaces, a quoted part one term) and the test of a bookmark,
// which matches when one of its fields (title, address or comment) holds every term, letter case
// aside. Plain functions; any thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "model/BookmarkDataUnit.h"

using TTestBookmarkFunc = std::function<bool(IBookmark* bookmark)>;

inline constexpr int kSearchAllLimit = 10000;  // the bookmarks a "*" search lists at most

std::vector<std::u16string> SearchTerms(const std::u16string& text);
// A test without terms accepts nothing.
TTestBookmarkFunc CreateFindBookmarkFunc(const std::u16string& text);
// Whether the text asks for every bookmark: "*" with blanks around it at most.
bool IsSearchAll(const std::u16string& text);
