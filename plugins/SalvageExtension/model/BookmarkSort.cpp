/*
 * Builds three-way comparers for bookmark items and applies one to a whole tree. SortTree numbers
 * the entries of a list, sorts it and then descends into its containers; the comparer from
 * CreateBookmarkComparer reads those numbers, so the numbering has to come first. Unless the
 * stored order is asked for, both views group by kind, compare within a group by the chosen key
 * and let the numbers settle ties. The last-visit comparer is made separately, passed in, and
 * writes the visits it looks up into the bookmarks.
 */
#include "model/BookmarkSort.h"

#include "platform/codepage.h"

namespace {

int Sign(long long value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

// The locale's case-sensitive order of two texts.
int CompareText(const std::u16string& left, const std::u16string& right) {
  // CompareStringW answers 1, 2 or 3 for less, equal or greater, so subtracting CSTR_EQUAL (2)
  // gives -1, 0 or 1.
  return CompareStringW(LOCALE_USER_DEFAULT, 0, left.c_str(), int(left.size()), right.c_str(), int(right.size())) -
         CSTR_EQUAL;
}

// Separators ("-") first, then the locale's order.
int CompareNames(const std::u16string& left, const std::u16string& right) {
  const bool leftSeparator = left == u"-", rightSeparator = right == u"-";
  // A separator on the left alone gives 0 - 1 = -1, on the right alone 1 - 0 = 1, and two
  // separators tie.
  if (leftSeparator || rightSeparator) return int(rightSeparator) - int(leftSeparator);
  return CompareText(left, right);
}

int CompareStableIndexes(IBookmarkItem* left, IBookmarkItem* right) {
  // Widened before the subtraction, because the difference of two far-apart indexes could overflow
  // an int.
  return Sign(static_cast<long long>(left->Get_StableSortIndex()) - right->Get_StableSortIndex());
}

// Both items must be bookmarks: the address case uses the result of AsBookmark() unchecked. The
// two view comparers test the kinds before they call this.
int CompareBookmarks(TBookmarkSortType sortType, const TBookmarkItemCompare& compareLastVisited, IBookmarkItem* left,
                     IBookmarkItem* right, bool ascending) {
  int order = 0;
  switch (sortType) {
    case bstName: order = CompareNames(left->Get_Name(), right->Get_Name()); break;
    case bstUrl: order = CompareText(left->AsBookmark()->Get_URL(), right->AsBookmark()->Get_URL()); break;
    // Without a visit comparer the bookmarks tie and the caller falls back on the stored order.
    // That comparer already puts the later visit first, so "ascending" here means latest first.
    case bstLastVisitied: order = compareLastVisited ? compareLastVisited(left, right) : 0; break;
    default: break;
  }
  return ascending ? Sign(order) : -Sign(order);
}

// The folder view's groups: the bookmark bar, the other folders, bookmarks, anything else.
int FolderViewRank(IBookmarkItem* item) {
  if (ComPtr<IBookmarkFolder> folder = item->AsFolder()) return folder->Get_FolderType() == bftBookmarkBar ? 0 : 1;
  return item->IsBookmark() ? 2 : 3;
}

int CompareInFolderView(TBookmarkSortType sortType, bool ascending, const TBookmarkItemCompare& compareLastVisited,
                        IBookmarkItem* left, IBookmarkItem* right) {
  if (sortType == bstNone) return CompareStableIndexes(left, right);
  const int leftRank = FolderViewRank(left), rightRank = FolderViewRank(right);
  if (leftRank != rightRank) return leftRank < rightRank ? -1 : 1;
  int order = 0;
  // The bookmark bar, the other kinds, and folders under a key other than the name leave `order`
  // at 0 and so keep their stored order. Descending by name also moves separator-named folders to
  // the end.
  if (leftRank == 1 && sortType == bstName) {
    order = CompareNames(left->Get_Name(), right->Get_Name());
    if (!ascending) order = -order;
  } else if (leftRank == 2) {
    order = CompareBookmarks(sortType, compareLastVisited, left, right, ascending);
  }
  // The stored order is not reversed for a descending sort, so ties read the same in both
  // directions.
  return order ? Sign(order) : CompareStableIndexes(left, right);
}

int CompareInLabelView(TBookmarkSortType sortType, bool ascending, const TBookmarkItemCompare& compareLastVisited,
                       IBookmarkItem* left, IBookmarkItem* right) {
  if (sortType == bstNone) return CompareStableIndexes(left, right);
  const bool leftBookmark = left->IsBookmark(), rightBookmark = right->IsBookmark();
  if (leftBookmark != rightBookmark) return leftBookmark ? 1 : -1;
  const int order = leftBookmark ? CompareBookmarks(sortType, compareLastVisited, left, right, ascending) : 0;
  return order ? order : CompareStableIndexes(left, right);
}

LONGLONG LastVisit(IBookmark* bookmark, const TLastVisitLookup& lookup) {
  // A result of 0 is stored too, so an address without a visit need not be looked up again at each
  // comparison.
  if (!bookmark->Get_HasLastVisitedCache()) bookmark->Set_CacheLastVisited(lookup ? lookup(bookmark->Get_URL()) : 0);
  return bookmark->Get_CacheLastVisited();
}

}  // namespace

TBookmarkItemCompare CreateCompareLastVisitedFunc(TLastVisitLookup lookup) {
  return [lookup = std::move(lookup)](IBookmarkItem* left, IBookmarkItem* right) {
    ComPtr<IBookmark> leftBookmark = left->AsBookmark(), rightBookmark = right->AsBookmark();
    if (!leftBookmark || !rightBookmark) return 0;
    const LONGLONG a = LastVisit(leftBookmark.Get(), lookup), b = LastVisit(rightBookmark.Get(), lookup);
    // Names are compared as plain text here, so "-" gets no special place among equal visits.
    if (a == b) return Sign(CompareText(left->Get_Name(), right->Get_Name()));
    return a > b ? -1 : 1;
  };
}

TBookmarkItemCompare CreateBookmarkComparer(TBookmarkSortType sortType, bool ascending,
                                            const TBookmarkItemCompare& compareLastVisited, bool labelMode) {
  // Captured by value: the comparer outlives this call, and `compareLastVisited` is a reference
  // parameter.
  return [=](IBookmarkItem* left, IBookmarkItem* right) {
    return labelMode ? CompareInLabelView(sortType, ascending, compareLastVisited, left, right)
                     : CompareInFolderView(sortType, ascending, compareLastVisited, left, right);
  };
}

void SortTree(IBookmarkItemList* list, const TBookmarkItemCompare& compare) {
  if (!list) return;
  // Each call numbers the list as it stands now. Sorting by bstNone therefore leaves the present
  // order alone and does not bring back one from before an earlier sort.
  for (INT i = 0; i < list->Count(); ++i) list->Get_Item(i)->Set_StableSortIndex(i);
  list->Sort(compare);
  for (INT i = 0; i < list->Count(); ++i)
    if (ComPtr<IBookmarkContainer> container = list->Get_Item(i)->AsContainer())
      SortTree(container->Get_Items().Get(), compare);
}

// The match is exact and case-sensitive, so "Name" gives the stored order.
TBookmarkSortType SortTypeFromText(const std::u16string& text) {
  if (text == u"name") return bstName;
  if (text == u"uri") return bstUrl;
  if (text == u"visited-time") return bstLastVisitied;
  return bstNone;
}

bool SortAscendingFromText(const std::u16string& text) { return text == u"true"; }

const char16_t* SortTypeKey(bool labelMode) {
  return labelMode ? u"client.OmbrixFS-SortType" : u"client.FolderBookmark-SortType";
}

const char16_t* SortAscendingKey(bool labelMode) {
  return labelMode ? u"client.OmbrixFS-SortAscending" : u"client.FolderBookmark-SortAscending";
}
