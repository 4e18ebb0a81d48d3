// The orders of a bookmark document's views: by name, by address or by the last visit, either
// way, or as stored; every comparer is a strict weak order, so that any mix of kinds sorts
// soundly. Sorting reorders the document's own child lists, recursively. The thread that owns
// the document.
#pragma once

#include <functional>
#include <string>

#include "model/BookmarkDataUnit.h"

// The last visit of an address as UTC seconds, 0 when there is none.
using TLastVisitLookup = std::function<LONGLONG(const std::u16string& url)>;

// The order of two bookmarks by their last visits, the later first; equal visits by name. A
// bookmark's visit is looked up once and kept in it.
TBookmarkItemCompare CreateCompareLastVisitedFunc(TLastVisitLookup lookup);

// The order of the folder view (bookmark bar, folders, bookmarks, then other kinds) or of the
// label view (other kinds in their stored order, then bookmarks); ties by the stored order.
TBookmarkItemCompare CreateBookmarkComparer(TBookmarkSortType sortType, bool ascending,
                                            const TBookmarkItemCompare& compareLastVisited, bool labelMode);

// Notes each entry's place, sorts the list and then every container's children.
void SortTree(IBookmarkItemList* list, const TBookmarkItemCompare& compare);

// The sort settings' texts: "name", "uri", "visited-time" (anything else is the stored order);
// ascending only for "true".
TBookmarkSortType SortTypeFromText(const std::u16string& text);
bool SortAscendingFromText(const std::u16string& text);
// The settings' keys of a mode.
const char16_t* SortTypeKey(bool labelMode);
const char16_t* SortAscendingKey(bool labelMode);
