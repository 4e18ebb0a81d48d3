// Stateless helpers over the bookmark store for the bookmark user interface, the tab model and
// the panels: visits and visited counts, adding bookmarks, folders and tab groups, feed
// addresses, sorting by the user's sort settings, the per-item settings text, labels and their
// colours, names for new labels, and the account service's messages. Each call looks up the
// store, the history, the tab manager and the services it needs by contract and holds them only
// for the call; a missing one gives the defined empty result. UI thread only.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "platform/base.h"

namespace BookmarkFacadeV3 {

using Ids = std::vector<std::u16string>;
inline constexpr int kLabelColorCount = 20;

void UpdateLastVisitedTime(LPCWSTR id, LONGLONG time);
LONGLONG GetLastVisitedTime(LPCWSTR id);
void IncrementVisitedCount(LPCWSTR id);
INT GetVisitedCount(LPCWSTR id);
void SetVisitedCount(LPCWSTR id, INT count);

std::u16string AddBookmark(LPCWSTR parentId, LPCWSTR name, LPCWSTR uri, LPCWSTR comment);
std::u16string AddBookmarkFromTab(LPCWSTR parentId, LPCWSTR tabId);
std::u16string AddFolder(LPCWSTR parentId, double position, LPCWSTR name);
std::u16string AddTabGroupAsFolder(LPCWSTR parentId, LPCWSTR groupId);
std::u16string AddTabGroupAsLabel(LPCWSTR parentId, LPCWSTR groupId);

std::u16string GetFeedUri(LPCWSTR id);
double GetRelativePosition(LPCWSTR id);

// "none" (and an empty or unknown type) keeps the list as it is.
Ids SortItems(const Ids& ids, const std::u16string& type, bool ascending);
Ids SortItemsForFolders(const Ids& ids);
Ids SortItemsForOmbrixFS(const Ids& ids);

bool IsOmbrixFSMode();
std::u16string GetIndividualSettings(LPCWSTR id);

// type -1 accepts any type.
std::u16string FindItemByName(LPCWSTR name, INT type);
// colour -1 picks a free one.
std::u16string GetOrCreateLabel(LPCWSTR name, LONGLONG color);
HRESULT AddLabelToItem(LPCWSTR id, LPCWSTR labelName);
bool IsChildOf(LPCWSTR id, LPCWSTR folderId);

std::u16string GetLabelIconUri(LPCWSTR labelId);
std::u16string GetLabelModuleIconUri(LPCWSTR labelId);
std::u16string GetBookmarkBarLabelIconUri(LPCWSTR labelId);
std::array<int, kLabelColorCount> CollectUsedLabelColors();
LONGLONG PickFreeLabelColor();
LONGLONG LabelColorForTabGroupColor(INT groupColor);
INT TabGroupColorForLabelColor(UINT labelColor);

std::u16string MakeNewLabelName();
std::u16string MakeNewLabelGroupName();

std::u16string ExtractErrorCode(const std::u16string& text);
std::u16string GetAccountErrorMessage(const std::u16string& text);

}  // namespace BookmarkFacadeV3

// "key:value" pairs separated by commas; a later key replaces an earlier one, any piece without
// exactly one colon is skipped, and white space around keys and values is dropped.
std::map<std::u16string, std::u16string> ParseKeyValueList(const std::u16string& text);
